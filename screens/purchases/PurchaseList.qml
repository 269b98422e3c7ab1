// The purchase bills of the period: Enter opens or closes the bill the keyboard is on, Delete
// asks to delete it (admins only); an opened bill shows the state's `lines`.
import QtQuick
import Zelmar

LedgerList {
    property PurchasesState source
}
