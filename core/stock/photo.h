// Product photos as the product record keeps them: any picture a phone or camera makes, shrunk
// to a small upright JPEG and written as base64 text.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace photo {

// The longest side a stored photo has, and the JPEG quality it is written at.
inline constexpr int kLongestSide = 480;
inline constexpr int kQuality = 65;

// The picture in the bytes (JPEG, PNG or any format Qt's image plugins read; the first frame),
// decoded straight at the size it is shrunk to, turned upright by its EXIF orientation, at most
// 480 px on the longer side and never enlarged: 4000 × 3000 gives 480 × 360, 10000 × 1 gives
// 480 × 1, 300 × 200 stays. Throws std::runtime_error with the decoder's words when the bytes
// are not a picture it can read.
QImage shrunk(const QByteArray& bytes);
// That picture as a JPEG of quality 65 in base64 text (with its "=" fill, no line breaks), as the
// `photo` field of a product holds it. Transparent parts keep the colour their pixels hold.
QString shrinkPhoto(const QByteArray& bytes);

}  // namespace photo
