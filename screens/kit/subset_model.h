// A list model that shows a subset of loaded items, by ascending positions. A new subset (a
// search keystroke) removes and inserts only the runs of rows that leave or come, so the rows
// that stay keep their delegates; a load starts the rows again.
#pragma once

#include <utility>
#include <vector>

#include <QAbstractListModel>
#include <QQmlEngine>

class SubsetModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS

public:
    explicit SubsetModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    // Another subset of the same items.
    void show(std::vector<int> next);
    const std::vector<int>& shown() const { return m_shown; }

    int rowCount(const QModelIndex& parent = {}) const override;

protected:
    // A load: the caller replaces its items between these two, with the positions shown after.
    void beginLoad() { beginResetModel(); }
    void endLoad(std::vector<int> shown) {
        m_shown = std::move(shown);
        endResetModel();
    }
    // The item position of a row, also in the middle of show(): the rows are then the settled
    // ones followed by the old rows still to be compared.
    int positionAt(int row) const;

private:
    std::vector<int> m_shown;
    const std::vector<int>* m_pending = nullptr;  // the old rows during show()
    std::size_t m_pendingFrom = 0;
};
