// The storage back-ends the service tests run on: a SQLite file in the test's folder, or a fresh
// database of one PostgreSQL cluster that the test binary starts for itself.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <QString>
#include <QTemporaryDir>

#include "service_process.h"

inline PgCluster& pgCluster() {
    static PgCluster cluster;
    return cluster;
}

// The --db address of a new, empty database; none (with the reason) when the back-end cannot run
// here.
inline std::optional<QString> freshDatabase(const std::string& backend, const QTemporaryDir& dir,
                                            std::string& why) {
    if (backend == "sqlite")
        return QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("service.db"));
    if (const auto problem = pgCluster().problem()) {
        why = *problem;
        return std::nullopt;
    }
    return pgCluster().createDatabase();
}

inline std::string backendName(const ::testing::TestParamInfo<std::string>& info) {
    return info.param;
}
