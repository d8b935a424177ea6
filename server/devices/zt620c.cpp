// The ZT620C composting controller: the shared controller class (zt62x_controller.h) with its
// own records (compost, inlet and outlet temperatures, O2, ventilation and fresh air), the O2
// result in the gas block, outside air from the site's ZT652, twelve alarm bits (raised without
// texts of their own) and its logged series.
#include <iterator>

#include "base/vqxs.h"
#include "devices/zt62x_controller.h"
#include "records/zt620a_record.h"
#include "records/zt620c_record.h"
#include "zt620/zt620c.h"

namespace {

using zt62x::alarm_row;
using zt62x::value_row;

struct zt620c_model : zt62x::model_defaults {
    using data_t = zt620c_data_t;
    using state_t = zt620c_state_t;
    using answer_t = zt620c_log_answer_t;
    using record_t = zt620c_log_record_t;
    using extra_t = zt62x::no_extra;

    static constexpr const char *name = "ZT620C";
    static constexpr const dev_driver_t *driver = &dev_zt620c_driver;
    static constexpr vqxs_record_serializer_t data_serializer = vqxs_zt620c_data_serialize;
    static constexpr uint32_t var_slots = 17;
    static constexpr bool group_member = true;
    static constexpr bool gas = true;
    static constexpr bool outside_air = true;
    static constexpr bool log_skips_shown = false;
    using state_request = zt620c_state_request;
    using clock_set_request = zt620c_clock_set_request;
    using log_read_request = zt620c_log_read_request;
    using log_free_request = zt620c_log_free_request;
    using outside_air_request = zt620c_outside_air_request;
    static constexpr int air_level = SYS_LOG_NOTICE;
    static constexpr const char *air_send_text = "ZT620C (%s): sending ext air data (rh %d, t %d)";
    static constexpr const char *air_deferred_text =
        "ZT620C (%s): sending ext air data deferred, no valid data";

    static constexpr alarm_row alarms[] = {
        {1, nullptr, nullptr},   {2, nullptr, nullptr},   {4, nullptr, nullptr},
        {8, nullptr, nullptr},   {16, nullptr, nullptr},  {32, nullptr, nullptr},
        {64, nullptr, nullptr},  {128, nullptr, nullptr}, {256, nullptr, nullptr},
        {512, nullptr, nullptr}, {1024, nullptr, nullptr}, {2048, nullptr, nullptr},
    };
    static constexpr size_t alarm_count = std::size(alarms);

    static constexpr value_row<state_t> vars[] = {
        {"wentylacja", ZT62X_INFO_OUTPUT, [](const state_t &s) { return int32_t(s.ventilation); }},
        {"powietrze", ZT62X_INFO_OUTPUT, [](const state_t &s) { return int32_t(s.air); }},
        {"T kompostu 1", ZT62X_INFO_T, [](const state_t &s) { return int32_t(s.t_compost1); }},
        {"T kompostu 2", ZT62X_INFO_T, [](const state_t &s) { return int32_t(s.t_compost2); }},
        {"T kompostu 3", ZT62X_INFO_T, [](const state_t &s) { return int32_t(s.t_compost3); }},
        {"T kompostu 4", ZT62X_INFO_T, [](const state_t &s) { return int32_t(s.t_compost4); }},
        {"T kompostu", ZT62X_INFO_T, [](const state_t &s) { return int32_t(s.t_compost); }},
        {"T na wylocie 1", ZT62X_INFO_T, [](const state_t &s) { return int32_t(s.t_outlet1); }},
        {"T na wylocie 2", ZT62X_INFO_T, [](const state_t &s) { return int32_t(s.t_outlet2); }},
        {"T na wylocie", ZT62X_INFO_T, [](const state_t &s) { return int32_t(s.t_outlet); }},
        {"T na wlocie 1", ZT62X_INFO_T, [](const state_t &s) { return int32_t(s.t_inlet1); }},
        {"T na wlocie 2", ZT62X_INFO_T, [](const state_t &s) { return int32_t(s.t_inlet2); }},
        {"T na wlocie", ZT62X_INFO_T, [](const state_t &s) { return int32_t(s.t_inlet); }},
        {"O2", ZT62X_INFO_O2, [](const state_t &s) { return int32_t(uint16_t(s.o2)); }},
        {"T zadana", ZT62X_INFO_T, [](const state_t &s) { return int32_t(s.t_set); }},
        {"O2 zadane", ZT62X_INFO_O2, [](const state_t &s) { return int32_t(uint16_t(s.o2_set)); }},
    };
    static constexpr size_t var_count = std::size(vars);

    static constexpr value_row<record_t> series[] = {
        {"faza", "b1||8|2|2|00|04|00|00|3", [](const record_t &r) { return int32_t(r.phase); }},
        {"wentylacja", ZT62X_INFO_OUTPUT, [](const record_t &r) { return int32_t(r.ventilation); }},
        {"powietrze", ZT62X_INFO_OUTPUT, [](const record_t &r) { return int32_t(r.air); }},
        {"T na wlocie 1", ZT62X_INFO_T, [](const record_t &r) { return int32_t(r.t_inlet1); }},
        {"T na wlocie 2", ZT62X_INFO_T, [](const record_t &r) { return int32_t(r.t_inlet2); }},
        {"T na wlocie", ZT62X_INFO_T, [](const record_t &r) { return int32_t(r.t_inlet); }},
        {"T na wylocie 1", ZT62X_INFO_T, [](const record_t &r) { return int32_t(r.t_outlet1); }},
        {"T na wylocie 2", ZT62X_INFO_T, [](const record_t &r) { return int32_t(r.t_outlet2); }},
        {"T na wylocie", ZT62X_INFO_T, [](const record_t &r) { return int32_t(r.t_outlet); }},
        {"T kompostu 1", ZT62X_INFO_T, [](const record_t &r) { return int32_t(r.t_compost1); }},
        {"T kompostu 2", ZT62X_INFO_T, [](const record_t &r) { return int32_t(r.t_compost2); }},
        {"T kompostu 3", ZT62X_INFO_T, [](const record_t &r) { return int32_t(r.t_compost3); }},
        {"T kompostu 4", ZT62X_INFO_T, [](const record_t &r) { return int32_t(r.t_compost4); }},
        {"T kompostu", ZT62X_INFO_T, [](const record_t &r) { return int32_t(r.t_compost); }},
        {"O2", ZT62X_INFO_O2, [](const record_t &r) { return int32_t(uint16_t(r.o2)); }},
        {"T zadana", ZT62X_INFO_T, [](const record_t &r) { return int32_t(r.t_set); }},
        {"O2 zadane", ZT62X_INFO_O2, [](const record_t &r) { return int32_t(uint16_t(r.o2_set)); }},
    };

    static const vqxs_device_command_entry_t functions[];

    static void config_log(vqxs_device_t *device, vqxs_device_config_t *config, uint8_t address,
                           uint32_t tolerance) {
        vqxs_log(SYS_LOG_NOTICE, "  type: ZT620C");
        vqxs_log(SYS_LOG_NOTICE, "  port: %s", config->path != nullptr ? config->path : "");
        vqxs_log(SYS_LOG_NOTICE, "device #%u: address: %02u", unsigned(device->id),
                 unsigned(address));
        vqxs_log(SYS_LOG_NOTICE, "device #%u: clock sync diff: %lu s", unsigned(device->id),
                 static_cast<unsigned long>(tolerance));
    }

    static void gas_state(const state_t &s, vqxs_zt62x_gas_state_t *g) {
        zt62x::gas_block(s, zt62x::no_value, int16_t(s.gas_o2), g);
    }

    static void log_intro(vqxs_device_t *, uint32_t, uint32_t, uint32_t count) {
        vqxs_log(SYS_LOG_NOTICE, "  log read: %u records", unsigned(count));
    }
};

using zt620c_class = zt62x::controller<zt620c_model>;

} // namespace

const vqxs_device_command_entry_t zt620c_model::functions[] = {
    zt620c_class::ident_function(),
    zt620c_class::firmware_function(),
    zt620c_class::clock_function<zt620c_clock_set_request>(),
    zt620c_class::read_function<zt620c_state_request, vqxs_zt620c_state_serialize>(
        "Odczyt ustawień"),
    zt620c_class::read_function<zt620c_settings_read_request, vqxs_zt620c_settings_serialize>("Odczyt ustawień"),
    zt620c_class::settings_write_function<zt620c_settings_write_request, vqxs_zt620c_settings_serialize>(),
    zt620c_class::log_read_function(),
    zt620c_class::log_erase_function<zt620c_log_erase_request>(),
    {-1, 0, nullptr, nullptr, nullptr, nullptr, 0},
};

// EVENT_TEXT is not answered: the ZT620C's alarm events carry no texts of their own.
int zt620c_device_query(vqxs_device_t *device, int32_t code, void *arg) {
    return vqxs_device_class_query(&zt620c_class::ops, device, code, arg);
}
