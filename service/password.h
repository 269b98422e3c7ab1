// The shop's sync password: kept only as a salted slow hash, checked in constant time.
#pragma once

#include <string>

#include "storage/storage.h"

namespace service {

// A fresh random salt and the PBKDF2-HMAC-SHA256 hash of the password with it.
Credentials hashPassword(const std::string& password);

bool verifyPassword(const std::string& password, const Credentials& credentials);

// A fast keyed digest that stands for a password once it has been verified, so that the
// slow hash is not paid on every sync. Kept in memory only.
std::string quickDigest(const std::string& password, const Credentials& credentials);

// Equal texts in time that does not depend on where they differ.
bool sameText(const std::string& a, const std::string& b);

}  // namespace service
