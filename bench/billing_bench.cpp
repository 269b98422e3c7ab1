// Billing figures: recomputing a bill as every redraw of the new-bill screen does, and saving a
// bill over the five-year shop, each beside a baseline that the same run measures.

#include <benchmark/benchmark.h>
#include <algorithm>

#include "bench_support.h"
#include "sales/bill_draft.h"
#include "store/db.h"
#include "store/db_file.h"

namespace {

using namespace bench;

// Fifty lines as a busy counter sees them: prices on both sides of the GST limit, some
// products at a fixed rate, some lines discounted or edited to part pieces.
BillDraft fiftyLineBill() {
    BillDraft draft;
    for (int i = 0; i < 50; ++i) {
        Record product = Record::object();
        product["id"] = 1000 + i;
        product["name"] = "Product " + std::to_string(i);
        product["hsn"] = "6109";
        product["gst"] = i % 5 == 0 ? 12 : -1;
        Record variant = Record::object();
        variant["id"] = 5000 + i;
        variant["productId"] = 1000 + i;
        variant["size"] = "M";
        variant["color"] = "Navy";
        variant["barcode"] = std::to_string(21000000 + i);
        variant["purchasePrice"] = 150.0 + 61.0 * i;
        variant["salePrice"] = 299.0 + 110.0 * i;
        variant["qty"] = 12;
        variant["product"] = std::move(product);
        draft.addVariant(variant, 1 + i % 3);
    }
    for (std::size_t i = 0; i < 50; i += 4)
        draft.editLine(i, QStringLiteral("1.5"), QStringLiteral("899"), QStringLiteral("10"));
    return draft;
}

// The recompute against the least any redraw must do: copying the lines and totals it hands
// to the screen, which are all the functions allocate.
void BM_RecomputeBill50(benchmark::State& state) {
    const BillDraft draft = fiftyLineBill();
    const BillDraft::View computed = draft.view();
    std::vector<double> recompute, copy;
    for (auto _ : state) {
        auto start = Stopwatch::now();
        BillDraft::View fresh = draft.view();
        recompute.push_back(secondsSince(start));
        benchmark::DoNotOptimize(fresh);
        state.SetIterationTime(recompute.back());

        start = Stopwatch::now();
        BillDraft::View copied = computed;
        copy.push_back(secondsSince(start));
        benchmark::DoNotOptimize(copied);
    }
    const double recomputeUs = median(recompute) * 1e6;
    const double copyUs = median(copy) * 1e6;
    state.counters["recompute_us"] = recomputeUs;
    state.counters["copy_us"] = copyUs;
    state.counters["ratio"] = recomputeUs / copyUs;
    figures().push_back({"recompute a 50-line bill", format("%.0f us", recomputeUs),
                         format("%.0f us", copyUs), recomputeUs / copyUs, std::nullopt,
                         "BillDraft::view (calcLine per line, calcBill) vs copying its result; "
                         "medians of " +
                             std::to_string(recompute.size()) +
                             " runs; a 60 Hz frame is 16667 us"});
}
BENCHMARK(BM_RecomputeBill50)->Iterations(2000)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A three-line bill saved from the draft (number, stock changes, sale) into the five-year shop,
// against the plain append of the same bytes.
void BM_SaveBillOverFixture(benchmark::State& state) {
    const fs::path dbPath = scratchCopy(paths().fixture, "save.db");
    Db::open(qpath(dbPath));
    std::vector<Record> variants;
    for (const Record& v : Db::all(Db::variants)) {
        if (variants.size() == 300) break;
        const auto product = Db::get(Db::products, wholeNumber(v["productId"]).value_or(0));
        if (!product) continue;
        variants.push_back(v);
        variants.back()["product"] = *product;
    }
    if (variants.size() < 3) {
        state.SkipWithError("the fixture has too few variants");
        return;
    }
    std::size_t next = 0;
    auto draftOfThree = [&] {
        BillDraft draft;
        for (int i = 0; i < 3; ++i)
            draft.addVariant(variants[next++ % variants.size()]);
        return draft;
    };
    // Not measured: the fixture's invoice counter stands a little behind its last bill, so the
    // first save reads the bills once for the highest number and moves the counter past it.
    draftOfThree().save();
    PlainAppend plain("save-plain.log");
    PlainAppend sized("save-sized.log", paths().fixture);
    std::vector<double> saves;
    for (auto _ : state) {
        BillDraft draft = draftOfThree();
        const std::int64_t before = Db::file().byteCount();
        const auto start = Stopwatch::now();
        draft.save();
        saves.push_back(secondsSince(start));
        state.SetIterationTime(saves.back());
        // Each baseline goes first every other time, so neither always finds the disk as the
        // save left it.
        const bool plainFirst = saves.size() % 2 == 0;
        const bool ok = plainFirst ? plain.measure(dbPath, before) && sized.repeat(plain)
                                   : sized.measure(dbPath, before) && plain.repeat(sized);
        if (!ok) state.SkipWithError("could not copy the bill's bytes");
    }
    const double fileMb = static_cast<double>(fs::file_size(paths().fixture)) / 1e6;
    reportCommit(state, "save a bill over the fixture", saves, plain, 1.3,
                 format("BillDraft::save over the five-year shop (%.0f MB), ", fileMb));
    const double savedUs = median(saves) * 1e6;
    const double sizedUs = median(sized.times()) * 1e6;
    state.counters["sized_us"] = sizedUs;
    figures().push_back({"save a bill vs a file of its size", format("%.0f us", savedUs),
                         format("%.0f us", sizedUs), savedUs / sizedUs, 1.3,
                         "the same saves vs write+fsync of the same bytes appended to a copy of "
                         "the five-year file (" +
                             format("%.0f MB", fileMb) + "); medians"});
    std::vector<double> sorted = saves;
    std::sort(sorted.begin(), sorted.end());
    const double p99 = sorted[sorted.size() * 99 / 100] * 1e6;
    const double middle = median(saves) * 1e6;
    std::vector<double> plainSorted = plain.times();
    std::sort(plainSorted.begin(), plainSorted.end());
    const double plainP99 = plainSorted[plainSorted.size() * 99 / 100] * 1e6;
    state.counters["p99_us"] = p99;
    figures().push_back({"save a bill, 99th percentile", format("%.0f us", p99),
                         format("%.0f us", middle), p99 / middle, 3.0,
                         "the same saves' 99th percentile vs their median; the plain appends' "
                         "99th percentile was " +
                             format("%.0f us", plainP99) + ", " +
                             format("%.1f", plainP99 / (median(plain.times()) * 1e6)) +
                             " times their median"});
    // On a disk shared with other work the appends' own slowest syncs say how slow a sync can
    // be; the saves' 99th percentile is measured against theirs as well.
    figures().push_back({"save a bill, 99th percentile vs the appends'", format("%.0f us", p99),
                         format("%.0f us", plainP99), p99 / plainP99, std::nullopt,
                         "the saves' 99th percentile vs that of the plain appends, each made "
                         "right after its save"});
}
BENCHMARK(BM_SaveBillOverFixture)->Iterations(200)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
