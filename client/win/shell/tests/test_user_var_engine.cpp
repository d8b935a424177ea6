// The user variables and the bindings of the advanced sheet against a real engine (a vqxdnt
// child) through the shell's links, with a K480 sensor on "demo:" and a Modbus controller on a
// libmodbus slave of this test whose set point (holding register 3) is writable:
//   - a function made through the four steps of the user-variable wizard ("Dodaj" of the user
//     variables page) over the sensor's temperature, X1*1.8+32, written back (command 12): the
//     restarted engine computes it, so its values (command 10) follow the temperature;
//   - a binding of the set point to a user variable made on the bindings page and written with
//     it: a value the client writes into the user variable reaches the slave's register;
//   - the ODBC variable choice lists a variable that is known only from the measurement tables
//     of the site's local cache (deleted from the configuration after it was logged).
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QTreeWidget>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/site_tables.h"
#include "common/byteorder.h"
#include "common/cfg.h"
#include "controls/format.h"
#include "db/infostr.h"
#include "modbus_slave.h"
#include "shell/server_config_link.h"
#include "site/site.h"
#include "site/site_config.h"
#include "site/site_screens.h"
#include "site/var_link.h"
#include "site_engine_fixture.h"
#include "srvcfg/config_site_link.h"
#include "srvcfg/config_vars.h"
#include "srvcfg/config_vars_pages.h"
#include "srvcfg/odbc_page.h"
#include "srvcfg/site_config_tree.h"
#include "srvcfg/user_var_wizard.h"
#include "srvcfg/var_binding_dialog.h"
#include "ui/message_box.h"
#include "ui/property_sheet.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"

namespace {

using run = vqxw::dialog_script::run;

// A float user variable with the initial value 0.
constexpr const char *kUveFloatInfo = "f5||88888|0|4|00000000|43480000|43480001|00000000|15";

class UserVarEngine : public engine_site_suite<UserVarEngine> {
  public:
    static vqxc_test::server_options options()
    {
        slave_ = new vqx_test::modbus_slave(3);
        slave_->set_holding(3, 40);
        EXPECT_EQ(slave_->start_tcp(), 0) << slave_->error();
        const std::string path = "inet:tcp/127.0.0.1/" + std::to_string(slave_->port());
        vqxc_test::server_options o;
        // The register keys as this build writes them: no older numbering converted.
        o.rows = {{"version", "revision", "8"},
                  {"site", "name", "Zaklad"},
                  {"device/1", "type", "ZT652"},
                  {"device/1", "name", "Piec"},
                  {"device/1", "id", "5"},
                  {"device/1", "path", "demo:k480"},
                  {"device/2", "type", "MODBUS_UNIVERSAL"},
                  {"device/2", "name", "Sterownik"},
                  {"device/2", "id", "6"},
                  {"device/2", "path", path},
                  {"device/2", "modbus_address", "3"},
                  {"device/2", "modbus_record_count", "1"},
                  {"device/2", "modbus_name0", "SP"},
                  {"device/2", "modbus_reg0", "3"},
                  {"device/2", "modbus_read_code0", "1"},
                  {"device/2", "modbus_type0", "3"},
                  {"device/2", "modbus_read_only0", "0"},
                  {"user_var/1", "name", "user/nastawa"},
                  {"user_var/1", "type", "1"},
                  {"user_var/1", "info", kUveFloatInfo},
                  // Logged every second: its table reaches the site's cache.
                  {"user_var/2", "name", "user/stara"},
                  {"user_var/2", "type", "1"},
                  {"user_var/2", "info", kUveFloatInfo},
                  {"user_var/2", "log", "1"}};
        return o;
    }
    static void TearDownTestSuite()
    {
        engine_site_suite::TearDownTestSuite();
        delete slave_;
        slave_ = nullptr;
    }

  protected:
    UserVarEngine() : engine_site_suite("uveng-home-"), link_(SrvCfgSiteLink()), sheets_(SiteConfigSheets())
    {
        ShellSetServerConfigWindows();
    }
    ~UserVarEngine() override
    {
        srvcfg_function_arg_dialog.clear();
        SrvCfgSetVarsLink({});
        SrvCfgSetSiteLink(link_);
        SiteSetConfigSheets(sheets_);
    }

    // The site's session alone, so that its write needs no exclusive-access question.
    void connect()
    {
        bool alone = false;
        site_ = engine_site_connect_alone(*server_, host_, parts_, "adm", {&admin_, &reader_}, &alone);
        ASSERT_TRUE(alone) << server_->output();
    }
    static bool wait(const std::function<bool()> &cond, std::chrono::seconds limit = std::chrono::seconds(20))
    {
        return vqx_test::wait_until(
            [&] {
                QCoreApplication::processEvents();
                return cond();
            },
            limit);
    }

    // One variable of the site's variables table as command 10 left it.
    struct uve_value {
        bool found = false, valid = false, writable = false;
        int kind = -1;
        double number = 0;
    };
    uve_value value_of(const char *name)
    {
        uve_value out;
        vqxc_vars_t *vars = site_->GetVariables();
        if (vars == nullptr || !LockSiteVariables(vars))
            return out;
        if (const vqxc::var_entry *v = vqxc_vars_find(vars, name)) {
            out.found = true;
            out.kind = v->kind();
            out.writable = v->flag;
            vqxdb_info_t info;
            out.valid = vqxdb_info_parse(&info, v->info.c_str()) == 0 &&
                        GetVarValueAsDouble(v, &info, &out.number) != 0;
        }
        UnlockSiteVariables(vars);
        return out;
    }

    static QStringList rows(vqxw::dialog &d, unsigned list_id)
    {
        QStringList out;
        auto *list = d.Control<QTreeWidget>(list_id);
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            out << list->topLevelItem(i)->text(0) + "|" + list->topLevelItem(i)->text(1);
        return out;
    }
    static std::function<void(vqxw::dialog &)> pick(unsigned combo_id, const char *text)
    {
        return [combo_id, text](vqxw::dialog &d) {
            auto *combo = d.Control<QComboBox>(combo_id);
            const int at = combo->findText(QString::fromUtf8(text));
            EXPECT_GE(at, 0) << text;
            combo->setCurrentIndex(at);
        };
    }

    srvcfg_site_link_t link_;
    site_config_sheets_t sheets_;
    static inline vqx_test::modbus_slave *slave_ = nullptr;
};

} // namespace

TEST_F(UserVarEngine, WizardFunctionIsComputedAndABindingWritesThrough)
{
    ASSERT_NO_FATAL_FAILURE(connect());
    ASSERT_TRUE(wait([&] {
        return value_of("Piec/T").valid && value_of("Sterownik/SP").valid && value_of("Sterownik/SP").writable;
    })) << server_->output();
    CSiteConfig config;
    ASSERT_TRUE(engine_site_read_config(*site_, config.Tree()));

    // The argument dialog answers as an operator choosing the sensor's temperature for X1.
    std::vector<std::string> proposed;
    srvcfg_function_arg_dialog.set([&](QWidget *, CSite *, CSiteConfig *, const std::string &, std::string *arg,
                                       std::string *var) {
        proposed.push_back(*arg);
        *var = "Piec/T";
        return true;
    });
    using Type = CDialogConfigVarWizardStepType;
    using Function = CDialogConfigVarWizardStepFunction;
    using Value = CDialogConfigVarWizardStepVar;
    QStringList users;
    run page;
    page.press(CConfigVarsPage::IDC_ADD)
        .look([&](vqxw::dialog &d) { users = rows(d, CConfigVarsPage::IDC_LIST); })
        .press(vqxw::IDOK);
    run wizard;
    wizard.check(Type::kRadio[1], true)
        .fill(Type::IDC_NAME, QStringLiteral("F"))
        .press(CNewWizDialog::IDC_NEXT)
        .press(Function::IDC_ADD)
        .fill(Function::IDC_FORMULA, QStringLiteral("x1 * 1,8 + 32"))
        .press(CNewWizDialog::IDC_NEXT)
        .look([](vqxw::dialog &d) { d.Control<QComboBox>(Value::IDC_VALUE_TYPE)->setCurrentIndex(3); })
        .fill(Value::IDC_MIN, QStringLiteral("-100"))
        .fill(Value::IDC_MAX, QStringLiteral("300"))
        .press(CNewWizDialog::IDC_NEXT)
        .press(CNewWizDialog::IDC_FINISH);
    {
        vqxw::message_box_script boxes;
        ASSERT_EQ(engine_site_run_page(new CConfigVarsUser(&config, site_.get()), {page, wizard}), vqxw::IDOK);
        for (const auto &b : boxes.boxes())
            ADD_FAILURE() << b.text.toStdString();
    }
    EXPECT_EQ(proposed, (std::vector<std::string>{"X1"}));
    EXPECT_TRUE(users.contains(QStringLiteral("user/F|Funkcja"))) << users.join(QLatin1Char(',')).toStdString();
    CUserVarDef made;
    made.m_name = "user/F";
    config.LoadUserVar(&made);
    EXPECT_EQ(made.m_function, "X1*1.8+32");
    EXPECT_EQ(made.m_functionVars, (std::vector<std::string>{"X1:Piec/T"}));

    // The set point bound to the user variable on the bindings page.
    QStringList bindings;
    run bindings_page;
    bindings_page.press(CConfigVarsPage::IDC_ADD)
        .look([&](vqxw::dialog &d) { bindings = rows(d, CConfigVarsPage::IDC_LIST); })
        .press(vqxw::IDOK);
    run binding;
    binding.look(pick(CDialogConfigModifiedVarsEdit::IDC_CONTROLLED, "Sterownik/SP"))
        .look(pick(CDialogConfigModifiedVarsEdit::IDC_FEEDING, "user/nastawa"))
        .press(vqxw::IDOK);
    ASSERT_EQ(engine_site_run_page(new CConfigVarsModified(&config, site_.get()), {bindings_page, binding}), vqxw::IDOK);
    EXPECT_EQ(bindings, (QStringList{QStringLiteral("Sterownik/SP|user/nastawa")}));

    ASSERT_TRUE(engine_site_write_config(*site_, config.Tree())) << server_->output();

    // The restarted engine computes the function from the temperature of the same answer.
    uve_value t, f;
    EXPECT_TRUE(wait([&] {
        t = value_of("Piec/T");
        f = value_of("user/F");
        return t.valid && f.valid && std::fabs(f.number - (t.number * 1.8 + 32)) < 0.01;
    })) << "T " << t.number << " F " << f.number << "\n" << server_->output();
    EXPECT_EQ(f.kind, 2);

    // A value written into the user variable reaches the controller's register.
    ASSERT_TRUE(wait([&] { return value_of("Sterownik/SP").valid && value_of("user/nastawa").found; }));
    float written = 55.0f;
    uint32_t bits = 0;
    std::memcpy(&bits, &written, sizeof bits);
    uint8_t cell[5] = {};
    vqx::put_le32(cell, bits);
    ASSERT_EQ(site_->Screens().SetVariable("user/nastawa", cell, true), 0) << server_->output();
    EXPECT_TRUE(wait([&] { return slave_->holding(3) == 55; }))
        << slave_->holding(3) << "\n" << server_->output();
    EXPECT_TRUE(wait([&] { return value_of("Sterownik/SP").number == 55; }));
}

TEST_F(UserVarEngine, OdbcChoiceListsAVariableKnownOnlyFromTheCache)
{
    ASSERT_NO_FATAL_FAILURE(connect());
    const srvcfg_site_link_t &link = SrvCfgSiteLink();
    ASSERT_TRUE(link.cached_variables);
    std::vector<std::string> cached;
    auto has = [&](const char *name) { return std::find(cached.begin(), cached.end(), name) != cached.end(); };
    ASSERT_TRUE(wait(
        [&] {
            cached = link.cached_variables(site_.get());
            return has("user/stara");
        },
        std::chrono::seconds(60)))
        << server_->output();
    for (const std::string &name : cached)
        EXPECT_NE(name.rfind("Zaklad/", 0), 0u) << name; // the site's name is not part of it

    // The variable leaves the configuration; its table stays in the cache.
    CSiteConfig config;
    ASSERT_TRUE(engine_site_read_config(*site_, config.Tree()));
    config.DeleteUserVar("user/stara");
    ASSERT_TRUE(engine_site_write_config(*site_, config.Tree())) << server_->output();
    ASSERT_TRUE(wait([&] { return value_of("user/nastawa").found && !value_of("user/stara").found; }))
        << server_->output();
    cached = link.cached_variables(site_.get());
    ASSERT_TRUE(has("user/stara"));

    QStringList listed;
    run choice;
    choice
        .look([&](vqxw::dialog &d) {
            auto *list = d.Control<QTreeWidget>(CDialogConfigODBCVars::IDC_LIST);
            for (int i = 0; i < list->topLevelItemCount(); ++i) {
                QTreeWidgetItem *item = list->topLevelItem(i);
                listed << item->text(0);
                if (item->text(0) == QLatin1String("user/stara")) {
                    EXPECT_EQ(item->checkState(1), Qt::Unchecked);
                    item->setCheckState(1, Qt::Checked);
                }
            }
        })
        .press(vqxw::IDOK);
    vqxw::dialog_script script{choice};
    CDialogConfigODBCVars dialog(&config, site_.get());
    EXPECT_EQ(dialog.DoModal(), vqxw::IDOK);
    EXPECT_EQ(listed.count(QStringLiteral("user/stara")), 1) << listed.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(listed.count(QStringLiteral("user/nastawa")), 1);
    EXPECT_STREQ(cfg_get_value_at(config.Tree(), "odbc_var/0", "name"), "user/stara");
    EXPECT_EQ(cfg_get_value_at(config.Tree(), "odbc_var/1", "name"), nullptr);
}
