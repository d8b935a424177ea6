// The records of the BACnet device (type keyword "BACNET") that engine and desktop client
// exchange: its current-data record (one value per configured object, the log period and the
// text change counter), the one-value record of device function 1001 (write an object), the
// logging record of function 1002 and the object list that function 1003 answers.
//
// Wire form of the current-data record (packet-buffer fields, little-endian): the log period
// (u32 s, 0 while server-side logging is off), the change counter (u32: it grows whenever an
// object's name, description or unit changes, so that a client knows to read the object list
// again), the value count (u16), then per value: valid (bool), instance (u32), object type
// (u8), value kind (u8), raw (u32), value (double). Function 1001 sends one such value.
// Function 1002 sends the log period (u32), a count (u16) and per item the enable flag (bool),
// the instance (u32) and the object type (u8). Function 1003 answers a count (u16) and per
// object the instance (u32), the object type (u8), the name, description and unit text
// (strings of at most 63, 127 and 15 characters) and a unit type (u8, sent as 0).
//
// Decoding into a record reuses the items its list holds, appends zeroed items when the count
// is larger and frees the surplus when it is smaller. The lists own their items (malloc'ed);
// the _free functions empty them. Pure otherwise: no locks.
#pragma once

#include <cstdint>

#include "common/list.h"
#include "common/pbuf.h"

#define VQXC_BACNET_RECORD_VERSION 1
#define VQXC_BACNET_FUNC_WRITE 1001
#define VQXC_BACNET_FUNC_LOGGING 1002
#define VQXC_BACNET_FUNC_OBJECTS 1003
#define VQXC_BACNET_NAME 64
#define VQXC_BACNET_DESCRIPTION 128
#define VQXC_BACNET_UNIT 16

// Value kinds, as the BACnet driver reports a present value (0 before the first reading).
#define VQXC_BACNET_KIND_NONE 0
#define VQXC_BACNET_KIND_BOOLEAN 1
#define VQXC_BACNET_KIND_UNSIGNED 2 // unsigned or enumerated
#define VQXC_BACNET_KIND_SIGNED 3
#define VQXC_BACNET_KIND_DOUBLE 4
#define VQXC_BACNET_KIND_REAL 5 // held as a double
#define VQXC_BACNET_KIND_TEXT 6

// One object's current value.
typedef struct vqxc_bacnet_value_t {
    uint32_t instance;
    uint8_t type; // BACnet object type
    uint8_t kind;
    double value;       // scaled and smoothed
    uint32_t raw;       // the integer form (signed values as their two's complement)
    double filter;      // smoothing state (engine side only)
    uint32_t read_time; // monotonic s of the last reading (engine side only)
    uint8_t valid;
} vqxc_bacnet_value_t;

// The current-data record; `values` owns its vqxc_bacnet_value_t items.
typedef struct vqxc_bacnet_data_t {
    list_t values;
    uint32_t log_period;     // s; 0 while server-side logging is off
    uint32_t change_counter; // grows with every change of an object's texts or unit
} vqxc_bacnet_data_t;

// One item of function 1002.
typedef struct vqxc_bacnet_log_item_t {
    uint8_t enable;
    uint32_t instance;
    uint8_t type;
} vqxc_bacnet_log_item_t;

// The request of function 1002; `items` owns its vqxc_bacnet_log_item_t items.
typedef struct vqxc_bacnet_logging_t {
    uint32_t log_period; // s; 0 switches server-side logging off
    list_t items;
} vqxc_bacnet_logging_t;

// One object of the answer of function 1003.
typedef struct vqxc_bacnet_object_info_t {
    uint32_t instance;
    uint8_t type;
    char name[VQXC_BACNET_NAME];
    char description[VQXC_BACNET_DESCRIPTION];
    char unit[VQXC_BACNET_UNIT];
    uint8_t unit_type;
} vqxc_bacnet_object_info_t;

// The answer of function 1003; `objects` owns its vqxc_bacnet_object_info_t items.
typedef struct vqxc_bacnet_objects_t {
    list_t objects;
} vqxc_bacnet_objects_t;

int vqxc_bacnet_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                               uint32_t *size);
void vqxc_bacnet_data_free(vqxc_bacnet_data_t *record);
// One vqxc_bacnet_value_t in the wire form above (function 1001).
int vqxc_bacnet_value_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                uint32_t *size);
int vqxc_bacnet_logging_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                  uint32_t *size);
void vqxc_bacnet_logging_free(vqxc_bacnet_logging_t *record);
int vqxc_bacnet_objects_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                  uint32_t *size);
void vqxc_bacnet_objects_free(vqxc_bacnet_objects_t *record);
