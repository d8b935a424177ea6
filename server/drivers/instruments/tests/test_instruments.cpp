// Small instrument drivers: the examples of their conversions as tables (CO2A types, PCC-50
// digits, WSH multipliers), and their exchanges on the scripted fake channel.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/sys/time.h"
#include "fake_channel_test.h"
#include "instrument_request.h"
#include "instruments/simple.h"
#include "instruments/sr50a.h"
#include "instruments/streams.h"
#include "instruments/wxt520.h"

namespace {

TEST(Co2a, ConvertsByMeterType) {
    struct Case {
        const char *type;
        uint16_t raw, ppm;
    } cases[] = {
        {"EE80", 3, 625},       {"EE80", 1, 0},           {"EE80", 11, 5000},     {"FUJI", 1500, 86},
        {"FUJI", 1200, 0},      {"FUJI", 1896, 200},      {"FUJI", 10000, 10000}, {"FUJI", 8000, 6500},
        {"TELAIRE", 12000, 10000}, {"10000PPM", 900, 900}, {"ZT-62x", 65000, 65000}, {"zt-62x", 5, 0xFFFF},
    };
    for (const Case &c : cases) EXPECT_EQ(co2a_convert(co2a_type_index(c.type), c.raw), c.ppm) << c.type << " " << c.raw;
    EXPECT_EQ(co2a_type_index("IGM0171"), 4u);
    EXPECT_EQ(co2a_type_index("unknown"), 255u);
}

TEST(Pcc50, DecodesDigits) {
    struct Case {
        uint8_t digits[5];
        int result;
        uint16_t pressure;
    } cases[] = {
        {{0, 0, 1, 0, 0}, 0, 0},     {{0, 3, 8, 0, 0}, 0, 10000}, {{0x20, 0x20, 1, 0, 0}, 0, 0},
        {{0, 0, 2, 8, 5}, 0, 500},   {{0, 0, 1, 0, 10}, 13, 0},   {{'0', 0, 1, 0, 0}, 13, 0},
    };
    for (const Case &c : cases) {
        uint16_t p = 0;
        EXPECT_EQ(pcc50_decode(c.digits, &p), c.result);
        if (c.result == 0) {
            EXPECT_EQ(p, c.pressure);
        }
    }
}

// A WSH answer with its sync and sum.
std::string wsh_test_answer(const uint8_t (&fields)[34]) {
    std::string a = "\xEB\x90\xEB\x90";
    uint16_t sum = 0;
    for (uint8_t b : fields) {
        a += char(b);
        sum = uint16_t(sum + b);
    }
    a += char(sum >> 8);
    a += char(sum & 0xFF);
    a += std::string(2, '\0');
    return a;
}

TEST(Wsh, ScalesByPowerAndVoltageLevels) {
    uint8_t f[34] = {};
    // Bytes 8..27 of the answer are fields 4..23 here.
    f[4] = 0x55;                   // flags 0, 2, 4, 6
    f[5] = 0x02;                   // flag 8
    f[6] = 100, f[7] = 0x80;       // battery raw 201
    f[8] = 50, f[9] = 0x00;        // wind voltage raw 100
    f[10] = 1, f[11] = 0x80;       // PV voltage raw 3
    f[12] = 0x01, f[13] = 0x02, f[14] = 0xC0; // wind power raw ((258 << 2) | 3) = 1035
    f[15] = 0x00, f[16] = 0x10, f[17] = 0x40; // PV power raw 65
    f[18] = 10, f[19] = 0x80;      // wind current raw 21
    f[20] = 2, f[21] = 0x00;       // PV current raw 4
    f[22] = 0xAA, f[23] = 0xBB;
    const std::string answer = wsh_test_answer(f);
    struct Case {
        uint32_t power, voltage, cv, d, e;
    } cases[] = {{5000, 48, 20, 1, 4}, {1000, 24, 10, 2, 2}, {400, 12, 5, 1, 1}, {3000, 36, 20, 1, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.power);
        const wsh_request_t levels{c.power, c.voltage};
        wsh_values_t v{};
        ASSERT_EQ(wsh_decode(reinterpret_cast<const uint8_t *>(answer.data()), &levels, &v), 0);
        const uint8_t flags[9] = {1, 0, 1, 0, 1, 0, 1, 0, 1};
        EXPECT_EQ(std::memcmp(v.flags, flags, 9), 0);
        EXPECT_EQ(v.battery_voltage, c.cv * 201);
        EXPECT_EQ(v.wind_voltage, c.cv * 100);
        EXPECT_EQ(v.pv_voltage, c.cv * 3);
        EXPECT_EQ(v.wind_power, c.d * 1035 * c.voltage / 24);
        EXPECT_EQ(v.pv_power, c.d * 65 * c.voltage / 24);
        EXPECT_EQ(v.wind_current, c.e * 21);
        EXPECT_EQ(v.pv_current, c.e * 4);
        EXPECT_EQ(v.byte26, 0xAA);
        EXPECT_EQ(v.valid, 1);
    }
    std::string bad = answer;
    bad[39] ^= 1;
    wsh_values_t v{};
    const wsh_request_t levels{5000, 48};
    EXPECT_EQ(wsh_decode(reinterpret_cast<const uint8_t *>(bad.data()), &levels, &v), 13);
    uint8_t query[WSH_FRAME];
    wsh_query_frame(query);
    const std::string expected = "\xEB\x90\xEB\x90" + std::string(3, '\0') + "\x20" + std::string(30, '\0') +
                                 std::string("\x00\x20", 2) + std::string(2, '\0');
    EXPECT_EQ(std::string(reinterpret_cast<char *>(query), WSH_FRAME), expected);
}

class InstrumentTest : public vqx_test::fake_channel_test {
  protected:
    void SetUp() override {
        vqx_test::fake_channel_reset();
        sys_fake_clock_install(100000, 1797577689, 0);
        comm_device_init(&dev_);
        s_ = vqx_test::fake_channel_script("fake:line");
        ASSERT_EQ(comm_device_create(&dev_, "fake:line"), 0);
        ASSERT_EQ(comm_device_open(&dev_, "fake:line", 0), 0);
    }
    void TearDown() override {
        if (ctx_ != nullptr) driver_object_destroy(&ctx_, driver_);
        comm_device_destroy(&dev_);
        sys_fake_clock_remove();
    }
    void open(const dev_driver_t *driver, const void *param = nullptr) {
        driver_ = driver;
        ASSERT_EQ(driver_object_create(&ctx_, driver), 0);
        dev_driver_open_t o{&dev_, "fake:line", param};
        ASSERT_EQ(driver->open(ctx_, &o), 0);
    }
    template <class P1, class P2> int call(P1 p1, P2 p2, uint32_t code = INSTRUMENT_READ) {
        dev_driver_request_t r = instrument_test::request(code, p1, p2);
        return driver_->call(ctx_, &r);
    }
    comm_device_t dev_;
    void *ctx_ = nullptr;
    const dev_driver_t *driver_ = nullptr;
    std::shared_ptr<vqx_test::fake_script> s_;
};

TEST_F(InstrumentTest, Co2aAndFlowReadWhatHasCome) {
    open(&dev_co2a_driver, "EE80");
    s_->answer(std::string("\x03\x00", 2));
    co2a_values_t v{};
    ASSERT_EQ(call(nullptr, &v), 0);
    EXPECT_EQ(v.type, 3u);
    EXPECT_EQ(v.value, 625);
    EXPECT_EQ(call(nullptr, &v, 2), 87);
    driver_object_destroy(&ctx_, driver_);
    open(&dev_flow_driver);
    s_->answer(std::string("\x10\x27\x00\x00\x40\x42\x0F\x00", 8));
    flow_values_t f{};
    ASSERT_EQ(call(nullptr, &f), 0);
    EXPECT_EQ(f.flow, 10000u);
    EXPECT_EQ(f.total, 1000000u);
}

TEST_F(InstrumentTest, Pcc50Answers) {
    open(&dev_pcc50_driver);
    struct Case {
        std::string answer;
        int result;
        uint16_t pressure;
    } cases[] = {
        {std::string("\x00\x13\x10\x00\x03\x08\x00\x00", 8), 0, 10000},
        {std::string("\x13\x10\x00\x00\x01\x00\x00", 7), 0, 0},
        {std::string("\x13\x11\x00\x00\x01\x00\x00", 7), 13, 0},
        {std::string("\x15\x10\x00\x00\x01", 5), 13, 0}, // four bytes: no value
    };
    for (const Case &c : cases) {
        s_->expect("\x23\x3F\x21").answer(c.answer);
        pcc50_values_t v{};
        EXPECT_EQ(call(nullptr, &v), c.result);
        EXPECT_EQ(v.pressure, c.pressure);
        EXPECT_TRUE(s_->done());
    }
    EXPECT_TRUE(s_->failures().empty()) << s_->report();
}

TEST_F(InstrumentTest, SemldaCutsTo16Characters) {
    open(&dev_semlda_driver);
    s_->expect("\x02" "Twenty character" "\x03");
    s_->expect("\x02" "Short           " "\x03");
    EXPECT_EQ(call("Twenty characters ab", nullptr), 0);
    EXPECT_EQ(call("Short", nullptr), 0);
    EXPECT_TRUE(s_->failures().empty()) << s_->report();
    EXPECT_TRUE(s_->done());
}

// A text record shorter than the display's 16 characters and without its end goes out as far
// as the record reaches, padded: nothing past the record is read.
TEST_F(InstrumentTest, SemldaReadsNoFurtherThanItsRecord) {
    open(&dev_semlda_driver);
    s_->expect("\x02" "abc             " "\x03");
    const std::vector<char> text = {'a', 'b', 'c'};
    dev_driver_request_t r = dev_request_make<semlda_send_request>(
        dev_bytes<const char>{text.data(), uint32_t(text.size())});
    EXPECT_EQ(driver_->call(ctx_, &r), 0);
    EXPECT_TRUE(s_->failures().empty()) << s_->report();
    EXPECT_TRUE(s_->done());
}

TEST_F(InstrumentTest, WshRetriesAWrongSum) {
    open(&dev_wsh_driver);
    uint8_t f[34] = {};
    f[6] = 100;
    const std::string good = wsh_test_answer(f);
    std::string bad = good;
    bad[38] ^= 1;
    uint8_t query[WSH_FRAME];
    wsh_query_frame(query);
    const std::string q(reinterpret_cast<char *>(query), WSH_FRAME);
    s_->expect(q).answer(bad).expect(q).answer(good);
    const wsh_request_t levels{5000, 48};
    wsh_values_t v{};
    const uint64_t before = sys_tick_ms();
    ASSERT_EQ(call(&levels, &v), 0);
    EXPECT_EQ(sys_tick_ms() - before, 1000u);
    EXPECT_EQ(s_->flush_count(), 1);
    EXPECT_EQ(v.battery_voltage, 20u * 200);
    EXPECT_TRUE(s_->done());
}


// Each driver of the family refuses a request whose records are not those of its kind (a record
// a byte short or long, one missing, one where the kind has none) with 87, before it sends or
// reads anything on its line.
TEST_F(InstrumentTest, DriversRefuseRecordsOfOtherSizes) {
    struct refused_t {
        const char *what;
        const dev_driver_t *driver;
        uint32_t code;
        uint32_t size1; // bytes given at param1 (kNone: no record)
        uint32_t size2;
    };
    constexpr uint32_t kNone = ~0u;
    const refused_t cases[] = {
        {"co2a answer short", &dev_co2a_driver, 1, kNone, sizeof(co2a_values_t) - 1},
        {"co2a answer missing", &dev_co2a_driver, 1, kNone, kNone},
        {"co2a a request it has none of", &dev_co2a_driver, 1, 4, sizeof(co2a_values_t)},
        {"flow answer short", &dev_flow_driver, 1, kNone, sizeof(flow_values_t) - 1},
        {"pcc50 answer long", &dev_pcc50_driver, 1, kNone, sizeof(pcc50_values_t) + 1},
        {"wsh levels short", &dev_wsh_driver, 1, sizeof(wsh_request_t) - 1, sizeof(wsh_values_t)},
        {"wsh levels missing", &dev_wsh_driver, 1, kNone, sizeof(wsh_values_t)},
        {"semlda text missing", &dev_semlda_driver, 1, kNone, kNone},
        {"semlda text empty", &dev_semlda_driver, 1, 0, kNone},
        {"ma500 answer short", &dev_ma500_driver, 1, kNone, sizeof(ma500_values_t) - 1},
        {"cs450 offset short", &dev_cs450_driver, 1, 2, sizeof(cs450_values_t)},
        {"sr50a answer short", &dev_sr50a_driver, 1, sizeof(sr50a_request_t), sizeof(sr50a_values_t) - 1},
        {"wxt520 poll answer short", &dev_wxt520_driver, WXT520_POLL, kNone, sizeof(wxt520_values_t) - 1},
        {"wxt520 reset with an answer", &dev_wxt520_driver, WXT520_RESET_RAIN, kNone, 4},
    };
    alignas(8) uint8_t in[64] = {'T', 'e', 'x', 't'};
    alignas(8) uint8_t out[64] = {};
    for (const refused_t &c : cases) {
        open(c.driver, c.driver == &dev_co2a_driver ? "EE80" : nullptr);
        dev_driver_request_t r{};
        r.code = c.code;
        r.param1 = c.size1 != kNone ? in : nullptr;
        r.size1 = c.size1 != kNone ? c.size1 : 0;
        r.param2 = c.size2 != kNone ? out : nullptr;
        r.size2 = c.size2 != kNone ? c.size2 : 0;
        EXPECT_EQ(driver_->call(ctx_, &r), 87) << c.what;
        EXPECT_EQ(s_->written(), "") << c.what;
        EXPECT_TRUE(s_->failures().empty()) << c.what << ": " << s_->report();
        driver_object_destroy(&ctx_, driver_);
    }
}

} // namespace
