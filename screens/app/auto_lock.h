// The auto-lock: when the program comes back to the front after being away at least the shop's
// auto-lock time, the lock screen covers whatever was open.
#pragma once

#include <optional>

#include <QDateTime>
#include <QWindow>

// The program's place in the foreground/background cycle.
enum class Lifecycle { Resumed, Inactive, Hidden, Paused };

// Desktop windows never report "hidden" through the application state: a minimised or hidden
// main window counts as hidden, so that stepping away from a minimised till locks it too.
Lifecycle lifecycleOf(Qt::ApplicationState application, QWindow::Visibility window);

class AutoLock {
public:
    // Told every change; true when the lock screen should open now.
    bool onLifecycle(Lifecycle state);

    // The setting autoLock (minutes, 5 when absent) in whole seconds, rounded; none when it is 0
    // or less, which means never.
    static std::optional<qint64> lockAfterSeconds();

private:
    QDateTime m_leftAt;  // invalid while in front
};
