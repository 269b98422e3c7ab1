// The nesting check: JSON nested far deeper than records go, through every way data comes in: the
// database file, a backup file, the data folder, a sync reply and the Sheet. Each refuses it or
// sets it aside without a crash, and the records already stored stay as they were.
#include <functional>
#include <mutex>

#include <gmock/gmock.h>
#include <QDir>
#include <QFile>

#include "backup/backup.h"
#include "backup/backup_sheet.h"
#include "backup/vault.h"
#include "local_server.h"
#include "online/sync.h"
#include "store/db_file.h"
#include "store/settings.h"
#include "test_support.h"

using ::testing::HasSubstr;

namespace {

// A value nested `levels` deep: [[[…1…]]] or {"a":{"a":…1…}}.
std::string nested(int levels, bool objects) {
    // The brackets are added in a loop rather than by recursion, so building 100,000 levels does
    // not itself need a deep call stack.
    std::string text;
    // An object level takes six characters, five to open it and one to close it, and the value 1
    // takes one more. Two levels give {"a":{"a":1}}, which is 2 * 6 + 1 = 13 characters. Arrays
    // need less.
    text.reserve(static_cast<std::size_t>(levels) * 6 + 1);
    for (int i = 0; i < levels; ++i)
        text += objects ? "{\"a\":" : "[";
    text += "1";
    text.append(static_cast<std::size_t>(levels), objects ? '}' : ']');
    return text;
}

// A backup document whose one bill holds the value.
std::string backupWith(const std::string& value) {
    // The value sits three levels down, inside the document, the sales list and the bill. The
    // bill's id comes after it, so a reader has to get past the value before the bill is complete.
    return R"({"app":"tillora","version":1,"exportedAt":"2025-03-05T10:00:00.000","sales":[{"invoiceNo":"INV-9","x":)" +
           value + R"(,"id":9}]})";
}

// The folder is made first because opening a file for writing does not create missing directories.
// A failed ASSERT leaves only this helper, which must therefore return void; the calling test
// carries on.
void writeFile(const QString& path, const std::string& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

// Starts each test with one stored sale and a local server that answers both the sync and the
// Sheet address with the same reply text. A test sets that text with replyWith before it starts a
// request.
class DeepJson : public FreshDb {
protected:
    void SetUp() override {
        FreshDb::SetUp();
        Sync::reset();
        auto reply = [this](const httplib::Request&, httplib::Response& res) {
            // Handlers run on the server's own threads while the test thread changes the reply, so
            // both sides take the mutex.
            std::lock_guard lock(m_mutex);
            res.set_content(m_reply, "application/json");
        };
        m_server.server().Post("/api/sync", reply);
        m_server.server().Get("/exec", reply);
        m_server.start();
        // This is the record that must survive. Anything taken in from a refused document would
        // show up as a second sale or as a change to this one.
        Db::save(Db::sales, {{"invoiceNo", "INV-1"}, {"date", "2025-03-05"}});
    }
    void TearDown() override {
        Sync::reset();
        FreshDb::TearDown();
    }
    void replyWith(std::string body) {
        std::lock_guard lock(m_mutex);
        m_reply = std::move(body);
    }

    LocalServer m_server;
    std::mutex m_mutex;
    std::string m_reply;
};

}  // namespace

TEST_F(DeepJson, EveryEntryPointRefusesItAndKeepsTheStoredRecords) {
    const struct {
        const char* way;
        // Feeds the hostile value in; gives what the user is told, if anything.
        std::function<QString(const std::string&)> feed;
    } cases[] = {
        {"database file line",
         [this](const std::string& value) {
             QFile f(path());
             // EXPECT rather than ASSERT, because ASSERT can only be used in a function returning
             // void and this lambda returns text. Append mode leaves the stored sale's line in
             // front of the deep one.
             EXPECT_TRUE(f.open(QIODevice::Append));
             f.write(
                 QByteArray::fromStdString(R"({"key":5,"store":"sales","value":)" + value + "}\n"));
             f.close();
             Db::open(path());
             // Cuts the problem text after its first ": " so that only the reason is compared.
             // With no problem recorded the result is empty, which matches none of the expected
             // texts.
             const QString problems = Db::file().problems().empty()
                                          ? QString()
                                          : Db::file().problems().front().text.section(": ", 1);
             // Set aside once: the file reopens without it.
             Db::open(path());
             EXPECT_TRUE(Db::file().problems().empty());
             return problems;
         }},
        {"backup file",
         [](const std::string& value) {
             try {
                 Backup::restoreFromBytes(QByteArray::fromStdString(backupWith(value)));
             } catch (const UserError& e) {
                 return e.message();
             }
             // Reached only if the restore did not throw. The empty text then fails the comparison
             // with the expected message.
             return QString();
         }},
        {"data folder",
         [this](const std::string& value) {
             const QString folder = m_dir.filePath(QStringLiteral("Documents/ZELMAR"));
             Vault::start(folder);
             writeFile(folder + QStringLiteral("/zelmar-data.json"), backupWith(value));
             // A file that is there but nested too deeply counts as no backup at all. That is why
             // the message expected from the restore below says no data was found, instead of
             // speaking of nesting.
             EXPECT_EQ(Vault::backupInfo(), std::nullopt);
             try {
                 Vault::restore();
             } catch (const UserError& e) {
                 return e.message();
             }
             return QString();
         }},
        {"sync reply",
         [this](const std::string& value) {
             joinSyncAt(m_server.base() + "/api");
             // The reply is a well-formed success around one hostile change, and it arrives with
             // HTTP status 200. The error therefore comes from reading the body, not from the
             // connection.
             replyWith(R"({"ok":true,"acked":0,"seq":1,"more":false,"changes":[)" + value + "]}");
             QCoro::waitFor(Sync::run());
             // The sync setup is emptied again before the later cases run. The status is read
             // after that and is still expected to hold the error of the finished run.
             Db::setSyncConfig(Record::object());
             return Sync::status().text();
         }},
        {"Sheet reply",
         [this](const std::string& value) {
             Db::saveSettings({{"sheetUrl", m_server.base() + "/exec"}, {"sheetSecret", "s"}});
             // Here the value is pasted in as JSON, so the reply itself is too deep and fails
             // before any backup is looked at.
             replyWith(R"({"ok":true,"raw":)" + value + "}");
             return failureOf(Backup::restoreFromSheet());
         }},
        {"Sheet backup text",
         [this](const std::string& value) {
             Db::saveSettings({{"sheetUrl", m_server.base() + "/exec"}, {"sheetSecret", "s"}});
             // Here the backup is a string inside the reply. dump() escapes it, so the reply is
             // one level deep and reads well; the nesting only appears when the text is parsed as
             // a backup, hence the same message as for a backup file.
             Record answer = {{"ok", true}, {"raw", backupWith(value)}};
             replyWith(answer.dump());
             return failureOf(Backup::restoreFromSheet());
         }},
    };
    // Matched to the cases by index, so both lists must keep the same order and length.
    const std::vector<std::string> expected{
        "arrays and objects nested too deeply",
        "The file nests lists and maps more deeply than a backup of this program does",
        "No data found in the phone folder",
        "error:The sync server sent an unexpected reply (200)",
        "Could not read the reply from the Sheet (code 200)",
        "The file nests lists and maps more deeply than a backup of this program does",
    };
    const Record before = Db::all(Db::sales).at(0);
    for (const bool objects : {false, true}) {
        const std::string value = nested(100'000, objects);
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(std::string(cases[i].way) + (objects ? ", objects" : ", arrays"));
            EXPECT_EQ(cases[i].feed(value).toStdString(), expected[i]);
            const auto sales = Db::all(Db::sales);
            // ASSERT, because the next line indexes the first sale and must not run on an empty
            // list.
            ASSERT_EQ(sales.size(), 1u);
            EXPECT_EQ(sales[0], before);
        }
    }
}

// The limit counts the whole line, its own braces included: a value 63 deep is read, one deeper
// is set aside, and strings full of brackets and escaped quotes count for nothing.
TEST_F(DeepJson, TheFileReadsUpToTheLimitAndNoFurther) {
    // As JSON this is one string holding brackets, an escaped quote and, at its end, an escaped
    // backslash. A scanner that took the last quote for an escaped one would run on past the
    // string and count the brackets after it.
    const std::string brackets = R"("[[{{\"[[{{\\")";
    // The line's own brace adds one level: maxNesting - 1 levels of value just reach the limit,
    // and maxNesting levels pass it by one. In the mixed case the outer list is one level and the
    // inner value maxNesting - 2, which again makes maxNesting - 1.
    const struct {
        std::string value;
        bool read;
    } cases[] = {
        {nested(maxNesting - 1, false), true},
        {nested(maxNesting - 1, true), true},
        {"[" + brackets + "," + nested(maxNesting - 2, true) + "]", true},
        {nested(maxNesting, false), false},
        {nested(maxNesting, true), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.substr(0, 40));
        writeFile(path(),
                  "{\"version\":1,\"zelmar\":1}\n{\"key\":1,\"store\":\"sales\",\"value\":" +
                      c.value + "}\n");
        auto file = RecordFile::open(path(), RecordFile::Mode::ReadOnly);
        EXPECT_EQ(file->unreadableCount(), c.read ? 0u : 1u);
        // The check is given the value in a single pair of braces, the same depth as in the file
        // line, so it must say "too deep" exactly when the file reader set the line aside.
        EXPECT_NE(nestedTooDeep("{\"value\":" + c.value + "}"), c.read);
    }
}
