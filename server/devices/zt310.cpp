// The ZT310 converter's device class.
#include "devices/zt310.h"

#include <cstdlib>
#include <cstring>

#include "base/status.h"
#include "base/vqxs.h"
#include "common/comm/usb.h"
#include "common/sys/error.h"
#include "devices/device_class.h"
#include "devices/device_services.h"
#include "devices/ztmod_class.h"
#include "records/zt310_record.h"
#include "ztmod/zt310.h"

namespace {

constexpr uint32_t zt310dev_poll_ms = 10000; // the converter has nothing that changes often
constexpr char zt310dev_serial_prefix[] = "ZT-310-";

int zt310dev_config(vqxs_device_t *device, vqxs_device_config_t *) {
    device->data_version = VQXC_ZT310_RECORD_VERSION;
    return vqxs_device_open(device, nullptr);
}

// The number of a serial text "ZT-310-<n>" (0 when there is none or it does not fit 16 bits).
uint16_t zt310dev_serial(const char *text) {
    const size_t prefix = sizeof zt310dev_serial_prefix - 1;
    if (std::strncmp(text, zt310dev_serial_prefix, prefix) != 0) return 0;
    const char *digits = text + prefix;
    if (*digits < '0' || *digits > '9') return 0;
    char *end = nullptr;
    const unsigned long n = std::strtoul(digits, &end, 10);
    return *end == '\0' && n <= 0xFFFF ? uint16_t(n) : 0;
}

int zt310dev_poll(vqxs_device_t *device, vqxs_device_poll_t *poll, bool *read) {
    poll->interval_ms = device->poll_period != 0 ? device->poll_period : zt310dev_poll_ms;
    sys_usb_device_t info{};
    int rc = vqxs_device_call_on<zt310_usb_info_request>(device, poll->request, &info);
    sys_usb_device_t *usb = &info;
    if (rc == 0) {
        usb->manufacturer[sizeof usb->manufacturer - 1] = '\0';
        usb->product[sizeof usb->product - 1] = '\0';
        usb->serial_number[sizeof usb->serial_number - 1] = '\0';
        if (!dev_zt310_driver.usb_match(usb))
            rc = vqxs_error_set(SYS_LOG_NOTICE, VQXS_E_DEVICE_DATA,
                                "ZT310 (%s): the converter on the line is \"%s\" \"%s\"",
                                device->name, usb->product, usb->serial_number);
    }
    if (rc != 0) return ztmod_class_poll_lost(device, rc);
    const zt310_data_t d{zt310dev_serial(usb->serial_number)};
    vqxs_device_lock(device);
    device->serial = d.serial;
    vqxs_device_unlock(device);
    ztmod_value_t none[1];
    return ztmod_class_poll_done(device, d, none, 0, read);
}

const vqxs_device_command_entry_t zt310dev_functions[] = {
    {-1, 0, nullptr, nullptr, nullptr, nullptr, 0},
};

const vqxs_device_class_ops_t zt310_device_class = ztmod_class_row(
    "ZT310", &dev_zt310_driver, sizeof(ztmod_class_private_t<zt310_data_t>),
    VQXC_ZT310_RECORD_SIZE, vqxc_zt310_data_serialize, zt310dev_config, zt310dev_poll,
    zt310dev_functions);

} // namespace

int zt310_device_query(vqxs_device_t *device, int32_t code, void *arg) {
    return vqxs_device_class_query(&zt310_device_class, device, code, arg);
}
