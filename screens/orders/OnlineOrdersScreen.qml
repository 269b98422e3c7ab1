// "Online Orders": one card per order, new ones first and opened out, with "Make bill" and
// "Cancel order" on new orders for users who may make bills.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zelmar

Page {
    id: root

    readonly property OnlineOrdersState orders: ordersState

    background: Rectangle { color: Theme.page }
    title: "Online Orders"

    OnlineOrdersState {
        id: ordersState
    }

    header: PageBar {
        bodyWidth: list.width + 24

        IconButton {
            iconName: "back"
            tip: "Back (Esc)"
            onClicked: Shell.close()
        }
        HeadingText {
            Layout.fillWidth: true
            text: root.title
            maximumLineCount: 1
            font.pixelSize: Theme.barTitleSize
        }
    }

    OrderList {
        id: list
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.topMargin: 12
        width: Math.min(parent.width - 24, 820)
        spacing: 10
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        orders: root.orders
        model: root.orders.orders

        delegate: OrderCard {
            width: ListView.view.width
        }
        ScrollBar.vertical: ScrollBar {}
    }
    Empty {
        anchors.centerIn: parent
        visible: root.orders.emptyText !== ""
        message: root.orders.emptyText
    }
}
