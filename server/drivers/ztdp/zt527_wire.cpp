// The ZT527 logger's registers, status block, configuration words, pages, records and the
// chunked page reading.
#include "ztdp/zt527_wire.h"

#include <cmath>
#include <cstring>

#include "common/sys/error.h"
#include "common/units.h"

namespace {

// Returned by zt527_read_pages for a page count outside 1 to ZT527_RING_PAGES, before either
// callback is called.
constexpr int k_zt527_no_client = 0x20000002;
// Chunks of the page reading: 22 pages, all the rest when at most 24 remain.
constexpr uint32_t k_zt527_chunk = 22;
// Saves a tiny final chunk: 46 pages left are taken as 22 and 24, while 47 become 22, 22 and 3.
constexpr uint32_t k_zt527_last_chunk = 24;
constexpr int k_zt527_chunk_tries = 3;

inline uint8_t zt527_bit(uint16_t word, unsigned bit) {
    return uint8_t((word >> bit) & 1u);
}
inline uint16_t zt527_le16(const uint8_t *p) {
    return uint16_t(p[0] | (p[1] << 8));
}
inline void zt527_put16(uint8_t *st, uint32_t offset, uint16_t v) {
    st[offset] = uint8_t(v);
    st[offset + 1] = uint8_t(v >> 8);
}
inline void zt527_put32(uint8_t *st, uint32_t offset, uint32_t v) {
    for (int i = 0; i < 4; ++i) st[offset + i] = uint8_t(v >> (8 * i));
}
// Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2.
int32_t zt527_round_half_up(double v) {
    return int32_t(std::floor(v + 0.5));
}

uint16_t zt527_next(uint16_t page) {
    return page >= ZT527_PAGES - 1 ? ZT527_RING_FIRST : uint16_t(page + 1);
}

// The derived values of a temperature and a humidity value (0x7FFF in either: marked invalid).
void zt527_derived_of(int16_t t, int16_t rh, int16_t *dew, int32_t *mixing, int32_t *enthalpy) {
    if (t == ZT527_INVALID || rh == ZT527_INVALID) {
        *dew = ZT527_INVALID;
        *mixing = -1;
        *enthalpy = 0x7FFFFFFF;
        return;
    }
    int d = 0;
    double m = 0, e = 0;
    humidity_derived_values(t, rh, &d, &m, &e);
    *dew = int16_t(d);
    *mixing = zt527_round_half_up(m * 100.0);
    *enthalpy = zt527_round_half_up(e * 10.0);
}

// Fills a record's derived values and value kinds from the temperature and humidity channels
// chosen by the caller (-1 for none).
void zt527_record_derived(zt527_record_t *r, int t_channel, int rh_channel, const uint8_t *st) {
    if (t_channel >= 0 && rh_channel >= 0)
        zt527_derived_of(r->values[t_channel], r->values[rh_channel], &r->dew_point,
                         &r->mixing_ratio, &r->enthalpy);
    // The kinds follow the status block's switches, not this record's values, so a record whose
    // derived values are marked invalid can still carry kind 1.
    for (int i = 0; i < 3; ++i)
        r->kind[i] = st[ZT527_ST_DERIVED_VALID] && st[ZT527_ST_H3 + i] ? 1 : 0;
}

} // namespace

uint16_t zt527_status_u16(const uint8_t *st, uint32_t offset) {
    return zt527_le16(st + offset);
}

uint32_t zt527_status_u32(const uint8_t *st, uint32_t offset) {
    return uint32_t(st[offset]) | (uint32_t(st[offset + 1]) << 8) |
           (uint32_t(st[offset + 2]) << 16) | (uint32_t(st[offset + 3]) << 24);
}

// Recomputes the active channel count and the derived values in place from the kinds, enable
// flags, values and channel flags. Both decoders call it last, because it reads what they have
// just stored. The lowest enabled channel of kind 1 or 2 gives the temperature, the lowest enabled
// one of kind 3 the humidity.
void zt527_status_derive(uint8_t *st) {
    int t = -1, rh = -1;
    uint8_t active = 0;
    for (int ch = 0; ch < ZT527_CHANNELS; ++ch) {
        uint8_t kind = st[ZT527_ST_KINDS + ch];
        if (kind == 0 || !st[ZT527_ST_ENABLED + ch]) continue;
        active++;
        if (t < 0 && (kind == 1 || kind == 2)) t = ch;
        if (rh < 0 && kind == 3) rh = ch;
    }
    st[ZT527_ST_ACTIVE] = active;
    // zt527_config_decode works on a status block already in use. Without this clearing, old
    // derived values would survive when a new configuration disables one channel of the pair.
    std::memset(st + ZT527_ST_DEW, 0, 13);
    if (t >= 0 && rh >= 0) {
        int d = 0;
        double m = 0, e = 0;
        humidity_derived_values(int16_t(zt527_le16(st + ZT527_ST_VALUES + 2 * t)),
                                int16_t(zt527_le16(st + ZT527_ST_VALUES + 2 * rh)), &d, &m, &e);
        zt527_put16(st, ZT527_ST_DEW, uint16_t(int16_t(d)));
        zt527_put32(st, ZT527_ST_MIXING, uint32_t(zt527_round_half_up(m * 100.0)));
        zt527_put32(st, ZT527_ST_ENTHALPY, uint32_t(zt527_round_half_up(e * 10.0)));
        st[ZT527_ST_DERIVED_VALID] = 1;
        // Byte 133 is set when either source channel has its flag set, and also below when there
        // is no pair at all.
        st[133] = (st[ZT527_ST_CHANNEL_FLAG + t] || st[ZT527_ST_CHANNEL_FLAG + rh]) ? 1 : 0;
    } else {
        st[ZT527_ST_DERIVED_VALID] = 0;
        st[133] = 1;
    }
}

// The payload is the first register, the register count n, then n little-endian words. On success
// the whole status block is replaced; on an error it is left untouched.
int zt527_registers_decode(const uint8_t *payload, uint32_t length, uint8_t *status) {
    if (!payload || length < 2) return SYS_ERROR_INVALID_DATA;
    uint32_t first = payload[0], n = payload[1];
    // The length must match exactly, for example 6 bytes for two registers. The second test keeps
    // the writes into r within its bounds.
    if (length != 2 * n + 2 || first + n > ZT527_REGISTERS) return SYS_ERROR_INVALID_DATA;
    // Registers outside the received range count as 0, so a partial reading clears the fields that
    // depend on them.
    uint16_t r[ZT527_REGISTERS] = {};
    uint32_t recent_received = 0;
    for (uint32_t i = 0; i < n; ++i) {
        r[first + i] = zt527_le16(payload + 2 + 2 * i);
        if (first + i >= 49) recent_received++;
    }
    uint8_t st[ZT527_STATUS_SIZE] = {};
    for (unsigned b = 0; b < 8; ++b) st[b] = zt527_bit(r[0], b);
    st[8] = zt527_bit(r[0], 8);
    // Three single bits form one number with bit 10 as the highest: bits 10 and 12 set give 5.
    st[9] = uint8_t(4 * zt527_bit(r[0], 10) + 2 * zt527_bit(r[0], 11) + zt527_bit(r[0], 12));
    st[10] = zt527_bit(r[0], 9);
    for (unsigned i = 0; i < 3; ++i) st[11 + i] = zt527_bit(r[0], 13 + i);
    for (unsigned i = 0; i < 5; ++i) st[14 + i] = zt527_bit(r[1], i);
    for (unsigned i = 0; i < 8; ++i) st[19 + i] = zt527_bit(r[1], 5 + i);
    st[27] = zt527_bit(r[1], 13);
    st[28] = zt527_bit(r[1], 14);
    for (unsigned i = 0; i < 11; ++i) st[29 + i] = zt527_bit(r[2], i);
    // Four bits for each channel, lowest channel first: 0x0031 in register 3 means kind 1 on
    // channel 0 and kind 3 on channel 1. Register 4 holds channels 4 to 7.
    for (unsigned ch = 0; ch < 4; ++ch) {
        st[ZT527_ST_KINDS + ch] = uint8_t((r[3] >> (4 * ch)) & 0xF);
        st[ZT527_ST_KINDS + 4 + ch] = uint8_t((r[4] >> (4 * ch)) & 0xF);
    }
    // Registers 5 and 6 interleave two flags for each channel, so channel 3 uses bits 6 and 7.
    // Register 38 instead keeps one flag set in its low byte and the enable flags in its high
    // byte.
    for (unsigned ch = 0; ch < 8; ++ch) {
        st[49 + ch] = zt527_bit(r[5], 2 * ch);
        st[57 + ch] = zt527_bit(r[5], 2 * ch + 1);
        st[65 + ch] = zt527_bit(r[6], 2 * ch);
        st[73 + ch] = zt527_bit(r[6], 2 * ch + 1);
        st[82 + ch] = zt527_bit(r[38], ch);
        st[ZT527_ST_ENABLED + ch] = zt527_bit(r[38], 8 + ch);
        zt527_put16(st, ZT527_ST_VALUES + 2 * ch, r[7 + ch]);
        zt527_put16(st, 216 + 2 * ch, r[20 + 2 * ch]);
        zt527_put16(st, 232 + 2 * ch, r[21 + 2 * ch]);
    }
    st[81] = zt527_bit(r[37], 4);
    zt527_put16(st, 98, r[16]);
    zt527_put16(st, 100, r[17]);
    st[102] = uint8_t(r[18]);
    st[103] = zt527_bit(r[18], 8);
    zt527_put16(st, 134, r[15]);
    zt527_put32(st, ZT527_ST_CLOCK, ZT527_EPOCH + (uint32_t(r[39]) | (uint32_t(r[40]) << 16)));
    zt527_put16(st, ZT527_ST_POINTER, r[41]);
    zt527_put16(st, ZT527_ST_CYCLE, r[42]);
    zt527_put16(st, 144, r[43]);
    zt527_put16(st, 146, r[44]);
    zt527_put16(st, 148, r[45]);
    st[150] = uint8_t(r[46]);
    st[151] = uint8_t(r[46] >> 8);
    st[ZT527_ST_LOG_INTERVAL] = uint8_t(r[19]);
    st[153] = uint8_t(r[19] >> 8);
    // The newest sample's time is a 24-bit minute count; the high byte of register 48 is the
    // sample count. With 10 and 0x0301 in the two registers, the time is 65546 minutes after
    // ZT527_EPOCH and the count is 3. If both are 0 the time stays 0, which zt527_recent_decode
    // takes as no samples.
    if (r[47] != 0 || r[48] != 0)
        zt527_put32(st, ZT527_ST_NEWEST,
                    ZT527_EPOCH + 60u * (uint32_t(r[47]) + 65536u * (r[48] & 0xFFu)));
    uint32_t count = r[48] >> 8;
    // Capped by the words received from register 49 on: a reading that stops at register 48 gives
    // 0, so no records are made from zeroed words.
    st[ZT527_ST_RECENT_COUNT] = uint8_t(count < recent_received ? count : recent_received);
    for (unsigned i = 0; i < ZT527_RECENT_WORDS; ++i)
        zt527_put16(st, ZT527_ST_RECENT + 2 * i, r[49 + i]);
    for (unsigned i = 0; i < 3; ++i) st[ZT527_ST_H3 + i] = zt527_bit(r[37], i);
    st[248] = uint8_t(r[36]);
    st[249] = uint8_t(r[36] >> 8);
    st[250] = zt527_bit(r[18], 14);
    st[252] = zt527_bit(r[18], 12);
    st[253] = zt527_bit(r[18], 13);
    st[ZT527_ST_VALID] = 1;
    zt527_status_derive(st);
    std::memcpy(status, st, sizeof st);
    return 0;
}

// Byte i of the output is one half of register 16 + i / 2, low half first, as
// zt527_registers_decode reads it. Byte 42, for instance, is the low half of register 37. A change
// of layout here must also be made there and in zt527_config_decode.
void zt527_config_encode(const uint8_t *s, uint8_t *out) {
    // Bytes 44 and 45 are built by OR below and rely on this clearing.
    std::memset(out, 0, ZT527_CONFIG_WORDS);
    out[0] = s[0];
    out[1] = s[1];
    out[2] = s[2];
    out[3] = s[3];
    out[4] = s[4];
    // Any nonzero setting counts as on: with s[5] and s[40] alone set the byte is 0x41.
    out[5] = uint8_t((s[5] ? 0x01 : 0) | (s[44] ? 0x10 : 0) | (s[100] ? 0x20 : 0) |
                     (s[40] ? 0x40 : 0));
    out[6] = s[42];
    out[7] = s[43];
    for (int ch = 0; ch < ZT527_CHANNELS; ++ch) {
        out[8 + 4 * ch] = s[6 + 2 * ch];
        out[9 + 4 * ch] = s[7 + 2 * ch];
        out[10 + 4 * ch] = s[22 + 2 * ch];
        out[11 + 4 * ch] = s[23 + 2 * ch];
    }
    out[40] = s[38];
    out[41] = s[39];
    out[42] = uint8_t((s[45] ? 1 : 0) | (s[46] ? 2 : 0) | (s[47] ? 4 : 0) | (s[48] ? 0x10 : 0));
    out[43] = 0;
    for (int ch = 0; ch < ZT527_CHANNELS; ++ch) {
        if (s[50 + ch]) out[44] |= uint8_t(1 << ch);
        if (s[58 + ch]) out[45] |= uint8_t(1 << ch);
    }
}

// Updates just the configuration fields of an existing status block; kinds, measured values and
// clock stay as last read. The derived values are recomputed at the end, since the enable flags
// may have changed.
void zt527_config_decode(const uint8_t *in, uint8_t *st) {
    st[98] = in[0];
    st[99] = in[1];
    st[100] = in[2];
    st[101] = in[3];
    st[102] = in[4];
    st[103] = in[5] & 1;
    st[252] = (in[5] >> 4) & 1;
    st[253] = (in[5] >> 5) & 1;
    st[250] = (in[5] >> 6) & 1;
    st[ZT527_ST_LOG_INTERVAL] = in[6];
    st[153] = in[7];
    for (int ch = 0; ch < ZT527_CHANNELS; ++ch) {
        // Both sides hold little-endian words, so the bytes are copied without conversion.
        std::memcpy(st + 216 + 2 * ch, in + 8 + 4 * ch, 2);
        std::memcpy(st + 232 + 2 * ch, in + 10 + 4 * ch, 2);
        st[82 + ch] = (in[44] >> ch) & 1;
        st[ZT527_ST_ENABLED + ch] = (in[45] >> ch) & 1;
    }
    st[248] = in[40];
    st[249] = in[41];
    for (int i = 0; i < 3; ++i) st[ZT527_ST_H3 + i] = (in[42] >> i) & 1;
    st[81] = (in[42] >> 4) & 1;
    zt527_status_derive(st);
}

// The ranges include their ends: kind 3 accepts 1000 and turns 1001 into ZT527_INVALID. Kinds not
// listed pass through unchanged.
int16_t zt527_validate(uint8_t kind, int16_t v) {
    switch (kind) {
    case 1: return v >= -1000 && v <= 2550 ? v : ZT527_INVALID;
    case 2: return v >= -2000 && v <= 5500 ? v : ZT527_INVALID;
    case 3:
    case 10: return v >= 0 && v <= 1000 ? v : ZT527_INVALID;
    case 11: return v >= 0 && v <= 359 ? v : ZT527_INVALID;
    default: return v;
    }
}

// Checks a page and returns its number of words per sample, or 0 for a page to pass over. The
// header holds the channel mask in byte 0, the minutes between samples in byte 1, the start minute
// in bytes 2 to 4, the sample count in byte 5 and the checksum in bytes 6 and 7.
uint32_t zt527_page_channels(const uint8_t *page, const uint8_t *st) {
    if (page[0] == 0) return 0;
    uint32_t n = 0;
    for (int ch = 0; ch < ZT527_CHANNELS; ++ch)
        if ((page[0] >> ch) & 1 && st[ZT527_ST_KINDS + ch] != 0) n++;
    uint32_t bytes = 2 * n * page[5];
    // This must come before the sum, which would otherwise run past the page for a damaged sample
    // count.
    if (n == 0 || bytes + 8 > ZT527_PAGE_SIZE) return 0;
    uint16_t sum = 0;
    // The sum covers header and samples without the checksum's own bytes. Three channels with 20
    // samples give 120 data bytes, so bytes 0 to 127 are added, modulo 65536.
    for (uint32_t i = 0; i < 8 + bytes; ++i)
        if (i != 6 && i != 7) sum = uint16_t(sum + page[i]);
    return sum == zt527_le16(page + 6) ? n : 0;
}

// With the flag set, the oldest page is the one after the pointer: pointer 100 gives 101, and a
// pointer at the last page wraps to ZT527_RING_FIRST. With the flag clear, reading begins at
// ZT527_RING_FIRST.
uint16_t zt527_oldest_page(const uint8_t *st) {
    uint32_t after = uint32_t(zt527_status_u16(st, ZT527_ST_POINTER)) + 1;
    return st[ZT527_ST_R1 + 3] && after < ZT527_PAGES ? uint16_t(after) : ZT527_RING_FIRST;
}

void zt527_pages_decode(const uint8_t *image, const uint8_t *st, bool after_failure,
                        uint32_t *previous, std::vector<zt527_record_t> *out, uint32_t *pages) {
    uint16_t p = zt527_oldest_page(st);
    // One full round of the ring from the oldest page, so records are appended in the order the
    // pages were written and *previous can serve as a moving limit.
    for (uint32_t k = 0; k < ZT527_RING_PAGES; ++k, p = zt527_next(p)) {
        const uint8_t *page = image + uint32_t(p) * ZT527_PAGE_SIZE;
        uint32_t n = zt527_page_channels(page, st);
        if (n == 0) continue;
        uint32_t minutes = page[2] | (page[3] << 8) | (uint32_t(page[4]) << 16);
        uint32_t start = ZT527_EPOCH + minutes * 60u;
        bool made = false;
        for (uint32_t i = 0; i < page[5]; ++i) {
            // With 10 minutes between samples, sample 3 lies 1800 s after the page's start.
            uint32_t time = start + i * page[1] * 60u;
            // Skips samples already delivered. A read after a power failure takes them all, yet
            // still moves *previous forward below.
            if (!after_failure && time <= *previous) continue;
            zt527_record_t r{};
            r.time = time;
            r.after_failure = after_failure ? 1 : 0;
            const uint8_t *sample = page + 8 + 2 * n * i;
            uint32_t j = 0;
            int t = -1, rh = -1;
            for (int ch = 0; ch < ZT527_CHANNELS; ++ch) {
                uint8_t kind = st[ZT527_ST_KINDS + ch];
                // This test must match the count in zt527_page_channels: samples are packed
                // without gaps, and j stays below n only while both accept the same channels.
                if (!((page[0] >> ch) & 1) || kind == 0) continue;
                r.values[ch] = zt527_validate(kind, int16_t(zt527_le16(sample + 2 * j++)));
                r.present[ch] = 1;
                if (t < 0 && (kind == 1 || kind == 2)) t = ch;
                if (rh < 0 && kind == 3) rh = ch;
            }
            zt527_record_derived(&r, t, rh, st);
            out->push_back(r);
            if (time > *previous) *previous = time;
            made = true;
        }
        // Counts pages that gave at least one new record; pages may be null.
        if (made && pages) (*pages)++;
    }
}

// Turns the samples carried in the status block into records newer than *previous. It needs the
// active count that zt527_status_derive stores.
void zt527_recent_decode(const uint8_t *st, uint32_t *previous, std::vector<zt527_record_t> *out) {
    uint32_t newest = zt527_status_u32(st, ZT527_ST_NEWEST);
    if (newest == 0) return;
    uint32_t active = st[ZT527_ST_ACTIVE];
    uint32_t interval = st[ZT527_ST_LOG_INTERVAL];
    int t = -1, rh = -1;
    for (int ch = 0; ch < ZT527_CHANNELS; ++ch) {
        uint8_t kind = st[ZT527_ST_KINDS + ch];
        if (t < 0 && (kind == 1 || kind == 2)) t = ch;
        if (rh < 0 && kind == 3) rh = ch;
    }
    // Sample 0 is the newest, so counting down appends the records oldest first. Counting up would
    // move *previous to the newest time at once and drop the rest.
    for (int i = int(st[ZT527_ST_RECENT_COUNT]) - 1; i >= 0; --i) {
        // A sample whose values would lie beyond register 72 makes no record.
        if (active == 0 || (uint32_t(i) + 1) * active > ZT527_RECENT_WORDS) continue;
        uint32_t back = uint32_t(i) * interval * 60u;
        // Guards the unsigned subtraction below from wrapping round.
        if (back > newest) continue;
        uint32_t time = newest - back;
        if (time <= *previous) continue;
        zt527_record_t r{};
        r.time = time;
        uint32_t j = 0;
        for (int ch = 0; ch < ZT527_CHANNELS; ++ch) {
            uint8_t kind = st[ZT527_ST_KINDS + ch];
            if (kind == 0 || !st[ZT527_ST_ENABLED + ch]) continue;
            // Samples hold the active channels alone: with three active, the second one of sample
            // 2 is word 7.
            uint32_t word = uint32_t(i) * active + j++;
            r.values[ch] =
                zt527_validate(kind, int16_t(zt527_le16(st + ZT527_ST_RECENT + 2 * word)));
            r.present[ch] = 1;
        }
        zt527_record_derived(&r, t, rh, st);
        out->push_back(r);
        *previous = time;
    }
}

// Fetches the pages not yet marked in flags, first in chunks, then singly. The chunk phase learns
// what arrived by reading flags again, so ask_many has to mark the pages it receives. Marked pages
// are not asked for singly, which lets a cut reading resume with the same flags.
int zt527_read_pages(uint16_t first, uint32_t count, uint8_t *flags,
                     const std::function<int(uint16_t, uint16_t)> &ask_many,
                     const std::function<int(uint16_t)> &ask_one) {
    if (count < 1 || count > ZT527_RING_PAGES) return k_zt527_no_client;
    uint16_t start = first < ZT527_RING_FIRST ? ZT527_RING_FIRST : first;
    // Chunk phase.
    uint16_t pos = start;
    uint32_t left = count;
    while (count >= 2 && left > 1) {
        uint32_t chunk = left <= k_zt527_last_chunk ? left : k_zt527_chunk;
        // A chunk ends at page 254 at the latest; a chunk cut to 2 pages or fewer is passed
        // over, its pages left to single reads.
        if (pos + chunk - 1 > ZT527_PAGES - 1) {
            // From page 240 with 22 pages left, the cut chunk has 15 pages and ends at 254.
            uint32_t cut = pos <= ZT527_PAGES - 2 ? uint32_t(ZT527_PAGES - 1 - pos) : 0;
            if (cut <= 2) {
                uint32_t skip = 2 < left ? 2 : left;
                for (uint32_t i = 0; i < skip; ++i) pos = zt527_next(pos);
                left -= skip;
                continue;
            }
            chunk = cut;
        }
        auto missing = [&] {
            uint32_t m = 0;
            uint16_t p = pos;
            for (uint32_t i = 0; i < chunk; ++i, p = zt527_next(p)) m += flags[p] ? 0 : 1;
            return m;
        };
        uint32_t m = missing();
        // A chunk is asked for while at least 2 pages and a third of it are missing. For 22 pages
        // that means 7 or more; 6 missing pages are left to the single phase.
        for (int attempt = 0; m >= 2 && m >= chunk / 3 && attempt < k_zt527_chunk_tries;
             ++attempt) {
            int rc = ask_many(pos, uint16_t(chunk / 2));
            m = missing();
            // Errors of the earlier tries are dropped and the chunk is tried again; an error on
            // the last try ends the whole reading.
            if (rc != 0 && attempt == k_zt527_chunk_tries - 1) return rc;
        }
        // The next chunk starts with this one's trailing pages still missing (never 254, 255).
        uint32_t back = 0;
        uint16_t last = pos;
        for (uint32_t i = 1; i < chunk; ++i) last = zt527_next(last);
        // If a chunk covers pages 40 to 61 and 60 and 61 are missing, back becomes 2 and the next
        // chunk starts at 60. The limit of chunk - 1 makes pos advance by at least one page, so
        // the outer loop ends.
        while (back < chunk - 1 && !flags[last] && last < ZT527_PAGES - 2) {
            back++;
            last = uint16_t(last - 1);
        }
        uint32_t advance = chunk - back;
        if (advance == 0) advance = chunk;
        for (uint32_t i = 0; i < advance; ++i) pos = zt527_next(pos);
        left -= advance;
    }
    // Single phase.
    uint16_t p = start;
    // Goes over the whole range again from the start, picking up the pages passed over near the
    // ring's end and the gaps left inside chunks. The first error stops it.
    for (uint32_t i = 0; i < count; ++i, p = zt527_next(p)) {
        if (flags[p]) continue;
        int rc = ask_one(p);
        if (rc != 0) return rc;
    }
    return 0;
}
