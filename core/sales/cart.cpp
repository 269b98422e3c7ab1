// The cart's lines and count.
#include "sales/cart.h"

#include <algorithm>
#include <stdexcept>

namespace Cart {

namespace {

// The list lives inside the function, so it is built on the first call and shared by all functions
// here.
std::vector<Line>& current() {
    static std::vector<Line> l;
    return l;
}

void recount() {
    std::int64_t pieces = 0;
    for (const Line& line : current())
        pieces += line.qty;
    count().set(static_cast<int>(pieces));
}

}  // namespace

const std::vector<Line>& lines() {
    return current();
}

void add(const Record& variant, std::int64_t qty) {
    // A missing `id` is read as null, and a variant without a whole-number key is refused before
    // the list changes.
    const auto id = wholeNumber(variant.value("id", Record()));
    if (!id) throw std::logic_error("Cart::add: a variant without its key");
    auto& all = current();
    auto it = std::find_if(all.begin(), all.end(),
                           [&](const Line& line) { return wholeNumber(line.variant["id"]) == id; });
    if (it == all.end()) {
        all.push_back({variant, qty});
    } else {
        // The newer copy replaces the old one while the pieces add up: 2 in the cart plus 3 gives
        // one line of 5.
        it->variant = variant;
        it->qty += qty;
    }
    recount();
}

void clear() {
    current().clear();
    recount();
}

void Count::set(int value) {
    // An unchanged total emits nothing, so clearing an empty cart notifies no one.
    if (value == m_value) return;
    m_value = value;
    emit changed(m_value);
}

Count& count() {
    static Count c;
    return c;
}

}  // namespace Cart
