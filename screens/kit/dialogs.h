// The platform's own dialogs (print, Save As) over the program's window: shown as its child,
// and the window active again when they close, so the keyboard shortcuts keep working.
#pragma once

#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace dialogs {

class OverWindow {
public:
    // Takes the window that is active now as the dialog's parent window.
    explicit OverWindow(QWidget& dialog);
    ~OverWindow() { giveBack(); }
    OverWindow(const OverWindow&) = delete;
    OverWindow& operator=(const OverWindow&) = delete;

    // Makes the program's window active again; once.
    void giveBack();

private:
    QPointer<QWindow> m_window;
};

}  // namespace dialogs
