// A dialog of widgets has no parent widget in a Qt Quick program: its native window is made a
// transient child of the program's window, which a window manager then raises and focuses again.
#include "kit/dialogs.h"

#include <QGuiApplication>

namespace dialogs {

OverWindow::OverWindow(QWidget& dialog) : m_window(QGuiApplication::focusWindow()) {
    if (!m_window) return;
    dialog.winId();  // makes the native window, so that it can take a parent window
    if (QWindow* own = dialog.windowHandle()) own->setTransientParent(m_window);
}

void OverWindow::giveBack() {
    if (!m_window) return;
    m_window->requestActivate();
    m_window.clear();
}

}  // namespace dialogs
