// What the device classes of the maker's Modbus modules share (their driver requests are typed,
// made with vqxs_device_call_on on the poll's or a client's request): the failure of a poll,
// the module clock kept in step with the computer's, the events of the alarm bits a module
// reports, and the server-side log of the values a class publishes.
//
// A module class keeps its private record under the device lock; these helpers take that lock
// only where they say so and call the driver outside it.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "base/status.h"
#include "base/vqxs.h"
#include "devices/device.h"
#include "devices/device_class.h"
#include "devices/device_services.h"
#include "devices/device_status.h"
#include "devices/relay_order.h"
#include "k480/k480_frame.h"
#include "records/zt432_record.h"
#include "ztmod/firmware.h"
#include "ztmod/zt432_codec.h"

// The end of a poll that failed with rc: VQXS_E_LOCKED (the group closes) as it is, else the
// communication error that sets the device's status.
int ztmod_class_poll_failed(vqxs_device_t *device, int rc);

// Automatic clock synchronisation: the device's "auto_sync_clock" when set, else the site's.
bool ztmod_class_auto_sync_clock(vqxs_device_t *device);

// The module clock kept within `max_diff` seconds of the computer's: when synchronisation is
// on and they differ by max_diff or more, set_clock(device, now, user) sets it (its result is
// the result). *set tells whether it was asked.
#define ZTMOD_CLASS_CLOCK_DIFF 30
int ztmod_class_clock_check(vqxs_device_t *device, uint32_t module_time, uint32_t max_diff,
                            int (*set_clock)(vqxs_device_t *, uint32_t, void *), void *user,
                            bool *set);

// The alarm bits a module reports as device events: each of the `count` bits whose state
// differs from *held raises event id_of(bit) with parameter param_of(bit), active 1 or 0. The
// first good poll (held_valid false) only takes the bits as they are, raising those set.
struct ztmod_alarm_bits_t {
    uint32_t held = 0;
    bool valid = false;
};
void ztmod_class_alarm_events(vqxs_device_t *device, ztmod_alarm_bits_t *held, uint32_t bits,
                              int count, int32_t (*id_of)(int), int32_t (*param_of)(int));

// The inputs whose sensor went missing (bit n for input n): bit n of `present` tells that input
// n has a sensor now; an input counts as missing only once it has had one (*seen, bit n, kept
// by the class across polls).
uint32_t ztmod_class_missing_sensors(uint32_t *seen, uint32_t present, int count);

// One published value of a module: its variable name under the device, the value cell and the
// variable's description and display information.
struct ztmod_value_t {
    char name[24];
    char description[48];
    char info[96];
    uint16_t quantity;
    bool valid;
    uint8_t cell[5];
};

// The server-side log of `count` values at `time` through the engine's one write path.
int ztmod_class_log_values(vqxs_device_t *device, const ztmod_value_t *values, int count,
                           uint32_t time);

// The record format of an identified module: its data format up to `highest` (1 when the module
// reports none this build knows).
uint8_t ztmod_class_record_version(const zt432_ident_t &ident, uint8_t highest);
// The record head of an identification (logging and clock bytes left as they are).
void ztmod_class_head(const zt432_ident_t &ident, uint8_t version, ztmod_record_head_t *head);

// The name "IN<n>" and the description "Wejście <n>" of input n (numbered from 1).
void ztmod_class_input_texts(int n, char (&name)[16], char (&description)[24]);

// The channels of a K480 reading as values "<prefix>_<channel>" (at most room); their count.
int ztmod_class_k480_values(const k480_data_t &reading, const char *prefix,
                            const char *description, ztmod_value_t *out, int room);
// One fixed-point value "<name>": value in 10^-decimals of the K480 unit `unit`, described for
// the variables and the database as a K480 channel of `quantity` (K480_Q_*) would be.
void ztmod_class_scaled_value(int32_t value, bool valid, uint8_t decimals, uint8_t unit,
                              uint16_t quantity, const char *name, const char *description,
                              ztmod_value_t *out);
// One whole-number value "<name>" (valid or not).
void ztmod_class_raw_value(int32_t value, bool valid, const char *name, const char *description,
                           ztmod_value_t *out);

// A device function's refusal of a client's record: 87 with one log line naming what.
int ztmod_class_refuse(vqxs_device_t *device, const char *what);
// A text of a client's record ends inside its field.
template <size_t N> bool ztmod_class_text_ends(const char (&field)[N]) {
    return std::memchr(field, 0, N) != nullptr;
}
// An IPv4 address of a record (first octet first) as the settings words the module drivers
// send low byte first.
uint32_t ztmod_class_address_word(const uint8_t address[4]);

// The engine's keys directory ("" when the device has no configuration).
std::string ztmod_class_keys_dir(vqxs_device_t *device);

// Device function 2 of the modules that take firmware: the client's bytes (the firmware file,
// no record around it) with the engine's keys directory go to the driver's firmware request,
// made by `make` with the upload record, which checks the file before anything is sent.
int ztmod_class_firmware(vqxs_device_t *device, vqxs_device_request_t *request,
                         dev_driver_request_t (*make)(const ztmod_firmware_t *));
// The function table's row of that device function for the driver's firmware request kind K.
template <class K>
int ztmod_class_firmware_call(vqxs_device_t *device, vqxs_device_request_t *request) {
    return ztmod_class_firmware(device, request,
                                [](const ztmod_firmware_t *fw) { return dev_request_make<K>(fw); });
}
template <class K>
constexpr vqxs_device_command_entry_t ztmod_class_firmware_row(int32_t function) {
    return {function, VQXS_RIGHT_CONFIGURE, nullptr, nullptr, ztmod_class_firmware_call<K>,
            "Ładowanie programu", 0};
}


// ---- the poll state every module class keeps ----
//
// A module class's private record begins with this state (the skeleton finds it there): the
// last poll's validity, whether the module is identified since the last failure, and the
// values the last good poll published. Guarded by the device lock.
#define ZTMOD_CLASS_VALUES_MAX 64
struct ztmod_class_state_t {
    uint8_t valid;
    uint8_t identified;
    int count;
    // What the texts of values[i] were made for (ztmod_class_values_t; 0: nothing known).
    uint64_t shapes[ZTMOD_CLASS_VALUES_MAX];
    // The texts of values[i] by number: a new number whenever they change (0: none yet), and
    // the number the variable of slot i last took (0: none); the last number given.
    uint32_t texts[ZTMOD_CLASS_VALUES_MAX];
    uint32_t published[ZTMOD_CLASS_VALUES_MAX];
    uint32_t texts_made;
    ztmod_value_t values[ZTMOD_CLASS_VALUES_MAX];
};

// The values of a good poll written in place into the kept values, under the device lock: a
// value whose slot held the same input, kind and channel shape (quantity, decimals, unit) at
// the last poll keeps its texts and takes only its reading; any other has its texts made, as
// ztmod_class_k480_values, ztmod_class_scaled_value and ztmod_class_raw_value make them.
// Values past ZTMOD_CLASS_VALUES_MAX are left out.
class ztmod_class_values_t {
  public:
    explicit ztmod_class_values_t(ztmod_class_state_t *state) : state_(state) {}
    int count() const { return count_; }
    // The channels of a K480 reading on input n as "IN<n>_<channel>".
    void k480(int input, const k480_data_t &reading);
    // One fixed-point value "IN<n>" of input n (as ztmod_class_scaled_value).
    void scaled(int input, int32_t value, bool valid, uint8_t decimals, uint8_t unit,
                uint16_t quantity);
    // One whole-number value "IN<n>" of input n (as ztmod_class_raw_value).
    void raw(int input, int32_t value, bool valid);
    // The inputs of a module (kinds as the ZT432's): a K480 input's channels, another
    // input's raw value.
    void inputs(const zt432_input_t *inputs, int count);
    // The poll's values are the kept ones: their count and valid; identified when the poll
    // identified the module.
    void keep(bool identified);

  private:
    // The next slot and whether its texts are those of `shape`; nullptr when full.
    ztmod_value_t *slot(uint64_t shape, bool *same);
    ztmod_class_state_t *state_;
    int count_ = 0;
};

// Whether the module is identified (under the device lock).
bool ztmod_class_identified(vqxs_device_t *device);
// The module to be identified again at the next poll (after a write that changes it).
void ztmod_class_forget(vqxs_device_t *device);
// A poll that failed with rc: not valid, not identified, then ztmod_class_poll_failed.
int ztmod_class_poll_lost(vqxs_device_t *device, int rc);
// A good poll: valid, identified, and its values kept (at most ZTMOD_CLASS_VALUES_MAX).
void ztmod_class_poll_kept(vqxs_device_t *device, const ztmod_value_t *values, int count);
// The end of a good poll: the communication time stamped now, its values kept, *read set and
// the device's status OK with its record.
int ztmod_class_poll_done(vqxs_device_t *device, const ztmod_value_t *values, int count,
                          const void *record, bool *read);

// The private record of a module class that keeps only its record beside the skeleton's state.
template <class Data> struct ztmod_class_private_t {
    ztmod_class_state_t state; // first: the skeleton's
    Data data;                 // the record of the last good poll
};
// The record of the last good poll of such a class (copied under the device lock) and, when
// identified is given, whether the module is identified (under the same lock).
template <class Data> Data ztmod_class_data(vqxs_device_t *device, bool *identified = nullptr) {
    vqxs_device_lock(device);
    const auto *p = static_cast<ztmod_class_private_t<Data> *>(device->private_data);
    Data data = p->data;
    if (identified != nullptr) *identified = p->state.identified != 0;
    vqxs_device_unlock(device);
    return data;
}
// The end of a good poll of such a class: its record, the communication time and its values
// kept under one hold of the device lock, *read set, then the device's status OK with its
// record.
template <class Data>
int ztmod_class_poll_done(vqxs_device_t *device, const Data &data, const ztmod_value_t *values,
                          int count, bool *read) {
    vqxs_device_lock(device);
    static_cast<ztmod_class_private_t<Data> *>(device->private_data)->data = data;
    vqxs_device_set_comm_time(device, 0, false);
    ztmod_class_poll_kept(device, values, count);
    vqxs_device_unlock(device);
    *read = true;
    return vqxs_device_set_status(device, VQXS_DEVICE_STATUS_OK, &data);
}
// What a poll needs to know before it asks the driver, under one hold of the device lock:
// whether the module is identified, and the device's own automatic clock synchronisation
// (-1: the site's, read by ztmod_class_poll_clock_sync outside the lock).
struct ztmod_class_poll_start_t {
    bool identified;
    int8_t auto_sync_clock;
};
ztmod_class_poll_start_t ztmod_class_poll_start(vqxs_device_t *device);
// The automatic clock synchronisation of that start (as ztmod_class_auto_sync_clock).
bool ztmod_class_poll_clock_sync(vqxs_device_t *device, const ztmod_class_poll_start_t &start);
// A good poll of a class whose private record is the skeleton's state alone, and whose record
// is the device's current-data record itself (a flat record of sizeof(Data) bytes), built in
// place by a poll that started with `start`: fill(data, values) runs under one hold of the
// device lock with the record of the last good poll and a writer of the kept values; then the
// communication time is stamped, the values kept (the module identified when this poll
// identified it; one forgotten since the start stays forgotten), *read set and the device's
// status OK with the record, which is then not copied again.
template <class Data, class Fill>
int ztmod_class_poll_in_place(vqxs_device_t *device, const ztmod_class_poll_start_t &start,
                              bool *read, Fill &&fill) {
    vqxs::device *object = vqxs::device::from_view(device);
    auto *record = static_cast<Data *>(object->data_record());
    if (record == nullptr || object->data_size() != sizeof(Data))
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_INTERNAL,
                              "device <%s>: its class has no record of its size", device->name);
    vqxs_device_lock(device);
    ztmod_class_values_t values(static_cast<ztmod_class_state_t *>(device->private_data));
    fill(*record, values);
    vqxs_device_set_comm_time(device, 0, false);
    values.keep(!start.identified);
    vqxs_device_unlock(device);
    *read = true;
    return vqxs_device_set_status(device, VQXS_DEVICE_STATUS_OK, record);
}

// The class row's log and publish functions over the kept values (not valid while the last
// poll failed or the device is not OK).
int ztmod_class_log(vqxs_device_t *device, uint32_t time);
int ztmod_class_publish(vqxs_device_t *device, vqxs_vars_t *vars);

// Opens the device's driver with its Modbus unit, the "modbus_address" key (1), of the
// device's section (the configuration lock held by the caller).
int ztmod_class_open(vqxs_device_t *device, vqxs_device_config_t *config);

// A row's query that answers the alarm outputs' relay order (a call of code VQXS_RELAY_ORDER)
// with `order`; any other query code is not the class's.
template <int (*order)(vqxs_device_t *, vqxs_device_request_t *)>
int ztmod_class_relay_query(vqxs_device_t *device, int32_t code, void *arg) {
    auto *request = static_cast<vqxs_device_request_t *>(arg);
    if (code != VQXS_QUERY_CALL || request == nullptr || request->code != VQXS_RELAY_ORDER)
        return VQXS_E_NOT_SUPPORTED;
    return order(device, request);
}

// The class row of a module whose log and publish are the skeleton's over the kept values (at
// most ZTMOD_CLASS_VALUES_MAX variables), with the row's own query when given.
constexpr vqxs_device_class_ops_t ztmod_class_row(
    const char *keyword, const dev_driver_t *driver, uint32_t private_size, uint32_t data_size,
    vqxs_record_serializer_t serializer,
    int (*configure)(vqxs_device_t *, vqxs_device_config_t *),
    int (*poll)(vqxs_device_t *, vqxs_device_poll_t *, bool *),
    const vqxs_device_command_entry_t *functions,
    int (*query)(vqxs_device_t *, int32_t, void *) = nullptr) {
    return {
        .keyword = keyword,
        .driver = driver,
        .private_size = private_size,
        .data_size = data_size,
        .data_serializer = serializer,
        .data_flat = true,
        .var_count = ZTMOD_CLASS_VALUES_MAX,
        .configure = configure,
        .poll = poll,
        .log = ztmod_class_log,
        .publish = ztmod_class_publish,
        .functions = functions,
        .query = query,
    };
}
