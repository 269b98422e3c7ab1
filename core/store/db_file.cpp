// The database file: opening it (and repairing what open found), finding records and the
// candidates of an indexed field, and appending a transaction crash-safely before applying it.
#include "store/db_file.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <future>
#include <limits>

#include <simdjson.h>

#include <QDir>
#include <QFileInfo>

#include "errors.h"
#include "store/file_io.h"
#include "store/line_reader.h"
#include "store/rewrite.h"

using namespace fileio;
using lines::appendStorePart;
using lines::fieldValuesOf;
using lines::fieldValuesOfValue;
using lines::markerKey;

namespace {

// Appends the line of one change to `out`; for a new value, gives where its text starts.
std::size_t appendLine(std::string& out, const Change& change) {
    out += "{\"key\":";
    appendDump(out, keyToJson(change.key));
    std::size_t valueAt = 0;
    if (change.value) {
        appendStorePart(out, change.store);
        out += ",\"value\":";
        valueAt = out.size();
        // Written straight into the line, as dump() writes it, without a text of its own first.
        appendDump(out, *change.value);
    } else {
        out += ",\"deleted\":true";
        appendStorePart(out, change.store);
    }
    out += "}\n";
    return valueAt;
}

}  // namespace

// --- stores ----------------------------------------------------------------------------------

StoredRecords::iterator StoredRecords::begin() const {
    return iterator(m_data.entries.data());
}
StoredRecords::iterator StoredRecords::end() const {
    return iterator(m_data.entries.data() + m_data.entries.size());
}
std::size_t StoredRecords::size() const {
    return m_data.entries.size();
}
StoredRecords::operator std::map<Key, Record>() const {
    std::map<Key, Record> all;
    for (const auto& entry : m_data.entries)
        all.emplace_hint(all.end(), entry.key, parseStored(entry.text));
    return all;
}

namespace {

// The order of the index, as std::variant's: numbers before texts, then by value.
int compareValues(const IndexValue& a, const IndexValue& b) {
    if (a.index() != b.index()) return a.index() < b.index() ? -1 : 1;
    if (const auto* x = std::get_if<double>(&a)) {
        const double y = std::get<double>(b);
        return *x < y ? -1 : (y < *x ? 1 : 0);
    }
    return std::get<std::string>(a).compare(std::get<std::string>(b));
}

int compareItems(const FieldIndex::Listed& a, const FieldIndex::Item& b) {
    if (const int c = compareValues(a.value, b.first)) return c;
    // Whole-number keys come before texts.
    const auto* n = std::get_if<std::int64_t>(&b.second);
    if (!n) return -1;
    return a.key < *n ? -1 : (*n < a.key ? 1 : 0);
}

bool listedBefore(const FieldIndex::Listed& a, const FieldIndex::Listed& b) {
    const int c = compareValues(a.value, b.value);
    return c < 0 || (c == 0 && a.key < b.key);
}

// std::sort of a long list in four pieces on threads of their own, merged after. Where no thread
// can be started, a piece is sorted here instead.
template <typename It, typename Less>
void sortInPieces(It first, It last, Less less) {
    const auto n = last - first;
    if (n < (1 << 15)) {
        std::sort(first, last, less);
        return;
    }
    const It b = first + n / 4, c = first + n / 2, d = first + 3 * (n / 4);
    constexpr auto policy = std::launch::async | std::launch::deferred;
    auto sortRange = [less](It from, It to) { std::sort(from, to, less); };
    auto second = std::async(policy, sortRange, b, c);
    auto third = std::async(policy, sortRange, c, d);
    auto fourth = std::async(policy, sortRange, d, last);
    std::sort(first, b, less);
    second.get();
    third.get();
    fourth.get();
    auto upper = std::async(policy, [=] { std::inplace_merge(c, d, last, less); });
    std::inplace_merge(first, b, c, less);
    upper.get();
    std::inplace_merge(first, c, last, less);
}

}  // namespace

void FieldIndex::insert(Item item) {
    // An item taken out of the list comes back to it.
    if (removed.erase(item) > 0) return;
    added.insert(std::move(item));
}

void FieldIndex::erase(const Item& item) {
    if (added.erase(item) > 0) return;
    removed.insert(item);
}

template <typename Visit>
void FieldIndex::visitRange(const std::optional<IndexValue>& lowest,
                            const std::optional<IndexValue>& highest, Visit visit) const {
    const Item from{lowest.value_or(IndexValue{}), Key{std::numeric_limits<std::int64_t>::min()}};
    auto it = sorted.begin();
    if (lowest)
        it = std::lower_bound(
            sorted.begin(), sorted.end(), *lowest,
            [](const Listed& l, const IndexValue& v) { return compareValues(l.value, v) < 0; });
    auto gone = lowest ? removed.lower_bound(from) : removed.begin();
    for (; it != sorted.end() && !(highest && compareValues(*highest, it->value) < 0); ++it) {
        while (gone != removed.end() && compareItems(*it, *gone) > 0)
            ++gone;
        if (gone != removed.end() && compareItems(*it, *gone) == 0) continue;
        visit(Key{it->key});
    }
    for (auto a = lowest ? added.lower_bound(from) : added.begin();
         a != added.end() && !(highest && *highest < a->first); ++a)
        visit(a->second);
}

void FieldIndex::loadItem(IndexValue value, const Key& key) {
    if (const auto* n = std::get_if<std::int64_t>(&key))
        sorted.push_back({std::move(value), *n});
    else
        added.insert({std::move(value), key});
}

void FieldIndex::dropAtLoad(const IndexValue& value, const Key& key) {
    if (const auto* n = std::get_if<std::int64_t>(&key))
        dropped.push_back({value, *n});
    else
        added.erase({value, key});
}

void FieldIndex::finishLoad() {
    // Bills come in the order of their days, so the list of days is most often sorted already.
    if (!std::is_sorted(sorted.begin(), sorted.end(), listedBefore))
        sortInPieces(sorted.begin(), sorted.end(), listedBefore);
    if (!dropped.empty()) {
        // One item out per item dropped: a record put twice with the same value is in twice.
        std::sort(dropped.begin(), dropped.end(), listedBefore);
        std::vector<Listed> kept;
        kept.reserve(sorted.size());
        std::set_difference(sorted.begin(), sorted.end(), dropped.begin(), dropped.end(),
                            std::back_inserter(kept), listedBefore);
        sorted = std::move(kept);
        dropped = std::vector<Listed>();
    }
    sorted.shrink_to_fit();
}

const StoredEntry* StoreData::find(const Key& key) const {
    const auto it = std::lower_bound(entries.begin(), entries.end(), key,
                                     [](const StoredEntry& e, const Key& k) { return e.key < k; });
    return it != entries.end() && it->key == key ? &*it : nullptr;
}

const std::array<std::string, indexedFieldCount>& RecordFile::indexedFields() {
    static const std::array<std::string, indexedFieldCount> fields{"date", "productId", "barcode",
                                                                   "invoiceNo"};
    return fields;
}

RecordFile::RecordFile() = default;

std::unique_ptr<RecordFile> RecordFile::open(const QString& path, Mode mode) {
    std::unique_ptr<RecordFile> file(new RecordFile);
    file->m_path = QFileInfo(path).absoluteFilePath();
    file->m_mode = mode;
    const QFileInfo info(file->m_path);
    if (info.exists() && !info.isFile())
        throw OpenError(QStringLiteral("%1 is not a file").arg(path).toStdString());
    if (!info.exists() && mode == Mode::ReadOnly)
        throw OpenError(QStringLiteral("There is no database file at %1").arg(path).toStdString());
    if (mode == Mode::ReadWrite) {
        if (!QDir().mkpath(info.absolutePath()))
            throw OpenError(QStringLiteral("Could not make the folder %1")
                                .arg(info.absolutePath())
                                .toStdString());
        // Before anything is read: what a writer reads must be what no one else changes.
        file->takeLock();
        if (!QFileInfo::exists(file->m_path)) {
            file->writeFresh();
            return file;
        }
    }

    std::ifstream in(QFile::encodeName(file->m_path).constData(), std::ios::binary);
    if (!in)
        throw OpenError(
            describe(QStringLiteral("Could not read %1").arg(path), systemError()).toStdString());
    // simdjson reads a little past the end of what it parses.
    const auto capacity = static_cast<std::size_t>(QFileInfo(file->m_path).size());
    file->m_content.reset(new char[capacity + simdjson::SIMDJSON_PADDING]);
    in.read(file->m_content.get(), static_cast<std::streamsize>(capacity));
    const auto size = static_cast<std::size_t>(in.gcount());
    std::memset(file->m_content.get() + size, 0, capacity + simdjson::SIMDJSON_PADDING - size);
    if (in.bad()) throw OpenError(QStringLiteral("Could not read %1").arg(path).toStdString());
    file->m_bytes = static_cast<std::int64_t>(size);

    if (size == 0) {
        if (mode == Mode::ReadWrite)
            file->writeFresh();
        else
            file->m_problems.push_back({1, QStringLiteral("the file is empty: no header line")});
        return file;
    }
    file->load(file->m_content.get(), size);
    if (mode == Mode::ReadWrite) file->repairAfterLoad();
    file->m_published = file->m_bytes;
    return file;
}

RecordFile::~RecordFile() {
    release();
}

void RecordFile::release() {
    cancelRewrite();
    if (m_closer.joinable()) m_closer.join();
    if (m_fd >= 0) closeFile(m_fd);
    m_fd = -1;
    if (m_lockFd >= 0) closeFile(m_lockFd);
    m_lockFd = -1;
    m_mode = Mode::ReadOnly;
}

void RecordFile::takeLock() {
    // A lock file of its own, never renamed: the database file itself is replaced by every
    // rewrite, and a lock on the replaced file would guard nothing.
    bool busy = false;
    m_lockFd = lockFile(m_path + QStringLiteral(".lock"), busy);
    if (m_lockFd >= 0) return;
    if (busy)
        throw OpenError(
            QStringLiteral("The database %1 is open in ZELMAR or another program. Close it first.")
                .arg(m_path)
                .toStdString());
    throw OpenError(
        describe(QStringLiteral("Could not lock %1 for writing").arg(m_path), systemError())
            .toStdString());
}

const StoreData* RecordFile::store(const std::string& name) const {
    const auto it = m_stores.find(name);
    return it == m_stores.end() ? nullptr : &it->second;
}

std::optional<Record> RecordFile::find(const std::string& store, const Key& key) const {
    const StoreData* data = this->store(store);
    if (!data) return std::nullopt;
    const StoredEntry* entry = data->find(key);
    if (!entry) return std::nullopt;
    return parseStored(entry->text);
}

std::optional<std::vector<Key>> RecordFile::candidates(const std::string& store,
                                                       const std::string& field,
                                                       const IndexRange& range) const {
    const auto& names = indexedFields();
    if (std::find(names.begin(), names.end(), field) == names.end()) return std::nullopt;
    std::vector<Key> keys;
    const StoreData* data = this->store(store);
    if (!data) return keys;
    const auto index = data->indexes.find(field);
    if (index == data->indexes.end()) return keys;
    index->second.visitRange(range.lowest, range.highest,
                             [&](const Key& key) { keys.push_back(key); });
    keys.insert(keys.end(), index->second.always.begin(), index->second.always.end());
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

StoredText RecordFile::keep(std::string text) {
    m_kept.push_back(std::make_unique<std::string>(std::move(text)));
    const std::string& kept = *m_kept.back();
    return StoredText{kept.data(), static_cast<std::uint32_t>(kept.size()), true, false};
}

void RecordFile::apply(const std::string& store, const Key& key, const StoredText* text,
                       const FieldValues& fields) {
    // Lines of one store mostly follow each other.
    if (!m_lastStore || m_lastStoreName != store) {
        m_lastStore = &m_stores[store];
        m_lastStoreName = store;
    }
    StoreData& data = *m_lastStore;
    auto& entries = data.entries;
    auto it = entries.end();
    if (entries.empty() || entries.back().key < key)
        it = entries.end();
    else
        it = std::lower_bound(entries.begin(), entries.end(), key,
                              [](const StoredEntry& e, const Key& k) { return e.key < k; });
    const bool live = it != entries.end() && it->key == key;
    const bool seen = live || data.deleted.count(key) > 0;
    ++m_lines;
    if (seen) ++m_obsolete;
    if (const auto* n = std::get_if<std::int64_t>(&key))
        data.highestKey = std::max(data.highestKey, *n);
    if (m_rewrite) m_rewrite->note(store, key);

    const auto& names = indexedFields();
    // Fields whose value the new text keeps: their items stay as they are (a stock change
    // leaves a variant's product and barcode alone).
    std::array<bool, indexedFieldCount> kept{};
    if (live && !data.indexes.empty()) {
        const FieldValues old = fieldValuesOf(it->text);
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (old[i].kind == FieldValue::Kind::Absent) continue;
            if (text && fields[i].kind == old[i].kind &&
                (old[i].kind == FieldValue::Kind::Always || fields[i].value == old[i].value)) {
                kept[i] = true;
                continue;
            }
            const auto index = data.indexes.find(names[i]);
            if (index == data.indexes.end()) continue;
            if (old[i].kind != FieldValue::Kind::Value)
                index->second.always.erase(key);
            else if (m_loading)
                index->second.dropAtLoad(old[i].value, key);
            else
                index->second.erase({old[i].value, key});
        }
    }
    if (text) {
        if (live)
            it->text = *text;
        else
            entries.insert(it, StoredEntry{key, *text});
        data.deleted.erase(key);
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (fields[i].kind == FieldValue::Kind::Absent || kept[i]) continue;
            FieldIndex& index = data.indexes[names[i]];
            if (fields[i].kind != FieldValue::Kind::Value)
                index.always.insert(key);
            else if (m_loading)
                index.loadItem(fields[i].value, key);
            else
                index.insert({fields[i].value, key});
        }
    } else {
        if (live) entries.erase(it);
        data.deleted.insert(key);
    }
}

void RecordFile::repairAfterLoad() {
    // Unreadable lines leave the database at the rewrite; keep them beside it so that nothing a
    // user typed is lost for good. Should the mending fail, the copy is taken back, so that the
    // next try sets the lines aside once, not twice.
    const QString aside = m_path + QStringLiteral(".unreadable");
    const QFileInfo before(aside);
    const bool existed = before.exists();
    const auto takeBack = [&] {
        if (!existed) {
            QFile::remove(aside);
            return;
        }
        const int fd = openFile(aside, true);
        if (fd < 0) return;
        truncateFile(fd, before.size());
        closeFile(fd);
    };
    if (!m_unreadable.empty()) {
        const int fd = openFile(aside, true);
        std::string kept;
        for (const auto& line : m_unreadable)
            kept += line + "\n";
        const bool ok = fd >= 0 && writeAll(fd, kept) && syncFile(fd);
        const bool full = !ok && diskFull();
        const std::string why = ok ? std::string() : systemError();
        if (fd >= 0) closeFile(fd);
        if (!ok) {
            takeBack();
            if (full) throw OpenError(noRoomToMend(m_path));
            throw OpenError(
                describe(
                    QStringLiteral("Could not set the unreadable lines of %1 aside").arg(m_path),
                    why)
                    .toStdString());
        }
    }
    if (!m_unreadable.empty() || !m_headerSound) {
        bool replaced = false;
        try {
            compact(replaced);
        } catch (const OpenError&) {
            // Once the new file is in place, the copy is all that is left of those lines.
            if (!replaced && !m_unreadable.empty()) takeBack();
            throw;
        }
        return;
    }
    openForAppend();
    if (m_droppedTailBytes > 0) {
        if (!truncateFile(m_fd, m_goodEnd) || !syncFile(m_fd)) {
            if (diskFull()) throw OpenError(noRoomToMend(m_path));
            throw OpenError(describe(QStringLiteral("Could not repair the end of %1").arg(m_path),
                                     systemError())
                                .toStdString());
        }
        m_bytes = m_goodEnd;
        m_droppedTailBytes = 0;
    }
    m_published = m_bytes;
    maybeRewrite();
}

void RecordFile::openForAppend() {
    if (m_fd >= 0) closeFile(m_fd);
    m_fd = openFile(m_path, true);
    if (m_fd < 0)
        throw OpenError(
            describe(QStringLiteral("Could not open %1 for writing").arg(m_path), systemError())
                .toStdString());
}

void RecordFile::writeFresh() {
    m_stores.clear();
    m_lastStore = nullptr;
    m_lines = m_obsolete = 0;
    compact();
}

void RecordFile::commit(const std::vector<Change>& changes) {
    if (m_mode == Mode::ReadOnly) throw std::logic_error("commit on a read-only database file");
    std::string lines;
    if (changes.size() > 1) {
        Change marker{defaultStore, Key{std::string(markerKey)},
                      Record(static_cast<std::int64_t>(changes.size()))};
        appendLine(lines, marker);
    }
    std::vector<std::pair<std::size_t, std::size_t>> values;  // where each value's text lies
    values.reserve(changes.size());
    for (const auto& change : changes) {
        const std::size_t at = appendLine(lines, change);
        values.emplace_back(at, change.value ? lines.size() - 2 - at : 0);
    }

    const Swap swap = finishRewrite(false, lines);
    if (swap != Swap::SwappedWithLines) {
        if (m_fd < 0)
            throw std::runtime_error("The database file can't be written until it is opened again");
        if (changes.empty()) return;
        ++m_committing;
        const bool written = writeAll(m_fd, lines) && syncFile(m_fd);
        --m_committing;
        if (!written) {
            const std::string why = systemError();
            // Take back a partial append so the next transaction starts on a clean line.
            if (!truncateFile(m_fd, m_bytes)) {
                closeFile(m_fd);
                m_fd = -1;
            }
            throw std::runtime_error("Could not write the database file: " + why);
        }
    }
    m_bytes += static_cast<std::int64_t>(lines.size());
    m_published = m_bytes;

    const StoredText all = keep(std::move(lines));
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const Change& change = changes[i];
        if (!change.value) {
            apply(change.store, change.key, nullptr, {});
            continue;
        }
        const StoredText text{all.data + values[i].first,
                              static_cast<std::uint32_t>(values[i].second), true, false};
        // The value is at hand: no need to read its indexed fields back from the text.
        apply(change.store, change.key, &text, fieldValuesOfValue(*change.value));
    }
    // The commits made during a rewrite can call for the next one at once; it starts with the
    // next commit, so that no commit both swaps the files and copies the record list.
    if (swap == Swap::None) maybeRewrite();
}
