// The administration screens inside the real ShopApp window, worked by keys alone as the owner
// and staff would: logging in, the menu, the fields, switches and buttons of the screens.
#include <QtTest/qtest_gui.h>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "app_state.h"
#include "auth_support.h"
#include "backup/vault.h"
#include "doc_tools.h"
#include "documents/pdfs/pdfs.h"
#include "kit/entry_model.h"
#include "kit/files.h"
#include "kit/files_open.h"
#include "kit/shell.h"
#include "qml_warnings.h"
#include "sales/sales.h"
#include "shop_window.h"
#include "store/bin.h"
#include "store/settings.h"
#include "test_support.h"

namespace {

// Plays the owner or a staff member at the real shop window by sending it key presses, then checks
// what reached the database, the menu, a PDF or the toast. SetUp opens the window on a fresh
// database and stops at the login page; the tests go on from there with moveTo, type and press,
// and wait for each new page before using it. Everything rests on focused(), because moveTo, and
// through it logIn and openMenuEntry, finds a control by the text focused() returns. The user, the
// Shell and the file pickers are shared by the whole process, so they must not leak from one test
// into the next.
class AdminKeys : public FreshDb {
protected:
    void SetUp() override {
        FreshDb::SetUp();
        // The data-folder question of the first start was answered long ago, and the owner has
        // a recovery e-mail, so that logging in goes straight to the home screen.
        Vault::start(m_dir.filePath(QStringLiteral("Documents/ZELMAR")));
        // On and then off leaves the folder switched off but the question answered; otherwise it
        // would come up before the login page.
        Vault::turnOn();
        Vault::turnOff();
        Db::saveSettings({{"ownerEmail", "owner@example.in"}});
        m_window = openShopWindow(m_engine);
        // A fatal failure in SetUp keeps the test body from running, so the tests may use m_window
        // without checking it.
        ASSERT_NE(m_window, nullptr);
        ASSERT_TRUE(waitFor("LoginScreen"));
    }
    void TearDown() override {
        Auth::setUser(std::nullopt);
        FreshDb::TearDown();
    }

    // The stack view's C++ class is private to Qt, so it is found by class name among all items of
    // the window.
    QQuickItem* stack() const {
        for (QQuickItem* item : m_window->findChildren<QQuickItem*>())
            if (item->inherits("QQuickStackView")) return item;
        return nullptr;
    }
    QQuickItem* top() const { return stack()->property("currentItem").value<QQuickItem*>(); }
    // The top page is the named screen and the navigator has settled.
    bool shows(const char* screen) const {
        QQuickItem* page = top();
        // QML gives a page's type a generated class name, the file's name followed by an
        // underscore and a suffix. Matching up to the underscore keeps a longer name with the same
        // beginning out. The busy flag is true while a page transition runs, when keys could still
        // go to the wrong page.
        return page && !stack()->property("busy").toBool() &&
               QString::fromLatin1(page->metaObject()->className())
                   .startsWith(QLatin1String(screen) + QLatin1Char('_'));
    }
    bool waitFor(const char* screen) {
        // qWaitFor keeps the event loop running between checks and gives up after five seconds by
        // default.
        return QTest::qWaitFor([&] { return shows(screen); });
    }
    void spin(int milliseconds = 40) { QTest::qWait(milliseconds); }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(m_window, key, modifiers);
        // Without a turn of the event loop the next focused() could still see the state before the
        // key.
        spin();
    }
    void type(const QString& text) {
        // Each character goes to whatever has the focus, and only Latin-1 text can be sent this
        // way.
        for (const QChar c : text)
            QTest::keyClick(m_window, c.toLatin1());
        spin();
    }
    // What holds the keyboard, as staff read it: a field's label, a control's tooltip or text, a
    // list's current row.
    QString focused() const {
        QQuickItem* item = m_window->activeFocusItem();
        if (!item) return QString();
        if (item->inherits("QQuickTextInput")) {
            // The focus sits on the inner text input, which has no label itself, so the search
            // climbs to the nearest ancestor that has one. This must come before the general
            // lookup below, where the input's "text" would give the typed contents instead of the
            // label.
            for (QQuickItem* up = item->parentItem(); up; up = up->parentItem())
                if (up->property("label").isValid()) return up->property("label").toString();
        }
        // A list keeps the focus itself while the arrows move its current row, so the row's text
        // is what changes. With no current row the list is named like any other control.
        if (item->inherits("QQuickListView")) {
            if (auto* row = item->property("currentItem").value<QQuickItem*>())
                for (const char* name : {"label", "title", "text"})
                    if (!row->property(name).toString().isEmpty())
                        return row->property(name).toString();
        }
        for (const char* name : {"tip", "text", "label"}) {
            const QString text = item->property(name).toString();
            if (!text.isEmpty()) return text;
        }
        // A control without any text still gets a name, so that moveTo's failure message can say
        // where it stopped.
        return QString::fromLatin1(item->metaObject()->className());
    }
    // Presses the key until the named control holds the keyboard; false when it never does.
    bool moveTo(const QString& name, Qt::Key key = Qt::Key_Tab) {
        // The focus is checked before each press, so a control that already has it costs no key.
        // At 40 ms a press, a name that never comes fails after a little over three seconds (80 ×
        // 40 ms).
        for (int i = 0; i < 80; ++i) {
            if (focused() == name) return true;
            press(key);
        }
        ADD_FAILURE() << "never reached " << name.toStdString() << ", stopped at "
                      << focused().toStdString();
        return false;
    }
    // A failed ASSERT in here returns from logIn only; the calling test carries on with its next
    // line.
    void logIn(const QString& user, const QString& password) {
        ASSERT_TRUE(moveTo(QStringLiteral("User ID")));
        type(user);
        press(Qt::Key_Tab);
        type(password);
        press(Qt::Key_Return);
        // A user without a recovery e-mail is asked for one first; "Later" (Escape) goes on.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return shows("HomeScreen") || shows("RecoveryEmailScreen"); }));
        if (shows("RecoveryEmailScreen")) {
            spin(400);
            press(Qt::Key_Escape);
        }
        ASSERT_TRUE(waitFor("HomeScreen"));
        spin(400);
    }
    // The drawer's entry, by keys: back to the Menu button, Enter, the arrows to the row, Enter.
    void openMenuEntry(const QString& label) {
        ASSERT_TRUE(moveTo(QStringLiteral("Menu"), Qt::Key_Backtab));
        press(Qt::Key_Return);
        spin(400);
        // The drawer's rows are a list, so focused() gives the current row's label and Down walks
        // to the wanted one.
        ASSERT_TRUE(moveTo(label, Qt::Key_Down));
        press(Qt::Key_Return);
        spin(400);
    }
    QStringList menuLabels() {
        // Reads the model behind the drawer without opening it. The home screen must be on top, as
        // the "home" property is taken from the current page.
        auto* home = top()->property("home").value<QObject*>();
        auto* menu = home->property("menu").value<EntryModel*>();
        QStringList labels;
        for (const EntryModel::Entry& entry : menu->entries())
            labels << entry.label;
        return labels;
    }

    // Declared before the engine, so it is built earlier and destroyed later, and is there for the
    // engine's whole life.
    QmlWarnings m_warnings;
    QQmlApplicationEngine m_engine;
    QQuickWindow* m_window = nullptr;
};

TEST_F(AdminKeys, ANewShopNameShowsOnTheNextInvoice) {
    logIn(QStringLiteral("tamsel"), auth_test::ownerPassword);
    openMenuEntry(QStringLiteral("Settings"));
    ASSERT_TRUE(waitFor("SettingsScreen"));
    ASSERT_TRUE(moveTo(QStringLiteral("Shop name")));
    // Selects the old name, so that typing replaces it instead of adding to it.
    press(Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("Kiran Fashion House"));
    ASSERT_TRUE(moveTo(QStringLiteral("Save")));
    press(Qt::Key_Return);
    // The return to the home screen is the sign that Save went through; the settings are read only
    // after it.
    ASSERT_TRUE(waitFor("HomeScreen"));
    EXPECT_EQ(Db::settings()["shopName"], "Kiran Fashion House");

    Record sale = docs::sale({{"Cotton Kurta", "M", "", "6109", 1, 899, 0}});
    // The PDF is made from the record saveSale returns, and the shop name is not part of the sale
    // given to it, so finding it in the text shows that the invoice took it from the settings.
    const Record stored = Db::saveSale(sale);
    QTemporaryDir out;
    const QString pdf = docs::writeFile(QDir(out.path()), QStringLiteral("bill.pdf"),
                                        pdfs::buildInvoicePdf(stored));
    EXPECT_TRUE(docs::pdfText(pdf).contains(QStringLiteral("Kiran Fashion House")));
    EXPECT_EQ(QmlWarnings::text().toStdString(), "");
}

TEST_F(AdminKeys, AStaffUserMadeByTheOwnerSeesOnlyWhatWasGranted) {
    logIn(QStringLiteral("tamsel"), auth_test::ownerPassword);
    openMenuEntry(QStringLiteral("Users"));
    ASSERT_TRUE(waitFor("UsersScreen"));
    ASSERT_TRUE(moveTo(QStringLiteral("New user")));
    press(Qt::Key_Return);
    ASSERT_TRUE(waitFor("UserEditorScreen"));
    spin(400);
    ASSERT_TRUE(moveTo(QStringLiteral("Name")));
    type(QStringLiteral("Meena Joshi"));
    press(Qt::Key_Tab);
    type(QStringLiteral("meena"));
    press(Qt::Key_Tab);
    type(QStringLiteral("meena-pass"));
    // Selling and stock come ticked; take stock away and give reports.
    ASSERT_TRUE(moveTo(QStringLiteral("View stock")));
    // Space flips a switch: stock goes from true to false here, reports from false to true below,
    // and selling is left as it came.
    press(Qt::Key_Space);
    ASSERT_TRUE(moveTo(QStringLiteral("Reports and dashboard totals")));
    press(Qt::Key_Space);
    ASSERT_TRUE(moveTo(QStringLiteral("Save")));
    press(Qt::Key_Return);
    ASSERT_TRUE(waitFor("UsersScreen"));

    const auto users = Db::all(Db::users);
    // The owner who is logged in is not in this store, so the one record is the new user.
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users[0]["perms"].dump(), R"({"sale":true,"stock":false,"reports":true})");

    press(Qt::Key_Escape);
    ASSERT_TRUE(waitFor("HomeScreen"));
    Auth::setUser(std::nullopt);
    Shell::instance().resetTo(QStringLiteral("LoginScreen"), {{"firstOpen", false}});
    ASSERT_TRUE(waitFor("LoginScreen"));
    spin(400);
    logIn(QStringLiteral("meena"), QStringLiteral("meena-pass"));
    // The whole list is compared, so an entry too many, such as Settings or Users, fails just as a
    // missing one does.
    EXPECT_EQ(menuLabels(), (QStringList{"New Bill", "Sale Bills", "Online Orders", "Reports"}));
    EXPECT_EQ(QmlWarnings::text().toStdString(), "");
}

TEST_F(AdminKeys, ADeletedBillComesBackFromTheBinAndTakesItsStockAgain) {
    const auto variant = fx::shop(R"({"name": "Cotton Kurta"})", {R"({"qty": 10})"})[0];
    Record sale = fx::json(R"({"date": "2025-03-05", "grandTotal": 899.0,
                               "items": [{"variantId": 1, "qty": 3}]})");
    // Saving takes 3 pieces from the 10 and deleting gives them back, hence 10 below. Restoring
    // the bill takes them again: 10 - 3 = 7. The sale names variant 1, the first id in a fresh
    // database.
    Db::deleteSale(Db::saveSale(sale));
    ASSERT_EQ(fx::stockOf(variant).dump(), "10");

    logIn(QStringLiteral("tamsel"), auth_test::ownerPassword);
    openMenuEntry(QStringLiteral("Recycle Bin"));
    ASSERT_TRUE(waitFor("RecycleBinScreen"));
    ASSERT_TRUE(moveTo(QStringLiteral("Restore")));
    press(Qt::Key_Return);
    spin(300);
    ASSERT_EQ(focused(), QStringLiteral("No")) << "a question starts on No";
    press(Qt::Key_Tab);
    ASSERT_EQ(focused(), QStringLiteral("Yes"));
    press(Qt::Key_Return);
    spin(300);
    EXPECT_EQ(fx::stockOf(variant).dump(), "7");
    EXPECT_EQ(Db::all(Db::sales).size(), 1u);
    EXPECT_TRUE(Db::binList().empty());
    EXPECT_EQ(Shell::instance().toastText(), "Restored");
    EXPECT_EQ(QmlWarnings::text().toStdString(), "");
}

TEST_F(AdminKeys, ABackupFileSavedAndRestoredBringsTheShopBack) {
    fx::shop(R"({"name": "Cotton Kurta"})", {R"({"qty": 10})"});
    Db::save(Db::suppliers, fx::json(R"({"name": "Shree Looms"})"));
    std::map<std::string, std::vector<Record>> before;
    for (const Db::Store& store : Db::allStores())
        before[Db::nameOf(store)] = Db::all(store);
    const QString saved = m_dir.filePath(QStringLiteral("shop_backup_2025-03-05.json"));
    // The pickers are replaced because a system file dialog could not be worked by keys sent to
    // this window. Both hand over the same path, so the restore reads the file just saved.
    files::setSavePicker(
        [saved](const QString& suggested, std::function<void(const QString&)> chosen) {
            EXPECT_EQ(suggested, "shop_backup_2025-03-05.json");
            chosen(saved);
        });
    files::setOpenPicker([saved](const QStringList&, files::Picked picked) { picked(saved); });

    logIn(QStringLiteral("tamsel"), auth_test::ownerPassword);
    openMenuEntry(QStringLiteral("Backup"));
    ASSERT_TRUE(waitFor("BackupScreen"));
    ASSERT_TRUE(moveTo(QStringLiteral("Save to file")));
    press(Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(saved); }));
    // The file can exist before it is fully written; the toast tells that the save is over.
    EXPECT_TRUE(QTest::qWaitFor(
        [] { return Shell::instance().toastText() == "Saved: shop_backup_2025-03-05.json"; }));

    // Meanwhile the shop changes.
    Db::deleteRecord(Db::suppliers, 1);
    // One record is removed and one added, so the restore must both bring back what is gone and
    // drop what is new to equal the first snapshot.
    Db::save(Db::expenses, fx::json(R"({"category": "Tea", "amount": 20})"));

    ASSERT_TRUE(moveTo(QStringLiteral("Restore from file")));
    press(Qt::Key_Return);
    spin(300);
    ASSERT_EQ(focused(), QStringLiteral("No"));
    press(Qt::Key_Tab);
    press(Qt::Key_Return);
    // The stores are read again only after this toast, since the restore goes on after the key
    // press has returned.
    EXPECT_TRUE(QTest::qWaitFor([] { return Shell::instance().toastText() == "Data restored"; }));
    std::map<std::string, std::vector<Record>> after;
    for (const Db::Store& store : Db::allStores())
        after[Db::nameOf(store)] = Db::all(store);
    EXPECT_EQ(after, before);
    files::setSavePicker({});
    files::setOpenPicker({});
    EXPECT_EQ(QmlWarnings::text().toStdString(), "");
}

TEST_F(AdminKeys, TheLoginsConnectLinkOpensTheSyncScreen) {
    ASSERT_TRUE(moveTo(QStringLiteral("Connect to the shop (sync)")));
    press(Qt::Key_Return);
    ASSERT_TRUE(waitFor("SyncScreen"));
    spin(400);
    ASSERT_TRUE(moveTo(QStringLiteral("Shop sync password")));
    // Five characters, under the minimum of eight, so the password is turned down on this page.
    type(QStringLiteral("short"));
    press(Qt::Key_Return);
    EXPECT_EQ(Shell::instance().toastText(), "The sync password must be at least 8 characters");
    EXPECT_EQ(QmlWarnings::text().toStdString(), "");
}

}  // namespace
