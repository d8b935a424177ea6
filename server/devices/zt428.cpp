// The ZT428 rain-gauge module class.
#include "devices/zt428.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/config.h"
#include "base/status.h"
#include "base/vqxs.h"
#include "common/cfg.h"
#include "common/sys/error.h"
#include "db/vqxdb.h"
#include "devices/device_class.h"
#include "devices/device_services.h"
#include "devices/device_status.h"
#include "devices/recorder_values.h"
#include "devices/time_source.h"
#include "devices/zt62x_controller.h"
#include "devices/ztmod_class.h"
#include "records/zt428_record.h"
#include "zt7e/zt428.h"

namespace {

// Keeps a rain sum that outlives the ZT428 module's own counter, and publishes and logs it. A poll
// identifies the module, handles its clock, reads the slots and adds the counter's growth to the
// sum under the device lock. Sum and counter are then saved in the nvs node of the module's serial
// number. The automatic log read comes last, because it works back from that sum and counter to
// give the module's stored records their values. Publishing and live logging use the record left
// by the poll.
constexpr uint32_t zt428dev_poll_ms = 10000;
constexpr int zt428dev_clock_tolerance_s = 30;
constexpr int zt428dev_default_cal = 1000;
constexpr uint64_t zt428dev_log_pause_s = 10; // between automatic log reads
constexpr const char zt428dev_rain_info[] =
    "s9.3|mm|88888.888|0|4|80000001|7fffffff|80000000|80000000|7";

// The record and its tail take up the first VQXS_ZT428_DATA_SIZE bytes, the current data; the
// fields after them are working state that is not shown. Sum, counter, serial and record are
// shared between the poll and the device functions, so they are touched under the device lock,
// which is released while a driver request runs.
struct zt428dev_private_t {
    zt428_data_t record;
    uint8_t rest[VQXS_ZT428_DATA_SIZE - sizeof(zt428_data_t)]; // the record's size in the table
    uint8_t address;
    uint32_t clock_tolerance;
    // The rain sum's state.
    uint8_t loaded;        // the nvs values of `serial` are read
    uint16_t serial;       // whose values are loaded
    uint32_t stored_sum;   // "rain_last_value" as stored
    uint32_t reset_time;   // "rain_last_reset_time"
    uint32_t calibration;  // "rain_cal"
    uint32_t last_counter; // "rain_last_counter": the module's counter at the last reading
    uint64_t last_log_read; // tick seconds of the last automatic log read (0: none yet)
    uint32_t seen;          // bit n: input n has had its sensor
    ztmod_alarm_bits_t missing; // the missing-sensor events raised
    uint8_t record_shown; // the current data were last shown with `record` (the poll's thread)
};

// The event code of an input is its own index, so input 1 gives 1, and the parameter is 0 for each
// input. Both are passed as callbacks to ztmod_class_alarm_events.
int32_t zt428dev_event(int input) { return input; }
int32_t zt428dev_param(int) { return 0; }

zt428dev_private_t *zt428dev(vqxs_device_t *device) {
    return static_cast<zt428dev_private_t *>(device->private_data);
}

// The node is named by serial number, for example zt428/1234, so each module keeps its own sum
// when modules are exchanged. The longest name, zt428/65535, fits the buffer.
std::string zt428dev_node(uint16_t serial) {
    char node[32];
    std::snprintf(node, sizeof node, "zt428/%u", unsigned(serial));
    return node;
}

// Writes the values that differ from what the nvs node holds.
void zt428dev_store(vqxs_device_t *device, uint16_t serial, const char *key, uint32_t value) {
    // Without a configuration nothing is saved, and the sum exists in the private data only.
    if (device->config == nullptr) return;
    const std::string node = zt428dev_node(serial);
    cfg_node_t *nvs = vqxs_config_lock_nvs(device->config);
    // The compare avoids rewriting a value that is already stored. A missing key reads as -1, so a
    // first value of 0 is still written.
    if (nvs != nullptr && cfg_get_int_at(nvs, node.c_str(), key, -1) != int(value))
        cfg_set_int_at(nvs, node.c_str(), key, int(value));
    vqxs_config_unlock_nvs(device->config);
}

// The nvs values of a module's serial number.
void zt428dev_load(vqxs_device_t *device, uint16_t serial, uint32_t *cal, uint32_t *sum,
                   uint32_t *reset, uint32_t *counter) {
    *cal = zt428dev_default_cal;
    *sum = 0;
    *reset = 0;
    *counter = 0;
    // The defaults set above stand when there is no configuration, and also when the nvs tree is
    // null.
    if (device->config == nullptr) return;
    const std::string node = zt428dev_node(serial);
    cfg_node_t *nvs = vqxs_config_lock_nvs(device->config);
    // The values are stored as int and cast back: a sum of 4000000000 is kept as -294967296 and
    // comes back as 4000000000.
    if (nvs != nullptr) {
        *cal = uint32_t(cfg_get_int_at(nvs, node.c_str(), "rain_cal", zt428dev_default_cal));
        *sum = uint32_t(cfg_get_int_at(nvs, node.c_str(), "rain_last_value", 0));
        *reset = uint32_t(cfg_get_int_at(nvs, node.c_str(), "rain_last_reset_time", 0));
        *counter = uint32_t(cfg_get_int_at(nvs, node.c_str(), "rain_last_counter", 0));
    }
    vqxs_config_unlock_nvs(device->config);
}

// The sum for a module counter (the device lock held): what the module counted since the last
// reading added to the sum; a counter below the last one began again from 0 (the module lost
// power), so all of it is new.
uint32_t zt428dev_sum(zt428dev_private_t *p, uint32_t counter) {
    // With last_counter 300, a counter of 320 adds 20, while a counter of 5 adds 5. stored_sum is
    // not changed here, so the caller can still compare the old sum with the new one and must
    // store the result itself.
    const uint32_t delta = counter >= p->last_counter ? counter - p->last_counter : counter;
    p->last_counter = counter;
    return p->stored_sum + delta;
}

// The module's identification into r, with the nvs values of a serial number not loaded yet;
// *tolerance the clock tolerance.
int zt428dev_identify(vqxs_device_t *device, const vqxs_device_request_t &base, zt428_data_t *r,
                      uint32_t *tolerance) {
    zt428dev_private_t *p = zt428dev(device);
    zt428_info_t info{};
    int rc = vqxs_device_call_on<zt428_info_request>(device, base, &info);
    if (rc != 0) return rc;
    r->version_major = info.major;
    r->version_minor = info.minor;
    r->fw_day = info.day;
    r->fw_month = info.month;
    r->fw_year = info.year;
    r->serial = info.serial;
    bool fresh;
    {
        zt62x::device_hold hold(device);
        // The nvs values are loaded once per serial number. A different serial means another
        // module, whose own sum and counter must replace the ones in memory.
        fresh = !p->loaded || p->serial != info.serial;
        *tolerance = p->clock_tolerance;
    }
    if (!fresh) return 0;
    uint32_t cal, sum, reset, counter;
    zt428dev_load(device, info.serial, &cal, &sum, &reset, &counter);
    // The stored calibration is sent before the state is marked as loaded. If this request fails,
    // loaded and serial stay as they were, so the next poll repeats the whole step.
    rc = vqxs_device_call_on<zt428_set_factor_request>(device, base, &cal);
    if (rc != 0) return rc;
    // The new module's values go in under one hold, so a reader never pairs the old sum with the
    // new counter.
    zt62x::device_hold hold(device);
    p->loaded = 1;
    p->serial = info.serial;
    p->calibration = cal;
    p->stored_sum = sum;
    p->reset_time = reset;
    p->last_counter = counter;
    return 0;
}

// Has the same name and info as the live log's series, so both sources describe their values
// alike. The recorder values hold a pointer to this object, which therefore has to outlive them.
const recorder::series zt428dev_rain_series{"rain", zt428dev_rain_info};

// The module's log into the data cache: each record's rain sum is the sum published now less
// what the module counted after the record (a record whose counter is above the current one
// was counted before a power loss and cannot be placed: it gives no value). Only records after
// the last stored time are written; the module is told the records were taken (request 17)
// only when they were stored, else they stay in it.
int zt428dev_read_log(vqxs_device_t *device, const vqxs_device_request_t &base) {
    // A poll and function 12 can both come here, and the lock keeps them from reading the log at
    // the same time. If it is not obtained there is nothing to release; after this point each
    // return must unlock.
    int rc = vqxs_device_log_read_lock(device);
    if (rc != 0) return rc;
    zt428_log_t log{};
    rc = vqxs_device_call_on<zt428_get_log_request>(device, base, &log);
    if (rc != 0) {
        vqxs_device_log_read_unlock(device);
        return rc;
    }
    uint32_t sum, counter;
    {
        // Sum and counter must be copied together. If a poll came between two separate reads, the
        // values computed below would be off by that poll's rain.
        zt62x::device_hold hold(device);
        sum = zt428dev(device)->stored_sum;
        counter = zt428dev(device)->last_counter;
    }
    std::vector<recorder::value> values;
    for (uint16_t k = 0; k < log.count; ++k) {
        const zt428_log_record_t &r = log.records[k];
        if (r.slots[0].state != ZT428_SLOT_COUNTER) continue;
        const uint32_t c = r.slots[0].rain.counter;
        // The second test protects the unsigned subtraction: with sum 100 and counter 500, a
        // record at 350 lies 150 back, before the sum began, and would wrap. With sum 5000 and
        // counter 300, a record at 250 gives 4950.
        if (c > counter || counter - c > sum) continue;
        values.push_back({r.time, &zt428dev_rain_series, int32_t(sum - (counter - c))});
    }
    rc = recorder::store(device, values);
    // The free request is sent after a failed store too, carrying 0. A store error takes
    // precedence over an error of the free request in the result.
    uint8_t stored = rc == 0 ? 1 : 0;
    const int free_rc = vqxs_device_call_on<zt428_free_log_request>(device, base, &stored, &log);
    vqxs_device_log_read_unlock(device);
    return rc != 0 ? rc : free_rc;
}

int zt428dev_poll(vqxs_device_t *device, vqxs_device_poll_t *poll, bool *read) {
    poll->interval_ms = device->poll_period != 0 ? device->poll_period : zt428dev_poll_ms;
    zt428dev_private_t *p = zt428dev(device);
    zt428_data_t r{};
    r.log_read_progress = VQXS_ZT428_NO_PROGRESS;
    uint32_t tolerance = 0;
    int rc = zt428dev_identify(device, poll->request, &r, &tolerance);
    uint32_t clock = 0;
    // The requests are chained on rc: the first failure skips the others and ends in poll_failure,
    // before this poll's count is added or the record is replaced.
    if (rc == 0)
        rc = vqxs_device_call_on<zt428_get_time_request>(device, poll->request, &clock);
    if (rc == 0) {
        const int8_t source = zt62x::effective_auto_sync_clock(device);
        // Source 0 means no synchronisation. The time source is given the module's clock and the
        // tolerance, and an answer of -1 leaves the clock as it is.
        const int64_t sync =
            source != 0 ? vqxs_time_get_for_sync(source, clock, int32_t(tolerance), device) : -1;
        if (sync != -1) {
            uint32_t when = uint32_t(sync);
            rc = vqxs_device_call_on<zt428_set_time_request>(device, poll->request, &when);
            // The record then shows the time just set, not the one read before.
            if (rc == 0) clock = when;
        }
    }
    zt428_slot_t slots[ZT428_CHANNELS]{};
    if (rc == 0)
        rc = vqxs_device_call_on<zt428_get_data_request>(device, poll->request, &slots);
    if (rc != 0) return zt62x::poll_failure(device, rc);
    r.device_time = int32_t(clock);
    bool changed = false, unchanged;
    uint16_t serial;
    uint32_t sum = 0, counter = 0, missing = 0;
    {
        // The requests are done by now, so sum, counter and record can change under one hold and
        // belong to the same poll.
        zt62x::device_hold hold(device);
        // Bit i is set for a slot in any state but ZT428_SLOT_NONE, so a mask of 1 means that
        // input 0 alone has a sensor.
        uint32_t present = 0;
        for (int i = 0; i < VQXS_ZT428_INPUTS; ++i)
            if (slots[i].state != ZT428_SLOT_NONE) present |= 1u << i;
        missing = ztmod_class_missing_sensors(&p->seen, present, VQXS_ZT428_INPUTS);
        r.address = p->address;
        serial = p->serial;
        for (int i = 0; i < VQXS_ZT428_INPUTS; ++i) {
            zt428_input_t &in = r.input[i];
            if (slots[i].state == ZT428_SLOT_COUNTER) {
                in.type = VQXS_ZT428_INPUT_RAIN;
                counter = slots[i].rain.counter;
                // Kept aside because zt428dev_sum overwrites last_counter.
                const uint32_t before = p->last_counter;
                sum = zt428dev_sum(p, counter);
                in.rain.rain_sum = sum;
                in.rain.rain_reset_time = p->reset_time;
                // The counter can change while the sum does not: falling from 300 to 0 adds
                // nothing. It must be saved all the same, or after a server restart a counter of
                // 310 would add 10 instead of 310.
                changed = sum != p->stored_sum || counter != before;
                p->stored_sum = sum;
            } else if (slots[i].state == ZT428_SLOT_READING) {
                in.type = VQXS_ZT428_INPUT_K480;
                in.reading = slots[i].reading;
            }
        }
        // The record is shown again only when it is not the one shown last with its snapshot.
        unchanged = p->record_shown &&
                    vqxs::device::from_view(device)->snapshot()->length > 0 &&
                    std::memcmp(&p->record, &r, sizeof r) == 0;
        // The compared record includes the module's clock, so an advanced clock counts as a change
        // even when no rain fell.
        if (!unchanged) std::memcpy(&p->record, &r, sizeof r);
    }
    // Saved after the hold has ended, so the nvs lock is not taken inside the device lock. A poll
    // with the same sum and counter saves nothing.
    if (changed) {
        zt428dev_store(device, serial, "rain_last_value", sum);
        zt428dev_store(device, serial, "rain_last_counter", counter);
    }
    vqxs_device_set_comm_time(device, 0, false);
    *read = true;
    if (unchanged) {
        rc = vqxs_device_set_status(device, VQXS_DEVICE_STATUS_OK, nullptr);
    } else {
        zt428dev_private_t shown{};
        shown.record = r;
        rc = vqxs_device_set_status(device, VQXS_DEVICE_STATUS_OK, &shown);
    }
    p->record_shown = 1;
    ztmod_class_alarm_events(device, &p->missing, missing, VQXS_ZT428_INPUTS, zt428dev_event,
                             zt428dev_param);
    // The automatic log read, at most every 10 s, after the sum of this poll is known.
    bool due = false;
    if (zt62x::effective_auto_log_read(device) != 0) {
        zt62x::device_hold hold(device);
        const uint64_t now = sys_tick_sec();
        due = p->last_log_read == 0 || now - p->last_log_read >= zt428dev_log_pause_s;
        // 0 stands for no read yet, so a tick of 0 is noted as 1. The time is set before the read
        // starts, so a failed read also waits out the pause.
        if (due) p->last_log_read = std::max<uint64_t>(now, 1);
    }
    if (due) {
        const int log_rc = zt428dev_read_log(device, poll->request);
        // VQXS_E_LOCKED means the log is already being read, which deserves no warning. A failed
        // log read does not fail the poll: the result stays that of the status update.
        if (log_rc != 0 && log_rc != VQXS_E_LOCKED)
            vqxs_log(SYS_LOG_WARNING, "ZT428 <%s> log read failed: 0x%x", device->name,
                     unsigned(log_rc));
    }
    return rc;
}

// ---- values ----

bool zt428dev_rain(vqxs_device_t *device, int32_t *sum) {
    // Takes the first rain input. When there is none, or the status is not OK, *sum is left
    // untouched, which is why both callers preset it to 0.
    zt62x::device_hold hold(device);
    const zt428_data_t &r = zt428dev(device)->record;
    if (device->status != VQXS_DEVICE_STATUS_OK) return false;
    for (const zt428_input_t &in : r.input) {
        if (in.type != VQXS_ZT428_INPUT_RAIN) continue;
        *sum = int32_t(in.rain.rain_sum);
        return true;
    }
    return false;
}

int zt428dev_publish(vqxs_device_t *device, vqxs_vars_t *vars) {
    int32_t sum = 0;
    const bool valid = zt428dev_rain(device, &sum);
    const char *const names[] = {"rain"};
    const char *const infos[] = {zt428dev_rain_info};
    return zt62x::publish_vars(device, vars, valid, names, infos, &sum, 1);
}

struct zt428dev_log_job {
    int32_t sum;
    uint32_t time;
};

// The time is handed back only after the write succeeded.
int zt428dev_log_writer(vqxs_device_t *device, vqxdb_t *db, void *user, uint32_t *time) {
    const auto *job = static_cast<const zt428dev_log_job *>(user);
    int rc = zt62x::write_series(device, db, job->time, "rain", zt428dev_rain_info, job->sum);
    if (rc != 0)
        return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_WRITE_DATA_FILE, rc,
                                  "cannot write cache data file");
    *time = job->time;
    return 0;
}

int zt428dev_log(vqxs_device_t *device, uint32_t time) {
    zt428dev_log_job job{0, time};
    // Without a valid sum nothing is logged, and that is not an error.
    if (!zt428dev_rain(device, &job.sum)) return 0;
    uint32_t t = time;
    return vqxs_device_write_log_data(device, zt428dev_log_writer, &job, &t, true, nullptr);
}

int zt428dev_configure(vqxs_device_t *device, vqxs_device_config_t *config) {
    device->data_version = VQXS_ZT428_RECORD_VERSION;
    const int address = cfg_get_int_at(config->tree, config->section, "address", 0);
    const int tolerance = cfg_get_int_at(config->tree, config->section, "clock_sync_diff",
                                         zt428dev_clock_tolerance_s);
    {
        // Set before the device is opened, so that a poll that follows finds the address and the
        // tolerance in place.
        zt62x::device_hold hold(device);
        zt428dev_private_t *p = zt428dev(device);
        p->address = uint8_t(address);
        // A negative clock_sync_diff counts as 0.
        p->clock_tolerance = uint32_t(std::max(tolerance, 0));
        p->record.log_read_progress = VQXS_ZT428_NO_PROGRESS;
    }
    // The driver gets the low byte, the same value that the private data keep: a configured 257
    // gives 1 in both.
    const uint32_t word = uint32_t(address & 0xFF);
    return vqxs_device_open(device, &word);
}

// ---- device functions ----

template <class K>
int zt428dev_get(vqxs_device_t *device, zt428_value_t &out, vqxs_device_request_t *request) {
    // The request type K fixes the width of the answer, so one template serves byte, word and
    // dword requests. out is filled on success only.
    typename K::out::type value{};
    int rc = vqxs_device_call_on<K>(device, *request, &value);
    if (rc == 0) out.value = value;
    return rc;
}

// Converts the value to the request's own input type and keeps no copy. After a new serial number
// is written, the next poll finds it not loaded and takes that serial's nvs values in place of the
// old ones.
template <class K>
int zt428dev_set(vqxs_device_t *device, const zt428_value_t &in, vqxs_device_request_t *request) {
    auto value = typename K::in::type(in.value);
    return vqxs_device_call_on<K>(device, *request, &value);
}

int zt428dev_set_factor(vqxs_device_t *device, const zt428_value_t &in,
                        vqxs_device_request_t *request) {
    // A calibration of 0 is refused before anything is sent to the module or stored.
    if (in.value == 0) {
        return vqxs_error_set_sys(SYS_LOG_WARNING, VQXS_E_VQXC_DATA, SYS_ERROR_INVALID_PARAMETER,
                                  "ZT428 (%s): rain-gauge calibration 0", device->name);
    }
    int rc = zt428dev_set<zt428_set_factor_request>(device, in, request);
    if (rc != 0) return rc;
    uint16_t serial;
    {
        // The calibration is changed here and in nvs only after the module took it. The nvs value
        // is the one zt428dev_identify sends when it next loads this serial.
        zt62x::device_hold hold(device);
        zt428dev(device)->calibration = in.value;
        serial = zt428dev(device)->serial;
    }
    zt428dev_store(device, serial, "rain_cal", in.value);
    return 0;
}

int zt428dev_reset_rain(vqxs_device_t *device, vqxs_device_request_t *request) {
    // The module is reset first: if that fails, the sum and the stored values stay as they were
    // and still match its counter.
    int rc = vqxs_device_call_on<zt428_reset_rain_request>(device, *request);
    if (rc != 0) return rc;
    const uint32_t now = vqxs_time_now();
    uint16_t serial;
    {
        zt62x::device_hold hold(device);
        zt428dev_private_t *p = zt428dev(device);
        // last_counter restarts together with the module's counter. Left at 300, a later count of
        // 310 would add 10 instead of 310.
        p->last_counter = 0;
        p->stored_sum = 0;
        p->reset_time = now;
        serial = p->serial;
    }
    // Sum, counter and reset time are all saved, so a server restart does not bring back the old
    // sum.
    zt428dev_store(device, serial, "rain_last_value", 0);
    zt428dev_store(device, serial, "rain_last_counter", 0);
    zt428dev_store(device, serial, "rain_last_reset_time", now);
    return 0;
}

// Function 12: the module's log into the data cache now (no answer).
int zt428dev_log_read(vqxs_device_t *device, vqxs_device_request_t *request) {
    return zt428dev_read_log(device, *request);
}

// Nothing is read into the data cache first, so records not yet taken are lost. The rain sum is
// not affected.
int zt428dev_clear(vqxs_device_t *device, vqxs_device_request_t *request) {
    return vqxs_device_call_on<zt428_clear_log_request>(device, *request);
}

int zt428dev_address(vqxs_device_t *device, const zt428_address_t &in,
                     vqxs_device_request_t *request) {
    uint8_t address = in.address;
    int rc = vqxs_device_call_on<zt428_set_address_request>(device, *request, &address);
    // Without update_config only the module is told: the configuration and the private address
    // keep the old value.
    if (rc != 0 || !in.update_config) return rc;
    if (device->config != nullptr) {
        cfg_node_t *tree = vqxs_config_lock(device->config);
        rc = cfg_set_int_at(tree, device->section, "address", int(address));
        vqxs_config_unlock(device->config);
        if (rc != 0)
            return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_CONFIG_INVALID, rc,
                                      "ZT428 (%s): cannot write the address", device->name);
    }
    {
        // The shown record gets the new address at the next poll, which copies it from here.
        zt62x::device_hold hold(device);
        zt428dev(device)->address = address;
    }
    // The text is added only when the caller passed a user event in param5.
    auto *event = static_cast<vqxs_device_user_event_t *>(request->param5);
    if (event != nullptr)
        vqxdb_text_list_printf(&event->list, "Zapis konfiguracji ZT-428, adres: %d", int(address));
    return 0;
}

using zt428dev_byte = vqxs_record<zt428_value_t, vqxs_zt428_byte_serialize>;
using zt428dev_word = vqxs_record<zt428_value_t, vqxs_zt428_word_serialize>;
using zt428dev_dword = vqxs_record<zt428_value_t, vqxs_zt428_dword_serialize>;
using zt428dev_addr = vqxs_record<zt428_address_t, vqxs_zt428_address_serialize>;

// Any one of the four rights is enough for these functions, while the write set below asks for
// configure or admin.
constexpr uint8_t zt428dev_read_rights =
    VQXS_RIGHT_READ | VQXS_RIGHT_OPERATE | VQXS_RIGHT_CONFIGURE | VQXS_RIGHT_ADMIN;
constexpr uint8_t zt428dev_write_rights = VQXS_RIGHT_CONFIGURE | VQXS_RIGHT_ADMIN;
// A number of its own instead of a ZT428_REQ_ constant: besides sending the request, the handler
// can change the configuration.
constexpr int32_t zt428dev_fn_address = 1000;

// The record types of an entry fix how its input and output are packed. Serial, time and period
// use the plain templates; factor, rain reset and address have their own handlers because they
// also change private or stored values. The entry with -1 ends the table.
const vqxs_device_command_entry_t zt428dev_functions[] = {
    vqxs_device_function<vqxs_no_record, zt428dev_byte,
                         zt428dev_get<zt428_get_address_request>>(
        ZT428_REQ_GET_ADDRESS, zt428dev_read_rights, "Odczyt adresu", 1),
    vqxs_device_function<zt428dev_addr, vqxs_no_record, zt428dev_address>(
        zt428dev_fn_address, zt428dev_write_rights, "Zapis adresu"),
    vqxs_device_function<vqxs_no_record, zt428dev_word,
                         zt428dev_get<zt428_get_serial_request>>(
        ZT428_REQ_GET_SERIAL, zt428dev_read_rights, "Odczyt numeru seryjnego", 1),
    vqxs_device_function<zt428dev_word, vqxs_no_record,
                         zt428dev_set<zt428_set_serial_request>>(
        ZT428_REQ_SET_SERIAL, zt428dev_write_rights, "Zapis numeru seryjnego"),
    vqxs_device_function<zt428dev_dword, vqxs_no_record,
                         zt428dev_set<zt428_set_time_request>>(
        ZT428_REQ_SET_TIME, zt428dev_write_rights, "Ustawienie zegara"),
    vqxs_device_function<vqxs_no_record, zt428dev_word,
                         zt428dev_get<zt428_get_period_request>>(
        ZT428_REQ_GET_PERIOD, zt428dev_read_rights, "Odczyt okresu rejestracji", 1),
    vqxs_device_function<zt428dev_word, vqxs_no_record,
                         zt428dev_set<zt428_set_period_request>>(
        ZT428_REQ_SET_PERIOD, zt428dev_write_rights, "Zapis okresu rejestracji"),
    vqxs_device_function<vqxs_no_record, vqxs_no_record, zt428dev_reset_rain>(
        ZT428_REQ_RESET_RAIN, zt428dev_write_rights, "Zerowanie licznika opadu"),
    vqxs_device_function<vqxs_no_record, zt428dev_dword,
                         zt428dev_get<zt428_get_factor_request>>(
        ZT428_REQ_GET_FACTOR, zt428dev_read_rights, "Odczyt współczynnika deszczomierza", 1),
    vqxs_device_function<zt428dev_dword, vqxs_no_record, zt428dev_set_factor>(
        ZT428_REQ_SET_FACTOR, zt428dev_write_rights, "Zapis współczynnika deszczomierza"),
    vqxs_device_function<vqxs_no_record, vqxs_no_record, zt428dev_log_read>(
        ZT428_REQ_GET_LOG, zt428dev_read_rights, "Odczyt pamięci rejestracji"),
    vqxs_device_function<vqxs_no_record, vqxs_no_record, zt428dev_clear>(
        ZT428_REQ_CLEAR_LOG, zt428dev_write_rights, "Kasowanie pamięci rejestracji"),
    {-1, 0, nullptr, nullptr, nullptr, nullptr, 0},
};

// private_size covers the working state too, while data_size stops at the end of the record's
// tail. var_count must match the single value that zt428dev_publish passes on.
const vqxs_device_class_ops_t zt428_device_class = {
    .keyword = "ZT428",
    .driver = &dev_zt428_driver,
    .private_size = sizeof(zt428dev_private_t),
    .data_size = VQXS_ZT428_DATA_SIZE,
    .data_serializer = vqxs_zt428_data_serialize,
    .data_flat = true,
    .input_count = VQXS_ZT428_INPUTS,
    .var_count = 1,
    .configure = zt428dev_configure,
    .poll = zt428dev_poll,
    .log = zt428dev_log,
    .publish = zt428dev_publish,
    .functions = zt428dev_functions,
};

} // namespace

// Hands each query code to the shared class code together with this class's table.
int zt428_device_query(vqxs_device_t *device, int32_t code, void *arg) {
    return vqxs_device_class_query(&zt428_device_class, device, code, arg);
}
