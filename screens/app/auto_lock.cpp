// When coming back to the front locks the program.
#include "app/auto_lock.h"

#include <cmath>
#include <utility>

#include <QCoreApplication>
#include <QEvent>

#include "app_state.h"
#include "clock.h"
#include "kit/shell.h"
#include "store/settings.h"
#include "ui_text.h"
#include "users/auth.h"

Lifecycle lifecycleOf(Qt::ApplicationState application, QWindow::Visibility window) {
    if (application == Qt::ApplicationSuspended) return Lifecycle::Paused;
    if (application == Qt::ApplicationHidden) return Lifecycle::Hidden;
    if (window == QWindow::Minimized || window == QWindow::Hidden) return Lifecycle::Hidden;
    if (application == Qt::ApplicationActive) return Lifecycle::Resumed;
    return Lifecycle::Inactive;
}

std::optional<qint64> AutoLock::lockAfterSeconds() {
    double minutes = 5;
    const Record& settings = Db::settings();
    const auto it = settings.find("autoLock");
    if (it != settings.end()) {
        if (it->is_number())
            minutes = it->get<double>();
        else if (it->is_string())
            minutes = ui::numOf(textOf(*it));
    }
    if (!(minutes > 0)) return std::nullopt;
    return std::llround(minutes * 60);
}

bool AutoLock::onLifecycle(Lifecycle state) {
    switch (state) {
        case Lifecycle::Hidden:
        case Lifecycle::Paused:
            // Away counts from the first of hidden and paused: a second one does not move it.
            if (!m_leftAt.isValid()) m_leftAt = Clock::now();
            return false;
        case Lifecycle::Inactive:
            return false;
        case Lifecycle::Resumed:
            break;
    }
    const QDateTime leftAt = std::exchange(m_leftAt, QDateTime());
    if (!leftAt.isValid()) return false;
    // Nobody is logged in while the database still opens, so its settings are read only after.
    if (!Auth::user() || AppState::lockShowing()) return false;
    const auto after = lockAfterSeconds();
    if (!after) return false;
    return leftAt.msecsTo(Clock::now()) >= *after * 1000;
}

IdleLock::IdleLock(QObject* parent) : QObject(parent), m_lastInput(Clock::now()) {
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
    // A lock a few seconds late is harmless; the clock is read rarely.
    m_timer.setInterval(5000);
    connect(&m_timer, &QTimer::timeout, this, [this] { check(); });
    m_timer.start();
}

bool IdleLock::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
            m_lastInput = Clock::now();
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

bool IdleLock::due() const {
    const auto after = AutoLock::lockAfterSeconds();
    if (!after || !Auth::user() || AppState::lockShowing()) return false;
    return m_lastInput.msecsTo(Clock::now()) >= *after * 1000;
}

bool IdleLock::check() {
    if (!due()) return false;
    // The idle time starts again, so that a lock that could not open is not asked every tick.
    m_lastInput = Clock::now();
    return Shell::instance().openLock();
}
