// The ZT620D humidity and temperature controller: the shared controller class
// (zt62x_controller.h) with its records, nine variables, eight alarm bits and its logged
// series. It takes part in no collective.
#include <iterator>

#include "base/vqxs.h"
#include "devices/zt62x_controller.h"
#include "records/zt620a_record.h"
#include "records/zt620d_record.h"
#include "zt620/zt620d.h"

namespace {

using zt62x::alarm_row;
using zt62x::value_row;

// Gives the shared zt62x::controller template what it needs to run a ZT620D: record types,
// requests, alarm and value tables and the command table. The controller, instantiated as
// zt620d_class, does the work; the model itself holds no changing data. A query comes in through
// zt620d_device_query and goes on with the controller's ops. The order of the source matters: the
// alias needs the complete model, and the command table needs the alias.
struct zt620d_model : zt62x::model_defaults {
    using data_t = zt620d_data_t;
    using state_t = zt620d_state_t;
    using answer_t = zt620d_log_answer_t;
    using record_t = zt620d_log_record_t;
    using extra_t = zt62x::no_extra;

    static constexpr const char *name = "ZT620D";
    static constexpr const dev_driver_t *driver = &dev_zt620d_driver;
    static constexpr vqxs_record_serializer_t data_serializer = vqxs_zt620d_data_serialize;
    static constexpr int32_t data_version = VQXS_ZT620D_RECORD_VERSION;
    // Matches the nine rows of vars. It is written out and not taken from var_count, so a row
    // added there calls for a change here too.
    static constexpr uint32_t var_slots = 9;
    using state_request = zt620d_state_request;
    using clock_set_request = zt620d_clock_set_request;
    using log_read_request = zt620d_log_read_request;
    using log_free_request = zt620d_log_free_request;
    static constexpr const char *manual_read_text = "ZT620D <%s> manual log read: cnt <%u>";

    // Each row owns one bit, so a value with several alarms can be taken apart: 5 is 1 + 4, the
    // humidity row and the heater temperature row. A new row needs a bit that is not yet in use.
    static constexpr alarm_row alarms[] = {
        {1, "alarm-zt620d-rh.wav", "alarm wilgotnosci"},
        {2, "alarm-zt620d-t.wav", "alarm temperatury powietrza"},
        {4, "alarm-zt620d-t-heater.wav", "alarm temperatury nagrzewnicy"},
        {8, "alarm-zt620d-t-cooler.wav", "alarm temperatury chlodnicy"},
        {16, "alarm-zt620d-t1.wav", "alarm temperatury pomocniczej nr 1"},
        {32, "alarm-zt620d-t2.wav", "alarm temperatury pomocniczej nr 2"},
        {64, "alarm-zt620d-t3.wav", "alarm temperatury pomocniczej nr 3"},
        {128, "alarm-zt620d-t4.wav", "alarm temperatury pomocniczej nr 4"},
    };
    // Counted from the table, so a row added to alarms reaches event_text without a second edit.
    static constexpr size_t alarm_count = std::size(alarms);

    // The readers capture nothing and widen their field to int32_t, so fields of different types
    // fit one row type.
    static constexpr value_row<state_t> vars[] = {
        {"RH", ZT62X_INFO_RH, [](const state_t &s) { return int32_t(s.rh); }},
        {"T powietrza", ZT62X_INFO_T, [](const state_t &s) { return int32_t(s.t_air); }},
        {"T nagrzewnicy", ZT62X_INFO_T, [](const state_t &s) { return int32_t(s.t_heater); }},
        {"T chłodnicy", ZT62X_INFO_T, [](const state_t &s) { return int32_t(s.t_cooler); }},
        {"T pomocniczy 1", ZT62X_INFO_T, [](const state_t &s) { return int32_t(s.t_aux1); }},
        {"T pomocniczy 2", ZT62X_INFO_T, [](const state_t &s) { return int32_t(s.t_aux2); }},
        {"T pomocniczy 3", ZT62X_INFO_T, [](const state_t &s) { return int32_t(s.t_aux3); }},
        {"T pomocniczy 4", ZT62X_INFO_T, [](const state_t &s) { return int32_t(s.t_aux4); }},
        {"nawilżanie", ZT62X_INFO_OUTPUT, [](const state_t &s) { return int32_t(s.humidifying); }},
    };
    static constexpr size_t var_count = std::size(vars);

    // These readers take a log record, not the state, and the order differs from vars:
    // humidification is row 0 here and row 8 there, so a position in one table must not be used in
    // the other.
    static constexpr value_row<record_t> series[] = {
        {"nawilżanie", ZT62X_INFO_OUTPUT, [](const record_t &r) { return int32_t(r.humidifying); }},
        {"RH", ZT62X_INFO_RH, [](const record_t &r) { return int32_t(r.rh); }},
        {"T powietrza", ZT62X_INFO_T, [](const record_t &r) { return int32_t(r.t_air); }},
        {"T nagrzewnicy", ZT62X_INFO_T, [](const record_t &r) { return int32_t(r.t_heater); }},
        {"T chłodnicy", ZT62X_INFO_T, [](const record_t &r) { return int32_t(r.t_cooler); }},
        {"T pomocniczy 1", ZT62X_INFO_T, [](const record_t &r) { return int32_t(r.t_aux1); }},
        {"T pomocniczy 2", ZT62X_INFO_T, [](const record_t &r) { return int32_t(r.t_aux2); }},
        {"T pomocniczy 3", ZT62X_INFO_T, [](const record_t &r) { return int32_t(r.t_aux3); }},
        {"T pomocniczy 4", ZT62X_INFO_T, [](const record_t &r) { return int32_t(r.t_aux4); }},
    };

    // Declared without its rows, because they call members of zt620d_class, which is built from
    // this struct and needs it complete.
    static const vqxs_device_command_entry_t functions[];

    // The device's own name goes into the text, not the model name, so that units with different
    // names can be told apart in an alarm.
    static int event_text(vqxs_device_t *device, vqxs_device_event_text_t *text) {
        return zt62x::event_text(text, device->name, alarms, alarm_count);
    }
    static void log_intro(vqxs_device_t *, uint32_t first, uint32_t last, uint32_t) {
        zt62x::log_time_range(name, first, last);
    }
};

using zt620d_class = zt62x::controller<zt620d_model>;

} // namespace

// The settings are read and written through the same serializer, so a client can send back the
// layout it received. The row with -1 has no handlers and closes the table; new commands go above
// it.
const vqxs_device_command_entry_t zt620d_model::functions[] = {
    zt620d_class::ident_function(),
    zt620d_class::firmware_function(),
    zt620d_class::clock_function<zt620d_clock_set_request>(),
    zt620d_class::read_function<zt620d_state_request, vqxs_zt620d_state_serialize>(
        "Odczyt ustawień"),
    zt620d_class::read_function<zt620d_settings_read_request, vqxs_zt620d_settings_serialize>("Odczyt ustawień"),
    zt620d_class::settings_write_function<zt620d_settings_write_request, vqxs_zt620d_settings_serialize>(),
    zt620d_class::log_read_function(),
    zt620d_class::log_erase_function<zt620d_log_erase_request>(),
    {-1, 0, nullptr, nullptr, nullptr, nullptr, 0},
};

// The model and its alias sit in an unnamed namespace, so other sources reach the class through
// this function.
int zt620d_device_query(vqxs_device_t *device, int32_t code, void *arg) {
    return vqxs_device_class_query(&zt620d_class::ops, device, code, arg);
}
