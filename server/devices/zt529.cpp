// ZT529: the long-range radio logger system of a ZT-531 base station and its loggers
// (radio/zt529.h).
//
// The configured loggers are the values of the device's keys beginning with "address"
// (radio_device_addresses). At every status check (key "check_period", seconds, default 60;
// function 1003 brings the next one forward to the next poll) each logger is asked its values
// (READ_ALL) and its name (kept by the driver until it is written); its 208-byte entry of the
// current-data record's list (records/radio_logger_records.h) is made again: state 1 and
// record valid when it answered, state 0 with its last values otherwise. The list revision
// changes whenever an entry does, the data revision at every check. Values of a logger that
// answered are published and logged as "<logger name>/T" (tenths of °C) and "<logger name>/RH"
// (tenths of %) under the device's series, the name made safe by vqxc_radio_series_name (a
// logger without a name: its address in decimal). A variable keeps the name its slot was first
// published with; the logged series follow a new name at once.
//
// A logger that stops answering raises the device event 1 with its address as parameter,
// cleared when it answers again.
//
// Automatic memory reading (the device's "auto_log_read", else the site's), as the ZT516's
// (radio_class_read_memories): after each status check the records newer than the last one
// stored of every logger that answered go into the data cache under its series, the times kept
// in "zt529_<id>.dat"; a logger's polled values are logged only once its memory has been found
// empty.
//
// Device functions: 1003 the next status check at once, 32 the privileged logger (0 none),
// 5 erase a logger's memory, 6 clear its error flags, 1 set its clock (-1 or 0: the server's
// time), 2 read its clock, 7 its memory of a time range and 30 its whole memory (read after a
// power loss) as the image of a temporary database file with the series the class logs (no
// bytes when the logger holds no records); the dialogs' functions: 13 / 14 a logger's name (the
// write needs the configure right, at most 20 characters ending inside its 22 bytes; the name
// is read again from the logger at the next check), 15 the signal table, 17 find a logger's
// channel, 18 change a channel (0..15), 19 the interface's settings, 28 / 29 the broadcast
// search, 31 the simulator order. Every address must be one of the device's loggers and every time
// other than -1 and 0 at or after 2000-01-01, else 87 before anything is sent.
//
// Locks: the device lock guards the private state; driver requests run without it.
#include "devices/zt529.h"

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
#include "devices/zt516.h"
#include "radio/zt529.h"
#include "records/radio_logger_records.h"

namespace {

constexpr uint32_t zt529dev_poll_ms = 1000;
constexpr uint32_t zt529dev_check_s = 60;
constexpr int32_t zt529dev_epoch_2000 = 946684800;
constexpr int zt529dev_max_loggers = 64;
constexpr int zt529dev_missing_event = 1;

constexpr char zt529dev_t_info[] = "s9.1|°C|8888888.8|6|4|80000001|7fffffff|80000000|80000000|7";
constexpr char zt529dev_rh_info[] = "s9.1|%|8888888.8|5|4|80000001|7fffffff|80000000|80000000|7";

#define ZT529_DEV_SET_TIME 1
#define ZT529_DEV_GET_TIME 2
#define ZT529_DEV_ERASE 5
#define ZT529_DEV_CLEAR_ERRORS 6
#define ZT529_DEV_PRIVILEGED 32
#define ZT529_DEV_POLL_NOW 1003
#define ZT529_DEV_MEMORY 7
#define ZT529_DEV_WHOLE_MEMORY 30
#define ZT529_DEV_GET_NAME 13
#define ZT529_DEV_SET_NAME 14
#define ZT529_DEV_SIGNAL 15
#define ZT529_DEV_FIND_CHANNEL 17
#define ZT529_DEV_SET_CHANNEL 18
#define ZT529_DEV_INTERFACE 19
#define ZT529_DEV_SEARCH 28
#define ZT529_DEV_SEARCH_END 29
#define ZT529_DEV_SIMULATOR 31

// A logger's variable names ("<logger name>/T", "/RH", made safe), made again only when its
// name changes: every publish and log names them.
struct zt529dev_names {
    char t[ZT529_L_NAME_SIZE + 8] = {}, rh[ZT529_L_NAME_SIZE + 8] = {};
};

struct zt529dev_logger {
    uint16_t address = 0;
    bool answered = false;
    bool missing = false;
    bool named = false;
    zt529dev_names names;
    vqxc_zt529_logger_t entry{};
};

struct zt529dev_state {
    std::vector<zt529dev_logger> loggers;
    std::vector<zt529dev_logger> round_work; // the status-check round's copy (poll thread)
    vqxc_zt529_data_t published{};
    uint32_t revision = 0;
    uint32_t data_revision = 0;
    uint32_t check_period_s = zt529dev_check_s;
    uint32_t next_check = 0; // monotonic s; 0: at the next poll
    uint16_t privileged = 0;
    bool auto_read = false; // automatic memory reading on
    uint16_t progress = VQXC_RADIO_PROGRESS_NONE;
    uint16_t reading = 0;                  // the logger whose memory is being read
    std::map<uint16_t, uint32_t> stored;   // logger -> its newest stored record (poll thread)
    std::map<uint16_t, bool> memory_empty; // logger -> its memory read and found without records
    // The variable name each variable slot was published under (publish's thread only).
    std::vector<std::string> published_as;
};

struct zt529dev_private_t {
    zt529dev_state *state;
};

zt529dev_state *zt529dev(vqxs_device_t *device) {
    auto *p = static_cast<zt529dev_private_t *>(device->private_data);
    return p != nullptr ? p->state : nullptr;
}

uint32_t zt529dev_now() {
    return uint32_t(sys_tick_sec());
}

// The logger's name as its series carry it: its own, else its address.
std::string zt529dev_name(const zt529dev_logger &l) {
    const char *name = reinterpret_cast<const char *>(l.entry.bytes + ZT529_L_NAME);
    const size_t n = strnlen(name, ZT529_L_NAME_SIZE);
    return n != 0 ? std::string(name, n) : std::to_string(l.address);
}

// A value's name relative to the device ("<logger name>/<suffix>", made safe) and its series.
std::string zt529dev_var_name(const zt529dev_logger &l, const char *suffix) {
    char full[400];
    vqxc_radio_series_name("", "", zt529dev_name(l).c_str(), suffix, full, sizeof full);
    return std::string(full + 2); // past the empty site and device
}

// The logger's names made again from its name and address.
void zt529dev_name_vars(zt529dev_logger *l) {
    std::snprintf(l->names.t, sizeof l->names.t, "%s", zt529dev_var_name(*l, "T").c_str());
    std::snprintf(l->names.rh, sizeof l->names.rh, "%s", zt529dev_var_name(*l, "RH").c_str());
}

void zt529dev_fill(const radio_read_all_lr_t &r, zt529dev_logger *l) {
    uint8_t *b = l->entry.bytes;
    char name[ZT529_L_NAME_SIZE];
    std::memcpy(name, b + ZT529_L_NAME, sizeof name);
    std::memset(b, 0, VQXC_ZT529_LOGGER_SIZE);
    std::memcpy(b + ZT529_L_NAME, name, sizeof name);
    vqx::put_le16(b + ZT529_L_STATE, 1);
    vqx::put_le16(b + ZT529_L_ADDRESS, l->address);
    vqx::put_le16(b + ZT529_L_LINK, 0xFFFF);
    vqx::put_le16(b + ZT529_L_TEMPERATURE, uint16_t(r.temperature));
    vqx::put_le16(b + ZT529_L_HUMIDITY, r.humidity);
    b[ZT529_L_TYPE] = 1;
    vqx::put_le16(b + ZT529_L_SERIAL, r.identifier);
    vqx::put_le16(b + ZT529_L_SIGNAL, uint16_t(r.node_signal));
    vqx::put_le16(b + ZT529_L_BASE_SIGNAL, uint16_t(r.base_signal));
    b[ZT529_L_HAS_HUMIDITY] = r.humidity_values;
    vqx::put_le16(b + ZT529_L_MEMORY, r.memory_fill);
    vqx::put_le32(b + ZT529_L_LAST_RECORD, r.newest_time);
    b[ZT529_L_INTERVAL] = r.interval;
    vqx::put_le32(b + ZT529_L_CLOCK, r.clock);
    b[ZT529_L_VALID] = 1;
    b[100] = r.temperature_invalid; // temperature measurement error
    b[101] = r.humidity_invalid;    // humidity measurement error
}

// ---- configuration --------------------------------------------------------------------------

int zt529dev_configure(vqxs_device_t *device, vqxs_device_config_t *config) {
    auto *p = static_cast<zt529dev_private_t *>(device->private_data);
    device->data_version = VQXC_ZT529_RECORD_VERSION;
    if (p->state == nullptr) {
        p->state = new (std::nothrow) zt529dev_state();
        if (p->state == nullptr) return vqxs_error_no_memory();
        list_init(&p->state->published.loggers, true);
    }
    std::vector<zt529dev_logger> loggers;
    for (uint16_t address : radio_device_addresses(device, config, zt529dev_max_loggers)) {
        zt529dev_logger l;
        l.address = address;
        vqx::put_le16(l.entry.bytes + ZT529_L_ADDRESS, address);
        vqx::put_le16(l.entry.bytes + ZT529_L_LINK, 0xFFFF);
        vqx::put_le16(l.entry.bytes + ZT529_L_STATE, 2); // not yet read
        zt529dev_name_vars(&l);
        loggers.push_back(l);
    }
    const int period =
        cfg_get_int_at(config->tree, config->section, "check_period", int(zt529dev_check_s));
    {
        vqxs_device_guard lock(device);
        p->state->loggers = loggers;
        p->state->check_period_s = period >= 1 ? uint32_t(period) : zt529dev_check_s;
        p->state->next_check = 0;
        p->state->privileged = 0;
    }
    p->state->stored = radio_class_stored_load(device, "zt529");
    return vqxs_device_open(device, nullptr);
}

// ---- poll -----------------------------------------------------------------------------------

bool zt529dev_check(vqxs_device_t *device, const vqxs_device_request_t *request, zt529dev_logger *l,
                    int *error) {
    uint16_t address = l->address;
    radio_read_all_lr_t values{};
    int rc = vqxs_device_call_on<zt529_read_all_request>(device, *request, &address, &values);
    // The driver keeps the name until it is written: asked at every check, a new name is seen.
    if (rc == 0) {
        radio_lr_text_t text{};
        if (vqxs_device_call_on<zt529_get_user_text_request>(device, *request, &address, &text) ==
                0 &&
            text.valid) {
            char name[ZT529_L_NAME_SIZE] = {};
            std::memcpy(name, text.text, strnlen(text.text, ZT529_TEXT_SIZE));
            if (std::memcmp(name, l->entry.bytes + ZT529_L_NAME, sizeof name) != 0) {
                std::memcpy(l->entry.bytes + ZT529_L_NAME, name, sizeof name);
                zt529dev_name_vars(l);
            }
            l->named = true;
        }
    }
    if (rc != 0) {
        *error = rc;
        vqx::put_le16(l->entry.bytes + ZT529_L_STATE, 0);
        l->entry.bytes[ZT529_L_VALID] = 0;
        l->answered = false;
        return false;
    }
    uint16_t quality = 0xFFFF;
    if (vqxs_device_call_on<zt529_link_quality_request>(device, *request, &address, &quality) != 0)
        quality = 0xFFFF;
    zt529dev_fill(values, l);
    vqx::put_le16(l->entry.bytes + ZT529_L_LINK, quality);
    l->answered = true;
    return true;
}

// The snapshot's patch: the header and the items whose indexes are listed (user).
int zt529dev_patch(pbuf_t *snapshot, void *record, int32_t version, void *user) {
    const auto *changed = static_cast<const std::vector<uint32_t> *>(user);
    return vqxc_zt529_data_patch(snapshot, 4, static_cast<vqxc_zt529_data_t *>(record), version,
                                 changed->data(), uint32_t(changed->size()));
}

// The loggers' list into the current-data record, as the ZT516's: the published list's items
// brought to the loggers' entries in place (a new list when the loggers are not as many), the
// list revision changed with any of them, the data revision at every call; the snapshot takes
// the header and the changed items patched into it.
int zt529dev_publish_list(vqxs_device_t *device, zt529dev_state *st, uint32_t now) {
    std::vector<uint32_t> changed;
    vqxc_zt529_data_t record{};
    bool same_list = false;
    {
        vqxs_device_guard lock(device);
        same_list = radio_class_update_items<vqxc_zt529_logger_t>(&st->published.loggers,
                                                                  st->loggers, &changed);
        if (!same_list || !changed.empty()) ++st->revision;
        ++st->data_revision;
        vqxc_zt529_data_t &h = same_list ? st->published : record;
        h.revision = st->revision;
        h.data_revision = st->data_revision;
        h.check_period_s = st->check_period_s;
        h.next_check_s = st->next_check > now ? int32_t(st->next_check - now) : 0;
        h.reading = st->auto_read ? 1 : 0;
        h.progress = st->auto_read ? st->progress : VQXC_RADIO_PROGRESS_NONE;
        h.reading_address = st->reading;
        if (same_list) {
            record = st->published; // the same list: the device's record points to its items
        } else {
            list_init(&record.loggers, true);
            for (const zt529dev_logger &l : st->loggers) {
                auto *item = static_cast<vqxc_zt529_logger_t *>(
                    std::malloc(sizeof(vqxc_zt529_logger_t)));
                if (item == nullptr || list_append(&record.loggers, item) == nullptr) {
                    std::free(item);
                    vqxc_zt529_data_free(&record);
                    return vqxs_error_no_memory();
                }
                *item = l.entry;
            }
        }
    }
    const int rc = vqxs_device_set_status_patch(device, VQXS_DEVICE_STATUS_OK, &record,
                                                same_list ? zt529dev_patch : nullptr, &changed);
    if (!same_list) {
        vqxs_device_guard lock(device);
        vqxc_zt529_data_free(&st->published);
        st->published = record;
    }
    return rc;
}

int zt529dev_read_memories(vqxs_device_t *device, zt529dev_state *st,
                           const vqxs_device_request_t *request);
std::vector<zt529dev_logger> zt529dev_loggers(vqxs_device_t *device);

int zt529dev_poll(vqxs_device_t *device, vqxs_device_poll_t *poll, bool *read) {
    poll->interval_ms = device->poll_period != 0 ? device->poll_period : zt529dev_poll_ms;
    zt529dev_state *st = zt529dev(device);
    if (st == nullptr) return 0;
    const bool auto_read = vqxs_device_get_auto_log_read(device);
    {
        vqxs_device_guard lock(device);
        st->auto_read = auto_read;
    }
    const int rc = radio_class_round(
        device, st, zt529dev_now(), read,
        [&](zt529dev_logger *l, int *error) {
            return zt529dev_check(device, &poll->request, l, error);
        },
        [&](uint32_t now) { return zt529dev_publish_list(device, st, now); },
        [&](uint16_t address, bool missing) {
            vqxs_device_raise_event(device, zt529dev_missing_event, address, missing ? 1 : 0);
        });
    if (rc != 0 || !*read || !auto_read) return rc;
    const int read_rc = zt529dev_read_memories(device, st, &poll->request);
    // The record shows where the reading stands (its list as it was).
    const int publish_rc =
        zt529dev_publish_list(device, st, zt529dev_now());
    return read_rc != 0 ? read_rc : publish_rc;
}

// ---- variables and log ----------------------------------------------------------------------

using zt529dev_value = radio_class_value;

// The temperature and, with humidity, the humidity.
radio_class_values<2> zt529dev_values(const zt529dev_logger &l) {
    radio_class_values<2> out;
    const uint8_t *b = l.entry.bytes;
    const bool valid = l.answered && b[ZT529_L_VALID] != 0;
    out.add(l.names.t, zt529dev_t_info, int16_t(vqx::get_le16(b + ZT529_L_TEMPERATURE)),
            valid && b[100] == 0);
    if (b[ZT529_L_HAS_HUMIDITY])
        out.add(l.names.rh, zt529dev_rh_info, vqx::get_le16(b + ZT529_L_HUMIDITY),
                valid && b[101] == 0);
    return out;
}

std::vector<zt529dev_logger> zt529dev_loggers(vqxs_device_t *device) {
    zt529dev_state *st = zt529dev(device);
    vqxs_device_guard lock(device);
    return st != nullptr ? st->loggers : std::vector<zt529dev_logger>{};
}

int zt529dev_publish(vqxs_device_t *device, vqxs_vars_t *vars) {
    // Each logger has its two slots; its variables are made once its name is known (the
    // variables' names are its name's). A slot that held another name (the logger was renamed)
    // lets go of that variable first, so the values go into the variables of the new name.
    zt529dev_state *st = zt529dev(device);
    if (st == nullptr) return 0;
    int first_slot = 0;
    for (const zt529dev_logger &l : zt529dev_loggers(device)) {
        int slot = first_slot;
        first_slot += 2;
        if (!l.named) continue;
        for (const zt529dev_value &v : zt529dev_values(l)) {
            void **var = vqxs_device_var(device, slot);
            if (st->published_as.size() <= size_t(slot)) st->published_as.resize(size_t(slot) + 1);
            std::string &held = st->published_as[size_t(slot)];
            if (held != v.name) {
                if (var != nullptr) *var = nullptr;
                held = v.name;
            }
            ++slot;
            uint8_t cell[5];
            vqxs_device_value_cell(v.value, v.valid, cell);
            const int rc = vqxs_device_add_var(device, vars, var, v.valid, cell, v.name, v.name,
                                               VQXS_DEVICE_VAR_GROUP_DEFAULT,
                                               VQXS_DEVICE_VAR_POSITION_NONE, 0, v.info);
            if (rc != 0) return rc;
        }
    }
    return 0;
}

struct zt529dev_log_job {
    std::vector<zt529dev_logger> loggers;
    uint32_t time;
};

int zt529dev_log_writer(vqxs_device_t *device, vqxdb_t *db, void *user, uint32_t *time) {
    auto *job = static_cast<zt529dev_log_job *>(user);
    for (const zt529dev_logger &l : job->loggers) {
        for (const zt529dev_value &v : zt529dev_values(l)) {
            if (!v.valid) continue;
            uint8_t rec[VQXDB_DATA_RECORD_SIZE] = {};
            vqx::put_le32(rec, job->time);
            vqxs_device_value_cell(v.value, true, rec + 4);
            const std::string table = std::string(device->db_name) + "/" + v.name;
            const int rc = vqxs_device_data_write(db, table.c_str(), v.info, rec);
            if (rc != 0) return rc;
        }
    }
    *time = job->time;
    return 0;
}

int zt529dev_log(vqxs_device_t *device, uint32_t time) {
    // With the memories read automatically a logger's series hold its own records.
    zt529dev_log_job job{radio_class_polled_loggers(device, zt529dev(device),
                                                    vqxs_device_get_auto_log_read(device),
                                                    zt529dev_loggers(device)),
                         time};
    uint32_t t = time;
    return vqxs_device_write_log_data(device, zt529dev_log_writer, &job, &t, true, nullptr);
}

// ---- device functions -----------------------------------------------------------------------

int zt529dev_refused(vqxs_device_t *device, const char *what) {
    return vqxs_error_set_sys(SYS_LOG_WARNING, VQXS_E_VQXC_DATA, SYS_ERROR_INVALID_PARAMETER,
                              "ZT529 (%s): invalid %s", device->name, what);
}

bool zt529dev_listed(vqxs_device_t *device, uint16_t address) {
    for (const zt529dev_logger &l : zt529dev_loggers(device))
        if (l.address == address) return true;
    return false;
}

int zt529dev_poll_now(vqxs_device_t *device) {
    zt529dev_state *st = zt529dev(device);
    vqxs_device_guard lock(device);
    st->next_check = 0;
    return 0;
}

int zt529dev_privileged(vqxs_device_t *device, const vqxc_radio_address_t &in) {
    if (in.address != 0 && !zt529dev_listed(device, in.address))
        return zt529dev_refused(device, "logger address");
    zt529dev_state *st = zt529dev(device);
    vqxs_device_guard lock(device);
    st->privileged = in.address;
    return 0;
}

template <class K>
int zt529dev_logger_call(vqxs_device_t *device, const vqxc_radio_address_t &in,
                         vqxs_device_request_t *request) {
    if (!zt529dev_listed(device, in.address)) return zt529dev_refused(device, "logger address");
    uint16_t address = in.address;
    return vqxs_device_call_on<K>(device, *request, &address);
}

int zt529dev_set_time(vqxs_device_t *device, const vqxc_zt516_set_time_t &in,
                      vqxs_device_request_t *request) {
    if (!zt529dev_listed(device, in.address)) return zt529dev_refused(device, "logger address");
    if (in.time != -1 && in.time != 0 && in.time < zt529dev_epoch_2000)
        return zt529dev_refused(device, "time");
    // The driver takes only -1 for the server's clock.
    zt516_node_time_t t{in.address, in.time == 0 ? 0xFFFFFFFFu : uint32_t(in.time)};
    return vqxs_device_call_on<zt529_set_time_request>(device, *request, &t);
}

int zt529dev_get_time(vqxs_device_t *device, const vqxc_radio_address_t &in, vqxc_zt516_time_t &out,
                      vqxs_device_request_t *request) {
    if (!zt529dev_listed(device, in.address)) return zt529dev_refused(device, "logger address");
    uint16_t address = in.address;
    zt516_time_out_t t{};
    const int rc = vqxs_device_call_on<zt529_get_time_request>(device, *request, &address, &t);
    out.clock = int32_t(t.clock);
    out.minutes = uint16_t(t.word);
    return rc;
}

// The series of a logger's values ("<device>/<logger name>/T", "/RH") as the class logs them.
struct zt529dev_series {
    std::string t, rh;
};
zt529dev_series zt529dev_series_of(vqxs_device_t *device, uint16_t address) {
    zt529dev_logger logger;
    logger.address = address;
    for (const zt529dev_logger &l : zt529dev_loggers(device))
        if (l.address == address) logger = l;
    return {std::string(device->db_name) + "/" + zt529dev_var_name(logger, "T"),
            std::string(device->db_name) + "/" + zt529dev_var_name(logger, "RH")};
}

// One memory record's rows: its temperature and, with humidity, its humidity.
int zt529dev_memory_rows(const zt529dev_series &series, const radio_lr_log_item_t &item,
                         vqxdb_t *db) {
    uint8_t rec[VQXDB_DATA_RECORD_SIZE] = {};
    vqx::put_le32(rec, item.time);
    int rc = 0;
    if (item.temperature != RADIO_INVALID16) {
        vqxs_device_value_cell(item.temperature, true, rec + 4);
        rc = vqxdb_data_append(db, series.t.c_str(), zt529dev_t_info, rec, false);
    }
    if (rc == 0 && item.humidity_present && item.humidity != RADIO_INVALID16) {
        vqxs_device_value_cell(item.humidity, true, rec + 4);
        rc = vqxdb_data_append(db, series.rh.c_str(), zt529dev_rh_info, rec, false);
    }
    return rc;
}

// A logger's memory as an image with the series the class logs.
template <class K>
int zt529dev_memory_image(vqxs_device_t *device, vqxs_device_request_t *request,
                          typename K::in::type in, uint16_t address, receiver_image_t &out) {
    const zt529dev_series series = zt529dev_series_of(device, address);
    return radio_class_memory_image<K, zt529_free_log_request>(
        device, request, in, "zt529",
        [&](const radio_lr_log_item_t &item, vqxdb_t *file) {
            return zt529dev_memory_rows(series, item, file);
        },
        &out.bytes);
}

int zt529dev_read_memories(vqxs_device_t *device, zt529dev_state *st,
                           const vqxs_device_request_t *request) {
    zt529dev_series series; // of the logger being read
    uint16_t series_of = 0;
    return radio_class_read_memories<zt529_log_range_request, zt529_free_log_request>(
        device, st, request, "zt529",
        [](uint16_t address, uint32_t from) {
            return zt529_range_t{address, from, 0xFFFFFFFFu};
        },
        [&](uint16_t address, const radio_lr_log_item_t &item, vqxdb_t *db) {
            if (address != series_of) {
                series = zt529dev_series_of(device, address);
                series_of = address;
            }
            return zt529dev_memory_rows(series, item, db);
        });
}

// Function 7: the records of a time range (start after end refused).
int zt529dev_memory(vqxs_device_t *device, const vqxc_zt529_memory_request_t &in,
                    receiver_image_t &out, vqxs_device_request_t *request) {
    if (!zt529dev_listed(device, in.address)) return zt529dev_refused(device, "logger address");
    if (in.start > in.end) return zt529dev_refused(device, "time range");
    zt529_range_t range{in.address, in.start, in.end};
    return zt529dev_memory_image<zt529_log_range_request>(device, request, range, in.address, out);
}

// Function 30: the whole memory.
int zt529dev_whole_memory(vqxs_device_t *device, const vqxc_radio_address_t &in,
                          receiver_image_t &out, vqxs_device_request_t *request) {
    if (!zt529dev_listed(device, in.address)) return zt529dev_refused(device, "logger address");
    uint16_t address = in.address;
    return zt529dev_memory_image<zt529_whole_log_request>(device, request, address, in.address,
                                                          out);
}

// ---- the dialogs' functions ----

int zt529dev_get_name(vqxs_device_t *device, const vqxc_radio_address_t &in,
                      vqxc_zt529_name_block_t &out, vqxs_device_request_t *request) {
    if (!zt529dev_listed(device, in.address)) return zt529dev_refused(device, "logger address");
    uint16_t address = in.address;
    radio_lr_text_t text{};
    const int rc =
        vqxs_device_call_on<zt529_get_user_text_request>(device, *request, &address, &text);
    std::memset(out.bytes, 0, sizeof out.bytes);
    std::memcpy(out.bytes, text.text, strnlen(text.text, ZT529_TEXT_SIZE));
    return rc;
}

int zt529dev_set_name(vqxs_device_t *device, const vqxc_zt529_name_t &in,
                      vqxs_device_request_t *request) {
    if (!zt529dev_listed(device, in.address)) return zt529dev_refused(device, "logger address");
    const char *name = reinterpret_cast<const char *>(in.name.bytes);
    const size_t n = strnlen(name, sizeof in.name.bytes);
    if (n > ZT529_TEXT_SIZE) return zt529dev_refused(device, "name");
    zt529_text_in_t text{};
    text.node = in.address;
    std::memcpy(text.text, name, n);
    // The logger took it: its entry and series follow at the next check.
    return vqxs_device_call_on<zt529_set_user_text_request>(device, *request, &text);
}

int zt529dev_signal(vqxs_device_t *device, const vqxc_radio_signal_request_t &in,
                    vqxc_radio_signal_table_t &out, vqxs_device_request_t *request) {
    if (in.interface_only == 0 && !zt529dev_listed(device, in.address))
        return zt529dev_refused(device, "logger address");
    return radio_class_signal<zt529_noise_scan_request>(device, request, in, out);
}

int zt529dev_find_channel(vqxs_device_t *device, const vqxc_radio_address_t &in,
                          vqxc_radio_channel_found_t &out, vqxs_device_request_t *request) {
    if (!zt529dev_listed(device, in.address)) return zt529dev_refused(device, "logger address");
    return radio_class_find_channel<zt529_find_channel_request>(device, request, in.address, out);
}

int zt529dev_set_channel(vqxs_device_t *device, const vqxc_radio_channel_request_t &in,
                         vqxs_device_request_t *request) {
    zt516_channel_change_t change{};
    if (!radio_class_channel_change(in, zt529dev_listed(device, in.address), &change))
        return zt529dev_refused(device, "channel change");
    return vqxs_device_call_on<zt529_set_channel_request>(device, *request, &change);
}

int zt529dev_interface(vqxs_device_t *device, vqxc_radio_interface_settings_t &out,
                       vqxs_device_request_t *request) {
    radio_iface_cfg_t cfg{};
    const int rc = vqxs_device_call_on<zt529_iface_config_request>(device, *request, &cfg);
    out = vqxc_radio_interface_settings_t{cfg.channel, cfg.own, 0};
    return rc;
}

int zt529dev_search(vqxs_device_t *device, vqxc_radio_search_reply_t &out,
                    vqxs_device_request_t *request) {
    return radio_class_search<zt529_discover_request>(device, request, out);
}

int zt529dev_search_end(vqxs_device_t *device, vqxs_device_request_t *request) {
    return vqxs_device_call_on<zt529_discover_end_request>(device, *request);
}

int zt529dev_simulator(vqxs_device_t *device, const vqxc_zt529_simulator_t &in,
                       vqxs_device_request_t *request) {
    const uint8_t *b = in.bytes;
    zt516_simulator_t s{};
    s.node = vqx::get_le16(b + 6);
    if (!zt529dev_listed(device, s.node)) return zt529dev_refused(device, "logger address");
    s.a = int16_t(vqx::get_le16(b));     // temperature
    s.b = int16_t(vqx::get_le16(b + 2)); // humidity
    s.c = int16_t(vqx::get_le16(b + 4)); // simulation time
    return vqxs_device_call_on<zt529_simulator_request>(device, *request, &s);
}

using zt529dev_name_out = vqxs_record<vqxc_zt529_name_block_t, vqxc_zt529_name_block_serialize>;
using zt529dev_name_in = vqxs_record<vqxc_zt529_name_t, vqxc_zt529_name_serialize>;
using zt529dev_signal_in =
    vqxs_record<vqxc_radio_signal_request_t, vqxc_radio_signal_request_serialize>;
using zt529dev_signal_out =
    vqxs_record<vqxc_radio_signal_table_t, vqxc_radio_signal_table_serialize>;
using zt529dev_found_out =
    vqxs_record<vqxc_radio_channel_found_t, vqxc_radio_channel_found_serialize>;
using zt529dev_channel_in =
    vqxs_record<vqxc_radio_channel_request_t, vqxc_radio_channel_request_serialize>;
using zt529dev_interface_out =
    vqxs_record<vqxc_radio_interface_settings_t, vqxc_zt529_interface_settings_serialize>;
using zt529dev_search_out =
    vqxs_record<vqxc_radio_search_reply_t, vqxc_radio_search_reply_serialize>;
using zt529dev_simulator_in = vqxs_record<vqxc_zt529_simulator_t, vqxc_zt529_simulator_serialize>;

using zt529dev_memory_in =
    vqxs_record<vqxc_zt529_memory_request_t, vqxc_zt529_memory_request_serialize>;
using zt529dev_image = vqxs_record<receiver_image_t, vqxc_receiver_image_serialize>;
using zt529dev_address = vqxs_record<vqxc_radio_address_t, vqxc_radio_address_serialize>;
using zt529dev_set_time_in = vqxs_record<vqxc_zt516_set_time_t, vqxc_zt516_set_time_serialize>;
using zt529dev_time_out = vqxs_record<vqxc_zt516_time_t, vqxc_zt516_time_serialize>;

constexpr uint8_t zt529dev_read_rights =
    VQXS_RIGHT_READ | VQXS_RIGHT_OPERATE | VQXS_RIGHT_CONFIGURE | VQXS_RIGHT_ADMIN;
constexpr uint8_t zt529dev_operate_rights =
    VQXS_RIGHT_OPERATE | VQXS_RIGHT_CONFIGURE | VQXS_RIGHT_ADMIN;
constexpr uint8_t zt529dev_write_rights = VQXS_RIGHT_CONFIGURE | VQXS_RIGHT_ADMIN;

const vqxs_device_command_entry_t zt529dev_functions[] = {
    vqxs_device_function<vqxs_no_record, vqxs_no_record, zt529dev_poll_now>(
        ZT529_DEV_POLL_NOW, zt529dev_read_rights, "Wysłanie danych na żądanie", 1),
    vqxs_device_function<zt529dev_address, vqxs_no_record, zt529dev_privileged>(
        ZT529_DEV_PRIVILEGED, zt529dev_read_rights, "Ustawienie uprzywilejowanego adresu", 1),
    vqxs_device_function<zt529dev_address, vqxs_no_record,
                         zt529dev_logger_call<zt529_clear_logger_request>>(
        ZT529_DEV_ERASE, zt529dev_operate_rights, "Kasowanie pamięci rejestracji"),
    vqxs_device_function<zt529dev_address, vqxs_no_record,
                         zt529dev_logger_call<zt529_clear_errors_request>>(
        ZT529_DEV_CLEAR_ERRORS, zt529dev_operate_rights, "Kasowanie ostrzeżeń"),
    vqxs_device_function<zt529dev_set_time_in, vqxs_no_record, zt529dev_set_time>(
        ZT529_DEV_SET_TIME, zt529dev_operate_rights, "Ustawianie czasu"),
    vqxs_device_function<zt529dev_address, zt529dev_time_out, zt529dev_get_time>(
        ZT529_DEV_GET_TIME, zt529dev_read_rights, "Odczyt czasu", 1),
    vqxs_device_function<zt529dev_memory_in, zt529dev_image, zt529dev_memory>(
        ZT529_DEV_MEMORY, zt529dev_read_rights, "Odczyt pamięci rejestracji", 1),
    vqxs_device_function<zt529dev_address, zt529dev_image, zt529dev_whole_memory>(
        ZT529_DEV_WHOLE_MEMORY, zt529dev_read_rights, "Odczyt pamięci rejestracji po awarii", 1),
    vqxs_device_function<zt529dev_address, zt529dev_name_out, zt529dev_get_name>(
        ZT529_DEV_GET_NAME, zt529dev_read_rights, "Odczyt ustawień", 1),
    vqxs_device_function<zt529dev_name_in, vqxs_no_record, zt529dev_set_name>(
        ZT529_DEV_SET_NAME, zt529dev_write_rights, "Zapis ustawień"),
    vqxs_device_function<zt529dev_signal_in, zt529dev_signal_out, zt529dev_signal>(
        ZT529_DEV_SIGNAL, zt529dev_read_rights, "Odczyt siły sygnału", 1),
    vqxs_device_function<zt529dev_address, zt529dev_found_out, zt529dev_find_channel>(
        ZT529_DEV_FIND_CHANNEL, zt529dev_read_rights, "Wyszukiwanie urządzeń", 1),
    vqxs_device_function<zt529dev_channel_in, vqxs_no_record, zt529dev_set_channel>(
        ZT529_DEV_SET_CHANNEL, zt529dev_write_rights, "Ustawianie kanału"),
    vqxs_device_function<vqxs_no_record, zt529dev_interface_out, zt529dev_interface>(
        ZT529_DEV_INTERFACE, zt529dev_read_rights, "Odczyt pamięci FLASH", 1),
    vqxs_device_function<vqxs_no_record, zt529dev_search_out, zt529dev_search>(
        ZT529_DEV_SEARCH, zt529dev_read_rights, "Wyszukiwanie urządzeń", 1),
    vqxs_device_function<vqxs_no_record, vqxs_no_record, zt529dev_search_end>(
        ZT529_DEV_SEARCH_END, zt529dev_read_rights, "Anulowanie wyszukiwania urządzeń", 1),
    vqxs_device_function<zt529dev_simulator_in, vqxs_no_record, zt529dev_simulator>(
        ZT529_DEV_SIMULATOR, zt529dev_operate_rights, "Ustawienie trybu symulatora"),
    {-1, 0, nullptr, nullptr, nullptr, nullptr, 0},
};

int zt529dev_stop(vqxs_device_t *device) {
    auto *p = static_cast<zt529dev_private_t *>(device->private_data);
    if (p == nullptr || p->state == nullptr) return 0;
    {
        vqxs_device_guard lock(device);
        vqxs::device *d = vqxs::device::from_view(device);
        if (d->data_record() != nullptr) std::memset(d->data_record(), 0, d->data_size());
        vqxc_zt529_data_free(&p->state->published);
    }
    delete p->state;
    p->state = nullptr;
    return 0;
}

int zt529dev_query(vqxs_device_t *, int32_t code, void *arg) {
    if (code != VQXS_QUERY_EVENT_TEXT) return VQXS_E_NOT_SUPPORTED;
    auto *text = static_cast<vqxs_device_event_text_t *>(arg);
    if (text == nullptr || text->buffer == nullptr || text->size <= 0 ||
        text->event != zt529dev_missing_event)
        return VQXS_E_NOT_SUPPORTED;
    std::snprintf(text->buffer, size_t(text->size), "nr %d: brak rejestratora", int(text->param));
    return 0;
}

const vqxs_device_class_ops_t zt529_device_class = {
    .keyword = "ZT529",
    .driver = &zt529_driver,
    .private_size = sizeof(zt529dev_private_t),
    .data_size = sizeof(vqxc_zt529_data_t),
    .data_serializer = vqxc_zt529_data_serialize,
    .var_count = 2 * zt529dev_max_loggers,
    .configure = zt529dev_configure,
    .poll = zt529dev_poll,
    .log = zt529dev_log,
    .publish = zt529dev_publish,
    .stop = zt529dev_stop,
    .functions = zt529dev_functions,
    .query = zt529dev_query,
};

} // namespace

int zt529_device_query(vqxs_device_t *device, int32_t code, void *arg) {
    return vqxs_device_class_query(&zt529_device_class, device, code, arg);
}
