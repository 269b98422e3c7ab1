// The recycle bin screen's state: the rows and questions for each kind, and what a restore, a
// delete forever and emptying the bin do to the data, the stock and the list.
#include "admin/recycle_bin_state.h"

#include <QSignalSpy>

#include "auth_support.h"
#include "kit/shell.h"
#include "sales/sales.h"
#include "store/bin.h"
#include "test_support.h"

namespace {

using fx::json;

// Gives each test an owner and a shop with one variant holding 10 pieces. Restoring and deleting
// go through a question: the state asks Shell, Shell emits confirmRequested, and the action runs
// once Shell gets the answer. answer() plays the user's part in that exchange.
class RecycleBinTest : public FreshDb {
protected:
    void SetUp() override {
        FreshDb::SetUp();
        auth_test::actAsOwner();
        Shell::instance().setNavigatorReady(true);
        m_variant = fx::shop(R"({"name": "Cotton Kurta"})", {R"({"qty": 10, "size": "M"})"})[0];
    }
    void TearDown() override {
        // Shell is one instance shared by the whole program, so the flag set in SetUp must be
        // taken back for the next test.
        Shell::instance().setNavigatorReady(false);
        FreshDb::TearDown();
    }
    // Sells two pieces and returns the record as saved, which deleteSale needs. The item names
    // variant 1, the key of the variant made in SetUp.
    Record sellTwo(const char* customer) {
        Record sale = json(R"({"date": "2025-03-05", "grandTotal": 1798.0,
                               "items": [{"variantId": 1, "qty": 2, "name": "Cotton Kurta"}]})");
        sale["customerName"] = customer;
        return Db::saveSale(sale);
    }
    // Asks through the state and answers the question that comes.
    void answer(const std::function<void()>& ask, bool yes, QString* question = nullptr) {
        // The spy must exist before ask() runs, and the count is read without turning the event
        // loop, so the question has to come during the call. The signal carries the question's id,
        // title and text; the id is what ties the answer to it. A failed ASSERT here leaves this
        // helper, not the calling test.
        QSignalSpy asked(&Shell::instance(), &Shell::confirmRequested);
        ask();
        ASSERT_EQ(asked.count(), 1);
        if (question)
            *question = asked.at(0).at(1).toString() + " | " + asked.at(0).at(2).toString();
        Shell::instance().answer(asked.at(0).at(0).toInt(), yes);
    }
    std::int64_t m_variant = 0;
};

// Each row gives a kind's table name, its label and its icon. The last one, "orders", gets the
// general label "Item" and the bin icon.
TEST(RecycleBinKinds, LabelsAndIcons) {
    const std::vector<std::tuple<const char*, const char*, const char*>> kinds = {
        {"sales", "Sale bill", "bill"},          {"purchases", "Purchase", "truck"},
        {"products", "Product", "box"},          {"variants", "Size / color", "tag"},
        {"expenses", "Expense", "wallet"},       {"general_purchases", "General purchase", "bag"},
        {"suppliers", "Supplier", "people"},     {"users", "User", "user"},
        {"credit_notes", "Credit note", "bill"}, {"orders", "Item", "bin"},
    };
    for (const auto& [kind, label, icon] : kinds) {
        EXPECT_EQ(RecycleBinState::kindLabel(QString::fromLatin1(kind)), QLatin1String(label));
        EXPECT_EQ(RecycleBinState::kindIcon(QString::fromLatin1(kind)), QLatin1String(icon));
    }
}

TEST_F(RecycleBinTest, ARestoredBillTakesItsStockAgainEvenWhenItsKeyIsTaken) {
    const Record sale = sellTwo("Asha");
    EXPECT_EQ(fx::stockOf(m_variant).dump(), "8");
    // Deleting the bill puts its two pieces back, so stock goes from 8 to 10; the restore below
    // must take them out again.
    Db::deleteSale(sale);
    EXPECT_EQ(fx::stockOf(m_variant).dump(), "10");
    // Another bill came to the deleted bill's key meanwhile (from another device).
    Db::transaction([&](Db::Txn& txn) {
        Db::put(txn, Db::sales, numberField(sale, "id"), json(R"({"invoiceNo": "INV-2-1"})"));
    });

    RecycleBinState bin;
    ASSERT_EQ(bin.rows()->rows().size(), 1u);
    // This refers into the model's own list, which the restore reloads, so the row is read before
    // the question is answered.
    const RowModel::Row& row = bin.rows()->rows()[0];
    EXPECT_EQ(row.title, "Bill INV-1 · Rs 1798 · Asha");
    EXPECT_EQ(row.subtitle, "Sale bill  \u2022  deleted 05 Mar 2025, 04:07 PM by Tamsel");
    EXPECT_EQ(row.icon, "bill");

    QString question;
    answer([&] { bin.askRestore(0); }, true, &question);
    EXPECT_EQ(question,
              "Restore? | Bring back \"Bill INV-1 · Rs 1798 · Asha\"? Its items will be taken out "
              "of stock again.");
    EXPECT_EQ(Shell::instance().toastText(), "Restored");
    EXPECT_TRUE(bin.empty()) << "the list reloaded";
    EXPECT_EQ(fx::stockOf(m_variant).dump(), "8");
    const auto sales = Db::all(Db::sales);
    // Two bills prove that the restore did not write over the newcomer: that one keeps the key,
    // and Asha's bill is stored under another.
    ASSERT_EQ(sales.size(), 2u);
    EXPECT_EQ(sales[0]["invoiceNo"], "INV-2-1");
    EXPECT_EQ(sales[1]["customerName"], "Asha");
}

TEST_F(RecycleBinTest, ARefusedRestoreSaysWhyAndKeepsTheEntry) {
    Db::deleteRecord(Db::variants, m_variant);
    // Db::del removes the product without a bin entry of its own, so the variant is the one row in
    // the bin and its product cannot be found.
    Db::transaction([](Db::Txn& txn) { Db::del(txn, Db::products, 1); });
    RecycleBinState bin;
    QString question;
    answer([&] { bin.askRestore(0); }, true, &question);
    EXPECT_EQ(question, "Restore? | Bring back \"Cotton Kurta M · stock 10\"?");
    EXPECT_EQ(Shell::instance().toastText(),
              "Could not restore: Its product was deleted too. Restore the product first.");
    EXPECT_EQ(bin.rows()->rows().size(), 1u);
}

TEST_F(RecycleBinTest, NoKeepsAndDeleteForeverAndEmptyRemove) {
    // Each sale takes two pieces and its deletion returns them, so stock is back at 10 with two
    // bills in the bin.
    Db::deleteSale(sellTwo("Asha"));
    Db::deleteSale(sellTwo("Ravi"));
    RecycleBinState bin;
    ASSERT_EQ(bin.rows()->rows().size(), 2u);

    answer([&] { bin.askRestore(0); }, false);
    answer([&] { bin.askDelete(0); }, false);
    EXPECT_EQ(Db::binList().size(), 2u);

    QString question;
    answer([&] { bin.askDelete(0); }, true, &question);
    // Just the start and end are compared, so the test does not depend on which of the two bills
    // is listed first.
    EXPECT_TRUE(question.startsWith("Delete forever? | \"Bill INV-"));
    EXPECT_TRUE(question.endsWith("\" cannot be brought back after this."));
    EXPECT_EQ(bin.rows()->rows().size(), 1u);

    answer([&] { bin.askEmpty(); }, true, &question);
    EXPECT_EQ(question, "Empty the recycle bin? | Everything in it will be deleted forever.");
    EXPECT_TRUE(bin.empty());
    EXPECT_TRUE(Db::binList().empty());
    // Removing the entries for good must not touch stock: it was settled when the bills were
    // deleted.
    EXPECT_EQ(fx::stockOf(m_variant).dump(), "10") << "a bill deleted forever keeps its stock back";
}

}  // namespace
