// LiveReload: a screen's state follows the change counter that sync raises, reloading on each
// change for as long as the state lives.
#pragma once

#include <functional>

#include <QObject>

class LiveReload : public QObject {
    Q_OBJECT
public:
    // Owned by the state it reloads: the subscription ends when that state is destroyed.
    LiveReload(QObject* state, std::function<void()> reload);

private:
    std::function<void()> m_reload;
};
