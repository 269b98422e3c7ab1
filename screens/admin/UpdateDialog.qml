// "Update available": the version offered and what is new, the progress while it downloads,
// and "Later" / "Update now". It is a page of its own over the screens, so nothing behind it
// can be tapped while it shows.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zelmar

Page {
    id: root

    // The update info as JSON text.
    property string infoText: ""

    title: "Update available"
    background: Rectangle { color: Theme.page }
    StackView.onActivated: root.forceActiveFocus()

    UpdateState {
        id: update
        infoText: root.infoText
    }

    Card {
        anchors.centerIn: parent
        width: Math.min(460, root.width - 32)
        height: column.implicitHeight + 48

        ColumnLayout {
            id: column
            anchors.fill: parent
            anchors.margins: 24
            spacing: 10

            RowLayout {
                spacing: 12
                Icon {
                    name: "update"
                    size: 28
                    color: Theme.seed
                }
                HeadingText {
                    Layout.fillWidth: true
                    text: root.title
                    font.pixelSize: Theme.barTitleSize
                }
            }
            BodyText {
                Layout.fillWidth: true
                text: update.versionLine
                wrapMode: Text.WordWrap
            }
            BodyText {
                Layout.fillWidth: true
                visible: update.notes !== ""
                text: update.notes
                wrapMode: Text.WordWrap
            }
            CaptionText {
                Layout.fillWidth: true
                text: "Your data stays safe."
            }
            ProgressBar {
                Layout.fillWidth: true
                visible: update.working
                indeterminate: update.fraction < 0
                value: Math.max(0, update.fraction)
            }
            Text {
                Layout.fillWidth: true
                visible: update.status !== ""
                text: update.status
                wrapMode: Text.WordWrap
                font.family: Theme.font
                font.pixelSize: Theme.smallSize
                color: update.working ? Theme.muted : Theme.danger
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: 6
                visible: !update.working
                spacing: 8

                Item { Layout.fillWidth: true }
                PillButton {
                    tonal: true
                    text: "Later"
                    onClicked: update.later()
                }
                PillButton {
                    text: "Update now"
                    onClicked: update.updateNow()
                }
            }
        }
    }
}
