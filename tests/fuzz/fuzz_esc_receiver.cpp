// The ESC protocol's receiver state machine and its request framing.
//
// Input: byte 0 bit 0 says whether a raw block is expected; the rest is fed to the receiver
// byte by byte (a bad byte restarts it in IDLE, as the next receive would), and byte 1 onwards
// is also framed as a request argument.
//
// Checked: the receiver never stores more than 159 bytes; a complete answer has a letter 'A' to
// '[' and the checksum of its argument; a request frame is ESC, letter, at most 160 argument
// characters, ";", two digits and CR.
#include <cstdint>
#include <cstring>
#include <vector>

#include "esc/esc.h"
#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::reader in(data, size);
    const bool raw = (in.u8() & 1) != 0;

    {
        std::vector<char> argument(in.data(), in.data() + in.left());
        argument.push_back('\0');
        char frame[ESC_ARG_MAX + 6];
        const size_t n = esc_frame('D', argument.data(), frame);
        FUZZ_CHECK(n >= 6 && n <= ESC_ARG_MAX + 6);
        FUZZ_CHECK(frame[0] == 0x1B && frame[1] == 'D' && frame[n - 4] == ';' && frame[n - 1] == '\r');
    }

    esc_link_t link;
    link.raw_expected = raw;
    std::vector<char> answer(ESC_ANSWER_SIZE);
    const uint8_t *p = in.data();
    for (size_t i = 0; i < in.left(); i++) {
        const int r = esc_rx_byte(&link, answer.data(), p[i]);
        FUZZ_CHECK(link.stored <= ESC_STORED_MAX);
        if (r == ESC_RX_BAD) {
            link.state = esc_rx_state::idle;
            continue;
        }
        if (r != ESC_RX_COMPLETE) continue;
        FUZZ_CHECK(answer[0] >= 'A' && answer[0] <= '[');
        FUZZ_CHECK(link.stored >= 3);
        const size_t length = link.stored - 3;
        FUZZ_CHECK(answer[1 + length] == '\0');
        const uint8_t sum = esc_checksum(answer[0], answer.data() + 1, length);
        auto value = [](char c) {
            return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
        };
        FUZZ_CHECK(uint8_t(value(answer[1 + length + 1]) << 4 | value(answer[1 + length + 2])) == sum);
    }
    return 0;
}
