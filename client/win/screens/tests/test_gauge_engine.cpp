// The knob on a runtime screen view against a real engine (a vqxdnt child) with a writable user
// variable: dragged in control mode it sets the variable through the view, one write at a time,
// and the site's variables (command 10) bring the value of the finish back; in view mode, or
// for an id of no control, nothing is written.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/site_tables.h"
#include "screens/collective_control.h"
#include "screens/collective_view.h"
#include "screens/gauge_controls.h"
#include "screens/screen_model.h"
#include "site/site.h"
#include "site/site_list.h"
#include "site/var_link.h"
#include "site_engine_fixture.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"

namespace {

// A site list whose sites are the test's.
class gauge_engine_list : public CSiteList {
  public:
    std::vector<CSite *> Sites() const override { return sites; }
    std::vector<CSite *> sites;
};

class GaugeEngine : public engine_site_suite<GaugeEngine> {
  public:
    static vqxc_test::server_options options()
    {
        vqxc_test::server_options o;
        // Tenths in -100.0..100.0 without a unit, initially 21.5.
        o.rows = {{"user_var/1", "name", "user/nastawa"},
                  {"user_var/1", "info", "x3.1||888.8|6|4|fc18|03e8|7fff|00d7|12"},
                  {"user_var/1", "type", "1"}};
        return o;
    }

  protected:
    GaugeEngine() : engine_site_suite("gauge-home-") {}
    ~GaugeEngine() override { VarNamesSetSiteList(nullptr); }

    static bool wait(const std::function<bool()> &cond)
    {
        return vqx_test::wait_until([&] {
            QCoreApplication::processEvents();
            return cond();
        });
    }
    // The variable's value in the site's variables table; false without one.
    static bool read(CVarLink &link, double *value)
    {
        if (!link.LockVariables()) return false;
        int decimals = 0;
        const bool ok = link.GetValue(value, &decimals);
        link.UnlockVariables();
        return ok;
    }

    gauge_engine_list list_;
};

} // namespace

TEST_F(GaugeEngine, KnobDraggedInControlModeSetsTheVariableOneWriteAtATime)
{
    bool alone = false;
    site_ = engine_site_connect_alone(*server_, host_, parts_, "adm", {&admin_, &reader_}, &alone);
    ASSERT_TRUE(alone) << server_->output();
    list_.sites = {site_.get()};
    VarNamesSetSiteList(&list_);
    const std::string name = site_->GetName().toStdString() + "/user/nastawa";
    CVarLink watch;
    watch.SetName(&list_, name.c_str());
    double value = 0;
    ASSERT_TRUE(wait([&] { return read(watch, &value); }));
    EXPECT_DOUBLE_EQ(value, 21.5);

    // The knob in control mode and one in view mode on a runtime screen view, made by the view
    // through the factory.
    CCollectiveViewScreen doc;
    doc.site = site_.get();
    doc.screen.name = "Ekran 1";
    for (int mode : {1, 0}) {
        CCollectiveControlType r;
        r.control_type = COLLECTIVE_CONTROL_TYPE_KNOB;
        r.SetDefaults();
        r.control_id = mode == 1 ? 3 : 5;
        r.var_control_mode = mode;
        r.AddVarName(name);
        doc.screen.records.push_back(r);
    }
    CViewCollective view(doc);
    view.OnInitialUpdate();
    ASSERT_EQ(doc.controls.size(), 2u);
    auto *knob = dynamic_cast<CCollectiveControlBCGKnob *>(doc.controls[0].get());
    ASSERT_NE(knob, nullptr);
    EXPECT_EQ(CViewCollective::OfControlWindow(knob->Gauge()), &view);
    EXPECT_DOUBLE_EQ(knob->ShownValue(), 21.5);
    EXPECT_EQ(knob->GetNoValue(), 0);

    // An action of an id no control has writes nothing.
    knob->OnGaugeTrack(4, 90);
    EXPECT_EQ(knob->WriteThrottle().WritesBegun(), 0u);
    // The operator's drag as the gauge reports it: four steps and the finish, through the view;
    // 64.25 is written as 64.3 (rounded).
    for (double v : {30.0, 40.04, 55.55, 70.0}) knob->OnGaugeTrack(3, v);
    knob->OnGaugeFinish(3, 64.25);
    EXPECT_EQ(knob->WriteThrottle().WritesBegun(), 5u);
    EXPECT_EQ(knob->WriteThrottle().MostInFlight(), 1);
    EXPECT_FALSE(knob->WriteThrottle().InFlight());
    EXPECT_FALSE(knob->WriteThrottle().HasWaiting());
    EXPECT_DOUBLE_EQ(knob->Knob()->Value(), 64.25);
    ASSERT_TRUE(wait([&] { return read(watch, &value) && value == 64.3; })) << value;
    // The knob follows the variable again once the server has it.
    ASSERT_TRUE(wait([&] {
        view.OnUpdate();
        return knob->ShownValue() == 64.3;
    })) << knob->ShownValue();

    // In view mode the same drag writes nothing, nor does a direct write.
    auto *shown = dynamic_cast<CCollectiveControlBCGKnob *>(doc.controls[1].get());
    ASSERT_NE(shown, nullptr);
    EXPECT_FALSE(shown->Knob()->IsInteractive());
    shown->OnGaugeTrack(5, 12);
    shown->OnGaugeFinish(5, 12);
    EXPECT_FALSE(shown->WriteValue(12, 1));
    EXPECT_EQ(shown->WriteThrottle().WritesBegun(), 0u);
    EXPECT_DOUBLE_EQ(shown->ShownValue(), 64.3);
    ASSERT_TRUE(read(watch, &value));
    EXPECT_DOUBLE_EQ(value, 64.3);
}
