// The serial-to-Ethernet converter's device class.
#include "devices/dov2idi.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/status.h"
#include "base/vqxs.h"
#include "common/cfg.h"
#include "devices/device_class.h"
#include "devices/device_services.h"
#include "devices/device_status.h"
#include "records/dov2idi_record.h"
#include "serial_gateway/dov2idi.h"

namespace {

// The converter is asked less often than an instrument: every 2 s unless configured.
constexpr uint32_t d2dev_poll_ms = 2000;

// Turns the device's section into the driver's settings record and opens the device with it. An
// absent key does not fail the configuration: a missing model counts as "0", a missing port as
// empty text.
int d2dev_config(vqxs_device_t *device, vqxs_device_config_t *config) {
    device->data_version = VQXC_DOV2IDI_RECORD_VERSION;
    const char *model = cfg_get_value_at(config->tree, config->section, "model");
    if (model == nullptr) model = "0";
    vqxs_log(SYS_LOG_NOTICE, "  type <%s>", model);
    dov2idi_settings_t settings{};
    // Read in base 10: "1" gives 1, and text that does not start with a number gives 0. The log
    // line above shows the text as configured, not this number.
    settings.model = uint32_t(std::strtoul(model, nullptr, 10));
    for (int i = 0; i < DOV2IDI_PORTS; ++i) {
        char key[8];
        std::snprintf(key, sizeof key, "port%d", i + 1);
        const char *text = cfg_get_value_at(config->tree, config->section, key);
        // Keys count from 1 and the array from 0, so "port1" lands in ports[0]. A text longer than
        // its slot is cut to fit and stays terminated.
        std::snprintf(settings.ports[i], sizeof settings.ports[i], "%s",
                      text != nullptr ? text : "");
    }
    return vqxs_device_open(device, &settings);
}

int d2dev_poll(vqxs_device_t *device, vqxs_device_poll_t *poll, bool *) {
    // Set before the driver is called, so a failed poll is repeated at the same interval as a good
    // one.
    poll->interval_ms = device->poll_period != 0 ? device->poll_period : d2dev_poll_ms;
    dov2idi_info_t info{};
    vqxs_device_request_t request = poll->request;
    vqxs_device_request_set(&request, dev_request_make<dov2idi_identify_request>(&info));
    int rc = vqxs_device_call(device, &request);
    if (rc != 0) {
        // A locked result goes back unchanged: no abort is sent and no communication error is
        // reported for it.
        if (rc == VQXS_E_LOCKED) return rc;
        // The ports' transfers would wait on a converter that does not answer; the abort's own
        // result does not change the failure reported.
        vqxs_device_request_t abort = poll->request;
        // Built from poll->request again, because the local request already carries the
        // identification command.
        vqxs_device_request_set(&abort, dev_request_make<dov2idi_abort_request>());
        (void)vqxs_device_call(device, &abort);
        return vqxs_device_comm_error(device, rc);
    }
    vqxs_device_set_comm_time(device, 0, false);
    return vqxs_device_set_status(device, VQXS_DEVICE_STATUS_OK, &info);
}

const vqxs_device_class_ops_t dov2idi_device_class = {
    .keyword = "DOV2IDI",
    .driver = &dev_dov2idi_driver,
    .data_size = VQXC_DOV2IDI_RECORD_SIZE,
    .data_serializer = vqxc_dov2idi_data_serialize,
    .configure = d2dev_config,
    .poll = d2dev_poll,
};

} // namespace

int dov2idi_device_query(vqxs_device_t *device, int32_t code, void *arg) {
    return vqxs_device_class_query(&dov2idi_device_class, device, code, arg);
}
