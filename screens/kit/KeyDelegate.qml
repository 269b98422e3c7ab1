// A row of a menu or bar that the keyboard reaches: Enter opens it as Space and a tap do, and
// keyboard focus (or being the list's current row while the list holds focus) shows the ring.
import QtQuick
import QtQuick.Controls
import Zelmar

ItemDelegate {
    id: control

    // The row is the keyboard's place in a list that holds focus itself.
    property bool keyCurrent: false

    focusPolicy: Qt.StrongFocus
    Keys.onReturnPressed: control.clicked()
    Keys.onEnterPressed: control.clicked()

    FocusRing {
        anchors.margins: 2
        radius: Theme.smallRadius
        shown: control.visualFocus || control.keyCurrent
    }
}
