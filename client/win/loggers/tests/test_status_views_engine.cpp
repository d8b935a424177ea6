// The receivers' status trees and the VOYAGE-LOGGER-B unit window against a vqxdnt child whose
// VQA and VOYAGE-LOGGER-B devices listen on "udps:" loopback ports, unit 31 of the mobile-app
// logger emulator (tests/peers/zt_logger/voyage) reporting to each: the devices' commands open
// the views through the site's templates, the tree holds the unit's group with its values from
// the engine's record, and the unit window opens once per unit.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <QMdiArea>

#include <ctime>
#include <string>
#include <vector>

#include "channels.h"
#include "controls/report_ctrl.h"
#include "controls/value_cell.h"
#include "device/device_document.h"
#include "loggers/loggers_string_ids.h"
#include "loggers/receiver_device.h"
#include "loggers/view_receiver_status.h"
#include "loggers/view_vgb_single.h"
#include "site/site.h"
#include "ui/doc_template.h"
#include "ui/strings.h"
#include "device/tests/device_engine_fixture.h"
#include "logger_engine_fixture.h"
#include "receiver_engine_support.h"
#include "peers.h"
#include "site_engine_fixture.h"
#include "status_tree_test_support.h"
#include "test_paths.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"

namespace {

// Runs the receivers' views against a live engine and an emulated unit that reports over loopback.
// The fixture registers the view templates, and with_unit waits until a device's snapshot lists
// unit 31. The test then opens the views through device commands, as a user would, and reads their
// rows and cells. The order matters: connect first, then wait for the unit, and only then send
// commands.
struct svte_peers : receiver_engine::ports {};

// Both tree views and the unit window are named here by class, since the test later finds each
// opened view by that name.
class StatusViewsEngine : public logger_engine_suite<StatusViewsEngine, svte_peers> {
public:
    static vqxc_test::server_options options()
    {
        // Dereferences the shared ports, so they must exist before the options are asked for.
        return receiver_engine::options(*peers_);
    }

protected:
    StatusViewsEngine()
        : logger_engine_suite("status-views-home-", 1000, 700,
                              {"CViewVQAStatus", "CViewVGBStatus", "CViewVGBSingleData"})
    {
        // The area is handed over as a callable that captures the fixture, so it is looked up when
        // called and must not be called after the fixture is gone.
        LoggersRegisterReceiverStatusViews(docs_, [this] { return &area_; });
        LoggersRegisterVgbSingleView(docs_, [this] { return &area_; });
    }
    // The device (5 VQA, 6 VOYAGE-LOGGER-B) once unit 31 has reported to it and is listed.
    CDeviceReceiver *with_unit(int number)
    {
        CDeviceReceiver *device = working<CDeviceReceiver>(number);
        if (device == nullptr)
            return nullptr;
        // True once the snapshot holds exactly one unit, with serial 31, data and a live
        // connection. The size test also keeps units[0] from being read on an empty list.
        const auto listed = [&] {
            CDeviceReceiver::snapshot_t snap;
            if (!device->Snapshot(&snap) || snap.units.size() != 1)
                return false;
            const receiver_unit u(device->Model(), snap.units[0].data());
            return u.serial() == 31 && u.has_data() && ReceiverUnitConnected(u, snap.state_ok);
        };
        // The emulator runs only if the unit is not there yet. The test asks for device 6 twice,
        // and the second call returns at once if the unit is still listed.
        if (!listed()) {
            // The second argument is false for device 5 and true for device 6, which picks the
            // kind of unit to emulate.
            const std::string output = receiver_engine::run_unit(*peers_, number != 5, "1:3");
            if (!vqx_test::wait_until(listed)) {
                // A fatal assertion cannot be used in a function that returns a value, so the
                // failure is recorded with the emulator's output and callers must check for null.
                ADD_FAILURE() << "the unit is not listed: " << output;
                return nullptr;
            }
        }
        return device;
    }
};

} // namespace

TEST_F(StatusViewsEngine, StatusTreesAndTheUnitWindowShowTheEnginesUnit)
{
    CSite *site = connect();
    ASSERT_TRUE(site->IsConnected());
    for (int number : {5, 6}) {
        SCOPED_TRACE(number);
        CDeviceReceiver *device = with_unit(number);
        ASSERT_NE(device, nullptr);
        // Stopped only after with_unit has seen the unit in the snapshot.
        device->StopWorker();
        const bool vgb = number == 6;
        device->ExecuteCommand(vgb ? VGB_CMD_STATUS : VQA_CMD_STATUS, 0, 0);
        auto *tree = opened<CViewReceiverStatus>(vgb ? "CViewVGBStatus" : "CViewVQAStatus");
        ASSERT_NE(tree, nullptr);
        ASSERT_TRUE(tree->TreeBuilt());
        CDataReportCtrl *rc = tree->Report();
        report_tree_node *group = tree->FindGroup(31);
        ASSERT_NE(group, nullptr);
        const unsigned info = vgb ? vqxw::IDS_VGBST_INFO : vqxw::IDS_VQAST_INFO;
        const unsigned advanced = vgb ? vqxw::IDS_VGBST_ADVANCED : vqxw::IDS_VQAST_ADVANCED;
        const unsigned serial = vgb ? vqxw::IDS_VGBST_SERIAL : vqxw::IDS_VQAST_SERIAL;
        // Walks down from the unit's group, level by level: advanced, info, serial. The labels
        // come from the string table, so no text is fixed here.
        report_tree_node *row = status_tree_test::path(
            rc, {vqxw::load_string(advanced), vqxw::load_string(info), vqxw::load_string(serial)}, group);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(rc->Value(row).toStdString(), "31");
        report_tree_node *time = status_tree_test::child(
            rc, group, vqxw::load_string(vgb ? vqxw::IDS_VGBST_TIME : vqxw::IDS_VQAST_TIME));
        ASSERT_NE(time, nullptr);
        EXPECT_FALSE(rc->Value(time).isEmpty());
    }

    // The unit window of unit 31: once, however often it is asked for.
    CDeviceReceiver *vgb = with_unit(6);
    ASSERT_NE(vgb, nullptr);
    // The command carries no serial; the unit is chosen beforehand by this selection, and Unit()
    // below confirms 31.
    vgb->SelectUnit(31, false);
    // The first command returns 1 and opens the window; the repeat returns 0 and must add none.
    EXPECT_EQ(vgb->ExecuteCommand(VGB_CMD_SINGLE, 0, 0), 1);
    EXPECT_EQ(vgb->ExecuteCommand(VGB_CMD_SINGLE, 0, 0), 0);
    vqxw::doc_template *tpl = docs_.find_template(QStringLiteral("CViewVGBSingleData"));
    ASSERT_NE(tpl, nullptr);
    // Views are summed over all documents of the template, so a duplicate is caught whether it
    // came as a new document or as a second view of the same one.
    size_t windows = 0;
    for (vqxw::document *doc : tpl->documents())
        windows += doc->views().size();
    EXPECT_EQ(windows, 1u);
    auto *single = opened<CViewVGBSingleData>("CViewVGBSingleData");
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->Unit(), 31u);
    // The trailing space belongs to the cell's text.
    EXPECT_EQ(single->Cell(CViewVGBSingleData::kSerial)->State().Text(), "31 ");
    EXPECT_GE(single->Table()->GetItemCount(), 1);
    // No contact alarm is expected, as with_unit accepted the unit only while connected.
    EXPECT_FALSE(single->Cell(CViewVGBSingleData::kContact)->State().Alarm());
}
