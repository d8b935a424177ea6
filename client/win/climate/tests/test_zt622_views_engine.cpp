// The ZT622 and ZT622S data views against a vqxdnt child whose controllers are emulators in the
// test program on loopback UDP: each view opens from its device's command, shows the room
// values the emulator's status block holds and follows their changes, and when the emulator
// stops answering disables its cells under the device state's text, then comes back.
#include <gtest/gtest.h>

#include <QMdiArea>

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "climate/zt622_device.h"
#include "climate/zt622_views.h"
#include "controls/child_frame.h"
#include "controls/value_cell.h"
#include "device_engine_fixture.h"
#include "site_engine_fixture.h"
#include "ui/message.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"
#include "zt622/zt622_blocks.h"
#include "zt622_emu.h"
#include "zt62x_engine_support.h"
#include "zt62x_view_bench.h"

namespace {

// Wire places of the status block: the 13 values from byte 45 (room RH the fifth, room
// temperature the sixth), the outputs from byte 36 (heater the third).
constexpr uint32_t kZt622veRoomRhWire = 45 + 2 * 4;
constexpr uint32_t kZt622veRoomTWire = 45 + 2 * 5;
constexpr uint32_t kZt622veHeaterWire = 36 + 2;

struct zt622ve_peers {
    zt622ve_peers() { ok = zt622.start_udp() == 0 && zt622s.start_udp() == 0; }
    ~zt622ve_peers()
    {
        zt622.stop();
        zt622s.stop();
    }
    vqx_test::zt622_emu zt622{28};
    vqx_test::zt622_emu zt622s{28};
    bool ok = false;
};

// Device 1 the ZT622, 2 the ZT622S.
class Zt622ViewsEngine
    : public device_engine_suite<Zt622ViewsEngine, zt622ve_peers, device_engine_doc_ids> {
public:
    static vqxc_test::server_options options()
    {
        vqxc_test::server_options o;
        o.rows = {{"site", "name", "Pieczarkarnia"}};
        zt62x_engine_device(o, 1, "ZT622", "Hala ", peers_->zt622.inet_path(), "1");
        zt62x_engine_device(o, 2, "ZT622S", "Hala ", peers_->zt622s.inet_path(), "1");
        return o;
    }

protected:
    Zt622ViewsEngine() : device_engine_suite("zt622views-home-")
    {
        ClimateRegisterZT62x();
        area_.resize(1200, 800);
        ids_.docs = &docs_;
        SiteDocumentsSetSites([] { return sites_; });
        for (const char *view : {"CViewZT622Data", "CViewZT622SData"})
            zt62x_add_view(docs_, area_, view);
        ClimateRegisterZT622Views(docs_, [this] { return &area_; });
    }
    ~Zt622ViewsEngine() override
    {
        docs_.close_all_documents(false);
        sites_.clear();
        SiteDocumentsSetSites(nullptr);
        release();
    }
    void SetUp() override
    {
        ASSERT_TRUE(peers_->ok) << "emulators not serving";
        engine_suite::SetUp();
        CSite *site = connect();
        ASSERT_NE(site, nullptr);
        site->SetId(7);
        sites_ = {site};
    }
    // The view the device's command opened (null: none).
    template <class View> View *open_by_command(CDeviceZT622 &device)
    {
        device.ExecuteCommand(ZT622_CMD_DATA, 0, 0);
        const char *cls = std::is_same_v<View, CViewZT622Data> ? "CViewZT622Data" : "CViewZT622SData";
        vqxw::doc_template *tpl = docs_.find_template(QString::fromLatin1(cls));
        if (tpl == nullptr)
            return nullptr;
        for (vqxw::document *doc : tpl->documents())
            for (auto *v : doc->views())
                if (auto *view = dynamic_cast<View *>(v); view != nullptr && view->Device() == &device)
                    return view;
        return nullptr;
    }
    // Refreshes the view as the main frame does on each data change until the condition holds.
    static bool refreshed_until(QWidget *view, const std::function<bool()> &cond)
    {
        return vqx_test::wait_until([&] {
            vqxw::send_message(view, vqxw::WM_DATA_CHANGED);
            return cond();
        });
    }
    // The road of one view: values shown and followed, silence, the return.
    template <class View> void Follows(int number, vqx_test::zt622_emu &emu)
    {
        auto *device = working<CDeviceZT622>(number, [](CDeviceZT622 &d) { return d.IsProgramRunning(); });
        ASSERT_NE(device, nullptr);
        emu.put16(ZT622_BLOCK_STATUS, kZt622veRoomTWire, 215);
        emu.put16(ZT622_BLOCK_STATUS, kZt622veRoomRhWire, 905);
        emu.put8(ZT622_BLOCK_STATUS, kZt622veHeaterWire, 40);
        View *view = open_by_command<View>(*device);
        ASSERT_NE(view, nullptr);
        ASSERT_NE(view->Frame(), nullptr);
        const auto text = [view](int id) { return view->Cell(id)->State().Text(); };
        EXPECT_TRUE(refreshed_until(view, [&] { return text(3321) == " 21.5 " && text(3320) == " 90.5 "; }))
            << text(3321) << "|" << text(3320);
        EXPECT_EQ(text(1154), "40 ");
        EXPECT_FALSE(view->Cell(3321)->State().Disabled());

        emu.put16(ZT622_BLOCK_STATUS, kZt622veRoomTWire, 187);
        EXPECT_TRUE(refreshed_until(view, [&] { return text(3321) == " 18.7 "; })) << text(3321);

        // Silence: the cells go blank under the state's text, keeping theirs.
        emu.slave().script_silence(1 << 20);
        EXPECT_TRUE(refreshed_until(view, [&] { return view->Cell(3321)->State().Disabled(); }));
        EXPECT_EQ(text(3321), " 18.7 ");
        EXPECT_TRUE(view->Frame()->StatusLineError());
        const QString silent = view->Frame()->StatusLineText();
        EXPECT_NE(silent, QString());

        emu.slave().script_clear();
        emu.put16(ZT622_BLOCK_STATUS, kZt622veRoomTWire, 201);
        EXPECT_TRUE(refreshed_until(view, [&] {
            return !view->Cell(3321)->State().Disabled() && text(3321) == " 20.1 ";
        })) << text(3321);
        // The line is the device state's again (the engine may still flag the configuration).
        EXPECT_NE(view->Frame()->StatusLineText(), silent);
    }

    static inline std::vector<CSite *> sites_;
    QMdiArea area_;
    vqxw::doc_template_registry docs_;
};

} // namespace

TEST_F(Zt622ViewsEngine, DataViewFollowsTheController)
{
    Follows<CViewZT622Data>(1, peers_->zt622);
}

TEST_F(Zt622ViewsEngine, ZT622SDataViewFollowsTheController)
{
    Follows<CViewZT622SData>(2, peers_->zt622s);
}
