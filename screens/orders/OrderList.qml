// The list of order cards; its cards reach the screen's state through it.
import QtQuick
import Zelmar

ListView {
    property OnlineOrdersState orders
}
