// Register-block modules: the ZT667 against the libmodbus slave (the newer-protocol identity that
// leaves the status alone, the derived values from hundredths of a degree), the ZT827's flash
// write bytes on the wire, its USB path and match.
#include "modbus_instruments/register_block.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/comm/comm.h"
#include "common/comm/serial_port.h"
#include "common/comm/usb.h"
#include "common/sys/time.h"
#include "common/units.h"
#include "fake_channel.h"
#include "modbus/modbus.h"
#include "modbus_slave.h"
#include "request_case.h"

namespace {

class RegisterBlock : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        comm_device_library_init();
        comm_register_standard_transports();
        vqx_test::fake_channel_register();
    }
    static void TearDownTestSuite() { comm_device_library_cleanup(); }
    void SetUp() override { sys_fake_clock_install(10000, 1700000000, 0); }
    void TearDown() override {
        if (ctx_ != nullptr) driver_object_destroy(&ctx_, driver_);
        if (made_) comm_device_destroy(&dev_);
        slave_.stop();
        vqx_test::fake_channel_reset();
        sys_fake_clock_remove();
    }
    void open_tcp(const dev_driver_t *driver, const char *product, uint16_t model, uint16_t p,
                  uint16_t f, const char *revision) {
        ASSERT_EQ(0, slave_.start_tcp()) << slave_.error();
        slave_.set_device_id("TOVRAN", product, revision);
        slave_.set_input(0, model);
        slave_.set_input(1, p);
        slave_.set_input(3, f);
        open(driver, "inet:tcp/127.0.0.1/" + std::to_string(slave_.port()));
    }
    void open(const dev_driver_t *driver, const std::string &path) {
        driver_ = driver;
        comm_device_init(&dev_);
        ASSERT_EQ(0, comm_device_create(&dev_, path.c_str()));
        made_ = true;
        ASSERT_EQ(0, driver_object_create(&ctx_, driver));
        const dev_driver_open_t o{&dev_, path.c_str(), modbus_open_param(6)};
        ASSERT_EQ(0, driver->open(ctx_, &o));
        ASSERT_EQ(0, comm_device_open(&dev_, path.c_str(), 0));
    }
    int call(uint32_t code, void *p1, void *p2) {
        dev_driver_request_t r{};
        r.code = code;
        r.param1 = p1;
        r.param2 = p2;
        return driver_->call(ctx_, &r);
    }
    // A request of kind K with its records, made with their sizes.
    template <class K, class... R> int call(R... records) {
        return dev_request_run<K>(*driver_, ctx_, records...);
    }
    int call(const vqx_test::request_case &c) { return vqx_test::run_case(*driver_, ctx_, c); }

    vqx_test::modbus_slave slave_{6};
    comm_device_t dev_;
    bool made_ = false;
    void *ctx_ = nullptr;
    const dev_driver_t *driver_ = nullptr;
};

TEST_F(RegisterBlock, Zt667NewerProtocolLeavesTheStatusAlone) {
    open_tcp(&dev_zt667_driver, "ZT-667", 0x0667, 10001, 10203, "1.2.3");
    zt667_answer_t a{};
    a.status.humidity = 4321;
    slave_.clear_requests();
    ASSERT_EQ(call<zt667_get_status_request>(&a), 0);
    EXPECT_EQ(a.identity.newer, 1);
    EXPECT_EQ(a.identity.protocol, 10001);
    EXPECT_EQ(a.status.humidity, 4321);
    EXPECT_EQ(slave_.requests().size(), 2u); // identification and registers 0..3 only
}

// Records of other sizes, or left out where the request needs them, are refused before the
// transmitter is asked; the ZT827's requests are not the ZT667's.
TEST_F(RegisterBlock, RequestsOfOtherSizesAreRefusedUnsent) {
    zt667_answer_t a667{};
    register_identity_t id{};
    zt827_flash1_t flash{};
    uint16_t command = 1;
    const struct {
        const dev_driver_t *driver;
        vqx_test::request_case request;
    } cases[] = {
        {&dev_zt667_driver, {"identity short", REGBLOCK_GET_ID, nullptr, 0, &id, sizeof id - 1}},
        {&dev_zt667_driver, {"status missing", REGBLOCK_GET_STATUS, nullptr, 0, nullptr, 0}},
        {&dev_zt667_driver, {"status short", REGBLOCK_GET_STATUS, nullptr, 0, &a667, 4}},
        {&dev_zt667_driver, {"the ZT827's flash", ZT827_GET_FLASH1, nullptr, 0, &flash, 14}},
        {&dev_zt827_driver, {"flash short", ZT827_GET_FLASH1, nullptr, 0, &flash, 13}},
        {&dev_zt827_driver, {"flash write missing", ZT827_SET_FLASH1, nullptr, 0, nullptr, 0}},
        {&dev_zt827_driver, {"command long", ZT827_COMMAND, &flash, 4, nullptr, 0}},
        {&dev_zt827_driver, {"command with an answer", ZT827_COMMAND, &command, 2, &command, 2}},
    };
    // The ZT667 on the slave; the ZT827's context is not opened: a refused request never
    // reaches a line.
    open_tcp(&dev_zt667_driver, "ZT-667", 0x0667, 10000, 10203, "1.2.3");
    void *zt827 = nullptr;
    ASSERT_EQ(0, driver_object_create(&zt827, &dev_zt827_driver));
    slave_.clear_requests();
    for (const auto &c : cases) {
        dev_driver_request_t r = c.request.request();
        EXPECT_EQ(87, c.driver->call(c.driver == &dev_zt667_driver ? ctx_ : zt827, &r))
            << c.request.what;
    }
    EXPECT_TRUE(slave_.requests().empty());
    driver_object_destroy(&zt827, &dev_zt827_driver);
}

TEST_F(RegisterBlock, Zt667DerivedValuesFromHundredths) {
    open_tcp(&dev_zt667_driver, "ZT-667", 0x0667, 10000, 10203, "1.2.3");
    slave_.set_input(4, 0x10); // hundredths
    slave_.set_input(5, 0x05);
    slave_.set_input(10, 2345);
    slave_.set_input(12, 500);
    slave_.set_input(14, 0x0C19); // December 2025
    slave_.set_input(15, 0x0012);
    zt667_answer_t a{};
    ASSERT_EQ(call<zt667_get_status_request>(&a), 0);
    EXPECT_EQ(a.identity.newer, 0);
    const uint8_t flags[6] = {0, 0, 1, 1, 0, 1};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(a.status.flags[i], flags[i]) << i;
    EXPECT_EQ(a.status.temperature, 2345);
    int dew = 0;
    double mix = 0, enthalpy = 0;
    humidity_derived_values(234, 500, &dew, &mix, &enthalpy);
    EXPECT_EQ(a.status.dew_point, dew);
    EXPECT_EQ(a.status.mixing_ratio, static_cast<int32_t>(mix * 100 + 0.5));
    EXPECT_EQ(a.status.enthalpy, static_cast<int32_t>(enthalpy * 10 + 0.5));
    EXPECT_EQ(a.status.year, 2025);
    EXPECT_EQ(a.status.month, 12);
    EXPECT_EQ(a.status.day, 0x12);
    EXPECT_EQ(call(3, nullptr, nullptr), 87);
}

std::string rb_rtu(const std::vector<uint8_t> &pdu) {
    std::vector<uint8_t> f{6};
    f.insert(f.end(), pdu.begin(), pdu.end());
    const uint16_t crc = modbus_crc16(0xFFFF, f.data(), f.size());
    f.push_back(static_cast<uint8_t>(crc >> 8));
    f.push_back(static_cast<uint8_t>(crc));
    return std::string(f.begin(), f.end());
}

TEST_F(RegisterBlock, Zt827FlashWriteBytes) {
    auto script = vqx_test::fake_channel_script("fake:zt827");
    serial_settings_t s{19200, 3, 1, 0, 1};
    script->control_answer(COMM_CTL_SERIAL_GET, 0,
                           std::string(reinterpret_cast<char *>(&s), sizeof s));
    open(&dev_zt827_driver, "fake:zt827");
    std::vector<uint8_t> data(130, 0);
    data[0] = 0x01;
    data[1] = 0x80;
    data[2] = 0x01;
    data[16] = 0xFF;
    std::vector<uint8_t> pdu{67};
    pdu.insert(pdu.end(), data.begin(), data.end());
    script->expect(rb_rtu(pdu)).answer(rb_rtu({67, 0x01, 0x80}));
    zt827_flash1_t f{{1, 0, 0, 0, 0, 0, 0}};
    ASSERT_EQ(call<zt827_set_flash1_request>(&f), 0);
    EXPECT_TRUE(script->failures().empty()) << script->report();
    EXPECT_TRUE(script->done()) << script->report();

    const struct {
        zt827_flash1_t words;
        uint8_t check;
    } cases[] = {{{{1, 0, 0, 0, 0, 0, 0}}, 0xFF},
                 {{{0, 0, 0, 0, 0, 0, 0}}, 0x00},
                 {{{0x0102, 0x0304, 0, 0, 0, 0, 0xFFFF}},
                  static_cast<uint8_t>(0u - (1 + 2 + 3 + 4 + 0xFF + 0xFF))}};
    for (const auto &c : cases) {
        uint8_t b[15];
        zt827_flash1_bytes(&c.words, b);
        EXPECT_EQ(b[14], c.check);
        EXPECT_EQ(b[0], static_cast<uint8_t>(c.words.words[0]));
        EXPECT_EQ(b[1], static_cast<uint8_t>(c.words.words[0] >> 8));
    }
}

TEST(RegisterBlockPath, Zt827UsbPathAndMatch) {
    const struct {
        const char *path, *expected;
    } paths[] = {
        {"usb:42", "usb:ftd2xx/TOVRAN ZT-827/ZT-827-00042:19200/8/E/1/N"},
        {"usb:LAB1", "usb:ftd2xx/TOVRAN ZT-827/LAB1:19200/8/E/1/N"},
        {"serial:/dev/ttyUSB0", "serial:/dev/ttyUSB0"},
    };
    for (const auto &p : paths)
        EXPECT_EQ(zt827_usb_path(p.path), p.expected) << p.path;
    const struct {
        const char *manufacturer, *product, *serial;
        bool match;
    } devices[] = {
        {"", "", "ZT-827-00001", true},
        {"TOVRAN", "TOVRAN ZT-827", "ZT-827-1", true},
        {"TOVRAN", "TOVRAN ZT-821", "ZT-827-1", false},
        {"X", "", "ZT-827-1", false},
        {"", "", "ZT-821-1", false},
    };
    for (const auto &d : devices) {
        sys_usb_device_t u{};
        std::snprintf(u.manufacturer, sizeof u.manufacturer, "%s", d.manufacturer);
        std::snprintf(u.product, sizeof u.product, "%s", d.product);
        std::snprintf(u.serial_number, sizeof u.serial_number, "%s", d.serial);
        EXPECT_EQ(dev_zt827_driver.usb_match(&u), d.match) << d.serial;
    }
}

} // namespace
