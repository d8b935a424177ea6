// ZT516: the radio logger system of a DO-519 base station and its loggers (radio/zt516.h).
//
// The configured loggers are the values of the device's keys beginning with "address". At
// every status check (key "check_period", seconds, default 60; function 1003 brings the next
// one forward to the next poll) each logger is asked its status and its values (READ_ALL) and
// its entry of the current-data record's list (records/radio_logger_records.h) is made again:
// state 1 and record valid when it answered, state 0 with its last values otherwise. The list
// revision changes whenever an entry does. Values of a logger that answered are published and
// logged as "T<address>" (tenths of °C), "RH<address>" (tenths of %) and "In<address>"
// (hundredths of the input's unit) under the device's series.
//
// A logger that stops answering raises the device event <address> (parameter 0), cleared when
// it answers again.
//
// Automatic memory reading (the device's "auto_log_read", else the site's): after each status
// check every logger that answered is asked the records of its memory newer than the last one
// stored, which go into the data cache under the series above; each logger's last stored
// record time is kept in the cache data file "zt516_<id>.dat", so a restart resumes where it
// stood. The series of a logger whose memory holds records then hold its own records: its
// polled values are logged only once its memory has been found empty (none before its first
// reading, which would put later rows ahead of its records). The record's memory-reading flag is set, its progress in per mille of the loggers (1000 when
// every memory is read) and the address being read while it runs.
//
// Device functions: 1002 the current logger (0 none), 1003 the next status check at once, 38 one
// logger read at once, 7 erase its memory, 8 clear its alarm excursions, 3 set its clock (-1 or
// 0: the server's time), 4 read its clock, 16 / 17 read and write its name (the write needs the
// configure right), 9 its memory of a time range and 36 its whole memory (read after a power
// loss) as the image of a temporary database file with the series the class logs (no bytes when
// the logger holds no records); the dialogs' functions: 1 / 2 a logger's settings (the write
// needs the configure right; flags 0 or 1, a unit code up to 34), 6 its logging, 18 the signal
// table, 20 find a logger's channel, 21 change a channel (0..15), 22 the interface's settings,
// 23 / 24 a logger's or the interface's transmit power (the five codes the radio knows), 33 / 34
// the broadcast search, 37 the simulator order. Every address must be one of the device's
// loggers and every time other than -1 and 0 at or after 2000-01-01, else 87 before anything is
// sent.
//
// Locks: the device lock guards the private state's published part; driver requests run
// without it.
#include "devices/zt516.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "base/status.h"
#include "base/vqxs.h"
#include "common/byteorder.h"
#include "common/cfg.h"
#include "common/sys/error.h"
#include "common/sys/time.h"
#include "db/buffered.h"
#include "db/vqxdb.h"
#include "devices/device_class.h"
#include "devices/device_services.h"
#include "devices/device_status.h"
#include "devices/radio_class.h"
#include "devices/receiver_class.h"

namespace {

constexpr uint32_t zt516dev_poll_ms = 1000;
constexpr uint32_t zt516dev_check_s = 60;
constexpr int32_t zt516dev_epoch_2000 = 946684800;
constexpr int zt516dev_max_loggers = 64;
constexpr int zt516dev_vars_per_logger = 3;

constexpr char zt516dev_t_info[] = "s9.1|°C|8888888.8|6|4|80000001|7fffffff|80000000|80000000|7";
constexpr char zt516dev_rh_info[] = "s9.1|%|8888888.8|5|4|80000001|7fffffff|80000000|80000000|7";
constexpr char zt516dev_in_info[] = "s9.2||888888.88|0|4|80000001|7fffffff|80000000|80000000|7";

// Offsets of the list entry the class fills.
#define ZT516_L_STATE 0
#define ZT516_L_ADDRESS 2
#define ZT516_L_LINK 6
#define ZT516_L_MAJOR 8
#define ZT516_L_MINOR 9
#define ZT516_L_SERIAL 10
#define ZT516_L_SIGNAL 14
#define ZT516_L_BASE_SIGNAL 16
#define ZT516_L_HAS_T 20
#define ZT516_L_HAS_IN 21
#define ZT516_L_HAS_RH 22
#define ZT516_L_T 28
#define ZT516_L_RAW_IN 30
#define ZT516_L_IN 32
#define ZT516_L_RH 36
#define ZT516_L_DEW 40
#define ZT516_L_MIX 44
#define ZT516_L_ENTHALPY 48
#define ZT516_L_CLOCK 56
#define ZT516_L_MEMORY 92
#define ZT516_L_OLDEST 96
#define ZT516_L_NEWEST 100
#define ZT516_L_EMPTY 105
#define ZT516_L_T_ERROR 144
#define ZT516_L_IN_ERROR 145
#define ZT516_L_RH_ERROR 146
#define ZT516_L_MODE 152
#define ZT516_L_VALID 414

#define ZT516_DEV_SET_TIME 3
#define ZT516_DEV_GET_TIME 4
#define ZT516_DEV_ERASE 7
#define ZT516_DEV_CLEAR_ALARMS 8
#define ZT516_DEV_GET_NAME 16
#define ZT516_DEV_SET_NAME 17
#define ZT516_DEV_CURRENT 1002
#define ZT516_DEV_POLL_NOW 1003
#define ZT516_DEV_READ_NOW 38
#define ZT516_DEV_MEMORY 9
#define ZT516_DEV_WHOLE_MEMORY 36
#define ZT516_DEV_GET_SETTINGS 1
#define ZT516_DEV_SET_SETTINGS 2
#define ZT516_DEV_LOG_SETTINGS 6
#define ZT516_DEV_SIGNAL 18
#define ZT516_DEV_FIND_CHANNEL 20
#define ZT516_DEV_SET_CHANNEL 21
#define ZT516_DEV_INTERFACE 22
#define ZT516_DEV_LOGGER_POWER 23
#define ZT516_DEV_INTERFACE_POWER 24
#define ZT516_DEV_SEARCH 33
#define ZT516_DEV_SEARCH_END 34
#define ZT516_DEV_SIMULATOR 37

// Offsets of the settings block.
#define ZT516_S_WORDS 0
#define ZT516_S_LOCK 8
#define ZT516_S_PERIOD 9
#define ZT516_S_LOW 12
#define ZT516_S_HIGH 16
#define ZT516_S_UNIT 20
#define ZT516_S_SCALING 21
#define ZT516_S_UNIT_NAME 22
#define ZT516_S_ANALOG 30
#define ZT516_UNIT_MAX 34

// A logger as the class keeps it.
// A logger's variable names ("T<address>", "RH<address>", "In<address>"), made once with its
// address: every publish and log names them.
struct zt516dev_names {
    char t[16] = {}, rh[16] = {}, in[16] = {};
};

zt516dev_names zt516dev_names_of(uint16_t address) {
    zt516dev_names n;
    std::snprintf(n.t, sizeof n.t, "T%u", unsigned(address));
    std::snprintf(n.rh, sizeof n.rh, "RH%u", unsigned(address));
    std::snprintf(n.in, sizeof n.in, "In%u", unsigned(address));
    return n;
}

struct zt516dev_logger {
    uint16_t address = 0;
    bool answered = false; // the last status check reached it
    bool missing = false;  // its missing-logger event is raised
    zt516dev_names names = zt516dev_names_of(0);
    vqxc_zt516_logger_t entry{};
};

struct zt516dev_state {
    std::vector<zt516dev_logger> loggers; // configured order (device lock for the published)
    std::vector<zt516dev_logger> round_work; // the status-check round's copy (poll thread)
    vqxc_zt516_data_t published{};        // the list the current-data record points to
    bool published_once = false;          // a status set has had the published record
    uint32_t revision = 0;
    uint32_t check_period_s = zt516dev_check_s;
    uint32_t next_check = 0; // monotonic s; 0: at the next poll
    uint16_t current = 0;    // the current logger (function 1002)
    bool auto_read = false;  // automatic memory reading on
    uint16_t progress = VQXC_RADIO_PROGRESS_NONE;
    uint16_t reading = 0;                 // the logger whose memory is being read
    std::map<uint16_t, uint32_t> stored; // logger -> its newest stored record (poll thread)
    std::map<uint16_t, bool> memory_empty; // logger -> its memory read and found without records
};

struct zt516dev_private_t {
    zt516dev_state *state;
};

zt516dev_state *zt516dev(vqxs_device_t *device) {
    auto *p = static_cast<zt516dev_private_t *>(device->private_data);
    return p != nullptr ? p->state : nullptr;
}

uint32_t zt516dev_now() {
    return uint32_t(sys_tick_sec());
}

int16_t zt516dev_s16(const vqxc_zt516_logger_t &e, size_t at) {
    return int16_t(vqx::get_le16(e.bytes + at));
}

} // namespace

void zt516_device_fill_logger(uint16_t address, const zt516_status_t &status,
                              const radio_read_all_t &r, uint16_t link_quality,
                              vqxc_zt516_logger_t *out) {
    uint8_t *b = out->bytes;
    // The derived values depend on the temperature and humidity alone: an entry this function
    // made of the same two keeps them rather than computing them again.
    const bool derive = r.temperature_node && status.humidity_sensor && !r.temperature_invalid &&
                        !r.humidity_invalid;
    const bool derived_before = b[ZT516_L_HAS_T] != 0 && b[ZT516_L_HAS_RH] != 0 &&
                                b[ZT516_L_T_ERROR] == 0 && b[ZT516_L_RH_ERROR] == 0 &&
                                int16_t(vqx::get_le16(b + ZT516_L_T)) == r.temperature &&
                                vqx::get_le16(b + ZT516_L_RH) == r.humidity;
    uint8_t derived[12];
    if (derive && derived_before) std::memcpy(derived, b + ZT516_L_DEW, sizeof derived);
    std::memset(b, 0, sizeof out->bytes);
    vqx::put_le16(b + ZT516_L_STATE, 1);
    vqx::put_le16(b + ZT516_L_ADDRESS, address);
    vqx::put_le16(b + ZT516_L_LINK, link_quality);
    b[ZT516_L_MAJOR] = r.major;
    b[ZT516_L_MINOR] = r.minor;
    vqx::put_le16(b + ZT516_L_SERIAL, r.identifier);
    vqx::put_le16(b + ZT516_L_SIGNAL, uint16_t(r.node_signal));
    vqx::put_le16(b + ZT516_L_BASE_SIGNAL, uint16_t(r.base_signal));
    const bool humidity = status.humidity_sensor;
    b[ZT516_L_HAS_T] = r.temperature_node;
    b[ZT516_L_HAS_IN] = r.analog_node;
    b[ZT516_L_HAS_RH] = humidity;
    vqx::put_le16(b + ZT516_L_T, uint16_t(r.temperature));
    vqx::put_le16(b + ZT516_L_RAW_IN, r.analog_raw);
    vqx::put_le32(b + ZT516_L_IN, uint32_t(r.analog_value));
    vqx::put_le16(b + ZT516_L_RH, r.humidity);
    if (derive && derived_before) {
        std::memcpy(b + ZT516_L_DEW, derived, sizeof derived);
    } else if (derive) {
        int16_t dew = 0;
        int32_t mix = 0, enthalpy = 0;
        radio_derived_values(r.temperature, r.humidity, &dew, &mix, &enthalpy);
        vqx::put_le32(b + ZT516_L_DEW, uint32_t(int32_t(dew)));
        vqx::put_le32(b + ZT516_L_MIX, uint32_t(mix));
        vqx::put_le32(b + ZT516_L_ENTHALPY, uint32_t(enthalpy));
    }
    vqx::put_le32(b + ZT516_L_CLOCK, r.clock);
    vqx::put_le16(b + ZT516_L_MEMORY, r.memory_fill);
    vqx::put_le32(b + ZT516_L_OLDEST, r.first_time);
    vqx::put_le32(b + ZT516_L_NEWEST, r.last_time);
    b[ZT516_L_EMPTY] = r.first_time == r.last_time;
    b[ZT516_L_T_ERROR] = r.temperature_node && r.temperature_invalid;
    b[ZT516_L_IN_ERROR] = r.analog_node && r.analog_invalid;
    b[ZT516_L_RH_ERROR] = humidity && r.humidity_invalid;
    b[ZT516_L_MODE] = r.wake_mode;
    b[ZT516_L_VALID] = 1;
}

std::vector<uint16_t> radio_device_addresses(vqxs_device_t *device, vqxs_device_config_t *config,
                                             size_t most) {
    std::vector<uint16_t> out;
    cfg_iter_t it;
    if (!cfg_values_begin(config->tree, config->section, &it)) return out;
    while (cfg_iter_next(&it) != nullptr) {
        const char *key = cfg_iter_key(&it);
        if (key == nullptr || std::strncmp(key, "address", 7) != 0) continue;
        const char *text = cfg_get_value_at(config->tree, config->section, key);
        char *end = nullptr;
        const long a = text != nullptr ? std::strtol(text, &end, 0) : 0;
        if (text == nullptr || end == text || *end != '\0' || a < 1 || a > 0xFFFF) {
            vqxs_log(SYS_LOG_WARNING, "%s (%s): key %s: not a logger address", device->type,
                     device->name, key);
            continue;
        }
        bool known = false;
        for (uint16_t k : out)
            known = known || k == uint16_t(a);
        if (!known && out.size() < most) out.push_back(uint16_t(a));
    }
    return out;
}

namespace {

// ---- configuration --------------------------------------------------------------------------

int zt516dev_configure(vqxs_device_t *device, vqxs_device_config_t *config) {
    auto *p = static_cast<zt516dev_private_t *>(device->private_data);
    device->data_version = VQXC_ZT516_RECORD_VERSION;
    if (p->state == nullptr) {
        p->state = new (std::nothrow) zt516dev_state();
        if (p->state == nullptr) return vqxs_error_no_memory();
        list_init(&p->state->published.loggers, true);
    }
    zt516dev_state *st = p->state;
    std::vector<zt516dev_logger> loggers;
    for (uint16_t address : radio_device_addresses(device, config, zt516dev_max_loggers)) {
        zt516dev_logger l;
        l.address = address;
        l.names = zt516dev_names_of(address);
        vqx::put_le16(l.entry.bytes + ZT516_L_ADDRESS, l.address);
        vqx::put_le16(l.entry.bytes + ZT516_L_LINK, 0xFFFF);
        vqx::put_le16(l.entry.bytes + ZT516_L_STATE, 2); // not yet read
        loggers.push_back(l);
    }
    const int period =
        cfg_get_int_at(config->tree, config->section, "check_period", int(zt516dev_check_s));
    {
        vqxs_device_guard lock(device);
        st->loggers = loggers;
        st->check_period_s = period >= 1 ? uint32_t(period) : zt516dev_check_s;
        st->next_check = 0;
        st->current = 0;
    }
    st->stored = radio_class_stored_load(device, "zt516");
    return vqxs_device_open(device, nullptr);
}

// ---- poll -----------------------------------------------------------------------------------

// One logger's status check: its status, link quality and values into its entry; false when it
// did not answer (its entry keeps its last values with state 0 and record valid 0).
bool zt516dev_check(vqxs_device_t *device, const vqxs_device_request_t *request, zt516dev_logger *l,
                    int *error) {
    uint16_t address = l->address;
    zt516_status_t status{};
    radio_read_all_t values{};
    uint16_t quality = 0xFFFF;
    int rc = vqxs_device_call_on<zt516_get_status_request>(device, *request, &address, &status);
    if (rc == 0)
        rc = vqxs_device_call_on<zt516_read_all_request>(device, *request, &address, &values);
    if (rc == 0 &&
        vqxs_device_call_on<zt516_link_quality_request>(device, *request, &address, &quality) != 0)
        quality = 0xFFFF;
    if (rc != 0) {
        *error = rc;
        vqx::put_le16(l->entry.bytes + ZT516_L_STATE, 0);
        l->entry.bytes[ZT516_L_VALID] = 0;
        l->answered = false;
        return false;
    }
    zt516_device_fill_logger(address, status, values, quality, &l->entry);
    l->answered = true;
    return true;
}

// The snapshot's patch: the header and the items whose indexes are listed (user).
int zt516dev_patch(pbuf_t *snapshot, void *record, int32_t version, void *user) {
    const auto *changed = static_cast<const std::vector<uint32_t> *>(user);
    return vqxc_zt516_data_patch(snapshot, 4, static_cast<vqxc_zt516_data_t *>(record), version,
                                 changed->data(), uint32_t(changed->size()));
}

// The loggers' list into the current-data record. The published list's items are brought to
// the loggers' entries in place (a new list when the loggers are not as many) and the list
// revision changes with any of them; the snapshot takes only what changed (the header and the
// changed items patched into it, nothing when the record is as it was).
int zt516dev_publish_list(vqxs_device_t *device, zt516dev_state *st, uint32_t now) {
    std::vector<uint32_t> changed;
    vqxc_zt516_data_t record{};
    bool same_list = false, keep = false;
    {
        vqxs_device_guard lock(device);
        same_list = radio_class_update_items<vqxc_zt516_logger_t>(&st->published.loggers,
                                                                  st->loggers, &changed);
        if (!same_list || !changed.empty()) ++st->revision;
        vqxc_zt516_data_t &h = same_list ? st->published : record;
        const uint32_t revision = st->revision;
        const int32_t next_check_s = st->next_check > now ? int32_t(st->next_check - now) : 0;
        const uint8_t reading = st->auto_read ? 1 : 0;
        const uint16_t progress = st->auto_read ? st->progress : VQXC_RADIO_PROGRESS_NONE;
        keep = same_list && changed.empty() && st->published_once &&
               h.revision == revision && h.next_check_s == next_check_s &&
               h.check_period_s == st->check_period_s && h.reading == reading &&
               h.progress == progress && h.reading_address == st->reading &&
               radio_class_snapshot_held(device);
        h.revision = revision;
        h.check_period_s = st->check_period_s;
        h.next_check_s = next_check_s;
        h.reading = reading;
        h.progress = progress;
        h.reading_address = st->reading;
        if (same_list) {
            record = st->published; // the same list: the device's record points to its items
        } else {
            list_init(&record.loggers, true);
            for (const zt516dev_logger &l : st->loggers) {
                auto *item = static_cast<vqxc_zt516_logger_t *>(
                    std::malloc(sizeof(vqxc_zt516_logger_t)));
                if (item == nullptr || list_append(&record.loggers, item) == nullptr) {
                    std::free(item);
                    vqxc_zt516_data_free(&record);
                    return vqxs_error_no_memory();
                }
                *item = l.entry;
            }
        }
    }
    if (keep) return vqxs_device_set_status(device, VQXS_DEVICE_STATUS_OK, nullptr);
    const int rc = vqxs_device_set_status_patch(device, VQXS_DEVICE_STATUS_OK, &record,
                                                same_list ? zt516dev_patch : nullptr, &changed);
    vqxs_device_guard lock(device);
    if (!same_list) {
        vqxc_zt516_data_free(&st->published);
        st->published = record; // the list the device's current data now points to
    }
    st->published_once = true;
    return rc;
}

int zt516dev_read_memories(vqxs_device_t *device, zt516dev_state *st,
                           const vqxs_device_request_t *request);
std::vector<zt516dev_logger> zt516dev_loggers(vqxs_device_t *device);

int zt516dev_poll(vqxs_device_t *device, vqxs_device_poll_t *poll, bool *read) {
    poll->interval_ms = device->poll_period != 0 ? device->poll_period : zt516dev_poll_ms;
    zt516dev_state *st = zt516dev(device);
    if (st == nullptr) return 0;
    const bool auto_read = vqxs_device_get_auto_log_read(device);
    {
        vqxs_device_guard lock(device);
        st->auto_read = auto_read;
    }
    const int rc = radio_class_round(
        device, st, zt516dev_now(), read,
        [&](zt516dev_logger *l, int *error) {
            return zt516dev_check(device, &poll->request, l, error);
        },
        [&](uint32_t now) { return zt516dev_publish_list(device, st, now); },
        [&](uint16_t address, bool missing) {
            vqxs_device_raise_event(device, address, 0, missing ? 1 : 0);
        });
    if (rc != 0 || !*read || !auto_read) return rc;
    const int read_rc = zt516dev_read_memories(device, st, &poll->request);
    // The record shows where the reading stands (its list as it was).
    const int publish_rc = zt516dev_publish_list(device, st, zt516dev_now());
    return read_rc != 0 ? read_rc : publish_rc;
}

// ---- variables and log ----------------------------------------------------------------------

using zt516dev_value = radio_class_value;

// The values of a logger's entry: temperature, humidity, input (named as the logger names
// them: the list lives no longer than the logger).
radio_class_values<3> zt516dev_values(const zt516dev_logger &l) {
    radio_class_values<3> out;
    const vqxc_zt516_logger_t &e = l.entry;
    const bool valid = l.answered && e.bytes[ZT516_L_VALID] != 0;
    auto add = [&](const char *name, const char *info, int32_t value, bool good) {
        out.add(name, info, value, valid && good);
    };
    if (e.bytes[ZT516_L_HAS_T])
        add(l.names.t, zt516dev_t_info, zt516dev_s16(e, ZT516_L_T), e.bytes[ZT516_L_T_ERROR] == 0);
    if (e.bytes[ZT516_L_HAS_RH])
        add(l.names.rh, zt516dev_rh_info, vqx::get_le16(e.bytes + ZT516_L_RH),
            e.bytes[ZT516_L_RH_ERROR] == 0);
    if (e.bytes[ZT516_L_HAS_IN])
        add(l.names.in, zt516dev_in_info, int32_t(vqx::get_le32(e.bytes + ZT516_L_IN)),
            e.bytes[ZT516_L_IN_ERROR] == 0);
    return out;
}

std::vector<zt516dev_logger> zt516dev_loggers(vqxs_device_t *device) {
    zt516dev_state *st = zt516dev(device);
    vqxs_device_guard lock(device);
    return st != nullptr ? st->loggers : std::vector<zt516dev_logger>{};
}

int zt516dev_publish(vqxs_device_t *device, vqxs_vars_t *vars) {
    // Each logger has its slots (temperature, humidity, input), whatever it measures.
    int first_slot = 0;
    for (const zt516dev_logger &l : zt516dev_loggers(device)) {
        const int logger_slot = first_slot;
        first_slot += zt516dev_vars_per_logger;
        for (const zt516dev_value &v : zt516dev_values(l)) {
            const int slot = logger_slot + (v.name[0] == 'T' ? 0 : v.name[0] == 'R' ? 1 : 2);
            uint8_t cell[5];
            vqxs_device_value_cell(v.value, v.valid, cell);
            const int rc = vqxs_device_add_var(device, vars, vqxs_device_var(device, slot), v.valid,
                                               cell, v.name, v.name, VQXS_DEVICE_VAR_GROUP_DEFAULT,
                                               VQXS_DEVICE_VAR_POSITION_NONE, 0, v.info);
            if (rc != 0) return rc;
        }
    }
    return 0;
}

struct zt516dev_log_job {
    std::vector<zt516dev_logger> loggers;
    uint32_t time;
};

int zt516dev_log_writer(vqxs_device_t *device, vqxdb_t *db, void *user, uint32_t *time) {
    auto *job = static_cast<zt516dev_log_job *>(user);
    for (const zt516dev_logger &l : job->loggers) {
        for (const zt516dev_value &v : zt516dev_values(l)) {
            if (!v.valid) continue;
            uint8_t rec[VQXDB_DATA_RECORD_SIZE] = {};
            vqx::put_le32(rec, job->time);
            vqxs_device_value_cell(v.value, true, rec + 4);
            char table[320];
            std::snprintf(table, sizeof table, "%s/%s", device->db_name, v.name);
            const int rc = vqxs_device_data_write(db, table, v.info, rec);
            if (rc != 0) return rc;
        }
    }
    *time = job->time;
    return 0;
}

int zt516dev_log(vqxs_device_t *device, uint32_t time) {
    // With the memories read automatically a logger's series hold its own records.
    zt516dev_log_job job{radio_class_polled_loggers(device, zt516dev(device),
                                                    vqxs_device_get_auto_log_read(device),
                                                    zt516dev_loggers(device)),
                         time};
    uint32_t t = time;
    return vqxs_device_write_log_data(device, zt516dev_log_writer, &job, &t, true, nullptr);
}

// ---- device functions -----------------------------------------------------------------------

int zt516dev_refused(vqxs_device_t *device, const char *what) {
    return vqxs_error_set_sys(SYS_LOG_WARNING, VQXS_E_VQXC_DATA, SYS_ERROR_INVALID_PARAMETER,
                              "ZT516 (%s): invalid %s", device->name, what);
}

// Whether the address is one of the device's loggers.
bool zt516dev_listed(vqxs_device_t *device, uint16_t address) {
    for (const zt516dev_logger &l : zt516dev_loggers(device))
        if (l.address == address) return true;
    return false;
}

int zt516dev_current(vqxs_device_t *device, const vqxc_radio_address_t &in) {
    if (in.address != 0 && !zt516dev_listed(device, in.address))
        return zt516dev_refused(device, "logger address");
    zt516dev_state *st = zt516dev(device);
    vqxs_device_guard lock(device);
    st->current = in.address;
    return 0;
}

int zt516dev_poll_now(vqxs_device_t *device) {
    zt516dev_state *st = zt516dev(device);
    vqxs_device_guard lock(device);
    st->next_check = 0;
    return 0;
}

// Function 38: one logger's status check at once, its entry published.
int zt516dev_read_now(vqxs_device_t *device, const vqxc_radio_address_t &in,
                      vqxs_device_request_t *request) {
    if (!zt516dev_listed(device, in.address)) return zt516dev_refused(device, "logger address");
    zt516dev_state *st = zt516dev(device);
    zt516dev_logger l;
    {
        vqxs_device_guard lock(device);
        for (const zt516dev_logger &k : st->loggers)
            if (k.address == in.address) l = k;
    }
    int error = 0;
    if (!zt516dev_check(device, request, &l, &error)) return error;
    {
        vqxs_device_guard lock(device);
        for (zt516dev_logger &k : st->loggers)
            if (k.address == in.address) {
                l.missing = k.missing;
                k = l;
            }
    }
    return zt516dev_publish_list(device, st, zt516dev_now());
}

int zt516dev_erase(vqxs_device_t *device, const vqxc_radio_address_t &in,
                   vqxs_device_request_t *request) {
    if (!zt516dev_listed(device, in.address)) return zt516dev_refused(device, "logger address");
    uint16_t address = in.address;
    return vqxs_device_call_on<zt516_clear_logger_request>(device, *request, &address);
}

int zt516dev_clear_alarms(vqxs_device_t *device, const vqxc_radio_address_t &in,
                          vqxs_device_request_t *request) {
    if (!zt516dev_listed(device, in.address)) return zt516dev_refused(device, "logger address");
    uint16_t address = in.address;
    return vqxs_device_call_on<zt516_clear_alarm_request>(device, *request, &address);
}

int zt516dev_set_time(vqxs_device_t *device, const vqxc_zt516_set_time_t &in,
                      vqxs_device_request_t *request) {
    if (!zt516dev_listed(device, in.address)) return zt516dev_refused(device, "logger address");
    if (in.time != -1 && in.time != 0 && in.time < zt516dev_epoch_2000)
        return zt516dev_refused(device, "time");
    zt516_node_time_t t{in.address, uint32_t(in.time)};
    return vqxs_device_call_on<zt516_set_time_request>(device, *request, &t);
}

int zt516dev_get_time(vqxs_device_t *device, const vqxc_radio_address_t &in, vqxc_zt516_time_t &out,
                      vqxs_device_request_t *request) {
    if (!zt516dev_listed(device, in.address)) return zt516dev_refused(device, "logger address");
    uint16_t address = in.address;
    zt516_time_out_t t{};
    const int rc = vqxs_device_call_on<zt516_get_time_request>(device, *request, &address, &t);
    out.clock = int32_t(t.clock);
    out.minutes = uint16_t(t.word);
    return rc;
}

int zt516dev_get_name(vqxs_device_t *device, const vqxc_radio_address_t &in,
                      vqxc_zt516_name_text_t &out, vqxs_device_request_t *request) {
    if (!zt516dev_listed(device, in.address)) return zt516dev_refused(device, "logger address");
    uint16_t address = in.address;
    char text[RADIO_USER_TEXT_SIZE] = {};
    const int rc =
        vqxs_device_call_on<zt516_get_user_text_request>(device, *request, &address, &text);
    std::snprintf(out.name, sizeof out.name, "%.*s", int(strnlen(text, sizeof text)), text);
    return rc;
}

int zt516dev_set_name(vqxs_device_t *device, const vqxc_zt516_name_t &in,
                      vqxs_device_request_t *request) {
    if (!zt516dev_listed(device, in.address)) return zt516dev_refused(device, "logger address");
    if (strnlen(in.name, sizeof in.name) >= sizeof in.name) return zt516dev_refused(device, "name");
    zt516_user_text_t text{};
    text.node = in.address;
    std::memcpy(text.text, in.name, strnlen(in.name, sizeof in.name));
    return vqxs_device_call_on<zt516_set_user_text_request>(device, *request, &text);
}

// One memory record's rows in the image file: its temperature, humidity or input, under the
// names the class logs.
int zt516dev_image_rows(vqxs_device_t *device, uint16_t address, const radio_log_item_t &item,
                        vqxdb_t *file) {
    struct row {
        bool present;
        const char *prefix;
        const char *info;
        int32_t value;
    } rows[] = {
        {!item.analog && item.temperature != RADIO_INVALID16, "T", zt516dev_t_info,
         item.temperature},
        {item.humidity_present && item.humidity != RADIO_INVALID16, "RH", zt516dev_rh_info,
         item.humidity},
        {item.analog && item.analog_value != RADIO_INVALID32, "In", zt516dev_in_info,
         item.analog_value},
    };
    for (const row &r : rows) {
        if (!r.present) continue;
        uint8_t rec[VQXDB_DATA_RECORD_SIZE] = {};
        vqx::put_le32(rec, item.time);
        vqxs_device_value_cell(r.value, true, rec + 4);
        char table[320];
        std::snprintf(table, sizeof table, "%s/%s%u", device->db_name, r.prefix,
                      unsigned(address));
        const int rc = vqxdb_data_append(file, table, r.info, rec, false);
        if (rc != 0) return rc;
    }
    return 0;
}

template <class K>
int zt516dev_memory_image(vqxs_device_t *device, vqxs_device_request_t *request,
                          typename K::in::type in, uint16_t address, receiver_image_t &out) {
    return radio_class_memory_image<K, zt516_free_log_request>(
        device, request, in, "zt516",
        [&](const radio_log_item_t &item, vqxdb_t *file) {
            return zt516dev_image_rows(device, address, item, file);
        },
        &out.bytes);
}

// ---- automatic memory reading ----

int zt516dev_read_memories(vqxs_device_t *device, zt516dev_state *st,
                           const vqxs_device_request_t *request) {
    return radio_class_read_memories<zt516_log_range_request, zt516_free_log_request>(
        device, st, request, "zt516",
        [](uint16_t address, uint32_t from) {
            return zt516_range_t{address, from, 0xFFFFFFFFu, false};
        },
        [&](uint16_t address, const radio_log_item_t &item, vqxdb_t *db) {
            return zt516dev_image_rows(device, address, item, db);
        });
}

// Function 9: the records of a time range (start after end refused unless the range is the
// logger's own).
int zt516dev_memory(vqxs_device_t *device, const vqxc_zt516_memory_request_t &in,
                    receiver_image_t &out, vqxs_device_request_t *request) {
    if (!zt516dev_listed(device, in.address)) return zt516dev_refused(device, "logger address");
    if (in.flag == 0 && in.start > in.end) return zt516dev_refused(device, "time range");
    zt516_range_t range{in.address, in.start, in.end, in.flag != 0};
    return zt516dev_memory_image<zt516_log_range_request>(device, request, range, in.address, out);
}

// Function 36: the whole memory.
int zt516dev_whole_memory(vqxs_device_t *device, const vqxc_radio_address_t &in,
                          receiver_image_t &out, vqxs_device_request_t *request) {
    if (!zt516dev_listed(device, in.address)) return zt516dev_refused(device, "logger address");
    uint16_t address = in.address;
    return zt516dev_memory_image<zt516_whole_log_request>(device, request, address, in.address,
                                                          out);
}

// ---- the dialogs' functions ----

void zt516dev_settings_from(const radio_eeprom_cfg_t &c, vqxc_zt516_settings_t *out) {
    uint8_t *b = out->bytes;
    std::memset(b, 0, sizeof out->bytes);
    for (int i = 0; i < 4; ++i)
        vqx::put_le16(b + ZT516_S_WORDS + 2 * i, c.words[i]);
    b[ZT516_S_LOCK] = c.flag ? 1 : 0;
    b[ZT516_S_PERIOD] = c.byte10;
    vqx::put_le32(b + ZT516_S_LOW, uint32_t(c.scale_low));
    vqx::put_le32(b + ZT516_S_HIGH, uint32_t(c.scale_high));
    b[ZT516_S_UNIT] = c.unit;
    b[ZT516_S_SCALING] = c.scaling ? 1 : 0;
    std::memcpy(b + ZT516_S_UNIT_NAME, c.unit_text, sizeof c.unit_text);
    b[ZT516_S_UNIT_NAME + sizeof c.unit_text - 1] = 0;
    b[ZT516_S_ANALOG] = c.analog ? 1 : 0;
}

// The block into the driver's record; false when a flag is not 0 or 1 or the unit code is
// above the last one.
bool zt516dev_settings_to(const vqxc_zt516_settings_t &in, radio_eeprom_cfg_t *c) {
    const uint8_t *b = in.bytes;
    if (b[ZT516_S_LOCK] > 1 || b[ZT516_S_SCALING] > 1 || b[ZT516_S_ANALOG] > 1 ||
        b[ZT516_S_UNIT] > ZT516_UNIT_MAX)
        return false;
    *c = radio_eeprom_cfg_t{};
    for (int i = 0; i < 4; ++i)
        c->words[i] = vqx::get_le16(b + ZT516_S_WORDS + 2 * i);
    c->flag = b[ZT516_S_LOCK] != 0;
    c->byte10 = b[ZT516_S_PERIOD];
    c->scale_low = int32_t(vqx::get_le32(b + ZT516_S_LOW));
    c->scale_high = int32_t(vqx::get_le32(b + ZT516_S_HIGH));
    c->unit = b[ZT516_S_UNIT];
    c->scaling = b[ZT516_S_SCALING] != 0;
    c->analog = b[ZT516_S_ANALOG] != 0;
    return true;
}

int zt516dev_get_settings(vqxs_device_t *device, const vqxc_radio_address_t &in,
                          vqxc_zt516_settings_t &out, vqxs_device_request_t *request) {
    if (!zt516dev_listed(device, in.address)) return zt516dev_refused(device, "logger address");
    uint16_t address = in.address;
    radio_eeprom_cfg_t c{};
    const int rc = vqxs_device_call_on<zt516_get_cfg_request>(device, *request, &address, &c);
    if (rc == 0) zt516dev_settings_from(c, &out);
    return rc;
}

int zt516dev_set_settings(vqxs_device_t *device, const vqxc_zt516_settings_request_t &in,
                          vqxs_device_request_t *request) {
    if (!zt516dev_listed(device, in.address)) return zt516dev_refused(device, "logger address");
    zt516_node_cfg_t cfg{};
    cfg.node = in.address;
    if (!zt516dev_settings_to(in.settings, &cfg.cfg)) return zt516dev_refused(device, "settings");
    return vqxs_device_call_on<zt516_set_cfg_request>(device, *request, &cfg);
}

int zt516dev_log_settings(vqxs_device_t *device, const vqxc_zt516_log_settings_t &in,
                          vqxs_device_request_t *request) {
    if (!zt516dev_listed(device, in.address)) return zt516dev_refused(device, "logger address");
    zt516_logger_settings_t s{in.address, in.on != 0, in.period};
    return vqxs_device_call_on<zt516_logger_settings_request>(device, *request, &s);
}

int zt516dev_signal(vqxs_device_t *device, const vqxc_radio_signal_request_t &in,
                    vqxc_radio_signal_table_t &out, vqxs_device_request_t *request) {
    if (in.interface_only == 0 && !zt516dev_listed(device, in.address))
        return zt516dev_refused(device, "logger address");
    return radio_class_signal<zt516_noise_scan_request>(device, request, in, out);
}

int zt516dev_find_channel(vqxs_device_t *device, const vqxc_radio_address_t &in,
                          vqxc_radio_channel_found_t &out, vqxs_device_request_t *request) {
    if (!zt516dev_listed(device, in.address)) return zt516dev_refused(device, "logger address");
    return radio_class_find_channel<zt516_find_channel_request>(device, request, in.address, out);
}

int zt516dev_set_channel(vqxs_device_t *device, const vqxc_radio_channel_request_t &in,
                         vqxs_device_request_t *request) {
    zt516_channel_change_t change{};
    if (!radio_class_channel_change(in, zt516dev_listed(device, in.address), &change))
        return zt516dev_refused(device, "channel change");
    return vqxs_device_call_on<zt516_set_channel_request>(device, *request, &change);
}

int zt516dev_interface(vqxs_device_t *device, vqxc_radio_interface_settings_t &out,
                       vqxs_device_request_t *request) {
    radio_iface_cfg_t cfg{};
    const int rc = vqxs_device_call_on<zt516_iface_config_request>(device, *request, &cfg);
    out = vqxc_radio_interface_settings_t{cfg.channel, cfg.own, cfg.power};
    return rc;
}

// The transmit power codes of the radio: -5, 0, +5, +7 and +10 dBm.
bool zt516dev_power_known(uint8_t code) {
    for (uint8_t known : {104, 96, 132, 200, 192})
        if (code == known) return true;
    return false;
}

int zt516dev_logger_power(vqxs_device_t *device, const vqxc_zt516_power_request_t &in,
                          vqxs_device_request_t *request) {
    if (!zt516dev_listed(device, in.address)) return zt516dev_refused(device, "logger address");
    if (!zt516dev_power_known(in.power)) return zt516dev_refused(device, "power code");
    zt516_node_power_t p{in.address, in.power};
    return vqxs_device_call_on<zt516_set_node_power_request>(device, *request, &p);
}

int zt516dev_interface_power(vqxs_device_t *device, const vqxc_zt516_interface_power_t &in,
                             vqxs_device_request_t *request) {
    if (!zt516dev_power_known(in.power)) return zt516dev_refused(device, "power code");
    uint8_t power = in.power;
    return vqxs_device_call_on<zt516_set_iface_power_request>(device, *request, &power);
}

int zt516dev_search(vqxs_device_t *device, vqxc_radio_search_reply_t &out,
                    vqxs_device_request_t *request) {
    return radio_class_search<zt516_discover_request>(device, request, out);
}

int zt516dev_search_end(vqxs_device_t *device, vqxs_device_request_t *request) {
    return vqxs_device_call_on<zt516_discover_end_request>(device, *request);
}

int zt516dev_simulator(vqxs_device_t *device, const vqxc_zt516_simulator_t &in,
                       vqxs_device_request_t *request) {
    const uint8_t *b = in.bytes;
    zt516_simulator_t s{};
    s.node = vqx::get_le16(b + 10);
    if (!zt516dev_listed(device, s.node)) return zt516dev_refused(device, "logger address");
    s.select = b[0] != 0;
    s.a = int16_t(vqx::get_le16(b + 2)); // temperature
    s.b = int16_t(vqx::get_le16(b + 4)); // voltage
    s.c = int16_t(vqx::get_le16(b + 6)); // humidity
    s.d = int16_t(vqx::get_le16(b + 8)); // simulation time
    return vqxs_device_call_on<zt516_simulator_request>(device, *request, &s);
}

using zt516dev_settings_out = vqxs_record<vqxc_zt516_settings_t, vqxc_zt516_settings_serialize>;
using zt516dev_settings_in =
    vqxs_record<vqxc_zt516_settings_request_t, vqxc_zt516_settings_request_serialize>;
using zt516dev_log_settings_in =
    vqxs_record<vqxc_zt516_log_settings_t, vqxc_zt516_log_settings_serialize>;
using zt516dev_signal_in =
    vqxs_record<vqxc_radio_signal_request_t, vqxc_radio_signal_request_serialize>;
using zt516dev_signal_out =
    vqxs_record<vqxc_radio_signal_table_t, vqxc_radio_signal_table_serialize>;
using zt516dev_found_out =
    vqxs_record<vqxc_radio_channel_found_t, vqxc_radio_channel_found_serialize>;
using zt516dev_channel_in =
    vqxs_record<vqxc_radio_channel_request_t, vqxc_radio_channel_request_serialize>;
using zt516dev_interface_out =
    vqxs_record<vqxc_radio_interface_settings_t, vqxc_zt516_interface_settings_serialize>;
using zt516dev_power_in =
    vqxs_record<vqxc_zt516_power_request_t, vqxc_zt516_power_request_serialize>;
using zt516dev_interface_power_in =
    vqxs_record<vqxc_zt516_interface_power_t, vqxc_zt516_interface_power_serialize>;
using zt516dev_search_out =
    vqxs_record<vqxc_radio_search_reply_t, vqxc_radio_search_reply_serialize>;
using zt516dev_simulator_in = vqxs_record<vqxc_zt516_simulator_t, vqxc_zt516_simulator_serialize>;

using zt516dev_memory_in =
    vqxs_record<vqxc_zt516_memory_request_t, vqxc_zt516_memory_request_serialize>;
using zt516dev_image = vqxs_record<receiver_image_t, vqxc_receiver_image_serialize>;
using zt516dev_name_in = vqxs_record<vqxc_zt516_name_t, vqxc_zt516_name_serialize>;
using zt516dev_name_out = vqxs_record<vqxc_zt516_name_text_t, vqxc_zt516_name_text_serialize>;
using zt516dev_address = vqxs_record<vqxc_radio_address_t, vqxc_radio_address_serialize>;
using zt516dev_set_time_in = vqxs_record<vqxc_zt516_set_time_t, vqxc_zt516_set_time_serialize>;
using zt516dev_time_out = vqxs_record<vqxc_zt516_time_t, vqxc_zt516_time_serialize>;

constexpr uint8_t zt516dev_read_rights =
    VQXS_RIGHT_READ | VQXS_RIGHT_OPERATE | VQXS_RIGHT_CONFIGURE | VQXS_RIGHT_ADMIN;
constexpr uint8_t zt516dev_operate_rights =
    VQXS_RIGHT_OPERATE | VQXS_RIGHT_CONFIGURE | VQXS_RIGHT_ADMIN;
constexpr uint8_t zt516dev_write_rights = VQXS_RIGHT_CONFIGURE | VQXS_RIGHT_ADMIN;

const vqxs_device_command_entry_t zt516dev_functions[] = {
    vqxs_device_function<zt516dev_address, vqxs_no_record, zt516dev_current>(
        ZT516_DEV_CURRENT, zt516dev_read_rights, "Zapis adresu", 1),
    vqxs_device_function<vqxs_no_record, vqxs_no_record, zt516dev_poll_now>(
        ZT516_DEV_POLL_NOW, zt516dev_read_rights, "Wysłanie danych na żądanie", 1),
    vqxs_device_function<zt516dev_address, vqxs_no_record, zt516dev_read_now>(
        ZT516_DEV_READ_NOW, zt516dev_read_rights, "Wysłanie danych na żądanie", 1),
    vqxs_device_function<zt516dev_address, vqxs_no_record, zt516dev_erase>(
        ZT516_DEV_ERASE, zt516dev_operate_rights, "Kasowanie pamięci rejestracji"),
    vqxs_device_function<zt516dev_address, vqxs_no_record, zt516dev_clear_alarms>(
        ZT516_DEV_CLEAR_ALARMS, zt516dev_operate_rights, "Kasowanie aktywnych alarmów"),
    vqxs_device_function<zt516dev_set_time_in, vqxs_no_record, zt516dev_set_time>(
        ZT516_DEV_SET_TIME, zt516dev_operate_rights, "Ustawianie czasu"),
    vqxs_device_function<zt516dev_address, zt516dev_time_out, zt516dev_get_time>(
        ZT516_DEV_GET_TIME, zt516dev_read_rights, "Odczyt czasu", 1),
    vqxs_device_function<zt516dev_address, zt516dev_name_out, zt516dev_get_name>(
        ZT516_DEV_GET_NAME, zt516dev_read_rights, "Odczyt ustawień", 1),
    vqxs_device_function<zt516dev_name_in, vqxs_no_record, zt516dev_set_name>(
        ZT516_DEV_SET_NAME, zt516dev_write_rights, "Zapis ustawień"),
    vqxs_device_function<zt516dev_memory_in, zt516dev_image, zt516dev_memory>(
        ZT516_DEV_MEMORY, zt516dev_read_rights, "Odczyt pamięci rejestracji", 1),
    vqxs_device_function<zt516dev_address, zt516dev_image, zt516dev_whole_memory>(
        ZT516_DEV_WHOLE_MEMORY, zt516dev_read_rights, "Odczyt pamięci rejestracji po awarii", 1),
    vqxs_device_function<zt516dev_address, zt516dev_settings_out, zt516dev_get_settings>(
        ZT516_DEV_GET_SETTINGS, zt516dev_read_rights, "Odczyt ustawień", 1),
    vqxs_device_function<zt516dev_settings_in, vqxs_no_record, zt516dev_set_settings>(
        ZT516_DEV_SET_SETTINGS, zt516dev_write_rights, "Zapis ustawień"),
    vqxs_device_function<zt516dev_log_settings_in, vqxs_no_record, zt516dev_log_settings>(
        ZT516_DEV_LOG_SETTINGS, zt516dev_write_rights, "Zapis ustawień"),
    vqxs_device_function<zt516dev_signal_in, zt516dev_signal_out, zt516dev_signal>(
        ZT516_DEV_SIGNAL, zt516dev_read_rights, "Odczyt siły sygnału", 1),
    vqxs_device_function<zt516dev_address, zt516dev_found_out, zt516dev_find_channel>(
        ZT516_DEV_FIND_CHANNEL, zt516dev_read_rights, "Wyszukiwanie urządzeń", 1),
    vqxs_device_function<zt516dev_channel_in, vqxs_no_record, zt516dev_set_channel>(
        ZT516_DEV_SET_CHANNEL, zt516dev_write_rights, "Ustawianie kanału"),
    vqxs_device_function<vqxs_no_record, zt516dev_interface_out, zt516dev_interface>(
        ZT516_DEV_INTERFACE, zt516dev_read_rights, "Odczyt ustawień", 1),
    vqxs_device_function<zt516dev_power_in, vqxs_no_record, zt516dev_logger_power>(
        ZT516_DEV_LOGGER_POWER, zt516dev_write_rights, "Ustawienie konfiguracji zasilania"),
    vqxs_device_function<zt516dev_interface_power_in, vqxs_no_record, zt516dev_interface_power>(
        ZT516_DEV_INTERFACE_POWER, zt516dev_write_rights,
        "Ustawienie konfiguracji zasilania interfejsu"),
    vqxs_device_function<vqxs_no_record, zt516dev_search_out, zt516dev_search>(
        ZT516_DEV_SEARCH, zt516dev_read_rights, "Wyszukiwanie urządzeń", 1),
    vqxs_device_function<vqxs_no_record, vqxs_no_record, zt516dev_search_end>(
        ZT516_DEV_SEARCH_END, zt516dev_read_rights, "Anulowanie wyszukiwania urządzeń", 1),
    vqxs_device_function<zt516dev_simulator_in, vqxs_no_record, zt516dev_simulator>(
        ZT516_DEV_SIMULATOR, zt516dev_operate_rights, "Ustawienie trybu symulatora"),
    {-1, 0, nullptr, nullptr, nullptr, nullptr, 0},
};

int zt516dev_stop(vqxs_device_t *device) {
    auto *p = static_cast<zt516dev_private_t *>(device->private_data);
    if (p == nullptr || p->state == nullptr) return 0;
    {
        vqxs_device_guard lock(device);
        // The current-data record points into the published list: emptied with it.
        vqxs::device *d = vqxs::device::from_view(device);
        if (d->data_record() != nullptr) std::memset(d->data_record(), 0, d->data_size());
        vqxc_zt516_data_free(&p->state->published);
    }
    delete p->state;
    p->state = nullptr;
    return 0;
}

int zt516dev_query(vqxs_device_t *, int32_t code, void *arg) {
    if (code != VQXS_QUERY_EVENT_TEXT) return VQXS_E_NOT_SUPPORTED;
    auto *text = static_cast<vqxs_device_event_text_t *>(arg);
    if (text == nullptr || text->buffer == nullptr || text->size <= 0 || text->event < 1)
        return VQXS_E_NOT_SUPPORTED;
    std::snprintf(text->buffer, size_t(text->size), "nr %d: brak rejestratora", int(text->event));
    return 0;
}

const vqxs_device_class_ops_t zt516_device_class = {
    .keyword = "ZT516",
    .driver = &zt516_driver,
    .private_size = sizeof(zt516dev_private_t),
    .data_size = sizeof(vqxc_zt516_data_t),
    .data_serializer = vqxc_zt516_data_serialize,
    .var_count = zt516dev_max_loggers * zt516dev_vars_per_logger,
    .configure = zt516dev_configure,
    .poll = zt516dev_poll,
    .log = zt516dev_log,
    .publish = zt516dev_publish,
    .stop = zt516dev_stop,
    .functions = zt516dev_functions,
    .query = zt516dev_query,
};

} // namespace

int zt516_device_query(vqxs_device_t *device, int32_t code, void *arg) {
    return vqxs_device_class_query(&zt516_device_class, device, code, arg);
}
