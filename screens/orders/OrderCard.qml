// One online order: its number and customer, total and time, its state; opened out, the
// customer's mobile, address and note, the items, and the buttons of a new order.
import QtQuick
import QtQuick.Layouts
import Zelmar

Card {
    id: root

    // A card cannot reach the ids of the screen: it reaches the state through its list.
    readonly property OrderList list: ListView.view as OrderList
    readonly property OnlineOrdersState orders: list ? list.orders : null
    required property int index
    required property string heading
    required property string summary
    required property string stateLine
    required property bool isNew
    required property string details
    required property var itemNames
    required property var itemAmounts
    required property bool expanded

    implicitHeight: body.implicitHeight + 24

    ColumnLayout {
        id: body
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 12
        spacing: 6

        KeyDelegate {
            id: head
            Layout.fillWidth: true
            text: root.heading
            onClicked: root.orders.toggle(root.index)
            background: Item {}
            contentItem: RowLayout {
                spacing: 10

                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2

                    TitleText {
                        Layout.fillWidth: true
                        text: root.heading
                        font.weight: Font.Bold
                    }
                    CaptionText {
                        Layout.fillWidth: true
                        text: root.summary
                    }
                    BodyText {
                        Layout.fillWidth: true
                        text: root.stateLine
                        color: root.isNew ? Theme.seed : Theme.muted
                        font.weight: root.isNew ? Font.DemiBold : Font.Normal
                    }
                }
                Icon {
                    name: "chevron-right"
                    size: 18
                    color: Theme.muted
                    rotation: root.expanded ? 90 : 0
                }
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            // In line with the heading's text inside its row.
            Layout.leftMargin: head.leftPadding
            Layout.rightMargin: head.rightPadding
            visible: root.expanded
            spacing: 6

            TextEdit {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                text: root.details
                font.family: Theme.font
                font.pixelSize: Theme.smallSize
                color: Theme.text
                activeFocusOnTab: false
            }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 1
                color: Theme.border
            }
            OrderItems {
                Layout.fillWidth: true
                names: root.itemNames
                amounts: root.itemAmounts
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: 6
                visible: root.isNew && root.orders !== null && root.orders.canAct
                spacing: 8

                Item { Layout.fillWidth: true }
                PillButton {
                    text: "Cancel order"
                    tonal: true
                    onClicked: root.orders.cancelOrder(root.index)
                }
                PillButton {
                    text: "Make bill"
                    onClicked: root.orders.makeBill(root.index)
                }
            }
        }
    }
}
