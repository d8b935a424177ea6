// The ZT681 driver's answer field readers (identification, clock, readings, the 16 status
// numbers, thresholds) and its 135-byte memory block decoder.
//
// Input: byte 0 chooses the answer (low 3 bits) and whether the recorder counts as identified
// old firmware (bit 3); bytes 1-16 are the reported input kinds; the rest is the argument text
// (up to a zero byte) or, for the block, its 135 bytes.
//
// Checked: parsers answer 0 or 13 and fill only valid values (ranges, kinds); a decoded block
// is either valid with a time or invalid with the time 0xFFFFFFFF and empty entries.
#include <cstdint>
#include <cstring>
#include <string>

#include "esc/zt681.h"
#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::reader in(data, size);
    const uint8_t choice = in.u8();
    zt681_ctx_t ctx;
    if (sys_mutex_init(&ctx.mutex) != 0) return 0;
    struct mutex_end {
        sys_mutex_t *m;
        ~mutex_end() { sys_mutex_destroy(m); }
    } end{&ctx.mutex};
    ctx.identified = (choice & 8) != 0;
    ctx.firmware = (choice & 8) != 0 ? 1120 : 1210;
    for (unsigned i = 0; i < ZT681_INPUTS; i++) ctx.ident.input_kinds[i] = uint8_t(in.u8() % 3);
    ctx.ident.input_count = 4;
    const unsigned what = choice & 7;
    if (what == 7) {
        uint8_t block[135];
        in.bytes(block, sizeof block);
        zt681_log_record_t rec;
        zt681_decode_block(&ctx, 5, block, &rec);
        FUZZ_CHECK(rec.number == 5);
        if (!rec.valid) {
            FUZZ_CHECK(rec.time == 0xFFFFFFFFu);
            for (const zt681_log_entry_t &e : rec.entries) FUZZ_CHECK(e.valid == 0);
        } else {
            FUZZ_CHECK(rec.time != 0xFFFFFFFFu);
            for (const zt681_log_entry_t &e : rec.entries) {
                FUZZ_CHECK(e.state <= 3);
                FUZZ_CHECK(!e.valid || e.kind == 1 || e.kind == 3 || e.kind == 4);
            }
        }
        return 0;
    }
    const std::string text(reinterpret_cast<const char *>(in.data()),
                           strnlen(reinterpret_cast<const char *>(in.data()), in.left()));
    static const uint32_t codes[] = {ZT681_REQ_IDENT, ZT681_REQ_CLOCK_GET, ZT681_REQ_READING,
                                     ZT681_REQ_STATUS, ZT681_REQ_ALARM_GET, ZT681_REQ_IDENT,
                                     ZT681_REQ_READING};
    union {
        zt681_ident_t ident;
        uint32_t time;
        zt681_reading_t reading;
        zt681_input_status_t status[16];
        zt681_alarm_t alarm;
    } out;
    memset(&out, 0, sizeof out);
    const uint32_t code = codes[what];
    const int r = zt681_parse_answer(&ctx, code, text.c_str(), &out);
    FUZZ_CHECK(r == 0 || r == 13);
    if (r != 0) return 0;
    switch (code) {
    case ZT681_REQ_IDENT:
        FUZZ_CHECK(out.ident.input_count <= 16);
        for (uint8_t k : out.ident.input_kinds) FUZZ_CHECK(k <= 2);
        break;
    case ZT681_REQ_CLOCK_GET: FUZZ_CHECK(out.time != 0xFFFFFFFFu); break;
    case ZT681_REQ_READING: FUZZ_CHECK(out.reading.kind == 1 || out.reading.kind == 3 || out.reading.kind == 4); break;
    case ZT681_REQ_ALARM_GET: FUZZ_CHECK(out.alarm.kind1 <= 6 && out.alarm.kind2 <= 4); break;
    default: break;
    }
    return 0;
}
