// The records of the ZT620A and ZT620B climate controllers as engine and desktop client exchange
// them: the identification every ZT620-family record starts with, the ZT620A state in its
// current and older format versions, the current-data record, the settings record in its
// current and older forms, and the ZT620A command records.
//
// Wire form: packet-buffer fields, little-endian, field by field in the order the codecs list
// (never the memory layout). The state and current-data decoders are tolerant: a field the data
// cannot fill keeps its value and decoding goes on (clients rely on it across format versions).
// The settings and command-record decoders are strict: data that ends early is 13, so that
// nothing half-decoded reaches a controller.
//
// Pure: no allocation, no locks.
#pragma once

#include <cstdint>

#include "common/pbuf.h"
#include "zt620/zt620a.h"

// The format version the server publishes the ZT620A state, current data and settings with.
#define VQXS_ZT620A_RECORD_VERSION 7
#define VQXS_ZT620A_DATA_SIZE 142 // current data, serialized in the current form
#define VQXS_ZT620B_DATA_SIZE 448 // zero-filled, never serialized

// The ZT620A current data: identification, state and what the device class adds.
typedef struct zt620a_data_t {
    zt62x_ident_t ident;
    zt620a_state_t state;
    int8_t auto_log_read;
    int8_t auto_sync_clock;
    int16_t log_position;
    int16_t ext_t;
    int16_t ext_rh;
    uint8_t tuning_state;
    int16_t tuning_counter;
    uint8_t address;          // not serialized
    uint8_t address_conflict; // not serialized
} zt620a_data_t;

// Command records of the ZT620A class.
typedef struct zt620a_averages_request_t {
    uint32_t samples;
} zt620a_averages_request_t;
typedef struct zt620a_averages_t {
    uint8_t average[8];
    int16_t samples;
} zt620a_averages_t;
typedef struct zt620a_tuning_start_t {
    uint32_t duration; // seconds
    uint8_t mode;
} zt620a_tuning_start_t;
typedef struct zt620a_tuning_answer_t {
    uint8_t state;
    int16_t counter;
} zt620a_tuning_answer_t;

// Codecs: (buffer, mode 0 size / 1 encode / 2 decode, record, format version, size counter).
int vqxs_zt62x_ident_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size);
// Versions 1-6 are sized and decoded only: encoding them is 120.
int vqxs_zt620a_state_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size);
int vqxs_zt620a_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size);
// A layout outside 1-8 (version 2: 2-8) is 13; short data on decoding is 13.
int vqxs_zt620a_settings_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size);
int vqxs_zt620a_log_request_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size);
int vqxs_zt620a_averages_request_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                           uint32_t *size);
int vqxs_zt620a_averages_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size);
int vqxs_zt620a_tuning_start_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size);
int vqxs_zt620a_tuning_answer_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size);
int vqxs_zt620a_clock_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size);
