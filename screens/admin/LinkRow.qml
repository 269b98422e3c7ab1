// A row that opens something: an icon, a title and a subtitle, red when it warns.
import QtQuick
import QtQuick.Layouts
import Zelmar

KeyDelegate {
    id: root

    property string iconName: ""
    property string subtitle: ""
    property bool warn: false

    Layout.fillWidth: true
    padding: 10

    contentItem: RowLayout {
        spacing: 14

        Icon {
            name: root.iconName
            size: 24
            color: root.warn ? Theme.danger : Theme.seed
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2

            TitleText {
                Layout.fillWidth: true
                text: root.text
            }
            CaptionText {
                Layout.fillWidth: true
                text: root.subtitle
                wrapMode: Text.WordWrap
                elide: Text.ElideNone
                color: root.warn ? Theme.danger : Theme.muted
            }
        }
    }
}
