// The back office's lists as one model: stored records in the order they are given, each drawn
// as a title, a subtitle and an amount made by the list's own texts function, plus whether it is
// the opened row. A reload with the same keys in the same order changes only the rows whose
// record differs, so a list that sync touches keeps its scroll place and its keyboard row.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <QAbstractListModel>
#include <QQmlEngine>
#include <QString>

#include "store/record.h"

class RecordRows : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS

public:
    enum Role { KeyRole = Qt::UserRole + 1, TitleRole, SubtitleRole, AmountRole, OpenedRole };
    struct Texts {
        QString title, subtitle, amount;
    };
    using TextsOf = std::function<Texts(const Record&)>;

    explicit RecordRows(TextsOf texts, QObject* parent = nullptr);

    void setRecords(std::vector<Record> records);
    const std::vector<Record>& records() const { return m_records; }
    // The record of a row; nullptr outside the list.
    const Record* at(int row) const;
    // The row of the record with this key; -1 when it is not shown.
    int rowOf(std::int64_t key) const;
    // Marks one row as opened (-1: none); the row that was opened closes.
    void setOpened(int row);
    int opened() const { return m_opened; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    static std::int64_t keyOf(const Record& record);

    TextsOf m_texts;
    std::vector<Record> m_records;
    int m_opened = -1;
};
