// The variable pages of the advanced sheet on a site connected to a real engine (a vqxdnt
// child), through the shell's link: the user variables page lists the engine's user variable,
// the aliases dialog offers the sensor's variables of the variables table, and an alias added
// on the page and written back (command 12) shows in the restarted engine's variables table;
// the bindings page of a site without writable variables lists nothing and offers nothing.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>

#include <memory>
#include <string>
#include <vector>

#include "client/commands.h"
#include "client/site_tables.h"
#include "common/cfg.h"
#include "shell/server_config_link.h"
#include "site/site.h"
#include "site/site_config.h"
#include "site/site_menu.h"
#include "site/var_link.h"
#include "site_engine_fixture.h"
#include "srvcfg/config_site_link.h"
#include "srvcfg/config_vars.h"
#include "srvcfg/config_vars_pages.h"
#include "srvcfg/site_config_tree.h"
#include "srvcfg/srvcfg_string_ids.h"
#include "srvcfg/var_alias_dialog.h"
#include "ui/message_box.h"
#include "ui/property_sheet.h"
#include "ui/strings.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"

namespace {

using run = vqxw::dialog_script::run;

class ConfigVarsEngine : public vqxc_test::engine_suite<ConfigVarsEngine> {
  public:
    static vqxc_test::server_options options()
    {
        vqxc_test::server_options o;
        o.rows = {{"device/1", "type", "ZT652"},       {"device/1", "name", "Piec"},
                  {"device/1", "id", "5"},             {"device/1", "path", "demo:k480"},
                  {"user_var/1", "name", "user/nastawa"}, {"user_var/1", "type", "1"},
                  {"user_var/1", "info", "b1||8|0|4|00|01|ff|00|8"}};
        return o;
    }

  protected:
    ConfigVarsEngine() : link_(SrvCfgSiteLink()), sheets_(SiteConfigSheets())
    {
        engine_site_use_window(host_);
        ShellSetServerConfigWindows();
    }
    ~ConfigVarsEngine() override
    {
        engine_site_release(site_, parts_);
        SrvCfgSetVarsLink({});
        SrvCfgSetSiteLink(link_);
        SiteSetConfigSheets(sheets_);
    }

    static bool wait(const std::function<bool()> &cond)
    {
        return vqx_test::wait_until([&] {
            QCoreApplication::processEvents();
            return cond();
        });
    }
    // The alias of the variable in the site's variables table; "<none>" when it is not there.
    std::string table_alias(const std::string &name)
    {
        vqxc_vars_t *vars = site_->GetVariables();
        if (vars == nullptr || !LockSiteVariables(vars))
            return "<none>";
        const vqxc::var_entry *var = vqxc_vars_find(vars, name.c_str());
        const std::string alias = var != nullptr ? var->alias : "<none>";
        UnlockSiteVariables(vars);
        return alias;
    }

    srvcfg_site_link_t link_;
    site_config_sheets_t sheets_;
    engine_site_host host_{"cfgvars-home-"};
    engine_site_ids ids_;
    CSiteMenuParts parts_{ids_};
    std::unique_ptr<CSite> site_;
};

} // namespace

TEST_F(ConfigVarsEngine, AnAliasMadeOnThePageReachesTheEnginesVariablesTable)
{
    // The site's session alone, so that its write needs no exclusive-access question.
    bool alone = false;
    site_ = engine_site_connect_alone(*server_, host_, parts_, "adm", {&admin_, &reader_}, &alone);
    ASSERT_TRUE(alone);
    std::vector<srvcfg_site_var_t> vars;
    std::string sensor;
    ASSERT_TRUE(wait([&] {
        SrvCfgSiteVariables(site_.get(), &vars);
        for (const srvcfg_site_var_t &v : vars)
            if (v.name.rfind("Piec/", 0) == 0 && v.kind == 0)
                sensor = v.name;
        return !sensor.empty();
    })) << server_->output();

    CSiteConfig config;
    ASSERT_TRUE(site_->Config().ReadServerConfig(config.Tree(), false, true, nullptr));

    // The user variables page: the engine's user variable with its type.
    QStringList users;
    run users_page;
    users_page
        .look([&](vqxw::dialog &d) {
            auto *list = d.Control<QTreeWidget>(CConfigVarsPage::IDC_LIST);
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                users << list->topLevelItem(i)->text(0) + "|" + list->topLevelItem(i)->text(1);
        })
        .press(vqxw::IDCANCEL);
    EXPECT_EQ(engine_site_run_page(new CConfigVarsUser(&config, site_.get()), {users_page}), vqxw::IDCANCEL);
    EXPECT_EQ(users, (QStringList{"user/nastawa|Zmienna użytkownika"}));

    // No variable of this site is writable: the bindings page lists nothing, "Dodaj" says so.
    {
        vqxw::message_box_script boxes;
        run page;
        int rows = -1;
        page.look([&](vqxw::dialog &d) {
                rows = d.Control<QTreeWidget>(CConfigVarsPage::IDC_LIST)->topLevelItemCount();
            })
            .press(CConfigVarsPage::IDC_ADD)
            .press(vqxw::IDCANCEL);
        engine_site_run_page(new CConfigVarsModified(&config, site_.get()), {page});
        EXPECT_EQ(rows, 0);
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, vqxw::load_string(vqxw::IDS_SRVCFG_ALL_BOUND));
    }

    // The alias of the sensor's variable, added on the page.
    bool offered = false;
    run page;
    page.press(CConfigVarsPage::IDC_ADD).press(vqxw::IDOK);
    run dialog;
    dialog
        .look([&](vqxw::dialog &d) {
            auto *names = d.Control<QComboBox>(CDialogConfigVarAlias::IDC_NAME);
            const int at = names->findText(QString::fromStdString(ResolveVariableAlias(sensor)));
            offered = at >= 0;
            names->setCurrentIndex(at);
        })
        .fill(CDialogConfigVarAlias::IDC_ALIAS, QStringLiteral(" Kociol "))
        .press(vqxw::IDOK);
    ASSERT_EQ(engine_site_run_page(new CConfigVarsAlias(&config, site_.get()), {page, dialog}), vqxw::IDOK);
    EXPECT_TRUE(offered) << sensor;
    const std::vector<srvcfg_var_row_t> rows = SrvCfgAliasRows(config);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].name, sensor);
    EXPECT_EQ(rows[0].second, "Kociol");

    vqxw::message_box_script boxes;
    const bool written = site_->Config().WriteServerConfig(config.Tree(), true, true, nullptr);
    for (const auto &b : boxes.boxes())
        ADD_FAILURE() << b.text.toStdString();
    ASSERT_TRUE(written) << server_->output();
    EXPECT_TRUE(wait([&] { return table_alias(sensor) == "Kociol"; }))
        << table_alias(sensor) << "\n" << server_->output();
}
