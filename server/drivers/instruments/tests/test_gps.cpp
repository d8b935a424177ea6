// GPS: sentences decoded as a table (south and west negative, "V" clearing the fix, a wrong
// check dropped), and the driver reading a receiver's stream from a pty with the 2 s rule on
// the fake clock.
#include "instruments/gps.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "common/comm/comm.h"
#include "common/convert.h"
#include "common/sys/time.h"
#include "pty_pair.h"

namespace {

// A sentence with its "*hh" check and CR LF.
std::string gps_test_sentence(const std::string &body) {
    uint8_t x = 0;
    for (char ch : body) x ^= uint8_t(ch);
    char hex[4];
    snprintf(hex, sizeof hex, "%02X", x);
    return "$" + body + "*" + hex + "\r\n";
}

TEST(GpsSentence, DecodesFixes) {
    struct Case {
        std::string sentence;
        int result;
        uint8_t valid;
        float latitude, longitude, speed;
    } cases[] = {
        {gps_test_sentence("GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,181226,003.1,W"), 1, 1,
         48.1173f, 11.516667f, 22.4f},
        {gps_test_sentence("GPRMC,235959.6,A,3351.12345678,S,15112.5,W,0.0,0,010126,,"), 1, 1, -33.852058f,
         -151.208333f, 0.0f},
        {gps_test_sentence("GPRMC,000000,V,,,,,,,181226,,"), 1, 0, 0, 0, 0},
        {gps_test_sentence("GPRMC,123519,X,4807.038,N,01131.000,E,022.4,084.4,181226,,"), -1, 0, 0, 0, 0},
        {gps_test_sentence("GPRMC,123519,A,4807.0a8,N,01131.000,E,022.4,084.4,181226,,"), -1, 0, 0, 0, 0},
        {gps_test_sentence("GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,181226,,").replace(0, 7, "$GPRMD"),
         -1, 0, 0, 0, 0}, // the check no longer matches
        // More than three digits of degrees: refused, never an overflow.
        {gps_test_sentence("GPRMC,123519,A,77777777777777777777777731.5,S,151.152,W,0.0,0,010126,,"), -1, 0, 0, 0, 0},
        {gps_test_sentence("GPGSV,3,1,11"), 0, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        gps_fix_t fix{};
        const std::string s = c.sentence.substr(0, c.sentence.size() - 2);
        EXPECT_EQ(gps_sentence(s.data(), s.size(), &fix), c.result) << s;
        if (c.result != 1) continue;
        EXPECT_EQ(fix.valid, c.valid) << s;
        if (c.valid == 0) continue;
        EXPECT_NEAR(fix.latitude, c.latitude, 1e-5) << s;
        EXPECT_NEAR(fix.longitude, c.longitude, 1e-5) << s;
        EXPECT_NEAR(fix.speed, c.speed, 1e-5) << s;
    }
    gps_fix_t fix{};
    const std::string rmc = gps_test_sentence("GPRMC,123519.5,A,4807.038,N,01131.000,E,022.4,084.4,181226,,");
    ASSERT_EQ(gps_sentence(rmc.data(), rmc.size() - 2, &fix), 1);
    EXPECT_EQ(fix.time, conv_date_to_time(2026, 12, 18, 12, 35, 20)); // .5 rounds up
    const std::string gga = gps_test_sentence("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,");
    ASSERT_EQ(gps_sentence(gga.data(), gga.size() - 2, &fix), 0);
    EXPECT_EQ(fix.quality, 1);
    EXPECT_EQ(fix.satellites, 8);
    EXPECT_FLOAT_EQ(fix.altitude, 545.4f);
}

TEST(GpsDriver, ReadsTheStreamFromAPty) {
    vqx_test::pty_pair pty;
    ASSERT_TRUE(pty.ok()) << pty.error();
    comm_device_library_init();
    comm_register_standard_transports();
    sys_fake_clock_install(100000, 1797577689, 0); // the 2 s rule on the fake clock
    const std::string path = "serial:" + vqx_test::pty_pair::target(pty.first());
    comm_device_t dev;
    comm_device_init(&dev);
    void *ctx = nullptr;
    ASSERT_EQ(comm_device_create(&dev, path.c_str()), 0);
    ASSERT_EQ(comm_device_open(&dev, path.c_str(), 0), 0);
    ASSERT_EQ(driver_object_create(&ctx, &dev_gps_driver), 0);
    dev_driver_open_t o{&dev, path.c_str(), nullptr};
    ASSERT_EQ(dev_gps_driver.open(ctx, &o), 0);
    const int out = open(vqx_test::pty_pair::target(pty.second()).c_str(), O_WRONLY | O_NOCTTY);
    ASSERT_GE(out, 0);
    auto feed = [&](const std::string &s) { ASSERT_EQ(write(out, s.data(), s.size()), ssize_t(s.size())); };
    auto poll = [&](gps_fix_t *fix) {
        dev_driver_request_t r = dev_request_make<gps_read_request>(fix);
        return dev_gps_driver.call(ctx, &r);
    };
    gps_fix_t fix{};
    // Noise, a GGA, a sentence with a wrong check, then a valid RMC: one sentence per request.
    feed("xx" + gps_test_sentence("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"));
    EXPECT_EQ(poll(&fix), 1460); // no GPRMC yet
    std::string bad = gps_test_sentence("GPRMC,123520,A,1000.000,S,02000.000,W,1.0,0,181226,,");
    bad[bad.size() - 3] = bad[bad.size() - 3] == '0' ? '1' : '0';
    feed(bad);
    EXPECT_EQ(poll(&fix), 1460); // dropped
    feed(gps_test_sentence("GPRMC,123521,A,1030.000,S,02030.000,W,1.0,0,181226,,"));
    ASSERT_EQ(poll(&fix), 0);
    EXPECT_EQ(fix.valid, 1);
    EXPECT_EQ(fix.satellites, 8);
    EXPECT_NEAR(fix.latitude, -10.5f, 1e-5);
    EXPECT_NEAR(fix.longitude, -20.5f, 1e-5);
    // "V" clears the fix, and still counts as heard.
    feed(gps_test_sentence("GPRMC,123522,V,,,,,,,181226,,"));
    ASSERT_EQ(poll(&fix), 0);
    EXPECT_EQ(fix.valid, 0);
    // More than 2 s without a GPRMC: 1460.
    sys_fake_clock_advance(2001);
    feed(gps_test_sentence("GPGGA,123524,,,,,0,00,,,M,,M,,"));
    EXPECT_EQ(poll(&fix), 1460);
    close(out);
    driver_object_destroy(&ctx, &dev_gps_driver);
    comm_device_destroy(&dev);
    sys_fake_clock_remove();
    comm_device_library_cleanup();
}

} // namespace
