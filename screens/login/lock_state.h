// The lock screen's state: it exists exactly as long as the lock screen and holds the
// lock-showing flag up meanwhile, so that coming back again opens no second one.
#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>

class LockState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString loggedInAs READ loggedInAs CONSTANT)

public:
    explicit LockState(QObject* parent = nullptr);
    ~LockState() override;

    QString loggedInAs() const;

    // Nobody stays logged in: every page goes and a new login screen shows.
    Q_INVOKABLE void logOut();
};
