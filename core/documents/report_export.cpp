// The report's spreadsheet. It reads only the Report's records and getters and the shop name
// and GSTIN; it never touches the stores. The long sheets (the bills, the credit notes and their
// lines) are written straight from the report's fields as the writer reaches them.
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <numeric>

#include "documents/report.h"
#include "documents/report_texts.h"
#include "documents/xlsx.h"
#include "sales/gst.h"
#include "store/settings.h"

namespace {

// A record's day as 05-03-2025, or "" (a cell left out) when it is not a date.
std::string dayOf(const Report::Field& date) {
    // Callers still hand the empty text to the row, so a record without a readable day uses up its
    // column and the cells after it stay under their headings.
    std::string out;
    report_texts::appendDay(out, date.text());
    return out;
}

// A field as the cell of its stored value: left out when null.
void put(xlsx::Cells& cells, const Report::Field& value) {
    // Each case makes one call on the row, so a field takes one column whatever its kind. A null
    // that made no call would shift the rest of the row to the left.
    switch (value.kind()) {
        case Report::Field::Kind::Null:
            return cells.skip();
        case Report::Field::Kind::Text:
            return cells.text(value.text());
        case Report::Field::Kind::Whole:
            return cells.whole(value.wholeNumber());
        case Report::Field::Kind::Real:
            return cells.real(value.number());
        default:
            return cells.value(value.record());
    }
}

// "Total", `empty` cells left out, then the amounts rounded to paise.
void totalRow(xlsx::Cells& cells, int empty, std::initializer_list<double> amounts) {
    // `empty` counts the columns between the word and the first amount. The Sales sheet passes 5:
    // Total stands under Date, the five columns from Bill no to Supply stay blank, and the first
    // amount falls under Taxable, the seventh. A column added before Taxable needs a higher count.
    cells.text("Total");
    for (int c = 0; c < empty; ++c)
        cells.skip();
    for (const double v : amounts)
        cells.real(gst::r2(v));
}

// The lines of every bill (or credit note) one row each, bills in period order: a row's bill is
// found from where each bill's lines start among all the lines.
class LineRows {
public:
    // Keeps pointers into `bills` and to the field `number` picks from each one, so the vector
    // must outlive this object and stay unchanged, and `number` has to return a reference to a
    // field stored in the bill. T may be a sale or a credit note, as long as its pointer converts
    // to one to Report::Sale.
    template <typename T, typename N>
    LineRows(const std::vector<T>& bills, N number) {
        m_firstLine.reserve(bills.size() + 1);
        m_firstLine.push_back(0);
        m_bills.reserve(bills.size());
        for (const T& bill : bills) {
            m_bills.push_back(&bill);
            m_numbers.push_back(&number(bill));
            // A running sum with one entry more than there are bills: bills of 2, 0 and 3 lines
            // give 0, 2, 2, 5. The last entry is the number of lines in all, and the leading 0
            // lets count() answer 0 when there are no bills.
            m_firstLine.push_back(m_firstLine.back() +
                                  static_cast<std::uint32_t>(bill.items.size()));
        }
    }
    std::size_t count() const { return m_firstLine.back(); }
    void write(std::size_t i, xlsx::Cells& cells) const {
        // The first start above i belongs to the bill after the wanted one, hence the step back.
        // With starts 0, 2, 2, 5 and i = 2 the search stops at the 5, index 3, and yields bill 2;
        // bill 1 has no lines and is passed over. The line is then items[2 - 2]. Needs i <
        // count().
        const auto bill =
            static_cast<std::size_t>(std::upper_bound(m_firstLine.begin(), m_firstLine.end(),
                                                      static_cast<std::uint32_t>(i)) -
                                     m_firstLine.begin() - 1);
        const Report::Sale& s = *m_bills[bill];
        const Report::Item& item = s.items[i - m_firstLine[bill]];
        cells.text(dayOf(s.date));
        put(cells, *m_numbers[bill]);
        put(cells, item.name);
        put(cells, item.size);
        put(cells, item.color);
        put(cells, item.hsn);
        put(cells, item.qty);
        cells.real(gst::r2(item.price));
        put(cells, item.discountPct);
        put(cells, item.gstRate);
        for (const double v : {item.taxable, item.tax, item.total})
            cells.real(gst::r2(v));
    }

private:
    std::vector<const Report::Sale*> m_bills;
    std::vector<const Report::Field*> m_numbers;
    std::vector<std::uint32_t> m_firstLine;
};

}  // namespace

QByteArray Report::excel() const {
    return excel(Db::settings());
}

QByteArray Report::excel(const Record& settings, const Progress& progress) const {
    const auto done = [&progress](double part) {
        // A caller may pass no callback, so it is tested before each call.
        if (progress) progress(part);
    };
    done(0);

    xlsx::Sheet summary{
        QStringLiteral("Summary"),
        {{Record(textField(settings, "shopName").toStdString()), Record(period().toStdString())}}};
    // The GSTIN row is there only when the shop has one set, so the rows below it have no fixed
    // position.
    if (const QString gstin = textField(settings, "gstin"); !gstin.isEmpty())
        summary.rows.push_back({"GSTIN", gstin.toStdString()});
    summary.rows.push_back({});
    // A whole value goes in unchanged and stays whole; other numbers are read out as doubles
    // first.
    for (const SummaryRow& r : summaryRows())
        summary.rows.push_back({r.label.toStdString(), r.value.is_number_integer()
                                                           ? r.value
                                                           : Record(r.value.get<double>())});

    xlsx::Sheet salesSheet{
        QStringLiteral("Sales"),
        {{"Date", "Bill no", "Customer", "Mobile", "Customer GSTIN", "Supply", "Taxable", "CGST",
          "SGST", "IGST", "Round off", "Total", "Payment", "Made by"}}};
    xlsx::Sheet itemsSheet{QStringLiteral("Sale items"),
                           {{"Date", "Bill no", "Item", "Size", "Color", "HSN", "Qty", "Rate",
                             "Discount %", "GST %", "Taxable", "GST", "Total"}}};
    // The bills and their lines are written as the writer reaches them, on several threads at
    // once; the total row follows the bills.
    const double roundOff = std::accumulate(m_sales.begin(), m_sales.end(), 0.0,
                                            [](double t, const Sale& s) { return t + s.roundOff; });
    // With no sales nothing follows the headings, not even a total. Otherwise there is one row
    // more than there are bills: three bills give 4, and writeRow answers i = 0 to 2 with bills
    // and i = 3 with the total.
    salesSheet.more = m_sales.empty() ? 0 : m_sales.size() + 1;
    // Works each row out from i alone and changes nothing shared, as rows may be asked for on
    // several threads. It refers to locals such as roundOff, which live until buildXlsx has
    // returned.
    salesSheet.writeRow = [&](std::size_t i, xlsx::Cells& cells) {
        if (i == m_sales.size())
            return totalRow(cells, 5, {saleTaxable(), cgst(), sgst(), igst(), roundOff, sale()});
        const Sale& s = m_sales[i];
        cells.text(dayOf(s.date));
        put(cells, s.invoiceNo);
        put(cells, s.customerName);
        put(cells, s.customerPhone);
        put(cells, s.customerGstin);
        cells.text(s.interState ? "Inter-state" : "Intra-state");
        for (const double v : {s.taxable, s.cgst, s.sgst, s.igst, s.roundOff, s.grandTotal})
            cells.real(gst::r2(v));
        put(cells, s.paymentMode);
        put(cells, s.createdBy);
    };
    xlsx::Sheet notesSheet{QStringLiteral("Credit notes"),
                           {{"Date", "Credit note no", "Bill no", "Bill date", "Customer", "Mobile",
                             "Customer GSTIN", "Supply", "Reason", "Taxable", "CGST", "SGST",
                             "IGST", "Round off", "Total", "Refund", "Made by"}}};
    const double returnRoundOff =
        std::accumulate(m_creditNotes.begin(), m_creditNotes.end(), 0.0,
                        [](double t, const CreditNote& n) { return t + n.roundOff; });
    notesSheet.more = m_creditNotes.empty() ? 0 : m_creditNotes.size() + 1;
    notesSheet.writeRow = [&](std::size_t i, xlsx::Cells& cells) {
        // Eight blanks here, since nine columns, Date to Reason, stand before Taxable.
        if (i == m_creditNotes.size())
            return totalRow(cells, 8,
                            {returnTaxable(), returnCgst(), returnSgst(), returnIgst(),
                             returnRoundOff, returns()});
        const CreditNote& n = m_creditNotes[i];
        cells.text(dayOf(n.date));
        put(cells, n.creditNoteNo);
        put(cells, n.invoiceNo);
        cells.text(dayOf(n.invoiceDate));
        put(cells, n.customerName);
        put(cells, n.customerPhone);
        put(cells, n.customerGstin);
        cells.text(n.interState ? "Inter-state" : "Intra-state");
        put(cells, n.reason);
        for (const double v : {n.taxable, n.cgst, n.sgst, n.igst, n.roundOff, n.grandTotal})
            cells.real(gst::r2(v));
        put(cells, n.refundMode);
        put(cells, n.createdBy);
    };
    // The return type is spelled out because a lambda would otherwise return a copy of the field,
    // and LineRows keeps the field's address. The object is used by reference in writeRow, so it
    // has to live until the workbook is built.
    const LineRows soldLines(m_sales, [](const Sale& s) -> const Field& { return s.invoiceNo; });
    itemsSheet.more = soldLines.count();
    itemsSheet.writeRow = [&](std::size_t i, xlsx::Cells& cells) { soldLines.write(i, cells); };
    xlsx::Sheet returnedSheet{QStringLiteral("Returned items"),
                              {{"Date", "Credit note no", "Item", "Size", "Color", "HSN", "Qty",
                                "Rate", "Discount %", "GST %", "Taxable", "GST", "Total"}}};
    const LineRows returnedLines(
        m_creditNotes, [](const CreditNote& n) -> const Field& { return n.creditNoteNo; });
    returnedSheet.more = returnedLines.count();
    returnedSheet.writeRow = [&](std::size_t i, xlsx::Cells& cells) {
        returnedLines.write(i, cells);
    };
    xlsx::Sheet hsnSheet{QStringLiteral("HSN summary"),
                         {{"HSN", "GST %", "Qty", "Taxable", "CGST", "SGST", "IGST", "Total"}}};
    // These rows are filled in at once instead of through writeRow, so `more` is not set for this
    // sheet.
    for (const HsnRow& r : hsnSummary())
        hsnSheet.rows.push_back(
            {r.hsn.toStdString(), r.rate, r.qty, r.taxable, r.cgst, r.sgst, r.igst, r.total});

    xlsx::Sheet purchasesSheet{
        QStringLiteral("Purchases"),
        {{"Date", "Supplier", "Bill no", "Taxable", "GST", "Total", "Paid", "Due", "Note"}}};
    purchasesSheet.more = m_purchases.size();
    purchasesSheet.writeRow = [&](std::size_t i, xlsx::Cells& cells) {
        const Purchase& p = m_purchases[i];
        cells.text(dayOf(p.date));
        put(cells, p.supplierName);
        put(cells, p.billNo);
        // The Due column is worked out here, and subtracted before it is rounded: 1180 billed and
        // 500 paid gives 680.
        for (const double v : {p.taxable, p.tax, p.total, p.paid, p.total - p.paid})
            cells.real(gst::r2(v));
        put(cells, p.note);
    };

    xlsx::Sheet expensesSheet{QStringLiteral("Expenses"),
                              {{"Date", "Category", "Amount", "Paid by", "Note"}}};
    expensesSheet.more = m_expenses.size();
    expensesSheet.writeRow = [&](std::size_t i, xlsx::Cells& cells) {
        const Spending& e = m_expenses[i];
        cells.text(dayOf(e.date));
        put(cells, e.category);
        cells.real(gst::r2(e.amount));
        put(cells, e.mode);
        put(cells, e.note);
    };

    xlsx::Sheet generalSheet{QStringLiteral("General purchase"),
                             {{"Date", "Item", "Vendor", "Amount", "GST", "Paid by", "Note"}}};
    generalSheet.more = m_general.size();
    generalSheet.writeRow = [&](std::size_t i, xlsx::Cells& cells) {
        const Spending& g = m_general[i];
        cells.text(dayOf(g.date));
        put(cells, g.item);
        put(cells, g.vendor);
        cells.real(gst::r2(g.amount));
        cells.real(gst::r2(g.gst));
        put(cells, g.mode);
        put(cells, g.note);
    };

    done(0.5);
    std::vector<xlsx::Sheet> sheets;
    // Sets the order in which the sheets are handed to buildXlsx. The list holds pointers because
    // the elements of an initializer list are const and could only be copied; through a pointer
    // each sheet is moved. The writeRow callbacks refer to the report and to other locals, not to
    // the sheets, so the move leaves them valid.
    for (xlsx::Sheet* sheet : {&summary, &salesSheet, &itemsSheet, &notesSheet, &returnedSheet,
                               &hsnSheet, &purchasesSheet, &expensesSheet, &generalSheet})
        sheets.push_back(std::move(*sheet));
    QByteArray bytes = xlsx::buildXlsx(sheets);
    done(1);
    return bytes;
}
