// Product editor: the draft behind the form, the photo pick with its busy flag, and the
// questions before a delete or before leaving unsaved changes.
#include "stock/product_edit_state.h"

#include <utility>

#include <QDebug>
#include <QPointer>

#include "errors.h"
#include "home/photo_cache.h"
#include "kit/screen_prompts.h"
#include "kit/shell.h"
#include "stock/photo_pick.h"
#include "stock/products.h"
#include "store/db.h"

// m_draft owns the draft, and m_rows is handed a plain pointer to it. Whoever replaces or destroys
// the draft must therefore point m_rows elsewhere first.
ProductEditState::ProductEditState(QObject* parent)
    : QObject(parent), m_draft(std::make_unique<ProductDraft>()) {
    m_rows.setDraft(m_draft.get());
    connect(&m_rows, &QAbstractItemModel::rowsInserted, this, &ProductEditState::rowsChanged);
    connect(&m_rows, &QAbstractItemModel::rowsRemoved, this, &ProductEditState::rowsChanged);
    connect(&m_rows, &QAbstractItemModel::modelReset, this, &ProductEditState::rowsChanged);
}

ProductEditState::~ProductEditState() {
    // Takes the pointer from the rows while the draft still exists, so the order in which the
    // members are destroyed does not matter.
    m_rows.setDraft(nullptr);
}

// The next draft is finished before any member changes, so a read that throws leaves the old id,
// draft and dirty flag in place. A negative id gives an empty draft; so does an id whose product
// is gone, with a toast.
void ProductEditState::setProductId(int id) {
    if (m_productId == id) return;
    std::unique_ptr<ProductDraft> next;
    try {
        if (id >= 0)
            if (auto product = Db::get(Db::products, id))
                next = std::make_unique<ProductDraft>(*product);
        if (!next) {
            if (id >= 0) ui::toast(QStringLiteral("This product is no longer in stock"));
            next = std::make_unique<ProductDraft>();
        }
    } catch (const std::exception& e) {
        ui::toast(failureText(e, QStringLiteral("Could not open the product. Try again.")));
        return;
    }
    m_productId = id;
    // The old draft stays until the views have let go of its rows.
    const std::unique_ptr<ProductDraft> old = std::exchange(m_draft, std::move(next));
    m_rows.setDraft(m_draft.get());
    m_dirty = false;
    // The signals come last, so that whatever reads the properties back finds the new id, draft
    // and flag together.
    emit opened();
    emit fieldsChanged();
    emit photoChanged();
    emit dirtyChanged();
}

QString ProductEditState::title() const {
    return isNew() ? QStringLiteral("New Product") : QStringLiteral("Edit Product");
}

// The field is a reference to the stored text itself. With ofProduct false the text changes
// without making the product dirty, so askBack() will not ask about it.
void ProductEditState::setText(QString& field, const QString& text, bool ofProduct) {
    if (field == text) return;
    field = text;
    emit fieldsChanged();
    if (ofProduct) markDirty();
}

// Signals only the first change; later ones find the flag set until save() or setProductId()
// clears it.
void ProductEditState::markDirty() {
    if (m_dirty) return;
    m_dirty = true;
    emit dirtyChanged();
}

int ProductEditState::gstIndex() const {
    const auto index = m_draft->gstChoiceIndex();
    return index ? static_cast<int>(*index) : -1;
}

// An index outside the choices, such as -1, is stored as no choice rather than refused.
void ProductEditState::setGstIndex(int index) {
    if (index == gstIndex()) return;
    const auto& choices = ProductDraft::gstChoices();
    // A cleared choice counts as the clothing rule.
    m_draft->setGst(index >= 0 && index < static_cast<int>(choices.size())
                        ? std::optional<int>(choices[static_cast<std::size_t>(index)].value)
                        : std::nullopt);
    emit fieldsChanged();
    markDirty();
}

QStringList ProductEditState::gstChoices() const {
    QStringList labels;
    for (const auto& choice : ProductDraft::gstChoices())
        labels << QString::fromUtf8(choice.label);
    return labels;
}

QString ProductEditState::photoSource() const {
    return m_draft->photo ? Photos::source(Record(utf8(*m_draft->photo))) : QString();
}

QString ProductEditState::photoHeading() const {
    return isNew() ? QStringLiteral("Product photo (required)") : QStringLiteral("Product photo");
}

QString ProductEditState::photoButton() const {
    // Tested first, so the button shows the running pick whether or not there is a photo already.
    if (m_picking) return QStringLiteral("Adding photo...");
    return m_draft->photo && !m_draft->photo->isEmpty() ? QStringLiteral("Change photo")
                                                        : QStringLiteral("Add photo");
}

QString ProductEditState::variantsHeading() const {
    return QStringLiteral("Variants (") + QString::number(m_draft->rows.size()) + QLatin1Char(')');
}

void ProductEditState::createVariants() {
    // The count from before the draft grows tells the rows model where the new rows begin: 2
    // before and 5 after means rows 2 to 4 are new. When nothing was added the product is not
    // marked as changed.
    const std::size_t before = m_draft->rows.size();
    m_draft->generateRows();
    m_rows.appended(before);
    if (m_draft->rows.size() != before) markDirty();
}

void ProductEditState::addVariant() {
    const std::size_t before = m_draft->rows.size();
    m_draft->addRow();
    m_rows.appended(before);
    markDirty();
}

void ProductEditState::removeVariant(int row) {
    // Checked here as well, so that a row outside the list does not mark the product as changed.
    if (row < 0 || row >= m_rows.rowCount()) return;
    m_rows.remove(row);
    markDirty();
}

void ProductEditState::setRowText(int row, const QString& field, const QString& text) {
    if (m_rows.setText(row, field, text, false)) markDirty();
}

void ProductEditState::scanBarcode(int row) {
    QPointer<ProductEditState> self(this);
    ui::push(QStringLiteral("ScanScreen"), {}, [self, row](const QVariant& code) {
        // This runs after the scan screen closes, when the editor may be gone. ScanState closes
        // with the code as a QString; a result of another type carries no code and is ignored.
        if (!self || code.typeId() != QMetaType::QString) return;
        if (self->m_rows.setText(row, QStringLiteral("barcode"), code.toString(), true))
            self->markDirty();
    });
}

void ProductEditState::tapPhoto() {
    if (m_draft->photo && !m_draft->photo->isEmpty())
        emit photoShown(photoSource());
    else
        pick();
}

QCoro::Task<> ProductEditState::pick() {
    if (m_picking) co_return;
    // Set before the first suspension, so a second tap during the dialog or the shrink returns at
    // once.
    m_picking = true;
    emit photoChanged();
    QPointer<ProductEditState> self(this);
    std::optional<QString> picked;
    QString failure;
    try {
        picked = co_await PhotoPick::pickPhotoBase64();
    } catch (const std::exception& e) {
        failure = QString::fromStdString(e.what());
    }
    // Tests for null, not for empty: pickPhotoBase64() can throw with an empty message, which
    // becomes an empty but non-null string and still counts as a failure. Up to the check of self,
    // only locals of the coroutine are used, since the editor may no longer exist.
    if (!failure.isNull()) qDebug().noquote() << "Photo error:" << failure;
    // The editor may have closed while the dialog or the shrink ran.
    if (!self) co_return;
    if (!failure.isNull())
        ui::toast(QStringLiteral("Could not open this photo. Choose a JPG or PNG photo."));
    else if (picked) {
        // Reached only with a chosen picture; a cancelled dialog leaves the photo and the dirty
        // flag alone.
        m_draft->photo = *picked;
        markDirty();
    }
    // Cleared after success, failure and cancel alike; otherwise every later pick would return at
    // its first line.
    m_picking = false;
    emit photoChanged();
}

void ProductEditState::removePhoto() {
    if (!m_draft->photo) return;
    m_draft->photo.reset();
    emit photoChanged();
    markDirty();
}

// A refusal comes back as text and is shown as it stands, while an exception goes through
// failureText(). In both cases the editor stays open and the dirty flag keeps its value.
bool ProductEditState::save() {
    try {
        if (const auto refusal = m_draft->save()) {
            ui::toast(*refusal);
            return false;
        }
    } catch (const std::exception& e) {
        ui::toast(failureText(e, QStringLiteral("Could not save the product. Try again.")));
        return false;
    }
    m_dirty = false;
    emit dirtyChanged();
    // A save, a delete and a back request can overlap while a question is open; m_closing lets
    // only one of them close the screen.
    if (!m_closing) {
        m_closing = true;
        Shell::instance().close(true);
    }
    return true;
}

QCoro::Task<> ProductEditState::askDelete() {
    if (isNew()) co_return;
    QPointer<ProductEditState> self(this);
    const bool yes =
        co_await ui::ask(QStringLiteral("Delete product?"),
                         QStringLiteral("All its sizes/colors and stock will be removed."));
    // Everything is checked again after the wait: the editor may be gone, the user may have said
    // no, or a save may have closed the screen meanwhile.
    if (!self || !yes || m_closing) co_return;
    try {
        Db::deleteProduct(*m_draft->key());
    } catch (const std::exception& e) {
        ui::toast(failureText(e, QStringLiteral("Could not delete the product. Try again.")));
        co_return;
    }
    // Set only once the delete has gone through, so after a failed one the editor can still be
    // saved or left. Closing without a value sets this apart from save(), which closes with true.
    m_closing = true;
    Shell::instance().close();
}

// Without unsaved changes this closes straight away, with no question. A declined question leaves
// m_closing false, so going back can be tried again.
QCoro::Task<> ProductEditState::askBack() {
    if (m_closing) co_return;
    if (m_dirty) {
        QPointer<ProductEditState> self(this);
        const bool leave =
            co_await ui::ask(QStringLiteral("Discard changes?"),
                             QStringLiteral("The changes to this product are not saved."));
        if (!self || !leave || m_closing) co_return;
    }
    m_closing = true;
    Shell::instance().close();
}
