// ZT522 against its emulator on a socat pty (and the log decoder on crafted images): the frame,
// the version gate, the status block, settings/alarms/names round trips with the code page, the
// refusal of a gap in the enabled channels, start/stop/clear with progress, the log decode, and
// the user text stored in reversed lines.
#include "zt522/zt522.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "common/comm/comm.h"
#include "pty_pair.h"
#include "request_case.h"
#include "zt522_emu.h"

namespace {

using bytes = std::vector<uint8_t>;

// tm_isdst of -1 lets mktime work out daylight saving for the date. The driver converts the
// logger's clock the same way, so the expected times hold in whatever time zone the tests run.
int64_t zt522_local(int y, int mo, int d, int h, int mi) {
    struct tm t = {};
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    t.tm_isdst = -1;
    return int64_t(mktime(&t));
}

TEST(Zt522Codec, FramesAndTexts) {
    // The size byte counts the type, the data, the checksum and the CR, so an empty frame has 3.
    // The checksum brings the sum of all bytes to 0 modulo 256: 00 + 03 + 02 + 0D is 0x12, and
    // 0x100 - 0x12 is 0xEE.
    EXPECT_EQ(zt522_frame(2, nullptr, 0), (bytes{0x00, 0x03, 0x02, 0xEE, 0x0D}));
    const uint8_t read[3] = {0x00, 0x04, 0x10};
    const bytes f = zt522_frame(4, read, 3);
    uint8_t sum = 0;
    for (uint8_t b : f) sum = uint8_t(sum + b);
    EXPECT_EQ(sum, 0);
    EXPECT_EQ(f[1], 6);
    const std::string polish = "Za\xBF\xF3\xB3\xE6 g\xEA\x9Cl\xB9 ja\x9F\xF1 5\xB0"; // Windows-1250
    // The conversion gives one byte for each byte, so the text keeps its length and the way back
    // has to restore it exactly.
    const bytes device = zt522_text_to_device(polish);
    EXPECT_EQ(device, (bytes{'Z', 'a', 0xA7, 0xA2, 0x92, 0x8D, ' ', 'g', 0x91, 0x9E, 'l', 0x86, ' ', 'j', 'a', 0xA6,
                             0xA4, ' ', '5', 0xFE}));
    EXPECT_EQ(zt522_text_from_device(device.data(), device.size()), polish);
    // The 0xFF ends the text, so the x behind it must not show up in the result.
    const bytes capitals = {0x8F, 0x95, 0x90, 0x9C, 0xA5, 0xA3, 0x98, 0xA0, 0xA1, 0xFF, 'x'};
    EXPECT_EQ(zt522_text_from_device(capitals.data(), capitals.size()), "\xA5\xC6\xCA\xA3\xD1\xD3\x8C\x8F\xAF");
}

TEST(Zt522Codec, UserTextIsStoredInReversedLines) {
    // The second line has 38 characters and is cut after 24, into "A line longer than twent" and
    // "y-four letters". Both pieces then count as lines of their own when the order is reversed.
    const std::string text = "First\r\nA line longer than twenty-four letters\r\n\xA3" "ast";
    const bytes d = zt522_user_text_to_device(text);
    ASSERT_EQ(d.size(), 256u);
    const std::string stored(d.begin(), d.begin() + long(std::find(d.begin(), d.end(), 0xFF) - d.begin()));
    EXPECT_EQ(stored, "\x9C" "ast\r\ny-four letters\r\nA line longer than twent\r\nFirst");
    // Reading back restores the order but not the cut line: the break put in at 24 characters
    // stays in the text.
    EXPECT_EQ(zt522_user_text_from_device(d.data(), d.size()),
              "First\r\nA line longer than twent\r\ny-four letters\r\n\xA3" "ast");
    // 400 characters make 17 pieces, 432 bytes with their line breaks. The result is cut to 254
    // bytes, so index 253 still holds text and the last two bytes are filler.
    const bytes longest = zt522_user_text_to_device(std::string(400, 'x'));
    EXPECT_EQ(longest[253], 'x');
    EXPECT_EQ(longest[254], 0xFF);
}

// A log image with blocks at the given indexes: header time, block-start flag, counts, data.
struct zt522_block {
    // Position counted in blocks from ZT522_LOG_START, not a byte address.
    unsigned index;
    int year, month, day, hour, minute;
    bool start;
    // The three copies of the sample count, stored in bytes 125 to 127; the decoder takes a value
    // that two of them share.
    uint8_t counts[3];
    bytes data; // from byte 5
};

// Builds a whole memory image with the blocks given. Blocks not given stay zero, and with the top
// bit of byte 0 clear the decoder treats them as unused. The data may have at most 120 bytes, or
// it would run into the counts.
std::vector<uint8_t> zt522_image(const std::vector<zt522_block> &blocks) {
    std::vector<uint8_t> image(ZT522_IMAGE_SIZE, 0);
    for (const zt522_block &b : blocks) {
        uint8_t *p = image.data() + ZT522_LOG_START + b.index * ZT522_BLOCK;
        // The top bit marks the block as in use, the other seven hold the year: 2026 gives 0x80 |
        // 26 = 0x9A.
        p[0] = uint8_t(0x80 | (b.year - 2000));
        // The block-start flag shares the month's byte: December with the flag is 0x8C.
        p[1] = uint8_t(b.month | (b.start ? 0x80 : 0));
        p[2] = uint8_t(b.day);
        p[3] = uint8_t(b.hour);
        p[4] = uint8_t(b.minute);
        memcpy(p + 5, b.data.data(), b.data.size());
        p[125] = b.counts[0];
        p[126] = b.counts[1];
        p[127] = b.counts[2];
    }
    return image;
}

TEST(Zt522Codec, DecodesLogBlocks) {
    // Channels 1 and 2 (0x234 and 0x156 in three bytes), then a sample with raw 1 and 3600.
    const bytes two = {0x34, 0x12, 0x56, 0x01, 0xE0, 0x10};
    // The counts 2, 2, 9 give two samples of two channels, so four values. Raw 1 means no value,
    // and 3600 - 1010 = 2590 is above the limit of 2500, so both become 0x7FFF. With the old
    // offset 0x234 gives 564 - 2010 = -1446, below -999, and is 0x7FFF too.
    struct Case {
        const char *what;
        std::vector<zt522_block> blocks;
        unsigned temps, inputs;
        bool new_firmware;
        std::vector<int16_t> values;
    } cases[] = {
        {"two channels, new firmware", {{3, 2026, 12, 18, 10, 0, true, {2, 2, 9}, two}}, 2, 0, true,
         {0x234 - 1010, 0x156 - 1010, 0x7FFF, 0x7FFF}},
        {"old firmware", {{3, 2026, 12, 18, 10, 0, false, {1, 9, 1}, two}}, 2, 0, false, {0x7FFF, 0x156 - 2010 < -999 ? 0x7FFF : 0x156 - 2010}},
        {"all counts differ: byte 125", {{0, 2026, 12, 18, 10, 0, false, {1, 2, 3}, {0x34, 0x02, 7}}}, 1, 1, true,
         {0x234 - 1010, 7}},
        {"all counts 0: skipped", {{0, 2026, 12, 18, 10, 0, false, {0, 0, 0}, two}}, 2, 0, true, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> image = zt522_image(c.blocks);
        std::vector<zt522_log_record_t> records(65536);
        const size_t n = zt522_decode_log(image.data(), c.temps, c.inputs, 5, c.new_firmware, records.data(), records.size());
        // Has to stop the test on a mismatch, since the loop below indexes the expected values up
        // to n.
        ASSERT_EQ(n, c.values.size());
        for (size_t i = 0; i < n; ++i) EXPECT_EQ(records[i].value, c.values[i]) << i;
    }
    // Order: from the oldest block to the end, then from the start up to it; sample times step by
    // the interval; the block-start flag on the first sample's records.
    const std::vector<uint8_t> image = zt522_image({{0, 2026, 12, 18, 12, 0, false, {1, 1, 1}, {0x34, 0x02}},
                                                    {507, 2026, 12, 18, 10, 0, true, {2, 2, 2}, {0x34, 0x02, 0x35, 0x02}}});
    std::vector<zt522_log_record_t> records(16);
    // Block 507 has two samples and block 0 one, with a single channel, so three records. Block
    // 507 comes first because its header is two hours older.
    ASSERT_EQ(zt522_decode_log(image.data(), 1, 0, 5, true, records.data(), records.size()), 3u);
    EXPECT_EQ(int64_t(records[0].time), zt522_local(2026, 12, 18, 10, 0));
    EXPECT_EQ(int64_t(records[1].time), zt522_local(2026, 12, 18, 10, 5));
    EXPECT_EQ(int64_t(records[2].time), zt522_local(2026, 12, 18, 12, 0));
    EXPECT_EQ(records[0].block_start, 0x80);
    EXPECT_EQ(records[1].block_start, 0);
    // The second sample's own bytes, which shows that the decoder moved on by two bytes for a
    // single channel.
    EXPECT_EQ(records[1].value, 0x235 - 1010);
    // A count beyond what the block holds stops at its bytes: 120 / 3 samples for two channels.
    const std::vector<uint8_t> full = zt522_image({{0, 2026, 12, 18, 12, 0, false, {200, 200, 200}, bytes(120, 0x20)}});
    std::vector<zt522_log_record_t> many(1000);
    // Two channels take 3 bytes a sample, so 40 samples fit and give 80 records, although all
    // three counts say 200.
    EXPECT_EQ(zt522_decode_log(full.data(), 2, 0, 5, true, many.data(), many.size()), 80u);
}

// Runs the driver's real open, call and close over a serial channel on one end of a pty, while the
// emulator answers on the other end. Each test gets a new emulator, channel and context, so the
// version and text the driver remembers don't carry over.
class Zt522Test : public ::testing::Test {
  protected:
    // The transports have to be registered before SetUp creates a channel from a "serial:" path.
    static void SetUpTestSuite() {
        comm_device_library_init();
        comm_register_standard_transports();
    }
    static void TearDownTestSuite() { comm_device_library_cleanup(); }
    void SetUp() override {
        ASSERT_TRUE(pty_.ok()) << pty_.error();
        emu_ = std::make_unique<zt522_test::zt522_emu>(vqx_test::pty_pair::target(pty_.second()));
        ASSERT_TRUE(emu_->ok());
        path_ = "serial:" + vqx_test::pty_pair::target(pty_.first());
        comm_device_init(&dev_);
        ASSERT_EQ(comm_device_create(&dev_, path_.c_str()), 0);
        ASSERT_EQ(comm_device_open(&dev_, path_.c_str(), 0), 0);
        ASSERT_EQ(driver_object_create(&ctx_, &dev_zt522_driver), 0);
        dev_driver_open_t o{&dev_, path_.c_str(), nullptr};
        ASSERT_EQ(dev_zt522_driver.open(ctx_, &o), 0);
    }
    void TearDown() override {
        // The context is still null when SetUp stopped before creating it. Otherwise the driver is
        // closed while its channel still exists.
        if (ctx_ != nullptr) {
            dev_zt522_driver.close(ctx_);
            driver_object_destroy(&ctx_, &dev_zt522_driver);
        }
        comm_device_destroy(&dev_);
        emu_.reset();
    }
    // A request made for its kind, with the progress callback given.
    int call(dev_driver_request_t r, dev_progress_callback_t cb = nullptr, void *user = nullptr) {
        r.callback = cb;
        r.user = user;
        return dev_zt522_driver.call(ctx_, &r);
    }
    // The frames of all types the emulator took.
    int frames() const {
        int n = 0;
        for (int type = 0; type < 16; ++type) n += emu_->count(uint8_t(type));
        return n;
    }
    vqx_test::pty_pair pty_;
    std::unique_ptr<zt522_test::zt522_emu> emu_;
    std::string path_;
    comm_device_t dev_;
    void *ctx_ = nullptr;
};

TEST_F(Zt522Test, VersionGateAndStatus) {
    uint8_t version[3] = {};
    const uint8_t strict = 0, newer_ok = 1;
    EXPECT_EQ(call(dev_request_make<zt522_version_request>(&strict, &version)), 0);
    // The major number comes last: the three bytes are the lowest part first, so 1.00.09 is 9, 0,
    // 1.
    EXPECT_EQ(version[2], 1);
    emu_->version[0] = 9; // 1.00.09 is newer than this driver knows
    EXPECT_EQ(call(dev_request_make<zt522_version_request>(&strict, &version)), int(ZT522_E_NEWER_FIRMWARE));
    // The same version passes once the caller's flag allows newer firmware.
    EXPECT_EQ(call(dev_request_make<zt522_version_request>(&newer_ok, &version)), 0);
    EXPECT_EQ(version[0], 9);
    {
        std::lock_guard<std::mutex> guard(emu_->lock());
        auto &in = emu_->internal;
        // Bits 0 and 2, so flag 0 reads 1 and flag 1 reads 0.
        in[847] = 0x05;
        in[904] = 0x34, in[905] = 0x12;
        // Bits 0, 4 and 5. Bits 0 and 1 go to block bytes 30 and 31, bits 4 and 5 to bytes 32 and
        // 33.
        in[936] = 0x31;
        in[948] = 0x02; // logging
        in[1030] = 30, in[1031] = 20, in[1032] = 10, in[1033] = 18, in[1034] = 12, in[1035] = 26;
        // A write address ten blocks into the log; the status has to give 10 as its block count.
        in[1038] = uint8_t((512 + 128 * 10) & 0xFF), in[1039] = uint8_t((512 + 128 * 10) >> 8);
        in[1040] = 7;
        // An interval of 5; 0x13 enables channels 1 and 2 and input 1; 0x81 sets the first and the
        // last alarm flag, block bytes 90 and 97.
        in[1152] = 5, in[1153] = 10, in[1155] = 0x13, in[1157] = 0x81;
        in[1162] = 0xF4, in[1163] = 0x01;
        in[4096] = 0x39, in[4097] = 0x30;
        memcpy(emu_->external.data() + 34, "Hala\x92\xFF\xFF\xFF", 8);
    }
    zt522_status_t s;
    ASSERT_EQ(call(dev_request_make<zt522_status_request>(&s)), 0);
    EXPECT_EQ(s.flags[0], 1);
    EXPECT_EQ(s.flags[1], 0);
    EXPECT_EQ(s.block[0] | (s.block[1] << 8), 0x1234);
    EXPECT_EQ(s.block[30], 1);
    EXPECT_EQ(s.block[33], 1);
    EXPECT_EQ(s.block[35], 1);
    uint32_t clock = 0;
    memcpy(&clock, s.block + 60, 4);
    // The helper takes no seconds, so the clock's 30 are added here.
    EXPECT_EQ(int64_t(clock), zt522_local(2026, 12, 18, 10, 20) + 30);
    EXPECT_EQ(s.block[64], 10);
    EXPECT_EQ(s.block[66], 7);
    // ((4 bytes a sample x 7 samples) + 10 blocks x 128) x 1000 / 65023
    EXPECT_EQ(s.block[68] | (s.block[69] << 8), 20);
    EXPECT_EQ(s.block[70], 5);
    // Channels 1 and 2 and input 1 are on and channel 3 is off, so the four bytes add up to 3.
    EXPECT_EQ(s.block[78] + s.block[79] + s.block[80] + s.block[82], 3);
    EXPECT_EQ(s.block[90], 1);
    EXPECT_EQ(s.block[97], 1);
    EXPECT_EQ(s.block[98] | (s.block[99] << 8), 500);
    EXPECT_STREQ(s.names.temperature[0], "Hala\xB3");
    uint16_t serial = 0;
    ASSERT_EQ(call(dev_request_make<zt522_serial_request>(&serial)), 0);
    EXPECT_EQ(serial, 12345);
}

TEST_F(Zt522Test, SettingsAlarmsAndNamesRoundTrip) {
    zt522_settings_t set{};
    // f[0] goes to byte 1. f[2] is bit 1 of byte 6, f[5] and f[10] are bits 0 and 5 of byte 2
    // (0x21), and f[22] is bit 3 of byte 4 (0x08).
    set.f[0] = 30;
    set.f[2] = 1;
    set.f[5] = 1, set.f[10] = 1;
    // Three channels in the low half and one input in the high half of byte 3 make 0x17.
    set.f[11] = set.f[12] = set.f[13] = 1;
    set.f[15] = 1;
    set.f[22] = 1;
    ASSERT_EQ(call(dev_request_make<zt522_settings_request>(&set)), 0);
    zt522_alarms_t alarms{};
    alarms.enable[0] = alarms.enable[7] = 1;
    // The limits lie in pairs of low and high from byte 10 on, four bytes a channel: low[1] is at
    // 14 and high[3] at 24, low byte first.
    alarms.low[1] = 0x1234;
    alarms.high[3] = 0xFEDC;
    ASSERT_EQ(call(dev_request_make<zt522_alarms_request>(&alarms)), 0);
    zt522_names_t names{};
    strcpy(names.temperature[0], "Ch\xB3odnia"); // Windows-1250
    strcpy(names.input[3], "Drzwi");
    strcpy(names.active[0], "Za\xB3");
    strcpy(names.inactive[0], "Wy\xB3");
    ASSERT_EQ(call(dev_request_make<zt522_names_request>(&names)), 0);
    {
        std::lock_guard<std::mutex> guard(emu_->lock());
        const auto &e = emu_->external;
        EXPECT_EQ(e[1], 30);
        EXPECT_EQ(e[2], 0x21);
        EXPECT_EQ(e[3], 0x17);
        EXPECT_EQ(e[4], 0x08);
        EXPECT_EQ(e[6], 0x02);
        EXPECT_EQ(e[5], 0x81);
        EXPECT_EQ(e[14], 0x34);
        EXPECT_EQ(e[15], 0x12);
        EXPECT_EQ(e[24], 0xDC);
        EXPECT_EQ(e[25], 0xFE);
        // Eight characters fill the field, so this name is stored without an end mark.
        EXPECT_EQ(bytes(e.begin() + 34, e.begin() + 42), (bytes{'C', 'h', 0x92, 'o', 'd', 'n', 'i', 'a'}));
        // A shorter text is filled up with 0xFF.
        EXPECT_EQ(bytes(e.begin() + 98, e.begin() + 102), (bytes{'Z', 'a', 0x92, 0xFF}));
        // The running configuration the status reads mirrors the block.
        std::copy(e.begin(), e.begin() + 26, emu_->internal.begin() + 1152);
    }
    zt522_status_t s;
    ASSERT_EQ(call(dev_request_make<zt522_status_request>(&s)), 0);
    EXPECT_STREQ(s.names.temperature[0], "Ch\xB3odnia");
    EXPECT_STREQ(s.names.input[3], "Drzwi");
    EXPECT_STREQ(s.names.active[0], "Za\xB3");
    EXPECT_STREQ(s.names.inactive[0], "Wy\xB3");
    // Bytes 106 to 113 hold the four high limits, so the last one starts at 112.
    EXPECT_EQ(s.block[106 + 6] | (s.block[107 + 6] << 8), 0xFEDC);

    // A gap in the enabled channels or inputs: refused, nothing written.
    const int writes = emu_->count(7);
    zt522_settings_t gap = set;
    gap.f[12] = 0; // channel 2 off, 3 on
    EXPECT_EQ(call(dev_request_make<zt522_settings_request>(&gap)), 87);
    zt522_settings_t input_gap = set;
    input_gap.f[17] = 1; // input 3 on, 2 off
    EXPECT_EQ(call(dev_request_make<zt522_settings_request>(&input_gap)), 87);
    EXPECT_EQ(emu_->count(7), writes);
}

struct zt522_progress {
    std::vector<int> values;
    // The third argument is the percentage. Returning 0 lets the operation go on; any other value
    // would end it.
    static int report(void *user, int, int value, int, int) {
        static_cast<zt522_progress *>(user)->values.push_back(value);
        return 0;
    }
};

TEST_F(Zt522Test, StartStopAndClearWithProgress) {
    zt522_start_t start{10, {1, 0, 1}};
    zt522_progress p;
    ASSERT_EQ(call(dev_request_make<zt522_start_request>(&start), zt522_progress::report, &p), 0);
    // The configuration block is written between 25 and 50, but the percentages of that write
    // itself must not appear.
    EXPECT_EQ(p.values, (std::vector<int>{0, 25, 50, 75, 100}));
    {
        std::lock_guard<std::mutex> guard(emu_->lock());
        EXPECT_EQ(emu_->external[0], 10);
        // The flags 1, 0, 1 become bits 0 and 2.
        EXPECT_EQ(emu_->external[6], 0x05);
        EXPECT_EQ(emu_->internal[948] & 0x02, 0x02);
    }
    zt522_progress stop;
    ASSERT_EQ(call(dev_request_make<zt522_stop_request>(), zt522_progress::report, &stop), 0);
    EXPECT_EQ(stop.values, (std::vector<int>{50, 100}));
    // Clearing while logging stops first (the stop answers one byte in this sequence).
    emu_->stop_answers_byte = true;
    ASSERT_EQ(call(dev_request_make<zt522_start_request>(&start)), 0);
    zt522_progress clear;
    ASSERT_EQ(call(dev_request_make<zt522_clear_request>(), zt522_progress::report, &clear), 0);
    // 40 and 50 come from the stop step, which runs only while the logger is logging.
    EXPECT_EQ(clear.values, (std::vector<int>{0, 20, 40, 50, 60, 100}));
    // A single type 9 frame also shows that the clear command was not repeated.
    EXPECT_EQ(emu_->count(9), 1);
}

TEST_F(Zt522Test, ReadsTheLogAndTheUserText) {
    {
        std::lock_guard<std::mutex> guard(emu_->lock());
        auto &in = emu_->internal;
        in[1152] = 5;    // interval
        in[1155] = 0x03; // channels 1 and 2
        auto &e = emu_->external;
        // Blocks 0 and 1 are empty, one short of the three clear chunks that end a read. Block 2
        // sets that count back to zero, and blocks 3 to 5 then end the read.
        const std::vector<uint8_t> image = zt522_image({{2, 2026, 12, 18, 10, 0, true, {2, 2, 5},
                                                         {0x34, 0x12, 0x56, 0x01, 0xE0, 0x10}}});
        std::fill(e.begin() + ZT522_LOG_START, e.end(), 0x00);
        std::copy(image.begin() + ZT522_LOG_START, image.begin() + 65536, e.begin() + ZT522_LOG_START);
    }
    emu_->version[0] = 8; // firmware 1.00.08: the new value offset
    uint8_t version[3];
    const uint8_t strict = 0;
    // Has to come before the log request: the driver remembers the version and picks the value
    // offset by it.
    ASSERT_EQ(call(dev_request_make<zt522_version_request>(&strict, &version)), 0);
    // A block count of 0 asks for the whole log.
    zt522_log_range_t range{0, 0, 0, 0};
    // Zeroed because the log request frees the record pointer it finds here before storing its
    // own.
    zt522_log_t log{};
    ASSERT_EQ(call(dev_request_make<zt522_log_request>(&range, &log)), 0);
    EXPECT_TRUE(log.end_found);
    ASSERT_EQ(log.count, 4);
    EXPECT_EQ(log.interval, 5u);
    const int16_t values[4] = {0x234 - 1010, 0x156 - 1010, 0x7FFF, 0x7FFF}; // raw 1 and 3600
    for (int i = 0; i < 4; ++i) EXPECT_EQ(log.records[i].value, values[i]) << i;
    EXPECT_EQ(log.records[0].block_start, 0x80);
    // Records go sample by sample, so with two channels record 2 is the first of the second
    // sample, one interval later.
    EXPECT_EQ(int64_t(log.records[2].time), zt522_local(2026, 12, 18, 10, 5));
    ASSERT_EQ(call(dev_request_make<zt522_log_free_request>(&log)), 0);
    EXPECT_EQ(log.records, nullptr);

    zt522_text_block_t text{};
    // The text starts after the block's two leading bytes.
    strcpy(reinterpret_cast<char *>(text.bytes) + 2, "Line one\r\n\xA3ine two");
    ASSERT_EQ(call(dev_request_make<zt522_name_set_request>(&text)), 0);
    {
        std::lock_guard<std::mutex> guard(emu_->lock());
        const auto &e = emu_->external;
        // Each line has 8 characters and the break 2, which makes 18 bytes, with the last line
        // stored first.
        EXPECT_EQ(std::string(e.begin() + 256, e.begin() + 256 + 18), "\x9Cine two\r\nLine one");
        EXPECT_EQ(e[256 + 18], 0xFF);
    }
    zt522_text_block_t back{};
    // Writing drops the driver's copy of the text, so this reads the logger's memory again.
    ASSERT_EQ(call(dev_request_make<zt522_name_get_request>(&back)), 0);
    EXPECT_STREQ(reinterpret_cast<const char *>(back.bytes) + 2, "Line one\r\n\xA3ine two");
}

// A request whose records are not those of its code's row, or a code without a row, is refused
// before anything reaches the logger.
TEST_F(Zt522Test, RequestsOfOtherSizesAreRefusedUnsent) {
    uint8_t flag = 1;
    uint8_t version[3] = {};
    uint32_t when = 0;
    zt522_settings_t settings{};
    zt522_status_t status{};
    uint16_t serial = 0;
    zt522_log_range_t range{};
    zt522_text_block_t text{};
    const vqx_test::request_case cases[] = {
        {"version without the flag", ZT522_REQ_VERSION, nullptr, 0, version, sizeof version},
        {"version into two bytes", ZT522_REQ_VERSION, &flag, 1, version, 2},
        {"clock of two bytes", ZT522_REQ_CLOCK_SET, &when, 2, nullptr, 0},
        {"settings one byte short", ZT522_REQ_SETTINGS, &settings, sizeof settings - 1, nullptr, 0},
        {"status into a smaller record", ZT522_REQ_STATUS, nullptr, 0, &status, sizeof status - 1},
        {"serial as four bytes", ZT522_REQ_SERIAL, nullptr, 0, &serial, 4},
        {"log without its answer", ZT522_REQ_LOG_READ, &range, sizeof range, nullptr, 0},
        {"name block of 256 bytes", ZT522_REQ_NAME_SET, &text, 256, nullptr, 0},
        {"name read into nothing", ZT522_REQ_NAME_GET, nullptr, 0, nullptr, 0},
        {"clear with a record", ZT522_REQ_CLEAR, &flag, 1, nullptr, 0},
        {"log free without the log", ZT522_REQ_LOG_FREE, nullptr, 0, nullptr, 0},
        {"a code without a row", 17, nullptr, 0, nullptr, 0},
        {"code 0", 0, nullptr, 0, nullptr, 0},
    };
    // Taken once before the loop, so a frame sent by any of the refused requests shows up in the
    // comparison.
    const int before = frames();
    for (const auto &c : cases) {
        EXPECT_EQ(call(c.request()), 87) << c.what;
        EXPECT_EQ(frames(), before) << c.what;
    }
}

} // namespace
