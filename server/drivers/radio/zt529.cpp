// ZT529 long-range radio logger system driver.
#include "radio/zt529.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "common/comm/comm.h"
#include "common/comm/serial_port.h"
#include "common/comm/usb.h"
#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/time.h"
#include "db/buffered.h"
#include "modbus/modbus.h"
#include "radio/radio_requests.h"

namespace {

constexpr int k_lr_no_memory = SYS_ERROR_NOT_ENOUGH_MEMORY;
constexpr int k_lr_invalid = SYS_ERROR_INVALID_DATA;
constexpr int k_lr_bad_request = SYS_ERROR_INVALID_PARAMETER;
// A cached READ_ALL is served while its age is below this, so one 9 s old is reused and one 10 s
// old is polled again.
constexpr uint32_t k_lr_read_all_life = 10; // s
// Goes into each note as the first argument, so a format given to lr_note needs a %s for it and
// then a %u for the node address.
constexpr const char *k_lr_name = "VU-529";
// dev_zt516lr_usb_match compares exactly 7 characters of this prefix; a prefix of another length
// needs that count changed too.
constexpr const char *k_lr_serial_prefix = "ZT-531-";
constexpr const char *k_lr_description = "TOVRAN ZT-531";
// The text starts right behind the two configuration bytes (10 + 2 = 12), so a configuration block
// longer than 2 would run into it.
constexpr uint8_t k_lr_text_address = 12;
// The node configuration: the setting byte at address 10, flags A, B, C in bits 0..2 of 11.
constexpr uint8_t k_lr_cfg_address = 10;
constexpr uint8_t k_lr_cfg_length = 2;
// The long-range nodes listen on every third channel only: 0, 3, 6, 9, 12 and 15.
constexpr uint16_t k_lr_channels = 0x9249;
// Codes of the requests served as the short-range driver serves them.
constexpr uint8_t k_table_a[16] = {0, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36};
// Indexed by a 4-bit half of payload byte 18, as is the table above, so 16 entries cover every
// possible index.
constexpr uint8_t k_table_b[16] = {0, 19, 21, 22, 23, 24, 25, 26, 28, 29, 30, 32, 33, 35, 37, 37};

zt529_ctx_t *lr_ctx(void *context) {
    return static_cast<zt529_ctx_t *>(context);
}
uint32_t lr_now() {
    return static_cast<uint32_t>(sys_tick_sec());
}
// Little-endian, put together byte by byte, so p needs no alignment and the host's byte order does
// not matter.
uint16_t lr_le16(const uint8_t *p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// Adds a line to the caller's text list, which travels in the request's extra pointer; without a
// request or a list it does nothing. The format must take a string and then an unsigned.
void lr_note(const dev_driver_request_t *request, const char *format, uint16_t node) {
    if (request == nullptr || request->extra == nullptr) return;
    vqxdb_text_list_printf(static_cast<vqxdb_text_list_t *>(request->extra), format, k_lr_name,
                           unsigned{node});
}

// Finds or creates the driver's own record of a node. A new record is zeroed, so its valid flags
// start false and nothing counts as cached. Map entries do not move, so the pointer stays good
// while other nodes are added. Running out of memory becomes a null pointer, which callers turn
// into an error code.
zt529_node_t *lr_extra(zt529_ctx_t *ctx, uint16_t node) {
    try {
        return &(*ctx->extra)[node];
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

// Sends a command whose payload follows from its id alone; the answer's content is dropped and
// just the result code is passed on.
int lr_fixed(zt529_ctx_t *ctx, uint16_t node, int id) {
    uint8_t payload[4];
    const size_t n = radio_payload_fixed(payload, id);
    radio_answer_t a{};
    return radio_node_command(&ctx->radio, node, id, payload, n, false, &a);
}

// Marks a node as lost after a failed poll. Dropping the cached READ_ALL matters as much as the
// flag: otherwise a request within the 10 s would still be answered from the old status.
void lr_offline(zt529_ctx_t *ctx, uint16_t node) {
    // Looked up with find, not get, so that a failure does not add the address to the node list.
    radio_node_t *n = radio_node_find(&ctx->radio, node);
    zt529_node_t *x = lr_extra(ctx, node);
    if (n != nullptr) {
        n->online = false;
        n->poll_time = lr_now();
        n->attempts = RADIO_ATTEMPTS_NEW;
    }
    if (x != nullptr) x->read_all_valid = false;
}

// READ_ALL, the status poll of the long-range nodes.
int lr_read_all(zt529_ctx_t *ctx, uint16_t node, bool cache_ok, radio_read_all_lr_t *out) {
    radio_node_t *n = radio_node_get(&ctx->radio, node);
    zt529_node_t *x = lr_extra(ctx, node);
    if (n == nullptr || x == nullptr) return k_lr_no_memory;
    // The ages are unsigned, so the subtraction still gives the right age if the seconds counter
    // wraps between the two readings.
    if (cache_ok && x->read_all_valid && lr_now() - x->read_all_time < k_lr_read_all_life) {
        if (out != nullptr) *out = x->read_all;
        return 0;
    }
    // The base station has to answer first. If it does not, the node is put offline as well, since
    // its state can no longer be known.
    int rc = radio_iface_config(&ctx->radio, nullptr);
    if (rc != 0) {
        lr_offline(ctx, node);
        return rc;
    }
    radio_read_all_lr_t r{};
    bool reread = false;
    // At most two readings. A value the limits object to may be a one-off, so it is asked for once
    // more; the second reading is taken as it comes.
    for (int reading = 0; reading < 2; ++reading) {
        radio_answer_t a{};
        rc = radio_node_command(&ctx->radio, node, RADIO_CMD_READ_ALL, nullptr, 0, false, &a);
        if (rc == 0) {
            // The base station's signal byte after the checksum, or the answer's last byte when
            // the answer ends sooner.
            const size_t at = RADIO_ANSWER_LEAD + size_t{ctx->radio.answer[RADIO_ANSWER_LEAD]} + 1;
            const uint8_t base = at < ctx->radio.answer_length
                                     ? ctx->radio.answer[at]
                                     : ctx->radio.answer[ctx->radio.answer_length - 1];
            rc = zt529_read_all_decode(a.payload, a.payload_length, base, &r);
        }
        // Covers both a failed command and an answer the decoder refuses; either one puts the node
        // offline and ends the poll.
        if (rc != 0) {
            lr_offline(ctx, node);
            return rc;
        }
        // This is the second reading: leave before the limit checks, which are run on it once
        // after the loop.
        if (reread) break;
        // The limit state lives in the node and is updated by the call, so the order of the
        // conditions counts: a value the node itself calls invalid must not reach it. Humidity is
        // checked just when the temperature raised no objection.
        if (!r.temperature_invalid && radio_limit_value(&n->temperature, r.temperature) &&
            (n->temperature.out_of_range || n->temperature.limited)) {
            if (ctx->radio.debug) sys_log_debug(nullptr, ctx->radio.debug_name, "temp value error");
            reread = true;
        } else if (r.humidity_values && !r.humidity_invalid &&
                   radio_limit_value_u(&n->humidity, r.humidity) &&
                   (n->humidity.out_of_range || n->humidity.limited)) {
            if (ctx->radio.debug) sys_log_debug(nullptr, ctx->radio.debug_name, "rh value error");
            reread = true;
        }
        if (!reread) break;
    }
    // The out_of_range flags still describe the first reading. Feeding in the second makes them
    // match the values that are returned.
    if (reread) {
        if (!r.temperature_invalid) radio_limit_value(&n->temperature, r.temperature);
        if (r.humidity_values && !r.humidity_invalid) radio_limit_value_u(&n->humidity, r.humidity);
    }
    // Without a valid temperature the humidity is declared invalid too, even if its own bit was
    // clear. This line must come first, as the next one uses its result.
    r.temperature_invalid = r.temperature_invalid || n->temperature.out_of_range;
    r.humidity_invalid = r.temperature_invalid || r.humidity_invalid ||
                         (r.humidity_values && n->humidity.out_of_range);
    radio_derived_values(r.temperature, r.humidity, &r.dew_point, &r.mixing_ratio, &r.enthalpy);
    // The payload does not carry this: a node counts as a relay when the driver knows a child
    // behind it.
    r.relay = n->child != 0;
    // For a node reached directly the reported wake mode is taken over into the node's state. For
    // one behind a relay it goes the other way: the reported mode is replaced by the effective
    // one.
    if (n->direct) {
        n->wake_mode = r.wake_mode;
        radio_refresh_mode(&ctx->radio, n);
    } else {
        r.wake_mode = radio_effective_mode(n);
    }
    n->online = true;
    n->poll_time = lr_now();
    n->new_firmware = true;
    // Cached only now, with limits, derived values and wake mode applied, so a cached answer
    // equals the one first returned.
    x->read_all = r;
    x->read_all_valid = true;
    x->read_all_time = lr_now();
    if (out != nullptr) *out = r;
    return 0;
}

// The node configuration, read once and cached.
int lr_get_cfg(zt529_ctx_t *ctx, uint16_t node, radio_lr_config_t *out) {
    zt529_node_t *x = lr_extra(ctx, node);
    if (x == nullptr) return k_lr_no_memory;
    if (!x->cfg.valid) {
        uint8_t b[k_lr_cfg_length] = {};
        const int rc =
            radio_read_block(&ctx->radio, node, k_lr_cfg_address, k_lr_cfg_length, false, b);
        if (rc != 0) return rc;
        // The second byte carries the flags: 5 (binary 101) means A and C set, B clear. The final
        // `true` marks the cache as filled.
        x->cfg = radio_lr_config_t{b[0], (b[1] & 1) != 0, (b[1] & 2) != 0, (b[1] & 4) != 0, true};
    }
    if (out != nullptr) *out = x->cfg;
    return 0;
}

// Writes the node configuration unless it is the one the node is known to have.
int lr_set_cfg(zt529_ctx_t *ctx, const dev_driver_request_t *request, uint16_t node,
               const radio_lr_config_t *in) {
    zt529_node_t *x = lr_extra(ctx, node);
    if (x == nullptr) return k_lr_no_memory;
    // Compared only against a valid cache; after an unfinished or failed write the block is sent
    // even if the values look the same. The caller's own `valid` field plays no part.
    if (x->cfg.valid && x->cfg.setting == in->setting && x->cfg.flag_a == in->flag_a &&
        x->cfg.flag_b == in->flag_b && x->cfg.flag_c == in->flag_c)
        return 0;
    lr_note(request, "Zapis ustawień dla %s nr %u", node);
    // The reverse of the unpacking in lr_get_cfg: A and C set without B give 1 | 4 = 5.
    const uint8_t b[k_lr_cfg_length] = {
        in->setting,
        static_cast<uint8_t>((in->flag_a ? 1 : 0) | (in->flag_b ? 2 : 0) | (in->flag_c ? 4 : 0))};
    // What the node holds after a write, failed or not, is read anew when next needed.
    x->cfg.valid = false;
    return radio_write_block(&ctx->radio, node, k_lr_cfg_address, b, k_lr_cfg_length, true);
}

// Reads the user text once and then serves it from the cache until lr_set_text invalidates it. A
// base station that fails puts the node offline here; a failed block read just returns its code,
// and lr_full_read does the marking itself.
int lr_get_text(zt529_ctx_t *ctx, const uint16_t &node, radio_lr_text_t *out) {
    zt529_node_t *x = lr_extra(ctx, node);
    if (x == nullptr) return k_lr_no_memory;
    if (!x->text.valid) {
        int rc = radio_iface_config(&ctx->radio, nullptr);
        if (rc != 0) {
            lr_offline(ctx, node);
            return rc;
        }
        uint8_t payload[4];
        const size_t n = radio_payload_read_block(payload, k_lr_text_address, ZT529_TEXT_SIZE);
        radio_answer_t a{};
        rc = radio_node_command_ex(&ctx->radio, node, RADIO_CMD_READ_BLOCK, payload, n, false,
                                   radio_block_answer_length(ZT529_TEXT_SIZE), &a);
        radio_block_t b{};
        if (rc == 0) rc = radio_decode_block(&a, ZT529_TEXT_SIZE, &b);
        if (rc != 0) return rc;
        std::memcpy(x->text.text, b.bytes, ZT529_TEXT_SIZE);
        // The node's 20 bytes need not hold a terminator; the array has a 21st byte so that the
        // text can be ended here.
        x->text.text[ZT529_TEXT_SIZE] = '\0';
        x->text.valid = true;
    }
    if (out != nullptr) *out = x->text;
    return 0;
}

int lr_set_text(zt529_ctx_t *ctx, const zt529_text_in_t &in, dev_driver_request_t *request) {
    zt529_node_t *x = lr_extra(ctx, in.node);
    if (x == nullptr) return k_lr_no_memory;
    lr_note(request, "Zapis danych użytkownika dla %s nr %u", in.node);
    // Dropped before sending, because after a failed write it is unknown which text the node
    // holds. The next lr_get_text reads it back.
    x->text.valid = false;
    uint8_t payload[RADIO_FRAME_MAX];
    // Exactly 20 bytes go out, whatever they hold: the record's text needs no terminator, and a
    // shorter one fills the rest with whatever the caller left there.
    const size_t n = radio_payload_write_block(
        payload, k_lr_text_address, reinterpret_cast<const uint8_t *>(in.text), ZT529_TEXT_SIZE);
    radio_answer_t a{};
    return radio_node_command(&ctx->radio, in.node, RADIO_CMD_WRITE_BLOCK, payload, n, false, &a);
}

// Builds log items from the cached READ_ALL and sends nothing to the node. The cache may be of any
// age here: the 10 s limit is not applied.
int lr_log_ram(zt529_ctx_t *ctx, const uint16_t &node, zt529_log_t *out) {
    if (out == nullptr) {
        sys_log_with_error(nullptr, SYS_LOG_ERROR, 0, RADIO_E_INTERNAL, ctx->radio.log_name,
                           "ZT529: null log pointer (dev_zt516lr_get_log_from_ram)");
        return RADIO_E_INTERNAL;
    }
    out->node = node;
    out->count = 0;
    out->items = nullptr;
    zt529_node_t *x = lr_extra(ctx, node);
    if (x == nullptr) return k_lr_no_memory;
    // No status yet, or the last poll failed: an empty log and success, not an error.
    if (!x->read_all_valid) return 0;
    // Eight is the most zt529_ram_items writes; the two must change together.
    radio_lr_log_item_t items[8];
    const uint32_t count = zt529_ram_items(&x->read_all, &x->cfg, items);
    if (count == 0) return 0;
    // The caller owns this array until it hands the log back with request 21. The count is set
    // only after the copy, so a failed allocation leaves an empty log.
    out->items = new (std::nothrow) radio_lr_log_item_t[count];
    if (out->items == nullptr) return k_lr_no_memory;
    std::copy(items, items + count, out->items);
    out->count = count;
    return 0;
}

// Fills the values of one log item. Out-of-range readings become the invalid marker, and the
// derived values are worked out only when temperature and humidity are both good. With no humidity
// on record, a good temperature is kept while the rest reads invalid.
void lr_item_values(radio_lr_log_item_t *it, int16_t t, bool humidity, int16_t h) {
    const bool t_ok = t >= RADIO_TEMPERATURE_LOW && t <= RADIO_TEMPERATURE_HIGH;
    // 0 and 1000 are both still accepted; -1 and 1001 are not.
    const bool h_ok = humidity && h >= 0 && h <= 1000;
    it->temperature = t_ok ? t : int16_t{RADIO_INVALID16};
    it->humidity_present = humidity;
    it->humidity = h_ok ? h : int16_t{RADIO_INVALID16};
    if (t_ok && h_ok) {
        radio_derived_values(t, static_cast<uint16_t>(h), &it->dew_point, &it->mixing_ratio,
                             &it->enthalpy);
    } else {
        it->dew_point = RADIO_INVALID16;
        it->mixing_ratio = RADIO_INVALID32;
        it->enthalpy = RADIO_INVALID32;
    }
}

// Log pages `first` .. (wrapping after 507), `count` of them; with `range`, only the records
// from range[0] to range[1] (seconds since 1970, both included).
int lr_log_pages(zt529_ctx_t *ctx, uint16_t node, uint16_t first, uint16_t count, int hint,
                 zt529_log_t *out, const uint32_t *range = nullptr) {
    if (out == nullptr) {
        sys_log_with_error(nullptr, SYS_LOG_ERROR, 0, RADIO_E_INTERNAL, ctx->radio.log_name,
                           "ZT529: null log pointer (dev_zt516lr_get_log_pages)");
        return RADIO_E_INTERNAL;
    }
    // count may equal RADIO_PAGES, which is the whole ring once; more would read pages twice.
    if (first >= RADIO_PAGES || count == 0 || count > RADIO_PAGES) return k_lr_bad_request;
    out->node = node;
    out->last_part = 0;
    zt529_node_t *x = lr_extra(ctx, node);
    if (x == nullptr) return k_lr_no_memory;
    std::vector<radio_lr_log_item_t> items;
    try {
        std::vector<uint8_t> pages(size_t{count} * RADIO_PAGE_SIZE, 0);
        // All pages are read before one is decoded, so a failed read gives an error and no partial
        // list of records.
        for (uint32_t i = 0; i < count; ++i) {
            // Reading goes on at page 0 after the last one: first 506 and count 4 read 506, 507, 0
            // and 1.
            const uint16_t page = static_cast<uint16_t>((first + i) % RADIO_PAGES);
            int rc = radio_read_page(&ctx->radio, node, page, hint, &pages[i * RADIO_PAGE_SIZE],
                                     false, count != 1);
            if (rc != 0) return rc;
            // Reports the pages done so far; a non-zero result ends the reading and becomes the
            // request's result.
            rc = radio_progress(&ctx->radio, i + 1, count);
            if (rc != 0) return rc;
        }
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t *pg = &pages[i * RADIO_PAGE_SIZE];
            radio_page_t p{};
            // Pages that do not decode or are not in use are passed over, so one bad page does not
            // cost the caller the others.
            if (radio_page_decode(pg, true, &p) != 0 || !p.in_use) continue;
            for (uint32_t k = 0; k < p.count; ++k) {
                radio_lr_log_item_t it{};
                int16_t t = 0, h = 0;
                radio_page_record(pg, &p, k, &it.time, &t, &h);
                if (range != nullptr && (it.time < range[0] || it.time > range[1])) continue;
                lr_item_values(&it, t, p.humidity, h);
                // The flags are not part of a stored record; each item gets those of the node's
                // cached configuration.
                it.flag_a = x->cfg.flag_a;
                it.flag_b = x->cfg.flag_b;
                it.flag_c = x->cfg.flag_c;
                items.push_back(it);
                // Which part of its page the last kept record starts in; later records overwrite
                // it. Records begin at byte 8 and take 4 bytes with humidity or 2 without, so
                // record 5 with humidity starts at byte 28.
                out->last_part =
                    static_cast<uint8_t>((8 + k * (p.humidity ? 4 : 2)) / RADIO_PAGE_PART_SIZE);
            }
        }
        out->items = nullptr;
        out->count = 0;
        if (!items.empty()) {
            // The throwing form of new on purpose: the catch below turns a failure here, or in the
            // vectors above, into the error code.
            out->items = new radio_lr_log_item_t[items.size()];
            std::copy(items.begin(), items.end(), out->items);
            out->count = static_cast<uint32_t>(items.size());
        }
    } catch (const std::bad_alloc &) {
        return k_lr_no_memory;
    }
    return 0;
}

// ---- searches by time ----------------------------------------------------------------------

// The long-range nodes tell where their ring stands in READ_ALL (the cached one will do): the
// pages used are the write page, the memory-full flag says the ring has wrapped. They relay and
// keep awake by themselves: a search wakes nobody.
int lr_search_start(zt529_ctx_t *ctx, uint16_t node, radio_search_t *s) {
    radio_read_all_lr_t r{};
    const int rc = lr_read_all(ctx, node, true, &r);
    *s = radio_search_t{&ctx->radio, node, {r.pages_used, r.flag19_7}, false, RADIO_WOR_BOTH, 0};
    // `s` is filled in even on failure, with zero pages, so callers must look at this code before
    // searching.
    return rc;
}

// Request 16: the page that holds the time; -1 when the memory is empty.
int lr_page_of_time(zt529_ctx_t *ctx, const zt516_node_time_t &in, int16_t &out) {
    radio_search_t s{};
    const int rc = lr_search_start(ctx, in.node, &s);
    return rc != 0 ? rc : radio_search_page_of_time(&s, in.time, &out);
}

// Request 7: the log records of a time range.
int lr_log_range(zt529_ctx_t *ctx, const zt529_range_t &in, zt529_log_t *out) {
    int rc = radio_log_begin(&ctx->radio, in.node, out);
    if (rc != 0) return rc;
    radio_search_t s{};
    rc = lr_search_start(ctx, in.node, &s);
    if (rc != 0) return rc;
    uint16_t first = 0, count = 0;
    rc = radio_search_range(&s, in.from, in.to, false, &first, &count);
    // No page covers the range: the log stays as radio_log_begin left it, and the result is
    // success.
    if (rc != 0 || count == 0) return rc;
    const uint32_t range[2] = {in.from, in.to};
    return lr_log_pages(ctx, in.node, first, count, -1, out, range);
}

// Clears the log memory, stopping a running logger first and starting it again afterwards.
int lr_clear_logger(zt529_ctx_t *ctx, const uint16_t &node, dev_driver_request_t *request) {
    lr_note(request, "Kasowanie pamięci rejestracji dla %s nr %u", node);
    radio_read_all_lr_t r{};
    // The cache is bypassed, since the decision to stop and restart rests on whether the logger
    // runs at this moment.
    int rc = lr_read_all(ctx, node, false, &r);
    if (rc != 0) return rc;
    if (r.flag19_0) return 0; // clearing blocked
    const bool runs = r.flag19_1;
    if (runs) {
        rc = lr_fixed(ctx, node, RADIO_CMD_STOP_LOGGER);
        if (rc != 0) return rc;
    }
    rc = lr_fixed(ctx, node, RADIO_CMD_CLEAR_LOGGER);
    // Restarted even if the clearing failed, so that a node which was recording is not left
    // stopped. The clearing's error has precedence; the restart's is reported only if clearing
    // succeeded.
    if (runs) {
        const int restart = lr_fixed(ctx, node, RADIO_CMD_START_LOGGER);
        if (rc == 0) rc = restart;
    }
    return rc;
}

// Request 4: the logger setting, the configuration, then the logger started or stopped as
// asked; the node is marked pending.
int lr_logger_settings(zt529_ctx_t *ctx, const zt529_logger_settings_t &in,
                       dev_driver_request_t *request) {
    radio_node_t *n = radio_node_get(&ctx->radio, in.node);
    if (n == nullptr) return k_lr_no_memory;
    lr_note(request, "Zapis ustawień pamięci rejestracji dla %s nr %u", in.node);
    int rc = radio_write_logger_setting(&ctx->radio, in.node, in.setting);
    if (rc == 0) rc = lr_set_cfg(ctx, request, in.node, &in.cfg);
    radio_read_all_lr_t r{};
    // Read anew after the settings are written, so that the switch below compares the wish with
    // the logger's present state and not with a cached one.
    if (rc == 0) rc = lr_read_all(ctx, in.node, false, &r);
    if (rc == 0) rc = radio_switch_logger(&ctx->radio, in.node, in.run, r.flag19_1);
    if (rc != 0) return rc;
    // Set only when every step succeeded. lr_rq_next_pending then reports the node until a full
    // read clears the mark.
    n->pending = true;
    return 0;
}

void lr_set_online(zt529_ctx_t *ctx, uint16_t node, bool online) {
    radio_node_t *n = radio_node_find(&ctx->radio, node);
    if (n != nullptr) n->online = online;
}

// Request 11: user text, configuration and READ_ALL; a failure of any marks the node offline.
int lr_full_read(zt529_ctx_t *ctx, const uint16_t &node, zt529_full_t *out) {
    radio_node_t *n = radio_node_get(&ctx->radio, node);
    zt529_node_t *x = lr_extra(ctx, node);
    if (n == nullptr || x == nullptr) return k_lr_no_memory;
    if (out == nullptr) return RADIO_E_INTERNAL;
    // Cleared before the reading, so a node that fails to answer is not offered as pending over
    // and over.
    n->pending = false;
    // Text and configuration may come from the cache; READ_ALL below is polled anew. So even with
    // both cached, success means the node has just answered.
    int rc = lr_get_text(ctx, node, &out->text);
    if (rc != 0) {
        out->text.valid = false;
        lr_set_online(ctx, node, false);
        return rc;
    }
    rc = lr_get_cfg(ctx, node, &out->cfg);
    if (rc != 0) {
        out->cfg.valid = false;
        lr_set_online(ctx, node, false);
        return rc;
    }
    rc = lr_read_all(ctx, node, false, &out->read_all);
    if (rc != 0) {
        lr_set_online(ctx, node, false);
        return rc;
    }
    // Changes the caller's copy only; the cached configuration keeps the byte read from the block.
    out->cfg.setting = out->read_all.p16;
    return 0;
}

// Request 33: the configuration and what READ_ALL says of the logger.
int lr_logger_summary(zt529_ctx_t *ctx, const uint16_t &node, zt529_summary_t *out) {
    if (out == nullptr) return RADIO_E_INTERNAL;
    int rc = lr_get_cfg(ctx, node, &out->cfg);
    if (rc != 0) return rc;
    radio_read_all_lr_t r{};
    // Polled anew, so that `running` describes the logger now and not up to 10 s ago.
    rc = lr_read_all(ctx, node, false, &r);
    if (rc != 0) return rc;
    out->cfg.setting = r.p16;
    out->node = node;
    out->running = r.flag19_1 || r.flag19_2;
    out->interval = r.interval;
    return 0;
}

// ---- descriptor ----------------------------------------------------------------------------

constexpr radio_line_t k_lr_line = {115200, k_lr_serial_prefix, k_lr_description, "115200/8/E/1/N"};

int zt529_init(void *context) {
    return radio_driver_init(lr_ctx(context), RADIO_FAMILY_ZT529);
}

int zt529_fini(void *context) {
    return radio_driver_fini(lr_ctx(context));
}

int zt529_open(void *context, const dev_driver_open_t *open) {
    return radio_base_open(&lr_ctx(context)->radio, open, &k_lr_line);
}

int zt529_close(void *context) {
    return modbus_close(lr_ctx(context)->radio.modbus);
}

// ---- the requests' handlers ----------------------------------------------------------------

int lr_rq_set_time(zt529_ctx_t *ctx, const zt516_node_time_t &in, dev_driver_request_t *r) {
    // Only -1 stands for the server's clock; a time before 2000 cannot be told to a node.
    const uint32_t t = in.time == 0xFFFFFFFFu ? sys_time_now() : in.time;
    // Checked before the subtraction below, which is unsigned and would turn an earlier time into
    // a huge one.
    if (t < RADIO_EPOCH_2000) return k_lr_bad_request;
    lr_note(r, "Zmiana czasu dla %s nr %u", in.node);
    uint8_t payload[8];
    // Nodes count from the start of 2000: a time one minute after it is sent as 60.
    const size_t n = radio_payload_set_time(payload, t - RADIO_EPOCH_2000);
    radio_answer_t a{};
    return radio_node_command(&ctx->radio, in.node, RADIO_CMD_SET_TIME, payload, n, false, &a);
}

int lr_rq_clear_errors(zt529_ctx_t *ctx, const uint16_t &node, dev_driver_request_t *r) {
    // The answer is not used; a node that fails this poll gets neither the note nor the clear
    // command.
    const int res = lr_read_all(ctx, node, false, nullptr);
    if (res != 0) return res;
    lr_note(r, "Kasowanie błędów dla %s nr %u", node);
    return lr_fixed(ctx, node, RADIO_CMD_CLEAR_ALARM);
}

int lr_rq_log_pages(zt529_ctx_t *ctx, const zt516_pages_t &in, zt529_log_t *out) {
    return lr_log_pages(ctx, in.node, in.first, in.count, in.hint, out);
}

int lr_rq_whole_log(zt529_ctx_t *ctx, const uint16_t &node, zt529_log_t *out) {
    // Items come in page order from page 0. Once the ring has wrapped, the oldest record need not
    // be the first, so callers must go by the items' times.
    return lr_log_pages(ctx, node, 0, RADIO_PAGES, -1, out);
}

int lr_rq_read_all(zt529_ctx_t *ctx, const uint16_t &node, radio_read_all_lr_t *out) {
    return lr_read_all(ctx, node, true, out);
}

int lr_rq_noise_scan(zt529_ctx_t *ctx, const zt516_noise_request_t &in, radio_noise_scan_t &out) {
    return radio_noise_scan(&ctx->radio, &in, k_lr_channels, &out);
}

int lr_rq_find_channel(zt529_ctx_t *ctx, const uint16_t &node, zt516_channel_found_t &out) {
    return radio_find_channel(&ctx->radio, node, RADIO_CMD_READ_ALL, k_lr_channels, &out);
}

int lr_rq_set_channel(zt529_ctx_t *ctx, const zt516_channel_change_t &in, dev_driver_request_t *r) {
    radio_ctx_t *rc = &ctx->radio;
    lr_note(r, "Zapis kanału dla %s nr %u", in.node);
    radio_iface_cfg_t cfg{};
    // Besides proving that the base station answers, this tells its current channel, which the
    // branches below fall back on or return to.
    int res = radio_iface_config(rc, &cfg);
    if (res != 0) return res;
    // Moves the base station alone. A channel above the maximum means no new choice: the current
    // one is written again.
    if (in.base_itself)
        return radio_iface_change_channel(rc, in.channel <= RADIO_CHANNEL_MAX ? in.channel
                                                                              : cfg.channel);
    if (in.channel > RADIO_CHANNEL_MAX) return k_lr_bad_request;
    uint8_t payload[2];
    radio_answer_t a{};
    // Fetches a node from another channel: with the base on 6 and the node on 12, the base goes to
    // 12, tells the node to use 6 and returns to 6.
    if (in.node_moves) {
        res = radio_iface_set_channel(rc, in.node_channel);
        if (res != 0) return res;
        const size_t n = radio_payload_set_canal(payload, cfg.channel);
        res = radio_node_command(rc, in.node, RADIO_CMD_SET_CANAL, payload, n, false, &a);
        (void)radio_iface_set_channel(rc, cfg.channel);
        // The command's result, not that of the move back, which is tried whether or not the node
        // answered.
        return res;
    }
    // Here the base stays where it is and only the node is sent to the new channel.
    const size_t n = radio_payload_set_canal(payload, in.channel);
    return radio_node_command(rc, in.node, RADIO_CMD_SET_CANAL, payload, n, false, &a);
}

int lr_rq_free_log(zt529_ctx_t *, zt529_log_t &log) {
    return radio_free_log(&log);
}

// Gives the first pending node in the list's order, or 0 when there is none. The mark is left set,
// so asking again gives the same node until a full read clears it.
int lr_rq_next_pending(zt529_ctx_t *ctx, uint16_t &out) {
    uint16_t found = 0;
    for (const auto &[a, n] : *ctx->radio.nodes)
        if (n.pending) {
            found = a;
            break;
        }
    out = found;
    return 0;
}

int lr_rq_simulator(zt529_ctx_t *ctx, const zt516_simulator_t &in, dev_driver_request_t *r) {
    lr_note(r, "Ustawienie trybu symulatora dla %s nr %u", in.node);
    uint8_t payload[8];
    const size_t n = radio_payload_simulator(payload, in.a, in.b, in.c);
    radio_answer_t a{};
    const int res = radio_node_command(&ctx->radio, in.node, RADIO_CMD_SET_SIMULATOR_DATA, payload,
                                       n, false, &a);
    // The pause follows an accepted command only and holds up the caller; a failure returns at
    // once.
    if (res == 0) sys_sleep(2000);
    return res;
}

using lr_rows = dev_requests<zt529_ctx_t>;

// Codes 3 and 10 have no row: 87, as they always were. The requests both drivers share are
// RADIO_SHARED_ROWS.
constexpr dev_request_row_t k_zt529_rows[] = {
    lr_rows::row<zt529_set_time_request, lr_rq_set_time>(),
    lr_rows::row<zt529_logger_settings_request, lr_logger_settings>(),
    lr_rows::row<zt529_clear_logger_request, lr_clear_logger>(),
    lr_rows::row<zt529_clear_errors_request, lr_rq_clear_errors>(),
    lr_rows::row<zt529_log_range_request, lr_log_range>(),
    lr_rows::row<zt529_log_ram_request, lr_log_ram>(),
    lr_rows::row<zt529_log_pages_request, lr_rq_log_pages>(),
    lr_rows::row<zt529_full_read_request, lr_full_read>(),
    lr_rows::row<zt529_read_all_request, lr_rq_read_all>(),
    lr_rows::row<zt529_get_user_text_request, lr_get_text>(),
    lr_rows::row<zt529_set_user_text_request, lr_set_text>(),
    lr_rows::row<zt529_noise_scan_request, lr_rq_noise_scan>(),
    lr_rows::row<zt529_page_of_time_request, lr_page_of_time>(),
    lr_rows::row<zt529_find_channel_request, lr_rq_find_channel>(),
    lr_rows::row<zt529_set_channel_request, lr_rq_set_channel>(),
    lr_rows::row<zt529_free_log_request, lr_rq_free_log>(),
    lr_rows::row<zt529_next_pending_request, lr_rq_next_pending>(),
    lr_rows::row<zt529_whole_log_request, lr_rq_whole_log>(),
    lr_rows::row<zt529_simulator_request, lr_rq_simulator>(),
    lr_rows::row<zt529_logger_summary_request, lr_logger_summary>(),
    RADIO_SHARED_ROWS(zt529),
};
// The rows tie each request code, with its record types, to a handler; a new request needs its
// kind in the header and a row here.
constexpr dev_request_table_t k_zt529_requests = dev_request_table("zt529", k_zt529_rows);

int zt529_call(void *context, dev_driver_request_t *request) {
    return radio_driver_call(&k_zt529_requests, lr_ctx(context), request);
}

} // namespace

bool dev_zt516lr_usb_match(const void *usb_device) {
    const auto *d = static_cast<const sys_usb_device_t *>(usb_device);
    if (d == nullptr) return false;
    auto empty_or = [](const char *text, const char *value) {
        // An empty descriptor string is accepted, so a device that reports no maker or product is
        // still recognised by its serial number.
        return text[0] == '\0' || std::strcmp(text, value) == 0;
    };
    return std::strncmp(d->serial_number, k_lr_serial_prefix, 7) == 0 &&
           empty_or(d->manufacturer, "TOVRAN") && empty_or(d->product, k_lr_description);
}

// Unpacks the payload into a local record and copies it out at the end, so a refused payload
// leaves `out` untouched. Derived values and the relay flag stay zero here; lr_read_all fills them
// in. Byte 22, bit 5 of byte 19 and bits 3 to 6 of byte 20 are not decoded.
int zt529_read_all_decode(const uint8_t *p, size_t length, uint8_t base_raw,
                          radio_read_all_lr_t *out) {
    // The lower bound is what allows bytes 0 to 26 to be read below without further checks.
    if (length < ZT529_PAYLOAD_MIN || length > ZT529_PAYLOAD_MAX) return k_lr_invalid;
    radio_read_all_lr_t r{};
    r.wake_mode = static_cast<uint8_t>(p[0] >> 6);
    r.p1_high = static_cast<uint8_t>(p[1] >> 6);
    r.p1_low = static_cast<uint8_t>(p[1] & 0x3F);
    r.p2_high = static_cast<uint8_t>(p[2] >> 4);
    r.p2_low = static_cast<uint8_t>(p[2] & 0x0F);
    r.identifier = lr_le16(p + 3);
    r.temperature = static_cast<int16_t>(lr_le16(p + 5));
    r.humidity = lr_le16(p + 7);
    r.pages_used = lr_le16(p + 9);
    r.records = p[11];
    // The clock is sent high byte first, unlike the other multi-byte fields of this payload.
    r.clock = radio_status_seconds_to_time((uint32_t{p[12]} << 24) | (uint32_t{p[13]} << 16) |
                                           (uint32_t{p[14]} << 8) | p[15]);
    r.p16 = p[16];
    r.interval = p[17];
    r.value_a = k_table_a[p[18] >> 4];
    r.value_b = k_table_b[p[18] & 0x0F];
    r.flag19_0 = p[19] & 1;
    r.flag19_1 = (p[19] >> 1) & 1;
    r.flag19_2 = (p[19] >> 2) & 1;
    r.flag19_3 = (p[19] >> 3) & 1;
    r.humidity_values = (p[19] >> 4) & 1;
    r.flag19_6 = (p[19] >> 6) & 1;
    r.flag19_7 = (p[19] >> 7) & 1;
    r.flag20_0 = p[20] & 1;
    r.flag20_1 = (p[20] >> 1) & 1;
    r.flag20_2 = (p[20] >> 2) & 1;
    r.flag20_7 = (p[20] >> 7) & 1;
    r.temperature_invalid = p[21] & 1;
    r.humidity_invalid = (p[21] >> 1) & 1;
    r.flag21_2 = (p[21] >> 2) & 1;
    r.flag21_3 = (p[21] >> 3) & 1;
    r.flag21_4 = (p[21] >> 4) & 1;
    r.flag21_5 = (p[21] >> 5) & 1;
    r.flag21_7 = (p[21] >> 7) & 1;
    // Either the node's own bit or a low value_b sets it: a low half of 5 in byte 18 gives 24 and
    // counts as low, 6 gives 25 and does not.
    r.low_battery = ((p[21] >> 6) & 1) || r.value_b < 25;
    r.node_signal = static_cast<int16_t>(radio_signal_dbm(p[23]));
    r.base_signal = static_cast<int16_t>(radio_signal_dbm(base_raw));
    r.newest_time =
        radio_status_minutes_to_time(p[24] | (uint32_t{p[25]} << 8) | (uint32_t{p[26]} << 16));
    // Values while a whole one lies inside the payload: pairs with humidity, else single values.
    const size_t step = r.humidity_values ? 4 : 2;
    const size_t max = r.humidity_values ? 4 : 8;
    // The values start at byte 27. A full 46-byte payload has 19 bytes left: four pairs with
    // humidity, or nine single values of which the limit keeps eight. A leftover partial value is
    // ignored.
    for (size_t at = ZT529_PAYLOAD_MIN; at + step <= length && r.value_count < max; at += step) {
        r.values[r.value_count] = static_cast<int16_t>(lr_le16(p + at));
        if (r.humidity_values) r.second[r.value_count] = static_cast<int16_t>(lr_le16(p + at + 2));
        ++r.value_count;
    }
    // Fill in thousandths. The page being written counts by its records, 30 to a page: 5 pages
    // used and 15 records give (4 * 1000 + 500) / 508 = 8. A wrapped ring is full whatever the
    // page count says.
    if (r.flag19_0 || r.pages_used == 0)
        r.memory_fill = 0;
    else if (r.flag19_7)
        r.memory_fill = 1000;
    else
        // A page count beyond the ring (a corrupt answer) reads as a full memory.
        r.memory_fill = static_cast<uint16_t>(std::min<uint32_t>(
            1000,
            ((uint32_t{r.pages_used} - 1) * 1000 + uint32_t{r.records} * 1000 / 30) / RADIO_PAGES));
    r.valid = true;
    *out = r;
    return 0;
}

// `items` must have room for 8 entries. The times are worked back from newest_time, since the
// values carry none of their own.
uint32_t zt529_ram_items(const radio_read_all_lr_t *r, const radio_lr_config_t *cfg,
                         radio_lr_log_item_t *items) {
    // The limit follows the arrays: `second` has 4 entries and `values` has 8, so the indexes
    // below stay inside them whatever value_count says.
    const uint32_t count = std::min<uint32_t>(r->value_count, r->humidity_values ? 4 : 8);
    for (uint32_t k = 0; k < count; ++k) {
        radio_lr_log_item_t &it = items[k];
        it = radio_lr_log_item_t{};
        // The values are newest first; the items oldest first.
        it.time = r->newest_time - (count - 1 - k) * uint32_t{r->interval} * 60u;
        // Walks the values backwards: of 3, item 0 takes value 2 and item 2 takes value 0.
        const uint32_t v = count - 1 - k;
        lr_item_values(&it, r->values[v], r->humidity_values,
                       r->humidity_values ? r->second[v] : 0);
        it.flag_a = cfg->flag_a;
        it.flag_b = cfg->flag_b;
        it.flag_c = cfg->flag_c;
    }
    return count;
}

const dev_driver_t zt529_driver = {
    VQX_CONTEXT(zt529_ctx_t),
    .init = zt529_init,
    .fini = zt529_fini,
    .open = zt529_open,
    .close = zt529_close,
    .call = zt529_call,
    .usb_match = dev_zt516lr_usb_match,
};
