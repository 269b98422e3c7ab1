// The back office over the five-year shop: a month's purchase bills and expenses loaded into
// their lists, each against one 60 Hz frame. (General purchases load through the same list.)
#include <algorithm>
#include <functional>
#include <vector>

#include "as_owner.h"
#include "bench_support.h"
#include "purchases/expenses_state.h"
#include "purchases/purchases_state.h"
#include "store/db.h"
#include "users/auth.h"

namespace {

using namespace bench;

constexpr double kFrameMs = 1000.0 / 60.0;
constexpr int kFirstScreen = 20;  // the rows a desktop window shows at once, and a few more
const QDate kMonthStart(2024, 10, 1);
const QDate kMonthEnd(2024, 10, 31);

// What a view reads for the rows on screen: every role of the first rows.
void readFirstRows(const QAbstractItemModel& rows) {
    const auto roles = rows.roleNames();
    const int count = std::min(kFirstScreen, rows.rowCount());
    for (int row = 0; row < count; ++row)
        for (auto it = roles.begin(); it != roles.end(); ++it)
            benchmark::DoNotOptimize(rows.data(rows.index(row, 0), it.key()));
}

// Picks the month on the list's period bar and reads the first screen of rows, as the list's
// reload does when staff choose a period.
void monthLoad(benchmark::State& state, const char* name, const char* db,
               const std::function<std::pair<DateRangeBarState*, QAbstractItemModel*>()>& make) {
    Db::open(qpath(scratchCopy(paths().fixture, db)));
    asOwner();
    auto [range, rows] = make();
    std::vector<double> loads;
    for (auto _ : state) {
        range->choosePicked(kMonthStart, kMonthStart);  // a day apart, so each pick reloads
        const auto start = Stopwatch::now();
        range->choosePicked(kMonthStart, kMonthEnd);
        readFirstRows(*rows);
        const double seconds = secondsSince(start);
        state.SetIterationTime(seconds);
        loads.push_back(seconds);
    }
    const double ms = median(loads) * 1e3;
    state.counters["load_ms"] = ms;
    figures().push_back({name, format("%.2f ms", ms), format("%.1f ms", kFrameMs), ms / kFrameMs,
                         1.0,
                         std::string(name) + ": October 2024 (" + std::to_string(rows->rowCount()) +
                             " rows) read through the period bar and the first screen of rows "
                             "read, vs one 60 Hz frame; median of " +
                             std::to_string(loads.size()) + " runs"});
    Auth::setUser(std::nullopt);
}

void BM_PurchasesMonth(benchmark::State& state) {
    PurchasesState* list = nullptr;
    monthLoad(state, "a month's purchase bills", "purchases.db", [&list] {
        list = new PurchasesState;
        return std::pair<DateRangeBarState*, QAbstractItemModel*>{list->range(), list->rows()};
    });
    delete list;
}
BENCHMARK(BM_PurchasesMonth)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ExpensesMonth(benchmark::State& state) {
    ExpensesState* list = nullptr;
    monthLoad(state, "a month's expenses", "expenses.db", [&list] {
        list = new ExpensesState;
        return std::pair<DateRangeBarState*, QAbstractItemModel*>{list->range(), list->rows()};
    });
    delete list;
}
BENCHMARK(BM_ExpensesMonth)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
