// The current-data record of the ZT647GPRS recorder (type keyword "ZT647GPRS", type 64) that
// engine and clients exchange, and the decode of the frames the recorder sends to the GPRS
// server.
//
// The record (76 bytes in memory, version 1) is coded field by field in its order: read_time
// (int32, arrival of the last frame), panel_serial (uint16), modem_name (15 bytes), the probe
// and battery flags, probe_serial (uint16), six alarm flags, the six values (int32: t1, t2 in
// tenths of °C, rh, pressure in tenths of hPa, dew point, water vapour) and their six present
// flags: 62 bytes on the wire.
//
// The frame's layout beyond its markers (byte 0 = 2, bytes 7 and 8 = 7) and the serial number
// at bytes 9-10 (big-endian), and its own checksum, are not known here: the decode fills
// read_time and panel_serial and leaves every other field, present flags included, 0, until
// the layout is given.
//
// Pure: no locks, no ownership.
#pragma once

#include <cstdint>

#include "common/pbuf.h"

#define VQXS_ZT647GPRS_RECORD_VERSION 1
#define VQXS_ZT647GPRS_RECORD_SIZE 76
#define VQXS_ZT647GPRS_WIRE_SIZE 62

typedef struct vqxs_zt647gprs_data_t {
    int32_t read_time;
    uint16_t panel_serial;
    char modem_name[15];
    uint8_t probe_1_present, probe_2_present, on_battery;
    uint16_t probe_serial;
    uint8_t t1_alarm, rh_alarm, dp_alarm, wv_alarm, pressure_alarm, t2_alarm;
    int32_t t1, t2, rh, pressure, dew_point, water_vapour;
    uint8_t t1_present, t2_present, dp_present, rh_present, wv_present, pressure_present;
    uint8_t reserved[14]; // the record's full size; not on the wire
} vqxs_zt647gprs_data_t;

int vqxs_zt647gprs_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                  uint32_t *size);

// One frame as the GPRS server passed it (its length and markers already checked there, again
// here: 0x20000002 for a frame shorter than 54 or longer than 511 bytes or with wrong markers)
// into *out, cleared first, with its arrival time.
int vqxs_zt647gprs_frame_decode(const uint8_t *frame, uint32_t length, int32_t arrival,
                                vqxs_zt647gprs_data_t *out);
