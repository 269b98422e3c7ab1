// The new bill's lines as a list model: each row's two lines of text and its total, made from
// the computed lines of the bill. New lines change only the rows that differ, so a scan that
// adds a piece redraws one card.
#pragma once

#include <vector>

#include <QAbstractListModel>
#include <QQmlEngine>
#include <QString>

#include "store/record.h"

class BillLineModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS

public:
    enum Role { NameRole = Qt::UserRole + 1, DetailRole, TotalRole };

    explicit BillLineModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    // The computed lines (BillDraft::View::lines).
    void setLines(std::vector<Record> lines);
    const std::vector<Record>& lines() const { return m_lines; }

    // "Polo Shirt  M Red": name, two spaces, size, a space, colour.
    static QString nameLine(const Record& line);
    // "2 x ₹799.00  (-10%)   GST 5%", and a note when the line's item was deleted meanwhile.
    static QString detailLine(const Record& line);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    std::vector<Record> m_lines;
};
