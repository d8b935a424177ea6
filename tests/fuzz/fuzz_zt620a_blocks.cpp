// The ZT620A's controller blocks: the state and settings block converters of every data layout
// and the log answer parser.
//
// Input: byte 0 the layout (low 4 bits, 0 and 9-15 included) and the part (bits 4-5: 0 state,
// 1 settings, 2 log answer); the rest is the block or answer as the controller sent it (a block
// shorter than its layout's size is padded with zeros, as the query would have refused it).
//
// Checked: a layout outside 1-8 is refused; a settings block that converts builds a block of its
// layout again that converts to the same record, and that block built once more is the same; a
// log answer is taken only when it holds every record it counts, and the records it gives are
// those of its bytes.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz.h"
#include "zt620/zt620a.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::reader in(data, size);
    const uint8_t choice = in.u8();
    const unsigned layout = choice & 15;
    const int part = (choice >> 4) & 3;
    std::vector<uint8_t> bytes(in.data(), in.data() + in.left());
    const bool known = layout >= 1 && layout <= 8;
    if (part == 0) {
        std::vector<uint8_t> block(bytes);
        block.resize(ZT620A_STATE_MAX, 0);
        zt620a_state_t s{};
        const int r = zt620a_state_from_block(layout, block.data(), &s);
        FUZZ_CHECK(known ? r == 0 : r == int(0x20000002));
        if (r == 0) {
            for (int i = 0; i < 12; i++) FUZZ_CHECK(s.valid[i] == (uint16_t(s.values[i]) != ZT620A_NO_VALUE));
        }
        return 0;
    }
    if (part == 1) {
        std::vector<uint8_t> block(bytes);
        block.resize(ZT620A_SETTINGS_MAX, 0);
        zt620a_settings_t s{};
        const int r = zt620a_settings_from_block(layout, block.data(), &s);
        FUZZ_CHECK(known ? (r == 0 || r == 13) : r == int(0x20000002));
        if (r != 0) return 0;
        uint8_t again[ZT620A_SETTINGS_MAX], third[ZT620A_SETTINGS_MAX];
        FUZZ_CHECK(zt620a_settings_to_block(layout, &s, again) == 0);
        zt620a_settings_t t{};
        FUZZ_CHECK(zt620a_settings_from_block(layout, again, &t) == 0);
        FUZZ_CHECK(zt620a_settings_to_block(layout, &t, third) == 0);
        FUZZ_CHECK(memcmp(again, third, sizeof again) == 0);
        return 0;
    }
    zt620a_log_answer_t a{};
    const int r = zt620a_log_parse(nullptr, bytes.data(), uint32_t(bytes.size()), &a);
    FUZZ_CHECK(r == 0 || r == 13 || r == 8);
    if (r == 0) {
        FUZZ_CHECK(bytes.size() >= size_t(ZT620A_LOG_HEADER) + size_t(ZT620A_LOG_RECORD) * a.record_count);
        FUZZ_CHECK((a.records == nullptr) == (a.record_count == 0));
        const uint32_t base = zt620_be32_get(bytes.data() + 10);
        for (unsigned i = 0; i < a.record_count; i++) {
            zt620a_log_record_t one{};
            zt620a_log_record_decode(bytes.data() + ZT620A_LOG_HEADER + ZT620A_LOG_RECORD * i, base, &one);
            FUZZ_CHECK(one.time == a.records[i].time && one.rh == a.records[i].rh);
        }
    }
    delete[] a.records;
    return 0;
}
