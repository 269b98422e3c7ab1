// One book of money going out, chosen by the opener's `kind`: expenses ("expense") or general
// purchases ("general"). The entries of a period with their count and sum, and the entry dialog.
#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QStringList>

#include "kit/choice_model.h"
#include "kit/date_range.h"
#include "purchases/expenses.h"
#include "purchases/picked_day.h"
#include "purchases/record_rows.h"

// The entry dialog's working copy over an EntryDraft; nothing is stored until save().
class EntryEditState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(bool general READ general NOTIFY changed)
    Q_PROPERTY(QStringList categories READ categories CONSTANT)
    Q_PROPERTY(int categoryIndex READ categoryIndex WRITE setCategoryIndex NOTIFY changed)
    Q_PROPERTY(QString item READ item WRITE setItem NOTIFY changed)
    Q_PROPERTY(QString vendor READ vendor WRITE setVendor NOTIFY changed)
    Q_PROPERTY(QString amount READ amount WRITE setAmount NOTIFY changed)
    Q_PROPERTY(QString amountNote READ amountNote NOTIFY changed)
    Q_PROPERTY(QString gst READ gst WRITE setGst NOTIFY changed)
    Q_PROPERTY(QString gstNote READ gstNote NOTIFY changed)
    Q_PROPERTY(QAbstractListModel* modes READ modes CONSTANT)
    Q_PROPERTY(QString note READ note WRITE setNote NOTIFY changed)
    Q_PROPERTY(PickedDay* date READ date CONSTANT)

public:
    explicit EntryEditState(QObject* parent = nullptr);

    // Starts on an entry as read (with `id`), or on a new one, of the book.
    void start(bool general, const std::optional<Record>& entry);
    const EntryDraft& draft() const { return m_draft; }

    QString title() const;
    bool general() const { return m_general; }
    QStringList categories() const;
    int categoryIndex() const;
    void setCategoryIndex(int index);
    QString item() const { return m_draft.item; }
    void setItem(const QString& v) { set(m_draft.item, v); }
    QString vendor() const { return m_draft.vendor; }
    void setVendor(const QString& v) { set(m_draft.vendor, v); }
    QString amount() const { return m_draft.amount; }
    void setAmount(const QString& v) { set(m_draft.amount, v); }
    QString amountNote() const;
    QString gst() const { return m_draft.gst; }
    void setGst(const QString& v) { set(m_draft.gst, v); }
    QString gstNote() const;
    QAbstractListModel* modes() { return &m_modes; }
    Q_INVOKABLE void chooseMode(const QString& mode);
    QString note() const { return m_draft.note; }
    void setNote(const QString& v) { set(m_draft.note, v); }
    PickedDay* date() { return &m_date; }

    // "Save": false while a number field holds text that is no number (its note says so and
    // the dialog stays). Otherwise stores the entry when its amount is above 0 — an empty, 0 or
    // negative amount stores nothing, without a word — and answers true: the dialog closes.
    Q_INVOKABLE bool save();

signals:
    void changed();
    void saved();

private:
    void set(QString& field, const QString& value);

    bool m_general = false;
    EntryDraft m_draft{false};
    ChoiceModel m_modes;
    PickedDay m_date;
};

class ExpensesState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString kind READ kind WRITE setKind NOTIFY kindChanged)
    Q_PROPERTY(QString title READ title NOTIFY kindChanged)
    Q_PROPERTY(DateRangeBarState* range READ range CONSTANT)
    Q_PROPERTY(QString countText READ countText NOTIFY loaded)
    Q_PROPERTY(QString totalText READ totalText NOTIFY loaded)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY loaded)
    Q_PROPERTY(QAbstractListModel* rows READ rows CONSTANT)
    Q_PROPERTY(EntryEditState* editor READ editor CONSTANT)

public:
    explicit ExpensesState(QObject* parent = nullptr);

    QString kind() const {
        return m_general ? QStringLiteral("general") : QStringLiteral("expense");
    }
    // "general" for general purchases; anything else is the expenses book.
    void setKind(const QString& kind);
    bool general() const { return m_general; }
    QString title() const;
    DateRangeBarState* range() { return &m_range; }
    QString countText() const;
    QString totalText() const;
    QString emptyText() const;
    QAbstractListModel* rows() { return &m_rows; }
    RecordRows& entryRows() { return m_rows; }
    EntryEditState* editor() { return &m_editor; }

    // The book's entries of the range, newest day first.
    Q_INVOKABLE void load();
    // A tap opens the entry's dialog; "+" a new entry's.
    Q_INVOKABLE void tap(int row);
    Q_INVOKABLE void add();
    // A long press (or Delete on the keyboard's row): asks, then moves it to the recycle bin.
    Q_INVOKABLE void remove(int row);

signals:
    void kindChanged();
    void loaded();
    void editing();

private:
    bool m_general = false;
    double m_total = 0;
    DateRangeBarState m_range;
    RecordRows m_rows;
    EntryEditState m_editor;
};
