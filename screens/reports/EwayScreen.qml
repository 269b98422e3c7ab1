// The e-way bill form of one sale: what the file is for, the shop's own block, the customer
// and the transport, the problems the last check found, and the two files.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zelmar

Page {
    id: root

    // The sale record as the bill view holds it.
    property var sale: ({})
    readonly property EwayState eway: ewayState

    title: ewayState.title
    background: Rectangle { color: Theme.page }

    EwayState {
        id: ewayState
        sale: root.sale
    }

    header: PageBar {
        bodyWidth: form.width + 16

        IconButton {
            iconName: "back"
            tip: "Back (Esc)"
            // The bill view gets the sale with the details kept in it.
            onClicked: Shell.close(root.eway.sale)
        }
        HeadingText {
            Layout.fillWidth: true
            // The form's own title, whatever title its opener gave the page.
            text: root.eway.title
            maximumLineCount: 1
            font.pixelSize: Theme.barTitleSize
        }
    }

    // The problems of a failed check show under the form: bring them into sight.
    Connections {
        target: root.eway
        function onProblemsChanged() {
            if (root.eway.problems.length > 0)
                flick.contentY = Math.max(0, flick.contentHeight - flick.height);
        }
    }

    Flickable {
        id: flick
        objectName: "scroller"
        anchors.fill: parent
        contentHeight: form.implicitHeight + 2 * Theme.gap
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: form
            x: (flick.width - width) / 2
            y: Theme.gap
            width: Math.min(flick.width - 2 * Theme.gap, 720)
            spacing: 4

            Card {
                Layout.fillWidth: true
                implicitHeight: introText.implicitHeight + 28
                color: Theme.seedSoft

                BodyText {
                    id: introText
                    anchors.fill: parent
                    anchors.margins: 14
                    text: root.eway.intro
                    wrapMode: Text.Wrap
                }
            }

            TitleText {
                Layout.topMargin: Theme.gap
                text: "From (your shop)"
            }
            Repeater {
                model: root.eway.fromLines

                BodyText {
                    required property string modelData
                    Layout.fillWidth: true
                    // A detail the shop has not entered yet takes no room; the check names it.
                    visible: modelData !== ""
                    text: modelData
                    wrapMode: Text.Wrap
                }
            }
            CaptionText {
                text: "Change these in Settings."
            }

            TitleText {
                Layout.topMargin: Theme.gap
                text: "To (customer)"
            }
            EwayField { eway: root.eway; key: "toName"; label: "Customer name" }
            EwayField { eway: root.eway; key: "toGstin"; label: "Customer GSTIN (empty if not registered)" }
            EwayField { eway: root.eway; key: "toAddr1"; label: "Address line 1" }
            EwayField { eway: root.eway; key: "toAddr2"; label: "Address line 2" }
            EwayField { eway: root.eway; key: "toPlace"; label: "City" }
            EwayField { eway: root.eway; key: "toPincode"; label: "PIN code"; number: true }
            CaptionText {
                Layout.topMargin: 6
                text: "State"
            }
            ComboBox {
                objectName: "stateBox"
                Layout.fillWidth: true
                model: root.eway.stateNames
                currentIndex: root.eway.stateIndex
                displayText: currentIndex < 0 ? "Choose the state" : currentText
                font.family: Theme.font
                font.pixelSize: Theme.bodySize
                onActivated: index => root.eway.stateIndex = index
            }

            TitleText {
                Layout.topMargin: Theme.gap
                text: "Transport"
            }
            Flow {
                Layout.fillWidth: true
                spacing: 6

                Chip {
                    text: "Road"
                    checked: root.eway.mode === 1
                    onClicked: root.eway.mode = 1
                }
                Chip {
                    text: "Rail"
                    checked: root.eway.mode === 2
                    onClicked: root.eway.mode = 2
                }
                Chip {
                    text: "Air"
                    checked: root.eway.mode === 3
                    onClicked: root.eway.mode = 3
                }
                Chip {
                    text: "Ship"
                    checked: root.eway.mode === 4
                    onClicked: root.eway.mode = 4
                }
            }
            EwayField { eway: root.eway; key: "distance"; label: "Distance in km (0 = portal works it out)"; number: true }
            EwayField { eway: root.eway; key: "vehicleNo"; label: "Vehicle number (e.g. GJ05AB1234)"; visible: root.eway.road }
            EwayField { eway: root.eway; key: "transporterName"; label: "Transporter name" }
            EwayField { eway: root.eway; key: "transporterId"; label: "Transporter ID (their GSTIN, if sent by transporter)" }
            EwayField { eway: root.eway; key: "transDocNo"; label: root.eway.docNoLabel }
            RowLayout {
                Layout.fillWidth: true
                spacing: 4

                EwayField { eway: root.eway; key: "transDocDate"; label: "Transport document date (dd/mm/yyyy)" }
                IconButton {
                    objectName: "pickDate"
                    iconName: "calendar"
                    tip: "Pick date"
                    onClicked: dayPicker.openOn(root.eway.docDay)
                }
            }

            Repeater {
                model: root.eway.problems

                Text {
                    required property string modelData
                    Layout.fillWidth: true
                    text: "•  " + modelData
                    wrapMode: Text.Wrap
                    font.family: Theme.font
                    font.pixelSize: Theme.bodySize
                    color: Theme.danger
                }
            }

            PillButton {
                objectName: "saveJson"
                Layout.fillWidth: true
                Layout.topMargin: Theme.gap
                text: "Save JSON file (upload this on the portal)"
                onClicked: root.eway.saveJson()
            }
            PillButton {
                objectName: "saveExcel"
                Layout.fillWidth: true
                Layout.bottomMargin: Theme.gap
                tonal: true
                text: "Save Excel file"
                onClicked: root.eway.saveExcel()
            }
        }
    }

    DateRangePicker {
        id: dayPicker
    }
}
