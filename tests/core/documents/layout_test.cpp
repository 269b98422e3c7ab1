// The layout layer's own rules: how columns share a width, how text wraps and is cut, and how a
// flow breaks onto pages with table headers repeated.
#include <gtest/gtest.h>

#include "documents/pdfs/layout.h"

namespace {

using namespace pdf;

// Records what blocks draw, so tests can see the lines and where they went.
class RecordingCanvas : public Canvas {
public:
    struct Text {
        double x, baseline;
        std::string text;
    };
    // Kept in drawing order; the page test relies on this to find the footer last.
    std::vector<Text> texts;
    void text(double x, double baseline, const std::string& encoded, const Style&) override {
        texts.push_back({x, baseline, encoded});
    }
    void fillRect(double, double, double, double, Color) override {}
    void strokeRect(double, double, double, double, double, Color) override {}
    void line(double, double, double, double, double, Color) override {}
    void picture(const QImage&, double, double, double, double) override {}
};

// Counts one line per text call, so it suits blocks that draw each line in one piece.
std::vector<std::string> linesOf(const BlockPtr& block, double width) {
    RecordingCanvas canvas;
    block->draw(canvas, 0, 0, width);
    std::vector<std::string> out;
    for (const auto& t : canvas.texts)
        out.push_back(t.text);
    return out;
}

TEST(Layout, ColumnsShareTheWidth) {
    struct Case {
        const char* what;
        std::vector<Width> kinds;
        std::vector<double> natural;
        double width;
        std::vector<double> expected;
    };
    // Fixed 22 and 42 leave 136 of 200 to the flexible column. Content columns of 30 and 10 alone
    // grow 3 to 1, to 150 and 50. When 20, 300 and 100 do not fit, 20 is under an even third and
    // stays; the remaining 180 is split 300 to 100, giving 135 and 45.
    const std::vector<Case> cases{
        {"fixed and flexible",
         {Width::fixed(22), Width::flex(4), Width::fixed(42)},
         {0, 0, 0},
         200,
         {22, 136, 42}},
        {"content beside flexible", {Width::content(), Width::flex()}, {50, 0}, 200, {50, 150}},
        {"content alone grows in proportion",
         {Width::content(), Width::content()},
         {30, 10},
         200,
         {150, 50}},
        {"too wide: narrow columns keep theirs",
         {Width::content(), Width::content(), Width::content()},
         {20, 300, 100},
         200,
         {20, 135, 45}},
    };
    for (const Case& c : cases) {
        const auto widths = resolveWidths(c.kinds, c.natural, c.width);
        ASSERT_EQ(widths.size(), c.expected.size()) << c.what;
        for (std::size_t i = 0; i < widths.size(); ++i)
            EXPECT_NEAR(widths[i], c.expected[i], 0.01) << c.what << " column " << i;
    }
}

TEST(Layout, TextWrapsKeepsItsBlanksAndIsCutVisibly) {
    const Style s{10, false, {}};
    // The spare point keeps rounding from breaking "Cotton Shirt" itself, yet leaves no room for
    // the next word.
    const double wide = textWidth(encode("Cotton Shirt"), s) + 1;
    EXPECT_EQ(linesOf(text("Cotton Shirt  M / Red", s), 1000),
              std::vector<std::string>{"Cotton Shirt  M / Red"});
    // The blank at the break belongs to neither line, while the double blank inside a line above
    // is kept.
    EXPECT_EQ(linesOf(text("Cotton Shirt Navy Blue", s), wide),
              (std::vector<std::string>{"Cotton Shirt", "Navy Blue"}));
    EXPECT_EQ(linesOf(text("First\nSecond", s), 1000),
              (std::vector<std::string>{"First", "Second"}));
    // A word wider than the width is broken; every character stays.
    std::string joined;
    for (const auto& line : linesOf(text("ABCDEFGHIJKLMNOPQRSTUVWXYZ", s), 40))
        joined += line;
    EXPECT_EQ(joined, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    // One line at most: the cut shows as an ellipsis.
    const auto cut = linesOf(text("Cotton Shirt Navy Blue", s, Align::Left, 1), wide);
    ASSERT_EQ(cut.size(), 1u);
    // In Windows-1252 the ellipsis is the single byte 0x85. Its own width counts too, so the cut
    // text with it must still fit.
    EXPECT_EQ(cut[0].back(), '\x85');
    EXPECT_LE(textWidth(cut[0], s), wide + 0.01);
    // The encoding has é and the en dash as single bytes, but no rupee sign, which becomes a
    // question mark.
    EXPECT_EQ(encode(QString::fromUtf8("Jos\xc3\xa9 \xe2\x82\xb9 \xe2\x80\x93")), "Jos\xe9 ? \x96");
}

TEST(Layout, FlowRepeatsTheTableHeaderAndNumbersThePages) {
    Flow flow(300, 200, Padding::all(10));
    // The footer needs the total, which is known only once the flow is broken into pages; the
    // drawing operations therefore receive page and count when they run.
    flow.setFooter([](int page, int pages) {
        return text(QStringLiteral("Page %1 of %2").arg(page).arg(pages), Style{8, false, {}});
    });
    Table t;
    t.header = {"No", "Item"};
    t.widths = {Width::content(), Width::flex()};
    for (int i = 1; i <= 30; ++i)
        t.rows.push_back({QString::number(i), QStringLiteral("Row")});
    flow.add(text(QStringLiteral("Title")), true);
    flow.add(t);
    const auto pages = flow.pages();
    // Three pages give at least one between the first and the last, where the table both continues
    // and breaks again.
    ASSERT_GE(pages.size(), 3u);
    int rows = 0;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        RecordingCanvas canvas;
        for (const auto& op : pages[p].ops)
            op(canvas, static_cast<int>(p + 1), static_cast<int>(pages.size()));
        std::vector<std::string> texts;
        for (const auto& line : canvas.texts) {
            texts.push_back(line.text);
            // Baselines grow downwards, so 190, the height less the bottom padding, is the lowest
            // allowed, for the footer as well.
            EXPECT_LE(line.baseline, 200 - 10 + 0.01);
        }
        // Exactly one header on each page, the first included, where it follows the title.
        EXPECT_EQ(std::count(texts.begin(), texts.end(), "No"), 1) << p;
        EXPECT_EQ(texts.back(),
                  "Page " + std::to_string(p + 1) + " of " + std::to_string(pages.size()));
        rows += static_cast<int>(std::count(texts.begin(), texts.end(), "Row"));
    }
    // The sum over the pages shows that no row is lost or drawn twice at a break.
    EXPECT_EQ(rows, 30);
}

}  // namespace
