// The editor's photo row: the 96-point photo (a tap shows it, or picks one when there is none),
// its heading, and the buttons to add, change or remove it.
import QtQuick
import QtQuick.Layouts
import Zelmar

RowLayout {
    id: root

    required property ProductEditState edit

    spacing: 16

    ProductPhoto {
        id: thumbnail
        size: 96
        source: root.edit.photoSource
        around: Theme.page
        ringShown: thumbnail.activeFocus
        activeFocusOnTab: true
        Accessible.name: "Product photo"
        Keys.onReturnPressed: root.edit.tapPhoto()
        Keys.onEnterPressed: root.edit.tapPhoto()
        Keys.onSpacePressed: root.edit.tapPhoto()
        onTapped: root.edit.tapPhoto()
    }
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 8

        TitleText {
            Layout.fillWidth: true
            text: root.edit.photoHeading
        }
        Flow {
            Layout.fillWidth: true
            spacing: 8

            PillButton {
                tonal: true
                implicitHeight: 38
                text: root.edit.photoButton
                enabled: !root.edit.picking
                onClicked: root.edit.pickPhoto()
            }
            PillButton {
                tonal: true
                implicitHeight: 38
                visible: root.edit.canRemovePhoto
                text: "Remove"
                onClicked: root.edit.removePhoto()
            }
        }
    }
}
