// The small layout layer every document of the program is drawn with: blocks that measure
// themselves for a width and draw at a place, a flow that breaks them onto pages (repeating
// table headers and page headers and footers), and the writer that turns pages into PDF bytes
// with libharu. Text is set only in the standard Helvetica fonts, nothing embedded.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QByteArray>
#include <QImage>
#include <QString>

namespace pdf {

// 1 mm in points (1 pt = 1/72 inch).
inline constexpr double mm = 72.0 / 25.4;
inline constexpr double a4Width = 210 * mm;
inline constexpr double a4Height = 297 * mm;

struct Color {
    double r = 0, g = 0, b = 0;
    static Color rgb(int red, int green, int blue) {
        return Color{red / 255.0, green / 255.0, blue / 255.0};
    }
    friend bool operator==(const Color&, const Color&) = default;
};

enum class Align { Left, Center, Right };

struct Style {
    double size = 12;  // the PDF builder's default size
    bool bold = false;
    Color color{};
};

// Text in the fonts' encoding (Windows-1252): every character it cannot show becomes "?", so
// that a missing letter is visible on paper rather than silently gone.
std::string encode(const QString& text);
// Width in points of encoded text in the given style.
double textWidth(const std::string& encoded, const Style& style);
// Height of one line of text; the baseline sits at ascentOf below the line's top.
double lineHeight(const Style& style);

class Canvas;

// A piece of a page. Blocks are immutable once made and may be shared between pages.
class Block {
public:
    virtual ~Block() = default;
    virtual double height(double width) const = 0;
    // The width the block would take if nothing limited it (the widest line of a text).
    virtual double naturalWidth() const = 0;
    // Draws with the top left corner at (x, top), in page coordinates measured from the top.
    virtual void draw(Canvas& canvas, double x, double top, double width) const = 0;
};
using BlockPtr = std::shared_ptr<const Block>;

// Text wrapped at blanks (long words are broken) to the width; paragraphs split at line feeds.
// maxLines > 0 keeps only that many lines, the last one ending in an ellipsis when cut.
BlockPtr text(const QString& content, Style style = {}, Align align = Align::Left,
              int maxLines = 0);
// Blocks stacked top to bottom, each given the full width.
BlockPtr column(std::vector<BlockPtr> children);
BlockPtr space(double height);
// A horizontal line across the width.
BlockPtr rule(double thickness = 0.5, Color color = Color::rgb(117, 117, 117));

struct Padding {
    double left = 0, top = 0, right = 0, bottom = 0;
    static Padding all(double p) { return Padding{p, p, p, p}; }
    static Padding xy(double x, double y) { return Padding{x, y, x, y}; }
};
// The child on a filled rectangle, inset by the padding.
BlockPtr band(BlockPtr child, std::optional<Color> fill, Padding padding);

// How a column of a row or a table takes its width.
struct Width {
    enum class Kind { Fixed, Flex, Content };
    Kind kind = Kind::Content;
    double value = 0;
    static Width fixed(double points) { return Width{Kind::Fixed, points}; }
    static Width flex(double weight = 1) { return Width{Kind::Flex, weight}; }
    static Width content() { return Width{Kind::Content, 0}; }
};

// Fixed columns get their width, content columns their natural width, and flexible columns
// share what is left by weight. Content columns shrink when the row would be too wide, and
// grow to fill the width when nothing is flexible.
std::vector<double> resolveWidths(const std::vector<Width>& kinds,
                                  const std::vector<double>& natural, double width);

enum class VAlign { Top, Bottom };
struct Cell {
    BlockPtr block;  // none: empty space
    Width width;
};
// Blocks side by side. Bottom alignment puts the last lines of all cells on one line.
BlockPtr row(std::vector<Cell> cells, VAlign valign = VAlign::Top);

// An image fitted into maxWidth × maxHeight keeping its proportions, never enlarged past
// what the box allows; aligned within the width it is given.
BlockPtr image(const QImage& picture, double maxWidth, double maxHeight, Align align);
// The image decoded from PNG or JPEG bytes; a null image when they do not decode.
QImage decodeImage(const QByteArray& bytes);

// Bars of a one-dimensional barcode (true = black module) across the width, each module
// equally wide, with the human-readable text under them.
BlockPtr bars(std::vector<bool> modules, double barHeight, const QString& caption,
              Style captionStyle);

// A table: a header row and body rows of texts, all cells bordered and padded alike.
struct TableStyle {
    double border = 0.5;
    Color borderColor = Color::rgb(117, 117, 117);
    Padding padding = Padding::all(3);
    Style header{9, true};
    Style body{9, false};
    std::optional<Color> headerFill;
    // Every second body row (the 2nd, 4th, …) on this fill.
    std::optional<Color> zebra;
    bool headerFollowsAlignment = false;  // header cells aligned like their column, else left
};
struct Table {
    std::vector<QString> header;
    std::vector<Width> widths;
    std::vector<Align> aligns;
    std::vector<std::vector<QString>> rows;
    TableStyle style;
};
// The rows of a table resolved for a width: the header first, then the body rows.
struct TableRows {
    BlockPtr header;
    std::vector<BlockPtr> body;
};
TableRows layOut(const Table& table, double width);
// The table as one block that never breaks (for tables inside a row).
BlockPtr tableBlock(const Table& table);

// What draws on a PDF page: fonts, lines, fills and images, with y measured from the top.
class Canvas {
public:
    virtual ~Canvas() = default;
    virtual void text(double x, double baseline, const std::string& encoded,
                      const Style& style) = 0;
    virtual void fillRect(double x, double top, double width, double height, Color color) = 0;
    virtual void strokeRect(double x, double top, double width, double height, double thickness,
                            Color color) = 0;
    virtual void line(double x1, double y1, double x2, double y2, double thickness,
                      Color color) = 0;
    virtual void picture(const QImage& rgb, double x, double top, double width, double height) = 0;
};

// Drawing on one page, told the page's number and the page count.
using PageOp = std::function<void(Canvas&, int page, int pages)>;
struct Page {
    double width = 0;
    double height = 0;
    std::vector<PageOp> ops;
    void place(BlockPtr block, double x, double top, double width);
};

// The PDF file of the pages. onPage, when given, hears of each page drawn (1-based) and may
// throw to stop.
QByteArray write(const std::vector<Page>& pages, const QString& title,
                 const std::function<void(int page, int pages)>& onPage = {});

// Pages of one width and height, filled from top to bottom by a flow of blocks.
class Flow {
public:
    // height 0: a single page as tall as its content (a thermal roll).
    Flow(double pageWidth, double pageHeight, Padding margins);

    double contentWidth() const;

    // Repeated at the top and bottom of every page; made for each page with its number.
    void setHeader(std::function<BlockPtr(int page, int pages)> make, double gap = 0);
    void setFooter(std::function<BlockPtr(int page, int pages)> make, double gap = 0);

    // keepWithNext: never the last thing on a page while the next block follows.
    void add(BlockPtr block, bool keepWithNext = false);
    // The table's header row comes again at the top of every page its rows continue on.
    void add(const Table& table);
    // Pushed down to the bottom of the last page (onto a new page when it does not fit).
    void addAtBottom(BlockPtr block);

    std::vector<Page> pages() const;
    QByteArray pdf(const QString& title = {}) const { return write(pages(), title); }

private:
    struct Item {
        BlockPtr block;
        BlockPtr repeatHeader;
        bool keepWithNext = false;
    };
    double m_width, m_height;
    Padding m_margins;
    std::function<BlockPtr(int, int)> m_header, m_footer;
    double m_headerGap = 0, m_footerGap = 0;
    std::vector<Item> m_items;
    BlockPtr m_bottom;
};

}  // namespace pdf
