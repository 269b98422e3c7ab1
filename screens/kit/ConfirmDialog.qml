// The yes/no question of ui.confirm: "No" and every other way of closing answer false. It
// takes the keyboard on "No", so that a stray Enter never says yes; Tab goes to "Yes", Escape
// answers no, and the keyboard goes back where it was.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zelmar

Popup {
    id: root

    property int question: 0
    property string title: ""
    property string message: ""
    property bool answered: false
    // Where the keyboard was when the question came.
    property Item before: null

    function ask(id, titleText, messageText) {
        if (opened && !answered)
            Shell.answer(question, false);
        question = id;
        title = titleText;
        message = messageText;
        answered = false;
        if (!opened)
            before = root.Window.activeFocusItem;
        open();
    }
    function reply(yes) {
        answered = true;
        Shell.answer(question, yes);
        close();
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(400, (parent ? parent.width : 400) - 40)
    modal: true
    focus: true
    padding: 22
    onClosed: {
        if (!answered)
            reply(false);
        if (before)
            before.forceActiveFocus(Qt.TabFocusReason);
        before = null;
    }

    background: Card {}
    Overlay.modal: Rectangle { color: Theme.scrim }

    contentItem: ColumnLayout {
        spacing: 12

        Text {
            Layout.fillWidth: true
            text: root.title
            wrapMode: Text.WordWrap
            font.family: Theme.font
            font.pixelSize: 19
            font.weight: Font.DemiBold
            color: Theme.text
        }
        Text {
            Layout.fillWidth: true
            text: root.message
            wrapMode: Text.WordWrap
            font.family: Theme.font
            font.pixelSize: 15
            color: Theme.muted
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 8
            spacing: 8

            Item { Layout.fillWidth: true }
            PillButton {
                // The keyboard starts here at every question.
                readonly property bool asked: root.opened

                text: "No"
                onAskedChanged: if (asked) forceActiveFocus(Qt.TabFocusReason)
                tonal: true
                onClicked: root.reply(false)
            }
            PillButton {
                text: "Yes"
                onClicked: root.reply(true)
            }
        }
    }
}
