// The settings records every device has, read and written through the built-in device
// functions 100/101 (communication settings) and 102/103 (logging settings). Engine and
// desktop client code them with these functions; they are always exchanged at record format
// version 8, which the layouts below do not depend on.
//
// Wire form (packet-buffer fields, little-endian): communication settings: three signed bytes
// (automatic log reading, automatic log archiving, automatic clock synchronisation; 255 (-1)
// is "as the server decides"), then the poll period (u32, ms); logging settings: the running
// flag (one byte), then the logging period (u32, s).
//
// Each function is a request kind (common/driver_request.h) beside its code: the request and
// answer records it carries, whose sizes the kind gives; the codec of each record is found by
// its type (vqxs_device_record_codec), so a caller names the kind and hands the records typed.
//
// Pure: no allocation, no locks.
#pragma once

#include <cstdint>

#include "common/driver_request.h"
#include "common/pbuf.h"

typedef struct vqxs_device_comm_settings_t {
    int8_t auto_log_read;
    int8_t auto_log_archive;
    int8_t auto_sync_clock;
    uint32_t poll_period;
} vqxs_device_comm_settings_t;

typedef struct vqxs_device_log_settings_t {
    bool log_run;
    uint32_t log_period;
} vqxs_device_log_settings_t;

// The request of a read of the communication settings: one signed byte, 1 (the engine answers
// the settings whatever it holds; the byte is sent as the clients always sent it).
typedef struct vqxs_device_comm_ask_t {
    int8_t ask;
} vqxs_device_comm_ask_t;

// The record codecs (buffer, mode 0 size / 1 encode / 2 decode, record, version, size
// accumulator) -> 0 or a packet-buffer error.
int vqxs_device_comm_settings_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                        uint32_t *size);
int vqxs_device_log_settings_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                       uint32_t *size);
int vqxs_device_comm_ask_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                   uint32_t *size);

// The built-in settings functions and the copy to the database (no records), as request kinds.
using vqxs_device_comm_read_function =
    dev_request<100, vqxs_device_comm_ask_t, vqxs_device_comm_settings_t>;
using vqxs_device_comm_write_function = dev_request<101, vqxs_device_comm_settings_t>;
using vqxs_device_log_read_function = dev_request<102, dev_none, vqxs_device_log_settings_t>;
using vqxs_device_log_write_function = dev_request<103, vqxs_device_log_settings_t>;
using vqxs_device_db_copy_function = dev_request<105>;

// The codec of a device function's record by the record's type; a record without one has no
// specialisation, so a request kind naming it does not compile where its codec is asked for.
template <class T> struct vqxs_device_record_codec;
template <> struct vqxs_device_record_codec<vqxs_device_comm_ask_t> {
    static constexpr auto codec = &vqxs_device_comm_ask_serialize;
};
template <> struct vqxs_device_record_codec<vqxs_device_comm_settings_t> {
    static constexpr auto codec = &vqxs_device_comm_settings_serialize;
};
template <> struct vqxs_device_record_codec<vqxs_device_log_settings_t> {
    static constexpr auto codec = &vqxs_device_log_settings_serialize;
};
