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
#include <mutex>
#include <regex>
#include <tuple>
#include <string>
#include <vector>

#include "channels.h"
#include "common/byteorder.h"
#include "common/pbuf.h"
#include "common/vqxs_packet.h"
#include "core/server.h"
#include "core/services.h"
#include "core/site.h"
#include "core/status.h"
#include "db/fdb/fdb.h"
#include "devices/cargo_logger.h"
#include "devices/device_manager.h"
#include "devices/device_status.h"
#include "engine_home.h"
#include "isql.h"
#include "peers.h"
#include "records/receiver_record.h"
#include "vqx_client.h"
#include "vqx_test.h"
#include "ztdp/cargo_logger.h"

namespace {

std::mutex cargoeng_events_lock;
std::vector<std::tuple<int32_t, int32_t, int32_t>> cargoeng_events;

int cargoeng_sink(vqxs_device_t *device, int32_t event, int32_t param, int32_t state) {
    {
        std::lock_guard<std::mutex> lock(cargoeng_events_lock);
        cargoeng_events.emplace_back(event, param, state);
    }
    return vqxs_alarm_device_event(device, event, param, state);
}

bool cargoeng_event_seen(int32_t event, int32_t param, int32_t state) {
    std::lock_guard<std::mutex> lock(cargoeng_events_lock);
    for (const auto &e : cargoeng_events)
        if (e == std::make_tuple(event, param, state)) return true;
    return false;
}

std::vector<std::string> cargoeng_matches(const std::string &text, const std::string &pattern) {
    std::vector<std::string> found;
    std::regex re(pattern);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator();
         ++it)
        found.push_back((*it)[1].str());
    return found;
}

std::string cargoeng_hex(const std::string &text) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : text) out += digits[c >> 4], out += digits[c & 15];
    return out;
}

class CargoLoggerEngine : public ::testing::Test {
  protected:
    void SetUp() override {
        port_ = vqx_test::free_loopback_port(SOCK_DGRAM);
        ASSERT_NE(port_, 0);
        path_ = "udps:127.0.0.1/" + std::to_string(port_);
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
        start();
    }
    void TearDown() override {
        stop();
        vqxs_device_set_event_sink(nullptr);
    }
    void start() {
        srv_ = std::make_unique<vqxs::main>();
        ports_ = engine_test::open_service(*srv_, home_);
        ASSERT_FALSE(ports_.empty());
        vqxs_device_set_event_sink(cargoeng_sink);
        client_ = engine_test::logged_in(ports_[0], "anna");
    }
    void stop() {
        client_.reset();
        if (srv_) srv_->close(nullptr);
        srv_.reset();
    }
    std::string run_terminals(std::vector<std::string> extra) {
        std::vector<std::string> argv = {vqx_test::peer_program("depot_cargo"), "--model",
                                         "cargo", "--udp", "127.0.0.1:" + std::to_string(port_),
                                         "--awake", "1.5"};
        argv.insert(argv.end(), extra.begin(), extra.end());
        vqx_test::child_process emulator(argv, true);
        EXPECT_TRUE(emulator.ok());
        EXPECT_TRUE(emulator.wait_for_output("done\n", 60000)) << emulator.output();
        return emulator.output();
    }
    // The terminals of the current-data record (command 9, decoded with the shared codec).
    std::vector<std::vector<uint8_t>> site_units(uint32_t *pack_revision = nullptr) {
        std::vector<std::vector<uint8_t>> units;
        pbuf_t req;
        pbuf_init(&req);
        for (int i = 0; i < 4; ++i) pbuf_put_u32(&req, 0);
        pbuf_put_u16(&req, 5);
        pbuf_put_u32(&req, 0);
        std::string request(reinterpret_cast<char *>(req.data), req.length);
        pbuf_free(&req);
        vqx_test::packet rep;
        if (client_->request(9, 0, request, &rep) != 0 ||
            vqxs_packet_code(rep.header.parameter) != 0)
            return units;
        const std::string &reply = rep.data;
        for (size_t at = 0; at + 20 <= reply.size(); ++at) {
            uint32_t head[5];
            std::memcpy(head, reply.data() + at, sizeof head);
            if (head[0] != 5 || head[1] != 1 || at + 16 + head[4] != reply.size()) continue;
            vqxc_receiver_data_t data{};
            list_init(&data.units, true);
            pbuf_t pb;
            pbuf_init(&pb);
            pbuf_assign(&pb, reply.data() + at + 20, uint32_t(head[4] - 4));
            int rc = vqxc_cargo_data_serialize(&pb, PBUF_MODE_DECODE, &data, 1, nullptr);
            pbuf_free(&pb);
            if (rc == 0) {
                list_node_t *node = list_first(&data.units);
                while (node != nullptr) {
                    auto *u = static_cast<const uint8_t *>(list_next(&data.units, &node));
                    units.emplace_back(u, u + VQXC_CARGO_UNIT_SIZE);
                }
                EXPECT_NE(data.server_keeps_data, 0);
                if (pack_revision != nullptr) *pack_revision = data.pack_revision;
            }
            vqxc_receiver_data_free(&data);
            break;
        }
        return units;
    }
    // The terminals of the class's cache file with the start of the log last stored.
    std::vector<std::pair<uint32_t, int32_t>> saved_terminals() {
        std::ifstream in(home_.path(VQXS_PATH_CACHE) / "cargo_logger_5.dat", std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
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
        uint32_t size = 4;
        vqxc_cargo_terminal_serialize(nullptr, PBUF_MODE_SIZE, &terminal, 1, &size);
        pbuf_t pb;
        pbuf_init(&pb);
        pbuf_put_u32(&pb, size);
        vqxc_cargo_terminal_serialize(&pb, PBUF_MODE_ENCODE, &terminal, 1, nullptr);
        std::string data(reinterpret_cast<char *>(pb.data), pb.length);
        pbuf_free(&pb);
        vqx_test::packet rep;
        EXPECT_EQ(client_->request(8, (code << 16) | 5u, data, &rep), 0);
        if (reply != nullptr) *reply = rep.data;
        return vqxs_packet_code(rep.header.parameter);
    }
    std::string isql(const std::string &sql, std::string file = "") {
        if (file.empty()) file = (home_.path(VQXS_PATH_CACHE) / "cache_fdb.dat").string();
        return vqx_test::isql(file, sql, home_.root().string(), vqxdb_fdb_default_password());
    }
    // The backend's table number of a table (-1: none or several).
    int table_id(int type, const std::string &name, const std::string &file = "") {
        auto ids = cargoeng_matches(isql("SELECT 'ID=' || id || '|' FROM tables WHERE type = " +
                                             std::to_string(type) + " AND name = '" + name + "';",
                                         file),
                                    "ID=([0-9]+)\\|");
        return ids.size() == 1 ? std::stoi(ids[0]) : -1;
    }
    int rows_of(int type, const std::string &name, const std::string &file = "") {
        int id = table_id(type, name, file);
        if (id < 0) return -1;
        auto n = cargoeng_matches(
            isql("SELECT 'N=' || COUNT(*) || '|' FROM table" + std::to_string(id) + ";", file),
            "N=([0-9]+)\\|");
        return n.size() == 1 ? std::stoi(n[0]) : -1;
    }

    engine_test::engine_home home_;
    std::unique_ptr<vqxs::main> srv_;
    std::vector<uint16_t> ports_;
    std::unique_ptr<vqx_test::vqx_client> client_;
    uint16_t port_ = 0;
    std::string path_;
};

TEST_F(CargoLoggerEngine, ShipmentsAreStoredAsPacksAndTerminalsGetTheirCommentsAndSettings) {
    vqx_test::text_reply list;
    ASSERT_EQ(client_->text("list", &list), 0);
    EXPECT_EQ(list.data, "5;0;Cargo;CARGO-LOGGER;" + path_ + "\n");

    std::string output = run_terminals({"--logger", "31", "--logger", "32"});
    EXPECT_NE(output.find("close 31"), std::string::npos) << output;
    EXPECT_NE(output.find("close 32"), std::string::npos) << output;
    // Both terminals saved with their downloads stored.
    ASSERT_TRUE(vqx_test::wait_until([&] {
        auto saved = saved_terminals();
        return saved.size() == 2 && saved[0].second != 0 && saved[1].second != 0;
    })) << output;
    uint32_t packs = 0;
    auto units = site_units(&packs);
    ASSERT_EQ(units.size(), 2u);
    EXPECT_EQ(vqx::get_le32(units[0].data() + VQXC_CARGO_U_SERIAL), 31u);
    EXPECT_EQ(vqx::get_le32(units[1].data() + VQXC_CARGO_U_SERIAL), 32u);
    EXPECT_EQ(units[0][VQXC_CARGO_U_FIRMWARE], 1);
    EXPECT_NE(vqx::get_le32(units[0].data() + VQXC_CARGO_U_LAST_CONTACT), 0u);
    EXPECT_NE(packs, 0u);
    // The terminals' humidity reports (50..54) lie below their log's low limit (300): alarm 3
    // of each, its serial the parameter; the temperatures lie inside theirs.
    ASSERT_TRUE(vqx_test::wait_until([&] { return cargoeng_event_seen(3, 32, 1); }));
    EXPECT_TRUE(cargoeng_event_seen(3, 31, 1));
    EXPECT_FALSE(cargoeng_event_seen(2, 31, 1));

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
    output = run_terminals({"--logger", "31"});
    EXPECT_NE(output.find("close 31"), std::string::npos) << output;
    EXPECT_EQ(output.find("rx 31 129"), std::string::npos) << output; // no metadata asked
    stop();
    EXPECT_EQ(rows_of(2, "Lab/Cargo/31/T"), 5);
    EXPECT_EQ(rows_of(23, "Lab/Cargo"), 2);
}

} // namespace
