// The ZT505 driver: the sensor data of its scan responses (model codes, modes, rounding), the
// reading built from a scan response and a named advertisement, another sensor's reports never
// taken, a stale reading, and two sensors in range played from a recording by the "ble:"
// channel's replay back end, each driver subscribed to its own.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "channels.h"
#include "common/byteorder.h"
#include "common/comm/ble.h"
#include "common/comm/comm.h"
#include "common/sys/time.h"
#include "vqx_test.h"
#include "zt505/zt505.h"

namespace zt505_tests {

using bytes = std::vector<uint8_t>;

// The Service Data structure of a scan response (with its length and type bytes).
bytes sensor_data(uint16_t model, uint32_t serial, uint8_t mode, int16_t t, int16_t h,
                  uint8_t status = 0) {
    bytes d = {20, 0x16, 0xFF, 0xCB, 0x11, uint8_t(model >> 8), uint8_t(model), 0x12};
    for (int i = 3; i >= 0; --i) d.push_back(uint8_t(serial >> (8 * i)));
    d.push_back(87); // battery
    d.push_back(mode);
    d.push_back(uint8_t(uint16_t(t) >> 8)), d.push_back(uint8_t(t));
    d.push_back(uint8_t(uint16_t(h) >> 8)), d.push_back(uint8_t(h));
    d.push_back(0), d.push_back(0), d.push_back(status);
    return d;
}

bytes named(const std::string &name, uint8_t flags = 6) {
    bytes d = {2, 0x01, flags, uint8_t(name.size() + 1), 0x08};
    d.insert(d.end(), name.begin(), name.end());
    return d;
}

std::string hex(const bytes &b) {
    std::string s;
    char two[3];
    for (uint8_t c : b) std::snprintf(two, sizeof two, "%02x", c), s += two;
    return s;
}

TEST(Zt505SensorData, ModelsModesAndRounding) {
    struct row {
        uint16_t model;
        uint8_t mode;
        int16_t t, h;
        bool taken;
        int16_t tenths_t, tenths_h;
        uint8_t flags;
    } rows[] = {
        {0x3903, 4, 2155, 4567, true, 216, 457, 3},
        {0x3903, 4, 2154, 4564, true, 215, 456, 3},
        {0x3903, 4, -2154, 0, true, -215, 0, 3}, // below 0 °C: half away from zero
        {0x3903, 4, -2155, 0, true, -216, 0, 3},
        {0x3903, 2, 100, 5000, true, 10, ZT505_NONE, 1},
        {0x3A01, 4, 100, 5000, true, 10, ZT505_NONE, 1}, // no humidity on this model
        {0x3903, 0, 100, 5000, true, ZT505_NONE, ZT505_NONE, 0},
        {0x3903, 3, 100, 5000, false, 0, 0, 0},
        {0x3904, 4, 100, 5000, false, 0, 0, 0},
    };
    for (const row &r : rows) {
        bytes d = sensor_data(r.model, 0x0050A1B2, r.mode, r.t, r.h, 0xC0);
        zt505_reading_t k{};
        uint32_t serial = 0;
        ASSERT_EQ(r.taken, zt505_sensor_data(d.data() + 2, 19, &k, &serial)) << r.model << r.mode;
        if (!r.taken) continue;
        EXPECT_EQ(0x0050A1B2u, serial);
        EXPECT_EQ(r.tenths_t, k.temperature) << r.t;
        EXPECT_EQ(r.tenths_h, k.humidity) << r.h;
        EXPECT_EQ(r.flags | ZT505_F_BATTERY_ALARM | ZT505_F_TEMPERATURE_ALARM, k.flags);
        EXPECT_EQ(87, k.battery);
    }
    bytes d = sensor_data(0x3903, 1, 4, 0, 0);
    zt505_reading_t k{};
    uint32_t serial = 0;
    EXPECT_FALSE(zt505_sensor_data(d.data() + 2, 18, &k, &serial));
    d[3] = 0xCC; // another UUID
    EXPECT_FALSE(zt505_sensor_data(d.data() + 2, 19, &k, &serial));
}

// A driver context without a channel, fed device records by hand.
class Zt505Reports : public ::testing::Test {
  protected:
    void SetUp() override {
        sys_fake_clock_install(1000, 1790000000, 0);
        ASSERT_EQ(0, driver_object_create(&ctx_, &dev_zt505_driver));
        dev_driver_open_t open{nullptr, "ble:", "50a1b2"};
        ASSERT_EQ(0, dev_zt505_driver.open(ctx_, &open));
        ASSERT_EQ(0, sys_ble_init(sys_ble_default()));
    }
    void TearDown() override {
        driver_object_destroy(&ctx_, &dev_zt505_driver);
        sys_fake_clock_remove();
    }
    int report(uint32_t kind, const bytes &data, uint8_t last = 0x02) {
        const uint8_t address[6] = {0xC4, 0x7C, 0x8D, 0x6A, 0x11, last};
        if (kind == SYS_BLE_KIND_SCAN_RESPONSE) {
            sys_ble_report_make(&dev_.scan_response, kind, address, 0, -61, data.data(),
                                uint32_t(data.size()), 0);
            dev_.have_scan_response = 1;
        } else {
            sys_ble_report_make(&dev_.advertising, kind, address, 0, -61, data.data(),
                                uint32_t(data.size()), 0);
            dev_.have_advertising = 1;
        }
        dev_.kind = kind;
        return zt505_advertisement(ctx_, &dev_);
    }
    // The driver's reading as the call hands it out (the BLE layer counts as running only
    // while the service scans; the reading logic is what is checked here).
    zt505_reading_t *reading() { return &static_cast<zt505_ctx_t *>(ctx_)->reading; }
    void *ctx_ = nullptr;
    sys_ble_device_t dev_{};
};

TEST_F(Zt505Reports, AScanResponseThenItsNameMakeAReading) {
    // The name before any scan response of the sensor is not taken.
    EXPECT_EQ(2, report(0, named("ZT505")));
    EXPECT_EQ(0, report(SYS_BLE_KIND_SCAN_RESPONSE, sensor_data(0x3903, 0x0050A1B2, 4, 2155, 4567)));
    EXPECT_EQ(0, reading()->valid);
    // Flags other than 6 leave the name unseen.
    EXPECT_EQ(2, report(0, named("ZT505", 5)));
    EXPECT_EQ(0, report(0, named("ZT505 lab")));
    EXPECT_EQ(1, reading()->valid);
    EXPECT_STREQ("ZT505 lab", reading()->name);
    EXPECT_EQ(216, reading()->temperature);
    EXPECT_EQ(-61, reading()->rssi);
    uint8_t record[ZT505_RECORD_SIZE];
    zt505_reading_encode(reading(), record);
    EXPECT_EQ(0x0050A1B2u, vqx::get_le32(record + ZT505_R_SERIAL));
    EXPECT_EQ(216, int16_t(vqx::get_le16(record + ZT505_R_TEMPERATURE)));
    EXPECT_EQ(457, int16_t(vqx::get_le16(record + ZT505_R_HUMIDITY)));
    EXPECT_EQ(0x02, record[ZT505_R_ADDRESS + 5]);
    EXPECT_EQ(1790000000u, vqx::get_le32(record + ZT505_R_SECONDS));
}

TEST_F(Zt505Reports, AnotherSensorsReportsAreNeverTaken) {
    EXPECT_EQ(2, report(SYS_BLE_KIND_SCAN_RESPONSE, sensor_data(0x3903, 0x0050A1B3, 4, 100, 100)));
    EXPECT_EQ(2, report(0, named("other")));
    EXPECT_EQ(0, reading()->serial_match);
    EXPECT_EQ(0, reading()->name_seen);
    EXPECT_EQ(0, report(SYS_BLE_KIND_SCAN_RESPONSE, sensor_data(0x3903, 0x0050A1B2, 4, 100, 100)));
    EXPECT_EQ(0, report(0, named("mine")));
    // Once valid, another serial's scan response leaves the reading as it was.
    EXPECT_EQ(2, report(SYS_BLE_KIND_SCAN_RESPONSE, sensor_data(0x3903, 0x0050A1B3, 4, 900, 100)));
    EXPECT_EQ(1, reading()->valid);
    EXPECT_EQ(10, reading()->temperature);
}

// The reading through the driver's call on a running "ble:" service (a back end of no radio
// whose scan only runs): fresh until 300,000 ms, then refreshed by the next scan response.
struct idle_backend {
    static int create(void *) { return 0; }
    static void destroy(void *) {}
    static int start(void *, int, sys_ble_report_func_t, void *) { return 0; }
    static void stop(void *) {}
};

TEST_F(Zt505Reports, AReadingGoesStaleAfterFiveMinutes) {
    static const sys_ble_backend_t backend = {"idle", nullptr, idle_backend::create,
                                              idle_backend::destroy, idle_backend::start,
                                              idle_backend::stop, nullptr};
    sys_ble_set_backend(sys_ble_default(), &backend);
    ASSERT_EQ(0, sys_ble_start(sys_ble_default()));
    ASSERT_TRUE(vqx_test::wait_until([] { return sys_ble_is_running(sys_ble_default()); }));
    uint8_t record[ZT505_RECORD_SIZE];
    dev_driver_request_t r{ZT505_READ, nullptr, record, nullptr, nullptr, nullptr};
    r.size2 = sizeof record;
    EXPECT_EQ(ZT505_E_NO_READING, dev_zt505_driver.call(ctx_, &r));
    report(SYS_BLE_KIND_SCAN_RESPONSE, sensor_data(0x3903, 0x0050A1B2, 4, 100, 100));
    report(0, named("mine"));
    sys_fake_clock_advance(299999);
    EXPECT_EQ(0, dev_zt505_driver.call(ctx_, &r));
    sys_fake_clock_advance(1);
    EXPECT_EQ(ZT505_E_NO_READING, dev_zt505_driver.call(ctx_, &r));
    EXPECT_EQ(ZT505_E_NO_READING, dev_zt505_driver.call(ctx_, &r));
    report(SYS_BLE_KIND_SCAN_RESPONSE, sensor_data(0x3903, 0x0050A1B2, 4, 200, 100));
    EXPECT_EQ(0, dev_zt505_driver.call(ctx_, &r));
    EXPECT_EQ(20, int16_t(vqx::get_le16(record + ZT505_R_TEMPERATURE)));
    dev_driver_request_t other{2, nullptr, record, nullptr, nullptr, nullptr};
    EXPECT_EQ(87, dev_zt505_driver.call(ctx_, &other));
    sys_ble_stop(sys_ble_default());
    sys_ble_set_backend(sys_ble_default(), nullptr);
}

TEST(Zt505Open, TheSerialIsOneToEightHexDigits) {
    void *ctx = nullptr;
    ASSERT_EQ(0, driver_object_create(&ctx, &dev_zt505_driver));
    const char *const bads[] = {"", "123456789", "12g4", nullptr};
    for (const char *bad : bads) {
        dev_driver_open_t open{nullptr, "ble:", bad};
        EXPECT_EQ(87, dev_zt505_driver.open(ctx, &open)) << (bad ? bad : "(null)");
    }
    dev_driver_open_t open{nullptr, "ble:", "FfFf0001"};
    EXPECT_EQ(0, dev_zt505_driver.open(ctx, &open));
    EXPECT_EQ(0xFFFF0001u, static_cast<zt505_ctx_t *>(ctx)->serial);
    driver_object_destroy(&ctx, &dev_zt505_driver);
}

// Two sensors in range, played from a recording: each driver on its own "ble:" channel gets
// its own sensor's reading.
TEST(Zt505Replay, TwoSensorsInRangeEachDriverItsOwn) {
    vqx_test::temp_dir dir("vqx_zt505_");
    const std::string file = (dir.path() / "two.txt").string();
    {
        std::ofstream out(file);
        out << "# two ZT505 sensors\n";
        // After the drivers listen: a scan started before them has nothing to miss.
        out << "300 C4:7C:8D:6A:11:01 4 -60 " << hex(sensor_data(0x3903, 0x0050A101, 4, 2100, 4000))
            << "\n300 C4:7C:8D:6A:11:02 4 -70 " << hex(sensor_data(0x3A01, 0x0050A102, 2, -512, 0))
            << "\n400 C4:7C:8D:6A:11:01 0 -60 " << hex(named("Lab 1"))
            << "\n400 C4:7C:8D:6A:11:02 0 -70 " << hex(named("Lab 2")) << "\n";
    }
    ASSERT_EQ(0, sys_ble_init(sys_ble_default()));
    ASSERT_EQ(0, sys_ble_select_backend(sys_ble_default(), ("replay:" + file).c_str()));
    ASSERT_TRUE(vqx_test::start_channels({&comm_transport_ble}));
    struct sensor {
        comm_device_t dev;
        void *ctx = nullptr;
    } sensors[2];
    const char *serials[2] = {"50a101", "50A102"};
    for (int i = 0; i < 2; ++i) {
        comm_device_init(&sensors[i].dev);
        ASSERT_EQ(0, comm_device_create(&sensors[i].dev, "ble:"));
        ASSERT_EQ(0, driver_object_create(&sensors[i].ctx, &dev_zt505_driver));
        dev_driver_open_t open{&sensors[i].dev, "ble:", serials[i]};
        ASSERT_EQ(0, dev_zt505_driver.open(sensors[i].ctx, &open));
        ASSERT_EQ(0, comm_device_open(&sensors[i].dev, "ble:", 0));
    }
    uint8_t record[2][ZT505_RECORD_SIZE] = {};
    ASSERT_TRUE(vqx_test::wait_until([&] {
        bool both = true;
        for (int i = 0; i < 2; ++i) {
            dev_driver_request_t r{ZT505_READ, nullptr, record[i], nullptr, nullptr, nullptr};
            r.size2 = sizeof record[i];
            both = dev_zt505_driver.call(sensors[i].ctx, &r) == 0 && both;
        }
        return both;
    }));
    EXPECT_EQ(0x0050A101u, vqx::get_le32(record[0] + ZT505_R_SERIAL));
    EXPECT_EQ(210, int16_t(vqx::get_le16(record[0] + ZT505_R_TEMPERATURE)));
    EXPECT_EQ(400, int16_t(vqx::get_le16(record[0] + ZT505_R_HUMIDITY)));
    EXPECT_STREQ("Lab 1", reinterpret_cast<const char *>(record[0] + ZT505_R_NAME));
    EXPECT_EQ(0x0050A102u, vqx::get_le32(record[1] + ZT505_R_SERIAL));
    EXPECT_EQ(-51, int16_t(vqx::get_le16(record[1] + ZT505_R_TEMPERATURE)));
    EXPECT_EQ(ZT505_NONE, int16_t(vqx::get_le16(record[1] + ZT505_R_HUMIDITY)));
    EXPECT_EQ(-70, int16_t(vqx::get_le16(record[1] + ZT505_R_RSSI)));
    EXPECT_STREQ("Lab 2", reinterpret_cast<const char *>(record[1] + ZT505_R_NAME));
    for (sensor &s : sensors) {
        dev_zt505_driver.close(s.ctx);
        comm_device_close(&s.dev);
        driver_object_destroy(&s.ctx, &dev_zt505_driver);
        comm_device_destroy(&s.dev);
    }
    sys_ble_select_backend(sys_ble_default(), nullptr);
}

} // namespace zt505_tests
