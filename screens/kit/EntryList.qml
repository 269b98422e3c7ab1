// A list of menu entries (a model with `key` roles) whose rows report the tapped key. A row
// reaches the list through `ListView.view as EntryList`, since a delegate cannot reach the
// ids of the file around it.
import QtQuick

ListView {
    signal picked(string key)
}
