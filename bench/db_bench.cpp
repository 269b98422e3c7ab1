// zelmar-bench: speed and memory of the record store, the backup document and the data folder
// over a five-year shop, each figure beside a baseline that the same run measures, with a
// summary table at the end. The billing figures are in billing_bench.cpp; this file runs them all.
#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <simdjson.h>
#include <QCoreApplication>
#include <QCoroTask>
#include <QDate>
#include <QElapsedTimer>
#include <QTimer>

#include "backup/backup.h"
#include "backup/vault.h"
#include "bench_support.h"
#include "documents/report.h"
#include "stock/products.h"
#include "store/db.h"
#include "store/db_file.h"
#include "store/record.h"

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
                         format("%.0f MB file", fileMb), keptMb / fileMb, 1.2,
                         "growth of VmRSS from before the open to after it"});
}
BENCHMARK(BM_MemoryOfOpenFixture)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The bare cost of the format: read the file and parse each line, keeping the values as the
// old engine kept its records. Nothing else.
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

// The fastest pass over the format: read the file into a padded buffer and have simdjson parse
// (and so check) each line on its own, as a reader that must tell bad lines apart does.
std::size_t simdjsonPass(const fs::path& path) {
    const auto size = static_cast<std::size_t>(fs::file_size(path));
    std::unique_ptr<char[]> content(new char[size + simdjson::SIMDJSON_PADDING]);
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) throw std::runtime_error("could not read " + path.string());
    const std::size_t got = std::fread(content.get(), 1, size, in);
    std::fclose(in);
    std::memset(content.get() + got, 0, size + simdjson::SIMDJSON_PADDING - got);
    simdjson::dom::parser parser;
    std::size_t pos = 0, lines = 0;
    while (pos < got) {
        const void* hit = std::memchr(content.get() + pos, '\n', got - pos);
        const std::size_t nl =
            hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - content.get()) : got;
        simdjson::dom::element root;
        if (!parser.parse(content.get() + pos, nl - pos, false).get(root)) ++lines;
        pos = nl + 1;
    }
    return lines;
}

void BM_OpenFixture(benchmark::State& state) {
    std::vector<double> store, simd, bare;
    std::size_t lines = 0;
    int turn = 0;
    for (auto _ : state) {
        // Rotate which goes first, so none always finds the allocator warmed by the others.
        for (int i = 0; i < 3; ++i) {
            const int which = (turn + i) % 3;
            const auto start = Stopwatch::now();
            if (which == 0) {
                auto file = RecordFile::open(qpath(paths().fixture), RecordFile::Mode::ReadOnly);
                store.push_back(secondsSince(start));
                if (!file->problems().empty()) state.SkipWithError("the fixture has problems");
            } else if (which == 1) {
                lines = simdjsonPass(paths().fixture);
                simd.push_back(secondsSince(start));
            } else {
                auto values = bareParse(paths().fixture);
                bare.push_back(secondsSince(start));
            }
        }
        state.SetIterationTime(store.back());
        ++turn;
    }
    const double storeMs = medianCounter(state, "store_ms", store, 1e3);
    const double simdMs = medianCounter(state, "simdjson_ms", simd, 1e3);
    const double bareMs = medianCounter(state, "nlohmann_parse_ms", bare, 1e3);
    state.counters["ratio"] = storeMs / simdMs;
    const double fileMb = static_cast<double>(fs::file_size(paths().fixture)) / 1e6;
    figures().push_back(
        {format("open the fixture (%.0f MB)", fileMb), format("%.0f ms", storeMs),
         format("%.0f ms", simdMs), storeMs / simdMs, 1.5,
         "RecordFile::open read-only vs reading the file and a simdjson DOM parse of each of its " +
             std::to_string(lines) + " lines; medians of " + std::to_string(store.size()) +
             " runs each"});
    figures().push_back({"nlohmann::json parse of every line", format("%.0f ms", bareMs),
                         format("%.0f ms", simdMs), bareMs / simdMs, std::nullopt,
                         "what opening cost when every record was parsed at open (kept values)"});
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
    // The baseline: nlohmann::json parsing the very texts of those bills, and nothing else.
    std::vector<std::string> texts;
    for (const Record& sale : Db::all(Db::sales, june))
        texts.push_back(Db::clean(sale).dump());
    std::vector<double> parses;
    for (int i = 0; i < 5; ++i) {
        const auto start = Stopwatch::now();
        for (const std::string& text : texts)
            benchmark::DoNotOptimize(Record::parse(text));
        parses.push_back(secondsSince(start));
    }
    const std::size_t total = Db::file().store(std::string(Db::sales.name))->entries.size();
    const double ms = median(times) * 1e3;
    const double parseMs = median(parses) * 1e3;
    state.counters["ms"] = ms;
    state.counters["nlohmann_parse_ms"] = parseMs;
    state.counters["records"] = static_cast<double>(records);
    figures().push_back(
        {"Db::all of one month's sales", format("%.1f ms", ms), format("%.1f ms", parseMs),
         ms / parseMs, std::nullopt,
         "June 2026 through Db::dateRange: " + std::to_string(records) + " of " +
             std::to_string(total) +
             " sales, vs nlohmann::json parsing the same bills' texts; medians of " +
             std::to_string(times.size()) + " runs (target 20 ms)"});
}
BENCHMARK(BM_MonthOfSales)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

// The period report of the busiest year, as the report screen and its exports read it: four
// stores through Db::dateRange, each sorted by date. Baseline: nlohmann::json parsing the texts
// of the very records it reads.
void BM_YearReport(benchmark::State& state) {
    Db::open(qpath(scratchCopy(paths().fixture, "year.db")));
    std::map<int, std::size_t> perYear;
    for (const auto& [key, sale] : Db::stored(Db::sales))
        ++perYear[QDate::fromString(QString::fromStdString(sale.value("date", std::string())),
                                    Qt::ISODate)
                      .year()];
    const auto busiest = std::max_element(perYear.begin(), perYear.end(),
                                          [](auto& a, auto& b) { return a.second < b.second; });
    const QDate from(busiest->first, 1, 1), to(busiest->first, 12, 31);
    std::vector<std::string> texts;
    for (const Db::Store store : {Db::sales, Db::purchases, Db::expenses, Db::general})
        for (const Record& r : Db::all(store, Db::dateRange(from, to)))
            texts.push_back(Db::clean(r).dump());
    std::vector<double> loads, parses;
    int bills = 0;
    for (auto _ : state) {
        {
            const auto start = Stopwatch::now();
            const Report report = Report::load(from, to);
            loads.push_back(secondsSince(start));
            state.SetIterationTime(loads.back());
            bills = report.bills();
        }
        {
            const auto start = Stopwatch::now();
            for (const std::string& text : texts)
                benchmark::DoNotOptimize(Record::parse(text));
            parses.push_back(secondsSince(start));
        }
    }
    const double loadMs = medianCounter(state, "report_load_ms", loads, 1e3);
    const double parseMs = medianCounter(state, "nlohmann_parse_ms", parses, 1e3);
    state.counters["bills"] = bills;
    figures().push_back(
        {"Report::load of the busiest year", format("%.0f ms", loadMs), format("%.0f ms", parseMs),
         loadMs / parseMs, std::nullopt,
         std::to_string(busiest->first) + ": " + std::to_string(bills) + " bills and " +
             std::to_string(texts.size() - static_cast<std::size_t>(bills)) +
             " purchases and expenses vs nlohmann::json parsing their texts; medians of " +
             std::to_string(loads.size()) + " runs (target 300 ms)"});
}
BENCHMARK(BM_YearReport)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// The reads behind the variant lookups of the bill and stock screens: a variant by its barcode
// (an equality filter on an indexed field) and every product and variant (what a list of variants
// with their products reads before joining them). Baselines: the same barcode found by parsing
// every variant, and nlohmann::json parsing the same records' texts.
void BM_VariantReads(benchmark::State& state) {
    Db::open(qpath(scratchCopy(paths().fixture, "lookups.db")));
    std::vector<std::string> codes;
    std::vector<std::string> texts;
    for (const auto& [key, variant] : Db::stored(Db::variants)) {
        if (codes.size() < 100 && std::get<std::int64_t>(key) % 97 == 0)
            codes.push_back(variant.value("barcode", std::string()));
        texts.push_back(variant.dump());
    }
    for (const auto& [key, product] : Db::stored(Db::products))
        texts.push_back(product.dump());
    std::vector<double> byCode, lookup, scan, both, fresh, joined, parse;
    std::size_t found = 0, products = 0, variants = 0, withProduct = 0;
    // Product records the result holds, and products its variants name: one each when the
    // variants of a product share it rather than copy it.
    std::size_t held = 0, named = 0;
    for (auto _ : state) {
        for (const std::string& code : codes) {
            const auto start = Stopwatch::now();
            const auto hits = Db::all(Db::variants, Db::Filter::equals("barcode", code));
            byCode.push_back(secondsSince(start));
            found += hits.empty() ? 0 : 1;
        }
        for (const std::string& code : codes) {
            const QString text = QString::fromStdString(code);
            const auto start = Stopwatch::now();
            const auto hit = Db::variantByBarcode(text);
            lookup.push_back(secondsSince(start));
            found += hit ? 1 : 0;
        }
        // Both the call and the reading it builds on start with the memory freed so far given
        // back to the system, as a screen opening after other work would find it.
        malloc_trim(0);
        {
            const auto start = Stopwatch::now();
            const std::vector<Db::VariantWithProduct> list = Db::variantsWithProduct();
            joined.push_back(secondsSince(start));
            withProduct = list.size();
            std::set<const Record*> objects;
            std::set<std::int64_t> ids;
            for (const Db::VariantWithProduct& line : list) {
                objects.insert(line.product.get());
                ids.insert(line.variant.value("productId", std::int64_t{0}));
            }
            held = objects.size();
            named = ids.size();
        }
        {
            const auto start = Stopwatch::now();
            std::size_t hits = 0;
            for (const auto& [key, variant] : Db::stored(Db::variants))
                hits += variant.value("barcode", std::string()) == codes.front();
            scan.push_back(secondsSince(start));
            benchmark::DoNotOptimize(hits);
        }
        malloc_trim(0);
        {
            const auto start = Stopwatch::now();
            const std::vector<Record> p = Db::all(Db::products);
            const std::vector<Record> v = Db::all(Db::variants);
            fresh.push_back(secondsSince(start));
            benchmark::DoNotOptimize(p.data());
            benchmark::DoNotOptimize(v.data());
        }
        {
            const auto start = Stopwatch::now();
            const std::vector<Record> p = Db::all(Db::products);
            const std::vector<Record> v = Db::all(Db::variants);
            both.push_back(secondsSince(start));
            state.SetIterationTime(both.back());
            products = p.size();
            variants = v.size();
        }
        {
            const auto start = Stopwatch::now();
            for (const std::string& text : texts)
                benchmark::DoNotOptimize(Record::parse(text));
            parse.push_back(secondsSince(start));
        }
    }
    if (found != 2 * codes.size() * static_cast<std::size_t>(state.iterations()))
        state.SkipWithError("a barcode was not found");
    const double codeUs = medianCounter(state, "barcode_us", byCode, 1e6);
    const double lookupUs = medianCounter(state, "variant_by_barcode_us", lookup, 1e6);
    const double joinedMs = medianCounter(state, "variants_with_product_ms", joined, 1e3);
    const double scanUs = medianCounter(state, "scan_us", scan, 1e6);
    const double bothMs = medianCounter(state, "products_and_variants_ms", both, 1e3);
    const double freshMs = medianCounter(state, "fresh_products_and_variants_ms", fresh, 1e3);
    const double parseMs = medianCounter(state, "nlohmann_parse_ms", parse, 1e3);
    figures().push_back({"a variant by its barcode", format("%.0f us", codeUs),
                         format("%.0f us", scanUs), codeUs / scanUs, std::nullopt,
                         "Db::all(variants, equals(\"barcode\", code)) for " +
                             std::to_string(codes.size()) +
                             " codes vs parsing every variant to find one; medians"});
    figures().push_back({"every product and every variant", format("%.1f ms", bothMs),
                         format("%.1f ms", parseMs), bothMs / parseMs, std::nullopt,
                         "Db::all of " + std::to_string(products) + " products (with photos) and " +
                             std::to_string(variants) +
                             " variants vs nlohmann::json parsing their texts; medians"});
    figures().push_back({"Db::variantByBarcode", format("%.0f us", lookupUs),
                         format("%.0f us", scanUs), lookupUs / scanUs, std::nullopt,
                         "the bill screen's scan lookup for the same codes vs parsing every "
                         "variant to find one; medians (target well under 1 ms)"});
    state.counters["product_records_per_product"] =
        named ? static_cast<double>(held) / static_cast<double>(named) : 0;
    figures().push_back({"Db::variantsWithProduct", format("%.1f ms", joinedMs),
                         format("%.1f ms", parseMs), joinedMs / parseMs, std::nullopt,
                         std::to_string(withProduct) +
                             " variants, each beside its product, vs nlohmann::json parsing the "
                             "texts of every product and variant; medians (target 25 ms)"});
    figures().push_back({"variantsWithProduct over reading", format("%.1f ms", joinedMs),
                         format("%.1f ms", freshMs), joinedMs / freshMs, std::nullopt,
                         "the call vs Db::all of every product and every variant, both from "
                         "memory given back to the system; medians"});
    figures().push_back(
        {"product records it holds", std::to_string(held), std::to_string(named) + " products",
         static_cast<double>(held) / static_cast<double>(std::max<std::size_t>(named, 1)), 1.0,
         "distinct product records the result holds vs the products its "
         "variants name"});
}
BENCHMARK(BM_VariantReads)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// A bill as the counter commits it: the invoice number, three stock changes and the sale.
struct BillMaker {
    std::vector<std::int64_t> variantIds;
    Record bill;
    std::size_t next = 0;

    bool prepare() {
        variantIds.clear();
        for (const auto& [key, value] : Db::stored(Db::variants))
            variantIds.push_back(std::get<std::int64_t>(key));
        for (const Record& sale :
             Db::all(Db::sales, Db::dateRange(QDate(2026, 6, 1), QDate(2026, 6, 30))))
            if (sale["items"].size() == 3) bill = Db::clean(sale);
        bill["date"] = "2027-01-02";
        bill["createdAt"] = "2027-01-02T11:30:00.000";
        return variantIds.size() >= 3 && bill.is_object();
    }

    void commit() {
        Db::transaction([&](Db::Txn& txn) {
            Record sale = bill;
            sale["invoiceNo"] = "INV-" + std::to_string(Db::nextCounter(txn, "invoice"));
            for (int i = 0; i < 3; ++i) {
                const std::int64_t id = variantIds[next++ % variantIds.size()];
                Record variant = *txn.get(Db::variants, Key{id});
                variant["qty"] = wholeNumber(variant["qty"]).value_or(0) - 1;
                Db::put(txn, Db::variants, id, std::move(variant));
            }
            Db::put(txn, Db::sales, std::nullopt, std::move(sale));
        });
    }
};

// One bill as the counter makes it: the invoice number, three stock changes and the sale, in
// one transaction, against writing the very bytes it appended to a plain file with one fsync.
void BM_CommitBill(benchmark::State& state) {
    const fs::path dbPath = scratchCopy(paths().small, "commit.db");
    Db::open(qpath(dbPath));

    BillMaker maker;
    if (!maker.prepare()) {
        state.SkipWithError("the small fixture has no three-line bill");
        return;
    }

    PlainAppend plain("commit-plain.log");
    std::vector<double> commits;
    for (auto _ : state) {
        const std::int64_t before = Db::file().byteCount();
        const auto start = Stopwatch::now();
        maker.commit();
        commits.push_back(secondsSince(start));
        state.SetIterationTime(commits.back());
        if (!plain.measure(dbPath, before)) state.SkipWithError("could not copy the bill's bytes");
    }
    const double smallMb = static_cast<double>(fs::file_size(paths().small)) / 1e6;
    reportCommit(state, "commit one bill with its fsync", commits, plain, 1.2,
                 format("over the small shop (%.1f MB), ", smallMb));
}
BENCHMARK(BM_CommitBill)->Iterations(400)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The rewrite of the five-year file while the counter keeps billing. Repeated sales lines bring
// the file close to the rewrite rule; a few hundred bills later it calls for a rewrite, which
// runs on the worker thread while bills go on being committed, until the commit that puts the
// rewritten file in place.
void BM_BillsDuringRewrite(benchmark::State& state) {
    const fs::path dbPath = paths().scratch("rewrite.db");
    for (auto _ : state) {
        {
            const std::string content = readWhole(paths().fixture);
            auto fixture = RecordFile::open(qpath(paths().fixture), RecordFile::Mode::ReadOnly);
            // A bill adds five lines, four of them obsolete: each brings 5 * obsolete - lines
            // 15 closer to the rule's 0; start 3,000 short, about 200 quiet bills.
            const std::int64_t base = fixture->lineCount();
            const std::int64_t repeat = (base - 3000 - 5 * fixture->obsoleteCount()) / 4;
            fixture.reset();
            std::string extra;
            std::size_t pos = 0;
            for (std::int64_t repeated = 0; repeated < repeat && pos < content.size();) {
                const std::size_t nl = content.find('\n', pos);
                const std::string_view line(content.data() + pos, nl - pos + 1);
                if (line.find("\"store\":\"sales\"") != std::string_view::npos) {
                    extra += line;
                    ++repeated;
                }
                pos = nl + 1;
            }
            const int fd = ::open(dbPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            // On disk before the clock starts, so that its writing does not slow what is measured.
            const bool ok = writeAll(fd, content) && writeAll(fd, extra) && ::fsync(fd) == 0;
            ::close(fd);
            if (!ok) {
                state.SkipWithError("could not write the long file");
                return;
            }
        }
        Db::open(qpath(dbPath));
        BillMaker maker;
        if (Db::file().rewriteRunning() || !maker.prepare()) {
            state.SkipWithError("the long file is not as planned");
            return;
        }
        const std::size_t before = Db::file().store("sales")->entries.size();
        const std::int64_t longBytes = Db::file().byteCount();
        std::vector<double> quiet, during;
        double starting = 0, finishing = 0;
        Stopwatch::time_point rewriteStart;
        while (true) {
            const bool running = Db::file().rewriteRunning();
            const std::int64_t swaps = Db::file().rewriteCount();
            const auto start = Stopwatch::now();
            maker.commit();
            const double took = secondsSince(start);
            if (!running && !Db::file().rewriteRunning()) {
                if (!during.empty() || quiet.size() > 10000) {
                    state.SkipWithError("the rewrite did not start or did not finish");
                    return;
                }
                quiet.push_back(took);
            } else if (!running) {
                starting = took;
                rewriteStart = start;
            } else if (Db::file().rewriteCount() != swaps) {
                // This commit put the rewritten file in place (and may have started the next
                // rewrite: the bills committed meanwhile are mostly obsolete lines). Its size says
                // nothing: those bills can make it larger than the long file it replaced.
                finishing = took;
                break;
            } else if (secondsSince(rewriteStart) > 300) {
                state.SkipWithError("the rewrite did not finish within 5 minutes");
                return;
            } else {
                during.push_back(took);
            }
        }
        state.SetIterationTime(secondsSince(rewriteStart));
        const double rewriteMs = secondsSince(rewriteStart) * 1e3;
        // A rewrite the last commit started would go on under the disk's own figures below.
        const bool again = Db::file().rewriteRunning();
        Db::file().stopRewrite();
        const std::size_t committed = quiet.size() + during.size() + 2;

        // Every bill committed meanwhile is in the rewritten file.
        auto reread = RecordFile::open(qpath(dbPath), RecordFile::Mode::ReadOnly);
        if (reread->store("sales")->entries.size() != before + committed)
            state.SkipWithError("the rewritten file lost bills");
        if (reread->lineCount() != Db::file().lineCount() ||
            reread->obsoleteCount() != Db::file().obsoleteCount())
            state.SkipWithError("the store miscounted the rewritten file's lines");
        std::vector<double> sorted = during;
        std::sort(sorted.begin(), sorted.end());
        const double longestUs = sorted.back() * 1e6;
        const double p99Us = sorted[sorted.size() * 99 / 100] * 1e6;
        const double quietUs = median(quiet) * 1e6;

        // The disk's own floor: as many appends of a bill's bytes, each synced, with no rewrite
        // anywhere, once the old file's blocks are freed. The disk alone has its slow syncs too.
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const std::int64_t lastBefore = Db::file().byteCount();
        maker.commit();
        PlainAppend floor("rewrite-floor.log");
        bool floorOk = floor.measure(dbPath, lastBefore);
        while (floorOk && floor.times().size() < during.size())
            floorOk = floor.repeat();
        if (!floorOk) state.SkipWithError("could not measure the plain appends");
        std::vector<double> alone = floor.times();
        std::sort(alone.begin(), alone.end());
        const double aloneLongestUs = alone.back() * 1e6;
        const double aloneP99Us = alone[alone.size() * 99 / 100] * 1e6;
        const double aloneUs = median(alone) * 1e6;
        state.counters["alone_median_us"] = aloneUs;
        state.counters["alone_p99_us"] = aloneP99Us;
        state.counters["alone_longest_us"] = aloneLongestUs;
        state.counters["rewrite_ms"] = rewriteMs;
        state.counters["bills_during"] = static_cast<double>(during.size());
        state.counters["quiet_commit_us"] = quietUs;
        state.counters["starting_commit_us"] = starting * 1e6;
        state.counters["median_commit_us"] = median(during) * 1e6;
        state.counters["p99_commit_us"] = p99Us;
        state.counters["longest_commit_us"] = longestUs;
        state.counters["finishing_commit_us"] = finishing * 1e6;
        state.counters["started_again"] = again ? 1 : 0;
        const std::string quietText = format("%.0f us", quietUs);
        figures().push_back({"bill commit that starts a rewrite", format("%.0f us", starting * 1e6),
                             quietText, starting * 1e6 / quietUs, std::nullopt,
                             "copies the list of " + std::to_string(before) +
                                 "+ records for the worker; vs the median of " +
                                 std::to_string(quiet.size()) + " bills before"});
        figures().push_back(
            {"longest bill commit during a rewrite", format("%.0f us", longestUs), quietText,
             longestUs / quietUs, 20.0,
             "the five-year file with about a quarter of its lines repeated (" +
                 format("%.0f MB", static_cast<double>(longBytes) / 1e6) +
                 "), rewritten on the worker thread in " + format("%.0f ms", rewriteMs) +
                 " while " + std::to_string(during.size()) + " bills were committed (median " +
                 format("%.0f us", median(during) * 1e6) + ", 99th percentile " +
                 format("%.0f us", p99Us) + "); the disk's fsync waits, not the UI thread's work"});
        const std::string aloneText = std::to_string(alone.size()) + " appends of a bill's " +
                                      std::to_string(floor.bytes()) +
                                      " bytes to a plain file, each synced, no rewrite (median " +
                                      format("%.0f us", aloneUs) + ")";
        figures().push_back({"longest commit during a rewrite vs the disk's",
                             format("%.0f us", longestUs), format("%.0f us", aloneLongestUs),
                             longestUs / aloneLongestUs, std::nullopt,
                             "the longest of " + aloneText});
        figures().push_back({"99th percentile during a rewrite vs the disk's",
                             format("%.0f us", p99Us), format("%.0f us", aloneP99Us),
                             p99Us / aloneP99Us, std::nullopt,
                             "the 99th percentile of " + aloneText});
        figures().push_back({"bill commit that puts the rewrite in place",
                             format("%.0f us", finishing * 1e6), quietText,
                             finishing * 1e6 / quietUs, std::nullopt,
                             "copies the last commits into the new file, syncs it, renames it, "
                             "then commits the bill"});
        reread.reset();
        Db::open(qpath(paths().scratch("empty.db")));
        fs::remove(dbPath);
        fs::remove(paths().scratch("empty.db"));
    }
}
BENCHMARK(BM_BillsDuringRewrite)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The baseline of both backup figures: a deep copy of every record of every store, the least
// that any whole-shop export or import has to touch.
double copyAllStoresSeconds() {
    const auto start = Stopwatch::now();
    std::size_t records = 0;
    for (const Db::Store& store : Db::allStores()) {
        const StoreData* data = Db::file().store(std::string(store.name));
        if (!data) continue;
        std::map<Key, Record> copy = data->records;
        records += copy.size();
        benchmark::DoNotOptimize(copy);
    }
    benchmark::DoNotOptimize(records);
    return secondsSince(start);
}

void BM_ExportAll(benchmark::State& state) {
    Db::open(qpath(scratchCopy(paths().fixture, "export.db")));
    std::vector<double> times, copies;
    for (auto _ : state) {
        const auto start = Stopwatch::now();
        Record doc = Db::exportAll();
        times.push_back(secondsSince(start));
        state.SetIterationTime(times.back());
        benchmark::DoNotOptimize(doc);
        copies.push_back(copyAllStoresSeconds());
    }
    const double ms = median(times) * 1e3;
    const double copyMs = median(copies) * 1e3;
    state.counters["ms"] = ms;
    state.counters["copy_ms"] = copyMs;
    figures().push_back({"Db::exportAll of the fixture", format("%.0f ms", ms),
                         format("%.0f ms", copyMs), ms / copyMs, std::nullopt,
                         "the whole document as a map vs a deep copy of every store's records; "
                         "medians of " +
                             std::to_string(times.size()) + " runs"});
}
BENCHMARK(BM_ExportAll)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// The least a streamed export does: parse each record, write its text, sync the file.
double parseWriteSyncSeconds(const fs::path& out) {
    const auto start = Stopwatch::now();
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::string chunk;
    bool ok = fd >= 0;
    for (const Db::Store& store : Db::allStores()) {
        const StoreData* data = Db::file().store(std::string(store.name));
        if (!data) continue;
        for (const StoredEntry& entry : data->entries) {
            chunk += parseStored(entry.text).dump();
            chunk += ',';
            if (chunk.size() >= (1u << 20)) {
                ok = ok && writeAll(fd, chunk);
                chunk.clear();
            }
        }
    }
    ok = ok && writeAll(fd, chunk) && ::fsync(fd) == 0;
    if (fd >= 0) ::close(fd);
    if (!ok) throw std::runtime_error("could not write " + out.string());
    return secondsSince(start);
}

// Db::exportAll into a file, store by store, against the baseline above; and the most memory the
// process held while the store was open and the export ran, against the file's size.
void BM_ExportAllToFile(benchmark::State& state) {
    const fs::path db = scratchCopy(paths().fixture, "export-file.db");
    const fs::path out = paths().scratch("export-file.json");
    const fs::path plain = paths().scratch("export-plain.json");
    const auto fileBytes = static_cast<double>(fs::file_size(db));
    Db::open(qpath(paths().scratch("empty.db")));
    malloc_trim(0);
    resetPeakMemory();
    const std::int64_t before = statusKb("VmRSS");
    Db::open(qpath(db));
    std::vector<double> times, baselines;
    for (auto _ : state) {
        const auto start = Stopwatch::now();
        Db::exportAll(qpath(out));
        times.push_back(secondsSince(start));
        state.SetIterationTime(times.back());
        baselines.push_back(parseWriteSyncSeconds(plain));
    }
    const double peakMb = static_cast<double>(statusKb("VmHWM") - before) * 1024 / 1e6;
    const double fileMb = fileBytes / 1e6;
    const double ms = median(times) * 1e3;
    const double baseMs = median(baselines) * 1e3;
    state.counters["ms"] = ms;
    state.counters["baseline_ms"] = baseMs;
    state.counters["peak_MB"] = peakMb;
    figures().push_back({"Db::exportAll to a file", format("%.0f ms", ms),
                         format("%.0f ms", baseMs), ms / baseMs, 1.5,
                         "the backup file of the fixture (" +
                             format("%.0f MB", static_cast<double>(fs::file_size(out)) / 1e6) +
                             "), written store by store and synced, vs parsing each record, "
                             "writing its text and syncing the file; medians of " +
                             std::to_string(times.size()) + " runs"});
    figures().push_back({"peak memory, store open and exportAll to a file",
                         format("%.0f MB", peakMb), format("%.0f MB file", fileMb), peakMb / fileMb,
                         1.5, "growth of VmHWM from before the open to the end of the exports"});
    fs::remove(out);
    fs::remove(plain);
}
BENCHMARK(BM_ExportAllToFile)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// The longest the event loop goes without turning while it watches (a 1 ms ticker).
class StallWatch {
public:
    StallWatch() {
        m_ticker.setInterval(1);
        QObject::connect(&m_ticker, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, static_cast<double>(m_sinceTurn.nsecsElapsed()) / 1e9);
            m_sinceTurn.restart();
        });
        m_sinceTurn.start();
        m_ticker.start();
    }
    // In seconds.
    double longest() const { return m_longest; }

private:
    QElapsedTimer m_sinceTurn;
    QTimer m_ticker;
    double m_longest = 0;
};

// Db::importAll of the whole shop into a database that holds it already, as a restore over a
// device's data does, against Db::exportAll of the same data to a file, alternated in the same
// run; and the UI thread's share of the same import in the background.
void BM_ImportAll(benchmark::State& state) {
    Db::open(qpath(scratchCopy(paths().fixture, "import-source.db")));
    const Record doc = Db::exportAll();
    const fs::path out = paths().scratch("import-export.json");
    std::vector<double> times, exports;
    for (auto _ : state) {
        Db::open(qpath(scratchCopy(paths().fixture, "import.db")));
        auto start = Stopwatch::now();
        Db::exportAll(qpath(out));
        exports.push_back(secondsSince(start));
        start = Stopwatch::now();
        Db::importAll(doc);
        times.push_back(secondsSince(start));
        state.SetIterationTime(times.back());
    }
    fs::remove(out);
    const double ms = median(times) * 1e3;
    const double exportMs = median(exports) * 1e3;
    state.counters["ms"] = ms;
    state.counters["export_ms"] = exportMs;
    figures().push_back({"Db::importAll of the fixture", format("%.0f ms", ms),
                         format("%.0f ms", exportMs), ms / exportMs, 2.0,
                         "replacing every record (the new file read back, written beside the old "
                         "one, synced and renamed over it) vs Db::exportAll of the same data to a "
                         "file; medians of " +
                             std::to_string(times.size()) + " runs, each beside its export"});
}
BENCHMARK(BM_ImportAll)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same import through importAllInBackground: the longest the event loop went without
// turning while it ran, against the whole import.
void BM_ImportInBackground(benchmark::State& state) {
    Db::open(qpath(scratchCopy(paths().fixture, "import-source.db")));
    const Record doc = Db::exportAll();
    std::vector<double> stalls, totals;
    for (auto _ : state) {
        Db::open(qpath(scratchCopy(paths().fixture, "import.db")));
        Record copy = doc;
        const auto start = Stopwatch::now();
        double longest = 0;
        {
            const StallWatch watch;
            QCoro::waitFor(Db::importAllInBackground(std::move(copy)));
            longest = watch.longest();
        }
        totals.push_back(secondsSince(start));
        stalls.push_back(longest);
        state.SetIterationTime(longest);
    }
    const double stallMs = median(stalls) * 1e3;
    const double totalMs = median(totals) * 1e3;
    state.counters["longest_stall_ms"] = stallMs;
    state.counters["import_ms"] = totalMs;
    figures().push_back({"importAll in the background, UI thread", format("%.1f ms", stallMs),
                         format("%.0f ms import", totalMs), stallMs / totalMs, std::nullopt,
                         "the event loop's longest pause while the import ran (1 ms ticker; the "
                         "document handed over, freed on the worker); medians of " +
                             std::to_string(stalls.size()) + " imports"});
}
BENCHMARK(BM_ImportInBackground)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// The UI thread's share of a data-folder save: the call until the work moves to the worker,
// and the longest the event loop went without turning while the save ran, against the whole
// save's duration.
void BM_DataFolderSave(benchmark::State& state) {
    Db::open(qpath(scratchCopy(paths().fixture, "vault.db")));
    const fs::path folder = paths().scratch("vault-folder");
    fs::remove_all(folder);
    Vault::start(qpath(folder));
    if (Vault::turnOn()) {
        state.SkipWithError("could not turn the data folder on");
        return;
    }
    std::vector<double> calls, stalls, totals;
    for (auto _ : state) {
        const auto start = Stopwatch::now();
        auto saving = Vault::saveNow();
        calls.push_back(secondsSince(start));
        double longest = 0;
        {
            const StallWatch watch;
            QCoro::waitFor(std::move(saving));
            longest = watch.longest();
        }
        totals.push_back(secondsSince(start));
        stalls.push_back(longest);
        state.SetIterationTime(calls.back());
        if (Vault::lastError()) state.SkipWithError(Vault::lastError()->toStdString().c_str());
    }
    fs::remove_all(folder);
    const double callMs = median(calls) * 1e3;
    const double stallMs = median(stalls) * 1e3;
    const double totalMs = median(totals) * 1e3;
    state.counters["call_ms"] = callMs;
    state.counters["longest_stall_ms"] = stallMs;
    state.counters["save_ms"] = totalMs;
    figures().push_back(
        {"data-folder save, UI thread", format("%.1f ms", callMs), format("%.0f ms save", totalMs),
         callMs / totalMs, std::nullopt,
         format("saveNow() returned after %.1f ms; ", callMs) +
             format("the event loop's longest pause during the save was %.1f ms", stallMs) +
             " (1 ms ticker); the whole save took " + format("%.0f ms", totalMs) + "; medians of " +
             std::to_string(calls.size()) + " saves"});
}
BENCHMARK(BM_DataFolderSave)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

double scaleFromEnvironment() {
    const char* text = std::getenv("ZELMAR_BENCH_SCALE");
    const double scale = text ? std::atof(text) : 1.0;
    return scale > 0 ? scale : 1.0;
}

}  // namespace

int main(int argc, char** argv) {
    // The data-folder save waits for its worker through the event loop.
    QCoreApplication app(argc, argv);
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
            fs::remove_all(scratch);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zelmar-bench: %s\n", e.what());
        return 1;
    }
    benchmark::Shutdown();
    printSummary();
    return 0;
}
