// The period report: which records a period takes, every figure and its rounding, and the PDF
// and spreadsheet exports read back with poppler and openpyxl.
#include "documents/report.h"

#include <optional>

#include "doc_tools.h"
#include "documents/number_text.h"
#include "sales/bill_draft.h"
#include "sales/credit_notes.h"
#include "store/settings.h"
#include "test_support.h"

namespace {

using docs::Line;

// Both dates belong to the period, as ThePeriodTakesBothEndDaysWhateverTheTime checks. Most tests
// load exactly this range, so records they save must be dated in March 2025 to be counted.
const QDate march1(2025, 3, 1);
const QDate march31(2025, 3, 31);

// Records go into a fresh database straight through Db, mostly with dates given by the test, and
// Report::load then reads them back. The expected figures depend on the amounts in these helpers
// and in docs::sale, so a change to either means working the tables out again.
class ReportTest : public FreshDb {
protected:
    // The record is taken by value, so the date is set on a copy. A caller can go on changing its
    // own record and save it again, as the HSN test does.
    static std::int64_t saveSale(Record sale, const char* date) {
        sale["date"] = date;
        return Db::save(Db::sales, sale);
    }
    // The total is derived as taxable plus tax, so what is still owed follows from paid: 10000 +
    // 500 - 6000 = 4500. The item list stays empty, so the report has to take its purchase figures
    // from these head fields.
    static void savePurchase(const char* date, double taxable, double tax, double paid,
                             const char* supplier = "Surat Textiles") {
        Db::save(Db::purchases, Record{{"date", date},
                                       {"supplierName", supplier},
                                       {"billNo", "ST-88"},
                                       {"items", Record::array()},
                                       {"taxable", taxable},
                                       {"tax", tax},
                                       {"total", taxable + tax},
                                       {"paid", paid},
                                       {"note", ""}});
    }
    // A null category is left out of the record altogether instead of being stored as null, which
    // gives the report an expense with no such field.
    static void saveExpense(const char* date, double amount, Record category) {
        Record e{{"date", date}, {"amount", amount}, {"mode", "Cash"}, {"note", "March"}};
        if (!category.is_null()) e["category"] = category;
        Db::save(Db::expenses, e);
    }
    // The amount already contains the GST: in fillMarch 590 is spent, of which 90 is tax. The
    // report takes the whole 590 as general purchase and the 90 as input tax.
    static void saveGeneral(const char* date, double amount, double gstPaid) {
        Db::save(Db::general, Record{{"date", date},
                                     {"amount", amount},
                                     {"mode", "UPI"},
                                     {"note", ""},
                                     {"item", "Carry bags"},
                                     {"vendor", "Om Plastics"},
                                     {"gst", gstPaid}});
    }
    // The shop's month: three bills, a purchase, two expenses and a general purchase.
    void fillMarch() {
        // Two shirts less 10% come to 898.20 and the third to 499, so 1397.20 in all, billed as
        // 1397. At 5% the lines have taxable values of 855.43 and 475.24 and taxes of 42.77 and
        // 23.76.
        Record a = docs::sale({{"Cotton Shirt", "M", "Red", "6105", 2, 499, 10},
                               {"Cotton Shirt", "L", "Blue", "6105", 1, 499, 0}});
        a["paymentMode"] = "Cash";
        saveSale(a, "2025-03-02");
        // This is the one inter-state bill, so its whole tax of 488.13 is IGST. The empty customer
        // name is shown as Cash in the PDF and as an empty cell in the spreadsheet.
        Record b = docs::sale({{"Silk Saree", "", "", "5007", 1, 3200, 0}}, true, "INV-16", "");
        saveSale(b, "2025-03-10");
        Record c = docs::sale({{"Kurta", "XL", "", "6109", 3, 799, 0}}, false, "INV-17");
        // Without this field the bill's 2397 has to turn up under Other in the totals by payment
        // mode.
        c.erase("paymentMode");
        // The late time on the last day checks that the end of the period is compared by day and
        // not by moment.
        saveSale(c, "2025-03-31T23:59:00");
        savePurchase("2025-03-04", 10000, 500, 6000);
        saveExpense("2025-03-05", 12000, "Rent");
        saveExpense("2025-03-06", 150.5, nullptr);
        saveGeneral("2025-03-07", 590, 90);
    }
    // The returns of fillMarch's bills, figures worked out by hand: CN-1 (12 March) takes one
    // discounted shirt of INV-15 back, CN-2 (20 March) the inter-state saree of INV-16, and
    // CN-3 (2 April) falls after the month.
    static void saveCreditNotes() {
        // The fixture path is joined on as a string literal at compile time, so ZELMAR_FIXTURES
        // has to be defined as a quoted string.
        QFile file(QStringLiteral(ZELMAR_FIXTURES "/credit_notes.json"));
        // ASSERT_TRUE leaves its function with a plain return, so this helper has to stay void.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        for (const Record& note : Record::parse(file.readAll().toStdString()))
            Db::save(Db::creditNotes, note);
    }
    // The PDF and spreadsheet tools read from disk, so the exported bytes are first written to the
    // test's own directory and the path is handed on.
    QString write(const QString& name, const QByteArray& bytes) {
        return docs::writeFile(QDir(m_dir.path()), name, bytes);
    }
};

TEST_F(ReportTest, AnEmptyPeriodHasZeroFiguresAndNoLists) {
    const Report r = Report::load(march1, march31);
    EXPECT_EQ(r.bills(), 0);
    // Exact comparison is right here: with no records there is nothing to round, and each figure
    // has to be plain zero.
    for (double v :
         {r.sale(), r.saleTaxable(), r.outputGst(), r.inputGst(), r.gstPayable(), r.purchase(),
          r.purchaseDue(), r.expense(), r.generalTotal(), r.cost(), r.grossProfit(), r.netProfit()})
        EXPECT_EQ(v, 0);
    EXPECT_TRUE(r.byMode().empty());
    EXPECT_TRUE(r.expenseByCategory().empty());
    EXPECT_TRUE(r.topItems().empty());
    EXPECT_TRUE(r.hsnSummary().empty());
    // These are the fixed lines. The busy month below has 20 lines, of which three are payment
    // modes and two are expense categories, and 20 - 5 = 15. The lines about returns are left out
    // as well when there are no credit notes.
    EXPECT_EQ(r.summaryRows().size(), 15u);
}

TEST_F(ReportTest, ThePeriodTakesBothEndDaysWhateverTheTime) {
    // A lies one second before the period and D at the first minute after it. The dates come with
    // seconds, with minutes only and without a time, so all three forms have to be understood.
    saveSale(docs::sale({{"A", "", "", "6109", 1, 100, 0}}), "2025-02-28T23:59:59");
    saveSale(docs::sale({{"B", "", "", "6109", 1, 100, 0}}), "2025-03-01");
    saveSale(docs::sale({{"C", "", "", "6109", 1, 100, 0}}), "2025-03-31T23:59");
    saveSale(docs::sale({{"D", "", "", "6109", 1, 100, 0}}), "2025-04-01T00:00");
    // E is saved last but dated between B and C. It is expected in the middle, which shows that
    // the sales come in date order and not in the order they were saved.
    saveSale(docs::sale({{"E", "", "", "6109", 1, 100, 0}}), "2025-03-15");
    const Report r = Report::load(march1, march31);
    QStringList names;
    for (const Report::Sale& s : r.sales())
        names << textOf(s.items[0].name);
    EXPECT_EQ(names, (QStringList{"B", "E", "C"}));
}

TEST_F(ReportTest, FiguresOfABusyMonth) {
    fillMarch();
    const Report r = Report::load(march1, march31);
    // This is a reference into the report, so r has to stay alive as long as s is used. The bills
    // are in date order: s[0] is INV-15, s[1] INV-16 and s[2] INV-17.
    const auto& s = r.sales();
    ASSERT_EQ(r.bills(), 3);
    const double grand = s[0].grandTotal + s[1].grandTotal + s[2].grandTotal;
    EXPECT_DOUBLE_EQ(r.sale(), grand);
    // The other two bills are within the state and add nothing to IGST.
    EXPECT_DOUBLE_EQ(r.igst(), s[1].igst);
    // Input tax comes from two places: 500 on the purchase and 90 inside the general purchase.
    // That it equals the general purchase's amount of 590 is a coincidence of the numbers.
    EXPECT_DOUBLE_EQ(r.inputGst(), 590);
    // With the month's output tax of 668.80 this leaves 78.80 to pay.
    EXPECT_DOUBLE_EQ(r.gstPayable(), gst::r2(r.outputGst() - 590));
    EXPECT_DOUBLE_EQ(r.purchase(), 10500);
    // The due amount is counted from the total with tax: 10500 - 6000.
    EXPECT_DOUBLE_EQ(r.purchaseDue(), 4500);
    // Rent and the uncategorised 150.50 add up here; the general purchase is kept apart and has
    // its own total.
    EXPECT_DOUBLE_EQ(r.expense(), 12150.5);
    EXPECT_DOUBLE_EQ(r.generalTotal(), 590);
    // Cost: the saved purchase price of each line times its quantity.
    const double cost = gst::r2((2 + 1) * 499 * 0.55 + 3200 * 0.55 + 3 * 799 * 0.55);
    // The price without discount counts: 7094 x 0.55 = 3901.70. The 10% off the first shirt line
    // lowers the sale but not what the pieces cost.
    EXPECT_DOUBLE_EQ(r.cost(), cost);
    // Profit is taken from the taxable value, so the tax collected never counts as income: 6325.39
    // - 3901.70 = 2423.69.
    EXPECT_DOUBLE_EQ(r.grossProfit(), gst::r2(r.saleTaxable() - cost));
    // Expenses and general purchases both come off, which makes this month a loss of 10316.81. A
    // negative result is kept as it is and not cut off at zero.
    EXPECT_DOUBLE_EQ(r.netProfit(), gst::r2(r.grossProfit() - 12150.5 - 590));

    // A bill without a payment mode and an expense without a category count under Other.
    ASSERT_EQ(r.byMode().size(), 3u);
    // The modes are not ordered by amount: Cash with 1397 comes before UPI with 3200 and Other
    // with 2397.
    EXPECT_EQ(r.byMode()[0].first, "Cash");
    EXPECT_EQ(r.byMode()[1].first, "UPI");
    EXPECT_EQ(r.byMode()[2].first, "Other");
    ASSERT_EQ(r.expenseByCategory().size(), 2u);
    EXPECT_EQ(r.expenseByCategory()[1], (std::pair<QString, double>{"Other", 150.5}));

    // Both sizes of the shirt add up under its name.
    ASSERT_EQ(r.topItems().size(), 3u);
    // The shirts and the kurtas both sold three pieces, so the first two places are a tie; the
    // saree with one piece comes last.
    EXPECT_EQ(r.topItems()[0].second, 3);
    EXPECT_EQ(r.topItems()[2], (std::pair<QString, double>{"Silk Saree", 1}));

    // The full list pins the order as well as the wording. Modes and categories are indented by
    // three blanks under the total they belong to, so Other can appear twice without being
    // confused.
    QStringList labels;
    for (const auto& row : r.summaryRows())
        labels << row.label;
    EXPECT_EQ(labels, (QStringList{"Sale bills",
                                   "Total sale (incl. GST)",
                                   "   Cash",
                                   "   UPI",
                                   "   Other",
                                   "Taxable value of sales",
                                   "CGST collected",
                                   "SGST collected",
                                   "IGST collected",
                                   "GST paid on purchases (input)",
                                   "Approx. GST payable (output - input)",
                                   "Purchase",
                                   "Due to suppliers",
                                   "Expense",
                                   "   Rent",
                                   "   Other",
                                   "General purchase",
                                   "Cost of goods sold",
                                   "Gross profit (estimate)",
                                   "Net profit after expenses (estimate)"}));
    // The count has to remain an integer while amounts are floating-point, so that the exports can
    // show 3 as a count and money with its decimals.
    EXPECT_EQ(r.summaryRows()[0].value, Record(3));
    EXPECT_TRUE(r.summaryRows()[1].value.is_number_float());
    EXPECT_EQ(r.period(), "01 Mar 2025 to 31 Mar 2025");
    EXPECT_EQ(r.fileName(), "ZELMAR_Report_01Mar25_31Mar25");
}

// fillMarch's month with its two credit notes against a table worked out by hand: the sales as
// billed, what the notes gave back, and what is left.
TEST_F(ReportTest, CreditNotesComeOffSalesTaxAndProfitInTheirOwnLines) {
    fillMarch();
    saveCreditNotes();
    const Report r = Report::load(march1, march31);
    // The fixture holds three notes; CN-3 is dated 2 April and has to be left out by its own date.
    ASSERT_EQ(r.creditNotes().size(), 2u);
    EXPECT_EQ(textOf(r.creditNotes()[0].creditNoteNo), "CN-1");
    EXPECT_EQ(textOf(r.creditNotes()[1].invoiceNo), "INV-16");
    struct Figure {
        const char* name;
        double value, expected;
    };
    // Each net figure is the billed one less the returned one, such as 6994 - 3649 = 3345 for the
    // sale. The returned tax of 21.39 on the shirt splits into 10.70 and 10.69, so the halves
    // still add up. Returned cost is 274.45 + 1760 = 2034.45, and the margin lost with it is
    // 3139.57 - 2034.45 = 1105.12. GST payable is below zero here because input tax and returns
    // exceed the output tax.
    const Figure table[] = {
        {"sale", r.sale(), 6994},
        {"returns", r.returns(), 3649},
        {"net sale", r.netSale(), 3345},
        {"taxable", r.saleTaxable(), 6325.39},
        {"returned taxable", r.returnTaxable(), 3139.57},
        {"net taxable", r.netTaxable(), 3185.82},
        {"output GST", r.outputGst(), 668.80},
        {"returned CGST", r.returnCgst(), 10.70},
        {"returned SGST", r.returnSgst(), 10.69},
        {"returned IGST", r.returnIgst(), 488.13},
        {"returned GST", r.returnGst(), 509.52},
        {"GST payable", r.gstPayable(), 668.80 - 509.52 - 590},
        {"cost", r.cost(), 3901.70},
        {"returned cost", r.returnCost(), 2034.45},
        {"returned margin", r.returnMargin(), 1105.12},
        {"gross profit", r.grossProfit(), 1318.57},
        {"net profit", r.netProfit(), -11421.93},
    };
    // The tolerance is a tenth of a paisa: it forgives the noise of adding doubles but not a
    // figure that is rounded differently.
    for (const Figure& f : table)
        EXPECT_NEAR(f.value, f.expected, 0.001) << f.name;
    // The bills' own figures stay as billed.
    EXPECT_EQ(r.bills(), 3);
    // The saree went back in full, yet the collected IGST still shows it; the return appears in
    // returnIgst alone.
    EXPECT_DOUBLE_EQ(r.igst(), 488.13);

    const auto rates = r.netByRate();
    ASSERT_EQ(rates.size(), 2u);
    // Rates come in ascending order. The 5% row joins the shirt bill and the kurta bill: 855.43 +
    // 475.24 + 2282.86 = 3613.53.
    EXPECT_EQ(rates[0].rate, Record(5));
    EXPECT_DOUBLE_EQ(rates[0].soldTaxable, 3613.53);
    EXPECT_DOUBLE_EQ(rates[0].returnedTaxable, 427.71);
    EXPECT_DOUBLE_EQ(rates[0].netTaxable(), 3185.82);
    // The sold tax of 180.67 less the returned 21.39.
    EXPECT_DOUBLE_EQ(rates[0].netTax(), 159.28);
    // A rate whose goods all came back keeps its row with zeros, so what was sold and returned at
    // 18% can still be seen.
    EXPECT_EQ(rates[1].rate, Record(18));
    EXPECT_EQ(rates[1].netTaxable(), 0);
    EXPECT_EQ(rates[1].netTax(), 0);

    std::vector<std::pair<QString, Record>> lines;
    for (const auto& row : r.summaryRows())
        lines.emplace_back(row.label, row.value);
    // These are only some of the summary's lines, in the order they have to appear; other lines
    // may stand between them.
    const std::vector<std::pair<QString, Record>> returnLines{
        {"Credit notes", 2},
        {"Returns (credit notes, incl. GST)", 3649.0},
        {"Net sale (incl. GST)", 3345.0},
        {"Taxable value of returns", 3139.57},
        {"Net taxable value", 3185.82},
        {"CGST on returns", 10.70},
        {"IGST on returns", 488.13},
        {"Approx. GST payable (output - returns - input)", -430.72},
        {"Margin of returned pieces", 1105.12},
        {"Gross profit (estimate)", 1318.57}};
    auto at = lines.begin();
    for (const auto& wanted : returnLines) {
        // The search goes on from the previous hit instead of from the start, so a label that
        // comes too early is not found and the order is checked along with the values.
        at = std::find_if(at, lines.end(), [&](const auto& l) { return l.first == wanted.first; });
        // This has to stop the test, since the next line reads through the iterator.
        ASSERT_NE(at, lines.end()) << wanted.first.toStdString();
        // Reading both sides as double lets the integer count of notes be compared in the same way
        // as the amounts.
        EXPECT_NEAR(at->second.get<double>(), wanted.second.get<double>(), 0.001)
            << wanted.first.toStdString();
    }
    // Index 5 follows from the lines before it: the bill count, the total sale and three payment
    // modes take 0 to 4.
    EXPECT_TRUE(lines[5].second.is_number_integer());  // the count of notes, after the modes
}

// A return made at the counter reads into the report as its credit note was stored: the value,
// the GST halves and the returned piece's cost come off as the note says, and a note deleted to
// the recycle bin no longer counts.
TEST_F(ReportTest, AReturnMadeAtTheCounterComesOffAsItsNoteSays) {
    // The shop is set up with one variant that cost 330 a piece; the cost checks below rest on
    // that purchase price.
    fx::shop(R"({"name": "Shirt", "hsn": "6205", "gst": -1})",
             {R"({"size": "M", "color": "Blue", "barcode": "S-M", "salePrice": 599.0,
                 "purchasePrice": 330.0, "qty": 10})"});
    BillDraft draft(QStringLiteral("Ravi Menon"), QStringLiteral("9800000001"));
    draft.addByBarcode(QStringLiteral("S-M"));
    // The values are passed as typed text, the way a counter form would hand them over. The
    // quantity of 3 is what makes the cost of the bill 3 x 330 = 990.
    draft.editLine(0, QStringLiteral("3"), QStringLiteral("599"), QStringLiteral("10"));
    const Record bill = *draft.save();
    // The pair stands for the bill's first line, counted from 0, and one piece of it, so two of
    // the three pieces stay sold.
    const Record note =
        Db::saveCreditNote(bill, {{0, 1}}, QStringLiteral("Defect"), QStringLiteral("Cash"));

    // Neither the bill nor the note was given a date here, so both fall in March only because the
    // tests run on a fixed clock, the one the PDF test sees as 05 Mar 2025.
    const Report r = Report::load(march1, march31);
    ASSERT_EQ(r.creditNotes().size(), 1u);
    EXPECT_EQ(textOf(r.creditNotes()[0].creditNoteNo), textField(note, "creditNoteNo"));
    // The expected values are read from the stored note and not computed again, so the report has
    // to repeat the note's own rounding.
    EXPECT_DOUBLE_EQ(r.returns(), numberField(note, "grandTotal"));
    EXPECT_DOUBLE_EQ(r.returnTaxable(), numberField(note, "taxable"));
    EXPECT_DOUBLE_EQ(r.returnCgst(), numberField(note, "cgst"));
    EXPECT_DOUBLE_EQ(r.returnSgst(), numberField(note, "sgst"));
    EXPECT_DOUBLE_EQ(r.returnCost(), 330);
    EXPECT_DOUBLE_EQ(r.returnMargin(), gst::r2(numberField(note, "taxable") - 330));
    // The cost of all three pieces comes off first, then the margin of the returned one. This
    // equals the profit on the two pieces that stayed sold.
    EXPECT_DOUBLE_EQ(r.grossProfit(),
                     gst::r2(numberField(bill, "taxable") - 3 * 330 - r.returnMargin()));
    EXPECT_DOUBLE_EQ(r.netSale(),
                     numberField(bill, "grandTotal") - numberField(note, "grandTotal"));

    // The report already loaded is not used to see the deletion; a second load reads the records
    // again.
    Db::deleteCreditNote(note);
    const Report after = Report::load(march1, march31);
    EXPECT_TRUE(after.creditNotes().empty());
    EXPECT_DOUBLE_EQ(after.netSale(), numberField(bill, "grandTotal"));
}

// An exchange bill paid partly with a credit note counts that part under "Credit note", so the
// payment modes say what came in how; they still add up to the total sale.
TEST_F(ReportTest, TheCreditNotePartOfAnExchangeBillCountsUnderItsOwnMode) {
    Record exchange = docs::sale({{"Kurta", "L", "", "6109", 1, 1299, 0}}, false, "INV-18");
    // The bill's single mode says Cash for the whole 1299, but its payments list splits it into
    // 449 and 850. The list has to win, otherwise Cash would come to 2098.
    exchange["paymentMode"] = "Cash";
    exchange["creditNoteNo"] = "CN-1";
    // The stored mode carries the number of the note. The report drops it, so that parts paid with
    // different notes gather in one Credit note line.
    exchange["payments"] = Record::parse(
        R"([{"mode": "Credit note CN-1", "amount": 449.0}, {"mode": "Cash", "amount": 850.0}])");
    saveSale(exchange, "2025-03-12");
    Record plain = docs::sale({{"Kurta", "M", "", "6109", 1, 799, 0}}, false, "INV-19");
    plain["paymentMode"] = "Cash";
    saveSale(plain, "2025-03-13");
    const Report r = Report::load(march1, march31);
    EXPECT_EQ(r.byMode(), (Report::Totals{{"Cash", 850 + 799}, {"Credit note", 449}}));
    // The two modes give the same sum: 1649 + 449 = 2098.
    EXPECT_DOUBLE_EQ(r.sale(), 1299 + 799);
}

TEST_F(ReportTest, HsnRowsRoundEachHalfAndSortByCodeThenRateDigits) {
    Record sale = docs::sale({{"A", "", "", "6109", 1, 1, 0}});
    // Only the lines are replaced, so the bill's head figures no longer match them. The HSN table
    // has to be built from the lines, or the sums below would not come out.
    sale["items"] = Record::parse(R"([
        {"name": "A", "hsn": "6109", "gstRate": 5, "qty": 1, "taxable": 1.0, "tax": 0.05, "total": 1.05},
        {"name": "B", "hsn": "6109", "gstRate": 12, "qty": 2, "taxable": 10.0, "tax": 1.2, "total": 11.2},
        {"name": "C", "gstRate": 5, "qty": 1.5, "taxable": 4.0, "tax": 0.2, "total": 4.2},
        {"name": "D", "hsn": "6109", "gstRate": 5, "qty": 2, "taxable": 2.0, "tax": 0.1, "total": 2.1}
    ])");
    saveSale(sale, "2025-03-03");
    // The copy differs from the first bill in being inter-state and having one line. Its tax
    // belongs under IGST, though the line lands in the same row of code 6109 at 5%.
    Record inter = sale;
    inter["interState"] = true;
    inter["items"] = Record::parse(
        R"([{"name": "A", "hsn": "6109", "gstRate": 5, "qty": 1, "taxable": 1.0, "tax": 0.05, "total": 1.05}])");
    saveSale(inter, "2025-03-04");
    const auto rows = Report::load(march1, march31).hsnSummary();
    ASSERT_EQ(rows.size(), 3u);
    // The line without a code is kept under an empty one, which sorts before the others.
    EXPECT_EQ(rows[0].hsn, "");
    EXPECT_EQ(rows[0].qty, Record(1.5));
    // Rates are compared as text within a code, so "12" comes before "5".
    EXPECT_EQ(rows[1].rate, Record(12));
    const Report::HsnRow& five = rows[2];
    EXPECT_EQ(five.hsn, "6109");
    // The quantities 1 and 2 of the first bill and 1 of the second.
    EXPECT_EQ(five.qty, Record(4));
    // 0.025 rounds up to 0.03 on each side, then 0.03 + 0.05 = 0.08 on each side.
    EXPECT_DOUBLE_EQ(five.cgst, 0.08);
    // Both halves are rounded up on their own, so together they make 0.16 for a tax of 0.15. The
    // credit note figures above split differently: there the second half is the smaller remainder.
    EXPECT_DOUBLE_EQ(five.sgst, 0.08);
    EXPECT_DOUBLE_EQ(five.igst, 0.05);
    EXPECT_DOUBLE_EQ(five.taxable, 4);
    EXPECT_DOUBLE_EQ(five.total, 4.2);
}

TEST_F(ReportTest, ALineWithoutCostPriceIsAllGrossProfit) {
    Record sale = docs::sale({{"A", "", "", "6109", 2, 105, 0}});
    // A missing cost price counts as zero, so the sale of 2 x 105 gives its whole taxable value of
    // 200 as gross profit.
    sale["items"][0].erase("costPrice");
    saveSale(sale, "2025-03-03");
    const Report r = Report::load(march1, march31);
    EXPECT_EQ(r.cost(), 0);
    EXPECT_DOUBLE_EQ(r.grossProfit(), r.saleTaxable());
}

TEST_F(ReportTest, PdfHasItsSectionsInOrderWithHeaderAndFooterOnEveryPage) {
    // The GSTIN appears in the page header only when the settings hold one; the report of a quiet
    // month below has none and shows no such line.
    Db::saveSettings(Record{{"gstin", "24ABCDE1234F1Z5"}});
    fillMarch();
    // Forty more bills push the sales register past the end of a page. With fillMarch's three they
    // make the 43 expected in the texts.
    for (int i = 0; i < 40; ++i)
        saveSale(docs::longSale(3), "2025-03-20");
    const QString path = write("report.pdf", Report::load(march1, march31).pdf());
    const docs::PdfInfo info = docs::pdfInfo(path);
    ASSERT_GE(info.pages, 2);
    // 595.28 points is the width of an A4 page: 210 mm / 25.4 x 72.
    EXPECT_NEAR(info.sizes[0].first, 595.28, 0.01);
    EXPECT_TRUE(info.title.isEmpty());
    // The document uses two of the standard PDF fonts and embeds neither.
    EXPECT_EQ(docs::pdfFonts(path), (QStringList{"Helvetica-Bold emb=no", "Helvetica emb=no"}));
    const QString text = docs::squeezed(docs::pdfText(path));
    // The texts need to follow one another but not directly, so this checks the sections and a few
    // rows in each without pinning the whole layout.
    docs::expectInOrder(
        text,
        {"Summary", "Head Amount (Rs)", "Sale bills 43", "Total sale (incl. GST)",
         "Sales register (43 bills)", "Date Bill no Customer Taxable CGST SGST IGST Total Payment",
         "02-03-2025 INV-15 Asha Patel", "10-03-2025 INV-16 Cash", "Total", "HSN summary",
         "Purchases", "04-03-2025 Surat Textiles ST-88", "10,000.00 500.00 10,500.00 6,000.00",
         "Expenses and general purchase", "05-03-2025 Rent March 12,000.00",
         "07-03-2025 Carry bags (general) Om Plastics 590.00"});
    // The text tool ends each page with a form feed, so the empty piece after the last one has to
    // be skipped for the count to match.
    const QStringList pages = text.split('\f', Qt::SkipEmptyParts);
    ASSERT_EQ(pages.size(), info.pages);
    for (int p = 0; p < pages.size(); ++p) {
        EXPECT_TRUE(pages[p].contains("REPORT")) << p;
        EXPECT_TRUE(pages[p].contains("GSTIN: 24ABCDE1234F1Z5")) << p;
        EXPECT_TRUE(pages[p].contains("01 Mar 2025 to 31 Mar 2025")) << p;
        // The time of printing can be compared as a fixed text only because the clock is fixed in
        // these tests.
        EXPECT_TRUE(pages[p].contains("Made on 05 Mar 2025, 04:07 PM")) << p;
        EXPECT_TRUE(
            pages[p].contains(QStringLiteral("Page %1 of %2").arg(p + 1).arg(pages.size())));
    }
    // The sales register goes on over a page break with its header again.
    EXPECT_GE(docs::countOf(text, "Date Bill no Customer"), 2);
}

TEST_F(ReportTest, PdfHasTheCreditNotesAndTheNetGstByRate) {
    fillMarch();
    saveCreditNotes();
    const QString text =
        docs::squeezed(docs::pdfText(write("returns.pdf", Report::load(march1, march31).pdf())));
    // The rows use the figures worked out for the credit notes test: 427.71 + 10.70 + 10.69 =
    // 449.10, shown as the rounded 449.00. The 18% row stays although nothing is left of it.
    docs::expectInOrder(
        text, {"Credit notes 2", "Returns (credit notes, incl. GST) 3,649.00",
               "Net sale (incl. GST) 3,345.00", "Margin of returned pieces 1,105.12",
               "Sales register (3 bills)", "HSN summary", "Credit notes (2)",
               "Date Credit note Bill no Customer Reason Taxable CGST SGST IGST Total",
               "12-03-2025 CN-1 INV-15 Asha Patel Size exchange 427.71 10.70 10.69 0.00 449.00",
               "20-03-2025 CN-2 INV-16 Cash Defect 2,711.86 0.00 0.00 488.13 3,200.00",
               "Total 3,139.57 10.70 10.69 488.13 3,649.00", "GST by rate after returns",
               "GST % Taxable sold Taxable returned Net taxable GST sold GST returned Net GST",
               "5 3,613.53 427.71 3,185.82 180.67 21.39 159.28",
               "18 2,711.86 2,711.86 0.00 488.13 488.13 0.00", "Purchases"});
    EXPECT_FALSE(text.contains("CN-3"));
}

TEST_F(ReportTest, PdfOfAPeriodWithoutSalesHasOnlyItsOtherSections) {
    // A single expense is the only record, so each section missing below is one whose list is
    // empty.
    saveExpense("2025-03-05", 100, "Rent");
    const QString text = docs::pdfText(write("quiet.pdf", Report::load(march1, march31).pdf()));
    EXPECT_TRUE(text.contains("Summary"));
    EXPECT_TRUE(text.contains("Expenses and general purchase"));
    EXPECT_FALSE(text.contains("Sales register"));
    EXPECT_FALSE(text.contains("HSN summary"));
    EXPECT_FALSE(text.contains("Purchases"));
    EXPECT_FALSE(text.contains("Credit notes"));
    EXPECT_FALSE(text.contains("GSTIN:"));
}

// A long register goes over many pages with every bill once, each page under the register's
// header; texts that do not fit or are not plain ASCII are wrapped and shown as the layout
// layer shows them.
TEST_F(ReportTest, PdfRegisterOverManyPagesKeepsEveryBillAndItsOddTexts) {
    // The numbers run from INV-1000 to INV-1149. All have four digits, so none is the beginning of
    // another and each can be counted by a plain text search.
    for (int i = 0; i < 150; ++i) {
        Record s = docs::sale({{"Kurta", "M", "", "6109", 1, 500.0 + i, 0}}, false,
                              ("INV-" + std::to_string(1000 + i)).c_str(), "");
        if (i == 7) s["customerName"] = "Zo\u00eb D'souza (Caf\u00e9 & Co)";
        if (i == 8)
            s["customerName"] =
                "Shree Laxmi Narayan Textiles and Garments Wholesale Traders of Surat";
        saveSale(s, "2025-03-10");
    }
    Db::save(Db::expenses, Record{{"date", "2025-03-11"},
                                  {"amount", 250},
                                  {"category", "Repair"},
                                  {"note", "Fan\nand light"}});
    const QString path = write("long.pdf", Report::load(march1, march31).pdf());
    const QString text = docs::squeezed(docs::pdfText(path));
    // Exactly one hit each means that no row is lost or printed twice where a page breaks.
    for (int i = 0; i < 150; ++i)
        EXPECT_EQ(docs::countOf(text, QString::fromStdString("INV-" + std::to_string(1000 + i))), 1)
            << i;
    const QStringList pages = text.split('\f', Qt::SkipEmptyParts);
    ASSERT_GE(pages.size(), 4);
    // The first and the last page are left out: the report opens with its summary, and the end may
    // hold just the sections after the register.
    for (int p = 1; p + 1 < pages.size(); ++p)
        EXPECT_TRUE(pages[p].contains("Date Bill no Customer")) << p;
    EXPECT_TRUE(text.contains("Zo\u00eb D'souza (Caf\u00e9 & Co)"));
    // The long name wraps within its column: its words stay, on more than one line.
    const qsizetype shree = text.indexOf("Shree Laxmi");
    // Without a hit the index would be -1 and the search below would start in the wrong place.
    ASSERT_GE(shree, 0);
    EXPECT_TRUE(text.mid(shree, 400).contains("Surat"));
    // The name must not appear in one unbroken piece, which shows that it was wrapped and did not
    // run across the next columns.
    EXPECT_FALSE(
        text.contains("Shree Laxmi Narayan Textiles and Garments Wholesale Traders of Surat"));
    // The note has a line break in it, so the two parts are looked for separately.
    EXPECT_TRUE(text.contains("Fan"));
    EXPECT_TRUE(text.contains("and light"));
}

// A copy of a report reads its fields after the report it was copied from is gone.
TEST_F(ReportTest, ACopyOutlivesTheReportItCameFrom) {
    fillMarch();
    // The optional is empty at first, so the copy can be made inside the block and still be there
    // after it.
    std::optional<Report> copy;
    {
        const Report r = Report::load(march1, march31);
        copy.emplace(r);
    }
    // From here on r is destroyed. Texts in the copy that still pointed into r's records would be
    // dangling, so the copy has to have its own hold on them.
    ASSERT_EQ(copy->bills(), 3);
    EXPECT_EQ(textOf(copy->sales()[0].items[0].name), "Cotton Shirt");
    EXPECT_EQ(textOf(copy->sales()[1].invoiceNo), "INV-16");
    EXPECT_EQ(copy->topItems()[0].first, "Cotton Shirt");
}

// Every sheet as "title" lines followed by one repr() line per row.
QString workbookText(const QString& path) {
    // The reader prints values only, so an empty cell comes out as None and numbers show whether
    // they were stored as numbers or as text.
    const auto r = docs::runTool(QStringLiteral("/usr/bin/python3"),
                                 {"-c",
                                  "import sys, openpyxl\n"
                                  "wb = openpyxl.load_workbook(sys.argv[1])\n"
                                  "for ws in wb.worksheets:\n"
                                  "    print('#', ws.title)\n"
                                  "    for row in ws.iter_rows(values_only=True):\n"
                                  "        print(repr(row))\n",
                                  path});
    // A fatal check is not possible in a function that returns a value, so a failing script is
    // reported here and the caller goes on with what was printed.
    EXPECT_EQ(r.exitCode, 0);
    return r.out;
}

TEST_F(ReportTest, SpreadsheetHasItsSheetsWithTheRecords) {
    Db::saveSettings(Record{{"gstin", "24ABCDE1234F1Z5"}});
    fillMarch();
    const Report r = Report::load(march1, march31);
    const QString text = workbookText(write("report.xlsx", r.excel()));
    // Rows are printed as Python tuples and start with a bracket, so a line that starts with "# "
    // is a sheet title.
    QStringList titles;
    for (const QString& line : text.split('\n'))
        if (line.startsWith("# ")) titles << line.mid(2);
    // There are no credit notes in this month, yet their two sheets are present: unlike the PDF,
    // the workbook has a fixed set of sheets.
    EXPECT_EQ(titles,
              (QStringList{"Summary", "Sales", "Sale items", "Credit notes", "Returned items",
                           "HSN summary", "Purchases", "Expenses", "General purchase"}));
    const auto& s = r.sales();
    // Empty texts are left-out cells, hence the None for the missing customer, category and note.
    // The purchase row also carries the amount due, 10500 - 6000 = 4500, as a number.
    docs::expectInOrder(
        text,
        {"('ZELMAR CLOTHING', '01 Mar 2025 to 31 Mar 2025')", "('GSTIN', '24ABCDE1234F1Z5')",
         "(None, None)", "('Sale bills', 3)", "('   Other', ", "# Sales",
         "('10-03-2025', 'INV-16', None, '9825012345', None, 'Inter-state', " +
             shortestNumber(s[1].taxable),
         "('Total', None, None, None, None, None, " + shortestNumber(gst::r2(r.saleTaxable())),
         "# Sale items", "('02-03-2025', 'INV-15', 'Cotton Shirt', 'M', 'Red', '6105', 2, 499",
         "# HSN summary", "('5007', 18, 1, ", "# Purchases",
         "('04-03-2025', 'Surat Textiles', 'ST-88', 10000, 500, 10500, 6000, 4500, None)",
         "# Expenses", "('06-03-2025', None, 150.5, 'Cash', 'March')", "# General purchase",
         "('07-03-2025', 'Carry bags', 'Om Plastics', 590, 90, 'UPI', None)"});
}

TEST_F(ReportTest, SpreadsheetOfAnEmptyPeriodKeepsEveryHeaderAndNoTotal) {
    const QString text = workbookText(write("empty.xlsx", Report::load(march1, march31).excel()));
    const QStringList sheets = text.split("# ", Qt::SkipEmptyParts);
    // Each sheet's text begins with its "# " title, so splitting there gives one piece per sheet.
    ASSERT_EQ(sheets.size(), 9);
    // Two line breaks are the title and the header row, so no record and no total follows. The
    // Summary at index 0 is skipped because it has lines even for an empty period.
    for (int i = 1; i < 9; ++i)
        EXPECT_EQ(sheets[i].count('\n'), 2) << sheets[i].toStdString();
    EXPECT_FALSE(text.contains("'Total', None"));
}

TEST_F(ReportTest, SpreadsheetListsTheCreditNotesAndTheirLines) {
    fillMarch();
    saveCreditNotes();
    const QString text = workbookText(write("returns.xlsx", Report::load(march1, march31).excel()));
    // The round-off column explains the totals: 427.71 + 21.39 = 449.10 becomes 449 with -0.1, and
    // 3199.99 becomes 3200 with 0.01, together -0.09. The returned lines keep their unrounded
    // totals of 449.1 and 3199.99.
    docs::expectInOrder(
        text,
        {"('Credit notes', 2)", "('Returns (credit notes, incl. GST)', 3649)", "# Credit notes",
         "('Date', 'Credit note no', 'Bill no', 'Bill date', 'Customer', 'Mobile', "
         "'Customer GSTIN', 'Supply', 'Reason', 'Taxable', 'CGST', 'SGST', 'IGST', 'Round off', "
         "'Total', 'Refund', 'Made by')",
         "('12-03-2025', 'CN-1', 'INV-15', '02-03-2025', 'Asha Patel', '9825012345', None, "
         "'Intra-state', 'Size exchange', 427.71, 10.7, 10.69, 0, -0.1, 449, 'Exchange', "
         "'tamsel')",
         "('20-03-2025', 'CN-2', 'INV-16', '10-03-2025', None, '9825012345', None, "
         "'Inter-state', 'Defect', 2711.86, 0, 0, 488.13, 0.01, 3200, 'Cash', 'tamsel')",
         "('Total', None, None, None, None, None, None, None, None, 3139.57, 10.7, 10.69, 488.13, "
         "-0.09, 3649, None, None)",
         "# Returned items",
         "('12-03-2025', 'CN-1', 'Cotton Shirt', 'M', 'Red', '6105', 1, 499, 10, 5, 427.71, "
         "21.39, 449.1)",
         "('20-03-2025', 'CN-2', 'Silk Saree', None, None, '5007', 1, 3200, 0, 18, 2711.86, "
         "488.13, 3199.99)",
         "# HSN summary"});
    EXPECT_FALSE(text.contains("CN-3"));
}

}  // namespace
