// The cookie and "original_url" checks of the web login: the local-path rule
// (vqxs_www2_local_url) and the cookie value encoding (vqxs_www2_cookie_encode).
//
// Input: a text.
//
// Checked: an accepted address starts with one "/" (not "//" or "/\"), is at most 255
// printable ASCII characters and holds no blank, ";" or ","; so it can neither leave the
// server nor break a header line. An encoded cookie value holds only letters, digits, "-._~"
// and "%XX", fits its buffer, and decodes to the start of the value.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz.h"
#include "web/www2_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string text(reinterpret_cast<const char *>(data), size);
    text = text.substr(0, strnlen(text.c_str(), text.size()));
    if (vqxs_www2_local_url(text.c_str())) {
        FUZZ_CHECK(!text.empty() && text[0] == '/' && text.size() <= 255);
        FUZZ_CHECK(text.size() < 2 || (text[1] != '/' && text[1] != '\\'));
        for (unsigned char c : text)
            FUZZ_CHECK(c > 0x20 && c < 0x7F && c != ';' && c != ',');
    }
    for (size_t cap : {size_t(1), size_t(4), size_t(100)}) {
        char out[100];
        vqxs_www2_cookie_encode(text.c_str(), out, cap);
        size_t n = strlen(out);
        FUZZ_CHECK(n < cap);
        std::string decoded;
        for (size_t i = 0; i < n; ++i) {
            unsigned char c = static_cast<unsigned char>(out[i]);
            if (c == '%') {
                FUZZ_CHECK(i + 2 < n);
                auto hex = [](char h) { return h <= '9' ? h - '0' : h - 'A' + 10; };
                decoded.push_back(static_cast<char>(hex(out[i + 1]) * 16 + hex(out[i + 2])));
                i += 2;
            } else {
                FUZZ_CHECK((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~');
                decoded.push_back(static_cast<char>(c));
            }
        }
        FUZZ_CHECK(text.compare(0, decoded.size(), decoded) == 0);
    }
    return 0;
}
