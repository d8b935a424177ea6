// The status-check round both radio logger classes (ZT516, ZT529) run from their poll.
//
// State has `loggers` (a vector of loggers with `address`, `answered` and `missing`),
// `next_check` and `check_period_s` (monotonic seconds), all under the device lock, and
// `round_work`, a vector of the same kind that only the round uses. The round
// does nothing before next_check (while the device communicates); else it checks a copy of every
// logger without the lock (check(logger, &error): false when it did not answer), and when none
// answered it is the device's communication error. Otherwise the loggers are stored (unless a
// reconfiguration changed them meanwhile), the next check is set, publish(now) makes the record
// and each logger whose answering changed raises or clears its event (raise(address, missing)).
// *read: some logger answered.
//
// radio_class_memory_image: a logger's memory read by one driver request into the image of a
// temporary database file (log_image.h), the answer of both classes' memory-read functions; the
// dialogs' functions both models share (signal table, channel change, broadcast search) by the
// model's driver request kinds; radio_class_stored_load / _save: each logger's last stored
// record time in the class's cache data file, so that the automatic memory reading
// (radio_class_read_memories) resumes after a restart without reading a memory again.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/cache_file.h"
#include "base/config.h"
#include "base/status.h"
#include "base/vqxs.h"
#include "common/byteorder.h"
#include "common/sys/file.h"
#include "db/vqxdb.h"
#include "devices/device.h"
#include "devices/device_services.h"
#include "devices/device_status.h"
#include "devices/log_image.h"
#include "radio/zt516.h"
#include "records/radio_logger_records.h"

// One value of a logger as its class publishes and logs it, named by a text the logger keeps
// (a list of them lives no longer than the logger), and a list of at most N of them.
struct radio_class_value {
    const char *name;
    const char *info;
    int32_t value;
    bool valid;
};

template <int N> struct radio_class_values {
    radio_class_value items[N];
    int count = 0;
    void add(const char *name, const char *info, int32_t value, bool valid) {
        if (count < N) items[count++] = {name, info, value, valid};
    }
    const radio_class_value *begin() const { return items; }
    const radio_class_value *end() const { return items + count; }
};

template <class State, class Check, class Publish, class Raise>
int radio_class_round(vqxs_device_t *device, State *st, uint32_t now, bool *read, Check check,
                      Publish publish, Raise raise) {
    // The poll thread's copy, kept between rounds so that its room is reused.
    auto &work = st->round_work;
    {
        vqxs_device_guard lock(device);
        if (st->next_check != 0 && now < st->next_check && device->status == VQXS_DEVICE_STATUS_OK)
            return 0;
        work.assign(st->loggers.begin(), st->loggers.end());
    }
    int error = 0;
    int answered = 0;
    for (auto &l : work)
        if (check(&l, &error)) ++answered;
    if (error == VQXS_E_LOCKED) return error;
    if (!work.empty() && answered == 0) {
        // The base station or every logger is out of reach: the device's communication.
        vqxs_device_guard lock(device);
        st->next_check = 0;
        return vqxs_device_comm_error(device, error);
    }
    std::vector<std::pair<uint16_t, bool>> events;
    {
        vqxs_device_guard lock(device);
        if (st->loggers.size() == work.size()) {
            for (auto &l : work)
                if (l.missing != !l.answered) {
                    l.missing = !l.answered;
                    events.emplace_back(l.address, l.missing);
                }
            st->loggers.swap(work);
        }
        st->next_check = now + st->check_period_s;
    }
    vqxs_device_set_comm_time(device, 0, false);
    const int rc = publish(now);
    for (const auto &[address, missing] : events)
        raise(address, missing);
    *read = answered != 0;
    return rc;
}

// The list of the current-data record (`published`, whose items the device's record points to)
// brought to the loggers' entries (each logger's `entry`, of the item's size) under the device
// lock: the items are written over in place where they differ (their indexes into *changed),
// when the list has as many items as there are loggers; false when it has not (the caller makes
// a new list).
template <class Item, class Logger>
bool radio_class_update_items(list_t *published, const std::vector<Logger> &loggers,
                              std::vector<uint32_t> *changed) {
    changed->clear();
    if (list_count(published) != loggers.size()) return false;
    uint32_t i = 0;
    for (list_node_t *node = list_first(published); node != nullptr;
         node = list_node_next(published, node), ++i) {
        auto *item = static_cast<Item *>(list_node_data(published, node));
        if (std::memcmp(item->bytes, loggers[i].entry.bytes, sizeof item->bytes) == 0) continue;
        *item = loggers[i].entry;
        changed->push_back(i);
    }
    return true;
}

// Whether the device's snapshot holds an encoding of its current-data record (under the device
// lock): a record the class left as it was since its last status set needs no new encoding, and
// one of which it knows the changes can be patched into it.
inline bool radio_class_snapshot_held(vqxs_device_t *device) {
    return vqxs::device::from_view(device)->snapshot()->length > 0;
}

// The driver's request of kind K (in: its request record) gives the logger's records in a Log
// (`count`, `items`); rows(item, file) writes one record's rows into the image file. The answer
// is the image's bytes, none when the logger holds no records; the driver's records go back
// with the request of kind FreeK also on failure, and the file and its folder are removed.
template <class K, class FreeK, class Rows>
int radio_class_memory_image(vqxs_device_t *device, vqxs_device_request_t *request,
                             typename K::in::type in, const char *prefix, Rows rows,
                             std::vector<uint8_t> *bytes) {
    using Log = typename K::out::type;
    Log log{};
    int rc = vqxs_device_call_on<K>(device, *request, &in, &log);
    bytes->clear();
    if (rc == 0 && log.count != 0) {
        struct job_t {
            const Log *log;
            Rows *rows;
        } job{&log, &rows};
        rc = log_image_make_with(
            device, prefix,
            [](vqxs_device_t *, vqxdb_t *file, void *user, uint32_t *) {
                auto *j = static_cast<job_t *>(user);
                for (uint32_t i = 0; i < j->log->count; ++i) {
                    const int r = (*j->rows)(j->log->items[i], file);
                    if (r != 0) return r;
                }
                return 0;
            },
            &job, bytes);
    }
    if (log.items != nullptr) vqxs_device_call_on<FreeK>(device, *request, &log);
    return rc;
}

// The signal table of a logger, or of the interface alone (the logger's address is then not
// used).
template <class K>
int radio_class_signal(vqxs_device_t *device, vqxs_device_request_t *request,
                       const vqxc_radio_signal_request_t &in, vqxc_radio_signal_table_t &out) {
    zt516_noise_request_t r{in.address, in.interface_only != 0};
    radio_noise_scan_t scan{};
    const int rc = vqxs_device_call_on<K>(device, *request, &r, &scan);
    if (rc != 0) return rc;
    uint8_t *b = out.bytes;
    std::memset(b, 0, sizeof out.bytes);
    b[0] = scan.channel;
    for (int c = 0; c < 16; ++c) {
        vqx::put_le16(b + 2 + 2 * c, uint16_t(scan.node[c]));
        vqx::put_le16(b + 34 + 2 * c, uint16_t(scan.base[c]));
    }
    return 0;
}

// The channel a logger answers on.
template <class K>
int radio_class_find_channel(vqxs_device_t *device, vqxs_device_request_t *request,
                             uint16_t address, vqxc_radio_channel_found_t &out) {
    zt516_channel_found_t f{};
    const int rc = vqxs_device_call_on<K>(device, *request, &address, &f);
    out.channel = f.channel;
    out.found = f.found ? 1 : 0;
    return rc;
}

// A channel change: the channel and the logger's channel 0..15, the logger one of the list
// unless the interface itself moves.
inline bool radio_class_channel_change(const vqxc_radio_channel_request_t &in, bool listed,
                                       zt516_channel_change_t *out) {
    if (in.channel > 15 || in.logger_channel > 15 || (in.interface_itself == 0 && !listed))
        return false;
    *out = zt516_channel_change_t{in.channel, in.address, in.interface_itself != 0,
                                  in.logger_elsewhere != 0, in.logger_channel};
    return true;
}

// The next logger answering the broadcast search.
template <class K>
int radio_class_search(vqxs_device_t *device, vqxs_device_request_t *request,
                       vqxc_radio_search_reply_t &out) {
    zt516_found_t f{};
    const int rc = vqxs_device_call_on<K>(device, *request, &f);
    vqx::put_le16(out.bytes, f.node);
    vqx::put_le16(out.bytes + 2, uint16_t(f.node_signal));
    vqx::put_le16(out.bytes + 4, uint16_t(f.base_signal));
    return rc;
}

// ---- the loggers' last stored record times ----

// One record of the file: the logger's address and the time of its newest stored record.
struct radio_stored_record_t {
    uint16_t address;
    uint16_t spare;
    uint32_t time;
};
constexpr uint16_t radio_stored_version = 1;

inline std::string radio_class_stored_name(const vqxs_device_t *device, const char *prefix) {
    return std::string(prefix) + "_" + std::to_string(device->id) + ".dat";
}

// The times of the last run (none: every logger's memory is read from its start).
inline std::map<uint16_t, uint32_t> radio_class_stored_load(vqxs_device_t *device,
                                                            const char *prefix) {
    std::map<uint16_t, uint32_t> out;
    if (device->config == nullptr) return out;
    void *buffer = nullptr;
    uint32_t size = sizeof(radio_stored_record_t);
    const std::string name = radio_class_stored_name(device, prefix);
    const int rc =
        vqxs_cache_file_read(device->config, name.c_str(), &buffer, &size, radio_stored_version);
    if (rc != 0)
        vqxs_log(SYS_LOG_WARNING, "%s (%s): cache file %s not read (%08x), memories read afresh",
                 device->type, device->name, name.c_str(), unsigned(rc));
    for (uint32_t at = 0; buffer != nullptr && at + sizeof(radio_stored_record_t) <= size;
         at += sizeof(radio_stored_record_t)) {
        radio_stored_record_t r{};
        std::memcpy(&r, static_cast<const uint8_t *>(buffer) + at, sizeof r);
        out[r.address] = r.time;
    }
    std::free(buffer);
    return out;
}

// The times written through a temporary file: the file on disk is the old or the new one.
inline int radio_class_stored_save(vqxs_device_t *device, const char *prefix,
                                   const std::map<uint16_t, uint32_t> &stored) {
    if (device->config == nullptr) return 0;
    std::vector<uint8_t> bytes(VQXS_CACHE_FILE_HEADER);
    vqx::put_be16(bytes.data(), radio_stored_version);
    for (const auto &[address, time] : stored) {
        const radio_stored_record_t r{address, 0, time};
        const auto *b = reinterpret_cast<const uint8_t *>(&r);
        bytes.insert(bytes.end(), b, b + sizeof r);
    }
    std::string path;
    {
        const vqxs_config_settings_t *st = vqxs_config_lock_paths(device->config);
        path = st != nullptr && st->dir_data != nullptr ? st->dir_data : "";
        vqxs_config_unlock_paths(device->config);
    }
    path += "/" + radio_class_stored_name(device, prefix);
    const int w = sys_file_write_atomic(path.c_str(), bytes.data(), bytes.size(), 0600);
    if (w != 0)
        return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_WRITE_DATA_FILE, w,
                                  "%s (%s): cannot write cache file %s", device->type, device->name,
                                  path.c_str());
    return 0;
}

// ---- automatic memory reading ----

// After a status check: the memory of every logger that answered, from its last stored record
// on (range(address, from): the driver request record of the request of kind RangeK), into the
// data cache (rows(address, item, db) writes one record's rows); the driver's records handed
// back with the request of kind FreeK, each logger's newest time kept in the cache file (`prefix`)
// after it. State has `loggers` (with `address` and `answered`), and under the device lock
// `reading` (the address being read), `progress` (per mille of the loggers, 1000 when done) and
// `memory_empty` (address -> its memory read and no record ever stored); `stored` belongs to
// the poll thread. A logger whose reading fails is left for the next check; the others are
// read all the same (the first error is the answer).
template <class RangeK, class FreeK, class State, class Range, class Rows>
int radio_class_read_memories(vqxs_device_t *device, State *st,
                              const vqxs_device_request_t *request, const char *prefix, Range range,
                              Rows rows) {
    using Log = typename RangeK::out::type;
    std::vector<uint16_t> answered;
    {
        vqxs_device_guard lock(device);
        for (const auto &l : st->loggers)
            if (l.answered) answered.push_back(l.address);
    }
    struct job_t {
        uint16_t address;
        const Log *log;
        uint32_t after; // only records after this time
        uint32_t newest;
        Rows *rows;
    };
    int first_error = 0;
    for (size_t i = 0; i < answered.size(); ++i) {
        const uint16_t address = answered[i];
        {
            vqxs_device_guard lock(device);
            st->reading = address;
            st->progress = uint16_t(1000 * i / answered.size());
        }
        const auto known = st->stored.find(address);
        const uint32_t after = known != st->stored.end() ? known->second : 0;
        typename RangeK::in::type request_record = range(address, after != 0 ? after + 1 : 0);
        Log log{};
        int rc = vqxs_device_call_on<RangeK>(device, *request, &request_record, &log);
        if (rc == 0 && log.count != 0) {
            job_t job{address, &log, after, after, &rows};
            // The device's last log time stays the polled values' (the records are older).
            uint32_t t = 0;
            rc = vqxs_device_write_log_data(
                device,
                [](vqxs_device_t *, vqxdb_t *db, void *user, uint32_t *) {
                    auto *j = static_cast<job_t *>(user);
                    for (uint32_t k = 0; k < j->log->count; ++k) {
                        const auto &item = j->log->items[k];
                        if (item.time <= j->after) continue; // stored before
                        const int r = (*j->rows)(j->address, item, db);
                        if (r != 0) return r;
                        if (item.time > j->newest) j->newest = item.time;
                    }
                    return 0;
                },
                &job, &t, true, nullptr);
            if (rc == 0 && job.newest > after) {
                st->stored[address] = job.newest;
                rc = radio_class_stored_save(device, prefix, st->stored);
            }
        }
        if (log.items != nullptr) vqxs_device_call_on<FreeK>(device, *request, &log);
        if (rc == 0) {
            vqxs_device_guard lock(device);
            st->memory_empty[address] = st->stored.count(address) == 0;
        } else if (first_error == 0) {
            first_error = rc;
        }
    }
    vqxs_device_guard lock(device);
    st->reading = 0;
    if (first_error == 0) st->progress = 1000;
    return first_error;
}

// The loggers whose polled values are logged: all of them without the automatic reading, else
// those whose memory has been read and found without records.
template <class State, class Logger>
std::vector<Logger> radio_class_polled_loggers(vqxs_device_t *device, State *st, bool auto_read,
                                               const std::vector<Logger> &loggers) {
    if (!auto_read || st == nullptr) return loggers;
    std::vector<Logger> out;
    vqxs_device_guard lock(device);
    for (const Logger &l : loggers) {
        const auto empty = st->memory_empty.find(l.address);
        if (empty != st->memory_empty.end() && empty->second) out.push_back(l);
    }
    return out;
}
