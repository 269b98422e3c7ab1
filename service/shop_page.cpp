// The online shop: which products the page offers, and how an order is checked, priced and put
// into the shop's records.
#include "shop_page.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

#include <openssl/evp.h>

#include "store/whole_number.h"

namespace service {

namespace {

// order() repeats these limits as numbers in its error texts, so a change here needs the same
// change there.
constexpr std::size_t maxNameChars = 80;
constexpr std::size_t maxAddressChars = 400;
constexpr std::size_t maxNoteChars = 300;
constexpr std::size_t maxLines = 30;
constexpr std::int64_t maxPiecesPerLine = 20;

// With exceptions turned off, malformed text parses to a discarded value, which is not an object
// either, so broken JSON and JSON of another kind both come back as none.
std::optional<Json> parsed(const std::string& text) {
    Json value = Json::parse(text, nullptr, false);
    if (!value.is_object()) return std::nullopt;
    return value;
}

// A record that is missing, deleted or unreadable comes back as none, so callers handle the three
// cases as one.
std::optional<Json> live(ShopTxn& txn, const std::string& store, std::int64_t id) {
    const auto stored = txn.record(store, id);
    if (!stored || stored->deleted) return std::nullopt;
    return parsed(stored->body);
}

// Reads stored records leniently: a missing field or one of another type is an empty text. field()
// below is the strict counterpart for a customer's request.
std::string text(const Json& record, const char* field) {
    const auto it = record.find(field);
    return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool storeOn(ShopTxn& txn) {
    const auto settings = live(txn, "settings", 0);
    if (!settings) return false;
    // Only the JSON value true opens the shop; a missing field, 1 or "true" leaves it closed.
    const auto it = settings->find("storeOn");
    return it != settings->end() && *it == true;
}

// A sale price the page can offer: a positive finite number.
bool offered(const Json& variant) {
    const auto it = variant.find("salePrice");
    if (it == variant.end() || !it->is_number()) return false;
    const double price = it->get<double>();
    return std::isfinite(price) && price > 0;
}

bool inStock(const Json& variant) {
    const auto it = variant.find("qty");
    return it != variant.end() && it->is_number() && it->get<double>() > 0;
}

// The pieces a customer may order: the stock count, at most the pieces one order may hold; a
// part of a piece in stock still sells one.
std::int64_t piecesLeft(const Json& variant) {
    // Keeps the lookup below valid: a const Json may not be indexed with a key it lacks, and
    // inStock() has made sure that "qty" is there and is a number.
    if (!inStock(variant)) return 0;
    const double count = variant["qty"].get<double>();
    // A count of 0.5 floors to 0 and is raised to 1, 7.9 gives 7 and 500 gives 20. The minimum is
    // taken while the count is still a double, so a huge one cannot overflow the conversion to an
    // integer.
    return std::clamp<std::int64_t>(
        static_cast<std::int64_t>(std::floor(std::min(count, double(maxPiecesPerLine)))), 1,
        maxPiecesPerLine);
}

bool hasPhoto(const Json& product) {
    return !text(product, "photo").empty();
}

// The digest is taken over the base64 text as stored, not over the decoded picture. restock() and
// photo() must both use this function, or the versions listed on the page would not match those of
// the photos sent.
std::string versionOf(const std::string& photo) {
    return digestOf(photo);
}

std::optional<std::string> decodeBase64(const std::string& text) {
    if (text.empty() || text.size() % 4 != 0) return std::nullopt;
    // Each group of four characters decodes to three bytes, and the decoder writes full groups, so
    // the buffer needs this size even when the text ends in fill.
    std::string out(text.size() / 4 * 3, '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(text.data()),
                                  static_cast<int>(text.size()));
    if (n < 0) return std::nullopt;
    // The block decoder counts the "=" fill as zero bytes.
    std::size_t size = static_cast<std::size_t>(n);
    // A last group ending in "==" still counts as 3 bytes in n but holds 1 real one, and a single
    // "=" leaves 2. Without the cut the picture would end in stray zero bytes.
    if (text.ends_with("=="))
        size -= 2;
    else if (text.ends_with("="))
        size -= 1;
    out.resize(size);
    return out;
}

// Texts typed by customers: trimmed, with line breaks kept only where a field may have them and
// every other control character dropped.
std::string cleanText(const std::string& in, bool multiline) {
    std::string out;
    for (const char c : in) {
        // Bytes of UTF-8 characters beyond ASCII would be negative in a signed char and fail the
        // 0x20 test below, so names in other scripts would be lost without this cast.
        const auto u = static_cast<unsigned char>(c);
        if (u == '\n' && multiline)
            out += c;
        else if (u == '\t' || u == '\n' || u == '\r')
            out += ' ';
        else if (u >= 0x20 && u != 0x7f)
            out += c;
    }
    // A Windows line break in a multiline field has become a space and "\n" by now, and both are
    // trimmed at the ends. A text of nothing but blanks comes out empty, so order() treats it as
    // not filled in.
    const auto first = out.find_first_not_of(" \n");
    if (first == std::string::npos) return {};
    const auto last = out.find_last_not_of(" \n");
    return out.substr(first, last - first + 1);
}

// Reads a field of the customer's request: absent and null both count as empty, while any other
// type is refused with an ApiError that order() turns into its answer.
std::string field(const Json& body, const char* name) {
    const auto it = body.find(name);
    if (it == body.end() || it->is_null()) return {};
    if (!it->is_string()) throw ApiError(400, std::string(name) + " must be a text.");
    return it->get<std::string>();
}

// An Indian mobile number as ten digits: spaces and dashes are allowed, and +91, 91 or 0 before
// the number.
std::optional<std::string> mobileNumber(const std::string& typed) {
    std::string digits;
    // A plus is accepted only as the first character that is not a space, so "+91" passes while
    // "9+1", "-+91" and "++91" are refused, as is a letter or bracket anywhere.
    for (std::size_t i = 0; i < typed.size(); ++i) {
        const char c = typed[i];
        if (c >= '0' && c <= '9')
            digits += c;
        else if (c == '+' && digits.empty() && i == typed.find_first_not_of(' '))
            continue;
        else if (c != ' ' && c != '-')
            return std::nullopt;
    }
    // The length decides whether 91 is a prefix: twelve digits lose it, while a ten-digit number
    // that itself begins with 91 stays whole. Both a 0 and 91 in front make thirteen digits, which
    // no rule shortens, so that is refused.
    if (digits.size() == 12 && digits.starts_with("91")) digits.erase(0, 2);
    if (digits.size() == 11 && digits.starts_with("0")) digits.erase(0, 1);
    if (digits.size() != 10 || digits[0] < '6') return std::nullopt;
    return digits;
}

// A local date-time with milliseconds and no zone, the form of the records' moments.
std::string moment() {
    // Seconds and milliseconds both come from this one reading; two readings could fall on either
    // side of a second and give a moment that never was.
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    std::tm local{};
    // Orders can be taken on several threads at once, and plain localtime would share one buffer
    // between them. The zone is the one the process runs in.
    localtime_r(&seconds, &local);
    char buffer[40];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%S", &local);
    char full[48];
    std::snprintf(full, sizeof full, "%s.%03d", buffer, static_cast<int>(millis));
    return full;
}

// Rupees rounded to paise, half away from zero; whole amounts stay whole numbers.
Json money(double amount, bool whole) {
    // Three pieces at 250 give the integer 750, not 750.0. With a fractional price of 0.1, three
    // pieces add up to 0.30000000000000004, which the rounding below brings back to 0.3.
    if (whole) return static_cast<std::int64_t>(std::llround(amount));
    return std::round(amount * 100.0) / 100.0;
}

ApiResponse ok(Json reply) {
    reply["ok"] = true;
    return {200, reply.dump()};
}

}  // namespace

// The worker thread runs work() as soon as m_worker is initialised. Members are initialised in the
// order the class declares them, so whatever work() uses, such as m_mutex, m_wake and m_due, has
// to be declared before m_worker.
ShopPage::ShopPage(Storage& storage, Rebuild rebuild, std::size_t photoBudgetBytes)
    : m_storage(storage),
      m_rebuild(rebuild),
      // Every placed order counts: 10 an hour from one address, 30 from one network to one shop.
      // There is no limit for the whole shop, since customers elsewhere must not be shut out by it.
      m_orders(10, 30, std::chrono::hours(1), [] { return std::chrono::steady_clock::now(); }),
      m_photos(photoBudgetBytes),
      m_worker([this] { work(); }) {}

ShopPage::~ShopPage() {
    {
        // The flag is set under the mutex so that the worker cannot test it, miss the change and
        // then go to sleep after the notification has passed.
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    // A rebuild already running is finished first, since the worker looks at the flag only between
    // rebuilds.
    m_worker.join();
}

// Applies the changes after shelf.seq to the shelf and tells whether the page would look
// different. The caller must hold the mutex of the Building that owns the shelf.
bool ShopPage::restock(Shelf& shelf, ShopTxn& txn, std::int64_t seq) {
    // Each changed record in its latest state; on the first look, every record there is.
    const std::int64_t since = std::max<std::int64_t>(shelf.seq, 0);
    // A negative seq marks a shelf that was never filled. It counts as changed even if the shop
    // has no records at all, so that a first page gets built.
    bool shown = shelf.seq < 0;
    for (const auto& change : txn.changesOf("settings", since)) {
        const auto settings = change.deleted ? std::nullopt : parsed(change.body);
        // Deleted or unreadable settings keep these defaults: the shop is closed and its details
        // are empty.
        bool open = false;
        Json about = Json::object();
        if (settings) {
            const auto on = settings->find("storeOn");
            open = on != settings->end() && *on == true;
            about["name"] = text(*settings, "shopName");
            about["phone"] = text(*settings, "phone");
            about["city"] = text(*settings, "city");
            // Customers can tell the shop of their order on WhatsApp when its number is a
            // mobile one.
            if (const auto mobile = mobileNumber(text(*settings, "phone")))
                about["whatsapp"] = "91" + *mobile;
        }
        shown = shown || open != shelf.open || about != shelf.about;
        shelf.open = open;
        shelf.about = std::move(about);
    }
    for (const auto& change : txn.changesOf("products", since)) {
        const auto p = change.deleted ? std::nullopt : parsed(change.body);
        if (!p) {
            // The erase stands first on purpose: with `shown` in front, the short circuit would
            // skip it once anything had changed, and the deleted product would stay on the shelf.
            shown = shelf.products.erase(change.id) > 0 || shown;
            continue;
        }
        // The shelf keeps only the photo's digest; photo() reads the picture itself from the
        // record when it is asked for.
        Shelf::Product fresh{text(*p, "name"), text(*p, "category"), text(*p, "brand"),
                             hasPhoto(*p) ? versionOf(text(*p, "photo")) : std::string()};
        // A new product starts as an empty entry here. One without name, category, brand and photo
        // compares equal and reports no change, which fits build(), since it leaves out products
        // without a photo.
        Shelf::Product& product = shelf.products[change.id];
        shown = shown || product.name != fresh.name || product.category != fresh.category ||
                product.brand != fresh.brand || product.photo != fresh.photo;
        product = std::move(fresh);
    }
    for (const auto& change : txn.changesOf("variants", since)) {
        const auto v = change.deleted ? std::nullopt : parsed(change.body);
        // A variant that has no usable price or names no product is treated like a deleted one and
        // leaves the shelf.
        const auto productId =
            v && offered(*v) ? wholeNumber(v->value("productId", Json())) : std::nullopt;
        if (!productId) {
            // As with products, the erase has to run whatever `shown` already is.
            shown = shelf.variants.erase(change.id) > 0 || shown;
            continue;
        }
        Json line = Json::object();
        line["id"] = change.id;
        line["size"] = text(*v, "size");
        line["color"] = text(*v, "color");
        // The price is copied as the JSON value it is, so a whole price stays an integer on the
        // page.
        line["price"] = (*v)["salePrice"];
        line["inStock"] = inStock(*v);
        // This is the capped count: stock going from 50 to 45 gives 20 both times, so the line
        // stays equal and the page is kept.
        line["left"] = piecesLeft(*v);
        const auto known = shelf.variants.find(change.id);
        // The product id is compared on its own because it is not part of the line; a variant
        // moved to another product changes the page although its line is the same.
        shown = shown || known == shelf.variants.end() || known->second.productId != *productId ||
                known->second.line != line;
        shelf.variants[change.id] = {*productId, std::move(line)};
    }
    shelf.seq = seq;
    return shown;
}

// Works from the shelf alone, without touching the storage. The photo versions it collects cover
// exactly the products it lists, and photo() relies on that to serve nothing else.
ShopPage::Catalogue ShopPage::build(const Shelf& shelf) {
    Catalogue fresh;
    fresh.seq = shelf.seq;
    auto photoVersions = std::make_shared<std::map<std::int64_t, std::string>>();
    Json page = Json::object();
    page["ok"] = true;
    page["open"] = shelf.open;
    page["shop"] = shelf.about;
    Json products = Json::array();
    // A closed shop gets an empty product list and no photo versions, so its photos stop being
    // served together with its products.
    if (shelf.open) {
        // A missing entry starts as a null Json, which push_back turns into an array.
        std::map<std::int64_t, Json> variantsOf;
        for (const auto& [id, variant] : shelf.variants)
            variantsOf[variant.productId].push_back(variant.line);
        // Newest products first.
        for (auto it = shelf.products.rbegin(); it != shelf.products.rend(); ++it) {
            const auto found = variantsOf.find(it->first);
            // A product is listed only with a photo and at least one variant on the shelf. A
            // sold-out variant still counts, since its line says so through "inStock".
            if (found == variantsOf.end() || it->second.photo.empty()) continue;
            (*photoVersions)[it->first] = it->second.photo;
            Json product = Json::object();
            product["id"] = it->first;
            product["name"] = it->second.name;
            product["category"] = it->second.category;
            product["brand"] = it->second.brand;
            product["photo"] = it->second.photo;
            product["variants"] = std::move(found->second);
            products.push_back(std::move(product));
        }
    }
    page["products"] = std::move(products);
    fresh.body = EncodedBody::of(page.dump());
    fresh.photoVersions = std::move(photoVersions);
    return fresh;
}

std::int64_t ShopPage::lastChange(ShopTxn& txn) {
    // The page shows only these stores: bills, orders and the rest leave it as it is.
    std::int64_t seq = 0;
    // These must be the stores that restock() reads. One read there but missing here could change
    // without the page ever being found out of date.
    for (const char* store : {"settings", "products", "variants"})
        seq = std::max(seq, txn.lastChangeOf(store));
    return seq;
}

// Two locks are used here: the shop's Building mutex for the whole build, and m_mutex only for
// short looks into the maps, so ready pages are served meanwhile. m_mutex may be taken while a
// Building is locked, never the other way round, or two threads could block each other.
void ShopPage::bringUpToDate(const std::string& shop, ShopTxn& txn, std::int64_t seq) {
    std::shared_ptr<Building> building;
    {
        std::lock_guard lock(m_mutex);
        auto& slot = m_building[shop];
        if (!slot) slot = std::make_shared<Building>();
        building = slot;
    }
    // One build of a shop's page at a time; the pages of other shops go on meanwhile.
    std::lock_guard build(building->mutex);
    // Another thread may have done the work while this one waited for the mutex; it published the
    // page before letting go. The test also keeps a transaction that sees an older state from
    // putting an older page back.
    if (building->shelf.seq >= seq) return;
    const bool shown = restock(building->shelf, txn, seq);
    std::shared_ptr<const Catalogue> previous;
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_catalogues.find(shop);
        if (it != m_catalogues.end()) previous = it->second;
    }
    // A change the page does not show (a stock count that stays above what one may order, a
    // setting of the shop's own) keeps the page and its tag, so browsers keep their copy.
    auto fresh = std::make_shared<Catalogue>(shown || !previous ? ShopPage::build(building->shelf)
                                                                : *previous);
    // The number moves on even when the content is the same; otherwise current() would find the
    // page behind at each look and schedule a rebuild again.
    fresh->seq = seq;
    std::lock_guard lock(m_mutex);
    // The page is replaced as a whole and never altered once published, so a request still holding
    // the old pointer goes on reading a consistent page.
    m_catalogues[shop] = std::move(fresh);
}

// Gives the shop's page in `out`, or returns false when the storage does not have the shop. Only
// the first look waits for a build.
bool ShopPage::current(const std::string& shop, std::shared_ptr<const Catalogue>& out) {
    // Only reads: the page is served beside the shop's syncs, never after them.
    return m_storage.readShop(shop, [&](ShopTxn& txn) {
        const std::int64_t seq = lastChange(txn);
        {
            std::lock_guard lock(m_mutex);
            const auto it = m_catalogues.find(shop);
            if (it != m_catalogues.end()) {
                // A page that is behind is still handed out; the rebuild is only scheduled, so
                // this request does not wait and a later one sees the change.
                out = it->second;
                // A change that no sync of this process announced: another process took it.
                if (out->seq < seq) schedule(shop, false);
                return;
            }
        }
        bringUpToDate(shop, txn, seq);
        std::lock_guard lock(m_mutex);
        out = m_catalogues[shop];
    });
}

void ShopPage::changed(const std::string& shop) {
    {
        std::lock_guard lock(m_mutex);
        // A shop whose page nobody has looked at since the start is built at its first look:
        // shops that never open their online shop cost nothing here.
        if (!m_catalogues.contains(shop)) return;
        // Several changes in a row are gathered into one rebuild, because each pushes the due time
        // back. current() passes false instead, so that frequent visits cannot delay the rebuild
        // they ask for.
        schedule(shop, true);
    }
    m_wake.notify_all();
}

// The caller must hold m_mutex. If quiet were 2 seconds and latest 10, a change at second 0 would
// be due at 2 and another at second 1 would move that to 3; with a change each second the rebuild
// would still come at 10, counted from the first.
void ShopPage::schedule(const std::string& shop, bool postpone) {
    const auto now = std::chrono::steady_clock::now();
    const auto [it, added] = m_due.try_emplace(shop, Due{now, now + m_rebuild.quiet});
    if (!added && postpone)
        it->second.at = std::min(now + m_rebuild.quiet, it->second.first + m_rebuild.latest);
    // The worker may be sleeping without a time limit because nothing was due, so a new entry has
    // to wake it.
    if (added) m_wake.notify_all();
}

// Holds m_mutex except while it sleeps or builds. After each wake it starts again from the top,
// since the list or the stop flag may have changed, which also makes spurious wakes harmless.
void ShopPage::work() {
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        if (m_due.empty()) {
            m_wake.wait(lock);
            continue;
        }
        auto next = m_due.begin();
        for (auto it = m_due.begin(); it != m_due.end(); ++it)
            if (it->second.at < next->second.at) next = it;
        if (std::chrono::steady_clock::now() < next->second.at) {
            m_wake.wait_until(lock, next->second.at);
            continue;
        }
        // A copy, because the key it comes from goes away with the erase.
        const std::string shop = next->first;
        // The entry goes before the build, not after it: a change that arrives during the build
        // then makes a new entry and gets a rebuild of its own instead of being erased with this
        // one.
        m_due.erase(next);
        // bringUpToDate() locks m_mutex itself, and requests need it while the build runs.
        lock.unlock();
        // An exception leaving the thread's function would end the whole process.
        try {
            m_storage.readShop(shop,
                               [&](ShopTxn& txn) { bringUpToDate(shop, txn, lastChange(txn)); });
        } catch (const std::exception&) {
            // The storage failed for now; the next change or look at the page asks again.
        }
        lock.lock();
    }
}

CatalogueAnswer ShopPage::catalogue(const std::string& shop) {
    try {
        std::shared_ptr<const Catalogue> c;
        if (!current(shop, c))
            return {nullptr, {404, errorBody("This shop has no online shop here.")}};
        return {c->body, {}};
    } catch (const StorageError&) {
        return {nullptr, {503, errorBody("The shop could not be loaded. Try again in a minute.")}};
    }
}

// None covers an unknown shop, a product the page does not list, a photo that does not decode and
// a failing storage; the route answers 404 to each.
std::optional<Photo> ShopPage::photo(const std::string& shop, std::int64_t productId,
                                     PhotoSize size) {
    // The key is made from the photo's digest, so a changed photo gets a new key and its old entry
    // can never be sent in its place.
    const auto keyOf = [size](const std::string& version) {
        return version + (size == PhotoSize::Small ? ":small" : ":large");
    };
    try {
        std::shared_ptr<const Catalogue> c;
        if (!current(shop, c)) return std::nullopt;
        const auto listed = c->photoVersions->find(productId);
        if (listed == c->photoVersions->end()) return std::nullopt;
        if (auto kept = m_photos.find(keyOf(listed->second))) return Photo{kept, listed->second};
        std::optional<Photo> out;
        m_storage.readShop(shop, [&](ShopTxn& txn) {
            // This is a second read, after the one in current(), so the product may have been
            // deleted in between; `out` then stays empty.
            const auto product = live(txn, "products", productId);
            if (!product) return;
            const std::string text64 = text(*product, "photo");
            const auto jpeg = decodeBase64(text64);
            if (jpeg) {
                // The record may hold a newer photo than the page lists: it is the one sent.
                const std::string version = versionOf(text64);
                auto bytes = std::make_shared<const std::string>(photoAt(*jpeg, size));
                m_photos.put(keyOf(version), bytes);
                // The version returned is that of the bytes sent. The route allows long caching
                // only when the address names this same version, so a newer photo sent for an
                // older address is kept only briefly.
                out = Photo{std::move(bytes), version};
            }
        });
        return out;
    } catch (const StorageError&) {
        return std::nullopt;
    }
}

// Checks that need no storage come first, so a mistyped form uses up no try and opens no
// transaction. Refusals are thrown as ApiError and become the answer at the end; those inside the
// transaction come before its single write.
ApiResponse ShopPage::order(const std::string& shop, const std::string& requestBody,
                            const std::string& client) {
    try {
        const Json body = parseObject(requestBody);
        const std::string name = cleanText(field(body, "name"), false);
        const std::string phoneTyped = cleanText(field(body, "phone"), false);
        const std::string address = cleanText(field(body, "address"), true);
        const std::string note = cleanText(field(body, "note"), true);
        if (name.empty()) throw ApiError(400, "Enter your name.");
        if (characters(name) > maxNameChars)
            throw ApiError(400, "The name is too long (80 characters at most).");
        const auto phone = mobileNumber(phoneTyped);
        if (!phone) throw ApiError(400, "Enter a 10-digit mobile number.");
        if (address.empty()) throw ApiError(400, "Enter the delivery address.");
        if (characters(address) > maxAddressChars)
            throw ApiError(400, "The address is too long (400 characters at most).");
        if (characters(note) > maxNoteChars)
            throw ApiError(400, "The note is too long (300 characters at most).");

        const auto items = body.find("items");
        if (items == body.end() || !items->is_array() || items->empty())
            throw ApiError(400, "Your cart is empty.");
        // Lines are counted before repeated variants are merged, which also bounds the nested
        // searches below to 30 entries each.
        if (items->size() > maxLines)
            throw ApiError(400, "An order can have at most 30 different items.");
        // Wanted pieces per variant, in the order the customer added them.
        std::vector<std::pair<std::int64_t, std::int64_t>> wanted;
        for (const Json& item : *items) {
            if (!item.is_object()) throw ApiError(400, "The cart is not valid.");
            // A missing "variantId" is read as null instead of throwing. The object test above has
            // to come first, since value() throws on anything else.
            const auto id = wholeNumber(item.value("variantId", Json()));
            const auto qty = wholeNumber(item.value("qty", Json()));
            if (!id) throw ApiError(400, "The cart is not valid.");
            if (!qty || *qty < 1) throw ApiError(400, "Each item needs a quantity of 1 or more.");
            bool merged = false;
            for (auto& [known, pieces] : wanted)
                if (known == *id) {
                    // With 15 pieces known and a million more asked for, this adds 21 and gives
                    // 36, which the check below refuses just as it would the true sum. 12 and 8
                    // give 20 and pass.
                    pieces += std::min(*qty, maxPiecesPerLine + 1);
                    merged = true;
                }
            if (!merged) wanted.emplace_back(*id, *qty);
            // Checked as lines come in, so that adding up huge quantities cannot wrap around.
            for (const auto& [known, pieces] : wanted)
                if (pieces > maxPiecesPerLine)
                    throw ApiError(400, "You can order at most 20 pieces of one item.");
        }

        // The shop is part of the network's key, so orders at one shop do not use up the network's
        // allowance at another. The address is passed alone and counts across shops.
        const std::string network = networkOf(client) + '\n' + shop;
        if (!m_orders.take(client, network))
            throw ApiError(429, "Too many orders from this connection. Try again in an hour.");
        // Only a placed order counts; whatever stops it below gives its try back.
        struct Refund {
            // The references stay valid until the destructor runs, because `network` is declared
            // before `refund` and so is destroyed after it, also when an exception unwinds.
            AttemptLimiter& limiter;
            const std::string& client;
            const std::string& network;
            bool placed = false;
            ~Refund() {
                if (!placed) limiter.giveBack(client, network);
            }
        } refund{m_orders, client, network};

        std::int64_t key = 0;
        Json total;
        // Only variant ids and quantities come from the request; names, prices and stock are read
        // from the records here, so a page loaded earlier cannot bring in an old price.
        const bool found = m_storage.inShop(shop, [&](ShopTxn& txn) {
            if (!storeOn(txn))
                throw ApiError(403, "The online shop is closed right now. Try again later.");
            Json lines = Json::array();
            double sum = 0;
            bool whole = true;
            for (const auto& [id, pieces] : wanted) {
                const auto variant = live(txn, "variants", id);
                const auto productId =
                    variant ? wholeNumber(variant->value("productId", Json())) : std::nullopt;
                const auto product =
                    productId ? live(txn, "products", *productId) : std::optional<Json>();
                // These are the page's own conditions, tested again because the records may have
                // changed since it was loaded. The missing records are tested first, as the later
                // tests dereference them.
                if (!variant || !product || !offered(*variant) || !hasPhoto(*product))
                    throw ApiError(409,
                                   "An item in your cart is no longer sold online. Reload the "
                                   "page and choose again.");
                const std::string title = text(*product, "name");
                const std::string size = text(*variant, "size");
                const std::string color = text(*variant, "color");
                const std::string item =
                    title + (size.empty() ? "" : " " + size) + (color.empty() ? "" : " " + color);
                const std::int64_t left = piecesLeft(*variant);
                if (left == 0)
                    throw ApiError(409,
                                   "Sorry, " + item + " is sold out. Remove it from the cart.");
                // At most 20 pieces get this far, so this can only happen when `left` is below 20,
                // and the message then names the stock itself and not the cap.
                if (pieces > left)
                    throw ApiError(409, "Sorry, only " + std::to_string(left) + " of " + item +
                                            (left == 1 ? " is" : " are") +
                                            " left. Change the quantity in the cart.");
                const Json& price = (*variant)["salePrice"];
                // One fractional price makes the whole total fractional: two pieces at 250 and one
                // at 99.5 give 599.5, while the two alone give the integer 500.
                whole = whole && price.is_number_integer();
                sum += price.get<double>() * static_cast<double>(pieces);
                Json line = Json::object();
                line["variantId"] = id;
                // Name, size, colour and price are copied into the order, so later edits of the
                // product do not alter what was ordered.
                line["name"] = title;
                line["size"] = size;
                line["color"] = color;
                line["qty"] = pieces;
                line["price"] = price;
                lines.push_back(std::move(line));
            }
            total = money(sum, whole);
            // A device may have written the highest key there is: never wrap around onto an
            // earlier order.
            if (__builtin_add_overflow(txn.highestKey("orders"), 1, &key))
                throw ApiError(503,
                               "The online shop cannot take orders right now. Please call "
                               "the shop.");
            Json record = Json::object();
            record["status"] = "new";
            record["at"] = moment();
            record["name"] = name;
            record["phone"] = *phone;
            record["address"] = address;
            record["note"] = note;
            record["items"] = std::move(lines);
            record["total"] = total;
            // The order is the one record written. The variants' stock is checked above but not
            // lowered here.
            txn.write("orders", key, record.dump());
        });
        if (!found) throw ApiError(404, "This shop has no online shop here.");
        // Set only once the transaction has returned and the shop was found; any earlier exit lets
        // Refund give the try back.
        refund.placed = true;
        Json reply = Json::object();
        // With 41 as the highest key so far, the new order is stored under 42 and the customer
        // sees "W-42".
        reply["order"] = "W-" + std::to_string(key);
        reply["total"] = total;
        return ok(std::move(reply));
    } catch (const ApiError& e) {
        return {e.status(), errorBody(e.what())};
    } catch (const Json::exception&) {
        return {400, errorBody("The order is not valid.")};
    } catch (const StorageError&) {
        return {503, errorBody("The order could not be saved. Try again in a minute.")};
    }
}

}  // namespace service
