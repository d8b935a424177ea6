// Storage loggers end to end: an engine with a DEPOT-LOGGER device on a "udps:" path and an
// emulated logger reporting to it (tests/peers/depot_cargo --model depot). "list" shows the
// device, command 9 decodes with the shared codec and carries the logger, an input above its
// upper threshold raises its alarm with the logger's serial as parameter, the logs are in the
// data cache under the sensor's table, and after a restart the same logs read again add nothing.
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/status.h"
#include "channels.h"
#include "common/pbuf.h"
#include "common/vqxs_packet.h"
#include "core/server.h"
#include "core/services.h"
#include "core/site.h"
#include "devices/depot_logger.h"
#include "devices/device_manager.h"
#include "devices/device_status.h"
#include "engine_home.h"
#include "logger_engine.h"
#include "peers.h"
#include "records/depot_logger_record.h"
#include "records/device_records.h"
#include "vqx_client.h"
#include "vqx_test.h"

namespace {

uint32_t depoteng_get32(const uint8_t *p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

class DepotLoggerEngine : public logger_engine::fixture {
  protected:
    void write_config() override {
        const char *rows[][3] = {
            {"site", "name", "Lab"},
            {"user/1", "login", "anna"},
            {"user/1", "rights", "s"},
            {"device/1", "type", "DEPOT-LOGGER"},
            {"device/1", "name", "Depot"},
            {"device/1", "id", "5"},
            {"device/1", "path", path_.c_str()},
        };
        engine_test::write_config(home_, rows, {"user/1"});
    }
    // Runs the emulator's logger 77 once, with logs 0 (3 records) and 5 (2 records) of input 0,
    // the same every time, and input 0 above its upper threshold.
    std::string run_logger() {
        return run_peer({"depot_cargo", "--model", "depot", "--udp",
                         "127.0.0.1:" + std::to_string(port_), "--logger", "77", "--logs",
                         "0:3,5:2", "--start", "1790000000", "--alarms", "2"});
    }
    // The device's current-data record from the site data (command 9).
    bool site_record(vqxc_depot_data_t *out) {
        const vqxc_device_model_t *row = vqxc_device_model_find("DEPOT-LOGGER");
        if (row == nullptr) return false;
        return fixture::site_record(out, row->codec, row->version);
    }
    // The newest record time stored for input 0, as the class's cache file holds it (0: none).
    uint32_t saved_newest() {
        const std::string bytes = vqx_test::read_file(home_.path(VQXS_PATH_CACHE) / "depot_logger_5.dat");
        if (bytes.size() < 2 + DEPOT_LOGGER_DATA_SIZE) return 0;
        const auto *record = reinterpret_cast<const uint8_t *>(bytes.data() + 2);
        if (depoteng_get32(record + DEPOT_D_SERIAL) != 77) return 0;
        return depoteng_get32(record + DEPOT_DEV_STORED);
    }
    // Rows of a series in the main database or another database file (-1: no such table).
    int rows_of(const std::string &series) { return fixture::rows_in(2, series); }
    int rows_in(const std::string &file, const std::string &series) {
        return fixture::rows_in(2, series, "", file);
    }
};

TEST_F(DepotLoggerEngine, LoggerReportsStoresItsLogsAndComesBackAfterARestart) {
    ASSERT_NE(device(), nullptr);
    EXPECT_EQ(listed(), "5;0;Depot;DEPOT-LOGGER;" + path_ + "\n");

    std::string output = run_logger();
    EXPECT_NE(output.find("close 77"), std::string::npos) << output;
    // The logs are stored, and acknowledged only after that (the file names the newest).
    ASSERT_TRUE(vqx_test::wait_until([&] { return saved_newest() != 0; })) << output;

    // Command 9 with the shared codec: the logger, its link state and its names.
    auto record = std::make_unique<vqxc_depot_data_t>();
    ASSERT_TRUE(vqx_test::wait_until([&] {
        *record = vqxc_depot_data_t{};
        return site_record(record.get()) && depoteng_get32(record->block + DEPOT_D_SERIAL) == 77 &&
               record->block[DEPOT_D_NAMES_READ] != 0;
    }));
    EXPECT_EQ(record->block[VQXC_DEPOT_LINK_STATE], DEPOT_DEV_LINK_COMMUNICATING);
    EXPECT_STREQ(reinterpret_cast<const char *>(record->block + DEPOT_D_TEXT), "Depot 77");
    EXPECT_STREQ(reinterpret_cast<const char *>(record->block + DEPOT_D_NAMES), "Sensor 0");
    EXPECT_EQ(record->block[DEPOT_D_KIND], 1);
    EXPECT_EQ(record->server_keeps_data, 1); // the site's automatic memory reading
    EXPECT_NE(depoteng_get32(record->block + VQXC_DEPOT_NOW), 0u);

    // Input 0 above its upper threshold: alarm 91, the serial its parameter, and its text names
    // the sensor and the input.
    ASSERT_TRUE(vqx_test::wait_until([&] { return logger_engine::event_seen(91, 77, 1); }));
    EXPECT_FALSE(logger_engine::event_seen(1, 77, 1));
    char text[128] = {};
    vqxs_device_event_text_t request{};
    request.event = 91;
    request.param = 77;
    request.state = 1;
    request.buffer = text;
    request.size = sizeof text;
    EXPECT_EQ(vqxs_device_query(device(), VQXS_QUERY_EVENT_TEXT, &request), 0);
    EXPECT_STREQ(text, "Sensor 0 - T1: próg górny");

    // Function 2: the stored logs as the image of a database file that opens.
    vqx_test::packet rep;
    ASSERT_EQ(client_->request(8, (2u << 16) | 5u, "", &rep), 0);
    ASSERT_EQ(vqxs_packet_code(rep.header.parameter), 0u);
    ASSERT_FALSE(rep.data.empty());
    const std::filesystem::path image = home_.root() / "image.fdb";
    {
        std::ofstream out(image, std::ios::binary);
        out.write(rep.data.data(), std::streamsize(rep.data.size()));
    }
    EXPECT_EQ(rows_in(image.string(), "Lab/Depot/Sensor 0/T1"), 3);
    // Nothing of the image stays behind in the data directory.
    for (const auto &entry : std::filesystem::directory_iterator(home_.path(VQXS_PATH_CACHE)))
        EXPECT_EQ(entry.path().filename().string().find("depot_image_"), std::string::npos);

    const uint32_t newest = saved_newest();
    stop();
    // Logs 0 and 5 are both input 0's; log 5's records are not newer than log 0's last.
    EXPECT_EQ(rows_of("Lab/Depot/Sensor 0/T1"), 3);

    // After a restart the record comes back from the cache file; the same logs read again (the
    // driver's catalogue starts anew) add nothing.
    start();
    output = run_logger();
    EXPECT_NE(output.find("close 77"), std::string::npos) << output;
    uint32_t polls = device()->poll_count;
    ASSERT_TRUE(vqx_test::wait_until([&] { return device()->poll_count >= polls + 3; }));
    EXPECT_EQ(saved_newest(), newest);
    stop();
    EXPECT_EQ(rows_of("Lab/Depot/Sensor 0/T1"), 3);
}

} // namespace
