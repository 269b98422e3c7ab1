// One record of a back-office list as a card: the icon, the title over its subtitle, the amount
// on the right and, in lists that delete, a bin button. A long press asks as the bin does.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zelmar

ItemDelegate {
    id: row

    required property int index
    required property string title
    required property string subtitle
    required property string amount
    readonly property LedgerList list: ListView.view as LedgerList

    width: row.list ? row.list.rowWidth : implicitWidth
    focusPolicy: Qt.NoFocus
    leftPadding: 16
    rightPadding: 8
    topPadding: 10
    bottomPadding: 10
    onClicked: row.list.tapped(row.index)
    onPressAndHold: row.list.held(row.index)

    background: Card {
        color: row.down ? Theme.seedSoft : Theme.card

        // Inside the card's edge: the list clips what lies outside its rows.
        FocusRing {
            anchors.margins: 1
            radius: Theme.radius
            shown: row.list !== null && row.list.activeFocus && row.ListView.isCurrentItem
        }
    }
    contentItem: RowLayout {
        spacing: 12

        Rectangle {
            visible: row.list !== null && row.list.iconName !== ""
            Layout.preferredWidth: 40
            Layout.preferredHeight: 40
            radius: 20
            color: Theme.seedSoft

            Icon {
                anchors.centerIn: parent
                name: row.list ? row.list.iconName : ""
                size: 20
                color: Theme.seed
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2

            TitleText {
                Layout.fillWidth: true
                text: row.title
            }
            CaptionText {
                Layout.fillWidth: true
                visible: text !== ""
                text: row.subtitle
            }
        }
        MoneyText {
            visible: text !== ""
            text: row.amount
        }
        IconButton {
            visible: row.list !== null && row.list.removable
            focusPolicy: Qt.NoFocus
            iconName: "bin"
            iconColor: Theme.danger
            tip: "Delete (Del)"
            onClicked: row.list.removeAsked(row.index)
        }
    }
}
