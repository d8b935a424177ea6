// The knob against a real engine (a vqxdnt child) with a writable user variable: dragged in
// control mode it sets the variable, one write at a time, and the site's variables (command 10)
// bring the value of the finish back; in view mode, or for another control's id, nothing is
// written.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/site_tables.h"
#include "screens/collective_control.h"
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

    CCollectiveControlType r;
    r.control_type = COLLECTIVE_CONTROL_TYPE_KNOB;
    r.SetDefaults();
    r.control_id = 3;
    r.var_control_mode = 1;
    r.AddVarName(name);
    QWidget parent;
    auto control = CreateCollectiveControl(site_.get(), &parent, r, false, false, "Ekran 1", nullptr);
    ASSERT_TRUE(control);
    auto *knob = static_cast<CCollectiveControlBCGKnob *>(control.get());
    EXPECT_DOUBLE_EQ(knob->ShownValue(), 21.5);
    EXPECT_EQ(knob->GetNoValue(), 0);

    // Another control's drag is not this one's.
    knob->OnGaugeTrack(4, 90);
    EXPECT_EQ(knob->WriteThrottle().WritesBegun(), 0u);
    // The operator's drag: four steps and the finish, 64.25 written as 64.3 (rounded).
    knob->OnGaugeStart(3);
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
        if (control->CanRefresh()) control->UpdateValue();
        return knob->ShownValue() == 64.3;
    })) << knob->ShownValue();

    // In view mode the same drag writes nothing.
    r.var_control_mode = 0;
    r.control_id = 5;
    auto view = CreateCollectiveControl(site_.get(), &parent, r, false, false, "Ekran 1", nullptr);
    ASSERT_TRUE(view);
    auto *shown = static_cast<CCollectiveControlBCGKnob *>(view.get());
    EXPECT_FALSE(shown->Knob()->IsInteractive());
    shown->OnGaugeTrack(5, 12);
    shown->OnGaugeFinish(5, 12);
    EXPECT_FALSE(shown->WriteValue(12, 1));
    EXPECT_EQ(shown->WriteThrottle().WritesBegun(), 2u);
    EXPECT_DOUBLE_EQ(shown->ShownValue(), 64.3);
}
