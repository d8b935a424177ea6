// SR50A: a sonic ranging sensor (snow depth) read through its serial driver every "period"
// seconds (default 60). Keys "address" (two characters, "33" when missing or shorter) and
// "zero" (the distance to the ground in mm, default 0): each request carries them with no
// compensation temperature and the millimetre unit. One variable, the depth.
#include <cstring>

#include "base/status.h"
#include "common/cfg.h"
#include "common/log.h"
#include "devices/instrument_class.h"
#include "instruments/sr50a.h"
#include "records/instrument_records.h"

static_assert(sizeof(sr50a_values_t) == VQXS_SR50A_DATA_SIZE, "the reading is the record");
static_assert(sizeof(sr50a_request_t) <= VQXS_INSTRUMENT_PARAM_MAX, "the request fits");

namespace {

constexpr uint32_t sr50adev_read = 1; // the driver's one request
constexpr int16_t sr50adev_no_temperature = -32768;
constexpr uint8_t sr50adev_unit_mm = 3;

const vqxs_instrument_var_t sr50adev_vars[] = {
    {"D", "Głębokość zanurzenia", "u5|mm|88888|32|4|00000000|0001869F|FFFFFFFF|7", 12, 4,
     VQXS_INSTRUMENT_ALWAYS, 0, 0xFFFFFFFFu},
};

int sr50adev_config(vqxs_device_t *, vqxs_device_config_t *config, vqxs_instrument_state_t *state,
                    const void **) {
    sr50a_request_t request{};
    const char *address = cfg_get_value_at(config->tree, config->section, "address");
    if (address == nullptr || std::strlen(address) < 2) address = "33";
    request.address[0] = address[0];
    request.address[1] = address[1];
    vqxs_log(SYS_LOG_NOTICE, "  address <%.2s>", request.address);
    request.temperature = sr50adev_no_temperature;
    request.distance_to_ground = uint32_t(cfg_get_int_at(config->tree, config->section, "zero", 0));
    request.unit = sr50adev_unit_mm;
    int period = cfg_get_int_at(config->tree, config->section, "period", 60);
    if (period < 0) period = 60;
    std::memcpy(state->param, &request, sizeof request);
    state->param_size = sizeof request;
    state->interval_ms = uint32_t(period) * 1000u;
    return 0;
}

} // namespace

const vqxs_instrument_class_t sr50a_instrument_class = {
    "SR50A",
    &dev_sr50a_driver,
    VQXS_SR50A_DATA_SIZE,
    VQXS_SR50A_DATA_SIZE,
    vqxs_sr50a_data_serialize,
    VQXS_INSTRUMENT_RECORD_VERSION,
    sr50adev_read,
    VQXS_INSTRUMENT_Q(VQXS_QUERY_DESCRIPTOR) | VQXS_INSTRUMENT_Q(VQXS_QUERY_CONFIG) |
        VQXS_INSTRUMENT_Q(VQXS_QUERY_STOP) | VQXS_INSTRUMENT_Q(VQXS_QUERY_POLL) |
        VQXS_INSTRUMENT_Q(VQXS_QUERY_VARS),
    0,
    sr50adev_vars,
    sizeof sr50adev_vars / sizeof sr50adev_vars[0],
    nullptr,
    sr50adev_config,
    nullptr,
    1,
    0,
    nullptr,
    nullptr,
    0,
    0,
};

int sr50a_device_query(vqxs_device_t *device, int32_t code, void *arg) {
    return vqxs_instrument_query(&sr50a_instrument_class, device, code, arg);
}
