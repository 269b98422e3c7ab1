// Online orders: read whole on every load (a sync or an action), marked through the record
// store so that every device and the service see the new status.
#include "orders/online_orders_state.h"

#include <algorithm>

#include <QPointer>

#include "clock.h"
#include "errors.h"
#include "kit/live_reload.h"
#include "kit/shell.h"
#include "store/db.h"
#include "store/settings.h"
#include "ui_text.h"
#include "users/auth.h"

namespace {

QString orderNo(const Record& order) {
    return QStringLiteral("W-") + numberText(order.value("id", Record()));
}

// This status decides three things: the order sorts first, its card starts opened out, and it can
// still be billed or cancelled.
bool isNew(const Record& order) {
    return textField(order, "status") == QLatin1String("new");
}

// Returns a reference into the order, so the order must outlive its use. Missing or malformed
// items give a shared empty array, and the callers' loops then run zero times.
const Record& itemsOf(const Record& order) {
    static const Record none = Record::array();
    const auto it = order.find("items");
    return it != order.end() && it->is_array() ? *it : none;
}

// "Kurta M Rust": name, size and colour joined by blanks, trimmed.
QString itemName(const Record& item) {
    // Trimming drops the blanks that an empty size and colour leave at the end, so a lone "Kurta"
    // carries none.
    return (textField(item, "name") + QLatin1Char(' ') + textField(item, "size") +
            QLatin1Char(' ') + textField(item, "color"))
        .trimmed();
}

}  // namespace

// The open state is kept by order id, not by row, because rows move with each load. try_emplace
// adds only unseen ids: order 12, first seen as new, gets true, and after it is billed the next
// load leaves that true, so the card does not snap shut.
void OrderModel::setOrders(std::vector<Record> orders) {
    beginResetModel();
    m_orders = std::move(orders);
    for (const Record& order : m_orders)
        m_open.try_emplace(numberField(order, "id"), isNew(order));
    endResetModel();
}

bool OrderModel::expanded(const Record& order) const {
    const auto it = m_open.find(numberField(order, "id"));
    return it != m_open.end() && it->second;
}

// The pointer leads into m_orders and holds only until the next setOrders(). Code that waits for a
// screen or a dialog must copy the order first. A row out of range gives null.
const Record* OrderModel::orderAt(int row) const {
    if (row < 0 || row >= rowCount()) return nullptr;
    return &m_orders[static_cast<std::size_t>(row)];
}

void OrderModel::toggle(int row) {
    const Record* order = orderAt(row);
    if (!order) return;
    m_open[numberField(*order, "id")] = !expanded(*order);
    // Announces one role of one row instead of a reset, so the view keeps its place and its other
    // cards.
    emit dataChanged(index(row), index(row), {ExpandedRole});
}

QString OrderModel::heading(const Record& order) {
    return orderNo(order) + QStringLiteral("  \u2022  ") + textField(order, "name");
}

QString OrderModel::summary(const Record& order) {
    return ui::money(numberField(order, "total")) + QStringLiteral("  \u2022  ") +
           ui::dateText(textField(order, "at"));
}

// Any status other than "new" and "billed" reads as cancelled, so a further status would need its
// own case here.
QString OrderModel::stateLine(const Record& order) {
    const QString status = textField(order, "status");
    if (status == QLatin1String("new")) return QStringLiteral("New");
    const QString state = status == QLatin1String("billed")
                              ? QStringLiteral("Billed ") + textField(order, "invoiceNo")
                              : QStringLiteral("Cancelled");
    return state + QStringLiteral(" by ") + textField(order, "doneBy");
}

QString OrderModel::details(const Record& order) {
    QString text = QStringLiteral("Mobile: ") + textField(order, "phone") +
                   QStringLiteral("\nAddress: ") + textField(order, "address");
    if (const QString note = textField(order, "note"); !note.isEmpty())
        text += QStringLiteral("\nNote: ") + note;
    return text;
}

int OrderModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_orders.size());
}

// checkIndex() turns away an invalid index, one of another model and a row past the end, which
// keeps the vector access below in bounds.
QVariant OrderModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid)) return {};
    const Record& order = m_orders[static_cast<std::size_t>(index.row())];
    switch (role) {
        case HeadingRole:
            return heading(order);
        case SummaryRole:
            return summary(order);
        case StateRole:
            return stateLine(order);
        case IsNewRole:
            return isNew(order);
        case DetailsRole:
            return details(order);
        case ItemNamesRole: {
            QStringList names;
            for (const Record& item : itemsOf(order))
                names.push_back(itemName(item));
            return names;
        }
        // Walks the items in the same order as ItemNamesRole, so the two lists pair up by
        // position. A quantity of 2 gives "2 x " and the price of one piece; a missing quantity
        // shows as 0.
        case ItemAmountsRole: {
            QStringList amounts;
            for (const Record& item : itemsOf(order))
                amounts.push_back(numberText(item.value("qty", Record(0))) + QStringLiteral(" x ") +
                                  ui::money(numberField(item, "price")));
            return amounts;
        }
        case ExpandedRole:
            return expanded(order);
        default:
            return {};
    }
}

// QML delegates reach the roles by these names, so a rename here must be made in the QML as well.
QHash<int, QByteArray> OrderModel::roleNames() const {
    return {{HeadingRole, "heading"},         {SummaryRole, "summary"},
            {StateRole, "stateLine"},         {IsNewRole, "isNew"},
            {DetailsRole, "details"},         {ItemNamesRole, "itemNames"},
            {ItemAmountsRole, "itemAmounts"}, {ExpandedRole, "expanded"}};
}

OnlineOrdersState::OnlineOrdersState(QObject* parent) : QObject(parent) {
    // The callback refills the list later on; the direct load() below fills it for the first
    // showing.
    new LiveReload(this, [this] { load(); });
    load();
}

std::vector<Record> OnlineOrdersState::sorted(std::vector<Record> orders) {
    // Orders of equal rank and moment keep the sequence they came in. New from 1 March, billed
    // from 5 March and new from 4 March come out as new 4 March, new 1 March, billed 5 March.
    std::stable_sort(orders.begin(), orders.end(), [](const Record& a, const Record& b) {
        if (isNew(a) != isNew(b)) return isNew(a);
        // ISO moments compare as text.
        return textField(a, "at") > textField(b, "at");
    });
    return orders;
}

// Reading and sorting finish before setOrders() is called, so a failed read leaves the earlier
// list showing. loaded() goes out either way, and emptyText is read again on it.
void OnlineOrdersState::load() {
    try {
        m_orders.setOrders(sorted(Db::all(Db::orders)));
    } catch (const std::exception& e) {
        ui::toast(failureText(e, QStringLiteral("Could not load the orders. Try again.")));
    }
    emit loaded();
}

QString OnlineOrdersState::emptyText() const {
    if (m_orders.rowCount() > 0) return {};
    // A shop that never stored this setting counts as switched off.
    if (Db::settings().value("storeOn", false) == true)
        return QStringLiteral(
            "No online orders yet. They show here when a customer orders from the shop page.");
    return QStringLiteral("The online shop is off. Turn it on in Settings > Online shop.");
}

// QML reads this as a constant property, so makeBill() and cancelOrder() ask again at the moment
// of the press.
bool OnlineOrdersState::canAct() const {
    return Auth::can(QStringLiteral("sale"));
}

void OnlineOrdersState::makeBill(int row) {
    const Record* found = m_orders.orderAt(row);
    if (!found || !canAct() || !isNew(*found)) return;
    // A copy, because the callback below runs after the bill screen closes, and a reload by then
    // may have replaced the list that found points into.
    const Record order = *found;
    QVariantList lines;
    QStringList missing;
    for (const Record& item : itemsOf(order)) {
        // Each item is followed from variant to product, and a break anywhere along the way leaves
        // productId empty or its product not found. An item that passes therefore has a valid id,
        // which makes reading *id below sound.
        const auto id = wholeNumber(item.value("variantId", Record()));
        const auto variant = id ? Db::get(Db::variants, *id) : std::nullopt;
        const auto productId =
            variant ? wholeNumber(variant->value("productId", Record())) : std::nullopt;
        if (!productId || !Db::get(Db::products, *productId)) {
            missing.push_back(
                (textField(item, "name") + QLatin1Char(' ') + textField(item, "size")).trimmed());
            continue;
        }
        lines.push_back(QVariantMap{{QStringLiteral("variantId"), QVariant::fromValue(*id)},
                                    {QStringLiteral("qty"), QVariant::fromValue(static_cast<qint64>(
                                                                numberField(item, "qty")))}});
    }
    // Also reached by an order without items. No bill opens and the order stays new.
    if (lines.isEmpty()) {
        ui::toast(QStringLiteral("These products are no longer in stock records"));
        return;
    }
    // With three items and one product deleted, the bill opens with two lines and this note names
    // the third.
    if (!missing.isEmpty())
        ui::toast(QStringLiteral("Not found any more, left out: ") +
                  missing.join(QStringLiteral(", ")));
    QPointer<OnlineOrdersState> self(this);
    // The lines carry only variant and quantity; the price stored in the order is not handed over.
    ui::push(QStringLiteral("NewSaleScreen"),
             {{QStringLiteral("title"), QStringLiteral("New Bill")},
              {QStringLiteral("startLines"), lines},
              {QStringLiteral("customerName"), textField(order, "name")},
              {QStringLiteral("customerNumber"), textField(order, "phone")}},
             [self, order](const QVariant& saved) {
                 if (!self) return;
                 // The bill screen goes with its saved bill; closed without saving it brings
                 // nothing, and the order stays new.
                 const QString invoiceNo =
                     saved.toMap().value(QStringLiteral("invoiceNo")).toString();
                 // A screen closed without a result gives an empty map and so an empty number, and
                 // the order is not marked.
                 if (!invoiceNo.isEmpty()) {
                     Record extra = Record::object();
                     extra["invoiceNo"] = utf8(invoiceNo);
                     self->mark(order, "billed", extra);
                 }
                 // Runs for an unsaved bill too, so the list catches up with whatever changed
                 // while that screen was open.
                 self->load();
             });
}

void OnlineOrdersState::cancelOrder(int row) {
    const Record* found = m_orders.orderAt(row);
    if (!found || !canAct() || !isNew(*found)) return;
    // Copied for the same reason as in makeBill(): the answer comes later, when the row may hold
    // another order.
    const Record order = *found;
    QPointer<OnlineOrdersState> self(this);
    ui::confirm(QStringLiteral("Cancel this order?"),
                orderNo(order) + QStringLiteral(" of ") + textField(order, "name") +
                    QStringLiteral(" will be marked cancelled."),
                [self, order](bool yes) {
                    if (self && yes) self->mark(order, "cancelled", Record::object());
                });
}

// Takes its own copy to change, so the caller's order stays as it was. Fields not set here are
// saved back with the values they had in that copy.
void OnlineOrdersState::mark(Record order, const char* status, const Record& extra) {
    order["status"] = status;
    order["doneAt"] = utf8(Clock::isoNow());
    order["doneBy"] = utf8(Auth::name());
    // Applied last, so an extra field would win over a stamp of the same name. Billing adds
    // invoiceNo this way, which stateLine() then shows.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        order[it.key()] = it.value();
    try {
        Db::save(Db::orders, order);
    } catch (const std::exception& e) {
        ui::toast(failureText(e, QStringLiteral("Could not change the order. Try again.")));
    }
    // Reloads after a failed save as well, so the card shows the status that is really stored.
    load();
}
