// The Google Sheet backup: cells and tables, and backup and restore against a local web app that
// answers as the shop's Apps Script does (a redirect after a backup, JSON otherwise).
#include <mutex>

#include <gmock/gmock.h>
#include <QCoroTask>

#include "backup/backup.h"
#include "backup/backup_sheet.h"
#include "local_server.h"
#include "store/settings.h"
#include "test_support.h"

using ::testing::HasSubstr;

namespace {

// The web app: keeps the tables and the raw text of the last backup.
class SheetApp {
public:
    // All routes are registered before the server starts. The handlers run on the server's side
    // and share the fields below, so those that touch the fields take the mutex first.
    explicit SheetApp(std::string secret) : m_secret(std::move(secret)) {
        m_local.server().Post("/exec", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(m_mutex);
            ++posts;
            contentType = req.get_header_value("Content-Type");
            const Record body = Record::parse(req.body);
            // A wrong secret is answered with status 200 and ok false, so the caller has to read
            // the body to notice the refusal. Nothing is stored in that case.
            if (body["secret"] != m_secret) {
                res.set_content(R"({"ok":false,"error":"Wrong secret"})", "application/json");
                return;
            }
            tables = body["tables"];
            raw = body["raw"].get<std::string>();
            // No route answers /result, so backup must not depend on the page behind the redirect:
            // the 302 itself is the sign of success.
            res.set_redirect("/result", 302);
        });
        m_local.server().Get("/exec", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(m_mutex);
            Record answer = Record::object();
            // The secret is checked before anything is said about a backup. For a backup the
            // secret comes in the body, for a restore in the query string.
            if (req.get_param_value("secret") != m_secret) {
                answer = {{"ok", false}, {"error", "Wrong secret"}};
            } else if (!raw) {
                answer = {{"ok", false}, {"error", "No backup in the Sheet yet"}};
            } else {
                // The backup goes back as one JSON string holding the original text, not as a
                // nested object, so the caller parses twice.
                answer = {{"ok", true}, {"raw", *raw}};
            }
            res.set_content(answer.dump(), "application/json");
        });
        // Answers with whatever status and body the query string asks for, which lets one route
        // serve several failure cases.
        m_local.server().Post("/status",
                              [this](const httplib::Request& req, httplib::Response& res) {
                                  res.status = std::stoi(req.get_param_value("code"));
                                  res.set_content(req.get_param_value("body"), "application/json");
                              });
        m_local.server().Get("/html", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_content("<html>", "text/html");
        });
        // A refusal that gives no reason, so the caller has to supply its own message.
        m_local.server().Get("/refuse", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"ok":false})", "application/json");
        });
        m_local.start();
    }
    std::string url(const std::string& path = "/exec") const { return m_local.base() + path; }

    // Counted before the secret is checked, so refused backups are included.
    int posts = 0;
    std::string contentType;
    Record tables;
    // Empty until a backup is accepted, which is how the restore route knows there is none yet.
    std::optional<std::string> raw;

private:
    std::string m_secret;
    std::mutex m_mutex;
    // Declared last and so destroyed first, before the secret, the mutex and the fields its
    // handlers use.
    LocalServer m_local;
};

}  // namespace

using BackupSheetTest = FreshDb;

TEST_F(BackupSheetTest, CellsKeepNumbersAndDisarmFormulas) {
    // A spreadsheet takes text that starts with = or + as a formula, so such text gets a leading
    // apostrophe. "-5 off" stays as it is, and real numbers, negative ones included, stay numbers.
    // Null becomes an empty cell and a list becomes its JSON text.
    const struct {
        Record value;
        Record cell;
    } cases[] = {
        {"=SUM(A1)", "'=SUM(A1)"},
        {"+919800000000", "'+919800000000"},
        {"-5 off", "-5 off"},
        {"Shirt", "Shirt"},
        {42, 42},
        {-3.5, -3.5},
        {true, true},
        {nullptr, ""},
        {Record::array({1, 2}), "[1,2]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Backup::_cell(c.value), c.cell) << c.value.dump();

    // The header sets the width: with two columns, a row of one cell is padded with "" and a row
    // of three loses its last.
    const Record table = Backup::_table({"A", "B"}, {Record::array({1}), Record::array({1, 2, 3})});
    EXPECT_EQ(table.dump(), R"([["A","B"],[1,""],[1,2]])");
}

TEST_F(BackupSheetTest, ReadableTablesFollowTheDocument) {
    const auto kept = Db::save(Db::products, {{"name", "=Kurta"}, {"brand", "Z"}, {"hsn", "6109"}});
    const auto gone = Db::save(Db::products, {{"name", "Gone"}});
    Db::save(Db::variants, {{"productId", kept}, {"size", "M"}, {"qty", 4}, {"salePrice", 799}});
    Db::save(Db::variants, {{"productId", gone}, {"size", "L"}, {"qty", 1}});
    // Deleting the product leaves its variant behind. The stock table must still show that row,
    // with the product's columns blank.
    Db::deleteRecord(Db::products, gone);
    const auto mills = Db::save(Db::suppliers, {{"name", "Mills"}, {"phone", "+91 98"}});
    // The typed supplier name differs from the stored one on purpose: the supplier found by key
    // wins. The next purchase points to key 99, which does not exist, so there the typed name is
    // used.
    Db::save(Db::purchases, {{"billNo", "P1"},
                             {"supplierId", mills},
                             {"supplierName", "typed"},
                             {"items", {{{"name", "Cloth"}, {"qty", 2}}}}});
    Db::save(Db::purchases, {{"billNo", "P2"}, {"supplierId", 99}, {"supplierName", "Walk-in"}});
    Db::save(Db::sales, {{"invoiceNo", "INV-1"},
                         {"createdAt", "2025-03-05T10:00:00.000"},
                         {"grandTotal", 1598},
                         {"items", {{{"name", "=Kurta"}, {"qty", 2}}, {{"name", "Cap"}}}}});
    Db::save(Db::creditNotes, {{"creditNoteNo", "CN-1"},
                               {"invoiceNo", "INV-1"},
                               {"reason", "Defect"},
                               {"grandTotal", 799},
                               {"items", {{{"name", "=Kurta"}, {"qty", 1}}}}});

    const Record tables = Backup::readableTables(Db::exportAll());
    std::vector<std::string> names;
    for (auto it = tables.begin(); it != tables.end(); ++it)
        names.push_back(it.key());
    // Records keep the order their keys were added in, so this pins the order of the tables.
    // Sorted by name, CreditNoteItems would come first.
    EXPECT_THAT(names, ::testing::ElementsAre(
                           "Sales", "SaleItems", "CreditNotes", "CreditNoteItems", "Purchases",
                           "PurchaseItems", "Expenses", "GeneralPurchases", "Stock", "Suppliers"));
    EXPECT_EQ(tables["CreditNotes"][1].dump(),
              R"(["CN-1","","INV-1","","","","Defect","","","","","","",799,"",""])");
    EXPECT_EQ(tables["CreditNoteItems"][1][2], "'=Kurta");
    EXPECT_EQ(tables["Sales"][1].dump(),
              R"(["INV-1","2025-03-05T10:00:00.000","","","","","","","","","",1598,""])");
    // The header and the two items of the one bill.
    EXPECT_EQ(tables["SaleItems"].size(), 3u);
    EXPECT_EQ(tables["SaleItems"][1][2], "'=Kurta");
    EXPECT_EQ(tables["Purchases"][1][2], "Mills");
    EXPECT_EQ(tables["Purchases"][2][2], "Walk-in");
    EXPECT_EQ(tables["PurchaseItems"][1].dump(), R"(["P1","","Cloth","","",2,"","",""])");
    // Pins which column is the purchase price. The variants have none, so cell 8 is empty in the
    // rows below and the sale price of 799 follows it.
    EXPECT_EQ(tables["Stock"][0][8], "Purchase Price");
    EXPECT_EQ(tables["Stock"][1].dump(), R"(["'=Kurta","","Z","6109","M","","",4,"",799])");
    EXPECT_EQ(tables["Stock"][2].dump(), R"(["","","","","L","","",1,"",""])");
    EXPECT_EQ(tables["Suppliers"][1][1], "'+91 98");
    // A table without records still has its header row.
    EXPECT_EQ(tables["Expenses"].size(), 1u);
}

TEST_F(BackupSheetTest, BackupAndRestoreThroughTheWebApp) {
    // A space, +, & and # all have a meaning in a web address. Restore sends the secret in the
    // query string, so it only matches if these are encoded.
    const std::string secret = "s+cr&t #1";
    SheetApp app(secret);
    EXPECT_EQ(failureOf(Backup::toSheet()),
              QStringLiteral("Enter the Google Sheet link (Web app URL) first"));
    EXPECT_EQ(failureOf(Backup::restoreFromSheet()),
              QStringLiteral("Enter the Google Sheet link first"));

    // The spaces around the address stand for a careless paste and must be trimmed before use.
    Db::saveSettings({{"sheetUrl", "  " + app.url() + " "}, {"sheetSecret", secret}});
    EXPECT_EQ(failureOf(Backup::restoreFromSheet()), QStringLiteral("No backup in the Sheet yet"));
    Db::save(Db::products, {{"name", "Shirt"}});
    QCoro::waitFor(Backup::toSheet());
    EXPECT_EQ(app.contentType, "text/plain;charset=utf-8");
    // The time comes from the test clock and is stored only through a successful backup.
    EXPECT_EQ(textField(Db::settings(), "lastBackup"), QStringLiteral("2025-03-05T16:07:00.000"));
    ASSERT_TRUE(app.raw);
    const Record sent = Record::parse(*app.raw);
    // The secret stays out of the backup, so that it does not end up readable in the Sheet.
    EXPECT_FALSE(sent["settings"].contains("sheetSecret"));
    EXPECT_EQ(sent["products"][0]["name"], "Shirt");
    // Only the header: the product has no variants, and stock is listed by variant.
    EXPECT_EQ(app.tables["Stock"].size(), 1u);

    // Restoring on a device with another address and secret of the same Sheet keeps its own.
    Db::save(Db::products, {{"name", "Later"}});
    // The added query leaves the route the same but makes the address differ from the one used for
    // the backup, so the test can tell which of the two survives the restore.
    const std::string sameApp = app.url() + "?old=1";
    Db::saveSettings({{"sheetUrl", sameApp}, {"shopName", "Other"}});
    QCoro::waitFor(Backup::restoreFromSheet());
    // Restore replaces the records and does not merge them: "Later" was added after the backup and
    // is gone.
    EXPECT_EQ(Db::all(Db::products).size(), 1u);
    // The shop's name comes back from the backup over "Other", while the address and secret
    // checked next stay those of this device.
    EXPECT_EQ(textField(Db::settings(), "shopName"), QStringLiteral("ZELMAR CLOTHING"));
    EXPECT_EQ(textField(Db::settings(), "sheetUrl").toStdString(), sameApp);
    EXPECT_EQ(textField(Db::settings(), "sheetSecret").toStdString(), secret);

    Db::saveSettings({{"sheetSecret", "wrong"}});
    // The app's own error text reaches the user unchanged in both directions.
    EXPECT_EQ(failureOf(Backup::toSheet()), QStringLiteral("Wrong secret"));
    EXPECT_EQ(failureOf(Backup::restoreFromSheet()), QStringLiteral("Wrong secret"));
}

TEST_F(BackupSheetTest, AnswersOtherThanSuccessBecomeMessages) {
    SheetApp app("x");
    // The encoded bodies read {"ok":false} and {"ok":false,"error":"Full"}. A given error is shown
    // as it is, and without one a general message is used. A 200 whose body is not JSON, such as
    // "done", still counts as a backup made.
    const struct {
        const char* path;
        bool restore;
        const char* message;
    } cases[] = {
        {"/status?code=500&body=oops", false, "Backup failed (code 500)"},
        {"/status?code=200&body=%7B%22ok%22%3Afalse%7D", false, "Backup failed"},
        {"/status?code=200&body=%7B%22ok%22%3Afalse%2C%22error%22%3A%22Full%22%7D", false, "Full"},
        {"/status?code=200&body=done", false, "(no failure)"},
        {"/html", true, "Could not read the reply from the Sheet (code 500)"},
        {"/refuse", true, "Restore failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        Db::saveSettings({{"sheetUrl", app.url(c.path)}});
        EXPECT_EQ(failureOf(c.restore ? Backup::restoreFromSheet() : Backup::toSheet()),
                  QString::fromUtf8(c.message));
    }
}

TEST_F(BackupSheetTest, TheDailyBackupRunsAfter24HoursAndSwallowsFailures) {
    SheetApp app("x");
    Db::saveSettings({{"sheetUrl", app.url()}, {"sheetSecret", "x"}});
    // With no earlier backup stored there is nothing to count 24 hours from, so the first call
    // sends one at once.
    QCoro::waitFor(Backup::autoBackupIfDue());
    EXPECT_EQ(app.posts, 1) << "no backup yet, so one is due";

    // In milliseconds, 23 hours 59 minutes: (1440 - 1) × 60,000 = 86,340,000. The further 60,000
    // below reaches exactly 24 hours, where a backup is already due.
    Clock::advance((24 * 60 - 1) * 60 * 1000);
    QCoro::waitFor(Backup::autoBackupIfDue());
    EXPECT_EQ(app.posts, 1);
    Clock::advance(60 * 1000);
    QCoro::waitFor(Backup::autoBackupIfDue());
    EXPECT_EQ(app.posts, 2);

    const QString last = textField(Db::settings(), "lastBackup");
    Clock::advance(25 * 3600 * 1000);
    Db::saveSettings({{"sheetSecret", "wrong"}});
    // A failure must not escape from here, as it would fail the test. The stored time also stays
    // as it was, so a failed try does not pass for a backup.
    QCoro::waitFor(Backup::autoBackupIfDue());
    EXPECT_EQ(textField(Db::settings(), "lastBackup"), last);
}

TEST_F(BackupSheetTest, TheScriptTextCarriesItsTitleAndThePlaceholder) {
    const QString script = Backup::scriptText();
    EXPECT_TRUE(script.startsWith(QStringLiteral("// Tillora backup script")));
    // The placeholder must also appear in the title line, next to its use as the value of SECRET.
    EXPECT_TRUE(script.section(QLatin1Char('\n'), 0, 0).contains(Backup::scriptSecretPlaceholder));
    // The quotes are part of the match: the placeholder stands inside a string literal, so
    // replacing it with a secret still gives a string.
    EXPECT_THAT(script.toStdString(),
                HasSubstr(std::string("var SECRET = '") + Backup::scriptSecretPlaceholder + "';"));
}
