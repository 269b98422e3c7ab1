// The invoice and label PDFs, read back with poppler: page sizes and counts, fonts, the texts
// in their order, the logo image, and the label barcodes decoded from a rendered page.
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QUrl>
#include <QUrlQuery>

#include "doc_tools.h"
#include "documents/pdfs/pdfs.h"
#include "errors.h"
#include "store/settings.h"
#include "test_support.h"

namespace {

using docs::Line;

// Builds PDFs from sale, credit note and label records, writes them to a temporary folder and
// reads them back with poppler's tools and a barcode reader. The paper, shop lines, logo and UPI
// details come from the saved settings, so a test saves those before it builds. Saving some keys
// leaves the others as they were, which lets tests layer one setting on another. The money, date,
// name and Code 128 helpers are called directly, without a PDF.
class InvoicePdf : public FreshDb {
protected:
    void SetUp() override {
        // The base set-up comes first, since reopening and saving the shop both work on the
        // database it prepares.
        FreshDb::SetUp();
        reopen();  // program start: the built-in logo is read
        Record shop = Record::object();
        shop["shopName"] = "ZELMAR CLOTHING";
        shop["legalName"] = "Zelmar Clothing Pvt Ltd";
        shop["address"] = "12, Station Road, Near Clock Tower, Surat 395003";
        shop["phone"] = "0261 2345678";
        shop["gstin"] = "24ABCDE1234F1Z5";
        shop["state"] = "Gujarat - 24";
        Db::saveSettings(shop);
    }

    // Takes the paper from whatever billFormat was saved last; the overload below saves one first.
    QString make(const Record& sale, const QString& name) {
        return docs::writeFile(QDir(m_dir.path()), name, pdfs::buildInvoicePdf(sale));
    }
    QString make(const Record& sale, const QString& name, const char* format) {
        // The format stays saved after the call, so a later two-argument make() in the same test
        // prints on the same paper.
        Db::saveSettings(Record{{"billFormat", format}});
        return make(sale, name);
    }
    static int imageCount(const QString& path) {
        const auto lines =
            docs::runTool("pdfimages", {"-list", path}).out.split('\n', Qt::SkipEmptyParts);
        // Takes off the two heading lines of the list: no images gives 0. Empty output would give
        // -2, which matches no expected count.
        return static_cast<int>(lines.size()) - 2;
    }
};

// The fields are name, size, colour, HSN code, quantity, price and discount per cent. The lines
// cover a name with both size and colour, with a size only and with neither, and the last has a
// fractional quantity.
const std::vector<Line> threeLines{{"Cotton Shirt", "M", "Red", "6105", 2, 499, 10},
                                   {"Denim Jeans", "32", "", "6203", 1, 1299, 0},
                                   {"Silk Saree", "", "", "5007", 1.5, 3200, 0}};

TEST_F(InvoicePdf, PaperFollowsTheBillFormatSetting) {
    const Record sale = docs::sale(threeLines);
    struct Case {
        // The width is in points, and a textSize of 0 marks the A4 case, which skips the roll
        // checks.
        const char* format;
        double width;
        double textSize;
    };
    // Roll widths are millimetres times 72 / 25.4: 58 mm is 164.41 pt and 80 mm is 226.77 pt.
    // Anything but the exact names falls back to 80 mm, even "A4" in capitals.
    const Case cases[] = {{"a4", 595.28, 0}, {"58mm", 164.41, 7}, {"80mm", 226.77, 8},
                          {"", 226.77, 8},   {"A4", 226.77, 8},   {"letter", 226.77, 8}};
    // Filled in by the loop and compared after it. The four cases on 80 mm overwrite each other's
    // height, so the last one is used.
    double heightOfTax80 = 0, heightOfTax58 = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const QString path = make(sale, QStringLiteral("bill-%1.pdf").arg(c.format), c.format);
        const docs::PdfInfo info = docs::pdfInfo(path);
        ASSERT_EQ(info.pages, 1);
        EXPECT_NEAR(info.sizes[0].first, c.width, 0.01);
        EXPECT_EQ(info.title, "INV-15");
        if (c.textSize == 0) {
            EXPECT_NEAR(info.sizes[0].second, 841.89, 0.01);
            continue;
        }
        // A roll is as tall as its receipt.
        EXPECT_LT(info.sizes[0].second, 500);
        // The words' boxes scale with the font size: 7 pt on 58 mm, 8 pt on 80 mm.
        const QString bbox = docs::runTool("pdftotext", {"-bbox", path, "-"}).out;
        // "Payment:" is looked up because it stands on both roll widths; its top and bottom edges
        // give the height of the word.
        static const QRegularExpression word(
            R"re(yMin="([\d.]+)" xMax="[\d.]+" yMax="([\d.]+)">Payment:)re");
        const auto m = word.match(bbox);
        ASSERT_TRUE(m.hasMatch());
        const double h = m.captured(2).toDouble() - m.captured(1).toDouble();
        (c.textSize == 7 ? heightOfTax58 : heightOfTax80) = h;
    }
    // The ratio is compared rather than the heights, because a word's box isn't exactly as tall as
    // its font size. 7 / 8 is 0.875.
    EXPECT_NEAR(heightOfTax58 / heightOfTax80, 7.0 / 8.0, 0.02);
}

TEST_F(InvoicePdf, UsesOnlyTheStandardHelveticaFontsUnembedded) {
    const Record sale = docs::sale(threeLines);
    for (const char* format : {"a4", "80mm"}) {
        // Both formats write to the same fonts.pdf; each is read before the next build replaces
        // it.
        const QStringList fonts = docs::pdfFonts(make(sale, "fonts.pdf", format));
        EXPECT_EQ(fonts, (QStringList{"Helvetica-Bold emb=no", "Helvetica emb=no"})) << format;
    }
}

TEST_F(InvoicePdf, A4ShowsPartiesItemsAndTotalsInOrder) {
    Record sale = docs::sale(threeLines);
    const QString text = docs::pdfText(make(sale, "a4.pdf", "a4"));
    // The order is that of the text as read back, where blocks standing side by side interleave:
    // the invoice number comes between "Bill To:" and the customer's name.
    const QStringList order{"ZELMAR CLOTHING",
                            "Legal name: Zelmar Clothing Pvt Ltd",
                            "GSTIN: 24ABCDE1234F1Z5",
                            "State: Gujarat - 24",
                            "TAX INVOICE",
                            "Bill To:",
                            "Invoice No: INV-15",
                            "Asha Patel",
                            "Date: 05-03-2025 14:07",
                            "Payment: UPI",
                            "Supply: Intra-state (CGST+SGST)",
                            "#",
                            "Amount",
                            "Cotton Shirt (M / Red)",
                            "Denim Jeans (32)",
                            "Silk Saree",
                            "GST Summary",
                            "Taxable Value",
                            "CGST",
                            "SGST",
                            "Round Off",
                            "Grand Total",
                            "Rupees Only",
                            "For ZELMAR CLOTHING",
                            "Thank you! Visit again.",
                            "Authorised Signatory"};
    docs::expectInOrder(text, order);
    // Neither CGST nor SGST contains the letters IGST, so the two halves can't trip this check.
    EXPECT_FALSE(text.contains("IGST"));
    EXPECT_TRUE(text.contains(pdfs::rs(sale["grandTotal"].get<double>())));
    // The quantity 1.5 prints as it is; 2 without decimals; the rate's discount 10.
    EXPECT_TRUE(text.contains(QRegularExpression(R"(Silk Saree\s+5007\s+1\.5\s+3200\.00\s+0)")));
    EXPECT_TRUE(text.contains(QRegularExpression(R"(6105\s+2\s+499\.00\s+10\s)")));
}

TEST_F(InvoicePdf, InterStateShowsIgstInsteadOfTheHalves) {
    const Record sale = docs::sale(threeLines, true);
    for (const char* format : {"a4", "80mm"}) {
        SCOPED_TRACE(format);
        const QString text = docs::pdfText(make(sale, "inter.pdf", format));
        EXPECT_TRUE(text.contains("IGST"));
        EXPECT_FALSE(text.contains("CGST"));
        EXPECT_FALSE(text.contains("SGST"));
        // One check for both papers: the supply line must be on A4 and must be missing from the
        // roll.
        EXPECT_EQ(text.contains("Supply: Inter-state (IGST)"), std::string(format) == "a4");
    }
}

TEST_F(InvoicePdf, SplitsEachRatesTaxSoTheHalvesAddUp) {
    Record sale = docs::sale(threeLines);
    // 10.01 can't be halved in whole paise. CGST takes 5.01 and SGST the remaining 5.00; rounding
    // both halves on their own would add up to 10.02.
    sale["byRate"] = Record::parse(R"([{"rate": 5, "taxable": 200.2, "tax": 10.01}])");
    const QString text = docs::pdfText(make(sale, "split.pdf", "a4"));
    EXPECT_TRUE(text.contains(QRegularExpression(R"(5%\s+200\.20\s+5\.01\s+5\.00)")))
        << text.toStdString();
}

TEST_F(InvoicePdf, CustomerAndShopLinesAppearOnlyWhenFilled) {
    Record sale = docs::sale(threeLines, false, "INV-3-15", "");
    sale["customerPhone"] = "";
    // The key is removed, not set to 0: a missing discount must print as 0 in the A4 column and
    // not at all on the roll.
    sale["items"][0].erase("discountPct");
    // Blank values replace the ones the fixture saved; the shop's other lines stay.
    Db::saveSettings(Record{{"gstin", ""}, {"state", ""}});
    const QString a4 = docs::pdfText(make(sale, "cash.pdf", "a4"));
    EXPECT_TRUE(a4.contains("Cash Customer"));
    // Looks for the start of the customer's number and not just "Ph:", so the shop's own phone,
    // which begins with 0261, can't match.
    EXPECT_FALSE(a4.contains("Ph: 98"));
    EXPECT_FALSE(a4.contains("GSTIN:"));
    EXPECT_FALSE(a4.contains("State:"));
    EXPECT_TRUE(a4.contains("TAX INVOICE"));
    EXPECT_TRUE(a4.contains(QRegularExpression(R"(6105\s+2\s+499\.00\s+0\s)")));

    const QString roll = docs::squeezed(docs::pdfText(make(sale, "cash-roll.pdf", "80mm")));
    // The roll drops the customer line altogether where A4 prints "Cash Customer".
    EXPECT_FALSE(roll.contains("Customer"));
    EXPECT_FALSE(roll.contains("Cash Customer"));
    EXPECT_TRUE(roll.contains("No: INV-3-15 05-03-2025 14:07"));
    // A line without a discount shows none on the roll.
    EXPECT_TRUE(roll.contains(QRegularExpression(R"(2 x 499\.00 GST 5%)"))) << roll.toStdString();
}

TEST_F(InvoicePdf, RollLinesCarryQuantityRateDiscountAndRate) {
    const QString text = docs::pdfText(make(docs::sale(threeLines), "roll.pdf", "80mm"));
    // Only the first line has a discount, so only it shows "-10%". The GST rate is each line's
    // own: 5% on the first two and 18% on the third.
    const QStringList order{"ZELMAR CLOTHING",
                            "TAX INVOICE",
                            "No: INV-15",
                            "Customer: Asha Patel",
                            "Ph: 9825012345",
                            "Cotton Shirt (M / Red)",
                            "2 x 499.00 -10% GST 5%",
                            "Denim Jeans (32)",
                            "1 x 1299.00 GST 5%",
                            "Silk Saree",
                            "1.5 x 3200.00 GST 18%",
                            "Taxable",
                            "CGST",
                            "SGST",
                            "Round Off",
                            "TOTAL",
                            "Payment: UPI",
                            "Thank you! Visit again."};
    // The text is squeezed first because the expected lines have single spaces, while the roll
    // sets quantity and amount apart.
    docs::expectInOrder(docs::squeezed(text), order);
}

TEST_F(InvoicePdf, LogoFollowsTheSetting) {
    const Record sale = docs::sale(threeLines);
    struct Case {
        Record logo;
        // The number of images expected in the PDF, on A4 and on the roll alike.
        int images;
    };
    const QByteArray png = [] {
        QImage wide(300, 100, QImage::Format_RGB32);
        wide.fill(Qt::darkGreen);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        wide.save(&buffer, "PNG");
        return bytes;
    }();
    // Null and empty mean different things: null prints the built-in logo, an empty string prints
    // none. Text that isn't an image also prints none, and the bill is still made. The last case
    // is a PNG as base64.
    const Case cases[] = {{Record(), 1},
                          {Record(""), 0},
                          {Record("not an image at all"), 0},
                          {Record(png.toBase64().toStdString()), 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logo.dump());
        Db::saveSettings(Record{{"logo", c.logo}});
        for (const char* format : {"a4", "58mm"})
            EXPECT_EQ(imageCount(make(sale, "logo.pdf", format)), c.images) << format;
    }
    // Without a logo the shop name is the first line of the roll, and on A4 it starts at the
    // left margin; with the built-in logo it stands to the logo's right.
    auto shopNameLeft = [&](const QString& path) {
        const QString bbox = docs::runTool("pdftotext", {"-bbox", path, "-"}).out;
        // Poppler gives each word its own box, so the pattern asks for ZELMAR alone. Without a
        // match the result is 0, which fails both checks below.
        static const QRegularExpression word(R"re(xMin="([\d.]+)"[^>]*>ZELMAR<)re");
        return word.match(bbox).captured(1).toDouble();
    };
    // Saving null brings the built-in logo back after the loop left its own picture in the
    // settings.
    Db::saveSettings(Record{{"logo", nullptr}});
    // 28 is the left margin, so the name must start more than 60 pt to the right of it.
    EXPECT_GT(shopNameLeft(make(sale, "logo-a4.pdf", "a4")), 28 + 60);
    Db::saveSettings(Record{{"logo", ""}});
    EXPECT_NEAR(shopNameLeft(make(sale, "nologo-a4.pdf", "a4")), 28, 1);
    EXPECT_TRUE(docs::pdfText(make(sale, "nologo.pdf", "58mm")).trimmed().startsWith("ZELMAR"));
}

TEST_F(InvoicePdf, ALongBillGoesOnOverPagesWithoutLosingALine) {
    const Record sale = docs::longSale(60);
    const QString path = make(sale, "long.pdf", "a4");
    const docs::PdfInfo info = docs::pdfInfo(path);
    // With a single page there would be no page break to test, so the rest is pointless and the
    // test stops.
    ASSERT_GE(info.pages, 2);
    for (const auto& size : info.sizes)
        EXPECT_NEAR(size.second, 841.89, 0.01);
    const QString text = docs::pdfText(path);
    // Each page's text ends with a form feed, so the split gives one piece per page; the empty
    // piece after the last one is skipped.
    const QStringList pages = text.split('\f', Qt::SkipEmptyParts);
    ASSERT_EQ(pages.size(), info.pages);
    // Every row number once, the table header on every page, the totals on the last only.
    for (int i = 1; i <= 60; ++i)
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral(R"((^|\n)\s*%1\s+\S)").arg(i))))
            << i;
    for (int p = 0; p < pages.size(); ++p) {
        EXPECT_TRUE(pages[p].contains(QRegularExpression(R"(#\s+Item\s+HSN\s+Qty)"))) << p;
        // Works in both directions: the total must be on the last page and must not be on an
        // earlier one.
        EXPECT_EQ(pages[p].contains("Grand Total"), p == pages.size() - 1) << p;
        EXPECT_TRUE(
            pages[p].contains(QStringLiteral("page %1 of %2").arg(p + 1).arg(pages.size())));
    }
    // The table header repeats on every page, but the bill's title doesn't.
    EXPECT_EQ(docs::countOf(text, "TAX INVOICE"), 1);
}

TEST_F(InvoicePdf, ARollLongerThanAPdfPageGoesOnInASecondPiece) {
    // A PDF page can't be taller than 14400 pt (5 m of roll); a receipt that long is cut.
    const QString path = make(docs::longSale(900), "very-long-roll.pdf", "58mm");
    const docs::PdfInfo info = docs::pdfInfo(path);
    ASSERT_GE(info.pages, 2);
    for (const auto& size : info.sizes) {
        EXPECT_NEAR(size.first, 164.41, 0.01);
        // The last piece may be shorter, so only the upper limit is checked, while the width above
        // must be the same on each piece.
        EXPECT_LE(size.second, 14400);
    }
    const QString text = docs::pdfText(path);
    EXPECT_EQ(docs::countOf(text, "TOTAL"), 1);
    // Each item prints one "quantity x price" line, so 900 matches mean that none was lost or
    // printed twice at the cut.
    EXPECT_EQ(docs::countOf(text, " x "), 900);
}

TEST_F(InvoicePdf, TextOutsideTheFontsIsReplacedVisibly) {
    // The name holds a Devanagari letter and the rupee sign, each three bytes in UTF-8. The
    // customer's accented letter is there for contrast: it must survive.
    const Record sale = docs::sale({{"Kurta \xe0\xa4\x95 \xe2\x82\xb9", "", "", "6109", 1, 100, 0}},
                                   false, "INV-9", "Jos\xc3\xa9");
    const QString text = docs::pdfText(make(sale, "unicode.pdf", "a4"));
    // One question mark for each character, not for each byte, which would give three in a row.
    EXPECT_TRUE(text.contains("Kurta ? ?"));
    EXPECT_TRUE(text.contains("Jos\xc3\xa9"));
}

TEST_F(InvoicePdf, ARecordWithoutARequiredAmountIsRefused) {
    Record sale = docs::sale(threeLines);
    sale["items"][1].erase("total");
    EXPECT_THROW(pdfs::buildInvoicePdf(sale), UserError);
    // Starts from a whole record again, so that the second refusal can only come from the grand
    // total.
    sale = docs::sale(threeLines);
    // A number held as text is refused as well; it isn't converted.
    sale["grandTotal"] = "1050";
    EXPECT_THROW(pdfs::buildInvoicePdf(sale), UserError);
}

// With a UPI ID every layout prints a QR code under the totals that a payment app reads as the
// link for the grand total and the bill's number; without one, nothing about UPI is printed.
TEST_F(InvoicePdf, UpiQrCodeCarriesTheGrandTotalOnEveryLayout) {
    const Record sale = docs::sale(threeLines, false, "INV-3-15");
    // Built before the UPI ID is saved, as the case without one.
    const QString plain = docs::pdfText(make(sale, "no-upi.pdf", "a4"));
    EXPECT_FALSE(plain.contains("UPI app"));
    // The ampersand in the name is deliberate. It separates the fields of a link, so unless it is
    // encoded the name would break off after "Zelmar".
    Db::saveSettings(Record{{"upiId", "zelmar.surat@okbank"}, {"upiName", "Zelmar & Co"}});
    for (const char* format : {"a4", "80mm", "58mm"}) {
        SCOPED_TRACE(format);
        const QString path = make(sale, QStringLiteral("upi-%1.pdf").arg(format), format);
        docs::expectInOrder(
            docs::squeezed(docs::pdfText(path)),
            {"Round Off", "Scan to pay with any UPI app", "UPI: zelmar.surat@okbank"});
        const auto codes =
            docs::barcodesOnPage(path, 1, QDir(m_dir.path()), 1, 1, ZXing::BarcodeFormat::QRCode);
        ASSERT_EQ(codes.size(), 1u);
        const QUrl link(QString::fromStdString(codes[0]));
        EXPECT_EQ(link.scheme(), "upi");
        EXPECT_EQ(link.host(), "pay");
        const QUrlQuery query(link);
        // Full decoding turns percent codes back into characters, so the values compare as they
        // were saved.
        const auto value = [&](const char* key) {
            return query.queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded);
        };
        EXPECT_EQ(value("pa"), "zelmar.surat@okbank");
        EXPECT_EQ(value("pn"), "Zelmar & Co");
        EXPECT_EQ(value("am"), QString::number(numberField(sale, "grandTotal"), 'f', 2));
        EXPECT_EQ(value("cu"), "INR");
        EXPECT_EQ(value("tn"), "INV-3-15");
        // The five fields checked above and nothing more.
        EXPECT_EQ(query.queryItems().size(), 5);
    }
}

// An exchange bill shows how it was paid under its total: the credit note of the pieces that came
// back, then what the customer paid or got back; its UPI code asks only for what is left.
TEST_F(InvoicePdf, AnExchangeBillShowsTheCreditNoteItSpendsAndAsksOnlyForTheRest) {
    Db::saveSettings(Record{{"upiId", "zelmar.surat@okbank"}});
    Record sale = docs::sale(threeLines, false, "INV-18");
    const double grand = numberField(sale, "grandTotal");
    sale["creditNoteNo"] = "CN-3";
    // The two payments add up to the grand total: 1000 from the note and the rest by UPI. The rest
    // is what the code must ask for.
    sale["payments"] = Record::array({Record{{"mode", "Credit note CN-3"}, {"amount", 1000.0}},
                                      Record{{"mode", "UPI"}, {"amount", grand - 1000}}});
    const QString rest = QString::number(grand - 1000, 'f', 2);
    for (const char* format : {"a4", "80mm"}) {
        SCOPED_TRACE(format);
        const QString path = make(sale, QStringLiteral("exchange-%1.pdf").arg(format), format);
        docs::expectInOrder(docs::squeezed(docs::pdfText(path)),
                            {"Credit note CN-3 Rs. 1000.00", "Paid by UPI Rs. " + rest,
                             "Scan to pay with any UPI app"});
        const auto codes =
            docs::barcodesOnPage(path, 1, QDir(m_dir.path()), 1, 1, ZXing::BarcodeFormat::QRCode);
        ASSERT_EQ(codes.size(), 1u);
        const QUrlQuery query{QUrl(QString::fromStdString(codes[0]))};
        EXPECT_EQ(query.queryItemValue("am"), rest);
    }

    // A note worth more than the new bill: the difference goes back, and there is nothing to pay.
    sale["payments"] = Record::array({Record{{"mode", "Credit note CN-3"}, {"amount", grand + 20}},
                                      Record{{"mode", "Cash"}, {"amount", -20.0}}});
    const QString back = docs::squeezed(docs::pdfText(make(sale, "exchange-back.pdf", "a4")));
    // The amount is stored as -20 but printed as 20.00; the word "Returned" carries the sign.
    EXPECT_TRUE(back.contains("Returned in Cash Rs. 20.00")) << back.toStdString();
    // The UPI ID is still saved here, so the code is left out because nothing is due.
    EXPECT_FALSE(back.contains("Scan to pay"));
}

// A credit note from the fixture: 0 is one discounted shirt of INV-15 back for an exchange, 1 an
// inter-state saree refunded in cash.
Record creditNote(std::size_t index) {
    QFile file(QStringLiteral(ZELMAR_FIXTURES "/credit_notes.json"));
    // An EXPECT and not an ASSERT, since googletest's fatal checks can't be used in a function
    // that returns a value.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return Record::parse(file.readAll().toStdString()).at(index);
}

// A credit note is the invoice's page with its own title, number and refund, tied to the bill it
// gives back part of, on whichever paper the bills use; it never asks to be paid.
TEST_F(InvoicePdf, CreditNoteIsTheInvoiceLayoutWithItsOwnHeading) {
    // Saved so that the check for no UPI text below means something: without an ID nothing about
    // UPI would print anyway.
    Db::saveSettings(Record{{"upiId", "zelmar.surat@okbank"}});
    const Record note = creditNote(0);
    // The amounts follow from one shirt at 499.00 less 10%, which is 449.10 with tax. At 5% the
    // taxable value is 427.71 and the tax 21.39, split into 10.70 and 10.69. Rounding off -0.10
    // gives the 449.00 credited.
    const QStringList a4{"ZELMAR CLOTHING",
                         "Credit Note",
                         "Bill To:",
                         "Credit Note No: CN-1",
                         "Asha Patel",
                         "Date: 12-03-2025 11:20",
                         "Against Invoice: INV-15 dated 02-03-2025",
                         "Reason: Size exchange",
                         "Refund: Exchange on bill INV-18",
                         "Supply: Intra-state (CGST+SGST)",
                         "1 Cotton Shirt (M / Red) 6105 1 499.00 10 427.71 5 449.10",
                         "Taxable Value Rs. 427.71",
                         "CGST Rs. 10.70",
                         "5% 427.71 10.70 10.69",
                         "SGST Rs. 10.69",
                         "Round Off Rs. -0.10",
                         "Four Hundred Forty Nine Rupees Only",
                         "Total Credit Rs. 449.00",
                         "Authorised Signatory"};
    // Unlike on A4, the refund line comes after the total here, and the table of tax by rate isn't
    // expected.
    const QStringList roll{"ZELMAR CLOTHING",
                           "Credit Note",
                           "No: CN-1 12-03-2025 11:20",
                           "Against Invoice: INV-15 dated 02-03-2025",
                           "Reason: Size exchange",
                           "Customer: Asha Patel",
                           "Cotton Shirt (M / Red)",
                           "1 x 499.00 -10% GST 5% 449.10",
                           "Taxable Rs. 427.71",
                           "CGST Rs. 10.70",
                           "Round Off Rs. -0.10",
                           "TOTAL Rs. 449.00",
                           "Refund: Exchange on bill INV-18",
                           "Thank you! Visit again."};
    struct Case {
        const char* format;
        double width;
        // A reference to one of the two lists above, which outlive the cases; both roll widths
        // share the same list.
        const QStringList& order;
    };
    for (const Case& c :
         {Case{"a4", 595.28, a4}, Case{"80mm", 226.77, roll}, Case{"58mm", 164.41, roll}}) {
        SCOPED_TRACE(c.format);
        // Saved directly because make() builds invoices only. The credit note follows the same
        // billFormat setting.
        Db::saveSettings(Record{{"billFormat", c.format}});
        const QString path =
            docs::writeFile(QDir(m_dir.path()), QStringLiteral("cn-%1.pdf").arg(c.format),
                            pdfs::buildCreditNotePdf(note));
        const docs::PdfInfo info = docs::pdfInfo(path);
        ASSERT_EQ(info.pages, 1);
        EXPECT_NEAR(info.sizes[0].first, c.width, 0.01);
        EXPECT_EQ(info.title, "CN-1");
        const QString text = docs::squeezed(docs::pdfText(path));
        docs::expectInOrder(text, c.order);
        EXPECT_FALSE(text.contains("TAX INVOICE"));
        EXPECT_FALSE(text.contains("Payment:"));
        // Covers the payment line, the ID and the QR caption at once.
        EXPECT_FALSE(text.contains("UPI"));
    }

    // Inter-state and refunded: IGST only, the refund as it went.
    const QString inter = docs::squeezed(docs::pdfText(docs::writeFile(
        QDir(m_dir.path()), "cn-inter.pdf", pdfs::a4CreditNote(creditNote(1), Db::settings()))));
    // a4CreditNote is called directly, so the page is A4 although the loop left 58mm in the
    // settings. 18% of 2711.86 is 488.13, shown as one IGST amount.
    docs::expectInOrder(
        inter, {"Cash Customer", "Against Invoice: INV-16 dated 10-03-2025", "Reason: Defect",
                "Refund: Cash", "Supply: Inter-state (IGST)", "IGST Rs. 488.13",
                "18% 2711.86 488.13", "Total Credit Rs. 3200.00"});
    EXPECT_FALSE(inter.contains("CGST"));
}

TEST(InvoiceTexts, SmallFormsOfMoneyDatesNamesAndQuantities) {
    EXPECT_EQ(pdfs::rs(105), "Rs. 105.00");
    // The minus sign goes after "Rs.", next to the number.
    EXPECT_EQ(pdfs::rs(-0.5), "Rs. -0.50");
    EXPECT_EQ(pdfs::fmtDate("2025-03-05T14:07:00.000"), "05-03-2025 14:07");
    // Seconds are cut off, not rounded: 09:05:59 stays 09:05.
    EXPECT_EQ(pdfs::fmtDate("2025-12-25T09:05:59"), "25-12-2025 09:05");
    // Text that isn't a date comes back unchanged instead of failing the bill.
    EXPECT_EQ(pdfs::fmtDate("yesterday"), "yesterday");
    EXPECT_EQ(pdfs::itemName(Record{{"name", "Shirt"}, {"size", "M"}, {"color", "Red"}}),
              "Shirt (M / Red)");
    EXPECT_EQ(pdfs::itemName(Record{{"name", "Shirt"}, {"size", "M"}, {"color", ""}}), "Shirt (M)");
    // A missing size leaves no stray slash before the colour.
    EXPECT_EQ(pdfs::itemName(Record{{"name", "Shirt"}, {"color", "Red"}}), "Shirt (Red)");
    // Null counts as missing, and with neither part there are no empty brackets.
    EXPECT_EQ(pdfs::itemName(Record{{"name", "Shirt"}, {"size", nullptr}}), "Shirt");
    // A whole quantity prints without decimals whether the record holds it as a real number or, as
    // below, an integer.
    EXPECT_EQ(pdfs::quantityText(Record(2.0)), "2");
    EXPECT_EQ(pdfs::quantityText(Record(2)), "2");
    EXPECT_EQ(pdfs::quantityText(Record(1.5)), "1.5");
}

// --- labels ----------------------------------------------------------------------------------

class LabelsPdf : public FreshDb {
protected:
    // Copies is how many labels the entry prints; 0 is allowed and prints none.
    static pdfs::LabelEntry entry(const char* barcode, const char* size, const char* color,
                                  std::int64_t copies, double price = 499) {
        Record variant{
            {"id", 1}, {"size", size}, {"color", color}, {"barcode", barcode}, {"salePrice", price},
            {"qty", 4}};
        return pdfs::LabelEntry{variant, Record{{"id", 1}, {"name", "Cotton Shirt"}}, copies};
    }
    QString make(const std::vector<pdfs::LabelEntry>& entries, const QString& name) {
        return docs::writeFile(QDir(m_dir.path()), name, pdfs::buildLabelsPdf(entries));
    }
    // Pages count from 1. Columns and rows describe the grid of labels on the page; the defaults
    // suit a roll, where a page holds a single label.
    std::vector<std::string> decoded(const QString& pdf, int page, int columns = 1, int rows = 1) {
        return docs::barcodesOnPage(pdf, page, QDir(m_dir.path()), columns, rows);
    }
};

TEST_F(LabelsPdf, RollLabelsAreOnePageEachInEntryOrder) {
    const QString path = make({entry("8901234567890", "M", "Red", 3),
                               entry("ZEL-000123", "", "", 2, 1299.5), entry("UNUSED", "", "", 0)},
                              "roll.pdf");
    const docs::PdfInfo info = docs::pdfInfo(path);
    // 3 + 2 + 0 copies make five pages; the entry with no copies adds none.
    ASSERT_EQ(info.pages, 5);
    EXPECT_EQ(info.title, "Barcode Labels");
    for (const auto& size : info.sizes) {
        // 141.73 by 70.87 pt is 50 by 25 mm, the size used when no label size has been saved.
        EXPECT_NEAR(size.first, 141.73, 0.01);
        EXPECT_NEAR(size.second, 70.87, 0.01);
    }
    const QStringList pages = docs::squeezed(docs::pdfText(path)).split('\f', Qt::SkipEmptyParts);
    ASSERT_EQ(pages.size(), 5);
    for (int p = 0; p < 5; ++p) {
        EXPECT_TRUE(pages[p].contains("ZELMAR CLOTHING"));
        // Pages 0 to 2 are the first entry's copies, 3 and 4 the second's. The line break right
        // after the name shows that nothing follows it when size and colour are blank.
        EXPECT_TRUE(pages[p].contains(p < 3 ? "Cotton Shirt M / Red" : "Cotton Shirt\n"));
        EXPECT_TRUE(pages[p].contains(p < 3 ? "MRP Rs. 499.00" : "MRP Rs. 1299.50"));
    }
    // Pages 1 and 4 are the first copies of the two entries, one with a numeric code and one with
    // letters and a hyphen.
    EXPECT_EQ(decoded(path, 1), std::vector<std::string>{"8901234567890"});
    EXPECT_EQ(decoded(path, 4), std::vector<std::string>{"ZEL-000123"});
    EXPECT_EQ(docs::pdfFonts(path), (QStringList{"Helvetica-Bold emb=no", "Helvetica emb=no"}));
}

TEST_F(LabelsPdf, TextSizeFollowsTheLabelHeight) {
    auto heightOfMrp = [&](double labelHeight) {
        // Only the height is changed, so the label's width stays the same between the
        // measurements.
        Db::saveSettings(Record{{"labelHeight", labelHeight}});
        const QString bbox =
            docs::runTool("pdftotext", {"-bbox", make({entry("A1", "", "", 1)}, "h.pdf"), "-"}).out;
        static const QRegularExpression word(
            R"re(yMin="([\d.]+)" xMax="[\d.]+" yMax="([\d.]+)">MRP)re");
        const auto m = word.match(bbox);
        EXPECT_TRUE(m.hasMatch());
        return m.captured(2).toDouble() - m.captured(1).toDouble();
    };
    // MRP is set one point above the text size: 7 pt under 30 mm, 9 pt from 30 mm.
    EXPECT_NEAR(heightOfMrp(30) / heightOfMrp(25), 9.0 / 7.0, 0.03);
    // Just under the limit still gets the small text; 29.9 isn't rounded up to 30.
    EXPECT_NEAR(heightOfMrp(29.9) / heightOfMrp(25), 1.0, 0.01);
}

TEST_F(LabelsPdf, A4SheetsHoldTwentyFourLabels) {
    Db::saveSettings(Record{{"labelFormat", "a4"}});
    std::vector<pdfs::LabelEntry> entries;
    // One label more than a sheet holds, so that a second sheet has to begin.
    for (int i = 0; i < 25; ++i)
        entries.push_back(entry(("CODE" + std::to_string(100 + i)).c_str(), "L", "", 1));
    const QString path = make(entries, "sheet.pdf");
    const docs::PdfInfo info = docs::pdfInfo(path);
    ASSERT_EQ(info.pages, 2);
    EXPECT_NEAR(info.sizes[0].first, 595.28, 0.01);
    EXPECT_NEAR(info.sizes[0].second, 841.89, 0.01);
    std::vector<std::string> first;
    for (int i = 0; i < 24; ++i)
        first.push_back("CODE" + std::to_string(100 + i));
    // The codes are compared as a sequence, so the labels must fill the 3 by 8 grid in entry
    // order.
    EXPECT_EQ(decoded(path, 1, 3, 8), first);
    // The 25th label sits in the top left cell of the second sheet.
    const std::vector<std::string> second = decoded(path, 2, 3, 8);
    // The 23 cells left over give no codes, so the list holds just the one.
    EXPECT_EQ(second, std::vector<std::string>{"CODE124"});
    // Piece 1 is the second page, as the split counts from 0. The shop's name is 15 characters
    // long.
    EXPECT_EQ(docs::squeezed(docs::pdfText(path)).split('\f')[1].trimmed().left(15),
              "ZELMAR CLOTHING");
}

TEST_F(LabelsPdf, NoLabelsGiveOneA4PageSayingSo) {
    // The only entry asks for 0 copies, so there is nothing to print, yet a readable PDF must
    // still come out.
    const QString path = make({entry("X", "", "", 0)}, "none.pdf");
    const docs::PdfInfo info = docs::pdfInfo(path);
    ASSERT_EQ(info.pages, 1);
    // A4 although the label format is still the default roll.
    EXPECT_NEAR(info.sizes[0].first, 595.28, 0.01);
    EXPECT_TRUE(docs::pdfText(path).contains("No labels"));
}

TEST(Code128, WritesAsciiCodesOnly) {
    EXPECT_FALSE(pdfs::code128("8901234567890").empty());
    // An empty result is how a text that can't be drawn as bars is reported, and an empty text
    // counts as one.
    EXPECT_TRUE(pdfs::code128("").empty());
    // A single character outside ASCII refuses the whole text, not only that character. The
    // literal is in two parts because a hex escape takes in every hex digit after it and would
    // swallow the 100.
    EXPECT_TRUE(pdfs::code128(QString::fromUtf8("\xe2\x82\xb9"
                                                "100"))
                    .empty());
}

}  // namespace
