// The bottom bar of quick entries: "Home" (the current one) and the screens staff open most.
import QtQuick
import QtQuick.Layouts
import Zelmar

Rectangle {
    id: root

    required property HomeState home

    visible: root.home.showQuickBar
    implicitHeight: visible ? 64 : 0
    color: Theme.card

    Rectangle { width: parent.width; height: 1; color: Theme.border }

    RowLayout {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.topMargin: 1
        width: Math.min(parent.width, 640)
        spacing: 0

        Repeater {
            model: root.home.quickBar
            // A tab cannot reach this file's ids: its tap is connected here.
            onItemAdded: function (index, item) {
                const tab = item as QuickTab;
                tab.clicked.connect(() => {
                    if (!tab.current)
                        root.home.openEntry(tab.key);
                });
            }

            QuickTab {
                Layout.fillWidth: true
                Layout.fillHeight: true
            }
        }
    }
}
