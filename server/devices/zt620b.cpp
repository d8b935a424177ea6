// The ZT620B: a registered controller type without behaviour of its own. It answers its
// descriptor (the ZT620B driver, a zero-filled record of 448 bytes that is never sent) and the
// collectives' queries 17-19 like the other group members (bus address 0, an empty gas block),
// and polls nothing.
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

} // namespace

int zt620b_device_query(vqxs_device_t *device, int32_t code, void *arg) {
    switch (code) {
    case VQXS_QUERY_MATCH: {
        auto *match = static_cast<vqxs_device_match_t *>(arg);
        return match != nullptr && match->type != nullptr && std::strcmp(match->type, "ZT620B") == 0
                   ? 1
                   : 0;
    }
    case VQXS_QUERY_DESCRIPTOR: {
        auto *info = static_cast<vqxs_device_class_info_t *>(arg);
        info->driver = &dev_zt620b_driver;
        info->private_size = sizeof(zt62x::private_of<zt620b_model>);
        info->data_size = VQXS_ZT620B_DATA_SIZE;
        info->data_serializer = nullptr;
        return 0;
    }
    case VQXS_QUERY_CONFIG:
    case VQXS_QUERY_STOP:
    case VQXS_QUERY_COMMAND:
    case VQXS_QUERY_POLL:
    case VQXS_QUERY_VARS:
        return 0;
    case VQXS_QUERY_BUS_ADDRESS:
    case VQXS_QUERY_GAS_DATA:
    case VQXS_QUERY_GAS_TIME:
        return zt62x::group_query<zt620b_model>(device, code, arg);
    default:
        return VQXS_E_NOT_SUPPORTED;
    }
}
