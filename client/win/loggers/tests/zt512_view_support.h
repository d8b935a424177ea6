// The ZT512 list view on an offline site: the site's device list made by the factory (the
// folder's class for type 90), the view's template with the folder's factory in a registry of
// the test, its frames in an MDI area of the test; the record published by the test.
#pragma once

#include <QMdiArea>

#include <vector>

#include "common/convert.h"
#include "controls/client_config.h"
#include "device/device_document.h"
#include "device/device_factory.h"
#include "device/view_device_data.h"
#include "loggers/view_wifi_logger_list.h"
#include "loggers/zt512_device.h"
#include "site/site_documents.h"
#include "site/site_menu.h"
#include "ui/doc_template.h"
#include "ui/message.h"
#include "device_test_support.h"
#include "logger_view_bench.h"
#include "zt512_test_support.h"

namespace zt512_test {

struct view_bench : logger_view_bench<CViewZT512Data> {
    view_bench() : logger_view_bench("ZT512", "CViewZT512Data", 1100, 400, 1)
    {
        Zt512RegisterViews(docs);
        // The frames in the test's area.
        DeviceViewSetTemplate(*template_,
                              [](CDocDevice &doc) -> CViewDeviceData * { return new CViewZT512Data(doc); },
                              [this] { return &area; });
    }
    CDeviceZT512 *device() { return dynamic_cast<CDeviceZT512 *>(FindDevice(site.site, 1, false)); }
    void show(const record_spec &spec, CViewZT512Data *view, int32_t state = 0)
    {
        publish(site.library[1], spec, state);
        vqxw::send_message(view, vqxw::WM_DATA_CHANGED);
    }
};

} // namespace zt512_test
