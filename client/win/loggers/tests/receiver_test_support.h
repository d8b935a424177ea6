// What the receivers' tests share: unit records as the engine publishes them (the receiver
// driver's layout), the receiver record coded by the shared codec into a library device of an
// offline site, and the unit list view opened through its template on that site.
#pragma once

#include <QMdiArea>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/list.h"
#include "controls/client_config.h"
#include "device/device_document.h"
#include "device/device_factory.h"
#include "device/view_device_data.h"
#include "loggers/receiver_device.h"
#include "loggers/view_receiver_units.h"
#include "records/receiver_record.h"
#include "site/site_documents.h"
#include "site/site_menu.h"
#include "ui/doc_template.h"
#include "ui/message.h"
#include "device_test_support.h"

#pragma push_macro("slots")
#undef slots
#include "ztdp/vqa_wire.h"
#pragma pop_macro("slots")

namespace receiver_test {

constexpr uint32_t kRcvtNow = 1800000000;

// A unit record as the engine publishes it: serial, name, channel kinds (all enabled, valid
// configuration and data), firmware, link state 2 and a contact 30 s before now.
struct rcvt_unit {
    const receiver_model_t *m;
    std::vector<uint8_t> b;
    rcvt_unit(const receiver_model_t &model, uint32_t serial, const char *name,
              std::vector<uint8_t> kinds)
        : m(&model), b(model.unit_size, 0)
    {
        const vqa_unit_layout_t &L = *m->wire->unit;
        std::memcpy(b.data(), &serial, 4);
        std::snprintf(reinterpret_cast<char *>(b.data() + L.dev_name), 16, "%s", name);
        b[L.valid] = 1;
        b[L.data_valid] = 1;
        for (size_t i = 0; i < kinds.size(); ++i) {
            b[L.kind + i] = kinds[i];
            if (L.enabled != 0)
                b[L.enabled + i] = 1;
        }
        firmware(20000);
        link(2);
        u32(L.last_activity, kRcvtNow - 30);
        u16(L.stored, 600);
        u32(L.time, kRcvtNow - 30);
    }
    const vqa_unit_layout_t &L() const { return *m->wire->unit; }
    void u16(uint32_t at, uint16_t v) { std::memcpy(b.data() + at, &v, 2); }
    void u32(uint32_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }
    void firmware(uint32_t v) { u32(L().firmware, v); }
    void link(uint8_t v) { b[L().class_block + 16 + 4 * (m->wire->inputs + 2)] = v; }
    void value(int c, int16_t v) { u16(L().values + 2 * uint32_t(c), uint16_t(v)); }
    void flag(uint32_t field, int c) { b[field + uint32_t(c)] = 1; }
    receiver_unit view() const { return receiver_unit(*m, b.data()); }
};

inline void rcvt_publish(vqxc::device *device, const std::vector<rcvt_unit> &units, uint32_t revision,
                  uint32_t revision2 = 1, int32_t state = 0)
{
    vqxc_receiver_data_t data;
    std::memset(&data, 0, sizeof data);
    list_init(&data.units, true);
    for (const rcvt_unit &u : units) {
        void *copy = std::malloc(u.b.size());
        std::memcpy(copy, u.b.data(), u.b.size());
        list_append(&data.units, copy);
    }
    data.list_revision = revision;
    data.revision2 = revision2;
    data.now = kRcvtNow;
    device_test::record(device, data, state);
    vqxc_receiver_data_free(&data);
}

// The unit list view of device 1 (model VQA or VOYAGE-LOGGER-B) of an offline site, opened
// through its template with the folder's factory, its frame in the test's area.
struct view_bench {
    explicit view_bench(const char *model) : site{{{1, model}}}
    {
        site.site.SetId(7);
        site.site.Menu()->CreateDevices();
        sites = {&site.site};
        SiteDocumentsSetSites([] { return sites; });
        area.resize(1200, 400);
        for (const char *view : {"CViewVQAData", "CViewVGBData"}) {
            vqxw::doc_template tpl;
            tpl.resource_id = 225;
            tpl.document_class = QStringLiteral("CDocDevice");
            tpl.view_class = QString::fromLatin1(view);
            docs.add(std::move(tpl));
        }
        LoggersRegisterReceiverViews(docs, [this] { return &area; });
        CClientConfig *cfg = GetClientConfig();
        saved_unit = cfg->m_tempUnit;
        cfg->m_tempUnit = 1;
    }
    ~view_bench()
    {
        docs.close_all_documents(false);
        sites.clear();
        SiteDocumentsSetSites(nullptr);
        GetClientConfig()->m_tempUnit = saved_unit;
    }
    CDeviceReceiver *device()
    {
        return dynamic_cast<CDeviceReceiver *>(FindDevice(site.site, 1, false));
    }
    // The view opened through the device's data command (null: none).
    CViewReceiverUnits *open()
    {
        CDeviceReceiver *d = device();
        if (d == nullptr)
            return nullptr;
        vqxw::doc_template *tpl = docs.find_template(
            QString::fromLatin1(d->Model().cmd_single != 0 ? "CViewVGBData" : "CViewVQAData"));
        vqxw::document *doc = tpl != nullptr ? docs.open_document(tpl, QStringLiteral("7:1")) : nullptr;
        if (doc == nullptr || doc->views().empty())
            return nullptr;
        return dynamic_cast<CViewReceiverUnits *>(doc->views().front());
    }
    void show(const std::vector<rcvt_unit> &units, uint32_t revision, CViewReceiverUnits *view,
              int32_t state = 0)
    {
        rcvt_publish(site.library[1], units, revision, 1, state);
        vqxw::send_message(view, vqxw::WM_DATA_CHANGED);
    }
    device_test::offline_site<> site;
    static inline std::vector<CSite *> sites;
    QMdiArea area;
    vqxw::doc_template_registry docs;
    int32_t saved_unit = 0;
};

} // namespace receiver_test
