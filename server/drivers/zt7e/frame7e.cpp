#include "zt7e/frame7e.h"

#include <cstring>

#include "common/sys/error.h"

namespace {

enum : uint8_t { phase_header = 0, phase_data = 1 };

} // namespace

int frame7e_init(frame7e_t *state, comm_device_t *channel) {
    state->channel = channel;
    state->in_frame = 0;
    state->escape = 0;
    state->phase = phase_header;
    state->index = 0;
    state->sum = 0;
    state->ahead_at = 0;
    state->ahead_end = 0;
    return 0;
}

int frame7e_close(frame7e_t *) { return 0; }

void frame7e_checksum(frame7e_frame_t *frame) {
    uint8_t sum = 0;
    for (uint32_t i = 0; i < FRAME7E_CHECKSUM; i++) sum = uint8_t(sum + frame->bytes[i]);
    const uint32_t length = frame->bytes[FRAME7E_LENGTH];
    for (uint32_t i = 0; i < length; i++) sum = uint8_t(sum + frame->bytes[FRAME7E_DATA + i]);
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

int frame7e_rx_state(frame7e_t *state, frame7e_frame_t *frame, uint8_t b) {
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

int frame7e_rx_byte(frame7e_t *state, uint8_t *byte, uint32_t timeout_ms) {
    if (state->ahead_at == state->ahead_end) {
        // One read of whatever has come (at least one byte): on a line that delivers a frame at
        // once this is one read per frame, not one per byte.
        uint32_t n = FRAME7E_READ_AHEAD;
        const int r = comm_device_read_some(state->channel, 1, &n, state->ahead, timeout_ms);
        if (r != 0) return r;
        if (n == 0 || n > FRAME7E_READ_AHEAD) return SYS_ERROR_TIMEOUT;
        state->ahead_at = 0;
        state->ahead_end = uint16_t(n);
    }
    *byte = state->ahead[state->ahead_at++];
    return 0;
}

int frame7e_receive(frame7e_t *state, frame7e_frame_t *frame, uint32_t timeout_ms) {
    // Each pass takes at least one byte from the channel, and a read that brings none ends the
    // receive: the loop ends when the line goes quiet for the time-out.
    for (;;) {
        uint8_t b;
        const int r = frame7e_rx_byte(state, &b, timeout_ms);
        if (r != 0) return r;
        const int s = frame7e_rx_state(state, frame, b);
        if (s == FRAME7E_RX_DONE) return 0;
        if (s == FRAME7E_RX_BAD) return SYS_ERROR_INVALID_DATA;
    }
}

int frame7e_flush(frame7e_t *state) {
    state->in_frame = 0;
    state->escape = 0;
    state->ahead_at = 0;
    state->ahead_end = 0;
    return comm_device_flush(state->channel);
}
