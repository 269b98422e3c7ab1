// The root of the program's window: its name, the first screen, and the auto-lock that follows
// the application's lifecycle (from the application object) and the window's visibility (handed
// over by the window).
#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QUrl>
#include <QWindow>

#include "app/auto_lock.h"

class ShopAppState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QUrl firstScreen READ firstScreen CONSTANT)
    // The screen a login opens, which the window makes ahead while the login shows.
    Q_PROPERTY(QUrl homeScreen READ homeScreen CONSTANT)
    // The shop's file is open: screens may read it.
    Q_PROPERTY(bool storeOpen READ storeOpen NOTIFY storeOpenChanged)
    // Qt::ApplicationState and QWindow::Visibility as numbers, as QML hands them over.
    Q_PROPERTY(int applicationState READ applicationState WRITE setApplicationState NOTIFY
                   applicationStateChanged)
    Q_PROPERTY(int windowVisibility READ windowVisibility WRITE setWindowVisibility NOTIFY
                   windowVisibilityChanged)

public:
    explicit ShopAppState(QObject* parent = nullptr);

    QString title() const { return QStringLiteral("ZELMAR Collection"); }
    QUrl firstScreen() const;
    QUrl homeScreen() const;
    bool storeOpen() const;
    int applicationState() const { return m_application; }
    void setApplicationState(int state);
    int windowVisibility() const { return m_visibility; }
    void setWindowVisibility(int visibility);

    // F2 from any screen: a new bill on top, for a logged-in user who may make bills, never
    // over the lock screen.
    Q_INVOKABLE void newBill();

signals:
    void storeOpenChanged();
    void applicationStateChanged();
    void windowVisibilityChanged();

private:
    void follow();

    Qt::ApplicationState m_application = Qt::ApplicationActive;
    QWindow::Visibility m_visibility = QWindow::Windowed;
    Lifecycle m_lifecycle = Lifecycle::Resumed;
    AutoLock m_autoLock;
    IdleLock m_idleLock{this};
};
