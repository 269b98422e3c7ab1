// The screen kit on one page, for the screenshot tool: chips, figures, fields, buttons, the
// empty state, and the range picker and sheet when asked.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Zelmar

ApplicationWindow {
    id: root

    required property DateRangeBarState range

    function openPicker() {
        picker.openOn(root.range);
    }
    function openSheet() {
        sheet.open();
    }

    color: Theme.page
    font.family: Theme.font
    Material.theme: Material.Light
    Material.accent: Theme.seed
    Material.primary: Theme.seed

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight + 48

        ColumnLayout {
            id: column
            x: Math.max(16, (parent.width - width) / 2)
            y: 24
            width: Math.min(980, root.width - 32)
            spacing: 16

            Text {
                text: "Today's figures"
                font.family: Theme.font
                font.pixelSize: Theme.displaySize
                font.weight: Font.Bold
                color: Theme.text
            }
            DateRangeBar {
                Layout.fillWidth: true
                range: root.range
            }
            GridLayout {
                Layout.fillWidth: true
                columns: width > 700 ? 4 : 2
                columnSpacing: 12
                rowSpacing: 12

                Repeater {
                    model: [
                        { caption: "Today's sale", value: 48250.5, money: true },
                        { caption: "This month", value: 612480, money: true },
                        { caption: "Expenses", value: 18230, money: true },
                        { caption: "Low stock", value: 7, money: false }
                    ]
                    delegate: FadeSlideIn {
                        id: entry

                        required property var modelData
                        required property int index

                        Layout.fillWidth: true
                        Layout.preferredHeight: 78
                        index: entry.index

                        Tile {
                            anchors.fill: parent
                            caption: entry.modelData.caption
                            valueColor: entry.modelData.money ? Theme.text : Theme.warn
                            value: figure.text

                            CountUp {
                                id: figure
                                visible: false
                                value: entry.modelData.value
                                money: entry.modelData.money
                            }
                        }
                    }
                }
            }
            Card {
                Layout.fillWidth: true
                implicitHeight: form.implicitHeight + 40

                ColumnLayout {
                    id: form
                    anchors.fill: parent
                    anchors.margins: 20
                    spacing: 4

                    Text {
                        text: "New customer"
                        font.family: Theme.font
                        font.pixelSize: Theme.nameSize
                        font.weight: Font.DemiBold
                        color: Theme.text
                    }
                    Field {
                        Layout.fillWidth: true
                        label: "Customer name"
                        text: "Asha Verma"
                    }
                    Field {
                        Layout.fillWidth: true
                        label: "Amount paid"
                        number: true
                        hint: "In rupees"
                    }
                    Flow {
                        Layout.fillWidth: true
                        Layout.topMargin: 8
                        spacing: 6

                        Chip { text: "All"; checked: true }
                        Chip { text: "Kurtis" }
                        Chip { text: "Sarees" }
                        Chip { text: "Shirts" }
                    }
                    RowLayout {
                        Layout.topMargin: 12
                        spacing: 8

                        PillButton { text: "Save Bill" }
                        PillButton { text: "Cancel"; tonal: true }
                        PillButton { busy: true; text: "Saving" }
                    }
                }
            }
            Card {
                Layout.fillWidth: true
                implicitHeight: 220

                Empty {
                    anchors.centerIn: parent
                    message: "Nothing matches this search."
                }
            }
        }
    }

    DateRangePicker {
        id: picker
    }

    Sheet {
        id: sheet

        ColumnLayout {
            width: parent.width
            spacing: 10

            Text {
                Layout.topMargin: 14
                text: "Cotton Kurti"
                font.family: Theme.font
                font.pixelSize: Theme.titleSize
                font.weight: Font.Bold
                color: Theme.text
            }
            Text {
                text: "Aarohi · Kurtis"
                font.family: Theme.font
                font.pixelSize: Theme.labelSize
                color: Theme.muted
            }
            Flow {
                Layout.fillWidth: true
                spacing: 6

                Chip { text: "M · Red  (4)"; checked: true }
                Chip { text: "L · Red  (2)" }
                Chip { text: "XL · Blue  (0)" }
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: 8
                spacing: 8

                PillButton { Layout.fillWidth: true; text: "Add to Cart"; tonal: true }
                PillButton { Layout.fillWidth: true; text: "Bill Now" }
            }
        }
    }
}
