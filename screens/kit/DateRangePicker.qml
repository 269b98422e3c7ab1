// The range picker: a month calendar in a dialog card; the first tap starts the range and the
// second ends it. Cancelling changes nothing.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zelmar

Popup {
    id: root

    property DateRangeBarState bar

    function openOn(target) {
        bar = target;
        picker.openOn(target);
        open();
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(360, (parent ? parent.width : 360) - 32)
    modal: true
    padding: 18

    background: Card {}
    Overlay.modal: Rectangle { color: Theme.scrim }

    RangePickerState {
        id: picker
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 10

        Text {
            text: "Choose the days"
            font.family: Theme.font
            font.pixelSize: 13
            color: Theme.muted
        }
        Text {
            Layout.fillWidth: true
            text: picker.selectionText
            wrapMode: Text.WordWrap
            font.family: Theme.font
            font.pixelSize: 18
            font.weight: Font.DemiBold
            color: Theme.text
        }
        RowLayout {
            Layout.fillWidth: true

            ToolButton {
                enabled: picker.canGoBack
                contentItem: Icon { name: "chevron-left"; size: 20; color: Theme.text; opacity: parent.enabled ? 1 : 0.3 }
                onClicked: picker.goBack()
            }
            Text {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: picker.monthTitle
                font.family: Theme.font
                font.pixelSize: 15
                font.weight: Font.DemiBold
                color: Theme.text
            }
            ToolButton {
                enabled: picker.canGoForward
                contentItem: Icon { name: "chevron-right"; size: 20; color: Theme.text; opacity: parent.enabled ? 1 : 0.3 }
                onClicked: picker.goForward()
            }
        }
        DayOfWeekRow {
            Layout.fillWidth: true
            delegate: Text {
                required property string shortName
                text: shortName
                horizontalAlignment: Text.AlignHCenter
                font.family: Theme.font
                font.pixelSize: 12
                color: Theme.muted
            }
        }
        Grid {
            Layout.fillWidth: true
            Layout.preferredHeight: 6 * 38
            columns: 7

            Repeater {
                model: picker.days
                delegate: DayCell {
                    width: parent ? parent.width / 7 : 40
                }
                onItemAdded: function (index, item) {
                    (item as DayCell).tapped.connect(() => picker.tapCell(index));
                }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 4
            spacing: 8

            Item { Layout.fillWidth: true }
            PillButton {
                text: "Cancel"
                tonal: true
                onClicked: root.close()
            }
            PillButton {
                text: "Save"
                enabled: picker.canSave
                onClicked: {
                    picker.pick(root.bar);
                    root.close();
                }
            }
        }
    }
}
