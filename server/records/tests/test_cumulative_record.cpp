// The switched measurement's record: each info-string letter's value form survives the round
// trip (with its sign), the wire size, and what a decoder refuses.
#include "records/cumulative_record.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Runs the serializer twice, first in size mode without a buffer and then for real, and checks
// that both agree, so each test that encodes also checks the size pass. The checks are EXPECTs
// because ASSERT cannot be used in a function that returns a value. The bytes are copied out
// before pbuf_free releases them.
std::vector<uint8_t> cumt_encode(vqxc_cumulative_data_t *r) {
    uint32_t size = 0;
    EXPECT_EQ(vqxc_cumulative_data_serialize(nullptr, PBUF_MODE_SIZE, r, 1, &size), 0);
    pbuf_t out;
    pbuf_init(&out);
    EXPECT_EQ(vqxc_cumulative_data_serialize(&out, PBUF_MODE_ENCODE, r, 1, nullptr), 0);
    EXPECT_EQ(out.length, size);
    std::vector<uint8_t> bytes(out.data, out.data + out.length);
    pbuf_free(&out);
    return bytes;
}

// Hands the decoder's result back unchecked, since callers expect success in some cases and
// refusal in others; the buffer is freed either way.
int cumt_decode(const std::vector<uint8_t> &bytes, vqxc_cumulative_data_t *r) {
    pbuf_t in;
    pbuf_init(&in);
    EXPECT_EQ(pbuf_assign(&in, bytes.data(), uint32_t(bytes.size())), 0);
    int rc = vqxc_cumulative_data_serialize(&in, PBUF_MODE_DECODE, r, 1, nullptr);
    pbuf_free(&in);
    return rc;
}

TEST(CumulativeRecord, ValueFormsByInfoLetter) {
    struct value_case {
        const char *info;
        uint32_t value;
        uint8_t size;
        uint32_t value_bytes; // on the wire
    };
    // The letter decides how a narrow value widens again. "c3" sends 0xFFFFFF80 as the one byte
    // 0x80 and must get the sign back, while "b1" sends 0xFE and must stay 0xFE. "w5" and "x5" are
    // the same pair in two bytes.
    const value_case cases[] = {
        {"s5|C", 0xFFFFFFF6u, 4, 4}, {"D", 1700000000u, 4, 4}, {"u5", 0x80000001u, 4, 4},
        {"f6.1", 0x41200000u, 4, 4}, {"b1", 0xFEu, 1, 1},       {"c3", 0xFFFFFF80u, 1, 1},
        {"w5", 0xFFFF8000u, 2, 2},   {"x5", 0xFFFFu, 2, 2},      {"r", 0x00030201u, 3, 3},
        {"", 0x1234u, 4, 0}, // no info string: no value
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.info);
        auto r = std::make_unique<vqxc_cumulative_data_t>();
        r->input_count = 1;
        r->switch_time = 120;
        r->seconds_left = -1;
        r->slot_count = 1;
        r->slots[0] = vqxc_cumulative_slot_t{1, c.value, 0, c.size, {}, 1700000123u};
        std::snprintf(r->slots[0].info, sizeof r->slots[0].info, "%s", c.info);
        std::vector<uint8_t> bytes = cumt_encode(r.get());
        const uint32_t info_bytes = 4 + uint32_t(std::strlen(c.info)) + 1;
        // Header, slot time, info string with its length and NUL, the valid and size bytes, then
        // the value. For "s5|C" that is 9 + 4 + 9 + 2 + 4 = 28, and for the empty info string 9 +
        // 4 + 5 + 2 + 0 = 20.
        EXPECT_EQ(bytes.size(), 9u + 4u + info_bytes + 2u + c.value_bytes);
        auto back = std::make_unique<vqxc_cumulative_data_t>();
        ASSERT_EQ(cumt_decode(bytes, back.get()), 0);
        EXPECT_EQ(back->seconds_left, -1);
        EXPECT_EQ(back->slot_count, 1);
        EXPECT_STREQ(back->slots[0].info, c.info);
        EXPECT_EQ(back->slots[0].time, 1700000123u);
        // Without an info string no value was sent, so there is nothing to compare.
        if (c.value_bytes != 0) {
            EXPECT_EQ(back->slots[0].value, c.value);
        }
    }
}

TEST(CumulativeRecord, DecoderRefusals) {
    auto r = std::make_unique<vqxc_cumulative_data_t>();
    r->input_count = 2;
    r->slot_count = 2;
    for (int i = 0; i < 2; ++i) {
        r->slots[i].valid = 1;
        r->slots[i].value_size = 4;
        r->slots[i].value = uint32_t(10 + i);
        std::snprintf(r->slots[i].info, sizeof r->slots[i].info, "%s", "s5");
    }
    std::vector<uint8_t> good = cumt_encode(r.get());

    // Another slot count zeroes every slot first: nothing of the old list stays.
    auto target = std::make_unique<vqxc_cumulative_data_t>();
    target->slot_count = 5;
    // Slot 4 lies beyond the 2 slots that arrive, so only the clearing can turn its 99 into 0.
    target->slots[4].value = 99;
    ASSERT_EQ(cumt_decode(good, target.get()), 0);
    EXPECT_EQ(target->slot_count, 2);
    EXPECT_EQ(target->slots[1].value, 11u);
    EXPECT_EQ(target->slots[4].value, 0u);

    // Each case overwrites a single byte of the good record. For the slot count and the info
    // length that is the low byte; the higher ones are already 0, so the fields read exactly 65
    // and 82.
    struct bad_case {
        const char *what;
        size_t offset;
        uint8_t byte;
    };
    // Header 9 bytes: the slot count at 7..8. First slot: time 9..12, info length 13..16 ("s5"
    // with its zero: 3 bytes, 17..19), valid 20, value size 21.
    const bad_case bad[] = {
        {"65 slots", 7, 65},
        {"value size 5", 21, 5},
        {"info longer than 81 bytes", 13, 82},
    };
    for (const auto &c : bad) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = good;
        bytes[c.offset] = c.byte;
        auto out = std::make_unique<vqxc_cumulative_data_t>();
        EXPECT_NE(cumt_decode(bytes, out.get()), 0);
    }
}

} // namespace
