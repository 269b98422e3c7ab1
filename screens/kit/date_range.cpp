// Period choices in whole days: "Today", "This month" and a picked range.
#include "kit/date_range.h"

#include <QLocale>

#include "clock.h"
#include "ui_text.h"

// Keeps the reported period apart from the one being picked. The bar announces a choice through
// its chosen signal without touching its own dates, so a listener must set from and to before the
// shown period moves. The picker works on its own copy: openOn reads the bar's dates, taps change
// start and end, and pick sends the result back through the bar. The day grid stores no days and
// asks the picker about each cell, so month and selection changes have to refresh it.
DateRangeBarState::DateRangeBarState(QObject* parent) : QObject(parent) {}

void DateRangeBarState::setFrom(QDate from) {
    if (m_from == from) return;
    m_from = from;
    emit fromChanged();
    // The text joins both dates, so each setter announces it; between setFrom and setTo a reader
    // sees the new start with the old end.
    emit rangeTextChanged();
}

void DateRangeBarState::setTo(QDate to) {
    if (m_to == to) return;
    m_to = to;
    emit toChanged();
    emit rangeTextChanged();
}

QString DateRangeBarState::rangeText() const {
    return ui::dayText(m_from) + QStringLiteral(" - ") + ui::dayText(m_to);
}

QDate DateRangeBarState::earliest() {
    return QDate(2020, 1, 1);
}

QDate DateRangeBarState::latest() {
    return Clock::today().addDays(1);
}

void DateRangeBarState::chooseToday() {
    const QDate today = Clock::today();
    emit chosen(today, today);
}

void DateRangeBarState::chooseThisMonth() {
    const QDate today = Clock::today();
    emit chosen(QDate(today.year(), today.month(), 1), today);
}

void DateRangeBarState::choosePicked(QDate start, QDate end) {
    if (!start.isValid()) return;
    emit chosen(start, end.isValid() ? end : start);
}

DayGridModel::DayGridModel(const RangePickerState& picker, QObject* parent)
    : QAbstractListModel(parent), m_picker(picker) {}

int DayGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : cells;
}

QDate DayGridModel::dayAt(int cell) const {
    const QDate first = m_picker.shownMonth();
    if (cell < 0 || cell >= cells || !first.isValid()) return {};
    // dayOfWeek() is 1 for Monday, so the subtraction gives the number of blank cells in front.
    // May 2024 starts on a Wednesday (3): cell 0 falls on 29 April and turns blank below, cell 2
    // is 1 May. At most 6 blanks and 31 days need 37 cells, so 42 hold any month.
    const QDate day = first.addDays(cell - (first.dayOfWeek() - 1));
    return day.month() == first.month() ? day : QDate();
}

QVariant DayGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= cells) return {};
    const QDate day = dayAt(index.row());
    switch (role) {
        case DayRole:
            return day.isValid() ? day.day() : 0;
        case ShownRole:
            return day.isValid();
        case UsableRole:
            return m_picker.selectable(day);
        case WithinRole:
            return day.isValid() && m_picker.inRange(day);
        case EdgeRole:
            return m_picker.isEdge(day);
        default:
            return {};
    }
}

QHash<int, QByteArray> DayGridModel::roleNames() const {
    return {{DayRole, "day"},
            {ShownRole, "shown"},
            {UsableRole, "usable"},
            {WithinRole, "within"},
            {EdgeRole, "edge"}};
}

void DayGridModel::refresh() {
    // The row count is fixed, so a data change is enough and no reset is needed; naming no roles
    // makes views reread them all.
    emit dataChanged(index(0), index(cells - 1));
}

RangePickerState::RangePickerState(QObject* parent) : QObject(parent) {
    const QDate today = Clock::today();
    // m_month must be the first of a month: dayAt() counts cells from it and the paging checks
    // compare it with other firsts.
    m_month = QDate(today.year(), today.month(), 1);
    // The cells follow every change of month or selection; 42 rows cost nothing to redraw.
    connect(this, &RangePickerState::monthChanged, &m_days, &DayGridModel::refresh);
    connect(this, &RangePickerState::selectionChanged, &m_days, &DayGridModel::refresh);
}

QString RangePickerState::monthTitle() const {
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    return english.toString(m_month, QStringLiteral("MMMM yyyy"));
}

QString RangePickerState::selectionText() const {
    if (!m_start.isValid()) return QStringLiteral("Tap the first day");
    if (!m_end.isValid()) return ui::dayText(m_start) + QStringLiteral(" - tap the last day");
    return ui::dayText(m_start) + QStringLiteral(" - ") + ui::dayText(m_end);
}

bool RangePickerState::canGoBack() const {
    return m_month > DateRangeBarState::earliest();
}

bool RangePickerState::canGoForward() const {
    const QDate last = DateRangeBarState::latest();
    // The limit is tomorrow's month, not today's: on 31 May the last day is 1 June, so June can be
    // opened.
    return m_month < QDate(last.year(), last.month(), 1);
}

void RangePickerState::showMonth(QDate firstDay) {
    if (m_month == firstDay) return;
    m_month = firstDay;
    emit monthChanged();
}

void RangePickerState::preselect(QDate from, QDate to) {
    m_start = selectable(from) ? from : QDate();
    // An end before the start is dropped, not swapped: from the 10th to the 5th leaves just the
    // 10th, still waiting for its last day.
    m_end = m_start.isValid() && selectable(to) && to >= m_start ? to : QDate();
    const QDate shown = m_end.isValid() ? m_end : (m_start.isValid() ? m_start : Clock::today());
    showMonth(QDate(shown.year(), shown.month(), 1));
    emit selectionChanged();
}

void RangePickerState::tap(QDate day) {
    if (!selectable(day)) return;
    // A tap before the start, or after a finished range, starts a new range.
    if (!m_start.isValid() || m_end.isValid() || day < m_start) {
        m_start = day;
        m_end = QDate();
    } else {
        // A second tap on the start day also lands here and finishes a one-day range, so the next
        // tap starts over.
        m_end = day;
    }
    emit selectionChanged();
}

void RangePickerState::goBack() {
    if (canGoBack()) showMonth(m_month.addMonths(-1));
}

void RangePickerState::goForward() {
    if (canGoForward()) showMonth(m_month.addMonths(1));
}

bool RangePickerState::selectable(QDate day) const {
    return day.isValid() && day >= DateRangeBarState::earliest() &&
           day <= DateRangeBarState::latest();
}

bool RangePickerState::inRange(QDate day) const {
    if (!m_start.isValid()) return false;
    return day >= m_start && day <= pickedEnd();
}

bool RangePickerState::isEdge(QDate day) const {
    // Blank cells pass an invalid day, which would equal an unset start or end without the
    // validity check.
    return day.isValid() && (day == m_start || day == m_end);
}

void RangePickerState::openOn(DateRangeBarState* bar) {
    if (bar) preselect(bar->from(), bar->to());
}

void RangePickerState::pick(DateRangeBarState* bar) {
    if (bar && m_start.isValid()) bar->choosePicked(m_start, pickedEnd());
}
