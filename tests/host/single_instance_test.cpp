// One running copy: a second ZELMAR hands over to the first and ends with 0. Real processes,
// each with its own temporary folders so they never touch the user's.
#include "single_instance.h"

#include <gtest/gtest.h>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

namespace {

constexpr int kWaitMs = 20000;  // an upper bound for slow machines, not a measured time

class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        // The socket and lock file go where this process and the copies it starts look for them.
        qputenv("XDG_RUNTIME_DIR", m_dir.path().toLocal8Bit());
    }
    void TearDown() override {
        for (QProcess* process : m_started) {
            process->kill();
            process->waitForFinished(kWaitMs);
            delete process;
        }
    }

    QProcess* startHost() {
        auto* process = new QProcess;
        m_started.push_back(process);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_dir.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("HOME"), m_dir.path());
        process->setProcessEnvironment(env);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(QStringLiteral(ZELMAR_HOST), {QStringLiteral("--ignored-argument")});
        EXPECT_TRUE(process->waitForStarted(kWaitMs));
        return process;
    }

    // True once the first copy listens: it holds the lock file before that.
    static bool listening(const QString& name) {
        for (int attempt = 0; attempt < 200; ++attempt) {
            QLocalSocket probe;
            probe.connectToServer(name);
            if (probe.waitForConnected(100)) return true;
            QThread::msleep(100);
        }
        return false;
    }

    QTemporaryDir m_dir;
    std::vector<QProcess*> m_started;
};

TEST_F(SingleInstanceTest, ASecondCopyAsksTheFirstToComeForwardAndEndsWithZero) {
    SingleInstance first(SingleInstance::defaultName());
    ASSERT_TRUE(first.claim());
    QSignalSpy raised(&first, &SingleInstance::raiseRequested);

    QProcess* second = startHost();
    // The event loop runs meanwhile, so this process answers the second copy as it would.
    QSignalSpy finished(second, &QProcess::finished);
    ASSERT_TRUE(finished.wait(kWaitMs));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    if (raised.isEmpty()) raised.wait(kWaitMs);
    EXPECT_EQ(raised.count(), 1);
}

TEST_F(SingleInstanceTest, TheFirstProgramKeepsRunningWhileASecondEnds) {
    QProcess* first = startHost();
    ASSERT_TRUE(listening(SingleInstance::defaultName()));

    QProcess* second = startHost();
    ASSERT_TRUE(second->waitForFinished(kWaitMs));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(first->state(), QProcess::Running);
}

TEST_F(SingleInstanceTest, ALockLeftByADeadCopyDoesNotStopTheNext) {
    QProcess* crashed = startHost();
    ASSERT_TRUE(listening(SingleInstance::defaultName()));
    crashed->kill();
    ASSERT_TRUE(crashed->waitForFinished(kWaitMs));

    SingleInstance next(SingleInstance::defaultName());
    EXPECT_TRUE(next.claim());
}

}  // namespace
