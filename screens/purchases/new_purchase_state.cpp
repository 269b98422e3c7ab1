// Entering a purchase bill.
#include "purchases/new_purchase_state.h"

#include <QPointer>

#include "errors.h"
#include "kit/shell.h"
#include "number_input.h"
#include "store/db.h"
#include "ui_text.h"

namespace {

// "name size color"; "qty x rate + gst% GST"; the line's total.
RecordRows::Texts draftLineTexts(const Record& line) {
    return {textField(line, "name") + QLatin1Char(' ') + textField(line, "size") +
                QLatin1Char(' ') + textField(line, "color"),
            numberText(line.value("qty", Record())) + QStringLiteral(" x ") +
                ui::money(numberField(line, "rate")) + QStringLiteral(" + ") +
                numberText(line.value("gstRate", Record())) + QStringLiteral("% GST"),
            ui::money(numberField(line, "total"))};
}

}  // namespace

// The form is derived from the stored variant, so the variant has to be in place first. It is kept
// whole because addItem() passes it on to the draft with the typed numbers.
void AddItemState::start(Record variant) {
    m_variant = std::move(variant);
    m_form = PurchaseDraft::itemForm(m_variant);
    emit changed();
}

QString AddItemState::piecesNote() const {
    return ui::numberNote(m_form.pieces);
}

QString AddItemState::rateNote() const {
    return ui::numberNote(m_form.rate);
}

QString AddItemState::gstNote() const {
    return ui::numberNote(m_form.gstRate);
}

// An empty note stands for a field that reads as a number; one note with text is enough to hold
// back addItem().
bool AddItemState::readable() const {
    return piecesNote().isEmpty() && rateNote().isEmpty() && gstNote().isEmpty();
}

void AddItemState::set(QString& field, const QString& value) {
    if (field == value) return;
    field = value;
    emit changed();
}

NewPurchaseState::NewPurchaseState(QObject* parent)
    : QObject(parent), m_date(this), m_lines(draftLineTexts, this), m_item(this) {
    // The draft supplies the first day. Connecting only afterwards means this initial setting is
    // not written back; from then on each change of the button's day goes into the draft.
    m_date.setDay(m_draft.date);
    connect(&m_date, &PickedDay::changed, this, [this] { m_draft.date = m_date.day(); });
}

QString NewPurchaseState::supplierText() const {
    return m_draft.supplier ? textField(*m_draft.supplier, "name")
                            : QStringLiteral("Select supplier");
}

void NewPurchaseState::setBillNo(const QString& v) {
    if (m_draft.billNo == v) return;
    m_draft.billNo = v;
    emit changed();
}

QString NewPurchaseState::totalText() const {
    return ui::money(m_draft.linesTotal());
}

// The amount stays as typed, even when it is not a number, so the field never loses text under the
// user's hands. It is checked in paidNote() and again in save().
void NewPurchaseState::setPaid(const QString& v) {
    if (m_draft.paid == v) return;
    m_draft.paid = v;
    emit changed();
}

QString NewPurchaseState::paidNote() const {
    return ui::numberNote(m_draft.paid);
}

// Lines worth 1050 with 400 paid leave a balance of 650; paying more than the total gives a
// negative balance. Without lines, or while the paid text gives no number, there is no text at
// all.
QString NewPurchaseState::balanceText() const {
    const auto paid = ui::typedNumber(m_draft.paid);
    if (m_draft.lines().empty() || !paid) return {};
    return QStringLiteral("Balance ") + ui::money(m_draft.linesTotal() - *paid);
}

void NewPurchaseState::setNote(const QString& v) {
    if (m_draft.note == v) return;
    m_draft.note = v;
    emit changed();
}

// The list model is filled from the draft and does not follow it, so this has to run after each
// change to the lines. `changed` then refreshes the line count, total and balance, which are
// computed from the draft.
void NewPurchaseState::redraw() {
    m_lines.setRecords(m_draft.lines());
    emit changed();
}

void NewPurchaseState::chooseSupplier() {
    QPointer<NewPurchaseState> self(this);
    ui::push(QStringLiteral("SuppliersScreen"),
             {{QStringLiteral("select"), true}, {QStringLiteral("title"), "Select supplier"}},
             [self](const QVariant& picked) {
                 // An invalid value means that nothing was picked, and the current supplier stays.
                 // The keyboard goes back to the barcode field in either case.
                 if (self && picked.isValid()) self->useSupplier(picked.toLongLong());
                 if (self) emit self->readyForCode();
             });
}

// A key of 0 or less is ignored, which also covers a returned value that does not convert to a
// number. When the supplier is missing or cannot be read, the one chosen before stays.
void NewPurchaseState::useSupplier(qint64 key) {
    if (key <= 0) return;
    try {
        auto supplier = Db::get(Db::suppliers, key);
        if (!supplier) return;
        (*supplier)["id"] = key;
        m_draft.supplier = std::move(supplier);
    } catch (const std::exception& e) {
        ui::toast(failureText(e, QStringLiteral("Could not read the supplier. Try again.")));
    }
    emit changed();
}

void NewPurchaseState::scan(const QString& code) {
    // An empty or blank code is dropped silently, without a lookup or a message.
    if (code.trimmed().isEmpty()) return;
    try {
        // The lookup comes first: if it throws, the dialog's item is untouched, `itemAsked` is not
        // sent, and the keyboard returns to the barcode field for another try.
        m_item.start(PurchaseDraft::scanned(code));
        emit itemAsked();
    } catch (const std::exception& e) {
        ui::toast(failureText(e, QStringLiteral("Could not look the barcode up. Try again.")));
        emit readyForCode();
    }
}

void NewPurchaseState::openPicker() {
    QPointer<NewPurchaseState> self(this);
    ui::push(QStringLiteral("VariantPicker"), {{QStringLiteral("title"), "Select item"}},
             [self](const QVariant& picked) {
                 if (!self) return;
                 // A missing value or a key of 0 or less counts as leaving the picker without a
                 // choice.
                 if (picked.isValid() && picked.toLongLong() > 0)
                     self->pickVariant(picked.toLongLong());
                 else
                     emit self->readyForCode();
             });
}

void NewPurchaseState::openScan() {
    QPointer<NewPurchaseState> self(this);
    ui::push(QStringLiteral("ScanScreen"), {{QStringLiteral("title"), "Scan barcode"}},
             [self](const QVariant& code) {
                 if (!self) return;
                 // Only a text is taken as a code; a result of another type, such as the empty one
                 // of a closed camera screen, just hands the keyboard back.
                 if (code.typeId() == QMetaType::QString)
                     self->scan(code.toString());
                 else
                     emit self->readyForCode();
             });
}

void NewPurchaseState::newProduct() {
    QPointer<NewPurchaseState> self(this);
    // Nothing is added when the editor closes: its new variants are then scanned or picked.
    ui::push(QStringLiteral("ProductEditScreen"), {{QStringLiteral("title"), "New Product"}},
             [self](const QVariant&) {
                 if (self) emit self->readyForCode();
             });
}

// Builds the item from two reads, the variant and then the product its `productId` names, and
// joins them into one record with both ids, ready for the add-item dialog.
void NewPurchaseState::pickVariant(qint64 key) {
    try {
        auto variant = Db::get(Db::variants, key);
        const auto productId =
            variant ? wholeNumber(variant->value("productId", Record())) : std::nullopt;
        auto product = productId ? Db::get(Db::products, *productId) : std::nullopt;
        // This one test covers three cases: no variant gives no product id, and no id gives no
        // product. Past it, all three optionals are known to hold a value and may be dereferenced.
        if (!product) {
            ui::toast(QStringLiteral("Barcode not found. Create a new product first."));
            emit readyForCode();
            return;
        }
        (*product)["id"] = *productId;
        (*variant)["id"] = key;
        (*variant)["product"] = std::move(*product);
        m_item.start(std::move(*variant));
        emit itemAsked();
    } catch (const std::exception& e) {
        ui::toast(failureText(e, QStringLiteral("Could not read the item. Try again.")));
    }
}

// The draft decides whether a line is really added, so true only means that the fields could be
// read and the dialog may close.
bool NewPurchaseState::addItem() {
    if (!m_item.readable()) return false;
    m_draft.addItem(m_item.variant(), m_item.pieces(), m_item.rate(), m_item.gstRate());
    redraw();
    emit readyForCode();
    return true;
}

void NewPurchaseState::removeLine(int row) {
    // Checked before the cast, since -1 as an unsigned position would become the largest one.
    if (row < 0) return;
    m_draft.removeLine(static_cast<std::size_t>(row));
    redraw();
}

void NewPurchaseState::save() {
    // The paid text is judged only when there are lines, so an empty bill gets the draft's own
    // refusal and not a remark about the amount.
    if (!m_draft.lines().empty() && !paidNote().isEmpty()) {
        ui::toast(QStringLiteral("The amount paid is not a number"));
        return;
    }
    try {
        // A refusal comes back as a text to show, while a failing store throws. Both leave the
        // screen open with the draft as entered, so the user can correct it or try again.
        if (const auto refused = m_draft.save()) {
            ui::toast(*refused);
            return;
        }
    } catch (const std::exception& e) {
        ui::toast(failureText(e, QStringLiteral("Could not save the purchase. Try again.")));
        return;
    }
    ui::toast(QStringLiteral("Purchase saved"));
    Shell::instance().close();
}

// Only lines count as something to lose: a supplier, bill number or note entered without any line
// is dropped without a question.
void NewPurchaseState::back() {
    if (m_draft.lines().empty()) {
        Shell::instance().close();
        return;
    }
    QPointer<NewPurchaseState> self(this);
    ui::confirm(QStringLiteral("Discard this purchase?"),
                QStringLiteral("The items entered on this bill will not be saved."),
                [self](bool yes) {
                    // The screen may be gone before the question is answered; then there is
                    // nothing left to close or to give the keyboard to.
                    if (!self) return;
                    if (yes)
                        Shell::instance().close();
                    else
                        emit self->readyForCode();
                });
}
