// Today's sale and bills, and this month's sale, expenses and low stock, as small cards.
import QtQuick
import QtQuick.Layouts
import Zelmar

Item {
    id: root

    implicitWidth: 360
    implicitHeight: summary.loaded ? column.implicitHeight : 120

    ShopSummaryState {
        id: summary
    }

    ColumnLayout {
        id: column
        width: root.width
        visible: summary.loaded
        spacing: 10

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 110
            radius: Theme.radius
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: Theme.seedDark }
                GradientStop { position: 1; color: Theme.seed }
            }

            ColumnLayout {
                anchors.fill: parent
                anchors.margins: 18
                spacing: 6

                RowLayout {
                    Layout.fillWidth: true

                    Text {
                        Layout.fillWidth: true
                        text: "Today's sale"
                        font.family: Theme.font
                        font.pixelSize: Theme.labelSize
                        color: Theme.mutedOnSeed
                    }
                    Rectangle {
                        implicitWidth: bills.implicitWidth + 18
                        implicitHeight: 24
                        radius: 12
                        color: Theme.faintOnSeed

                        Text {
                            id: bills
                            anchors.centerIn: parent
                            text: summary.billsText
                            font.family: Theme.font
                            font.pixelSize: Theme.captionSize
                            font.weight: Font.DemiBold
                            color: Theme.textOnSeed
                        }
                    }
                }
                CountUp {
                    value: summary.todaySale
                    money: true
                    font.pixelSize: Theme.figureSize
                    font.weight: Font.Bold
                    color: Theme.textOnSeed
                }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 10

            Repeater {
                model: [
                    { title: "This month", figure: summary.monthSale },
                    { title: "Expenses", figure: summary.monthExpenses },
                    { title: "Low stock", figure: summary.lowStock }
                ]

                Card {
                    id: figureCard
                    required property var modelData

                    Layout.fillWidth: true
                    implicitHeight: 72

                    Column {
                        anchors.fill: parent
                        anchors.margins: 12
                        spacing: 4

                        Text {
                            text: figureCard.modelData.title
                            font.family: Theme.font
                            font.pixelSize: Theme.captionSize
                            color: Theme.muted
                        }
                        Text {
                            width: parent.width
                            text: figureCard.modelData.figure
                            elide: Text.ElideRight
                            font.family: Theme.font
                            font.pixelSize: Theme.leadSize
                            font.weight: Font.Bold
                            color: Theme.text
                        }
                    }
                }
            }
        }
    }
}
