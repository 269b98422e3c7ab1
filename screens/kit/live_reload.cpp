// Subscribes a state's reload to Db::tick().
#include "kit/live_reload.h"

#include "store/db.h"

LiveReload::LiveReload(QObject* state, std::function<void()> reload)
    : QObject(state), m_reload(std::move(reload)) {
    // Each change reloads again, even one raised during a reload: no queueing or merging.
    connect(&Db::tick(), &Db::Tick::changed, this, [this] { m_reload(); });
}
