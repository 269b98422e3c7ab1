// A bill in the list: number and customer, the moment, payment and item count, and the total.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zelmar

ItemDelegate {
    id: root

    required property int index
    required property string title
    required property string detail
    required property string total

    implicitHeight: 66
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

        ColumnLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 6
            spacing: 3

            TitleText {
                Layout.fillWidth: true
                text: root.title
            }
            CaptionText {
                Layout.fillWidth: true
                text: root.detail
            }
        }
        MoneyText {
            Layout.rightMargin: 6
            text: root.total
        }
    }
}
