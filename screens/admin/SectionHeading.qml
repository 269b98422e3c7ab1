// A section's heading in a settings-like page, with a little room above it.
import QtQuick
import QtQuick.Layouts
import Zelmar

HeadingText {
    Layout.fillWidth: true
    Layout.topMargin: 18
    Layout.bottomMargin: 2
    font.pixelSize: Theme.nameSize
    color: Theme.seedDark
    wrapMode: Text.WordWrap
}
