// The page-by-page PDF writer: a canvas that writes PDF drawing operators, each page's content
// deflated on the thread that drew it, and the file's objects, cross-reference table and
// trailer written around the pages as they arrive.
#include "documents/pdfs/page_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <zlib.h>

namespace pdf {

namespace {

// Objects of fixed numbers; the pages follow, each as its page object and its content.
constexpr int catalogObject = 1;
constexpr int pagesObject = 2;
constexpr int regularObject = 3;
constexpr int boldObject = 4;
constexpr int resourcesObject = 5;
constexpr int firstPageObject = 6;

// Digits of v with at most `decimals` decimals, trailing zeros dropped, then a blank.
void number(std::string& out, double v, int decimals = 3) {
    static constexpr double scales[] = {1, 10, 100, 1000, 10000};
    const double scale = scales[decimals];
    if (!std::isfinite(v) || std::fabs(v) > 1e12) v = 0;
    long long m = std::llround(v * scale);
    if (m < 0) {
        out += '-';
        m = -m;
    }
    const long long unit = static_cast<long long>(scale);
    char digits[32];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, m / unit).ptr);
    long long fraction = m % unit;
    if (fraction != 0) {
        int places = decimals;
        while (fraction % 10 == 0) {
            fraction /= 10;
            --places;
        }
        out += '.';
        const auto end = std::to_chars(digits, digits + sizeof digits, fraction).ptr;
        out.append(static_cast<std::size_t>(places - (end - digits)), '0');
        out.append(digits, end);
    }
    out += ' ';
}

// A picture as the file keeps it: its RGB bytes deflated, drawn wherever it is used by name.
struct Picture {
    int width = 0, height = 0;
    std::string packed;
};

// The pictures of the whole file, met on any drawing thread; one object each.
class Pictures {
public:
    int nameOf(const QImage& rgb);
    std::vector<Picture> take() { return std::move(m_list); }
    bool empty() const { return m_list.empty(); }

private:
    std::mutex m_mutex;
    std::map<qint64, int> m_byKey;
    std::vector<Picture> m_list;
};

std::string deflated(const char* data, std::size_t size) {
    // The fastest level: page drawing is plain text that packs well anyway, and a report of
    // hundreds of pages spends most of its time here at higher levels.
    thread_local struct Deflater {
        z_stream z{};
        bool ready = false;
        ~Deflater() {
            if (ready) deflateEnd(&z);
        }
    } d;
    if (!d.ready) {
        if (deflateInit(&d.z, 1) != Z_OK) throw std::runtime_error("Could not write the PDF");
        d.ready = true;
    } else {
        deflateReset(&d.z);
    }
    std::string out(deflateBound(&d.z, static_cast<uLong>(size)), '\0');
    d.z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    d.z.avail_in = static_cast<uInt>(size);
    d.z.next_out = reinterpret_cast<Bytef*>(out.data());
    d.z.avail_out = static_cast<uInt>(out.size());
    if (deflate(&d.z, Z_FINISH) != Z_STREAM_END)
        throw std::runtime_error("Could not write the PDF");
    out.resize(out.size() - d.z.avail_out);
    return out;
}

int Pictures::nameOf(const QImage& rgb) {
    const std::lock_guard lock(m_mutex);
    const auto found = m_byKey.find(rgb.cacheKey());
    if (found != m_byKey.end()) return found->second;
    std::string raw;
    raw.reserve(static_cast<std::size_t>(rgb.width()) * static_cast<std::size_t>(rgb.height()) * 3);
    for (int y = 0; y < rgb.height(); ++y)
        raw.append(reinterpret_cast<const char*>(rgb.constScanLine(y)),
                   static_cast<std::size_t>(rgb.width()) * 3);
    m_list.push_back(Picture{rgb.width(), rgb.height(), deflated(raw.data(), raw.size())});
    const int name = static_cast<int>(m_list.size());
    m_byKey.emplace(rgb.cacheKey(), name);
    return name;
}

// Writes a page's drawing as PDF operators, y measured from the top as the layout layer does.
// Colours, line width and font are set only when they change, and texts drawn one after another
// share one text object, each placed from the one before: a table's page is mostly texts.
class StreamCanvas : public Canvas {
public:
    StreamCanvas(double pageHeight, Pictures& pictures)
        : m_height(pageHeight), m_pictures(pictures) {
        m_out.reserve(32 * 1024);
    }

    const std::string& content() {
        endText();
        return m_out;
    }

    void text(double x, double baseline, const std::string& encoded, const Style& style) override {
        if (!m_inText) {
            m_out += "BT\n";
            m_inText = true;
            m_lineX = m_lineY = 0;
        }
        setFill(style.color);
        if (m_bold != style.bold || m_size != style.size) {
            m_out += style.bold ? "/F2 " : "/F1 ";
            number(m_out, style.size);
            m_out += "Tf\n";
            m_bold = style.bold;
            m_size = style.size;
        }
        // In hundredths of a point, so that the moves add up to the places exactly.
        const long long px = hundredths(x), py = hundredths(m_height - baseline);
        number(m_out, static_cast<double>(px - m_lineX) / 100, 2);
        number(m_out, static_cast<double>(py - m_lineY) / 100, 2);
        m_lineX = px;
        m_lineY = py;
        m_out += "Td (";
        for (const char c : encoded) {
            if (c == '(' || c == ')' || c == '\\') m_out += '\\';
            m_out += c;
        }
        m_out += ")Tj\n";
    }
    void fillRect(double x, double top, double width, double height, Color color) override {
        endText();
        setFill(color);
        rectangle(x, top, width, height);
        m_out += "f\n";
    }
    void strokeRect(double x, double top, double width, double height, double thickness,
                    Color color) override {
        endText();
        setStroke(thickness, color);
        rectangle(x, top, width, height);
        m_out += "S\n";
    }
    void line(double x1, double y1, double x2, double y2, double thickness, Color color) override {
        endText();
        setStroke(thickness, color);
        number(m_out, x1, 2);
        number(m_out, m_height - y1, 2);
        m_out += "m ";
        number(m_out, x2, 2);
        number(m_out, m_height - y2, 2);
        m_out += "l S\n";
    }
    void picture(const QImage& rgb, double x, double top, double width, double height) override {
        endText();
        const int name = m_pictures.nameOf(rgb);
        m_out += "q ";
        number(m_out, width);
        m_out += "0 0 ";
        number(m_out, height);
        number(m_out, x);
        number(m_out, m_height - top - height);
        m_out += "cm /Im" + std::to_string(name) + " Do Q\n";
    }

private:
    static long long hundredths(double v) {
        return std::isfinite(v) && std::fabs(v) < 1e12 ? std::llround(v * 100) : 0;
    }
    void endText() {
        if (!m_inText) return;
        m_out += "ET\n";
        m_inText = false;
    }
    void rectangle(double x, double top, double width, double height) {
        number(m_out, x, 2);
        number(m_out, m_height - top - height, 2);
        number(m_out, width, 2);
        number(m_out, height, 2);
        m_out += "re ";
    }
    void color(Color c) {
        number(m_out, c.r, 4);
        number(m_out, c.g, 4);
        number(m_out, c.b, 4);
    }
    void setFill(Color c) {
        if (m_fill == c) return;
        color(c);
        m_out += "rg\n";
        m_fill = c;
    }
    void setStroke(double thickness, Color c) {
        if (m_lineWidth != thickness) {
            number(m_out, thickness);
            m_out += "w\n";
            m_lineWidth = thickness;
        }
        if (m_stroke != c) {
            color(c);
            m_out += "RG\n";
            m_stroke = c;
        }
    }

    std::string m_out;
    double m_height;
    Pictures& m_pictures;
    // What the page starts with: black, 1 point lines, no font.
    std::optional<Color> m_fill = Color{}, m_stroke = Color{};
    std::optional<double> m_lineWidth = 1.0;
    std::optional<bool> m_bold;
    std::optional<double> m_size;
    // Within a text object: where the current line starts, in hundredths of a point.
    bool m_inText = false;
    long long m_lineX = 0, m_lineY = 0;
};

// Text as a PDF literal string.
std::string literal(const std::string& encoded) {
    std::string out = "(";
    for (const char c : encoded) {
        if (c == '(' || c == ')' || c == '\\') out += '\\';
        out += c;
    }
    return out + ")";
}

class FileWriter {
public:
    FileWriter() { m_out.append("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n"); }

    void object(int number, const std::string& body) {
        at(number);
        m_out.append(std::to_string(number) + " 0 obj\n" + body + "\nendobj\n");
    }
    void stream(int number, const std::string& dictionary, const std::string& packed) {
        at(number);
        m_out.append(std::to_string(number) + " 0 obj\n<< " + dictionary +
                     " /Filter /FlateDecode /Length " + std::to_string(packed.size()) +
                     " >>\nstream\n");
        m_out.append(packed.data(), static_cast<qsizetype>(packed.size()));
        m_out.append("\nendstream\nendobj\n");
    }
    QByteArray finish(int info) {
        const qsizetype table = m_out.size();
        const int count = static_cast<int>(m_offsets.size());
        std::string xref = "xref\n0 " + std::to_string(count + 1) + "\n0000000000 65535 f\r\n";
        char entry[32];
        for (const qsizetype offset : m_offsets) {
            std::snprintf(entry, sizeof entry, "%010lld 00000 n\r\n",
                          static_cast<long long>(offset));
            xref += entry;
        }
        xref += "trailer\n<< /Size " + std::to_string(count + 1) + " /Root " +
                std::to_string(catalogObject) + " 0 R";
        if (info > 0) xref += " /Info " + std::to_string(info) + " 0 R";
        xref += " >>\nstartxref\n" + std::to_string(table) + "\n%%EOF\n";
        m_out.append(xref.data(), static_cast<qsizetype>(xref.size()));
        return std::move(m_out);
    }

private:
    void at(int number) {
        if (static_cast<int>(m_offsets.size()) < number)
            m_offsets.resize(static_cast<std::size_t>(number), 0);
        m_offsets[static_cast<std::size_t>(number - 1)] = m_out.size();
    }
    QByteArray m_out;
    std::vector<qsizetype> m_offsets;  // of objects 1, 2, …
};

// Pages drawn on a few threads, at most a window of them ahead of the one written next (a drawn
// page waits only as its few compressed kilobytes). The writing thread draws pages too whenever
// the next one is not done yet, so the file goes on even while the machine lets the other
// threads wait.
class Pipeline {
public:
    Pipeline(int pages, double height, const std::function<void(Canvas&, int)>& draw)
        : m_done(static_cast<std::size_t>(pages)),
          m_ready(static_cast<std::size_t>(pages), 0),
          m_pages(pages),
          m_height(height),
          m_draw(draw) {
        const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
        // The writing thread is one of them.
        const int threads = std::min({cores, 8, pages / 4}) - 1;
        m_window = std::max(64, threads * 16);
        try {
            for (int t = 0; t < threads; ++t)
                m_threads.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
            // No more threads: the ones there are (or this one alone) draw it all.
        }
    }
    ~Pipeline() {
        {
            const std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_room.notify_all();
        for (std::thread& t : m_threads)
            t.join();
    }

    // The packed content of the page (0-based).
    std::string take(int page) {
        const auto at = static_cast<std::size_t>(page);
        std::unique_lock lock(m_mutex);
        while (!m_ready[at]) {
            if (m_error) std::rethrow_exception(m_error);
            if (m_next < m_pages && m_next < m_written + m_window) {
                const int mine = m_next++;
                lock.unlock();
                std::string packed = drawn(mine);
                lock.lock();
                m_done[static_cast<std::size_t>(mine)] = std::move(packed);
                m_ready[static_cast<std::size_t>(mine)] = 1;
                continue;
            }
            m_readyChanged.wait(lock);
        }
        if (m_error) std::rethrow_exception(m_error);
        std::string out = std::move(m_done[at]);
        m_written = page + 1;
        const bool roomMade = m_next < m_pages && m_next == m_written - 1 + m_window;
        lock.unlock();
        if (roomMade) m_room.notify_all();
        return out;
    }
    Pictures& pictures() { return m_pictures; }

private:
    std::string drawn(int page) {
        StreamCanvas canvas(m_height, m_pictures);
        m_draw(canvas, page + 1);
        const std::string& content = canvas.content();
        return deflated(content.data(), content.size());
    }
    void work() {
        for (;;) {
            int page = 0;
            {
                std::unique_lock lock(m_mutex);
                m_room.wait(lock, [&] {
                    return m_stop || m_error || m_next >= m_pages || m_next < m_written + m_window;
                });
                if (m_stop || m_error || m_next >= m_pages) return;
                page = m_next++;
            }
            try {
                std::string packed = drawn(page);
                const std::lock_guard lock(m_mutex);
                m_done[static_cast<std::size_t>(page)] = std::move(packed);
                m_ready[static_cast<std::size_t>(page)] = 1;
            } catch (...) {
                const std::lock_guard lock(m_mutex);
                if (!m_error) m_error = std::current_exception();
            }
            m_readyChanged.notify_one();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_room, m_readyChanged;
    std::vector<std::string> m_done;
    std::vector<char> m_ready;
    int m_next = 0, m_written = 0, m_window = 64;
    bool m_stop = false;
    std::exception_ptr m_error;
    const int m_pages;
    const double m_height;
    const std::function<void(Canvas&, int)>& m_draw;
    Pictures m_pictures;
    std::vector<std::thread> m_threads;
};

}  // namespace

QByteArray writePages(int pages, double width, double height,
                      const std::function<void(Canvas&, int page)>& draw, const QString& title,
                      const std::function<void(int page, int pages)>& onPage) {
    pages = std::max(pages, 1);
    FileWriter file;
    file.object(catalogObject,
                "<< /Type /Catalog /Pages " + std::to_string(pagesObject) + " 0 R >>");
    file.object(
        regularObject,
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    file.object(boldObject,
                "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding "
                "/WinAnsiEncoding >>");
    std::string box = "[0 0 ";
    number(box, width);
    number(box, height);
    box.back() = ']';
    std::string kids;
    std::vector<Picture> pictures;
    {
        Pipeline pipeline(pages, height, draw);
        for (int p = 0; p < pages; ++p) {
            const int pageObject = firstPageObject + 2 * p;
            file.object(pageObject, "<< /Type /Page /Parent " + std::to_string(pagesObject) +
                                        " 0 R /MediaBox " + box + " /Resources " +
                                        std::to_string(resourcesObject) + " 0 R /Contents " +
                                        std::to_string(pageObject + 1) + " 0 R >>");
            file.stream(pageObject + 1, {}, pipeline.take(p));
            kids += std::to_string(pageObject) + " 0 R ";
            if (onPage) onPage(p + 1, pages);
        }
        pictures = pipeline.pictures().take();
    }
    int next = firstPageObject + 2 * pages;
    std::string xobjects;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const Picture& pic = pictures[i];
        file.stream(next,
                    "/Type /XObject /Subtype /Image /Width " + std::to_string(pic.width) +
                        " /Height " + std::to_string(pic.height) +
                        " /ColorSpace /DeviceRGB /BitsPerComponent 8",
                    pic.packed);
        xobjects += "/Im" + std::to_string(i + 1) + " " + std::to_string(next) + " 0 R ";
        ++next;
    }
    // Bold first, as a page's header draws it first: readers list the fonts in this order.
    file.object(resourcesObject,
                "<< /ProcSet [/PDF /Text /ImageC] /Font << /F2 " + std::to_string(boldObject) +
                    " 0 R /F1 " + std::to_string(regularObject) + " 0 R >>" +
                    (xobjects.empty() ? std::string() : " /XObject << " + xobjects + ">>") + " >>");
    kids.pop_back();
    file.object(pagesObject,
                "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
    int info = 0;
    if (!title.isEmpty()) {
        info = next;
        file.object(info, "<< /Title " + literal(encode(title)) + " >>");
    }
    return file.finish(info);
}

}  // namespace pdf
