// A quiet line beside the main text: counts, sublines, the version; small and muted.
import QtQuick
import Zelmar

Text {
    font.family: Theme.font
    font.pixelSize: Theme.smallSize
    color: Theme.muted
    elide: Text.ElideRight
}
