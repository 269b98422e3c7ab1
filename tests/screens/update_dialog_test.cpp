// The update dialog's state against a local service: the version line, a wrong digest that
// brings the buttons back with the reason, a good download that starts the installer, and the
// checker waiting for the dialog's "Later".
#include "admin/update_state.h"

#include <mutex>

#include <QCryptographicHash>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "kit/shell.h"
#include "local_server.h"
#include "online/update.h"
#include "test_support.h"

namespace {

// Downloads these bytes from a local server through UpdateState, and also lets a coroutine wait on
// the dialog until its page closes. The fixture replaces the Updater's environment, so starting
// the installer and leaving the program are just recorded, and a test can read them afterwards.
// The digest in the offered record decides the path: a wrong one ends in a failure text, a
// matching one in a start and an exit.
const std::string installer(300000, 'z');

class UpdateDialogTest : public FreshDb {
protected:
    void SetUp() override {
        FreshDb::SetUp();
        m_local.server().Get("/download/ZELMAR-Setup.exe",
                             [](const httplib::Request&, httplib::Response& res) {
                                 res.set_content(installer, "application/octet-stream");
                             });
        m_local.start();
        ASSERT_TRUE(m_temp.isValid());
        // The last two entries replace starting a program and quitting. Returning true reports the
        // start as successful, which lets the update go on to its exit.
        Updater::setEnvironment({QString::fromStdString(m_local.base()), m_temp.path(),
                                 [this](const QString& program, const QStringList& arguments) {
                                     m_started << program + ' ' + arguments.join(' ');
                                     return true;
                                 },
                                 [this](int code) { m_exits.push_back(code); }});
    }
    void TearDown() override {
        // The lambdas above capture this test object, so they must be replaced before it is
        // destroyed.
        Updater::setEnvironment(Updater::defaultEnvironment());
        FreshDb::TearDown();
    }
    // The digest is the part that varies. The spaces around the notes are there to be trimmed, and
    // build 42 is what the version line shows as 1.0.42.
    static Record offer(const std::string& digest) {
        Record info = Record::object();
        info["build"] = 42;
        info["notes"] = "  Faster bills.  ";
        info["winSha256"] = digest;
        info["key"] = "desktop 42";
        return info;
    }

    LocalServer m_local;
    QTemporaryDir m_temp;
    QStringList m_started;
    std::vector<int> m_exits;
};

TEST_F(UpdateDialogTest, AWrongDigestSaysSoAndTheButtonsComeBack) {
    UpdateState update;
    // Sixty-four zeros have the length of a SHA-256 in hex but do not match the file, so the
    // download itself succeeds and the check fails.
    update.setRecord(offer(std::string(64, '0')));
    EXPECT_EQ(update.versionLine(), "Version 1.0.42 (you have 1.0.41)");
    EXPECT_EQ(update.notes(), "Faster bills.");
    QSignalSpy changes(&update, &UpdateState::changed);
    QCoro::waitFor(update.runUpdate());
    EXPECT_FALSE(update.working());
    EXPECT_EQ(update.status(), "Update failed: the downloaded file was damaged, please try again");
    EXPECT_FALSE(QFile::exists(Updater::installerPath())) << "the damaged file is gone";
    EXPECT_TRUE(m_started.isEmpty());
    // A lower bound, since the number of progress signals depends on how the download arrives.
    EXPECT_GE(changes.count(), 3) << "working, progress, failed";
}

TEST_F(UpdateDialogTest, AGoodDownloadShowsItsProgressAndStartsTheInstaller) {
    // toHex gives lower case, so the upper case here shows that the comparison ignores case.
    const std::string digest =
        QCryptographicHash::hash(QByteArray::fromStdString(installer), QCryptographicHash::Sha256)
            .toHex()
            .toUpper()
            .toStdString();
    UpdateState update;
    update.setRecord(offer(digest));
    std::vector<double> seen;
    // Connected before the run, so it records the fraction at each change; the last one must be
    // the full 1.0.
    QObject::connect(&update, &UpdateState::changed, [&] { seen.push_back(update.fraction()); });
    QCoro::waitFor(update.runUpdate());
    ASSERT_FALSE(seen.empty());
    EXPECT_DOUBLE_EQ(seen.back(), 1.0);
    EXPECT_EQ(m_started, QStringList{Updater::installerPath() + " /SILENT"});
    EXPECT_EQ(m_exits, std::vector<int>{0});
}

TEST_F(UpdateDialogTest, TheCheckerWaitsForLater) {
    Shell::instance().setNavigatorReady(true);
    QSignalSpy pushes(&Shell::instance(), &Shell::pushRequested);
    // Empty until the dialog is answered, which tells "still waiting" apart from an answer of
    // false.
    std::optional<bool> answer;
    auto waiting = [](std::optional<bool>& out) -> QCoro::Task<> {
        Record info = offer("ab");
        out = co_await ui::showUpdateDialog(std::move(info));
    };
    // A QCoro task starts at once and runs to its first real wait, so the push has already
    // happened when this returns.
    auto task = waiting(answer);
    ASSERT_EQ(pushes.count(), 1);
    EXPECT_EQ(pushes.at(0).at(1).toUrl(), Shell::screenUrl(QStringLiteral("UpdateDialog")));
    EXPECT_FALSE(answer);
    // The page is closed by the id carried in its push. This has to come before waitFor, which
    // would otherwise wait for an answer that nobody gives.
    Shell::instance().pageClosed(pushes.at(0).at(0).toInt(), true);  // "Later"
    QCoro::waitFor(std::move(task));
    Shell::instance().setNavigatorReady(false);
    EXPECT_EQ(answer, true);
}

}  // namespace
