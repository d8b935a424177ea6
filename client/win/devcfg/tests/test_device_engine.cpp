// The device list page on a configuration read from a real engine (a vqxdnt child): a K480 sensor
// on "demo:" and a device tunnelled through a module added, the configuration written back
// (command 12), the restarted engine's device list (command 7) showing both with their paths;
// the module renamed, its tunnelled device's path following; the module, an alarm output's
// device, deleted after its questions with the whole cascade, which the engine's configuration
// read back no longer has. Devices made with their model pages (named inputs, settings) reach the
// engine with the pages' keys. A MODBUS universal device made on its page polls a libmodbus
// slave of the test, its registers' values reaching the site's variables. With a second session
// logged in, the basic sheet's OK asks for exclusive access: No writes nothing, Yes (once the other session has left) writes the sheet's device.
// On the engine loaded into this process ("local_internal:") a ZT652 sensor added on the page, and
// another through the basic sheet as the program opens it, reach the engine's device list the
// same way, each after the engine's restart in this process.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "common/byteorder.h"
#include "common/cfg.h"
#include "common/pbuf.h"
#include "controls/report_ctrl.h"
#include "devcfg/device_input_pages.h"
#include "devcfg/device_list_page.h"
#include "devcfg/device_modbus_page.h"
#include "devcfg/modbus_dialog_windows.h"
#include "devcfg/device_settings_pages.h"
#include "devcfg/device_tunnel_page.h"
#include "devcfg_engine_support.h"
#include "devcfg_test_support.h"
#include "site/site.h"
#include "site/site_config.h"
#include "site/site_menu.h"
#include "site/site_string_ids.h"
#include "site/var_link.h"
#include "srvcfg/config_site_link.h"
#include "srvcfg/site_sheet.h"
#include "site_engine_fixture.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "client/commands.h"
#include "client/inprocess.h"
#include "modbus_slave.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"

namespace {

// The site a test drives, the device list page in a sheet of its own as the basic sheet carries
// it, and the engine's answers the tests compare: what both suites below share.
class device_engine_pages {
protected:
    device_engine_pages() { engine_site_use_window(host_); }
    ~device_engine_pages() { engine_site_release(site_, parts_); }

    // The engine's device list (command 7): "id;status;name;type;path" lines.
    std::string device_list() { return devtest_engine_device_list(*site_); }
    // The list without the status field, which follows the devices' communication.
    std::string devices_configured()
    {
        std::string out;
        size_t start = 0;
        const std::string list = device_list();
        while (start < list.size()) {
            size_t end = list.find('\n', start);
            if (end == std::string::npos) end = list.size();
            const std::string line = list.substr(start, end - start);
            const size_t first = line.find(';'), second = line.find(';', first == std::string::npos ? 0 : first + 1);
            out += first == std::string::npos || second == std::string::npos ? line : line.substr(0, first) + line.substr(second);
            out += '\n';
            start = end + 1;
        }
        return out;
    }
    static bool listed(const std::string &list, const std::string &name, const std::string &type,
                       const std::string &path)
    {
        return list.find(";" + name + ";" + type + ";" + path + "\n") != std::string::npos;
    }
    bool read(CSiteConfig &config)
    {
        return engine_site_read_config(*site_, config.Tree());
    }
    // The list page in a sheet of its own, as the basic sheet carries it, run by the script.
    void run_page(CSiteConfig &config, vqxw::dialog_script::run outer, std::initializer_list<vqxw::dialog_script::run> inner)
    {
        vqxw::property_sheet sheet(1, QStringLiteral("Konfiguracja serwera"));
        page_ = new CDialogConfigSiteDevices(&config, site_.get());
        sheet.AddPage(page_);
        vqxw::dialog_script script{outer.press(vqxw::IDOK)};
        for (const auto &r : inner)
            script.push(r);
        EXPECT_EQ(sheet.DoModal(), vqxw::IDOK);
        devtest_expect_played(script);
    }
    std::function<void(vqxw::dialog &)> select(const char *name)
    {
        return [this, name](vqxw::dialog &) { devtest_select_row(*page_->List(), name); };
    }
    static std::function<void(vqxw::dialog &)> pick(unsigned id, const char *text)
    {
        return [id, text](vqxw::dialog &d) {
            auto *combo = d.Control<QComboBox>(id);
            combo->setCurrentIndex(combo->findText(QString::fromUtf8(text)));
        };
    }
    bool write(CSiteConfig &config) { return devtest_engine_write(*site_, config); }

    // The basic sheet on the site as the program registers it: its copy read from the server,
    // written back on OK after the exclusive-access check; the sheets and the link put back.
    class basic_sheet_link {
    public:
        basic_sheet_link() : link_(SrvCfgSiteLink()), sheets_(SiteConfigSheets())
        {
            srvcfg_site_link_t link;
            link.connected = [](CSite *site) { return site->IsConnected(); };
            link.path = [](CSite *site) { return site->path(); };
            link.request_exclusive = [](CSite *site, QWidget *parent) {
                return site->Config().RequestExclusiveAccess(parent);
            };
            link.write_config = [](CSite *site, const cfg_node_t *config, QWidget *parent) {
                return site->Config().WriteServerConfig(config, true, false, parent);
            };
            SrvCfgSetSiteLink(std::move(link));
            site_config_sheets_t sheets = sheets_;
            sheets.basic = [](QWidget *parent, CSite &site, cfg_node_t *copy, int mode) {
                return SrvCfgRunBasicSheet(parent, &site, copy, mode);
            };
            SiteSetConfigSheets(std::move(sheets));
        }
        ~basic_sheet_link()
        {
            SrvCfgSetSiteLink(link_);
            SiteSetConfigSheets(sheets_);
        }

    private:
        srvcfg_site_link_t link_;
        site_config_sheets_t sheets_;
    };

    engine_site_host host_{"devcfg-home-"};
    engine_site_ids ids_;
    CSiteMenuParts parts_{ids_};
    std::unique_ptr<CSite> site_;
    CDialogConfigSiteDevices *page_ = nullptr;
};

class DeviceConfigEngine : public vqxc_test::engine_suite<DeviceConfigEngine>, protected device_engine_pages {
public:
    static vqxc_test::server_options options()
    {
        vqxc_test::server_options o;
        // The accounts get the full names and ids the basic sheet's users page keeps (it drops
        // an account without a full name).
        o.rows = {{"user/1", "name", "Ola Czytelnik"},  {"user/1", "id", "1"},
                  {"user/2", "name", "Administrator"},  {"user/2", "id", "2"},
                  {"device/1", "type", "ZT424"},       {"device/1", "name", "Moduł"},
                  {"device/1", "id", "3"},             {"device/1", "path", "demo:"},
                  {"alarm/out/1", "id", "1"},          {"alarm/out/1", "name", "Przekaźnik"},
                  {"alarm/out/1", "type", "ZT424DOUT"}, {"alarm/out/1", "device_id", "3"}};
        return o;
    }

protected:
    // The site's session alone, or with the reader's session still logged in (others).
    CSite *connect(bool others = false)
    {
        for (vqxc_server_t *ch : {&admin_, &reader_}) {
            if (others && ch == &reader_)
                continue;
            vqxc_server_close(ch, nullptr);
            vqxc_server_destroy(ch, nullptr);
            vqxc_server_init(ch, nullptr);
        }
        site_ = engine_site_connect(*server_, host_, parts_, "adm");
        site_->channel()->restart_wait_ms = 0;
        // Only the site's own session (so that the write needs no exclusive-access question),
        // or it and the reader's.
        EXPECT_TRUE(vqx_test::wait_until([&] { return session_count() == (others ? 2 : 1); }));
        return site_.get();
    }
    // The site's session alone, connected, and the server's configuration read into config.
    // Call it through ASSERT_NO_FATAL_FAILURE.
    void connect_and_read(CSiteConfig &config)
    {
        ASSERT_TRUE(connect()->IsConnected());
        ASSERT_TRUE(read(config));
    }
    int session_count()
    {
        uint16_t count = 0;
        return vqxc_cmd_get_session_count(site_->channel(), nullptr, &count) == 0 ? count : -1;
    }
};

// The same page on the engine loaded into this process ("local_internal:"), its configuration
// file in the site's directories: an administrator whose full name the users page keeps, and no
// listening port of its own.
class DeviceConfigInProcess : public ::testing::Test, protected device_engine_pages {
protected:
    void SetUp() override
    {
        vqxc_engine_library_set((std::filesystem::path(vqx_test::program_dir()) / VQXC_TEST_ENGINE).string().c_str());
        cfg_node_t tree;
        cfg_init(&tree);
        const std::string digest = vqxc_test::password_digest("haslo");
        const char *rows[][3] = {{"site", "name", "Kotłownia"},    {"user/1", "login", "adm"},
                                 {"user/1", "rights", "a"},         {"user/1", "name", "Administrator"},
                                 {"user/1", "id", "1"},             {"user/1", "password", digest.c_str()},
                                 {"access", "local_port", "0"}};
        for (const auto &r : rows)
            cfg_set_string_at(&tree, r[0], r[1], r[2]);
        ASSERT_EQ(cfg_save(&tree, host_.paths[VQXS_PATH_CONFIG].c_str()), 0);
        cfg_destroy(&tree);
    }
    void TearDown() override
    {
        engine_site_release(site_, parts_);
        vqxc_engine_library_set(nullptr);
    }
    // The site on the engine in this process, logged in as the administrator without a question.
    CSite *connect()
    {
        site_ = std::make_unique<CSite>();
        site_->SetHost(&host_);
        site_->SetParts(&parts_);
        site_->SetId(1);
        const std::string digest = vqxc_test::password_digest("haslo");
        EXPECT_TRUE(site_->Init("Zaklad", "Hala", VQXC_LOCAL_INTERNAL, "adm", digest.c_str(), SITE_CONNECT_MANUAL, false));
        vqxw::message_box_script boxes;
        EXPECT_TRUE(site_->Connect(false));
        for (const auto &b : boxes.boxes())
            ADD_FAILURE() << b.text.toStdString();
        return site_.get();
    }
};

} // namespace

TEST_F(DeviceConfigEngine, AddRenameAndDeleteReachTheEngine)
{
    devtest_general_guard general;
    CSiteConfig config;
    ASSERT_NO_FATAL_FAILURE(connect_and_read(config));

    // Two devices added through the sheet: a K480 sensor (ZT652) on "demo:", another behind the module.
    run_page(config, vqxw::dialog_script::run().press(CDialogConfigSiteDevices::IDC_ADD).press(CDialogConfigSiteDevices::IDC_ADD),
             {devtest_general("ZT652", "Piec", 0, 0, "demo:").press(vqxw::ID_WIZFINISH),
              devtest_general("ZT652", "Czujnik", DEVICE_PAGE_TUNNEL, 0)
                  .press(vqxw::ID_WIZNEXT)
                  .look(pick(CDialogConfigDevicePathTunnel::IDC_PARENT, "Moduł"))
                  .look(pick(CDialogConfigDevicePathTunnel::IDC_INPUT, "K480-1"))
                  .press(vqxw::ID_WIZFINISH)});
    ASSERT_TRUE(write(config)) << server_->output();
    std::string list;
    ASSERT_TRUE(vqx_test::wait_until([&] {
        list = device_list();
        return listed(list, "Piec", "ZT652", "demo:") && listed(list, "Czujnik", "ZT652", "device:Moduł/K480-1");
    })) << list;

    // The module renamed: the tunnelled device follows it.
    ASSERT_TRUE(read(config));
    run_page(config, vqxw::dialog_script::run().look(select("Moduł")).press(CDialogConfigSiteDevices::IDC_EDIT),
             {vqxw::dialog_script::run().fill(devtest_general_page::IDC_NAME, QStringLiteral("Moduł 2")).press(vqxw::ID_WIZFINISH)});
    ASSERT_TRUE(write(config)) << server_->output();
    ASSERT_TRUE(vqx_test::wait_until([&] {
        list = device_list();
        return listed(list, "Moduł 2", "ZT424", "demo:") && listed(list, "Czujnik", "ZT652", "device:Moduł 2/K480-1");
    })) << list;

    // The module deleted: a connection point (1496) and an alarm output's device (1497), then the
    // configuration's own question (2985); its output and the tunnelled device go with it.
    ASSERT_TRUE(read(config));
    {
        vqxw::message_box_script boxes{vqxw::IDYES, vqxw::IDYES, vqxw::IDYES};
        run_page(config, vqxw::dialog_script::run().look(select("Moduł 2")).press(CDialogConfigSiteDevices::IDC_DELETE), {});
        const auto shown = boxes.boxes();
        ASSERT_EQ(shown.size(), 3u);
        EXPECT_EQ(shown[2].text, vqxw::load_string(2985));
    }
    ASSERT_TRUE(write(config)) << server_->output();
    ASSERT_TRUE(vqx_test::wait_until([&] {
        list = device_list();
        return list.find("Moduł") == std::string::npos && list.find("Czujnik") == std::string::npos &&
               listed(list, "Piec", "ZT652", "demo:");
    })) << list;
    CSiteConfig back;
    ASSERT_TRUE(read(back));
    EXPECT_EQ(back.FindDevice("Moduł 2"), nullptr);
    EXPECT_EQ(back.FindDevice("Czujnik"), nullptr);
    EXPECT_NE(back.FindDevice("Piec"), nullptr);
    EXPECT_EQ(cfg_find_node(back.Tree(), nullptr, "alarm/out/1"), nullptr);
}

TEST_F(DeviceConfigEngine, ASecondSessionMakesTheBasicSheetAskForExclusiveAccess)
{
    devtest_general_guard general;
    basic_sheet_link registered;
    CSite *site = connect(true);
    ASSERT_TRUE(site->IsConnected());
    const std::string before = devices_configured();
    ASSERT_FALSE(before.empty());
    auto add = [] {
        return devtest_general("ZT652", "Kocioł", 0, 0, "demo:").press(vqxw::ID_WIZFINISH);
    };
    // The basic sheet's run (the device sheet inside it ends first).
    auto basic = [](const vqxw::dialog_script &script) {
        for (const auto &shown : script.dialogs())
            if (shown.template_id == CDialogConfigSite::IDD)
                return shown;
        return vqxw::dialog_script::shown{};
    };
    auto asked = [](const vqxw::message_box_script::shown &b, unsigned id) {
        return b.text.startsWith(vqxw::load_string(id));
    };

    // No: the sheet stays open on its copy (closed by Cancel here), the server keeps its own.
    {
        vqxw::dialog_script::run sheet;
        sheet.press(CDialogConfigSiteDevices::IDC_ADD).press(vqxw::IDOK).press(vqxw::IDCANCEL);
        vqxw::dialog_script script{sheet, add()};
        vqxw::message_box_script boxes{vqxw::IDNO, vqxw::IDNO};
        EXPECT_TRUE(site->Config().ConfigureBasic(0));
        ASSERT_EQ(script.dialogs().size(), 2u);
        EXPECT_EQ(basic(script).refused, 2) << "Dodaj ... and the refused OK";
        EXPECT_EQ(basic(script).result, vqxw::IDCANCEL);
        const auto shown = boxes.boxes();
        ASSERT_EQ(shown.size(), 2u);
        // An administrator is first offered to end the other sessions at once.
        EXPECT_TRUE(asked(shown[0], vqxw::IDS_SITE_DISCONNECT_NOW)) << shown[0].text.toStdString();
        EXPECT_TRUE(asked(shown[1], vqxw::IDS_SITE_EXCLUSIVE_NEEDED)) << shown[1].text.toStdString();
        EXPECT_TRUE(shown[1].text.contains(QStringLiteral("ola"))) << shown[1].text.toStdString();
    }
    EXPECT_EQ(session_count(), 2);
    EXPECT_EQ(devices_configured(), before);
    CSiteConfig back;
    ASSERT_TRUE(read(back));
    EXPECT_EQ(back.FindDevice("Kocioł"), nullptr);

    // Yes: the other sessions are asked to leave; once the reader's has gone (as its client
    // does), OK again finds this session alone and the sheet's copy is written.
    {
        vqxw::dialog_script::run sheet;
        sheet.press(CDialogConfigSiteDevices::IDC_ADD)
            .press(vqxw::IDOK)
            .look([&](vqxw::dialog &) {
                vqxc_server_close(&reader_, nullptr);
                EXPECT_TRUE(vqx_test::wait_until([&] { return session_count() == 1; }));
            })
            .press(vqxw::IDOK);
        vqxw::dialog_script script{sheet, add()};
        vqxw::message_box_script boxes{vqxw::IDNO, vqxw::IDYES};
        EXPECT_TRUE(site->Config().ConfigureBasic(0)) << server_->output();
        ASSERT_EQ(script.dialogs().size(), 2u);
        EXPECT_EQ(basic(script).result, vqxw::IDOK);
        EXPECT_EQ(basic(script).refused, 2);
        const auto shown = boxes.boxes();
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_TRUE(asked(shown[1], vqxw::IDS_SITE_EXCLUSIVE_NEEDED)) << shown[1].text.toStdString();
    }
    std::string list;
    ASSERT_TRUE(vqx_test::wait_until([&] {
        list = device_list();
        return listed(list, "Kocioł", "ZT652", "demo:");
    })) << list << server_->output();
    ASSERT_TRUE(read(back));
    EXPECT_NE(back.FindDevice("Kocioł"), nullptr);

    // The device and the lease taken by Yes go again, for the suite's other cases.
    ASSERT_TRUE(read(back));
    EXPECT_TRUE(back.DeleteDevice("Kocioł"));
    ASSERT_TRUE(write(back)) << server_->output();
    EXPECT_TRUE(vqx_test::wait_until([&] { return device_list().find("Kocioł") == std::string::npos; }));
    vqxc_cmd_disconnect_session(site_->channel(), nullptr);
}

TEST_F(DeviceConfigEngine, ModelPageKeysReachTheEngine)
{
    devtest_general_guard general;
    CSiteConfig config;
    ASSERT_NO_FATAL_FAILURE(connect_and_read(config));

    // A ZT416 with an input switched off and one renamed, and a ZT691 at address 7.
    run_page(config, vqxw::dialog_script::run().press(CDialogConfigSiteDevices::IDC_ADD).press(CDialogConfigSiteDevices::IDC_ADD),
             {devtest_general("ZT416", "Wejścia", 0, CDialogConfigDeviceZT416::IDD, "demo:")
                  .press(vqxw::ID_WIZNEXT)
                  .fill(1400, QStringLiteral("12"))
                  .check(1411, false)
                  .fill(1432, QStringLiteral("Hala 3"))
                  .press(vqxw::ID_WIZFINISH),
              devtest_general("ZT691", "Regulator", 0, CDialogConfigDeviceZT691::IDD, "demo:")
                  .press(vqxw::ID_WIZNEXT)
                  .fill(1500, QStringLiteral("7"))
                  .press(vqxw::ID_WIZFINISH)});
    ASSERT_TRUE(write(config)) << server_->output();
    std::string list;
    ASSERT_TRUE(vqx_test::wait_until([&] {
        list = device_list();
        return listed(list, "Wejścia", "ZT416", "demo:") && listed(list, "Regulator", "ZT691", "demo:");
    })) << list << server_->output();

    // The restarted engine's configuration holds the pages' keys.
    CSiteConfig back;
    ASSERT_TRUE(read(back));
    const cfg_node_t *zt416 = back.FindDevice("Wejścia");
    ASSERT_NE(zt416, nullptr);
    const struct {
        const char *key, *value;
    } keys[] = {{"address", "12"}, {"active1", "1"}, {"active2", "0"}, {"input2", "Wejście 2"},
                {"input3", "Hala 3"}, {"active8", "1"}, {"input8", "Wejście 8"}};
    for (const auto &k : keys) {
        const char *v = cfg_get_value(back.Tree(), zt416, k.key);
        EXPECT_STREQ(v != nullptr ? v : "<none>", k.value) << k.key;
    }
    const cfg_node_t *zt691 = back.FindDevice("Regulator");
    ASSERT_NE(zt691, nullptr);
    EXPECT_STREQ(cfg_get_value(back.Tree(), zt691, "protocol"), "MODBUS");
    EXPECT_STREQ(cfg_get_value(back.Tree(), zt691, "address"), "7");

    // Gone again, for the suite's other cases.
    EXPECT_TRUE(back.DeleteDevice("Wejścia"));
    EXPECT_TRUE(back.DeleteDevice("Regulator"));
    ASSERT_TRUE(write(back)) << server_->output();
    EXPECT_TRUE(vqx_test::wait_until([&] { return device_list().find("Wejścia") == std::string::npos; }));
}

// A MODBUS universal device made on its page: the map read from a register map file through the
// page, a register added with the register editor, slave address 3, on the path the TCP/IP
// connection page writes ("inet:" host "/" port). The restarted engine polls the test's
// libmodbus slave on a free port
// and the site's variables table shows the registers' values: holding register 0 scaled by 0.1
// and input register 5 as it is.
TEST_F(DeviceConfigEngine, ModbusPageDevicePollsTheSlave)
{
    vqx_test::modbus_slave slave(3);
    slave.set_holding(0, 215);
    slave.set_input(5, 1234);
    ASSERT_EQ(slave.start_tcp(), 0) << slave.error();
    const std::string path = "inet:127.0.0.1/" + std::to_string(slave.port());

    vqx_test::temp_dir dir("mbpage-engine");
    const std::string file = (dir.path() / "sterownik.vqa").string();
    {
        CModbusUniversalMap map;
        modbus_universal_reg_t t;
        std::strcpy(t.name, "T");
        t.read_code = kModbusReadHolding;
        t.type = 4;
        t.scale_enable = 1;
        t.scale_a = 0.1;
        map.InsertRegister(t);
        cfg_node_t tree;
        cfg_init(&tree);
        map.ExportMap(&tree);
        ASSERT_EQ(cfg_save(&tree, file.c_str()), 0);
        cfg_destroy(&tree);
    }
    device_modbus_map_file_dialog.set([&](QWidget *, bool, const QString &) { return QString::fromStdString(file); });

    devtest_general_guard general;
    CSiteConfig config;
    ASSERT_NO_FATAL_FAILURE(connect_and_read(config));
    run_page(config, vqxw::dialog_script::run().press(CDialogConfigSiteDevices::IDC_ADD),
             {devtest_general("MODBUS_UNIVERSAL", "Sterownik", 0, CDialogConfigDeviceModbus::IDD, path.c_str())
                  .press(vqxw::ID_WIZNEXT)
                  .look([](vqxw::dialog &d) {
                      // By the page: the stand-in general page has a control of that id too.
                      auto *page = d.findChild<CDialogConfigDeviceModbus *>();
                      ASSERT_NE(page, nullptr);
                      page->Control<QLineEdit>(CDialogConfigDeviceModbus::IDC_ADDRESS)->setText(QStringLiteral("3"));
                  })
                  .press(CDialogConfigDeviceModbus::IDC_IMPORT)
                  .press(CDialogConfigDeviceModbus::IDC_ADD)
                  .press(vqxw::ID_WIZFINISH),
              // The register editor: input register 5 by its protocol address, unsigned 16-bit.
              vqxw::dialog_script::run()
                  .check(CModbusUniversalEditDlg::IDC_PROTOCOL, true)
                  .fill(CModbusUniversalEditDlg::IDC_REGISTER, QStringLiteral("5"))
                  .look([](vqxw::dialog &d) {
                      d.Control<QComboBox>(CModbusUniversalEditDlg::IDC_KIND)->setCurrentIndex(kModbusReadInput);
                      d.Control<QComboBox>(CModbusUniversalEditDlg::IDC_TYPE)->setCurrentIndex(3);
                  })
                  .fill(CModbusUniversalEditDlg::IDC_NAME, QStringLiteral("Licznik"))
                  .press(vqxw::IDOK)});
    device_modbus_map_file_dialog.clear();
    ASSERT_TRUE(write(config)) << server_->output();
    std::string list;
    ASSERT_TRUE(vqx_test::wait_until([&] {
        list = device_list();
        return listed(list, "Sterownik", "MODBUS_UNIVERSAL", path);
    })) << list << server_->output();

    // The values as the site's table holds them (4 bytes, little-endian): a float for the scaled
    // register, the number for the other.
    auto value = [this](const char *name, uint32_t *word) {
        vqxc_vars_t *vars = site_->GetVariables();
        if (vars == nullptr || !LockSiteVariables(vars))
            return false;
        const vqxc::var_entry *v = vqxc_vars_find(vars, name);
        const bool valid = v != nullptr && v->valid;
        if (valid)
            *word = vqx::get_le32(v->value);
        UnlockSiteVariables(vars);
        return valid;
    };
    uint32_t t = 0, counter = 0;
    float tf = 0;
    EXPECT_TRUE(vqx_test::wait_until([&] {
        QCoreApplication::processEvents();
        if (!value("Sterownik/T", &t) || !value("Sterownik/Licznik", &counter))
            return false;
        std::memcpy(&tf, &t, sizeof tf);
        return tf > 21.49f && tf < 21.51f && counter == 1234u;
    })) << tf << " " << counter << " " << server_->output();
    EXPECT_GT(slave.requests().size(), 0u);

    // Gone again, for the suite's other cases.
    CSiteConfig back;
    ASSERT_TRUE(read(back));
    const cfg_node_t *made = back.FindDevice("Sterownik");
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(cfg_get_value(back.Tree(), made, "modbus_address"), "3");
    EXPECT_STREQ(cfg_get_value(back.Tree(), made, "modbus_record_count"), "2");
    EXPECT_TRUE(back.DeleteDevice("Sterownik"));
    ASSERT_TRUE(write(back)) << server_->output();
    EXPECT_TRUE(vqx_test::wait_until([&] { return device_list().find("Sterownik") == std::string::npos; }));
}

// The engine inside the client takes the written configuration too: it restarts in this process
// and its device list shows the device added on the page.
TEST_F(DeviceConfigInProcess, AddedDeviceReachesTheEngineInThisProcess)
{
    devtest_general_guard general;
    CSite *site = connect();
    ASSERT_TRUE(site->IsConnected());
    ASSERT_TRUE(site->IsInProcess());
    CSiteConfig config;
    ASSERT_TRUE(read(config));
    std::string list = device_list();
    EXPECT_FALSE(listed(list, "Piec", "ZT652", "demo:")) << list;

    run_page(config, vqxw::dialog_script::run().press(CDialogConfigSiteDevices::IDC_ADD),
             {devtest_general("ZT652", "Piec", 0, 0, "demo:").press(vqxw::ID_WIZFINISH)});
    ASSERT_NE(config.FindDevice("Piec"), nullptr);
    ASSERT_TRUE(write(config));
    ASSERT_TRUE(site->IsConnected());
    ASSERT_TRUE(vqx_test::wait_until([&] {
        list = device_list();
        return listed(list, "Piec", "ZT652", "demo:");
    })) << list;

    // What the restarted engine reads back is the page's device.
    CSiteConfig back;
    ASSERT_TRUE(read(back));
    EXPECT_NE(back.FindDevice("Piec"), nullptr);

    // The basic sheet as the program opens it: its copy read from the engine, OK (the site's
    // session alone, so no question) writing it back, the engine restarting once more.
    basic_sheet_link registered;
    {
        vqxw::dialog_script::run sheet;
        sheet.press(CDialogConfigSiteDevices::IDC_ADD).press(vqxw::IDOK);
        vqxw::dialog_script script{sheet, devtest_general("ZT652", "Kocioł", 0, 0, "demo:").press(vqxw::ID_WIZFINISH)};
        vqxw::message_box_script boxes;
        EXPECT_TRUE(site->Config().ConfigureBasic(0));
        for (const auto &b : boxes.boxes())
            ADD_FAILURE() << b.text.toStdString();
        ASSERT_EQ(script.dialogs().size(), 2u);
        devtest_expect_played(script);
    }
    ASSERT_TRUE(site->IsConnected());
    ASSERT_TRUE(vqx_test::wait_until([&] {
        list = device_list();
        return listed(list, "Kocioł", "ZT652", "demo:") && listed(list, "Piec", "ZT652", "demo:");
    })) << list;
}
