// What the logger classes whose one device serves many units share (the receivers CARGO-LOGGER,
// VQA and VOYAGE-LOGGER-B; the storage logger's input kinds): the series of an input kind, the
// class's cache file of unit records, a report's info pack, the device functions' records
// (a unit's serial in, a database image out) and the device events of a unit's alarms.
//
// No state of its own and no locks: each function works on what its caller hands it, on the
// caller's thread (a poll or a device function).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/pbuf.h"
#include "devices/device.h"

struct vqxdb_t;

// ---- input kinds ----

// A series of the data cache by input kind (1, 2 temperature, 3 humidity, 4, 5 pressure,
// 6 illuminance, 7 radiation, 8 wind speed, 9 wind direction, 10 door): its short name, kind
// group (inputs of one group are counted together), info text (unit, decimals), quantity code,
// and whether the raw 16-bit value is signed.
struct logger_kind_t {
    const char *name;
    uint8_t group;
    const char *info;
    uint16_t quantity;
    bool is_signed;
};
// The kind's row, or NULL for 0 and unknown kinds.
const logger_kind_t *logger_kind_of(uint8_t kind);
// A raw 16-bit value as the data cache stores it (sign-extended for the signed kinds).
uint32_t logger_kind_value(const logger_kind_t *kind, uint16_t raw);
// The series name of input `input` among the inputs first .. first + count - 1 of kinds: the
// kind's short name, followed by its ordinal among those inputs of the same kind group when
// there is more than one of them ("T1", "T2"); "" for an input without a kind.
std::string logger_kind_series(const uint8_t *kinds, unsigned first, unsigned count,
                               unsigned input);

// ---- the cache file of unit records ----

// Writes version and the blocks one after the other (through a temporary file: the file on
// disk is always the old or the new one). 0 or the engine's code (logged with the model).
int receiver_cache_save(vqxs_device_t *device, const char *model, const std::string &file,
                        uint16_t version, const std::vector<std::pair<const void *, size_t>> &blocks);
// The blocks of block_size of the file (none when it is missing); 0 or the engine's code.
int receiver_cache_load(vqxs_device_t *device, const std::string &file, uint16_t version,
                        size_t block_size, std::vector<std::vector<uint8_t>> *out);
// The path of a file in the site's data folder.
std::string receiver_data_path(vqxs_device_t *device, const std::string &name);

// ---- reports ----

// The info pack id of a unit's log: stable across readings of the same log, positive.
int32_t receiver_pack_id(uint32_t serial, uint32_t log_id, int32_t start);
// One entry of an info pack: key and value text.
struct receiver_pack_entry_t {
    std::string key;
    std::string value;
};
// A report's info pack (type 23, id, time_from .. time_to) and its entries (type 24) in the
// table `table` of db.
int receiver_write_pack(vqxdb_t *db, const std::string &table, int32_t id, int32_t from,
                        int32_t to, const std::vector<receiver_pack_entry_t> &entries);

// ---- device functions ----

// Request of the functions that name a unit: its serial (u32).
typedef struct receiver_unit_request_t {
    uint32_t serial;
} receiver_unit_request_t;
// The answer of a memory-read function: the bytes of a database file, the rest of the answer.
typedef struct receiver_image_t {
    std::vector<uint8_t> bytes;
} receiver_image_t;
int vqxc_receiver_unit_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                 uint32_t *size);
int vqxc_receiver_image_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                  uint32_t *size);

// Function 6 of the receivers: the unit of the request's serial hidden by the driver's request
// `hide_code` (its serial the first parameter).
int receiver_hide_unit(vqxs_device_t *device, vqxs_device_request_t *request, uint32_t hide_code);

// At the device's stop, under the device lock (the caller's, held): the current-data record,
// whose unit list is the published one, cleared, and the published list emptied (its units
// freed when the list owns them).
struct vqxc_receiver_data_t;
void receiver_release_published(vqxs_device_t *device, vqxc_receiver_data_t *published);

// ---- events ----

// Raises the events (ids the indexes) whose state differs between before and now, the unit's
// serial the parameter; before becomes now.
void receiver_raise_changes(vqxs_device_t *device, uint32_t serial, std::vector<uint8_t> *before,
                            const std::vector<uint8_t> &now);
