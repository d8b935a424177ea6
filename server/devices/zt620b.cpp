// The ZT620B: a registered controller type without behaviour of its own, as a row of named
// functions. It answers its descriptor (the ZT620B driver, a zero-filled record of 448 bytes
// that is never sent) and the collectives' queries 17-19 like the other group members (bus
// address 0, an empty gas block); its configuration reads no keys and opens no driver, and its
// poll reads nothing. It has no device functions of its own: a client's function is one of the
// framework's built-in ones (the communication and log settings, the database copy), or it is
// refused as an unknown command (VQXS_E_QUERY, 87) with nothing sent.
#include "devices/device_class.h"
#include "devices/zt62x_controller.h"
#include "records/zt620a_record.h"
#include "zt620/zt620a.h"

namespace {

struct zt620b_data_t {
    zt62x_ident_t ident;
    uint8_t rest[VQXS_ZT620B_DATA_SIZE - sizeof(zt62x_ident_t)];
};
static_assert(sizeof(zt620b_data_t) == VQXS_ZT620B_DATA_SIZE, "the ZT620B record keeps its size");

struct zt620b_model : zt62x::model_defaults {
    using data_t = zt620b_data_t;
    using extra_t = zt62x::no_extra;
};

// Reads no keys and opens no driver.
int zt620b_configure(vqxs_device_t *, vqxs_device_config_t *) {
    return 0;
}

// Reads nothing: the group keeps polling at its interval.
int zt620b_poll(vqxs_device_t *, vqxs_device_poll_t *, bool *) {
    return 0;
}

// No functions of its own: the built-in ones, else unknown.
const vqxs_device_command_entry_t zt620b_functions[] = {
    {-1, 0, nullptr, nullptr, nullptr, nullptr, 0},
};

// The climate collectives' codes (bus address, gas block, gas time).
int zt620b_query(vqxs_device_t *device, int32_t code, void *arg) {
    switch (code) {
    case VQXS_QUERY_BUS_ADDRESS:
    case VQXS_QUERY_GAS_DATA:
    case VQXS_QUERY_GAS_TIME:
        return zt62x::group_query<zt620b_model>(device, code, arg);
    default:
        return VQXS_E_NOT_SUPPORTED;
    }
}

const vqxs_device_class_ops_t zt620b_device_class = {
    .keyword = "ZT620B",
    .driver = &dev_zt620b_driver,
    .private_size = sizeof(zt62x::private_of<zt620b_model>),
    .data_size = VQXS_ZT620B_DATA_SIZE,
    .configure = zt620b_configure,
    .poll = zt620b_poll,
    .functions = zt620b_functions,
    .query = zt620b_query,
};

} // namespace

int zt620b_device_query(vqxs_device_t *device, int32_t code, void *arg) {
    return vqxs_device_class_query(&zt620b_device_class, device, code, arg);
}
