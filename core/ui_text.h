// Texts every screen shows the same way: money, days, moments and numbers typed by users.
#pragma once

#include <QDate>
#include <QString>

namespace ui {

// ₹1,00,000.00: rupee sign, Indian digit grouping, two decimals; -₹12.50 below zero.
QString money(double amount);

// 05 Mar 2025.
QString dayText(QDate date);

// An ISO-8601 date-time as 05 Mar 2025, 04:07 PM; any other text comes back unchanged.
QString dateText(const QString& text);

// The trimmed text as a decimal number, 0 when it does not read as one.
double numOf(const QString& text);

}  // namespace ui
