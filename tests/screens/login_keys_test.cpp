// The login, lock and e-mail screens inside the real ShopApp window, driven only by keys as at
// the counter: Tab and Enter from field to field, Space and Enter on buttons, Escape where there
// is a way back, and a refusal that moves nothing on the screen.
#include <ostream>

#include <QtTest/qtest_gui.h>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>

#include "app_state.h"
#include "auth_support.h"
#include "backup/vault.h"
#include "kit/shell.h"
#include "model_rows.h"
#include "shop_window.h"
#include "test_support.h"
#include "users/auth.h"

namespace {

const QString ownerPassword = QStringLiteral("zelmar1234");

// Where a keyboard stop sits in the window, and what it says.
struct Stop {
    QString text;
    QRectF rect;
    bool operator==(const Stop&) const = default;
};

void PrintTo(const Stop& stop, std::ostream* out) {
    *out << stop.text.toStdString() << " at " << stop.rect.x() << "," << stop.rect.y() << " "
         << stop.rect.width() << "x" << stop.rect.height();
}

// The item's own box in the window (a text input's bounding rect follows its text instead).
QRectF place(const QQuickItem* item) {
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

class LoginKeys : public FreshDb {
protected:
    void SetUp() override {
        FreshDb::SetUp();
        // The data-folder question of the first start was answered long ago.
        Vault::start(m_dir.filePath(QStringLiteral("Documents/ZELMAR")));
        Vault::turnOn();
        Vault::turnOff();
        m_window = openShopWindow(m_engine);
        ASSERT_NE(m_window, nullptr);
        QTRY_COMPARE(focusedText(), QStringLiteral("User ID"));
        ASSERT_TRUE(waitFor("LoginScreen"));
    }
    void TearDown() override {
        Auth::setUser(std::nullopt);
        FreshDb::TearDown();
    }

    QQuickItem* focused() const { return m_window->activeFocusItem(); }
    QQuickItem* stack() const {
        for (QQuickItem* item : m_window->findChildren<QQuickItem*>())
            if (item->inherits("QQuickStackView")) return item;
        return nullptr;
    }
    // The top page is the named screen, the navigator has settled, and the page's entrance has
    // run to its end (every item around the focus fully shown).
    bool waitFor(const char* screen) {
        const auto shows = [&] {
            QQuickItem* page = stack()->property("currentItem").value<QQuickItem*>();
            if (!page || stack()->property("busy").toBool() ||
                !QString::fromLatin1(page->metaObject()->className())
                     .startsWith(QLatin1String(screen) + QLatin1Char('_')))
                return false;
            for (QQuickItem* up = focused(); up; up = up->parentItem())
                if (up->opacity() < 1) return false;
            return true;
        };
        return QTest::qWaitFor(shows);
    }
    // Lets the window draw once, so that layouts have followed what changed.
    void nextFrame() {
        QSignalSpy drawn(m_window, &QQuickWindow::frameSwapped);
        m_window->update();
        ASSERT_TRUE(drawn.wait());
    }
    void logIn() {
        type(QStringLiteral("tamsel"));
        press(Qt::Key_Tab);
        type(ownerPassword);
        press(Qt::Key_Return);
    }
    // Logged out again, at a new login screen with the focus in the user ID.
    void logOut() {
        Auth::setUser(std::nullopt);
        Shell::instance().resetTo(QStringLiteral("LoginScreen"), {{"firstOpen", false}});
        ASSERT_TRUE(waitFor("LoginScreen"));
        QTRY_COMPARE(focusedText(), QStringLiteral("User ID"));
    }
    void type(const QString& text) {
        for (const QChar c : text)
            QTest::keyClick(m_window, c.toLatin1());
    }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(m_window, key, modifiers);
    }
    // What the focused control shows: a field's label or text, a button's caption.
    QString focusedText() const {
        QQuickItem* item = focused();
        if (!item) return QString();
        if (item->inherits("QQuickTextInput")) {
            // The Field around the input carries the label.
            for (QQuickItem* up = item->parentItem(); up; up = up->parentItem())
                if (up->property("label").isValid()) return up->property("label").toString();
        }
        return item->property("text").toString();
    }
    // Every Tab stop from the focused one round to it again, in order, with its place.
    std::vector<Stop> tabStops() {
        std::vector<Stop> stops;
        QQuickItem* first = focused();
        do {
            QQuickItem* item = focused();
            stops.push_back({focusedText(), place(item)});
            press(Qt::Key_Tab);
        } while (focused() != first && stops.size() < 20);
        return stops;
    }

    QQmlApplicationEngine m_engine;
    QQuickWindow* m_window = nullptr;
};

std::vector<QString> texts(const std::vector<Stop>& stops) {
    std::vector<QString> out;
    for (const Stop& stop : stops)
        out.push_back(stop.text);
    return out;
}

TEST_F(LoginKeys, TabGoesInReadingOrder) {
    const std::vector<QString> order = {"User ID", "Password", "Login", "Forgot password?",
                                        "Connect to the shop (sync)"};
    EXPECT_EQ(texts(tabStops()), order);
    press(Qt::Key_Backtab);
    EXPECT_EQ(focusedText(), QStringLiteral("Connect to the shop (sync)"));
}

// The password typed after either key lands in the password field, and Enter there logs in.
TEST_F(LoginKeys, FromUserIdToPasswordAndIn) {
    for (const Qt::Key next : {Qt::Key_Tab, Qt::Key_Return}) {
        SCOPED_TRACE(next);
        type(QStringLiteral("tamsel"));
        press(next);
        EXPECT_EQ(focusedText(), QStringLiteral("Password"));
        type(ownerPassword);
        press(Qt::Key_Return);
        ASSERT_TRUE(waitFor("RecoveryEmailScreen"));
        EXPECT_TRUE(Auth::user().has_value());
        logOut();
    }
}

TEST_F(LoginKeys, ButtonsTakeSpaceAndEnter) {
    type(QStringLiteral("tamsel"));
    press(Qt::Key_Tab);
    press(Qt::Key_Tab);
    press(Qt::Key_Tab);
    ASSERT_EQ(focusedText(), QStringLiteral("Forgot password?"));
    press(Qt::Key_Space);
    ASSERT_TRUE(waitFor("ForgotPasswordScreen"));
    QTRY_COMPARE(focusedText(), QStringLiteral("User ID"));
    EXPECT_EQ(focused()->property("text").toString(), QStringLiteral("tamsel"));
    press(Qt::Key_Escape);
    ASSERT_TRUE(waitFor("LoginScreen"));
    QTRY_COMPARE(focusedText(), QStringLiteral("Forgot password?"));

    // Back to the password, then the Login button pressed with Enter.
    press(Qt::Key_Backtab);
    press(Qt::Key_Backtab);
    ASSERT_EQ(focusedText(), QStringLiteral("Password"));
    type(ownerPassword);
    press(Qt::Key_Tab);
    ASSERT_EQ(focusedText(), QStringLiteral("Login"));
    press(Qt::Key_Return);
    EXPECT_TRUE(waitFor("RecoveryEmailScreen"));
}

TEST_F(LoginKeys, ARefusalMovesNothing) {
    const std::vector<Stop> before = tabStops();
    type(QStringLiteral("tamsel"));
    press(Qt::Key_Return);
    type(QStringLiteral("wrong-one"));
    press(Qt::Key_Return);
    ASSERT_FALSE(Auth::user().has_value());
    nextFrame();
    press(Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_EQ(focusedText(), QStringLiteral("User ID"));
    EXPECT_EQ(tabStops(), before);
}

// "Your email" after the first login: Escape, its back arrow and "Later" all go on to the home
// screen without an address, so the next login asks again.
TEST_F(LoginKeys, YourEmailLeavesLikeLater) {
    for (const bool arrow : {false, true}) {
        SCOPED_TRACE(arrow);
        logIn();
        ASSERT_TRUE(waitFor("RecoveryEmailScreen"));
        QTRY_COMPARE(focusedText(), QStringLiteral("Email"));
        if (arrow) {
            for (int i = 0; i < 10 && !focused()->inherits("QQuickToolButton"); ++i)
                press(Qt::Key_Tab);
            ASSERT_TRUE(focused()->inherits("QQuickToolButton")) << "no back arrow on the way";
            press(Qt::Key_Return);
        } else {
            press(Qt::Key_Escape);
        }
        ASSERT_TRUE(waitFor("HomeScreen"));
        EXPECT_EQ(Auth::myEmail(), QString());
        logOut();
    }
}

// The home screen reached through "Later" hides under the next page like any other: its reload
// keys stay its own.
TEST_F(LoginKeys, HomeAfterLaterKeepsItsKeysToItself) {
    logIn();
    ASSERT_TRUE(waitFor("RecoveryEmailScreen"));
    press(Qt::Key_Escape);
    ASSERT_TRUE(waitFor("HomeScreen"));
    Shell::instance().push(QStringLiteral("SalesListScreen"), {});
    ASSERT_TRUE(waitFor("SalesListScreen"));
    int homes = 0;
    for (QQuickItem* item : m_window->findChildren<QQuickItem*>())
        if (QString::fromLatin1(item->metaObject()->className()).startsWith("HomeScreen_")) {
            ++homes;
            EXPECT_FALSE(item->isVisible()) << "a home screen shows under the list";
        }
    EXPECT_EQ(homes, 1);
    const int toasts = Shell::instance().toastSerial();
    press(Qt::Key_F5);
    QTest::qWait(50);
    EXPECT_EQ(Shell::instance().toastSerial(), toasts)
        << Shell::instance().toastText().toStdString();
}

TEST_F(LoginKeys, TheLockStaysUntilThePassword) {
    logIn();
    ASSERT_TRUE(waitFor("RecoveryEmailScreen"));
    ASSERT_TRUE(Shell::instance().openLock());
    ASSERT_TRUE(waitFor("LockScreen"));
    QTRY_COMPARE(focusedText(), QStringLiteral("Password"));
    const QRectF field = place(focused());
    press(Qt::Key_Escape);
    type(QStringLiteral("wrong-one"));
    press(Qt::Key_Return);
    EXPECT_TRUE(waitFor("LockScreen"));
    nextFrame();
    EXPECT_EQ(place(focused()), field) << "the message moved the field";
    focused()->setProperty("text", QString());
    type(ownerPassword);
    press(Qt::Key_Return);
    EXPECT_TRUE(waitFor("RecoveryEmailScreen"));
}

// The home screen is made while the login waits, before anyone logged in: hidden, out of the
// keyboard's reach and without the shop's data. The login hands it to whoever logs in, with
// that user's rights; after a logout the next one is made for the next login.
TEST_F(LoginKeys, TheHomeMadeAheadIsTheLoggedInUsersOwn) {
    fx::shop(R"({"name":"Polo Shirt"})", {R"({"qty":3,"salePrice":799})"});
    auth_test::addUser("ravi", QStringLiteral("p"), "staff",
                       {{"email", "ravi@example.in"}, {"perms", {{"stock", true}}}});
    const auto homes = [&] {
        std::vector<QQuickItem*> found;
        for (QQuickItem* item : m_window->findChildren<QQuickItem*>())
            if (QString::fromLatin1(item->metaObject()->className()).startsWith("HomeScreen_"))
                found.push_back(item);
        return found;
    };
    const auto rows = [](QQuickItem* page, const char* list, const char* role) {
        const auto* state = page->property("home").value<QObject*>();
        return model_rows::column(*state->property(list).value<QAbstractItemModel*>(), role);
    };
    const auto madeAhead = [&]() -> QQuickItem* {
        QQuickItem* made = nullptr;
        [&] { ASSERT_TRUE(QTest::qWaitFor([&] { return homes().size() == 1; })); }();
        if (homes().size() != 1) return nullptr;
        made = homes().front();
        EXPECT_TRUE(made->property("ahead").toBool());
        EXPECT_FALSE(made->isVisible());
        for (QQuickItem* up = focused(); up; up = up->parentItem())
            EXPECT_NE(up, made) << "the keyboard is in the hidden home screen";
        EXPECT_EQ(rows(made, "cards", "name"), QStringList());
        EXPECT_EQ(rows(made, "menu", "label"), QStringList());
        return made;
    };

    QQuickItem* made = madeAhead();
    ASSERT_NE(made, nullptr);
    type(QStringLiteral("ravi"));
    press(Qt::Key_Tab);
    type(QStringLiteral("p"));
    press(Qt::Key_Return);
    ASSERT_TRUE(waitFor("HomeScreen"));
    QQuickItem* shown = stack()->property("currentItem").value<QQuickItem*>();
    EXPECT_EQ(shown, made);
    EXPECT_EQ(rows(shown, "cards", "name"), QStringList{"Polo Shirt"});
    EXPECT_EQ(rows(shown, "menu", "label"), QStringList{"Stock"});
    EXPECT_EQ(rows(shown, "quickBar", "label"), QStringList());
    EXPECT_FALSE(shown->property("home").value<QObject*>()->property("canSale").toBool());

    const QPointer<QQuickItem> ravisHome(shown);
    logOut();
    QTRY_VERIFY(!ravisHome);
    made = madeAhead();
    ASSERT_NE(made, nullptr);
    logIn();
    ASSERT_TRUE(waitFor("RecoveryEmailScreen"));
    press(Qt::Key_Escape);
    ASSERT_TRUE(waitFor("HomeScreen"));
    shown = stack()->property("currentItem").value<QQuickItem*>();
    EXPECT_EQ(shown, made);
    EXPECT_EQ(rows(shown, "menu", "label").size(), 14);
    EXPECT_EQ(rows(shown, "quickBar", "label"),
              (QStringList{"Home", "New Bill", "Sale Bills", "Stock", "Reports"}));
    EXPECT_EQ(homes().size(), 1u);
}

}  // namespace
