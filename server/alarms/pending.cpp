/*
 * Keeps the pending notices in a map in memory and mirrors that map to one file, so that they
 * outlive the process. A change made by add, remove or mark happens under the store's mutex, and
 * pending_write then encodes the whole map anew before the mutex is let go. Load is the way back
 * and belongs before the others: it sets the configuration the path is taken from, clears the map
 * and picks the next id. Encode and decode must walk the same fields in the same order, since a
 * record carries no field names.
 */
#include "alarms/pending.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "alarms/state_record.h"
#include "base/cache_file.h"
#include "base/config.h"
#include "base/status.h"
#include "common/byteorder.h"
#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/file.h"

namespace {

// The store's file, written whole under the store's lock; "" without a data directory.
std::string pending_path(vqxs::config *cfg) {
    // The directory is copied into a string before the path lock is released, so the result no
    // longer depends on the settings afterwards.
    if (cfg == nullptr) return "";
    const vqxs_config_settings_t *st = vqxs_config_lock_paths(cfg);
    std::string dir = st != nullptr && st->dir_data != nullptr ? st->dir_data : "";
    vqxs_config_unlock_paths(cfg);
    return dir.empty() ? "" : dir + "/" + VQXS_ALARM_PENDING_FILE;
}

// Expects the caller to hold the store's mutex, as it walks the entries without taking it. In
// memory-only mode the path is empty and 0 comes back, so callers need no case of their own.
int pending_write(vqxs_alarm_pending_t *store) {
    const std::string path = pending_path(store->config);
    if (path.empty()) return 0;
    std::string bytes;
    try {
        bytes.assign(VQXS_CACHE_FILE_HEADER, '\0');
        // Version 1 is stored as the bytes 00 01, high byte first, unlike the record fields that
        // follow the header.
        vqx::put_be16(reinterpret_cast<uint8_t *>(bytes.data()), VQXS_ALARM_PENDING_VERSION);
        bytes.reserve(VQXS_CACHE_FILE_HEADER +
                      store->entries.size() * VQXS_ALARM_PENDING_RECORD_SIZE);
        std::string rec(VQXS_ALARM_PENDING_RECORD_SIZE, '\0');
        for (const auto &[id, e] : store->entries) {
            vqxs_alarm_pending_encode(&e, reinterpret_cast<uint8_t *>(rec.data()));
            bytes += rec;
        }
    } catch (const std::bad_alloc &) {
        return vqxs_error_no_memory();
    }
    // The file is replaced in one step, so a stop in the middle leaves the former list readable.
    // Mode 0600 gives access to the file's owner alone.
    int rc = sys_file_write_atomic(path.c_str(), bytes.data(), bytes.size(), 0600);
    if (rc != 0)
        return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_WRITE_DATA_FILE, rc,
                                  "cannot write the pending alarm notices %s", path.c_str());
    return 0;
}

} // namespace

// The numbers between the output and the first text take 40 bytes: two of 1, one of 2 and nine of
// 4. A field added here needs the same step in decode, a new record size and a new version.
void vqxs_alarm_pending_encode(const vqxs_alarm_pending_entry_t *entry,
                               uint8_t out[VQXS_ALARM_PENDING_RECORD_SIZE]) {
    const vqxs_alarm_notice_t &n = entry->notice;
    vqxs_alarm_record_writer w{out};
    w.u32(entry->id);
    w.u16(entry->output);
    w.u8(n.kind);
    w.u8(n.alarm_type);
    w.u32(n.action_id);
    w.u32(n.alarm_id);
    w.u32(n.device_id);
    w.u16(static_cast<uint16_t>(n.device_event));
    w.u32(static_cast<uint32_t>(n.device_param));
    w.u32(static_cast<uint32_t>(n.device_state));
    w.u32(static_cast<uint32_t>(n.time));
    w.u32(static_cast<uint32_t>(n.last_sent));
    w.u32(static_cast<uint32_t>(n.report_sheet_id));
    w.u32(n.delivered_mask);
    w.text(n.action_name, sizeof n.action_name);
    w.text(n.user, sizeof n.user);
    w.text(n.text, sizeof n.text);
    w.text(n.event, sizeof n.event);
    // A count above the limit is written as 0, because decode refuses such a record; the notice
    // then survives without its keys.
    const uint32_t count = n.key_count <= VQXS_ALARM_NOTICE_KEYS_MAX ? n.key_count : 0;
    w.u32(count);
    // Unused slots are written as empty texts to keep the record length fixed, which load relies
    // on to find record n at n times the record size.
    for (uint32_t i = 0; i < VQXS_ALARM_NOTICE_KEYS_MAX; ++i) {
        w.text(i < count ? n.keys[i].key : "", VQXS_ALARM_NOTICE_KEY_SIZE);
        w.text(i < count ? n.keys[i].value : "", VQXS_ALARM_NOTICE_VALUE_SIZE);
    }
}

int vqxs_alarm_pending_decode(const uint8_t in[VQXS_ALARM_PENDING_RECORD_SIZE],
                              vqxs_alarm_pending_entry_t *entry) {
    memset(entry, 0, sizeof *entry);
    vqxs_alarm_notice_t &n = entry->notice;
    vqxs_alarm_record_reader r{in};
    entry->id = r.u32();
    entry->output = r.u16();
    n.kind = r.u8();
    n.alarm_type = r.u8();
    n.action_id = r.u32();
    n.alarm_id = r.u32();
    n.device_id = r.u32();
    // The signed casts bring negative values back: -1 is written as 0xFFFF and read as 65535
    // before the cast.
    n.device_event = static_cast<int16_t>(r.u16());
    n.device_param = static_cast<int32_t>(r.u32());
    n.device_state = static_cast<int32_t>(r.u32());
    n.time = static_cast<int32_t>(r.u32());
    n.last_sent = static_cast<int32_t>(r.u32());
    n.report_sheet_id = static_cast<int32_t>(r.u32());
    n.delivered_mask = r.u32();
    r.text(n.action_name, sizeof n.action_name);
    r.text(n.user, sizeof n.user);
    r.text(n.text, sizeof n.text);
    r.text(n.event, sizeof n.event);
    n.key_count = r.u32();
    // On this and the later failure the entry is already partly filled, so a caller must not use
    // it unless 0 was returned.
    if (n.key_count > VQXS_ALARM_NOTICE_KEYS_MAX) return SYS_ERROR_INVALID_DATA;
    for (uint32_t i = 0; i < VQXS_ALARM_NOTICE_KEYS_MAX; ++i) {
        r.text(n.keys[i].key, sizeof n.keys[i].key);
        r.text(n.keys[i].value, sizeof n.keys[i].value);
    }
    if (entry->id == 0 || n.kind < VQXS_ALARM_NOTICE_ON || n.kind > VQXS_ALARM_NOTICE_REPORT)
        return SYS_ERROR_INVALID_DATA;
    n.pending_id = entry->id;
    return 0;
}

int vqxs_alarm_pending_load(vqxs_alarm_pending_t *store, vqxs::config *cfg) {
    std::lock_guard<std::mutex> g(store->mutex);
    // A null config marks the memory-only mode for later writes.
    store->config = pending_path(cfg).empty() ? nullptr : cfg;
    store->entries.clear();
    store->next_id = 1;
    if (store->config == nullptr) return 0;
    void *data = nullptr;
    uint32_t size = VQXS_ALARM_PENDING_RECORD_SIZE;
    int rc = vqxs_cache_file_read(cfg, VQXS_ALARM_PENDING_FILE, &data, &size,
                                  VQXS_ALARM_PENDING_VERSION);
    if (rc != 0 || data == nullptr) return rc;
    const auto *bytes = static_cast<const uint8_t *>(data);
    auto entry = std::make_unique<vqxs_alarm_pending_entry_t>();
    // Bytes at the end that do not fill a record are left alone.
    for (uint32_t at = 0; at + VQXS_ALARM_PENDING_RECORD_SIZE <= size;
         at += VQXS_ALARM_PENDING_RECORD_SIZE) {
        // Of two records with one id the first stays: ids 5, 9, 5 give two entries, one log line
        // and a next id of 10.
        if (vqxs_alarm_pending_decode(bytes + at, entry.get()) != 0 ||
            store->entries.count(entry->id) != 0) {
            vqxs_log(SYS_LOG_WARNING, "pending alarm notices: record %u dropped",
                     at / VQXS_ALARM_PENDING_RECORD_SIZE);
            continue;
        }
        store->entries[entry->id] = *entry;
        if (entry->id >= store->next_id) store->next_id = entry->id + 1;
    }
    free(data);
    return 0;
}

int vqxs_alarm_pending_add(vqxs_alarm_pending_t *store,
                           const std::vector<vqxs_alarm_pending_entry_t *> &entries) {
    if (entries.empty()) return 0;
    std::lock_guard<std::mutex> g(store->mutex);
    try {
        for (vqxs_alarm_pending_entry_t *e : entries) {
            // The counter reaches 0 after 4294967295; 0 is skipped because decode takes it for a
            // broken record.
            if (store->next_id == 0) store->next_id = 1;
            e->id = store->next_id++;
            e->notice.pending_id = e->id;
            store->entries[e->id] = *e;
        }
    } catch (const std::bad_alloc &) {
        return vqxs_error_no_memory();
    }
    return pending_write(store);
}

void vqxs_alarm_pending_remove(vqxs_alarm_pending_t *store, uint32_t id) {
    std::lock_guard<std::mutex> g(store->mutex);
    if (store->entries.erase(id) != 0) pending_write(store);
}

void vqxs_alarm_pending_mark(vqxs_alarm_pending_t *store, uint32_t id, uint32_t index) {
    std::lock_guard<std::mutex> g(store->mutex);
    auto it = store->entries.find(id);
    // The mask has 32 bits, and shifting by 32 or more is undefined. Index 3 sets the bit of value
    // 8.
    if (it == store->entries.end() || index >= 32) return;
    it->second.notice.delivered_mask |= 1u << index;
    pending_write(store);
}

std::vector<vqxs_alarm_pending_entry_t> vqxs_alarm_pending_list(vqxs_alarm_pending_t *store) {
    // Copies let the caller send without holding the mutex, while remove and mark run on other
    // threads.
    std::lock_guard<std::mutex> g(store->mutex);
    std::vector<vqxs_alarm_pending_entry_t> out;
    out.reserve(store->entries.size());
    for (const auto &[id, e] : store->entries)
        out.push_back(e);
    return out;
}
