// One device of a model on an offline site and one of its views opened through the view's
// template, the folder's factory given to it and its frame in the bench's own MDI area: what
// the status, terminal and reading views' tests share.
#pragma once

#include <QMdiArea>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "controls/client_config.h"
#include "controls/format.h"
#include "device/device_document.h"
#include "device/device_factory.h"
#include "device/view_device_data.h"
#include "site/site_documents.h"
#include "site/site_menu.h"
#include "ui/doc_template.h"
#include "ui/message.h"
#include "device_test_support.h"

namespace view_bench_test {

using register_views_t =
    std::function<void(vqxw::doc_template_registry &, std::function<QMdiArea *()>)>;

struct view_bench {
    // The device 1 of the model; the templates of the view classes (resource 225 or 132 does
    // not matter to the tests) given their factories by register_views.
    view_bench(const char *model, std::vector<const char *> view_classes,
               const register_views_t &register_views)
        : site{{{1, model}}}
    {
        site.site.SetId(7);
        site.site.Menu()->CreateDevices();
        sites = {&site.site};
        SiteDocumentsSetSites([] { return sites; });
        area.resize(1000, 700);
        for (const char *view : view_classes) {
            vqxw::doc_template tpl;
            tpl.resource_id = 225;
            tpl.document_class = QStringLiteral("CDocDevice");
            tpl.view_class = QString::fromLatin1(view);
            docs.add(std::move(tpl));
        }
        register_views(docs, [this] { return &area; });
        CClientConfig *cfg = GetClientConfig();
        saved_unit = cfg->m_tempUnit;
        cfg->m_tempUnit = 1;
        saved_separator = cfg->m_decSeparatorOption;
        cfg->SetDecimalSeparator(',');
        format_set_decimal_separator(',');
    }
    ~view_bench()
    {
        docs.close_all_documents(false);
        sites.clear();
        SiteDocumentsSetSites(nullptr);
        CClientConfig *cfg = GetClientConfig();
        cfg->m_tempUnit = saved_unit;
        cfg->SetDecimalSeparator(saved_separator);
        format_set_decimal_separator('.');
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
    // The record coded by the model's codec, taken by the library device with the state code,
    // and the view told.
    template <class T> void show(QWidget *view, const T &record, int32_t state = 0)
    {
        device_test::record(site.library[1], record, state);
        vqxw::send_message(view, vqxw::WM_DATA_CHANGED);
    }

    device_test::offline_site<> site;
    static inline std::vector<CSite *> sites;
    QMdiArea area;
    vqxw::doc_template_registry docs;
    int32_t saved_unit = 0;
    char saved_separator = 0;
};

} // namespace view_bench_test
