// The ZT512 status view on an offline site: the panel of the shared list-view bench's site,
// the status view's template with the folder's factory, its frames in an MDI area of the test.
#pragma once

#include <QMdiArea>

#include <vector>

#include "common/convert.h"
#include "controls/client_config.h"
#include "device/device_document.h"
#include "device/device_factory.h"
#include "loggers/view_zt512_status.h"
#include "loggers/zt512_device.h"
#include "site/site_documents.h"
#include "site/site_menu.h"
#include "ui/doc_template.h"
#include "ui/message.h"
#include "device_test_support.h"
#include "logger_view_bench.h"
#include "zt512_test_support.h"

namespace zt512_test {

struct status_bench : logger_view_bench<CViewZT512Status> {
    status_bench() : logger_view_bench("ZT512", "CViewZT512Status", 900, 700)
    {
        Zt512RegisterStatusView(docs);
        DeviceViewSetTemplate(*template_,
                              [](CDocDevice &doc) -> CViewDeviceData * { return new CViewZT512Status(doc); },
                              [this] { return &area; });
    }
    CDeviceZT512 *device() { return dynamic_cast<CDeviceZT512 *>(FindDevice(site.site, 1, false)); }
    void show(const record_spec &spec, CViewZT512Status *view, int32_t state = 0)
    {
        publish(site.library[1], spec, state);
        vqxw::send_message(view, vqxw::WM_DATA_CHANGED);
    }
};

} // namespace zt512_test
