// The period chips of list and report screens, and the range picker behind the calendar chip.
// The bar keeps nothing of its own: the owner's state holds a DateRangeBarState, sets its from and
// to and hears the choices. Days cross into QML only as texts and year/month/day numbers, never as
// JavaScript dates, which carry a time zone.
#pragma once

#include <QAbstractListModel>
#include <QDate>
#include <QObject>
#include <QQmlEngine>
#include <QString>

class DateRangeBarState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QDate from READ from WRITE setFrom NOTIFY fromChanged)
    Q_PROPERTY(QDate to READ to WRITE setTo NOTIFY toChanged)
    Q_PROPERTY(QString rangeText READ rangeText NOTIFY rangeTextChanged)

public:
    explicit DateRangeBarState(QObject* parent = nullptr);

    QDate from() const { return m_from; }
    void setFrom(QDate from);
    QDate to() const { return m_to; }
    void setTo(QDate to);
    QString rangeText() const;

    // The picker's bounds: the first selectable day and the last (tomorrow).
    static QDate earliest();
    static QDate latest();

    Q_INVOKABLE void chooseToday();
    Q_INVOKABLE void chooseThisMonth();
    // The range a picker returned; an invalid start means it was cancelled.
    void choosePicked(QDate start, QDate end);

signals:
    void fromChanged();
    void toChanged();
    void rangeTextChanged();
    void chosen(QDate from, QDate to);

private:
    QDate m_from;
    QDate m_to;
};

class RangePickerState;

// The shown month's calendar as six weeks of seven cells, Monday first: the days of the month with
// what the picker says of each, the cells before and after them blank.
class DayGridModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { DayRole = Qt::UserRole + 1, ShownRole, UsableRole, WithinRole, EdgeRole };
    static constexpr int cells = 42;

    explicit DayGridModel(const RangePickerState& picker, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The day of a cell; invalid for a blank one.
    QDate dayAt(int cell) const;
    // Every cell may have changed: a new month or a new selection.
    void refresh();

private:
    const RangePickerState& m_picker;
};

// The month calendar of the range picker: the first tap starts a range, the second ends it.
class RangePickerState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QDate start READ start NOTIFY selectionChanged)
    Q_PROPERTY(QDate end READ end NOTIFY selectionChanged)
    Q_PROPERTY(QString monthTitle READ monthTitle NOTIFY monthChanged)
    Q_PROPERTY(QString selectionText READ selectionText NOTIFY selectionChanged)
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY monthChanged)
    Q_PROPERTY(bool canGoForward READ canGoForward NOTIFY monthChanged)
    Q_PROPERTY(bool canSave READ canSave NOTIFY selectionChanged)
    Q_PROPERTY(QAbstractListModel* days READ days CONSTANT)

public:
    explicit RangePickerState(QObject* parent = nullptr);

    // The first day of the shown month.
    QDate shownMonth() const { return m_month; }
    QAbstractListModel* days() { return &m_days; }
    DayGridModel& dayGrid() { return m_days; }

    QDate start() const { return m_start; }
    QDate end() const { return m_end; }
    QString monthTitle() const;
    QString selectionText() const;
    bool canGoBack() const;
    bool canGoForward() const;
    bool canSave() const { return m_start.isValid(); }

    // Preselects a range and shows the month of its end.
    void preselect(QDate from, QDate to);
    void tap(QDate day);
    bool selectable(QDate day) const;
    bool inRange(QDate day) const;
    bool isEdge(QDate day) const;
    // The end of the range to return: a single tapped day is a range of that day.
    QDate pickedEnd() const { return m_end.isValid() ? m_end : m_start; }

    // A tap on a cell of the day grid; a blank cell does nothing.
    Q_INVOKABLE void tapCell(int cell) { tap(m_days.dayAt(cell)); }
    Q_INVOKABLE void goBack();
    Q_INVOKABLE void goForward();
    // Opens the picker on the bar's current range; pick() hands the chosen range to the bar.
    Q_INVOKABLE void openOn(DateRangeBarState* bar);
    Q_INVOKABLE void pick(DateRangeBarState* bar);

signals:
    void selectionChanged();
    void monthChanged();

private:
    void showMonth(QDate firstDay);

    QDate m_start;
    QDate m_end;
    QDate m_month;  // the first day of the shown month
    DayGridModel m_days{*this};
};
