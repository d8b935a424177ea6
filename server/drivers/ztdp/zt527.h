// The ZT527 Wi-Fi logger driver: the ZT512 driver (zt512.h) with the ZT527's model row. What is
// the ZT527's own: its up to eight channels of mixed kinds and the 256-byte status block
// (zt527_wire.h), its 256-page memory read in chunks (a memory image kept for 900 s, so a cut
// reading resumes without asking again), the read after a power failure, and the logger's data
// record of 636 bytes that the model hands to clients byte for byte. Everything else (the
// logger server, queries, orders, Wi-Fi module) is the ZT512 driver's.
//
// Locks: as the ZT512 driver's; the model state of a client is guarded by its client lock, the
// raw snapshot by its snapshot lock.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "common/driver_object.h"
#include "ztdp/zt512.h"
#include "ztdp/zt527_wire.h"

#define ZT527_DATA_SIZE 636
// Request 23: read the whole memory after a power failure.
#define ZT527_REQ_READ_AFTER_FAILURE 23

typedef std::array<uint8_t, ZT527_DATA_SIZE> zt527_data_t;

// Offsets of the data record.
#define ZT527_D_SERIAL 0
#define ZT527_D_FIRMWARE 2
#define ZT527_D_LEVEL 10
#define ZT527_D_STATUS 24
#define ZT527_D_SETTINGS 280
#define ZT527_D_SETTINGS_PENDING 416
#define ZT527_D_REMOVED 452
#define ZT527_D_MODEL_BLOCK 456
#define ZT527_D_NAME 545
#define ZT527_D_ADDRESS2 585
#define ZT527_D_PROGRESS 622
#define ZT527_D_RESULT 628
// Offsets of the settings record.
#define ZT527_S_ADDRESS1 101
#define ZT527_S_ADDRESS2 107
#define ZT527_S_WRITE_CONFIG 131
#define ZT527_S_WRITE_NAME 132
#define ZT527_S_WRITE_ADDRESS 133
#define ZT527_S_SERIAL 134

// Request 1's data set.
typedef struct zt527_data_set_t {
    std::vector<zt527_data_t> loggers; // ascending serial order
    uint32_t membership_changes = 0;
    uint32_t reserved = 0;
    uint32_t content_changes = 0;
} zt527_data_set_t;

// Request 9's entry (and request 10's acknowledgement).
typedef struct zt527_taken_t {
    uint16_t serial = 0;
    std::vector<zt527_record_t> records;
    uint32_t record_count = 0;
    uint32_t last_record_time = 0;
    uint16_t last_page = 0;
    uint8_t page_cycle = 0;
} zt527_taken_t;

// Request 22's parameter: settings written to several loggers. The logger named in the settings
// gets them as they stand; every other listed logger whose status is valid gets a copy that
// writes the configuration but not the name, whose groups with a clear apply switch keep that
// logger's current values (apply[0] group 3: intervals, H1, H3..H5; apply[1] group 2: the
// thresholds, F1, F2, K4; apply[2] group 1: A, B, C, D).
typedef struct zt527_group_settings_t {
    uint8_t settings[ZT527_SETTINGS_SIZE];
    std::vector<uint16_t> serials;
    uint8_t apply[3];
} zt527_group_settings_t;

// Request 5's record: the settings block as the clients write it (the logger's number inside).
typedef struct zt527_settings_t {
    uint8_t block[ZT527_SETTINGS_SIZE];
} zt527_settings_t;

// The ZT527's own requests with their records; the others are the ZT512's (zt512.h).
using zt527_poll_request = dev_request<ZT512_REQ_POLL, dev_none, zt527_data_set_t>;
using zt527_settings_request = dev_request<ZT512_REQ_SETTINGS, zt527_settings_t>;
using zt527_records_request = dev_request<ZT512_REQ_RECORDS, dev_none, std::vector<zt527_taken_t>>;
using zt527_records_done_request = dev_request<ZT512_REQ_RECORDS_DONE, std::vector<zt527_taken_t>>;
using zt527_restore_request = dev_request<ZT512_REQ_RESTORE, std::vector<zt527_data_t>>;
using zt527_cancel_request = dev_request<ZT512_REQ_CANCEL, uint16_t>;
using zt527_read_after_failure_request = dev_request<ZT527_REQ_READ_AFTER_FAILURE, uint16_t>;
using zt527_settings_many_request = dev_request<ZT512_REQ_SETTINGS_MANY, zt527_group_settings_t>;

extern const dev_driver_t dev_zt527_driver;
extern const zt512_model_t zt527_model;
extern const ztlog_member_t zt527_member;
