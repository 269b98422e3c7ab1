// Returns and exchanges from the bill view, as its states run them: the return dialog's picks
// within what is left to return, the credit note it saves and the stock it brings back, the
// exchange bill that the note pays for, the refund due of an exchange left unsaved, and the
// warning for the same pieces returned on two devices.
#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include "auth_support.h"
#include "kit/shell.h"
#include "model_rows.h"
#include "navigator.h"
#include "sales/bill_draft.h"
#include "sales/credit_notes.h"
#include "sales/new_sale_state.h"
#include "sales/return_state.h"
#include "sales/sale_record.h"
#include "sales/sale_view_state.h"
#include "store/settings.h"
#include "test_support.h"
#include "ui_text.h"

namespace {

using model_rows::column;

QString toast() {
    return Shell::instance().toastText();
}

class Returns : public FreshDb {
protected:
    void SetUp() override {
        FreshDb::SetUp();
        Shell::instance().toast(QString());
        m_shirt = fx::shop(R"({"name":"Polo Shirt","gst":5})",
                           {R"({"size":"M","qty":5,"salePrice":1000,"barcode":"P-M"})",
                            R"({"size":"L","qty":5,"salePrice":1100,"barcode":"P-L"})"});
        m_jeans = fx::shop(R"({"name":"Slim Jeans","gst":12})",
                           {R"({"size":"32","qty":5,"salePrice":1999,"barcode":"J-32"})"})[0];
        auth_test::actAsOwner();
        // Three shirts in M at 10 % off (₹900 each, GST included) and one pair of jeans.
        BillDraft draft(QStringLiteral("Asha Rao"), QStringLiteral("9876543210"));
        for (int i = 0; i < 3; ++i)
            draft.addByBarcode(QStringLiteral("P-M"));
        draft.editLine(0, QStringLiteral("3"), QStringLiteral("1000"), QStringLiteral("10"));
        draft.addByBarcode(QStringLiteral("J-32"));
        draft.paymentMode = QStringLiteral("UPI");
        m_sale = *draft.save();
    }
    void TearDown() override {
        Auth::setUser(std::nullopt);
        FreshDb::TearDown();
    }
    // The bill view on the stored bill, its return dialog filled.
    void openDialog(SaleViewState& view) {
        view.setSale(saleToVariant(m_sale));
        QSignalSpy asked(&view, &SaleViewState::returnAsked);
        view.openReturn();
        ASSERT_EQ(asked.count(), 1);
    }
    std::vector<std::int64_t> m_shirt;
    std::int64_t m_jeans = 0;
    Record m_sale;
};

// Keys on the dialog's first line (3 shirts left to return): the pieces never leave 0..3, a
// number typed replaces the count and goes on with the next digit, a digit that would make too
// many starts afresh, and moving to another line ends the number.
TEST_F(Returns, PicksStayWithinWhatIsLeftToReturn) {
    struct Case {
        const char* keys;  // + - digits, b for Backspace, m for a move away and back
        const char* picked;
    };
    const Case cases[] = {{"++++", "3"}, {"+-", "0"},  {"-", "0"},  {"2", "2"}, {"12", "2"},
                          {"2b", "0"},   {"1m2", "2"}, {"+2", "2"}, {"9", "3"}, {"0", "0"}};
    for (const Case& c : cases) {
        SaleViewState view;
        ASSERT_NO_FATAL_FAILURE(openDialog(view));
        ReturnState& dialog = *view.returns();
        for (const char* key = c.keys; *key; ++key) {
            if (*key == '+') dialog.raise(0);
            if (*key == '-') dialog.lower(0);
            if (*key == 'b') dialog.erase(0);
            if (*key == 'm') dialog.endTyping();
            if (*key >= '0' && *key <= '9') dialog.typeDigit(0, *key - '0');
        }
        EXPECT_EQ(column(*dialog.lines(), "picked").constFirst(), QString::fromLatin1(c.picked))
            << c.keys;
        EXPECT_EQ(dialog.canSave(), QString::fromLatin1(c.picked) != QLatin1String("0")) << c.keys;
    }
}

// "Return": the credit note keeps the chosen reason and refund, the value the dialog showed is
// the one stored, the pieces go back to stock, and the bill view lists the note. Opening again
// offers only what is left; once everything is back the dialog does not open and says why.
TEST_F(Returns, AReturnSavesItsNoteAndLeavesTheRest) {
    SaleViewState view;
    QAbstractItemModelTester tester(view.creditNotes());
    ASSERT_NO_FATAL_FAILURE(openDialog(view));
    ReturnState& dialog = *view.returns();
    QAbstractItemModelTester lineTester(dialog.lines());
    EXPECT_EQ(dialog.intro(), QStringLiteral("Bill INV-1 \u2022 Asha Rao \u2022 05 Mar 2025"));
    EXPECT_EQ(column(*dialog.lines(), "name"),
              (QStringList{QStringLiteral("Polo Shirt  M"), QStringLiteral("Slim Jeans  32")}));
    EXPECT_EQ(column(*dialog.lines(), "detail"),
              (QStringList{QStringLiteral("Sold 3 \u2022 \u20B9900.00 a piece"),
                           QStringLiteral("Sold 1 \u2022 \u20B91,999.00 a piece")}));
    EXPECT_EQ(dialog.refundModes()->chosen(), QStringLiteral("UPI")) << "the way it was paid";
    EXPECT_EQ(dialog.summaryText(), QStringLiteral("Pick the pieces that come back"));
    EXPECT_FALSE(dialog.canSave());

    dialog.raise(0);
    dialog.raise(0);
    EXPECT_EQ(dialog.summaryText(), QStringLiteral("2 pieces back"));
    const QString shown = dialog.valueText();
    EXPECT_EQ(shown, QStringLiteral("\u20B91,800.00"));
    dialog.chooseReason(QStringLiteral("Defect"));
    dialog.chooseRefund(QStringLiteral("Cash"));
    QSignalSpy saved(&dialog, &ReturnState::saved);
    dialog.saveReturn();
    ASSERT_EQ(saved.count(), 1);
    EXPECT_FALSE(saved.at(0).at(0).toBool());

    const auto notes = Db::all(Db::creditNotes);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0]["reason"], "Defect");
    EXPECT_EQ(notes[0]["refundMode"], "Cash");
    EXPECT_EQ(ui::money(numberField(notes[0], "grandTotal")), shown);
    EXPECT_EQ(fx::stockOf(m_shirt[0]), 4) << "5, less 3 sold, and 2 back";
    EXPECT_EQ(toast(), QStringLiteral("Credit note CN-1 saved: \u20B91,800.00 back by Cash"));
    EXPECT_TRUE(view.notesShown());
    EXPECT_EQ(view.notesTitle(), QStringLiteral("1 credit note"));
    EXPECT_EQ(column(*view.creditNotes(), "number"), QStringList{QStringLiteral("CN-1")});
    EXPECT_EQ(column(*view.creditNotes(), "detail"),
              QStringList{QStringLiteral("05 Mar 2025 \u2022 2 pieces \u2022 Defect")});
    EXPECT_EQ(column(*view.creditNotes(), "status"),
              QStringList{QStringLiteral("Refunded by Cash")});

    view.openReturn();
    EXPECT_EQ(column(*dialog.lines(), "detail").constFirst(),
              QStringLiteral("Sold 3 \u2022 2 returned \u2022 \u20B9900.00 a piece"));
    dialog.typeDigit(0, 5);
    dialog.raise(1);
    EXPECT_EQ(column(*dialog.lines(), "picked"), (QStringList{"1", "1"}));
    dialog.saveReturn();
    ASSERT_EQ(Db::all(Db::creditNotes).size(), 2u);

    QSignalSpy asked(&view, &SaleViewState::returnAsked);
    view.openReturn();
    EXPECT_EQ(asked.count(), 0);
    EXPECT_EQ(toast(), QStringLiteral("Every piece of this bill has been returned already"));
}

// "Exchange": the note is stored as spent on an exchange, and the new bill it opens starts with
// the customer and takes the note's value off: a dearer size leaves something to pay, a cheaper
// one something to give back. Saved, the note shows as used by the new bill; the same exchange
// left without saving leaves a refund due, which "New bill" can spend later.
TEST_F(Returns, AnExchangeBillPaysOnlyTheDifference) {
    Navigator shell;
    SaleViewState view;
    ASSERT_NO_FATAL_FAILURE(openDialog(view));
    view.returns()->raise(0);
    view.returns()->saveExchange();
    ASSERT_EQ(shell.pushes.count(), 1);
    const QVariantMap opened = shell.pushes.last().at(2).toMap();
    EXPECT_EQ(shell.pushes.last().at(1).toUrl().fileName(), QStringLiteral("NewSaleScreen.qml"));
    const auto notes = Db::all(Db::creditNotes);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0]["refundMode"], "Exchange");
    EXPECT_EQ(opened.value(QStringLiteral("creditNoteId")).toInt(), numberField(notes[0], "id"));

    NewSaleState bill;
    bill.setCustomerName(opened.value(QStringLiteral("customerName")).toString());
    bill.setCreditNoteId(opened.value(QStringLiteral("creditNoteId")).toInt());
    EXPECT_TRUE(bill.hasCredit());
    EXPECT_EQ(bill.customerName(), QStringLiteral("Asha Rao"));
    EXPECT_EQ(bill.customerPhone(), QStringLiteral("9876543210"));
    EXPECT_EQ(bill.creditText(), QStringLiteral("Credit note CN-1"));
    EXPECT_EQ(bill.creditAmountText(), QStringLiteral("-\u20B9900.00"));
    bill.addBarcode(QStringLiteral("P-L"));
    EXPECT_EQ(bill.totalText(), QStringLiteral("\u20B91,100.00"));
    EXPECT_EQ(bill.balanceLabel(), QStringLiteral("To pay"));
    EXPECT_EQ(bill.balanceText(), QStringLiteral("\u20B9200.00"));
    EXPECT_EQ(bill.saveText(), QStringLiteral("Save Bill  \u2022  To pay \u20B9200.00"));
    // The UPI code asks only for what is left, and for nothing when money goes back.
    Db::saveSettings(Record{{"upiId", "zelmar@okbank"}});
    EXPECT_TRUE(bill.upiLink().contains(QStringLiteral("am=200.00")))
        << bill.upiLink().toStdString();
    bill.editLine(0, QStringLiteral("1"), QStringLiteral("800"), QStringLiteral("0"));
    EXPECT_EQ(bill.balanceLabel(), QStringLiteral("To give back"));
    EXPECT_EQ(bill.balanceText(), QStringLiteral("\u20B9100.00"));
    EXPECT_EQ(bill.upiLink(), QString());

    // Left unsaved: the note stands as a refund due.
    shell.closeLast(QVariant());
    EXPECT_EQ(toast(), QStringLiteral("Credit note CN-1 stays as a refund due of \u20B9900.00"));
    EXPECT_EQ(column(*view.creditNotes(), "status"), QStringList{QStringLiteral("Refund due")});
    EXPECT_EQ(column(*view.creditNotes(), "due"), QStringList{QStringLiteral("true")});

    // "New bill" spends it after all.
    view.billWithCreditNote(0);
    ASSERT_EQ(shell.pushes.count(), 1);
    bill.save();
    const auto sales = Db::all(Db::sales);
    ASSERT_EQ(sales.size(), 2u);
    EXPECT_EQ(sales[1]["creditNoteNo"], "CN-1");
    shell.closeLast(QVariantMap{{QStringLiteral("invoiceNo"), QStringLiteral("INV-2")}});
    EXPECT_EQ(column(*view.creditNotes(), "status"),
              QStringList{QStringLiteral("Used in bill INV-2")});
    EXPECT_EQ(column(*view.creditNotes(), "due"), QStringList{QStringLiteral("false")});
    view.billWithCreditNote(0);
    EXPECT_EQ(shell.pushes.count(), 0) << "a used note pays for nothing more";
    EXPECT_EQ(toast(), QStringLiteral("Credit note CN-1 is already used by bill INV-2"));
}

// A refund due paid out after all: after the question the money goes back the way the bill was
// paid (UPI here), and the note can no longer pay for a bill; "No" changes nothing.
TEST_F(Returns, ARefundDueIsPaidOutTheWayTheBillWasPaid) {
    Navigator shell;
    SaleViewState view;
    ASSERT_NO_FATAL_FAILURE(openDialog(view));
    view.returns()->raise(1);
    view.returns()->saveExchange();
    shell.closeLast(QVariant());
    ASSERT_EQ(column(*view.creditNotes(), "status"), QStringList{QStringLiteral("Refund due")});

    view.payOut(0);
    shell.answer(false);
    EXPECT_EQ(column(*view.creditNotes(), "status"), QStringList{QStringLiteral("Refund due")});
    view.payOut(0);
    ASSERT_EQ(shell.questions.count(), 1);
    EXPECT_EQ(shell.questions.at(0).at(1).toString(), QStringLiteral("Pay out CN-1?"));
    EXPECT_EQ(shell.questions.at(0).at(2).toString(),
              QStringLiteral("\u20B91,999.00 goes back to the customer by UPI. The credit note "
                             "then pays for no new bill."));
    shell.answer(true);
    EXPECT_EQ(column(*view.creditNotes(), "status"),
              QStringList{QStringLiteral("Refunded by UPI")});
    EXPECT_EQ(column(*view.creditNotes(), "due"), QStringList{QStringLiteral("false")});
    view.billWithCreditNote(0);
    EXPECT_TRUE(shell.pushes.isEmpty());
    EXPECT_EQ(fx::stockOf(m_jeans), 5) << "the pair is back in stock either way";
}

// Two devices returned the same shirts before they synced: the bill view says so once sync
// brings the other device's note, and lists both notes.
TEST_F(Returns, TheSamePiecesReturnedOnTwoDevicesAreShown) {
    SaleViewState view;
    ASSERT_NO_FATAL_FAILURE(openDialog(view));
    view.returns()->typeDigit(0, 3);
    view.returns()->saveReturn();
    EXPECT_EQ(view.returnWarning(), QString());

    // The other device's note, as sync stores it: the same three shirts, its own number.
    Record other = Db::all(Db::creditNotes)[0];
    other.erase("id");
    other["creditNoteNo"] = "CN-2-1";
    Db::save(Db::creditNotes, other);
    Db::tick().raise();
    EXPECT_EQ(view.notesTitle(), QStringLiteral("2 credit notes"));
    EXPECT_TRUE(view.returnWarning().contains(QStringLiteral("CN-1, CN-2-1")))
        << view.returnWarning().toStdString();
    EXPECT_TRUE(view.returnWarning().startsWith(QStringLiteral("The same pieces were returned")));
}

// Only users who may change bills get "Return / exchange"; for others it does nothing.
TEST_F(Returns, OnlyUsersWhoMayChangeBillsReturn) {
    Record staff = Record::object();
    staff["id"] = 9;
    staff["username"] = "meena";
    staff["role"] = "staff";
    staff["perms"] = Record{{"sale", true}};
    Auth::setUser(staff);
    SaleViewState view;
    view.setSale(saleToVariant(m_sale));
    EXPECT_FALSE(view.property("canReturn").toBool());
    QSignalSpy asked(&view, &SaleViewState::returnAsked);
    view.openReturn();
    EXPECT_EQ(asked.count(), 0);
    EXPECT_TRUE(Db::all(Db::creditNotes).empty());
}

}  // namespace
