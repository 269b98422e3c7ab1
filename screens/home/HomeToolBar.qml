// The home screen's tool bar: the menu and reload buttons, the sync icon, the shop's name and
// the cart with its count, in the catalogue's width.
import QtQuick
import QtQuick.Layouts
import Zelmar

PageBar {
    id: root

    required property HomeState home

    signal menuAsked()

    // A half turn of the reload icon: the sign that F5 or a click did reload.
    function turnReload() {
        turn.restart();
    }

    bodyWidth: root.home.bodyWidth

    IconButton {
        id: menuButton
        iconName: "menu"
        iconSize: 24
        tip: "Menu"
        onClicked: root.menuAsked()
    }
    IconButton {
        id: reload
        iconName: "refresh"
        iconColor: Theme.muted
        tip: "Reload (F5)"
        onClicked: {
            root.home.reload();
            root.turnReload();
        }

        RotationAnimation {
            id: turn
            target: reload.contentItem
            from: 0
            to: 360
            duration: 600
            easing.type: Easing.OutCubic
        }
    }
    IconButton {
        visible: root.home.syncShown
        iconName: root.home.syncOk ? "cloud-ok" : "cloud-off"
        iconColor: root.home.syncOk ? Theme.seed : Theme.warn
        tip: root.home.syncTip
    }
    HeadingText {
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
        text: root.home.shopName
        maximumLineCount: 1
        font.pixelSize: Theme.barTitleSize
    }
    Item {
        implicitWidth: menuButton.implicitWidth * 2
        implicitHeight: menuButton.implicitHeight

        IconButton {
            anchors.right: parent.right
            visible: root.home.canSale
            iconName: "bag"
            iconSize: 24
            tip: "Cart"
            onClicked: root.home.openCart()

            Rectangle {
                x: parent.width - width - 4
                y: 4
                visible: root.home.cartCount > 0
                width: Math.max(18, count.implicitWidth + 8)
                height: 18
                radius: 9
                color: Theme.warn

                HeadingText {
                    id: count
                    anchors.centerIn: parent
                    text: root.home.cartCount
                    font.pixelSize: Theme.badgeSize
                    color: Theme.textOnSeed
                }
            }
        }
    }
}
