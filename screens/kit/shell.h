// The bridge between state classes and the root navigator: the pages on it, opening and closing
// them, the confirm dialog and the toast. C++ asks through the `ui` functions; the shell keeps
// the page stack and its rules, and ShopApp only draws what the shell tells it.
#pragma once

#include <functional>
#include <map>
#include <vector>

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QUrl>
#include <QVariant>

class Shell : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool navigatorReady READ navigatorReady WRITE setNavigatorReady NOTIFY
                   navigatorReadyChanged)
    Q_PROPERTY(QString toastText READ toastText NOTIFY toastChanged)
    Q_PROPERTY(int toastSerial READ toastSerial NOTIFY toastChanged)

public:
    // One shell per process, whatever number of QML engines show it.
    static Shell& instance();
    static Shell* create(QQmlEngine* qml, QJSEngine* js);

    // Where a named screen's page comes from; a name without a screen yet gets the plain page.
    static QUrl screenUrl(const QString& screen);
    // What the navigator assigns to the page at this url: all the properties for a real
    // screen; for the plain page only its title, since what the coming screen will read (the
    // cart's lines, a list's kind) has nowhere to land there yet.
    Q_INVOKABLE static QVariantMap pageProperties(const QUrl& url, const QVariantMap& properties);

    bool navigatorReady() const { return m_navigatorReady; }
    // Without a navigator every page and question is answered at once (see ui::push).
    void setNavigatorReady(bool ready);
    // The navigator is there: it shows this first page, and from now on what the shell asks.
    Q_INVOKABLE void begin(const QUrl& first, const QVariantMap& properties);

    QString toastText() const { return m_toastText; }
    int toastSerial() const { return m_toastSerial; }

    // Opens the screen as a new page on top; onClosed gets the value the page closed with.
    void push(const QString& screen, const QVariantMap& properties,
              std::function<void(const QVariant&)> onClosed);
    // Swaps the top page for the screen, so that going back does not return to it. The
    // opener of the page that goes hears closedWith, as if the page had closed with it.
    void replace(const QString& screen, const QVariantMap& properties,
                 const QVariant& closedWith = {});
    // Removes every page and shows the screen alone.
    void resetTo(const QString& screen, const QVariantMap& properties);
    void confirm(const QString& title, const QString& message, std::function<void(bool)> onAnswer);
    void toast(const QString& text);
    // Opens the lock screen over everything; false when there is no navigator to open it on.
    bool openLock();

    Q_INVOKABLE void push(const QString& screen, const QVariantMap& properties = {});
    Q_INVOKABLE void replace(const QString& screen) { replace(screen, QVariantMap()); }
    // Closes the top page with a value for whoever opened it; the first page stays. The lock
    // screen stays too: only closeLock() takes it away.
    Q_INVOKABLE void close(const QVariant& value = {});
    // Takes the lock screen away when it is the top page, and nothing else: the pages under it
    // come back as they were, and their openers go on waiting.
    Q_INVOKABLE void closeLock();
    // Whether the page may be closed by close(): every page but the lock screen.
    bool closable(int page) const { return page != m_lockPage; }
    // The ids of the pages on the navigator, bottom first.
    const std::vector<int>& pages() const { return m_pages; }

    // A page that went by itself with this value: its opener hears it.
    void pageClosed(int page, const QVariant& value);
    // ShopApp's report of the confirm dialog's answer.
    Q_INVOKABLE void answer(int question, bool yes);

signals:
    void navigatorReadyChanged();
    void toastChanged();
    void pushRequested(int page, const QUrl& url, const QVariantMap& properties, bool overlay);
    void popRequested();
    // Each close asked for (lock: by the lock screen), before the rules above decide what goes;
    // what does go follows as popRequested. The navigator needs only the latter.
    void closeRequested(const QVariant& value, bool lock);
    void replaceRequested(int page, const QUrl& url, const QVariantMap& properties);
    void resetRequested(int page, const QUrl& url, const QVariantMap& properties);
    void confirmRequested(int question, const QString& title, const QString& message);

private:
    Shell() = default;
    int open(std::function<void(const QVariant&)> onClosed);
    // Pops the top page when it is the lock screen (lock) or any other page (!lock).
    void closeTop(const QVariant& value, bool lock);
    // Tells the page's opener, once, the value it closed with.
    void finish(int page, const QVariant& value);
    // Every waiting caller hears once: an unanswered question is a "No", a page that goes
    // without a value closes with none.
    void dropWaiting();

    bool m_navigatorReady = false;
    QString m_toastText;
    int m_toastSerial = 0;
    int m_nextId = 1;
    int m_lockPage = 0;        // the page id of the lock screen while it shows
    std::vector<int> m_pages;  // on the navigator, bottom first
    std::map<int, std::function<void(const QVariant&)>> m_waiting;  // page → its opener
    std::map<int, std::function<void(bool)>> m_questions;
};

namespace ui {

// The screen helpers every state class uses; each is a no-op answer when no window shows.
void push(const QString& screen, const QVariantMap& properties = {},
          std::function<void(const QVariant&)> onClosed = {});
void confirm(const QString& title, const QString& message, std::function<void(bool)> onAnswer);
void toast(const QString& text);

}  // namespace ui
