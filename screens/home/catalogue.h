// The home catalogue's rules without widgets: grouping variants into items, the filter, the
// grid's columns, the card lines, and the menu with the entries this user may open.
#pragma once

#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

#include "store/record.h"

namespace Catalogue {

// A product with its variants in read order. The variants do not carry the product: a photo
// copied into every variant of a big catalogue costs more than the rest of the load.
struct Item {
    Record product;
    std::vector<Record> variants;
    double stock = 0;        // the variants' qty summed, missing as 0
    double lowestPrice = 0;  // the smallest salePrice, missing as 0
    bool onePrice = true;    // every variant priced as the first
    QString searchText;      // name, brand and category lower-cased, for the filter
    QStringList barcodes;    // the variants' barcodes lower-cased
};

// Groups the variants (by key) under their products (each with `id`); products without
// variants and variants without a product are left out. Sorted by lower-cased name.
// The records are moved into the items: a big catalogue's photos are not copied.
std::vector<Item> group(std::vector<Record> products, std::vector<Record> variants);

// The products (without their photos) with their variants, read from the store and grouped.
std::vector<Item> read();
// read() ahead of the first home screen, on the thread that opens the store at program start,
// while the login screen shows; nothing when the read fails.
void readAhead();
// What readAhead() read, once, and only while products and variants are as they were then.
std::optional<std::vector<Item>> takeReadAhead();

// A variant as the cart keeps it: with its product under `product`.
Record withProduct(const Item& item, int variant);

// The trimmed non-empty categories, each once, in character-code order.
QStringList categories(const std::vector<Item>& items);

// The positions of the items the search text and category ("" for all) keep.
std::vector<int> filter(const std::vector<Item>& items, const QString& search,
                        const QString& category);

// The item and variant whose whole barcode is this code (trimmed, any case), as the search
// matches it; none for a part of a code.
struct Found {
    int item = 0;
    int variant = 0;
};
std::optional<Found> byBarcode(const std::vector<Item>& items, const QString& code);

// The grid's columns for a screen width: the body is at most 980 wide, 190 per card, 2..5.
int columns(double width);

// The catalogue grid's sizes for a screen width, in one place for the state and the screen:
// the columns above, and on wider screens as many more as keep a card at most 240 wide, in a
// centred body of at most 1760.
struct Grid {
    double bodyWidth = 0;   // the centred column that holds the header and the cards
    double sideMargin = 0;  // from the screen's edge to the first card
    int columns = 2;
    double cellWidth = 0;
    double cellHeight = 0;  // the photo a bit taller than wide, with the card's three lines
};
Grid grid(double width);

// "Out of stock", "3 in stock", "2.5 in stock".
QString stockLine(double stock);
// ₹499.00, or "from ₹499.00" when the variants differ in price.
QString priceLine(const Item& item);
// A variant chip: "M · Red  (3)", "Standard  (0)".
QString variantChip(const Record& variant);
// The variant the sheet opens with: the first in stock, else the first.
int firstChosen(const std::vector<Record>& variants);

// One row of the menu table.
struct Entry {
    const char* key;         // the entry's id: what the screens ask to open, never a label
    const char* permission;  // "admin" is met only by admins and the owner
    const char* label;
    const char* icon;
    const char* screen;
    bool quick;                  // one of the bottom bar's candidates
    const char* kind = nullptr;  // the expenses screen's list: "expense" or "general"
};
const std::vector<Entry>& menu();
// The entry of this id, nullptr for none.
const Entry* entry(const QString& key);
// Whether the current user may open the entry.
bool visible(const Entry& entry);
// The entries the current user sees, in table order.
std::vector<const Entry*> visibleMenu();
// The bottom bar's entries after "Home": none unless at least two quick entries are open.
std::vector<const Entry*> bottomBar();

}  // namespace Catalogue
