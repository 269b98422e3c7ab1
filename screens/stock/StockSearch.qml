// The stock screen's search field: a search icon, the hint, and a clear button while it holds
// text. Every change of its text filters the list at once.
import QtQuick
import QtQuick.Layouts
import Zelmar

Rectangle {
    id: root

    required property StockState stock
    readonly property alias input: searchInput

    implicitHeight: 46
    radius: height / 2
    color: Theme.card
    border.color: searchInput.activeFocus ? Theme.ring : Theme.border
    border.width: searchInput.activeFocus ? Theme.ringWidth : 1

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 6
        spacing: 10

        Icon { name: "search"; size: 20; color: Theme.muted }
        TextInput {
            id: searchInput
            Layout.fillWidth: true
            activeFocusOnTab: true
            font.family: Theme.font
            font.pixelSize: Theme.bodySize
            color: Theme.text
            clip: true
            selectByMouse: true
            text: root.stock.search
            onTextChanged: root.stock.search = searchInput.text
            // A hand scanner's code and Enter: the editor of that product.
            onAccepted: root.stock.openBarcode(searchInput.text)

            CaptionText {
                anchors.verticalCenter: parent.verticalCenter
                visible: searchInput.text === "" && !searchInput.inputMethodComposing
                text: "Product, size, color, barcode"
                font: searchInput.font
                elide: Text.ElideNone
            }
        }
        IconButton {
            visible: root.stock.search !== ""
            iconName: "close"
            iconSize: 18
            iconColor: Theme.muted
            tip: "Clear (Esc)"
            focusPolicy: Qt.NoFocus
            onClicked: {
                root.stock.search = "";
                searchInput.forceActiveFocus();
            }
        }
    }
}
