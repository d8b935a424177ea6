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
// Pure: no allocation, no locks.
#pragma once

#include <cstdint>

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

// The record codecs (buffer, mode 0 size / 1 encode / 2 decode, record, version, size
// accumulator) -> 0 or a packet-buffer error.
int vqxs_device_comm_settings_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                        uint32_t *size);
int vqxs_device_log_settings_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                       uint32_t *size);
