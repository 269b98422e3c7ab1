// One permission of the user editor: a check box with the feature's label.
import QtQuick
import QtQuick.Controls
import Zelmar

CheckBox {
    id: box

    required property string key
    required property string title
    required property bool ticked
    required property bool editable

    signal flipped(string key, bool granted)

    text: box.title
    font.family: Theme.font
    font.pixelSize: Theme.bodySize
    enabled: box.editable
    checkState: box.ticked ? Qt.Checked : Qt.Unchecked
    nextCheckState: function () {
        box.flipped(box.key, !box.ticked);
        return box.ticked ? Qt.Checked : Qt.Unchecked;
    }
}
