// The root of the program's window: its title, the first screen, and the auto-lock that follows
// the application's lifecycle and the window's visibility.
#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QUrl>
#include <QWindow>

#include "auto_lock.h"

class ShopAppState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QUrl firstScreen READ firstScreen CONSTANT)
    // The window's QWindow::Visibility, as QML hands it over.
    Q_PROPERTY(int windowVisibility READ windowVisibility WRITE setWindowVisibility NOTIFY
                   windowVisibilityChanged)

public:
    explicit ShopAppState(QObject* parent = nullptr);

    QString title() const { return QStringLiteral("ZELMAR Collection"); }
    QUrl firstScreen() const;
    int windowVisibility() const { return m_visibility; }
    void setWindowVisibility(int visibility);

signals:
    void windowVisibilityChanged();

private:
    void follow();

    QWindow::Visibility m_visibility = QWindow::Windowed;
    Lifecycle m_lifecycle = Lifecycle::Resumed;
    AutoLock m_autoLock;
};
