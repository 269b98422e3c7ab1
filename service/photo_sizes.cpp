/*
 * Scales JPEG photos down and keeps the results within a byte budget. photoAt works on its
 * arguments alone, while PhotoCache guards its map, its list of uses and its byte count with one
 * mutex. Renditions are held by shared pointer, so one that is dropped lives on while a caller
 * still holds it.
 */
#include "photo_sizes.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

namespace service {

std::string photoAt(const std::string& jpeg, PhotoSize size) {
    QByteArray bytes = QByteArray::fromRawData(jpeg.data(), static_cast<qsizetype>(jpeg.size()));
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    QImageReader reader(&in, "jpeg");
    const QSize full = reader.size();
    if (!full.isValid()) return jpeg;
    const int shorter = std::min(full.width(), full.height());
    const int longer = std::max(full.width(), full.height());
    // A 4000x3000 photo becomes 427x320 as Small (320/3000) and 960x720 as Large (960/4000).
    const double scale =
        size == PhotoSize::Small ? double(smallSide) / shorter : double(largeSide) / longer;
    if (scale >= 1) return jpeg;
    // The decoder scales as it decodes, so a large photo is never decoded whole.
    reader.setScaledSize(QSize(std::max(1, int(full.width() * scale + 0.5)),
                               std::max(1, int(full.height() * scale + 0.5))));
    const QImage image = reader.read();
    if (image.isNull()) return jpeg;
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPEG", 72) || out.size() >= bytes.size()) return jpeg;
    return out.toStdString();
}

std::shared_ptr<const std::string> PhotoCache::find(const std::string& key) {
    std::lock_guard lock(m_mutex);
    const auto it = m_entries.find(key);
    if (it == m_entries.end()) return nullptr;
    // splice moves the list node itself, so the iterator stored in the entry stays valid.
    m_uses.splice(m_uses.begin(), m_uses, it->second.use);
    return it->second.bytes;
}

void PhotoCache::put(const std::string& key, std::shared_ptr<const std::string> bytes) {
    std::lock_guard lock(m_mutex);
    // The first rendition stored under a key stays. One above the whole budget is refused, since
    // making room for it would empty the cache.
    if (m_entries.contains(key) || bytes->size() > m_budget) return;
    m_uses.push_front(key);
    m_bytes += bytes->size();
    m_entries[key] = {std::move(bytes), m_uses.begin()};
    // The newest entry fits the budget by itself, so the loop ends before reaching it.
    while (m_bytes > m_budget) {
        const auto last = m_entries.find(m_uses.back());
        m_bytes -= last->second.bytes->size();
        m_entries.erase(last);
        m_uses.pop_back();
    }
}

}  // namespace service
