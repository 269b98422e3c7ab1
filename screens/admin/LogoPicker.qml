// The logo box of the settings (the logo whole, or an add-photo mark when there is none; a tap
// picks a new one) and the buttons beside it.
import QtQuick
import QtQuick.Layouts
import Zelmar

Flow {
    id: root

    required property SettingsState settings

    Layout.fillWidth: true
    spacing: 10

    Rectangle {
        id: box
        width: 150
        height: 60
        radius: 6
        color: Theme.card
        border.color: boxArea.activeFocus ? Theme.seed : Theme.border
        border.width: boxArea.activeFocus ? 2 : 1

        Image {
            anchors.fill: parent
            anchors.margins: 4
            visible: root.settings.logoSource !== ""
            source: root.settings.logoSource
            fillMode: Image.PreserveAspectFit
            asynchronous: true
        }
        Icon {
            anchors.centerIn: parent
            visible: root.settings.logoSource === ""
            name: "image"
            size: 28
            color: Theme.muted
        }
        MouseArea {
            id: boxArea
            anchors.fill: parent
            activeFocusOnTab: true
            cursorShape: Qt.PointingHandCursor
            onClicked: root.settings.chooseLogo()
            Keys.onSpacePressed: root.settings.chooseLogo()
            Keys.onReturnPressed: root.settings.chooseLogo()
        }
    }
    PillButton {
        tonal: true
        text: "Choose new logo"
        onClicked: root.settings.chooseLogo()
    }
    PillButton {
        tonal: true
        visible: root.settings.showBuiltinLogoButton
        text: "ZELMAR logo"
        onClicked: root.settings.useBuiltinLogo()
    }
    PillButton {
        tonal: true
        visible: root.settings.showRemoveLogoButton
        text: "Remove logo"
        onClicked: root.settings.removeLogo()
    }
}
