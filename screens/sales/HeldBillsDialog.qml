// "Held bills": the bills parked on this device, newest first. Enter brings the chosen one back
// onto the new bill, Delete discards it after a question, Escape closes the list.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zelmar

Popup {
    id: root

    required property NewSaleState bill

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(560, (parent ? parent.width : 560) - 32)
    modal: true
    focus: true
    padding: 22
    onOpened: {
        list.currentIndex = 0;
        if (list.count > 0)
            list.forceActiveFocus(Qt.TabFocusReason);
        else
            closeButton.forceActiveFocus(Qt.TabFocusReason);
    }

    background: Card {}
    Overlay.modal: Rectangle { color: Theme.scrim }

    Connections {
        target: root.bill
        // After a discard the list keeps the keyboard, for the next one.
        function onHeldChanged() {
            if (root.opened && list.count > 0)
                list.forceActiveFocus(Qt.TabFocusReason);
            else if (root.opened)
                closeButton.forceActiveFocus(Qt.TabFocusReason);
        }
        function onBillSwapped() {
            root.close();
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 10

        HeadingText {
            Layout.fillWidth: true
            text: "Held bills"
            font.pixelSize: Theme.barTitleSize
        }
        CaptionText {
            Layout.fillWidth: true
            visible: list.count > 0
            text: "Enter brings a bill back; Delete discards it."
        }
        Empty {
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: Math.min(360, root.availableWidth)
            Layout.topMargin: 10
            Layout.bottomMargin: 10
            visible: list.count === 0
            message: "No held bills. F4 holds the bill being made."
        }
        HeldList {
            id: list
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(contentHeight + 8, (root.parent ? root.parent.height : 600) - 220)
            visible: list.count > 0
            model: root.bill.held
            onPicked: row => root.bill.resume(row)
            onDiscardAsked: row => root.bill.discardHeld(row)

            delegate: HeldRow {
                width: ListView.view.width - 8
            }
        }
        PillButton {
            id: closeButton
            Layout.alignment: Qt.AlignRight
            text: "Close"
            tonal: true
            onClicked: root.close()
        }
    }
}
