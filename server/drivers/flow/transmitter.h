// The ZT702 and ZT704 air-flow transmitters on the two-letter protocol (flow.h), one
// implementation for both drivers: a poll through the value cache (status flags, serial number,
// RR value, dates, temperatures, calibration factor and table, air flow or voltage, version),
// the calibration memory (48, 64 or 96 bytes under a CRC-16) read, written byte by byte and
// given its checksum, the service data, the settings bit, and the calibration factor and table
// written and verified. The drivers' differences are the rows of flow_tx_model_t.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/driver_object.h"
#include "common/driver_request.h"
#include "flow/flow.h"

// Request codes of both drivers.
enum : uint32_t {
    FLOW_TX_REQ_POLL = 1,          // param1 uint8_t* stale values allowed (or NULL), param2 flow_data_t
    FLOW_TX_REQ_SERVICE_READ = 2,  // param2 zt702ser_service_t / zt704ser_service_t
    FLOW_TX_REQ_SERVICE_WRITE = 3, // param1 the same
    FLOW_TX_REQ_SETTINGS = 4,      // param1 zt702ser_status_t (flow_active)
    FLOW_TX_REQ_MEMORY_READ = 5,   // param2 zt702ser_memory_t / zt704ser_memory_t
    FLOW_TX_REQ_MEMORY_WRITE = 6,  // param1 the same
    FLOW_TX_REQ_CHECKSUM_WRITE = 7,
    FLOW_TX_REQ_MODE = 8,          // param1 flow_mode_t
    FLOW_TX_REQ_CAL_FACTOR = 9,    // param2 flow_cal_factor_t
    FLOW_TX_REQ_WRITE_FACTOR = 10, // param1 flow_cal_factor_t, param2 flow_write_status_t
    FLOW_TX_REQ_WRITE_TABLE = 11,  // param1 flow_cal_table_t, param2 flow_write_status_t
};

// Status flags from ST; also the record of the settings write.
typedef struct zt702ser_status_t {
    uint8_t power_error;
    uint8_t calibration_error;
    uint8_t flow_error;
    uint8_t temperature_error;
    uint8_t flow_active; // status bit 15 clear
    uint8_t valid;
} zt702ser_status_t;

typedef struct zt702ser_dates_t {
    uint16_t year1; // full year
    uint8_t month1;
    uint16_t year2;
    uint8_t month2;
} zt702ser_dates_t;

// The decoded calibration memory; POINTS is 4 for the ZT702, 12 for the ZT704.
template <unsigned POINTS> struct flow_memory_t {
    uint16_t checksum;
    uint16_t serial_number;
    uint8_t temp_cal_year; // minus 2000
    uint8_t temp_cal_month;
    uint8_t flow_cal_year;
    uint8_t flow_cal_month;
    uint16_t flags;
    float TempCalFlow; // degrees Celsius
    float b_Flow;
    float a_Flow;
    float a_R1;
    float OPT2;
    float KPT2;
    float OPT1; // protocol versions below 20
    uint8_t has_OPT1;
    float KPT1; // protocol versions below 20
    uint8_t has_KPT1;
    uint32_t raw_word; // protocol versions below 20, carried unchanged
    uint8_t has_raw_word;
    char version_letter;
    char subversion_letter; // protocol 20 and up
    uint8_t has_subversion;
    float n_Flow; // protocol 20 and up
    uint8_t has_n_Flow;
    uint16_t Flow_10V; // hundredths of m/s, protocol 20 and up
    uint8_t has_Flow_10V;
    uint16_t Pressure_Cal; // tenths of hPa, protocol 20 and up
    uint8_t has_Pressure_Cal;
    uint16_t Vm[POINTS]; // table points, hundredths
    uint16_t Vw[POINTS];
    uint8_t table_present;
    uint8_t header;
    uint8_t checksum_ok;
};
typedef flow_memory_t<4> zt702ser_memory_t;
typedef flow_memory_t<12> zt704ser_memory_t;

template <unsigned POINTS> struct flow_service_t {
    uint16_t serial_number;
    float a_R1;
    uint16_t Flow_10V;
    uint8_t has_Flow_10V;
    uint8_t version[4]; // model letter, version number, second letter, second letter present
    flow_memory_t<POINTS> memory;
};
typedef flow_service_t<4> zt702ser_service_t;
typedef flow_service_t<12> zt704ser_service_t;

// One driver's row.
typedef struct flow_tx_model_t {
    const char *name;
    const flow_variant_t *variant;
    bool zt704; // 96-byte memory, 12-point table, always the newest forms
} flow_tx_model_t;

extern const flow_tx_model_t zt702ser_model;
extern const flow_tx_model_t zt704ser_model;

// The calibration memory's size in bytes: 96 on the ZT704, on the ZT702 64 from the protocol
// version that keeps the table, else 48.
unsigned flow_tx_memory_size(bool zt704, uint16_t protocol);
// A memory record of either table size as the wide (12-point) record the encoder takes.
template <unsigned P> void flow_memory_widen(const flow_memory_t<P> &in, zt704ser_memory_t *out) {
    static_assert(P <= 12);
    *out = zt704ser_memory_t{};
    memcpy(out, &in, offsetof(flow_memory_t<P>, Vm));
    memcpy(out->Vm, in.Vm, sizeof in.Vm);
    memcpy(out->Vw, in.Vw, sizeof in.Vw);
    out->table_present = in.table_present;
    out->header = in.header;
    out->checksum_ok = in.checksum_ok;
}

// The calibration memory's checksum: CRC-16/MODBUS of the bytes in increasing address order.
uint16_t flow_memory_crc(const uint8_t *bytes, size_t length);

// Decodes an M0 answer of a memory of n bytes (48, 64 or 96) under the given protocol version
// (the variant fields below 20, the table from 21 or when the memory is 96 bytes).
void flow_memory_decode(const char *answer, unsigned n, uint16_t protocol,
                        zt704ser_memory_t *out);
// Decoders of the ST (12 bytes), DR (16) and RR (16) answers.
void flow_tx_decode_status(const char *answer, zt702ser_status_t *out);
void flow_tx_decode_dates(const char *answer, zt702ser_dates_t *out);
float flow_tx_decode_rr(const char *answer);
// Lays the record out as the memory's n bytes (header 0xCC, unused bytes 0).
void flow_memory_encode(const zt704ser_memory_t *record, unsigned n, uint16_t protocol,
                        uint8_t *bytes);

// A cached reading: known, and the tick at which it was read.
typedef struct flow_cached_t {
    bool known = false;
    uint64_t at = 0;
} flow_cached_t;

// The drivers' context (the descriptors are zt702ser.cpp and zt704ser.cpp).
typedef struct flow_tx_ctx_t {
    const flow_tx_model_t *model = nullptr;
    flow_link_t link;
    uint8_t mode = 1;
    uint32_t counter = 1;
    // Value cache.
    zt702ser_status_t status{};
    flow_cached_t status_c;
    uint16_t serial = 0;
    flow_cached_t serial_c;
    float rr = 0;
    flow_cached_t rr_c;
    uint16_t air_flow = 0, voltage = 0;
    flow_cached_t air_flow_c, voltage_c;
    int16_t temperature1 = 0, temperature2 = 0;
    flow_cached_t temp_c;
    bool protocol_known = false;
    uint8_t version[4] = {};
    bool version_known = false;
    zt702ser_dates_t dates{};
    bool dates_known = false;
    flow_cal_factor_t factor{};
    bool factor_known = false;
    uint8_t cal_year = 0, cal_month = 0;
    flow_cal_table_t table{};
    bool table_known = false;
    // Kept across cache resets: the protocol version of the last VS answer (0 before one), the
    // last serial number seen, and whether a VS answer came since open or the last change of
    // serial number (the memory layout depends on it).
    uint16_t protocol = 0;
    uint16_t last_serial = 0;
    bool serial_seen = false;
    bool protocol_current = false;
} flow_tx_ctx_t;

// The requests as kinds (common/driver_request.h); another code, or records of other sizes, is
// 87 before the transmitter is asked (a ZT702's service or memory record is not a ZT704's). The
// poll's stale-values flag may be left out (as 0).
using flow_tx_poll_request = dev_request<FLOW_TX_REQ_POLL, dev_optional<uint8_t>, flow_data_t>;
template <unsigned P>
using flow_tx_service_read_request =
    dev_request<FLOW_TX_REQ_SERVICE_READ, dev_none, flow_service_t<P>>;
template <unsigned P>
using flow_tx_service_write_request = dev_request<FLOW_TX_REQ_SERVICE_WRITE, flow_service_t<P>>;
using flow_tx_settings_request = dev_request<FLOW_TX_REQ_SETTINGS, zt702ser_status_t>;
template <unsigned P>
using flow_tx_memory_read_request =
    dev_request<FLOW_TX_REQ_MEMORY_READ, dev_none, flow_memory_t<P>>;
template <unsigned P>
using flow_tx_memory_write_request = dev_request<FLOW_TX_REQ_MEMORY_WRITE, flow_memory_t<P>>;
using flow_tx_checksum_write_request = dev_request<FLOW_TX_REQ_CHECKSUM_WRITE>;
using flow_tx_mode_request = dev_request<FLOW_TX_REQ_MODE, flow_mode_t>;
using flow_tx_cal_factor_request = dev_request<FLOW_TX_REQ_CAL_FACTOR, dev_none, flow_cal_factor_t>;
using flow_tx_write_factor_request =
    dev_request<FLOW_TX_REQ_WRITE_FACTOR, flow_cal_factor_t, flow_write_status_t>;
using flow_tx_write_table_request =
    dev_request<FLOW_TX_REQ_WRITE_TABLE, flow_cal_table_t, flow_write_status_t>;

int flow_tx_init(flow_tx_ctx_t *ctx);
int flow_tx_open(flow_tx_ctx_t *ctx, const flow_tx_model_t *model, const dev_driver_open_t *open);
int flow_tx_call(flow_tx_ctx_t *ctx, dev_driver_request_t *request);
// One byte of the calibration memory (M2): 0x20000002 without traffic for an address beyond
// the memory (47 or 63 on the ZT702 by its protocol version, 95 on the ZT704), else the query's
// result.
int flow_tx_write_byte(flow_tx_ctx_t *ctx, unsigned address, uint8_t byte);

extern const dev_driver_t dev_zt702ser_driver;
extern const dev_driver_t dev_zt704ser_driver;
