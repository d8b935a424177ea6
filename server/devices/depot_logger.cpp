// The storage logger device class.
#include "devices/depot_logger.h"

#include <algorithm>
#include <cerrno>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "base/cache_file.h"
#include "base/config.h"
#include "base/vqxs.h"
#include "common/byteorder.h"
#include "common/cfg.h"
#include "common/list.h"
#include "common/log.h"
#include "common/pbuf.h"
#include "common/sys/file.h"
#include "common/sys/time.h"
#include "db/buffered.h"
#include "db/tablelist.h"
#include "db/vqxdb.h"
#include "devices/db_cache.h"
#include "devices/device_class.h"
#include "devices/device_services.h"
#include "devices/device_status.h"
#include "devices/log_image.h"
#include "devices/receiver_class.h"
#include "records/depot_logger_record.h"
#include "records/radio_logger_records.h"

// The clients read the driver's record by the shared record's offsets.
static_assert(VQXC_DEPOT_SERIAL == DEPOT_D_SERIAL && VQXC_DEPOT_KIND == DEPOT_D_KIND &&
              VQXC_DEPOT_ENABLED == DEPOT_D_ENABLED && VQXC_DEPOT_REPORT == DEPOT_D_REPORT &&
              VQXC_DEPOT_R_ALARM_LOW == DEPOT_R_FLAG_A && VQXC_DEPOT_R_ALARM_HIGH == DEPOT_R_FLAG_B &&
              VQXC_DEPOT_R_MEASURE_ERROR == DEPOT_R_FLAG_C && VQXC_DEPOT_R_VALUE == DEPOT_R_VALUE &&
              VQXC_DEPOT_R_INTERVAL == DEPOT_R_WORD108 && VQXC_DEPOT_R_VALID == DEPOT_R_VALID &&
              VQXC_DEPOT_NAME == DEPOT_D_TEXT && VQXC_DEPOT_SENSOR_NAMES == DEPOT_D_NAMES &&
              VQXC_DEPOT_NAMES_READ == DEPOT_D_NAMES_READ && VQXC_DEPOT_ERROR == DEPOT_D_RESULT &&
              VQXC_DEPOT_CLOCK_NOT_SET == DEPOT_D_CLOCK_OFF &&
              VQXC_DEPOT_READING == DEPOT_D_PROGRESS_ACTIVE &&
              VQXC_DEPOT_LAST_CONTACT == DEPOT_D_SNAPSHOT_TIME &&
              VQXC_DEPOT_LINK_STATE == DEPOT_DEV_LINK_STATE);

namespace {

// Used as the poll interval when the device's own poll_period is 0.
constexpr uint32_t depotdev_poll_ms = 1000;
// The number goes into the first two bytes of the cache file and is handed to the reader as the
// version it wants. The file body is the raw memory of depotdev_saved, so a change to that
// struct's layout needs a new number here, or bytes of the old layout would be taken for the new
// one.
constexpr uint16_t depotdev_cache_version = 1;
// The feature level of the logger's firmware that the driver serves.
constexpr uint16_t depotdev_feature_level = 3;

// Holds the device lock for the lifetime of a block, so early returns inside the block release it
// as well. Copying is deleted because a copy would unlock a second time.
class depotdev_lock {
  public:
    explicit depotdev_lock(vqxs_device_t *device) : device_(device) { vqxs_device_lock(device_); }
    ~depotdev_lock() { vqxs_device_unlock(device_); }
    depotdev_lock(const depotdev_lock &) = delete;
    depotdev_lock &operator=(const depotdev_lock &) = delete;

  private:
    vqxs_device_t *device_;
};

// Puts the number together byte by byte, lowest first, so it works at unaligned offsets of the
// record and on any host byte order. The bytes 10 0E 00 00 (hex) give 0x0E10 = 3600.
uint32_t depotdev_get32(const uint8_t *p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) |
           (uint32_t(p[3]) << 24);
}
uint16_t depotdev_get16(const uint8_t *p) {
    return uint16_t(p[0] | (p[1] << 8));
}


// A field filled to its last byte carries no terminating NUL, so the length is bounded by the
// field size instead of being searched for freely.
std::string depotdev_text(const uint8_t *field, size_t size) {
    return std::string(reinterpret_cast<const char *>(field),
                       strnlen(reinterpret_cast<const char *>(field), size));
}

// The sensor's name when the names were read, else "".
std::string depotdev_sensor_name(const uint8_t *record, unsigned sensor) {
    // Callers take the empty answer as the sign to fall back to "Rejestrator <n>", which is why
    // names not yet read and a sensor number out of range both end here rather than in an error.
    if (!record[DEPOT_D_NAMES_READ] || sensor >= DEPOT_LOGGER_SENSORS) return "";
    std::string name = depotdev_text(record + DEPOT_D_NAMES + 64 * sensor, 64);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
}

// The logger's name as clients show it: its own text, else "DEPOT-LOGGER nr <serial>".
std::string depotdev_logger_name(const uint8_t *record) {
    std::string name = depotdev_text(record + DEPOT_D_TEXT, 32);
    if (!name.empty()) return name;
    return "DEPOT-LOGGER nr " + std::to_string(depotdev_get32(record + DEPOT_D_SERIAL));
}

// The class's state, kept across polls (poll thread; the published copy under the device lock).
struct depotdev_state {
    depot_logger_data_set_t set;                                // the driver's record
    depot_logger_log_set_t logs;                                // request 3's set
    std::array<depot_logger_log_info_t, DEPOT_LOGGER_INPUTS> catalogue{}; // per input
    // The poll writes this copy under the device lock once the record is complete. The variables,
    // event texts and function 2 read it under the same lock and leave set.record alone, because
    // the poll changes that one without the lock. It stays all zero until the first successful
    // poll, and a serial of 0 means there is nothing to show.
    std::array<uint8_t, DEPOT_LOGGER_DATA_SIZE> published{};    // the record of the last poll
    // Bit n stands for event n + 1. The set belongs to the logger named by alarm_serial, so the
    // two change together when another logger appears.
    std::bitset<DEPOT_DEV_ALARMS> alarms;                       // raised, for alarm_serial
    uint32_t alarm_serial = 0;
    uint32_t alarm_revision = 0;
    std::vector<uint8_t> alarm_basis; // what the alarm table shows
    uint32_t timeout_factor = DEPOT_DEV_TIMEOUT_FACTOR;
    // param.networks points into this string's buffer, so the string is kept in the state beside
    // it and param is set again whenever the string is assigned.
    std::string networks;
    depot_logger_open_param_t param{};
    bool unknown_logged = false;
};

struct depotdev_private_t {
    depotdev_state *state;
};

// Answers null before the first configuration and after a stop, so each caller checks the result
// before using it.
depotdev_state *depotdev_get(vqxs_device_t *device) {
    auto *p = static_cast<depotdev_private_t *>(device->private_data);
    return p != nullptr ? p->state : nullptr;
}

// The time of the newest record of this input already written to the data cache, four
// little-endian bytes per input: input 3 lies 12 bytes after DEPOT_DEV_STORED. It sits inside the
// record, so it is saved and restored together with it.
uint32_t depotdev_stored(const uint8_t *record, unsigned input) {
    return depotdev_get32(record + DEPOT_DEV_STORED + 4 * input);
}
void depotdev_set_stored(uint8_t *record, unsigned input, uint32_t time) {
    vqx::put_le32(record + DEPOT_DEV_STORED + 4 * input, time);
}

// ---- the cache data file ----

// What the file holds: the driver's record (with the class's block) and the catalogue entry of
// each input's log.
struct depotdev_saved {
    uint8_t record[DEPOT_LOGGER_DATA_SIZE];
    depot_logger_log_info_t catalogue[DEPOT_LOGGER_INPUTS];
};

std::string depotdev_cache_name(const vqxs_device_t *device) {
    return "depot_logger_" + std::to_string(device->id) + ".dat";
}

// The directory is copied into a string while the paths lock is held, because the settings pointer
// may only be used until the unlock. A missing directory setting gives a path starting with "/".
std::string depotdev_data_path(vqxs_device_t *device, const std::string &name) {
    const vqxs_config_settings_t *st = vqxs_config_lock_paths(device->config);
    std::string dir = st != nullptr && st->dir_data != nullptr ? st->dir_data : "";
    vqxs_config_unlock_paths(device->config);
    return dir + "/" + name;
}

// Written through a temporary file, so the file on disk is always the old or the new one.
int depotdev_cache_save(vqxs_device_t *device, const depotdev_state *st) {
    // Without a configuration there is no data directory to write to, and this counts as success,
    // so depotdev_logs goes on to acknowledge the logs.
    if (device->config == nullptr) return 0;
    auto saved = std::make_unique<depotdev_saved>();
    // The block is cleared first and the catalogue then copied field by field, which keeps stray
    // padding bytes of the live entries out of the file. A field of the log info that is not
    // copied below is saved as zero.
    std::memset(saved.get(), 0, sizeof *saved);
    std::memcpy(saved->record, st->set.record, sizeof saved->record);
    for (size_t i = 0; i < DEPOT_LOGGER_INPUTS; ++i) {
        const depot_logger_log_info_t &e = st->catalogue[i];
        depot_logger_log_info_t &out = saved->catalogue[i];
        out.id = e.id;
        std::memcpy(out.name, e.name, sizeof out.name);
        out.input = e.input;
        out.sensor_tag = e.sensor_tag;
        out.sensor_id = e.sensor_id;
        out.kind = e.kind;
        out.version = e.version;
        out.start = e.start;
        out.end = e.end;
    }
    std::vector<uint8_t> bytes(VQXS_CACHE_FILE_HEADER + sizeof *saved);
    // The version is stored high byte first, unlike the little-endian fields of the record that
    // follows the header.
    bytes[0] = uint8_t(depotdev_cache_version >> 8);
    bytes[1] = uint8_t(depotdev_cache_version);
    std::memcpy(bytes.data() + VQXS_CACHE_FILE_HEADER, saved.get(), sizeof *saved);
    std::string path = depotdev_data_path(device, depotdev_cache_name(device));
    if (int w = sys_file_write_atomic(path.c_str(), bytes.data(), bytes.size(), 0600); w != 0)
        return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_WRITE_DATA_FILE, w,
                                  "DEPOT-LOGGER (%s): cannot write cache file %s", device->name,
                                  path.c_str());
    return 0;
}

// The saved record and catalogue; false when there is none.
bool depotdev_cache_load(vqxs_device_t *device, depotdev_saved *out, int *rc) {
    *rc = 0;
    if (device->config == nullptr) return false;
    void *buffer = nullptr;
    uint32_t size = sizeof(depotdev_saved);
    std::string name = depotdev_cache_name(device);
    *rc = vqxs_cache_file_read(device->config, name.c_str(), &buffer, &size,
                               depotdev_cache_version);
    // A file longer than the struct is accepted and only its first part used, a shorter one is
    // not. The short file leaves *rc at 0, so the caller starts afresh without a warning, while a
    // read error in *rc is logged there.
    bool found = *rc == 0 && buffer != nullptr && size >= sizeof(depotdev_saved);
    if (found) std::memcpy(static_cast<void *>(out), buffer, sizeof *out);
    std::free(buffer);
    return found;
}

// ---- logs ----

// Which input a downloaded log belongs to, or -1.
int depotdev_input_of(const uint8_t *record, const depot_logger_log_info_t &info) {
    for (unsigned i = 0; i < DEPOT_LOGGER_INPUTS; ++i)
        if (depot_logger_log_of_input(record, info, i)) return int(i);
    return -1;
}

// The vectors run in parallel: entry n of inputs and of newest belongs to log n. An input of -1
// marks a log that is skipped.
struct depotdev_write_job {
    const std::vector<depot_logger_log_t> *logs;
    const std::vector<int> *inputs;
    const uint8_t *record;
    std::vector<uint32_t> *newest; // per log: the newest record written (or stored before)
};

// Callback of vqxs_device_write_log_data. It appends each log to the series of its input and
// raises *time to the newest record time among the logs. The first failing write ends it, and its
// code goes back through the caller to depotdev_logs.
int depotdev_writer(vqxs_device_t *device, vqxdb_t *db, void *user, uint32_t *time) {
    auto *job = static_cast<depotdev_write_job *>(user);
    uint32_t newest_all = *time;
    for (size_t n = 0; n < job->logs->size(); ++n) {
        const int input = (*job->inputs)[n];
        if (input < 0) continue;
        const logger_kind_t *k = logger_kind_of(job->record[DEPOT_D_KIND + input]);
        if (k == nullptr) continue;
        const std::string name = depot_logger_device_series_path(
            job->record, vqxs_device_db_name(device), unsigned(input));
        // This refers to the caller's vector, not to the record. depotdev_logs moves these times
        // into the record only after the whole write succeeded, so after a failure the stored
        // times stay as they were and the same records are written on the next try.
        uint32_t &newest = (*job->newest)[n];
        for (const depot_logger_record_t &r : (*job->logs)[n].records) {
            // Keeps a log that is offered again from being stored twice. With 1000 stored and
            // records at 900, 1000 and 1060, only 1060 is written and becomes the new mark.
            // Records are taken in ascending time: one of 1030 after 1060 would be passed over.
            if (r.time <= newest) continue; // stored before
            // The time fills bytes 0 to 3 and the converted value bytes 4 to 7, and whatever
            // remains of the record stays zero.
            uint8_t cell[VQXDB_DATA_RECORD_SIZE] = {};
            vqx::put_le32(cell, r.time);
            vqx::put_le32(cell + 4, logger_kind_value(k, uint16_t(r.value)));
            int rc = vqxs_device_data_write(db, name.c_str(), k->info, cell);
            if (rc != 0) return rc;
            newest = r.time;
        }
        newest_all = std::max(newest_all, newest);
    }
    *time = newest_all;
    return 0;
}

// The downloaded logs into the data cache (flushed), the record and catalogue saved, then
// acknowledged: 0 or the first error (logs not acknowledged are offered again).
int depotdev_logs(vqxs_device_t *device, depotdev_state *st, const vqxs_device_request_t &base) {
    // The steps must keep their order: fetch, write to the cache, note the newest times, save the
    // file, and only then acknowledge. A failure at any step returns before the acknowledgement,
    // and the stored times keep the repeated offer from producing duplicates.
    int rc = vqxs_device_call_on<depot_logs_request>(device, base, &st->logs);
    if (rc != 0 || st->logs.nothing_new || st->logs.logs.empty()) return rc;

    uint8_t *record = st->set.record;
    std::vector<int> inputs;
    std::vector<uint32_t> newest;
    for (const depot_logger_log_t &l : st->logs.logs) {
        const int input = depotdev_input_of(record, l.info);
        inputs.push_back(input);
        // The comparison mark starts at the time already stored for the input, so a log without
        // new records leaves it unchanged. A log of no input gets 0, which is not used.
        newest.push_back(input >= 0 ? depotdev_stored(record, unsigned(input)) : 0);
        if (input < 0 && !st->unknown_logged) {
            st->unknown_logged = true;
            vqxs_log(SYS_LOG_WARNING,
                     "DEPOT-LOGGER (%s): log %u belongs to no input of the configuration, "
                     "its records are not stored",
                     device->name, unsigned(l.info.id));
        }
    }
    depotdev_write_job job{&st->logs.logs, &inputs, record, &newest};
    uint32_t t = 0;
    rc = vqxs_device_write_log_data(device, depotdev_writer, &job, &t, true, nullptr);
    if (rc != 0) return rc;
    for (size_t n = 0; n < inputs.size(); ++n) {
        if (inputs[n] < 0) continue;
        depotdev_set_stored(record, unsigned(inputs[n]), newest[n]);
        st->catalogue[size_t(inputs[n])] = st->logs.logs[n].info;
    }
    // Saving comes before the acknowledgement. If the program ended between the two, the logs
    // would be offered again and the saved times would filter them. The other way round, a restart
    // would come up with old times.
    rc = depotdev_cache_save(device, st);
    if (rc != 0) return rc;
    // The whole set is acknowledged, including logs that belong to no input. Their records are not
    // kept, and the warning above is given once in the life of the state.
    return vqxs_device_call_on<depot_logs_taken_request>(device, base, &st->logs);
}

// ---- the client's record, alarms ----

void depotdev_alarm_changes(vqxs_device_t *device, uint32_t serial,
                            const std::bitset<DEPOT_DEV_ALARMS> &before,
                            const std::bitset<DEPOT_DEV_ALARMS> &now) {
    // Raises one event for each bit that differs, with the event number bit + 1 and the value 1
    // for a raised or 0 for an ended alarm. Bit 0 going from set to clear raises event 1 with
    // value 0. Unchanged alarms raise nothing, so the caller can pass whole sets.
    for (size_t bit = 0; bit < DEPOT_DEV_ALARMS; ++bit) {
        if (before[bit] == now[bit]) continue;
        vqxs_device_raise_event(device, int32_t(bit + 1), int32_t(serial), now[bit] ? 1 : 0);
    }
}

int depotdev_config(vqxs_device_t *device, vqxs_device_config_t *config) {
    auto *p = static_cast<depotdev_private_t *>(device->private_data);
    // The state is created once and kept when the device is configured again. If a later step
    // fails it stays allocated until depotdev_stop deletes it.
    if (p->state == nullptr) {
        p->state = new (std::nothrow) depotdev_state();
        if (p->state == nullptr) return vqxs_error_no_memory();
    }
    depotdev_state *st = p->state;
    int factor = cfg_get_int_at(config->tree, config->section, "timeout_factor",
                                int(DEPOT_DEV_TIMEOUT_FACTOR));
    // Factors below 1 fall back to the default, since a zero or negative one would leave no time
    // in which the link counts as working.
    st->timeout_factor = factor >= 1 ? uint32_t(factor) : DEPOT_DEV_TIMEOUT_FACTOR;
    const char *networks = cfg_get_value_at(config->tree, config->section, "networks");
    st->networks = networks != nullptr ? networks : "";
    st->param = depot_logger_open_param_t{};
    st->param.networks = st->networks.empty() ? nullptr : st->networks.c_str();
    int rc = vqxs_device_open(device, &st->param);
    if (rc != 0) return rc;

    // The record and catalogue of the last run go back to the driver.
    auto saved = std::make_unique<depotdev_saved>();
    int load_rc = 0;
    // From here on nothing makes the configuration fail: a missing, unreadable or refused cache
    // file only means that the logger starts without its history.
    if (!depotdev_cache_load(device, saved.get(), &load_rc)) {
        if (load_rc != 0)
            vqxs_log(SYS_LOG_WARNING,
                     "DEPOT-LOGGER (%s): cache file not read (%08x), the logger starts afresh",
                     device->name, unsigned(load_rc));
        return 0;
    }
    rc = vqxs_device_call_direct<depot_restore_request>(device, &saved->record);
    if (rc == 0)
        rc = vqxs_device_call_direct<depot_catalogue_request>(device, &saved->catalogue);
    if (rc != 0) {
        vqxs_log(SYS_LOG_WARNING, "DEPOT-LOGGER (%s): logger not restored (%08x)", device->name,
                 unsigned(rc));
        return 0;
    }
    // The class takes over the saved state only after the driver accepted both the record and the
    // catalogue, so a partly failed restore leaves this side empty. The published copy is not
    // filled here, so no restored values are shown before the first poll.
    std::memcpy(st->set.record, saved->record, DEPOT_LOGGER_DATA_SIZE);
    std::copy(std::begin(saved->catalogue), std::end(saved->catalogue), st->catalogue.begin());
    return 0;
}

int depotdev_poll(vqxs_device_t *device, vqxs_device_poll_t *poll, bool *) {
    depotdev_state *st = depotdev_get(device);
    // Set before the first return, so a failed poll also leaves a valid interval.
    poll->interval_ms = device->poll_period != 0 ? device->poll_period : depotdev_poll_ms;
    if (st == nullptr) return VQXS_E_INTERNAL;

    uint8_t *record = st->set.record;
    int rc = vqxs_device_call_on<depot_data_request>(device, poll->request, &st->set);
    if (rc != 0) {
        // A locked device is answered as it is and not passed on as a communication error, so the
        // device's error handling is not started for it.
        if (rc == VQXS_E_LOCKED) return rc;
        return vqxs_device_comm_error(device, rc);
    }
    const uint32_t serial = depotdev_get32(record + DEPOT_D_SERIAL);
    // Another logger: what was stored of the last one says nothing of this one's logs.
    if (serial != depotdev_get32(st->published.data() + DEPOT_D_SERIAL) &&
        depotdev_get32(st->published.data() + DEPOT_D_SERIAL) != 0)
        st->catalogue.fill(depot_logger_log_info_t{});
    // A failure here does not end the poll. The link state, the client's record and the alarms are
    // still brought up to date, and the code is returned at the very end.
    int result = depotdev_logs(device, st, poll->request);

    const uint32_t now = sys_time_now();
    const uint64_t tick = sys_tick_sec();
    const uint32_t seen = depotdev_get32(record + DEPOT_D_SNAPSHOT_TIME);
    // UINT64_MAX marks an unknown age: either there was no contact yet, or the contact lies ahead
    // of the clock, as a restored record can show after the machine was started anew (50000 in the
    // record, 300 on the clock). Subtracting there would wrap round to a huge number.
    const uint64_t age = seen != 0 && tick >= seen ? tick - seen : UINT64_MAX;
    record[DEPOT_DEV_LINK_STATE] =
        depot_logger_device_link_state(record, age, st->timeout_factor);

    // The alarm table changes with what it shows: the serial, the inputs and their names.
    std::vector<uint8_t> basis(record, record + DEPOT_D_SENSOR_TAG);
    // The revision goes up only when these bytes differ from the last ones, so changing
    // measurements alone do not touch it. The basis is empty at first, so the first successful
    // poll always makes it 1.
    basis.insert(basis.end(), record + DEPOT_D_TEXT, record + DEPOT_D_NAMES_READ + 1);
    if (basis != st->alarm_basis) {
        st->alarm_basis = std::move(basis);
        st->alarm_revision++;
    }
    auto client = std::make_unique<vqxc_depot_data_t>();
    std::memset(client.get(), 0, sizeof *client);
    std::memcpy(client->block, record, DEPOT_LOGGER_DATA_SIZE);
    // The last contact as a wall-clock time for the client (the driver keeps monotonic seconds).
    vqx::put_le32(client->block + DEPOT_D_SNAPSHOT_TIME,
                  age != UINT64_MAX && age <= now ? uint32_t(now - age) : 0);
    vqx::put_le32(client->block + VQXC_DEPOT_CONFIG_REVISION, st->set.membership_changes);
    vqx::put_le32(client->block + VQXC_DEPOT_ALARM_REVISION, st->alarm_revision);
    vqx::put_le32(client->block + VQXC_DEPOT_NOW, now);
    client->server_keeps_data = vqxs_device_get_auto_log_read(device) ? 1 : 0;

    std::bitset<DEPOT_DEV_ALARMS> alarms;
    // Without communication the set stays empty, and the comparison below then ends the alarms
    // that were raised. They are raised again when the link returns and the report still shows
    // them.
    if (record[DEPOT_DEV_LINK_STATE] == DEPOT_DEV_LINK_COMMUNICATING)
        alarms = depot_logger_device_alarms(record);
    vqxs_device_set_comm_time(device, 0, false);
    {
        // The copy is published before any alarm event is raised, because the event text looks up
        // the serial and the names in it. Events that end a previous logger's alarms no longer
        // match and get the text with the bare serial number.
        depotdev_lock lock(device);
        std::memcpy(st->published.data(), record, DEPOT_LOGGER_DATA_SIZE);
    }
    int status_rc = vqxs_device_set_status(device, VQXS_DEVICE_STATUS_OK, client.get());
    if (serial != st->alarm_serial) {
        // The last logger's alarms end with it.
        depotdev_alarm_changes(device, st->alarm_serial, st->alarms, {});
        st->alarms.reset();
        st->alarm_serial = serial;
    }
    // Runs after the change of logger was handled, so st->alarms holds only alarms of this serial.
    // With serial 0 there is no logger to name, and nothing is raised.
    if (serial != 0 && alarms != st->alarms) {
        depotdev_alarm_changes(device, serial, st->alarms, alarms);
        st->alarms = alarms;
    }
    // An error of the log transfer takes precedence over one from setting the status.
    return result != 0 ? result : status_rc;
}

int depotdev_publish_vars(vqxs_device_t *device, vqxs_vars_t *vars) {
    depotdev_state *st = depotdev_get(device);
    if (st == nullptr) return 0;
    // The record is copied under the lock and used after its release, so the poll is not held up
    // while the variables are added, and all of them come from the same poll.
    std::array<uint8_t, DEPOT_LOGGER_DATA_SIZE> record;
    bool communicating;
    {
        depotdev_lock lock(device);
        record = st->published;
        communicating = device->status == VQXS_DEVICE_STATUS_OK;
    }
    const uint8_t *r = record.data();
    if (depotdev_get32(r + DEPOT_D_SERIAL) == 0) return 0;
    communicating = communicating && r[DEPOT_DEV_LINK_STATE] == DEPOT_DEV_LINK_COMMUNICATING;
    const std::string logger = depotdev_logger_name(r);
    // Only inputs that are on take a slot, so the numbers have no gaps: with inputs 0, 2 and 7 on,
    // they get slots 0, 1 and 2. Switching input 2 off moves input 7 to slot 1.
    int slot = 0;
    for (unsigned i = 0; i < DEPOT_LOGGER_INPUTS; ++i) {
        if (!depot_logger_device_input_on(r, i)) continue;
        const logger_kind_t *k = logger_kind_of(r[DEPOT_D_KIND + i]);
        // A value counts as valid only with a working link and no measurement error on its input.
        // Otherwise the variable is still added, marked invalid and with a fixed value in place of
        // the last reading.
        const bool valid = communicating && !r[DEPOT_D_REPORT + DEPOT_R_FLAG_C + i];
        const uint16_t raw = depotdev_get16(r + DEPOT_D_REPORT + DEPOT_R_VALUE + 2 * i);
        uint8_t cell[5] = {};
        vqx::put_le32(cell, valid ? logger_kind_value(k, raw) : 0x80000000u);
        std::string sensor = depotdev_sensor_name(r, i / 6);
        // Each sensor has six inputs, so input 8 belongs to sensor 1.
        if (sensor.empty()) sensor = "Rejestrator " + std::to_string(i / 6);
        const std::string var = logger + "/" + sensor + "/" + depot_logger_device_series(r, i);
        int rc = vqxs_device_add_var(device, vars, vqxs_device_var(device, slot++), valid, cell,
                                     var.c_str(), var.c_str(), VQXS_DEVICE_VAR_GROUP_DEFAULT,
                                     VQXS_DEVICE_VAR_POSITION_NONE, k->quantity, k->info);
        if (rc != 0) return rc;
    }
    return 0;
}

int depotdev_event_text(vqxs_device_t *device, vqxs_device_event_text_t *text) {
    if (text->buffer == nullptr || text->size <= 0) return VQXS_E_NOT_SUPPORTED;
    const int32_t id = text->event;
    if (id < DEPOT_DEV_ALARM_LOW || id > DEPOT_DEV_ALARMS) return VQXS_E_NOT_SUPPORTED;
    // Low and high alarms of an input give the same remainder, since the high numbers follow the
    // low ones after DEPOT_LOGGER_INPUTS places. Event 8 is the low alarm of input 7, counted from
    // 0.
    const unsigned input = unsigned(id - 1) % DEPOT_LOGGER_INPUTS;
    depotdev_state *st = depotdev_get(device);
    std::string name;
    if (st != nullptr) {
        depotdev_lock lock(device);
        const uint8_t *r = st->published.data();
        // The event carries the serial as a signed number, and casting it back restores serials
        // above 2147483647. Names are taken only when the published logger is the one the event
        // came from, otherwise another logger's names would appear in the text.
        if (depotdev_get32(r + DEPOT_D_SERIAL) == uint32_t(text->param)) {
            std::string sensor = depotdev_sensor_name(r, input / 6);
            if (sensor.empty()) sensor = "Rejestrator " + std::to_string(input / 6);
            std::string series = depot_logger_device_series(r, input);
            if (series.empty()) series = "wejście " + std::to_string(input + 1);
            name = sensor + " - " + series;
        }
    }
    if (name.empty()) name = "nr " + std::to_string(uint32_t(text->param)) + ", wejście " +
                             std::to_string(input + 1);
    std::snprintf(text->buffer, size_t(text->size), "%s: %s", name.c_str(),
                  id < DEPOT_DEV_ALARM_HIGH ? "próg dolny" : "próg górny");
    return 0;
}

// ---- device functions ----

// Function 2: the recorded data as the image of a database file (log_image.h), the series of
// the logger's enabled inputs.
int depotdev_memory(vqxs_device_t *device, vqxs_device_request_t *request) {
    auto *out = static_cast<pbuf_t *>(request->param4);
    depotdev_state *st = depotdev_get(device);
    if (out == nullptr || st == nullptr || device->config == nullptr) return VQXS_E_INTERNAL;
    std::vector<log_image_series_t> series;
    {
        // The lock covers only the building of the list. The paths are strings of their own, so
        // the image can be made from the cache without holding up the poll.
        depotdev_lock lock(device);
        const uint8_t *r = st->published.data();
        for (unsigned i = 0; i < DEPOT_LOGGER_INPUTS; ++i) {
            if (!depot_logger_device_input_on(r, i)) continue;
            series.push_back({depot_logger_device_series_path(r, vqxs_device_db_name(device), i),
                              logger_kind_of(r[DEPOT_D_KIND + i])->info});
        }
    }
    std::vector<uint8_t> bytes;
    int rc = log_image_make(device, "depot", series, &bytes, nullptr);
    if (rc == 0 && (pbuf_reset(out, uint32_t(bytes.size())) != 0 ||
                    pbuf_put_bytes(out, bytes.data(), uint32_t(bytes.size())) != 0))
        rc = vqxs_error_no_memory();
    return rc;
}

const vqxs_device_command_entry_t depotdev_commands[] = {
    {2, VQXS_RIGHT_READ | VQXS_RIGHT_OPERATE | VQXS_RIGHT_CONFIGURE, nullptr, nullptr, depotdev_memory, "Odczyt pamięci rejestracji",
     0},
    {-1, 0, nullptr, nullptr, nullptr, nullptr, 0},
};

// Can be called repeatedly and before any configuration: the pointer is cleared after the delete,
// and depotdev_get then answers null.
void depotdev_stop(vqxs_device_t *device) {
    auto *p = static_cast<depotdev_private_t *>(device->private_data);
    if (p == nullptr || p->state == nullptr) return;
    delete p->state;
    p->state = nullptr;
}

int depotdev_stop_query(vqxs_device_t *device) {
    depotdev_stop(device);
    return 0;
}

// The texts of the logger's own events.
int depotdev_query(vqxs_device_t *device, int32_t code, void *arg) {
    if (code != VQXS_QUERY_EVENT_TEXT) return VQXS_E_NOT_SUPPORTED;
    return depotdev_event_text(device, static_cast<vqxs_device_event_text_t *>(arg));
}

// data_size and the serializer must describe the same struct that depotdev_poll hands to
// vqxs_device_set_status. var_count is the upper bound of the slots, reached when all inputs are
// on.
const vqxs_device_class_ops_t depot_logger_device_class = {
    .keyword = "DEPOT-LOGGER",
    .driver = &dev_depot_logger_driver,
    .private_size = sizeof(depotdev_private_t),
    .data_size = sizeof(vqxc_depot_data_t),
    .data_serializer = vqxc_depot_data_serialize,
    .var_count = DEPOT_LOGGER_INPUTS,
    .configure = depotdev_config,
    .poll = depotdev_poll,
    .publish = depotdev_publish_vars,
    .stop = depotdev_stop_query,
    .functions = depotdev_commands,
    .query = depotdev_query,
};

} // namespace

// A kind that is not in the table counts as off even when the input is enabled. Code that has
// passed this test uses the result of logger_kind_of without checking it for null.
bool depot_logger_device_input_on(const uint8_t *record, unsigned input) {
    return input < DEPOT_LOGGER_INPUTS && logger_kind_of(record[DEPOT_D_KIND + input]) &&
           record[DEPOT_D_ENABLED + input] != 0;
}

std::string depot_logger_device_series(const uint8_t *record, unsigned input) {
    if (input >= DEPOT_LOGGER_INPUTS) return "";
    // The inputs of the sensor counted per kind group.
    return logger_kind_series(record + DEPOT_D_KIND, input / 6 * 6, 6, input);
}

// The writer of the logs and function 2 both build their table names here, so the two must stay in
// step. The sensor's name is part of the path, so records written after a renaming go to another
// series.
std::string depot_logger_device_series_path(const uint8_t *record, const char *db_name,
                                            unsigned input) {
    const std::string series = depot_logger_device_series(record, input);
    const std::string sensor = depotdev_sensor_name(record, input / 6);
    if (!sensor.empty()) {
        // The sensor's name made safe as every logger-named series is ("/" and control
        // characters would reach another table).
        char full[400];
        vqxc_radio_series_name("", "", sensor.c_str(), series.c_str(), full, sizeof full);
        return std::string(db_name) + (full + 1); // "/<name>/<series>", past the empty site
    }
    return std::string(db_name) + "/Rejestrator " + std::to_string(input / 6) + " - " + series;
}

std::bitset<DEPOT_DEV_ALARMS> depot_logger_device_alarms(const uint8_t *record) {
    std::bitset<DEPOT_DEV_ALARMS> bits;
    const uint8_t *report = record + DEPOT_D_REPORT;
    // Without a valid report the flags mean nothing, and the empty set makes the poll end the
    // alarms that were raised.
    if (!report[DEPOT_R_VALID]) return bits;
    for (unsigned i = 0; i < DEPOT_LOGGER_INPUTS; ++i) {
        if (!depot_logger_device_input_on(record, i)) continue;
        // The bit is the event number less one, matching depotdev_alarm_changes, which adds the
        // one back. The two flags are tested separately, so an input can have both alarms at once.
        if (report[DEPOT_R_FLAG_A + i]) bits.set(DEPOT_DEV_ALARM_LOW + i - 1);
        if (report[DEPOT_R_FLAG_B + i]) bits.set(DEPOT_DEV_ALARM_HIGH + i - 1);
    }
    return bits;
}

// The order of the tests matters: an unsupported feature level is reported whatever the age of the
// contact and even without a valid report. The answer 0 covers both an unknown logger and a lost
// link.
uint8_t depot_logger_device_link_state(const uint8_t *record, uint64_t age, uint32_t factor) {
    if (depotdev_get32(record + DEPOT_D_SERIAL) == 0) return 0;
    if (record[DEPOT_D_LEVEL_KNOWN] &&
        depotdev_get16(record + DEPOT_D_LEVEL) != depotdev_feature_level)
        return DEPOT_DEV_LINK_UNSUPPORTED;
    if (!record[DEPOT_D_REPORT + DEPOT_R_VALID] || age == UINT64_MAX) return 0;
    const uint32_t interval = depotdev_get16(record + DEPOT_D_REPORT + DEPOT_R_WORD108);
    if (factor == 0) factor = DEPOT_DEV_TIMEOUT_FACTOR;
    // A logger whose interval is not known yet counts as communicating for an hour.
    const uint64_t limit = interval != 0 ? uint64_t(interval) * factor : 3600u;
    return age <= limit ? DEPOT_DEV_LINK_COMMUNICATING : 0;
}

int depot_logger_device_query(vqxs_device_t *device, int32_t code, void *arg) {
    return vqxs_device_class_query(&depot_logger_device_class, device, code, arg);
}
