// The ZTDM9 data-acquisition module device classes (type keywords "ZT424", type 40, and
// "ZT438", type 46; ztdm9.cpp): one class with the model as its parameter.
#pragma once

#include <cstdint>

#include "devices/device.h"
#include "records/ztdm9_record.h"
#include "ztdp/ztdm9_model.h"

int zt424_device_query(vqxs_device_t *device, int32_t code, void *arg);
int zt438_device_query(vqxs_device_t *device, int32_t code, void *arg);

// The current-data record built from what the module answered: the information (header), the
// status (state words, counts and value entries), block 3 (names) and the slots (ports); the
// server's flags and progress are the caller's. *entries (when given): bit s for each value
// entry the record holds, as ztdm9_device_update_record takes it. Pure.
void ztdm9_device_fill_record(const ztdm9_info_t &info, const ztdm9_model_status_t &status,
                              const uint8_t *general, uint32_t inputs,
                              const ztdm9_slots_t &slots, vqxs_ztdm9_data_t *out,
                              uint64_t *entries = nullptr);

// A record that ztdm9_device_fill_record made, brought to a newer status in place: the bytes the
// status gives are written where they differ (every other byte stays), so that the record is
// what ztdm9_device_fill_record would make of the same information, names and slots with this
// status. entries: the record's entries mask, kept up to date. True when a byte changed. Pure.
bool ztdm9_device_update_record(const ztdm9_model_status_t &status, const ztdm9_slots_t &slots,
                                uint64_t *entries, vqxs_ztdm9_data_t *record);

// The variable name of value slot s (0..47) of a module with that many inputs ("IN1".., "P1"..,
// "P1-1".., "X1"..); false for a slot the model does not have.
bool ztdm9_device_var_name(uint32_t inputs, uint32_t ports, uint32_t slot, char *out,
                           size_t size);

// The checks of an SMS request before it reaches the module: the recipient digits with an
// optional leading "+" (and "#", "*"), not empty, ending inside its 21 bytes; the text ending
// inside its 161 bytes. 0 or 87.
int ztdm9_device_sms_check(const vqxs_ztdm9_sms_t &sms);

// The bit of a digital output or relay in the outputs word of the module's own alarms: "dout1"
// 0, "dout2" 1, "r1a" .. "r3b" 2..7, "r4a" .. "r6b" 10..15 (the relays of the extension modules
// 1 to 6, the model having that many ports); -1 for any other keyword.
int ztdm9_device_output_bit(const char *keyword, uint32_t ports);

// Whether the module's own alarms drive output bit `bit`, read from the whole configuration
// (request 10's settings record: the alarm flags and the 32 alarms at their fixed places):
// alarming on and an active alarm whose outputs hold the bit. Pure.
bool ztdm9_device_rules_drive(const uint8_t *config, int bit);
