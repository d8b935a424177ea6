// The ADAM4017 and MPP04 classes on the Modbus driver against the libmodbus slave: the
// registers they read become the current data that clients decode with the shared codec and
// the variables; the ADAM4017's ranges and the calibration lines of its file (named after the
// device, made safe as a file name) give the channels' values; a failed poll keeps the record
// and marks the variables invalid. The calibration file's reader on its own.
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "base/config.h"
#include "common/cfg.h"
#include "common/comm/comm.h"
#include "common/sys/time.h"
#include "config_home.h"
#include "db/tablelist.h"
#include "db/vqxdb.h"
#include "devices/adam4017.h"
#include "devices/db_cache.h"
#include "devices/device_services.h"
#include "devices/device_status.h"
#include "devices/instrument_class.h"
#include "devices/registry.h"
#include "modbus_slave.h"
#include "records/device_records.h"
#include "records/instrument_records.h"
#include "support_device_wiring.h"
#include "support_instrument_row.h"

namespace {

struct mbinstr_var {
    uint32_t value;
    bool valid;
};
std::map<std::string, mbinstr_var> g_mbinstr_vars;

int mbinstr_var_set(vqxs_vars_t *, void **, uint32_t, const char *path, const char *, uint16_t,
                    const char *, const void *value, bool valid) {
    uint32_t v = 0;
    std::memcpy(&v, value, 4);
    g_mbinstr_vars[path] = {v, valid};
    return 0;
}

const vqxs_device_var_ops_t mbinstr_var_ops = {mbinstr_var_set, nullptr, nullptr, nullptr};

// The engine's measurement write, as a plain append to the data cache.
int mbinstr_data_write(vqxdb_t *db, const char *name, const char *info, const void *record) {
    return vqxdb_data_append(db, name, info, record, true);
}

uint32_t float_bits(float f) {
    uint32_t v = 0;
    std::memcpy(&v, &f, sizeof v);
    return v;
}

class ModbusInstrument : public vqx_test::transports_test {
  protected:
    void SetUp() override {
        sys_fake_clock_install(10000, 1700000000, 0);
        g_mbinstr_vars.clear();
        vqxs_device_set_var_ops(&mbinstr_var_ops);
        ASSERT_EQ(access_queue_init(&queue_), 0);
        ASSERT_EQ(access_request_init(&node_), 0);
        cfg_init(&tree_);
        ASSERT_EQ(cfg_set_int_at(&tree_, "device/1", "address", 5), 0);
        comm_device_init(&dev_);
    }
    void TearDown() override {
        if (device_ != nullptr) device_->close_driver();
        device_.reset();
        comm_device_destroy(&dev_);
        slave_.stop();
        cfg_destroy(&tree_);
        access_request_destroy(&node_);
        access_queue_destroy(&queue_);
        vqxs_device_set_var_ops(nullptr);
        sys_fake_clock_remove();
    }
    // Starts the slave and configures a device of the class on it.
    void make(vqxs_device_query_t query, const char *name, const char *type) {
        ASSERT_EQ(0, slave_.start_tcp()) << slave_.error();
        const std::string path = "inet:tcp/127.0.0.1/" + std::to_string(slave_.port());
        ASSERT_EQ(0, comm_device_create(&dev_, path.c_str()));
        device_ = std::make_unique<vqxs::device>(query, 4, home_.cfg(), nullptr, nullptr, name,
                                                 type);
        ASSERT_EQ(vqx_test::device_wire(*device_, wiring(), type, &tree_, path.c_str()), 0);
        ASSERT_EQ(0, comm_device_open(&dev_, path.c_str(), 0));
    }
    vqx_test::device_wiring wiring() { return {&dev_, &queue_, &node_, home_.cfg()}; }
    int poll() { return vqx_test::device_poll(*device_, wiring(), &interval_ms_); }
    // The record clients receive, decoded with the model table's codec.
    template <typename T> T client_record() {
        T record{};
        const vqxc_device_model_t *model = vqxc_device_model_find(device_->type);
        EXPECT_NE(model, nullptr);
        if (model == nullptr) return record;
        EXPECT_EQ(model->size, sizeof(T));
        pbuf_t *snap = device_->snapshot();
        pbuf_rewind(snap);
        uint32_t total = 0;
        EXPECT_EQ(pbuf_get_u32(snap, &total), 0);
        EXPECT_EQ(model->codec(snap, PBUF_MODE_DECODE, &record, model->version, nullptr), 0);
        EXPECT_EQ(snap->cursor, snap->length);
        return record;
    }

    vqx_test::config_home home_;
    vqx_test::modbus_slave slave_{5};
    access_queue_t queue_{};
    access_request_t node_{};
    cfg_node_t tree_;
    comm_device_t dev_;
    std::unique_ptr<vqxs::device> device_;
    uint32_t interval_ms_ = 0;
};

TEST_F(ModbusInstrument, Adam4017ScalesItsRangesAndAppliesTheCalibrationLines) {
    // The device's name is no file name as it stands: the file is looked for under the safe one.
    {
        std::ofstream cal(home_.data("Hala_A_1.cal"), std::ios::binary);
        cal << "# kalibracja\n\n3 2.0 0.5\n9 1 1\n2 abc 1\n4 nan 1\n";
    }
    struct channel_case {
        bool enabled;
        uint16_t range;
        uint16_t reg;
        float raw;
        float value;
        bool calibrated;
    };
    const channel_case cases[8] = {
        {true, 8, 0xC000, 5.0f, 5.0f, false},    // +-10 V: half scale up
        {true, 13, 0x8000, 0.0f, 0.0f, false},   // mid scale is 0 in every range
        {true, 8, 0xC000, 5.0f, 10.5f, true},    // line 2 x + 0.5
        {true, 11, 0x4000, -250.0f, -250.0f, false},
        {false, 9, 0xFFFF, 0.0f, 0.0f, false},   // switched off: 0, not logged
        {true, 7, 0x0000, -20.0f, -20.0f, false},
        {true, 9, 0x6000, -1.25f, -1.25f, false},
        {true, 12, 0xA000, 37.5f, 37.5f, false},
    };
    uint16_t mask = 0;
    for (int i = 0; i < 8; ++i) {
        if (cases[i].enabled) mask |= uint16_t(1u << i);
        slave_.set_holding(200 + i, uint16_t(0x1200 | cases[i].range)); // the high byte is not the code
        slave_.set_input(i, cases[i].reg);
    }
    slave_.set_holding(220, mask);
    make(adam4017_device_query, "Hala/A:1", "ADAM4017");
    device_->poll_period = 3000;

    ASSERT_EQ(poll(), 0);
    EXPECT_EQ(interval_ms_, 3000u);
    EXPECT_EQ(device_->status, uint32_t(VQXS_DEVICE_STATUS_OK));
    const auto data = client_record<vqxs_adam4017_data_t>();
    ASSERT_EQ(device_->query(VQXS_QUERY_VARS, nullptr), 0);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i + 1);
        const channel_case &c = cases[i];
        const vqxs_adam4017_channel_t &got = data.channels[i];
        EXPECT_EQ(got.enabled, c.enabled);
        EXPECT_EQ(got.range, c.range);
        EXPECT_FLOAT_EQ(got.raw, c.raw);
        EXPECT_FLOAT_EQ(got.value, c.value);
        EXPECT_EQ(got.calibrated, c.calibrated);
        const mbinstr_var &var = g_mbinstr_vars["Hala/A:1/V" + std::to_string(i + 1)];
        EXPECT_EQ(var.value, float_bits(c.value));
        EXPECT_TRUE(var.valid);
    }

    // A module that refuses: the last reading stays, the variables are invalid.
    slave_.script_exception(2, 100);
    EXPECT_NE(poll(), 0);
    EXPECT_NE(device_->status, uint32_t(VQXS_DEVICE_STATUS_OK));
    EXPECT_EQ(std::memcmp(device_->data_record(), &data, sizeof data), 0);
    g_mbinstr_vars.clear();
    ASSERT_EQ(device_->query(VQXS_QUERY_VARS, nullptr), 0);
    ASSERT_EQ(g_mbinstr_vars.size(), 8u);
    for (const auto &[path, var] : g_mbinstr_vars)
        EXPECT_FALSE(var.valid) << path;
}

// The log on the fake clock: at every multiple of the log period a record per switched-on
// input goes into the data cache, none between them and none for a switched-off input.
TEST_F(ModbusInstrument, Adam4017LogsItsSwitchedOnInputsAtEveryLogPeriod) {
    ASSERT_EQ(vqxdb_global_init(), 0);
    vqxs_db_reset(vqxs_db_main());
    vqxs_db_cache_init(vqxs_db_cache_main());
    const std::string location = "fdb:" + home_.data("cache_fdb.dat").string();
    ASSERT_EQ(vqxdb_open(vqxs_db_main(), location.c_str(), 0, nullptr, 0), 0);
    auto count = [](const char *table) {
        vqxdb_table_t *t = vqxdb_table_find(vqxs_db_main(), VQXDB_TYPE_DATA, table);
        if (t == nullptr) return -1;
        uint32_t n = 0;
        EXPECT_EQ(vqxdb_table_count_range(vqxs_db_main(), t, 0, 0x7FFFFFFF, &n), 0);
        return int(n);
    };

    slave_.set_holding(220, 0x05); // inputs 1 and 3
    for (int i = 0; i < 8; ++i) {
        slave_.set_holding(200 + i, 8);
        slave_.set_input(i, 0xC000);
    }
    ASSERT_EQ(0, slave_.start_tcp()) << slave_.error();
    const std::string path = "inet:tcp/127.0.0.1/" + std::to_string(slave_.port());
    ASSERT_EQ(0, comm_device_create(&dev_, path.c_str()));
    cfg_node_t *tree = vqxs_config_lock(home_.cfg());
    cfg_set_string_at(tree, "site", "name", "SITE");
    cfg_node_t *node = cfg_add_node(tree, nullptr, "device/d1");
    cfg_set_string(tree, node, "name", "Analog");
    cfg_set_string(tree, node, "type", "ADAM4017");
    cfg_set_int(tree, node, "address", 5);
    cfg_set_int(tree, node, "log_run", 1);
    cfg_set_int(tree, node, "log_period", 60);
    device_ = std::make_unique<vqxs::device>(adam4017_device_query, 4, home_.cfg(), tree, node,
                                             "Analog", "ADAM4017");
    vqxs_config_unlock(home_.cfg());
    tree = vqxs_config_lock(home_.cfg());
    const int wired =
        vqx_test::device_wire(*device_, wiring(), "ADAM4017", tree, path.c_str(), "device/d1");
    vqxs_config_unlock(home_.cfg());
    ASSERT_EQ(wired, 0);
    ASSERT_EQ(0, comm_device_open(&dev_, path.c_str(), 0));
    ASSERT_EQ(vqxs_device_read_log_config(device_->view()), 0);
    vqxs_device_set_data_writer(mbinstr_data_write);

    // The clock starts 20 s past a multiple of 60 (1700000000 = 28333333 x 60 + 20).
    struct step {
        uint32_t advance_s;
        int logged; // records of each switched-on input so far
    };
    const step steps[] = {{0, 0}, {30, 0}, {10, 1}, {59, 1}, {1, 2}, {125, 3}};
    for (const step &st : steps) {
        SCOPED_TRACE(st.advance_s);
        sys_fake_clock_advance(st.advance_s * 1000);
        ASSERT_EQ(poll(), 0);
        EXPECT_EQ(count("SITE/Analog/V1"), st.logged == 0 ? -1 : st.logged);
        EXPECT_EQ(count("SITE/Analog/V3"), st.logged == 0 ? -1 : st.logged);
        EXPECT_EQ(count("SITE/Analog/V2"), -1);
    }
    vqxs_device_set_data_writer(nullptr);
    device_->close_driver();
    device_.reset();
    vqxs_db_reset(vqxs_db_main());
    vqxdb_global_done();
}

TEST_F(ModbusInstrument, Mpp04TakesItsFloatsWithTheSecondRegisterHigh) {
    slave_.set_input(0, 0x0000);
    slave_.set_input(1, 0x3F80); // Q = 1.0
    slave_.set_input(2, 0x0000);
    slave_.set_input(3, 0xC120); // -10.0
    slave_.set_input(13, 0x4000);
    slave_.set_input(12, 0x0000); // 2.0
    slave_.set_input(1000, 77);
    slave_.set_holding(1001, 5);
    slave_.set_holding(1002, 0xFFFE);
    make(mpp04_device_query, "Przeplyw", "MPP04");

    ASSERT_EQ(poll(), 0);
    EXPECT_EQ(interval_ms_, 1000u); // no poll period: every second
    const auto data = client_record<vqxs_mpp04_data_t>();
    EXPECT_FLOAT_EQ(data.values[0], 1.0f);
    EXPECT_FLOAT_EQ(data.values[1], -10.0f);
    EXPECT_FLOAT_EQ(data.values[6], 2.0f);
    EXPECT_EQ(data.input_1000, 77);
    EXPECT_EQ(data.holding[0], 5);
    EXPECT_EQ(data.holding[1], 0xFFFE);
    ASSERT_EQ(device_->query(VQXS_QUERY_VARS, nullptr), 0);
    ASSERT_EQ(g_mbinstr_vars.size(), 1u);
    EXPECT_EQ(g_mbinstr_vars["Przeplyw/Q"].value, float_bits(1.0f));
    EXPECT_TRUE(g_mbinstr_vars["Przeplyw/Q"].valid);
}

TEST(Adam4017Calibration, LinesSetOnlyTheirOwnChannel) {
    struct line_case {
        std::string text;
        int channel; // 0: no channel calibrated
        double a, b;
    };
    const line_case cases[] = {
        {"3 2.0 0.5\n", 3, 2.0, 0.5},
        {"  8\t-1.5   1e2 trailing words\r\n", 8, -1.5, 100.0},
        {"1 1 1\n1 3 4", 1, 3.0, 4.0},      // the later line wins; no line end at the end
        {"#3 2 1\n", 0, 0, 0},
        {"0 2 1\n9 2 1\n-1 2 1\n", 0, 0, 0}, // channels outside 1..8
        {"3 2\n", 0, 0, 0},                  // b missing
        {"3 x 1\n", 0, 0, 0},
        {"3 inf 1\n3 1 nan\n3 1e39 0\n", 0, 0, 0}, // no finite single-precision number
        {"3 2,5 1\n", 0, 0, 0},              // a decimal comma reads as 2 and no b
        {std::string("3 2 1\0 x", 8), 3, 2.0, 1.0}, // a NUL ends the line
    };
    for (const line_case &c : cases) {
        SCOPED_TRACE(c.text);
        adam4017_calibration_t cal;
        adam4017_calibration_reset(&cal);
        adam4017_calibration_parse(c.text.data(), c.text.size(), &cal);
        for (int i = 0; i < 8; ++i) {
            const bool mine = i + 1 == c.channel;
            EXPECT_EQ(cal.calibrated[i], mine ? 1 : 0) << i;
            EXPECT_DOUBLE_EQ(cal.a[i], mine ? c.a : 1.0) << i;
            EXPECT_DOUBLE_EQ(cal.b[i], mine ? c.b : 0.0) << i;
        }
    }
}

// The file name stays inside the data directory whatever the device is called.
TEST(Adam4017Calibration, FileNameIsTheSafeDeviceName) {
    EXPECT_EQ(adam4017_calibration_path("/d", "Hala/A:1"), "/d/Hala_A_1.cal");
    const std::string up = adam4017_calibration_path("/d", "../../etc/x");
    EXPECT_EQ(up.find('/', 3), std::string::npos) << up;
    EXPECT_NE(up.substr(3, 2), "..") << up;
}

TEST(Adam4017Calibration, EveryModbusInstrumentHasItsRegistryAndModelRow) {
    for (const vqxs_instrument_class_t *row :
         {&adam4017_instrument_class, &mpp04_instrument_class, &i7188e_instrument_class}) {
        ASSERT_NO_FATAL_FAILURE(vqx_test::expect_instrument_registered(row));
    }
}

} // namespace
