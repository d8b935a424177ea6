// The bench of the ZT622, ZT624 and ZT626 views' tests: device 1 of a type on an offline site,
// the views' templates in a registry of the bench's own and their frames in its MDI area.
#pragma once

#include <QMdiArea>

#include <cstdint>
#include <utility>
#include <vector>

#include "device/device_document.h"
#include "device/device_factory.h"
#include "device/tests/device_test_support.h"
#include "device/view_device_data.h"
#include "site/site_documents.h"
#include "site/site_menu.h"
#include "ui/doc_template.h"
#include "ui/message.h"

// The template of a device view class in a registry; with a factory, the factory's views in
// frames of the area (without one, the folder's registration gives it later).
inline vqxw::doc_template *zt62x_add_view(vqxw::doc_template_registry &docs, QMdiArea &area,
                                          const char *view_class,
                                          device_view_maker_t make = nullptr)
{
    vqxw::doc_template tpl;
    tpl.resource_id = 225;
    tpl.document_class = QStringLiteral("CDocDevice");
    tpl.view_class = QString::fromLatin1(view_class);
    if (make)
        DeviceViewSetTemplate(tpl, std::move(make), [&area] { return &area; });
    return docs.add(std::move(tpl));
}

struct zt62x_view_bench {
    zt62x_view_bench(const char *type, int width, int height) : site{{{1, type}}}
    {
        site.site.SetId(7);
        site.site.Menu()->CreateDevices();
        sites = {&site.site};
        SiteDocumentsSetSites([] { return sites; });
        area.resize(width, height);
    }
    ~zt62x_view_bench()
    {
        docs.close_all_documents(false);
        sites.clear();
        SiteDocumentsSetSites(nullptr);
    }
    // The template of a view class (zt62x_add_view).
    vqxw::doc_template *add_view(const char *view_class, device_view_maker_t make = nullptr)
    {
        return zt62x_add_view(docs, area, view_class, std::move(make));
    }
    template <class T = CDeviceGeneric> T *device()
    {
        return dynamic_cast<T *>(FindDevice(site.site, 1, false));
    }
    // The view of the class opened for device 1 (null: none).
    template <class View> View *open(const char *view_class)
    {
        vqxw::doc_template *tpl = docs.find_template(QString::fromLatin1(view_class));
        vqxw::document *doc = tpl != nullptr ? docs.open_document(tpl, QStringLiteral("7:1")) : nullptr;
        if (doc == nullptr || doc->views().empty())
            return nullptr;
        return dynamic_cast<View *>(doc->views().front());
    }
    // The record as the engine sends it, taken by the library device with the state code, and
    // the view told.
    template <class T> void publish(QWidget *view, const T &record, int32_t state = 0)
    {
        device_test::record_at(site.library[1], record, device_test::model_version(site.library[1]),
                               state);
        vqxw::send_message(view, vqxw::WM_DATA_CHANGED);
    }

    device_test::offline_site<> site;
    static inline std::vector<CSite *> sites;
    QMdiArea area;
    vqxw::doc_template_registry docs;
};
