// The label screen's state: copies per variant that a search hides but keeps, "Same as stock"
// over the shown variants only, and the document of the chosen labels in list order.
#include "stock/label_print_state.h"

#include <QAbstractItemModelTester>

#include "doc_tools.h"
#include "model_rows.h"
#include "store/settings.h"
#include "test_support.h"

namespace {

using LabelPrintTest = FreshDb;

TEST_F(LabelPrintTest, CopiesFollowTheVariantsThroughTheSearch) {
    fx::shop(R"({"name":"Kurta"})", {R"({"size":"M","qty":-2.0,"barcode":"2000001"})",
                                     R"({"size":"L","qty":1500.0,"barcode":"2000002"})"});
    fx::shop(R"({"name":"Saree"})", {R"({"color":"Pink","qty":2.7,"barcode":"2000003"})"});
    LabelPrintState labels;
    QAbstractItemModelTester tester(labels.rows());
    EXPECT_EQ(model_rows::column(*labels.rows(), "title"),
              (QStringList{"Kurta  M", "Kurta  L", "Saree   Pink"}));
    EXPECT_EQ(model_rows::row(*labels.rows(), 1).value("subtitle").toString(),
              QStringLiteral("2000002  \u2022  Stock 1500.0"));

    labels.setSearch(QStringLiteral("KURTA"));
    ASSERT_EQ(labels.rows()->rowCount(), 2);
    labels.sameAsStock();
    EXPECT_EQ(model_rows::column(*labels.rows(), "copies"), (QStringList{"0", "999"}))
        << "a stock below 0 gives none, above 999 gives 999";
    labels.lower(0);  // nothing below 0
    labels.raise(0);
    labels.setSearch(QString());
    EXPECT_EQ(model_rows::column(*labels.rows(), "copies"), (QStringList{"1", "999", "0"}))
        << "the hidden Saree was left alone";
    labels.setSearch(QStringLiteral("pink"));
    labels.sameAsStock();
    EXPECT_EQ(labels.total(), 1 + 999 + 2) << "2.7 made whole";
    EXPECT_EQ(labels.printText(), QStringLiteral("Print 1002 labels"));
}

TEST_F(LabelPrintTest, TheDocumentHoldsTheChosenLabelsInListOrder) {
    Record patch = Record::object();
    patch["labelFormat"] = "a4";
    Db::saveSettings(patch);
    fx::shop(R"({"name":"Kurta"})", {R"({"size":"M","qty":3.0,"barcode":"2000001"})",
                                     R"({"size":"L","qty":1.0,"barcode":"2000002"})"});
    LabelPrintState labels;
    for (int i = 0; i < 2; ++i)
        labels.raise(1);
    for (int i = 0; i < 24; ++i)
        labels.raise(0);
    const auto job = labels.labelsJob();
    // The job holds its own copy of the settings: a change after it was made does not reach it.
    patch["labelFormat"] = "roll";
    Db::saveSettings(patch);
    const QString pdf = docs::writeFile(QDir(m_dir.path()), QStringLiteral("labels.pdf"), job());
    EXPECT_EQ(docs::pdfInfo(pdf).pages, 2) << "26 labels, 24 to an A4 sheet";
    EXPECT_EQ(docs::barcodesOnPage(pdf, 2, QDir(m_dir.path()), 3, 8),
              (std::vector<std::string>{"2000002", "2000002"}));
}

}  // namespace
