// A purchase bill: supplier and bill number, day, items and amount paid, and its total. A tap
// opens it to its lines and, for admins, the delete that takes its goods out of stock again.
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
    required property bool opened
    readonly property PurchaseList list: ListView.view as PurchaseList

    width: row.list ? row.list.rowWidth : implicitWidth
    focusPolicy: Qt.NoFocus
    leftPadding: 16
    rightPadding: 16
    topPadding: 10
    bottomPadding: 10
    onClicked: row.list.tapped(row.index)

    background: Card {
        color: row.down ? Theme.seedSoft : Theme.card

        // Inside the card's edge: the list clips what lies outside its rows.
        FocusRing {
            anchors.margins: 1
            radius: Theme.radius
            shown: row.list !== null && row.list.activeFocus && row.ListView.isCurrentItem
        }
    }
    contentItem: ColumnLayout {
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            spacing: 12

            Rectangle {
                Layout.preferredWidth: 40
                Layout.preferredHeight: 40
                radius: 20
                color: Theme.seedSoft

                Icon {
                    anchors.centerIn: parent
                    name: "truck"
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
                    text: row.subtitle
                }
            }
            MoneyText {
                text: row.amount
            }
            Icon {
                name: row.opened ? "chevron-left" : "chevron-right"
                rotation: 90
                size: 18
                color: Theme.muted
            }
        }
        Repeater {
            model: row.opened && row.list ? row.list.source.lines : null

            BillLine {
                Layout.fillWidth: true
            }
        }
        PillButton {
            Layout.alignment: Qt.AlignRight
            visible: row.opened && row.list !== null && row.list.source.canDelete
            focusPolicy: Qt.NoFocus
            text: "Delete this purchase (reduces stock)"
            onClicked: row.list.removeAsked(row.index)

            background: Rectangle {
                radius: height / 2
                color: Theme.danger
            }
        }
    }
}
