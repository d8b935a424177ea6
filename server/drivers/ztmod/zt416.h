// The ZT416 sensor module driver: eight sensor inputs presented as input registers over Modbus
// RTU, each turned into the K480 reading of the sensor model it corresponds to; every input's
// last reading is served to other devices through the sub-channel (sub-address: the bare input
// number, device:<module>/4).
#pragma once

#include "common/driver_object.h"
#include "common/driver_request.h"
#include "ztmod/module_channels.h"

#define ZT416_INPUTS 8
#define ZT416_MODEL 0x0416

#define ZT416_REQ_IDENTIFY 1  // - / zt416_identity_t*
#define ZT416_REQ_INPUT 2     // uint8_t* index 0..7 (another: 87) / zt416_input_t*
#define ZT416_REQ_GET_MODES 3 // - / zt416_modes_t*
#define ZT416_REQ_SET_MODES 4 // zt416_modes_t* / -

typedef struct zt416_input_t {
    uint8_t code;  // 0: no sensor
    uint8_t on_off;
    uint8_t on_off_state;
    uint8_t spare;
    k480_data_t reading;
} zt416_input_t;

typedef struct zt416_identity_t {
    uint16_t model;
    uint8_t bytes[4]; // low of 43, high of 42, low of 42, high of 1
    uint8_t byte;     // low of 1
    uint8_t spare;
    uint16_t word;    // input register 2
} zt416_identity_t;

typedef struct zt416_modes_t {
    uint8_t mode[2]; // holding registers 6 and 7 (255: leave alone when writing)
} zt416_modes_t;

struct zt416_ctx_t : ztmod_module_t {
    void *modbus = nullptr;
    uint8_t present[ZT416_INPUTS] = {};      // under the mutex
    zt416_input_t inputs[ZT416_INPUTS] = {}; // under the mutex
};

// The requests as kinds (common/driver_request.h); another code, or records of other sizes, is
// 87 before the module is asked.
using zt416_identify_request = dev_request<ZT416_REQ_IDENTIFY, dev_none, zt416_identity_t>;
using zt416_input_request = dev_request<ZT416_REQ_INPUT, uint8_t, zt416_input_t>;
using zt416_get_modes_request = dev_request<ZT416_REQ_GET_MODES, dev_none, zt416_modes_t>;
using zt416_set_modes_request = dev_request<ZT416_REQ_SET_MODES, zt416_modes_t>;

extern const dev_driver_t dev_zt416_driver;

// The reading of one input: registers B+1 (flags F), B+2 (serial), B+4 (type), G (B+10, for
// the types that have it) and the float registers from B+40 (count of them given). 13 when the
// type needs more float registers.
int zt416_decode_input(uint8_t code, uint16_t f, uint16_t serial, uint16_t type, uint16_t g,
                       const uint16_t *floats, size_t count, zt416_input_t *out);
// Float registers a sensor type needs from B+40 on, and whether it reads G.
size_t zt416_float_registers(uint16_t type);
bool zt416_reads_g(uint16_t type);
