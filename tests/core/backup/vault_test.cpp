// The data folder over simulated days: saves, daily copies, another installation's copy, restore,
// the turning-on steps, and a save that runs while the counter keeps writing.
#include <future>

#include <gmock/gmock.h>
#include <QCoroTask>
#include <QDir>
#include <QFile>

#include "backup/backup.h"
#include "backup/vault.h"
#include "errors.h"
#include "test_support.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

void save() {
    QCoro::waitFor(Vault::saveNow());
}

// Returns nothing both for a file that can't be opened and for one that doesn't parse: the last
// argument makes parse() return a discarded value instead of throwing.
std::optional<Record> readJson(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = f.readAll();
    const Record doc = Record::parse(bytes.begin(), bytes.end(), nullptr, false);
    return doc.is_discarded() ? std::nullopt : std::optional<Record>(doc);
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Builds a copy as another installation would have left it: this database's export with a given
// time and install id, and `sales` bills numbered from 1. The bills need whole-number ids, as the
// import refuses records without them. The other stores come from the open database, so in a fresh
// one the copy has no products.
QByteArray copyFrom(const char* install, const char* exportedAt, int sales) {
    Record doc = Db::exportAll();
    doc["exportedAt"] = exportedAt;
    doc["sales"] = Record::array();
    for (int i = 1; i <= sales; ++i)
        doc["sales"].push_back({{"invoiceNo", "OLD-" + std::to_string(i)}, {"id", i}});
    doc["install"] = install;
    return QByteArray::fromStdString(doc.dump());
}

// Stands in for the screens: replies with a preset answer without suspending and keeps what it was
// shown, so a test can check the wording and the number of questions. Title and text are joined
// with " | " into one string.
class FakePrompts : public Vault::Prompts {
public:
    bool alive() const override { return true; }
    QCoro::Task<bool> ask(QString title, QString text) override {
        questions.push_back(title + QStringLiteral(" | ") + text);
        co_return answer;
    }
    void show(QString note) override { notes.push_back(note); }

    bool answer = false;
    QStringList questions;
    QStringList notes;
};

}  // namespace

class VaultTest : public FreshDb {
protected:
    void SetUp() override {
        FreshDb::SetUp();
        Vault::start(folder());
    }
    // Drops the pause hook before the base class cleans up. The hook refers to local variables of
    // its test, so a save running it later would use objects that are gone.
    void TearDown() override {
        Vault::setWritePauseForTests(nullptr);
        FreshDb::TearDown();
    }
    QString folder() const { return m_dir.filePath(QStringLiteral("Documents/ZELMAR")); }
    QString file(const QString& name) const { return folder() + QLatin1Char('/') + name; }
    QString current() const { return file(QStringLiteral("zelmar-data.json")); }
    // An empty `sub` lists the data folder itself. Sorting by name is sorting by date here,
    // because the names carry the date as year-month-day.
    QStringList names(const QString& sub, const QString& pattern) const {
        return QDir(file(sub)).entryList({pattern}, QDir::Files, QDir::Name);
    }
    // 86,400,000 ms: the same time of day on the next date, for example from 16:07 on 5 March to
    // 16:07 on 6 March.
    static void nextDay() { Clock::advance(24 * 3600 * 1000); }
};

TEST_F(VaultTest, TheFirstSaveWritesTheCurrentCopyAndNoDailyOne) {
    EXPECT_EQ(Vault::path(), folder());
    ASSERT_EQ(Vault::turnOn(), std::nullopt);
    Db::save(Db::products, {{"name", "Shirt"}});
    save();

    Record expected = Db::exportAll();
    const Record state = *Db::getMeta("vault");
    expected["install"] = state["install"];
    EXPECT_EQ(readJson(current()), expected);
    EXPECT_FALSE(QFile::exists(current() + QStringLiteral(".tmp")));
    EXPECT_FALSE(QDir(file(QStringLiteral("daily"))).exists());
    EXPECT_EQ(Vault::lastSaved(), QStringLiteral("2025-03-05T16:07:00.000"));
    EXPECT_EQ(Vault::lastError(), std::nullopt);
    EXPECT_EQ(state["on"], true);
    EXPECT_EQ(state["asked"], true);
    EXPECT_EQ(state["day"], "2025-03-05");
    EXPECT_THAT(textOf(state["install"]).toStdString(), ::testing::MatchesRegex("[0-9]+-[0-9]+"));
}

TEST_F(VaultTest, ChangesScheduleOneSaveOnlyWhileOn) {
    Db::save(Db::products, {{"name", "off"}});
    EXPECT_FALSE(Vault::saveScheduled());
    ASSERT_EQ(Vault::turnOn(), std::nullopt);
    QCoro::waitFor(Vault::_flush());
    EXPECT_FALSE(QFile::exists(current())) << "nothing changed, so nothing to save";

    Db::save(Db::products, {{"name", "on"}});
    EXPECT_TRUE(Vault::saveScheduled());
    QCoro::waitFor(Vault::_flush());
    EXPECT_TRUE(QFile::exists(current()));

    // Changes that sync brings raise the tick instead of going through a local write.
    Vault::turnOff();
    ASSERT_EQ(Vault::turnOn(), std::nullopt);
    EXPECT_FALSE(Vault::saveScheduled());
    Db::tick().raise();
    EXPECT_TRUE(Vault::saveScheduled());

    Vault::turnOff();
    EXPECT_FALSE(Vault::saveScheduled());
    Db::save(Db::products, {{"name", "off again"}});
    EXPECT_FALSE(Vault::saveScheduled());
    // The default is true, so a record without an `on` member would fail here too.
    EXPECT_EQ(Db::getMeta("vault")->value("on", true), false);
}

// The first save of a new day keeps the copy of the day before. On 6 March that is the one from 5
// March; the second save that day adds none; on 7 March the copy from 6 March follows. The last
// day itself has just the current copy.
TEST_F(VaultTest, SavesOnThreeDaysKeepTheFirstTwoDaysAsDailyCopies) {
    ASSERT_EQ(Vault::turnOn(), std::nullopt);
    save();
    nextDay();
    save();
    save();
    nextDay();
    save();
    EXPECT_THAT(names(QStringLiteral("daily"), QStringLiteral("*")),
                ElementsAre("zelmar-2025-03-05.json", "zelmar-2025-03-06.json"));
    EXPECT_EQ((*readJson(file(QStringLiteral("daily/zelmar-2025-03-05.json"))))["exportedAt"],
              "2025-03-05T16:07:00.000");
}

// The save after the day change adds 2025-03-05 to the ten February files, which makes eleven.
// Keeping seven drops the four oldest, 1 to 4 February.
TEST_F(VaultTest, ADayChangeWithTenDailyFilesLeavesTheSevenNewest) {
    for (int day = 1; day <= 10; ++day)
        writeFile(file(QStringLiteral("daily/zelmar-2025-02-%1.json").arg(day, 2, 10, QChar('0'))),
                  "{}");
    ASSERT_EQ(Vault::turnOn(), std::nullopt);
    save();
    nextDay();
    save();
    EXPECT_THAT(
        names(QStringLiteral("daily"), QStringLiteral("*")),
        ElementsAre("zelmar-2025-02-05.json", "zelmar-2025-02-06.json", "zelmar-2025-02-07.json",
                    "zelmar-2025-02-08.json", "zelmar-2025-02-09.json", "zelmar-2025-02-10.json",
                    "zelmar-2025-03-05.json"));
}

TEST_F(VaultTest, AnotherInstallationsCopyIsSetAsideOncePerRun) {
    // The install id 111-1 isn't this installation's, so the first save of the run has to put the
    // copy aside, under the clock's date and time, and write its own in its place.
    writeFile(current(), copyFrom("111-1", "2024-12-01T10:00:00.000", 4));
    ASSERT_EQ(Vault::turnOn(), std::nullopt);
    save();
    EXPECT_THAT(names(QString(), QStringLiteral("old-*")),
                ElementsAre("old-2025-03-05-16-07-00.json"));
    EXPECT_EQ((*readJson(file(QStringLiteral("old-2025-03-05-16-07-00.json"))))["install"],
              "111-1");
    EXPECT_EQ((*readJson(current()))["install"], (*Db::getMeta("vault"))["install"]);

    // Later saves of the same run no longer compare the ids.
    writeFile(current(), copyFrom("222-2", "2024-12-02T10:00:00.000", 1));
    // A minute later a second copy set aside would get its own name, ending in 16-08-00, so a
    // count of one shows that 222-2 was simply overwritten.
    Clock::advance(60 * 1000);
    save();
    EXPECT_EQ(names(QString(), QStringLiteral("old-*")).size(), 1);

    // A new run compares again; an unreadable copy counts as foreign.
    writeFile(current(), "{ not json");
    Vault::start(folder());
    save();
    EXPECT_THAT(names(QString(), QStringLiteral("old-*")),
                ElementsAre("old-2025-03-05-16-07-00.json", "old-2025-03-05-16-08-00.json"));
}

TEST_F(VaultTest, RestoreTakesTheNewestReadableCopyWhenTheCurrentOneIsDamaged) {
    EXPECT_EQ(Vault::backupInfo(), std::nullopt);
    try {
        Vault::restore();
        ADD_FAILURE() << "restored from nothing";
    } catch (const UserError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("No data found in the phone folder"));
    }
    // Four candidates: 1 March with two bills, 2 March with three, 3 March that is readable but of
    // another app, and the current one cut to 100 bytes so that it no longer parses. The newest
    // usable one is 2 March, hence three bills.
    writeFile(file(QStringLiteral("daily/zelmar-2025-03-01.json")),
              copyFrom("1-1", "2025-03-01T20:00:00.000", 2));
    writeFile(file(QStringLiteral("old-2025-03-02-09-00-00.json")),
              copyFrom("1-1", "2025-03-02T09:00:00.000", 3));
    writeFile(file(QStringLiteral("daily/zelmar-2025-03-03.json")), "{\"app\":\"other\"}");
    writeFile(current(), copyFrom("1-1", "2025-03-04T09:00:00.000", 9).left(100));

    const auto info = Vault::backupInfo();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->at, QStringLiteral("2025-03-02T09:00:00.000"));
    EXPECT_EQ(info->bills, 3);
    EXPECT_EQ(info->products, 0);
    Vault::restore();
    EXPECT_EQ(Db::all(Db::sales).size(), 3u);
}

TEST_F(VaultTest, TheCurrentCopyStaysCompleteWhileASaveRunsAlongsideNewWrites) {
    ASSERT_EQ(Vault::turnOn(), std::nullopt);
    for (int i = 1; i <= 300; ++i)
        Db::save(Db::sales, {{"invoiceNo", "INV-" + std::to_string(i)}});
    save();
    const auto first = readJson(current());
    ASSERT_TRUE(first);

    Db::save(Db::products, {{"name", "Shirt"}});
    Record expected = Db::exportAll();
    expected["install"] = (*Db::getMeta("vault"))["install"];

    std::promise<void> reached, release;
    // The hook signals that the worker has arrived and holds it until the test lets go. It may run
    // just once, as a promise throws when its value is set twice.
    Vault::setWritePauseForTests([&] {
        reached.set_value();
        release.get_future().wait();
    });
    auto saving = Vault::saveNow();
    // Blocks this thread, so the hook has to run on another one; otherwise neither would get
    // further.
    reached.get_future().wait();
    // The worker has opened the new copy but not written it: the old one is whole on disk.
    EXPECT_EQ(readJson(current()), first);
    // A change, a deletion and a new record while the copy is being written. None may show up in
    // it: `expected`, built before, still has the Shirt (product 1) and the old sale 5.
    Db::save(Db::sales, {{"id", 5}, {"invoiceNo", "changed"}});
    Db::deleteRecord(Db::products, 1);
    Db::save(Db::sales, {{"invoiceNo", "after"}});
    // Must come before waitFor(), or the worker and this thread would wait for each other.
    release.set_value();
    QCoro::waitFor(std::move(saving));

    EXPECT_EQ(readJson(current()), expected) << "the copy is the data as the save began";
    EXPECT_TRUE(Vault::saveScheduled()) << "the writes during the save lead to another one";
}

TEST_F(VaultTest, AFolderThatCannotBeWrittenIsReported) {
    writeFile(m_dir.filePath(QStringLiteral("blocked")), "a file, not a folder");
    // A folder can't be made below a plain file. turnOn() returns the message instead of throwing,
    // and the vault stays off but counts as asked.
    Vault::start(m_dir.filePath(QStringLiteral("blocked/ZELMAR")));
    EXPECT_EQ(Vault::turnOn(), QStringLiteral("Could not make the folder ") +
                                   m_dir.filePath(QStringLiteral("blocked/ZELMAR")));
    EXPECT_FALSE(Vault::on());
    EXPECT_TRUE(Vault::asked());

    Vault::start(folder());
    ASSERT_EQ(Vault::turnOn(), std::nullopt);
    save();
    // Now the folder is lost while the vault is on. The save doesn't throw; the reason is left in
    // lastError().
    QDir(folder()).removeRecursively();
    writeFile(folder(), "now a file");
    save();
    EXPECT_THAT(Vault::lastError().value_or(QString()).toStdString(),
                HasSubstr("Could not make the folder"));
}

TEST_F(VaultTest, AfterReinstallingTheFirstOpenOffersTheOldData) {
    const struct {
        bool answer;
        std::size_t sales;
        QStringList notes;
    } cases[] = {
        {false, 0, {QStringLiteral("Data is now kept in Documents \u203A ZELMAR")}},
        {true,
         2,
         {QStringLiteral("Data restored from the ZELMAR folder"),
          QStringLiteral("Data is now kept in Documents \u203A ZELMAR")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        // Written again for each case with a foreign install id. Opening a new database while the
        // folder stays is what a reinstall looks like to the vault.
        writeFile(current(), copyFrom("old-install", "2025-03-01T18:30:00.000", 2));
        Db::open(m_dir.filePath(QStringLiteral("reinstalled-%1.db").arg(c.answer)));
        Vault::start(folder());
        auto prompts = std::make_shared<FakePrompts>();
        prompts->answer = c.answer;
        QCoro::waitFor(Vault::phoneFolderFirstOpen(prompts));
        ASSERT_EQ(prompts->questions.size(), 1);
        // The stored time 18:30 is shown as 06:30 PM, and the counts come from the copy that was
        // found. Saying no leaves the app without sales, saying yes brings in both; the vault is
        // on either way.
        EXPECT_EQ(prompts->questions[0],
                  QStringLiteral("Old data found | The ZELMAR folder has shop data saved on 01 Mar "
                                 "2025, 06:30 PM: 2 bills, 0 products.\n\nBring it back into the "
                                 "app?"));
        EXPECT_EQ(prompts->notes, c.notes);
        EXPECT_EQ(Db::all(Db::sales).size(), c.sales);
        EXPECT_TRUE(Vault::on());

        // Once per installation.
        QCoro::waitFor(Vault::phoneFolderFirstOpen(prompts));
        EXPECT_EQ(prompts->questions.size(), 1);
    }
}

TEST_F(VaultTest, TurningOnWithoutAWritableFolderSaysSoAndAsksNothing) {
    writeFile(m_dir.filePath(QStringLiteral("blocked")), "a file, not a folder");
    Vault::start(m_dir.filePath(QStringLiteral("blocked/ZELMAR")));
    auto prompts = std::make_shared<FakePrompts>();
    EXPECT_FALSE(QCoro::waitFor(Vault::phoneFolderOn(prompts)));
    // Expects a single note, the folder error with a hint added, as the caller otherwise learns no
    // more than false.
    EXPECT_THAT(prompts->notes,
                ElementsAre(QStringLiteral("Could not make the folder ") +
                            m_dir.filePath(QStringLiteral("blocked/ZELMAR")) +
                            QStringLiteral(". You can turn it on later in Backup.")));
    EXPECT_TRUE(prompts->questions.isEmpty());
}
