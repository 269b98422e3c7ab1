// The auto-lock: when the program comes back to the front after being away at least the shop's
// auto-lock time, the lock screen covers whatever was open.
#pragma once

#include <optional>

#include <QDateTime>
#include <QObject>
#include <QTimer>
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

// The idle lock: a counter left with no key press, click, touch or wheel for the same auto-lock
// time locks as if it had been away that long. It watches every input event of the
// application and looks at the clock every few seconds.
class IdleLock : public QObject {
public:
    explicit IdleLock(QObject* parent = nullptr);

    // True when the time without input has reached the auto-lock time while someone is logged
    // in and no lock screen shows.
    bool due() const;
    // Opens the lock screen when due; the timer's tick. True when it asked for the lock.
    bool check();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QDateTime m_lastInput;
    QTimer m_timer;
};
