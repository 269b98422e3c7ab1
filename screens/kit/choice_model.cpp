// Choice chips: rows replaced only when they differ, the check moved with two row changes.
#include "kit/choice_model.h"

#include <utility>

// Serves a list of choices to views and keeps the chosen value apart from the rows, so the check
// is worked out in data() by comparing values. Replacing the rows leaves the chosen value as it
// was, and a value chosen before its row exists shows as checked once that row arrives. Changing
// the choice alters no row; it only announces the rows affected.
void ChoiceModel::setChoices(std::vector<Choice> choices) {
    if (choices == m_choices) return;
    beginResetModel();
    m_choices = std::move(choices);
    endResetModel();
}

void ChoiceModel::setChosen(const QString& value) {
    if (m_chosen == value) return;
    const QString before = std::exchange(m_chosen, value);
    // m_chosen already holds the new value here, so a view rereading the old row finds it
    // unchecked.
    checkChanged(before);
    checkChanged(m_chosen);
}

void ChoiceModel::checkChanged(const QString& value) {
    for (std::size_t row = 0; row < m_choices.size(); ++row) {
        if (m_choices[row].value != value) continue;
        const QModelIndex at = index(static_cast<int>(row));
        emit dataChanged(at, at, {CheckedRole});
    }
}

int ChoiceModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_choices.size());
}

QVariant ChoiceModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid)) return {};
    const Choice& choice = m_choices[static_cast<std::size_t>(index.row())];
    switch (role) {
        case TextRole:
            return choice.text;
        case ValueRole:
            return choice.value;
        case CheckedRole:
            return choice.value == m_chosen;
        case MutedRole:
            return choice.muted;
        default:
            return {};
    }
}

QHash<int, QByteArray> ChoiceModel::roleNames() const {
    return {
        {TextRole, "text"}, {ValueRole, "value"}, {CheckedRole, "checked"}, {MutedRole, "muted"}};
}
