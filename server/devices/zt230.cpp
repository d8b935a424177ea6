// The ZT230 and ZT236 modules' device classes.
#include "devices/zt230.h"

#include <cstring>

#include "base/status.h"
#include "base/vqxs.h"
#include "common/cfg.h"
#include "devices/device_class.h"
#include "devices/device_services.h"
#include "devices/device_status.h"
#include "devices/ztmod_class.h"
#include "modbus/modbus.h"
#include "records/zt230_record.h"
#include "ztmod/zt230.h"

namespace {

constexpr uint32_t zt230dev_poll_ms = 1000;

struct zt230dev_private_t {
    bool identified; // id holds the module's identification (under the device lock)
    module_identity_t id;
    union {
        zt230_data_t zt230;
        zt236_data_t zt236;
    } data;
};

int zt230dev_config(vqxs_device_t *device, vqxs_device_config_t *config) {
    device->data_version = VQXC_ZT230_RECORD_VERSION;
    return ztmod_class_open(device, config);
}

ztmod_firmware_version_t zt230dev_version(const module_version_t &v) {
    return {v.major, v.minor, v.patch, v.beta, v.day, v.month, v.year};
}

int zt230dev_poll_model(vqxs_device_t *device, vqxs_device_poll_t *poll, bool zt230) {
    poll->interval_ms = device->poll_period != 0 ? device->poll_period : zt230dev_poll_ms;
    // The identification is asked at open and after a failure, and kept between them.
    auto *p = static_cast<zt230dev_private_t *>(device->private_data);
    vqxs_device_lock(device);
    const bool identified = p->identified;
    module_identity_t id = p->id;
    vqxs_device_unlock(device);
    int rc = 0;
    if (!identified) rc = vqxs_device_call_on<zt230_identity_request>(device, poll->request, &id);
    zt230_status_t s230{};
    zt236_status_t s236{};
    if (rc == 0)
        rc = zt230 ? vqxs_device_call_on<zt230_status_request>(device, poll->request, &s230)
                   : vqxs_device_call_on<zt236_status_request>(device, poll->request, &s236);
    vqxs_device_lock(device);
    p->identified = rc == 0;
    p->id = id;
    vqxs_device_unlock(device);
    if (rc != 0) return ztmod_class_poll_failed(device, rc);
    vqxs_device_set_comm_time(device, 0, false);
    if (zt230) {
        zt230_data_t d{};
        d.word0 = id.word0;
        d.serial = id.serial;
        std::memcpy(d.mac, id.mac, sizeof d.mac);
        d.word3 = id.word3;
        d.production = id.production;
        d.bootloader = zt230dev_version(id.bootloader);
        d.firmware = zt230dev_version(id.firmware);
        d.program_a = id.program_a, d.program_b = id.program_b;
        d.target = id.target, d.state = id.state;
        d.status_target = s230.target, d.status_byte = s230.byte_c, d.link = s230.link;
        std::memcpy(d.ipv4, s230.ipv4, sizeof d.ipv4);
        std::memcpy(d.ipv6, s230.ipv6, sizeof d.ipv6);
        d.prefix = s230.prefix;
        std::memcpy(d.counters, s230.values, sizeof d.counters);
        vqxs_device_lock(device);
        p->data.zt230 = d;
        device->serial = int32_t(d.serial);
        vqxs_device_unlock(device);
        return vqxs_device_set_status(device, VQXS_DEVICE_STATUS_OK, &d);
    }
    zt236_data_t d{};
    d.word0 = id.word0;
    d.serial = id.serial;
    d.production = id.production;
    d.bootloader = zt230dev_version(id.bootloader);
    d.firmware = zt230dev_version(id.firmware);
    d.program_a = id.program_a, d.program_b = id.program_b;
    d.target = id.target, d.state = id.state;
    d.status_a = s236.a, d.status_b = s236.b;
    vqxs_device_lock(device);
    p->data.zt236 = d;
    device->serial = int32_t(d.serial);
    vqxs_device_unlock(device);
    return vqxs_device_set_status(device, VQXS_DEVICE_STATUS_OK, &d);
}

int zt230dev_poll(vqxs_device_t *device, vqxs_device_poll_t *poll, bool *) {
    return zt230dev_poll_model(device, poll, true);
}
int zt236dev_poll(vqxs_device_t *device, vqxs_device_poll_t *poll, bool *) {
    return zt230dev_poll_model(device, poll, false);
}

const vqxs_device_command_entry_t zt230dev_functions[] = {
    ztmod_class_firmware_row<zt230_firmware_request>(VQXC_ZT230_FUNC_FIRMWARE),
    {-1, 0, nullptr, nullptr, nullptr, nullptr, 0},
};

const vqxs_device_class_ops_t zt230_device_class = {
    .keyword = "ZT230",
    .driver = &dev_zt230_driver,
    .private_size = sizeof(zt230dev_private_t),
    .data_size = VQXC_ZT230_RECORD_SIZE,
    .data_serializer = vqxc_zt230_data_serialize,
    .configure = zt230dev_config,
    .poll = zt230dev_poll,
    .functions = zt230dev_functions,
};

const vqxs_device_class_ops_t zt236_device_class = {
    .keyword = "ZT236",
    .driver = &dev_zt236_driver,
    .private_size = sizeof(zt230dev_private_t),
    .data_size = VQXC_ZT236_RECORD_SIZE,
    .data_serializer = vqxc_zt236_data_serialize,
    .configure = zt230dev_config,
    .poll = zt236dev_poll,
    .functions = zt230dev_functions,
};

} // namespace

int zt230_device_query(vqxs_device_t *device, int32_t code, void *arg) {
    return vqxs_device_class_query(&zt230_device_class, device, code, arg);
}

int zt236_device_query(vqxs_device_t *device, int32_t code, void *arg) {
    return vqxs_device_class_query(&zt236_device_class, device, code, arg);
}
