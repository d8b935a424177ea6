// The configurable Modbus device class: the block plan, data numbers and word orders, and a
// device polling and writing the libmodbus slave over Modbus TCP (types, orders, coils, bits,
// scaling, smoothing, the retry delay, writes and their refusals, logging settings). The
// current-data record is read back from the device's snapshot with the shared codec.
#include "devices/modbus_universal.h"

#include <gtest/gtest.h>
#include <locale.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/status.h"
#include "base/vqxs.h"
#include "common/cfg.h"
#include "common/comm/comm.h"
#include "common/fifo.h"
#include "common/sys/sync.h"
#include "common/sys/time.h"
#include "devices/registry.h"
#include "modbus/modbus.h"
#include "modbus_slave.h"
#include "pty_pair.h"
#include "records/device_records.h"
#include "records/modbus_universal_record.h"
#include "support_device_wiring.h"

namespace {

TEST(ModbusUniversalPlan, DataNumbersAndWordOrders) {
    struct address_case {
        uint16_t reg;
        uint8_t read_code, data_number;
        uint16_t address;
    };
    const address_case addresses[] = {
        {40001, 1, 0, 0},   {40000, 1, 0, 40000}, {40011, 1, 0, 10}, {30001, 0, 0, 0},
        {30005, 1, 0, 30005}, {1, 2, 0, 0},       {0, 2, 0, 0},      {40001, 1, 1, 40001},
    };
    for (const auto &c : addresses)
        EXPECT_EQ(mbu_protocol_address(c.reg, c.read_code, c.data_number), c.address)
            << c.reg << " code " << int(c.read_code) << " dn " << int(c.data_number);

    const uint32_t combined[4] = {0x12345678u, 0x34127856u, 0x56781234u, 0x78563412u};
    for (uint32_t order = 0; order < 4; ++order)
        EXPECT_EQ(mbu_combine_words(0x1234, 0x5678, order), combined[order]) << order;
}

mbu_register_t plan_reg(uint8_t code, uint16_t address, uint8_t type, uint8_t separate = 0) {
    mbu_register_t r{};
    r.read_code = code;
    r.address = r.reg = address;
    r.type = type;
    r.separate = separate;
    r.count = (type >= 5 && type <= 7) ? 2 : 1;
    return r;
}

TEST(ModbusUniversalPlan, BlocksCoverRunsUpToTheirLimits) {
    // Two adjacent 16-bit holding registers and a float two further: one request of count 4.
    std::vector<mbu_register_t> regs = {plan_reg(1, 0, 3), plan_reg(1, 1, 4), plan_reg(1, 2, 7)};
    mbu_plan_blocks(regs.data(), regs.size());
    EXPECT_EQ(regs[0].count, 4);
    EXPECT_EQ(regs[1].count, 0);
    EXPECT_EQ(regs[2].count, 0);

    // 130 adjacent input registers: 125, then a new block of 5 at the first one not taken; the
    // holding register at the same address and the separate one stand alone; a gap starts anew.
    regs.clear();
    for (uint16_t a = 0; a < 130; ++a) regs.push_back(plan_reg(0, a, 3));
    regs.push_back(plan_reg(1, 0, 3));
    regs.push_back(plan_reg(0, 131, 6, 1));
    regs.push_back(plan_reg(0, 200, 5));
    mbu_plan_blocks(regs.data(), regs.size());
    EXPECT_EQ(regs[0].count, 125);
    EXPECT_EQ(regs[124].count, 0);
    EXPECT_EQ(regs[125].count, 5);
    EXPECT_EQ(regs[130].count, 1);
    EXPECT_EQ(regs[131].count, 2); // a separate read keeps its own size
    EXPECT_EQ(regs[132].count, 2);

    // 1030 coils: 1024, then 6.
    regs.clear();
    for (uint16_t a = 0; a < 1030; ++a) regs.push_back(plan_reg(2, a, 1));
    mbu_plan_blocks(regs.data(), regs.size());
    EXPECT_EQ(regs[0].count, 1024);
    EXPECT_EQ(regs[1023].count, 0);
    EXPECT_EQ(regs[1024].count, 6);
}

// One register of the configuration: key suffix values.
struct reg_cfg {
    const char *name;
    int reg, read_code, type;
    int bit = 0;
    int read_only = 1;
    const char *scale_a = nullptr; // scale_enable with scale_a and scale_b
    const char *scale_b = "0";
    int separate = 0;
    const char *filter = nullptr; // filter_enable with this weight
    int data_number = 1;
};

// A device of the class on the libmodbus slave (unit 7) over Modbus TCP on a free loopback
// port; "device/1" holds its keys. The fake clock drives the retry delay and the smoothing.
class ModbusUniversalDevice : public vqx_test::transports_test {
  protected:
    void SetUp() override {
        sys_fake_clock_install(1000000, 1700000000, 0);
        start_slave();
        if (HasFatalFailure()) return;
        ASSERT_EQ(access_queue_init(&queue_), 0);
        ASSERT_EQ(access_request_init(&node_), 0);
        cfg_init(&tree_);
        comm_device_init(&dev_);
        set("modbus_address", "7");
    }
    void TearDown() override {
        if (device_ != nullptr) {
            device_->query(VQXS_QUERY_STOP, nullptr);
            device_->close_driver();
        }
        device_.reset();
        comm_device_destroy(&dev_);
        slave_.stop();
        cfg_destroy(&tree_);
        access_request_destroy(&node_);
        access_queue_destroy(&queue_);
        sys_fake_clock_remove();
    }

    // The slave's line and the device's path: Modbus TCP on a free loopback port.
    virtual void start_slave() {
        ASSERT_EQ(0, slave_.start_tcp()) << slave_.error();
        path_ = "inet:tcp/127.0.0.1/" + std::to_string(slave_.port());
    }
    void set(const std::string &key, const std::string &value) {
        ASSERT_EQ(cfg_set_string_at(&tree_, "device/1", key.c_str(), value.c_str()), 0);
    }
    void configure(const std::vector<reg_cfg> &regs) {
        set("modbus_record_count", std::to_string(regs.size()));
        for (size_t n = 0; n < regs.size(); ++n) {
            const reg_cfg &r = regs[n];
            std::string s = std::to_string(n);
            set("modbus_name" + s, r.name);
            set("modbus_reg" + s, std::to_string(r.reg));
            set("modbus_read_code" + s, std::to_string(r.read_code));
            set("modbus_type" + s, std::to_string(r.type));
            set("modbus_data_number" + s, std::to_string(r.data_number));
            set("bit_number" + s, std::to_string(r.bit));
            set("modbus_read_only" + s, std::to_string(r.read_only));
            set("separate_reading" + s, std::to_string(r.separate));
            if (r.scale_a != nullptr) {
                set("scale_enable" + s, "1");
                set("scale_a" + s, r.scale_a);
                set("scale_b" + s, r.scale_b);
            }
            if (r.filter != nullptr) {
                set("filter_enable" + s, "1");
                set("filter_value" + s, r.filter);
            }
        }
    }
    int make(vqxs_device_query_t query = modbus_universal_device_query) {
        EXPECT_EQ(0, comm_device_create(&dev_, path_.c_str()));
        device_ = std::make_unique<vqxs::device>(query, 3, nullptr,
                                                 nullptr, nullptr, "Sterownik",
                                                 "MODBUS_UNIVERSAL");
        int rc =
            vqx_test::device_wire(*device_, wiring(), "MODBUS_UNIVERSAL", &tree_, path_.c_str());
        if (rc != 0) return rc;
        rc = comm_device_open(&dev_, path_.c_str(), 0);
        if (rc != 0) return rc;
        uint32_t timeout = 2000;
        vqxs_device_request_t request{};
        vqxs_device_request_init(&request, device_.get(), 0, nullptr, nullptr);
        vqxs_device_request_set(&request, dev_request_make<modbus_set_timeout_request>(&timeout));
        return vqxs_device_call(device_.get(), &request);
    }
    vqx_test::device_wiring wiring() { return {&dev_, &queue_, &node_}; }
    int poll() { return vqx_test::device_poll(*device_, wiring()); }
    // The published record as a client decodes it from the snapshot.
    std::vector<vqxc_mbu_value_t> record(uint32_t *log_period = nullptr) {
        const vqxc_device_model_t *row = vqxc_device_model_find("MODBUS_UNIVERSAL");
        EXPECT_NE(row, nullptr);
        vqxc_mbu_data_t data{};
        EXPECT_EQ(vqx_test::device_snapshot_decode(*device_, row->codec, row->version, &data), 0);
        std::vector<vqxc_mbu_value_t> out;
        list_node_t *node = list_first(&data.values);
        while (node != nullptr)
            out.push_back(*static_cast<vqxc_mbu_value_t *>(list_next(&data.values, &node)));
        if (log_period != nullptr) *log_period = data.log_period;
        vqxc_modbus_universal_data_free(&data);
        return out;
    }
    // A device function with its record's bytes (total length added).
    int function(int32_t code, const pbuf_t &record) {
        pbuf_t in, answer;
        pbuf_init(&in);
        pbuf_init(&answer);
        pbuf_put_u32(&in, 4 + record.length);
        pbuf_put_bytes(&in, record.data, record.length);
        pbuf_rewind(&in);
        vqxs_device_command_t cmd{};
        cmd.code = code;
        cmd.input = &in;
        cmd.output = &answer;
        cmd.rights = VQXS_RIGHT_OPERATE;
        cmd.user_name = "anna";
        int rc = device_->query(VQXS_QUERY_COMMAND, &cmd);
        pbuf_free(&in);
        pbuf_free(&answer);
        return rc;
    }
    int write_item(uint32_t index, double value, uint32_t raw, bool is_float) {
        vqxc_mbu_value_t item{};
        item.index = index;
        item.value = value;
        item.raw = raw;
        item.is_float = is_float;
        item.valid = 1;
        pbuf_t pb;
        pbuf_init(&pb);
        vqxc_modbus_universal_value_serialize(&pb, PBUF_MODE_ENCODE, &item,
                                              VQXC_MBU_RECORD_VERSION, nullptr);
        int rc = function(VQXC_MBU_FUNC_WRITE, pb);
        pbuf_free(&pb);
        return rc;
    }
    static const vqxc_mbu_value_t *by_index(const std::vector<vqxc_mbu_value_t> &values,
                                            uint32_t index) {
        for (const auto &v : values)
            if (v.index == index) return &v;
        return nullptr;
    }

    vqx_test::modbus_slave slave_{7};
    std::string path_;
    access_queue_t queue_{};
    access_request_t node_{};
    cfg_node_t tree_;
    comm_device_t dev_;
    std::unique_ptr<vqxs::device> device_;
};

TEST_F(ModbusUniversalDevice, ReadsEveryTypeOrderCoilAndBit) {
    // Holding 0..1: 0x4048F5C3 (3.14f) high word first; 2..3 the same float read separately;
    // 4..5 1e12f read separately; 10: -2 as i16; 11..12: 0x00020001 as u32 (order 2 below);
    // input 20: 0x1234 (u8 takes 0x34, i8 of 0x80FF is -1); input 30..31 a quiet NaN.
    slave_.set_holding(0, 0x4048);
    slave_.set_holding(1, 0xF5C3);
    slave_.set_holding(10, 0xFFFE);
    slave_.set_holding(11, 0x0001); // order 2: second word high → 0x00020001
    slave_.set_holding(12, 0x0002);
    slave_.set_input(20, 0x1234);
    slave_.set_input(21, 0x80FF);
    slave_.set_input(22, 0x0004);
    slave_.set_input(30, 0x7FC0);
    slave_.set_input(31, 0x0000);
    slave_.set_coil(5, true);
    slave_.set_coil(6, false);
    set("modbus_int32_bytes_order", "2");
    configure({
        {"F", 0, 1, 7},
        {"Fsep", 2, 1, 7, 0, 1, nullptr, "0", 1},
        {"I16", 10, 1, 4},
        {"U32", 11, 1, 5},
        {"U8", 20, 0, 1},
        {"I8", 21, 0, 2},
        {"Bit3", 22, 0, 3, 3},
        {"NaN", 30, 0, 7},
        {"C5", 5, 2, 1},
        {"C6", 6, 2, 1},
        {"Scaled", 40011, 1, 3, 0, 1, "0.5", "-1", 0, nullptr, 0}, // data number → address 10
        {"Big", 4, 1, 7, 0, 1, nullptr, "0", 1}, // 1e12 read separately: its integer saturates
    });
    slave_.set_holding(2, 0x4048);
    slave_.set_holding(3, 0xF5C3);
    slave_.set_holding(4, 0x5368);
    slave_.set_holding(5, 0xD4A5);
    ASSERT_EQ(make(), 0);
    slave_.clear_requests();
    ASSERT_EQ(poll(), 0);
    std::vector<vqxc_mbu_value_t> values = record();
    ASSERT_EQ(values.size(), 12u);
    struct expect {
        uint32_t index;
        uint8_t valid;
        double value;
        uint32_t raw;
    };
    const expect cases[] = {
        {0, 1, double(3.14f), 0x4048F5C3u},
        {1, 1, double(3.14f), 3},
        {2, 1, -2, uint32_t(-2)},
        {3, 1, double(0x00020001u), 0x00020001u},
        {4, 1, 0x34, 0x34},
        {5, 1, -1, uint32_t(-1)},
        {6, 1, 1, 1},
        {7, 0, 0, 0x7FC00000u},
        {8, 1, 1, 1},
        {9, 1, 0, 0},
        {10, 1, 0.5 * 0xFFFE - 1, 0xFFFE},
        {11, 1, double(std::bit_cast<float>(0x5368D4A5u)), 0x7FFFFFFFu},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.index);
        const vqxc_mbu_value_t *v = by_index(values, c.index);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->valid, c.valid);
        if (c.valid) {
            EXPECT_DOUBLE_EQ(v->value, c.value);
        }
        EXPECT_EQ(v->raw, c.raw);
    }
    // Blocks: holding 0..1, holding 10..12, input 20..22, input 30..31, coils 5..6, and the
    // two separate floats: seven requests.
    EXPECT_EQ(slave_.requests().size(), 7u);
}

// Each word order against the slave, for 32-bit values read in a block (the class combines
// the words) and read separately (the driver does): the two registers as an instrument of that
// order holds 3.14f, 0x12345678 and -2.
struct mbu_order_case {
    uint32_t order;
    uint16_t f[2], u[2], i[2];
};
class ModbusUniversalOrder : public ModbusUniversalDevice,
                             public ::testing::WithParamInterface<mbu_order_case> {};

TEST_P(ModbusUniversalOrder, ThirtyTwoBitValuesInEveryWordOrder) {
    const mbu_order_case &c = GetParam();
    for (uint16_t base : {0, 10}) {
        slave_.set_holding(base, c.f[0]);
        slave_.set_holding(base + 1, c.f[1]);
        slave_.set_holding(base + 2, c.u[0]);
        slave_.set_holding(base + 3, c.u[1]);
        slave_.set_holding(base + 4, c.i[0]);
        slave_.set_holding(base + 5, c.i[1]);
    }
    set("modbus_float_bytes_order", std::to_string(c.order));
    set("modbus_int32_bytes_order", std::to_string(c.order));
    configure({
        {"F", 0, 1, 7},
        {"U", 2, 1, 5},
        {"I", 4, 1, 6},
        {"Fs", 10, 1, 7, 0, 1, nullptr, "0", 1},
        {"Us", 12, 1, 5, 0, 1, nullptr, "0", 1},
        {"Is", 14, 1, 6, 0, 1, nullptr, "0", 1},
    });
    ASSERT_EQ(make(), 0);
    ASSERT_EQ(poll(), 0);
    std::vector<vqxc_mbu_value_t> values = record();
    for (uint32_t separate : {0u, 3u}) {
        SCOPED_TRACE(separate != 0 ? "read separately" : "read in the block");
        EXPECT_DOUBLE_EQ(by_index(values, separate)->value, double(3.14f));
        EXPECT_EQ(by_index(values, separate + 1)->raw, 0x12345678u);
        EXPECT_DOUBLE_EQ(by_index(values, separate + 2)->value, -2.0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Orders, ModbusUniversalOrder,
    ::testing::Values(mbu_order_case{0, {0x4048, 0xF5C3}, {0x1234, 0x5678}, {0xFFFF, 0xFFFE}},
                      mbu_order_case{1, {0x4840, 0xC3F5}, {0x3412, 0x7856}, {0xFFFF, 0xFEFF}},
                      mbu_order_case{2, {0xF5C3, 0x4048}, {0x5678, 0x1234}, {0xFFFE, 0xFFFF}},
                      mbu_order_case{3, {0xC3F5, 0x4840}, {0x7856, 0x3412}, {0xFEFF, 0xFFFF}}),
    [](const ::testing::TestParamInfo<mbu_order_case> &info) {
        return "Order" + std::to_string(info.param.order);
    });

TEST_F(ModbusUniversalDevice, InnerRegistersTakeTheirOwnTablesBlock) {
    // Input 1 lies inside the input block at 0; holding 0..3 is read between the two in list
    // order (sorted by number: in0, h0, in1, ...). in1 must show the input word.
    slave_.set_input(0, 100);
    slave_.set_input(1, 101);
    for (int a = 0; a < 4; ++a) slave_.set_holding(a, uint16_t(200 + a));
    configure({{"in0", 0, 0, 3}, {"in1", 1, 0, 3}, {"h0", 0, 1, 3}, {"h1", 1, 1, 3},
               {"h2", 2, 1, 3}, {"h3", 3, 1, 3}});
    ASSERT_EQ(make(), 0);
    ASSERT_EQ(poll(), 0);
    std::vector<vqxc_mbu_value_t> values = record();
    EXPECT_EQ(by_index(values, 1)->raw, 101u);
    EXPECT_EQ(by_index(values, 3)->raw, 201u);
}

TEST_F(ModbusUniversalDevice, FailedRegisterWaitsTenSecondsAndThePollKeepsItsError) {
    slave_.set_holding(0, 7);
    configure({{"A", 0, 1, 3}});
    ASSERT_EQ(make(), 0);
    slave_.script_exception(2, 1); // illegal address, once
    int first = poll();
    EXPECT_NE(first, 0);
    slave_.clear_requests();
    sys_fake_clock_advance(9000);
    EXPECT_EQ(poll(), first); // skipped: no request, the last poll's error
    EXPECT_EQ(slave_.requests().size(), 0u);
    sys_fake_clock_advance(1000);
    EXPECT_EQ(poll(), 0);
    EXPECT_EQ(record()[0].raw, 7u);
}

TEST_F(ModbusUniversalDevice, SmoothingWithinFifteenSeconds) {
    slave_.set_holding(0, 10);
    configure({{"T", 0, 1, 3, 0, 1, nullptr, "0", 0, "0.2"}, {"NoWeight", 1, 1, 3}});
    set("filter_enable1", "1"); // no filter_value1: no smoothing
    ASSERT_EQ(make(), 0);
    ASSERT_EQ(poll(), 0);
    slave_.set_holding(0, 20);
    slave_.set_holding(1, 20);
    sys_fake_clock_advance(5000);
    ASSERT_EQ(poll(), 0);
    EXPECT_DOUBLE_EQ(record()[0].value, 12.0);
    EXPECT_EQ(record()[0].raw, 12u);
    EXPECT_DOUBLE_EQ(record()[1].value, 20.0);
    sys_fake_clock_advance(15000);
    ASSERT_EQ(poll(), 0);
    EXPECT_DOUBLE_EQ(record()[0].value, 20.0);
}

// The engine's threads run with a locale whose decimal separator is a comma; the scale and the
// smoothing weight are stored with '.' and must keep their decimals there.
TEST_F(ModbusUniversalDevice, ScaleAndWeightKeepTheirDecimalsUnderACommaLocale) {
    struct thread_locale {
        ~thread_locale() { uselocale(LC_GLOBAL_LOCALE); }
    } restore;
    if (sys_thread_set_language(1) != 0)
        GTEST_SKIP() << "locale pl_PL.UTF-8 is missing (scripts/install-deps generates it)";
    slave_.set_holding(0, 10);
    slave_.set_holding(1, 10);
    configure({{"Scaled", 0, 1, 3, 0, 1, "0.5", "-1.5"}, {"T", 1, 1, 3, 0, 1, nullptr, "0", 0, "0.2"}});
    ASSERT_EQ(make(), 0);
    ASSERT_EQ(poll(), 0);
    EXPECT_DOUBLE_EQ(record()[0].value, 3.5); // 0.5 * 10 - 1.5
    slave_.set_holding(1, 20);
    sys_fake_clock_advance(5000);
    ASSERT_EQ(poll(), 0);
    EXPECT_DOUBLE_EQ(record()[1].value, 12.0); // a fifth of the step
}

TEST_F(ModbusUniversalDevice, WritesAndTheirRefusals) {
    slave_.set_holding(3, 0x0004);
    configure({
        {"Setpoint", 0, 1, 4, 0, 0, "0.1", "0"}, // scaled i16: 25.0 writes 250
        {"Float", 1, 1, 7, 0, 0},
        {"Bit3", 3, 1, 3, 3, 0},
        {"Coil", 7, 2, 1, 0, 0},
        {"Locked", 10, 1, 3, 0, 1},
        {"Input", 11, 0, 3, 0, 0},
        {"NoInverse", 12, 1, 3, 0, 0, "0", "5"},
        {"Byte", 13, 1, 1, 0, 0},
    });
    ASSERT_EQ(make(), 0);
    EXPECT_EQ(write_item(0, 25.0, 0, true), 0);
    EXPECT_EQ(int16_t(slave_.holding(0)), 250);
    EXPECT_EQ(write_item(1, -1.5, 0, true), 0);
    EXPECT_EQ(slave_.holding(1), 0xBFC0);
    EXPECT_EQ(write_item(2, 0, 0, false), 0); // clears bit 2 of 0x0004
    EXPECT_EQ(slave_.holding(3), 0x0000);
    EXPECT_EQ(write_item(3, 0, 1, false), 0);
    EXPECT_TRUE(slave_.coil(7));
    slave_.set_holding(12, 99);
    EXPECT_EQ(write_item(6, 40.0, 0, true), 0);
    EXPECT_EQ(slave_.holding(12), 99); // scale_a 0: nothing written

    struct refusal {
        uint32_t index;
        double value;
        uint32_t raw;
        bool is_float;
        int rc;
    };
    const refusal refusals[] = {
        {4, 0, 1, false, VQXS_E_ACCESS_DENIED},       // read-only
        {0, 4000.0, 0, true, VQXS_E_VQXC_DATA},                      // 40000 does not fit an i16
        {0, std::nan(""), 0, true, VQXS_E_VQXC_DATA},                // not a number
        {7, 0, 300, false, VQXS_E_VQXC_DATA},                        // 300 does not fit a byte
        {99, 0, 1, false, VQXS_E_VQXC_DATA},                         // no such register
    };
    for (const auto &r : refusals) {
        SCOPED_TRACE(r.index);
        slave_.clear_requests();
        int rc = write_item(r.index, r.value, r.raw, r.is_float);
        EXPECT_EQ(rc, r.rc);
        EXPECT_EQ(slave_.requests().size(), 0u); // nothing reached the instrument
    }
    EXPECT_EQ(int16_t(slave_.holding(0)), 250);

    // The variable write path: the register record as context, the value as the variable
    // holds it (a float's bits).
    mbu_register_t context{};
    context.index = 0;
    context.type = 4;
    context.scale = 1;
    context.scale_a = 0.1;
    float f = 12.5f;
    uint8_t cell[5] = {};
    std::memcpy(cell, &f, 4);
    vqxs_device_write_value_t w{cell, &context};
    EXPECT_EQ(device_->query(VQXS_QUERY_WRITE_VALUE, &w), 0);
    EXPECT_EQ(int16_t(slave_.holding(0)), 125);
    // Input registers take no writes.
    context.index = 5;
    context.type = 3;
    context.scale = 0;
    EXPECT_EQ(device_->query(VQXS_QUERY_WRITE_VALUE, &w), VQXS_E_NOT_SUPPORTED);
}

// The Modbus driver with each call's current access request of the test's queue noted: the
// request the call waits in the path's queue with.
access_queue_t *g_watched_queue = nullptr;
std::vector<const access_request_t *> g_call_nodes;
int watched_call(void *context, dev_driver_request_t *request) {
    g_call_nodes.push_back(g_watched_queue != nullptr ? g_watched_queue->current : nullptr);
    return modbus_driver.call(context, request);
}
dev_driver_t g_watched_driver;

TEST_F(ModbusUniversalDevice, ClientWritesNeverTakeThePollsAccessRequest) {
    // The group's access request (node_) belongs to its poll thread; writes come from a
    // client's thread, a command's with the command's request and a variable's with one of its
    // own. Sharing the poll's would link it into the queue twice while the poll waits.
    g_watched_driver = modbus_driver;
    g_watched_driver.call = watched_call;
    g_watched_queue = &queue_;
    struct unwatch {
        ~unwatch() {
            g_watched_queue = nullptr;
            g_call_nodes.clear();
        }
    } restore;
    slave_.set_holding(3, 0x0004);
    configure({{"Plain", 0, 1, 3, 0, 0}, {"Bit3", 3, 1, 3, 3, 0}, {"Coil", 7, 2, 1, 0, 0}});
    ASSERT_EQ(make(vqx_test::class_on_driver<modbus_universal_device_query, &g_watched_driver>),
              0);
    g_call_nodes.clear();
    ASSERT_EQ(poll(), 0);
    ASSERT_FALSE(g_call_nodes.empty());
    for (const access_request_t *n : g_call_nodes) EXPECT_EQ(n, &node_); // the poll's own

    mbu_register_t plain{};
    plain.index = 0;
    plain.type = 3;
    uint32_t one = 1;
    uint8_t cell[5] = {};
    std::memcpy(cell, &one, 4);
    vqxs_device_write_value_t variable{cell, &plain};
    struct write_case {
        const char *what;
        std::function<int()> write;
        size_t calls; // a bit is read before it is written
    };
    const write_case cases[] = {
        {"command, register", [&] { return write_item(0, 0, 5, false); }, 1},
        {"command, bit", [&] { return write_item(1, 0, 0, false); }, 2},
        {"command, coil", [&] { return write_item(2, 0, 1, false); }, 1},
        {"variable", [&] { return device_->query(VQXS_QUERY_WRITE_VALUE, &variable); }, 1},
    };
    for (const write_case &c : cases) {
        SCOPED_TRACE(c.what);
        g_call_nodes.clear();
        ASSERT_EQ(c.write(), 0);
        ASSERT_EQ(g_call_nodes.size(), c.calls);
        for (const access_request_t *n : g_call_nodes) {
            EXPECT_NE(n, nullptr);
            EXPECT_NE(n, &node_);
        }
    }
    EXPECT_EQ(slave_.holding(0), 1);
    EXPECT_EQ(slave_.holding(3), 0x0000);
    EXPECT_TRUE(slave_.coil(7));
}

TEST_F(ModbusUniversalDevice, LoggingSettingsNameConfiguredRegistersOnly) {
    configure({{"A", 0, 1, 3}, {"B", 1, 1, 3}});
    ASSERT_EQ(make(), 0);
    auto logging = [&](uint32_t period, std::vector<std::pair<uint8_t, uint32_t>> items) {
        vqxc_mbu_logging_t rec{};
        list_init(&rec.items, true);
        rec.log_period = period;
        for (auto [enable, index] : items) {
            auto *item = static_cast<vqxc_mbu_log_item_t *>(std::calloc(1, sizeof(vqxc_mbu_log_item_t)));
            item->enable = enable;
            item->index = index;
            list_append(&rec.items, item);
        }
        pbuf_t pb;
        pbuf_init(&pb);
        vqxc_modbus_universal_logging_serialize(&pb, PBUF_MODE_ENCODE, &rec,
                                                VQXC_MBU_RECORD_VERSION, nullptr);
        int rc = function(VQXC_MBU_FUNC_LOGGING, pb);
        pbuf_free(&pb);
        vqxc_modbus_universal_logging_free(&rec);
        return rc;
    };
    // An index no register has: refused before anything is stored.
    EXPECT_EQ(logging(60, {{1, 1}, {1, 7}}), VQXS_E_VQXC_DATA);
    EXPECT_EQ(device_->log_run, 0);
    EXPECT_EQ(logging(60, {{1, 1}, {0, 0}}), 0);
    EXPECT_EQ(device_->log_run, 1);
    EXPECT_EQ(device_->log_period, 60u);
    ASSERT_EQ(poll(), 0);
    uint32_t period = 0;
    record(&period);
    EXPECT_EQ(period, 60u);
}

// The DA-605 module keeps its clock in input registers 14 down to 9 (year, month, day, hour,
// minute, second) and takes a new time in the holding registers of the same numbers.
class ModbusUniversalClock : public ModbusUniversalDevice {
  protected:
    void set_module_clock(time_t t) {
        std::tm tm{};
        localtime_r(&t, &tm);
        const int parts[6] = {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                              tm.tm_hour,        tm.tm_min,     tm.tm_sec};
        for (int i = 0; i < 6; ++i) slave_.set_input(14 - i, uint16_t(parts[i]));
    }
    std::vector<int> written_clock() {
        std::vector<int> parts;
        for (int i = 0; i < 6; ++i) parts.push_back(slave_.holding(14 - i));
        return parts;
    }
    static std::vector<int> local_parts(time_t t) {
        std::tm tm{};
        localtime_r(&t, &tm);
        return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
    }
    // Requests of the last poll that read the clock (function 4, one register of 9..14).
    size_t clock_reads() {
        size_t n = 0;
        for (const std::string &frame : slave_.requests()) {
            // MBAP header (7 bytes), function, start address, count.
            if (frame.size() >= 12 && uint8_t(frame[7]) == 4) {
                unsigned start = uint8_t(frame[8]) << 8 | uint8_t(frame[9]);
                if (start >= 9 && start <= 14) ++n;
            }
        }
        return n;
    }
};

TEST_F(ModbusUniversalClock, ModuleClockKeptInStepOnceAMinute) {
    const time_t now = time_t(sys_time_now());
    struct clock_case {
        const char *what;
        const char *device_type, *source;
        time_t module; // the module's clock
        bool read, set;
    };
    const clock_case cases[] = {
        {"two minutes behind: set to the system clock", "1", "1", now - 120, true, true},
        {"within 30 s: left alone", "1", "1", now - 20, true, false},
        {"synchronisation off", "1", "0", now - 120, false, false},
        {"not a DA-605", "0", "1", now - 120, false, false},
    };
    for (const clock_case &c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        set("modbus_device_type", c.device_type);
        set("auto_sync_clock", c.source);
        configure({{"A", 0, 1, 3}});
        set_module_clock(c.module);
        for (int a = 9; a <= 14; ++a) slave_.set_holding(a, 0); // the slave outlives a case
        ASSERT_EQ(make(), 0);
        slave_.clear_requests();
        ASSERT_EQ(poll(), 0);
        EXPECT_EQ(clock_reads(), c.read ? 6u : 0u);
        const std::vector<int> expected = c.set ? local_parts(now) : std::vector<int>(6, 0);
        EXPECT_EQ(written_clock(), expected);
        if (c.read) {
            // The module's reading is the device's communication time.
            EXPECT_EQ(int64_t(device_->comm_time), int64_t(c.module));
            // The next check waits a minute.
            slave_.clear_requests();
            sys_fake_clock_advance(59000);
            ASSERT_EQ(poll(), 0);
            EXPECT_EQ(clock_reads(), 0u);
            sys_fake_clock_advance(1000);
            ASSERT_EQ(poll(), 0);
            EXPECT_EQ(clock_reads(), 6u);
        }
    }
}

// The device on the libmodbus slave in RTU mode over a socat pty pair (19200 8E1): reads, and a
// variable write that mbpoll, a Modbus master of its own, reads back over the same line.
class ModbusUniversalRtu : public ModbusUniversalDevice {
  protected:
    void start_slave() override {
        if (std::system("command -v mbpoll >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "mbpoll is not installed (scripts/install-deps adds it)";
        pair_ = std::make_unique<vqx_test::pty_pair>();
        ASSERT_TRUE(pair_->ok()) << pair_->error();
        ASSERT_EQ(0, slave_.start_rtu(pair_->first(), 19200, 'E')) << slave_.error();
        path_ = "serial:" + pair_->second() + ":19200/8/E/1/N";
    }
    void TearDown() override {
        ModbusUniversalDevice::TearDown();
        pair_.reset();
    }
    // mbpoll's reading of one holding register (PDU address), or -1.
    int mbpoll_holding(uint16_t address) {
        std::string cmd = "mbpoll -m rtu -a 7 -b 19200 -d 8 -s 1 -P even -t 4 -0 -r " +
                          std::to_string(address) + " -c 1 -1 -o 1 " + pair_->second() + " 2>&1";
        FILE *p = ::popen(cmd.c_str(), "r");
        if (p == nullptr) return -1;
        int value = -1;
        char line[256];
        while (std::fgets(line, sizeof line, p) != nullptr) {
            unsigned a = 0;
            int v = 0;
            if (std::sscanf(line, "[%u]: %d", &a, &v) == 2 && a == address) value = v;
        }
        ::pclose(p);
        return value;
    }
    std::unique_ptr<vqx_test::pty_pair> pair_;
};

TEST_F(ModbusUniversalRtu, ReadsAndAVariableWriteMbpollReadsBack) {
    slave_.set_holding(0, 0x4048); // 3.14f
    slave_.set_holding(1, 0xF5C3);
    slave_.set_holding(2, 0xFFFE); // -2
    slave_.set_input(5, 215);      // 21.5 scaled
    slave_.set_coil(3, true);
    configure({
        {"F", 0, 1, 7},
        {"I16", 2, 1, 4},
        {"SP", 3, 1, 3, 0, 0},
        {"T", 5, 0, 4, 0, 1, "0.1"},
        {"C", 3, 2, 1},
    });
    ASSERT_EQ(make(), 0);
    ASSERT_EQ(poll(), 0);
    std::vector<vqxc_mbu_value_t> values = record();
    EXPECT_DOUBLE_EQ(by_index(values, 0)->value, double(3.14f));
    EXPECT_DOUBLE_EQ(by_index(values, 1)->value, -2);
    EXPECT_DOUBLE_EQ(by_index(values, 3)->value, 21.5);
    EXPECT_EQ(by_index(values, 4)->raw, 1u);

    // The variable write: the register record as context, the integer as the variable holds it.
    mbu_register_t context{};
    context.index = 2;
    context.type = 3;
    uint8_t cell[5] = {};
    const uint32_t word = 1234;
    std::memcpy(cell, &word, 4);
    vqxs_device_write_value_t w{cell, &context};
    ASSERT_EQ(device_->query(VQXS_QUERY_WRITE_VALUE, &w), 0);
    // The device leaves the line; mbpoll asks the slave over it.
    device_->query(VQXS_QUERY_STOP, nullptr);
    device_->close_driver();
    device_.reset();
    comm_device_close(&dev_);
    EXPECT_EQ(mbpoll_holding(3), 1234);
    EXPECT_EQ(slave_.holding(3), 1234);
}

TEST(ModbusUniversalRecord, DecodeRefusesCountsTheBufferCannotHold) {
    pbuf_t pb;
    pbuf_init(&pb);
    pbuf_put_u32(&pb, 0);
    pbuf_put_u16(&pb, 0xFFFF);
    pbuf_rewind(&pb);
    vqxc_mbu_data_t data{};
    EXPECT_NE(vqxc_modbus_universal_data_serialize(&pb, PBUF_MODE_DECODE, &data, 3, nullptr), 0);
    EXPECT_EQ(list_count(&data.values), 0u);
    vqxc_modbus_universal_data_free(&data);
    pbuf_free(&pb);
}

} // namespace

namespace {

// The register count is a whole number up to what the records carry (the count and each
// register's index travel in 16 bits); anything else refuses the device before any register
// is read, whatever the count would have cost.
TEST_F(ModbusUniversalDevice, RegisterCountIsBoundedByWhatTheRecordsCarry) {
    const struct {
        const char *text;
        bool taken;
    } cases[] = {
        {"65535", true},       {"", true},
        {"0", true},           {"65536", false},
        {"2147483647", false}, {"99999999999999999999", false},
        {"-1", false},         {"-2147483648", false},
        {"abc", false},        {"12abc", false},
        {"+3", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        set("modbus_record_count", c.text);
        int rc = make();
        EXPECT_EQ(rc, c.taken ? 0 : VQXS_E_CONFIG_INVALID);
        device_->query(VQXS_QUERY_STOP, nullptr);
        device_->close_driver();
        device_.reset();
        comm_device_destroy(&dev_);
        comm_device_init(&dev_);
    }
}

} // namespace
