// The current-data record of the air-flow calibration stand (CAL_AERO) as engine and desktop
// client exchange it: the transmitter under calibration (its block, flow_records.h), the fan
// (the inverter's record), the ambient pressure and K factor, the reference velocities of the
// four flow modes with their error flags, the pressure variables' snapshots, the comparison
// points, the zero and flow references and the calibration entries.
//
// Wire form (record version v, packet-buffer fields, little-endian): i16 kind letter; bool
// transmitter error; bool fan error; u32 ambient pressure; i32 K factor; bool errors of modes 1,
// 2 and (v >= 2) 3; u32 references of modes 1, 2, (v >= 2) 3 and (v >= 4) 4; byte flow mode;
// u32 flow-mode counter; the variable blocks of the Pitot and orifice pressures (live, zero),
// (v >= 2) of the nozzle pressure (live, zero) and (v >= 3) of the static nozzle pressure; the
// point list; the zero and flow references; the transmitter block; the fan record; the
// calibration list.
//
// A variable block travels as its info string (at most 80 characters), bool valid, byte size
// and the value by the info string's first letter ('D', 'T', 's' i32; 'b' byte; 'c' signed byte;
// 'f' float; 'u' u32; 'w' i16; 'x' u16; any other letter `size` raw bytes). A list travels as
// u32 change counter, i16 count and the entries (point: u32 reference, u32 transmitter, i32
// difference, i32 uncertainty; reference entry: u32 reference, u32 raw, i32 temperature, bool
// valid, (v >= 2) i32 pressure); a counter other than the held one zeroes the held entries first.
//
// Decoding is strict and refuses what the record cannot hold: a value size above 4, a list
// count that is negative, above the list's capacity or above what the bytes left can carry.
// A refused or cut record leaves the destination as it was. Pure: no allocation, no locks.
#pragma once

#include <cstdint>

#include "common/pbuf.h"
#include "records/flow_records.h"
#include "records/meter_records.h"

#define VQXS_CAL_AERO_RECORD_VERSION 4
#define CAL_AERO_VAR_INFO 81
// Capacities of the lists: comparison points and calibration entries (the multi-point fit
// takes at most 49 points beside the zero entry).
#define CAL_AERO_POINTS_MAX 200
#define CAL_AERO_ENTRIES_MAX 100

// A snapshot of one server variable.
typedef struct cal_aero_var_t {
    uint8_t valid;
    uint8_t value[4]; // the value in the variable's own type, little-endian
    uint8_t attribute; // the variable's status byte
    uint8_t size;      // bytes of the value
    char info[CAL_AERO_VAR_INFO];
} cal_aero_var_t;

// A comparison point (0.01 m/s).
typedef struct cal_aero_point_t {
    uint32_t reference;
    uint32_t transmitter;
    int32_t difference; // transmitter minus reference
    int32_t uncertainty;
} cal_aero_point_t;

// A reference entry: the zero and flow references and the calibration list's entries.
typedef struct cal_aero_entry_t {
    uint32_t reference;  // 0.01 m/s
    uint32_t raw;        // transmitter's raw reading, 0.001 units
    int32_t temperature; // 0.1 °C
    int32_t pressure;    // Pa
    uint8_t valid;
} cal_aero_entry_t;

typedef struct cal_aero_points_t {
    uint32_t counter;
    uint16_t count;
    cal_aero_point_t items[CAL_AERO_POINTS_MAX];
} cal_aero_points_t;

typedef struct cal_aero_entries_t {
    uint32_t counter;
    uint16_t count;
    cal_aero_entry_t items[CAL_AERO_ENTRIES_MAX];
} cal_aero_entries_t;

// The flow modes: Pitot tube, orifice, nozzle, manual.
#define CAL_AERO_MODES 4

typedef struct cal_aero_data_t {
    uint8_t tx_error; // 1: transmitter missing, not communicating or not answering
    flow_block_t tx;
    uint8_t fan_error; // 1: fan missing, not communicating or not answering
    ode2_data_t fan;
    uint32_t pressure; // ambient, Pa
    int32_t kfactor;   // x 100
    uint32_t reference[CAL_AERO_MODES]; // 0.01 m/s
    uint8_t error[3];                   // modes 1 to 3
    uint8_t flow_mode;                  // 1..4
    uint32_t mode_counter;
    cal_aero_var_t pitot, pitot_zero, orifice, orifice_zero, nozzle, nozzle_zero, nozzle_static;
    cal_aero_points_t points;
    cal_aero_entry_t zero_ref, flow_ref;
    int16_t kind; // 'F' ZT702SER, 'W' ZT548SER, 'd' ZT704SER, 0 otherwise
    cal_aero_entries_t entries;
} cal_aero_data_t;

// One variable block alone (the fuzz target and the tests reach it).
int cal_aero_var_serialize(pbuf_t *pb, int mode, cal_aero_var_t *var, uint32_t *size);
int vqxs_cal_aero_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                 uint32_t *size);
