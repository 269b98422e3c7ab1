// A row of the users list: the role's icon (grey when disabled), the name and user ID, the role
// line, and a pencil where the viewer may edit, else a lock.
import QtQuick
import QtQuick.Layouts
import Zelmar

KeyDelegate {
    id: row

    required property int index
    required property string key
    required property string title
    required property string subtitle
    required property string iconName
    required property bool grey
    required property bool editable

    // Alone (outside a list) it takes its own width.
    readonly property EntryList list: row.ListView.view as EntryList

    width: row.list ? row.list.rowWidth : implicitWidth
    padding: 12
    keyCurrent: row.ListView.isCurrentItem && row.list !== null && row.list.activeFocus
    highlighted: row.keyCurrent
    onClicked: if (row.list) row.list.picked(String(row.index))

    contentItem: RowLayout {
        spacing: 14

        Icon {
            name: row.iconName
            size: 26
            color: row.grey ? Theme.muted : Theme.seed
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2

            TitleText {
                Layout.fillWidth: true
                text: row.title
                color: row.grey ? Theme.muted : Theme.text
            }
            CaptionText {
                Layout.fillWidth: true
                text: row.subtitle
            }
        }
        // The owner's own row opens nothing and needs no mark.
        Icon {
            visible: row.key !== "owner"
            name: row.editable ? "pencil" : "lock"
            size: 20
            color: Theme.muted
        }
    }
}
