// The preview's actions for a page bar: print, save a copy, open in the system's PDF viewer.
import QtQuick
import QtQuick.Layouts
import Zelmar

RowLayout {
    id: root

    required property DocumentPreview preview
    readonly property bool usable: root.preview.status === DocumentPreview.Ready && !root.preview.busy

    spacing: 4

    IconButton {
        iconName: "printer"
        tip: "Print (Ctrl+P)"
        enabled: root.usable
        onClicked: root.preview.print()
    }
    IconButton {
        iconName: "download"
        tip: "Save as… (Ctrl+Shift+S)"
        enabled: root.usable
        onClicked: root.preview.saveAs()
    }
    IconButton {
        iconName: "external"
        tip: "Open in the PDF viewer"
        enabled: root.usable
        onClicked: root.preview.openExternally()
    }
}
