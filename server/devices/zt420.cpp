// The ZT420 eight-input logger's device class.
#include "devices/zt420.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "base/status.h"
#include "base/vqxs.h"
#include "common/cfg.h"
#include "devices/device_class.h"
#include "devices/device_services.h"
#include "devices/device_status.h"
#include "devices/relay_order.h"
#include "devices/ztmod_class.h"
#include "records/zt420_record.h"
#include "records/zt432_record.h"
#include "ztmod/zt420.h"

namespace {

// Runs an eight-input logging module on the shared ztmod class code. A poll collects the
// identification when it is not yet known, then the inputs, alarm states, logging state and clock
// into a local record; a complete set replaces the private record under the device lock, while a
// failed step returns before that copy. The device functions convert between the client's records
// and the driver's layouts, with their range checks placed ahead of the driver request. A relay
// order is answered by reading the alarm tables and reporting on them, without switching an
// output.
constexpr uint32_t zt420dev_poll_ms = 1000;

// The skeleton's private record with the inputs that had a sensor and the missing-sensor
// events raised (under the device lock).
struct zt420dev_private_t : ztmod_class_private_t<zt420_data_t> {
    uint32_t seen;
    ztmod_alarm_bits_t missing;
};

// A sensor missing on input n is the client's alarm n, parameter 0.
int32_t zt420dev_event(int bit) { return bit; }
int32_t zt420dev_param(int) { return 0; }

// The configured unit as the record's bus address, then the module opened with it.
int zt420dev_config(vqxs_device_t *device, vqxs_device_config_t *config) {
    device->data_version = VQXC_ZT420_RECORD_VERSION;
    const int unit = cfg_get_int_at(config->tree, config->section, "modbus_address", 1);
    vqxs_device_lock(device);
    // The address is stored before the module is opened, and the cast keeps the low eight bits, so
    // 257 would become 1. The poll does not write this field itself and relies on the copy it
    // starts from to carry it along.
    static_cast<zt420dev_private_t *>(device->private_data)->data.address = uint8_t(unit);
    vqxs_device_unlock(device);
    return ztmod_class_open(device, config);
}

// Variables are numbered from 1, so input 0 fills variable 1. The contact test comes first, so a
// contact input gives its filtered state even if a reading is present; an input with neither gets
// no value here.
void zt420dev_values(const zt420_data_t &d, ztmod_class_values_t &values) {
    for (int i = 0; i < VQXC_ZT420_INPUTS; ++i) {
        const zt420_record_input_t &in = d.input[i];
        if (in.is_binary)
            values.raw(i + 1, in.state_filtered, true);
        else if (in.reading.kind > K480_KIND_UNKNOWN)
            values.k480(i + 1, in.reading);
    }
}

// The identification into the record head: the version bytes (also the compatible ones), the serial word and the fault
// flags of the status word (bits 0..7, then bit 8 the shorted line).
int zt420dev_identify(vqxs_device_t *device, const vqxs_device_request_t &base,
                      zt420_data_t *data) {
    zt420_ident_t id{};
    int rc = vqxs_device_call_on<zt420_identify_request>(device, base, &id);
    // The model is compared only after a successful answer; a mismatch turns into a device data
    // error, and the return below comes before any field of the record is changed.
    if (rc == 0 && id.model != ZT420_MODEL)
        rc = vqxs_error_set(SYS_LOG_NOTICE, VQXS_E_DEVICE_DATA,
                            "ZT420 (%s): the module names model %04x", device->name,
                            unsigned(id.model));
    if (rc != 0) return rc;
    data->version_letter = 0; // the module reports none
    data->major = id.version_high;
    data->minor = id.version_low;
    data->compat_major = id.version_high;
    data->compat_minor = id.version_low;
    data->serial = id.word;
    // The position in this list is the flag's bit number: flags1[6] goes to err_rtc and flags1[7]
    // to rtc_not_set. Reordering the entries would report one fault as another.
    uint8_t *faults[] = {&data->err_config_memory, &data->err_user_config,
                         &data->err_factory_config, &data->err_log_config,
                         &data->err_alarm_config, &data->err_work_config,
                         &data->err_rtc, &data->rtc_not_set};
    for (int i = 0; i < 8; ++i) *faults[i] = id.flags1[i];
    data->line_short = id.flags2[0];
    return 0;
}

int zt420dev_set_clock(vqxs_device_t *device, uint32_t now, void *user) {
    const auto *base = static_cast<const vqxs_device_request_t *>(user);
    return vqxs_device_call_on<zt420_set_clock_request>(device, *base, &now);
}

int zt420dev_poll(vqxs_device_t *device, vqxs_device_poll_t *poll, bool *read) {
    poll->interval_ms = device->poll_period != 0 ? device->poll_period : zt420dev_poll_ms;
    bool identified = false;
    // When the module is already identified, the version, serial and fault fields come from this
    // starting copy, because the step below that reads them is skipped.
    zt420_data_t data = ztmod_class_data<zt420_data_t>(device, &identified);
    int rc = 0;
    if (!identified) rc = zt420dev_identify(device, poll->request, &data);
    uint32_t present = 0;
    for (uint8_t i = 0; rc == 0 && i < ZT420_INPUTS; ++i) {
        zt420_input_t in{};
        rc = vqxs_device_call_on<zt420_input_request>(device, poll->request, &i, &in);
        if (rc != 0) break;
        zt420_record_input_t &r = data.input[i];
        r.is_binary = in.two_state != 0 ? 1 : 0;
        r.state_raw = in.state1;
        r.state_filtered = in.state2;
        r.has_counter = in.counter_present != 0 ? 1 : 0;
        r.counter = in.counter;
        // A missing sensor gets an empty reading rather than keeping the one in the starting copy.
        r.reading = in.state != 0 ? in.reading : k480_data_t{};
        // A contact input counts as present even with in.state at 0. With inputs 0 and 3 present
        // the mask is 1 + 8 = 9.
        if (in.state != 0 || in.two_state != 0) present |= 1u << i;
    }
    uint8_t states[ZT420_INPUTS][VQXC_ZT420_PARAMS * VQXC_ZT420_ALARM_FLAGS]{};
    if (rc == 0)
        rc = vqxs_device_call_on<zt420_alarm_states_request>(device, poll->request, &states);
    zt420_log_state_t log{};
    if (rc == 0) rc = vqxs_device_call_on<zt420_log_state_request>(device, poll->request, &log);
    uint32_t clock = 0;
    if (rc == 0) rc = vqxs_device_call_on<zt420_get_clock_request>(device, poll->request, &clock);
    bool set = false;
    if (rc == 0)
        rc = ztmod_class_clock_check(device, clock, ZTMOD_CLASS_CLOCK_DIFF, zt420dev_set_clock,
                                     &poll->request, &set);
    // One failed step discards the whole pass: the code below, which stores the record, the serial
    // number and the values and handles the alarm events, runs only when every request has
    // succeeded.
    if (rc != 0) return ztmod_class_poll_lost(device, rc);
    static_assert(sizeof states == sizeof data.alarm, "the alarm states are the record's flags");
    std::memcpy(data.alarm, states, sizeof states);
    data.log_interval = log.interval;
    data.log_on = log.running != 0 ? 1 : 0;
    data.device_time = clock;
    data.log_read_progress = VQXC_ZT420_NO_LOG_READ;
    data.clock_sync = ztmod_class_auto_sync_clock(device) ? 1 : 0;
    data.log_auto = 0; // the memory is read by hand
    data.log_position = VQXC_ZT420_NO_LOG_POSITION;
    auto *p = static_cast<zt420dev_private_t *>(device->private_data);
    // The record and the values (in place) kept under one hold of the lock.
    vqxs_device_lock(device);
    device->serial = data.serial;
    // The present mask alone cannot tell an input that never had a sensor from one that lost it,
    // which is why p->seen is passed as well. That field belongs to the private block, so the call
    // stays inside the lock.
    const uint32_t missing = ztmod_class_missing_sensors(&p->seen, present, ZT420_INPUTS);
    p->data = data;
    ztmod_class_values_t values(&p->state);
    zt420dev_values(data, values);
    vqxs_device_set_comm_time(device, 0, false);
    values.keep(true);
    vqxs_device_unlock(device);
    ztmod_class_alarm_events(device, &p->missing, missing, ZT420_INPUTS, zt420dev_event,
                             zt420dev_param);
    *read = true;
    return vqxs_device_set_status(device, VQXS_DEVICE_STATUS_OK, &data);
}

// The module's alarm tables as the client's alarm record: threshold A the low and B the high
// threshold, words C..F the two delays, the hysteresis and the postponement time, the six flag
// columns in their order.
void zt420dev_alarms_out(const zt420_alarms_t &m, zt420_alarm_mode_t *out) {
    out->alarm_enabled = m.on != 0 ? 1 : 0;
    for (int i = 0; i < ZT420_INPUTS; ++i) {
        const zt420_alarm_table_t &t = m.inputs[i];
        zt420_alarm_input_t &r = out->input[i];
        for (int p = 0; p < VQXC_ZT420_PARAMS; ++p) {
            r.low_threshold[p] = t.a[p];
            r.high_threshold[p] = t.b[p];
            r.internal_delay[p] = uint16_t(t.c[p]);
            r.external_delay[p] = uint16_t(t.d[p]);
            r.hysteresis[p] = uint16_t(t.e[p]);
            r.postpone_time[p] = uint16_t(t.f[p]);
            // Column k of the driver's table goes to the k-th array listed here: column 1 is
            // external_signal, column 4 high_enabled. zt420dev_alarms_in and the zt420dev_flag_
            // constants depend on the same order, so all three have to change together.
            uint8_t *flags[6] = {r.latch, r.external_signal, r.internal_signal, r.status_alarm,
                                 r.high_enabled, r.low_enabled};
            for (int k = 0; k < 6; ++k) flags[k][p] = t.flags[k][p] != 0 ? 1 : 0;
        }
    }
}
void zt420dev_alarms_in(const zt420_alarm_mode_t &r, zt420_alarms_t *out) {
    out->on = r.alarm_enabled;
    for (int i = 0; i < ZT420_INPUTS; ++i) {
        const zt420_alarm_input_t &in = r.input[i];
        zt420_alarm_table_t &t = out->inputs[i];
        for (int p = 0; p < VQXC_ZT420_PARAMS; ++p) {
            t.a[p] = in.low_threshold[p];
            t.b[p] = in.high_threshold[p];
            // The driver's words are signed and the record's unsigned; the cast keeps the bits, so
            // 40000 is sent as -25536 and zt420dev_alarms_out turns it back into 40000.
            t.c[p] = int16_t(in.internal_delay[p]);
            t.d[p] = int16_t(in.external_delay[p]);
            t.e[p] = int16_t(in.hysteresis[p]);
            t.f[p] = int16_t(in.postpone_time[p]);
            const uint8_t *flags[6] = {in.latch, in.external_signal, in.internal_signal,
                                       in.status_alarm, in.high_enabled, in.low_enabled};
            for (int k = 0; k < 6; ++k) t.flags[k][p] = flags[k][p];
        }
    }
}

int zt420dev_get_alarms(vqxs_device_t *device, zt420_alarm_mode_t &out,
                        vqxs_device_request_t *request) {
    zt420_alarms_t m{};
    const int rc = vqxs_device_call_on<zt420_get_alarms_request>(device, *request, &m);
    if (rc == 0) zt420dev_alarms_out(m, &out);
    return rc;
}
// Checks the thresholds of every input before anything is sent, so one NaN or infinity refuses the
// whole set, even if its threshold is not enabled.
int zt420dev_set_alarms(vqxs_device_t *device, const zt420_alarm_mode_t &in,
                        vqxs_device_request_t *request) {
    for (const auto &input : in.input)
        for (int p = 0; p < VQXC_ZT420_PARAMS; ++p)
            if (!std::isfinite(input.low_threshold[p]) || !std::isfinite(input.high_threshold[p]))
                return ztmod_class_refuse(device, "alarm threshold not a finite number");
    zt420_alarms_t m{};
    zt420dev_alarms_in(in, &m);
    return vqxs_device_call_on<zt420_set_alarms_request>(device, *request, &m);
}

int zt420dev_clock(vqxs_device_t *device, const uint32_t &in, vqxs_device_request_t *request) {
    uint32_t t = in;
    return vqxs_device_call_on<zt420_set_clock_request>(device, *request, &t);
}

// ---- input types, logging settings, erase, acknowledgements ----

// The reading kinds an input takes (0: none).
bool zt420dev_kind_known(uint8_t kind) {
    // Kind 8 lies between accepted kinds and is refused, so the list cannot be replaced by a range
    // test.
    switch (kind) {
    case 0: case 6: case 7: case 9: case 10: case 11: case 12: return true;
    default: return false;
    }
}
bool zt420dev_flag(uint8_t v) { return v == 0 || v == 1; }

int zt420dev_get_types(vqxs_device_t *device, zt420_input_types_t &out,
                       vqxs_device_request_t *request) {
    zt420_types_t t{};
    const int rc = vqxs_device_call_on<zt420_get_types_request>(device, *request, &t);
    if (rc != 0) return rc;
    std::memcpy(out.kind, t.kinds, sizeof out.kind);
    std::memcpy(out.binary, t.two_state, sizeof out.binary);
    std::memcpy(out.pa_unit, t.variant, sizeof out.pa_unit);
    return 0;
}
int zt420dev_set_types(vqxs_device_t *device, const zt420_input_types_t &in,
                       vqxs_device_request_t *request) {
    for (int i = 0; i < ZT420_INPUTS; ++i)
        if (!zt420dev_kind_known(in.kind[i]) || !zt420dev_flag(in.binary[i]) ||
            !zt420dev_flag(in.pa_unit[i]))
            return ztmod_class_refuse(device, "input type out of range");
    zt420_types_t t{};
    std::memcpy(t.kinds, in.kind, sizeof t.kinds);
    std::memcpy(t.two_state, in.binary, sizeof t.two_state);
    std::memcpy(t.variant, in.pa_unit, sizeof t.variant);
    const int rc = vqxs_device_call_on<zt420_set_types_request>(device, *request, &t);
    if (rc == 0) ztmod_class_forget(device); // the inputs are read by their new kinds
    return rc;
}

// The module's kind word of a logging input: its reading kind, 0x100 for a contact input.
constexpr uint16_t zt420dev_two_state_kind = 0x100;

int zt420dev_get_logging(vqxs_device_t *device, zt420_log_settings_t &out,
                         vqxs_device_request_t *request) {
    zt420_log_config_t c{};
    const int rc = vqxs_device_call_on<zt420_get_log_config_request>(device, *request, &c);
    if (rc != 0) return rc;
    out.interval = c.interval;
    out.block_when_full = c.on;
    for (int i = 0; i < ZT420_INPUTS; ++i) {
        const zt420_log_input_config_t &m = c.inputs[i];
        zt420_log_settings_input_t &r = out.input[i];
        r.res_zt652 = m.option6;
        r.res_zt652t = m.option7;
        std::memcpy(r.res_zt654, m.options9, sizeof r.res_zt654);
        r.res_zt661 = m.option10;
        for (int n = 0; n < VQXC_ZT420_LOG_CHANNELS; ++n) {
            r.channel[n].mode = m.modes[n];
            r.channel[n].enabled = m.enabled[n];
        }
        // A driver kind of 0x100 gives binary 1 and kind 0; a kind of 21 gives binary 0 and kind
        // 21. The test uses the full word, because narrowed to a byte 0x100 would look like a
        // plain 0.
        r.binary = m.kind == zt420dev_two_state_kind ? 1 : 0;
        r.kind = r.binary != 0 ? 0 : uint8_t(m.kind);
    }
    return 0;
}
int zt420dev_set_logging(vqxs_device_t *device, const zt420_log_settings_t &in,
                         vqxs_device_request_t *request) {
    // 1440 is a day in minutes and is still accepted, as is 0; 1441 is refused.
    if (in.interval > 1440) return ztmod_class_refuse(device, "logging interval above a day");
    if (!zt420dev_flag(in.block_when_full))
        return ztmod_class_refuse(device, "logging flag other than 0 and 1");
    zt420_log_config_t c{};
    c.interval = in.interval;
    c.on = in.block_when_full;
    // Checks and conversion share this loop, so a refusal can come with part of c filled in. That
    // has no effect on the module, as c is local and is sent only after the last input has passed.
    for (int i = 0; i < ZT420_INPUTS; ++i) {
        const zt420_log_settings_input_t &r = in.input[i];
        zt420_log_input_config_t &m = c.inputs[i];
        // A logging input may also carry the kind-21 reading of a converter type.
        if (!zt420dev_kind_known(r.kind) && r.kind != 21)
            return ztmod_class_refuse(device, "logging input kind out of range");
        m.option6 = r.res_zt652;
        m.option7 = r.res_zt652t;
        std::memcpy(m.options9, r.res_zt654, sizeof m.options9);
        m.option10 = r.res_zt661;
        for (int n = 0; n < VQXC_ZT420_LOG_CHANNELS; ++n) {
            if (r.channel[n].mode > 7)
                return ztmod_class_refuse(device, "logging channel mode out of range");
            m.modes[n] = r.channel[n].mode;
            m.enabled[n] = r.channel[n].enabled;
        }
        // A contact input sends 0x100 and its own kind is dropped, yet the kind check above still
        // applies to it; the 0 that zt420dev_get_logging returns for contacts passes.
        m.kind = r.binary != 0 ? zt420dev_two_state_kind : r.kind;
    }
    return vqxs_device_call_on<zt420_set_log_config_request>(device, *request, &c);
}

int zt420dev_erase(vqxs_device_t *device, vqxs_device_request_t *request) {
    // The path is kept in a named string because the request receives a bare pointer into it. The
    // length counts the closing zero, so a path of 10 characters is passed as 11 bytes.
    const std::string keys = ztmod_class_keys_dir(device);
    return vqxs_device_call_on<zt420_command_request>(
        device, *request, dev_bytes<const char>{keys.c_str(), uint32_t(keys.size() + 1)});
}

int zt420dev_ack_all(vqxs_device_t *device, vqxs_device_request_t *request) {
    return vqxs_device_call_on<zt420_output_off_request>(device, *request);
}
int zt420dev_ack_one(vqxs_device_t *device, const zt420_alarm_ack_t &in,
                     vqxs_device_request_t *request) {
    if (in.group >= ZT420_INPUTS || in.bit >= VQXC_ZT420_PARAMS)
        return ztmod_class_refuse(device, "alarm acknowledgement out of range");
    uint8_t ab[2] = {in.group, in.bit};
    return vqxs_device_call_on<zt420_output_cmd_request>(device, *request, &ab);
}

// The module's whole memory, its alarm tables and its logging registers as the diagnostic
// record (the alarm words at their holding registers' places from 3000).
int zt420dev_diagnostic(vqxs_device_t *device, zt420_diagnostic_t &out,
                        vqxs_device_request_t *request) {
    // Ties the sizes at compile time, since the copies below take their lengths from the driver's
    // arrays and would run past the record if it were smaller. The image size is 124 blocks of
    // 4096 bytes, 507904 in all.
    static_assert(VQXC_ZT420_DIAG_ALARM_WORDS == 4 + ZT420_INPUTS * ZT420_ALARM_REGISTERS &&
                      VQXC_ZT420_DIAG_REGULATION_WORDS == ZT420_LOGGING_REGISTERS &&
                      VQXC_ZT420_IMAGE_BYTES == 124 * 4096,
                  "the diagnostic record holds what the driver reads");
    // The output record owns the image and the driver's structure just borrows a pointer to it, so
    // the bytes need no second copy and outlive the structure, which is freed on return.
    out.image = std::make_unique<uint8_t[]>(VQXC_ZT420_IMAGE_BYTES);
    auto memory = std::make_unique<zt420_image_t>();
    memory->image = out.image.get();
    const int rc = vqxs_device_call_on<zt420_image_request>(device, *request, memory.get());
    if (rc != 0) return rc;
    // Word 0 is the alarm switch and the tables start at word 4; words 1 to 3 are not set here.
    out.alarm_words[0] = memory->alarm_switch;
    std::memcpy(out.alarm_words + 4, memory->alarms, sizeof memory->alarms);
    std::memcpy(out.regulation_words, memory->logging, sizeof memory->logging);
    return 0;
}

using zt420dev_diagnostic_rec = vqxs_record<zt420_diagnostic_t, vqxc_zt420_diagnostic_serialize>;
using zt420dev_types_rec = vqxs_record<zt420_input_types_t, vqxc_zt420_input_types_serialize>;
using zt420dev_logging_rec = vqxs_record<zt420_log_settings_t, vqxc_zt420_log_settings_serialize>;
using zt420dev_ack_rec = vqxs_record<zt420_alarm_ack_t, vqxc_zt420_alarm_ack_serialize>;

// The clock record is the 32-bit time the ZT432's clock function takes.
using zt420dev_clock_rec = vqxs_record<uint32_t, vqxc_zt432_clock_serialize>;

using zt420dev_alarms_rec = vqxs_record<zt420_alarm_mode_t, vqxc_zt420_alarm_mode_serialize>;

// Reading needs the read right, acknowledging alarms the operate right, and changing settings, the
// clock or the memory the configure right. The entry numbered -1 ends the table, so a new function
// goes above it.
const vqxs_device_command_entry_t zt420dev_functions[] = {
    vqxs_device_function<vqxs_no_record, zt420dev_alarms_rec, zt420dev_get_alarms>(
        VQXC_ZT420_FUNC_GET_ALARMS, VQXS_RIGHT_READ, "Odczyt alarmów", 1),
    vqxs_device_function<zt420dev_alarms_rec, vqxs_no_record, zt420dev_set_alarms>(
        VQXC_ZT420_FUNC_SET_ALARMS, VQXS_RIGHT_CONFIGURE, "Zapis alarmów"),
    vqxs_device_function<zt420dev_clock_rec, vqxs_no_record, zt420dev_clock>(
        VQXC_ZT420_FUNC_SET_CLOCK, VQXS_RIGHT_CONFIGURE, "Ustawienie zegara"),
    vqxs_device_function<vqxs_no_record, zt420dev_types_rec, zt420dev_get_types>(
        VQXC_ZT420_FUNC_GET_TYPES, VQXS_RIGHT_READ, "Odczyt ustawień", 1),
    vqxs_device_function<zt420dev_types_rec, vqxs_no_record, zt420dev_set_types>(
        VQXC_ZT420_FUNC_SET_TYPES, VQXS_RIGHT_CONFIGURE, "Zapis ustawień"),
    vqxs_device_function<vqxs_no_record, zt420dev_logging_rec, zt420dev_get_logging>(
        VQXC_ZT420_FUNC_GET_LOGGING, VQXS_RIGHT_READ, "Odczyt informacji", 1),
    vqxs_device_function<zt420dev_logging_rec, vqxs_no_record, zt420dev_set_logging>(
        VQXC_ZT420_FUNC_SET_LOGGING, VQXS_RIGHT_CONFIGURE, "Zapis ustawień"),
    vqxs_device_function<vqxs_no_record, vqxs_no_record, zt420dev_erase>(
        VQXC_ZT420_FUNC_ERASE, VQXS_RIGHT_CONFIGURE, "Kasowanie pamięci rejestracji"),
    vqxs_device_function<vqxs_no_record, vqxs_no_record, zt420dev_ack_all>(
        VQXC_ZT420_FUNC_ACK_ALL, VQXS_RIGHT_OPERATE, "Kasowanie wszystkich alarmów"),
    vqxs_device_function<zt420dev_ack_rec, vqxs_no_record, zt420dev_ack_one>(
        VQXC_ZT420_FUNC_ACK_ONE, VQXS_RIGHT_OPERATE, "Kasowanie alarmu"),
    vqxs_device_function<vqxs_no_record, zt420dev_diagnostic_rec, zt420dev_diagnostic>(
        VQXC_ZT420_FUNC_DIAGNOSTIC, VQXS_RIGHT_READ, "Odczyt danych diagnostycznych", 1),
    {-1, 0, nullptr, nullptr, nullptr, nullptr, 0},
};

// Flag columns of an alarm table entry (bits 7, 5, 4, 2, 1, 0 of its flag register): the
// external signaller is the relay and the internal one the buzzer (the same bits 5 and 4 that
// tell, in the alarm states, that an alarm sounds the relay or the buzzer).
constexpr int zt420dev_flag_relay = 1, zt420dev_flag_buzzer = 2, zt420dev_flag_status = 3,
              zt420dev_flag_high = 4, zt420dev_flag_low = 5;

// A relay order of the alarm outputs: the module's driver has no request that switches its
// buzzer or relay, so the order is refused unsent (0x30000025). The module's own alarms drive
// them when alarming is on and an entry in use (a threshold or the status alarm enabled) has
// the order's signaller: the alarm tables are read and told as own_rules.
int zt420dev_relay_order(vqxs_device_t *device, vqxs_device_request_t *request) {
    // The order is both input and output: its keyword is read, and its three rule fields carry the
    // result back, since the return value is an error on every path.
    auto *order = static_cast<vqxs_relay_order_t *>(request->param1);
    if (order == nullptr) return VQXS_E_VQXC_DATA;
    // strnlen stops at the field's size, so a keyword that fills the array without a closing zero
    // is still read correctly.
    const std::string keyword(order->keyword, strnlen(order->keyword, sizeof order->keyword));
    const int column = keyword == "buzzer"  ? zt420dev_flag_buzzer
                       : keyword == "relay" ? zt420dev_flag_relay
                                            : -1;
    // Cleared before the keyword is judged, so an unknown keyword returns with all three at 0,
    // which tells it from tables that were read or missed.
    order->own_rules = 0;
    order->rules_read = 0;
    order->rules_missed = 0;
    auto tables = std::make_unique<zt420_alarms_t>();
    if (column < 0) return VQXS_E_NOT_SUPPORTED;
    // After a failed read own_rules stays 0 but rules_missed is 1, so the caller can tell unknown
    // rules from none.
    if (vqxs_device_call_on<zt420_get_alarms_request>(device, *request, tables.get()) != 0) {
        order->rules_missed = 1;
        return VQXS_E_NOT_SUPPORTED;
    }
    order->rules_read = 1;
    for (const zt420_alarm_table_t &t : tables->inputs)
        for (int p = 0; p < VQXC_ZT420_PARAMS; ++p) {
            // One of the three is enough; an entry that has a signaller flag but neither a
            // threshold nor the status alarm enabled does not count.
            const bool in_use = t.flags[zt420dev_flag_status][p] != 0 ||
                                t.flags[zt420dev_flag_high][p] != 0 ||
                                t.flags[zt420dev_flag_low][p] != 0;
            // own_rules is only ever raised, so one match among all inputs and parameters decides.
            // With alarming on and an entry whose high threshold and relay flag are set but whose
            // buzzer flag is clear, a relay order gets 1 from it and a buzzer order nothing.
            if (tables->on != 0 && in_use && t.flags[column][p] != 0) order->own_rules = 1;
        }
    return VQXS_E_NOT_SUPPORTED;
}

// The shared helper fills the row; its last argument is how relay orders reach
// zt420dev_relay_order, which has no entry in the function table.
const vqxs_device_class_ops_t zt420_device_class =
    ztmod_class_row("ZT420", &dev_zt420_driver, sizeof(zt420dev_private_t),
                    VQXC_ZT420_RECORD_SIZE, vqxc_zt420_data_serialize, zt420dev_config,
                    zt420dev_poll, zt420dev_functions,
                    ztmod_class_relay_query<zt420dev_relay_order>);

} // namespace

int zt420_device_query(vqxs_device_t *device, int32_t code, void *arg) {
    return vqxs_device_class_query(&zt420_device_class, device, code, arg);
}
