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

    // Moves the current card by the arrows and keeps it in sight.
    function step(key) {
        if (key === Qt.Key_Left)
            root.moveCurrentIndexLeft();
        else if (key === Qt.Key_Right)
            root.moveCurrentIndexRight();
        else if (key === Qt.Key_Up)
            root.moveCurrentIndexUp();
        else if (key === Qt.Key_Down)
            root.moveCurrentIndexDown();
        root.positionViewAtIndex(root.currentIndex, GridView.Contain);
    }

    cellWidth: root.home.cellWidth
    cellHeight: root.home.cellHeight
    clip: true
    model: root.home.cards
    keyNavigationEnabled: false
    header: CatalogueHeader {
        home: (GridView.view as CatalogueGrid).home
        onScanned: code => (GridView.view as CatalogueGrid).scanned(code)
    }
    footer: Item { width: 1; height: 24 }
    onDragEnded: if (contentY - originY < -72) root.home.reload()

    delegate: Item {
        id: cell

        required property int index
        required property string name
        required property string photo
        required property string stockLine
        required property bool lowStock
        required property string priceLine
        readonly property CatalogueGrid grid: GridView.view as CatalogueGrid

        width: cell.grid.cellWidth
        height: cell.grid.cellHeight

        FadeSlideIn {
            anchors.fill: parent
            anchors.margins: 6
            index: Math.min(cell.index, 8)

            ProductCard {
                anchors.fill: parent
                name: cell.name
                photo: cell.photo
                stockLine: cell.stockLine
                lowStock: cell.lowStock
                priceLine: cell.priceLine
                ringShown: cell.grid.keyboard && cell.GridView.isCurrentItem
                onTapped: cell.grid.cardTapped(cell.index)
            }
        }
    }
}
