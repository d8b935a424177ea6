// The letter-command protocol's receiver and answer recognition with the ZT643's rules, and the
// ZT643's value decoding of the recognised lines.
//
// Input: fed byte by byte to the receiver; every recognised line is decoded as a value.
//
// Checked: the receiver keeps at most 1023 characters; a recognised line's kind is one of the
// rules' and the line holds the rule's text; values stay within the digits' range.
#include <cstdint>
#include <cstring>

#include "fuzz.h"
#include "letter/zt643.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    letter_link_t link;
    link.rules = zt643_answer_rules;
    link.rule_count = zt643_answer_rule_count;
    for (size_t i = 0; i < size; i++) {
        letter_answer_t a;
        const int r = letter_rx_byte(&link, &a, data[i]);
        FUZZ_CHECK(r == 0 || r == 1 || r == 13);
        FUZZ_CHECK(link.rx_count <= LETTER_LINE_MAX);
        if (r != 0) continue;
        FUZZ_CHECK(a.length >= 2 && a.length <= LETTER_LINE_MAX);
        bool known = false;
        for (uint32_t k = 0; k < zt643_answer_rule_count; k++) known = known || zt643_answer_rules[k].kind == a.kind;
        FUZZ_CHECK(known);
        FUZZ_CHECK(letter_recognise(&link, a.text, a.length) == a.kind);
        uint8_t error = 2;
        const int32_t v = zt643_value(&a, &error);
        FUZZ_CHECK(error <= 1);
        FUZZ_CHECK(v >= -999999999 && v <= 999999999); // at most nine digits
        FUZZ_CHECK(letter_hex_byte(&a, 3) <= 255 && letter_digit(&a, 4) <= 9);
    }
    return 0;
}
