// The records of the ZT643 and ZT674 panel recorders that engine and desktop client exchange: one
// current-data record for both models and the records of their device functions.
//
// Current data (wire form, packet-buffer fields, little-endian), the head first as the
// information dialogs show it: firmware version u16 in hundredths, memory size u16 in
// measurement points, the no-probe flag and the panel's nine further status flags (bytes, in the
// panel's order), the probe version u8, probe serial u16, calibration month u8 and year u16;
// then the measurements: the temperature, humidity, dew point and water vapour absent flags
// (bools), on the ZT643 the high-resolution flag (bool), temperature i32 (ZT643 hundredths, ZT674
// tenths of a degree), humidity u16 (tenths of a per cent), dew point i32 (tenths of a degree),
// water vapour i32 (ppm), panel time i32 (server time of the panel's clock), memory use i16
// (tenths of a per cent, -1 when not known); on the ZT674 its regulation state (compressor mode,
// dehumidifying, cooling, heating, humidifying bools); last the automatic logging-memory
// reading's progress u8 (0-100, 255 none), its flag (bool), the logging-memory position u16
// (0xFFFF none) and the automatic clock synchronisation flag (bool). Every field is named once
// and both sides read named fields only.
//
// Device-function records: the memory read (function 5) mode byte 1, on the ZT674 a direct byte
// (1: the image answers, 0: into the server's database), the start position u16, a u16 0 and a
// u32 the client leaves unset (ZT643 9 bytes, ZT674 10 bytes); the logging interval (7 / 8) a
// u16 of minutes (0 off); the ZT674's control thresholds (11 / 12, 24 bytes): the operating
// mode byte, a spare byte, then the heater on and off, cooler on and off, compressor and valve
// hystereses and the stabilised temperature (i16 tenths of a degree), and the humidifier off
// and on and dehumidifier off and on humidities (u16 tenths of a per cent). The clock (6) is
// the panels' clock record (records/panel_records.h).
//
// Pure: no locks, no ownership.
#pragma once

#include <cstdint>

#include "common/pbuf.h"

#define VQXS_ZT643_RECORD_VERSION 1
// The client table's sizes of the two models' records.
#define VQXS_ZT643_DATA_SIZE 56
#define VQXS_ZT674_DATA_SIZE 64
#define VQXS_ZT643_STATUS_FLAGS 9
#define VQXS_ZT643_NO_MEMORY_USE (-1)

typedef struct zt643_data_t {
    // (Grouped by size in memory; the wire order is the one above.)
    int32_t t;         // ZT643 hundredths, ZT674 tenths of a degree
    int32_t dew_point; // tenths of a degree
    int32_t water_vapour;
    int32_t panel_time;
    uint16_t version;     // firmware x 100
    uint16_t memory_size; // measurement points
    uint16_t probe_serial;
    uint16_t calibration_year;
    uint16_t rh;           // tenths of a per cent
    int16_t memory_use;    // tenths of a per cent, -1 not known
    uint16_t log_position; // 0xFFFF none
    uint8_t no_probe;
    uint8_t status_flags[VQXS_ZT643_STATUS_FLAGS]; // the panel's further status flags
    uint8_t probe_version;
    uint8_t calibration_month;
    uint8_t t_absent, rh_absent, dp_absent, wv_absent;
    uint8_t t_hi_res; // ZT643: the temperature read with its hundredths
    // The ZT674's regulation state.
    uint8_t compressor_mode, dehumidify_on, cool_on, heat_on, humidify_on;
    // The server's automatic reading.
    uint8_t read_progress; // 0-100, 255 when no read runs
    uint8_t auto_read;
    uint8_t auto_clock;
} zt643_data_t;

static_assert(sizeof(zt643_data_t) <= VQXS_ZT643_DATA_SIZE,
              "the record fits the client table's size");

int vqxs_zt643_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size);
int vqxs_zt674_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size);

typedef struct zt643_memory_read_t {
    uint8_t mode;   // 1
    uint8_t direct; // ZT674: 1 the image is the answer, 0 into the server's database
    uint16_t position;
    uint16_t zero;
    uint32_t unset; // left unset by the client, not used
} zt643_memory_read_t;
int vqxs_zt643_memory_read_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                     uint32_t *size);
int vqxs_zt674_memory_read_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                     uint32_t *size);

typedef struct zt643_interval_t {
    uint16_t minutes; // 0: recording off
} zt643_interval_t;
int vqxs_zt643_interval_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                  uint32_t *size);

#define VQXS_ZT674_TEMPERATURES 7
#define VQXS_ZT674_HUMIDITIES 4
typedef struct zt674_control_t {
    uint8_t mode; // 0-2
    // Heater on, heater off, cooler on, cooler off, compressor hysteresis, valve hysteresis,
    // stabilised temperature.
    int16_t temperature[VQXS_ZT674_TEMPERATURES];
    // Humidifier off, humidifier on, dehumidifier off, dehumidifier on.
    uint16_t humidity[VQXS_ZT674_HUMIDITIES];
} zt674_control_t;
int vqxs_zt674_control_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                 uint32_t *size);
