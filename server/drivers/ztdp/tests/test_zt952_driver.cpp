// The ZT952 driver: its decoders on their own, and the whole driver against the emulated meter
// through the "usb:" row that stands in for the USB transport.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "channels.h"
#include "common/byteorder.h"
#include "common/comm/usb.h"
#include "common/driver_object.h"
#include "request_case.h"
#include "zt952_emu.h"
#include "ztdp/zt952.h"

namespace {

using zt952_emu::bytes;
using namespace vqx;

// The level to use comes from the meter's own level and the lowest it can fall back to, against
// the driver's highest, 3. A meter at 5 that can go down to 2 is used at 3; one at 5 that stops at
// 4 leaves no common level, so the decode still succeeds but gives level 0 and marks it
// unsupported.
TEST(zt952_info, feature_level_and_identity) {
    struct row {
        const char *what;
        int32_t level, lowest;
        std::string maker;
        int result;
        uint32_t use, compatibility;
    } rows[] = {
        {"level 2", 2, 1, "TOVRAN", 0, 2, ZT952_COMPAT_OK},
        {"above ours, can fall back", 5, 2, "TOVRAN", 0, 3, ZT952_COMPAT_OK},
        {"above ours, cannot fall back", 5, 4, "TOVRAN", 0, 0, ZT952_COMPAT_UNSUPPORTED},
        {"level 0", 0, 0, "TOVRAN", 0, 0, ZT952_COMPAT_LEVEL0},
        {"negative", -1, 0, "TOVRAN", 0, 0, ZT952_COMPAT_UNSUPPORTED},
        {"another maker", 3, 1, "OTHER!", ZT952_E_OTHER_DEVICE, 0, 0},
    };
    for (const auto &c : rows) {
        zt952_emu::meter m;
        m.level = c.level, m.lowest = c.lowest, m.maker = c.maker;
        bytes items = m.info();
        zt952_info_t info{};
        ASSERT_EQ(c.result, zt952_decode_info(items.data(), uint32_t(items.size()), &info)) << c.what;
        // A refused meter has no level or identity to compare, so its row ends with the result
        // code.
        if (c.result != 0) continue;
        EXPECT_EQ(c.use, info.level) << c.what;
        EXPECT_EQ(c.compatibility, info.compatibility) << c.what;
        EXPECT_EQ(0x00952001u, info.serial);
        // This is the driver's highest level, so it stays 3 for the rows whose meter reports 2, 0
        // or -1.
        EXPECT_EQ(3u, info.highest);
        EXPECT_EQ(2, info.firmware.minor);
    }
    // A serial of the wrong width is malformed, a missing one is another device.
    zt952_emu::meter m;
    bytes items = m.info();
    zt952_info_t info{};
    // Items lie as id, length, data, so each step is 2 plus the length. The serial's length byte
    // becomes 2 and the last two of its four data bytes are erased with it. Changing the length
    // alone would shift the items behind it, and the decoder could then fail for another reason
    // than the serial's width.
    for (size_t i = 0; i + 1 < items.size(); i += 2 + items[i + 1])
        if (items[i] == ZTDP_ID_SERIAL) items[i + 1] = 2, items.erase(items.begin() + long(i) + 4, items.begin() + long(i) + 6);
    EXPECT_EQ(13, zt952_decode_info(items.data(), uint32_t(items.size()), &info));
}

// The same wire value, 9999, is decoded by level and marker: below level 3 the marker byte chooses
// between the invalid and the none code, while level 3 passes the value through. A field the
// level's answer is too short to hold reads as none, such as d76 at level 1, whose data ends at
// byte 40.
TEST(zt952_status, lengths_and_markers_per_level) {
    struct row {
        uint32_t level;
        uint8_t marker;
        int16_t pm25, pm25_second, d76;
    } rows[] = {
        {1, 0, ZT952_PM_INVALID, ZT952_PM_INVALID, ZT952_PM_NONE},
        {1, 1, ZT952_PM_NONE, ZT952_PM_NONE, ZT952_PM_NONE},
        {2, 0, ZT952_PM_INVALID, ZT952_PM_INVALID, ZT952_PM_INVALID},
        {3, 1, 9999, 77, 9999}, // level 3 reports its own markers
    };
    for (const auto &c : rows) {
        // Indexed by level. Each length counts 4 leading bytes before the data, so level 3 has 115
        // data bytes and d[114] is the last of them. Entry 0 keeps the index equal to the level
        // and no row uses it.
        const uint32_t length[4] = {0, 44, 94, 119};
        bytes a(length[c.level], 0);
        uint8_t *d = a.data() + 4;
        d[33] = c.marker;
        put_be16(d + 34, 5);
        put_be16(d + 36, 9999);
        // These offsets exist only from the level tested on; writing them for a shorter answer
        // would run past the vector.
        if (c.level >= 2) put_be16(d + 76, 9999);
        if (c.level == 3) put_be16(d + 100, 77), d[114] = 4;
        zt952_status_t s{};
        ASSERT_EQ(0, zt952_decode_status(c.level, a.data(), uint32_t(a.size()), &s)) << c.level;
        EXPECT_EQ(5, s.pm1);
        EXPECT_EQ(c.pm25, s.pm25) << c.level << "/" << int(c.marker);
        // d98 starts at data byte 98 with 16-bit entries, so entry 1 is the 77 put at byte 100.
        // Below level 3 there is no such byte and the entry takes the decoded pm25, marker
        // included.
        EXPECT_EQ(c.pm25_second, s.d98[1]) << c.level;
        EXPECT_EQ(c.d76, s.d76[0]) << c.level;
        EXPECT_EQ(c.level == 3 ? 4u : 1u, s.d114);
        if (c.level < 3) {
            EXPECT_EQ(ZT952_PM_NONE, s.d98[7]);
        }
        // One byte more or less is refused.
        zt952_status_t t{};
        EXPECT_EQ(13, zt952_decode_status(c.level, a.data(), uint32_t(a.size() - 1), &t));
    }
    bytes a(44, 0);
    zt952_status_t s{};
    // 44 is the right length for level 1, so the refusal here comes from the level alone.
    EXPECT_EQ(13, zt952_decode_status(0, a.data(), 44, &s));
}

// Encodes one configuration at each level, then feeds the bytes back as an answer. Levels 1 and 2
// carry 52 data bytes and level 3 carries 76; what the shorter form lacks must be filled in by the
// decoder.
TEST(zt952_cfg, both_ways_per_level) {
    zt952_cfg_t cfg{};
    // Six different values, so the checks on the bytes can tell which one was sent: the sixth
    // place must hold 1, not 6.
    for (uint32_t i = 0; i < 6; ++i) cfg.c0[i] = i + 1;
    snprintf(cfg.text, sizeof cfg.text, "hall");
    cfg.c40 = 0x1234, cfg.c44 = 9, cfg.mode = 2, cfg.c54[9] = 0xABCD, cfg.c75 = 7;
    struct row {
        uint32_t level, item6, length, mode;
    } rows[] = {{1, 17, 60, 2}, {2, 5, 60, 1}, {3, 5, 84, 2}};
    // Below level 3 the mode is not in the data and is derived from item6: 17 gives mode 2 and 5
    // gives mode 1, although the configuration encoded says 2 in both rows. At level 3 the mode
    // sent comes back and item6 does not change it.
    for (const auto &c : rows) {
        uint8_t out[100];
        uint32_t n = 0;
        ASSERT_EQ(0, zt952_encode_cfg(c.level, &cfg, out, sizeof out, &n));
        ASSERT_EQ(c.length, n);
        EXPECT_EQ(zt952_cfg_length(c.level), get_be16(out + 2));
        // The first value, 16 zero bytes, the first value again: the sixth is never sent.
        const uint8_t *d = out + 8;
        EXPECT_EQ(1u, get_le32(d));
        for (int i = 4; i < 20; ++i) EXPECT_EQ(0, d[i]);
        EXPECT_EQ(1u, get_le32(d + 20));
        // Read back as the meter answers it (4 leading bytes, then the data).
        bytes answer(4, 0);
        // The request has 8 bytes before its data and the answer has 4, so only the n - 8 data
        // bytes are copied: 60 becomes an answer of 56 bytes, 84 one of 80.
        answer.insert(answer.end(), d, d + (n - 8));
        zt952_cfg_t back{};
        ASSERT_EQ(0, zt952_decode_cfg(c.level, c.item6, answer.data(), uint32_t(answer.size()), &back));
        EXPECT_STREQ("hall", back.text);
        EXPECT_EQ(0x1234, back.c40);
        EXPECT_EQ(9u, back.c44);
        EXPECT_EQ(c.mode, back.mode) << c.level;
        // Only level 3 carries this value; the others get the default 1000.
        EXPECT_EQ(c.level == 3 ? 0xABCD : 1000, back.c54[9]);
        EXPECT_EQ(13, zt952_decode_cfg(c.level, c.item6, answer.data(), uint32_t(answer.size() - 1), &back));
    }
    // 0xFFFFFFFF on the wire is kept as 0.
    bytes answer(56, 0);
    // Past the 4 leading bytes, offset 48 is the last 32-bit value of the 52 data bytes of level
    // 1.
    put_le32(answer.data() + 4 + 48, 0xFFFFFFFFu);
    zt952_cfg_t back{};
    ASSERT_EQ(0, zt952_decode_cfg(1, 0, answer.data(), 56, &back));
    EXPECT_EQ(0u, back.c48);
}

// The driver on a channel to the emulated meter.
class zt952_rig : public ::testing::Test {
  protected:
    // The global pointer is set before the channel exists and cleared after it is destroyed, so
    // the emulated transport has this fixture's meter for the channel's whole life.
    void SetUp() override {
        zt952_emu::g_meter = &meter_;
        ASSERT_TRUE(vqx_test::start_channels({&zt952_emu::usb_row}));
        comm_device_init(&chan_);
        ASSERT_EQ(0, comm_device_create(&chan_, "usb:1"));
        ASSERT_EQ(0, driver_object_create(&ctx_, &dev_zt952_driver));
        ASSERT_EQ(0, start());
    }
    void TearDown() override {
        stop();
        if (ctx_) driver_object_destroy(&ctx_, &dev_zt952_driver);
        comm_device_destroy(&chan_);
        zt952_emu::g_meter = nullptr;
    }
    // Opens the driver before the channel, and leaves the channel closed if the driver refuses.
    // Opening sends nothing to the meter: it is identified with the first request that needs it,
    // so a test can still change the meter after SetUp.
    int start() {
        dev_driver_open_t o = {&chan_, "usb:1", nullptr};
        int r = dev_zt952_driver.open(ctx_, &o);
        if (r == 0) r = comm_device_open(&chan_, "usb:1", 0);
        return r;
    }
    // The reverse order of start(): the channel is closed while the driver is still open. The
    // driver object stays, so stop() and start() together act as a reconnection that keeps what
    // the driver remembers.
    void stop() {
        comm_device_close(&chan_);
        dev_zt952_driver.close(ctx_);
    }
    // The return value decides whether the load goes on: 0 continues, and 1223 ends it and becomes
    // the result of the request.
    static int on_progress(void *user, int, int value, int, int) {
        auto *self = static_cast<zt952_rig *>(user);
        self->progress_.push_back(value);
        return self->stop_at_ == int(self->progress_.size()) ? 1223 : 0;
    }
    // A request of kind K with its records, made with their sizes, or one spelt out in a case.
    template <class K, class... R> int call(R... records) {
        return run(dev_request_make<K>(records...));
    }
    int call(const vqx_test::request_case &rc) { return run(rc.request()); }
    int run(dev_driver_request_t r) {
        // Set on the local copy of the request, so both forms of call() report to this fixture.
        // progress_ is not cleared between requests.
        r.callback = &on_progress, r.user = this;
        return dev_zt952_driver.call(ctx_, &r);
    }
    // A firmware file: a 32-bit big-endian length, then the bytes. The length claimed and the
    // bytes carried are separate so that a test can make a file that promises more than it holds.
    static bytes image(uint32_t n, uint32_t carried) {
        bytes b(4 + carried);
        put_be32(b.data(), n);
        for (uint32_t i = 0; i < carried; ++i) b[4 + i] = uint8_t(i * 7);
        return b;
    }

    // Shared with the emulated transport, so tests hold its mutex m while they read or change its
    // fields.
    zt952_emu::meter meter_;
    comm_device_t chan_;
    void *ctx_ = nullptr;
    std::vector<int> progress_;
    // Counts callback calls, not percent. The size is at least 1 when compared, so -1 lets the
    // load run to its end.
    int stop_at_ = -1;
};

// Follows one meter through its life on a single driver object. The configuration written here,
// with c40, c42 and mode 1, is also the input of the migration checked at the end, so its values
// must not be changed alone.
TEST_F(zt952_rig, identified_configured_tested_and_updated_then_migrated) {
    zt952_info_t info{};
    ASSERT_EQ(0, call<zt952_info_request>(&info));
    EXPECT_EQ(3u, info.level);
    zt952_status_t status{};
    ASSERT_EQ(0, call<zt952_status_request>(&status));
    EXPECT_EQ(25, status.pm25);
    EXPECT_EQ(40, status.pm10);

    zt952_cfg_t cfg{};
    ASSERT_EQ(0, call<zt952_cfg_read_request>(&cfg));
    cfg.c0[0] = 60, cfg.c40 = 11, cfg.c42 = 22, cfg.mode = 1;
    snprintf(cfg.text, sizeof cfg.text, "north gate");
    ASSERT_EQ(0, call<zt952_cfg_write_request>(&cfg));
    zt952_cfg_t back{};
    ASSERT_EQ(0, call<zt952_cfg_read_request>(&back));
    EXPECT_STREQ("north gate", back.text);
    EXPECT_EQ(60u, back.c0[0]);

    zt952_test_t test{{0, 1, 1, 0, 1, 1}};
    ASSERT_EQ(0, call<zt952_test_write_request>(&test));
    zt952_test_t read{};
    ASSERT_EQ(0, call<zt952_test_read_request>(&read));
    EXPECT_EQ(1u, read.outputs[5]);
    EXPECT_EQ(0u, read.outputs[0]);

    // 600 bytes: chunks of 256, 256 and 88, then the closing packet.
    bytes fw = image(600, 600);
    zt952_firmware_t f = {fw.data(), uint32_t(fw.size())};
    ASSERT_EQ(0, call<zt952_firmware_request>(&f));
    // Percentages are rounded: 256 of 600 is 42.67 and gives 43, 512 gives 85. There are five
    // reports for four packets, because one 0 comes before the first chunk has moved the count and
    // another with it.
    EXPECT_EQ((std::vector<int>{0, 0, 43, 85, 100}), progress_);
    {
        std::lock_guard<std::mutex> lock(meter_.m);
        ASSERT_EQ(4u, meter_.fw_chunks.size());
        // Each packet has 12 bytes before its data; the closing one is those 12 bytes with no
        // data.
        EXPECT_EQ(12u + 256, meter_.fw_chunks[0].size());
        EXPECT_EQ(12u + 88, meter_.fw_chunks[2].size());
        EXPECT_EQ(12u, meter_.fw_chunks[3].size());
        // The file's 4-byte length is not part of what the meter stores.
        EXPECT_EQ(bytes(fw.begin() + 4, fw.end()), meter_.image);
    }
    // The meter restarts with 1.4: identified again, its configuration is migrated.
    stop();
    ASSERT_EQ(0, start());
    ASSERT_EQ(0, call<zt952_info_request>(&info));
    EXPECT_EQ(4, info.firmware.minor);
    ASSERT_EQ(0, call<zt952_cfg_read_request>(&back));
    EXPECT_EQ(2u, back.mode); // from 1.2
    // The migration takes the first two entries from the old c40 and c42 and sets the others to
    // 1000.
    EXPECT_EQ(11, back.c54[0]);
    EXPECT_EQ(22, back.c54[1]);
    EXPECT_EQ(1000, back.c54[5]);
    EXPECT_EQ(1000, back.c54[9]);
}

TEST_F(zt952_rig, migration_depends_on_the_firmware_before_and_after) {
    struct row {
        uint8_t before, after;
        bool migrated;
        uint32_t mode;
    } rows[] = {{3, 4, true, 1}, {1, 5, true, 2}, {4, 5, false, 0}, {2, 3, false, 0}};
    for (const auto &c : rows) {
        // Closed first, so that the versions set below are those the driver finds when it
        // identifies the meter again.
        stop();
        {
            std::lock_guard<std::mutex> lock(meter_.m);
            meter_.firmware[1] = c.before;
            meter_.firmware_after[1] = c.after;
            meter_.cfg.assign(76, 0);
            // Emptied each round, as its being filled is the sign that this round's update caused
            // a write.
            meter_.last_set_cfg.clear();
        }
        ASSERT_EQ(0, start());
        bytes fw = image(10, 10);
        zt952_firmware_t f = {fw.data(), uint32_t(fw.size())};
        ASSERT_EQ(0, call<zt952_firmware_request>(&f));
        stop();
        ASSERT_EQ(0, start());
        // No record is wanted, only the identification that goes with the request; the migration
        // must have been sent by the time it returns. The cast gives the template a record type,
        // which a bare nullptr would not.
        ASSERT_EQ(0, call<zt952_info_request>(static_cast<zt952_info_t *>(nullptr)));
        std::lock_guard<std::mutex> lock(meter_.m);
        ASSERT_EQ(c.migrated, !meter_.last_set_cfg.empty()) << int(c.before) << "->" << int(c.after);
        if (c.migrated) {
            // Byte 52 of the level 3 data is the mode, the first byte beyond the shorter form of
            // levels 1 and 2.
            EXPECT_EQ(c.mode, meter_.cfg[52]);
        }
    }
}

TEST_F(zt952_rig, firmware_refused_before_anything_is_sent) {
    struct row {
        // 131073 is 128 KiB and one byte, all of it present, so only its size can be refused. The
        // other two files are short of the length they claim, by one byte and by nearly all of it.
        uint32_t n, carried;
        int result;
    } rows[] = {{131073, 131073, ZT952_E_FW_TOO_LONG}, {600, 599, 13}, {5000, 16, 13}};
    for (const auto &c : rows) {
        bytes fw = image(c.n, c.carried);
        zt952_firmware_t f = {fw.data(), uint32_t(fw.size())};
        EXPECT_EQ(c.result, call<zt952_firmware_request>(&f)) << c.n;
    }
    std::lock_guard<std::mutex> lock(meter_.m);
    // No packet at all, so the file is checked even before the meter is identified.
    EXPECT_TRUE(meter_.types.empty());
}

TEST_F(zt952_rig, progress_callback_stops_the_load_without_the_closing_packet) {
    // The second report comes when the first chunk is already at the meter, hence the one chunk
    // recorded below.
    stop_at_ = 2;
    bytes fw = image(600, 600);
    zt952_firmware_t f = {fw.data(), uint32_t(fw.size())};
    EXPECT_EQ(1223, call<zt952_firmware_request>(&f));
    std::lock_guard<std::mutex> lock(meter_.m);
    EXPECT_EQ(1u, meter_.fw_chunks.size());
}

TEST_F(zt952_rig, level_one_has_no_test_outputs_and_other_codes_fail) {
    {
        std::lock_guard<std::mutex> lock(meter_.m);
        // Takes effect although the channel is already open, because the driver learns the level
        // with its first request.
        meter_.level = 1;
    }
    zt952_test_t t{};
    EXPECT_EQ(50, call<zt952_test_read_request>(&t));
    EXPECT_EQ(50, call<zt952_test_write_request>(&t));
    EXPECT_EQ(50, call({"no row", 99, nullptr, 0, nullptr, 0}));
    zt952_cfg_t cfg{};
    ASSERT_EQ(0, call<zt952_cfg_read_request>(&cfg));
    EXPECT_EQ(2u, cfg.mode); // item 6 reads 17
}

// A request whose records are not those of its code's row is refused (87) before anything is
// sent: records left out, a byte short or long, a record on a side that has none.
TEST_F(zt952_rig, requests_of_other_sizes_are_refused_unsent) {
    uint8_t byte = 1;
    zt952_info_t info{};
    zt952_status_t status{};
    zt952_cfg_t cfg{};
    zt952_test_t test{};
    bytes fw = image(10, 10);
    // A valid file, so that the case with a short record can be refused for nothing but the
    // record's size.
    zt952_firmware_t f = {fw.data(), uint32_t(fw.size())};
    const vqx_test::request_case cases[] = {
        {"info into a smaller record", ZT952_GET_INFO, nullptr, 0, &info, sizeof info - 1},
        {"info with a request record", ZT952_GET_INFO, &byte, 1, nullptr, 0},
        {"firmware without its record", ZT952_LOAD_FW, nullptr, 0, nullptr, 0},
        {"firmware record short", ZT952_LOAD_FW, &f, sizeof f - 1, nullptr, 0},
        {"status into nothing", ZT952_GET_STATUS, nullptr, 0, nullptr, 0},
        {"status a byte short", ZT952_GET_STATUS, nullptr, 0, &status, sizeof status - 1},
        {"settings read into the test record", ZT952_GET_CFG, nullptr, 0, &test, sizeof test},
        {"settings written a byte long", ZT952_SET_CFG, &cfg, sizeof cfg + 1, nullptr, 0},
        {"settings written without a record", ZT952_SET_CFG, nullptr, 0, nullptr, 0},
        {"test read with a request record", ZT952_GET_TEST, &byte, 1, &test, sizeof test},
        {"test written as one byte", ZT952_SET_TEST, &byte, 1, nullptr, 0},
    };
    for (const auto &rc : cases)
        EXPECT_EQ(87, call(rc)) << rc.what;
    std::lock_guard<std::mutex> lock(meter_.m);
    EXPECT_TRUE(meter_.types.empty());
}

// The ids must match, and the product name is compared only when the device gives one: an empty
// name is accepted, while ZT-951 on the same ids is refused.
TEST(zt952_usb, match) {
    sys_usb_device_t d{};
    d.vendor_id = 0x16D0, d.product_id = 0x0E91;
    EXPECT_TRUE(dev_zt952_driver.usb_match(&d));
    snprintf(d.product, sizeof d.product, "ZT-952");
    EXPECT_TRUE(dev_zt952_driver.usb_match(&d));
    snprintf(d.product, sizeof d.product, "ZT-951");
    EXPECT_FALSE(dev_zt952_driver.usb_match(&d));
    // The name is emptied again so that the changed product id is the only reason left to refuse.
    d.product[0] = 0, d.product_id = 0x0E92;
    EXPECT_FALSE(dev_zt952_driver.usb_match(&d));
    // Only "usb:" paths.
    void *ctx = nullptr;
    ASSERT_EQ(0, driver_object_create(&ctx, &dev_zt952_driver));
    dev_driver_open_t o = {nullptr, "inet:127.0.0.1", nullptr};
    EXPECT_EQ(87, dev_zt952_driver.open(ctx, &o));
    // Destroyed without a close, since the open was refused.
    driver_object_destroy(&ctx, &dev_zt952_driver);
}

} // namespace
