// Expense and general purchase entries: defaults, records, kept values and the amount rule.
#include "purchases/expenses.h"

#include "test_support.h"
#include "users/auth.h"

using fx::json;

namespace {
// Fills EntryDraft objects the way a form would, saves them and compares the stored records as
// exact JSON text. The draft's first argument chooses the book: false for expenses, true for
// general purchases. A second argument, when given, is the record being edited. Because whole
// dumps are compared, key order and number form count too, so 250.0 and 250 differ.
QString q(const char* text) {
    return QString::fromUtf8(text);
}
}  // namespace

class ExpensesTest : public FreshDb {
protected:
    void SetUp() override {
        FreshDb::SetUp();
        // The user is set before any draft is saved, since a new record takes its createdBy from
        // the username and not from the display name.
        Auth::setUser(json(R"({"id": 3, "username": "meena", "name": "Meena"})"));
    }
};

TEST_F(ExpensesTest, ANewExpenseWithOnlyAnAmountTakesTheDefaults) {
    EntryDraft d(false);
    d.amount = q("250");
    const auto key = d.save();
    ASSERT_TRUE(key);
    EXPECT_EQ(Db::get(Db::expenses, *key)->dump(),
              R"({"date":"2025-03-05","amount":250.0,"mode":"Cash","note":"","category":"Rent",)"
              R"("createdBy":"meena","id":1})");
    EXPECT_TRUE(Db::all(Db::general).empty());
}

TEST_F(ExpensesTest, AGeneralPurchaseHasItsOwnFieldsAndBook) {
    EntryDraft d(true);
    d.amount = q("118");
    // The outer spaces here and in the vendor must be gone from the stored record.
    d.item = q(" hangers ");
    d.vendor = q("Metro ");
    d.mode = q("UPI");
    d.date = QDate(2025, 2, 28);
    ASSERT_TRUE(d.save());
    EXPECT_EQ(Db::all(Db::general)[0].dump(),
              R"({"date":"2025-02-28","amount":118.0,"mode":"UPI","note":"","item":"hangers",)"
              R"("vendor":"Metro","gst":0.0,"createdBy":"meena","id":1})");
    EXPECT_TRUE(Db::all(Db::expenses).empty());
}

TEST_F(ExpensesTest, EditingKeepsTheAuthorAndAnUnknownCategoryUntilAnotherIsPicked) {
    const auto key =
        Db::save(Db::expenses, json(R"({"date": "2025-01-10", "amount": 500.0, "mode": "Bank",
                               "note": "old", "category": "Gifts", "createdBy": "ravi"})"));
    EntryDraft d(false, Db::get(Db::expenses, key));
    EXPECT_EQ(d.amount, q("500.0"));
    // "Gifts" is not a category the form offers, so it is shown as "Other". Saving must still
    // write "Gifts" back, until setCategory replaces it.
    EXPECT_EQ(d.shownCategory(), q("Other"));
    EXPECT_EQ(d.date, QDate(2025, 1, 10));
    d.note = q(" new ");
    // Saving an edit returns the key it was loaded with, so the record is replaced and not added a
    // second time.
    ASSERT_EQ(d.save(), key);
    EXPECT_EQ(Db::get(Db::expenses, key)->dump(),
              R"({"date":"2025-01-10","amount":500.0,"mode":"Bank","note":"new",)"
              R"("category":"Gifts","createdBy":"ravi","id":1})");

    d.setCategory(q("Repair"));
    d.save();
    EXPECT_EQ((*Db::get(Db::expenses, key))["category"], "Repair");
    EXPECT_EQ(Db::all(Db::expenses).size(), 1u);
}

TEST_F(ExpensesTest, AnAmountOfZeroOrLessStoresNothing) {
    // Empty and unreadable amounts are turned away just like zero, and save tells so by returning
    // no key.
    for (const char* amount : {"", "0", "-5", "abc"}) {
        EntryDraft d(false);
        d.amount = q(amount);
        EXPECT_EQ(d.save(), std::nullopt) << amount;
    }
    EXPECT_TRUE(Db::all(Db::expenses).empty());

    // A stored date that does not read as one starts at today.
    EntryDraft odd(true, json(R"({"id": 4, "date": "someday", "amount": 10})"));
    EXPECT_EQ(odd.date, QDate(2025, 3, 5));
    EXPECT_EQ(odd.amount, q("10"));
}
