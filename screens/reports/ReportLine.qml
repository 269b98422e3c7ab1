// One line of a report card: the label at the left and the amount at the right; bold, indented
// and grey, or a rule; green, red or orange where the figure calls for it. A long label wraps
// rather than losing its end on a phone.
import QtQuick
import QtQuick.Layouts
import Zelmar

Item {
    id: root

    required property string label
    required property string amount
    required property string kind
    required property string tone

    readonly property color toneColor: root.tone === "good" ? Theme.seedDark
        : root.tone === "bad" ? Theme.danger
        : root.tone === "warn" ? Theme.warn
        : root.kind === "sub" ? Theme.muted : Theme.text

    implicitHeight: root.kind === "rule" ? 9 : Math.max(labelText.implicitHeight, amountText.implicitHeight)

    Rectangle {
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width
        height: 1
        visible: root.kind === "rule"
        color: Theme.border
    }
    RowLayout {
        anchors.fill: parent
        visible: root.kind !== "rule"
        spacing: Theme.gap

        Text {
            id: labelText
            Layout.fillWidth: true
            Layout.leftMargin: root.kind === "sub" ? 16 : 0
            text: root.label
            wrapMode: Text.Wrap
            font.family: Theme.font
            font.pixelSize: root.kind === "sub" ? Theme.smallSize : Theme.bodySize
            font.weight: root.kind === "bold" ? Font.Bold : Font.Normal
            color: root.kind === "sub" ? Theme.muted : (root.tone === "warn" ? Theme.warn : Theme.text)
        }
        Text {
            id: amountText
            text: root.amount
            font.family: Theme.font
            font.pixelSize: root.kind === "sub" ? Theme.smallSize : Theme.bodySize
            font.weight: root.kind === "bold" ? Font.Bold : Font.Normal
            color: root.toneColor
        }
    }
}
