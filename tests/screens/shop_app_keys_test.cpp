// The home screen as the counter uses it: the real ShopApp in a window, driven by key events
// alone, the way staff work it with a keyboard and a hand scanner.
#include <QEventLoop>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <ostream>
#include <utility>

#include "auth_support.h"
#include "kit/shell.h"
#include "qml_warnings.h"
#include "sales/cart.h"
#include "shop_window.h"
#include "test_support.h"

static void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

bool startsWith(const QObject* object, const char* type) {
    return QString::fromLatin1(object->metaObject()->className()).startsWith(QLatin1String(type));
}

class ShopAppKeys : public FreshDb {
protected:
    void SetUp() override {
        FreshDb::SetUp();
        Cart::clear();
        fx::shop(R"({"name":"Polo Shirt","category":"Shirts"})",
                 {R"({"qty":3,"salePrice":799,"size":"M","barcode":"4400011"})",
                  R"({"qty":0,"salePrice":799,"size":"L","barcode":"4400012"})"});
        fx::shop(R"({"name":"Slim Jeans","category":"Jeans"})",
                 {R"({"qty":5,"salePrice":1999,"barcode":"4400021"})"});
        Db::transaction([](Db::Txn& txn) {
            Record order = Record::object();
            order["status"] = "new";
            Db::put(txn, Db::orders, std::nullopt, order);
        });
        auth_test::actAsOwner();
        m_window = openShopWindow(m_engine);
        ASSERT_NE(m_window, nullptr);
        Shell::instance().replace(QStringLiteral("HomeScreen"), {});
        spin(400);  // the page's motion ends and the search field takes the keyboard
        ASSERT_NE(home(), nullptr);
    }
    void TearDown() override {
        Cart::clear();
        Auth::setUser(std::nullopt);
        FreshDb::TearDown();
    }

    QObject* stack() {
        for (QQuickItem* item : m_window->findChildren<QQuickItem*>())
            if (item->inherits("QQuickStackView")) return item;
        return nullptr;
    }
    QObject* top() { return stack()->property("currentItem").value<QObject*>(); }
    QObject* home() {
        QObject* page = top();
        return page && startsWith(page, "HomeScreen") ? page : nullptr;
    }
    // The home screen's object of this QML type (a popup is no item, so it is looked for among
    // the page's objects); null when the page has not made one yet.
    QObject* find(const char* type) {
        const QByteArray qml = QByteArray(type) + "_QML";
        for (QObject* child : home()->findChildren<QObject*>())
            if (startsWith(child, qml.constData())) return child;
        return nullptr;
    }
    QObject* part(const char* type) {
        if (QObject* found = find(type)) return found;
        ADD_FAILURE() << "no " << type;
        return home();
    }
    QObject* state() { return home()->property("home").value<QObject*>(); }
    // The cards the grid shows. They are the view's items, not the page's objects, so they are
    // looked for among its items.
    std::vector<QQuickItem*> cards() {
        std::vector<QQuickItem*> found;
        const std::function<void(QQuickItem*)> look = [&](QQuickItem* item) {
            if (startsWith(item, "ProductCard_QML") && item->isVisible()) found.push_back(item);
            for (QQuickItem* child : item->childItems())
                look(child);
        };
        look(qobject_cast<QQuickItem*>(home()));
        return found;
    }
    // A popup the page has not made yet is not open either.
    bool opened(const char* popup) {
        const QObject* found = find(popup);
        return found && found->property("opened").toBool();
    }

    void key(int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(m_window, static_cast<Qt::Key>(k), modifiers);
        spin();
    }
    void type(const char* text) { typeKeys(m_window, QString::fromLatin1(text)); }
    // What holds the keyboard, as staff would name it: a control's tooltip or text, the search
    // field, the cards.
    QString focused() {
        QQuickItem* item = m_window->activeFocusItem();
        if (!item) return QStringLiteral("(nothing)");
        if (item->inherits("QQuickTextInput")) return QStringLiteral("[search]");
        for (const char* name : {"tip", "text", "label"}) {
            const QString text = item->property(name).toString();
            if (!text.isEmpty()) return text;
        }
        if (item->objectName() == QLatin1String("cards")) return QStringLiteral("[cards]");
        return QString::fromLatin1(item->metaObject()->className());
    }
    // The stops that Tab (or Backtab) goes through from here, until it comes round again.
    QStringList round(int k) {
        QStringList stops{focused()};
        for (int i = 0; i < 40; ++i) {
            key(k);
            if (focused() == stops.constFirst()) break;
            stops.push_back(focused());
        }
        return stops;
    }

    QmlWarnings m_warnings;
    QQmlApplicationEngine m_engine;
    QQuickWindow* m_window = nullptr;
};

// Every control of the screen is a Tab stop, in reading order, and Backtab walks back.
TEST_F(ShopAppKeys, TabReachesEveryControlInReadingOrder) {
    const QStringList order{"[search]", "All",  "Jeans",       "Shirts",     "New Bill",
                            "[cards]",  "Home", "New Bill",    "Sale Bills", "Stock",
                            "Reports",  "Menu", "Reload (F5)", "Cart",       "1 new online order"};
    const QStringList forth = round(Qt::Key_Tab);
    EXPECT_EQ(forth.join(QStringLiteral(" | ")).toStdString(),
              order.join(QStringLiteral(" | ")).toStdString());
    QStringList back = round(Qt::Key_Backtab);
    std::reverse(back.begin() + 1, back.end());
    EXPECT_EQ(back, forth);
    EXPECT_EQ(QmlWarnings::text().toStdString(), "");
}

// Enter works on a focused control as Space does; the drawer takes the keyboard when it opens,
// the arrows move along it, Escape closes it.
TEST_F(ShopAppKeys, EnterAndArrowsWorkTheDrawer) {
    for (int i = 0; i < 4; ++i)  // from the search field back to the Menu button
        key(Qt::Key_Backtab);
    ASSERT_EQ(focused(), QStringLiteral("Menu"));
    key(Qt::Key_Return);
    spin(400);
    ASSERT_TRUE(opened("MenuDrawer"));
    EXPECT_EQ(focused(), QStringLiteral("New Bill")) << "the menu's first row";
    key(Qt::Key_Escape);
    spin(400);
    EXPECT_FALSE(opened("MenuDrawer"));
    EXPECT_EQ(stack()->property("depth").toInt(), 1) << "Escape closed the drawer, not the page";

    ASSERT_EQ(focused(), QStringLiteral("Menu")) << "the keyboard is back where it was";
    key(Qt::Key_Space);
    spin(400);
    ASSERT_TRUE(opened("MenuDrawer"));
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    key(Qt::Key_Up);
    key(Qt::Key_Enter);
    spin(400);
    EXPECT_EQ(top()->property("title").toString(), QStringLiteral("Sale Bills"));
    key(Qt::Key_Escape);  // back home
    spin(400);
    ASSERT_NE(home(), nullptr);
    EXPECT_EQ(QmlWarnings::text().toStdString(), "");
}

// The drawer, the sheet and the photo viewer are not in the page's first frame: the keys that
// open them work as soon as the page has come in, and a moment later they are made ahead of use.
TEST_F(ShopAppKeys, TheSheetAndTheDrawerOpenByKeysAsSoonAsThePageIsIn) {
    const auto freshHome = [this] {
        Shell::instance().replace(QStringLiteral("HomeScreen"), {});
        for (int i = 0; i < 200 && !(home() && focused() == QStringLiteral("[search]")); ++i)
            spin(5);
        ASSERT_EQ(focused(), QStringLiteral("[search]"));
    };
    freshHome();
    type("4400012");
    key(Qt::Key_Return);
    spin(400);
    ASSERT_TRUE(opened("ProductSheet"));
    EXPECT_EQ(focused(), QStringLiteral("L  (0)"));
    key(Qt::Key_Escape);
    spin(400);

    freshHome();
    for (int i = 0; i < 4; ++i)
        key(Qt::Key_Backtab);
    ASSERT_EQ(focused(), QStringLiteral("Menu"));
    key(Qt::Key_Return);
    spin(400);
    ASSERT_TRUE(opened("MenuDrawer"));
    EXPECT_EQ(focused(), QStringLiteral("New Bill"));
    key(Qt::Key_Escape);
    spin(400);

    freshHome();
    spin(1500);
    for (const char* part : {"MenuDrawer", "ProductSheet", "PhotoViewer"})
        EXPECT_NE(find(part), nullptr) << part << " made while the page stood idle";
    EXPECT_EQ(QmlWarnings::text().toStdString(), "");
}

// A scanner types a whole code and Enter: that product's sheet opens on that variant. A part of
// a code opens nothing and stays to be edited.
TEST_F(ShopAppKeys, AScannedBarcodeOpensItsVariant) {
    type("440001");
    key(Qt::Key_Return);
    spin(300);
    EXPECT_FALSE(opened("ProductSheet"));
    EXPECT_EQ(state()->property("search").toString(), QStringLiteral("440001"));

    key(Qt::Key_2);
    key(Qt::Key_Return);
    spin(400);
    ASSERT_TRUE(opened("ProductSheet"));
    QObject* sheet = part("ProductSheet")->property("product").value<QObject*>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->property("name").toString(), QStringLiteral("Polo Shirt"));
    EXPECT_EQ(sheet->property("chosen").toInt(), 1) << "the sold-out size, as scanned";
    EXPECT_EQ(state()->property("search").toString(), QString()) << "ready for the next scan";
    EXPECT_EQ(focused(), QStringLiteral("L  (0)")) << "the sheet holds the keyboard";

    // Within the sheet: the arrows move along the sizes, Enter chooses one, Tab goes round the
    // sheet's own controls only.
    key(Qt::Key_Left);
    EXPECT_EQ(focused(), QStringLiteral("M  (3)"));
    key(Qt::Key_Return);
    EXPECT_EQ(sheet->property("chosen").toInt(), 0);
    EXPECT_EQ(round(Qt::Key_Tab).join(QStringLiteral(" | ")).toStdString(),
              "M  (3) | L  (0) | One more | Add to Cart | Bill Now");

    key(Qt::Key_Escape);
    spin(400);
    EXPECT_FALSE(opened("ProductSheet"));
    EXPECT_NE(home(), nullptr);
    EXPECT_EQ(QmlWarnings::text().toStdString(), "");
}

// Down in the search goes on to the cards it found, and Enter opens the one the keyboard is on.
TEST_F(ShopAppKeys, DownFromTheSearchGoesToTheCardsItFound) {
    type("jeans");
    key(Qt::Key_Down);
    EXPECT_EQ(focused(), QStringLiteral("[cards]"));
    key(Qt::Key_Return);
    spin(400);
    ASSERT_TRUE(opened("ProductSheet"));
    const QObject* product = part("ProductSheet")->property("product").value<QObject*>();
    ASSERT_NE(product, nullptr);
    EXPECT_TRUE(product->property("name").toString().contains(QStringLiteral("Jeans")));
    EXPECT_EQ(QmlWarnings::text().toStdString(), "");
}

// Escape takes the top thing away: the sheet, then the search's text, then (on a page over
// home) the page itself; home, the first page, stays.
TEST_F(ShopAppKeys, EscapeClosesTheSheetThenClearsTheSearchThenGoesBack) {
    type("jeans");
    EXPECT_EQ(state()->property("search").toString(), QStringLiteral("jeans"));
    key(Qt::Key_Escape);
    EXPECT_EQ(state()->property("search").toString(), QString());
    EXPECT_EQ(focused(), QStringLiteral("[search]"));
    key(Qt::Key_Escape);
    EXPECT_NE(home(), nullptr);

    // The cards: one stop, the arrows move the current card, Enter opens it.
    while (focused() != QStringLiteral("[cards]"))
        key(Qt::Key_Tab);
    key(Qt::Key_Right);
    key(Qt::Key_Return);
    spin(400);
    ASSERT_TRUE(opened("ProductSheet"));
    QObject* sheet = part("ProductSheet")->property("product").value<QObject*>();
    EXPECT_EQ(sheet->property("name").toString(), QStringLiteral("Slim Jeans"));
    key(Qt::Key_Escape);
    spin(400);
    EXPECT_FALSE(opened("ProductSheet"));
    EXPECT_EQ(focused(), QStringLiteral("[cards]")) << "the keyboard comes back where it was";
    EXPECT_EQ(QmlWarnings::text().toStdString(), "");
}

// A card shrinks while the mouse holds it and springs back when let go; the press motion is one
// for the whole grid, so a card it moves on from is back at its size at once.
TEST_F(ShopAppKeys, APressedCardShrinksAndTheOneBeforeItIsBack) {
    const std::vector<QQuickItem*> cards = this->cards();
    ASSERT_EQ(cards.size(), 2u);
    const auto centre = [](QQuickItem* card) {
        return card->mapToScene(QPointF(card->width() / 2, card->height() / 4)).toPoint();
    };
    QTest::mousePress(m_window, Qt::LeftButton, {}, centre(cards[0]));
    spin(300);
    EXPECT_DOUBLE_EQ(cards[0]->scale(), 0.95);
    // Let go off the card (no tap), and the next card pressed while the first springs back.
    QTest::mouseRelease(m_window, Qt::LeftButton, {}, QPoint(4, 4));
    QTest::mousePress(m_window, Qt::LeftButton, {}, centre(cards[1]));
    EXPECT_DOUBLE_EQ(cards[0]->scale(), 1.0);
    EXPECT_FALSE(opened("ProductSheet"));
    spin(300);
    EXPECT_DOUBLE_EQ(cards[1]->scale(), 0.95);
    QTest::mouseRelease(m_window, Qt::LeftButton, {}, centre(cards[1]));
    spin(300);
    EXPECT_DOUBLE_EQ(cards[1]->scale(), 1.0);
    EXPECT_TRUE(opened("ProductSheet")) << "the tap opens the product";
    EXPECT_EQ(QmlWarnings::text().toStdString(), "");
}

// A card that a search moves to another place keeps showing: its entrance has ended, and the
// new place must not send it back to its wait.
TEST_F(ShopAppKeys, ACardASearchMovesOnStaysShown) {
    spin(900);  // every card's entrance over
    type("slim");
    spin(100);
    const std::vector<QQuickItem*> cards = this->cards();
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards[0]->property("name").toString(), QStringLiteral("Slim Jeans"));
    // The entrance's holder carries the opacity.
    EXPECT_DOUBLE_EQ(cards[0]->parentItem()->opacity(), 1.0);
    EXPECT_EQ(QmlWarnings::text().toStdString(), "");
}

// A question takes the keyboard on "No": Escape answers no and leaves the page under it open,
// Tab and Enter say yes; the keyboard then goes back where it was.
TEST_F(ShopAppKeys, AQuestionAnswersByKeys) {
    ui::push(QStringLiteral("Reports"));
    spin(400);
    key(Qt::Key_Tab);
    const QString before = focused();
    std::vector<bool> answers;
    for (int k : {Qt::Key_Escape, Qt::Key_Tab}) {
        ui::confirm(QStringLiteral("Delete this bill?"), QStringLiteral("It goes to the bin."),
                    [&](bool yes) { answers.push_back(yes); });
        spin(300);
        EXPECT_EQ(focused(), QStringLiteral("No"));
        key(k);
        if (k == Qt::Key_Tab) {
            EXPECT_EQ(focused(), QStringLiteral("Yes"));
            key(Qt::Key_Return);
        }
        spin(300);
        EXPECT_EQ(focused(), before);
    }
    EXPECT_EQ(answers, (std::vector<bool>{false, true}));
    EXPECT_EQ(top()->property("title").toString(), QStringLiteral("Reports"));
    EXPECT_EQ(QmlWarnings::text().toStdString(), "");
}

// F5 and Ctrl+R reload and say so.
TEST_F(ShopAppKeys, TheReloadKeysSayThatTheyReloaded) {
    for (const auto& [k, modifiers] :
         {std::pair{Qt::Key_F5, Qt::NoModifier}, std::pair{Qt::Key_R, Qt::ControlModifier}}) {
        const int before = Shell::instance().toastSerial();
        fx::shop(R"({"name":"Linen Kurta"})", {R"({"qty":1,"salePrice":899})"});
        key(k, modifiers);
        EXPECT_EQ(Shell::instance().toastSerial(), before + 1);
        EXPECT_EQ(Shell::instance().toastText(), QStringLiteral("Catalogue reloaded"));
    }
    EXPECT_EQ(part("CatalogueGrid")->property("count").toInt(), 4);
    EXPECT_EQ(QmlWarnings::text().toStdString(), "");
}

// Every page the program opens, opened as its opener does, over the home screen: no warning
// while it loads, while its bindings run or when it closes (a property a screen lacks, a
// binding that reads a missing value). A screen still to come shows the plain page.
struct Opener {
    const char* name;
    std::function<void(QObject* home)> open;
    bool lock = false;
};

void entry(QObject* home, const char* key) {
    QMetaObject::invokeMethod(home, "openEntry", Q_ARG(QString, QString::fromLatin1(key)));
}

TEST_F(ShopAppKeys, EveryScreenOpensAndClosesWithoutWarnings) {
    const std::vector<Opener> openers = {
        {"menu newSale", [](QObject* h) { entry(h, "newSale"); }},
        {"menu bills", [](QObject* h) { entry(h, "bills"); }},
        {"menu orders", [](QObject* h) { entry(h, "orders"); }},
        {"menu purchase", [](QObject* h) { entry(h, "purchase"); }},
        {"menu expense", [](QObject* h) { entry(h, "expense"); }},
        {"menu generalPurchase", [](QObject* h) { entry(h, "generalPurchase"); }},
        {"menu stock", [](QObject* h) { entry(h, "stock"); }},
        {"menu suppliers", [](QObject* h) { entry(h, "suppliers"); }},
        {"menu reports", [](QObject* h) { entry(h, "reports"); }},
        {"menu users", [](QObject* h) { entry(h, "users"); }},
        {"menu settings", [](QObject* h) { entry(h, "settings"); }},
        {"menu backup", [](QObject* h) { entry(h, "backup"); }},
        {"menu sync", [](QObject* h) { entry(h, "sync"); }},
        {"menu recycleBin", [](QObject* h) { entry(h, "recycleBin"); }},
        {"orders banner", [](QObject* h) { QMetaObject::invokeMethod(h, "openOrders"); }},
        {"new bill", [](QObject* h) { QMetaObject::invokeMethod(h, "newBill"); }},
        {"cart",
         [](QObject* h) {
             Cart::add(*Db::get(Db::variants, Db::all(Db::variants).front()["id"].get<double>()),
                       1);
             QMetaObject::invokeMethod(h, "openCart");
         }},
        {"recovery e-mail", [](QObject*) { ui::push(QStringLiteral("RecoveryEmailScreen")); }},
        {"forgot password",
         [](QObject*) {
             ui::push(QStringLiteral("ForgotPasswordScreen"),
                      {{QStringLiteral("userId"), QStringLiteral("tamsel")}});
         }},
        {"sync from login", [](QObject*) { ui::push(QStringLiteral("SyncScreen")); }},
        {"lock", [](QObject*) { Shell::instance().openLock(); }, true},
    };
    for (const Opener& opener : openers) {
        SCOPED_TRACE(opener.name);
        opener.open(state());
        spin(500);
        ASSERT_EQ(stack()->property("depth").toInt(), 2);
        if (opener.lock)
            Shell::instance().closeLock();
        else
            Shell::instance().close();
        spin(500);
        ASSERT_NE(home(), nullptr);
        EXPECT_EQ(QmlWarnings::text().toStdString(), "");
        QmlWarnings::clear();
    }
    // The way out: the login screen, alone.
    QMetaObject::invokeMethod(state(), "logout");
    spin(500);
    EXPECT_EQ(stack()->property("depth").toInt(), 1);
    EXPECT_EQ(QmlWarnings::text().toStdString(), "");
}

}  // namespace
