// The byte-stuffed 0x7E frames of the ZT428 and ZT684 modules, shared by both drivers: building
// a frame, escaping and writing it to a channel in one write, and collecting one frame from the
// channel through a per-byte state machine.
//
// A frame is a start byte 0x7E, five header bytes (two address bytes, a command, the data length
// and a checksum) and up to 255 data bytes. Every byte after the start byte goes on the wire
// escaped: 0x7E as 0x7F 0x81, 0x7F as 0x7F 0x7F. Nothing marks the end; the length byte does.
// The checksum makes the 8-bit sum of the five header bytes and the data 0.
//
// Ownership: a frame7e_t lives in one driver context from open to close and is used by that
// context only (the device's access queue enters a driver one request at a time), so nothing
// here locks. The channel is the caller's. Bytes that a receive took from the channel beyond
// the frame it returned stay in the state and begin the next receive; frame7e_flush drops them
// together with the channel's input.
#pragma once

#include <cstdint>

#include "common/comm/comm.h"

constexpr uint8_t FRAME7E_START = 0x7E;
constexpr uint8_t FRAME7E_ESCAPE = 0x7F;
constexpr uint32_t FRAME7E_HEADER_SIZE = 5;
constexpr uint32_t FRAME7E_MAX_DATA = 255;
constexpr uint32_t FRAME7E_SIZE = FRAME7E_HEADER_SIZE + FRAME7E_MAX_DATA; // 260
// The start byte and every header and data byte doubled.
constexpr uint32_t FRAME7E_WIRE_MAX = 1 + 2 * FRAME7E_SIZE; // 521

// Header offsets.
enum {
    FRAME7E_ADDRESS0 = 0,
    FRAME7E_ADDRESS1 = 1,
    FRAME7E_COMMAND = 2,
    FRAME7E_LENGTH = 3,
    FRAME7E_CHECKSUM = 4,
    FRAME7E_DATA = 5,
};

// Results of frame7e_rx_state.
enum {
    FRAME7E_RX_DONE = 0, // a whole frame with a good checksum is in the frame
    FRAME7E_RX_MORE = 1, // more bytes needed
    FRAME7E_RX_BAD = 2,  // a whole frame arrived; its checksum is wrong
};

// A frame in memory: the header and the data as they are, unescaped.
typedef struct frame7e_frame_t {
    uint8_t bytes[FRAME7E_SIZE];
} frame7e_frame_t;

inline uint8_t frame7e_command(const frame7e_frame_t *f) {
    return f->bytes[FRAME7E_COMMAND];
}
inline uint8_t frame7e_length(const frame7e_frame_t *f) {
    return f->bytes[FRAME7E_LENGTH];
}
inline const uint8_t *frame7e_data(const frame7e_frame_t *f) {
    return f->bytes + FRAME7E_DATA;
}

// Read-ahead of a receive: what one channel read may bring beyond the byte asked for (a burst
// of log frames is taken in one or two reads).
constexpr uint32_t FRAME7E_READ_AHEAD = 16384;
static_assert(FRAME7E_READ_AHEAD <= 0xFFFF, "the read-ahead's positions are 16-bit");

// Where the state machine stands. The receive works on a copy of it held in registers: its
// byte fields, stored one by one and read back together, would stall on every byte.
typedef struct frame7e_rx_t {
    uint8_t in_frame; // a start byte has been seen and the frame is being collected
    uint8_t escape;   // the previous byte was 0x7F
    uint8_t phase;    // 0 header, 1 data
    uint8_t index;    // bytes collected in the current phase
    uint8_t sum;      // sum of the unescaped bytes of the frame so far
    uint8_t header[FRAME7E_HEADER_SIZE];
} frame7e_rx_t;

typedef struct frame7e_t {
    comm_device_t *channel;
    frame7e_rx_t rx;
    // Bytes read from the channel and not yet fed to the state machine: [ahead_at, ahead_end).
    uint16_t ahead_at;
    uint16_t ahead_end;
    uint8_t ahead[FRAME7E_READ_AHEAD];
} frame7e_t;

// Stores the channel, clears the frame being collected and the read-ahead. 0.
int frame7e_init(frame7e_t *state, comm_device_t *channel);
// Nothing to release. 0.
int frame7e_close(frame7e_t *state);
// Bytes 0..3, `length` data bytes at offset 5, then the checksum.
void frame7e_build(frame7e_frame_t *frame, uint8_t address0, uint8_t address1, uint8_t command,
                   uint8_t length, const uint8_t *data);
// Sets byte 4 so that the header and data add up to 0.
void frame7e_checksum(frame7e_frame_t *frame);
// Appends `count` bytes of source, escaped, at dest + *position and advances *position (the
// destination holds 2 x count bytes from there).
void frame7e_escape(uint8_t *dest, uint32_t *position, uint32_t count, const uint8_t *source);
// The wire image of a frame (its checksum recomputed first) into wire (FRAME7E_WIRE_MAX
// bytes); returns its size.
uint32_t frame7e_image(frame7e_frame_t *frame, uint8_t *wire);
// Recomputes the checksum and writes the wire image in one write without a time limit: the
// channel's result (0 when it took every byte; 31 when it took fewer without an error).
int frame7e_send(frame7e_t *state, frame7e_frame_t *frame);
// Collects one frame; timeout_ms applies to each byte. 0 a good frame is in `frame`, 13 a frame
// with a bad checksum came, else the channel's read error (1460 when no byte came in time; the
// partial frame stays in the state and the next 0x7E discards it).
int frame7e_receive(frame7e_t *state, frame7e_frame_t *frame, uint32_t timeout_ms);
// One byte: from the read-ahead, else from one channel read. 0 or the read error.
int frame7e_rx_byte(frame7e_t *state, uint8_t *byte, uint32_t timeout_ms);
// Feeds one wire byte: FRAME7E_RX_DONE, FRAME7E_RX_MORE or FRAME7E_RX_BAD.
int frame7e_rx_state(frame7e_t *state, frame7e_frame_t *frame, uint8_t byte);
// Drops the frame being collected and the read-ahead, then flushes the channel's input: the
// channel's result.
int frame7e_flush(frame7e_t *state);
