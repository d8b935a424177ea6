// The Basic-auth decoder of the data interface (vqxs_www2_basic_decode).
//
// Input: an "Authorization" header value.
//
// Checked: accepted credentials come from a header of 7 to 256 characters that begins with
// "Basic "; the user holds no ":" and user, ":" and password together stay under 256 bytes
// without a NUL; encoding them again in Base64 and decoding gives them back.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz.h"
#include "web/www2_check.h"

namespace {

std::string fuzz_base64(const std::string &in) {
    static const char a[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < in.size(); i += 3) {
        uint32_t v = (uint8_t(in[i]) << 16) | (uint8_t(in[i + 1]) << 8) | uint8_t(in[i + 2]);
        for (int k = 18; k >= 0; k -= 6)
            out.push_back(a[(v >> k) & 63]);
    }
    if (in.size() - i == 1) {
        uint32_t v = uint8_t(in[i]) << 16;
        out += {a[(v >> 18) & 63], a[(v >> 12) & 63], '=', '='};
    } else if (in.size() - i == 2) {
        uint32_t v = (uint8_t(in[i]) << 16) | (uint8_t(in[i + 1]) << 8);
        out += {a[(v >> 18) & 63], a[(v >> 12) & 63], a[(v >> 6) & 63], '='};
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string header(reinterpret_cast<const char *>(data), size);
    header = header.substr(0, strnlen(header.c_str(), header.size()));
    std::string user;
    std::string password;
    if (!vqxs_www2_basic_decode(header.c_str(), &user, &password)) return 0;
    FUZZ_CHECK(header.size() >= 7 && header.size() <= 256);
    FUZZ_CHECK(header.compare(0, 6, "Basic ") == 0);
    FUZZ_CHECK(user.find(':') == std::string::npos);
    std::string joined = user + ":" + password;
    FUZZ_CHECK(joined.size() < 256 && joined.find('\0') == std::string::npos);
    std::string again = "Basic " + fuzz_base64(joined);
    if (again.size() <= 256) {
        std::string u2;
        std::string p2;
        FUZZ_CHECK(vqxs_www2_basic_decode(again.c_str(), &u2, &p2));
        FUZZ_CHECK(u2 == user && p2 == password);
    }
    return 0;
}
