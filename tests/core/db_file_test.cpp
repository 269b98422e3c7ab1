// The database file: exact lines, lenient reading, the rewrite rule, and crash safety at every
// byte of the last transactions.
#include <gmock/gmock.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "db_file.h"
#include "settings.h"
#include "test_support.h"

namespace {

using Snapshot = std::map<std::string, std::map<Key, Record>>;

// Stores without records are left out, so a store whose records were all deleted compares equal to
// one that never existed.
Snapshot snapshot(const RecordFile& file) {
    Snapshot s;
    for (const auto& [name, data] : file.stores())
        if (!data.records.empty()) s[name] = data.records;
    return s;
}

// A file that cannot be opened reads as empty, so a comparison with this result cannot tell a
// missing file from an empty one.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The old content is replaced, and the bytes are flushed when the QFile closes at the end of the
// scope. A failed ASSERT_TRUE leaves only this helper; the calling test runs on.
void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Blank lines are dropped, so the closing newline adds no entry. The header and the "~txn" markers
// do count here, unlike in lineCount().
QStringList lines(const QString& path) {
    return QString::fromUtf8(readAll(path)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

Record rec(std::initializer_list<std::pair<const char*, Record>> fields) {
    Record r = Record::object();
    for (const auto& [k, v] : fields)
        r[k] = v;
    return r;
}

}  // namespace

using DbFileTest = FreshDb;

// A lone change is written as a bare line, while two changes in one transaction follow a "~txn"
// marker whose value, 2, is the number of lines that belong to it.
TEST_F(DbFileTest, WritesTheHeaderAndOneLinePerChangedRecord) {
    Db::save(Db::products, rec({{"name", "Shirt"}, {"gst", -1}, {"price", 5.0}}));
    Db::transaction([](Db::Txn& txn) {
        Db::del(txn, Db::products, 1);
        Db::putMeta(txn, "counter_invoice", 3);
    });
    EXPECT_THAT(lines(path()),
                ::testing::ElementsAre(
                    R"({"version":1,"zelmar":1})",
                    R"({"key":1,"store":"products","value":{"name":"Shirt","gst":-1,"price":5.0}})",
                    R"({"key":"~txn","value":2})", R"({"key":1,"deleted":true,"store":"products"})",
                    R"({"key":"counter_invoice","store":"meta","value":3})"));
}

TEST_F(DbFileTest, ReadsAnotherEnginesFileWhereTheLastLineWins) {
    writeAll(path(),
             "{\"version\":1,\"sembast\":1}\n"
             "{\"key\":1,\"store\":\"sales\",\"value\":{\"invoiceNo\":\"INV-1\"}}\n"
             "{\"key\":2,\"store\":\"sales\",\"value\":{\"invoiceNo\":\"INV-2\"}}\n"
             "{\"key\":1,\"store\":\"sales\",\"value\":{\"invoiceNo\":\"INV-1b\"}}\n"
             "{\"key\":2,\"deleted\":true,\"store\":\"sales\"}\n"
             "{\"key\":\"settings\",\"store\":\"meta\",\"value\":{\"shopName\":\"Z\",\"gstFilled\":"
             "true}}\n"
             "{\"key\":5,\"value\":\"default store\"}\n");
    const QByteArray before = readAll(path());
    reopen();
    EXPECT_EQ(Db::all(Db::sales).size(), 1u);
    EXPECT_EQ(Db::get(Db::sales, 1).value()["invoiceNo"], "INV-1b");
    EXPECT_EQ(Db::settings()["shopName"], "Z");
    // The header is not counted; the deletion and the line that names no store are. Keys 1 and 2
    // each have one line overtaken by a later one, which makes two obsolete lines; the deletion
    // itself adds none.
    EXPECT_EQ(Db::file().lineCount(), 6);
    EXPECT_EQ(Db::file().obsoleteCount(), 2);
    EXPECT_TRUE(Db::file().problems().empty());
    EXPECT_EQ(readAll(path()), before);  // 2 obsolete lines: below the rewrite rule, untouched

    // A deleted key is gone for good, but automatic keys do not reuse it.
    EXPECT_EQ(Db::save(Db::sales, rec({{"invoiceNo", "INV-3"}})), 3);
}

TEST_F(DbFileTest, RewritesWhenMoreThanFiveLinesAndAFifthAreObsolete) {
    for (int i = 1; i <= 20; ++i)
        Db::save(Db::variants, rec({{"qty", i}}));
    // Obsolete lines: 5 of 25 is not more than five; the 6th (6 of 26) triggers the rewrite.
    for (int i = 0; i < 5; ++i)
        Db::save(Db::variants, rec({{"id", 1}, {"qty", 100 + i}}));
    EXPECT_EQ(Db::file().obsoleteCount(), 5);
    // The header and 25 record lines: 20 inserts and 5 replacements of key 1.
    EXPECT_EQ(lines(path()).size(), 26);
    Db::save(Db::variants, rec({{"id", 1}, {"qty", 200}}));
    EXPECT_EQ(Db::file().obsoleteCount(), 0);
    // After the rewrite the header and one line for each of the 20 live records remain.
    EXPECT_EQ(lines(path()).size(), 21);
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath(QStringLiteral("~tillora.db"))));
    // Reading the file again shows that the rewritten file, not just the memory, holds the last
    // value.
    reopen();
    EXPECT_EQ(Db::get(Db::variants, 1).value()["qty"], 200);
    EXPECT_EQ(Db::all(Db::variants).size(), 20u);
}

TEST_F(DbFileTest, MarkersDoNotCountTowardsTheRewriteRule) {
    for (int i = 0; i < 10; ++i)
        Db::transaction([&](Db::Txn& txn) {
            txn.set(Db::sales, Key{std::int64_t{100 + i}}, rec({{"n", i}}));
            txn.set(Db::sales, Key{std::int64_t{200 + i}}, rec({{"n", i}}));
        });
    // Ten transactions of two changes give 20 counted lines; the file has 31 with the header and
    // ten markers. Were markers counted as obsolete, 10 of 30 would pass the rule and start a
    // rewrite.
    EXPECT_EQ(Db::file().lineCount(), 20);
    EXPECT_EQ(Db::file().obsoleteCount(), 0);
    EXPECT_EQ(lines(path()).size(), 31);
}

// The two bad lines differ: one is broken JSON, the other valid JSON that is not an object. Both
// stand before a good line, so reading has to go on past them and not stop as at a torn end.
TEST_F(DbFileTest, UnreadableLinesAreSkippedSetAsideAndRewritten) {
    writeAll(path(),
             "{\"version\":1,\"zelmar\":1}\n"
             "{\"key\":1,\"store\":\"sales\",\"value\":{\"invoiceNo\":\"INV-1\"}}\n"
             "{\"key\":2,\"store\":\"sales\",\"val\n"
             "[1,2,3]\n"
             "{\"key\":3,\"store\":\"sales\",\"value\":{\"invoiceNo\":\"INV-3\"}}\n");
    reopen();
    EXPECT_EQ(Db::all(Db::sales).size(), 2u);
    // The header and two records are left: bad lines cause a rewrite even with no obsolete lines.
    // The dropped text goes unchanged and in order to the ".unreadable" file.
    EXPECT_EQ(lines(path()).size(), 3);
    EXPECT_THAT(lines(path() + QStringLiteral(".unreadable")),
                ::testing::ElementsAre("{\"key\":2,\"store\":\"sales\",\"val", "[1,2,3]"));
    reopen();
    EXPECT_TRUE(Db::file().problems().empty());
}

TEST_F(DbFileTest, AMissingOrWrongHeaderKeepsTheRecordsAndIsMended) {
    const std::vector<std::pair<const char*, QByteArray>> cases{
        {"no header", "{\"key\":1,\"store\":\"sales\",\"value\":{\"a\":1}}\n"},
        {"header not JSON", "garbage\n{\"key\":1,\"store\":\"sales\",\"value\":{\"a\":1}}\n"},
        {"format value 2",
         "{\"version\":1,\"zelmar\":2}\n{\"key\":1,\"store\":\"sales\",\"value\":{\"a\":1}}\n"},
        {"no format word",
         "{\"version\":1}\n{\"key\":1,\"store\":\"sales\",\"value\":{\"a\":1}}\n"},
    };
    for (const auto& [what, content] : cases) {
        writeAll(path(), content);
        // The problem has to be looked for read-only and before reopen(), which mends the header.
        // In the first case the top line is itself a record and must still be read as one.
        auto file = RecordFile::open(path(), RecordFile::Mode::ReadOnly);
        EXPECT_FALSE(file->problems().empty()) << what;
        file.reset();
        reopen();
        EXPECT_EQ(Db::all(Db::sales).size(), 1u) << what;
        EXPECT_EQ(lines(path()).first(), R"({"version":1,"zelmar":1})") << what;
    }
}

// A header naming a codec must stop the opening. Treated like other unreadable lines, the encoded
// ones would be set aside and the file rewritten without them.
TEST_F(DbFileTest, AnEncodedFileIsRefusedAndLeftAlone) {
    const QByteArray content = "{\"version\":1,\"sembast\":1,\"codec\":\"x\"}\nq83vEjd==\n";
    writeAll(path(), content);
    EXPECT_THROW(Db::open(path()), OpenError);
    EXPECT_EQ(readAll(path()), content);
}

TEST_F(DbFileTest, ReadOnlyNeverWritesAndMissingFilesAreNotMade) {
    const QString missing = m_dir.filePath(QStringLiteral("none/tillora.db"));
    EXPECT_THROW(RecordFile::open(missing, RecordFile::Mode::ReadOnly), OpenError);
    EXPECT_FALSE(QFileInfo::exists(missing));

    writeAll(path(),
             "{\"version\":1,\"zelmar\":1}\n{\"key\":1,\"store\":\"a\",\"value\":1}\nbad\n");
    const QByteArray before = readAll(path());
    // The bad line is reported, but the rewrite that opening for work would do must not happen.
    auto file = RecordFile::open(path(), RecordFile::Mode::ReadOnly);
    EXPECT_EQ(file->problems().size(), 1u);
    EXPECT_EQ(readAll(path()), before);
}

TEST_F(DbFileTest, OpeningMakesTheFolderAndTheFile) {
    const QString nested = m_dir.filePath(QStringLiteral("a/b/tillora.db"));
    Db::open(nested);
    EXPECT_EQ(readAll(nested), "{\"version\":1,\"zelmar\":1}\n");
}

// Cuts the file at every byte of its last transactions, as a crash or power cut would, and
// checks that each cut opens to exactly the state after some whole number of transactions.
TEST_F(DbFileTest, ACrashAtAnyByteLeavesAWholeNumberOfTransactions) {
    // Enough live lines that the counters' obsolete lines do not start a rewrite meanwhile.
    Db::transaction([](Db::Txn& txn) {
        for (int i = 0; i < 150; ++i)
            Db::put(txn, Db::expenses, std::nullopt, rec({{"amount", i}}));
    });
    joinAs(3);  // so writes also draw keys and journal entries
    Db::saveSettings(rec({{"shopName", "Cut Test"}}));
    std::vector<std::int64_t> ends;
    std::vector<Snapshot> states;
    // The two lists grow in step: states[i] is the content when the file was ends[i] bytes long.
    auto remember = [&] {
        ends.push_back(Db::file().byteCount());
        states.push_back(snapshot(Db::file()));
    };
    remember();
    // Devanagari characters take three bytes each in UTF-8, so some cuts fall inside a character.
    const auto product =
        Db::save(Db::products, rec({{"name", "Kurta \u0915\u0941\u0930\u094d\u0924\u093e"}}));
    remember();
    std::vector<std::int64_t> variants;
    for (int i = 0; i < 3; ++i) {
        variants.push_back(Db::save(Db::variants, rec({{"productId", product}, {"qty", 10}})));
        remember();
    }
    // A bill: invoice number, three stock changes, the sale, each journalled.
    Db::transaction([&](Db::Txn& txn) {
        const auto no = Db::nextCounter(txn, "invoice");
        for (const auto v : variants) {
            Record variant = txn.get(Db::variants, Key{v}).value();
            variant["qty"] = variant["qty"].get<double>() - 1.5;
            txn.set(Db::variants, Key{v}, variant);
        }
        Db::put(txn, Db::sales, std::nullopt, rec({{"invoiceNo", "INV-3-" + std::to_string(no)}}));
    });
    remember();
    Db::deleteRecord(Db::products, product);
    remember();
    Db::transaction([](Db::Txn& txn) { Db::putMeta(txn, "loginFails", rec({{"n", 1}})); });
    remember();
    // A rewrite would shorten the file, and the offsets remembered before it would no longer mark
    // transaction ends.
    ASSERT_TRUE(std::is_sorted(ends.begin(), ends.end())) << "a rewrite happened mid-test";

    const QByteArray full = readAll(path());
    ASSERT_EQ(full.size(), ends.back());
    const QString cutPath = m_dir.filePath(QStringLiteral("cut/tillora.db"));
    QDir().mkpath(QFileInfo(cutPath).absolutePath());

    for (std::int64_t cut = ends.front(); cut <= ends.back(); ++cut) {
        std::size_t whole = 0;
        // Finds the last state whose end is at or before the cut. With ends 100, 180 and 260, a
        // cut at 200 or at 180 gives index 1, and one at 179 gives 0: a transaction lacking just
        // its last byte does not count.
        while (whole + 1 < ends.size() && ends[whole + 1] <= cut)
            ++whole;
        writeAll(cutPath, full.left(cut));
        {
            // Read-only leaves the torn tail in place for the opening for work below, and the
            // inner scope closes this file before that.
            auto file = RecordFile::open(cutPath, RecordFile::Mode::ReadOnly);
            ASSERT_EQ(snapshot(*file), states[whole]) << "cut at byte " << cut;
        }
        // Opening for work mends the tail, and the next transaction lands on a clean line. That
        // costs two disk syncs, so it runs at the transaction boundaries and a spread of cuts.
        const bool nearEnd = std::any_of(ends.begin(), ends.end(), [&](std::int64_t end) {
            return cut >= end - 2 && cut <= end + 2;
        });
        if (!nearEnd && cut % 41 != 0) continue;
        auto file = RecordFile::open(cutPath);
        // Keys 77 and 78 are among the 150 expenses, so this replaces two records. Two changes
        // also make the commit write a marker, the case a leftover tail could spoil.
        file->commit({Change{"expenses", Key{std::int64_t{77}}, rec({{"amount", 1}})},
                      Change{"expenses", Key{std::int64_t{78}}, rec({{"amount", 2}})}});
        file.reset();
        auto reread = RecordFile::open(cutPath, RecordFile::Mode::ReadOnly);
        Snapshot expected = states[whole];
        expected["expenses"][Key{std::int64_t{77}}] = rec({{"amount", 1}});
        expected["expenses"][Key{std::int64_t{78}}] = rec({{"amount", 2}});
        ASSERT_EQ(snapshot(*reread), expected) << "write after a cut at byte " << cut;
        // No problems means that the torn tail was removed, not left behind as an unreadable line
        // or joined to the new marker.
        ASSERT_TRUE(reread->problems().empty()) << "cut at byte " << cut;
    }
}
