// A round tool button with a line icon and the kit's tooltip; Enter presses it as Space does,
// and keyboard focus shows the ring.
import QtQuick
import QtQuick.Controls
import Zelmar

ToolButton {
    id: control

    property string iconName: ""
    property int iconSize: 22
    property color iconColor: Theme.text
    property string tip: ""

    Accessible.name: control.tip
    // An action that cannot be used now looks it.
    opacity: control.enabled ? 1 : 0.38
    Keys.onReturnPressed: control.clicked()
    Keys.onEnterPressed: control.clicked()
    // The tooltip is made the first time it is wanted: a bar of buttons would otherwise make a
    // popup for each one as the page opens.
    onHoveredChanged: if (control.hovered) tipMaker.active = true
    onVisualFocusChanged: if (control.visualFocus) tipMaker.active = true

    contentItem: Item {
        Icon {
            anchors.centerIn: parent
            name: control.iconName
            size: control.iconSize
            color: control.iconColor
        }
    }
    FocusRing {
        anchors.margins: 4
        radius: height / 2
        shown: control.visualFocus
    }
    Loader {
        id: tipMaker
        // A tooltip places itself by the item it is made in.
        anchors.fill: parent
        active: false
        source: "Tip.qml"
    }
    Binding {
        target: tipMaker.item as Tip
        property: "visible"
        value: control.tip !== "" && (control.hovered || control.visualFocus)
    }
    Binding {
        target: tipMaker.item as Tip
        property: "text"
        value: control.tip
    }
}
