// A page made ahead of its opening, a slice at a time in the window's idle moments, inside a
// hidden place, so that opening it later costs only what it shows then. The navigator takes it
// from here in place of making it from its address.
#pragma once

#include <memory>

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QUrl>
#include <QVariantMap>

class QQmlComponent;

class PageAhead : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The page's address, as the navigator is asked to open it.
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    // The properties the page is made with (`{ ahead: true }`, for a page to tell that it is
    // made before it is wanted).
    Q_PROPERTY(QVariantMap properties READ properties WRITE setProperties NOTIFY propertiesChanged)
    // Where the page is made and kept: a hidden, disabled item of the navigator's size, so that
    // the page is laid out at its size, draws nothing and takes no keys. A page the navigator has
    // let go comes back here, and is then thrown away.
    // (An item; QObject here because the module's types don't name Qt Quick's.)
    Q_PROPERTY(QObject* place READ place WRITE setPlace NOTIFY placeChanged)
    // While true a page is begun (again, once one was taken). A page begun is made to its end
    // and kept until it is taken: a making broken off would leave its lists' pieces behind.
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)

public:
    explicit PageAhead(QObject* parent = nullptr);
    ~PageAhead() override;

    QUrl source() const { return m_source; }
    void setSource(const QUrl& source);
    QVariantMap properties() const { return m_properties; }
    void setProperties(const QVariantMap& properties);
    QObject* place() const { return m_place; }
    void setPlace(QObject* place);
    bool active() const { return m_active; }
    void setActive(bool active);
    // A whole page waits to be taken.
    bool ready() const;

    // The page made for this address, finished at once when it is still being made; null when
    // there is none (another address, none begun, or its making failed). The caller hands it to
    // the navigator; from then on it is the navigator's to show.
    Q_INVOKABLE QObject* take(const QUrl& source);

signals:
    void sourceChanged();
    void propertiesChanged();
    void placeChanged();
    void activeChanged();
    void readyChanged();

private:
    class Making;

    // The source as an address, relative to the file that names it.
    QUrl address() const;
    // Begins a page when one is wanted and none is made or being made.
    void follow();
    void stop();
    void made();
    // A taken page that came back to the place: the navigator is done with it.
    void returned(QQuickItem* page);

    QUrl m_source;
    QVariantMap m_properties;
    QPointer<QQuickItem> m_place;
    bool m_active = false;
    bool m_following = false;
    std::unique_ptr<QQmlComponent> m_component;
    std::unique_ptr<Making> m_making;
};
