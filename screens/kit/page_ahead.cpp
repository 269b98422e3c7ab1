// The page made ahead: one incubation at a time on the engine's incubation controller, which the
// window runs in slices between its frames.
#include "kit/page_ahead.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlIncubator>
#include <QQmlInfo>

class PageAhead::Making : public QQmlIncubator {
public:
    explicit Making(PageAhead& owner) : QQmlIncubator(Asynchronous), m_owner(owner) {}

protected:
    // Before its bindings first run: the page is laid out in the place's size from the start.
    void setInitialState(QObject* object) override {
        object->setParent(&m_owner);
        if (auto* item = qobject_cast<QQuickItem*>(object)) item->setParentItem(m_owner.m_place);
    }
    void statusChanged(Status status) override {
        if (status == Ready || status == Error) m_owner.made();
    }

private:
    PageAhead& m_owner;
};

PageAhead::PageAhead(QObject* parent) : QObject(parent) {}

PageAhead::~PageAhead() {
    // The making ends before the page it holds goes with this object's children.
    m_making.reset();
}

void PageAhead::setSource(const QUrl& source) {
    if (m_source == source) return;
    stop();
    m_source = source;
    emit sourceChanged();
    follow();
}

void PageAhead::setProperties(const QVariantMap& properties) {
    if (m_properties == properties) return;
    m_properties = properties;
    emit propertiesChanged();
}

void PageAhead::setPlace(QObject* place) {
    if (m_place == place) return;
    stop();
    m_place = qobject_cast<QQuickItem*>(place);
    emit placeChanged();
    follow();
}

void PageAhead::setActive(bool active) {
    if (m_active == active) return;
    m_active = active;
    emit activeChanged();
    follow();
}

bool PageAhead::ready() const {
    return m_making && m_making->isReady();
}

void PageAhead::follow() {
    // Looked at once the current event is done: a page just taken is followed by a change of
    // the navigator that may turn this off.
    if (m_following) return;
    m_following = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_following = false;
            if (!m_active || m_making || !m_place || m_source.isEmpty()) return;
            QQmlEngine* engine = qmlEngine(this);
            if (!engine) return;
            if (!m_component || m_component->url() != address())
                m_component = std::make_unique<QQmlComponent>(engine, address());
            if (!m_component->isReady()) {
                qmlWarning(this) << m_component->errorString();
                return;
            }
            m_making = std::make_unique<Making>(*this);
            m_making->setInitialProperties(m_properties);
            m_component->create(*m_making, qmlContext(this));
        },
        Qt::QueuedConnection);
}

void PageAhead::stop() {
    const bool wasReady = ready();
    m_making.reset();
    if (wasReady) emit readyChanged();
}

void PageAhead::made() {
    if (m_making && m_making->isError()) return;
    emit readyChanged();
}

QUrl PageAhead::address() const {
    const QQmlContext* context = qmlContext(this);
    return context ? context->resolvedUrl(m_source) : m_source;
}

QObject* PageAhead::take(const QUrl& source) {
    if (!m_making || source != address()) return nullptr;
    if (m_making->isLoading()) m_making->forceCompletion();
    auto* page = qobject_cast<QQuickItem*>(m_making->object());
    if (!page) {
        stop();
        return nullptr;
    }
    // The incubator lets go of the object (clear() keeps a whole one); this object stays its
    // owner until the navigator is done with it.
    m_making->clear();
    m_making.reset();
    connect(page, &QQuickItem::parentChanged, this, [this, page](QQuickItem* parent) {
        if (parent && parent == m_place) returned(page);
    });
    emit readyChanged();
    follow();
    return page;
}

void PageAhead::returned(QQuickItem* page) {
    page->disconnect(this);
    page->deleteLater();
}
