// A configurable Modbus device end to end: the engine polls the libmodbus slave over Modbus TCP
// on loopback, "list" shows the device communicating, its registers are variables, the site
// data carries its current-data record in the shared codec's form, a variable write reaches
// the slave's register (a read-only register's is refused), and after the stop the logged
// register is a series of the main database. A ZT605 module's configuration of an older
// revision is converted at the start and read by the class with the values the module gave.
// A float register that holds no number or an infinity is a variable without value.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <regex>
#include <thread>
#include <string>
#include <vector>

#include "common/byteorder.h"
#include "common/pbuf.h"
#include "common/vqxs_packet.h"
#include "base/config.h"
#include "core/server.h"
#include "core/site.h"
#include "base/status.h"
#include "core/vars.h"
#include "db/fdb/fdb.h"
#include "devices/device_manager.h"
#include "engine_home.h"
#include "engine_site.h"
#include "engine_series.h"
#include "isql.h"
#include "modbus_slave.h"
#include "records/device_records.h"
#include "records/modbus_universal_record.h"
#include "vqx_client.h"
#include "vqx_test.h"

namespace {

class ModbusUniversalEngine : public ::testing::Test {
  protected:
    void SetUp() override {
        slave_.set_holding(0, 215);    // "T": 21.5 after the scaling below
        slave_.set_holding(1, 0x4048); // "F": 3.14f
        slave_.set_holding(2, 0xF5C3);
        slave_.set_holding(3, 40);     // "SP": writable
        slave_.set_holding(4, 7);      // "RO": read-only
        ASSERT_EQ(0, slave_.start_tcp()) << slave_.error();
        path_ = "inet:tcp/127.0.0.1/" + std::to_string(slave_.port());
        const std::string revision = std::to_string(VQXS_CONFIG_REVISION);
        const char *rows[][3] = {
            // The register keys as this build writes them: no older numbering to convert.
            {"version", "revision", revision.c_str()},
            {"site", "name", "Lab"},
            {"user/1", "login", "anna"},
            {"user/1", "rights", "s"},
            {"device/1", "type", "MODBUS_UNIVERSAL"},
            {"device/1", "name", "Sterownik"},
            {"device/1", "id", "6"},
            {"device/1", "path", path_.c_str()},
            {"device/1", "modbus_address", "3"},
            {"device/1", "log_run", "1"},
            {"device/1", "log_period", "1"},
            {"device/1", "modbus_record_count", "4"},
            {"device/1", "modbus_name0", "T"},
            {"device/1", "modbus_reg0", "0"},
            {"device/1", "modbus_read_code0", "1"},
            {"device/1", "modbus_type0", "4"},
            {"device/1", "scale_enable0", "1"},
            {"device/1", "scale_a0", "0.1"},
            {"device/1", "log_enable0", "1"},
            {"device/1", "modbus_name1", "F"},
            {"device/1", "modbus_reg1", "1"},
            {"device/1", "modbus_read_code1", "1"},
            {"device/1", "modbus_type1", "7"},
            {"device/1", "modbus_name2", "SP"},
            {"device/1", "modbus_reg2", "3"},
            {"device/1", "modbus_read_code2", "1"},
            {"device/1", "modbus_type2", "3"},
            {"device/1", "modbus_read_only2", "0"},
            {"device/1", "modbus_name3", "RO"},
            {"device/1", "modbus_reg3", "4"},
            {"device/1", "modbus_read_code3", "1"},
            {"device/1", "modbus_type3", "3"},
        };
        engine_test::write_config(home_, rows, {"user/1"});
        ports_ = engine_test::open_service(srv_, home_);
        ASSERT_FALSE(ports_.empty());
    }
    void TearDown() override {
        client_.reset();
        if (!closed_) srv_.close(nullptr);
        slave_.stop();
    }
    vqxs::device *device() { return engine_test::site_device(srv_, 6); }
    bool var_cell(const char *name, uint32_t *word) {
        return engine_test::var_word(srv_, name, word);
    }
    int var_write(const char *name, uint32_t word) {
        uint8_t cell[VQXS_VAR_VALUE_SIZE] = {};
        vqx::put_le32(cell, word);
        vqxs_vars_t *vars = srv_.site()->vars();
        vqxs_var_lock(vars);
        int rc = vqxs_var_write(vars, name, cell);
        vqxs_var_unlock(vars);
        return rc;
    }

    vqx_test::modbus_slave slave_{3};
    std::string path_;
    engine_test::engine_home home_;
    vqxs::main srv_;
    std::vector<uint16_t> ports_;
    std::unique_ptr<vqx_test::vqx_client> client_;
    bool closed_ = false;
};

TEST_F(ModbusUniversalEngine, InstrumentFromConfigurationAlone) {
    ASSERT_NE(device(), nullptr);
    ASSERT_TRUE(vqx_test::wait_until([&] { return device()->status == 0; }));
    client_ = engine_test::logged_in(ports_[0], "anna");
    vqx_test::text_reply list;
    ASSERT_EQ(client_->text("list", &list), 0);
    EXPECT_EQ(list.data, "6;0;Sterownik;MODBUS_UNIVERSAL;" + path_ + "\n");

    uint32_t t = 0, f = 0, sp = 0;
    ASSERT_TRUE(vqx_test::wait_until([&] {
        return var_cell("Sterownik/T", &t) && var_cell("Sterownik/F", &f) &&
               var_cell("Sterownik/SP", &sp);
    }));
    float tf, ff;
    std::memcpy(&tf, &t, 4);
    std::memcpy(&ff, &f, 4);
    EXPECT_FLOAT_EQ(tf, 21.5f);
    EXPECT_FLOAT_EQ(ff, 3.14f);
    EXPECT_EQ(sp, 40u);

    // The current-data record as a client decodes it with the shared codec.
    vqxs::device *d = device();
    pbuf_t snap;
    pbuf_init(&snap);
    vqxs_device_lock(d);
    ASSERT_EQ(pbuf_assign(&snap, d->snapshot()->data, d->snapshot()->length), 0);
    vqxs_device_unlock(d);
    uint32_t total = 0;
    ASSERT_EQ(pbuf_get_u32(&snap, &total), 0);
    const vqxc_device_model_t *row = vqxc_device_model_find("MODBUS_UNIVERSAL");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->type, 60u);
    vqxc_mbu_data_t data{};
    ASSERT_EQ(row->codec(&snap, PBUF_MODE_DECODE, &data, row->version, nullptr), 0);
    pbuf_free(&snap);
    EXPECT_EQ(data.log_period, 1u);
    ASSERT_EQ(list_count(&data.values), 4u);
    auto *first = static_cast<vqxc_mbu_value_t *>(list_first_data(&data.values));
    EXPECT_EQ(first->valid, 1);
    EXPECT_DOUBLE_EQ(first->value, 21.5);
    vqxc_modbus_universal_data_free(&data);

    // Writes go through the variables to the instrument; the read-only register takes none.
    EXPECT_EQ(var_write("Sterownik/SP", 55), 0);
    EXPECT_EQ(slave_.holding(3), 55);
    EXPECT_NE(var_write("Sterownik/RO", 9), 0);
    EXPECT_EQ(slave_.holding(4), 7);

    uint32_t polls = device()->poll_count;
    ASSERT_TRUE(vqx_test::wait_until([&] { return device()->poll_count >= polls + 3; }));
    client_.reset();
    srv_.close(nullptr);
    closed_ = true;

    auto values = engine_test::series_values(home_, "Lab/Sterownik/T", false);
    ASSERT_FALSE(values.empty());
    for (const std::string &v : values)
        EXPECT_DOUBLE_EQ(std::stod(v), 21.5);
    // Only the register with log_enable is a series.
    const std::string out = engine_test::isql_main(
        home_, "SELECT 'ID=' || id || '|' FROM tables WHERE name = 'Lab/Sterownik/F';");
    EXPECT_TRUE(engine_test::matches(out, "ID=([0-9]+)\\|").empty()) << out;
}

// A configuration of revision 1 with a ZT605 module: the engine's revision steps make it a
// MODBUS_UNIVERSAL device (the unit from "modbus_address0", the linear range a scaling) and
// the class reads what the module read: input register 4 through the range 0..1000 to 0..100,
// and the writable holding register 5 as it is.
TEST(ModbusUniversalZt605, OlderConfigurationConvertedAndReadWithTheModulesValues) {
    vqx_test::modbus_slave slave{3};
    slave.set_input(4, 215);
    slave.set_holding(5, 40);
    ASSERT_EQ(0, slave.start_tcp()) << slave.error();
    const std::string path = "inet:tcp/127.0.0.1/" + std::to_string(slave.port());
    engine_test::engine_home home;
    const char *rows[][3] = {
        {"version", "revision", "1"},
        {"site", "name", "Lab"},
        {"user/1", "login", "anna"},
        {"user/1", "rights", "s"},
        {"device/1", "type", "ZT605"},
        {"device/1", "name", "Modul"},
        {"device/1", "id", "6"},
        {"device/1", "path", path.c_str()},
        {"device/1", "modbus_address0", "3"},
        {"device/1", "modbus_record_count", "2"},
        {"device/1", "modbus_name0", "T"},
        {"device/1", "modbus_reg0", "4"},
        {"device/1", "modbus_type0", "4"},
        {"device/1", "modbus_in_from0", "0"},
        {"device/1", "modbus_in_to0", "1000"},
        {"device/1", "modbus_out_from0", "0"},
        {"device/1", "modbus_out_to0", "100"},
        {"device/1", "modbus_name1", "SP"},
        {"device/1", "modbus_reg1", "5"},
        {"device/1", "modbus_type1", "3"},
        {"device/1", "modbus_read_only1", "0"},
        {"device/1", "modbus_in_from1", "0"},
        {"device/1", "modbus_in_to1", "10"},
        {"device/1", "modbus_out_from1", "0"},
        {"device/1", "modbus_out_to1", "10"},
    };
    engine_test::write_config(home, rows, {"user/1"});
    vqxs::main srv;
    std::vector<uint16_t> ports = engine_test::open_service(srv, home);
    ASSERT_FALSE(ports.empty());
    vqxs::device *d = engine_test::site_device(srv, 6);
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->type, "MODBUS_UNIVERSAL");
    ASSERT_TRUE(vqx_test::wait_until([&] { return d->status == 0; }));
    uint32_t t = 0, sp = 0;
    ASSERT_TRUE(vqx_test::wait_until([&] {
        return engine_test::var_word(srv, "Modul/T", &t) &&
               engine_test::var_word(srv, "Modul/SP", &sp);
    }));
    float tf;
    std::memcpy(&tf, &t, 4);
    EXPECT_FLOAT_EQ(tf, 21.5f);
    EXPECT_EQ(sp, 40u);
    // Input register 4 was read with function 4, holding register 5 with function 3: the
    // module's tables, not the neighbours the raised numbers would name.
    bool input4 = false, holding5 = false;
    for (const std::string &frame : slave.requests()) {
        if (frame.size() < 12) continue;
        const unsigned function = uint8_t(frame[7]);
        const unsigned start = uint8_t(frame[8]) << 8 | uint8_t(frame[9]);
        input4 |= function == 4 && start == 4;
        holding5 |= function == 3 && start == 5;
    }
    EXPECT_TRUE(input4);
    EXPECT_TRUE(holding5);
    srv.close(nullptr);
    slave.stop();
}

// The float register "F" as the slave holds it, in turn: the variable has a value only while
// the register holds a finite float.
TEST_F(ModbusUniversalEngine, FloatRegisterThatIsNoNumberHasNoValue) {
    ASSERT_NE(device(), nullptr);
    uint32_t word = 0;
    ASSERT_TRUE(vqx_test::wait_until([&] {
        return device()->status == 0 && var_cell("Sterownik/F", &word) && word == 0x4048F5C3u;
    }));
    const struct {
        uint32_t bits;
        bool valid;
    } cases[] = {
        {0x7FC00000u, false}, // NaN
        {0x41AC0000u, true},  // 21.5
        {0x7F800000u, false}, // +inf
        {0x7F7FFFFFu, true},  // the largest float
        {0xFF800000u, false}, // -inf
        {0xC1AC0000u, true},  // -21.5
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bits);
        slave_.set_holding(1, uint16_t(c.bits >> 16));
        slave_.set_holding(2, uint16_t(c.bits & 0xFFFFu));
        // The variable follows at the next publication, the device communicating throughout.
        bool valid = false;
        EXPECT_TRUE(vqx_test::wait_until([&] {
            valid = var_cell("Sterownik/F", &word);
            return device()->status == 0 && valid == c.valid && (!valid || word == c.bits);
        })) << valid << " " << word;
    }
}

} // namespace

namespace {

// A register count no record can carry ends the start at once with the key named, instead of
// reading, logging and sorting two thousand million registers before listening.
TEST(ModbusUniversalCount, StartWithACountBeyondTheRecordsEndsAtOnceNamingTheKey) {
    engine_test::engine_home home;
    const std::string revision = std::to_string(VQXS_CONFIG_REVISION);
    const char *rows[][3] = {
        {"version", "revision", revision.c_str()},
        {"site", "name", "Lab"},
        {"device/1", "type", "MODBUS_UNIVERSAL"},
        {"device/1", "name", "Sterownik"},
        {"device/1", "id", "6"},
        {"device/1", "path", "inet:tcp/127.0.0.1/9"},
        {"device/1", "modbus_record_count", "2147483647"},
    };
    engine_test::write_config(home, rows);
    vqxs::main srv;
    // The open runs on its own thread so that a start that never ends fails this test rather
    // than hanging it; the wait ends when the open does.
    std::promise<int> done;
    std::future<int> opened = done.get_future();
    std::thread opener([&] {
        done.set_value(
            engine_test::status_of_open(srv, nullptr, home.params(nullptr, nullptr, 1), nullptr));
    });
    if (opened.wait_for(std::chrono::seconds(120)) != std::future_status::ready) {
        ADD_FAILURE() << "the start did not end";
        std::fflush(nullptr);
        std::_Exit(1); // the open cannot be interrupted from here
    }
    opener.join();
    EXPECT_EQ(opened.get(), VQXS_E_CONFIG_INVALID);
    srv.close(nullptr);

    std::string logged;
    for (const auto &e : std::filesystem::recursive_directory_iterator(home.path(VQXS_PATH_LOG)))
        if (e.is_regular_file()) logged += vqx_test::read_file(e.path());
    EXPECT_NE(logged.find("modbus_record_count <2147483647>: not a count from 0 to 65535"),
              std::string::npos)
        << logged.substr(0, 2000);
}

} // namespace
