// The bill view's actions over the sale it was given.
#include "sales/sale_view_state.h"

#include <QDir>
#include <QPointer>
#include <QRegularExpression>
#include <QSaveFile>

#include "backup/vault.h"
#include "documents/pdfs/pdfs.h"
#include "errors.h"
#include "kit/live_reload.h"
#include "kit/shell.h"
#include "sales/credit_notes.h"
#include "sales/links.h"
#include "sales/sale_record.h"
#include "sales/sales.h"
#include "sales/whatsapp.h"
#include "store/db.h"
#include "store/settings.h"
#include "ui_text.h"
#include "users/auth.h"

// Keeps one bill in two forms, the variant map it was given and the record made from it, and draws
// the document, titles and credit notes from the record. Actions that change the bill or open a
// return first read the stored bill by id, since the copy held here may be behind. Questions and
// pushed screens answer later through callbacks, which check that this object still exists. After
// a return, an exchange or a change to a note, loadNotes reads the notes again and refreshes the
// list and its warning together.
SaleViewState::SaleViewState(QObject* parent) : QObject(parent) {
    connect(&m_returns, &ReturnState::saved, this, [this](bool exchange) {
        // A copy, since savedNote gives a reference to a member that the next save overwrites.
        const Record note = m_returns.savedNote();
        loadNotes();
        if (exchange) {
            // The exchange shows no toast here: openExchange speaks up itself if its screen closes
            // without a bill.
            openExchange(note);
            return;
        }
        ui::toast(QStringLiteral("Credit note ") + textField(note, "creditNoteNo") +
                  QStringLiteral(" saved: ") + ui::money(numberField(note, "grandTotal")) +
                  QStringLiteral(" back by ") + textField(note, "refundMode"));
    });
    // Another device's return of this bill shows once sync brings it.
    new LiveReload(this, [this] { loadNotes(); });
}

void SaleViewState::setSale(const QVariantMap& sale) {
    // Setting an equal map does nothing, so the document is not built again when the e-way screen
    // closes with the sale unchanged.
    if (m_given == sale) return;
    m_given = sale;
    // The record has to be replaced first: the file name, the document and the notes below are all
    // worked out from it. saleChanged comes last, when title, fileName and canShare already answer
    // for the new sale.
    m_sale = saleFromVariant(sale);
    m_preview.setFileName(fileName());
    showDocument();
    loadNotes();
    emit saleChanged();
}

void SaleViewState::showDocument() {
    // Built here, on the UI thread: an invoice takes a few milliseconds, and the builder reads
    // the live settings (the logo among them), which no other thread may read. The pages are
    // drawn off this thread by the preview.
    try {
        m_preview.show(pdfs::buildInvoicePdf(m_sale));
    } catch (const std::exception& e) {
        // A failed build ends up as a message in the preview's own place instead of an exception,
        // so setSale carries on to the notes and its signal.
        m_preview.fail(failureText(e, QStringLiteral("Could not make the bill's document.")));
    }
}

QString SaleViewState::title() const {
    return QStringLiteral("Bill ") + textField(m_sale, "invoiceNo");
}

bool SaleViewState::canDelete() const {
    return Auth::can(QStringLiteral("sale_edit"));
}

// The replacement runs over the whole name, prefix and extension included, but those hold only
// allowed characters. Invoice "INV/3 15" gives "Bill_INV_3_15.pdf", so a slash in the number can't
// turn into a folder.
QString SaleViewState::fileNameOf(const Record& sale) {
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9_.-]"));
    QString name = QStringLiteral("Bill_") + textField(sale, "invoiceNo") + QStringLiteral(".pdf");
    return name.replace(unsafe, QStringLiteral("_"));
}

// The right is checked here as well as in the canDelete property, so the rule holds however the
// method is called.
void SaleViewState::deleteBill() {
    if (!canDelete()) return;
    // The answer comes through a callback that may run after the view has gone; the QPointer is
    // then null and the callback does nothing.
    QPointer<SaleViewState> self(this);
    ui::confirm(QStringLiteral("Delete bill?"),
                QStringLiteral("The items will be added back to stock."), [self](bool yes) {
                    if (!self || !yes) return;
                    try {
                        // The stored bill, so that exactly its lines go back to stock.
                        const auto id = wholeNumber(self->m_sale.value("id", Record()));
                        const auto stored = id ? Db::get(Db::sales, *id) : std::nullopt;
                        // Thrown inside the try so that a bill that is missing, or has no usable
                        // id, takes the same path as a failed delete: a toast, and the view stays
                        // open.
                        if (!stored)
                            throw UserError(QStringLiteral("This bill is no longer stored."));
                        Db::deleteSale(*stored);
                    } catch (const std::exception& e) {
                        ui::toast(QStringLiteral("Could not delete the bill: ") +
                                  failureText(e, QStringLiteral("Try again.")));
                        return;
                    }
                    // Reached only when the delete went through, as the catch above returns.
                    Shell::instance().close();
                });
}

void SaleViewState::openEway() {
    QPointer<SaleViewState> self(this);
    // The screen gets the map as given. Its result is ignored on return: the stored sale is read
    // again by id and goes through setSale, which renews the document and notes if anything
    // differs. When no stored bill is found, the view keeps what it shows.
    ui::push(QStringLiteral("EwayScreen"),
             {{QStringLiteral("title"), QStringLiteral("E-way bill file")},
              {QStringLiteral("sale"), m_given}},
             [self](const QVariant&) {
                 if (!self) return;
                 const auto id = wholeNumber(self->m_sale.value("id", Record()));
                 if (const auto stored = id ? Db::get(Db::sales, *id) : std::nullopt)
                     self->setSale(saleToVariant(*stored));
             });
}

// Only asks whether something other than spaces is there. Whether it is a usable mobile number is
// decided in sendOnWhatsApp, which can then tell the user what is wrong with it.
bool SaleViewState::canShare() const {
    return !textField(m_sale, "customerPhone").trimmed().isEmpty();
}

// A vault path that is empty or relative gives way to the default folder, because a relative one
// would depend on the directory the program was started from.
QString SaleViewState::billsFolder() {
    QString folder = Vault::path();
    if (!QDir::isAbsolutePath(folder)) folder = Vault::defaultFolder();
    return QDir(folder).filePath(QStringLiteral("bills"));
}

// The steps run from what can be refused to what can't be taken back: number, document, file,
// chat, folder. Each failure ends the method with its own message, and the file is complete before
// the chat opens, so it is there to attach even if no program takes the link.
void SaleViewState::sendOnWhatsApp() {
    const QString number = textField(m_sale, "customerPhone").trimmed();
    const auto mobile = whatsapp::indianMobile(number);
    if (!mobile) {
        ui::toast(QStringLiteral("Cannot send on WhatsApp: \"") + number +
                  QStringLiteral("\" is not an Indian mobile number (10 digits starting with 6, "
                                 "7, 8 or 9)"));
        return;
    }
    // The preview's bytes are reused only when it is Ready. In any other state the array stays
    // empty and the document is built below.
    QByteArray pdf =
        m_preview.status() == DocumentPreview::Ready ? m_preview.bytes() : QByteArray();
    try {
        if (pdf.isEmpty()) pdf = pdfs::buildInvoicePdf(m_sale);
    } catch (const std::exception& e) {
        ui::toast(failureText(e, QStringLiteral("Could not make the bill's document.")));
        return;
    }
    const QString folder = billsFolder();
    // QSaveFile writes to a temporary file and puts it under the real name only at commit, so a
    // write that breaks off leaves a bill saved earlier untouched.
    QSaveFile file(QDir(folder).filePath(fileName()));
    // The order matters: the folder must exist before open, and commit is tried only after the
    // full size was written. The first step that fails skips the rest.
    if (!QDir().mkpath(folder) || !file.open(QIODevice::WriteOnly) ||
        file.write(pdf) != pdf.size() || !file.commit()) {
        ui::toast(QStringLiteral("Could not save the bill for WhatsApp: ") +
                  (file.errorString().isEmpty() ? folder : file.errorString()));
        return;
    }
    const QUrl chat = whatsapp::chatLink(*mobile, whatsapp::billText(m_sale, Db::settings()));
    if (!links::open(chat)) {
        ui::toast(QStringLiteral("No program to open WhatsApp links was found. The bill is "
                                 "saved as ") +
                  fileName() + QStringLiteral(" in ") + folder);
        return;
    }
    // The file manager on the folder, so the file is at hand to attach in the chat.
    links::open(QUrl::fromLocalFile(folder));
    ui::toast(QStringLiteral("Saved ") + fileName() + QStringLiteral(" in ") + Vault::placeName() +
              QStringLiteral(" \u203A bills. Attach it in the chat."));
}

// Only a count of exactly 1 takes the singular; 0 reads "0 credit notes".
QString SaleViewState::notesTitle() const {
    const int count = m_notes.rowCount();
    return count == 1 ? QStringLiteral("1 credit note")
                      : QString::number(count) + QStringLiteral(" credit notes");
}

// Reads into locals first and touches the members only once everything has been read. A sale
// without an id skips the reading and so clears the list and the warning.
void SaleViewState::loadNotes() {
    std::vector<Record> notes;
    QStringList problems;
    if (m_sale.contains("id")) {
        try {
            notes = Db::creditNotesOf(m_sale);
            for (const Db::OverReturn& over : Db::overReturns(m_sale, notes))
                problems << over.text();
        } catch (const std::exception& e) {
            ui::toast(failureText(e, QStringLiteral("Could not read the bill's credit notes.")));
            // Leaves the list and warning as they were, so one failed read during a reload doesn't
            // empty the panel.
            return;
        }
    }
    // The pieces of text bring their own full stops: with problems A and B the warning reads "...
    // synced. A. B. Delete the credit note ...".
    const QString warning =
        problems.isEmpty() ? QString()
                           : QStringLiteral(
                                 "The same pieces were returned twice, on two devices before they "
                                 "synced. ") +
                                 problems.join(QStringLiteral(". ")) +
                                 QStringLiteral(
                                     ". Delete the credit note made by mistake: its pieces go out "
                                     "of stock again.");
    // Must be worked out before setNotes, since the new notes are moved away there and the old
    // ones replaced. The signal waits until both members are set, because notesTitle and
    // notesShown read them.
    const bool changed = notes != m_notes.notes() || warning != m_warning;
    m_notes.setNotes(std::move(notes), canDelete());
    m_warning = warning;
    if (changed) emit creditNotesChanged();
}

void SaleViewState::openReturn() {
    if (!canDelete()) return;
    // The bill as stored, so that the lines and what came back are today's.
    const auto id = wholeNumber(m_sale.value("id", Record()));
    const auto stored = id ? Db::get(Db::sales, *id) : std::nullopt;
    if (!stored) {
        ui::toast(QStringLiteral("This bill is no longer stored."));
        return;
    }
    // open has already told the user why when it gives false, so the dialog is simply not asked
    // for.
    if (m_returns.open(*stored)) emit returnAsked();
}

// The row comes from the list as shown, so it is checked against the current count before it is
// used as an index.
void SaleViewState::billWithCreditNote(int row) {
    if (row < 0 || row >= m_notes.rowCount()) return;
    const Record note = m_notes.notes()[static_cast<std::size_t>(row)];
    // A reason here means the note can't pay for a bill any more, or not yet. The list is read
    // again because the row that offered it may be out of date.
    if (const auto why = Db::cannotSpend(note)) {
        ui::toast(*why);
        loadNotes();
        return;
    }
    openExchange(note);
}

void SaleViewState::payOut(int row) {
    if (!canDelete() || row < 0 || row >= m_notes.rowCount()) return;
    const Record note = m_notes.notes()[static_cast<std::size_t>(row)];
    const QString paid = textField(m_sale, "paymentMode");
    // A bill paid by "UPI" is paid back by UPI if refundModes lists it. The exchange mode is ruled
    // out by name, as it hands no money to the customer, and falls to "Cash" like any unlisted
    // mode.
    const QString mode = paid != Db::exchangeRefund && Db::refundModes().contains(paid)
                             ? paid
                             : QStringLiteral("Cash");
    const QString number = textField(note, "creditNoteNo");
    const QString value = ui::money(numberField(note, "grandTotal"));
    QPointer<SaleViewState> self(this);
    ui::confirm(QStringLiteral("Pay out ") + number + QStringLiteral("?"),
                value + QStringLiteral(" goes back to the customer by ") + mode +
                    QStringLiteral(". The credit note then pays for no new bill."),
                [self, note, mode, number, value](bool yes) {
                    // The callback holds copies of the note, mode and texts, so it settles the
                    // note the user was asked about even if the list was reloaded or reordered
                    // while the question stood open.
                    if (!self || !yes) return;
                    try {
                        Db::settleRefund(note, mode);
                        ui::toast(number + QStringLiteral(": ") + value +
                                  QStringLiteral(" paid back by ") + mode);
                    } catch (const std::exception& e) {
                        ui::toast(QStringLiteral("Could not pay out the credit note: ") +
                                  failureText(e, QStringLiteral("Try again.")));
                    }
                    // Runs after success and failure alike: a refusal can mean that the note
                    // changed since the list was read.
                    self->loadNotes();
                });
}

void SaleViewState::deleteCreditNote(int row) {
    if (!canDelete() || row < 0 || row >= m_notes.rowCount()) return;
    const Record note = m_notes.notes()[static_cast<std::size_t>(row)];
    QPointer<SaleViewState> self(this);
    ui::confirm(QStringLiteral("Delete credit note ") + textField(note, "creditNoteNo") +
                    QStringLiteral("?"),
                QStringLiteral("Its pieces will be taken out of stock again."),
                [self, note](bool yes) {
                    if (!self || !yes) return;
                    try {
                        // Works on the copy taken before the question, not on the row, which may
                        // hold another note by now. The list is read again whether or not the
                        // delete succeeds.
                        Db::deleteCreditNote(note);
                    } catch (const std::exception& e) {
                        ui::toast(QStringLiteral("Could not delete the credit note: ") +
                                  failureText(e, QStringLiteral("Try again.")));
                    }
                    self->loadNotes();
                });
}

// Shared by a fresh exchange and by a refund due that is spent later. The customer's name and
// phone go along with the note's id, so the new bill starts with them filled in.
void SaleViewState::openExchange(const Record& note) {
    QPointer<SaleViewState> self(this);
    ui::push(QStringLiteral("NewSaleScreen"),
             {{QStringLiteral("creditNoteId"), numberField(note, "id")},
              {QStringLiteral("customerName"), textField(note, "customerName")},
              {QStringLiteral("customerNumber"), textField(note, "customerPhone")}},
             [self, note](const QVariant& saved) {
                 if (!self) return;
                 self->loadNotes();
                 // An invalid variant is how the screen reports that it closed without a bill.
                 // Nothing has to be undone then, as the note was stored before the screen opened;
                 // the toast only says that its value is still owed.
                 if (!saved.isValid())
                     ui::toast(QStringLiteral("Credit note ") + textField(note, "creditNoteNo") +
                               QStringLiteral(" stays as a refund due of ") +
                               ui::money(numberField(note, "grandTotal")));
             });
}
