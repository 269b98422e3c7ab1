// The bill's credit notes beside its document (under the bar on a phone): a warning when the
// same pieces were returned twice (two devices at once), then one card per note, oldest first.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zelmar

Flickable {
    id: root

    required property SaleViewState view

    contentHeight: column.implicitHeight + 24
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    ScrollBar.vertical: ScrollBar {
        policy: root.contentHeight > root.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
    }

    ColumnLayout {
        id: column
        x: 12
        y: 12
        width: root.width - 24
        spacing: 8

        HeadingText {
            Layout.fillWidth: true
            text: root.view.notesTitle
            font.pixelSize: Theme.headingSize
        }
        NoteBanner {
            Layout.fillWidth: true
            visible: root.view.returnWarning !== ""
            text: root.view.returnWarning
            warning: true
        }
        Repeater {
            model: root.view.creditNotes
            // A card cannot reach this file's ids: its actions are connected here.
            onItemAdded: function (index, item) {
                const card = item as CreditNoteRow;
                card.billAsked.connect(() => root.view.billWithCreditNote(card.index));
                card.payoutAsked.connect(() => root.view.payOut(card.index));
                card.deleteAsked.connect(() => root.view.deleteCreditNote(card.index));
            }

            CreditNoteRow {
                Layout.fillWidth: true
            }
        }
    }
}
