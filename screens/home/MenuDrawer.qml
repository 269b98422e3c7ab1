// The side drawer: who is logged in, the menu of the screens this user may open, Logout and
// the version. It takes the keyboard when it opens: the arrows move along the menu, Tab goes
// on to Logout, Enter opens, Escape closes.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zelmar

Drawer {
    id: root

    required property HomeState home

    // A low window keeps more rows in sight under a shorter header.
    readonly property bool low: root.height < 640

    focus: true
    Overlay.modal: Rectangle { color: Theme.scrim }
    background: Rectangle { color: Theme.card }
    onOpened: {
        menuList.currentIndex = 0;
        menuList.forceActiveFocus();
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: root.low ? 112 : 150
            color: Theme.seedSoft

            ColumnLayout {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: root.low ? 14 : 20
                spacing: 4

                Rectangle {
                    width: root.low ? 40 : 52
                    height: width
                    radius: width / 2
                    color: Theme.seed

                    HeadingText {
                        anchors.centerIn: parent
                        text: root.home.userInitial
                        font.pixelSize: Theme.displaySize
                        color: Theme.textOnSeed
                    }
                }
                HeadingText {
                    Layout.fillWidth: true
                    Layout.topMargin: 6
                    text: root.home.userName
                    font.pixelSize: Theme.nameSize
                }
                CaptionText {
                    Layout.fillWidth: true
                    text: root.home.shopName
                }
            }
        }
        EntryList {
            id: menuList
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.topMargin: 8
            clip: true
            model: root.home.menu
            onPicked: function (key) {
                root.close();
                root.home.openEntry(key);
            }

            delegate: KeyDelegate {
                id: row

                required property string key
                required property string label
                required property string iconName
                required property string badge

                width: (row.ListView.view as EntryList).rowWidth
                implicitHeight: 46
                // The list is the keyboard's stop; a row is reached by the arrows.
                focusPolicy: Qt.NoFocus
                keyCurrent: row.ListView.isCurrentItem && row.ListView.view.activeFocus
                highlighted: row.keyCurrent
                leftPadding: 20
                rightPadding: 16
                onClicked: (row.ListView.view as EntryList).picked(row.key)
                contentItem: RowLayout {
                    spacing: 16

                    Icon { name: row.iconName; size: 20; color: Theme.seedDark }
                    BodyText {
                        Layout.fillWidth: true
                        text: row.label
                    }
                    HeadingText {
                        visible: row.badge !== ""
                        leftPadding: 7
                        rightPadding: 7
                        topPadding: 2
                        bottomPadding: 2
                        text: row.badge
                        font.pixelSize: Theme.badgeSize
                        color: Theme.textOnSeed

                        Rectangle {
                            anchors.fill: parent
                            z: -1
                            radius: height / 2
                            color: Theme.warn
                        }
                    }
                }
            }
        }
        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.border }
        KeyDelegate {
            Layout.fillWidth: true
            implicitHeight: 48
            leftPadding: 20
            onClicked: {
                root.close();
                root.home.logout();
            }
            contentItem: RowLayout {
                spacing: 16
                Icon { name: "logout"; size: 20; color: Theme.danger }
                BodyText {
                    Layout.fillWidth: true
                    text: "Logout"
                    color: Theme.danger
                }
            }
        }
        CaptionText {
            Layout.fillWidth: true
            Layout.margins: 16
            horizontalAlignment: Text.AlignHCenter
            text: root.home.versionText
            font.pixelSize: Theme.captionSize
        }
    }
}
