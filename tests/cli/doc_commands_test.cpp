// zelmar-cli invoice, labels, report and eway over a database file made for the test.
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <QTemporaryDir>

#include "cli_support.h"
#include "clock.h"
#include "db_commands.h"
#include "doc_tools.h"
#include "store/db.h"
#include "store/settings.h"

using ::testing::HasSubstr;

namespace {

// The fixture fills a database through Db in this process, and the commands then get the same file
// by path. It holds two bills, INV-15 without e-way details and INV-16 with them, and one product
// in two sizes with a barcode each.
class DocCommands : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        // A fixed time keeps anything dated by the clock the same on every run.
        Clock::setForTests(QDateTime(QDate(2025, 3, 5), QTime(16, 7)));
        Db::open(QString::fromStdString(db()));
        Db::saveSettings(Record{{"gstin", "24ABCDE1234F1Z5"},
                                {"city", "Surat"},
                                {"pincode", "395003"},
                                {"shopName", "ZELMAR CLOTHING"}});
        Record sale = docs::sale({{"Cotton Shirt", "M", "Red", "6105", 2, 499, 10}});
        // The same record is saved again below under another number and with e-way details, which
        // makes the two bills the report test counts.
        Db::save(Db::sales, sale);
        sale["invoiceNo"] = "INV-16";
        // These are enough for the e-way check to pass. The customer's GSTIN is present but empty,
        // so an unregistered customer must be accepted.
        sale["eway"] = Record{{"toName", "Mehta Traders"}, {"toGstin", ""}, {"toPlace", "Surat"},
                              {"toPincode", "395002"},     {"toState", 24}, {"distance", "8"},
                              {"vehicleNo", "GJ05AB1234"}, {"transMode", 1}};
        Db::save(Db::sales, sale);
        // Save returns the new key, which the variants need as their productId.
        const auto product = Db::save(Db::products, Record{{"name", "Cotton Shirt"}});
        Db::save(Db::variants, Record{{"productId", product},
                                      {"size", "M"},
                                      {"color", "Red"},
                                      {"barcode", "ZEL-0001"},
                                      {"salePrice", 499.0},
                                      {"qty", 3}});
        // The colon in this barcode is deliberate: on the command line a colon also separates a
        // barcode from its number of copies.
        Db::save(Db::variants, Record{{"productId", product},
                                      {"size", "L"},
                                      {"barcode", "A:B"},
                                      {"salePrice", 549.0},
                                      {"qty", 1}});
    }
    // Replaces the fixed time with a null one, so that it does not carry over into later tests in
    // the same process.
    void TearDown() override { Clock::setForTests(QDateTime()); }

    std::string db() const { return m_dir.filePath("shop.db").toStdString(); }
    std::string file(const char* name) const { return m_dir.filePath(name).toStdString(); }
    docs::PdfInfo info(const char* name) const {
        return docs::pdfInfo(QString::fromStdString(file(name)));
    }

    QTemporaryDir m_dir;
};

TEST_F(DocCommands, InvoiceInTheSettingOrTheGivenFormat) {
    CliRun r = zelmarCli({"invoice", db(), "INV-15", "-o", file("a4.pdf")});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr("Wrote"));
    // Page sizes are in points, 72 to the inch: A4 is 210 mm wide, and 210 / 25.4 × 72 = 595.28.
    // No format is given here, so the one in the settings applies.
    EXPECT_NEAR(info("a4.pdf").sizes.at(0).first, 595.28, 0.01);
    r = zelmarCli({"invoice", db(), "INV-15", "--format", "58mm", "-o", file("roll.pdf")});
    ASSERT_EQ(r.code, 0) << r.err;
    // 58 / 25.4 × 72 = 164.41, so --format wins over the setting.
    EXPECT_NEAR(info("roll.pdf").sizes.at(0).first, 164.41, 0.01);

    // A credit note's number prints the credit note on the same layout.
    Db::save(Db::creditNotes, Record{{"creditNoteNo", "CN-1"},
                                     {"date", "2025-03-06"},
                                     {"invoiceNo", "INV-15"},
                                     {"items", Record::array()},
                                     {"byRate", Record::array()},
                                     {"taxable", 0.0},
                                     {"cgst", 0.0},
                                     {"sgst", 0.0},
                                     {"igst", 0.0},
                                     {"roundOff", 0.0},
                                     {"grandTotal", 0.0}});
    // The same command takes a bill or a credit note number. The PDF title shows which document
    // was found, and 80 mm gives 226.77 points.
    r = zelmarCli({"invoice", db(), "CN-1", "--format", "80mm", "-o", file("note.pdf")});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(info("note.pdf").title, "CN-1");
    EXPECT_NEAR(info("note.pdf").sizes.at(0).first, 226.77, 0.01);
}

TEST_F(DocCommands, ClearMessagesForWhatCannotBeDone) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // The bill exists and only the folder does not, so the failure has to come from writing the
    // output.
    const std::string missingDir = file("no/such/folder/out.pdf");
    // Each case is valid but for one thing, so its message can be tied to that mistake. The two
    // "Give either" cases cover both ways of getting the choice wrong: the report names no output
    // and the e-way bill names two.
    const std::vector<Case> cases{
        {{"invoice", db(), "INV-99", "-o", file("x.pdf")}, "There is no bill numbered INV-99"},
        {{"invoice", db(), "INV-15", "-o", missingDir}, "Could not write"},
        {{"invoice", db(), "INV-15", "--format", "a5", "-o", file("x.pdf")}, "a4, 80mm or 58mm"},
        {{"invoice", file("none.db"), "INV-15", "-o", file("x.pdf")}, "There is no database file"},
        {{"labels", db(), "--barcode", "NOPE", "-o", file("x.pdf")},
         "No item has the barcode NOPE"},
        {{"report", db(), "--from", "2025-03-01", "--to", "31-03-2025", "--pdf", file("x.pdf")},
         "Not a date: 31-03-2025 (write it as YYYY-MM-DD)"},
        {{"report", db(), "--from", "2025-03-31", "--to", "2025-03-01", "--pdf", file("x.pdf")},
         "ends before it starts"},
        {{"report", db(), "--from", "2025-03-01", "--to", "2025-03-31"}, "Give either --pdf"},
        {{"eway", db(), "INV-16", "--json", file("x.json"), "--xlsx", file("x.xlsx")},
         "Give either --json"},
        {{"eway", db(), "INV-16", "--jsn", file("x.json")}, "Unknown option --jsn"},
    };
    for (const Case& c : cases) {
        const CliRun r = zelmarCli(c.args);
        EXPECT_EQ(r.code, 2) << c.message;
        EXPECT_THAT(r.err, HasSubstr(c.message));
    }
    // The cases that name x.pdf share one path, so a single look at the end shows that none of
    // them left a file behind.
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(file("x.pdf"))));
}

TEST_F(DocCommands, LabelsForBarcodesWithCopies) {
    // "ZEL-0001:3" asks for three copies. In "A:B" the part after the colon is not a number, so
    // the whole text is the barcode and one label is printed.
    const CliRun r = zelmarCli(
        {"labels", db(), "--barcode", "ZEL-0001:3", "--barcode", "A:B", "-o", file("labels.pdf")});
    ASSERT_EQ(r.code, 0) << r.err;
    const docs::PdfInfo i = info("labels.pdf");
    // One label to a page: 3 + 1 = 4.
    EXPECT_EQ(i.pages, 4);
    // 50 mm wide: 50 / 25.4 × 72 = 141.73 points.
    EXPECT_NEAR(i.sizes.at(0).first, 141.73, 0.01);
    const QString text = docs::squeezed(docs::pdfText(QString::fromStdString(file("labels.pdf"))));
    EXPECT_EQ(docs::countOf(text, "Cotton Shirt M / Red"), 3);
    // The price tells the size L label apart, since only that variant sells at 549.
    EXPECT_EQ(docs::countOf(text, "MRP Rs. 549.00"), 1);
}

TEST_F(DocCommands, ReportAsPdfAndSpreadsheet) {
    CliRun r = zelmarCli({"report", db(), "--from", "2025-03-01", "--to", "2025-03-31", "--pdf",
                          file("report.pdf")});
    ASSERT_EQ(r.code, 0) << r.err;
    // Both bills from SetUp must fall inside the range for this count.
    EXPECT_TRUE(docs::pdfText(QString::fromStdString(file("report.pdf")))
                    .contains("Sales register (2 bills)"));
    r = zelmarCli({"report", db(), "--from", "2025-03-01", "--to", "2025-03-31", "--xlsx",
                   file("report.xlsx")});
    ASSERT_EQ(r.code, 0) << r.err;
    // Loading the workbook with openpyxl checks it with an independent reader. A file it cannot
    // parse raises an exception, and Python then exits with a code other than 0.
    EXPECT_EQ(docs::runTool("/usr/bin/python3",
                            {"-c", "import sys, openpyxl; openpyxl.load_workbook(sys.argv[1])",
                             QString::fromStdString(file("report.xlsx"))})
                  .exitCode,
              0);
}

TEST_F(DocCommands, EwayWritesOnlyWhenTheCheckPasses) {
    // INV-15 has no e-way details yet: the check lists what is missing, nothing is written.
    CliRun r = zelmarCli({"eway", db(), "INV-15", "--json", file("a.json")});
    // 1 means the command ran but the bill did not pass the check; wrong use of the command gives
    // 2.
    EXPECT_EQ(r.code, 1);
    // The newline is part of the match, so each missing detail must end its own line.
    EXPECT_THAT(r.out, HasSubstr("Enter the customer city\n"));
    EXPECT_THAT(r.out, HasSubstr("Customer PIN code must be 6 digits\n"));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(file("a.json"))));

    r = zelmarCli({"eway", db(), "INV-16", "--json", file("b.json")});
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    QFile json(QString::fromStdString(file("b.json")));
    ASSERT_TRUE(json.open(QIODevice::ReadOnly));
    // Parsing the file shows that it is complete JSON, and the customer's name must come from the
    // bill's e-way details.
    const Record written = Record::parse(json.readAll().toStdString());
    EXPECT_EQ(written["billLists"][0]["docNo"], "INV-16");
    EXPECT_EQ(written["billLists"][0]["toTrdName"], "Mehta Traders");
    r = zelmarCli({"eway", db(), "INV-16", "--xlsx", file("b.xlsx")});
    EXPECT_EQ(r.code, 0) << r.out << r.err;
}

}  // namespace
