// Stored records as list rows.
#include "purchases/record_rows.h"

#include <utility>

// Backs a list with a vector of records and the index of at most one opened row. New records are
// compared with the held ones by key and position, which decides between a full model reset and a
// dataChanged for single rows. The key and the opened flag are answered directly, while title,
// subtitle and amount come from the texts function at each request, so no drawn text is stored
// that could go stale.
RecordRows::RecordRows(TextsOf texts, QObject* parent)
    : QAbstractListModel(parent), m_texts(std::move(texts)) {}

// A record without a whole-number id counts as key 0, so several such records share a key and
// rowOf(0) finds the first.
std::int64_t RecordRows::keyOf(const Record& record) {
    return wholeNumber(record.value("id", Record())).value_or(0);
}

void RecordRows::setRecords(std::vector<Record> records) {
    bool sameKeys = records.size() == m_records.size();
    for (std::size_t i = 0; sameKeys && i < records.size(); ++i)
        sameKeys = keyOf(records[i]) == keyOf(m_records[i]);
    if (!sameKeys) {
        beginResetModel();
        m_records = std::move(records);
        // The index belonged to the old order and could now mark a different record.
        m_opened = -1;
        endResetModel();
        return;
    }
    for (std::size_t i = 0; i < records.size(); ++i) {
        // Keys match by position here, so m_opened still marks the same record.
        if (records[i] == m_records[i]) continue;
        m_records[i] = std::move(records[i]);
        const QModelIndex changed = index(static_cast<int>(i));
        emit dataChanged(changed, changed);
    }
}

const Record* RecordRows::at(int row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= m_records.size()) return nullptr;
    return &m_records[static_cast<std::size_t>(row)];
}

int RecordRows::rowOf(std::int64_t key) const {
    for (std::size_t i = 0; i < m_records.size(); ++i)
        if (keyOf(m_records[i]) == key) return static_cast<int>(i);
    return -1;
}

void RecordRows::setOpened(int row) {
    if (!at(row)) row = -1;
    if (row == m_opened) return;
    // The new index is stored before the signals, so a view that reads OpenedRole in response gets
    // the new state for both rows.
    const int before = std::exchange(m_opened, row);
    for (int changed : {before, row})
        if (changed >= 0) emit dataChanged(index(changed), index(changed), {OpenedRole});
}

int RecordRows::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_records.size());
}

QVariant RecordRows::data(const QModelIndex& index, int role) const {
    const Record* record = at(index.row());
    if (!record) return {};
    switch (role) {
        case KeyRole:
            return QVariant::fromValue(static_cast<qint64>(keyOf(*record)));
        case OpenedRole:
            return index.row() == m_opened;
        default:
            break;
    }
    const Texts texts = m_texts(*record);
    switch (role) {
        case TitleRole:
            return texts.title;
        case SubtitleRole:
            return texts.subtitle;
        case AmountRole:
            return texts.amount;
        default:
            return {};
    }
}

QHash<int, QByteArray> RecordRows::roleNames() const {
    return {{KeyRole, "key"},
            {TitleRole, "title"},
            {SubtitleRole, "subtitle"},
            {AmountRole, "amount"},
            {OpenedRole, "opened"}};
}
