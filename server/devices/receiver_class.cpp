// What the receiver logger classes share.
#include "devices/receiver_class.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/cache_file.h"
#include "base/config.h"
#include "base/vqxs.h"
#include "common/byteorder.h"
#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/file.h"
#include "db/record.h"
#include "db/vqxdb.h"
#include "devices/db_cache.h"
#include "devices/device_status.h"
#include "records/receiver_record.h"

// The row returned is static, so callers may keep the pointer. Kinds 1 and 2 have equal rows, as
// have 4 and 5, so inputs of either kind count as the same quantity.
const logger_kind_t *logger_kind_of(uint8_t kind) {
    static const logger_kind_t kinds[] = {
        {"T", 1, "s9.1|°C|8888888.8|6|4|80000001|7fffffff|80000000|80000000|7", 6, true},
        {"T", 1, "s9.1|°C|8888888.8|6|4|80000001|7fffffff|80000000|80000000|7", 6, true},
        {"RH", 3, "s9.1|%|8888888.8|5|4|80000001|7fffffff|80000000|80000000|7", 5, false},
        {"P", 4, "s9.1|hPa|8888888.8|7|4|80000001|7fffffff|80000000|80000000|7", 7, true},
        {"P", 4, "s9.1|hPa|8888888.8|7|4|80000001|7fffffff|80000000|80000000|7", 7, true},
        {"R", 6, "s9.0|lx|88888888|0|4|80000001|7fffffff|80000000|80000000|7", 0, false},
        {"S", 7, "s9.1|W/m2|8888888.8|10|4|80000001|7fffffff|80000000|80000000|7", 10, false},
        {"SPEED", 8, "s9.1|m/s|8888888.8|8|4|80000001|7fffffff|80000000|80000000|7", 8, false},
        {"DIR", 9, "s9.0|°|88888888|9|4|80000001|7fffffff|80000000|80000000|7", 9, false},
        {"D", 10, "s9.0||88888888|0|4|80000001|7fffffff|80000000|80000000|7", 0, false},
    };
    // Kinds start at 1 and the table at 0. The upper bound must grow with the table, and callers
    // must expect null for other kinds.
    if (kind < 1 || kind > 10) return nullptr;
    return &kinds[kind - 1];
}

// Widens a 16-bit reading to the 32 bits that are stored. Raw 0xFFF6 becomes 0xFFFFFFF6 (-10,
// shown as -1.0) for a signed kind, but 65526 for an unsigned one. k must not be null.
uint32_t logger_kind_value(const logger_kind_t *k, uint16_t raw) {
    return k->is_signed ? uint32_t(int32_t(int16_t(raw))) : uint32_t(raw);
}

// Names an input's series, numbered only when its group occurs more than once among the inputs
// first to first + count - 1. With kinds {1, 3, 2} the names are T1, RH and T2; with {1, 3} they
// are T and RH. An unknown kind gives an empty name.
std::string logger_kind_series(const uint8_t *kinds, unsigned first, unsigned count,
                               unsigned input) {
    const logger_kind_t *k = logger_kind_of(kinds[input]);
    if (k == nullptr) return "";
    unsigned ordinal = 0, same = 0;
    for (unsigned j = first; j < first + count; ++j) {
        const logger_kind_t *o = logger_kind_of(kinds[j]);
        if (o == nullptr || o->group != k->group) continue;
        same++;
        // The loop still runs on past the input, because a later one of the same group decides
        // whether this one gets a number.
        if (j <= input) ordinal++;
    }
    return same > 1 ? k->name + std::to_string(ordinal) : std::string(k->name);
}

std::string receiver_data_path(vqxs_device_t *device, const std::string &name) {
    const vqxs_config_settings_t *st = vqxs_config_lock_paths(device->config);
    // Copied while the paths are locked, since the settings' text may be used only until the
    // unlock.
    std::string dir = st != nullptr && st->dir_data != nullptr ? st->dir_data : "";
    vqxs_config_unlock_paths(device->config);
    return dir + "/" + name;
}

// Builds the whole file in memory, the version header and then the blocks in order, so that the
// disk sees a single atomic replacement. receiver_cache_load splits by one size, so blocks to be
// read back with it must be equally long. Without a configuration nothing is written and the
// answer is 0.
int receiver_cache_save(vqxs_device_t *device, const char *model, const std::string &file,
                        uint16_t version,
                        const std::vector<std::pair<const void *, size_t>> &blocks) {
    if (device->config == nullptr) return 0;
    char *bytes = nullptr;
    size_t size = 0;
    FILE *memory = open_memstream(&bytes, &size);
    if (memory == nullptr) return vqxs_error_no_memory();
    bool ok = vqxs_cache_file_write_version(memory, version);
    for (const auto &b : blocks) {
        if (!ok) break;
        // A block of length 0 would make fwrite return 0 and count as a failure, so blocks must
        // not be empty.
        ok = std::fwrite(b.first, b.second, 1, memory) == 1;
    }
    // fclose stands first so that it runs even after a failed write; bytes and size are final only
    // once the stream is closed.
    ok = std::fclose(memory) == 0 && ok;
    int rc = 0;
    const std::string path = receiver_data_path(device, file);
    if (!ok)
        rc = vqxs_error_no_memory();
    else if (int w = sys_file_write_atomic(path.c_str(), bytes, size, 0600); w != 0)
        rc = vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_WRITE_DATA_FILE, w,
                                "%s (%s): cannot write cache file %s", model, device->name,
                                path.c_str());
    std::free(bytes);
    return rc;
}

// Appends the file's blocks to *out without clearing it. block_size must not be 0, or the loop
// would not end.
int receiver_cache_load(vqxs_device_t *device, const std::string &file, uint16_t version,
                        size_t block_size, std::vector<std::vector<uint8_t>> *out) {
    if (device->config == nullptr) return 0;
    void *buffer = nullptr;
    uint32_t size = uint32_t(block_size);
    int rc = vqxs_cache_file_read(device->config, file.c_str(), &buffer, &size, version);
    if (rc == 0 && buffer != nullptr) {
        const auto *p = static_cast<const uint8_t *>(buffer);
        // An incomplete tail is dropped: with blocks of 8 and 20 bytes of data, those at 0 and 8
        // are taken.
        for (size_t at = 0; at + block_size <= size; at += block_size)
            out->emplace_back(p + at, p + at + block_size);
    }
    std::free(buffer);
    return rc;
}

int32_t receiver_pack_id(uint32_t serial, uint32_t log_id, int32_t start) {
    // FNV-1a over the unit, the log and its start: the same log gets the same id at every
    // reading (its pack is replaced), logs of other units of the device differ.
    uint32_t h = 2166136261u;
    // Takes the low byte first by shifting, so the id does not depend on the machine's byte order.
    auto mix = [&h](uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            h ^= (v >> (8 * i)) & 0xFFu;
            h *= 16777619u;
        }
    };
    mix(serial);
    mix(log_id);
    mix(uint32_t(start));
    // The id column is signed: the top bit is cleared and 0 becomes 1, which keeps ids within 1 to
    // 0x7FFFFFFF.
    h &= 0x7FFFFFFFu;
    return h == 0 ? 1 : int32_t(h);
}

// Writes the pack's info record, then one record per entry, tied to it by pack_id and by t, the
// pack's start. The first error ends the writing; records already written are not taken back here.
int receiver_write_pack(vqxdb_t *db, const std::string &table, int32_t id, int32_t from,
                        int32_t to, const std::vector<receiver_pack_entry_t> &entries) {
    uint8_t pack[14] = {};
    int rc = vqxdb_record_encode(
        VQXDB_TYPE_INFO_PACK, pack, sizeof pack,
        {{"id", id}, {"type", int64_t{0}}, {"time_from", from}, {"time_to", to}});
    if (rc == 0)
        rc = vqxs_db_write(db, VQXDB_TYPE_INFO_PACK, table.c_str(), int(sizeof pack), pack, true,
                           false);
    for (const receiver_pack_entry_t &e : entries) {
        if (rc != 0) return rc;
        // Zeroed anew for each entry, so a short text leaves no rest of the previous one.
        uint8_t entry[328] = {};
        rc = vqxdb_record_encode(VQXDB_TYPE_PACK, entry, sizeof entry,
                                 {{"t", from},
                                  {"pack_id", id},
                                  {"key_col", e.key.c_str()},
                                  {"data_col", e.value.c_str()}});
        if (rc == 0)
            rc = vqxs_db_write(db, VQXDB_TYPE_PACK, table.c_str(), int(sizeof entry), entry, true,
                               false);
    }
    return rc;
}

int vqxc_receiver_unit_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    return pbuf_field_u32(pb, mode, &static_cast<receiver_unit_request_t *>(record)->serial, size);
}

int vqxc_receiver_image_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    auto *r = static_cast<receiver_image_t *>(record);
    if (mode == PBUF_MODE_DECODE) {
        if (pb == nullptr || pb->cursor > pb->length) return SYS_ERROR_INVALID_DATA;
        // The image carries no length of its own: it is whatever remains of the message, so
        // nothing can follow it. With length 100 and cursor 4 it gets 96 bytes.
        r->bytes.resize(pb->length - pb->cursor);
        return r->bytes.empty() ? 0
                                : pbuf_field_bytes(pb, mode, r->bytes.data(),
                                                   uint32_t(r->bytes.size()), size);
    }
    if (r->bytes.empty()) return 0;
    return pbuf_field_bytes(pb, mode, r->bytes.data(), uint32_t(r->bytes.size()), size);
}

int receiver_hide_unit(vqxs_device_t *device, vqxs_device_request_t *request, uint32_t hide_code) {
    uint32_t serial = static_cast<const receiver_unit_request_t *>(request->param1)->serial;
    // The copy keeps the request's other fields and leaves the caller's request unchanged.
    vqxs_device_request_t call = *request;
    call.code = hide_code;
    call.param1 = &serial;
    call.param2 = nullptr;
    call.size1 = sizeof serial; // the drivers' hide request takes the serial number alone
    call.size2 = 0;
    return vqxs_device_call(device, &call);
}

void receiver_release_published(vqxs_device_t *device, vqxc_receiver_data_t *published) {
    vqxs::device *object = vqxs::device::from_view(device);
    void *record = object->data_record();
    // The record is zeroed before the list is cleared, so it holds no reference to units that are
    // gone.
    if (record != nullptr) std::memset(record, 0, object->data_size());
    list_clear(&published->units);
}

// Raises an event for each id whose state differs from *before, then stores the new state, so a
// repeated call raises nothing. From {1, 0} to {0, 0, 1}, id 0 goes off and id 2 comes on.
void receiver_raise_changes(vqxs_device_t *device, uint32_t serial, std::vector<uint8_t> *before,
                            const std::vector<uint8_t> &now) {
    if (before->size() < now.size()) before->resize(now.size(), 0);
    for (size_t id = 0; id < before->size(); ++id) {
        // *before never shrinks; an id beyond the end of now counts as off, so its event is still
        // cleared.
        const uint8_t on = id < now.size() ? now[id] : 0;
        if ((*before)[id] == on) continue;
        vqxs_device_raise_event(device, int32_t(id), int32_t(serial), on ? 1 : 0);
        (*before)[id] = on;
    }
}
