#include "common/password.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr const char kHashPrefix[] = "pbkdf2-sha256$";
constexpr size_t kSaltBytes = 16;
constexpr size_t kHashBytes = 32;
// Bounds of a stored iteration count: a configuration cannot make a login spin for minutes.
constexpr unsigned long kIterationsMax = 1000000;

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

// PBKDF2-HMAC-SHA256 of one output block (the stored hash is one block long). The HMAC is
// built on SHA-256 states kept on the stack: the states after the key's inner and outer pads are
// made once and copied for every iteration. The library's PBKDF2 duplicates two digest contexts
// on the heap for each of the hundred thousand iterations, which was most of a login's cost (and
// far more under the memory checker's allocator, where a login took seconds). The result is the
// same as PKCS5_PBKDF2_HMAC's (the engine's tests compare them).
static_assert(kHashBytes == SHA256_DIGEST_LENGTH, "one block of PBKDF2-HMAC-SHA256");
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
bool password_pbkdf2(const std::string &digest, const uint8_t *salt, size_t salt_len,
                     unsigned long iterations, uint8_t out[kHashBytes]) {
    if (iterations == 0) return false;
    constexpr size_t block = SHA256_CBLOCK;
    uint8_t key[block] = {};
    if (digest.size() > block) {
        if (SHA256(reinterpret_cast<const uint8_t *>(digest.data()), digest.size(), key) == nullptr)
            return false;
    } else {
        memcpy(key, digest.data(), digest.size());
    }
    uint8_t pad[block];
    SHA256_CTX inner_start, outer_start;
    for (size_t i = 0; i < block; i++) pad[i] = static_cast<uint8_t>(key[i] ^ 0x36);
    bool ok = SHA256_Init(&inner_start) == 1 && SHA256_Update(&inner_start, pad, block) == 1;
    for (size_t i = 0; i < block; i++) pad[i] = static_cast<uint8_t>(key[i] ^ 0x5c);
    ok = ok && SHA256_Init(&outer_start) == 1 && SHA256_Update(&outer_start, pad, block) == 1;
    // U1 = HMAC(key, salt || INT(1)); Ui = HMAC(key, Ui-1); the result is U1 ^ U2 ^ ... ^ Uc.
    const uint8_t index[4] = {0, 0, 0, 1};
    uint8_t u[kHashBytes];
    uint8_t inner[kHashBytes];
    SHA256_CTX c = inner_start;
    ok = ok && SHA256_Update(&c, salt, salt_len) == 1 && SHA256_Update(&c, index, 4) == 1 &&
         SHA256_Final(inner, &c) == 1;
    c = outer_start;
    ok = ok && SHA256_Update(&c, inner, kHashBytes) == 1 && SHA256_Final(u, &c) == 1;
    memcpy(out, u, kHashBytes);
    for (unsigned long n = 1; ok && n < iterations; n++) {
        c = inner_start;
        ok = SHA256_Update(&c, u, kHashBytes) == 1 && SHA256_Final(inner, &c) == 1;
        c = outer_start;
        ok = ok && SHA256_Update(&c, inner, kHashBytes) == 1 && SHA256_Final(u, &c) == 1;
        for (size_t i = 0; i < kHashBytes; i++) out[i] ^= u[i];
    }
    OPENSSL_cleanse(key, sizeof key);
    OPENSSL_cleanse(pad, sizeof pad);
    OPENSSL_cleanse(&inner_start, sizeof inner_start);
    OPENSSL_cleanse(&outer_start, sizeof outer_start);
    OPENSSL_cleanse(&c, sizeof c);
    OPENSSL_cleanse(u, sizeof u);
    OPENSSL_cleanse(inner, sizeof inner);
    if (!ok) OPENSSL_cleanse(out, kHashBytes);
    return ok;
}
#pragma GCC diagnostic pop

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
