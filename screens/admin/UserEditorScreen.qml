// "New user" / "Edit user": name, user ID and password, the role and login switch where the
// viewer may change them, the permission boxes, and the floating "Save".
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zelmar

AdminPage {
    id: root

    // The stored user to edit; 0 for a new one.
    property int userId: 0

    title: editor.title
    bottomRoom: 90
    StackView.onActivated: nameField.field.forceActiveFocus()

    UserEditorState {
        id: editor
        userId: root.userId
    }

    actions: IconButton {
        visible: editor.showDelete
        iconName: "bin"
        iconColor: Theme.danger
        tip: "Delete user"
        onClicked: editor.askRemove()
    }

    Field {
        id: nameField
        Layout.fillWidth: true
        label: "Name"
        Component.onCompleted: text = editor.name
    }
    Field {
        id: usernameField
        Layout.fillWidth: true
        label: "User ID (for login)"
        Component.onCompleted: text = editor.username
    }
    Field {
        id: passwordField
        Layout.fillWidth: true
        label: editor.passwordCaption
        obscured: true
        onAccepted: editor.save(nameField.text, usernameField.text, passwordField.text) && Shell.close()
    }
    ChoiceRow {
        visible: editor.showRoleChoice
        label: "Role"
        choices: ["Staff", "Admin"]
        current: editor.role === "admin" ? 1 : 0
        onChosen: index => editor.role = index === 1 ? "admin" : "staff"
    }
    SwitchRow {
        visible: editor.showActiveSwitch
        text: "Login enabled"
        subtitle: "When off, this user cannot log in"
        on: editor.active
        onToggledTo: value => editor.active = value
    }
    FormError {
        visible: editor.error !== ""
        text: editor.error
    }
    Rectangle {
        Layout.fillWidth: true
        Layout.topMargin: 8
        implicitHeight: 1
        color: Theme.border
    }
    BodyText {
        Layout.fillWidth: true
        visible: !editor.showPermissions
        text: "An admin has access to all features."
        wrapMode: Text.WordWrap
    }
    SectionHeading {
        visible: editor.showPermissions
        text: "What this user can access"
    }
    Repeater {
        model: editor.showPermissions ? editor.permissions : null
        delegate: PermissionBox {
            Layout.fillWidth: true
            onFlipped: (key, granted) => editor.setPermission(key, granted)
        }
    }

    floating: PillButton {
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 20
        implicitHeight: 52
        text: "Save"
        onClicked: if (editor.save(nameField.text, usernameField.text, passwordField.text)) Shell.close()
    }
}
