// Shipment terminals end to end: an engine with a CARGO-LOGGER device on a "udps:" path, two
// emulated terminals reporting to it (tests/peers/depot_cargo --model cargo). "list" shows the
// device, the current-data record decoded with the shared codec lists both terminals, each
// terminal's shipment is an info pack with its keys in the device's table and its reports are
// in the inputs' series; the terminals are in the class's cache file with where their downloads
// stood, and a terminal that asks gets the comments of its comment table and the device's
// settings; after a restart the terminals come back from the cache file and nothing is read
// twice.
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/status.h"
#include "channels.h"
#include "common/byteorder.h"
#include "common/pbuf.h"
#include "common/vqxs_packet.h"
#include "core/server.h"
#include "core/services.h"
#include "core/site.h"
#include "devices/cargo_logger.h"
#include "devices/device_manager.h"
#include "devices/device_status.h"
#include "engine_home.h"
#include "engine_site.h"
#include "logger_engine.h"
#include "peers.h"
#include "records/receiver_record.h"
#include "vqx_client.h"
#include "vqx_test.h"
#include "ztdp/cargo_logger.h"

namespace {

std::string cargoeng_hex(const std::string &text) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : text) out += digits[c >> 4], out += digits[c & 15];
    return out;
}

class CargoLoggerEngine : public logger_engine::fixture {
  protected:
    void write_config() override {
        const char *rows[][3] = {
            {"site", "name", "Lab"},
            {"user/1", "login", "anna"},
            {"user/1", "rights", "s"},
            {"device/1", "type", "CARGO-LOGGER"},
            {"device/1", "name", "Cargo"},
            {"device/1", "id", "5"},
            {"device/1", "path", path_.c_str()},
            {"device/1", "input1_alarm_lo", "-50"},
            {"device/1", "input1_alarm_hi", "100"},
            {"device/1", "input2_alarm_lo", "300"},
            {"device/1", "input2_alarm_hi", "900"},
        };
        engine_test::write_config(home_, rows, {"user/1"});
    }
    std::string run_terminals(std::vector<std::string> extra) {
        std::vector<std::string> argv = {"depot_cargo", "--model", "cargo", "--udp",
                                         "127.0.0.1:" + std::to_string(port_), "--awake", "1.5"};
        argv.insert(argv.end(), extra.begin(), extra.end());
        return run_peer(argv);
    }
    // The terminals of the current-data record (command 9, decoded with the shared codec).
    std::vector<std::vector<uint8_t>> site_units(uint32_t *pack_revision = nullptr) {
        std::vector<std::vector<uint8_t>> units;
        vqxc_receiver_data_t data{};
        list_init(&data.units, true);
        if (site_record(&data, vqxc_cargo_data_serialize)) {
            list_node_t *node = list_first(&data.units);
            while (node != nullptr) {
                auto *u = static_cast<const uint8_t *>(list_next(&data.units, &node));
                units.emplace_back(u, u + VQXC_CARGO_UNIT_SIZE);
            }
            EXPECT_NE(data.server_keeps_data, 0);
            if (pack_revision != nullptr) *pack_revision = data.pack_revision;
        }
        vqxc_receiver_data_free(&data);
        return units;
    }
    // The terminals of the class's cache file with the start of the log last stored.
    std::vector<std::pair<uint32_t, int32_t>> saved_terminals() {
        const std::string bytes = vqx_test::read_file(home_.path(VQXS_PATH_CACHE) / "cargo_logger_5.dat");
        std::vector<std::pair<uint32_t, int32_t>> found;
        if (bytes.size() < 2 || (bytes.size() - 2) % sizeof(cargo_logger_data_t) != 0)
            return found;
        for (size_t at = 2; at < bytes.size(); at += sizeof(cargo_logger_data_t)) {
            cargo_logger_data_t d;
            std::memcpy(static_cast<void *>(&d), bytes.data() + at, sizeof d);
            cargo_logger_position_t pos{};
            uint8_t hidden = 0;
            cargo_logger_position_get(d.model_block, &pos, &hidden);
            found.emplace_back(d.serial, pos.start);
        }
        return found;
    }
    // A device function with a terminal's serial (command 8): its answer's code and data.
    uint32_t function(uint32_t code, uint32_t serial, std::string *reply) {
        vqxc_cargo_terminal_t terminal{serial};
        return fixture::function(client_.get(), code, vqxc_cargo_terminal_serialize, &terminal,
                                 reply);
    }
    int rows_of(int type, const std::string &name, const std::string &file = "") {
        return rows_in(type, name, "", file);
    }
};

TEST_F(CargoLoggerEngine, ShipmentsAreStoredAsPacksAndTerminalsGetTheirCommentsAndSettings) {
    EXPECT_EQ(listed(), "5;0;Cargo;CARGO-LOGGER;" + path_ + "\n");

    std::string output = run_terminals({"--logger", "31", "--logger", "32"});
    EXPECT_NE(output.find("close 31"), std::string::npos) << output;
    EXPECT_NE(output.find("close 32"), std::string::npos) << output;
    // Both terminals saved with their downloads stored.
    ASSERT_TRUE(vqx_test::wait_until([&] {
        auto saved = saved_terminals();
        return saved.size() == 2 && saved[0].second != 0 && saved[1].second != 0;
    })) << output;
    // The record of the poll that saved them may still be on its way.
    uint32_t packs = 0;
    std::vector<std::vector<uint8_t>> units;
    ASSERT_TRUE(vqx_test::wait_until([&] {
        units = site_units(&packs);
        return units.size() == 2;
    }));
    EXPECT_EQ(vqx::get_le32(units[0].data() + VQXC_CARGO_U_SERIAL), 31u);
    EXPECT_EQ(vqx::get_le32(units[1].data() + VQXC_CARGO_U_SERIAL), 32u);
    EXPECT_EQ(units[0][VQXC_CARGO_U_FIRMWARE], 1);
    EXPECT_NE(vqx::get_le32(units[0].data() + VQXC_CARGO_U_LAST_CONTACT), 0u);
    EXPECT_NE(packs, 0u);
    // The terminals' humidity reports (50..54) lie below their log's low limit (300): alarm 3
    // of each, its serial the parameter; the temperatures lie inside theirs.
    ASSERT_TRUE(vqx_test::wait_until([&] { return logger_engine::event_seen(3, 32, 1); }));
    EXPECT_TRUE(logger_engine::event_seen(3, 31, 1));
    EXPECT_FALSE(logger_engine::event_seen(2, 31, 1));

    // Terminal 31 asks: the comment downloaded from it comes back from its comment table, the
    // settings from the device's keys (types 1 and 2, limits little-endian).
    output = run_terminals({"--logger", "31", "--ask"});
    EXPECT_NE(output.find("answer 31 134 01"), std::string::npos) << output;
    EXPECT_NE(output.find(cargoeng_hex("Loaded")), std::string::npos) << output;
    EXPECT_NE(output.find("answer 31 135 0102ceff64002c018403"), std::string::npos) << output;

    // Function 2: terminal 31's recorded data as a database image that opens, its temporary
    // file and folder gone; function 6: the terminal is shown removed.
    std::string reply;
    ASSERT_EQ(function(CARGO_DEV_READ_MEMORY, 31, &reply), 0u);
    ASSERT_GT(reply.size(), 4u);
    const auto image = home_.root() / "image31.fdb";
    {
        std::ofstream file(image, std::ios::binary);
        file.write(reply.data() + 4, std::streamsize(reply.size() - 4));
    }
    EXPECT_EQ(rows_of(2, "Lab/Cargo/31/T", image.string()), 5);
    EXPECT_EQ(rows_of(2, "Lab/Cargo/32/T", image.string()), -1);
    EXPECT_EQ(rows_of(23, "Lab/Cargo", image.string()), 2);
    for (const auto &entry : std::filesystem::directory_iterator(home_.path(VQXS_PATH_CACHE)))
        EXPECT_EQ(entry.path().filename().string().rfind("cargo_image_", 0), std::string::npos)
            << entry.path();
    ASSERT_EQ(function(CARGO_DEV_REMOVE, 32, nullptr), 0u);
    ASSERT_TRUE(vqx_test::wait_until([&] {
        auto u = site_units();
        return u.size() == 2 && u[1][VQXC_CARGO_U_HIDDEN] == 1 && u[0][VQXC_CARGO_U_HIDDEN] == 0;
    }));

    // Terminal 31's temperature variable holds its newest stored report.
    int32_t t31 = 0;
    ASSERT_TRUE(vqx_test::wait_until([&] { return engine_test::var_value(*srv_, "Cargo/31/T", &t31); }));

    stop();
    // One shipment per terminal, ten keys each, five reports per input.
    EXPECT_EQ(rows_of(23, "Lab/Cargo"), 2);
    EXPECT_EQ(rows_of(24, "Lab/Cargo"), 20);
    EXPECT_EQ(rows_of(2, "Lab/Cargo/31/T"), 5);
    EXPECT_EQ(rows_of(2, "Lab/Cargo/32/RH"), 5);
    EXPECT_EQ(rows_of(17, "Lab/Cargo/31/komentarz"), 1);
    int packs_table = table_id(24, "Lab/Cargo");
    ASSERT_GE(packs_table, 0);
    std::string keys = isql("SELECT '<' || TRIM(key_col) || '=' || TRIM(data_col) || '>' FROM table" +
                            std::to_string(packs_table) + ";");
    for (const char *entry : {"<device_id=31>", "<device_id=32>", "<cargo_name=Fish>",
                              "<dev_sn=31>", "<input_type=1,2>", "<interval=60>"})
        EXPECT_NE(keys.find(entry), std::string::npos) << entry << "\n" << keys;

    // After a restart the terminals are listed from the cache file before they report, and a
    // terminal whose logs did not change since its last download is not read again.
    start();
    ASSERT_TRUE(vqx_test::wait_until([&] { return site_units().size() == 2; }));
    // Its variable is back with that report before the terminal reports again.
    int32_t kept = 0;
    ASSERT_TRUE(vqx_test::wait_until([&] { return engine_test::var_value(*srv_, "Cargo/31/T", &kept); }));
    EXPECT_EQ(kept, t31);
    output = run_terminals({"--logger", "31"});
    EXPECT_NE(output.find("close 31"), std::string::npos) << output;
    EXPECT_EQ(output.find("rx 31 129"), std::string::npos) << output; // no metadata asked
    // A terminal new to the device comes first in its list: its inputs get variables of their
    // own, and the others' keep their values.
    output = run_terminals({"--logger", "30"});
    EXPECT_NE(output.find("close 30"), std::string::npos) << output;
    int32_t t30 = 0;
    ASSERT_TRUE(vqx_test::wait_until([&] { return engine_test::var_value(*srv_, "Cargo/30/T", &t30); }));
    ASSERT_TRUE(engine_test::var_value(*srv_, "Cargo/31/T", &kept));
    EXPECT_EQ(kept, t31);
    stop();
    EXPECT_EQ(rows_of(2, "Lab/Cargo/31/T"), 5);
    EXPECT_EQ(rows_of(2, "Lab/Cargo/30/T"), 5);
    EXPECT_EQ(rows_of(23, "Lab/Cargo"), 3);
}

} // namespace
