// Barcode labels: the variants read once when the screen opens, the copies per variant, and
// the document handed to the preview.
#include "stock/label_print_state.h"

#include <algorithm>
#include <cmath>

#include "documents/pdfs/pdfs.h"
#include "errors.h"
#include "kit/shell.h"
#include "store/settings.h"

// A failed read ends in a toast and leaves the rows empty; the object itself is still built, with
// its preview in place.
LabelPrintState::LabelPrintState(QObject* parent)
    : QObject(parent), m_preview(new DocumentPreview(this)) {
    m_preview->setFileName(QStringLiteral("labels.pdf"));
    try {
        std::vector<Labels::Variant> variants;
        for (Db::VariantWithProduct& line : Db::variantsWithProduct()) {
            const Record& v = line.variant;
            const QString text = QStringList{textField(*line.product, "name"), textField(v, "size"),
                                             textField(v, "color"), textField(v, "barcode")}
                                     .join(QLatin1Char(' '))
                                     .toLower();
            // The line is moved away here, and v refers into it, so the search text has to be
            // built before this and v must not be read after it. Every variant starts with 0
            // copies.
            variants.push_back({std::move(line), text, 0});
        }
        m_rows.setVariants(std::move(variants));
    } catch (const std::exception& e) {
        ui::toast(failureText(e, QStringLiteral("Could not load the variants. Try again.")));
    }
}

void LabelPrintState::setSearch(const QString& text) {
    if (m_search == text) return;
    m_search = text;
    // The rows are filtered first because emptyText is also announced by searchChanged and depends
    // on the row count.
    m_rows.filter(text);
    emit searchChanged();
}

// Counts all variants, not just the shown ones: 3 copies on a row the search hides and 2 on a
// visible row give 5, and labelsJob() prints the same 5.
int LabelPrintState::total() const {
    int sum = 0;
    for (const Labels::Variant& v : m_rows.variants())
        sum += v.copies;
    return sum;
}

QString LabelPrintState::printText() const {
    return QStringLiteral("Print ") + QString::number(total()) + QStringLiteral(" labels");
}

QString LabelPrintState::emptyText() const {
    if (m_rows.rowCount() > 0) return {};
    return m_rows.variants().empty() ? QStringLiteral("No variants yet. Add products in Stock.")
                                     : QStringLiteral("Nothing matches this search.");
}

void LabelPrintState::raise(int row) {
    if (row < 0 || row >= m_rows.rowCount()) return;
    // The row is a place in the shown list, and shown() holds the position in variants(): with
    // positions 4 and 7 shown, row 1 raises variants()[7].
    const int key = m_rows.shown()[static_cast<std::size_t>(row)];
    if (m_rows.setCopies(row, m_rows.variants()[static_cast<std::size_t>(key)].copies + 1))
        emit totalChanged();
}

void LabelPrintState::lower(int row) {
    if (row < 0 || row >= m_rows.rowCount()) return;
    const int key = m_rows.shown()[static_cast<std::size_t>(row)];
    const int copies = m_rows.variants()[static_cast<std::size_t>(key)].copies;
    if (copies > 0 && m_rows.setCopies(row, copies - 1)) emit totalChanged();
}

// Touches the shown variants only; those hidden by the search keep their copies.
void LabelPrintState::sameAsStock() {
    m_rows.setShownCopies([](const Labels::Variant& v) {
        const double qty = std::trunc(numberField(v.line.variant, "qty"));
        // A stock of 2.7 gives 2 copies, -3 gives 0 and 1500 gives 999. The clamp works on the
        // double, before the cast, because converting a double beyond the range of int is
        // undefined.
        return static_cast<int>(std::clamp(qty, 0.0, 999.0));
    });
    emit totalChanged();
}

// Takes every variant with copies, hidden by the search or not, so the document agrees with
// total(). The job owns its entries, so copies changed later do not reach a document already being
// built.
std::function<QByteArray()> LabelPrintState::labelsJob() const {
    std::vector<pdfs::LabelEntry> entries;
    for (const Labels::Variant& v : m_rows.variants())
        if (v.copies > 0) entries.push_back({v.line.variant, *v.line.product, v.copies});
    return [entries = std::move(entries), settings = Db::settings()] {
        return pdfs::buildLabelsPdf(entries, settings);
    };
}

void LabelPrintState::print() {
    // With no copies chosen, neither the build nor the preview screen is started.
    if (total() <= 0) return;
    m_preview->build(labelsJob(), QStringLiteral("Could not make the labels. Try again."));
    ui::push(QStringLiteral("PreviewScreen"),
             {{QStringLiteral("title"), QStringLiteral("Labels")},
              {QStringLiteral("preview"), QVariant::fromValue(m_preview)}});
}
