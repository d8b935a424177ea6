// The current-data records of the air-flow probe (ZT548SER) and transmitters (ZT702SER,
// ZT704SER) as engine and desktop client exchange them, and their shared transmitter block: the
// poll record of the two-letter drivers (flow_data_t) up to its `complete` flag. The air-flow
// calibration stand carries the same block in its own record.
//
// Wire form of the block (packet-buffer fields, little-endian), in this order: id_number,
// cal_year, cal_month, temperature2, temperature1, air_flow, air_flow_valid, voltage, the flags
// voltage_valid, factor_valid, table_read, extended_form and table_supported, the mode's low
// byte, counter, status flags 2, 4, 1, 0, 3 and (version 2) 5, the 4 version bytes, the
// calibration factor (status_flag, value_a, letter, cal_year, cal_month, factor1, factor2,
// factor3, probe_number, (version 2) value_b, extended, factor4, has_factor4; zeroed before it
// is decoded), the calibration table as its 104-byte layout (value_a, letter, a spare byte,
// y[12], x[12], count, twelve, status_flag, valid) and complete. The ZT548SER record adds the
// protocol version; the ZT702SER one the protocol version, the two dates (u16 year, byte month)
// and the RR value (float).
//
// Decoding is strict: a record cut short fails with the buffer's error and leaves the
// destination as it was. Pure: no allocation, no locks.
#pragma once

#include <cstdint>

#include "common/pbuf.h"
#include "flow/flow.h"
#include "flow/transmitter.h"

#define VQXS_FLOW_RECORD_VERSION 2
#define VQXS_ZT548SER_DATA_SIZE 184
#define VQXS_ZT702SER_DATA_SIZE 196
#define VQXS_FLOW_BLOCK_SIZE 180
#define VQXS_FLOW_TABLE_SIZE 104

// The transmitter block: flow_data_t's fields up to `complete`.
typedef struct flow_block_t {
    uint16_t id_number;
    uint8_t cal_year;
    uint8_t cal_month;
    int16_t temperature1; // 0.1 °C
    int16_t temperature2;
    uint16_t air_flow; // 0.01 m/s
    uint8_t air_flow_valid;
    uint16_t voltage; // the raw reading, 0.001 units
    uint8_t voltage_valid;
    uint8_t factor_valid;
    uint8_t table_read;
    uint8_t extended_form;
    uint8_t table_supported;
    uint32_t mode;
    uint32_t counter;
    uint8_t version[4];
    flow_cal_factor_t cal_factor;
    flow_cal_table_t cal_table;
    uint8_t status[6];
    uint8_t complete;
} flow_block_t;
static_assert(sizeof(flow_block_t) == VQXS_FLOW_BLOCK_SIZE, "the transmitter block keeps its size");

typedef struct zt548ser_data_t {
    flow_block_t block;
    uint16_t protocol;
} zt548ser_data_t;
static_assert(sizeof(zt548ser_data_t) == VQXS_ZT548SER_DATA_SIZE, "the ZT548SER record keeps its size");

// Also the ZT704SER's record.
typedef struct zt702ser_data_t {
    flow_block_t block;
    uint16_t protocol;
    flow_date_t dates[2];
    float rr_value;
} zt702ser_data_t;
static_assert(sizeof(zt702ser_data_t) == VQXS_ZT702SER_DATA_SIZE, "the ZT702SER record keeps its size");

// The block of a poll record.
void flow_block_from_data(const flow_data_t *data, flow_block_t *block);

// The block's fields in one of the buffer's modes (for the records that carry it).
int flow_block_serialize(pbuf_t *pb, int mode, flow_block_t *block, int32_t version,
                         uint32_t *size);
// A calibration table (flow_cal_table_t) as its 104-byte layout; the raw settings block the
// calibration stand writes into a transmitter.
int flow_table_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size);
int vqxs_zt548ser_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                 uint32_t *size);
int vqxs_zt702ser_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                 uint32_t *size);

// The ZT702SER and ZT704SER service records (the byte layout of the client's raw blocks,
// little-endian, spare bytes 0):
// - calibration memory (functions 5 / 6; 96 bytes with 4 table points, 128 with 12): checksum
//   u16 at 0, serial number u16 at 2, temperature and flow calibration year - 2000 and month
//   (bytes 4-7), flags u16 at 8, TempCalFlow, b_Flow, a_Flow, a_R1, OPT2, KPT2 (floats from 12),
//   OPT1 and its mark (36 / 40), KPT1 and its mark (44 / 48), the 32-bit word and its mark
//   (52 / 56), version character (57), subversion character and mark (58 / 59), n_Flow and its
//   mark (60 / 64), Flow_10V and its mark (66 / 68), Pressure_Cal and its mark (70 / 72), the n
//   points Vm at 74 and Vw at 74 + 2n, the points-present mark (74 + 4n), the header byte
//   (75 + 4n) and the checksum-valid mark (76 + 4n);
// - service record (functions 2 / 3; 112 / 144 bytes): serial number u16 at 0, a_R1 float at 4,
//   Flow_10V u16 at 8 and its to-be-written flag at 10, the four version bytes at 11-14, the
//   calibration memory at 16;
// - service settings (function 4; 6 bytes): the status flags in the order flow error, flow on,
//   calibration error, power error, temperature error, valid.
#define VQXS_ZT702SER_CALIBRATION_SIZE 96
#define VQXS_ZT704SER_CALIBRATION_SIZE 128
int vqxs_zt702ser_calibration_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                        uint32_t *size);
int vqxs_zt704ser_calibration_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                        uint32_t *size);
int vqxs_zt702ser_service_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                    uint32_t *size);
int vqxs_zt704ser_service_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                    uint32_t *size);
int vqxs_flow_service_settings_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                         uint32_t *size);

// ---- ZT702SER and ZT704SER service functions as request kinds (the desktop client's) ----
#include "records/device_settings.h"

using zt702ser_service_read_function = dev_request<2, dev_none, zt702ser_service_t>;
using zt702ser_service_write_function = dev_request<3, zt702ser_service_t>;
using zt704ser_service_read_function = dev_request<2, dev_none, zt704ser_service_t>;
using zt704ser_service_write_function = dev_request<3, zt704ser_service_t>;
using flow_service_settings_function = dev_request<4, zt702ser_status_t>;
using zt702ser_calibration_read_function = dev_request<5, dev_none, zt702ser_memory_t>;
using zt704ser_calibration_read_function = dev_request<5, dev_none, zt704ser_memory_t>;
template <> struct vqxs_device_record_codec<zt702ser_service_t> {
    static constexpr auto codec = &vqxs_zt702ser_service_serialize;
};
template <> struct vqxs_device_record_codec<zt704ser_service_t> {
    static constexpr auto codec = &vqxs_zt704ser_service_serialize;
};
template <> struct vqxs_device_record_codec<zt702ser_status_t> {
    static constexpr auto codec = &vqxs_flow_service_settings_serialize;
};
template <> struct vqxs_device_record_codec<zt702ser_memory_t> {
    static constexpr auto codec = &vqxs_zt702ser_calibration_serialize;
};
template <> struct vqxs_device_record_codec<zt704ser_memory_t> {
    static constexpr auto codec = &vqxs_zt704ser_calibration_serialize;
};
