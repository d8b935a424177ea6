#include "zt7e/zt684_records.h"

#include <cstddef>
#include <cstring>

#include "common/convert.h"
#include "common/sys/error.h"
#include "zt7e/zt7e_link.h"

static_assert(offsetof(k480_data_t, serial) == 4, "a K480 reading follows its kind word");

namespace {

uint8_t bcd(uint8_t v) {
    return uint8_t(conv_bcd8_to_int(v));
}
uint16_t bcd16(const uint8_t *b) {
    return uint16_t(conv_bcd16_to_int(zt7e_be16(b)));
}

// A bounded copy of an n-byte text field that always terminates.
void text_in(char *dst, size_t n, const uint8_t *src) {
    size_t k = 0;
    while (k + 1 < n && src[k] != 0) {
        dst[k] = char(src[k]);
        k++;
    }
    memset(dst + k, 0, n - k);
}
void text_out(uint8_t *dst, size_t n, const char *src) {
    memset(dst, 0, n);
    for (size_t k = 0; k + 1 < n && src[k] != 0; k++)
        dst[k] = uint8_t(src[k]);
}
void put_be16(uint8_t *b, uint16_t v) {
    b[0] = uint8_t(v >> 8);
    b[1] = uint8_t(v);
}
void put_be32(uint8_t *b, uint32_t v) {
    put_be16(b, uint16_t(v >> 16));
    put_be16(b + 2, uint16_t(v));
}

} // namespace

uint8_t zt684_level(uint8_t d0, uint8_t major, uint8_t minor) {
    if (major == 0) return d0;
    if (major == 1) return 0;
    if (major == 2 && minor < 25) {
        if (minor <= 18) return 0;
        if (minor <= 20) return 19;
        if (minor == 21) return 20;
        if (minor == 22) return 21;
        return 22;
    }
    return d0 > 34 ? 0 : d0;
}

void zt684_info_decode(const uint8_t d[ZT684_INFO_SIZE], zt684_info_t *out) {
    zt684_info_t i{};
    i.serial = zt7e_be16(d + 7);
    i.second_present = d[9] != 0;
    i.major = d[1];
    i.minor = d[2];
    i.day = bcd(d[3]);
    i.month = bcd(d[4]);
    i.year = bcd16(d + 5);
    if (d[9] != 0) {
        i.second_major = d[9];
        i.second_minor = d[10];
        i.second_day = bcd(d[11]);
        i.second_month = bcd(d[12]);
        i.second_year = bcd16(d + 13);
    }
    i.level = zt684_level(d[0], d[9], d[10]);
    *out = i;
}

void zt684_log_status_decode(const uint8_t d[ZT684_LOG_STATUS_SIZE], zt684_log_status_t *out) {
    out->count = zt7e_be32(d);
    out->byte_size = zt7e_be32(d + 4);
    out->w2 = zt7e_be32(d + 8);
    out->w3 = zt7e_be32(d + 12) + 2;
    out->first = out->count == 0 ? 0xFFFFFFFFu : zt7e_be32(d + 16);
    out->last = out->count == 0 ? 0xFFFFFFFFu : zt7e_be32(d + 20);
}

void zt684_status_decode(const uint8_t d[ZT684_STATUS_SIZE], uint8_t level, zt684_status_t *out) {
    zt684_status_t s{};
    s.level = level;
    s.major = d[1];
    s.minor = d[2];
    s.day = bcd(d[3]);
    s.month = bcd(d[4]);
    s.year = bcd16(d + 5);
    memcpy(s.bytes7, d + 7, 3);
    s.date2_day = bcd(d[10]);
    s.date2_month = bcd(d[11]);
    s.date2_year = bcd16(d + 12);
    s.value14 = zt7e_be16(d + 14);
    text_in(s.station_id, sizeof s.station_id, d + 16);
    s.byte25 = d[25];
    s.station_time = zt7e_be32(d + 26);
    s.byte30 = d[30];
    s.newest_record = zt7e_be32(d + 31);
    s.value35 = zt7e_be32(d + 35);
    zt684_log_status_decode(d + 39, &s.log);
    memcpy(s.bytes63, d + 63, 5);
    *out = s;
}

uint32_t zt684_settings_size(uint32_t level) {
    if (level < 21) return 115;
    if (level < 31) return 117;
    if (level < 34) return 188;
    return 189;
}

namespace {

// The settings fields listed once, in wire order, for both directions (decode reads d and
// fills s; encode reads s and fills d).
void settings_fields(uint8_t *d, zt684_settings_t *s, uint32_t level, bool decode) {
    auto text = [&](uint32_t at, auto &field) {
        if (decode)
            text_in(field, sizeof field, d + at);
        else
            text_out(d + at, sizeof field, field);
    };
    auto byte = [&](uint32_t at, uint8_t &field) {
        if (decode)
            field = d[at];
        else
            d[at] = field;
    };
    auto word = [&](uint32_t at, uint16_t &field) {
        if (decode)
            field = zt7e_be16(d + at);
        else
            put_be16(d + at, field);
    };
    text(0, s->station_id);
    word(9, s->log_period);
    if (decode)
        s->flag = d[11] != 0;
    else
        d[11] = s->flag != 0;
    text(12, s->gsm_pin);
    text(21, s->smsc);
    text(42, s->base_number);
    text(63, s->service_number);
    text(84, s->data_password);
    text(93, s->settings_password);
    word(102, s->option_word);
    if (decode)
        s->rain_calibration = zt7e_be32(d + 104);
    else
        put_be32(d + 104, s->rain_calibration);
    byte(108, s->option108);
    byte(109, s->switch_on_advance);
    byte(110, s->switch_off_delay);
    byte(111, s->option111);
    byte(112, s->option112);
    byte(113, s->utc_offset);
    byte(114, s->registration_mode);
    if (level >= 21) {
        word(115, s->snow_height);
        if (decode) s->snow_present = 1;
    }
    if (level >= 31) {
        byte(117, s->option117);
        text(118, s->gprs_apn);
        text(134, s->gprs_user);
        text(150, s->gprs_password);
        text(166, s->target_ip);
        text(182, s->target_port);
    }
    if (level >= 34) byte(188, s->modem_port_mode);
}

} // namespace

void zt684_settings_decode(const uint8_t *d, uint32_t level, zt684_settings_t *out) {
    memset(out, 0, sizeof *out);
    // Decoding only reads the bytes.
    settings_fields(const_cast<uint8_t *>(d), out, level, true);
}

uint32_t zt684_settings_encode(const zt684_settings_t *s, uint32_t level, uint8_t *d) {
    const uint32_t n = zt684_settings_size(level);
    memset(d, 0, n);
    zt684_settings_t copy = *s;
    settings_fields(d, &copy, level, false);
    return n;
}

void zt684_calibration_decode(const uint8_t d[ZT684_CALIBRATION_SIZE], zt684_calibration_t *out) {
    memcpy(out->head, d, 4);
    out->value = zt7e_be16(d + 4);
    memcpy(out->tail, d + 6, 20);
}

void zt684_log_range_encode(const zt684_log_range_t *r, uint8_t comm_mode,
                            uint8_t d[ZT684_LOG_RANGE_SIZE]) {
    put_be16(d, r->count);
    put_be32(d + 2, r->use_from ? r->from : 0xFFFFFFFFu);
    put_be32(d + 6, r->use_to ? r->to : 0xFFFFFFFFu);
    d[10] = comm_mode;
}

// ---- channel blocks ------------------------------------------------------------------------

namespace {

// One field of a block: where it comes from in the block and where it goes in the slot.
enum op_kind : uint8_t {
    op_end,
    op_u16,  // big-endian 16 bits → 16 bits
    op_s16w, // signed 16 bits → 32 bits
    op_u16w, // unsigned 16 bits → 32 bits
    op_u32,  // big-endian 32 bits → 32 bits
    op_bit,  // one bit of a byte → a byte 0/1
    op_byte, // a whole byte
    op_low3, // bits 0-2 of a byte
    op_time, // a 16-bit offset added to the record time → 32 bits
};

struct op {
    op_kind kind;
    uint8_t src;
    uint8_t dst;
    uint8_t bit = 0;
};

constexpr op U16(uint8_t s, uint8_t d) { return {op_u16, s, d}; }
constexpr op S16W(uint8_t s, uint8_t d) { return {op_s16w, s, d}; }
constexpr op U16W(uint8_t s, uint8_t d) { return {op_u16w, s, d}; }
constexpr op U32(uint8_t s, uint8_t d) { return {op_u32, s, d}; }
constexpr op BIT(uint8_t s, uint8_t b, uint8_t d) { return {op_bit, s, d, b}; }
constexpr op BYTE(uint8_t s, uint8_t d) { return {op_byte, s, d}; }
constexpr op LOW3(uint8_t s, uint8_t d) { return {op_low3, s, d}; }
constexpr op TIME(uint8_t s, uint8_t d) { return {op_time, s, d}; }
constexpr op END{op_end, 0, 0};

// Sample, average, minimum, maximum, minimum time and maximum time of a value from block byte s.
#define STAT(s, sample, avg, min, max, tmin, tmax)                                                \
    U16(s, sample), U16(s + 2, avg), U16(s + 4, min), U16(s + 6, max), TIME(s + 8, tmin),          \
        TIME(s + 10, tmax)

struct block_form {
    uint8_t size;
    op ops[40];
};

const block_form k_statistics[ZT684_BLOCK_TYPES] = {
    /* 0 */ {1, {END}},
    /* 1 */ {5, {U32(1, 4), END}},
    /* 2 */
    {28,
     {U16(1, 4), BIT(3, 2, 6), BIT(3, 1, 7), BIT(3, 0, 8), STAT(4, 10, 16, 18, 20, 24, 28),
      S16W(16, 12), U16(18, 32), U16(20, 34), U16(22, 36), TIME(24, 40), TIME(26, 44), END}},
    /* 3: the presence bytes and the mean of the samples are filled apart */
    {108, {U16(1, 4), BIT(3, 2, 6), END}},
    /* 4 */
    {40,
     {U16(1, 4), BIT(3, 2, 6), BIT(3, 3, 7), BIT(3, 1, 8), BIT(3, 0, 9),
      STAT(4, 10, 16, 18, 20, 24, 28), STAT(16, 12, 32, 34, 36, 40, 44),
      STAT(28, 14, 48, 50, 52, 56, 60), END}},
    /* 5 */
    {16,
     {U16(1, 4), BIT(3, 3, 6), BIT(3, 2, 7), BIT(3, 1, 8), BIT(3, 0, 9), U16(4, 10), U16(6, 12),
      U16(8, 14), U16(10, 16), TIME(12, 20), TIME(14, 24), END}},
    /* 6 */
    {28,
     {U16(1, 4), BIT(3, 2, 6), BIT(3, 1, 7), BIT(3, 0, 8), STAT(4, 10, 14, 16, 18, 20, 24),
      STAT(16, 12, 28, 30, 32, 36, 40), END}},
    /* 7 */
    {18,
     {U16(1, 4), BIT(3, 3, 6), BIT(3, 2, 7), BIT(3, 0, 8), BIT(3, 1, 9),
      STAT(4, 10, 12, 14, 16, 20, 24), U16W(16, 28), END}},
    /* 8 */
    {30,
     {U16(1, 4), BIT(3, 3, 6), BIT(3, 2, 7), BIT(3, 1, 8), BIT(3, 0, 9), BIT(4, 3, 10),
      LOW3(4, 12), BIT(5, 3, 11), LOW3(5, 13), STAT(6, 14, 18, 20, 22, 24, 28),
      STAT(18, 16, 32, 34, 36, 40, 44), END}},
    /* 9 */
    {16,
     {U16(1, 4), BIT(3, 2, 6), BIT(3, 0, 7), U16(4, 8), U16(6, 10), U16(8, 12), U16(10, 14),
      TIME(12, 16), TIME(14, 20), END}},
    /* 10 */
    {17,
     {U16(1, 4), BYTE(4, 6), BIT(3, 1, 7), BIT(3, 2, 8), BIT(3, 0, 9),
      STAT(5, 10, 12, 14, 16, 20, 24), END}},
    /* 11 */
    {53,
     {U16(1, 4), BIT(3, 0, 6), BIT(3, 1, 7), BIT(3, 2, 8), BIT(3, 3, 9), BIT(4, 0, 10),
      BIT(4, 1, 11), BIT(4, 2, 12), STAT(5, 14, 22, 24, 26, 28, 32),
      STAT(17, 16, 36, 38, 40, 44, 48), STAT(29, 18, 52, 54, 56, 60, 64),
      STAT(41, 20, 68, 70, 72, 76, 80), END}},
    /* 12: the value and its validity are filled apart */
    {3, {END}},
    /* 13 */
    {16,
     {U16(1, 4), BIT(3, 2, 6), BIT(3, 1, 7), U16(4, 12), U16(6, 14), U16(8, 16), U16(10, 18),
      TIME(12, 20), TIME(14, 24), END}},
};

const block_form k_instant[ZT684_BLOCK_TYPES] = {
    /* 0 */ {1, {END}},
    /* 1 */ {5, {U32(1, 4), END}},
    /* 2 */ {8, {U16(1, 4), BIT(3, 2, 6), BIT(3, 1, 7), BIT(3, 0, 8), U16(4, 10), S16W(6, 12), END}},
    /* 3: presence bytes and samples filled apart */
    {28, {U16(1, 4), BIT(3, 2, 6), END}},
    /* 4 */
    {10,
     {U16(1, 4), BIT(3, 2, 6), BIT(3, 3, 7), BIT(3, 1, 8), BIT(3, 0, 9), U16(4, 10), U16(6, 12),
      U16(8, 14), END}},
    /* 5 */ {6, {U16(1, 4), BIT(3, 3, 6), BIT(3, 2, 7), BIT(3, 1, 8), BIT(3, 0, 9), U16(4, 10), END}},
    /* 6 */ {8, {U16(1, 4), BIT(3, 2, 6), BIT(3, 1, 7), BIT(3, 0, 8), U16(4, 10), U16(6, 12), END}},
    /* 7 */
    {8,
     {U16(1, 4), BIT(3, 3, 6), BIT(3, 2, 7), BIT(3, 0, 8), BIT(3, 1, 9), U16(4, 10), U16W(6, 28),
      END}},
    /* 8 */
    {10,
     {U16(1, 4), BIT(3, 3, 6), BIT(3, 2, 7), BIT(3, 1, 8), BIT(3, 0, 9), BIT(4, 3, 10),
      LOW3(4, 12), BIT(5, 3, 11), LOW3(5, 13), U16(6, 14), U16(8, 16), END}},
    /* 9 */ {6, {U16(1, 4), BIT(3, 2, 6), BIT(3, 0, 7), U16(4, 8), END}},
    /* 10 */ {7, {U16(1, 4), BYTE(4, 6), BIT(3, 1, 7), BIT(3, 2, 8), BIT(3, 0, 9), U16(5, 10), END}},
    /* 11 */
    {13,
     {U16(1, 4), BIT(3, 0, 6), BIT(3, 1, 7), BIT(3, 2, 8), BIT(3, 3, 9), BIT(4, 0, 10),
      BIT(4, 1, 11), BIT(4, 2, 12), U16(5, 14), U16(7, 16), U16(9, 18), U16(11, 20), END}},
    /* 12 */ {3, {U16(1, 6), END}},
    /* 13 */ {6, {U16(1, 4), BIT(3, 2, 6), BIT(3, 1, 7), U16(4, 12), END}},
};

void put16(zt684_slot_t *s, uint32_t pos, uint16_t v) {
    memcpy(s->field + pos - 4, &v, 2);
}
void put32(zt684_slot_t *s, uint32_t pos, uint32_t v) {
    memcpy(s->field + pos - 4, &v, 4);
}
void put8(zt684_slot_t *s, uint32_t pos, uint8_t v) {
    s->field[pos - 4] = v;
}

void run(const op *ops, const uint8_t *b, uint32_t time, zt684_slot_t *s) {
    for (const op *o = ops; o->kind != op_end; o++) {
        switch (o->kind) {
        case op_u16:
            put16(s, o->dst, zt7e_be16(b + o->src));
            break;
        case op_s16w:
            put32(s, o->dst, uint32_t(int32_t(int16_t(zt7e_be16(b + o->src)))));
            break;
        case op_u16w:
            put32(s, o->dst, zt7e_be16(b + o->src));
            break;
        case op_u32:
            put32(s, o->dst, zt7e_be32(b + o->src));
            break;
        case op_bit:
            put8(s, o->dst, (b[o->src] >> o->bit) & 1);
            break;
        case op_byte:
            put8(s, o->dst, b[o->src]);
            break;
        case op_low3:
            put8(s, o->dst, b[o->src] & 7);
            break;
        case op_time:
            put32(s, o->dst, time + zt7e_be16(b + o->src));
            break;
        case op_end:
            break;
        }
    }
}

// Type 3: the presence of values 1-8 (bytes 4-11) as their states, the samples from byte 12
// (every `stride` bytes), and in the statistics form the mean of the present samples as value 0.
void eight_values(const uint8_t *b, bool instant, zt684_slot_t *s) {
    put8(s, 7, 0);
    int32_t sum = 0;
    int present = 0;
    for (int k = 0; k < 8; k++) {
        const bool here = b[4 + k] != 0;
        put8(s, uint32_t(8 + k), here ? K480_CH_VALID : K480_CH_ABSENT);
        const uint32_t at = instant ? uint32_t(12 + 2 * k) : uint32_t(12 + 12 * k);
        const uint16_t sample = zt7e_be16(b + at);
        put16(s, uint32_t(16 + 2 * k), sample);
        if (!instant) {
            put16(s, uint32_t(36 + 2 * k), zt7e_be16(b + at + 2));
            put16(s, uint32_t(52 + 2 * k), zt7e_be16(b + at + 4));
            put16(s, uint32_t(68 + 2 * k), zt7e_be16(b + at + 6));
        }
        if (here) {
            sum += int16_t(sample);
            present++;
        }
    }
    if (instant) return;
    if (present == 0) {
        put8(s, 32, K480_CH_ABSENT);
        return;
    }
    put8(s, 32, K480_CH_VALID);
    // Rounded to nearest, halves away from zero.
    const int32_t mean = sum >= 0 ? (2 * sum + present) / (2 * present)
                                  : -((-2 * sum + present) / (2 * present));
    put16(s, 34, uint16_t(int16_t(mean)));
}

void eight_times(const uint8_t *b, uint32_t time, zt684_slot_t *s) {
    for (int k = 0; k < 8; k++) {
        put32(s, uint32_t(84 + 4 * k), time + zt7e_be16(b + 12 + 12 * k + 8));
        put32(s, uint32_t(116 + 4 * k), time + zt7e_be16(b + 12 + 12 * k + 10));
    }
}

// A record's nine blocks from b (n bytes): 0 or 13.
int blocks(const uint8_t *b, size_t n, uint32_t time, bool instant, zt684_slot_t *slots) {
    const block_form *forms = instant ? k_instant : k_statistics;
    size_t at = 0;
    for (int i = 0; i < ZT684_SLOTS; i++) {
        zt684_slot_t *s = &slots[i];
        memset(s, 0, sizeof *s);
        if (at >= n) return SYS_ERROR_INVALID_DATA;
        const uint8_t type = b[at];
        if (type >= ZT684_BLOCK_TYPES) return SYS_ERROR_INVALID_DATA;
        const block_form &f = forms[type];
        if (f.size > n - at) return SYS_ERROR_INVALID_DATA;
        const uint8_t *k = b + at;
        s->type = type;
        run(f.ops, k, time, s);
        if (type == 3) {
            eight_values(k, instant, s);
            if (!instant) eight_times(k, time, s);
        } else if (type == 12 && !instant) {
            const int16_t v = int16_t(zt7e_be16(k + 1));
            if (uint16_t(v) == 0x8000) {
                put8(s, 4, 0);
                put16(s, 6, uint16_t(v));
            } else {
                put8(s, 4, 1);
                put16(s, 6, uint16_t(v >= -10 && v <= -1 ? 0 : v));
            }
        }
        at += f.size;
    }
    return 0;
}

} // namespace

uint32_t zt684_block_size(uint32_t type, bool instant) {
    if (type >= ZT684_BLOCK_TYPES) return 0;
    return (instant ? k_instant : k_statistics)[type].size;
}

int zt684_statistics_record(const uint8_t *b, size_t n, zt684_data_t *out) {
    if (n < 6) return SYS_ERROR_INVALID_DATA;
    out->time = zt7e_be32(b);
    out->end_time = out->time + zt7e_be16(b + 4);
    return blocks(b + 6, n - 6, out->time, false, out->slots);
}

int zt684_instant_record(const uint8_t *b, size_t n, zt684_data_t *out) {
    if (n < 5 || b[0] != 0) return SYS_ERROR_INVALID_DATA;
    out->time = zt7e_be32(b + 1);
    out->end_time = out->time;
    return blocks(b + 5, n - 5, out->time, true, out->slots);
}

int zt684_log_records(const uint8_t *buffer, size_t size, uint32_t max, zt684_log_record_t *out,
                      uint32_t *count) {
    size_t at = 0;
    uint32_t i = 0;
    *count = 0;
    while (i < max && at < size) {
        if (size - at < 6) return SYS_ERROR_INVALID_DATA;
        const uint8_t *r = buffer + at;
        const uint32_t length = zt7e_be16(r + 4);
        if (length == 0 || length > size - at - 6) return SYS_ERROR_INVALID_DATA;
        zt684_log_record_t *rec = &out[i];
        rec->number = zt7e_be32(r);
        const uint8_t *body = r + 6;
        rec->kind = body[0] == 0 ? ZT684_LOG_INSTANT : ZT684_LOG_STATISTICS;
        const int rc = rec->kind == ZT684_LOG_INSTANT
                           ? zt684_instant_record(body, length, &rec->data)
                           : zt684_statistics_record(body, length, &rec->data);
        if (rc != 0) return rc;
        at += 6 + length;
        i++;
    }
    *count = i;
    return 0;
}

namespace {

struct kind_map {
    uint8_t kind;
    uint8_t bytes;
};

// Slot type → K480 kind and the slot bytes from position 4 that form its reading.
const kind_map k_kinds[ZT684_BLOCK_TYPES] = {
    {0, 0},   {1, 0},  {6, 12},  {9, 32}, {10, 12}, {11, 8}, {12, 10},
    {18, 8},  {19, 14}, {22, 6}, {23, 8}, {14, 18}, {1, 0},  {7, 10},
};

} // namespace

void zt684_slot_reading(const zt684_slot_t *slot, k480_data_t *out) {
    *out = k480_data_t{};
    if (slot->type >= ZT684_BLOCK_TYPES) {
        out->kind = K480_KIND_UNKNOWN;
        return;
    }
    const kind_map &m = k_kinds[slot->type];
    out->kind = m.kind;
    if (m.bytes == 0) return;
    if (slot->type == 13) {
        // This system's kind-7 reading holds its temperature right after the two flags; the
        // slot keeps the sample at position 12.
        memcpy(&out->k7.serial, slot->field, 2);
        out->k7.a = slot->field[2];
        out->k7.b = slot->field[3];
        memcpy(&out->k7.temperature, slot->field + 8, 2);
        return;
    }
    memcpy(reinterpret_cast<uint8_t *>(out) + 4, slot->field, m.bytes);
}
