// The tax invoice of a saved sale, and the credit note that gives back part of one, on one
// layout: an A4 page for office printers or a receipt for a 58 mm or 80 mm thermal roll. Every
// amount is printed as the record holds it; only the CGST/SGST split of each rate is worked out
// here.
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <QDateTime>

#include "documents/number_text.h"
#include "documents/pdfs/pdfs.h"
#include "errors.h"
#include "sales/gst.h"
#include "sales/upi.h"
#include "store/settings.h"

namespace pdfs {

using namespace pdf;

namespace {

const Color titleGrey = Color::rgb(224, 224, 224);
const Color headerGrey = Color::rgb(238, 238, 238);
const Color ruleGrey = Color::rgb(117, 117, 117);
constexpr double a4Margin = 28;

// A number the invoice must print; a record without it can't make a trustworthy bill.
double required(const Record& record, const char* field, const QString& what) {
    const auto it = record.find(field);
    if (it == record.end() || !it->is_number())
        throw UserError(QStringLiteral("The bill can't be printed: ") + what + " has no " +
                        QString::fromLatin1(field) + ".");
    return it->get<double>();
}

QString two(double v) {
    return QString::number(v, 'f', 2);
}

Style regular(double size) {
    return Style{size, false, {}};
}
Style bold(double size) {
    return Style{size, true, {}};
}

// The logo of the settings, decoded; none when it is absent or does not decode.
QImage logo() {
    const auto bytes = Db::logoBytes();
    return bytes ? decodeImage(*bytes) : QImage();
}

QString itemLabel(const Record& item, std::size_t index) {
    const QString name = textField(item, "name");
    return name.isEmpty() ? QStringLiteral("line %1").arg(index + 1)
                          : QStringLiteral("line %1 (%2)").arg(index + 1).arg(name);
}

// 2025-03-05 or 2025-03-05T14:07:00 → 05-03-2025; other text as it is.
QString dayOf(const QString& text) {
    const QDate day = QDate::fromString(text.left(10), Qt::ISODate);
    return day.isValid() ? day.toString(QStringLiteral("dd-MM-yyyy")) : text;
}

// What sets one kind of document apart on the invoice's page: a tax invoice asks for payment, a
// credit note gives back part of a bill and names that bill.
struct Heading {
    QString title;         // the band's text
    QString name;          // what a page count calls it: "Invoice", "Credit Note"
    QString numberLabel;   // before the document's number, on A4
    QString number;        // the document's own number, also its PDF title
    QStringList refersTo;  // lines that tie a credit note to its bill; none on an invoice
    QString settlement;    // how the money goes: "Payment: UPI" or "Refund: Cash"
    QString totalLabel;    // the last totals line on A4
    bool payable = false;  // an invoice offers the UPI code for its total
};

Heading invoiceHeading(const Record& sale) {
    Heading h;
    h.title = QStringLiteral("TAX INVOICE");
    h.name = QStringLiteral("Invoice");
    h.numberLabel = QStringLiteral("Invoice No: ");
    h.number = textField(sale, "invoiceNo");
    h.settlement = QStringLiteral("Payment: ") + textField(sale, "paymentMode");
    h.totalLabel = QStringLiteral("Grand Total");
    h.payable = true;
    return h;
}

Heading creditNoteHeading(const Record& note) {
    Heading h;
    h.title = QStringLiteral("Credit Note");
    h.name = h.title;
    h.numberLabel = QStringLiteral("Credit Note No: ");
    h.number = textField(note, "creditNoteNo");
    QString against = QStringLiteral("Against Invoice: ") + textField(note, "invoiceNo");
    if (const QString day = textField(note, "invoiceDate"); !day.isEmpty())
        against += QStringLiteral(" dated ") + dayOf(day);
    h.refersTo << against;
    if (const QString reason = textField(note, "reason"); !reason.isEmpty())
        h.refersTo << QStringLiteral("Reason: ") + reason;
    h.settlement = QStringLiteral("Refund: ") + textField(note, "refundMode");
    // A note spent on an exchange names the bill it went to.
    if (const QString bill = textField(note, "usedBy"); !bill.isEmpty())
        h.settlement += QStringLiteral(" on bill ") + bill;
    h.totalLabel = QStringLiteral("Total Credit");
    return h;
}

BlockPtr partiesRow(const Record& doc, const Heading& heading) {
    const Style body = regular(9);
    std::vector<BlockPtr> left{text(QStringLiteral("Bill To:"), bold(9))};
    const QString customer = textField(doc, "customerName");
    left.push_back(text(customer.isEmpty() ? QStringLiteral("Cash Customer") : customer, body));
    if (const QString phone = textField(doc, "customerPhone"); !phone.isEmpty())
        left.push_back(text(QStringLiteral("Ph: ") + phone, body));
    if (const QString gstin = textField(doc, "customerGstin"); !gstin.isEmpty())
        left.push_back(text(QStringLiteral("GSTIN: ") + gstin, body));

    const bool inter = doc.value("interState", false) == true;
    std::vector<BlockPtr> right{
        text(heading.numberLabel + heading.number, bold(9), Align::Right),
        text(QStringLiteral("Date: ") + fmtDate(textField(doc, "createdAt")), body, Align::Right)};
    for (const QString& line : heading.refersTo)
        right.push_back(text(line, body, Align::Right));
    right.push_back(text(heading.settlement, body, Align::Right));
    right.push_back(text(inter ? QStringLiteral("Supply: Inter-state (IGST)")
                               : QStringLiteral("Supply: Intra-state (CGST+SGST)"),
                         body, Align::Right));
    return row({{column(std::move(left)), Width::flex()},
                {space(0), Width::fixed(10)},
                {column(std::move(right)), Width::content()}});
}

Table itemTable(const Record& sale) {
    Table t;
    t.header = {"#", "Item", "HSN", "Qty", "Rate", "Disc%", "Taxable", "GST%", "Amount"};
    t.widths = {Width::fixed(22), Width::flex(4),   Width::fixed(42),
                Width::fixed(30), Width::fixed(55), Width::fixed(34),
                Width::fixed(55), Width::fixed(32), Width::fixed(62)};
    t.aligns = {Align::Left,  Align::Left,  Align::Left,  Align::Right, Align::Right,
                Align::Right, Align::Right, Align::Right, Align::Right};
    t.style.headerFill = headerGrey;
    const Record items = sale.value("items", Record::array());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Record& item = items[i];
        const QString where = itemLabel(item, i);
        const auto disc = item.find("discountPct");
        t.rows.push_back(
            {QString::number(i + 1), itemName(item), textField(item, "hsn"),
             quantityText(item.value("qty", Record())), two(required(item, "price", where)),
             disc != item.end() && disc->is_number() ? quantityText(*disc) : QStringLiteral("0"),
             two(required(item, "taxable", where)), quantityText(item.value("gstRate", Record())),
             two(required(item, "total", where))});
        required(item, "qty", where);
    }
    return t;
}

BlockPtr gstSummary(const Record& sale, bool inter) {
    Table t;
    t.header = inter ? std::vector<QString>{"GST%", "Taxable", "IGST"}
                     : std::vector<QString>{"GST%", "Taxable", "CGST", "SGST"};
    t.widths.assign(t.header.size(), Width::content());
    t.aligns.assign(t.header.size(), Align::Left);
    for (const Record& r : sale.value("byRate", Record::array())) {
        const QString where = QStringLiteral("a GST rate line");
        const double tax = required(r, "tax", where);
        std::vector<QString> cells{quantityText(r.value("rate", Record())) + "%",
                                   two(required(r, "taxable", where))};
        if (inter) {
            cells.push_back(two(tax));
        } else {
            // The two halves always add up to the rate's tax; the odd paisa goes to CGST.
            const double cgst = gst::r2(tax / 2);
            cells.push_back(two(cgst));
            cells.push_back(two(gst::r2(tax - cgst)));
        }
        t.rows.push_back(std::move(cells));
    }
    return tableBlock(t);
}

// A QR code drawn as filled squares, centred in the width: sharp on any printer at any size.
// The side includes the four-module quiet zone that scanners need.
class QrBlock : public Block {
public:
    QrBlock(upi::QrCode code, double side) : m_code(std::move(code)), m_side(side) {}
    double height(double width) const override { return std::min(m_side, width); }
    double naturalWidth() const override { return m_side; }
    void draw(Canvas& canvas, double x, double top, double width) const override {
        constexpr int quiet = 4;
        const double side = std::min(m_side, width);
        const double module = side / (m_code.size + 2 * quiet);
        const double left = x + (width - side) / 2 + quiet * module;
        const double upper = top + quiet * module;
        // One rectangle per run of dark modules in a row keeps the file small.
        for (int y = 0; y < m_code.size; ++y) {
            int i = 0;
            while (i < m_code.size) {
                if (!m_code.dark(i, y)) {
                    ++i;
                    continue;
                }
                int end = i;
                while (end < m_code.size && m_code.dark(end, y))
                    ++end;
                canvas.fillRect(left + i * module, upper + y * module, (end - i) * module, module,
                                Color{});
                i = end;
            }
        }
    }

private:
    upi::QrCode m_code;
    double m_side;
};

// An exchange bill is paid partly with the credit note of the pieces that came back: its
// payments name the note first, then what the customer paid or got back.
bool byCreditNote(const Record& payment) {
    return textField(payment, "mode").startsWith(QStringLiteral("Credit note"));
}

// What the customer pays on the bill: the grand total less any credit note it spends.
double toPay(const Record& sale) {
    double left = required(sale, "grandTotal", QStringLiteral("the bill"));
    for (const Record& p : sale.value("payments", Record::array()))
        if (p.is_object() && byCreditNote(p)) left -= numberField(p, "amount");
    return gst::r2(left);
}

// The payment lines of a bill that spends a credit note, at the size given; none for others.
std::vector<BlockPtr> paymentRows(const Record& sale, double size) {
    std::vector<BlockPtr> rows;
    for (const Record& p : sale.value("payments", Record::array())) {
        if (!p.is_object()) continue;
        const double amount = numberField(p, "amount");
        const QString mode = textField(p, "mode");
        if (byCreditNote(p))
            rows.push_back(sumRow(mode, amount, false, size));
        else if (amount >= 0)
            rows.push_back(sumRow(QStringLiteral("Paid by ") + mode, amount, false, size));
        else
            rows.push_back(sumRow(QStringLiteral("Returned in ") + mode, -amount, false, size));
    }
    return rows;
}

// The UPI QR code for what is left to pay with its caption, or none when the shop has no UPI
// ID or there is nothing to pay.
BlockPtr upiBlock(const Record& sale, const Record& settings, double side, double captionSize) {
    const auto payee = upi::payee(settings);
    const double due = toPay(sale);
    if (!payee || due <= 0) return nullptr;
    const QString link = upi::payLink(*payee, due, textField(sale, "invoiceNo"));
    return column(
        {std::make_shared<QrBlock>(upi::qrCode(link), side),
         text(QStringLiteral("Scan to pay with any UPI app"), bold(captionSize), Align::Center),
         text(QStringLiteral("UPI: ") + payee->id, regular(captionSize), Align::Center)});
}

BlockPtr totalsRow(const Record& doc, const Record& settings, const Heading& heading) {
    const bool inter = doc.value("interState", false) == true;
    const QString bill = QStringLiteral("the bill");
    const double grand = required(doc, "grandTotal", bill);
    BlockPtr left = column({text(QStringLiteral("GST Summary"), bold(9)), gstSummary(doc, inter),
                            space(6), text(gst::amountInWords(grand), regular(9))});
    std::vector<BlockPtr> sums{
        sumRow(QStringLiteral("Taxable Value"), required(doc, "taxable", bill))};
    if (inter) {
        sums.push_back(sumRow(QStringLiteral("IGST"), required(doc, "igst", bill)));
    } else {
        sums.push_back(sumRow(QStringLiteral("CGST"), required(doc, "cgst", bill)));
        sums.push_back(sumRow(QStringLiteral("SGST"), required(doc, "sgst", bill)));
    }
    sums.push_back(sumRow(QStringLiteral("Round Off"), required(doc, "roundOff", bill)));
    sums.push_back(column({space(2), rule(0.5, ruleGrey), space(2)}));
    sums.push_back(sumRow(heading.totalLabel, grand, true));
    for (BlockPtr& line : paymentRows(doc, 9))
        sums.push_back(std::move(line));
    if (BlockPtr pay = heading.payable ? upiBlock(doc, settings, 96, 8) : nullptr) {
        sums.push_back(space(6));
        sums.push_back(std::move(pay));
    }
    return row({{left, Width::flex()},
                {space(0), Width::fixed(20)},
                {column(std::move(sums)), Width::fixed(190)}});
}

BlockPtr signatureRow(const Record& settings) {
    BlockPtr sign = column(
        {text(QStringLiteral("For ") + textField(settings, "shopName"), bold(9), Align::Center),
         space(28), text(QStringLiteral("Authorised Signatory"), regular(9), Align::Center)});
    return row({{text(textField(settings, "billFooter"), regular(9)), Width::flex()},
                {space(0), Width::fixed(10)},
                {sign, Width::content()}},
               VAlign::Bottom);
}

BlockPtr rollRule() {
    return column({space(3), rule(0.5, ruleGrey), space(3)});
}

}  // namespace

QString rs(double amount) {
    return QStringLiteral("Rs. ") + two(amount);
}

QString fmtDate(const QString& text) {
    QDateTime moment = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!moment.isValid()) moment = QDateTime::fromString(text, Qt::ISODate);
    if (!moment.isValid()) return text;
    const QDate d = moment.date();
    const QTime t = moment.time();
    auto pad = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    return pad(d.day()) + "-" + pad(d.month()) + "-" + QString::number(d.year()) + " " +
           pad(t.hour()) + ":" + pad(t.minute());
}

QString itemName(const Record& item) {
    QStringList parts;
    for (const char* field : {"size", "color"})
        if (const QString v = textField(item, field); !v.isEmpty()) parts << v;
    const QString name = textField(item, "name");
    return parts.isEmpty() ? name : name + " (" + parts.join(QStringLiteral(" / ")) + ")";
}

QString quantityText(const Record& value) {
    if (value.is_number_integer()) return QString::fromStdString(value.dump());
    if (value.is_number()) return shortestNumber(value.get<double>());
    return textOf(value);
}

BlockPtr sumRow(const QString& label, double amount, bool isBold, double size) {
    const Style style{size, isBold, {}};
    return column({space(1),
                   row({{text(label, style), Width::flex()},
                        {text(rs(amount), style, Align::Right), Width::content()}}),
                   space(1)});
}

BlockPtr header(const Record& settings, bool centred, double size) {
    const Align align = centred ? Align::Center : Align::Left;
    std::vector<BlockPtr> lines{text(textField(settings, "shopName"), bold(size), align)};
    auto add = [&](const char* field, const QString& prefix, Style style) {
        if (const QString v = textField(settings, field); !v.isEmpty())
            lines.push_back(text(prefix + v, style, align));
    };
    add("legalName", QStringLiteral("Legal name: "), regular(0.5 * size));
    add("address", QString(), regular(0.5 * size));
    add("phone", QStringLiteral("Ph: "), regular(0.5 * size));
    add("gstin", QStringLiteral("GSTIN: "), bold(0.55 * size));
    add("state", QStringLiteral("State: "), regular(0.5 * size));
    const QImage picture = logo();
    if (centred) {
        if (!picture.isNull()) lines.insert(lines.begin(), image(picture, 1e6, 40, Align::Center));
        return column(std::move(lines));
    }
    if (picture.isNull()) return column(std::move(lines));
    return row({{image(picture, 150, 60, Align::Left), Width::content()},
                {space(0), Width::fixed(10)},
                {column(std::move(lines)), Width::flex()}});
}

namespace {

QByteArray a4Page(const Record& doc, const Record& settings, const Heading& heading) {
    const QString title = heading.number;
    Flow flow(a4Width, a4Height, Padding::all(a4Margin));
    flow.add(header(settings));
    flow.add(space(8));
    flow.add(band(text(heading.title, bold(12), Align::Center), titleGrey, Padding::all(4)));
    flow.add(space(6));
    flow.add(partiesRow(doc, heading));
    flow.add(space(8));
    flow.add(itemTable(doc));
    flow.add(space(8), true);
    flow.add(totalsRow(doc, settings, heading));
    flow.addAtBottom(column({space(8), signatureRow(settings)}));
    auto pages = flow.pages();
    // A document too long for one page goes on over more pages; they are numbered so that none
    // goes missing unnoticed.
    if (pages.size() > 1) {
        flow.setFooter(
            [title, what = heading.name](int page, int count) {
                return text(
                    QStringLiteral("%1 %2 - page %3 of %4").arg(what, title).arg(page).arg(count),
                    Style{7.5, false, Color::rgb(97, 97, 97)}, Align::Right);
            },
            6);
        pages = flow.pages();
    }
    return write(pages, title);
}

QByteArray rollPage(const Record& doc, const Record& settings, double widthMm,
                    const Heading& heading) {
    const double b = widthMm >= 70 ? 8 : 7;
    const Style body = regular(b);
    Flow flow(widthMm * mm, 0, Padding::all(3 * mm));
    flow.add(header(settings, true, 1.6 * b));
    flow.add(rollRule());
    flow.add(text(heading.title, bold(b), Align::Center));
    flow.add(
        text(QStringLiteral("No: ") + heading.number + "   " + fmtDate(textField(doc, "createdAt")),
             body));
    for (const QString& line : heading.refersTo)
        flow.add(text(line, body));
    for (const auto& [field, prefix] :
         {std::pair{"customerName", "Customer: "}, std::pair{"customerPhone", "Ph: "},
          std::pair{"customerGstin", "GSTIN: "}})
        if (const QString v = textField(doc, field); !v.isEmpty())
            flow.add(text(QString::fromLatin1(prefix) + v, body));
    flow.add(rollRule());
    const Record items = doc.value("items", Record::array());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Record& item = items[i];
        const QString where = itemLabel(item, i);
        QString left =
            quantityText(item.value("qty", Record())) + " x " + two(required(item, "price", where));
        required(item, "qty", where);
        const auto disc = item.find("discountPct");
        if (disc != item.end() && disc->is_number() && disc->get<double>() > 0)
            left += " -" + quantityText(*disc) + "%";
        left += "  GST " + quantityText(item.value("gstRate", Record())) + "%";
        flow.add(text(itemName(item), bold(b)), true);
        // A little air between items keeps a long receipt readable at a glance.
        flow.add(column({row({{text(left, body), Width::flex()},
                              {text(two(required(item, "total", where)), body, Align::Right),
                               Width::content()}}),
                         space(i + 1 < items.size() ? 2 : 0)}));
    }
    flow.add(rollRule());
    const QString bill = QStringLiteral("the bill");
    flow.add(sumRow(QStringLiteral("Taxable"), required(doc, "taxable", bill), false, b));
    if (doc.value("interState", false) == true) {
        flow.add(sumRow(QStringLiteral("IGST"), required(doc, "igst", bill), false, b));
    } else {
        flow.add(sumRow(QStringLiteral("CGST"), required(doc, "cgst", bill), false, b));
        flow.add(sumRow(QStringLiteral("SGST"), required(doc, "sgst", bill), false, b));
    }
    flow.add(sumRow(QStringLiteral("Round Off"), required(doc, "roundOff", bill), false, b));
    flow.add(rollRule());
    flow.add(sumRow(QStringLiteral("TOTAL"), required(doc, "grandTotal", bill), true, 1.3 * b));
    for (BlockPtr& line : paymentRows(doc, b))
        flow.add(std::move(line));
    flow.add(text(heading.settlement, body));
    // About 30 mm on a 58 mm roll and 36 mm on an 80 mm one: large enough for a phone held a
    // hand's width away, small enough to keep the receipt short.
    if (BlockPtr pay = heading.payable ? upiBlock(doc, settings, (widthMm >= 70 ? 36 : 30) * mm, b)
                                       : nullptr) {
        flow.add(space(6));
        flow.add(std::move(pay));
    }
    flow.add(space(6));
    flow.add(text(textField(settings, "billFooter"), body, Align::Center));
    return flow.pdf(heading.number);
}

// The paper of the setting billFormat: A4, else a roll 58 mm wide or 80 mm for any other text.
QByteArray inBillFormat(const Record& doc, const Heading& heading) {
    const Record& settings = Db::settings();
    const QString format = textField(settings, "billFormat");
    if (format == QLatin1String("a4")) return a4Page(doc, settings, heading);
    return rollPage(doc, settings, format == QLatin1String("58mm") ? 58 : 80, heading);
}

}  // namespace

QByteArray a4Invoice(const Record& sale, const Record& settings) {
    return a4Page(sale, settings, invoiceHeading(sale));
}

QByteArray rollInvoice(const Record& sale, const Record& settings, double widthMm) {
    return rollPage(sale, settings, widthMm, invoiceHeading(sale));
}

QByteArray a4CreditNote(const Record& note, const Record& settings) {
    return a4Page(note, settings, creditNoteHeading(note));
}

QByteArray rollCreditNote(const Record& note, const Record& settings, double widthMm) {
    return rollPage(note, settings, widthMm, creditNoteHeading(note));
}

QByteArray buildCreditNotePdf(const Record& note) {
    return inBillFormat(note, creditNoteHeading(note));
}

QByteArray buildInvoicePdf(const Record& sale) {
    return inBillFormat(sale, invoiceHeading(sale));
}

}  // namespace pdfs
