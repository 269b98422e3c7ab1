// The home screen: the catalogue under its tool bar, the quick bar, the menu drawer, the
// product sheet and the photo viewer, each drawn by a file of its own over one HomeState.
import QtQuick
import QtQuick.Controls
import Zelmar

Page {
    id: root

    readonly property HomeState home: homeState

    // The product sheet of the card in this row.
    function openProduct(row) {
        sheet.product = root.home.sheet(row);
        if (sheet.product)
            sheet.open();
    }
    function openMenu() {
        drawer.open();
    }
    // The search field holds the keyboard whenever the page shows, so that a scanner's barcode
    // lands in it without a click first.
    function focusSearch() {
        const header = grid.headerItem as CatalogueHeader;
        if (header)
            header.searchField.forceActiveFocus();
    }

    background: Rectangle { color: Theme.page }

    Component.onCompleted: root.home.opened()
    StackView.onActivated: root.focusSearch()

    HomeState {
        id: homeState
        width: root.width
    }

    // The desktop's reload key.
    Shortcut {
        sequences: ["F5", "Ctrl+R"]
        onActivated: root.home.load()
    }

    header: HomeToolBar {
        home: root.home
        onMenuAsked: root.openMenu()
    }
    footer: QuickBar {
        home: root.home
    }

    CatalogueGrid {
        id: grid
        anchors.fill: parent
        anchors.leftMargin: root.home.sideMargin
        anchors.rightMargin: root.home.sideMargin
        visible: root.home.showCatalogue
        home: root.home
        onCardTapped: row => root.openProduct(row)
    }
    Empty {
        anchors.centerIn: parent
        visible: !root.home.showCatalogue
        message: root.home.noAccessText
    }
    ProductSheet {
        id: sheet
        onPhotoAsked: source => photoView.show(source)
        onClosed: root.focusSearch()
    }
    PhotoViewer {
        id: photoView
    }
    MenuDrawer {
        id: drawer
        width: Math.min(300, root.width * 0.82)
        height: root.height
        home: root.home
        onClosed: root.focusSearch()
    }
}
