// The cart: one line per variant in the order first added, and its observable piece count.
#include "sales/cart.h"

#include <QSignalSpy>

#include "test_support.h"

using fx::json;

TEST(CartTest, MergesByVariantKeepsOrderAndCountsPieces) {
    Cart::clear();
    QSignalSpy changes(&Cart::count(), &Cart::Count::changed);
    Cart::add(json(R"({"id": 7, "qty": 3, "product": {"id": 1, "name": "Shirt"}})"), 1);
    Cart::add(json(R"({"id": 9, "qty": 1, "product": {"id": 1, "name": "Shirt"}})"), 2);
    Cart::add(json(R"({"id": 7, "qty": 2, "product": {"id": 1, "name": "Shirt"}})"), 1);
    ASSERT_EQ(Cart::lines().size(), 2u);
    EXPECT_EQ(Cart::lines()[0].variant["id"], 7);
    EXPECT_EQ(Cart::lines()[0].qty, 2);
    EXPECT_EQ(Cart::lines()[0].variant["qty"], 2);  // the newer copy of the variant
    EXPECT_EQ(Cart::lines()[1].qty, 2);
    EXPECT_EQ(Cart::count().value(), 4);
    EXPECT_EQ(changes.count(), 3);

    Cart::clear();
    EXPECT_TRUE(Cart::lines().empty());
    EXPECT_EQ(Cart::count().value(), 0);
    EXPECT_EQ(changes.takeLast().at(0).toInt(), 0);
}
