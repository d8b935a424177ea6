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

union zt620e_command_records {
    zt62x_ident_t ident;
    zt620e_state_t state;
    zt620e_settings_t settings;
    uint32_t time;
    zt620a_log_request_t range;
};

#define ZT620E_INFO_PID "x3.1|%|888.8|12|4|8001|7fff|8000|8000|7"

struct zt620e_model : zt62x::model_defaults {
    using data_t = zt620e_data_t;
    using state_t = zt620e_state_t;
    using answer_t = zt620e_log_answer_t;
    using record_t = zt620e_log_record_t;
    using extra_t = zt62x::no_extra;
    using command_records = zt620e_command_records;

    static constexpr const char *name = "ZT620E";
    static constexpr const dev_driver_t *driver = &dev_zt620e_driver;
    static constexpr vqxs_record_serializer_t data_serializer = vqxs_zt620e_data_serialize;
    static constexpr int32_t data_version = VQXS_ZT620E_RECORD_VERSION;
    static constexpr uint32_t var_slots = 0;
    static constexpr uint32_t req_state = ZT620E_REQ_STATE;
    static constexpr uint32_t req_clock_set = ZT620E_REQ_CLOCK_SET;
    static constexpr uint32_t req_log_read = ZT620E_REQ_LOG_READ;
    static constexpr uint32_t req_log_free = ZT620E_REQ_LOG_FREE;
    static constexpr const char *manual_read_text = "ZT620E <%s> manual log read: cnt <%u>";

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

    static const vqxs_device_command_entry_t commands[];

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

const vqxs_device_command_entry_t zt620e_model::commands[] = {
    {ZT62X_REQ_IDENT, VQXS_RIGHT_READ, nullptr, vqxs_zt62x_ident_serialize, nullptr,
     "Odczyt danych", 1},
    {ZT620E_REQ_FIRMWARE, VQXS_RIGHT_CONFIGURE, nullptr, nullptr, zt620e_class::firmware,
     "Aktualizacja firmware", 0},
    {ZT620E_REQ_CLOCK_SET, VQXS_RIGHT_CONFIGURE, vqxs_zt620a_clock_serialize, nullptr, nullptr,
     "Ustawianie czasu", 0},
    {ZT620E_REQ_STATE, VQXS_RIGHT_READ, nullptr, vqxs_zt620e_state_serialize, nullptr,
     "Odczyt danych", 1},
    {ZT620E_REQ_SETTINGS_WRITE, VQXS_RIGHT_OPERATE, vqxs_zt620e_settings_serialize, nullptr,
     nullptr, "Zapis ustawień", 0},
    {ZT620E_REQ_LOG_READ, VQXS_RIGHT_READ, vqxs_zt620a_log_request_serialize, nullptr,
     zt620e_class::manual_log_read, "Odczyt pamięci rejestracji", 1},
    {ZT620E_REQ_LOG_ERASE, VQXS_RIGHT_CONFIGURE, nullptr, nullptr, nullptr,
     "Kasowanie pamięci rejestracji", 0},
    {-1, 0, nullptr, nullptr, nullptr, nullptr, 0},
};

int zt620e_device_query(vqxs_device_t *device, int32_t code, void *arg) {
    return zt620e_class::query(device, code, arg);
}
