// The ZT624 and ZT626 climate-chamber controller drivers: Modbus (RTU on a serial line, or UDP)
// with the maker's functions 65 and 100..105, the device identification and register writes.
// Both own a Modbus context and send every maker function as a raw exchange through it. The
// ZT624 reads fixed blocks; the ZT626 wraps every request in a sub-frame [length, level, kind]
// that carries its protocol level, and its answers echo the level.
//
// The identity is read at the first request that needs the level and again after any failed
// exchange. Both expose the controller's two external sensors as the "K480-1" and "K480-2"
// sub-channels (the K480 frames of their kinds, from the last state read that carried block 8)
// and upload firmware with function 65.
//
// The ZT624's log answer has no known layout: its log request answers 50 with one log line.
//
// Locks: the context's `lock` guards the external-sensor cache against the sub-channels' readers
// on other threads; exchanges run without it, one request at a time (the path's access queue).
#pragma once

#include <cstdint>

#include "common/driver_object.h"
#include "common/driver_request.h"
#include "common/sys/sync.h"
#include "k480/k480_frame.h"
#include "zt620/zt620a.h" // vqxs_zt62x_gas_set_t, zt62x_outside_air_t
#include "ztmod/firmware.h"
#include "zt624/zt624_records.h"

// Request codes of both drivers.
#define ZT624_REQ_IDENTIFY 1
#define ZT624_REQ_FIRMWARE 2
#define ZT624_REQ_FIRMWARE_ALL 3
#define ZT624_REQ_STATE 4
#define ZT624_REQ_SET_TIME 5
#define ZT624_REQ_SETUP_READ 6
#define ZT624_REQ_SETUP_WRITE 7
#define ZT624_REQ_SETTINGS_READ 8
#define ZT624_REQ_SETTINGS_WRITE 9
#define ZT624_REQ_OUTSIDE_AIR 10
#define ZT624_REQ_LOG_READ 11
#define ZT624_REQ_LOG_CLEAR 12
#define ZT624_REQ_GAS_SET 100

// The ZT626's clock request: the time and a second value (the class sends 500,000,000).
typedef struct zt626_time_t {
    uint32_t time;
    uint32_t second;
} zt626_time_t;

// Request 10's record is the family's outside air (zt62x_outside_air_t, zt620/zt620a.h).

// Firmware: the family's key and finish bytes (the ZT622's files, ZT622_KEY_FIRMWARE and
// ZT622_KEY_FINISH) and the models' image signatures are files of the keys directory (mode
// 0600); a missing one fails the upload with 50 and a log line naming it, before anything is
// sent.
#define ZT624_KEY_SIGNATURE "zt624_signature" // 4 bytes
#define ZT626_KEY_SIGNATURE "zt626_signature" // 4 bytes

using zt624_identify_request = dev_request<ZT624_REQ_IDENTIFY, dev_none, zt624_identity_t>;
using zt624_firmware_request = dev_request<ZT624_REQ_FIRMWARE, ztmod_firmware_t>;
using zt624_firmware_all_request = dev_request<ZT624_REQ_FIRMWARE_ALL, ztmod_firmware_t>;
using zt624_state_request = dev_request<ZT624_REQ_STATE, uint8_t, zt624_state_t>;
using zt624_set_time_request = dev_request<ZT624_REQ_SET_TIME, uint32_t>;
using zt624_setup_read_request = dev_request<ZT624_REQ_SETUP_READ, dev_none, zt624_setup_t>;
using zt624_setup_write_request = dev_request<ZT624_REQ_SETUP_WRITE, zt624_setup_t>;
using zt624_settings_read_request =
    dev_request<ZT624_REQ_SETTINGS_READ, dev_none, zt624_settings_t>;
using zt624_settings_write_request = dev_request<ZT624_REQ_SETTINGS_WRITE, zt624_settings_t>;
using zt624_outside_air_request = dev_request<ZT624_REQ_OUTSIDE_AIR, zt62x_outside_air_t>;
using zt624_log_read_request = dev_request<ZT624_REQ_LOG_READ, uint32_t>;
using zt624_log_clear_request = dev_request<ZT624_REQ_LOG_CLEAR>;
using zt624_gas_set_request = dev_request<ZT624_REQ_GAS_SET, vqxs_zt62x_gas_set_t>;

using zt626_identify_request = dev_request<ZT624_REQ_IDENTIFY, dev_none, zt626_identity_t>;
using zt626_firmware_request = zt624_firmware_request;
using zt626_firmware_all_request = zt624_firmware_all_request;
using zt626_state_request = dev_request<ZT624_REQ_STATE, uint8_t, zt626_state_t>;
using zt626_set_time_request = dev_request<ZT624_REQ_SET_TIME, zt626_time_t>;
using zt626_setup_read_request = dev_request<ZT624_REQ_SETUP_READ, dev_none, zt626_setup_t>;
using zt626_setup_write_request = dev_request<ZT624_REQ_SETUP_WRITE, zt626_setup_t>;
using zt626_settings_read_request =
    dev_request<ZT624_REQ_SETTINGS_READ, dev_none, zt626_settings_t>;
using zt626_settings_write_request = dev_request<ZT624_REQ_SETTINGS_WRITE, zt626_settings_t>;
using zt626_outside_air_request = zt624_outside_air_request;
using zt626_log_read_request = dev_request<ZT624_REQ_LOG_READ, uint32_t, zt626_log_t>;
using zt626_log_clear_request = zt624_log_clear_request;
using zt626_gas_set_request = zt624_gas_set_request;

// The driver context (both models).
typedef struct zt624_ctx_t {
    char path[261];
    comm_device_t *comm;
    void *modbus;
    uint8_t unit;
    uint32_t firmware_word;
    uint32_t level;
    bool identified;
    sys_mutex_t lock;
    bool lock_made;
    bool ext_valid;
    zt62x_sensor_entry_t ext[2];
    bool k480_active[2];
} zt624_ctx_t;

// A ZT626 sub-frame answer: 0 when it holds at least `least` bytes, its first byte is its
// length minus one and its second the level; else 13. With `status`, a non-zero third byte
// gives 5.
int zt626_answer_check(const uint8_t *answer, uint32_t length, uint32_t level, uint32_t least,
                       bool status);

// An external-sensor entry as the K480 reading of its sensor: kinds 1, 4 and 11 (the ZT626
// also 5) as the ZT622's entries of those kinds; any other kind 1 (not recognised). False for
// kind 0: no sensor.
bool zt62x_entry_to_k480(const zt62x_sensor_entry_t &entry, bool zt626, k480_data_t *out);

// The descriptors ("zt624", "zt626"), each with its "K480-" sub-channels.
extern const dev_driver_t dev_zt624_driver;
extern const dev_driver_t dev_zt626_driver;
