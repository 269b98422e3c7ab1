// Shared benchmark helpers.
#include "bench_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "store/db.h"
#include "store/db_file.h"

namespace bench {

// Repeats write() because one call may accept only part of the buffer: of 5000 bytes with 3000
// taken, the next call starts at offset 3000 for the remaining 2000. Empty data succeeds without a
// call.
bool writeAll(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Only names the path and records it for removal at the end of main; creating the file is up to
// the caller.
fs::path Paths::scratch(const char* name) {
    scratches.push_back(dir / name);
    return scratches.back();
}

Paths& paths() {
    static Paths p;
    return p;
}

QString qpath(const fs::path& path) {
    return QString::fromStdString(path.string());
}

fs::path scratchCopy(const fs::path& from, const char* name) {
    const fs::path to = paths().scratch(name);
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    // On the disk before anything is measured: the copy's pages written back meanwhile would
    // slow whatever writes or syncs next.
    const int fd = ::open(to.c_str(), O_WRONLY);
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0) ::close(fd);
    if (!synced) throw std::runtime_error("could not sync " + to.string());
    return to;
}

double secondsSince(Stopwatch::time_point start) {
    return std::chrono::duration<double>(Stopwatch::now() - start).count();
}

// Takes the values by copy, so sorting leaves the caller's measuring order alone. The values 4, 1,
// 3, 2 sort to 1, 2, 3, 4 and give (2 + 3) / 2 = 2.5; no values give 0.
double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

double mean(const std::vector<double>& values) {
    double sum = 0;
    for (double v : values)
        sum += v;
    return values.empty() ? 0 : sum / static_cast<double>(values.size());
}

double medianCounter(benchmark::State& state, const char* counter,
                     const std::vector<double>& values, double scale) {
    const double value = median(values) * scale;
    state.counters[counter] = value;
    return value;
}

// The pattern must consume exactly one double, and text beyond 63 characters is cut off.
std::string format(const char* pattern, double value) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

PlainAppend::PlainAppend(const char* scratchName)
    : m_fd(::open(paths().scratch(scratchName).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND,
                  0644)) {}

PlainAppend::PlainAppend(const char* scratchName, const fs::path& sizedLike) : m_fd(-1) {
    const fs::path copy = scratchCopy(sizedLike, scratchName);
    // Opened without O_TRUNC, so the appends land behind the copied content and the file keeps its
    // size.
    m_fd = ::open(copy.c_str(), O_WRONLY | O_APPEND);
    if (m_fd >= 0 && ::fsync(m_fd) != 0) {
        ::close(m_fd);
        // append() takes -1 as not open and returns false, and the destructor does not close the
        // descriptor a second time.
        m_fd = -1;
    }
}

PlainAppend::~PlainAppend() {
    if (m_fd >= 0) ::close(m_fd);
}

// Must follow the one commit that began at `before`: with `before` at 10000 and 11200 bytes in the
// file now, it reads the 1200 bytes at offset 10000 and appends them to the plain file.
bool PlainAppend::measure(const fs::path& dbPath, std::int64_t before) {
    // The file is opened afresh each time, as a rewrite replaces it.
    if (Db::file().obsoleteCount() == 0) {
        ++m_rewrites;
    } else {
        m_appended.resize(static_cast<std::size_t>(Db::file().byteCount() - before));
        const int readFd = ::open(dbPath.c_str(), O_RDONLY);
        const bool read = readFd >= 0 && ::pread(readFd, m_appended.data(), m_appended.size(),
                                                 before) == static_cast<ssize_t>(m_appended.size());
        if (readFd >= 0) ::close(readFd);
        if (!read) return false;
    }
    return append(m_appended);
}

bool PlainAppend::repeat(const PlainAppend& other) {
    return append(other.m_appended);
}

bool PlainAppend::append(const std::string& bytes) {
    // Reached when the first commit measured was a rewrite: there are no earlier bytes to reuse,
    // so no time is recorded and times() ends up shorter than the list of commits.
    if (bytes.empty()) return true;
    const auto start = Stopwatch::now();
    if (m_fd < 0 || !writeAll(m_fd, bytes) || ::fsync(m_fd) != 0) return false;
    m_times.push_back(secondsSince(start));
    // Kept so that another PlainAppend can repeat these bytes and bytes() can report their size.
    // When measure() calls, this assigns the string to itself, which changes nothing.
    m_appended = bytes;
    return true;
}

std::vector<Figure>& figures() {
    static std::vector<Figure> f;
    return f;
}

void reportCommit(benchmark::State& state, const std::string& name,
                  const std::vector<double>& commits, const PlainAppend& plain,
                  std::optional<double> target, const std::string& over) {
    // Times arrive in seconds: a median commit of 0.00045 s against a plain append of 0.0003 s
    // gives 450 us, 300 us and a ratio of 1.5.
    const double billUs = median(commits) * 1e6;
    const double plainUs = median(plain.times()) * 1e6;
    state.counters["bill_us"] = billUs;
    state.counters["plain_us"] = plainUs;
    state.counters["ratio"] = billUs / plainUs;
    state.counters["bill_mean_us"] = mean(commits) * 1e6;
    state.counters["plain_mean_us"] = mean(plain.times()) * 1e6;
    state.counters["bytes"] = static_cast<double>(plain.bytes());
    state.counters["rewrites"] = plain.rewrites();
    figures().push_back(
        {name, format("%.0f us", billUs), format("%.0f us", plainUs), billUs / plainUs, target,
         over + std::to_string(commits.size()) + " bills of " + std::to_string(plain.bytes()) +
             " bytes vs write+fsync of the same bytes to a plain file; medians "
             "(means " +
             format("%.0f", mean(commits) * 1e6) + " us vs " +
             format("%.0f", mean(plain.times()) * 1e6) + " us); " +
             std::to_string(plain.rewrites()) + " commits rewrote the file"});
}

}  // namespace bench
