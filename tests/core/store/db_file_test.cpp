// The database file: exact lines, lenient reading, the rewrite rule, and crash safety at every
// byte of the last transactions.
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include <gmock/gmock.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "errors.h"
#include "store/db_file.h"
#include "store/settings.h"
#include "test_support.h"

namespace {

using Snapshot = std::map<std::string, std::map<Key, Record>>;

Snapshot snapshot(const RecordFile& file) {
    Snapshot s;
    for (const auto& [name, data] : file.stores())
        if (!data.records.empty()) s[name] = data.records;
    return s;
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QStringList lines(const QString& path) {
    return QString::fromUtf8(readAll(path)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

Record rec(std::initializer_list<std::pair<const char*, Record>> fields) {
    Record r = Record::object();
    for (const auto& [k, v] : fields)
        r[k] = v;
    return r;
}

// JSON texts of values whose written form is easy to get wrong, by what they try.
const std::vector<std::pair<const char*, std::string>>& valueTexts() {
    static const std::vector<std::pair<const char*, std::string>> values{
        {"whole and real", R"({"a":5,"b":5.0,"c":-3,"d":0.1,"e":1.5e300})"},
        {"signed zero", R"({"a":-0,"b":-0.0,"c":[-0,0]})"},
        {"minus zero in texts", R"({"a":"x:-0","b":"[-0]","c":"2025-03-05","d":-0.5})"},
        {"real forms", R"({"a":1E2,"b":1.50,"c":0.1e1,"d":1e-400,"e":5e-324})"},
        {"past int64", R"({"a":18446744073709551615,"b":9223372036854775808})"},
        {"past uint64", R"({"a":123456789012345678901})"},
        {"escapes", R"({"a":"\u00e9\/\u0041","b":"tab\tline\n\u001f\u0000","c":"\ud83d\ude00"})"},
        {"raw text", "{\"a\":\"Kurta \xe0\xa4\x95\xe0\xa5\x81\xe0\xa4\xb0\",\"b\":\"\x7f\"}"},
        {"quotes and backslashes", R"({"a \"b\"":"c:\\d","":"","\\":["\""]})"},
        {"repeated name", R"({"a":1,"b":2,"a":3})"},
        {"spaces", "{ \"a\" : [ 1 , 2 ] ,\t\"b\" : { } }"},
        {"nesting", R"({"a":[[[]],[{"b":[null,true,false]}]],"c":{}})"},
        {"not a map", R"([1,"two",3.0])"},
        {"text", R"("just text")"},
        {"money", R"({"price":1299.0,"tax":64.95,"total":0.07,"rate":12,"qty":-2.5})"},
    };
    return values;
}

}  // namespace

using DbFileTest = FreshDb;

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
    EXPECT_EQ(lines(path()).size(), 26);
    Db::save(Db::variants, rec({{"id", 1}, {"qty", 200}}));
    EXPECT_EQ(Db::file().obsoleteCount(), 0);
    EXPECT_EQ(lines(path()).size(), 21);
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath(QStringLiteral("~tillora.db"))));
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
    EXPECT_EQ(Db::file().lineCount(), 20);
    EXPECT_EQ(Db::file().obsoleteCount(), 0);
    EXPECT_EQ(lines(path()).size(), 31);
}

TEST_F(DbFileTest, UnreadableLinesAreSkippedSetAsideAndRewritten) {
    writeAll(path(),
             "{\"version\":1,\"zelmar\":1}\n"
             "{\"key\":1,\"store\":\"sales\",\"value\":{\"invoiceNo\":\"INV-1\"}}\n"
             "{\"key\":2,\"store\":\"sales\",\"val\n"
             "[1,2,3]\n"
             "{\"key\":3,\"store\":\"sales\",\"value\":{\"invoiceNo\":\"INV-3\"}}\n");
    reopen();
    EXPECT_EQ(Db::all(Db::sales).size(), 2u);
    EXPECT_EQ(lines(path()).size(), 3);
    EXPECT_THAT(lines(path() + QStringLiteral(".unreadable")),
                ::testing::ElementsAre("{\"key\":2,\"store\":\"sales\",\"val", "[1,2,3]"));
    reopen();
    EXPECT_TRUE(Db::file().problems().empty());
}

// /dev/full fails every write with "no space left", as a full disk does.
TEST_F(DbFileTest, AFileThatNeedsMendingOnAFullDiskSaysSoAndStaysAsItWas) {
    if (!QFileInfo::exists(QStringLiteral("/dev/full"))) GTEST_SKIP() << "no /dev/full here";
    const QByteArray content =
        "{\"version\":1,\"zelmar\":1}\n"
        "{\"key\":1,\"store\":\"sales\",\"value\":{\"invoiceNo\":\"INV-1\"}}\n"
        "not a line\n";
    for (const char* full : {"tillora.db.unreadable", "~tillora.db"}) {
        SCOPED_TRACE(full);
        writeAll(path(), content);
        const QString link = m_dir.filePath(QString::fromUtf8(full));
        ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), link));
        try {
            Db::open(path());
            ADD_FAILURE() << "opened";
        } catch (const OpenError& e) {
            EXPECT_THAT(e.message().toStdString(),
                        ::testing::HasSubstr("There is no room left on the disk to write"));
        }
        EXPECT_EQ(readAll(path()), content);
        QFile::remove(link);
        Db::open(path());
        EXPECT_EQ(Db::all(Db::sales).size(), 1u);
        EXPECT_EQ(lines(path() + QStringLiteral(".unreadable")), QStringList{"not a line"});
        QFile::remove(path() + QStringLiteral(".unreadable"));
    }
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
        auto file = RecordFile::open(path(), RecordFile::Mode::ReadOnly);
        EXPECT_FALSE(file->problems().empty()) << what;
        file.reset();
        reopen();
        EXPECT_EQ(Db::all(Db::sales).size(), 1u) << what;
        EXPECT_EQ(lines(path()).first(), R"({"version":1,"zelmar":1})") << what;
    }
}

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
    auto remember = [&] {
        ends.push_back(Db::file().byteCount());
        states.push_back(snapshot(Db::file()));
    };
    remember();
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
    ASSERT_TRUE(std::is_sorted(ends.begin(), ends.end())) << "a rewrite happened mid-test";

    const QByteArray full = readAll(path());
    ASSERT_EQ(full.size(), ends.back());
    const QString cutPath = m_dir.filePath(QStringLiteral("cut/tillora.db"));
    QDir().mkpath(QFileInfo(cutPath).absolutePath());

    for (std::int64_t cut = ends.front(); cut <= ends.back(); ++cut) {
        std::size_t whole = 0;
        while (whole + 1 < ends.size() && ends[whole + 1] <= cut)
            ++whole;
        writeAll(cutPath, full.left(cut));
        {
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
        file->commit({Change{"expenses", Key{std::int64_t{77}}, rec({{"amount", 1}})},
                      Change{"expenses", Key{std::int64_t{78}}, rec({{"amount", 2}})}});
        file.reset();
        auto reread = RecordFile::open(cutPath, RecordFile::Mode::ReadOnly);
        Snapshot expected = states[whole];
        expected["expenses"][Key{std::int64_t{77}}] = rec({{"amount", 1}});
        expected["expenses"][Key{std::int64_t{78}}] = rec({{"amount", 2}});
        ASSERT_EQ(snapshot(*reread), expected) << "write after a cut at byte " << cut;
        ASSERT_TRUE(reread->problems().empty()) << "cut at byte " << cut;
    }
}

namespace {

// The same value with the same types all through: nlohmann tells a signed zero from an unsigned
// one and a whole number from a real, which dump() alone would not show.
bool sameTyped(const Record& a, const Record& b) {
    if (a.type() != b.type()) return false;
    if (a.is_object()) {
        if (a.size() != b.size()) return false;
        auto ib = b.begin();
        for (auto ia = a.begin(); ia != a.end(); ++ia, ++ib)
            if (ia.key() != ib.key() || !sameTyped(ia.value(), ib.value())) return false;
        return true;
    }
    if (a.is_array()) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!sameTyped(a[i], b[i])) return false;
        return true;
    }
    return a == b && a.dump() == b.dump();
}

}  // namespace

// Each line is read as nlohmann::json reads it, whichever reader takes it, and a rewrite writes
// what nlohmann::json writes for it.
TEST_F(DbFileTest, ReadsAndRewritesEveryValueAsNlohmannJsonDoes) {
    const auto& values = valueTexts();
    const std::vector<std::pair<const char*, std::string>> shapes{
        {"usual", R"({"key":K,"store":"s","value":V})"},
        {"reordered", R"({"value":V,"store":"s","key":K})"},
        {"spaced", R"( { "key" : K , "store" : "s" , "value" : V } )"},
        {"value twice", R"({"key":K,"store":"s","value":[],"value":V})"},
        {"escaped name", R"({"k\u0065y":K,"store":"s","v\u0061lue":V})"},
        {"escaped store", R"({"key":K,"store":"\u0073","value":V})"},
        {"space before the brace", R"({"key":K,"store":"s","value":V })"},
    };
    std::string content = "{\"version\":1,\"zelmar\":1}\n";
    std::map<std::int64_t, std::pair<std::string, Record>> expected;
    std::int64_t key = 0;
    for (const auto& [valueName, value] : values) {
        for (const auto& [shapeName, shape] : shapes) {
            ++key;
            std::string line = shape;
            line.replace(line.find('K'), 1, std::to_string(key));
            line.replace(line.find('V'), 1, value);
            content += line + "\n";
            const Record parsed = Record::parse(line);
            expected[key] = {std::string(valueName) + ", " + shapeName, parsed["value"]};
        }
    }
    writeAll(path(), QByteArray::fromStdString(content));
    reopen();
    ASSERT_TRUE(Db::file().problems().empty());
    for (const auto& [k, what] : expected) {
        const auto read = Db::file().find("s", Key{k});
        ASSERT_TRUE(read) << what.first;
        EXPECT_TRUE(sameTyped(*read, what.second))
            << what.first << ": " << read->dump() << " vs " << what.second.dump();
    }

    Db::file().compact();
    QStringList want{R"({"version":1,"zelmar":1})"};
    for (const auto& [k, what] : expected)
        want << QString::fromStdString("{\"key\":" + std::to_string(k) +
                                       ",\"store\":\"s\",\"value\":" + what.second.dump() + "}");
    EXPECT_EQ(lines(path()), want);
}

// A commit writes each value, its key and its store as nlohmann::json's dump() does, byte for
// byte: a rewrite copies committed texts as they are, trusting them to be in that form.
TEST_F(DbFileTest, CommitsWriteEveryValueAsNlohmannJsonDoes) {
    std::vector<Change> changes;
    const std::vector<std::string> stores{"s", "st\"o\\re", "\xe0\xa4\x95"};
    std::int64_t n = 0;
    for (const auto& [name, text] : valueTexts())
        changes.push_back(
            {stores[static_cast<std::size_t>(n) % stores.size()], Key{++n}, Record::parse(text)});
    changes.push_back({"s", Key{std::string("k\"\x01\xc3\xa9")}, Record::parse("[1.5]")});
    for (const Change& change : changes)
        Db::file().commit({change});

    QStringList want{R"({"version":1,"zelmar":1})"};
    for (const Change& change : changes)
        want << QString::fromStdString("{\"key\":" + keyToJson(change.key).dump() +
                                       ",\"store\":" + Record(change.store).dump() +
                                       ",\"value\":" + change.value->dump() + "}");
    EXPECT_EQ(lines(path()), want);
}

// The indexes that open builds in one go from the lines, where records are replaced, deleted and
// put again (under whole-number and text keys, with values the index can't place), give the
// candidates a scan of every record gives, and go on doing so as commits change those records.
TEST_F(DbFileTest, IndexesBuiltAtOpenFindWhatAScanFinds) {
    // A file of its own: the store holds the lock of path().
    const QString at = QFileInfo(path()).absolutePath() + QStringLiteral("/indexes.db");
    const std::vector<Record> days{
        "2025-03-02", "2025-03-01", "2025-03-31", 20250301, 18446744073709551615ull,
        nullptr,      "2025-04-01"};
    std::string content = "{\"version\":1,\"zelmar\":1}\n";
    auto line = [&](const std::string& store, const Key& key, const std::optional<Record>& value) {
        const std::string k = keyToJson(key).dump();
        content += value ? "{\"key\":" + k + ",\"store\":\"" + store +
                               "\",\"value\":" + value->dump() + "}\n"
                         : "{\"key\":" + k + ",\"deleted\":true,\"store\":\"" + store + "\"}\n";
    };
    auto dated = [&](std::size_t i) {
        Record r = rec({{"n", static_cast<std::int64_t>(i)}});
        if (i % 6 != 5) r["date"] = days[i % days.size()];
        return r;
    };
    for (std::size_t i = 1; i <= 60; ++i)
        line("sales", Key{static_cast<std::int64_t>(61 - i)}, dated(i));
    for (std::size_t i = 1; i <= 10; ++i)
        line("meta", Key{"m" + std::to_string(i)}, dated(i));
    for (std::int64_t k = 3; k <= 60; k += 4)
        line("sales", Key{k}, dated(static_cast<std::size_t>(k) * 5));  // a new value, or none
    for (std::int64_t k = 4; k <= 60; k += 9)
        line("sales", Key{k}, std::nullopt);
    for (std::int64_t k = 4; k <= 60; k += 18)
        line("sales", Key{k}, dated(static_cast<std::size_t>(k)));  // put again after deletion
    for (std::int64_t k = 2; k <= 60; k += 10)
        line("sales", Key{k}, dated(static_cast<std::size_t>(61 - k)));  // the same value again
    line("meta", Key{std::string("m3")}, std::nullopt);
    line("meta", Key{std::string("m4")}, dated(2));
    writeAll(at, QByteArray::fromStdString(content));

    const std::vector<IndexRange> ranges{
        {std::nullopt, std::nullopt},
        {IndexValue{std::string("2025-03-01")}, IndexValue{std::string("2025-03-31")}},
        {IndexValue{std::string("2025-03-02")}, IndexValue{std::string("2025-03-02")}},
        {IndexValue{20250301.0}, IndexValue{20250301.0}},
        {std::nullopt, IndexValue{std::string("2025-03-01")}},
        {IndexValue{std::string("2025-04")}, std::nullopt},
    };
    auto check = [&](const RecordFile& file, const char* when) {
        for (const char* store : {"sales", "meta"}) {
            for (std::size_t r = 0; r < ranges.size(); ++r) {
                std::vector<Key> want;
                for (const auto& entry : file.store(store)->entries) {
                    const Record value = parseStored(entry.text);
                    const auto it = value.find("date");
                    if (it == value.end() || !(it->is_string() || it->is_number())) continue;
                    const IndexValue v = it->is_string() ? IndexValue{it->get<std::string>()}
                                                         : IndexValue{it->get<double>()};
                    const bool unplaced =
                        it->is_number_unsigned() && it->get<std::uint64_t>() > (1ull << 63) - 1;
                    if (unplaced || ((!ranges[r].lowest || !(v < *ranges[r].lowest)) &&
                                     (!ranges[r].highest || !(*ranges[r].highest < v))))
                        want.push_back(entry.key);
                }
                EXPECT_EQ(file.candidates(store, "date", ranges[r]), want)
                    << store << ", range " << r << ", " << when;
            }
        }
    };
    check(*RecordFile::open(at, RecordFile::Mode::ReadOnly), "read");

    auto file = RecordFile::open(at);
    const std::map<Key, Record> before = file->store("sales")->records;
    std::vector<Change> changes;
    for (std::int64_t k = 1; k <= 60; k += 7)
        changes.push_back({"sales", Key{k}, dated(static_cast<std::size_t>(k) + 3)});
    for (std::int64_t k = 5; k <= 60; k += 13)
        changes.push_back({"sales", Key{k}, std::nullopt});
    changes.push_back({"sales", Key{std::int64_t{70}}, dated(1)});
    changes.push_back({"meta", Key{std::string("m5")}, dated(3)});
    changes.push_back({"meta", Key{std::string("m6")}, std::nullopt});
    file->commit(changes);
    check(*file, "after a commit");
    // Back to what open read: the items the commit took out of the list come back to it.
    std::vector<Change> back;
    for (std::int64_t k = 1; k <= 60; k += 7)
        if (const auto it = before.find(Key{k}); it != before.end())
            back.push_back({"sales", Key{k}, it->second});
    back.push_back({"sales", Key{std::int64_t{70}}, std::nullopt});
    file->commit(back);
    check(*file, "after a second commit");
}

// Lines nlohmann::json can't read, or that lack what a record state needs, are unreadable to
// both readers alike.
TEST_F(DbFileTest, TellsUnreadableLinesAsNlohmannJsonDoes) {
    const std::vector<std::pair<std::string, bool>> cases{
        {R"({"key":1,"store":"s","value":tru})", false},
        {R"({"key":1,"store":"s","value":"\ud800"})", false},
        {R"({"key":1,"store":"s","value":"\udc00"})", false},
        {"{\"key\":1,\"store\":\"s\",\"value\":\"\xed\xa0\x80\"}", false},
        {"{\"key\":1,\"store\":\"s\",\"value\":\"\x01\"}", false},
        {R"({"key":1,"store":"s","value":1e400})", false},
        {R"({"key":1,"store":"s","value":[1,]})", false},
        {R"({"key":1,"store":"s","value":1} {"key":2})", false},
        {R"({"key":1.5,"store":"s","value":1})", false},
        {R"({"key":18446744073709551615,"store":"s","value":1})", false},
        {R"({"key":1,"store":7,"value":1})", false},
        {R"({"key":1,"store":"s"})", false},
        {R"({"key":1,"store":"s","deleted":false})", false},
        {R"({"key":"~txn","value":0})", false},
        {"\xef\xbb\xbf{\"key\":1,\"store\":\"s\",\"value\":1}", true},
        {R"({"key":-0,"store":"s","value":1})", true},
        {R"({"key":"t","store":"s","value":1,"extra":[1,2]})", true},
        {R"({"key":1,"deleted":true,"store":"s"})", true},
        {R"({"key":1,"deleted":"yes","store":"s","value":2})", true},
    };
    for (const auto& [line, readable] : cases) {
        writeAll(path(), QByteArray::fromStdString("{\"version\":1,\"zelmar\":1}\n" + line + "\n"));
        auto file = RecordFile::open(path(), RecordFile::Mode::ReadOnly);
        EXPECT_EQ(file->problems().empty(), readable) << line;
        EXPECT_EQ(file->lineCount(), readable ? 1 : 0) << line;
    }
}

namespace {

// A shop of 2,000 records of about half a kilobyte, then 600 of them changed in one go: more
// than a fifth of the lines are obsolete, so that commit starts a rewrite in the background.
void fillAndStartBackgroundRewrite() {
    Db::file().setBackgroundRewriteFrom(0);
    const std::string note(400, 'n');
    Db::transaction([&](Db::Txn& txn) {
        for (int i = 1; i <= 2000; ++i)
            txn.set(Db::expenses, Key{std::int64_t{i}}, rec({{"amount", i}, {"note", note}}));
    });
    Db::transaction([&](Db::Txn& txn) {
        for (int i = 1; i <= 600; ++i)
            txn.set(Db::expenses, Key{std::int64_t{i}}, rec({{"amount", -i}, {"note", note}}));
    });
    ASSERT_TRUE(Db::file().rewriteRunning());
}

// One small transaction of each kind, by number: a new record, an update, a deletion, two
// records at once.
void commitSome(int n) {
    switch (n % 4) {
        case 0:
            Db::save(Db::sales, rec({{"invoiceNo", "INV-" + std::to_string(n)}}));
            break;
        case 1:
            Db::save(Db::expenses, rec({{"id", n % 2000 + 1}, {"amount", n}}));
            break;
        case 2:
            Db::transaction([&](Db::Txn& txn) { Db::del(txn, Db::expenses, 1000 + n); });
            break;
        default:
            Db::transaction([&](Db::Txn& txn) {
                txn.set(Db::meta, Key{std::string("n")}, n);
                txn.set(Db::sales, Key{std::int64_t{5000 + n}}, rec({{"n", n}}));
            });
    }
}

}  // namespace

TEST_F(DbFileTest, CommitsMadeWhileTheFileIsRewrittenSurviveIt) {
    fillAndStartBackgroundRewrite();
    const std::int64_t longBytes = Db::file().byteCount();
    int n = 0;
    while (Db::file().rewriteRunning())
        commitSome(n++);
    for (int i = 0; i < 10; ++i)
        commitSome(n++);
    EXPECT_LT(Db::file().byteCount(), longBytes);
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath(QStringLiteral("~tillora.db"))));

    const Snapshot before = snapshot(Db::file());
    auto reread = RecordFile::open(path(), RecordFile::Mode::ReadOnly);
    EXPECT_EQ(snapshot(*reread), before);
    EXPECT_TRUE(reread->problems().empty());
    // What the store counted for the new file is what a fresh read of it counts.
    EXPECT_EQ(reread->lineCount(), Db::file().lineCount());
    EXPECT_EQ(reread->obsoleteCount(), Db::file().obsoleteCount());
    EXPECT_EQ(reread->byteCount(), Db::file().byteCount());
}

// On a busy disk a rewrite that gives way to everyone gets a piece through only now and then,
// here one per 50 commits, while back-to-back commits add more than a piece meanwhile: a rewrite
// that kept giving way would copy a tail that grows faster than it copies, and never finish.
TEST_F(DbFileTest, ARewriteHeldOffByBackToBackCommitsStillFinishes) {
    std::mutex lock;
    std::condition_variable changed;
    int commits = 0;
    bool stop = false;
    Db::file().setRewritePieceHook([&](bool givingWay) {
        if (!givingWay) return;
        std::unique_lock<std::mutex> held(lock);
        const int from = commits;
        changed.wait(held, [&] { return stop || commits >= from + 50; });
    });
    fillAndStartBackgroundRewrite();
    const std::int64_t longBytes = Db::file().byteCount();
    const std::string note(8000, 'b');
    int n = 0;
    while (Db::file().rewriteRunning() && Db::file().byteCount() < longBytes + (8 << 20)) {
        Db::save(Db::sales, rec({{"id", 5000 + n % 100}, {"n", n}, {"note", note}}));
        ++n;
        std::lock_guard<std::mutex> held(lock);
        ++commits;
        changed.notify_all();
    }
    const bool finished = !Db::file().rewriteRunning();
    {
        std::lock_guard<std::mutex> held(lock);
        stop = true;
        changed.notify_all();
    }
    ASSERT_TRUE(finished) << "still rewriting after " << n << " commits";
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath(QStringLiteral("~tillora.db"))));

    // Nothing committed meanwhile is lost, and the store counts the new file as a fresh read does.
    const Snapshot before = snapshot(Db::file());
    auto reread = RecordFile::open(path(), RecordFile::Mode::ReadOnly);
    EXPECT_EQ(snapshot(*reread), before);
    EXPECT_EQ(reread->lineCount(), Db::file().lineCount());
    EXPECT_EQ(reread->obsoleteCount(), Db::file().obsoleteCount());
    EXPECT_EQ(reread->byteCount(), Db::file().byteCount());
}

// The commit that finds the rewrite done writes its lines into the new file after the tail,
// before the one sync and the rename: a crash that cuts them leaves the state before it.
TEST_F(DbFileTest, TheCommitThatPutsTheRewrittenFileInPlaceIsWholeOrAbsentAfterACrash) {
    fillAndStartBackgroundRewrite();
    // Commits until the rewrite has written all it will; they also make it stop giving way.
    for (int n = 0; !Db::file().rewriteReady(); ++n) {
        ASSERT_LT(n, 1000000) << "the rewrite never finished";
        commitSome(n);
    }
    const Snapshot before = snapshot(Db::file());
    commitSome(11);  // a transaction of two lines and its marker
    ASSERT_FALSE(Db::file().rewriteRunning());
    const Snapshot after = snapshot(Db::file());
    const QByteArray full = readAll(path());
    ASSERT_EQ(full.size(), Db::file().byteCount());
    // Its marker is the file's last.
    const qsizetype tailEnd = full.lastIndexOf(R"({"key":"~txn")");
    ASSERT_GT(tailEnd, 0);

    const QString cutPath = m_dir.filePath(QStringLiteral("cut/tillora.db"));
    QDir().mkpath(QFileInfo(cutPath).absolutePath());
    for (qsizetype cut = tailEnd; cut <= full.size(); ++cut) {
        writeAll(cutPath, full.left(cut));
        auto file = RecordFile::open(cutPath, RecordFile::Mode::ReadOnly);
        ASSERT_EQ(snapshot(*file), cut == full.size() ? after : before) << "cut at byte " << cut;
    }
}

// The data-folder save reads a snapshot on its own thread while the counter goes on billing;
// records kept as text and a rewrite that replaces the file under them must not change what it
// reads.
TEST_F(DbFileTest, ASnapshotSeesItsMomentWhileCommitsAndARewriteGoOn) {
    fillAndStartBackgroundRewrite();
    const auto snap = Db::snapshot();
    using Seen = std::map<std::string, std::map<Key, std::string>>;
    const auto walk = [&] {
        Seen seen;
        for (const Db::Store store : {Db::expenses, Db::sales})
            snap->forEach(store, [&](const Key& key, const Record& value) {
                seen[std::string(store.name)][key] = value.dump();
            });
        return seen;
    };
    const Seen expected = walk();
    ASSERT_EQ(expected.at("expenses").size(), 2000u);

    std::vector<Seen> walks;
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        while (!stop.load())
            walks.push_back(walk());
        walks.push_back(walk());
    });
    int n = 0;
    while (Db::file().rewriteRunning())
        commitSome(n++);
    for (int i = 0; i < 200; ++i)
        commitSome(n++);
    stop = true;
    reader.join();

    ASSERT_FALSE(walks.empty());
    for (const Seen& seen : walks)
        EXPECT_EQ(seen, expected);
    // The store itself moved on.
    EXPECT_NE(Db::get(Db::expenses, 2)->value("amount", 0), -2);
}

TEST_F(DbFileTest, ARewriteLeftUnfinishedLeavesTheFileAsItWas) {
    fillAndStartBackgroundRewrite();
    commitSome(1);
    commitSome(2);
    const Snapshot before = snapshot(Db::file());
    const QByteArray bytes = readAll(path());
    // As when the program ends while the rewrite runs.
    Db::open(m_dir.filePath(QStringLiteral("other.db")));
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath(QStringLiteral("~tillora.db"))));
    EXPECT_EQ(readAll(path()), bytes);
    auto reread = RecordFile::open(path(), RecordFile::Mode::ReadOnly);
    EXPECT_EQ(snapshot(*reread), before);
}

// The rewritten file ends in the transactions committed while it was written, copied with their
// markers: a crash that cuts it there still leaves a whole number of transactions.
TEST_F(DbFileTest, ACrashAtAnyByteOfARewrittenFilesTailLeavesWholeTransactions) {
    fillAndStartBackgroundRewrite();
    std::vector<Snapshot> states{snapshot(Db::file())};
    for (int n = 0; n < 8; ++n) {
        commitSome(n);
        states.push_back(snapshot(Db::file()));
    }
    Db::file().finishRewrite();
    ASSERT_FALSE(Db::file().rewriteRunning());

    // The new file starts with one line per record of the first state, as nlohmann writes it.
    std::string rewritten = "{\"version\":1,\"zelmar\":1}\n";
    for (const auto& [store, records] : states.front())
        for (const auto& [key, value] : records)
            rewritten += "{\"key\":" + keyToJson(key).dump() +
                         ",\"store\":" + Record(store).dump() + ",\"value\":" + value.dump() +
                         "}\n";
    const QByteArray full = readAll(path());
    ASSERT_TRUE(full.startsWith(QByteArray::fromStdString(rewritten)));

    // That part was synced before the rename; a crash can cut only what follows.
    const QString cutPath = m_dir.filePath(QStringLiteral("cut/tillora.db"));
    QDir().mkpath(QFileInfo(cutPath).absolutePath());
    std::size_t whole = 0;
    for (auto cut = static_cast<qsizetype>(rewritten.size()); cut <= full.size(); ++cut) {
        writeAll(cutPath, full.left(cut));
        auto file = RecordFile::open(cutPath, RecordFile::Mode::ReadOnly);
        const Snapshot got = snapshot(*file);
        while (whole < states.size() && states[whole] != got)
            ++whole;
        ASSERT_LT(whole, states.size()) << "cut at byte " << cut << " is no state in order";
    }
    EXPECT_EQ(whole, states.size() - 1);
}
