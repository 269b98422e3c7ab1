// Entering a purchase bill. The barcode field holds the keyboard, so a hand scanner's code and
// Enter open the add-item dialog at once; F3 searches an item, Ctrl+S saves, Escape goes back
// and asks first when lines would be lost.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zelmar

Page {
    id: root

    readonly property NewPurchaseState purchase: state
    readonly property bool onTop: root.StackView.status === StackView.Active && !dialog.opened

    function focusCode() {
        if (root.onTop)
            code.field.forceActiveFocus();
    }

    title: "New Purchase"
    background: Rectangle { color: Theme.page }
    // Back from the item search or the camera, the add-item dialog may already be open on what
    // they returned: it keeps the keyboard then.
    StackView.onActivated: {
        if (dialog.opened)
            dialog.takeKeys();
        else
            code.field.forceActiveFocus();
    }
    // With lines entered, Escape and the Back key (a mouse's or keyboard's) ask before going
    // back: the window's back shortcut comes second.
    Keys.onShortcutOverride: event => event.accepted = (event.key === Qt.Key_Escape || event.key === Qt.Key_Back) && state.lineCount > 0
    Keys.onEscapePressed: state.back()
    Keys.onBackPressed: state.back()
    // A key typed while a button or the supplier row has the keyboard is the start of a scan: it
    // goes into the barcode field, so that the scanner's Enter never presses that button.
    Keys.onPressed: event => {
        if (event.text.length !== 1 || event.text <= " " || (event.modifiers & (Qt.ControlModifier | Qt.AltModifier)))
            return;
        code.field.forceActiveFocus();
        code.field.insert(code.field.length, event.text);
        event.accepted = true;
    }

    NewPurchaseState {
        id: state
    }
    Connections {
        target: state

        function onItemAsked() {
            dialog.ask();
        }
        function onReadyForCode() {
            dialog.close();
            root.focusCode();
        }
    }
    Shortcut {
        sequence: "Ctrl+S"
        enabled: root.onTop
        onActivated: state.save()
    }
    Shortcut {
        sequence: "F3"
        enabled: root.onTop
        onActivated: state.openPicker()
    }

    header: BackBar {
        bodyWidth: column.width
        title: root.title
        onBackAsked: state.back()
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentHeight: column.implicitHeight + 110
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        ScrollBar.vertical: ScrollBar {
            id: bar
            policy: scroller.contentHeight > scroller.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
        }

        ColumnLayout {
            id: column
            // Clear of the scroll bar while it shows, so that no field runs under it.
            readonly property real room: scroller.width - (bar.visible ? bar.width : 0)

            x: (room - width) / 2
            y: 12
            width: Math.min(room - 24, 760)
            spacing: 6

            SupplierButton {
                Layout.fillWidth: true
                text: state.supplierText
                chosen: state.hasSupplier
                onClicked: state.chooseSupplier()
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 10

                Field {
                    Layout.fillWidth: true
                    label: "Supplier bill no"
                    text: state.billNo
                    onTextChanged: state.billNo = text
                }
                DayButton {
                    day: state.date
                }
            }
            Flow {
                Layout.fillWidth: true
                Layout.topMargin: 4
                spacing: 8

                PillButton {
                    tonal: true
                    text: "From stock (F3)"
                    onClicked: state.openPicker()
                }
                PillButton {
                    tonal: true
                    text: "Scan"
                    onClicked: state.openScan()
                }
                PillButton {
                    tonal: true
                    text: "Create new product"
                    onClicked: state.newProduct()
                }
            }
            Field {
                id: code
                Layout.fillWidth: true
                Layout.topMargin: 4
                label: "Barcode (scan or type, then Enter)"
                onAccepted: {
                    const typed = code.text;
                    code.text = "";
                    state.scan(typed);
                }
            }
            Repeater {
                model: state.lines
                // A line cannot reach this file's ids: its remove button is connected here.
                onItemAdded: function (index, item) {
                    const line = item as DraftLine;
                    line.removeAsked.connect(row => {
                        state.removeLine(row);
                        root.focusCode();
                    });
                }

                DraftLine {
                    Layout.fillWidth: true
                }
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: 6

                TitleText {
                    Layout.fillWidth: true
                    text: "Total (incl. GST)"
                }
                MoneyText {
                    text: state.totalText
                    font.pixelSize: Theme.headingSize
                }
            }
            Field {
                Layout.fillWidth: true
                label: "Amount paid"
                number: true
                text: state.paid
                error: state.paidNote
                hint: state.balanceText
                onTextChanged: state.paid = text
            }
            Field {
                Layout.fillWidth: true
                label: "Note"
                text: state.note
                onTextChanged: state.note = text
            }
        }
    }
    CornerButton {
        text: "Save (Ctrl+S)"
        onClicked: state.save()
    }
    AddItemDialog {
        id: dialog
        purchase: state
        // Back to the barcode field for the next code, whatever closed the dialog.
        onClosed: root.focusCode()
    }
}
