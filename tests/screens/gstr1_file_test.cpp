// The Reports screen's "GSTR-1 file": whole months only, the file offered to the save dialog
// under its name and read back, the question about bills with a wrong customer GSTIN, and the
// bills that stop the file named in a message.
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "doc_tools.h"
#include "kit/files.h"
#include "kit/shell.h"
#include "reports/reports_state.h"
#include "store/settings.h"
#include "test_support.h"

namespace {

// Drives ReportsState through making a GSTR-1 file on a fresh database. Each test saves its bills,
// builds the state, waits for its load, sets the period and presses export. The save dialog is
// replaced by a picker that notes the offered name and at once chooses a path in a temporary
// folder, so the written file can be read back. An empty list of offered names therefore means the
// run stopped before the save step.
class Gstr1FileTest : public FreshDb {
protected:
    void SetUp() override {
        FreshDb::SetUp();
        Db::saveSettings(Record{{"gstin", "24AAKCS4821M1Z2"}});
        // The picker captures this fixture, so it must not outlive the test; TearDown puts an
        // empty one in its place.
        files::setSavePicker(
            [this](const QString& name, std::function<void(const QString&)> chosen) {
                m_offered << name;
                chosen(m_dir.filePath(name));
            });
    }
    void TearDown() override {
        files::setSavePicker({});
        Shell::instance().setNavigatorReady(false);
        FreshDb::TearDown();
    }

    // The GSTIN is stored as given, so a test can save a bill with a mistyped one.
    static void addBill(const char* number, const char* gstin, bool interState = false) {
        Record s = docs::sale({{"Polo Shirt", "M", "", "6109", 2, 1050, 0}}, interState, number);
        s["customerGstin"] = gstin;
        Db::save(Db::sales, s);
    }

    // The state once its first load showed, its period set to March 2025.
    static void showMarch(ReportsState& state) {
        // One spy serves both waits: the second needs a new signal after the period changes, so it
        // cannot pass on the first load.
        QSignalSpy shown(&state, &ReportsState::shown);
        ASSERT_TRUE(shown.wait(10000));
        emit state.range()->chosen(QDate(2025, 3, 1), QDate(2025, 3, 31));
        ASSERT_TRUE(shown.wait(10000));
    }

    // Runs one export to its end, whether a file comes of it or not. The two changes are the start
    // and the finish; a second press that started another run would add more.
    static void make(ReportsState& state) {
        QSignalSpy changed(&state, &ReportsState::gstr1Changed);
        state.exportGstr1();
        EXPECT_TRUE(state.makingGstr1());
        state.exportGstr1();  // a second press while it runs starts nothing
        ASSERT_TRUE(QTest::qWaitFor([&] { return !state.makingGstr1(); }, 10000));
        EXPECT_EQ(changed.count(), 2);
    }

    // Waits for the file to appear before opening it. A file that never comes or cannot be opened
    // gives an empty Record.
    Record saved(const QString& name) const {
        QFile f(m_dir.filePath(name));
        if (!QTest::qWaitFor([&] { return f.exists(); }) || !f.open(QIODevice::ReadOnly))
            return Record();
        return Record::parse(f.readAll().toStdString());
    }

    static QString toast() { return Shell::instance().toastText(); }

    QTemporaryDir m_dir;
    QStringList m_offered;
};

TEST_F(Gstr1FileTest, AWholeMonthIsOfferedUnderItsNameAndOtherPeriodsAreRefused) {
    addBill("INV-1", "24AAACM1234K1ZT");
    ReportsState state;
    QSignalSpy shown(&state, &ReportsState::shown);
    ASSERT_TRUE(shown.wait(10000));
    // Refused at once: the state is not busy even straight after the call.
    state.exportGstr1();  // 1 to 5 March
    EXPECT_FALSE(state.makingGstr1());
    EXPECT_EQ(toast(),
              "The GSTR-1 file is made for one whole month: choose its first to its "
              "last day.");
    EXPECT_TRUE(m_offered.isEmpty());

    emit state.range()->chosen(QDate(2025, 3, 1), QDate(2025, 3, 31));
    ASSERT_TRUE(shown.wait(10000));
    make(state);
    EXPECT_EQ(m_offered, QStringList{"GSTR1_032025.json"});
    const Record file = saved("GSTR1_032025.json");
    EXPECT_EQ(file["gstin"], "24AAKCS4821M1Z2");
    EXPECT_EQ(file["b2b"][0]["ctin"], "24AAACM1234K1ZT");
}

TEST_F(Gstr1FileTest, BillsWithAWrongGstinAreAskedAboutBeforeAnyFile) {
    addBill("INV-1", "");
    addBill("INV-2", "24AAACM1234K1ZU");
    ReportsState state;
    showMarch(state);
    Shell::instance().setNavigatorReady(true);
    QString message;
    bool answer = false;
    // The handler reads the answer when the question comes, so the same connection says No in the
    // first run and Yes in the second.
    auto asked = QObject::connect(&Shell::instance(), &Shell::confirmRequested,
                                  [&](int id, const QString& title, const QString& text) {
                                      EXPECT_EQ(title, "Bills with a wrong customer GSTIN");
                                      message = text;
                                      Shell::instance().answer(id, answer);
                                  });
    make(state);
    EXPECT_EQ(message,
              "INV-2: customer GSTIN 24AAACM1234K1ZU: the GSTIN's last character does not match "
              "the rest (a character is mistyped)\n\nReport these bills as sales to "
              "unregistered customers? Choose No to correct their GSTINs first; no file is made "
              "then.");
    EXPECT_TRUE(m_offered.isEmpty());

    answer = true;
    make(state);
    // The Shell outlives this test and the handler refers to its local variables, so the
    // connection is cut here.
    QObject::disconnect(asked);
    EXPECT_EQ(m_offered, QStringList{"GSTR1_032025.json"});
    const Record file = saved("GSTR1_032025.json");
    EXPECT_FALSE(file.contains("b2b"));
    // Each bill is 2 x 1050 = 2100 and counts 2000 as taxable value, so 4000 needs both.
    EXPECT_EQ(file["b2cs"][0]["txval"], 4000.0);  // both bills, as unregistered
}

TEST_F(Gstr1FileTest, BillsToCorrectFirstAreNamedAndNothingIsOffered) {
    addBill("INV-1", "", true);  // inter-state without the customer's state
    addBill("INV-2", "24AAACM1234K1ZU");
    // This bill has two faults: its item has no "6109" like the others, and its GSTIN is one
    // character short. With INV-1 and INV-2 that makes four problems, of which three are listed
    // and the last is counted as "and 1 more".
    Record noHsn = docs::sale({{"Scarf", "", "", "", 1, 1050, 0}}, false, "INV-3");
    noHsn["customerGstin"] = "24AAACM1234K1Z";
    Db::save(Db::sales, noHsn);
    ReportsState state;
    showMarch(state);
    make(state);
    // The bill with a wrong GSTIN is named with what else it needs.
    EXPECT_EQ(toast(),
              "The GSTR-1 file was not made. Correct these bills first:\n"
              "INV-1: inter-state bill without the customer's state (choose the State "
              "on its e-way bill form)\n"
              "INV-2: customer GSTIN 24AAACM1234K1ZU: the GSTIN's last character does "
              "not match the rest (a character is mistyped)\n"
              "INV-3: customer GSTIN 24AAACM1234K1Z: the GSTIN has 14 characters, not 15\n"
              "and 1 more");
    EXPECT_TRUE(m_offered.isEmpty());
}

}  // namespace
