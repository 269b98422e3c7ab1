// One entry of the quick bar: an icon in a pill, lit when it is the current screen, and its
// label; Left and Right move along the bar.
import QtQuick
import Zelmar

KeyDelegate {
    id: tab

    required property string key
    required property string label
    required property string iconName
    required property bool current

    function step(forward) {
        const next = tab.nextItemInFocusChain(forward) as QuickTab;
        if (next)
            next.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason);
    }

    Keys.onRightPressed: tab.step(true)
    Keys.onLeftPressed: tab.step(false)

    contentItem: Column {
        spacing: 3

        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 56
            height: 28
            radius: 14
            color: tab.current ? Theme.seedSoft : Theme.none

            Icon {
                anchors.centerIn: parent
                name: tab.iconName
                size: 20
                color: tab.current ? Theme.seedDark : Theme.muted
            }
        }
        CaptionText {
            anchors.horizontalCenter: parent.horizontalCenter
            text: tab.label
            font.pixelSize: Theme.captionSize
            font.weight: tab.current ? Font.DemiBold : Font.Normal
            color: tab.current ? Theme.seedDark : Theme.muted
        }
    }
}
