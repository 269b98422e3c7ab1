// A pill-shaped choice chip; the chosen one is filled, a muted one (a sold-out size) greyed and
// struck through yet still choosable. Enter chooses it as Space does; Left and Right move to
// the chip beside it in the same row.
import QtQuick
import QtQuick.Controls
import Zelmar

AbstractButton {
    id: control

    property string iconName: ""
    property bool muted: false

    // The chip next to this one in the keyboard's order, if it is a chip too.
    function step(forward) {
        const next = control.nextItemInFocusChain(forward) as Chip;
        if (next)
            next.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason);
    }

    implicitHeight: 34
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    leftPadding: 14
    rightPadding: 14
    font.family: Theme.font
    font.pixelSize: 13
    font.weight: Font.Medium
    font.strikeout: control.muted
    focusPolicy: Qt.StrongFocus
    Keys.onReturnPressed: control.clicked()
    Keys.onEnterPressed: control.clicked()
    Keys.onRightPressed: control.step(true)
    Keys.onLeftPressed: control.step(false)

    contentItem: Row {
        spacing: 6

        Icon {
            anchors.verticalCenter: parent.verticalCenter
            visible: control.iconName !== ""
            name: control.iconName
            size: 16
            color: control.checked ? "white" : Theme.seedDark
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: control.text
            font: control.font
            color: control.checked ? "white" : (control.muted ? Theme.muted : Theme.text)
        }
    }

    background: Rectangle {
        radius: height / 2
        color: control.checked ? Theme.seed : (control.down ? Theme.seedSoft : Theme.card)
        border.color: control.checked ? Theme.seed : Theme.border
        border.width: 1
        opacity: control.muted && !control.checked ? 0.75 : 1
        Behavior on color { ColorAnimation { duration: 120 } }

        FocusRing {
            radius: height / 2
            shown: control.visualFocus
        }
    }
}
