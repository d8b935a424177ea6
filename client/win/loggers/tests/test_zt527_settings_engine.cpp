// The ZT527 logger settings sheet against an engine child whose ZT527 system listens on a free
// loopback UDP port, the logger emulator (tests/peers/zt_logger --model 527, a contact every
// 5 minutes so that the engine counts the logger connected) reporting to it: a new name and
// contact interval (10 minutes) typed on the sheet's pages and OK go to the engine, which sends
// them to the logger at its next contact; the record after that contact carries both, and the
// logger list shows the new name.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <QCheckBox>
#include <QLineEdit>

#include <string>
#include <vector>

#include "channels.h"
#include "controls/report_ctrl.h"

#include "loggers/logger_settings_sheet.h"
#include "loggers/view_wifi_logger_list.h"
#include "loggers/zt527_device.h"
#include "loggers/zt527_settings_sheet.h"
#include "ui/message.h"
#include "ui/message_box.h"
#include "device_engine_fixture.h"
#include "logger_engine_fixture.h"
#include "peers.h"
#include "vqx_test.h"

namespace {

struct zt527se_port {
    uint16_t port = vqx_test::free_loopback_port(SOCK_DGRAM);
};

class Zt527SettingsEngine : public logger_engine_suite<Zt527SettingsEngine, zt527se_port> {
public:
    static vqxc_test::server_options options()
    {
        return logger_engine_options({{"ZT527", "System", "udps:127.0.0.1/" + std::to_string(peers_->port)}});
    }

protected:
    Zt527SettingsEngine() : logger_engine_suite("zt527-sheet-home-", 1000, 400, {"CViewZT527Data"})
    {
        DeviceViewSetTemplate(*docs_.find_template(QStringLiteral("CViewZT527Data")),
                              [](CDocDevice &doc) -> CViewDeviceData * { return new CViewZT527Data(doc); },
                              [this] { return &area_; });
        zt527_settings_sheet.set(&Zt527RunSettingsSheet);
    }
    ~Zt527SettingsEngine() override { zt527_settings_sheet.clear(); }

    // One wake-up of the emulated logger 31 until it is over: its output.
    static std::string wake()
    {
        return logger_engine_run({vqx_test::peer_program("zt_logger"), "--udp",
                                  "127.0.0.1:" + std::to_string(peers_->port), "--model", "527", "--logger", "31",
                                  "--pages", "1", "--contact-interval", "300"});
    }
    // The logger's name and contact interval (s) in the device's record (empty, 0: not listed).
    static std::pair<std::string, unsigned> listed(CDeviceZT527 &system)
    {
        system.Lock();
        std::pair<std::string, unsigned> out{std::string(), 0u};
        if (const vqxc_zt527_logger_t *l = system.FindLogger(31)) {
            out.first = std::string(reinterpret_cast<const char *>(l->block + ZT527_B_NAME),
                                    strnlen(reinterpret_cast<const char *>(l->block + ZT527_B_NAME),
                                            ZT527_B_NAME_SIZE));
            out.second = l->block[ZT527_B_INTERVAL] | (l->block[ZT527_B_INTERVAL + 1] << 8);
        }
        system.Unlock();
        return out;
    }
};

} // namespace

TEST_F(Zt527SettingsEngine, SheetWriteReachesTheLoggerAndTheNextRecordShowsIt)
{
    CSite *site = connect();
    ASSERT_TRUE(site->IsConnected());
    CDeviceZT527 *system = working<CDeviceZT527>(5);
    ASSERT_NE(system, nullptr);
    const std::string first = wake();
    ASSERT_NE(first.find("report 31"), std::string::npos) << first;
    ASSERT_TRUE(vqx_test::wait_until([&] { return system->IsLoggerReady(31); })) << first;
    ASSERT_EQ(listed(*system), std::make_pair(std::string("Logger 31"), 300u));

    system->SetSelectedLogger(31);
    ASSERT_TRUE(system->IsCommandEnabled(ZT527_CMD_SETTINGS, 0));
    QStringList typed_over;
    vqxw::dialog_script::run user;
    user.look([&](vqxw::dialog &d) {
            auto &sheet = static_cast<vqxw::property_sheet &>(d);
            vqxw::property_page *name = sheet.GetPage(sheet.FindPage(926));
            ASSERT_NE(name, nullptr);
            name->Control<QCheckBox>(CDialogZT512DevConfigUserData::IDC_RENAME)->setChecked(true);
            name->Control<QLineEdit>(CDialogZT512DevConfigUserData::IDC_NAME)->setText("Hala");
            vqxw::property_page *link = sheet.GetPage(sheet.FindPage(922));
            ASSERT_NE(link, nullptr);
            auto *interval = link->Control<QLineEdit>(CDialogZT512DevConfigAdvanced::IDC_INTERVAL);
            typed_over << interval->text();
            interval->setText("10"); // minutes
            // The emulated logger reports no timeouts: the user gives them.
            link->Control<QLineEdit>(CDialogZT512DevConfigAdvanced::IDC_SERVER_TIMEOUT)->setText("2000");
            link->Control<QLineEdit>(CDialogZT512DevConfigAdvanced::IDC_ROUTER_TIMEOUT)->setText("1000");
        })
        .press(vqxw::IDOK);
    {
        vqxw::dialog_script script{user};
        vqxw::message_box_script boxes;
        EXPECT_EQ(system->ExecuteCommand(ZT527_CMD_SETTINGS, 0, 0), 1);
        EXPECT_TRUE(boxes.boxes().empty()) << device_test::boxes(boxes);
        ASSERT_EQ(script.dialogs().size(), 1u);
        EXPECT_EQ(script.dialogs()[0].result, vqxw::IDOK);
    }
    // The sheet showed the interval the logger reported, in minutes.
    EXPECT_EQ(typed_over, QStringList{"5"});
    // Waiting for the logger's contact; the record still shows what the logger has.
    ASSERT_TRUE(vqx_test::wait_until([&] { return system->IsSettingsWritePending(31); }));
    EXPECT_EQ(listed(*system).first, "Logger 31");

    const std::string next = wake();
    EXPECT_NE(next.find("rx 31 : name Hala"), std::string::npos) << next;
    // The configuration's first word, the contact interval, little-endian 600.
    EXPECT_NE(next.find("rx 31 : config 5802"), std::string::npos) << next;
    ASSERT_TRUE(vqx_test::wait_until([&] {
        return !system->IsSettingsWritePending(31) && listed(*system) == std::make_pair(std::string("Hala"), 600u);
    })) << listed(*system).first << " " << listed(*system).second;

    // The logger list shows the new name.
    system->ExecuteCommand(ZT527_CMD_DATA, 0, 0);
    auto *view = opened<CViewZT527Data>("CViewZT527Data");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(vqx_test::wait_until([&] {
        vqxw::send_message(view, vqxw::WM_DATA_CHANGED);
        return view->FindRow(31) >= 0;
    }));
    EXPECT_EQ(view->List()->GetItemText(view->FindRow(31), ZT527_COL_NAME), "Hala");
    EXPECT_EQ(system->GetLoggerName(nullptr, 31), QStringLiteral("Hala"));
}
