// Reading a list model as QML does: a row's roles by name, or one role down every row.
#pragma once

#include <QAbstractItemModel>
#include <QStringList>
#include <QVariantMap>

namespace model_rows {

inline QVariantMap row(const QAbstractItemModel& model, int at) {
    QVariantMap out;
    const auto roles = model.roleNames();
    for (auto it = roles.begin(); it != roles.end(); ++it)
        out.insert(QString::fromUtf8(it.value()), model.data(model.index(at, 0), it.key()));
    return out;
}

inline QStringList column(const QAbstractItemModel& model, const char* role) {
    QStringList out;
    for (int at = 0; at < model.rowCount(); ++at)
        out.push_back(row(model, at).value(QLatin1String(role)).toString());
    return out;
}

}  // namespace model_rows
