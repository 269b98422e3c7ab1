// The back office's edit dialogs: a card over the page with a title, the fields, and "Cancel"
// beside the dialog's own button. Enter in any field is that button, Escape is "Cancel", and the
// keyboard goes back where it was when the dialog closes.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zelmar

Popup {
    id: root

    property string title: ""
    property string okText: "Save"
    // The field that takes the keyboard when the dialog opens.
    property Item first: null
    default property alias fields: column.data
    // Where the keyboard was when the dialog opened.
    property Item before: null

    // The dialog's button pressed: the owner decides whether the dialog closes.
    signal okPressed()

    function ask() {
        before = root.Window.activeFocusItem;
        open();
    }
    function takeKeys() {
        if (root.first)
            root.first.forceActiveFocus(Qt.TabFocusReason);
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(460, (parent ? parent.width : 460) - 24)
    height: Math.min(implicitHeight, (parent ? parent.height : 600) - 24)
    modal: true
    focus: true
    padding: 20
    onOpened: root.takeKeys()
    onClosed: {
        if (before && before.visible)
            before.forceActiveFocus(Qt.TabFocusReason);
        before = null;
    }

    background: Card {}
    Overlay.modal: Rectangle { color: Theme.scrim }

    ColumnLayout {
        anchors.fill: parent
        spacing: 8
        // Escape is this dialog's "Cancel" alone: the window's back key must not take the page
        // away under it.
        Keys.onShortcutOverride: event => event.accepted = event.key === Qt.Key_Escape
        Keys.onEscapePressed: root.close()

        Text {
            Layout.fillWidth: true
            text: root.title
            wrapMode: Text.WordWrap
            font.family: Theme.font
            font.pixelSize: Theme.barTitleSize
            font.weight: Font.DemiBold
            color: Theme.text
        }
        Flickable {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: column.implicitHeight
            contentHeight: column.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            ColumnLayout {
                id: column
                width: parent.width
                spacing: 0
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 8
            spacing: 8

            Item { Layout.fillWidth: true }
            PillButton {
                text: "Cancel"
                tonal: true
                onClicked: root.close()
            }
            PillButton {
                text: root.okText
                onClicked: root.okPressed()
            }
        }
    }
}
