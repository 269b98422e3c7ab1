// Shrinking product photos: the sizes that come out, upright pictures from phones that store
// them turned, and bytes that are no picture.
#include "stock/photo.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QPainter>

#include <stdexcept>

namespace {

QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 90);
    return bytes;
}

QByteArray picture(int width, int height, const char* format = "JPG") {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 60));
    return encoded(image, format);
}

// A JPEG whose EXIF says "turn 90° clockwise to show", as phones write a picture taken upright:
// the APP1 segment goes right after the start marker.
QByteArray withOrientation(QByteArray jpeg, quint16 orientation) {
    QByteArray tiff("MM\0*\0\0\0\x08", 8);
    tiff += QByteArray("\0\x01", 2);                    // one entry
    tiff += QByteArray("\x01\x12\0\x03\0\0\0\x01", 8);  // Orientation, SHORT, 1
    tiff += char(orientation >> 8);
    tiff += char(orientation & 0xff);
    tiff += QByteArray("\0\0", 2);
    tiff += QByteArray("\0\0\0\0", 4);  // no next directory
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    const int length = payload.size() + 2;
    QByteArray app1("\xFF\xE1", 2);
    app1 += char(length >> 8);
    app1 += char(length & 0xff);
    app1 += payload;
    jpeg.insert(2, app1);
    return jpeg;
}

QImage decoded(const QString& text) {
    return QImage::fromData(QByteArray::fromBase64(text.toLatin1()), "JPG");
}

struct SizeCase {
    int width, height;
    const char* format;
    int outWidth, outHeight;
};

class ShrinkSizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(ShrinkSizes, GivesAJpegOfAtMost480OnTheLongerSide) {
    const SizeCase c = GetParam();
    const QString text = photo::shrinkPhoto(picture(c.width, c.height, c.format));
    const QByteArray jpeg = QByteArray::fromBase64(text.toLatin1());
    ASSERT_TRUE(jpeg.startsWith("\xFF\xD8")) << "a JPEG";
    EXPECT_EQ(QString::fromLatin1(jpeg.toBase64()), text) << "standard base64 with its fill";
    EXPECT_EQ(decoded(text).size(), QSize(c.outWidth, c.outHeight));
}

INSTANTIATE_TEST_SUITE_P(Photo, ShrinkSizes,
                         ::testing::Values(SizeCase{4000, 3000, "JPG", 480, 360},
                                           SizeCase{3000, 4000, "JPG", 360, 480},
                                           SizeCase{300, 200, "JPG", 300, 200},
                                           SizeCase{10000, 1, "PNG", 480, 1},
                                           SizeCase{1200, 900, "PNG", 480, 360}));

// The stored picture's top half is red: turned clockwise to stand upright, red is at the right.
TEST(Photo, APhoneShotStoredTurnedComesOutUpright) {
    QImage stored(1000, 500, QImage::Format_RGB32);
    stored.fill(Qt::blue);
    QPainter(&stored).fillRect(0, 0, 1000, 250, Qt::red);
    const QImage out = decoded(photo::shrinkPhoto(withOrientation(encoded(stored, "JPG"), 6)));
    ASSERT_EQ(out.size(), QSize(240, 480)) << "shrunk as stored, then turned";
    const QColor right = out.pixelColor(200, 240);
    const QColor left = out.pixelColor(40, 240);
    EXPECT_GT(right.red(), 200);
    EXPECT_LT(right.blue(), 60);
    EXPECT_GT(left.blue(), 200);
    EXPECT_LT(left.red(), 60);
}

TEST(Photo, BytesThatAreNoPictureThrow) {
    for (const QByteArray& bytes :
         {QByteArray(), QByteArray("%PDF-1.4 not a picture"), picture(800, 600).left(40)})
        EXPECT_THROW(photo::shrinkPhoto(bytes), std::runtime_error)
            << bytes.left(10).toHex().data();
}

}  // namespace
