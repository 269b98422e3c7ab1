// The backup document: export, import into an empty database, refusals and the file steps.
#include <algorithm>
#include <mutex>
#include <vector>

#include <gmock/gmock.h>
#include <QFile>
#include <QTemporaryDir>

#include "backup/backup.h"
#include "errors.h"
#include "store/settings.h"
#include "test_support.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// A small shop with a record in every store, a counter and changed settings.
void fillShop() {
    Db::saveSettings({{"shopName", "Test Shop"}, {"sheetUrl", "https://example.test/exec"}});
    // As at a program start, so the one-time fill-in of the shop details is behind us.
    Db::loadSettings();
    Db::save(Db::users, {{"username", "asha"}, {"role", "staff"}});
    const auto product = Db::save(Db::products, {{"name", "Shirt"}, {"gstRate", 5}});
    Db::save(Db::variants, {{"productId", product}, {"qty", 3}, {"salePrice", 499.0}});
    // Saved and deleted again below, so the suppliers' ids start as 1 (gone) and 2 (Mills), and
    // the deletion puts one record in the trash store.
    const auto gone = Db::save(Db::suppliers, {{"name", "Old mill"}});
    Db::save(Db::suppliers, {{"name", "Mills"}});
    Db::deleteRecord(Db::suppliers, gone);
    // The number and the sale that carries it are written in one transaction, so they land
    // together. The first number is 1, giving INV-1 and the counter_invoice record of 1 that later
    // tests look up.
    Db::transaction([](Db::Txn& txn) {
        const auto n = Db::nextCounter(txn, "invoice");
        Db::put(txn, Db::sales, std::nullopt,
                {{"invoiceNo", "INV-" + std::to_string(n)}, {"grandTotal", 499}});
    });
    Db::save(Db::purchases, {{"billNo", "B1"}, {"total", 100.5}});
    Db::save(Db::expenses, {{"category", "Rent"}, {"amount", 5000}});
    Db::save(Db::general, {{"item", "Bags"}, {"amount", 50}});
    Db::save(Db::orders, {{"status", "new"}});
    Db::save(Db::creditNotes, {{"creditNoteNo", "CN-1"}, {"saleId", 5}, {"grandTotal", 499}});
    // Two device records kept beside the stores. They must not enter the document, and a restore
    // on the same device must leave them alone; tests below check both.
    Db::transaction([](Db::Txn& txn) {
        Db::putMeta(txn, "vault", {{"on", true}});
        Db::putMeta(txn, "loginFails", {{"n", 2}});
    });
}

// Reads the stores into a map from store name to records, so that == compares two states of the
// database in content and in record order. The tests check settings and meta records separately.
std::map<std::string, std::vector<Record>> everything() {
    std::map<std::string, std::vector<Record>> all;
    for (const Db::Store& store : Db::allStores())
        all[Db::nameOf(store)] = Db::all(store);
    return all;
}

// Walks the object instead of looking names up, so the result shows the order in which the members
// stand. The expected list isn't alphabetical, so Record has to keep insertion order.
std::vector<std::string> membersOf(const Record& object) {
    std::vector<std::string> names;
    for (auto it = object.begin(); it != object.end(); ++it)
        names.push_back(it.key());
    return names;
}

}  // namespace

// The Db functions work on the one database opened last, so a test must take what it wants to
// compare before it calls openEmpty(); afterwards the same calls reach the second file. That file
// lies in its own temporary folder, which goes away with the fixture.
class BackupTest : public FreshDb {
protected:
    // A second, empty database to import into.
    void openEmpty() { Db::init(m_other.filePath(QStringLiteral("other.db"))); }
    QTemporaryDir m_other;
};

TEST_F(BackupTest, TheDocumentHoldsEveryStoreInOrderWithIdsAfterTheirMembers) {
    fillShop();
    const Record doc = Db::exportAll();
    EXPECT_THAT(membersOf(doc),
                ElementsAre("app", "version", "exportedAt", "settings", "users", "products",
                            "variants", "suppliers", "sales", "purchases", "expenses",
                            "general_purchases", "trash", "orders", "credit_notes", "counters"));
    EXPECT_EQ(doc["app"], "tillora");
    EXPECT_EQ(doc["version"], 1);
    EXPECT_EQ(doc["exportedAt"], "2025-03-05T16:07:00.000");
    EXPECT_EQ(doc["settings"], Db::settings());
    // Compared as text so that member order and number form count too: the id follows the record's
    // own members, and 499.0 keeps its decimal.
    EXPECT_EQ(doc["variants"][0].dump(), R"({"productId":1,"qty":3,"salePrice":499.0,"id":1})");
    EXPECT_EQ(doc["trash"].size(), 1u);
    // Counters only: the sync, data-folder and login records stay on the device.
    EXPECT_EQ(doc["counters"], Record({{"counter_invoice", 1}}));
    EXPECT_EQ(doc.dump().find("loginFails"), std::string::npos);
}

TEST_F(BackupTest, ExportThenImportIntoAnEmptyDatabaseGivesTheSameShop) {
    fillShop();
    const auto records = everything();
    const Record settings = Db::settings();
    const QByteArray bytes = Backup::fileBytes();

    openEmpty();
    int told = 0;
    // Counts the notifications: the whole restore must come as one change, however many records it
    // writes.
    Db::setDataChangedHook([&] { ++told; });
    Backup::restoreFromBytes(bytes);
    EXPECT_EQ(everything(), records);
    EXPECT_EQ(Db::settings(), settings);
    EXPECT_EQ(Db::getMeta("counter_invoice"), Record(1));
    EXPECT_FALSE(Db::getMeta("vault"));
    EXPECT_TRUE(Db::stored(Db::outbox).empty());
    EXPECT_EQ(told, 1);

    // Numbering goes on where the old device stopped.
    EXPECT_EQ(Db::transaction([](Db::Txn& txn) { return Db::nextCounter(txn, "invoice"); }), 2);
    // Ids go on as well: the highest supplier in the document is Mills with 2, so the next one is
    // 3.
    EXPECT_EQ(Db::save(Db::suppliers, {{"name", "New"}}), 3);
    // The settings were reloaded from the database, not only copied in memory.
    reopen();
    EXPECT_EQ(textField(Db::settings(), "shopName"), QStringLiteral("Test Shop"));
}

TEST_F(BackupTest, MissingMembersEmptyTheirStoresAndKeepUnnamedCounters) {
    fillShop();
    Record doc = Db::exportAll();
    // A file of a version before credit notes lacks their member too.
    doc.erase("orders");
    doc.erase("credit_notes");
    doc["counters"] = Record::object();
    doc.erase("settings");
    // Saved after the export and absent from the document, so finding it afterwards shows that a
    // missing settings member leaves the settings alone, while a missing store member empties its
    // store.
    Db::saveSettings({{"shopName", "Kept"}});
    Db::importAll(doc);
    EXPECT_TRUE(Db::all(Db::orders).empty());
    EXPECT_TRUE(Db::all(Db::creditNotes).empty());
    EXPECT_EQ(Db::getMeta("counter_invoice"), Record(1));
    EXPECT_EQ(textField(Db::settings(), "shopName"), QStringLiteral("Kept"));
    EXPECT_EQ(Db::all(Db::users).size(), 1u);
}

TEST_F(BackupTest, OnlyCountersAreTakenFromTheCounters) {
    Record doc = Db::exportAll();
    // Just the counter_ entry may pass. The other two have the form of device records and must be
    // ignored, even though this database holds neither yet.
    doc["counters"] = {{"counter_invoice", 41},
                       {"sync", {{"url", "http://elsewhere"}, {"key", "k"}, {"device", 9}}},
                       {"loginFails", {{"n", 0}}}};
    Db::importAll(doc);
    EXPECT_EQ(Db::getMeta("counter_invoice"), Record(41));
    EXPECT_FALSE(Db::getMeta("sync"));
    EXPECT_FALSE(Db::getMeta("loginFails"));
}

TEST_F(BackupTest, RefusalsLeaveTheDataUntouched) {
    fillShop();
    const auto records = everything();
    const Record good = Db::exportAll();
    // Appends the bad record to a full copy of a valid document, so it stands after good ones in
    // its store. An import that wrote as it read would have changed the data by the time it got
    // there.
    const auto with = [&](const char* store, Record item) {
        Record doc = good;
        doc[store].push_back(std::move(item));
        return doc;
    };
    Record otherApp = good;
    otherApp["app"] = "another";
    Record noApp = good;
    noApp.erase("app");
    // The id must be a JSON whole number: the text "9" is not converted and 9.5 is not rounded. A
    // bare 3 in users has no members, so it gets the same message as a missing id.
    const struct {
        const char* name;
        Record doc;
        const char* message;
    } cases[] = {
        {"another app", otherApp, "This is not a backup file of this app"},
        {"no app", noApp, "This is not a backup file of this app"},
        {"text id", with("sales", {{"invoiceNo", "X"}, {"id", "9"}}), "no whole-number id"},
        {"real id", with("sales", {{"invoiceNo", "X"}, {"id", 9.5}}), "no whole-number id"},
        {"no id", with("orders", {{"status", "x"}}), "no whole-number id"},
        {"not a map", with("users", Record(3)), "no whole-number id"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            Db::importAll(c.doc);
            ADD_FAILURE() << "imported";
        } catch (const UserError& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.message));
        }
        EXPECT_EQ(everything(), records);
    }
}

TEST_F(BackupTest, RestoringIsRefusedWhileSyncIsOnAndWorksOnceItIsOff) {
    fillShop();
    const Record doc = Db::exportAll();
    // Makes the live data differ from the document: two expenses now against one in the file. A
    // refused import must leave two, a real one brings it back to one.
    Db::save(Db::expenses, {{"category", "Tea"}, {"amount", 20}});
    const auto records = everything();
    joinAs(3);
    try {
        Db::importAll(doc);
        ADD_FAILURE() << "imported while sync is on";
    } catch (const UserError& e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("Turn off Sync on this device before restoring a backup"));
    }
    EXPECT_EQ(everything(), records);
    Db::setSyncConfig(Record::object());
    Db::importAll(doc);
    EXPECT_EQ(Db::all(Db::expenses).size(), 1u);
}

TEST_F(BackupTest, WhileTheNewDataIsMadeWritesAreRefusedAndReadsSeeTheOld) {
    fillShop();
    const Record doc = Db::exportAll();
    Db::save(Db::expenses, {{"category", "Tea"}, {"amount", 20}});
    const auto before = everything();
    {
        // While this object lives, a save throws and reads still give the old records. It leaves
        // the scope without being committed, which must lift the refusal again.
        Db::Replacement replacement;
        try {
            Db::save(Db::expenses, {{"category", "Milk"}, {"amount", 30}});
            ADD_FAILURE() << "written during a restore";
        } catch (const UserError& e) {
            EXPECT_EQ(e.message(),
                      QStringLiteral("The data is being restored. Try again in a moment."));
        }
        EXPECT_EQ(everything(), before);
    }
    // Dropped unwritten: the old data stays and writes run again.
    EXPECT_EQ(everything(), before);
    Db::save(Db::expenses, {{"category", "Milk"}, {"amount", 30}});

    // The progress callback may be called from a worker thread while this thread waits, so a mutex
    // guards the vector. Once waitFor() returns the import is over, and the checks read it without
    // the lock.
    std::mutex lock;
    std::vector<double> heard;
    QCoro::waitFor(Db::importAllInBackground(doc, [&](double share) {
        std::lock_guard hold(lock);
        heard.push_back(share);
    }));
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.back(), 1.0);
    EXPECT_TRUE(std::all_of(heard.begin(), heard.end(), [](double d) { return d >= 0 && d <= 1; }));
    const auto after = everything();
    EXPECT_EQ(Db::all(Db::expenses).size(), 1u);
    // The device's own records outside the document stay, on disk as well.
    EXPECT_EQ(Db::getMeta("loginFails"), Record({{"n", 2}}));
    // Saving again shows that writes are allowed after the restore, and the reopen that they
    // follow the new data on disk: Rent plus this Milk makes two, with Tea and the earlier Milk
    // gone.
    Db::save(Db::expenses, {{"category", "Milk"}, {"amount", 30}});
    reopen();
    EXPECT_EQ(Db::all(Db::expenses).size(), 2u);
    EXPECT_EQ(Db::getMeta("vault"), Record({{"on", true}}));
    EXPECT_EQ(Db::all(Db::sales), after.at("sales"));
}

TEST_F(BackupTest, TheFileStepsNameEncodeAndCheckTheFile) {
    EXPECT_EQ(Backup::fileName(), QStringLiteral("shop_backup_2025-03-05.json"));
    Db::save(Db::products, {{"name", "Kurta \u0928\u092f\u093e"}});
    const QByteArray bytes = Backup::fileBytes();
    // The document is one line of raw UTF-8: no line breaks, and U+0928 stands as the bytes e0 a4
    // a8 rather than as an escape.
    EXPECT_EQ(bytes.indexOf('\n'), -1);
    EXPECT_NE(bytes.indexOf("Kurta \xe0\xa4\xa8"), -1);
    EXPECT_EQ(Backup::parseDocument(bytes), Db::exportAll());

    // Positions count from 1. The second text has 18 bytes and ends too early, so the error is at
    // 19; an empty file fails at 1; "not json" breaks at its second letter, where null would need
    // a u. Text that parses but isn't an object gets its own message.
    const struct {
        QByteArray bytes;
        const char* message;
    } bad[] = {
        {"not json", "The file is not readable JSON (at byte 2)"},
        {"{\"app\": \"tillora\",", "The file is not readable JSON (at byte 19)"},
        {"", "The file is not readable JSON (at byte 1)"},
        {"[1,2]", "The file holds JSON array, not an object"},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.bytes.toStdString());
        try {
            Backup::parseDocument(c.bytes);
            ADD_FAILURE() << "read";
        } catch (const UserError& e) {
            EXPECT_EQ(e.message().toStdString(), c.message);
        }
    }
}

TEST_F(BackupTest, ASnapshotWritesExactlyTheExportedText) {
    fillShop();
    for (int i = 0; i < 200; ++i)
        Db::save(Db::sales, {{"invoiceNo", "S" + std::to_string(i)}, {"items", Record::array()}});
    const auto snapshot = Backup::DocumentSnapshot::take();
    Record expected = Db::exportAll();
    // Overwrites the sale S3, which got id 5, after both the snapshot and the expected document
    // were taken. The snapshot must still write the old record.
    Db::save(Db::sales, {{"id", 5}, {"invoiceNo", "changed later"}});
    // Added last, because the extra members passed to write() come after the document's own, and
    // the two texts are compared byte for byte.
    expected["install"] = "123-4";
    std::string text;
    snapshot.write([&](std::string_view piece) { text += piece; }, {{"install", "123-4"}});
    EXPECT_EQ(text, expected.dump());
}

// The file written store by store is the document exportAll() builds, byte for byte, whatever
// form the records' lines stand in: written by a commit, or by hand with spaces, escapes, real
// numbers, an `id` of their own, a "-0", or a value that is no map (left out, as all() does).
TEST_F(BackupTest, TheStreamedFileIsTheDocumentWhateverFormTheLinesStandIn) {
    fillShop();
    Db::save(Db::products,
             {{"name", "Kurta \u0928\u092f\u093e"}, {"photo", std::string(3000, 'Q')}});
    const QString path = m_other.filePath(QStringLiteral("by-hand.db"));
    // Works on a copy, so the fixture's own file stays as it is. The local variable hides the
    // method of the same name, hence this->.
    QFile::copy(this->path(), path);
    {
        QFile db(path);
        ASSERT_TRUE(db.open(QIODevice::Append));
        db.write(
            "{\"key\":90,\"store\":\"products\",\"value\":{ \"name\" : \"Dupatta\\u00e9\", "
            "\"mrp\": 1.50 }}\n"
            "{\"key\":91,\"store\":\"products\",\"value\":{\"id\":7,\"name\":\"Own id\"}}\n"
            "{\"key\":92,\"store\":\"products\",\"value\":{\"qty\":-0,\"n\":[1,{\"x\":2e3}]}}\n"
            "{\"key\":93,\"store\":\"products\",\"value\":\"not a map\"}\n"
            "{\"key\":94,\"store\":\"products\",\"value\":{}}\n");
    }
    Db::init(path);
    const QString out = m_other.filePath(QStringLiteral("backup.json"));
    const std::int64_t size = Db::exportAll(out);
    QFile written(out);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    EXPECT_EQ(size, bytes.size());
    EXPECT_EQ(bytes, Backup::fileBytes());
    // Shirt and Kurta, plus four of the five lines written by hand: key 93 holds a string and is
    // left out, while the empty map of key 94 counts.
    EXPECT_EQ(Backup::parseDocument(bytes)["products"].size(), 6u);
    // A snapshot writes the same text, and keeps it while later commits land.
    const auto snapshot = Backup::DocumentSnapshot::take();
    Db::save(Db::products, {{"name", "Later"}});
    std::string fromSnapshot;
    snapshot.write([&](std::string_view piece) { fromSnapshot += piece; });
    EXPECT_EQ(QByteArray::fromStdString(fromSnapshot), bytes);

    // A file that can't be written says so and leaves nothing behind.
    const QString nowhere = m_other.filePath(QStringLiteral("no-folder/backup.json"));
    try {
        Db::exportAll(nowhere);
        ADD_FAILURE() << "no error";
    } catch (const UserError& e) {
        EXPECT_THAT(e.message().toStdString(), HasSubstr("Could not write"));
    }
    EXPECT_FALSE(QFile::exists(nowhere));
}

// The restore that the screens use: the file read, parsed and planned on a worker thread, the
// transaction here; the same shop as the plain import, and the same refusals.
TEST_F(BackupTest, TheBackgroundRestoreGivesTheSameShopAndTheSameRefusals) {
    fillShop();
    const auto records = everything();
    const QString file = m_other.filePath(QStringLiteral("shop_backup.json"));
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(Backup::fileBytes());
    }
    QFile broken(m_other.filePath(QStringLiteral("broken.json")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // Valid JSON of the right app, but its sale lacks an id, so the refusal comes from checking
    // the records and not from the parser.
    broken.write(R"({"app": "tillora", "sales": [{"invoiceNo": "X"}]})");
    broken.close();

    openEmpty();
    Db::save(Db::expenses, {{"category", "Tea"}, {"amount", 20}});
    const auto before = everything();
    EXPECT_THAT(failureOf(Backup::restoreFromFileInBackground(broken.fileName())).toStdString(),
                HasSubstr("no whole-number id"));
    EXPECT_THAT(failureOf(Backup::restoreFromFileInBackground(file + ".gone")).toStdString(),
                HasSubstr("Could not read the file"));
    // Sync comes on after the first two refusals, so those were caused by the files themselves.
    // The third file is good and is refused for sync alone; once sync is off it goes through and
    // replaces Tea.
    joinAs(2);
    EXPECT_EQ(failureOf(Backup::restoreFromFileInBackground(file)),
              "Turn off Sync on this device before restoring a backup");
    EXPECT_EQ(everything(), before);

    Db::setSyncConfig(Record::object());
    EXPECT_EQ(failureOf(Backup::restoreFromFileInBackground(file)), "(no failure)");
    EXPECT_EQ(everything(), records);
}
