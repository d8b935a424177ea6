// The device list page on a configuration read from a real engine (a vqxdnt child): a K480 sensor
// on "demo:" and a device tunnelled through a module added, the configuration written back
// (command 12), the restarted engine's device list (command 7) showing both with their paths;
// the module renamed, its tunnelled device's path following; the module, an alarm output's
// device, deleted after its questions with the whole cascade, which the engine's configuration
// read back no longer has.
#include <gtest/gtest.h>

#include <QComboBox>

#include <memory>
#include <string>

#include "common/cfg.h"
#include "common/pbuf.h"
#include "controls/report_ctrl.h"
#include "devcfg/device_list_page.h"
#include "devcfg/device_tunnel_page.h"
#include "devcfg_test_support.h"
#include "site/site.h"
#include "site/site_menu.h"
#include "site_engine_fixture.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "client/commands.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"

namespace {

class DeviceConfigEngine : public vqxc_test::engine_suite<DeviceConfigEngine> {
public:
    static vqxc_test::server_options options()
    {
        vqxc_test::server_options o;
        o.rows = {{"device/1", "type", "ZT424"},       {"device/1", "name", "Moduł"},
                  {"device/1", "id", "3"},             {"device/1", "path", "demo:"},
                  {"alarm/out/1", "id", "1"},          {"alarm/out/1", "name", "Przekaźnik"},
                  {"alarm/out/1", "type", "ZT424DOUT"}, {"alarm/out/1", "device_id", "3"}};
        return o;
    }

protected:
    DeviceConfigEngine() { engine_site_use_window(host_); }
    ~DeviceConfigEngine() override { engine_site_release(site_, parts_); }

    CSite *connect()
    {
        for (vqxc_server_t *ch : {&admin_, &reader_}) {
            vqxc_server_close(ch, nullptr);
            vqxc_server_destroy(ch, nullptr);
            vqxc_server_init(ch, nullptr);
        }
        site_ = engine_site_connect(*server_, host_, parts_, "adm");
        site_->channel()->restart_wait_ms = 0;
        // Only the site's own session, so that the write needs no exclusive-access question.
        EXPECT_TRUE(vqx_test::wait_until([&] {
            uint16_t count = 0;
            return vqxc_cmd_get_session_count(site_->channel(), nullptr, &count) == 0 && count == 1;
        }));
        return site_.get();
    }
    // The engine's device list (command 7): "id;status;name;type;path" lines.
    std::string device_list()
    {
        pbuf_t request, reply;
        pbuf_init(&request);
        pbuf_init(&reply);
        std::string text;
        if (vqxc_server_call(site_->channel(), nullptr, 7, &request, &reply, 0) == 0)
            text.assign(reinterpret_cast<const char *>(reply.data), reply.length);
        pbuf_free(&request);
        pbuf_free(&reply);
        return text;
    }
    static bool listed(const std::string &list, const std::string &name, const std::string &type,
                       const std::string &path)
    {
        return list.find(";" + name + ";" + type + ";" + path + "\n") != std::string::npos;
    }
    bool read(CSiteConfig &config)
    {
        cfg_clear(config.Tree());
        return site_->Config().ReadServerConfig(config.Tree(), false, true, nullptr);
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
        for (const auto &shown : script.dialogs()) {
            EXPECT_FALSE(shown.unanswered) << shown.dialog.toStdString();
            EXPECT_TRUE(shown.missing.isEmpty()) << shown.dialog.toStdString();
        }
    }
    std::function<void(vqxw::dialog &)> select(const char *name)
    {
        return [this, name](vqxw::dialog &) {
            CReportCtrl *list = page_->List();
            for (int item = 0; item < list->GetItemCount(); item++)
                if (list->GetItemText(item, 0) == name) {
                    const int row = list->GetRowFromItem(item);
                    list->SelectItems(row, row, true, false, false, true);
                }
        };
    }
    static std::function<void(vqxw::dialog &)> pick(unsigned id, const char *text)
    {
        return [id, text](vqxw::dialog &d) {
            auto *combo = d.Control<QComboBox>(id);
            combo->setCurrentIndex(combo->findText(QString::fromUtf8(text)));
        };
    }
    bool write(CSiteConfig &config)
    {
        vqxw::message_box_script boxes;
        const bool ok = site_->Config().WriteServerConfig(config.Tree(), true, true, nullptr);
        for (const auto &b : boxes.boxes())
            ADD_FAILURE() << b.text.toStdString();
        return ok;
    }

    engine_site_host host_{"devcfg-home-"};
    engine_site_ids ids_;
    CSiteMenuParts parts_{ids_};
    std::unique_ptr<CSite> site_;
    CDialogConfigSiteDevices *page_ = nullptr;
};

} // namespace

TEST_F(DeviceConfigEngine, AddRenameAndDeleteReachTheEngine)
{
    devtest_general_guard general;
    CSite *site = connect();
    ASSERT_TRUE(site->IsConnected());
    CSiteConfig config;
    ASSERT_TRUE(read(config));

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
