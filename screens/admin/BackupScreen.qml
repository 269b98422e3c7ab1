// "Backup": the computer folder, the Google Sheet backup and the backup file, each button run
// through the screen's runner with the busy bar; restores only for admins and the owner.
import QtQuick
import QtQuick.Layouts
import Zelmar

AdminPage {
    id: root

    property bool helpOpen: false

    title: "Backup"
    busy: backup.busy
    progress: backup.progress

    BackupState {
        id: backup
    }

    SectionHeading { text: "Computer folder" }
    SwitchRow {
        text: "Keep a copy of the data in a folder on this computer"
        subtitle: backup.folderLine
        on: backup.folderOn
        onToggledTo: value => backup.setFolder(value)
    }
    Flow {
        Layout.fillWidth: true
        visible: backup.folderOn
        spacing: 10

        PillButton {
            text: "Save now"
            onClicked: backup.saveNow()
        }
        PillButton {
            visible: backup.showRestore
            tonal: true
            text: "Restore from ZELMAR folder"
            onClicked: backup.restoreFolder()
        }
    }
    Divider {}

    SectionHeading { text: "Google Sheet backup" }
    CaptionText {
        Layout.fillWidth: true
        text: backup.lastBackupLine
    }
    Field {
        Layout.fillWidth: true
        label: "Google Sheet Web App URL"
        hint: "https://script.google.com/macros/s/…/exec"
        Component.onCompleted: text = backup.sheetUrl
        onTextChanged: backup.sheetUrl = text
    }
    Field {
        Layout.fillWidth: true
        label: "Secret (same as in script)"
        Component.onCompleted: text = backup.sheetSecret
        onTextChanged: backup.sheetSecret = text
    }
    Flow {
        Layout.fillWidth: true
        spacing: 10

        PillButton {
            text: "Back up now"
            onClicked: backup.backUpNow()
        }
        PillButton {
            visible: backup.showRestore
            tonal: true
            text: "Restore from Sheet"
            onClicked: backup.restoreSheet()
        }
    }
    CaptionText {
        Layout.fillWidth: true
        text: "A backup runs automatically every 24 hours when the app opens (if internet is on)."
        wrapMode: Text.WordWrap
        elide: Text.ElideNone
    }
    LinkRow {
        text: "How to connect Google Sheet (one time)"
        iconName: "list"
        subtitle: root.helpOpen ? "Tap to close" : "Tap to open"
        onClicked: root.helpOpen = !root.helpOpen
    }
    BodyText {
        Layout.fillWidth: true
        Layout.leftMargin: 12
        visible: root.helpOpen
        text: backup.helpSteps
        wrapMode: Text.WordWrap
        lineHeight: 1.3
    }
    PillButton {
        Layout.leftMargin: 12
        visible: root.helpOpen
        tonal: true
        text: "Copy script code"
        onClicked: backup.copyScript()
    }
    Divider {}

    SectionHeading { text: "File backup" }
    BodyText {
        Layout.fillWidth: true
        text: "Save all data in one file (useful when you get a new phone)."
        wrapMode: Text.WordWrap
    }
    Flow {
        Layout.fillWidth: true
        spacing: 10

        PillButton {
            text: "Save to file"
            onClicked: backup.saveToFile()
        }
        PillButton {
            visible: backup.showRestore
            tonal: true
            text: "Restore from file"
            onClicked: backup.restoreFile()
        }
    }
}
