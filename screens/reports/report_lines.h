// The lines of one card of the period report: a label at the left and an amount at the right,
// plain, bold or indented, sometimes coloured, or a rule between groups.
#pragma once

#include <vector>

#include <QAbstractListModel>
#include <QQmlEngine>
#include <QString>

class ReportLines : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the Reports screen's state")

public:
    enum Role { LabelRole = Qt::UserRole + 1, AmountRole, KindRole, ToneRole };
    // "line", "bold", "sub" (indented, grey) or "rule".
    struct Line {
        QString label;
        QString amount;
        QString kind = QStringLiteral("line");
        QString tone;  // "", "good", "bad" or "warn"
        bool operator==(const Line&) const = default;
    };

    explicit ReportLines(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    // Rows that stay change in place; only the count's difference is inserted or removed.
    void setLines(std::vector<Line> lines);
    const std::vector<Line>& lines() const { return m_lines; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    std::vector<Line> m_lines;
};
