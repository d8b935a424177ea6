// The ZT624 and ZT626 controller drivers.
#include "zt624/zt624.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "common/byteorder.h"
#include "common/comm/comm.h"
#include "common/convert.h"
#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/time.h"
#include "modbus/modbus.h"
#include "zt622/zt622.h"
#include "zt622/zt622_firmware.h"
#include "zt622/zt62x_modbus.h"
#include "ztmod/module_channels.h"

namespace {

sys_debug_category_t g_zt624_debug;
// The variable exists only so that its initialiser registers the trace category at program start;
// nothing reads it afterwards.
[[maybe_unused]] const int g_zt624_category = sys_debug_trace_register(&g_zt624_debug, "zt624");
#define ZT624_TRACE(...) SYS_LOG_TRACE(g_zt624_debug.number, "zt624", __VA_ARGS__)

constexpr uint8_t k_fn_state = 100;
constexpr uint8_t k_fn_block_read = 101;
constexpr uint8_t k_fn_block_write = 102;
constexpr uint8_t k_fn_103 = 103;
// 104 and 105 mean different things on the two models. The ZT624 clears its log with 104 and reads
// block 16 with 105; the ZT626 reads a log entry with 104 and clears the log with 105. Sending one
// model's request to the other could erase the log.
constexpr uint8_t k_fn_104 = 104;
constexpr uint8_t k_fn_105 = 105;
constexpr uint8_t k_object_identity = 128;
// A read answer puts 7 header bytes before the data, so a full chunk makes 252 bytes, the most a
// Modbus frame carries after its function code.
constexpr uint32_t k_zt626_read_chunk = 245;
// A write request has 11 header bytes, and 241 + 11 is again 252.
constexpr uint32_t k_zt626_write_chunk = 241;
// The block numbers belong to the model: the setup is block 2 on the ZT624 and block 4 on the
// ZT626.
constexpr uint8_t k_zt624_setup_block = 2, k_zt624_settings_block = 3;
constexpr uint8_t k_zt626_setup_block = 4, k_zt626_settings_block = 5;

// What tells the two models apart.
struct model {
    const char *product;
    // The exact length object 128 must have; read_identity refuses any other.
    uint32_t object_size;
    const char *signature_file;
    bool zt626;
};
constexpr model k_zt624{"ZT-624", ZT624_OBJECT_SIZE, ZT624_KEY_SIGNATURE, false};
constexpr model k_zt626{"ZT-626", ZT626_OBJECT_SIZE, ZT626_KEY_SIGNATURE, true};

// Both drivers use the same context type, so the shared open, close and channel functions work for
// either.
zt624_ctx_t *ctx_of(void *context) { return static_cast<zt624_ctx_t *>(context); }

// Only the flag is cleared. The level and firmware word keep their old values until the next
// ensure call finds the flag down and reads the identity again.
void forget_identity(zt624_ctx_t *ctx) { ctx->identified = false; }

// Any Modbus request through the inner context; a failure drops the identity.
template <class K, class... A> int run_modbus(zt624_ctx_t *ctx, A... records) {
    // After a failure the controller may have been restarted or exchanged, and the cached level
    // decides how blocks are decoded and what ZT626 sub-frames carry, so it is not kept.
    const int rc = dev_request_run<K>(modbus_driver, ctx->modbus, records...);
    if (rc != 0) forget_identity(ctx);
    return rc;
}

// One raw exchange of a maker function; `shape` tells an RTU line where the answer ends
// (MODBUS_ANS_COUNT8: a count byte first; a number: exactly that many bytes; 0: none).
int exchange(zt624_ctx_t *ctx, uint8_t function, const uint8_t *data, uint32_t length,
             uint8_t *answer, uint32_t *answer_length, uint32_t shape) {
    uint8_t scratch[MODBUS_DATA_MAX];
    // This variable works both ways: it goes in as the shape of the answer and comes back as the
    // number of bytes received.
    uint32_t got = shape;
    modbus_raw_t raw{};
    raw.function = function;
    raw.data = data;
    raw.length = length;
    // Callers that do not want the answer pass null; the bytes then go to the scratch buffer.
    raw.answer = answer != nullptr ? answer : scratch;
    raw.answer_length = &got;
    // No length is demanded at this level; callers that use the answer compare the received count
    // themselves.
    raw.expected = MODBUS_EXPECT_ANY;
    const int rc = run_modbus<modbus_transact_request>(ctx, &raw);
    if (rc != 0) {
        ZT624_TRACE("function %u error %d", unsigned(function), rc);
        return rc;
    }
    if (answer_length != nullptr) *answer_length = got;
    return 0;
}

// A malformed answer: the identity goes too, so the next request starts afresh.
int malformed(zt624_ctx_t *ctx, uint8_t function, uint32_t length) {
    ZT624_TRACE("function %u: malformed answer of %u bytes", unsigned(function), unsigned(length));
    // The exchange itself succeeded, so run_modbus has kept the identity and it has to be dropped
    // here.
    forget_identity(ctx);
    return SYS_ERROR_INVALID_DATA;
}

int write_registers(zt624_ctx_t *ctx, uint16_t start, std::initializer_list<uint16_t> values) {
    // The values go to consecutive registers from start, in the order of the list.
    modbus_block_t block = zt62x_register_block(start, values);
    return run_modbus<modbus_write_registers_request>(ctx, &block);
}

// ---- identification --------------------------------------------------------------------------

// Reads the identification and object 128 (always); the object's bytes into `object`.
int read_identity(zt624_ctx_t *ctx, const model &m, modbus_device_id_object_t &object) {
    modbus_device_id_t id{};
    int rc = run_modbus<modbus_read_device_id_request>(ctx, &id);
    if (rc != 0) return rc;
    // Vendor and product must both match, so a ZT-626 answering on the ZT624 driver is refused
    // here, before its object 128 is read with the wrong layout.
    if (std::strcmp(id.vendor, "TOVRAN") != 0 || std::strcmp(id.product, m.product) != 0) {
        ZT624_TRACE("identify: not a %s (%s %s)", m.product, id.vendor, id.product);
        // The request succeeded but the device is the wrong one; an identity left from an earlier
        // device must not survive.
        forget_identity(ctx);
        return SYS_E_INVALID_DEVICE;
    }
    const uint8_t which = k_object_identity;
    rc = run_modbus<modbus_read_device_id_object_request>(ctx, &which, &object);
    if (rc != 0) return rc;
    // 43 is the Modbus function code for reading the device identification; here it only serves
    // the trace line.
    if (object.length != m.object_size) return malformed(ctx, 43, object.length);
    return 0;
}

// Asks the controller each time, even when an identity is cached; ensure_zt624 is the way that
// uses the cache.
int zt624_identify(zt624_ctx_t *ctx, zt624_identity_t &out) {
    modbus_device_id_object_t object{};
    int rc = read_identity(ctx, k_zt624, object);
    if (rc != 0) return rc;
    uint8_t level = 0;
    uint32_t firmware = 0;
    rc = zt624_identity_decode(object.value, object.length, &out, &level, &firmware);
    if (rc != 0) return malformed(ctx, 43, object.length);
    // The context changes only after the decode has succeeded, and the flag goes up last, so
    // identified means that level and firmware word come from the same answer.
    ctx->level = level;
    ctx->firmware_word = firmware;
    ctx->identified = true;
    return 0;
}

int zt626_identify(zt624_ctx_t *ctx, zt626_identity_t &out) {
    modbus_device_id_object_t object{};
    int rc = read_identity(ctx, k_zt626, object);
    if (rc != 0) return rc;
    uint32_t level = 0, firmware = 0;
    rc = zt626_identity_decode(object.value, object.length, &out, &level, &firmware);
    if (rc != 0) return malformed(ctx, 43, object.length);
    // This is the level the decode settled on, not necessarily the controller's own: own level 9
    // with compatible level 7 gives 7. All sub-frames carry it, and answers must repeat it.
    ctx->level = level;
    ctx->firmware_word = firmware;
    ctx->identified = true;
    return 0;
}

// Must run before anything that uses ctx->level. It costs bus traffic only when no identity is
// cached; the record itself is thrown away, since only the context values are wanted.
int ensure_zt624(zt624_ctx_t *ctx) {
    if (ctx->identified) return 0;
    zt624_identity_t id{};
    return zt624_identify(ctx, id);
}

// Every ZT626 sub-frame needs the level, so writes call this too, unlike the ZT624's.
int ensure_zt626(zt624_ctx_t *ctx) {
    if (ctx->identified) return 0;
    zt626_identity_t id{};
    return zt626_identify(ctx, id);
}

void store_entries(zt624_ctx_t *ctx, const zt62x_sensor_entry_t entries[2]) {
    // Both entries and the flag change under one hold of the lock, so another holder of it never
    // sees one new entry beside one old.
    sys::mutex_guard hold(&ctx->lock);
    ctx->ext[0] = entries[0];
    ctx->ext[1] = entries[1];
    ctx->ext_valid = true;
}

bool k480_wanted(zt624_ctx_t *ctx) {
    sys::mutex_guard hold(&ctx->lock);
    return ctx->k480_active[0] || ctx->k480_active[1];
}

// ---- ZT624 -----------------------------------------------------------------------------------

int zt624_state(zt624_ctx_t *ctx, const uint8_t &requested, zt624_state_t &out) {
    int rc = ensure_zt624(ctx);
    if (rc != 0) return rc;
    // A copy, because block 8 may be added for the K480 sub-channels even when the caller did not
    // ask for it. The record then contains block 8 as well.
    uint8_t mask = requested;
    if (k480_wanted(ctx)) mask |= ZT62X_BLOCK_8;
    // Cleared before the first exchange: blocks that were not asked for read as zero, and a
    // failure later on can leave the record partly filled.
    out = zt624_state_t{};
    uint8_t a[MODBUS_DATA_MAX];
    uint32_t n = 0;
    // Blocks 1, 2, 4 and 8 come in a single answer to one mask byte; block 16 has its own function
    // below. With none of them set, no exchange takes place here.
    if (mask & (ZT62X_BLOCK_1 | ZT62X_BLOCK_2 | ZT62X_BLOCK_4 | ZT62X_BLOCK_8)) {
        rc = exchange(ctx, k_fn_state, &mask, 1, a, &n, MODBUS_ANS_COUNT8);
        if (rc != 0) return rc;
        // The answer must be exactly its count byte plus the blocks asked for. For block 2 alone
        // that is expect = 1, n = 2 and a[0] = 1.
        const uint32_t expect = ((mask & ZT62X_BLOCK_1) ? ZT624_BLOCK1_SIZE : 0) +
                                ((mask & ZT62X_BLOCK_2) ? 1 : 0) +
                                ((mask & ZT62X_BLOCK_4) ? ZT624_BLOCK4_SIZE : 0) +
                                ((mask & ZT62X_BLOCK_8) ? ZT624_BLOCK8_SIZE : 0);
        if (n != expect + 1 || a[0] != expect) return malformed(ctx, k_fn_state, n);
        // The blocks follow each other without markers, in the order 1, 2, 4, 8. The steps below
        // must keep that order, and each must move p by its block's size even if it ignores the
        // content.
        const uint8_t *p = a + 1;
        if (mask & ZT62X_BLOCK_1) {
            zt624_block1_decode(p, &out);
            p += ZT624_BLOCK1_SIZE;
        }
        if (mask & ZT62X_BLOCK_2) {
            // Only the presence of block 2 is recorded; its single byte is skipped.
            out.bytes[ZT624_ST_BLOCK2] = 1;
            p += 1;
        }
        if (mask & ZT62X_BLOCK_4) {
            zt624_block4_decode(p, &out);
            p += ZT624_BLOCK4_SIZE;
        }
        if (mask & ZT62X_BLOCK_8) {
            zt62x_sensor_entry_t e[2]{};
            zt624_block8_decode(p, &out, e);
            // Keeps the raw entries for the K480 sub-channels, whose reads are served from this
            // copy and not from the record.
            store_entries(ctx, e);
        }
    }
    if (mask & ZT62X_BLOCK_16) {
        rc = exchange(ctx, k_fn_105, nullptr, 0, a, &n, MODBUS_ANS_COUNT8);
        if (rc != 0) return rc;
        // The received length and the controller's own count must both fit before the fixed-size
        // decode runs.
        if (n != ZT624_BLOCK16_SIZE + 1 || a[0] != ZT624_BLOCK16_SIZE)
            return malformed(ctx, k_fn_105, n);
        zt624_block16_decode(a + 1, &out);
    }
    return 0;
}

int zt624_set_time(zt624_ctx_t *ctx, const uint32_t &t) {
    // High word first: 0x12345678 puts 0x1234 in register 0 and 0x5678 in register 1. No identity
    // is needed, as the layout does not depend on the level.
    return write_registers(ctx, 0, {uint16_t(t >> 16), uint16_t(t & 0xFFFF)});
}

int zt624_block_read(zt624_ctx_t *ctx, uint8_t block, uint32_t length, uint8_t *out) {
    // The length travels in one byte, so a block may have at most 255 bytes.
    const uint8_t request[4] = {block, uint8_t(length), 0, 0};
    uint8_t a[MODBUS_DATA_MAX];
    uint32_t n = 0;
    // This answer has no count byte, so the expected length itself is passed as the shape.
    int rc = exchange(ctx, k_fn_block_read, request, sizeof request, a, &n, length);
    if (rc != 0) return rc;
    if (n != length) return malformed(ctx, k_fn_block_read, n);
    // Copied only once the length has been found right, so out stays untouched on an error.
    std::memcpy(out, a, length);
    return 0;
}

int zt624_block_write(zt624_ctx_t *ctx, uint8_t block, const uint8_t *data, uint32_t length) {
    // Four header bytes, the block number, its length and two zeros, then the data. As in the
    // read, the length has one byte.
    std::vector<uint8_t> request = {block, uint8_t(length), 0, 0};
    request.insert(request.end(), data, data + length);
    return exchange(ctx, k_fn_block_write, request.data(), uint32_t(request.size()), nullptr,
                    nullptr, 0);
}

int zt624_setup_read(zt624_ctx_t *ctx, zt624_setup_t &out) {
    // The decode stores the level in the record, so it has to be known first; out is written only
    // when the read succeeded.
    int rc = ensure_zt624(ctx);
    if (rc != 0) return rc;
    uint8_t block[ZT624_SETUP_BLOCK];
    rc = zt624_block_read(ctx, k_zt624_setup_block, sizeof block, block);
    if (rc == 0) zt624_setup_decode(block, uint8_t(ctx->level), &out);
    return rc;
}

int zt624_setup_write(zt624_ctx_t *ctx, const zt624_setup_t &in) {
    uint8_t block[ZT624_SETUP_BLOCK];
    // The encode needs no level, so the block can be sent without reading the identity first.
    zt624_setup_encode(&in, block);
    return zt624_block_write(ctx, k_zt624_setup_block, block, sizeof block);
}

int zt624_settings_read(zt624_ctx_t *ctx, zt624_settings_t &out) {
    int rc = ensure_zt624(ctx);
    if (rc != 0) return rc;
    uint8_t block[ZT624_SETTINGS_BLOCK];
    rc = zt624_block_read(ctx, k_zt624_settings_block, sizeof block, block);
    // The level becomes byte 0 of the record; it is not part of the block on the wire.
    if (rc == 0) zt624_settings_decode(block, uint8_t(ctx->level), &out);
    return rc;
}

int zt624_settings_write(zt624_ctx_t *ctx, const zt624_settings_t &in) {
    uint8_t block[ZT624_SETTINGS_BLOCK];
    zt624_settings_encode(&in, block);
    return zt624_block_write(ctx, k_zt624_settings_block, block, sizeof block);
}

int zt624_outside_air(zt624_ctx_t *ctx, const zt62x_outside_air_t &air) {
    // Registers 2 and 3; the ZT626 takes the same pair at 100 and 101.
    return write_registers(ctx, 2, {uint16_t(air.rh), uint16_t(air.t)});
}

// The log answer's layout is not known: nothing is asked of the controller.
int zt624_log_read(zt624_ctx_t *, const uint32_t &) {
    sys_log_print(nullptr, 3, "zt624", "log read: the controller's log record layout is not known");
    return SYS_ERROR_NOT_SUPPORTED;
}

int zt624_log_clear(zt624_ctx_t *ctx) {
    // On this model 104 without data clears the log.
    return exchange(ctx, k_fn_104, nullptr, 0, nullptr, nullptr, 0);
}

int zt624_gas_set(zt624_ctx_t *ctx, const vqxs_zt62x_gas_set_t &g) {
    // Registers 8 to 11 are written first, then 4 to 7; both groups repeat the external and
    // internal values. If the first write fails the second is not tried, and if the second fails
    // the first has already taken effect.
    int rc = write_registers(ctx, 8,
                             {uint16_t(g.ext_co2), uint16_t(g.external), uint16_t(g.int_co2),
                              uint16_t(g.internal)});
    if (rc != 0) return rc;
    return write_registers(ctx, 4,
                           {uint16_t(g.ext_o2), uint16_t(g.external), uint16_t(g.int_o2),
                            uint16_t(g.internal)});
}

// ---- ZT626 -----------------------------------------------------------------------------------

// One sub-frame exchange: the answer checked (zt626_answer_check).
int sub_exchange(zt624_ctx_t *ctx, uint8_t function, const uint8_t *data, uint32_t length,
                 uint8_t *answer, uint32_t *answer_length, uint32_t least, bool status) {
    uint32_t n = 0;
    int rc = exchange(ctx, function, data, length, answer, &n, MODBUS_ANS_COUNT8);
    if (rc != 0) return rc;
    // Compares against ctx->level, so callers must have run ensure_zt626 and must pass a real
    // answer buffer.
    rc = zt626_answer_check(answer, n, ctx->level, least, status);
    // Only a malformed answer drops the identity. A refusal comes in a well-formed frame at the
    // right level, so it is passed on and the cached identity stays good.
    if (rc == SYS_ERROR_INVALID_DATA) return malformed(ctx, function, n);
    if (rc != 0) return rc;
    if (answer_length != nullptr) *answer_length = n;
    return 0;
}

int zt626_state(zt624_ctx_t *ctx, const uint8_t &mask, zt626_state_t &out) {
    int rc = ensure_zt626(ctx);
    if (rc != 0) return rc;
    out = zt626_state_t{};
    const uint8_t level = uint8_t(ctx->level);
    uint8_t a[MODBUS_DATA_MAX];
    struct part {
        uint8_t block;
        uint32_t size;
    };
    // Unlike the ZT624, each block needs its own exchange. If a later one fails, the blocks before
    // it are already in out.
    const part parts[] = {{1, ZT626_BLOCK1_SIZE}, {2, ZT626_BLOCK2_SIZE}, {8, ZT626_BLOCK8_SIZE}};
    for (const part &p : parts) {
        // Block 8 is read whatever the mask says, so each successful state request also refreshes
        // the K480 entries; mask 0 reads just that block.
        if (p.block != 8 && (mask & p.block) == 0) continue;
        // The first byte of a sub-frame counts the bytes after it: 2 for the level and the block
        // number.
        const uint8_t request[3] = {2, level, p.block};
        rc = sub_exchange(ctx, k_fn_state, request, sizeof request, a, nullptr, 2 + p.size, false);
        if (rc != 0) return rc;
        if (p.block == 1) {
            // The answer starts with its own count and the level, so the block begins at byte 2.
            zt626_block1_decode(a + 2, &out);
        } else if (p.block == 2) {
            zt626_block2_decode(a + 2, &out);
        } else {
            zt62x_sensor_entry_t e[2]{};
            zt626_block8_decode(a + 2, &out, e);
            store_entries(ctx, e);
        }
    }
    return 0;
}

int zt626_set_time(zt624_ctx_t *ctx, const zt626_time_t &t) {
    int rc = ensure_zt626(ctx);
    if (rc != 0) return rc;
    // 9 bytes follow the count: the level and two four-byte numbers. The rest of the array starts
    // as zero and is filled by the next two lines.
    uint8_t request[10] = {9, uint8_t(ctx->level)};
    vqx::put_be32(request + 2, t.time);
    vqx::put_be32(request + 6, t.second);
    uint8_t a[MODBUS_DATA_MAX];
    uint32_t n = 0;
    rc = sub_exchange(ctx, k_fn_103, request, sizeof request, a, &n, 21, false);
    if (rc != 0) return rc;
    // sub_exchange has already refused anything shorter than 21, so this refuses longer answers.
    return n == 21 ? 0 : malformed(ctx, k_fn_103, n);
}

int zt626_block_read(zt624_ctx_t *ctx, uint8_t block, uint32_t length, uint8_t *out) {
    uint8_t a[MODBUS_DATA_MAX];
    for (uint32_t at = 0; at < length;) {
        // A full chunk or whatever remains: a length of 300 is read as 245 bytes at 0 and then 55
        // bytes at 245.
        const uint32_t n = length - at < k_zt626_read_chunk ? length - at : k_zt626_read_chunk;
        // Chunk length and offset are both sent high byte first: offset 245 goes as 0 and 245.
        const uint8_t request[7] = {6,          uint8_t(ctx->level), block,  uint8_t(n >> 8),
                                    uint8_t(n), uint8_t(at >> 8),    uint8_t(at)};
        uint32_t got = 0;
        int rc = sub_exchange(ctx, k_fn_block_read, request, sizeof request, a, &got, 7, true);
        if (rc != 0) return rc;
        // The check before only ensured the 7 header bytes; the data must be there too before it
        // is copied. After a failure, out holds the chunks read so far.
        if (got < 7 + n) return malformed(ctx, k_fn_block_read, got);
        std::memcpy(out + at, a + 7, n);
        at += n;
    }
    return 0;
}

// One write sub-frame: eleven header bytes (the two reserved ones zero), then the chunk. The
// answer's status byte counts for settings and setup alike: a refused write is no success.
int zt626_write_chunk(zt624_ctx_t *ctx, uint8_t block, uint32_t at, const uint8_t *data,
                      uint32_t n) {
    // The first byte counts everything after itself, 10 header bytes and the chunk. A full chunk
    // of 241 gives 251, which still fits in the byte.
    std::vector<uint8_t> request = {uint8_t(n + 10), uint8_t(ctx->level), block,
                                    uint8_t(n >> 8),  uint8_t(n),          uint8_t(at >> 8),
                                    uint8_t(at),      0, 0, 0, 0};
    request.insert(request.end(), data, data + n);
    uint8_t a[MODBUS_DATA_MAX];
    uint32_t got = 0;
    int rc = sub_exchange(ctx, k_fn_block_write, request.data(), uint32_t(request.size()), a, &got,
                          7, true);
    if (rc != 0) return rc;
    // A good answer is the bare 7-byte header, with no data behind it.
    return got == 7 ? 0 : malformed(ctx, k_fn_block_write, got);
}

int zt626_setup_read(zt624_ctx_t *ctx, zt626_setup_t &out) {
    int rc = ensure_zt626(ctx);
    if (rc != 0) return rc;
    uint8_t block[ZT626_SETUP_BLOCK];
    rc = zt626_block_read(ctx, k_zt626_setup_block, sizeof block, block);
    // The level decides which fields are filled; those of higher levels are zero in the record.
    if (rc == 0) zt626_setup_decode(block, ctx->level, &out);
    return rc;
}

int zt626_setup_write(zt624_ctx_t *ctx, const zt626_setup_t &in) {
    int rc = ensure_zt626(ctx);
    if (rc != 0) return rc;
    uint8_t block[ZT626_SETUP_BLOCK];
    // The encode depends on the level, hence the ensure call above: without it, fields could be
    // sent for a level the controller does not have.
    zt626_setup_encode(&in, ctx->level, block);
    // Chunks go out in rising order; 500 bytes would be sent as 241, 241 and 18, at offsets 0, 241
    // and 482. The first failure ends the loop, and the chunks before it have already been sent.
    for (uint32_t at = 0; at < sizeof block; at += k_zt626_write_chunk) {
        const uint32_t n = uint32_t(sizeof block) - at < k_zt626_write_chunk
                               ? uint32_t(sizeof block) - at
                               : k_zt626_write_chunk;
        rc = zt626_write_chunk(ctx, k_zt626_setup_block, at, block + at, n);
        if (rc != 0) return rc;
    }
    return 0;
}

int zt626_settings_read(zt624_ctx_t *ctx, zt626_settings_t &out) {
    int rc = ensure_zt626(ctx);
    if (rc != 0) return rc;
    uint8_t block[ZT626_SETTINGS_BLOCK];
    rc = zt626_block_read(ctx, k_zt626_settings_block, sizeof block, block);
    // Besides choosing the fields, the level is stored as the record's first word.
    if (rc == 0) zt626_settings_decode(block, ctx->level, &out);
    return rc;
}

int zt626_settings_write(zt624_ctx_t *ctx, const zt626_settings_t &in) {
    int rc = ensure_zt626(ctx);
    if (rc != 0) return rc;
    const uint32_t n = zt626_settings_length(ctx->level);
    // Level 0 has no settings at all, so nothing is sent.
    if (n == 0) return SYS_ERROR_INVALID_DATA;
    uint8_t block[ZT626_SETTINGS_BLOCK];
    zt626_settings_encode(&in, ctx->level, block);
    // Only the level's own length is sent, for example 96 bytes at level 1. The longest, 128 from
    // level 6 on, fits one chunk, so no loop is needed here.
    return zt626_write_chunk(ctx, k_zt626_settings_block, 0, block, n);
}

int zt626_outside_air(zt624_ctx_t *ctx, const zt62x_outside_air_t &air) {
    return write_registers(ctx, 100, {uint16_t(air.rh), uint16_t(air.t)});
}

int zt626_log_read(zt624_ctx_t *ctx, const uint32_t &index, zt626_log_t &out) {
    int rc = ensure_zt626(ctx);
    if (rc != 0) return rc;
    // 5 bytes follow the count: the level and the four-byte index, which is put in high byte first
    // by the next line.
    uint8_t request[6] = {5, uint8_t(ctx->level)};
    vqx::put_be32(request + 2, index);
    uint8_t a[MODBUS_DATA_MAX];
    rc = sub_exchange(ctx, k_fn_104, request, sizeof request, a, nullptr, 2 + ZT626_LOG_DATA,
                      false);
    if (rc != 0) return rc;
    zt626_log_decode(a + 2, &out);
    return 0;
}

int zt626_log_clear(zt624_ctx_t *ctx) {
    // A plain request without count or level, so neither the identity nor the answer check is
    // involved. The ZT624 uses this same function to read block 16.
    return exchange(ctx, k_fn_105, nullptr, 0, nullptr, nullptr, 0);
}

int zt626_gas_set(zt624_ctx_t *ctx, const vqxs_zt62x_gas_set_t &g) {
    // Registers 102 to 105. The O2 values of the request are not sent on this model, while the
    // ZT624 writes them as a second group.
    return write_registers(ctx, 102,
                           {uint16_t(g.ext_co2), uint16_t(g.external), uint16_t(g.int_co2),
                            uint16_t(g.internal)});
}

// ---- firmware --------------------------------------------------------------------------------

// The family's main-image upload (the ZT622's), with one-byte length prefixes and 128-byte
// pieces; a failure drops the identity.
int firmware(zt624_ctx_t *ctx, const model &m, const ztmod_firmware_t &fw,
             dev_driver_request_t *request) {
    // The single and the broadcast upload share one handler; the request's code tells them apart,
    // and without a request it is a single upload.
    const bool broadcast = request != nullptr && request->code == ZT624_REQ_FIRMWARE_ALL;
    const int rc =
        zt62x_main_image_upload(ctx->modbus, true, fw, m.signature_file, request, broadcast);
    // The upload works on the inner Modbus context directly and not through run_modbus, so the
    // identity has to be dropped here.
    if (rc != 0) forget_identity(ctx);
    return rc;
}

// Fixes the model, so that the request table gets a handler with the signature it needs.
int zt624_firmware(zt624_ctx_t *ctx, const ztmod_firmware_t &fw, dev_driver_request_t *request) {
    return firmware(ctx, k_zt624, fw, request);
}

int zt626_firmware(zt624_ctx_t *ctx, const ztmod_firmware_t &fw, dev_driver_request_t *request) {
    return firmware(ctx, k_zt626, fw, request);
}

// ---- tables ----------------------------------------------------------------------------------

using rows = dev_requests<zt624_ctx_t>;
// Each row ties a request type to the function that serves it; a function without a row here
// cannot be reached through zt624_call.
constexpr dev_request_row_t zt624_request_rows[] = {
    rows::row<zt624_identify_request, zt624_identify>(),
    rows::row<zt624_firmware_request, zt624_firmware>(),
    rows::row<zt624_firmware_all_request, zt624_firmware>(),
    rows::row<zt624_state_request, zt624_state>(),
    rows::row<zt624_set_time_request, zt624_set_time>(),
    rows::row<zt624_setup_read_request, zt624_setup_read>(),
    rows::row<zt624_setup_write_request, zt624_setup_write>(),
    rows::row<zt624_settings_read_request, zt624_settings_read>(),
    rows::row<zt624_settings_write_request, zt624_settings_write>(),
    rows::row<zt624_outside_air_request, zt624_outside_air>(),
    rows::row<zt624_log_read_request, zt624_log_read>(),
    rows::row<zt624_log_clear_request, zt624_log_clear>(),
    rows::row<zt624_gas_set_request, zt624_gas_set>(),
};
constexpr dev_request_table_t zt624_requests = dev_request_table("zt624", zt624_request_rows);

constexpr dev_request_row_t zt626_request_rows[] = {
    rows::row<zt626_identify_request, zt626_identify>(),
    rows::row<zt626_firmware_request, zt626_firmware>(),
    rows::row<zt626_firmware_all_request, zt626_firmware>(),
    rows::row<zt626_state_request, zt626_state>(),
    rows::row<zt626_set_time_request, zt626_set_time>(),
    rows::row<zt626_setup_read_request, zt626_setup_read>(),
    rows::row<zt626_setup_write_request, zt626_setup_write>(),
    rows::row<zt626_settings_read_request, zt626_settings_read>(),
    rows::row<zt626_settings_write_request, zt626_settings_write>(),
    rows::row<zt626_outside_air_request, zt626_outside_air>(),
    rows::row<zt626_log_read_request, zt626_log_read>(),
    rows::row<zt626_log_clear_request, zt626_log_clear>(),
    rows::row<zt626_gas_set_request, zt626_gas_set>(),
};
constexpr dev_request_table_t zt626_requests = dev_request_table("zt626", zt626_request_rows);

// ---- descriptor ------------------------------------------------------------------------------

int zt624_init(void *context) { return zt62x_modbus_init(ctx_of(context)); }

int zt624_fini(void *context) { return zt62x_modbus_fini(ctx_of(context)); }

// The open parameter is the bus address (uint32_t); 1 without one.
int zt624_open(void *context, const dev_driver_open_t *open) {
    zt624_ctx_t *ctx = ctx_of(context);
    if (open == nullptr) return SYS_E_INTERNAL;
    // A missing path is treated as an empty one, which counts as neither "inet:" nor "serial:"
    // below.
    const char *path = open->path != nullptr ? open->path : "";
    std::snprintf(ctx->path, sizeof ctx->path, "%s", path);
    ctx->comm = open->comm;
    const uint8_t unit =
        open->param != nullptr ? uint8_t(*static_cast<const uint32_t *>(open->param)) : 1;
    char modbus_path[300];
    std::snprintf(modbus_path, sizeof modbus_path, "%s", path);
    const bool inet = string_starts_with(path, "inet:");
    // Skips the five characters of "inet:" and puts "udp:" in their place for the inner driver;
    // ctx->path keeps the path as it was given.
    if (inet) std::snprintf(modbus_path, sizeof modbus_path, "udp:%s", path + 5);
    dev_driver_open_t inner{open->comm, modbus_path, modbus_open_param(unit)};
    int rc = modbus_open(ctx->modbus, &inner);
    if (rc != 0) return rc;
    if (inet && open->comm != nullptr)
        comm_device_set_open_handler(open->comm, zt62x_udp_path, nullptr);
    // Frames are separated by silence only on a serial line, so for other paths the gap is set to
    // 0; "inet:" paths are left as the Modbus driver opened them.
    if (!inet && !string_starts_with(path, "serial:")) {
        const int32_t gap = 0;
        rc = dev_request_run<modbus_set_frame_gap_request>(modbus_driver, ctx->modbus, &gap);
        if (rc != 0) return rc;
    }
    ctx->unit = unit;
    // The context may have been open on another device before, so the first request that needs the
    // level reads the identity anew.
    ctx->identified = false;
    return 0;
}

int zt624_close(void *context) { return modbus_close(ctx_of(context)->modbus); }

// The two drivers share open and close; which requests are accepted, and how they are served,
// depends on the table chosen here.
int zt624_call(void *context, dev_driver_request_t *request) {
    return dev_request_call(&zt624_requests, context, request);
}

int zt626_call(void *context, dev_driver_request_t *request) {
    return dev_request_call(&zt626_requests, context, request);
}

// The "K480-1" and "K480-2" sub-channels.
struct k480_sub {
    int32_t index; // 0 or 1
    // Decides whether sensor kind 5 is accepted when an entry is converted.
    bool zt626;
    // Keeps the position within the sensor's frame from one read to the next, because a read hands
    // out a single byte.
    k480_frame_feed_t feed;
};

int k480_attach(void *, void *sub, const char *text, bool zt626) {
    auto *s = static_cast<k480_sub *>(sub);
    uint32_t n = 0;
    // Accepts the numbers 1 and 2 only. They become the indexes 0 and 1 into ctx->ext, so "2"
    // reads ctx->ext[1].
    const int rc = ztmod_sub_number(text, 1, 2, &n);
    if (rc != 0) return rc;
    s->index = int32_t(n - 1);
    s->zt626 = zt626;
    // A fresh feed, so a new sub-channel starts at the beginning of a frame.
    s->feed = k480_frame_feed_t{};
    return 0;
}
// The attach callback has no argument for the model, so each model has its own wrapper that
// supplies the flag.
int zt624_k480_attach(void *m, void *sub, const char *text) { return k480_attach(m, sub, text, false); }
int zt626_k480_attach(void *m, void *sub, const char *text) { return k480_attach(m, sub, text, true); }

int k480_activate(void *module, void *sub, bool on) {
    return zt62x_k480_activate(ctx_of(module), static_cast<const k480_sub *>(sub)->index, on);
}
int k480_open(void *module, void *sub, const char *) { return k480_activate(module, sub, true); }
int k480_close(void *module, void *sub) { return k480_activate(module, sub, false); }

// One byte of the sensor's frame a read (count 1, else 87).
int k480_read(void *module, void *sub, uint32_t *count, void *buffer, int32_t) {
    zt624_ctx_t *ctx = ctx_of(module);
    auto *s = static_cast<k480_sub *>(sub);
    // The callback makes the reading from the cached entry without any bus traffic, and reports
    // false until a state request has stored block 8.
    return zt62x_k480_read(ctx, s != nullptr ? &s->feed : nullptr, count, buffer,
                           [ctx, s](k480_data_t *reading) {
                               return ctx->ext_valid &&
                                      zt62x_entry_to_k480(ctx->ext[s->index], s->zt626, reading);
                           });
}

// The two channel tables differ only in the attach function, and thereby in the model flag of the
// sub-channel.
const dev_subdriver_t zt624_channels[] = {
    {.prefix = "K480-",
     VQX_CONTEXT(k480_sub),
     .attach = zt624_k480_attach,
     .open = k480_open,
     .close = k480_close,
     .read = k480_read},
};
const dev_subdriver_t zt626_channels[] = {
    {.prefix = "K480-",
     VQX_CONTEXT(k480_sub),
     .attach = zt626_k480_attach,
     .open = k480_open,
     .close = k480_close,
     .read = k480_read},
};

} // namespace

int zt626_answer_check(const uint8_t *a, uint32_t n, uint32_t level, uint32_t least,
                       bool status) {
    // The order of the tests matters: null and length come first, so a[0], a[1] and later a[2] are
    // read only when present. The count byte leaves itself out: an answer of 21 bytes starts with
    // 20. The level must be the one the request carried.
    if (a == nullptr || n < least || n < (status ? 3u : 2u) || uint32_t(a[0]) + 1 != n ||
        a[1] != uint8_t(level))
        return SYS_ERROR_INVALID_DATA;
    // A well-formed answer with a non-zero status is a refusal and gets its own error code, so
    // that sub_exchange does not take it for a broken frame.
    if (status && a[2] != 0) return SYS_ERROR_ACCESS_DENIED;
    return 0;
}

bool zt62x_entry_to_k480(const zt62x_sensor_entry_t &e, bool zt626, k480_data_t *out) {
    const uint8_t kind = e.kind;
    // Kind 5 is known on the ZT626 only; on a ZT624 the same entry is reported as an unknown
    // sensor.
    const bool known = kind == 0 || kind == 1 || kind == 4 || kind == 11 || (zt626 && kind == 5);
    if (!known) {
        *out = k480_data_t{};
        out->kind = K480_KIND_UNKNOWN;
        // An unknown kind still counts as a reading, so the caller gets K480_KIND_UNKNOWN with
        // cleared values and not "no data".
        return true;
    }
    // Puts the kind and the four values back into the five-word form the ZT622 conversion takes.
    const int16_t entry[5] = {int16_t(kind), e.values[0], e.values[1], e.values[2], e.values[3]};
    return zt622_sensor_to_k480(entry, out);
}

const dev_driver_t dev_zt624_driver = {
    .context_size = sizeof(zt624_ctx_t),
    .channel_count = 1,
    .channels = zt624_channels,
    .init = zt624_init,
    .fini = zt624_fini,
    .open = zt624_open,
    .close = zt624_close,
    .call = zt624_call,
};

// Differs from the ZT624 driver only in its channels and its call function; the context, init,
// fini, open and close are shared, so a change to any of these affects both models.
const dev_driver_t dev_zt626_driver = {
    .context_size = sizeof(zt624_ctx_t),
    .channel_count = 1,
    .channels = zt626_channels,
    .init = zt624_init,
    .fini = zt624_fini,
    .open = zt624_open,
    .close = zt624_close,
    .call = zt626_call,
};
