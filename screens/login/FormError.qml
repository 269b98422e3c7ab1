// The red message under a form's fields. It keeps room for `lines` lines while empty, so the
// form does not jump when a message comes or goes.
import QtQuick
import QtQuick.Layouts
import Zelmar

Text {
    id: root

    property int lines: 1

    Layout.fillWidth: true
    Layout.preferredHeight: Math.max(implicitHeight, metrics.height * lines)
    wrapMode: Text.WordWrap
    font.family: Theme.font
    font.pixelSize: Theme.smallSize
    color: Theme.danger

    FontMetrics {
        id: metrics
        font: root.font
    }
}
