// Shared fixture for core tests: a fresh database file in a temporary folder, a pinned clock.
#pragma once

#include <gtest/gtest.h>
#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <QTemporaryDir>

#include <string>
#include <vector>

#include "clock.h"
#include "errors.h"
#include "store/db.h"
#include "store/record.h"
#include "users/auth.h"

// Runs the task to its end and gives its UserError's message, or "(no failure)". Waiting on a
// task that throws would never return, so the error is caught inside a coroutine of its own.
inline QString failureOf(QCoro::Task<> task) {
    return QCoro::waitFor([](QCoro::Task<> running) -> QCoro::Task<QString> {
        try {
            co_await std::move(running);
        } catch (const UserError& e) {
            co_return e.message();
        }
        co_return QStringLiteral("(no failure)");
    }(std::move(task)));
}

// The change journal as stored, oldest first; its entries carry an `id` of their own, so they are
// not read through Db::all.
inline std::vector<Record> journal() {
    std::vector<Record> ops;
    for (auto& [key, op] : Db::stored(Db::outbox))
        ops.push_back(std::move(op));
    return ops;
}

class FreshDb : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        Clock::setForTests(QDateTime(QDate(2025, 3, 5), QTime(16, 7)));
        Auth::setUser(std::nullopt);
        Db::open(path());
    }
    void TearDown() override { Clock::setForTests(QDateTime()); }

    QString path() const { return m_dir.filePath(QStringLiteral("tillora.db")); }
    void reopen() { Db::init(path()); }

    // Makes this a device that has joined sync with the given number.
    static void joinAs(std::int64_t device) {
        Record config = Record::object();
        config["device"] = device;
        Db::setSyncConfig(config);
    }

    // Makes this device 2 of a shop whose sync service answers under `api` (a root + "/api").
    static void joinSyncAt(const std::string& api) {
        Record config = Record::object();
        config["url"] = api;
        config["key"] = "k";
        config["device"] = 2;
        config["since"] = 0;
        Db::setSyncConfig(config);
    }

    QTemporaryDir m_dir;
};

// Small helpers shared by the billing and stock tests.
namespace fx {

inline Record json(const char* text) {
    return Record::parse(text);
}

// The journal's kinds in order: "put variants", "qty", "del sales" ...
inline std::vector<std::string> journalKinds() {
    std::vector<std::string> kinds;
    for (const Record& op : ::journal())
        kinds.push_back(op["t"].get<std::string>() +
                        (op.contains("s") ? " " + op["s"].get<std::string>() : std::string()));
    return kinds;
}

inline Record stockOf(std::int64_t variant) {
    const auto v = Db::get(Db::variants, variant);
    return v ? (*v)["qty"] : Record();
}

// A product with one variant per entry of `variants` (JSON maps), in one transaction; gives
// the variants' keys.
inline std::vector<std::int64_t> shop(const char* product, std::vector<const char*> variants) {
    std::vector<std::int64_t> keys;
    Db::transaction([&](Db::Txn& txn) {
        const auto p = Db::put(txn, Db::products, std::nullopt, Record::parse(product));
        for (const char* v : variants) {
            Record variant = Record::object();
            variant["productId"] = p;
            const Record fields = Record::parse(v);
            for (auto it = fields.begin(); it != fields.end(); ++it)
                variant[it.key()] = it.value();
            keys.push_back(Db::put(txn, Db::variants, std::nullopt, variant));
        }
    });
    return keys;
}

}  // namespace fx
