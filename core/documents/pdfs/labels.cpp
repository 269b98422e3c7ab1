// Price labels with Code 128 barcodes: one label per page for label-roll printers, or 3 × 8
// labels to an A4 sheet with thin outlines to cut along.
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include "documents/pdfs/pdfs.h"
#include "store/settings.h"

namespace pdfs {

using namespace pdf;

namespace {

// Sheet geometry in page units, not millimetres: the cells are worked out from what the margins
// leave of the A4 page, so changing the columns or rows resizes them.
constexpr double sheetMargin = 10;
constexpr int sheetColumns = 3;
constexpr int sheetRows = 8;
constexpr double labelPadding = 3;
const Color outlineGrey = Color::rgb(189, 189, 189);

// Empty size and colour fields drop out together with their separator: "Shirt" with size M and
// colour Red gives "Shirt  M / Red", without either just "Shirt".
QString nameLine(const Record& variant, const Record& product) {
    QStringList parts;
    for (const char* field : {"size", "color"})
        if (const QString v = textField(variant, field); !v.isEmpty()) parts << v;
    const QString name = textField(product, "name");
    return parts.isEmpty() ? name : name + "  " + parts.join(QStringLiteral(" / "));
}

}  // namespace

std::vector<bool> code128(const QString& code) {
    if (code.isEmpty()) return {};
    try {
        // Width 0 asks for the smallest matrix, one column per module, and one row is enough since
        // the bars block stretches it. The margin is 0 because that block adds its own quiet zone.
        const ZXing::BitMatrix matrix = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::Code128)
                                            .setMargin(0)
                                            .encode(code.toStdString(), 0, 1);
        std::vector<bool> modules(static_cast<std::size_t>(matrix.width()));
        for (int x = 0; x < matrix.width(); ++x)
            modules[static_cast<std::size_t>(x)] = matrix.get(x, 0);
        return modules;
    } catch (const std::exception&) {
        // Code 128 holds ASCII only; such a code prints as text without bars.
        return {};
    }
}

BlockPtr label(const LabelEntry& entry, const Record& settings, double, double height) {
    // Labels at least 30 mm high get size 8 text, lower ones size 6, so a 25 mm roll label still
    // leaves room for bars.
    const double t = height >= 30 * mm ? 8 : 6;
    const Style regular{t, false, {}};
    const Style bold{t, true, {}};
    const Style price{t + 1, true, {}};
    const QString barcode = textField(entry.variant, "barcode");
    const double inner = height - 2 * labelPadding;
    // The bars get what the other parts leave: three text lines, 2 for the two spaces, 1 for the
    // gap above the caption and the caption line. Each text is limited to one line, and an empty
    // one still takes its line, so the sum holds. Change it together with the column below.
    const double barsHeight = inner - lineHeight(bold) - lineHeight(regular) - lineHeight(price) -
                              2 - 1 - lineHeight(regular);
    const auto salePrice = entry.variant.find("salePrice");
    // A missing or non-numeric price prints as 0.
    const double mrp =
        salePrice != entry.variant.end() && salePrice->is_number() ? salePrice->get<double>() : 0;
    return band(
        column({text(textField(settings, "shopName"), bold, Align::Center, 1),
                text(nameLine(entry.variant, entry.product), regular, Align::Center, 1), space(1),
                bars(code128(barcode), std::max(1.0, barsHeight), barcode, regular), space(1),
                text(QStringLiteral("MRP ") + rs(mrp), price, Align::Center, 1)}),
        std::nullopt, Padding::all(labelPadding));
}

QByteArray buildLabelsPdf(const std::vector<LabelEntry>& entries) {
    return buildLabelsPdf(entries, Db::settings());
}

QByteArray buildLabelsPdf(const std::vector<LabelEntry>& entries, const Record& settings) {
    const QString title = QStringLiteral("Barcode Labels");
    // Pointers into entries, which outlives this call; an entry with zero or fewer copies adds
    // nothing.
    std::vector<const LabelEntry*> labels;
    for (const LabelEntry& e : entries)
        for (std::int64_t i = 0; i < e.copies; ++i)
            labels.push_back(&e);

    std::vector<Page> pages;
    if (labels.empty()) {
        Page page{a4Width, a4Height, {}};
        page.place(text(QStringLiteral("No labels")), 28, 28, a4Width - 56);
        pages.push_back(std::move(page));
        return write(pages, title);
    }

    // Any other value than "a4", also a missing one, means a label roll.
    if (textField(settings, "labelFormat") != QLatin1String("a4")) {
        const double w = numberField(settings, "labelWidth", 50) * mm;
        const double h = numberField(settings, "labelHeight", 25) * mm;
        for (const LabelEntry* e : labels) {
            Page page{w, h, {}};
            page.place(label(*e, settings, w, h), 0, 0, w);
            pages.push_back(std::move(page));
        }
        return write(pages, title);
    }

    const double cellW = (a4Width - 2 * sheetMargin) / sheetColumns;
    const double cellH = (a4Height - 2 * sheetMargin) / sheetRows;
    const std::size_t perPage = sheetColumns * sheetRows;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        if (i % perPage == 0) pages.push_back(Page{a4Width, a4Height, {}});
        Page& page = pages.back();
        // Slots fill row by row: slot 4 is the second column of the second row, and label 24 opens
        // a new page.
        const auto slot = static_cast<int>(i % perPage);
        const double x = sheetMargin + (slot % sheetColumns) * cellW;
        const double y = sheetMargin + (slot / sheetColumns) * cellH;
        // Added before the label, so the outline lies beneath its content. The values are copied
        // because the operation runs later, inside write().
        page.ops.push_back([x, y, cellW, cellH](Canvas& c, int, int) {
            c.strokeRect(x, y, cellW, cellH, 0.3, outlineGrey);
        });
        page.place(label(*labels[i], settings, cellW, cellH), x, y, cellW);
    }
    return write(pages, title);
}

}  // namespace pdfs
