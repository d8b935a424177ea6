// The ZT620E's views against a vqxdnt child whose bus is the controllers' emulator on a pty pair
// (the demo bus; the engine polls its ZT620E at address 4): the status and results views open
// from the device's commands, show the emulator's values and follow each change, disable their
// cells when the controller stops answering and come back with it; the scheduler opens from its
// command and runs a cycle file of three steps with relative ".set" paths, each step writing its
// file's settings into the controller, a broken step marked and passed over.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>

#include <ctime>
#include <map>
#include <string>

#include "climate/climate_string_ids.h"
#include "climate/zt620_device.h"
#include "climate/zt620_settings_file.h"
#include "climate/zt620e_scheduler.h"
#include "climate/zt620e_views.h"
#include "controls/child_frame.h"
#include "controls/report_ctrl.h"
#include "controls/format.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include "device/device_generic.h"
#include "site/site.h"
#include "site/site_documents.h"
#include "ui/doc_template.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "device_engine_fixture.h"
#include "pty_pair.h"
#include "vqx_test.h"
#include "zt620_emu.h"
#include "zt620_emu_blocks.h"
#include "zt620_emu_demo.h"
#include "zt620_engine_support.h"

namespace {

constexpr unsigned kZt620EBusAddress = 4;

// The demo bus, seen from its ZT620E.
struct z6e_bus : zt620_engine_bus {
    template <class F> void with_e(F f) { with(kZt620EBusAddress, f); }
    std::string block(const char *name) { return zt620_engine_bus::block(kZt620EBusAddress, name); }
};

template <class View> View *z6e_view(QMdiArea &area)
{
    View *found = nullptr;
    vqx_test::wait_until([&] {
        QApplication::processEvents();
        found = area.findChild<View *>();
        return found != nullptr;
    });
    return found;
}

::testing::AssertionResult z6e_shows(CStaticTextDisplay *cell, const std::string &text,
                                     bool enabled = true,
                                     std::chrono::seconds limit = std::chrono::seconds(20))
{
    // The main frame hands each data change of a site to its views; here the test does.
    QObject *view = cell->parent();
    while (view != nullptr && dynamic_cast<CViewDeviceData *>(view) == nullptr)
        view = view->parent();
    if (vqx_test::wait_until([&] {
            QApplication::processEvents();
            if (view != nullptr)
                vqxw::send_message(view, vqxw::WM_DATA_CHANGED);
            return cell->State().Text() == text && cell->State().Disabled() == !enabled;
        }, limit))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "shows \"" << cell->State().Text() << "\""
                                         << (cell->State().Disabled() ? " disabled" : "");
}

class Zt620EViewsEngine : public device_engine_suite<Zt620EViewsEngine, z6e_bus, device_engine_doc_ids> {
    using base = device_engine_suite<Zt620EViewsEngine, z6e_bus, device_engine_doc_ids>;

public:
    static vqxc_test::server_options options()
    {
        return zt620_engine_options(peers_->pair.second(), {{kZt620EBusAddress, "ZT620E", "Komora E"}});
    }

protected:
    Zt620EViewsEngine() : base("zt620e-views-home-")
    {
        area_.resize(900, 700);
        ids_.docs = &docs_;
        const struct {
            unsigned resource;
            const char *view_class;
        } templates[] = {{132, "CViewZT620EDataStatus"},
                         {225, "CViewZT620EDataResults"},
                         {558, CViewZT620EScheduler::kViewClass}};
        for (const auto &t : templates) {
            vqxw::doc_template tpl;
            tpl.resource_id = t.resource;
            tpl.document_class = QStringLiteral("CDocDevice");
            tpl.view_class = QString::fromLatin1(t.view_class);
            docs_.add(std::move(tpl));
        }
        Zt620ERegisterDataViews(docs_, [this] { return &area_; });
        Zt620ERegisterScheduler(docs_, [this] { return &area_; });
        Zt620ERegisterSchedulerToolBar();
        SiteDocumentsSetSites([] { return sites_; });
    }
    ~Zt620EViewsEngine() override
    {
        docs_.close_all_documents(false);
        sites_.clear();
        SiteDocumentsSetSites(nullptr);
        release();
    }
    void SetUp() override
    {
        ASSERT_TRUE(peers_->ok) << "the bus emulator does not serve";
        base::SetUp();
        CSite *site = connect();
        ASSERT_TRUE(site->IsConnected());
        sites_ = {site};
    }
    CDeviceZT620E *running()
    {
        auto *d = dynamic_cast<CDeviceZT620E *>(FindDevice(*site_, kZt620EBusAddress, false));
        if (d == nullptr || !vqx_test::wait_until([&] {
                return d->GetState().code == DEVICE_STATE_OK && d->IsProgramRunning();
            }))
            return nullptr;
        return d;
    }
    // The emulator's state block with the ZT652's temperature and the phase (the log positions
    // as the demo has them: the engine reads the log when they move).
    void SetState(unsigned zt652_temp, unsigned phase)
    {
        peers_->with_e([&](zt620_emu::emu_controller &c) {
            std::string &s = c.blocks["state"];
            zt620_emu::put16(s, 17, zt652_temp);
            zt620_emu::put8(s, 45, phase);
        });
    }
    void Silence(bool silent)
    {
        peers_->with_e([&](zt620_emu::emu_controller &c) {
            c.fault = silent ? zt620_emu::emu_fault::no_ack : zt620_emu::emu_fault::none;
            c.fault_count = silent ? 1000000 : 0;
        });
    }

    static inline std::vector<CSite *> sites_;
    QMdiArea area_;
    vqxw::doc_template_registry docs_;
};

} // namespace

TEST_F(Zt620EViewsEngine, DataViewsFollowTheController)
{
    SetState(215, 2);
    CDeviceZT620E *e = running();
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(e->IsCommandEnabled(ZT620E_CMD_STATUS, 0));
    ASSERT_TRUE(e->IsCommandEnabled(ZT620E_CMD_DATA, 0));
    ASSERT_TRUE(e->IsCommandEnabled(ZT620E_CMD_SCHEDULER, 0));
    e->ExecuteCommand(ZT620E_CMD_STATUS, 0, 0);
    e->ExecuteCommand(ZT620E_CMD_DATA, 0, 0);
    auto *status = z6e_view<CViewZT620EDataStatus>(area_);
    auto *results = z6e_view<CViewZT620EDataResults>(area_);
    ASSERT_NE(status, nullptr);
    ASSERT_NE(results, nullptr);
    EXPECT_EQ(status->windowTitle(), e->GetDisplayName());
    ASSERT_TRUE(z6e_shows(status->Cell(1047), "PRACA ")) << status->Frame()->StatusLineText().toStdString();
    // The demo's memory: a first position of 0 is no capacity.
    EXPECT_TRUE(z6e_shows(status->Cell(1895), "-"));
    EXPECT_TRUE(z6e_shows(results->Cell(1011), " 21.5 "));

    // Each poll's change is shown.
    SetState(230, 1);
    EXPECT_TRUE(z6e_shows(results->Cell(1011), " 23.0 "));
    EXPECT_TRUE(z6e_shows(status->Cell(1047), "PRZYGOTOWANIE "));

    // The controller stops answering: the cells keep their texts, disabled; then it is back.
    Silence(true);
    EXPECT_TRUE(z6e_shows(results->Cell(1011), " 23.0 ", false));
    EXPECT_TRUE(z6e_shows(status->Cell(1047), "PRZYGOTOWANIE ", false));
    EXPECT_TRUE(status->Frame()->StatusLineError());
    Silence(false);
    SetState(240, 2);
    // The engine polls a controller again a minute after a failed poll.
    EXPECT_TRUE(z6e_shows(results->Cell(1011), " 24.0 ", true, std::chrono::seconds(100)));
    EXPECT_TRUE(z6e_shows(status->Cell(1047), "PRACA "));
}

TEST_F(Zt620EViewsEngine, SchedulerWritesEachStepsSettings)
{
    CDeviceZT620E *e = running();
    ASSERT_NE(e, nullptr);
    vqx_test::temp_dir dir("zt620e-cycle-");
    std::filesystem::create_directories(dir.path() / "cykle");
    std::filesystem::create_directories(dir.path() / "ustawienia");
    zt620e_settings_t records[2];
    for (int i = 0; i < 2; ++i) {
        std::memset(&records[i], 0, sizeof records[i]);
        records[i].values1_10[0] = static_cast<uint16_t>(600 + i * 100); // RH set value
        records[i].values1_10[1] = static_cast<uint16_t>(200 + i * 50);  // T set value
        records[i].flags = static_cast<uint8_t>(0x11 + i);
        // What a file carries comes back as a file reads it.
        records[i] = CZT620ESetFile::RecordOf(CZT620ESetFile::ImageOf(records[i]));
    }
    ASSERT_TRUE(CZT620ESetFile::Write(QString::fromStdString((dir.path() / "ustawienia/a.set").string()), records[0]));
    ASSERT_TRUE(CZT620ESetFile::Write(QString::fromStdString((dir.path() / "ustawienia/b.set").string()), records[1]));
    {
        std::ofstream broken(dir.path() / "ustawienia/zly.set");
        broken << "not a settings file";
    }
    const std::string cycle = (dir.path() / "cykle/komora.ccl").string();
    {
        std::ofstream f(cycle);
        f << "1 ..\\ustawienia\\a.set\n1 ../ustawienia/zly.set\n1 ../ustawienia/b.set\n";
    }

    e->ExecuteCommand(ZT620E_CMD_SCHEDULER, 0, 0);
    auto *view = z6e_view<CViewZT620EScheduler>(area_);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->Title().toStdString(), "Cykl pracy komory");
    DeviceSetFileChooserIn([&](QWidget *, const QString &, const QString &, const QString &) {
        return QString::fromStdString(cycle);
    });
    view->OnLoad();
    DeviceSetFileChooserIn(nullptr);
    ASSERT_EQ(view->Steps().size(), 3u);

    uint64_t now = 100;
    view->clock = [&] { return now; };
    vqxw::message_box_script boxes({vqxw::IDOK, vqxw::IDOK, vqxw::IDOK});
    view->OnStart();
    view->OnCycleTimer();
    EXPECT_EQ(zt620_emu::hex(peers_->block("settings")), zt620_emu::hex(zt620_e_wire(records[0])));
    now += 60;
    view->OnCycleTimer(); // the broken file: refused, nothing written, the row marked
    EXPECT_EQ(zt620_emu::hex(peers_->block("settings")), zt620_emu::hex(zt620_e_wire(records[0])));
    CReportCtrl &report = view->GetReportCtrl();
    const std::string mark = vqxw::load_string(vqxw::IDS_ZT620E_CYCLE_ROW_FAILED).toStdString();
    EXPECT_NE(report.GetItemText(report.GetItemFromRow(1), 0).find(mark), std::string::npos);
    EXPECT_FALSE(boxes.boxes().empty());
    now += 60;
    view->OnCycleTimer();
    EXPECT_EQ(zt620_emu::hex(peers_->block("settings")), zt620_emu::hex(zt620_e_wire(records[1])));
    EXPECT_TRUE(view->Running());
    now += 60;
    view->OnCycleTimer();
    EXPECT_FALSE(view->Running());
}
