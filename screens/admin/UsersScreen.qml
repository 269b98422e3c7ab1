// "Users": every account the viewer may see, the owner's row first for the owner, and the
// floating "New user".
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zelmar

Page {
    id: root

    readonly property real bodyWidth: Math.min(720, root.width - 32)

    title: "Users"
    background: Rectangle { color: Theme.page }
    StackView.onActivated: list.forceActiveFocus()

    UsersState {
        id: users
    }

    header: PageBar {
        bodyWidth: root.bodyWidth + 16

        IconButton {
            iconName: "back"
            tip: "Back (Esc)"
            onClicked: Shell.close()
        }
        HeadingText {
            Layout.fillWidth: true
            text: root.title
            maximumLineCount: 1
            font.pixelSize: Theme.barTitleSize
        }
    }

    Card {
        id: card
        anchors.horizontalCenter: parent.horizontalCenter
        y: 16
        width: root.bodyWidth
        height: Math.min(list.contentHeight + 16, root.height - 120)
        visible: list.count > 0

        EntryList {
            id: list
            anchors.fill: parent
            anchors.margins: 8
            clip: true
            model: users.rows
            onPicked: key => users.open(Number(key))
            delegate: UserRow {}
        }
    }
    // Under the owner's own row when that is the only one.
    Empty {
        anchors.horizontalCenter: parent.horizontalCenter
        y: card.visible ? card.y + card.height + 40 : (root.height - height) / 2 - 40
        visible: users.empty
        message: users.emptyText
    }
    PillButton {
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 20
        implicitHeight: 52
        text: "New user"
        onClicked: users.newUser()
    }
}
