// Product photos for the screens: a photo text (base64 JPEG inside the product record) gets a
// short image address once, and the image provider decodes it at the size a screen asks for.
#pragma once

#include <QImage>
#include <QQuickImageProvider>
#include <QSize>
#include <QString>

#include "store/record.h"

namespace Photos {

// "image://photo/<n>" for a non-empty photo text, "" for anything else (no photo).
QString source(const Record& photo);
// The decoded picture of an address from source(), cut to fill `size` when one is given (a
// picture is never decoded larger than asked); a null image when it does not decode.
QImage image(const QString& id, const QSize& size);
// The number of different photo texts seen so far.
int knownTexts();

}  // namespace Photos

// Serves "image://photo/..." to QML; images are decoded off the UI thread and kept decoded.
class PhotoProvider : public QQuickImageProvider {
public:
    PhotoProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};
