// What the storage and shipment loggers share in a contact: the packet they are asked with, the
// query with its attempts and its answer matching, the reading of log records by time window,
// and "set close". The DEPOT-LOGGER and CARGO-LOGGER drivers read logs the same way (a log's
// metadata, then its records window by window, then the contact closed); this is that way,
// written once. The logger server pattern (ztlog_server.h) brings their datagrams.
//
// Every packet the server sends carries, in this order, option 6 (the logger's session
// identifier, 4 bytes), option 13 (a sequence number, high byte first), option 12 {0, 1} (a
// check byte follows the payload) and option 15 {5, "vqxs"} (the server's type item).
//
// No state of its own and no locks: a driver passes its logger's session record and the I/O of
// the logger (its receive queue and its address), and calls from the thread that serves the
// logger.
#pragma once

#include <cstdint>
#include <vector>

#include "common/driver_object.h"

// Results of the logger readings.
#define ZTLOG_E_DATA 13          // malformed, negative or missing answer
#define ZTLOG_E_TIMEOUT 1460     // nothing came in time
#define ZTLOG_E_STATE 0x20000002 // protocol or state error

// A receive gives up after this long without the answer, ms.
#define ZTLOG_RECEIVE_LIMIT_MS 15000u
// "set close" is sent with this time-out and one attempt, ms.
#define ZTLOG_CLOSE_MS 3000u

// The logger a driver talks to: its receive queue and its address (tests script a logger).
typedef struct ztlog_io_t {
    // Sends a packet to the logger.
    int (*send)(void *user, const uint8_t *packet, uint32_t length, uint32_t timeout_ms);
    // The logger's next datagram: 0, or 1460 when none came in time.
    int (*receive)(void *user, uint8_t *buffer, uint32_t *length, uint32_t timeout_ms);
    // Drops what waits in the receive queue.
    void (*flush)(void *user);
    void *user;
} ztlog_io_t;

// A logger's side of a contact.
typedef struct ztlog_session_t {
    uint8_t id[4] = {};          // the logger's session identifier (drawn until it sends its own)
    uint16_t sequence = 0;       // the server's own, counted up after every packet built
    uint16_t logger_sequence = 0; // option 13 of the logger's last request
    uint8_t contact_open = 0;
    uint32_t query_count = 0, repeat_count = 0;
} ztlog_session_t;

// Fills a session identifier from the system's random source.
void ztlog_session_draw(ztlog_session_t *session);

// Builds a packet; its length, or 0 when the capacity cannot take it.
uint32_t ztlog_build(uint8_t *buffer, uint32_t capacity, uint32_t mode, uint8_t type,
                     const uint8_t session[4], uint16_t sequence, const uint8_t *payload,
                     uint32_t length);

// What a receive does with a packet it takes: 0 (the packet was the answer), or an error.
typedef int (*ztlog_take_packet_t)(void *user, const uint8_t *packet, uint32_t length);
// Which of the logger's own requests (mode 0 packets) a driver takes; NULL: none.
typedef bool (*ztlog_takes_request_t)(uint8_t type);

// One query of a driver.
typedef struct ztlog_query_t {
    const ztlog_io_t *io = nullptr;
    ztlog_session_t *session = nullptr;
    const dev_driver_request_t *request = nullptr; // progress of a running request, or NULL
    uint32_t attempts = 2;
    ztlog_take_packet_t take = nullptr;
    ztlog_takes_request_t takes_request = nullptr;
    void *user = nullptr;
    // Debug category of the query's lines ("depot_logger"), its number and the serial.
    const char *trace_name = nullptr;
    const int *trace_number = nullptr;
    uint32_t serial = 0;
} ztlog_query_t;

// Receives what the sent packet (type, sequence; type 0 none) is answered with: an answer
// (mode 1) of that type echoing the session and the sequence, or the logger's notification
// (mode 2) when nothing or that type was asked, or one of the logger's requests the driver
// takes. A negative answer ends with 13, 15 s without the answer with 13, an empty queue for
// the time-out with 1460. The taken packet goes to q->take, whose result is returned.
int ztlog_receive(const ztlog_query_t *q, uint8_t sent_type, uint16_t sent_sequence,
                  uint32_t timeout_ms);

// Sends a command (mode 0, or 1 for an answer to the logger's request, which echoes the
// logger's sequence) and, unless no_answer, receives its answer, with the query's attempts
// (attempts 0: the query's). From the second attempt the request's progress callback hears
// the repetition as a negative percentage and may end the query with its result.
int ztlog_command(const ztlog_query_t *q, uint32_t mode, uint8_t type, const uint8_t *payload,
                  uint32_t length, uint32_t timeout_ms, uint32_t attempts, bool no_answer);

// "set close": the command type with an empty payload, one attempt, no answer awaited; the
// contact is closed whatever the send gave.
int ztlog_set_close(const ztlog_query_t *q, uint8_t type);

// Reads the records of a time window: fetch asks for the records from a time and gives the
// answer; take reads the answer's count of records in the window and as many records as it
// carries, and gives how many it took and the newest time taken. The window is asked again from
// that time + 1 until an answer carried every record it announced. An answer that announces
// records but carries none, or whose records do not move the window on, ends with 13 (a
// logger that answers so would be asked for ever).
typedef int (*ztlog_fetch_t)(void *user, uint32_t from, std::vector<uint8_t> *answer);
typedef int (*ztlog_take_records_t)(void *user, const uint8_t *answer, uint32_t length,
                                    uint32_t *announced, uint32_t *taken, uint32_t *newest);
int ztlog_read_window(uint32_t from, ztlog_fetch_t fetch, ztlog_take_records_t take, void *user);

// Big-endian numbers of the loggers' payloads.
inline uint32_t ztlog_be32(const uint8_t *p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
inline uint16_t ztlog_be16(const uint8_t *p) {
    return uint16_t((p[0] << 8) | p[1]);
}
inline void ztlog_put_be32(uint8_t *p, uint32_t v) {
    p[0] = uint8_t(v >> 24), p[1] = uint8_t(v >> 16), p[2] = uint8_t(v >> 8), p[3] = uint8_t(v);
}
// A logger time (seconds since its base) as Unix seconds and back; times before the base are
// sent as 0.
inline uint32_t ztlog_to_logger_time(uint32_t unix_time, uint32_t base) {
    return unix_time > base ? unix_time - base : 0;
}
