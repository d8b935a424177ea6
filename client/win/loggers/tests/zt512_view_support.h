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
#include "zt512_test_support.h"

namespace zt512_test {

struct view_bench {
    view_bench()
    {
        site.site.SetId(7);
        site.site.Menu()->CreateDevices();
        sites = {&site.site};
        SiteDocumentsSetSites([] { return sites; });
        area.resize(1100, 400);
        vqxw::doc_template tpl;
        tpl.resource_id = 225;
        tpl.document_class = QStringLiteral("CDocDevice");
        tpl.view_class = QStringLiteral("CViewZT512Data");
        template_ = docs.add(std::move(tpl));
        Zt512RegisterViews(docs);
        // The frames in the test's area.
        DeviceViewSetTemplate(*template_,
                              [](CDocDevice &doc) -> CViewDeviceData * { return new CViewZT512Data(doc); },
                              [this] { return &area; });
        CClientConfig *cfg = GetClientConfig();
        saved_separator = cfg->m_decSeparatorOption;
        saved_unit = cfg->m_tempUnit;
        cfg->SetDecimalSeparator(',');
        cfg->m_tempUnit = 1;
        // As the program does at start from the client's configuration.
        format_set_decimal_separator(',');
    }
    ~view_bench()
    {
        docs.close_all_documents(false);
        sites.clear();
        SiteDocumentsSetSites(nullptr);
        CClientConfig *cfg = GetClientConfig();
        cfg->SetDecimalSeparator(saved_separator);
        format_set_decimal_separator('.');
        cfg->m_tempUnit = saved_unit;
    }
    CDeviceZT512 *device() { return dynamic_cast<CDeviceZT512 *>(FindDevice(site.site, 1, false)); }
    // The view of the device, opened through its template (null: none).
    CViewZT512Data *open()
    {
        vqxw::document *doc = docs.open_document(template_, QStringLiteral("7:1"));
        if (doc == nullptr || doc->views().empty())
            return nullptr;
        return dynamic_cast<CViewZT512Data *>(doc->views().front());
    }
    void show(const record_spec &spec, CViewZT512Data *view, int32_t state = 0)
    {
        publish(site.library[1], spec, state);
        vqxw::send_message(view, vqxw::WM_DATA_CHANGED);
    }

    device_test::offline_site<> site{{{1, "ZT512"}}};
    static inline std::vector<CSite *> sites;
    QMdiArea area;
    vqxw::doc_template_registry docs;
    vqxw::doc_template *template_ = nullptr;
    char saved_separator = 0;
    int32_t saved_unit = 0;
};

} // namespace zt512_test
