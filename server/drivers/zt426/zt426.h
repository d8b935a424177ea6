// The ZT426 outside-air module driver: version, serial number and the ZT652 sensor reading over
// the module's acknowledged packets (the ZT620 bus packet, zt620/zt620_comm.h, received by
// zt426_comm_rx). The context begins with zt620_comm_t, whose `lock` is the data lock over
// the cached reading and its valid flag; a whole request holds the channel lock, which keeps
// the devices behind the module off the line meanwhile.
#pragma once

#include <cstdint>

#include "common/driver_object.h"
#include "common/driver_request.h"
#include "k480/k480_frame.h"
#include "zt426/zt426_comm.h"
#include "zt426/zt426_reading.h"

#define ZT426_REQ_TRANSMIT 1 // command 101, sent once without an answer
#define ZT426_REQ_VERSION 2  // param2: zt426_version_t
#define ZT426_REQ_READING 3  // param2: zt426_reading_t
#define ZT426_REQ_SERIAL 4   // param2: uint16_t

#define ZT426_ATTEMPTS 4
#define ZT426_TIMEOUT_MS 1000
#define ZT426_PAUSE_MS 3000 // before the next attempt after an invalid answer
#define ZT426_ADDRESS 0xFF

typedef struct zt426_version_t {
    uint8_t major;
    uint8_t minor;
    uint8_t day;
    uint8_t month;
    uint16_t year;
} zt426_version_t;

// The requests, each with its answer record; a code of no request is 50, a record of another
// size 87, both before anything is sent.
using zt426_transmit_request = dev_request<ZT426_REQ_TRANSMIT>;
using zt426_version_request = dev_request<ZT426_REQ_VERSION, dev_none, zt426_version_t>;
using zt426_reading_request = dev_request<ZT426_REQ_READING, dev_none, zt426_reading_t>;
using zt426_serial_request = dev_request<ZT426_REQ_SERIAL, dev_none, uint16_t>;

struct zt426_ctx_t : zt620_comm_t {
    zt426_filter_t filter{};
    zt426_reading_t cache{}; // under `lock`
    uint8_t data_valid = 0;  // under `lock`
};

// A query: command (no data) sent with the handshake, an answer of the expected command with
// `length` payload bytes and a good data sum copied to out. Attempts: after 13 the pause and an
// input flush, after 1460 a flush, any other error ends the query. A failed query makes the
// filter and the cache forget the last reading.
// The "ZT652" sub-channel: the cached reading replayed as the sensor's kind-6 K480 answer, one
// byte per read (count 1, else 87), 500 ms before each frame as the sensor takes; without a valid
// reading 1460 after the 500 ms.
using zt426_zt652_sub_t = k480_frame_feed_t;

int zt426_comm_query(zt426_ctx_t *c, uint8_t command, uint8_t answer_command, uint32_t length,
                     uint8_t *out);

extern const dev_driver_t dev_zt426_driver;
