// The current-data records of the small instrument classes (HERACELL240, WXT520, WSH, SR50A,
// GPS, SEMLDA, CS450, I7188E, ADAM4017, MPP04, FLOW) as engine and desktop client exchange them,
// version 1, and the records of the I7188E's commands. Most are the driver's answer record as one
// raw block of its size; the others are sent field by field.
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
#define VQXS_I7188E_DATA_SIZE 89
#define VQXS_ADAM4017_DATA_SIZE 128
#define VQXS_MPP04_DATA_SIZE 36
#define VQXS_FLOW_DATA_SIZE 12
#define VQXS_ADAM4017_CHANNELS 8
#define VQXS_MPP04_FLOATS 7

// The I7188E's identification, the driver's 89-byte answer: the module's version text (up to
// ']'), its 6-byte name and its system version text (up to ')'), each NUL-terminated.
typedef struct vqxs_i7188e_info_t {
    char version[41];
    char name[7];
    char os_version[41];
} vqxs_i7188e_info_t;

// The I7188E's network settings (command 8): MAC address, then the IPv4 address, mask and
// gateway, each in network byte order (all zero where the module does not tell them).
typedef struct vqxs_i7188e_net_t {
    uint8_t mac[6];
    uint8_t pad[2];
    uint8_t ip[4];
    uint8_t netmask[4];
    uint8_t gateway[4];
} vqxs_i7188e_net_t;

// One port's serial settings (commands 4, 5, 6): port 1 to 4, baud rate, data-bits code (5 to 8
// bits as 0 to 3), parity code (none 0, even 1, odd 2), stop-bits code (1 bit 0, 2 bits 1). The
// layout of the driver's i7188e_port_settings_t.
typedef struct vqxs_i7188e_port_t {
    uint32_t port;
    uint32_t baud;
    uint32_t data_bits;
    uint32_t parity;
    uint32_t stop_bits;
    uint32_t flow; // not sent: 0
} vqxs_i7188e_port_t;

// One ADAM4017 input: enabled (bit of the enable register), range code (low byte of its range
// register), the reading in the range's unit and the value after the channel's calibration line.
typedef struct vqxs_adam4017_channel_t {
    uint8_t enabled;
    uint8_t range;
    float raw;
    float value;
    uint8_t calibrated;
} vqxs_adam4017_channel_t;

typedef struct vqxs_adam4017_data_t {
    vqxs_adam4017_channel_t channels[VQXS_ADAM4017_CHANNELS];
} vqxs_adam4017_data_t;

// The MPP04 reading: seven floats (input registers 0-13; the first is the flow Q in m3/h), input
// register 1000 and holding registers 1001 and 1002.
typedef struct vqxs_mpp04_data_t {
    float values[VQXS_MPP04_FLOATS];
    uint16_t input_1000;
    uint16_t holding[2];
} vqxs_mpp04_data_t;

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

// The I7188E identification (vqxs_i7188e_info_t): the name, the version and the system version as
// strings (u32 length with the NUL, then the bytes); a string longer than its field is refused.
int vqxs_i7188e_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                               uint32_t *size);
// The I7188E network settings (vqxs_i7188e_net_t), 18 raw bytes: MAC, IP, mask, gateway.
int vqxs_i7188e_net_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                              uint32_t *size);
// The port number alone (command 4's input, a uint32_t).
int vqxs_i7188e_port_number_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                      uint32_t *size);
// A port's settings (vqxs_i7188e_port_t), five 32-bit numbers: port, baud rate, data-bits,
// parity and stop-bits codes.
int vqxs_i7188e_port_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                               uint32_t *size);

// The ADAM4017 reading (vqxs_adam4017_data_t), 8 channels of 11 bytes, no count: enabled (bool),
// range code (byte), raw reading and value (floats), calibrated (bool).
int vqxs_adam4017_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                 uint32_t *size);
// The MPP04 reading (vqxs_mpp04_data_t), 34 bytes: the seven floats, then the three 16-bit
// registers.
int vqxs_mpp04_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                              uint32_t *size);
// The FLOW reading (the driver's flow_values_t), 9 bytes: the driver's zero word as one byte,
// the flow (0.001 l/min) and the total (0.001 l) as 32-bit numbers.
int vqxs_flow_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size);

// --- GSM modem family: the desktop client's request kinds ---
// The I7188E's identification (function 2) and network settings (function 8) as the client
// reads them, with the codecs of their records.
#include "records/device_settings.h"

#define VQXS_I7188E_FUNC_INFO 2
#define VQXS_I7188E_FUNC_NET 8
using vqxs_i7188e_info_function = dev_request<VQXS_I7188E_FUNC_INFO, dev_none, vqxs_i7188e_info_t>;
using vqxs_i7188e_net_function = dev_request<VQXS_I7188E_FUNC_NET, dev_none, vqxs_i7188e_net_t>;
template <> struct vqxs_device_record_codec<vqxs_i7188e_info_t> {
    static constexpr auto codec = &vqxs_i7188e_data_serialize;
};
template <> struct vqxs_device_record_codec<vqxs_i7188e_net_t> {
    static constexpr auto codec = &vqxs_i7188e_net_serialize;
};
