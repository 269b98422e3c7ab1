// The home screen: the catalogue under its tool bar, the quick bar, the menu drawer, the
// product sheet and the photo viewer, each drawn by a file of its own over one HomeState.
import QtQuick
import QtQuick.Controls
import Zelmar

Page {
    id: root

    readonly property HomeState home: homeState
    // Where the keyboard was when the sheet or the drawer opened.
    property Item lastFocus: null

    // The product sheet of the card in this row.
    function openProduct(row) {
        root.showSheet(root.home.sheet(row));
    }
    function showSheet(product) {
        sheet.product = product;
        if (sheet.product) {
            root.remember();
            sheet.open();
        }
    }
    function openMenu() {
        root.remember();
        drawer.open();
    }
    // The keyboard goes back where it was when a sheet or the drawer closes: to the cards or
    // the button it was on, and after a scan to the search field, ready for the next code.
    function remember() {
        root.lastFocus = root.Window.activeFocusItem;
    }
    function restoreFocus() {
        const back = root.lastFocus;
        root.lastFocus = null;
        if (back && back.visible)
            back.forceActiveFocus(Qt.TabFocusReason);
        else
            root.focusSearch();
    }
    function reload() {
        root.home.reload();
        bar.turnReload();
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
    // Escape empties a search before it would go back: the window's back key comes second.
    Keys.onShortcutOverride: event => event.accepted = event.key === Qt.Key_Escape && root.home.search !== ""
    Keys.onEscapePressed: {
        root.home.search = "";
        root.focusSearch();
    }

    HomeState {
        id: homeState
        width: root.width
    }

    // The desktop's reload key. Pages under this one keep their shortcuts: only the page on top
    // may take the keys (Ctrl+R is the bill view's return too).
    Shortcut {
        sequences: ["F5", "Ctrl+R"]
        enabled: root.StackView.status === StackView.Active
        onActivated: root.reload()
    }

    header: HomeToolBar {
        id: bar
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
        keyboard: cardKeys.activeFocus
        onCardTapped: row => root.openProduct(row)
        onScanned: code => root.showSheet(root.home.scan(code))
    }
    // The cards' stop in the keyboard's order, after everything above them: the grid's header
    // lives inside the grid, so the grid itself would come before its own search field.
    Item {
        id: cardKeys
        objectName: "cards"
        activeFocusOnTab: grid.visible && grid.count > 0
        Keys.onPressed: event => {
            if ([Qt.Key_Left, Qt.Key_Right, Qt.Key_Up, Qt.Key_Down].includes(event.key)) {
                grid.step(event.key);
                event.accepted = true;
            } else if ([Qt.Key_Return, Qt.Key_Enter, Qt.Key_Space].includes(event.key)) {
                root.openProduct(grid.keyIndex);
                event.accepted = true;
            }
        }
        onActiveFocusChanged: if (activeFocus) grid.positionViewAtIndex(grid.keyIndex, GridView.Contain)
    }
    Empty {
        anchors.centerIn: parent
        visible: !root.home.showCatalogue
        message: root.home.noAccessText
    }
    ProductSheet {
        id: sheet
        onPhotoAsked: source => photoView.show(source)
        onClosed: root.restoreFocus()
    }
    PhotoViewer {
        id: photoView
    }
    MenuDrawer {
        id: drawer
        width: Math.min(300, root.width * 0.82)
        height: root.height
        home: root.home
        onClosed: root.restoreFocus()
    }
}
