// xlsx: a minimal Office Open XML workbook written from plain rows of values, with inline
// strings, a bold frozen header row and fitted column widths, deflated as it is written.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QString>

#include "store/record.h"

namespace xlsx {

// A cell: null or "" (left out), a text, a whole number, a real number (shown with two
// decimals), or anything else (written as its text, "true", "false").
using Row = std::vector<Record>;

// Where a long sheet's row puts its cells, from the first column on, each as a Row's cell of
// that kind would be written, without a Record for each.
class Cells {
public:
    virtual ~Cells() = default;
    virtual void text(std::string_view utf8) = 0;  // "" is left out
    virtual void whole(long long value) = 0;
    virtual void real(double value) = 0;
    virtual void value(const Record& value) = 0;
    virtual void skip() = 0;  // a cell left out
};

struct Sheet {
    Sheet(QString sheetName, std::vector<Row> firstRows = {})
        : name(std::move(sheetName)), rows(std::move(firstRows)) {}

    QString name;
    std::vector<Row> rows;
    // Further rows after `rows`, written by writeRow(i, cells) when the writer reaches them, so
    // that a long sheet never stands in memory whole. The rows are written in pieces on several
    // threads at once: writeRow must only read what it shares.
    std::size_t more = 0;
    std::function<void(std::size_t, Cells&)> writeRow;
};

// The bytes of the .xlsx file with one worksheet per sheet, in order.
QByteArray buildXlsx(const std::vector<Sheet>& sheets);

// Names as the workbook lists them: forbidden characters blanked, trimmed, at most 31
// characters; an empty or repeated name becomes "Sheet" + its position.
std::vector<QString> sheetNames(const std::vector<Sheet>& sheets);
// Text as XML character data and attribute values take it.
QString escape(const QString& text);
// A, B, … Z, AA, AB, … for the 0-based column index.
QString columnName(int index);

}  // namespace xlsx
