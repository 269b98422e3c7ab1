// Shared fixture for core tests: a fresh database file in a temporary folder, a pinned clock.
#pragma once

#include <gtest/gtest.h>
#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <QTemporaryDir>

#include "auth.h"
#include "clock.h"
#include "db.h"
#include "record.h"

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
