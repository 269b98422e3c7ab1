// The backup screen's state: who sees the restore buttons, the runner that saves the Sheet
// fields before every action and says "Problem: " with the error, and the folder line.
#include "admin/backup_state.h"

#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "auth_support.h"
#include "backup/backup.h"
#include "backup/vault.h"
#include "kit/files.h"
#include "kit/shell.h"
#include "store/settings.h"
#include "test_support.h"

namespace {

using namespace auth_test;

// Works the backup screen's state object without a window and checks its lines, toasts and effects
// on the database. Actions run on after the call returns, so a test either polls busy() with the
// event loop running or waits for the coroutine itself. Results and errors come out through the
// shared Shell's toast, and the tests answer the restore question through the Shell as well.
// Pickers, hooks, connections and the navigator flag outlive a test and are put back.
class BackupScreenTest : public FreshDb {
protected:
    void SetUp() override {
        FreshDb::SetUp();
        Vault::start(m_dir.filePath(QStringLiteral("Documents/ZELMAR")));
        actAsOwner();
    }
    void TearDown() override {
        files::setSavePicker({});
        Auth::setUser(std::nullopt);
        FreshDb::TearDown();
    }
    QString toast() const { return Shell::instance().toastText(); }
};

TEST_F(BackupScreenTest, OnlyAdminsAndTheOwnerSeeTheRestoreButtons) {
    EXPECT_TRUE(BackupState().showRestore());
    actAs(addUser("boss", QStringLiteral("p"), "admin"));
    EXPECT_TRUE(BackupState().showRestore());
    // The backup permission alone does not bring the restore buttons; the role decides.
    actAs(addUser("ravi", QStringLiteral("p"), "staff", {{"perms", {{"backup", true}}}}));
    EXPECT_FALSE(BackupState().showRestore());
}

TEST_F(BackupScreenTest, EveryButtonSavesTheSheetFieldsFirst) {
    Db::saveSettings({{"sheetUrl", "https://old.example/exec"}, {"sheetSecret", "old"}});
    BackupState backup;
    EXPECT_EQ(backup.sheetUrl(), "https://old.example/exec");
    backup.setSheetUrl(QStringLiteral("  https://script.example/macros/s/abc/exec "));
    backup.setSheetSecret(QStringLiteral(" marigold "));
    // An empty path means the user cancelled. The fields must be stored even then, trimmed of the
    // spaces around them, which shows that saving them comes before the file is chosen.
    files::setSavePicker([](const QString&, std::function<void(const QString&)> chosen) {
        chosen(QString());  // cancelled
    });
    backup.saveToFile();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !backup.busy(); }));
    EXPECT_EQ(Db::settings()["sheetUrl"], "https://script.example/macros/s/abc/exec");
    EXPECT_EQ(Db::settings()["sheetSecret"], "marigold");
}

TEST_F(BackupScreenTest, ProblemsAreSaidWithTheirReason) {
    BackupState backup;
    // A fresh database has no Sheet link, so the action ends with this error.
    backup.backUpNow();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !backup.busy(); }));
    EXPECT_EQ(toast(), "Problem: Enter the Google Sheet link (Web app URL) first");

    const QString notJson = m_dir.filePath(QStringLiteral("notes.json"));
    QFile file(notJson);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("shop notes, not a backup");
    file.close();
    Shell::instance().setNavigatorReady(true);
    // Plays the user saying Yes, as there is no window to show the question. The Shell outlives
    // the test, so the connection is cut afterwards.
    auto answer = QObject::connect(&Shell::instance(), &Shell::confirmRequested,
                                   [](int id) { Shell::instance().answer(id, true); });
    QCoro::waitFor(backup.runRestoreFile(notJson));
    QObject::disconnect(answer);
    Shell::instance().setNavigatorReady(false);
    // The first letter of "shop" cannot begin a JSON value, so reading stops at byte 1.
    EXPECT_EQ(toast(), "Problem: The file is not readable JSON (at byte 1)");
}

TEST_F(BackupScreenTest, TheWindowGoesOnWhileAFileIsRestored) {
    Db::transaction([](Db::Txn& txn) {
        for (int i = 0; i < 500; ++i)
            Db::put(txn, Db::expenses, std::nullopt, {{"category", "Rent"}, {"amount", i}});
    });
    const QString file = m_dir.filePath(QStringLiteral("shop_backup.json"));
    Db::exportAll(file);
    // Saved after the export, so there are 501 expenses now. The restore must take this one away
    // again, which is why 500 are expected at the end.
    Db::save(Db::expenses, {{"category", "Tea"}, {"amount", 20}});

    // The worker waits until the window has turned while the new data was being made, and has
    // seen a bill's save refused meanwhile (so nothing saved then is lost under the restore).
    QSemaphore seen;
    // The hook holds the worker until the ticker releases it, or for 20 seconds at most, so a save
    // that is never refused fails the test instead of hanging it. It refers to the local semaphore
    // and must be cleared before that goes out of scope.
    Db::setImportPauseForTests([&] { seen.tryAcquire(1, 20'000); });
    QString refused;
    QTimer ticker;
    // A zero interval fires on each turn of the event loop, so a tick during the restore proves
    // that the window's thread is not blocked.
    ticker.setInterval(0);
    BackupState backup;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        // Tries only while the restore runs, and stops after the first refusal.
        if (!refused.isEmpty() || !backup.busy()) return;
        try {
            Db::save(Db::expenses, {{"category", "Milk"}, {"amount", 30}});
        } catch (const UserError& e) {
            refused = e.message();
            seen.release();
        }
    });
    Shell::instance().setNavigatorReady(true);
    auto answer = QObject::connect(&Shell::instance(), &Shell::confirmRequested,
                                   [](int id) { Shell::instance().answer(id, true); });
    ticker.start();
    QCoro::waitFor(backup.runRestoreFile(file));
    ticker.stop();
    QObject::disconnect(answer);
    Shell::instance().setNavigatorReady(false);
    Db::setImportPauseForTests({});
    EXPECT_EQ(refused, "The data is being restored. Try again in a moment.");
    EXPECT_EQ(toast(), "Data restored");
    EXPECT_EQ(Db::all(Db::expenses).size(), 500u);
    EXPECT_FALSE(backup.busy());
    // Minus one is the progress when nothing is running.
    EXPECT_EQ(backup.progress(), -1);
}

TEST_F(BackupScreenTest, TheFolderLineSaysWhereAndWhen) {
    BackupState backup;
    EXPECT_FALSE(backup.folderOn());
    EXPECT_EQ(backup.folderLine(),
              "Off. When on, the data stays in the ZELMAR folder even if the app is removed.");
    // An empty result means the folder was turned on; otherwise it would carry a value and the
    // line below could not be expected.
    ASSERT_EQ(Vault::turnOn(), std::nullopt);
    EXPECT_EQ(backup.folderLine(), "Folder: " + Vault::path() + "\nLast saved: not yet");
    EXPECT_EQ(backup.lastBackupLine(), "No backup yet");
}

}  // namespace
