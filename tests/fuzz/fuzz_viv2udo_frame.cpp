// The VIV2UDO gateway handshake as the server channel runs it: the bytes a gateway sends, cut
// into frames by their header (a length of 0, 1 or above the maximum ends the connection) and
// handed to the session one by one, with one registered modem ("GW1", number 7, password "pw")
// and a fixed challenge, so that seeds can reach the data functions.
//
// Checked: an answer stays inside its buffer and keeps the request's first four bytes with a
// length field matching its size; the start is answered only to a proven modem; the modem is
// marked authenticated only by a proof.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz.h"
#include "viv2udo/viv2udo_modem.h"

namespace {

struct viv2udo_fuzz_table {
    viv2udo_modem_t modem;
};

viv2udo_modem_t *viv2udo_fuzz_find(void *user, const uint8_t identity[16], bool *removing) {
    auto *t = static_cast<viv2udo_fuzz_table *>(user);
    *removing = false;
    return std::memcmp(identity, t->modem.identity, 16) == 0 ? &t->modem : nullptr;
}

int viv2udo_fuzz_challenge(void *, char c[VIV2UDO_CHALLENGE_SIZE + 1]) {
    std::memcpy(c, "0123456789abcdefghijABCDEFGHIJ:;", VIV2UDO_CHALLENGE_SIZE + 1);
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    viv2udo_fuzz_table table;
    std::memcpy(table.modem.identity, "GW1", 3);
    table.modem.identity[15] = 7;
    std::strcpy(table.modem.password, "pw");
    table.modem.serial_present = size > 0 && (data[0] & 1);
    table.modem.serial.baud = 19200;
    viv2udo_session_t session;
    session.ops.find = viv2udo_fuzz_find;
    session.ops.challenge = viv2udo_fuzz_challenge;
    session.ops.user = &table;

    size_t at = 0;
    for (int frames = 0; frames < 256 && size - at >= VIV2UDO_HEADER_SIZE; ++frames) {
        uint32_t rest = viv2udo_frame_rest(data + at);
        if (rest == 0 || size - at - VIV2UDO_HEADER_SIZE < rest) break;
        // Exact-size copy: the sanitizer catches a read past the frame.
        std::vector<uint8_t> frame(data + at, data + at + VIV2UDO_HEADER_SIZE + rest);
        at += frame.size();
        std::vector<uint8_t> out(VIV2UDO_FRAME_MAX);
        size_t out_size = 0;
        const char *error = nullptr;
        const bool proven_before = session.authenticated;
        int outcome = viv2udo_session_handle(&session, frame.data(), frame.size(), out.data(),
                                             &out_size, &error);
        FUZZ_CHECK(outcome >= VIV2UDO_SESSION_ANSWER && outcome <= VIV2UDO_SESSION_END);
        if (table.modem.authenticated.load() != 0) FUZZ_CHECK(session.authenticated);
        if (outcome == VIV2UDO_SESSION_END) {
            FUZZ_CHECK(out_size == 0);
            break;
        }
        FUZZ_CHECK(out_size >= 8 && out_size <= VIV2UDO_FRAME_MAX);
        FUZZ_CHECK(std::memcmp(out.data(), frame.data(), 4) == 0);
        FUZZ_CHECK(uint32_t(out[4] << 8 | out[5]) == out_size - 6);
        if (outcome == VIV2UDO_SESSION_START) {
            FUZZ_CHECK(proven_before);
            break;
        }
    }
    return 0;
}
