// What the ZT620 data views' tests share: current-data records made by the engine's codecs (coded
// and decoded again, as the client receives them) and a bench of the views on an offline site
// with one controller of each model, the views' templates with the folder's factories in a
// registry of the test and their frames in an MDI area of the test, the decimal comma set while
// the bench lives.
#pragma once

#include <gtest/gtest.h>

#include <QMdiArea>

#include <cstring>
#include <vector>

#include "climate/zt620_data_views.h"
#include "common/convert.h"
#include "common/pbuf.h"
#include "controls/client_config.h"
#include "device/device_document.h"
#include "site/site_documents.h"
#include "site/site_menu.h"
#include "ui/doc_template.h"
#include "ui/message.h"
#include "climate_device_test_support.h"
#include "device_test_support.h"

namespace zt620_view_test {

using codec_t = int (*)(pbuf_t *, int, void *, int32_t, uint32_t *);

// The record after a trip through its codec.
template <class T> T coded(codec_t codec, const T &record, int32_t version)
{
    T copy = record;
    pbuf_t pb;
    pbuf_init(&pb);
    EXPECT_EQ(codec(&pb, PBUF_MODE_ENCODE, &copy, version, nullptr), 0);
    pbuf_rewind(&pb);
    T out;
    std::memset(static_cast<void *>(&out), 0, sizeof out);
    EXPECT_EQ(codec(&pb, PBUF_MODE_DECODE, &out, version, nullptr), 0);
    pbuf_free(&pb);
    return out;
}

inline zt62x_ident_t ident(uint8_t generation, uint8_t program_state, char letter)
{
    zt62x_ident_t v{};
    v.rom_major = generation;
    v.rom_minor = 2;
    v.app_state = program_state;
    v.model = static_cast<uint8_t>(letter);
    v.layout = 8;
    return v;
}

// A ZT620A in its running program: generation 4, every value valid, a few outputs automatic.
inline zt620a_data_t a_record()
{
    zt620a_data_t d;
    std::memset(static_cast<void *>(&d), 0, sizeof d);
    d.ident = ident(4, 0, 'A');
    zt620a_state_t &s = d.state;
    s.clock = 1700000000;
    s.log_first = 1000; // capacity
    s.log_last = 453;   // used
    s.time_a = 1699990000;
    s.log_newest = 1699999000;
    s.byte_a = 3;
    s.byte_b = 1;
    s.elapsed = 90061;
    s.count_a = 0x7F | 1u << 21 | 1u << 20; // all automatic, pre-heater present
    const int16_t values[12] = {855, 215, 190, 180, 181, 182, 183, 184, 450, 60, 1200, 400};
    for (int i = 0; i < 12; ++i) {
        s.values[i] = values[i];
        s.valid[i] = 1;
    }
    s.dew_point = 185;
    s.mixing_ratio = 13.6f;
    s.enthalpy = 56.2f;
    s.derived_valid[0] = s.derived_valid[1] = s.derived_valid[2] = 1;
    const int16_t sets[4] = {900, 200, 175, 1500};
    for (int i = 0; i < 4; ++i) {
        s.extra[i] = sets[i];
        s.extra_valid[i] = 1;
    }
    s.humidifying = 10;
    s.drying = 20;
    s.heating = 30;
    s.cooling = 40;
    s.output_x = 50;
    s.output_y = 60;
    s.steam = 70;
    s.ventilation = 80;
    s.fresh_air = 90;
    d.tuning_state = 5;
    d.log_position = 226;
    d.ext_t = int16_t(-32768);
    d.ext_rh = int16_t(-32768);
    return coded(vqxs_zt620a_data_serialize, d, VQXS_ZT620A_RECORD_VERSION);
}

inline zt620c_data_t c_record()
{
    zt620c_data_t d;
    std::memset(static_cast<void *>(&d), 0, sizeof d);
    d.ident = ident(4, 0, 'C');
    zt620c_state_t &s = d.state;
    s.clock = 1700000000;
    s.log_first = 2000;
    s.log_last = 500;
    s.byte_a = 1;
    s.byte_b = 1; // ventilation automatic, air manual
    s.ventilation = 35;
    s.air = 65;
    s.t_outlet1 = 601;
    s.t_outlet2 = 602;
    s.t_outlet = 600;
    s.t_inlet1 = 401;
    s.t_inlet2 = 402;
    s.t_inlet = 400;
    s.t_compost1 = 701;
    s.t_compost2 = 702;
    s.t_compost3 = 703;
    s.t_compost4 = 704;
    s.t_compost = 700;
    s.o2 = 187;
    for (uint8_t &v : s.valid)
        v = 1;
    s.t_set = 650;
    s.o2_set = 190;
    s.set_valid[0] = s.set_valid[1] = 1;
    s.elapsed = 3600;
    d.log_position = -1;
    return coded(vqxs_zt620c_data_serialize, d, 1);
}

inline zt620d_data_t d_record()
{
    zt620d_data_t d;
    std::memset(static_cast<void *>(&d), 0, sizeof d);
    d.ident = ident(4, 0, 'D');
    zt620d_state_t &s = d.state;
    s.clock = 1700000000;
    s.log_first = 0; // no capacity reported
    s.log_last = 0;
    s.byte_a = 0; // manual
    s.rh = 512;
    s.t_air = 203;
    s.value_x = int16_t(-32768);
    s.t_heater = 300;
    s.t_cooler = 50;
    s.t_aux1 = 101;
    s.t_aux2 = 102;
    s.t_aux3 = 103;
    s.t_aux4 = 104;
    s.alarms = 0xFF;
    s.humidifying = 42;
    d.log_position = 0;
    return coded(vqxs_zt620d_data_serialize, d, 1);
}

// The views on an offline site: device 1 a ZT620A, 2 a ZT620B, 3 a ZT620C, 4 a ZT620D.
struct view_bench {
    view_bench() : site{{{1, "ZT620A"}, {2, "ZT620B"}, {3, "ZT620C"}, {4, "ZT620D"}}}
    {
        site.site.SetId(7);
        site.site.Menu()->CreateDevices();
        sites = {&site.site};
        SiteDocumentsSetSites([] { return sites; });
        area.resize(1100, 700);
        for (const char *name : {"CViewZT620AData", "CViewZT620BData", "CViewZT620CData",
                                 "CViewZT620DData", "CViewZT620Debug"}) {
            vqxw::doc_template tpl;
            tpl.resource_id = 225;
            tpl.document_class = QStringLiteral("CDocDevice");
            tpl.view_class = QString::fromLatin1(name);
            docs.add(std::move(tpl));
        }
        Zt620RegisterDataViews(docs);
        CClientConfig *cfg = GetClientConfig();
        saved_separator = cfg->m_decSeparatorOption;
        saved_unit = cfg->m_tempUnit;
        cfg->SetDecimalSeparator(',');
        format_set_decimal_separator(',');
    }
    ~view_bench()
    {
        docs.close_all_documents(false);
        sites.clear();
        SiteDocumentsSetSites(nullptr);
        CClientConfig *cfg = GetClientConfig();
        cfg->SetDecimalSeparator(saved_separator);
        cfg->m_tempUnit = saved_unit;
        format_set_decimal_separator('.');
    }
    view_bench(const view_bench &) = delete;
    view_bench &operator=(const view_bench &) = delete;

    // The view of a class for device number, opened through its template (frames in area).
    template <class View> View *open(const char *view_class, int number)
    {
        vqxw::doc_template *tpl = docs.find_template(QString::fromLatin1(view_class));
        if (tpl == nullptr)
            return nullptr;
        DeviceViewSetTemplate(
            *tpl, [](CDocDevice &doc) -> CViewDeviceData * { return new View(doc); },
            [this] { return &area; });
        vqxw::document *doc = docs.open_document(tpl, QStringLiteral("7:%1").arg(number));
        if (doc == nullptr || doc->views().empty())
            return nullptr;
        return dynamic_cast<View *>(doc->views().front());
    }
    template <class T> void show(int number, const T &record, CViewDeviceData *view, int32_t state = 0)
    {
        climate_device_test::publish(site.library[number], record, state);
        vqxw::send_message(view, vqxw::WM_DATA_CHANGED);
    }

    device_test::offline_site<> site;
    static inline std::vector<CSite *> sites;
    QMdiArea area;
    vqxw::doc_template_registry docs;
    char saved_separator = 0;
    int32_t saved_unit = 0;
};

} // namespace zt620_view_test
