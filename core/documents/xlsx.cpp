// The workbook parts as text, deflated into a ZIP archive in memory as they are written. Readers
// need exactly these parts and nothing more: no shared strings, no theme.
#include "documents/xlsx.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <thread>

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
class SheetWriter : public Cells {
public:
    // The XML of rows [from, to) of the sheet, measuring the columns as it goes.
    std::string rows(const Sheet& sheet, std::size_t from, std::size_t to) {
        m_data.reserve(160 * 1024);
        rowsInto(sheet, from, to);
        return std::move(m_data);
    }
    const std::vector<int>& widest() const { return m_widest; }
    const std::vector<int>& firstSeen() const { return m_firstSeen; }

    // The cells of a written row.
    void text(std::string_view t) override {
        if (!t.empty()) textCell(t, m_col, m_header);
        ++m_col;
    }
    void whole(long long v) override {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
        const std::string_view d(digits, static_cast<std::size_t>(end - digits));
        numberCell(d, false, static_cast<int>(d.size()), m_col);
        ++m_col;
    }
    void real(double v) override {
        realCell(v, m_col, m_header);
        ++m_col;
    }
    void value(const Record& v) override {
        cell(v, m_col, m_header);
        ++m_col;
    }
    void skip() override { ++m_col; }

private:
    void rowsInto(const Sheet& sheet, std::size_t from, std::size_t to) {
        for (std::size_t r = from; r < to; ++r) {
            m_row.clear();
            char digits[24];
            m_row.append(digits, std::to_chars(digits, digits + sizeof digits, r + 1).ptr);
            m_data += "<row r=\"";
            m_data += m_row;
            m_data += "\">";
            m_col = 0;
            m_header = r == 0;
            if (r < sheet.rows.size()) {
                const Row& row = sheet.rows[r];
                for (std::size_t c = 0; c < row.size(); ++c)
                    cell(row[c], static_cast<int>(c), m_header);
            } else {
                sheet.writeRow(r - sheet.rows.size(), *this);
            }
            m_data += "</row>";
        }
    }

    void cell(const Record& value, int col, bool header) {
        if (value.is_null()) return;
        if (value.is_string()) {
            const std::string& text = value.get_ref<const std::string&>();
            if (text.empty()) return;
            return textCell(text, col, header);
        }
        if (value.is_number_integer()) {
            const std::string digits = value.dump();
            return numberCell(digits, false, static_cast<int>(digits.size()), col);
        }
        if (value.is_number_float()) return realCell(value.get<double>(), col, header);
        textCell(value.dump(), col, header);
    }

    void realCell(double v, int col, bool header) {
        if (!std::isfinite(v)) return textCell(shortestDigits(v), col, header);
        numberCell(shortestDigits(v), true, shownWidth(v), col);
    }

    // The width of the real number's two-decimal form, as the column shows it. An amount in paise
    // is its own two-decimal form.
    static int shownWidth(double v) {
        if (const double scaled = v * 100; std::fabs(scaled) < 1e15) {
            const auto paise = std::llround(scaled);
            if (static_cast<double>(paise) / 100 == v) {
                int digits = 1;
                for (long long rupees = std::llabs(paise) / 100; rupees >= 10; rupees /= 10)
                    ++digits;
                return (std::signbit(v) ? 1 : 0) + digits + 3;
            }
        }
        char fixed[400];
        const auto end = std::to_chars(fixed, fixed + sizeof fixed, v, std::chars_format::fixed, 2);
        return static_cast<int>(end.ptr - fixed);
    }

    void textCell(std::string_view text, int col, bool header) {
        m_data += "<c r=\"";
        reference(col);
        m_data += header ? "\" t=\"inlineStr\" s=\"1\"><is><t" : "\" t=\"inlineStr\"><is><t";
        // Blanks at an end, runs of them and line breaks are kept only when the text says so.
        const bool preserve = text.front() == ' ' || text.back() == ' ' ||
                              text.find_first_of("\t\n\r") != std::string_view::npos ||
                              text.find("  ") != std::string_view::npos;
        m_data += preserve ? " xml:space=\"preserve\">" : ">";
        appendEscaped(m_data, text);
        m_data += "</t></is></c>";
        seen(col, utf16Length(text));
    }

    void numberCell(std::string_view digits, bool real, int shown, int col) {
        m_data += "<c r=\"";
        reference(col);
        m_data += real ? "\" s=\"2\"><v>" : "\"><v>";
        m_data += digits;
        m_data += "</v></c>";
        seen(col, shown);
    }

    void reference(int col) {
        while (static_cast<int>(m_letters.size()) <= col)
            m_letters.push_back(columnLetters(static_cast<int>(m_letters.size())));
        m_data += m_letters[static_cast<std::size_t>(col)];
        m_data += m_row;
    }

    void seen(int col, int length) {
        const auto i = static_cast<std::size_t>(col);
        if (m_widest.size() <= i) m_widest.resize(i + 1, -1);
        if (m_widest[i] < 0) m_firstSeen.push_back(col);
        m_widest[i] = std::max(m_widest[i], length);
    }

    std::string m_data;
    std::string m_row;  // the number of the row being written
    int m_col = 0;
    bool m_header = false;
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

// One piece of an entry deflated on its own, as pigz does: every piece but the last ends on a
// byte boundary without ending the stream, so the pieces put side by side make one deflate
// stream, and their CRCs combine into the entry's.
struct Piece {
    std::string packed;
    uLong crc = 0;
    std::size_t size = 0;
    // Of a piece of a sheet's rows: the widest text of each column and the columns in the order
    // they were first written.
    std::vector<int> widest, firstSeen;
};

// Packs the piece with a stream state of the caller's (started again), into room made before.
// The end of the piece before it primes the window, as the reader has it there by then.
Piece deflated(z_stream& z, const std::string& bytes, const std::string& before, std::string room,
               bool last) {
    Piece out;
    out.size = bytes.size();
    out.crc =
        crc32_z(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(bytes.data()), bytes.size());
    out.packed = std::move(room);
    if (deflateReset(&z) != Z_OK ||
        (!before.empty() && deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(before.data()),
                                                 static_cast<uInt>(before.size())) != Z_OK))
        throw std::runtime_error("Could not write the spreadsheet file");
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.packed.data());
    z.avail_out = static_cast<uInt>(out.packed.size());
    const int result = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
    const bool whole = last ? result == Z_STREAM_END : result == Z_OK && z.avail_in == 0;
    out.packed.resize(out.packed.size() - z.avail_out);
    if (!whole) throw std::runtime_error("Could not write the spreadsheet file");
    return out;
}

// A few threads that pack pieces as they are handed over, for as long as the archive is written.
// Their stream states and the pieces' room come from the writing thread, so that the packing
// threads take no memory of their own.
class Packers {
public:
    explicit Packers(std::size_t threads) : m_streams(threads + 1) {
        for (z_stream& z : m_streams) {
            // The fastest level: the parts are plain XML that squeezes well anyway.
            if (deflateInit2(&z, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
                m_streams.resize(static_cast<std::size_t>(&z - m_streams.data()));
                end();
                throw std::runtime_error("Could not write the spreadsheet file");
            }
        }
        try {
            for (std::size_t t = 1; t <= threads; ++t)
                m_threads.emplace_back([this, t] { work(m_streams[t]); });
        } catch (const std::system_error&) {
            // Fewer threads, or none: then the writing thread packs each piece itself.
        }
    }
    ~Packers() {
        {
            const std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        for (std::thread& t : m_threads)
            t.join();
        end();
    }
    Packers(const Packers&) = delete;
    Packers& operator=(const Packers&) = delete;

    std::future<Piece> pack(std::string bytes, std::string before, bool last) {
        std::string room(roomFor(bytes.size()), '\0');
        return run([bytes = std::move(bytes), before = std::move(before), room = std::move(room),
                    last](z_stream& z) mutable {
            return deflated(z, bytes, before, std::move(room), last);
        });
    }
    // Room for a packed piece: deflate's bound for raw data, and a little.
    static std::size_t roomFor(std::size_t bytes) {
        return bytes + (bytes >> 12) + (bytes >> 14) + 64;
    }
    // Any packing job, on a packing thread (or here, when there is none).
    std::future<Piece> run(std::function<Piece(z_stream&)> job) {
        std::packaged_task<Piece(z_stream&)> task(std::move(job));
        std::future<Piece> out = task.get_future();
        if (m_threads.empty()) {
            task(m_streams[0]);
            return out;
        }
        {
            const std::lock_guard lock(m_mutex);
            m_tasks.push_back(std::move(task));
        }
        m_wake.notify_one();
        return out;
    }

    // Runs a job still waiting for a thread here, on the writing thread's own stream state;
    // false when none waits.
    bool helpOne() {
        std::packaged_task<Piece(z_stream&)> task;
        {
            const std::lock_guard lock(m_mutex);
            if (m_tasks.empty()) return false;
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        task(m_streams[0]);
        return true;
    }

private:
    void work(z_stream& z) {
        for (;;) {
            std::packaged_task<Piece(z_stream&)> task;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [&] { return m_stop || !m_tasks.empty(); });
                if (m_tasks.empty()) return;
                task = std::move(m_tasks.front());
                m_tasks.pop_front();
            }
            task(z);
        }
    }
    void end() {
        for (z_stream& z : m_streams)
            deflateEnd(&z);
    }

    std::vector<z_stream> m_streams;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::packaged_task<Piece(z_stream&)>> m_tasks;
    bool m_stop = false;
    std::vector<std::thread> m_threads;
};

// A ZIP archive built in memory, each entry deflated as its bytes arrive, in pieces on a few
// threads, so that no part needs to stand whole in memory before it is packed. Local headers are
// written first and their CRC and sizes filled in when the entry ends.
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
        m_crc = crc32(0, nullptr, 0);
        m_piece.clear();
        m_before.clear();
    }
    void write(std::string_view bytes) {
        while (!bytes.empty()) {
            if (m_piece.capacity() < pieceSize) m_piece.reserve(pieceSize);
            const std::size_t n = std::min(bytes.size(), pieceSize - m_piece.size());
            m_piece.append(bytes.substr(0, n));
            bytes.remove_prefix(n);
            if (m_piece.size() == pieceSize) pack(false);
        }
    }
    // The entry's text: a worksheet of the sheet's rows, written and packed in pieces of rows on
    // the packing threads. Its head (with the column widths, which come first in the file but are
    // known only once every row is written) is put in front of them, packed on its own, so that
    // nothing after it refers to it.
    void sheet(const Sheet& sheet) {
        constexpr std::size_t rowsPerPiece = 128;
        const std::size_t count = sheet.rows.size() + (sheet.writeRow ? sheet.more : 0);
        m_holding = true;
        for (std::size_t from = 0; from < count; from += rowsPerPiece) {
            // A waiting piece of rows holds nothing but its place; a done one its packed bytes.
            if (m_packing.size() >= 8 * m_inFlight) takeOne();
            const std::size_t to = std::min(count, from + rowsPerPiece);
            m_packing.push_back(m_packers.run([&sheet, from, to](z_stream& z) {
                SheetWriter writer;
                const std::string xml = writer.rows(sheet, from, to);
                Piece p =
                    deflated(z, xml, {}, std::string(Packers::roomFor(xml.size()), '\0'), false);
                p.packed.shrink_to_fit();
                p.widest = writer.widest();
                p.firstSeen = writer.firstSeen();
                return p;
            }));
        }
        while (!m_packing.empty())
            takeOne();
        m_holding = false;
        const Piece top = m_packers.pack(head(m_held), {}, false).get();
        // The archive grows once for all of it, while the pieces go one by one.
        qsizetype more = static_cast<qsizetype>(top.packed.size());
        for (const Piece& p : m_held)
            more += static_cast<qsizetype>(p.packed.size());
        m_out.reserve(m_out.size() + more + 64 * 1024);
        append(top);
        for (Piece& p : m_held) {
            append(p);
            p = Piece();
        }
        m_held.clear();
        write("</sheetData></worksheet>");
    }
    void end() {
        pack(true);
        while (!m_packing.empty())
            takeOne();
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

    // The piece so far packed on a thread of its own, a few at a time, and taken in order.
    void pack(bool last) {
        if (m_packing.size() >= m_inFlight) takeOne();
        // The window of deflate: the last 32 KB of the entry so far.
        constexpr std::size_t window = 32 * 1024;
        std::string before = m_before;
        if (m_piece.size() >= window) {
            m_before = m_piece.substr(m_piece.size() - window);
        } else {
            m_before += m_piece;
            if (m_before.size() > window) m_before.erase(0, m_before.size() - window);
        }
        m_packing.push_back(m_packers.pack(std::move(m_piece), std::move(before), last));
        m_piece = std::string();
    }
    void takeOne() {
        // While the piece that comes next is not done, this thread packs pieces too.
        std::future<Piece>& next = m_packing.front();
        while (next.wait_for(std::chrono::seconds(0)) != std::future_status::ready &&
               m_packers.helpOne()) {
        }
        Piece p = next.get();
        m_packing.pop_front();
        if (m_holding) {
            m_held.push_back(std::move(p));
        } else {
            append(p);
        }
    }
    // The worksheet's text before its rows, with the widths of the columns the pieces wrote.
    static std::string head(const std::vector<Piece>& pieces) {
        std::vector<int> widest, order;
        for (const Piece& p : pieces) {
            if (widest.size() < p.widest.size()) widest.resize(p.widest.size(), -1);
            for (const int col : p.firstSeen)
                if (widest[static_cast<std::size_t>(col)] < 0) order.push_back(col);
            for (std::size_t c = 0; c < p.widest.size(); ++c)
                widest[c] = std::max(widest[c], p.widest[c]);
        }
        std::string top = declarationText;
        top += "<worksheet xmlns=\"";
        top += mainNsText;
        top +=
            "\"><sheetViews><sheetView workbookViewId=\"0\"><pane ySplit=\"1\" "
            "topLeftCell=\"A2\" activePane=\"bottomLeft\" state=\"frozen\"/></sheetView>"
            "</sheetViews>";
        if (!order.empty()) {
            top += "<cols>";
            for (const int col : order) {
                const std::string n = std::to_string(col + 1);
                const int width = std::clamp(widest[static_cast<std::size_t>(col)] + 3, 8, 50);
                top += "<col min=\"" + n + "\" max=\"" + n + "\" width=\"" + std::to_string(width) +
                       "\" customWidth=\"1\"/>";
            }
            top += "</cols>";
        }
        return top + "<sheetData>";
    }
    void append(const Piece& p) {
        m_crc = crc32_combine(m_crc, p.crc, static_cast<z_off_t>(p.size));
        m_entry.size += p.size;
        m_out.append(p.packed.data(), static_cast<qsizetype>(p.packed.size()));
    }

    static std::size_t threads() {
        return std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()), 8);
    }

    static constexpr std::size_t pieceSize = 64 * 1024;
    QByteArray m_out;
    std::string m_piece, m_before;
    // Pieces on their way, in order: a few more than there are threads to pack them.
    std::size_t m_inFlight = threads() + 2;
    Packers m_packers{threads() - 1};
    std::deque<std::future<Piece>> m_packing;
    bool m_holding = false;
    std::vector<Piece> m_held;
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
        zip.sheet(sheets[i]);
        zip.end();
    }
    return zip.finish();
}

}  // namespace xlsx
