// The e-way bill form: where it starts from, the check's problems shown and the short message,
// the details kept in the sale only once they pass, and the files offered under the bill's name
// and read back.
#include "reports/eway_state.h"

#include <QFile>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "doc_tools.h"
#include "eway_fixture.h"
#include "kit/files.h"
#include "kit/shell.h"
#include "sales/eway.h"
#include "store/settings.h"
#include "test_support.h"

namespace {

// Checks the e-way bill form against a sale stored in the test database. setSale fills the form
// from a map of that sale; saveJson checks what was typed, keeps it in the stored sale and then
// offers a file through the save picker. When the check fails, it stops before both the sale and
// the picker. The tests therefore look at three places: the form's own state, the record under
// m_id and the files written.
class EwayStateTest : public FreshDb {
protected:
    void SetUp() override {
        FreshDb::SetUp();
        eway_fixture::useShop();
        m_id = Db::save(Db::sales, eway_fixture::sale());
    }
    void TearDown() override {
        // The picker's lambda refers to variables of the test that set it, so it must not stay in
        // place after that test.
        files::setSavePicker({});
        FreshDb::TearDown();
    }

    // The sale as the bill view hands it over: a map, its numbers no longer whole or real.
    QVariantMap saleMap() const {
        // The sale is read again at each call, so a form filled after Db::save sees the change.
        return QJsonDocument::fromJson(QByteArray::fromStdString(Db::get(Db::sales, m_id)->dump()))
            .toVariant()
            .toMap();
    }

    std::int64_t m_id = 0;
};

TEST_F(EwayStateTest, TheFormStartsFromTheSavedDetailsElseFromTheBill) {
    EwayState fresh;
    fresh.setSale(saleMap());
    EXPECT_EQ(fresh.title(), "E-way bill  INV/2025-26/7");
    EXPECT_EQ(fresh.text("toName"), "Mehta Traders");
    EXPECT_EQ(fresh.text("distance"), "");
    // For a sale within the state, the customer's state starts as the shop's own.
    EXPECT_EQ(fresh.stateNames().at(fresh.stateIndex()), "Gujarat - 24");  // the shop's state
    EXPECT_EQ(fresh.mode(), 1);
    EXPECT_TRUE(fresh.road());
    EXPECT_TRUE(fresh.intro().startsWith(
        "Bill value ₹2,017.00. An e-way bill is normally needed only above Rs 50,000.\nThis "
        "makes the file. You upload it yourself on "));
    EXPECT_EQ(fresh.fromLines(),
              (QStringList{"ZELMAR CLOTHING", "24ABCDE1234F1Z5",
                           "12, Station Road, Near Clock Tower, Surat 395003", "Surat 395003"}));

    Record sale = *Db::get(Db::sales, m_id);
    sale["interState"] = true;
    // Above the 50,000 limit, so the opening text changes from "normally needed only above" to "is
    // needed above". The first bill, at 2,017, was below it.
    sale["grandTotal"] = 60000;
    Db::save(Db::sales, sale);
    EwayState inter;
    inter.setSale(saleMap());
    EXPECT_EQ(inter.stateIndex(), -1);  // another state: the staff choose it
    EXPECT_TRUE(inter.intro().startsWith("Bill value ₹60,000.00. An e-way bill is needed above"));

    // Saved details win over the bill: the name is Kapoor Sons and no longer Mehta Traders. The
    // distance is a number here and comes back as text, and the state code is text here although
    // the form itself stores a number.
    sale["eway"] =
        Record{{"toName", "Kapoor Sons"}, {"distance", 40}, {"toState", "27"}, {"transMode", 2}};
    Db::save(Db::sales, sale);
    EwayState saved;
    saved.setSale(saleMap());
    EXPECT_EQ(saved.text("toName"), "Kapoor Sons");
    EXPECT_EQ(saved.text("distance"), "40");
    EXPECT_EQ(saved.stateNames().at(saved.stateIndex()), "Maharashtra - 27");
    EXPECT_EQ(saved.mode(), 2);
    EXPECT_FALSE(saved.road());
    EXPECT_EQ(saved.docNoLabel(), "Transport document number (RR / airway bill / bill of lading)");
}

TEST_F(EwayStateTest, ProblemsStopTheFileAndPassingDetailsAreKeptAndSaved) {
    QTemporaryDir dir;
    QStringList suggested;
    // Notes the name offered and answers at once. The list also shows whether the picker was
    // opened at all, which the failed check below relies on.
    files::setSavePicker([&](const QString& name, std::function<void(const QString&)> chosen) {
        suggested << name;
        chosen(dir.filePath(name));
    });
    EwayState form;
    form.setSale(saleMap());
    form.setText("toPlace", "Surat");
    // Four digits where six are needed, the first of the two problems; rail without a document
    // number and date is the second.
    form.setText("toPincode", "3950");
    form.setMode(2);  // rail without its document
    form.setText("distance", "12");

    EXPECT_FALSE(form.saveJson());
    EXPECT_EQ(form.problems(),
              (QStringList{"Customer PIN code must be 6 digits",
                           "For rail, air or ship: enter the transport document number and date"}));
    EXPECT_EQ(Shell::instance().toastText(), "Please fix 2 things shown in red");
    EXPECT_FALSE(Db::get(Db::sales, m_id)->contains("eway"));
    EXPECT_TRUE(suggested.isEmpty());

    // The details of the hand-checked file, typed as staff would.
    form.setMode(1);
    const Record typed = eway_fixture::details();
    for (const QString& key : EwayState::textKeys())
        form.setText(key, textField(typed, key.toStdString().c_str()));
    EXPECT_TRUE(form.saveJson());
    EXPECT_TRUE(form.problems().isEmpty());
    const Record kept = Db::get(Db::sales, m_id)->at("eway");
    // The space inside the PIN code is kept, so the six-digit check must count digits only.
    EXPECT_EQ(kept["toPincode"], "395 002");  // stored trimmed
    EXPECT_EQ(kept["toState"], 24);
    EXPECT_EQ(kept["transMode"], 1);
    // The form's own copy of the sale is updated together with the stored record, so the two stay
    // in step.
    EXPECT_EQ(form.sale().value("eway").toMap().value("toName"), "Mehta Traders (Pvt)");

    // The bill number INV/2025-26/7 holds slashes, which would be read as folders in a path, so
    // they become underscores.
    ASSERT_EQ(suggested, QStringList{"EWB_INV_2025-26_7.json"});
    // The file may be written after saveJson has returned, so the test waits for it to appear
    // before opening it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(dir.filePath(suggested.first())); }));
    QFile written(dir.filePath(suggested.first()));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // ZELMAR_FIXTURES must be a string literal defined by the build, since it is joined to the
    // file name at compile time.
    QFile expected(QStringLiteral(ZELMAR_FIXTURES "/eway_expected.json"));
    ASSERT_TRUE(expected.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll().toStdString(), expected.readAll().toStdString());

    EXPECT_TRUE(form.saveExcel());
    ASSERT_EQ(suggested.last(), "EWB_INV_2025-26_7.xlsx");
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(dir.filePath(suggested.last())); }));
    // The workbook is read back with openpyxl, a reader independent of the code that wrote it.
    const auto sheet =
        docs::runTool("/usr/bin/python3",
                      {"-c",
                       "import sys, openpyxl\n"
                       "ws = openpyxl.load_workbook(sys.argv[1])['eWayBill']\n"
                       "print(ws.max_row, ws['D2'].value, ws['AC2'].value, ws['AC3'].value)\n",
                       dir.filePath(suggested.last())});
    ASSERT_EQ(sheet.exitCode, 0);
    // Three rows are the heading and two rows of data. Inside the sheet the bill number keeps its
    // slashes, unlike in the file name.
    EXPECT_EQ(sheet.out, "3 INV/2025-26/7 2.5+2.5+0+0+0 6+6+0+0+0\n");
}

}  // namespace
