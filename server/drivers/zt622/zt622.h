// The ZT622 climate controller driver: Modbus with the maker's own functions (100..112) over
// RTU, UDP or a gateway device. The driver owns a Modbus context and sends every exchange as a
// raw Modbus request through it; it identifies the controller (vendor "TOVRAN", product
// "ZT-622", object 128 of 31 or 80 bytes), reads its state blocks by protocol level, and writes
// its registers (clock, outside air, heat pump, registers 9..12), gas set points, name and
// watering data.
//
// Every failing exchange drops the cached identity and the caches, so that the next request
// identifies the controller again. The state layouts of levels 1..4 are not known: state reads
// at those levels answer 50 with one log line.
//
// Locks: the context's `lock` guards the caches against readers on other threads; exchanges
// run without it, one request at a time (the path's access queue).
#pragma once

#include <cstdint>

#include "common/driver_object.h"
#include "common/driver_request.h"
#include "common/sys/sync.h"
#include "k480/k480_frame.h"
#include "zt620/zt620a.h"
#include "ztmod/firmware.h"
#include "zt622/zt622_blocks.h"
#include "zt622/zt622_log.h"
#include "zt622/zt622_settings.h"

// Request codes of the driver.
#define ZT622_REQ_IDENTIFY 1
#define ZT622_REQ_FIRMWARE 2
#define ZT622_REQ_FIRMWARE_ALL 3
#define ZT622_REQ_STATE 4
#define ZT622_REQ_SET_TIME 6
#define ZT622_REQ_SETTINGS_READ 7
#define ZT622_REQ_SETTINGS_WRITE 8
#define ZT622_REQ_OUTSIDE_AIR 9
#define ZT622_REQ_LOG_READ 10
#define ZT622_REQ_LOG_CLEAR 11
#define ZT622_REQ_HEAT_PUMP 12
#define ZT622_REQ_REG9 13
#define ZT622_REQ_REG10 14
#define ZT622_REQ_SOS 15
#define ZT622_REQ_IO_VERSION 16
#define ZT622_REQ_VALVE 17
#define ZT622_REQ_NAME 18
#define ZT622_REQ_WATER_READ 19
#define ZT622_REQ_WATER_WRITE 20
#define ZT622_REQ_PUMP 21
#define ZT622_REQ_RECONCILE 22
#define ZT622_REQ_F112 23
#define ZT622_REQ_SECTIONS 24
#define ZT622_REQ_GAS_SET 100

#define ZT622_MODEL_GATEWAY_LARGE "ZT424"

// What the device class hands to open.
typedef struct zt622_open_t {
    uint8_t unit;
    uint8_t syslog;
    char folder[260];       // the device's data folder
    char gateway_type[32];  // the gateway device's type for "device:" paths, else empty
} zt622_open_t;

// Request 9: relative humidity and temperature in tenths.
typedef struct zt622_outside_air_t {
    int16_t rh;
    int16_t t;
} zt622_outside_air_t;

// Request 12: the two heat-pump demand bytes.
typedef struct zt622_heat_pump_t {
    uint8_t first;
    uint8_t second;
} zt622_heat_pump_t;

// Request 18: the name (cut to 16 characters).
typedef struct zt622_name_t {
    char text[ZT622_NAME_SIZE + 1];
} zt622_name_t;

// The 36-byte watering record shared with the watering manager (requests 19 and 20).
#pragma pack(push, 4)
typedef struct zt622_group_data_t {
    uint32_t phase;  // 0 idle, 1 filling, 2 watering, 3 paused
    int32_t start;   // planned start, -1 none
    uint32_t mode;   // 1 plan, 0 manual
    uint8_t progress;
    uint8_t pad[3];
    uint32_t command; // 0 state, 1 stop, 2 start
    uint8_t owner;    // bus address of the section's controller
    uint8_t section;
    uint8_t pad2[2];
    uint32_t amount_type; // 0 seconds, 1 volume
    uint16_t amount;
    uint16_t done;
    uint16_t area;
    uint16_t fill_duration; // s, from level 33
} zt622_group_data_t;
#pragma pack(pop)
static_assert(sizeof(zt622_group_data_t) == 36);

// The watering record's wire form (answer of function 110 from its first byte, prefix
// included; the request of function 111) and back. decode: 0, or 13 for an answer too short
// for its level (19 bytes; 21 from level 33).
int zt622_group_data_decode(const uint8_t *wire, uint32_t length, uint32_t level,
                            zt622_group_data_t *out);
// Writes 19 bytes (21 from level 33) with the length prefix first; answers the count.
uint32_t zt622_group_data_encode(const zt622_group_data_t *in, uint32_t level, uint8_t *wire);

// The request kinds.
using zt622_identify_request = dev_request<ZT622_REQ_IDENTIFY, dev_none, zt622_identity_t>;
// Requests 2 and 3: the image as the client sent it and the keys directory (ztmod_firmware_t).
// The key and the controller family's constants are files of that directory (mode 0600):
#define ZT622_KEY_FIRMWARE "zt622_firmware_key" // 16 bytes
#define ZT622_KEY_SIGNATURE "zt622_signature"   // 4 bytes, the main image's
#define ZT622_KEY_FD_CHECK "zt622_fd_check"     // 16 bytes
#define ZT622_KEY_IO_CHECK "zt622_io_check"     // 16 bytes
#define ZT622_KEY_FINISH "zt622_finish"         // 92 bytes, the main image's finish frame
using zt622_firmware_request = dev_request<ZT622_REQ_FIRMWARE, ztmod_firmware_t>;
using zt622_firmware_all_request = dev_request<ZT622_REQ_FIRMWARE_ALL, ztmod_firmware_t>;
using zt622_state_request = dev_request<ZT622_REQ_STATE, uint8_t, zt622_current_t>;
using zt622_set_time_request = dev_request<ZT622_REQ_SET_TIME, uint32_t>;
using zt622_settings_read_request =
    dev_request<ZT622_REQ_SETTINGS_READ, dev_none, zt622_settings_t>;
using zt622_settings_write_request = dev_request<ZT622_REQ_SETTINGS_WRITE, zt622_settings_t>;
using zt622_outside_air_request = dev_request<ZT622_REQ_OUTSIDE_AIR, zt622_outside_air_t>;
using zt622_log_read_request = dev_request<ZT622_REQ_LOG_READ, uint32_t, zt622_log_entry_t>;
using zt622_log_clear_request = dev_request<ZT622_REQ_LOG_CLEAR>;
using zt622_heat_pump_request = dev_request<ZT622_REQ_HEAT_PUMP, zt622_heat_pump_t>;
using zt622_reg9_request = dev_request<ZT622_REQ_REG9, uint8_t>;
using zt622_reg10_request = dev_request<ZT622_REQ_REG10, uint8_t>;
using zt622_sos_request = dev_request<ZT622_REQ_SOS>;
using zt622_io_version_request = dev_request<ZT622_REQ_IO_VERSION, dev_none, zt622_component_t>;
using zt622_valve_request = dev_request<ZT622_REQ_VALVE, uint8_t>;
using zt622_name_request = dev_request<ZT622_REQ_NAME, zt622_name_t>;
using zt622_water_read_request = dev_request<ZT622_REQ_WATER_READ, dev_none, zt622_group_data_t>;
using zt622_water_write_request =
    dev_request<ZT622_REQ_WATER_WRITE, zt622_group_data_t, uint32_t>;
using zt622_pump_request = dev_request<ZT622_REQ_PUMP, uint8_t>;
using zt622_reconcile_request = dev_request<ZT622_REQ_RECONCILE>;
using zt622_f112_request = dev_request<ZT622_REQ_F112, int32_t>;
// Request 24: the four watering sections (16-byte records) of the configuration image.
typedef struct zt622_sections_t {
    uint8_t records[4][16];
} zt622_sections_t;
using zt622_sections_request = dev_request<ZT622_REQ_SECTIONS, dev_none, zt622_sections_t>;
using zt622_gas_set_request = dev_request<ZT622_REQ_GAS_SET, vqxs_zt62x_gas_set_t>;

// The driver context.
typedef struct zt622_ctx_t {
    char path[261];
    comm_device_t *comm;
    void *modbus;
    uint8_t unit;
    bool large_pdu;
    char folder[260];
    bool identity_valid;
    zt622_identity_t identity;
    uint32_t firmware_word;
    uint32_t level;
    char variant;
    bool ext_valid;
    int16_t ext_entries[4][5];
    bool input_kinds_valid;
    uint8_t input_kinds[35];
    bool state_valid;
    bool config540_valid; // the watering sections read by request 24
    zt622_sections_t config540;
    bool k480_active[2]; // the "K480-1" and "K480-2" sub-channels are open: state reads take block 8
    bool analog_active; // the "0-10V" sub-channel is open: state reads take block 2 too
    int16_t analog_value;
    sys_mutex_t lock;
    bool lock_made;
} zt622_ctx_t;

// The "K480-1" and "K480-2" sub-channels: the controller's external sensors 1 and 2 as a K480
// sensor answers on its line, one byte a read (count 1, else 87), from the entries of the last
// state read; 1460 after the sensor's answer delay while no entry is held or its kind is 0. Any
// other number after the prefix: 67.
typedef struct zt622_k480_sub_t {
    int32_t index; // 0 or 1
    k480_frame_feed_t feed;
} zt622_k480_sub_t;

// An external-sensor entry (kind, four values) as the K480 reading of its sensor: kind 1 is
// kind 6 (value 1 the serial number, the flags bits 2, 1, 0 of value 2, values 3 and 4 the
// readings), 18 kind 24 likewise; 4 is kind 11 (flags: not bit 3, bit 2, not bit 1, bit 0;
// value 3); 5 kind 12 (flags bits 2..0; values 3, 4); 8 kind 20 (flags bits 3..0, value 3 the
// range, value 4 the reading); 11 and 17 kinds 16 and 17 (the low byte of value 2 as flags,
// values 3, 4); any other kind 1 (not recognised). False for kind 0: no sensor.
bool zt622_sensor_to_k480(const int16_t entry[5], k480_data_t *out);

// The "0-10V" sub-channel: its read answers request 2 (the count word) with the 16-bit analog
// output value of the last state read, -1 while none was read; 87 for any other request.
int dev_zt622_analog_read(void *module, void *sub, uint32_t *code, void *value, int32_t timeout_ms);

// Modbus over UDP for "inet:" paths, the channel's open hook of the family's Modbus drivers:
// the channel opens "inet:udp/<rest>", port 502 when the path names none.
int zt62x_udp_path(comm_device_t *channel, const char *path, void *);

// The descriptor ("zt622"), with its "K480-" and "0-10V" sub-channels.
extern const dev_driver_t dev_zt622_driver;
