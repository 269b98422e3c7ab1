// Product photos at the sizes the shop page shows them: a small one for the list's cards and a
// large one for the product's own view, each made once per photo and kept while it is used.
#pragma once

#include <cstddef>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace service {

enum class PhotoSize { Small, Large };

// The small rendition's shorter side: a card is a square that the photo
// fills, so its shorter side must cover the card.
inline constexpr int smallSide = 320;
// The large rendition's longer side.
inline constexpr int largeSide = 960;

// The JPEG at that size; a photo that is small enough already, or that does not decode, is
// given back as it is, so a rendition is never larger or worse than the photo.
std::string photoAt(const std::string& jpeg, PhotoSize size);

// Renditions by photo version and size, the least recently used dropped beyond a byte budget.
// Safe to use from many threads.
class PhotoCache {
public:
    explicit PhotoCache(std::size_t budgetBytes) : m_budget(budgetBytes) {}
    std::shared_ptr<const std::string> find(const std::string& key);
    void put(const std::string& key, std::shared_ptr<const std::string> bytes);

private:
    struct Entry {
        std::shared_ptr<const std::string> bytes;
        std::list<std::string>::iterator use;
    };
    std::mutex m_mutex;
    std::size_t m_budget;
    std::size_t m_bytes = 0;
    std::map<std::string, Entry> m_entries;
    std::list<std::string> m_uses;  // most recent first
};

}  // namespace service
