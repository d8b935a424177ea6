// What the ZT424 and ZT438 drivers share beyond the module requests: the records of their own
// requests (status, slots, whole configuration), the configuration block codecs built from the
// model's counts, the drivers' request table and the USB match.
#pragma once

#include <cstdint>

#include "common/comm/usb.h"
#include "ztdp/ztdm9.h"

#define ZTDM9_BLOCK0_SIZE 111
#define ZTDM9_BLOCK3_SIZE 1044
#define ZTDM9_BLOCK4_SIZE 1032
#define ZTDM9_SLOTS_SIZE 2240
#define ZTDM9_SLOT_BLOCK 1100
#define ZTDM9_SLOT_CONFIG 348
// Whole configuration (requests 10 and 11): the settings record the clients show and edit,
// one fixed layout for both models (room for 16 inputs and 6 ports): block 0 from its start,
// block 3's fields from 112, block 4's from 1156 (the input count first), the ports from 2188
// (their count, the two header bytes, then per port its kind (32-bit), name at 5 and settings
// at 24). Numbers in host order.
#define ZTDM9_CONFIG_BLOCK3 112
#define ZTDM9_CONFIG_BLOCK4 1156
#define ZTDM9_CONFIG_SLOTS 2188
#define ZTDM9_CONFIG_SIZE (ZTDM9_CONFIG_SLOTS + ZTDM9_SLOTS_SIZE)
#define ZTDM9_SETUP_INPUT_COUNT 160
#define ZTDM9_SETUP_OUTPUT_COUNT 1112
#define ZTDM9_SETUP_ALARM_FLAGS 1616 // bit 0: the module's alarms on
#define ZTDM9_SETUP_ALARMS 1620      // 32 alarms of 16 bytes: control (bit 7 active), input,
#define ZTDM9_SETUP_ALARM_COUNT 32   // variable, actions, outputs (16-bit), ...
#define ZTDM9_SETUP_ALARM_SIZE 16
#define ZTDM9_SETUP_DIN_COUNT 2172
#define ZTDM9_SETUP_PORTS 2196
#define ZTDM9_SETUP_PORT_SIZE 372

#pragma pack(push, 1)
// One extension slot: kind, name and the kind's settings decoded (numbers in host order, texts
// terminated, in wire order).
typedef struct ztdm9_slot_t {
    uint8_t kind;
    char name[17];
    uint8_t config[354];
} ztdm9_slot_t;

typedef struct ztdm9_slots_t {
    uint32_t count;    // 3 (ZT424) or 6 (ZT438)
    uint8_t header[2]; // bit masks over the slots
    ztdm9_slot_t slot[ZTDM9_MAX_SLOTS];
    uint8_t reserved[2];
} ztdm9_slots_t;
#pragma pack(pop)
static_assert(sizeof(ztdm9_slots_t) == ZTDM9_SLOTS_SIZE, "slot record size");

typedef struct ztdm9_channel_name_t {
    char name[9];
    uint8_t mode; // 2-bit mode
} ztdm9_channel_name_t;

// Answer of request 4.
typedef struct ztdm9_model_status_t {
    uint32_t mask;
    ztdm9_status_blocks_t blocks;
    uint32_t counts[5]; // inputs, slots, slot channels, then the model's two further counts
    ztdm9_channel_name_t inputs[ZTDM9_MAX_INPUTS];
    ztdm9_channel_name_t slot_channels[3 * ZTDM9_MAX_SLOTS];
    ztdm9_values_t values;
} ztdm9_model_status_t;

// A model's configuration block codecs, made from its counts.
struct ztdm9_model_codecs {
    uint32_t inputs;
    uint32_t slots;
    bool large; // the ZT438's longer blocks
};

// The wire length of a configuration block at a level for a model (0: not supported).
uint32_t ztdm9_block_length(const ztdm9_model_codecs &m, uint32_t block, uint32_t level);
int ztdm9_block_decode(const ztdm9_model_codecs &m, uint32_t block, uint32_t level,
                       const uint8_t *wire, uint32_t length, void *record);
int ztdm9_block_encode(const ztdm9_model_codecs &m, uint32_t block, uint32_t level,
                       const void *record, uint8_t *wire, uint32_t capacity, uint32_t *length);
// Settings of a slot kind: their wire size (0 for kinds without settings).
uint32_t ztdm9_slot_config_size(uint32_t kind);

// Block 3 as request 8 answers it and the whole configuration of requests 10 and 11.
typedef uint8_t ztdm9_general_t[ZTDM9_BLOCK3_SIZE];
typedef uint8_t ztdm9_config_t[ZTDM9_CONFIG_SIZE];

// The models' own requests with their records (the shared ones are in ztdm9.h).
using ztdm9_status_request = dev_request<ZTDM9_REQ_STATUS, dev_none, ztdm9_model_status_t>;
using ztdm9_general_request = dev_request<ZTDM9_REQ_GENERAL, dev_none, ztdm9_general_t>;
using ztdm9_slots_request = dev_request<ZTDM9_REQ_SLOTS, dev_none, ztdm9_slots_t>;
using ztdm9_config_read_request = dev_request<ZTDM9_REQ_CONFIG_READ, dev_none, ztdm9_config_t>;
using ztdm9_config_write_request = dev_request<ZTDM9_REQ_CONFIG_WRITE, ztdm9_config_t>;

// The drivers' call: the table of every request of the ZT424 and ZT438 (records of other sizes
// and codes without a row refused with 87 before anything is sent).
int ztdm9_model_call(ztdm9_ctx_t *ctx, dev_driver_request_t *request);
// Request 4.
int ztdm9_model_status(ztdm9_ctx_t *ctx, ztdm9_model_status_t *out);
// Request 9: the slots (the ZT438 merges blocks 5 and 6).
int ztdm9_model_read_slots(ztdm9_ctx_t *ctx, ztdm9_slots_t *out);
// A stored data-log entry decoded for the device model (length -1: its own length field).
int ztdm9_model_decode_dlog_entry(const ztdm9_model_t *model, const ztdm9_ctx_t *ctx,
                                  const uint8_t *entry, int32_t length, ztdm9_dlog_entry_t *out);
bool ztdm9_model_usb_match(const ztdm9_model_t *model, const sys_usb_device_t *device);
