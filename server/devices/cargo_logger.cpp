// The shipment terminal device class.
#include "db/tablelist.h"
#include "devices/cargo_logger.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <stdlib.h>

#include "base/cache_file.h"
#include "base/config.h"
#include "base/vqxs.h"
#include "common/byteorder.h"
#include "common/cfg.h"
#include "common/list.h"
#include "common/log.h"
#include "common/sys/file.h"
#include "common/sys/time.h"
#include "db/record.h"
#include "db/vqxdb.h"
#include "devices/db_cache.h"
#include "devices/device_class.h"
#include "devices/device_services.h"
#include "devices/device_status.h"
#include "devices/log_image.h"
#include "records/device_records.h"
#include "records/receiver_record.h"

namespace {

constexpr uint32_t cargodev_poll_ms = 1000;
constexpr uint16_t cargodev_cache_version = 1;
// The class's part of a terminal's model block after the driver's download position (bytes
// 0-28): the Unix time of the last contact.
constexpr size_t cargodev_mb_contact = 32;
// Size of a text record (type 17): time, then the text with its zero in 255 bytes.
constexpr size_t cargodev_text_size = 259;

class cargodev_lock {
  public:
    explicit cargodev_lock(vqxs_device_t *device) : device_(device) { vqxs_device_lock(device_); }
    ~cargodev_lock() { vqxs_device_unlock(device_); }
    cargodev_lock(const cargodev_lock &) = delete;
    cargodev_lock &operator=(const cargodev_lock &) = delete;

  private:
    vqxs_device_t *device_;
};

// Series of an input kind: the info text (unit, decimals) of tenths.
const char *cargodev_series_info(uint8_t kind) {
    switch (kind) {
    case 1: return "s9.1|°C|8888888.8|6|4|80000001|7fffffff|80000000|80000000|7";
    case 2: return "s9.1|%|8888888.8|5|4|80000001|7fffffff|80000000|80000000|7";
    default: return nullptr;
    }
}

// The quantity of an input kind's variable (temperature 6, relative humidity 5).
uint16_t cargodev_quantity(uint8_t kind) {
    return kind == 1 ? 6 : 5;
}

// A terminal's inputs as its newest stored reports give them, with its newest log's limits.
struct cargodev_inputs {
    uint32_t log_id = 0;
    std::array<cargo_logger_reading_t, 2> readings;
    uint32_t alarms = 0;
};

// A terminal's variables as the last poll left them (device lock).
struct cargodev_var_terminal {
    uint32_t serial;
    bool hidden;
    std::array<cargo_logger_reading_t, 2> readings;
};

struct cargodev_state {
    cargo_logger_data_list_t list;          // the driver's terminals, kept across polls
    std::map<uint32_t, int32_t> seen;       // serial -> last service (driver's monotonic s)
    std::map<uint32_t, uint32_t> contact;   // serial -> Unix time of the last contact
    std::map<uint32_t, cargodev_inputs> inputs; // serial -> its newest reports and alarm bits
    std::map<uint32_t, uint32_t> raised;    // serial -> alarm bits raised as events
    vqxc_receiver_data_t published{};       // the list the current-data record points to
    uint32_t pack_revision = 0;
    uint32_t saved_changes = 0xFFFFFFFFu;
    cargo_logger_settings_t settings{};     // the answer to a settings request (device lock)
    std::vector<cargodev_var_terminal> vars; // the terminals' variables (device lock)
    std::string db_name;                    // "<site>/<device>" (device lock)
    std::string networks;
    cargo_logger_open_param_t param{};
    bool inputs_changed = false; // inputs or raised alarms not yet in their cache file
};

struct cargodev_private_t {
    cargodev_state *state;
    vqxs_device_t *device; // for the driver's callbacks
};

struct cargodev_records {
    vqxc_cargo_terminal_t terminal{};
    vqxc_cargo_image_t image;
};

cargodev_state *cargodev_get(vqxs_device_t *device) {
    auto *p = static_cast<cargodev_private_t *>(device->private_data);
    return p != nullptr ? p->state : nullptr;
}


std::string cargodev_cache_name(const vqxs_device_t *device) {
    return "cargo_logger_" + std::to_string(device->id) + ".dat";
}

// The terminals saved whole (their model blocks hold where the downloads stood and the last
// contact) behind the file's version; written through a temporary file, so the file on disk is
// always the old or the new one.
int cargodev_cache_save(vqxs_device_t *device, cargodev_state *st) {
    std::vector<cargo_logger_data_t> saved = st->list.loggers;
    std::vector<std::pair<const void *, size_t>> blocks;
    for (cargo_logger_data_t &d : saved) {
        uint32_t contact = st->contact[d.serial];
        std::memcpy(d.model_block + cargodev_mb_contact, &contact, 4);
        blocks.emplace_back(&d, sizeof d);
    }
    int rc = receiver_cache_save(device, "CARGO-LOGGER", cargodev_cache_name(device),
                                 cargodev_cache_version, blocks);
    if (rc == 0) st->saved_changes = st->list.changes;
    return rc;
}

int cargodev_cache_load(vqxs_device_t *device, std::vector<cargo_logger_data_t> *out) {
    std::vector<std::vector<uint8_t>> blocks;
    int rc = receiver_cache_load(device, cargodev_cache_name(device), cargodev_cache_version,
                                 sizeof(cargo_logger_data_t), &blocks);
    for (const std::vector<uint8_t> &b : blocks) {
        cargo_logger_data_t d;
        std::memcpy(static_cast<void *>(&d), b.data(), sizeof d);
        out->push_back(d);
    }
    return rc;
}

// The terminals' newest reports and the alarms raised from them, kept in a cache file of their
// own so that a restart shows the variables at once and neither raises an alarm again nor
// loses the end of one: per terminal a fixed record behind the file's version.
constexpr uint16_t cargodev_inputs_version = 1;
constexpr size_t cargodev_series_max = 12;
#pragma pack(push, 1)
struct cargodev_saved_reading {
    uint8_t valid;
    uint8_t kind;
    int16_t value;
    char series[cargodev_series_max]; // zero-terminated
};
struct cargodev_saved_inputs {
    uint32_t serial;
    uint32_t log_id;
    uint32_t alarms;
    uint32_t raised;
    cargodev_saved_reading readings[2];
};
#pragma pack(pop)
static_assert(sizeof(cargodev_saved_inputs) == 48, "saved inputs record");

std::string cargodev_inputs_name(const vqxs_device_t *device) {
    return "cargo_logger_inputs_" + std::to_string(device->id) + ".dat";
}

int cargodev_inputs_save(vqxs_device_t *device, const cargodev_state *st) {
    std::map<uint32_t, cargodev_saved_inputs> saved;
    for (const auto &[serial, in] : st->inputs) {
        cargodev_saved_inputs &r = saved[serial];
        r = cargodev_saved_inputs{};
        r.serial = serial;
        r.log_id = in.log_id;
        r.alarms = in.alarms;
        for (size_t i = 0; i < in.readings.size(); ++i) {
            r.readings[i].valid = in.readings[i].valid ? 1 : 0;
            r.readings[i].kind = in.readings[i].kind;
            r.readings[i].value = in.readings[i].value;
            std::snprintf(r.readings[i].series, sizeof r.readings[i].series, "%s",
                          in.readings[i].series.c_str());
        }
    }
    for (const auto &[serial, bits] : st->raised) {
        if (bits == 0 && saved.count(serial) == 0) continue;
        cargodev_saved_inputs &r = saved[serial];
        r.serial = serial;
        r.raised = bits;
    }
    std::vector<std::pair<const void *, size_t>> blocks;
    for (const auto &[serial, r] : saved) blocks.emplace_back(&r, sizeof r);
    return receiver_cache_save(device, "CARGO-LOGGER", cargodev_inputs_name(device),
                               cargodev_inputs_version, blocks);
}

int cargodev_inputs_load(vqxs_device_t *device, cargodev_state *st) {
    std::vector<std::vector<uint8_t>> blocks;
    int rc = receiver_cache_load(device, cargodev_inputs_name(device), cargodev_inputs_version,
                                 sizeof(cargodev_saved_inputs), &blocks);
    for (const std::vector<uint8_t> &b : blocks) {
        cargodev_saved_inputs r;
        std::memcpy(&r, b.data(), sizeof r);
        if (r.serial == 0) continue;
        st->raised[r.serial] = r.raised;
        if (r.log_id == 0 && r.readings[0].kind == 0 && r.readings[1].kind == 0) continue;
        cargodev_inputs &in = st->inputs[r.serial];
        in.log_id = r.log_id;
        in.alarms = r.alarms;
        for (size_t i = 0; i < in.readings.size(); ++i) {
            in.readings[i].valid = r.readings[i].valid != 0;
            in.readings[i].kind = r.readings[i].kind;
            in.readings[i].value = r.readings[i].value;
            in.readings[i].series.assign(r.readings[i].series,
                                         strnlen(r.readings[i].series, cargodev_series_max));
        }
    }
    return rc;
}

// ---- the driver's callbacks (client threads) ----

// The comments of the terminal's comment table from `from` to `to` (Unix seconds), oldest
// first.
void cargodev_comments(void *user, uint32_t serial, uint32_t from, uint32_t to,
                       std::vector<cargo_logger_comment_t> *out) {
    auto *device = static_cast<vqxs_device_t *>(user);
    std::string name;
    {
        cargodev_lock lock(device);
        cargodev_state *st = cargodev_get(device);
        if (st == nullptr) return;
        name = st->db_name + "/" + std::to_string(serial) + "/komentarz";
    }
    vqxdb_t *db = vqxs_db_main();
    if (db == nullptr || !db->opened) return;
    vqxdb_table_t *table = vqxdb_table_find(db, VQXDB_TYPE_TEXT, name.c_str());
    if (table == nullptr) return;
    const int32_t lo = int32_t(std::min<uint32_t>(from, 0x7FFFFFFFu));
    const int32_t hi = int32_t(std::min<uint32_t>(to, 0x7FFFFFFFu));
    if (hi < lo) return;
    list_t records;
    list_init(&records, true);
    if (vqxdb_table_read(db, table, lo, hi, &records, nullptr) == 0) {
        list_node_t *node = list_first(&records);
        while (node != nullptr) {
            const auto *r = static_cast<const char *>(list_next(&records, &node));
            if (r == nullptr) break;
            cargo_logger_comment_t c;
            c.time = int32_t(vqx::get_le32(reinterpret_cast<const uint8_t *>(r)));
            c.text.assign(r + 4, strnlen(r + 4, 255));
            if (!c.text.empty()) out->push_back(std::move(c));
        }
    }
    list_destroy(&records);
}

void cargodev_settings(void *user, uint32_t, uint32_t, cargo_logger_settings_t *out) {
    auto *device = static_cast<vqxs_device_t *>(user);
    cargodev_lock lock(device);
    cargodev_state *st = cargodev_get(device);
    if (st != nullptr) *out = st->settings;
}

// ---- logs into the data cache ----

struct cargodev_write_job {
    const std::vector<cargo_logger_taken_t> *taken;
    std::string db_name;
    uint32_t only_serial = 0; // a database image of one terminal: its logs only
};

int cargodev_write_text(vqxdb_t *db, const std::string &name, int32_t time,
                        const std::string &text) {
    uint8_t record[cargodev_text_size] = {};
    vqx::put_le32(record, uint32_t(time));
    std::snprintf(reinterpret_cast<char *>(record + 4), 255, "%s", text.c_str());
    return vqxs_db_write(db, VQXDB_TYPE_TEXT, name.c_str(), int(sizeof record), record, true,
                         false);
}

// One log: its info pack and entries in the device's table, its input reports as series and
// its comments in the terminal's comment table.
int cargodev_write_log(vqxdb_t *db, const std::string &db_name, uint32_t serial,
                       const cargo_logger_log_t &log, uint32_t *newest) {
    const int32_t id = cargo_logger_device_pack_id(serial, log.id, log.start);
    const int32_t from = std::max<int32_t>(0, log.start);
    const int32_t to = std::max({from, log.last_change, log.end});
    int rc = receiver_write_pack(db, db_name, id, from, to, cargo_logger_device_pack(serial, log));
    if (rc != 0) return rc;
    const std::string terminal = db_name + "/" + std::to_string(serial) + "/";
    for (const cargo_logger_entry_t &e : log.entries) {
        if (e.time < 0) continue;
        if (e.slot < 2) {
            const char *info = cargodev_series_info(log.kinds[e.slot]);
            if (info == nullptr) continue;
            uint8_t record[VQXDB_DATA_RECORD_SIZE] = {};
            vqx::put_le32(record, uint32_t(e.time));
            vqx::put_le32(record + 4, uint32_t(int32_t(e.value)));
            std::string name = terminal + cargo_logger_device_series(log, e.slot);
            rc = vqxs_device_data_write(db, name.c_str(), info, record);
        } else if (e.slot == CARGO_SLOT_COMMENT && !e.text.empty()) {
            rc = cargodev_write_text(db, terminal + "komentarz", e.time, e.text);
        } else {
            continue; // GPS fixes: the terminal's position is published, not logged
        }
        if (rc != 0) return rc;
        if (uint32_t(e.time) > *newest) *newest = uint32_t(e.time);
    }
    if (uint32_t(to) > *newest) *newest = uint32_t(to);
    return 0;
}

int cargodev_writer(vqxs_device_t *, vqxdb_t *db, void *user, uint32_t *time) {
    auto *job = static_cast<cargodev_write_job *>(user);
    uint32_t newest = *time;
    for (const cargo_logger_taken_t &t : *job->taken) {
        if (job->only_serial != 0 && t.serial != job->only_serial) continue;
        for (const cargo_logger_log_t &log : t.logs) {
            int rc = cargodev_write_log(db, job->db_name, t.serial, log, &newest);
            if (rc != 0) return rc;
        }
    }
    *time = newest;
    return 0;
}

cargo_logger_data_t *cargodev_find(cargodev_state *st, uint32_t serial) {
    for (cargo_logger_data_t &d : st->list.loggers)
        if (d.serial == serial) return &d;
    return nullptr;
}

// The logs into the data cache (flushed), the terminals with their download positions saved,
// then acknowledged: 0 or the first error (logs not acknowledged are offered again, and the
// info packs and series they rewrite replace what is there).
int cargodev_logs(vqxs_device_t *device, cargodev_state *st, const vqxs_device_request_t &base) {
    std::vector<cargo_logger_taken_t> taken;
    int rc = vqxs_device_call_on<cargo_logs_request>(device, base, &taken);
    if (rc != 0) return rc;
    bool any = false;
    for (const cargo_logger_taken_t &t : taken) any = any || !t.logs.empty();
    if (any) {
        cargodev_write_job job{&taken, device->db_name, 0};
        uint32_t t = 0;
        rc = vqxs_device_write_log_data(device, cargodev_writer, &job, &t, true, nullptr);
        if (rc != 0) return rc;
        st->pack_revision++;
        // The newest reports of a terminal's newest log set its inputs and their alarms; an
        // input that a further download of the same log brought nothing new for keeps its
        // newest report.
        for (const cargo_logger_taken_t &taken_of : taken) {
            if (taken_of.logs.empty()) continue;
            const cargo_logger_log_t &log = taken_of.logs.back();
            cargodev_inputs &kept = st->inputs[taken_of.serial];
            std::array<cargo_logger_reading_t, 2> now = cargo_logger_device_readings(log);
            for (unsigned i = 0; i < now.size(); ++i)
                if (!now[i].valid && log.kinds[i] != 0 && kept.log_id == log.id &&
                    kept.readings[i].kind == log.kinds[i])
                    now[i] = kept.readings[i];
            kept.log_id = log.id;
            kept.readings = now;
            kept.alarms = cargo_logger_device_alarms(now, log);
            st->inputs_changed = true;
        }
    }
    // Where each download stood goes into its terminal's model block. The position came with
    // the logs just stored (request 3) and covers exactly them, also while the terminal's
    // download still runs; the terminal's state of request 1 is older than both and says
    // nothing about them. A terminal request 1 did not list yet gets its entry now.
    for (const cargo_logger_taken_t &t : taken) {
        cargo_logger_data_t *d = cargodev_find(st, t.serial);
        if (d == nullptr && t.serial != 0) {
            auto at = std::lower_bound(
                st->list.loggers.begin(), st->list.loggers.end(), t.serial,
                [](const cargo_logger_data_t &a, uint32_t s) { return a.serial < s; });
            cargo_logger_data_t fresh{};
            fresh.serial = t.serial;
            d = &*st->list.loggers.insert(at, fresh);
            st->list.visible_changes++;
        }
        if (d == nullptr) continue;
        cargo_logger_position_put(t.position, d->hidden, d->model_block);
        st->list.changes++;
    }
    if (st->list.changes != st->saved_changes) {
        rc = cargodev_cache_save(device, st);
        if (rc != 0) return rc;
    }
    if (taken.empty()) return 0;
    return vqxs_device_call_on<cargo_logs_taken_request>(device, base, &taken);
}

int16_t cargodev_limit(const vqxs_device_config_t *config, const char *key, int fallback) {
    int v = cfg_get_int_at(config->tree, config->section, key, fallback);
    return int16_t(std::clamp(v, -32768, 32767));
}

int cargodev_config(vqxs_device_t *device, vqxs_device_config_t *config) {
    auto *p = static_cast<cargodev_private_t *>(device->private_data);
    device->data_version = VQXC_CARGO_RECORD_VERSION;
    if (p->state == nullptr) {
        p->state = new (std::nothrow) cargodev_state();
        if (p->state == nullptr) return vqxs_error_no_memory();
        list_init(&p->state->published.units, true);
    }
    p->device = device;
    cargodev_state *st = p->state;
    {
        cargodev_lock lock(device);
        st->db_name = device->db_name;
        cargo_logger_settings_t &s = st->settings;
        s.input_type[0] = uint8_t(cfg_get_int_at(config->tree, config->section, "input1_type", 1));
        s.input_type[1] = uint8_t(cfg_get_int_at(config->tree, config->section, "input2_type", 2));
        // Without limits the alarms sit at the ends of the range (never reached).
        s.alarm_lo[0] = cargodev_limit(config, "input1_alarm_lo", -32768);
        s.alarm_hi[0] = cargodev_limit(config, "input1_alarm_hi", 32767);
        s.alarm_lo[1] = cargodev_limit(config, "input2_alarm_lo", -32768);
        s.alarm_hi[1] = cargodev_limit(config, "input2_alarm_hi", 32767);
    }
    int max_clients = cfg_get_int_at(config->tree, config->section, "max_clients", 0);
    const char *networks = cfg_get_value_at(config->tree, config->section, "networks");
    st->networks = networks != nullptr ? networks : "";
    st->param = cargo_logger_open_param_t{};
    st->param.max_clients = max_clients > 0 ? uint32_t(max_clients) : 0;
    st->param.networks = st->networks.empty() ? nullptr : st->networks.c_str();
    int rc = vqxs_device_open(device, &st->param);
    if (rc != 0) return rc;

    cargo_logger_callbacks_t callbacks{cargodev_comments, device, cargodev_settings, device};
    rc = vqxs_device_call_direct<cargo_callbacks_request>(device, &callbacks);
    if (rc != 0) return rc;

    // The terminals of the last run go back to the driver, with where their downloads stood.
    std::vector<cargo_logger_data_t> saved;
    rc = cargodev_cache_load(device, &saved);
    if (rc != 0)
        vqxs_log(SYS_LOG_WARNING,
                 "CARGO-LOGGER (%s): cache file not read (%08x), terminals start afresh",
                 device->name, unsigned(rc));
    if (!saved.empty()) {
        rc = vqxs_device_call_direct<cargo_restore_request>(device, &saved);
        if (rc != 0) {
            vqxs_log(SYS_LOG_WARNING, "CARGO-LOGGER (%s): terminals not restored (%08x)",
                     device->name, unsigned(rc));
        } else {
            std::sort(saved.begin(), saved.end(),
                      [](const cargo_logger_data_t &a, const cargo_logger_data_t &b) {
                          return a.serial < b.serial;
                      });
            st->list.loggers = saved;
            for (const cargo_logger_data_t &d : saved) {
                uint32_t contact = 0;
                std::memcpy(&contact, d.model_block + cargodev_mb_contact, 4);
                st->contact[d.serial] = contact;
                st->seen[d.serial] = d.last_service;
            }
            st->saved_changes = st->list.changes;
        }
    }
    // Their newest reports and raised alarms, as the last run left them.
    rc = cargodev_inputs_load(device, st);
    if (rc != 0)
        vqxs_log(SYS_LOG_WARNING,
                 "CARGO-LOGGER (%s): inputs cache file not read (%08x), inputs start afresh",
                 device->name, unsigned(rc));
    return 0;
}

int cargodev_publish(vqxs_device_t *device, cargodev_state *st, uint32_t now) {
    vqxc_receiver_data_t record{};
    list_init(&record.units, true);
    for (const cargo_logger_data_t &d : st->list.loggers) {
        if (d.serial == 0) continue;
        auto *unit = static_cast<uint8_t *>(std::calloc(1, VQXC_CARGO_UNIT_SIZE));
        if (unit == nullptr || list_append(&record.units, unit) == nullptr) {
            std::free(unit);
            vqxc_receiver_data_free(&record);
            return vqxs_error_no_memory();
        }
        cargo_logger_device_unit(d, st->contact[d.serial], unit);
    }
    record.list_revision = st->list.visible_changes;
    record.revision2 = st->list.changes;
    record.pack_revision = st->pack_revision;
    record.now = now;
    // The downloaded logs are stored: with the automatic memory reading the client shows a
    // terminal's data from the site's database.
    record.server_keeps_data = vqxs_device_get_auto_log_read(device) ? 1 : 0;
    int rc = vqxs_device_set_status(device, VQXS_DEVICE_STATUS_OK, &record);
    {
        // The record's list now is the one the device's current data points to.
        cargodev_lock lock(device);
        vqxc_receiver_data_free(&st->published);
        st->published = record;
    }
    return rc;
}

int cargodev_poll(vqxs_device_t *device, vqxs_device_poll_t *poll, bool *) {
    cargodev_state *st = cargodev_get(device);
    poll->interval_ms = device->poll_period != 0 ? device->poll_period : cargodev_poll_ms;
    if (st == nullptr) return VQXS_E_INTERNAL;

    const uint32_t now = sys_time_now();
    int rc = vqxs_device_call_on<cargo_data_request>(device, poll->request, &st->list);
    if (rc != 0) {
        if (rc == VQXS_E_LOCKED) return rc;
        return vqxs_device_comm_error(device, rc);
    }
    for (const cargo_logger_data_t &d : st->list.loggers) {
        auto seen = st->seen.find(d.serial);
        if (d.last_service != 0 && (seen == st->seen.end() || seen->second != d.last_service)) {
            st->seen[d.serial] = d.last_service;
            st->contact[d.serial] = now;
            st->list.changes++;
        }
    }
    int result = cargodev_logs(device, st, poll->request);
    vqxs_device_set_comm_time(device, 0, false);
    int status_rc = cargodev_publish(device, st, now);
    {
        cargodev_lock lock(device);
        st->vars.clear();
        for (const cargo_logger_data_t &d : st->list.loggers) {
            auto in = st->inputs.find(d.serial);
            if (d.serial != 0 && in != st->inputs.end())
                st->vars.push_back({d.serial, d.hidden != 0, in->second.readings});
        }
    }
    // Alarms change only as events: a hidden terminal's go off.
    for (const cargo_logger_data_t &d : st->list.loggers) {
        auto in = st->inputs.find(d.serial);
        const uint32_t bits = d.hidden || in == st->inputs.end() ? 0u : in->second.alarms;
        const uint32_t before = st->raised[d.serial];
        for (int id = 1; id <= 32 && before != bits; ++id) {
            const uint32_t bit = 1u << (id - 1);
            if ((before & bit) != (bits & bit))
                vqxs_device_raise_event(device, id, int32_t(d.serial), (bits & bit) != 0 ? 1 : 0);
        }
        if (before != bits) st->inputs_changed = true;
        st->raised[d.serial] = bits;
    }
    if (st->inputs_changed) {
        const int saved = cargodev_inputs_save(device, st);
        if (saved == 0) st->inputs_changed = false;
        if (result == 0) result = saved;
    }
    return result != 0 ? result : status_rc;
}

int cargodev_publish_vars(vqxs_device_t *device, vqxs_vars_t *vars) {
    cargodev_state *st = cargodev_get(device);
    if (st == nullptr) return 0;
    std::vector<cargodev_var_terminal> terminals;
    bool communicating;
    {
        cargodev_lock lock(device);
        terminals = st->vars;
        communicating = device->status == VQXS_DEVICE_STATUS_OK;
    }
    int slot = 0;
    for (const cargodev_var_terminal &t : terminals) {
        for (const cargo_logger_reading_t &r : t.readings) {
            const char *info = cargodev_series_info(r.kind);
            if (info == nullptr || r.series.empty()) continue;
            if (slot >= CARGO_DEV_VARS) return 0;
            const bool valid = communicating && !t.hidden && r.valid;
            uint8_t cell[5] = {};
            vqx::put_le32(cell, valid ? uint32_t(int32_t(r.value)) : 0x80000000u);
            const std::string var = std::to_string(t.serial) + "/" + r.series;
            int rc = vqxs_device_add_var(device, vars, vqxs_device_var(device, slot++), valid,
                                         cell, var.c_str(), var.c_str(),
                                         VQXS_DEVICE_VAR_GROUP_DEFAULT,
                                         VQXS_DEVICE_VAR_POSITION_NONE, cargodev_quantity(r.kind),
                                         info);
            if (rc != 0) return rc;
        }
    }
    return 0;
}

int cargodev_event_text(vqxs_device_t *, vqxs_device_event_text_t *text) {
    if (text->buffer == nullptr || text->size <= 0) return VQXS_E_NOT_SUPPORTED;
    const int32_t id = text->event;
    if (id < CARGO_DEV_ALARM_LOW || id >= CARGO_DEV_ALARM_HIGH + 2) return VQXS_E_NOT_SUPPORTED;
    const bool high = id >= CARGO_DEV_ALARM_HIGH;
    const int input = id - (high ? CARGO_DEV_ALARM_HIGH : CARGO_DEV_ALARM_LOW);
    if (input > 1) return VQXS_E_NOT_SUPPORTED;
    std::snprintf(text->buffer, size_t(text->size), "CARGO-LOGGER nr %u: wejście %d - %s",
                  unsigned(uint32_t(text->param)), input + 1, high ? "próg górny" : "próg dolny");
    return 0;
}

void cargodev_stop(vqxs_device_t *device) {
    auto *p = static_cast<cargodev_private_t *>(device->private_data);
    if (p == nullptr || p->state == nullptr) return;
    // A terminal's request may still be running on a client thread: its callback takes the
    // state under the device lock, so the state leaves the device under the lock first.
    cargodev_state *st = nullptr;
    {
        cargodev_lock lock(device);
        receiver_release_published(device, &p->state->published);
        st = p->state;
        p->state = nullptr;
    }
    delete st;
}

// ---- device functions ----

// Function 2: the terminal's recorded data as the image of a database file: its series and
// comments and the device's shipment tables (log_image.h).
int cargodev_read_memory(vqxs_device_t *device, const vqxc_cargo_terminal_t &in,
                         vqxc_cargo_image_t &out) {
    cargodev_state *st = nullptr;
    std::string db_name;
    {
        cargodev_lock lock(device);
        st = cargodev_get(device);
        if (st != nullptr) db_name = st->db_name;
    }
    if (st == nullptr) return VQXS_E_INTERNAL;
    const std::string terminal = db_name + "/" + std::to_string(in.serial) + "/";
    const std::vector<log_image_series_t> series = {
        {terminal + "T", cargodev_series_info(1), VQXDB_TYPE_DATA},
        {terminal + "T1", cargodev_series_info(1), VQXDB_TYPE_DATA},
        {terminal + "RH", cargodev_series_info(2), VQXDB_TYPE_DATA},
        {terminal + "RH1", cargodev_series_info(2), VQXDB_TYPE_DATA},
        {terminal + "komentarz", nullptr, VQXDB_TYPE_TEXT},
        {db_name, nullptr, VQXDB_TYPE_INFO_PACK},
        {db_name, nullptr, VQXDB_TYPE_PACK},
    };
    return log_image_make(device, "cargo", series, &out.bytes, nullptr);
}

// Function 6: the terminal leaves the device's list (hidden until it reports again).
int cargodev_remove(vqxs_device_t *device, const vqxc_cargo_terminal_t &,
                    vqxs_device_request_t *request) {
    return receiver_hide_unit(device, request, CARGO_REQ_HIDE);
}

using cargodev_terminal = vqxs_record<vqxc_cargo_terminal_t, vqxc_cargo_terminal_serialize>;

const vqxs_device_command_entry_t cargodev_commands[] = {
    vqxs_device_function<cargodev_terminal,
                         vqxs_record<vqxc_cargo_image_t, vqxc_cargo_image_serialize>,
                         cargodev_read_memory>(
        CARGO_DEV_READ_MEMORY, VQXS_RIGHT_READ | VQXS_RIGHT_OPERATE | VQXS_RIGHT_CONFIGURE,
        "Odczyt pamięci rejestracji"),
    vqxs_device_function<cargodev_terminal, vqxs_no_record, cargodev_remove>(
        CARGO_DEV_REMOVE, VQXS_RIGHT_CONFIGURE, "Usuwanie urządzenia z listy"),
    {-1, 0, nullptr, nullptr, nullptr, nullptr, 0},
};

int cargodev_stop_query(vqxs_device_t *device) {
    cargodev_stop(device);
    return 0;
}

// The texts of the terminals' events.
int cargodev_query(vqxs_device_t *device, int32_t code, void *arg) {
    if (code != VQXS_QUERY_EVENT_TEXT) return VQXS_E_NOT_SUPPORTED;
    return cargodev_event_text(device, static_cast<vqxs_device_event_text_t *>(arg));
}

// The record and its codec are those of the model row "CARGO-LOGGER".
const vqxs_device_class_ops_t cargo_logger_device_class = {
    .keyword = "CARGO-LOGGER",
    .driver = &dev_cargo_logger_driver,
    .private_size = sizeof(cargodev_private_t),
    .data_size = sizeof(vqxc_receiver_data_t),
    .data_serializer = vqxc_cargo_data_serialize,
    .var_count = CARGO_DEV_VARS,
    .configure = cargodev_config,
    .poll = cargodev_poll,
    .publish = cargodev_publish_vars,
    .stop = cargodev_stop_query,
    .functions = cargodev_commands,
    .query = cargodev_query,
};

} // namespace

void cargo_logger_device_unit(const cargo_logger_data_t &d, uint32_t last_contact,
                              uint8_t unit[248]) {
    std::memset(unit, 0, VQXC_CARGO_UNIT_SIZE);
    vqx::put_le32(unit + VQXC_CARGO_U_SERIAL, d.serial);
    unit[VQXC_CARGO_U_FIRMWARE] = d.firmware.major;
    unit[VQXC_CARGO_U_FIRMWARE + 1] = d.firmware.minor;
    unit[VQXC_CARGO_U_FIRMWARE + 2] = d.firmware.patch;
    unit[VQXC_CARGO_U_CONTACT_VALID] = d.data_valid != 0;
    // A terminal has no name of its own: the client names it by its serial.
    unit[VQXC_CARGO_U_ERROR] = d.error != 0 ? 1 : 0; // 1: the logs could not be read
    unit[VQXC_CARGO_U_CLOCK_NOT_SET] = d.clock_off != 0;
    unit[VQXC_CARGO_U_HIDDEN] = d.hidden != 0;
    unit[VQXC_CARGO_U_READING] = d.downloading != 0;
    // The driver counts its progress down to the end: what is left of the most it counted.
    vqx::put_le32(unit + VQXC_CARGO_U_REMAINING, d.downloading ? d.progress : 0);
    vqx::put_le32(unit + VQXC_CARGO_U_TOTAL, d.downloading ? d.progress_max : 0);
    vqx::put_le32(unit + VQXC_CARGO_U_LAST_CONTACT, last_contact);
}

std::array<cargo_logger_reading_t, 2> cargo_logger_device_readings(const cargo_logger_log_t &log) {
    std::array<cargo_logger_reading_t, 2> out;
    for (unsigned input = 0; input < out.size(); ++input) {
        if (log.kinds[input] == 0) continue;
        const cargo_logger_entry_t *newest = nullptr;
        for (const cargo_logger_entry_t &e : log.entries)
            if (e.slot == input && (newest == nullptr || e.time >= newest->time)) newest = &e;
        if (newest == nullptr) continue;
        out[input].valid = true;
        out[input].kind = log.kinds[input];
        out[input].value = newest->value;
        out[input].series = cargo_logger_device_series(log, input);
    }
    return out;
}

uint32_t cargo_logger_device_alarms(const std::array<cargo_logger_reading_t, 2> &readings,
                                    const cargo_logger_log_t &log) {
    uint32_t bits = 0;
    for (unsigned input = 0; input < readings.size(); ++input) {
        const cargo_logger_reading_t &r = readings[input];
        if (!r.valid) continue;
        if (r.value < log.alarm_lo[input]) bits |= 1u << (CARGO_DEV_ALARM_LOW + input - 1);
        if (r.value > log.alarm_hi[input]) bits |= 1u << (CARGO_DEV_ALARM_HIGH + input - 1);
    }
    return bits;
}

uint32_t cargo_logger_device_alarms(const cargo_logger_log_t &log) {
    return cargo_logger_device_alarms(cargo_logger_device_readings(log), log);
}

int32_t cargo_logger_device_pack_id(uint32_t serial, uint32_t log_id, int32_t start) {
    return receiver_pack_id(serial, log_id, start);
}

std::vector<cargo_logger_pack_entry_t> cargo_logger_device_pack(uint32_t serial,
                                                                const cargo_logger_log_t &log) {
    auto pair = [](int a, int b) { return std::to_string(a) + "," + std::to_string(b); };
    const int32_t from = std::max<int32_t>(0, log.start);
    const int32_t to = std::max({from, log.last_change, log.end});
    std::string cargo(log.cargo_name, strnlen(log.cargo_name, sizeof log.cargo_name));
    return {
        {"device_id", std::to_string(serial)},
        {"time_from", std::to_string(from)},
        {"time_to", std::to_string(to)},
        {"config_id", std::to_string(log.config_id)},
        {"interval", std::to_string(log.interval)},
        {"cargo_name", cargo},
        {"dev_sn", std::to_string(log.serial)},
        {"input_type", pair(log.kinds[0], log.kinds[1])},
        {"input_alarm_lo", pair(log.alarm_lo[0], log.alarm_lo[1])},
        {"input_alarm_hi", pair(log.alarm_hi[0], log.alarm_hi[1])},
    };
}

std::string cargo_logger_device_series(const cargo_logger_log_t &log, unsigned input) {
    if (input > 1) return "";
    const uint8_t kind = log.kinds[input];
    const char *base = kind == 1 ? "T" : kind == 2 ? "RH" : nullptr;
    if (base == nullptr) return "";
    return input == 1 && log.kinds[0] == kind ? std::string(base) + "1" : std::string(base);
}

int cargo_logger_device_query(vqxs_device_t *device, int32_t code, void *arg) {
    return vqxs_device_class_query(&cargo_logger_device_class, device, code, arg);
}
