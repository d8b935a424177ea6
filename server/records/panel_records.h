// The records of the ZT645 and ZT647 panel recorders that engine and desktop client exchange:
// the current-data record (one struct for both models) and the records of their device
// functions.
//
// Current data (wire form, packet-buffer fields, little-endian): the head the information
// dialogs show (firmware version u32 in hundredths, panel serial u16, on the ZT647 the panel's
// name as 15 raw bytes, then the probe block: probe_absent_1, probe_absent_2 bool, probe version
// u8, probe serial u16, calibration month u8 and year u16, probe serial error bool), then the
// measurements (t1, t2, rh, dp, wv present, pressure absent, pressure alarm, high resolution
// bool; pressure u16 tenths of hPa; t1, t2 i32 hundredths of a degree; rh i16 tenths of a per
// cent; dew point i32 tenths of a degree; water vapour i32; the t1, t2, rh, dp, wv alarm bools;
// panel time i32), then the automatic logging-memory reading's progress u8 (0-100, 255 none),
// the automatic-reading flag bool, the logging-memory position u16 (0xFFFF none) and the
// automatic clock synchronisation flag bool. Every field is named once and both sides read
// named fields only.
//
// Device-function records (both models): logging settings (functions 10 / 11) on the wire
// interval, flags, memory size (u16 each, 6 bytes); the memory read (function 8) mode byte 1,
// direct byte (1: the image answers, 0: into the server's database), start position u16 and a
// u16 0 (6 bytes); the clock (function 9) as u32 server time; the default pressure
// (functions 17 / 18) as u16 hPa.
//
// Pure: no locks, no ownership.
#pragma once

#include <cstdint>

#include "common/pbuf.h"

#define VQXS_PANEL_RECORD_VERSION 1
// The client table's sizes of the two models' records.
#define VQXS_ZT645_DATA_SIZE 92
#define VQXS_ZT647_DATA_SIZE 108

#define VQXS_PANEL_NAME_SIZE 15
#define VQXS_PANEL_NO_PROGRESS 255
#define VQXS_PANEL_NO_POSITION 0xFFFFu

typedef struct zt645_data_t {
    // Head.
    uint32_t version; // firmware x 100
    uint16_t serial;
    uint8_t probe_absent_1; // no probe on the first interface (ZT-640)
    uint8_t probe_absent_2; // no probe on the second interface (ZT-693)
    uint8_t probe_version;
    uint8_t calibration_month;
    uint16_t probe_serial;
    uint16_t calibration_year;
    uint8_t probe_serial_error;
    // Measurements.
    uint8_t t1_present, t2_present, rh_present, dp_present, wv_present;
    uint8_t pressure_absent, pressure_alarm, t_hi_res;
    uint16_t pressure; // tenths of hPa
    int16_t rh;        // tenths of a per cent
    int32_t t1, t2;    // hundredths of a degree
    int32_t dew_point; // tenths of a degree
    int32_t water_vapour;
    uint8_t t1_alarm, t2_alarm, rh_alarm, dp_alarm, wv_alarm;
    int32_t panel_time; // server time of the panel's clock
    // The server's automatic reading.
    uint8_t read_progress; // 0-100, 255 when no read runs
    uint8_t auto_read;
    uint16_t log_position; // 0xFFFF none
    uint8_t auto_clock;
    char modem_name[VQXS_PANEL_NAME_SIZE + 1]; // ZT647 only; always terminated
} zt645_data_t;

static_assert(sizeof(zt645_data_t) <= VQXS_ZT645_DATA_SIZE,
              "the record fits the client table's size");

int vqxs_zt645_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size);

// The ZT643v3's record over the same struct (one interface, no pressure): version u32, serial
// u16, probe_absent (probe_absent_1), probe version u8, probe serial u16, calibration month u8
// and year u16, probe serial error, t, rh, dp, wv present, high resolution (bools), t (t1) i32,
// rh i16, dew point i32, water vapour i32, the t, rh, dp, wv alarms, panel time i32, then the
// reading's progress, flag, position and clock flag as the other panels.
#define VQXS_ZT643V3_DATA_SIZE 72
int vqxs_zt643v3_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                uint32_t *size);
int vqxs_zt647_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size);

typedef struct zt645_log_settings_t {
    uint16_t memory_size; // units of 256 bytes
    uint16_t interval;    // minutes, 0 = off
    uint16_t log_flags;
} zt645_log_settings_t;

typedef struct zt645_memory_read_t {
    uint8_t mode;   // 1
    uint8_t direct; // 1: the image is the answer; 0: into the server's database
    uint16_t position;
    uint16_t zero;
} zt645_memory_read_t;

typedef struct zt645_clock_t {
    uint32_t time;
} zt645_clock_t;

typedef struct zt645_pressure_t {
    uint16_t hpa;
} zt645_pressure_t;

int vqxs_zt645_log_settings_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                      uint32_t *size);
// The ZT643v3's logging settings (functions 7 / 8): memory size, interval, flags in that order.
int vqxs_zt643v3_log_settings_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                        uint32_t *size);
int vqxs_zt645_memory_read_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                     uint32_t *size);
int vqxs_zt645_clock_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size);
int vqxs_zt645_pressure_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                  uint32_t *size);

// One byte of the ZT645 and ZT647 settings: the automatic power-off time in seconds (ZT645
// 29 / 30, ZT647 33 / 34), the ZT645's external-device option (31 / 32: 0 modem, 1 printer,
// 2 none), the ZT647's battery byte (25 / 26) and its option byte read with 35 (0 modem on).
typedef struct zt645_byte_t {
    uint8_t value;
} zt645_byte_t;
int vqxs_zt645_byte_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size);

// The panel display (both models, 15 / 16): pressure in hPa (bool), temperature resolution
// (0 hundredths, 1 tenths, 2 automatic), third field (1 dew point, 0 pressure), fourth field
// (0 pressure unit, 1 dew point, 2 clock, 3 water vapour content); 4 bytes in that order.
typedef struct zt645_display_t {
    uint8_t pressure_hpa;
    uint8_t temp_resolution;
    uint8_t field3_mode;
    uint8_t field4_mode;
} zt645_display_t;
int vqxs_zt645_display_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                 uint32_t *size);

// The history shown on the panel (ZT645 33 / 34, ZT647 37 / 38): five flags, on the wire in the
// order automatic, pressure, RH, T1, T2 (5 bytes).
typedef struct zt645_history_t {
    uint8_t automatic;
    uint8_t show_t1;
    uint8_t show_t2;
    uint8_t show_rh;
    uint8_t show_pressure;
} zt645_history_t;
int vqxs_zt645_history_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                 uint32_t *size);

// The modem alarm thresholds (both models, 21 / 22): eight thresholds in tenths (low T1, high T1,
// low T2, high T2, low RH, high RH, low P, high P), four hystereses in tenths (T1, T2, RH, P),
// eight enable flags in the thresholds' order and the repeat time in units of 10 minutes; on
// the wire in that order (58 bytes).
typedef struct zt645_modem_alarm_t {
    int32_t threshold[8];
    int32_t hysteresis[4];
    uint8_t enabled[8];
    uint16_t repeat_time;
} zt645_modem_alarm_t;
int vqxs_zt645_modem_alarm_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                     uint32_t *size);

// The exceedance signalling (both models, 23 / 24): eight thresholds in tenths in the order of
// the modem alarm thresholds, eight enable flags and the signalling delay in minutes; on the
// wire in that order (42 bytes).
typedef struct zt645_alarm_t {
    int32_t threshold[8];
    uint8_t enabled[8];
    uint16_t signal_delay;
} zt645_alarm_t;
int vqxs_zt645_alarm_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                               uint32_t *size);

// The ZT647's power-failure signalling (27 / 28): on (byte), then the delay in minutes (u16);
// 3 bytes.
typedef struct zt647_power_alarm_t {
    uint8_t power_alarm_on;
    uint16_t power_alarm_delay;
} zt647_power_alarm_t;
int vqxs_zt647_power_alarm_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                     uint32_t *size);

// The modem PIN, write only (ZT645 25, ZT647 29): four decimal digits as a 32-bit number.
typedef struct zt645_pin_t {
    uint32_t pin;
} zt645_pin_t;
int vqxs_zt645_pin_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size);

// The PAP user and password of the modem's data connection, write only (ZT645 26, ZT647 30):
// two 16-byte texts, each ending inside its field, and a byte; 33 bytes on the wire.
#define VQXS_PANEL_PAP_TEXT 16
typedef struct zt645_pap_t {
    char user[VQXS_PANEL_PAP_TEXT];
    char password[VQXS_PANEL_PAP_TEXT];
    uint8_t flag;
} zt645_pap_t;
int vqxs_zt645_pap_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size);
