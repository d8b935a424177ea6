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

// ODE2 settings as the desktop client sends them: the speed limit (function 1000: the value in
// tenths, 16-bit, then the mode byte, 0 to leave the mode) and the mode (function 2: the mode
// byte alone).
#define VQXS_ODE2_FUNC_MODE 2
#define VQXS_ODE2_FUNC_SPEED_LIMIT 1000
typedef struct ode2_setting_t {
    uint16_t speed;
    uint8_t mode;
    uint8_t pad;
} ode2_setting_t;
static_assert(sizeof(ode2_setting_t) == 4, "the ODE2 setting keeps its size");

// 2 bytes: type, CO2.
int vqxs_co2a_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size);
// 12 bytes.
int vqxs_ma500_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size);
// 3 bytes: frequency, mode.
int ode2_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size);
// 3 bytes: speed limit, mode.
int vqxs_ode2_speed_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size);
// 1 byte: the mode.
int vqxs_ode2_mode_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size);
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

// --- Single-view devices: the ZT140 and ZT145 display boards' settings as the desktop client
// reads (function 1002) and writes (function 1001) them ---
// The displayed items' texts (at most 255 characters each); the ZT145's also its variable change
// period (s) and display brightness. Wire form: ZT145 only: the period (u16) and the brightness
// (byte); then the item count (u16) and each text as a packet-buffer string. Encoding cuts a text
// to 255 characters; decoding replaces the list, refuses a count that the bytes left cannot
// carry or a text longer than 255 characters (13, the list then empty) and answers 8 when the
// list cannot be allocated.
#include <string>
#include <vector>

#include "records/device_settings.h"

#define VQXS_DISPLAY_BOARD_TEXT_MAX 255
#define VQXS_DISPLAY_BOARD_FUNC_WRITE 1001
#define VQXS_DISPLAY_BOARD_FUNC_READ 1002

typedef struct vqxs_zt140_settings_t {
    std::vector<std::string> items;
} vqxs_zt140_settings_t;

typedef struct vqxs_zt145_settings_t {
    uint16_t period;
    uint8_t brightness;
    std::vector<std::string> items;
} vqxs_zt145_settings_t;

int vqxs_zt140_settings_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                  uint32_t *size);
int vqxs_zt145_settings_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                  uint32_t *size);

using vqxs_zt140_settings_read_function =
    dev_request<VQXS_DISPLAY_BOARD_FUNC_READ, dev_none, vqxs_zt140_settings_t>;
using vqxs_zt140_settings_write_function =
    dev_request<VQXS_DISPLAY_BOARD_FUNC_WRITE, vqxs_zt140_settings_t>;
using vqxs_zt145_settings_read_function =
    dev_request<VQXS_DISPLAY_BOARD_FUNC_READ, dev_none, vqxs_zt145_settings_t>;
using vqxs_zt145_settings_write_function =
    dev_request<VQXS_DISPLAY_BOARD_FUNC_WRITE, vqxs_zt145_settings_t>;
template <> struct vqxs_device_record_codec<vqxs_zt140_settings_t> {
    static constexpr auto codec = &vqxs_zt140_settings_serialize;
};
template <> struct vqxs_device_record_codec<vqxs_zt145_settings_t> {
    static constexpr auto codec = &vqxs_zt145_settings_serialize;
};
