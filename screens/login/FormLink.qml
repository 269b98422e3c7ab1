// A quiet text button of a form ("Forgot password?", "Later"): mixed case, the focus ring when
// the keyboard reaches it, and Enter presses it as Space does.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Zelmar

Button {
    id: control

    // Grey instead of the leaf green, for a way out rather than a way on.
    property bool quiet: false

    flat: true
    font.family: Theme.font
    font.capitalization: Font.MixedCase
    Material.foreground: quiet ? Theme.muted : Theme.seedDark
    Keys.onReturnPressed: control.clicked()
    Keys.onEnterPressed: control.clicked()

    Rectangle {
        x: control.leftInset
        y: control.topInset
        width: control.width - control.leftInset - control.rightInset
        height: control.height - control.topInset - control.bottomInset
        visible: control.visualFocus
        radius: Theme.smallRadius
        color: Theme.none
        border.width: 2
        border.color: Theme.seed
    }
}
