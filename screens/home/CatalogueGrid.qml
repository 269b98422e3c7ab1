// The catalogue: its header (banners, search, chips, heading) over a grid of product cards.
// Pulling it down past its top reloads it.
import QtQuick
import Zelmar

GridView {
    id: root

    required property HomeState home

    // A card was tapped: the product of this row.
    signal cardTapped(int row)

    cellWidth: root.home.cellWidth
    cellHeight: root.home.cellHeight
    clip: true
    model: root.home.cards
    header: CatalogueHeader {
        home: (GridView.view as CatalogueGrid).home
    }
    footer: Item { width: 1; height: 24 }
    onDragEnded: if (contentY - originY < -72) root.home.load()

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
                onTapped: cell.grid.cardTapped(cell.index)
            }
        }
    }
}
