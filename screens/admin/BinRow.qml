// An entry of the recycle bin: its kind's icon, the label, what it is and when it was deleted
// by whom, and its two buttons.
import QtQuick
import QtQuick.Layouts
import Zelmar

Rectangle {
    id: row

    required property int index
    required property string title
    required property string subtitle
    required property string iconName

    signal restoreAsked(int row)
    signal deleteAsked(int row)

    width: ListView.view ? ListView.view.width : implicitWidth
    implicitWidth: 360
    implicitHeight: layout.implicitHeight + 20
    color: Theme.none

    GridLayout {
        id: layout
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        // The buttons go under the texts where the row is narrow.
        columns: row.width < 560 ? 2 : 4
        columnSpacing: 12
        rowSpacing: 8

        Icon {
            Layout.alignment: Qt.AlignTop
            name: row.iconName
            size: 26
            color: Theme.seed
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2

            TitleText {
                Layout.fillWidth: true
                text: row.title
                wrapMode: Text.WordWrap
                elide: Text.ElideNone
            }
            CaptionText {
                Layout.fillWidth: true
                text: row.subtitle
                wrapMode: Text.WordWrap
                elide: Text.ElideNone
            }
        }
        Item {
            visible: layout.columns === 2
            implicitWidth: 1
        }
        RowLayout {
            spacing: 8
            PillButton {
                tonal: true
                text: "Restore"
                onClicked: row.restoreAsked(row.index)
            }
            PillButton {
                text: "Delete forever"
                danger: true
                onClicked: row.deleteAsked(row.index)
            }
        }
    }
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: Theme.border
    }
}
