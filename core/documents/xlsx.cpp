// The workbook parts as text, deflated into a ZIP archive in memory as they are written. Readers
// need exactly these parts and nothing more: no shared strings, no theme.
#include "documents/xlsx.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string_view>

#include <zlib.h>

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

// Cells are written straight into a byte buffer that is handed on (to be deflated) whenever it
// holds a few hundred kilobytes: a year's report has a million cells, and its sheets never stand
// in memory whole. The column widths come before the cells in the file, so the rows are gone
// through twice: once for the widths, once to write them.
class SheetWriter {
public:
    using Sink = std::function<void(std::string_view)>;

    void write(const Sheet& rows, const Sink& sink) {
        constexpr std::size_t chunk = 256 * 1024;
        // The first pass only measures.
        m_measuring = true;
        rowsInto(rows, [] {});
        m_measuring = false;
        std::string head = declarationText;
        head += "<worksheet xmlns=\"";
        head += mainNsText;
        head +=
            "\"><sheetViews><sheetView workbookViewId=\"0\"><pane ySplit=\"1\" "
            "topLeftCell=\"A2\" activePane=\"bottomLeft\" state=\"frozen\"/></sheetView>"
            "</sheetViews>";
        if (!m_firstSeen.empty()) {
            head += "<cols>";
            for (const int col : m_firstSeen) {
                const std::string n = std::to_string(col + 1);
                const int width = std::clamp(m_widest[static_cast<std::size_t>(col)] + 3, 8, 50);
                head += "<col min=\"" + n + "\" max=\"" + n + "\" width=\"" +
                        std::to_string(width) + "\" customWidth=\"1\"/>";
            }
            head += "</cols>";
        }
        head += "<sheetData>";
        sink(head);
        rowsInto(rows, [&] {
            if (m_data.size() < chunk) return;
            sink(m_data);
            m_data.clear();
        });
        m_data += "</sheetData></worksheet>";
        sink(m_data);
        m_data.clear();
    }

private:
    template <typename F>
    void rowsInto(const Sheet& sheet, F afterRow) {
        const std::size_t count = sheet.rows.size() + (sheet.rowAt ? sheet.more : 0);
        Row made;
        for (std::size_t r = 0; r < count; ++r) {
            if (r >= sheet.rows.size()) made = sheet.rowAt(r - sheet.rows.size());
            const Row& row = r < sheet.rows.size() ? sheet.rows[r] : made;
            const std::string number = m_measuring ? std::string() : std::to_string(r + 1);
            if (!m_measuring) {
                m_data += "<row r=\"";
                m_data += number;
                m_data += "\">";
            }
            for (std::size_t c = 0; c < row.size(); ++c)
                cell(row[c], static_cast<int>(c), number, r == 0);
            if (!m_measuring) m_data += "</row>";
            afterRow();
        }
    }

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
        if (m_measuring) return seen(col, utf16Length(text));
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
        if (m_measuring) return seen(col, shown);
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
    bool m_measuring = false;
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

// A ZIP archive built in memory, each entry deflated as its bytes arrive, so that no part needs
// to stand whole in memory before it is packed. Local headers are written first and their CRC
// and sizes filled in when the entry ends.
class ZipWriter {
public:
    ZipWriter() {
        // Entry times come from the program's clock, in the DOS form ZIP keeps.
        const QDateTime now = Clock::now();
        m_time = static_cast<std::uint16_t>((now.time().hour() << 11) | (now.time().minute() << 5) |
                                            (now.time().second() / 2));
        m_date = static_cast<std::uint16_t>(((std::max(now.date().year(), 1980) - 1980) << 9) |
                                            (now.date().month() << 5) | now.date().day());
    }
    ~ZipWriter() {
        if (m_open) deflateEnd(&m_z);
    }
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    void begin(const QString& name) {
        m_entry = Entry{name.toUtf8(), static_cast<std::uint32_t>(m_out.size()), 0, 0, 0};
        put32(0x04034b50);
        put16(20);        // version needed: deflate
        put16(1u << 11);  // names in UTF-8
        put16(8);         // deflate
        put16(m_time);
        put16(m_date);
        put32(0);  // CRC, sizes: filled in at the end
        put32(0);
        put32(0);
        put16(static_cast<std::uint16_t>(m_entry.name.size()));
        put16(0);
        m_out += m_entry.name;
        m_z = z_stream{};
        // The fastest level: the parts are plain XML that squeezes well anyway.
        if (deflateInit2(&m_z, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::runtime_error("Could not write the spreadsheet file");
        m_open = true;
        m_crc = crc32(0, nullptr, 0);
    }
    void write(std::string_view bytes) {
        m_crc = crc32_z(m_crc, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size());
        m_entry.size += bytes.size();
        deflateSome(bytes, Z_NO_FLUSH);
    }
    void end() {
        deflateSome({}, Z_FINISH);
        deflateEnd(&m_z);
        m_open = false;
        m_entry.crc = static_cast<std::uint32_t>(m_crc);
        m_entry.packed = static_cast<std::uint32_t>(m_out.size()) - m_entry.offset - 30 -
                         static_cast<std::uint32_t>(m_entry.name.size());
        if (m_entry.size > 0xFFFFFFFFu || m_out.size() > 0xFFFFFFFFll)
            throw std::runtime_error("The spreadsheet file is too large");
        set32(m_entry.offset + 14, m_entry.crc);
        set32(m_entry.offset + 18, m_entry.packed);
        set32(m_entry.offset + 22, static_cast<std::uint32_t>(m_entry.size));
        m_entries.push_back(m_entry);
    }
    void add(const QString& name, const QByteArray& bytes) {
        begin(name);
        write(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        end();
    }
    QByteArray finish() {
        const auto directory = static_cast<std::uint32_t>(m_out.size());
        for (const Entry& e : m_entries) {
            put32(0x02014b50);
            put16(20);  // made by
            put16(20);
            put16(1u << 11);
            put16(8);
            put16(m_time);
            put16(m_date);
            put32(e.crc);
            put32(e.packed);
            put32(static_cast<std::uint32_t>(e.size));
            put16(static_cast<std::uint16_t>(e.name.size()));
            put16(0);  // extra
            put16(0);  // comment
            put16(0);  // disk
            put16(0);  // internal attributes
            put32(0);  // external attributes
            put32(e.offset);
            m_out += e.name;
        }
        const auto size = static_cast<std::uint32_t>(m_out.size()) - directory;
        put32(0x06054b50);
        put16(0);
        put16(0);
        put16(static_cast<std::uint16_t>(m_entries.size()));
        put16(static_cast<std::uint16_t>(m_entries.size()));
        put32(size);
        put32(directory);
        put16(0);
        return std::move(m_out);
    }

private:
    struct Entry {
        QByteArray name;
        std::uint32_t offset = 0, crc = 0, packed = 0;
        std::uint64_t size = 0;
    };

    void deflateSome(std::string_view bytes, int flush) {
        m_z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
        m_z.avail_in = static_cast<uInt>(bytes.size());
        char buffer[64 * 1024];
        int result = Z_OK;
        do {
            m_z.next_out = reinterpret_cast<Bytef*>(buffer);
            m_z.avail_out = sizeof buffer;
            result = deflate(&m_z, flush);
            if (result == Z_STREAM_ERROR)
                throw std::runtime_error("Could not write the spreadsheet file");
            m_out.append(buffer, static_cast<qsizetype>(sizeof buffer - m_z.avail_out));
        } while (m_z.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
    }
    void put16(std::uint16_t v) {
        m_out.append(static_cast<char>(v & 0xFF));
        m_out.append(static_cast<char>(v >> 8));
    }
    void put32(std::uint32_t v) {
        put16(static_cast<std::uint16_t>(v & 0xFFFF));
        put16(static_cast<std::uint16_t>(v >> 16));
    }
    void set32(std::uint32_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            m_out[static_cast<qsizetype>(at) + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }

    QByteArray m_out;
    z_stream m_z{};
    bool m_open = false;
    uLong m_crc = 0;
    Entry m_entry;
    std::vector<Entry> m_entries;
    std::uint16_t m_time = 0, m_date = 0;
};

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
    ZipWriter zip;
    zip.add(QStringLiteral("[Content_Types].xml"), contentTypes(sheets.size()).toUtf8());
    zip.add(QStringLiteral("_rels/.rels"), packageRels().toUtf8());
    zip.add(QStringLiteral("xl/workbook.xml"), workbook(names).toUtf8());
    zip.add(QStringLiteral("xl/_rels/workbook.xml.rels"), workbookRels(sheets.size()).toUtf8());
    zip.add(QStringLiteral("xl/styles.xml"), styles().toUtf8());
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        zip.begin(QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1));
        SheetWriter().write(sheets[i], [&](std::string_view bytes) { zip.write(bytes); });
        zip.end();
    }
    return zip.finish();
}

}  // namespace xlsx
