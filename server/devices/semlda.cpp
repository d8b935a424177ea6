// SEMLDA: a text receiver. Each poll sends it the test text through its serial driver; there is
// no answer, and the one-byte current data stays 0 once the text went out. No variables.
#include <cstring>

#include "devices/instrument_class.h"
#include "instruments/simple.h"
#include "records/instrument_records.h"

namespace {

constexpr char semldadev_text[] = "proba mikrofonu";
static_assert(sizeof semldadev_text <= VQXS_INSTRUMENT_PARAM_MAX, "the text fits");

int semldadev_config(vqxs_device_t *, vqxs_device_config_t *, vqxs_instrument_state_t *state,
                     const void **) {
    std::memcpy(state->param, semldadev_text, sizeof semldadev_text);
    state->param_size = sizeof semldadev_text;
    return 0;
}

} // namespace

const vqxs_instrument_class_t semlda_instrument_class = {
    "SEMLDA",
    &dev_semlda_driver,
    VQXS_SEMLDA_DATA_SIZE,
    0,
    vqxs_semlda_data_serialize,
    VQXS_INSTRUMENT_RECORD_VERSION,
    INSTRUMENT_READ,
    VQXS_INSTRUMENT_Q(VQXS_QUERY_DESCRIPTOR) | VQXS_INSTRUMENT_Q(VQXS_QUERY_CONFIG) |
        VQXS_INSTRUMENT_Q(VQXS_QUERY_STOP) | VQXS_INSTRUMENT_Q(VQXS_QUERY_POLL),
    0,
    nullptr,
    0,
    nullptr,
    semldadev_config,
    nullptr,
    1,
    0,
    nullptr,
    nullptr,
    0,
    0,
};

int semlda_device_query(vqxs_device_t *device, int32_t code, void *arg) {
    return vqxs_instrument_query(&semlda_instrument_class, device, code, arg);
}
