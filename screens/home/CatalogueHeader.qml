// Above the cards: the online orders banner, the search field, the category chips, the
// collection banner, and the heading with the count (or the busy and empty states).
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zelmar

ColumnLayout {
    id: root

    required property HomeState home
    // The search field, for the screen to give it the keyboard.
    readonly property alias searchField: searchInput

    width: root.home.bodyWidth - 24
    spacing: 12

    Item { implicitHeight: 4 }
    ItemDelegate {
        Layout.fillWidth: true
        Layout.leftMargin: 6
        Layout.rightMargin: 6
        visible: root.home.ordersBanner !== ""
        implicitHeight: 56
        onClicked: root.home.openOrders()
        background: Rectangle { radius: Theme.radius; color: Theme.warnSoft; border.color: Theme.warnBorder }
        contentItem: RowLayout {
            spacing: 12
            Icon { name: "cart"; size: 22; color: Theme.warn }
            TitleText {
                Layout.fillWidth: true
                text: root.home.ordersBanner
                elide: Text.ElideNone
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
                font.pixelSize: Theme.bodySize
                color: Theme.text
                clip: true
                selectByMouse: true
                Component.onCompleted: searchInput.text = root.home.search
                onTextChanged: root.home.search = searchInput.text

                CaptionText {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: searchInput.text === "" && !searchInput.inputMethodComposing
                    text: "Search products, brand or barcode\u2026"
                    font: searchInput.font
                    elide: Text.ElideNone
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
        visible: root.home.showCategories
        implicitHeight: 36
        contentWidth: chips.width
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Row {
            id: chips
            spacing: 8

            Repeater {
                model: root.home.categories
                // A chip cannot reach this file's ids: its tap is connected here.
                onItemAdded: function (index, item) {
                    const chip = item as ChoiceChip;
                    chip.clicked.connect(() => root.home.category = chip.value);
                }

                ChoiceChip {}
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

                HeadingText {
                    text: "Our Collection"
                    font.pixelSize: Theme.displaySize
                    color: Theme.textOnSeed
                    elide: Text.ElideNone
                }
                BodyText {
                    Layout.fillWidth: true
                    text: root.home.collectionLine
                    wrapMode: Text.WordWrap
                    font.pixelSize: Theme.labelSize
                    color: Theme.mutedOnSeed
                }
                PillButton {
                    Layout.topMargin: 8
                    visible: root.home.canSale
                    implicitHeight: 38
                    text: "New Bill"
                    background: Rectangle { radius: height / 2; color: Theme.card }
                    contentItem: TitleText {
                        text: "New Bill"
                        font.pixelSize: Theme.labelSize
                        color: Theme.seedDark
                        elide: Text.ElideNone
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
                color: Theme.card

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

        HeadingText {
            Layout.fillWidth: true
            text: root.home.heading
        }
        CaptionText {
            text: root.home.countText
            elide: Text.ElideNone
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
