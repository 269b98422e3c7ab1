// A held bill in the list: who it is for, when it was held with its items and payment mode, its
// total, and the bin that discards it (after a question).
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

    implicitHeight: Math.max(66, implicitContentHeight + topPadding + bottomPadding)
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
                // On a phone the items and the payment go onto a second line.
                wrapMode: Text.WordWrap
                elide: Text.ElideNone
            }
        }
        MoneyText {
            text: root.total
        }
        IconButton {
            iconName: "bin"
            iconColor: Theme.danger
            tip: "Discard (Delete)"
            focusPolicy: Qt.NoFocus
            onClicked: (root.ListView.view as HeldList).discardAsked(root.index)
        }
    }
}
