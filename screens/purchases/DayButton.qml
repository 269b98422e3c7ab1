// A date button: the day as "05 Mar 2025" with a calendar icon; it opens the calendar, and the
// day picked there replaces it.
import QtQuick
import QtQuick.Layouts
import Zelmar

Chip {
    id: root

    required property PickedDay day

    Layout.topMargin: 6
    Layout.bottomMargin: 6
    iconName: "calendar"
    text: root.day.text
    onClicked: picker.openOn(root.day.bar)

    DateRangePicker {
        id: picker
    }
}
