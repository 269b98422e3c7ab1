// The stock screens as staff use them: the real ShopApp in a window, driven by key and mouse
// events alone, from a new product with its photo to finding it by its barcode.
#include <qcorotimer.h>
#include <QEventLoop>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>

#include <functional>
#include <ostream>

#include <QPrinter>

#include "auth_support.h"
#include "doc_tools.h"
#include "kit/document_preview.h"
#include "kit/printing.h"
#include "kit/shell.h"
#include "qml_warnings.h"
#include "shop_window.h"
#include "stock/photo_pick.h"
#include "test_support.h"

static void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

void wait(int milliseconds = 30) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

QString typeOf(const QObject* object) {
    return QString::fromLatin1(object->metaObject()->className()).section(QLatin1Char('_'), 0, 0);
}

class StockKeys : public FreshDb {
protected:
    void SetUp() override {
        FreshDb::SetUp();
        QImage shot(4000, 3000, QImage::Format_RGB32);
        shot.fill(QColor(190, 60, 40));
        m_photo = m_dir.filePath(QStringLiteral("kurta.jpg"));
        ASSERT_TRUE(shot.save(m_photo, "JPG"));
        PhotoPick::setDialog([path = m_photo] { return picked(path); });
        auth_test::actAsOwner();
        m_window = openShopWindow(m_engine);
        ASSERT_NE(m_window, nullptr);
        Shell::instance().replace(QStringLiteral("HomeScreen"), {});
        wait(400);
    }
    void TearDown() override {
        PhotoPick::setDialog({});
        printing::setPrinterChooser(nullptr);
        Auth::setUser(std::nullopt);
        FreshDb::TearDown();
    }
    static QCoro::Task<std::optional<QString>> picked(QString path) {
        co_await QCoro::sleepFor(std::chrono::milliseconds(10));
        co_return path;
    }

    QObject* top() {
        for (QQuickItem* item : m_window->findChildren<QQuickItem*>())
            if (item->inherits("QQuickStackView"))
                return item->property("currentItem").value<QObject*>();
        return nullptr;
    }
    QString page() { return top() ? typeOf(top()) : QString(); }
    QObject* state(const char* name) { return top()->property(name).value<QObject*>(); }

    // Every item shown in the window, through the item tree (delegates have no QObject parent).
    static void shown(QQuickItem* item, std::vector<QQuickItem*>& out) {
        if (!item->isVisible()) return;
        out.push_back(item);
        for (QQuickItem* child : item->childItems())
            shown(child, out);
    }
    // The visible control whose tooltip, text or label is this, clicked in its middle.
    void click(const QString& name) {
        std::vector<QQuickItem*> items;
        shown(m_window->contentItem(), items);
        for (QQuickItem* item : items) {
            if (item->width() <= 0) continue;
            for (const char* property : {"tip", "text", "label"}) {
                if (item->property(property).toString() != name) continue;
                const QPointF middle = item->mapToScene(QPointF(item->width(), item->height()) / 2);
                QTest::mouseClick(m_window, Qt::LeftButton, {}, middle.toPoint());
                wait(450);
                return;
            }
        }
        ADD_FAILURE() << "nothing to click named " << name.toStdString();
    }
    void key(int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(m_window, static_cast<Qt::Key>(k), modifiers);
        wait();
    }
    void type(const QString& text) { typeKeys(m_window, text); }
    // The control that holds the keyboard, by the words staff see on it: a field's label, a
    // button's text or tooltip.
    QString focused() {
        for (QQuickItem* item = m_window->activeFocusItem(); item; item = item->parentItem())
            for (const char* property : {"label", "text", "tip"})
                if (const QString name = item->property(property).toString();
                    !name.isEmpty() && !item->inherits("QQuickTextInput"))
                    return name;
        return QStringLiteral("(unnamed)");
    }
    bool confirmShown() {
        for (QObject* object : m_window->findChildren<QObject*>())
            if (typeOf(object) == QLatin1String("ConfirmDialog"))
                return object->property("opened").toBool();
        return false;
    }

    QmlWarnings m_warnings;
    QQmlApplicationEngine m_engine;
    QQuickWindow* m_window = nullptr;
    QString m_photo;
};

TEST_F(StockKeys, ANewProductIsMadeSavedAndFoundByItsBarcode) {
    click(QStringLiteral("Stock"));
    ASSERT_EQ(page(), QStringLiteral("StockScreen"));
    EXPECT_EQ(state("stock")->property("emptyText").toString(),
              QStringLiteral("No products. Press + below to add a product."));

    click(QStringLiteral("New product"));
    ASSERT_EQ(page(), QStringLiteral("ProductEditScreen"));
    QObject* edit = state("edit");
    EXPECT_EQ(focused(), QStringLiteral("Product name (e.g. Men Cotton Shirt)"));
    type(QStringLiteral("Linen Kurta"));

    key(Qt::Key_Backtab);
    ASSERT_EQ(focused(), QStringLiteral("Add photo"));
    key(Qt::Key_Space);
    for (int i = 0; i < 200 && edit->property("picking").toBool(); ++i)
        wait(20);
    EXPECT_EQ(edit->property("photoButton").toString(), QStringLiteral("Change photo"));

    // The form in reading order, each field reached by Tab.
    const std::vector<std::pair<QString, QString>> fields = {
        {"Product name (e.g. Men Cotton Shirt)", ""},
        {"Category (Shirt, Jeans...)", "Kurtas"},
        {"Brand", "Kapaswala"},
        {"HSN code", ""},
        {"", ""},  // the GST drop-down, left on the clothing rule
        {"Sizes (comma separated: S, M, L, XL)", "M, L"},
        {"Colors (comma separated: Red, Blue)", "Rust, Indigo"},
        {"Purchase rate", "450"},
        {"Sale rate / MRP", "899"},
        {"Stock of each", "5"},
    };
    for (const auto& [label, text] : fields) {
        key(Qt::Key_Tab);
        if (!label.isEmpty()) {
            EXPECT_EQ(focused(), label);
        }
        if (!text.isEmpty()) type(text);
    }
    key(Qt::Key_Tab);
    ASSERT_EQ(focused(), QStringLiteral("Create variants"));
    key(Qt::Key_Return);
    EXPECT_EQ(edit->property("variantsHeading").toString(), QStringLiteral("Variants (4)"));

    key(Qt::Key_S, Qt::ControlModifier);
    wait(450);
    ASSERT_EQ(page(), QStringLiteral("StockScreen")) << Shell::instance().toastText().toStdString();
    const auto variants = Db::all(Db::variants);
    ASSERT_EQ(variants.size(), 4u);
    EXPECT_EQ(variants[3]["size"], "L");
    EXPECT_EQ(variants[3]["color"], "Indigo");
    EXPECT_EQ(variants[3]["qty"].dump(), "5.0");
    const auto product = Db::get(Db::products, 1);
    ASSERT_TRUE(product && product->contains("photo"));
    EXPECT_EQ(QImage::fromData(QByteArray::fromBase64(QByteArray::fromStdString(
                                   (*product)["photo"].get<std::string>())))
                  .size(),
              QSize(480, 360));

    // F3 puts the keyboard in the search; a generated barcode typed there finds its product,
    // and Enter opens it, as a hand scanner would.
    key(Qt::Key_Tab);
    key(Qt::Key_F3);
    const QString code = qstr(variants[2]["barcode"].get<std::string>());
    type(code);
    QObject* stock = state("stock");
    auto* rows = stock->property("rows").value<QAbstractItemModel*>();
    ASSERT_EQ(rows->rowCount(), 1);
    EXPECT_EQ(rows->data(rows->index(0, 0), Qt::UserRole + 3).toString(),
              QStringLiteral("Linen Kurta"));
    key(Qt::Key_Return);
    wait(450);
    ASSERT_EQ(page(), QStringLiteral("ProductEditScreen"));
    EXPECT_EQ(top()->property("title").toString(), QStringLiteral("Edit Product"));
    EXPECT_EQ(state("edit")->property("variantsHeading").toString(),
              QStringLiteral("Variants (4)"));

    // Escape leaves an untouched product at once; after a change it asks first, and "No" (the
    // answer Escape gives) stays.
    type(QStringLiteral(" Set"));
    key(Qt::Key_Escape);
    wait(300);
    ASSERT_TRUE(confirmShown());
    key(Qt::Key_Escape);
    wait(300);
    EXPECT_FALSE(confirmShown());
    EXPECT_EQ(page(), QStringLiteral("ProductEditScreen"));
    key(Qt::Key_Back);  // the Back key asks the same
    wait(300);
    ASSERT_TRUE(confirmShown());
    key(Qt::Key_Escape);
    wait(300);
    EXPECT_EQ(page(), QStringLiteral("ProductEditScreen"));
    key(Qt::Key_Escape);
    wait(300);
    key(Qt::Key_Tab);  // to "Yes"
    key(Qt::Key_Return);
    wait(450);
    EXPECT_EQ(page(), QStringLiteral("StockScreen"));
    EXPECT_EQ(textField(*Db::get(Db::products, 1), "name"), QStringLiteral("Linen Kurta"));

    // Labels: two of the first size and colour, one of the next, previewed and printed to a PDF
    // file through the print seam; a scanner reads each label's bars back.
    click(QStringLiteral("Print barcode labels"));
    ASSERT_EQ(page(), QStringLiteral("LabelPrintScreen"));
    type(QStringLiteral("linen"));
    key(Qt::Key_Down);  // from the search into the list, on its first row
    key(Qt::Key_Plus);
    key(Qt::Key_Plus);
    key(Qt::Key_Down);
    key(Qt::Key_Plus);
    click(QStringLiteral("Print 3 labels"));
    ASSERT_EQ(page(), QStringLiteral("PreviewScreen"));
    EXPECT_EQ(top()->property("title").toString(), QStringLiteral("Labels"));
    auto* preview = qobject_cast<DocumentPreview*>(state("preview"));
    ASSERT_NE(preview, nullptr);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return preview->status() == DocumentPreview::Ready; }, 10000));
    EXPECT_EQ(preview->fileName(), QStringLiteral("labels.pdf"));
    const QString printed = m_dir.filePath(QStringLiteral("printed.pdf"));
    printing::setPrinterChooser([&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printed);
        return true;
    });
    key(Qt::Key_P, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(printed) && !preview->busy(); }, 10000));
    const std::string first = variants[0]["barcode"].get<std::string>();
    const std::string second = variants[1]["barcode"].get<std::string>();
    EXPECT_EQ(docs::pdfInfo(printed).pages, 3);
    std::vector<std::string> read;
    for (int p = 1; p <= 3; ++p)
        for (const std::string& c : docs::barcodesOnPage(printed, p, QDir(m_dir.path())))
            read.push_back(c);
    EXPECT_EQ(read, (std::vector<std::string>{first, first, second}));
    EXPECT_EQ(QmlWarnings::text().toStdString(), "");
}

}  // namespace
