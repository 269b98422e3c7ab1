// zelmar-cli db stats, check and compact, on small files made for each case.
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "cli_support.h"
#include "db_commands.h"

using ::testing::HasSubstr;

namespace {

// An unopenable file reads as empty, the same as a file with no bytes. Where a file must not exist
// at all, the tests ask QFile::exists instead of relying on this.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Each test gets its own temporary folder with two databases: a copy of the damaged fixture and a
// small sound file written here. Compact rewrites its input, so it must only ever be given these
// copies and not the fixture itself.
class DbCommands : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QFile::copy(QStringLiteral(ZELMAR_FIXTURES "/damaged.db"), damagedPath()));
        // QFile::copy carries the source's permissions over, so a read-only fixture would give a
        // copy that compact could not write.
        QFile::setPermissions(damagedPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // The local QFile closes when SetUp returns, which flushes the lines to disk before a test
        // hands the path to a command.
        QFile sound(soundPath());
        ASSERT_TRUE(sound.open(QIODevice::WriteOnly));
        // After the header come three lines for two live records: variants 1 is written twice, and
        // the later line (qty 2) replaces the earlier one (qty 3). The stats test's numbers follow
        // from this.
        sound.write(
            "{\"version\":1,\"zelmar\":1}\n"
            "{\"key\":1,\"store\":\"products\",\"value\":{\"name\":\"Shirt\"}}\n"
            "{\"key\":1,\"store\":\"variants\",\"value\":{\"productId\":1,\"qty\":3}}\n"
            "{\"key\":1,\"store\":\"variants\",\"value\":{\"productId\":1,\"qty\":2}}\n");
    }
    std::string damaged() const {
        return m_dir.filePath(QStringLiteral("damaged.db")).toStdString();
    }
    QString damagedPath() const { return QString::fromStdString(damaged()); }
    QString soundPath() const { return m_dir.filePath(QStringLiteral("sound.db")); }
    std::string sound() const { return soundPath().toStdString(); }

    QTemporaryDir m_dir;
};

}  // namespace

TEST_F(DbCommands, StatsCountsRecordsLinesAndBytesWithoutWriting) {
    const auto run = zelmarCli({"db", "stats", sound()});
    EXPECT_EQ(run.code, 0);
    // The padding is matched exactly, so changing the column width of the stats table fails here.
    EXPECT_THAT(run.out, HasSubstr("products                     1"));
    // The header is not counted: 3 lines less 2 live records leaves 1 obsolete line, the first
    // write of variants 1.
    EXPECT_THAT(run.out, HasSubstr("Records: 2\nLines: 3\nObsolete lines: 1\n"));
    // Bytes is the size of the whole file, header included, measured here after the run.
    EXPECT_THAT(run.out, HasSubstr("Bytes: " + std::to_string(readAll(soundPath()).size())));
}

TEST_F(DbCommands, CheckPassesASoundFile) {
    const auto run = zelmarCli({"db", "check", sound()});
    EXPECT_EQ(run.code, 0) << run.out << run.err;
    EXPECT_THAT(run.out, HasSubstr("sound"));
}

TEST_F(DbCommands, CheckListsEveryProblemAndChangesNothing) {
    // Kept from before the run, so that the whole content can be compared afterwards and not just
    // its size.
    const QByteArray before = readAll(damagedPath());
    const auto run = zelmarCli({"db", "check", damaged()});
    EXPECT_EQ(run.code, 1);
    // The total matches the six messages expected below, so a new kind of check that also fires on
    // the fixture changes this number.
    EXPECT_THAT(run.out, HasSubstr("6 problems"));
    EXPECT_THAT(run.out, HasSubstr("line 4 can't be read"));
    EXPECT_THAT(run.out, HasSubstr("meta \"settings\" is not a map"));
    EXPECT_THAT(run.out, HasSubstr("meta \"sync\" is not a map"));
    EXPECT_THAT(run.out, HasSubstr("products 1 is not a map"));
    EXPECT_THAT(run.out, HasSubstr("sales 2 lacks date"));
    // Settings and sync are unusable in this file, yet INV-2 still counts as this device's bill:
    // the plain INV- numbering applies when neither can be read.
    EXPECT_THAT(run.out,
                HasSubstr("meta \"counter_invoice\" is 0, behind this device's bill INV-2"));
    EXPECT_EQ(readAll(damagedPath()), before);
    // This is where compact puts unreadable lines. Check has to report them without making the
    // file.
    EXPECT_FALSE(QFile::exists(damagedPath() + QStringLiteral(".unreadable")));
}

TEST_F(DbCommands, CompactRewritesAndSetsUnreadableLinesAside) {
    const auto run = zelmarCli({"db", "compact", damaged()});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("Compacted"));
    // The cut-off line is kept byte for byte with its newline, so whatever can still be read from
    // it by hand is not lost.
    EXPECT_EQ(readAll(damagedPath() + QStringLiteral(".unreadable")),
              "{\"key\":3,\"store\":\"sales\",\"val\n");
    const auto after = zelmarCli({"db", "stats", damaged()});
    EXPECT_THAT(after.out, HasSubstr("Lines: 5\nObsolete lines: 0\n"));
    const auto check = zelmarCli({"db", "check", damaged()});
    // Compacting is only expected to clear the unreadable line. The exit code is left unasserted,
    // since records that parse but are wrong, such as a sale without a date, are a different kind
    // of problem.
    EXPECT_THAT(check.out, Not(HasSubstr("can't be read")));
}

TEST_F(DbCommands, CompactSaysLinesWereSetAsideOnlyWhenItSetSomeAside) {
    const struct {
        QByteArray content;
        bool setAside;
    } cases[] = {
        {readAll(soundPath()), false},
        // A cut-off transaction is a problem that open mends, but sets nothing aside.
        {readAll(soundPath()) + "{\"key\":\"~txn\",\"value\":2}\n{\"key\":2,\"store\":\"a\",\"val",
         false},
        {readAll(damagedPath()), true},
    };
    // All cases share one path, so each must truncate the file and remove its .unreadable
    // companion before the next one starts.
    const QString path = m_dir.filePath(QStringLiteral("case.db"));
    for (const auto& c : cases) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.content);
        // Closing flushes the content. Without it the command could open a file that is still
        // empty or partly written.
        file.close();
        const auto run = zelmarCli({"db", "compact", path.toStdString()});
        EXPECT_EQ(run.code, 0) << run.err;
        // Comparing two booleans tests both directions: the message must appear when lines were
        // set aside and must be missing when none were.
        EXPECT_EQ(run.out.find("Unreadable lines were set aside") != std::string::npos, c.setAside)
            << run.out;
        QFile::remove(path + QStringLiteral(".unreadable"));
    }
}

TEST_F(DbCommands, CheckFindsSharedNumbersCountersBehindAndPiecesReturnedTwice) {
    const std::string header = "{\"version\":1,\"zelmar\":1}\n";
    // The date and the empty items list are there so that a bill adds no problem of its own; a
    // sale without a date is reported by check.
    auto bill = [](int key, const std::string& number) {
        return "{\"key\":" + std::to_string(key) +
               ",\"store\":\"sales\",\"value\":{\"invoiceNo\":\"" + number +
               "\",\"date\":\"2025-03-05\",\"items\":[]}}\n";
    };
    // The value is pasted in as raw JSON, so "2" becomes a number and "{\"device\":3}" a map. A
    // string value would need its own quotes.
    auto meta = [](const std::string& key, const std::string& value) {
        return "{\"key\":\"" + key + "\",\"store\":\"meta\",\"value\":" + value + "}\n";
    };
    // Bill 1, INV-1, sold two shirts; a note gives back `pieces` of them.
    const std::string sold =
        "{\"key\":1,\"store\":\"sales\",\"value\":{\"invoiceNo\":\"INV-1\",\"date\":"
        "\"2025-03-05\",\"items\":[{\"name\":\"Shirt\",\"size\":\"M\",\"qty\":2}]}}\n";
    auto note = [](std::int64_t key, const std::string& number, int saleId, int pieces) {
        return "{\"key\":" + std::to_string(key) +
               ",\"store\":\"credit_notes\",\"value\":{\"creditNoteNo\":\"" + number +
               "\",\"date\":\"2025-03-06\",\"invoiceNo\":\"INV-1\",\"saleId\":" +
               std::to_string(saleId) +
               ",\"items\":[{\"line\":0,\"qty\":" + std::to_string(pieces) + "}]}}\n";
    };
    // An exchange bill that spent note 1.
    auto exchange = [](int key, const std::string& number) {
        // The note is named by its number and also linked by creditNoteId, the key of the record
        // made by note(1, ...).
        return "{\"key\":" + std::to_string(key) +
               ",\"store\":\"sales\",\"value\":{\"invoiceNo\":\"" + number +
               "\",\"date\":\"2025-03-06\",\"items\":[],\"creditNoteNo\":\"CN-1\","
               "\"creditNoteId\":1}}\n";
    };
    // Only this device's numbers are held against its counter. With device 3, INV-3-4 equals the
    // counter of 4 and INV-9 is ignored; with the prefix ZM/, ZM/5 is ahead of 4 and INV-8 is
    // ignored. A counter that is not stored counts as 0. Returns are added up per bill line: 1 + 1
    // of 2 sold is in order, 2 + 1 is not.
    const struct {
        const char* what;
        std::string lines;
        std::vector<std::string> problems;  // none: sound
    } cases[] = {
        {"in step", bill(1, "INV-1") + bill(2, "INV-2") + meta("counter_invoice", "2"), {}},
        {"shared number",
         bill(1, "INV-1") + bill(2, "INV-2") + bill(3, "INV-1") + meta("counter_invoice", "2"),
         {"sales 1, 3 share the bill number INV-1"}},
        {"counter behind",
         bill(1, "INV-1") + bill(2, "INV-3") + meta("counter_invoice", "2"),
         {"meta \"counter_invoice\" is 2, behind this device's bill INV-3"}},
        {"other devices' bills do not count",
         bill(1, "INV-3-4") + bill(2, "INV-9") + meta("counter_invoice", "4") +
             meta("sync", "{\"device\":3}"),
         {}},
        {"the stored prefix",
         bill(1, "ZM/5") + bill(2, "INV-8") + meta("counter_invoice", "4") +
             meta("settings", "{\"invoicePrefix\":\"ZM/\"}"),
         {"meta \"counter_invoice\" is 4, behind this device's bill ZM/5"}},
        {"returns within the bill",
         sold + note(1, "CN-1", 1, 1) + note(3'000'000'001, "CN-3-1", 1, 1) +
             meta("counter_invoice", "1") + meta("counter_creditNote", "1"),
         {}},
        {"the same pieces returned on two devices",
         sold + note(1, "CN-1", 1, 2) + note(3'000'000'001, "CN-3-1", 1, 1) +
             meta("counter_invoice", "1") + meta("counter_creditNote", "1"),
         {"Bill INV-1 line 1 (Shirt M): 3 pieces returned of 2 sold, on CN-1, CN-3-1"}},
        {"a note whose bill is gone",
         note(1, "CN-1", 9, 1) + meta("counter_creditNote", "1"),
         {"credit note CN-1 is against bill INV-1 (sales 9), which is not stored"}},
        {"one note spent on two devices",
         sold + note(1, "CN-1", 1, 1) + meta("counter_creditNote", "1") +
             meta("counter_invoice", "3") + exchange(2, "INV-2") + exchange(3, "INV-3"),
         {"credit note CN-1 pays for 2 bills: INV-2, INV-3"}},
        {"credit note numbers",
         sold + note(1, "CN-2", 1, 1) + note(2, "CN-2", 1, 1) + meta("counter_invoice", "1"),
         {"credit_notes 1, 2 share the credit note number CN-2",
          "meta \"counter_creditNote\" is 0, behind this device's credit note CN-2"}},
    };
    const QString path = m_dir.filePath(QStringLiteral("bills.db"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray::fromStdString(header + c.lines));
        file.close();
        const auto run = zelmarCli({"db", "check", path.toStdString()});
        // Any problem at all gives 1, so the cases with an empty list also prove that nothing else
        // was reported.
        EXPECT_EQ(run.code, c.problems.empty() ? 0 : 1) << run.out;
        // Matching the bullet and the newline pins the whole line. Further problems in the same
        // output would not fail a case that already expects some.
        for (const auto& problem : c.problems)
            EXPECT_THAT(run.out, HasSubstr("  - " + problem + "\n"));
    }
}

// Exit code 2 means the command could not do its work, as opposed to 1 from check, which means it
// ran and found problems.
TEST_F(DbCommands, MissingFilesAndBadUseAreSaidPlainlyAndMakeNothing) {
    // The parent folder is missing too, so the check after the loop can tell whether a command
    // created it on the way to opening the file.
    const std::string missing = m_dir.filePath(QStringLiteral("nope/tillora.db")).toStdString();
    for (const char* command : {"stats", "check", "compact"}) {
        const auto run = zelmarCli({"db", command, missing});
        EXPECT_EQ(run.code, 2) << command;
        EXPECT_THAT(run.err, HasSubstr("There is no database file at")) << command;
    }
    EXPECT_FALSE(QDir(m_dir.filePath(QStringLiteral("nope"))).exists());
    // A folder exists at this path but is not a database file, so existence alone must not be
    // enough.
    EXPECT_EQ(zelmarCli({"db", "stats", m_dir.path().toStdString()}).code, 2);
    const auto bad = zelmarCli({"db", "frobnicate"});
    EXPECT_EQ(bad.code, 2);
    EXPECT_THAT(bad.err, HasSubstr("Usage: zelmar-cli"));
    EXPECT_EQ(zelmarCli({}).code, 2);
}

// The application object is made before the first test and outlives the last one, as Qt's
// event-driven classes expect. InitGoogleTest then takes its own flags out of argv.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
