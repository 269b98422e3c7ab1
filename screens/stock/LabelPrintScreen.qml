// The barcode label screen: a search over every variant, the copies of each, "Same as stock" in
// the bar, and the floating print button with the number of labels, which opens the preview.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zelmar

Page {
    id: root

    readonly property LabelPrintState labels: labelState
    readonly property real bodyWidth: Math.min(root.width, 980)

    title: "Barcode Labels"
    background: Rectangle { color: Theme.page }

    StackView.onActivated: search.field.forceActiveFocus()
    Keys.onShortcutOverride: event => event.accepted = event.key === Qt.Key_Escape && root.labels.search !== ""
    Keys.onEscapePressed: root.labels.search = ""

    LabelPrintState {
        id: labelState
    }

    Shortcut {
        sequence: "Ctrl+P"
        enabled: root.labels.total > 0 && root.StackView.status === StackView.Active
        onActivated: root.labels.print()
    }

    header: PageBar {
        bodyWidth: root.bodyWidth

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
        PillButton {
            tonal: true
            implicitHeight: 38
            text: "Same as stock"
            onClicked: root.labels.sameAsStock()
        }
    }

    ColumnLayout {
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.topMargin: 12
        width: root.bodyWidth - 24
        spacing: 10

        SearchField {
            id: search
            Layout.fillWidth: true
            hint: "Search"
            text: root.labels.search
            onTextChanged: root.labels.search = search.text
            onDownPressed: list.forceActiveFocus()
        }
        LabelList {
            id: list
            Layout.fillWidth: true
            Layout.fillHeight: true
            leftMargin: 4
            topMargin: 4
            bottomMargin: 76
            clip: true
            model: root.labels.rows
            delegate: LabelRow {}
            onRaised: row => root.labels.raise(row)
            onLowered: row => root.labels.lower(row)

            Empty {
                anchors.centerIn: parent
                visible: root.labels.emptyText !== ""
                message: root.labels.emptyText
            }
        }
    }
    FloatingAction {
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 20
        visible: root.labels.total > 0
        iconName: "printer"
        text: root.labels.printText
        onClicked: root.labels.print()
    }
}
