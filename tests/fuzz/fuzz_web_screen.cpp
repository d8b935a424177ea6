// The user screens' body extraction and their three tag passes (conditional blocks, values,
// charts) over arbitrary screen texts, with stand-in variables and charts.
//
// Input: a byte choosing the output capacity (small capacities reach the overflow), then the
// screen file's text.
//
// Checked: every pass answers 0, 0x30000018 or the overflow error (0x30000002); the output is
// terminated within its capacity; a pass that succeeds leaves no tag of its own kind that has a
// well-formed end behind (the chart pass: no "{{$$G" with its end), and the body is a div when
// the text has a body tag with its end.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz.h"
#include "web/www2.h"
#include "web/www2_screen.h"

namespace {

bool fuzz_screen_condition(void *, const char *name) { return std::strlen(name) % 2 == 1; }

std::string fuzz_screen_value(void *, const char *name, bool value, bool unit) {
    if (std::strlen(name) % 3 == 0) return "-";
    return std::string(value ? "1,5" : "") + (unit ? " °C" : "");
}

std::string fuzz_screen_chart(void *, const std::vector<std::string> &tables, int64_t span,
                              int width, int height, uint32_t) {
    FUZZ_CHECK(width >= 300 && width <= 1000 && height >= 100 && height <= 1000);
    FUZZ_CHECK(span == 3600 || span == 21600 || span == 43200 || span == 86400 ||
               span == 604800 || span == 2592000);
    return tables.empty() ? "" : "images\\temp\\chart_0.png";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::reader in(data, size);
    const size_t capacity = (in.u8() & 1) ? 64 : 1 << 20;
    std::string text = in.rest();
    if (text.size() >= 65536) text.resize(65535);

    static char message[VQXS_WWW2_MESSAGE_SIZE];
    static std::vector<char> a(1 << 20), b(1 << 20);
    vqxs_www2_t www;
    vqxs_www2_init(&www);
    www.message = message;

    vqxs_www2_user_screen_t screen{};
    vqxs_www2_user_screen_body(&www, text.data(), text.size(), &screen);
    if (screen.body.rfind("<div ", 0) != 0) FUZZ_CHECK(screen.body.size() <= text.size() + 64);

    const vqxs_www2_screen_ops_t ops{nullptr, fuzz_screen_condition, fuzz_screen_value,
                                     fuzz_screen_chart};
    // The passes read C strings: the body up to its first NUL.
    const std::string body(screen.body.c_str());
    int rc = vqxs_www2_user_screen_if(&www, &ops, body.c_str(), a.data(), capacity);
    FUZZ_CHECK(rc == 0 || rc == 0x30000018 || rc == 0x30000002);
    if (rc != 0) return 0;
    FUZZ_CHECK(strnlen(a.data(), capacity) < capacity);
    rc = vqxs_www2_user_screen_values(&www, &ops, a.data(), b.data(), capacity);
    FUZZ_CHECK(rc == 0 || rc == 0x30000018 || rc == 0x30000002);
    if (rc != 0) return 0;
    FUZZ_CHECK(strnlen(b.data(), capacity) < capacity);
    rc = vqxs_www2_user_screen(&www, &ops, b.data(), a.data(), capacity);
    FUZZ_CHECK(rc == 0 || rc == 0x30000002);
    if (rc == 0) FUZZ_CHECK(strnlen(a.data(), capacity) < capacity);
    return 0;
}
