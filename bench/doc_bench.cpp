// zelmar-doc-bench: how long the documents take (invoices, a sheet of labels, the report of the
// busiest year of the five-year shop as PDF and spreadsheet), each beside a baseline that the
// same run measures, with a summary table at the end.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include "db.h"
#include "gst.h"
#include "pdfs/pdfs.h"
#include "products.h"
#include "report.h"
#include "settings.h"

namespace {

namespace fs = std::filesystem;
using Stopwatch = std::chrono::steady_clock;

struct Figure {
    std::string name;
    double ms = 0;
    double baselineMs = 0;
    std::string baseline;
    double pagesPerSecond = 0;
};
std::map<std::string, Figure>& figures() {
    static std::map<std::string, Figure> f;
    return f;
}

struct Shop {
    std::vector<Record> sales;  // sampled bills of the fixture
    std::vector<pdfs::LabelEntry> labels;
    QDate yearStart, yearEnd;  // the busiest year
};
Shop& shop() {
    static Shop s;
    return s;
}

int pageCount(const QByteArray& pdf) {
    static const QRegularExpression page(QStringLiteral("/Type /Page[^s]"));
    return static_cast<int>(QString::fromLatin1(pdf).count(page));
}

// A bill of about `lines` lines made from the fixture's own lines, totals worked out again.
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

template <typename F>
void measure(benchmark::State& state, const std::string& name, F&& make) {
    int pages = 0;
    double seconds = 0;
    std::int64_t runs = 0;
    for (auto _ : state) {
        const auto start = Stopwatch::now();
        const QByteArray bytes = make();
        const double s = std::chrono::duration<double>(Stopwatch::now() - start).count();
        state.SetIterationTime(s);
        seconds += s;
        ++runs;
        if (bytes.startsWith("%PDF")) pages = pageCount(bytes);
        benchmark::DoNotOptimize(bytes.data());
    }
    Figure& f = figures()[name];
    f.name = name;
    f.ms = seconds / static_cast<double>(runs) * 1000;
    if (pages > 0) {
        state.counters["pages"] = pages;
        f.pagesPerSecond = pages / (seconds / static_cast<double>(runs));
        state.counters["pages_per_s"] = f.pagesPerSecond;
    }
}

// Baseline of every PDF figure: one empty page through the same writer.
void BM_BlankPdf(benchmark::State& state) {
    measure(state, "blank page PDF", [] {
        return pdf::write({pdf::Page{pdf::a4Width, pdf::a4Height, {}}}, {});
    });
}
void BM_InvoiceA4(benchmark::State& state) {
    const Record sale = billOf(static_cast<std::size_t>(state.range(0)));
    const Record settings = Db::settings();
    measure(state, "A4 invoice, " + std::to_string(state.range(0)) + " lines",
            [&] { return pdfs::a4Invoice(sale, settings); });
}
void BM_Labels240(benchmark::State& state) {
    measure(state, "240 labels on A4", [] { return pdfs::buildLabelsPdf(shop().labels); });
}
// Baseline of the report figures: reading the year's records.
void BM_ReportLoad(benchmark::State& state) {
    measure(state, "report load, busiest year", [] {
        const Report r = Report::load(shop().yearStart, shop().yearEnd);
        return QByteArray::number(r.bills());
    });
}
void BM_ReportPdf(benchmark::State& state) {
    const Report r = Report::load(shop().yearStart, shop().yearEnd);
    measure(state, "report PDF, busiest year", [&] { return r.pdf(); });
}
void BM_ReportXlsx(benchmark::State& state) {
    const Report r = Report::load(shop().yearStart, shop().yearEnd);
    measure(state, "report xlsx, busiest year", [&] { return r.excel(); });
}

BENCHMARK(BM_BlankPdf)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InvoiceA4)->Arg(5)->Arg(60)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Labels240)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReportLoad)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReportPdf)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReportXlsx)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void prepare(const fs::path& fixture) {
    const fs::path copy = fixture.parent_path() / "documents.db";
    fs::copy_file(fixture, copy, fs::copy_options::overwrite_existing);
    Db::open(QString::fromStdString(copy.string()));
    Shop& s = shop();
    std::map<int, int> perYear;
    const auto all = Db::all(Db::sales);
    for (const Record& sale : all)
        ++perYear[QDate::fromString(textField(sale, "date"), Qt::ISODate).year()];
    const auto busiest = std::max_element(perYear.begin(), perYear.end(),
                                          [](auto& a, auto& b) { return a.second < b.second; });
    s.yearStart = QDate(busiest->first, 1, 1);
    s.yearEnd = QDate(busiest->first, 12, 31);
    for (std::size_t i = 0; i < all.size() && s.sales.size() < 100; i += 97)
        s.sales.push_back(all[i]);
    std::vector<pdfs::LabelEntry> entries;
    for (const Record& v : Db::variantsWithProduct()) {
        if (entries.size() == 24) break;
        entries.push_back(pdfs::LabelEntry{v, v["product"], 10});
    }
    s.labels = entries;
    Db::saveSettings(Record{{"labelFormat", "a4"}});
    std::printf("Busiest year %d: %d bills\n", busiest->first, busiest->second);
}

void printSummary() {
    const std::pair<const char*, const char*> baselines[] = {
        {"A4 invoice, 5 lines", "blank page PDF"},
        {"A4 invoice, 60 lines", "blank page PDF"},
        {"240 labels on A4", "blank page PDF"},
        {"report PDF, busiest year", "report load, busiest year"},
        {"report xlsx, busiest year", "report load, busiest year"}};
    std::printf("\n%-28s %12s %-28s %12s %8s %12s\n", "figure", "ms", "baseline", "ms", "ratio",
                "pages/s");
    for (const auto& [name, base] : baselines) {
        const Figure& f = figures()[name];
        const Figure& b = figures()[base];
        if (f.ms == 0 || b.ms == 0) continue;
        std::printf("%-28s %12.2f %-28s %12.2f %8.2f %12.0f\n", name, f.ms, base, b.ms, f.ms / b.ms,
                    f.pagesPerSecond);
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    try {
        // The same fixture as zelmar-bench: ZELMAR_BENCH_DIR (default bench-data beside this
        // program) and ZELMAR_BENCH_SCALE (default 1); it is generated when missing.
        const char* dir = std::getenv("ZELMAR_BENCH_DIR");
        const fs::path folder =
            dir ? fs::path(dir) : fs::read_symlink("/proc/self/exe").parent_path() / "bench-data";
        fs::create_directories(folder);
        const char* scaleText = std::getenv("ZELMAR_BENCH_SCALE");
        const double scale = scaleText ? std::atof(scaleText) : 1.0;
        char name[64];
        std::snprintf(name, sizeof name, "shop-5y-x%g.db", scale);
        const fs::path fixture = folder / name;
        if (!fs::exists(fixture)) {
            const QString partial = QString::fromStdString(fixture.string() + ".partial");
            QFile::remove(partial);
            if (QProcess::execute(QStringLiteral(ZELMAR_FIXTURE_EXE),
                                  {partial, "--scale", QString::number(scale)}) != 0)
                throw std::runtime_error("could not generate the fixture");
            fs::rename(partial.toStdString(), fixture);
        }
        prepare(fixture);
        benchmark::RunSpecifiedBenchmarks();
        fs::remove(folder / "documents.db");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zelmar-doc-bench: %s\n", e.what());
        return 1;
    }
    benchmark::Shutdown();
    printSummary();
    return 0;
}
