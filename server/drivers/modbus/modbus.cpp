// The Modbus master: framing (RTU, MBAP over TCP and UDP), the transaction with its retries and
// answer checks, and the requests of modbus_call. See modbus.h.
#include "modbus/modbus.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "common/byteorder.h"
#include "common/comm/comm.h"
#include "common/comm/serial_port.h"
#include "common/convert.h"
#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/time.h"

namespace {

// These codes steer the retry loop of modbus_transact_into: 13 and 1460 are tried again, while 87
// is returned before anything is sent. An answer that came but is wrong has to give k_invalid and
// one that did not come in full k_timeout, because the waits between attempts differ for the two.
constexpr int k_invalid = SYS_ERROR_INVALID_DATA;    // 13
constexpr int k_bad_request = SYS_ERROR_INVALID_PARAMETER; // 87
constexpr int k_timeout = SYS_ERROR_TIMEOUT;         // 1460
// The transaction id, a zero field and the length field take two bytes each and the unit one, so
// the function code is byte 7 and the data start at byte 8.
constexpr uint32_t k_mbap_size = 7;
// Answers of other requests read and dropped within one attempt before it gives up.
constexpr int k_stale_answers_max = 64;
// Answer areas of requests 7 and 16 (longer answers are refused, not truncated).
constexpr uint32_t k_device_id_area = 256;
// Bytes dropped at most while waiting for the RTU line to fall silent before a retry.
constexpr uint32_t k_quiet_bytes_max = 4 * MODBUS_FRAME_SIZE;

// The two tables of the Modbus serial line CRC: entry i of the reflected CRC-16 (0xA001)
// of byte i, split into the byte that goes first on the wire (high table) and the other.
struct modbus_crc_tables {
    std::array<uint8_t, 256> high{};
    std::array<uint8_t, 256> low{};
};

constexpr modbus_crc_tables modbus_make_crc_tables() {
    modbus_crc_tables t;
    for (unsigned i = 0; i < 256; i++) {
        unsigned crc = i;
        // Each step shifts one bit out at the low end and folds in 0xA001 when that bit was 1. For
        // i = 1 the eight steps end at 0xC0C1, so high[1] is 0xC1 and low[1] is 0xC0.
        for (int bit = 0; bit < 8; bit++) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
        t.high[i] = uint8_t(crc & 0xFF);
        t.low[i] = uint8_t(crc >> 8);
    }
    return t;
}

constexpr modbus_crc_tables k_crc = modbus_make_crc_tables();

// The debug trace of the driver ("modbus"): failed attempts and their results.
sys_debug_category_t g_modbus_debug;
// The initialiser registers the category when the program's static objects are set up; the trace
// calls below pass the id it returns.
[[maybe_unused]] const int g_modbus_category = sys_debug_trace_register(&g_modbus_debug, "modbus");

modbus_ctx_t *modbus_ctx_of(void *context) { return static_cast<modbus_ctx_t *>(context); }

// The upper bound for the data of a request. The large_frames setting matters to RTU only; TCP and
// UDP requests may carry MODBUS_DATA_MAX bytes either way.
uint32_t modbus_data_limit(const modbus_ctx_t *ctx) {
    return ctx->mode == MODBUS_MODE_RTU && !ctx->large_frames ? MODBUS_RTU_DATA_MAX
                                                              : MODBUS_DATA_MAX;
}

// One byte of an RTU answer; 0, 1460 or the channel's error.
int modbus_read_byte(modbus_ctx_t *ctx, uint8_t *byte, uint32_t wait_ms) {
    uint32_t n = 1;
    int r = comm_device_read(ctx->channel, &n, byte, wait_ms);
    // A read that succeeds without a byte is turned into 1460, so callers have one sign for
    // silence.
    if (r == 0 && n != 1) r = k_timeout;
    return r;
}

// The longest wait between two bytes of one RTU frame: a longer silence ends the frame.
uint32_t modbus_rtu_byte_wait(const modbus_ctx_t *ctx) { return ctx->network_rtu ? 1000 : 100; }

enum class modbus_rtu_state { unit, function, count8, count16_high, count16_low, data, crc };

// Receives one RTU answer into ctx->answer (unit, function, data, CRC) and checks its CRC.
// *data_length: the data bytes after the function code; *heard: whether any byte came.
int modbus_rtu_receive(modbus_ctx_t *ctx, uint32_t shape, uint32_t timeout,
                       uint32_t *data_length, bool *heard) {
    // The limit counts the answer's data without unit, function code and CRC. It is held against
    // an announced length as well as against the bytes as they come in.
    const uint32_t limit = ctx->large_frames ? MODBUS_DATA_MAX : MODBUS_RTU_DATA_MAX;
    uint8_t *f = ctx->answer;
    uint32_t stored = 0;     // bytes in f
    uint32_t data = 0;       // data bytes among them
    uint32_t need = 0;       // data bytes of the frame, once known
    bool need_known = false; // need holds the frame's data length
    uint32_t crc_bytes = 0;
    bool until_silence = false;
    modbus_rtu_state state = modbus_rtu_state::unit;
    // The first byte gets the whole timeout because the slave has to work on the request first.
    // Later bytes get the short wait each, so a long answer may take more than timeout in total.
    const uint32_t first_wait = timeout != 0 ? timeout : 1000;
    const uint32_t next_wait = modbus_rtu_byte_wait(ctx);

    // A length of zero goes straight to the CRC, because the data state stores a byte before it
    // compares data with need and would swallow the first CRC byte.
    auto to_data_or_crc = [&](uint32_t length) {
        need = length;
        need_known = true;
        state = length == 0 ? modbus_rtu_state::crc : modbus_rtu_state::data;
    };
    for (;;) {
        uint8_t b = 0;
        int r = modbus_read_byte(ctx, &b, stored == 0 ? first_wait : next_wait);
        if (r == k_timeout) {
            // A timeout can end the frame with success only for MODBUS_ANS_UNTIL_SILENCE. For the
            // other shapes it means that the answer was cut short, and with no byte stored the
            // slave did not answer at all.
            if (!until_silence || stored == 0) return k_timeout;
            // The line fell silent: the last two bytes were the CRC.
            if (data < 2) return k_timeout;
            // In this mode every byte after the function code was counted as data, since the CRC
            // cannot be told apart while it arrives. Of 10 counted bytes 8 are data, and the CRC
            // then lies at f + 2 + 8, where the check below looks for it.
            data -= 2;
            break;
        }
        if (r != 0) return r;
        *heard = true;
        switch (state) {
        case modbus_rtu_state::unit:
            f[stored++] = b;
            state = modbus_rtu_state::function;
            break;
        case modbus_rtu_state::function:
            f[stored++] = b;
            if (b & 0x80) {
                // An exception answer has one data byte, its code, whatever shape was asked for,
                // so this test comes before the shapes. until_silence stays false, and the CRC is
                // read as two counted bytes.
                to_data_or_crc(1);
            } else if (shape == MODBUS_ANS_COUNT8) {
                state = modbus_rtu_state::count8;
            } else if (shape == MODBUS_ANS_COUNT16) {
                state = modbus_rtu_state::count16_high;
            } else if (shape == MODBUS_ANS_UNTIL_SILENCE) {
                until_silence = true;
                state = modbus_rtu_state::data;
            } else if (shape == MODBUS_ANS_LEN_AT_2) {
                // The length is unknown until the second data byte is in; the data state sets need
                // then.
                need_known = false;
                state = modbus_rtu_state::data;
            } else if (shape < 0x8000) {
                // Below 0x8000 the shape is itself the number of data bytes, for example 4 for the
                // echo of a write.
                to_data_or_crc(shape);
            } else {
                return SYS_E_INTERNAL;
            }
            break;
        case modbus_rtu_state::count8:
            f[stored++] = b;
            data++;
            // The count byte is itself part of the data. For two registers b is 4 and need becomes
            // 5; data is already 1, so four more bytes are read before the CRC.
            if (uint32_t(b) + 1 > limit) return k_invalid;
            if (b == 0) {
                state = modbus_rtu_state::crc;
            } else {
                need = uint32_t(b) + 1;
                need_known = true;
                state = modbus_rtu_state::data;
            }
            break;
        case modbus_rtu_state::count16_high:
            f[stored++] = b;
            data++;
            state = modbus_rtu_state::count16_low;
            break;
        case modbus_rtu_state::count16_low: {
            f[stored++] = b;
            data++;
            // The count leaves out its own two bytes, hence count + 2 below. f + 2 is the first
            // data byte, behind the unit and the function code.
            uint32_t count = vqx::get_be16(f + 2);
            if (count + 2 > limit) return k_invalid;
            if (count == 0) {
                state = modbus_rtu_state::crc;
            } else {
                need = count + 2;
                need_known = true;
                state = modbus_rtu_state::data;
            }
            break;
        }
        case modbus_rtu_state::data:
            // Silence-ended frames carry their CRC among the stored bytes.
            if (data >= limit + (until_silence ? 2 : 0)) return k_invalid;
            f[stored++] = b;
            data++;
            // The second data byte gives the number of bytes that follow it. With b = 0, need is 2
            // and the next test moves on to the CRC at once.
            if (shape == MODBUS_ANS_LEN_AT_2 && !need_known && data == 2 &&
                !(f[1] & 0x80)) {
                need = uint32_t(b) + 2;
                need_known = true;
            }
            if (need_known && !until_silence && data >= need) state = modbus_rtu_state::crc;
            break;
        case modbus_rtu_state::crc:
            f[stored++] = b;
            if (++crc_bytes == 2) {
                // The frame gap is slept out here so that the next request does not follow this
                // answer too closely. The jump is needed because a break would leave the switch
                // but not the loop.
                sys_sleep_us(ctx->gap_us);
                goto received;
            }
            break;
        }
        // The loop stops here before a further byte could go to index MODBUS_FRAME_SIZE. A frame
        // completed by its CRC has already left through the jump above.
        if (stored >= MODBUS_FRAME_SIZE) return SYS_E_INTERNAL;
    }
received:
    {
        // f = unit, function, data..., CRC (2 bytes).
        uint16_t crc = modbus_crc16(0xFFFF, f, 2 + data);
        // The two bytes are joined in wire order, the first one high, which is also how
        // modbus_crc16 returns its result. A mismatch counts as invalid data and is therefore
        // tried again while attempts remain.
        uint16_t sent = uint16_t(f[2 + data] << 8 | f[3 + data]);
        if (crc != sent) return k_invalid;
        *data_length = data;
    }
    return 0;
}

// Reads exactly `length` bytes of the TCP stream; 1460 when fewer came in time.
int modbus_read_exact(modbus_ctx_t *ctx, uint8_t *buf, uint32_t length, uint32_t timeout) {
    uint32_t n = length;
    int r = comm_device_read(ctx->channel, &n, buf, timeout);
    // n comes back as the number of bytes read. A short read becomes a timeout, so that half a
    // header or body is never parsed.
    if (r == 0 && n != length) r = k_timeout;
    return r;
}

// The next MBAP frame into ctx->answer: header and, by its length field, the unit, function
// code and data. *frame_length: the length field. TCP reads the stream in two steps; UDP takes
// one datagram (bytes past the length field are ignored).
int modbus_mbap_read(modbus_ctx_t *ctx, uint32_t timeout, uint32_t *frame_length) {
    uint8_t *f = ctx->answer;
    uint32_t got = 0;
    // Header and body of a datagram arrive together, so the whole buffer is offered in one read
    // and got tells how much of it was filled.
    if (ctx->mode == MODBUS_MODE_UDP) {
        got = MODBUS_FRAME_SIZE;
        int r = comm_device_read(ctx->channel, &got, f, timeout);
        // A datagram shorter than the buffer ends with 1460 and its bytes.
        if (r != 0 && r != k_timeout) return r;
        // A datagram too short for the header is treated like no answer, which lets the
        // transaction be repeated.
        if (got < k_mbap_size) return k_timeout;
    } else {
        int r = modbus_read_exact(ctx, f, k_mbap_size, timeout);
        if (r != 0) return r;
    }
    const uint32_t length = vqx::get_be16(f + 4);
    // The length counts the unit, the function code and the data.
    if (length < 2 || length - 1 > 1 + MODBUS_DATA_MAX) return k_invalid;
    // The unit is counted both in the header size and in the length field, hence length - 1. The
    // answer to a read of one register has unit, function code, byte count and two data bytes, so
    // length is 5: seven header bytes, then 4 more.
    if (ctx->mode == MODBUS_MODE_UDP) {
        if (got < k_mbap_size + length - 1) return k_timeout;
    } else {
        int r = modbus_read_exact(ctx, f + k_mbap_size, length - 1, timeout);
        if (r != 0) return r;
    }
    *frame_length = length;
    return 0;
}

// Receives the MBAP answer to the frame in ctx->request; *data_length as for RTU, the data at
// ctx->answer + 8.
int modbus_mbap_receive(modbus_ctx_t *ctx, uint8_t unit, uint8_t function, uint32_t shape,
                        uint32_t timeout, uint32_t *data_length) {
    uint8_t *f = ctx->answer;
    // Each pass reads one frame with the full timeout anew, so late answers can stretch the wait
    // beyond one timeout. The bound, at most 65 frames, keeps a peer that goes on sending old
    // answers from holding the caller forever.
    for (int stale = 0; stale <= k_stale_answers_max; stale++) {
        uint32_t length = 0;
        int r = modbus_mbap_read(ctx, timeout, &length);
        if (r != 0) return r;
        const uint32_t data = length - 2;
        const uint8_t *d = f + 8;
        // Ids wrap at 16 bits: "below" is within the half-range behind the current one.
        const int16_t age = int16_t(uint16_t(vqx::get_be16(f) - ctx->transaction_id));
        // With the current id 2, a frame with id 0xFFFF gives the difference 0xFFFD, which is -3
        // as a signed 16-bit number, so it counts as late although the id has wrapped. A plain
        // comparison of the ids would take it for a newer one.
        if (age < 0) continue; // the late answer to an earlier request
        if (f[6] != unit) {
            // Over UDP a frame of another unit is dropped and the wait goes on; over TCP it ends
            // the attempt as invalid.
            if (ctx->mode == MODBUS_MODE_UDP) continue;
            return k_invalid;
        }
        const uint8_t fn = f[7];
        if (fn == (function | 0x80)) {
            if (data != 1) return k_invalid;
            ctx->last_exception = d[0];
            return MODBUS_E_EXCEPTION;
        }
        if (fn != function) return k_invalid;
        // The length inside the data must agree with the one from the header: for two registers
        // d[0] is 4 and data is 5. data is tested first, so that d[0] is not taken from an answer
        // without data.
        if (shape == MODBUS_ANS_COUNT8 && (data == 0 || uint32_t(d[0]) + 1 != data))
            return k_invalid;
        if (shape == MODBUS_ANS_COUNT16 && (data < 2 || uint32_t(vqx::get_be16(d)) + 2 != data))
            return k_invalid;
        if (age > 0) return k_invalid;
        *data_length = data;
        return 0;
    }
    return k_timeout;
}

// Before an RTU attempt is repeated: reads and drops bytes until the line has been silent for
// the inter-byte wait. A slave that paused longer than that inside its answer sends the rest
// after the attempt gave up; read after the repeated request, that rest would be taken for the
// start of the next answer and spoil it too. 0, or the channel's error; a line that never
// falls silent is given up on after a bounded number of bytes.
int modbus_rtu_wait_quiet(modbus_ctx_t *ctx) {
    // The wait starts again with each byte, so the line has to be silent for all of it: 100 ms, or
    // 1000 ms when RTU runs over a network.
    const uint32_t wait = modbus_rtu_byte_wait(ctx);
    for (uint32_t dropped = 0; dropped < k_quiet_bytes_max; dropped++) {
        uint8_t b = 0;
        const int r = modbus_read_byte(ctx, &b, wait);
        if (r == k_timeout) return 0;
        if (r != 0) return r;
    }
    SYS_LOG_TRACE(g_modbus_category, "modbus", "the line did not fall silent before the retry");
    // Giving up is not an error here: the caller goes on to flush the channel and repeat the
    // request.
    return 0;
}

// The answer checks shared by the RTU path after its frame is in.
int modbus_rtu_check(modbus_ctx_t *ctx, uint8_t unit, uint8_t function, uint32_t data) {
    const uint8_t *f = ctx->answer;
    if (f[0] != unit) return k_invalid;
    // An exception is marked by the top bit of the function code: a request 0x03 is answered with
    // 0x83 and one data byte, the exception code. This has to come before the plain comparison,
    // which would report the answer as invalid data and hide the code.
    if (f[1] == (function | 0x80)) {
        if (data != 1) return k_invalid;
        ctx->last_exception = f[2];
        return MODBUS_E_EXCEPTION;
    }
    if (f[1] != function) return k_invalid;
    return 0;
}

// One transaction; `capacity` bounds the answer data the caller's buffer takes (longer answers
// are invalid).
int modbus_transact_into(modbus_ctx_t *ctx, uint8_t unit, uint8_t function, const uint8_t *data,
                         uint32_t length, uint8_t *answer, uint32_t capacity,
                         uint32_t *answer_length, uint32_t expected, uint32_t attempts,
                         uint32_t timeout) {
    if (ctx == nullptr) return SYS_E_INTERNAL;
    // With MODBUS_LEN_LISTEN as the length nothing is sent and only an answer is awaited. It is
    // recognised before the length checks because it is a marker and not a size.
    const bool listen = length == MODBUS_LEN_LISTEN;
    if (!listen && length > modbus_data_limit(ctx)) return k_bad_request;
    if (!listen && length != 0 && data == nullptr) return k_bad_request;
    // *answer_length works in both directions: it brings the shape of the answer and is
    // overwritten with the received length on success. A caller therefore has to set it anew
    // before every call. Without the pointer the shape is 0, an answer without data.
    const uint32_t shape = answer_length != nullptr ? *answer_length : 0;
    const uint32_t body = listen ? 0 : length;

    uint32_t frame_size = 0;
    // The frame is built once and every attempt sends the same bytes. ctx->request, ctx->answer
    // and the transaction id belong to the context and nothing here locks them, so calls on one
    // context must not overlap.
    uint8_t *f = ctx->request;
    switch (ctx->mode) {
    case MODBUS_MODE_RTU: {
        // Success does not mean that the gap is known: for a channel without line settings
        // gap_computed stays false, gap_us keeps its 0 and the next transaction asks again.
        if (!ctx->gap_computed) {
            int r = modbus_rtu_timing(ctx);
            if (r != 0) return r;
        }
        f[0] = unit;
        f[1] = function;
        if (body != 0) memcpy(f + 2, data, body);
        uint16_t crc = modbus_crc16(0xFFFF, f, 2 + body);
        // modbus_crc16 returns the byte that goes first on the wire in its high half, so a
        // big-endian store puts both in the right order.
        vqx::put_be16(f + 2 + body, crc);
        frame_size = 4 + body;
        break;
    }
    case MODBUS_MODE_TCP:
    case MODBUS_MODE_UDP:
        // The id goes up once per transaction, not per attempt, so an answer to the first attempt
        // that arrives during the second still matches and is accepted. It wraps from 0xFFFF to 0.
        ctx->transaction_id++;
        vqx::put_be16(f, ctx->transaction_id);
        f[2] = 0;
        f[3] = 0;
        // The length field counts the unit and the function code besides the data: 4 data bytes
        // give 6.
        vqx::put_be16(f + 4, uint16_t(body + 2));
        f[6] = unit;
        f[7] = function;
        if (body != 0) memcpy(f + 8, data, body);
        frame_size = 8 + body;
        break;
    default: return SYS_E_INTERNAL;
    }

    if (attempts == 0) attempts = ctx->attempts;
    // A transaction is tried at least once, whatever the attempts were set to.
    if (attempts == 0) attempts = 1;
    // A timeout given by the caller wins, then the one set by request, then the default of the
    // mode.
    if (timeout == 0) timeout = ctx->timeout_override != 0 ? ctx->timeout_override : ctx->timeout;

    int result = 0;
    bool heard = false; // the last attempt received bytes of an RTU answer
    for (uint32_t attempt = 0; attempt < attempts; attempt++) {
        if (attempt != 0) {
            // result still holds the outcome of the previous attempt. Invalid answers, timeouts
            // and, when switched on, exceptions are repeated; any other error goes back to the
            // caller here, even if attempts remain.
            const bool invalid = result == k_invalid;
            const bool timed_out = result == k_timeout;
            if (!invalid && !timed_out &&
                !(result == MODBUS_E_EXCEPTION && ctx->retry_on_exception))
                return result;
            // The pause follows invalid answers only, since a timeout has already waited. The
            // serial default of 1000 ms is longer than the inter-byte wait of 100 ms, so after
            // such a pause the wait for a quiet line is left out.
            if (invalid && ctx->error_pause != 0) sys_sleep(ctx->error_pause);
            // The rest of an RTU answer that was cut short or invalid may still be on its way:
            // wait for a silent line first, unless the error pause has given it that time.
            if (heard &&
                (timed_out || (invalid && ctx->error_pause < modbus_rtu_byte_wait(ctx)))) {
                int r = modbus_rtu_wait_quiet(ctx);
                if (r != 0) return r;
            }
            // Whatever is still buffered belongs to the failed attempt; left there, it would be
            // read as the start of the next answer.
            int r = comm_device_flush(ctx->channel);
            if (r != 0) return r;
            // The timeout doubles after a timeout or a repeated exception, not after an invalid
            // answer. With the defaults of 1000 ms and 4 attempts, a silent peer is waited for
            // 1000, 2000, 4000 and 8000 ms.
            if (!invalid && ctx->mode == MODBUS_MODE_UDP) timeout *= 2;
        }
        heard = false;
        if (attempt != 0)
            SYS_LOG_TRACE(g_modbus_category, "modbus",
                          "unit %u function 0x%02X: attempt %u failed (%d/0x%X)", unsigned(unit),
                          unsigned(function), unsigned(attempt), result, unsigned(result));
        if (!listen) {
            uint32_t n = frame_size;
            result = comm_device_write(ctx->channel, &n, f, timeout);
            // A frame written only in part counts as a timeout, so the next attempt sends it again
            // from its first byte.
            if (result == 0 && n != frame_size) result = k_timeout;
            if (result != 0) continue;
        }
        if (expected == MODBUS_EXPECT_NONE) {
            // No answer will separate this frame from the next one, so the gap is slept out here.
            if (ctx->mode == MODBUS_MODE_RTU) sys_sleep_us(ctx->gap_us);
            return 0;
        }
        // Cleared for each attempt, so the code read afterwards stems from the last attempt that
        // got as far as waiting for an answer.
        ctx->last_exception = 0;
        uint32_t got = 0;
        const uint8_t *answer_data = nullptr;
        if (ctx->mode == MODBUS_MODE_RTU) {
            result = modbus_rtu_receive(ctx, shape, timeout, &got, &heard);
            if (result == 0) result = modbus_rtu_check(ctx, unit, function, got);
            answer_data = ctx->answer + 2;
        } else {
            result = modbus_mbap_receive(ctx, unit, function, shape, timeout, &got);
            answer_data = ctx->answer + 8;
        }
        if (result != 0) continue;
        // expected includes the count bytes inside the data: a read of two registers expects 5,
        // not 4.
        if (expected != MODBUS_EXPECT_ANY && got != expected) {
            result = k_invalid;
            continue;
        }
        // This has to come before the copy, which would otherwise run past the caller's buffer.
        // Without a buffer the data are dropped and just the length is reported.
        if (answer != nullptr && got > capacity) {
            result = k_invalid;
            continue;
        }
        if (answer_length != nullptr) *answer_length = got;
        if (got != 0 && answer != nullptr) memcpy(answer, answer_data, got);
        return 0;
    }
    SYS_LOG_TRACE(g_modbus_category, "modbus", "unit %u function 0x%02X: %u attempts failed (%d/0x%X)",
                  unsigned(unit), unsigned(function), unsigned(attempts), result, unsigned(result));
    return result;
}

// ---- requests --------------------------------------------------------------------------------

int modbus_read_registers(modbus_ctx_t *ctx, uint8_t function, uint16_t start, uint16_t count,
                          uint16_t *values) {
    if (count == 0 || count > MODBUS_READ_REGISTERS_MAX) return k_bad_request;
    uint8_t req[4];
    vqx::put_be16(req, start);
    vqx::put_be16(req + 2, count);
    uint8_t ans[1 + 2 * MODBUS_READ_REGISTERS_MAX];
    uint32_t got = MODBUS_ANS_COUNT8;
    // The byte count in front of the registers is included: 10 registers give 21 bytes. The
    // transaction refuses any other length, so the loop below finds all its registers in ans, and
    // values is left alone when the read fails.
    const uint32_t expected = 2u * count + 1;
    int r = modbus_transact_into(ctx, ctx->unit, function, req, sizeof req, ans, sizeof ans, &got,
                                 expected, 0, 0);
    if (r != 0) return r;
    for (uint16_t i = 0; i < count; i++) values[i] = vqx::get_be16(ans + 1 + 2 * i);
    return 0;
}

int modbus_write_registers(modbus_ctx_t *ctx, uint16_t start, uint16_t count,
                           const uint16_t *values) {
    if (count == 0 || count > MODBUS_WRITE_REGISTERS_MAX) return k_bad_request;
    uint8_t req[5 + 2 * MODBUS_WRITE_REGISTERS_MAX];
    vqx::put_be16(req, start);
    vqx::put_be16(req + 2, count);
    // The data are start, count, this byte count and the registers: 5 + 2 * 2 = 9 bytes for two
    // registers. The byte count has to fit one byte, which relies on the count check above.
    req[4] = uint8_t(2 * count);
    for (uint16_t i = 0; i < count; i++) vqx::put_be16(req + 5 + 2 * i, values[i]);
    uint8_t echo[4];
    uint32_t got = 4;
    return modbus_transact_into(ctx, ctx->unit, 16, req, 5u + 2u * count, echo, sizeof echo, &got,
                                4, 0, 0);
}

int modbus_write_register(modbus_ctx_t *ctx, uint16_t reg, uint16_t value) {
    uint8_t req[4];
    vqx::put_be16(req, reg);
    vqx::put_be16(req + 2, value);
    uint8_t echo[4];
    // The answer to this write has four data bytes, so 4 serves both as the shape that goes in and
    // as the expected length.
    uint32_t got = 4;
    return modbus_transact_into(ctx, ctx->unit, 6, req, sizeof req, echo, sizeof echo, &got, 4, 0,
                                0);
}

// The 32-bit value of registers r0 (lower address) and r1 in a word order.
uint32_t modbus_join(uint16_t r0, uint16_t r1, uint32_t order) {
    auto swap = [](uint16_t r) { return uint16_t(r << 8 | r >> 8); };
    // With r0 = 0x1234 and r1 = 0x5678 the orders give 0x34127856, 0x56781234 and 0x78563412, and
    // the default 0x12345678. The swap exchanges the bytes within each register, the order decides
    // which register is the high word.
    switch (order) {
    case MODBUS_ORDER_HIGH_LOW_SWAP: return uint32_t(swap(r0)) << 16 | swap(r1);
    case MODBUS_ORDER_LOW_HIGH: return uint32_t(r1) << 16 | r0;
    case MODBUS_ORDER_LOW_HIGH_SWAP: return uint32_t(swap(r1)) << 16 | swap(r0);
    default: return uint32_t(r0) << 16 | r1;
    }
}

void modbus_split(uint32_t v, uint32_t order, uint16_t regs[2]) {
    auto swap = [](uint16_t r) { return uint16_t(r << 8 | r >> 8); };
    // The inverse of modbus_join: a value split and joined in the same order comes back unchanged.
    // 0x12345678 in MODBUS_ORDER_HIGH_LOW_SWAP becomes the registers 0x3412 and 0x7856.
    const uint16_t high = uint16_t(v >> 16), low = uint16_t(v);
    switch (order) {
    case MODBUS_ORDER_HIGH_LOW_SWAP: regs[0] = swap(high), regs[1] = swap(low); break;
    case MODBUS_ORDER_LOW_HIGH: regs[0] = low, regs[1] = high; break;
    case MODBUS_ORDER_LOW_HIGH_SWAP: regs[0] = swap(low), regs[1] = swap(high); break;
    default: regs[0] = high, regs[1] = low; break;
    }
}

int modbus_read_value(modbus_ctx_t *ctx, uint8_t function, const modbus_value_t *in,
                      modbus_value_t *out) {
    if (in == nullptr || out == nullptr) return k_bad_request;
    // This check and the register count below lean on the numeric order of the MODBUS_TYPE_
    // constants: the types from MODBUS_TYPE_U32 on take two registers, those before it one.
    if (in->type < MODBUS_TYPE_U8 || in->type > MODBUS_TYPE_FLOAT) return k_bad_request;
    const uint16_t count = in->type >= MODBUS_TYPE_U32 ? 2 : 1;
    uint16_t regs[2] = {0, 0};
    int r = modbus_read_registers(ctx, function, in->reg, count, regs);
    if (r != 0) return r;
    // The result is put together in a local and stored at the end, so in and out may be the same
    // record, and out stays untouched when the read fails.
    modbus_value_t v{};
    v.reg = in->reg;
    v.order = in->order;
    v.type = in->type;
    switch (in->type) {
    case MODBUS_TYPE_U8: v.value.u8 = uint8_t(regs[0]); break;
    // For the 8-bit types the low byte alone counts: a register of 0x00FF is -1 here and 255 as
    // MODBUS_TYPE_U8.
    case MODBUS_TYPE_I8: v.value.i8 = int8_t(uint8_t(regs[0])); break;
    case MODBUS_TYPE_U16: v.value.u16 = regs[0]; break;
    case MODBUS_TYPE_I16: v.value.i16 = int16_t(regs[0]); break;
    case MODBUS_TYPE_U32: v.value.u32 = modbus_join(regs[0], regs[1], in->order); break;
    case MODBUS_TYPE_I32: v.value.i32 = int32_t(modbus_join(regs[0], regs[1], in->order)); break;
    default:
        v.value.d = conv_ieee_single_to_double(modbus_join(regs[0], regs[1], in->order));
        break;
    }
    *out = v;
    return 0;
}

int modbus_write_value(modbus_ctx_t *ctx, const modbus_value_t *in) {
    if (in == nullptr) return k_bad_request;
    switch (in->type) {
    case MODBUS_TYPE_U8: return modbus_write_register(ctx, in->reg, in->value.u8);
    // The sign is extended to 16 bits: -1 is written as 0xFFFF and not as 0x00FF, so a device that
    // takes the register as a signed 16-bit number sees the same value.
    case MODBUS_TYPE_I8: return modbus_write_register(ctx, in->reg, uint16_t(int16_t(in->value.i8)));
    case MODBUS_TYPE_U16:
    case MODBUS_TYPE_I16: return modbus_write_register(ctx, in->reg, in->value.u16);
    case MODBUS_TYPE_U32:
    case MODBUS_TYPE_I32:
    case MODBUS_TYPE_FLOAT: {
        // A word order the read would not know has no defined register content.
        if (in->order > MODBUS_ORDER_LOW_HIGH_SWAP) return k_bad_request;
        uint32_t v = in->type == MODBUS_TYPE_FLOAT ? conv_double_to_ieee_single(in->value.d)
                                                   : in->value.u32;
        // regs[0] goes to the lower address. Both halves travel in one request instead of two
        // single writes.
        uint16_t regs[2];
        modbus_split(v, in->order, regs);
        return modbus_write_registers(ctx, in->reg, 2, regs);
    }
    default: return k_bad_request;
    }
}

// The accepted levels are 1 to 3, each also with its top bit set. Any other value, such as 0,
// makes the whole answer invalid.
bool modbus_conformity_ok(uint8_t level) {
    return level == 0x01 || level == 0x02 || level == 0x03 || level == 0x81 || level == 0x82 ||
           level == 0x83;
}

int modbus_read_device_id(modbus_ctx_t *ctx, modbus_device_id_t *out) {
    if (out == nullptr) return k_bad_request;
    static const uint8_t req[3] = {0x0E, 0x01, 0x00};
    uint8_t a[k_device_id_area];
    // The answer does not state its total length, so over RTU only silence ends it. Over TCP and
    // UDP the header gives the length and this shape adds no check of its own.
    uint32_t n = MODBUS_ANS_UNTIL_SILENCE;
    int r = modbus_transact_into(ctx, ctx->unit, 0x2B, req, sizeof req, a, sizeof a, &n,
                                 MODBUS_EXPECT_ANY, 0, 0);
    if (r != 0) return r;
    // n is tested first because the bytes of a beyond n were never written. The zeros at a[3] and
    // a[4] say that no further part follows, and a[5] announces the three objects that the loop
    // reads.
    if (n < 6 || a[0] != 0x0E || a[1] != 0x01 || !modbus_conformity_ok(a[2]) || a[3] != 0 ||
        a[4] != 0 || a[5] != 3)
        return k_invalid;
    char *texts[3] = {out->vendor, out->product, out->revision};
    uint32_t at = 6;
    for (uint8_t id = 0; id < 3; id++) {
        // The objects must come as 0, 1 and 2, each as id, length and text. With a first text of 4
        // bytes, at goes from 6 to 8 and then to 12, where id 1 is expected. Both the two leading
        // bytes and the text are checked against n before they are used.
        if (at + 2 > n || a[at] != id) return k_invalid;
        const uint32_t len = a[at + 1];
        at += 2;
        if (at + len > n) return k_invalid;
        if (id == 0 && len >= 244) return k_invalid;
        // Every text fits its 253-byte field: the answer area is smaller than two of them.
        const uint32_t copy = std::min<uint32_t>(len, sizeof out->vendor - 1);
        // The text arrives without a terminator. It goes straight into out, so when a later object
        // is invalid the earlier fields have already been changed.
        memcpy(texts[id], a + at, copy);
        texts[id][copy] = '\0';
        at += len;
    }
    return 0;
}

int modbus_read_device_id_object(modbus_ctx_t *ctx, const uint8_t *id,
                                 modbus_device_id_object_t *out) {
    if (id == nullptr || out == nullptr) return k_bad_request;
    const uint8_t req[3] = {0x0E, 0x04, *id};
    uint8_t a[k_device_id_area];
    uint32_t n = MODBUS_ANS_UNTIL_SILENCE;
    int r = modbus_transact_into(ctx, ctx->unit, 0x2B, req, sizeof req, a, sizeof a, &n,
                                 MODBUS_EXPECT_ANY, 0, 0);
    if (r != 0) return r;
    // Eight bytes come before the value, so n < 8 has to be ruled out before a[6] and a[7] are
    // looked at. The object in the answer must be the one asked for.
    if (n < 8 || a[0] != 0x0E || a[1] != 0x04 || !modbus_conformity_ok(a[2]) || a[3] != 0 ||
        a[4] != 0 || a[5] != 1 || a[6] != *id)
        return k_invalid;
    const uint32_t len = a[7];
    // The receive area caps n at 256, so a value of at most 248 bytes gets past this check.
    if (8 + len > n) return k_invalid;
    // *id is not read after this point, so id may point into the record that out refers to.
    out->id = a[6];
    out->length = uint8_t(len);
    memcpy(out->value, a + 8, len);
    return 0;
}

int modbus_read_file_record(modbus_ctx_t *ctx, const modbus_file_record_t *in,
                            modbus_file_record_t *out) {
    if (in == nullptr || out == nullptr) return k_bad_request;
    if (in->length == 0 || in->length > MODBUS_FILE_RECORD_MAX) return k_bad_request;
    // Byte count 7, then one sub-request: reference type 6, file, record, length.
    uint8_t frame[8] = {0x07, 0x06};
    vqx::put_be16(frame + 2, in->file);
    vqx::put_be16(frame + 4, in->record);
    vqx::put_be16(frame + 6, in->length);
    // These copies are taken before anything is written to out, so in and out may be the same
    // record.
    const uint16_t file = in->file, record = in->record, length = in->length;
    uint8_t a[3 + 2 * MODBUS_FILE_RECORD_MAX];
    uint32_t n = MODBUS_ANS_COUNT8;
    // Byte count, sub-answer length and reference type come before the record's data, hence + 3: a
    // record of 2 registers gives 7 bytes, with the data starting at a + 3.
    int r = modbus_transact_into(ctx, ctx->unit, 0x14, frame, sizeof frame, a, sizeof a, &n,
                                 2u * length + 3, 0, 0);
    if (r != 0) return r;
    out->file = file;
    out->record = record;
    out->length = length;
    memcpy(out->bytes, a + 3, 2u * length);
    return 0;
}

int modbus_read_coils(modbus_ctx_t *ctx, const modbus_range_t *in, modbus_coils_t *out) {
    if (in == nullptr || out == nullptr) return k_bad_request;
    if (in->count == 0 || in->count > MODBUS_READ_COILS_MAX) return k_bad_request;
    uint8_t req[4];
    vqx::put_be16(req, in->start);
    vqx::put_be16(req + 2, in->count);
    const uint16_t start = in->start;
    uint8_t a[1 + MODBUS_READ_COILS_MAX / 8];
    uint32_t n = MODBUS_ANS_COUNT8;
    // The answer is one count byte and one byte for every eight coils begun: 10 coils give 9 / 8 +
    // 2 = 3 bytes.
    int r = modbus_transact_into(ctx, ctx->unit, 1, req, sizeof req, a, sizeof a, &n,
                                 (in->count - 1u) / 8 + 2, 0, 0);
    if (r != 0) return r;
    // The states are unpacked by whole bytes, lowest bit first. For 10 coils the answer has 2
    // state bytes, so out receives 16 states and its count is 16, not the 10 asked for.
    const uint32_t states = std::min<uint32_t>(8u * a[0], MODBUS_READ_COILS_MAX);
    for (uint32_t i = 0; i < states; i++) out->states[i] = (a[1 + i / 8] >> (i % 8)) & 1;
    out->start = start;
    out->count = uint16_t(states);
    return 0;
}

int modbus_write_coil(modbus_ctx_t *ctx, const modbus_coil_t *in) {
    if (in == nullptr) return k_bad_request;
    uint8_t req[4];
    vqx::put_be16(req, in->address);
    // Any state other than 0 is sent as 0xFF00, and 0 as 0x0000.
    req[2] = in->state ? 0xFF : 0x00;
    req[3] = 0x00;
    uint8_t echo[4];
    uint32_t n = 4;
    return modbus_transact_into(ctx, ctx->unit, 5, req, sizeof req, echo, sizeof echo, &n, 4, 0,
                                0);
}

int modbus_raw(modbus_ctx_t *ctx, const modbus_raw_t *raw, bool broadcast) {
    if (raw == nullptr) return k_bad_request;
    if (broadcast) {
        uint32_t n = 0;
        // No slave answers a request to unit 0, so there is one attempt and no wait for an answer.
        // The record's own answer buffer, expected length, attempts and timeout are not used.
        return modbus_transact_into(ctx, 0, raw->function, raw->data, raw->length, nullptr, 0, &n,
                                    MODBUS_EXPECT_NONE, 1, 0);
    }
    // The record has its values passed on as they are: 0 attempts or a timeout of 0 take the
    // context's settings. The capacity is fixed, so raw->answer, unless null, must have room for
    // MODBUS_DATA_MAX bytes.
    return modbus_transact_into(ctx, ctx->unit, raw->function, raw->data, raw->length,
                                raw->answer, MODBUS_DATA_MAX, raw->answer_length, raw->expected,
                                raw->attempts, raw->timeout);
}

} // namespace

// ---- interface -------------------------------------------------------------------------------

uint16_t modbus_crc16(uint16_t start, const void *bytes, size_t length) {
    // high is the half of the CRC that goes first on the wire, and the one each new byte is
    // combined with. The result of one part can be passed as start for the next, so a frame may be
    // summed in pieces; with length 0 start comes back unchanged.
    uint8_t high = uint8_t(start >> 8), low = uint8_t(start);
    const uint8_t *p = static_cast<const uint8_t *>(bytes);
    for (size_t i = 0; i < length; i++) {
        const uint8_t index = p[i] ^ high;
        high = k_crc.high[index] ^ low;
        low = k_crc.low[index];
    }
    return uint16_t(high << 8 | low);
}

int modbus_rtu_timing(modbus_ctx_t *ctx) {
    if (ctx == nullptr) return SYS_E_INTERNAL;
    // This rate is used when RTU runs over a network, where the channel is not asked for a serial
    // line.
    int64_t baud = 19200;
    if (!ctx->network_rtu) {
        serial_settings_t s{};
        int r = comm_device_control(ctx->channel, COMM_CTL_SERIAL_GET, sizeof s, &s);
        // A channel that does not report a line (no control, or not this code) keeps the gap
        // uncomputed; it is asked again next time.
        if (r == COMM_E_NOT_IMPLEMENTED || r == COMM_E_UNKNOWN_CODE) return 0;
        if (r != 0) return r;
        baud = int32_t(s.baud);
    }
    // A setting of 0 or more is the gap in milliseconds; a negative one counts tenths of a
    // character, so -35 is 3.5 characters. The product is formed in 64 bits and capped, because a
    // large setting times 1000 does not fit 32 bits.
    if (ctx->gap_setting >= 0) {
        ctx->gap = ctx->gap_setting;
        ctx->gap_us = uint32_t(std::min<int64_t>(int64_t(ctx->gap_setting) * 1000, UINT32_MAX));
    } else {
        if (baud <= 0) baud = 9600;
        // Whole milliseconds, one more than the truncated quotient: -35 at 19200 baud gives -38500
        // / 19200 = -2, so the gap is 3.
        ctx->gap = int32_t(1 - (int64_t(ctx->gap_setting) * 1100) / baud);
        // Tenths of a character of 11 bits: tenths * 1.1 bit * 10^6 us / baud, rounded up so
        // that the line is never silent for less than asked.
        const int64_t tenths = -int64_t(ctx->gap_setting);
        // For -35 at 19200 baud this is (38500000 + 19199) / 19200 = 2006 us; cutting off would
        // give 2005, short of the exact 2005.2.
        ctx->gap_us = uint32_t(std::min<int64_t>((tenths * 1100000 + baud - 1) / baud, UINT32_MAX));
    }
    ctx->gap_computed = true;
    return 0;
}

// The open handler for TCP channels. A leading tcp/ or udp/ is removed first, because its slash
// would pass for the one that separates the port; then tcp/ is put in front. So inet:host and
// inet:udp/host both become inet:tcp/host with MODBUS_TCP_PORT behind a slash, while a port
// already given is kept. Paths without inet: are opened unchanged.
int modbus_tcp_path(comm_device_t *channel, const char *path, void *) {
    if (path == nullptr) return SYS_E_INTERNAL;
    static const char k_inet[] = "inet:";
    if (strncmp(path, k_inet, 5) != 0) return comm_device_open(channel, path, 0);
    const char *rest = path + 5;
    if (strncmp(rest, "tcp/", 4) == 0) rest += 4;
    if (strncmp(rest, "udp/", 4) == 0) rest += 4;
    char text[261];
    if (strchr(rest, '/') != nullptr)
        snprintf(text, sizeof text, "%s%s%s", k_inet, "tcp/", rest);
    else
        snprintf(text, sizeof text, "%s%s%s/%u", k_inet, "tcp/", rest, unsigned(MODBUS_TCP_PORT));
    return comm_device_open(channel, text, 0);
}

// Gives the context the defaults of the transport that the path's prefix names; any path other
// than inet:, tcp: or udp: means RTU. Requests that change the mode, the attempts or the gap have
// to come after it, since it overwrites them. Nothing is sent to the slave here.
int modbus_open(void *context, const dev_driver_open_t *open) {
    modbus_ctx_t *ctx = modbus_ctx_of(context);
    if (ctx == nullptr || open == nullptr) return SYS_E_INTERNAL;
    ctx->channel = open->comm;
    // The unit travels as a number inside the pointer. Only its low 8 bits are kept, so 257 would
    // become 1.
    ctx->unit = uint8_t(reinterpret_cast<uintptr_t>(open->param));
    ctx->last_exception = 0;
    ctx->gap_computed = false;
    ctx->gap_setting = -35;
    ctx->gap = 0;
    ctx->gap_us = 0;
    ctx->transaction_id = 0;
    ctx->large_frames = false;
    ctx->network_rtu = false;
    ctx->retry_on_exception = false;
    const char *path = open->path != nullptr ? open->path : "";
    auto starts = [path](const char *prefix) { return strncmp(path, prefix, strlen(prefix)) == 0; };
    if (starts("inet:") || starts("tcp:")) {
        ctx->mode = MODBUS_MODE_TCP;
        ctx->attempts = 1;
        ctx->timeout = 10000;
        ctx->error_pause = 0;
        if (ctx->channel != nullptr) comm_device_set_open_handler(ctx->channel, modbus_tcp_path, nullptr);
    } else if (starts("udp:")) {
        ctx->mode = MODBUS_MODE_UDP;
        ctx->attempts = 4;
        ctx->timeout = 1000;
        ctx->error_pause = 0;
    } else {
        ctx->mode = MODBUS_MODE_RTU;
        ctx->attempts = 4;
        ctx->timeout = 1000;
        ctx->error_pause = 1000;
        if (starts("serial:") && ctx->channel != nullptr) {
            // 19200 baud, 8 data bits, even parity and one stop bit, offered to the channel as
            // defaults. The result is dropped, so a channel that refuses them does not make the
            // open fail.
            serial_settings_t s{19200, SERIAL_DATA_BITS_8, SERIAL_PARITY_EVEN, SERIAL_STOP_ONE,
                                SERIAL_FLOW_NONE};
            (void)comm_device_control(ctx->channel, COMM_CTL_SERIAL_DEFAULTS, sizeof s, &s);
        }
    }
    return 0;
}

// modbus_open acquires nothing of its own: the channel is handed in by the caller, so there is
// nothing to give back.
int modbus_close(void *) { return 0; }

// The entry for callers outside this code. It takes no buffer size, so answer must be null or have
// room for MODBUS_DATA_MAX bytes, and *answer_length must hold the shape of the answer on entry.
int modbus_transact(modbus_ctx_t *ctx, uint8_t unit, uint8_t function, const uint8_t *data,
                    uint32_t length, uint8_t *answer, uint32_t *answer_length, uint32_t expected,
                    uint32_t attempts, uint32_t timeout) {
    return modbus_transact_into(ctx, unit, function, data, length, answer, MODBUS_DATA_MAX,
                                answer_length, expected, attempts, timeout);
}

namespace {

// ---- the requests ----

int modbus_request_get_exception(modbus_ctx_t *ctx, uint32_t &out) {
    out = ctx->last_exception;
    return 0;
}

int modbus_request_set_frame_gap(modbus_ctx_t *ctx, const int32_t &gap) {
    // Clearing gap_computed makes the next RTU transaction work out the gap from the new setting;
    // without it the old gap would stay in force.
    ctx->gap_setting = gap;
    ctx->gap = 0;
    ctx->gap_us = 0;
    ctx->gap_computed = false;
    return 0;
}

int modbus_request_set_timeout(modbus_ctx_t *ctx, const uint32_t &timeout) {
    // 0 removes the override and brings back the default of the mode. A raw request with a timeout
    // of its own is not affected.
    ctx->timeout_override = timeout;
    return 0;
}

// Puts RTU frames on a network channel, so it has to follow modbus_open, which would set the mode
// back. network_rtu raises the inter-byte wait to 1000 ms, as a network may deliver a frame in
// pieces, and keeps modbus_rtu_timing from asking for a serial line.
int modbus_request_set_rtu_over_network(modbus_ctx_t *ctx) {
    ctx->mode = MODBUS_MODE_RTU;
    ctx->attempts = 1;
    ctx->timeout = 10000;
    ctx->error_pause = 0;
    ctx->network_rtu = true;
    return 0;
}

int modbus_request_transact(modbus_ctx_t *ctx, const modbus_raw_t &raw) {
    return modbus_raw(ctx, &raw, false);
}

int modbus_request_broadcast(modbus_ctx_t *ctx, const modbus_raw_t &raw) {
    return modbus_raw(ctx, &raw, true);
}

int modbus_request_device_id(modbus_ctx_t *ctx, modbus_device_id_t &out) {
    return modbus_read_device_id(ctx, &out);
}

int modbus_request_device_id_object(modbus_ctx_t *ctx, const uint8_t &id,
                                    modbus_device_id_object_t &out) {
    return modbus_read_device_id_object(ctx, &id, &out);
}

int modbus_request_holding_value(modbus_ctx_t *ctx, const modbus_value_t &in, modbus_value_t &out) {
    return modbus_read_value(ctx, 3, &in, &out);
}

int modbus_request_input_value(modbus_ctx_t *ctx, const modbus_value_t &in, modbus_value_t &out) {
    return modbus_read_value(ctx, 4, &in, &out);
}

int modbus_request_registers(modbus_ctx_t *ctx, uint8_t function, const modbus_range_t &in,
                             modbus_block_t &out) {
    const modbus_range_t range = in; // the answer may be written over the request's record
    int r = modbus_read_registers(ctx, function, range.start, range.count, out.values);
    if (r != 0) return r;
    out.start = range.start;
    out.count = range.count;
    return 0;
}

int modbus_request_holding_registers(modbus_ctx_t *ctx, const modbus_range_t &in,
                                     modbus_block_t &out) {
    return modbus_request_registers(ctx, 3, in, out);
}

int modbus_request_input_registers(modbus_ctx_t *ctx, const modbus_range_t &in,
                                   modbus_block_t &out) {
    return modbus_request_registers(ctx, 4, in, out);
}

int modbus_request_write_value(modbus_ctx_t *ctx, const modbus_value_t &in) {
    return modbus_write_value(ctx, &in);
}

int modbus_request_write_registers(modbus_ctx_t *ctx, const modbus_block_t &in) {
    return modbus_write_registers(ctx, in.start, in.count, in.values);
}

int modbus_request_write_coil(modbus_ctx_t *ctx, const modbus_coil_t &in) {
    return modbus_write_coil(ctx, &in);
}

int modbus_request_file_record(modbus_ctx_t *ctx, const modbus_file_record_t &in,
                               modbus_file_record_t &out) {
    return modbus_read_file_record(ctx, &in, &out);
}

int modbus_request_retry_on_exception(modbus_ctx_t *ctx, const uint8_t &on) {
    // While this is off, an exception ends the transaction at once, whatever attempts remain. When
    // on, it is repeated like a timeout.
    ctx->retry_on_exception = on != 0;
    return 0;
}

int modbus_request_coils(modbus_ctx_t *ctx, const modbus_range_t &in, modbus_coils_t &out) {
    return modbus_read_coils(ctx, &in, &out);
}

int modbus_request_large_frames(modbus_ctx_t *ctx, const uint8_t &on) {
    // Raises the data limit of RTU for requests and answers alike; TCP and UDP do not look at it.
    ctx->large_frames = on != 0;
    return 0;
}

int modbus_request_attempts(modbus_ctx_t *ctx, const uint32_t &attempts) {
    // 0 is accepted here and counts as one attempt when a transaction runs. A raw request with its
    // own number of attempts overrides this one.
    ctx->attempts = attempts;
    return 0;
}

int modbus_request_error_pause(modbus_ctx_t *ctx, const uint32_t &pause) {
    // A pause shorter than the inter-byte wait makes an RTU retry after an invalid answer wait for
    // a silent line as well.
    ctx->error_pause = pause;
    return 0;
}

using modbus_rows = dev_requests<modbus_ctx_t>;
// Each row ties a request type to the handler that serves it. A new request needs its type, a
// handler with matching parameters and a row here, since modbus_call finds handlers through this
// table alone.
constexpr dev_request_row_t modbus_request_rows[] = {
    modbus_rows::row<modbus_get_exception_request, modbus_request_get_exception>(),
    modbus_rows::row<modbus_set_frame_gap_request, modbus_request_set_frame_gap>(),
    modbus_rows::row<modbus_set_timeout_request, modbus_request_set_timeout>(),
    modbus_rows::row<modbus_set_rtu_over_network_request, modbus_request_set_rtu_over_network>(),
    modbus_rows::row<modbus_transact_request, modbus_request_transact>(),
    modbus_rows::row<modbus_broadcast_request, modbus_request_broadcast>(),
    modbus_rows::row<modbus_read_device_id_request, modbus_request_device_id>(),
    modbus_rows::row<modbus_read_device_id_object_request, modbus_request_device_id_object>(),
    modbus_rows::row<modbus_read_holding_value_request, modbus_request_holding_value>(),
    modbus_rows::row<modbus_read_input_value_request, modbus_request_input_value>(),
    modbus_rows::row<modbus_read_holding_registers_request, modbus_request_holding_registers>(),
    modbus_rows::row<modbus_read_input_registers_request, modbus_request_input_registers>(),
    modbus_rows::row<modbus_write_value_request, modbus_request_write_value>(),
    modbus_rows::row<modbus_write_registers_request, modbus_request_write_registers>(),
    modbus_rows::row<modbus_write_coil_request, modbus_request_write_coil>(),
    modbus_rows::row<modbus_read_file_record_request, modbus_request_file_record>(),
    modbus_rows::row<modbus_set_retry_on_exception_request, modbus_request_retry_on_exception>(),
    modbus_rows::row<modbus_read_coils_request, modbus_request_coils>(),
    modbus_rows::row<modbus_set_large_frames_request, modbus_request_large_frames>(),
    modbus_rows::row<modbus_set_attempts_request, modbus_request_attempts>(),
    modbus_rows::row<modbus_set_error_pause_request, modbus_request_error_pause>(),
};
constexpr dev_request_table_t modbus_requests = dev_request_table("modbus", modbus_request_rows);

} // namespace

int modbus_call(void *context, dev_driver_request_t *request) {
    // Checked here because the handlers use the context without testing it.
    if (context == nullptr || request == nullptr) return SYS_E_INTERNAL;
    return dev_request_call(&modbus_requests, context, request);
}

const dev_driver_t modbus_driver = {
    .context_size = sizeof(modbus_ctx_t),
    .open = modbus_open,
    .close = modbus_close,
    .call = modbus_call,
};
