// The new bill: every change goes to the draft, then the lines and totals are drawn again from
// it with the current settings, so an edit or a changed setting shows at once.
#include "sales/new_sale_state.h"

#include <QBuffer>
#include <QPointer>

#include <cmath>

#include "errors.h"
#include "kit/shell.h"
#include "sales/cart.h"
#include "sales/held_bills.h"
#include "sales/sale_record.h"
#include "sales/upi.h"
#include "stock/products.h"
#include "store/db.h"
#include "store/settings.h"
#include "ui_text.h"

namespace {

// A stored variant with its product under `product`; none when either has gone.
std::optional<Record> variantWithProduct(std::int64_t id) {
    // A productId that is not a whole number counts as a missing product, so a caller gets either
    // a variant with its "product" filled in or none at all.
    auto variant = Db::get(Db::variants, id);
    if (!variant) return std::nullopt;
    const auto productId = wholeNumber(variant->value("productId", Record()));
    const auto product = productId ? Db::get(Db::products, *productId) : std::nullopt;
    if (!product) return std::nullopt;
    (*variant)["product"] = *product;
    return variant;
}

// The cart's own copy of a variant, for a cart line whose variant was deleted since: the bill
// still sells it, and moves no stock.
std::optional<Record> cartVariant(std::int64_t id) {
    // The first line with this id wins. A line whose id is not a whole number gives an empty
    // optional, which never equals `id`, so it is passed over.
    for (const Cart::Line& line : Cart::lines())
        if (wholeNumber(line.variant.value("id", Record())) == id) return line.variant;
    return std::nullopt;
}

// The reason inside the lead-in, without the full stop that the lead-in's own sentence brings.
QString reasonOf(const std::exception& e) {
    QString reason = failureText(e, QStringLiteral("the shop data could not be written"));
    // The callers put their own ". Nothing was stored." or the like behind the reason, so each
    // full stop at its end has to go: "disk full..." becomes "disk full".
    while (reason.endsWith(QLatin1Char('.')))
        reason.chop(1);
    return reason;
}

}  // namespace

NewSaleState::NewSaleState(QObject* parent) : QObject(parent) {
    std::vector<ChoiceModel::Choice> modes;
    for (const char* mode : {"Cash", "UPI", "Card", "Credit"})
        modes.push_back({QString::fromLatin1(mode), QString::fromLatin1(mode)});
    m_modes.setChoices(std::move(modes));
    m_modes.setChosen(m_draft.paymentMode);
    // Fills m_view from the empty draft, so that the total and balance texts have figures to read
    // before the first item is added.
    redraw();
    loadHeld();
}

void NewSaleState::setStartLines(const QVariantList& lines) {
    // The list is only kept here; start() turns it into bill lines. As start() does its work once,
    // a list set after it adds nothing to the bill.
    if (m_startLines == lines) return;
    m_startLines = lines;
    emit startChanged();
}

void NewSaleState::setClearCartOnSave(bool clear) {
    if (m_clearCart == clear) return;
    m_clearCart = clear;
    emit startChanged();
}

void NewSaleState::setCreditNoteId(int id) {
    if (m_creditNoteId == id) return;
    m_creditNoteId = id;
    emit startChanged();
    try {
        // An id of 0 or less looks nothing up and takes the credit note off the draft without a
        // message; only a positive id that finds no note is told to the user.
        const auto note = id > 0 ? Db::get(Db::creditNotes, id) : std::nullopt;
        if (!note) {
            if (id > 0) ui::toast(QStringLiteral("This credit note is no longer stored."));
            m_draft.clearCreditNote();
        } else {
            m_draft.setCreditNote(*note);
            // The same customer as on the bill that came back, so the same kind of tax.
            m_draft.interState = note->value("interState", false) == true;
        }
    } catch (const std::exception& e) {
        ui::toast(failureText(e, QStringLiteral("Could not read the credit note.")));
    }
    // Run after the note is on the draft, whose customer details may have come with it. This only
    // opens the section: taking the note away does not close it again.
    if (!m_draft.customerName.trimmed().isEmpty() || !m_draft.customerGstin.trimmed().isEmpty())
        setCustomerShown(true);
    emit customerChanged();
    redraw();
}

void NewSaleState::setCustomerName(const QString& name) {
    if (m_draft.customerName == name) return;
    m_draft.customerName = name;
    // Before start() a name comes from the opener and opens the section; a name typed later leaves
    // it as the user set it. The figures do not depend on the name, so there is no redraw.
    if (!m_started && !name.trimmed().isEmpty()) setCustomerShown(true);
    emit customerChanged();
}

void NewSaleState::setCustomerPhone(const QString& phone) {
    if (m_draft.customerPhone == phone) return;
    m_draft.customerPhone = phone;
    emit customerChanged();
}

void NewSaleState::setCustomerGstin(const QString& gstin) {
    if (m_draft.customerGstin == gstin) return;
    m_draft.customerGstin = gstin;
    emit customerChanged();
}

void NewSaleState::setCustomerShown(bool shown) {
    if (m_customerShown == shown) return;
    m_customerShown = shown;
    emit customerShownChanged();
}

void NewSaleState::setInterState(bool inter) {
    if (m_draft.interState == inter) return;
    m_draft.interState = inter;
    // The kind of tax changes the figures, so the view is made again. redraw() also emits
    // billChanged, which is the notify signal of interState itself.
    redraw();
}

void NewSaleState::setPaymentMode(const QString& mode) {
    if (m_draft.paymentMode == mode) return;
    m_draft.paymentMode = mode;
    m_modes.setChosen(mode);
    redraw();
}

void NewSaleState::choosePayment(const QString& mode) {
    setPaymentMode(mode);
    // The argument is tested, not a change of mode: setPaymentMode() returns early when UPI is
    // already chosen, and the QR code must still open again. An empty link means there is nothing
    // to scan, so no dialog is asked for.
    if (mode == QLatin1String("UPI") && !upiLink().isEmpty()) emit upiAsked();
}

QString NewSaleState::upiLink() const {
    // The settings are read on each call, so a changed UPI ID is in the next link. The amount
    // comes from m_view and is therefore that of the last redraw().
    const auto payee = upi::payee(Db::settings());
    // On an exchange bill the customer pays only what the credit note leaves.
    const double amount = m_draft.balance(m_view.totals);
    // A balance of 0, or one such as -200 where the shop gives money back, has no link, and
    // through it no QR code.
    if (!payee || amount <= 0) return {};
    return upi::payLink(*payee, amount);
}

QString NewSaleState::upiPayee() const {
    const auto payee = upi::payee(Db::settings());
    if (!payee) return {};
    // Without a name the ID stands alone, so that the text does not begin with a bullet.
    return payee->name.isEmpty() ? payee->id : payee->name + QStringLiteral(" \u2022 ") + payee->id;
}

QString NewSaleState::upiQr() const {
    const QString link = upiLink();
    if (link.isEmpty()) return {};
    // The link holds both payee and amount, so comparing it is enough to know whether the picture
    // is still right. m_qrLink starts empty and an empty link has already returned, so the first
    // real link is always drawn.
    if (link != m_qrLink) {
        // Ten pixels a module: a phone camera reads it from across the counter.
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        upi::qrImage(upi::qrCode(link), 10).save(&buffer, "PNG");
        m_qrLink = link;
        // The picture travels inside the address itself, so the screen can show it without a file
        // or an image provider.
        m_qrSource = QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
    }
    return m_qrSource;
}

void NewSaleState::start() {
    if (m_started) return;
    // Set before the lines are added: a second call then adds nothing twice, and setCustomerName()
    // stops opening the customer section.
    m_started = true;
    for (const QVariant& entry : std::as_const(m_startLines)) {
        const QVariantMap pair = entry.toMap();
        // Read as a double because numbers handed over from QML may arrive as one. A missing key
        // reads as 0.
        const auto id =
            static_cast<std::int64_t>(pair.value(QStringLiteral("variantId")).toDouble());
        const double qty = pair.value(QStringLiteral("qty")).toDouble();
        // The stored variant comes first, so the bill has its present data; the cart's copy is
        // used only when the variant or its product is gone. Its id then goes into m_gone, from
        // which redraw() marks the line.
        auto variant = variantWithProduct(id);
        if (!variant) {
            variant = cartVariant(id);
            if (variant) m_gone.insert(id);
        }
        if (!variant || qty <= 0) continue;
        // Pieces are whole here, the fraction being cut off: a qty of 2.7 adds 2.
        warn(m_draft.addVariant(*variant, static_cast<std::int64_t>(qty)));
    }
    redraw();
}

void NewSaleState::addBarcode(const QString& text) {
    try {
        warn(m_draft.addByBarcode(text));
    } catch (const std::exception& e) {
        ui::toast(failureText(e, QStringLiteral("Could not look the barcode up. Try again.")));
    }
    // Also reached after a failed lookup, so the screen shows the draft as it stands in either
    // case.
    redraw();
}

void NewSaleState::addVariant(int variantId) {
    // A variant deleted since it was picked gives none, and the bill stays as it was.
    if (auto variant = variantWithProduct(variantId)) warn(m_draft.addVariant(*variant, 1));
    redraw();
}

void NewSaleState::openScan() {
    // The callback may run after this screen has been destroyed. The guarded pointer is null by
    // then, where a plain `this` would dangle.
    QPointer<NewSaleState> self(this);
    ui::push(QStringLiteral("ScanScreen"), {}, [self](const QVariant& code) {
        if (!self) return;
        // Leaving the camera without a code gives something other than a string, and nothing is
        // added. itemAdded is still emitted, so that the barcode field gets the keyboard back.
        if (code.typeId() == QMetaType::QString) self->addBarcode(code.toString());
        emit self->itemAdded();
    });
}

void NewSaleState::openPicker() {
    QPointer<NewSaleState> self(this);
    ui::push(QStringLiteral("VariantPicker"),
             {{QStringLiteral("title"), QStringLiteral("Select item")}},
             [self](const QVariant& picked) {
                 if (!self) return;
                 // Leaving the search without a choice gives an invalid value, and a value that is
                 // no number reads as 0; neither is taken for a variant id.
                 if (picked.isValid() && picked.toInt() > 0) self->addVariant(picked.toInt());
                 emit self->itemAdded();
             });
}

void NewSaleState::removeOne(int row) {
    // A negative row must stop before the cast to an unsigned index, where -1 would become the
    // largest possible one.
    if (row < 0) return;
    m_draft.removeButton(static_cast<std::size_t>(row));
    redraw();
}

QString NewSaleState::editTitle(int row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= m_view.lines.size()) return {};
    return textField(m_view.lines[static_cast<std::size_t>(row)], "name");
}

QStringList NewSaleState::editTexts(int row) const {
    // The row is checked against the drawn lines, but the texts come from the draft. Both take the
    // same index only because every change to the lines is followed by redraw(); keep to that when
    // adding a new kind of edit.
    if (row < 0 || static_cast<std::size_t>(row) >= m_view.lines.size()) return {};
    const auto texts = m_draft.editTexts(static_cast<std::size_t>(row));
    return {texts.qty, texts.rate, texts.discount};
}

void NewSaleState::editLine(int row, const QString& qty, const QString& rate,
                            const QString& discount) {
    if (row < 0) return;
    m_draft.editLine(static_cast<std::size_t>(row), qty, rate, discount);
    redraw();
}

void NewSaleState::removeLine(int row) {
    if (row < 0) return;
    m_draft.removeLine(static_cast<std::size_t>(row));
    redraw();
}

void NewSaleState::save() {
    if (m_saving) return;
    if (empty()) {
        ui::toast(QStringLiteral("Add an item first"));
        return;
    }
    // Stays set after a successful save, since this screen is then replaced: a second press in the
    // meantime must not store the bill again.
    m_saving = true;
    emit savingChanged();
    std::optional<Record> saved;
    try {
        saved = m_draft.save();
    } catch (const std::exception& e) {
        // The draft is as it was: the counter may try again, or take the lines elsewhere.
        m_saving = false;
        emit savingChanged();
        ui::toast(QStringLiteral("Could not save the bill: ") + reasonOf(e) +
                  QStringLiteral(". Nothing was stored."));
        return;
    }
    if (!saved) return;
    // Only after the bill is stored, so that a failed save leaves the cart's lines where they
    // were.
    if (m_clearCart) Cart::clear();
    // The bill is already stored at this point, so a failure here gets its own message and the way
    // on to the bill view continues. Reporting it as a failed save would invite billing the same
    // goods twice.
    if (m_heldId) {
        try {
            HeldBills::discard(*m_heldId);
        } catch (const std::exception& e) {
            ui::toast(QStringLiteral("The bill is saved, but it is still in the held bills: ") +
                      reasonOf(e) + QStringLiteral(". Discard it there."));
        }
    }
    // The opener hears of the saved bill as this screen goes; going back from the bill view
    // returns to the opener. A bill made after a hold is not the opener's: an online order
    // must not be marked billed by another customer's bill.
    const QVariant result =
        m_openersBill
            ? QVariant(QVariantMap{{QStringLiteral("invoiceNo"), textField(*saved, "invoiceNo")},
                                   {QStringLiteral("id"), numberField(*saved, "id")}})
            : QVariant();
    Shell::instance().replace(QStringLiteral("SaleViewScreen"),
                              {{QStringLiteral("sale"), saleToVariant(*saved)}}, result);
}

void NewSaleState::hold() {
    if (m_saving) return;
    if (empty()) {
        ui::toast(QStringLiteral("Add an item first"));
        return;
    }
    try {
        // m_heldId goes along to tell which held bill, if any, this draft was brought back from.
        // Nothing on the screen has changed yet, so a failure can simply return.
        HeldBills::hold(m_draft, m_heldId);
    } catch (const std::exception& e) {
        ui::toast(QStringLiteral("Could not hold the bill: ") + reasonOf(e) +
                  QStringLiteral(". It is still here."));
        return;
    }
    // The held bill now has the cart's lines. The flag is dropped too, or saving the next bill
    // here would empty a cart that has nothing to do with it.
    if (m_clearCart) {
        Cart::clear();
        m_clearCart = false;
    }
    // Must come before loadHeld(), which leaves out the bill that m_heldId names: the bill just
    // held would otherwise be missing from the list.
    m_heldId.reset();
    m_openersBill = false;
    showDraft(BillDraft());
    loadHeld();
    emit billSwapped();
    ui::toast(QStringLiteral("Bill held. Press F6 to bring it back."));
}

void NewSaleState::openHeld() {
    loadHeld();
    emit heldAsked();
}

void NewSaleState::resume(int row) {
    if (m_saving || row < 0 || row >= m_held.rowCount()) return;
    // The row is turned into an id at once, because rows shift when the list is read again while
    // the id stays with its bill.
    const std::int64_t id = m_held.rows()[static_cast<std::size_t>(row)].id;
    std::optional<HeldBills::Entry> entry;
    try {
        // Looked up before the current bill is held: if the entry is gone, the bill on the screen
        // stays where it is.
        entry = HeldBills::find(id);
        // The bill on the screen is held first, so that nothing typed is lost.
        if (entry && !empty()) {
            HeldBills::hold(m_draft, m_heldId);
            if (m_clearCart) {
                Cart::clear();
                m_clearCart = false;
            }
        }
    } catch (const std::exception& e) {
        ui::toast(QStringLiteral("Could not bring the bill back: ") + reasonOf(e) +
                  QStringLiteral("."));
        return;
    }
    // Gone from the store since the list was drawn, so the list is read again and the current bill
    // is left alone.
    if (!entry) {
        loadHeld();
        return;
    }
    BillDraft draft = BillDraft::fromInputs(entry->inputs);
    // The marks belong to the bill that is leaving the screen. They are collected anew before
    // showDraft(), whose redraw() needs them.
    m_gone.clear();
    QStringList gone;
    for (const Record& line : draft.lines()) {
        const auto variantId = wholeNumber(line.value("variantId", Record()));
        if (variantId && !Db::get(Db::variants, *variantId)) {
            m_gone.insert(*variantId);
            gone << textField(line, "name");
        }
    }
    // Set before loadHeld(), so that the list no longer offers the bill now on the screen. Its
    // stored entry is not discarded until save(), so leaving the screen does not lose it.
    m_heldId = id;
    m_openersBill = false;
    showDraft(std::move(draft));
    loadHeld();
    emit billSwapped();
    if (!gone.isEmpty())
        ui::toast(QStringLiteral("Deleted from stock meanwhile, billed without moving stock: ") +
                  gone.join(QStringLiteral(", ")));
}

void NewSaleState::discardHeld(int row) {
    if (row < 0 || row >= m_held.rowCount()) return;
    // A copy, not a reference: the model's rows may be replaced while the question is open. The
    // callback takes the id along for the same reason.
    const HeldBillModel::Row held = m_held.rows()[static_cast<std::size_t>(row)];
    QPointer<NewSaleState> self(this);
    ui::confirm(QStringLiteral("Discard held bill?"),
                held.title + QStringLiteral(", ") + held.total +
                    QStringLiteral(": the bill was never saved and is gone for good."),
                [self, id = held.id](bool yes) {
                    if (!self || !yes) return;
                    try {
                        HeldBills::discard(id);
                    } catch (const std::exception& e) {
                        ui::toast(QStringLiteral("Could not discard the bill: ") + reasonOf(e) +
                                  QStringLiteral("."));
                    }
                    // Read again after a failure as well, so that the list shows what is really
                    // stored.
                    self->loadHeld();
                });
}

void NewSaleState::showDraft(BillDraft draft) {
    m_draft = std::move(draft);
    // An empty draft has no lines to mark. With lines the set must be kept, as resume() has just
    // filled it for this very draft.
    if (m_draft.lineCount() == 0) m_gone.clear();
    m_modes.setChosen(m_draft.paymentMode);
    // Closes the section as well as opening it. An inter-state bill opens it even without customer
    // details, so that the choice is in sight.
    setCustomerShown(!m_draft.customerName.trimmed().isEmpty() ||
                     !m_draft.customerPhone.trimmed().isEmpty() ||
                     !m_draft.customerGstin.trimmed().isEmpty() || m_draft.interState);
    emit customerChanged();
    redraw();
}

void NewSaleState::loadHeld() {
    std::vector<HeldBills::Entry> entries;
    try {
        // If this throws, `entries` stays empty, and the list is shown empty beside the message.
        entries = HeldBills::list();
    } catch (const std::exception& e) {
        ui::toast(failureText(e, QStringLiteral("Could not read the held bills.")));
    }
    if (m_heldId)
        std::erase_if(entries, [&](const HeldBills::Entry& e) { return e.id == *m_heldId; });
    const int before = m_held.rowCount();
    m_held.setEntries(entries);
    // The signal is for the count alone; changed rows reach the screen through the model.
    if (m_held.rowCount() != before) emit heldChanged();
}

void NewSaleState::redraw() {
    // The view is made whole from the draft each time, never patched. Lines and totals therefore
    // always belong together, and any mark set on the previous view is gone.
    m_view = m_draft.view();
    // Marked on the screen's copy only: the mark is never saved with the bill.
    if (!m_gone.empty())
        for (Record& line : m_view.lines)
            if (const auto id = wholeNumber(line.value("variantId", Record()));
                id && m_gone.count(*id))
                line["gone"] = true;
    m_lines.setLines(m_view.lines);
    // Last, because the getters bound to this signal read m_view and must find the new figures
    // there.
    emit billChanged();
}

void NewSaleState::warn(const std::optional<QString>& note) {
    if (note) ui::toast(*note);
}

double NewSaleState::total(const char* field) const {
    // Gives the figure of the last redraw(), not of the draft as it is now; a change to the draft
    // without a redraw() would leave old totals on the screen.
    return numberField(m_view.totals, field);
}

QString NewSaleState::taxableText() const {
    return ui::money(total("taxable"));
}
QString NewSaleState::cgstText() const {
    return ui::money(total("cgst"));
}
QString NewSaleState::sgstText() const {
    return ui::money(total("sgst"));
}
QString NewSaleState::igstText() const {
    return ui::money(total("igst"));
}
QString NewSaleState::roundOffText() const {
    return ui::money(total("roundOff"));
}
QString NewSaleState::totalText() const {
    return ui::money(total("grandTotal"));
}
QString NewSaleState::saveText() const {
    // An ordinary bill shows its total on the button. An exchange bill shows the balance with its
    // label, as that is the money that changes hands.
    if (!hasCredit()) return QStringLiteral("Save Bill  ") + totalText();
    return QStringLiteral("Save Bill  \u2022  ") + balanceLabel() + QLatin1Char(' ') +
           balanceText();
}

QString NewSaleState::creditText() const {
    const auto& note = m_draft.creditNote();
    return note ? QStringLiteral("Credit note ") + textField(*note, "creditNoteNo") : QString();
}

QString NewSaleState::creditBanner() const {
    const auto& note = m_draft.creditNote();
    if (!note) return {};
    return QStringLiteral("Exchange for bill ") + textField(*note, "invoiceNo") +
           QStringLiteral(": credit note ") + textField(*note, "creditNoteNo") +
           QStringLiteral(" of ") + ui::money(numberField(*note, "grandTotal")) +
           QStringLiteral(" goes towards this bill.");
}

QString NewSaleState::creditAmountText() const {
    const auto& note = m_draft.creditNote();
    // Negated so that it reads as a deduction among the totals.
    return note ? ui::money(-numberField(*note, "grandTotal")) : QString();
}

QString NewSaleState::balanceLabel() const {
    // A balance of exactly 0 reads "To pay", with an amount of zero.
    return m_draft.balance(m_view.totals) < 0 ? QStringLiteral("To give back")
                                              : QStringLiteral("To pay");
}

QString NewSaleState::balanceText() const {
    // The label already tells the direction, so the sign is dropped: a balance of -200 is shown as
    // 200 under "To give back".
    return ui::money(std::abs(m_draft.balance(m_view.totals)));
}
