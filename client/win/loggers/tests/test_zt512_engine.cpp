// The ZT512 panel against an engine child whose panel listens on a free loopback UDP port, and
// the logger emulator (tests/peers/zt_logger) reporting to it: the device has the folder's
// class, its logger list fills from the engine's record, and an order of the selected logger
// (clearing its memory) reaches that logger at its next contact. The same on the engine loaded
// into the test program ("local_internal:").
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <QCheckBox>
#include <QLineEdit>

#include <string>
#include <vector>

#include "controls/report_ctrl.h"
#include "controls/value_cell.h"

#include "loggers/logger_settings_sheet.h"
#include "loggers/view_wifi_logger_list.h"
#include "loggers/zt512_device.h"
#include "loggers/zt527_device.h"
#include "ui/message.h"
#include "ui/message_box.h"
#include "channels.h"
#include "device_engine_fixture.h"
#include "logger_engine_fixture.h"
#include "peers.h"
#include "test_paths.h"
#include "vqx_test.h"

namespace {

// The ports of the ZT512 panel and the ZT527 system, taken before the engine child starts.
struct zt512e_port {
    uint16_t port = vqx_test::free_loopback_port(SOCK_DGRAM);
    uint16_t port527 = vqx_test::free_loopback_port(SOCK_DGRAM);
};

class Zt512Engine : public device_engine_suite<Zt512Engine, zt512e_port, device_engine_doc_ids> {
public:
    static vqxc_test::server_options options()
    {
        vqxc_test::server_options o;
        o.rows = {{"site", "name", "Zaklad"},
                  {"device/1", "type", "ZT512"},
                  {"device/1", "name", "Panel"},
                  {"device/1", "id", "1"},
                  {"device/1", "path", "udps:127.0.0.1/" + std::to_string(peers_->port)},
                  {"device/2", "type", "ZT527"},
                  {"device/2", "name", "System"},
                  {"device/2", "id", "2"},
                  {"device/2", "path", "udps:127.0.0.1/" + std::to_string(peers_->port527)}};
        return o;
    }

protected:
    Zt512Engine() : device_engine_suite("zt512-home-")
    {
        area_.resize(1000, 400);
        ids_.docs = &docs_;
        SiteDocumentsSetSites([] { return sites_; });
        vqxw::doc_template tpl;
        tpl.resource_id = 225;
        tpl.document_class = QStringLiteral("CDocDevice");
        tpl.view_class = QStringLiteral("CViewZT512Data");
        DeviceViewSetTemplate(tpl, [](CDocDevice &doc) -> CViewDeviceData * { return new CViewZT512Data(doc); },
                              [this] { return &area_; });
        docs_.add(std::move(tpl));
        vqxw::doc_template tpl527;
        tpl527.resource_id = 225;
        tpl527.document_class = QStringLiteral("CDocDevice");
        tpl527.view_class = QStringLiteral("CViewZT527Data");
        DeviceViewSetTemplate(tpl527,
                              [](CDocDevice &doc) -> CViewDeviceData * { return new CViewZT527Data(doc); },
                              [this] { return &area_; });
        docs_.add(std::move(tpl527));
    }
    ~Zt512Engine() override
    {
        docs_.close_all_documents(false);
        sites_.clear();
        SiteDocumentsSetSites(nullptr);
        release();
    }
    CSite *connect()
    {
        CSite *site = device_engine_suite::connect();
        site->SetId(3);
        sites_ = {site};
        return site;
    }
    // The emulated loggers' wake-up until it is over; their output.
    static std::string zt512e_wake(const std::vector<std::string> &serials, bool zt527 = false)
    {
        std::vector<std::string> argv = {vqx_test::peer_program("zt_logger"), "--udp",
                                         "127.0.0.1:" + std::to_string(zt527 ? peers_->port527 : peers_->port),
                                         "--model", zt527 ? "527" : "512", "--pages", "1",
                                         // A contact interval: the engine counts the loggers
                                         // connected while their contact is younger.
                                         "--report-every", "300"};
        for (const std::string &s : serials) {
            argv.push_back("--logger");
            argv.push_back(s);
        }
        vqx_test::child_process emulator(argv, true);
        EXPECT_TRUE(emulator.ok());
        EXPECT_TRUE(emulator.wait_for_output("done\n", 60000)) << emulator.output();
        return emulator.output();
    }
    // The number of loggers in the device's record.
    static uint32_t zt512e_loggers(CDeviceGeneric &device)
    {
        device.Lock();
        vqxc::device *d = device.LibraryDevice();
        uint32_t n = 0;
        if (d->record() != nullptr && d->record_size() >= sizeof(vqxc_zt512_data_t))
            n = list_count(&static_cast<vqxc_zt512_data_t *>(d->record())->loggers);
        device.Unlock();
        return n;
    }

    static inline std::vector<CSite *> sites_;
    QMdiArea area_;
    vqxw::doc_template_registry docs_;
};

TEST_F(Zt512Engine, LoggersFillTheListAndTheSelectedOneTakesAnOrder)
{
    ASSERT_NE(peers_->port, 0);
    CSite *site = connect();
    ASSERT_TRUE(site->IsConnected());
    auto *panel = dynamic_cast<CDeviceZT512 *>(FindDevice(*site, 1, false));
    ASSERT_NE(panel, nullptr);

    const std::string first = zt512e_wake({"21", "22"});
    ASSERT_NE(first.find("report 22"), std::string::npos) << first;
    ASSERT_TRUE(vqx_test::wait_until([&] { return zt512e_loggers(*panel) == 2; }))
        << server_->output();

    // The data command opens the list through the template; it fills from the record.
    EXPECT_TRUE(panel->IsCommandEnabled(ZT512_CMD_DATA, 0));
    panel->ExecuteCommand(ZT512_CMD_DATA, 0, 0);
    vqxw::doc_template *tpl = docs_.find_template(QStringLiteral("CViewZT512Data"));
    ASSERT_EQ(tpl->documents().size(), 1u);
    auto *view = dynamic_cast<CViewZT512Data *>(tpl->documents().front()->views().front());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(vqx_test::wait_until([&] {
        vqxw::send_message(view, vqxw::WM_DATA_CHANGED);
        return view->List()->GetItemCount() == 2 && view->FindRow(22) >= 0 &&
               panel->IsLoggerReady(22);
    })) << view->List()->GetItemCount() << " rows, logger 22 ready " << panel->IsLoggerReady(22);
    EXPECT_EQ(view->List()->GetItemText(view->FindRow(21), 0), "Logger 21");
    EXPECT_EQ(view->List()->GetItemText(view->FindRow(22), 1), "ZT-512 nr 22");

    // The user selects logger 22: its memory is cleared at its next contact.
    view->List()->SelectItem(view->FindRow(22), false);
    view->OnSelectionChanged();
    ASSERT_EQ(panel->GetSelectedLogger(), 22);
    ASSERT_TRUE(panel->IsCommandEnabled(ZT512_CMD_CLEAR_MEMORY, 0));
    {
        vqxw::message_box_script boxes;
        EXPECT_EQ(panel->ExecuteCommand(ZT512_CMD_CLEAR_MEMORY, 0, 0), 1);
        EXPECT_TRUE(boxes.boxes().empty()) << device_test::boxes(boxes);
    }
    const std::string next = zt512e_wake({"21", "22"});
    EXPECT_NE(next.find("rx 22 ; 2"), std::string::npos) << next;
    EXPECT_EQ(next.find("rx 21 ; 2"), std::string::npos) << next;
}

// The ZT527 system of the same engine: its class, and its list filled with the emulated
// logger.
TEST_F(Zt512Engine, Zt527LoggerFillsItsList)
{
    ASSERT_NE(peers_->port527, 0);
    CSite *site = connect();
    ASSERT_TRUE(site->IsConnected());
    auto *system = dynamic_cast<CDeviceZT527 *>(FindDevice(*site, 2, false));
    ASSERT_NE(system, nullptr);
    const std::string out = zt512e_wake({"31"}, true);
    ASSERT_NE(out.find("report 31"), std::string::npos) << out;
    ASSERT_TRUE(vqx_test::wait_until([&] { return zt512e_loggers(*system) == 1; }))
        << server_->output();
    system->ExecuteCommand(ZT527_CMD_DATA, 0, 0);
    vqxw::doc_template *tpl = docs_.find_template(QStringLiteral("CViewZT527Data"));
    ASSERT_EQ(tpl->documents().size(), 1u);
    auto *view = dynamic_cast<CViewZT527Data *>(tpl->documents().front()->views().front());
    ASSERT_NE(view, nullptr);
    // The emulated ZT527 logger gives no contact interval: the engine does not count it as
    // connected, and its row shows it so (grey, "Brak komunikacji." in its remarks).
    ASSERT_TRUE(vqx_test::wait_until([&] {
        vqxw::send_message(view, vqxw::WM_DATA_CHANGED);
        return view->FindRow(31) >= 0;
    }));
    const int row = view->FindRow(31);
    EXPECT_FALSE(view->List()->GetItemText(row, ZT527_COL_NAME).empty());
    EXPECT_EQ(view->CountCell()->State().Text(), "Połączone urządzenia: 0 z 1");
    EXPECT_EQ(system->GetSelectedLogger(), 31);
}

// The panel on the engine loaded into this process, the emulator reporting to its port.
class Zt512EngineInProcess : public logger_engine_in_process<Zt512EngineInProcess, zt512e_port> {
public:
    static vqxc_test::server_options options(const zt512e_port *peers)
    {
        return logger_engine_options({{"ZT512", "Panel", "udps:127.0.0.1/" + std::to_string(peers->port)}});
    }

protected:
    Zt512EngineInProcess() : logger_engine_in_process("zt512-inproc-", 1000, 400, {"CViewZT512Data"})
    {
        DeviceViewSetTemplate(*windows_.docs_.find_template(QStringLiteral("CViewZT512Data")),
                              [](CDocDevice &doc) -> CViewDeviceData * { return new CViewZT512Data(doc); },
                              [this] { return &windows_.area_; });
    }
    std::string wake(const std::vector<std::string> &serials)
    {
        std::vector<std::string> argv = {vqx_test::peer_program("zt_logger"), "--udp",
                                         "127.0.0.1:" + std::to_string(peers_->port), "--model", "512",
                                         "--pages", "1", "--report-every", "300"};
        for (const std::string &serial : serials) {
            argv.push_back("--logger");
            argv.push_back(serial);
        }
        return logger_engine_run(argv);
    }
};

TEST_F(Zt512EngineInProcess, LoggersFillTheListAndTheSelectedOneTakesAnOrder)
{
    CSite *site = connect();
    ASSERT_TRUE(site->IsConnected());
    auto *panel = working<CDeviceZT512>(5);
    ASSERT_NE(panel, nullptr);
    const std::string first = wake({"41", "42"});
    ASSERT_NE(first.find("report 42"), std::string::npos) << first;

    panel->ExecuteCommand(ZT512_CMD_DATA, 0, 0);
    auto *view = windows_.opened<CViewZT512Data>("CViewZT512Data");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(vqx_test::wait_until([&] {
        vqxw::send_message(view, vqxw::WM_DATA_CHANGED);
        return view->List()->GetItemCount() == 2 && view->FindRow(42) >= 0 && panel->IsLoggerReady(42);
    })) << view->List()->GetItemCount() << " rows, logger 42 ready " << panel->IsLoggerReady(42);
    EXPECT_EQ(view->List()->GetItemText(view->FindRow(41), 0), "Logger 41");

    view->List()->SelectItem(view->FindRow(42), false);
    view->OnSelectionChanged();
    ASSERT_EQ(panel->GetSelectedLogger(), 42);
    {
        vqxw::message_box_script boxes;
        EXPECT_EQ(panel->ExecuteCommand(ZT512_CMD_CLEAR_MEMORY, 0, 0), 1);
        EXPECT_TRUE(boxes.boxes().empty()) << device_test::boxes(boxes);
    }
    const std::string next = wake({"41", "42"});
    EXPECT_NE(next.find("rx 42 ; 2"), std::string::npos) << next;
    EXPECT_EQ(next.find("rx 41 ; 2"), std::string::npos) << next;
}

} // namespace


namespace {

// The settings sheet on the selected logger: a new name typed and OK; the engine sends it to
// the logger at its next contact, and the record the engine publishes after it carries it.
TEST_F(Zt512Engine, SettingsSheetWriteReachesTheEmulatedLogger)
{
    ASSERT_NE(peers_->port, 0);
    CSite *site = connect();
    ASSERT_TRUE(site->IsConnected());
    auto *panel = dynamic_cast<CDeviceZT512 *>(FindDevice(*site, 1, false));
    ASSERT_NE(panel, nullptr);
    const std::string first = zt512e_wake({"21", "22"});
    ASSERT_NE(first.find("report 22"), std::string::npos) << first;
    ASSERT_TRUE(vqx_test::wait_until([&] { return panel->IsLoggerReady(22); })) << server_->output();
    panel->SetSelectedLogger(22);
    zt512_settings_sheet.set(&Zt512RunSettingsSheet);
    ASSERT_TRUE(panel->IsCommandEnabled(ZT512_CMD_SETTINGS, 0));
    vqxw::dialog_script::run user;
    user.look([](vqxw::dialog &d) {
            auto &sheet = static_cast<vqxw::property_sheet &>(d);
            vqxw::property_page *name = sheet.GetPage(sheet.FindPage(839));
            ASSERT_NE(name, nullptr);
            name->Control<QCheckBox>(CDialogZT512DevConfigUserData::IDC_RENAME)->setChecked(true);
            name->Control<QLineEdit>(CDialogZT512DevConfigUserData::IDC_NAME)->setText("Hala");
            // The emulated logger reports no periods and timeouts: the user gives them.
            vqxw::property_page *log = sheet.GetPage(sheet.FindPage(827));
            log->Control<QLineEdit>(CDialogZT512DevConfigLog::IDC_MEAS_PERIOD)->setText("1");
            log->Control<QLineEdit>(CDialogZT512DevConfigLog::IDC_REC_PERIOD)->setText("10");
            vqxw::property_page *link = sheet.GetPage(sheet.FindPage(829));
            link->Control<QLineEdit>(CDialogZT512DevConfigAdvanced::IDC_INTERVAL)->setText("5");
            link->Control<QLineEdit>(CDialogZT512DevConfigAdvanced::IDC_SERVER_TIMEOUT)->setText("2000");
            link->Control<QLineEdit>(CDialogZT512DevConfigAdvanced::IDC_ROUTER_TIMEOUT)->setText("1000");
        })
        .press(vqxw::IDOK);
    {
        vqxw::dialog_script script{user};
        vqxw::message_box_script boxes;
        EXPECT_EQ(panel->ExecuteCommand(ZT512_CMD_SETTINGS, 0, 0), 1);
        EXPECT_TRUE(boxes.boxes().empty()) << device_test::boxes(boxes);
        ASSERT_EQ(script.dialogs().size(), 1u);
        EXPECT_EQ(script.dialogs()[0].result, vqxw::IDOK);
    }
    zt512_settings_sheet.clear();
    const std::string next = zt512e_wake({"21", "22"});
    EXPECT_NE(next.find("rx 22 : name Hala"), std::string::npos) << next;
    EXPECT_EQ(next.find("rx 21 : name"), std::string::npos) << next;
}

} // namespace
