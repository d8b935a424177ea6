// The web server's request-parameter reader (vqxs_www2_get_param) over queries, Referer texts
// and template tags.
//
// Input: a separator byte, an index byte, the name (up to a NUL), then the text.
//
// Checked: the answer is 0 or the overflow error; the value fits the caller's buffer, is
// valid UTF-8 and has no NUL inside; an error leaves it empty; a name found only inside a longer
// name ("xvar=" for "var") is not read.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz.h"
#include "web/www2.h"

namespace {

bool fuzz_param_utf8(const char *s) {
    const auto *p = reinterpret_cast<const unsigned char *>(s);
    while (*p) {
        unsigned char b = *p;
        size_t len = b < 0x80                 ? 1
                     : b >= 0xC2 && b <= 0xDF ? 2
                     : b >= 0xE0 && b <= 0xEF ? 3
                     : b >= 0xF0 && b <= 0xF4 ? 4
                                              : 0;
        if (len == 0) return false;
        for (size_t i = 1; i < len; ++i)
            if ((p[i] & 0xC0) != 0x80) return false;
        p += len;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::reader in(data, size);
    char separator = static_cast<char>(in.u8());
    int index = in.u8() % 4;
    std::string name = in.text();
    std::string text = in.rest();
    text = text.substr(0, strnlen(text.c_str(), text.size()));

    static char message[VQXS_WWW2_MESSAGE_SIZE];
    vqxs_www2_t www;
    vqxs_www2_init(&www);
    www.message = message;
    for (size_t out_size : {size_t(8), size_t(256)}) {
        char out[256];
        memset(out, 'x', sizeof out);
        int rc =
            vqxs_www2_get_param(&www, name.c_str(), text.c_str(), out, out_size, index, separator);
        FUZZ_CHECK(rc == 0 || rc == 0x30000002);
        size_t len = strnlen(out, out_size);
        FUZZ_CHECK(len < out_size);
        FUZZ_CHECK(fuzz_param_utf8(out));
        if (rc != 0) FUZZ_CHECK(out[0] == '\0');
    }
    // A name met only behind a letter is never read.
    if (!name.empty() && name.find_first_of("=& \t\r\n\v\f?") == std::string::npos &&
        (separator == '\0' || name.find(separator) == std::string::npos)) {
        std::string hidden = "x" + name + "=1";
        char out[64];
        FUZZ_CHECK(
            vqxs_www2_get_param(&www, name.c_str(), hidden.c_str(), out, sizeof out, 0, '&') == 0);
        FUZZ_CHECK(out[0] == '\0');
    }
    return 0;
}
