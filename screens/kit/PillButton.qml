// A pill-shaped button: filled in the leaf green, or quiet (tonal) when `tonal` is set.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Zelmar

Button {
    id: control

    property bool tonal: false
    // Filled in red: an action that cannot be undone.
    property bool danger: false
    property bool busy: false
    // A line icon before the caption; none when empty.
    property string iconName: ""

    implicitHeight: 44
    topInset: 0
    bottomInset: 0
    leftPadding: 22
    rightPadding: 22
    font.family: Theme.font
    font.pixelSize: 15
    font.weight: Font.DemiBold
    font.capitalization: Font.MixedCase
    // A focused button takes Enter as well as Space.
    Keys.onReturnPressed: control.clicked()
    Keys.onEnterPressed: control.clicked()

    contentItem: Item {
        implicitWidth: control.busy ? 26 : caption.width + (control.iconName !== "" ? 28 : 0)
        implicitHeight: caption.height

        Row {
            anchors.centerIn: parent
            visible: !control.busy
            spacing: 8
            opacity: control.enabled ? 1 : 0.6

            Icon {
                anchors.verticalCenter: parent.verticalCenter
                visible: control.iconName !== ""
                name: control.iconName
                size: 20
                color: control.tonal ? Theme.seedDark : Theme.textOnSeed
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: control.text
                font: control.font
                color: control.tonal ? Theme.seedDark : "white"
            }
        }
        BusyIndicator {
            anchors.centerIn: parent
            visible: control.busy
            running: control.busy
            implicitWidth: 26
            implicitHeight: 26
            Material.accent: control.tonal ? Theme.seed : "white"
        }
    }

    // Measures the caption for the content's size; the content itself holds no ids.
    TextMetrics {
        id: caption
        text: control.text
        font: control.font
    }

    background: Rectangle {
        radius: height / 2
        color: {
            if (!control.enabled && !control.busy)
                return control.tonal ? Theme.seedSoft : Qt.lighter(Theme.seed, 1.5);
            if (control.tonal)
                return control.down ? Qt.darker(Theme.seedSoft, 1.08) : Theme.seedSoft;
            if (control.danger)
                return control.down ? Qt.darker(Theme.danger, 1.15) : Theme.danger;
            return control.down ? Theme.seedDark : Theme.seed;
        }
        Behavior on color { ColorAnimation { duration: 120 } }

        FocusRing {
            radius: height / 2
            shown: control.visualFocus
        }
    }
}
