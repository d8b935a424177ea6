// The GSM logger device class.
#include "devices/zt514.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "base/cache_file.h"
#include "base/config.h"
#include "base/vqxs.h"
#include "common/byteorder.h"
#include "common/cfg.h"
#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/file.h"
#include "common/sys/time.h"
#include "db/vqxdb.h"
#include "devices/device_class.h"
#include "devices/device_services.h"
#include "devices/device_status.h"
#include "devices/log_image.h"
#include "records/device_records.h"
#include "records/radio_logger_records.h"
#include "records/zt512_record.h"
#include "records/zt514_record.h"

namespace {

// Used when the device has no poll period of its own: zt514dev_poll asks for the next poll after
// this many milliseconds if poll_period is 0.
constexpr uint32_t zt514dev_poll_ms = 1000;
// Goes in front of the saved loggers and is handed to the reader. The loggers are stored as raw
// zt514_data_t bytes, so a changed layout of that struct or of the model block offsets below needs
// a new number, or old bytes would be read under the new layout.
constexpr uint16_t zt514dev_cache_version = 1;

// The class's part of a logger's model block: where its samples stood (given back to the
// driver by request 7), the removed mark, and the Unix time of the last contact.
constexpr size_t zt514dev_mb_time = 0;
// The offsets pack without gaps: time in bytes 0-3, page in 4-5, wrap in 6, removed in 7, contact
// in 8-11. The numbers are copied in the machine's own byte order.
constexpr size_t zt514dev_mb_page = 4;
constexpr size_t zt514dev_mb_wrap = 6;
constexpr size_t zt514dev_mb_removed = 7;
constexpr size_t zt514dev_mb_contact = 8;

// Holds the device lock for a scope, so that an early return, such as the one for an unknown
// logger in zt514dev_memory, still releases it. It cannot be copied, because a copy would unlock a
// second time.
class zt514dev_lock {
  public:
    explicit zt514dev_lock(vqxs_device_t *device) : device_(device) { vqxs_device_lock(device_); }
    ~zt514dev_lock() { vqxs_device_unlock(device_); }
    zt514dev_lock(const zt514dev_lock &) = delete;
    zt514dev_lock &operator=(const zt514dev_lock &) = delete;

  private:
    vqxs_device_t *device_;
};

// A series of the data cache by input kind: its info text (unit, decimals) and quantity code.
struct zt514dev_series {
    const char *info;
    uint16_t quantity;
    // A signed series reads the raw 16 bits as two's complement and takes 0x7FFF, besides 0xFFFF,
    // as "no value".
    bool is_signed;
};

// Kinds that differ in the logger but measure the same quantity share one entry: 1 and 2, 4 and 5,
// 6 and 7. Kind 0 and kinds above 11 give null, which the callers that pass a logger's kinds take
// as "no input here" and skip.
const zt514dev_series *zt514dev_series_of(uint8_t kind) {
    static const zt514dev_series t = {
        "s9.1|°C|8888888.8|6|4|80000001|7fffffff|80000000|80000000|7", 6, true};
    static const zt514dev_series rh = {
        "s9.1|%|8888888.8|5|4|80000001|7fffffff|80000000|80000000|7", 5, false};
    static const zt514dev_series p = {
        "s9.1|hPa|8888888.8|0|4|80000001|7fffffff|80000000|80000000|7", 0, false};
    static const zt514dev_series r = {
        "s9.1|W/m²|8888888.8|0|4|80000001|7fffffff|80000000|80000000|7", 0, false};
    static const zt514dev_series uv = {
        "s9.1|UV|8888888.8|0|4|80000001|7fffffff|80000000|80000000|7", 0, false};
    static const zt514dev_series rain = {
        "s9.1|mm|8888888.8|0|4|80000001|7fffffff|80000000|80000000|7", 0, false};
    static const zt514dev_series speed = {
        "s9.1|m/s|8888888.8|0|4|80000001|7fffffff|80000000|80000000|7", 0, false};
    static const zt514dev_series dir = {
        "s9.1|°|8888888.8|0|4|80000001|7fffffff|80000000|80000000|7", 0, false};
    switch (kind) {
    case 1:
    case 2: return &t;
    case 3: return &rh;
    case 4:
    case 5: return &p;
    case 6:
    case 7: return &r;
    case 8: return &uv;
    case 9: return &rain;
    case 10: return &speed;
    case 11: return &dir;
    default: return nullptr;
    }
}

// A raw value of an input as the data cache stores it (0x80000000: no value).
uint32_t zt514dev_value(uint8_t kind, uint16_t raw) {
    // Raw 0xFF9C of kind 1 is -100 and is widened with its sign to 0xFFFFFF9C; the same bits of
    // kind 3 stay 65436. Raw 0x7FFF is "no value" for kind 1 but the number 32767 for kind 3.
    const zt514dev_series *s = zt514dev_series_of(kind);
    if (s == nullptr || raw == 0xFFFF || (s->is_signed && raw == 0x7FFF)) return 0x80000000u;
    return s->is_signed ? uint32_t(int32_t(int16_t(raw))) : uint32_t(raw);
}

// The logger's name as clients show it: its own, else "ZT-514 nr <serial>".
std::string zt514dev_logger_name(const zt514_data_t &d) {
    // The stored name may fill its field without a terminator, so its length is bounded by the
    // field.
    if (d.name[0] != '\0') return std::string(d.name, strnlen(d.name, sizeof d.name));
    return "ZT-514 nr " + std::to_string(d.serial);
}

// What the class must remember of a logger across restarts; it travels in the logger's model
// block. The zeros of a new entry mean that nothing is stored yet, so samples with a time above 0
// are written, and that no contact was ever seen.
struct zt514dev_progress {
    int32_t taken = 0;    // newest sample in the data cache
    uint16_t page = 0;
    uint8_t wrap = 0;
    uint32_t contact = 0; // Unix seconds of the last contact
};

// Made at the first configuration and deleted by zt514dev_stop. The poll works on the set and the
// maps without the device lock; the members marked "device lock" are the ones other calls read,
// and are exchanged under it.
struct zt514dev_state {
    zt514_data_set_t set;                           // the driver's loggers, kept across polls
    // Compared for change and never used as a time of day; a changed value is what stamps
    // progress.contact with Unix time.
    std::map<uint16_t, int32_t> seen;               // serial -> last service (driver's tick)
    std::map<uint16_t, zt514dev_progress> progress; // serial -> the class's part
    std::map<uint16_t, uint32_t> alarms;            // serial -> alarm bits raised
    std::map<uint16_t, uint16_t> sms_seen;          // serial -> SMS counter taken
    std::vector<zt514_data_t> loggers;              // published (device lock)
    std::vector<zt514_device_sms_t> sms;            // the device's SMS list (device lock)
    vqxc_zt514_data_t published{};                  // the list the current-data record points to
    // The value of set.changes at the last successful save. A poll without new samples writes the
    // file again when the two differ.
    uint32_t saved_changes = 0;
    uint32_t timeout_factor = ZT514_DEV_TIMEOUT_FACTOR;
    int32_t clock_sync = 1;
    // Owns the text that param.networks points to, so it has to stay unchanged for as long as
    // param is in use.
    std::string networks;
    zt514_open_param_t param{};
};

// The block the device framework sizes by private_size. A null state means "not configured yet",
// both to zt514dev_config, which then creates one, and to zt514dev_stop, which then has nothing to
// do.
struct zt514dev_private_t {
    zt514dev_state *state;
};

// Gives null before the first configuration and after a stop, so the callers test the result.
zt514dev_state *zt514dev_get(vqxs_device_t *device) {
    auto *p = static_cast<zt514dev_private_t *>(device->private_data);
    return p != nullptr ? p->state : nullptr;
}

// Reads the class's fields by memcpy, since the block is plain bytes without alignment. The
// removed mark is not read back here: the class takes it from the logger's own removed field.
void zt514dev_progress_get(const uint8_t *mb, zt514dev_progress *out) {
    std::memcpy(&out->taken, mb + zt514dev_mb_time, 4);
    std::memcpy(&out->page, mb + zt514dev_mb_page, 2);
    out->wrap = mb[zt514dev_mb_wrap];
    std::memcpy(&out->contact, mb + zt514dev_mb_contact, 4);
}

// Counterpart of zt514dev_progress_get; the two must use the same offsets and widths. The removed
// mark is passed separately because it is not part of the progress.
void zt514dev_progress_put(uint8_t *mb, const zt514dev_progress &in, uint8_t removed) {
    std::memcpy(mb + zt514dev_mb_time, &in.taken, 4);
    std::memcpy(mb + zt514dev_mb_page, &in.page, 2);
    mb[zt514dev_mb_wrap] = in.wrap;
    mb[zt514dev_mb_removed] = removed;
    std::memcpy(mb + zt514dev_mb_contact, &in.contact, 4);
}

// Tells paths on which loggers call in from a direct link; the poll puts the opposite into
// record.direct. The prefixes are compared with their case, and a null path counts as direct.
bool zt514dev_is_server_path(const char *path) {
    return path != nullptr &&
           (std::strncmp(path, "udps:", 5) == 0 || std::strncmp(path, "incoming:", 9) == 0 ||
            std::strncmp(path, "proxy:", 6) == 0);
}

// ---- the cache data file ----

std::string zt514dev_cache_name(const vqxs_device_t *device) {
    // The device id keeps the files of several devices of this class apart in the one data
    // directory.
    return "zt514_" + std::to_string(device->id) + ".dat";
}

// The directory text belongs to the configuration and is copied while the paths are locked; the
// pointer must not be used after the unlock.
std::string zt514dev_data_path(vqxs_device_t *device, const std::string &name) {
    const vqxs_config_settings_t *st = vqxs_config_lock_paths(device->config);
    std::string dir = st != nullptr && st->dir_data != nullptr ? st->dir_data : "";
    vqxs_config_unlock_paths(device->config);
    return dir + "/" + name;
}

// The loggers saved whole with the class's part (the driver's copies carry placeholders for
// the secrets), behind the file's version; written through a temporary file, so the file on
// disk is always the old or the new one.
int zt514dev_cache_save(vqxs_device_t *device, zt514dev_state *st) {
    // Without a configuration there is no data directory, so nothing is saved and that counts as
    // success.
    if (device->config == nullptr) return 0;
    char *bytes = nullptr;
    size_t size = 0;
    // The file is put together in memory first, so that its content is complete before the disk is
    // touched.
    FILE *memory = open_memstream(&bytes, &size);
    if (memory == nullptr) return vqxs_error_no_memory();
    bool ok = vqxs_cache_file_write_version(memory, zt514dev_cache_version);
    for (const zt514_data_t &d : st->set.loggers) {
        if (!ok) break;
        // A copy is changed and written, so that hiding the secrets and filling the model block
        // leave the working set as it is.
        zt514_data_t saved = d;
        zt514_hide_secrets(&saved);
        // A logger without an entry in progress gets one here, all zeros, which reads back as
        // "nothing stored, never contacted".
        zt514dev_progress_put(saved.model_block, st->progress[d.serial], d.removed);
        ok = std::fwrite(&saved, sizeof saved, 1, memory) == 1;
    }
    // The stream is closed even after a failed write, hence the fclose before the "&& ok". Closing
    // is also what makes bytes and size final; they must not be used earlier.
    ok = std::fclose(memory) == 0 && ok;
    int rc = 0;
    std::string path = zt514dev_data_path(device, zt514dev_cache_name(device));
    // A failure up to here comes from writing to memory and is reported as such; a failure on disk
    // gets its own error with the path.
    if (!ok)
        rc = vqxs_error_no_memory();
    else if (int w = sys_file_write_atomic(path.c_str(), bytes, size, 0600); w != 0)
        rc = vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_WRITE_DATA_FILE, w,
                                "ZT514 (%s): cannot write cache file %s", device->name,
                                path.c_str());
    // The memory stream's buffer belongs to the caller once the stream is closed, and is released
    // on the error paths too.
    std::free(bytes);
    // Moved on after success alone, so a change that could not be saved is still pending at the
    // next poll.
    if (rc == 0) st->saved_changes = st->set.changes;
    return rc;
}

// Leaves the list empty and reports success when the device has no configuration. The secrets in
// the loaded loggers are the placeholders that zt514dev_cache_save wrote.
int zt514dev_cache_load(vqxs_device_t *device, std::vector<zt514_data_t> *out) {
    if (device->config == nullptr) return 0;
    void *buffer = nullptr;
    uint32_t size = sizeof(zt514_data_t);
    std::string name = zt514dev_cache_name(device);
    int rc =
        vqxs_cache_file_read(device->config, name.c_str(), &buffer, &size, zt514dev_cache_version);
    if (rc == 0 && buffer != nullptr) {
        // The size now counts the bytes read. The division drops an incomplete record at the end:
        // two and a half records give two loggers.
        size_t n = size / sizeof(zt514_data_t);
        out->resize(n);
        // The raw copy needs zt514_data_t to stay a plain struct; a member such as std::string
        // would break both this and the fwrite in zt514dev_cache_save.
        std::memcpy(static_cast<void *>(out->data()), buffer, n * sizeof(zt514_data_t));
    }
    std::free(buffer);
    return rc;
}

// ---- samples ----

struct zt514dev_write_job {
    // The four lists run in parallel: index i of names, after and kinds belongs to entry i of
    // taken. The job holds pointers only, so the lists must outlive the write.
    const std::vector<zt514_taken_t> *taken;
    const std::vector<std::string> *names;
    const std::vector<int32_t> *after;                     // per entry: only later samples
    const std::vector<std::array<uint8_t, 8>> *kinds;      // per entry: the logger's inputs
};

// Callback of vqxs_device_write_log_data. It writes one record per sample and present input and
// hands back the newest sample time; after an error *time keeps the value it came with.
int zt514dev_writer(vqxs_device_t *device, vqxdb_t *db, void *user, uint32_t *time) {
    auto *job = static_cast<zt514dev_write_job *>(user);
    uint32_t newest = *time;
    for (size_t i = 0; i < job->taken->size(); ++i) {
        const std::string table = std::string(device->db_name) + "/";
        const uint8_t *kinds = (*job->kinds)[i].data();
        for (const zt514_record_t &r : (*job->taken)[i].samples) {
            // Makes a repeated offer harmless: with 1000 as the newest stored time, samples at 990
            // and 1000 are skipped and one at 1060 is written. Without it, samples whose
            // acknowledgement failed would be stored twice.
            if (r.time <= (*job->after)[i]) continue; // stored before
            for (unsigned ch = 0; ch < ZT514_CHANNELS; ++ch) {
                // An input absent from the sample writes no record at all, whereas a present one
                // with a raw "no value" writes a record holding 0x80000000.
                if (!r.present[ch]) continue;
                const zt514dev_series *s = zt514dev_series_of(kinds[ch]);
                if (s == nullptr) continue;
                uint8_t record[VQXDB_DATA_RECORD_SIZE] = {};
                // Little-endian time in bytes 0-3 and value in bytes 4-7; whatever the record has
                // beyond that stays zero.
                vqx::put_le32(record, uint32_t(r.time));
                vqx::put_le32(record + 4, zt514dev_value(kinds[ch], r.values[ch]));
                std::string name =
                    table + zt514_device_var_name((*job->names)[i], zt514_device_series(kinds, ch));
                int rc = vqxs_device_data_write(db, name.c_str(), s->info, record);
                if (rc != 0) return rc;
            }
            // Counted even when no input of the sample was written, so the time covers the samples
            // looked at and not just the records made.
            if (uint32_t(r.time) > newest) newest = uint32_t(r.time);
        }
    }
    *time = newest;
    return 0;
}

// Works in a fixed order: state, keys, driver, then the saved loggers. The driver has to be open
// before the loggers can be handed back to it, and trouble with the cache file is logged without
// failing the configuration.
int zt514dev_config(vqxs_device_t *device, vqxs_device_config_t *config) {
    auto *p = static_cast<zt514dev_private_t *>(device->private_data);
    device->data_version = VQXC_ZT514_RECORD_VERSION;
    // An existing state is kept when the device is configured again, so the loggers and their
    // progress live on.
    if (p->state == nullptr) {
        p->state = new (std::nothrow) zt514dev_state();
        if (p->state == nullptr) return vqxs_error_no_memory();
        // Set up at once, so that the first poll and a stop before any poll can free the list
        // although nothing was published.
        list_init(&p->state->published.loggers, true);
    }
    zt514dev_state *st = p->state;
    int factor = cfg_get_int_at(config->tree, config->section, "timeout_factor",
                                int(ZT514_DEV_TIMEOUT_FACTOR));
    // A factor below 1 would make the time limit of zt514_device_missing zero or, once unsigned,
    // huge, so it falls back to the default.
    st->timeout_factor = factor >= 1 ? uint32_t(factor) : ZT514_DEV_TIMEOUT_FACTOR;
    st->clock_sync = cfg_get_int_at(config->tree, config->section, "clock_sync", 1) != 0;
    // The client cap and the accepted sender networks.
    int max_clients = cfg_get_int_at(config->tree, config->section, "max_clients", 0);
    const char *networks = cfg_get_value_at(config->tree, config->section, "networks");
    // Must be assigned before param.networks takes its c_str(): a later assignment could move the
    // text and leave the pointer dangling.
    st->networks = networks != nullptr ? networks : "";
    st->param = zt514_open_param_t{};
    // A negative number becomes 0, the same as a missing key, instead of a huge unsigned cap.
    st->param.max_clients = max_clients > 0 ? uint32_t(max_clients) : 0;
    st->param.networks = st->networks.empty() ? nullptr : st->networks.c_str();
    int rc = vqxs_device_open(device, &st->param);
    if (rc != 0) return rc;

    // The loggers of the last run go back to the driver, with where their samples stood.
    std::vector<zt514_data_t> saved;
    rc = zt514dev_cache_load(device, &saved);
    if (rc != 0)
        vqxs_log(SYS_LOG_WARNING, "ZT514 (%s): cache file not read (%08x), loggers start afresh",
                 device->name, unsigned(rc));
    // With an empty list there is nothing to restore, and the driver is not asked.
    if (!saved.empty()) {
        rc = vqxs_device_call_direct<zt514_restore_request>(device, &saved);
        if (rc != 0) {
            vqxs_log(SYS_LOG_WARNING, "ZT514 (%s): loggers not restored (%08x)", device->name,
                     unsigned(rc));
        } else {
            // Taken over only when the driver accepted the loggers, so that the class and the
            // driver start from the same list.
            st->set.loggers = saved;
            for (zt514_data_t &d : st->set.loggers) {
                zt514dev_progress_get(d.model_block, &st->progress[d.serial]);
                // The saved service tick and SMS counter count as already seen. Otherwise the
                // first poll would take the old service for a new contact and stamp it with the
                // present time, and would fetch the SMS again although the counter had not moved.
                st->seen[d.serial] = d.last_service;
                st->sms_seen[d.serial] = d.sms_counter;
            }
        }
    }
    return 0;
}

// Raises one event for each alarm bit that differs, with 1 for on and 0 for off. From 0b001 to
// 0b110 it reports alarm 1 off, then 2 on and 3 on.
void zt514dev_alarm_changes(vqxs_device_t *device, uint16_t serial, uint32_t before,
                            uint32_t now) {
    for (int id = 1; id <= 32; ++id) {
        // The unsigned 1 matters: the loop goes up to id 32, which is bit 31.
        uint32_t bit = 1u << (id - 1);
        if ((before & bit) == (now & bit)) continue;
        vqxs_device_raise_event(device, id, serial, (now & bit) != 0 ? 1 : 0);
    }
}

// Samples into the data cache (flushed), the loggers saved, then acknowledged: 0 or the first
// error (the samples not acknowledged are offered again).
int zt514dev_samples(vqxs_device_t *device, zt514dev_state *st, const vqxs_device_request_t &base) {
    std::vector<zt514_taken_t> taken;
    int rc = vqxs_device_call_on<zt514_samples_request>(device, base, &taken);
    // Nothing to store or acknowledge. The loggers are still saved if the driver's change counter
    // moved, so that changes without samples survive a restart as well.
    if (rc != 0 || taken.empty()) {
        if (rc == 0 && st->set.changes != st->saved_changes) zt514dev_cache_save(device, st);
        return rc;
    }
    std::vector<std::string> names;
    std::vector<int32_t> after;
    std::vector<std::array<uint8_t, 8>> kinds;
    for (const zt514_taken_t &e : taken) {
        // Stands in for a logger that is not in the set, so that d is never null: its name is then
        // built from the serial and it has no input kinds.
        zt514_data_t blank{};
        blank.serial = e.serial;
        const zt514_data_t *d = &blank;
        for (const zt514_data_t &x : st->set.loggers)
            if (x.serial == e.serial) d = &x;
        names.push_back(zt514dev_logger_name(*d));
        // The writer skips samples up to this time; a logger without an entry starts at 0.
        after.push_back(st->progress[e.serial].taken);
        std::array<uint8_t, 8> k{};
        std::memcpy(k.data(), d->status.kinds, 8);
        kinds.push_back(k);
    }
    zt514dev_write_job job{&taken, &names, &after, &kinds};
    uint32_t t = 0;
    rc = vqxs_device_write_log_data(device, zt514dev_writer, &job, &t, true, nullptr);
    // Progress is not advanced and nothing is acknowledged, so the driver offers the same samples
    // at the next poll.
    if (rc != 0) return rc;
    for (const zt514_taken_t &e : taken) {
        zt514dev_progress &pr = st->progress[e.serial];
        for (const zt514_record_t &r : e.samples)
            if (r.time > pr.taken) pr.taken = r.time;
        // The entry's own last time may lie beyond the samples it carries. Both comparisons let
        // the time move forward only, so an older offer cannot lower it and cause samples to be
        // written again.
        if (e.last_time > pr.taken) pr.taken = e.last_time;
        pr.page = e.last_page;
        pr.wrap = e.wrap;
    }
    // Saved before the acknowledgement on purpose. If the program ends between the two steps, the
    // samples are offered again and the writer skips them by the saved time; the other way round,
    // the file would still hold the old position for samples already acknowledged.
    rc = zt514dev_cache_save(device, st);
    if (rc != 0) return rc;
    return vqxs_device_call_on<zt514_samples_done_request>(device, base, &taken);
}

// The received SMS of the loggers whose SMS counter moved: taken (which sets the logger's
// new-SMS flag that clients show until an operator clears it with function 16), kept in the
// device's list, and each new one written as a text record "<sender>: <text>" at its time into
// "<site>/<device>/<logger>/SMS" of the data cache, where clients read them. The counter is
// marked seen once they are flushed, so that a failed write takes them again.
void zt514dev_take_sms(vqxs_device_t *device, zt514dev_state *st, const vqxs_device_request_t &base) {
    for (const zt514_data_t &d : st->set.loggers) {
        // A logger not met before has 0 as its seen counter, so nothing is taken while its own
        // counter is still 0.
        if (d.serial == 0 || st->sms_seen[d.serial] == d.sms_counter) continue;
        zt514_serial_t serial{d.serial};
        std::vector<zt514_sms_t> sms;
        // After a failed request the counter stays unseen, and the next poll tries again.
        if (vqxs_device_call_on<zt514_take_sms_request>(device, base, &serial, &sms) != 0) continue;
        std::vector<zt514_device_sms_t> added;
        {
            zt514dev_lock lock(device);
            size_t n = zt514_device_sms_merge(&st->sms, d.serial, sms);
            // The merge may have dropped the oldest: the new ones are the last n.
            n = std::min(n, st->sms.size());
            // Copied out while the lock is held, so that the slower writing below runs without it.
            added.assign(st->sms.end() - long(n), st->sms.end());
        }
        const std::string table = zt514_device_var_name(zt514dev_logger_name(d), "SMS");
        int rc = 0;
        for (const zt514_device_sms_t &e : added) {
            // Sender and text may fill their fields without a terminator, so both lengths are
            // bounded.
            std::string text =
                std::string(e.sms.sender, strnlen(e.sms.sender, sizeof e.sms.sender)) + ": " +
                std::string(e.sms.text, strnlen(e.sms.text, sizeof e.sms.text));
            rc = vqxs_device_write_comment(device, table.c_str(), uint32_t(e.sms.time),
                                           text.c_str(), false);
            if (rc != 0) break;
        }
        // One flush covers all the records of this logger. When the merge found nothing new there
        // is nothing to flush, and the counter is simply marked as seen.
        if (rc == 0 && !added.empty()) rc = vqxs_device_flush_data(device);
        if (rc != 0) {
            vqxs_log(SYS_LOG_WARNING, "ZT514 (%s): SMS of logger %u not stored (%08x)",
                     device->name, unsigned(d.serial), unsigned(rc));
            // Out of the list again, so that the next poll takes and writes them anew.
            zt514dev_lock lock(device);
            // Cuts off exactly the entries added above, which are still the last ones because
            // nothing else in this class appends to the list. Left in, they would count as known
            // at the next merge and never be written.
            st->sms.resize(st->sms.size() >= added.size() ? st->sms.size() - added.size() : 0);
            continue;
        }
        st->sms_seen[d.serial] = d.sms_counter;
    }
}

// One round: fetch the loggers, note contacts, store samples and SMS, then build the record,
// publish it and raise the alarm events. Trouble with the samples does not stop the rest; it is
// kept and returned at the end.
int zt514dev_poll(vqxs_device_t *device, vqxs_device_poll_t *poll, bool *) {
    zt514dev_state *st = zt514dev_get(device);
    // Set before the first return, so that a failed poll too has an interval for the next one.
    poll->interval_ms = device->poll_period != 0 ? device->poll_period : zt514dev_poll_ms;
    if (st == nullptr) return VQXS_E_INTERNAL;

    // Read once, so that a contact stamped in this poll and the check for missing loggers use the
    // same moment.
    const uint32_t now = sys_time_now();
    const zt514_clock_t clock{int32_t(now), int32_t(sys_tick_sec()), st->clock_sync};
    int rc = vqxs_device_call_on<zt514_update_request>(device, poll->request, &clock, &st->set);
    if (rc != 0) {
        // A locked driver is passed on as it is and not turned into a communication error.
        if (rc == VQXS_E_LOCKED) return rc;
        return vqxs_device_comm_error(device, rc);
    }
    for (const zt514_data_t &d : st->set.loggers) {
        auto seen = st->seen.find(d.serial);
        // The driver's tick is compared for change only. A seen value of 500 and a new one of 560
        // mean a contact since the last poll, stamped with the present Unix time; 0 means the
        // logger was never served.
        if (d.last_service != 0 && (seen == st->seen.end() || seen->second != d.last_service)) {
            st->seen[d.serial] = d.last_service;
            st->progress[d.serial].contact = now;
        }
    }
    int result = zt514dev_samples(device, st, poll->request);
    zt514dev_take_sms(device, st, poll->request);

    // Worked out here but raised after the record is published: zt514dev_event_text finds a
    // logger's name in st->loggers, which by then holds this poll's list.
    std::vector<std::pair<uint16_t, uint32_t>> alarm_bits;
    for (const zt514_data_t &d : st->set.loggers) {
        if (d.serial == 0) continue;
        bool missing = zt514_device_missing(now, st->progress[d.serial].contact, d.status.w16,
                                            st->timeout_factor);
        // A removed logger gets no alarm bits, so alarms still standing when it was removed are
        // reported as off.
        alarm_bits.emplace_back(d.serial, d.removed ? 0u : zt514_device_alarms(&d, missing));
    }
    // The current-data record: every logger the driver knows, a removed one hidden.
    vqxc_zt514_data_t record{};
    list_init(&record.loggers, true);
    for (const zt514_data_t &d : st->set.loggers) {
        if (d.serial == 0) continue;
        auto *item =
            static_cast<vqxc_zt514_logger_t *>(std::calloc(1, sizeof(vqxc_zt514_logger_t)));
        // Until the append succeeds the item belongs to this function and is freed here;
        // afterwards it belongs to the list and goes with vqxc_zt514_data_free, together with the
        // items before it.
        if (item == nullptr || list_append(&record.loggers, item) == nullptr) {
            std::free(item);
            vqxc_zt514_data_free(&record);
            return vqxs_error_no_memory();
        }
        zt514_device_logger_out(&d, st->progress[d.serial].contact, item);
    }
    // A logger came or went, or its inputs or firmware changed: the clients rebuild their
    // views; any change of a logger: its commands.
    record.revision = st->set.visible_changes;
    record.changes = st->set.changes;
    record.now = now;
    record.direct = !zt514dev_is_server_path(vqxs_device_path(device));

    vqxs_device_set_comm_time(device, 0, false);
    {
        zt514dev_lock lock(device);
        // The poll changes its own set without the lock, so the other calls get a separate copy of
        // it.
        st->loggers = st->set.loggers;
    }
    int status_rc = vqxs_device_set_status(device, VQXS_DEVICE_STATUS_OK, &record);
    {
        // The record's list now is the one the device's current data points to.
        zt514dev_lock lock(device);
        // The old list may be freed only now. Before vqxs_device_set_status the current-data
        // record still pointed into it, and a reader would have met freed memory.
        vqxc_zt514_data_free(&st->published);
        st->published = record;
    }
    // Runs without the lock held by this function. A logger without an entry starts from no
    // alarms, so its first alarms are reported as switched on.
    for (const auto &[serial, bits] : alarm_bits) {
        uint32_t before = st->alarms[serial];
        if (before != bits) zt514dev_alarm_changes(device, serial, before, bits);
        st->alarms[serial] = bits;
    }
    // An error from the samples takes precedence over one from publishing the status.
    return result != 0 ? result : status_rc;
}

// Publishes one variable per input with a known kind, from the list of the last poll. The list and
// the device status are copied under one lock so that they belong together, and the rest runs
// without it.
int zt514dev_publish_vars(vqxs_device_t *device, vqxs_vars_t *vars) {
    zt514dev_state *st = zt514dev_get(device);
    if (st == nullptr) return 0;
    std::vector<zt514_data_t> loggers;
    bool communicating;
    {
        zt514dev_lock lock(device);
        loggers = st->loggers;
        communicating = device->status == VQXS_DEVICE_STATUS_OK;
    }
    // Slots are given out consecutively over all loggers, with inputs that have no series and
    // removed loggers left out. A variable's slot can therefore shift when a logger or an input
    // comes or goes.
    int slot = 0;
    for (const zt514_data_t &d : loggers) {
        if (d.removed || d.serial == 0) continue;
        const std::string name = zt514dev_logger_name(d);
        for (unsigned ch = 0; ch < ZT514_CHANNELS; ++ch) {
            const zt514dev_series *s = zt514dev_series_of(d.status.kinds[ch]);
            if (s == nullptr) continue;
            // The variable table is full: the remaining inputs are left out, and that is not an
            // error.
            if (slot >= ZT514_DEV_VARS) return 0;
            uint32_t value = zt514dev_value(d.status.kinds[ch], d.status.values[ch]);
            // Valid takes three things: the device communicates, the logger's status is valid and
            // the raw value is a real one. Otherwise the cell carries 0x80000000.
            bool valid = communicating && d.status.valid && value != 0x80000000u;
            uint8_t cell[5] = {};
            vqx::put_le32(cell, valid ? value : 0x80000000u);
            std::string var = zt514_device_var_name(name, zt514_device_series(d.status.kinds, ch));
            int rc = vqxs_device_add_var(device, vars, vqxs_device_var(device, slot++), valid,
                                         cell, var.c_str(), var.c_str(),
                                         VQXS_DEVICE_VAR_GROUP_DEFAULT,
                                         VQXS_DEVICE_VAR_POSITION_NONE, s->quantity, s->info);
            if (rc != 0) return rc;
        }
    }
    return 0;
}

// Writes the event's text into the caller's buffer, cut to its size and terminated by snprintf. An
// unknown logger or a stopped device still gets a text, built from the numbers alone.
int zt514dev_event_text(vqxs_device_t *device, vqxs_device_event_text_t *text) {
    if (text->buffer == nullptr || text->size <= 0) return VQXS_E_NOT_SUPPORTED;
    const int32_t id = text->event;
    // Relies on the power alarm having the highest id; the choices below also need the low block
    // to come before the high one.
    if (id < 1 || id > ZT514_ALARM_POWER) return VQXS_E_NOT_SUPPORTED;
    zt514dev_state *st = zt514dev_get(device);
    std::string name, input;
    if (st != nullptr) {
        zt514dev_lock lock(device);
        for (const zt514_data_t &d : st->loggers) {
            if (d.serial != uint16_t(text->param)) continue;
            name = zt514dev_logger_name(d);
            // The remainder by 8 gives the same input for the low and the high alarm, provided the
            // two blocks start a multiple of 8 apart.
            if (id >= ZT514_ALARM_LOW && id < ZT514_ALARM_POWER)
                input = zt514_device_series(d.status.kinds, unsigned(id - ZT514_ALARM_LOW) % 8);
        }
    }
    // With parameter 12 the text then starts with "nr 12".
    if (name.empty()) name = "nr " + std::to_string(text->param);
    if (id == ZT514_ALARM_MISSING) {
        std::snprintf(text->buffer, size_t(text->size), "%s: brak rejestratora", name.c_str());
    } else if (id == ZT514_ALARM_POWER) {
        std::snprintf(text->buffer, size_t(text->size), "%s: alarm zasilania zewnętrznego",
                      name.c_str());
    } else {
        // Inputs are counted from 1 for people: the third id of a block, remainder 2, becomes
        // "wejście 3".
        if (input.empty()) input = "wejście " + std::to_string((id - ZT514_ALARM_LOW) % 8 + 1);
        std::snprintf(text->buffer, size_t(text->size), "%s: %s - %s", name.c_str(),
                      input.c_str(), id < ZT514_ALARM_HIGH ? "próg dolny" : "próg górny");
    }
    return 0;
}

// Can be called again or on a device that was never configured; it then returns at once.
void zt514dev_stop(vqxs_device_t *device) {
    auto *p = static_cast<zt514dev_private_t *>(device->private_data);
    if (p == nullptr || p->state == nullptr) return;
    {
        zt514dev_lock lock(device);
        // The current-data record points into this list: it is emptied with the device.
        void *record = vqxs::device::from_view(device)->data_record();
        // Cleared before the list is freed and under the same lock, so that no reader holding the
        // lock finds a record pointing to freed loggers.
        if (record != nullptr) std::memset(record, 0, vqxs::device::from_view(device)->data_size());
        vqxc_zt514_data_free(&p->state->published);
    }
    // Deleted after the lock's scope has ended; the null pointer then makes a later configuration
    // build a new state.
    delete p->state;
    p->state = nullptr;
}

// ---- device functions ----

// Function 2: the client's settings image to the driver's record. Fields carrying the
// placeholder the client was shown keep the logger's own values (the driver's rule).
int zt514dev_settings(vqxs_device_t *device, const vqxc_zt514_settings_t &in,
                      vqxs_device_request_t *request) {
    zt514_settings_t settings;
    zt514_device_settings_in(in.image, &settings);
    return vqxs_device_call_on<zt514_settings_request>(device, *request, &settings);
}

// Function 19: the client's 32 characters become the driver's operator-code record; the driver
// refuses anything but the characters of such codes, and a code that does not fit, with 87.
int zt514dev_operator(vqxs_device_t *device, const vqxc_zt514_ussd_t &in,
                      vqxs_device_request_t *request) {
    // Starts as zeros, so the copied characters are followed by a terminator.
    zt514_operator_t code{};
    code.serial = in.serial;
    size_t n = strnlen(in.code, sizeof in.code);
    // A code as long as the driver's field is refused as well, because no room would be left for
    // its terminator.
    if (n >= sizeof code.code) return SYS_ERROR_INVALID_PARAMETER;
    std::memcpy(code.code, in.code, n);
    return vqxs_device_call_on<zt514_operator_request>(device, *request, &code);
}

// Function 4: a logger's recorded samples as the image of a database file (log_image.h), its
// series named as clients open them ("<site>/<device>/<logger>/T" ... "/DIR"); an empty answer
// when nothing of the logger is stored. The logger is the one the device lists under the
// number asked, else VQXS_E_DEVICE_DATA.
int zt514dev_memory(vqxs_device_t *device, const uint16_t &logger, vqxs_device_request_t *request) {
    // The caller passes the buffer for the answer in param4 of the request; without it there is
    // nowhere to put the image.
    auto *out = static_cast<pbuf_t *>(request->param4);
    zt514dev_state *st = zt514dev_get(device);
    if (out == nullptr || st == nullptr) return VQXS_E_INTERNAL;
    // Every series a logger's inputs may have had, with the kind its info text comes from.
    static const struct {
        const char *series;
        // Must be a kind that zt514dev_series_of knows, since the result is used below without a
        // test for null.
        uint8_t kind;
    } k_series[] = {{"T", 1},  {"T1", 1}, {"T2", 1},   {"T3", 1},     {"T4", 1},  {"RH", 3},
                    {"P", 4},  {"R", 6},  {"UV", 8},   {"RAIN", 9},   {"SPEED", 10}, {"DIR", 11}};
    std::vector<log_image_series_t> series;
    {
        // The names are built under the lock from the published list; reading the database
        // afterwards can take long and runs without it.
        zt514dev_lock lock(device);
        auto it = std::find_if(st->loggers.begin(), st->loggers.end(),
                               [&](const zt514_data_t &d) { return d.serial == logger; });
        // Number 0 marks an unused entry in the lists of this class, so it is refused even if such
        // an entry is present.
        if (logger == 0 || it == st->loggers.end())
            return vqxs_error_set(SYS_LOG_WARNING, VQXS_E_DEVICE_DATA, "ZT514 (%s): no logger %u",
                                  device->name, unsigned(logger));
        const std::string base = std::string(vqxs_device_db_name(device)) + "/";
        const std::string name = zt514dev_logger_name(*it);
        for (const auto &s : k_series)
            series.push_back({base + zt514_device_var_name(name, s.series),
                              zt514dev_series_of(s.kind)->info});
    }
    std::vector<uint8_t> bytes;
    uint32_t rows = 0;
    int rc = log_image_make(device, "zt514", series, &bytes, &rows);
    if (rc != 0) return rc;
    if (rows == 0) bytes.clear(); // nothing stored: the client says the memory is empty
    // With no rows the buffer is reset to length 0 and nothing is put into it, which is the empty
    // answer.
    if (pbuf_reset(out, uint32_t(bytes.size())) != 0 ||
        (!bytes.empty() && pbuf_put_bytes(out, bytes.data(), uint32_t(bytes.size())) != 0))
        return vqxs_error_no_memory();
    return 0;
}

// The logger a function names: its serial, read as the ZT512's logger request.
using zt514dev_logger_record = vqxs_record<uint16_t, vqxc_zt512_logger_request_serialize>;

// A function that is the driver's request of kind K on the logger the client names.
template <class K>
constexpr vqxs_device_command_entry_t zt514dev_logger_function(uint8_t rights, const char *text) {
    // The rows share one reader for a 16-bit number. A request whose input had another size would
    // be filled wrongly, so it must not compile.
    static_assert(sizeof(typename K::in::type) == sizeof(uint16_t), "the logger's number");
    return vqxs_device_driver_function<K, vqxc_zt512_logger_request_serialize, nullptr>(rights,
                                                                                        text);
}

// Rows of driver requests take their function number from the request type K; the others name
// theirs. Writing settings, clearing the memory, removing a logger, cancelling settings and
// deleting SMS list the configure right alone. The row with -1 ends the table.
const vqxs_device_command_entry_t zt514dev_commands[] = {
    vqxs_device_function<vqxs_record<vqxc_zt514_settings_t, vqxc_zt514_settings_serialize>,
                         vqxs_no_record, zt514dev_settings>(
        ZT514_REQ_SETTINGS, VQXS_RIGHT_CONFIGURE, "Zapis ustawień rejestratora"),
    zt514dev_logger_function<zt514_clear_memory_request>(VQXS_RIGHT_CONFIGURE,
                                                         "Kasowanie pamięci rejestracji"),
    vqxs_device_function<zt514dev_logger_record, vqxs_no_record, zt514dev_memory>(
        ZT514_DEV_READ_MEMORY, VQXS_RIGHT_READ | VQXS_RIGHT_OPERATE | VQXS_RIGHT_CONFIGURE,
        "Odczyt pamięci rejestracji"),
    zt514dev_logger_function<zt514_clear_alarms_request>(VQXS_RIGHT_OPERATE | VQXS_RIGHT_CONFIGURE,
                                                         "Kasowanie alarmów"),
    zt514dev_logger_function<zt514_clear_errors_request>(VQXS_RIGHT_OPERATE | VQXS_RIGHT_CONFIGURE,
                                                         "Kasowanie błędów"),
    zt514dev_logger_function<zt514_remove_request>(VQXS_RIGHT_CONFIGURE, "Usuwanie rejestratora"),
    zt514dev_logger_function<zt514_cancel_request>(VQXS_RIGHT_CONFIGURE,
                                                   "Anulowanie oczekujących ustawień"),
    zt514dev_logger_function<zt514_clear_counters_request>(
        VQXS_RIGHT_OPERATE | VQXS_RIGHT_CONFIGURE, "Kasowanie liczników połączeń"),
    zt514dev_logger_function<zt514_sms_taken_request>(VQXS_RIGHT_OPERATE | VQXS_RIGHT_CONFIGURE,
                                                      "Kasowanie informacji o nowych SMS"),
    zt514dev_logger_function<zt514_read_sms_request>(VQXS_RIGHT_OPERATE | VQXS_RIGHT_CONFIGURE,
                                                     "Odczyt SMS"),
    zt514dev_logger_function<zt514_sms_test_request>(VQXS_RIGHT_OPERATE | VQXS_RIGHT_CONFIGURE,
                                                     "Wysłanie testowego SMS"),
    vqxs_device_function<vqxs_record<vqxc_zt514_ussd_t, vqxc_zt514_ussd_serialize>, vqxs_no_record,
                         zt514dev_operator>(
        ZT514_REQ_OPERATOR, VQXS_RIGHT_OPERATE | VQXS_RIGHT_CONFIGURE, "Wysłanie kodu operatora"),
    zt514dev_logger_function<zt514_delete_sms_request>(VQXS_RIGHT_CONFIGURE,
                                                       "Usuwanie wszystkich SMS z karty SIM"),
    {-1, 0, nullptr, nullptr, nullptr, nullptr, 0},
};

// Fits zt514dev_stop, which has no result, to the int that the class table expects.
int zt514dev_stop_query(vqxs_device_t *device) {
    zt514dev_stop(device);
    return 0;
}

// The texts of the loggers' events.
int zt514dev_query(vqxs_device_t *device, int32_t code, void *arg) {
    // Queries other than the event text are answered as not supported.
    if (code != VQXS_QUERY_EVENT_TEXT) return VQXS_E_NOT_SUPPORTED;
    return zt514dev_event_text(device, static_cast<vqxs_device_event_text_t *>(arg));
}

// The record and its codec are those of the model row "ZT514".
const vqxs_device_class_ops_t zt514_device_class = {
    .keyword = "ZT514",
    .driver = &dev_zt514_driver,
    .private_size = sizeof(zt514dev_private_t),
    .data_size = sizeof(vqxc_zt514_data_t),
    .data_serializer = vqxc_zt514_data_serialize,
    .var_count = ZT514_DEV_VARS,
    .configure = zt514dev_config,
    .poll = zt514dev_poll,
    .publish = zt514dev_publish_vars,
    .stop = zt514dev_stop_query,
    .functions = zt514dev_commands,
    .query = zt514dev_query,
};

} // namespace

// Translates by fixed offsets and must mirror zt514_device_settings_out. The whole record is
// zeroed first; the text fields depend on that for their terminators.
void zt514_device_settings_in(const uint8_t *image, zt514_settings_t *out) {
    std::memset(out, 0, sizeof *out);
    // Little-endian: the bytes 2C 01 give 300.
    auto u16 = [&](size_t at) { return uint16_t(image[at] | (image[at + 1] << 8)); };
    auto text = [&](char *field, size_t capacity, size_t at, size_t n) {
        size_t len = strnlen(reinterpret_cast<const char *>(image + at), n);
        // The image's field may be full without a terminator, so the length is bounded by both
        // sides. Six characters going into a field of six are cut to five.
        len = std::min(len, capacity - 1);
        std::memcpy(field, image + at, len);
    };
    out->w16 = u16(VQXC_ZT514_S_INTERVAL);
    for (size_t i = 0; i < 16; ++i) out->w17[i] = image[VQXC_ZT514_S_SWITCHES1 + i] != 0;
    for (size_t i = 0; i < 4; ++i) out->w18[i] = image[VQXC_ZT514_S_SWITCHES2 + i] != 0;
    // The eight recording switches follow directly after the four of w18 in the same block of the
    // image, at offsets 4 to 11.
    for (size_t i = 0; i < 8; ++i) out->logged[i] = image[VQXC_ZT514_S_SWITCHES2 + 4 + i] != 0;
    out->period = image[VQXC_ZT514_S_LOGGING];
    out->w19_high = image[VQXC_ZT514_S_LOGGING + 1];
    std::memcpy(out->unused, image + VQXC_ZT514_S_LOGGING + 2, sizeof out->unused);
    for (size_t i = 0; i < 8; ++i) {
        // Two bytes per input: the limit of input index 3 lies 6 bytes into its block.
        out->threshold_a[i] = u16(VQXC_ZT514_S_LOW + 2 * i);
        out->threshold_b[i] = u16(VQXC_ZT514_S_HIGH + 2 * i);
    }
    out->w20_low = image[VQXC_ZT514_S_DELAYS];
    out->w20_high = image[VQXC_ZT514_S_DELAYS + 1];
    text(out->name, sizeof out->name, VQXC_ZT514_S_NAME, 32);
    text(out->server1, sizeof out->server1, VQXC_ZT514_S_ACCOUNT, 6);
    text(out->server2, sizeof out->server2, VQXC_ZT514_S_PASSWORD, 24);
    text(out->code, sizeof out->code, VQXC_ZT514_S_PIN, 6);
    for (size_t i = 0; i < 5; ++i)
        text(out->texts[i], sizeof out->texts[i], VQXC_ZT514_S_TEXTS + 50 * i, 50);
    for (size_t i = 0; i < 5; ++i)
        text(out->numbers[i], sizeof out->numbers[i], VQXC_ZT514_S_NUMBERS + 16 * i, 16);
    // One byte per mark: 0 name, 1 server, 2 user, and 3 to 7 the five marks of block0_changed.
    const uint8_t *changes = image + VQXC_ZT514_S_CHANGES;
    // Either of two marks in the image asks for the new name.
    out->name_changed = changes[0] || image[VQXC_ZT514_S_RENAME];
    out->server_changed = changes[1] != 0;
    out->user_changed = changes[2] != 0;
    for (size_t i = 0; i < 5; ++i) out->block0_changed[i] = changes[3 + i] != 0;
    out->serial = u16(VQXC_ZT514_S_SERIAL);
}

// The reverse of zt514_device_settings_in, for showing pending settings to clients. A changed name
// is reported in the change marks; the separate rename byte stays 0.
void zt514_device_settings_out(const zt514_settings_t *in, uint8_t *image) {
    std::memset(image, 0, VQXC_ZT514_SETTINGS_SIZE);
    auto u16 = [&](size_t at, uint16_t v) {
        image[at] = uint8_t(v);
        image[at + 1] = uint8_t(v >> 8);
    };
    auto text = [&](size_t at, size_t n, const char *field, size_t capacity) {
        // One byte less than the image's field, so that a zero from the memset always ends the
        // text: a field of 6 carries at most 5 characters.
        size_t len = std::min(strnlen(field, capacity), n - 1);
        std::memcpy(image + at, field, len);
    };
    u16(VQXC_ZT514_S_INTERVAL, in->w16);
    for (size_t i = 0; i < 16; ++i) image[VQXC_ZT514_S_SWITCHES1 + i] = in->w17[i] != 0;
    for (size_t i = 0; i < 4; ++i) image[VQXC_ZT514_S_SWITCHES2 + i] = in->w18[i] != 0;
    for (size_t i = 0; i < 8; ++i) image[VQXC_ZT514_S_SWITCHES2 + 4 + i] = in->logged[i] != 0;
    image[VQXC_ZT514_S_LOGGING] = in->period;
    image[VQXC_ZT514_S_LOGGING + 1] = in->w19_high;
    std::memcpy(image + VQXC_ZT514_S_LOGGING + 2, in->unused, sizeof in->unused);
    for (size_t i = 0; i < 8; ++i) {
        u16(VQXC_ZT514_S_LOW + 2 * i, in->threshold_a[i]);
        u16(VQXC_ZT514_S_HIGH + 2 * i, in->threshold_b[i]);
    }
    image[VQXC_ZT514_S_DELAYS] = in->w20_low;
    image[VQXC_ZT514_S_DELAYS + 1] = in->w20_high;
    text(VQXC_ZT514_S_NAME, 32, in->name, sizeof in->name);
    text(VQXC_ZT514_S_ACCOUNT, 6, in->server1, sizeof in->server1);
    text(VQXC_ZT514_S_PASSWORD, 24, in->server2, sizeof in->server2);
    text(VQXC_ZT514_S_PIN, 6, in->code, sizeof in->code);
    for (size_t i = 0; i < 5; ++i)
        text(VQXC_ZT514_S_TEXTS + 50 * i, 50, in->texts[i], sizeof in->texts[i]);
    for (size_t i = 0; i < 5; ++i)
        text(VQXC_ZT514_S_NUMBERS + 16 * i, 16, in->numbers[i], sizeof in->numbers[i]);
    uint8_t *changes = image + VQXC_ZT514_S_CHANGES;
    changes[0] = in->name_changed != 0;
    changes[1] = in->server_changed != 0;
    changes[2] = in->user_changed != 0;
    for (size_t i = 0; i < 5; ++i) changes[3 + i] = in->block0_changed[i] != 0;
    u16(VQXC_ZT514_S_SERIAL, uint16_t(in->serial));
}

// Flattens the driver's logger into the record that clients receive. It needs nothing but its
// arguments and changes nothing except out, which it fills from zero.
void zt514_device_logger_out(const zt514_data_t *logger, uint32_t last_contact,
                             vqxc_zt514_logger_t *out) {
    // Works on a copy, because hiding the secrets would otherwise change the caller's logger.
    zt514_data_t d = *logger;
    zt514_hide_secrets(&d); // the driver's copies already carry the placeholder
    const zt514_status_t &s = d.status;
    std::memset(out, 0, sizeof *out);
    // Always terminates the text and cuts it to the target, and it copes with a source field that
    // is full.
    auto copy_text = [](char *to, size_t to_size, const char *from, size_t from_size) {
        size_t n = std::min(strnlen(from, from_size), to_size - 1);
        std::memcpy(to, from, n);
        to[n] = '\0';
    };
    out->serial = d.serial;
    out->fw_major = d.firmware.major;
    out->fw_minor = d.firmware.minor;
    out->fw_build = d.firmware.patch;
    out->fw_beta = d.firmware.build;
    out->fw_year = d.firmware.year;
    out->fw_month = d.firmware.month;
    out->fw_day = d.firmware.day;
    out->fw_spare = d.feature_level;
    out->fw_valid = d.version_valid != 0;
    std::memcpy(out->kinds, s.kinds, 8);
    out->values_per_set = s.logged_count;
    // Flags become plain 0 or 1, whatever non-zero value the driver keeps.
    for (unsigned i = 0; i < 8; ++i) {
        out->alarm_lo[i] = s.alarm_a[i] != 0;
        out->alarm_hi[i] = s.alarm_b[i] != 0;
        out->latch_lo[i] = s.latched_a[i] != 0;
        out->latch_hi[i] = s.latched_b[i] != 0;
    }
    // Status word 4 as the driver keeps it: bits 0 and 1; bit 2 in place 2 (firmware 1.0.1 or
    // older) or 3; bit 3 (the GSM module on, which also slows the answers); inverted bit 4 in
    // place 5 or 6; inverted bit 5; bits 6, 7 and 8; the three-bit battery state; bits 12-15.
    out->status[0] = s.w4[0];
    out->status[1] = s.w4[1];
    out->status[2] = s.w4[2] | s.w4[3];
    out->status[3] = s.w4[ZT514_W4_SLOW];
    out->status[4] = s.w4[5] | s.w4[6];
    out->status[5] = s.w4[7];
    out->status[6] = s.w4[8];
    out->status[7] = s.w4[ZT514_W4_LATCHED];
    out->status[8] = s.w4[10];
    out->battery_state = s.w4[ZT514_W4_GSM_STATE];
    out->activity[0] = s.w4[ZT514_W4_NO_DOWNLOAD];
    out->activity[1] = s.w4[13];
    out->activity[2] = s.w4[ZT514_W4_NOTHING];
    out->activity[3] = s.w4[ZT514_W4_WRAPPED];
    // Word 5: bits 0-7 the inputs' measurement errors, 8-11 the wake-up causes, bit 12 in
    // place 12 (firmware 1.0.1 or older) or 13, bit 13, bits 14 and 15.
    for (unsigned i = 0; i < 8; ++i) out->err_meas[i] = s.w5[i];
    for (unsigned i = 0; i < 4; ++i) out->wake[i] = s.w5[8 + i];
    out->wake[4] = s.w5[12] | s.w5[ZT514_W5_MODEM_READY];
    out->wake[5] = s.w5[ZT514_W5_SMS_PRESENT];
    out->wake[6] = s.w5[15];
    out->wake[7] = s.w5[16];
    std::memcpy(out->errors, s.w6, sizeof out->errors);
    // The same 16 bits read as signed: 0xFFFF goes out as -1.
    for (unsigned i = 0; i < 8; ++i) out->values[i] = int16_t(s.values[i]);
    out->battery_main = s.w15_low;
    out->battery_internal = s.w15_high;
    out->interval = s.w16;
    for (unsigned i = 0; i < 16; ++i) out->switches1[i] = s.w17[i] != 0;
    for (unsigned i = 0; i < 12; ++i) out->switches2[i] = s.w18[i] != 0;
    out->logging[0] = s.period;
    out->logging[1] = s.w19_high;
    for (unsigned i = 0; i < 8; ++i) {
        out->low[i] = int16_t(s.threshold_a[i]);
        out->high[i] = int16_t(s.threshold_b[i]);
    }
    out->alarm_delay = s.w20_low;
    out->power_alarm_delay = s.w20_high;
    // A time that is zero or negative goes out as 0, since the unsigned cast would turn -1 into a
    // date far ahead.
    out->last_rec_time = s.partial_time > 0 ? uint32_t(s.partial_time) : 0;
    out->page_address = s.current_page;
    out->page_record = s.partial_count;
    out->gsm_time = s.times[0];
    out->gprs_time = s.times[1];
    out->server_time = s.times[2];
    out->module_time = s.times[3];
    out->failed_gsm = s.counters[0];
    out->failed_gprs = s.counters[1];
    out->failed_server = s.counters[2];
    out->failed_sms = s.counters[3];
    out->link_level = s.gsm_signal;
    out->config_version = s.config_counter;
    out->derived = s.derived_valid != 0;
    out->valid = s.valid != 0;
    // The pending settings copy and the orders waiting for the next contact.
    zt514_device_settings_out(&d.settings, out->pending);
    // The pending block is the settings image with the order flags right behind it, one byte per
    // order; it must have room for both.
    uint8_t *orders = out->pending + VQXC_ZT514_SETTINGS_SIZE;
    orders[VQXC_ZT514_P_SETTINGS] = d.write_settings != 0;
    orders[VQXC_ZT514_P_CLEAR_MEMORY] = d.clear_memory != 0;
    orders[VQXC_ZT514_P_CLEAR_ALARMS] = d.clear_alarms != 0;
    orders[VQXC_ZT514_P_CLEAR_ERRORS] = d.clear_errors != 0;
    orders[VQXC_ZT514_P_CLEAR_COUNTERS] = d.clear_counters != 0;
    orders[VQXC_ZT514_P_SMS_TEST] = d.sms_test != 0;
    orders[VQXC_ZT514_P_OPERATOR] = d.operator_order != 0;
    orders[VQXC_ZT514_P_DELETE_SMS] = d.delete_sms != 0;
    out->commands_sent = d.query_count;
    out->comm_errors = d.retry_count;
    // A removed logger stays in the record and is marked, so its clients can hide it.
    out->hidden = d.removed != 0;
    // Says whether the logger was ever served, 2 for yes and 0 for no. How long ago that was is
    // judged by zt514_device_missing.
    out->state = d.last_service != 0 ? 2 : 0;
    // Memory use: the pages written in the ring of recording pages (all of it once wrapped).
    if (!s.valid) {
        out->fill_unknown = 1;
    } else if (s.w4[ZT514_W4_WRAPPED]) {
        out->mem_fill = 1000;
    } else if (s.current_page >= ZT514_RING_FIRST) {
        // Tenths of a percent, rounded down: a page halfway through the ring gives 500. A page
        // before the ring's first leaves the fill at 0, and a wrapped ring was already set to 1000
        // above.
        out->mem_fill = uint16_t((s.current_page - ZT514_RING_FIRST) * 1000u / ZT514_RING_PAGES);
    }
    out->derived_values = s.derived_valid != 0;
    copy_text(out->name, sizeof out->name, d.name, sizeof d.name);
    out->rename = d.name_valid != 0;
    copy_text(out->current_name, sizeof out->current_name, d.name, sizeof d.name);
    out->gsm = d.user.valid != 0;
    copy_text(out->pin, sizeof out->pin, d.user.code, sizeof d.user.code);
    for (unsigned i = 0; i < 5; ++i) {
        copy_text(out->texts[i], sizeof out->texts[i], d.user.texts[i], sizeof d.user.texts[i]);
        copy_text(out->numbers[i], sizeof out->numbers[i], d.user.numbers[i],
                  sizeof d.user.numbers[i]);
    }
    copy_text(out->phone, sizeof out->phone, d.modem_text, sizeof d.modem_text);
    out->phone_valid = d.modem_text_valid != 0;
    // Layout of the test result: little-endian time in bytes 0-3, four result flags in 4-7 and the
    // valid mark in 8.
    vqx::put_le32(out->sms_test, uint32_t(d.sms_test_time));
    for (unsigned i = 0; i < 4; ++i) out->sms_test[4 + i] = d.sms_test_results[i] != 0;
    out->sms_test[8] = d.sms_test_valid != 0;
    // Layout of the operator code: time in bytes 0-3, the code sent in 4-35, the answer in 36-163
    // and the valid mark as a 32-bit number from 164.
    vqx::put_le32(out->operator_, uint32_t(d.operator_time));
    copy_text(reinterpret_cast<char *>(out->operator_ + 4), 32, d.operator_sent,
              sizeof d.operator_sent);
    copy_text(reinterpret_cast<char *>(out->operator_ + 36), 128, d.operator_answer,
              sizeof d.operator_answer);
    vqx::put_le32(out->operator_ + 164, d.operator_answer_valid != 0);
    out->proxy_present = d.server_valid != 0;
    copy_text(out->proxy_account, sizeof out->proxy_account, d.server1, sizeof d.server1);
    copy_text(out->proxy_password, sizeof out->proxy_password, d.server2, sizeof d.server2);
    out->last_contact = last_contact;
    out->interval2 = s.w16;
    out->last_error = d.error_stage;
    out->new_sms = d.new_sms != 0;
    out->reading_done = d.progress_done;
    out->reading_total = d.progress_total;
    out->reading = d.busy != 0;
}

// Goes through the shared naming function so that the name is made safe in the same way as in the
// data cache. For logger "Cold" and suffix "RH" the result is "//Cold/RH", and the first two
// characters are skipped.
std::string zt514_device_var_name(const std::string &logger, const std::string &suffix) {
    char full[400];
    vqxc_radio_series_name("", "", logger.c_str(), suffix.c_str(), full, sizeof full);
    return std::string(full + 2); // past the empty site and device
}

// Temperature inputs are numbered by how many come before them: kinds 1, 3, 2, 1 give "T", "RH",
// "T1", "T2". Stored series are found by these names, so changing the numbering would cut a logger
// off from its earlier data.
std::string zt514_device_series(const uint8_t kinds[ZT514_CHANNELS], unsigned channel) {
    if (channel >= ZT514_CHANNELS) return "";
    const uint8_t kind = kinds[channel];
    static const char *const names[12] = {"",  "T",  "T",  "RH",   "P",     "P",
                                          "R", "R",  "UV", "RAIN", "SPEED", "DIR"};
    // Also keeps the index inside the table of 12 names.
    if (kind == 0 || kind > 11) return "";
    if (kind != 1 && kind != 2) return names[kind];
    unsigned before = 0;
    for (unsigned k = 0; k < channel; ++k)
        if (kinds[k] == 1 || kinds[k] == 2) before++;
    return before == 0 ? "T" : "T" + std::to_string(before);
}

// The last contact must be more than interval times factor seconds ago: with 60 and 3, an age of
// 180 is still in time and 181 is missing. An interval of 0 gives no limit and is tested first, so
// such a logger is not missing even without any contact.
bool zt514_device_missing(uint32_t now, uint32_t last_contact, uint16_t interval,
                          uint32_t factor) {
    if (interval == 0) return false;
    if (factor == 0) factor = ZT514_DEV_TIMEOUT_FACTOR;
    if (last_contact == 0) return true;
    // The first comparison covers a clock set back: with the contact ahead of now, the unsigned
    // difference would wrap to a huge age.
    return now > last_contact && now - last_contact > uint32_t(interval) * factor;
}

// Returns the alarms as bits, id - 1 for each id. A missing logger reports that alone, since its
// other alarms come from an old status, and a logger without a valid status reports nothing.
uint32_t zt514_device_alarms(const zt514_data_t *d, bool missing) {
    if (missing) return 1u << (ZT514_ALARM_MISSING - 1);
    const zt514_status_t &s = d->status;
    if (!s.valid) return 0;
    uint32_t bits = 0;
    for (unsigned i = 0; i < ZT514_CHANNELS; ++i) {
        // An input counts if it has a kind and its switch in w18, at 4 + i, is on.
        if (s.kinds[i] == 0 || !s.w18[4 + i]) continue;
        if (s.alarm_a[i]) bits |= 1u << (ZT514_ALARM_LOW + i - 1);
        if (s.alarm_b[i]) bits |= 1u << (ZT514_ALARM_HIGH + i - 1);
    }
    // Word 4 bit 6: the external-power alarm.
    if (s.w4[8]) bits |= 1u << (ZT514_ALARM_POWER - 1);
    return bits;
}

// Appends the messages not yet in the list and then trims it from the front to its limit. The
// result counts the appended ones even if the trimming dropped some, which is why
// zt514dev_take_sms limits it to the list's size.
size_t zt514_device_sms_merge(std::vector<zt514_device_sms_t> *list, uint16_t serial,
                              const std::vector<zt514_sms_t> &taken) {
    size_t added = 0;
    for (const zt514_sms_t &s : taken) {
        // A message is known when logger, time, sender and text all agree. The list searched
        // already holds the ones appended in this call, so a message that comes twice in taken is
        // added once.
        bool known = std::any_of(list->begin(), list->end(), [&](const zt514_device_sms_t &e) {
            return e.serial == serial && e.sms.time == s.time &&
                   std::strncmp(e.sms.sender, s.sender, sizeof s.sender) == 0 &&
                   std::strncmp(e.sms.text, s.text, sizeof s.text) == 0;
        });
        if (known) continue;
        list->push_back({serial, s});
        added++;
    }
    if (list->size() > ZT514_DEV_SMS_MAX)
        list->erase(list->begin(), list->begin() + long(list->size() - ZT514_DEV_SMS_MAX));
    return added;
}

// The one link from outside to the class table above: the general class code answers the query
// from that table.
int zt514_device_query(vqxs_device_t *device, int32_t code, void *arg) {
    return vqxs_device_class_query(&zt514_device_class, device, code, arg);
}
