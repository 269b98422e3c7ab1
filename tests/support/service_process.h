// The real zelmar-service as a child process on a free loopback port, and a PostgreSQL cluster
// of its own for the tests that run the service on PostgreSQL (when it is built with it).
#pragma once

#include <optional>
#include <string>

#include <unistd.h>

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTemporaryDir>

#ifndef ZELMAR_SERVICE_EXE
#error "ZELMAR_SERVICE_EXE must name the zelmar-service executable"
#endif
#ifndef ZELMAR_WITH_POSTGRES
#error "ZELMAR_WITH_POSTGRES must be 1 or 0: whether zelmar-service is built with PostgreSQL"
#endif

class ServiceProcess {
public:
    ServiceProcess() = default;
    ServiceProcess(const ServiceProcess&) = delete;
    ServiceProcess& operator=(const ServiceProcess&) = delete;
    ~ServiceProcess() { stop(); }

    // Starts the service on the database and waits until it listens; false when it did not.
    // A given port is kept across restarts, so devices find the service where they left it.
    bool start(const QString& db, int port = 0, const QStringList& more = {}) {
        stop();
        m_output.clear();
        m_process.setProgram(QStringLiteral(ZELMAR_SERVICE_EXE));
        m_process.setArguments(QStringList{QStringLiteral("--db"), db, QStringLiteral("--port"),
                                           QString::number(port)} +
                               more);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start();
        if (!m_process.waitForStarted(10000)) return false;
        // The service prints one line once it accepts requests.
        while (!m_output.contains('\n')) {
            if (!m_process.waitForReadyRead(20000)) return false;
            m_output += m_process.readAllStandardOutput();
        }
        const QByteArray line = m_output.left(m_output.indexOf('\n'));
        m_port = line.mid(line.lastIndexOf(':') + 1).toInt();
        return m_port > 0;
    }

    // Stops the service as its operator does (SIGTERM); what went wrong when it then crashed,
    // ended with an error or hung, since a fault at shutdown shows nowhere else.
    std::optional<std::string> stop() {
        if (m_process.state() == QProcess::NotRunning) return std::nullopt;
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
            return "the service did not stop within 10 s of SIGTERM\n" + output().toStdString();
        }
        const bool crashed = m_process.exitStatus() == QProcess::CrashExit;
        if (!crashed && m_process.exitCode() == 0) return std::nullopt;
        return "the service " +
               (crashed ? std::string("crashed")
                        : "ended with exit code " + std::to_string(m_process.exitCode())) +
               " after SIGTERM\n" + output().toStdString();
    }

    bool running() const { return m_process.state() == QProcess::Running; }
    int port() const { return m_port; }
    qint64 pid() const { return m_process.processId(); }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    QString root() const { return QString::fromStdString(base()); }
    // Everything the process wrote so far, on both channels.
    QByteArray output() {
        m_output += m_process.readAllStandardOutput();
        m_errors += m_process.readAllStandardError();
        return m_output + m_errors;
    }

private:
    QProcess m_process;
    QByteArray m_output;
    QByteArray m_errors;
    int m_port = 0;
};

#if ZELMAR_WITH_POSTGRES
// A throw-away PostgreSQL cluster on a free loopback port, for as long as the object lives.
// As root the server runs as the "postgres" user, since PostgreSQL refuses to run as root.
class PgCluster {
public:
    PgCluster() {
        const QString initdb = findTool(QStringLiteral("initdb"));
        m_pgCtl = findTool(QStringLiteral("pg_ctl"));
        if (initdb.isEmpty() || m_pgCtl.isEmpty() || !m_dir.isValid()) {
            m_problem = "PostgreSQL server programs (initdb, pg_ctl) are not installed";
            return;
        }
        m_data = m_dir.filePath(QStringLiteral("data"));
        if (asRoot() && !run(QStringLiteral("chown"),
                             {QStringLiteral("postgres:postgres"), m_dir.path()}, false)) {
            m_problem = "cannot hand the cluster folder to the postgres user";
            return;
        }
        if (!run(initdb,
                 {QStringLiteral("-D"), m_data, QStringLiteral("-U"), QStringLiteral("zelmar"),
                  QStringLiteral("-A"), QStringLiteral("trust"), QStringLiteral("--no-sync")})) {
            m_problem = "initdb failed";
            return;
        }
        m_port = freePort();
        const QString options = QStringLiteral(
                                    "-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off "
                                    "-c max_connections=200")
                                    .arg(m_port)
                                    .arg(m_dir.path());
        if (!run(m_pgCtl, {QStringLiteral("-D"), m_data, QStringLiteral("-o"), options,
                           QStringLiteral("-l"), m_dir.filePath(QStringLiteral("log")),
                           QStringLiteral("-w"), QStringLiteral("start")})) {
            m_problem = "the PostgreSQL server did not start";
            return;
        }
        m_started = true;
    }
    ~PgCluster() {
        if (m_started)
            run(m_pgCtl, {QStringLiteral("-D"), m_data, QStringLiteral("-m"),
                          QStringLiteral("immediate"), QStringLiteral("stop")});
    }

    // Stops the server and starts it again, as after a crash; false when it did not come back.
    bool restart() {
        return run(m_pgCtl,
                   {QStringLiteral("-D"), m_data, QStringLiteral("-m"), QStringLiteral("immediate"),
                    QStringLiteral("-w"), QStringLiteral("restart")});
    }

    // Why the cluster is not there, or none.
    std::optional<std::string> problem() const {
        if (m_started) return std::nullopt;
        return m_problem;
    }

    // A new empty database of the cluster, as a connection URL.
    QString createDatabase() {
        const QString name = QStringLiteral("t%1").arg(++m_databases);
        const QString createdb = findTool(QStringLiteral("createdb"));
        run(createdb,
            {QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
             QString::number(m_port), QStringLiteral("-U"), QStringLiteral("zelmar"), name},
            false);
        return QStringLiteral("postgresql://zelmar@127.0.0.1:%1/%2").arg(m_port).arg(name);
    }

private:
    static bool asRoot() { return ::geteuid() == 0; }

    static QString findTool(const QString& name) {
        const QStringList versions =
            QDir(QStringLiteral("/usr/lib/postgresql"))
                .entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::Reversed);
        for (const QString& v : versions) {
            const QString path = QStringLiteral("/usr/lib/postgresql/%1/bin/%2").arg(v, name);
            if (QFile::exists(path)) return path;
        }
        return QStandardPaths::findExecutable(name);
    }

    static int freePort() {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        return probe.serverPort();
    }

    // Runs a program to its end; as the postgres user when this is root and asked to.
    bool run(const QString& program, const QStringList& args, bool asServerUser = true) {
        QProcess p;
        if (asServerUser && asRoot())
            p.start(QStringLiteral("runuser"),
                    QStringList{QStringLiteral("-u"), QStringLiteral("postgres"),
                                QStringLiteral("--"), program} +
                        args);
        else
            p.start(program, args);
        return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit &&
               p.exitCode() == 0;
    }

    QTemporaryDir m_dir;
    QString m_data;
    QString m_pgCtl;
    int m_port = 0;
    int m_databases = 0;
    bool m_started = false;
    std::string m_problem;
};
#endif
