// The Wi-Fi module's windows of a ZT512 panel on a direct serial line against an engine child:
// the emulated logger (tests/peers/zt_logger, its module answering in text mode) at the other
// end of a pair of pseudo terminals, its module on firmware 4.00. The configuration sheet opened
// by the panel's command shows the module's block as the engine read it, and a new SSID typed in
// it reaches the emulated module as its command; the firmware dialog starts the server's update,
// after which the module reports 4.81 and the dialog shows it with the server's log.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <memory>
#include <string>
#include <vector>

#include "loggers/wifi_config_sheet.h"
#include "loggers/wifi_firmware_dialog.h"
#include "loggers/zt512_device.h"
#include "ui/message_box.h"
#include "device_engine_fixture.h"
#include "device_test_support.h"
#include "peers.h"
#include "pty_pair.h"
#include "test_paths.h"
#include "vqx_test.h"

namespace {

// The pty pair and the logger at its first end, made before the engine child starts.
struct wme_peers {
    wme_peers()
    {
        if (!pty.ok())
            return;
        logger = std::make_unique<vqx_test::child_process>(
            std::vector<std::string>{vqx_test::peer_program("zt_logger"), "--serial",
                                     vqx_test::pty_pair::target(pty.first()), "--logger", "51", "--report-every", "300",
                                     "--module-version", "400",
                                     "--pages", "1"},
            true);
        ready = logger->ok() && logger->wait_for_output("ready 51\n", 20000);
    }
    ~wme_peers()
    {
        if (logger)
            logger->kill();
    }
    vqx_test::pty_pair pty;
    std::unique_ptr<vqx_test::child_process> logger;
    bool ready = false;
};

class WifiModuleEngine : public device_engine_suite<WifiModuleEngine, wme_peers, device_engine_doc_ids> {
public:
    static vqxc_test::server_options options()
    {
        vqxc_test::server_options o;
        o.rows = {{"site", "name", "Zaklad"},
                  {"device/1", "type", "ZT512"},
                  {"device/1", "name", "Panel"},
                  {"device/1", "id", "1"},
                  {"device/1", "path", "serial:" + vqx_test::pty_pair::target(peers_->pty.second())}};
        return o;
    }

protected:
    WifiModuleEngine() : device_engine_suite("wifi-module-home-") {}
    ~WifiModuleEngine() override
    {
        zt512_wifi_config_sheet.clear();
        zt512_firmware_dialog.clear();
        release();
    }
    // The panel with its one logger ready on the direct link (null: not in time).
    CDeviceZT512 *panel()
    {
        CSite *site = connect();
        if (site == nullptr || !site->IsConnected())
            return nullptr;
        auto *p = dynamic_cast<CDeviceZT512 *>(FindDevice(*site, 1, false));
        if (p == nullptr)
            return nullptr;
        if (!vqx_test::wait_until([&] { return p->IsLoggerReady(51) && p->IsDirectConnection(); })) {
            p->Lock();
            vqxc::device *d = p->LibraryDevice();
            ADD_FAILURE() << "state " << p->GetState().code << " record " << (d->record() != nullptr)
                          << " ready " << p->IsLoggerReady(51) << " direct " << p->IsDirectConnection();
            p->Unlock();
            return nullptr;
        }
        p->SetSelectedLogger(51);
        return p;
    }
};

TEST_F(WifiModuleEngine, ConfigurationSheetShowsTheModuleAndSendsANewSsid)
{
    ASSERT_TRUE(peers_->ready) << peers_->pty.error();
    CDeviceZT512 *p = panel();
    if (p == nullptr)
        peers_->logger->wait_for_output("never", 2000);
    ASSERT_NE(p, nullptr) << peers_->logger->output();
    zt512_wifi_config_sheet.set(&Zt512RunWifiConfigSheet);
    ASSERT_TRUE(p->IsCommandEnabled(ZT512_CMD_WIFI_CONFIG, 0));
    QString ssid_read, version;
    vqxw::dialog_script::run user;
    user.look([&](vqxw::dialog &d) {
            auto &sheet = static_cast<vqxw::property_sheet &>(d);
            vqxw::property_page *wlan = sheet.GetPage(sheet.FindPage(CDialogZT512ConfigWlan::IDD));
            ASSERT_NE(wlan, nullptr);
            ssid_read = wlan->Control<QLineEdit>(CDialogZT512ConfigWlan::IDC_SSID)->text();
            wlan->Control<QLineEdit>(CDialogZT512ConfigWlan::IDC_SSID)->setText("Nowa");
            wlan->Control<QLineEdit>(CDialogZT512ConfigWlan::IDC_PASSWORD)->setText("haslo1234");
            vqxw::property_page *info = sheet.GetPage(sheet.FindPage(CDialogZT512ConfigInfo::IDD));
            version = info->Control<QLabel>(CDialogZT512ConfigInfo::IDC_VERSION)->text();
        })
        .press(vqxw::IDOK);
    vqxw::dialog_script script{user};
    // The old module is told before the sheet; its update declined after it.
    vqxw::message_box_script boxes({vqxw::IDOK, vqxw::IDNO});
    EXPECT_EQ(p->ExecuteCommand(ZT512_CMD_WIFI_CONFIG, 0, 0), 1);
    EXPECT_EQ(boxes.boxes().size(), 2u) << device_test::boxes(boxes);
    ASSERT_EQ(script.dialogs().size(), 1u);
    EXPECT_EQ(script.dialogs()[0].result, vqxw::IDOK);
    EXPECT_EQ(version, QStringLiteral("4.00"));
    EXPECT_FALSE(ssid_read.isEmpty());
    EXPECT_TRUE(peers_->logger->wait_for_output("Nowa", 20000)) << peers_->logger->output();
}

TEST_F(WifiModuleEngine, FirmwareDialogRunsTheServersUpdate)
{
    ASSERT_TRUE(peers_->ready) << peers_->pty.error();
    CDeviceZT512 *p = panel();
    ASSERT_NE(p, nullptr) << peers_->logger->output();
    zt512_firmware_dialog.set(&Zt512RunFirmwareDialog);
    ASSERT_TRUE(p->IsCommandEnabled(ZT512_CMD_FIRMWARE, 0));
    QString before, after, log;
    vqxw::dialog_script::run user;
    user.look([&](vqxw::dialog &d) { before = d.Control<QLabel>(CDialogZT512Firmware::IDC_VERSION)->text(); })
        .press(CDialogZT512Firmware::IDC_UPDATE)
        .look([&](vqxw::dialog &d) {
            after = d.Control<QLabel>(CDialogZT512Firmware::IDC_VERSION)->text();
            log = d.Control<QPlainTextEdit>(CDialogZT512Firmware::IDC_LOG)->toPlainText();
        })
        .press(vqxw::IDOK);
    vqxw::dialog_script script{user};
    vqxw::message_box_script boxes({vqxw::IDYES});
    EXPECT_EQ(p->ExecuteCommand(ZT512_CMD_FIRMWARE, 0, 0), 1);
    ASSERT_EQ(script.dialogs().size(), 1u);
    ASSERT_EQ(boxes.boxes().size(), 1u) << device_test::boxes(boxes);
    EXPECT_EQ(before, QStringLiteral("4.00"));
    EXPECT_EQ(after, QStringLiteral("4.81")) << server_->output();
    EXPECT_FALSE(log.isEmpty());
    EXPECT_TRUE(peers_->logger->wait_for_output("module ftp", 20000)) << peers_->logger->output();
}

} // namespace
