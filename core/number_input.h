// Numbers as staff type them into amount, rate and count fields: with the thousands commas of
// the Indian (1,29,999.50) or the Western (129,999.50) habit, or without any.
#pragma once

#include <optional>

#include <QString>

namespace ui {

// The text read as a number: blanks around it, a leading "₹" or "Rs.", a minus sign and commas
// between whole digit groups are allowed, so "1,299.50", "₹ 1299.5" and "1299.50" are the same
// amount. None when the text is empty or is not such a number ("1,2", "12abc", "1.2.3"): a comma
// in the wrong place may be a decimal comma, and is never guessed at.
std::optional<double> typedNumber(const QString& text);

// The number of a field that stores 0 when it is left empty; 0 as well for a text that does not
// read, which a screen refuses first through numberNote.
double typedOrZero(const QString& text);

// What a number field says under itself: "Enter a number" when its text is neither empty nor a
// number, else empty text.
QString numberNote(const QString& text);

}  // namespace ui
