// One book of money going out, as the menu opens it: `kind` "expense" for expenses, "general" for
// general purchases. The period's entries; a tap edits one, a long press (or Delete) deletes it.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zelmar

Page {
    id: root

    property string kind: "expense"
    readonly property ExpensesState book: state

    background: Rectangle { color: Theme.page }
    StackView.onActivated: list.forceActiveFocus()

    ExpensesState {
        id: state
        kind: root.kind
    }
    Connections {
        target: state

        function onEditing() {
            dialog.ask();
        }
    }
    Shortcut {
        sequences: ["Ctrl+N", "Insert"]
        // Pages under this one keep their shortcuts: only the page on top may take the keys.
        enabled: root.StackView.status === StackView.Active
        onActivated: state.add()
    }

    header: BackBar {
        bodyWidth: column.width
        title: state.title
        onBackAsked: Shell.close()
    }

    ColumnLayout {
        id: column
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.topMargin: 12
        width: Math.min(parent.width - 24, 760)
        spacing: 12

        PeriodHeader {
            Layout.fillWidth: true
            range: state.range
            countText: state.countText
            totalText: state.totalText
        }
        LedgerList {
            id: list
            Layout.fillWidth: true
            Layout.fillHeight: true
            bottomMargin: 90
            iconName: state.kind === "general" ? "tag" : "wallet"
            model: state.rows
            onTapped: row => state.tap(row)
            onHeld: row => state.remove(row)
            onRemoveAsked: row => state.remove(row)
            delegate: LedgerRow {}

            Empty {
                anchors.centerIn: parent
                visible: state.emptyText !== ""
                message: state.emptyText
            }
        }
    }
    CornerButton {
        text: "+  Add entry"
        onClicked: state.add()
    }
    EntryDialog {
        id: dialog
        editor: state.editor
    }
}
