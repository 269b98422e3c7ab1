// The catalogue: its header (banners, search, chips, heading) over a grid of product cards.
// Pulling it down past its top reloads it. The cards are one stop of the keyboard, held by
// the screen (see HomeScreen): while it holds it, the current card wears the focus ring.
import QtQuick
import Zelmar

GridView {
    id: root

    required property HomeState home
    // The keyboard is on the cards.
    property bool keyboard: false

    // A card was tapped: the product of this row.
    signal cardTapped(int row)
    // Enter in the search field.
    signal scanned(string code)
    // Down in the search field.
    signal downAsked()

    // The card the keyboard is on. It is not the view's current item: the view would hand
    // that item the focus, out of the search field in its own header, whenever a search
    // changes the cards.
    property int keyIndex: 0
    // The top of the content when last seen: the header's height settles after the first layout
    // (a banner's line wraps, the orders banner comes), and the view then keeps its top in sight
    // unless someone has scrolled it away.
    property real topY: 0
    // What holds the card the keyboard is on, while it is on the cards: the one focus ring of
    // the grid goes round it there, rising and fading in with the card.
    property Item ringPlace: null

    // Moves the keyboard's card by the arrows, along the row or a row up or down, and keeps it
    // in sight.
    function step(key) {
        const columns = Math.max(1, Math.floor(root.width / root.cellWidth));
        const moves = { [Qt.Key_Left]: -1, [Qt.Key_Right]: 1, [Qt.Key_Up]: -columns, [Qt.Key_Down]: columns };
        const next = root.keyIndex + (moves[key] ?? 0);
        if (next >= 0 && next < root.count)
            root.keyIndex = next;
        root.positionViewAtIndex(root.keyIndex, GridView.Contain);
    }

    cellWidth: root.home.cellWidth
    cellHeight: root.home.cellHeight
    clip: true
    model: root.home.cards
    keyNavigationEnabled: false
    currentIndex: -1
    onCountChanged: root.keyIndex = Math.max(0, Math.min(root.keyIndex, root.count - 1))
    header: CatalogueHeader {
        home: (GridView.view as CatalogueGrid).home
        onScanned: code => (GridView.view as CatalogueGrid).scanned(code)
        onDownAsked: (GridView.view as CatalogueGrid).downAsked()
    }
    footer: Item { width: 1; height: 24 }
    onOriginYChanged: {
        if (!root.moving && Math.abs(root.contentY - root.topY) < 1)
            root.contentY = root.originY;
        root.topY = root.originY;
    }
    onDragEnded: if (contentY - originY < -72) root.home.reload()

    // The pressed card shrinks to 95 % and springs back on release or cancel; one motion serves
    // every card, and a card it leaves for another goes straight back to its size.
    function press(card, down) {
        if (pressMotion.target && pressMotion.target !== card) {
            pressMotion.stop();
            (pressMotion.target as Item).scale = 1;
        }
        pressMotion.stop();
        pressMotion.target = card;
        pressMotion.to = down ? 0.95 : 1;
        pressMotion.start();
    }

    NumberAnimation {
        id: pressMotion
        property: "scale"
        duration: 110
        easing.type: Easing.OutCubic
    }

    // Outside the card, which shrinks while pressed: the ring keeps its size.
    FocusRing {
        parent: root.ringPlace
        radius: Theme.radius + Theme.ringWidth
        shown: root.ringPlace !== null
    }

    delegate: Item {
        id: cell

        required property int index
        required property string name
        required property string photo
        required property string stockLine
        required property bool lowStock
        required property string priceLine
        readonly property CatalogueGrid grid: GridView.view as CatalogueGrid
        readonly property bool keyed: cell.grid.keyboard && cell.index === cell.grid.keyIndex

        // The ring is handed on from cell to cell, and let go by a cell that goes.
        function wearRing(wear) {
            if (!cell.grid)
                return;
            if (wear)
                cell.grid.ringPlace = card.parent;
            else if (cell.grid.ringPlace === card.parent)
                cell.grid.ringPlace = null;
        }

        onKeyedChanged: cell.wearRing(cell.keyed)
        Component.onCompleted: if (cell.keyed) cell.wearRing(true)
        Component.onDestruction: cell.wearRing(false)
        width: cell.grid.cellWidth
        height: cell.grid.cellHeight

        FadeSlideIn {
            anchors.fill: parent
            anchors.margins: 6
            index: Math.min(cell.index, 8)

            ProductCard {
                id: card
                anchors.fill: parent
                name: cell.name
                photo: cell.photo
                stockLine: cell.stockLine
                lowStock: cell.lowStock
                priceLine: cell.priceLine
                onTapped: cell.grid.cardTapped(cell.index)
                onPressedChanged: cell.grid.press(card, card.pressed)
            }
        }
    }
}
