// A card of report lines under its title.
import QtQuick
import QtQuick.Layouts
import Zelmar

Card {
    id: root

    property string title: ""
    property ReportLines lines

    implicitHeight: column.implicitHeight + 2 * 16

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 16
        spacing: 6

        TitleText {
            Layout.fillWidth: true
            Layout.bottomMargin: 4
            text: root.title
        }
        Repeater {
            model: root.lines

            ReportLine {
                Layout.fillWidth: true
            }
        }
    }
}
