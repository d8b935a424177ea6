// The records of the configurable Modbus device (type keyword "MODBUS_UNIVERSAL") that engine
// and desktop client exchange: its current-data record (the list of register values and the
// log period), the one-value record of device function 1001 (write a register) and the logging
// record of device function 1002.
//
// Wire form of the current-data record (packet-buffer fields, little-endian): nothing at record
// versions 0 and 1; else the log period (u32 s), the value count (u16), then per value: valid
// (bool), configured register number (u16), float flag (bool), raw (u32), value (double); from
// version 3 on each value also carries its register index (u32) and bit number (u8). Function
// 1001 sends one such value. Function 1002 sends the log period (u32), a count (u16) and per
// item the enable flag (bool) and, from version 3 on, the register index (u32; before version 3
// a u16 that is ignored).
//
// Decoding into a record reuses the items its list holds, appends zeroed items when the count
// is larger and frees the surplus when it is smaller. Ownership: the lists own their items
// (malloc'ed); the _free functions empty them. Pure otherwise: no locks.
#pragma once

#include <cstdint>

#include "common/list.h"
#include "common/pbuf.h"

#define VQXC_MBU_RECORD_VERSION 3
#define VQXC_MBU_FUNC_WRITE 1001
#define VQXC_MBU_FUNC_LOGGING 1002

// One register's current value (field order of the device's value list).
typedef struct vqxc_mbu_value_t {
    uint16_t reg;       // configured register number
    uint8_t bit;        // 1..32: one bit of the register; 0: the whole value
    uint8_t is_float;   // scaled, or a 32-bit float register
    double value;       // scaled and smoothed
    uint32_t raw;       // the integer value (for a float read in a block: its 32 bits)
    uint32_t index;     // the register's index n in the configuration
    double filter;      // smoothing state: the last value (engine side only)
    uint32_t read_time; // monotonic s of the last read (engine side only)
    uint8_t valid;
} vqxc_mbu_value_t;

// The current-data record; `values` owns its vqxc_mbu_value_t items.
typedef struct vqxc_mbu_data_t {
    list_t values;
    uint32_t log_period; // s: the device's log period while server-side logging runs, else 0
} vqxc_mbu_data_t;

// One item of function 1002.
typedef struct vqxc_mbu_log_item_t {
    uint8_t enable;
    uint32_t index;
} vqxc_mbu_log_item_t;

// The request of function 1002; `items` owns its vqxc_mbu_log_item_t items.
typedef struct vqxc_mbu_logging_t {
    uint32_t log_period; // s; 0 switches server-side logging off
    list_t items;
} vqxc_mbu_logging_t;

int vqxc_modbus_universal_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                         uint32_t *size);
void vqxc_modbus_universal_data_free(vqxc_mbu_data_t *record);
// One vqxc_mbu_value_t in the wire form above (function 1001).
int vqxc_modbus_universal_value_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                          uint32_t *size);
int vqxc_modbus_universal_logging_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                            uint32_t *size);
void vqxc_modbus_universal_logging_free(vqxc_mbu_logging_t *record);

// Functions 1001 and 1002 as request kinds (common/driver_request.h) with the codecs of their
// records, for the desktop client's typed requests.
#include "records/device_settings.h"

using mbu_write_register_function = dev_request<VQXC_MBU_FUNC_WRITE, vqxc_mbu_value_t>;
using mbu_logging_write_function = dev_request<VQXC_MBU_FUNC_LOGGING, vqxc_mbu_logging_t>;
template <> struct vqxs_device_record_codec<vqxc_mbu_value_t> {
    static constexpr auto codec = &vqxc_modbus_universal_value_serialize;
};
template <> struct vqxs_device_record_codec<vqxc_mbu_logging_t> {
    static constexpr auto codec = &vqxc_modbus_universal_logging_serialize;
};
