// The ZT424 module driver (8 inputs, 3 serial ports, 3 extension slots).
#pragma once

#include "common/driver_object.h"
#include "ztdp/ztdm9_model.h"

extern const dev_driver_t dev_zt424_driver;
extern const ztdm9_model_t zt424_model;

// The value channel map: channel id → group and index.
bool zt424_channel_map(uint32_t id, uint32_t *group, uint32_t *index);
// A stored data-log entry decoded with this model's values (context or NULL: level 0; length
// -1 takes the entry's own length field, 0 gives the empty entry).
int zt424_decode_dlog_entry(const ztdm9_ctx_t *ctx, const uint8_t *entry, int32_t length,
                             ztdm9_dlog_entry_t *out);
