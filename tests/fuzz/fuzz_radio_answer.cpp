// The radio answer checks and the per-command decoders of the base stations' function-68
// answers, on answers as they come off the base station: any bytes, any length.
//
// Input: one byte choosing the command (modulo the command count), one byte of addressing
// (bit 0 direct, bit 1 broadcast, bit 2 the long-range family, bits 4..7 the channel and block
// length asked for), then the answer data.
//
// Checked: an accepted answer's payload lies inside the answer, before its checksum, and starts
// with the expected kind; the decoders read nothing outside it (exact-size copy); a decoded
// block has the length asked for.
#include <cstdint>
#include <vector>

#include "fuzz.h"
#include "radio/radio_frame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2) return 0;
    const int id = data[0] % RADIO_CMD_COUNT;
    const uint8_t how = data[1];
    const int family = (how & 4) ? RADIO_FAMILY_ZT529 : RADIO_FAMILY_ZT516;
    radio_addr_t addr{};
    addr.node = 0x0102;
    addr.own = 0x0304;
    addr.direct = (how & 1) != 0;
    addr.broadcast = (how & 2) != 0;
    addr.first_relay = 0x0506;
    addr.hops = 1;
    const uint8_t arg = static_cast<uint8_t>(how >> 4);
    // Exact-size copy: the sanitizer catches a read past the answer.
    std::vector<uint8_t> answer(data + 2, data + size);
    if (!answer.empty()) (void)radio_frame_sum_ok(answer.data(), answer.size());
    radio_answer_t a{};
    if (radio_answer_check(&addr, id, family, answer.data(), answer.size(), &a) != 0) return 0;
    const uint8_t *begin = answer.data();
    FUZZ_CHECK(a.payload > begin && a.payload + a.payload_length < begin + answer.size());
    FUZZ_CHECK((a.payload[0] & 0x0F) == radio_command_kind(id, family));
    FUZZ_CHECK(a.wake_mode <= 3);
    switch (id) {
    case RADIO_CMD_GET_STATUS: {
        radio_status_t s{};
        (void)radio_decode_status(&a, &s);
        break;
    }
    case RADIO_CMD_GET_TIME: {
        radio_time_t t{};
        (void)radio_decode_time(&a, &t);
        break;
    }
    case RADIO_CMD_READ_BLOCK: {
        radio_block_t b{};
        if (radio_decode_block(&a, static_cast<uint8_t>(arg * 16), &b) == 0)
            FUZZ_CHECK(b.length == arg * 16);
        break;
    }
    case RADIO_CMD_READ_PAGE: {
        radio_page_part_t p{};
        (void)radio_decode_page_part(&a, &p);
        break;
    }
    case RADIO_CMD_GET_NOISE: {
        radio_noise_t n{};
        const int rc = radio_decode_noise(&a, arg, &n);
        FUZZ_CHECK(rc == 0 || rc == 13 || rc == RADIO_E_CHANNEL);
        break;
    }
    default:
        break;
    }
    return 0;
}
