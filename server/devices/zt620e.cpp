// The ZT620E air-handling controller: the shared controller class (zt62x_controller.h) with its
// records and its logged series (no variables, no alarm bits, no collective). Its settings are
// only written: they travel inside its state.
#include "base/vqxs.h"
#include "devices/zt62x_controller.h"
#include "records/zt620a_record.h"
#include "records/zt620e_record.h"
#include "zt620/zt620e.h"

namespace {

using zt62x::value_row;

// Describes the ZT620E to the shared zt62x::controller template, which supplies the behaviour of
// the device through zt620e_class. Log records pass through the series table, where a row pairs a
// name and an info string with a reader for one field. Clients read the state and write the
// settings through the command table, which follows the alias because its rows are made by the
// finished controller class. The info string defined first serves the three PID rows of the
// series.
#define ZT620E_INFO_PID "x3.1|%|888.8|12|4|8001|7fff|8000|8000|7"

// Holds constants, tables and static hooks and no changing data. Two of the hooks, event_text and
// record_skipped, answer with a constant whatever they are given, so each log record goes on to
// the series.
struct zt620e_model : zt62x::model_defaults {
    using data_t = zt620e_data_t;
    using state_t = zt620e_state_t;
    using answer_t = zt620e_log_answer_t;
    using record_t = zt620e_log_record_t;
    using extra_t = zt62x::no_extra;

    static constexpr const char *name = "ZT620E";
    static constexpr const dev_driver_t *driver = &dev_zt620e_driver;
    static constexpr vqxs_record_serializer_t data_serializer = vqxs_zt620e_data_serialize;
    static constexpr int32_t data_version = VQXS_ZT620E_RECORD_VERSION;
    // Zero goes with the absence of a vars table here: the measurements leave through the state
    // serializer and the logged series instead.
    static constexpr uint32_t var_slots = 0;
    using state_request = zt620e_state_request;
    using clock_set_request = zt620e_clock_set_request;
    using log_read_request = zt620e_log_read_request;
    using log_free_request = zt620e_log_free_request;
    static constexpr const char *manual_read_text = "ZT620E <%s> manual log read: cnt <%u>";

    // Temperatures and humidities come first, then the set values, the outputs and the PID terms.
    // Name, info string and reader have to stay together in a row: a reader moved to its neighbour
    // would still log a plausible number, but under the wrong name.
    static constexpr value_row<record_t> series[] = {
        {"T ZT652", ZT62X_INFO_T, [](const record_t &r) { return int32_t(r.t_zt652); }},
        {"RH ZT652", ZT62X_INFO_RH, [](const record_t &r) { return int32_t(r.rh_zt652); }},
        {"T nawilżacz", ZT62X_INFO_T, [](const record_t &r) { return int32_t(r.t_humidifier); }},
        {"T wymiennik", ZT62X_INFO_T, [](const record_t &r) { return int32_t(r.t_exchanger); }},
        {"T termostat", ZT62X_INFO_T, [](const record_t &r) { return int32_t(r.t_thermostat); }},
        {"T dodatkowy", ZT62X_INFO_T, [](const record_t &r) { return int32_t(r.t_extra); }},
        {"T wewn. suchy", ZT62X_INFO_T, [](const record_t &r) { return int32_t(r.t_in_dry); }},
        {"T wewn. mokry", ZT62X_INFO_T, [](const record_t &r) { return int32_t(r.t_in_wet); }},
        {"RH wewnątrz", ZT62X_INFO_RH, [](const record_t &r) { return int32_t(r.rh_in); }},
        {"T zew. suchy", ZT62X_INFO_T, [](const record_t &r) { return int32_t(r.t_out_dry); }},
        {"T zewn. mokry", ZT62X_INFO_T, [](const record_t &r) { return int32_t(r.t_out_wet); }},
        {"RH zewnątrz", ZT62X_INFO_RH, [](const record_t &r) { return int32_t(r.rh_out); }},
        {"RH zadana", ZT62X_INFO_RH, [](const record_t &r) { return int32_t(r.rh_set); }},
        {"T zadana", ZT62X_INFO_T, [](const record_t &r) { return int32_t(r.t_set); }},
        {"T zadana chłodziwa", ZT62X_INFO_T, [](const record_t &r) { return int32_t(r.t_coolant_set); }},
        {"grzanie", ZT62X_INFO_OUTPUT, [](const record_t &r) { return int32_t(r.heating); }},
        {"chłodzenie", ZT62X_INFO_OUTPUT, [](const record_t &r) { return int32_t(r.cooling); }},
        {"nawilżanie", ZT62X_INFO_OUTPUT, [](const record_t &r) { return int32_t(r.humidifying); }},
        {"osuszanie", ZT62X_INFO_OUTPUT, [](const record_t &r) { return int32_t(r.drying); }},
        {"grzanie w nawilżaczu", ZT62X_INFO_OUTPUT,
         [](const record_t &r) { return int32_t(r.humidifier_heating); }},
        {"PID_T_P", ZT620E_INFO_PID, [](const record_t &r) { return int32_t(r.pid_p); }},
        {"PID_T_I", ZT620E_INFO_PID, [](const record_t &r) { return int32_t(r.pid_i); }},
        {"PID_T_D", ZT620E_INFO_PID, [](const record_t &r) { return int32_t(r.pid_d); }},
    };

    // The rows are defined below the alias, since they need zt620e_class and that class needs this
    // struct complete.
    static const vqxs_device_command_entry_t functions[];

    // Logs the time range under the model name; the device and the last argument are not used.
    static void log_intro(vqxs_device_t *, uint32_t first, uint32_t last, uint32_t) {
        zt62x::log_time_range(name, first, last);
    }
    // Its events have no texts of their own, and it raises none.
    static int event_text(vqxs_device_t *, vqxs_device_event_text_t *) { return 0; }
    // Its log records carry no skip byte.
    static bool record_skipped(const record_t &) { return false; }
};

using zt620e_class = zt62x::controller<zt620e_model>;

} // namespace

// The read row uses the state serializer and the write row the settings serializer, so the bytes a
// client reads are laid out by other code than the bytes it sends. The row with -1 closes the
// table and has to stay last.
const vqxs_device_command_entry_t zt620e_model::functions[] = {
    zt620e_class::ident_function(),
    zt620e_class::firmware_function(),
    zt620e_class::clock_function<zt620e_clock_set_request>(),
    zt620e_class::read_function<zt620e_state_request, vqxs_zt620e_state_serialize>(
        "Odczyt danych"),
    zt620e_class::settings_write_function<zt620e_settings_write_request, vqxs_zt620e_settings_serialize>(),
    zt620e_class::log_read_function(),
    zt620e_class::log_erase_function<zt620e_log_erase_request>(),
    {-1, 0, nullptr, nullptr, nullptr, nullptr, 0},
};

// Joins the controller's ops to the general class query and returns its answer unchanged.
int zt620e_device_query(vqxs_device_t *device, int32_t code, void *arg) {
    return vqxs_device_class_query(&zt620e_class::ops, device, code, arg);
}
