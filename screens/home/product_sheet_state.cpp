// Product sheet: the chosen variant, its quantity and the cart.
#include "home/product_sheet_state.h"

#include <cmath>

#include <QStringList>

#include "home/photo_cache.h"
#include "kit/shell.h"
#include "sales/cart.h"
#include "ui_text.h"
#include "users/auth.h"

// Holds one product's sheet: its own copy of the item, the chosen variant and a quantity that
// starts at 1. Price and stock are read from the chosen variant, so changed() announces them
// together with the choice. Both ways into the cart need the sale right, which is read once when
// the sheet is made.
ProductSheetState::ProductSheetState(const Catalogue::Item& item, QObject* parent)
    : QObject(parent),
      m_item(item),
      m_photo(Photos::source(item.product.value("photo", Record()))),
      m_canSale(Auth::can(QStringLiteral("sale"))),
      m_chosen(Catalogue::firstChosen(item.variants)) {
    std::vector<ChoiceModel::Choice> chips;
    for (std::size_t i = 0; i < m_item.variants.size(); ++i)
        chips.push_back({Catalogue::variantChip(m_item.variants[i]), QString::number(i),
                         numberField(m_item.variants[i], "qty") <= 0});
    m_chips.setChoices(std::move(chips));
    m_chips.setChosen(QString::number(m_chosen));
}

QString ProductSheetState::name() const {
    return textField(m_item.product, "name");
}

QString ProductSheetState::subline() const {
    QStringList parts;
    for (const char* field : {"brand", "category"}) {
        const QString part = textField(m_item.product, field).trimmed();
        if (!part.isEmpty()) parts.push_back(part);
    }
    return parts.join(QStringLiteral(" · "));
}

// Ignores a position outside the variants. Choosing the current variant again still sets a raised
// quantity back to 1.
void ProductSheetState::setChosen(int chosen) {
    if (chosen < 0 || chosen >= static_cast<int>(m_item.variants.size())) return;
    if (m_chosen == chosen && m_quantity == 1) return;
    m_chosen = chosen;
    m_quantity = 1;
    m_chips.setChosen(QString::number(chosen));
    emit changed();
}

QString ProductSheetState::price() const {
    return ui::money(numberField(m_item.variants.at(m_chosen), "salePrice"));
}

QString ProductSheetState::stockLine() const {
    const double qty = numberField(m_item.variants.at(m_chosen), "qty");
    // Part units are rounded down and negative stock shows as 0: 2.7 becomes 2, -3 becomes 0.
    return Catalogue::stockLine(qty <= 0 ? 0 : std::floor(qty));
}

bool ProductSheetState::outOfStock() const {
    return numberField(m_item.variants.at(m_chosen), "qty") <= 0;
}

void ProductSheetState::lower() {
    if (!canLower()) return;
    --m_quantity;
    emit changed();
}

void ProductSheetState::raise() {
    ++m_quantity;
    emit changed();
}

void ProductSheetState::addToCart() {
    if (!m_canSale) return;
    Cart::add(Catalogue::withProduct(m_item, m_chosen), m_quantity);
    ui::toast(QStringLiteral("Added to the cart"));
}

void ProductSheetState::billNow() {
    if (!m_canSale) return;
    // The cart must be filled before the signal, because openCart() reads its lines while the
    // signal is being handled.
    Cart::add(Catalogue::withProduct(m_item, m_chosen), m_quantity);
    emit billRequested();
}
