// The program's one light theme, seeded from a leaf green: colours, radii and motion.
pragma Singleton
import QtQuick

QtObject {
    readonly property color seed: "#3F8F3A"
    readonly property color seedDark: "#2E6E2A"
    readonly property color seedSoft: "#E3F1DE"
    readonly property color page: "#F2F7EE"
    readonly property color card: "#FFFFFF"
    readonly property color border: "#DCE9D4"
    readonly property color text: "#1C271B"
    readonly property color muted: "#66735F"
    readonly property color warn: "#D97706"
    readonly property color danger: "#C62828"
    readonly property color toast: "#1F2A1E"
    readonly property color scrim: "#661C271B"

    readonly property int radius: 16
    readonly property int smallRadius: 10
    readonly property int gap: 12
    readonly property string font: "Inter"

    readonly property int pageMotion: 320
}
