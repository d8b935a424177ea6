/*
 * Hashes a digest text with PBKDF2 and a constant salt, so equal digests give equal stored texts.
 */
#include "stored_password.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>

#include <openssl/evp.h>

namespace vqx_test {

namespace {

std::string hex_of(const uint8_t *p, size_t n) {
    std::string s;
    char two[3];
    for (size_t i = 0; i < n; ++i) {
        // Zero padding keeps two digits for each byte: 0x08 gives "08".
        snprintf(two, sizeof two, "%02x", p[i]);
        s += two;
    }
    return s;
}

} // namespace

std::string stored_password(const std::string &digest) {
    static const uint8_t salt[16] = {0x5a, 0x17, 0xc3, 0x08, 0x9e, 0x41, 0xd2, 0x6b,
                                     0x70, 0xaf, 0x13, 0xe4, 0x2c, 0x95, 0x3d, 0xb8};
    uint8_t hash[32];
    // The round count 1 passed here must agree with the "$1$" written into the result, or a check
    // would hash differently.
    if (PKCS5_PBKDF2_HMAC(digest.data(), static_cast<int>(digest.size()), salt, sizeof salt, 1,
                          EVP_sha256(), sizeof hash, hash) != 1) {
        ADD_FAILURE() << "PBKDF2 failed";
        return digest;
    }
    return "pbkdf2-sha256$1$" + hex_of(salt, sizeof salt) + "$" + hex_of(hash, sizeof hash);
}

} // namespace vqx_test
