// Shared fixture for core tests: a fresh database file in a temporary folder, a pinned clock.
#pragma once

#include <gtest/gtest.h>
#include <QDateTime>
#include <QString>
#include <QTemporaryDir>

#include "auth.h"
#include "clock.h"
#include "db.h"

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

    QTemporaryDir m_dir;
};
