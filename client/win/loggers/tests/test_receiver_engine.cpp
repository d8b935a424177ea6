// The VQA receiver class and its unit list against a vqxdnt child whose VQA device listens on a
// "udps:" loopback port, unit 31 of the mobile-app logger emulator (tests/peers/zt_logger/
// voyage) reporting twelve logs to it: the device appears with its class, its unit list fills
// from the engine's record, and the selected unit's reports come from the site cache (the info
// packs of types 23 and 24 the engine stored) with at most ten in each popup of its commands.
// The same on the engine loaded into the test program ("local_internal:").
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <QMdiArea>

#include <algorithm>
#include <cstddef>
#include <ctime>
#include <string>
#include <vector>

#include "channels.h"
#include "controls/report_ctrl.h"
#include "controls/value_cell.h"
#include "device/device_document.h"
#include "device/view_device_data.h"
#include "loggers/receiver_device.h"
#include "loggers/view_receiver_units.h"
#include "site/site.h"
#include "site/site_menu.h"
#include "site/site_documents.h"
#include "ui/doc_template.h"
#include "ui/message.h"
#include "device/tests/device_engine_fixture.h"
#include "logger_engine_fixture.h"
#include "receiver_engine_support.h"
#include "peers.h"
#include "site_engine_fixture.h"
#include "test_paths.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"

namespace {

// The logs 1 to 12, each of kind 3, as the emulator takes them.
std::string twelve_logs()
{
    std::string logs;
    for (int i = 1; i <= 12; ++i)
        logs += (i > 1 ? "," : "") + std::to_string(i) + ":3";
    return logs;
}

struct rcve_peers : receiver_engine::ports {};

class ReceiverEngine : public logger_engine_suite<ReceiverEngine, rcve_peers> {
public:
    static vqxc_test::server_options options()
    {
        return receiver_engine::options(*peers_);
    }

protected:
    ReceiverEngine() : logger_engine_suite("receiver-home-", 1200, 600, {"CViewVQAData", "CViewVGBData"})
    {
        LoggersRegisterReceiverViews(docs_, [this] { return &area_; });
    }
    // Unit 31 (of the VQA, or of the VOYAGE-LOGGER-B) reports its twelve logs once: the
    // emulator's output.
    static std::string run_unit(bool vgb = false)
    {
        return receiver_engine::run_unit(*peers_, vgb, twelve_logs());
    }
    // How many rows of the command table run the command.
    template <class Table> static std::ptrdiff_t command_rows(const Table &table, int command)
    {
        return std::count_if(table.begin(), table.end(),
                             [&](const site_command_row_t &r) { return r.command == command; });
    }
    // The device once unit 31 is listed, connected and its twelve reports stored.
    CDeviceReceiver *with_unit(int number = 5)
    {
        CDeviceReceiver *device = working<CDeviceReceiver>(number);
        if (device == nullptr)
            return nullptr;
        const auto listed = [&] {
            CDeviceReceiver::snapshot_t snap;
            if (!device->Snapshot(&snap) || snap.units.size() != 1)
                return false;
            const receiver_unit u(device->Model(), snap.units[0].data());
            return u.serial() == 31 && ReceiverUnitConnected(u, snap.state_ok);
        };
        if (!listed()) {
            const std::string output = run_unit(number != 5);
            if (!vqx_test::wait_until(listed)) {
                ADD_FAILURE() << "the unit is not listed: " << output;
                return nullptr;
            }
        }
        // The engine stores the unit's logs one by one after it lists the unit: a loaded
        // machine reads the cache before the last of them.
        if (!vqx_test::wait_until([&] { return device->ReadUnitReports(31).size() >= 12; }))
            ADD_FAILURE() << "the unit's twelve reports are not stored";
        return device;
    }
};

} // namespace

TEST_F(ReceiverEngine, UnitListFillsAndTheReportsComeFromTheCache)
{
    CSite *site = connect();
    ASSERT_TRUE(site->IsConnected());
    EXPECT_NE(dynamic_cast<CDeviceVQA *>(FindDevice(*site, 5, false)), nullptr);
    CDeviceReceiver *device = with_unit();
    ASSERT_NE(device, nullptr);

    device->ExecuteCommand(VQA_CMD_DATA, 0, 0);
    auto *view = opened<CViewVQAData>("CViewVQAData");
    ASSERT_NE(view, nullptr);
    CReportCtrl &list = *view->List();
    ASSERT_EQ(list.GetItemCount(), 1);
    EXPECT_EQ(list.GetItemData(0), 31);
    EXPECT_EQ(list.GetItemText(0, 0), "VQ 31");
    EXPECT_NE(list.GetItemText(0, 2).find("poprz."), std::string::npos) << list.GetItemText(0, 2);
    EXPECT_EQ(device->GetSelectedUnit(), 31u);
    EXPECT_EQ(view->SelectedDisplay()->State().Text(), "Wybrane urządzenie: VQ 31 (nr 31)");

    // The selected unit's reports from the cache: twelve stored, ten in each popup.
    const std::vector<receiver_report_t> reports = device->ReadUnitReports(31);
    EXPECT_EQ(reports.size(), 12u);
    device->BuildCommandTable(true, true);
    const auto table = device->CommandTable();
    const auto count = [&](int command) { return command_rows(*table, command); };
    EXPECT_EQ(count(RECEIVER_CMD_REPORT_DATA), 10);
    EXPECT_EQ(count(RECEIVER_CMD_REPORT_PDF), 10);
    EXPECT_EQ(count(VQA_CMD_REPORTS_POPUP), 1);
    // The items are captioned by their reports' entries: the start, then the texts.
    const auto item = std::find_if(table->begin(), table->end(), [](const site_command_row_t &r) {
        return r.command == RECEIVER_CMD_REPORT_DATA;
    });
    ASSERT_NE(item, table->end());
    const QString caption = device->GetCommandCaption(item->command, item->argument);
    EXPECT_TRUE(caption.contains(QStringLiteral("Urządzenie: VQ 31"))) << caption.toStdString();
    EXPECT_EQ(caption, reports[0].caption);
    // The site's menus took the table again: the report items with their captions.
    {
        CSiteMenu *menu = site->Menu();
        std::lock_guard<std::recursive_mutex> hold(menu->MenuLock());
        int items = 0;
        for (const auto &entry : menu->Devices()) {
            if (entry->device.get() != device)
                continue;
            for (int id : entry->ids) {
                const CSiteMapItem *record = menu->FindMenuItem(id);
                if (record != nullptr && record->command == RECEIVER_CMD_REPORT_DATA) {
                    ++items;
                    EXPECT_EQ(record->caption, reports[size_t(items - 1)].caption);
                }
            }
        }
        EXPECT_EQ(items, 10);
    }
    // Another serial's packs are not this unit's.
    EXPECT_TRUE(device->ReadUnitReports(3).empty());
}

// The VOYAGE-LOGGER-B: its unit list with the probe numbers in the values, its reports from the
// cache, ten in each of its own popups.
TEST_F(ReceiverEngine, VgbUnitListAndReports)
{
    CSite *site = connect();
    ASSERT_TRUE(site->IsConnected());
    EXPECT_NE(dynamic_cast<CDeviceVGB *>(FindDevice(*site, 6, false)), nullptr);
    CDeviceReceiver *device = with_unit(6);
    ASSERT_NE(device, nullptr);
    device->ExecuteCommand(VGB_CMD_DATA, 0, 0);
    auto *view = opened<CViewVGBData>("CViewVGBData");
    ASSERT_NE(view, nullptr);
    CReportCtrl &list = *view->List();
    ASSERT_EQ(list.GetItemCount(), 1);
    EXPECT_EQ(list.GetItemData(0), 31);
    EXPECT_EQ(list.GetItemText(0, 1).rfind("1: T: ", 0), 0u) << list.GetItemText(0, 1);
    EXPECT_EQ(device->ReadUnitReports(31).size(), 12u);
    device->BuildCommandTable(true, true);
    const auto table = device->CommandTable();
    const auto count = [&](int command) { return command_rows(*table, command); };
    EXPECT_EQ(count(RECEIVER_CMD_REPORT_DATA), 10);
    EXPECT_EQ(count(VGB_CMD_REPORTS_POPUP), 1);
    EXPECT_EQ(count(VGB_CMD_PDF_POPUP), 1);
}

namespace {

// The VQA receiver on the engine loaded into this process, unit 31 reporting to its port.
class ReceiverEngineInProcess : public logger_engine_in_process<ReceiverEngineInProcess, rcve_peers> {
public:
    static vqxc_test::server_options options(const rcve_peers *peers)
    {
        return logger_engine_options({{"VQA", "Odbiornik", "udps:127.0.0.1/" + std::to_string(peers->vqa)}});
    }

protected:
    ReceiverEngineInProcess() : logger_engine_in_process("receiver-inproc-", 1200, 600, {"CViewVQAData"})
    {
        LoggersRegisterReceiverViews(windows_.docs_, [this] { return &windows_.area_; });
    }
};

} // namespace

TEST_F(ReceiverEngineInProcess, UnitListFillsAndTheReportsComeFromTheCache)
{
    CSite *site = connect();
    ASSERT_TRUE(site->IsConnected());
    auto *device = working<CDeviceVQA>(5);
    ASSERT_NE(device, nullptr);
    const std::string output = receiver_engine::run_unit(*peers_, false, twelve_logs());
    ASSERT_TRUE(vqx_test::wait_until([&] {
        CDeviceReceiver::snapshot_t snap;
        if (!device->Snapshot(&snap) || snap.units.size() != 1)
            return false;
        const receiver_unit u(device->Model(), snap.units[0].data());
        return u.serial() == 31 && ReceiverUnitConnected(u, snap.state_ok);
    })) << output;

    device->ExecuteCommand(VQA_CMD_DATA, 0, 0);
    auto *view = windows_.opened<CViewVQAData>("CViewVQAData");
    ASSERT_NE(view, nullptr);
    CReportCtrl &list = *view->List();
    ASSERT_EQ(list.GetItemCount(), 1);
    EXPECT_EQ(list.GetItemText(0, 0), "VQ 31");
    EXPECT_EQ(device->GetSelectedUnit(), 31u);
    // The reports of the selected unit from the site cache of the engine in this process.
    EXPECT_EQ(device->ReadUnitReports(31).size(), 12u);
}
