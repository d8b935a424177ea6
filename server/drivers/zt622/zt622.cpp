// The ZT622 controller driver.
#include "zt622/zt622.h"

#include <cstdio>
#include <cstring>

#include "common/byteorder.h"
#include "common/comm/comm.h"
#include "common/convert.h"
#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/file.h"
#include "modbus/modbus.h"
#include "zt622/zt622_firmware.h"
#include "zt622/zt622_sos.h"
#include "zt622/zt62x_modbus.h"
#include "ztmod/module_channels.h"

namespace {

// Turns driver requests into Modbus exchanges with the controller and decodes the raw answers into
// records. A call goes through the request table to one handler, which as a rule first makes sure
// that the controller is identified, because the level found there decides request layouts, block
// sizes and chunk lengths. Exchanges run on an inner Modbus context that zt622_open has to open
// first, and a failed one drops the cached identity and state, so that the next request identifies
// again. zt622_state also stores the values that the analog and K480 channels hand out later.
sys_debug_category_t g_zt622_debug;
// The constant exists for the effect of its initializer: the trace category is registered during
// static initialization, before a request can run.
[[maybe_unused]] const int g_zt622_category = sys_debug_trace_register(&g_zt622_debug, "zt622");
#define ZT622_TRACE(...) SYS_LOG_TRACE(g_zt622_debug.number, "zt622", __VA_ARGS__)

constexpr uint8_t k_fn_state = 100;
constexpr uint8_t k_fn_block_read = 101;
constexpr uint8_t k_fn_block_write = 102;
constexpr uint8_t k_fn_log_read = 103;
constexpr uint8_t k_fn_log_clear = 104;
constexpr uint8_t k_fn_io_config = 105;
constexpr uint8_t k_fn_sos = 106;
constexpr uint8_t k_fn_gas = 107;
constexpr uint8_t k_fn_io_version = 108;
constexpr uint8_t k_fn_name = 109;
constexpr uint8_t k_fn_water_read = 110;
constexpr uint8_t k_fn_water_write = 111;
constexpr uint8_t k_fn_112 = 112;
// Modbus device identification leaves object ids from 128 up to the vendor, so the answer has a
// meaning only once vendor and product text have matched.
constexpr uint8_t k_object_identity = 128;
// The sum of the block sizes has to stay below this value, so 250 bytes still fit and 251 do not.
constexpr uint32_t k_small_limit = 251;    // block bytes of one answer without large frames
constexpr uint32_t k_small_limit_80 = 235; // the same for the second sensor block
constexpr uint32_t k_setup_block = 1;
constexpr uint32_t k_reconcile_byte = 235;

zt622_ctx_t *zt622_of(void *context) {
    return static_cast<zt622_ctx_t *>(context);
}

// Takes the lock itself, so callers call it before they take their own guard. The input kinds are
// left alone: log reads go on using those of the last state read that had a status block.
void drop_caches(zt622_ctx_t *ctx) {
    sys::mutex_guard hold(&ctx->lock);
    ctx->identity_valid = false;
    ctx->ext_valid = false;
    ctx->state_valid = false;
    ctx->config540_valid = false;
}

// Any Modbus request through the inner context; a failure drops the caches.
template <class K, class... A> int zt622_modbus(zt622_ctx_t *ctx, A... records) {
    // ctx->modbus is the context of the inner Modbus driver, not this driver's own. After an error
    // the next handler can't rely on the old level, and identifying again also sets the inner
    // driver's large-frame mode anew.
    const int rc = dev_request_run<K>(modbus_driver, ctx->modbus, records...);
    if (rc != 0) drop_caches(ctx);
    return rc;
}

// One raw exchange: function, data, the answer (room for MODBUS_DATA_MAX bytes) and its
// length; shape is the answer's framing on RTU lines.
int exchange(zt622_ctx_t *ctx, uint8_t function, const uint8_t *data, uint32_t length,
             uint8_t *answer, uint32_t *answer_length, uint32_t shape = MODBUS_EXPECT_ANY) {
    // got works in both directions: it goes in as the framing that tells an RTU line where the
    // answer ends, and comes back as the number of bytes received.
    uint32_t got = shape == MODBUS_EXPECT_ANY ? uint32_t(MODBUS_ANS_UNTIL_SILENCE) : shape;
    modbus_raw_t raw{};
    raw.function = function;
    raw.data = data;
    raw.length = length;
    raw.answer = answer;
    raw.answer_length = &got;
    raw.expected = MODBUS_EXPECT_ANY;
    const int rc = zt622_modbus<modbus_transact_request>(ctx, &raw);
    if (rc != 0) {
        ZT622_TRACE("function %u error %d", unsigned(function), rc);
        return rc;
    }
    // The length is written only on success; a caller that passes null doesn't get it.
    if (answer_length != nullptr) *answer_length = got;
    return 0;
}

// An answer with a length prefix (one byte up to level 16, two from 17): 0 with the data
// that follows the prefix at answer + 2, or 13 when the length is not the prefix's.
int exchange_prefixed(zt622_ctx_t *ctx, uint8_t function, const uint8_t *data, uint32_t length,
                      uint8_t *answer, uint32_t *data_length) {
    const bool one_byte = ctx->level <= 16;
    uint32_t n = 0;
    // A one-byte prefix is received one place further on, so that the data starts at answer + 2
    // for both prefix sizes. The caller's buffer therefore needs more than MODBUS_DATA_MAX bytes;
    // the callers here give it two extra.
    uint8_t *into = one_byte ? answer + 1 : answer;
    int rc = exchange(ctx, function, data, length, into, &n,
                      one_byte ? uint32_t(MODBUS_ANS_COUNT8) : uint32_t(MODBUS_ANS_COUNT16));
    if (rc != 0) return rc;
    uint32_t prefix;
    // The prefix doesn't count itself. With one byte, a prefix of 7 needs n = 8; with two bytes,
    // 00 07 needs n = 9. The size test comes first, so an empty answer is refused before its
    // prefix is read.
    const bool fits = one_byte ? n >= 1 && n == uint32_t(into[0]) + 1
                               : n >= 2 && n == uint32_t(vqx::get_be16(answer)) + 2;
    if (!fits) {
        ZT622_TRACE("function %u: %u bytes against their length prefix", unsigned(function),
                    unsigned(n));
        // The exchange itself succeeded, so zt622_modbus has kept the caches; a wrong length has
        // to drop them here.
        drop_caches(ctx);
        return SYS_ERROR_INVALID_DATA;
    }
    if (one_byte) {
        prefix = into[0];
        // Gives the short form a zero high byte, so that answer starts with a two-byte big-endian
        // length at every level.
        answer[0] = 0;
    } else {
        prefix = vqx::get_be16(answer);
    }
    *data_length = prefix;
    return 0;
}

// Sends the values as one block to consecutive registers: {a, b} from register 2 puts a into 2 and
// b into 3.
int write_registers(zt622_ctx_t *ctx, uint16_t start, std::initializer_list<uint16_t> values) {
    modbus_block_t block = zt62x_register_block(start, values);
    return zt622_modbus<modbus_write_registers_request>(ctx, &block);
}

// ---- identification --------------------------------------------------------------------------

int zt622_identify(zt622_ctx_t *ctx, zt622_identity_t &out) {
    // A valid cache answers without an exchange. Otherwise each step below returns early on
    // failure and identity_valid is set last, so a half-finished identification is never taken for
    // a complete one.
    if (!ctx->identity_valid) {
        modbus_device_id_t id{};
        int rc = zt622_modbus<modbus_read_device_id_request>(ctx, &id);
        if (rc != 0) return rc;
        // Both texts have to match. Another device on the same path is refused here, before its
        // private object is read and decoded.
        if (std::strcmp(id.vendor, "TOVRAN") != 0 || std::strcmp(id.product, "ZT-622") != 0) {
            ZT622_TRACE("identify: not a ZT622 (%s %s)", id.vendor, id.product);
            drop_caches(ctx);
            return SYS_E_INVALID_DEVICE;
        }
        const uint8_t object = k_object_identity;
        modbus_device_id_object_t value{};
        rc = zt622_modbus<modbus_read_device_id_object_request>(ctx, &object, &value);
        if (rc != 0) return rc;
        zt622_identity_t identity{};
        char variant = 0;
        rc = zt622_identity_decode(value.value, value.length, &identity, &variant);
        if (rc != 0) {
            drop_caches(ctx);
            return rc;
        }
        const uint32_t level = zt622_identity_level(&identity);
        // The inner driver has to be told in both directions: 1 from level 17 on and 0 below,
        // since an earlier identification may have left the other setting.
        const uint8_t large = level > 16 ? 1 : 0;
        rc = zt622_modbus<modbus_set_large_frames_request>(ctx, &large);
        if (rc != 0) return rc;
        sys::mutex_guard hold(&ctx->lock);
        ctx->identity = identity;
        ctx->variant = variant;
        ctx->level = level;
        // Big-endian reading makes the first version byte the most significant, so a plain numeric
        // comparison orders versions byte by byte; zt622_reconcile depends on that.
        ctx->firmware_word = vqx::get_be32(identity.main.version_b);
        // zt622_open sets large_pdu from the kind of link alone. A controller up to level 16 can
        // only take it away here, so code that looks at large_pdu has to run after identification.
        if (level <= 16) ctx->large_pdu = false;
        ctx->identity_valid = true;
        ZT622_TRACE("identify: level %u support %u", unsigned(level), unsigned(identity.support));
    }
    sys::mutex_guard hold(&ctx->lock);
    out = ctx->identity;
    return 0;
}

int zt622_firmware(zt622_ctx_t *ctx, const ztmod_firmware_t &fw,
                           dev_driver_request_t *request) {
    // The upload gets the caller's request along with the firmware. After a failed upload the
    // cached level may no longer describe the controller, so the next request has to identify it
    // again.
    const int rc = zt622_firmware_upload(ctx, fw, request);
    if (rc != 0) drop_caches(ctx);
    return rc;
}

// For handlers that need ctx->level but not the identity record itself; the copy made here is
// thrown away.
int ensure_identity(zt622_ctx_t *ctx) {
    zt622_identity_t id{};
    return zt622_identify(ctx, id);
}

// The level a request needs: 0, 120 below it, or the identification's error.
int need_level(zt622_ctx_t *ctx, uint32_t level) {
    // The level may be compared only after this succeeds, because before it ctx->level can be left
    // over from an earlier identification. A handler that needs 28 on a level-26 controller ends
    // here without sending its own request.
    const int rc = ensure_identity(ctx);
    if (rc != 0) return rc;
    return ctx->level < level ? SYS_ERROR_INVALID_STATE : 0;
}

// ---- state -----------------------------------------------------------------------------------

constexpr uint8_t k_plan_order[] = {ZT622_BLOCK_STATUS,    ZT622_BLOCK_CONTROLLER,
                                    ZT622_BLOCK_EXT_STATUS, ZT622_BLOCK_SENSORS,
                                    ZT622_BLOCK_IO_CONFIG, ZT622_BLOCK_INPUTS,
                                    ZT622_BLOCK_SENSORS_2};
// The order in which blocks follow each other within an answer. It differs from k_plan_order,
// which decides only how blocks are shared out among exchanges: the extended status comes before
// the controller block here and after it there. Mixing up the two would decode blocks at wrong
// offsets.
constexpr uint8_t k_unpack_order[] = {ZT622_BLOCK_STATUS,    ZT622_BLOCK_EXT_STATUS,
                                      ZT622_BLOCK_CONTROLLER, ZT622_BLOCK_SENSORS,
                                      ZT622_BLOCK_IO_CONFIG, ZT622_BLOCK_INPUTS,
                                      ZT622_BLOCK_SENSORS_2};

// The blocks function 100 carries at the level (block 0x10 only from level 17).
bool in_function_100(uint8_t bit, uint32_t level) {
    // Up to level 16 this block travels in an answer of its own, which zt622_state fetches with
    // function 105.
    if (bit == ZT622_BLOCK_IO_CONFIG) return level > 16;
    return zt622_block_size(bit, level) != 0;
}

// Splits the mask into the masks of the exchanges: one on a link with large frames; without
// them each answer keeps below 251 bytes of blocks (235 before the second sensor block), a
// block going into the first exchange that still has room for it. The blocks of a full state
// read at level 21 and above need three such exchanges.
constexpr int k_max_exchanges = 7;
// Returns the number of masks written to out. Each of the seven planned blocks opens at most one
// exchange, so k_max_exchanges entries are enough. Say that blocks of 150, 150 and 90 bytes come
// without large frames: the second opens a new exchange because 300 is not below 251, and the
// third goes back into the first, making 240.
int plan_masks(const zt622_ctx_t *ctx, uint8_t mask, uint8_t out[k_max_exchanges]) {
    uint32_t sums[k_max_exchanges] = {};
    int used = 0;
    for (uint8_t bit : k_plan_order) {
        // Blocks that the level doesn't have are left out silently, so zt622_state may add
        // companion blocks to the mask without checking the level.
        if ((mask & bit) == 0 || !in_function_100(bit, ctx->level)) continue;
        const uint32_t size = zt622_block_size(bit, ctx->level);
        const uint32_t limit = bit == ZT622_BLOCK_SENSORS_2 ? k_small_limit_80 : k_small_limit;
        // With large frames the search is skipped and at stays 0, so all the blocks gather in one
        // mask. Without them a block that fits nowhere ends at used, which opens a new exchange,
        // even for a block that alone reaches the limit.
        int at = 0;
        if (!ctx->large_pdu)
            while (at < used && sums[at] + size >= limit) ++at;
        if (at == used) {
            out[used] = 0;
            ++used;
        }
        out[at] = uint8_t(out[at] | bit);
        sums[at] += size;
    }
    return used;
}

// What has to be remembered across the several exchanges of one state read: the record being
// filled, which key blocks came, and the raw sensor entries. Nothing of it reaches the context
// until the whole read has succeeded.
struct state_read {
    zt622_current_t *cur;
    bool status_read = false;
    bool sensors_read = false;
    int16_t ext[4][5] = {};
};

// Fetches one planned mask and adds its blocks to the record. It may run several times on the same
// state_read, since blocks that this mask doesn't hold are left untouched. An empty mask sends
// nothing.
int read_blocks(zt622_ctx_t *ctx, uint8_t mask, state_read &st) {
    if (mask == 0) return 0;
    uint8_t answer[MODBUS_DATA_MAX + 2];
    uint32_t n = 0;
    int rc = exchange_prefixed(ctx, k_fn_state, &mask, 1, answer, &n);
    if (rc != 0) return rc;
    // The answer carries no block marks, so its total length is the one check that it holds just
    // the blocks asked for. Without it, a missing block would shift the ones behind it.
    uint32_t expect = 0;
    for (uint8_t bit : k_unpack_order)
        if (mask & bit) expect += zt622_block_size(bit, ctx->level);
    if (n != expect) {
        ZT622_TRACE("state: %u bytes for mask 0x%02x, %u expected", unsigned(n), unsigned(mask),
                    unsigned(expect));
        drop_caches(ctx);
        return SYS_ERROR_INVALID_DATA;
    }
    const uint8_t *p = answer + 2;
    const uint32_t level = ctx->level;
    zt622_current_t *c = st.cur;
    for (uint8_t bit : k_unpack_order) {
        if ((mask & bit) == 0) continue;
        // Uses the same size function as the expected sum, so the walk ends exactly at the end of
        // the checked data.
        const uint32_t size = zt622_block_size(bit, level);
        switch (bit) {
        case ZT622_BLOCK_STATUS:
            zt622_status_decode(p, level, &c->status);
            c->status_present = 1;
            st.status_read = true;
            break;
        case ZT622_BLOCK_EXT_STATUS:
            // Only with the status block it completes.
            if (mask & ZT622_BLOCK_STATUS) zt622_ext_status_decode(p, &c->status);
            break;
        case ZT622_BLOCK_CONTROLLER:
            zt622_controller_decode(p, level, &c->controller);
            c->controller_present = 1;
            break;
        case ZT622_BLOCK_SENSORS:
        case ZT622_BLOCK_SENSORS_2: {
            // The two sensor blocks hold two sensors each: the first fills entries 0 and 1, the
            // second 2 and 3. st.ext keeps the raw entries beside the decoded ones, because the
            // K480 channels convert from the raw form.
            const int first = bit == ZT622_BLOCK_SENSORS ? 0 : 2;
            for (int i = 0; i < 2; ++i)
                zt622_sensor_decode(p + ZT622_SENSOR_WIRE * i, &c->sensors[first + i],
                                    st.ext[first + i]);
            c->sensors_present = 1;
            // Only the first block sets the flag, as the K480 channels have indexes 0 and 1 alone.
            if (bit == ZT622_BLOCK_SENSORS) st.sensors_read = true;
            break;
        }
        case ZT622_BLOCK_IO_CONFIG:
            zt622_io_config_decode(p, size, level, &c->io);
            c->io_present = 1;
            break;
        case ZT622_BLOCK_INPUTS:
            zt622_inputs_decode(p, &c->inputs);
            c->inputs_present = 1;
            break;
        default:
            break;
        }
        // Moves on even when a block was not decoded, such as an extended status without its
        // status block; otherwise the next block would be read from the wrong place.
        p += size;
    }
    return 0;
}

// Reads the requested blocks, plus those that open channels need, in as many exchanges as
// plan_masks gives. On an error the caller's record may be partly filled, but the context gets new
// values only at the end.
int zt622_state(zt622_ctx_t *ctx, const uint8_t &requested, zt622_current_t &out) {
    zt622_identity_t id{};
    int rc = zt622_identify(ctx, id);
    if (rc != 0) return rc;
    const uint32_t level = ctx->level;
    if (level < 5) {
        sys_log_print(nullptr, 3, "zt622", "state read: the layouts of level %u are not known",
                      unsigned(level));
        return SYS_ERROR_NOT_SUPPORTED;
    }
    if (zt622_status_size(level) == 0) return SYS_E_INTERNAL;
    uint8_t mask = requested;
    {
        sys::mutex_guard hold(&ctx->lock);
        // A state read decides anew whether the channels' cached values are valid, so the blocks
        // behind open channels are added even when the caller did not ask for them.
        if (ctx->analog_active) mask |= ZT622_BLOCK_EXT_STATUS;
        if (ctx->k480_active[0] || ctx->k480_active[1]) mask |= ZT622_BLOCK_SENSORS;
    }
    // Status and sensors are read with their second halves. At a level without those blocks,
    // plan_masks drops the added bits again.
    if (mask & ZT622_BLOCK_STATUS) mask |= ZT622_BLOCK_EXT_STATUS;
    if (mask & ZT622_BLOCK_SENSORS) mask |= ZT622_BLOCK_SENSORS_2;
    zt622_current_t *cur = &out;
    // Clears the part between the identity, which is assigned next, and outside_sent. Fields from
    // outside_sent on keep what the caller had in them, so a field moved across that border
    // changes its behaviour.
    std::memset(reinterpret_cast<uint8_t *>(cur) + sizeof(zt622_identity_t), 0,
                offsetof(zt622_current_t, outside_sent) - sizeof(zt622_identity_t));
    cur->identity = id;
    state_read st{cur};
    // Whether the inputs are needed can show only in the controller block, hence a second round.
    // It reads the whole widened mask again, and it can't repeat, because the inputs bit is then
    // set. Without the module flag the loop ends after the first round.
    for (int round = 0; round < 2; ++round) {
        uint8_t masks[k_max_exchanges];
        const int exchanges = plan_masks(ctx, mask, masks);
        for (int i = 0; i < exchanges; ++i) {
            rc = read_blocks(ctx, masks[i], st);
            if (rc != 0) return rc;
        }
        // A controller with an IO module sends the extra inputs too.
        if ((mask & ZT622_BLOCK_INPUTS) == 0 && cur->controller_present &&
            (cur->controller.flags & ZT622_CTL_IO_MODULE) && level > 20) {
            mask = uint8_t(mask | ZT622_BLOCK_INPUTS);
            continue;
        }
        break;
    }
    // The older controllers' IO configuration goes through its own function. The request has no
    // data, and the decoder gets the same layout as from a state block, after the same length
    // check.
    if (level <= 16 && (mask & ZT622_BLOCK_IO_CONFIG)) {
        uint8_t answer[MODBUS_DATA_MAX + 2];
        uint32_t n = 0;
        rc = exchange_prefixed(ctx, k_fn_io_config, nullptr, 0, answer, &n);
        if (rc != 0) return rc;
        if (n != zt622_block_size(ZT622_BLOCK_IO_CONFIG, level)) {
            drop_caches(ctx);
            return SYS_ERROR_INVALID_DATA;
        }
        zt622_io_config_decode(answer + 2, n, level, &cur->io);
        cur->io_present = 1;
    }
    sys::mutex_guard hold(&ctx->lock);
    // A read without the first sensor block makes the stored entries invalid, so a K480 channel
    // doesn't go on showing old values as current.
    ctx->ext_valid = st.sensors_read;
    if (st.sensors_read) std::memcpy(ctx->ext_entries, st.ext, sizeof st.ext);
    // Stored even when no status came; state_valid in the next line tells dev_zt622_analog_read
    // whether the value may be used.
    ctx->analog_value = cur->status.aux[1];
    ctx->state_valid = st.status_read;
    if (st.status_read) {
        std::memcpy(ctx->input_kinds, cur->status.input_kinds, ZT622_INPUTS);
        std::memcpy(ctx->input_kinds + ZT622_INPUTS, cur->inputs.kinds, ZT622_INPUTS_40);
        // Entries 31 to 34 have no kind of their own in the answers and follow inputs 1, 3, 16 and
        // 18: kind 1 gives 1, kind 3 gives 2, and the rest give 0. If input 16 has kind 3, entry
        // 33 becomes 2. The two copies above have to come first.
        static const int derived_from[4] = {1, 3, 16, 18};
        for (int i = 0; i < 4; ++i) {
            const uint8_t k = ctx->input_kinds[derived_from[i]];
            ctx->input_kinds[31 + i] = k == 1 ? 1 : k == 3 ? 2 : 0;
        }
        ctx->input_kinds_valid = true;
    }
    // Up to level 24 the modules are learnt from the controller block's flags. The flags only set
    // the marks and don't clear them, so a mark stays until the next identification replaces the
    // identity. The caller's copy is renewed, as it was taken before.
    if (level <= 24 && cur->controller_present) {
        if (cur->controller.flags & ZT622_CTL_IO_MODULE) ctx->identity.io_present = 1;
        if (cur->controller.flags & ZT622_CTL_FD_MODULE) ctx->identity.fd_present = 1;
        cur->identity = ctx->identity;
    }
    return 0;
}

// ---- registers and small functions -----------------------------------------------------------

int zt622_set_time(zt622_ctx_t *ctx, const uint32_t &t) {
    int rc = ensure_identity(ctx);
    if (rc != 0) return rc;
    // High word first: 0x12345678 puts 0x1234 into register 0 and 0x5678 into register 1. Both go
    // in one request.
    return write_registers(ctx, 0, {uint16_t(t >> 16), uint16_t(t & 0xffff)});
}

int zt622_outside_air(zt622_ctx_t *ctx, const zt622_outside_air_t &air) {
    int rc = ensure_identity(ctx);
    if (rc != 0) return rc;
    // Register 2 takes rh and register 3 takes t; a negative value goes out as its two's
    // complement.
    return write_registers(ctx, 2, {uint16_t(air.rh), uint16_t(air.t)});
}

int zt622_heat_pump(zt622_ctx_t *ctx, const zt622_heat_pump_t &hp) {
    int rc = ensure_identity(ctx);
    if (rc != 0) return rc;
    // Both outputs share one register, so each write sets the two together: first alone gives
    // 0x10, both give 0x30, neither gives 0.
    return write_registers(ctx, 8,
                           {uint16_t((hp.first ? 0x10 : 0) | (hp.second ? 0x20 : 0))});
}

// The default level 0 refuses no controller, but the call still identifies it first and reports
// the errors of that.
int write_byte_register(zt622_ctx_t *ctx, uint16_t reg, uint8_t value, uint32_t level = 0) {
    int rc = need_level(ctx, level);
    if (rc != 0) return rc;
    return write_registers(ctx, reg, {value});
}

int zt622_reg9(zt622_ctx_t *ctx, const uint8_t &v) {
    return write_byte_register(ctx, 9, v);
}
int zt622_reg10(zt622_ctx_t *ctx, const uint8_t &v) {
    return write_byte_register(ctx, 10, v);
}
int zt622_valve(zt622_ctx_t *ctx, const uint8_t &v) {
    return write_byte_register(ctx, 11, v);
}
int zt622_pump(zt622_ctx_t *ctx, const uint8_t &v) {
    // Needs level 28; below it the register is not written and the caller gets
    // SYS_ERROR_INVALID_STATE.
    return write_byte_register(ctx, 12, v, 28);
}

int zt622_log_read(zt622_ctx_t *ctx, const uint32_t &index, zt622_log_entry_t &out) {
    int rc = ensure_identity(ctx);
    if (rc != 0) return rc;
    // From level 22 the request has a fifth byte, left at zero; older levels get just the four
    // bytes of the big-endian index.
    uint8_t request[5] = {0, 0, 0, 0, 0};
    vqx::put_be32(request, index);
    uint8_t answer[MODBUS_DATA_MAX + 2];
    uint32_t n = 0;
    rc = exchange_prefixed(ctx, k_fn_log_read, request, ctx->level >= 22 ? 5 : 4, answer, &n);
    if (rc != 0) return rc;
    // The kinds are copied under the lock, so that a state read on another thread can't change
    // them while the entry is decoded. Before the first state read with a status block the decoder
    // gets null instead.
    uint8_t kinds[ZT622_INPUT_KINDS];
    bool have_kinds;
    {
        sys::mutex_guard hold(&ctx->lock);
        have_kinds = ctx->input_kinds_valid;
        std::memcpy(kinds, ctx->input_kinds, sizeof kinds);
    }
    // The decoder takes the record together with its two-byte length, so the size passed on is n +
    // 2.
    vqx::put_be16(answer, uint16_t(n));
    rc = zt622_log_decode(answer, n + 2, ctx->level, have_kinds ? kinds : nullptr, &out);
    if (rc != 0) ZT622_TRACE("log read %u: invalid answer", unsigned(index));
    return rc;
}

int zt622_log_clear(zt622_ctx_t *ctx) {
    int rc = ensure_identity(ctx);
    if (rc != 0) return rc;
    uint8_t answer[MODBUS_DATA_MAX];
    uint32_t n = 0;
    return exchange(ctx, k_fn_log_clear, nullptr, 0, answer, &n);
}

int zt622_name(zt622_ctx_t *ctx, const zt622_name_t &name) {
    int rc = need_level(ctx, 26);
    if (rc != 0) return rc;
    // The text needs no terminator when it fills the whole field, and the terminator of a shorter
    // one is not sent. An empty name sends no data bytes.
    const size_t length = strnlen(name.text, ZT622_NAME_SIZE);
    uint8_t answer[MODBUS_DATA_MAX];
    uint32_t n = 0;
    rc = exchange(ctx, k_fn_name, reinterpret_cast<const uint8_t *>(name.text), uint32_t(length),
                  answer, &n);
    if (rc != 0) return rc;
    // The controller confirms with an empty answer; anything that comes back with data counts as
    // invalid.
    return n == 0 ? 0 : SYS_ERROR_INVALID_DATA;
}

// The crash record: read, checked, written as a report (complete under its name, or not at
// all), and only then cleared on the controller, so that a report that cannot be written now
// is tried again at the next request. A record that fails its checks is cleared and gives 13.
int zt622_sos(zt622_ctx_t *ctx) {
    int rc = ensure_identity(ctx);
    if (rc != 0) return rc;
    // The first byte selects the action of the same function: 1 reads the record, 0 clears it.
    const uint8_t read[4] = {1, 0, 0, 0}, clear[4] = {0, 0, 0, 0};
    uint8_t a[MODBUS_DATA_MAX];
    uint32_t n = 0;
    rc = exchange(ctx, k_fn_sos, read, sizeof read, a, &n);
    if (rc != 0) return rc;
    uint8_t none[MODBUS_DATA_MAX];
    uint32_t none_n = 0;
    // The length is tested first, so the check of the contents sees only a completely received
    // record.
    if (n != ZT622_SOS_SIZE || !zt622_sos_valid(a)) {
        ZT622_TRACE("sos: invalid record (%u bytes)", unsigned(n));
        rc = exchange(ctx, k_fn_sos, clear, sizeof clear, none, &none_n);
        // A failed clear outranks the invalid record, so the caller learns about the exchange
        // error first.
        return rc != 0 ? rc : SYS_ERROR_INVALID_DATA;
    }
    const std::string path = std::string(ctx->folder) + "/" + zt622_sos_file_name(a);
    const std::string text = zt622_sos_report(a);
    // An empty folder counts as a failed write rather than giving a path in the root directory.
    // The record then stays on the controller and the request still returns 0.
    const int written = ctx->folder[0] != '\0'
                            ? sys_file_write_atomic(path.c_str(), text.data(), text.size(), 0640)
                            : SYS_ERROR_PATH_NOT_FOUND;
    if (written != 0) {
        // Kept on the controller: a full disk is no controller failure.
        sys_log_print(nullptr, 3, "zt622", "cannot open log file: %s (%d)", path.c_str(), written);
        return 0;
    }
    return exchange(ctx, k_fn_sos, clear, sizeof clear, none, &none_n);
}

int zt622_io_version(zt622_ctx_t *ctx, zt622_component_t &out) {
    int rc = ensure_identity(ctx);
    if (rc != 0) return rc;
    uint8_t a[MODBUS_DATA_MAX];
    uint32_t n = 0;
    rc = exchange(ctx, k_fn_io_version, nullptr, 0, a, &n);
    if (rc != 0) return rc;
    // Everything below reads fixed positions up to byte 19, so no other length is accepted.
    if (n != 20) return SYS_ERROR_INVALID_DATA;
    zt622_component_t c{};
    std::memcpy(c.version_a, a + 4, 8);
    std::memcpy(c.version_b, a + 12, 8);
    // Three answer bytes fill all six places: with 1, 2, 3 in a[1] to a[3] the result is 1, 2, 3,
    // 2, 3, 2.
    const uint8_t tail[6] = {a[1], a[2], a[3], a[2], a[3], a[2]};
    std::memcpy(c.b, tail, 6);
    out = c;
    sys::mutex_guard hold(&ctx->lock);
    // Put into the cached identity as well, so later identify requests report the module until the
    // controller is identified anew.
    ctx->identity.io = c;
    ctx->identity.io_present = 1;
    return 0;
}

int zt622_water_read(zt622_ctx_t *ctx, zt622_group_data_t &out) {
    int rc = need_level(ctx, 28);
    if (rc != 0) return rc;
    uint8_t a[MODBUS_DATA_MAX];
    uint32_t n = 0;
    rc = exchange(ctx, k_fn_water_read, nullptr, 0, a, &n);
    if (rc != 0) return rc;
    // The shortest record has 19 bytes, and a length word of 16 or less is refused even if enough
    // bytes came. The decoder then asks for 21 bytes from level 33.
    if (n < 19 || vqx::get_be16(a) <= 16) return SYS_ERROR_INVALID_DATA;
    return zt622_group_data_decode(a, n, ctx->level, &out);
}

int zt622_water_write(zt622_ctx_t *ctx, const zt622_group_data_t &in, uint32_t &result) {
    int rc = need_level(ctx, 28);
    if (rc != 0) return rc;
    // The encoder writes at most 21 bytes, so 24 are enough; a longer record needs a larger array
    // here.
    uint8_t data[24];
    const uint32_t length = zt622_group_data_encode(&in, ctx->level, data);
    uint8_t a[MODBUS_DATA_MAX];
    uint32_t n = 0;
    rc = exchange(ctx, k_fn_water_write, data, length, a, &n);
    if (rc != 0) return rc;
    result = 0;
    // From level 33 the answer is a length word of 1 followed by the result byte, three bytes in
    // all. Older levels give no result, so the caller gets 0 once the exchange succeeds.
    if (ctx->level >= 33) {
        if (n < 3 || vqx::get_be16(a) != 1) return SYS_ERROR_INVALID_DATA;
        result = a[2];
    }
    return 0;
}

// ---- images ----------------------------------------------------------------------------------

// Reads `length` bytes of a block from `offset` on, in the chunks the level and link call for.
int block_read(zt622_ctx_t *ctx, uint8_t block, uint32_t offset, uint32_t length, uint8_t *out) {
    const bool old = ctx->level <= 16;
    // With large frames the whole length is asked for at once. Otherwise 500 bytes are read as
    // 248, 248 and 4 up to level 16, and as 247, 247 and 6 above it.
    const uint32_t chunk = old ? 248 : ctx->large_pdu ? length : 247;
    uint8_t a[MODBUS_DATA_MAX];
    for (uint32_t done = 0; done < length;) {
        const uint32_t n = length - done < chunk ? length - done : chunk;
        const uint32_t at = offset + done;
        uint8_t req[5];
        uint32_t req_len;
        if (old) {
            // The old request has the block first and a one-byte count, which a chunk of 248 still
            // fits. The newer one has a two-byte count first and the block last.
            const uint8_t r[4] = {block, uint8_t(n), uint8_t(at >> 8), uint8_t(at)};
            std::memcpy(req, r, 4);
            req_len = 4;
        } else {
            const uint8_t r[5] = {uint8_t(n >> 8), uint8_t(n), uint8_t(at >> 8), uint8_t(at), block};
            std::memcpy(req, r, 5);
            req_len = 5;
        }
        uint32_t got = 0;
        int rc = exchange(ctx, k_fn_block_read, req, req_len, a, &got);
        if (rc != 0) return rc;
        // A shorter answer would leave a gap in the image and a longer one could not be placed, so
        // only the exact count is copied. out then holds the chunks read so far.
        if (got != n) {
            drop_caches(ctx);
            return SYS_ERROR_INVALID_DATA;
        }
        std::memcpy(out + done, a, n);
        done += n;
    }
    return 0;
}

// Writes a block in chunks: `chunk` 0 takes the level's and link's default.
int block_write(zt622_ctx_t *ctx, uint8_t block, const uint8_t *data, uint32_t length,
                uint32_t chunk) {
    const bool old = ctx->level <= 16;
    const bool whole = !old && ctx->large_pdu;
    ZT622_TRACE(whole ? "set conf helper ext pdu" : "set conf helper p16");
    // Header and chunk make 252 bytes in both forms, 4 + 248 or 5 + 247. With the function code
    // that is 253, the largest standard Modbus PDU.
    uint32_t size = whole ? length : old ? 248 : 247;
    // A caller's chunk can only lower the default, and it has no effect when the block goes out
    // whole.
    if (!whole && chunk != 0 && chunk < size) size = chunk;
    uint8_t req[MODBUS_DATA_MAX];
    uint8_t a[MODBUS_DATA_MAX];
    for (uint32_t done = 0; done < length;) {
        const uint32_t n = length - done < size ? length - done : size;
        const uint32_t at = whole ? 0 : done;
        uint32_t head;
        if (old) {
            const uint8_t r[4] = {block, uint8_t(n), uint8_t(at >> 8), uint8_t(at)};
            std::memcpy(req, r, 4);
            head = 4;
        } else {
            const uint8_t r[5] = {uint8_t(n >> 8), uint8_t(n), uint8_t(at >> 8), uint8_t(at), block};
            std::memcpy(req, r, 5);
            head = 5;
        }
        // Matters most for a whole block, whose length is not bounded by a chunk size: a block too
        // large for the request buffer is refused before it is copied.
        if (head + n > sizeof req) return SYS_E_INTERNAL;
        std::memcpy(req + head, data + done, n);
        ZT622_TRACE("set conf helper %u %u %u", unsigned(n), 0u, unsigned(block));
        uint32_t got = 0;
        int rc = exchange(ctx, k_fn_block_write, req, head + n, a, &got);
        if (rc != 0) {
            ZT622_TRACE("set conf helper error %d", rc);
            return rc;
        }
        done += n;
    }
    ZT622_TRACE("set conf helper ok");
    return 0;
}

// Both buffers have to hold ZT622_IMAGE_MAX bytes. The sizes depend on level and variant, which is
// why identification comes first; a pair without known sizes ends before anything is read.
int read_images(zt622_ctx_t *ctx, uint8_t *setup, uint32_t *ss, uint8_t *config, uint32_t *cs) {
    int rc = ensure_identity(ctx);
    if (rc != 0) return rc;
    if (!zt622_image_sizes(ctx->level, ctx->variant, ss, cs)) return SYS_E_INTERNAL;
    rc = block_read(ctx, 1, 0, *ss, setup);
    ZT622_TRACE("get raw setup len %u", unsigned(*ss));
    ZT622_TRACE("get setup %d", rc);
    if (rc != 0) return rc;
    rc = block_read(ctx, 2, 0, *cs, config);
    ZT622_TRACE("get raw config len %u", unsigned(*cs));
    ZT622_TRACE("get config %d", rc);
    return rc;
}

int zt622_settings_read(zt622_ctx_t *ctx, zt622_settings_t &out) {
    uint8_t setup[ZT622_IMAGE_MAX], config[ZT622_IMAGE_MAX];
    uint32_t ss = 0, cs = 0;
    int rc = read_images(ctx, setup, &ss, config, &cs);
    if (rc != 0) return rc;
    zt622_settings_from_images(ctx->level, ctx->variant, setup, config, &out);
    return 0;
}

// A record of another level would overwrite the fields it lacks with zeros: refused.
int zt622_settings_write(zt622_ctx_t *ctx, const zt622_settings_t &in) {
    int rc = ensure_identity(ctx);
    if (rc != 0) return rc;
    // The record carries its level in its first four bytes, little-endian, and it has to be
    // exactly the controller's level; a lower one is refused just like a higher one.
    const uint32_t level = vqx::get_le32(in.bytes);
    if (level != ctx->level) {
        sys_log_print(nullptr, 4, "zt622", "settings of level %u refused by a level-%u controller",
                      unsigned(level), unsigned(ctx->level));
        return SYS_E_INTERNAL;
    }
    uint8_t setup[ZT622_IMAGE_MAX], config[ZT622_IMAGE_MAX];
    uint32_t ss = 0, cs = 0;
    // The settings are laid over images freshly read from the controller, and the changed images
    // are then written back in full, setup before config.
    rc = read_images(ctx, setup, &ss, config, &cs);
    if (rc != 0) return rc;
    zt622_settings_to_images(ctx->level, ctx->variant, &in, setup, config);
    rc = block_write(ctx, 1, setup, ss, 0);
    ZT622_TRACE("set setup %d", rc);
    if (rc != 0) return rc;
    // Without large frames the config goes out in pieces of 245 bytes, so 500 bytes make 245, 245
    // and 10. The setup above keeps the default size.
    rc = block_write(ctx, 2, config, cs, 245);
    ZT622_TRACE("set config %d", rc);
    if (rc == 0) ZT622_TRACE("set conf ok");
    return rc;
}

int zt622_sections(zt622_ctx_t *ctx, zt622_sections_t &out) {
    int rc = need_level(ctx, 28);
    if (rc != 0) return rc;
    uint8_t groups[24];
    // Reads just 24 bytes at offset 540 of the config block instead of the whole image.
    rc = block_read(ctx, 2, 540, sizeof groups, groups);
    if (rc != 0) return rc;
    zt622_sections_decode(groups, out.records);
    sys::mutex_guard hold(&ctx->lock);
    // The decoded copy is kept for other users of the context; drop_caches makes it invalid again.
    ctx->config540 = out;
    ctx->config540_valid = true;
    return 0;
}

int zt622_reconcile(zt622_ctx_t *ctx) {
    int rc = ensure_identity(ctx);
    if (rc != 0) return rc;
    // Does nothing on controllers below level 19 or with a version word from 0x03060200 on; that
    // counts as success, not as an error.
    if (ctx->level < 19 || ctx->firmware_word >= 0x03060200u) return 0;
    // A one-byte read in the newer layout of block_read: count 1, offset 235, block 1. Level 19
    // and up rules out the old layout.
    const uint8_t request[5] = {0, 1, 0, uint8_t(k_reconcile_byte), uint8_t(k_setup_block)};
    uint8_t a[MODBUS_DATA_MAX];
    uint32_t n = 0;
    rc = exchange(ctx, k_fn_block_read, request, sizeof request, a, &n);
    if (rc != 0) return rc;
    if (n < 1) return SYS_ERROR_INVALID_DATA;
    const uint8_t b = a[n - 1];
    // Bits 0 and 1 form one pair, bits 2 and 3 another. When both pairs agree within themselves,
    // nothing is written.
    if (((b & 1) != 0) == ((b & 2) != 0) && ((b & 4) != 0) == ((b & 8) != 0)) return 0;
    // The lower bit of each pair wins and is copied into the upper one, while bits 4 to 7 stay. So
    // 0x05 becomes 0x0f, 0x02 becomes 0x00 and 0x09 becomes 0x03.
    uint8_t fixed = uint8_t(b & ~0x0a);
    if (b & 1) fixed |= 2;
    if (b & 4) fixed |= 8;
    const uint8_t write[6] = {0, 1, 0, uint8_t(k_reconcile_byte), uint8_t(k_setup_block), fixed};
    return exchange(ctx, k_fn_block_write, write, sizeof write, a, &n);
}

int zt622_f112(zt622_ctx_t *ctx, const int32_t &value) {
    int rc = ensure_identity(ctx);
    if (rc != 0) return rc;
    // Unlike handlers that use need_level, this one reports success on an older controller and
    // sends nothing.
    if (ctx->level < 28) return 0;
    uint8_t data[4];
    vqx::put_be32(data, uint32_t(value));
    uint8_t a[MODBUS_DATA_MAX];
    uint32_t n = 0;
    // -1 is a marker and not a value: it sends the function without data. Other values go out as
    // four big-endian bytes.
    return exchange(ctx, k_fn_112, value == -1 ? nullptr : data, value == -1 ? 0 : 4, a, &n);
}

int zt622_gas_set(zt622_ctx_t *ctx, const vqxs_zt62x_gas_set_t &gas) {
    int rc = ensure_identity(ctx);
    if (rc != 0) return rc;
    // Below level 18 the values go to registers 4 to 7, which have no place for the two O2 values.
    // From level 18 on, the function takes all six, in a different order.
    if (ctx->level < 18)
        return write_registers(ctx, 4,
                               {uint16_t(gas.ext_co2), uint16_t(gas.external),
                                uint16_t(gas.int_co2), uint16_t(gas.internal)});
    uint8_t data[10] = {uint8_t(gas.internal), uint8_t(gas.external)};
    vqx::put_be16(data + 2, uint16_t(gas.int_co2));
    vqx::put_be16(data + 4, uint16_t(gas.ext_co2));
    vqx::put_be16(data + 6, uint16_t(gas.int_o2));
    vqx::put_be16(data + 8, uint16_t(gas.ext_o2));
    uint8_t a[MODBUS_DATA_MAX];
    uint32_t n = 0;
    return exchange(ctx, k_fn_gas, data, sizeof data, a, &n);
}

using zt622_rows = dev_requests<zt622_ctx_t>;
// Ties each request to its handler; zt622_call reaches no handler that has no row here. Both
// firmware requests share one handler, which gets the request itself to work with.
constexpr dev_request_row_t zt622_request_rows[] = {
    zt622_rows::row<zt622_identify_request, zt622_identify>(),
    zt622_rows::row<zt622_firmware_request, zt622_firmware>(),
    zt622_rows::row<zt622_firmware_all_request, zt622_firmware>(),
    zt622_rows::row<zt622_state_request, zt622_state>(),
    zt622_rows::row<zt622_set_time_request, zt622_set_time>(),
    zt622_rows::row<zt622_settings_read_request, zt622_settings_read>(),
    zt622_rows::row<zt622_settings_write_request, zt622_settings_write>(),
    zt622_rows::row<zt622_outside_air_request, zt622_outside_air>(),
    zt622_rows::row<zt622_log_read_request, zt622_log_read>(),
    zt622_rows::row<zt622_log_clear_request, zt622_log_clear>(),
    zt622_rows::row<zt622_heat_pump_request, zt622_heat_pump>(),
    zt622_rows::row<zt622_reg9_request, zt622_reg9>(),
    zt622_rows::row<zt622_reg10_request, zt622_reg10>(),
    zt622_rows::row<zt622_sos_request, zt622_sos>(),
    zt622_rows::row<zt622_io_version_request, zt622_io_version>(),
    zt622_rows::row<zt622_valve_request, zt622_valve>(),
    zt622_rows::row<zt622_name_request, zt622_name>(),
    zt622_rows::row<zt622_water_read_request, zt622_water_read>(),
    zt622_rows::row<zt622_water_write_request, zt622_water_write>(),
    zt622_rows::row<zt622_pump_request, zt622_pump>(),
    zt622_rows::row<zt622_reconcile_request, zt622_reconcile>(),
    zt622_rows::row<zt622_f112_request, zt622_f112>(),
    zt622_rows::row<zt622_sections_request, zt622_sections>(),
    zt622_rows::row<zt622_gas_set_request, zt622_gas_set>(),
};
constexpr dev_request_table_t zt622_requests = dev_request_table("zt622", zt622_request_rows);

// ---- descriptor ------------------------------------------------------------------------------

int zt622_init(void *context) { return zt62x_modbus_init(zt622_of(context)); }

int zt622_fini(void *context) { return zt62x_modbus_fini(zt622_of(context)); }

// Chooses the inner Modbus path and the starting value of large_pdu from the path's prefix, then
// opens the inner driver. Without a parameter record the unit is 1 and the folder is empty, so
// crash reports can't be written.
int zt622_open(void *context, const dev_driver_open_t *open) {
    zt622_ctx_t *ctx = zt622_of(context);
    if (open == nullptr) return SYS_E_INTERNAL;
    const auto *param = static_cast<const zt622_open_t *>(open->param);
    const char *path = open->path != nullptr ? open->path : "";
    std::snprintf(ctx->path, sizeof ctx->path, "%s", path);
    ctx->folder[0] = '\0';
    if (param != nullptr) std::snprintf(ctx->folder, sizeof ctx->folder, "%s", param->folder);
    ctx->comm = open->comm;
    const uint8_t unit = param != nullptr ? param->unit : 1;
    char modbus_path[300];
    std::snprintf(modbus_path, sizeof modbus_path, "%s", path);
    bool network = false;
    if (string_starts_with(path, "serial:")) {
        ctx->large_pdu = true;
    } else if (string_starts_with(path, "inet:")) {
        // "inet:host" becomes "udp:host" for the inner driver; path + 5 skips the prefix.
        std::snprintf(modbus_path, sizeof modbus_path, "udp:%s", path + 5);
        ctx->large_pdu = true;
        network = true;
    } else if (string_starts_with(path, "device:")) {
        // Behind a gateway the link takes large frames only if the gateway is of the one type that
        // supports them; without parameters the small frames are used.
        ctx->large_pdu = param != nullptr &&
                         std::strcmp(param->gateway_type, ZT622_MODEL_GATEWAY_LARGE) == 0;
        network = true;
    } else {
        ctx->large_pdu = false;
    }
    dev_driver_open_t inner{open->comm, modbus_path, modbus_open_param(unit)};
    int rc = modbus_open(ctx->modbus, &inner);
    if (rc != 0) return rc;
    if (string_starts_with(path, "inet:") && open->comm != nullptr)
        comm_device_set_open_handler(open->comm, zt62x_udp_path, nullptr);
    // Network links run with a frame gap of 0, because there the frames are not told apart by
    // pauses on a serial line.
    if (network) {
        const int32_t gap = 0;
        rc = dev_request_run<modbus_set_frame_gap_request>(modbus_driver, ctx->modbus, &gap);
        if (rc != 0) return rc;
    }
    ctx->unit = unit;
    // The new path may lead to another controller, so nothing learnt through an earlier open may
    // survive.
    drop_caches(ctx);
    return 0;
}

int zt622_close(void *context) {
    return modbus_close(zt622_of(context)->modbus);
}

// The table lookup picks the handler; the context passed on is the same zt622_ctx_t that the other
// entry points use.
int zt622_call(void *context, dev_driver_request_t *request) {
    return dev_request_call(&zt622_requests, context, request);
}

// Opening sends nothing. It only marks the channel as active, which makes later state reads
// include the extended status block.
int zt622_analog_open(void *module, void *, const char *) {
    zt622_ctx_t *ctx = zt622_of(module);
    sys::mutex_guard hold(&ctx->lock);
    ctx->analog_active = true;
    return 0;
}

int zt622_analog_close(void *module, void *) {
    zt622_ctx_t *ctx = zt622_of(module);
    sys::mutex_guard hold(&ctx->lock);
    ctx->analog_active = false;
    return 0;
}

// Accepts the numbers 1 and 2 and stores them as index 0 and 1. The frame feed starts afresh, so
// no partly delivered frame of an earlier use is left. On a bad number the sub-context stays
// unchanged.
int zt622_k480_attach(void *, void *sub, const char *text) {
    auto *s = static_cast<zt622_k480_sub_t *>(sub);
    uint32_t n = 0;
    const int rc = ztmod_sub_number(text, 1, 2, &n);
    if (rc != 0) return rc;
    s->index = int32_t(n - 1);
    s->feed = k480_frame_feed_t{};
    return 0;
}

int zt622_k480_activate(void *module, void *sub, bool on) {
    return zt62x_k480_activate(zt622_of(module), static_cast<const zt622_k480_sub_t *>(sub)->index,
                               on);
}

int zt622_k480_open(void *module, void *sub, const char *) {
    return zt622_k480_activate(module, sub, true);
}

int zt622_k480_close(void *module, void *sub) { return zt622_k480_activate(module, sub, false); }

int zt622_k480_read(void *module, void *sub, uint32_t *count, void *buffer, int32_t) {
    zt622_ctx_t *ctx = zt622_of(module);
    auto *s = static_cast<zt622_k480_sub_t *>(sub);
    // The callback gives a reading only while ext_valid holds, that is, when the last completed
    // state read had the first sensor block. The values are as old as that read.
    return zt62x_k480_read(ctx, s != nullptr ? &s->feed : nullptr, count, buffer,
                           [ctx, s](k480_data_t *reading) {
                               return ctx->ext_valid &&
                                      zt622_sensor_to_k480(ctx->ext_entries[s->index], reading);
                           });
}

// Two entries, matching the channel_count in the descriptor below; a new channel needs both
// changed. The analog channel has no context of its own, while a K480 channel keeps its index and
// feed in one.
const dev_subdriver_t zt622_channels[] = {
    {.prefix = "K480-",
     VQX_CONTEXT(zt622_k480_sub_t),
     .attach = zt622_k480_attach,
     .open = zt622_k480_open,
     .close = zt622_k480_close,
     .read = zt622_k480_read},
    {.prefix = "0-10V",
     .open = zt622_analog_open,
     .close = zt622_analog_close,
     .read = dev_zt622_analog_read},
};

} // namespace

// Modbus over UDP for "inet:" paths: the channel opens "inet:udp/<rest>", port 502 when the
// path names none.
int zt62x_udp_path(comm_device_t *channel, const char *path, void *) {
    // Called when the channel is opened, with the path it should use. Paths of other kinds are
    // opened as they stand.
    if (path == nullptr) return SYS_E_INTERNAL;
    if (!string_starts_with(path, "inet:")) return comm_device_open(channel, path, 0);
    const char *rest = path + 5;
    // A protocol named in the path is cut off and replaced by udp, so "inet:tcp/host/1502" opens
    // as "inet:udp/host/1502". This has to come before the search for a slash, which would
    // otherwise take the one after "tcp" for the start of a port.
    if (string_starts_with(rest, "udp/") || string_starts_with(rest, "tcp/")) rest += 4;
    char text[300];
    if (std::strchr(rest, '/') != nullptr)
        std::snprintf(text, sizeof text, "inet:udp/%s", rest);
    else
        std::snprintf(text, sizeof text, "inet:udp/%s/%u", rest, unsigned(MODBUS_TCP_PORT));
    return comm_device_open(channel, text, 0);
}

// Gives the firmware code access to the identification, which is otherwise local to this file,
// with the same caching.
int zt622_identify_for_firmware(zt622_ctx_t *ctx, zt622_identity_t &out) {
    return zt622_identify(ctx, out);
}

int dev_zt622_analog_read(void *module, void *, uint32_t *code, void *value, int32_t) {
    zt622_ctx_t *ctx = zt622_of(module);
    // The caller has to pass 2 in code, and value receives two bytes, a signed 16-bit number.
    if (ctx == nullptr || code == nullptr || value == nullptr || *code != 2)
        return SYS_ERROR_INVALID_PARAMETER;
    int16_t v;
    {
        sys::mutex_guard hold(&ctx->lock);
        // -1 stands for no value: no state has been read yet, the last read had no status block,
        // or a failure has dropped the caches.
        v = ctx->state_valid ? ctx->analog_value : int16_t(-1);
    }
    std::memcpy(value, &v, sizeof v);
    return 0;
}

// Returns false only for kind 0, an empty entry. An unknown kind still gives true, with
// K480_KIND_UNKNOWN and the other fields zero, so the caller can tell a strange sensor from a
// missing one.
bool zt622_sensor_to_k480(const int16_t entry[5], k480_data_t *out) {
    const zt62x_sensor_reading_t e = zt62x_sensor_reading(entry);
    const uint16_t serial = e.serial;
    const uint16_t flags = e.flags;
    auto bit = [flags](int b) { return uint8_t((flags >> b) & 1u); };
    k480_data_t r{};
    switch (e.kind) {
    case 0:
        *out = k480_data_t{};
        return false;
    case 1:
    case 18:
        // Two sensor kinds share each of the layouts k6 and k16, so the reader has to map both
        // result kinds, 6 and 24 or 16 and 17, to the same member.
        r.kind = e.kind == 1 ? 6 : 24;
        r.k6 = {serial, bit(2), bit(1), bit(0), uint16_t(e.value1), int32_t(e.value2)};
        break;
    case 4:
        r.kind = 11;
        // Bits 3 and 1 are turned round for this kind and bits 2 and 0 are not: flags of 0 give 1,
        // 0, 1, 0.
        r.k11 = {serial, uint8_t(!bit(3)), bit(2), uint8_t(!bit(1)), bit(0), e.value1};
        break;
    case 5:
        r.kind = 12;
        r.k12 = {serial, bit(2), bit(1), bit(0), uint16_t(e.value1), uint16_t(e.value2)};
        break;
    case 8:
        r.kind = 20;
        r.k20 = {serial, bit(3), bit(2), bit(1), bit(0), uint8_t(e.value1), e.value2};
        break;
    case 11:
    case 17:
        r.kind = e.kind == 11 ? 16 : 17;
        r.k16 = {serial, uint8_t(flags & 0xFF), e.value1, e.value2};
        break;
    default:
        r.kind = K480_KIND_UNKNOWN;
        break;
    }
    *out = r;
    return true;
}

int zt622_group_data_decode(const uint8_t *w, uint32_t length, uint32_t level,
                            zt622_group_data_t *out) {
    // Checked against the level's own record size, 19 bytes or 21 from level 33 on, before any
    // field is read; on failure out is left as it was.
    if (length < 19 || (level >= 33 && length < 21)) return SYS_ERROR_INVALID_DATA;
    zt622_group_data_t g{};
    g.start = int32_t(vqx::get_be32(w + 2));
    // Older levels send only a yes or no at this place. Any nonzero byte becomes phase 2, so
    // callers can use one set of values for all levels.
    g.phase = level >= 33 ? w[6] : (w[6] != 0 ? 2u : 0u);
    g.mode = w[7];
    g.progress = w[8];
    g.command = w[9];
    g.owner = w[10];
    g.section = w[11];
    g.amount_type = w[12];
    g.amount = vqx::get_be16(w + 13);
    g.done = vqx::get_be16(w + 15);
    g.area = vqx::get_be16(w + 17);
    g.fill_duration = level >= 33 ? vqx::get_be16(w + 19) : 0;
    *out = g;
    return 0;
}

// The mirror image of the decoder; w needs room for 21 bytes. Returns the length used, which is
// also written in front and here counts its own two bytes.
uint32_t zt622_group_data_encode(const zt622_group_data_t *g, uint32_t level, uint8_t *w) {
    const uint32_t length = level >= 33 ? 21 : 19;
    std::memset(w, 0, length);
    vqx::put_be16(w, uint16_t(length));
    vqx::put_be32(w + 2, uint32_t(g->start));
    // Below level 33 only phase 2 is sent as 1 and other phases as 0, which matches how the
    // decoder reads the byte back.
    w[6] = level >= 33 ? uint8_t(g->phase) : uint8_t(g->phase == 2 ? 1 : 0);
    w[7] = uint8_t(g->mode);
    w[8] = g->progress;
    w[9] = uint8_t(g->command);
    w[10] = g->owner;
    w[11] = g->section;
    w[12] = uint8_t(g->amount_type);
    vqx::put_be16(w + 13, g->amount);
    vqx::put_be16(w + 15, g->done);
    vqx::put_be16(w + 17, g->area);
    if (level >= 33) vqx::put_be16(w + 19, g->fill_duration);
    return length;
}

// The table through which the driver's users reach this code; the context they pass must have at
// least context_size bytes and go through init before open.
const dev_driver_t dev_zt622_driver = {
    .context_size = sizeof(zt622_ctx_t),
    .channel_count = 2,
    .channels = zt622_channels,
    .init = zt622_init,
    .fini = zt622_fini,
    .open = zt622_open,
    .close = zt622_close,
    .call = zt622_call,
};
