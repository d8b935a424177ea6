/*
 * Decodes the loggers' payloads into plain structs, with a constant vqa_model_t row supplying the
 * counts, word numbers and offsets. vqa_identity_decode yields the feature level and firmware
 * number that the later decoders take as arguments. The data packet is read little-endian, while
 * configuration, metadata, sample and position answers are read big-endian. The decoders other
 * than vqa_samples_decode build their result in a zeroed local copy and hand it over only on
 * success. vqa_range_flags needs both a decoded data packet and a configuration, so it runs after
 * those two.
 */
#include "ztdp/vqa_wire.h"

#include <cstdlib>
#include <cstring>

#include "common/log.h"
#include "common/sys/error.h"
#include "ztdp/ztdp_packet.h"

namespace {

// The two constants below exist only so that their initialisers run the registration during static
// initialisation; nothing reads them, hence maybe_unused.
sys_debug_category_t g_vqa_debug;
sys_debug_category_t g_vgb_debug;
[[maybe_unused]] const int g_vqa_category =
    sys_debug_trace_register(&g_vqa_debug, "voyage_logger");
[[maybe_unused]] const int g_vgb_category =
    sys_debug_trace_register(&g_vgb_debug, "voyage_logger_b");

// The logger's clock may differ from the server's by this much before it is flagged, seconds.
constexpr int64_t k_clock_off_s = 120;

uint16_t vqa_le16(const uint8_t *p) { return uint16_t(p[0] | p[1] << 8); }
uint16_t vqa_be16(const uint8_t *p) { return uint16_t(p[0] << 8 | p[1]); }
// The top byte is widened before the shift, because a uint8_t promotes to signed int and a value
// of 0x80 or more shifted by 24 would not fit it.
uint32_t vqa_be32(const uint8_t *p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
// Copying the bytes reinterprets the bit pattern without breaking the aliasing rules that a
// pointer cast would break.
float vqa_float_of(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}
// A wire time (seconds since the loggers' epoch) as Unix seconds; 0 stays 0 (an open log's
// end, a log without a start).
uint32_t vqa_unix_of(uint32_t wire) { return wire ? wire + uint32_t(VQA_EPOCH) : 0; }

// Word w of a data packet as it stands in a packet of that level (the optional u32 absent
// below its level moves every later word two places earlier).
uint32_t vqa_word_at(const vqa_model_t *m, uint16_t level, uint32_t w) {
    // VQA at level 4: the event count, word 24 in the model row, is read from word 22, while the
    // latitude at word 18 stays put. Words w_extra and w_extra + 1 must not be asked for below
    // level_extra, as they would land on the longitude.
    return (level < m->level_extra && w >= m->w_extra) ? w - 2 : w;
}

// The input kinds of the pairs b0 b1 at p: input 4k+1 the low nibble of b1, 4k+2 its high
// nibble, 4k+3 the low nibble of b0, 4k+4 its high nibble. Then the position's two entries.
void vqa_kinds_of(const vqa_model_t *m, const uint8_t *p, vqa_config_t *c) {
    // Takes inputs / 2 bytes in all: 4 for 8 inputs, 30 for 60. With b0 = 0x31 and b1 = 0x92 the
    // first four inputs get the kinds 2, 9, 1 and 3.
    for (uint32_t k = 0; 4 * k < m->inputs; ++k) {
        const uint8_t b0 = p[2 * k], b1 = p[2 * k + 1];
        const uint8_t four[4] = {uint8_t(b1 & 15), uint8_t(b1 >> 4), uint8_t(b0 & 15),
                                 uint8_t(b0 >> 4)};
        for (uint32_t j = 0; j < 4 && 4 * k + j < m->inputs; ++j) c->kind[4 * k + j] = four[j];
    }
    // The two position entries sit right behind the measuring inputs, so the kind array needs
    // inputs + 2 places: indices 60 and 61 for the larger model, which fills VQA_SLOTS_MAX
    // exactly.
    c->kind[m->inputs] = VQA_KIND_LATITUDE;
    c->kind[m->inputs + 1] = VQA_KIND_LONGITUDE;
}

// Reads four bytes per input, lower threshold first. The cast to int16_t restores the sign: 0xFF9C
// becomes -100.
void vqa_limits_of(const vqa_model_t *m, const uint8_t *p, vqa_config_t *c) {
    for (uint32_t i = 0; i < m->inputs; ++i) {
        c->low[i] = int16_t(vqa_be16(p + 4 * i));
        c->high[i] = int16_t(vqa_be16(p + 4 * i + 2));
    }
}

// Enabled flags: from the byte (bit n = input n+1) when there is one, all inputs when the
// model has the byte but the level predates it, the inputs with a kind when the model has
// none; the position's entries always.
void vqa_enabled_of(const vqa_model_t *m, const uint8_t *byte, vqa_config_t *c) {
    // Relies on vqa_kinds_of having filled the kinds first. The count takes in inputs that have a
    // kind but are disabled, and leaves out the two position entries. One byte holds flags for
    // eight inputs, so a model with a nonzero level_enabled cannot have more than eight.
    c->present = 0;
    for (uint32_t i = 0; i < m->inputs; ++i) {
        if (m->level_enabled == 0)
            c->enabled[i] = c->kind[i] != 0;
        else
            c->enabled[i] = byte ? (*byte >> i) & 1 : 1;
        if (c->kind[i]) ++c->present;
    }
    c->enabled[m->inputs] = c->enabled[m->inputs + 1] = 1;
}

bool vqa_has_enabled_byte(const vqa_model_t *m, uint16_t level) {
    return m->level_enabled != 0 && level >= m->level_enabled;
}

// A zero-terminated text at *p within end, kept to 63 characters; false when unterminated.
bool vqa_take_text(const uint8_t **p, const uint8_t *end, char out[VQA_TEXT_SIZE]) {
    // An empty remainder finds no zero and fails too. On failure neither the cursor nor the output
    // has been touched.
    const void *zero = std::memchr(*p, 0, size_t(end - *p));
    if (!zero) return false;
    const size_t n = size_t(static_cast<const uint8_t *>(zero) - *p);
    // Only the copy is shortened; the cursor still moves past the whole text and its zero, so the
    // next field is read from the right place. A text of 70 characters keeps 63 and advances the
    // cursor by 71.
    const size_t kept = n < VQA_TEXT_SIZE - 1 ? n : VQA_TEXT_SIZE - 1;
    std::memcpy(out, *p, kept);
    out[kept] = 0;
    *p += n + 1;
    return true;
}

} // namespace

int vqa_identity_decode(const vqa_model_t *m, const uint8_t *packet, uint32_t length,
                        vqa_identity_t *out) {
    const uint8_t *v = nullptr;
    uint32_t n = 0;
    // Filled field by field and copied out at the end, so an option or item that is absent or of
    // the wrong size leaves the caller's struct as it was.
    vqa_identity_t id{};
    if (!ztdp_find_option(packet, length, ZTDP_OPT_SESSION, &v, &n) || n != 4)
        return SYS_ERROR_INVALID_DATA;
    std::memcpy(id.session, v, 4);
    if (!ztdp_find_id(packet, length, 0, ZTDP_ID_FIRMWARE, &v, &n) || n != 8)
        return SYS_ERROR_INVALID_DATA;
    std::memcpy(id.version, v, 8);
    ztdp_version_t version{};
    // Version 1.3.17 gives 10317. A version that does not parse is no error: firmware stays 0 and
    // the raw eight bytes are still kept.
    if (ztdp_version_parse(&version, v))
        id.firmware = version.major * 10000u + version.minor * 100u + version.patch;
    if (!ztdp_find_id(packet, length, 0, ZTDP_ID_FEATURE_LEVEL, &v, &n) || n != 2)
        return SYS_ERROR_INVALID_DATA;
    id.level = vqa_be16(v);
    // A level outside the range still returns 0, so callers have to look at served as well as at
    // the result.
    id.served = id.level >= m->level_min && id.level <= m->level_max;
    *out = id;
    return 0;
}

int vqa_current_decode(const vqa_model_t *m, uint16_t level, const uint8_t *payload,
                       uint32_t length, vqa_current_t *out, uint8_t *clock_off, int64_t now) {
    const uint32_t words = length / 2;
    // The event count is the last fixed word in both model rows, so this one length test covers
    // every fixed word read below. VQA at level 5 needs 25 words, or 50 bytes; at level 4 it needs
    // 23 words. An odd trailing byte is ignored.
    const uint32_t w_count = vqa_word_at(m, level, m->w_events);
    if (words <= w_count) return SYS_ERROR_INVALID_DATA;
    // W takes word numbers as the model row gives them and applies the level shift itself; pair
    // joins two such words, low word first.
    auto W = [&](uint32_t w) { return vqa_le16(payload + 2 * vqa_word_at(m, level, w)); };
    auto pair = [&](uint32_t w) { return uint32_t(W(w)) | uint32_t(W(w + 1)) << 16; };

    // Only the low byte is the count. The bound keeps the event loop inside the VQA_EVENTS_MAX
    // arrays.
    const uint32_t events = W(m->w_events) & 0xFFu;
    if (events > m->events_max) return SYS_ERROR_INVALID_DATA;

    // A zeroed scratch copy, so a packet that fails halfway through its events leaves out alone;
    // every error return from here on has to free it. Fields not set below come out as 0,
    // including below and above, so vqa_range_flags must be run again after each decode.
    auto *d = static_cast<vqa_current_t *>(std::calloc(1, sizeof(vqa_current_t)));
    if (!d) return SYS_ERROR_NOT_ENOUGH_MEMORY;
    for (uint32_t i = 0; i < m->inputs; ++i) {
        // Flags A and B share a word as bit pairs, while flag C has one bit per input. For i = 10,
        // A and B are bits 4 and 5 of the second A/B word, and C is bit 2 of the second C word.
        const uint16_t ab = W(m->w_flags_ab + i / 8);
        d->flag_a[i] = (ab >> (2 * (i % 8))) & 1;
        d->flag_b[i] = (ab >> (2 * (i % 8) + 1)) & 1;
        d->flag_c[i] = (W(m->w_flags_c + i / 8) >> (i % 8)) & 1;
        d->value[i] = int16_t(W(m->w_values + i));
    }
    // The extra flags share the first flag C word, whose low byte is taken by inputs 1 to 8. The
    // test for nonzero comes first because a level_flags of 0 would otherwise be met by every
    // level.
    if (m->level_flags && level >= m->level_flags)
        for (uint32_t k = 0; k < 4; ++k) d->extra_flags[k] = (W(m->w_flags_c) >> (8 + k)) & 1;
    d->stored_word = W(m->w_stored);
    // Unlike vqa_unix_of, this has no special case for 0: a wire time of 0 becomes the epoch
    // itself.
    d->device_time = int32_t(pair(m->w_time) + uint32_t(VQA_EPOCH));
    d->log_id = pair(m->w_log_id);
    d->records = W(m->w_records);
    d->config_counter = W(m->w_config_counter);
    d->report_counter = W(m->w_report_counter);
    const float lat = vqa_float_of(pair(m->w_latitude)), lon = vqa_float_of(pair(m->w_latitude + 2));
    d->latitude = lat;
    d->longitude = lon;
    // The level test is essential: below level_extra the shift would turn word 22 of VQA into word
    // 20, and the longitude's bits would be returned as this value.
    d->extra = level >= m->level_extra ? pair(m->w_extra) : 0;

    // Events: {age in seconds, input, value}, or {age, 0xFFFF, latitude, longitude} for a
    // position.
    uint32_t at = w_count + 1;
    // Here at is a real position in the packet, already shifted through w_count, so the words are
    // read directly and not through W. Events have different lengths, so each must be walked to
    // find the next.
    for (uint32_t e = 0; e < events; ++e) {
        if (at + 3 > words) {
            std::free(d);
            return SYS_ERROR_INVALID_DATA;
        }
        const uint16_t age = vqa_le16(payload + 2 * at);
        const uint16_t input = vqa_le16(payload + 2 * (at + 1));
        // The age counts back from the device's own clock, not the server's: a device time of
        // 1420074000 and an age of 60 give 1420073940.
        d->event_time[e] = int32_t(uint32_t(d->device_time) - age);
        if (input == VQA_EVENT_POSITION) {
            // A position event is three words longer than an input event, so the check above does
            // not cover its two floats.
            if (at + 6 > words) {
                std::free(d);
                return SYS_ERROR_INVALID_DATA;
            }
            auto f = [&](uint32_t w) {
                return vqa_float_of(uint32_t(vqa_le16(payload + 2 * w)) |
                                uint32_t(vqa_le16(payload + 2 * (w + 1))) << 16);
            };
            // A position is stored under the index just past the last input, 8 or 60. Its
            // event_value stays 0, just as the coordinates of an input event do.
            d->event_input[e] = uint8_t(m->inputs);
            d->event_latitude[e] = f(at + 2);
            d->event_longitude[e] = f(at + 4);
            at += 6;
        } else {
            // An input the model does not have would index past every per-input table.
            if (input >= m->inputs) {
                std::free(d);
                return SYS_ERROR_INVALID_DATA;
            }
            d->event_input[e] = uint8_t(input);
            d->event_value[e] = int16_t(vqa_le16(payload + 2 * (at + 2)));
            at += 3;
        }
    }
    d->events = uint8_t(events);
    // A coordinate of exactly 0 in either direction counts as no position.
    d->position_valid = lat != 0.0f && lon != 0.0f;
    d->data_valid = 1;
    // The caller may pass null when the flag is not wanted. Widening to 64 bits keeps the
    // difference from overflowing; being off by exactly 120 seconds is not flagged.
    if (clock_off) *clock_off = std::llabs(int64_t(d->device_time) - now) > k_clock_off_s;
    std::memcpy(out, d, sizeof *d);
    std::free(d);
    return 0;
}

int vqa_config_decode(const vqa_model_t *m, uint16_t level, const uint8_t *p, uint32_t length,
                      vqa_config_t *out) {
    // For VQA the enabled byte sits at offset 56, right behind the 56 fixed bytes, so 57 bytes are
    // needed from level 4 on and 56 below it. Longer answers are accepted and the rest ignored.
    const bool with_enabled = vqa_has_enabled_byte(m, level);
    // The answer must hold every byte the reading below takes.
    if (length < m->config_length + (with_enabled ? 1 : 0)) return SYS_ERROR_INVALID_DATA;
    vqa_config_t c{};
    std::memcpy(c.bytes, p, m->config_bytes);
    for (uint32_t i = 0; i < m->config_values; ++i) c.values[i] = vqa_be32(p + m->config_bytes + 4 * i);
    // The kinds go first because vqa_enabled_of reads them for the present count and, in a model
    // without the byte, for the flags themselves.
    vqa_kinds_of(m, p + m->config_kinds_at, &c);
    vqa_limits_of(m, p + m->config_limits_at, &c);
    vqa_enabled_of(m, with_enabled ? p + m->config_enabled_at : nullptr, &c);
    c.valid = 1;
    *out = c;
    return 0;
}

void vqa_range_flags(const vqa_model_t *m, const vqa_config_t *c, vqa_current_t *d) {
    for (uint32_t i = 0; i < m->inputs; ++i) {
        const int v = d->value[i];
        uint8_t below = 0, above = 0;
        // Both flags at 1 cannot result from the comparisons below, so the combination marks an
        // input without a usable reading.
        if (!c->valid || c->kind[i] == 0 || !c->enabled[i]) {
            below = above = 1;
        } else {
            switch (c->kind[i]) {
            // The limits themselves are in range: for kind 1 a value of 2550 (255.0 °C) raises
            // nothing and 2551 sets above. These bounds are fixed per kind and independent of the
            // configured low and high thresholds.
            case 1: below = v < -1000; above = v > 2550; break; // temperature, tenths of °C
            case 2: below = v < -2000; above = v > 5500; break; // temperature, tenths of °C
            case 3:                                              // humidity, tenths of %
            case 8: below = v < 0; above = v > 1000; break;      // speed
            case 9: below = v < 0; above = v > 359; break;       // direction, degrees
            default: break;                                      // no range
            }
        }
        d->below[i] = below;
        d->above[i] = above;
    }
}

int vqa_metadata_decode(const vqa_model_t *m, uint16_t level, uint32_t firmware, uint32_t asked,
                        const uint8_t *payload, uint32_t length, vqa_log_meta_t *out,
                        bool *end) {
    *end = false;
    // A single zero byte, or anything too short for a log, means there is no further log.
    if (length < 20) {
        *end = true;
        return 0;
    }
    vqa_log_meta_t r{};
    r.id = vqa_be32(payload);
    // The answer may skip ahead to a later log but never go back; an id equal to the one asked is
    // accepted.
    if (r.id < asked) return SYS_E_INTERNAL;
    const uint8_t *p = payload + 4, *const stop = payload + length;
    if (!vqa_take_text(&p, stop, r.text_a) || !vqa_take_text(&p, stop, r.text_b))
        return SYS_ERROR_INVALID_DATA;
    for (uint32_t t = 0; t < m->metadata_texts; ++t)
        if (!vqa_take_text(&p, stop, r.texts[t])) return SYS_ERROR_INVALID_DATA;

    // These two flags settle the layout of the fixed part, and the realignment below may overrule
    // what the level says.
    bool with_enabled = vqa_has_enabled_byte(m, level);
    bool with_extra = level >= m->level_extra;
    // Old VQA firmware put bytes of its own between the texts and the fixed part: an answer
    // whose rest is not the 67 bytes of the fixed part is read from its last 67 bytes.
    if (m->metadata_realign && firmware < VQA_METADATA_REALIGN_BELOW &&
        length > VQA_METADATA_FIXED_OLD && uint32_t(stop - p) != VQA_METADATA_FIXED_OLD) {
        // The length test above keeps this inside the payload. The 67 bytes are 4 kept bytes, 16
        // of values, 4 of kinds, 32 of thresholds, the enabled byte and 10 for count and times,
        // which is why the two flags are forced here whatever the level.
        p = stop - VQA_METADATA_FIXED_OLD;
        with_enabled = true;
        with_extra = false;
    }
    // For the 60-input model this is 30 + 120 + 30 + 240 + 10 = 430 bytes, or 434 with the
    // optional u32. Checking the sum once lets the reads below go without further tests, so it
    // must match them exactly.
    const uint32_t fixed = m->config_bytes + 4 * m->config_values + m->inputs / 2 +
                           4 * m->inputs + (with_enabled ? 1 : 0) + 10 + (with_extra ? 4 : 0);
    if (uint32_t(stop - p) < fixed) return SYS_ERROR_INVALID_DATA;

    vqa_config_t &c = r.config;
    std::memcpy(c.bytes, p, m->config_bytes);
    p += m->config_bytes;
    for (uint32_t i = 0; i < m->config_values; ++i, p += 4)
        c.values[i] = m->metadata_low_halves ? vqa_be32(p) & 0xFFFFu : vqa_be32(p);
    vqa_kinds_of(m, p, &c);
    p += m->inputs / 2;
    vqa_limits_of(m, p, &c);
    p += 4 * m->inputs;
    vqa_enabled_of(m, with_enabled ? p : nullptr, &c);
    // The cursor has to step over the enabled byte, or the record count and both times would be
    // read one byte early.
    if (with_enabled) ++p;
    c.valid = 1;
    const uint16_t records = vqa_be16(p);
    const uint32_t start = vqa_be32(p + 2), finish = vqa_be32(p + 6);
    p += 10;
    // A count of 0 is replaced only while the end time is 0 too; a finished log with no records
    // keeps its 0.
    r.records = (records == 0 && finish == 0) ? 0xFFFFu : records;
    r.start = vqa_unix_of(start);
    r.end = vqa_unix_of(finish);
    r.extra = with_extra ? vqa_be32(p) : 0;
    *out = r;
    return 0;
}

bool vqa_log_dropped(const vqa_model_t *m, const vqa_log_meta_t *log, int64_t now) {
    // A log that is still open has end 0 and is kept. The age must be exceeded: with 30 * 86400 =
    // 2592000 seconds, a log that ended exactly that long ago stays.
    if (m->idle_log_age_s == 0 || log->end == 0 || now - int64_t(log->end) <= m->idle_log_age_s)
        return false;
    // The loop stops before the position's entries, which always have a kind and are always
    // enabled and would make every log look in use.
    for (uint32_t i = 0; i < m->inputs; ++i)
        if (log->config.kind[i] && log->config.enabled[i]) return false;
    return true;
}

int vqa_samples_decode(bool positions, const uint8_t *payload, uint32_t length,
                       uint32_t *announced, std::vector<vqa_wire_sample_t> *out) {
    out->clear();
    *announced = 0;
    if (length < 1) return SYS_ERROR_INVALID_DATA;
    const uint32_t size = positions ? 12 : 6;
    uint32_t n = payload[0];
    // Counts whole entries only. A sample answer of 21 bytes has 20 after the count, which is 3
    // entries of 6 and 2 bytes left over; if it announces 5, three are decoded and announced still
    // says 5.
    const uint32_t held = (length - 1) / size;
    *announced = n;
    if (held < n) n = held;
    // An answer that announces entries but carries none would be asked again with the same
    // window for ever.
    if (*announced > 0 && n == 0) return SYS_ERROR_INVALID_DATA;
    for (uint32_t i = 0; i < n; ++i) {
        // Each entry starts with a four-byte time, followed by a 16-bit value or by two floats.
        // The fields belonging to the other form stay 0.
        const uint8_t *e = payload + 1 + size * i;
        vqa_wire_sample_t s{};
        s.time = int32_t(vqa_be32(e) + uint32_t(VQA_EPOCH));
        if (positions) {
            s.latitude = vqa_float_of(vqa_be32(e + 4));
            s.longitude = vqa_float_of(vqa_be32(e + 8));
        } else {
            s.value = int16_t(vqa_be16(e + 4));
        }
        out->push_back(s);
    }
    return 0;
}

int vqa_names_decode(const uint8_t *payload, uint32_t length,
                     char names[VQA_LOG_NAMES][VQA_TEXT_SIZE]) {
    // Parsed into a zeroed local table, so a cut answer leaves the caller's names alone, while an
    // answer too short to hold 30 terminators clears them and still succeeds.
    char got[VQA_LOG_NAMES][VQA_TEXT_SIZE] = {};
    if (length >= VQA_LOG_NAMES) {
        const uint8_t *p = payload, *const stop = payload + length;
        for (uint32_t i = 0; i < VQA_LOG_NAMES; ++i)
            if (!vqa_take_text(&p, stop, got[i])) return SYS_ERROR_INVALID_DATA;
    }
    std::memcpy(names, got, sizeof got);
    return 0;
}

// The row keeps the address of the category's number, not a copy, so it shows whatever value the
// category holds when it is read.
const ztlog_member_t vqa_member = {
    .model = "VQX-ANDROID",
    .serial_width = 4,
    .datagram_max = 1199,
    .queue_item = 1200,
    .thread_name = "vqa_comm_udp_client_thread",
    .greeting = nullptr,
    .trace_name = "voyage_logger",
    .trace_number = &g_vqa_debug.number,
};

const ztlog_member_t vgb_member = {
    .model = "VGB",
    .serial_width = 4,
    .datagram_max = 1199,
    .queue_item = 1200,
    .thread_name = "vgb_comm_udp_client_thread",
    .greeting = nullptr,
    .trace_name = "voyage_logger_b",
    .trace_number = &g_vgb_debug.number,
};

// The record layouts as the clients read them (a unit of a receiver's current data).
const vqa_unit_layout_t vqa_unit_vqa = {
    .size = 2712, .kind = 4, .enabled = 14, .cfg_bytes = 24, .cfg_number = 28,
    .cfg_values = 32, .low = 52, .high = 72, .present = 0, .valid = 92,
    .firmware = 96, .level = 104, .version_valid = 106,
    .flag_a = 112, .flag_b = 122, .flag_c = 132, .below = 142, .above = 152,
    .extra_flags = 162, .values = 166, .stored = 186,
    .log_id = 192, .records = 196, .report_counter = 198, .events = 200,
    .event_time = 204, .event_input = 444, .event_value = 504, .event_longitude = 624,
    .event_latitude = 1104, .latitude = 1584, .longitude = 1592, .extra = 1600,
    .position_valid = 1604, .time = 1608, .config_counter = 1612, .data_valid = 1614,
    .queries = 1616, .repeats = 1620, .config_read = 1624,
    .class_block = 1626, .class_block_size = 530,
    .dev_name = 2156, .texts = 2172, .names = 2364, .names_slots = 5, .texts_valid = 2684,
    .service_start = 2688, .state = 2692, .clock_off = 2693, .hidden = 2694, .busy = 2695,
    .reading = 2696, .progress = 2700, .progress_total = 2704, .last_activity = 2708,
    .number = 7,
};

// The offsets follow from the array sizes: per-input blocks have room for 62 entries (flag_a at
// 488, flag_b at 550), event longitudes take 125 * 8 = 1000 bytes (1816 to 2816), and the 31 name
// slots of 64 bytes run from 6952 to texts_valid at 8936. Resizing one array moves everything
// behind it.
const vqa_unit_layout_t vqa_unit_vgb = {
    .size = 8968, .kind = 4, .enabled = 0, .cfg_bytes = 66, .cfg_number = 96,
    .cfg_values = 100, .low = 224, .high = 348, .present = 472, .valid = 473,
    .firmware = 476, .level = 484, .version_valid = 486,
    .flag_a = 488, .flag_b = 550, .flag_c = 612, .below = 674, .above = 736,
    .extra_flags = 0, .values = 798, .stored = 922,
    .log_id = 928, .records = 932, .report_counter = 934, .events = 936,
    .event_time = 940, .event_input = 1440, .event_value = 1566, .event_longitude = 1816,
    .event_latitude = 2816, .latitude = 3816, .longitude = 3824, .extra = 3832,
    .position_valid = 3836, .time = 3840, .config_counter = 3844, .data_valid = 3846,
    .queries = 3848, .repeats = 3852, .config_read = 3856,
    .class_block = 3858, .class_block_size = 2886,
    .dev_name = 6744, .texts = 6760, .names = 6952, .names_slots = 31, .texts_valid = 8936,
    .service_start = 8940, .state = 8944, .clock_off = 8945, .hidden = 8946, .busy = 8947,
    .reading = 8948, .progress = 8952, .progress_total = 8956, .last_activity = 8960,
    .number = 6,
};

// The numbers depend on one another: 4 kept bytes and 4 values of 4 bytes put the kinds at 20, the
// 4 kind bytes put the limits at 24, and 8 * 4 bytes of limits end at 56. w_events must remain the
// highest word number, because vqa_current_decode checks the packet length against it alone.
const vqa_model_t vqa_model_vqa = {
    .name = "VQA",
    .inputs = 8,
    .events_max = 60,
    .level_min = 2,
    .level_max = 5,
    .level_extra = 5,
    .level_flags = 3,
    .level_enabled = 4,
    .w_flags_ab = 0,
    .w_flags_c = 1,
    .w_values = 2,
    .w_stored = 10,
    .w_time = 11,
    .w_log_id = 13,
    .w_records = 15,
    .w_config_counter = 16,
    .w_report_counter = 17,
    .w_latitude = 18,
    .w_extra = 22,
    .w_events = 24,
    .config_bytes = 4,
    .config_values = 4,
    .config_kinds_at = 20,
    .config_limits_at = 24,
    .config_enabled_at = 56,
    .config_length = 56,
    .metadata_texts = 4,
    .metadata_low_halves = true,
    .metadata_realign = true,
    .t_metadata = 129,
    .t_names = 0,
    .t_report = 130,
    .t_sensor_name = 131,
    .t_close = 132,
    .t_config = 138,
    .t_positions = 137,
    .t_last = 138,
    .t_texts = {135, 134, 133},
    .t_text16 = 136,
    .sensor_names = 4,
    .idle_log_age_s = 30 * 86400,
    .member = &vqa_member,
    .unit = &vqa_unit_vqa,
};

// The word order differs from the VQA row: the configuration counter at 79 stands between the time
// (77 and 78) and the log id (80 and 81). The 60 inputs need 8 words each for flags A/B and flag
// C, so the values begin at 16. With level_enabled 0 an input is enabled exactly when it has a
// kind, and with idle_log_age_s 0 vqa_log_dropped never drops a log.
const vqa_model_t vqa_model_vgb = {
    .name = "VGB",
    .inputs = 60,
    .events_max = 125,
    .level_min = 1,
    .level_max = 3,
    .level_extra = 3,
    .level_flags = 0,
    .level_enabled = 0,
    .w_flags_ab = 0,
    .w_flags_c = 8,
    .w_values = 16,
    .w_stored = 76,
    .w_time = 77,
    .w_log_id = 80,
    .w_records = 82,
    .w_config_counter = 79,
    .w_report_counter = 83,
    .w_latitude = 84,
    .w_extra = 88,
    .w_events = 90,
    .config_bytes = 30,
    .config_values = 30,
    .config_kinds_at = 150,
    .config_limits_at = 180,
    .config_enabled_at = 0,
    .config_length = 420,
    .metadata_texts = 0,
    .metadata_low_halves = false,
    .metadata_realign = false,
    .t_metadata = 129,
    .t_names = 130,
    .t_report = 131,
    .t_sensor_name = 132,
    .t_close = 133,
    .t_config = 134,
    .t_positions = 139,
    .t_last = 139,
    .t_texts = {138, 137, 136},
    .t_text16 = 135,
    .sensor_names = 30,
    .idle_log_age_s = 0,
    .member = &vgb_member,
    .unit = &vqa_unit_vgb,
};
