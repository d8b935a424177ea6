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
#include "zt512_test_support.h"

namespace zt512_test {

struct status_bench {
    status_bench()
    {
        site.site.SetId(7);
        site.site.Menu()->CreateDevices();
        sites = {&site.site};
        SiteDocumentsSetSites([] { return sites; });
        area.resize(900, 700);
        vqxw::doc_template tpl;
        tpl.resource_id = 225;
        tpl.document_class = QStringLiteral("CDocDevice");
        tpl.view_class = QStringLiteral("CViewZT512Status");
        template_ = docs.add(std::move(tpl));
        Zt512RegisterStatusView(docs);
        DeviceViewSetTemplate(*template_,
                              [](CDocDevice &doc) -> CViewDeviceData * { return new CViewZT512Status(doc); },
                              [this] { return &area; });
        CClientConfig *cfg = GetClientConfig();
        saved_separator = cfg->m_decSeparatorOption;
        cfg->SetDecimalSeparator(',');
        format_set_decimal_separator(',');
    }
    ~status_bench()
    {
        docs.close_all_documents(false);
        sites.clear();
        SiteDocumentsSetSites(nullptr);
        GetClientConfig()->SetDecimalSeparator(saved_separator);
        format_set_decimal_separator('.');
    }
    CDeviceZT512 *device() { return dynamic_cast<CDeviceZT512 *>(FindDevice(site.site, 1, false)); }
    CViewZT512Status *open()
    {
        vqxw::document *doc = docs.open_document(template_, QStringLiteral("7:1"));
        if (doc == nullptr || doc->views().empty())
            return nullptr;
        return dynamic_cast<CViewZT512Status *>(doc->views().front());
    }
    void show(const record_spec &spec, CViewZT512Status *view, int32_t state = 0)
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
};

} // namespace zt512_test
