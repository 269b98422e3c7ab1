// The photo texts and their decoded pictures, shared by every screen. A text is kept once for
// the program's life; decoded pictures are kept within a memory budget, since a big catalogue's
// pictures at every size would not fit otherwise.
#include "home/photo_cache.h"

#include <QBuffer>
#include <QCache>
#include <QHash>
#include <QImageReader>
#include <QMutex>
#include <QMutexLocker>

namespace {

constexpr int kDecodedBudgetKb = 96 * 1024;

struct Store {
    QMutex mutex;                  // the provider decodes on Qt's image threads
    QHash<QString, int> serials;   // photo text → its number
    QHash<int, QByteArray> jpegs;  // number → the JPEG bytes
    QCache<QString, QImage> decoded{kDecodedBudgetKb};  // "n/w×h" → picture, cost in KB
};

Store& store() {
    static Store s;
    return s;
}

QImage decode(const QByteArray& jpeg, const QSize& size) {
    QBuffer buffer;
    buffer.setData(jpeg);
    QImageReader reader(&buffer);
    if (size.isValid() && !size.isEmpty()) {
        const QSize full = reader.size();
        if (full.isValid() && !full.isEmpty()) {
            // Decode just big enough to cover the square, then cut the middle out.
            const QSize cover = full.scaled(size, Qt::KeepAspectRatioByExpanding).boundedTo(full);
            reader.setScaledSize(cover);
            QImage picture = reader.read();
            if (picture.isNull()) return {};
            const QSize cut = size.boundedTo(picture.size());
            return picture.copy((picture.width() - cut.width()) / 2,
                                (picture.height() - cut.height()) / 2, cut.width(), cut.height());
        }
    }
    return reader.read();
}

}  // namespace

namespace Photos {

QString source(const Record& photo) {
    if (!photo.is_string()) return {};
    const QString text = textOf(photo);
    if (text.isEmpty()) return {};
    Store& s = store();
    QMutexLocker lock(&s.mutex);
    auto it = s.serials.constFind(text);
    if (it == s.serials.cend()) {
        const int serial = static_cast<int>(s.serials.size()) + 1;
        it = s.serials.insert(text, serial);
        s.jpegs.insert(serial, QByteArray::fromBase64(text.toLatin1()));
    }
    return QStringLiteral("image://photo/") + QString::number(it.value());
}

QImage image(const QString& id, const QSize& size) {
    Store& s = store();
    const QString key = id + QLatin1Char('/') + QString::number(size.width()) + QLatin1Char('x') +
                        QString::number(size.height());
    QByteArray jpeg;
    {
        QMutexLocker lock(&s.mutex);
        if (const QImage* hit = s.decoded.object(key)) return *hit;
        jpeg = s.jpegs.value(id.toInt());
    }
    if (jpeg.isEmpty()) return {};
    const QImage picture = decode(jpeg, size);
    if (picture.isNull()) return {};
    QMutexLocker lock(&s.mutex);
    const int costKb = static_cast<int>(std::max<qsizetype>(1, picture.sizeInBytes() / 1024));
    s.decoded.insert(key, new QImage(picture), costKb);
    return picture;
}

int knownTexts() {
    Store& s = store();
    QMutexLocker lock(&s.mutex);
    return static_cast<int>(s.serials.size());
}

}  // namespace Photos

QImage PhotoProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize) {
    const QImage picture = Photos::image(id, requestedSize);
    if (size) *size = picture.size();
    return picture;
}
