// zelmar-cli gstr1: the month's return file written whole, or the bills that stop it listed
// with nothing written, and the choice to report bills with a wrong GSTIN as unregistered.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "cli_support.h"
#include "clock.h"
#include "doc_tools.h"
#include "store/db.h"
#include "store/settings.h"

using ::testing::HasSubstr;

namespace {

// Two March bills that differ only in their number and the customer's GSTIN, one valid and one
// not. A difference between them in the return therefore comes from the GSTIN alone.
class Gstr1Command : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        // The clock stands in April while the tests ask for March, so the month has to come from
        // --month and not from today's date.
        Clock::setForTests(QDateTime(QDate(2025, 4, 5), QTime(10, 0)));
        Db::open(QString::fromStdString(db()));
        Db::saveSettings(Record{{"gstin", "24AAKCS4821M1Z2"}});
        save("INV-1", "24AAACM1234K1ZT");
        save("INV-2", "24AAACM1234K1ZU");  // its last character mistyped
    }
    void TearDown() override { Clock::setForTests(QDateTime()); }

    static void save(const char* number, const char* gstin) {
        // Two shirts at 1050 come to 2100 with tax included. The return shows 2000 as the taxable
        // value, which leaves 100 of tax.
        Record s = docs::sale({{"Polo Shirt", "M", "", "6109", 2, 1050, 0}}, false, number);
        s["customerGstin"] = gstin;
        Db::save(Db::sales, s);
    }
    std::string db() const { return m_dir.filePath("shop.db").toStdString(); }
    std::string file(const char* name) const { return m_dir.filePath(name).toStdString(); }

    QTemporaryDir m_dir;
};

TEST_F(Gstr1Command, AWrongGstinIsListedAndNothingWrittenUnlessReportedAsUnregistered) {
    const std::string out = file("gstr1.json");
    CliRun r = zelmarCli({"gstr1", db(), "--month", "2025-03", "-o", out});
    EXPECT_EQ(r.code, 1);
    // The whole output is compared, so INV-1 must not be listed and no other line may appear.
    EXPECT_EQ(r.out,
              "INV-2: customer GSTIN 24AAACM1234K1ZU: the GSTIN's last character does not match "
              "the rest (a character is mistyped)\n"
              "Nothing was written. Correct these bills, or add --as-unregistered to report the "
              "bills with a wrong GSTIN as sales to unregistered customers.\n");
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(out)));

    // The flag comes before --month here, so options are accepted in another order too.
    r = zelmarCli({"gstr1", db(), "--as-unregistered", "--month", "2025-03", "-o", out});
    ASSERT_EQ(r.code, 0) << r.err << r.out;
    EXPECT_THAT(r.out, HasSubstr("Wrote " + out));
    QFile written(QString::fromStdString(out));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const Record json = Record::parse(written.readAll().toStdString());
    // The period is written month first: 2025-03 becomes 032025.
    EXPECT_EQ(json["fp"], "032025");
    EXPECT_EQ(json["b2b"][0]["inv"][0]["inum"], "INV-1");
    // INV-2 alone lands among the unregistered sales, worth 2000. Had INV-1 been counted here as
    // well, the value would be 4000.
    EXPECT_EQ(json["b2cs"][0]["txval"], 2000.0);
}

TEST_F(Gstr1Command, ClearMessagesForWhatCannotBeDone) {
    const std::vector<std::pair<std::vector<std::string>, const char*>> cases{
        {{"gstr1", db(), "--month", "03-2025", "-o", file("x.json")},
         "Not a month: 03-2025 (write it as YYYY-MM)"},
        {{"gstr1", db(), "--month", "2025-13", "-o", file("x.json")}, "Not a month: 2025-13"},
        {{"gstr1", db(), "-o", file("x.json")}, "Missing --month"},
        {{"gstr1", db(), "--month", "2025-03"}, "Missing -o"},
        {{"gstr1", file("none.db"), "--month", "2025-03", "-o", file("x.json")},
         "There is no database file"},
    };
    for (const auto& [args, message] : cases) {
        const CliRun r = zelmarCli(args);
        EXPECT_EQ(r.code, 2) << message;
        EXPECT_THAT(r.err, HasSubstr(message));
    }
    // Changes the stored settings, so it comes after the cases that use the shop's GSTIN. The
    // missing GSTIN gives 2, as wrong arguments do, and not the 1 used for faulty bills.
    Db::saveSettings(Record{{"gstin", ""}});
    const CliRun r = zelmarCli({"gstr1", db(), "--month", "2025-03", "-o", file("x.json")});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "Add the shop's GSTIN in Settings first.\n");
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(file("x.json"))));
}

}  // namespace
