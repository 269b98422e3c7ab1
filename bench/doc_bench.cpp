// Document figures: invoices, a sheet of labels, and the report of the busiest year of the
// five-year shop (its figures, its PDF and its spreadsheet, the memory each export takes), each
// beside a baseline that the same run measures.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include <simdjson.h>

#include <benchmark/benchmark.h>
#include <QRegularExpression>

#include "bench_support.h"
#include "documents/gstr1.h"
#include "documents/pdfs/pdfs.h"
#include "documents/report.h"
#include "sales/gst.h"
#include "stock/products.h"
#include "store/db.h"
#include "store/settings.h"

namespace {

using namespace bench;

struct Shop {
    std::vector<Record> sales;  // sampled bills of the fixture
    std::vector<pdfs::LabelEntry> labels;
    QDate yearStart, yearEnd;  // the busiest year
    int yearBills = 0;
};

// The fixture opened once for all document figures; they run one after another, last.
const Shop& shop() {
    static const Shop s = [] {
        Shop out;
        Db::open(qpath(scratchCopy(paths().fixture, "documents.db")));
        std::map<int, int> perYear;
        const auto all = Db::all(Db::sales);
        for (const Record& sale : all)
            ++perYear[QDate::fromString(textField(sale, "date"), Qt::ISODate).year()];
        const auto busiest =
            std::max_element(perYear.begin(), perYear.end(),
                             [](const auto& a, const auto& b) { return a.second < b.second; });
        out.yearStart = QDate(busiest->first, 1, 1);
        out.yearEnd = QDate(busiest->first, 12, 31);
        out.yearBills = busiest->second;
        for (std::size_t i = 0; i < all.size() && out.sales.size() < 100; i += 97)
            out.sales.push_back(all[i]);
        for (const Db::VariantWithProduct& v : Db::variantsWithProduct()) {
            if (out.labels.size() == 24) break;
            out.labels.push_back(pdfs::LabelEntry{v.variant, *v.product, 10});
        }
        Db::saveSettings(Record{{"labelFormat", "a4"}});
        return out;
    }();
    return s;
}

int pageCount(const QByteArray& pdf) {
    static const QRegularExpression page(QStringLiteral("/Type /Page[^s]"));
    return static_cast<int>(QString::fromLatin1(pdf).count(page));
}

// A bill of `lines` lines made from the fixture's own lines, its totals worked out again.
Record billOf(std::size_t lines) {
    Record sale = shop().sales.front();
    Record items = Record::array();
    for (const Record& s : shop().sales)
        for (const Record& item : s["items"])
            if (items.size() < lines) items.push_back(item);
    sale["items"] = items;
    sale.update(gst::calcBill(items, false));
    return sale;
}

struct Timing {
    double ms = 0;
    int pages = 0;
};

template <typename F>
Timing timed(benchmark::State& state, F&& make) {
    std::vector<double> runs;
    int pages = 0;
    for (auto _ : state) {
        const auto start = Stopwatch::now();
        const QByteArray bytes = make();
        runs.push_back(secondsSince(start));
        state.SetIterationTime(runs.back());
        if (bytes.startsWith("%PDF")) pages = pageCount(bytes);
        benchmark::DoNotOptimize(bytes.data());
    }
    const Timing t{median(runs) * 1000, pages};
    if (pages > 0) {
        state.counters["pages"] = pages;
        state.counters["pages_per_s"] = pages / (t.ms / 1000);
    }
    return t;
}

// Baselines, measured before the figures that use them. Every figure runs a fixed number of
// iterations so that the library calls it once and each figure is listed once.
Timing& blankPage() {
    static Timing t;
    return t;
}
Timing& reportLoad() {
    static Timing t;
    return t;
}

void figure(const std::string& name, const Timing& t, const Timing& base, const std::string& note) {
    std::string pages;
    if (t.pages > 0)
        pages = format("%.0f", t.pages) + " pages, " + format("%.0f", t.pages / (t.ms / 1000)) +
                " pages/s; ";
    figures().push_back({name, format("%.2f ms", t.ms), format("%.2f ms", base.ms),
                         base.ms > 0 ? std::optional<double>(t.ms / base.ms) : std::nullopt,
                         std::nullopt, pages + note});
}

void BM_BlankPdf(benchmark::State& state) {
    blankPage() = timed(state, [] {
        return pdf::write({pdf::Page{pdf::a4Width, pdf::a4Height, {}}}, {});
    });
}
void BM_InvoiceA4(benchmark::State& state) {
    const Record sale = billOf(static_cast<std::size_t>(state.range(0)));
    const Record settings = Db::settings();
    const Timing t = timed(state, [&] { return pdfs::a4Invoice(sale, settings); });
    figure("A4 invoice, " + std::to_string(state.range(0)) + " lines", t, blankPage(),
           "baseline: one blank page through the same PDF writer");
}
void BM_Labels240(benchmark::State& state) {
    const Timing t = timed(state, [] { return pdfs::buildLabelsPdf(shop().labels); });
    figure("240 labels on A4", t, blankPage(),
           "baseline: one blank page through the same PDF writer");
}
// The fastest pass over the year's records: a simdjson DOM parse of each stored text, on one
// thread. The report's own read is measured beside it with the figures the screen shows.
Timing& simdjsonYear() {
    static Timing t;
    return t;
}
void BM_YearSimdjson(benchmark::State& state) {
    const Db::Filter year = Db::dateRange(shop().yearStart, shop().yearEnd);
    const auto snap = Db::snapshot();
    std::vector<std::string_view> texts;
    for (const Db::Store store : {Db::sales, Db::purchases, Db::expenses, Db::general})
        for (const auto& [key, text] : snap->texts(store, year))
            texts.push_back(text);
    simdjsonYear() = timed(state, [&] {
        simdjson::dom::parser parser;
        std::size_t parsed = 0;
        for (const std::string_view text : texts) {
            simdjson::dom::element root;
            if (!parser.parse(text.data(), text.size()).get(root)) ++parsed;
        }
        return QByteArray::number(static_cast<qulonglong>(parsed));
    });
}
void BM_ReportLoad(benchmark::State& state) {
    reportLoad() = timed(state, [] {
        const Report r = Report::load(shop().yearStart, shop().yearEnd);
        // What the screen shows of it, besides the sums: the grouped lines and the top items.
        return QByteArray::number(
            r.bills() +
            static_cast<int>(r.summaryRows().size() + r.topItems().size() + r.hsnSummary().size()));
    });
    figure("report data, busiest year", reportLoad(), simdjsonYear(),
           std::to_string(shop().yearBills) +
               " bills: Report::load and its figures vs a simdjson DOM parse of the same "
               "records' texts on one thread (target 3)");
}
void BM_ReportPdf(benchmark::State& state) {
    const Report r = Report::load(shop().yearStart, shop().yearEnd);
    figure("report PDF, busiest year", timed(state, [&] { return r.pdf(); }), reportLoad(),
           "baseline: the report data of that year (target 3)");
}
void BM_ReportXlsx(benchmark::State& state) {
    const Report r = Report::load(shop().yearStart, shop().yearEnd);
    figure("report xlsx, busiest year", timed(state, [&] { return r.excel(); }), reportLoad(),
           "baseline: the report data of that year (target 3)");
}

// The peak memory of the admin tool making the year's export, a process of its own as staff
// would run it, beside the size of the database file it opens.
void exportMemory(benchmark::State& state, const char* kind) {
    const fs::path db = scratchCopy(paths().fixture, "cli-report.db");
    const fs::path out = paths().scratch(kind[2] == 'p' ? "year.pdf" : "year.xlsx");
    const std::string peakFile = paths().scratch("export-peak.txt").string();
    const std::string from = Db::dayKey(shop().yearStart), to = Db::dayKey(shop().yearEnd);
    double peakMb = 0;
    for (auto _ : state) {
        const auto start = Stopwatch::now();
        // GNU time reads the tool's own peak: a child forked from this process would count
        // this one's memory too until it runs the tool.
        const pid_t child = fork();
        if (child == 0) {
            execl("/usr/bin/time", "/usr/bin/time", "-f", "%M", "-o", peakFile.c_str(),
                  ZELMAR_CLI_EXE, "report", db.c_str(), "--from", from.c_str(), "--to", to.c_str(),
                  kind, out.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        waitpid(child, &status, 0);
        state.SetIterationTime(secondsSince(start));
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            state.SkipWithError("the admin tool failed");
        std::ifstream peak(peakFile);
        double kb = 0;
        peak >> kb;
        peakMb = kb * 1024 / 1e6;
    }
    const double fileMb = static_cast<double>(fs::file_size(paths().fixture)) / 1e6;
    state.counters["peak_MB"] = peakMb;
    figures().push_back({std::string("memory of the year's ") + (kind[2] == 'p' ? "PDF" : "xlsx"),
                         format("%.0f MB", peakMb), format("%.0f MB file", fileMb), peakMb / fileMb,
                         1.5,
                         "peak resident size of zelmar-cli report over the fixture, the open "
                         "database included"});
}
void BM_ReportPdfMemory(benchmark::State& state) {
    exportMemory(state, "--pdf");
}
void BM_ReportXlsxMemory(benchmark::State& state) {
    exportMemory(state, "--xlsx");
}

// Where the report data's time goes: the read, the summary figures, the top items with the HSN
// rows, and giving the report back (counters in ms, medians; no figure of its own).
void BM_ReportDataParts(benchmark::State& state) {
    std::vector<double> read, summary, grouped, freed;
    for (auto _ : state) {
        auto start = Stopwatch::now();
        auto report = std::make_unique<Report>(Report::load(shop().yearStart, shop().yearEnd));
        read.push_back(secondsSince(start));
        start = Stopwatch::now();
        benchmark::DoNotOptimize(report->summaryRows().size());
        summary.push_back(secondsSince(start));
        start = Stopwatch::now();
        benchmark::DoNotOptimize(report->topItems().size() + report->hsnSummary().size());
        grouped.push_back(secondsSince(start));
        start = Stopwatch::now();
        report.reset();
        freed.push_back(secondsSince(start));
        state.SetIterationTime(read.back() + summary.back() + grouped.back() + freed.back());
    }
    state.counters["load"] = median(read) * 1000;
    state.counters["summary"] = median(summary) * 1000;
    state.counters["topHsn"] = median(grouped) * 1000;
    state.counters["free"] = median(freed) * 1000;
}
BENCHMARK(BM_ReportDataParts)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

// The month's GSTR-1 file over the busiest month of the fixture, with its bills of a wrong GSTIN
// reported as unregistered, beside that month's report data measured in the same run.
void BM_Gstr1BusiestMonth(benchmark::State& state) {
    shop();
    QDate busiest;
    int most = 0;
    for (QDate m(shop().yearStart.year() - 6, 1, 1); m.year() <= shop().yearStart.year() + 6;
         m = m.addMonths(1)) {
        const int bills = Report::load(m, m.addMonths(1).addDays(-1)).bills();
        if (bills > most) {
            most = bills;
            busiest = m;
        }
    }
    const QDate last = busiest.addMonths(1).addDays(-1);
    Record settings = Db::settings();
    settings["gstin"] = "27AAPFU0939F1ZV";
    // Each file right after a load of the report, so that both see the same load of a shared
    // machine.
    std::vector<double> loads, files;
    int bills = 0;
    for (auto _ : state) {
        auto start = Stopwatch::now();
        const Report r = Report::load(busiest, last);
        benchmark::DoNotOptimize(r.bills());
        loads.push_back(secondsSince(start));
        start = Stopwatch::now();
        const Gstr1 g = Gstr1::build(*Db::snapshot(), settings, busiest, last);
        benchmark::DoNotOptimize(g.problems(true).size());
        const QByteArray file = g.json(true);
        files.push_back(secondsSince(start));
        state.SetIterationTime(files.back());
        benchmark::DoNotOptimize(file.data());
        bills = g.bills();
    }
    const Timing t{median(files) * 1000, 0}, base{median(loads) * 1000, 0};
    figures().push_back({"GSTR-1 file, busiest month", format("%.2f ms", t.ms),
                         format("%.2f ms", base.ms), t.ms / base.ms, 2,
                         std::to_string(bills) + " bills of " +
                             busiest.toString("MMM yyyy").toStdString() +
                             ": Gstr1::build, its problems and its file vs Report::load of "
                             "that month"});
}

BENCHMARK(BM_BlankPdf)->Iterations(2000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InvoiceA4)
    ->Arg(5)
    ->Arg(60)
    ->Iterations(300)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Labels240)->Iterations(50)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_YearSimdjson)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ReportLoad)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ReportPdf)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReportXlsx)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReportPdfMemory)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ReportXlsxMemory)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Gstr1BusiestMonth)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

}  // namespace
