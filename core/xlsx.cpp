// The workbook parts as text, built in one buffer each, then packed into a ZIP archive in
// memory. Readers need exactly these parts and nothing more: no shared strings, no theme.
#include "xlsx.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <stdexcept>

#include <zip.h>

#include "clock.h"
#include "number_text.h"

namespace xlsx {

namespace {

// Turns sheets of cell values into the bytes of a spreadsheet workbook. buildXlsx settles the
// sheet names, has a function for each kind of part produce its XML, and passes the parts to
// zipped, which returns the archive. The parts refer to each other by number: the first sheet is
// sheet1.xml, rId1 and sheetId 1, so contentTypes, workbook, workbookRels and buildXlsx must count
// alike. The style numbers that worksheet writes are positions in the cellXfs list of styles, so
// those two change together as well.
const QString declaration =
    QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n");
const QString mainNs = QStringLiteral("http://schemas.openxmlformats.org/spreadsheetml/2006/main");
// Used in two ways: as the r: namespace of the workbook part and as the start of the relationship
// types, to which "/worksheet" or "/styles" is added.
const QString relNs =
    QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
const QString packageRelNs =
    QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships");

// Real becomes s="2" in worksheet; None writes no style for a number, which then takes format 0.
enum class Style { None, Header, Real };

// For inline text, xml is still unescaped and worksheet escapes it; a number goes between the
// value tags as it stands.
struct Written {
    QString xml;
    Style style = Style::None;
    QString display;  // the text whose length sets the column width
    bool inlineText = false;
};

// How one value is written, or nothing for a cell that is left out.
std::optional<Written> cellOf(const Record& value) {
    // Null and the empty string both leave a gap. Later cells stay in their columns because each
    // cell carries its own reference.
    if (value.is_null()) return std::nullopt;
    if (value.is_string()) {
        const QString text = QString::fromStdString(value.get<std::string>());
        if (text.isEmpty()) return std::nullopt;
        return Written{text, Style::None, text, true};
    }
    if (value.is_number_integer()) {
        // The integer's own digits are taken, without a detour through double, so a long number
        // such as 9007199254740993 keeps its last digit.
        const QString digits = QString::fromStdString(value.dump());
        return Written{digits, Style::None, digits, false};
    }
    if (value.is_number_float()) {
        const double v = value.get<double>();
        // A numeric cell has no spelling for infinity or NaN, so these are written as words in a
        // text cell.
        if (!std::isfinite(v)) {
            const QString word = shortestNumber(v);
            return Written{word, Style::None, word, true};
        }
        // The cell stores the shortest form but is shown with two decimals, so the width is
        // measured on the shown form: 1234.5 is stored as such and counts as "1234.50", 7
        // characters.
        return Written{shortestNumber(v), Style::Real, QString::number(v, 'f', 2), false};
    }
    // What remains, such as booleans, arrays and objects, is written as its JSON text: true
    // becomes the word "true".
    const QString text = QString::fromStdString(value.dump());
    return Written{text, Style::None, text, true};
}

// Rows are collected in a separate buffer while the widths are measured, because the format wants
// the column list before the sheet data, and the widths are known only after the last cell.
QString worksheet(const std::vector<Row>& rows) {
    QString data;
    // Column index → greatest display length, in the order columns first got a cell.
    std::map<int, int> widest;
    std::vector<int> firstSeen;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // Spreadsheet rows count from 1. A row without any cells still gets its element, so the
        // numbering has no holes.
        const QString number = QString::number(r + 1);
        data += QStringLiteral("<row r=\"") + number + "\">";
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            const auto cell = cellOf(rows[r][c]);
            if (!cell) continue;
            const int col = static_cast<int>(c);
            // Column 2 of the first row gives "C1".
            const QString ref = columnName(col) + number;
            if (cell->inlineText) {
                // The first row is the header, and its text cells get style 1. The space attribute
                // makes readers keep leading and trailing blanks.
                data += QStringLiteral("<c r=\"") + ref + "\" t=\"inlineStr\"" +
                        (r == 0 ? QStringLiteral(" s=\"1\"") : QString()) +
                        "><is><t xml:space=\"preserve\">" + escape(cell->xml) + "</t></is></c>";
            } else {
                // A number in the first row comes this way too and keeps its number style instead
                // of the header's.
                data += QStringLiteral("<c r=\"") + ref + "\"" +
                        (cell->style == Style::Real ? QStringLiteral(" s=\"2\"") : QString()) +
                        "><v>" + cell->xml + "</v></c>";
            }
            const auto length = static_cast<int>(cell->display.size());
            // emplace leaves an existing entry alone, so added tells a column's first cell from a
            // later one, which can only widen it.
            const auto [it, added] = widest.emplace(col, length);
            if (added)
                firstSeen.push_back(col);
            else
                it->second = std::max(it->second, length);
        }
        data += QStringLiteral("</row>");
    }
    // The pane freezes the first row, so the header stays in view while the rest scrolls from A2
    // down.
    QString xml = declaration + "<worksheet xmlns=\"" + mainNs +
                  "\"><sheetViews><sheetView workbookViewId=\"0\"><pane ySplit=\"1\" "
                  "topLeftCell=\"A2\" activePane=\"bottomLeft\" state=\"frozen\"/></sheetView>"
                  "</sheetViews>";
    // The format does not allow an empty column list, so a sheet without cells has none.
    if (!firstSeen.empty()) {
        xml += QStringLiteral("<cols>");
        for (const int col : firstSeen) {
            const QString n = QString::number(col + 1);
            // Three characters of room are added, then the width is held between 8 and 50: a
            // longest text of 4 gives 7 and so 8, 12 gives 15, and 60 gives 63 and so 50.
            const int width = std::clamp(widest[col] + 3, 8, 50);
            xml += QStringLiteral("<col min=\"") + n + "\" max=\"" + n + "\" width=\"" +
                   QString::number(width) + "\" customWidth=\"1\"/>";
        }
        xml += QStringLiteral("</cols>");
    }
    return xml + "<sheetData>" + data + "</sheetData></worksheet>";
}

// The extension defaults would type the workbook, style and sheet parts as plain XML; the
// overrides say what each one is. A sheet added to the archive needs its override here.
QString contentTypes(std::size_t sheets) {
    QString xml = declaration +
                  "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                  "<Default Extension=\"rels\" "
                  "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                  "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                  "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/"
                  "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
                  "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/"
                  "vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>";
    for (std::size_t i = 1; i <= sheets; ++i)
        xml += QStringLiteral(
                   "<Override PartName=\"/xl/worksheets/sheet%1.xml\" "
                   "ContentType=\"application/"
                   "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>")
                   .arg(i);
    return xml + "</Types>";
}

// A reader starts at this part and follows its one relationship to the workbook.
QString packageRels() {
    return declaration + "<Relationships xmlns=\"" + packageRelNs +
           "\"><Relationship Id=\"rId1\" Type=\"" + relNs +
           "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";
}

QString workbook(const std::vector<QString>& names) {
    QString xml =
        declaration + "<workbook xmlns=\"" + mainNs + "\" xmlns:r=\"" + relNs + "\"><sheets>";
    // The relationship id is the link to the sheet's file and must be the one workbookRels gives
    // the same position: the second sheet is rId2 in both.
    for (std::size_t i = 0; i < names.size(); ++i)
        xml += QStringLiteral("<sheet name=\"%1\" sheetId=\"%2\" r:id=\"rId%2\"/>")
                   .arg(escape(names[i]))
                   .arg(i + 1);
    return xml + "</sheets></workbook>";
}

QString workbookRels(std::size_t sheets) {
    QString xml = declaration + "<Relationships xmlns=\"" + packageRelNs + "\">";
    for (std::size_t i = 1; i <= sheets; ++i)
        xml += QStringLiteral(
                   "<Relationship Id=\"rId%1\" Type=\"%2/worksheet\" "
                   "Target=\"worksheets/sheet%1.xml\"/>")
                   .arg(i)
                   .arg(relNs);
    // The styles take the id after the last sheet, so they cannot collide with a sheet's: with
    // three sheets they are rId4.
    xml += QStringLiteral("<Relationship Id=\"rId%1\" Type=\"%2/styles\" Target=\"styles.xml\"/>")
               .arg(sheets + 1)
               .arg(relNs);
    return xml + "</Relationships>";
}

// Cell format 0 is plain, 1 is bold on the coloured fill, 2 is the built-in two-decimal number
// format. Spreadsheet programs reserve the first two fills for "none" and "gray125", so the
// header's fill has to come third, as index 2. The count attributes must follow any change to
// their lists.
QString styles() {
    return declaration + "<styleSheet xmlns=\"" + mainNs +
           "\"><fonts count=\"2\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font><font><b/>"
           "<sz val=\"11\"/><name val=\"Calibri\"/></font></fonts><fills count=\"3\"><fill>"
           "<patternFill patternType=\"none\"/></fill><fill><patternFill "
           "patternType=\"gray125\"/></fill><fill><patternFill patternType=\"solid\"><fgColor "
           "rgb=\"FFEADCC8\"/><bgColor indexed=\"64\"/></patternFill></fill></fills><borders "
           "count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
           "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" "
           "borderId=\"0\"/></cellStyleXfs><cellXfs count=\"3\"><xf numFmtId=\"0\" fontId=\"0\" "
           "fillId=\"0\" borderId=\"0\" xfId=\"0\"/><xf numFmtId=\"0\" fontId=\"1\" fillId=\"2\" "
           "borderId=\"0\" xfId=\"0\" applyFont=\"1\" applyFill=\"1\"/><xf numFmtId=\"2\" "
           "fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
           "</cellXfs></styleSheet>";
}

// The ZIP archive of the named parts, in order, built in memory.
QByteArray zipped(const std::vector<std::pair<QString, QByteArray>>& parts) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!buffer) throw std::runtime_error("Could not start the spreadsheet file");
    // Two references are held on the buffer: this one, and the one added on the next line. Closing
    // the archive gives up one of them; without the second, the buffer would be freed before the
    // finished bytes are read back from it.
    std::unique_ptr<zip_source_t, decltype(&zip_source_free)> keep(buffer, zip_source_free);
    zip_source_keep(buffer);
    // The buffer holds no archive yet, and ZIP_TRUNCATE has libzip start an empty one instead of
    // looking for one.
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (!archive) throw std::runtime_error("Could not start the spreadsheet file");
    // Entry times come from the program's clock rather than libzip's own look at the time.
    const auto modified = static_cast<time_t>(Clock::now().toSecsSinceEpoch());
    bool ok = true;
    for (const auto& [name, bytes] : parts) {
        // The final 0 tells libzip that it does not own the bytes. It reads them when the archive
        // is closed, so parts must stay alive and unchanged until then.
        zip_source_t* source = zip_source_buffer(archive, bytes.constData(),
                                                 static_cast<zip_uint64_t>(bytes.size()), 0);
        const zip_int64_t index =
            source ? zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8)
                   : -1;
        if (index < 0) {
            // A successful zip_file_add takes over the source; after a failed one it still belongs
            // to this function and has to be freed here.
            if (source) zip_source_free(source);
            ok = false;
            break;
        }
        zip_file_set_mtime(archive, static_cast<zip_uint64_t>(index), modified, 0);
    }
    if (!ok) {
        // Drops the archive without writing the entries added so far.
        zip_discard(archive);
        throw std::runtime_error("Could not write the spreadsheet file");
    }
    // The entries are read, compressed and written here, so a failure in any of them shows up at
    // this point. A failed close leaves the archive open, hence the discard.
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        throw std::runtime_error("Could not write the spreadsheet file");
    }
    QByteArray out;
    if (zip_source_open(buffer) == 0) {
        // The position at the end is the archive's size; the second seek goes back so that the
        // read starts at the first byte.
        zip_source_seek(buffer, 0, SEEK_END);
        const zip_int64_t size = zip_source_tell(buffer);
        zip_source_seek(buffer, 0, SEEK_SET);
        // If the size could not be told it is -1: the buffer stays empty, the read count cannot
        // equal -1, and the check below throws.
        out.resize(static_cast<qsizetype>(std::max<zip_int64_t>(size, 0)));
        const zip_int64_t read =
            zip_source_read(buffer, out.data(), static_cast<zip_uint64_t>(out.size()));
        zip_source_close(buffer);
        if (read != size) throw std::runtime_error("Could not write the spreadsheet file");
    }
    return out;
}

}  // namespace

// Works from the last letter to the first, in a base of 26 without a zero, hence the n - 1. Index
// 0 is A and 25 is Z. Index 26 starts with n = 27: 26 % 26 gives A, n becomes 1, which gives
// another A, so the name is AA.
QString columnName(int index) {
    QString name;
    for (int n = index + 1; n > 0; n = (n - 1) / 26)
        name.prepend(QChar(u'A' + (n - 1) % 26));
    return name;
}

QString escape(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        // XML 1.0 forbids these control characters even in escaped form, and one of them would
        // make the whole part unreadable. A space takes its place, so the text keeps its length.
        if (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') {
            out += QLatin1Char(' ');
        } else if (c == u'&') {
            out += QStringLiteral("&amp;");
        } else if (c == u'<') {
            out += QStringLiteral("&lt;");
        } else if (c == u'>') {
            // Quotes are replaced as well because workbook puts the sheet names inside an
            // attribute.
            out += QStringLiteral("&gt;");
        } else if (c == u'"') {
            out += QStringLiteral("&quot;");
        } else {
            out += ch;
        }
    }
    return out;
}

// The result runs parallel to sheets: one name for each, in the same order.
std::vector<QString> sheetNames(const std::vector<Sheet>& sheets) {
    std::vector<QString> names;
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        QString name = sheets[i].name;
        // Excel does not accept these characters in a sheet name. They become spaces before the
        // trim, so "/Stock/" ends as "Stock" and a name made up of them ends empty and is replaced
        // below.
        for (const QChar bad : QStringLiteral("[]*?/\\:"))
            name.replace(bad, QLatin1Char(' '));
        name = name.trimmed();
        // Excel allows at most 31 characters in a sheet name.
        if (name.size() > 31) name.truncate(31);
        auto taken = [&](const QString& n) {
            return std::find(names.begin(), names.end(), n) != names.end();
        };
        // The earlier sheet keeps the name: of two sheets called "Sales", the second becomes
        // "Sheet2".
        if (name.isEmpty() || taken(name)) {
            name = QStringLiteral("Sheet%1").arg(i + 1);
            // A reader refuses a workbook with two sheets of one name, so a replacement that
            // an earlier sheet already carries gets a number of its own.
            for (int k = 2; taken(name); ++k)
                name = QStringLiteral("Sheet%1 (%2)").arg(i + 1).arg(k);
        }
        names.push_back(name);
    }
    return names;
}

QByteArray buildXlsx(const std::vector<Sheet>& sheets) {
    const std::vector<QString> names = sheetNames(sheets);
    std::vector<std::pair<QString, QByteArray>> parts{
        {QStringLiteral("[Content_Types].xml"), contentTypes(sheets.size()).toUtf8()},
        {QStringLiteral("_rels/.rels"), packageRels().toUtf8()},
        {QStringLiteral("xl/workbook.xml"), workbook(names).toUtf8()},
        {QStringLiteral("xl/_rels/workbook.xml.rels"), workbookRels(sheets.size()).toUtf8()},
        {QStringLiteral("xl/styles.xml"), styles().toUtf8()}};
    // The file number follows the sheet's position, not its name, and matches the targets written
    // by workbookRels.
    for (std::size_t i = 0; i < sheets.size(); ++i)
        parts.emplace_back(QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1),
                           worksheet(sheets[i].rows).toUtf8());
    return zipped(parts);
}

}  // namespace xlsx
