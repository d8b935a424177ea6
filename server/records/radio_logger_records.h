// The current-data records of the radio-network logger systems that engine and clients
// exchange: ZT516 (type 10, record version 7) and its long-range twin ZT529 (type 99, version
// 1). Each is a header and the list of the system's loggers, each logger one raw block (452 and
// 208 bytes, little-endian; the fields the client reads are named below).
//
// ZT516 wire form: list revision (u32), seconds to the next status check (i32), memory-reading
// flag (bool), address being read (u16), reading progress (u16, 0xFFFF none), then from
// version 6 the awaited device id (u16) and the check period (u32), in versions 4 and 5 the
// check period alone; then a u16 count and the loggers' blocks.
// ZT529 wire form: data revision, list revision (u32 each), seconds to the next check (i32),
// memory-reading flag (bool), a spare u16, reading progress, awaited device id, address being
// read (u16 each), check period (u32), then a u16 count and the loggers' blocks.
//
// Decoding takes the whole record or leaves the one decoded into as it was; the list is made
// again when the count differs, else its blocks are overwritten in order. A count past what the
// buffer holds gives 13; versions above the model's are refused with 87.
//
// Ownership: the record's list owns its items (malloc'ed); *_data_free empties it. Pure
// otherwise: no state, no locks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/list.h"
#include "common/pbuf.h"

#define VQXC_ZT516_RECORD_VERSION 7
#define VQXC_ZT529_RECORD_VERSION 1
#define VQXC_ZT516_LOGGER_SIZE 452
#define VQXC_ZT529_LOGGER_SIZE 208
#define VQXC_RADIO_PROGRESS_NONE 0xFFFF

// Fields of a ZT529 logger block.
#define ZT529_L_STATE 0        // int16: 1 read successfully
#define ZT529_L_ADDRESS 2      // uint16
#define ZT529_L_PARENT 4       // uint16, route parent
#define ZT529_L_LINK 6         // uint16, link quality
#define ZT529_L_TEMPERATURE 8  // int16, tenths of °C
#define ZT529_L_HUMIDITY 10    // uint16, tenths of %
#define ZT529_L_TYPE 24        // uint8, 1 = VU-529
#define ZT529_L_SERIAL 28      // uint16
#define ZT529_L_SIGNAL 30      // int16, the logger's signal level
#define ZT529_L_BASE_SIGNAL 32 // int16, the interface's
#define ZT529_L_PROBE 34       // uint8, external probe
#define ZT529_L_HAS_HUMIDITY 35 // uint8
#define ZT529_L_MEMORY 72      // int16, tenths of %
#define ZT529_L_LAST_RECORD 76 // int32
#define ZT529_L_INTERVAL 80    // uint8, minutes
#define ZT529_L_CLOCK 112      // int32
#define ZT529_L_VALID 116      // uint8
#define ZT529_L_NAME 184       // char[24], at most 20 characters
#define ZT529_L_NAME_SIZE 24

typedef struct vqxc_zt516_logger_t {
    uint8_t bytes[VQXC_ZT516_LOGGER_SIZE];
} vqxc_zt516_logger_t;
typedef struct vqxc_zt529_logger_t {
    uint8_t bytes[VQXC_ZT529_LOGGER_SIZE];
} vqxc_zt529_logger_t;

typedef struct vqxc_zt516_data_t {
    list_t loggers; // owning: vqxc_zt516_logger_t items
    uint32_t revision;
    int32_t next_check_s;
    uint32_t check_period_s;
    uint8_t reading;
    uint16_t progress;
    uint16_t reading_address;
    uint16_t awaited_id;
} vqxc_zt516_data_t;

typedef struct vqxc_zt529_data_t {
    list_t loggers; // owning: vqxc_zt529_logger_t items
    uint32_t revision;
    uint32_t data_revision;
    int32_t next_check_s;
    uint32_t check_period_s;
    uint8_t reading;
    uint16_t progress;
    uint16_t spare;
    uint16_t awaited_id;
    uint16_t reading_address;
} vqxc_zt529_data_t;

int vqxc_zt516_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size);
int vqxc_zt529_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size);
// A snapshot holding the encoding of a record from `at` (its header, the count, the blocks)
// brought to the record in place: the header encoded again and the blocks whose list indexes
// are in `changed` written over; the cursor stays. For a record whose list kept its count and
// whose other blocks are as the snapshot holds them. 0; VQXC_RADIO_NOT_PATCHED when the bytes
// from `at` to the end are not an encoding of as many blocks as the list has (the caller encodes
// the record whole); 87 for an index past the list. Nothing is written unless 0.
#define VQXC_RADIO_NOT_PATCHED 1
int vqxc_zt516_data_patch(pbuf_t *pb, uint32_t at, vqxc_zt516_data_t *record, int32_t version,
                          const uint32_t *changed, uint32_t count);
int vqxc_zt529_data_patch(pbuf_t *pb, uint32_t at, vqxc_zt529_data_t *record, int32_t version,
                          const uint32_t *changed, uint32_t count);
void vqxc_zt516_data_free(vqxc_zt516_data_t *data);
void vqxc_zt529_data_free(vqxc_zt529_data_t *data);

// Requests and answers of the radio models' device functions.
// A logger's address (functions taking only the address).
typedef struct vqxc_radio_address_t {
    uint16_t address;
} vqxc_radio_address_t;
// A logger's clock to set: its address, the time (s since 1970; -1 or 0: the server's time) and
// a word the client sends as 0.
typedef struct vqxc_zt516_set_time_t {
    uint16_t address;
    int32_t time;
    uint16_t spare;
} vqxc_zt516_set_time_t;
// A logger's clock read: the time (s since 1970) and the minutes since it was last set.
typedef struct vqxc_zt516_time_t {
    int32_t clock;
    uint16_t minutes;
} vqxc_zt516_time_t;

// A ZT516 logger's name: its address and the name (a string field that must end inside its
// 257 bytes); the name read is the string field alone.
#define VQXC_ZT516_NAME_SIZE 257
typedef struct vqxc_zt516_name_t {
    uint16_t address;
    char name[VQXC_ZT516_NAME_SIZE];
} vqxc_zt516_name_t;
typedef struct vqxc_zt516_name_text_t {
    char name[VQXC_ZT516_NAME_SIZE];
} vqxc_zt516_name_text_t;

// A logger's memory to read (ZT516 function 9): its address, the time range (s since 1970; the
// client sends 0 and 0xFFFFFFFF, all of it) and a flag (the range taken from the logger's own
// times, no end). The ZT529's (function 7) is the address and an 8-byte raw block of the two
// times (little-endian), without the flag.
typedef struct vqxc_zt516_memory_request_t {
    uint16_t address;
    uint32_t start;
    uint32_t end;
    uint8_t flag;
} vqxc_zt516_memory_request_t;
typedef struct vqxc_zt529_memory_request_t {
    uint16_t address;
    uint32_t start;
    uint32_t end;
} vqxc_zt529_memory_request_t;

int vqxc_radio_address_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                 uint32_t *size);
int vqxc_zt516_set_time_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                  uint32_t *size);
int vqxc_zt516_time_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size);
int vqxc_zt516_name_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size);
int vqxc_zt516_name_text_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                   uint32_t *size);
int vqxc_zt516_memory_request_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                        uint32_t *size);
int vqxc_zt529_memory_request_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                        uint32_t *size);

// The dialogs' records of the radio models. Raw blocks are carried as their bytes (numbers
// little-endian at the offsets given).
// A ZT516 logger's settings (functions 1 and 2): 0 int16 lower, 2 upper temperature threshold,
// 4 uint16 lower, 6 upper humidity threshold, 8 battery-signalling lock, 9 measurement period,
// 12 int32 value at 0 V, 16 at 10 V, 20 unit code, 21 input scaling on, 22 char[8] unit name,
// 30 scaling valid (an input logger).
#define VQXC_ZT516_SETTINGS_SIZE 32
typedef struct vqxc_zt516_settings_t {
    uint8_t bytes[VQXC_ZT516_SETTINGS_SIZE];
} vqxc_zt516_settings_t;
typedef struct vqxc_zt516_settings_request_t {
    uint16_t address;
    vqxc_zt516_settings_t settings;
} vqxc_zt516_settings_request_t;
// Function 6: logging on (boolean byte) and its period (minutes).
typedef struct vqxc_zt516_log_settings_t {
    uint16_t address;
    uint8_t on;
    uint8_t period;
} vqxc_zt516_log_settings_t;
// Functions 18 / 15: the signal table of a logger, or of the interface alone (boolean byte).
typedef struct vqxc_radio_signal_request_t {
    uint16_t address;
    uint8_t interface_only;
} vqxc_radio_signal_request_t;
// Its answer: 0 the interface's channel, 2 int16[16] levels at the logger, 34 int16[16] noise at
// the interface (dBm, -1000 none).
#define VQXC_RADIO_SIGNAL_TABLE_SIZE 66
typedef struct vqxc_radio_signal_table_t {
    uint8_t bytes[VQXC_RADIO_SIGNAL_TABLE_SIZE];
} vqxc_radio_signal_table_t;
// Functions 20 / 17: the channel a logger answers on.
typedef struct vqxc_radio_channel_found_t {
    uint8_t channel;
    uint8_t found;
} vqxc_radio_channel_found_t;
// Functions 21 / 18: a channel change (of the interface, or of a logger, or a logger found on
// another channel brought to the interface's).
typedef struct vqxc_radio_channel_request_t {
    uint8_t channel;
    uint16_t address;
    uint8_t interface_itself;
    uint8_t logger_elsewhere;
    uint8_t logger_channel;
} vqxc_radio_channel_request_t;
// Functions 22 / 19: the interface's channel, address and (ZT516) transmit power code.
typedef struct vqxc_radio_interface_settings_t {
    uint8_t channel;
    uint16_t address;
    uint8_t power;
} vqxc_radio_interface_settings_t;
// Function 23: a logger's transmit power; 24: the interface's (and a byte sent as 0).
typedef struct vqxc_zt516_power_request_t {
    uint16_t address;
    uint8_t power;
} vqxc_zt516_power_request_t;
typedef struct vqxc_zt516_interface_power_t {
    uint8_t power;
    uint8_t spare;
} vqxc_zt516_interface_power_t;
// Functions 33 / 28: the next logger answering the broadcast search: 0 uint16 address (0 none),
// 2 int16 level at the logger, 4 int16 level at the base (dBm).
#define VQXC_RADIO_SEARCH_REPLY_SIZE 6
typedef struct vqxc_radio_search_reply_t {
    uint8_t bytes[VQXC_RADIO_SEARCH_REPLY_SIZE];
} vqxc_radio_search_reply_t;
// Function 37 (ZT516): 0 voltage mode, 2 int16 temperature, 4 uint16 voltage, 6 uint16 humidity,
// 8 uint16 simulation time (s), 10 uint16 address. Function 31 (ZT529): 0 int16 temperature,
// 2 uint16 humidity, 4 uint16 time, 6 uint16 address.
#define VQXC_ZT516_SIMULATOR_SIZE 12
#define VQXC_ZT529_SIMULATOR_SIZE 8
typedef struct vqxc_zt516_simulator_t {
    uint8_t bytes[VQXC_ZT516_SIMULATOR_SIZE];
} vqxc_zt516_simulator_t;
typedef struct vqxc_zt529_simulator_t {
    uint8_t bytes[VQXC_ZT529_SIMULATOR_SIZE];
} vqxc_zt529_simulator_t;
// ZT529 functions 13 and 14: a logger's name as a 22-byte raw block (zero-terminated, at most
// 20 characters); the write carries the address first.
#define VQXC_ZT529_NAME_SIZE 22
typedef struct vqxc_zt529_name_block_t {
    uint8_t bytes[VQXC_ZT529_NAME_SIZE];
} vqxc_zt529_name_block_t;
typedef struct vqxc_zt529_name_t {
    uint16_t address;
    vqxc_zt529_name_block_t name;
} vqxc_zt529_name_t;

// ZT529 functions 33 and 4: a logger's log settings as a 10-byte raw block: 0 uint16 address,
// 2 logging on, 3 logging period (min, 0 when off), 4 measurement period (min), 5/6/7 store dew
// point / moisture content / enthalpy, 8-9 kept as read.
#define VQXC_ZT529_LOG_SETTINGS_SIZE 10
typedef struct vqxc_zt529_log_settings_t {
    uint8_t bytes[VQXC_ZT529_LOG_SETTINGS_SIZE];
} vqxc_zt529_log_settings_t;

int vqxc_zt516_settings_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                  uint32_t *size);
int vqxc_zt516_settings_request_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                          uint32_t *size);
int vqxc_zt516_log_settings_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                      uint32_t *size);
int vqxc_radio_signal_request_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                        uint32_t *size);
int vqxc_radio_signal_table_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                      uint32_t *size);
int vqxc_radio_channel_found_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                       uint32_t *size);
int vqxc_radio_channel_request_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                         uint32_t *size);
// ZT516 (with the power code) and ZT529 (without).
int vqxc_zt516_interface_settings_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                            uint32_t *size);
int vqxc_zt529_interface_settings_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                            uint32_t *size);
int vqxc_zt516_power_request_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                       uint32_t *size);
int vqxc_zt516_interface_power_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                         uint32_t *size);
int vqxc_radio_search_reply_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                      uint32_t *size);
int vqxc_zt516_simulator_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                   uint32_t *size);
int vqxc_zt529_simulator_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                   uint32_t *size);
int vqxc_zt529_name_block_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                    uint32_t *size);
int vqxc_zt529_name_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                              uint32_t *size);
int vqxc_zt529_log_settings_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                      uint32_t *size);

// ZT516 function 25 / ZT529 function 20: the interface unit's identity, fields in wire order:
// channel (u8), address (u16), the ZT516's transmit power code (u8, absent in the ZT529's),
// firmware and protocol versions (u16 each, major x 10000 + minor x 100 + build), serial
// number (u16).
typedef struct vqxc_radio_interface_info_t {
    uint8_t channel;
    uint16_t address;
    uint8_t power;
    uint16_t firmware;
    uint16_t protocol;
    uint16_t serial;
} vqxc_radio_interface_info_t;
int vqxc_zt516_interface_info_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                        uint32_t *size);
int vqxc_zt529_interface_info_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                        uint32_t *size);

// The series name of a value of a logger named by the logger itself: "<site>/<device>/<name>/
// <suffix>" with every "/" and control character of the name replaced by "_" (both sides use
// it, so that a name the logger supplies can never reach another series).
void vqxc_radio_series_name(const char *site, const char *device, const char *logger_name,
                            const char *suffix, char *out, size_t size);
