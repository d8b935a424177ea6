// The switched measurement's device class.
#include "devices/cumulative.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/status.h"
#include "common/byteorder.h"
#include "common/cfg.h"
#include "common/sys/time.h"
#include "db/buffered.h"
#include "db/infostr.h"
#include "devices/device_class.h"
#include "devices/device_manager.h"
#include "devices/device_services.h"
#include "devices/device_status.h"
#include "devices/time_source.h"
#include "records/cumulative_record.h"

namespace {

// One finder serves the whole class; the atomic lets it be replaced while a poll loads it. A
// switch that was already found stays in its device's private record, so a new finder matters to a
// device that has none yet or is configured again.
std::atomic<cumulative_switch_finder_t> g_cumdev_finder{nullptr};

vqxs_device_t *cumdev_find_switch(vqxs_device_t *device, const char *name) {
    cumulative_switch_finder_t find = g_cumdev_finder.load();
    if (find != nullptr) return find(device, name);
    return vqxs_device_find_by_name(vqxs_device_get_manager(device), name);
}

// cumdev_config zeroes all of this, so a new configuration starts at input 0 with empty slots and
// looks the switch up again. The poll changes the working copy without a lock; the published copy
// is written and read under the device lock.
struct cumdev_private_t {
    vqxc_cumulative_data_t published; // the slots the variables and clients see
    vqxc_cumulative_data_t work;      // the poll's working copy
    vqxs_device_t *switcher;          // found by name, then kept
    uint32_t last_switch;             // monotonic s
    char switch_name[256];
    char var_name[256];
};

cumdev_private_t *cumdev(vqxs_device_t *device) {
    return static_cast<cumdev_private_t *>(device->private_data);
}

uint32_t cumdev_now_s() {
    return uint32_t(sys_tick_sec());
}

int cumdev_config(vqxs_device_t *device, vqxs_device_config_t *config) {
    cumdev_private_t *p = cumdev(device);
    if (p == nullptr) return VQXS_E_INTERNAL;
    device->data_version = VQXC_CUMULATIVE_RECORD_VERSION;
    const char *sw = cfg_get_value_at(config->tree, config->section, "cumulative_switch_name");
    const char *var = cfg_get_value_at(config->tree, config->section, "cumulative_var_name");
    uint8_t count = cumulative_input_count(cfg_get_int_at(
        config->tree, config->section, "cumulative_input_count", CUMULATIVE_DEFAULT_INPUTS));
    // The wait is kept in an int16_t, hence the clamp to 0..32767 s: a configured 40000 becomes
    // 32767 and -5 becomes 0.
    int switch_time = cfg_get_int_at(config->tree, config->section, "cumulative_switch_time",
                                     CUMULATIVE_DEFAULT_SWITCH_S);
    if (switch_time < 0) switch_time = 0;
    if (switch_time > 0x7FFF) switch_time = 0x7FFF;
    vqxs_device_lock(device);
    std::memset(p, 0, sizeof *p);
    std::snprintf(p->switch_name, sizeof p->switch_name, "%s", sw != nullptr ? sw : "");
    std::snprintf(p->var_name, sizeof p->var_name, "%s", var != nullptr ? var : "");
    p->work.input_count = count;
    p->work.slot_count = count;
    p->work.switch_time = int16_t(switch_time);
    // The counts and the switch time are visible at once, but the info strings are still empty, so
    // cumdev_vars publishes nothing until the measuring variable has been seen.
    p->published = p->work;
    // The first input also waits the full switch time, counted from the configuration.
    p->last_switch = cumdev_now_s();
    vqxs_device_unlock(device);
    vqxs_log(5, "create cumulative: device switch: %s", p->switch_name);
    vqxs_log(5, "create cumulative: device var: %s", p->var_name);
    return 0;
}

// Selects `input` on the switching device; the input it reports, or -1 after logging a failure.
int cumdev_select(vqxs_device_t *switcher, uint8_t input, uint8_t count) {
    vqxs_device_set_input_t set{input, 0, count};
    int rc = vqxs_device_query(switcher, VQXS_QUERY_SET_INPUT, &set);
    if (rc != 0) {
        vqxs_log(4, "cumulative: device set input error: %d", int(input));
        return -1;
    }
    return set.switched;
}

struct cumdev_log_job {
    std::vector<std::pair<std::string, vqxc_cumulative_slot_t>> rows; // series name, slot
    uint32_t time;
};

// Writes one record per row, all with the job's time: bytes 0-3 time, 4-7 value, 8 status. The
// first failure ends the run, and the time is handed back only after every row is written.
int cumdev_log_writer(vqxs_device_t *, vqxdb_t *db, void *user, uint32_t *time) {
    auto *job = static_cast<cumdev_log_job *>(user);
    for (const auto &[name, slot] : job->rows) {
        uint8_t record[VQXDB_DATA_RECORD_SIZE];
        vqx::put_le32(record, job->time);
        if (slot.valid) {
            vqx::put_le32(record + 4, slot.value);
        } else {
            // An invalid reading is logged as the info string's invalid marker, never the
            // value the slot held before.
            vqxdb_info_t info{};
            // An info string that cannot be parsed gives four zero bytes as the marker instead of
            // undefined ones.
            if (vqxdb_info_parse(&info, slot.info) != 0) std::memset(&info, 0, sizeof info);
            std::memcpy(record + 4, info.invalid, 4);
        }
        record[8] = slot.status;
        int rc = vqxs_device_data_write(db, name.c_str(), slot.info, record);
        if (rc != 0) return rc;
    }
    *time = job->time;
    return 0;
}

// Each slot that has an info string is logged at each due time, not just the one measured last, so
// a slot's reading is repeated until its turn comes round again.
void cumdev_log(vqxs_device_t *device, const vqxc_cumulative_data_t &work) {
    int64_t due = vqxs_device_log_due(device);
    if (due < 0) return;
    cumdev_log_job job;
    job.time = uint32_t(due);
    for (uint16_t i = 0; i < work.slot_count; ++i) {
        if (work.slots[i].info[0] == '\0') continue;
        std::string name = std::string(device->db_name) + "/" + vqxs_device_input_name(device, i);
        job.rows.emplace_back(std::move(name), work.slots[i]);
    }
    uint32_t t = job.time;
    if (!job.rows.empty()) vqxs_device_write_log_data(device, cumdev_log_writer, &job, &t, true, nullptr);
}

// Runs one step of the cycle on the working copy: fill in missing info, find the switch, correct
// its input, take a reading when it is due, log, then publish. The device lock is held just for
// the copy at the end.
int cumdev_poll(vqxs_device_t *device, vqxs_device_poll_t *poll, bool *) {
    cumdev_private_t *p = cumdev(device);
    if (p == nullptr) return VQXS_E_INTERNAL;
    poll->interval_ms = device->poll_period != 0 ? device->poll_period : 1000;
    // The working copy is the poll's own: only the published record is shared.
    vqxc_cumulative_data_t &w = p->work;
    const uint8_t count = w.input_count;

    // The info string and value size of the measuring variable, once it exists.
    bool info_missing = false;
    for (uint16_t i = 0; i < w.slot_count; ++i)
        if (w.slots[i].info[0] == '\0') info_missing = true;
    // One empty slot is enough to refill them all. A variable that does not exist yet, or has an
    // empty info string, is tried again at the next poll.
    if (info_missing) {
        vqxs_device_var_reading_t r{};
        if (vqxs_device_read_var(p->var_name, &r) == 0)
            for (uint16_t i = 0; i < w.slot_count; ++i) {
                std::snprintf(w.slots[i].info, sizeof w.slots[i].info, "%s", r.info);
                // The slot holds its value in 32 bits, so larger sizes are cut to 4.
                w.slots[i].value_size = uint8_t(r.value_size > 4 ? 4 : r.value_size);
            }
    }

    // The lookup is repeated at each poll until it succeeds; after that the pointer is reused.
    if (p->switcher == nullptr && p->switch_name[0] != '\0')
        p->switcher = cumdev_find_switch(device, p->switch_name);

    const uint32_t now = cumdev_now_s();
    if (p->switcher == nullptr || p->switcher->status != VQXS_DEVICE_STATUS_OK) {
        w.unavailable = 1;
    } else {
        w.unavailable = 0;
        vqxs_device_get_input_t get{count, 0, 0};
        // A failed query is no sign of a wrong input, so the cycle goes on. A wrong input is
        // selected again and the wait starts over, since a reading must come from an input that
        // was on for the whole switch time.
        if (vqxs_device_query(p->switcher, VQXS_QUERY_GET_INPUT, &get) == 0 &&
            (get.on != w.current_input || get.valid != 1)) {
            cumdev_select(p->switcher, w.current_input, count);
            p->last_switch = now;
        }
        // Unsigned subtraction keeps the difference right even when the seconds counter wraps.
        const uint32_t since = now - p->last_switch;
        if (since >= uint32_t(w.switch_time)) {
            vqxs_device_var_reading_t r{};
            bool found = vqxs_device_read_var(p->var_name, &r) == 0;
            bool valid = found && r.valid != 0;
            // With a switch time of 120 s a valid reading is taken from 120 s on; from 135 s on
            // the slot is filled in any case and marked invalid, so a dead input cannot stop the
            // cycle.
            if (valid || since >= uint32_t(w.switch_time) + CUMULATIVE_SETTLE_EXTRA_S) {
                vqxc_cumulative_slot_t &s = w.slots[w.current_input];
                s.time = vqxs_time_now();
                // When the variable is missing, the zeroed reading gives value 0 and status 0 with
                // valid 0.
                s.value = vqx::get_le32(r.value);
                s.valid = valid ? 1 : 0;
                s.status = r.value[4];
                if (found && std::strncmp(s.info, r.info, sizeof s.info) != 0) {
                    std::snprintf(s.info, sizeof s.info, "%s", r.info);
                    s.value_size = uint8_t(r.value_size > 4 ? 4 : r.value_size);
                }
                // With 8 inputs, 6 is followed by 7 and 7 by 0; a single input follows itself.
                uint8_t next = uint8_t(w.current_input + 1 >= count ? 0 : w.current_input + 1);
                int switched = cumdev_select(p->switcher, next, count);
                // After a failed selection the input and the timer stay as they are, so the next
                // poll reads the same input again and repeats the selection.
                if (switched >= 0) {
                    // A reported input outside the slots is taken as the first.
                    w.current_input = uint8_t(switched < count ? switched : 0);
                    p->last_switch = now;
                }
            }
        }
    }
    // Computed again because a selection above may have restarted the timer; with 120 s the
    // countdown then shows 120.
    const uint32_t since = now - p->last_switch;
    w.seconds_left = since < uint32_t(w.switch_time) ? int16_t(uint32_t(w.switch_time) - since) : 0;
    cumdev_log(device, w);

    vqxc_cumulative_data_t record;
    vqxs_device_lock(device);
    p->published = w;
    record = p->published;
    vqxs_device_unlock(device);
    // The status is OK once a switch has been found, even if that switch is not working; the
    // record's unavailable flag tells the two apart.
    return vqxs_device_set_status(device,
                                  p->switcher != nullptr ? VQXS_DEVICE_STATUS_OK
                                                         : VQXS_DEVICE_STATUS_USB_MISSING,
                                  &record);
}

// Works on a copy so that the device lock is not held while variables are added. The slot number
// picks both the variable and its input name, and a slot without an info string is left out.
int cumdev_vars(vqxs_device_t *device, vqxs_vars_t *vars) {
    cumdev_private_t *p = cumdev(device);
    if (p == nullptr) return 0;
    vqxc_cumulative_data_t record;
    vqxs_device_lock(device);
    record = p->published;
    vqxs_device_unlock(device);
    for (uint16_t i = 0; i < record.slot_count; ++i) {
        const vqxc_cumulative_slot_t &s = record.slots[i];
        if (s.info[0] == '\0') continue;
        uint8_t cell[5];
        vqx::put_le32(cell, s.value);
        cell[4] = s.status;
        const char *name = vqxs_device_input_name(device, i);
        int rc = vqxs_device_add_var(device, vars, vqxs_device_var(device, i), s.valid != 0, cell,
                                     name, name, VQXS_DEVICE_VAR_GROUP_DEFAULT,
                                     VQXS_DEVICE_VAR_POSITION_NONE, 0, s.info);
        if (rc != 0) return rc;
    }
    return 0;
}

// No driver: the class switches another device's inputs and reads a variable. Its functions
// are the built-in ones.
const vqxs_device_class_ops_t cumulative_device_class = {
    .keyword = "CUMULATIVE",
    .private_size = sizeof(cumdev_private_t),
    .data_size = sizeof(vqxc_cumulative_data_t),
    .data_serializer = vqxc_cumulative_data_serialize,
    .input_count = VQXC_CUMULATIVE_MAX_INPUTS,
    .var_count = VQXC_CUMULATIVE_MAX_INPUTS,
    .configure = cumdev_config,
    .poll = cumdev_poll,
    .publish = cumdev_vars,
};

} // namespace

void cumulative_set_switch_finder(cumulative_switch_finder_t find) {
    g_cumdev_finder.store(find);
}

uint8_t cumulative_input_count(int configured) {
    // The result is at least 1, which the wrap to the first input in cumdev_poll relies on: 64
    // stays 64, while 65 and -1 give 1.
    return configured <= 0 || configured > VQXC_CUMULATIVE_MAX_INPUTS ? 1 : uint8_t(configured);
}

int cumulative_device_query(vqxs_device_t *device, int32_t code, void *arg) {
    return vqxs_device_class_query(&cumulative_device_class, device, code, arg);
}
