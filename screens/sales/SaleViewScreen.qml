// "Bill INV-…": the invoice document of the bill, with "Send on WhatsApp" (when the bill has a
// customer mobile), print, save and open, "Return / exchange" and delete (both only for users
// who may change bills) and the e-way file in the title bar, and the bill's credit notes beside
// the document (above it on a phone). Ctrl+P prints, Ctrl+Shift+S saves the file, Ctrl+R opens
// the return dialog.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zelmar

Page {
    id: root

    // The sale as read, with `id`.
    property var sale: ({})
    readonly property SaleViewState view: viewState
    readonly property bool wide: root.width >= 1000
    readonly property bool active: root.StackView.status === StackView.Active

    background: Rectangle { color: Theme.page }
    title: root.view.title

    SaleViewState {
        id: viewState
        sale: root.sale
        onReturnAsked: returnDialog.open()
    }

    Shortcut {
        sequence: "Ctrl+R"
        enabled: root.active && root.view.canReturn
        onActivated: root.view.openReturn()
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
        // In the bar where there is room; on a phone these float over the bill instead, so
        // that the bar keeps the title and every action.
        PillButton {
            id: share
            visible: root.view.canShare && root.width >= 700
            text: "Send on WhatsApp"
            iconName: "chat"
            tonal: true
            implicitHeight: 38
            onClicked: root.view.sendOnWhatsApp()

            Tip {
                visible: share.hovered || share.visualFocus
                text: "Saves the bill and opens the chat with the customer's mobile"
            }
        }

        PillButton {
            id: returnButton
            visible: root.view.canReturn && root.width >= 700
            text: "Return / exchange"
            iconName: "restore"
            tonal: true
            implicitHeight: 38
            onClicked: root.view.openReturn()

            Tip {
                visible: returnButton.hovered || returnButton.visualFocus
                text: "Take pieces back with a credit note (Ctrl+R)"
            }
        }

        PreviewActions {
            preview: root.view.preview
        }
        IconButton {
            iconName: "truck"
            tip: "E-way bill file"
            onClicked: root.view.openEway()
        }
        IconButton {
            visible: root.view.canDelete
            iconName: "bin"
            iconColor: Theme.danger
            tip: "Delete bill"
            onClicked: root.view.deleteBill()
        }
    }

    GridLayout {
        anchors.fill: parent
        columns: root.wide ? 2 : 1
        rowSpacing: 0
        columnSpacing: 0

        DocumentView {
            id: document
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.row: root.wide ? 0 : 1
            Layout.column: 0
            preview: root.view.preview
            focus: true
        }
        CreditNotesPanel {
            Layout.row: 0
            Layout.column: root.wide ? 1 : 0
            Layout.fillWidth: !root.wide
            Layout.fillHeight: root.wide
            Layout.preferredWidth: root.wide ? 400 : -1
            Layout.preferredHeight: root.wide ? -1 : Math.min(contentHeight, root.height * 0.4)
            visible: root.view.notesShown
            view: root.view
        }
    }
    PillButton {
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 18
        implicitHeight: 50
        visible: root.view.canShare && root.width < 700
        text: "Send on WhatsApp"
        iconName: "chat"
        onClicked: root.view.sendOnWhatsApp()
    }

    PillButton {
        id: floatingReturn
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.margins: 18
        implicitHeight: 50
        visible: root.view.canReturn && root.width < 700
        text: "Return"
        iconName: "restore"
        tonal: true
        onClicked: root.view.openReturn()

        Tip {
            visible: floatingReturn.hovered || floatingReturn.visualFocus
            text: "Return / exchange (Ctrl+R)"
        }
    }

    ReturnDialog {
        id: returnDialog
        returns: root.view.returns
        onClosed: document.forceActiveFocus()
    }
}
