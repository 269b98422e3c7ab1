// The home screen: the catalogue with search and categories, banners, the cart button, the
// side drawer with the menu, and the bottom bar of quick entries.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Zelmar

Page {
    id: root

    readonly property HomeState home: homeState
    readonly property real bodyWidth: Math.min(980, width)
    readonly property real cellWidth: Math.floor((bodyWidth - 24) / home.columns)
    readonly property real cellHeight: Math.round(cellWidth * 1.05) + 84

    // The product sheet of the shown card at this position.
    function openProduct(index) {
        sheet.product = root.home.sheet(index);
        if (sheet.product)
            sheet.open();
    }
    function openMenu() {
        drawer.open();
    }
    function closeMenu() {
        drawer.close();
    }

    background: Rectangle { color: Theme.page }

    Component.onCompleted: root.home.opened()

    HomeState {
        id: homeState
        width: root.width
    }

    // The desktop's reload key.
    Shortcut {
        sequences: ["F5", "Ctrl+R"]
        onActivated: root.home.load()
    }

    header: ToolBar {
        implicitHeight: 60
        background: Rectangle {
            color: Theme.page
            Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.border }
        }

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 8
            anchors.rightMargin: 8
            spacing: 4

            ToolButton {
                id: menuButton
                contentItem: Item { Icon { anchors.centerIn: parent; name: "menu"; size: 24 } }
                ToolTip.visible: hovered
                ToolTip.text: "Menu"
                onClicked: root.openMenu()
            }
            ToolButton {
                contentItem: Item { Icon { anchors.centerIn: parent; name: "refresh"; size: 22; color: Theme.muted } }
                ToolTip.visible: hovered
                ToolTip.text: "Reload (F5)"
                onClicked: root.home.load()
            }
            ToolButton {
                visible: root.home.syncShown
                contentItem: Item {
                    Icon {
                        anchors.centerIn: parent
                        name: root.home.syncOk ? "cloud-ok" : "cloud-off"
                        size: 22
                        color: root.home.syncOk ? Theme.seed : Theme.warn
                    }
                }
                ToolTip.visible: hovered
                ToolTip.text: root.home.syncTip
            }
            Text {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: root.home.shopName
                elide: Text.ElideRight
                maximumLineCount: 1
                font.family: Theme.font
                font.pixelSize: 19
                font.weight: Font.Bold
                color: Theme.text
            }
            Item {
                implicitWidth: menuButton.implicitWidth * 2
                implicitHeight: menuButton.implicitHeight

                ToolButton {
                    id: cartButton
                    anchors.right: parent.right
                    visible: root.home.canSale
                    contentItem: Item { Icon { anchors.centerIn: parent; name: "bag"; size: 24 } }
                    ToolTip.visible: hovered
                    ToolTip.text: "Cart"
                    onClicked: root.home.openCart()

                    Rectangle {
                        x: parent.width - width - 4
                        y: 4
                        visible: root.home.cartCount > 0
                        width: Math.max(18, count.implicitWidth + 8)
                        height: 18
                        radius: 9
                        color: Theme.warn

                        Text {
                            id: count
                            anchors.centerIn: parent
                            text: root.home.cartCount
                            font.family: Theme.font
                            font.pixelSize: 11
                            font.weight: Font.Bold
                            color: "white"
                        }
                    }
                }
            }
        }
    }

    // The delegates and the grid's header below read the page by its id; Qt 6.4's qmllint
    // cannot follow ids into inline components (that needs the component pragma of Qt 6.5).
    // qmllint disable unqualified
    footer: Rectangle {
        visible: root.home.bottomBar.length > 0
        implicitHeight: visible ? 64 : 0
        color: Theme.card

        Rectangle { width: parent.width; height: 1; color: Theme.border }

        RowLayout {
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            anchors.topMargin: 1
            width: Math.min(parent.width, 640)
            spacing: 0

            Repeater {
                model: root.home.bottomBar

                ItemDelegate {
                    id: tab

                    required property var modelData
                    required property int index
                    readonly property bool selected: index === 0

                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    onClicked: if (!tab.selected) root.home.openEntry(tab.modelData.label)

                    contentItem: Column {
                        spacing: 3

                        Rectangle {
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: 56
                            height: 28
                            radius: 14
                            color: tab.selected ? Theme.seedSoft : "transparent"

                            Icon {
                                anchors.centerIn: parent
                                name: tab.modelData.icon
                                size: 20
                                color: tab.selected ? Theme.seedDark : Theme.muted
                            }
                        }
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: tab.modelData.label
                            font.family: Theme.font
                            font.pixelSize: 12
                            font.weight: tab.selected ? Font.DemiBold : Font.Normal
                            color: tab.selected ? Theme.seedDark : Theme.muted
                        }
                    }
                }
            }
        }
    }

    GridView {
        id: grid
        anchors.fill: parent
        anchors.leftMargin: (root.width - root.bodyWidth) / 2 + 12
        anchors.rightMargin: (root.width - root.bodyWidth) / 2 + 12
        visible: root.home.showCatalogue
        clip: true
        cellWidth: root.cellWidth
        cellHeight: root.cellHeight
        model: root.home.cards
        header: catalogueHeader
        footer: Item { width: 1; height: 24 }
        // Pulling the catalogue down past its top reloads it.
        onDragEnded: if (contentY - originY < -72) root.home.load()

        delegate: Item {
            id: cell

            required property var modelData
            required property int index

            width: root.cellWidth
            height: root.cellHeight

            FadeSlideIn {
                anchors.fill: parent
                anchors.margins: 6
                index: Math.min(cell.index, 8)

                ProductCard {
                    anchors.fill: parent
                    name: cell.modelData.name
                    photo: cell.modelData.photo
                    stockLine: cell.modelData.stockLine
                    lowStock: cell.modelData.lowStock
                    priceLine: cell.modelData.priceLine
                    onTapped: root.openProduct(cell.index)
                }
            }
        }
    }

    Component {
        id: catalogueHeader

        ColumnLayout {
            width: root.bodyWidth - 24
            spacing: 12

            Item { implicitHeight: 4 }
            ItemDelegate {
                Layout.fillWidth: true
                Layout.leftMargin: 6
                Layout.rightMargin: 6
                visible: root.home.ordersBanner !== ""
                implicitHeight: 56
                onClicked: root.home.openOrders()
                background: Rectangle { radius: Theme.radius; color: "#FFF4E0"; border.color: "#F5D9A8" }
                contentItem: RowLayout {
                    spacing: 12
                    Icon { name: "cart"; size: 22; color: Theme.warn }
                    Text {
                        Layout.fillWidth: true
                        text: root.home.ordersBanner
                        font.family: Theme.font
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                        color: Theme.text
                    }
                    Icon { name: "arrow-right"; size: 20; color: Theme.warn }
                }
            }
            Rectangle {
                Layout.fillWidth: true
                Layout.leftMargin: 6
                Layout.rightMargin: 6
                implicitHeight: 48
                radius: 24
                color: Theme.card
                border.color: searchInput.activeFocus ? Theme.seed : Theme.border
                border.width: searchInput.activeFocus ? 2 : 1

                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 16
                    anchors.rightMargin: 6
                    spacing: 10

                    Icon { name: "search"; size: 20; color: Theme.muted }
                    TextInput {
                        id: searchInput
                        Layout.fillWidth: true
                        font.family: Theme.font
                        font.pixelSize: 15
                        color: Theme.text
                        clip: true
                        selectByMouse: true
                        Component.onCompleted: searchInput.text = root.home.search
                        onTextChanged: root.home.search = searchInput.text

                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            visible: parent.text === "" && !parent.inputMethodComposing
                            text: "Search products, brand or barcode\u2026"
                            font: parent.font
                            color: Theme.muted
                        }
                    }
                    ToolButton {
                        visible: root.home.search !== ""
                        contentItem: Item { Icon { anchors.centerIn: parent; name: "close"; size: 18; color: Theme.muted } }
                        onClicked: searchInput.text = ""
                    }
                }
            }
            Flickable {
                Layout.fillWidth: true
                Layout.leftMargin: 6
                Layout.rightMargin: 6
                visible: root.home.categories.length > 0
                implicitHeight: 36
                contentWidth: chips.width
                flickableDirection: Flickable.HorizontalFlick
                boundsBehavior: Flickable.StopAtBounds
                clip: true

                Row {
                    id: chips
                    spacing: 8

                    Chip {
                        text: "All"
                        checked: root.home.category === ""
                        onClicked: root.home.category = ""
                    }
                    Repeater {
                        model: root.home.categories

                        Chip {
                            id: categoryChip
                            required property string modelData
                            text: categoryChip.modelData
                            checked: root.home.category === categoryChip.modelData
                            onClicked: root.home.category = categoryChip.modelData
                        }
                    }
                }
            }
            Rectangle {
                Layout.fillWidth: true
                Layout.leftMargin: 6
                Layout.rightMargin: 6
                visible: root.home.showCollection
                implicitHeight: collection.implicitHeight + 40
                radius: Theme.radius
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: Theme.seedDark }
                    GradientStop { position: 1; color: Theme.seed }
                }

                RowLayout {
                    id: collection
                    anchors.fill: parent
                    anchors.margins: 20
                    spacing: 16

                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 4

                        Text {
                            text: "Our Collection"
                            font.family: Theme.font
                            font.pixelSize: 22
                            font.weight: Font.Bold
                            color: "white"
                        }
                        Text {
                            Layout.fillWidth: true
                            text: root.home.collectionLine
                            wrapMode: Text.WordWrap
                            font.family: Theme.font
                            font.pixelSize: 14
                            color: "#E8F5E4"
                        }
                        PillButton {
                            Layout.topMargin: 8
                            visible: root.home.canSale
                            implicitHeight: 38
                            text: "New Bill"
                            background: Rectangle { radius: height / 2; color: "white" }
                            contentItem: Text {
                                text: "New Bill"
                                font.family: Theme.font
                                font.pixelSize: 14
                                font.weight: Font.DemiBold
                                color: Theme.seedDark
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                            }
                            onClicked: root.home.newBill()
                        }
                    }
                    Rectangle {
                        visible: root.home.logoSource !== ""
                        Layout.preferredWidth: 84
                        Layout.preferredHeight: 84
                        radius: 42
                        color: "white"

                        Image {
                            anchors.centerIn: parent
                            width: 64
                            height: 64
                            source: root.home.logoSource
                            sourceSize.width: 128
                            sourceSize.height: 128
                            fillMode: Image.PreserveAspectFit
                            smooth: true
                        }
                    }
                }
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 8
                Layout.rightMargin: 8
                Layout.topMargin: 4

                Text {
                    Layout.fillWidth: true
                    text: root.home.heading
                    elide: Text.ElideRight
                    font.family: Theme.font
                    font.pixelSize: 18
                    font.weight: Font.Bold
                    color: Theme.text
                }
                Text {
                    text: root.home.countText
                    font.family: Theme.font
                    font.pixelSize: 13
                    color: Theme.muted
                }
            }
            BusyIndicator {
                Layout.alignment: Qt.AlignHCenter
                visible: !root.home.loaded
                running: visible
            }
            Empty {
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 32
                visible: root.home.emptyText !== ""
                message: root.home.emptyText
            }
        }
    }

    Empty {
        anchors.centerIn: parent
        visible: !root.home.showCatalogue
        message: root.home.noAccessText
    }

    ProductSheet {
        id: sheet
        onPhotoAsked: function (source) {
            photoView.source = source;
            photoView.open();
        }
    }

    Popup {
        id: photoView

        property string source: ""

        parent: Overlay.overlay
        anchors.centerIn: parent
        width: parent ? parent.width * 0.9 : 0
        height: parent ? parent.height * 0.9 : 0
        modal: true
        Overlay.modal: Rectangle { color: "#CC000000" }
        background: null

        Image {
            anchors.fill: parent
            source: photoView.source
            fillMode: Image.PreserveAspectFit
            asynchronous: true
        }
        MouseArea {
            anchors.fill: parent
            onClicked: photoView.close()
        }
    }

    Drawer {
        id: drawer
        width: Math.min(300, root.width * 0.82)
        height: root.height
        Overlay.modal: Rectangle { color: Theme.scrim }
        background: Rectangle { color: Theme.card }

        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 150
                color: Theme.seedSoft

                ColumnLayout {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.margins: 20
                    spacing: 4

                    Rectangle {
                        width: 52
                        height: 52
                        radius: 26
                        color: Theme.seed

                        Text {
                            anchors.centerIn: parent
                            text: root.home.userInitial
                            font.family: Theme.font
                            font.pixelSize: 22
                            font.weight: Font.Bold
                            color: "white"
                        }
                    }
                    Text {
                        Layout.fillWidth: true
                        Layout.topMargin: 6
                        text: root.home.userName
                        elide: Text.ElideRight
                        font.family: Theme.font
                        font.pixelSize: 17
                        font.weight: Font.Bold
                        color: Theme.text
                    }
                    Text {
                        Layout.fillWidth: true
                        text: root.home.shopName
                        elide: Text.ElideRight
                        font.family: Theme.font
                        font.pixelSize: 13
                        color: Theme.muted
                    }
                }
            }
            ListView {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.topMargin: 8
                clip: true
                model: root.home.menu

                delegate: ItemDelegate {
                    id: row

                    required property var modelData

                    width: ListView.view.width
                    implicitHeight: 46
                    leftPadding: 20
                    rightPadding: 16
                    onClicked: {
                        root.closeMenu();
                        root.home.openEntry(row.modelData.label);
                    }
                    contentItem: RowLayout {
                        spacing: 16

                        Icon { name: row.modelData.icon; size: 20; color: Theme.seedDark }
                        Text {
                            Layout.fillWidth: true
                            text: row.modelData.label
                            font.family: Theme.font
                            font.pixelSize: 15
                            color: Theme.text
                        }
                        Text {
                            visible: row.modelData.badge !== ""
                            leftPadding: 7
                            rightPadding: 7
                            topPadding: 2
                            bottomPadding: 2
                            text: row.modelData.badge
                            font.family: Theme.font
                            font.pixelSize: 11
                            font.weight: Font.Bold
                            color: "white"

                            Rectangle {
                                anchors.fill: parent
                                z: -1
                                radius: height / 2
                                color: Theme.warn
                            }
                        }
                    }
                }
            }
            Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.border }
            ItemDelegate {
                Layout.fillWidth: true
                implicitHeight: 48
                leftPadding: 20
                onClicked: {
                    drawer.close();
                    root.home.logout();
                }
                contentItem: RowLayout {
                    spacing: 16
                    Icon { name: "logout"; size: 20; color: Theme.danger }
                    Text {
                        Layout.fillWidth: true
                        text: "Logout"
                        font.family: Theme.font
                        font.pixelSize: 15
                        color: Theme.danger
                    }
                }
            }
            Text {
                Layout.fillWidth: true
                Layout.margins: 16
                horizontalAlignment: Text.AlignHCenter
                text: root.home.versionText
                font.family: Theme.font
                font.pixelSize: 12
                color: Theme.muted
            }
        }
    }
    // qmllint enable unqualified
}
