// The current-data records of the small instrument classes (HERACELL240, WXT520, WSH, SR50A,
// GPS, SEMLDA, CS450) as engine and desktop client exchange them, version 1. Most are the driver's
// answer record as one raw block of its size; the WXT520 record is sent field by field.
// A decode fills the record only when every field was there, so a cut record changes nothing.
//
// Pure: no allocation, no locks.
#pragma once

#include <cstdint>

#include "common/pbuf.h"

#define VQXS_INSTRUMENT_RECORD_VERSION 1

#define VQXS_HERACELL240_DATA_SIZE 176
#define VQXS_WXT520_DATA_SIZE 48
#define VQXS_WSH_DATA_SIZE 40
#define VQXS_SR50A_DATA_SIZE 24
#define VQXS_GPS_DATA_SIZE 24
#define VQXS_SEMLDA_DATA_SIZE 1
#define VQXS_CS450_DATA_SIZE 28

// Raw blocks of the record's size: the HERACELL240 reading (176 bytes), the WSH reading (40),
// the SR50A measurement (24; the GPS fix, of the same size, goes through it too) and the SEMLDA
// byte (1).
int vqxs_heracell240_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                    uint32_t *size);
int vqxs_wsh_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size);
int vqxs_sr50a_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                              uint32_t *size);
int vqxs_semlda_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                               uint32_t *size);

// The WXT520 reading (wxt520_values_t), 41 bytes: wind speed, direction (its low 16 bits),
// temperature, humidity, pressure (16 bits each), rain amount and duration (32 bits each), rain
// intensity (16), hail amount and duration (32 each), hail intensity (16), then the valid bytes
// of speed, direction, temperature, humidity, pressure, rain amount, duration, intensity, hail
// amount, duration and intensity as booleans.
int vqxs_wxt520_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                               uint32_t *size);

// The CS450 reading (cs450_values_t), 21 bytes: serial number, immersion depth, relative depth,
// temperature (32 bits each), pressure (16), then the temperature, depth-and-pressure and
// serial valid bytes as booleans.
int vqxs_cs450_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                              uint32_t *size);
