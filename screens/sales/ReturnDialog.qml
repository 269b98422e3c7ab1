// "Return / exchange": the bill's lines with the pieces still returnable, the pieces to take
// back, the reason and how the money goes back. "Return" saves the credit note; "Exchange" saves
// it and opens a new bill that it pays for. Escape or a click outside changes nothing.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zelmar

Popup {
    id: root

    required property ReturnState returns

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(640, (parent ? parent.width : 640) - 24)
    height: Math.min(implicitHeight, (parent ? parent.height : 800) - 24)
    modal: true
    focus: true
    padding: 20
    onOpened: {
        list.currentIndex = root.returns.firstOpen;
        list.forceActiveFocus(Qt.TabFocusReason);
    }

    background: Card {}
    Overlay.modal: Rectangle { color: Theme.scrim }

    Connections {
        target: root.returns
        function onSaved() {
            root.close();
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 8

        HeadingText {
            Layout.fillWidth: true
            text: "Return / exchange"
            font.pixelSize: Theme.barTitleSize
        }
        CaptionText {
            Layout.fillWidth: true
            text: root.returns.intro
            wrapMode: Text.WordWrap
            elide: Text.ElideNone
        }
        ReturnList {
            id: list
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: list.contentHeight + 8
            Layout.minimumHeight: Math.min(list.contentHeight + 8, 150)
            clip: true
            model: root.returns.lines
            delegate: ReturnRow {}
            onRaised: row => root.returns.raise(row)
            onLowered: row => root.returns.lower(row)
            onTyped: (row, digit) => root.returns.typeDigit(row, digit)
            onErased: row => root.returns.erase(row)
            onMoved: root.returns.endTyping()
        }
        TitleText {
            Layout.topMargin: 4
            text: "Reason"
        }
        Flow {
            Layout.fillWidth: true
            spacing: 8

            Repeater {
                model: root.returns.reasons
                // A chip cannot reach this file's ids: its tap is connected here.
                onItemAdded: function (index, item) {
                    const chip = item as ChoiceChip;
                    chip.clicked.connect(() => root.returns.chooseReason(chip.value));
                }

                ChoiceChip {}
            }
        }
        TitleText {
            Layout.topMargin: 4
            text: "Refund by"
        }
        Flow {
            Layout.fillWidth: true
            spacing: 8

            Repeater {
                model: root.returns.refundModes
                onItemAdded: function (index, item) {
                    const chip = item as ChoiceChip;
                    chip.clicked.connect(() => root.returns.chooseRefund(chip.value));
                }

                ChoiceChip {}
            }
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.topMargin: 6
            implicitHeight: 1
            color: Theme.border
        }
        SumRow {
            Layout.fillWidth: true
            label: root.returns.summaryText
            amount: root.returns.valueText
            large: true
        }
        CaptionText {
            Layout.fillWidth: true
            text: "Exchange puts the credit note on a new bill: the customer pays or gets back only the difference."
            wrapMode: Text.WordWrap
            elide: Text.ElideNone
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 8
            spacing: 8

            PillButton {
                text: "Cancel"
                tonal: true
                onClicked: root.close()
            }
            Item { Layout.fillWidth: true }
            PillButton {
                text: "Return"
                tonal: true
                enabled: root.returns.canSave
                busy: root.returns.saving
                onClicked: root.returns.saveReturn()
            }
            PillButton {
                text: "Exchange"
                enabled: root.returns.canSave
                onClicked: root.returns.saveExchange()
            }
        }
    }
}
