// PBKDF2 password hashing over OpenSSL.
#include "password.h"

#include <array>
#include <stdexcept>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

namespace service {

namespace {

// Used for new hashes only. Checking takes the count stored with the credentials, so changing this
// leaves existing records valid.
constexpr int iterations = 200000;
constexpr std::size_t saltBytes = 16;
constexpr std::size_t hashBytes = 32;

std::string hex(const unsigned char* bytes, std::size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        out.push_back(digits[bytes[i] >> 4]);
        out.push_back(digits[bytes[i] & 0xF]);
    }
    return out;
}

// Returns the 32-byte key as 64 hex characters. A count below 1, which a stored record could
// carry, throws instead of giving a hash.
std::string pbkdf2(const std::string& password, const std::string& salt, int rounds) {
    std::array<unsigned char, hashBytes> out{};
    if (rounds < 1 || PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                                        reinterpret_cast<const unsigned char*>(salt.data()),
                                        static_cast<int>(salt.size()), rounds, EVP_sha256(),
                                        static_cast<int>(out.size()), out.data()) != 1)
        throw std::runtime_error("PBKDF2 failed");
    return hex(out.data(), out.size());
}

}  // namespace

Credentials hashPassword(const std::string& password) {
    std::array<unsigned char, saltBytes> salt{};
    if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1)
        throw std::runtime_error("no random bytes");
    Credentials c;
    // The salt goes into PBKDF2 as its 32 hex characters, not as the 16 raw bytes. verifyPassword
    // passes the stored text the same way, so changing one side alone would make every password
    // fail.
    c.salt = hex(salt.data(), salt.size());
    c.iterations = iterations;
    c.hash = pbkdf2(password, c.salt, c.iterations);
    return c;
}

bool verifyPassword(const std::string& password, const Credentials& credentials) {
    return sameText(pbkdf2(password, credentials.salt, credentials.iterations), credentials.hash);
}

// HMAC-SHA256 as 64 hex characters. Because hashPassword draws a new salt each time, setting even
// the same password again changes the stored hash, and earlier digests stop matching.
std::string quickDigest(const std::string& password, const Credentials& credentials) {
    // Keyed by the stored hash, so the digest is worthless without the shop's record.
    std::array<unsigned char, EVP_MAX_MD_SIZE> out{};
    unsigned int size = 0;
    HMAC(EVP_sha256(), credentials.hash.data(), static_cast<int>(credentials.hash.size()),
         reinterpret_cast<const unsigned char*>(password.data()), password.size(), out.data(),
         &size);
    return hex(out.data(), size);
}

bool sameText(const std::string& a, const std::string& b) {
    // The sizes are compared first because CRYPTO_memcmp reads the same number of bytes from both
    // sides and would run past the shorter text.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace service
