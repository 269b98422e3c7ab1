// The report's two exports. Both read only the Report's records and getters and the shop
// name and GSTIN; neither touches the stores.
#include <algorithm>
#include <cstdint>
#include <numeric>

#include <QDateTime>
#include <QLocale>

#include "clock.h"
#include "documents/pdfs/layout.h"
#include "documents/report.h"
#include "documents/xlsx.h"
#include "sales/gst.h"
#include "store/settings.h"
#include "ui_text.h"

using namespace pdf;

namespace {

const Color green = Color::rgb(31, 77, 46);
const Color footerGrey = Color::rgb(97, 97, 97);
constexpr double margin = 28;

// 1,00,000.00: the shared money form without its rupee sign, which the PDF fonts lack.
QString money(const Record& value) {
    return ui::money(value.is_number() ? value.get<double>() : 0).remove(QChar(0x20B9));
}
QString money(double value) {
    return money(Record(value));
}

// A stored text as the PDF prints it: "" when missing or not a text.
QString field(const Record& value) {
    return textOf(value);
}

QString field(const Record& record, const char* name) {
    return textField(record, name);
}

// A record's day as 05-03-2025, or "" when it is not a date.
QString dayOf(const QString& text) {
    // The usual day key, read without the date-time parser.
    if (text.size() == 10 && text[4] == QLatin1Char('-') && text[7] == QLatin1Char('-')) {
        bool y = false, m = false, d = false;
        const QDate day(text.left(4).toInt(&y), text.mid(5, 2).toInt(&m), text.mid(8, 2).toInt(&d));
        if (y && m && d && day.isValid() && text[0].isDigit() && text[5].isDigit() &&
            text[8].isDigit())
            return text.mid(8, 2) + QLatin1Char('-') + text.mid(5, 2) + QLatin1Char('-') +
                   text.left(4);
    }
    QDateTime moment = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!moment.isValid()) moment = QDateTime::fromString(text, Qt::ISODate);
    QDate day = moment.isValid() ? moment.date() : QDate::fromString(text, Qt::ISODate);
    return day.isValid() ? day.toString(QStringLiteral("dd-MM-yyyy")) : QString();
}

// Money as a spreadsheet cell: rounded to paise, written with two decimals.
Record cash(double amount) {
    return gst::r2(amount);
}

QString plain(const Record& number) {
    return number.is_number_integer() ? QString::fromStdString(number.dump())
                                      : QString::number(number.get<double>(), 'g', 15);
}

// --- PDF -------------------------------------------------------------------------------------

Table reportTable(std::vector<QString> header, std::vector<std::vector<QString>> rows,
                  std::vector<std::size_t> left = {0}) {
    Table t;
    t.widths.assign(header.size(), Width::content());
    for (std::size_t i = 0; i < header.size(); ++i)
        t.aligns.push_back(std::find(left.begin(), left.end(), i) != left.end() ? Align::Left
                                                                                : Align::Right);
    t.header = std::move(header);
    t.rows = std::move(rows);
    t.style.border = 0.4;
    t.style.borderColor = Color::rgb(158, 158, 158);
    t.style.padding = Padding::xy(4, 3);
    t.style.header = Style{8.5, true, {}};
    t.style.body = Style{8.5, false, {}};
    t.style.headerFill = Color::rgb(224, 224, 224);
    t.style.zebra = Color::rgb(244, 248, 236);
    t.style.headerFollowsAlignment = true;
    return t;
}

void section(Flow& flow, const QString& title, const Table& table) {
    flow.add(space(14), true);
    flow.add(band(text(title, Style{10, true, Color{1, 1, 1}}), green, Padding{6, 4, 6, 4}), true);
    flow.add(space(5), true);
    flow.add(table);
}

BlockPtr pageHeader(const Record& settings, const QString& period) {
    std::vector<BlockPtr> left{text(field(settings, "shopName"), Style{16, true, {}})};
    if (const QString gstin = field(settings, "gstin"); !gstin.isEmpty())
        left.push_back(text("GSTIN: " + gstin, Style{8.5, false, {}}));
    BlockPtr right = column({text(QStringLiteral("REPORT"), Style{12, true, green}, Align::Right),
                             text(period, Style{8.5, false, {}}, Align::Right)});
    return column(
        {row({{column(std::move(left)), Width::flex()}, {right, Width::content()}}, VAlign::Bottom),
         space(4), rule(0.6, Color{})});
}

}  // namespace

QByteArray Report::pdf() const {
    return pdf(Db::settings(), Clock::now());
}

QByteArray Report::excel() const {
    return excel(Db::settings());
}

QByteArray Report::pdf(const Record& settings, const QDateTime& madeOnAt,
                       const Progress& progress) const {
    const auto done = [&progress](double part) {
        if (progress) progress(part);
    };
    done(0);
    Flow flow(a4Width, a4Height, Padding::all(margin));
    const BlockPtr header = pageHeader(settings, period());
    flow.setHeader([header](int, int) { return header; }, 6);
    const QString madeOn =
        "Made on " + QLocale(QLocale::English, QLocale::UnitedStates)
                         .toString(madeOnAt, QStringLiteral("dd MMM yyyy, hh:mm AP"));
    flow.setFooter(
        [madeOn](int page, int pages) {
            const Style s{7.5, false, footerGrey};
            return row(
                {{text(madeOn, s), Width::flex()},
                 {text(QStringLiteral("Page %1 of %2").arg(page).arg(pages), s, Align::Right),
                  Width::content()}});
        },
        6);

    std::vector<std::vector<QString>> summary;
    for (const SummaryRow& r : summaryRows())
        summary.push_back({r.label, r.value.is_number_integer() ? plain(r.value) : money(r.value)});
    section(flow, QStringLiteral("Summary"), reportTable({"Head", "Amount (Rs)"}, summary));

    if (!m_sales.empty()) {
        std::vector<std::vector<QString>> rows;
        rows.reserve(m_sales.size() + 1);
        for (const Sale& s : m_sales) {
            const QString customer = field(s.customerName);
            rows.push_back({dayOf(s.date), field(s.invoiceNo),
                            customer.isEmpty() ? QStringLiteral("Cash") : customer,
                            money(s.taxable), money(s.cgst), money(s.sgst), money(s.igst),
                            money(s.grandTotal), field(s.paymentMode)});
        }
        rows.push_back({"Total", "", "", money(saleTaxable()), money(cgst()), money(sgst()),
                        money(igst()), money(sale()), ""});
        section(flow, QStringLiteral("Sales register (%1 bills)").arg(m_sales.size()),
                reportTable({"Date", "Bill no", "Customer", "Taxable", "CGST", "SGST", "IGST",
                             "Total", "Payment"},
                            std::move(rows), {0, 1, 2, 8}));

        std::vector<std::vector<QString>> hsn;
        for (const HsnRow& r : hsnSummary())
            hsn.push_back({r.hsn, plain(r.rate), plain(r.qty), money(r.taxable), money(r.cgst),
                           money(r.sgst), money(r.igst), money(r.total)});
        section(
            flow, QStringLiteral("HSN summary"),
            reportTable({"HSN", "GST %", "Qty", "Taxable", "CGST", "SGST", "IGST", "Total"}, hsn));
    }

    if (!m_purchases.empty()) {
        std::vector<std::vector<QString>> rows;
        for (const Purchase& p : m_purchases)
            rows.push_back({dayOf(p.date), field(p.supplierName), field(p.billNo), money(p.taxable),
                            money(p.tax), money(p.total), money(p.paid)});
        section(flow, QStringLiteral("Purchases"),
                reportTable({"Date", "Supplier", "Bill no", "Taxable", "GST", "Total", "Paid"},
                            std::move(rows), {0, 1, 2}));
    }

    if (!m_expenses.empty() || !m_general.empty()) {
        std::vector<std::vector<QString>> rows;
        for (const Spending& e : m_expenses)
            rows.push_back({dayOf(e.date), field(e.category), field(e.note), money(e.amount)});
        for (const Spending& g : m_general)
            rows.push_back(
                {dayOf(g.date), field(g.item) + " (general)", field(g.vendor), money(g.amount)});
        section(flow, QStringLiteral("Expenses and general purchase"),
                reportTable({"Date", "What", "Note", "Amount"}, std::move(rows), {0, 1, 2}));
    }
    done(0.3);
    const std::vector<Page> pages = flow.pages();
    done(0.6);
    // Drawing the pages is most of the work: each one counts.
    QByteArray bytes = write(
        pages, {}, [&](int page, int count) { done(0.6 + 0.35 * page / std::max(count, 1)); });
    done(1);
    return bytes;
}

QByteArray Report::excel(const Record& settings, const Progress& progress) const {
    const auto done = [&progress](double part) {
        if (progress) progress(part);
    };
    done(0);

    xlsx::Sheet summary{
        QStringLiteral("Summary"),
        {{Record(field(settings, "shopName").toStdString()), Record(period().toStdString())}}};
    if (const QString gstin = field(settings, "gstin"); !gstin.isEmpty())
        summary.rows.push_back({"GSTIN", gstin.toStdString()});
    summary.rows.push_back({});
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
    // The bills and their lines are made into rows only as the writer reaches them; the total
    // row follows the bills.
    const xlsx::Row total{
        "Total",
        "",
        "",
        "",
        "",
        "",
        gst::r2(saleTaxable()),
        gst::r2(cgst()),
        gst::r2(sgst()),
        gst::r2(igst()),
        gst::r2(std::accumulate(m_sales.begin(), m_sales.end(), 0.0,
                                [](double t, const Sale& s) { return t + s.roundOff; })),
        gst::r2(sale())};
    salesSheet.more = m_sales.empty() ? 0 : m_sales.size() + 1;
    salesSheet.rowAt = [this, &total](std::size_t i) -> xlsx::Row {
        if (i == m_sales.size()) return total;
        const Sale& s = m_sales[i];
        return {dayOf(s.date).toStdString(),
                s.invoiceNo,
                s.customerName,
                s.customerPhone,
                s.customerGstin,
                s.interState ? "Inter-state" : "Intra-state",
                cash(s.taxable),
                cash(s.cgst),
                cash(s.sgst),
                cash(s.igst),
                cash(s.roundOff),
                cash(s.grandTotal),
                s.paymentMode,
                s.createdBy};
    };
    std::vector<std::pair<std::uint32_t, std::uint32_t>> lines;  // (bill, line)
    for (std::size_t b = 0; b < m_sales.size(); ++b)
        for (std::size_t l = 0; l < m_sales[b].items.size(); ++l)
            lines.emplace_back(static_cast<std::uint32_t>(b), static_cast<std::uint32_t>(l));
    itemsSheet.more = lines.size();
    itemsSheet.rowAt = [this, &lines](std::size_t i) -> xlsx::Row {
        const Sale& s = m_sales[lines[i].first];
        const Item& item = s.items[lines[i].second];
        return {dayOf(s.date).toStdString(),
                s.invoiceNo,
                item.name,
                item.size,
                item.color,
                item.hsn.toStdString(),
                item.qty,
                cash(item.price),
                item.discountPct,
                item.gstRate,
                cash(item.taxable),
                cash(item.tax),
                cash(item.total)};
    };
    xlsx::Sheet hsnSheet{QStringLiteral("HSN summary"),
                         {{"HSN", "GST %", "Qty", "Taxable", "CGST", "SGST", "IGST", "Total"}}};
    for (const HsnRow& r : hsnSummary())
        hsnSheet.rows.push_back(
            {r.hsn.toStdString(), r.rate, r.qty, r.taxable, r.cgst, r.sgst, r.igst, r.total});

    xlsx::Sheet purchasesSheet{
        QStringLiteral("Purchases"),
        {{"Date", "Supplier", "Bill no", "Taxable", "GST", "Total", "Paid", "Due", "Note"}}};
    for (const Purchase& p : m_purchases)
        purchasesSheet.rows.push_back({dayOf(p.date).toStdString(), p.supplierName, p.billNo,
                                       cash(p.taxable), cash(p.tax), cash(p.total), cash(p.paid),
                                       gst::r2(p.total - p.paid), p.note});

    xlsx::Sheet expensesSheet{QStringLiteral("Expenses"),
                              {{"Date", "Category", "Amount", "Paid by", "Note"}}};
    for (const Spending& e : m_expenses)
        expensesSheet.rows.push_back(
            {dayOf(e.date).toStdString(), e.category, cash(e.amount), e.mode, e.note});

    xlsx::Sheet generalSheet{QStringLiteral("General purchase"),
                             {{"Date", "Item", "Vendor", "Amount", "GST", "Paid by", "Note"}}};
    for (const Spending& g : m_general)
        generalSheet.rows.push_back({dayOf(g.date).toStdString(), g.item, g.vendor, cash(g.amount),
                                     cash(g.gst), g.mode, g.note});

    done(0.5);
    QByteArray bytes = xlsx::buildXlsx(
        {summary, salesSheet, itemsSheet, hsnSheet, purchasesSheet, expensesSheet, generalSheet});
    done(1);
    return bytes;
}
