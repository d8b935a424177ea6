// Switched measurements against a real engine (a vqxdnt child) with a ZT821 relay module and a
// sensor on "demo:": a set added on the page (its dialog offering the module and the site's
// variables), the configuration written back (command 12), and the restarted engine's device
// list (command 7) showing the set as a CUMULATIVE device on "demo:" with the keys it was given.
#include <gtest/gtest.h>

#include <QComboBox>

#include <memory>
#include <string>

#include "common/cfg.h"
#include "common/pbuf.h"
#include "devcfg/device_cumulative.h"
#include "devcfg_engine_support.h"
#include "devcfg_test_support.h"
#include "site/site.h"
#include "site/site_config.h"
#include "site/site_menu.h"
#include "site_engine_fixture.h"
#include "ui/message_box.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"
#include "client/commands.h"

namespace {

class CumulativeEngine : public engine_site_suite<CumulativeEngine> {
public:
    static vqxc_test::server_options options()
    {
        vqxc_test::server_options o;
        o.rows = {{"device/1", "type", "ZT821"}, {"device/1", "name", "Przełącznik"}, {"device/1", "id", "1"},
                  {"device/1", "path", "demo:"},  {"device/2", "type", "ZT652"},        {"device/2", "name", "Piec"},
                  {"device/2", "id", "2"},        {"device/2", "path", "demo:"}};
        return o;
    }

protected:
    CumulativeEngine() : engine_site_suite("cumulative-home-") {}

    std::string device_list() { return devtest_engine_device_list(*site_); }
};

} // namespace

TEST_F(CumulativeEngine, ASetAddedOnThePageRunsOnTheEngine)
{
    // The site's session alone, so that its write needs no exclusive-access question.
    bool alone = false;
    site_ = engine_site_connect_alone(*server_, host_, parts_, "adm", {&admin_, &reader_}, &alone);
    ASSERT_TRUE(alone);
    // The dialog offers the site's variables: wait for the sensor's.
    cumulative_vars_t vars;
    ASSERT_TRUE(vqx_test::wait_until([&] {
        vars = CumulativeSiteVariables(site_.get());
        return !vars.empty();
    }));
    CSiteConfig config;
    ASSERT_TRUE(site_->Config().ReadServerConfig(config.Tree(), false, true, nullptr));

    std::string chosen;
    {
        vqxw::property_sheet sheet(1, QStringLiteral("Konfiguracja zaawansowana"));
        sheet.AddPage(new CDialogConfigSiteCumulativeDevices(&config, site_.get()));
        vqxw::dialog_script::run dialog;
        dialog.fill(1340, QStringLiteral("Komora"))
            .look([&chosen, &vars](vqxw::dialog &d) {
                auto *module = d.Control<QComboBox>(1341);
                ASSERT_EQ(module->count(), 1);
                EXPECT_EQ(module->itemText(0), QStringLiteral("Przełącznik"));
                module->setCurrentIndex(0);
                auto *var = d.Control<QComboBox>(1344);
                ASSERT_EQ(static_cast<size_t>(var->count()), vars.size());
                var->setCurrentIndex(0);
                chosen = vars[0].first;
            })
            .fill(1342, QStringLiteral("2"))
            .look([](vqxw::dialog &d) { static_cast<CDialogConfigCumulativeDevicesSelection &>(d).RebuildInputRows(); })
            .press(vqxw::IDOK);
        vqxw::dialog_script script{vqxw::dialog_script::run().press(1330).press(vqxw::IDOK)};
        script.push(dialog);
        vqxw::message_box_script boxes;
        EXPECT_EQ(sheet.DoModal(), vqxw::IDOK);
        for (const auto &b : boxes.boxes())
            ADD_FAILURE() << b.text.toStdString();
        devtest_expect_played(script);
    }
    ASSERT_NE(config.FindDevice("Komora"), nullptr);
    {
        vqxw::message_box_script boxes;
        EXPECT_TRUE(site_->Config().WriteServerConfig(config.Tree(), true, true, nullptr)) << server_->output();
        for (const auto &b : boxes.boxes())
            ADD_FAILURE() << b.text.toStdString();
    }
    std::string list;
    ASSERT_TRUE(vqx_test::wait_until([&] {
        list = device_list();
        return list.find(";Komora;CUMULATIVE;demo:\n") != std::string::npos;
    })) << list;

    CSiteConfig back;
    ASSERT_TRUE(site_->Config().ReadServerConfig(back.Tree(), false, true, nullptr));
    const cfg_node_t *set = back.FindDevice("Komora");
    ASSERT_NE(set, nullptr);
    const cfg_node_t *tree = back.Tree();
    EXPECT_STREQ(cfg_get_value(tree, set, "cumulative_switch_name"), "Przełącznik");
    EXPECT_EQ(cfg_get_string(tree, set, "cumulative_var_name", ""), chosen);
    EXPECT_STREQ(cfg_get_value(tree, set, "cumulative_input_count"), "2");
    EXPECT_STREQ(cfg_get_value(tree, set, "cumulative_switch_time"), "120");
    EXPECT_STREQ(cfg_get_value(tree, set, "input1"), "Pomiar1");
    EXPECT_STREQ(cfg_get_value(tree, set, "input2"), "Pomiar2");
    EXPECT_EQ(cfg_get_int(tree, set, "id", 0), 3);
}
