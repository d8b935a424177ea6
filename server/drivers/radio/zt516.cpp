// ZT516 radio logger system driver.
#include "radio/zt516.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "common/comm/comm.h"
#include "common/comm/serial_port.h"
#include "common/comm/usb.h"
#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/time.h"
#include "common/units.h"
#include "db/buffered.h"
#include "modbus/modbus.h"
#include "modbus_instruments/register_block.h"
#include "radio/radio_requests.h"

namespace {

constexpr int k_zt_no_memory = SYS_ERROR_NOT_ENOUGH_MEMORY;
// Answered by the decoders when a payload is shorter than the bytes they read.
constexpr int k_zt_invalid = SYS_ERROR_INVALID_DATA;
// Answered for a value in the request that a handler cannot use, such as a page number past the
// end or a text that is too long.
constexpr int k_zt_bad_request = SYS_ERROR_INVALID_PARAMETER;
constexpr uint32_t k_status_life = 30; // s the logger status is served from the cache
constexpr const char *k_zt516_name = "VA-516";
// dev_zt516_usb_match compares exactly seven characters of this prefix, so a prefix of another
// length needs that count changed too.
constexpr const char *k_zt516_serial_prefix = "DO-519-";
constexpr const char *k_zt516_description = "TOVRAN DO-519";
// Block addresses of the node: the logger setting at 0, the configuration from 1, the user
// text after it up to address 255.
constexpr uint8_t k_cfg_length = 11;
// An analog node adds ten bytes: two four-byte scale limits from address 11, the scaling switch at
// 19 and the unit at 20. Its user text therefore starts at 21 instead of 11.
constexpr uint8_t k_cfg_length_analog = 21;

zt516_ctx_t *zt516_ctx(void *context) {
    return static_cast<zt516_ctx_t *>(context);
}

// Seconds of the tick counter, used for ages such as that of the cached status. Times meant for a
// node's clock come from sys_time_now instead.
uint32_t zt_now() {
    return static_cast<uint32_t>(sys_tick_sec());
}

// Nodes mix byte orders: 16-bit words arrive low byte first, while the 24-bit and 32-bit times and
// the scale limits arrive high byte first. Check each field before picking a reader.
uint16_t zt_le16(const uint8_t *p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t zt_be24(const uint8_t *p) {
    return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
}
uint32_t zt_be32(const uint8_t *p) {
    return (uint32_t{p[0]} << 24) | zt_be24(p + 1);
}
void zt_put_be32(uint8_t *p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

// The change record of the request gets one line naming the node.
void zt_note(const dev_driver_request_t *request, const char *format, uint16_t node) {
    if (request == nullptr || request->extra == nullptr) return;
    vqxdb_text_list_printf(static_cast<vqxdb_text_list_t *>(request->extra), format, k_zt516_name,
                           unsigned{node});
}

zt516_node_t *zt_extra(zt516_ctx_t *ctx, uint16_t node) {
    try {
        // The index creates a default record at the first mention of a node, so a null result
        // means that memory ran out and not that the node is unknown.
        return &(*ctx->extra)[node];
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

// Packs the four alarm flags into bits 0 to 3. They are bits 3 to 6 of status byte 7, so 0x28
// there becomes 5. zt_read_all packs byte 26 of its answer in the same order, and the two results
// are compared.
uint8_t zt_alarm_bits(const radio_logger_status_t &s) {
    uint8_t bits = 0;
    for (int i = 0; i < 4; ++i)
        if (s.flags8_13[2 + i]) bits |= static_cast<uint8_t>(1u << i);
    return bits;
}

// Maps a raw 0 to 1000 onto the configured range: with limits -200 and 600 a raw 250 gives 0.
// Without an analog configuration or with scaling off the raw number is passed through.
int32_t zt_scale(const radio_eeprom_cfg_t &cfg, uint32_t raw) {
    if (!cfg.analog || !cfg.scaling) return static_cast<int32_t>(raw);
    // The limits are subtracted as doubles, since their difference may not fit 32 bits.
    const double x = cfg.scale_low + (double(cfg.scale_high) - cfg.scale_low) * raw / 1000.0;
    // Rounds to the nearest whole number with an exact half going toward zero: 166.5 becomes
    // 166.999999 and is cut to 166, and -166.5 gives -166.
    return static_cast<int32_t>(x >= 0 ? x + 0.499999 : x - 0.499999);
}

// Humidity is in tenths of a percent. The mixing ratio is returned in hundredths and the enthalpy
// in tenths of what the helper yields, so a ratio of 9.876 comes back as 988.
void zt_derived(int16_t t, uint16_t rh, int16_t *dew, int32_t *mix, int32_t *enthalpy) {
    int d = 0;
    double m = 0, e = 0;
    humidity_derived_values(t, rh, &d, &m, &e);
    *dew = static_cast<int16_t>(d);
    // A node's humidity may be anything up to 6553.5 %: the results are held to 32 bits.
    *mix = instr_round(std::floor(m * 100 + 0.5));
    *enthalpy = instr_round(std::floor(e * 10 + 0.5));
}

int zt_command(zt516_ctx_t *ctx, uint16_t node, int id, const uint8_t *payload, size_t length,
               bool more, radio_answer_t *answer) {
    return radio_node_command(&ctx->radio, node, id, payload, length, more, answer);
}

// For commands whose payload follows from their number alone, such as starting, stopping and
// clearing the logger. The answer's content is dropped and the result code is what counts.
int zt_fixed(zt516_ctx_t *ctx, uint16_t node, int id) {
    uint8_t payload[4];
    const size_t n = radio_payload_fixed(payload, id);
    radio_answer_t a{};
    return zt_command(ctx, node, id, payload, n, false, &a);
}

// ---- blocks: configuration and user text --------------------------------------------------

int zt_read_block(zt516_ctx_t *ctx, uint16_t node, uint8_t start, uint8_t length, uint8_t *out) {
    return radio_read_block(&ctx->radio, node, start, length, true, out);
}

int zt_write_block(zt516_ctx_t *ctx, uint16_t node, uint8_t start, const uint8_t *bytes,
                   size_t length) {
    return radio_write_block(&ctx->radio, node, start, bytes, length, false);
}

// Serves the configuration from the node's record and reads it by radio when no valid copy is
// held. zt_set_cfg drops that copy. A null out just makes sure the copy is loaded.
int zt_get_cfg(zt516_ctx_t *ctx, uint16_t node, radio_eeprom_cfg_t *out) {
    zt516_node_t *x = zt_extra(ctx, node);
    if (x == nullptr) return k_zt_no_memory;
    if (!x->cfg_valid) {
        // The node's kind comes from zt_get_status and decides how much is read: 11 bytes, or 21
        // with the analog part.
        const uint8_t length = x->analog_node ? k_cfg_length_analog : k_cfg_length;
        uint8_t b[k_cfg_length_analog] = {};
        const int rc = zt_read_block(ctx, node, 0, length, b);
        if (rc != 0) return rc;
        radio_eeprom_cfg_t c{};
        // Byte 0 is the logger setting and is left out here, so the four words sit at offsets 1,
        // 3, 5 and 7.
        for (int i = 0; i < 4; ++i)
            c.words[i] = zt_le16(b + 1 + 2 * i);
        c.flag = (b[9] & 1) != 0;
        c.byte10 = b[10];
        if (length == k_cfg_length_analog) {
            c.scale_low = static_cast<int32_t>(zt_be32(b + 11));
            c.scale_high = static_cast<int32_t>(zt_be32(b + 15));
            c.scaling = b[19] != 0;
            c.unit = b[20];
            std::snprintf(c.unit_text, sizeof c.unit_text, "%s", unit_name(c.unit, true));
            c.analog = true;
        }
        // The cache is replaced once the whole block has been read and unpacked. A failed read
        // returns earlier and leaves it not valid.
        x->cfg = c;
        x->cfg_valid = true;
    }
    if (out != nullptr) *out = x->cfg;
    return 0;
}

int zt_set_cfg(zt516_ctx_t *ctx, const zt516_node_cfg_t &in, dev_driver_request_t *request) {
    zt516_node_t *x = zt_extra(ctx, in.node);
    radio_node_t *n = radio_node_get(&ctx->radio, in.node);
    if (x == nullptr || n == nullptr) return k_zt_no_memory;
    // The comparison covers the record up to the sixth character of the unit text.
    if (x->cfg_valid && std::memcmp(&x->cfg.words, &in.cfg.words, sizeof in.cfg.words) == 0 &&
        x->cfg.flag == in.cfg.flag && x->cfg.byte10 == in.cfg.byte10 &&
        x->cfg.scale_low == in.cfg.scale_low && x->cfg.scale_high == in.cfg.scale_high &&
        x->cfg.unit == in.cfg.unit && x->cfg.scaling == in.cfg.scaling &&
        std::strncmp(x->cfg.unit_text, in.cfg.unit_text, 6) == 0) {
        // Nothing has to be written, but the node is still marked pending so that
        // zt_rq_next_pending offers it for a fresh reading.
        n->pending = true;
        return 0;
    }
    zt_note(request, "Zapis ustawień dla %s nr %u", in.node);
    // The image starts at address 1, so each offset is one less than in zt_get_cfg: the flag is
    // b[8] here and b[9] there. Byte 0, the logger setting, is not touched.
    uint8_t b[20] = {};
    for (int i = 0; i < 4; ++i) {
        b[2 * i] = static_cast<uint8_t>(in.cfg.words[i]);
        b[2 * i + 1] = static_cast<uint8_t>(in.cfg.words[i] >> 8);
    }
    b[8] = in.cfg.flag ? 1 : 0;
    b[9] = in.cfg.byte10;
    size_t length = 10;
    // The analog part goes out when the node is known to be analog and the record carries it.
    // Otherwise ten bytes are written and the node keeps its scaling.
    if (x->analog_node && in.cfg.analog) {
        zt_put_be32(b + 10, static_cast<uint32_t>(in.cfg.scale_low));
        zt_put_be32(b + 14, static_cast<uint32_t>(in.cfg.scale_high));
        b[18] = in.cfg.scaling ? 1 : 0;
        b[19] = in.cfg.unit;
        length = 20;
    }
    // The cached copy is dropped before the write, because a write that fails may still have
    // reached the node. The next zt_get_cfg then reads what is really there.
    x->cfg_valid = false;
    return zt_write_block(ctx, in.node, 1, b, length);
}

// User text: from address 11 (analog 21) to 255, zero-terminated; a first block up to
// address 31, then 32-byte blocks from 32, 64, ... 224.
int zt_get_text(zt516_ctx_t *ctx, uint16_t node, char *out) {
    zt516_node_t *x = zt_extra(ctx, node);
    if (x == nullptr) return k_zt_no_memory;
    if (!x->text_valid) {
        char text[RADIO_USER_TEXT_SIZE] = {};
        size_t at = 0;
        uint8_t start = x->analog_node ? k_cfg_length_analog : k_cfg_length;
        // The first block is shortened to end at address 31, so that the later ones start on
        // multiples of 32: 21 bytes from address 11, or 11 bytes from address 21 on an analog
        // node.
        uint8_t length = static_cast<uint8_t>(32 - start);
        for (int block = 0; block < 8; ++block) {
            uint8_t b[32];
            const int rc = zt_read_block(ctx, node, start, length, b);
            if (rc != 0) return rc;
            // A zero byte anywhere in the block ends the text, which saves the remaining radio
            // reads.
            const void *zero = std::memchr(b, 0, length);
            std::memcpy(text + at, b, length);
            at += length;
            if (zero != nullptr) break;
            // Block 0 is followed by address 32 and block 6 by 224. A text without a zero takes 21
            // + 7 * 32 = 245 bytes, and the buffer must have room for all of them.
            start = static_cast<uint8_t>(32 * (block + 1));
            length = 32;
            if (block == 7) break;
        }
        // Terminates a text that runs up to address 255 without a zero of its own.
        text[std::min<size_t>(at, RADIO_USER_TEXT_SIZE - 1)] = '\0';
        std::memcpy(x->text, text, sizeof text);
        x->text_valid = true;
    }
    if (out != nullptr) std::memcpy(out, x->text, RADIO_USER_TEXT_SIZE);
    return 0;
}

int zt_set_text(zt516_ctx_t *ctx, const zt516_user_text_t &in, dev_driver_request_t *request) {
    zt516_node_t *x = zt_extra(ctx, in.node);
    if (x == nullptr) return k_zt_no_memory;
    const uint8_t first = x->analog_node ? k_cfg_length_analog : k_cfg_length;
    // The length is bounded by the field size, because a full field need not hold a terminating
    // zero. From address 11 there are 245 places, so 244 characters fit; an analog node takes 234.
    const size_t length = strnlen(in.text, RADIO_USER_TEXT_SIZE);
    // The text and its terminating zero must fit the block's addresses up to 255.
    if (length + 1 > size_t{256} - first) return k_zt_bad_request;
    zt_note(request, "Zapis danych użytkownika dla %s nr %u", in.node);
    // A failure after some blocks leaves a mixture of old and new text in the node, so the cached
    // text is given up before the first write.
    x->text_valid = false;
    uint8_t bytes[256] = {};
    std::memcpy(bytes, in.text, length);
    size_t at = 0;
    uint8_t start = first;
    size_t chunk = 32 - first;
    // The comparison includes the terminating zero. From address 11 a text of 20 characters fits
    // the first block of 21, while one of 21 needs a second block that carries just the zero and
    // padding.
    while (at <= length) {
        const int rc = zt_write_block(ctx, in.node, start, bytes + at, chunk);
        if (rc != 0) return rc;
        at += chunk;
        start = static_cast<uint8_t>(start + chunk);
        chunk = 32;
        if (start == 0) break; // past address 255
    }
    return 0;
}

// ---- status --------------------------------------------------------------------------------

int zt_get_status(zt516_ctx_t *ctx, const uint16_t &node, zt516_status_t *out) {
    radio_node_t *n = radio_node_get(&ctx->radio, node);
    zt516_node_t *x = zt_extra(ctx, node);
    if (n == nullptr || x == nullptr) return k_zt_no_memory;
    // The base station is asked first. If it does not answer, the node is marked offline without a
    // command being sent to it.
    int rc = radio_iface_config(&ctx->radio, nullptr);
    if (rc != 0) {
        n->poll_time = zt_now();
        n->online = false;
        n->attempts = RADIO_ATTEMPTS_NEW;
        return rc;
    }
    radio_answer_t a{};
    rc = zt_command(ctx, node, RADIO_CMD_GET_STATUS, nullptr, 0, false, &a);
    // The poll time is stamped whether or not the node answered, so a silent node counts as polled
    // too.
    n->poll_time = zt_now();
    radio_status_t s{};
    if (rc == 0) rc = radio_decode_status(&a, &s);
    if (rc != 0) {
        n->online = false;
        n->attempts = RADIO_ATTEMPTS_NEW;
        return rc;
    }
    n->online = true;
    // These three marks steer other requests: the analog mark sets the block lengths of
    // configuration and text, and the humidity mark decides whether zt_read_all checks and derives
    // humidity values.
    x->temperature_node = s.sensor_kind == 1;
    x->analog_node = s.sensor_kind == 2;
    x->humidity_sensor = (s.flags & 0x20) != 0;
    if (n->direct) radio_refresh_mode(&ctx->radio, n);
    radio_route_capability(&ctx->radio, node, s.firmware);
    if (out != nullptr) {
        *out = zt516_status_t{};
        // One byte holds the version: 105 means major 1, minor 5.
        out->major = static_cast<uint8_t>(s.firmware / 100);
        out->minor = static_cast<uint8_t>(s.firmware % 100);
        out->identifier = s.identifier;
        out->flags = s.flags;
        out->further = s.further;
        out->node_signal = static_cast<int16_t>(s.node_signal);
        out->base_signal = static_cast<int16_t>(s.base_signal);
        out->node = node;
        out->temperature_node = x->temperature_node;
        out->analog_node = x->analog_node;
        out->humidity_sensor = x->humidity_sensor;
    }
    return 0;
}

int zt_logger_status(zt516_ctx_t *ctx, uint16_t node, bool cache_ok, radio_logger_status_t *out) {
    zt516_node_t *x = zt_extra(ctx, node);
    if (x == nullptr) return k_zt_no_memory;
    // A copy 29 s old is still served, one of 30 s is read again. The unsigned difference stays
    // right when the tick counter wraps.
    if (!(cache_ok && x->status_valid && zt_now() - x->status_time < k_status_life)) {
        uint8_t payload[2];
        const size_t n = radio_payload_fixed(payload, RADIO_CMD_GET_LOGGER_STATUS);
        radio_answer_t a{};
        int rc = zt_command(ctx, node, RADIO_CMD_GET_LOGGER_STATUS, payload, n, true, &a);
        radio_logger_status_t s{};
        if (rc == 0) rc = radio_logger_status_decode(a.payload, a.payload_length, &s);
        if (rc != 0) {
            // A failed reading also discards the older copy, so the next request asks the node
            // again even inside the 30 s.
            x->status_valid = false;
            return rc;
        }
        x->status = s;
        x->status_valid = true;
        x->status_time = zt_now();
        // Kept so that zt_read_all can tell from its own alarm bits that this status has gone
        // stale.
        x->alarm_flags = zt_alarm_bits(s);
    }
    if (out != nullptr) *out = x->status;
    return 0;
}

// Reads the current values at most twice, marks the ones that cannot be trusted and completes the
// record from what is known of the node. The humidity sensor mark comes from zt_get_status,
// because the answer itself does not carry it.
int zt_read_all(zt516_ctx_t *ctx, uint16_t node, radio_read_all_t *out) {
    radio_node_t *n = radio_node_get(&ctx->radio, node);
    zt516_node_t *x = zt_extra(ctx, node);
    if (n == nullptr || x == nullptr) return k_zt_no_memory;
    radio_read_all_t r{};
    bool reread = false;
    for (int reading = 0; reading < 2; ++reading) {
        radio_answer_t a{};
        int rc = zt_command(ctx, node, RADIO_CMD_READ_ALL, nullptr, 0, false, &a);
        if (rc == 0) rc = zt516_read_all_decode(a.payload, a.payload_length, &r);
        if (rc != 0) return rc;
        r.base_signal = static_cast<int16_t>(a.base_signal);
        r.node = node;
        // Remembered because zt_log_pages needs it to unpack log pages.
        n->new_firmware = r.minor > 5;
        radio_route_capability(&ctx->radio, node, static_cast<uint8_t>(r.major * 100 + r.minor));
        // The second reading leaves the loop here without being judged, so a bad value costs one
        // extra exchange at most.
        if (reread) break;
        // One shared re-read for a value the node flags or the limiter finds implausible; the
        // limiter is not asked about a value the node flags itself.
        if (r.temperature_node) {
            // The limiter's result alone is not enough: a repeat also needs one of its marks,
            // out_of_range or limited, to be set.
            if (r.temperature_invalid ||
                (radio_limit_value(&n->temperature, r.temperature) &&
                 (n->temperature.out_of_range || n->temperature.limited))) {
                if (ctx->radio.debug)
                    sys_log_debug(nullptr, ctx->radio.debug_name, "temp value error");
                reread = true;
            }
        } else if (r.analog_node) {
            if (r.analog_invalid || (radio_limit_value_u(&n->analog, r.analog_raw) &&
                                     (n->analog.out_of_range || n->analog.limited))) {
                if (ctx->radio.debug)
                    sys_log_debug(nullptr, ctx->radio.debug_name, "voltage value error");
                reread = true;
            }
        }
        // Humidity is skipped when the first value has already asked for a repeat. The limiter
        // then sees it once, after the second reading.
        if (!reread && x->humidity_sensor) {
            if (r.humidity_invalid || (radio_limit_value_u(&n->humidity, r.humidity) &&
                                       (n->humidity.out_of_range || n->humidity.limited))) {
                if (ctx->radio.debug)
                    sys_log_debug(nullptr, ctx->radio.debug_name, "rh value error");
                reread = true;
            }
        }
        if (!reread) break;
    }
    if (reread) {
        // The re-read is accepted; its values still go through the limiter for its marks.
        if (r.temperature_node && !r.temperature_invalid)
            radio_limit_value(&n->temperature, r.temperature);
        if (r.analog_node && !r.analog_invalid) radio_limit_value_u(&n->analog, r.analog_raw);
        if (x->humidity_sensor && !r.humidity_invalid)
            radio_limit_value_u(&n->humidity, r.humidity);
    }
    // A value is reported invalid when the node says so or the limiter still finds it out of
    // range. The limited mark by itself does not invalidate it.
    if (r.temperature_node)
        r.temperature_invalid = r.temperature_invalid || n->temperature.out_of_range;
    if (r.analog_node) r.analog_invalid = r.analog_invalid || n->analog.out_of_range;
    if (x->humidity_sensor) r.humidity_invalid = r.humidity_invalid || n->humidity.out_of_range;
    r.humidity_sensor = x->humidity_sensor;
    // The latch holds: once a reading reports it, later readings keep showing it until
    // zt_rq_clear_latch resets the stored copy.
    r.latched = r.latched || x->latched;
    x->latched = r.latched;
    r.relay = n->child != 0;
    if (n->direct) {
        radio_refresh_mode(&ctx->radio, n);
        r.wake_mode = n->wake_mode;
    } else {
        r.wake_mode = radio_effective_mode(n);
    }
    uint8_t alarms = 0;
    for (int i = 0; i < 4; ++i)
        if (r.flags26[2 + i]) alarms |= static_cast<uint8_t>(1u << i);
    // A change in the alarm bits means the cached logger status no longer describes the node, so
    // the next request for it goes out by radio even within the 30 s.
    if (alarms != x->alarm_flags) x->status_valid = false;
    if (r.temperature_node && r.humidity_sensor)
        zt_derived(r.temperature, r.humidity, &r.dew_point, &r.mixing_ratio, &r.enthalpy);
    // An analog value needs the node's scale. The first such reading may therefore cost an
    // additional block read, and its failure fails the whole request.
    if (r.analog_node) {
        const int rc = zt_get_cfg(ctx, node, &r.cfg);
        if (rc != 0) return rc;
        r.analog_value = zt_scale(r.cfg, r.analog_raw);
    }
    if (out != nullptr) *out = r;
    return 0;
}

// ---- logger operations ---------------------------------------------------------------------

int zt_logger_settings(zt516_ctx_t *ctx, const zt516_logger_settings_t &in,
                       dev_driver_request_t *request) {
    zt516_node_t *x = zt_extra(ctx, in.node);
    if (x == nullptr) return k_zt_no_memory;
    zt_note(request, "Zapis ustawień pamięci rejestracji dla %s nr %u", in.node);
    int rc = radio_write_logger_setting(&ctx->radio, in.node, in.setting);
    if (rc != 0) return rc;
    radio_logger_status_t s{};
    rc = zt_logger_status(ctx, in.node, true, &s);
    if (rc != 0) return rc;
    const bool runs = s.flags1_7[1];
    // The switch changes the run flag, so the cached status is dropped before the command goes
    // out.
    if (in.run != runs) x->status_valid = false;
    return radio_switch_logger(&ctx->radio, in.node, in.run, runs);
}

int zt_clear_logger(zt516_ctx_t *ctx, const uint16_t &node, dev_driver_request_t *request) {
    zt516_node_t *x = zt_extra(ctx, node);
    if (x == nullptr) return k_zt_no_memory;
    radio_logger_status_t s{};
    int rc = zt_logger_status(ctx, node, true, &s);
    if (rc != 0) return rc;
    // A blocked memory is reported as success with nothing cleared, and no change record is
    // written.
    if (s.flags1_7[0]) return 0; // clearing blocked
    zt_note(request, "Kasowanie pamięci rejestracji dla %s nr %u", node);
    const bool runs = s.flags1_7[1];
    // A running logger is stopped for the clearing and started again afterwards, even when the
    // clearing failed, so an error does not leave the node without recording.
    if (runs) {
        x->status_valid = false;
        rc = zt_fixed(ctx, node, RADIO_CMD_STOP_LOGGER);
        if (rc != 0) return rc;
    }
    rc = zt_fixed(ctx, node, RADIO_CMD_CLEAR_LOGGER);
    if (runs) {
        x->status_valid = false;
        const int restart = zt_fixed(ctx, node, RADIO_CMD_START_LOGGER);
        // The error of the clearing has priority, and a restart error is returned when the
        // clearing itself went well.
        if (rc == 0) rc = restart;
    }
    return rc;
}

int zt_clear_alarm(zt516_ctx_t *ctx, const uint16_t &node, dev_driver_request_t *request) {
    zt_note(request, "Kasowanie alarmów dla %s nr %u", node);
    radio_logger_status_t s{};
    const int rc = zt_logger_status(ctx, node, true, &s);
    if (rc != 0) return rc;
    // With none of the four alarm bits set there is nothing to clear, and the command is not sent.
    if (zt_alarm_bits(s) == 0) return 0;
    return zt_fixed(ctx, node, RADIO_CMD_CLEAR_ALARM);
}

// Log pages `first` .. (wrapping after 507), `count` of them; with `range`, only the records
// from range[0] to range[1] (seconds since 1970, both included).
int zt_log_pages(zt516_ctx_t *ctx, const zt516_pages_t *in, radio_log_t *out,
                 const uint32_t *range = nullptr) {
    if (out == nullptr) {
        sys_log_with_error(nullptr, SYS_LOG_ERROR, 0, RADIO_E_INTERNAL, ctx->radio.log_name,
                           "zt516: null log pointer (dev_zt516_get_log_pages)");
        return RADIO_E_INTERNAL;
    }
    // The first page must be 0 to 507 and the count 1 to 508, so that no page is read twice.
    if (in->first >= RADIO_PAGES || in->count == 0 || in->count > RADIO_PAGES)
        return k_zt_bad_request;
    out->node = in->node;
    out->last_part = 0;
    zt516_node_t *x = zt_extra(ctx, in->node);
    if (x == nullptr) return k_zt_no_memory;
    std::vector<uint8_t> pages;
    try {
        // The whole buffer is reserved before the first exchange, so running out of memory costs
        // no radio time.
        pages.assign(size_t{in->count} * RADIO_PAGE_SIZE, 0);
    } catch (const std::bad_alloc &) {
        return k_zt_no_memory;
    }
    // Reading one page skips the wake requests. Longer reads send one at the start and one before
    // each page.
    const bool wake = in->count > 1;
    if (wake) {
        const int rc = radio_set_wor(&ctx->radio, in->node, 3, true, false, RADIO_WOR_UP);
        if (rc != 0) return rc;
    }
    uint32_t done = 0;
    for (uint32_t i = 0; i < in->count; ++i) {
        if (wake) {
            const int rc = radio_set_wor(&ctx->radio, in->node, 3, true, false, RADIO_WOR_UP);
            if (rc != 0) return rc;
        }
        // Page numbers wrap: three pages from 506 are 506, 507 and 0.
        const uint16_t page = static_cast<uint16_t>((in->first + i) % RADIO_PAGES);
        int rc = radio_read_page(&ctx->radio, in->node, page, in->hint, &pages[i * RADIO_PAGE_SIZE],
                                 false, in->count != 1);
        if (rc != 0) return rc;
        // Steps of 508 / count that add up to 508.
        done = (i + 1) * RADIO_PAGES / in->count;
        rc = radio_progress(&ctx->radio, done, RADIO_PAGES);
        // A nonzero result here ends the read, and no log is handed over.
        if (rc != 0) return rc;
    }
    std::vector<radio_log_item_t> items;
    try {
        // Unpacking starts when all pages are in. Pages that fail to decode or are not in use are
        // passed over and do not fail the request.
        for (uint32_t i = 0; i < in->count; ++i) {
            const uint8_t *pg = &pages[i * RADIO_PAGE_SIZE];
            radio_node_t *n = radio_node_find(&ctx->radio, in->node);
            radio_page_t p{};
            if (radio_page_decode(pg, n != nullptr && n->new_firmware, &p) != 0 || !p.in_use)
                continue;
            for (uint32_t k = 0; k < p.count; ++k) {
                radio_log_item_t it{};
                int16_t t = 0, h = 0;
                radio_page_record(pg, &p, k, &it.time, &t, &h);
                if (range != nullptr && (it.time < range[0] || it.time > range[1])) continue;
                // An implausible temperature or humidity keeps its record and time, with just the
                // value marked invalid. On an analog node the same range check is applied to the
                // raw reading.
                const bool t_ok = t >= RADIO_TEMPERATURE_LOW && t <= RADIO_TEMPERATURE_HIGH;
                it.temperature = t_ok ? t : int16_t{RADIO_INVALID16};
                it.humidity_present = p.humidity;
                const bool h_ok = p.humidity && h >= 0 && h <= 1000;
                it.humidity = h_ok ? h : int16_t{RADIO_INVALID16};
                it.analog = x->analog_node;
                if (x->analog_node) {
                    it.analog_value =
                        t_ok ? zt_scale(x->cfg, static_cast<uint16_t>(t)) : RADIO_INVALID32;
                    // Scale and unit text are taken from the configuration held in the node's
                    // record. No radio read is made for them here.
                    std::memcpy(it.unit_text, x->cfg.unit_text, sizeof it.unit_text);
                }
                if (t_ok && h_ok && !x->analog_node) {
                    zt_derived(t, static_cast<uint16_t>(h), &it.dew_point, &it.mixing_ratio,
                               &it.enthalpy);
                } else {
                    it.dew_point = RADIO_INVALID16;
                    it.mixing_ratio = RADIO_INVALID32;
                    it.enthalpy = RADIO_INVALID32;
                }
                items.push_back(it);
                // Records follow an 8-byte page header and take 4 bytes with humidity, 2 without.
                // For k = 29 without humidity the record starts at 8 + 58 = 66, and dividing by
                // the part size tells which part of the page holds it. Records outside the range
                // do not move this mark.
                const uint32_t record = p.humidity ? 4 : 2;
                out->last_part = static_cast<uint8_t>((8 + k * record) / RADIO_PAGE_PART_SIZE);
            }
        }
        out->items = nullptr;
        out->count = 0;
        if (!items.empty()) {
            // The array now belongs to the caller, who returns it through the free-log request.
            // The count is set last, so a failed allocation leaves null items and count 0.
            out->items = new radio_log_item_t[items.size()];
            std::copy(items.begin(), items.end(), out->items);
            out->count = static_cast<uint32_t>(items.size());
        }
    } catch (const std::bad_alloc &) {
        return k_zt_no_memory;
    }
    return 0;
}

// ---- log searches by time -----------------------------------------------------------------

// Wakes the node toward `direction`, reads its logger status afresh and starts a search that
// wakes the node after every page header it asks for.
int zt_search_start(zt516_ctx_t *ctx, uint16_t node, int direction, radio_search_t *s,
                    radio_logger_status_t *st) {
    int rc = radio_set_wor(&ctx->radio, node, 3, true, false, direction);
    // The cached status is not good enough here, because the write page moves on while the node
    // records.
    if (rc == 0) rc = zt_logger_status(ctx, node, false, st);
    *s = radio_search_t{&ctx->radio, node, {st->write_page, st->wrapped}, true, direction, 0};
    return rc;
}

// Request 19: the page that holds the time; -1 when the memory is empty.
int zt_page_of_time(zt516_ctx_t *ctx, const zt516_node_time_t &in, int16_t &out) {
    radio_search_t s{};
    radio_logger_status_t st{};
    const int rc = zt_search_start(ctx, in.node, RADIO_WOR_UP, &s, &st);
    return rc != 0 ? rc : radio_search_page_of_time(&s, in.time, &out);
}

// Request 9: the log records of a time range.
int zt_log_range(zt516_ctx_t *ctx, const zt516_range_t &in, radio_log_t *out) {
    int rc = radio_log_begin(&ctx->radio, in.node, out);
    if (rc != 0) return rc;
    radio_search_t s{};
    radio_logger_status_t st{};
    rc = zt_search_start(ctx, in.node, RADIO_WOR_BOTH, &s, &st);
    if (rc != 0) return rc;
    uint32_t from = in.from;
    if (in.since_logger_times) {
        // The earliest of the logger's times that is set, with no end.
        uint32_t earliest = 0;
        // Zero means a time that is not set: from 0, 500, 300 and 0 the result is 300. If none is
        // set, the search starts at 0.
        for (uint32_t t : st.times)
            if (t != 0 && (earliest == 0 || t < earliest)) earliest = t;
        from = earliest;
    }
    zt516_pages_t pages{in.node, 0, 0, -1};
    rc = radio_search_range(&s, from, in.to, in.since_logger_times, &pages.first, &pages.count);
    // No matching page is not an error: the request succeeds with no records added.
    if (rc != 0 || pages.count == 0) return rc;
    const uint32_t range[2] = {in.from, in.to};
    return zt_log_pages(ctx, &pages, out, range);
}

// ---- channels and noise --------------------------------------------------------------------

int zt_set_channel(zt516_ctx_t *ctx, const zt516_channel_change_t &in,
                   dev_driver_request_t *request) {
    zt_note(request, "Zapis kanału dla %s nr %u", in.node);
    radio_iface_cfg_t cfg{};
    int rc = radio_iface_config(&ctx->radio, &cfg);
    if (rc != 0) return rc;
    uint8_t payload[2];
    radio_answer_t a{};
    // With the base station on 9 and the node on 3, the station tunes to 3, tells the node to go
    // to 9 and returns to 9. It returns whatever the node answered, as it would otherwise lose the
    // others on its channel.
    if (in.node_moves) {
        rc = radio_iface_set_channel(&ctx->radio, in.node_channel);
        if (rc != 0) return rc;
        const size_t n = radio_payload_set_canal(payload, cfg.channel);
        rc = zt_command(ctx, in.node, RADIO_CMD_SET_CANAL, payload, n, false, &a);
        (void)radio_iface_set_channel(&ctx->radio, cfg.channel);
        return rc;
    }
    // For the base station itself a channel above the maximum means keeping the present one. For a
    // node, below, the same value is refused.
    if (in.base_itself)
        return radio_iface_change_channel(
            &ctx->radio, in.channel <= RADIO_CHANNEL_MAX ? in.channel : cfg.channel);
    if (in.channel > RADIO_CHANNEL_MAX) return k_zt_bad_request;
    radio_node_t *node = radio_node_get(&ctx->radio, in.node);
    if (node == nullptr) return k_zt_no_memory;
    // The wake mode is saved and put back, so that sending this command leaves the recorded mode
    // as it was.
    const uint8_t mode = node->wake_mode;
    const size_t n = radio_payload_set_canal(payload, in.channel);
    rc = zt_command(ctx, in.node, RADIO_CMD_SET_CANAL, payload, n, false, &a);
    node->wake_mode = mode;
    return rc;
}

// ---- descriptor ----------------------------------------------------------------------------

constexpr radio_line_t k_zt516_line = {19200, k_zt516_serial_prefix, k_zt516_description,
                                       "19200/8/E/1/N"};

int zt516_init(void *context) {
    return radio_driver_init(zt516_ctx(context), RADIO_FAMILY_ZT516);
}

int zt516_fini(void *context) {
    return radio_driver_fini(zt516_ctx(context));
}

int zt516_open(void *context, const dev_driver_open_t *open) {
    return radio_base_open(&zt516_ctx(context)->radio, open, &k_zt516_line);
}

int zt516_close(void *context) {
    return modbus_close(zt516_ctx(context)->radio.modbus);
}

// ---- the requests' handlers ----------------------------------------------------------------

// Requests that address a node need its record.
bool zt_known(zt516_ctx_t *ctx, uint16_t node) {
    return radio_node_get(&ctx->radio, node) != nullptr && zt_extra(ctx, node) != nullptr;
}

int zt_rq_get_cfg(zt516_ctx_t *ctx, const uint16_t &node, radio_eeprom_cfg_t *out) {
    if (!zt_known(ctx, node)) return k_zt_no_memory;
    return zt_get_cfg(ctx, node, out);
}

int zt_rq_set_time(zt516_ctx_t *ctx, const zt516_node_time_t &in, dev_driver_request_t *r) {
    uint32_t t = in.time;
    // Both 0 and all ones stand for the present time.
    if (t == 0 || t == 0xFFFFFFFFu) t = sys_time_now();
    // A time before 2000 cannot be told to a node: its clock counts from 2000.
    if (t < RADIO_EPOCH_2000) return k_zt_bad_request;
    zt_note(r, "Zmiana czasu dla %s nr %u", in.node);
    uint8_t payload[8];
    // The check above also protects this subtraction, which would wrap to a huge number for an
    // earlier time. 946684800 is sent as 0.
    const size_t n = radio_payload_set_time(payload, t - RADIO_EPOCH_2000);
    radio_answer_t a{};
    return zt_command(ctx, in.node, RADIO_CMD_SET_TIME, payload, n, false, &a);
}

int zt_rq_log_pages(zt516_ctx_t *ctx, const zt516_pages_t &in, radio_log_t *out) {
    return zt_log_pages(ctx, &in, out);
}

// Collects text, current values and, on an alarm, the logger status. Text and values are required
// and their errors are returned, while a failed logger status just leaves logger_valid false.
int zt_rq_full_read(zt516_ctx_t *ctx, const uint16_t &node, zt516_full_t &out) {
    if (!zt_known(ctx, node)) return k_zt_no_memory;
    int res = zt_get_text(ctx, node, out.text);
    out.text_valid = res == 0;
    if (res != 0) return res;
    res = zt_read_all(ctx, node, &out.read_all);
    if (res != 0) return res;
    bool alarm = false;
    for (int i = 2; i < 6; ++i)
        alarm = alarm || out.read_all.flags26[i];
    out.logger_valid = false;
    if (alarm && zt_logger_status(ctx, node, true, &out.logger) == 0) out.logger_valid = true;
    // The mark is removed after a complete read, so a failed one leaves the node pending. The
    // record exists here, because zt_known has created it.
    radio_node_find(&ctx->radio, node)->pending = false;
    return 0;
}

int zt_rq_read_all(zt516_ctx_t *ctx, const uint16_t &node, radio_read_all_t *out) {
    if (!zt_known(ctx, node)) return k_zt_no_memory;
    // While the user text is not cached, the node gets a wake request before the reading, and a
    // failure of that request ends the call.
    if (!zt_extra(ctx, node)->text_valid) {
        const int res = radio_set_wor(&ctx->radio, node, 3, true, false, RADIO_WOR_UP);
        if (res != 0) return res;
    }
    return zt_read_all(ctx, node, out);
}

int zt_rq_logger_status(zt516_ctx_t *ctx, const uint16_t &node, radio_logger_status_t *out) {
    return zt_logger_status(ctx, node, true, out);
}

int zt_rq_get_user_text(zt516_ctx_t *ctx, const uint16_t &node, char (*out)[RADIO_USER_TEXT_SIZE]) {
    return zt_get_text(ctx, node, out != nullptr ? *out : nullptr);
}

// Scans the full channel set, unlike the ZT529 driver, which is held to every third channel.
int zt_rq_noise_scan(zt516_ctx_t *ctx, const zt516_noise_request_t &in, radio_noise_scan_t &out) {
    return radio_noise_scan(&ctx->radio, &in, RADIO_ALL_CHANNELS, &out);
}

int zt_rq_find_channel(zt516_ctx_t *ctx, const uint16_t &node, zt516_channel_found_t &out) {
    return radio_find_channel(&ctx->radio, node, RADIO_CMD_GET_STATUS, RADIO_ALL_CHANNELS, &out);
}

int zt_rq_free_log(zt516_ctx_t *, radio_log_t &log) {
    return radio_free_log(&log);
}

int zt_rq_set_node_power(zt516_ctx_t *ctx, const zt516_node_power_t &in, dev_driver_request_t *r) {
    zt_note(r, "Zmiana ustawień zasilania dla %s nr %u", in.node);
    uint8_t payload[2];
    const size_t n = radio_payload_set_power(payload, in.power);
    radio_answer_t a{};
    return zt_command(ctx, in.node, RADIO_CMD_SET_POWER_SETTINGS, payload, n, false, &a);
}

int zt_rq_set_iface_power(zt516_ctx_t *ctx, const uint8_t &power, dev_driver_request_t *r) {
    // The note is written directly, as this change concerns the base station and has no node
    // number for zt_note.
    if (r->extra != nullptr)
        vqxdb_text_list_printf(static_cast<vqxdb_text_list_t *>(r->extra),
                               "Zmiana ustawień zasilania interfejsu dla %s", k_zt516_name);
    return radio_iface_set_power(&ctx->radio, power);
}

// Gives the first node marked pending, or 0 when there is none. An offline node loses its mark on
// being offered, so it cannot block the nodes after it. An online one keeps it until
// zt_rq_full_read succeeds.
int zt_rq_next_pending(zt516_ctx_t *ctx, uint16_t &out) {
    uint16_t found = 0;
    for (auto &[a, n] : *ctx->radio.nodes) {
        if (!n.pending) continue;
        found = a;
        if (!n.online) n.pending = false;
        break;
    }
    out = found;
    return 0;
}

int zt_rq_clear_latch(zt516_ctx_t *ctx, const uint16_t &node) {
    zt516_node_t *x = zt_extra(ctx, node);
    if (x == nullptr) return k_zt_no_memory;
    x->latched = false;
    return 0;
}

int zt_rq_whole_log(zt516_ctx_t *ctx, const uint16_t &node, radio_log_t &out) {
    int res = radio_set_wor(&ctx->radio, node, 3, true, false, RADIO_WOR_BOTH);
    if (res != 0) return res;
    // All 508 pages are read in the order of their numbers. Once the memory has wrapped, the
    // records are therefore not sorted by time from the start.
    const zt516_pages_t pages{node, 0, RADIO_PAGES, -1};
    return zt_log_pages(ctx, &pages, &out);
}

int zt_rq_simulator(zt516_ctx_t *ctx, const zt516_simulator_t &in, dev_driver_request_t *r) {
    zt_note(r, "Ustawienie trybu symulatora dla %s nr %u", in.node);
    uint8_t payload[8];
    const size_t n = radio_payload_simulator(payload, in.select ? in.b : in.a, in.c, in.d);
    radio_answer_t a{};
    const int res = zt_command(ctx, in.node, RADIO_CMD_SET_SIMULATOR_DATA, payload, n, false, &a);
    // After a successful command the call pauses before returning. A failed one returns at once.
    if (res == 0) sys_sleep(2000);
    return res;
}

using zt_rows = dev_requests<zt516_ctx_t>;

// Codes 5 and 11 have no row: 87, as they always were. The requests both drivers share are
// RADIO_SHARED_ROWS.
constexpr dev_request_row_t k_zt516_rows[] = {
    zt_rows::row<zt516_get_cfg_request, zt_rq_get_cfg>(),
    zt_rows::row<zt516_set_cfg_request, zt_set_cfg>(),
    zt_rows::row<zt516_set_time_request, zt_rq_set_time>(),
    RADIO_SHARED_ROWS(zt516),
    zt_rows::row<zt516_logger_settings_request, zt_logger_settings>(),
    zt_rows::row<zt516_clear_logger_request, zt_clear_logger>(),
    zt_rows::row<zt516_clear_alarm_request, zt_clear_alarm>(),
    zt_rows::row<zt516_log_range_request, zt_log_range>(),
    zt_rows::row<zt516_log_pages_request, zt_rq_log_pages>(),
    zt_rows::row<zt516_full_read_request, zt_rq_full_read>(),
    zt_rows::row<zt516_read_all_request, zt_rq_read_all>(),
    zt_rows::row<zt516_get_status_request, zt_get_status>(),
    zt_rows::row<zt516_logger_status_request, zt_rq_logger_status>(),
    zt_rows::row<zt516_get_user_text_request, zt_rq_get_user_text>(),
    zt_rows::row<zt516_set_user_text_request, zt_set_text>(),
    zt_rows::row<zt516_noise_scan_request, zt_rq_noise_scan>(),
    zt_rows::row<zt516_page_of_time_request, zt_page_of_time>(),
    zt_rows::row<zt516_find_channel_request, zt_rq_find_channel>(),
    zt_rows::row<zt516_set_channel_request, zt_set_channel>(),
    zt_rows::row<zt516_set_node_power_request, zt_rq_set_node_power>(),
    zt_rows::row<zt516_set_iface_power_request, zt_rq_set_iface_power>(),
    zt_rows::row<zt516_free_log_request, zt_rq_free_log>(),
    zt_rows::row<zt516_next_pending_request, zt_rq_next_pending>(),
    zt_rows::row<zt516_clear_latch_request, zt_rq_clear_latch>(),
    zt_rows::row<zt516_whole_log_request, zt_rq_whole_log>(),
    zt_rows::row<zt516_simulator_request, zt_rq_simulator>(),
};
// Ties each request code to its handler and record types. Handlers that take a record by reference
// rely on it being present, while those that take a pointer may be handed null and test for it
// where they write.
constexpr dev_request_table_t k_zt516_requests = dev_request_table("zt516", k_zt516_rows);

int zt516_call(void *context, dev_driver_request_t *request) {
    return radio_driver_call(&k_zt516_requests, zt516_ctx(context), request);
}

} // namespace

// Makes the calculation available outside this file's unnamed namespace, so that other radio code
// derives the same values from the same units.
void radio_derived_values(int16_t t, uint16_t rh, int16_t *dew, int32_t *mix, int32_t *enthalpy) {
    zt_derived(t, rh, dew, mix, enthalpy);
}

bool dev_zt516_usb_match(const void *usb_device) {
    const auto *d = static_cast<const sys_usb_device_t *>(usb_device);
    if (d == nullptr) return false;
    // A device may leave manufacturer or product empty, but a text that is present must match in
    // full. DO-519-00001 without names is accepted, and the same serial with another product is
    // not.
    auto empty_or = [](const char *text, const char *value) {
        return text[0] == '\0' || std::strcmp(text, value) == 0;
    };
    return std::strncmp(d->serial_number, k_zt516_serial_prefix, 7) == 0 &&
           empty_or(d->manufacturer, "TOVRAN") && empty_or(d->product, k_zt516_description);
}

int radio_logger_status_decode(const uint8_t *p, size_t length, radio_logger_status_t *out) {
    // The last of the four times ends at byte 10 + 3 * 3 + 2 = 21, so 22 bytes are needed. A
    // shorter payload leaves out untouched.
    if (length < 22) return k_zt_invalid;
    *out = radio_logger_status_t{};
    out->write_page = static_cast<int16_t>(zt_le16(p + 2));
    out->byte4 = p[4];
    out->byte5 = p[5];
    for (int i = 0; i < 7; ++i)
        out->flags1_7[i] = (p[6] >> i) & 1;
    out->wrapped = (p[6] & 0x80) != 0;
    // Bit 0 of byte 7 is not stored, so flag i comes from bit i + 1.
    for (int i = 0; i < 6; ++i)
        out->flags8_13[i] = (p[7] >> (i + 1)) & 1;
    out->valid = true;
    for (int i = 0; i < 4; ++i)
        out->times[i] = radio_status_minutes_to_time(zt_be24(p + 10 + 3 * i));
    return 0;
}

int zt516_read_all_decode(const uint8_t *p, size_t length, radio_read_all_t *out) {
    // Byte 36, the node's signal, is the last one read. The record is built locally and copied at
    // the end, so a short payload does not change out.
    if (length < 37) return k_zt_invalid;
    radio_read_all_t r{};
    r.major = static_cast<uint8_t>(p[2] / 100);
    r.minor = static_cast<uint8_t>(p[2] % 100);
    r.identifier = zt_le16(p + 3);
    r.byte24 = p[24];
    r.node_signal = static_cast<int16_t>(radio_signal_dbm(p[36]));
    // Kind 1 is a temperature node and kind 2 an analog one, and both find their value in bytes 5
    // and 6. For another kind both values stay zero.
    r.temperature_node = p[1] == 1;
    r.analog_node = p[1] == 2;
    r.flag27_5 = (p[27] >> 5) & 1;
    r.flag26_0 = p[26] & 1;
    // This bit is taken into account from minor version 5 on and reads as false for older nodes.
    r.flag27_6 = r.minor >= 5 && ((p[27] >> 6) & 1);
    r.latched = (p[25] >> 6) & 1;
    if (r.temperature_node) r.temperature = static_cast<int16_t>(zt_le16(p + 5));
    if (r.analog_node) r.analog_raw = zt_le16(p + 5);
    r.humidity = zt_le16(p + 7);
    r.clock = radio_status_seconds_to_time(zt_be32(p + 17));
    for (int i = 0; i < 4; ++i)
        r.words[i] = zt_le16(p + 9 + 2 * i);
    r.byte35 = p[35];
    r.first_time = radio_status_minutes_to_time(zt_be24(p + 29));
    r.last_time = radio_status_minutes_to_time(zt_be24(p + 32));
    r.byte23 = p[23];
    for (int i = 0; i < 8; ++i)
        r.flags25[i] = (p[25] >> i) & 1;
    for (int i = 0; i < 6; ++i)
        r.flags26[i] = (p[26] >> (i + 1)) & 1;
    r.write_page = zt_le16(p + 21);
    // The fill is in thousandths: write page 127 gives 127 * 1000 / 508 = 250. The full flag gives
    // 1000 without looking at the page, and a page number above 508 is held at 508.
    r.memory_fill = r.flags25[7]
                        ? 1000
                        : static_cast<uint16_t>(std::min<uint32_t>(r.write_page, RADIO_PAGES) *
                                                1000u / RADIO_PAGES);
    // Equal first and last times count as an empty memory. This comes after the calculation, so it
    // also overrides the full flag.
    if (r.first_time == r.last_time) r.memory_fill = 0;
    // One bit serves both kinds, since a node delivers either a temperature or an analog value.
    r.temperature_invalid = r.analog_invalid = p[27] & 1;
    r.humidity_invalid = (p[27] >> 1) & 1;
    r.flag27_2 = (p[27] >> 2) & 1;
    r.flag27_3 = (p[27] >> 3) & 1;
    r.flag27_4 = (p[27] >> 4) & 1;
    r.flag26_7 = (p[26] >> 7) & 1;
    // The wake mode is the top two bits of byte 0: 0x47 gives 1. zt_read_all replaces it with the
    // mode it holds for the node.
    r.wake_mode = static_cast<uint8_t>(p[0] >> 6);
    *out = r;
    return 0;
}

const dev_driver_t zt516_driver = {
    VQX_CONTEXT(zt516_ctx_t),
    .init = zt516_init,
    .fini = zt516_fini,
    .open = zt516_open,
    .close = zt516_close,
    .call = zt516_call,
    .usb_match = dev_zt516_usb_match,
};
