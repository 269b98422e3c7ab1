// A row of the item search: the photo, the name, size, colour and stock, and the sale price.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zelmar

ItemDelegate {
    id: root

    required property int index
    required property string name
    required property string photo
    required property string detail
    required property string price

    implicitHeight: 68
    focusPolicy: Qt.NoFocus
    onClicked: (root.ListView.view as RowList).picked(root.index)

    background: Card {
        color: root.down ? Theme.seedSoft : Theme.card

        FocusRing {
            radius: Theme.radius + Theme.ringWidth
            shown: root.ListView.isCurrentItem && root.ListView.view.activeFocus
        }
    }
    contentItem: RowLayout {
        spacing: 12

        ProductImage {
            Layout.preferredWidth: 44
            Layout.preferredHeight: 44
            source: root.photo
            radius: Theme.smallRadius
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2

            TitleText {
                Layout.fillWidth: true
                text: root.name
            }
            CaptionText {
                Layout.fillWidth: true
                text: root.detail
            }
        }
        MoneyText {
            text: root.price
        }
    }
}
