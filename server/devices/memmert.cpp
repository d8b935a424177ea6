// MEMMERT: a laboratory oven or climate chamber reached through the maker's appliance library
// behind its driver (the device's comm group opens no channel: the library makes its own
// connection to the comm path). Keys "username" and "password" go to the driver only, never into
// a log line. Each poll reads the appliance record (268 bytes, sent raw to the clients through
// the ZT952's codec); the measured temperature "T" and the set temperature "TSet" (0.1 °C) are
// published (invalid while the device does not communicate or the appliance marks the value
// unavailable) and logged. "TSet" is writable: a user's write reaches the appliance as its new
// set point. Both are device variables (kind 0): the engine keeps a client's write of a kind-1
// variable as the variable's value instead of handing it to the device, so the set point would
// never reach the appliance. No client commands of its own.
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "base/status.h"
#include "common/cfg.h"
#include "common/sys/error.h"
#include "devices/device_services.h"
#include "devices/device_status.h"
#include "devices/instrument_class.h"
#include "memmert/memmert.h"
#include "records/instrument_records.h"
#include "records/zt952_record.h"

static_assert(sizeof(memmert_values_t) <= VQXS_ZT952_RECORD_SIZE, "the reading fits the record");
static_assert(VQXS_ZT952_RECORD_SIZE <= VQXS_INSTRUMENT_DATA_MAX, "the record fits the skeleton");

namespace {

#define MEMMERTDEV_INFO "x3.1|°C|888.8|6|4|fe70|03e8|7fff|7"
// The datum registered with "TSet"; the write carries it back as the driver's selector.
constexpr uint8_t memmertdev_write_datum = 1;

const vqxs_instrument_var_t memmertdev_vars[] = {
    {"T", "Temperatura", MEMMERTDEV_INFO, offsetof(memmert_values_t, measured), 2,
     VQXS_INSTRUMENT_BAD_IF_SET, offsetof(memmert_values_t, measured_invalid), 0x7FFFu},
    {"TSet", "Temperatura zadana", MEMMERTDEV_INFO, offsetof(memmert_values_t, set_point), 2,
     VQXS_INSTRUMENT_BAD_IF_SET, offsetof(memmert_values_t, set_point_invalid), 0x7FFFu},
};

const vqxs_device_command_entry_t memmertdev_commands[] = {
    {-1, 0, nullptr, nullptr, nullptr, nullptr, 0},
};

int memmertdev_write_value(vqxs_device_t *device, const vqxs_device_write_value_t *write) {
    if (write == nullptr || write->value == nullptr || write->context == nullptr)
        return vqxs_error_set_sys(SYS_LOG_WARNING, VQXS_E_INTERNAL, SYS_ERROR_INVALID_PARAMETER,
                                  "MEMMERT (%s): write without its variable", device->name);
    const uint8_t context = *static_cast<const uint8_t *>(write->context);
    if (context > 1)
        return vqxs_error_set_sys(SYS_LOG_WARNING, VQXS_E_INTERNAL, SYS_ERROR_INVALID_PARAMETER,
                                  "MEMMERT (%s): write context %u", device->name,
                                  unsigned(context));
    int16_t value;
    std::memcpy(&value, write->value, sizeof value);
    memmert_set_t set{int32_t(value), context};
    vqxs_device_request_t request;
    vqxs_device_request_init(&request, device, MEMMERT_SET, &set, nullptr);
    vqxs_device_request_set(&request, dev_request_make<memmert_set_request>(&set));
    int rc = vqxs_device_call(device, &request);
    if (rc == 0 || rc == VQXS_E_LOCKED) return rc;
    return vqxs_device_comm_error(device, rc);
}

} // namespace

const vqxs_instrument_class_t memmert_instrument_class = {
    "MEMMERT",
    &dev_memmert_driver,
    VQXS_ZT952_RECORD_SIZE,
    sizeof(memmert_values_t),
    vqxs_zt952_data_serialize,
    VQXS_INSTRUMENT_RECORD_VERSION,
    MEMMERT_READ,
    VQXS_INSTRUMENT_Q(VQXS_QUERY_DESCRIPTOR) | VQXS_INSTRUMENT_Q(VQXS_QUERY_CONFIG) |
        VQXS_INSTRUMENT_Q(VQXS_QUERY_STOP) | VQXS_INSTRUMENT_Q(VQXS_QUERY_COMMAND) |
        VQXS_INSTRUMENT_Q(VQXS_QUERY_POLL) | VQXS_INSTRUMENT_Q(VQXS_QUERY_VARS),
    0,
    memmertdev_vars,
    sizeof memmertdev_vars / sizeof memmertdev_vars[0],
    memmertdev_commands,
    nullptr,
    nullptr,
    0,
    1,
    nullptr,
    nullptr,
    0,
    0,
};

int memmert_device_query(vqxs_device_t *device, int32_t code, void *arg) {
    switch (code) {
    case VQXS_QUERY_VARS: {
        int rc = vqxs_instrument_query(&memmert_instrument_class, device, code, arg);
        if (rc != 0) return rc;
        return vqxs_device_var_writable(device, static_cast<vqxs_vars_t *>(arg), "TSet",
                                        &memmertdev_write_datum, 1);
    }
    case VQXS_QUERY_CONFIG: {
        // The driver's open parameter: the comm path, the user name and the password (the driver
        // copies them into its context).
        auto *config = static_cast<vqxs_device_config_t *>(arg);
        const char *path = config->path;
        const char *user = cfg_get_value_at(config->tree, config->section, "username");
        const char *password = cfg_get_value_at(config->tree, config->section, "password");
        memmert_param_t param{};
        std::snprintf(param.path, sizeof param.path, "%s", path != nullptr ? path : "");
        param.user = user != nullptr ? user : "";
        param.password = password != nullptr ? password : "";
        return vqxs_instrument_config(&memmert_instrument_class, device, config, &param);
    }
    case VQXS_QUERY_WRITE_VALUE:
        return memmertdev_write_value(device, static_cast<const vqxs_device_write_value_t *>(arg));
    default:
        return vqxs_instrument_query(&memmert_instrument_class, device, code, arg);
    }
}
