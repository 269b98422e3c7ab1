// The purchase bills of a period with their count and sum; "New purchase" enters one.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zelmar

Page {
    id: root

    readonly property PurchasesState purchases: state

    title: "Purchase"
    background: Rectangle { color: Theme.page }
    StackView.onActivated: list.forceActiveFocus()

    PurchasesState {
        id: state
    }
    Shortcut {
        sequences: ["Ctrl+N", "Insert"]
        // Pages under this one keep their shortcuts: only the page on top may take the keys.
        enabled: root.StackView.status === StackView.Active
        onActivated: state.newPurchase()
    }

    header: BackBar {
        bodyWidth: column.width
        title: root.title
        onBackAsked: Shell.close()
    }

    ColumnLayout {
        id: column
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.topMargin: 12
        width: Math.min(parent.width - 24, 860)
        spacing: 12

        PeriodHeader {
            Layout.fillWidth: true
            range: state.range
            countText: state.countText
            totalText: state.totalText
        }
        PurchaseList {
            id: list
            Layout.fillWidth: true
            Layout.fillHeight: true
            bottomMargin: 90
            model: state.rows
            source: state
            onTapped: row => state.toggle(row)
            onRemoveAsked: row => state.remove(row)
            delegate: PurchaseRow {}

            Empty {
                anchors.centerIn: parent
                visible: state.emptyText !== ""
                message: state.emptyText
            }
        }
    }
    CornerButton {
        text: "+  New purchase"
        onClicked: state.newPurchase()
    }
}
