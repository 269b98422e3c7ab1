// The lock file decides which copy is first, so two copies started together never both listen
// or remove each other's socket; the socket carries the hand-over.
#include "single_instance.h"

#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

namespace {
constexpr char kRaise[] = "raise\n";
constexpr int kWaitMs = 3000;  // the first copy may still be starting
}  // namespace

SingleInstance::SingleInstance(QString name, QObject* parent)
    : QObject(parent), m_name(std::move(name)) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultName() {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) dir = QDir::tempPath();
    return QDir(dir).filePath(QStringLiteral("ZELMAR_Billing_SingleInstance"));
}

bool SingleInstance::claim() {
    m_lock = std::make_unique<QLockFile>(m_name + QStringLiteral(".lock"));
    // Held for the whole life of the process; a lock left by a process that died is stale at
    // once, whatever its age.
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        m_lock.reset();
        askFirstCopy();
        return false;
    }
    QLocalServer::removeServer(m_name);  // a socket file left by a copy that crashed
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    m_server.listen(m_name);
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (socket->readAll().contains("raise")) emit raiseRequested();
                socket->disconnectFromServer();
            });
        }
    });
    return true;
}

bool SingleInstance::askFirstCopy() const {
    QLocalSocket socket;
    // The first copy holds the lock before it listens: keep trying for a moment.
    for (int attempt = 0; attempt < 30; ++attempt) {
        socket.connectToServer(m_name);
        if (socket.waitForConnected(kWaitMs / 30)) break;
        socket.abort();
        QThread::msleep(kWaitMs / 30);
    }
    if (socket.state() != QLocalSocket::ConnectedState) return false;
    socket.write(kRaise);
    socket.waitForBytesWritten(kWaitMs);
    // The first copy closes the connection once it has read the request.
    socket.waitForDisconnected(kWaitMs);
    return true;
}
