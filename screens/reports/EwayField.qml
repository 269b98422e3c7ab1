// A field of the e-way form: it shows the state's text for its key and hands every change back.
import QtQuick
import QtQuick.Layouts
import Zelmar

Field {
    id: root

    required property EwayState eway
    required property string key

    Layout.fillWidth: true
    Component.onCompleted: root.text = root.eway.text(root.key)
    onTextChanged: root.eway.setText(root.key, root.text)

    Connections {
        target: root.eway
        function onTextChanged(key) {
            if (key === root.key)
                root.text = root.eway.text(root.key);
        }
        function onSaleChanged() {
            root.text = root.eway.text(root.key);
        }
    }
}
