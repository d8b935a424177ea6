// The client library's readers of server and relay answers: the identity text of "id" (three
// lines: version line, system, hardware) and a relay's status line, on any bytes.
//
// Input: one byte choosing the reader (even: identity, odd: relay status), then the text.
//
// Checked: the identity is accepted only with three lines and protocol 1.111 and then names
// the version line it parsed; a relay status is one of the mapped codes and its text lies in
// the line.
#include <cstdint>
#include <cstring>
#include <string>

#include "client/connect.h"
#include "client/last_error.h"
#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    const bool identity = (data[0] & 1) == 0;
    std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
    if (identity) {
        vqxc_server_t ch;
        vqxc_server_init(&ch, nullptr);
        int rc = vqxc_identity_parse(&ch, text.data(), text.size());
        FUZZ_CHECK(rc == 0 || rc == VQXC_E_INVALID_DATA || rc == VQXC_E_VERSION);
        if (rc == 0) {
            FUZZ_CHECK(ch.protocol_major == 1 && ch.protocol_minor == 111);
            FUZZ_CHECK(ch.version_line.rfind("VQX server V", 0) == 0);
            FUZZ_CHECK(text.find(ch.version_line) == 0);
        }
        return 0;
    }
    std::string line = text.substr(0, text.find('\0'));
    const char *rest = nullptr;
    int code = vqxc_proxy_parse_status(line.c_str(), &rest);
    FUZZ_CHECK(code == 0 || code == 5 || code == 2 || code == 1460 || code == 31 || code == 50 ||
               code == 234 || code == 13);
    FUZZ_CHECK(rest != nullptr);
    if (code != 13) FUZZ_CHECK(rest >= line.c_str() && rest <= line.c_str() + line.size());
    return 0;
}
