// What the radio networks' engine suites share: the base station emulator serving on a pty, the
// READ_ALL payloads its nodes answer with, the device view templates and the wait for a network
// whose two loggers answer.
#pragma once

#include <QMdiArea>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "device/view_device_data.h"
#include "loggers/zt516_device.h"
#include "ui/doc_template.h"
#include "pty_pair.h"
#include "radio_base_emu.h"

namespace radio_engine {

// A READ_ALL payload (after the kind byte) of a temperature node with this firmware.
inline std::vector<uint8_t> read_all(int16_t t, uint16_t rh, uint8_t firmware)
{
    std::vector<uint8_t> p(36, 0);
    p[0] = 1; // a temperature node
    p[1] = firmware;
    p[4] = uint8_t(t), p[5] = uint8_t(uint16_t(t) >> 8);
    p[6] = uint8_t(rh), p[7] = uint8_t(rh >> 8);
    return p;
}

// A long-range READ_ALL payload (after the kind byte) with temperature and humidity.
inline std::vector<uint8_t> read_all_lr(int16_t t, uint16_t rh)
{
    std::vector<uint8_t> p(30, 0);
    p[4] = uint8_t(t), p[5] = uint8_t(uint16_t(t) >> 8);
    p[6] = uint8_t(rh), p[7] = uint8_t(rh >> 8);
    p[18] = 0x10; // values with humidity
    return p;
}

// A base station: its nodes set in base, start() serves it on the pty's first end (the device
// opens the second); ok tells whether it serves.
struct station {
    bool start(int baud)
    {
        server = std::make_unique<radio_base_emu::server>(base);
        ok = pair.ok() && server->start_rtu(vqx_test::pty_pair::target(pair.first()), baud, 'E') == 0;
        return ok;
    }
    vqx_test::pty_pair pair;
    radio_base_emu::base base;
    std::unique_ptr<radio_base_emu::server> server;
    bool ok = false;
};

// The device document's template showing this view class in the area.
inline vqxw::doc_template *add_view_template(vqxw::doc_template_registry &docs, QMdiArea &area,
                                             const QString &view_class, device_view_maker_t make)
{
    vqxw::doc_template tpl;
    tpl.resource_id = 225;
    tpl.document_class = QStringLiteral("CDocDevice");
    tpl.view_class = view_class;
    DeviceViewSetTemplate(tpl, std::move(make), [&area] { return &area; });
    return docs.add(std::move(tpl));
}

// Whether both loggers of a ZT516 network are listed and answer; takes the device lock.
inline bool zt516_both_answer(CDeviceZT516 &d, uint16_t first, uint16_t second)
{
    d.Lock();
    const uint8_t *a = d.FindLogger(first), *b = d.FindLogger(second);
    const bool ready = a != nullptr && b != nullptr && Zt516I16(a, ZT516_L_STATE) == 1 &&
                       Zt516I16(b, ZT516_L_STATE) == 1;
    d.Unlock();
    return ready;
}

} // namespace radio_engine
