// The maker's ASCII-hex register protocol, written once for every driver that speaks it (the
// ZT645/ZT647 panels first): request frames with their LRC, the line receiver, the answer-kind
// table that maps an answer's echoed command code to the driver's kind number, and the
// synchronous query with its attempts, pauses and progress report.
//
// A request is one line: command code (4 hex digits), address "00", data (hex digits), the LRC
// (two's complement of the 8-bit sum of the character pairs, 2 upper-case digits), CR LF. An
// answer repeats code and address, then ":", fields (hex digits, may be separated by ":"), an
// LRC that makes the sum of all pairs 0, and CR LF. Field positions are character indexes of the
// answer text counting the echo (code 0-3, address 4-5, ":" 6, first data character 7).
//
// The link (ahex_link_t) lives in the driver's context; the receiver's state and its partial
// line survive between reads and calls, so a line may arrive over several reads. No locks: a
// driver runs one request at a time on its channel.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/driver_object.h"

struct comm_device_t;

// Longest answer text kept (without CR LF); later characters of a line are dropped.
#define AHEX_LINE_MAX 1023
// Command, address and data of a request together fit in this many characters (a 256-byte
// frame less LRC, CR, LF and the terminating NUL).
#define AHEX_REQUEST_MAX 252
// Characters of data a request may carry.
#define AHEX_DATA_MAX (AHEX_REQUEST_MAX - 6)
// Whole frame: request, LRC, CR LF.
#define AHEX_FRAME_MAX (AHEX_REQUEST_MAX + 4)

// Receiver states.
#define AHEX_RX_IDLE 0
#define AHEX_RX_LINE 1
#define AHEX_RX_CR 3

// Results of ahex_rx_char.
#define AHEX_RX_MORE 1
#define AHEX_RX_DONE 0
#define AHEX_RX_REJECTED 2

// One row of a driver's answer-kind table; the row's kind number is its index + 1.
typedef struct ahex_kind_t {
    const char *code; // four upper-case hex digits
    bool data;        // the request carries data
} ahex_kind_t;

// How the query writes its debug lines.
enum class ahex_trace_style : uint8_t {
    brief,   // "query: attempt #%u/%u"
    detailed // " query %u: attempt #%u/%u" and the steps of each attempt
};

typedef struct ahex_link_t {
    comm_device_t *channel = nullptr;
    const ahex_kind_t *kinds = nullptr;
    uint32_t kind_count = 0;
    uint32_t attempts = 4;      // per query once the device is identified
    uint32_t timeout_ms = 4000; // per byte of an answer
    uint32_t pause_ms = 3000;   // before an attempt that follows an invalid answer
    // Copied from each dev_driver_request_t before the request runs.
    dev_progress_callback_t callback = nullptr;
    void *user = nullptr;
    // Cleared by every failed attempt so that the next request identifies the device again.
    bool identified = false;
    // Debug trace: category number (from sys_debug_trace_register), its name, the line style.
    int trace = 0;
    const char *trace_name = "ahex";
    ahex_trace_style trace_style = ahex_trace_style::brief;
    // Receiver.
    uint32_t rx_state = AHEX_RX_IDLE;
    uint32_t rx_count = 0;
    char rx_text[AHEX_LINE_MAX + 1] = {};
    // Bytes received and not yet fed to the receiver: a read takes what has come (a line
    // follows its predecessor's bytes); the flush after a failed answer empties it too.
    uint8_t in[2048] = {};
    uint32_t in_pos = 0, in_len = 0;
} ahex_link_t;

// A request: its kind number and its data (hex digits, empty for commands without data).
typedef struct ahex_request_t {
    uint8_t kind = 0;
    char data[AHEX_DATA_MAX + 2] = {}; // one more than fits, so an oversized text is seen
} ahex_request_t;

// A received line: the kind recognised from its echo, its text without CR LF (echo, fields and
// the two LRC digits) and the text's length.
typedef struct ahex_answer_t {
    uint8_t kind = 0;
    uint32_t length = 0;
    char text[AHEX_LINE_MAX + 1] = {};
} ahex_answer_t;

// Discards the input: what the channel holds and what waits in the link.
int ahex_flush(ahex_link_t *link);

// Sets up the link of a freshly opened driver: channel, table, receiver idle, not identified.
void ahex_link_open(ahex_link_t *link, comm_device_t *channel, const ahex_kind_t *kinds,
                    uint32_t kind_count);

// The kind number of a command code in the table, 0 when it is not there.
uint8_t ahex_kind_of(const ahex_link_t *link, const char *code);

// Fills a request record; 87 when the data do not fit a frame.
int ahex_request_set(ahex_request_t *request, uint8_t kind, const char *data);

// Builds the frame of a request into frame[AHEX_FRAME_MAX]: 0 with *length set, or 87 for a
// kind outside the table, data on a command that carries none, more than the frame holds, or
// a character that is not a hex digit among those the LRC covers.
int ahex_frame(const ahex_link_t *link, const ahex_request_t *request, char *frame,
               size_t *length);

// Builds and writes the frame (one write, no time limit); 87 with nothing written when it
// cannot be built, else the write's result.
int ahex_build_request(ahex_link_t *link, const ahex_request_t *request);

// Feeds one received byte to the receiver: AHEX_RX_MORE, AHEX_RX_DONE (answer filled) or
// AHEX_RX_REJECTED (CR without LF, fewer than 3 characters, LRC sum not 0, unknown echo). An LF
// where a line would start is skipped, so after a rejected line the next one is read whole.
int ahex_rx_char(ahex_link_t *link, ahex_answer_t *answer, uint8_t byte);

// The LRC test of an answer text: pairs summed with every ":" between pairs skipped, digits in
// either case, any other character counting 0. True when the sum is 0 modulo 256.
bool ahex_lrc_ok(const char *text, size_t length);

// Feeds received bytes (timeout_ms for each wait) to the receiver until a line is complete (0)
// or rejected (13); a read error ends it with that error (1460, 1117, 0x20000000, ...). The
// bytes after the line wait in the link for the next call.
int ahex_read_answer(ahex_link_t *link, ahex_answer_t *answer, uint32_t timeout_ms);

// Sends the request and reads its answer, with the link's attempts (or `attempts` when not 0),
// the progress report of the repetitions (-25/-50/-75 for four attempts), the pause after an
// invalid answer, and the 1 s wait and input flush after every failed answer. expected_kind 0
// accepts any recognised line; timeout_ms 0 means 4000. Returns 0, the progress callback's
// non-zero result, or the last attempt's error.
int ahex_query(ahex_link_t *link, const ahex_request_t *request, ahex_answer_t *answer,
               uint8_t expected_kind, uint32_t timeout_ms, uint32_t attempts = 0);

// The asynchronous form (a receive thread reads every line and sets the event of its answer
// kind): sends the request with the link's attempts, pauses and progress report, and waits
// on `event` (reset once before the first attempt) for timeout_ms after each send (0: the
// link's time-out). Without an event the request is sent once and not waited for. Returns 0,
// 1460 when no answer came, a write's error or the progress callback's non-zero result.
struct sys_event_t;
int ahex_query_async(ahex_link_t *link, const ahex_request_t *request, sys_event_t *event,
                     uint32_t timeout_ms = 0);

// Field readers of an answer text. Each takes the index of the field's first character and is
// called only after the caller has checked that the line holds the field.
// The value of the hex digit at i (0 for a character that is not one).
uint32_t ahex_digit(const ahex_answer_t *answer, size_t i);
// `digits` hex digits from i, most significant first (at most 8).
uint32_t ahex_hex(const ahex_answer_t *answer, size_t i, unsigned digits);
// The same field read as the two's complement of its width (digits x 4 bits).
int32_t ahex_signed(const ahex_answer_t *answer, size_t i, unsigned digits);
// True when the text begins with the code followed by "00:" (the echo of address 0).
bool ahex_echo_ok(const ahex_answer_t *answer, const char *code);
