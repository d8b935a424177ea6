// Small drivers of other makers' instruments, one file each: CO2 meter signal (co2a.cpp), flow
// meter with totaliser (flow.cpp), Aplisens PCC-50 pressure meter (pcc50.cpp), SEMLDA text
// receiver (semlda.cpp) and the Wind/Solar Hybrid controller (wsh.cpp). Each has request 1 only
// (other codes give 87), sets its line at open (the result ignored) and keeps only its channel
// and the few settings stated. Requests come one at a time (the comm group's access queue).
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/driver_object.h"
#include "common/driver_request.h"

#define INSTRUMENT_READ 1

// CO2A: the meter type's index (the class parameter names it) and the value in ppm; 0xFFFF
// for a type outside the list.
typedef struct co2a_values_t {
    uint32_t type;
    uint16_t value;
} co2a_values_t;
uint32_t co2a_type_index(const char *name); // 255 when not in the list
uint16_t co2a_convert(uint32_t type, uint16_t raw);

typedef struct flow_values_t {
    uint32_t zero;
    uint32_t flow;  // 0.001 l/min
    uint32_t total; // 0.001 l
} flow_values_t;

// PCC50: pressure in 0.01 kPa. The answer after the 0x13 marker: 0x10 and five digit bytes.
typedef struct pcc50_values_t {
    uint16_t pressure;
} pcc50_values_t;
// The digits (byte values 0..9, 0x20 counting 0) to the pressure: 0 or 13.
int pcc50_decode(const uint8_t digits[5], uint16_t *pressure);

// WSH: the request carries the configured power and voltage levels.
typedef struct wsh_request_t {
    uint32_t power_level;
    uint32_t voltage_level;
} wsh_request_t;
typedef struct wsh_values_t {
    uint8_t flags[9];
    uint8_t pad[3];
    uint32_t battery_voltage; // 0.01 V
    uint32_t wind_voltage;
    uint32_t pv_voltage;
    uint32_t wind_power; // 0.01 W
    uint32_t pv_power;
    uint16_t wind_current; // 0.1 A
    uint16_t pv_current;
    uint8_t byte26, byte27;
    uint8_t valid;
    uint8_t pad2;
} wsh_values_t;
static_assert(sizeof(wsh_values_t) == 40, "WSH record");
#define WSH_FRAME 42
// The 42-byte query frame.
void wsh_query_frame(uint8_t out[WSH_FRAME]);
// A 42-byte answer: 0 with the values filled, or 13 (sync or sum wrong).
int wsh_decode(const uint8_t answer[WSH_FRAME], const wsh_request_t *levels, wsh_values_t *out);

#define SEMLDA_TEXT 16

// The requests (records from common/driver_request.h): the read of each meter; the SEMLDA's
// sends a text, of which the first SEMLDA_TEXT characters (up to its end) go out.
using co2a_read_request = dev_request<INSTRUMENT_READ, dev_none, co2a_values_t>;
using flow_read_request = dev_request<INSTRUMENT_READ, dev_none, flow_values_t>;
using pcc50_read_request = dev_request<INSTRUMENT_READ, dev_none, pcc50_values_t>;
using semlda_send_request = dev_request<INSTRUMENT_READ, dev_at_least<char>>;
using wsh_read_request = dev_request<INSTRUMENT_READ, wsh_request_t, wsh_values_t>;

extern const dev_driver_t dev_co2a_driver;
extern const dev_driver_t dev_flow_driver;
extern const dev_driver_t dev_pcc50_driver;
extern const dev_driver_t dev_semlda_driver;
extern const dev_driver_t dev_wsh_driver;
