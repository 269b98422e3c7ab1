// The program's window: the theme, the root navigator with its page motion, the confirm dialog
// and the toast, over the pages that the shell asks for.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Zelmar

ApplicationWindow {
    id: root

    // The ids the shell gave the pages on the navigator, bottom first.
    property var pageIds: []

    function closeTop(value, lock) {
        if (stack.depth <= 1)
            return;
        // A plain close never takes the lock screen away; a lock close takes nothing else.
        const top = pageIds[pageIds.length - 1];
        if (Shell.closable(top) === lock)
            return;
        const id = pageIds.pop();
        stack.pop();
        Shell.pageClosed(id, value);
    }
    function closeAll() {
        const ids = pageIds;
        pageIds = [];
        for (let i = ids.length - 1; i >= 0; --i)
            Shell.pageClosed(ids[i], undefined);
    }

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

    Component.onCompleted: Shell.navigatorReady = true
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

        Component.onCompleted: {
            root.pageIds = [0];
            push(app.firstScreen, { firstOpen: true }, StackView.Immediate);
        }
    }

    Connections {
        target: Shell

        function onPushRequested(page, url, properties, overlay) {
            root.pageIds.push(page);
            stack.push(url, properties);
        }
        function onReplaceRequested(page, url, properties) {
            const old = root.pageIds.pop();
            root.pageIds.push(page);
            stack.replace(url, properties);
            Shell.pageClosed(old, undefined);
        }
        function onResetRequested(page, url, properties) {
            root.closeAll();
            root.pageIds = [page];
            stack.replace(null, url, properties);
        }
        function onCloseRequested(value, lock) {
            root.closeTop(value, lock);
        }
        function onConfirmRequested(question, title, message) {
            confirm.ask(question, title, message);
        }
    }

    // The desktop's back action: Escape, or the mouse's back button, leaves the top page.
    Shortcut {
        sequences: ["Esc", "Back"]
        onActivated: root.closeTop(undefined, false)
    }

    ConfirmDialog {
        id: confirm
    }

    Toast {
        id: toast
        parent: root.contentItem
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: toast.rise
        maxWidth: Math.min(560, root.width - 32)
    }
}
