// A date button's day.
#include "purchases/picked_day.h"

#include <algorithm>

#include "clock.h"
#include "ui_text.h"

PickedDay::PickedDay(QObject* parent) : QObject(parent), m_day(Clock::today()) {
    setDay(m_day);
    // Only a pick is held to the calendar's bounds: a stored day outside them stays as it was.
    connect(&m_bar, &DateRangeBarState::chosen, this, [this](QDate from, QDate) {
        setDay(std::clamp(from, DateRangeBarState::earliest(), Clock::today()));
    });
}

void PickedDay::setDay(QDate day) {
    if (!day.isValid()) return;
    m_bar.setFrom(day);
    m_bar.setTo(day);
    if (m_day == day) return;
    m_day = day;
    emit changed();
}

QString PickedDay::text() const {
    return ui::dayText(m_day);
}
