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

    RowLayout {
        Layout.fillWidth: true
        spacing: Theme.gap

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
