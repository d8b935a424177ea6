// The current-data records of the small instrument classes as engine and desktop client
// exchange them: the CO2 meter (CO2A), the air-velocity meter (MA500), the frequency inverter
// (ODE2, also the current data of the air-flow calibration stand), the pressure meter (PCC50),
// the PLANET camera's status record and the network camera's device information.
//
// Decoding is strict: a record cut short fails with the buffer's error and leaves the
// destination as it was. Pure: no allocation, no locks.
#pragma once

#include <cstdint>

#include "common/pbuf.h"
#include "camera/camera.h"
#include "instruments/planet_ica102.h"

#define VQXS_METER_RECORD_VERSION 1

// CO2A: the meter type's index (one byte on the wire) and the CO2 value in ppm (signed 16-bit
// on the wire).
typedef struct co2a_data_t {
    uint32_t meter_type;
    uint16_t co2;
    uint16_t pad;
} co2a_data_t;
static_assert(sizeof(co2a_data_t) == 8, "the CO2A record keeps its size");

// MA500: pressure (0.01 Pa), air speed (0.1 m/s), barometric pressure (0.01 bar).
typedef struct ma500_data_t {
    int32_t pressure;
    int32_t velocity;
    int32_t barometer;
} ma500_data_t;
static_assert(sizeof(ma500_data_t) == 12, "the MA500 record keeps its size");

// ODE2: the inverter's present frequency (0.1 Hz) and mode.
typedef struct ode2_data_t {
    int16_t frequency;
    uint8_t mode;
    uint8_t pad;
} ode2_data_t;
static_assert(sizeof(ode2_data_t) == 4, "the ODE2 record keeps its size");

// PCC50: pressure in 0.01 kPa.
typedef struct pcc50_data_t {
    uint16_t pressure;
} pcc50_data_t;
static_assert(sizeof(pcc50_data_t) == 2, "the PCC50 record keeps its size");

static_assert(sizeof(camera_info_t) == 104, "the camera's information record is sent whole");

// 2 bytes: type, CO2.
int vqxs_co2a_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size);
// 12 bytes.
int vqxs_ma500_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size);
// 3 bytes: frequency, mode.
int ode2_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size);
// 2 bytes.
int vqxs_pcc50_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size);
// 68 bytes: the status record's fields without the bytes that only align them.
int vqxs_planet_ica102_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                      uint32_t *size);
// The text displays' current data: one signed 16-bit value (always 0). 2 bytes.
int vqxs_display_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                uint32_t *size);
// 104 raw bytes.
int vqxs_camera_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size);
