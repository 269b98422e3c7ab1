// Choice chips as a list model: each row a text, the value it stands for, whether it is the
// chosen one and whether it is drawn quieter (a sold-out size, still choosable). Choosing another
// changes two rows; the same choices again change nothing.
#pragma once

#include <vector>

#include <QAbstractListModel>
#include <QQmlEngine>
#include <QString>

class ChoiceModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS

public:
    enum Role { TextRole = Qt::UserRole + 1, ValueRole, CheckedRole, MutedRole };
    struct Choice {
        QString text;
        QString value;
        bool muted = false;
        bool operator==(const Choice&) const = default;
    };

    explicit ChoiceModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    // Replaces the rows; a list equal to the shown one leaves the model alone.
    void setChoices(std::vector<Choice> choices);
    void setChosen(const QString& value);
    const std::vector<Choice>& choices() const { return m_choices; }
    QString chosen() const { return m_chosen; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    // Tells the views that the row of this value (if shown) changed its check.
    void checkChanged(const QString& value);

    std::vector<Choice> m_choices;
    QString m_chosen;
};
