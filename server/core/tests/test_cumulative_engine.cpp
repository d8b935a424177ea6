// A switched measurement end to end: the engine polls the ZT821 relay module's emulator (the
// libmodbus slave, Modbus TCP on loopback; it starts with relays 1 and 8 on); the CUMULATIVE
// device takes a computed user variable as its measuring variable, switches the relays in order
// (one on at a time) and fills one slot per input, each a variable and a logged series of its
// own, and its current-data record decodes with the shared codec.
#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "common/byteorder.h"
#include "common/pbuf.h"
#include "base/config.h"
#include "core/server.h"
#include "core/site.h"
#include "base/status.h"
#include "core/vars.h"
#include "devices/device_manager.h"
#include "db/fdb/fdb.h"
#include "engine_home.h"
#include "engine_site.h"
#include "engine_series.h"
#include "isql.h"
#include "instrument_emu.h"
#include "modbus_slave.h"
#include "records/cumulative_record.h"
#include "records/device_records.h"
#include "vqx_test.h"

namespace {

class CumulativeEngine : public ::testing::Test {
  protected:
    void SetUp() override {
        const instrument_emu::instrument *zt821 = instrument_emu::find("ZT821");
        ASSERT_NE(zt821, nullptr);
        zt821->load(slave_);
        ASSERT_EQ(0, slave_.start_tcp()) << slave_.error();
        path_ = "inet:tcp/127.0.0.1/" + std::to_string(slave_.port());
        const std::string revision = std::to_string(VQXS_CONFIG_REVISION);
        const char *rows[][3] = {
            {"version", "revision", revision.c_str()},
            {"site", "name", "Lab"},
            {"user/1", "login", "anna"},
            {"user/1", "rights", "s"},
            {"user_var/1", "name", "Pomiar"},
            {"user_var/1", "info", "f6.1|C|888888.8|6|4|C9742400|49742400|49742410|49742410|7"},
            {"user_var/1", "type", "2"},
            {"user_var/1", "function", "(21.5)*2"},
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
            {"device/3", "cumulative_var_name", "Pomiar"},
            {"device/3", "cumulative_input_count", "3"},
            {"device/3", "cumulative_switch_time", "0"},
            {"device/3", "log_run", "1"},
            {"device/3", "log_period", "1"},
            {"device/3", "input1", "P1"},
            {"device/3", "input2", "P2"},
            {"device/3", "input3", "P3"},
        };
        engine_test::write_config(home_, rows, {"user/1"});
        first_relays_ = slave_.holding(0);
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
    // The relay states as they changed: the emulator's own, then each write of holding register
    // 0 (function 6, as the ZT821 driver switches) that the slave received, in order. Taken
    // from the slave's requests rather than sampled, so that no switch is missed, also one the
    // engine made before the test looked.
    std::vector<uint16_t> relay_states() {
        std::vector<uint16_t> states{first_relays_};
        for (const std::string &f : slave_.requests()) {
            // MBAP header (7 bytes), function, register, value.
            if (f.size() < 12 || uint8_t(f[7]) != 0x06 || f[8] != 0 || f[9] != 0) continue;
            const uint16_t value = uint16_t(uint8_t(f[10]) << 8 | uint8_t(f[11]));
            if (value != states.back()) states.push_back(value);
        }
        return states;
    }

    vqx_test::modbus_slave slave_{3};
    std::string path_;
    uint16_t first_relays_ = 0;
    engine_test::engine_home home_;
    vqxs::main srv_;
    std::vector<uint16_t> ports_;
    bool closed_ = false;
};

TEST_F(CumulativeEngine, RelaysSwitchInOrderAndEverySlotFills) {
    ASSERT_NE(device(8), nullptr);
    // The relay states as they change, from the emulator's own (relays 1 and 8 on): one of the
    // three input relays on at a time, in input order, and relay 8, no input of this device,
    // left as it was. Every slot takes the variable's value (43.0).
    const uint32_t reading = 0x422C0000u; // 43.0f
    std::vector<uint16_t> states;
    uint32_t p[3] = {0, 0, 0};
    ASSERT_TRUE(vqx_test::wait_until([&] {
        states = relay_states();
        return var_cell("Kumulacja/P1", &p[0]) && var_cell("Kumulacja/P2", &p[1]) &&
               var_cell("Kumulacja/P3", &p[2]) && p[0] == reading && p[1] == reading &&
               p[2] == reading && states.size() >= 5;
    }));
    // The device may have switched once before the first look: the cycle is checked from the
    // input the first state shows on.
    const uint32_t first = states[0] & 0x07u;
    ASSERT_TRUE(first == 1u || first == 2u || first == 4u) << states[0];
    const size_t phase = first == 1u ? 0 : first == 2u ? 1 : 2;
    for (size_t i = 0; i < states.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(states[i] & 0x07u, 1u << ((phase + i) % 3));
        EXPECT_EQ(states[i] & 0xF8u, 0x80u);
    }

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
        EXPECT_EQ(data->slots[i].value, reading) << i;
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
        EXPECT_DOUBLE_EQ(std::stod(values.back()), 43.0);
    }
}

} // namespace
