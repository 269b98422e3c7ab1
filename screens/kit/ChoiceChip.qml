// A chip drawn from a row of a choice model (text, value, checked, muted). The Repeater that makes
// it connects its tap: a delegate cannot reach the ids of the file around it.
import QtQuick
import Zelmar

Chip {
    required property string value
    required text
    required checked
    required muted
}
