// When coming back to the front locks the program.
#include "app/auto_lock.h"

#include <cmath>
#include <utility>

#include "app_state.h"
#include "clock.h"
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
