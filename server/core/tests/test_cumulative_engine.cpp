// A switched measurement end to end: the engine polls a ZT821 relay module and a configurable
// Modbus instrument on the libmodbus slave (Modbus TCP on loopback); the CUMULATIVE device
// takes the instrument's register variable as its measuring variable, switches the relays in
// order and fills one slot per input, each a variable of its own, and its current-data record
// decodes with the shared codec.
#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "common/byteorder.h"
#include "common/pbuf.h"
#include "core/config.h"
#include "core/server.h"
#include "core/site.h"
#include "core/status.h"
#include "core/vars.h"
#include "devices/device_manager.h"
#include "db/fdb/fdb.h"
#include "engine_home.h"
#include "engine_site.h"
#include "engine_series.h"
#include "isql.h"
#include "modbus_slave.h"
#include "records/cumulative_record.h"
#include "records/device_records.h"
#include "vqx_test.h"

namespace {

class CumulativeEngine : public ::testing::Test {
  protected:
    void SetUp() override {
        slave_.set_device_id("TOVRAN", "ZT-821", "1.2.3");
        slave_.set_input(0, 0x0821);
        slave_.set_input(1, 10000);
        slave_.set_input(2, 77);
        slave_.set_input(3, 10203);
        slave_.set_holding(10, 500);
        ASSERT_EQ(0, slave_.start_tcp()) << slave_.error();
        path_ = "inet:tcp/127.0.0.1/" + std::to_string(slave_.port());
        const std::string revision = std::to_string(VQXS_CONFIG_REVISION);
        const char *rows[][3] = {
            {"version", "revision", revision.c_str()},
            {"site", "name", "Lab"},
            {"user/1", "login", "anna"},
            {"user/1", "rights", "s"},
            {"device/1", "type", "MODBUS_UNIVERSAL"},
            {"device/1", "name", "Miernik"},
            {"device/1", "id", "6"},
            {"device/1", "path", path_.c_str()},
            {"device/1", "modbus_address", "3"},
            {"device/1", "modbus_record_count", "1"},
            {"device/1", "modbus_name0", "T"},
            {"device/1", "modbus_reg0", "10"},
            {"device/1", "modbus_read_code0", "1"},
            {"device/1", "modbus_type0", "3"},
            {"device/2", "type", "ZT821"},
            {"device/2", "name", "Przelacznik"},
            {"device/2", "id", "7"},
            {"device/2", "path", path_.c_str()},
            {"device/2", "modbus_address", "3"},
            {"device/3", "type", "CUMULATIVE"},
            {"device/3", "name", "Kumulacja"},
            {"device/3", "id", "8"},
            {"device/3", "path", "demo:cumulative"},
            {"device/3", "cumulative_switch_name", "Przelacznik"},
            {"device/3", "cumulative_var_name", "Miernik/T"},
            {"device/3", "cumulative_input_count", "3"},
            {"device/3", "cumulative_switch_time", "0"},
            {"device/3", "log_run", "1"},
            {"device/3", "log_period", "1"},
            {"device/3", "input1", "P1"},
            {"device/3", "input2", "P2"},
            {"device/3", "input3", "P3"},
        };
        engine_test::write_config(home_, rows, {"user/1"});
        ports_ = engine_test::open_service(srv_, home_);
        ASSERT_FALSE(ports_.empty());
    }
    void TearDown() override {
        if (!closed_) srv_.close(nullptr);
        slave_.stop();
    }
    vqxs::device *device(uint32_t id) { return engine_test::site_device(srv_, id); }
    bool var_cell(const char *name, uint32_t *word) {
        return engine_test::var_word(srv_, name, word);
    }

    vqx_test::modbus_slave slave_{3};
    std::string path_;
    engine_test::engine_home home_;
    vqxs::main srv_;
    std::vector<uint16_t> ports_;
    bool closed_ = false;
};

TEST_F(CumulativeEngine, RelaysSwitchInOrderAndEverySlotFills) {
    ASSERT_NE(device(8), nullptr);
    // Each relay seen on in turn, and a slot variable for every input.
    std::set<uint16_t> seen;
    uint32_t p1 = 0, p2 = 0, p3 = 0;
    ASSERT_TRUE(vqx_test::wait_until([&] {
        seen.insert(slave_.holding(0));
        return var_cell("Kumulacja/P1", &p1) && var_cell("Kumulacja/P2", &p2) &&
               var_cell("Kumulacja/P3", &p3) && seen.count(1) && seen.count(2) && seen.count(4);
    }));
    EXPECT_EQ(p1 & 0xFFFFu, 500u);
    EXPECT_EQ(p2 & 0xFFFFu, 500u);
    EXPECT_EQ(p3 & 0xFFFFu, 500u);
    for (uint16_t relays : seen)
        EXPECT_TRUE(relays == 0 || relays == 1 || relays == 2 || relays == 4)
            << "never two relays on at once: " << relays;

    vqxs::device *d = device(8);
    EXPECT_EQ(d->status, 0u);
    pbuf_t snap;
    pbuf_init(&snap);
    vqxs_device_lock(d);
    ASSERT_EQ(pbuf_assign(&snap, d->snapshot()->data, d->snapshot()->length), 0);
    vqxs_device_unlock(d);
    uint32_t total = 0;
    ASSERT_EQ(pbuf_get_u32(&snap, &total), 0);
    const vqxc_device_model_t *row = vqxc_device_model_find("CUMULATIVE");
    ASSERT_NE(row, nullptr);
    auto data = std::make_unique<vqxc_cumulative_data_t>();
    ASSERT_EQ(row->codec(&snap, PBUF_MODE_DECODE, data.get(), row->version, nullptr), 0);
    pbuf_free(&snap);
    EXPECT_EQ(data->input_count, 3);
    EXPECT_EQ(data->slot_count, 3);
    EXPECT_EQ(data->unavailable, 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(data->slots[i].valid, 1) << i;
        EXPECT_EQ(data->slots[i].value & 0xFFFFu, 500u) << i;
    }

    // Each slot is a logged series of its input's name.
    uint32_t polls = d->poll_count;
    ASSERT_TRUE(vqx_test::wait_until([&] { return device(8)->poll_count >= polls + 3; }));
    srv_.close(nullptr);
    closed_ = true;
    for (const char *series : {"Lab/Kumulacja/P1", "Lab/Kumulacja/P3"}) {
        SCOPED_TRACE(series);
        auto values = engine_test::series_values(home_, series, false);
        ASSERT_FALSE(values.empty());
        EXPECT_DOUBLE_EQ(std::stod(values.back()), 500.0);
    }
}

} // namespace
