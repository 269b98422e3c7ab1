// Today's bills and sale, this month's sale and spending, and the low-stock count.
#include "home/shop_summary_state.h"

#include "clock.h"
#include "errors.h"
#include "kit/live_reload.h"
#include "kit/shell.h"
#include "store/db.h"
#include "store/settings.h"
#include "ui_text.h"

namespace {

// Adds up the shop's figures from the stored records, for today and for the month so far. The
// constructor loads once and LiveReload calls the same load() again; each run ends with changed(),
// after which the money texts are formatted from the members.
double sum(Db::Store store, const Db::Filter& range, const char* field) {
    double total = 0;
    for (const Record& record : Db::all(store, range))
        total += numberField(record, field);
    return total;
}

}  // namespace

ShopSummaryState::ShopSummaryState(QObject* parent) : QObject(parent) {
    new LiveReload(this, [this] { load(); });
    load();
}

QString ShopSummaryState::monthSale() const {
    return ui::money(m_monthSale);
}

QString ShopSummaryState::monthExpenses() const {
    return ui::money(m_monthExpenses);
}

void ShopSummaryState::load() {
    try {
        const QDate today = Clock::today();
        // The month runs from its first day up to today: on the 17th it covers the 1st to the
        // 17th.
        const QDate monthStart(today.year(), today.month(), 1);
        const auto todays = Db::all(Db::sales, Db::dateRange(today, today));
        double todaySale = 0;
        for (const Record& bill : todays)
            todaySale += numberField(bill, "grandTotal");
        const Db::Filter month = Db::dateRange(monthStart, today);
        const double monthSale = sum(Db::sales, month, "grandTotal");
        // Spending is the total of two stores, expenses and general, over the same days.
        const double monthExpenses =
            sum(Db::expenses, month, "amount") + sum(Db::general, month, "amount");
        const double limit = numberField(Db::settings(), "lowStock");
        int low = 0;
        for (const Record& variant : Db::all(Db::variants))
            if (numberField(variant, "qty") <= limit) ++low;
        // The members are set only after every read has worked, so the figures never mix two
        // loads.
        m_todayBills = static_cast<int>(todays.size());
        m_todaySale = todaySale;
        m_monthSale = monthSale;
        m_monthExpenses = monthExpenses;
        m_lowStock = low;
        m_loaded = true;
    } catch (const std::exception& e) {
        // The last figures stay, and the staff learn that they may be old.
        ui::toast(failureText(e, QStringLiteral("Could not load the shop's figures. Try again.")));
    }
    emit changed();
}
