// Accounts: digests, login and unlock, the device-wide wrong-try wait, the owner's password,
// saving users, fingerprint login, permissions and recovery addresses.
#include <QRegularExpression>
#include <QSet>

#include "auth_support.h"
#include "build_settings.h"
#include "store/settings.h"
#include "test_support.h"

using namespace auth_test;

namespace {

// Typed wherever a password has to fail; no account set up in this suite is given it.
const QString wrong = QStringLiteral("not it");

// Builds the whole refusal text expected during a wait. Below 120 the seconds are shown as they
// are; from 120 on they become minutes rounded up, so 121 gives (121 + 59) / 60 = 3 minutes.
QString wait(int seconds) {
    return QStringLiteral("Too many wrong tries. Try again in %1.")
        .arg(seconds < 120 ? QStringLiteral("%1 seconds").arg(seconds)
                           : QStringLiteral("%1 minutes").arg((seconds + 59) / 60));
}

// The seconds of the imposed wait, or -1 when the record has none.
qint64 imposedWait() {
    const auto fails = Db::getMeta("loginFails");
    // The record exists from the first wrong try and gets its "until" once a wait is imposed, so a
    // missing field means tries are still free.
    if (!fails || !fails->contains("until")) return -1;
    const auto until = QDateTime::fromString(textField(*fails, "until"), Qt::ISODateWithMs);
    // Measured from the pinned clock, so a check made right after the try sees the full wait, 30
    // and not 29.
    return Clock::now().secsTo(until);
}

// Writes the wrong-try record directly, so a test can begin at any count, or with a malformed
// record, without making the tries first.
void storeFails(const Record& value) {
    Db::transaction([&](Db::Txn& txn) { Db::putMeta(txn, "loginFails", value); });
}

// Turns fingerprint login on by hand: the record names an account by id, with -1 for the owner,
// and carries the digest that the account's password must still have for the login to work.
void storeBio(std::int64_t id, const QString& digest) {
    Record bio = Record::object();
    bio["id"] = id;
    bio["hash"] = utf8(digest);
    Db::transaction([&](Db::Txn& txn) { Db::putMeta(txn, "bio", bio); });
}

// Adds nothing to the fixture but gives these tests their suite name. Each test starts with a new
// database, the clock at 16:07 and nobody logged in.
class AuthTest : public FreshDb {};

}  // namespace

// --- digests ---

TEST(AuthDigests, MatchKnownValues) {
    // Has the form newSalt() gives: 22 characters and two padding signs.
    const QString salt = QStringLiteral("abcdefghijklmnopqrstuv==");
    const QString password = QStringLiteral("Secret pw1");
    // The digests are written out because stored accounts depend on them: a changed algorithm or a
    // changed way of joining salt and password would lock out the users already saved.
    EXPECT_EQ(Auth::hash(password, salt),
              "0a1da9d91c722c6df816cab9f930994db0165886fec61760a3eb70336447c182");
    EXPECT_EQ(Auth::strongHash(password, salt), "v2:FhNsBE8ZHpoJbD4g5kE20K-qnxkrMEyu5sYDG_odbzg=");
    // 3 characters for the "v2:" prefix and 44 for 32 bytes in padded base64.
    EXPECT_EQ(Auth::strongHash(password, salt).size(), 47);
    // Text is hashed as UTF-8.
    EXPECT_EQ(Auth::hash(QStringLiteral("पासवर्ड"), QStringLiteral("ñ")),
              "b6d389c67d7cf755bbde048110bdc05ee323948bdfbf6fddc46b49d3603e3090");
    // The build's initial owner digest is of the initial password with the initial salt.
    EXPECT_EQ(Auth::hash(ownerPassword, BuildSettings::initialOwnerSalt),
              BuildSettings::initialOwnerHash);
}

TEST(AuthDigests, SaltsAreFreshUrlSafeAndPadded) {
    // 16 bytes are 128 bits, which base64 writes as 22 characters and "==". The class has - and _
    // in place of + and /, the URL-safe alphabet.
    static const QRegularExpression form(QStringLiteral("^[A-Za-z0-9_-]{22}==$"));
    QSet<QString> seen;
    for (int i = 0; i < 20; ++i) {
        const QString salt = Auth::newSalt();
        EXPECT_TRUE(form.match(salt).hasMatch()) << salt.toStdString();
        seen.insert(salt);
    }
    // The set drops duplicates, so a single repeated salt would leave fewer than 20.
    EXPECT_EQ(seen.size(), 20);
}

// Besides a differing last character, this covers texts of unequal length: a comparison that
// stopped at the shorter one would take "abc" for "abcd", or anything for an empty text.
TEST(AuthDigests, SameDigestComparesWholeTexts) {
    EXPECT_TRUE(Auth::sameDigest(QStringLiteral("abc"), QStringLiteral("abc")));
    EXPECT_FALSE(Auth::sameDigest(QStringLiteral("abc"), QStringLiteral("abd")));
    EXPECT_FALSE(Auth::sameDigest(QStringLiteral("abc"), QStringLiteral("abcd")));
    EXPECT_FALSE(Auth::sameDigest(QStringLiteral("abc"), QString()));
}

// --- login ---

TEST_F(AuthTest, OwnerLogsInWithTheInitialPasswordWhateverTheCaseAndBlanks) {
    // The login id is trimmed and its case ignored; the password is passed exactly as it is. An
    // empty result means success, otherwise it holds the message to show.
    EXPECT_EQ(Auth::login(QStringLiteral("  Tamsel "), ownerPassword), std::nullopt);
    EXPECT_EQ(*Auth::user(), Auth::ownerUser());
    // The owner is not a row of the users table but a fixed record with id -1. Comparing the
    // dumped text pins the order of the fields as well as their values.
    EXPECT_EQ(Auth::user()->dump(),
              R"({"id":-1,"username":"tamsel","name":"Tamsel","role":"super"})");
    EXPECT_TRUE(Auth::isSuper());
    EXPECT_FALSE(Auth::ownerPasswordChanged());
}

TEST_F(AuthTest, LoginRefusals) {
    const auto id = addUser("ravi", QStringLiteral("ravi-pass"));
    addUser("off", QStringLiteral("off-pass"), "staff", {{"active", false}});

    EXPECT_EQ(Auth::login(QString(), QStringLiteral("x")), QStringLiteral("User not found"));
    EXPECT_EQ(Auth::login(QStringLiteral("nobody"), wrong), QStringLiteral("User not found"));
    // A disabled account is told before its password is looked at, whatever was typed.
    EXPECT_EQ(Auth::login(QStringLiteral("off"), wrong), QStringLiteral("This user is disabled"));
    // The right password makes no difference either, so the answer does not depend on it.
    EXPECT_EQ(Auth::login(QStringLiteral("off"), QStringLiteral("off-pass")),
              QStringLiteral("This user is disabled"));
    EXPECT_FALSE(Db::getMeta("loginFails")) << "not found and disabled are not wrong tries";
    EXPECT_EQ(Auth::login(QStringLiteral("ravi"), wrong), QStringLiteral("Wrong password"));
    EXPECT_EQ(Auth::login(QStringLiteral("tamsel"), wrong), QStringLiteral("Wrong password"));
    // One wrong try for ravi and one for the owner give a single count of 2: the counter belongs
    // to the device, not to an account. Below five tries there is no "until" in it.
    EXPECT_EQ(Db::getMeta("loginFails")->dump(), R"({"n":2})");
    EXPECT_FALSE(Auth::user());

    // This success clears a count to which the owner's account had contributed as well.
    EXPECT_EQ(Auth::login(QStringLiteral(" RAVI"), QStringLiteral("ravi-pass")), std::nullopt);
    EXPECT_EQ(*Auth::user(), storedUser(id));
    EXPECT_FALSE(Db::getMeta("loginFails")) << "a success forgets the wrong tries";
}

TEST_F(AuthTest, TheFifthWrongTryImposesAWaitThatEvenTheRightPasswordMeets) {
    // Four tries are free; the check after the loop makes sure the wait does not begin one try
    // early.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Auth::login(QStringLiteral("tamsel"), wrong), QStringLiteral("Wrong password"));
    EXPECT_EQ(imposedWait(), -1);
    // The fifth try is itself still checked and answered as a wrong password. The wait it imposes
    // is met by the next one.
    EXPECT_EQ(Auth::login(QStringLiteral("tamsel"), wrong), QStringLiteral("Wrong password"));
    EXPECT_EQ(imposedWait(), 30);

    EXPECT_EQ(Auth::login(QStringLiteral("tamsel"), ownerPassword), wait(30));
    // 12.4 of the 30 seconds pass, leaving 17.6, and the text shows the whole seconds, 17.
    Clock::advance(12'400);
    EXPECT_EQ(Auth::login(QStringLiteral("tamsel"), ownerPassword), wait(17)) << "counts down";
    // Without a wait this name would give "User not found", so the answer shows that the wait is
    // looked at before the account.
    EXPECT_EQ(Auth::login(QStringLiteral("nobody"), wrong), wait(17)) << "nothing is checked";
    EXPECT_EQ(Db::getMeta("loginFails")->value("n", 0), 5) << "tries during a wait do not count";

    // 12.4 + 17.6 is exactly 30 seconds: the wait is over at its end moment, not one step after
    // it.
    Clock::advance(17'600);
    EXPECT_EQ(Auth::login(QStringLiteral("tamsel"), ownerPassword), std::nullopt);
    EXPECT_FALSE(Db::getMeta("loginFails"));
}

// From the fifth try the wait is 30 seconds, doubled by each further one: the ninth gives 480, the
// tenth would give 960 and is held at 900, as is the eleventh.
TEST_F(AuthTest, WaitsDoubleUpTo900SecondsAndAddUpAcrossAccounts) {
    addUser("ravi", QStringLiteral("ravi-pass"));
    // Wrong tries 5 to 11 and the wait each one imposes, alternating accounts.
    const std::vector<qint64> waits{30, 60, 120, 240, 480, 900, 900};
    // Brings the shared count to 4, two tries for each account, so that the first try of the next
    // loop is the fifth.
    for (int i = 0; i < 4; ++i)
        Auth::login(i % 2 ? QStringLiteral("ravi") : QStringLiteral("tamsel"), wrong);
    for (std::size_t i = 0; i < waits.size(); ++i) {
        Auth::login(i % 2 ? QStringLiteral("ravi") : QStringLiteral("tamsel"), wrong);
        EXPECT_EQ(imposedWait(), waits[i]) << "wrong try " << i + 5;
        // The wait has to run out before the next round, since a try made during it is refused
        // without being counted and the doubling would stop.
        Clock::advance(waits[i] * 1000);
    }
}

TEST_F(AuthTest, WaitTextsInSecondsAndRoundedUpMinutes) {
    const std::vector<std::pair<int, QString>> cases{
        {1, QStringLiteral("1 seconds")},    {119, QStringLiteral("119 seconds")},
        {120, QStringLiteral("2 minutes")},  {121, QStringLiteral("3 minutes")},
        {900, QStringLiteral("15 minutes")},
    };
    // The cases sit on both sides of the change from seconds to minutes at 120, and 121 shows that
    // a started minute counts as a whole one.
    for (const auto& [seconds, text] : cases) {
        Record fails = Record::object();
        fails["n"] = 7;
        // Half a second more than the whole seconds, which are what is shown.
        fails["until"] = utf8(Clock::iso(Clock::now().addMSecs(seconds * 1000 + 500)));
        // Storing the record sets the wait directly; reaching 900 seconds by real tries would take
        // ten of them.
        storeFails(fails);
        EXPECT_EQ(Auth::login(QStringLiteral("tamsel"), ownerPassword),
                  QStringLiteral("Too many wrong tries. Try again in ") + text + '.');
    }
    // A wait that is over, or an until that is no date, lets the login through.
    for (const char* until : {"2025-03-05T16:06:59.000", "soon"}) {
        // The first date is one second before the pinned 16:07. The record is stored anew for each
        // case because a successful login deletes it, and the count of 9 alone must not hold the
        // login back.
        storeFails({{"n", 9}, {"until", until}});
        EXPECT_EQ(Auth::login(QStringLiteral("tamsel"), ownerPassword), std::nullopt) << until;
    }
}

TEST_F(AuthTest, ABrokenCounterStartsAgainFromNothing) {
    // The whole record is a text here instead of an object, which must neither break the login nor
    // keep the count from starting.
    storeFails(Record("garbage"));
    Auth::login(QStringLiteral("tamsel"), wrong);
    EXPECT_EQ(Db::getMeta("loginFails")->dump(), R"({"n":1})");
    // The count is a text, not a number. Read as 4 it would make the next try the fifth and impose
    // a wait; instead that try is counted as the first.
    storeFails({{"n", "4"}});
    Auth::login(QStringLiteral("tamsel"), wrong);
    EXPECT_EQ(Db::getMeta("loginFails")->dump(), R"({"n":1})");
}

// --- unlock ---

TEST_F(AuthTest, UnlockChecksTheSameUsersPassword) {
    // With nobody logged in there is no account to check against, so even a right password is
    // refused.
    EXPECT_EQ(Auth::unlock(ownerPassword), QStringLiteral("Please log in again"));

    const auto id = addUser("ravi", QStringLiteral("ravi-pass"));
    actAs(id);
    // The owner's password is no master key: the lock screen takes the password of the user who is
    // logged in, and nobody else's.
    EXPECT_EQ(Auth::unlock(ownerPassword), QStringLiteral("Wrong password"));
    EXPECT_EQ(Auth::unlock(QStringLiteral("ravi-pass")), std::nullopt);
    // The wrong try two lines up had been counted, and the successful unlock cleared it, as a
    // login does.
    EXPECT_FALSE(Db::getMeta("loginFails"));

    actAsOwner();
    EXPECT_EQ(Auth::unlock(QStringLiteral("ravi-pass")), QStringLiteral("Wrong password"));
    EXPECT_EQ(Auth::unlock(ownerPassword), std::nullopt);

    // The unlock before this loop succeeded, so the count starts from nothing and these five tries
    // are just enough for the first wait.
    for (int i = 0; i < 5; ++i)
        Auth::unlock(wrong);
    EXPECT_EQ(Auth::unlock(ownerPassword), wait(30));
    EXPECT_EQ(Auth::login(QStringLiteral("tamsel"), ownerPassword), wait(30))
        << "the lock screen's wrong tries count for the login screen too";
}

// --- the owner's password ---

TEST_F(AuthTest, OwnerPasswordChangeAndItsRefusals) {
    EXPECT_EQ(Auth::changeOwnerPassword(ownerPassword, QStringLiteral("new-owner-pw")),
              QStringLiteral("Only the owner can do this"));
    // The admin role is not enough; the owner account itself must be logged in.
    actAs(addUser("boss", QStringLiteral("boss-pass"), "admin"));
    EXPECT_EQ(Auth::changeOwnerPassword(ownerPassword, QStringLiteral("new-owner-pw")),
              QStringLiteral("Only the owner can do this"));

    actAsOwner();
    EXPECT_EQ(Auth::changeOwnerPassword(wrong, QStringLiteral("new-owner-pw")),
              QStringLiteral("Current password is wrong"));
    EXPECT_FALSE(Db::getMeta("loginFails")) << "not a wrong try";
    // Five characters, one below the minimum. The current password is right in this call, so the
    // length alone is the reason for the refusal.
    EXPECT_EQ(Auth::changeOwnerPassword(ownerPassword, QStringLiteral("12345")),
              QStringLiteral("New password must have at least 6 characters"));
    EXPECT_EQ(Auth::changeOwnerPassword(ownerPassword, ownerPassword),
              QStringLiteral("Choose a different password"));
    EXPECT_FALSE(Auth::ownerPasswordChanged());

    // Fingerprint login is turned on for the owner first, so that the change has a record to
    // remove.
    storeBio(-1, BuildSettings::initialOwnerHash);
    EXPECT_EQ(Auth::changeOwnerPassword(ownerPassword, QStringLiteral("new-owner-pw")),
              std::nullopt);
    EXPECT_TRUE(Auth::ownerPasswordChanged());
    EXPECT_FALSE(Db::getMeta("bio")) << "fingerprint login must be turned on again";
    // The new digest is kept in the settings with a new salt of its own, 22 characters and two
    // padding signs, and is made by strongHash, unlike the build's initial one, which is made by
    // hash.
    const QString salt = textField(Db::settings(), "ownerSalt");
    EXPECT_EQ(salt.size(), 24);
    EXPECT_EQ(textField(Db::settings(), "ownerHash"),
              Auth::strongHash(QStringLiteral("new-owner-pw"), salt));

    // Only the new password opens the owner account, here and after a restart.
    reopen();
    // The database has been opened again, so this answer rests on what was written to the file and
    // not on anything kept in memory.
    EXPECT_EQ(Auth::login(QStringLiteral("tamsel"), ownerPassword),
              QStringLiteral("Wrong password"));
    EXPECT_EQ(Auth::login(QStringLiteral("tamsel"), QStringLiteral("new-owner-pw")), std::nullopt);
    EXPECT_EQ(Auth::unlock(QStringLiteral("new-owner-pw")), std::nullopt);
    // Once changed, the owner may choose the initial password's neighbours but not it.
    EXPECT_EQ(Auth::changeOwnerPassword(QStringLiteral("new-owner-pw"), ownerPassword),
              QStringLiteral("Choose a different password"));
}

// A reset finds the account by login id and does not ask for the old password. It covers stored
// users and the owner through the same call.
TEST_F(AuthTest, ResetPasswordForOwnerAndUsers) {
    const auto ravi = addUser("ravi", QStringLiteral("ravi-pass"));
    const auto off = addUser("off", QStringLiteral("off-pass"), "staff", {{"active", false}});
    // A count of 3 is put in place to show when it goes: the two refused resets must leave it, the
    // first successful one removes it.
    storeFails({{"n", 3}});

    EXPECT_EQ(Auth::resetPassword(QStringLiteral("ravi"), QStringLiteral("short")),
              QStringLiteral("New password must have at least 6 characters"));
    EXPECT_EQ(Auth::resetPassword(QStringLiteral("nobody"), QStringLiteral("long-enough")),
              QStringLiteral("User not found"));
    EXPECT_TRUE(Db::getMeta("loginFails"));

    const Record before = storedUser(ravi);
    EXPECT_EQ(Auth::resetPassword(QStringLiteral(" Ravi "), QStringLiteral("fresh-pass")),
              std::nullopt);
    EXPECT_FALSE(Db::getMeta("loginFails"));
    const Record after = storedUser(ravi);
    // A reset makes a new salt as well as a new digest, while the other fields, such as the name,
    // stay as they were.
    EXPECT_NE(after["salt"], before["salt"]);
    EXPECT_EQ(after["name"], before["name"]);
    EXPECT_EQ(Auth::login(QStringLiteral("ravi"), QStringLiteral("fresh-pass")), std::nullopt);

    EXPECT_EQ(Auth::resetPassword(QStringLiteral("off"), QStringLiteral("fresh-pass")),
              std::nullopt);
    EXPECT_EQ(storedUser(off)["active"], false) << "the flag is neither read nor changed";

    EXPECT_EQ(Auth::resetPassword(QStringLiteral("TAMSEL"), QStringLiteral("owner-new")),
              std::nullopt);
    EXPECT_TRUE(Auth::ownerPasswordChanged());
    EXPECT_EQ(Auth::login(QStringLiteral("tamsel"), QStringLiteral("owner-new")), std::nullopt);
}

// --- saving users ---

TEST_F(AuthTest, SaveUserRefusals) {
    actAsOwner();
    addUser("ravi", QStringLiteral("ravi-pass"));
    // The records made here carry no id, so saveUser takes each for a new user.
    const auto staff = [](const char* username) {
        return Record{{"username", username}, {"role", "staff"}, {"active", true}};
    };
    // Each case gets past the checks of those before it: the name must not be blank, then not the
    // owner's, then not taken, and only then is the empty password noticed. Names are compared
    // trimmed and without case.
    const std::vector<std::pair<Record, QString>> cases{
        {staff("   "), QStringLiteral("Enter a username")},
        {staff(" TamSel "), QStringLiteral("This name cannot be used")},
        {staff("Ravi "), QStringLiteral("This username already exists")},
        {staff("meena"), QStringLiteral("Enter a password")},
    };
    for (const auto& [user, message] : cases)
        EXPECT_EQ(Auth::saveUser(user, QString()), message) << user.dump();
    // Only ravi is there, so no refused record was written. The owner does not count, having no
    // row in this table.
    EXPECT_EQ(Db::all(Db::users).size(), 1u);
    EXPECT_TRUE(Auth::isReservedName(QStringLiteral(" TAMSEL")));
    // The whole name is compared, so one that merely begins with the reserved name stays free.
    EXPECT_FALSE(Auth::isReservedName(QStringLiteral("tamsel2")));
}

TEST_F(AuthTest, SaveUserStoresTheLoginIdCleanAndKeepsABlankPassword) {
    actAsOwner();
    Record user{{"username", " Meena "}, {"name", "Meena"}, {"role", "staff"}, {"active", true}};
    EXPECT_EQ(Auth::saveUser(user, QStringLiteral("meena-pass")), std::nullopt);
    auto stored = Db::all(Db::users);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]["username"], "meena");
    EXPECT_EQ(Auth::login(QStringLiteral("meena"), QStringLiteral("meena-pass")), std::nullopt);

    // The login above made meena the current user, and she is staff, so the owner has to be put
    // back before the edit.
    actAsOwner();
    // A copy of the stored record keeps its identity, which makes this an edit and not a second
    // meena.
    Record edited = stored[0];
    edited["name"] = "Meena K";
    EXPECT_EQ(Auth::saveUser(edited, QString()), std::nullopt) << "its own name is no duplicate";
    const Record again = Db::all(Db::users)[0];
    EXPECT_EQ(again["name"], "Meena K");
    // An empty password on an existing user means "leave it": both salt and digest must survive,
    // as either one changed alone would make the old password fail.
    EXPECT_EQ(again["salt"], stored[0]["salt"]);
    EXPECT_EQ(again["hash"], stored[0]["hash"]);
}

TEST_F(AuthTest, SavingOnesOwnRecordUpdatesTheCurrentUser) {
    const auto id = addUser("boss", QStringLiteral("boss-pass"), "admin");
    actAs(id);
    // A copy is edited, so the current user stays as it was until saveUser accepts the change.
    Record mine = *Auth::user();
    mine["name"] = "Big Boss";
    EXPECT_EQ(Auth::saveUser(mine, QStringLiteral("boss-new")), std::nullopt);
    // The new name shows without another login, so saving one's own record also replaces the
    // current user.
    EXPECT_EQ(Auth::name(), "Big Boss");
    EXPECT_EQ(Auth::unlock(QStringLiteral("boss-new")), std::nullopt);
    EXPECT_EQ((*Auth::user())["id"], id);
}

TEST_F(AuthTest, SaveUserRefusesWhatTheEditorWouldNotOffer) {
    const auto admin = addUser("boss", QStringLiteral("boss-pass"), "admin");
    const auto other = addUser("boss2", QStringLiteral("boss-pass"), "admin");
    const auto clerk =
        addUser("clerk", QStringLiteral("clerk-pass"), "staff", {{"perms", {{"users", true}}}});
    const auto ravi = addUser("ravi", QStringLiteral("ravi-pass"));
    // Gives a copy of the stored user with one field replaced. Nothing is written until saveUser
    // accepts it, so a refused case leaves no trace for the ones that follow.
    const auto with = [](std::int64_t id, const char* field, Record value) {
        Record user = storedUser(id);
        user[field] = std::move(value);
        return user;
    };
    const Record newAdmin{{"username", "new"}, {"role", "admin"}, {"active", true}};
    const QString cannot = QStringLiteral("You cannot make this change");

    Auth::setUser(std::nullopt);
    // With nobody logged in even a plain staff record is refused, and with the same message as an
    // admin's.
    EXPECT_EQ(Auth::saveUser(with(ravi, "name", "R"), QString()),
              QStringLiteral("Only the owner can change an admin"));

    actAs(clerk);
    EXPECT_EQ(Auth::saveUser(with(other, "name", "X"), QString()),
              QStringLiteral("Only the owner can change an admin"));
    // Permission to manage users does not reach the admin role, neither for a new record nor by
    // raising an existing one.
    EXPECT_EQ(Auth::saveUser(newAdmin, QStringLiteral("new-pass")), cannot);
    EXPECT_EQ(Auth::saveUser(with(ravi, "role", "admin"), QString()), cannot);
    // Clerk may save their own record, but not give themselves a further permission or change
    // their own active flag; a new name is accepted.
    EXPECT_EQ(
        Auth::saveUser(with(clerk, "perms", {{"users", true}, {"settings", true}}), QString()),
        cannot);
    EXPECT_EQ(Auth::saveUser(with(clerk, "active", false), QString()), cannot);
    EXPECT_EQ(Auth::saveUser(with(clerk, "name", "Clerk K"), QString()), std::nullopt);
    EXPECT_EQ(Auth::saveUser(with(ravi, "perms", {{"stock", true}}), QString()), std::nullopt);

    actAs(admin);
    // An admin may not raise an existing staff user to admin, yet may create a new admin, as the
    // next call shows. Raising ravi is left to the owner.
    EXPECT_EQ(Auth::saveUser(with(ravi, "role", "admin"), QString()), cannot);
    EXPECT_EQ(Auth::saveUser(newAdmin, QStringLiteral("new-pass")), std::nullopt);

    actAsOwner();
    EXPECT_EQ(Auth::saveUser(with(ravi, "role", "admin"), QString()), std::nullopt);
    EXPECT_EQ(Auth::saveUser(with(other, "active", false), QString()), std::nullopt);
}

// --- fingerprint ---

TEST_F(AuthTest, FingerprintOpensOnlyTheAccountItStillMatches) {
    // One text covers every reason for a refusal here: no record, an outdated digest, a disabled
    // account and a missing one.
    const QString off = QStringLiteral("Fingerprint login is off. Log in with your password.");
    EXPECT_EQ(Auth::loginWithBio(), off);

    storeBio(-1, BuildSettings::initialOwnerHash);
    EXPECT_EQ(Auth::loginWithBio(), std::nullopt);
    EXPECT_EQ(*Auth::user(), Auth::ownerUser());

    // The owner is logged out first, so the user checked afterwards can only come from the second
    // fingerprint login.
    Auth::setUser(std::nullopt);
    const auto id = addUser("ravi", QStringLiteral("ravi-pass"));
    storeBio(id, textField(storedUser(id), "hash"));
    EXPECT_EQ(Auth::loginWithBio(), std::nullopt);
    EXPECT_EQ(*Auth::user(), storedUser(id));

    // A new password of the named account turns it off by itself, and the record goes.
    Auth::resetPassword(QStringLiteral("ravi"), QStringLiteral("other-pass"));
    // The reset gave ravi a new digest, so the stored one no longer matches. This refused login is
    // also what removes the record.
    EXPECT_EQ(Auth::loginWithBio(), off);
    EXPECT_FALSE(Db::getMeta("bio"));

    Record user = storedUser(id);
    user["active"] = false;
    Db::save(Db::users, user);
    // The digest matches the account, so the inactive flag is the one thing left to refuse it.
    storeBio(id, textField(user, "hash"));
    EXPECT_EQ(Auth::loginWithBio(), off) << "disabled";
    // No user has this id; the account lookup must end in the ordinary refusal.
    storeBio(999, textField(user, "hash"));
    EXPECT_EQ(Auth::loginWithBio(), off) << "missing record";

    storeBio(-1, BuildSettings::initialOwnerHash);
    Auth::disableBio();
    EXPECT_FALSE(Db::getMeta("bio"));
}

// --- permissions ---

TEST_F(AuthTest, RolesAndPermissionKeys) {
    // With nobody logged in every question about rights is answered with no.
    EXPECT_FALSE(Auth::can(QStringLiteral("sale")));
    EXPECT_FALSE(Auth::isAdmin());

    actAs(addUser("ravi", QStringLiteral("p"), "staff",
                  {{"perms", {{"sale", true}, {"stock", false}, {"reports", "yes"}}}}));
    EXPECT_TRUE(Auth::can(QStringLiteral("sale")));
    EXPECT_FALSE(Auth::can(QStringLiteral("stock")));
    EXPECT_FALSE(Auth::can(QStringLiteral("reports"))) << "only exactly true grants";
    EXPECT_FALSE(Auth::can(QStringLiteral("admin")));
    EXPECT_FALSE(Auth::isAdmin());

    // A staff record that carries "admin" itself, as a hand edit, an import or sync may bring.
    actAs(addUser("sly", QStringLiteral("p"), "staff", {{"perms", {{"admin", true}}}}));
    EXPECT_FALSE(Auth::can(QStringLiteral("admin")));
    EXPECT_FALSE(Auth::isAdmin());

    // An admin's rights come from the role, so a null in place of the permissions must do no harm.
    actAs(addUser("boss", QStringLiteral("p"), "admin", {{"perms", nullptr}}));
    EXPECT_TRUE(Auth::can(QStringLiteral("admin")));
    EXPECT_TRUE(Auth::isAdmin());
    EXPECT_FALSE(Auth::isSuper());

    // The super role counts wherever it is stored, not just in the owner's fixed record.
    actAs(addUser("stored-super", QStringLiteral("p"), "super"));
    EXPECT_TRUE(Auth::isSuper());
    EXPECT_TRUE(Auth::can(QStringLiteral("users")));

    // An assertion that stops the test, because front() and back() on an empty list would be
    // undefined. The first key and the last label also pin the order.
    ASSERT_EQ(Auth::permissions().size(), 13u);
    EXPECT_STREQ(Auth::permissions().front().key, "sale");
    EXPECT_STREQ(Auth::permissions().back().label, "Manage staff users");
}

TEST_F(AuthTest, WhoMayOpenWhichUser) {
    const auto admin = addUser("boss", QStringLiteral("p"), "admin");
    const auto admin2 = addUser("boss2", QStringLiteral("p"), "admin");
    const auto super = addUser("top", QStringLiteral("p"), "super");
    const auto manager =
        addUser("clerk", QStringLiteral("p"), "staff", {{"perms", {{"users", true}}}});
    const auto staff = addUser("ravi", QStringLiteral("p"));

    struct Case {
        const char* viewer;
        std::optional<std::int64_t> viewerId;  // none: the owner
        std::vector<std::int64_t> opens;
    };
    // The expected rules: the owner opens everyone; an admin opens their own record and staff, but
    // no other admin; staff who may manage users open staff; other staff open themselves alone.
    const std::vector<Case> cases{
        {"owner", std::nullopt, {admin, admin2, super, manager, staff}},
        {"admin", admin, {admin, manager, staff}},
        {"staff with users", manager, {manager, staff}},
        {"staff without", staff, {staff}},
    };
    for (const Case& c : cases) {
        actAs(c.viewerId);
        // Every viewer meets all five targets, 20 pairs in all, so a user who opens too much fails
        // the test as well as one who opens too little.
        for (const auto target : {admin, admin2, super, manager, staff}) {
            const bool expected =
                std::find(c.opens.begin(), c.opens.end(), target) != c.opens.end();
            EXPECT_EQ(Auth::canManage(storedUser(target)), expected)
                << c.viewer << " opening " << storedUser(target)["username"];
        }
    }
}

// --- names, recovery addresses, refresh ---

TEST_F(AuthTest, NamesFallBackOnlyWhenMissing) {
    EXPECT_EQ(Auth::name(), "");
    // There is no name field at all, so the login id stands in for it. In the next record the name
    // is present but empty, and the empty text is kept.
    Auth::setUser(Record{{"id", 4}, {"username", "ravi"}});
    EXPECT_EQ(Auth::name(), "ravi");
    Auth::setUser(Record{{"id", 4}, {"username", "ravi"}, {"name", ""}});
    EXPECT_EQ(Auth::name(), "");
    actAsOwner();
    EXPECT_EQ(Auth::name(), "Tamsel");
}

TEST_F(AuthTest, RecoveryAddressesOfOwnerAndUsers) {
    EXPECT_EQ(Auth::myEmail(), "");
    Auth::setMyEmail(QStringLiteral("x@y.com"));
    EXPECT_FALSE(Db::settings().contains("ownerEmail")) << "nobody is logged in";

    actAsOwner();
    EXPECT_EQ(Auth::myEmail(), "");
    Auth::setMyEmail(QStringLiteral("  Owner@Shop.IN "));
    // The owner has no users row, so the address goes into the settings, trimmed and in lower
    // case.
    EXPECT_EQ(Db::settings()["ownerEmail"], "owner@shop.in");
    EXPECT_EQ(Auth::myEmail(), "owner@shop.in");
    EXPECT_EQ(Auth::emailFor(QStringLiteral(" Tamsel")), QStringLiteral("owner@shop.in"));

    const auto id = addUser("ravi", QStringLiteral("p"));
    addUser("off", QStringLiteral("p"), "staff", {{"active", false}, {"email", "off@shop.in"}});
    addUser("blank", QStringLiteral("p"), "staff", {{"email", ""}});
    actAs(id);
    Auth::setMyEmail(QStringLiteral(" Ravi@Mail.COM"));
    // For a stored user the address is part of the user's own record instead, cleaned in the same
    // way.
    EXPECT_EQ(storedUser(id)["email"], "ravi@mail.com");
    EXPECT_EQ(Auth::myEmail(), "ravi@mail.com");
    EXPECT_EQ(Auth::emailFor(QStringLiteral("RAVI ")), QStringLiteral("ravi@mail.com"));
    // The disabled user does have an address, and still none is given. An empty stored address
    // counts as none, the same as an unknown login id.
    for (const char* none : {"off", "blank", "nobody", ""})
        EXPECT_EQ(Auth::emailFor(QString::fromLatin1(none)), std::nullopt) << none;
}

TEST_F(AuthTest, RefreshReloadsTheCurrentUsersRecord) {
    const auto id = addUser("ravi", QStringLiteral("p"));
    actAs(id);
    Record changed = storedUser(id);
    changed["name"] = "Ravi Kumar";
    // Saved straight to the table and not through saveUser, so it is the refresh that has to bring
    // the new name to the current user.
    Db::save(Db::users, changed);
    Auth::refresh();
    EXPECT_EQ(Auth::name(), "Ravi Kumar");

    actAsOwner();
    // The owner's id of -1 has no row to reload, and the refresh must not log the owner out for
    // that.
    Auth::refresh();
    EXPECT_EQ(*Auth::user(), Auth::ownerUser());
}
