// The ZT620A self-tuning view against a real engine child on loopback, its ZT620A served by the
// bus emulator: the view opened by the device's command, a heating run started (the engine's
// self-tuning begun, the outputs held in manual mode in the controller's settings), the settling
// on the controller's steady temperature, the output step written into the controller, and the
// run ended on the controller when the view closes. The worker and the settling's sampling go
// by the test's seconds.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <mutex>

#include "climate/auto_tuning.h"
#include "climate/zt620_device.h"
#include "climate/zt620_fields.h"
#include "climate/zt620a_tuning_view.h"
#include "device/device_factory.h"
#include "device/zt416_device.h"
#include "ui/doc_template.h"
#include "ui/message.h"
#include "ui/message_box.h"
#include "device_engine_fixture.h"
#include "device_test_support.h"
#include "pty_pair.h"
#include "site_engine_fixture.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"
#include "zt620_emu.h"
#include "zt620_emu_demo.h"
#include "zt620_engine_support.h"
#include "zt620a_tuning_test_support.h"

namespace {

using namespace std::chrono_literals;

constexpr unsigned kTuneA = 1; // the demo bus's ZT620A (data layout 8)

using ztte_bus = zt620_engine_bus;


class Zt620ATuningEngine
    : public zt620_engine_suite<Zt620ATuningEngine, ztte_bus> {
    using base = zt620_engine_suite<Zt620ATuningEngine, ztte_bus>;

public:
    static vqxc_test::server_options options()
    {
        return zt620_engine_options(peers_->pair.second(), {{kTuneA, "ZT620A", "Hala A"}});
    }

protected:
    Zt620ATuningEngine() : base("zt620tune-home-")
    {
        area_.resize(1000, 700);
        vqxw::doc_template *tpl = windows_.AddView("CViewZT620ATuning");
        DeviceViewSetTemplate(
            *tpl,
            [this](CDocDevice &doc) -> CViewDeviceData * {
                auto *v = new CViewZT620ATuning(doc);
                gate_.hold(*v, [this] { return clock_.load(); });
                view_ = v;
                return v;
            },
            [this] { return &area_; });
    }
    ~Zt620ATuningEngine() override
    {
        windows_.Close();
        release();
    }
    template <class Pred> bool pump_until(Pred pred) { return zt620a_tune_pump_until(pred, 30s, 5000000); }
    // One second of the run: the worker parked, the view refreshed from the engine's record,
    // then the tick.
    bool second()
    {
        if (!pump_until([&] {
                return (gate_.worker_parked() && gate_.phase_parked(view_->Tuning())) ||
                       view_->Experiment().IsFinished();
            }) ||
            view_->Experiment().IsFinished())
            return false;
        clock_ += 1;
        vqxw::send_message(view_, vqxw::WM_DATA_CHANGED);
        gate_.advance();
        return true;
    }
    zt620a_data_t record(CDeviceZT620A &a)
    {
        zt620a_data_t d;
        std::memset(&d, 0, sizeof d);
        ZtPanelRecordCopy(a, &d);
        return d;
    }

    QMdiArea area_;
    zt620a_tune_lockstep gate_;
    std::atomic<int64_t> clock_{5000000};
    CViewZT620ATuning *view_ = nullptr;
};

TEST_F(Zt620ATuningEngine, HeatingRunBeginsStepsAndEndsOnTheController)
{
    auto *a = dynamic_cast<CDeviceZT620A *>(FindDevice(*site_, kTuneA, false));
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(vqx_test::wait_until([&] {
        return a->IsCommandEnabled(ZT620A_CMD_TUNING, 0) &&
               record(*a).state.valid[ZT620A_T_AIR] != 0;
    }));
    vqxw::message_box_script boxes;
    a->ExecuteCommand(ZT620A_CMD_TUNING, 0, 0);
    ASSERT_NE(view_, nullptr);
    const zt620a_data_t before = record(*a);
    EXPECT_EQ(before.tuning_state, 5);
    // A band wide enough for the controller's steady temperature, limits around it.
    const float t = static_cast<float>(before.state.values[ZT620A_T_AIR]) / 10.0f;
    CViewZT620ATuningPageSettings *p = view_->SettingsPage();
    p->Output()->setCurrentIndex(ZT620A_TUNE_HEATING);
    p->Edit(CViewZT620ATuningPageSettings::IDC_STABLE)->setText(QStringLiteral("1"));
    p->Edit(CViewZT620ATuningPageSettings::IDC_MINIMUM)->setText(QString::number(t - 20.0f));
    p->Edit(CViewZT620ATuningPageSettings::IDC_MAXIMUM)->setText(QString::number(t + 20.0f));
    for (unsigned id : CViewZT620ATuningPageSettings::IDC_LEVELS)
        p->Edit(id)->setText(QStringLiteral("0"));
    p->Edit(CViewZT620ATuningPageSettings::IDC_LEVELS[0])->setText(QStringLiteral("30"));
    view_->OnStart();
    ASSERT_TRUE(view_->IsRunning()) << device_test::boxes(boxes);
    // Settled on the steady value, then the step from the heating output the controller reports
    // (the emulator keeps its own level): up by 10 in the controller's settings.
    const int level = before.state.heating;
    ASSERT_LT(level, 80);
    zt620a_settings_t settings{};
    bool stepped = false;
    for (int s = 0; s < 200 && !stepped && second(); ++s) {
        if (view_->Tuning().GetStatus() == CAutoTuning::status_following_response) {
            std::memset(&settings, 0, sizeof settings);
            stepped = a->ReadSettingsRecord(ZT620_FN_SETTINGS_READ, vqxs_zt620a_settings_serialize,
                                            &settings) &&
                      zt620_get(settings, zt620a_fields::man_out_heater) == level + 10;
        }
    }
    ASSERT_TRUE(stepped) << device_test::boxes(boxes) << " status " << view_->Tuning().GetStatus()
                         << " result " << view_->Experiment().End().result << " finished "
                         << view_->Experiment().IsFinished() << " heater "
                         << zt620_get(settings, zt620a_fields::man_out_heater);
    // The heater held in manual mode.
    EXPECT_EQ(settings.hw_f & zt620_mode_bits::auto_heater, 0u);
    // The engine's self-tuning runs with the run number the start answered.
    ASSERT_TRUE(vqx_test::wait_until([&] { return record(*a).tuning_state == ZT620A_TUNE_HEATING; }));
    EXPECT_EQ(static_cast<uint16_t>(record(*a).tuning_counter), view_->Experiment().Run());
    // Closing the view ends the run on the controller.
    boxes.push(vqxw::IDYES);
    EXPECT_EQ(vqxw::send_message(view_, vqxw::WM_QUERY_CLOSE_VIEW), 0);
    EXPECT_FALSE(view_->IsRunning());
    EXPECT_TRUE(vqx_test::wait_until([&] { return record(*a).tuning_state == 5; }));
}

} // namespace
