// What the ZT428 and ZT684 drivers share above the 0x7E frames: the query with its attempts,
// progress and pause, the receive that skips the station's text frames, the send-only frame,
// the six BCD clock bytes, and the "device:" sub-channel that replays a K480 sensor's reading
// from the driver's cached data set.
//
// A zt7e_link_t lives in the driver context (open to close) and is entered one request at a
// time through the device's access queue; the row says what differs between the two drivers
// (trace name, text frames, what a failed attempt or query forgets).
// The row's hooks take the driver's own data lock where they touch cached state.
#pragma once

#include <cstdint>

#include "common/driver_object.h"
#include "k480/k480_frame.h"
#include "zt7e/frame7e.h"

struct zt7e_link_t;

typedef struct zt7e_link_row_t {
    const char *name;       // debug trace and log name
    const int *trace;       // the debug trace category's number
    uint8_t text_frames;    // frames of commands 12 and 13 are station texts: logged, skipped
    // After a failed attempt (the info must be asked again) and after the last one failed.
    void (*attempt_failed)(zt7e_link_t *link);
    void (*query_failed)(zt7e_link_t *link);
} zt7e_link_row_t;

struct zt7e_link_t {
    const zt7e_link_row_t *row = nullptr;
    void *owner = nullptr; // the driver context, for the row's hooks
    comm_device_t *channel = nullptr;
    frame7e_t framing{};
    uint8_t address = 0;
    uint32_t attempts = 4;
    uint32_t timeout_ms = 1000; // the answer timeout when a receive names none
    uint32_t pause_ms = 2000;
    dev_progress_callback_t callback = nullptr; // copied from each request
    void *user = nullptr;
};

// Station text commands (ZT684).
#define ZT7E_CMD_TEXT1 12
#define ZT7E_CMD_TEXT2 13
// An answer of any length.
#define ZT7E_ANY_LENGTH (-1)

// Stores the channel and address, gives the channel 9600 8N1 (the path's own line settings
// win; the result does not matter) and starts the framing. 0.
int zt7e_link_open(zt7e_link_t *link, comm_device_t *channel, uint8_t address);
void zt7e_link_close(zt7e_link_t *link);

// Progress report to the request's callback (stored in the link) as callback(user, 1, value,
// length, detail): a report that carries a number gives its size in bytes (2 or 4) and the
// number itself in place of a pointer to it. Its result, 0 without a callback.
int zt7e_progress(zt7e_link_t *link, int value, int length = 0, int detail = 0);

// The request frame of a query: header byte 0 the address, byte 1 0xFF when the address is not
// 0, else 0x00.
void zt7e_request_frame(const zt7e_link_t *link, frame7e_frame_t *frame, uint8_t command,
                        const uint8_t *data, uint8_t length);

// One query: the input flushed (what an earlier exchange left must not pass for the answer),
// the request sent, then frames received (text frames logged and skipped when the
// row says so) until one comes; it is the answer when its command is `command` and its length
// `length` (exact) or at least `min_length` (ZT7E_ANY_LENGTH: any), else 13. Attempts: from
// the second on the negative share of attempts used goes to the progress callback (a non-zero
// return ends the query with it); after a 13 the pause and an input flush. Any failed attempt
// runs the row's attempt_failed, the last one its query_failed. timeout_ms 0: the row's.
int zt7e_query(zt7e_link_t *link, uint8_t command, const uint8_t *data, uint8_t data_length,
               frame7e_frame_t *answer, int length, int min_length, uint32_t timeout_ms);
// The next frame within a multi-frame exchange (text frames skipped by the row), no attempts.
int zt7e_receive(zt7e_link_t *link, frame7e_frame_t *frame, uint32_t timeout_ms);
// A frame sent without waiting for an answer (header bytes 0x00 and the address), after an
// input flush like a query's.
int zt7e_send_only(zt7e_link_t *link, uint8_t command, const uint8_t *data, uint8_t length);

// The six clock bytes (hundredths, seconds, minutes, hours, day, month; BCD, the hour and day
// in the low 6 bits, the month in the low 5).
typedef struct zt7e_clock_t {
    uint8_t hundredths, second, minute, hour, day, month;
} zt7e_clock_t;
void zt7e_clock_decode(const uint8_t bytes[6], zt7e_clock_t *out);
void zt7e_clock_encode(const zt7e_clock_t *clock, uint8_t bytes[6]);
// The clock bytes as seconds since 1970 in the year of the month nearest to now; 13 when the
// calendar rejects the date (a module with a broken clock), else 0.
int zt7e_clock_time(const uint8_t bytes[6], uint32_t *out);
// Seconds since 1970 to clock fields (hundredths 0, month 1..12): sys_gmtime's result.
int zt7e_clock_from_time(uint32_t time, zt7e_clock_t *out);

// A big-endian word of the data.
inline uint16_t zt7e_be16(const uint8_t *b) {
    return uint16_t(b[0] << 8 | b[1]);
}
inline uint32_t zt7e_be32(const uint8_t *b) {
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
}

// The "device:" sub-channel of a sensor behind a module: its channel number and the frame feed.
struct zt7e_sensor_sub_t {
    uint32_t channel = 0;
    k480_frame_feed_t feed{};
};
// The sub-address as a decimal channel 1..max: 0, else 67.
int zt7e_sensor_open(zt7e_sensor_sub_t *sub, const char *text, uint32_t max);
// One byte of the sensor's frame (count 1, else 87). Between frames `reading` is asked, under
// the driver's data lock that the caller's function takes, for the channel's current reading:
// true with a sensor reading fills the frame, false leaves the sensor silent (1460 after the
// answer delay).
int zt7e_sensor_read(zt7e_sensor_sub_t *sub, uint32_t *count, void *buffer,
                     bool (*reading)(void *module, uint32_t channel, k480_data_t *out),
                     void *module);
