// The counter over the five-year shop: a scanned code to its line drawn, saving a bill and
// opening its view, the bill's preview from save to first page, and the bills list of a busy
// month with one search keystroke. Each beside its baseline from the same run.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "as_owner.h"
#include "bench_support.h"
#include "kit/pdf_pages.h"
#include "sales/bill_draft.h"
#include "sales/new_sale_state.h"
#include "sales/sale_record.h"
#include "sales/sale_view_state.h"
#include "sales/sales_list_state.h"
#include "store/db.h"
#include "store/settings.h"
#include "users/auth.h"

namespace {

using namespace bench;

// One frame at 60 Hz, about 16.67 ms; a median of 8.33 ms against it shows as a ratio of 0.5.
constexpr double kFrameMs = 1000.0 / 60.0;
// The width a 1366-pixel counter screen gives a page of the preview.
constexpr int kPageWidth = 1100;

// What a view reads of a list: every role of its first rows.
void readRows(const QAbstractItemModel& model, int rows) {
    const auto roles = model.roleNames();
    for (int row = 0; row < std::min(rows, model.rowCount()); ++row)
        for (auto it = roles.begin(); it != roles.end(); ++it)
            benchmark::DoNotOptimize(model.data(model.index(row, 0), it.key()));
}

// Barcodes of variants spread over the catalogue.
std::vector<QString> someBarcodes(std::size_t count) {
    std::vector<QString> codes;
    const auto keys = Db::keys(Db::variants);
    // Takes every step-th key: 1000 variants and a count of 20 give a step of 50, so keys 0, 50
    // and so on up to 950. The floor of 1 keeps the loop moving when there are fewer variants than
    // wanted.
    const std::size_t step = std::max<std::size_t>(1, keys.size() / count);
    for (std::size_t at = 0; at < keys.size() && codes.size() < count; at += step) {
        const auto key = std::get_if<std::int64_t>(&keys[at]);
        const auto variant = key ? Db::get(Db::variants, *key) : std::nullopt;
        // A variant without a barcode is passed over without trying the keys inside the step, so
        // the result can hold fewer codes than asked for; callers therefore index it modulo its
        // size.
        if (variant && !textField(*variant, "barcode").isEmpty())
            codes.push_back(textField(*variant, "barcode"));
    }
    return codes;
}

void BM_CounterScanToLine(benchmark::State& state) {
    Db::open(qpath(scratchCopy(paths().fixture, "counter-scan.db")));
    // The owner stays set for the whole benchmark and is cleared again at its end, so that the
    // next one does not inherit the login.
    asOwner();
    const std::vector<QString> codes = someBarcodes(20);
    std::vector<double> scans;
    for (auto _ : state) {
        // A new bill in each iteration, so the scans cover a bill that grows from empty.
        NewSaleState bill;
        // A bill of twenty lines, the last code scanned again: every scan finds, computes the
        // whole bill again and changes its row, and the view reads the bill's rows.
        for (std::size_t i = 0; i <= codes.size(); ++i) {
            // The index runs one past the end: with 20 codes the last one is 20 % 20 = 0, so the
            // first code is scanned a second time and the iteration records 21 scans.
            const QString& code = codes[i % codes.size()];
            const auto start = Stopwatch::now();
            bill.addBarcode(code);
            // A model may compute a value only when it is asked for, so the reads belong inside
            // the time of a scan.
            readRows(*bill.lines(), bill.lines()->rowCount());
            benchmark::DoNotOptimize(bill.totalText());
            scans.push_back(secondsSince(start));
        }
        state.SetIterationTime(secondsSince(Stopwatch::now()));
    }
    const double ms = median(scans) * 1e3;
    // The longest scan goes only into the note; the target of 1.0 is checked against the median.
    const double worst = *std::max_element(scans.begin(), scans.end()) * 1e3;
    state.counters["scan_ms"] = ms;
    figures().push_back({"a scanned code to its line drawn", format("%.2f ms", ms),
                         format("%.1f ms", kFrameMs), ms / kFrameMs, 1.0,
                         "NewSaleState::addBarcode (lookup, the bill recomputed, the row changed) "
                         "and every row read, bills of 1 to 20 lines over the fixture, vs one "
                         "60 Hz frame; median of " +
                             std::to_string(scans.size()) + " scans, longest " +
                             format("%.2f ms", worst)});
    Auth::setUser(std::nullopt);
}
BENCHMARK(BM_CounterScanToLine)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

// A draft of `lines` lines of the fixture's variants.
BillDraft draftOf(const std::vector<QString>& codes, std::size_t lines) {
    BillDraft draft(QStringLiteral("Asha Rao"), QStringLiteral("9876543210"));
    for (std::size_t i = 0; i < lines; ++i)
        draft.addByBarcode(codes[i % codes.size()]);
    return draft;
}

void BM_CounterSaveAndView(benchmark::State& state) {
    Db::open(qpath(scratchCopy(paths().fixture, "counter-save.db")));
    asOwner();
    const std::vector<QString> codes = someBarcodes(60);
    std::vector<double> saves, views;
    for (auto _ : state) {
        // The draft is built before the clock starts, so only the save and the view are measured.
        BillDraft draft = draftOf(codes, 5);
        const auto start = Stopwatch::now();
        const Record saved = *draft.save();
        saves.push_back(secondsSince(start));
        SaleViewState view;
        view.setSale(saleToVariant(saved));
        benchmark::DoNotOptimize(view.preview()->pages()->count());
        // Measured from the same start as the save, so this time contains it: a save of 2 ms and a
        // view taking 6 ms more give 8 ms and a ratio of 4.
        views.push_back(secondsSince(start));
        state.SetIterationTime(views.back());
    }
    const double viewMs = median(views) * 1e3;
    const double saveMs = median(saves) * 1e3;
    state.counters["save_view_ms"] = viewMs;
    figures().push_back(
        {"save a 5-line bill and open its view", format("%.2f ms", viewMs),
         format("%.2f ms", saveMs), viewMs / saveMs, std::nullopt,
         "BillDraft::save, then SaleViewState given the stored bill (its invoice built and its "
         "pages loaded), vs the save alone; median of " +
             std::to_string(views.size()) + " bills"});
    Auth::setUser(std::nullopt);
}
BENCHMARK(BM_CounterSaveAndView)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CounterPreview(benchmark::State& state) {
    // 5 on the first run and 60 on the second, from the Arg calls below; each run starts from a
    // fresh copy of the fixture and adds its own figure.
    const auto lines = static_cast<std::size_t>(state.range(0));
    Db::open(qpath(scratchCopy(paths().fixture, "counter-preview.db")));
    asOwner();
    Record a4 = Record::object();
    a4["billFormat"] = "a4";
    // Written to the scratch copy before the first bill is saved, so the setting is in place for
    // the whole loop and the fixture keeps its own.
    Db::saveSettings(a4);
    const std::vector<QString> codes = someBarcodes(60);
    std::vector<double> shown, drawn;
    int pages = 0;
    for (auto _ : state) {
        BillDraft draft = draftOf(codes, lines);
        const auto start = Stopwatch::now();
        const Record saved = *draft.save();
        SaleViewState view;
        view.setSale(saleToVariant(saved));
        const QByteArray pdf = view.preview()->bytes();
        const QSizeF first = view.preview()->pages()->pointSize(0);
        // The first page drawn at the width the preview gives it (on a worker in the program).
        const auto draw = Stopwatch::now();
        // The height follows from the first page's proportions: for a page of 595 by 842 points,
        // 1100 pixels of width give 1557 of height.
        const QImage page = pdfpages::render(
            pdf, 0, QSize(kPageWidth, qRound(kPageWidth * first.height() / first.width())));
        benchmark::DoNotOptimize(page.constBits());
        drawn.push_back(secondsSince(draw));
        // Runs from before the save, so it includes the drawing that `drawn` times by itself.
        shown.push_back(secondsSince(start));
        state.SetIterationTime(shown.back());
        pages = view.preview()->pages()->count();
    }
    const double ms = median(shown) * 1e3;
    state.counters["first_page_ms"] = ms;
    figures().push_back(
        {"A4 bill of " + std::to_string(lines) + " lines (" + std::to_string(pages) +
             (pages == 1 ? " page" : " pages") + "), save to first page shown",
         format("%.1f ms", ms), format("%.1f ms", kFrameMs), ms / kFrameMs, std::nullopt,
         "BillDraft::save, the bill view's invoice and pages, and the first page drawn " +
             std::to_string(kPageWidth) +
             " pixels wide (of which the drawing, off the UI "
             "thread: " +
             format("%.1f ms", median(drawn) * 1e3) + "), vs one 60 Hz frame; median of " +
             std::to_string(shown.size()) + " bills"});
    Auth::setUser(std::nullopt);
}
BENCHMARK(BM_CounterPreview)
    ->Arg(5)
    ->Arg(60)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The month of the fixture with the most bills.
std::pair<QDate, QDate> busiestMonth() {
    // Months are keyed by the first seven characters of the date, so 2026-06-14 counts under
    // 2026-06; sales whose date is missing or not a string are left out.
    std::map<std::string, int> perMonth;
    for (const auto& [key, sale] : Db::stored(Db::sales))
        if (const auto date = sale.find("date"); date != sale.end() && date->is_string())
            ++perMonth[date->get<std::string>().substr(0, 7)];
    // On a tie the earliest month wins, as the map is ordered and max_element returns the first of
    // equals. At least one dated sale must exist, since the result is dereferenced.
    const auto most =
        std::max_element(perMonth.begin(), perMonth.end(),
                         [](const auto& a, const auto& b) { return a.second < b.second; });
    const QDate from = QDate::fromString(QString::fromStdString(most->first) + "-01", Qt::ISODate);
    // The last day comes from stepping back from the next month's first: 2026-06-01 becomes
    // 2026-07-01 and then 2026-06-30, whatever the month's length.
    return {from, from.addMonths(1).addDays(-1)};
}

void BM_CounterBillsList(benchmark::State& state) {
    Db::open(qpath(scratchCopy(paths().fixture, "counter-list.db")));
    asOwner();
    const auto [from, to] = busiestMonth();
    std::vector<double> loads, reads, strokes;
    int bills = 0;
    for (auto _ : state) {
        // A new list state in each iteration, so a load starts without rows kept from the previous
        // one.
        SalesListState list;
        auto start = Stopwatch::now();
        list.range()->choosePicked(from, to);
        readRows(*list.rows(), 12);
        benchmark::DoNotOptimize(list.totalText());
        loads.push_back(secondsSince(start));

        start = Stopwatch::now();
        benchmark::DoNotOptimize(
            Db::all(Db::sales, Db::dateRange(from, to), {{"createdAt", false}}).size());
        reads.push_back(secondsSince(start));
        bills = list.rows()->rowCount();
        // A mobile number typed digit by digit, then a bill number: each text one keystroke.
        for (const char* text : {"9", "98", "987", "9876", "", "inv-1", ""}) {
            // Seven texts an iteration, so ten iterations give 70 keystrokes. The empty text after
            // 9876 clears the search, so inv-1 is typed into an empty search and not over the
            // number.
            start = Stopwatch::now();
            list.setSearch(QString::fromLatin1(text));
            readRows(*list.rows(), 12);
            benchmark::DoNotOptimize(list.totalText());
            strokes.push_back(secondsSince(start));
        }
        // Only the load becomes the benchmark's own time; the store read and the keystrokes appear
        // through the counters and figures below.
        state.SetIterationTime(loads.back());
    }
    const double loadMs = median(loads) * 1e3;
    const double readMs = median(reads) * 1e3;
    const double strokeMs = median(strokes) * 1e3;
    state.counters["load_ms"] = loadMs;
    state.counters["keystroke_ms"] = strokeMs;
    const std::string month = from.toString(QStringLiteral("MMMM yyyy")).toStdString();
    figures().push_back({"bills list of the busiest month loaded (" + month + ", " +
                             std::to_string(bills) + " bills)",
                         format("%.1f ms", loadMs), format("%.1f ms", readMs), loadMs / readMs,
                         std::nullopt,
                         "SalesListState on the month, the first screen of rows read, vs the "
                         "Db::all of those bills alone; median of " +
                             std::to_string(loads.size()) + " loads"});
    figures().push_back({"bills list, one search keystroke", format("%.2f ms", strokeMs),
                         format("%.1f ms", kFrameMs), strokeMs / kFrameMs, 1.0,
                         "SalesListState::setSearch over the loaded month, rows changed in "
                         "place, the first screen read, vs one 60 Hz frame; median of " +
                             std::to_string(strokes.size()) + " keystrokes"});
    Auth::setUser(std::nullopt);
}
BENCHMARK(BM_CounterBillsList)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
