// The home screen's tool bar: the menu and reload buttons, the sync icon, the shop's name and
// the cart with its count.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zelmar

ToolBar {
    id: root

    required property HomeState home

    signal menuAsked()

    implicitHeight: 60
    background: Rectangle {
        color: Theme.page
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.border }
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        spacing: 4

        ToolButton {
            id: menuButton
            contentItem: Item { Icon { anchors.centerIn: parent; name: "menu"; size: 24 } }
            ToolTip.visible: hovered
            ToolTip.text: "Menu"
            onClicked: root.menuAsked()
        }
        ToolButton {
            contentItem: Item { Icon { anchors.centerIn: parent; name: "refresh"; size: 22; color: Theme.muted } }
            ToolTip.visible: hovered
            ToolTip.text: "Reload (F5)"
            onClicked: root.home.load()
        }
        ToolButton {
            visible: root.home.syncShown
            contentItem: Item {
                Icon {
                    anchors.centerIn: parent
                    name: root.home.syncOk ? "cloud-ok" : "cloud-off"
                    size: 22
                    color: root.home.syncOk ? Theme.seed : Theme.warn
                }
            }
            ToolTip.visible: hovered
            ToolTip.text: root.home.syncTip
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

            ToolButton {
                anchors.right: parent.right
                visible: root.home.canSale
                contentItem: Item { Icon { anchors.centerIn: parent; name: "bag"; size: 24 } }
                ToolTip.visible: hovered
                ToolTip.text: "Cart"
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
}
