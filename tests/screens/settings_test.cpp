// The settings screen's state: the working copy, the shop link, the online-shop switch, the logo
// limits, what a save stores and what it never writes, the owner-password dialog, and the idle
// lock that the security section sets.
#include "admin/settings_state.h"
#include "app/auto_lock.h"

#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>

#include "app_state.h"
#include "auth_support.h"
#include "kit/shell.h"
#include "store/settings.h"
#include "test_support.h"

namespace {

using namespace auth_test;

// The database has to be fresh before the owner is logged in, and the login is cleared before the
// database goes, so the order in SetUp is reversed in TearDown. Tests that need another user, or
// none, change the login themselves.
class SettingsTest : public FreshDb {
protected:
    void SetUp() override {
        FreshDb::SetUp();
        actAsOwner();
    }
    void TearDown() override {
        Auth::setUser(std::nullopt);
        FreshDb::TearDown();
    }
    // Writes a file of exactly the given size and returns its path. The size is part of the name,
    // so 409600 and 409601 give two separate files. The content is only the letter x, so what the
    // tests learn from it is about size, not about pictures. The QFile closes as the method
    // returns, which puts the bytes on disk before a caller reads them.
    QString fileOf(qint64 size) {
        const QString path = m_dir.filePath(QStringLiteral("logo-%1.png").arg(size));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(size, 'x'));
        return path;
    }
};

struct LinkCase {
    const char* url;
    const char* link;
};

// Only one "/api" at the very end is replaced, with or without a slash after it. An "/api" further
// in belongs to the path and stays: ".../api/s/kiran" simply gets "/shop" added, and ".../api/api"
// loses its last part alone and becomes ".../api/shop".
TEST(ShopLink, OneApiAtTheEndGivesWayToShop) {
    const LinkCase cases[] = {
        {"https://sync.example.in/api", "https://sync.example.in/shop"},
        {"https://sync.example.in/api/", "https://sync.example.in/shop"},
        {"https://sync.example.in/api/s/kiran", "https://sync.example.in/api/s/kiran/shop"},
        {"https://sync.example.in/s/kiran/api", "https://sync.example.in/s/kiran/shop"},
        {"https://sync.example.in/api/api", "https://sync.example.in/api/shop"},
    };
    for (const LinkCase& c : cases)
        EXPECT_EQ(SettingsState::shopLinkOf(QString::fromLatin1(c.url)), QLatin1String(c.link))
            << c.url;
}

TEST_F(SettingsTest, TheOnlineShopNeedsSyncButCanAlwaysBeTurnedOff) {
    {
        // Without sync and with the shop off, the switch is disabled. Calling the setter directly
        // must be refused too, since the rule may not rest on the screen's control alone.
        SettingsState off;
        EXPECT_FALSE(off.storeSwitchEnabled());
        EXPECT_FALSE(off.showShopLink());
        EXPECT_EQ(off.storeSubtitle(),
                  "Needs Sync: turn on Sync first (menu > Sync), then switch this on.");
        off.setStoreOn(true);
        EXPECT_FALSE(off.storeOn()) << "a disabled switch does not turn on";
    }
    // Written straight to the settings, because setStoreOn refuses to turn the shop on while there
    // is no sync. This makes the state of a shop left on after sync is gone, which must not trap
    // the user.
    Db::saveSettings({{"storeOn", true}});
    SettingsState left;
    EXPECT_TRUE(left.storeSwitchEnabled()) << "on without sync, it can still be turned off";
    left.setStoreOn(false);
    EXPECT_TRUE(left.save());
    EXPECT_EQ(Db::settings()["storeOn"], false);

    joinSyncAt("https://sync.example.in/api");
    SettingsState joined;
    EXPECT_TRUE(joined.storeSwitchEnabled());
    EXPECT_TRUE(joined.showShopLink());
    EXPECT_EQ(joined.shopLink(), "https://sync.example.in/shop");
}

TEST_F(SettingsTest, ALogoUpTo400KBIsTakenAsItIs) {
    SettingsState settings;
    settings.setLogoFile(fileOf(409600));
    // The logo is kept as Base64 text, four characters for every three bytes begun. Adding 2
    // before the whole-number division rounds up: (409600 + 2) / 3 = 136534 groups, times 4 =
    // 546136 characters. An exact match also shows that nothing was cut off or put in front.
    EXPECT_EQ(settings.copy()["logo"].get<std::string>().size(), (409600u + 2) / 3 * 4);
    const Record accepted = settings.copy()["logo"];

    // One byte above the limit. The refused file must leave the working copy as it was, not empty
    // it.
    settings.setLogoFile(fileOf(409601));
    EXPECT_EQ(settings.copy()["logo"], accepted) << "the earlier logo stays";
}

TEST_F(SettingsTest, RemoveAndBuiltInLogoButtons) {
    SettingsState settings;
    EXPECT_FALSE(settings.showBuiltinLogoButton()) << "the built-in logo is the one in use";
    // Compared with builtinLogo() instead of a fixed true, because a build may carry no built-in
    // logo and then there is nothing to remove.
    EXPECT_EQ(settings.showRemoveLogoButton(), !Db::builtinLogo().isEmpty());

    settings.removeLogo();
    EXPECT_TRUE(settings.showBuiltinLogoButton());
    EXPECT_FALSE(settings.showRemoveLogoButton());
    EXPECT_EQ(settings.logoSource(), "");
    ASSERT_TRUE(settings.save());
    // An empty text and null mean different things here: empty is "no logo at all", null is "use
    // the built-in one". Storing one for the other would bring a removed logo back or lose the
    // built-in one.
    EXPECT_EQ(Db::settings()["logo"], "");
    EXPECT_FALSE(Db::logoBytes()) << "bills print no logo";

    SettingsState again;
    again.useBuiltinLogo();
    ASSERT_TRUE(again.save());
    EXPECT_TRUE(Db::settings()["logo"].is_null());
}

// The order matters: the state is opened first, the password and e-mail change behind its back,
// and only then does it save. Its working copy is out of date by that point, so writing the whole
// copy back would undo both changes.
TEST_F(SettingsTest, SaveStoresTheFieldsAndNeverTheOwnersSecrets) {
    SettingsState settings;
    EXPECT_EQ(settings.field("gstLow"), "5");
    EXPECT_EQ(settings.field("shopName"), "ZELMAR CLOTHING");
    settings.setField("shopName", "  Kiran Fashions  ");
    settings.setField("gstin", "08abcde1234f1z5");
    settings.setField("lowStock", "3");
    settings.setField("labelWidth", "");
    // Text that is no number is stored as 0, just like the empty label width above, and does not
    // make the save fail.
    settings.setField("gstHigh", "lots");
    settings.setBillFormatIndex(1);
    settings.setPricesIncludeGst(false);
    // Meanwhile the owner changes the password and adds an e-mail on their own screens.
    ASSERT_EQ(Auth::changeOwnerPassword(ownerPassword, QStringLiteral("new-owner-pw")),
              std::nullopt);
    Auth::setMyEmail(QStringLiteral("owner@example.in"));

    ASSERT_TRUE(settings.save());
    const Record& saved = Db::settings();
    EXPECT_EQ(saved["shopName"], "Kiran Fashions");
    EXPECT_EQ(saved["gstin"], "08ABCDE1234F1Z5");
    // Compared as JSON text because a plain comparison takes 3 and 3.0 as equal. The dump also
    // pins that these fields are stored as floating-point numbers.
    EXPECT_EQ(saved["lowStock"].dump(), "3.0");
    EXPECT_EQ(saved["labelWidth"].dump(), "0.0");
    EXPECT_EQ(saved["gstHigh"].dump(), "0.0");
    EXPECT_EQ(saved["billFormat"], "80mm");
    EXPECT_EQ(saved["pricesIncludeGst"], false);
    EXPECT_EQ(Auth::login(QStringLiteral("tamsel"), QStringLiteral("new-owner-pw")), std::nullopt)
        << "the save kept the password changed while the screen was open";
    EXPECT_EQ(saved["ownerEmail"], "owner@example.in");
}

// The UPI ID must be name@handle or empty; a wrong one stores nothing and says so under the
// field. The name on UPI starts as the shop name.
TEST_F(SettingsTest, TheUpiIdIsCheckedAndTheNameStartsAsTheShops) {
    SettingsState settings;
    EXPECT_EQ(settings.field("upiId"), "");
    EXPECT_EQ(settings.field("upiName"), "ZELMAR CLOTHING");
    settings.setField("shopName", "Kiran Fashions");
    // The space inside the part before the @ makes this ID wrong. The shop name changed along with
    // it is valid, so finding the old name in the settings later proves that a refused save stores
    // none of the fields.
    settings.setField("upiId", "kiran fashions@okbank");
    EXPECT_FALSE(settings.save());
    EXPECT_EQ(settings.upiError(), "Enter the UPI ID as name@bank, for example zelmar@okbank");
    EXPECT_EQ(Shell::instance().toastText(), settings.upiError());
    EXPECT_EQ(Db::settings()["shopName"], "ZELMAR CLOTHING") << "nothing was stored";
    // Spaces around the ID are trimmed before the check, unlike the space inside it above.
    settings.setField("upiId", " kiranfashions@okbank ");
    settings.setField("upiName", "Kiran Fashions Surat");
    ASSERT_TRUE(settings.save());
    EXPECT_EQ(settings.upiError(), "");
    EXPECT_EQ(Db::settings()["upiId"], "kiranfashions@okbank");
    EXPECT_EQ(Db::settings()["upiName"], "Kiran Fashions Surat");
    // Once a UPI name is stored it wins over the shop name, which is "Kiran Fashions" by now.
    SettingsState again;
    EXPECT_EQ(again.field("upiName"), "Kiran Fashions Surat");
    again.setField("upiId", "");
    ASSERT_TRUE(again.save()) << "an empty UPI ID turns the QR codes off";
    EXPECT_EQ(Db::settings()["upiId"], "");
}

TEST_F(SettingsTest, IdleMinutesAreWrittenOnlyWhenChanged) {
    Db::saveSettings({{"autoLock", 10}});
    {
        SettingsState untouched;
        EXPECT_EQ(untouched.idleMinutes(), "10");
        ASSERT_TRUE(untouched.save());
        // The number must come back exactly as it was written, 10 and not 10.0, since nobody
        // touched the field.
        EXPECT_EQ(Db::settings()["autoLock"].dump(), "10");
    }
    // The stored value moves from 10 to 0, 15, 0.5 and then 5, so no case can pass on what the one
    // before it left. An empty field falls back to 5 minutes, not to 0, which would turn the lock
    // off.
    const std::pair<const char*, const char*> cases[] = {
        {"0", "0"}, {"15", "15"}, {"0.5", "0.5"}, {"", "5"}};
    for (const auto& [typed, stored] : cases) {
        SettingsState settings;
        settings.setIdleMinutes(QString::fromLatin1(typed));
        ASSERT_TRUE(settings.save());
        EXPECT_EQ(Db::settings()["autoLock"].dump(), stored) << typed;
    }
}

TEST_F(SettingsTest, TheOwnerPasswordDialogSaysWhatIsWrong) {
    SettingsState settings;
    EXPECT_TRUE(settings.showOwnerPassword());
    EXPECT_TRUE(settings.ownerPasswordWeak());
    // The current password is right and the new ones differ in their last letter, so only the
    // comparison of the two can fail. The next call turns this round.
    EXPECT_FALSE(settings.changeOwnerPassword(ownerPassword, "new-owner-pw", "new-owner-px"));
    EXPECT_EQ(settings.passwordError(), "The two new passwords are not the same");
    EXPECT_FALSE(settings.changeOwnerPassword("wrong", "new-owner-pw", "new-owner-pw"));
    EXPECT_EQ(settings.passwordError(), "Current password is wrong");
    EXPECT_TRUE(settings.changeOwnerPassword(ownerPassword, "new-owner-pw", "new-owner-pw"));
    EXPECT_EQ(settings.passwordError(), "");
    // Read from the same state without a save(): the password change takes effect on its own,
    // apart from the working copy.
    EXPECT_FALSE(settings.ownerPasswordWeak());
    EXPECT_EQ(settings.ownerPasswordSubtitle(), "You are using your own password.");

    actAs(addUser("boss", QStringLiteral("p"), "admin"));
    SettingsState admin;
    EXPECT_FALSE(admin.showOwnerPassword());
    EXPECT_TRUE(admin.emailMissing());
    EXPECT_EQ(admin.emailSubtitle(), "Not added. Without it a forgotten password cannot be reset.");
}

// The idle lock, moved through the clock: no input for the auto-lock time locks; any key press
// starts the time again; 0 never locks; nobody logged in or a lock showing opens none.
class IdleLockTest : public SettingsTest {
protected:
    // The flag is static and outlives a test, so it is cleared at both ends; left on, it would
    // keep due() false in the next test.
    void SetUp() override {
        SettingsTest::SetUp();
        AppState::setLockShowing(false);
    }
    void TearDown() override {
        AppState::setLockShowing(false);
        SettingsTest::TearDown();
    }
    // Sent to a plain object that does nothing with keys, yet application-wide event filters see
    // it before the target does. sendEvent delivers before it returns and does not take the event
    // over, so one on the stack is fine.
    void keyPress() {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QCoreApplication::sendEvent(&m_target, &press);
    }
    QObject m_target;
};

// No setting is stored, so the default of 5 minutes (300000 ms) applies. The key comes at 299000
// ms; 299999 ms after it is still too early, and the next millisecond makes exactly 300000, which
// is due. Without the restart the lock would have been due long before.
TEST_F(IdleLockTest, NoInputForTheSetTimeLocks) {
    IdleLock idle;
    Clock::advance(5 * 60 * 1000 - 1000);
    EXPECT_FALSE(idle.due());
    keyPress();
    Clock::advance(5 * 60 * 1000 - 1);
    EXPECT_FALSE(idle.due()) << "the key press started the time again";
    Clock::advance(1);
    EXPECT_TRUE(idle.due());

    AppState::setLockShowing(true);
    EXPECT_FALSE(idle.due()) << "a lock screen already shows";
    AppState::setLockShowing(false);
    // The lock flag is cleared first, so that the false below can only come from the missing user.
    Auth::setUser(std::nullopt);
    EXPECT_FALSE(idle.due()) << "nobody to lock out";
}

TEST_F(IdleLockTest, TheSettingChoosesTheTime) {
    Db::saveSettings({{"autoLock", 0}});
    IdleLock never;
    Clock::advance(24LL * 60 * 60 * 1000);
    EXPECT_FALSE(never.due());

    Db::saveSettings({{"autoLock", 1}});
    // Built after the clock has moved a whole day, yet not due at 59 seconds: a lock's time runs
    // from when it is made, not from earlier input.
    IdleLock minute;
    Clock::advance(59 * 1000);
    EXPECT_FALSE(minute.due());
    Clock::advance(1000);
    EXPECT_TRUE(minute.due());
}

}  // namespace
