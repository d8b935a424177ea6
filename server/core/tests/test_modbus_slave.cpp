// The Modbus/TCP slave: register keys, the register map with its log lines, the answers to
// requests (values of every type, missing and invalid values, exceptions, the requests a
// connection closes on), the configuration conversion, and the running slave read by
// libmodbus's master over loopback.
#include "core/modbus_slave.h"
#include "core/side_server.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <modbus.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <string>
#include <thread>
#include <vector>

#include "channels.h"
#include "common/byteorder.h"
#include "common/cfg.h"
#include "common/comm/inet.h"
#include "config_home.h"
#include "base/config.h"
#include "base/status.h"
#include "core/remote_log.h"
#include "core/server.h"
#include "core/vars.h"
#include "engine_home.h"
#include "engine_log.h"
#include "vqx_test.h"

namespace {

constexpr const char *k_mbs_info_tenths = "x3.1|°C|888.8|6|4|f830|157c|7fff|7fff|7";
constexpr const char *k_mbs_info_float = "f||||4|0|0|0|0|0";
constexpr const char *k_mbs_info_int32 = "s||||4|0|0|0|0|0";

// The register keys of the tests' map, with the variable each one reads.
constexpr const char *k_mbs_rows[][2] = {
    {"100:f", "t_float"},  // 1.1f: 0x3F8CCCCD
    {"102:1", "t_tenths"}, // raw 215
    {"103:3", "count"},    // 70000: 0x00011170
    {"105:0", "missing"},  // no such variable
    {"107:2", "off"},      // not valid
    {"108:4", "broken"},   // the info's invalid marker
    {"110:1", "neg"},      // raw -5
    {"120:f", "t_tenths"}, // 21.5 as a float: 0x41AC0000
    {"200:f", ""},         // no variable name: left out
    {"70000:1", "t_float"},
    {"300:7", "t_float"},
    {"abc:1", "t_float"}, // no register key
    {"12", "t_float"},
};

class ModbusSlave : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(vqxs_vars_init(&vars_, nullptr), 0);
        float f = 1.1f;
        uint8_t cell[VQXS_VAR_VALUE_SIZE] = {};
        std::memcpy(cell, &f, sizeof f);
        add("t_float", k_mbs_info_float, cell, true);
        add_raw("t_tenths", k_mbs_info_tenths, 215, true);
        add_raw("count", k_mbs_info_int32, 70000, true);
        add_raw("off", k_mbs_info_tenths, 100, false);
        add_raw("broken", k_mbs_info_tenths, 0x7fff, true);
        add_raw("neg", k_mbs_info_tenths, -5, true);
        cfg_init(&tree_);
        for (const auto &r : k_mbs_rows)
            ASSERT_EQ(cfg_set_string_at(&tree_, VQXS_MBS_SECTION, r[0], r[1]), 0);
        ASSERT_EQ(vqxs_mbs_load_map(&tree_, &map_), 0);
    }
    void TearDown() override {
        cfg_destroy(&tree_);
        vqxs_vars_destroy(&vars_);
    }

    void add(const char *name, const char *info, const uint8_t *cell, bool valid) {
        ASSERT_EQ(vqxs_var_lock(&vars_), 0);
        EXPECT_EQ(vqxs_var_set(&vars_, nullptr, 0, name, nullptr, 0, info, cell, valid,
                               VQXS_VAR_KIND_USER),
                  0);
        EXPECT_EQ(vqxs_var_unlock(&vars_), 0);
    }
    void add_raw(const char *name, const char *info, int32_t raw, bool valid) {
        uint8_t cell[VQXS_VAR_VALUE_SIZE] = {};
        vqx::put_le32(cell, static_cast<uint32_t>(raw));
        add(name, info, cell, valid);
    }

    // A request frame: transaction 0x1234, protocol 0, unit 0x11, the function and its data.
    static std::vector<uint8_t> frame(uint8_t function, std::vector<uint8_t> data) {
        std::vector<uint8_t> f = {0x12, 0x34, 0x00, 0x00, 0, 0, 0x11, function};
        f.insert(f.end(), data.begin(), data.end());
        vqx::put_be16(f.data() + 4, static_cast<uint16_t>(f.size() - 6));
        return f;
    }
    static std::vector<uint8_t> read4(uint16_t start, uint16_t quantity) {
        std::vector<uint8_t> d(4);
        vqx::put_be16(d.data(), start);
        vqx::put_be16(d.data() + 2, quantity);
        return frame(4, d);
    }
    // Handles one request frame; the answer's bytes after the header and function.
    int handle(const std::vector<uint8_t> &request, uint8_t *function,
               std::vector<uint8_t> *data) {
        uint32_t rest = vqxs_mbs_request_rest(request.data());
        EXPECT_EQ(rest, request.size() - VQXS_MBS_HEADER_SIZE);
        std::vector<uint8_t> answer;
        int action = vqxs_mbs_handle(&map_, &vars_, request.data(),
                                     request.data() + VQXS_MBS_HEADER_SIZE, rest, &answer);
        if (action != VQXS_MBS_SEND) return action;
        EXPECT_GE(answer.size(), VQXS_MBS_HEADER_SIZE + 2u);
        // Ids copied, length = what follows the length field.
        EXPECT_EQ(std::vector<uint8_t>(answer.begin(), answer.begin() + 4),
                  std::vector<uint8_t>(request.begin(), request.begin() + 4));
        EXPECT_EQ(answer[6], request[6]);
        EXPECT_EQ(vqx::get_be16(answer.data() + 4), answer.size() - 6);
        *function = answer[VQXS_MBS_HEADER_SIZE];
        data->assign(answer.begin() + VQXS_MBS_HEADER_SIZE + 1, answer.end());
        return action;
    }

    vqxs_vars_t vars_;
    cfg_node_t tree_;
    vqxs_mbs_map_t map_;
};

TEST(ModbusSlaveKey, AddressColonType) {
    struct {
        const char *key;
        int result;
        uint32_t address, type;
    } cases[] = {
        {"100:f", VQXS_MBS_KEY_OK, 100, 0},
        {"0:0", VQXS_MBS_KEY_OK, 0, 0},
        {"65535:4", VQXS_MBS_KEY_OK, 65535, 4},
        {"7:1", VQXS_MBS_KEY_OK, 7, 1},
        {"7:x", VQXS_MBS_KEY_OK, 7, 0},
        {"65536:1", VQXS_MBS_KEY_BAD_ADDRESS, 0, 0},
        {"99999999999999999999:1", VQXS_MBS_KEY_BAD_ADDRESS, 0, 0},
        {"5:5", VQXS_MBS_KEY_BAD_TYPE, 0, 0},
        {"5:99999999999", VQXS_MBS_KEY_BAD_TYPE, 0, 0},
        {"enable", VQXS_MBS_KEY_NONE, 0, 0},
        {"12", VQXS_MBS_KEY_NONE, 0, 0},
        {"12:", VQXS_MBS_KEY_NONE, 0, 0},
        {"12-1", VQXS_MBS_KEY_NONE, 0, 0},
        {":1", VQXS_MBS_KEY_NONE, 0, 0},
        {"", VQXS_MBS_KEY_NONE, 0, 0},
    };
    for (const auto &c : cases) {
        uint32_t address = 0, type = 0;
        EXPECT_EQ(vqxs_mbs_parse_key(c.key, &address, &type), c.result) << c.key;
        if (c.result == VQXS_MBS_KEY_OK) {
            EXPECT_EQ(address, c.address) << c.key;
            EXPECT_EQ(type, c.type) << c.key;
        }
    }
}

TEST_F(ModbusSlave, MapLeavesOutBadKeysWithTheirLines) {
    engine_test::log_capture log(SYS_LOG_ERROR);
    vqxs_mbs_map_t map;
    ASSERT_EQ(vqxs_mbs_load_map(&tree_, &map), 0);
    std::string text = log.text();
    EXPECT_NE(text.find("mbs: invalid register address <70000:1>"), std::string::npos) << text;
    EXPECT_NE(text.find("mbs: invalid register type <300:7>"), std::string::npos) << text;
    EXPECT_NE(text.find("mbs: missing variable name for register <200:f>"), std::string::npos)
        << text;
    EXPECT_EQ(text.find("abc"), std::string::npos) << text;
    ASSERT_EQ(map.entries.size(), 8u);
    for (const auto &e : map.entries)
        EXPECT_NE(e.address, 200u);
}

TEST_F(ModbusSlave, Function4AnswersTheRegistersOfEveryType) {
    struct {
        uint16_t start, quantity;
        std::vector<uint8_t> registers; // empty: exception 2
    } cases[] = {
        // Float: the low half first.
        {100, 2, {0xCC, 0xCD, 0x3F, 0x8C}},
        // A float entry and the type-1 entry after it.
        {100, 3, {0xCC, 0xCD, 0x3F, 0x8C, 0x00, 0xD7}},
        // One register at a float's address: its first register.
        {100, 1, {0xCC, 0xCD}},
        // The second register of a float is no entry.
        {101, 1, {}},
        // Type 1, type 3 (high half first), the first register of a missing float.
        {102, 4, {0x00, 0xD7, 0x00, 0x01, 0x11, 0x70, 0x00, 0x00}},
        // Missing variable: a quiet NaN.
        {105, 2, {0x00, 0x00, 0x7F, 0xC0}},
        {106, 1, {}},
        // No valid value: 0x8000 (type 2), 0x8000 0x0000 (type 4).
        {107, 1, {0x80, 0x00}},
        {108, 2, {0x80, 0x00, 0x00, 0x00}},
        {107, 3, {0x80, 0x00, 0x80, 0x00, 0x00, 0x00}},
        // Negative integers keep their low 16 bits.
        {110, 1, {0xFF, 0xFB}},
        // Tenths read as a float are scaled: 21.5.
        {120, 2, {0x00, 0x00, 0x41, 0xAC}},
        // An unmapped register in the range fails the whole request.
        {108, 4, {}},
        {200, 1, {}},
        {65535, 1, {}},
    };
    for (const auto &c : cases) {
        uint8_t function = 0;
        std::vector<uint8_t> data;
        ASSERT_EQ(handle(read4(c.start, c.quantity), &function, &data), VQXS_MBS_SEND)
            << c.start << "+" << c.quantity;
        if (c.registers.empty()) {
            EXPECT_EQ(function, 0x84) << c.start;
            EXPECT_EQ(data, std::vector<uint8_t>{VQXS_MBS_EX_ILLEGAL_ADDRESS}) << c.start;
            continue;
        }
        EXPECT_EQ(function, 4) << c.start;
        ASSERT_EQ(data.size(), 1 + c.registers.size()) << c.start;
        EXPECT_EQ(data[0], c.quantity * 2) << c.start;
        EXPECT_EQ(std::vector<uint8_t>(data.begin() + 1, data.end()), c.registers) << c.start;
    }
}

// The map keeps each entry's variable and parsed info between requests; a change of the table
// (a variable created, a variable's info changed, the table cleared and filled again) is read
// by the next request. After the clear a kept variable would be freed memory.
TEST_F(ModbusSlave, RequestsFollowTheVariablesTableChanges) {
    auto read = [this](uint16_t start, uint16_t quantity) {
        uint8_t function = 0;
        std::vector<uint8_t> data;
        EXPECT_EQ(handle(read4(start, quantity), &function, &data), VQXS_MBS_SEND);
        EXPECT_EQ(function, 4);
        return data.size() > 1 ? std::vector<uint8_t>(data.begin() + 1, data.end()) : data;
    };
    uint8_t two[VQXS_VAR_VALUE_SIZE] = {};
    float f = 2.0f;
    std::memcpy(two, &f, sizeof f);
    struct {
        const char *what;
        std::function<void()> change;
        uint16_t start, quantity;
        std::vector<uint8_t> before, after;
    } steps[] = {
        {"the missing variable is created",
         [&] { add("missing", k_mbs_info_float, two, true); },
         105, 2, {0x00, 0x00, 0x7F, 0xC0}, {0x00, 0x00, 0x40, 0x00}},
        // The tenths 21.5 are read as the integer 215 under the new info.
        {"a variable's info changes",
         [&] { add_raw("t_tenths", k_mbs_info_int32, 215, true); },
         120, 2, {0x00, 0x00, 0x41, 0xAC}, {0x00, 0x00, 0x43, 0x57}},
        {"the table is cleared and filled again",
         [&] {
             ASSERT_EQ(vqxs_var_lock(&vars_), 0);
             vqxs_vars_clear(&vars_);
             ASSERT_EQ(vqxs_var_unlock(&vars_), 0);
             add_raw("count", k_mbs_info_int32, 0x00020003, true);
         },
         102, 4, {0x00, 0xD7, 0x00, 0x01, 0x11, 0x70, 0x00, 0x00},
         {0x80, 0x00, 0x00, 0x02, 0x00, 0x03, 0x00, 0x00}},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.what);
        EXPECT_EQ(read(step.start, step.quantity), step.before);
        step.change();
        EXPECT_EQ(read(step.start, step.quantity), step.after);
        // Read again from the map's kept resolution.
        EXPECT_EQ(read(step.start, step.quantity), step.after);
    }
}

TEST_F(ModbusSlave, OtherFunctionsAnswerIllegalFunction) {
    // The answer's function is the request's with its top bit set, whether it was set or not.
    struct {
        uint8_t request, answer;
    } cases[] = {{1, 0x81},    {2, 0x82},    {3, 0x83},    {6, 0x86},    {16, 0x90},
                 {0x2B, 0xAB}, {0x7F, 0xFF}, {0x80, 0x80}, {0x84, 0x84}, {0x90, 0x90},
                 {0xFF, 0xFF}};
    for (const auto &c : cases) {
        const uint8_t f = c.request;
        uint8_t function = 0;
        std::vector<uint8_t> data;
        ASSERT_EQ(handle(frame(f, {0x00, 0x64, 0x00, 0x01}), &function, &data), VQXS_MBS_SEND);
        EXPECT_EQ(function, c.answer) << int(f);
        EXPECT_EQ(data, std::vector<uint8_t>{VQXS_MBS_EX_ILLEGAL_FUNCTION}) << int(f);
    }
}

TEST_F(ModbusSlave, MalformedRequestsCloseTheConnection) {
    struct {
        uint16_t length;
        uint32_t rest;
    } lengths[] = {{0, 0}, {1, 0}, {2, 1}, {6, 5}, {1434, 1433}, {1435, 0}, {2000, 0}};
    for (const auto &l : lengths) {
        uint8_t header[VQXS_MBS_HEADER_SIZE] = {0, 1, 0, 0, 0, 0, 1};
        vqx::put_be16(header + 4, l.length);
        EXPECT_EQ(vqxs_mbs_request_rest(header), l.rest) << l.length;
    }
    struct {
        std::vector<uint8_t> request;
        int action;
    } cases[] = {
        {read4(100, 0), VQXS_MBS_CLOSE},
        {read4(100, 126), VQXS_MBS_CLOSE},
        {read4(65535, 2), VQXS_MBS_CLOSE},
        {frame(4, {0x00, 0x64, 0x00}), VQXS_MBS_CLOSE_LOGGED},
        {frame(4, {0x00, 0x64, 0x00, 0x01, 0x00}), VQXS_MBS_CLOSE_LOGGED},
    };
    for (const auto &c : cases) {
        uint8_t function = 0;
        std::vector<uint8_t> data;
        EXPECT_EQ(handle(c.request, &function, &data), c.action);
    }
    // The largest quantity is served.
    uint8_t function = 0;
    std::vector<uint8_t> data;
    EXPECT_EQ(handle(read4(65535 - 124, 125), &function, &data), VQXS_MBS_SEND);
    EXPECT_EQ(function, 0x84);
}

TEST(ModbusSlaveConvert, StripsTheSitePrefixOfFloatRegisters) {
    cfg_node_t tree;
    cfg_init(&tree);
    const char *rows[][2] = {
        {"100:f", "P/t1"},  {"101:f", "7/t2"},    {"102:f", "plain"}, {"103:1", "P/x"},
        {"70000:f", "P/y"}, {"104:f", ""},        {"enable", "P/z"},
    };
    for (const auto &r : rows)
        ASSERT_EQ(cfg_set_string_at(&tree, VQXS_MBS_SECTION, r[0], r[1]), 0);
    ASSERT_EQ(cfg_set_string_at(&tree, "site", "alias", "P"), 0);
    engine_test::log_capture log(SYS_LOG_ERROR);
    EXPECT_EQ(vqxs_mbs_config_convert(&tree), 0);
    std::string text = log.text();
    const char *expect[][2] = {
        {"100:f", "t1"},    {"101:f", "t2"}, {"102:f", "plain"}, {"103:1", "P/x"},
        {"70000:f", "P/y"}, {"104:f", ""},   {"enable", "P/z"},
    };
    for (const auto &e : expect)
        EXPECT_STREQ(cfg_get_value_at(&tree, VQXS_MBS_SECTION, e[0]), e[1]) << e[0];
    EXPECT_NE(text.find("mbs: invalid register type <103:1>"), std::string::npos) << text;
    EXPECT_NE(text.find("mbs: invalid register address <70000:f>"), std::string::npos) << text;
    EXPECT_NE(text.find("mbs: missing variable name for register <104:f>"), std::string::npos)
        << text;
    cfg_destroy(&tree);
}

// The running slave on a loopback port, read by libmodbus.
class ModbusSlaveServer : public ModbusSlave {
  protected:
    void SetUp() override {
        ModbusSlave::SetUp();
        ASSERT_TRUE(vqx_test::start_channels({&comm_transport_inet}));
    }
    void TearDown() override {
        vqxs_mbs_stop();
        comm_device_library_cleanup();
        ModbusSlave::TearDown();
    }
    // Writes the rows and "enable"/"port" into the store's configuration.
    void configure(int enable, uint16_t port) {
        cfg_node_t *tree = vqxs_config_lock(home_.cfg());
        for (const auto &r : k_mbs_rows)
            EXPECT_EQ(cfg_set_string_at(tree, VQXS_MBS_SECTION, r[0], r[1]), 0);
        EXPECT_EQ(cfg_set_int_at(tree, VQXS_MBS_SECTION, "enable", enable), 0);
        EXPECT_EQ(cfg_set_int_at(tree, VQXS_MBS_SECTION, "port", port), 0);
        vqxs_config_unlock(home_.cfg());
    }
    // Starts the slave on a free loopback port (another one when a process took it first).
    uint16_t start() {
        for (int attempt = 0; attempt < 20; ++attempt) {
            uint16_t port = vqx_test::free_loopback_port(SOCK_STREAM);
            configure(1, port);
            if (port != 0 && vqxs_mbs_start(home_.cfg(), &vars_) == 0) return port;
        }
        ADD_FAILURE() << "no port for the slave";
        return 0;
    }
    static modbus_t *master(uint16_t port) {
        modbus_t *ctx = modbus_new_tcp("127.0.0.1", port);
        EXPECT_NE(ctx, nullptr);
        if (ctx == nullptr) return nullptr;
        modbus_set_response_timeout(ctx, 10, 0);
        EXPECT_EQ(modbus_connect(ctx), 0) << modbus_strerror(errno);
        return ctx;
    }

    vqx_test::config_home home_{"vqxs_mbs_"};
};

TEST_F(ModbusSlaveServer, LibmodbusMasterReadsInputRegisters) {
    uint16_t port = start();
    ASSERT_NE(port, 0);
    ASSERT_TRUE(vqxs_mbs_running());
    modbus_t *a = master(port);
    modbus_t *b = master(port);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    uint16_t regs[8] = {};
    ASSERT_EQ(modbus_read_input_registers(a, 100, 3, regs), 3) << modbus_strerror(errno);
    EXPECT_EQ(regs[0], 0xCCCD);
    EXPECT_EQ(regs[1], 0x3F8C);
    EXPECT_EQ(regs[2], 0x00D7);
    float f = 0;
    uint32_t bits = uint32_t(regs[1]) << 16 | regs[0];
    std::memcpy(&f, &bits, sizeof f);
    EXPECT_EQ(f, 1.1f);

    // A bad address: exception 2, and the connection serves on.
    EXPECT_EQ(modbus_read_input_registers(a, 101, 1, regs), -1);
    EXPECT_EQ(errno, EMBXILADD);
    // Holding registers are not served: exception 1.
    EXPECT_EQ(modbus_read_registers(a, 100, 1, regs), -1);
    EXPECT_EQ(errno, EMBXILFUN);
    // A function with its top bit already set: exception 1 under that same function byte.
    const uint8_t raw[] = {1, 0x84, 0x00, 0x64, 0x00, 0x01};
    ASSERT_GT(modbus_send_raw_request(a, raw, sizeof raw), 0) << modbus_strerror(errno);
    uint8_t rsp[MODBUS_TCP_MAX_ADU_LENGTH] = {};
    modbus_set_response_timeout(a, 3, 0);
    ASSERT_EQ(modbus_receive_confirmation(a, rsp), 9) << modbus_strerror(errno);
    modbus_set_response_timeout(a, 10, 0);
    EXPECT_EQ(rsp[7], 0x84);
    EXPECT_EQ(rsp[8], 1);
    ASSERT_EQ(modbus_read_input_registers(a, 103, 2, regs), 2) << modbus_strerror(errno);
    EXPECT_EQ(regs[0], 0x0001);
    EXPECT_EQ(regs[1], 0x1170);

    // The second master at the same time.
    ASSERT_EQ(modbus_read_input_registers(b, 105, 4, regs), 4) << modbus_strerror(errno);
    EXPECT_EQ(regs[1], 0x7FC0);
    EXPECT_EQ(regs[2], 0x8000);
    EXPECT_EQ(regs[3], 0x8000);

    // A changed value is read at once.
    add_raw("t_tenths", k_mbs_info_tenths, 216, true);
    ASSERT_EQ(modbus_read_input_registers(b, 102, 1, regs), 1) << modbus_strerror(errno);
    EXPECT_EQ(regs[0], 216);

    // The stop ends the masters' connections.
    vqxs_mbs_stop();
    EXPECT_FALSE(vqxs_mbs_running());
    EXPECT_EQ(modbus_read_input_registers(a, 100, 1, regs), -1);
    modbus_close(a);
    modbus_free(a);
    modbus_close(b);
    modbus_free(b);
}

// The threads of this process (its tasks).
size_t process_threads() {
    size_t n = 0;
    for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator("/proc/self/task"))
        ++n;
    return n;
}

// The stop with masters still connected returns only when the listener's thread and every
// master's connection thread have ended: nothing of the slave runs on while the engine that
// stopped it ends the process.
TEST_F(ModbusSlaveServer, StopWithMastersConnectedEndsEveryThread) {
    size_t before = process_threads();
    uint16_t port = start();
    ASSERT_NE(port, 0);
    std::vector<modbus_t *> masters;
    for (int i = 0; i < 3; ++i) {
        modbus_t *m = master(port);
        ASSERT_NE(m, nullptr);
        masters.push_back(m);
        uint16_t reg = 0;
        // Answered: the master's connection thread runs.
        EXPECT_EQ(modbus_read_input_registers(m, 102, 1, &reg), 1) << modbus_strerror(errno);
    }
    EXPECT_GT(process_threads(), before + 3);
    vqxs_mbs_stop();
    // A joined thread can stay listed for a moment while the kernel finishes its exit; one that
    // still runs would wait on its master's open connection and stay listed past the bound.
    EXPECT_TRUE(vqx_test::wait_until([&] { return process_threads() == before; },
                                     std::chrono::seconds(1)))
        << process_threads() << " threads, " << before << " before the start";
    for (modbus_t *m : masters) {
        modbus_close(m);
        modbus_free(m);
    }
}

TEST_F(ModbusSlaveServer, OversizedHeaderClosesWithoutAnswer) {
    uint16_t port = start();
    ASSERT_NE(port, 0);
    bool connected = false;
    uint16_t local = 0;
    int fd = vqx_test::connect_loopback(SOCK_STREAM, port, &connected, &local);
    ASSERT_TRUE(connected);
    const uint8_t header[] = {0x00, 0x01, 0x00, 0x00, 0x07, 0xD0, 0x01}; // length 2000
    ASSERT_EQ(send(fd, header, sizeof header, MSG_NOSIGNAL), ssize_t(sizeof header));
    uint8_t byte = 0;
    timeval tv{20, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    EXPECT_EQ(recv(fd, &byte, 1, 0), 0); // closed, nothing sent
    close(fd);
}

TEST(SideServerPath, EveryInterfaceOrTheConfiguredAddress) {
    struct {
        const char *protocol, *address;
        int port;
        const char *path; // nullptr: refused
    } const cases[] = {
        {"tcp", nullptr, 5020, "inet:tcp//5020"},
        {"tcp", "", 1502, "inet:tcp//1502"},
        {"tcp", "127.0.0.1", 1502, "inet:tcp/127.0.0.1/1502"},
        {"udp", "::1", 1514, "inet:udp/::1/1514"},
        {"udp", "log-host.local", 1514, "inet:udp/log-host.local/1514"},
        {"tcp", "127.0.0.1/80", 1502, nullptr}, // a '/' would make another path
        {"tcp", "a b", 1502, nullptr},
        {"tcp", nullptr, -1, nullptr},
        {"tcp", nullptr, 65536, nullptr},
    };
    for (const auto &c : cases) {
        std::string path = "unchanged";
        const bool ok = vqxs_side_server_path(c.protocol, c.address, c.port, &path);
        EXPECT_EQ(ok, c.path != nullptr) << (c.address != nullptr ? c.address : "null");
        EXPECT_EQ(path, c.path != nullptr ? c.path : "unchanged");
    }
}

// With "address" the slave listens there only: another loopback address of the same port is
// refused, and an address that would make another path stops the start.
TEST_F(ModbusSlaveServer, ListensOnTheConfiguredAddressOnly) {
    {
        cfg_node_t *tree = vqxs_config_lock(home_.cfg());
        EXPECT_EQ(cfg_set_string_at(tree, VQXS_MBS_SECTION, "address", "127.0.0.1"), 0);
        vqxs_config_unlock(home_.cfg());
    }
    const uint16_t port = start();
    ASSERT_NE(port, 0);
    auto connects = [port](const char *host) {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        inet_pton(AF_INET, host, &to.sin_addr);
        const bool ok = connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) == 0;
        close(fd);
        return ok;
    };
    EXPECT_TRUE(connects("127.0.0.1"));
    EXPECT_FALSE(connects("127.0.0.2"));
    vqxs_mbs_stop();

    {
        cfg_node_t *tree = vqxs_config_lock(home_.cfg());
        EXPECT_EQ(cfg_set_string_at(tree, VQXS_MBS_SECTION, "address", "127.0.0.1/1"), 0);
        vqxs_config_unlock(home_.cfg());
    }
    engine_test::log_capture log(SYS_LOG_ERROR);
    EXPECT_EQ(vqxs_mbs_start(home_.cfg(), &vars_), VQXS_E_ACCESS_POINT);
    EXPECT_NE(log.text().find("invalid port"), std::string::npos);
}

TEST_F(ModbusSlaveServer, DisabledStartsNothingAndBusyPortFails) {
    configure(0, 1);
    EXPECT_EQ(vqxs_mbs_start(home_.cfg(), &vars_), 0);
    EXPECT_FALSE(vqxs_mbs_running());

    // A port another listener holds.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    socklen_t len = sizeof a;
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    ASSERT_EQ(listen(fd, 1), 0);
    ASSERT_EQ(getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len), 0);
    uint16_t port = ntohs(a.sin_port);
    configure(1, port);
    engine_test::log_capture log(SYS_LOG_ERROR);
    EXPECT_EQ(vqxs_mbs_start(home_.cfg(), &vars_), VQXS_E_ACCESS_POINT);
    EXPECT_FALSE(vqxs_mbs_running());
    EXPECT_NE(log.text().find("cannot open modbus/tcp server"), std::string::npos);
    close(fd);
}

} // namespace

namespace {

// Both side servers as members of an open engine: started by the open, served through a
// restart, stopped by the close.
TEST(SideServerMembers, OpenEngineServesModbusAndRemoteLog) {
    engine_test::engine_home home;
    uint16_t mbs_port = 0, rlog_port = 0;
    // Ports free when chosen may be taken by another process before the open binds them: the
    // open is tried again on other ports then.
    std::unique_ptr<vqxs::main> engine;
    int rc = -1;
    for (int attempt = 0; attempt < 20 && rc != 0; ++attempt) {
        mbs_port = vqx_test::free_loopback_port(SOCK_STREAM);
        rlog_port = vqx_test::free_loopback_port(SOCK_DGRAM);
        ASSERT_NE(mbs_port, 0);
        ASSERT_NE(rlog_port, 0);
        std::string mbs = std::to_string(mbs_port), rlog = std::to_string(rlog_port);
        // A user variable that starts with its initial value (215 tenths) marked valid.
        const char *const rows[][3] = {
            {"user_var/1", "name", "Plain"},
            {"user_var/1", "info", "x3.1||||4|0|0|7fff|d7|8"},
            {"user_var/1", "type", "1"},
            {"mbs", "enable", "1"},
            {"mbs", "port", mbs.c_str()},
            {"mbs", "10:1", "Plain"},
            {"mbs", "11:f", "Plain"},
            {"rlog", "port", rlog.c_str()},
        };
        engine_test::write_config(home, rows);
        engine.reset();
        engine = std::make_unique<vqxs::main>();
        rc = engine_test::status_of_open(*engine, nullptr, home.params(), nullptr);
    }
    ASSERT_EQ(rc, 0);
    vqxs::main &srv = *engine;
    ASSERT_TRUE(vqxs_mbs_running());
    ASSERT_TRUE(vqxs_rlog_running());

    auto read = [&](int address, int count, uint16_t *regs) {
        modbus_t *ctx = modbus_new_tcp("127.0.0.1", mbs_port);
        EXPECT_NE(ctx, nullptr);
        if (ctx == nullptr) return -1;
        modbus_set_response_timeout(ctx, 10, 0);
        int n = modbus_connect(ctx) == 0 ? modbus_read_input_registers(ctx, address, count, regs)
                                         : -1;
        modbus_close(ctx);
        modbus_free(ctx);
        return n;
    };
    uint16_t regs[4] = {};
    ASSERT_EQ(read(10, 3, regs), 3) << modbus_strerror(errno);
    EXPECT_EQ(regs[0], 215);
    float f = 0;
    uint32_t bits = uint32_t(regs[2]) << 16 | regs[1];
    std::memcpy(&f, &bits, sizeof f);
    EXPECT_FLOAT_EQ(f, 21.5f);

    std::string log_file = (home.path(VQXS_PATH_LOG) / VQXS_RLOG_FILE).string();
    auto send = [&](const char *text) {
        int fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(rlog_port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sendto(fd, text, strlen(text), 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
        close(fd);
    };
    send("<13>before restart");
    ASSERT_TRUE(vqx_test::wait_until([&] {
        return vqx_test::read_file(log_file).find(" <13>before restart\n") != std::string::npos;
    }));

    {
        engine_test::restart_with_config r(srv, "admin");
        srv.restart(r.request);
        cfg_destroy(&r.next);
    }
    ASSERT_TRUE(vqxs_mbs_running());
    ASSERT_TRUE(vqxs_rlog_running());
    ASSERT_EQ(read(10, 1, regs), 1) << modbus_strerror(errno);
    EXPECT_EQ(regs[0], 215);
    send("<13>after restart");
    ASSERT_TRUE(vqx_test::wait_until([&] {
        return vqx_test::read_file(log_file).find(" <13>after restart\n") != std::string::npos;
    }));

    srv.close(nullptr);
    EXPECT_FALSE(vqxs_mbs_running());
    EXPECT_FALSE(vqxs_rlog_running());
}

} // namespace

namespace {

// A port held by another socket of type; closed with the object.
struct side_server_held_port {
    int fd = -1;
    uint16_t port = 0;
    explicit side_server_held_port(int type) {
        fd = socket(AF_INET, type, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        socklen_t len = sizeof a;
        EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
        if (type == SOCK_STREAM) {
            EXPECT_EQ(listen(fd, 1), 0);
        }
        EXPECT_EQ(getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len), 0);
        port = ntohs(a.sin_port);
    }
    ~side_server_held_port() { close(fd); }
};

// The slave's port taken ends the open; the receiver's port taken leaves the engine running
// without the receiver.
TEST(SideServerMembers, BusyPortsOfTheOpen) {
    side_server_held_port tcp(SOCK_STREAM), udp(SOCK_DGRAM);
    std::string tcp_port = std::to_string(tcp.port), udp_port = std::to_string(udp.port);
    {
        engine_test::engine_home home;
        const char *const rows[][3] = {{"rlog", "port", udp_port.c_str()}};
        engine_test::write_config(home, rows);
        vqxs::main srv;
        ASSERT_EQ(engine_test::status_of_open(srv, nullptr, home.params(), nullptr), 0);
        EXPECT_FALSE(vqxs_rlog_running());
        srv.close(nullptr);
        std::string log = vqx_test::read_file(home.path(VQXS_PATH_LOG) / "vqxs.log");
        EXPECT_NE(log.find("cannot open rlog server"), std::string::npos) << log;
    }
    {
        engine_test::engine_home home;
        const char *const rows[][3] = {{"mbs", "enable", "1"},
                                       {"mbs", "port", tcp_port.c_str()},
                                       {"rlog", "enable", "0"}};
        engine_test::write_config(home, rows);
        vqxs::main srv;
        EXPECT_EQ(engine_test::status_of_open(srv, nullptr, home.params(), nullptr),
                  VQXS_E_ACCESS_POINT);
        EXPECT_FALSE(vqxs_mbs_running());
    }
}

} // namespace
