// Auth: who is logged in, password digests, the device-wide wrong-try wait, the fingerprint
// account, and the permission questions that menus and screens ask.
#pragma once

#include <optional>
#include <vector>

#include <QString>

#include "store/record.h"

namespace Auth {

// --- the current user ----------------------------------------------------------------------

// The logged-in user as a record with `id`, or none while nobody is logged in.
const std::optional<Record>& user();
void setUser(std::optional<Record> user);

// The built-in owner account, which is not a stored record: id -1, role "super".
Record ownerUser();
inline constexpr const char* ownerUsername = "tamsel";

// The current user's display name: `name`, else `username`, else "". Only a missing value falls
// through; an empty name stays empty.
QString name();

// --- logging in ------------------------------------------------------------------------------

// Each returns the message to show, or none on success.
std::optional<QString> login(const QString& userId, const QString& password);
// The lock screen's check of the current user's password.
std::optional<QString> unlock(const QString& password);
// Logs in the account that the fingerprint record names, if it still matches.
std::optional<QString> loginWithBio();
void disableBio();

// --- digests -----------------------------------------------------------------------------------

// SHA-256 of salt + "::" + password as 64 lower-case hexadecimal digits (stored users).
QString hash(const QString& password, const QString& salt);
// 20000 further SHA-256 rounds over the digest and the salt: "v2:" + URL-safe Base64 (owner).
QString strongHash(const QString& password, const QString& salt);
// 16 bytes from the system's secure random source in URL-safe Base64: 24 characters.
QString newSalt();
// Equal digests, compared without an early exit so timing tells nothing about where they differ.
bool sameDigest(const QString& a, const QString& b);

// --- permissions -------------------------------------------------------------------------------

struct Permission {
    const char* key;
    const char* label;
};
// The permission keys a staff user may be granted, in the order the user editor shows them.
const std::vector<Permission>& permissions();

bool can(const QString& key);
bool isAdmin();
bool isSuper();
// Whether the current user may open this user record for editing.
bool canManage(const Record& target);
// Whether the record is the current user's own (both carry the same id).
bool isOwnRecord(const Record& target);

// --- accounts ----------------------------------------------------------------------------------

// Saves a user map from the editor; an empty password keeps the stored digest.
std::optional<QString> saveUser(Record user, const QString& password);
bool isReservedName(const QString& text);
// Sets a new password after the e-mail code was accepted.
std::optional<QString> resetPassword(const QString& userId, const QString& newPassword);
std::optional<QString> changeOwnerPassword(const QString& current, const QString& next);
bool ownerPasswordChanged();

// --- recovery e-mail ---------------------------------------------------------------------------

QString myEmail();
void setMyEmail(const QString& address);
// The saved address of an enabled account, or none.
std::optional<QString> emailFor(const QString& userId);

// Reloads the current user's record after sync changed the users store.
void refresh();

}  // namespace Auth
