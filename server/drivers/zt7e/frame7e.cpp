#include "zt7e/frame7e.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/sys/error.h"

namespace {

enum : uint8_t { phase_header = 0, phase_data = 1 };

} // namespace

int frame7e_init(frame7e_t *state, comm_device_t *channel) {
    state->channel = channel;
    state->rx = frame7e_rx_t{};
    state->ahead_at = 0;
    state->ahead_end = 0;
    return 0;
}

int frame7e_close(frame7e_t *) {
    return 0;
}

void frame7e_checksum(frame7e_frame_t *frame) {
    uint8_t sum = 0;
    for (uint32_t i = 0; i < FRAME7E_CHECKSUM; i++)
        sum = uint8_t(sum + frame->bytes[i]);
    const uint32_t length = frame->bytes[FRAME7E_LENGTH];
    for (uint32_t i = 0; i < length; i++)
        sum = uint8_t(sum + frame->bytes[FRAME7E_DATA + i]);
    frame->bytes[FRAME7E_CHECKSUM] = uint8_t(0x100 - sum);
}

void frame7e_build(frame7e_frame_t *frame, uint8_t address0, uint8_t address1, uint8_t command,
                   uint8_t length, const uint8_t *data) {
    frame->bytes[FRAME7E_ADDRESS0] = address0;
    frame->bytes[FRAME7E_ADDRESS1] = address1;
    frame->bytes[FRAME7E_COMMAND] = command;
    frame->bytes[FRAME7E_LENGTH] = length;
    if (length != 0) memcpy(frame->bytes + FRAME7E_DATA, data, length);
    frame7e_checksum(frame);
}

void frame7e_escape(uint8_t *dest, uint32_t *position, uint32_t count, const uint8_t *source) {
    uint32_t at = *position;
    for (uint32_t i = 0; i < count; i++) {
        const uint8_t b = source[i];
        if (b == FRAME7E_START) {
            dest[at++] = FRAME7E_ESCAPE;
            dest[at++] = 0x81;
        } else if (b == FRAME7E_ESCAPE) {
            dest[at++] = FRAME7E_ESCAPE;
            dest[at++] = FRAME7E_ESCAPE;
        } else {
            dest[at++] = b;
        }
    }
    *position = at;
}

uint32_t frame7e_image(frame7e_frame_t *frame, uint8_t *wire) {
    frame7e_checksum(frame);
    uint32_t n = 0;
    wire[n++] = FRAME7E_START;
    frame7e_escape(wire, &n, FRAME7E_HEADER_SIZE, frame->bytes);
    frame7e_escape(wire, &n, frame->bytes[FRAME7E_LENGTH], frame->bytes + FRAME7E_DATA);
    return n;
}

int frame7e_send(frame7e_t *state, frame7e_frame_t *frame) {
    uint8_t wire[FRAME7E_WIRE_MAX];
    const uint32_t size = frame7e_image(frame, wire);
    uint32_t written = size;
    const int r = comm_device_write(state->channel, &written, wire, COMM_TIMEOUT_INFINITE);
    if (r != 0) return r;
    return written == size ? 0 : SYS_ERROR_GEN_FAILURE;
}

namespace {

inline int rx_step(frame7e_rx_t *state, frame7e_frame_t *frame, uint8_t b) {
    // A start byte restarts collection wherever it comes, also right after a 0x7F: the earlier
    // bytes do not count.
    if (b == FRAME7E_START) {
        state->in_frame = 1;
        state->escape = 0;
        state->phase = phase_header;
        state->index = 0;
        state->sum = 0;
        return FRAME7E_RX_MORE;
    }
    if (!state->in_frame) return FRAME7E_RX_MORE;
    if (state->escape) {
        state->escape = 0;
        if (b == 0x81) {
            b = FRAME7E_START;
        } else if (b != FRAME7E_ESCAPE) {
            // Not an escape pair: the frame is dropped without an error and the receiver waits
            // for the next start byte.
            state->in_frame = 0;
            return FRAME7E_RX_MORE;
        }
    } else if (b == FRAME7E_ESCAPE) {
        state->escape = 1;
        return FRAME7E_RX_MORE;
    }
    state->sum = uint8_t(state->sum + b);
    if (state->phase == phase_header) {
        state->header[state->index++] = b;
        if (state->index < FRAME7E_HEADER_SIZE) return FRAME7E_RX_MORE;
        state->phase = phase_data;
        state->index = 0;
        memcpy(frame->bytes, state->header, FRAME7E_HEADER_SIZE);
        if (state->header[FRAME7E_LENGTH] != 0) return FRAME7E_RX_MORE;
    } else {
        frame->bytes[FRAME7E_DATA + state->index] = b;
        state->index++;
        if (state->index != state->header[FRAME7E_LENGTH]) return FRAME7E_RX_MORE;
    }
    state->in_frame = 0;
    return state->sum == 0 ? FRAME7E_RX_DONE : FRAME7E_RX_BAD;
}

// Copies the bytes of src up to the first 0x7E or 0x7F (at most n, n <= 255) to dst and adds
// them to *sum; returns how many it took. Sixteen bytes at a time where SSE2 is there, else
// eight: a byte of x with its low bit cleared equals 0x7E exactly for 0x7E and 0x7F. In the
// eight-byte form such a byte is a zero byte of (x ^ 0x7E..7E) & 0xFE..FE, and the sums gather
// in four 16-bit lanes (at most 32 x 510 each, so no lane overflows).
inline uint32_t plain_run(const uint8_t *src, uint32_t n, uint8_t *dst, uint8_t *sum) {
    uint32_t i = 0;
    uint8_t s = 0;
#if defined(__SSE2__)
    const __m128i start = _mm_set1_epi8(char(FRAME7E_START));
    const __m128i low_clear = _mm_set1_epi8(char(0xFE));
    __m128i acc = _mm_setzero_si128();
    const __m128i positions = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    bool special = false;
    for (; i + 16 <= n; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i));
        const int mask = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(x, low_clear), start));
        // All 16 bytes may be stored (i + 16 <= n): those from the special byte on are written
        // again as the frame goes on.
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + i), x);
        if (mask != 0) {
            const int k = __builtin_ctz(unsigned(mask));
            const __m128i before = _mm_cmplt_epi8(positions, _mm_set1_epi8(char(k)));
            acc = _mm_add_epi64(acc, _mm_sad_epu8(_mm_and_si128(x, before), _mm_setzero_si128()));
            i += uint32_t(k);
            special = true;
            break;
        }
        acc = _mm_add_epi64(acc, _mm_sad_epu8(x, _mm_setzero_si128()));
    }
    s = uint8_t(uint64_t(_mm_cvtsi128_si64(acc)) +
                uint64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(acc, acc))));
    if (special) {
        *sum = uint8_t(*sum + s);
        return i;
    }
#else
    constexpr uint64_t ones = 0x0101010101010101ULL;
    constexpr uint64_t highs = 0x8080808080808080ULL;
    constexpr uint64_t even = 0x00FF00FF00FF00FFULL;
    uint64_t lanes = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t x;
        memcpy(&x, src + i, 8);
        const uint64_t y = (x ^ (0x7E * ones)) & (0xFE * ones);
        if (((y - ones) & ~y & highs) != 0) break;
        memcpy(dst + i, &x, 8);
        lanes += (x & even) + ((x >> 8) & even);
    }
    s = uint8_t((lanes * 0x0001000100010001ULL) >> 48);
#endif
    for (; i < n; i++) {
        const uint8_t b = src[i];
        if ((b & 0xFE) == FRAME7E_START) break;
        dst[i] = b;
        s = uint8_t(s + b);
    }
    *sum = uint8_t(*sum + s);
    return i;
}

// Feeds the read-ahead to the state machine until a frame is complete or the bytes run out.
int rx_ahead(frame7e_t *state, frame7e_frame_t *frame) {
    frame7e_rx_t m = state->rx;
    const uint8_t *ahead = state->ahead;
    uint32_t at = state->ahead_at;
    const uint32_t end = state->ahead_end;
    int s = FRAME7E_RX_MORE;
    while (at < end) {
        if (m.in_frame && !m.escape && m.phase == phase_data) {
            // Data bytes that need no unescaping go over as a run.
            const uint32_t need = uint32_t(m.header[FRAME7E_LENGTH] - m.index);
            const uint32_t have = end - at;
            const uint32_t took = plain_run(ahead + at, need < have ? need : have,
                                            frame->bytes + FRAME7E_DATA + m.index, &m.sum);
            at += took;
            m.index = uint8_t(m.index + took);
            if (took == need) {
                m.in_frame = 0;
                s = m.sum == 0 ? FRAME7E_RX_DONE : FRAME7E_RX_BAD;
                break;
            }
            if (at == end) break;
        }
        s = rx_step(&m, frame, ahead[at++]);
        if (s != FRAME7E_RX_MORE) break;
    }
    state->rx = m;
    state->ahead_at = uint16_t(at);
    return s;
}

} // namespace

int frame7e_rx_state(frame7e_t *state, frame7e_frame_t *frame, uint8_t b) {
    return rx_step(&state->rx, frame, b);
}

namespace {

// One read of whatever has come (at least one byte) into the empty read-ahead: on a line that
// delivers a frame at once this is one read per frame, not one per byte.
int refill(frame7e_t *state, uint32_t timeout_ms) {
    uint32_t n = FRAME7E_READ_AHEAD;
    const int r = comm_device_read_some(state->channel, 1, &n, state->ahead, timeout_ms);
    if (r != 0) return r;
    if (n == 0 || n > FRAME7E_READ_AHEAD) return SYS_ERROR_TIMEOUT;
    state->ahead_at = 0;
    state->ahead_end = uint16_t(n);
    return 0;
}

} // namespace

int frame7e_rx_byte(frame7e_t *state, uint8_t *byte, uint32_t timeout_ms) {
    if (state->ahead_at == state->ahead_end) {
        const int r = refill(state, timeout_ms);
        if (r != 0) return r;
    }
    *byte = state->ahead[state->ahead_at++];
    return 0;
}

int frame7e_receive(frame7e_t *state, frame7e_frame_t *frame, uint32_t timeout_ms) {
    // Each pass either ends with a whole frame or uses up the read-ahead and reads at least one
    // byte more; a read that brings none ends the receive, so the loop ends when the line goes
    // quiet for the time-out.
    for (;;) {
        const int s = rx_ahead(state, frame);
        if (s == FRAME7E_RX_DONE) return 0;
        if (s == FRAME7E_RX_BAD) return SYS_ERROR_INVALID_DATA;
        const int r = refill(state, timeout_ms);
        if (r != 0) return r;
    }
}

int frame7e_flush(frame7e_t *state) {
    state->rx.in_frame = 0;
    state->rx.escape = 0;
    state->ahead_at = 0;
    state->ahead_end = 0;
    return comm_device_flush(state->channel);
}
