#include "common/password.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr const char kHashPrefix[] = "pbkdf2-sha256$";
constexpr size_t kSaltBytes = 16;
constexpr size_t kHashBytes = 32;
// Bounds of a stored iteration count: a configuration cannot make a login spin for minutes.
constexpr unsigned long kIterationsMax = 1000000;

std::string password_hex(const uint8_t *p, size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    s.reserve(n * 2);
    for (size_t i = 0; i < n; i++) {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

bool password_unhex(const char *p, size_t n, std::vector<uint8_t> *out) {
    if (n % 2 != 0) return false;
    out->clear();
    for (size_t i = 0; i < n; i += 2) {
        int v = 0;
        for (size_t k = 0; k < 2; k++) {
            char c = p[i + k];
            int d;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (c >= 'a' && c <= 'f')
                d = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                d = c - 'A' + 10;
            else
                return false;
            v = v * 16 + d;
        }
        out->push_back(static_cast<uint8_t>(v));
    }
    return true;
}

bool password_equal_ct(const std::string &a, const std::string &b) {
    if (a.size() != b.size()) return false;
    if (a.empty()) return true;
    return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

bool password_pbkdf2(const std::string &digest, const uint8_t *salt, size_t salt_len,
                     unsigned long iterations, uint8_t out[kHashBytes]) {
    return PKCS5_PBKDF2_HMAC(digest.data(), static_cast<int>(digest.size()), salt,
                             static_cast<int>(salt_len), static_cast<int>(iterations), EVP_sha256(),
                             static_cast<int>(kHashBytes), out) == 1;
}

// Splits "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>"; false for anything else.
bool password_parse_stored(const char *stored, unsigned long *iterations,
                           std::vector<uint8_t> *salt, std::vector<uint8_t> *hash) {
    size_t prefix = sizeof kHashPrefix - 1;
    if (strncmp(stored, kHashPrefix, prefix) != 0) return false;
    const char *p = stored + prefix;
    const char *d1 = strchr(p, '$');
    if (d1 == nullptr || d1 == p || d1 - p > 8) return false;
    unsigned long n = 0;
    for (const char *q = p; q < d1; q++) {
        if (*q < '0' || *q > '9') return false;
        n = n * 10 + static_cast<unsigned long>(*q - '0');
    }
    if (n == 0 || n > kIterationsMax) return false;
    const char *s = d1 + 1;
    const char *d2 = strchr(s, '$');
    if (d2 == nullptr || d2 == s || d2 - s > 128) return false;
    if (!password_unhex(s, static_cast<size_t>(d2 - s), salt)) return false;
    const char *h = d2 + 1;
    size_t hn = strlen(h);
    if (hn != kHashBytes * 2 || !password_unhex(h, hn, hash)) return false;
    *iterations = n;
    return true;
}

} // namespace

bool password_hash_make(const char *digest, unsigned iterations, std::string *stored) {
    if (stored == nullptr || iterations == 0 || iterations > kIterationsMax) return false;
    uint8_t salt[kSaltBytes];
    if (RAND_bytes(salt, sizeof salt) != 1) return false;
    uint8_t hash[kHashBytes];
    std::string d = digest != nullptr ? digest : "";
    if (!password_pbkdf2(d, salt, sizeof salt, iterations, hash)) return false;
    char head[64];
    snprintf(head, sizeof head, "%s%u$", kHashPrefix, iterations);
    *stored = head + password_hex(salt, sizeof salt) + "$" + password_hex(hash, sizeof hash);
    return true;
}

bool password_hash_matches(const char *stored, const char *digest, bool *plain) {
    if (plain != nullptr) *plain = false;
    if (stored == nullptr) stored = "";
    std::string d = digest != nullptr ? digest : "";
    unsigned long iterations = 0;
    std::vector<uint8_t> salt, hash;
    if (password_parse_stored(stored, &iterations, &salt, &hash)) {
        uint8_t got[kHashBytes];
        if (!password_pbkdf2(d, salt.data(), salt.size(), iterations, got)) return false;
        return CRYPTO_memcmp(got, hash.data(), kHashBytes) == 0;
    }
    // An older entry: the digest text itself (or no password at all).
    bool ok = password_equal_ct(stored, d);
    if (ok && plain != nullptr && stored[0] != '\0') *plain = true;
    return ok;
}
