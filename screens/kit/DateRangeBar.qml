// Period chips: "Today", "This month" and the picked range, 6 pixels apart, wrapping.
import QtQuick
import Zelmar

Flow {
    id: root

    property DateRangeBarState range

    spacing: 6

    Chip {
        text: "Today"
        onClicked: root.range.chooseToday()
    }
    Chip {
        text: "This month"
        onClicked: root.range.chooseThisMonth()
    }
    Chip {
        iconName: "calendar"
        text: root.range ? root.range.rangeText : ""
        onClicked: picker.openOn(root.range)
    }

    DateRangePicker {
        id: picker
    }
}
