// Sale bills: loaded for the period sorted by the store, filtered in place per keystroke.
#include "sales/sales_list_state.h"

#include <QPointer>

#include "clock.h"
#include "errors.h"
#include "kit/live_reload.h"
#include "kit/shell.h"
#include "sales/sale_record.h"
#include "store/db.h"
#include "ui_text.h"

// Loads the bills of a date range once and narrows them in memory as the user types. The model
// keeps the records and, at the same positions, one lowercase search text for each; a filter
// yields positions into both, so records are neither copied nor read again. The state object owns
// the range and the search text, passes the search along on each load so that it outlives a
// reload, and signals after the model has changed because its texts are computed from the rows
// shown.
void SaleRowModel::setSales(std::vector<Record> sales, const QString& search) {
    beginLoad();
    m_sales = std::move(sales);
    m_haystacks.clear();
    m_haystacks.reserve(m_sales.size());
    for (const Record& sale : m_sales)
        m_haystacks.push_back((textField(sale, "invoiceNo") + QLatin1Char(' ') +
                               textField(sale, "customerName") + QLatin1Char(' ') +
                               textField(sale, "customerPhone"))
                                  .toLower());
    endLoad(matching(search));
}

void SaleRowModel::filter(const QString& search) {
    show(matching(search));
}

// Positions come out in rising order, so the store's sorting survives the filter. An empty search
// is contained in every text and shows all bills. As the fields are joined by a space, "15 asha"
// finds invoice INV-15 of Asha.
std::vector<int> SaleRowModel::matching(const QString& search) const {
    const QString query = search.toLower();
    std::vector<int> shown;
    shown.reserve(m_haystacks.size());
    for (std::size_t at = 0; at < m_haystacks.size(); ++at)
        if (m_haystacks[at].contains(query)) shown.push_back(static_cast<int>(at));
    return shown;
}

// The pointer leads into m_sales and holds only until the next setSales. A row outside the shown
// list gives null.
const Record* SaleRowModel::saleAt(int row) const {
    if (row < 0 || row >= rowCount()) return nullptr;
    return &m_sales[static_cast<std::size_t>(positionAt(row))];
}

// Adds up the filtered rows only, so the total follows the search.
double SaleRowModel::shownTotal() const {
    double sum = 0;
    for (const int at : shown())
        sum += numberField(m_sales[static_cast<std::size_t>(at)], "grandTotal");
    return sum;
}

QString SaleRowModel::titleLine(const Record& sale) {
    return textField(sale, "invoiceNo") + QStringLiteral("  ") + textField(sale, "customerName");
}

// Counts the bill's lines, not its pieces: one line of 5 pieces reads "1 items". A missing items
// field, or one that is not a list, counts as 0.
QString SaleRowModel::detailLine(const Record& sale) {
    const auto items = sale.find("items");
    const std::size_t lines = items != sale.end() && items->is_array() ? items->size() : 0;
    return ui::dateText(textField(sale, "createdAt")) + QStringLiteral(" \u2022 ") +
           textField(sale, "paymentMode") + QStringLiteral(" \u2022 ") + QString::number(lines) +
           QStringLiteral(" items");
}

QVariant SaleRowModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid)) return {};
    // The view's row is a place in the filtered list; positionAt turns it into the place in
    // m_sales.
    const Record& sale = m_sales[static_cast<std::size_t>(positionAt(index.row()))];
    switch (role) {
        case TitleRole:
            return titleLine(sale);
        case DetailRole:
            return detailLine(sale);
        case TotalRole:
            return ui::money(numberField(sale, "grandTotal"));
        default:
            return {};
    }
}

QHash<int, QByteArray> SaleRowModel::roleNames() const {
    return {{TitleRole, "title"}, {DetailRole, "detail"}, {TotalRole, "total"}};
}

// The range is set to today before the first load, which reads it.
SalesListState::SalesListState(QObject* parent) : QObject(parent) {
    m_range.setFrom(Clock::today());
    m_range.setTo(Clock::today());
    connect(&m_range, &DateRangeBarState::chosen, this, [this](QDate from, QDate to) {
        // The chosen dates are written into the range before load, as load takes its dates from
        // there and not from the signal.
        m_range.setFrom(from);
        m_range.setTo(to);
        load();
    });
    new LiveReload(this, [this] { load(); });
    load();
}

void SalesListState::load() {
    try {
        m_rows.setSales(
            Db::all(Db::sales, Db::dateRange(m_range.from(), m_range.to()), {{"createdAt", false}}),
            m_search);
    } catch (const std::exception& e) {
        // setSales is not reached when the read throws, so the earlier rows stay on show beneath
        // the message.
        ui::toast(failureText(e, QStringLiteral("Could not load the bills. Try again.")));
    }
    emit shownChanged();
}

void SalesListState::setSearch(const QString& text) {
    if (m_search == text) return;
    m_search = text;
    // Filters the loaded bills without going to the store, and before the signals, whose receivers
    // read the new count and total.
    m_rows.filter(text);
    emit searchChanged();
    emit shownChanged();
}

QString SalesListState::countText() const {
    return QString::number(m_rows.rowCount()) + QStringLiteral(" bills");
}

QString SalesListState::totalText() const {
    return ui::money(m_rows.shownTotal());
}

QString SalesListState::emptyText() const {
    return m_rows.rowCount() > 0 ? QString() : QStringLiteral("No bills for these dates");
}

void SalesListState::open(int row) {
    const Record* sale = m_rows.saleAt(row);
    if (!sale) return;
    QPointer<SalesListState> self(this);
    // The record is turned into a map before the push, so the opened view doesn't depend on this
    // list's storage.
    ui::push(QStringLiteral("SaleViewScreen"), {{QStringLiteral("sale"), saleToVariant(*sale)}},
             [self](const QVariant&) {
                 // Loads again whatever the view returns, as the bill may have been changed or
                 // deleted there.
                 if (self) self->load();
             });
}
