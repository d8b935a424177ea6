// The DEPOT-LOGGER status tree and the CARGO-LOGGER terminals list against a vqxdnt child with
// one device of each on "udps:" loopback ports, the storage and shipment logger emulator
// (tests/peers/zt_logger, depot_cargo) reporting to them: the devices' commands open the views
// through the site's templates and they show the engine's record.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <QMdiArea>

#include <string>
#include <vector>

#include "channels.h"
#include "controls/report_ctrl.h"
#include "device/device_document.h"
#include "loggers/cargo_logger_device.h"
#include "loggers/depot_logger_device.h"
#include "loggers/loggers_string_ids.h"
#include "loggers/view_cargo_terminals.h"
#include "loggers/view_depot_logger_status.h"
#include "site/site.h"
#include "ui/doc_template.h"
#include "ui/strings.h"
#include "device/tests/device_engine_fixture.h"
#include "depot_cargo_engine_support.h"
#include "logger_engine_fixture.h"
#include "peers.h"
#include "site_engine_fixture.h"
#include "status_tree_test_support.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"

namespace {

// Gives this suite its own ports type. The ports in it are shared by both sides: options() passes
// them to the server child and the test passes the same ones to the logger emulator.
struct sste_peers : depot_cargo_engine::ports {};

class StorageStatusEngine : public logger_engine_suite<StorageStatusEngine, sste_peers> {
public:
    static vqxc_test::server_options options()
    {
        // options() is static, so the ports it dereferences belong to the suite and not to one
        // test. They must exist before the options are asked for.
        return depot_cargo_engine::options(*peers_);
    }

protected:
    StorageStatusEngine()
        : logger_engine_suite("storage-status-home-", 1000, 700,
                              {"CViewDepotLoggerStatus", "CViewCargoLoggerPL"})
    {
        // The lambda looks up the area only when it is called, but it captures this, so the
        // fixture must outlive the registered templates. Both views have to be registered before a
        // device command can open them.
        LoggersRegisterDepotStatusView(docs_, [this] { return &area_; });
        LoggersRegisterCargoTerminalsView(docs_, [this] { return &area_; });
    }
};

} // namespace

TEST_F(StorageStatusEngine, StatusTreeAndTerminalsShowTheEnginesRecord)
{
    CSite *site = connect();
    ASSERT_TRUE(site->IsConnected());
    CDeviceDepotLogger *depot = working<CDeviceDepotLogger>(5);
    ASSERT_NE(depot, nullptr);
    const std::string output = depot_cargo_engine::run_logger("depot", peers_->depot, "61");
    // Each attempt copies the record anew, and the order of the conditions matters: r is read only
    // after the copy succeeded. The serial must equal the "61" given to the emulator, so an
    // earlier record without it does not end the wait. The emulator's output is printed only when
    // the wait fails.
    ASSERT_TRUE(vqx_test::wait_until([&] {
        vqxc_depot_data_t r;
        return depot->CopyRecord(&r) && DepotSerial(r) == 61 && DepotSensorShown(r, 0);
    })) << output;
    // The command comes after the record has arrived, so the tree is expected to be built as soon
    // as the view is open.
    depot->ExecuteCommand(DEPOT_CMD_STATUS, 0, 0);
    auto *tree = opened<CViewDepotLoggerStatus>("CViewDepotLoggerStatus");
    ASSERT_NE(tree, nullptr);
    ASSERT_TRUE(tree->TreeBuilt());
    CDataReportCtrl *rc = tree->Report();
    // The captions come from the string table, so the lookup follows the program's own texts.
    report_tree_node *serial = status_tree_test::path(
        rc, {vqxw::load_string(vqxw::IDS_DEPOTST_ADVANCED), vqxw::load_string(vqxw::IDS_DEPOTST_INFO),
             vqxw::load_string(vqxw::IDS_DEPOTST_SERIAL)});
    ASSERT_NE(serial, nullptr);
    EXPECT_EQ(rc->Value(serial).toStdString(), "61");
    // The first enabled input's row follows the name row, with its value.
    report_tree_node *name = status_tree_test::child(rc, nullptr, vqxw::load_string(vqxw::IDS_DEPOTST_NAME));
    ASSERT_NE(name, nullptr);
    ASSERT_NE(name->nextSibling, nullptr);
    EXPECT_FALSE(rc->Value(name->nextSibling).isEmpty()) << rc->Name(name->nextSibling).toStdString();

    CDeviceCargoLogger *cargo = working<CDeviceCargoLogger>(6);
    ASSERT_NE(cargo, nullptr);
    const std::string cargo_output = depot_cargo_engine::run_logger("cargo", peers_->cargo, "71");
    cargo_terminal_t terminal;
    // FindTerminal fills terminal, which is used below to work out the expected name, so the wait
    // has to succeed first.
    ASSERT_TRUE(vqx_test::wait_until([&] { return cargo->FindTerminal(71, &terminal); }))
        << cargo_output;
    cargo->ExecuteCommand(CARGO_CMD_TERMINALS, 0, 0);
    auto *terminals = opened<CViewCargoLoggerPL>("CViewCargoLoggerPL");
    ASSERT_NE(terminals, nullptr);
    CReportCtrl &list = *terminals->List();
    // The count is asserted before row 0 is read.
    ASSERT_EQ(list.GetItemCount(), 1);
    EXPECT_EQ(list.GetItemData(0), 71);
    EXPECT_EQ(list.GetItemText(0, 0), cargo->GetTerminalName(&terminal, 71).toStdString());
    // The test selects no row itself: the view took the single row and passed its serial on to the
    // device.
    EXPECT_EQ(cargo->GetSelectedTerminal(), 71u);
    EXPECT_NE(terminals->StatusText().toStdString().find("(nr 71)"), std::string::npos);
}
