// The return dialog's lines as a list model: each line of the bill with what is left to return
// and the pieces picked. A pick changes its own row only.
#pragma once

#include <vector>

#include <QAbstractListModel>
#include <QQmlEngine>
#include <QString>

#include "store/record.h"

class ReturnLineModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS

public:
    enum Role {
        NameRole = Qt::UserRole + 1,
        DetailRole,
        PickedRole,
        CanRaiseRole,
        CanLowerRole,
        OpenRole,
    };

    struct Line {
        Record item;           // the bill's line as saved
        std::size_t line = 0;  // its index in the bill's items
        double sold = 0;
        double returned = 0;
        double returnable = 0;
        double picked = 0;
        // A number is being typed into this row: the next digit goes after the last.
        bool typing = false;
    };

    explicit ReturnLineModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    void setLines(std::vector<Line> lines);
    const std::vector<Line>& lines() const { return m_lines; }

    // One piece more or less, within 0 and what is left to return; false when nothing changed.
    bool raise(int row);
    bool lower(int row);
    // A digit typed on the row: the first after a move starts the number afresh, the next ones
    // go after it while the number stays within what is left (else it starts again); a digit
    // above what is left gives all that is left.
    bool typeDigit(int row, int digit);
    // Backspace: the last digit goes.
    bool erase(int row);
    // Typing ends when the keyboard moves to another row, or a button changes the count.
    void endTyping();

    // "Sold 2 • 1 returned • ₹719.10 a piece": what was sold, what went back already, and the
    // piece's value with its discount and GST.
    static QString detailLine(const Line& line);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    bool setPicked(int row, double picked, bool typing);

    std::vector<Line> m_lines;
};
