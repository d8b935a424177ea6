// The maker's ESC command protocol of its ZT681 recorder, written once: the request frame with
// its 8-bit checksum, the byte-by-byte receiver with its raw 135-byte block, and the exchange
// with its attempts, pauses and progress report.
//
// A request is ESC, a command letter 'A'..'[', an argument of printable characters, ";", the
// checksum as two upper-case hex digits and CR. An answer has the same form ended by CR LF; after
// the first ";" of its argument it may carry a raw block of exactly 135 bytes of any value and a
// closing ";". The checksum is (letter + sum of the argument bytes + 60) mod 256, covering the raw
// block too.
//
// The link (esc_link_t) lives in the driver's context and is used by one exchange at a time (the
// channel's access queue); no locks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/driver_object.h"

struct comm_device_t;

#define ESC_BYTE 0x1B
// Longest request argument (longer ones are cut).
#define ESC_ARG_MAX 160
// Bytes the receiver stores after the letter (argument, separator, checksum digits).
#define ESC_STORED_MAX 159
// Answer buffer: letter, stored bytes, terminating zero.
#define ESC_ANSWER_SIZE (1 + ESC_STORED_MAX + 1)
// Raw block of an answer, between its opening and closing ";".
#define ESC_RAW_BLOCK 135

// Receiver states.
enum class esc_rx_state : uint8_t { idle, command, data, cr, lf };

// Results of esc_rx_byte.
#define ESC_RX_MORE 1
#define ESC_RX_COMPLETE 0
#define ESC_RX_BAD 2

typedef struct esc_link_t {
    comm_device_t *channel = nullptr;
    uint32_t attempts = 3;
    uint32_t timeout_ms = 3000; // per answer byte, and the write time-out
    uint32_t pause_ms = 1000;   // after a data error
    bool network = false;       // time-outs are reported as 995
    dev_progress_callback_t callback = nullptr;
    void *user = nullptr;
    // Called when an exchange fails, so that the driver identifies the device again.
    void (*forget)(void *owner) = nullptr;
    void *owner = nullptr;
    // Debug trace category number and name.
    int trace = 0;
    const char *trace_name = "esc";
    // Receiver.
    esc_rx_state state = esc_rx_state::idle;
    uint32_t stored = 0;
    int32_t raw = -1;      // raw-block counter: -1 before the opening ";"
    bool raw_expected = false; // set by the last successful send
} esc_link_t;

// The checksum of a letter and argument bytes.
uint8_t esc_checksum(char letter, const void *argument, size_t length);

// Builds the request frame of letter and argument (cut at 160 characters) into frame (at least
// ESC_ARG_MAX + 6 bytes); its length.
size_t esc_frame(char letter, const char *argument, char *frame);

// Sends the request (the letter followed by the zero-terminated argument); on success remembers
// whether the answer carries a raw block. 0 or the write's error.
int esc_send(esc_link_t *link, const char *request, bool raw_block);

// Feeds one received byte to the receiver state machine; answer holds ESC_ANSWER_SIZE bytes.
// ESC_RX_MORE, ESC_RX_COMPLETE (the letter at answer[0], the argument zero-terminated at the
// separator) or ESC_RX_BAD (the state is left as it is: the next receive starts in IDLE).
int esc_rx_byte(esc_link_t *link, char *answer, uint8_t b);

// Reads an answer byte by byte: 0, 13 for a bad frame, 1460 (995 on network paths) when a byte
// does not come within the time-out (0: the link's), or the channel's error. A complete frame
// with another letter than `expected` (0: any) is skipped.
int esc_receive(esc_link_t *link, char *answer, char expected, uint32_t timeout_ms);

// Sends and receives with the link's attempts, the pause after a data error, the progress
// report and input flush before each repetition. 0 attempts: nothing, 0. A failed exchange
// calls the link's forget before returning the error; 50 stops at once.
int esc_exchange(esc_link_t *link, const char *request, bool raw_block, char *answer,
                 char expected, uint32_t timeout_ms);
