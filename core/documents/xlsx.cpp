// The workbook parts as text, built in one buffer each, then packed into a ZIP archive in
// memory. Readers need exactly these parts and nothing more: no shared strings, no theme.
#include "documents/xlsx.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <memory>
#include <stdexcept>
#include <string_view>

#include <zip.h>

#include "clock.h"
#include "documents/number_text.h"

namespace xlsx {

namespace {

constexpr const char* declarationText =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr const char* mainNsText = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const QString declaration = QString::fromLatin1(declarationText);
const QString mainNs = QString::fromLatin1(mainNsText);
const QString relNs =
    QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
const QString packageRelNs =
    QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships");

// Escapes UTF-8 bytes: control characters other than tab, line feed and carriage return can't
// stand in XML and become blanks; the apostrophe needs no escape in double-quoted attributes.
void appendEscaped(std::string& out, std::string_view text) {
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += (c < 0x20 && c != '\t' && c != '\n' && c != '\r') ? ' ' : ch;
        }
    }
}

// Length in UTF-16 code units, as spreadsheet programs count characters.
int utf16Length(std::string_view utf8) {
    int n = 0;
    for (const char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c & 0xC0) != 0x80) n += c >= 0xF0 ? 2 : 1;
    }
    return n;
}

std::string columnLetters(int index) {
    std::string name;
    for (int n = index + 1; n > 0; n = (n - 1) / 26)
        name.insert(name.begin(), static_cast<char>('A' + (n - 1) % 26));
    return name;
}

// Cells are written straight into one byte buffer: a year's report has a million of them.
class SheetWriter {
public:
    std::string xml(const std::vector<Row>& rows) {
        for (std::size_t r = 0; r < rows.size(); ++r) {
            const std::string number = std::to_string(r + 1);
            m_data += "<row r=\"";
            m_data += number;
            m_data += "\">";
            for (std::size_t c = 0; c < rows[r].size(); ++c)
                cell(rows[r][c], static_cast<int>(c), number, r == 0);
            m_data += "</row>";
        }
        std::string out = declarationText;
        out += "<worksheet xmlns=\"";
        out += mainNsText;
        out +=
            "\"><sheetViews><sheetView workbookViewId=\"0\"><pane ySplit=\"1\" "
            "topLeftCell=\"A2\" activePane=\"bottomLeft\" state=\"frozen\"/></sheetView>"
            "</sheetViews>";
        if (!m_firstSeen.empty()) {
            out += "<cols>";
            for (const int col : m_firstSeen) {
                const std::string n = std::to_string(col + 1);
                const int width = std::clamp(m_widest[static_cast<std::size_t>(col)] + 3, 8, 50);
                out += "<col min=\"" + n + "\" max=\"" + n + "\" width=\"" + std::to_string(width) +
                       "\" customWidth=\"1\"/>";
            }
            out += "</cols>";
        }
        out += "<sheetData>";
        out += m_data;
        out += "</sheetData></worksheet>";
        return out;
    }

private:
    void cell(const Record& value, int col, const std::string& row, bool header) {
        if (value.is_null()) return;
        if (value.is_string()) {
            const std::string& text = value.get_ref<const std::string&>();
            if (text.empty()) return;
            return textCell(text, col, row, header);
        }
        if (value.is_number_integer()) {
            const std::string digits = value.dump();
            return numberCell(digits, false, static_cast<int>(digits.size()), col, row);
        }
        if (value.is_number_float()) {
            const double v = value.get<double>();
            if (!std::isfinite(v)) return textCell(shortestDigits(v), col, row, header);
            char fixed[400];
            const auto end =
                std::to_chars(fixed, fixed + sizeof fixed, v, std::chars_format::fixed, 2);
            return numberCell(shortestDigits(v), true, static_cast<int>(end.ptr - fixed), col, row);
        }
        textCell(value.dump(), col, row, header);
    }

    void textCell(const std::string& text, int col, const std::string& row, bool header) {
        m_data += "<c r=\"";
        reference(col, row);
        m_data += header ? "\" t=\"inlineStr\" s=\"1\"><is><t xml:space=\"preserve\">"
                         : "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">";
        appendEscaped(m_data, text);
        m_data += "</t></is></c>";
        seen(col, utf16Length(text));
    }

    void numberCell(const std::string& digits, bool real, int shown, int col,
                    const std::string& row) {
        m_data += "<c r=\"";
        reference(col, row);
        m_data += real ? "\" s=\"2\"><v>" : "\"><v>";
        m_data += digits;
        m_data += "</v></c>";
        seen(col, shown);
    }

    void reference(int col, const std::string& row) {
        while (static_cast<int>(m_letters.size()) <= col)
            m_letters.push_back(columnLetters(static_cast<int>(m_letters.size())));
        m_data += m_letters[static_cast<std::size_t>(col)];
        m_data += row;
    }

    void seen(int col, int length) {
        const auto i = static_cast<std::size_t>(col);
        if (m_widest.size() <= i) m_widest.resize(i + 1, -1);
        if (m_widest[i] < 0) m_firstSeen.push_back(col);
        m_widest[i] = std::max(m_widest[i], length);
    }

    std::string m_data;
    std::vector<std::string> m_letters;
    std::vector<int> m_widest;  // -1: no cell yet
    std::vector<int> m_firstSeen;
};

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

QString packageRels() {
    return declaration + "<Relationships xmlns=\"" + packageRelNs +
           "\"><Relationship Id=\"rId1\" Type=\"" + relNs +
           "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";
}

QString workbook(const std::vector<QString>& names) {
    QString xml =
        declaration + "<workbook xmlns=\"" + mainNs + "\" xmlns:r=\"" + relNs + "\"><sheets>";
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
    xml += QStringLiteral("<Relationship Id=\"rId%1\" Type=\"%2/styles\" Target=\"styles.xml\"/>")
               .arg(sheets + 1)
               .arg(relNs);
    return xml + "</Relationships>";
}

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
    std::unique_ptr<zip_source_t, decltype(&zip_source_free)> keep(buffer, zip_source_free);
    zip_source_keep(buffer);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (!archive) throw std::runtime_error("Could not start the spreadsheet file");
    // Entry times come from the program's clock rather than libzip's own look at the time.
    const auto modified = static_cast<time_t>(Clock::now().toSecsSinceEpoch());
    bool ok = true;
    for (const auto& [name, bytes] : parts) {
        zip_source_t* source = zip_source_buffer(archive, bytes.constData(),
                                                 static_cast<zip_uint64_t>(bytes.size()), 0);
        const zip_int64_t index =
            source ? zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8)
                   : -1;
        if (index < 0) {
            if (source) zip_source_free(source);
            ok = false;
            break;
        }
        zip_file_set_mtime(archive, static_cast<zip_uint64_t>(index), modified, 0);
        // The fastest deflate level: the parts are plain XML that squeezes well anyway.
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 1);
    }
    if (!ok) {
        zip_discard(archive);
        throw std::runtime_error("Could not write the spreadsheet file");
    }
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        throw std::runtime_error("Could not write the spreadsheet file");
    }
    QByteArray out;
    if (zip_source_open(buffer) == 0) {
        zip_source_seek(buffer, 0, SEEK_END);
        const zip_int64_t size = zip_source_tell(buffer);
        zip_source_seek(buffer, 0, SEEK_SET);
        out.resize(static_cast<qsizetype>(std::max<zip_int64_t>(size, 0)));
        const zip_int64_t read =
            zip_source_read(buffer, out.data(), static_cast<zip_uint64_t>(out.size()));
        zip_source_close(buffer);
        if (read != size) throw std::runtime_error("Could not write the spreadsheet file");
    }
    return out;
}

}  // namespace

QString columnName(int index) {
    return QString::fromStdString(columnLetters(index));
}

QString escape(const QString& text) {
    std::string out;
    appendEscaped(out, text.toStdString());
    return QString::fromStdString(out);
}

std::vector<QString> sheetNames(const std::vector<Sheet>& sheets) {
    std::vector<QString> names;
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        QString name = sheets[i].name;
        for (const QChar bad : QStringLiteral("[]*?/\\:"))
            name.replace(bad, QLatin1Char(' '));
        name = name.trimmed();
        if (name.size() > 31) name.truncate(31);
        auto taken = [&](const QString& n) {
            return std::find(names.begin(), names.end(), n) != names.end();
        };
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
    for (std::size_t i = 0; i < sheets.size(); ++i)
        parts.emplace_back(QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1),
                           QByteArray::fromStdString(SheetWriter().xml(sheets[i].rows)));
    return zipped(parts);
}

}  // namespace xlsx
