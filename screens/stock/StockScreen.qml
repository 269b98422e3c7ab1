// The stock screen: the search, the low-stock chip and the totals over the list of products
// with their variants; the barcode lookup and the labels in the bar, "New product" floating.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zelmar

Page {
    id: root

    readonly property StockState stock: stockState
    readonly property real bodyWidth: Math.min(root.width, 980)

    function focusSearch() {
        search.field.forceActiveFocus();
    }

    title: "Stock"
    background: Rectangle { color: Theme.page }

    StackView.onActivated: root.focusSearch()
    // Escape empties a search before it would go back: the window's back key comes second.
    Keys.onShortcutOverride: event => event.accepted = event.key === Qt.Key_Escape && root.stock.search !== ""
    Keys.onEscapePressed: {
        root.stock.search = "";
        root.focusSearch();
    }

    StockState {
        id: stockState
    }

    Shortcut {
        sequence: "F3"
        enabled: root.StackView.status === StackView.Active
        onActivated: root.focusSearch()
    }
    Shortcut {
        sequence: "Ctrl+E"
        enabled: list.activeFocus && root.StackView.status === StackView.Active
        onActivated: root.stock.edit(list.currentIndex)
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
        IconButton {
            iconName: "scan"
            tip: "Find by barcode"
            onClicked: root.stock.findByBarcode()
        }
        IconButton {
            visible: root.stock.canLabels
            iconName: "printer"
            tip: "Print barcode labels"
            onClicked: root.stock.printLabels()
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
            hint: "Product, size, color, barcode"
            text: root.stock.search
            onTextChanged: root.stock.search = search.text
            // A hand scanner's code and Enter: the editor of that product.
            onAccepted: root.stock.openBarcode(search.text)
            onDownPressed: list.forceActiveFocus()
        }
        Flow {
            Layout.fillWidth: true
            spacing: 10

            Chip {
                text: root.stock.lowChip
                iconName: "tag"
                checkable: true
                checked: root.stock.lowOnly
                onClicked: root.stock.lowOnly = !root.stock.lowOnly
            }
            CaptionText {
                height: 34
                verticalAlignment: Text.AlignVCenter
                text: root.stock.totals
                elide: Text.ElideNone
            }
        }
        StockList {
            id: list
            Layout.fillWidth: true
            Layout.fillHeight: true
            // Room for the focus ring at the left and the floating button under the last row.
            leftMargin: 4
            topMargin: 4
            bottomMargin: 76
            clip: true
            canEdit: root.stock.canEdit
            model: root.stock.rows
            delegate: StockRow {}
            onToggled: row => root.stock.toggle(row)
            onEditAsked: row => root.stock.edit(row)
            onPhotoAsked: source => photoView.show(source)

            Empty {
                anchors.centerIn: parent
                visible: root.stock.emptyText !== ""
                message: root.stock.emptyText
            }
        }
    }
    FloatingAction {
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 20
        visible: root.stock.canEdit
        text: "New product"
        onClicked: root.stock.newProduct()
    }
    PhotoViewer {
        id: photoView
    }
}
