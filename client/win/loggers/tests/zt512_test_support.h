// What the ZT512 tests share: loggers of the panel's record as the engine would publish them,
// and the record coded by the model's own codec into a library device of an offline site.
#pragma once

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "device_test_support.h"
#include "records/zt512_record.h"

namespace zt512_test {

// A connected logger with a full battery, valid readings, its name (may be empty) and
// number.
inline vqxc_zt512_logger_t logger(uint16_t serial, const char *name = "")
{
    vqxc_zt512_logger_t l{};
    l.serial = serial;
    std::strncpy(l.name, name, sizeof l.name - 1);
    l.link_state = 2;
    l.battery_state = 6;
    l.valid = 1;
    l.rec_on = 1;
    l.rec_period = 5;
    l.temperature = 215;
    l.server_interval = 300;
    l.mem_fill = 125;
    return l;
}

// The settings the settings sheet starts from: server and router times, temperature and
// humidity limits, the alarm delays, recording every 10 s with the dew point; the current name
// "Hala".
inline void set_sheet_settings(vqxc_zt512_logger_t &l)
{
    l.server_interval = 120;
    l.server_timeout = 300;
    l.router_timeout = 20;
    l.t_lo = -100;
    l.t_hi = 300;
    l.rh_lo = 200;
    l.rh_hi = 800;
    l.door_min_time = 30;
    l.alarm_delay = 2;
    l.power_alarm_delay = 3;
    l.t_alarm_on = 1;
    l.rec_period = 10;
    l.meas_period = 1;
    l.rec_dew_point = 1;
    std::strcpy(l.current_name, "Hala");
}

// The panel's record: the loggers in list order, the revision, the change counter, the time.
struct record_spec {
    std::vector<vqxc_zt512_logger_t> loggers;
    uint32_t revision = 1;
    uint32_t changes = 1;
    uint32_t now = 1800000000;
    bool direct = false;
    bool memory_blocked = true;
};

// The record taken by the library device (state 0 unless given).
inline void publish(vqxc::device *device, const record_spec &spec, int32_t state = 0)
{
    vqxc_zt512_data_t data{};
    list_init(&data.loggers, true);
    for (const vqxc_zt512_logger_t &l : spec.loggers) {
        auto *copy = static_cast<vqxc_zt512_logger_t *>(std::malloc(sizeof l));
        *copy = l;
        list_append(&data.loggers, copy);
    }
    data.revision = spec.revision;
    data.changes = spec.changes;
    data.now = spec.now;
    data.direct = spec.direct ? 1 : 0;
    data.memory_blocked = spec.memory_blocked ? 1 : 0;
    device_test::record(device, data, state);
    vqxc_zt512_data_free(&data);
}

} // namespace zt512_test
