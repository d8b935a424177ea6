// Percent decoding of request values and their reading as UTF-8 or Windows-1250
// (vqxs_www2_decode_value).
//
// Input: the value's bytes.
//
// Checked: the result fits its buffer and is valid UTF-8; a value without "%" that is valid
// UTF-8 comes back unchanged (when it fits); every escape is decoded once: encoding each byte
// of a NUL-free text as "%XX" and decoding gives the text read as UTF-8 or Windows-1250.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz.h"
#include "web/www2.h"

namespace {

bool fuzz_percent_utf8(const std::string &s) {
    const auto *p = reinterpret_cast<const unsigned char *>(s.data());
    size_t n = s.size();
    size_t i = 0;
    while (i < n) {
        unsigned char b = p[i];
        size_t len = b < 0x80                 ? 1
                     : b >= 0xC2 && b <= 0xDF ? 2
                     : b >= 0xE0 && b <= 0xEF ? 3
                     : b >= 0xF0 && b <= 0xF4 ? 4
                                              : 0;
        if (len == 0 || i + len > n) return false;
        for (size_t k = 1; k < len; ++k)
            if ((p[i + k] & 0xC0) != 0x80) return false;
        i += len;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string value(reinterpret_cast<const char *>(data), size < 100 ? size : 100);
    char out[VQXS_WWW2_PARAM_SIZE * 3];
    size_t n = vqxs_www2_decode_value(value.data(), value.size(), out, sizeof out);
    FUZZ_CHECK(n < sizeof out);
    FUZZ_CHECK(strlen(out) == n);
    FUZZ_CHECK(fuzz_percent_utf8(out));

    std::string text = value.substr(0, strnlen(value.c_str(), value.size()));
    char direct[VQXS_WWW2_PARAM_SIZE * 3];
    size_t dn = vqxs_www2_read_text(text.data(), text.size(), direct, sizeof direct);
    if (text.find('%') == std::string::npos) {
        FUZZ_CHECK(n == dn && memcmp(out, direct, n) == 0);
    }
    std::string encoded;
    static const char hex[] = "0123456789ABCDEF";
    for (unsigned char c : text.substr(0, 40)) {
        encoded.push_back('%');
        encoded.push_back(hex[c >> 4]);
        encoded.push_back(hex[c & 15]);
    }
    char back[VQXS_WWW2_PARAM_SIZE * 3];
    char expect[VQXS_WWW2_PARAM_SIZE * 3];
    size_t bn = vqxs_www2_decode_value(encoded.data(), encoded.size(), back, sizeof back);
    size_t en = vqxs_www2_read_text(text.data(), text.size() < 40 ? text.size() : 40, expect,
                                    sizeof expect);
    FUZZ_CHECK(bn == en && memcmp(back, expect, bn) == 0);
    return 0;
}
