// The Reports screen's state: the figures of a period as tiles and card lines, loads on a worker
// that a newer period supersedes and a closed screen never hears, and the two exports offered
// to the save dialog and read back as a user's programs would.
#include "reports/reports_state.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "doc_tools.h"
#include "documents/report.h"
#include "kit/files.h"
#include "kit/shell.h"
#include "store/settings.h"
#include "test_support.h"
#include "ui_text.h"

namespace {

// Looks the role's number up by its name, as QML delegates do. An unknown name gives 0, the
// display role, so a mistyped role shows up as wrong texts and not as an error.
QStringList column(const ReportLines& lines, const char* role) {
    QStringList out;
    const int r = lines.roleNames().key(role);
    for (int at = 0; at < lines.rowCount(); ++at)
        out << lines.data(lines.index(at), r).toString();
    return out;
}

// The spy starts listening here, so call this before the event loop runs again after a load was
// started; a signal sent earlier would be missed. A failed ASSERT leaves just this helper, and the
// calling test goes on.
void waitShown(ReportsState& state) {
    QSignalSpy spy(&state, &ReportsState::shown);
    ASSERT_TRUE(spy.wait(10000));
}

// Sales are written straight to the store and the state reads them on a worker. A test therefore
// makes a ReportsState, waits for shown, and then compares texts.
class ReportsStateTest : public FreshDb {
protected:
    void TearDown() override {
        // The pickers refer to local variables of the tests, so the last one is removed when its
        // test ends.
        files::setSavePicker({});
        FreshDb::TearDown();
    }

    // Stores a bill of three pieces, two of size M and one of size L, at the given price each. A
    // null mode removes the payment mode from the record altogether, as in a bill that never had
    // one.
    static void addSale(const char* date, const char* mode, double price = 1000) {
        Record s = docs::sale({{"Polo Shirt", "M", "Red", "6109", 2, price, 0},
                               {"Polo Shirt", "L", "Red", "6109", 1, price, 0}});
        s["date"] = date;
        if (mode)
            s["paymentMode"] = mode;
        else
            s.erase("paymentMode");
        Db::save(Db::sales, s);
    }
};

TEST_F(ReportsStateTest, APeriodWithNoRecordsShowsZerosAndNoPerEntryLines) {
    addSale("2025-02-28T23:59:00", "UPI");  // the day before the month: not in it
    ReportsState state;
    // Making the state already starts the first load: loading is true at once, while loaded stays
    // false until the first figures arrive.
    EXPECT_FALSE(state.loaded());
    EXPECT_TRUE(state.loading());
    waitShown(state);
    EXPECT_TRUE(state.loaded());
    EXPECT_FALSE(state.loading());
    // Without a choice the period runs from the first of the month to today, 5 March.
    EXPECT_EQ(state.range()->from(), QDate(2025, 3, 1));
    EXPECT_EQ(state.range()->to(), QDate(2025, 3, 5));
    EXPECT_EQ(state.saleCaption(), "Sale (0 bills)");
    EXPECT_EQ(state.saleValue(), "₹0.00");
    EXPECT_EQ(state.profitValue(), "₹0.00");
    EXPECT_FALSE(state.profitNegative());
    EXPECT_EQ(column(*state.saleLines(), "label"), QStringList{"Total sale (incl. GST)"});
    // These four lines stay even at zero; category lines appear just where there are entries.
    EXPECT_EQ(column(*state.spendLines(), "label"),
              (QStringList{"Purchase", "Due to suppliers (purchase - paid)", "Expense",
                           "General purchase"}));
    EXPECT_FALSE(state.hasTopItems());
    EXPECT_EQ(state.topLines()->rowCount(), 0);
}

TEST_F(ReportsStateTest, FiguresShowAsTilesAndCardLines) {
    // Both ends of the last day are tried: 23:59 on the 5th belongs to the period, midnight of the
    // 6th does not.
    addSale("2025-03-05T23:59:00", "UPI");
    addSale("2025-03-02", nullptr, 500);     // no payment mode: "Other"
    addSale("2025-03-06T00:00:00", "Cash");  // the day after the period
    Db::save(Db::expenses, {{"date", "2025-03-03"}, {"amount", 9000}, {"category", "Rent"}});
    // An expense without a category is listed under "Other", after Rent.
    Db::save(Db::expenses, {{"date", "2025-03-04"}, {"amount", 100}});
    Db::save(Db::purchases, {{"date", "2025-03-04"}, {"total", 800}, {"paid", 300}, {"tax", 40}});
    Db::saveSettings(Record{{"gstin", ""}});
    ReportsState state;
    // Qt's tester checks that the model announces its row changes correctly. It is attached before
    // the first load, so it sees the lines come in and, at the end of the test, go away in place.
    QAbstractItemModelTester tester(state.saleLines());
    waitShown(state);

    // Loads the same period directly, so that the tiles are compared with the report's own
    // figures.
    const Report r = Report::load(QDate(2025, 3, 1), QDate(2025, 3, 5));
    ASSERT_EQ(r.bills(), 2);
    EXPECT_EQ(state.saleCaption(), "Sale (2 bills)");
    EXPECT_EQ(state.saleValue(), ui::money(r.sale()));
    EXPECT_EQ(state.expensesValue(), "₹9,100.00");
    // Expenses of 9,100 exceed the 4,500 of both sales together, so the period ends in a loss.
    EXPECT_TRUE(state.profitNegative());
    EXPECT_EQ(column(*state.saleLines(), "label"),
              (QStringList{"Total sale (incl. GST)", "Other", "UPI"}));
    EXPECT_EQ(column(*state.saleLines(), "kind"), (QStringList{"bold", "sub", "sub"}));
    EXPECT_EQ(column(*state.spendLines(), "label"),
              (QStringList{"Purchase", "Due to suppliers (purchase - paid)", "Expense", "Rent",
                           "Other", "General purchase"}));
    // 800 purchased less 300 paid leaves 500 due, marked as bad.
    EXPECT_EQ(column(*state.spendLines(), "amount")[1], "₹500.00");
    EXPECT_EQ(column(*state.spendLines(), "tone")[1], "bad");
    EXPECT_EQ(column(*state.gstLines(), "kind"),
              (QStringList{"line", "line", "line", "line", "line", "rule", "bold"}));
    EXPECT_EQ(column(*state.gstLines(), "amount").last(), ui::money(r.gstPayable()));
    EXPECT_EQ(column(*state.profitLines(), "tone").last(), "bad");
    // Both sizes of the shirt add up under its name.
    ASSERT_TRUE(state.hasTopItems());
    EXPECT_EQ(column(*state.topLines(), "label"), QStringList{"1.  Polo Shirt"});
    // Two bills of three pieces each make 6; the bill of the 6th is not counted.
    EXPECT_EQ(column(*state.topLines(), "amount"), QStringList{"6 pcs"});
    EXPECT_TRUE(state.gstinNote());

    // A period with fewer lines takes its rows away in place.
    emit state.range()->chosen(QDate(2025, 3, 5), QDate(2025, 3, 5));
    waitShown(state);
    EXPECT_EQ(column(*state.saleLines(), "label"), (QStringList{"Total sale (incl. GST)", "UPI"}));
}

TEST_F(ReportsStateTest, CreditNotesAddTheirLinesAndTheTileShowsTheNetSale) {
    // The credit note below returns one of these three pieces: 952.38 taxable and 47.62 tax make
    // its total of 1,000.
    addSale("2025-03-02", "UPI");
    // One of the three shirts comes back.
    Db::save(Db::creditNotes, Record::parse(R"({
        "creditNoteNo": "CN-1", "date": "2025-03-04", "invoiceNo": "INV-15",
        "reason": "Size exchange", "interState": false,
        "items": [{"name": "Polo Shirt", "size": "M", "qty": 1, "gstRate": 5, "costPrice": 550,
                   "taxable": 952.38, "tax": 47.62, "total": 1000.0}],
        "taxable": 952.38, "tax": 47.62, "cgst": 23.81, "sgst": 23.81, "igst": 0.0,
        "roundOff": 0.0, "grandTotal": 1000.0, "refundMode": "Cash"})"));
    ReportsState state;
    waitShown(state);
    const Report r = Report::load(QDate(2025, 3, 1), QDate(2025, 3, 5));
    EXPECT_EQ(state.saleCaption(), "Net sale (1 bills, 1 return)");
    // The report's sale() stays the full sale, and the tile shows it less the 1,000 returned.
    EXPECT_EQ(state.saleValue(), ui::money(r.sale() - 1000));
    // Rounded again after subtracting, since a difference of doubles can carry a stray fraction of
    // a paisa.
    EXPECT_EQ(state.gstValue(), ui::money(gst::r2(r.outputGst() - 47.62)));
    EXPECT_EQ(column(*state.saleLines(), "label"),
              (QStringList{"Total sale (incl. GST)", "UPI", "Returns (1 credit note)",
                           "Net sale (incl. GST)"}));
    EXPECT_EQ(column(*state.saleLines(), "amount")[2], "₹1,000.00");
    EXPECT_EQ(
        column(*state.gstLines(), "label"),
        (QStringList{"Taxable value of sales", "CGST collected", "SGST collected", "IGST collected",
                     "Taxable value of returns", "GST on returns (credit notes)",
                     "Net GST collected", "At 5%", "GST paid on purchases (input)", "",
                     "Approx. GST payable (output - returns - input)"}));
    EXPECT_EQ(column(*state.gstLines(), "amount")[6], ui::money(gst::r2(r.outputGst() - 47.62)));
    EXPECT_EQ(column(*state.gstLines(), "kind")[7], "sub");
    const QStringList profit = column(*state.profitLines(), "label");
    ASSERT_EQ(profit.indexOf("Margin of returned pieces"), 2);
    // The margin lost with the returned shirt is its taxable value less its cost: 952.38 - 550 =
    // 402.38.
    EXPECT_EQ(column(*state.profitLines(), "amount")[2], "₹402.38");
}

TEST_F(ReportsStateTest, ANewerPeriodSupersedesTheLoadStillRunning) {
    addSale("2025-03-02", "UPI");
    addSale("2025-02-10", "UPI");
    addSale("2025-02-11", "Cash");
    ReportsState state;
    // Listens from before the first result can arrive, so the count below covers every load of
    // this state.
    QSignalSpy shown(&state, &ReportsState::shown);
    ASSERT_TRUE(state.loading());
    // The event loop does not turn between these two choices, so January is replaced by February
    // while the first load is still being dealt with.
    emit state.range()->chosen(QDate(2025, 1, 1), QDate(2025, 1, 31));
    emit state.range()->chosen(QDate(2025, 2, 1), QDate(2025, 2, 28));
    ASSERT_TRUE(shown.wait(10000));
    // Leaves time for a superseded result to arrive late, which would raise the count to 2.
    QTest::qWait(100);
    // The March figures that were being read never show, nor January's, which never ran.
    EXPECT_EQ(shown.count(), 1);
    EXPECT_EQ(state.saleCaption(), "Sale (2 bills)");
    EXPECT_EQ(state.range()->from(), QDate(2025, 2, 1));
    EXPECT_FALSE(state.loading());
}

TEST_F(ReportsStateTest, SyncedChangesReloadTheFigures) {
    ReportsState state;
    waitShown(state);
    EXPECT_EQ(state.saleCaption(), "Sale (0 bills)");
    addSale("2025-03-04", "UPI");
    // Raising the tick announces changed data. The reload begins within this call, so loading is
    // true right after it, while the new figures need the event loop to arrive.
    Db::tick().raise();
    EXPECT_TRUE(state.loading());
    EXPECT_EQ(state.saleCaption(), "Sale (0 bills)");  // the old figures stay meanwhile
    waitShown(state);
    EXPECT_EQ(state.saleCaption(), "Sale (1 bills)");
}

TEST_F(ReportsStateTest, AScreenClosedMeanwhileIsNeverTouched) {
    // Many sales make the load and the PDF take long enough to be still running when their state
    // is destroyed.
    for (int i = 0; i < 300; ++i)
        addSale("2025-03-03", "UPI");
    bool asked = false;
    // asked turns true if an export reaches the save dialog after its screen has gone.
    files::setSavePicker([&](const QString&, std::function<void(const QString&)> chosen) {
        asked = true;
        chosen({});
    });
    {
        ReportsState loading;  // goes while its load runs
    }
    auto state = std::make_unique<ReportsState>();
    waitShown(*state);
    state->exportPdf();
    EXPECT_TRUE(state->exporting());
    state.reset();  // goes while its PDF is being made
    // Gives the worker time to finish and its result time to be delivered, so that a late call
    // would happen within this test.
    QTest::qWait(1500);
    EXPECT_FALSE(asked);
}

TEST_F(ReportsStateTest, ExportsAreOfferedUnderTheReportsNameAndReadBack) {
    addSale("2025-03-04", "UPI");
    Db::save(Db::general, {{"date", "2025-03-04"}, {"amount", 250}, {"item", "Hangers"}});
    Db::saveSettings(Record{{"shopName", "Rangoli Fashions"}, {"gstin", "24ABCDE1234F1Z5"}});
    QTemporaryDir dir;
    QStringList suggested;
    QString chosenPath;
    // The picker reads chosenPath when it is called, so each export below sets its target first;
    // an empty path means that the dialog was cancelled.
    files::setSavePicker([&](const QString& name, std::function<void(const QString&)> chosen) {
        suggested << name;
        chosen(chosenPath);
    });
    ReportsState state;
    waitShown(state);
    // One spy serves all three exports: wait() returns on the next signal and not on those already
    // recorded.
    QSignalSpy ended(&state, &ReportsState::exportEnded);

    chosenPath = dir.filePath("report.pdf");
    state.exportPdf();
    state.exportPdf();  // a second press while it runs starts nothing
    EXPECT_TRUE(state.exporting());
    ASSERT_TRUE(ended.wait(20000));
    // A second export started by the second press would end in this pause and be counted.
    QTest::qWait(50);
    EXPECT_EQ(ended.count(), 1);
    EXPECT_FALSE(state.exporting());
    EXPECT_EQ(suggested, QStringList{"ZELMAR_Report_01Mar25_05Mar25.pdf"});
    // exportEnded does not promise that the file is on disk yet, so the test waits for it before
    // reading.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(chosenPath); }));
    const QString text = docs::squeezed(docs::pdfText(chosenPath));
    docs::expectInOrder(text, {"Rangoli Fashions", "REPORT", "01 Mar 2025 to 05 Mar 2025",
                               "Sale bills 1", "Sales register (1 bills)", "Asha Patel",
                               "HSN summary", "Hangers (general)", "Page 1 of 1"});

    chosenPath = dir.filePath("report.xlsx");
    state.exportExcel();
    ASSERT_TRUE(ended.wait(20000));
    EXPECT_EQ(suggested.last(), "ZELMAR_Report_01Mar25_05Mar25.xlsx");
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(chosenPath); }));
    // Opens the workbook with openpyxl, independently of the code that wrote it; the test needs
    // that Python package installed. With -c the path arrives as argv[1].
    const auto sheets = docs::runTool(
        "/usr/bin/python3", {"-c",
                             "import sys, openpyxl\n"
                             "wb = openpyxl.load_workbook(sys.argv[1])\n"
                             "print('|'.join(wb.sheetnames))\n"
                             "s = wb['Sales']\n"
                             "print(s.max_row, s['C2'].value, s['A3'].value)\n"
                             "print(wb['Summary']['A1'].value, wb['Summary']['B2'].value)\n",
                             chosenPath});
    ASSERT_EQ(sheets.exitCode, 0);
    // The Sales sheet has 3 rows: the headings, one bill and the total. C2 is the bill's customer
    // and A3 the label of the total row; the Summary sheet carries the shop's name in A1 and its
    // GSTIN in B2.
    EXPECT_EQ(sheets.out,
              "Summary|Sales|Sale items|Credit notes|Returned items|HSN summary|Purchases|Expenses|"
              "General purchase\n"
              "3 Asha Patel Total\n"
              "Rangoli Fashions 24ABCDE1234F1Z5\n");

    // A cancelled dialog writes nothing.
    chosenPath.clear();
    state.exportPdf();
    // The export ends with its signal even when the dialog is cancelled, so the state does not
    // stay busy.
    ASSERT_TRUE(ended.wait(20000));
    QTest::qWait(200);
    // Still the two files from before, the PDF and the workbook.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);
}

}  // namespace
