// The home screen over the five-year shop: loading the catalogue, and the search filter that
// runs on every keystroke, each against one 60 Hz frame.
#include <algorithm>
#include <vector>

#include "as_owner.h"
#include "bench_support.h"
#include "home/home_state.h"
#include "store/db.h"
#include "users/auth.h"

namespace {

using namespace bench;

constexpr double kFrameMs = 1000.0 / 60.0;
constexpr int kFirstScreen = 20;  // the cards a desktop window shows at once, and a few more

// What a view reads for the cards on screen: every role of the first rows.
void readFirstCards(const QAbstractItemModel& cards) {
    const auto roles = cards.roleNames();
    const int rows = std::min(kFirstScreen, cards.rowCount());
    for (int row = 0; row < rows; ++row)
        for (auto it = roles.begin(); it != roles.end(); ++it)
            benchmark::DoNotOptimize(cards.data(cards.index(row, 0), it.key()));
}

void BM_HomeLoad(benchmark::State& state) {
    Db::open(qpath(scratchCopy(paths().fixture, "home.db")));
    asOwner();
    std::vector<double> loads;
    std::size_t items = 0;
    for (auto _ : state) {
        const auto start = Stopwatch::now();
        HomeState home;
        readFirstCards(*home.cards());
        const double seconds = secondsSince(start);
        state.SetIterationTime(seconds);
        loads.push_back(seconds);
        items = home.items().size();
    }
    const double ms = median(loads) * 1e3;
    state.counters["load_ms"] = ms;
    figures().push_back({"home load", format("%.1f ms", ms), format("%.1f ms", kFrameMs),
                         ms / kFrameMs, std::nullopt,
                         "HomeState built over the fixture (" + std::to_string(items) +
                             " items) and the first screen of cards read, vs one 60 Hz frame; "
                             "median of " +
                             std::to_string(loads.size()) + " runs"});
    Auth::setUser(std::nullopt);
}
BENCHMARK(BM_HomeLoad)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_HomeSearchKeystroke(benchmark::State& state) {
    Db::open(qpath(scratchCopy(paths().fixture, "home-search.db")));
    asOwner();
    HomeState home;
    // A word typed letter by letter, then a barcode: each text is one keystroke's filter.
    const std::vector<QString> texts = {"s", "sh", "shi", "shir", "shirt", "", "2000123", ""};
    std::vector<double> strokes;
    for (auto _ : state) {
        for (const QString& text : texts) {
            const auto start = Stopwatch::now();
            home.setSearch(text);
            readFirstCards(*home.cards());
            strokes.push_back(secondsSince(start));
        }
        state.SetIterationTime(secondsSince(Stopwatch::now()));
    }
    const double ms = median(strokes) * 1e3;
    state.counters["keystroke_ms"] = ms;
    figures().push_back(
        {"home search, one keystroke", format("%.2f ms", ms), format("%.1f ms", kFrameMs),
         ms / kFrameMs, 1.0,
         "HomeState::setSearch over the fixture's " + std::to_string(home.items().size()) +
             " items, the rows changed in place and the first screen of cards read, vs one "
             "60 Hz frame; median of " +
             std::to_string(strokes.size()) + " keystrokes"});
    Auth::setUser(std::nullopt);
}
BENCHMARK(BM_HomeSearchKeystroke)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
