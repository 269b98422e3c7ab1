// zelmar-bench: speed and memory of the record store over a five-year shop, each figure beside a
// baseline that the same run measures, with a summary table at the end. The billing figures are
// in billing_bench.cpp; this file runs them all.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <QDate>

#include "bench_support.h"
#include "db.h"
#include "db_file.h"
#include "record.h"

extern char** environ;

namespace {

using namespace bench;

// --- fixtures and paths --------------------------------------------------------------------

void runGenerator(const fs::path& out, double scale) {
    const std::string outText = out.string();
    const std::string scaleText = std::to_string(scale);
    char* args[] = {const_cast<char*>(ZELMAR_FIXTURE_EXE), const_cast<char*>(outText.c_str()),
                    const_cast<char*>("--scale"), const_cast<char*>(scaleText.c_str()), nullptr};
    pid_t pid = 0;
    int status = 0;
    if (posix_spawn(&pid, ZELMAR_FIXTURE_EXE, nullptr, nullptr, args, environ) != 0 ||
        waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("could not generate " + outText);
}

// Generates the fixture when it is missing or older than the generator. The generator writes a
// side file that is renamed only when it finished, so an interrupted run is never taken as done.
void ensureFixture(const fs::path& path, double scale) {
    const fs::path generator(ZELMAR_FIXTURE_EXE);
    if (fs::exists(path) && fs::last_write_time(path) >= fs::last_write_time(generator)) return;
    const fs::path partial = path.string() + ".partial";
    fs::remove(partial);
    std::printf("Generating %s (scale %g)...\n", path.c_str(), scale);
    std::fflush(stdout);
    runGenerator(partial, scale);
    fs::rename(partial, path);
}

// --- measuring -----------------------------------------------------------------------------

// A field of /proc/self/status in kB, 0 when missing.
std::int64_t statusKb(const std::string& field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field + ":", 0) == 0) return std::atoll(line.c_str() + field.size() + 1);
    return 0;
}

// Resets VmHWM to the current resident size (Linux 4.0 and later).
void resetPeakMemory() {
    std::ofstream out("/proc/self/clear_refs");
    out << "5";
}

std::string readWhole(const fs::path& path) {
    std::string content(fs::file_size(path), '\0');
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) throw std::runtime_error("could not read " + path.string());
    const std::size_t got = std::fread(content.data(), 1, content.size(), in);
    std::fclose(in);
    content.resize(got);
    return content;
}

// --- the summary ---------------------------------------------------------------------------

void printSummary() {
    if (figures().empty()) return;
    std::printf("\n%-34s %14s %16s %7s %12s\n", "figure", "value", "baseline", "ratio", "target");
    for (const Figure& f : figures()) {
        std::string target = "-";
        if (f.target)
            target = format("<= %.2g", *f.target) + (*f.ratio <= *f.target ? " met" : " MISSED");
        std::printf("%-34s %14s %16s %7s %12s\n", f.name.c_str(), f.value.c_str(),
                    f.baseline.empty() ? "-" : f.baseline.c_str(),
                    f.ratio ? format("%.2f", *f.ratio).c_str() : "-", target.c_str());
    }
    std::printf("\n");
    for (const Figure& f : figures())
        if (!f.note.empty()) std::printf("%s: %s\n", f.name.c_str(), f.note.c_str());
}

// --- the figures ---------------------------------------------------------------------------

// Runs first, in a process that has held nothing big yet, so that the resident size before the
// open is not padded with memory that earlier figures freed but the allocator kept.
void BM_MemoryOfOpenFixture(benchmark::State& state) {
    const auto fileBytes = static_cast<double>(fs::file_size(paths().fixture));
    double peakKb = 0, keptKb = 0;
    for (auto _ : state) {
        resetPeakMemory();
        const std::int64_t before = statusKb("VmRSS");
        const auto start = Stopwatch::now();
        auto file = RecordFile::open(qpath(paths().fixture), RecordFile::Mode::ReadOnly);
        state.SetIterationTime(secondsSince(start));
        keptKb = static_cast<double>(statusKb("VmRSS") - before);
        peakKb = static_cast<double>(statusKb("VmHWM") - before);
        benchmark::DoNotOptimize(file);
    }
    const double fileMb = fileBytes / 1e6;
    const double peakMb = peakKb * 1024 / 1e6;
    const double keptMb = keptKb * 1024 / 1e6;
    state.counters["file_MB"] = fileMb;
    state.counters["peak_MB"] = peakMb;
    state.counters["kept_MB"] = keptMb;
    state.counters["peak_ratio"] = peakMb / fileMb;
    figures().push_back({"memory of the open fixture, peak", format("%.0f MB", peakMb),
                         format("%.0f MB file", fileMb), peakMb / fileMb, std::nullopt,
                         "growth of VmHWM over VmRSS across RecordFile::open (read-only)"});
    figures().push_back({"memory of the open fixture, kept", format("%.0f MB", keptMb),
                         format("%.0f MB file", fileMb), keptMb / fileMb, std::nullopt,
                         "growth of VmRSS from before the open to after it"});
}
BENCHMARK(BM_MemoryOfOpenFixture)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The bare cost of the format: read the file and parse each line, keeping the values as the
// store keeps its records. Nothing else.
std::vector<Record> bareParse(const fs::path& path) {
    const std::string content = readWhole(path);
    std::vector<Record> values;
    std::size_t pos = 0;
    while (pos < content.size()) {
        std::size_t nl = content.find('\n', pos);
        if (nl == std::string::npos) nl = content.size();
        values.push_back(Record::parse(content.begin() + static_cast<std::ptrdiff_t>(pos),
                                       content.begin() + static_cast<std::ptrdiff_t>(nl), nullptr,
                                       false));
        pos = nl + 1;
    }
    return values;
}

void BM_OpenFixture(benchmark::State& state) {
    std::vector<double> store, bare;
    std::size_t lines = 0;
    bool storeFirst = true;
    for (auto _ : state) {
        // Alternate which goes first, so neither always finds the allocator warmed by the other.
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn == 0) == storeFirst) {
                const auto start = Stopwatch::now();
                auto file = RecordFile::open(qpath(paths().fixture), RecordFile::Mode::ReadOnly);
                store.push_back(secondsSince(start));
                if (!file->problems().empty()) state.SkipWithError("the fixture has problems");
            } else {
                const auto start = Stopwatch::now();
                auto values = bareParse(paths().fixture);
                bare.push_back(secondsSince(start));
                lines = values.size();
            }
        }
        state.SetIterationTime(store.back());
        storeFirst = !storeFirst;
    }
    const double storeMs = median(store) * 1e3;
    const double bareMs = median(bare) * 1e3;
    state.counters["store_ms"] = storeMs;
    state.counters["bare_parse_ms"] = bareMs;
    state.counters["ratio"] = storeMs / bareMs;
    const double fileMb = static_cast<double>(fs::file_size(paths().fixture)) / 1e6;
    figures().push_back(
        {format("open the fixture (%.0f MB)", fileMb), format("%.0f ms", storeMs),
         format("%.0f ms", bareMs), storeMs / bareMs, 1.3,
         "RecordFile::open read-only vs reading the file and ordered_json::parse of each of its " +
             std::to_string(lines) + " lines, keeping the values; medians of " +
             std::to_string(store.size()) + " runs each"});
}
BENCHMARK(BM_OpenFixture)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_MonthOfSales(benchmark::State& state) {
    Db::open(qpath(scratchCopy(paths().fixture, "month.db")));
    const Db::Filter june = Db::dateRange(QDate(2026, 6, 1), QDate(2026, 6, 30));
    std::vector<double> times;
    std::size_t records = 0;
    for (auto _ : state) {
        const auto start = Stopwatch::now();
        const std::vector<Record> sales = Db::all(Db::sales, june);
        times.push_back(secondsSince(start));
        state.SetIterationTime(times.back());
        records = sales.size();
    }
    const std::size_t total = Db::file().store(std::string(Db::sales.name))->records.size();
    const double ms = median(times) * 1e3;
    state.counters["ms"] = ms;
    state.counters["records"] = static_cast<double>(records);
    figures().push_back({"Db::all of one month's sales", format("%.1f ms", ms), "", std::nullopt,
                         std::nullopt,
                         "June 2026 through Db::dateRange: " + std::to_string(records) + " of " +
                             std::to_string(total) + " sales; median of " +
                             std::to_string(times.size()) + " runs"});
}
BENCHMARK(BM_MonthOfSales)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

// One bill as the counter makes it: the invoice number, three stock changes and the sale, in
// one transaction, against writing the very bytes it appended to a plain file with one fsync.
void BM_CommitBill(benchmark::State& state) {
    const fs::path dbPath = scratchCopy(paths().small, "commit.db");
    Db::open(qpath(dbPath));

    std::vector<std::int64_t> variantIds;
    for (const Record& v : Db::all(Db::variants))
        variantIds.push_back(v["id"].get<std::int64_t>());
    std::optional<Record> bill;
    for (const Record& sale : Db::all(Db::sales))
        if (sale["items"].size() == 3) bill = Db::clean(sale);
    if (variantIds.size() < 3 || !bill) {
        state.SkipWithError("the small fixture has no three-line bill");
        return;
    }
    (*bill)["date"] = "2027-01-02";
    (*bill)["createdAt"] = "2027-01-02T11:30:00.000";

    PlainAppend plain("commit-plain.log");
    std::vector<double> commits;
    std::size_t next = 0;
    for (auto _ : state) {
        const std::int64_t before = Db::file().byteCount();
        const auto start = Stopwatch::now();
        Db::transaction([&](Db::Txn& txn) {
            Record sale = *bill;
            sale["invoiceNo"] = "INV-" + std::to_string(Db::nextCounter(txn, "invoice"));
            for (int i = 0; i < 3; ++i) {
                const std::int64_t id = variantIds[next++ % variantIds.size()];
                Record variant = *txn.get(Db::variants, Key{id});
                variant["qty"] = wholeNumber(variant["qty"]).value_or(0) - 1;
                Db::put(txn, Db::variants, id, std::move(variant));
            }
            Db::put(txn, Db::sales, std::nullopt, std::move(sale));
        });
        commits.push_back(secondsSince(start));
        state.SetIterationTime(commits.back());
        if (!plain.measure(dbPath, before)) state.SkipWithError("could not copy the bill's bytes");
    }
    const double smallMb = static_cast<double>(fs::file_size(paths().small)) / 1e6;
    reportCommit(state, "commit one bill with its fsync", commits, plain, 1.5,
                 format("over the small shop (%.1f MB), ", smallMb));
}
BENCHMARK(BM_CommitBill)->Iterations(400)->UseManualTime()->Unit(benchmark::kMicrosecond);

double scaleFromEnvironment() {
    const char* text = std::getenv("ZELMAR_BENCH_SCALE");
    const double scale = text ? std::atof(text) : 1.0;
    return scale > 0 ? scale : 1.0;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    try {
        // ZELMAR_BENCH_DIR holds the fixtures and scratch copies (default: bench-data beside
        // this program); ZELMAR_BENCH_SCALE scales the five-year shop (default 1).
        const char* dir = std::getenv("ZELMAR_BENCH_DIR");
        Paths& p = paths();
        p.dir =
            dir ? fs::path(dir) : fs::read_symlink("/proc/self/exe").parent_path() / "bench-data";
        fs::create_directories(p.dir);
        const double scale = scaleFromEnvironment();
        p.fixture = p.dir / ("shop-5y-x" + format("%g", scale) + ".db");
        p.small = p.dir / "shop-5y-x0.01.db";
        ensureFixture(p.fixture, scale);
        ensureFixture(p.small, 0.01);
        benchmark::RunSpecifiedBenchmarks();
        for (const fs::path& scratch : p.scratches)
            fs::remove(scratch);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zelmar-bench: %s\n", e.what());
        return 1;
    }
    benchmark::Shutdown();
    printSummary();
    return 0;
}
