// A loggers view on an offline site: device 1 of the type, its class made by the factory, the
// view's template in a registry of the test (the bench's user registers the folder's factories
// on it), its frames in an MDI area of the test; the client's decimal comma (and temperature
// unit, when given) set while the bench lives.
#pragma once

#include <QMdiArea>

#include <cstdint>
#include <optional>
#include <vector>

#include "common/convert.h"
#include "controls/client_config.h"
#include "device/device_document.h"
#include "site/site_documents.h"
#include "site/site_menu.h"
#include "ui/doc_template.h"
#include "device_test_support.h"

template <class View> struct logger_view_bench {
    logger_view_bench(const char *type, const char *view_class, int width, int height,
                      std::optional<int32_t> temp_unit = std::nullopt)
        : site{{{1, type}}}, temp_unit_(temp_unit)
    {
        site.site.SetId(7);
        site.site.Menu()->CreateDevices();
        sites = {&site.site};
        SiteDocumentsSetSites([] { return sites; });
        area.resize(width, height);
        vqxw::doc_template tpl;
        tpl.resource_id = 225;
        tpl.document_class = QStringLiteral("CDocDevice");
        tpl.view_class = QString::fromLatin1(view_class);
        template_ = docs.add(std::move(tpl));
        CClientConfig *cfg = GetClientConfig();
        saved_separator = cfg->m_decSeparatorOption;
        saved_unit = cfg->m_tempUnit;
        cfg->SetDecimalSeparator(',');
        if (temp_unit_)
            cfg->m_tempUnit = *temp_unit_;
        // As the program does at start from the client's configuration.
        format_set_decimal_separator(',');
    }
    ~logger_view_bench()
    {
        docs.close_all_documents(false);
        sites.clear();
        SiteDocumentsSetSites(nullptr);
        CClientConfig *cfg = GetClientConfig();
        cfg->SetDecimalSeparator(saved_separator);
        format_set_decimal_separator('.');
        if (temp_unit_)
            cfg->m_tempUnit = saved_unit;
    }
    logger_view_bench(const logger_view_bench &) = delete;
    logger_view_bench &operator=(const logger_view_bench &) = delete;
    // The view of the device, opened through its template (null: none).
    View *open()
    {
        vqxw::document *doc = docs.open_document(template_, QStringLiteral("7:1"));
        if (doc == nullptr || doc->views().empty())
            return nullptr;
        return dynamic_cast<View *>(doc->views().front());
    }

    device_test::offline_site<> site;
    static inline std::vector<CSite *> sites;
    QMdiArea area;
    vqxw::doc_template_registry docs;
    vqxw::doc_template *template_ = nullptr;
    char saved_separator = 0;
    int32_t saved_unit = 0;

private:
    std::optional<int32_t> temp_unit_;
};
