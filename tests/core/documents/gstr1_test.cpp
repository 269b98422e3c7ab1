// The month's GSTR-1 file: a small month checked by hand against the file it must give byte
// for byte, every file valid against the schema of its field table, the GSTIN check, the bills
// that stop the file, and the period rules (the B2C large limit, the HSN table split); a month
// with returns, whose credit notes follow their bills.
#include "documents/gstr1.h"

#include <tuple>

#include <QTemporaryDir>

#include "clock.h"
#include "doc_tools.h"
#include "errors.h"
#include "sales/credit_notes.h"
#include "sales/sales.h"
#include "store/settings.h"
#include "test_support.h"

namespace {

constexpr const char* shopGstin = "24AAKCS4821M1Z2";      // Gujarat
constexpr const char* customerGstin = "24AAACM1234K1ZT";  // a buyer in Gujarat
constexpr const char* otherStateGstin = "29AABCT3518Q1ZS";

class Gstr1Test : public FreshDb {
protected:
    void SetUp() override {
        FreshDb::SetUp();
        Db::saveSettings(Record{{"gstin", shopGstin}});
    }

    // A bill of the given lines saved on the day; the e-way state when given.
    static std::int64_t bill(const char* number, const char* day,
                             const std::vector<docs::Line>& lines, bool interState = false,
                             const char* gstin = "", std::optional<int> state = std::nullopt) {
        Record s = docs::sale(lines, interState, number);
        s["date"] = day;
        s["customerGstin"] = gstin;
        if (state) s["eway"] = Record{{"toState", *state}};
        return Db::save(Db::sales, s);
    }

    static Gstr1 month(int year, int m) {
        const QDate first(year, m, 1);
        return Gstr1::build(first, first.addMonths(1).addDays(-1));
    }

    // The schema's verdict: "valid", or the validator's first complaint.
    QString validated(const QByteArray& json) {
        const QString file = docs::writeFile(QDir(m_out.path()), "gstr1.json", json);
        return docs::runTool(QStringLiteral("/usr/bin/python3"),
                             {"-c",
                              "import json, sys, jsonschema\n"
                              "schema = json.load(open(sys.argv[1]))\n"
                              "try:\n"
                              "    jsonschema.validate(json.load(open(sys.argv[2])), schema)\n"
                              "    print('valid', end='')\n"
                              "except jsonschema.ValidationError as e:\n"
                              "    print(e.message, list(e.absolute_path), end='')\n",
                              QStringLiteral(ZELMAR_FIXTURES "/gstr1_schema.json"), file})
            .out;
    }

    // The file against its hand-checked copy, byte for byte, and against the schema.
    void matchesHandChecked(const QByteArray& json, const char* fixture) {
        QFile expected(QStringLiteral(ZELMAR_FIXTURES "/") + QLatin1String(fixture));
        ASSERT_TRUE(expected.open(QIODevice::ReadOnly));
        EXPECT_EQ(json.toStdString(), expected.readAll().toStdString());
        EXPECT_EQ(validated(json), "valid");
    }

    QTemporaryDir m_out;
};

// Prices include GST: 1050 is 1000 + 5 %; 3540 a piece is above the low rate's limit, so
// 3000 + 18 %.
const docs::Line polo{"Polo Shirt", "M", "Red", "6109", 2, 1050, 0};
const docs::Line kurta{"Kurta", "L", "", "6205", 1, 3540, 0};

TEST_F(Gstr1Test, ASmallMonthGivesTheHandCheckedFile) {
    bill("INV-1", "2025-03-03", {polo, kurta});  // walk-in, Gujarat: B2C small, 5 % and 18 %
    bill("INV-2", "2025-03-07T18:30:00", {{"Cotton Shirt", "M", "", "6205", 4, 1050, 0}}, false,
         customerGstin);  // a registered buyer: B2B
    const auto deleted = bill("INV-3", "2025-03-10", {{"Polo Shirt", "S", "", "6109", 1, 1050, 0}});
    Db::deleteRecord(Db::sales, deleted);  // cancelled: only in the documents issued
    bill("INV-4", "2025-03-15", {{"Polo Shirt", "L", "", "6109", 1, 1050, 0}}, true, "",
         27);  // to Maharashtra, small: B2C small, inter-state
    bill("INV-5", "2025-03-20", {{"Kurta", "M", "", "6205", 30, 3540, 0}}, true, "",
         29);                                      // to Karnataka, 1,06,200: B2C large
    bill("INV-6", "2025-04-01", {polo});           // next month
    bill("INV-0", "2025-02-28T23:59:00", {polo});  // last month

    const Gstr1 g = month(2025, 3);
    EXPECT_TRUE(g.problems().empty());
    EXPECT_EQ(g.bills(), 4);
    EXPECT_EQ(g.cancelled(), 1);
    EXPECT_EQ(g.fileName(), "GSTR1_032025.json");
    matchesHandChecked(g.json(), "gstr1_032025.json");
}

// Returns in March 2025: a registered buyer's return against a February bill, a walk-in's
// return, a return against a B2C large invoice, and a note deleted again. By hand: the B2C small
// row of Gujarat at 5 % is 2000 - 1000 taxable and 50 - 25 of CGST and of SGST; HSN 6205 at 5 %
// has only CN-1's piece, so -1 piece and -1000; at 18 % 1 + 30 - 2 = 29 pieces, 3000 + 90000 -
// 6000 taxable and 16200 - 1080 IGST; the notes CN-1 to CN-4 with CN-3 cancelled.
TEST_F(Gstr1Test, AMonthWithReturnsGivesTheHandCheckedFile) {
    const auto stored = [](std::int64_t key) { return *Db::get(Db::sales, key); };
    const auto give = [](const Record& bill, std::size_t line, double qty, QDate day) {
        Clock::setForTests(QDateTime(day, QTime(11, 0)));
        return Db::saveCreditNote(bill, {{line, qty}}, QStringLiteral("Size exchange"),
                                  QStringLiteral("Cash"));
    };
    const Record february =
        stored(bill("INV-0", "2025-02-26", {{"Cotton Shirt", "M", "", "6205", 4, 1050, 0}}, false,
                    customerGstin));
    const Record walkIn = stored(bill("INV-1", "2025-03-03", {polo, kurta}));
    const Record large = stored(
        bill("INV-2", "2025-03-20", {{"Kurta", "M", "", "6205", 30, 3540, 0}}, true, "", 29));
    give(february, 0, 1, QDate(2025, 3, 10));  // CN-1: cdnr, 1000 + 25 + 25
    give(walkIn, 0, 1, QDate(2025, 3, 12));    // CN-2: off the walk-in's 5 % row
    Db::deleteCreditNote(give(walkIn, 1, 1, QDate(2025, 3, 14)));  // CN-3: cancelled
    give(large, 0, 2, QDate(2025, 3, 22));                         // CN-4: cdnur, 6000 + 1080 IGST
    give(walkIn, 1, 1, QDate(2025, 4, 2));                         // next month's

    const Gstr1 g = month(2025, 3);
    EXPECT_TRUE(g.problems().empty());
    EXPECT_EQ(g.creditNotes(), 3);
    matchesHandChecked(g.json(), "gstr1_032025_returns.json");
}

// A credit note goes where its bill goes, so its bill's malformed GSTIN stops it the same way,
// and a note whose bill is gone has nowhere to go.
TEST_F(Gstr1Test, ACreditNoteIsStoppedByItsBillsGstinOrAMissingBill) {
    const auto returned = [](std::int64_t key) {
        Clock::setForTests(QDateTime(QDate(2025, 3, 9), QTime(11, 0)));
        return Db::saveCreditNote(*Db::get(Db::sales, key), {{0, 1}}, QStringLiteral("Defect"),
                                  QStringLiteral("Cash"));
    };
    returned(bill("INV-1", "2025-02-03", {polo}, false, "24AAACM1234K1ZU"));  // mistyped: CN-1
    const auto gone = bill("INV-2", "2025-02-04", {polo});
    returned(gone);  // CN-2
    Db::deleteRecord(Db::sales, gone);
    const Gstr1 g = month(2025, 3);

    std::vector<std::tuple<QString, QString, bool>> listed;
    for (const auto& p : g.problems())
        listed.emplace_back(p.invoiceNo, p.reason, p.gstin);
    const QString missing = QStringLiteral(
        "its bill INV-2 is no longer stored (restore the bill from the recycle bin or delete the "
        "credit note)");
    EXPECT_EQ(listed, (std::vector<std::tuple<QString, QString, bool>>{
                          {"CN-1",
                           "customer GSTIN 24AAACM1234K1ZU: the GSTIN's last character does not "
                           "match the rest (a character is mistyped)",
                           true},
                          {"CN-2", missing, false}}));
    ASSERT_EQ(g.problems(true).size(), 1u);

    // Reported as unregistered, the note comes off the shop's own 5 % row.
    const Record file = Record::parse(g.json(true).toStdString());
    EXPECT_FALSE(file.contains("cdnr"));
    ASSERT_EQ(file["b2cs"].size(), 1u);
    EXPECT_EQ(file["b2cs"][0]["pos"], "24");
    EXPECT_EQ(file["b2cs"][0]["txval"], -1000.0);
    EXPECT_EQ(file["b2cs"][0]["samt"], -25.0);
    EXPECT_EQ(validated(g.json(true)), "valid");
}

TEST_F(Gstr1Test, TheGstinCheckKnowsItsPatternStatesAndCheckCharacter) {
    const std::vector<std::pair<const char*, const char*>> cases{
        {"27AAPFU0939F1ZV", ""},
        {customerGstin, ""},
        {"24AAACM1234K1Z", "the GSTIN has 14 characters, not 15"},
        {"24AAACM1234K1ZTX", "the GSTIN has 16 characters, not 15"},
        {"24AAACM12345KZT", "the GSTIN is not in the form 24ABCDE1234F1Z5"},
        {"24AAACM1234K1YT", "the GSTIN is not in the form 24ABCDE1234F1Z5"},
        {"24aaacm1234k1zt", "the GSTIN is not in the form 24ABCDE1234F1Z5"},
        {"45AAACM1234K1ZT", "the GSTIN starts with 45, which is not a state code"},
        {"24AAACM1234K1ZU",
         "the GSTIN's last character does not match the rest (a character "
         "is mistyped)"},
        {"24AAACN1234K1ZT",
         "the GSTIN's last character does not match the rest (a character "
         "is mistyped)"},
    };
    for (const auto& [text, why] : cases)
        EXPECT_EQ(gstin::problem(text), why) << text;
}

TEST_F(Gstr1Test, AMalformedGstinStopsTheFileUntilReportedAsUnregistered) {
    bill("INV-1", "2025-03-03", {polo}, false, customerGstin);
    bill("INV-2", "2025-03-04", {polo}, false, "24AAACM1234K1ZU");  // mistyped
    bill("INV-3", "2025-03-05", {kurta}, true, "29AABCT3518Q1Z");   // one character short
    const Gstr1 g = month(2025, 3);

    const auto problems = g.problems();
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems[0].invoiceNo, "INV-2");
    EXPECT_EQ(problems[0].reason,
              "customer GSTIN 24AAACM1234K1ZU: the GSTIN's last character does not match the "
              "rest (a character is mistyped)");
    EXPECT_TRUE(problems[0].gstin);
    EXPECT_EQ(problems[1].invoiceNo, "INV-3");
    EXPECT_EQ(problems[1].reason,
              "customer GSTIN 29AABCT3518Q1Z: the GSTIN has 14 characters, not 15");
    EXPECT_TRUE(g.problems(true).empty());

    // Reported as unregistered: the intra-state bill joins the shop's state, the inter-state
    // one the state its GSTIN begins with; the bill with a valid GSTIN stays B2B.
    const Record file = Record::parse(g.json(true).toStdString());
    ASSERT_EQ(file["b2b"].size(), 1u);
    EXPECT_EQ(file["b2b"][0]["inv"].size(), 1u);
    EXPECT_EQ(file["b2b"][0]["inv"][0]["inum"], "INV-1");
    ASSERT_EQ(file["b2cs"].size(), 2u);
    EXPECT_EQ(file["b2cs"][0]["pos"], "24");
    EXPECT_EQ(file["b2cs"][0]["txval"], 2000.0);
    EXPECT_EQ(file["b2cs"][1]["sply_ty"], "INTER");
    EXPECT_EQ(file["b2cs"][1]["pos"], "29");
    EXPECT_EQ(file["b2cs"][1]["iamt"], 540.0);
    EXPECT_EQ(file["doc_issue"]["doc_det"][0]["docs"][0]["net_issue"], 3);
    EXPECT_EQ(validated(g.json(true)), "valid");
}

TEST_F(Gstr1Test, BillsTheFileCannotCarryAreListedWithTheirReason) {
    bill("INV-1", "2025-03-03", {polo}, true);  // inter-state, no state anywhere
    bill("INV-2", "2025-03-04", {{"Scarf", "", "", "", 1, 1050, 0}, polo});
    bill("INV-3", "2025-03-04", {{"Belt", "", "", "61 09", 1, 1050, 0}});
    Record odd = docs::sale({polo}, false, "INV-4");
    odd["date"] = "2025-03-06";
    odd["items"][0]["gstRate"] = 10;
    Db::save(Db::sales, odd);
    bill("INV-5", "2025-03-07", {polo}, false, otherStateGstin);  // CGST+SGST to Karnataka
    bill("INV-6", "2025-03-08", {polo}, true, customerGstin);     // IGST within Gujarat
    const auto problems = month(2025, 3).problems(true);
    std::vector<std::pair<QString, QString>> listed;
    for (const auto& p : problems) {
        EXPECT_FALSE(p.gstin);
        listed.emplace_back(p.invoiceNo, p.reason);
    }
    EXPECT_EQ(listed, (std::vector<std::pair<QString, QString>>{
                          {"INV-1",
                           "inter-state bill without the customer's state (choose the State on "
                           "its e-way bill form)"},
                          {"INV-2", "HSN code missing or wrong for \"Scarf\" (4 to 8 digits)"},
                          {"INV-3", "HSN code missing or wrong for \"Belt\" (4 to 8 digits)"},
                          {"INV-4", "GST rate 10% of \"Polo Shirt\" is not a rate of the portal"},
                          {"INV-5",
                           "the customer GSTIN is of another state but the bill has "
                           "CGST+SGST (make the bill again as inter-state)"},
                          {"INV-6",
                           "the customer GSTIN is of your state but the bill has IGST "
                           "(make the bill again without inter-state)"},
                      }));
}

TEST_F(Gstr1Test, OnlyWholeMonthsOfAShopWithAValidGstin) {
    EXPECT_TRUE(Gstr1::wholeMonth(QDate(2024, 2, 1), QDate(2024, 2, 29)));
    EXPECT_FALSE(Gstr1::wholeMonth(QDate(2025, 3, 1), QDate(2025, 3, 30)));
    EXPECT_FALSE(Gstr1::wholeMonth(QDate(2025, 3, 2), QDate(2025, 4, 1)));
    EXPECT_FALSE(Gstr1::wholeMonth(QDate(2025, 3, 1), QDate(2025, 4, 30)));
    const auto refusal = [](QDate from, QDate to) -> QString {
        try {
            Gstr1::build(from, to);
        } catch (const UserError& e) {
            return e.message();
        }
        return {};
    };
    EXPECT_EQ(refusal(QDate(2025, 3, 1), QDate(2025, 3, 5)),
              "The GSTR-1 file is made for one whole month: choose its first to its last day.");
    Db::saveSettings(Record{{"gstin", ""}});
    EXPECT_EQ(refusal(QDate(2025, 3, 1), QDate(2025, 3, 31)),
              "Add the shop's GSTIN in Settings first.");
    Db::saveSettings(Record{{"gstin", "24abcde1234f1z5"}});  // capitals are the rule
    EXPECT_EQ(refusal(QDate(2025, 3, 1), QDate(2025, 3, 31)),
              "The shop's GSTIN in Settings is wrong: the GSTIN's last character does not match "
              "the rest (a character is mistyped).");
}

TEST_F(Gstr1Test, TheLargeLimitFollowsTheBillsDayAndHsnSplitsFromMay2025) {
    // 1,77,000 inter-state: below 2.5 lakh in July 2024, above 1 lakh from August 2024.
    const docs::Line bulk{"Kurta", "M", "", "6205", 50, 3540, 0};
    bill("INV-1", "2024-07-31", {bulk}, true, "", 27);
    bill("INV-2", "2024-08-01", {bulk}, true, "", 27);
    const Record july = Record::parse(month(2024, 7).json().toStdString());
    EXPECT_FALSE(july.contains("b2cl"));
    EXPECT_EQ(july["b2cs"][0]["txval"], 150000.0);
    const Record august = Record::parse(month(2024, 8).json().toStdString());
    EXPECT_FALSE(august.contains("b2cs"));
    EXPECT_EQ(august["b2cl"][0]["inv"][0]["val"], 177000.0);

    bill("INV-3", "2025-04-30", {polo}, false, customerGstin);
    bill("INV-4", "2025-05-02", {polo}, false, customerGstin);
    bill("INV-5", "2025-05-03", {polo, kurta});
    const Record april = Record::parse(month(2025, 4).json().toStdString());
    EXPECT_EQ(april["hsn"].size(), 1u);
    EXPECT_EQ(april["hsn"]["data"].size(), 1u);
    const Gstr1 may = month(2025, 5);
    const Record split = Record::parse(may.json().toStdString());
    ASSERT_EQ(split["hsn"]["hsn_b2b"].size(), 1u);
    EXPECT_EQ(split["hsn"]["hsn_b2b"][0]["qty"], 2);
    EXPECT_EQ(split["hsn"]["hsn_b2c"].size(), 2u);
    EXPECT_EQ(split["hsn"]["hsn_b2c"][1]["hsn_sc"], "6205");
    EXPECT_EQ(validated(may.json()), "valid");
    EXPECT_EQ(validated(month(2024, 8).json()), "valid");
}

TEST_F(Gstr1Test, EachNumberSeriesIsOneDocumentRowWithItsGapsCancelled) {
    bill("INV-7", "2025-03-02", {polo});
    bill("INV-9", "2025-03-03", {polo});  // INV-8 was deleted and purged from the bin
    bill("INV-10", "2025-03-04", {polo});
    bill("INV-3-1", "2025-03-05", {polo});
    Db::deleteRecord(Db::sales, bill("INV-3-2", "2025-03-06", {polo}));
    bill("CASH", "2025-03-07", {polo});
    const Record file = Record::parse(month(2025, 3).json().toStdString());
    const Record& docs = file["doc_issue"]["doc_det"][0]["docs"];
    ASSERT_EQ(docs.size(), 3u);
    EXPECT_EQ(docs[0], Record::parse(R"({"num":1,"from":"CASH","to":"CASH","totnum":1,
                                         "cancel":0,"net_issue":1})"));
    EXPECT_EQ(docs[1], Record::parse(R"({"num":2,"from":"INV-7","to":"INV-10","totnum":4,
                                         "cancel":1,"net_issue":3})"));
    EXPECT_EQ(docs[2], Record::parse(R"({"num":3,"from":"INV-3-1","to":"INV-3-2","totnum":2,
                                         "cancel":1,"net_issue":1})"));
    // A month without bills still has its head, its HSN table and no document rows.
    const Record empty = Record::parse(month(2025, 1).json().toStdString());
    EXPECT_EQ(empty, Record::parse(R"({"gstin":"24AAKCS4821M1Z2","fp":"012025",
        "version":"GST3.2.1","hash":"hash","hsn":{"data":[]},"doc_issue":{"doc_det":[]}})"));
}

}  // namespace
