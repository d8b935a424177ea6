// ZT522: the four-channel printing logger on its serial-line driver (zt522/zt522.h).
//
// Each poll reads the version and the serial number once (again after a failure), the status
// (values, state, settings and descriptions) and, once, the name block, into the current-data
// record (records/zt522_record.h); the server's reading fields say that the logging memory is
// read on demand (progress 255, nothing to read). The four temperatures ("T1".."T4", tenths of
// °C; none while the channel is off, has a measurement error or reads 0x7FFF) and the four
// inputs ("IN1".."IN4", enabled ones) are published and logged.
//
// Device functions (their numbers are the device's event numbers): 4 clock (32-bit time),
// 10 the logging memory as the image of a temporary database file (empty when nothing is
// logged; the file and its folder are removed after the answer, also on failure),
// 5 settings (23 bytes), 6 alarms (24), 7 descriptions (112), 11 erase, 12 start logging (4),
// 13 stop logging, 14 / 15 name (260 bytes). Every record is checked (texts ending inside their
// fields, flags 0 or 1, periods, thresholds) before anything is written; writes need the
// configure right.
//
// Locks: the device lock guards the private record; driver requests run without it.
#include "devices/zt522.h"

#include <cstdio>
#include <cstring>

#include "base/status.h"
#include "base/vqxs.h"
#include "common/byteorder.h"
#include "common/sys/error.h"
#include "db/buffered.h"
#include "db/vqxdb.h"
#include "devices/device_class.h"
#include "devices/device_services.h"
#include "devices/device_status.h"
#include "devices/log_image.h"
#include "devices/receiver_class.h"
#include "records/zt522_record.h"
#include "zt522/zt522.h"

namespace {

// Used in zt522dev_poll only when the device has no poll period of its own (poll_period 0).
constexpr uint32_t zt522dev_poll_ms = 5000;
// Publishing, periodic logging and the memory image pass this same string for a temperature, and
// the input string below for an input, so the series of one name are described alike whichever way
// their data arrive. Change the two only with all three uses in mind.
constexpr char zt522dev_temperature_info[] =
    "s9.1|°C|888888.8|0|4|80000001|7fffffff|80000000|80000000|7";
constexpr char zt522dev_input_info[] = "b1||8|0|4|00|fe|ff|ff|7";

#define ZT522_DEV_CLOCK 4
#define ZT522_DEV_SETTINGS 5
#define ZT522_DEV_ALARMS 6
#define ZT522_DEV_DESCRIPTIONS 7
#define ZT522_DEV_READ_LOG 10
#define ZT522_DEV_CLEAR 11
#define ZT522_DEV_START 12
#define ZT522_DEV_STOP 13
#define ZT522_DEV_GET_NAME 14
#define ZT522_DEV_SET_NAME 15

// What the device keeps between polls. identified and named tell that version, serial and name
// need not be requested again; valid tells that record comes from a successful poll. Read and
// write the fields under the device lock; zt522dev_poll replaces the whole struct at once.
struct zt522dev_private_t {
    uint8_t identified;
    uint8_t named;
    uint8_t valid;
    uint8_t version[3];
    uint16_t serial;
    zt522_name_t name;
    zt522_data_t record;
};

// The cast holds only for devices of the class below, whose private_size is the size of this
// struct. Taking the pointer needs no lock, using the fields behind it does.
zt522dev_private_t *zt522dev(vqxs_device_t *device) {
    return static_cast<zt522dev_private_t *>(device->private_data);
}

} // namespace

// Builds the whole record from a status answer and the cached identity, with no lock and no device
// access. The numbers are byte offsets into status.block, where words are little-endian.
// Per-channel bytes lie side by side and per-channel words two bytes apart.
void zt522_device_fill_record(const zt522_status_t &status, const uint8_t version[3],
                              uint16_t serial, const zt522_name_t &name, zt522_data_t *r) {
    // Fields not assigned below end up zero, whatever the old record held. auto_read is one of
    // them, which is why the poll sets it after this call.
    std::memset(r, 0, sizeof *r);
    const uint8_t *b = status.block;
    // Reads the word as two's complement: bytes 9C FF give 0xFF9C, so -100, which is -10.0 °C for
    // a temperature. 0x7FFF stays 32767 and can still be compared with the no-value mark.
    auto s16 = [&](size_t at) { return int16_t(vqx::get_le16(b + at)); };
    std::memcpy(r->version, version, 3);
    r->serial = serial;
    std::memcpy(r->sensor_flags, status.flags, 4);
    // For the third channel (c = 2) the temperature comes from bytes 4 and 5, the input state from
    // byte 10, the low threshold from 102 and 103, and the high one from 110 and 111.
    for (int c = 0; c < ZT522_CHANNELS; ++c) {
        r->temperature[c] = s16(2 * c);
        r->input_state[c] = b[8 + c];
        r->measurement_error[c] = b[40 + c];
        r->temperature_flags[c] = b[50 + c];
        r->input_alarm[c] = b[54 + c];
        r->temperature_enabled[c] = b[78 + c];
        r->input_enabled[c] = b[82 + c];
        r->input_active_open[c] = b[86 + c];
        r->temperature_alarm_enabled[c] = b[90 + c];
        r->input_alarm_enabled[c] = b[94 + c];
        r->low[c] = s16(98 + 2 * c);
        r->high[c] = s16(106 + 2 * c);
    }
    // Three consecutive unsigned words at offsets 12, 14 and 16, in the order of this list;
    // reordering the list would swap the voltages.
    uint16_t *unsigned_words[] = {&r->main_voltage, &r->battery_voltage, &r->cpu_voltage};
    for (int k = 0; k < 3; ++k) *unsigned_words[k] = vqx::get_le16(b + 12 + 2 * k);
    r->battery_temperature = s16(18);
    r->internal_temperature = s16(20);
    r->printer_temperature = s16(22);
    r->battery_test_voltage = vqx::get_le16(b + 24);
    r->internal_humidity = vqx::get_le16(b + 26);
    r->radio_level = s16(28);
    std::memcpy(r->power_flags, b + 30, 4);
    r->memory_empty = b[34];
    r->logging_running = b[35];
    r->logging_pending = b[36];
    std::memcpy(r->state_flags, b + 37, 3);
    std::memcpy(r->fault_flags, b + 44, 6);
    r->device_time = vqx::get_le32(b + 60);
    r->value16 = vqx::get_le16(b + 64);
    r->value8 = b[66];
    r->memory_fill = vqx::get_le16(b + 68);
    r->log_interval = b[70];
    r->measure_period = b[71];
    std::memcpy(r->printer_flags, b + 72, 4);
    std::memcpy(r->bold_flags, b + 76, 2);
    r->overwrite = b[114];
    r->buzzer = b[115];
    r->synchronised_start = b[116];
    r->keypad_locked = b[117];
    // The copies between driver blocks and records, here and in the poll, description and name
    // functions, are plain memcpy calls. These checks stop the build if one type of a pair changes
    // size without the other.
    static_assert(sizeof(zt522_names_t) == sizeof(zt522_desc_t));
    static_assert(sizeof(zt522_text_block_t) == sizeof(zt522_name_t));
    std::memcpy(&r->descriptions, &status.names, sizeof r->descriptions);
    r->name = name;
    r->read_progress = 255;
    r->read_state = 0xFFFF;
}

namespace {

// ---- poll, variables, log ----

int zt522dev_poll(vqxs_device_t *device, vqxs_device_poll_t *poll, bool *read) {
    // Set before any request, so a poll that fails has its interval too.
    poll->interval_ms = device->poll_period != 0 ? device->poll_period : zt522dev_poll_ms;
    zt522dev_private_t *p = zt522dev(device);
    // The poll works on a private copy, because the requests run without the lock. The copy goes
    // back only after every request has succeeded, so a failed poll leaves the last record and
    // name in place.
    zt522dev_private_t work;
    {
        vqxs_device_guard lock(device);
        work = *p;
    }
    int rc = 0;
    // Version and serial count as one step: if the version request fails, the serial is not asked
    // for and identified stays 0.
    if (!work.identified) {
        uint8_t newer = 0;
        rc = vqxs_device_call_on<zt522_version_request>(device, poll->request, &newer, &work.version);
        if (rc == 0) rc = vqxs_device_call_on<zt522_serial_request>(device, poll->request, &work.serial);
        work.identified = rc == 0;
    }
    zt522_status_t status{};
    if (rc == 0) rc = vqxs_device_call_on<zt522_status_request>(device, poll->request, &status);
    // Asked only after a good status. The flag survives later failed polls, unlike identified, and
    // is cleared when a name is written.
    if (rc == 0 && !work.named) {
        // The driver writes the text after the block's two bytes; the rest stays as it was.
        zt522_text_block_t name;
        std::memcpy(name.bytes, work.name.bytes, sizeof name.bytes);
        rc = vqxs_device_call_on<zt522_name_get_request>(device, poll->request, &name);
        if (rc == 0) std::memcpy(work.name.bytes, name.bytes, sizeof work.name.bytes);
        work.named = rc == 0;
    }
    // Clearing identified makes the next poll ask for version and serial again. Clearing valid
    // stops zt522dev_publish and zt522dev_log from passing on old values. VQXS_E_LOCKED goes back
    // as it is, without being reported as a communication error.
    if (rc != 0) {
        vqxs_device_guard lock(device);
        p->identified = 0;
        p->valid = 0;
        if (rc == VQXS_E_LOCKED) return rc;
        return vqxs_device_comm_error(device, rc);
    }
    zt522_device_fill_record(status, work.version, work.serial, work.name, &work.record);
    // This value comes from the server's own setting, not from the device, and must follow the
    // fill, which zeroes the record.
    work.record.auto_read = vqxs_device_get_auto_log_read(device) ? 1 : 0;
    work.valid = 1;
    {
        // Identity, name, record and flags change together under one lock, so a reader copying the
        // record cannot get half of one poll and half of another.
        vqxs_device_guard lock(device);
        *p = work;
    }
    vqxs_device_set_comm_time(device, 0, false);
    *read = true;
    // The status call gets the local record, not the shared one, so the lock need not be held
    // here.
    return vqxs_device_set_status(device, VQXS_DEVICE_STATUS_OK, &work.record);
}

// A channel's value: false when the channel has none.
bool zt522dev_temperature(const zt522_data_t &r, int c, int32_t *value) {
    // Any one of the three conditions is enough for no value, and *value is then left untouched;
    // callers start it at 0. A stored 235 stands for 23.5 °C.
    if (!r.temperature_enabled[c] || r.measurement_error[c] ||
        r.temperature[c] == ZT522_TEMPERATURE_NONE)
        return false;
    *value = r.temperature[c];
    return true;
}

// Copies the record under the lock and adds the variables from the copy. A temperature without a
// value is still added, marked not good, so its variable does not vanish; a disabled input is not
// added at all. The first failing add ends the loop.
int zt522dev_publish(vqxs_device_t *device, vqxs_vars_t *vars) {
    zt522_data_t r;
    bool valid;
    {
        vqxs_device_guard lock(device);
        r = zt522dev(device)->record;
        valid = zt522dev(device)->valid != 0 && device->status == VQXS_DEVICE_STATUS_OK;
    }
    // No good poll yet, or a device status other than OK, is not an error: nothing is added and 0
    // is returned.
    if (!valid) return 0;
    for (int c = 0; c < ZT522_CHANNELS; ++c) {
        char name[8];
        int32_t value = 0;
        uint8_t cell[5];
        std::snprintf(name, sizeof name, "T%d", c + 1);
        bool good = zt522dev_temperature(r, c, &value);
        vqxs_device_value_cell(value, good, cell);
        // Variable numbers are fixed by channel: temperatures take 0 to 3, inputs 4 to 7. IN3 is
        // number 6 even when IN1 and IN2 are disabled, so switching an input on or off does not
        // renumber the others.
        int rc = vqxs_device_add_var(device, vars, vqxs_device_var(device, c), good, cell, name,
                                     name, VQXS_DEVICE_VAR_GROUP_DEFAULT,
                                     VQXS_DEVICE_VAR_POSITION_NONE, 0, zt522dev_temperature_info);
        if (rc != 0) return rc;
        if (!r.input_enabled[c]) continue;
        std::snprintf(name, sizeof name, "IN%d", c + 1);
        vqxs_device_value_cell(r.input_state[c] ? 1 : 0, true, cell);
        rc = vqxs_device_add_var(device, vars, vqxs_device_var(device, ZT522_CHANNELS + c), true,
                                 cell, name, name, VQXS_DEVICE_VAR_GROUP_DEFAULT,
                                 VQXS_DEVICE_VAR_POSITION_NONE, 0, zt522dev_input_info);
        if (rc != 0) return rc;
    }
    return 0;
}

// Borrows the record by pointer from zt522dev_log, whose local copy must outlive the write.
struct zt522dev_log_job {
    const zt522_data_t *record;
    uint32_t time;
};

// Writes one data record per channel that has a value. Unlike publishing, a temperature without a
// value is left out, which leaves a gap in its series. An error returns at once; the series before
// it have already been passed on, and *time is not set.
int zt522dev_log_writer(vqxs_device_t *device, vqxdb_t *db, void *user, uint32_t *time) {
    auto *job = static_cast<zt522dev_log_job *>(user);
    const zt522_data_t &r = *job->record;
    for (int c = 0; c < ZT522_CHANNELS; ++c) {
        struct {
            bool present;
            int32_t value;
            const char *prefix;
            const char *info;
        } series[2] = {{false, 0, "T", zt522dev_temperature_info},
                       {r.input_enabled[c] != 0, r.input_state[c] ? 1 : 0, "IN",
                        zt522dev_input_info}};
        // Fills both the flag and the value of the temperature row; a channel without a value
        // keeps present false and is skipped below.
        series[0].present = zt522dev_temperature(r, c, &series[0].value);
        for (const auto &s : series) {
            if (!s.present) continue;
            uint8_t rec[VQXDB_DATA_RECORD_SIZE] = {};
            // A data record is the 32-bit little-endian time in bytes 0 to 3, followed by the
            // value cell from byte 4.
            vqx::put_le32(rec, job->time);
            vqxs_device_value_cell(s.value, true, rec + 4);
            char table[320];
            // The series name is the device's database name plus the name used in publishing, such
            // as "/T1" or "/IN4". The image writer builds the same names, so both must change
            // together.
            std::snprintf(table, sizeof table, "%s/%s%d", device->db_name, s.prefix, c + 1);
            int rc = vqxs_device_data_write(db, table, s.info, rec);
            if (rc != 0) return rc;
        }
    }
    *time = job->time;
    return 0;
}

int zt522dev_log(vqxs_device_t *device, uint32_t time) {
    zt522_data_t r;
    {
        vqxs_device_guard lock(device);
        // After a failed poll, or before the first good one, nothing is logged and the call still
        // succeeds, so old values never get a new time.
        if (!zt522dev(device)->valid) return 0;
        r = zt522dev(device)->record;
    }
    zt522dev_log_job job{&r, time};
    uint32_t t = time;
    return vqxs_device_write_log_data(device, zt522dev_log_writer, &job, &t, true, nullptr);
}

// ---- device functions ----

int zt522dev_refused(vqxs_device_t *device, const char *what) {
    // Logs a warning with the device name and returns the error for the caller to pass on. The
    // callers do this before their driver request, so a refused record changes nothing in the
    // device.
    return vqxs_error_set_sys(SYS_LOG_WARNING, VQXS_E_VQXC_DATA, SYS_ERROR_INVALID_PARAMETER,
                              "ZT522 (%s): invalid %s", device->name, what);
}

// Settings, alarms and descriptions come with the status of each poll; only the name is cached and
// needs its flag dropped.
void zt522dev_changed(vqxs_device_t *device, bool name) {
    vqxs_device_guard lock(device);
    if (name) zt522dev(device)->named = 0; // read again at the next poll
}

int zt522dev_clock(vqxs_device_t *device, const zt522_time_t &in, vqxs_device_request_t *request) {
    uint32_t t = in.time;
    int rc = vqxs_device_call_on<zt522_clock_request>(device, *request, &t);
    // The synchronisation is recorded only when the device accepted the time.
    if (rc == 0) vqxs_device_clock_sync_record(device, 0);
    return rc;
}

int zt522dev_settings(vqxs_device_t *device, const zt522_settings_rec_t &in,
                      vqxs_device_request_t *request) {
    if (zt522_settings_check(in) != 0) return zt522dev_refused(device, "settings");
    // The 23 bytes are positional: 0 period, 1 to 4 single flags, 5 to 8 printer, 9 and 10 bold,
    // then three groups of four by channel from 11, 15 and 19. The third channel thus uses bytes
    // 13, 17 and 21.
    zt522_settings_t s{};
    s.f[0] = in.measure_period;
    s.f[1] = in.overwrite, s.f[2] = in.buzzer, s.f[3] = in.synchronised_start,
    s.f[4] = in.keypad_locked;
    for (int i = 0; i < 4; ++i) s.f[5 + i] = in.printer_flags[i];
    s.f[9] = in.bold_flags[0], s.f[10] = in.bold_flags[1];
    for (int c = 0; c < ZT522_CHANNELS; ++c) {
        s.f[11 + c] = in.temperature_enabled[c];
        s.f[15 + c] = in.input_enabled[c];
        s.f[19 + c] = in.input_active_open[c];
    }
    return vqxs_device_call_on<zt522_settings_request>(device, *request, &s);
}

int zt522dev_alarms(vqxs_device_t *device, const zt522_alarms_rec_t &in,
                    vqxs_device_request_t *request) {
    if (zt522_alarms_check(in) != 0) return zt522dev_refused(device, "alarm settings");
    zt522_alarms_t a{};
    for (int c = 0; c < ZT522_CHANNELS; ++c) {
        // Eight enable bytes in one array: temperatures at 0 to 3, inputs at 4 to 7.
        a.enable[c] = in.temperature_alarm_enabled[c];
        a.enable[4 + c] = in.input_alarm_enabled[c];
        // The cast keeps the bit pattern: -50 (-5.0 °C) is sent as 0xFFCE, which the signed read
        // in zt522_device_fill_record turns back into -50.
        a.low[c] = uint16_t(in.low[c]);
        a.high[c] = uint16_t(in.high[c]);
    }
    return vqxs_device_call_on<zt522_alarms_request>(device, *request, &a);
}

int zt522dev_descriptions(vqxs_device_t *device, const zt522_desc_t &in,
                          vqxs_device_request_t *request) {
    if (zt522_desc_check(in) != 0) return zt522dev_refused(device, "descriptions");
    zt522_names_t names{};
    std::memcpy(&names, &in, sizeof names);
    return vqxs_device_call_on<zt522_names_request>(device, *request, &names);
}

int zt522dev_clear(vqxs_device_t *device, vqxs_device_request_t *request) {
    return vqxs_device_call_on<zt522_clear_request>(device, *request);
}

int zt522dev_start(vqxs_device_t *device, const zt522_log_settings_t &in,
                   vqxs_device_request_t *request) {
    if (zt522_log_settings_check(in) != 0) return zt522dev_refused(device, "logging settings");
    // The initialiser is positional: the interval first, then the three flags in this order.
    zt522_start_t s{in.interval, {in.overwrite, in.buzzer, in.synchronised_start}};
    return vqxs_device_call_on<zt522_start_request>(device, *request, &s);
}

int zt522dev_stop(vqxs_device_t *device, vqxs_device_request_t *request) {
    return vqxs_device_call_on<zt522_stop_request>(device, *request);
}

int zt522dev_get_name(vqxs_device_t *device, zt522_name_t &out, vqxs_device_request_t *request) {
    // Zeroed first, so bytes the driver does not fill, and the whole block when the request fails,
    // reach out as zeros rather than stack contents.
    zt522_text_block_t name{};
    int rc = vqxs_device_call_on<zt522_name_get_request>(device, *request, &name);
    std::memcpy(out.bytes, name.bytes, sizeof out.bytes);
    return rc;
}

int zt522dev_set_name(vqxs_device_t *device, const zt522_name_t &in,
                      vqxs_device_request_t *request) {
    if (zt522_name_check(in) != 0) return zt522dev_refused(device, "name");
    zt522_text_block_t name{};
    std::memcpy(name.bytes, in.bytes, sizeof name.bytes);
    int rc = vqxs_device_call_on<zt522_name_set_request>(device, *request, &name);
    // Done whatever the result, since a write reported as failed may still have reached the
    // device.
    zt522dev_changed(device, true);
    return rc;
}

// The logging memory's records into the image file: temperatures (0x7FFF: none) as "T<n>",
// inputs as "IN<n>", under the device's series names.
struct zt522dev_image_job {
    const zt522_log_t *log;
};

// Turns each stored record into one appended entry of the file, in the order of the log. The first
// failing append ends the work, and its error becomes the result of the read.
int zt522dev_image_writer(vqxs_device_t *device, vqxdb_t *file, void *user, uint32_t *) {
    const zt522_log_t &log = *static_cast<zt522dev_image_job *>(user)->log;
    for (uint32_t i = 0; i < log.count; ++i) {
        const zt522_log_record_t &r = log.records[i];
        // Channels 0 to 3 are temperatures and 4 to 7 inputs: channel 2 goes to "T3", channel 5 to
        // "IN2". Records with a higher channel are skipped, as are temperatures without a value.
        // An input may hold any number, and nonzero counts as 1.
        const bool input = r.channel >= ZT522_CHANNELS;
        if (r.channel >= 2 * ZT522_CHANNELS || (!input && r.value == ZT522_TEMPERATURE_NONE))
            continue;
        uint8_t rec[VQXDB_DATA_RECORD_SIZE] = {};
        vqx::put_le32(rec, r.time);
        vqxs_device_value_cell(input ? (r.value != 0 ? 1 : 0) : r.value, true, rec + 4);
        char table[320];
        std::snprintf(table, sizeof table, "%s/%s%d", device->db_name, input ? "IN" : "T",
                      (input ? r.channel - ZT522_CHANNELS : r.channel) + 1);
        int rc = vqxdb_data_append(file, table,
                                   input ? zt522dev_input_info : zt522dev_temperature_info, rec,
                                   false);
        if (rc != 0) return rc;
    }
    return 0;
}

int zt522dev_read_log(vqxs_device_t *device, const zt522_log_request_t &in,
                      receiver_image_t &out, vqxs_device_request_t *request) {
    zt522_log_range_t range{in.keep, 0, in.first, in.count};
    // Zeroed so that the release at the end gets a defined struct even when the read fails.
    zt522_log_t log{};
    int rc = vqxs_device_call_on<zt522_log_request>(device, *request, &range, &log);
    if (rc == 0 && log.count != 0) {
        // The job points at the driver's records, so the image must be finished before they are
        // released below.
        zt522dev_image_job job{&log};
        rc = log_image_make_with(device, "zt522", zt522dev_image_writer, &job, &out.bytes);
    } else if (rc == 0) {
        out.bytes.clear(); // nothing logged: an empty answer
    }
    // Reached on every path, after success, an empty log or an error. Its own result is ignored,
    // so rc still tells how the read or the image went.
    vqxs_device_call_on<zt522_log_free_request>(device, *request, &log); // the driver's records go back
    return rc;
}

using zt522dev_time = vqxs_record<zt522_time_t, zt522_time_serialize>;
using zt522dev_log_in = vqxs_record<zt522_log_request_t, zt522_log_request_serialize>;
using zt522dev_image = vqxs_record<receiver_image_t, vqxc_receiver_image_serialize>;
using zt522dev_settings_in = vqxs_record<zt522_settings_rec_t, zt522_settings_serialize>;
using zt522dev_alarms_in = vqxs_record<zt522_alarms_rec_t, zt522_alarms_serialize>;
using zt522dev_desc = vqxs_record<zt522_desc_t, zt522_desc_serialize>;
using zt522dev_name = vqxs_record<zt522_name_t, zt522_name_serialize>;
using zt522dev_start_in = vqxs_record<zt522_log_settings_t, zt522_log_settings_serialize>;

// The three masks nest: the read mask contains the operate mask, which contains the write mask.
// Setting the clock uses the middle one; settings, erasing, and starting and stopping the logging
// use the narrowest.
constexpr uint8_t zt522dev_read_rights =
    VQXS_RIGHT_READ | VQXS_RIGHT_OPERATE | VQXS_RIGHT_CONFIGURE | VQXS_RIGHT_ADMIN;
constexpr uint8_t zt522dev_operate_rights =
    VQXS_RIGHT_OPERATE | VQXS_RIGHT_CONFIGURE | VQXS_RIGHT_ADMIN;
constexpr uint8_t zt522dev_write_rights = VQXS_RIGHT_CONFIGURE | VQXS_RIGHT_ADMIN;

// Each entry binds a number to its input record, output record and handler. vqxs_no_record drops
// that parameter from the handler, so zt522dev_clear takes only the device and the request. The
// entry with -1 closes the table and must stay last.
const vqxs_device_command_entry_t zt522dev_functions[] = {
    vqxs_device_function<zt522dev_time, vqxs_no_record, zt522dev_clock>(
        ZT522_DEV_CLOCK, zt522dev_operate_rights, "Ustawianie czasu"),
    vqxs_device_function<zt522dev_settings_in, vqxs_no_record, zt522dev_settings>(
        ZT522_DEV_SETTINGS, zt522dev_write_rights, "Zapis ustawień"),
    vqxs_device_function<zt522dev_alarms_in, vqxs_no_record, zt522dev_alarms>(
        ZT522_DEV_ALARMS, zt522dev_write_rights, "Zapis ustawień alarmów"),
    vqxs_device_function<zt522dev_desc, vqxs_no_record, zt522dev_descriptions>(
        ZT522_DEV_DESCRIPTIONS, zt522dev_write_rights, "Ustawianie opisów"),
    vqxs_device_function<zt522dev_log_in, zt522dev_image, zt522dev_read_log>(
        ZT522_DEV_READ_LOG, zt522dev_read_rights, "Odczyt pamięci rejestracji", 1),
    vqxs_device_function<vqxs_no_record, vqxs_no_record, zt522dev_clear>(
        ZT522_DEV_CLEAR, zt522dev_write_rights, "Kasowanie pamięci rejestracji"),
    vqxs_device_function<zt522dev_start_in, vqxs_no_record, zt522dev_start>(
        ZT522_DEV_START, zt522dev_write_rights, "Start rejestracji"),
    vqxs_device_function<vqxs_no_record, vqxs_no_record, zt522dev_stop>(
        ZT522_DEV_STOP, zt522dev_write_rights, "Stop rejestracji"),
    vqxs_device_function<vqxs_no_record, zt522dev_name, zt522dev_get_name>(
        ZT522_DEV_GET_NAME, zt522dev_read_rights, "Odczyt ustawień", 1),
    vqxs_device_function<zt522dev_name, vqxs_no_record, zt522dev_set_name>(
        ZT522_DEV_SET_NAME, zt522dev_write_rights, "Zapis ustawień"),
    {-1, 0, nullptr, nullptr, nullptr, nullptr, 0},
};

int zt522dev_configure(vqxs_device_t *device, vqxs_device_config_t *) {
    device->data_version = VQXS_ZT522_RECORD_VERSION;
    return vqxs_device_open(device, nullptr);
}

// Ties the functions above to the device type. private_size must match the struct zt522dev() casts
// to, and var_count, 8, covers the variable numbers 0 to 7 used in publishing.
const vqxs_device_class_ops_t zt522_device_class = {
    .keyword = "ZT522",
    .driver = &dev_zt522_driver,
    .private_size = sizeof(zt522dev_private_t),
    .data_size = VQXS_ZT522_RECORD_SIZE,
    .data_serializer = vqxs_zt522_data_serialize,
    .var_count = 2 * ZT522_CHANNELS,
    .configure = zt522dev_configure,
    .poll = zt522dev_poll,
    .log = zt522dev_log,
    .publish = zt522dev_publish,
    .functions = zt522dev_functions,
};

} // namespace

// The way in from outside: everything else is reached through the class table passed on here.
int zt522_device_query(vqxs_device_t *device, int32_t code, void *arg) {
    return vqxs_device_class_query(&zt522_device_class, device, code, arg);
}
