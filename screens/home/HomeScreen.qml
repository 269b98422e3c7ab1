// The home screen: the catalogue under its tool bar, the quick bar, the menu drawer, the
// product sheet and the photo viewer, each drawn by a file of its own over one HomeState.
import QtQuick
import QtQuick.Controls
import Zelmar

Page {
    id: root

    readonly property HomeState home: homeState
    // Made ahead while the login shows (see ShopApp): nothing is read until a login hands the
    // page over (HomeState.arrive).
    property alias ahead: homeState.ahead
    // Where the keyboard was when the sheet or the drawer opened.
    property Item lastFocus: null

    // The product sheet of the card in this row.
    function openProduct(row) {
        root.showSheet(root.home.sheet(row));
    }
    function showSheet(product) {
        if (!product)
            return;
        const sheet = root.made(sheetMaker) as ProductSheet;
        sheet.product = product;
        root.remember();
        sheet.open();
    }
    function openMenu() {
        root.remember();
        (root.made(drawerMaker) as MenuDrawer).open();
    }
    // The drawer, the sheet and the photo viewer are not part of the first frame: each is made
    // a bit at a time once the page has come in, or at once when it is asked for before that.
    function made(maker) {
        maker.asynchronous = false;
        maker.active = true;
        return maker.item;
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

    // The page takes its place's size itself: a size set on it from outside would keep the
    // navigator from following the window's.
    width: root.parent ? root.parent.width : 0
    height: root.parent ? root.parent.height : 0
    Component.onCompleted: if (!root.ahead) root.home.opened()
    StackView.onActivated: {
        root.focusSearch();
        drawerMaker.active = true;
        sheetMaker.active = true;
        photoMaker.active = true;
    }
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
        onDownAsked: if (cardKeys.activeFocusOnTab) cardKeys.forceActiveFocus(Qt.TabFocusReason)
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
    Loader {
        id: sheetMaker
        // A sheet takes its size from the item it is made in.
        anchors.fill: parent
        active: false
        asynchronous: true
        source: "ProductSheet.qml"
    }
    Connections {
        target: sheetMaker.item as ProductSheet
        function onPhotoAsked(source) {
            (root.made(photoMaker) as PhotoViewer).show(source);
        }
        function onClosed() {
            root.restoreFocus();
        }
    }
    Loader {
        id: photoMaker
        active: false
        asynchronous: true
        source: "PhotoViewer.qml"
    }
    Loader {
        id: drawerMaker
        active: false
        asynchronous: true
        // The drawer's state is given as it is made: it is a required property.
        Component.onCompleted: drawerMaker.setSource("MenuDrawer.qml", { home: root.home })
    }
    Binding {
        target: drawerMaker.item as MenuDrawer
        property: "width"
        value: Math.min(300, root.width * 0.82)
    }
    Binding {
        target: drawerMaker.item as MenuDrawer
        property: "height"
        value: root.height
    }
    Connections {
        target: drawerMaker.item as MenuDrawer
        function onClosed() {
            root.restoreFocus();
        }
    }
}
