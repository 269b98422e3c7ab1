// The program's window: the theme, the root navigator with its page motion, the confirm dialog
// and the toast. The shell keeps the pages and their rules; the navigator follows its requests.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Zelmar

ApplicationWindow {
    id: root

    width: 1280
    height: 720
    title: app.title
    color: Theme.page
    font.family: Theme.font
    Material.theme: Material.Light
    Material.primary: Theme.seed
    Material.accent: Theme.seed
    Material.background: Theme.page
    Material.foreground: Theme.text

    Component.onCompleted: Shell.begin(app.firstScreen, { firstOpen: true })
    Component.onDestruction: Shell.navigatorReady = false

    ShopAppState {
        id: app
        windowVisibility: root.visibility
    }

    StackView {
        id: stack
        anchors.fill: parent

        pushEnter: Transition {
            ParallelAnimation {
                NumberAnimation { property: "opacity"; from: 0; to: 1; duration: Theme.pageMotion; easing.type: Easing.OutCubic }
                NumberAnimation { property: "x"; from: stack.width * 0.04; to: 0; duration: Theme.pageMotion; easing.type: Easing.OutCubic }
                NumberAnimation { property: "y"; from: stack.height * 0.02; to: 0; duration: Theme.pageMotion; easing.type: Easing.OutCubic }
            }
        }
        pushExit: Transition {
            NumberAnimation { property: "opacity"; from: 1; to: 1; duration: Theme.pageMotion }
        }
        popEnter: Transition {
            NumberAnimation { property: "opacity"; from: 1; to: 1; duration: Theme.pageMotion }
        }
        popExit: Transition {
            ParallelAnimation {
                NumberAnimation { property: "opacity"; from: 1; to: 0; duration: Theme.pageMotion; easing.type: Easing.InCubic }
                NumberAnimation { property: "x"; from: 0; to: stack.width * 0.04; duration: Theme.pageMotion; easing.type: Easing.InCubic }
                NumberAnimation { property: "y"; from: 0; to: stack.height * 0.02; duration: Theme.pageMotion; easing.type: Easing.InCubic }
            }
        }
        replaceEnter: pushEnter
        replaceExit: Transition {
            NumberAnimation { property: "opacity"; from: 1; to: 0; duration: Theme.pageMotion; easing.type: Easing.InCubic }
        }
    }

    Connections {
        target: Shell

        function onPushRequested(page, url, properties, overlay) {
            stack.push(url, Shell.pageProperties(url, properties));
        }
        function onPopRequested() {
            stack.pop();
        }
        function onReplaceRequested(page, url, properties) {
            const made = homeAhead.take(url) as HomeScreen;
            if (made) {
                made.home.arrive();
                stack.replace(made, properties);
            } else {
                stack.replace(url, Shell.pageProperties(url, properties));
            }
        }
        // The first page shows at once; a later reset moves like any page.
        function onResetRequested(page, url, properties) {
            stack.replace(null, url, Shell.pageProperties(url, properties), stack.depth === 0 ? StackView.Immediate : StackView.Transition);
        }
        function onConfirmRequested(question, title, message) {
            confirm.ask(question, title, message);
        }
    }

    // A new bill from any screen after login; on a new bill already, its barcode field.
    Shortcut {
        sequence: "F2"
        onActivated: {
            const bill = stack.currentItem as NewSaleScreen;
            const home = stack.currentItem as HomeScreen;
            if (bill)
                bill.focusBarcode();
            else if (home)
                home.home.newBill();  // the catalogue's stock follows the bill when it closes
            else
                app.newBill();
        }
    }

    // The desktop's back action: Escape, or the mouse's back button, leaves the top page.
    Shortcut {
        sequences: ["Esc", "Back"]
        onActivated: Shell.close()
    }

    // The home screen is made while the login screen waits for a user, a slice at a time
    // between frames, so that a login only hands it the user and shows it. It is made before
    // anyone logs in and reads nothing of the shop until then; its place is hidden and disabled,
    // so it draws nothing and no key reaches it. A login before it is whole finishes it at once.
    PageAhead {
        id: homeAhead
        source: app.homeScreen
        properties: ({ ahead: true })
        place: aheadPlace
        active: app.storeOpen && (stack.currentItem as LoginScreen) !== null
    }
    Item {
        id: aheadPlace
        width: stack.width
        height: stack.height
        visible: false
        enabled: false
    }

    ConfirmDialog {
        id: confirm
    }

    Toast {
        id: toast

        // A page's bottom bar keeps its labels: the toast floats above it.
        readonly property Page page: stack.currentItem as Page
        readonly property real footerHeight: toast.page && toast.page.footer && toast.page.footer.visible ? toast.page.footer.height : 0

        parent: root.contentItem
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: toast.rise + toast.footerHeight
        maxWidth: Math.min(560, root.width - 32)
    }
}
