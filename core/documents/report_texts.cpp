// Each fast form falls back to the shared one for what it does not cover.
#include "documents/report_texts.h"

#include <charconv>
#include <cmath>

#include <QDate>
#include <QDateTime>

#include "ui_text.h"

namespace report_texts {

namespace {

// Does no bounds check: the caller must know that text holds at least from + count bytes.
bool digitsAt(std::string_view text, std::size_t from, std::size_t count) {
    for (std::size_t i = from; i < from + count; ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

// Expects digits already confirmed by digitsAt. Its callers pass at most four, so n can't
// overflow.
int numberAt(std::string_view text, std::size_t from, std::size_t count) {
    int n = 0;
    for (std::size_t i = from; i < from + count; ++i)
        n = n * 10 + (text[i] - '0');
    return n;
}

// 2025-03-05, 2025-03-05T14:07, 2025-03-05T14:07:00 or 2025-03-05T14:07:00.123 with a real
// day and time: the forms the program saves, whose day is their first ten characters.
bool plainDay(std::string_view text) {
    const std::size_t n = text.size();
    // Checked first because the fixed positions read below are in range only for these lengths.
    if (n != 10 && n != 16 && n != 19 && n != 23) return false;
    if (!digitsAt(text, 0, 4) || text[4] != '-' || !digitsAt(text, 5, 2) || text[7] != '-' ||
        !digitsAt(text, 8, 2))
        return false;
    // Digits alone would let 2025-02-30 through; QDate knows the length of each month.
    if (!QDate(numberAt(text, 0, 4), numberAt(text, 5, 2), numberAt(text, 8, 2)).isValid())
        return false;
    if (n == 10) return true;
    // An hour of 24 is not plain either, so appendDay leaves such a text to QDateTime.
    if (text[10] != 'T' || !digitsAt(text, 11, 2) || text[13] != ':' || !digitsAt(text, 14, 2) ||
        numberAt(text, 11, 2) > 23 || numberAt(text, 14, 2) > 59)
        return false;
    if (n == 16) return true;
    if (text[16] != ':' || !digitsAt(text, 17, 2) || numberAt(text, 17, 2) > 59) return false;
    return n == 19 || (text[19] == '.' && digitsAt(text, 20, 3));
}

}  // namespace

void appendWhole(std::string& out, long long value) {
    char digits[24];
    // The longest long long takes 20 characters with its sign, so to_chars always has room.
    out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

void appendMoney(std::string& out, double amount) {
    // Rounded to paise, halves away from zero, as ui::money does.
    double paise = std::round(amount * 100.0);
    // NaN, infinity and a product that overflows are written as 0.00.
    if (!std::isfinite(paise)) paise = 0;
    // Below this bound a double holds whole paise exactly and the cast to long long fits.
    if (std::fabs(paise) >= 1e15) {
        out += ui::money(amount).remove(QChar(0x20B9)).toStdString();
        return;
    }
    // Tested after rounding, so -0.004 becomes 0.00 without a minus sign.
    if (paise < 0) out += '-';
    // At least one rupee digit: 5 paise is 0.05.
    char digits[24] = {'0', '0'};
    char* const start = digits + 2;
    char* const end =
        std::to_chars(start, digits + sizeof digits, static_cast<long long>(std::fabs(paise))).ptr;
    const std::size_t length = static_cast<std::size_t>(end - start);
    // One or two digits borrow the zeros in front of start: 5 gives 005, which splits into rupees
    // 0 and paise 05.
    const std::string_view all =
        length >= 3 ? std::string_view(start, length) : std::string_view(end - 3, 3);
    const std::string_view rupees = all.substr(0, all.size() - 2);
    // The last three digits, then groups of two: 12,34,567.
    const std::size_t head = rupees.size() > 3 ? rupees.size() - 3 : 0;
    // The leading group takes one digit when head is odd: 123456 has head 3 and gives 1,23,456,
    // while 1234567 has head 4 and starts with 12.
    std::size_t first = head % 2 == 0 ? 2 : 1;
    std::size_t i = 0;
    if (head > 0) {
        first = std::min(first, head);
        out.append(rupees.substr(0, first));
        i = first;
        while (i < head) {
            out += ',';
            out.append(rupees.substr(i, 2));
            i += 2;
        }
        out += ',';
    }
    // Here i equals head, so this is the last three digits, or all the rupees when there are three
    // or fewer.
    out.append(rupees.substr(i));
    out += '.';
    out.append(all.substr(all.size() - 2));
}

void appendDay(std::string& out, std::string_view text) {
    if (plainDay(text)) {
        out.append(text.substr(8, 2));
        out += '-';
        out.append(text.substr(5, 2));
        out += '-';
        out.append(text.substr(0, 4));
        return;
    }
    const QString t = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    QDateTime moment = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!moment.isValid()) moment = QDateTime::fromString(t, Qt::ISODate);
    // The day is taken as the text states it, without conversion to local time. A text that fails
    // as a moment gets a last try as a bare date.
    const QDate day = moment.isValid() ? moment.date() : QDate::fromString(t, Qt::ISODate);
    if (day.isValid()) out += day.toString(QStringLiteral("dd-MM-yyyy")).toStdString();
}

}  // namespace report_texts
