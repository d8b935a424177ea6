// The device commands over the client protocol: the device list (7), a command on one device
// (8), the device parts of the site data (9) and the text command "list", on an engine whose
// configuration holds two devices of a small test class.
#include "core/commands/cmd_devices.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/config.h"
#include "base/status.h"
#include "common/cfg.h"
#include "common/pbuf.h"
#include "common/vqxs_packet.h"
#include "core/server.h"
#include "core/site.h"
#include "core/users.h"
#include "devices/device_manager.h"
#include "devices/registry.h"
#include "engine_home.h"
#include "vqx_client.h"
#include "vqx_test.h"

namespace {

// Device objects of the class that read their configuration: one per device a load made.
std::atomic<int> g_cmd_devices_loads{0};

// The class: no driver, no data; command 200 answers "pong:<user>:<rights>".
int cmd_devices_query(vqxs_device_t *, int32_t code, void *arg) {
    switch (code) {
    case VQXS_QUERY_MATCH:
        return strcmp(static_cast<vqxs_device_match_t *>(arg)->type, "CMDDEVTEST") == 0;
    case VQXS_QUERY_DESCRIPTOR:
        static_cast<vqxs_device_class_info_t *>(arg)->input_count = 2;
        return 0;
    case VQXS_QUERY_CONFIG:
        g_cmd_devices_loads.fetch_add(1);
        return 0;
    case VQXS_QUERY_POLL:
        static_cast<vqxs_device_poll_t *>(arg)->interval_ms = 60000;
        return 0;
    case VQXS_QUERY_COMMAND: {
        auto *cmd = static_cast<vqxs_device_command_t *>(arg);
        if (cmd->code != 200) return VQXS_E_NOT_SUPPORTED;
        std::string answer =
            std::string("pong:") + cmd->user_name + ":" + std::to_string(cmd->rights);
        return pbuf_put_bytes(cmd->output, answer.data(), static_cast<uint32_t>(answer.size()));
    }
    default:
        return VQXS_E_NOT_SUPPORTED;
    }
}

const vqxs_device_class_t g_cmd_devices_row = {"CMDDEVTEST", cmd_devices_query};

// An engine with two devices ("Piec 10" number 12, "Piec 2" number 3, on "demo:" paths) and a
// reading user "ola".
class DeviceCommands : public ::testing::Test {
  protected:
    void SetUp() override {
        vqxs_user_delays_reset();
        ASSERT_EQ(vqxs_device_class_register_test(&g_cmd_devices_row), 0);
        const char *values[][3] = {
            {"user/1", "login", "ola"},
            {"user/1", "rights", "r"},
            {"device/1", "type", "CMDDEVTEST"},
            {"device/1", "name", "Piec 10"},
            {"device/1", "id", "12"},
            {"device/1", "path", "demo:p10"},
            {"device/2", "type", "CMDDEVTEST"},
            {"device/2", "name", "Piec 2"},
            {"device/2", "id", "3"},
            {"device/2", "path", "demo:p2"},
            {"device/2", "input2", "Temperatura"},
        };
        engine_test::write_config(home_, values, {"user/1"});
        ports_ = engine_test::open_service(srv_, home_);
        ASSERT_FALSE(ports_.empty());
    }
    void TearDown() override {
        client_.reset();
        srv_.close(nullptr);
        vqxs_device_class_unregister_test(&g_cmd_devices_row);
    }
    vqx_test::vqx_client &connect() {
        client_ = std::make_unique<vqx_test::vqx_client>();
        EXPECT_EQ(client_->connect("inet:tcp/127.0.0.1/" + std::to_string(ports_[0])), 0);
        return *client_;
    }
    uint8_t login() {
        vqx_test::packet rep;
        EXPECT_EQ(client_->login("ola", engine_test::client_digest("haslo"), &rep), 0);
        EXPECT_EQ(rep.header.parameter, 0u);
        return rep.data.empty() ? 0 : static_cast<uint8_t>(rep.data[0]);
    }
    int call(uint32_t command, uint32_t parameter, const std::string &data,
             std::string *out = nullptr) {
        vqx_test::packet rep;
        EXPECT_EQ(client_->request(command, parameter, data, &rep), 0);
        if (out != nullptr) *out = rep.data;
        return vqxs_packet_code(rep.header.parameter);
    }
    vqxs::device_manager *devices() { return srv_.site()->device_manager(); }

    engine_test::engine_home home_;
    vqxs::main srv_;
    std::vector<uint16_t> ports_;
    std::unique_ptr<vqx_test::vqx_client> client_;
};

// A device's status while its demo channel opens: opening (5) or establishing (7).
bool cmd_devices_starting(uint32_t status) {
    return status == 5 || status == 7;
}

// Splits the list text into its lines and each line into its fields.
std::vector<std::vector<std::string>> cmd_devices_lines(const std::string &text) {
    std::vector<std::vector<std::string>> out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::vector<std::string> fields;
        std::string line = text.substr(at, end - at);
        size_t f = 0;
        for (;;) {
            size_t semi = line.find(';', f);
            fields.push_back(
                line.substr(f, semi == std::string::npos ? std::string::npos : semi - f));
            if (semi == std::string::npos) break;
            f = semi + 1;
        }
        out.push_back(fields);
        at = end + 1;
    }
    return out;
}

TEST_F(DeviceCommands, ListShowsTheDevicesInConfigurationOrder) {
    ASSERT_TRUE(srv_.devices_running());
    connect();
    login();
    std::string text;
    ASSERT_EQ(call(7, 0, "", &text), 0);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    auto lines = cmd_devices_lines(text);
    ASSERT_EQ(lines.size(), 2u) << text;
    // number; status; name; type; path
    EXPECT_EQ(lines[0][0], "12");
    EXPECT_EQ(lines[0][2], "Piec 10");
    EXPECT_EQ(lines[0][3], "CMDDEVTEST");
    EXPECT_EQ(lines[0][4], "demo:p10");
    EXPECT_EQ(lines[1][0], "3");
    EXPECT_EQ(lines[1][2], "Piec 2");
    for (const auto &l : lines)
        EXPECT_TRUE(cmd_devices_starting(static_cast<uint32_t>(std::stoul(l[1])))) << text;

    // The text command gives the same lines after login, and nothing before.
    vqx_test::vqx_client plain;
    ASSERT_EQ(plain.connect("inet:tcp/127.0.0.1/" + std::to_string(ports_[0])), 0);
    vqx_test::text_reply rep;
    ASSERT_EQ(plain.text("list", &rep), 0);
    EXPECT_EQ(rep.status, vqxs_packet_status(VQXS_E_ACCESS_DENIED));
    ASSERT_EQ(client_->text("list", &rep), 0);
    EXPECT_EQ(rep.status, 0u);
    auto text_lines = cmd_devices_lines(rep.data);
    ASSERT_EQ(text_lines.size(), 2u) << rep.data;
    EXPECT_EQ(text_lines[0][2], "Piec 10");
    EXPECT_EQ(text_lines[1][2], "Piec 2");
    EXPECT_EQ(text_lines[1][3], "CMDDEVTEST");
}

TEST_F(DeviceCommands, CommandReachesTheDeviceWithTheSessionsRights) {
    connect();
    uint8_t rights = login();
    std::string out;
    // Function 200 of device 3.
    ASSERT_EQ(call(8, (200u << 16) | 3u, "", &out), 0);
    EXPECT_EQ(out, "pong:ola:" + std::to_string(rights));
    // No device 4.
    EXPECT_EQ(call(8, (200u << 16) | 4u, ""), VQXS_E_QUERY);
    // A function neither the class nor the built-in table knows.
    EXPECT_NE(call(8, (999u << 16) | 3u, ""), 0);
}

TEST_F(DeviceCommands, SiteDataCarriesEveryDevicesPollEntry) {
    connect();
    login();
    // The old request without devices is out of date now.
    EXPECT_EQ(call(9, 0, std::string(16, '\0')), VQXS_E_VQXC_DATA);

    pbuf_t req;
    pbuf_init(&req);
    for (int i = 0; i < 4; ++i)
        pbuf_put_u32(&req, 0);
    pbuf_put_u16(&req, 3);
    pbuf_put_u32(&req, 0x2);
    pbuf_put_u16(&req, 77); // no such device: skipped
    pbuf_put_u32(&req, 0x1);
    std::string request(reinterpret_cast<char *>(req.data), req.length);
    pbuf_free(&req);
    std::string reply;
    ASSERT_EQ(call(9, 0, request, &reply), 0);
    EXPECT_EQ(devices()->find_device(3)->client_flags & 0xFu, 0x2u);
    EXPECT_EQ(devices()->find_device(12)->client_flags & 0xFu, 0u);

    // The reply ends with one entry per device in list order: number, version, status, flags
    // (no snapshot while no device communicates).
    ASSERT_GE(reply.size(), 32u);
    pbuf_t tail;
    pbuf_init(&tail);
    ASSERT_EQ(pbuf_assign(&tail, reply.data() + reply.size() - 32, 32), 0);
    pbuf_rewind(&tail);
    uint32_t v[8];
    for (uint32_t &x : v)
        ASSERT_EQ(pbuf_get_u32(&tail, &x), 0);
    pbuf_free(&tail);
    EXPECT_EQ(v[0], 12u);
    EXPECT_EQ(v[1], 1u);
    EXPECT_TRUE(cmd_devices_starting(v[2]));
    EXPECT_EQ(v[3], 0u);
    EXPECT_EQ(v[4], 3u);
    EXPECT_TRUE(cmd_devices_starting(v[6]));
}

// The request's bits reach their devices in whatever order the client lists them (the
// manager's order is 12, 3); a device asked for no bits and a number of no device (an entry
// per device all the same) change nothing. The bits of a device add up from request to request.
TEST_F(DeviceCommands, SiteDataBitsReachTheirDevicesInAnyOrder) {
    connect();
    login();
    struct entry {
        uint16_t number;
        uint32_t bits;
    };
    struct row {
        const char *what;
        std::vector<entry> entries;
        uint32_t flags12, flags3; // after the request
    };
    const row rows[] = {
        {"the manager's order", {{12, 0x1}, {3, 0x2}}, 0x1, 0x2},
        {"the other order", {{3, 0x4}, {12, 0x8}}, 0x9, 0x6},
        {"no bits, no such device", {{77, 0x1}, {3, 0}}, 0x9, 0x6},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        pbuf_t req;
        pbuf_init(&req);
        for (int i = 0; i < 4; ++i)
            pbuf_put_u32(&req, 0);
        for (const entry &e : r.entries) {
            pbuf_put_u16(&req, e.number);
            pbuf_put_u32(&req, e.bits);
        }
        std::string request(reinterpret_cast<char *>(req.data), req.length);
        pbuf_free(&req);
        ASSERT_EQ(call(9, 0, request), 0);
        EXPECT_EQ(devices()->find_device(12)->client_flags & 0xFu, r.flags12);
        EXPECT_EQ(devices()->find_device(3)->client_flags & 0xFu, r.flags3);
    }
}

TEST_F(DeviceCommands, DeviceCountsAndLookupsThroughTheSite) {
    EXPECT_EQ(vqxs_device_find_by_name(devices(), "Piec 2")->id, 3u);
    vqxs_site_device_counts_t counts;
    vqxs_site_device_counts(srv_.site(), &counts);
    for (uint32_t n : counts.counts)
        EXPECT_EQ(n, 0u); // none of the counted types

    // The users module's questions about devices.
    vqxs_users_site_t ops;
    vqxs_site_users_ops(srv_.site(), &ops);
    int32_t number = -1, input = -1;
    ASSERT_EQ(ops.device_number(ops.ctx, "Piec 10", &number), 0);
    EXPECT_EQ(number, 12);
    ASSERT_EQ(ops.device_number(ops.ctx, "Piec 11", &number), 0);
    EXPECT_EQ(number, 0);
    ASSERT_EQ(ops.input_of_name(ops.ctx, 3, "Piec 2/Temperatura", &input), 0);
    EXPECT_EQ(input, 2);
    ASSERT_EQ(ops.input_of_name(ops.ctx, 3, "Piec 2/input 1", &input), 0);
    EXPECT_EQ(input, 1);
    EXPECT_NE(ops.input_of_name(ops.ctx, 3, "Piec 2/Wilgotnosc", &input), 0);
    EXPECT_NE(ops.input_of_name(ops.ctx, 99, "x", &input), 0);
    EXPECT_EQ(ops.input_of_channel, nullptr);
}

// A restart stops and clears the devices and loads them again from the configuration, which
// has gained a device meanwhile.
TEST_F(DeviceCommands, ARestartLoadsTheDevicesAgain) {
    const int loads = g_cmd_devices_loads.load();
    cfg_node_t *tree = vqxs_config_lock(srv_.cfg());
    cfg_set_string_at(tree, "device/3", "type", "CMDDEVTEST");
    cfg_set_string_at(tree, "device/3", "name", "Piec 3");
    cfg_set_string_at(tree, "device/3", "id", "20");
    cfg_set_string_at(tree, "device/3", "path", "demo:p3");
    vqxs_config_unlock(srv_.cfg());
    vqxs_restart_t req{};
    srv_.lock_exclusive();
    EXPECT_NO_THROW(srv_.restart(req));
    srv_.unlock_exclusive();
    ASSERT_NE(devices(), nullptr);
    // Every device of the configuration was made again, the two of before included.
    EXPECT_EQ(g_cmd_devices_loads.load() - loads, 3);
    EXPECT_TRUE(srv_.devices_running());
    EXPECT_EQ(devices()->device_count(), 3u);
    EXPECT_EQ(vqxs_device_find(devices(), 20)->name, std::string("Piec 3"));
}

} // namespace
