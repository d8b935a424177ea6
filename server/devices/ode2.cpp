// ODE2: a frequency inverter driving a fan or pump. The class keeps the frequency setpoint
// (0.1 Hz, "ode2_speed") and mode ("ode2_mode"), sends them at the first poll after a
// configuration load and again whenever the frequency limit ("ode2_speed_limit", lifted while
// the variable named by "ode2_speed_limit_var" holds a value above 0) lowers them, reads the
// inverter's present frequency and mode, publishes and logs "V" (0 while stopped), and keeps a
// change made at the inverter itself as the new setpoint in the configuration.
#include <cstdio>
#include <cstring>

#include "base/config.h"
#include "base/status.h"
#include "common/cfg.h"
#include "common/sys/error.h"
#include "db/infostr.h"
#include "devices/device_class.h"
#include "devices/device_services.h"
#include "devices/device_status.h"
#include "devices/meter_class.h"
#include "modbus_instruments/ode2.h"

namespace {

constexpr const char *ode2_info = "w3.1|Hz|888.8|49|4|0000|0258|8000|8000|7";
constexpr uint32_t ode2_poll_ms = 1000;
constexpr uint8_t ode2_address = 1;
constexpr size_t ode2_name_size = 261;
// The datum registered with "V": a write carrying it comes from the variable.
constexpr uint8_t ode2_write_datum = 1;

struct ode2dev_private_t {
    ode2_data_t data; // the inverter's present frequency and mode
    uint16_t speed;   // setpoint
    uint8_t mode;     // mode setpoint
    uint8_t sent;     // the setpoint went out since the configuration load
    char limit_var[ode2_name_size];
    uint16_t limit; // 0: none
};

int ode2dev_send(vqxs_device_t *device, vqxs_device_request_t *request, bool unconditional,
                 bool table_locked);

ode2dev_private_t *ode2dev(vqxs_device_t *device) {
    return static_cast<ode2dev_private_t *>(device->private_data);
}

class ode2dev_lock {
  public:
    explicit ode2dev_lock(vqxs_device_t *device) : device_(device) { vqxs_device_lock(device_); }
    ~ode2dev_lock() { vqxs_device_unlock(device_); }
    ode2dev_lock(const ode2dev_lock &) = delete;
    ode2dev_lock &operator=(const ode2dev_lock &) = delete;

  private:
    vqxs_device_t *device_;
};

// The limit variable lifts the limit while it is there, readable, valid and above 0.
bool ode2dev_limit_lifted(const char *name, bool table_locked) {
    if (name[0] == '\0') return false;
    vqxs_device_var_reading_t reading;
    int rc = table_locked ? vqxs_device_read_var_locked(name, &reading)
                          : vqxs_device_read_var(name, &reading);
    if (rc != 0 || reading.valid == 0) return false;
    vqxdb_info_t info;
    if (vqxdb_info_parse(&info, reading.info) != 0) return false;
    if (!vqxdb_value_is_valid(reading.value, &info)) return false;
    double value = 0;
    return vqxdb_value_to_double(reading.value, &info, &value, false) && value > 0;
}

int32_t ode2dev_shown(const ode2dev_private_t &p) {
    return p.mode == ODE2_MODE_STOP ? 0 : p.data.frequency;
}

const meter_var_t ode2_var = {"V", nullptr, ode2_info, 0, 0, nullptr};

int ode2dev_config(vqxs_device_t *device, vqxs_device_config_t *config) {
    ode2dev_private_t *p = ode2dev(device);
    device->data_version = VQXS_METER_RECORD_VERSION;
    const char *limit_var = cfg_get_value_at(config->tree, config->section, "ode2_speed_limit_var");
    {
        ode2dev_lock lock(device);
        p->speed = uint16_t(cfg_get_int_at(config->tree, config->section, "ode2_speed", 50));
        p->mode = uint8_t(cfg_get_int_at(config->tree, config->section, "ode2_mode", 2));
        p->limit = uint16_t(cfg_get_int_at(config->tree, config->section, "ode2_speed_limit", 200));
        std::snprintf(p->limit_var, sizeof p->limit_var, "%s",
                      limit_var != nullptr ? limit_var : "");
        p->sent = 0;
    }
    vqxs_log(SYS_LOG_INFO, "  address <0x%02x>", ode2_address);
    // The Modbus driver takes the unit address as the parameter's value.
    return vqxs_device_open(device, reinterpret_cast<const void *>(uintptr_t(ode2_address)));
}

int ode2dev_poll(vqxs_device_t *device, vqxs_device_poll_t *poll, bool *) {
    ode2dev_private_t *p = ode2dev(device);
    poll->interval_ms = device->poll_period != 0 ? device->poll_period : ode2_poll_ms;
    ode2_speed_t setpoint{};
    bool first;
    uint32_t status_before = device->status;
    {
        ode2dev_lock lock(device);
        setpoint.speed = p->speed;
        setpoint.mode = p->mode;
        first = p->sent == 0;
    }
    vqxs_device_request_t request = poll->request;
    request.param1 = &setpoint;
    int rc = ode2_set_speed(device, &request, first);
    if (rc != 0) return rc;
    if (first) {
        ode2dev_lock lock(device);
        p->sent = 1;
    }

    ode2_speed_t read{};
    request = poll->request;
    vqxs_device_request_set(&request, dev_request_make<ode2_report_request>(nullptr, &read));
    rc = vqxs_device_call(device, &request);
    if (rc != 0) return rc == VQXS_E_LOCKED ? rc : vqxs_device_comm_error(device, rc);

    int64_t due = vqxs_device_log_due(device);
    int result = 0;
    if (due >= 0) {
        int32_t value = read.mode == ODE2_MODE_STOP ? 0 : int32_t(read.speed);
        result = meter_class_log(device, &ode2_var, value, due);
    }
    ode2_data_t data{};
    data.frequency = int16_t(read.speed);
    data.mode = read.mode;
    bool changed;
    {
        ode2dev_lock lock(device);
        p->data = data;
        changed = status_before == VQXS_DEVICE_STATUS_OK &&
                  (read.speed != p->speed || read.mode != p->mode);
    }
    vqxs_device_set_comm_time(device, 0, false);
    int status_rc = vqxs_device_set_status(device, VQXS_DEVICE_STATUS_OK, &data);
    if (status_rc != 0 && result == 0) result = status_rc;
    if (changed) {
        // A change made at the inverter itself becomes the setpoint, kept in the configuration.
        if (device->config != nullptr) {
            cfg_node_t *tree = vqxs_config_lock(device->config);
            cfg_set_int_at(tree, device->section, "ode2_speed", int(read.speed));
            cfg_set_int_at(tree, device->section, "ode2_mode", int(read.mode));
            vqxs_config_unlock(device->config);
        }
        ode2dev_lock lock(device);
        p->speed = read.speed;
        p->mode = read.mode;
    }
    return result;
}

int ode2dev_vars(vqxs_device_t *device, vqxs_vars_t *vars) {
    ode2dev_private_t *p = ode2dev(device);
    int32_t value;
    bool valid;
    {
        ode2dev_lock lock(device);
        value = ode2dev_shown(*p);
        valid = device->status == VQXS_DEVICE_STATUS_OK;
    }
    uint8_t cell[5] = {};
    std::memcpy(cell, &value, 4); // little-endian host
    void **slot = vqxs_device_var(device, 0);
    int rc = vqxs_device_add_var(device, vars, slot, valid, cell, "V", "V",
                                 VQXS_DEVICE_VAR_GROUP_DEFAULT, VQXS_DEVICE_VAR_POSITION_NONE, 0,
                                 ode2_info);
    if (rc != 0) return rc;
    return vqxs_device_var_writable(device, vars, "V", &ode2_write_datum, 1);
}

int ode2dev_write_value(vqxs_device_t *device, const vqxs_device_write_value_t *write) {
    if (write == nullptr || write->value == nullptr || write->context == nullptr ||
        *static_cast<const uint8_t *>(write->context) != ode2_write_datum)
        return vqxs_error_set_sys(SYS_LOG_WARNING, VQXS_E_INTERNAL, SYS_ERROR_INVALID_PARAMETER,
                                  "ODE2 (%s): write without its variable", device->name);
    uint16_t speed;
    std::memcpy(&speed, write->value, sizeof speed);
    ode2_speed_t setpoint{speed, 0};
    vqxs_device_request_t request;
    vqxs_device_request_init(&request, device, ODE2_SET_SPEED, nullptr, nullptr);
    vqxs_device_request_set(&request, dev_request_make<ode2_set_speed_request>(&setpoint));
    request.priority = 100;
    // The variables table calls its device writes with the table lock held.
    return ode2dev_send(device, &request, true, true);
}

// Command 1000: the setpoint the client sent, through the limit (the request's first record).
int ode2dev_set(vqxs_device_t *device, const ode2_speed_t &, vqxs_device_request_t *request) {
    return ode2_set_speed(device, request, true);
}

int ode2dev_speed_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    auto *s = static_cast<ode2_speed_t *>(record);
    if (s == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    if (mode == PBUF_MODE_DECODE) {
        ode2_speed_t copy = *s;
        int rc = pbuf_field_u16(pb, mode, &copy.speed, size);
        if (rc == 0) rc = pbuf_field_u8b(pb, mode, &copy.mode, size);
        if (rc == 0) *s = copy;
        return rc;
    }
    int rc = pbuf_field_u16(pb, mode, &s->speed, size);
    return rc != 0 ? rc : pbuf_field_u8b(pb, mode, &s->mode, size);
}

int ode2dev_mode_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    auto *s = static_cast<ode2_speed_t *>(record);
    if (s == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    return pbuf_field_u8b(pb, mode, &s->mode, size);
}

// Command 2 hands the driver the mode byte itself.
int ode2dev_mode(vqxs_device_t *device, const ode2_speed_t &setting,
                 vqxs_device_request_t *request) {
    uint8_t mode = setting.mode;
    return vqxs_device_call_on<ode2_set_mode_request>(device, *request, &mode);
}

const vqxs_device_command_entry_t ode2_commands[] = {
    vqxs_device_function<vqxs_record<ode2_speed_t, ode2dev_speed_serialize>, vqxs_no_record,
                         ode2dev_set>(1000, 2, "Zapis ustawień"),
    vqxs_device_function<vqxs_record<ode2_speed_t, ode2dev_mode_serialize>, vqxs_no_record,
                         ode2dev_mode>(2, 2, "Ustawienie trybu"),
    {-1, 0, nullptr, nullptr, nullptr, nullptr, 0},
};

} // namespace

int ode2_set_speed(vqxs_device_t *device, vqxs_device_request_t *request, bool unconditional) {
    return ode2dev_send(device, request, unconditional, false);
}

namespace {

int ode2dev_send(vqxs_device_t *device, vqxs_device_request_t *request, bool unconditional,
                 bool table_locked) {
    vqxs_device_match_t inverter{"ODE2"};
    if (device == nullptr || request == nullptr || request->param1 == nullptr ||
        device->query == nullptr || device->query(nullptr, VQXS_QUERY_MATCH, &inverter) == 0 ||
        device->private_data == nullptr)
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_INTERNAL, "inverter setpoint without inverter");
    ode2dev_private_t *p = ode2dev(device);
    ode2_speed_t setpoint = *static_cast<const ode2_speed_t *>(request->param1);
    char limit_var[ode2_name_size];
    uint16_t limit;
    {
        ode2dev_lock lock(device);
        std::memcpy(limit_var, p->limit_var, sizeof limit_var);
        limit = p->limit;
    }
    bool limited =
        limit != 0 && setpoint.speed > limit && !ode2dev_limit_lifted(limit_var, table_locked);
    if (limited) setpoint.speed = limit;
    if (!limited && !unconditional) return 0;
    vqxs_device_request_t call = *request;
    vqxs_device_request_set(&call, dev_request_make<ode2_set_speed_request>(&setpoint));
    int rc = vqxs_device_call(device, &call);
    if (rc == 0 || rc == VQXS_E_LOCKED) return rc;
    return vqxs_device_comm_error(device, rc);
}

const vqxs_device_class_ops_t ode2_device_class = {
    .keyword = "ODE2",
    .driver = &dev_ode2_driver,
    .private_size = sizeof(ode2dev_private_t),
    .data_size = sizeof(ode2_data_t),
    .data_serializer = ode2_data_serialize,
    .input_count = 1,
    .var_count = 1,
    .configure = ode2dev_config,
    .poll = ode2dev_poll,
    .publish = ode2dev_vars,
    .write_value = ode2dev_write_value,
    .functions = ode2_commands,
};

} // namespace

int ode2_device_query(vqxs_device_t *device, int32_t code, void *arg) {
    return vqxs_device_class_query(&ode2_device_class, device, code, arg);
}
