// The print-and-preview facility: builds on a worker (the newest wins, a gone preview is left
// alone), pages drawn at the asked size, printing at the document's paper through the printer
// seam, and saving whole files through the save seam.
#include <gtest/gtest.h>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include "doc_tools.h"
#include "documents/pdfs/pdfs.h"
#include "errors.h"
#include "kit/document_preview.h"
#include "kit/files.h"
#include "kit/printing.h"
#include "kit/shell.h"

namespace {

// Follows a document from its bytes to the screen, the printer and the disk. The helpers below
// make one fixed sale and shop, from which bills are built and handed to the preview, the page
// renderer or the file saver. Builds, prints and saves may end after the call that began them, so
// the tests wait on a status, a flag, a toast counter or a file before they check the result. The
// printer chooser and the save picker are replaced by lambdas that use a test's local variables,
// which is why the fixture clears both after each test.
Record shopSettings() {
    Record shop = Record::object();
    shop["shopName"] = "ZELMAR CLOTHING";
    shop["address"] = "12, Station Road, Surat 395003";
    shop["gstin"] = "24ABCDE1234F1Z5";
    shop["state"] = "Gujarat - 24";
    shop["billFooter"] = "Thank you! Visit again.";
    shop["logo"] = "";
    return shop;
}

Record twoLineSale() {
    return docs::sale({{"Cotton Shirt", "M", "Blue", "6105", 2, 899.0, 10},
                       {"Denim Jeans", "32", "", "6203", 1, 1499.0, 0}});
}

// Tests that compare bytes keep one result in a local variable, so they don't depend on two builds
// giving equal bytes.
QByteArray a4Bill() {
    return pdfs::a4Invoice(twoLineSale(), shopSettings());
}

// qWaitFor keeps the event loop running, which lets a worker's result reach the preview. It
// returns false if the status has not come within 10 seconds.
bool waitForStatus(DocumentPreview& preview, DocumentPreview::Status status) {
    return QTest::qWaitFor([&] { return preview.status() == status; }, 10000);
}

// Whether the image has ink on it, not only white paper.
bool hasInk(const QImage& image) {
    // Looks at every third pixel each way, which is enough to find text on a page, though a lone
    // dot may be missed. A null image has no rows and counts as having no ink.
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            if (qGray(image.pixel(x, y)) < 128) return true;
    return false;
}

class DocumentPreviewTest : public ::testing::Test {
protected:
    // The chooser and the picker outlive a test, while the variables their lambdas refer to do
    // not. Clearing them here also covers a test that an ASSERT ended early.
    void TearDown() override {
        printing::setPrinterChooser(nullptr);
        files::setSavePicker(nullptr);
    }
    QTemporaryDir m_dir;
};

TEST_F(DocumentPreviewTest, BuildShowsPagesAndTheNewestBuildWins) {
    DocumentPreview preview;
    const QByteArray bill = a4Bill();
    // A slow first build and a quick second one: only the second may show.
    preview.build(
        [] {
            // The delay makes this build end after the second one, which is the order in which an
            // old result could replace the newer.
            QThread::msleep(300);
            return pdfs::rollInvoice(twoLineSale(), shopSettings(), 80);
        },
        "Could not make the bill.");
    preview.build([bill] { return bill; }, "Could not make the bill.");
    EXPECT_EQ(preview.status(), DocumentPreview::Building);
    ASSERT_TRUE(waitForStatus(preview, DocumentPreview::Ready));
    // Being Ready is not proof enough: the late result could still arrive and overwrite the bill,
    // so the test waits past the 300 ms delay before it compares.
    QTest::qWait(400);  // the slow one has finished by now
    EXPECT_EQ(preview.bytes(), bill);
    ASSERT_EQ(preview.pages()->count(), 1);
    // A4 in points: 210 mm * 72 / 25.4 = 595.28 wide and 841.89 high. The 80 roll bill has another
    // width, so this too tells the two builds apart.
    EXPECT_NEAR(preview.pages()->pointSize(0).width(), 595.28, 0.5);
    EXPECT_NEAR(preview.pages()->pointSize(0).height(), 841.89, 0.5);
    const QModelIndex first = preview.pages()->index(0);
    EXPECT_TRUE(first.data(PdfPages::SourceRole).toString().startsWith("image://pdfpage/"));
}

TEST_F(DocumentPreviewTest, FailuresShowTheErrorView) {
    struct Case {
        std::function<QByteArray()> job;
        QString expected;
    };
    // Three ways to fail: a UserError shows its own words, another exception shows the text given
    // to build, and a job that succeeds with bytes that are no PDF gets a message of its own.
    const std::vector<Case> cases = {
        {[]() -> QByteArray { throw UserError("The bill has no items."); },
         "The bill has no items."},
        {[]() -> QByteArray { throw std::runtime_error("libharu error 0x1017"); },
         "Could not make the bill."},
        {[] { return QByteArray("not a pdf"); }, "The document could not be shown."},
    };
    for (const Case& c : cases) {
        DocumentPreview preview;
        preview.build(c.job, "Could not make the bill.");
        ASSERT_TRUE(waitForStatus(preview, DocumentPreview::Failed)) << c.expected.toStdString();
        EXPECT_EQ(preview.errorText(), c.expected);
        EXPECT_EQ(preview.pages()->count(), 0);
    }
}

TEST_F(DocumentPreviewTest, APreviewGoneBeforeItsBuildEndsIsLeftAlone) {
    // Created with new so that the test can destroy it while the job is still asleep.
    auto* preview = new DocumentPreview;
    // Atomic because the worker writes it while this thread reads it. The job holds it by
    // reference, so the test must not leave before it is set.
    std::atomic<bool> ran = false;
    preview->build(
        [&ran] {
            QThread::msleep(150);
            ran = true;
            return a4Bill();
        },
        "Could not make the bill.");
    delete preview;
    EXPECT_TRUE(QTest::qWaitFor([&] { return ran.load(); }, 5000));
    QTest::qWait(50);  // the finished build's answer finds no preview, and nothing breaks
}

TEST_F(DocumentPreviewTest, PagesAreDrawnAtTheAskedSize) {
    const QByteArray bill = a4Bill();
    const QImage page = pdfpages::render(bill, 0, QSize(400, 566));
    ASSERT_EQ(page.size(), QSize(400, 566));
    EXPECT_TRUE(hasInk(page));
    EXPECT_EQ(page.pixel(2, 2), qRgb(255, 255, 255));  // paper, not transparency
    // Page numbers start at 0 and the bill has one page, so 1 is past the end. That, like
    // unreadable bytes, gives a null image and not an exception.
    EXPECT_TRUE(pdfpages::render(bill, 1, QSize(400, 566)).isNull());
    EXPECT_TRUE(pdfpages::render(QByteArray("junk"), 0, QSize(400, 566)).isNull());

    // Printing draws the same page into the printer's rectangle, at most at 300 dpi.
    QImage sheet(QSize(1240, 1754), QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    EXPECT_TRUE(printing::paintPage(painter, bill, 0, QRectF(0, 0, 1240, 1754), 600));
    // The painter must be finished before the image it paints on is read.
    painter.end();
    EXPECT_TRUE(hasInk(sheet));
}

TEST_F(DocumentPreviewTest, PrintingUsesTheDocumentsPaperAndTheChosenPrinter) {
    const Record sale = twoLineSale();
    struct Case {
        QByteArray pdf;
        double widthPoints;
    };
    // Two paper widths, A4 and an 80 mm roll of about 226.8 points, show that the paper comes from
    // the document and not from a default.
    const std::vector<Case> cases = {
        {pdfs::a4Invoice(sale, shopSettings()), 595.28},
        {pdfs::rollInvoice(sale, shopSettings(), 80), 80 * 72 / 25.4},
    };
    for (const Case& c : cases) {
        DocumentPreview preview;
        preview.setFileName("Bill_INV-15.pdf");
        preview.show(c.pdf);
        // The width goes into the name, so that the second case can't pass by reading the first
        // one's output.
        const QString out = m_dir.filePath(QString("printed-%1.pdf").arg(c.widthPoints));
        double offeredWidth = 0;
        QString jobName;
        // The chooser is called with a printer that already has its paper and job name, so both
        // are noted here. It then turns the output into a PDF file, so the test needs no real
        // printer.
        printing::setPrinterChooser([&](QPrinter& printer) {
            offeredWidth = printer.pageLayout().fullRect(QPageLayout::Point).width();
            jobName = printer.docName();
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(out);
            return true;
        });
        preview.print();
        // The output file is complete only when the preview is no longer busy, so it is not read
        // before that.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !preview.busy(); }, 10000));
        EXPECT_NEAR(offeredWidth, c.widthPoints, 1.0);
        // The job name is the file name without its .pdf ending.
        EXPECT_EQ(jobName, "Bill_INV-15");
        const QString text = docs::pdfText(out);
        // Finding the sale's total in the output shows that the bill itself was printed, not
        // merely a sheet of the right size.
        EXPECT_TRUE(text.contains(pdfs::rs(sale["grandTotal"].get<double>())))
            << text.toStdString();
    }

    // Cancelling the dialog prints nothing.
    DocumentPreview preview;
    preview.show(a4Bill());
    printing::setPrinterChooser([](QPrinter&) { return false; });
    preview.print();
    EXPECT_FALSE(preview.busy());
}

TEST_F(DocumentPreviewTest, SavingWritesTheWholeFileOrNothing) {
    const QByteArray bill = a4Bill();
    QString path;
    // path is held by reference and read when the picker runs, so each part below sets it before
    // it calls saveBytes. An empty path stands for a cancelled dialog.
    files::setSavePicker([&](const QString& suggested, std::function<void(const QString&)> chosen) {
        EXPECT_EQ(suggested, "Bill_INV-15.pdf");
        chosen(path);
    });
    // Shell is shared, so an earlier toast's text may still be there. A serial that has grown
    // proves that a new toast came.
    const int before = Shell::instance().toastSerial();
    auto toastAfter = [&](int serial) {
        return QTest::qWaitFor([&] { return Shell::instance().toastSerial() > serial; }, 5000);
    };

    // Cancelled: nothing written, nothing said.
    QObject screen;
    path.clear();
    files::saveBytes(&screen, "Bill_INV-15.pdf", bill);
    // Gives a toast that should not come the time to show up before the serial is compared.
    QTest::qWait(50);
    EXPECT_EQ(Shell::instance().toastSerial(), before);

    path = m_dir.filePath("copy.pdf");
    files::saveBytes(&screen, "Bill_INV-15.pdf", bill);
    ASSERT_TRUE(toastAfter(before));
    // The toast names the suggested file name, not the copy.pdf that was chosen.
    EXPECT_EQ(Shell::instance().toastText(), "Saved: Bill_INV-15.pdf");
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), bill);

    // A place that cannot be written says why.
    const int failedAt = Shell::instance().toastSerial();
    // The parent folder does not exist, so the file can't be created there.
    path = m_dir.filePath("no-such-folder/copy.pdf");
    files::saveBytes(&screen, "Bill_INV-15.pdf", bill);
    ASSERT_TRUE(toastAfter(failedAt));
    EXPECT_TRUE(Shell::instance().toastText().startsWith("Could not save the file: "))
        << Shell::instance().toastText().toStdString();

    // The screen went while the file was written: the file is there, the toast is not.
    const int goneAt = Shell::instance().toastSerial();
    path = m_dir.filePath("later.pdf");
    {
        // Destroyed at the end of this block, right after saveBytes returns. The write must go on
        // without its screen, and only the toast depends on it.
        QObject gone;
        files::saveBytes(&gone, "Bill_INV-15.pdf", bill);
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(path); }, 5000));
    QTest::qWait(50);
    EXPECT_EQ(Shell::instance().toastSerial(), goneAt);
}

}  // namespace
