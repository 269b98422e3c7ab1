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
    // On a narrow window the collection banner stacks its lines; wider, it is one low row.
    readonly property bool roomy: root.width >= 640

    // Enter in the search field: a scanner's whole barcode, or whatever was typed.
    signal scanned(string code)
    // Down in the search field: the keyboard goes on to the cards below.
    signal downAsked()

    width: root.home.bodyWidth - 24
    spacing: 10

    Item { implicitHeight: 2 }
    KeyDelegate {
        Layout.fillWidth: true
        Layout.leftMargin: 6
        Layout.rightMargin: 6
        visible: root.home.ordersBanner !== ""
        implicitHeight: 44
        text: root.home.ordersBanner
        onClicked: root.home.openOrders()
        background: Rectangle { radius: Theme.radius; color: Theme.warnSoft; border.color: Theme.warnBorder }
        contentItem: RowLayout {
            spacing: 12
            Icon { name: "cart"; size: 20; color: Theme.warn }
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
                text: root.home.search
                onTextChanged: root.home.search = searchInput.text
                onAccepted: root.scanned(searchInput.text)
                Keys.onDownPressed: root.downAsked()

                CaptionText {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: searchInput.text === "" && !searchInput.inputMethodComposing
                    text: "Search products, brand or barcode\u2026"
                    font: searchInput.font
                    elide: Text.ElideNone
                }
            }
            IconButton {
                visible: root.home.search !== ""
                iconName: "close"
                iconSize: 18
                iconColor: Theme.muted
                tip: "Clear (Esc)"
                onClicked: {
                    root.home.search = "";
                    searchInput.forceActiveFocus();
                }
            }
        }
    }
    Flickable {
        id: chipRow
        Layout.fillWidth: true
        Layout.leftMargin: 6
        Layout.rightMargin: 6
        visible: root.home.showCategories
        // Room for the focus ring around the chips.
        implicitHeight: chips.height + 8
        contentWidth: chips.width + 8
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Row {
            id: chips
            x: 4
            y: 4
            spacing: 8

            Repeater {
                model: root.home.categories
                // A chip cannot reach this file's ids: its tap is connected here, and the row
                // scrolls to the chip that the keyboard reaches.
                onItemAdded: function (index, item) {
                    const chip = item as ChoiceChip;
                    chip.clicked.connect(() => root.home.category = chip.value);
                    chip.activeFocusChanged.connect(() => {
                        if (!chip.activeFocus)
                            return;
                        const left = chip.x - 4;
                        const right = chip.x + chip.width + 12 - chipRow.width;
                        chipRow.contentX = Math.max(Math.min(chipRow.contentX, left), right, 0);
                    });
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
        implicitHeight: collection.implicitHeight + (root.roomy ? 24 : 32)
        radius: Theme.radius
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: Theme.seedDark }
            GradientStop { position: 1; color: Theme.seed }
        }

        GridLayout {
            id: collection
            anchors.fill: parent
            anchors.leftMargin: 20
            anchors.rightMargin: 16
            anchors.topMargin: root.roomy ? 12 : 16
            anchors.bottomMargin: root.roomy ? 12 : 16
            columns: root.roomy ? 3 : 2
            columnSpacing: 16
            rowSpacing: 8

            ColumnLayout {
                Layout.row: 0
                Layout.column: 0
                Layout.fillWidth: true
                spacing: 2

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
            }
            PillButton {
                id: newBill
                Layout.row: root.roomy ? 0 : 1
                Layout.column: root.roomy ? 1 : 0
                Layout.alignment: Qt.AlignLeft | Qt.AlignVCenter
                visible: root.home.canSale
                implicitHeight: 38
                text: "New Bill"
                background: Rectangle {
                    radius: height / 2
                    color: Theme.card

                    FocusRing {
                        radius: height / 2
                        border.color: Theme.card
                        shown: newBill.visualFocus
                    }
                }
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
            Rectangle {
                Layout.row: 0
                Layout.column: root.roomy ? 2 : 1
                Layout.rowSpan: root.roomy ? 1 : 2
                Layout.alignment: Qt.AlignVCenter
                visible: root.home.logoSource !== ""
                Layout.preferredWidth: root.roomy ? 56 : 84
                Layout.preferredHeight: root.roomy ? 56 : 84
                radius: width / 2
                color: Theme.card

                Image {
                    anchors.centerIn: parent
                    width: parent.width * 0.76
                    height: width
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
        Layout.topMargin: 2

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
