// The current-data record of the K480 sensor family: one K480 reading (k480_data_t, the
// driver family's reading record) as the engine hands it to clients in the site data and the
// desktop client decodes it. Every model of the family (K480, ZT652, ZT654, ZT633, ...) uses
// this one codec; the device-model table (records/device_records.h) names it for each of them.
//
// Wire form (packet-buffer fields, little-endian, no padding): the kind (u32), then the fields
// of that kind's reading in the order of k480_data_t, each with its own width; kinds 0 and 1
// carry nothing after the kind. The trailing blocks of kinds 15 and 28 and the latch of kind 33
// travel with their readings. The in-memory record the client allocates is VQXS_K480_RECORD_SIZE
// bytes (the size of k480_data_t).
//
// Pure: no allocation, no locks.
#pragma once

#include <cstdint>

#include "common/pbuf.h"
#include "k480/k480_frame.h"
#include "records/device_settings.h"

#define VQXS_K480_RECORD_SIZE 36
#define VQXS_K480_RECORD_VERSION 3

static_assert(sizeof(k480_data_t) == VQXS_K480_RECORD_SIZE,
              "the K480 current-data record keeps its size on every platform");

// The record codec (buffer, mode 0 size / 1 encode / 2 decode, k480_data_t*, version, size
// accumulator) -> 0 or a packet-buffer error. Versions above VQXS_K480_RECORD_VERSION (or
// below 1) are refused with 87; a kind above 33 is refused with 13 (encoding then writes
// nothing). Decoding clears the record first and leaves it zeroed when it fails.
int vqxs_k480_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size);

// The ten-byte reading of the ZT944 sensor that a ZT620C controller reports in its state, kept
// as a kind-20 reading (serial = the controller's value A, a..d = its flags 1..4, range = its
// digit, value = its value B). Client form: value A, flags 2, 3, 1, 4, the digit, value B
// (9 bytes). Every field is tried even after one fails, so a record that ends early keeps what
// it cannot fill; the result is the first field's error, or 0.
int vqxs_k480_serialize_kind_reading(pbuf_t *pb, int mode, void *reading, int32_t version,
                                     uint32_t *size);

// The K480 device functions that read and write the set-up.
#define K480_FUNC_READ_SETUP 1000
#define K480_FUNC_WRITE_SETUP 1001

// The set-up record of functions 1000 and 1001.
typedef struct k480_setup_t {
    uint32_t char_timeout;   // ms
    uint32_t packet_timeout; // ms
} k480_setup_t;

// Two size fields, 8 bytes.
int k480_setup_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size);

// The ZT702's and ZT704's pressure compensation on the K480 bus (tenths of hPa): 1004 (ZT702)
// and 1006 (ZT704) take the pressure used when no variable gives one, 7000..11000; 1005
// (ZT702, 268 bytes: the use-variable byte, the calibration pressure, that pressure, the
// variable's name in 256 bytes) and 1007 (ZT704, 264 raw bytes: the use-variable byte at 0,
// that pressure at 4, the name at 8) take the whole settings.
#define K480_FUNC_ZT702_PRESSURE 1004
#define K480_FUNC_ZT702_COMPENSATION 1005
#define K480_FUNC_ZT704_PRESSURE 1006
#define K480_FUNC_ZT704_COMPENSATION 1007
#define K480_COMPENSATION_PRESSURE_MIN 7000
#define K480_COMPENSATION_PRESSURE_MAX 11000

typedef struct zt702_compensation_t {
    uint8_t use_variable;
    uint8_t reserved[3];
    int32_t calibration_pressure;
    int32_t current_pressure;
    char variable[256];
} zt702_compensation_t;

typedef struct zt704_compensation_t {
    uint8_t use_variable;
    uint8_t reserved[3];
    int32_t current_pressure;
    char variable[256];
} zt704_compensation_t;

static_assert(sizeof(zt702_compensation_t) == 268 && sizeof(zt704_compensation_t) == 264,
              "the compensation records' sizes");

// 1004/1006's one 32-bit value.
int k480_pressure_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size);
// 1005: the fields in order (byte, two 32-bit values, the 256-byte name).
int zt702_compensation_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                 uint32_t *size);
// 1007: the raw 264 bytes.
int zt704_compensation_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                 uint32_t *size);

// The ZT652's and ZT652A's logging settings (functions 1002 read, 1003 write; 12 bytes): the
// generic logging-settings record (logging on, period 10..60000 s), then whether the class
// also publishes and logs the dew point, the mixing ratio and the enthalpy it computes from
// the reading's temperature and humidity (bool bytes, in this order).
#define K480_FUNC_ZT652_READ_LOGGING 1002
#define K480_FUNC_ZT652_WRITE_LOGGING 1003
#define K480_LOG_PERIOD_MIN 10
#define K480_LOG_PERIOD_MAX 60000

typedef struct zt652_settings_t {
    vqxs_device_log_settings_t log;
    uint8_t dew_point, mixing_ratio, enthalpy;
} zt652_settings_t;

static_assert(sizeof(zt652_settings_t) == 12, "the ZT652 logging settings' 12 bytes");

int zt652_settings_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size);

// Functions 1000-1003 as request kinds, with the codecs of their records.
using k480_setup_read_function = dev_request<K480_FUNC_READ_SETUP, dev_none, k480_setup_t>;
using k480_setup_write_function = dev_request<K480_FUNC_WRITE_SETUP, k480_setup_t>;
using zt652_logging_read_function =
    dev_request<K480_FUNC_ZT652_READ_LOGGING, dev_none, zt652_settings_t>;
using zt652_logging_write_function = dev_request<K480_FUNC_ZT652_WRITE_LOGGING, zt652_settings_t>;
template <> struct vqxs_device_record_codec<k480_setup_t> {
    static constexpr auto codec = &k480_setup_serialize;
};
template <> struct vqxs_device_record_codec<zt652_settings_t> {
    static constexpr auto codec = &zt652_settings_serialize;
};

// ---- ZT702 and ZT704 air-flow transmitters: functions 1004-1007 as request kinds ----
// The one 32-bit pressure of 1004/1006 (tenths of hPa), as its own type so that it has a codec.
typedef struct k480_pressure_t {
    int32_t tenths;
} k480_pressure_t;
static_assert(sizeof(k480_pressure_t) == 4, "the pressure record's 4 bytes");
using zt702_pressure_write_function = dev_request<K480_FUNC_ZT702_PRESSURE, k480_pressure_t>;
using zt702_compensation_write_function =
    dev_request<K480_FUNC_ZT702_COMPENSATION, zt702_compensation_t>;
using zt704_pressure_write_function = dev_request<K480_FUNC_ZT704_PRESSURE, k480_pressure_t>;
using zt704_compensation_write_function =
    dev_request<K480_FUNC_ZT704_COMPENSATION, zt704_compensation_t>;
template <> struct vqxs_device_record_codec<k480_pressure_t> {
    static constexpr auto codec = &k480_pressure_serialize;
};
template <> struct vqxs_device_record_codec<zt702_compensation_t> {
    static constexpr auto codec = &zt702_compensation_serialize;
};
template <> struct vqxs_device_record_codec<zt704_compensation_t> {
    static constexpr auto codec = &zt704_compensation_serialize;
};
