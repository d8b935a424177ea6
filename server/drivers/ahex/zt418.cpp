// The ZT418 regulator driver (see zt418.h).
#include "ahex/zt418.h"

#include <cstdio>
#include <cstring>

#include "common/comm/comm.h"
#include "common/comm/serial_port.h"
#include "common/comm/usb_transport.h"
#include "common/comm/usb.h"
#include "common/convert.h"
#include "common/formula.h"
#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/time.h"

namespace {

// Talks to the regulator through a receive thread and one cache shared under cache_mutex. A
// request goes out through zt418_query; the thread decodes each incoming line into the cache and
// sets the event its query waits on, so callers take results from the cache, not from the query.
// Blocks marked valid are not asked for again until a write, a changed stamp or silence clears the
// mark. Open creates the events before the thread and close joins the thread before it destroys
// them. The mutex is not recursive, so helpers that lock it must not be called with it held.
sys_debug_category_t g_zt418_debug;
// The category number that zt418_open hands to the link as its trace target.
int g_zt418_category = sys_debug_trace_register(&g_zt418_debug, "zt418");

// Returned for a line that fails its checks, and for a write to a register without a known width.
constexpr int k_zt418_bad = SYS_ERROR_INVALID_DATA;
constexpr int k_zt418_param = SYS_ERROR_INVALID_PARAMETER;
// A firmware newer than the driver knows.
constexpr int k_zt418_newer = 0x20000007;
// Compared with "greater than": an identification exactly 60 s old is still used, one of 61 s is
// asked again.
constexpr uint32_t k_ident_max_age_s = 60;
// Measured from the last accepted line of any kind, so lines the regulator sends on its own also
// keep the cache alive.
constexpr uint32_t k_silence_s = 20;

// Used both to build the USB path and to match a found device, so the two cannot drift apart.
const char k_zt418_description[] = "Regulator ZT-418A, TOVRAN";
const char k_zt418_serial_prefix[] = "ZT-418A-";

// The codes the link is opened with; zt418_query looks its code up among them and refuses a kind
// of 0. The codes this driver sends with data are marked true, those it sends with an empty string
// false.
const ahex_kind_t k_zt418_kinds[] = {
    {"0202", false}, {"020A", false}, {"0211", true},  {"0212", true},  {"0230", true},
    {"0240", false}, {"0241", true},  {"0281", true},  {"0284", true},  {"0286", true},
    {"0287", true},  {"0288", false}, {"0289", false}, {"028A", false}, {"028B", false},
    {"028C", true},  {"028D", true},  {"0293", false}, {"0297", false}, {"029A", true},
    {"029B", true},  {"029C", true},  {"0501", false}, {"0502", false},
};

// Registers 106-127 in the block's order, and the order in which request 4 reads them.
const uint32_t k_block_regs[ZT418_REGS] = {106, 107, 108, 109, 110, 111, 112, 113, 114, 121, 115,
                                           122, 116, 123, 117, 124, 118, 125, 119, 126, 120, 127};
const uint32_t k_read_order[ZT418_REGS] = {106, 108, 110, 112, 114, 115, 116, 117, 118, 119, 120,
                                           107, 109, 111, 113, 121, 122, 123, 124, 125, 126, 127};
// Must hold exactly the registers of k_block_regs: zt418_regs_set searches that table for each
// entry without a bound, and an entry missing there would run past its end.
const uint32_t k_write_order[ZT418_REGS] = {106, 108, 110, 112, 114, 115, 116, 117, 118, 119, 120,
                                            107, 109, 111, 113, 121, 126, 127, 122, 123, 124, 125};
// Per-channel registers of the pairs block.
const uint32_t k_channel_regs[ZT418_CHANNEL_REGS] = {0, 1, 6, 7, 8, 32, 33, 34, 35, 36, 37, 38};

zt418_ctx_t *zt418_ctx_of(void *context) { return static_cast<zt418_ctx_t *>(context); }

// Decides which registers a 0286 answer may store. Registers 256-296 are the second channel's
// copies of 0-40 and are folded down first: 262 is checked as 6 and kept, 265 as 9 and dropped.
// The block 106-127 and register 176 exist once.
bool zt418_kept_register(uint32_t reg) {
    const uint32_t r = reg >= 256 && reg < 297 ? reg - 256 : reg;
    return r <= 1 || (r >= 6 && r <= 8) || (r >= 32 && r <= 40) || (reg >= 106 && reg <= 127) ||
           reg == 176;
}

// Later rules win: the model picks a variant, firmware 2.00-2.99 overrides it with 3, and a short
// identification line overrides both with 4. Model 2 with firmware 105 gives 1; the same model
// with firmware 200 gives 3.
uint8_t zt418_variant(uint16_t model, int32_t firmware, bool short_line) {
    uint8_t v = model == 0 ? 2 : model == 1 ? 0 : model == 2 ? 1 : 4;
    if (firmware >= 200 && firmware <= 299) v = 3;
    if (short_line) v = 4;
    return v;
}

// The low digit of b2 chooses between two encodings. Below 12 it is the month less one, and the
// high digit counts years from 2001: 2B gives December 2003.
void zt418_date_0502(uint32_t b1, uint32_t b2, zt418_status_t *s) {
    if ((b2 & 0x0F) < 12) {
        s->year = int16_t((b2 >> 4) + 2001);
        s->month = uint16_t((b2 & 0x0F) + 1);
        return;
    }
    // A low digit of 12-15 cannot be a month, so it marks a month count from January 2017. Its
    // bits are gathered from b2 bits 0-1, b2 bits 4-7 and b1 bits 2-5, lowest first. With b1 = 04
    // and b2 = 1D they give 1 + 4 + 64 = 69, which is 5 years and 9 months: October 2022.
    const uint32_t n = ((b2 >> 2) & 0x3C) | ((b1 & 0x3C) << 4) | (b2 & 3);
    s->year = int16_t(n / 12 + 2017);
    s->month = uint16_t(n % 12 + 1);
}

// Eight hex digits are the bit pattern of an IEEE single: 41480000 is 12.5.
double zt418_float(const ahex_answer_t *a, size_t i) {
    return conv_ieee_single_to_double(ahex_hex(a, i, 8));
}

// The channel index of a line the regulator sends on its own: 0 or 1, else -1.
int zt418_channel(const ahex_answer_t *a) {
    // The two digits are added, not read as a number: 00 gives 0, 01 gives 1, and 11 gives 2,
    // which is refused. The result indexes two-element arrays, so callers must check for -1 first.
    const uint32_t c = ahex_digit(a, 7) + ahex_digit(a, 8);
    return c <= 1 ? int(c) : -1;
}

// Clears validity marks only; the old values stay in place, so a reader has to look at the mark.
// The caller must hold cache_mutex. With keep_identified the identification survives, for the case
// where it has just been renewed.
void zt418_drop_cache(zt418_cache_t *c, bool keep_identified) {
    const uint8_t identified = c->ident.identified;
    c->ident.identified = 0;
    c->measure.valid = 0;
    c->status.valid0501 = 0;
    c->valid028a = 0;
    c->valid0293 = 0;
    c->state.valid = 0;
    if (keep_identified) c->ident.identified = identified;
}

// ---- receive thread

int zt418_rx_thread(void *arg) {
    auto *ctx = static_cast<zt418_ctx_t *>(arg);
    sys_thread_set_name("zt418_comm_rx_thread");
    for (;;) {
        // The stop request is looked at between lines without waiting: the read below is
        // what paces the loop, and a wait here would cap the lines read per second.
        int stop = 0;
        // A failing wait ends the thread as well, so a broken stop event cannot leave it running
        // with no way to stop it.
        if (sys_event_wait_with_timeout(&ctx->events[ZT418_EV_STOP], 0, &stop) != 0 || stop != 0) {
            break;
        }
        // The receiver keeps a partial line between reads: short reads lose nothing and let
        // close stop the thread at once.
        ahex_answer_t answer;
        // This timeout bounds how long a quiet link can delay the next look at the stop event, and
        // with it the join in zt418_close.
        const int r = ahex_read_answer(&ctx->link, &answer, ctx->rx_timeout_ms);
        if (r != 0) continue;
        int event = -1;
        {
            // Decoding holds the lock for the whole line, so a copy made under the same lock never
            // mixes values of two lines. It also gives a consistent last_requested, which
            // zt418_read_register writes under this lock.
            std::lock_guard<std::mutex> g(ctx->cache_mutex);
            // The result is not needed: a refused line leaves event at -1, and a request it should
            // have answered goes on waiting.
            zt418_decode_line(&ctx->cache, &answer, ctx->last_requested,
                              uint32_t(sys_tick_sec()), &event);
        }
        // Set only after the cache is written and the lock released: a caller woken by the event
        // finds its answer stored and can take the mutex at once.
        if (event >= 0) sys_event_set(&ctx->events[event]);
    }
    return 0;
}

// ---- queries

int zt418_query(zt418_ctx_t *ctx, const char *code, const char *data, int event) {
    // Kind 0 stands for a code the link does not know; nothing is sent for it.
    const uint8_t kind = ahex_kind_of(&ctx->link, code);
    if (kind == 0) return k_zt418_param;
    ahex_request_t request;
    int r = ahex_request_set(&request, kind, data);
    if (r != 0) return r;
    // A negative event passes a null pointer: the request is sent without an event to wait on, and
    // its answer shows up only in the cache.
    return ahex_query_async(&ctx->link, &request, event >= 0 ? &ctx->events[event] : nullptr);
}

// Always asks the regulator, whatever the cache holds.
int zt418_read_register(zt418_ctx_t *ctx, uint32_t reg) {
    {
        // Recorded before the request goes out, or a quick answer could be decoded against the
        // previous number and set no event. There is one slot, so register reads have to go one
        // after the other.
        std::lock_guard<std::mutex> g(ctx->cache_mutex);
        ctx->last_requested = reg;
    }
    char data[8];
    snprintf(data, sizeof data, "%04X", unsigned(reg & 0xFFFF));
    return zt418_query(ctx, "0286", data, ZT418_EV_REGISTER);
}

// The mark and the value are read under separate locks, so the pair is not one snapshot;
// zt418_copy_regs and zt418_copy_channel take both under a single lock.
bool zt418_reg_valid(zt418_ctx_t *ctx, uint32_t reg) {
    std::lock_guard<std::mutex> g(ctx->cache_mutex);
    return reg < ZT418_REG_SLOTS && ctx->cache.reg_valid[reg] != 0;
}

// Returns 0 both for a stored zero and for a number beyond the slots; ask zt418_reg_valid to tell
// whether the value counts.
int32_t zt418_reg_value(zt418_ctx_t *ctx, uint32_t reg) {
    std::lock_guard<std::mutex> g(ctx->cache_mutex);
    return reg < ZT418_REG_SLOTS ? ctx->cache.reg[reg] : 0;
}

// Makes the next zt418_read_if_invalid ask the regulator again. Writers call it because the cache
// takes register values only from 0286 answers, not from what was written.
void zt418_reg_invalidate(zt418_ctx_t *ctx, uint32_t reg) {
    std::lock_guard<std::mutex> g(ctx->cache_mutex);
    if (reg < ZT418_REG_SLOTS) ctx->cache.reg_valid[reg] = 0;
}

// A valid register costs no traffic. There is no age limit here: a register stays valid until
// something invalidates it.
int zt418_read_if_invalid(zt418_ctx_t *ctx, uint32_t reg) {
    return zt418_reg_valid(ctx, reg) ? 0 : zt418_read_register(ctx, reg);
}

// Writes one register by the method its variant needs. It leaves the cached value alone, so a
// caller that relies on the cache must invalidate the register afterwards.
int zt418_write_register(zt418_ctx_t *ctx, uint32_t reg, int64_t value, bool is_signed) {
    const unsigned width = zt418_register_width(reg);
    if (width == 0) return k_zt418_bad;
    // The upper limit is the unsigned one even for signed writes, so one byte takes -128 to 255
    // and two bytes -32768 to 65535. That lets a caller pass 65535 to register 295, which reads
    // back unsigned, through a signed write. The 64-bit type keeps the shift valid for a width of
    // 4.
    const int64_t max = (int64_t(1) << (8 * width)) - 1;
    const int64_t min = is_signed ? -(int64_t(1) << (8 * width - 1)) : 0;
    if (value < min || value > max) return k_zt418_param;
    // A negative value goes out as the two's complement of the register's width.
    const uint64_t raw = uint64_t(value) & uint64_t(max);
    // Copied out under the lock, which must be free again before the query: the receive thread
    // needs it to decode the answer.
    uint8_t variant = 0;
    {
        std::lock_guard<std::mutex> g(ctx->cache_mutex);
        variant = ctx->cache.ident.variant;
    }
    char data[24];
    if (variant == 3) {
        // Indexed by the width in bytes. Widths are 1, 2 or 4 here, since 0 was refused above and
        // zt418_register_width gives no 3, so the null entries are not reached.
        static const char *const k_codes[] = {nullptr, "029A", "029B", nullptr, "029C"};
        // Register number, then the value padded to two digits a byte: -2 in register 6, 4 bytes
        // wide, becomes 0006FFFFFFFE.
        snprintf(data, sizeof data, "%04X%0*llX", unsigned(reg & 0xFFFF), int(2 * width),
                 static_cast<unsigned long long>(raw));
        return zt418_query(ctx, k_codes[width], data, ZT418_EV_WRITE3);
    }
    // Other variants take one request per byte, highest byte first, each with its index. For -21
    // in register 6 the bytes are FF FF FF EB, and the last request carries 0006, 03, EB. A
    // failure stops the loop with the earlier bytes already sent.
    for (unsigned i = 0; i < width; i++) {
        const unsigned byte = unsigned(raw >> (8 * (width - 1 - i))) & 0xFF;
        snprintf(data, sizeof data, "%04X%02X%02X", unsigned(reg & 0xFFFF), i, byte);
        const int r = zt418_query(ctx, "0287", data, ZT418_EV_WRITE);
        if (r != 0) return r;
    }
    return 0;
}

// Renews the identification when it is missing, older than the limit or forced, and uses the
// renewal to notice a changed configuration.
int zt418_identify(zt418_ctx_t *ctx, bool force) {
    bool needed = force;
    bool was_identified = false;
    uint16_t stamp = 0;
    {
        std::lock_guard<std::mutex> g(ctx->cache_mutex);
        const zt418_ident_t &id = ctx->cache.ident;
        was_identified = id.identified != 0;
        // Kept aside before the query, because the answer overwrites the stamp in the cache and
        // there would be nothing left to compare.
        stamp = id.stamp;
        // Unsigned subtraction gives the right age even when the 32-bit second count has wrapped.
        if (!was_identified || uint32_t(sys_tick_sec()) - id.time > k_ident_max_age_s) {
            needed = true;
        }
    }
    if (!needed) return 0;
    const int r = zt418_query(ctx, "020A", "", ZT418_EV_IDENT);
    if (r != 0) return r;
    std::lock_guard<std::mutex> g(ctx->cache_mutex);
    // A changed configuration stamp makes every cached reading stale.
    if (was_identified && ctx->cache.ident.stamp != stamp) zt418_drop_cache(&ctx->cache, true);
    return 0;
}

// Whether the date still has to come from 0502: only after a 0501 that carried data, only once,
// and not for variant 3. Call it with cache_mutex held.
bool zt418_wants_0502(const zt418_cache_t &c) {
    return c.status.valid0502 == 0 && c.status.valid0501 != 0 && c.status.without_data == 0 &&
           c.ident.variant != 3;
}

// Asks 0501 first, since its answer decides whether 0502 is wanted. The order also matters for the
// date: both lines write year and month, and the later 0502 has to win.
int zt418_status(zt418_ctx_t *ctx) {
    bool valid = false;
    {
        std::lock_guard<std::mutex> g(ctx->cache_mutex);
        valid = ctx->cache.status.valid0501 != 0;
    }
    if (!valid) {
        const int r = zt418_query(ctx, "0501", "", ZT418_EV_0501);
        if (r != 0) return r;
    }
    bool wants = false;
    {
        std::lock_guard<std::mutex> g(ctx->cache_mutex);
        wants = zt418_wants_0502(ctx->cache);
    }
    return wants ? zt418_query(ctx, "0502", "", ZT418_EV_0502) : 0;
}

// Sends a request whose answer only reaches the cache, unless the block is valid.
int zt418_refresh(zt418_ctx_t *ctx, const char *code, const uint8_t *valid) {
    // The pointer must lead into the cache, because it is read under cache_mutex. Success with an
    // invalid block means only that the request was sent; callers have to check the copied valid
    // mark.
    bool is_valid = false;
    {
        std::lock_guard<std::mutex> g(ctx->cache_mutex);
        is_valid = *valid != 0;
    }
    return is_valid ? 0 : zt418_query(ctx, code, "", -1);
}

// Values go out in the order of k_block_regs, not by register number: index 9 is register 121.
// Entries not yet read are copied too, with their valid mark at 0.
void zt418_copy_regs(zt418_ctx_t *ctx, zt418_regs_t *out) {
    std::lock_guard<std::mutex> g(ctx->cache_mutex);
    for (unsigned i = 0; i < ZT418_REGS; i++) {
        out->values[i] = ctx->cache.reg[k_block_regs[i]];
        out->valid[i] = ctx->cache.reg_valid[k_block_regs[i]];
    }
}

// The second channel's registers lie 256 above the first's, so register 6 of channel 1 is slot
// 262. Registers 39 and 40 have their own arrays, indexed by channel first, unlike values.
void zt418_copy_channel(zt418_ctx_t *ctx, zt418_channel_regs_t *out) {
    std::lock_guard<std::mutex> g(ctx->cache_mutex);
    for (unsigned c = 0; c < 2; c++) {
        for (unsigned i = 0; i < ZT418_CHANNEL_REGS; i++) {
            out->values[i][c] = ctx->cache.reg[k_channel_regs[i] + 256 * c];
            out->valid[i][c] = ctx->cache.reg_valid[k_channel_regs[i] + 256 * c];
        }
        for (unsigned k = 0; k < 2; k++) {
            out->r39_40[c][k] = ctx->cache.reg[39 + k + 256 * c];
            out->valid39_40[c][k] = ctx->cache.reg_valid[39 + k + 256 * c];
        }
    }
}

// Reads what is missing of 14 registers per channel, 0-40 and then 256-296. After a failure the
// registers already read stay valid, so a repeated call goes on from there.
int zt418_read_channel_regs(zt418_ctx_t *ctx) {
    for (uint32_t c = 0; c < 2; c++) {
        for (uint32_t reg : {0u, 1u, 6u, 7u, 8u, 32u, 33u, 34u, 35u, 36u, 37u, 38u, 39u, 40u}) {
            const int r = zt418_read_if_invalid(ctx, reg + 256 * c);
            if (r != 0) return r;
        }
    }
    return 0;
}

// Brings the cache up to date with as few requests as possible and copies it out. On an error the
// record may be partly filled, so the caller must go by the result.
int zt418_poll(zt418_ctx_t *ctx, zt418_poll_t *out) {
    int r = zt418_identify(ctx, false);
    if (r != 0) return r;
    uint8_t variant = 0;
    {
        std::lock_guard<std::mutex> g(ctx->cache_mutex);
        out->ident = ctx->cache.ident;
        variant = out->ident.variant;
    }
    // Checked before any other request, so a regulator with unknown firmware is asked for nothing
    // beyond its identification.
    if (out->ident.firmware > zt418_firmware_limit(variant)) return k_zt418_newer;
    const bool v13 = variant == 1 || variant == 3;
    if (v13) {
        // Registers 106 and 107 have to be cached before 0501 is asked: decoding that line takes
        // sp1 and sp2 from them for variants 1 and 3, and counts a register not yet read as 0.
        for (uint32_t reg : {106u, 107u}) {
            if ((r = zt418_read_if_invalid(ctx, reg)) != 0) return r;
        }
    }
    if ((r = zt418_status(ctx)) != 0) return r;
    // Only sent, as is 0297 below: on a first poll the measurement may still be marked invalid,
    // and a later poll delivers it.
    if ((r = zt418_refresh(ctx, "0202", &ctx->cache.measure.valid)) != 0) return r;
    if (v13 && (r = zt418_refresh(ctx, "0297", &ctx->cache.state.valid)) != 0) return r;
    if (v13) {
        for (uint32_t reg : {114u, 121u, 106u, 107u}) {
            if ((r = zt418_read_if_invalid(ctx, reg)) != 0) return r;
        }
    }
    if (variant == 2 && (r = zt418_read_channel_regs(ctx)) != 0) return r;
    // Both copies lock the mutex themselves, so they have to come before the guard below.
    zt418_copy_regs(ctx, &out->regs);
    zt418_copy_channel(ctx, &out->channel);
    std::lock_guard<std::mutex> g(ctx->cache_mutex);
    out->status = ctx->cache.status;
    out->measure = ctx->cache.measure;
    out->state = ctx->cache.state;
    out->b0289 = ctx->cache.b0289;
    out->b0288 = ctx->cache.b0288;
    out->b028b = ctx->cache.b028b;
    // Tested after the queries, whose answers count as life too. The check matters most when
    // everything was cached and the poll asked nothing, as old values would otherwise be returned
    // for ever.
    if (uint32_t(sys_tick_sec()) - ctx->cache.last_line > k_silence_s) {
        // The regulator has gone quiet: what the cache holds is no longer its state.
        zt418_drop_cache(&ctx->cache, false);
        return SYS_ERROR_TIMEOUT;
    }
    return 0;
}

// Runs when the device is opened and turns the short configured path into the full one, falling
// back to the device's own path when none is given.
int zt418_usb_open_hook(comm_device_t *dev, const char *path, void *) {
    const std::string target = zt418_usb_path(path != nullptr ? path : dev->path);
    return comm_device_open(dev, target.c_str(), 0);
}

// ---- descriptor operations

int zt418_open(void *context, const dev_driver_open_t *open) {
    zt418_ctx_t *ctx = zt418_ctx_of(context);
    if (ctx == nullptr || open == nullptr || open->comm == nullptr) return SYS_E_INTERNAL;
    ahex_link_open(&ctx->link, open->comm, k_zt418_kinds,
                   sizeof k_zt418_kinds / sizeof k_zt418_kinds[0]);
    ctx->link.attempts = 3;
    ctx->link.timeout_ms = 6000;
    ctx->link.pause_ms = 3000;
    ctx->link.trace = g_zt418_category;
    ctx->link.trace_name = "zt418";
    ctx->link.trace_style = ahex_trace_style::brief;
    // Installed only for "usb:" paths, whose line settings are part of the built path; other paths
    // get the serial defaults instead.
    if (open->path != nullptr && strncmp(open->path, "usb:", 4) == 0) {
        comm_device_set_open_handler(open->comm, zt418_usb_open_hook, nullptr);
    } else {
        serial_settings_t line{9600, 3, 0, 0, 1};
        comm_device_control(open->comm, COMM_CTL_SERIAL_DEFAULTS, sizeof line, &line);
    }
    // Events outlive a repeated open, so they are made once. If one cannot be created, those
    // before it are destroyed again and events_made stays false, which lets a later open start
    // afresh.
    if (!ctx->events_made) {
        for (unsigned i = 0; i < ZT418_EV_COUNT; i++) {
            sys_event_init(&ctx->events[i]);
            const int r = sys_event_create(&ctx->events[i], 0, 0, nullptr);
            if (r != 0) {
                for (unsigned k = 0; k < i; k++) sys_event_destroy(&ctx->events[k]);
                return r;
            }
        }
        ctx->events_made = true;
    }
    // A second open finds the thread running and must not start another, as two readers would
    // share one receiver. The events exist by now, which the thread needs from its first step.
    if (ctx->thread_running) return 0;
    sys_thread_init(&ctx->thread);
    const int r = sys_thread_create(&ctx->thread, zt418_rx_thread, ctx, 1);
    if (r == 0) ctx->thread_running = true;
    return r;
}

// Can be called repeatedly and after a failed open: each part is undone only if its flag says it
// was made.
int zt418_close(void *context) {
    zt418_ctx_t *ctx = zt418_ctx_of(context);
    if (ctx == nullptr) return 0;
    if (ctx->thread_running) {
        sys_event_set(&ctx->events[ZT418_EV_STOP]);
        // The join must come before the events are destroyed, since the thread still tests and
        // sets them until it returns.
        sys_thread_join(&ctx->thread, nullptr);
        sys_thread_close(&ctx->thread);
        ctx->thread_running = false;
    }
    if (ctx->events_made) {
        for (unsigned i = 0; i < ZT418_EV_COUNT; i++) sys_event_destroy(&ctx->events[i]);
        ctx->events_made = false;
    }
    return 0;
}

// ---- the requests ----

int zt418_info(zt418_ctx_t *ctx, zt418_ident_t &out) {
    bool identified = false;
    {
        std::lock_guard<std::mutex> g(ctx->cache_mutex);
        identified = ctx->cache.ident.identified != 0;
    }
    int r = 0;
    if (!identified && (r = zt418_query(ctx, "020A", "", ZT418_EV_IDENT)) != 0) return r;
    std::lock_guard<std::mutex> g(ctx->cache_mutex);
    out = ctx->cache.ident;
    return 0;
}

int zt418_status_read(zt418_ctx_t *ctx, zt418_status_t &out) {
    int r = zt418_status(ctx);
    if (r != 0) return r;
    std::lock_guard<std::mutex> g(ctx->cache_mutex);
    out = ctx->cache.status;
    return 0;
}

// The first call usually returns before the answer has arrived, with valid at 0; the caller asks
// again to get the values.
int zt418_measure(zt418_ctx_t *ctx, zt418_measure_t &out) {
    int r = zt418_refresh(ctx, "0202", &ctx->cache.measure.valid);
    if (r != 0) return r;
    std::lock_guard<std::mutex> g(ctx->cache_mutex);
    out = ctx->cache.measure;
    return 0;
}

// Reads only the registers not yet valid, so after a complete read the call is answered from the
// cache alone.
int zt418_regs_get(zt418_ctx_t *ctx, zt418_regs_t &out) {
    for (uint32_t reg : k_read_order) {
        int r = zt418_read_if_invalid(ctx, reg);
        if (r != 0) return r;
    }
    zt418_copy_regs(ctx, &out);
    return 0;
}

int zt418_regs_set(zt418_ctx_t *ctx, const zt418_regs_t &regs) {
    for (uint32_t reg : k_write_order) {
        // Finds where the register sits in the caller's block, whose order differs from the write
        // order: register 121 is written sixteenth but lies at index 9.
        unsigned i = 0;
        while (k_block_regs[i] != reg) i++;
        // Skips a register already known to hold the value. The valid mark is needed because an
        // unread register reports 0 and would match a wanted 0.
        if (zt418_reg_value(ctx, reg) == regs.values[i] && zt418_reg_valid(ctx, reg)) continue;
        int r = zt418_write_register(ctx, reg, regs.values[i], true);
        if (r != 0) return r;
    }
    // The whole block is marked for reading again, so the next read shows what the regulator
    // really kept.
    for (uint32_t reg : k_block_regs) zt418_reg_invalidate(ctx, reg);
    return 0;
}

int zt418_channel_get(zt418_ctx_t *ctx, zt418_channel_regs_t &out) {
    int r = zt418_read_channel_regs(ctx);
    if (r != 0) return r;
    zt418_copy_channel(ctx, &out);
    return 0;
}

// Writes registers 32-37, 39 and 40 of both channels. The other fields of the record are ignored:
// set points, PID values and register 38 have requests of their own.
int zt418_channel_set(zt418_ctx_t *ctx, const zt418_channel_regs_t &regs) {
    for (uint32_t c = 0; c < 2; c++) {
        for (unsigned i = 5; i <= 10; i++) { // registers 32-37
            int r = zt418_write_register(ctx, k_channel_regs[i] + 256 * c, regs.values[i][c], true);
            if (r != 0) return r;
        }
        for (unsigned k = 0; k < 2; k++) {
            int r = zt418_write_register(ctx, 39 + k + 256 * c, regs.r39_40[c][k], true);
            if (r != 0) return r;
        }
    }
    for (uint32_t c = 0; c < 2; c++) {
        for (uint32_t reg : {32u, 33u, 34u, 35u, 36u, 37u, 39u, 40u}) {
            zt418_reg_invalidate(ctx, reg + 256 * c);
        }
    }
    return 0;
}

// Set points are registers 0 and 256, but they have no write width and go out through codes of
// their own, one per channel, as 32-bit two's complement: -300 is FFFFFED4.
int zt418_setpoints_set(zt418_ctx_t *ctx, const zt418_setpoints_t &sp) {
    for (uint32_t c = 0; c < 2; c++) {
        if (zt418_reg_valid(ctx, 256 * c) && zt418_reg_value(ctx, 256 * c) == sp[c]) continue;
        char data[12];
        snprintf(data, sizeof data, "%08X", unsigned(sp[c]));
        int r = zt418_query(ctx, c == 0 ? "0281" : "028C", data,
                            c == 0 ? ZT418_EV_SETPOINT1 : ZT418_EV_SETPOINT2);
        if (r != 0) return r;
        // The guard ends with each pass of the loop. It must, because the next pass locks the same
        // mutex in zt418_reg_valid. Both cached forms of the set point are dropped, the 028B block
        // and the register.
        std::lock_guard<std::mutex> g(ctx->cache_mutex);
        ctx->cache.b028b.valid[c] = 0;
        ctx->cache.reg_valid[256 * c] = 0;
    }
    return 0;
}

// Register 38 is written for both channels before either output value is sent.
int zt418_outputs_set(zt418_ctx_t *ctx, const zt418_outputs_t &o) {
    for (uint32_t c = 0; c < 2; c++) {
        const uint32_t reg = 38 + 256 * c;
        if (!(zt418_reg_valid(ctx, reg) && zt418_reg_value(ctx, reg) == o.r38[c])) {
            int r = zt418_write_register(ctx, reg, o.r38[c], false);
            if (r != 0) return r;
            zt418_reg_invalidate(ctx, reg);
        }
    }
    for (uint32_t c = 0; c < 2; c++) {
        double cached = 0;
        {
            std::lock_guard<std::mutex> g(ctx->cache_mutex);
            cached = ctx->cache.b0288.values[2][c];
        }
        if (double_equal(cached, o.output[c])) continue;
        char data[12];
        // Sent as the bits of an IEEE single: -3.25 becomes C0500000.
        snprintf(data, sizeof data, "%08X", unsigned(conv_double_to_ieee_single(o.output[c])));
        int r = zt418_query(ctx, c == 0 ? "0284" : "028D", data,
                            c == 0 ? ZT418_EV_OUTPUT1 : ZT418_EV_OUTPUT2);
        if (r != 0) return r;
        std::lock_guard<std::mutex> g(ctx->cache_mutex);
        ctx->cache.b0288.valid[c] = 0;
    }
    return 0;
}

// Writes registers 1, 6, 7 and 8 of each channel without comparing them to the cache. Each is
// invalidated right after its write, so a later failure leaves no old value marked valid.
int zt418_pid_set(zt418_ctx_t *ctx, const zt418_channel_regs_t &regs) {
    for (uint32_t c = 0; c < 2; c++) {
        for (unsigned i = 1; i <= 4; i++) { // registers 1, 6, 7, 8
            int r = zt418_write_register(ctx, k_channel_regs[i] + 256 * c, regs.values[i][c], true);
            if (r != 0) return r;
            zt418_reg_invalidate(ctx, k_channel_regs[i] + 256 * c);
        }
    }
    return 0;
}

// Like the measurement, possibly copied before the answer has arrived; valid tells.
int zt418_state(zt418_ctx_t *ctx, zt418_state_t &out) {
    int r = zt418_refresh(ctx, "0297", &ctx->cache.state.valid);
    if (r != 0) return r;
    std::lock_guard<std::mutex> g(ctx->cache_mutex);
    out = ctx->cache.state;
    return 0;
}

int zt418_switch(zt418_ctx_t *ctx, const uint8_t &on) {
    return zt418_query(ctx, "0230", on != 0 ? "0041" : "0000", ZT418_EV_SWITCH);
}

int zt418_poll_read(zt418_ctx_t *ctx, zt418_poll_t &out) {
    return zt418_poll(ctx, &out);
}

// Asks every time; the cached pressure has no valid mark and only carries the answer from the
// receive thread to this call.
int zt418_pressure_get(zt418_ctx_t *ctx, uint16_t &out) {
    int r = zt418_query(ctx, "0240", "", ZT418_EV_PRESSURE_GET);
    if (r != 0) return r;
    std::lock_guard<std::mutex> g(ctx->cache_mutex);
    out = ctx->cache.pressure;
    return 0;
}

int zt418_pressure_set(zt418_ctx_t *ctx, const uint16_t &hpa) {
    // The register holds (p - 690) / 2 in 16 bits: 690 hPa and up.
    if (hpa < 690) return k_zt418_param;
    char data[8];
    // The division drops an odd hPa: 1013 becomes 323 / 2 = 161, sent as 00A1, and reads back as 2
    // * 161 + 690 = 1012.
    snprintf(data, sizeof data, "%04X", unsigned((hpa - 690) / 2));
    return zt418_query(ctx, "0241", data, ZT418_EV_PRESSURE_SET);
}

// Always reads from the regulator, which is why zt418_r176_set need not invalidate the cached
// value.
int zt418_r176_get(zt418_ctx_t *ctx, uint16_t &out) {
    int r = zt418_read_register(ctx, 176);
    if (r != 0) return r;
    out = uint16_t(zt418_reg_value(ctx, 176));
    return 0;
}

// Register 176 is one byte wide and written unsigned, so 255 is the largest value; 256 is refused
// before anything is sent.
int zt418_r176_set(zt418_ctx_t *ctx, const uint16_t &value) {
    return zt418_write_register(ctx, 176, value, false);
}

using zt418_rows = dev_requests<zt418_ctx_t>;
// Ties each request kind to its function. A new request needs its row here, or zt418_call cannot
// reach it.
constexpr dev_request_row_t zt418_request_rows[] = {
    zt418_rows::row<zt418_info_request, zt418_info>(),
    zt418_rows::row<zt418_status_request, zt418_status_read>(),
    zt418_rows::row<zt418_measure_request, zt418_measure>(),
    zt418_rows::row<zt418_regs_get_request, zt418_regs_get>(),
    zt418_rows::row<zt418_regs_set_request, zt418_regs_set>(),
    zt418_rows::row<zt418_channel_get_request, zt418_channel_get>(),
    zt418_rows::row<zt418_channel_set_request, zt418_channel_set>(),
    zt418_rows::row<zt418_setpoints_set_request, zt418_setpoints_set>(),
    zt418_rows::row<zt418_outputs_set_request, zt418_outputs_set>(),
    zt418_rows::row<zt418_pid_set_request, zt418_pid_set>(),
    zt418_rows::row<zt418_state_request, zt418_state>(),
    zt418_rows::row<zt418_switch_request, zt418_switch>(),
    zt418_rows::row<zt418_poll_request, zt418_poll_read>(),
    zt418_rows::row<zt418_pressure_get_request, zt418_pressure_get>(),
    zt418_rows::row<zt418_pressure_set_request, zt418_pressure_set>(),
    zt418_rows::row<zt418_r176_get_request, zt418_r176_get>(),
    zt418_rows::row<zt418_r176_set_request, zt418_r176_set>(),
};
constexpr dev_request_table_t zt418_requests = dev_request_table("zt418", zt418_request_rows);

int zt418_call(void *context, dev_driver_request_t *request) {
    zt418_ctx_t *ctx = zt418_ctx_of(context);
    if (ctx == nullptr || request == nullptr) return k_zt418_param;
    // Set on the link for each call, so the callback and user value of the previous request do not
    // carry over.
    ctx->link.callback = request->callback;
    ctx->link.user = request->user;
    return dev_request_call(&zt418_requests, ctx, request);
}

bool zt418_usb_match(const void *device) {
    const auto *d = static_cast<const sys_usb_device_t *>(device);
    return d != nullptr && zt418_usb_match_record(d->manufacturer, d->product, d->serial_number);
}

} // namespace

// Stops the thread before the members it works on are destroyed, also when the owner did not call
// close.
zt418_ctx_t::~zt418_ctx_t() { zt418_close(this); }

// Width in bytes of a writable register, or 0 for one that zt418_write_register must refuse.
// Second-channel numbers are folded down by 256, so 264 is looked up as 8 and gives 4; 295 is
// listed by itself. Register 0 gives 0 because set points are written by other codes.
unsigned zt418_register_width(uint32_t reg) {
    const uint32_t r = reg >= 256 && reg != 295 ? reg - 256 : reg;
    if (r == 1 || r == 39 || (r >= 114 && r <= 127)) return 2;
    if (r >= 6 && r <= 8) return 4;
    if ((r >= 32 && r <= 35) || r == 37 || r == 295) return 2;
    if (r == 36 || r == 38 || r == 40 || (r >= 106 && r <= 113) || r == 176) return 1;
    return 0;
}

// Highest firmware the poll accepts, as major * 100 + minor: 1.06 on variant 1 is 106, above 105,
// and is refused. Variants 0 and 4 share the default.
int32_t zt418_firmware_limit(uint8_t variant) {
    switch (variant) {
    case 1: return 105;
    case 2: return 108;
    case 3: return 202;
    default: return 101;
    }
}

// Only "usb:" paths are completed: "usb:12" gets the serial number ZT-418A-00012, while
// "serial:COM1" comes back unchanged.
std::string zt418_usb_path(const char *configured) {
    return usb_ftdi_instrument_path(configured, k_zt418_serial_prefix, k_zt418_description,
                                    "9600/8/N/1/N");
}

// The serial number decides and must begin with all 8 characters of the prefix, so ZT-418-00012
// does not match. Manufacturer and product may be null or empty, but when present they must be
// equal to the expected text.
bool zt418_usb_match_record(const char *manufacturer, const char *product, const char *serial) {
    auto empty_or = [](const char *text, const char *value) {
        return text == nullptr || text[0] == '\0' || strcmp(text, value) == 0;
    };
    return serial != nullptr && strncmp(serial, k_zt418_serial_prefix, 8) == 0 &&
           empty_or(manufacturer, "TOVRAN") && empty_or(product, k_zt418_description);
}

int zt418_decode_line(zt418_cache_t *c, const ahex_answer_t *a, uint32_t last_requested,
                      uint32_t now, int *event) {
    *event = -1;
    // Fields are found by fixed position in the text, so each branch checks the length before it
    // relies on them. A refused line sets no event and does not renew last_line.
    const std::string code(a->text, 4);
    const size_t n = a->length;
    // One bit of the hex digit at a position, bit 0 being the lowest: digit 9 has bits 0 and 3
    // set.
    auto bit = [&](size_t i, unsigned b) { return uint8_t((ahex_digit(a, i) >> b) & 1); };
    // Each accepted line renews last_line, also one that completes no request and passes -1.
    auto accept = [&](int ev) {
        *event = ev;
        c->last_line = now;
        return 0;
    };
    if (n < 7 || !ahex_echo_ok(a, code.c_str())) return k_zt418_bad;

    if (code == "020A") {
        if (n < 25 || strncmp(a->text, "020A00:0418:", 12) != 0) return k_zt418_bad;
        zt418_ident_t &id = c->ident;
        // Traced with 020A00:0418:020105:0000001:ABCD:8019, 36 characters long and so full: model
        // 02, firmware 01 and 05 giving 105, stamp ABCD, and 8019 holding the flags at 32-35. A
        // shorter line has no stamp or flags, which are then 0, and makes the variant 4.
        const bool full = n >= 36;
        id.option = bit(25, 0);
        id.flag32_3 = full ? bit(32, 3) : 0;
        for (unsigned b = 0; b < 3; b++) id.flag35[b] = full ? bit(35, b) : 0;
        id.flag35_3 = full ? bit(35, 3) : 0;
        id.flag34_0 = full ? bit(34, 0) : 0;
        id.stamp = full ? uint16_t(ahex_hex(a, 27, 4)) : 0;
        id.model = uint16_t(ahex_hex(a, 12, 2));
        id.firmware = int32_t(ahex_hex(a, 14, 2) * 100 + ahex_hex(a, 16, 2));
        id.variant = zt418_variant(id.model, id.firmware, !full);
        if (!full || id.flag35_3 == 0) id.no_flag35_3 = 1;
        if (!full || id.flag34_0 == 0) id.no_flag34_0 = 1;
        id.time = now;
        id.identified = 1;
        return accept(ZT418_EV_IDENT);
    }
    if (code == "0202") {
        if (n < 51) return k_zt418_bad;
        zt418_measure_t &m = c->measure;
        m.t1 = ahex_signed(a, 12, 8);
        m.t2 = ahex_signed(a, 21, 8);
        // Subtracted in 64 bits, because the difference of two 32-bit readings can overflow: 1234
        // - (-200) = 1434 is harmless, the extremes are not.
        m.diff = int32_t(int64_t(m.t1) - m.t2);
        m.rh = ahex_hex(a, 30, 4);
        m.error1 = bit(10, 0);
        m.error2 = bit(9, 1);
        m.error_diff = m.error1 | m.error2;
        m.error_rh = bit(10, 1);
        m.valid = 1;
        // No event, because 0202 is sent without waiting for it.
        return accept(-1);
    }
    if (code == "0501") {
        if (n < 9) return k_zt418_bad;
        zt418_status_t &s = c->status;
        if (bit(8, 0) != 0) {
            // No data: the request is left to time out, and the line does not count as life.
            s.without_data = 1;
            s.t1 = s.t2 = s.diff = s.rh = s.sp1 = s.sp2 = 0;
            return 0;
        }
        s.with_data = 1;
        // Longer lines carry more: the bits from 14 characters on, the kind, module and date from
        // 28. What a short line lacks is set to 0 so that nothing older remains.
        const bool bits_known = n >= 14;
        for (unsigned b = 0; b < 4; b++) s.bits10[b] = bits_known ? bit(10, b) : 0;
        s.bit13_2 = bits_known ? bit(13, 2) : 0;
        s.bit13_0 = bits_known ? bit(13, 0) : 0;
        const bool dated = n >= 28;
        s.kind = dated ? uint16_t(ahex_hex(a, 15, 2)) : 0;
        s.module = dated ? uint16_t(ahex_hex(a, 18, 4)) : 0;
        s.year = dated ? int16_t(ahex_digit(a, 26) + 2001) : 0;
        s.month = dated ? uint16_t(ahex_digit(a, 27) + 1) : 0;
        const uint8_t v = c->ident.variant;
        s.t1 = s.bits10[0];
        s.t2 = s.bits10[1];
        // A difference needs both readings, so it is there only when t1 and t2 are.
        s.diff = s.t1 & s.t2;
        s.rh = v >= 1 && v <= 4 ? s.bit13_2 : 1;
        if (v == 1 || v == 3) {
            // Taken from the register cache at the moment the line arrives; a later change of
            // register 106 or 107 does not update the status.
            s.sp1 = c->reg_valid[106] != 0 && c->reg[106] != 0;
            s.sp2 = c->reg_valid[107] != 0 && c->reg[107] != 0;
        } else {
            s.sp1 = s.sp2 = (v == 2 || v == 4) ? 1 : 0;
        }
        s.valid0501 = 1;
        return accept(ZT418_EV_0501);
    }
    if (code == "0502") {
        // The date's bytes end at index 53: a shorter line does not hold them.
        if (n < 54) return k_zt418_bad;
        zt418_date_0502(ahex_hex(a, 49, 2), ahex_hex(a, 52, 2), &c->status);
        c->status.valid0502 = 1;
        return accept(ZT418_EV_0502);
    }
    if (code == "0286") {
        if (n < 18 || bit(13, 0) != 0 || bit(15, 2) != 0) return k_zt418_bad;
        // In 82 the first digit's bit 3 marks a signed value and the second digit gives 2 bytes.
        // EC78 is then -5000; with 02 the same digits are 60536. A byte count of 0 is taken as 1.
        const bool is_signed = bit(15, 3) != 0;
        unsigned bytes = ahex_digit(a, 16) & 7;
        if (bytes == 0) bytes = 1;
        // A register is at most 32 bits wide.
        if (bytes > 4 || n < 18 + 2 * bytes) return k_zt418_bad;
        const uint32_t reg = ahex_hex(a, 7, 4);
        const uint32_t raw = ahex_hex(a, 18, 2 * bytes);
        const int32_t value = is_signed ? conv_sign_extend(raw, 8 * bytes) : int32_t(raw);
        // The slot check guards the arrays, since the number comes from the line. A register
        // outside the kept ones still completes its request, but its value is not stored.
        if (reg < ZT418_REG_SLOTS && zt418_kept_register(reg)) {
            c->reg[reg] = value;
            c->reg_valid[reg] = 1;
        }
        // An answer for another register is stored all the same, but must not wake the caller, who
        // would then read a register that has not arrived.
        return accept(reg == last_requested ? int(ZT418_EV_REGISTER) : -1);
    }
    if (code == "0287") {
        if (n < 20 || bit(19, 0) != 0) return k_zt418_bad;
        return accept(ZT418_EV_WRITE);
    }
    if (code == "029A" || code == "029B" || code == "029C") {
        if (n < 16 || bit(13, 0) != 0) return k_zt418_bad;
        return accept(ZT418_EV_WRITE3);
    }
    if (code == "0240") {
        if (n < 14 || bit(8, 0) != 0) return k_zt418_bad;
        // The reverse of zt418_pressure_set: 00A1 is 161 and gives 1012 hPa.
        c->pressure = uint16_t(2 * ahex_hex(a, 10, 4) + 690);
        return accept(ZT418_EV_PRESSURE_GET);
    }
    if (code == "0241") {
        if (n < 14 || bit(13, 0) != 0) return k_zt418_bad;
        return accept(ZT418_EV_PRESSURE_SET);
    }
    // These five answers bring nothing to keep: the length and echo checks above are enough to
    // complete the request.
    if (code == "0230") return accept(ZT418_EV_SWITCH);
    if (code == "0281") return accept(ZT418_EV_SETPOINT1);
    if (code == "0284") return accept(ZT418_EV_OUTPUT1);
    if (code == "028C") return accept(ZT418_EV_SETPOINT2);
    if (code == "028D") return accept(ZT418_EV_OUTPUT2);
    if (code == "0297") {
        if (n < 12) return k_zt418_bad;
        for (unsigned b = 0; b < 4; b++) c->state.bits[b] = bit(8, b);
        c->state.bit7_0 = bit(7, 0);
        c->state.valid = 1;
        return accept(-1);
    }
    if (code == "028A" || code == "0293") {
        if (n < 30) return k_zt418_bad;
        if (code == "028A") {
            c->b028a[0] = ahex_hex(a, 7, 8);
            c->b028a[1] = ahex_hex(a, 16, 8);
            c->b028a[2] = ahex_hex(a, 25, 2);
            c->b028a[3] = ahex_hex(a, 28, 2);
            c->valid028a = 1;
        } else {
            c->b0293[0] = ahex_hex(a, 7, 2);
            c->b0293[1] = ahex_hex(a, 10, 2);
            c->b0293[2] = ahex_hex(a, 13, 8);
            c->b0293[3] = ahex_hex(a, 22, 8);
            c->valid0293 = 1;
        }
        return accept(-1);
    }
    // Worked out for all codes that get this far; the three channel blocks below refuse -1 before
    // they index with it.
    const int ch = zt418_channel(a);
    if (code == "0288") {
        if (n < 89 || bit(11, 0) != 0 || ch < 0) return k_zt418_bad;
        zt418_0288_t &b = c->b0288;
        b.flag[ch] = bit(11, 1);
        // Eight values of 8 digits and a separator each, at 13, 22 and so on up to 76. The last
        // ends at 83, which puts the word at 85-88 and makes 89 the shortest whole line.
        for (unsigned k = 0; k < 8; k++) b.values[k][ch] = zt418_float(a, 13 + 9 * k);
        b.word[ch] = ahex_hex(a, 85, 4);
        b.valid[ch] = 1;
        return accept(-1);
    }
    if (code == "0289") {
        if (n < 49 || ch < 0) return k_zt418_bad;
        zt418_0289_t &b = c->b0289;
        b.value[ch] = zt418_float(a, 10);
        b.a[ch] = ahex_hex(a, 19, 8);
        b.b[ch] = ahex_hex(a, 28, 8);
        b.f0[ch] = bit(40, 0);
        b.f1[ch] = bit(40, 1);
        b.digit38[ch] = ahex_digit(a, 38);
        b.word[ch] = ahex_hex(a, 42, 4);
        b.valid[ch] = 1;
        return accept(-1);
    }
    if (code == "028B") {
        if (n < 12 || ch < 0) return k_zt418_bad;
        zt418_028b_t &b = c->b028b;
        const uint8_t unavailable = bit(11, 0);
        // An unavailable set point may come in a line without the value, so the full length is
        // required only when there is one. The earlier value then stays in the cache and the
        // unavailable mark tells that it does not count.
        if (unavailable == 0 && n < 24) return k_zt418_bad;
        b.unavailable[ch] = unavailable;
        if (unavailable == 0) b.setpoint[ch] = ahex_signed(a, 13, 8);
        b.f0[ch] = bit(10, 0);
        b.f1[ch] = bit(10, 1);
        b.zero[ch] = 0;
        b.valid[ch] = 1;
        return accept(ch == 0 ? int(ZT418_EV_028B_1) : int(ZT418_EV_028B_2));
    }
    // An unknown code is refused like a damaged line, so it does not count as a sign of life.
    return k_zt418_bad;
}

const dev_driver_t dev_zt418_driver = {
    VQX_CONTEXT(zt418_ctx_t),
    .open = zt418_open,
    .close = zt418_close,
    .call = zt418_call,
    .usb_match = zt418_usb_match,
};
