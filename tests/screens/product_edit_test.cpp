// The product editor's state: the photo pick through the file-dialog seam (cancel, a file that
// is no picture, the editor closed while it runs), the busy flag, the fields it fills from the
// product and the save that needs a photo for a new product.
#include "stock/product_edit_state.h"

#include <qcorotimer.h>
#include <QBuffer>
#include <QEventLoop>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>

#include "auth_support.h"
#include "kit/shell.h"
#include "model_rows.h"
#include "stock/photo_pick.h"
#include "test_support.h"

namespace {

using namespace std::chrono_literals;

void spinUntil(const std::function<bool()>& done, int milliseconds = 5000) {
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (done()) loop.quit();
    });
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    tick.start();
    if (!done()) loop.exec();
}

// A coroutine lambda's captures live in the lambda, which may go before the coroutine ends: the
// dialog's answer is kept in this frame instead.
QCoro::Task<std::optional<QString>> answerAfter(std::optional<QString> file,
                                                std::chrono::milliseconds wait) {
    co_await QCoro::sleepFor(wait);
    co_return file;
}

class ProductEditTest : public FreshDb {
protected:
    void SetUp() override {
        FreshDb::SetUp();
        auth_test::actAsOwner();
        QImage big(4000, 3000, QImage::Format_RGB32);
        big.fill(Qt::darkGreen);
        ASSERT_TRUE(big.save(m_dir.filePath(QStringLiteral("shirt.jpg")), "JPG"));
        QFile text(m_dir.filePath(QStringLiteral("notes.jpg")));
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("these are notes, not a picture");
    }
    void TearDown() override {
        PhotoPick::setDialog({});
        Auth::setUser(std::nullopt);
        FreshDb::TearDown();
    }
    // The dialog answers with this file (none: cancelled), after `wait`.
    void answer(std::optional<QString> file, std::chrono::milliseconds wait = 0ms) {
        if (file) file = m_dir.filePath(*file);
        PhotoPick::setDialog([file, wait] { return answerAfter(file, wait); });
    }
    QString toast() const { return Shell::instance().toastText(); }
};

TEST_F(ProductEditTest, APickedPhotoIsShrunkWhileTheButtonSaysSo) {
    ProductEditState edit;
    EXPECT_EQ(edit.photoButton(), QStringLiteral("Add photo"));
    EXPECT_EQ(edit.photoHeading(), QStringLiteral("Product photo (required)"));
    answer(QStringLiteral("shirt.jpg"), 20ms);
    edit.pickPhoto();
    EXPECT_TRUE(edit.picking());
    EXPECT_EQ(edit.photoButton(), QStringLiteral("Adding photo..."));
    edit.pickPhoto();  // a second press while one runs starts nothing
    spinUntil([&] { return !edit.picking(); });
    ASSERT_TRUE(edit.draft().photo);
    const QImage stored = QImage::fromData(QByteArray::fromBase64(edit.draft().photo->toLatin1()));
    EXPECT_EQ(stored.size(), QSize(480, 360));
    EXPECT_EQ(edit.photoButton(), QStringLiteral("Change photo"));
    EXPECT_TRUE(edit.photoSource().startsWith(QLatin1String("image://photo/")));
    EXPECT_TRUE(edit.dirty());
}

// A cancelled dialog and a file that is no picture both leave the photo as it was and the button
// free again; only the failure says so.
TEST_F(ProductEditTest, CancelAndFailureKeepThePhoto) {
    const auto keys = fx::shop(R"({"name":"Kurta","photo":"AAAA"})", {R"({"qty":1.0})"});
    ProductEditState edit;
    edit.setProductId(1);
    ASSERT_EQ(edit.draft().photo, QStringLiteral("AAAA"));
    EXPECT_TRUE(edit.canRemovePhoto());
    Shell::instance().toast(QString());

    answer(std::nullopt);
    edit.pickPhoto();
    spinUntil([&] { return !edit.picking(); });
    EXPECT_EQ(edit.draft().photo, QStringLiteral("AAAA"));
    EXPECT_EQ(toast(), QString());
    EXPECT_FALSE(edit.dirty());

    for (const char* file : {"notes.jpg", "missing.jpg"}) {
        answer(QString::fromLatin1(file));
        edit.pickPhoto();
        spinUntil([&] { return !edit.picking(); });
        EXPECT_EQ(edit.draft().photo, QStringLiteral("AAAA")) << file;
        EXPECT_EQ(toast(), QStringLiteral("Could not open this photo. Choose a JPG or PNG photo."));
        EXPECT_FALSE(edit.picking());
    }
}

// The editor goes while the dialog is open or the shrink runs: nothing is touched, nothing said.
TEST_F(ProductEditTest, AnEditorClosedDuringThePickIsLeftAlone) {
    for (const char* file : {"shirt.jpg", "notes.jpg"}) {
        Shell::instance().toast(QString());
        answer(QString::fromLatin1(file), 30ms);
        auto* edit = new ProductEditState;
        edit->pickPhoto();
        delete edit;
        QEventLoop loop;
        QTimer::singleShot(400, &loop, &QEventLoop::quit);
        loop.exec();
        EXPECT_EQ(toast(), QString()) << file;
    }
}

TEST_F(ProductEditTest, ANewProductNeedsAPhotoAnExistingOneDoesNot) {
    ProductEditState edit;
    edit.setName(QStringLiteral("Linen Shirt"));
    EXPECT_FALSE(edit.save());
    EXPECT_EQ(toast(), QStringLiteral("Add a product photo"));
    EXPECT_EQ(Db::count(Db::products), 0u);

    answer(QStringLiteral("shirt.jpg"));
    edit.pickPhoto();
    spinUntil([&] { return !edit.picking(); });
    edit.setSizes(QStringLiteral("S, M"));
    edit.setColors(QStringLiteral("Red"));
    edit.createVariants();
    EXPECT_EQ(edit.variantsHeading(), QStringLiteral("Variants (2)"));
    edit.setRowText(1, QStringLiteral("stock"), QStringLiteral("4"));
    ASSERT_TRUE(edit.save());
    const auto variants = Db::all(Db::variants);
    ASSERT_EQ(variants.size(), 2u);
    EXPECT_EQ(variants[1]["size"], "M");
    EXPECT_EQ(variants[1]["qty"].dump(), "4.0");
    EXPECT_EQ(variants[0]["barcode"], "20000001") << "a generated code";

    // Opened again, with the photo removed: the record is written without one.
    ProductEditState again;
    again.setProductId(1);
    EXPECT_EQ(again.title(), QStringLiteral("Edit Product"));
    EXPECT_EQ(again.variants()->rowCount(), 2);
    again.removePhoto();
    ASSERT_TRUE(again.save());
    EXPECT_FALSE(Db::get(Db::products, 1)->contains("photo"));
}

// The form as the product stood: the HSN of the settings when it has none, a GST rate that is
// none of the choices kept while no choice shows.
TEST_F(ProductEditTest, OpensWithTheProductsFields) {
    fx::shop(R"({"name":"Saree","gst":7,"photo":"AAAA"})", {R"({"qty":2.0,"salePrice":4999.0})"});
    ProductEditState edit;
    edit.setProductId(1);
    EXPECT_EQ(edit.hsn(), QStringLiteral("6109"));
    EXPECT_EQ(edit.gstIndex(), -1);
    EXPECT_EQ(model_rows::row(*edit.variants(), 0).value("mrp").toString(),
              QStringLiteral("4999.0"));
    EXPECT_FALSE(edit.dirty());
    edit.setGstIndex(2);
    EXPECT_EQ(edit.draft().gst(), 5);
    EXPECT_TRUE(edit.dirty());
}

}  // namespace
