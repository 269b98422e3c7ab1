// One writer per database file, with real processes: a holder keeps the file open for writing
// as the program does, and every other writer is refused while readers still read.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "cli_support.h"

using ::testing::HasSubstr;

namespace {

// zelmar-cli as a process of its own.
CliRun cliProcess(const QStringList& args) {
    QProcess cli;
    cli.start(QStringLiteral(ZELMAR_CLI_EXE), args);
    if (!cli.waitForFinished(60000)) return {-1, {}, "did not finish"};
    return {cli.exitCode(), cli.readAllStandardOutput().toStdString(),
            cli.readAllStandardError().toStdString()};
}

// A zelmar-db-holder process and its one-line answers.
class Holder {
public:
    explicit Holder(const QString& path) {
        m_process.start(QStringLiteral(ZELMAR_DB_HOLDER_EXE), {path});
        m_first = answer();
    }
    ~Holder() {
        if (m_process.state() == QProcess::NotRunning) return;
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000)) m_process.kill();
        m_process.waitForFinished();
    }
    const std::string& first() const { return m_first; }
    std::string bill() {
        m_process.write("bill\n");
        return answer();
    }
    void quit() {
        m_process.write("quit\n");
        m_process.waitForFinished(10000);
    }
    // As kill -9 does: no chance to let anything go.
    void killHard() {
        m_process.kill();
        m_process.waitForFinished(10000);
    }

private:
    std::string answer() {
        while (!m_process.canReadLine())
            if (!m_process.waitForReadyRead(30000)) return "(no answer)";
        return m_process.readLine().trimmed().toStdString();
    }

    QProcess m_process;
    std::string m_first;
};

class DbLock : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString path() const { return m_dir.filePath(QStringLiteral("tillora.db")); }
    QByteArray bytes() const {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir m_dir;
};

}  // namespace

TEST_F(DbLock, ASecondWriterIsRefusedWhileReadersReadAndNothingIsLost) {
    Holder holder(path());
    ASSERT_EQ(holder.first(), "open");
    ASSERT_EQ(holder.bill(), "INV-1");

    const QByteArray before = bytes();
    const CliRun compact = cliProcess({"db", "compact", path()});
    EXPECT_EQ(compact.code, 2);
    EXPECT_THAT(compact.err, HasSubstr("is open in ZELMAR or another program. Close it first."));
    EXPECT_EQ(bytes(), before);
    EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("~tillora.db"))));

    Holder second(path());
    EXPECT_THAT(second.first(), HasSubstr("error: The database"));

    // The same refusal inside one process: the in-process command opens its own handle.
    const auto inProcess = zelmarCli({"db", "compact", path().toStdString()});
    EXPECT_EQ(inProcess.code, 2);

    for (const char* reader : {"stats", "check"}) {
        const CliRun read = cliProcess({"db", reader, path()});
        EXPECT_EQ(read.code, 0) << reader << read.out << read.err;
    }
    EXPECT_EQ(bytes(), before);

    // The holder never lost its file: what it commits now lands in the file the others read.
    EXPECT_EQ(holder.bill(), "INV-2");
    holder.quit();
    const CliRun stats = cliProcess({"db", "stats", path()});
    EXPECT_THAT(stats.out, HasSubstr("sales" + std::string(24, ' ') + "2"));
    EXPECT_EQ(cliProcess({"db", "compact", path()}).code, 0);
}

TEST_F(DbLock, AKilledHolderLeavesTheFileOpenableAtOnce) {
    {
        Holder holder(path());
        ASSERT_EQ(holder.first(), "open");
        ASSERT_EQ(holder.bill(), "INV-1");
        holder.killHard();
    }
    const CliRun compact = cliProcess({"db", "compact", path()});
    EXPECT_EQ(compact.code, 0) << compact.err;
    Holder next(path());
    ASSERT_EQ(next.first(), "open");
    EXPECT_EQ(next.bill(), "INV-2");
}
