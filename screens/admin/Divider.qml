// A hairline between the sections of a page.
import QtQuick
import QtQuick.Layouts
import Zelmar

Rectangle {
    Layout.fillWidth: true
    Layout.topMargin: 14
    implicitHeight: 1
    color: Theme.border
}
