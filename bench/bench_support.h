// What the benchmark suites share: where fixtures and scratch copies live, timing helpers, the
// plain-file baseline of a commit, and the figures of the summary table.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <QString>

namespace bench {

namespace fs = std::filesystem;
// A monotonic timer for durations; the shop's "now" (clock.h) plays no part in measuring.
using Stopwatch = std::chrono::steady_clock;

struct Paths {
    fs::path dir;      // fixtures and the bench's scratch copies
    fs::path fixture;  // the five-year shop
    fs::path small;    // a shop of a hundredth the size, for the commit figure
    std::vector<fs::path> scratches;
    fs::path scratch(const char* name);
};

Paths& paths();
QString qpath(const fs::path& path);

// A private copy that the store may open for writing; the fixture itself stays untouched.
// Synced to the disk, and removed when the run ends.
fs::path scratchCopy(const fs::path& from, const char* name);

double secondsSince(Stopwatch::time_point start);
double median(std::vector<double> values);
double mean(const std::vector<double>& values);
// The median of the values times `scale`, also shown as the named counter.
double medianCounter(benchmark::State& state, const char* counter,
                     const std::vector<double>& values, double scale);
std::string format(const char* pattern, double value);
// Writes all of data to the file descriptor; false when a write fails.
bool writeAll(int fd, const std::string& data);

// The baseline of a commit: writing the very bytes it appended to the database file to a plain
// file with one fsync. A commit that rewrote the file (no obsolete lines left) reuses the bytes
// of the commit before.
class PlainAppend {
public:
    explicit PlainAppend(const char* scratchName);
    // The same appends to a copy of `sizedLike`, on disk before the first: a sync of a file as
    // big as the store's costs a little more than that of a small fresh file.
    PlainAppend(const char* scratchName, const fs::path& sizedLike);
    ~PlainAppend();
    PlainAppend(const PlainAppend&) = delete;
    PlainAppend& operator=(const PlainAppend&) = delete;

    // After a commit that started at byte `before` of the open database file at `dbPath`.
    // Returns false when the bytes could not be read or written.
    bool measure(const fs::path& dbPath, std::int64_t before);
    // Appends the bytes another one measured last (or this one's own last bytes) once more.
    bool repeat(const PlainAppend& other);
    bool repeat() { return repeat(*this); }

    const std::vector<double>& times() const { return m_times; }
    std::size_t bytes() const { return m_appended.size(); }
    int rewrites() const { return m_rewrites; }

private:
    bool append(const std::string& bytes);

    int m_fd;
    std::string m_appended;
    std::vector<double> m_times;
    int m_rewrites = 0;
};

struct Figure {
    std::string name;
    std::string value;
    std::string baseline;
    std::optional<double> ratio;
    std::optional<double> target;
    std::string note;
};

std::vector<Figure>& figures();

// Counters and the summary figure of a commit benchmark: the median commit beside the median
// plain append of the same bytes.
void reportCommit(benchmark::State& state, const std::string& name,
                  const std::vector<double>& commits, const PlainAppend& plain,
                  std::optional<double> target, const std::string& over);

}  // namespace bench
