// Accounts and access: the current user, password checks, wrong-try waits and permissions.
#include "users/auth.h"

#include <algorithm>

#include <QCryptographicHash>
#include <QRandomGenerator>

#include "build_settings.h"
#include "clock.h"
#include "store/db.h"
#include "store/settings.h"
#include "users/user_rules.h"

namespace Auth {

namespace {

// One meta record serves all accounts: login() and unlock() both add to it, and a right password
// or a password reset erases it.
const char* const failsKey = "loginFails";
const char* const bioKey = "bio";

// The whole record of the logged-in user, empty when nobody is logged in. user() hands out a
// reference to it, so a reference taken earlier shows the new user after setUser().
std::optional<Record>& current() {
    static std::optional<Record> u;
    return u;
}

QString initialSalt() {
    return QString::fromUtf8(BuildSettings::initialOwnerSalt);
}
QString initialHash() {
    return QString::fromUtf8(BuildSettings::initialOwnerHash);
}

// Login IDs are compared in this form, and saveUser() stores them in it, so " Ravi " typed at
// login finds the stored "ravi" by an exact match.
QString normalizedId(const QString& text) {
    return text.trimmed().toLower();
}

// An ID must be stored as an integer: a string or a real such as 5.0 counts as no ID.
std::optional<std::int64_t> idOf(const Record& record) {
    if (!record.is_object()) return std::nullopt;
    const auto it = record.find("id");
    if (it == record.end() || !it->is_number_integer()) return std::nullopt;
    return it->get<std::int64_t>();
}

// -1 is the ID that ownerUser() gives; the owner's record is built there, not read from the users
// store.
bool isOwner(const Record& record) {
    return idOf(record) == -1;
}

// The first stored user with this login ID.
std::optional<Record> findUser(const QString& username) {
    auto found = Db::all(Db::users, Db::Filter::equals("username", utf8(username)));
    if (found.empty()) return std::nullopt;
    return std::move(found.front());
}

// Only a stored false disables an account; a record without `active` counts as enabled.
bool disabled(const Record& user) {
    const auto it = user.find("active");
    return it != user.end() && *it == false;
}

// --- the owner's password ---

QString ownerNow() {
    // The initial digest stands in until an owner password has been saved. bioUser() compares
    // against this value, so it has to follow each change.
    const QString stored = textField(Db::settings(), "ownerHash");
    return stored.isEmpty() ? initialHash() : stored;
}

// A saved password is checked with strongHash() and its own salt, the initial one with the
// single-round hash() that its digest is compared in. Once a digest is stored, the initial
// password no longer opens the account.
bool ownerOk(const QString& password) {
    const Record& s = Db::settings();
    const QString stored = textField(s, "ownerHash");
    if (!stored.isEmpty())
        return sameDigest(strongHash(password, textField(s, "ownerSalt")), stored);
    return sameDigest(hash(password, initialSalt()), initialHash());
}

void saveOwnerPassword(const QString& password) {
    const QString salt = newSalt();
    // Salt and digest travel in one patch, so a new digest is never stored beside an old salt,
    // which would make the password unverifiable.
    Record patch = Record::object();
    patch["ownerSalt"] = utf8(salt);
    patch["ownerHash"] = utf8(strongHash(password, salt));
    Db::saveSettings(patch);
}

// --- the wrong-try record ---

void eraseMeta(const char* key) {
    // Looking first avoids a transaction when there is nothing to erase, the usual case after a
    // login without wrong tries.
    if (!Db::getMeta(key)) return;
    Db::transaction([&](Db::Txn& txn) { txn.erase(Db::meta, Key{std::string(key)}); });
}

void clearFails() {
    eraseMeta(failsKey);
}

// Tries 1-4 cost nothing; from the fifth the wait doubles from 30 s and stops at 900 s.
void countFailure() {
    const auto stored = Db::getMeta(failsKey);
    // A missing or malformed record counts as no earlier tries.
    std::int64_t n = 0;
    if (stored && stored->is_object()) {
        const auto it = stored->find("n");
        if (it != stored->end() && it->is_number_integer()) n = it->get<std::int64_t>();
    }
    ++n;
    std::int64_t wait = 0;
    // The fifth try gives 30 << 0 = 30 s, the seventh 30 << 2 = 120 s, the ninth 480 s, and the
    // tenth 960 s, cut to 900. The clamp keeps the shift between 0 and 5 however large the count
    // grows.
    if (n >= 5) wait = std::min<std::int64_t>(30LL << std::clamp<std::int64_t>(n - 5, 0, 5), 900);
    // The count outlives the wait: after a wait has run out, the next wrong try starts a longer
    // one, until clearFails() erases the record. Without a wait the new record has no `until`, so
    // lockedMessage() lets the try through.
    Record next = Record::object();
    next["n"] = n;
    if (wait > 0) next["until"] = utf8(Clock::iso(Clock::now().addSecs(wait)));
    Db::transaction([&](Db::Txn& txn) { Db::putMeta(txn, failsKey, std::move(next)); });
}

std::optional<QString> lockedMessage() {
    const auto stored = Db::getMeta(failsKey);
    if (!stored || !stored->is_object()) return std::nullopt;
    const QDateTime until = QDateTime::fromString(textField(*stored, "until"), Qt::ISODateWithMs);
    if (!until.isValid()) return std::nullopt;
    // The division drops the fraction, so a wait with 999 ms left already counts as over.
    const qint64 r = Clock::now().msecsTo(until) / 1000;
    if (r <= 0) return std::nullopt;
    // Below two minutes the seconds are shown; from there minutes are rounded up, so 120 s reads
    // as 2 minutes and 121 s as (121 + 59) / 60 = 3.
    const QString rest = r < 120 ? QString::number(r) + QStringLiteral(" seconds")
                                 : QString::number((r + 59) / 60) + QStringLiteral(" minutes");
    return QStringLiteral("Too many wrong tries. Try again in ") + rest + QLatin1Char('.');
}

// --- fingerprint ---

std::optional<Record> bioUser() {
    // The record names a user ID and a password digest, and counts only while that digest equals
    // the account's present one. A changed password therefore ends fingerprint login without
    // anyone touching this record.
    const auto bio = Db::getMeta(bioKey);
    if (!bio || !bio->is_object()) return std::nullopt;
    const auto id = idOf(*bio);
    if (!id) return std::nullopt;
    const QString digest = textField(*bio, "hash");
    if (*id == -1) {
        if (!sameDigest(digest, ownerNow())) return std::nullopt;
        return ownerUser();
    }
    // Read afresh from the store, so a user deleted or disabled since fingerprint login was turned
    // on is refused.
    auto record = Db::get(Db::users, *id);
    if (!record || disabled(*record) || !sameDigest(textField(*record, "hash"), digest))
        return std::nullopt;
    return record;
}

QString textOfRole(const Record& user) {
    return textField(user, "role");
}

}  // namespace

// --- the current user ---

const std::optional<Record>& user() {
    return current();
}

void setUser(std::optional<Record> user) {
    current() = std::move(user);
}

// The record carries no salt or hash, so the owner's password has to be checked through ownerOk().
// The role "super" is what isSuper() looks for.
Record ownerUser() {
    Record owner = Record::object();
    owner["id"] = -1;
    owner["username"] = ownerUsername;
    owner["name"] = "Tamsel";
    owner["role"] = "super";
    return owner;
}

// A missing or null name falls through to the username. The result is empty when nobody is logged
// in.
QString name() {
    const auto& u = current();
    if (!u || !u->is_object()) return {};
    for (const char* field : {"name", "username"}) {
        const auto it = u->find(field);
        if (it != u->end() && !it->is_null()) return textOf(*it);
    }
    return {};
}

// --- logging in ---

std::optional<QString> login(const QString& userId, const QString& password) {
    // During a wait nothing is checked, so the wait also hides whether a password is right.
    if (auto locked = lockedMessage()) return locked;
    const QString u = normalizedId(userId);
    Record next;
    // The owner's name is tested before the store is searched, so a stored user with the same name
    // could not take its place.
    if (u == QLatin1String(ownerUsername)) {
        if (!ownerOk(password)) {
            countFailure();
            return QStringLiteral("Wrong password");
        }
        next = ownerUser();
    } else {
        auto found = findUser(u);
        if (!found) return QStringLiteral("User not found");
        if (disabled(*found)) return QStringLiteral("This user is disabled");
        if (!sameDigest(hash(password, textField(*found, "salt")), textField(*found, "hash"))) {
            countFailure();
            return QStringLiteral("Wrong password");
        }
        next = std::move(*found);
    }
    // Reached only with a right password. Wrong tries leave the current user as it was, since
    // setUser() comes last.
    clearFails();
    setUser(std::move(next));
    return std::nullopt;
}

// Checks the password of the user already logged in and leaves that user in place. It shares the
// count and the wait with login(), so changing between the two screens gains no extra tries.
std::optional<QString> unlock(const QString& password) {
    const auto& u = current();
    if (!u) return QStringLiteral("Please log in again");
    if (auto locked = lockedMessage()) return locked;
    const bool ok = isOwner(*u)
                        ? ownerOk(password)
                        : sameDigest(hash(password, textField(*u, "salt")), textField(*u, "hash"));
    if (!ok) {
        countFailure();
        return QStringLiteral("Wrong password");
    }
    clearFails();
    return std::nullopt;
}

// When the fingerprint record no longer fits its account it is erased here, so the user has to log
// in with the password and turn the feature on again.
std::optional<QString> loginWithBio() {
    auto found = bioUser();
    if (!found) {
        disableBio();
        return QStringLiteral("Fingerprint login is off. Log in with your password.");
    }
    setUser(std::move(found));
    return std::nullopt;
}

void disableBio() {
    eraseMeta(bioKey);
}

// --- digests ---

QString hash(const QString& password, const QString& salt) {
    // Stored staff digests depend on this exact text, salt first and then "::", so changing the
    // order or the separator would invalidate every saved password.
    const QByteArray digest = QCryptographicHash::hash(
        (salt + QStringLiteral("::") + password).toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toHex());
}

QString strongHash(const QString& password, const QString& salt) {
    // One buffer holds the running digest followed by the salt; each round hashes it whole and
    // writes the new digest over the old, so the 20000 rounds allocate nothing.
    QByteArray block = QCryptographicHash::hash((salt + QStringLiteral("::") + password).toUtf8(),
                                                QCryptographicHash::Sha256) +
                       salt.toUtf8();
    QCryptographicHash round(QCryptographicHash::Sha256);
    for (int i = 0; i < 20000; ++i) {
        round.reset();
        round.addData(block);
        // SHA-256 gives 32 bytes, so the block keeps its size and the salt stays at offset 32. The
        // view points into the hasher and is copied here before the next reset() ends its life.
        block.replace(0, 32, round.resultView());
    }
    // The prefix is part of the stored text. The result has 3 + 44 = 47 characters against the 64
    // hex digits of hash(), so sameDigest() never matches one kind with the other.
    return QStringLiteral("v2:") +
           QString::fromLatin1(block.left(32).toBase64(QByteArray::Base64UrlEncoding));
}

QString newSalt() {
    QByteArray bytes(16, Qt::Uninitialized);
    // The bytes come from the operating system's random source. bounded(256) gives 0 to 255, and
    // the 16 bytes become 24 characters of text.
    for (char& byte : bytes)
        byte = static_cast<char>(QRandomGenerator::system()->bounded(256));
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding));
}

bool sameDigest(const QString& a, const QString& b) {
    const QByteArray x = a.toUtf8();
    const QByteArray y = b.toUtf8();
    // Digests have a fixed length, so a length mismatch gives nothing away.
    if (x.size() != y.size()) return false;
    // Differences are gathered over the whole length instead of stopping at the first, so the time
    // taken does not tell how many leading characters agree.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < x.size(); ++i)
        diff |= static_cast<unsigned char>(x[i] ^ y[i]);
    return diff == 0;
}

// --- permissions ---

const std::vector<Permission>& permissions() {
    // can() looks these keys up in a user's `perms`, so renaming one would leave the grants
    // already stored under the old key without effect.
    static const std::vector<Permission> list{
        {"sale", "Create sale bills"},
        {"sale_edit", "Delete sale bills"},
        {"purchase", "Purchase (goods from supplier)"},
        {"expense", "Expenses"},
        {"general", "General purchase"},
        {"stock", "View stock"},
        {"stock_edit", "Add / edit products and stock"},
        {"labels", "Print barcode labels"},
        {"suppliers", "Suppliers"},
        {"reports", "Reports and dashboard totals"},
        {"settings", "Shop settings"},
        {"backup", "Backup (Google Sheet)"},
        {"users", "Manage staff users"},
    };
    return list;
}

bool isSuper() {
    const auto& u = current();
    return u && textOfRole(*u) == QLatin1String("super");
}

// The owner passes too, so a check for admin rights need not ask isSuper() separately.
bool isAdmin() {
    const auto& u = current();
    return isSuper() || (u && textOfRole(*u) == QLatin1String("admin"));
}

bool can(const QString& key) {
    const auto& u = current();
    if (!u) return false;
    if (isAdmin()) return true;
    // No screen grants "admin": a staff record that carries it (made by hand, by an import or
    // through sync) gets nothing from it.
    if (key == QLatin1String("admin")) return false;
    // A grant must be the JSON value true: 1 or "true" grants nothing, nor does a missing or
    // malformed `perms`.
    const auto perms = u->find("perms");
    if (perms == u->end() || !perms->is_object()) return false;
    const auto entry = perms->find(utf8(key));
    return entry != perms->end() && *entry == true;
}

bool isOwnRecord(const Record& target) {
    const auto& u = current();
    if (!u) return false;
    const auto mine = idOf(*u);
    // `mine` is tested first because two missing IDs would compare equal, and a new record without
    // an ID would then pass as the user's own.
    return mine && idOf(target) == mine;
}

// An admin's record can be managed by the owner and by that admin, but not by another admin. Staff
// records are open to admins and to staff holding "users"; a target with an unknown or missing
// role is left to the owner.
bool canManage(const Record& target) {
    if (isSuper()) return true;
    if (isOwnRecord(target)) return true;
    const QString role = textOfRole(target);
    if (role == QLatin1String("super")) return false;
    if (role == QLatin1String("staff")) return isAdmin() || can(QStringLiteral("users"));
    return false;
}

// --- accounts ---

bool isReservedName(const QString& text) {
    return normalizedId(text) == QLatin1String(ownerUsername);
}

std::optional<QString> saveUser(Record user, const QString& password) {
    user = Db::cloneMap(user);
    const QString u = normalizedId(textField(user, "username"));
    if (u.isEmpty()) return QStringLiteral("Enter a username");
    if (isReservedName(u)) return QStringLiteral("This name cannot be used");
    // A new account has no ID yet, so a match on the username is a duplicate. For an existing
    // account, the match with the same ID is the account itself and is passed over.
    const auto id = idOf(user);
    for (const Record& other : Db::all(Db::users, Db::Filter::equals("username", utf8(u))))
        if (!id || idOf(other) != id) return QStringLiteral("This username already exists");

    // The editor only offers what the current user may change; the same rules guard the write,
    // so no caller can widen an account's access past them.
    const std::optional<Record> stored = id ? Db::get(Db::users, *id) : std::nullopt;
    if (auto refused = UserRules::saveRefusal(stored, user)) return refused;

    user["username"] = utf8(u);
    // An empty password means no change: the salt and hash already in the record stay.
    if (!password.isEmpty()) {
        const QString salt = newSalt();
        user["salt"] = utf8(salt);
        user["hash"] = utf8(hash(password, salt));
    }
    // Tested after the new hash is set, so it refuses just the records that would end up without a
    // password, such as a new account saved with none.
    if (textField(user, "hash").isEmpty()) return QStringLiteral("Enter a password");

    const std::int64_t key = Db::save(Db::users, user);
    // A new account gets its ID from the save, and isOwnRecord() needs it in the record.
    user["id"] = key;
    if (isOwnRecord(user)) {
        // isOwnRecord() has shown that somebody is logged in, so current() can be dereferenced.
        // Laying the saved fields over the current record keeps those that `user` lacks.
        Record merged = *current();
        for (auto it = user.begin(); it != user.end(); ++it)
            merged[it.key()] = it.value();
        setUser(std::move(merged));
    }
    return std::nullopt;
}

// Neither the old password nor a logged-in user is needed, so deciding who may reset rests with
// the caller.
std::optional<QString> resetPassword(const QString& userId, const QString& newPassword) {
    if (newPassword.size() < 6)
        return QStringLiteral("New password must have at least 6 characters");
    const QString u = normalizedId(userId);
    if (u == QLatin1String(ownerUsername)) {
        saveOwnerPassword(newPassword);
    } else {
        auto found = findUser(u);
        if (!found) return QStringLiteral("User not found");
        const QString salt = newSalt();
        (*found)["salt"] = utf8(salt);
        (*found)["hash"] = utf8(hash(newPassword, salt));
        Db::save(Db::users, *found);
    }
    // Lifts a running wait too, so the new password can be used at once.
    clearFails();
    return std::nullopt;
}

std::optional<QString> changeOwnerPassword(const QString& currentPassword, const QString& next) {
    if (!isSuper()) return QStringLiteral("Only the owner can do this");
    if (!ownerOk(currentPassword)) return QStringLiteral("Current password is wrong");
    if (next.size() < 6) return QStringLiteral("New password must have at least 6 characters");
    // The initial password cannot be chosen again. It has to be hashed with the initial salt by
    // hash(), because a digest from strongHash() could not match the initial one.
    if (sameDigest(hash(next, initialSalt()), initialHash()))
        return QStringLiteral("Choose a different password");
    saveOwnerPassword(next);
    // Fingerprint login named the old digest; it must be turned on again.
    disableBio();
    return std::nullopt;
}

bool ownerPasswordChanged() {
    // Saving a password stores a digest with a fresh salt and another form, so it differs from the
    // initial one whatever was typed.
    return ownerNow() != initialHash();
}

// --- recovery e-mail ---

QString myEmail() {
    const auto& u = current();
    if (!u) return {};
    // The owner's address lives in the settings, as the owner has no users record to hold it; the
    // others keep theirs in their own record.
    if (isOwner(*u)) return textField(Db::settings(), "ownerEmail");
    return textField(*u, "email");
}

void setMyEmail(const QString& address) {
    const auto& u = current();
    if (!u) return;
    const std::string clean = utf8(address.trimmed().toLower());
    if (isOwner(*u)) {
        Record patch = Record::object();
        patch["ownerEmail"] = clean;
        Db::saveSettings(patch);
        return;
    }
    // The change is made on a copy and saved first, so if the save throws, the user in memory
    // still matches the store.
    Record copy = *u;
    copy["email"] = clean;
    Db::save(Db::users, copy);
    setUser(std::move(copy));
}

// An unknown user, a disabled one and one without an address all give the same empty result, so
// the caller cannot tell them apart.
std::optional<QString> emailFor(const QString& userId) {
    const QString u = normalizedId(userId);
    QString address;
    if (u == QLatin1String(ownerUsername)) {
        address = textField(Db::settings(), "ownerEmail");
    } else {
        const auto found = findUser(u);
        if (!found || disabled(*found)) return std::nullopt;
        address = textField(*found, "email");
    }
    if (address.isEmpty()) return std::nullopt;
    return address;
}

void refresh() {
    const auto& u = current();
    if (!u) return;
    const auto id = idOf(*u);
    if (!id) return;
    // Takes over changes made to the stored record since login, such as new permissions. When the
    // store has no record under the ID, the current user stays as it is.
    if (auto fresh = Db::get(Db::users, *id)) setUser(std::move(fresh));
}

}  // namespace Auth
