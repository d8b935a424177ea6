// What the site overviews' tests share: records that went through the shared codecs (as the
// engine's arrive), and an offline site with several controllers whose overview opens from its
// template with the folder's factories, its frames in an MDI area of the test.
#pragma once

#include <gtest/gtest.h>

#include <QMdiArea>

#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "climate/site_overview.h"
#include "common/convert.h"
#include "common/pbuf.h"
#include "controls/client_config.h"
#include "device/device_document.h"
#include "device/device_factory.h"
#include "records/zt620a_record.h"
#include "records/zt620c_record.h"
#include "site/site_documents.h"
#include "site/site_menu.h"
#include "ui/doc_template.h"
#include "ui/message.h"
#include "device_test_support.h"

namespace site_overview_test {

// The client's decimal comma while it lives.
struct decimal_comma {
    decimal_comma() { format_set_decimal_separator(','); }
    ~decimal_comma() { format_set_decimal_separator('.'); }
};

// A record coded and decoded again by its codec at the format version.
template <class T>
T through_codec(const T &value, int (*codec)(pbuf_t *, int, void *, int32_t, uint32_t *),
                int32_t version)
{
    T in = value;
    T out;
    std::memset(static_cast<void *>(&out), 0, sizeof out);
    pbuf_t pb;
    pbuf_init(&pb);
    EXPECT_EQ(codec(&pb, PBUF_MODE_ENCODE, &in, version, nullptr), 0);
    pbuf_rewind(&pb);
    EXPECT_EQ(codec(&pb, PBUF_MODE_DECODE, &out, version, nullptr), 0);
    pbuf_free(&pb);
    return out;
}

// A working ZT620A with every value valid.
inline zt620a_data_t zt620a_record()
{
    zt620a_data_t d;
    std::memset(static_cast<void *>(&d), 0, sizeof d);
    d.ident.model = 'A';
    d.ident.layout = 3;
    for (int i = 0; i < 12; ++i) {
        d.state.values[i] = static_cast<int16_t>(100 + 10 * i);
        d.state.valid[i] = 1;
    }
    for (int i = 0; i < 4; ++i) {
        d.state.extra[i] = static_cast<int16_t>(200 + i);
        d.state.extra_valid[i] = 1;
    }
    return d;
}

inline zt620a_data_t zt620a_wire(const zt620a_data_t &d)
{
    return through_codec(d, vqxs_zt620a_data_serialize, VQXS_ZT620A_RECORD_VERSION);
}

inline zt620c_data_t zt620c_record()
{
    zt620c_data_t d;
    std::memset(static_cast<void *>(&d), 0, sizeof d);
    d.ident.model = 'C';
    for (auto &v : d.state.valid)
        v = 1;
    d.state.set_valid[0] = d.state.set_valid[1] = 1;
    return d;
}

inline zt620c_data_t zt620c_wire(const zt620c_data_t &d)
{
    return through_codec(d, vqxs_zt620c_data_serialize, VQXS_ZT620C_RECORD_VERSION);
}

// An offline site (id 7) with the controllers given (number, model), the device list made by
// the factory (the site's pseudo device, number 0, last); one overview template with the
// folder's factory (set_template) in a registry of the test.
struct overview_bench {
    overview_bench(std::initializer_list<std::pair<int, const char *>> devices, const char *view_class,
                   void (*set_template)(vqxw::doc_template_registry &), int width = 900,
                   int height = 700)
        : site(devices)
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
        set_template(docs);
        // The frames in the test's area.
        const auto make_view = template_->make_view;
        DeviceViewSetTemplate(
            *template_,
            [make_view](CDocDevice &doc) -> CViewDeviceData * {
                return dynamic_cast<CViewDeviceData *>(make_view(doc));
            },
            [this] { return &area; });
        CClientConfig *cfg = GetClientConfig();
        saved_separator = cfg->m_decSeparatorOption;
        cfg->SetDecimalSeparator(',');
        format_set_decimal_separator(',');
    }
    ~overview_bench()
    {
        docs.close_all_documents(false);
        sites.clear();
        SiteDocumentsSetSites(nullptr);
        GetClientConfig()->SetDecimalSeparator(saved_separator);
        format_set_decimal_separator('.');
    }
    overview_bench(const overview_bench &) = delete;
    overview_bench &operator=(const overview_bench &) = delete;

    template <class View> View *open()
    {
        vqxw::document *doc = docs.open_document(template_, QStringLiteral("7:0"));
        if (doc == nullptr || doc->views().empty())
            return nullptr;
        return dynamic_cast<View *>(doc->views().front());
    }
    template <class T> void publish(int number, const T &record, int32_t state = 0)
    {
        device_test::record_at(site.library[number], record,
                               device_test::model_version(site.library[number]), state);
    }

    device_test::offline_site<> site;
    static inline std::vector<CSite *> sites;
    QMdiArea area;
    vqxw::doc_template_registry docs;
    vqxw::doc_template *template_ = nullptr;
    char saved_separator = 0;
};

// The texts of a column's cells (the head included).
inline std::vector<std::string> column_texts(const CViewSiteColumns &view, int k)
{
    std::vector<std::string> out;
    for (CStaticTextDisplay *cell : view.Column(k).cells)
        out.push_back(cell->State().Text());
    return out;
}

} // namespace site_overview_test
