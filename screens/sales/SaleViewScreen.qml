// "Bill INV-…": the invoice document of the bill, with "Send on WhatsApp" (when the bill has a
// customer mobile), print, save and open, the e-way file and delete (only for users who may
// delete bills) in the title bar. Ctrl+P prints, Ctrl+Shift+S saves the file.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zelmar

Page {
    id: root

    // The sale as read, with `id`.
    property var sale: ({})
    readonly property SaleViewState view: viewState

    background: Rectangle { color: Theme.page }
    title: root.view.title

    SaleViewState {
        id: viewState
        sale: root.sale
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
        // In the bar where there is room; on a phone it floats over the bill instead, so that
        // the bar keeps the title and every action.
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

    DocumentView {
        id: document
        anchors.fill: parent
        preview: root.view.preview
        focus: true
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
}
