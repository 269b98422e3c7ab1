// One line of the new bill: name, size and colour; quantity, rate, discount and GST; the remove
// button and the line total. A tap or Enter opens the edit dialog.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zelmar

AbstractButton {
    id: root

    required property int index
    required property string name
    required property string detail
    required property string total

    signal editAsked()
    signal removeAsked()

    implicitHeight: row.implicitHeight + 24
    focusPolicy: Qt.StrongFocus
    text: root.name
    Keys.onReturnPressed: root.editAsked()
    Keys.onEnterPressed: root.editAsked()
    Keys.onDeletePressed: root.removeAsked()
    onClicked: root.editAsked()

    background: Card {
        color: root.down ? Theme.seedSoft : Theme.card

        FocusRing {
            radius: Theme.radius + Theme.ringWidth
            shown: root.visualFocus
        }
    }
    contentItem: Item {}

    RowLayout {
        id: row
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 16
        anchors.rightMargin: 8
        spacing: 8

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4

            TitleText {
                Layout.fillWidth: true
                text: root.name
            }
            CaptionText {
                Layout.fillWidth: true
                text: root.detail
            }
        }
        MoneyText {
            text: root.total
        }
        IconButton {
            iconName: "remove-one"
            iconColor: Theme.danger
            tip: "One less (Delete)"
            onClicked: root.removeAsked()
        }
    }
}
