// Database commands of zelmar-cli. Stats and check only read the file; compact rewrites it.
#include "db_commands.h"

#include "backup_commands.h"
#include "errors.h"

#include <iomanip>
#include <map>

#include <QFileInfo>

#include "doc_commands.h"
#include "sales/credit_notes.h"
#include "sales/sales.h"
#include "store/db.h"
#include "store/db_file.h"
#include "store/settings.h"

namespace cli {

namespace {

constexpr const char* usage =
    "Usage: zelmar-cli db stats [FILE]    records per store, lines, obsolete lines, bytes\n"
    "       zelmar-cli db check [FILE]    exit 0 when the file is sound, 1 with its problems\n"
    "       zelmar-cli db compact [FILE]  rewrite the file with one line per record\n"
    "       zelmar-cli db path            where this user's database is kept\n"
    "       zelmar-cli backup export DB FILE.json\n"
    "       zelmar-cli backup import DB FILE.json\n"
    "FILE defaults to this user's database.\n"
    "Documents from a database file DB:\n";

std::unique_ptr<RecordFile> openForReading(const std::string& path, std::ostream& err) {
    try {
        return RecordFile::open(QString::fromStdString(path), RecordFile::Mode::ReadOnly);
    } catch (const OpenError& e) {
        err << e.message().toStdString() << "\n";
        return nullptr;
    }
}

// Fields without which a record of a store can't serve its screens.
const std::map<std::string, std::vector<const char*>>& expectedFields() {
    static const std::map<std::string, std::vector<const char*>> fields{
        {"users", {"username"}},
        {"products", {"name"}},
        {"variants", {"productId"}},
        {"suppliers", {"name"}},
        {"sales", {"invoiceNo", "date", "items"}},
        {"purchases", {"date", "items"}},
        {"expenses", {"date", "amount"}},
        {"general_purchases", {"date", "amount"}},
        {"trash", {"kind", "at", "items"}},
        {"orders", {"status"}},
        {"credit_notes", {"creditNoteNo", "date", "saleId", "items"}},
        {"outbox", {"t", "n"}},
    };
    return fields;
}

std::vector<std::string> contentProblems(const RecordFile& file, std::vector<std::string>& notes) {
    std::vector<std::string> problems;
    for (const auto& [store, data] : file.stores()) {
        if (data.records.empty()) continue;
        if (store == "meta") {
            for (const char* key : {"settings", "sync"}) {
                const auto value = file.find("meta", Key{std::string(key)});
                if (value && !value->is_object())
                    problems.push_back(std::string("meta \"") + key + "\" is not a map");
            }
            continue;
        }
        const auto expected = expectedFields().find(store);
        if (expected == expectedFields().end()) {
            notes.push_back("store \"" + store + "\" (" + std::to_string(data.records.size()) +
                            " records) is not used by this program; it is kept as it is");
            continue;
        }
        for (const auto& [key, value] : data.records) {
            const std::string where = store + " " + keyText(key);
            if (!value.is_object()) {
                problems.push_back(where + " is not a map");
                continue;
            }
            std::string missing;
            for (const char* field : expected->second)
                if (!value.contains(field))
                    missing += std::string(missing.empty() ? "" : ", ") + field;
            if (!missing.empty()) problems.push_back(where + " lacks " + missing);
        }
    }
    return problems;
}

// Records of a numbered series that share a number, and a counter behind this device's numbers:
// either means the next one could be given a number that is already on paper.
std::vector<std::string> numberProblems(const RecordFile& file, const std::string& store,
                                        const char* field, const std::string& counter,
                                        const std::string& lead, const std::string& what) {
    std::vector<std::string> problems;
    const StoreData* data = file.store(store);
    if (!data) return problems;
    std::map<std::string, std::vector<Key>> byNumber;
    std::int64_t highest = 0;
    std::string highestNo;
    for (const auto& [key, value] : data->records) {
        if (!value.is_object()) continue;
        const std::string number = utf8(textField(value, field));
        if (number.empty()) continue;
        byNumber[number].push_back(key);
        if (const auto n = Db::invoiceSerial(number, lead); n && *n > highest) {
            highest = *n;
            highestNo = number;
        }
    }
    for (const auto& [number, keys] : byNumber) {
        if (keys.size() < 2) continue;
        std::string which;
        for (const Key& key : keys)
            which += (which.empty() ? "" : ", ") + keyText(key);
        problems.push_back(store + " " + which + " share the " + what + " number " + number);
    }
    const auto stored = file.find("meta", Key{counter});
    const std::int64_t count = stored ? wholeNumber(*stored).value_or(0) : 0;
    if (count < highest)
        problems.push_back("meta \"" + counter + "\" is " + std::to_string(count) +
                           ", behind this device's " + what + " " + highestNo);
    return problems;
}

std::vector<std::string> seriesProblems(const RecordFile& file) {
    const auto settings = file.find("meta", Key{std::string("settings")});
    const auto sync = file.find("meta", Key{std::string("sync")});
    const Record prefix = settings && settings->is_object() && settings->contains("invoicePrefix")
                              ? (*settings)["invoicePrefix"]
                              : Db::defaultSettings()["invoicePrefix"];
    const std::int64_t device =
        (sync && sync->is_object() ? wholeNumber(sync->value("device", Record())) : std::nullopt)
            .value_or(0);
    auto problems = numberProblems(file, "sales", "invoiceNo", "counter_invoice",
                                   Db::invoiceLead(utf8(textOf(prefix)), device), "bill");
    for (auto& p : numberProblems(file, "credit_notes", "creditNoteNo", "counter_creditNote",
                                  Db::invoiceLead("CN-", device), "credit note"))
        problems.push_back(std::move(p));
    return problems;
}

// Credit notes that, together, give back more pieces of a bill's line than it sold (two devices
// returned the same pieces before they synced), or stand against a bill that is not stored.
std::vector<std::string> returnProblems(const RecordFile& file) {
    std::vector<std::string> problems;
    const StoreData* notes = file.store("credit_notes");
    if (!notes) return problems;
    std::map<std::int64_t, std::vector<Record>> bySale;
    for (const auto& [key, value] : notes->records) {
        if (!value.is_object()) continue;
        const auto saleId = wholeNumber(value.value("saleId", Record()));
        if (!saleId) continue;
        bySale[*saleId].push_back(value);
    }
    for (const auto& [saleId, saleNotes] : bySale) {
        const auto sale = file.find("sales", Key{saleId});
        if (!sale || !sale->is_object()) {
            for (const Record& note : saleNotes)
                problems.push_back("credit note " + utf8(textField(note, "creditNoteNo")) +
                                   " is against bill " + utf8(textField(note, "invoiceNo")) +
                                   " (sales " + std::to_string(saleId) + "), which is not stored");
            continue;
        }
        for (const Db::OverReturn& over :
             Db::overReturns(Db::withId(Key{saleId}, *sale), saleNotes))
            problems.push_back(utf8(over.text()));
    }
    return problems;
}

// Credit notes that pay for more than one bill: two devices spent the same note on exchange
// bills before they synced.
std::vector<std::string> spendProblems(const RecordFile& file) {
    std::vector<std::string> problems;
    const StoreData* sales = file.store("sales");
    if (!sales) return problems;
    std::map<std::int64_t, std::vector<std::string>> billsByNote;
    std::map<std::int64_t, std::string> numbers;
    for (const auto& [key, value] : sales->records) {
        if (!value.is_object()) continue;
        const auto note = wholeNumber(value.value("creditNoteId", Record()));
        if (!note) continue;
        billsByNote[*note].push_back(utf8(textField(value, "invoiceNo")));
        numbers[*note] = utf8(textField(value, "creditNoteNo"));
    }
    for (const auto& [note, bills] : billsByNote) {
        if (bills.size() < 2) continue;
        std::string which;
        for (const std::string& bill : bills)
            which += (which.empty() ? "" : ", ") + bill;
        problems.push_back("credit note " + numbers[note] + " pays for " +
                           std::to_string(bills.size()) + " bills: " + which);
    }
    return problems;
}

}  // namespace

int dbStats(const std::string& path, std::ostream& out, std::ostream& err) {
    const auto file = openForReading(path, err);
    if (!file) return 2;
    out << "File: " << file->path().toStdString() << "\n";
    std::int64_t total = 0;
    for (const auto& [store, data] : file->stores()) {
        if (data.records.empty()) continue;
        out << "  " << std::left << std::setw(20) << (store.empty() ? "(default)" : store)
            << std::right << std::setw(10) << data.records.size() << "\n";
        total += static_cast<std::int64_t>(data.records.size());
    }
    out << "Records: " << total << "\n"
        << "Lines: " << file->lineCount() << "\n"
        << "Obsolete lines: " << file->obsoleteCount() << "\n"
        << "Bytes: " << file->byteCount() << "\n";
    if (!file->problems().empty())
        out << "Problems: " << file->problems().size() << " (run zelmar-cli db check)\n";
    return 0;
}

int dbCheck(const std::string& path, std::ostream& out, std::ostream& err) {
    const auto file = openForReading(path, err);
    if (!file) return 2;
    std::vector<std::string> problems;
    for (const FileProblem& p : file->problems())
        problems.push_back(p.text.toStdString());
    std::vector<std::string> notes;
    for (auto& p : contentProblems(*file, notes))
        problems.push_back(std::move(p));
    for (auto& p : seriesProblems(*file))
        problems.push_back(std::move(p));
    for (auto& p : returnProblems(*file))
        problems.push_back(std::move(p));
    for (auto& p : spendProblems(*file))
        problems.push_back(std::move(p));
    for (const auto& note : notes)
        out << "Note: " << note << "\n";
    if (problems.empty()) {
        out << file->path().toStdString() << ": sound (" << file->lineCount() << " lines)\n";
        return 0;
    }
    out << file->path().toStdString() << ": " << problems.size()
        << (problems.size() == 1 ? " problem" : " problems") << "\n";
    for (const auto& p : problems)
        out << "  - " << p << "\n";
    return 1;
}

int dbCompact(const std::string& path, std::ostream& out, std::ostream& err) {
    const QFileInfo info(QString::fromStdString(path));
    if (!info.isFile()) {
        err << "There is no database file at " << path << "\n";
        return 2;
    }
    try {
        const auto before = info.size();
        auto file = RecordFile::open(info.filePath());
        file->compact();
        out << "Compacted " << file->path().toStdString() << ": " << before << " -> "
            << file->byteCount() << " bytes, " << file->lineCount() << " lines\n";
        if (file->unreadableCount() > 0)
            out << "Unreadable lines were set aside in " << file->path().toStdString()
                << ".unreadable\n";
        return 0;
    } catch (const std::exception& e) {
        err << failureText(e, QStringLiteral("Could not compact %1").arg(info.filePath()))
                   .toStdString()
            << "\n";
        return 2;
    }
}

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (!args.empty() && args[0] == "backup") return runBackup(args, out, err);
    if (!args.empty() && isDocCommand(args[0])) return runDocCommand(args, out, err);
    if (args.size() < 2 || args.size() > 3 || args[0] != "db") {
        err << usage << docUsage;
        return 2;
    }
    if (args[1] == "path" && args.size() == 2) {
        out << Db::defaultPath().toStdString() << "\n";
        return 0;
    }
    const std::string path = args.size() == 3 ? args[2] : Db::defaultPath().toStdString();
    if (args[1] == "stats") return dbStats(path, out, err);
    if (args[1] == "check") return dbCheck(path, out, err);
    if (args[1] == "compact") return dbCompact(path, out, err);
    err << usage << docUsage;
    return 2;
}

}  // namespace cli
