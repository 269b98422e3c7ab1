// The report's A4 PDF. It looks as the layout layer's flow of a table per section would draw it
// (the header and footer on every page, a table's header again on each page it goes on to), but
// its tables are drawn straight from the report's rows: a year's sales register has twenty
// thousand rows, and a block per cell (with its own copy and measurements, held until the file
// was written) was most of the time and memory of the export. Each cell's text is made once,
// kept encoded back to back with its width, and drawn page by page; the pages are drawn and
// compressed on a few threads and written in order as they are done.
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

#include <QDateTime>
#include <QLocale>

#include "clock.h"
#include "documents/pdfs/layout.h"
#include "documents/pdfs/page_writer.h"
#include "documents/report.h"
#include "documents/report_texts.h"
#include "store/settings.h"

using namespace pdf;
using namespace report_texts;

namespace {

const Color green = Color::rgb(31, 77, 46);
const Color footerGrey = Color::rgb(97, 97, 97);
constexpr double margin = 28;

TableStyle reportStyle() {
    TableStyle s;
    s.border = 0.4;
    s.borderColor = Color::rgb(158, 158, 158);
    s.padding = Padding::xy(4, 3);
    s.header = Style{8.5, true, {}};
    s.body = Style{8.5, false, {}};
    s.headerFill = Color::rgb(224, 224, 224);
    s.zebra = Color::rgb(244, 248, 236);
    s.headerFollowsAlignment = true;
    return s;
}

// Where a text block of the style puts its first baseline below its top.
double baselineBelowTop(const Style& style) {
    // A canvas that draws nothing and only remembers where text lands. Drawing a one-letter text
    // at top 0, with a width of 1000 so that it stays on one line, makes the baseline it receives
    // equal to the distance below the top.
    struct Baseline : Canvas {
        double at = 0;
        void text(double, double baseline, const std::string&, const Style&) override {
            at = baseline;
        }
        void fillRect(double, double, double, double, Color) override {}
        void strokeRect(double, double, double, double, double, Color) override {}
        void line(double, double, double, double, double, Color) override {}
        void picture(const QImage&, double, double, double, double) override {}
    } canvas;
    text(QStringLiteral("x"), style)->draw(canvas, 0, 0, 1000);
    return canvas.at;
}

// The row texts of a table, made by the caller into `cells` (UTF-8, one per column).
using RowTexts = std::function<void(std::size_t row, std::vector<std::string>& cells)>;

// A table of the report: every cell's text kept once, with what drawing it needs. A cell of
// plain printable ASCII on one line (nearly all of them) is drawn as it is; any other goes
// through a text block of the layout layer, so it wraps and is encoded the same.
class ReportTable {
public:
    // `left` lists the columns set to the left; the others are set to the right, which suits
    // amounts. `make` is called on several threads for different rows, so it may only read what
    // those calls share. It is not kept after the constructor, so it may refer to the caller's
    // locals.
    ReportTable(std::vector<QString> header, std::vector<std::size_t> left, std::size_t rows,
                const RowTexts& make, const TableStyle& style, double width)
        : m_style(style), m_columns(header.size()), m_rows(rows) {
        for (std::size_t i = 0; i < m_columns; ++i)
            m_aligns.push_back(std::find(left.begin(), left.end(), i) != left.end() ? Align::Left
                                                                                    : Align::Right);
        std::vector<std::string> headerCells;
        for (const QString& h : header)
            headerCells.push_back(h.toStdString());
        m_header = Chunk(0, 1, m_columns);
        m_header.add(headerCells, style.header);
        std::mutex adding;
        // Each call gets a range of rows and fills a chunk of its own, so texts are made and
        // measured without waiting for other threads. Row numbers passed to `make` count through
        // the whole table, while the cells in a chunk count from the chunk's first row.
        Db::inParallel(rows, [&](std::size_t begin, std::size_t end) {
            Chunk chunk(begin, end, m_columns);
            std::vector<std::string> cells(m_columns);
            for (std::size_t r = begin; r < end; ++r) {
                // The row makers mostly append, so the text of the row before has to go first.
                // Clearing also leaves a cell empty when `make` does not touch it, as in the
                // Payment column of the sales total. The strings are reused from row to row
                // instead of being built anew.
                for (std::string& c : cells)
                    c.clear();
                make(r, cells);
                chunk.add(cells, style.body);
            }
            // Only the handing over of a finished chunk is locked, since m_chunks is the one thing
            // the threads change together.
            const std::lock_guard lock(adding);
            m_chunks.push_back(std::move(chunk));
        });
        // Chunks arrive in the order the threads finish, while chunkOf() searches them by first
        // row and needs them sorted.
        std::sort(m_chunks.begin(), m_chunks.end(),
                  [](const Chunk& a, const Chunk& b) { return a.begin < b.begin; });

        std::vector<double> natural(m_columns, 0);
        // A column's natural width is its widest text on one line, heading included, plus the side
        // padding: a widest text of 40 with 4 on either side asks for 48. Each chunk has already
        // noted its widest text per column, so the cells need not be gone through again.
        for (std::size_t c = 0; c < m_columns; ++c) {
            natural[c] = m_header.widths[c];
            for (const Chunk& chunk : m_chunks)
                natural[c] = std::max(natural[c], chunk.widest[c]);
            natural[c] += style.padding.left + style.padding.right;
        }
        m_widths = resolveWidths(std::vector<Width>(m_columns, Width::content()), natural, width);
        m_oneLine = style.padding.top + lineHeight(style.body) + style.padding.bottom;
        m_bodyBaseline = baselineBelowTop(style.body);
        m_headerBaseline = baselineBelowTop(style.header);
        // Has to follow the setting of m_widths: rowHeight() asks for each heading whether it fits
        // its column, and wraps it if not.
        m_headerHeight = rowHeight(m_header, 0, style.header);
    }

    std::size_t rows() const { return m_rows; }
    double headerHeight() const { return m_headerHeight; }
    // `row` counts through the whole table and must be below rows(). In a chunk that begins at
    // 500, row 520 is the chunk's row 20.
    double rowHeight(std::size_t row) const {
        const Chunk& chunk = chunkOf(row);
        return rowHeight(chunk, row - chunk.begin, m_style.body);
    }

    // The rows [first, last) from `top` down, the header above them when `header` (its top then
    // at `top`). The fills go first, then the texts, then the rules between the cells.
    void draw(Canvas& canvas, double x, double top, bool header, std::size_t first,
              std::size_t last) const {
        const double width = std::accumulate(m_widths.begin(), m_widths.end(), 0.0);
        // Collects the top of each drawn row and, last, the bottom of the lowest one. A header and
        // three rows give five edges: four are the tops used for the texts, and all five get a
        // horizontal rule. When first equals last, only the header is drawn, if asked for.
        std::vector<double> edges{top};
        double y = top;
        if (header) {
            if (m_style.headerFill)
                canvas.fillRect(x, y, width, m_headerHeight, *m_style.headerFill);
            y += m_headerHeight;
            edges.push_back(y);
        }
        for (std::size_t r = first; r < last; ++r) {
            const double h = rowHeight(r);
            // The tint goes by the row's number in the table, not by its place on the page, so the
            // banding carries on over a page break. The first row, number 0, is plain and the
            // second tinted.
            if (r % 2 == 1 && m_style.zebra) canvas.fillRect(x, y, width, h, *m_style.zebra);
            y += h;
            edges.push_back(y);
        }
        std::size_t edge = 0;
        if (header)
            drawCells(canvas, x, edges[edge++], m_header, 0, m_style.header, m_headerBaseline);
        // Runs through the rows a second time because the fills had to be down first; text drawn
        // before its fill would be covered. The saved edges give each row's top without measuring
        // the row again.
        for (std::size_t r = first; r < last; ++r) {
            const Chunk& chunk = chunkOf(r);
            drawCells(canvas, x, edges[edge++], chunk, r - chunk.begin, m_style.body,
                      m_bodyBaseline);
        }
        if (m_style.border <= 0) return;
        // Each rule reaches half its thickness past the ends, so the corners close as the
        // stroked cell rectangles of the layout layer's tables do.
        const double half = m_style.border / 2;
        for (const double at : edges)
            canvas.line(x - half, at, x + width + half, at, m_style.border, m_style.borderColor);
        double at = x;
        // One rule more than there are columns, so the right side is closed as well; the test
        // below keeps the last turn from reading past m_widths.
        for (std::size_t c = 0; c <= m_columns; ++c) {
            canvas.line(at, edges.front() - half, at, edges.back() + half, m_style.border,
                        m_style.borderColor);
            if (c < m_columns) at += m_widths[c];
        }
    }

private:
    // The cells of rows [begin, end): texts back to back, each with its width on one line.
    struct Chunk {
        // Needed because m_header is a member that is created empty and assigned only once the
        // constructor's body knows the columns.
        Chunk() = default;
        // `from` and `to` are row numbers of the whole table. Only `from` is kept, as `begin`; the
        // span serves to reserve room for one end and one width per cell.
        Chunk(std::size_t from, std::size_t to, std::size_t columns)
            : begin(from), widest(columns, 0) {
            ends.reserve((to - from) * columns);
            widths.reserve((to - from) * columns);
        }
        // Takes one row, a string per column, and must be called in row order: a cell is later
        // found at row times columns plus column, with nothing stored to say which row it belongs
        // to.
        void add(const std::vector<std::string>& cells, const Style& style) {
            for (std::size_t c = 0; c < cells.size(); ++c) {
                const std::string& text = cells[c];
                bool simple = true;
                // Bytes of a longer UTF-8 character are caught whether char is signed or not: as
                // negative values they are below 0x20, as positive ones above 0x7E. Line breaks
                // and tabs are below 0x20 too, so they also go to a text block.
                for (const char ch : text)
                    if (ch < 0x20 || ch > 0x7E) {
                        simple = false;
                        break;
                    }
                const double w =
                    simple ? textWidth(text, style)
                           : pdf::text(QString::fromStdString(text), style)->naturalWidth();
                bytes += text;
                ends.push_back(static_cast<std::uint32_t>(bytes.size()));
                // The sign tells the two kinds of cell apart without a separate flag. The extra 1
                // keeps a block cell of width 0 negative: it is stored as -1, and one of width
                // 42.5 as -43.5. `widest` below takes the real width, not this coded one.
                widths.push_back(simple ? static_cast<float>(w) : -1.0f - static_cast<float>(w));
                widest[c] = std::max(widest[c], w);
            }
        }
        std::string_view text(std::size_t cell) const {
            // A cell starts where the one before it ended. After "05-03-2025" and "A1" the ends
            // are 10 and 12, so cell 1 is the two bytes from 10. The view points into `bytes` and
            // holds only while the chunk is neither changed nor moved.
            const std::uint32_t from = cell == 0 ? 0 : ends[cell - 1];
            return std::string_view(bytes).substr(from, ends[cell] - from);
        }

        std::size_t begin = 0;
        std::string bytes;
        std::vector<std::uint32_t> ends;
        std::vector<float> widths;  // negative (-1 - width): drawn through a text block
        std::vector<double> widest;
    };

    const Chunk& chunkOf(std::size_t row) const {
        // Finds the first chunk that begins after the row and steps back one: with chunks
        // beginning at 0, 500 and 1000, row 700 stops at 1000 and gives the one at 500. The step
        // back is valid because the chunk with row 0 comes first. Must not be called for a table
        // without rows.
        const auto after =
            std::upper_bound(m_chunks.begin(), m_chunks.end(), row,
                             [](std::size_t r, const Chunk& c) { return r < c.begin; });
        return *(after - 1);
    }

    double inner(std::size_t column) const {
        // Room for text between the side paddings. The floor of 1 keeps a very narrow column from
        // giving a text block a zero or negative width.
        return std::max(1.0, m_widths[column] - m_style.padding.left - m_style.padding.right);
    }
    // Whether the cell is drawn as it is, on one line.
    bool plain(const Chunk& chunk, std::size_t cell, std::size_t column) const {
        // Block cells have a negative width and fail the first test. The 0.01 allows for rounding,
        // as widths are stored as floats and the column's width had padding added and taken off
        // again; without it the widest text of a column could be taken for too wide and sent to be
        // wrapped.
        const float w = chunk.widths[cell];
        return w >= 0 && w <= inner(column) + 0.01;
    }
    BlockPtr block(const Chunk& chunk, std::size_t cell, std::size_t column,
                   const Style& style) const {
        // Built anew each time it is needed, for measuring and again for drawing, so that no block
        // is held for the life of the table. The stored bytes are UTF-8, hence fromUtf8.
        const std::string_view t = chunk.text(cell);
        return pdf::text(QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size())), style,
                         m_aligns[column]);
    }
    double rowHeight(const Chunk& chunk, std::size_t row, const Style& style) const {
        // A row is at least one line high, even when its cells are empty. Only cells that are not
        // plain can make it higher, so a row of plain cells is measured without building a single
        // text block.
        double lines = lineHeight(style);
        const std::size_t first = row * m_columns;
        for (std::size_t c = 0; c < m_columns; ++c)
            if (!plain(chunk, first + c, c))
                lines = std::max(lines, block(chunk, first + c, c, style)->height(inner(c)));
        return m_style.padding.top + lines + m_style.padding.bottom;
    }
    void drawCells(Canvas& canvas, double x, double top, const Chunk& chunk, std::size_t row,
                   const Style& style, double baseline) const {
        const std::size_t first = row * m_columns;
        for (std::size_t c = 0; c < m_columns; ++c) {
            const double left = x + m_style.padding.left;
            if (plain(chunk, first + c, c)) {
                const std::string_view t = chunk.text(first + c);
                if (!t.empty()) {
                    const double used = chunk.widths[first + c];
                    // The stored width serves here to place the text: with `left` at 100, 60 of
                    // room and a text 42 wide, a right-aligned cell starts at 118. It can be used
                    // as it is because plain() has ruled out the negative, coded widths.
                    const double at = m_aligns[c] == Align::Left    ? left
                                      : m_aligns[c] == Align::Right ? left + inner(c) - used
                                                                    : left + (inner(c) - used) / 2;
                    canvas.text(at, top + m_style.padding.top + baseline, std::string(t), style);
                }
            } else {
                block(chunk, first + c, c, style)
                    ->draw(canvas, left, top + m_style.padding.top, inner(c));
            }
            x += m_widths[c];
        }
    }

    TableStyle m_style;
    std::size_t m_columns, m_rows;
    std::vector<Align> m_aligns;
    Chunk m_header;
    std::vector<Chunk> m_chunks;
    std::vector<double> m_widths;
    double m_oneLine = 0, m_bodyBaseline = 0, m_headerBaseline = 0, m_headerHeight = 0;
};

// What goes down the pages, in order: blocks (section titles and gaps) and table rows, each
// kept with the next when it must not end a page.
struct Piece {
    // Either `block` or `table` is set; a null `table` marks a block, and `row` then means
    // nothing. The table belongs to ReportPages, and pieces only point at it.
    BlockPtr block;
    const ReportTable* table = nullptr;
    std::size_t row = 0;  // of a table's body; `header` for its header
    bool keepWithNext = false;
    // The largest std::size_t, which no body row reaches, so a header can share the `row` field
    // with the rows.
    static constexpr std::size_t header = static_cast<std::size_t>(-1);
};

// Points at an element of ReportPages::m_pieces, so it is valid only while that object lives and
// no section is added. Pages are therefore broken after the last section() call.
struct Placed {
    const Piece* piece;
    double top;
};

BlockPtr pageHeader(const Record& settings, const QString& period) {
    // The shop stands on the left in the flexible column and the report's title and period on the
    // right. The GSTIN line is optional, so the header's height differs between shops and has to
    // be measured.
    std::vector<BlockPtr> left{text(textField(settings, "shopName"), Style{16, true, {}})};
    if (const QString gstin = textField(settings, "gstin"); !gstin.isEmpty())
        left.push_back(text("GSTIN: " + gstin, Style{8.5, false, {}}));
    BlockPtr right = column({text(QStringLiteral("REPORT"), Style{12, true, green}, Align::Right),
                             text(period, Style{8.5, false, {}}, Align::Right)});
    return column(
        {row({{column(std::move(left)), Width::flex()}, {right, Width::content()}}, VAlign::Bottom),
         space(4), rule(0.6, Color{})});
}

// Made for each page, as the page number is part of the text.
BlockPtr pageFooter(const QString& madeOn, int page, int pages) {
    const Style s{7.5, false, footerGrey};
    return row({{text(madeOn, s), Width::flex()},
                {text(QStringLiteral("Page %1 of %2").arg(page).arg(pages), s, Align::Right),
                 Width::content()}});
}

// The report's sections down A4 pages.
class ReportPages {
public:
    explicit ReportPages(double width) : m_width(width) {}

    void section(const QString& title, std::vector<QString> header, std::vector<std::size_t> left,
                 std::size_t rows, const RowTexts& make) {
        // Tables are held through unique_ptr so that their addresses stay the same when m_tables
        // grows; the pieces keep plain pointers to them. The constructor makes and measures the
        // texts of the whole table here, before any page is broken.
        m_tables.push_back(std::make_unique<ReportTable>(std::move(header), std::move(left), rows,
                                                         make, reportStyle(), m_width));
        const ReportTable* table = m_tables.back().get();
        // The gap, the title band, the second gap and the table header are each kept with the next
        // piece, which chains them to the first row. A title or a header therefore does not end a
        // page with its rows starting on the next.
        m_pieces.push_back(Piece{space(14), nullptr, 0, true});
        m_pieces.push_back(
            Piece{band(text(title, Style{10, true, Color{1, 1, 1}}), green, Padding{6, 4, 6, 4}),
                  nullptr, 0, true});
        m_pieces.push_back(Piece{space(5), nullptr, 0, true});
        // The header is tied on only when there is a first row. In an empty table it would
        // otherwise be chained to the gap that opens the next section, and through it to that
        // section's title and header.
        m_pieces.push_back(Piece{nullptr, table, Piece::header, table->rows() > 0});
        for (std::size_t r = 0; r < table->rows(); ++r)
            m_pieces.push_back(Piece{nullptr, table, r, false});
    }

    // Breaks the pieces onto pages between `top` and `bottom` as the layout layer's flow does:
    // a piece that does not fit (with those kept with it) starts a new page, where a table's
    // rows go on under its header again.
    std::vector<std::vector<Placed>> pages(double top, double bottom) const {
        // Starts with one page, so even a flow without pieces gives a page to draw.
        std::vector<std::vector<Placed>> out(1);
        double y = top;
        for (std::size_t i = 0; i < m_pieces.size(); ++i) {
            const Piece& piece = m_pieces[i];
            const double h = heightOf(piece);
            // Adds up the chain that must stay together. With a gap of 14, a title of 20, a gap of
            // 5, a header of 18 and a first row of 18, the opening gap needs 75 although it is
            // only 14 high itself. Body rows are not kept with the next, so they need just their
            // own height.
            double need = h;
            for (std::size_t j = i; j + 1 < m_pieces.size() && m_pieces[j].keepWithNext; ++j)
                need += heightOf(m_pieces[j + 1]);
            // With rows 20 high, y at 700 and the bottom at 760, three rows fit, as the third ends
            // exactly at 760; the fourth starts a new page. The test of y against top lets a piece
            // higher than a whole page be placed at the top of one instead of leaving an empty
            // page before it.
            if (y + need > bottom && y > top) {
                out.emplace_back();
                y = top;
                // Only a body row needs the header repeated above it; a header that moves to the
                // new page is itself the piece placed next. The repeated header is a second Placed
                // for the same piece.
                if (piece.table && piece.row != Piece::header) {
                    out.back().push_back(Placed{&headerOf(piece.table), y});
                    y += piece.table->headerHeight();
                }
            }
            out.back().push_back(Placed{&piece, y});
            y += h;
        }
        return out;
    }

    // Draws what a page holds; the rows of one table that follow each other are drawn at once.
    void draw(Canvas& canvas, double left, const std::vector<Placed>& placed) const {
        std::size_t i = 0;
        while (i < placed.size()) {
            const Piece& piece = *placed[i].piece;
            if (!piece.table) {
                piece.block->draw(canvas, left, placed[i].top, m_width);
                ++i;
                continue;
            }
            // A table's rows that follow each other, under its header when that comes first.
            const bool header = piece.row == Piece::header;
            // Rows [first, last) are what goes into one call. A header by itself leaves both at 0,
            // so no rows are drawn. On a page that goes on with a table, the header is followed
            // by, say, row 37, and the range starts as [37, 38).
            std::size_t j = i + 1, first = 0, last = 0;
            if (!header) {
                first = piece.row;
                last = first + 1;
            } else if (j < placed.size() && placed[j].piece->table == piece.table) {
                first = placed[j].piece->row;
                last = first + 1;
                ++j;
            }
            // Takes in rows as long as they are the same table's and their numbers run on. Drawing
            // them in one call gives one set of rules: the vertical ones run the full height, and
            // neighbouring rows share the line between them.
            while (j < placed.size() && placed[j].piece->table == piece.table &&
                   placed[j].piece->row == last) {
                ++last;
                ++j;
            }
            piece.table->draw(canvas, left, placed[i].top, header, first, last);
            i = j;
        }
    }

private:
    // The same heights are used here to break pages and by ReportTable::draw to place rows, so a
    // row takes up on the page what was counted for it.
    double heightOf(const Piece& piece) const {
        if (!piece.table) return piece.block->height(m_width);
        return piece.row == Piece::header ? piece.table->headerHeight()
                                          : piece.table->rowHeight(piece.row);
    }
    const Piece& headerOf(const ReportTable* table) const {
        // Searches for the piece because Placed needs a pointer to a stored one. There is a match
        // for each table, since section() adds a header piece even when the table has no rows. It
        // runs once for each page that a table goes on to.
        return *std::find_if(m_pieces.begin(), m_pieces.end(), [table](const Piece& p) {
            return p.table == table && p.row == Piece::header;
        });
    }

    double m_width;
    std::vector<std::unique_ptr<ReportTable>> m_tables;
    std::vector<Piece> m_pieces;
};

void appendText(std::string& out, const Report::Field& value) {
    out.append(value.text());
}

// Amounts into the cells from `first` on, one each.
void appendAmounts(std::vector<std::string>& cells, std::size_t first,
                   std::initializer_list<double> amounts) {
    // Writes to cells[first], cells[first + 1] and so on without checking, so the table must have
    // that many columns: five amounts from column 3 fill 3 to 7.
    for (const double amount : amounts)
        appendMoney(cells[first++], amount);
}

// A rate or quantity as the tables print it: a whole number as its digits, a real one with up to
// fifteen significant digits.
void appendPlainRecord(std::string& out, const Record& number) {
    // A whole 18 prints as 18, and a real 2.5 as 2.5. Fifteen digits drop the noise of binary
    // fractions, so 0.1 + 0.2 prints as 0.3. A value that is not a number prints as 0.
    if (number.is_number_integer())
        out += number.dump();
    else
        out +=
            QString::number(number.is_number() ? number.get<double>() : 0, 'g', 15).toStdString();
}

}  // namespace

QByteArray Report::pdf() const {
    return pdf(Db::settings(), Clock::now());
}

QByteArray Report::pdf(const Record& settings, const QDateTime& madeOnAt,
                       const Progress& progress) const {
    const auto done = [&progress](double part) {
        if (progress) progress(part);
    };
    done(0);
    const double width = a4Width - 2 * margin;
    ReportPages flow(width);

    const std::vector<SummaryRow> summary = summaryRows();
    flow.section(QStringLiteral("Summary"), {"Head", "Amount (Rs)"}, {0}, summary.size(),
                 [&](std::size_t i, std::vector<std::string>& cells) {
                     const SummaryRow& r = summary[i];
                     cells[0] = r.label.toStdString();
                     // Whole values are printed as bare digits and the others as money, although
                     // both stand in the same column.
                     if (r.value.is_number_integer())
                         cells[1] = r.value.dump();
                     else
                         appendMoney(cells[1], r.value.get<double>());
                 });

    // Without sales both the register and the HSN summary are left out, title included.
    if (!m_sales.empty()) {
        const std::size_t bills = m_sales.size();
        flow.section(
            QStringLiteral("Sales register (%1 bills)").arg(bills),
            {"Date", "Bill no", "Customer", "Taxable", "CGST", "SGST", "IGST", "Total", "Payment"},
            {0, 1, 2, 8}, bills + 1, [&](std::size_t i, std::vector<std::string>& cells) {
                // The table has one row more than the title counts, for the totals. They fill
                // columns 3 to 7, and Payment, column 8, stays empty. The amounts come from the
                // report's getters and not from adding up the printed rows.
                if (i == bills) {
                    cells[0] = "Total";
                    appendAmounts(cells, 3, {saleTaxable(), cgst(), sgst(), igst(), sale()});
                    return;
                }
                const Sale& s = m_sales[i];
                appendDay(cells[0], s.date.text());
                appendText(cells[1], s.invoiceNo);
                // A bill without a customer name is shown as a cash sale, so the column is not
                // left blank.
                if (s.customerName.text().empty())
                    cells[2] = "Cash";
                else
                    appendText(cells[2], s.customerName);
                appendAmounts(cells, 3, {s.taxable, s.cgst, s.sgst, s.igst, s.grandTotal});
                appendText(cells[8], s.paymentMode);
            });

        const std::vector<HsnRow> hsn = hsnSummary();
        flow.section(QStringLiteral("HSN summary"),
                     {"HSN", "GST %", "Qty", "Taxable", "CGST", "SGST", "IGST", "Total"}, {0},
                     hsn.size(), [&](std::size_t i, std::vector<std::string>& cells) {
                         const HsnRow& r = hsn[i];
                         cells[0] = r.hsn.toStdString();
                         appendPlainRecord(cells[1], r.rate);
                         appendPlainRecord(cells[2], r.qty);
                         appendAmounts(cells, 3, {r.taxable, r.cgst, r.sgst, r.igst, r.total});
                     });
    }

    if (!m_creditNotes.empty()) {
        const std::size_t notes = m_creditNotes.size();
        flow.section(
            QStringLiteral("Credit notes (%1)").arg(notes),
            {"Date", "Credit note", "Bill no", "Customer", "Reason", "Taxable", "CGST", "SGST",
             "IGST", "Total"},
            {0, 1, 2, 3, 4}, notes + 1, [&](std::size_t i, std::vector<std::string>& cells) {
                if (i == notes) {
                    cells[0] = "Total";
                    appendAmounts(
                        cells, 5,
                        {returnTaxable(), returnCgst(), returnSgst(), returnIgst(), returns()});
                    return;
                }
                const CreditNote& n = m_creditNotes[i];
                appendDay(cells[0], n.date.text());
                appendText(cells[1], n.creditNoteNo);
                appendText(cells[2], n.invoiceNo);
                if (n.customerName.text().empty())
                    cells[3] = "Cash";
                else
                    appendText(cells[3], n.customerName);
                appendText(cells[4], n.reason);
                appendAmounts(cells, 5, {n.taxable, n.cgst, n.sgst, n.igst, n.grandTotal});
            });

        // Printed only when there are credit notes, as the table sets what was sold at each rate
        // against what came back.
        const std::vector<RateRow> rates = netByRate();
        flow.section(QStringLiteral("GST by rate after returns"),
                     {"GST %", "Taxable sold", "Taxable returned", "Net taxable", "GST sold",
                      "GST returned", "Net GST"},
                     {0}, rates.size(), [&](std::size_t i, std::vector<std::string>& cells) {
                         const RateRow& r = rates[i];
                         appendPlainRecord(cells[0], r.rate);
                         appendAmounts(cells, 1,
                                       {r.soldTaxable, r.returnedTaxable, r.netTaxable(), r.soldTax,
                                        r.returnedTax, r.netTax()});
                     });
    }

    if (!m_purchases.empty()) {
        flow.section(QStringLiteral("Purchases"),
                     {"Date", "Supplier", "Bill no", "Taxable", "GST", "Total", "Paid"}, {0, 1, 2},
                     m_purchases.size(), [&](std::size_t i, std::vector<std::string>& cells) {
                         const Purchase& p = m_purchases[i];
                         appendDay(cells[0], p.date.text());
                         appendText(cells[1], p.supplierName);
                         appendText(cells[2], p.billNo);
                         appendAmounts(cells, 3, {p.taxable, p.tax, p.total, p.paid});
                     });
    }

    if (!m_expenses.empty() || !m_general.empty()) {
        const std::size_t expenses = m_expenses.size();
        flow.section(QStringLiteral("Expenses and general purchase"),
                     {"Date", "What", "Note", "Amount"}, {0, 1, 2}, expenses + m_general.size(),
                     [&](std::size_t i, std::vector<std::string>& cells) {
                         // Two lists in one table, expenses first. With 3 expenses, rows 0 to 2
                         // are those and row 3 is m_general[0]. General rows are marked in the
                         // second column, and their vendor takes the place of the note.
                         if (i < expenses) {
                             const Spending& e = m_expenses[i];
                             appendDay(cells[0], e.date.text());
                             appendText(cells[1], e.category);
                             appendText(cells[2], e.note);
                             appendMoney(cells[3], e.amount);
                             return;
                         }
                         const Spending& g = m_general[i - expenses];
                         appendDay(cells[0], g.date.text());
                         appendText(cells[1], g.item);
                         cells[1] += " (general)";
                         appendText(cells[2], g.vendor);
                         appendMoney(cells[3], g.amount);
                     });
    }
    done(0.2);

    const BlockPtr header = pageHeader(settings, period());
    const double headerGap = 6, footerGap = 6;
    // The fixed locale keeps the month name and AM or PM in English whatever the machine is set
    // to, as in "05 Mar 2025, 02:07 PM".
    const QString madeOn =
        "Made on " + QLocale(QLocale::English, QLocale::UnitedStates)
                         .toString(madeOnAt, QStringLiteral("dd MMM yyyy, hh:mm AP"));
    // The header is measured instead of given a fixed height, because the optional GSTIN line and
    // a wrapped shop name change it.
    const double top = margin + header->height(width) + headerGap;
    const double footerHeight = pageFooter(madeOn, 1, 1)->height(width);
    const double bottom = a4Height - margin - footerHeight - footerGap;
    // The result points into `flow`, which must therefore outlive the drawing and get no more
    // sections.
    const std::vector<std::vector<Placed>> pages = flow.pages(top, bottom);
    const int count = static_cast<int>(pages.size());
    // The first quarter of the progress covers making the tables and breaking pages. The rest is
    // shared out by finished pages: 2 of 4 gives 0.25 + 0.75 * 2 / 4 = 0.625. The std::max in that
    // callback keeps the divisor from being zero.
    done(0.25);

    // Drawing the pages is most of the work: each one counts.
    QByteArray bytes = writePages(
        count, a4Width, a4Height,
        [&](Canvas& canvas, int page) {
            // Pages are drawn on several threads, so this callback only reads the header, the flow
            // and the page list, and makes its own footer. Page numbers start at 1, hence the page
            // - 1 when the list is read.
            header->draw(canvas, margin, margin, width);
            flow.draw(canvas, margin, pages[static_cast<std::size_t>(page - 1)]);
            const BlockPtr footer = pageFooter(madeOn, page, count);
            const double pageBottom = a4Height - margin;
            // Places the footer by its lower edge, so that it ends at the margin.
            footer->draw(canvas, margin, pageBottom - footer->height(width), width);
        },
        {}, [&](int page, int all) { done(0.25 + 0.75 * page / std::max(all, 1)); });
    done(1);
    return bytes;
}
