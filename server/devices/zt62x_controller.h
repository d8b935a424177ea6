// The ZT620 climate controllers' device classes (ZT620A, ZT620B, ZT620C, ZT620D, ZT620E): what
// the five classes share, written once, and their query functions (registry rows). Each model's
// own file (zt620a.cpp ... zt620e.cpp) fills a model row (the `Model` of the templates below:
// its records, request codes, variables, logged series, alarm bits and texts, its device
// functions) and answers the query codes with the class row zt62x::controller<Model>::ops, a
// vqxs_device_class_ops_t of the shared functions (devices/device_class.h). The functions the
// family shares (identification, firmware, clock, state, settings, log read and erase) are
// written once as the row makers of zt62x::controller; a model's table lists the ones it has
// with its own codes and records.
//
// A controller device polls its controller on the ZT620 bus through its model's driver
// (zt620/): the identification until the controller reports a valid application, then the
// state; it sets the controller's clock when it differs, downloads the controller's log into
// the data cache through the engine's measurement write, hands outside-air readings of the
// site's ZT652 transmitter to the ZT620A and ZT620C, keeps the gas block that the gas-exchange
// collective reads (queries 17-19), publishes the controller's values as variables and raises a
// device event for each alarm bit that goes on or off once a poll without a communication error
// armed them. Clients run the commands of the model's table (read, settings, clock, log read
// and erase, firmware).
//
// Private record: one controller_private per device, made in CONFIG over the framework's zeroed
// block (plain data; the ZT620A's extras hold its output samples, self-tuning and the boil file).
//
// Locks: the device lock guards the private record (stored current data, identified flag, gas
// block and group value, samples, tuning); driver requests run through the comm path's access
// queue (never under the device lock). Automatic and manual log reads run under the device's
// log-read lock, which also guards the ZT620A's boil file. A ZT652's reading is copied under
// that device's own lock (k480_device_last_reading). The configuration lock (nvs boil time,
// folders) is taken with no device lock held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <type_traits>

#include "base/status.h"
#include "base/vqxs.h"
#include "common/cfg.h"
#include "common/fifo.h"
#include "common/log.h"
#include "common/pbuf.h"
#include "common/sys/file.h"
#include "common/sys/time.h"
#include "db/infostr.h"
#include "db/vqxdb.h"
#include "devices/device.h"
#include "devices/device_class.h"
#include "devices/device_services.h"
#include "devices/device_status.h"
#include "devices/time_source.h"
#include "devices/zt62x_group.h"
#include "records/zt620a_record.h"
#include "zt620/zt620_comm.h"
#include "zt620/zt620a.h" // the log-read range every model takes

// The class query functions (registry rows "ZT620A" ... "ZT620E").
int zt620a_device_query(vqxs_device_t *device, int32_t code, void *arg);
int zt620b_device_query(vqxs_device_t *device, int32_t code, void *arg);
int zt620c_device_query(vqxs_device_t *device, int32_t code, void *arg);
int zt620d_device_query(vqxs_device_t *device, int32_t code, void *arg);
int zt620e_device_query(vqxs_device_t *device, int32_t code, void *arg);

namespace zt62x {

constexpr uint32_t retry_ms = 60000;       // the next poll after a failed one
constexpr uint32_t default_poll_ms = 1000; // poll_period 0
constexpr uint32_t air_period_s = 30;      // outside air is sent at most this often
constexpr uint32_t air_send_now = 0xFFFFFFFFu; // the last send: send at the next poll
constexpr uint32_t future_s = 1800;        // log records newer than now + this are refused
constexpr uint32_t log_to_newest = 0x7FFFFFFFu;
constexpr uint16_t auto_log_selector = 2;
constexpr uint8_t app_valid = 0;    // identification: a valid application answered
constexpr uint8_t app_firmware = 3; // the application is being replaced
constexpr int16_t no_value = int16_t(0x8000);

// One alarm bit of a model: its event's sound file and text (NULL: the model has none).
struct alarm_row {
    uint16_t bit;
    const char *sound;
    const char *text;
};

// One variable or logged series of a record R: its name, info string and value (a 16-bit or
// 8-bit value widened; 0x8000 marks none for the 16-bit ones).
template <typename R>
struct value_row {
    const char *name;
    const char *info;
    int32_t (*value)(const R &);
};

// Info strings the models share.
#define ZT62X_INFO_RH "w3.1|%|888.8|5|4|0000|03e8|8000|8000|7"
#define ZT62X_INFO_T "x3.1|°C|888.8|6|4|fe70|03e8|8000|8000|7"
#define ZT62X_INFO_CO2 "w5|ppm|88888|13|4|0000|2710|8000|8000|7"
#define ZT62X_INFO_O2 "w3.1|%|888.8|14|4|0000|03e8|8000|8000|7"
#define ZT62X_INFO_OUTPUT "b3|%|888|12|4|00|64|ff|ff|7"

// What every model keeps: Data is its current-data record, Extra what only it adds.
template <typename Data, typename Extra>
struct controller_private {
    uint8_t address;    // bus address 0-99
    uint8_t identified; // the stored identification is valid
    uint8_t alarms_armed;
    uint16_t previous_alarms;
    vqxs::zt62x_address_check address_check;
    uint32_t last_air_send;          // tick seconds; air_send_now: at the next poll
    vqxs_zt62x_gas_state_t gas;      // for the gas-exchange collective
    uint32_t group_value;            // remaining seconds of the measuring phase (the group's)
    uint32_t clock_tolerance;        // s
    Data stored;                     // the stored current data
    Extra extra;
};

struct no_extra {};

template <typename Model>
using private_of = controller_private<typename Model::data_t, typename Model::extra_t>;

template <typename Model>
private_of<Model> *private_record(vqxs_device_t *device) {
    return static_cast<private_of<Model> *>(device->private_data);
}

// The device lock for a scope.
class device_hold {
  public:
    explicit device_hold(vqxs_device_t *device) : device_(device) { vqxs_device_lock(device_); }
    ~device_hold() { vqxs_device_unlock(device_); }
    device_hold(const device_hold &) = delete;
    device_hold &operator=(const device_hold &) = delete;

  private:
    vqxs_device_t *device_;
};

// ---- the pieces that do not depend on the model (zt62x_controller.cpp) ----

// The automatic log read and the clock source in effect: the device's value, or the site's
// when it is -1.
int8_t effective_auto_log_read(vqxs_device_t *device);
int8_t effective_auto_sync_clock(vqxs_device_t *device);

// A failed driver request of a poll: the communication error reported (nothing when the group
// is closing); answers the code.
int poll_failure(vqxs_device_t *device, int rc);

// A value cell of the measurement records and variables: the value's low bytes, little-endian.
void value_cell(int32_t value, uint8_t cell[VQXDB_VALUE_SIZE]);

// Writes one measurement (time, value cell) of "<device table prefix>/<name>" through the
// engine's measurement write; 0 or its code.
int write_series(vqxs_device_t *device, vqxdb_t *db, uint32_t time, const char *name,
                 const char *info, int32_t value);

// Publishes count variables of a record through `value` (0..count-1 into the device's slots),
// group "Pozostałe", no position, each variable's kind the quantity of its info string.
int publish_vars(vqxs_device_t *device, vqxs_vars_t *vars, bool valid, const char *const *names,
                 const char *const *infos, const int32_t *values, size_t count);

// EVENT_TEXT of an alarm bit for the model's table (device events only; the communication
// events are the framework's).
int event_text(vqxs_device_event_text_t *text, const char *device_name, const alarm_row *rows,
               size_t count);

// The alarm events between two sets of alarm bits: state 1 for a bit that went on, 0 for one
// that went off, bits of the table only.
void alarm_edges(vqxs_device_t *device, const alarm_row *rows, size_t count, uint16_t before,
                 uint16_t now);

// The ZT652's outside air for request 13: true with humidity and temperature (tenths) when a
// ZT652 of the site has a valid kind-6 reading; false when it has none or communicates with
// errors; *found tells whether there is a ZT652 device at all.
bool outside_air_reading(vqxs_device_t *device, int16_t *rh, int16_t *t, bool *found);

// Command 5: the client's input is the whole firmware image, exactly 65536 bytes (anything
// else is refused with 0x30000002 and 87 before anything reaches the controller). The image is
// sent with the model's request 5; `marking` runs before the request (the application state
// 3) and `done` after its success.
int firmware_command(vqxs_device_t *device, vqxs_device_request_t *request, const char *model,
                     void (*marking)(vqxs_device_t *), void (*done)(vqxs_device_t *));

// The manual log read's temporary database file: a new unique name in the temporary folder
// for the model (each read its own file, so reads of two devices never share one).
int temp_log_file(char *out, size_t size, const char *model);
// The file's bytes as the command's answer; the file is deleted.
int load_log_file(pbuf_t *answer, const char *path);

// The progress a client's log read of the ZT622, ZT624 and ZT626 tells: each record's read passes through the path's queue,
// whose start notice goes on once; its done notice becomes the share of the log read so far (by
// the record's time between the first and the last one the controller holds) when that share
// changed, and 100 % goes on once as the done notice itself; the driver's own notices pass
// unchanged; the end of the read is the work-done notice.
class log_progress {
  public:
    log_progress(const vqxs_device_request_t *command, uint32_t first, uint32_t last)
        : callback_(command->callback), user_(command->user), first_(first), last_(last) {}
    ~log_progress() { tell(VQXS_EVENT_WORK_DONE); }
    log_progress(const log_progress &) = delete;
    log_progress &operator=(const log_progress &) = delete;

    // Makes a record's driver call report here; `time` is the time of the record it reads.
    void relay(vqxs_device_request_t *call, const uint32_t *time) {
        time_ = time;
        call->callback = callback_ != nullptr ? &log_progress::notice : nullptr;
        call->user = this;
    }

  private:
    static int notice(void *user, int kind, int value, int reserved1, int reserved2) {
        auto *self = static_cast<log_progress *>(user);
        if (kind != ACCESS_EVENT_KIND || (value != ACCESS_EVENT_START && value != ACCESS_EVENT_DONE))
            return self->callback_(self->user_, kind, value, reserved1, reserved2);
        if (value == ACCESS_EVENT_START) {
            if (self->started_) return 0;
            self->started_ = true;
            return self->tell(ACCESS_EVENT_START);
        }
        const int64_t span = int64_t(self->last_) - int64_t(self->first_);
        int64_t percent =
            span > 0 ? 100 * (int64_t(*self->time_) - int64_t(self->first_)) / span : 100;
        if (percent < 0) percent = 0;
        if (percent > 100) percent = 100;
        if (int(percent) == self->shown_ || self->shown_ == 100) return 0;
        self->shown_ = int(percent);
        return self->tell(self->shown_ == 100 ? ACCESS_EVENT_DONE : self->shown_);
    }
    int tell(int value) const {
        return callback_ != nullptr ? callback_(user_, ACCESS_EVENT_KIND, value, 0, 0) : 0;
    }

    dev_progress_callback_t callback_;
    void *user_;
    uint32_t first_, last_;
    const uint32_t *time_ = nullptr;
    bool started_ = false;
    int shown_ = -1;
};

// ---- the model rows ----

// What a model row gives when it has nothing of its own (a model row derives from it and
// overrides what differs): no gas block, no outside air, no group queries, no extras, the
// skip byte of its log records honoured, past and future records logged.
struct model_defaults {
    static constexpr int32_t data_version = 0; // 0: the framework's
    static constexpr bool group_member = false; // answers queries 17-19
    static constexpr bool gas = false;          // has a gas block (and gas_state)
    static constexpr bool outside_air = false;  // takes a ZT652's outside air
    static constexpr bool log_skips_shown = true;
    static constexpr size_t alarm_count = 0;
    static constexpr size_t var_count = 0;
    static constexpr const char *manual_read_text = nullptr;

    template <typename Extra> static void init_extra(Extra &) {}
    static int stop(vqxs_device_t *) { return 0; }
    // EVENT_TEXT not answered: the framework's texts.
    static int event_text(vqxs_device_t *, vqxs_device_event_text_t *) {
        return VQXS_E_NOT_SUPPORTED;
    }
    static void config_log(vqxs_device_t *, vqxs_device_config_t *, uint8_t address,
                           uint32_t tolerance) {
        vqxs_log(SYS_LOG_NOTICE, "  address %02u", unsigned(address));
        vqxs_log(SYS_LOG_NOTICE, "  clock sync diff %lus", static_cast<unsigned long>(tolerance));
    }
    template <typename Priv, typename State>
    static void after_state(vqxs_device_t *, Priv *, const State &) {}
    template <typename Priv, typename Data>
    static int tuning_steps(vqxs_device_t *, vqxs_device_poll_t *, Priv *, Data *) {
        return 0;
    }
    template <typename Record> static bool record_skipped(const Record &r) { return r.skip != 0; }
    struct log_pass {};
    static log_pass log_begin(vqxs_device_t *, vqxdb_t *) { return {}; }
    template <typename Record> static void log_record(vqxs_device_t *, log_pass &, const Record &) {}
    static void log_end(vqxs_device_t *, log_pass &) {}
};

// The gas block of a controller state (the ZT620A and ZT620C name the fields alike); the
// meter's result is the model's own (co2, o2; -32768 none).
template <typename State>
void gas_block(const State &s, int16_t co2, int16_t o2, vqxs_zt62x_gas_state_t *g) {
    g->co2_source = s.co2_source;
    g->ext_inlet_source = s.ext_inlet_source;
    g->measure_time = uint32_t(int32_t(s.measure_time));
    g->request = s.gas_request != 0 ? 1 : 0;
    g->valve_state = s.valve_internal != 0 ? 1u : s.valve_external != 0 ? 2u : 0u;
    g->co2 = co2;
    g->o2 = o2;
}

// The log writer's first line of the models that show the time range read.
void log_time_range(const char *model, uint32_t first, uint32_t last);

// The collectives' queries 17-19 of a group member: the bus address, the gas block (copied
// under the device lock) and the group's remaining measuring time (stored under it).
// The gas collective's queries of every controller family (the ZT620s, ZT622, ZT624 and ZT626):
// the bus address, a copy of the gas block, the remaining seconds stored. The caller holds the
// device lock; 0x30000025 for any other code.
inline int gas_member_query(uint8_t address, const vqxs_zt62x_gas_state_t &gas, uint32_t &seconds,
                            int32_t code, void *arg) {
    switch (code) {
    case VQXS_QUERY_BUS_ADDRESS:
        *static_cast<uint8_t *>(arg) = address;
        return 0;
    case VQXS_QUERY_GAS_DATA:
        *static_cast<vqxs_zt62x_gas_state_t *>(arg) = gas;
        return 0;
    case VQXS_QUERY_GAS_TIME:
        seconds = *static_cast<const uint32_t *>(arg);
        return 0;
    default:
        return VQXS_E_NOT_SUPPORTED;
    }
}

template <typename Model>
int group_query(vqxs_device_t *device, int32_t code, void *arg) {
    private_of<Model> *p = private_record<Model>(device);
    if (arg == nullptr || p == nullptr) return VQXS_E_INTERNAL;
    device_hold hold(device);
    return gas_member_query(p->address, p->gas, p->group_value, code, arg);
}

// ---- the model template ----

template <typename Model>
class controller {
  public:
    using data_t = typename Model::data_t;
    using state_t = typename Model::state_t;
    using answer_t = typename Model::answer_t;
    using record_t = std::remove_pointer_t<decltype(answer_t::records)>;
    using priv_t = private_of<Model>;

    // CONFIG: the private record cleared, "address" and "clock_sync_diff" read, the driver
    // opened with the address.
    static int config(vqxs_device_t *device, vqxs_device_config_t *config) {
        // The current-data format version clients decode the record with (0: the framework's).
        if (Model::data_version != 0) device->data_version = Model::data_version;
        auto *p = new (device->private_data) priv_t{};
        p->last_air_send = air_send_now;
        Model::init_extra(p->extra);
        int address = cfg_get_int_at(config->tree, config->section, "address", 0);
        if (address < 0 || address > 99) {
            vqxs_log(SYS_LOG_WARNING, "%s <%s>: address %d out of 0-99, 0 taken", Model::name,
                     device->name, address);
            address = 0;
        }
        p->address = uint8_t(address);
        p->stored.address = p->address;
        int diff = cfg_get_int_at(config->tree, config->section, "clock_sync_diff", 30);
        p->clock_tolerance = diff < 0 ? 0u : uint32_t(diff);
        Model::config_log(device, config, p->address, p->clock_tolerance);
        const uint32_t open_address = p->address;
        return vqxs_device_open(device, &open_address);
    }

    // One poll: identification, state, clock, the model's extras, gas block, outside air, the
    // automatic log read; the record stored and published; the alarm edges.
    static int poll(vqxs_device_t *device, vqxs_device_poll_t *poll) {
        priv_t *p = private_record<Model>(device);
        poll->interval_ms = retry_ms;
        data_t record{};
        record.auto_log_read = effective_auto_log_read(device);
        record.auto_sync_clock = effective_auto_sync_clock(device);
        record.address = p->address;

        bool identified;
        {
            device_hold hold(device);
            identified = p->identified != 0;
            if (identified) record.ident = p->stored.ident;
        }
        if (!identified) {
            int rc = vqxs_device_call_on<zt62x_ident_request>(device, poll->request,
                                                              &record.ident);
            if (rc != 0) return poll_failure(device, rc);
            identified = record.ident.app_state == app_valid;
            device_hold hold(device);
            p->identified = identified ? 1 : 0;
            device->firmware_ok = identified ? 1 : 0;
        }

        vqxs_zt62x_gas_state_t gas{};
        bool log_read = false;
        if (identified) {
            int rc = identified_steps(device, poll, p, &record, &gas, &log_read);
            if (rc != 0) {
                device_hold hold(device);
                p->identified = 0;
                return poll_failure(device, rc);
            }
        }

        p->address_check.check(vqxs_device_get_manager(device), p->address);
        record.address_conflict = p->address_check.conflict() ? 1 : 0;
        bool armed;
        uint16_t before;
        {
            device_hold hold(device);
            if constexpr (Model::gas) record.state.gas_time_left = int16_t(p->group_value);
            p->stored = record;
            p->gas = gas;
            device->problem_flags = p->address_check.apply(device->problem_flags);
            armed = p->alarms_armed != 0;
            before = p->previous_alarms;
        }
        vqxs_device_set_comm_time(device, int32_t(state_clock(record)), false);
        int result = vqxs_device_set_status(device, VQXS_DEVICE_STATUS_OK, &record);
        poll->interval_ms = log_read                  ? 0
                            : device->poll_period != 0 ? device->poll_period
                                                       : default_poll_ms;
        if constexpr (Model::alarm_count > 0) {
            if (armed && identified)
                alarm_edges(device, Model::alarms, Model::alarm_count, before,
                            uint16_t(record.state.alarms));
        }
        return result;
    }

    // VARS: the model's variables of the stored state (valid while the device communicates
    // and its state was read).
    static int vars(vqxs_device_t *device, vqxs_vars_t *vars) {
        constexpr size_t n = Model::var_count;
        if constexpr (n == 0) {
            return 0;
        } else {
            priv_t *p = private_record<Model>(device);
            const char *names[n];
            const char *infos[n];
            int32_t values[n];
            bool valid;
            {
                device_hold hold(device);
                valid = device->status == VQXS_DEVICE_STATUS_OK && p->identified != 0;
                for (size_t i = 0; i < n; ++i) {
                    names[i] = Model::vars[i].name;
                    infos[i] = Model::vars[i].info;
                    values[i] = Model::vars[i].value(p->stored.state);
                }
            }
            return publish_vars(device, vars, valid, names, infos, values, n);
        }
    }

    // Command 11: the new records (range 0, 0) into the data cache, or the range as asked into
    // a temporary database file (and the data cache when the device archives its logs) whose
    // bytes become the answer.
    static int manual_log_read(vqxs_device_t *device, const zt620a_log_request_t &asked,
                               vqxs_device_request_t *request) {
        auto *out = static_cast<pbuf_t *>(request->param4);
        if (out == nullptr) return VQXS_E_INTERNAL;
        int rc = pbuf_reset(out, 0);
        if (rc != 0) return vqxs_error_no_memory();
        rc = vqxs_device_log_read_lock(device);
        if (rc != 0) return rc;
        const bool fresh = asked.time_from == 0 && asked.time_to == 0;
        zt620a_log_request_t range = asked;
        if (fresh) range = {device->last_log_time + 1, log_to_newest, 0};
        answer_t answer{};
        rc = vqxs_device_call_on<typename Model::log_read_request>(device, *request, &range,
                                                                   &answer);
        if (rc == 0) {
            if constexpr (Model::manual_read_text != nullptr)
                vqxs_log(SYS_LOG_INFO, Model::manual_read_text, device->name,
                         unsigned(answer.record_count));
            if (answer.record_count > 0) rc = write_manual(device, &answer, fresh, out);
            vqxs_device_call_direct<typename Model::log_free_request>(device, &answer);
        }
        vqxs_device_log_read_unlock(device);
        return rc;
    }

    // Command 5 with the application state 3 shown while the image is replaced.
    static int firmware(vqxs_device_t *device, vqxs_device_request_t *request) {
        return firmware_command(device, request, Model::name, mark_firmware, firmware_done);
    }

    // ---- the family's device functions (a model's table lists the ones it has) ----

    // The identification as the controller answers it.
    static constexpr vqxs_device_command_entry_t ident_function() {
        return vqxs_device_driver_function<zt62x_ident_request, nullptr,
                                           vqxs_zt62x_ident_serialize>(VQXS_RIGHT_READ,
                                                                       "Odczyt danych", 1);
    }
    // The firmware image (the client's bytes as they came, checked by firmware_command).
    static constexpr vqxs_device_command_entry_t firmware_function() {
        return vqxs_device_function<vqxs_no_record, vqxs_no_record, firmware>(
            int32_t(zt62x_firmware_request::code), VQXS_RIGHT_CONFIGURE,
            "Aktualizacja firmware");
    }
    // The controller's clock set to the client's time (the model's kind K).
    template <class K> static constexpr vqxs_device_command_entry_t clock_function() {
        return vqxs_device_driver_function<K, vqxs_zt620a_clock_serialize, nullptr>(
            VQXS_RIGHT_CONFIGURE, "Ustawianie czasu");
    }
    // A record the controller answers (its state, its settings: the model's kind K).
    template <class K, vqxs_record_serializer_t Codec>
    static constexpr vqxs_device_command_entry_t read_function(const char *event_text) {
        return vqxs_device_driver_function<K, nullptr, Codec>(VQXS_RIGHT_READ, event_text, 1);
    }
    // The client's settings written to the controller (the model's kind K).
    template <class K, vqxs_record_serializer_t Codec>
    static constexpr vqxs_device_command_entry_t settings_write_function() {
        return vqxs_device_driver_function<K, Codec, nullptr>(VQXS_RIGHT_OPERATE,
                                                              "Zapis ustawień");
    }
    // Command 11 (manual_log_read).
    static constexpr vqxs_device_command_entry_t log_read_function() {
        return vqxs_device_function<vqxs_record<zt620a_log_request_t,
                                                vqxs_zt620a_log_request_serialize>,
                                    vqxs_no_record, manual_log_read>(
            int32_t(Model::log_read_request::code), VQXS_RIGHT_READ,
            "Odczyt pamięci rejestracji", 1);
    }
    // The controller's log erased (the model's kind K).
    template <class K> static constexpr vqxs_device_command_entry_t log_erase_function() {
        return vqxs_device_driver_function<K, nullptr, nullptr>(VQXS_RIGHT_CONFIGURE,
                                                                "Kasowanie pamięci rejestracji");
    }

    // ---- the class row ----

    // POLL: the class logs in its poll (the downloaded log), so the row has no log function.
    static int poll_row(vqxs_device_t *device, vqxs_device_poll_t *p, bool *) {
        return poll(device, p);
    }
    static int stop_row(vqxs_device_t *device) {
        return device != nullptr && device->private_data != nullptr ? Model::stop(device) : 0;
    }
    // EVENT_TEXT (the model's) and the collectives' queries 17-19 of a group member.
    static int other_query(vqxs_device_t *device, int32_t code, void *arg) {
        switch (code) {
        case VQXS_QUERY_EVENT_TEXT:
            return Model::event_text(device, static_cast<vqxs_device_event_text_t *>(arg));
        case VQXS_QUERY_BUS_ADDRESS:
        case VQXS_QUERY_GAS_DATA:
        case VQXS_QUERY_GAS_TIME:
            if (!Model::group_member) return VQXS_E_NOT_SUPPORTED;
            return group_query<Model>(device, code, arg);
        default:
            return VQXS_E_NOT_SUPPORTED;
        }
    }

    // The model's class row; its registry row's query function hands it to
    // vqxs_device_class_query.
    static const vqxs_device_class_ops_t ops;

  private:
    static uint32_t state_clock(const data_t &record) { return record.state.clock; }

    // The stored record shows application state 3 to the clients while the image is replaced.
    static void mark_firmware(vqxs_device_t *device) {
        priv_t *p = private_record<Model>(device);
        data_t shown;
        {
            device_hold hold(device);
            p->stored.ident.app_state = app_firmware;
            shown = p->stored;
        }
        if (device->status == VQXS_DEVICE_STATUS_OK)
            vqxs_device_set_status(device, VQXS_DEVICE_STATUS_OK, &shown);
    }
    // The next poll identifies the controller again.
    static void firmware_done(vqxs_device_t *device) {
        device_hold hold(device);
        private_record<Model>(device)->identified = 0;
    }

    // Steps 3.1 to 3.8 of a poll of an identified controller; a driver error is returned (the
    // caller clears the identified flag).
    static int identified_steps(vqxs_device_t *device, vqxs_device_poll_t *poll, priv_t *p,
                                data_t *record, vqxs_zt62x_gas_state_t *gas, bool *log_read) {
        {
            device_hold hold(device);
            // Only a poll without a communication error arms the alarm edges, so the first
            // poll after the start or after a failure raises nothing for bits already set.
            p->alarms_armed = device->status == VQXS_DEVICE_STATUS_OK ? 1 : 0;
            if constexpr (Model::alarm_count > 0)
                if (p->alarms_armed) p->previous_alarms = uint16_t(p->stored.state.alarms);
        }
        int rc = vqxs_device_call_on<typename Model::state_request>(device, poll->request,
                                                                    &record->state);
        if (rc != 0) return rc;

        int64_t sync = vqxs_time_get_for_sync(record->auto_sync_clock, int64_t(record->state.clock),
                                              int32_t(p->clock_tolerance), device);
        if (sync != -1) {
            uint32_t when = uint32_t(sync);
            rc = vqxs_device_call_on<typename Model::clock_set_request>(device, poll->request,
                                                                        &when);
            if (rc != 0) return rc;
        }

        Model::after_state(device, p, record->state);
        if constexpr (Model::gas) Model::gas_state(record->state, gas);
        if constexpr (Model::outside_air) {
            rc = send_outside_air(device, poll, p, record);
            if (rc != 0) return rc;
        }
        rc = Model::tuning_steps(device, poll, p, record);
        if (rc != 0) return rc;
        return auto_log_read(device, poll, record, log_read);
    }

    // Outside air for the controller, at most every 30 s.
    static int send_outside_air(vqxs_device_t *device, vqxs_device_poll_t *poll, priv_t *p,
                                data_t *record) {
        {
            device_hold hold(device);
            record->ext_rh = p->stored.ext_rh;
            record->ext_t = p->stored.ext_t;
        }
        const uint32_t now = uint32_t(sys_tick_sec());
        if (p->last_air_send != air_send_now && now - p->last_air_send < air_period_s) return 0;
        p->last_air_send = now;
        int16_t rh = no_value, t = no_value;
        bool found = false;
        if (!outside_air_reading(device, &rh, &t, &found)) {
            if (found) {
                // Asked again at the next poll.
                vqxs_log(Model::air_level, Model::air_deferred_text, device->name);
                p->last_air_send = air_send_now;
            }
            record->ext_rh = record->ext_t = no_value;
            return 0;
        }
        vqxs_log(Model::air_level, Model::air_send_text, device->name, int(rh), int(t));
        zt62x_outside_air_t air{rh, t};
        int rc = vqxs_device_call_on<typename Model::outside_air_request>(device, poll->request,
                                                                          &air);
        if (rc != 0) return rc;
        record->ext_rh = rh;
        record->ext_t = t;
        return 0;
    }

    // The automatic log read (under the log-read lock) and the log position it reports.
    static int auto_log_read(vqxs_device_t *device, vqxs_device_poll_t *poll, data_t *record,
                             bool *log_read) {
        const state_t &state = record->state;
        if (record->auto_log_read == 0) {
            record->log_position = -1;
            return 0;
        }
        int rc = vqxs_device_log_read_lock(device);
        if (rc != 0) return rc;
        const uint32_t last = device->last_log_time;
        if (last >= state.log_newest) {
            record->log_position = state.log_last;
            vqxs_device_log_read_unlock(device);
            return 0;
        }
        zt620a_log_request_t range{last + 1, log_to_newest, auto_log_selector};
        answer_t answer{};
        rc = vqxs_device_call_on<typename Model::log_read_request>(device, poll->request, &range,
                                                                   &answer);
        if (rc != 0) {
            vqxs_device_log_read_unlock(device);
            return rc;
        }
        bool written = true;
        if (answer.record_count > 0) {
            vqxs_log(SYS_LOG_INFO, "%s <%s> auto log read: cnt <%u>", Model::name, device->name,
                     unsigned(answer.record_count));
            log_job job{&answer};
            // A failed write leaves the records in the controller; they are read again at the
            // next regular poll rather than at once in a loop.
            written = vqxs_device_write_log_data(device, log_writer, &job, nullptr, true,
                                                 nullptr) == 0;
            if (answer.records[answer.record_count - 1].time == state.log_newest)
                vqxs_device_flush_data_async(device);
            record->log_position = int16_t(answer.header5 + 1);
        } else {
            record->log_position = state.log_first;
        }
        vqxs_device_call_direct<typename Model::log_free_request>(device, &answer);
        vqxs_device_log_read_unlock(device);
        *log_read = written;
        return 0;
    }

    struct log_job {
        const answer_t *answer;
    };

    // The log writer: every record newer than the last stored one and not in the future
    // becomes one measurement per series (and the model's extras, the ZT620A's boil data).
    static int log_writer(vqxs_device_t *device, vqxdb_t *db, void *user, uint32_t *time) {
        const auto *job = static_cast<const log_job *>(user);
        const answer_t &answer = *job->answer;
        const uint32_t count = answer.record_count;
        if (count == 0) return 0;
        Model::log_intro(device, answer.records[0].time, answer.records[count - 1].time, count);
        const uint32_t now = vqxs_time_now();
        auto extras = Model::log_begin(device, db);
        for (uint32_t i = 0; i < count; ++i) {
            const record_t &r = answer.records[i];
            if (Model::record_skipped(r)) continue;
            if (r.time <= *time) {
                if (Model::log_skips_shown)
                    vqxs_log_time_range(SYS_LOG_WARNING, "log record from past", r.time, *time);
                continue;
            }
            if (r.time > now + future_s) {
                if (Model::log_skips_shown)
                    vqxs_log_time_range(SYS_LOG_WARNING, "log record from future", r.time, now);
                continue;
            }
            *time = r.time;
            for (const value_row<record_t> &row : Model::series) {
                int rc = write_series(device, db, r.time, row.name, row.info, row.value(r));
                if (rc != 0)
                    return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_WRITE_DATA_FILE, rc,
                                              "cannot write cache data file");
            }
            Model::log_record(device, extras, r);
        }
        Model::log_end(device, extras);
        return 0;
    }

    static int write_manual(vqxs_device_t *device, const answer_t *answer, bool fresh,
                            pbuf_t *out) {
        log_job job{answer};
        if (fresh) {
            int rc = vqxs_device_write_log_data(device, log_writer, &job, nullptr, true, nullptr);
            if (rc == 0) vqxs_device_flush_data_async(device);
            return rc;
        }
        char path[SYS_PATH_MAX + 1];
        int rc = temp_log_file(path, sizeof path, Model::name);
        if (rc != 0) return rc;
        const bool archive = vqxs_device_get_auto_log_archive(device);
        rc = vqxs_device_write_log_data(device, log_writer, &job, nullptr, archive, path);
        if (rc == 0) rc = load_log_file(out, path);
        else sys_file_delete(path);
        if (rc == 0 && archive) vqxs_device_flush_data_async(device);
        return rc;
    }
};

template <typename Model>
const vqxs_device_class_ops_t controller<Model>::ops = {
    .keyword = Model::name,
    .driver = Model::driver,
    .private_size = sizeof(private_of<Model>),
    .data_size = sizeof(typename Model::data_t),
    .data_serializer = Model::data_serializer,
    .var_count = Model::var_slots,
    .configure = controller<Model>::config,
    .poll = controller<Model>::poll_row,
    .publish = controller<Model>::vars,
    .stop = controller<Model>::stop_row,
    .functions = Model::functions,
    .query = controller<Model>::other_query,
};

} // namespace zt62x
