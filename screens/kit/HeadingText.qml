// A list's or a banner's heading: bold, in the text colour, at the heading size unless told.
import QtQuick
import Zelmar

Text {
    font.family: Theme.font
    font.pixelSize: Theme.headingSize
    font.weight: Font.Bold
    color: Theme.text
    elide: Text.ElideRight
}
