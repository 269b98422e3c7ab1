// Helpers of the document tests: sale records made with the real GST arithmetic, and the
// poppler and Python tools that read the files back as a user's programs would.
#pragma once

// zxing gives its texts as UTF-8, not as wide strings.
#ifndef ZX_USE_UTF8
#define ZX_USE_UTF8 1
#endif
#include <ZXing/ReadBarcode.h>
#include <gtest/gtest.h>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include "sales/gst.h"
#include "store/record.h"

namespace docs {

struct Line {
    const char* name;
    const char* size;
    const char* color;
    const char* hsn;
    double qty;
    double price;
    double discountPct;
};

// A sale as saving it would store it: each line computed, then the bill.
inline Record sale(const std::vector<Line>& lines, bool interState = false,
                   const char* invoiceNo = "INV-15", const char* customer = "Asha Patel") {
    Record items = Record::array();
    for (const Line& l : lines) {
        Record item = Record::object();
        item["name"] = l.name;
        if (*l.size) item["size"] = l.size;
        if (*l.color) item["color"] = l.color;
        if (*l.hsn) item["hsn"] = l.hsn;
        if (l.qty == static_cast<double>(static_cast<std::int64_t>(l.qty)))
            item["qty"] = static_cast<std::int64_t>(l.qty);
        else
            item["qty"] = l.qty;
        item["price"] = l.price;
        item["discountPct"] = l.discountPct;
        item["productGst"] = -1;
        item["costPrice"] = l.price * 0.55;
        item.update(gst::calcLine(l.discountPct, l.price, -1, l.qty));
        items.push_back(item);
    }
    Record s = Record::object();
    s["invoiceNo"] = invoiceNo;
    s["date"] = "2025-03-05";
    s["createdAt"] = "2025-03-05T14:07:09.120";
    s["customerName"] = customer;
    s["customerPhone"] = "9825012345";
    s["customerGstin"] = "";
    s["paymentMode"] = "UPI";
    s["interState"] = interState;
    s["items"] = items;
    s.update(gst::calcBill(items, interState));
    s["createdBy"] = "tamsel";
    return s;
}

// `count` lines of varied names, sizes and prices.
inline Record longSale(int count) {
    static const char* names[] = {
        "Cotton Shirt", "Denim Jeans Slim Fit", "Kurta", "Saree Silk", "T-Shirt", "Leggings"};
    static const char* sizes[] = {"S", "M", "L", "XL", "", "32"};
    static const char* colors[] = {"Red", "Blue", "", "Black", "Green", "White"};
    std::vector<Line> lines;
    for (int i = 0; i < count; ++i)
        lines.push_back(Line{names[i % 6], sizes[i % 6], colors[(i / 2) % 6], "6109",
                             static_cast<double>(1 + i % 3), 299.0 + 150 * (i % 20),
                             i % 4 == 0 ? 10.0 : 0.0});
    return sale(lines);
}

struct ToolResult {
    int exitCode = -1;
    QString out;
};

inline ToolResult runTool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(120000)) return {};
    return ToolResult{p.exitCode(), QString::fromUtf8(p.readAllStandardOutput())};
}

inline QString writeFile(const QDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    // ZELMAR_KEEP_DOCUMENTS=folder keeps a copy of every document a test makes, to look at.
    if (const QByteArray keep = qgetenv("ZELMAR_KEEP_DOCUMENTS"); !keep.isEmpty()) {
        QDir().mkpath(QString::fromLocal8Bit(keep));
        QFile::remove(QDir(QString::fromLocal8Bit(keep)).filePath(name));
        QFile::copy(path, QDir(QString::fromLocal8Bit(keep)).filePath(name));
    }
    return path;
}

// The layout text of a PDF, as pdftotext -layout gives it.
inline QString pdfText(const QString& path) {
    return runTool("pdftotext", {"-layout", path, "-"}).out;
}

struct PdfInfo {
    int pages = 0;
    std::vector<std::pair<double, double>> sizes;  // width × height in points, per page
    QString title;
};

inline PdfInfo pdfInfo(const QString& path) {
    PdfInfo info;
    const QString out = runTool("pdfinfo", {"-f", "1", "-l", "100000", path}).out;
    for (const QString& line : out.split('\n')) {
        if (line.startsWith("Pages:")) info.pages = line.mid(6).trimmed().toInt();
        if (line.startsWith("Title:")) info.title = line.mid(6).trimmed();
        static const QRegularExpression size(R"(^Page\s+\d+ size:\s+([\d.]+) x ([\d.]+) pts)");
        if (const auto m = size.match(line); m.hasMatch())
            info.sizes.emplace_back(m.captured(1).toDouble(), m.captured(2).toDouble());
    }
    return info;
}

// Each font of a PDF as "name type embedded" lines from pdffonts.
inline QStringList pdfFonts(const QString& path) {
    QStringList fonts;
    const QStringList lines = runTool("pdffonts", {path}).out.split('\n', Qt::SkipEmptyParts);
    for (int i = 2; i < lines.size(); ++i) {
        const QStringList cols = lines[i].split(' ', Qt::SkipEmptyParts);
        if (cols.size() >= 5) fonts << cols[0] + " emb=" + cols[cols.size() - 5];
    }
    return fonts;
}

// The text with every run of blanks made one, since the layout text spaces words by position.
inline QString squeezed(QString text) {
    static const QRegularExpression blanks(QStringLiteral(" {2,}"));
    return text.replace(blanks, QStringLiteral(" "));
}

// Each piece found after the one before it.
inline void expectInOrder(const QString& text, const QStringList& pieces) {
    qsizetype at = 0;
    for (const QString& piece : pieces) {
        const qsizetype found = text.indexOf(piece, at);
        ASSERT_GE(found, 0) << "\"" << piece.toStdString() << "\" after offset " << at << " in\n"
                            << text.toStdString();
        at = found + piece.size();
    }
}

inline int countOf(const QString& haystack, const QString& needle) {
    return static_cast<int>(haystack.count(needle));
}

// The text of the QR code that zxing finds in the picture, as a phone's camera would; "" when
// there is none it can read.
inline std::string readQr(const QImage& picture) {
    const QImage gray = picture.convertToFormat(QImage::Format_Grayscale8);
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    const ZXing::Result result = ZXing::ReadBarcode(
        ZXing::ImageView(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum,
                         static_cast<int>(gray.bytesPerLine())),
        hints);
    return result.isValid() ? result.text() : std::string();
}

// The codes zxing reads from page `page` of the PDF rendered at 300 dpi (into `work`), one per
// cell of a grid of columns × rows over the page, as a scanner reads printed labels; Code 128
// unless another format is asked for.
inline std::vector<std::string> barcodesOnPage(
    const QString& pdf, int page, const QDir& work, int columns = 1, int rows = 1,
    ZXing::BarcodeFormat format = ZXing::BarcodeFormat::Code128) {
    const QString base = work.filePath(QStringLiteral("render"));
    runTool(QStringLiteral("pdftoppm"), {"-png", "-r", "300", "-f", QString::number(page), "-l",
                                         QString::number(page), "-singlefile", pdf, base});
    QImage img(base + ".png");
    EXPECT_FALSE(img.isNull());
    img = img.convertToFormat(QImage::Format_Grayscale8);
    ZXing::DecodeHints hints;
    hints.setFormats(format);
    std::vector<std::string> codes;
    const int w = img.width() / columns, h = img.height() / rows;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const QImage cell = img.copy(c * w, r * h, w, h);
            const ZXing::Result result = ZXing::ReadBarcode(
                ZXing::ImageView(cell.constBits(), cell.width(), cell.height(),
                                 ZXing::ImageFormat::Lum, static_cast<int>(cell.bytesPerLine())),
                hints);
            if (result.isValid()) codes.push_back(result.text());
        }
    }
    return codes;
}

}  // namespace docs
