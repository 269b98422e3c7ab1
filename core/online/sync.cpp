// The sync client: the request helper, runs of batches, applying replies, joining and leaving.
#include "online/sync.h"

#include "errors.h"
#include "users/auth.h"

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include <QTimer>

#include "build_settings.h"
#include "clock.h"
#include "online/http.h"
#include "store/db.h"
#include "store/settings.h"

namespace Sync {

namespace {

// A full batch makes runOnce go round again: 250 waiting entries leave in rounds of 100, 100 and
// 50, provided each round is acknowledged.
constexpr std::size_t batchSize = 100;
// Bounds one run, even if the service keeps answering that there is more.
constexpr int maxRounds = 500;

const QString unreachableText =
    QStringLiteral("Could not reach the sync server. Check the internet connection.");

// The service could not be reached or did not answer in time.
class Unreachable : public std::runtime_error {
public:
    // This text is not shown to the user: runOnce turns the exception into the "offline" status,
    // setup and join into a SyncError with unreachableText.
    Unreachable() : std::runtime_error("unreachable") {}
};

// Shared by all functions here without a lock, so they belong on one thread, the one whose event
// loop drives the timers.
struct State {
    bool running = false;
    bool runAgain = false;
    QDateTime lastSynced;
    std::unique_ptr<QTimer> periodic;
    std::unique_ptr<QTimer> kickTimer;
    QString serviceRoot = QString::fromUtf8(BuildSettings::serviceRoot);
};

State& state() {
    static State s;
    return s;
}

// For the calls made before the device has joined. Afterwards post uses the "url" that join
// stored, so a changed root does not move a joined device.
QString apiBase() {
    return state().serviceRoot + QStringLiteral("/api");
}

QString configText(const char* field) {
    return textField(Db::syncConfig(), field);
}

// Missing, malformed and 0 all read as 0. A reply without "acked" therefore acknowledges no entry
// numbered 1 or higher.
std::int64_t wholeField(const Record& record, const char* field) {
    if (!record.is_object()) return 0;
    const auto it = record.find(field);
    return it == record.end() ? 0 : wholeNumber(*it).value_or(0);
}

const char* osName() {
#if defined(Q_OS_WIN)
    return "windows";
#elif defined(Q_OS_ANDROID)
    return "android";
#elif defined(Q_OS_IOS)
    return "ios";
#elif defined(Q_OS_MACOS)
    return "macos";
#else
    return "linux";
#endif
}

// The JSON reply of a POST to the service; its `ok` is true.
//
// Callers create the task in a statement of its own and then await it: GCC 12 destroys
// temporaries of a co_await expression twice (QString arguments, optional defaults).
QCoro::Task<Record> post(QString path, Record body, std::optional<QString> base = std::nullopt,
                         std::optional<QString> key = std::nullopt) {
    // setup and join pass their own base and key, because the stored configuration holds none for
    // the new shop yet; runOnce relies on the stored ones.
    const QString url = base.value_or(configText("url")) + QLatin1Char('/') + path;
    const QString bearer = key.value_or(configText("key"));
    Http::Request request{.url = QUrl(url),
                          .headers = {{"Content-Type", "application/json"},
                                      {"Authorization", "Bearer " + bearer.toUtf8()}},
                          .body = QByteArray::fromStdString(body.dump()),
                          .timeout = std::chrono::seconds(40)};
    const Http::Reply reply = co_await Http::send(std::move(request));
    if (!reply.reached()) throw Unreachable();
    const Record answer = parseShallow(reply.body);
    // Such as an HTML error page from something in between; the HTTP status in the message is then
    // the only clue.
    if (!answer.is_object())
        throw SyncError(
            QStringLiteral("The sync server sent an unexpected reply (%1)").arg(reply.status));
    // The body's `ok` decides, not the HTTP status, so a refusal sent with a 4xx status still
    // brings its own error text to the user.
    if (const auto ok = answer.find("ok"); ok != answer.end() && *ok == true) co_return answer;
    const auto error = answer.find("error");
    if (error == answer.end() || error->is_null()) throw SyncError(QStringLiteral("Sync failed"));
    throw SyncError(error->is_string() ? textOf(*error) : qstr(error->dump()));
}

// Store and id together, since ids may repeat between stores: the settings entry that join writes
// with id 0 becomes "settings/0".
std::string pendingKey(const std::string& store, std::int64_t id) {
    return store + "/" + std::to_string(id);
}

// The sum of two stock counts; whole numbers stay whole.
Record addQuantity(const Record& a, const Record& b) {
    // Anything that is not a number counts as 0. The conditional yields a temporary copy, which
    // the reference keeps alive until the end of the function.
    const Record& x = a.is_number() ? a : Record(0);
    const Record& y = b.is_number() ? b : Record(0);
    if (x.is_number_integer() && y.is_number_integer())
        return x.get<std::int64_t>() + y.get<std::int64_t>();
    return x.get<double>() + y.get<double>();
}

// Applies one reply in one transaction; true when anything was written.
bool applyReply(const Record& reply, const std::vector<std::pair<Key, Record>>& sent) {
    // A working copy: the new position goes into it and is saved with the records, and it replaces
    // the configuration in memory only after the transaction, so an exception inside leaves that
    // one as it was.
    Record config = Db::syncConfig();
    const bool changed = Db::transaction([&](Db::Txn& txn) {
        const std::int64_t acked = wholeField(reply, "acked");
        // Acknowledged entries go first, so that they no longer count as pending below. With acked
        // 7, the sent entries 5, 6 and 7 go and 8 stays. An entry added during the request is not
        // in `sent` and is kept.
        for (const auto& [key, op] : sent)
            if (wholeField(op, "n") <= acked) txn.erase(Db::outbox, key);

        // What this device changed and the service has not acknowledged yet.
        std::set<std::string> pending;
        std::map<std::int64_t, Record> stockDeltas;
        // The outbox is read again instead of using `sent`, because entries beyond the batch and
        // those added while the request was under way must hold back the service's values too.
        for (const auto& [key, op] : txn.entries(Db::outbox)) {
            if (!op.is_object()) continue;
            const QString kind = textField(op, "t");
            const std::int64_t id = wholeField(op, "id");
            if (kind == QLatin1String("qty")) {
                const auto q = op.find("q");
                // Several stock changes of one variant add up: -2 and +5 leave a sum of 3.
                auto& sum = stockDeltas.try_emplace(id, Record(0)).first->second;
                sum = addQuantity(sum, q == op.end() ? Record(0) : *q);
            } else if (kind == QLatin1String("put") || kind == QLatin1String("del")) {
                pending.insert(pendingKey(utf8(textField(op, "s")), id));
            }
        }

        bool wrote = false;
        const auto list = reply.find("changes");
        if (list != reply.end() && list->is_array()) {
            for (const Record& change : *list) {
                if (!change.is_object()) continue;
                const std::string storeName = utf8(textField(change, "s"));
                const std::int64_t id = wholeField(change, "id");
                const std::string key = pendingKey(storeName, id);
                const auto delIt = change.find("del");
                const bool deleted = delIt != change.end() && *delIt == true;
                const auto dataIt = change.find("d");
                // A change is a deletion or carries the whole record; anything else is no change.
                if (!deleted && (dataIt == change.end() || !dataIt->is_object())) continue;
                const Record data = deleted ? Record::object() : Db::cloneMap(*dataIt);

                // Settings are a single record in the meta store, not a store of their own, so
                // they are handled before the lookup by name. A deletion of them is ignored.
                if (storeName == "settings") {
                    // A local settings change not yet acknowledged wins.
                    if (pending.count(key) || deleted) continue;
                    const auto cur = txn.get(Db::meta, Key{std::string("settings")});
                    if (cur && cur->dump() == data.dump()) continue;
                    Db::putMeta(txn, "settings", data);
                    wrote = true;
                    continue;
                }
                const auto store = Db::storeNamed(storeName);
                // A change for a store name unknown here is skipped, and the rest of the reply
                // still applies.
                if (!store) continue;
                const auto cur = txn.get(*store, Key{id});
                if (deleted) {
                    // There is nothing to delete without a local record, and a record with an
                    // unacknowledged change of this device stays.
                    if (!cur || pending.count(key)) continue;
                    txn.erase(*store, Key{id});
                    wrote = true;
                    continue;
                }
                Record d = Db::clean(data);
                if (*store == Db::variants) {
                    // A variant's stock is the service's count plus this device's changes
                    // that the service has not counted yet.
                    const auto qIt = d.find("qty");
                    const Record q = qIt == d.end() ? Record(0) : *qIt;
                    // With a change pending, the local record keeps its own fields and takes only
                    // its stock from the service. A service count of 10 with -2 and +1 still
                    // waiting here is stored as 9, because the service will count those two later.
                    if (pending.count(key) && cur) d = *cur;
                    const auto delta = stockDeltas.find(id);
                    d["qty"] =
                        addQuantity(q, delta == stockDeltas.end() ? Record(0) : delta->second);
                } else if (pending.count(key)) {
                    // For other stores the pending local record wins whole, as nothing in it needs
                    // adding up.
                    continue;
                }
                // Same text, same record: also makes the echo of this device's own change harmless.
                if (cur && cur->dump() == d.dump()) continue;
                txn.set(*store, Key{id}, std::move(d));
                wrote = true;
            }
        }

        // Saved in the same transaction as the changes, so the position cannot get ahead of the
        // records it covers. Without a whole number in "seq" the old position stays, and the next
        // request asks from there again.
        if (const auto seq = reply.find("seq"); seq != reply.end())
            if (const auto position = wholeNumber(*seq)) config["since"] = *position;
        Db::putMeta(txn, "sync", config);
        return wrote;
    });
    Db::setSyncConfig(std::move(config));
    return changed;
}

// The shop and device this run started for; a run whose device left or rejoined meanwhile
// stops without writing.
struct Membership {
    QString url;
    std::int64_t device = 0;
    // Compares both url and device, so rejoining another shop is noticed even if it hands out the
    // same device number.
    bool operator==(const Membership&) const = default;
};

// Reads the current configuration on each call; disconnect empties it, so a copy taken while
// joined no longer matches.
Membership membership() {
    return {configText("url"), Db::device()};
}

// Each round sends up to one batch together with the position reached, and applies the answer.
// Failures end up in the status, and are thrown as well only if the caller asks, as join does.
QCoro::Task<> runOnce(bool rethrowErrors) {
    State& s = state();
    bool changed = false;
    const Membership started = membership();
    try {
        for (int round = 0; round < maxRounds; ++round) {
            // The entries stay in the outbox until applyReply sees them acknowledged, so a round
            // that fails loses nothing and a later one sends them again.
            const auto ops = Db::stored(Db::outbox, batchSize);
            Record body = Record::object();
            body["device"] = Db::device();
            // Read anew each round, because applyReply has moved the position on.
            body["since"] = wholeField(Db::syncConfig(), "since");
            body["ops"] = Record::array();
            for (const auto& [key, op] : ops)
                body["ops"].push_back(op);
            auto request = post(QStringLiteral("sync"), std::move(body));
            const Record reply = co_await std::move(request);
            // While the request was awaited, the event loop may have run join or disconnect. The
            // reply then belongs to the former membership, and applying it would mix that shop's
            // records into this one. The status is left alone too.
            if (membership() != started) co_return;
            if (applyReply(reply, ops)) changed = true;
            const auto more = reply.find("more");
            // Goes on while the service has more or the batch was full. Exactly 100 entries
            // therefore cost one extra round, which finds the outbox empty unless something was
            // added.
            if (!((more != reply.end() && *more == true) || ops.size() == batchSize)) break;
        }
        s.lastSynced = Clock::now();
        status().set(QStringLiteral("ok"));
        // Done once after the last round, not after each. The tick is raised last, so that
        // whatever reacts to it finds the settings loaded and Auth refreshed.
        if (changed) {
            Db::loadSettings();
            Auth::refresh();
            Db::tick().raise();
        }
    } catch (const SyncError& e) {
        status().set(QStringLiteral("error:") + e.message());
        if (rethrowErrors) throw;
    } catch (const std::exception&) {
        status().set(QStringLiteral("offline"));
        if (rethrowErrors) throw SyncError(unreachableText);
    }
}

}  // namespace

void Status::set(const QString& text) {
    // Runs repeat every few seconds; without this check each one that ends the same way would
    // signal a change.
    if (m_text == text) return;
    m_text = text;
    emit changed(m_text);
}

Status& status() {
    static Status s;
    return s;
}

// Invalid until a run has completed, and again after reset.
QDateTime lastSynced() {
    return state().lastSynced;
}

// Device number 0 means not joined, and run then does nothing.
bool on() {
    return Db::device() != 0;
}

// Only one run is under way at a time. A call during it returns at once, without waiting for the
// result or getting its error, and leaves a mark; however many such calls come, one further run
// follows.
QCoro::Task<> run(bool rethrowErrors) {
    State& s = state();
    if (!on()) co_return;
    if (s.running) {
        s.runAgain = true;
        co_return;
    }
    s.running = true;
    // A destructor, so that `running` is cleared on an exception as well; otherwise no later run
    // would start. The follow-up goes through kick and its timer, not straight into a new run
    // while this coroutine is still ending.
    struct Finish {
        State& s;
        ~Finish() {
            s.running = false;
            if (s.runAgain) {
                s.runAgain = false;
                kick();
            }
        }
    } finish{s};
    co_await runOnce(rethrowErrors);
}

// Can be called again: the hook is simply set anew and the periodic timer is made only once. Local
// changes trigger a kick, while the timer fetches what other devices changed.
void start() {
    State& s = state();
    Db::setJournalHook([] { kick(); });
    if (!s.periodic) {
        s.periodic = std::make_unique<QTimer>();
        s.periodic->setInterval(10000);
        // The task is dropped here, but a QCoro task starts at once and carries on without its
        // handle. Its failures show in the status.
        QObject::connect(s.periodic.get(), &QTimer::timeout, [] { run(); });
        s.periodic->start();
    }
    if (on()) run();
}

// Starting a running timer begins its interval again, so a burst of changes leads to one run 400
// ms after the last: kicks at 0, 100 and 300 ms give a run at 700 ms.
void kick() {
    State& s = state();
    if (!s.kickTimer) {
        s.kickTimer = std::make_unique<QTimer>();
        s.kickTimer->setSingleShot(true);
        s.kickTimer->setInterval(400);
        QObject::connect(s.kickTimer.get(), &QTimer::timeout, [] { run(); });
    }
    s.kickTimer->start();
}

// Does not go through post, as it is a GET, carries no key and expects no `ok`. An answer that is
// not a JSON object counts as not set up, while an unreachable service throws.
QCoro::Task<bool> isSetup() {
    Http::Request request{.url = QUrl(apiBase() + QStringLiteral("/status")),
                          .method = "GET",
                          .timeout = std::chrono::seconds(20)};
    const Http::Reply reply = co_await Http::send(std::move(request));
    if (!reply.reached()) throw SyncError(unreachableText);
    const Record answer = parseShallow(reply.body);
    if (!answer.is_object()) co_return false;
    const auto setup = answer.find("setup");
    co_return setup != answer.end() && *setup == true;
}

// The password goes both in the body, as the key to set, and as the bearer of the request. Nothing
// is stored on this device; that is left to join. A SyncError from post passes through unchanged.
QCoro::Task<Record> setup(QString password, QString setupToken) {
    Record body = Record::object();
    body["key"] = utf8(password);
    if (!setupToken.isEmpty()) body["setupToken"] = utf8(setupToken);
    try {
        auto request = post(QStringLiteral("setup"), std::move(body), apiBase(), password);
        co_return co_await std::move(request);
    } catch (const Unreachable&) {
        throw SyncError(unreachableText);
    }
}

// Asks the service for a device number, settles whose data stays, then stores the membership and
// runs the first sync. False means that both sides had data and replacing the local data was not
// confirmed; nothing on this device has changed then.
QCoro::Task<bool> join(QString password, ConfirmReplace confirmReplace) {
    Record body = Record::object();
    body["name"] = osName();
    Record reply;
    try {
        auto request = post(QStringLiteral("connect"), std::move(body), apiBase(), password);
        reply = co_await std::move(request);
    } catch (const Unreachable&) {
        throw SyncError(unreachableText);
    }
    const std::int64_t device = wholeField(reply, "device");
    const auto hasDataIt = reply.find("hasData");
    const bool hasData = hasDataIt != reply.end() && *hasDataIt == true;

    std::size_t count = 0;
    for (const Db::Store& store : Db::allStores())
        count += Db::count(store);
    // Only data on both sides is a conflict: an empty device just receives, and an empty service
    // just gets this device's records. Without a callback to ask, the answer is no.
    if (hasData && count > 0) {
        bool replace = false;
        if (confirmReplace) replace = co_await confirmReplace();
        if (!replace) co_return false;
    }

    Record config = Record::object();
    config["url"] = utf8(apiBase());
    config["key"] = utf8(password);
    config["device"] = device;
    // Position 0 makes the first sync ask for the shop's data from the beginning.
    config["since"] = 0;
    const Record before = Db::syncConfig();
    // The journal entries written below need the new device number.
    Db::setSyncConfig(config);
    try {
        Db::transaction([&](Db::Txn& txn) {
            // Entries waiting for a former shop must not reach the new one. The records themselves
            // are queued afresh below if the service has none.
            for (const auto& [key, op] : txn.entries(Db::outbox))
                txn.erase(Db::outbox, key);
            txn.erase(Db::meta, Key{std::string("counter_op")});
            txn.erase(Db::meta, Key{std::string("counter_id")});
            Db::putMeta(txn, "sync", config);
            for (const Db::Store& store : Db::allStores()) {
                for (const auto& [key, record] : txn.entries(store)) {
                    if (hasData) {
                        // The shop's data arrives from the service instead.
                        txn.erase(store, key);
                        continue;
                    }
                    Record op = Record::object();
                    op["t"] = "put";
                    op["s"] = Db::nameOf(store);
                    op["id"] = keyToJson(key);
                    op["d"] = record;
                    Db::enqueue(txn, std::move(op));
                }
            }
            // The settings are not among the stores walked above, so they need an entry of their
            // own. Its id 0 has to agree with the id of the service's settings changes, or
            // applyReply would not see the entry as pending.
            if (!hasData) {
                Record op = Record::object();
                op["t"] = "put";
                op["s"] = "settings";
                op["id"] = 0;
                op["d"] = Db::settings();
                Db::enqueue(txn, std::move(op));
            }
        });
    } catch (...) {
        // The new configuration was put in memory before the transaction, so it has to be taken
        // back by hand when that fails.
        Db::setSyncConfig(before);
        throw;
    }
    // Errors of the first sync are thrown to the caller, but the membership is already stored by
    // then, so the device stays joined and later runs try again.
    co_await run(true);
    // Raised even if the run brought no change, since the local records may have been erased
    // above.
    Db::tick().raise();
    co_return true;
}

// Drops the membership and the entries not yet sent, but keeps the shop's records on the device.
// Nothing in it waits, so the work is done when the call returns.
QCoro::Task<> disconnect() {
    Db::transaction([](Db::Txn& txn) {
        for (const auto& [key, op] : txn.entries(Db::outbox))
            txn.erase(Db::outbox, key);
        txn.erase(Db::meta, Key{std::string("sync")});
    });
    // Memory must follow the erased entry, or run would go on with the old url and key.
    Db::setSyncConfig(Record::object());
    status().set(QStringLiteral("off"));
    co_return;
}

QCoro::Task<int> pendingCount() {
    co_return static_cast<int>(Db::count(Db::outbox));
}

// Takes the texts that runOnce sets: "error:Sync failed" loses its six-character prefix and reads
// "Sync problem: Sync failed". Any other text, "off" included, reads as off.
QString statusText(const QString& status) {
    if (status == QLatin1String("ok"))
        return QStringLiteral("Sync is on. All devices are up to date.");
    if (status == QLatin1String("offline"))
        return QStringLiteral("No internet. Changes are saved here and will sync later.");
    if (status.startsWith(QLatin1String("error:")))
        return QStringLiteral("Sync problem: ") + status.mid(6);
    return QStringLiteral("Sync is off");
}

// Counts for later isSetup, setup and join calls; a joined device keeps the url it stored.
void setServiceRoot(const QString& root) {
    state().serviceRoot = root;
}

// Returns the runtime state to that before start, which makes the periodic timer anew. The stored
// membership, the outbox and the service root stay.
void reset() {
    State& s = state();
    if (s.periodic) s.periodic->stop();
    if (s.kickTimer) s.kickTimer->stop();
    s.periodic.reset();
    s.kickTimer.reset();
    s.running = false;
    s.runAgain = false;
    s.lastSynced = QDateTime();
    status().set(QStringLiteral("off"));
}

}  // namespace Sync
