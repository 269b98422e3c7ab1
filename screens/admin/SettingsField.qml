// One text field of the settings copy: it starts from the copy's text for its key and hands
// every change back, so that "Save" finds what is typed.
import QtQuick
import QtQuick.Layouts
import Zelmar

Field {
    id: root

    required property SettingsState settings
    required property string key

    Layout.fillWidth: true
    Component.onCompleted: root.text = root.settings.field(root.key)
    onTextChanged: root.settings.setField(root.key, root.text)
}
