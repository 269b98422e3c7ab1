// "Scan barcode": the camera's picture with the torch in the title bar, or the note that no
// camera could be opened; below, the field for a typed code. The first code read or entered
// closes the screen with it.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtMultimedia
import Zelmar

Page {
    id: root

    readonly property ScanState scan: scanState

    background: Rectangle { color: Theme.page }
    title: "Scan barcode"

    Component.onCompleted: typed.field.forceActiveFocus()
    StackView.onActivated: typed.field.forceActiveFocus()

    ScanState {
        id: scanState
    }

    header: PageBar {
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
        IconButton {
            visible: root.scan.torchAvailable
            iconName: "torch"
            iconColor: root.scan.torch ? Theme.warn : Theme.text
            tip: root.scan.torch ? "Torch off" : "Torch on"
            onClicked: root.scan.torch = !root.scan.torch
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            // The picture is made only when there is a camera to show.
            Loader {
                id: camera
                anchors.fill: parent
                active: root.scan.cameraReady
                onLoaded: root.scan.videoSink = (camera.item as VideoOutput).videoSink

                sourceComponent: VideoOutput {
                    fillMode: VideoOutput.PreserveAspectCrop
                }
            }
            Empty {
                anchors.centerIn: parent
                visible: root.scan.cameraMessage !== ""
                message: root.scan.cameraMessage
            }
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: entry.implicitHeight + 28
            color: Theme.card

            RowLayout {
                id: entry
                anchors.verticalCenter: parent.verticalCenter
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(parent.width - 24, 560)
                spacing: 8

                Field {
                    id: typed
                    Layout.fillWidth: true
                    label: "Or type the barcode number here"
                    onAccepted: root.scan.submit(typed.text)
                }
                IconButton {
                    iconName: "check"
                    iconColor: Theme.seed
                    tip: "Use this barcode"
                    onClicked: root.scan.submit(typed.text)
                }
            }
        }
    }
}
