// The ZT505 Bluetooth LE sensor (temperature, or temperature and relative humidity): no
// connection and no requests. The driver listens on its "ble:" channel for the advertising
// reports of the one sensor whose serial number it was opened for (the open parameter, a text
// of 1 to 8 hexadecimal digits), keeps its last reading and hands it to the device class.
//
// A sensor sends a scan response carrying its readings in a Service Data structure (UUID
// 0xCBFF) and advertisements carrying its short name. Until the first scan response of its
// serial the driver is a waiting listener of the channel and is offered every new device;
// answering 0 to its sensor's report makes it that address's subscriber, so two drivers of
// two sensors in range each get their own sensor's reports.
//
// Locks: the channel's scan thread writes the reading in the callback, the device group's
// thread reads it in call; both under the context's lock.
#pragma once

#include <cstdint>

#include "common/comm/ble.h"
#include "common/driver_object.h"
#include "common/driver_request.h"
#include "common/sys/sync.h"

#define ZT505_READ 1 // request code: param2 a 64-byte reading record
#define ZT505_RECORD_SIZE 64

// The reading record of request ZT505_READ.
typedef struct zt505_record_t {
    uint8_t bytes[ZT505_RECORD_SIZE];
} zt505_record_t;
using zt505_read_request = dev_request<ZT505_READ, dev_none, zt505_record_t>;
#define ZT505_STALE_MS 300000u // a reading this old is not handed out
#define ZT505_NONE int16_t(-32768)
#define ZT505_E_NO_READING 1460
#define ZT505_E_NO_BLE 1117

// Offsets of the 64-byte reading record (little-endian).
#define ZT505_R_NAME_SEEN 0
#define ZT505_R_SERIAL_MATCH 1
#define ZT505_R_VALID 2
#define ZT505_R_NAME 3 // 33 characters with the terminating zero
#define ZT505_R_SERIAL 36
#define ZT505_R_TEMPERATURE 40 // i16 tenths of °C, -32768 none
#define ZT505_R_HUMIDITY 42    // i16 tenths of %RH, -32768 none
#define ZT505_R_RSSI 44        // i16 dBm of the scan response
#define ZT505_R_ADDRESS 46     // 6 bytes
#define ZT505_R_FIRMWARE 52    // sensor-data byte 5: major in the high nibble
#define ZT505_R_BATTERY 53     // sensor-data byte 10: %
#define ZT505_R_FLAGS 54
#define ZT505_R_SECONDS 56     // arrival of the scan response, Unix seconds
#define ZT505_R_MICROSECONDS 60

// Flags of the reading.
#define ZT505_F_TEMPERATURE 1u
#define ZT505_F_HUMIDITY 2u
#define ZT505_F_BATTERY_ALARM 4u
#define ZT505_F_TEMPERATURE_ALARM 8u

typedef struct zt505_reading_t {
    uint8_t name_seen;
    uint8_t serial_match;
    uint8_t valid;
    char name[33];
    uint32_t serial;
    int16_t temperature;
    int16_t humidity;
    int16_t rssi;
    uint8_t address[6];
    uint8_t firmware;
    uint8_t battery;
    uint8_t flags;
    uint32_t seconds;
    uint32_t microseconds;
} zt505_reading_t;

// The reading as the 64-byte record.
void zt505_reading_encode(const zt505_reading_t *r, uint8_t out[ZT505_RECORD_SIZE]);

// Hundredths to tenths, half away from zero for both signs.
int16_t zt505_tenths(int32_t hundredths);

// The Service Data of a scan response (19 bytes after the AD type) into the reading's values:
// true when it is a ZT505's (UUID 0xCBFF, 0x11, a known model code and mode); *serial the
// sensor's serial number.
bool zt505_sensor_data(const uint8_t *data, uint32_t length, zt505_reading_t *into,
                       uint32_t *serial);

typedef struct zt505_ctx_t {
    comm_device_t *channel;
    uint8_t lock_ready;
    sys_mutex_t lock;
    uint32_t serial;
    uint8_t address[6];
    uint8_t have_address;
    zt505_reading_t reading;
    uint64_t last_good_ms; // sys_tick_ms of the last reading taken
} zt505_ctx_t;

// The advertisement callback (the channel's listener record names it; tests call it with
// device records of their own): 0 for a report taken and for any scan response of the
// sensor, 2 otherwise.
int zt505_advertisement(void *user, sys_ble_device_t *device);

extern const dev_driver_t dev_zt505_driver;
