// The barcode field with its camera and search buttons. Enter adds the code and empties the
// field for the next scan.
import QtQuick
import QtQuick.Layouts
import Zelmar

RowLayout {
    id: root

    required property NewSaleState bill
    readonly property alias field: input

    // The first key of a code typed while another control had the keyboard.
    function take(text) {
        input.forceActiveFocus();
        input.insert(input.cursorPosition, text);
    }

    spacing: 6

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: 54
        radius: Theme.smallRadius
        color: Theme.card
        border.color: input.activeFocus ? Theme.ring : Theme.border
        border.width: input.activeFocus ? Theme.ringWidth : 1

        Icon {
            id: mark
            anchors.left: parent.left
            anchors.leftMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            name: "barcode"
            size: 22
            color: input.activeFocus ? Theme.seed : Theme.muted
        }
        CaptionText {
            anchors.left: mark.right
            anchors.leftMargin: 10
            y: input.text !== "" || input.activeFocus ? 7 : (parent.height - height) / 2
            text: "Barcode (scan or type)"
            font.pixelSize: input.text !== "" || input.activeFocus ? Theme.badgeSize : Theme.bodySize
            color: input.activeFocus ? Theme.seed : Theme.muted
        }
        TextInput {
            id: input
            objectName: "barcode"
            anchors.left: mark.right
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            anchors.leftMargin: 10
            anchors.rightMargin: 14
            anchors.topMargin: 24
            anchors.bottomMargin: 8
            activeFocusOnTab: true
            clip: true
            font.family: Theme.font
            font.pixelSize: Theme.bodySize
            color: Theme.text
            selectByMouse: true
            onAccepted: {
                const code = input.text;
                input.text = "";
                root.bill.addBarcode(code);
                input.forceActiveFocus();
            }
        }
    }
    IconButton {
        iconName: "camera"
        tip: "Scan with camera"
        onClicked: root.bill.openScan()
    }
    IconButton {
        iconName: "search"
        tip: "Search by name (F3)"
        onClicked: root.bill.openPicker()
    }
}
