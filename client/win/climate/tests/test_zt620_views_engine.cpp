// The ZT620A, ZT620C and ZT620D data views against a vqxdnt child whose bus is the controllers'
// emulator on a pty pair (its demo bus: a ZT620A at address 1, a ZT620C at 2, a ZT620D at 3):
// each view opens from its device's data command, shows the emulator's reading, follows a
// changed reading with the site's next data, disables its cells with the state text when the
// controller stops answering, and comes back when it answers again.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMdiArea>

#include <ctime>
#include <functional>
#include <map>
#include <string>

#include "climate/zt620_data_views.h"
#include "climate/zt620_device.h"
#include "common/convert.h"
#include "controls/child_frame.h"
#include "controls/client_config.h"
#include "device/device_generic.h"
#include "site/site.h"
#include "ui/doc_template.h"
#include "ui/message.h"
#include "ui/message_box.h"
#include "device_engine_fixture.h"
#include "pty_pair.h"
#include "site_engine_fixture.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"
#include "zt620_emu.h"
#include "zt620_emu_blocks.h"
#include "zt620_emu_demo.h"
#include "zt620_engine_support.h"

namespace {

enum : unsigned { kViewA = 1, kViewC = 2, kViewD = 3 };

using ztv_bus = zt620_engine_bus;

// Serves the program's events until cond holds: false when the bound passed first. With a view,
// each round hands it the data-changed message the site posts to the main window (the main
// frame hands it on to every view; the test has none).
bool ztv_serve(const std::function<bool()> &cond, int seconds = 60, QWidget *view = nullptr)
{
    QElapsedTimer t;
    t.start();
    for (long i = 0; i < 10000000L; ++i) {
        if (view != nullptr)
            vqxw::send_message(view, vqxw::WM_DATA_CHANGED);
        if (cond())
            return true;
        if (t.elapsed() > seconds * 1000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return false;
}

class Zt620ViewsEngine : public zt620_engine_suite<Zt620ViewsEngine, ztv_bus> {
    using base = zt620_engine_suite<Zt620ViewsEngine, ztv_bus>;

public:
    static vqxc_test::server_options options()
    {
        return zt620_engine_options(peers_->pair.second(), {{kViewA, "ZT620A", "Hala A"},
                                                            {kViewC, "ZT620C", "Tunel C"},
                                                            {kViewD, "ZT620D", "Nawilzanie D"}});
    }

protected:
    Zt620ViewsEngine() : base("zt620views-home-")
    {
        area_.resize(1000, 700);
        const auto add = [this](const char *name, device_view_maker_t make) {
            vqxw::doc_template *tpl = windows_.AddView(name);
            DeviceViewSetTemplate(*tpl, std::move(make), [this] { return &area_; });
            templates_[name] = tpl;
        };
        add("CViewZT620AData", [](CDocDevice &doc) -> CViewDeviceData * { return new CViewZT620AData(doc); });
        add("CViewZT620CData", [](CDocDevice &doc) -> CViewDeviceData * { return new CViewZT620CData(doc); });
        add("CViewZT620DData", [](CDocDevice &doc) -> CViewDeviceData * { return new CViewZT620DData(doc); });
    }
    ~Zt620ViewsEngine() override
    {
        windows_.Close();
        release();
    }
    CDeviceZT620 *running(unsigned number)
    {
        auto *d = dynamic_cast<CDeviceZT620 *>(FindDevice(*site_, static_cast<int>(number), false));
        if (d == nullptr || !ztv_serve([&] { return d->GetState().code == DEVICE_STATE_OK && d->IsProgramRunning(); }))
            return nullptr;
        return d;
    }
    CViewZT620Base *view_of(const char *view_class)
    {
        vqxw::doc_template *tpl = templates_[view_class];
        if (tpl == nullptr || tpl->documents().empty() || tpl->documents()[0]->views().empty())
            return nullptr;
        return dynamic_cast<CViewZT620Base *>(tpl->documents()[0]->views().front());
    }

    QMdiArea area_;
    std::map<std::string, vqxw::doc_template *> templates_;
};

std::string ztv_text(CViewZT620Base *view, int id)
{
    auto *cell = dynamic_cast<CStaticTextDisplay *>(view->Control(id));
    return cell != nullptr ? cell->State().Text() : std::string();
}

} // namespace

TEST_F(Zt620ViewsEngine, ViewsFollowTheControllersAndTheirSilence)
{
    struct view_case {
        unsigned address;
        const char *view_class;
        int cell;
        const char *demo;    // a part of the demo reading's text
        size_t value_at;     // where the state block holds that reading (16 bits, big-endian)
        unsigned changed;    // the reading put there
        const char *shown;   // a part of its text
        bool back;           // it answers again (the engine tries a silent one once a minute)
    } cases[] = {
        {kViewA, "CViewZT620AData", 1165, "65", zt620_emu::a8::values, 700, "70", true},
        {kViewC, "CViewZT620CData", 1867, "18,7", zt620_emu::c::values + 11 * 2, 205, "20,5", false},
        {kViewD, "CViewZT620DData", 1165, "51", zt620_emu::d::values, 444, "44", false},
    };
    CClientConfig *cfg = GetClientConfig();
    const char separator = cfg->m_decSeparatorOption;
    cfg->SetDecimalSeparator(',');
    format_set_decimal_separator(',');
    for (const view_case &c : cases) {
        SCOPED_TRACE(c.view_class);
        CDeviceZT620 *device = running(c.address);
        ASSERT_NE(device, nullptr);
        vqxw::message_box_script boxes;
        device->ExecuteCommand(DEVICE_CMD_DATA, 0, 0);
        CViewZT620Base *view = view_of(c.view_class);
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(ztv_serve([&] { return ztv_text(view, c.cell).find(c.demo) != std::string::npos; }, 60, view))
            << ztv_text(view, c.cell);
        EXPECT_TRUE(view->Control(c.cell)->isEnabled());

        // A new reading reaches the view with the site's next data.
        peers_->with(c.address, [&](zt620_emu::emu_controller &e) {
            std::string &state = e.blocks["state"];
            if (state.empty())
                state = zt620_emu::emu_block(e, "state");
            zt620_emu::put16(state, c.value_at, c.changed);
        });
        EXPECT_TRUE(ztv_serve([&] { return ztv_text(view, c.cell).find(c.shown) != std::string::npos; }, 60, view))
            << ztv_text(view, c.cell);

        // The controller stops answering: the cells go blank, the line tells why.
        peers_->with(c.address, [](zt620_emu::emu_controller &e) {
            e.fault = zt620_emu::emu_fault::silence;
            e.fault_count = 1000000;
        });
        EXPECT_TRUE(ztv_serve([&] { return !view->Control(c.cell)->isEnabled(); }, 60, view));
        EXPECT_NE(view->Frame()->StatusLineText(), QStringLiteral("Połączenie: OK"));
        EXPECT_FALSE(view->Frame()->StatusLineText().isEmpty());

        // It answers again: the cells come back with its reading.
        peers_->with(c.address, [](zt620_emu::emu_controller &e) {
            e.fault = zt620_emu::emu_fault::none;
            e.fault_count = 0;
        });
        if (!c.back)
            continue;
        EXPECT_TRUE(ztv_serve([&] { return view->Control(c.cell)->isEnabled(); }, 150, view));
        EXPECT_NE(ztv_text(view, c.cell).find(c.shown), std::string::npos) << ztv_text(view, c.cell);
        EXPECT_EQ(view->Frame()->StatusLineText(), QStringLiteral("Połączenie: OK"));
        EXPECT_TRUE(boxes.boxes().empty());
    }
    cfg->SetDecimalSeparator(separator);
    format_set_decimal_separator('.');
}
