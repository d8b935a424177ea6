// ZT529 driver: the READ_ALL payload and its values, the low-battery rule, the log from RAM,
// the USB path and match, SET_TIME's clock, and the noise scan on the channels the long-range
// nodes listen on, against a scripted ZT-531 base station on the fake channel.
#include "radio/zt529.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/comm/comm.h"
#include "common/comm/usb.h"
#include "common/comm/usb_transport.h"
#include "common/sys/time.h"
#include "fake_channel.h"
#include "fake_channel_test.h"
#include "modbus/modbus.h"
#include "request_case.h"

namespace {

using lr_bytes = std::vector<uint8_t>;

// Builds a payload with fixed header fields and fills everything from byte 27 on with two-byte
// values 10, 20, 30 and so on, low byte first. The length must be at least 25, because byte 24 is
// written without a check.
lr_bytes lr_payload(size_t length, bool humidity) {
    lr_bytes p(length, 0);
    p[0] = 0x47; // kind 7, wake mode 1
    p[5] = 0xFA; // 250
    p[7] = 0xF4;
    p[8] = 0x01;  // 500
    p[9] = 11;    // pages used
    p[11] = 15;   // records in the page
    p[17] = 10;   // interval
    p[18] = 0x46; // code A 4 -> 25, code B 6 -> 25
    p[19] = humidity ? 0x10 : 0;
    p[24] = 100; // minute 100 after 2000
    // Whole pairs alone are filled: at length 28 the single byte after the header stays zero, and
    // at length 33 the values are 10, 20 and 30.
    for (size_t at = 27, i = 0; at + 1 < length; at += 2, ++i) {
        p[at] = static_cast<uint8_t>(10 * (i + 1));
        p[at + 1] = 0;
    }
    return p;
}

TEST(ZT529ReadAll, PayloadLengthsAndValueCounts) {
    // Lengths 27 to 46 are accepted and 26 and 47 are refused with 13. At 46 there is room for (46
    // - 27) / 2 = 9 values, yet 8 are expected, so the row pins the upper limit. With humidity two
    // values make one entry, which halves the count.
    const struct {
        size_t length;
        bool humidity;
        int result;
        uint8_t count;
    } cases[] = {
        {26, false, 13, 0}, {27, false, 0, 0}, {28, false, 0, 0},
        {29, false, 0, 1},  {35, false, 0, 4}, {35, true, 0, 2},
        {46, false, 0, 8},  {46, true, 0, 4},  {47, false, 13, 0},
    };
    for (const auto &c : cases) {
        const lr_bytes p = lr_payload(c.length, c.humidity);
        radio_read_all_lr_t r{};
        ASSERT_EQ(zt529_read_all_decode(p.data(), p.size(), 0x80, &r), c.result) << c.length;
        if (c.result != 0) continue;
        EXPECT_EQ(r.value_count, c.count) << c.length << (c.humidity ? " with humidity" : "");
        EXPECT_EQ(r.temperature, 250);
        EXPECT_EQ(r.humidity, 500);
        EXPECT_EQ(r.wake_mode, 1);
        EXPECT_EQ(r.interval, 10);
        // The base station's raw signal byte is handed in beside the payload, here 0x80, and comes
        // back as a level in dBm.
        EXPECT_EQ(r.base_signal, -138);
        // Eleven pages used means ten full ones plus 15 of 30 records in the eleventh: (10000 +
        // 500) / 508 gives 20 thousandths.
        EXPECT_EQ(r.memory_fill, (10 * 1000 + 15 * 1000 / 30) / 508);
        if (c.count > 0) {
            EXPECT_EQ(r.values[0], 10);
            // With humidity the first number of the last pair is looked at: four pairs hold 10 to
            // 80, and the fourth starts at 70. Without humidity the eighth value is 80.
            EXPECT_EQ(r.values[c.count - 1], c.humidity ? 10 * (2 * c.count - 1) : 10 * c.count);
        }
    }
}

TEST(ZT529ReadAll, MemoryFill) {
    // The fill is in thousandths. One page with 30 records gives 1000 / 508 = 1, and 508 full
    // pages give (507000 + 1000) / 508 = 1000. A page count of 9000 is held at 1000. In byte 19
    // bit 7 means full whatever the count, and bit 0 means empty and wins over bit 7.
    const struct {
        uint16_t pages;
        uint8_t records, flags19;
        uint16_t fill;
    } cases[] = {
        {0, 10, 0x00, 0},      {1, 0, 0x00, 0},    {1, 30, 0x00, 1}, {508, 30, 0x00, 1000},
        {9000, 0, 0x00, 1000}, {5, 0, 0x80, 1000}, {5, 0, 0x81, 0},
    };
    for (const auto &c : cases) {
        lr_bytes p = lr_payload(27, false);
        // The page count is 16 bits with the low byte first, so 508 is stored as 0xFC, 0x01.
        p[9] = static_cast<uint8_t>(c.pages);
        p[10] = static_cast<uint8_t>(c.pages >> 8);
        p[11] = c.records;
        p[19] = c.flags19;
        radio_read_all_lr_t r{};
        ASSERT_EQ(zt529_read_all_decode(p.data(), p.size(), 0, &r), 0);
        EXPECT_EQ(r.memory_fill, c.fill)
            << c.pages << "/" << int{c.records} << "/" << int{c.flags19};
    }
}

TEST(ZT529ReadAll, TablesAndLowBattery) {
    // The low half of byte 18 selects value b and the high half value a: 0x1F gives a = 22 from 1
    // and b = 37 from 15. A b of 23 counts as low and 25 does not, while a plays no part, as the
    // row 0x06 shows. Bit 0x40 of byte 21 reports a low battery by itself, even with b at 25.
    const struct {
        uint8_t byte18, byte21;
        uint8_t a, b;
        bool low;
    } cases[] = {
        {0x04, 0x00, 0, 23, true},   {0x06, 0x00, 0, 25, false}, {0xF6, 0x40, 36, 25, true},
        {0x1F, 0x00, 22, 37, false}, {0x00, 0x00, 0, 0, true},
    };
    for (const auto &c : cases) {
        lr_bytes p = lr_payload(27, false);
        p[18] = c.byte18;
        p[21] = c.byte21;
        radio_read_all_lr_t r{};
        ASSERT_EQ(zt529_read_all_decode(p.data(), p.size(), 0, &r), 0);
        EXPECT_EQ(r.value_a, c.a) << int{c.byte18};
        EXPECT_EQ(r.value_b, c.b) << int{c.byte18};
        EXPECT_EQ(r.low_battery, c.low) << int{c.byte18};
    }
}

TEST(ZT529ReadAll, RamLogIsOldestFirstOneIntervalApart) {
    lr_bytes p = lr_payload(33, false); // three values: 10, 20, 30 (newest first)
    radio_read_all_lr_t r{};
    ASSERT_EQ(zt529_read_all_decode(p.data(), p.size(), 0, &r), 0);
    ASSERT_EQ(r.value_count, 3);
    // Expected times are taken relative to the decoded newest time, so the test does not depend on
    // how the minute counter is converted.
    const uint32_t t = r.newest_time;
    radio_lr_config_t cfg{};
    cfg.flag_b = true;
    // Eight slots are enough because the decoder accepts no more than eight values.
    radio_lr_log_item_t items[8];
    ASSERT_EQ(zt529_ram_items(&r, &cfg, items), 3u);
    // The interval of 10 minutes puts the records 600 s apart. The payload lists the newest first
    // and the log turns that round: 30 at t - 1200, 20 at t - 600, 10 at t.
    const struct {
        uint32_t time;
        int16_t temperature;
    } want[] = {{t - 1200, 30}, {t - 600, 20}, {t, 10}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(items[i].time, want[i].time) << i;
        EXPECT_EQ(items[i].temperature, want[i].temperature) << i;
        EXPECT_EQ(items[i].humidity, RADIO_INVALID16) << i;
        EXPECT_EQ(items[i].dew_point, RADIO_INVALID16) << i;
        EXPECT_TRUE(items[i].flag_b);
    }
    // With humidity: pairs, the second value as the humidity.
    lr_bytes h = lr_payload(35, true); // pairs (10, 20), (30, 40)
    ASSERT_EQ(zt529_read_all_decode(h.data(), h.size(), 0, &r), 0);
    ASSERT_EQ(zt529_ram_items(&r, &cfg, items), 2u);
    // The pair (30, 40) lies later in the payload, so it is the older one and comes out first.
    EXPECT_EQ(items[0].temperature, 30);
    EXPECT_EQ(items[0].humidity, 40);
    // A dew point needs both temperature and humidity. The check is that one was worked out, not
    // its exact value.
    EXPECT_NE(items[0].dew_point, RADIO_INVALID16);
}

TEST(ZT529Path, UsbPathAndMatch) {
    // The number after "usb:" is padded to five digits and joined to the serial prefix, so 7
    // becomes ZT-531-00007.
    EXPECT_EQ(usb_ftdi_instrument_path("usb:7", "ZT-531-", "TOVRAN ZT-531", "115200/8/E/1/N"),
              "usb:ftd2xx/TOVRAN ZT-531/ZT-531-00007:115200/8/E/1/N");
    const struct {
        const char *manufacturer, *product, *serial;
        bool match;
    } devices[] = {
        {"", "", "ZT-531-00001", true},
        {"TOVRAN", "TOVRAN ZT-531", "ZT-531-00001", true},
        {"TOVRAN", "TOVRAN DO-519", "ZT-531-00001", false},
        {"TOVRAN", "TOVRAN ZT-531", "DO-519-00001", false},
    };
    // Empty manufacturer and product strings do not stop a match, but a filled-in product must be
    // the right one, and the serial prefix has to fit even when both names are correct.
    for (const auto &d : devices) {
        sys_usb_device_t u{};
        std::snprintf(u.manufacturer, sizeof u.manufacturer, "%s", d.manufacturer);
        std::snprintf(u.product, sizeof u.product, "%s", d.product);
        std::snprintf(u.serial_number, sizeof u.serial_number, "%s", d.serial);
        EXPECT_EQ(zt529_driver.usb_match(&u), d.match) << d.product << "/" << d.serial;
    }
}

// Frames a PDU for address 0. The checksum is taken over the address byte as well and appended
// with the high byte of the result first, so requests and scripted answers are built the same way.
std::string lr_rtu(const lr_bytes &pdu) {
    lr_bytes f{0};
    f.insert(f.end(), pdu.begin(), pdu.end());
    const uint16_t crc = modbus_crc16(0xFFFF, f.data(), f.size());
    f.push_back(static_cast<uint8_t>(crc >> 8));
    f.push_back(static_cast<uint8_t>(crc));
    return std::string(f.begin(), f.end());
}

// Opens the driver on a scripted channel under a fake clock. Opening must send nothing, since
// several tests expect the list of written frames to be empty after a refused call.
class ZT529 : public vqx_test::fake_channel_test {
  protected:
    void SetUp() override {
        // The fake clock goes in before the device and the driver are set up, so whatever they
        // read of the time during opening is already fixed.
        sys_fake_clock_install(1000000, 1800000000, 0);
        comm_device_init(&dev_);
        ASSERT_EQ(0, comm_device_create(&dev_, "fake:zt529"));
        ASSERT_EQ(0, comm_device_open(&dev_, "fake:zt529", 0));
        script_ = vqx_test::fake_channel_script("fake:zt529");
        ASSERT_EQ(0, driver_object_create(&context_, &zt529_driver));
        const dev_driver_open_t o{&dev_, "fake:zt529", nullptr};
        ASSERT_EQ(0, zt529_driver.open(context_, &o));
    }
    void TearDown() override {
        // The driver context goes before the device, because it was opened with a pointer to dev_.
        driver_object_destroy(&context_, &zt529_driver);
        comm_device_destroy(&dev_);
        vqx_test::fake_channel_reset();
        sys_fake_clock_remove();
    }
    // Sends a bare code with two pointers and leaves the record sizes at zero. The typed overload
    // below derives the request from the record types instead.
    int call(uint32_t code, void *p1, void *p2) {
        dev_driver_request_t r{};
        r.code = code;
        r.param1 = p1;
        r.param2 = p2;
        return zt529_driver.call(context_, &r);
    }
    // A request of kind K with its records and their sizes.
    template <class K, class... R> int call(R... records) {
        dev_driver_request_t r = dev_request_make<K>(records...);
        return zt529_driver.call(context_, &r);
    }
    // Checks both directions: nothing went out that the script did not expect, and no scripted
    // exchange was left over.
    void check_script() {
        EXPECT_TRUE(script_->failures().empty()) << script_->report();
        EXPECT_TRUE(script_->done()) << script_->report();
    }
    comm_device_t dev_;
    std::shared_ptr<vqx_test::fake_script> script_;
    void *context_ = nullptr;
};

TEST_F(ZT529, SetTimeTakesOnlyMinusOneAsNowAndRefusesTimesBefore2000) {
    // 946684799 is the last second before 2000-01-01 00:00 UTC. Zero is refused here as well,
    // whereas the ZT516 driver takes zero as the present time.
    for (uint32_t t : {0u, 946684799u}) {
        zt516_node_time_t in{5, t};
        EXPECT_EQ(call<zt529_set_time_request>(&in), 87) << t;
    }
    EXPECT_TRUE(script_->written().empty());
}

TEST_F(ZT529, BaseStationNoiseOnlyOnTheLongRangeChannels) {
    lr_bytes cfg(RADIO_CONFIG_SIZE, 0);
    cfg[0] = 1;
    // Byte 2 of the configuration is the base station's channel. The scan has to report this 9 and
    // return to it at the end.
    cfg[1] = 0x80;
    cfg[2] = 9;
    lr_bytes reply{RADIO_FN_READ_CONFIG};
    reply.insert(reply.end(), cfg.begin(), cfg.end());
    script_->expect(lr_rtu({RADIO_FN_READ_CONFIG, 1, 0x80})).answer(lr_rtu(reply));
    for (uint8_t c : {0, 3, 6, 9, 12, 15}) {
        // Each step writes the channel to register 0, which the station echoes, and then reads one
        // value from register 50. The answer carries 100 + channel, so a reading stored under the
        // wrong channel would show.
        script_->expect(lr_rtu({6, 0, 0, 0, c})).answer(lr_rtu({6, 0, 0, 0, c}));
        script_->expect(lr_rtu({4, 0, 50, 0, 1}))
            .answer(lr_rtu({4, 2, 0, static_cast<uint8_t>(100 + c)}));
    }
    // The last write puts the station back on channel 9. Without it the nodes that listen there
    // would no longer be heard.
    script_->expect(lr_rtu({6, 0, 0, 0, 9})).answer(lr_rtu({6, 0, 0, 0, 9}));
    // Node address 0 asks for the base station's side alone, so all 16 node levels are expected to
    // stay at RADIO_SIGNAL_NONE.
    zt516_noise_request_t in{0, true};
    radio_noise_scan_t out{};
    ASSERT_EQ(call<zt529_noise_scan_request>(&in, &out), 0);
    check_script();
    EXPECT_EQ(out.channel, 9);
    for (int c = 0; c < 16; ++c) {
        EXPECT_EQ(out.node[c], RADIO_SIGNAL_NONE) << c;
        if (c % 3 == 0)
            EXPECT_EQ(out.base[c], radio_signal_dbm(static_cast<uint8_t>(100 + c))) << c;
        else
            EXPECT_EQ(out.base[c], RADIO_SIGNAL_NONE) << c;
    }
}

// A request whose records are not those of its code's row is refused before anything is sent.
// A log handed back without the log answered 0 having done nothing.
TEST_F(ZT529, RequestsOfOtherSizesAreRefusedUnsent) {
    uint16_t node = 3;
    // The time is one that SET_TIME accepts, so the two-byte case can fail on its size alone.
    zt516_node_time_t time{node, 0xFFFFFFFFu};
    zt529_text_in_t text{};
    // A buffer larger than the records used, so the cases that pass it have a usable pointer and
    // differ from a good request in size or in an unexpected record.
    uint8_t big[1024] = {};
    const vqx_test::request_case cases[] = {
        {"READ_ALL without the address", ZT529_READ_ALL, nullptr, 0, big,
         sizeof(radio_read_all_lr_t)},
        {"READ_ALL into a shorter record", ZT529_READ_ALL, &node, 2, big,
         sizeof(radio_read_all_lr_t) - 1},
        {"READ_ALL of a four-byte address", ZT529_READ_ALL, big, 4, nullptr, 0},
        {"clock set as two bytes", ZT529_SET_TIME, &time, 2, nullptr, 0},
        {"clock into a null record of its size", ZT529_GET_TIME, &node, 2, nullptr,
         sizeof(zt516_time_out_t)},
        {"user text one byte short", ZT529_SET_USER_TEXT, &text, sizeof text - 1, nullptr, 0},
        {"user text into a longer record", ZT529_GET_USER_TEXT, &node, 2, big,
         sizeof(radio_lr_text_t) + 1},
        {"logger settings with a stray answer", ZT529_LOGGER_SETTINGS, big,
         sizeof(zt529_logger_settings_t), big, 1},
        {"range log into a shorter log", ZT529_LOG_RANGE, big, sizeof(zt529_range_t), big,
         sizeof(zt529_log_t) - 1},
        {"noise scan into nothing", ZT529_NOISE_SCAN, big, sizeof(zt516_noise_request_t), nullptr,
         0},
        {"channel search into nothing", ZT529_FIND_CHANNEL, &node, 2, nullptr, 0},
        {"log handed back without the log", ZT529_FREE_LOG, nullptr, 0, nullptr, 0},
        {"errors cleared without the address", ZT529_CLEAR_ERRORS, nullptr, 0, nullptr, 0},
        {"wake mode into nothing", ZT529_GET_WAKE_MODE, &node, 2, nullptr, 0},
        {"summary into a shorter record", ZT529_LOGGER_SUMMARY, &node, 2, big,
         sizeof(zt529_summary_t) - 1},
        {"reset with a stray record", ZT529_RESET, &node, 2, nullptr, 0},
    };
    for (const auto &c : cases) {
        dev_driver_request_t r = c.request();
        EXPECT_EQ(zt529_driver.call(context_, &r), 87) << c.what;
    }
    EXPECT_TRUE(script_->written().empty());
}

TEST_F(ZT529, RamLogWithoutAReadAllIsEmptyAndNeedsNoRadio) {
    uint16_t node = 3;
    zt529_log_t log{};
    // With no earlier READ_ALL the request succeeds with an empty log: count 0 and null items, and
    // nothing goes out by radio.
    ASSERT_EQ(call<zt529_log_ram_request>(&node, &log), 0);
    EXPECT_EQ(log.count, 0u);
    EXPECT_EQ(log.items, nullptr);
    // A null log is answered with RADIO_E_INTERNAL and not with the 87 of a malformed request.
    EXPECT_EQ(call<zt529_log_ram_request>(&node, static_cast<zt529_log_t *>(nullptr)),
              RADIO_E_INTERNAL);
    EXPECT_TRUE(script_->written().empty());
    for (uint32_t code : {3u, 10u, 35u})
        EXPECT_EQ(call(code, &node, nullptr), 87) << code;
}

} // namespace
