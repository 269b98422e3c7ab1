// The storage back-ends the service tests run on: a SQLite file in the test's folder, or a fresh
// database of one PostgreSQL cluster that the test binary starts for itself (only when the
// service is built with PostgreSQL).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QString>
#include <QTemporaryDir>

#include "service_process.h"

// The back-ends of this build, as test parameters: "sqlite", then the given PostgreSQL ones when
// the service is built with PostgreSQL (builtBackends({"postgres", "postgres_two_nodes"})).
inline std::vector<std::string> builtBackends(const std::vector<std::string>& postgres) {
    std::vector<std::string> backends{"sqlite"};
    if (ZELMAR_WITH_POSTGRES) backends.insert(backends.end(), postgres.begin(), postgres.end());
    return backends;
}
inline std::vector<std::string> builtBackends() {
    return builtBackends({"postgres"});
}

#if ZELMAR_WITH_POSTGRES
inline PgCluster& pgCluster() {
    static PgCluster cluster;
    return cluster;
}
#endif

// The --db address of a new, empty database; none (with the reason) when the back-end cannot run
// here.
inline std::optional<QString> freshDatabase(const std::string& backend, const QTemporaryDir& dir,
                                            std::string& why) {
    if (backend == "sqlite")
        return QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("service.db"));
#if ZELMAR_WITH_POSTGRES
    if (const auto problem = pgCluster().problem()) {
        why = *problem;
        return std::nullopt;
    }
    return pgCluster().createDatabase();
#else
    why = "the service is built without PostgreSQL";
    return std::nullopt;
#endif
}

inline std::string backendName(const ::testing::TestParamInfo<std::string>& info) {
    return info.param;
}

// A test of the real service on the back-end named by the parameter: a temporary folder and the
// service process, started on a fresh database (skipped when the back-end cannot run here).
class ServiceOnBackend : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        std::string why;
        const auto db = freshDatabase(GetParam(), m_dir, why);
        if (!db) GTEST_SKIP() << "PostgreSQL is not available: " << why;
        m_db = *db;
        ASSERT_TRUE(m_service.start(m_db)) << m_service.output().toStdString();
    }
    // Every test ends with a clean stop of its service.
    void TearDown() override { stopCleanly(); }

    void stopCleanly() {
        if (const auto problem = m_service.stop()) ADD_FAILURE() << *problem;
    }

    QTemporaryDir m_dir;
    QString m_db;
    ServiceProcess m_service;
};
