// The BACnet device page against a real engine (a vqxdnt child) whose BACNET device "Centrala"
// reaches the BACnet/IP peer (a program beside the peers: analog input 1 "Hall temperature",
// analog value 3 "Set point"; it announces itself to the device's port). The device list
// refused for an interface that does not exist (list 5) shows the site's error box; the page's
// "Wypełnij listę i opisy" takes the peer's objects (list 6): the configured input gets its
// texts and keeps its tick, the new value comes unticked; the value ticked and made writable
// in the object editor; the apply clears stale object keys of the stored configuration, which
// the restarted engine's configuration no longer has. Then the device object's logging
// through the logging dialog (function 1002) and a value written through the value-write
// dialog (function 1001), which the peer's next reading shows.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bacnet_page_support.h"
#include "channels.h"
#include "common/cfg.h"
#include "controls/report_ctrl.h"
#include "devcfg/bacnet_dialogs.h"
#include "devcfg/device_bacnet_page.h"
#include "devcfg/device_list_page.h"
#include "devcfg/device_sheet.h"
#include "devcfg_engine_support.h"
#include "devcfg_test_support.h"
#include "device/bacnet_device.h"
#include "device/device_factory.h"
#include "device/device_generic.h"
#include "peers.h"
#include "site/site.h"
#include "site/site_config.h"
#include "site/site_menu.h"
#include "site_engine_fixture.h"
#include "srvcfg/site_config_tree.h"
#include "ui/message_box.h"
#include "ui/property_sheet.h"
#include "ui/strings.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"

namespace {

// The peer, started before the engine child whose configuration names its port.
struct bacpe_peer {
    bacpe_peer()
    {
        port = vqx_test::free_loopback_port(SOCK_DGRAM);
        if (port != 0)
            child = std::make_unique<vqx_test::child_process>(
                std::vector<std::string>{vqx_test::peer_program("bacnet_peer"), "2001", std::to_string(port)});
        ok = child != nullptr && child->ok() && child->wait_for_output("port ", 10000);
    }
    uint16_t port = 0;
    std::unique_ptr<vqx_test::child_process> child;
    bool ok = false;
};

// The site's menus make the devices of the registered factories.
class bacpe_ids : public engine_site_ids {
public:
    std::vector<std::unique_ptr<CSiteMenuDevice>> MakeDevices(CSite &site) override
    {
        return DeviceFactoryMakeDevices(site);
    }
};

std::string bacpe_value(const CConfigTree &tree, const cfg_node_t *node, const char *key)
{
    const char *v = cfg_get_value(tree.Tree(), node, key);
    return v != nullptr ? v : "<none>";
}

const bacnet_object_t *bacpe_object(const CDeviceBacnet &device, uint32_t id, uint8_t type)
{
    for (list_node_t *n = list_first(&device.m_entries); n != nullptr;) {
        const auto *o = static_cast<const bacnet_object_t *>(list_next(&device.m_entries, &n));
        if (o != nullptr && o->id == id && o->type == type)
            return o;
    }
    return nullptr;
}

} // namespace

class BacnetPageEngine : public engine_site_suite<BacnetPageEngine, bacpe_ids> {
public:
    static vqxc_test::server_options options()
    {
        vqxc_test::server_options o;
        o.rows = {{"device/9", "type", "BACNET"},
                  {"device/9", "name", "Centrala"},
                  {"device/9", "id", "9"},
                  {"device/9", "path", "bacnet:2001"},
                  {"device/9", "bacnet_port", std::to_string(peer_->port)},
                  {"device/9", "bacnet_record_count", "1"},
                  {"device/9", "id0", "1"},
                  {"device/9", "type0", "0"}};
        return o;
    }
    static void SetUpTestSuite()
    {
        peer_ = new bacpe_peer;
        engine_suite::SetUpTestSuite();
    }
    static void TearDownTestSuite()
    {
        engine_suite::TearDownTestSuite();
        delete peer_;
        peer_ = nullptr;
    }

protected:
    BacnetPageEngine() : engine_site_suite("bacpe-home-") {}
    void SetUp() override
    {
        ASSERT_TRUE(peer_->ok) << "BACnet peer not serving";
        engine_suite::SetUp();
    }
    // The site's session the child's only one, so that a write asks nothing.
    bool connect_alone()
    {
        engine_site_release(site_, parts_);
        engine_site_use_window(host_);
        bool alone = false;
        site_ = engine_site_connect_alone(*server_, host_, parts_, "adm", {&admin_, &reader_}, &alone);
        if (site_)
            site_->channel()->restart_wait_ms = 0;
        return alone;
    }
    bool read(CSiteConfig &config) { return engine_site_read_config(*site_, config.Tree()); }
    bool write(CSiteConfig &config) { return devtest_engine_write(*site_, config); }

    static inline bacpe_peer *peer_ = nullptr;
};

TEST_F(BacnetPageEngine, PageFillsFromTheDeviceAndItsApplyAndLoggingReachTheEngine)
{
    ASSERT_TRUE(connect_alone());
    CSiteConfig config;
    ASSERT_TRUE(read(config));

    // List 5 for an interface that does not exist: the engine refuses it, the site shows it.
    {
        vqxw::message_box_script boxes;
        QStringList lines;
        EXPECT_FALSE(site_->Config().QueryTextList(5, 0, "no-such-if0", lines, nullptr, true));
        EXPECT_EQ(boxes.boxes().size(), 1u);
    }
    // List 6 answers once the device has met the peer (it announces itself every 200 ms).
    QStringList answer;
    ASSERT_TRUE(vqx_test::wait_until([&] {
        answer.clear();
        return site_->Config().QueryTextList(6, 0, "bacnet:2001", answer, nullptr, false) && answer.size() >= 2;
    })) << server_->output();

    // Stale object keys of indexes the map no longer uses.
    cfg_node_t *device = const_cast<cfg_node_t *>(config.FindDevice("Centrala"));
    ASSERT_NE(device, nullptr);
    for (const char *key : {"id7", "type7", "scale_a40", "filter_value9999"})
        cfg_set_string(config.Tree(), device, key, "2");

    devtest_general_guard general;
    std::vector<std::string> rows;
    vqxw::message_box_script page_boxes;
    {
        vqxw::property_sheet sheet(1, QStringLiteral("Konfiguracja serwera"));
        auto *list_page = new CDialogConfigSiteDevices(&config, site_.get());
        sheet.AddPage(list_page);
        const auto select = [list_page](vqxw::dialog &) { devtest_select_row(*list_page->List(), "Centrala"); };
        vqxw::dialog_script script{
            vqxw::dialog_script::run().look(select).press(CDialogConfigSiteDevices::IDC_EDIT).press(vqxw::IDOK),
            devtest_general("BACNET", "Centrala", 0, CDialogConfigDeviceBacnet::IDD, "bacnet:2001")
                .press(vqxw::ID_WIZNEXT)
                .look([&](vqxw::dialog &d) {
                    const auto [page, list] = bacnet_page_shown(d);
                    if (list == nullptr)
                        return;
                    page->Control<QPushButton>(CDialogConfigDeviceBacnet::IDC_FILL)->click();
                    int value_row = -1;
                    for (int i = 0; i < list->GetItemCount(); i++) {
                        rows.push_back(list->GetItemText(i, 0) + "|" + list->GetItemText(i, 1) + "|" +
                                       list->GetItemText(i, 2) + "|" + std::to_string(clientwin_test::report_cell_check(*list, i, 0)));
                        if (list->GetItemText(i, 0) == "Set point")
                            value_row = i;
                    }
                    ASSERT_GE(value_row, 0);
                    CReportModel::notification n;
                    n.code = RCN_CLICK;
                    n.item = value_row;
                    n.subItem = 0;
                    n.hitFlags = RCHT_ONCHECK;
                    list->Notify(n);
                    list->SelectItem(value_row, false);
                    page->UpdateButtons();
                    page->Control<QPushButton>(CDialogConfigDeviceBacnet::IDC_EDIT)->click();
                })
                .press(vqxw::ID_WIZFINISH),
            vqxw::dialog_script::run()
                .look([](vqxw::dialog &d) {
                    EXPECT_EQ(d.Control<QLineEdit>(CDialogBacnetEdit::IDC_NAME)->text(), QStringLiteral("Set point"));
                })
                .check(CDialogBacnetEdit::IDC_READ_ONLY, false)
                .fill(CDialogBacnetEdit::IDC_DECIMALS, QStringLiteral("1"))
                .press(vqxw::IDOK)};
        EXPECT_EQ(sheet.DoModal(), vqxw::IDOK);
        devtest_expect_played(script);
        EXPECT_EQ(script.dialogs().size(), 3u);
    }
    EXPECT_TRUE(page_boxes.boxes().empty()) << (page_boxes.boxes().empty() ? "" : page_boxes.boxes()[0].text.toStdString());
    EXPECT_EQ(rows, (std::vector<std::string>{"Hall temperature|Air in the hall|1|1", "Set point|Heating set point|3|0"}));

    ASSERT_TRUE(write(config)) << server_->output();
    // The restarted engine's configuration: both objects in map order, no stale key, the
    // device's own id kept.
    ASSERT_TRUE(connect_alone());
    CSiteConfig back;
    ASSERT_TRUE(read(back));
    const cfg_node_t *node = back.FindDevice("Centrala");
    ASSERT_NE(node, nullptr);
    const struct {
        const char *key, *value;
    } keys[] = {{"id", "9"},           {"bacnet_record_count", "2"}, {"id0", "1"},          {"type0", "0"},
                {"bacnet_read_only0", "1"}, {"id1", "3"},           {"type1", "2"},         {"bacnet_read_only1", "0"},
                {"double_dec_pos1", "1"}, {"id7", "<none>"},         {"type7", "<none>"},    {"scale_a40", "<none>"},
                {"filter_value9999", "<none>"}, {"group_count", "0"}};
    for (const auto &k : keys)
        EXPECT_EQ(bacpe_value(back, node, k.key), k.value) << k.key;

    // The device object: logging of both objects every 120 s through the logging dialog.
    auto *bacnet = dynamic_cast<CDeviceBacnet *>(FindDevice(*site_, 9, false));
    ASSERT_NE(bacnet, nullptr);
    ASSERT_TRUE(vqx_test::wait_until([&] { return bacnet->GetState().code == DEVICE_STATE_OK; }));
    bacnet->LoadConfig();
    vqxw::message_box_script boxes;
    ASSERT_TRUE(bacnet->RefreshNames());
    {
        vqxw::dialog_script script{vqxw::dialog_script::run()
                                       .look([](vqxw::dialog &d) {
                                           EXPECT_EQ(d.windowTitle(), QStringLiteral("Centrala - Ustawienia"));
                                       })
                                       .check(CDialogBacnetLog::IDC_LOGGING, true)
                                       .fill(CDialogBacnetLog::IDC_PERIOD, QStringLiteral("120"))
                                       .press(CDialogBacnetLog::IDC_TICK_ALL)
                                       .press(vqxw::IDOK)};
        EXPECT_TRUE(bacnet->EditLogSettings()) << server_->output();
        ASSERT_EQ(script.dialogs().size(), 1u);
        EXPECT_EQ(script.dialogs()[0].result, vqxw::IDOK);
    }
    EXPECT_EQ(bacnet->LogPeriod(), 120u);
    CSiteConfig logged;
    ASSERT_TRUE(read(logged));
    const cfg_node_t *logged_node = logged.FindDevice("Centrala");
    ASSERT_NE(logged_node, nullptr);
    EXPECT_EQ(bacpe_value(logged, logged_node, "log_enable0"), "1");
    EXPECT_EQ(bacpe_value(logged, logged_node, "log_enable1"), "1");

    // The set point written through the value-write dialog; the peer's next reading has it.
    const bacnet_object_t *set_point = bacpe_object(*bacnet, 3, 2);
    ASSERT_NE(set_point, nullptr);
    EXPECT_FALSE(set_point->read_only);
    {
        vqxw::dialog_script script{vqxw::dialog_script::run()
                                       .fill(CDialogBacnetSave::IDC_VALUE, QStringLiteral("22,5"))
                                       .press(vqxw::IDOK)};
        EXPECT_TRUE(bacnet->AskAndWriteValue(nullptr, *set_point, QStringLiteral("20"))) << server_->output();
    }
    EXPECT_TRUE(vqx_test::wait_until([&] {
        double v = -1;
        bacnet->Lock();
        vqxc::device *d = bacnet->LibraryDevice();
        if (d != nullptr && d->record() != nullptr && d->record_size() >= sizeof(vqxc_bacnet_data_t)) {
            auto *data = static_cast<vqxc_bacnet_data_t *>(d->record());
            for (list_node_t *n = list_first(&data->values); n != nullptr;) {
                auto *item = static_cast<vqxc_bacnet_value_t *>(list_next(&data->values, &n));
                if (item->instance == 3 && item->type == 2)
                    v = item->value;
            }
        }
        bacnet->Unlock();
        return v == 22.5;
    }));
    for (const auto &b : boxes.boxes())
        ADD_FAILURE() << b.text.toStdString();
}
