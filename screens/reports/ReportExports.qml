// The export buttons side by side (spreadsheet, PDF, the month's GSTR-1 file), and while one
// runs, what it is making and how far.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zelmar

ColumnLayout {
    id: root

    required property ReportsState reports

    spacing: 8

    // Three in a row; on a phone the GSTR-1 file takes a row of its own under the other two.
    GridLayout {
        id: buttons

        readonly property bool narrow: root.width < 480

        Layout.fillWidth: true
        columns: buttons.narrow ? 2 : 3
        columnSpacing: Theme.gap
        rowSpacing: Theme.gap

        PillButton {
            objectName: "excelButton"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            tonal: true
            iconName: "grid"
            text: "Excel"
            enabled: root.reports.loaded && !root.reports.exporting
            onClicked: root.reports.exportExcel()
        }
        PillButton {
            objectName: "pdfButton"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            tonal: true
            iconName: "pdf"
            text: "PDF"
            enabled: root.reports.loaded && !root.reports.exporting
            onClicked: root.reports.exportPdf()
        }
        PillButton {
            objectName: "gstr1Button"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            Layout.columnSpan: buttons.narrow ? 2 : 1
            tonal: true
            iconName: "bill"
            text: "GSTR-1 file"
            enabled: root.reports.loaded && !root.reports.makingGstr1
            onClicked: root.reports.exportGstr1()
        }
    }
    ProgressBar {
        Layout.fillWidth: true
        visible: root.reports.exporting
        value: root.reports.exportProgress
    }
    CaptionText {
        Layout.fillWidth: true
        visible: root.reports.exporting
        text: root.reports.exportText
    }
}
