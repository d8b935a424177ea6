// The relay proxy's line reader and reply parser (vqxs_relay_line_take, vqxs_relay_parse_reply)
// on what a relay sends over its link, and the datagram builder on the texts of the lines.
//
// Input: the link's bytes, cut into lines as the link thread reads them.
//
// Checked: a completed line holds at most 255 characters and neither CR nor LF; a line that
// runs past 255 characters is refused with 13 and reading starts over; a reply's result is one
// of the table's, a reply other than 13 has three digits and its text points into the line
// behind one blank; the greeting test matches the 16 greeting characters; the datagrams keep
// their sizes, kinds and a NUL at the end of every text field.
#include <cstdint>
#include <cstring>

#include "common/byteorder.h"
#include "core/relay.h"
#include "fuzz.h"

namespace {

void fuzz_relay_check_line(const vqxs_relay_line_t &l) {
    FUZZ_CHECK(l.length <= VQXS_RELAY_LINE_MAX);
    FUZZ_CHECK(strlen(l.text) <= l.length);
    FUZZ_CHECK(memchr(l.text, '\r', l.length) == nullptr);
    FUZZ_CHECK(memchr(l.text, '\n', l.length) == nullptr);

    uint32_t number = 1234;
    const char *text = nullptr;
    int rc = vqxs_relay_parse_reply(l.text, &number, &text);
    FUZZ_CHECK(rc == VQXS_RELAY_OK || rc == VQXS_RELAY_DENIED || rc == VQXS_RELAY_NOT_FOUND ||
               rc == VQXS_RELAY_TIMEOUT || rc == VQXS_RELAY_FAILURE ||
               rc == VQXS_RELAY_NOT_SUPPORTED || rc == VQXS_RELAY_MORE_DATA ||
               rc == VQXS_RELAY_BAD_LINE);
    FUZZ_CHECK(text != nullptr);
    FUZZ_CHECK(number <= 999);
    if (rc != VQXS_RELAY_BAD_LINE) {
        for (int i = 0; i < 3; ++i) FUZZ_CHECK(l.text[i] >= '0' && l.text[i] <= '9');
        if (l.text[3] == '\0') {
            FUZZ_CHECK(text[0] == '\0');
        } else {
            FUZZ_CHECK(l.text[3] == ' ' && text == l.text + 4);
        }
    }
    bool greeting = vqxs_relay_is_greeting(l.text);
    FUZZ_CHECK(greeting == (strncmp(l.text, VQXS_RELAY_GREETING, 16) == 0));
    (void)vqxs_relay_key_is_relay(l.text);

    uint8_t reg[VQXS_RELAY_REGISTER_SIZE];
    vqxs_relay_register_datagram(reg, 1, 0, 2800, l.text, l.text, l.text, l.text, l.text);
    FUZZ_CHECK(vqx::get_be32(reg) == 3 && vqx::get_be32(reg + 8) == VQXS_RELAY_REGISTER_SIZE);
    for (size_t at = 20; at < VQXS_RELAY_REGISTER_SIZE; at += VQXS_RELAY_TEXT_FIELD)
        FUZZ_CHECK(reg[at + VQXS_RELAY_TEXT_FIELD - 1] == 0);
    uint8_t rem[VQXS_RELAY_REMOVAL_SIZE];
    vqxs_relay_removal_datagram(rem, 1, l.text, l.text);
    FUZZ_CHECK(vqx::get_be32(rem) == 7 && vqx::get_be32(rem + 8) == VQXS_RELAY_REMOVAL_SIZE);
    FUZZ_CHECK(rem[12 + 64] == 0 && rem[77 + 64] == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    vqxs_relay_line_t l;
    vqxs_relay_line_init(&l);
    for (size_t i = 0; i < size; ++i) {
        int rc = vqxs_relay_line_take(&l, data[i]);
        FUZZ_CHECK(rc == 0 || rc == 1 || rc == VQXS_RELAY_BAD_LINE);
        if (rc == 1) fuzz_relay_check_line(l);
        if (rc == VQXS_RELAY_BAD_LINE) FUZZ_CHECK(l.length == VQXS_RELAY_LINE_MAX);
        if (rc != 0) vqxs_relay_line_init(&l);
    }
    return 0;
}
