// The DEPOT-LOGGER and CARGO-LOGGER classes against a vqxdnt child with one device of each on
// "udps:" loopback ports, the storage and shipment logger emulator (tests/peers/zt_logger,
// depot_cargo) reporting to them: each device appears with its class, the DEPOT-LOGGER's data
// view fills from the engine's record, the CARGO-LOGGER lists its terminal and its shipments
// view opens.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <QLineEdit>
#include <QMdiArea>

#include <string>
#include <vector>

#include "channels.h"
#include "controls/report_ctrl.h"
#include "controls/value_cell.h"
#include "device/device_document.h"
#include "device/view_device_data.h"
#include "loggers/cargo_logger_device.h"
#include "loggers/depot_logger_device.h"
#include "loggers/view_cargo_shipments.h"
#include "loggers/view_depot_logger_data.h"
#include "site/site.h"
#include "site/site_documents.h"
#include "ui/doc_template.h"
#include "ui/message.h"
#include "device/tests/device_engine_fixture.h"
#include "depot_cargo_engine_support.h"
#include "logger_engine_fixture.h"
#include "peers.h"
#include "site_engine_fixture.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"

namespace {

struct sse_peers : depot_cargo_engine::ports {};

class StorageShipmentEngine : public logger_engine_suite<StorageShipmentEngine, sse_peers> {
public:
    static vqxc_test::server_options options()
    {
        return depot_cargo_engine::options(*peers_);
    }

protected:
    StorageShipmentEngine()
        : logger_engine_suite("storage-home-", 1100, 600,
                              {"CViewDepotLoggerData", "CViewCargoLoggerData"})
    {
        LoggersRegisterDepotViews(docs_, [this] { return &area_; });
        LoggersRegisterCargoViews(docs_, [this] { return &area_; });
    }
};

} // namespace

TEST_F(StorageShipmentEngine, DevicesAppearAndTheirViewsFill)
{
    CSite *site = connect();
    ASSERT_TRUE(site->IsConnected());
    EXPECT_NE(dynamic_cast<CDeviceDepotLogger *>(FindDevice(*site, 5, false)), nullptr);
    EXPECT_NE(dynamic_cast<CDeviceCargoLogger *>(FindDevice(*site, 6, false)), nullptr);

    // The storage logger reports: its record names it, its sensor's line shows.
    CDeviceDepotLogger *depot = working<CDeviceDepotLogger>(5);
    ASSERT_NE(depot, nullptr);
    const std::string output = depot_cargo_engine::run_logger("depot", peers_->depot, "61");
    const auto reported = [&] {
        vqxc_depot_data_t r;
        return depot->CopyRecord(&r) && DepotSerial(r) == 61 && DepotSensorShown(r, 0);
    };
    ASSERT_TRUE(vqx_test::wait_until(reported)) << output;
    depot->ExecuteCommand(DEPOT_CMD_DATA, 0, 0);
    auto *data = opened<CViewDepotLoggerData>("CViewDepotLoggerData");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->NameEdit()->text().toStdString(), "Depot 61");
    EXPECT_FALSE(data->ValueCell(0)->isHidden());
    EXPECT_NE(data->ValueCell(0)->State().Text().find("T1: "), std::string::npos)
        << data->ValueCell(0)->State().Text();
    EXPECT_TRUE(data->LabelCell(1)->isHidden());
    // The alarm table lists the enabled inputs' thresholds under the logger's serial.
    const device_alarm_entry_t *alarms = depot->GetAlarmTable();
    ASSERT_NE(alarms, nullptr);
    EXPECT_EQ(alarms[0].id, DEPOT_ALARM_LOW);
    EXPECT_EQ(alarms[0].param, 61);

    // The shipment terminal reports: it is listed by its serial; the shipments view opens.
    CDeviceCargoLogger *cargo = working<CDeviceCargoLogger>(6);
    ASSERT_NE(cargo, nullptr);
    const std::string cargo_output = depot_cargo_engine::run_logger("cargo", peers_->cargo, "71");
    cargo_terminal_t terminal;
    ASSERT_TRUE(vqx_test::wait_until([&] { return cargo->FindTerminal(71, &terminal); }))
        << cargo_output;
    EXPECT_FALSE(cargo->GetTerminalName(&terminal, 71).isEmpty());
    EXPECT_EQ(cargo->FindFirstTerminal(), 71u);
    cargo->ExecuteCommand(CARGO_CMD_SHIPMENTS, 0, 0);
    auto *shipments = opened<CViewCargoLoggerData>("CViewCargoLoggerData");
    ASSERT_NE(shipments, nullptr);
    EXPECT_EQ(shipments->List()->GetColumnCount(), 6);
}
