// The suppliers, by name: in list mode a tap edits and the bin deletes; as the new purchase's
// chooser (`select`) a tap returns that supplier. "+" adds one in both modes.
import QtQuick
import QtQuick.Controls
import Zelmar

Page {
    id: root

    property bool select: false
    readonly property SuppliersState suppliers: state

    background: Rectangle { color: Theme.page }
    StackView.onActivated: list.forceActiveFocus()

    SuppliersState {
        id: state
        select: root.select
    }
    Connections {
        target: state

        function onEditing() {
            dialog.ask();
        }
        function onShowRow(row) {
            list.currentIndex = row;
            list.positionViewAtIndex(row, ListView.Contain);
        }
    }
    // "+" from the keyboard as well.
    Shortcut {
        sequences: ["Ctrl+N", "Insert"]
        // Pages under this one keep their shortcuts: only the page on top may take the keys.
        enabled: root.StackView.status === StackView.Active
        onActivated: state.add()
    }

    header: BackBar {
        bodyWidth: list.width
        title: state.title
        onBackAsked: Shell.close()
    }

    LedgerList {
        id: list
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.topMargin: 12
        width: Math.min(parent.width - 24, 760)
        bottomMargin: 90
        iconName: "store"
        removable: !state.select
        model: state.rows
        onTapped: row => state.tap(row)
        onRemoveAsked: row => state.remove(row)
        delegate: LedgerRow {}
    }
    Empty {
        anchors.centerIn: parent
        visible: state.emptyText !== ""
        message: state.emptyText
    }
    CornerButton {
        text: "+  Add supplier"
        onClicked: state.add()
    }
    SupplierDialog {
        id: dialog
        editor: state.editor
    }
}
