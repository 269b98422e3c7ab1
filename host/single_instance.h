// One running copy per user: the first copy listens on a local socket; a later copy asks it to
// come to the front and ends.
#pragma once

#include <memory>

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // The name is the place of the lock file and the socket, per user.
    explicit SingleInstance(QString name, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True for the first copy, which then listens; false for a later one once the first copy
    // has heard its request (or could not be reached).
    bool claim();

    static QString defaultName();

signals:
    void raiseRequested();

private:
    bool askFirstCopy() const;

    QString m_name;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer m_server;
};
