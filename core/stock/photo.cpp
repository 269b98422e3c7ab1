// Shrinking product photos: the decoder is asked for the target size, so a 12-megapixel phone
// picture is never held at full size.
#include "stock/photo.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

namespace photo {

QImage shrunk(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Phones store a picture as the sensor saw it and say how to turn it in EXIF.
    reader.setAutoTransform(true);
    // The size as stored, before the turn: the scaled size is asked in the same terms.
    const QSize full = reader.size();
    if (full.isValid() && !full.isEmpty()) {
        const double scale =
            std::min(1.0, double(kLongestSide) / std::max(full.width(), full.height()));
        if (scale < 1)
            reader.setScaledSize(
                QSize(std::max(1, static_cast<int>(std::lround(full.width() * scale))),
                      std::max(1, static_cast<int>(std::lround(full.height() * scale)))));
    }
    QImage picture = reader.read();
    if (picture.isNull()) throw std::runtime_error(reader.errorString().toStdString());
    // A decoder that cannot scale while it reads gives the full picture.
    if (std::max(picture.width(), picture.height()) > kLongestSide)
        picture = picture.height() > picture.width()
                      ? picture.scaledToHeight(kLongestSide, Qt::SmoothTransformation)
                      : picture.scaledToWidth(kLongestSide, Qt::SmoothTransformation);
    return picture;
}

QString shrinkPhoto(const QByteArray& bytes) {
    // Dropping alpha this way keeps each pixel's own colour, as the stored photos always had.
    const QImage picture = shrunk(bytes).convertToFormat(QImage::Format_RGB32);
    QByteArray jpeg;
    QBuffer out(&jpeg);
    out.open(QIODevice::WriteOnly);
    QImageWriter writer(&out, "jpeg");
    writer.setQuality(kQuality);
    if (!writer.write(picture)) throw std::runtime_error(writer.errorString().toStdString());
    return QString::fromLatin1(jpeg.toBase64());
}

}  // namespace photo
