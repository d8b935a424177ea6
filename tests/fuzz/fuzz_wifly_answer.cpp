// The Wi-Fi module's answers as the module (or whatever answers on the logger's line) sends
// them: the configuration dump, a value of it, the look-up and MAC answers, and the check of a
// complete answer by command number.
//
// Input: byte 0 the command number of the check; the rest the answer's text.
//
// Checked: every text a parser fills stays terminated inside its field; a dump that does not
// parse leaves the record unchanged; a version code is one of the prompts' or 0.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz.h"
#include "ztdp/wifly.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > 8192) return 0;
    const std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
    const char *t = text.c_str();

    wifly_config_t c;
    std::memset(&c, 0x5A, sizeof c);
    wifly_config_t before = c;
    if (wifly_parse_config(&c, t) == 0) {
        FUZZ_CHECK(std::memchr(c.ssid, 0, sizeof c.ssid) != nullptr);
        FUZZ_CHECK(std::memchr(c.key, 0, sizeof c.key) != nullptr);
        FUZZ_CHECK(std::memchr(c.host_name, 0, sizeof c.host_name) != nullptr);
        FUZZ_CHECK(c.version == 0 || c.version == 232 || c.version == 400 || c.version == 441 ||
                   c.version == 475 || c.version == 481 || c.version == 482);
    } else {
        FUZZ_CHECK(std::memcmp(&c, &before, sizeof c) == 0);
    }
    char value[16];
    if (wifly_find_value(t, "IP", value, sizeof value) == 0)
        FUZZ_CHECK(std::memchr(value, 0, sizeof value) != nullptr);
    char address[32];
    if (wifly_parse_lookup(address, t, wifly_default_accounts.update_server) == 0)
        FUZZ_CHECK(std::memchr(address, 0, sizeof address) != nullptr);
    wifly_config_t m{};
    if (wifly_parse_mac(&m, t) == 0) FUZZ_CHECK(std::memchr(m.mac, 0, sizeof m.mac) != nullptr);
    wifly_answer_complete(text.data(), text.size(), nullptr);
    wifly_in_command_mode(text.data(), text.size());
    wifly_config_t checked{};
    char ftp[32];
    wifly_check_answer(data[0] % 60, text.data(), text.size(), &checked, ftp, nullptr);
    return 0;
}
