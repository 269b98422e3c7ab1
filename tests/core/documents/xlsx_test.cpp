// The spreadsheet writer: the package parts and their XML as written, and the same values read
// back by a real spreadsheet reader (openpyxl).
#include <QTemporaryDir>

#include "doc_tools.h"
#include "documents/number_text.h"
#include "documents/xlsx.h"

namespace {

// Debian's interpreter, which has python3-openpyxl, whatever python3 comes first on PATH.
const QString python = QStringLiteral("/usr/bin/python3");

// name → text of every part, in archive order, as "name\n<xml>\n" blocks.
QStringList partsOf(const QString& path) {
    // The script puts character 1 between a part's name and its text and character 2 after each
    // part. Neither may occur in XML 1.0, so splitting on them cannot cut a part in two.
    const auto r = docs::runTool(
        python, {"-c",
                 "import sys, zipfile\n"
                 "z = zipfile.ZipFile(sys.argv[1])\n"
                 "for n in z.namelist():\n"
                 "    sys.stdout.write(n + '\\x01' + z.read(n).decode('utf-8') + '\\x02')\n",
                 path});
    EXPECT_EQ(r.exitCode, 0);
    return r.out.split(QChar(2), Qt::SkipEmptyParts);
}

// Everything after the first separator is the part's text. A name that is not in the archive gives
// an empty string, so the comparisons on it fail.
QString part(const QStringList& parts, const QString& name) {
    for (const QString& p : parts)
        if (p.section(QChar(1), 0, 0) == name) return p.section(QChar(1), 1);
    return {};
}

class Xlsx : public ::testing::Test {
protected:
    // The file name is the same on each call, so a test has to read one book before it writes the
    // next.
    QString write(const std::vector<xlsx::Sheet>& sheets) {
        return docs::writeFile(QDir(m_dir.path()), "book.xlsx", xlsx::buildXlsx(sheets));
    }
    QTemporaryDir m_dir;
};

TEST_F(Xlsx, WritesExactlyThePartsInOrder) {
    // Two sheets are the least that shows the numbering of parts and relationship ids going up.
    const QStringList parts =
        partsOf(write({{"Sales", {{"Bill", "Total"}, {"INV-1", 105.5}}}, {"Items", {{"A"}}}}));
    QStringList names;
    for (const QString& p : parts)
        names << p.section(QChar(1), 0, 0);
    EXPECT_EQ(names, (QStringList{"[Content_Types].xml", "_rels/.rels", "xl/workbook.xml",
                                  "xl/_rels/workbook.xml.rels", "xl/styles.xml",
                                  "xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml"}));
    const QString decl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
    for (const QString& p : parts)
        EXPECT_TRUE(p.section(QChar(1), 1).startsWith(decl));
    EXPECT_EQ(part(parts, "xl/workbook.xml"),
              decl +
                  "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                  "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                  "<sheets><sheet name=\"Sales\" sheetId=\"1\" r:id=\"rId1\"/><sheet "
                  "name=\"Items\" sheetId=\"2\" r:id=\"rId2\"/></sheets></workbook>");
    // The sheets take rId1 and rId2, so the styles follow with the next free id.
    EXPECT_TRUE(part(parts, "xl/_rels/workbook.xml.rels")
                    .endsWith("<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/"
                              "officeDocument/2006/relationships/styles\" "
                              "Target=\"styles.xml\"/></Relationships>"));
    EXPECT_TRUE(part(parts, "[Content_Types].xml")
                    .contains("<Override PartName=\"/xl/worksheets/sheet2.xml\" "
                              "ContentType=\"application/"
                              "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"));
    // The three cell styles are the plain one, s="1" for header texts and s="2" for numbers with
    // decimals.
    EXPECT_TRUE(part(parts, "xl/styles.xml").contains("<cellXfs count=\"3\">"));
    // The frozen pane keeps the first row in view. A column's width is its longest text plus 3:
    // INV-1 gives 5 + 3 = 8, and 105.5 counts as the 6 characters of 105.50, which gives 9.
    EXPECT_EQ(part(parts, "xl/worksheets/sheet1.xml"),
              decl +
                  "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                  "<sheetViews><sheetView workbookViewId=\"0\"><pane ySplit=\"1\" "
                  "topLeftCell=\"A2\" activePane=\"bottomLeft\" state=\"frozen\"/></sheetView>"
                  "</sheetViews><cols><col min=\"1\" max=\"1\" width=\"8\" customWidth=\"1\"/>"
                  "<col min=\"2\" max=\"2\" width=\"9\" customWidth=\"1\"/></cols><sheetData>"
                  "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\" s=\"1\"><is><t>Bill</t></is></c>"
                  "<c r=\"B1\" t=\"inlineStr\" s=\"1\"><is><t>Total</t></is></c></row>"
                  "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>INV-1</t></is></c><c r=\"B2\" "
                  "s=\"2\"><v>105.5</v></c></row></sheetData></worksheet>");
}

TEST_F(Xlsx, CellsKeepTheirPlaceKindAndWidth) {
    const std::string longText(60, 'x');
    // The rows mix what a cell can hold: whole and broken numbers, texts, a null, an empty text, a
    // boolean, a number that is none, and a row without cells.
    const QStringList parts =
        partsOf(write({{"S",
                        {{1, 2.5, "H"},
                         {"A", nullptr, 5},
                         {},
                         {12.5, "", true, std::nan(""), longText},
                         {"<b> & \"q\" it's\x0bx", " two  blanks", "a\nb"}}}}));
    const QString sheet = part(parts, "xl/worksheets/sheet1.xml");
    // Numbers in the first row get no header style; a left-out cell still takes its column.
    EXPECT_TRUE(
        sheet.contains("<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\" s=\"2\"><v>2.5</v>"
                       "</c><c r=\"C1\" t=\"inlineStr\" s=\"1\">"));
    // The null writes no cell, but the 5 after it still goes to column C. The empty third row is
    // written, so the rows below keep their numbers.
    EXPECT_TRUE(
        sheet.contains("<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>A</t></is></c>"
                       "<c r=\"C2\"><v>5</v></c></row><row r=\"3\"></row>"));
    // The empty text in B4 leaves no cell either. A boolean and NaN are written as texts, since
    // neither is a plain number.
    EXPECT_TRUE(
        sheet.contains("<c r=\"A4\" s=\"2\"><v>12.5</v></c><c r=\"C4\" t=\"inlineStr\"><is><t>"
                       "true</t></is></c><c r=\"D4\" t=\"inlineStr\"><is><t>NaN</t></is></c>"));
    // The control character is dropped because XML 1.0 does not allow it. It still counts for the
    // width: 16 characters plus 3 make the 19 of the first column.
    EXPECT_TRUE(sheet.contains("<t>&lt;b&gt; &amp; &quot;q&quot; it's x</t>"));
    // Blanks at an end, in a run, and line breaks are kept as typed.
    EXPECT_TRUE(sheet.contains("<t xml:space=\"preserve\"> two  blanks</t>"));
    EXPECT_TRUE(sheet.contains("<t xml:space=\"preserve\">a\nb</t>"));
    // Widths: column order of first use; 12.50 counts 5, a 60-character text is capped at 50.
    // The second column is as wide as its 12 characters of " two  blanks".
    EXPECT_TRUE(
        sheet.contains("<cols><col min=\"1\" max=\"1\" width=\"19\" customWidth=\"1\"/>"
                       "<col min=\"2\" max=\"2\" width=\"15\" customWidth=\"1\"/>"
                       "<col min=\"3\" max=\"3\" width=\"8\" customWidth=\"1\"/>"
                       "<col min=\"4\" max=\"4\" width=\"8\" customWidth=\"1\"/>"
                       "<col min=\"5\" max=\"5\" width=\"50\" customWidth=\"1\"/></cols>"));
    // A sheet with no written cell has no cols element.
    EXPECT_FALSE(part(partsOf(write({{"Empty", {{}, {nullptr, ""}}}})), "xl/worksheets/sheet1.xml")
                     .contains("<cols>"));
}

TEST(XlsxNames, SheetNamesAreCleanedAndMadeUnique) {
    // Signs that a sheet name may not hold turn into blanks, and blanks at the ends are cut, so
    // the first name becomes equal to the third. Names are cut to 31 characters, the limit in
    // Excel.
    const std::vector<xlsx::Sheet> sheets{
        {"GST/HSN: 2025?", {}}, {QString(40, QLatin1Char('a')), {}},
        {"GST HSN  2025", {}},  {" [*] ", {}},
        {"Sheet3", {}},         {"Sales", {}}};
    // A repeated or empty name is replaced by Sheet and its position: the third is a duplicate and
    // the fourth has nothing left. The fifth was called Sheet3, which is taken by then, so it
    // becomes Sheet5.
    EXPECT_EQ(xlsx::sheetNames(sheets),
              (std::vector<QString>{"GST HSN  2025", QString(31, QLatin1Char('a')), "Sheet3",
                                    "Sheet4", "Sheet5", "Sales"}));
    // Here the replacement for the second name is itself taken, so a number in brackets is added.
    EXPECT_EQ(xlsx::sheetNames({{"Sheet2", {}}, {"", {}}}),
              (std::vector<QString>{"Sheet2", "Sheet2 (2)"}));
    // Columns are counted from 0. One and two letters cover 26 + 26 x 26 = 702 columns, so 701 is
    // the last with two and 702 the first with three.
    EXPECT_EQ(xlsx::columnName(0), "A");
    EXPECT_EQ(xlsx::columnName(25), "Z");
    EXPECT_EQ(xlsx::columnName(26), "AA");
    EXPECT_EQ(xlsx::columnName(27), "AB");
    EXPECT_EQ(xlsx::columnName(701), "ZZ");
    EXPECT_EQ(xlsx::columnName(702), "AAA");
}

TEST_F(Xlsx, OpensInASpreadsheetReaderWithTheSameValues) {
    // The values are ones that could suffer on the way: a letter outside ASCII, signs that XML
    // escapes, a gap, and a number large enough to need an exponent.
    const QString path =
        write({{"Sales", {{"Bill", "Qty", "Total"}, {"INV-1", 2, 105.5}, {"Ç & <", nullptr, 1e21}}},
               {"a/b", {{"x"}}}});
    const auto r =
        docs::runTool(python, {"-c",
                               "import sys, openpyxl\n"
                               "wb = openpyxl.load_workbook(sys.argv[1])\n"
                               "for ws in wb.worksheets:\n"
                               "    print(ws.title, ws.freeze_panes)\n"
                               "    for row in ws.iter_rows(values_only=True):\n"
                               "        print(repr(row))\n"
                               "print(wb['Sales']['A1'].font.b, wb['Sales']['C2'].number_format)\n",
                               path});
    ASSERT_EQ(r.exitCode, 0);
    // A2 is the cell below the frozen header row. The last line shows that the reader sees the
    // styles too: a bold header and two decimals for the amount.
    EXPECT_EQ(r.out.toStdString(),
              "Sales A2\n('Bill', 'Qty', 'Total')\n('INV-1', 2, 105.5)\n"
              "('\xc3\x87 & <', None, 1e+21)\na b A2\n('x',)\nTrue 0.00\n");
}

// A sheet far longer than the pieces the archive packs on several threads: its rows written
// straight as cells, read back whole and in order, the archive's checks sound.
TEST_F(Xlsx, ALongSheetWrittenAsCellsReadsBackWhole) {
    xlsx::Sheet long_{QStringLiteral("Lines"), {{"No", "Item", "Amount", "Note"}}};
    // The header is an ordinary row; these 40000 more are not held in memory as records but asked
    // for one at a time through writeRow.
    long_.more = 40000;
    // The index starts at 0, and each call on cells fills the next column from the left.
    long_.writeRow = [](std::size_t i, xlsx::Cells& cells) {
        cells.whole(static_cast<long long>(i + 1));
        cells.text(i % 7 == 0 ? std::string_view("Kurta & <Co>") : std::string_view("Shirt"));
        cells.real(static_cast<double>(i) / 4);
        if (i % 5 == 0)
            cells.skip();
        else
            cells.value(Record(i % 2 == 0));
    };
    const QString path = write({{"First", {{"A"}}}, long_});
    // testzip gives None when the checksum of each part fits. The first column is then compared
    // with the row's position, which would show a piece that is missing or out of order.
    const auto r =
        docs::runTool(python, {"-c",
                               "import sys, zipfile, openpyxl\n"
                               "print(zipfile.ZipFile(sys.argv[1]).testzip())\n"
                               "ws = openpyxl.load_workbook(sys.argv[1], read_only=True)['Lines']\n"
                               "rows = list(ws.iter_rows(values_only=True))\n"
                               "print(len(rows))\n"
                               "print(all(r[0] == i for i, r in enumerate(rows[1:], 1)))\n"
                               "print(repr(rows[1]), repr(rows[2]), repr(rows[-1]))\n",
                               path});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    // There are 40001 rows with the header. The first data row ends after three values because its
    // note was skipped; the last has index 39999, so its amount is 39999 / 4 = 9999.75.
    EXPECT_EQ(r.out.toStdString(),
              "None\n40001\nTrue\n(1, 'Kurta & <Co>', 0) (2, 'Shirt', 0.25, 'false') "
              "(40000, 'Shirt', 9999.75, 'false')\n");
}

}  // namespace

namespace {

TEST(NumberText, ShortestDecimalWithExponentOnlyAtTheExtremes) {
    // The pairs stand on both sides of the switch to an exponent: 0.000001 is still written out
    // and 1.25e-7 is not. The last sum needs all its 17 digits to read back as the same double.
    const std::pair<double, const char*> cases[] = {{0, "0"},
                                                    {7, "7"},
                                                    {12.5, "12.5"},
                                                    {0.1, "0.1"},
                                                    {-2.5, "-2.5"},
                                                    {100, "100"},
                                                    {123456789012, "123456789012"},
                                                    {1e21, "1e+21"},
                                                    {1.5e22, "1.5e+22"},
                                                    {1e-6, "0.000001"},
                                                    {1.25e-7, "1.25e-7"},
                                                    {0.1 + 0.2, "0.30000000000000004"}};
    for (const auto& [value, text] : cases)
        EXPECT_EQ(shortestNumber(value), text) << value;
    // Infinity has no digits, so it is spelled out as a word with its sign.
    EXPECT_EQ(shortestNumber(-std::numeric_limits<double>::infinity()), "-Infinity");
}

}  // namespace
