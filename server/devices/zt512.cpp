// The Wi-Fi logger device class.
#include "devices/zt512.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/byteorder.h"
#include "common/cfg.h"
#include "common/log.h"
#include "common/sys/file.h"
#include "common/sys/time.h"
#include "core/cache_file.h"
#include "core/config.h"
#include "core/status.h"
#include "core/vqxs.h"
#include "db/vqxdb.h"
#include "devices/device_services.h"
#include "devices/device_status.h"
#include "records/device_records.h"
#include "ztdp/zt512.h"

namespace {

constexpr uint32_t zt512dev_poll_ms = 1000;
constexpr uint16_t zt512dev_cache_version = 1;

// The class's part of each logger's model block (kept by the driver between polls and saved
// in the cache file): the newest measurement taken (u32), its page (u16) and ring cycle (u8),
// the removed flag (u8), which the driver reads back at a restore, then the time of the last
// contact (u32, Unix seconds).
constexpr size_t zt512dev_mb_time = 0;
constexpr size_t zt512dev_mb_page = 4;
constexpr size_t zt512dev_mb_cycle = 6;
constexpr size_t zt512dev_mb_removed = 7;
constexpr size_t zt512dev_mb_contact = 8;

// One alarm of a logger: its id, its text and whether the logger can have it.
struct zt512dev_alarm_row {
    int32_t id;
    const char *text;
    bool needs_humidity;
    bool needs_door;
};

const zt512dev_alarm_row zt512dev_alarm_rows[ZT512_ALARM_COUNT] = {
    {ZT512_ALARM_MISSING, "brak rejestratora", false, false},
    {ZT512_ALARM_T_LO, "alarm dolny T", false, false},
    {ZT512_ALARM_T_HI, "alarm górny T", false, false},
    {ZT512_ALARM_RH_LO, "alarm dolny RH", true, false},
    {ZT512_ALARM_RH_HI, "alarm górny RH", true, false},
    {ZT512_ALARM_POWER, "alarm zasilania zewn.", false, false},
    {ZT512_ALARM_DOOR, "alarm otwarcia drzwi", false, true},
};

// The class's state (the private record holds a pointer to it: it has containers).
struct zt512dev_state {
    zt512_data_set_t set;                     // the driver's loggers, kept across polls
    std::map<uint16_t, uint32_t> seen;        // serial -> service start of the last contact seen
    std::map<uint16_t, uint32_t> alarms;      // serial -> alarm bits raised
    std::vector<vqxc_zt512_logger_t> loggers; // the published loggers (device lock)
    vqxc_zt512_data_t published{};            // the list the current-data record points to
    uint32_t saved_membership = 0;            // the list revision the cache file holds
    uint32_t timeout_factor = ZT512_DEV_TIMEOUT_FACTOR;
    std::string networks, update_server, ftp_user, ftp_password;
    zt512_open_param_t param{};
};

struct zt512dev_private_t {
    zt512dev_state *state;
};

zt512dev_state *zt512dev_get(vqxs_device_t *device) {
    auto *p = static_cast<zt512dev_private_t *>(device->private_data);
    return p != nullptr ? p->state : nullptr;
}

class zt512dev_lock {
  public:
    explicit zt512dev_lock(vqxs_device_t *device) : device_(device) { vqxs_device_lock(device_); }
    ~zt512dev_lock() { vqxs_device_unlock(device_); }
    zt512dev_lock(const zt512dev_lock &) = delete;
    zt512dev_lock &operator=(const zt512dev_lock &) = delete;

  private:
    vqxs_device_t *device_;
};

uint32_t zt512dev_mb32(const zt512_data_t &d, size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, d.model_block + at, 4);
    return v;
}

void zt512dev_set_mb32(zt512_data_t &d, size_t at, uint32_t v) {
    std::memcpy(d.model_block + at, &v, 4);
}

// The logger's name as clients show it: its own, else "ZT-512 nr <serial>".
std::string zt512dev_logger_name(const zt512_data_t &d) {
    if (d.name[0] != '\0') return std::string(d.name, strnlen(d.name, sizeof d.name));
    char text[24];
    std::snprintf(text, sizeof text, "ZT-512 nr %u", unsigned(d.serial));
    return text;
}

void zt512dev_copy_text(char *out, size_t size, const char *in, size_t in_size) {
    size_t n = strnlen(in, in_size);
    if (n >= size) n = size - 1;
    std::memcpy(out, in, n);
    out[n] = '\0';
}

// The pending settings as clients see them; the relay password never leaves the engine.
void zt512dev_settings_out(const zt512_settings_t &s, uint16_t serial, vqxc_zt512_settings_t *o) {
    *o = vqxc_zt512_settings_t{};
    o->interval = s.a;
    o->server_timeout = s.b;
    o->router_timeout = s.c;
    o->back_off = s.d;
    o->t_lo = int16_t(s.e1), o->t_hi = int16_t(s.e2);
    o->rh_lo = int16_t(s.e3), o->rh_hi = int16_t(s.e4);
    o->door_time = s.e5;
    o->alarm_delay = s.f1, o->power_alarm_delay = s.f2;
    o->signal_t = s.k1, o->signal_rh = s.k2, o->signal_door = s.k3, o->signal_power = s.k4;
    o->rec_period = s.g1, o->meas_period = s.g2;
    o->rec_on = s.h1, o->rec_dew_point = s.h3, o->rec_moisture = s.h4, o->rec_enthalpy = s.h5;
    o->rename = s.write_name;
    std::memcpy(o->name, s.name, sizeof o->name);
    o->relay_on = s.h2;
    o->relay_present = s.address1[0] != '\0';
    std::memcpy(o->relay_account, s.address1, sizeof o->relay_account);
    zt512dev_copy_text(o->relay_password, sizeof o->relay_password, ZT512_PASSWORD_PLACEHOLDER,
                       sizeof ZT512_PASSWORD_PLACEHOLDER);
    o->change_config = s.write_config, o->change_name = s.write_name;
    o->change_relay = s.write_address;
    o->serial = serial;
}

// A client's settings as the driver takes them (request 5: the settings, then the serial).
struct zt512dev_settings_request {
    zt512_settings_t settings;
    uint16_t serial;
};

void zt512dev_settings_in(const vqxc_zt512_settings_t &o, zt512dev_settings_request *r) {
    std::memset(r, 0, sizeof *r);
    zt512_settings_t &s = r->settings;
    s.a = o.interval, s.b = o.server_timeout, s.c = o.router_timeout, s.d = o.back_off;
    s.e1 = uint16_t(o.t_lo), s.e2 = uint16_t(o.t_hi);
    s.e3 = uint16_t(o.rh_lo), s.e4 = uint16_t(o.rh_hi), s.e5 = o.door_time;
    s.f1 = o.alarm_delay, s.f2 = o.power_alarm_delay;
    s.k1 = o.signal_t, s.k2 = o.signal_rh, s.k3 = o.signal_door, s.k4 = o.signal_power;
    s.g1 = o.rec_period, s.g2 = o.meas_period;
    s.h1 = o.rec_on, s.h3 = o.rec_dew_point, s.h4 = o.rec_moisture, s.h5 = o.rec_enthalpy;
    s.h2 = o.relay_on;
    std::memcpy(s.name, o.name, sizeof s.name);
    s.name[sizeof s.name - 1] = '\0';
    std::memcpy(s.address1, o.relay_account, sizeof s.address1);
    s.address1[sizeof s.address1 - 1] = '\0';
    std::memcpy(s.address2, o.relay_password, sizeof s.address2);
    s.address2[sizeof s.address2 - 1] = '\0';
    s.write_config = o.change_config, s.write_name = o.change_name || o.rename;
    s.write_address = o.change_relay;
    r->serial = o.serial;
}

// One logger of the driver as the current-data record carries it.
void zt512dev_logger_out(const zt512_data_t &d, uint32_t now, uint32_t factor, bool full_level,
                         vqxc_zt512_logger_t *l) {
    std::memset(l, 0, sizeof *l);
    const zt512_status_t &s = d.status;
    l->removed = d.removed != 0;
    l->last_contact = zt512dev_mb32(d, zt512dev_mb_contact);
    l->serial = d.serial;
    l->fw_major = d.firmware.major, l->fw_minor = d.firmware.minor;
    l->fw_beta = d.firmware.build, l->fw_build = d.firmware.patch;
    l->fw_year = d.firmware.year, l->fw_month = d.firmware.month, l->fw_day = d.firmware.day;
    l->fw_valid = d.feature_known;
    l->temperature = s.temperature;
    l->humidity = int16_t(s.humidity[0]);
    l->dew_point = s.dew_point;
    l->server_interval = s.a;
    l->server_timeout = s.b;
    l->router_timeout = s.c;
    l->energy_saving = s.d;
    l->time = s.clock;
    l->page_address = s.memory_pointer;
    l->page_record = s.page_cycle;
    l->router_time = s.time_router;
    l->server_time = s.time_service;
    l->awake_time = s.time_first_frame;
    l->rec_on = s.h1;
    l->valid = s.valid;
    l->st_thermohygrometer = s.t_present;
    l->rec_period = s.g1, l->meas_period = s.g2;
    l->last_rec_time = s.newest_sample;
    l->rec_count = s.recent_count;
    l->rec_dew_point = s.h3, l->rec_moisture = s.h4, l->rec_enthalpy = s.h5;
    for (unsigned i = 0; i < VQXC_ZT512_REC_VALUES && i < ZT512_RECENT_WORDS; ++i)
        l->rec_values[i] = int16_t(s.recent[i]);
    l->t_lo = int16_t(s.e1), l->t_hi = int16_t(s.e2);
    l->rh_lo = int16_t(s.e3), l->rh_hi = int16_t(s.e4);
    l->door_min_time = s.e5;
    l->alarm_delay = s.f1, l->power_alarm_delay = s.f2;
    l->t_alarm_on = s.k1, l->rh_alarm_on = s.k2, l->door_alarm_on = s.k3;
    l->power_alarm_on = s.k4;
    l->commands_sent = d.query_count;
    l->comm_errors = d.repeat_count;
    l->link_state = zt512_device_link_state(now, l->last_contact, s.a, factor, !full_level);
    uint16_t fill = 0;
    l->mem_fill_unknown = !zt512_device_mem_fill(s.memory_pointer, s.page_cycle, &fill);
    l->mem_fill = fill;
    zt512dev_copy_text(l->name, sizeof l->name, d.name, sizeof d.name);
    l->has_humidity = s.t_present;
    zt512dev_settings_out(d.pending_settings, d.pending_serial, &l->pending);
    l->settings_pending = d.settings_pending;
    l->name_rename = 0;
    zt512dev_copy_text(l->current_name, sizeof l->current_name, d.name, sizeof d.name);
    l->relay_present = d.address_known;
    l->relay_on = s.h2;
    std::memcpy(l->relay_account, d.address1, sizeof l->relay_account);
    std::memcpy(l->relay_password, ZT512_PASSWORD_PLACEHOLDER,
                sizeof ZT512_PASSWORD_PLACEHOLDER - 1);
}

// ---- the cache data file ----

std::string zt512dev_cache_name(const vqxs_device_t *device) {
    return "zt512_" + std::to_string(device->id) + ".dat";
}

std::string zt512dev_cache_path(vqxs_device_t *device) {
    const vqxs_config_settings_t *st = vqxs_config_lock_paths(device->config);
    std::string dir = st != nullptr && st->dir_data != nullptr ? st->dir_data : "";
    vqxs_config_unlock_paths(device->config);
    return dir + "/" + zt512dev_cache_name(device);
}

// The loggers saved whole (the relay password replaced), behind the file's version; written
// through a temporary file, so the file on disk is always the old or the new one.
int zt512dev_cache_save(vqxs_device_t *device, std::vector<zt512_data_t> &loggers) {
    if (device->config == nullptr) return 0;
    for (zt512_data_t &d : loggers)
        d.model_block[zt512dev_mb_removed] = d.removed;
    char *bytes = nullptr;
    size_t size = 0;
    FILE *memory = open_memstream(&bytes, &size);
    if (memory == nullptr) return vqxs_error_no_memory();
    bool ok = vqxs_cache_file_write_version(memory, zt512dev_cache_version);
    for (const zt512_data_t &d : loggers) {
        if (!ok) break;
        zt512_data_t saved = d;
        zt512dev_copy_text(saved.address2, sizeof saved.address2, ZT512_PASSWORD_PLACEHOLDER,
                           sizeof ZT512_PASSWORD_PLACEHOLDER);
        zt512dev_copy_text(saved.pending_settings.address2, sizeof saved.pending_settings.address2,
                           ZT512_PASSWORD_PLACEHOLDER, sizeof ZT512_PASSWORD_PLACEHOLDER);
        ok = std::fwrite(&saved, sizeof saved, 1, memory) == 1;
    }
    ok = std::fclose(memory) == 0 && ok;
    int rc = 0;
    std::string path = zt512dev_cache_path(device);
    if (!ok)
        rc = vqxs_error_no_memory();
    else if (int w = sys_file_write_atomic(path.c_str(), bytes, size, 0600); w != 0)
        rc = vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_WRITE_DATA_FILE, w,
                                "ZT512 (%s): cannot write cache file %s", device->name,
                                path.c_str());
    std::free(bytes);
    return rc;
}

int zt512dev_cache_load(vqxs_device_t *device, std::vector<zt512_data_t> *out) {
    if (device->config == nullptr) return 0;
    void *buffer = nullptr;
    uint32_t size = sizeof(zt512_data_t);
    std::string name = zt512dev_cache_name(device);
    int rc =
        vqxs_cache_file_read(device->config, name.c_str(), &buffer, &size, zt512dev_cache_version);
    if (rc == 0 && buffer != nullptr) {
        size_t n = size / sizeof(zt512_data_t);
        out->resize(n);
        std::memcpy(out->data(), buffer, n * sizeof(zt512_data_t));
    }
    std::free(buffer);
    return rc;
}

// ---- measurements ----

struct zt512dev_series {
    const char *suffix;
    const char *info;
};
const zt512dev_series zt512dev_t_series = {"T", "s9.1|°C|8888888.8|6|4|80000001|7fffffff|80000000|"
                                                "80000000|7"};
const zt512dev_series zt512dev_rh_series = {"RH", "s9.1|%|8888888.8|5|4|80000001|7fffffff|80000000|"
                                                  "80000000|7"};

struct zt512dev_write_job {
    const std::vector<zt512_taken_t> *taken;
    const std::vector<std::string> *names;
    const std::vector<uint32_t> *after; // per entry: only records later than this
};

int zt512dev_write_one(vqxdb_t *db, const std::string &table, const zt512dev_series &series,
                       uint32_t time, int32_t value) {
    uint8_t record[VQXDB_DATA_RECORD_SIZE] = {};
    vqx::put_le32(record, time);
    vqx::put_le32(record + 4, uint32_t(value));
    std::string name = table + "/" + series.suffix;
    return vqxs_device_data_write(db, name.c_str(), series.info, record);
}

int zt512dev_writer(vqxs_device_t *device, vqxdb_t *db, void *user, uint32_t *time) {
    auto *job = static_cast<zt512dev_write_job *>(user);
    uint32_t newest = *time;
    for (size_t i = 0; i < job->taken->size(); ++i) {
        std::string table = std::string(device->db_name) + "/" + (*job->names)[i];
        for (const zt512_record_t &r : (*job->taken)[i].records) {
            if (r.time <= (*job->after)[i]) continue; // taken before
            int rc = zt512dev_write_one(db, table, zt512dev_t_series, r.time, r.value1);
            if (rc == 0 && r.th_pair)
                rc = zt512dev_write_one(db, table, zt512dev_rh_series, r.time, r.humidity);
            if (rc != 0) return rc;
            if (r.time > newest) newest = r.time;
        }
    }
    *time = newest;
    return 0;
}

// ---- queries ----

bool zt512dev_is_server_path(const char *path) {
    return path != nullptr &&
           (std::strncmp(path, "udps:", 5) == 0 || std::strncmp(path, "incoming:", 9) == 0 ||
            std::strncmp(path, "proxy:", 6) == 0);
}

std::string zt512dev_key(const vqxs_device_config_t *config, const char *key) {
    const char *v = cfg_get_value_at(config->tree, config->section, key);
    return v != nullptr ? v : "";
}

int zt512dev_config(vqxs_device_t *device, vqxs_device_config_t *config) {
    auto *p = static_cast<zt512dev_private_t *>(device->private_data);
    device->data_version = VQXC_ZT512_RECORD_VERSION;
    if (p->state == nullptr) {
        p->state = new (std::nothrow) zt512dev_state();
        if (p->state == nullptr) return vqxs_error_no_memory();
        list_init(&p->state->published.loggers, true);
    }
    zt512dev_state *st = p->state;
    int factor = cfg_get_int_at(config->tree, config->section, "timeout_factor",
                                int(ZT512_DEV_TIMEOUT_FACTOR));
    st->timeout_factor = factor >= 1 ? uint32_t(factor) : ZT512_DEV_TIMEOUT_FACTOR;
    // The client cap, the accepted sender networks and the module maker's account.
    int max_clients = cfg_get_int_at(config->tree, config->section, "max_clients", 0);
    st->networks = zt512dev_key(config, "networks");
    st->update_server = zt512dev_key(config, "update_server");
    st->ftp_user = zt512dev_key(config, "ftp_user");
    st->ftp_password = zt512dev_key(config, "ftp_password");
    st->param = zt512_open_param_t{};
    st->param.max_clients = max_clients > 0 ? uint32_t(max_clients) : 0;
    st->param.networks = st->networks.empty() ? nullptr : st->networks.c_str();
    st->param.update_server = st->update_server.empty() ? nullptr : st->update_server.c_str();
    st->param.ftp_user = st->ftp_user.empty() ? nullptr : st->ftp_user.c_str();
    st->param.ftp_password = st->ftp_password.empty() ? nullptr : st->ftp_password.c_str();
    int rc = vqxs_device_open(device, &st->param);
    if (rc != 0) return rc;

    // The loggers of the last run go back to the driver, with where their measurements stood.
    std::vector<zt512_data_t> saved;
    rc = zt512dev_cache_load(device, &saved);
    if (rc != 0)
        vqxs_log(SYS_LOG_WARNING, "ZT512 (%s): cache file not read (%08x), loggers start afresh",
                 device->name, unsigned(rc));
    if (!saved.empty()) {
        rc = vqxs_device_call_direct(device, ZT512_REQ_RESTORE, &saved, nullptr);
        if (rc != 0)
            vqxs_log(SYS_LOG_WARNING, "ZT512 (%s): loggers not restored (%08x)", device->name,
                     unsigned(rc));
        else
            st->set.loggers = saved;
    }
    return 0;
}

// Raises and ends the alarms whose state changed (outside the device lock).
void zt512dev_alarm_changes(vqxs_device_t *device, uint16_t serial, uint32_t before, uint32_t now) {
    for (const zt512dev_alarm_row &row : zt512dev_alarm_rows) {
        uint32_t bit = 1u << (row.id - 1);
        if ((before & bit) == (now & bit)) continue;
        vqxs_device_raise_event(device, row.id, serial, (now & bit) != 0 ? 1 : 0);
    }
}

int zt512dev_poll(vqxs_device_t *device, vqxs_device_poll_t *poll) {
    zt512dev_state *st = zt512dev_get(device);
    poll->interval_ms = device->poll_period != 0 ? device->poll_period : zt512dev_poll_ms;
    if (st == nullptr) return VQXS_E_INTERNAL;

    vqxs_device_request_t request = poll->request;
    request.code = ZT512_REQ_POLL;
    request.param2 = &st->set;
    int rc = vqxs_device_call(device, &request);
    if (rc != 0) {
        if (rc == VQXS_E_LOCKED) return rc;
        return vqxs_device_comm_error(device, rc);
    }
    uint32_t now = sys_time_now();
    for (zt512_data_t &d : st->set.loggers) {
        auto seen = st->seen.find(d.serial);
        if (d.service_start != 0 && (seen == st->seen.end() || seen->second != d.service_start)) {
            st->seen[d.serial] = d.service_start;
            zt512dev_set_mb32(d, zt512dev_mb_contact, now);
        }
    }

    // Measurements: into the data cache and flushed, the loggers saved, then acknowledged.
    std::vector<zt512_taken_t> taken;
    request = poll->request;
    request.code = ZT512_REQ_RECORDS;
    request.param2 = &taken;
    rc = vqxs_device_call(device, &request);
    int result = 0;
    if (rc == 0 && !taken.empty()) {
        std::vector<std::string> names;
        std::vector<uint32_t> after;
        for (const zt512_taken_t &e : taken) {
            zt512_data_t *d = nullptr;
            for (zt512_data_t &x : st->set.loggers)
                if (x.serial == e.serial) d = &x;
            zt512_data_t blank{};
            blank.serial = e.serial;
            names.push_back(zt512dev_logger_name(d != nullptr ? *d : blank));
            after.push_back(d != nullptr ? zt512dev_mb32(*d, zt512dev_mb_time) : 0);
        }
        zt512dev_write_job job{&taken, &names, &after};
        uint32_t t = 0;
        rc = vqxs_device_write_log_data(device, zt512dev_writer, &job, &t, true, nullptr);
        if (rc == 0) {
            for (const zt512_taken_t &e : taken)
                for (zt512_data_t &d : st->set.loggers) {
                    if (d.serial != e.serial) continue;
                    uint32_t newest = zt512dev_mb32(d, zt512dev_mb_time);
                    for (const zt512_record_t &r : e.records)
                        if (r.time > newest) newest = r.time;
                    if (e.last_record_time > newest) newest = e.last_record_time;
                    zt512dev_set_mb32(d, zt512dev_mb_time, newest);
                    std::memcpy(d.model_block + zt512dev_mb_page, &e.last_page, 2);
                    d.model_block[zt512dev_mb_cycle] = e.page_cycle;
                }
            rc = zt512dev_cache_save(device, st->set.loggers);
            if (rc == 0) st->saved_membership = st->set.membership_changes;
        }
        if (rc == 0) {
            request = poll->request;
            request.code = ZT512_REQ_RECORDS_DONE;
            request.param1 = &taken;
            rc = vqxs_device_call(device, &request);
        }
        if (rc != 0) result = rc; // not acknowledged: the driver offers them again
    } else if (rc == 0 && st->set.membership_changes != st->saved_membership) {
        // A logger came, went or was removed: the list is saved without measurements too.
        int save = zt512dev_cache_save(device, st->set.loggers);
        if (save == 0) st->saved_membership = st->set.membership_changes;
    }

    // The current-data record.
    bool direct = !zt512dev_is_server_path(vqxs_device_path(device));
    vqxc_zt512_data_t record{};
    list_init(&record.loggers, true);
    std::vector<vqxc_zt512_logger_t> loggers;
    std::vector<std::pair<uint16_t, uint32_t>> alarm_bits;
    for (const zt512_data_t &d : st->set.loggers) {
        if (d.serial == 0) continue;
        vqxc_zt512_logger_t l;
        bool full = !d.feature_known || d.feature_level >= zt512_model.full_level;
        zt512dev_logger_out(d, now, st->timeout_factor, full, &l);
        loggers.push_back(l);
        auto *item = static_cast<vqxc_zt512_logger_t *>(std::malloc(sizeof l));
        if (item == nullptr || list_append(&record.loggers, item) == nullptr) {
            std::free(item);
            vqxc_zt512_data_free(&record);
            return vqxs_error_no_memory();
        }
        *item = l;
        alarm_bits.emplace_back(d.serial, d.removed ? 0u : zt512_device_alarms(&l));
    }
    record.revision = st->set.membership_changes;
    record.changes = st->set.content_changes;
    record.now = now;
    record.direct = direct;

    vqxs_device_set_comm_time(device, 0, false);
    int status_rc = 0;
    {
        zt512dev_lock lock(device);
        st->loggers = loggers;
    }
    status_rc = vqxs_device_set_status(device, VQXS_DEVICE_STATUS_OK, &record);
    {
        // The record's list now is the one the device's current data points to.
        zt512dev_lock lock(device);
        vqxc_zt512_data_free(&st->published);
        st->published = record;
    }
    for (const auto &[serial, bits] : alarm_bits) {
        uint32_t before = st->alarms[serial];
        if (before != bits) zt512dev_alarm_changes(device, serial, before, bits);
        st->alarms[serial] = bits;
    }
    return result != 0 ? result : status_rc;
}

int zt512dev_publish_vars(vqxs_device_t *device, vqxs_vars_t *vars) {
    zt512dev_state *st = zt512dev_get(device);
    if (st == nullptr) return 0;
    std::vector<vqxc_zt512_logger_t> loggers;
    bool communicating;
    {
        zt512dev_lock lock(device);
        loggers = st->loggers;
        communicating = device->status == VQXS_DEVICE_STATUS_OK;
    }
    int index = 0;
    for (const vqxc_zt512_logger_t &l : loggers) {
        if (index >= ZT512_DEV_VAR_LOGGERS) break;
        if (l.removed) continue;
        zt512_data_t named{};
        named.serial = l.serial;
        zt512dev_copy_text(named.name, sizeof named.name, l.name, sizeof l.name);
        std::string name = zt512dev_logger_name(named);
        bool valid = communicating && l.valid && l.link_state == 2;
        const struct {
            const zt512dev_series &series;
            int16_t value;
            const char *description;
            uint16_t quantity;
            bool present;
        } values[2] = {
            {zt512dev_t_series, l.temperature, "Temperatura", 6, true},
            {zt512dev_rh_series, l.humidity, "Wilgotność", 5, l.has_humidity != 0},
        };
        for (int k = 0; k < 2; ++k) {
            if (!values[k].present) continue;
            uint8_t cell[5] = {};
            vqx::put_le32(cell, valid ? uint32_t(int32_t(values[k].value)) : 0x80000000u);
            std::string var = name + "/" + values[k].series.suffix;
            int rc = vqxs_device_add_var(
                device, vars, vqxs_device_var(device, 2 * index + k), valid, cell, var.c_str(),
                values[k].description, VQXS_DEVICE_VAR_GROUP_DEFAULT, VQXS_DEVICE_VAR_POSITION_NONE,
                values[k].quantity, values[k].series.info);
            if (rc != 0) return rc;
        }
        ++index;
    }
    return 0;
}

int zt512dev_event_text(vqxs_device_t *device, vqxs_device_event_text_t *text) {
    if (text->event < 1 || text->event > ZT512_ALARM_COUNT || text->buffer == nullptr ||
        text->size <= 0)
        return VQXS_E_NOT_SUPPORTED;
    zt512dev_state *st = zt512dev_get(device);
    zt512_data_t named{};
    named.serial = uint16_t(text->param);
    if (st != nullptr) {
        zt512dev_lock lock(device);
        for (const vqxc_zt512_logger_t &l : st->loggers)
            if (l.serial == named.serial)
                zt512dev_copy_text(named.name, sizeof named.name, l.name, sizeof l.name);
    }
    std::snprintf(text->buffer, size_t(text->size), "%s: %s", zt512dev_logger_name(named).c_str(),
                  zt512dev_alarm_rows[text->event - 1].text);
    return 0;
}

void zt512dev_stop(vqxs_device_t *device) {
    auto *p = static_cast<zt512dev_private_t *>(device->private_data);
    if (p == nullptr || p->state == nullptr) return;
    {
        zt512dev_lock lock(device);
        // The current-data record points into this list: it is emptied with the device.
        void *record = vqxs::device::from_view(device)->data_record();
        if (record != nullptr) std::memset(record, 0, vqxs::device::from_view(device)->data_size());
        vqxc_zt512_data_free(&p->state->published);
    }
    delete p->state;
    p->state = nullptr;
}

// ---- device functions ----

int zt512dev_write_settings(vqxs_device_t *device, vqxs_device_request_t *request) {
    const auto *in = static_cast<const vqxc_zt512_settings_t *>(request->param1);
    zt512dev_settings_request r;
    zt512dev_settings_in(*in, &r);
    vqxs_device_request_t call = *request;
    call.code = ZT512_REQ_SETTINGS;
    call.param1 = &r;
    call.param2 = nullptr;
    return vqxs_device_call(device, &call);
}

int zt512dev_firmware(vqxs_device_t *device, vqxs_device_request_t *request) {
    auto *out = static_cast<vqxc_zt512_fw_reply_t *>(request->param2);
    zt512_fw_update_t update;
    vqxs_device_request_t call = *request;
    call.code = ZT512_REQ_FIRMWARE;
    call.param1 = nullptr;
    call.param2 = &update;
    int rc = vqxs_device_call(device, &call);
    zt512dev_copy_text(out->log, sizeof out->log, update.log.c_str(), update.log.size() + 1);
    out->success = update.success;
    return rc;
}

#define ZT512DEV_LOGGER_CALL(code, rights, text)                                                   \
    { code, rights, vqxc_zt512_logger_request_serialize, nullptr, nullptr, text, 0 }

const vqxs_device_command_entry_t zt512dev_commands[] = {
    {ZT512_REQ_FIRMWARE, VQXS_RIGHT_ADMIN, nullptr, vqxc_zt512_fw_reply_serialize,
     zt512dev_firmware, "Aktualizacja firmware modułu wifi", 0},
    {ZT512_REQ_SETTINGS, VQXS_RIGHT_CONFIGURE, vqxc_zt512_settings_serialize, nullptr,
     zt512dev_write_settings, "Zapis ustawień rejestratora", 0},
    ZT512DEV_LOGGER_CALL(ZT512_REQ_CLEAR_MEMORY, VQXS_RIGHT_CONFIGURE,
                         "Kasowanie pamięci rejestracji"),
    ZT512DEV_LOGGER_CALL(ZT512_REQ_CLEAR_ALARMS, VQXS_RIGHT_OPERATE | VQXS_RIGHT_CONFIGURE,
                         "Kasowanie alarmów"),
    ZT512DEV_LOGGER_CALL(ZT512_REQ_CLEAR_ERRORS, VQXS_RIGHT_OPERATE | VQXS_RIGHT_CONFIGURE,
                         "Kasowanie błędów"),
    ZT512DEV_LOGGER_CALL(ZT512_REQ_REMOVE, VQXS_RIGHT_CONFIGURE, "Usuwanie rejestratora"),
    ZT512DEV_LOGGER_CALL(ZT512_REQ_CANCEL, VQXS_RIGHT_CONFIGURE, "Anulowanie zmian ustawień"),
    ZT512DEV_LOGGER_CALL(ZT512_REQ_VERSION, VQXS_RIGHT_OPERATE | VQXS_RIGHT_CONFIGURE,
                         "Odczyt wersji rejestratora"),
    ZT512DEV_LOGGER_CALL(ZT512_REQ_CLEAR_COUNTERS, VQXS_RIGHT_OPERATE | VQXS_RIGHT_CONFIGURE,
                         "Kasowanie liczników"),
    {ZT512_REQ_MODULE_MODE5, VQXS_RIGHT_ADMIN, nullptr, nullptr, nullptr,
     "Przywrócenie ustawień fabrycznych modułu wifi", 0},
    {-1, 0, nullptr, nullptr, nullptr, nullptr, 0},
};

// The records of every function of the table, one at a time.
union zt512dev_records {
    vqxc_zt512_settings_t settings;
    uint16_t serial;
    vqxc_zt512_fw_reply_t firmware;
};

} // namespace

bool zt512_device_mem_fill(uint16_t page, uint16_t cycle, uint16_t *fill) {
    *fill = 0;
    if (page < ZT512_RING_FIRST || page >= ZT512_PAGES) return false;
    if (cycle != 0) {
        *fill = 1000; // the ring has wrapped: the oldest pages are being overwritten
        return true;
    }
    *fill = uint16_t((uint32_t(page - ZT512_RING_FIRST) * 1000u) / ZT512_RING_PAGES);
    return true;
}

uint8_t zt512_device_link_state(uint32_t now, uint32_t last_contact, uint16_t interval,
                                uint32_t factor, bool unsupported) {
    if (unsupported) return 3;
    if (last_contact == 0 || interval == 0) return 0;
    if (last_contact > now) return 2; // the clock went back: the contact is recent
    uint64_t limit = uint64_t(interval) * (factor != 0 ? factor : ZT512_DEV_TIMEOUT_FACTOR);
    return uint64_t(now - last_contact) <= limit ? 2 : 0;
}

uint32_t zt512_device_alarms(const vqxc_zt512_logger_t *l) {
    uint32_t bits = 0;
    auto set = [&](int id, bool on) {
        if (on) bits |= 1u << (id - 1);
    };
    set(ZT512_ALARM_MISSING, l->link_state != 2);
    bool measured = l->valid && l->link_state == 2;
    set(ZT512_ALARM_T_LO, measured && l->t_alarm_on && l->temperature < l->t_lo);
    set(ZT512_ALARM_T_HI, measured && l->t_alarm_on && l->temperature > l->t_hi);
    set(ZT512_ALARM_RH_LO, measured && l->has_humidity && l->rh_alarm_on && l->humidity < l->rh_lo);
    set(ZT512_ALARM_RH_HI, measured && l->has_humidity && l->rh_alarm_on && l->humidity > l->rh_hi);
    set(ZT512_ALARM_POWER, l->alarm_power != 0);
    set(ZT512_ALARM_DOOR, l->has_door && l->alarm_door != 0);
    return bits;
}

int zt512_device_query(vqxs_device_t *device, int32_t code, void *arg) {
    switch (code) {
    case VQXS_QUERY_MATCH: {
        auto *match = static_cast<vqxs_device_match_t *>(arg);
        return match != nullptr && match->type != nullptr && std::strcmp(match->type, "ZT512") == 0
                   ? 1
                   : 0;
    }
    case VQXS_QUERY_DESCRIPTOR: {
        auto *info = static_cast<vqxs_device_class_info_t *>(arg);
        const vqxc_device_model_t *row = vqxc_device_model_find("ZT512");
        info->driver = &dev_zt512_driver;
        info->private_size = sizeof(zt512dev_private_t);
        info->data_size = row != nullptr ? row->size : 0;
        info->data_serializer = row != nullptr ? row->codec : nullptr;
        info->var_count = 2 * ZT512_DEV_VAR_LOGGERS;
        return 0;
    }
    case VQXS_QUERY_CONFIG:
        return zt512dev_config(device, static_cast<vqxs_device_config_t *>(arg));
    case VQXS_QUERY_POLL:
        return zt512dev_poll(device, static_cast<vqxs_device_poll_t *>(arg));
    case VQXS_QUERY_VARS:
        return zt512dev_publish_vars(device, static_cast<vqxs_vars_t *>(arg));
    case VQXS_QUERY_EVENT_TEXT:
        return zt512dev_event_text(device, static_cast<vqxs_device_event_text_t *>(arg));
    case VQXS_QUERY_COMMAND: {
        auto in = std::make_unique<zt512dev_records>();
        auto out = std::make_unique<zt512dev_records>();
        return vqxs_device_command(device, static_cast<vqxs_device_command_t *>(arg),
                                   zt512dev_commands, in.get(), out.get());
    }
    case VQXS_QUERY_STOP:
        zt512dev_stop(device);
        return 0;
    case VQXS_QUERY_COMM_STOP:
        return 0;
    default:
        return VQXS_E_NOT_SUPPORTED;
    }
}
