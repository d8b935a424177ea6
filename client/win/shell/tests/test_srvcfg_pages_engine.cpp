// The Modbus/TCP and ODBC pages of the advanced sheet against a real engine (a vqxdnt child),
// through the links the program gives them: three user variables bound on the Modbus/TCP page
// (one by the bulk add, a float and a 32-bit one by the binding dialog) on a free port, the
// configuration written back (command 12), and a libmodbus master reading the restarted
// engine's input registers; the ODBC page listing the server's data sources (command 29) and
// its "Test ustawień" (command 28) passing on a SQLite data source of the test and failing on
// a data source the server does not have. And the calibration certificates of the site's
// command, added and changed in their dialogs (command 44) and listed again (command 45).
#include <gtest/gtest.h>

#include <QComboBox>
#include <QTreeWidget>

#include <modbus.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "client/commands.h"
#include "common/cfg.h"
#include "shell/server_config_link.h"
#include "site/site.h"
#include "site/site_config.h"
#include "site/site_menu.h"
#include "srvcfg/config_site_link.h"
#include "srvcfg/mbs_page.h"
#include "srvcfg/odbc_page.h"
#include "srvcfg/site_config_tree.h"
#include "srvcfg/srvcfg_string_ids.h"
#include "site_engine_fixture.h"
#include "ui/message_box.h"
#include "ui/property_sheet.h"
#include "ui/strings.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"
#include "controls/report_ctrl.h"
#include "sitedlg/calibration_add_dialog.h"
#include "sitedlg/calibration_dialog.h"

namespace {

// The ODBC set-up of the child: a scratch odbcinst.ini / odbc.ini with the SQLite data source
// "vqxlite" (made before the child starts, which reads the files through its environment).
const std::string &srvpages_odbc_dir()
{
    static const vqx_test::temp_dir folder("srvpages-odbc-");
    static const std::string dir = [] {
        const std::string d = folder.path().string();
        std::ofstream(d + "/odbcinst.ini") << "[SQLite3]\nDriver=libsqlite3odbc.so\n";
        std::ofstream(d + "/odbc.ini") << "[vqxlite]\nDriver=SQLite3\nDescription=Testowa\nDatabase=" << d
                                       << "/lite.db\n";
        return d;
    }();
    return dir;
}

class SrvCfgPagesEngine : public vqxc_test::engine_suite<SrvCfgPagesEngine> {
public:
    static vqxc_test::server_options options()
    {
        vqxc_test::server_options o;
        // Three user variables that start with their initial values (tenths) marked valid.
        o.rows = {{"user/2", "name", "Administrator"},  {"user/2", "id", "2"},
                  {"user_var/1", "name", "Plain"},      {"user_var/1", "info", "x3.1||||4|0|0|7fff|d7|8"},
                  {"user_var/1", "type", "1"},          {"user_var/2", "name", "Second"},
                  {"user_var/2", "info", "x3.1||||4|0|0|7fff|64|8"}, {"user_var/2", "type", "1"},
                  {"user_var/3", "name", "Third"},      {"user_var/3", "info", "x3.1||||4|0|0|7fff|01f4|8"},
                  {"user_var/3", "type", "1"}};
        const std::string &d = srvpages_odbc_dir();
        o.environment = {"ODBCSYSINI=" + d, "ODBCINI=" + d + "/odbc.ini"};
        return o;
    }

protected:
    SrvCfgPagesEngine() : link_(SrvCfgSiteLink()), sheets_(SiteConfigSheets())
    {
        engine_site_use_window(host_);
        ShellSetServerConfigWindows();
    }
    ~SrvCfgPagesEngine() override
    {
        engine_site_release(site_, parts_);
        SrvCfgSetSiteLink(link_);
        SiteSetConfigSheets(sheets_);
    }

    // The site's session alone (so that the write needs no exclusive-access question).
    CSite *connect()
    {
        bool alone = false;
        site_ = engine_site_connect_alone(*server_, host_, parts_, "adm", {&admin_, &reader_}, &alone);
        EXPECT_TRUE(alone);
        return site_.get();
    }
    bool read(CSiteConfig &config)
    {
        return engine_site_read_config(*site_, config.Tree());
    }
    // Selects the entry of a variable list whose name ends with the variable's.
    static std::function<void(vqxw::dialog &)> pick_variable(const char *name)
    {
        return [name](vqxw::dialog &d) {
            auto *combo = d.Control<QComboBox>(CDialogConfigMBSReg::IDC_VARIABLE);
            for (int i = 0; i < combo->count(); ++i)
                if (combo->itemData(i).toString().endsWith(QLatin1String(name)))
                    combo->setCurrentIndex(i);
        };
    }
    static std::function<void(vqxw::dialog &)> pick_type(unsigned code)
    {
        return [code](vqxw::dialog &d) {
            auto *combo = d.Control<QComboBox>(CDialogConfigMBSReg::IDC_TYPE);
            combo->setCurrentIndex(combo->findData(code));
        };
    }

    engine_site_host host_{"srvpages-home-"};
    engine_site_ids ids_;
    CSiteMenuParts parts_{ids_};
    std::unique_ptr<CSite> site_;
    srvcfg_site_link_t link_;
    site_config_sheets_t sheets_;
};

} // namespace

TEST_F(SrvCfgPagesEngine, ModbusPagePublishesThreeVariablesToAMaster)
{
    CSite *site = connect();
    ASSERT_TRUE(site->IsConnected());
    CSiteConfig config;
    ASSERT_TRUE(read(config));
    const uint16_t port = vqxc_test::free_port();
    ASSERT_NE(port, 0);

    vqxw::property_sheet sheet(1, QStringLiteral("Konfiguracja serwera"));
    sheet.AddPage(new CDialogConfigSiteMBS(&config, site));
    vqxw::dialog_script::run page_run;
    page_run.check(CDialogConfigSiteMBS::IDC_ENABLE, true)
        .fill(CDialogConfigSiteMBS::IDC_PORT, QString::number(port))
        .press(CDialogConfigSiteMBS::IDC_BULK)
        .press(CDialogConfigSiteMBS::IDC_ADD)
        .press(CDialogConfigSiteMBS::IDC_ADD)
        .press(vqxw::IDOK);
    vqxw::dialog_script::run bulk;
    bulk.fill(CDialogConfigMBSVars::IDC_FILTER, QStringLiteral("plain"))
        .fill(CDialogConfigMBSVars::IDC_START, QStringLiteral("10"))
        .press(CDialogConfigMBSVars::IDC_SELECT_ALL)
        .press(vqxw::IDOK);
    vqxw::dialog_script::run as_float;
    as_float.fill(CDialogConfigMBSReg::IDC_ADDRESS, QStringLiteral("20"))
        .look(pick_type(kMbsTypeFloat))
        .look(pick_variable("Second"))
        .press(vqxw::IDOK);
    vqxw::dialog_script::run as_int32;
    as_int32.fill(CDialogConfigMBSReg::IDC_ADDRESS, QStringLiteral("30"))
        .look(pick_type(kMbsTypeS32))
        .look(pick_variable("Third"))
        .press(vqxw::IDOK);
    {
        vqxw::dialog_script script{page_run, bulk, as_float, as_int32};
        vqxw::message_box_script boxes;
        EXPECT_EQ(sheet.DoModal(), vqxw::IDOK);
        for (const auto &shown : script.dialogs()) {
            EXPECT_EQ(shown.result, vqxw::IDOK) << shown.dialog.toStdString();
            EXPECT_TRUE(shown.missing.isEmpty()) << shown.dialog.toStdString();
        }
        EXPECT_TRUE(boxes.boxes().empty());
    }
    // The bulk add gave the 16-bit variable its signed type from its info string.
    const char *bulk_name = cfg_get_value_at(config.Tree(), "mbs", "10:2");
    ASSERT_NE(bulk_name, nullptr);
    EXPECT_TRUE(std::string(bulk_name).find("Plain") != std::string::npos) << bulk_name;
    ASSERT_NE(cfg_get_value_at(config.Tree(), "mbs", "20:0"), nullptr);
    ASSERT_NE(cfg_get_value_at(config.Tree(), "mbs", "30:4"), nullptr);
    ASSERT_TRUE(engine_site_write_config(*site_, config.Tree()));

    // The restarted engine serves the map (its slave starts with the engine).
    uint16_t regs[2] = {};
    auto read_regs = [&](int address, int count) {
        modbus_t *ctx = modbus_new_tcp("127.0.0.1", port);
        if (ctx == nullptr)
            return -1;
        modbus_set_response_timeout(ctx, 5, 0);
        const int n = modbus_connect(ctx) == 0 ? modbus_read_input_registers(ctx, address, count, regs) : -1;
        modbus_close(ctx);
        modbus_free(ctx);
        return n;
    };
    ASSERT_TRUE(vqx_test::wait_until([&] { return read_regs(10, 1) == 1; })) << modbus_strerror(errno);
    EXPECT_EQ(regs[0], 215);
    ASSERT_EQ(read_regs(20, 2), 2) << modbus_strerror(errno);
    float f = 0;
    const uint32_t bits = uint32_t(regs[1]) << 16 | regs[0];
    std::memcpy(&f, &bits, sizeof f);
    EXPECT_FLOAT_EQ(f, 10.0f);
    ASSERT_EQ(read_regs(30, 2), 2) << modbus_strerror(errno);
    EXPECT_EQ(uint32_t(regs[0]) << 16 | regs[1], 500u);
}

TEST_F(SrvCfgPagesEngine, OdbcPageListsTheServersSourcesAndTestsThem)
{
    CSite *site = connect();
    ASSERT_TRUE(site->IsConnected());
    CSiteConfig config;
    ASSERT_TRUE(read(config));
    ASSERT_EQ(cfg_set_string_at(config.Tree(), "odbc", "enable", "1"), 0);
    ASSERT_EQ(cfg_set_string_at(config.Tree(), "odbc", "all_vars", "1"), 0);
    struct odbc_case {
        const char *dsn;
        unsigned message;
    } cases[] = {{"vqxlite", vqxw::IDS_SRVCFG_ODBC_TEST_OK}, {"brak", vqxw::IDS_SRVCFG_ODBC_TEST_FAILED}};
    for (const odbc_case &c : cases) {
        SCOPED_TRACE(c.dsn);
        ASSERT_EQ(cfg_set_string_at(config.Tree(), "odbc", "dsn", c.dsn), 0);
        QStringList listed;
        vqxw::property_sheet sheet(1, QStringLiteral("Konfiguracja serwera"));
        sheet.AddPage(new CDialogConfigSiteODBC(&config, site));
        vqxw::dialog_script::run user;
        user.press(CDialogConfigSiteODBC::IDC_REFRESH).look([&](vqxw::dialog &d) {
            auto *list = d.Control<QComboBox>(CDialogConfigSiteODBC::IDC_DSN);
            for (int i = 0; i < list->count(); ++i)
                listed << list->itemText(i);
        });
        user.press(CDialogConfigSiteODBC::IDC_TEST).press(vqxw::IDCANCEL);
        vqxw::dialog_script script{user};
        vqxw::message_box_script boxes;
        sheet.DoModal();
        EXPECT_TRUE(listed.contains(QStringLiteral("vqxlite (SQLite3)")) || listed.contains(QStringLiteral("vqxlite (Testowa)")))
            << listed.join(QLatin1Char('|')).toStdString();
        if (std::string(c.dsn) == "brak") {
            EXPECT_EQ(listed.back(), QStringLiteral("brak")); // kept although the server lacks it
        }
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, vqxw::load_string(c.message));
    }
}

// A certificate added for a model and serial in the certificate dialog shows in the list the
// server sends back; its change (months, description) shows as well; closing with the box as
// it was writes no configuration.
TEST_F(SrvCfgPagesEngine, CalibrationCertificatesAddedAndChangedShowInTheList)
{
    CSite *site = connect();
    ASSERT_TRUE(site->IsConnected());
    ASSERT_TRUE(site_calibrations_dialog.available()) << "registered by the program";
    const uint32_t revision = site->config_revision();
    std::vector<std::vector<std::vector<std::string>>> seen;
    const auto note = [&](vqxw::dialog &d) {
        auto *list = d.Control<CReportCtrl>(QStringLiteral("id3245"));
        ASSERT_NE(list, nullptr);
        seen.emplace_back();
        for (int item = 0; item < list->GetItemCount(); item++)
            seen.back().push_back({list->GetItemText(item, 0), list->GetItemText(item, 1), list->GetItemText(item, 4)});
    };
    vqxw::dialog_script script{
        vqxw::dialog_script::run()
            .look(note)
            .press(CDialogSiteCal::IDC_ADD)
            .look(note)
            .look([](vqxw::dialog &d) {
                auto *list = d.Control<CReportCtrl>(QStringLiteral("id3245"));
                for (int item = 0; item < list->GetItemCount(); item++)
                    if (list->GetItemText(item, 1) == "4021")
                        list->SelectItem(item, false);
            })
            .press(CDialogSiteCal::IDC_EDIT)
            .look(note)
            .press(vqxw::IDOK),
        vqxw::dialog_script::run()
            .look([](vqxw::dialog &d) {
                auto *type = d.Control<QComboBox>(CDialogSiteCalAdd::IDC_TYPE);
                type->setCurrentIndex(type->findText(QStringLiteral("ZT-505")));
            })
            .fill(CDialogSiteCalAdd::IDC_SERIAL, QStringLiteral("4021"))
            .fill(CDialogSiteCalAdd::IDC_DESCRIPTION, QStringLiteral("Laboratorium"))
            .press(vqxw::IDOK),
        vqxw::dialog_script::run()
            .fill(CDialogSiteCalAdd::IDC_MONTHS, QStringLiteral("24"))
            .fill(CDialogSiteCalAdd::IDC_DESCRIPTION, QStringLiteral("Laboratorium Ł"))
            .press(vqxw::IDOK),
    };
    vqxw::message_box_script boxes;
    EXPECT_TRUE(site->Config().EditCalibrationCertificates());
    for (const auto &b : boxes.boxes())
        ADD_FAILURE() << b.text.toStdString();
    EXPECT_EQ(script.left(), 0u);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_TRUE(seen[0].empty());
    EXPECT_EQ(seen[1], (std::vector<std::vector<std::string>>{{"ZT-505", "4021", "Laboratorium"}}));
    EXPECT_EQ(seen[2], (std::vector<std::vector<std::string>>{{"ZT-505", "4021", "Laboratorium Ł"}}));
    std::vector<vqxc_calibration_cert_t> certificates;
    std::vector<vqxc_calibration_in_use_t> in_use;
    ASSERT_EQ(vqxc_cmd_calibration(site->channel(), nullptr, &certificates, &in_use), 0);
    ASSERT_EQ(certificates.size(), 1u);
    EXPECT_EQ(certificates[0].months, 24);
    EXPECT_TRUE(certificates[0].valid);
    EXPECT_EQ(site->config_revision(), revision) << "the switch unchanged: no configuration written";
}
