#include "devices/calibration.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <new>
#include <tuple>

#include "base/config.h"
#include "base/status.h"
#include "common/byteorder.h"
#include "common/call_data.h"
#include "common/cfg.h"
#include "common/list.h"
#include "common/log.h"
#include "common/sys/time.h"
#include "db/tablelist.h"
#include "db/vqxdb.h"
#include "devices/db_cache.h"
#include "devices/device.h"
#include "devices/registry.h"

namespace {

// Byte offsets of the record's fields.
constexpr size_t calib_off_type = 4;
constexpr size_t calib_off_serial = calib_off_type + VQXS_CALIBRATION_TYPE_SIZE;
constexpr size_t calib_off_description = calib_off_serial + VQXS_CALIBRATION_SERIAL_SIZE;
constexpr size_t calib_off_months = calib_off_description + VQXS_CALIBRATION_DESCRIPTION_SIZE;
constexpr size_t calib_off_flags = calib_off_months + 1;
static_assert(calib_off_flags + 4 == VQXS_CALIBRATION_RECORD_SIZE);

// A text field: up to its first zero, at most size - 1 bytes, always terminated.
void calib_text_in(char *out, const uint8_t *field, size_t size) {
    size_t n = strnlen(reinterpret_cast<const char *>(field), size - 1);
    memcpy(out, field, n);
    out[n] = '\0';
}

void calib_text_out(uint8_t *field, const char *text, size_t size) {
    memset(field, 0, size);
    if (text != nullptr) memcpy(field, text, strnlen(text, size - 1));
}

int calib_no_memory() {
    return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_NO_MEMORY, "cannot create calibration data");
}

// The certificate order: type, serial (byte-wise), date, months.
bool calib_cert_less(const vqxs_calibration_cert_t &a, const vqxs_calibration_cert_t &b) {
    int c = a.type.compare(b.type);
    if (c != 0) return c < 0;
    c = a.serial.compare(b.serial);
    if (c != 0) return c < 0;
    if (a.date != b.date) return a.date < b.date;
    return a.months < b.months;
}

bool calib_in_use_less(const vqxs_calibration_in_use_t &a, const vqxs_calibration_in_use_t &b) {
    return std::tie(a.device_type, a.serial) < std::tie(b.device_type, b.serial);
}

// The manager's mutex for a scope; a failed lock is reported and thrown.
class calib_lock {
  public:
    explicit calib_lock(sys_mutex_t *m) : guard_(m) {
        if (!guard_.held())
            throw vqxs::error(SYS_LOG_ERROR, VQXS_E_SYSTEM, guard_.result(),
                              "cannot lock calibration data access");
    }
    // 0, or the reported failure of the unlock.
    int release() {
        int rc = guard_.release();
        if (rc != 0)
            return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_SYSTEM, rc,
                                      "cannot unlock calibration data access");
        return 0;
    }

  private:
    sys::mutex_guard guard_;
};

// The status of whatever a block threw.
template <class F> int calib_guarded(F &&f) {
    try {
        return f();
    } catch (const std::bad_alloc &) {
        return calib_no_memory();
    } catch (...) {
        return vqxs_exception_to_status();
    }
}

vqxs_calibration_cert_t calib_cert_of(const vqxs_calibration_record_t &r) {
    vqxs_calibration_cert_t c;
    c.date = r.date;
    c.type = r.type;
    c.serial = r.serial;
    c.description = r.description;
    c.months = r.months;
    c.flags = r.flags;
    return c;
}

// The u32 device type as its printable name and the serial number as decimal text.
int calib_device_texts(uint32_t type, uint32_t serial, char *type_text, size_t type_size,
                       char *serial_text, size_t serial_size) {
    int rc = vqxs_device_type_name(type, type_text, type_size);
    if (rc != 0) return rc;
    snprintf(serial_text, serial_size, "%u", serial);
    return 0;
}

} // namespace

// ---- the record ---------------------------------------------------------------------------------

int vqxs_calibration_record_decode(const void *bytes, size_t size, vqxs_calibration_record_t *out) {
    if (bytes == nullptr || out == nullptr || size != VQXS_CALIBRATION_RECORD_SIZE)
        return VQXS_E_INTERNAL;
    const auto *p = static_cast<const uint8_t *>(bytes);
    out->date = static_cast<int32_t>(vqx::get_le32(p));
    calib_text_in(out->type, p + calib_off_type, sizeof out->type);
    calib_text_in(out->serial, p + calib_off_serial, sizeof out->serial);
    calib_text_in(out->description, p + calib_off_description, sizeof out->description);
    out->months = p[calib_off_months];
    out->flags = vqx::get_le32(p + calib_off_flags);
    return 0;
}

void vqxs_calibration_record_encode(const vqxs_calibration_record_t *rec,
                                    uint8_t out[VQXS_CALIBRATION_RECORD_SIZE]) {
    vqx::put_le32(out, static_cast<uint32_t>(rec->date));
    calib_text_out(out + calib_off_type, rec->type, VQXS_CALIBRATION_TYPE_SIZE);
    calib_text_out(out + calib_off_serial, rec->serial, VQXS_CALIBRATION_SERIAL_SIZE);
    calib_text_out(out + calib_off_description, rec->description,
                   VQXS_CALIBRATION_DESCRIPTION_SIZE);
    out[calib_off_months] = rec->months;
    vqx::put_le32(out + calib_off_flags, rec->flags);
}

// ---- states -------------------------------------------------------------------------------------

int32_t vqxs_calibration_expiry(int32_t date, uint8_t months) {
    time_t t = date;
    struct tm tm {};
    if (gmtime_r(&t, &tm) == nullptr) return 0;
    int month = tm.tm_mon + months;
    if (month > 11) {
        tm.tm_year += 1;
        month -= 12;
    }
    // Whatever still lies past December, or past the month's last day, the composition
    // carries into the next months and years.
    tm.tm_mon = month;
    tm.tm_isdst = -1;
    errno = 0;
    time_t e = mktime(&tm);
    if (e == static_cast<time_t>(-1) && errno != 0) return 0;
    if (e > INT32_MAX) return INT32_MAX;
    if (e < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(e);
}

void vqxs_calibration_cert_update_state(vqxs::calibration_manager *manager,
                                        vqxs_calibration_cert_t *cert, int32_t now) {
    cert->expiry = vqxs_calibration_expiry(cert->date, cert->months);
    cert->valid = cert->date <= now && now < cert->expiry;
    cert->expiring = false;
    if (!cert->valid) return;
    // A newer certificate of the same device that is valid decides: the device stays
    // calibrated until that one ends.
    const vqxs_calibration_cert_t *newest =
        vqxs_calibration_find_cert(manager, cert->type.c_str(), cert->serial.c_str());
    int64_t end = newest != nullptr && newest->valid ? newest->expiry : cert->expiry;
    cert->expiring = end < static_cast<int64_t>(now) + VQXS_CALIBRATION_EXPIRING_SEC;
}

namespace vqxs {

uint32_t calibration_manager::now() const {
    return hooks_.now != nullptr ? hooks_.now() : sys_time_now();
}

// Valid and expiry of every certificate first, so that each one's expiring-soon flag reads the
// current validity of its device's newest certificate whatever their order.
void calibration_manager::update_certificates(int32_t now) {
    for (vqxs_calibration_cert_t &c : certificates_) {
        c.expiry = vqxs_calibration_expiry(c.date, c.months);
        c.valid = c.date <= now && now < c.expiry;
    }
    for (vqxs_calibration_cert_t &c : certificates_)
        vqxs_calibration_cert_update_state(this, &c, now);
}

} // namespace vqxs

const vqxs_calibration_cert_t *vqxs_calibration_find_cert(vqxs::calibration_manager *manager,
                                                          const char *type, const char *serial) {
    if (manager == nullptr || type == nullptr || serial == nullptr) return nullptr;
    sys::mutex_guard hold(&manager->mutex_);
    if (!hold.held()) {
        vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_SYSTEM, hold.result(),
                           "cannot lock calibration data access");
        return nullptr;
    }
    vqxs_calibration_cert_t key;
    key.type = type;
    key.serial = serial;
    key.date = INT32_MAX;
    key.months = UINT8_MAX;
    const auto &list = manager->certificates_;
    auto it = std::upper_bound(list.begin(), list.end(), key, calib_cert_less);
    if (it == list.begin()) return nullptr;
    --it;
    if (it->type != key.type || it->serial != key.serial) return nullptr;
    return &*it;
}

int vqxs_calibration_in_use_update(vqxs::calibration_manager *manager,
                                   vqxs_calibration_in_use_t *entry) {
    if (manager == nullptr || entry == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    char type[VQXS_CALIBRATION_TYPE_SIZE];
    char serial[VQXS_CALIBRATION_SERIAL_SIZE];
    int rc = calib_device_texts(entry->device_type, entry->serial, type, sizeof type, serial,
                                sizeof serial);
    if (rc != 0) return rc;
    sys::mutex_guard hold(&manager->mutex_);
    if (!hold.held())
        return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_SYSTEM, hold.result(),
                                  "cannot lock calibration data access");
    const vqxs_calibration_cert_t *cert = vqxs_calibration_find_cert(manager, type, serial);
    if (cert != nullptr && cert->valid) {
        entry->expiry = cert->expiry;
        entry->expiring = cert->expiring;
    } else {
        entry->expiry = 0;
        entry->expiring = cert != nullptr && cert->expiring;
    }
    return 0;
}

// ---- loading ------------------------------------------------------------------------------------

int vqxs_calibration_set_records(vqxs::calibration_manager *manager,
                                 const vqxs_calibration_record_t *records, size_t count) {
    if (manager == nullptr || (records == nullptr && count != 0))
        return SYS_ERROR_INVALID_PARAMETER;
    return calib_guarded([&] {
        std::vector<vqxs_calibration_cert_t> list;
        list.reserve(count);
        for (size_t i = 0; i < count; ++i)
            list.push_back(calib_cert_of(records[i]));
        // Of entries equal in all four keys the first one stays.
        std::stable_sort(list.begin(), list.end(), calib_cert_less);
        list.erase(std::unique(list.begin(), list.end(),
                               [](const auto &a, const auto &b) {
                                   return !calib_cert_less(a, b) && !calib_cert_less(b, a);
                               }),
                   list.end());
        calib_lock hold(&manager->mutex_);
        manager->certificates_.swap(list);
        manager->update_certificates(static_cast<int32_t>(manager->now()));
        return hold.release();
    });
}

int vqxs_calibration_load(vqxs::calibration_manager *manager) {
    if (manager == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    vqxdb_t *db = vqxs_db_main();
    if (db == nullptr || db->ops == nullptr) return 0;
    return calib_guarded([&] {
        // One load at a time, so that the last one's records stay. The records are read without
        // the manager's mutex: devices go on reporting while the cache is busy.
        std::lock_guard<std::mutex> loading(manager->load_mutex_);
        std::vector<vqxs_calibration_record_t> records;
        {
            // Waits for maintenance rather than failing: a reload must not miss what a client
            // has just stored.
            vqxs::db_cache_hold cache(db, VQXS_DB_LOCK_EXCLUSIVE);
            if (cache.status() != 0) return cache.status();
            vqxdb_table_t *table =
                vqxdb_table_find(db, VQXDB_TYPE_CALIBRATION, VQXS_CALIBRATION_TABLE);
            if (table == nullptr) return cache.release();
            list_t rows;
            list_init(&rows, true);
            int rc = vqxdb_table_read(db, table, 0, INT32_MAX, &rows, nullptr);
            try {
                for (list_node_t *n = list_first(&rows); rc == 0 && n != nullptr;
                     n = list_node_next(&rows, n)) {
                    vqxs_calibration_record_t r;
                    if (vqxs_calibration_record_decode(list_node_data(&rows, n),
                                                       VQXS_CALIBRATION_RECORD_SIZE, &r) == 0)
                        records.push_back(r);
                }
            } catch (...) {
                list_destroy(&rows);
                throw;
            }
            list_destroy(&rows);
            if (rc != 0)
                return vqxs_error_set(SYS_LOG_ERROR, rc, "cannot read calibration certificates");
            rc = cache.release();
            if (rc != 0) return rc;
        }
        return vqxs_calibration_set_records(manager, records.data(), records.size());
    });
}

// ---- devices in use -----------------------------------------------------------------------------

int vqxs_calibration_touch(vqxs::calibration_manager *manager, uint32_t device_id,
                           uint32_t device_type, uint32_t serial) {
    if (manager == nullptr) return 0;
    bool added = false;
    int rc = calib_guarded([&] {
        calib_lock hold(&manager->mutex_);
        vqxs_calibration_in_use_t entry;
        entry.device_id = device_id;
        entry.device_type = device_type;
        entry.serial = serial;
        entry.last_touch = static_cast<uint32_t>(sys_tick_sec());
        auto &list = manager->in_use_;
        auto it = std::lower_bound(list.begin(), list.end(), entry, calib_in_use_less);
        if (it != list.end() && !calib_in_use_less(entry, *it)) {
            // A device seen before changes nothing else.
            it->last_touch = entry.last_touch;
            return hold.release();
        }
        vqxs_calibration_in_use_update(manager, &entry);
        list.insert(it, entry);
        added = true;
        return hold.release();
    });
    if (rc != 0 || !added) return rc;
    // A new device is checked at once.
    return vqxs_calibration_refresh(manager);
}

int vqxs_device_calibration_touch(vqxs_device_t *device, uint32_t device_type, uint32_t serial) {
    if (device == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    return vqxs_calibration_touch(static_cast<vqxs::calibration_manager *>(device->calibration),
                                  device->id, device_type, serial);
}

// ---- the periodic check -------------------------------------------------------------------------

int vqxs_calibration_refresh(vqxs::calibration_manager *manager) {
    if (manager == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    bool calibrate = false; // some device raised event 15
    bool expiring = false;  // some device raised event 39
    bool any = false;
    int first = 0;
    auto keep = [&first](int rc) {
        if (first == 0) first = rc;
    };
    keep(calib_guarded([&] {
        const uint64_t t = sys_tick_sec();
        const int32_t now = static_cast<int32_t>(manager->now());
        const bool enabled = manager->enabled();
        calib_lock hold(&manager->mutex_);
        manager->update_certificates(now);
        auto &list = manager->in_use_;
        for (auto it = list.begin(); it != list.end();) {
            if (static_cast<uint64_t>(it->last_touch) + VQXS_CALIBRATION_IN_USE_SEC < t) {
                it = list.erase(it);
                continue;
            }
            keep(vqxs_calibration_in_use_update(manager, &*it));
            const vqxs_calibration_event_param_t param{static_cast<uint16_t>(it->device_id),
                                                       it->device_type, it->serial, 0};
            // A device without a valid certificate has expiry 0, so it asks for calibration.
            const bool on_calibrate = enabled && it->expiry < now;
            const bool on_expiring = enabled && it->expiring;
            const struct {
                int32_t event;
                bool on;
            } events[] = {{VQXS_GENERAL_EVENT_CALIBRATE, on_calibrate},
                          {VQXS_GENERAL_EVENT_CERT_EXPIRING, on_expiring}};
            for (const auto &e : events) {
                if (manager->hooks_.general_event != nullptr)
                    keep(manager->hooks_.general_event(e.event, &param, e.on ? 1 : 0));
                else
                    sys_log_debug(nullptr, "calibration",
                                  "general event %d of device %u (type %u, serial %u): %s", e.event,
                                  it->device_id, it->device_type, it->serial, e.on ? "on" : "off");
            }
            calibrate = calibrate || on_calibrate;
            expiring = expiring || on_expiring;
            ++it;
        }
        any = !manager->certificates_.empty() || !list.empty();
        return hold.release();
    }));

    vqxs_warnings_t *warnings = manager->hooks_.warnings != nullptr
                                    ? manager->hooks_.warnings(manager->hooks_.ctx)
                                    : nullptr;
    if (warnings != nullptr && warnings->started) {
        if (any) {
            keep(vqxs_warnings_add(warnings, calibrate ? VQXS_WARNING_WARNING : VQXS_WARNING_ABSENT,
                                   VQXS_WARNING_CAT_CALIBRATION, VQXS_WARNING_CERT_MISSING, 0, 0));
            keep(vqxs_warnings_add(warnings, expiring ? VQXS_WARNING_WARNING : VQXS_WARNING_ABSENT,
                                   VQXS_WARNING_CAT_CALIBRATION, VQXS_WARNING_CERT_EXPIRING, 0, 0));
        } else {
            keep(vqxs_warnings_remove(warnings, VQXS_WARNING_CAT_CALIBRATION,
                                      VQXS_WARNING_CERT_MISSING, 0, 0));
            keep(vqxs_warnings_remove(warnings, VQXS_WARNING_CAT_CALIBRATION,
                                      VQXS_WARNING_CERT_EXPIRING, 0, 0));
        }
    }
    return first;
}

// The warnings text builder's detail lines of kinds 12 and 13: the devices in use concerned, by
// type name and serial number.
void vqxs_calibration_manager_warning_certificates(vqxs::calibration_manager *calibration, int kind,
                                                   void (*add)(void *ctx, const char *name,
                                                               unsigned long number),
                                                   void *ctx) {
    if (calibration == nullptr || add == nullptr) return;
    if (kind != VQXS_WARNING_CERT_EXPIRING && kind != VQXS_WARNING_CERT_MISSING) return;
    vqxdb_t *db = vqxs_db_main();
    if (db == nullptr || db->ops == nullptr) return;
    sys::mutex_guard hold(&calibration->mutex_);
    if (!hold.held()) {
        vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_SYSTEM, hold.result(),
                           "cannot lock calibration data access");
        return;
    }
    const int32_t now = static_cast<int32_t>(calibration->now());
    const bool enabled = calibration->enabled();
    for (vqxs_calibration_in_use_t &e : calibration->in_use_) {
        if (vqxs_calibration_in_use_update(calibration, &e) != 0) continue;
        bool concerned =
            enabled && (kind == VQXS_WARNING_CERT_MISSING ? e.expiry < now : e.expiring);
        if (!concerned) continue;
        char type[VQXS_CALIBRATION_TYPE_SIZE];
        vqxs_device_type_name(e.device_type, type, sizeof type);
        add(ctx, type, e.serial);
    }
}

// ---- the manager --------------------------------------------------------------------------------

namespace vqxs {

calibration_manager::calibration_manager(vqxs::config *cfg, const vqxs_calibration_hooks_t &hooks)
    : hooks_(hooks) {
    sys_mutex_clear(&mutex_);
    if (cfg != nullptr) {
        vqxs::config_hold hold(cfg);
        enabled_ = cfg_get_int_at(hold.tree(), VQXS_CALIBRATION_CONFIG_SECTION,
                                  VQXS_CALIBRATION_CONFIG_ENABLE, 1) > 0
                       ? 1
                       : 0;
        // The unlock writes the configuration when it was modified.
        hold.release();
    }
    int rc = sys_mutex_init(&mutex_);
    if (rc != 0)
        throw vqxs::error(SYS_LOG_ERROR, VQXS_E_SYSTEM, rc, "cannot create calibration mutex");
    initialized_ = 1;
    rc = vqxs_calibration_load(this);
    if (rc != 0) {
        in_use_.clear();
        certificates_.clear();
        sys_mutex_destroy(&mutex_);
        initialized_ = 0;
        vqxs_throw_if_error(rc);
    }
}

calibration_manager::~calibration_manager() {
    if (!initialized_) return;
    in_use_.clear();
    certificates_.clear();
    sys_mutex_destroy(&mutex_);
    initialized_ = 0;
}

void calibration_manager::reload() {
    vqxs_throw_if_error(vqxs_calibration_load(this));
}

void calibration_manager::refresh() {
    vqxs_throw_if_error(vqxs_calibration_refresh(this));
}

vqxs_calibration_lists_t calibration_manager::lists() {
    calib_lock hold(&mutex_);
    vqxs_calibration_lists_t out;
    out.certificates = certificates_;
    out.in_use = in_use_;
    vqxs_throw_if_error(hold.release());
    return out;
}

void calibration_manager::get_lists(pbuf_t *reply) {
    if (reply == nullptr)
        throw vqxs::error(SYS_LOG_ERROR, VQXS_E_INTERNAL, 0, "calibration lists without a reply");
    vqxs_calibration_lists_t copy = lists();
    // Sizing and writing these fields fail only when the buffer cannot grow.
    int rc = call_data_encode(reply, vqx_calibration_lists_field, &copy);
    if (rc != 0)
        throw vqxs::error(SYS_LOG_ERROR, VQXS_E_NO_MEMORY, rc, "cannot create calibration data");
}

} // namespace vqxs
