// The program's one light theme, seeded from a leaf green: colours, the type scale, radii and
// motion. Screens take every colour and text size from here, so that a change is made once.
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
    readonly property color warnSoft: "#FFF4E0"
    readonly property color warnBorder: "#F5D9A8"
    readonly property color danger: "#C62828"
    readonly property color toast: "#1F2A1E"
    readonly property color scrim: "#661C271B"
    // Behind a photo shown full size.
    readonly property color photoScrim: "#CC000000"
    // Text and icons on the green (or a warning badge), and the quieter lines beside them.
    readonly property color textOnSeed: "#FFFFFF"
    readonly property color mutedOnSeed: "#E8F5E4"
    readonly property color faintOnSeed: "#33FFFFFF"
    readonly property color none: "transparent"
    // The keyboard's focus ring, the same on every control.
    readonly property color ring: seed
    readonly property int ringWidth: 2

    readonly property string font: "Inter"
    // The type scale, smallest first. HeadingText, TitleText, BodyText, CaptionText and
    // MoneyText carry the usual pairings of size, weight and colour.
    readonly property int badgeSize: 11      // counts on badges, a raised field label
    readonly property int captionSize: 12    // stock lines, tile captions, the version
    readonly property int smallSize: 13      // sublines, counts, chips
    readonly property int labelSize: 14      // banner lines, buttons on banners
    readonly property int bodySize: 15       // body text, card names, menu rows, fields
    readonly property int leadSize: 16       // a figure in a small card
    readonly property int nameSize: 17       // a person's name
    readonly property int headingSize: 18    // a list's heading
    readonly property int barTitleSize: 19   // the title of a tool bar or dialog
    readonly property int titleSize: 20      // a page or sheet title
    readonly property int displaySize: 22    // a banner's title, an initial, a tile's figure
    readonly property int brandSize: 24      // the program's name on the login and lock
    readonly property int figureSize: 30     // the big figure of a summary

    readonly property int radius: 16
    readonly property int smallRadius: 10
    readonly property int gap: 12

    readonly property int pageMotion: 320
}
