// The ZT514 status tree on an offline site: device 1 of the shared list-view bench's site, the
// status view's template with the folder's factory, and loggers coded by the shared codec.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/list.h"
#include "loggers/view_zt514_status.h"
#include "loggers/zt514_device.h"
#include "records/zt514_record.h"
#include "ui/message.h"
#include "device_test_support.h"
#include "logger_view_bench.h"
#include "zt514_record_support.h"

namespace zt514_test {

// A connected logger 1.0.5 with valid data: these input types, all measured.
inline vqxc_zt514_logger_t logger(uint16_t serial, const char *name,
                                  std::vector<uint8_t> kinds = {1, 3})
{
    vqxc_zt514_logger_t r = connected_logger(serial, name, kinds);
    r.fw_year = 2025, r.fw_month = 6, r.fw_day = 1;
    r.values[0] = 215;
    r.values[1] = 480;
    r.link_level = 73;
    r.battery_main = 36;
    return r;
}

struct status_bench : logger_view_bench<CViewZT514Status> {
    status_bench() : logger_view_bench("ZT514", "CViewZT514Status", 900, 700)
    {
        LoggersRegisterZT514StatusView(docs);
        DeviceViewSetTemplate(*template_,
                              [](CDocDevice &doc) -> CViewDeviceData * { return new CViewZT514Status(doc); },
                              [this] { return &area; });
    }
    CDeviceZT514 *device() { return dynamic_cast<CDeviceZT514 *>(FindDevice(site.site, 1, false)); }
    // The record of these loggers at that list revision, then the views told.
    void show(const std::vector<vqxc_zt514_logger_t> &loggers, CViewZT514Status *view,
              uint32_t revision = 1)
    {
        record_data r(loggers, revision);
        r.data.changes = revision;
        device_test::record(site.library[1], r.data, 0);
        vqxw::send_message(view, vqxw::WM_DATA_CHANGED);
    }
};

} // namespace zt514_test
