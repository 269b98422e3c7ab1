// The page-by-page PDF writer draws what the libharu writer draws: the same pages rendered by
// poppler match pixel for pixel (within anti-aliasing), their text reads the same, pictures and
// fonts come through, and a stop asked for while it writes ends the writing.
#include <QImage>
#include <QTemporaryDir>

#include <stdexcept>

#include "doc_tools.h"
#include "documents/pdfs/layout.h"
#include "documents/pdfs/page_writer.h"
#include "documents/pdfs/pdfs.h"

namespace {

using namespace pdf;

// Runs one set of laid-out pages through both writers and compares what poppler reads back.
// pages() builds the content; write() takes the pages as a whole, while streamed() hands the same
// drawing operations to writePages one page at a time through a callback. The files and the
// rendered images lie in m_dir. The last two tests throw from the callbacks instead and expect the
// exception to reach the caller.
class PageWriter : public ::testing::Test {
protected:
    // Pages of every kind of drawing: a header and numbered footer on each, texts in both fonts
    // and colours with characters the PDF string form escapes, a filled band, rules, a table
    // going over pages, barcode bars and a picture.
    std::vector<Page> pages() {
        Flow flow(a4Width, a4Height, Padding::all(28));
        flow.setHeader(
            [](int, int) {
                return column({text(QStringLiteral("Shop (Main) \\ Branch"), Style{16, true, {}}),
                               rule(0.6, Color{})});
            },
            6);
        flow.setFooter(
            [](int page, int count) {
                return text(QStringLiteral("Page %1 of %2").arg(page).arg(count),
                            Style{7.5, false, Color::rgb(97, 97, 97)}, Align::Right);
            },
            6);
        flow.add(band(text(QStringLiteral("Sales"), Style{10, true, Color{1, 1, 1}}),
                      Color::rgb(31, 77, 46), Padding::all(4)),
                 true);
        Table t;
        t.header = {"No", "Item", "Amount"};
        t.widths = {Width::content(), Width::flex(), Width::content()};
        t.aligns = {Align::Left, Align::Left, Align::Right};
        t.style.zebra = Color::rgb(244, 248, 236);
        t.style.headerFill = Color::rgb(224, 224, 224);
        // 120 rows are enough to carry the table over pages, which the comparison needs. The
        // amounts keep two decimals, so row 3 reads 316.50.
        for (int i = 1; i <= 120; ++i)
            t.rows.push_back({QString::number(i),
                              QStringLiteral("Kurta (size %1) caf\u00e9").arg(i),
                              QString::number(i * 105.5, 'f', 2)});
        flow.add(t);
        // 40 by 20 pixels go into an 80 by 40 box, the same 2:1 shape, so the picture isn't
        // distorted.
        QImage picture(40, 20, QImage::Format_RGB32);
        picture.fill(QColor(200, 30, 30));
        flow.add(row({{image(picture, 80, 40, Align::Left), Width::content()},
                      {bars(pdfs::code128(QStringLiteral("4400011")), 30, QStringLiteral("4400011"),
                            Style{8, false, {}}),
                       Width::fixed(150)}}));
        return flow.pages();
    }
    QByteArray streamed(const std::vector<Page>& all,
                        const std::function<void(int, int)>& onPage = {}) {
        // The count is fixed before the first page is written, because each operation gets it
        // along with the page number; a footer can't print "Page 1 of N" otherwise.
        const int count = static_cast<int>(all.size());
        return writePages(
            count, a4Width, a4Height,
            [&](Canvas& canvas, int page) {
                // Pages are numbered from 1 but the vector from 0: page 1 draws all[0].
                for (const PageOp& op : all[static_cast<std::size_t>(page - 1)].ops)
                    op(canvas, page, count);
            },
            {}, onPage);
    }
    // With -singlefile the tool writes exactly page.png, with no page number added, so each call
    // overwrites the last one's picture. The image is loaded before returning and stays valid. At
    // 50 dpi a pixel covers 1.44 pt.
    QImage rendered(const QString& pdf, int page) {
        const QString base = m_dir.filePath(QStringLiteral("page"));
        docs::runTool(QStringLiteral("pdftoppm"),
                      {"-png", "-r", "50", "-f", QString::number(page), "-l", QString::number(page),
                       "-singlefile", pdf, base});
        return QImage(base + ".png").convertToFormat(QImage::Format_RGB32);
    }
    QString file(const QString& name, const QByteArray& bytes) {
        return docs::writeFile(QDir(m_dir.path()), name, bytes);
    }
    QTemporaryDir m_dir;
};

TEST_F(PageWriter, DrawsWhatTheLibharuWriterDraws) {
    const std::vector<Page> all = pages();
    ASSERT_GE(all.size(), 3u);
    const QString haru = file(QStringLiteral("haru.pdf"), write(all, {}));
    const QString ours = file(QStringLiteral("ours.pdf"), streamed(all));
    EXPECT_EQ(docs::pdfInfo(ours).pages, static_cast<int>(all.size()));
    EXPECT_EQ(docs::squeezed(docs::pdfText(ours)), docs::squeezed(docs::pdfText(haru)));
    EXPECT_EQ(docs::pdfFonts(ours), docs::pdfFonts(haru));
    // Checked against the literal too, since the comparison above would pass if both writers
    // spoiled the text in the same way.
    EXPECT_TRUE(docs::pdfText(ours).contains(QStringLiteral("Shop (Main) \\ Branch")));
    for (int p = 1; p <= static_cast<int>(all.size()); ++p) {
        const QImage a = rendered(haru, p), b = rendered(ours, p);
        // Must stop the test on a mismatch: the loop takes its bounds from a and reads the same
        // positions in b.
        ASSERT_EQ(a.size(), b.size()) << p;
        int differ = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) {
                const QRgb u = a.pixel(x, y), v = b.pixel(x, y);
                // The differences of the three channels are added up. 32 in each makes 96 and
                // still passes as anti-aliasing; 33 in each makes 99 and counts.
                if (std::abs(qRed(u) - qRed(v)) + std::abs(qGreen(u) - qGreen(v)) +
                        std::abs(qBlue(u) - qBlue(v)) >
                    96)
                    ++differ;
            }
        // Fewer than one pixel in 500 may differ: an image of 400 by 500 allows up to 399.
        EXPECT_LT(differ, a.width() * a.height() / 500) << "page " << p;
    }
    const QStringList images =
        docs::runTool("pdfimages", {"-list", ours}).out.split('\n', Qt::SkipEmptyParts);
    // The list opens with two heading lines, so three lines mean one image.
    EXPECT_EQ(images.size(), 3) << "the picture, once";
}

TEST_F(PageWriter, AStopAskedForWhileWritingEndsIt) {
    const std::vector<Page> all = pages();
    int heard = 0;
    EXPECT_THROW(streamed(all,
                          [&](int page, int) {
                              // Noted before the throw, so heard ends as the page that asked for
                              // the stop. A further call for page 3 would overwrite the 2.
                              heard = page;
                              if (page == 2) throw std::runtime_error("cancelled");
                          }),
                 std::runtime_error);
    EXPECT_EQ(heard, 2);
}

TEST_F(PageWriter, ADrawingThatFailsFailsTheFile) {
    // Page 17 of 40 fails in the middle of the work, with pages before and after it. The exception
    // must come out with its own type, in place of any bytes.
    EXPECT_THROW(writePages(40, a4Width, a4Height,
                            [](Canvas&, int page) {
                                if (page == 17) throw std::runtime_error("no such row");
                            }),
                 std::runtime_error);
}

}  // namespace
