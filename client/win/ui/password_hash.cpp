#include "ui/password_hash.h"

#include "common/convert.h"

std::string MakePasswordHash(const std::string &text) {
    static const char digits[] = "0123456789abcdef";
    uint8_t digest[md5_digest_size];
    md5_digest(digest, text.data(), text.size());
    std::string out;
    out.reserve(2 * md5_digest_size);
    for (uint8_t b : digest) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}
