// The ZT624 and ZT626 drivers against the controller emulator over loopback UDP (and RTU over a
// pty pair): identification by level, state reads by mask, setup and settings round trips
// (ZT626 by level), clock, outside air and gas registers, the external sensors' K480
// sub-channels, firmware with made-up constants, and the identity read again after a
// malformed answer.
#include "zt624/zt624.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "common/byteorder.h"
#include "common/comm/comm.h"
#include "common/sys/time.h"
#include "k480/tests/k480_frame_read.h"
#include "modbus/modbus.h"
#include "pty_pair.h"
#include "vqx_test.h"
#include "zt622_images.h"
#include "zt624_emu.h"

namespace {

// Runs both drivers against an emulated controller and checks the answers as well as the requests
// that reached the emulator. The fixture builds the whole chain of emulator, comm device and
// driver context in open() and takes it down in close(); the tests then fill emulator blocks, run
// typed requests through run() and inspect the recorded frames with sent(). Many tests go through
// a table of models and levels and call open() afresh for each row, so no identity or cached
// reading carries over from one row to the next.
class ZT624Driver : public ::testing::Test {
  protected:
    // The comm library and its transports are set up once for the suite, since the tests create
    // their devices on top of them.
    static void SetUpTestSuite() {
        comm_device_library_init();
        comm_register_standard_transports();
    }
    static void TearDownTestSuite() { comm_device_library_cleanup(); }
    void TearDown() override { close(); }

    // Starts with close(), so a test may call it repeatedly. The clock is faked before the
    // emulator and driver exist, which fixes the time they start from. Unit 7 is given to the
    // emulator and to the driver, and the two must agree for requests to be answered. An ASSERT
    // failing in here ends this helper alone, not the calling test.
    void open(int model, uint8_t level, uint8_t compatible = 0, bool rtu = false) {
        close();
        sys_fake_clock_install(10000, 1700000000, 0);
        driver_ = model == 626 ? &dev_zt626_driver : &dev_zt624_driver;
        emu_ = std::make_unique<vqx_test::zt624_emu>(model, level, compatible, 7);
        if (rtu) {
            // The pair has to exist before the emulator starts, because its two ends are passed to
            // start_for_driver.
            pty_ = std::make_unique<vqx_test::pty_pair>();
            ASSERT_TRUE(pty_->ok()) << pty_->error();
        }
        // Fills path_, which the comm device and the driver's open use below, so it has to come
        // first.
        ASSERT_EQ(0, emu_->start_for_driver(rtu ? pty_->first() : std::string(),
                                            rtu ? pty_->second() : std::string(), &path_))
            << emu_->slave().error();
        comm_device_init(&dev_);
        ASSERT_EQ(0, comm_device_create(&dev_, path_.c_str()));
        created_ = true;
        ASSERT_EQ(0, driver_object_create(&ctx_, driver_));
        const uint32_t unit = 7;
        const dev_driver_open_t o{&dev_, path_.c_str(), &unit};
        ASSERT_EQ(0, driver_->open(ctx_, &o));
        ASSERT_EQ(0, comm_device_open(&dev_, path_.c_str(), 0));
    }
    // Takes things down from the user to the used: the driver context, the comm device, the
    // emulator and last the serial pair and the clock. It runs at the start of open() and again in
    // TearDown, so it must cope with parts that were not made.
    void close() {
        if (ctx_ != nullptr) driver_object_destroy(&ctx_, driver_);
        // dev_ is a plain member with no null state, so created_ records whether there is a device
        // to destroy.
        if (created_) comm_device_destroy(&dev_);
        created_ = false;
        if (emu_) emu_->stop();
        emu_.reset();
        pty_.reset();
        sys_fake_clock_remove();
    }
    // Sets one attempt and a 50 ms timeout on the inner Modbus context. With more attempts, a
    // repeat could succeed and hide the single answer a test has corrupted.
    void quick_failures() {
        const uint32_t one = 1, ms = 50;
        ASSERT_EQ(0, dev_request_run<modbus_set_attempts_request>(modbus_driver, ctx()->modbus, &one));
        ASSERT_EQ(0, dev_request_run<modbus_set_timeout_request>(modbus_driver, ctx()->modbus, &ms));
    }
    // Both models' tests use this one context type.
    zt624_ctx_t *ctx() { return static_cast<zt624_ctx_t *>(ctx_); }
    // K names the request type and the arguments are pointers to its records; the request goes
    // through the driver under test, not through the inner Modbus driver.
    template <class K, class... A> int run(A... records) {
        return dev_request_run<K>(*driver_, ctx_, records...);
    }
    // The data of the emulator's requests of one function.
    std::vector<std::vector<uint8_t>> sent(uint8_t function) {
        std::vector<std::vector<uint8_t>> out;
        for (const auto &r : emu_->requests())
            if (r.function == function) out.push_back(r.data);
        return out;
    }

    const dev_driver_t *driver_ = nullptr;
    std::unique_ptr<vqx_test::zt624_emu> emu_;
    std::unique_ptr<vqx_test::pty_pair> pty_;
    std::string path_;
    comm_device_t dev_{};
    bool created_ = false;
    void *ctx_ = nullptr;
};

TEST_F(ZT624Driver, IdentificationByLevel) {
    // The columns give the emulated level and compatible level, then the level the driver should
    // use and its support code. The ZT626 falls back to the compatible level: 9 with 7 works as
    // level 7, while 9 with 8 leaves level 0 and support 2. The ZT624 keeps its level 4 although
    // its support is 2 as well.
    struct row {
        int model;
        uint8_t level, compatible;
        uint32_t used, support;
    } rows[] = {{624, 0, 0, 0, 1}, {624, 3, 0, 3, 0}, {624, 4, 0, 4, 2}, {626, 5, 0, 5, 0},
                {626, 9, 7, 7, 0}, {626, 9, 8, 0, 2}, {626, 0, 0, 0, 1}};
    for (const row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.model << " level " << int(r.level) << "/"
                                        << int(r.compatible));
        open(r.model, r.level, r.compatible);
        if (r.model == 624) {
            zt624_identity_t id{};
            ASSERT_EQ(0, run<zt624_identify_request>(&id));
            EXPECT_EQ(r.support, id.bytes[31]);
            EXPECT_EQ(r.level, id.bytes[30]);
            // The expected word shows which object bytes were taken: byte n holds n + 0x10, so
            // bytes 22..25 read as 0x26272829. The ZT626 check below works the same way with bytes
            // 30..33.
            EXPECT_EQ(0x26272829u, ctx()->firmware_word); // object bytes 22..25
        } else {
            zt626_identity_t id{};
            ASSERT_EQ(0, run<zt626_identify_request>(&id));
            EXPECT_EQ(r.used, zt62x_rec_u32(id.bytes, ZT626_ID_LEVEL_USED));
            EXPECT_EQ(r.support, zt62x_rec_u32(id.bytes, ZT626_ID_SUPPORT));
            EXPECT_EQ(0x2E2F3031u, ctx()->firmware_word); // object bytes 30..33
        }
        EXPECT_EQ(r.used, ctx()->level);
        EXPECT_TRUE(ctx()->identified);
    }
    // Another product: refused, and not identified.
    open(626, 7);
    // The emulator now gives the sister model's product name, which the ZT626 driver must not
    // accept.
    emu_->set_vendor("TOVRAN", "ZT-624");
    zt626_identity_t id{};
    EXPECT_EQ(int(SYS_E_INVALID_DEVICE), run<zt626_identify_request>(&id));
    EXPECT_FALSE(ctx()->identified);
}

// The ZT624's state: one function-100 exchange for blocks 1, 2, 4 and 8 in that order (block
// 2's byte skipped), function 105 for block 0x10; presence bytes set for what was read.
TEST_F(ZT624Driver, Zt624StateByMask) {
    open(624, 2);
    // The emulator's blocks are filled by block number, byte offset and value, with numbers stored
    // high byte first. The distinct values let the checks below tell which block a record field
    // came from.
    emu_->put32(1, 4, 1700000123u);
    emu_->put8(4, 1, 0);
    emu_->put8(4, 2, 7);
    emu_->put8(8, 0, 1);
    emu_->put16(8, 1, 0x0A0B); // the serial number
    emu_->put16(8, 5, 0x1234); // the first measured value
    // This fills the two leading bytes of a 32-bit value, which is why the check below finds
    // 0x4321 in the high half of the record's field.
    emu_->put16(0x10, 9, 0x4321);
    // The last column lists the presence bytes expected at record places 0, 140, 142, 264 and 274.
    // Mask 0x10 shows that function 100 is not sent when none of its blocks is wanted, and 0x1F
    // that the mask goes out whole, the 0x10 bit included.
    struct row {
        uint8_t mask;
        std::vector<uint8_t> f100; // the data of function 100, empty: not sent
        bool f105;
        uint8_t present[5]; // 0, 140, 142, 264, 274
    } rows[] = {
        {0x04, {0x04}, false, {0, 0, 1, 0, 0}},
        {0x01, {0x01}, false, {1, 0, 0, 0, 0}},
        {0x10, {}, true, {0, 0, 0, 0, 1}},
        {0x1F, {0x1F}, true, {1, 1, 1, 1, 1}},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(int(r.mask));
        emu_->clear_requests();
        zt624_state_t st{};
        // Filled with a pattern so that a presence byte expected to be 0 must really have been
        // written; without it, an untouched record could pass.
        std::memset(st.bytes, 0xEE, sizeof st.bytes);
        ASSERT_EQ(0, run<zt624_state_request>(&r.mask, &st));
        const auto f100 = sent(100);
        if (r.f100.empty()) {
            EXPECT_TRUE(f100.empty());
        } else {
            ASSERT_EQ(1u, f100.size());
            EXPECT_EQ(r.f100, f100[0]);
        }
        EXPECT_EQ(r.f105 ? 1u : 0u, sent(105).size());
        const size_t at[5] = {0, 140, 142, 264, 274};
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(r.present[i], st.bytes[at[i]]) << at[i];
        }
        // Values are compared only for blocks that this mask asks for; the presence bytes above
        // cover the others.
        if (r.present[0]) {
            EXPECT_EQ(1700000123u, zt62x_rec_u32(st.bytes, ZT624_ST_CLOCK));
        }
        if (r.present[2]) {
            EXPECT_EQ(66, st.bytes[145]);
            EXPECT_EQ(7, st.bytes[ZT624_ST_ADDRESS]);
        }
        if (r.present[3]) {
            EXPECT_EQ(0x1234, zt62x_rec_u16(st.bytes, 268));
        }
        if (r.present[4]) {
            EXPECT_EQ(0x4321u, zt62x_rec_u32(st.bytes, 288) >> 16);
        }
        EXPECT_EQ(0, st.bytes[467]) << "the record is cleared first";
    }
}

// The ZT626's state: one sub-frame per block, block 8 always.
TEST_F(ZT624Driver, Zt626StateSubFrames) {
    // Level 9 with compatible level 7 works as level 7, and that is the level the sub-frames below
    // must carry.
    open(626, 9, 7);
    emu_->put32(2, 0, 1700000321u);
    emu_->put8(1, 1, 0);
    emu_->put8(8, 9, 4);
    // Mask 0 shows that block 8 is read without being asked for; mask 3 shows that blocks 1 and 2
    // come before it.
    const uint8_t masks[] = {0x00, 0x03};
    for (uint8_t mask : masks) {
        SCOPED_TRACE(int(mask));
        emu_->clear_requests();
        zt626_state_t st{};
        ASSERT_EQ(0, run<zt626_state_request>(&mask, &st));
        const auto f100 = sent(100);
        // A sub-frame is the count of the bytes after it, the level in use and the block: {2, 7,
        // 8} asks for block 8 at level 7.
        std::vector<std::vector<uint8_t>> want;
        if (mask & 1) want.push_back({2, 7, 1});
        if (mask & 2) want.push_back({2, 7, 2});
        want.push_back({2, 7, 8});
        EXPECT_EQ(want, f100);
        EXPECT_EQ(1, st.bytes[ZT626_ST_BLOCK8]);
        EXPECT_EQ(4, st.bytes[356]);
        // A block outside the mask must leave its fields zero.
        EXPECT_EQ(mask & 1 ? 66 : 0, st.bytes[5]);
        EXPECT_EQ(mask & 2 ? 1700000321u : 0u, zt62x_rec_u32(st.bytes, ZT626_ST_CLOCK));
    }
}

TEST_F(ZT624Driver, Zt624SetupAndSettingsRoundTrip) {
    open(624, 3);
    // The two blocks get different patterns, so a mix-up of setup and settings would show in the
    // comparison at the end.
    for (uint32_t i = 0; i < ZT624_SETUP_BLOCK; ++i) emu_->put8(0x102, i, uint8_t(i * 3 + 1));
    for (uint32_t i = 0; i < ZT624_SETTINGS_BLOCK; ++i) emu_->put8(0x103, i, uint8_t(i * 5 + 2));
    const auto setup_before = emu_->block(0x102), settings_before = emu_->block(0x103);
    zt624_setup_t setup{};
    ASSERT_EQ(0, run<zt624_setup_read_request>(&setup));
    // The record starts with the level given to open(); the pattern put 1 into the first byte of
    // the block itself.
    EXPECT_EQ(3, setup.bytes[0]);
    zt624_settings_t settings{};
    ASSERT_EQ(0, run<zt624_settings_read_request>(&settings));
    EXPECT_EQ(std::vector<uint8_t>({3, 149, 0, 0}), sent(101).back());
    // The patterns start with 1 and 2. Zeroing these bytes makes the blocks differ from their
    // copies, so the comparison can only succeed if the writes really arrive.
    emu_->put8(0x102, 0, 0);
    emu_->put8(0x103, 0, 0);
    ASSERT_EQ(0, run<zt624_setup_write_request>(&setup));
    ASSERT_EQ(0, run<zt624_settings_write_request>(&settings));
    EXPECT_EQ(setup_before, emu_->block(0x102));
    EXPECT_EQ(settings_before, emu_->block(0x103));
    const auto writes = sent(102);
    ASSERT_EQ(2u, writes.size());
    EXPECT_EQ(std::vector<uint8_t>({2, 199, 0, 0}), std::vector<uint8_t>(writes[0].begin(), writes[0].begin() + 4));
}

// The ZT626's setup and settings by level: the settings go in one frame of the level's length
// (nothing at level 0: 13), the header's reserved bytes zero; a status byte gives 5.
TEST_F(ZT624Driver, Zt626SetupAndSettingsByLevel) {
    // length is the number of settings bytes a write must carry at that level. Level 9 with
    // compatible level 8 leaves level 0 in use, for which reading still succeeds but writing is
    // refused with 13.
    struct row {
        uint8_t level, compatible;
        int write_rc;
        size_t length;
    } rows[] = {{3, 0, 0, 108}, {1, 0, 0, 96}, {6, 0, 0, 128}, {9, 8, 13, 0}};
    for (const row &r : rows) {
        SCOPED_TRACE(int(r.level));
        open(626, r.level, r.compatible);
        for (uint32_t i = 0; i < ZT626_SETTINGS_BLOCK; ++i) emu_->put8(0x105, i, uint8_t(i + 1));
        for (uint32_t i = 0; i < ZT626_SETUP_BLOCK; ++i) emu_->put8(0x104, i, uint8_t(i + 9));
        zt626_settings_t settings{};
        ASSERT_EQ(0, run<zt626_settings_read_request>(&settings));
        const uint32_t used = ctx()->level;
        EXPECT_EQ(used, zt62x_rec_u32(settings.bytes, 0));
        // Drops the requests of the identification and the read, so the single write can be
        // counted.
        emu_->clear_requests();
        EXPECT_EQ(r.write_rc, run<zt626_settings_write_request>(&settings));
        const auto w = sent(102);
        // A refused write must not reach the controller at all, and the setup checks below are
        // left out for this row.
        if (r.write_rc != 0) {
            EXPECT_TRUE(w.empty());
            continue;
        }
        ASSERT_EQ(1u, w.size());
        ASSERT_EQ(11 + r.length, w[0].size());
        // The write has an 11-byte header: the count of the bytes after the first, the level, the
        // block number 5 and the data length at bytes 3 and 4 among them. For 108 settings bytes
        // the frame has 119 bytes and starts with 118.
        EXPECT_EQ(r.length + 10, w[0][0]);
        EXPECT_EQ(used, w[0][1]);
        EXPECT_EQ(5, w[0][2]);
        EXPECT_EQ(r.length, vqx::get_be16(&w[0][3]));
        EXPECT_EQ(0, w[0][9]);
        EXPECT_EQ(0, w[0][10]);
        // The emulator's settings pattern starts with 1, so this confirms that the data begins
        // right behind the header.
        EXPECT_EQ(1, w[0][11]);

        zt626_setup_t setup{};
        ASSERT_EQ(0, run<zt626_setup_read_request>(&setup));
        emu_->clear_requests();
        ASSERT_EQ(0, run<zt626_setup_write_request>(&setup));
        const auto s = sent(102);
        ASSERT_EQ(1u, s.size());
        // Unlike the settings, the setup goes out in its full length at the levels tried here.
        EXPECT_EQ(11u + ZT626_SETUP_BLOCK, s[0].size());
        EXPECT_EQ(4, s[0][2]);
    }
    open(626, 7);
    // The status stays set for the three requests that follow, so reading and writing are both
    // checked against it.
    emu_->set_status(3);
    zt626_setup_t setup{};
    EXPECT_EQ(5, run<zt626_setup_read_request>(&setup));
    EXPECT_EQ(5, run<zt626_setup_write_request>(&setup));
    zt626_settings_t settings{};
    EXPECT_EQ(5, run<zt626_settings_write_request>(&settings));
}

TEST_F(ZT624Driver, ClockOutsideAirAndGasRegisters) {
    // Six different numbers, so that the register checks below reveal any swapped field.
    const vqxs_zt62x_gas_set_t gas{0x10001, 401, 205, 0x20002, 1502, 198};
    const zt62x_outside_air_t air{655, -21};
    open(624, 2);
    const uint32_t t = 1700001234u;
    ASSERT_EQ(0, run<zt624_set_time_request>(&t));
    ASSERT_EQ(0, run<zt624_outside_air_request>(&air));
    ASSERT_EQ(0, run<zt624_gas_set_request>(&gas));
    vqx_test::modbus_slave &s = emu_->slave();
    // The ZT624 takes the time as two registers, high half first: 1700001234 is 0x6553F5D2 and
    // arrives as 0x6553 and 0xF5D2.
    EXPECT_EQ(t >> 16, s.holding(0));
    EXPECT_EQ(t & 0xFFFF, s.holding(1));
    EXPECT_EQ(655, s.holding(2));
    // The negative temperature travels as two's complement: -21 becomes 65515.
    EXPECT_EQ(uint16_t(-21), s.holding(3));
    // The fields arrive from last to first, each value followed by the number of its group: 198
    // and 205, then 1502 and 401, with group 2 ahead of group 1 both times.
    const uint16_t want[8] = {198, 2, 205, 1, 1502, 2, 401, 1}; // registers 4..11
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(want[i], s.holding(4 + i)) << 4 + i;
    }

    open(626, 7);
    const zt626_time_t t6{1700004321u, 500000000u};
    ASSERT_EQ(0, run<zt626_set_time_request>(&t6));
    // The ZT626 takes the time in a function-103 frame and not in registers, so the emulator's
    // clock is compared.
    EXPECT_EQ(t6.time, emu_->clock());
    const auto f103 = sent(103);
    ASSERT_EQ(1u, f103.size());
    // The second half of the time record follows the count, the level and the four bytes of the
    // time, which puts it at byte 6.
    EXPECT_EQ(500000000u, vqx::get_be32(&f103[0][6]));
    ASSERT_EQ(0, run<zt626_outside_air_request>(&air));
    ASSERT_EQ(0, run<zt626_gas_set_request>(&gas));
    vqx_test::modbus_slave &s6 = emu_->slave();
    EXPECT_EQ(655, s6.holding(100));
    // Here the outside air starts at register 100 and the gas values at 102; the four registers
    // hold the same pairs as the last four of the ZT624.
    const uint16_t want6[4] = {1502, 2, 401, 1}; // registers 102..105
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(want6[i], s6.holding(102 + i));
    }
}

TEST_F(ZT624Driver, LogRequests) {
    open(624, 2);
    const uint32_t from = 0;
    // The ZT624 driver answers the log read by itself, while clearing the log does reach the
    // controller.
    EXPECT_EQ(SYS_ERROR_NOT_SUPPORTED, run<zt624_log_read_request>(&from));
    EXPECT_TRUE(sent(103).empty()) << "nothing asked of the controller";
    ASSERT_EQ(0, run<zt624_log_clear_request>());
    EXPECT_EQ(1, emu_->log_clears());

    open(626, 7);
    // The entry is built byte by byte as the controller would send it: 0x02 0x8A at bytes 10 and
    // 11 is 0x028A = 650.
    std::vector<uint8_t> data(ZT626_LOG_DATA, 0);
    data[4] = 2;
    data[10] = 0x02; // RH 650, the record's 14..15
    data[11] = 0x8A;
    emu_->add_log(1700000100u, data);
    zt626_log_t log{};
    // A log read asks by time. No entry has this exact second, so the one stored at 1700000100
    // must be found as the next.
    const uint32_t index = 1700000001u;
    ASSERT_EQ(0, run<zt626_log_read_request>(&index, &log));
    EXPECT_EQ(1700000100u, zt62x_rec_u32(log.bytes, ZT626_LOG_TIME));
    EXPECT_EQ(2u, zt62x_rec_u32(log.bytes, ZT626_LOG_PHASE));
    EXPECT_EQ(650, zt62x_rec_u16(log.bytes, ZT626_LOG_RH));
    // Five bytes follow the count: the level in use and the time, high byte first, as 1700000001
    // is 0x6553F101.
    EXPECT_EQ(std::vector<uint8_t>({5, 7, 0x65, 0x53, 0xF1, 0x01}), sent(104)[0]);
    // One second after the last entry. Running out of entries is not an error: the request
    // succeeds and the time 0xFFFFFFFF marks the end.
    const uint32_t after = 1700000101u;
    ASSERT_EQ(0, run<zt626_log_read_request>(&after, &log));
    EXPECT_EQ(0xFFFFFFFFu, zt62x_rec_u32(log.bytes, ZT626_LOG_TIME));
    ASSERT_EQ(0, run<zt626_log_clear_request>());
    EXPECT_EQ(1, emu_->log_clears());
}

// A malformed answer gives 13 and drops the identity: the next request identifies again.
TEST_F(ZT624Driver, MalformedAnswersIdentifyAgain) {
    for (int model : {624, 626}) {
        SCOPED_TRACE(model);
        open(model, model == 626 ? 7 : 2);
        // Needed before corrupt(1) below, which spoils a single answer.
        quick_failures();
        const uint8_t mask = 1;
        zt624_state_t st4{};
        zt626_state_t st6{};
        auto state = [&] {
            return model == 626 ? run<zt626_state_request>(&mask, &st6)
                                : run<zt624_state_request>(&mask, &st4);
        };
        // The first read identifies the controller on the way, so the count taken next already
        // includes that exchange.
        ASSERT_EQ(0, state());
        const size_t identities = sent(0x2B).size();
        emu_->corrupt(1);
        EXPECT_EQ(SYS_ERROR_INVALID_DATA, state());
        EXPECT_FALSE(ctx()->identified);
        ASSERT_EQ(0, state());
        // Exactly one more identity request: the driver asks again after the bad answer, and does
        // so once.
        EXPECT_EQ(identities + 1, sent(0x2B).size());
    }
}

// The whole frame a "K480-" channel hands out; the first failing read's result otherwise.
int k480_frame_of(const dev_driver_t *driver, void *ctx, void *sub, std::vector<uint8_t> *frame) {
    return k480_frame_read(driver->channels[0], ctx, sub, frame);
}

// The external sensors as K480 frames of their kinds (the ZT626 also kind 5); an open channel
// makes the ZT624's state read take block 8.
TEST_F(ZT624Driver, K480SubChannels) {
    // Each row puts a controller sensor kind into the second external entry and names the K480
    // kind expected from it. Kind 5 shows the difference between the models: the ZT626 knows it,
    // the ZT624 reports it as unknown. Kind 0 means no sensor, so no frame may come out.
    struct row {
        int model;
        uint8_t kind;
        int k480; // the reading's kind, 0: none
    } rows[] = {{624, 1, 6}, {624, 4, 11}, {624, 11, 16}, {624, 5, K480_KIND_UNKNOWN},
                {626, 5, 12}, {626, 18, K480_KIND_UNKNOWN}, {626, 0, 0}};
    for (const row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.model << " kind " << int(r.kind));
        open(r.model, r.model == 626 ? 7 : 2);
        const dev_subdriver_t &ch = driver_->channels[0];
        ASSERT_STREQ("K480-", ch.prefix);
        // Plain storage for the sub-channel contexts; the size check below guards it should the
        // driver's context grow. The third buffer is for the channel name that must be refused.
        alignas(8) uint8_t one[128] = {}, two[128] = {}, bad[128] = {};
        ASSERT_LE(ch.context_size, sizeof one);
        EXPECT_EQ(67, ch.attach(ctx_, bad, "3"));
        ASSERT_EQ(0, ch.attach(ctx_, one, "1"));
        ASSERT_EQ(0, ch.attach(ctx_, two, "2"));
        // Only the second channel is opened, which is enough to make the ZT624 fetch block 8.
        ASSERT_EQ(0, ch.open(ctx_, two, "2"));
        std::vector<uint8_t> frame;
        EXPECT_EQ(1460, k480_frame_of(driver_, ctx_, two, &frame)) << "no state read yet";
        // Byte 9 starts the second entry of block 8. An entry takes nine bytes: the kind, the
        // serial number in two 16-bit halves and two measured values.
        emu_->put8(8, 9, r.kind);
        emu_->put16(8, 10, 0x0A0B);
        emu_->put16(8, 12, 0x0005);
        emu_->put16(8, 14, 555);
        emu_->put16(8, 16, 210);
        // The mask leaves out block 8 on purpose: the ZT624 has to add it for the open channel,
        // and the ZT626 reads it in any case.
        const uint8_t mask = 1;
        zt624_state_t st4{};
        zt626_state_t st6{};
        ASSERT_EQ(0, r.model == 626 ? run<zt626_state_request>(&mask, &st6)
                                    : run<zt624_state_request>(&mask, &st4));
        if (r.model == 624) {
            EXPECT_EQ(1, st4.bytes[ZT624_ST_BLOCK8]) << "taken for the channel";
        }
        if (r.k480 == 0) {
            // The state has been read by now, but an entry without a sensor gives the same result
            // as no reading.
            EXPECT_EQ(1460, k480_frame_of(driver_, ctx_, two, &frame));
            continue;
        }
        ASSERT_EQ(0, k480_frame_of(driver_, ctx_, two, &frame));
        k480_data_t want{};
        // The expected frame is built from the entry the driver has cached, so the byte comparison
        // tests the channel's delivery; the conversion of the kind is tested separately against
        // the table.
        ASSERT_TRUE(zt62x_entry_to_k480(ctx()->ext[1], r.model == 626, &want));
        EXPECT_EQ(r.k480, want.kind);
        uint8_t bytes[K480_FRAME_MAX];
        const size_t n = k480_data_to_frame(&want, bytes);
        EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + n), frame);
        ASSERT_EQ(0, ch.close(ctx_, two));
    }
}

using firmware_keys = vqx_test::zt622_firmware_keys;

// Fills the request by hand because it needs a progress callback, which run() has no parameter
// for. The image and the key folder are borrowed for the length of the call.
int upload(const dev_driver_t *driver, void *ctx, uint32_t code, const std::vector<uint8_t> &image,
           const std::string &keys, std::vector<int> *progress = nullptr) {
    ztmod_firmware_t fw{image.data(), uint32_t(image.size()), keys.c_str()};
    dev_driver_request_t r{};
    r.code = code;
    r.param1 = &fw;
    r.size1 = sizeof fw;
    r.user = progress;
    // The lambda captures nothing, so it can serve as a plain callback; the list of progress
    // values travels in the user pointer, which is null when a caller does not want them.
    r.callback = [](void *user, int, int value, int, int) {
        if (user != nullptr) static_cast<std::vector<int> *>(user)->push_back(value);
        return 0;
    };
    return driver->call(ctx, &r);
}

// Firmware with made-up constants: the start frame, 128-byte pieces from 0x4000 as stored, the
// end frame with the family's finish bytes; a wrong signature or CRC, or a missing constant's
// file, is refused before anything is sent.
TEST_F(ZT624Driver, Firmware) {
    for (int model : {624, 626}) {
        SCOPED_TRACE(model);
        firmware_keys k;
        const uint8_t sig[4] = {'Z', '6', '2', uint8_t(model == 626 ? '6' : '4')};
        // The signature goes into the keys used to build the image and into the file the driver
        // reads. The two must match, or the upload would be refused before the first frame.
        std::memcpy(k.signature, sig, 4);
        k.put(model == 626 ? ZT626_KEY_SIGNATURE : ZT624_KEY_SIGNATURE, sig, 4);
        const std::string keys = k.dir.string();
        open(model, model == 626 ? 7 : 2);
        const std::vector<uint8_t> image = vqx_test::zt622_main_image(k, 304, 300);
        std::vector<int> progress;
        ASSERT_EQ(0, upload(driver_, ctx_, ZT624_REQ_FIRMWARE, image, keys, &progress));
        const auto frames = sent(65);
        // One start frame, three pieces and one end frame: the 304 bytes are cut into 128, 128 and
        // 48.
        ASSERT_EQ(1u + 3u + 1u, frames.size());
        EXPECT_EQ(std::vector<uint8_t>({1, 0}), frames[0]);
        // A piece has a 24-byte header, whose first byte counts what follows it: 23 header bytes
        // and 128 data bytes.
        EXPECT_EQ(128 + 23, frames[1][0]);
        EXPECT_EQ(2, frames[1][1]);
        // The last piece starts 256 bytes into the image; its address is at byte 18, its length of
        // 48 at byte 22 and its data at byte 24.
        EXPECT_EQ(0x4000u + 256, vqx::get_be32(&frames[3][18]));
        EXPECT_EQ(48, vqx::get_be16(&frames[3][22]));
        EXPECT_EQ(0, std::memcmp(&frames[3][24], &image[256], 48)) << "sent as stored";
        ASSERT_EQ(94u, frames[4].size());
        // 0x5D is 93: the type byte and the 92 finish bytes.
        EXPECT_EQ(0x5D, frames[4][0]);
        EXPECT_EQ(3, frames[4][1]);
        EXPECT_EQ(0, std::memcmp(&frames[4][2], k.finish, 92));
        EXPECT_EQ(0, progress.front());
        EXPECT_EQ(100, progress.back());

        // Cleared once for the three refused uploads below, so the check at the end covers them
        // together.
        emu_->clear_requests();
        std::vector<uint8_t> spoiled = image;
        // One flipped bit in the middle of the image leaves the signature alone and spoils the
        // CRC.
        spoiled[200] ^= 1;
        EXPECT_EQ(1006, upload(driver_, ctx_, ZT624_REQ_FIRMWARE, spoiled, keys));
        firmware_keys other; // the other model's signature
        EXPECT_EQ(1006, upload(driver_, ctx_, ZT624_REQ_FIRMWARE,
                               vqx_test::zt622_main_image(other, 304, 300), keys));
        // With its file gone the constant cannot be read; the otherwise good image now fails with
        // 50 and not 1006.
        std::filesystem::remove(k.dir / (model == 626 ? ZT626_KEY_SIGNATURE : ZT624_KEY_SIGNATURE));
        EXPECT_EQ(50, upload(driver_, ctx_, ZT624_REQ_FIRMWARE, image, keys));
        EXPECT_TRUE(sent(65).empty());
    }
}

// RTU on a serial line: the answers' ends found from their count bytes and exact lengths.
TEST_F(ZT624Driver, RtuOverPty) {
    for (int model : {624, 626}) {
        SCOPED_TRACE(model);
        open(model, model == 626 ? 7 : 2, 0, true);
        // Asks for every block the ZT624 has, so that both of its state functions, 100 and 105,
        // cross the serial line.
        const uint8_t mask = 0x1F;
        zt624_state_t st4{};
        zt626_state_t st6{};
        ASSERT_EQ(0, model == 626 ? run<zt626_state_request>(&mask, &st6)
                                  : run<zt624_state_request>(&mask, &st4));
        if (model == 624) {
            zt624_settings_t s{};
            // The settings are read first so that the write sends back a complete record; the pair
            // puts long frames on the line in both directions.
            ASSERT_EQ(0, run<zt624_settings_read_request>(&s));
            ASSERT_EQ(0, run<zt624_settings_write_request>(&s));
        } else {
            zt626_settings_t s{};
            ASSERT_EQ(0, run<zt626_settings_read_request>(&s));
            ASSERT_EQ(0, run<zt626_settings_write_request>(&s));
        }
    }
}

} // namespace
