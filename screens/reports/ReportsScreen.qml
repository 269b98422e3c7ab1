// The period report: the range chips, the two exports, four tiles and the cards of figures. A
// spinner shows until the first period is read; later loads keep the last figures on screen
// with a small spinner in the bar.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zelmar

Page {
    id: root

    readonly property ReportsState reports: reportsState

    title: "Reports"
    background: Rectangle { color: Theme.page }

    ReportsState {
        id: reportsState
    }

    header: PageBar {
        bodyWidth: body.width + 16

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
        BusyIndicator {
            objectName: "reloading"
            visible: root.reports.loaded && root.reports.loading
            running: visible
            implicitWidth: 30
            implicitHeight: 30
        }
    }

    BusyIndicator {
        objectName: "firstLoad"
        anchors.centerIn: parent
        visible: !root.reports.loaded
        running: visible
    }

    Flickable {
        id: flick
        objectName: "scroller"
        anchors.fill: parent
        visible: root.reports.loaded
        contentHeight: body.implicitHeight + 2 * Theme.gap
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: body
            x: (flick.width - width) / 2
            y: Theme.gap
            width: Math.min(flick.width - 2 * Theme.gap, 1000)
            spacing: Theme.gap

            DateRangeBar {
                Layout.fillWidth: true
                range: root.reports.range
            }
            ReportExports {
                Layout.fillWidth: true
                reports: root.reports
            }
            ReportTiles {
                Layout.fillWidth: true
                reports: root.reports
                columns: root.width >= 700 ? 4 : 2
            }
            ReportCard {
                Layout.fillWidth: true
                title: "Sale"
                lines: root.reports.saleLines
            }
            ReportCard {
                Layout.fillWidth: true
                title: "GST"
                lines: root.reports.gstLines
            }
            ReportCard {
                Layout.fillWidth: true
                title: "Purchases and expenses"
                lines: root.reports.spendLines
            }
            ReportCard {
                Layout.fillWidth: true
                title: "Profit (estimate)"
                lines: root.reports.profitLines
            }
            ReportCard {
                Layout.fillWidth: true
                visible: root.reports.hasTopItems
                title: "Top selling items"
                lines: root.reports.topLines
            }
            CaptionText {
                Layout.fillWidth: true
                Layout.bottomMargin: Theme.gap
                visible: root.reports.gstinNote
                text: "Add your GSTIN in Settings so it prints on the report."
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
            }
        }
    }
}
