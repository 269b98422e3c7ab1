// zelmar-sync-device: one shop device as a process of its own, for the convergence test. It
// keeps its database in the given file and takes one command per line on stdin, answering each
// with one line on stdout:
//
//   setup PASSWORD | join PASSWORD | sync     "ok" or "error: message"
//   seed PRODUCTS VARIANTS QTY                 a catalogue made before joining
//   act SEED COUNT                             random shop work; answers the stock moves made,
//                                              {"variant id": pieces, ...}
//   url ROOT                                   sync through another service process from now on
//   dump                                       {"records": {...}, "pending": N}
//   quit
#include <iostream>
#include <random>
#include <string>

#include <QCoreApplication>
#include <QCoroTask>

#include "errors.h"
#include "online/sync.h"
#include "shop_moves.h"
#include "store/bin.h"
#include "store/db.h"
#include "store/settings.h"

namespace {

// An empty error stands for success.
struct Outcome {
    QString error;
};

// Turns a thrown error into a plain value, so the caller always gets something to print. The
// task's own result is dropped: only success or the message matters to the reader of stdout.
template <typename T>
QCoro::Task<Outcome> settle(QCoro::Task<T> task) {
    try {
        // Awaited inside the try block, because the task's exception is rethrown at this point.
        co_await std::move(task);
    } catch (const SyncError& e) {
        co_return Outcome{e.message()};
    } catch (const std::exception& e) {
        co_return Outcome{QString::fromUtf8(e.what())};
    }
    co_return Outcome{};
}

// Agrees to replacing the device's data when joining, since no user is there to be asked.
QCoro::Task<bool> yes() {
    co_return true;
}

// The reply of setup, join or sync as one line.
template <typename T>
std::string answer(QCoro::Task<T> task) {
    // Runs the event loop until the task is done, so the next command isn't read before this one
    // has finished.
    const Outcome outcome = QCoro::waitFor(settle(std::move(task)));
    return outcome.error.isEmpty() ? "ok" : "error: " + outcome.error.toStdString();
}

void seed(int products, int variants, int qty) {
    // One transaction for the whole catalogue: "seed 2 3 10" makes 2 products and 6 variants, each
    // with 10 pieces. Every product is put first because its variants need the new id.
    Db::transaction([&](Db::Txn& txn) {
        for (int p = 0; p < products; ++p) {
            const auto productId = Db::put(txn, Db::products, std::nullopt,
                                           Record{{"name", "Product " + std::to_string(p)}});
            for (int v = 0; v < variants; ++v)
                Db::put(txn, Db::variants, std::nullopt,
                        Record{{"productId", productId},
                               {"size", std::to_string(v)},
                               {"mrp", 499},
                               {"qty", qty}});
        }
    });
}

// Random work of the shop: bills, purchases, edits, deletions and restores, settings. Variants
// themselves are never deleted, so every stock move stays countable.
class Work {
public:
    // The generator's sequence is fixed by the C++ standard and pick() uses a plain remainder, so
    // the same seed on the same data makes the same choices on each platform.
    explicit Work(unsigned seed) : m_random(seed) {}

    // Returns the sum of the stock moves per variant, negative where more went out than came in.
    // The convergence test can add these up over the devices to know the right count.
    Record act(int count) {
        for (int i = 0; i < count; ++i)
            step();
        return m_moves;
    }

private:
    // Gives 0 to n − 1, so n must be above 0; any() checks for an empty list before it calls this.
    int pick(int n) { return static_cast<int>(m_random() % static_cast<unsigned>(n)); }

    template <typename List>
    const Record* any(const List& list) {
        return list.empty() ? nullptr : &list[static_cast<std::size_t>(pick(int(list.size())))];
    }

    void moved(std::int64_t variantId, std::int64_t pieces) {
        // The first move of a variant creates a null entry, which counts as 0: selling 2 and then
        // buying 5 gives −2 and then 3.
        auto& sum = m_moves[std::to_string(variantId)];
        sum = (sum.is_null() ? 0 : sum.get<std::int64_t>()) + pieces;
    }

    void step() {
        // Picks point into these lists, so they live for the whole step.
        const auto variants = Db::all(Db::variants);
        const auto products = Db::all(Db::products);
        const auto sales = Db::all(Db::sales);
        const auto bin = Db::all(Db::trash);
        // Nine equally likely numbers: selling has two of them, each other kind of work has one,
        // and 8 goes to the default branch. A step whose list is empty does nothing, except in the
        // default branch.
        switch (pick(9)) {
            case 0:
            case 1:
                if (const Record* v = any(variants)) {
                    const std::int64_t id = (*v)["id"].get<std::int64_t>();
                    // One to three pieces, not compared with the stock, so a count may fall below
                    // zero.
                    const int pieces = 1 + pick(3);
                    shop_moves::sell(id, pieces);
                    moved(id, -pieces);
                }
                return;
            case 2:
                if (const Record* v = any(variants)) {
                    const std::int64_t id = (*v)["id"].get<std::int64_t>();
                    const int pieces = 1 + pick(5);
                    // The stock change and the purchase are committed together, so no sync can
                    // send one without the other.
                    Db::transaction([&](Db::Txn& txn) {
                        shop_moves::changeStock(txn, id, pieces);
                        Record purchase = Record::object();
                        purchase["items"] = shop_moves::oneLine(id, pieces);
                        Db::put(txn, Db::purchases, std::nullopt, purchase);
                    });
                    // Counted only after the commit; a transaction that throws leaves the sum
                    // untouched.
                    moved(id, pieces);
                }
                return;
            case 3:
                if (const Record* p = any(products)) {
                    Record edited = *p;
                    edited["name"] = "Product " + std::to_string(m_random() % 1000);
                    Db::save(Db::products, edited);
                }
                return;
            case 4:
                // The whole variant with this device's count: the service keeps its own count.
                if (const Record* v = any(variants)) {
                    // The copy keeps its id, so saving replaces the variant instead of adding one.
                    Record edited = *v;
                    edited["mrp"] = 399 + pick(300);
                    Db::save(Db::variants, edited);
                }
                return;
            case 5:
                if (const Record* sale = any(sales)) deleteSale(*sale);
                return;
            case 6:
                if (const Record* entry = any(bin)) restore(*entry);
                return;
            case 7:
                Db::saveSettings(Record{{"billFooter", "Footer " + std::to_string(pick(100))}});
                return;
            default:
                // Deletes a product, or writes an expense when none is left.
                if (const Record* p = any(products))
                    Db::deleteRecord(Db::products, (*p)["id"].get<std::int64_t>());
                else
                    Db::save(Db::expenses, Record{{"amount", pick(1000)}});
                return;
        }
    }

    static std::vector<std::pair<std::int64_t, std::int64_t>> lines(const Record& sale) {
        std::vector<std::pair<std::int64_t, std::int64_t>> out;
        // A sale without items gives an empty list, and deleting it then moves no stock.
        if (sale.contains("items"))
            for (const Record& line : sale["items"])
                out.emplace_back(line["variantId"].get<std::int64_t>(),
                                 line["qty"].get<std::int64_t>());
        return out;
    }

    void deleteSale(const Record& sale) {
        const std::int64_t id = sale["id"].get<std::int64_t>();
        // The pieces go back to stock in the same transaction that removes the bill: deleting a
        // bill of 3 adds 3.
        Db::transaction([&](Db::Txn& txn) {
            for (const auto& [variantId, pieces] : lines(sale))
                shop_moves::changeStock(txn, variantId, pieces);
            Db::remove(txn, Db::sales, id);
        });
        for (const auto& [variantId, pieces] : lines(sale))
            moved(variantId, pieces);
    }

    // Puts the entry's records back under their keys; a restored bill takes its stock again.
    void restore(const Record& entry) {
        // Collects the lines while the transaction runs, so they are counted only once it has been
        // committed.
        std::vector<std::pair<std::int64_t, std::int64_t>> taken;
        Db::transaction([&](Db::Txn& txn) {
            for (const Record& item : entry["items"]) {
                const auto store = Db::storeNamed(item["s"].get<std::string>());
                // An item whose store name isn't known is left out, and the others are still
                // restored.
                if (!store) continue;
                if (*store == Db::sales)
                    for (const auto& line : lines(item["d"])) {
                        // The opposite of deleteSale(): a restored bill of 3 pieces takes 3 off
                        // the stock again.
                        shop_moves::changeStock(txn, line.first, -line.second);
                        taken.push_back(line);
                    }
                // The old id is given, unlike in seed(), so the record returns under the key that
                // other records and devices know it by.
                Db::put(txn, *store, item["id"].get<std::int64_t>(), item["d"]);
            }
            // The entry goes in the same transaction, so it can't be restored a second time and
            // take the stock twice.
            Db::del(txn, Db::trash, entry["id"].get<std::int64_t>());
        });
        for (const auto& [variantId, pieces] : taken)
            moved(variantId, -pieces);
    }

    std::mt19937 m_random;
    Record m_moves = Record::object();
};

Record dump() {
    Record out = Record::object();
    out["records"] = Record::object();
    // The values stay JSON text inside strings, so comparing two devices also catches a difference
    // in key order.
    for (const auto& [key, text] : shop_moves::snapshot())
        out["records"][key] = text;
    out["pending"] = Db::stored(Db::outbox).size();
    return out;
}

void pointAt(const std::string& root) {
    // Starts from the current config and replaces only the address, so the key and the position
    // reached in the sequence of changes are kept.
    Record config = Db::syncConfig();
    config["url"] = root + "/api";
    // Written to the database as well as to memory, so the new address also holds after the file
    // is opened again.
    Db::transaction([&](Db::Txn& txn) { Db::putMeta(txn, "sync", config); });
    Db::setSyncConfig(config);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::cerr << "usage: zelmar-sync-device DATABASE SERVICE-ROOT\n";
        return 2;
    }
    // The database comes first, as every command works on it.
    Db::init(QString::fromLocal8Bit(argv[1]));
    Sync::setServiceRoot(QString::fromLocal8Bit(argv[2]));

    std::string line;
    // The end of the input stops the process just like "quit", so it doesn't linger when its
    // parent closes the pipe.
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string command;
        in >> command;
        // Stays as it is for "seed" and "url", which have no result of their own.
        std::string reply = "ok";
        if (command == "setup" || command == "join") {
            // Read up to the next blank, so a password with spaces can't be given here.
            std::string password;
            in >> password;
            const QString key = QString::fromStdString(password);
            reply = command == "setup" ? answer(Sync::setup(key))
                                       : answer(Sync::join(key, [] { return yes(); }));
        } else if (command == "sync") {
            reply = answer(Sync::run(true));
        } else if (command == "seed") {
            // A missing or unreadable number leaves 0, and the loops in seed() then add nothing.
            int products = 0, variants = 0, qty = 0;
            in >> products >> variants >> qty;
            seed(products, variants, qty);
        } else if (command == "act") {
            unsigned seedValue = 0;
            int count = 0;
            in >> seedValue >> count;
            // A new Work for each command, so the answer holds only the moves of this one and not
            // a running total.
            reply = Work(seedValue).act(count).dump();
        } else if (command == "url") {
            std::string root;
            in >> root;
            pointAt(root);
        } else if (command == "dump") {
            // Without indentation the JSON has no line breaks, which keeps the answer to a single
            // line.
            reply = dump().dump();
        } else if (command == "quit") {
            break;
        } else {
            reply = "error: unknown command";
        }
        // std::endl also flushes; without it the answer could stay in the buffer while the parent
        // process waits for it.
        std::cout << reply << std::endl;
    }
    return 0;
}
