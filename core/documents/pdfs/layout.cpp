// Blocks, the page flow and the libharu writer of the layout layer.
#include "documents/pdfs/layout.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <numeric>
#include <stdexcept>

#include <hpdf.h>
#include <QBuffer>
#include <QImageReader>

namespace pdf {

namespace {

// Windows-1252 bytes 0x80–0x9F and the characters they show.
constexpr std::pair<char32_t, unsigned char> cp1252Extras[] = {
    {0x20AC, 0x80}, {0x201A, 0x82}, {0x0192, 0x83}, {0x201E, 0x84}, {0x2026, 0x85}, {0x2020, 0x86},
    {0x2021, 0x87}, {0x02C6, 0x88}, {0x2030, 0x89}, {0x0160, 0x8A}, {0x2039, 0x8B}, {0x0152, 0x8C},
    {0x017D, 0x8E}, {0x2018, 0x91}, {0x2019, 0x92}, {0x201C, 0x93}, {0x201D, 0x94}, {0x2022, 0x95},
    {0x2013, 0x96}, {0x2014, 0x97}, {0x02DC, 0x98}, {0x2122, 0x99}, {0x0161, 0x9A}, {0x203A, 0x9B},
    {0x0153, 0x9C}, {0x017E, 0x9E}, {0x0178, 0x9F}};

// Must match the bytes encode() produces; measuring and writing both use it.
constexpr const char* fontEncoding = "WinAnsiEncoding";
// The ellipsis as a single Windows-1252 byte, appended to text that is already encoded.
constexpr char ellipsis = '\x85';

// The standard Helvetica widths, read once from libharu's built-in metrics so that measuring
// needs no document and is the same for every document.
struct Metrics {
    // Widths in thousandths of the font size, indexed by encoded byte. Entries below 32 stay 0,
    // which does no harm because encode() puts out no such bytes.
    double regular[256] = {};
    double bold[256] = {};
    double ascent = 718;
    double descent = -207;
};

// Returns without doing anything, so a failing libharu call in metrics() simply hands back its
// result.
void ignoreError(HPDF_STATUS, HPDF_STATUS, void*) {}

// The first caller fills the table from a throwaway document while other threads wait in
// call_once. Afterwards the table is only read, so it needs no further locking.
const Metrics& metrics() {
    static Metrics m;
    static std::once_flag once;
    std::call_once(once, [] {
        HPDF_Doc doc = HPDF_New(ignoreError, nullptr);
        HPDF_Font regular = HPDF_GetFont(doc, "Helvetica", fontEncoding);
        HPDF_Font bold = HPDF_GetFont(doc, "Helvetica-Bold", fontEncoding);
        for (int c = 32; c < 256; ++c) {
            const auto byte = static_cast<HPDF_BYTE>(c);
            m.regular[c] = HPDF_Font_TextWidth(regular, &byte, 1).width;
            m.bold[c] = HPDF_Font_TextWidth(bold, &byte, 1).width;
        }
        m.ascent = HPDF_Font_GetAscent(regular);
        m.descent = HPDF_Font_GetDescent(regular);
        HPDF_Free(doc);
    });
    return m;
}

constexpr double lineFactor = 1.15;
// How far, in page units, a single word may stick out of its column before it is broken.
constexpr double wordOvershoot = 1.5;

// Distance from the top of a line to its baseline, with the spare line height split evenly above
// and below the glyphs. With ascent 718 and descent -207 the glyphs take 0.925 of the size,
// leaving 0.1125 on each side, so size 10 puts the baseline 8.305 below the top.
double baselineOffset(const Style& style) {
    const Metrics& m = metrics();
    const double glyphs = (m.ascent - m.descent) / 1000.0;
    return ((lineFactor - glyphs) / 2 + m.ascent / 1000.0) * style.size;
}

// Content wider than its space is not clipped: centred it sticks out on both sides, right-aligned
// it runs out to the left.
double alignedX(Align align, double x, double width, double used) {
    switch (align) {
        case Align::Left:
            return x;
        case Align::Center:
            return x + (width - used) / 2;
        case Align::Right:
            return x + width - used;
    }
    return x;
}

// --- text ------------------------------------------------------------------------------------

class TextBlock : public Block {
public:
    TextBlock(const QString& content, Style style, Align align, int maxLines)
        : m_style(style), m_align(align), m_maxLines(maxLines) {
        // The order matters: replacing lone carriage returns first would turn each CR LF into two
        // line breaks. Text is encoded once here, so wrapping, measuring and drawing all work on
        // the same bytes. The natural width is that of the longest paragraph left unwrapped.
        QString normal = content;
        normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        normal.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        for (const QString& part : normal.split(QLatin1Char('\n')))
            m_paragraphs.push_back(encode(part));
        for (const auto& p : m_paragraphs)
            m_natural = std::max(m_natural, textWidth(p, m_style));
    }

    // Wraps the text anew, as draw() does. Both go through lines(), so they agree as long as the
    // caller passes the same width to both.
    double height(double width) const override {
        return static_cast<double>(lines(width).size()) * lineHeight(m_style);
    }
    double naturalWidth() const override { return m_natural; }

    void draw(Canvas& canvas, double x, double top, double width) const override {
        const double step = lineHeight(m_style);
        double baseline = top + baselineOffset(m_style);
        for (const std::string& line : lines(width)) {
            // An empty line draws nothing but still moves the baseline on, so blank lines in the
            // content keep their height.
            if (!line.empty())
                canvas.text(alignedX(m_align, x, width, textWidth(line, m_style)), baseline, line,
                            m_style);
            baseline += step;
        }
    }

private:
    bool fits(const std::string& s, double width) const {
        // The small tolerance absorbs rounding: a column given exactly its natural width, after
        // padding was added and taken off again, must not wrap its longest text.
        return textWidth(s, m_style) <= width + 0.01;
    }

    // Greedy wrapping that keeps the blanks inside a line as typed (two blanks stay two).
    std::vector<std::string> lines(double width) const {
        std::vector<std::string> out;
        for (const std::string& paragraph : m_paragraphs) {
            // A paragraph that fits is taken over unchanged, leading and trailing blanks included.
            // Only wrapped paragraphs lose the blanks at their line ends.
            if (fits(paragraph, width)) {
                out.push_back(paragraph);
                continue;
            }
            std::string line;
            std::size_t i = 0;
            while (i < paragraph.size()) {
                const std::size_t wordStart = paragraph.find_first_not_of(' ', i);
                if (wordStart == std::string::npos) break;
                std::size_t wordEnd = paragraph.find(' ', wordStart);
                if (wordEnd == std::string::npos) wordEnd = paragraph.size();
                // The blanks before a word are held back until it is clear where the word goes:
                // they are added if it joins the current line and dropped if it starts a new one.
                const std::string gap = paragraph.substr(i, wordStart - i);
                std::string word = paragraph.substr(wordStart, wordEnd - wordStart);
                i = wordEnd;
                if (!line.empty() && fits(line + gap + word, width)) {
                    line += gap + word;
                    continue;
                }
                if (!line.empty()) out.push_back(line);
                // A word wider than the whole width is broken where it must be; one that
                // overshoots by a hair ("GST%" in a narrow column) rather runs into the padding.
                while (!fits(word, width + wordOvershoot) && word.size() > 1) {
                    // Takes the longest prefix that fits, but at least one character, so the loop
                    // ends even at width 0. What remains of the word becomes the start of the next
                    // line, and later words may still join it.
                    std::size_t n = word.size() - 1;
                    while (n > 1 && !fits(word.substr(0, n), width))
                        --n;
                    out.push_back(word.substr(0, n));
                    word.erase(0, n);
                }
                line = word;
            }
            // Also reached with an empty line when a paragraph of nothing but blanks is too wide;
            // it then still counts as one line.
            out.push_back(line);
        }
        // The last line kept loses characters until the ellipsis fits behind it, then its trailing
        // blanks, so that the dots touch the last word. If nothing fits, the ellipsis stands
        // alone.
        if (m_maxLines > 0 && static_cast<int>(out.size()) > m_maxLines) {
            out.resize(static_cast<std::size_t>(m_maxLines));
            std::string& last = out.back();
            while (!last.empty() && !fits(last + ellipsis, width))
                last.pop_back();
            while (!last.empty() && last.back() == ' ')
                last.pop_back();
            last += ellipsis;
        }
        return out;
    }

    std::vector<std::string> m_paragraphs;
    Style m_style;
    Align m_align;
    // Zero or less means no limit.
    int m_maxLines;
    double m_natural = 0;
};

// --- simple blocks ---------------------------------------------------------------------------

class ColumnBlock : public Block {
public:
    explicit ColumnBlock(std::vector<BlockPtr> children) : m_children(std::move(children)) {}
    // The children all get the full width and are stacked without gaps; spacing comes from space
    // blocks between them.
    double height(double width) const override {
        double h = 0;
        for (const auto& c : m_children)
            h += c->height(width);
        return h;
    }
    double naturalWidth() const override {
        double w = 0;
        for (const auto& c : m_children)
            w = std::max(w, c->naturalWidth());
        return w;
    }
    void draw(Canvas& canvas, double x, double top, double width) const override {
        for (const auto& c : m_children) {
            c->draw(canvas, x, top, width);
            // Advances by the same height that height() adds up, so the column ends exactly where
            // its caller expects.
            top += c->height(width);
        }
    }

private:
    std::vector<BlockPtr> m_children;
};

class SpaceBlock : public Block {
public:
    explicit SpaceBlock(double h) : m_height(h) {}
    double height(double) const override { return m_height; }
    double naturalWidth() const override { return 0; }
    void draw(Canvas&, double, double, double) const override {}

private:
    double m_height;
};

class RuleBlock : public Block {
public:
    RuleBlock(double thickness, Color color) : m_thickness(thickness), m_color(color) {}
    double height(double) const override { return m_thickness; }
    double naturalWidth() const override { return 0; }
    void draw(Canvas& canvas, double x, double top, double width) const override {
        // A stroke is centred on its path, so the line runs through the middle and fills exactly
        // the height reported.
        const double y = top + m_thickness / 2;
        canvas.line(x, y, x + width, y, m_thickness, m_color);
    }

private:
    double m_thickness;
    Color m_color;
};

class BandBlock : public Block {
public:
    BandBlock(BlockPtr child, std::optional<Color> fill, Padding padding)
        : m_child(std::move(child)), m_fill(fill), m_padding(padding) {}
    double height(double width) const override {
        // The child is measured at the width left inside the padding, because that width decides
        // how its text wraps.
        return m_padding.top + m_child->height(inner(width)) + m_padding.bottom;
    }
    double naturalWidth() const override {
        return m_child->naturalWidth() + m_padding.left + m_padding.right;
    }
    void draw(Canvas& canvas, double x, double top, double width) const override {
        // The fill goes first, as later drawing covers earlier drawing.
        if (m_fill) canvas.fillRect(x, top, width, height(width), *m_fill);
        m_child->draw(canvas, x + m_padding.left, top + m_padding.top, inner(width));
    }

private:
    double inner(double width) const {
        // Padding wider than the band leaves width 0, not a negative width.
        return std::max(0.0, width - m_padding.left - m_padding.right);
    }
    BlockPtr m_child;
    std::optional<Color> m_fill;
    Padding m_padding;
};

class RowBlock : public Block {
public:
    RowBlock(std::vector<Cell> cells, VAlign valign)
        : m_cells(std::move(cells)), m_valign(valign) {}
    double height(double width) const override {
        const auto widths = resolve(width);
        // A cell without a block adds no height but keeps its share of the width, so it can serve
        // as a spacer.
        double h = 0;
        for (std::size_t i = 0; i < m_cells.size(); ++i)
            if (m_cells[i].block) h = std::max(h, m_cells[i].block->height(widths[i]));
        return h;
    }
    double naturalWidth() const override {
        double w = 0;
        // A fixed cell counts with its set width even if its content is wider; other cells count
        // with their content.
        for (const Cell& c : m_cells)
            w += c.width.kind == Width::Kind::Fixed ? c.width.value
                 : c.block                          ? c.block->naturalWidth()
                                                    : 0;
        return w;
    }
    void draw(Canvas& canvas, double x, double top, double width) const override {
        const auto widths = resolve(width);
        const double total = height(width);
        for (std::size_t i = 0; i < m_cells.size(); ++i) {
            if (m_cells[i].block) {
                const double h = m_cells[i].block->height(widths[i]);
                // With bottom alignment a cell 12 high in a row 30 high starts 18 below the top;
                // otherwise the cells start level with the row.
                const double y = m_valign == VAlign::Bottom ? top + total - h : top;
                m_cells[i].block->draw(canvas, x, y, widths[i]);
            }
            x += widths[i];
        }
    }

private:
    // Called by both height() and draw(), so that the text wraps at the same widths when it is
    // measured and when it is drawn.
    std::vector<double> resolve(double width) const {
        std::vector<Width> kinds;
        std::vector<double> natural;
        for (const Cell& c : m_cells) {
            kinds.push_back(c.width);
            natural.push_back(c.block ? c.block->naturalWidth() : 0);
        }
        return resolveWidths(kinds, natural, width);
    }
    std::vector<Cell> m_cells;
    VAlign m_valign;
};

// --- images and bars -------------------------------------------------------------------------

class ImageBlock : public Block {
public:
    ImageBlock(const QImage& picture, double maxWidth, double maxHeight, Align align)
        : m_align(align) {
        // The smaller of the two ratios keeps the proportions inside both limits: 800 × 400 pixels
        // in a 100 × 100 box become 100 × 50. Small pictures are enlarged the same way. The
        // picture must not be empty, since its width and height are divisors.
        const double scale = std::min(maxWidth / picture.width(), maxHeight / picture.height());
        m_width = picture.width() * scale;
        m_height = picture.height() * scale;
        // More pixels than four per point only make the file bigger.
        QImage source = picture.convertToFormat(QImage::Format_ARGB32);
        // For a picture shown at 100 × 50 the longer side is limited to 400 pixels, so 800 × 400
        // pixels are stored as 400 × 200.
        const int limit = static_cast<int>(std::ceil(std::max(m_width, m_height) * 4));
        if (std::max(source.width(), source.height()) > limit)
            source = source.scaled(limit, limit, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // The paper is white: transparent parts of a logo are laid on white.
        m_rgb = QImage(source.size(), QImage::Format_RGB888);
        for (int yy = 0; yy < source.height(); ++yy) {
            // Each row is fetched by itself because QImage pads RGB888 rows to a multiple of four
            // bytes.
            const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(yy));
            uchar* out = m_rgb.scanLine(yy);
            for (int xx = 0; xx < source.width(); ++xx) {
                const int a = qAlpha(in[xx]);
                const int rgb[] = {qRed(in[xx]), qGreen(in[xx]), qBlue(in[xx])};
                // Blends each channel with white by its alpha: black at alpha 128 becomes (0 × 128
                // + 255 × 127) / 255 = 127, and full transparency gives 255.
                for (int k = 0; k < 3; ++k)
                    out[3 * xx + k] = static_cast<uchar>((rgb[k] * a + 255 * (255 - a)) / 255);
            }
        }
    }
    double height(double width) const override { return m_height * fit(width); }
    double naturalWidth() const override { return m_width; }
    void draw(Canvas& canvas, double x, double top, double width) const override {
        const double w = m_width * fit(width), h = m_height * fit(width);
        canvas.picture(m_rgb, alignedX(m_align, x, width, w), top, w, h);
    }

private:
    // Only shrinks. In a narrower space, width and height get the same factor, so the picture
    // keeps its proportions; in a wider one it keeps its size and alignedX() places it.
    double fit(double width) const { return width < m_width ? width / m_width : 1.0; }
    QImage m_rgb;
    double m_width = 0, m_height = 0;
    Align m_align;
};

class BarsBlock : public Block {
public:
    // Each module is one step of the barcode, true for dark. With no modules no bars are drawn,
    // but the block keeps its height and still shows the caption.
    BarsBlock(std::vector<bool> modules, double barHeight, const QString& caption, Style style)
        : m_modules(std::move(modules)),
          m_barHeight(barHeight),
          m_caption(text(caption, style, Align::Center, 1)) {}
    double height(double width) const override {
        return m_barHeight + captionGap + m_caption->height(width);
    }
    // One page unit per module; draw() stretches or squeezes the modules to the width it is given.
    double naturalWidth() const override { return static_cast<double>(m_modules.size()); }
    void draw(Canvas& canvas, double x, double top, double width) const override {
        // Ten blank modules at each side keep the quiet zone that scanners need.
        constexpr std::size_t quiet = 10;
        // The bars and both quiet zones share the full width: 90 modules on a width of 220 make
        // 110 steps of 2 each. The added zones also keep the divisor above zero when there are no
        // modules.
        const double module = width / static_cast<double>(m_modules.size() + 2 * quiet);
        std::size_t i = 0;
        while (i < m_modules.size()) {
            if (!m_modules[i]) {
                ++i;
                continue;
            }
            // Neighbouring dark modules become one rectangle, which avoids fine seams within a bar
            // and keeps the page content short.
            std::size_t end = i;
            while (end < m_modules.size() && m_modules[end])
                ++end;
            canvas.fillRect(x + static_cast<double>(quiet + i) * module, top,
                            static_cast<double>(end - i) * module, m_barHeight, Color{});
            i = end;
        }
        m_caption->draw(canvas, x, top + m_barHeight + captionGap, width);
    }

private:
    // The height calculation for price labels in labels.cpp counts on this value; change both
    // together.
    static constexpr double captionGap = 1;
    std::vector<bool> m_modules;
    double m_barHeight;
    BlockPtr m_caption;
};

// --- tables ----------------------------------------------------------------------------------

class TableRowBlock : public Block {
public:
    // The column widths are settled before the row is made, so its methods ignore the width they
    // are passed. There must be a width for each cell.
    TableRowBlock(std::vector<BlockPtr> cells, std::vector<double> widths, const TableStyle& style,
                  std::optional<Color> fill)
        : m_cells(std::move(cells)), m_widths(std::move(widths)), m_style(style), m_fill(fill) {}
    double height(double) const override {
        double h = 0;
        // The tallest cell sets the height of the whole row, and each cell is measured at its
        // width without padding.
        for (std::size_t i = 0; i < m_cells.size(); ++i)
            h = std::max(h, m_cells[i]->height(inner(i)));
        return h + m_style.padding.top + m_style.padding.bottom;
    }
    double naturalWidth() const override {
        return std::accumulate(m_widths.begin(), m_widths.end(), 0.0);
    }
    void draw(Canvas& canvas, double x, double top, double width) const override {
        const double h = height(width);
        // Covers the sum of the columns, which can differ from the width passed in, so that the
        // fill ends where the borders do.
        if (m_fill) canvas.fillRect(x, top, naturalWidth(), h, *m_fill);
        for (std::size_t i = 0; i < m_cells.size(); ++i) {
            m_cells[i]->draw(canvas, x + m_style.padding.left, top + m_style.padding.top, inner(i));
            if (m_style.border > 0)
                canvas.strokeRect(x, top, m_widths[i], h, m_style.border, m_style.borderColor);
            x += m_widths[i];
        }
    }

private:
    double inner(std::size_t i) const {
        // Leaves at least 1, so a column narrower than its padding still gets a positive width to
        // wrap in.
        return std::max(1.0, m_widths[i] - m_style.padding.left - m_style.padding.right);
    }
    std::vector<BlockPtr> m_cells;
    std::vector<double> m_widths;
    TableStyle m_style;
    std::optional<Color> m_fill;
};

// --- the libharu writer ----------------------------------------------------------------------

class HaruCanvas : public Canvas {
public:
    HaruCanvas(HPDF_Doc doc, HPDF_Font regular, HPDF_Font bold)
        : m_doc(doc), m_regular(regular), m_bold(bold) {}

    // Must be called for each page before anything is drawn on it. A new PDF page starts with
    // default colours and line width, so the remembered ones are forgotten; otherwise setFill()
    // and setStroke() could skip a setting that this page still lacks.
    void setPage(HPDF_Page page, double height) {
        m_page = page;
        m_height = height;
        m_fill.reset();
        m_stroke.reset();
        m_lineWidth.reset();
    }

    void text(double x, double baseline, const std::string& encoded, const Style& style) override {
        setFill(style.color);
        HPDF_Page_BeginText(m_page);
        HPDF_Page_SetFontAndSize(m_page, style.bold ? m_bold : m_regular, f(style.size));
        // Layout counts down from the top of the page and PDF counts up from the bottom, so a
        // baseline at 100 on a page 842 high is written at 742. The string ends at its first zero
        // byte; encode() produces none.
        HPDF_Page_TextOut(m_page, f(x), f(m_height - baseline), encoded.c_str());
        HPDF_Page_EndText(m_page);
    }
    void fillRect(double x, double top, double width, double height, Color color) override {
        setFill(color);
        // PDF anchors a rectangle at its lower left corner, hence the height is subtracted too:
        // top 50 and height 20 on a page 800 high give 730.
        HPDF_Page_Rectangle(m_page, f(x), f(m_height - top - height), f(width), f(height));
        HPDF_Page_Fill(m_page);
    }
    void strokeRect(double x, double top, double width, double height, double thickness,
                    Color color) override {
        setStroke(thickness, color);
        HPDF_Page_Rectangle(m_page, f(x), f(m_height - top - height), f(width), f(height));
        HPDF_Page_Stroke(m_page);
    }
    void line(double x1, double y1, double x2, double y2, double thickness, Color color) override {
        setStroke(thickness, color);
        HPDF_Page_MoveTo(m_page, f(x1), f(m_height - y1));
        HPDF_Page_LineTo(m_page, f(x2), f(m_height - y2));
        HPDF_Page_Stroke(m_page);
    }
    // Copies of a QImage share their cache key, so an image block drawn on many pages is stored
    // once. A header or footer function that calls image() anew for every page gets a new key each
    // time, and so another copy in the file; it should hand out the same block.
    void picture(const QImage& rgb, double x, double top, double width, double height) override {
        // One image object per distinct picture, however often it is drawn.
        auto found = m_images.find(rgb.cacheKey());
        if (found == m_images.end()) {
            // The rows are copied without QImage's padding, since libharu expects the pixels
            // packed tightly, three bytes each.
            std::vector<HPDF_BYTE> raw;
            raw.reserve(static_cast<std::size_t>(rgb.width() * rgb.height() * 3));
            for (int y = 0; y < rgb.height(); ++y) {
                const uchar* line = rgb.constScanLine(y);
                raw.insert(raw.end(), line, line + rgb.width() * 3);
            }
            HPDF_Image img = HPDF_LoadRawImageFromMem(
                m_doc, raw.data(), static_cast<HPDF_UINT>(rgb.width()),
                static_cast<HPDF_UINT>(rgb.height()), HPDF_CS_DEVICE_RGB, 8);
            // A failed load is remembered as a null image, so it is not tried again on later
            // pages, and the drawing below is skipped.
            found = m_images.emplace(rgb.cacheKey(), img).first;
        }
        if (found->second)
            HPDF_Page_DrawImage(m_page, found->second, f(x), f(m_height - top - height), f(width),
                                f(height));
    }

private:
    static HPDF_REAL f(double v) { return static_cast<HPDF_REAL>(v); }
    // A table sets the same colours and line width thousands of times over; the page's
    // content keeps them until they change.
    void setFill(Color color) {
        // An empty optional equals no colour, so the first call on a page does write the setting.
        if (m_fill == color) return;
        HPDF_Page_SetRGBFill(m_page, f(color.r), f(color.g), f(color.b));
        m_fill = color;
    }
    void setStroke(double thickness, Color color) {
        // Width and colour are compared separately, so a change in one does not write the other
        // again.
        if (m_lineWidth != thickness) {
            HPDF_Page_SetLineWidth(m_page, f(thickness));
            m_lineWidth = thickness;
        }
        if (m_stroke != color) {
            HPDF_Page_SetRGBStroke(m_page, f(color.r), f(color.g), f(color.b));
            m_stroke = color;
        }
    }
    // What was last written to the current page, not what a caller last wanted; any other code
    // that sets these on the page would have to update them too.
    std::optional<Color> m_fill, m_stroke;
    std::optional<double> m_lineWidth;
    HPDF_Doc m_doc;
    HPDF_Font m_regular, m_bold;
    HPDF_Page m_page = nullptr;
    double m_height = 0;
    std::map<qint64, HPDF_Image> m_images;
};

// Keeps the first error only, as later ones are often just consequences of it.
struct HaruErrors {
    HPDF_STATUS first = HPDF_OK;
    HPDF_STATUS detail = 0;
};

// Returns normally, so libharu carries on and its C code is not left by an exception; write()
// looks at the recorded error at the end and throws then.
void recordError(HPDF_STATUS error, HPDF_STATUS detail, void* data) {
    auto* errors = static_cast<HaruErrors*>(data);
    if (errors->first == HPDF_OK) {
        errors->first = error;
        errors->detail = detail;
    }
}

struct DocDeleter {
    void operator()(HPDF_Doc doc) const { HPDF_Free(doc); }
};

}  // namespace

// --- public functions ------------------------------------------------------------------------

std::string encode(const QString& text) {
    std::string out;
    out.reserve(static_cast<std::size_t>(text.size()));
    // Going by whole code points turns a character outside the 16-bit range into one '?' instead
    // of two.
    for (const char32_t c : text.toUcs4()) {
        if (c == U'\t') {
            // A tab becomes a single blank; there are no tab stops.
            out += ' ';
        } else if ((c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c <= 0xFF)) {
            // In these two ranges the code point equals the byte in Windows-1252.
            out += static_cast<char>(c);
        } else {
            const auto* extra = std::find_if(std::begin(cp1252Extras), std::end(cp1252Extras),
                                             [c](const auto& e) { return e.first == c; });
            // The euro sign becomes byte 0x80. What the table lacks becomes '?', for example the
            // rupee sign U+20B9, line breaks and other control characters; TextBlock therefore
            // splits its lines before encoding.
            out += extra != std::end(cp1252Extras) ? static_cast<char>(extra->second) : '?';
        }
    }
    return out;
}

double textWidth(const std::string& encoded, const Style& style) {
    // Expects text from encode(), one byte per character, and adds up plain widths without
    // kerning. A Helvetica "A" of 667 units at size 12 measures 8.004.
    const Metrics& m = metrics();
    const double* widths = style.bold ? m.bold : m.regular;
    double units = 0;
    for (const char c : encoded)
        units += widths[static_cast<unsigned char>(c)];
    return units * style.size / 1000.0;
}

double lineHeight(const Style& style) {
    return style.size * lineFactor;
}

BlockPtr text(const QString& content, Style style, Align align, int maxLines) {
    return std::make_shared<TextBlock>(content, style, align, maxLines);
}
BlockPtr column(std::vector<BlockPtr> children) {
    return std::make_shared<ColumnBlock>(std::move(children));
}
BlockPtr space(double height) {
    return std::make_shared<SpaceBlock>(height);
}
BlockPtr rule(double thickness, Color color) {
    return std::make_shared<RuleBlock>(thickness, color);
}
BlockPtr band(BlockPtr child, std::optional<Color> fill, Padding padding) {
    return std::make_shared<BandBlock>(std::move(child), fill, padding);
}
BlockPtr row(std::vector<Cell> cells, VAlign valign) {
    return std::make_shared<RowBlock>(std::move(cells), valign);
}
BlockPtr image(const QImage& picture, double maxWidth, double maxHeight, Align align) {
    return std::make_shared<ImageBlock>(picture, maxWidth, maxHeight, align);
}
BlockPtr bars(std::vector<bool> modules, double barHeight, const QString& caption,
              Style captionStyle) {
    return std::make_shared<BarsBlock>(std::move(modules), barHeight, caption, captionStyle);
}

QImage decodeImage(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    // The buffer has no file name, so the format is recognised from the content. Anything but PNG
    // and JPEG gives an empty image before any pixels are decoded.
    const QByteArray format = reader.format();
    if (format != "png" && format != "jpeg" && format != "jpg") return {};
    QImage picture = reader.read();
    // Sizes of zero are refused here because ImageBlock divides by them.
    if (picture.isNull() || picture.width() == 0 || picture.height() == 0) return {};
    return picture;
}

std::vector<double> resolveWidths(const std::vector<Width>& kinds,
                                  const std::vector<double>& natural, double width) {
    // Everything starts at 0, which is also what flexible columns keep when the content columns
    // alone are too wide. The natural widths must be as many as the kinds.
    std::vector<double> out(kinds.size(), 0);
    double available = width;
    double weights = 0;
    double contentSum = 0;
    std::vector<std::size_t> content;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        switch (kinds[i].kind) {
            case Width::Kind::Fixed:
                // Fixed columns get their value even if together they exceed the width; the others
                // then share 0.
                out[i] = kinds[i].value;
                available -= kinds[i].value;
                break;
            case Width::Kind::Flex:
                weights += kinds[i].value;
                break;
            case Width::Kind::Content:
                content.push_back(i);
                contentSum += natural[i];
                break;
        }
    }
    available = std::max(0.0, available);
    // Content columns take what they need and flexible ones split the rest by weight. In a width
    // of 290, a fixed 50, a content column of 60 and weights 1 and 2 leave 180, shared as 60 and
    // 120.
    if (weights > 0 && contentSum <= available) {
        for (const std::size_t i : content)
            out[i] = natural[i];
        const double rest = available - contentSum;
        for (std::size_t i = 0; i < kinds.size(); ++i)
            if (kinds[i].kind == Width::Kind::Flex) out[i] = rest * kinds[i].value / weights;
        return out;
    }
    if (content.empty()) return out;
    // Two columns of 40 and 60 in 200 become 80 and 120. If all are empty they get equal shares,
    // which avoids dividing by zero.
    if (contentSum <= available) {
        // Nothing flexible: the content columns grow in proportion to fill the width.
        for (const std::size_t i : content)
            out[i] = contentSum > 0 ? natural[i] * available / contentSum
                                    : available / static_cast<double>(content.size());
        return out;
    }
    // Too wide: narrow columns keep their width and only the wide ones give some up.
    std::vector<std::size_t> wide = content;
    double rest = available;
    for (;;) {
        // Columns no wider than an equal share keep their width, which raises the share for the
        // rest, so the test is repeated. With 30, 150 and 220 in 200, the share 66.7 keeps the 30;
        // the remaining 170 gives a share of 85, which neither of the others meets, and the loop
        // stops.
        const double fair = rest / static_cast<double>(wide.size());
        std::vector<std::size_t> keep;
        for (const std::size_t i : wide)
            if (natural[i] <= fair) keep.push_back(i);
        // The second test also keeps at least one column in the list, so the share is not divided
        // by zero even if rounding makes all of them pass.
        if (keep.empty() || keep.size() == wide.size()) break;
        for (const std::size_t i : keep) {
            out[i] = natural[i];
            rest -= natural[i];
        }
        std::erase_if(wide, [&](std::size_t i) {
            return std::find(keep.begin(), keep.end(), i) != keep.end();
        });
    }
    double wideSum = 0;
    for (const std::size_t i : wide)
        wideSum += natural[i];
    // The wide columns share the rest in proportion to their content: in the example, 150 and 220
    // shrink to about 69 and 101, which with the 30 fill the 200.
    for (const std::size_t i : wide)
        out[i] = wideSum > 0 ? natural[i] * rest / wideSum : 0;
    return out;
}

TableRows layOut(const Table& table, double width) {
    const TableStyle& s = table.style;
    // The list of widths decides the number of columns: missing texts become empty cells, surplus
    // ones are ignored, and missing alignments mean left.
    const std::size_t n = table.widths.size();
    auto alignOf = [&](std::size_t i) {
        return i < table.aligns.size() ? table.aligns[i] : Align::Left;
    };
    auto cells = [&](const std::vector<QString>& texts, const Style& style, bool header) {
        std::vector<BlockPtr> out;
        for (std::size_t i = 0; i < n; ++i) {
            const Align align = header && !s.headerFollowsAlignment ? Align::Left : alignOf(i);
            out.push_back(text(i < texts.size() ? texts[i] : QString(), style, align));
        }
        return out;
    };
    const auto headerCells = cells(table.header, s.header, true);
    std::vector<std::vector<BlockPtr>> bodyCells;
    for (const auto& r : table.rows)
        bodyCells.push_back(cells(r, s.body, false));

    // Each column is measured over the header and all rows, so that every row shares the same
    // widths and the columns line up even when the rows end up on different pages.
    std::vector<double> natural(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        natural[i] = headerCells[i]->naturalWidth();
        for (const auto& r : bodyCells)
            natural[i] = std::max(natural[i], r[i]->naturalWidth());
        // The padding is added because TableRowBlock takes it off again before wrapping a cell.
        natural[i] += s.padding.left + s.padding.right;
    }
    const std::vector<double> widths = resolveWidths(table.widths, natural, width);

    TableRows out;
    out.header = std::make_shared<TableRowBlock>(headerCells, widths, s, s.headerFill);
    for (std::size_t r = 0; r < bodyCells.size(); ++r) {
        // Tints the second, fourth and every further even row; counting starts at the first body
        // row, not the header.
        const std::optional<Color> fill = (r % 2 == 1) ? s.zebra : std::nullopt;
        out.body.push_back(std::make_shared<TableRowBlock>(bodyCells[r], widths, s, fill));
    }
    return out;
}

namespace {
// A table laid out for whatever width it is finally given.
class WholeTable : public Block {
public:
    // Keeps the table itself and lays it out afresh in each call, since the width is not known
    // yet. To a Flow it is a single block and is not split between pages; Flow::add(const Table&)
    // adds the rows one by one and repeats the header.
    explicit WholeTable(Table table) : m_table(std::move(table)) {}
    double height(double width) const override { return asColumn(width)->height(width); }
    double naturalWidth() const override { return asColumn(1e6)->naturalWidth(); }
    void draw(Canvas& canvas, double x, double top, double width) const override {
        asColumn(width)->draw(canvas, x, top, width);
    }

private:
    BlockPtr asColumn(double width) const {
        TableRows rows = layOut(m_table, width);
        std::vector<BlockPtr> all{rows.header};
        all.insert(all.end(), rows.body.begin(), rows.body.end());
        return column(std::move(all));
    }
    Table m_table;
};
}  // namespace

BlockPtr tableBlock(const Table& table) {
    return std::make_shared<WholeTable>(table);
}

void Page::place(BlockPtr block, double x, double top, double w) {
    // The operation shares ownership of the block, which therefore lives until the page is drawn.
    // Operations run in the order they were added, so later ones cover earlier ones.
    ops.push_back([block = std::move(block), x, top, w](Canvas& canvas, int, int) {
        block->draw(canvas, x, top, w);
    });
}

QByteArray write(const std::vector<Page>& pages, const QString& title,
                 const std::function<void(int page, int pages)>& onPage) {
    // Declared before the document so that it outlives it: libharu holds a pointer to it and may
    // still report errors while the document is freed.
    HaruErrors errors;
    std::unique_ptr<std::remove_pointer_t<HPDF_Doc>, DocDeleter> doc(
        HPDF_New(recordError, &errors));
    if (!doc) throw std::runtime_error("Could not start a PDF document");
    HPDF_SetCompressionMode(doc.get(), HPDF_COMP_ALL);
    if (!title.isEmpty()) HPDF_SetInfoAttr(doc.get(), HPDF_INFO_TITLE, encode(title).c_str());
    // The same fonts and encoding as in metrics(); otherwise measured and printed widths would
    // differ.
    HaruCanvas canvas(doc.get(), HPDF_GetFont(doc.get(), "Helvetica", fontEncoding),
                      HPDF_GetFont(doc.get(), "Helvetica-Bold", fontEncoding));
    const int count = static_cast<int>(pages.size());
    for (int i = 0; i < count; ++i) {
        const Page& page = pages[static_cast<std::size_t>(i)];
        HPDF_Page p = HPDF_AddPage(doc.get());
        HPDF_Page_SetWidth(p, static_cast<HPDF_REAL>(page.width));
        HPDF_Page_SetHeight(p, static_cast<HPDF_REAL>(page.height));
        canvas.setPage(p, page.height);
        // Page numbers count from 1, and the total is known only here, which is why headers and
        // footers are built when the operations run.
        for (const PageOp& op : page.ops)
            op(canvas, i + 1, count);
        if (onPage) onPage(i + 1, count);
    }
    HPDF_SaveToStream(doc.get());
    QByteArray bytes(static_cast<qsizetype>(HPDF_GetStreamSize(doc.get())), Qt::Uninitialized);
    HPDF_UINT32 size = static_cast<HPDF_UINT32>(bytes.size());
    HPDF_ReadFromStream(doc.get(), reinterpret_cast<HPDF_BYTE*>(bytes.data()), &size);
    // The read call stores in size how many bytes it delivered; anything beyond them is
    // uninitialised and is cut off.
    bytes.truncate(static_cast<qsizetype>(size));
    // Errors from any earlier call surface here, so a caller gets either the complete bytes or an
    // exception.
    if (errors.first != HPDF_OK)
        throw std::runtime_error("Could not write the PDF (libharu error " +
                                 std::to_string(errors.first) + "/" +
                                 std::to_string(errors.detail) + ")");
    return bytes;
}

// --- the flow --------------------------------------------------------------------------------

Flow::Flow(double pageWidth, double pageHeight, Padding margins)
    : m_width(pageWidth), m_height(pageHeight), m_margins(margins) {}

double Flow::contentWidth() const {
    return m_width - m_margins.left - m_margins.right;
}

// The function gets the page number and page count. pages() measures it once as page 1 of 1, so
// its height should be the same for all pages; a taller header would run into the content.
void Flow::setHeader(std::function<BlockPtr(int, int)> make, double gap) {
    m_header = std::move(make);
    m_headerGap = gap;
}
void Flow::setFooter(std::function<BlockPtr(int, int)> make, double gap) {
    m_footer = std::move(make);
    m_footerGap = gap;
}

void Flow::add(BlockPtr block, bool keepWithNext) {
    m_items.push_back(Item{std::move(block), nullptr, keepWithNext});
}

// The table is laid out at once for the current content width. The header stays with the first
// body row, and each body row carries the header along in case a page starts with it. A table
// without rows adds its header alone.
void Flow::add(const Table& table) {
    TableRows rows = layOut(table, contentWidth());
    m_items.push_back(Item{rows.header, nullptr, !rows.body.empty()});
    for (auto& r : rows.body)
        m_items.push_back(Item{std::move(r), rows.header, false});
}

void Flow::addAtBottom(BlockPtr block) {
    // There is only one such block; a second call replaces the first.
    m_bottom = std::move(block);
}

std::vector<Page> Flow::pages() const {
    const double width = contentWidth();
    // The tallest page libharu writes; a roll longer than that goes on in a second piece.
    constexpr double tallest = 14400;
    // A height of zero or less means a paper roll: the page then becomes as long as its content.
    const bool roll = m_height <= 0;
    const double pageHeight = roll ? tallest : m_height;
    const double headerHeight = m_header ? m_header(1, 1)->height(width) + m_headerGap : 0;
    const double footerHeight = m_footer ? m_footer(1, 1)->height(width) + m_footerGap : 0;
    const double top = m_margins.top + headerHeight;
    const double bottom = pageHeight - m_margins.bottom - footerHeight;

    struct Placed {
        BlockPtr block;
        double y;
    };
    std::vector<std::vector<Placed>> placed(1);
    // One entry per page, where its content ends, parallel to placed. newPage() adds the entry for
    // the page it closes, and the last page gets its own after all items are placed.
    std::vector<double> ends;
    double y = top;
    auto newPage = [&] {
        ends.push_back(y);
        placed.emplace_back();
        y = top;
    };

    for (std::size_t i = 0; i < m_items.size(); ++i) {
        const Item& item = m_items[i];
        const double h = item.block->height(width);
        // The room an item needs includes all that must stay with it: a heading of 20 kept with a
        // table header of 15, itself kept with a first row of 15, needs 50, so all three move on
        // together.
        double need = h;
        for (std::size_t j = i; j + 1 < m_items.size() && m_items[j].keepWithNext; ++j)
            need += m_items[j + 1].block->height(width);
        // The second test avoids a blank page and an endless search for room: an item taller than
        // a page is placed at the top of a fresh one and runs over its bottom.
        if (y + need > bottom && y > top) {
            newPage();
            // Only body rows of a table have such a header; its height counts before the row is
            // placed below it.
            if (item.repeatHeader) {
                placed.back().push_back(Placed{item.repeatHeader, y});
                y += item.repeatHeader->height(width);
            }
        }
        placed.back().push_back(Placed{item.block, y});
        y += h;
    }
    if (m_bottom) {
        const double h = m_bottom->height(width);
        // Without enough room left, the bottom block gets a page of its own.
        if (y + h > bottom && y > top) newPage();
        // On a sheet it sits directly above the footer; on a roll it follows the content, as there
        // is no fixed bottom.
        const double at = roll ? y : bottom - h;
        placed.back().push_back(Placed{m_bottom, at});
        y = at + h;
    }
    ends.push_back(y);

    std::vector<Page> out;
    for (std::size_t p = 0; p < placed.size(); ++p) {
        Page page;
        page.width = m_width;
        // A roll page ends below its content: an end at 300, a footer of 20 with its gap and a
        // margin of 10 make 330.
        page.height = roll ? ends[p] + footerHeight + m_margins.bottom : m_height;
        const double left = m_margins.left;
        if (m_header) {
            const double at = m_margins.top;
            // The function is copied into the operation, so the pages stay usable after the Flow
            // is gone.
            page.ops.push_back([make = m_header, left, at, width](Canvas& c, int n, int count) {
                make(n, count)->draw(c, left, at, width);
            });
        }
        for (const Placed& item : placed[p])
            page.place(item.block, left, item.y, width);
        if (m_footer) {
            const double pageBottom = page.height - m_margins.bottom;
            page.ops.push_back(
                [make = m_footer, left, pageBottom, width](Canvas& c, int n, int count) {
                    const BlockPtr footer = make(n, count);
                    // Placed by its actual height for this page, so its lower edge rests on the
                    // bottom margin even if the text wraps differently.
                    footer->draw(c, left, pageBottom - footer->height(width), width);
                });
        }
        out.push_back(std::move(page));
    }
    return out;
}

}  // namespace pdf
