// The ZT622 driver against the controller emulator over loopback UDP, at the protocol levels
// whose layouts differ: identification in both object forms, the state blocks and their
// no-value marks, the split of a state read on a link without large frames, register writes,
// gas set points in both forms, name, watering data, IO module version, the bit-pair
// reconcile, and the identification again after a failed exchange.
#include "zt622/zt622.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/byteorder.h"
#include "common/checksum.h"
#include "common/comm/comm.h"
#include "common/sys/time.h"
#include "k480/tests/k480_frame_read.h"
#include "modbus/modbus.h"
#include "pty_pair.h"
#include "vqx_test.h"
#include "zt622/zt622_sos.h"
#include "zt622_emu.h"
#include "zt622_images.h"

namespace {

// A test calls open() to get a fresh emulator and a driver connected to it, sends requests with
// run() or state(), then compares the answers with what the emulator recorded and with the
// driver's context from ctx(). open() may be called again within a test to change the level,
// because it closes the earlier setup first.
class ZT622Driver : public ::testing::Test {
  protected:
    // The device library and the transports are set up once for the whole suite, before a test
    // creates a device; TearDownTestSuite undoes it after the last test.
    static void SetUpTestSuite() {
        comm_device_library_init();
        comm_register_standard_transports();
    }
    static void TearDownTestSuite() { comm_device_library_cleanup(); }

    // Runs also after a test that stopped at a failed ASSERT, so close() has to cope with a setup
    // that is only partly built.
    void TearDown() override { close(); }

    // The emulator over loopback UDP, or on one end of a pty pair with the driver's serial
    // channel on the other (rtu).
    void open(uint32_t level, bool long_identity = true, const std::string &folder = "",
              bool rtu = false) {
        // Lets a loop reopen at another level. The emulator below is a new object, so its recorded
        // requests and counters start from nothing and counts from an earlier pass do not leak
        // into this one.
        close();
        // The fake clock is installed before the emulator and the driver start, and close()
        // removes it after both are gone, so timed steps in between run on it.
        sys_fake_clock_install(10000, 1700000000, 0);
        emu_ = std::make_unique<vqx_test::zt622_emu>(level, long_identity, 7);
        if (rtu) {
            pty_ = std::make_unique<vqx_test::pty_pair>();
            ASSERT_TRUE(pty_->ok()) << pty_->error();
        }
        // start_for_driver fills path_, and the device creation, the driver's open and the
        // device's open all use that same path. Without rtu both pty names are empty strings.
        ASSERT_EQ(0, emu_->start_for_driver(rtu ? pty_->first() : std::string(),
                                            rtu ? pty_->second() : std::string(), &path_))
            << emu_->slave().error();
        comm_device_init(&dev_);
        ASSERT_EQ(0, comm_device_create(&dev_, path_.c_str()));
        // Set only once the device exists, so that close() does not destroy a device whose
        // creation failed.
        created_ = true;
        ASSERT_EQ(0, driver_object_create(&ctx_, &dev_zt622_driver));
        zt622_open_t param{};
        // The same 7 that the emulator was constructed with.
        param.unit = 7;
        // snprintf cuts an overlong folder to the size of the field and terminates it; the default
        // argument leaves the field empty.
        std::snprintf(param.folder, sizeof param.folder, "%s", folder.c_str());
        const dev_driver_open_t o{&dev_, path_.c_str(), &param};
        // The driver is opened on a device that is created but not yet open. The settings it
        // derives from the path are therefore in place before the device opens on the next line.
        ASSERT_EQ(0, dev_zt622_driver.open(ctx_, &o));
        ASSERT_EQ(0, comm_device_open(&dev_, path_.c_str(), 0));
    }
    // Takes things down in the reverse order of open(): the driver context before the device it
    // works on, and the emulator before the pty pair it serves. Each step checks that its object
    // exists, because this runs at the start of the first open() as well as after a test.
    void close() {
        if (ctx_ != nullptr) driver_object_destroy(&ctx_, &dev_zt622_driver);
        if (created_) comm_device_destroy(&dev_);
        created_ = false;
        if (emu_) emu_->stop();
        emu_.reset();
        pty_.reset();
        sys_fake_clock_remove();
    }
    zt622_ctx_t *ctx() { return static_cast<zt622_ctx_t *>(ctx_); }
    // K selects the request and the pointers are its records. The driver's result code comes back
    // unchanged, 0 for success, so tests can compare it directly.
    template <class K, class... A> int run(A... records) {
        return dev_request_run<K>(dev_zt622_driver, ctx_, records...);
    }
    int state(uint8_t mask, zt622_current_t *cur) {
        return run<zt622_state_request>(&mask, cur);
    }
    // Counts the requests of one function code that the emulator took since open() or the last
    // clear_requests(). Each comparison adds 0 or 1.
    int count(uint8_t function) {
        int n = 0;
        for (const auto &r : emu_->requests()) n += r.function == function;
        return n;
    }
    // Fewer attempts and a short wait, so that silence ends soon.
    void quick_failures() {
        // These go to the Modbus driver beneath the ZT622 context. With a single attempt, one
        // scripted silence is enough to make an exchange fail, which FailuresDropTheIdentity
        // relies on.
        const uint32_t one = 1, ms = 50;
        ASSERT_EQ(0, dev_request_run<modbus_set_attempts_request>(modbus_driver, ctx()->modbus, &one));
        ASSERT_EQ(0, dev_request_run<modbus_set_timeout_request>(modbus_driver, ctx()->modbus, &ms));
    }

    std::unique_ptr<vqx_test::zt622_emu> emu_;
    std::unique_ptr<vqx_test::pty_pair> pty_;
    std::string path_;
    comm_device_t dev_{};
    bool created_ = false;
    void *ctx_ = nullptr;
};

// The levels lie on both sides of the limits the tests branch on, such as 16 and 17 for large
// frames, or 33 and 34. The list starts at 5 because a state read at level 3 is refused.
const uint32_t k_levels[] = {5, 16, 17, 21, 28, 33, 34};

TEST_F(ZT622Driver, IdentifiesInBothObjectForms) {
    for (uint32_t level : k_levels) {
        for (bool long_form : {false, true}) {
            SCOPED_TRACE("level " + std::to_string(level) + (long_form ? " 80" : " 31"));
            open(level, long_form);
            emu_->set_module(false, 1, 2, 3, 4); // FD present and active
            emu_->set_module(true, 0, 5, 5, 9);  // IO present, not active (b1 == b3)
            zt622_identity_t id{};
            ASSERT_EQ(0, run<zt622_identify_request>(&id));
            EXPECT_EQ(level, zt622_identity_level(&id));
            EXPECT_EQ(0u, id.support);
            EXPECT_EQ(0x5678u, id.number2);
            EXPECT_EQ(0x03060100u, ctx()->firmware_word);
            // The module fields are filled from the long object form. In the short form they stay
            // 0, although the emulator has both modules set.
            EXPECT_EQ(long_form ? 1 : 0, id.fd_present);
            EXPECT_EQ(long_form ? 1 : 0, id.fd_active);
            EXPECT_EQ(long_form ? 1 : 0, id.io_present);
            EXPECT_EQ(0, id.io_active);
            if (!long_form) {
                EXPECT_EQ(34, id.main.b[1]);
            }
            EXPECT_EQ(level > 16, ctx()->large_pdu);
            // Cached: no second identification.
            ASSERT_EQ(0, run<zt622_identify_request>(&id));
            // One identification takes two requests of function 0x2B, so a repeated one would show
            // here as 4.
            EXPECT_EQ(2, count(0x2B));
        }
    }
}

TEST_F(ZT622Driver, SupportStatesAndWrongDevices) {
    // An unsupported level is not an error of the identification: it still returns 0 and reports
    // the level through support. Level 0 gives 1, levels 35 and 40 give 2, while 5 to 34 gave 0 in
    // the test before.
    const struct {
        uint32_t level;
        uint32_t support;
    } cases[] = {{0, 1}, {35, 2}, {40, 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.level);
        open(c.level);
        zt622_identity_t id{};
        ASSERT_EQ(0, run<zt622_identify_request>(&id));
        EXPECT_EQ(c.support, id.support);
    }
    open(21);
    // A wrong product name here and a wrong vendor name below each lead to the same refusal, so
    // both strings are compared.
    emu_->set_vendor("TOVRAN", "ZT-624");
    zt622_identity_t id{};
    EXPECT_EQ(0x20000007, run<zt622_identify_request>(&id));
    emu_->set_vendor("OTHER", "ZT-622");
    EXPECT_EQ(0x20000007, run<zt622_identify_request>(&id));
}

TEST_F(ZT622Driver, StateBlocksByLevel) {
    for (uint32_t level : k_levels) {
        SCOPED_TRACE(level);
        open(level);
        // Raw values are placed at their byte offsets in the emulator's blocks; the checks after
        // the state read then show where each one lands in the decoded record and how that depends
        // on the level.
        emu_->put32(ZT622_BLOCK_STATUS, 0, 1700000123u);
        emu_->put8(ZT622_BLOCK_STATUS, 28, 3);          // phase
        emu_->put8(ZT622_BLOCK_STATUS, 29, 0x03);       // request, internal valve
        emu_->put16(ZT622_BLOCK_STATUS, 34, 1234);      // gas CO2
        emu_->put8(ZT622_BLOCK_STATUS, 40, 55);         // humidifier output
        emu_->put16(ZT622_BLOCK_STATUS, 53, 875);       // room RH
        // Signed tenths in two's complement: 0xFF38 is 65336, and 65336 - 65536 = -200, that is
        // -20.0. The check on values[6] expects the -200.
        emu_->put16(ZT622_BLOCK_STATUS, 57, 0xFF38);    // heater temperature -20.0
        // The word at 90 changes its meaning at level 22. From there on it is the per mille value
        // itself, 4. Below, it divides the numerator at 92, so 1/4 becomes 250 per mille.
        emu_->put16(ZT622_BLOCK_CONTROLLER, 90, 4);     // denominator or per mille
        emu_->put16(ZT622_BLOCK_CONTROLLER, 92, 1);     // numerator
        emu_->put8(ZT622_BLOCK_CONTROLLER, 2, 7);
        // From level 21 these values are part of the status block. Below, they come from the
        // extended status block, so different numbers are used (3600 and 1800, 512 and 256) to
        // show which source was read.
        if (level >= 21) {
            emu_->put32(ZT622_BLOCK_STATUS, 111, 3600);
            emu_->put16(ZT622_BLOCK_STATUS, 133, 512); // analog output
            emu_->put8(ZT622_BLOCK_STATUS, 180, 10);
        } else {
            emu_->put32(ZT622_BLOCK_EXT_STATUS, 0, 1800);
            emu_->put16(ZT622_BLOCK_EXT_STATUS, 42, 256); // analog output
        }
        if (level >= 30) {
            emu_->put16(ZT622_BLOCK_STATUS, 207, 650);
            emu_->put16(ZT622_BLOCK_STATUS, 209, 123);
        }
        zt622_current_t cur{};
        ASSERT_EQ(0, state(ZT622_BLOCK_STATUS | ZT622_BLOCK_CONTROLLER | ZT622_BLOCK_SENSORS |
                               ZT622_BLOCK_IO_CONFIG | ZT622_BLOCK_INPUTS,
                           &cur));
        const zt622_status_t &s = cur.status;
        EXPECT_EQ(1, cur.status_present);
        EXPECT_EQ(1700000123u, s.clock);
        EXPECT_EQ(3, s.phase);
        EXPECT_EQ(875, s.values[4]);
        EXPECT_EQ(-200, s.values[6]);
        EXPECT_EQ(55, s.outputs[4]);
        // The byte was set to 0x03 for all levels; below level 18 it is reported with bit 4 added,
        // 0x13.
        EXPECT_EQ(level < 18 ? 0x13 : 0x03, s.gas_flags);
        EXPECT_EQ(1, cur.controller_present);
        EXPECT_EQ(7, cur.controller.address);
        EXPECT_EQ(level >= 22 ? 4 : 250, cur.controller.per_mille);
        // A field that a level lacks gets a fixed substitute: 64 for byte94 below 27, -1 for
        // cycle_time below 28, ZT622_NO_VALUE16 for outside_rh below 30 and value213 below 34, and
        // 255 for byte75 below 9.
        EXPECT_EQ(level >= 27 ? 0 : 64, cur.controller.byte94);
        EXPECT_EQ(1, cur.io_present);
        EXPECT_EQ(level > 20 ? 1 : 0, cur.inputs_present);
        EXPECT_EQ(level >= 21 ? 3600 : 1800, s.phase_time);
        EXPECT_EQ(level >= 21 ? 512 : 256, s.aux[1]);
        EXPECT_EQ(level >= 21 ? 10 : 0, s.input_kinds[0]);
        EXPECT_EQ(level >= 21 ? ZT622_NO_VALUE16 : -200, level >= 21 ? ZT622_NO_VALUE16 : s.inputs[4]);
        EXPECT_EQ(level >= 30 ? 650 : ZT622_NO_VALUE16, s.outside_rh);
        EXPECT_EQ(level >= 28 ? 0 : -1, s.cycle_time);
        EXPECT_EQ(level >= 34 ? 0 : ZT622_NO_VALUE16, s.value213);
        EXPECT_EQ(level >= 9 ? 0 : 255, s.byte75);
        // The gas view and the sub-channel caches.
        zt622_gas_view_t gas{};
        // The view is computed from the decoded status alone: the flags with request and internal
        // valve set give valve state 1, and the CO2 value is carried over.
        zt622_gas_view(&s, &gas);
        EXPECT_EQ(1u, gas.valve_state);
        EXPECT_EQ(1234, gas.co2);
        EXPECT_TRUE(ctx()->state_valid);
        EXPECT_TRUE(ctx()->ext_valid);
        // The cached analog value is the one the "0-10V" sub-channel hands out later without an
        // exchange.
        EXPECT_EQ(s.aux[1], ctx()->analog_value);
        // One function-100 exchange on a large-frame link (levels from 17); block 0x10 by
        // function 105 up to level 16.
        if (level > 16) {
            EXPECT_EQ(1, count(100));
        }
        EXPECT_EQ(level <= 16 ? 1 : 0, count(105));
    }
}

// The blocks of a full read at level 21 (569 bytes) cannot go in two answers of 250 bytes:
// the driver makes as many exchanges as keep each answer within the RTU limit.
TEST_F(ZT622Driver, StateReadSplitsWithoutLargeFrames) {
    open(21);
    zt622_identity_t id{};
    ASSERT_EQ(0, run<zt622_identify_request>(&id));
    // Cleared after the identification, which would set it by the level. The identity is then
    // cached, so the state read below does not identify again and this override stays in force.
    ctx()->large_pdu = false; // as on a gateway that carries RTU frames only
    emu_->clear_requests();
    zt622_current_t cur{};
    ASSERT_EQ(0, state(ZT622_BLOCK_STATUS | ZT622_BLOCK_CONTROLLER | ZT622_BLOCK_SENSORS |
                           ZT622_BLOCK_IO_CONFIG | ZT622_BLOCK_INPUTS,
                       &cur));
    std::vector<uint8_t> masks;
    for (const auto &r : emu_->requests())
        if (r.function == 100) masks.push_back(r.data[0]);
    ASSERT_EQ(3u, masks.size());
    // Together the masks must cover all six blocks, and the next two checks show that no block is
    // requested twice.
    EXPECT_EQ(uint8_t(masks[0] | masks[1] | masks[2]), 0x01 | 0x04 | 0x08 | 0x10 | 0x40 | 0x80);
    EXPECT_EQ(0, masks[0] & masks[1]);
    EXPECT_EQ(0, (masks[0] | masks[1]) & masks[2]);
    for (uint8_t m : masks) {
        uint32_t sum = 0;
        // Shifting 0x80 left gives 0x100, which the cast cuts to 0; that ends the loop after the
        // eighth bit.
        for (uint8_t bit = 1; bit != 0; bit = uint8_t(bit << 1))
            if (m & bit) sum += zt622_block_size(bit, 21);
        EXPECT_LE(sum, 250u) << int(m);
    }
    EXPECT_EQ(1, cur.status_present);
    EXPECT_EQ(1, cur.inputs_present);
}

// Modbus RTU on a serial line: up to level 16 the answers stay within the RTU frame (one-byte
// prefixes, the state read split, 248-byte block chunks); from level 17 the line carries the large frames, so a full
// state read and a whole image are one exchange each.
TEST_F(ZT622Driver, RtuOnASerialLine) {
    // One level on each side of the large-frame limit between 16 and 17.
    for (uint32_t level : {16u, 28u}) {
        SCOPED_TRACE(level);
        open(level, true, "", true);
        // A known value in the status block shows that the record is put together correctly when
        // the read is split.
        emu_->put16(ZT622_BLOCK_STATUS, 53, 875);
        zt622_identity_t id{};
        ASSERT_EQ(0, run<zt622_identify_request>(&id));
        EXPECT_EQ(level, zt622_identity_level(&id));
        EXPECT_EQ(level > 16, ctx()->large_pdu);
        emu_->clear_requests();
        zt622_current_t cur{};
        ASSERT_EQ(0, state(ZT622_BLOCK_STATUS | ZT622_BLOCK_CONTROLLER | ZT622_BLOCK_SENSORS |
                               ZT622_BLOCK_IO_CONFIG | ZT622_BLOCK_INPUTS,
                           &cur));
        EXPECT_EQ(875, cur.status.values[4]);
        EXPECT_EQ(level <= 16 ? 2 : 1, count(100)) << "split to stay within the RTU frame";
        EXPECT_EQ(level <= 16 ? 1 : 0, count(105));
        zt622_settings_t settings{};
        emu_->clear_requests();
        ASSERT_EQ(0, run<zt622_settings_read_request>(&settings));
        // The first four bytes of the settings record hold the level they were read at.
        EXPECT_EQ(level, zt622_settings_u32(&settings, 0));
        uint32_t setup = 0, config = 0;
        ASSERT_TRUE(zt622_image_sizes(level, 0, &setup, &config));
        // Adding 247 before dividing rounds up: 248 bytes give one chunk and 249 give two. Each
        // image is rounded separately because a chunk does not run from one image into the next.
        const int chunks = int((setup + 247) / 248 + (config + 247) / 248);
        EXPECT_EQ(level <= 16 ? chunks : 2, count(101)) << "chunks of 248 bytes up to level 16";
    }
}

TEST_F(ZT622Driver, IoModuleFlagAddsTheInputsBlock) {
    open(21);
    // The flag sits in the controller block, so the driver learns of the IO module from the first
    // answer and needs a second function-100 exchange to fetch the inputs, which the caller did
    // not ask for.
    emu_->put8(ZT622_BLOCK_CONTROLLER, 0, ZT622_CTL_IO_MODULE);
    zt622_current_t cur{};
    ASSERT_EQ(0, state(ZT622_BLOCK_STATUS | ZT622_BLOCK_CONTROLLER, &cur));
    EXPECT_EQ(1, cur.inputs_present);
    EXPECT_EQ(2, count(100));
    EXPECT_EQ(1, cur.identity.io_present);
}

TEST_F(ZT622Driver, LevelsOneToFourAnswerNotSupported) {
    open(3);
    zt622_current_t cur{};
    // The refusal comes before a state request goes out, as the count of 0 for function 100 shows.
    EXPECT_EQ(50, state(ZT622_BLOCK_STATUS, &cur));
    EXPECT_EQ(0, count(100));
}

TEST_F(ZT622Driver, RegisterWrites) {
    open(28);
    // The 32-bit time goes out high word first: 0x6543 to register 0 and 0x2100 to register 1.
    const uint32_t t = 0x65432100u;
    ASSERT_EQ(0, run<zt622_set_time_request>(&t));
    const zt622_outside_air_t air{650, -15};
    ASSERT_EQ(0, run<zt622_outside_air_request>(&air));
    // The pair {1, 0} ends up as the single word 0x10 in register 8.
    const zt622_heat_pump_t hp{1, 0};
    ASSERT_EQ(0, run<zt622_heat_pump_request>(&hp));
    const uint8_t nine = 9, ten = 10, valve = 1, pump = 1;
    ASSERT_EQ(0, run<zt622_reg9_request>(&nine));
    ASSERT_EQ(0, run<zt622_reg10_request>(&ten));
    ASSERT_EQ(0, run<zt622_valve_request>(&valve));
    ASSERT_EQ(0, run<zt622_pump_request>(&pump));
    auto &s = emu_->slave();
    EXPECT_EQ(0x6543, s.holding(0));
    EXPECT_EQ(0x2100, s.holding(1));
    EXPECT_EQ(650, s.holding(2));
    // Negative values are stored in two's complement, so -15 is held as 0xFFF1.
    EXPECT_EQ(uint16_t(-15), s.holding(3));
    EXPECT_EQ(0x10, s.holding(8));
    EXPECT_EQ(9, s.holding(9));
    EXPECT_EQ(10, s.holding(10));
    EXPECT_EQ(1, s.holding(11));
    EXPECT_EQ(1, s.holding(12));
    ASSERT_EQ(0, run<zt622_log_clear_request>());
    EXPECT_EQ(1, emu_->log_clears());
}

TEST_F(ZT622Driver, RequestsAboveTheLevelAnswer120) {
    open(21);
    const uint8_t one = 1;
    // Level 21 is below what the pump, name and watering requests need, and each of them answers
    // 120.
    EXPECT_EQ(120, run<zt622_pump_request>(&one));
    zt622_name_t name{"ROOM"};
    EXPECT_EQ(120, run<zt622_name_request>(&name));
    zt622_group_data_t w{};
    EXPECT_EQ(120, run<zt622_water_read_request>(&w));
    const int32_t v = 5;
    // Unlike the requests above, this one succeeds below its level and simply sends nothing; at
    // levels 28 and 33 the same request does reach the controller.
    EXPECT_EQ(0, run<zt622_f112_request>(&v));
    EXPECT_EQ(0, count(112));
}

TEST_F(ZT622Driver, GasSetPointsInBothForms) {
    // CO2 and O2 differ on each side, so a swapped field would be noticed: internal 1 with 800 and
    // 205, external 2 with 400 and 209.
    const vqxs_zt62x_gas_set_t gas{1, 800, 205, 2, 400, 209};
    open(17);
    ASSERT_EQ(0, run<zt622_gas_set_request>(&gas));
    // Up to level 17 the set goes to registers 4 to 7, the external pair first and each CO2 value
    // before its result. The O2 values have no register here.
    EXPECT_EQ(400, emu_->slave().holding(4));
    EXPECT_EQ(2, emu_->slave().holding(5));
    EXPECT_EQ(800, emu_->slave().holding(6));
    EXPECT_EQ(1, emu_->slave().holding(7));
    open(18);
    ASSERT_EQ(0, run<zt622_gas_set_request>(&gas));
    const auto r = emu_->requests();
    ASSERT_FALSE(r.empty());
    // From level 18 one frame of function 107 carries everything: both results as single bytes,
    // then big-endian CO2 internal and external (0x0320 = 800, 0x0190 = 400), then the two O2
    // values.
    const std::vector<uint8_t> want = {1, 2, 0x03, 0x20, 0x01, 0x90, 0, 205, 0, 209};
    EXPECT_EQ(107, r.back().function);
    EXPECT_EQ(want, r.back().data);
}

TEST_F(ZT622Driver, NameWatering112AndIoVersion) {
    for (uint32_t level : {28u, 33u}) {
        SCOPED_TRACE(level);
        open(level);
        zt622_name_t name{};
        // The 17 bytes copied are "GROWING ROOM NUMB". Only the first 16 make up the name, so it
        // reads back as "GROWING ROOM NUM", properly terminated.
        std::memcpy(name.text, "GROWING ROOM NUMBER", 17); // no terminator within 16
        ASSERT_EQ(0, run<zt622_name_request>(&name));
        zt622_current_t cur{};
        ASSERT_EQ(0, state(ZT622_BLOCK_CONTROLLER, &cur));
        EXPECT_STREQ("GROWING ROOM NUM", cur.controller.name);

        // The answer is two bytes longer from level 33, and those last two bytes hold the fill
        // duration.
        std::vector<uint8_t> wire(level >= 33 ? 21 : 19, 0);
        // Low byte of the length prefix, which in an answer counts what follows it: 19 of 21
        // bytes, or 17 of 19.
        wire[1] = uint8_t(wire.size() - 2);
        wire[2] = 0x65; // start 0x65000000
        wire[6] = 1;    // filling (read as watering below 33)
        wire[7] = 1;
        wire[9] = 2;
        wire[10] = 7;
        wire[11] = 3;
        wire[14] = 100;
        if (level >= 33) wire[20] = 45;
        emu_->set_watering(wire);
        zt622_group_data_t w{};
        ASSERT_EQ(0, run<zt622_water_read_request>(&w));
        EXPECT_EQ(0x65000000, w.start);
        // Below level 33 the wire value 1 already means watering, so it is reported as 2, the
        // number watering has from level 33 on.
        EXPECT_EQ(level >= 33 ? 1u : 2u, w.phase);
        EXPECT_EQ(2u, w.command);
        EXPECT_EQ(3, w.section);
        EXPECT_EQ(100, w.amount);
        EXPECT_EQ(level >= 33 ? 45 : 0, w.fill_duration);
        emu_->watering_result = 4;
        // Starting from 99 shows that the request sets the result itself: below level 33 it
        // becomes 0, although the emulator was given 4.
        uint32_t result = 99;
        w.phase = 2;
        ASSERT_EQ(0, run<zt622_water_write_request>(&w, &result));
        EXPECT_EQ(level >= 33 ? 4u : 0u, result);
        const auto written = emu_->watering_written();
        ASSERT_EQ(level >= 33 ? 21u : 19u, written.size());
        // In a write the prefix counts the whole frame with its own two bytes, 21 or 19, unlike
        // the prefix of the answer above.
        EXPECT_EQ(written.size(), size_t(written[0] << 8 | written[1])); // the length prefix
        // The reverse of the mapping on reading: phase 2 goes out as 2 from level 33 and as 1
        // below.
        EXPECT_EQ(level >= 33 ? 2 : 1, written[6]);

        // With -1 the request goes out without data, which the check on the last but one request
        // confirms. Another value is sent as four big-endian bytes.
        int32_t v = -1;
        ASSERT_EQ(0, run<zt622_f112_request>(&v));
        v = 0x01020304;
        ASSERT_EQ(0, run<zt622_f112_request>(&v));
        const auto r = emu_->requests();
        EXPECT_EQ(std::vector<uint8_t>({1, 2, 3, 4}), r.back().data);
        EXPECT_TRUE(r[r.size() - 2].data.empty());

        zt622_component_t io{};
        ASSERT_EQ(0, run<zt622_io_version_request>(&io));
        EXPECT_EQ(2, io.version_a[0]);
        EXPECT_EQ(std::vector<uint8_t>({7, 8, 9, 8, 9, 8}), std::vector<uint8_t>(io.b, io.b + 6));
        EXPECT_EQ(1, ctx()->identity.io_present);
    }
}

TEST_F(ZT622Driver, BitPairReconcile) {
    // Within each pair the even bit decides and the odd bit follows it, whether that sets or
    // clears the odd one.
    const struct {
        uint32_t level;
        uint8_t before, after;
        int writes;
    } cases[] = {
        {21, 0x05, 0x0F, 1}, // bits 0 and 2 copied to 1 and 3
        {21, 0x0A, 0x00, 1}, // and cleared where 0 and 2 are clear
        {21, 0x33, 0x33, 0}, // pairs agree: nothing written
        {18, 0x05, 0x05, 0}, // below level 19: nothing at all
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.before));
        open(c.level);
        emu_->set_image_byte(1, 235, c.before);
        ASSERT_EQ(0, run<zt622_reconcile_request>());
        EXPECT_EQ(c.after, emu_->image_byte(1, 235));
        // Function 102 writes image bytes, so this shows that agreeing pairs cost no write to the
        // controller.
        EXPECT_EQ(c.writes, count(102));
    }
}

TEST_F(ZT622Driver, FailuresDropTheIdentity) {
    open(21);
    quick_failures();
    zt622_current_t cur{};
    ASSERT_EQ(0, state(ZT622_BLOCK_STATUS, &cur));
    // One damaged answer fails the exchange with 13 and invalidates both the identity and the
    // state, so the next state read has to identify the controller again before it asks for
    // blocks.
    emu_->corrupt();
    EXPECT_EQ(13, state(ZT622_BLOCK_STATUS, &cur));
    EXPECT_FALSE(ctx()->identity_valid);
    EXPECT_FALSE(ctx()->state_valid);
    emu_->clear_requests();
    ASSERT_EQ(0, state(ZT622_BLOCK_STATUS, &cur));
    EXPECT_EQ(2, count(0x2B)) << "identified again first";
    // A missing answer gives 1460 instead of 13 but has the same effect on the identity. One
    // silence is enough because quick_failures() left a single attempt.
    emu_->slave().script_silence(1);
    EXPECT_EQ(1460, state(ZT622_BLOCK_STATUS, &cur));
    EXPECT_FALSE(ctx()->identity_valid);
    emu_->clear_requests();
    ASSERT_EQ(0, state(ZT622_BLOCK_STATUS, &cur));
    EXPECT_EQ(2, count(0x2B));
}

TEST_F(ZT622Driver, InetPathWithoutPortUsesUdp502) {
    // Uses its own device and context, without an emulator. The device is created but not opened
    // and nothing is exchanged: the mode and large_pdu are checked as the driver's open leaves
    // them after reading the path.
    comm_device_t dev{};
    comm_device_init(&dev);
    ASSERT_EQ(0, comm_device_create(&dev, "inet:127.0.0.1"));
    void *ctx = nullptr;
    ASSERT_EQ(0, driver_object_create(&ctx, &dev_zt622_driver));
    zt622_open_t param{};
    param.unit = 1;
    const dev_driver_open_t o{&dev, "inet:127.0.0.1", &param};
    ASSERT_EQ(0, dev_zt622_driver.open(ctx, &o));
    EXPECT_TRUE(static_cast<zt622_ctx_t *>(ctx)->large_pdu);
    auto *modbus = static_cast<modbus_ctx_t *>(static_cast<zt622_ctx_t *>(ctx)->modbus);
    EXPECT_EQ(uint32_t(MODBUS_MODE_UDP), modbus->mode);
    driver_object_destroy(&ctx, &dev_zt622_driver);
    comm_device_destroy(&dev);
}

} // namespace

namespace {

// Builds an 80-byte log record of the fixed form, where each value has its own offset and the flag
// word at byte 4 tells which of the optional ones are present. The rest stays 0.
std::vector<uint8_t> fixed21(uint32_t time, uint32_t word) {
    std::vector<uint8_t> b(80, 0);
    vqx::put_be32(b.data(), time);
    vqx::put_be32(b.data() + 4, word);
    b[8] = 2;                               // phase
    b[9] = 45;                              // humidifier
    vqx::put_be16(b.data() + 20, 800);      // room RH
    vqx::put_be16(b.data() + 22, 180);      // room temp
    vqx::put_be16(b.data() + 34, 250);      // COMP#1 (bit 7)
    vqx::put_be16(b.data() + 52, 0x8000);   // compost set point: none
    vqx::put_be16(b.data() + 56, 1200);     // CO2 set point
    vqx::put_be16(b.data() + 62, 555);      // inlet RH (byte 5 bit 3)
    return b;
}

TEST_F(ZT622Driver, LogRecordsInBothForms) {
    // Tagged form (level 28): a repeated tag is refused as a whole; room temp and RH give the
    // absolute humidity and the enthalpy.
    open(28);
    // An index asks for the first record at or after that time: 0 finds the one at 1000, 1001 the
    // one at 2000, 2001 the one at 3000, and 3001 finds none.
    emu_->add_log(1000, vqx_test::zt622_emu::tagged(1000, {{1, 215}, {2, 500}, {28, 40}}));
    emu_->add_log(2000, vqx_test::zt622_emu::tagged(2000, {{1, 215}, {1, 216}}));
    // Number 82 is the enthalpy, which the driver derives itself; a record that brings it as a tag
    // is refused with 13 below.
    emu_->add_log(3000, vqx_test::zt622_emu::tagged(3000, {{82, 1}}));
    zt622_log_entry_t e{};
    uint32_t index = 0;
    ASSERT_EQ(0, run<zt622_log_read_request>(&index, &e));
    EXPECT_EQ(uint32_t(ZT622_LOG_DATA), e.type);
    EXPECT_EQ(1000u, e.time);
    EXPECT_EQ(215, zt622_log_get(&e, 1));
    EXPECT_EQ(40, zt622_log_get(&e, 28));
    ASSERT_TRUE(zt622_log_has(&e, 3));
    ASSERT_TRUE(zt622_log_has(&e, 82));
    EXPECT_NEAR(zt622_log_get(&e, 3), 795, 5);  // 7.95 g/kg at 21.5 °C, 50 %
    EXPECT_NEAR(zt622_log_get(&e, 82), 417, 5); // 41.7 kJ/kg
    index = 1001;
    EXPECT_EQ(13, run<zt622_log_read_request>(&index, &e));
    index = 2001;
    EXPECT_EQ(13, run<zt622_log_read_request>(&index, &e));
    index = 3001;
    ASSERT_EQ(0, run<zt622_log_read_request>(&index, &e));
    // Running past the last record is no error: the request returns 0 and the entry says so
    // through its type and a time of all ones.
    EXPECT_EQ(uint32_t(ZT622_LOG_NONE), e.type);
    EXPECT_EQ(0xFFFFFFFFu, e.time);
    // The index 3001 is 0x0BB9, sent as four big-endian bytes. The tagged form adds one more byte,
    // while the request at level 21 has just the four.
    EXPECT_EQ(std::vector<uint8_t>({0, 0, 0x0B, 0xB9, 0}), emu_->requests().back().data);

    // Fixed form (level 21): values by the flag word, a marked set point absent, a message.
    open(21);
    // The word is 0x00080080, in bytes 00 08 00 80. Bit 7 marks COMP#1 as present, and 0x00080000
    // is bit 3 of the record's byte 5, the inlet RH.
    emu_->add_log(500, fixed21(500, 0x00000080u | 0x00080000u));
    std::vector<uint8_t> msg(20, 0);
    vqx::put_be32(msg.data(), 600);
    // A flag word of all ones marks the record as a message, with its text from byte 8.
    vqx::put_be32(msg.data() + 4, 0xFFFFFFFFu);
    // The hex escape ends before "p", which is not a hex digit, so this copies 11 bytes: 0xFF and
    // ten letters. The vector's last zero byte terminates the text.
    std::memcpy(msg.data() + 8, "\xFFpower lost", 11);
    emu_->add_log(600, msg);
    index = 0;
    ASSERT_EQ(0, run<zt622_log_read_request>(&index, &e));
    EXPECT_EQ(500u, e.time);
    EXPECT_EQ(2, zt622_log_get(&e, 0));
    EXPECT_EQ(800, zt622_log_get(&e, 2));
    EXPECT_EQ(250, zt622_log_get(&e, 51));
    // The record holds no kind for this input; the driver stores 10 with it, the kind the series
    // test below uses for compost probes.
    EXPECT_EQ(10, e.values[zt622_log_kind_place(51)]);
    EXPECT_FALSE(zt622_log_has(&e, 52)) << "bit 8 clear";
    EXPECT_FALSE(zt622_log_has(&e, 24)) << "0x8000";
    EXPECT_EQ(1200, zt622_log_get(&e, 25));
    EXPECT_EQ(555, zt622_log_get(&e, 7));
    EXPECT_FALSE(zt622_log_has(&e, 3)) << "derived only in the tagged form";
    EXPECT_EQ(std::vector<uint8_t>({0, 0, 0, 0}), emu_->requests().back().data);
    index = 501;
    ASSERT_EQ(0, run<zt622_log_read_request>(&index, &e));
    EXPECT_EQ(uint32_t(ZT622_LOG_MESSAGE), e.type);
    EXPECT_STREQ("\xFFpower lost", reinterpret_cast<const char *>(e.values));
}

// An external-sensor entry's words are read one way: serial number, flags, the first and the
// second measured value. The current data keeps the first measured value that the "K480-"
// sub-channel hands out, never the serial number.
TEST(ZT622Sensors, TheRecordAndTheSubChannelReadTheWordsAlike) {
    const struct {
        uint8_t kind;
        uint16_t words[4]; // as sent: serial, flags, value 1, value 2
        uint32_t k480_kind;
    } cases[] = {
        {1, {0x1234, 0x0005, 655, 231}, 6}, // a ZT652: 65.5 %, 23.1 °C
        {1, {0x0000, 0x0000, 1000, 0xFF38}, 6},
        {18, {0x0042, 0x0002, 500, 2150}, 24},
        {4, {0x0101, 0x000A, 0xFC18, 0}, 11}, // -1000
        {5, {0x0202, 0x0001, 270, 35}, 12},
        {8, {0x0303, 0x0009, 2, 456}, 20},
        {11, {0x0404, 0x01F3, 120, 0xFFF6}, 16},
        {17, {0x0505, 0x0003, 7, 8}, 17},
        {0, {0x0606, 0x0001, 9, 10}, 0}, // no sensor
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.kind));
        // The first byte is the kind and the four words follow from byte 1, so they lie at odd
        // offsets and are written bytewise.
        uint8_t wire[ZT622_SENSOR_WIRE] = {c.kind};
        for (int i = 0; i < 4; ++i) vqx::put_be16(wire + 1 + 2 * i, c.words[i]);
        zt622_sensor_t record{};
        int16_t cache[5] = {};
        // One decode fills two places: the record keeps the kind and the first measured value,
        // while the cache keeps the kind and all four words. The checks below make sure that the
        // two agree.
        zt622_sensor_decode(wire, &record, cache);
        EXPECT_EQ(record.kind, c.kind);
        // Words are unsigned on the wire and signed as values: 0xFC18 must come back as -1000.
        EXPECT_EQ(record.value, int16_t(c.words[2]));

        const zt62x_sensor_reading_t r = zt62x_sensor_reading(cache);
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.serial, c.words[0]);
        EXPECT_EQ(r.flags, c.words[1]);
        EXPECT_EQ(r.value1, record.value);
        EXPECT_EQ(r.value2, int16_t(c.words[3]));

        k480_data_t k{};
        // Kind 0 stands for no sensor: the conversion returns false and leaves the K480 kind at 0,
        // even though the entry's words are not zero.
        EXPECT_EQ(zt622_sensor_to_k480(cache, &k), c.kind != 0);
        EXPECT_EQ(k.kind, c.k480_kind);
        if (c.kind != 0) {
            EXPECT_EQ(k.serial, c.words[0]);
        }
        if (c.kind == 1) {
            EXPECT_EQ(int(k.k6.value1), record.value);
        }
    }
}

// The series of an entry: derived values, inputs standing for their kind's quantity, names of
// the others, psychrometers; a message writes nothing.
TEST(ZT622LogPoints, SeriesOfAnEntry) {
    // Returns the names in the order in which the points were written, so the comparisons below
    // check the order as well as the selection.
    auto names = [](const zt622_log_entry_t &e) {
        zt622_log_point_t p[160];
        const size_t n = zt622_log_points(&e, p, 160);
        std::vector<std::string> out;
        for (size_t i = 0; i < n; ++i) out.push_back(p[i].name);
        return out;
    };
    auto data = []() {
        zt622_log_entry_t e{};
        e.type = ZT622_LOG_DATA;
        e.time = 100;
        return e;
    };
    zt622_log_entry_t e = data();
    zt622_log_set(&e, 1, 215);
    zt622_log_set(&e, 2, 500);
    zt622_log_set(&e, 3, 795);
    zt622_log_set(&e, 82, 417);
    EXPECT_EQ(names(e), (std::vector<std::string>{"room temp", "room RH", "room AH", "enthalpy"}));

    // A single probe stands for the compost temperature and gets no series of its own. With two
    // probes, each is written beside the common value.
    struct probe_case {
        int probes;
        std::vector<std::string> want;
    } cases[] = {
        {1, {"compost temp"}},
        {2, {"compost temp", "compost temp COMP#1", "compost temp COMP#2"}},
    };
    for (const auto &c : cases) {
        e = data();
        zt622_log_set(&e, 8, 250);
        for (int i = 0; i < c.probes; ++i) {
            zt622_log_set(&e, uint32_t(51 + i), 240 + i);
            // A value and the kind of its input are stored in separate places;
            // zt622_log_kind_place gives the index of the kind within values.
            e.values[zt622_log_kind_place(uint32_t(51 + i))] = 10;
        }
        EXPECT_EQ(names(e), c.want) << c.probes;
    }
    e = data();
    zt622_log_set(&e, 2, 500);
    zt622_log_set(&e, 74, 510); // kind 1 alone with room RH: skipped
    e.values[zt622_log_kind_place(74)] = 1;
    zt622_log_set(&e, 75, 520); // kind 3: written
    e.values[zt622_log_kind_place(75)] = 3;
    zt622_log_set(&e, 63, 10); // ANEM#2 of no kind: its slot name
    zt622_log_set(&e, 36, 5);  // output 36: not written
    // The series follow the value numbers and not the order of the calls above: 63 comes before 75
    // although it was set later.
    EXPECT_EQ(names(e), (std::vector<std::string>{"room RH", "ANEM#2", "RH PSYCH2"}));
    // The values are still in the entry; the change of type alone makes the list empty.
    e.type = ZT622_LOG_MESSAGE;
    EXPECT_TRUE(names(e).empty());
}

} // namespace

namespace {

TEST_F(ZT622Driver, SettingsReadWrittenAndReadBack) {
    // Level 8 is added to show the last level before 9, where the duration and the nineteen values
    // start to come from the image.
    for (uint32_t level : {5u, 8u, 16u, 21u, 28u, 33u, 34u}) {
        SCOPED_TRACE(level);
        open(level);
        uint32_t ss = 0, cs = 0;
        ASSERT_TRUE(zt622_image_sizes(level, 0, &ss, &cs));
        emu_->set_image_byte(2, 6, 2);      // regulation mode 2 (record 104)
        emu_->set_image_byte(2, 191, 0x02); // RH set point of mode 2 (record 410): 0x0258
        emu_->set_image_byte(2, 192, 0x58);
        emu_->set_image_byte(2, 8, 0);      // record 112: 0 reads as -1
        // The top bit marks minutes: 0x83 is 3 minutes, read as 180 seconds. Below level 9 the
        // byte is not used and the record shows 10.
        emu_->set_image_byte(1, 224, 0x83); // duration: 3 minutes (level 9 on)
        emu_->set_image_byte(1, 0, 0x5A);   // the controller's own byte
        zt622_settings_t s{};
        ASSERT_EQ(0, run<zt622_settings_read_request>(&s));
        EXPECT_EQ(level, zt622_settings_u32(&s, 0));
        EXPECT_EQ(2u, zt622_settings_u32(&s, 104));
        EXPECT_EQ(0x0258, zt622_settings_u16(&s, 410));
        EXPECT_EQ(0xFFFFFFFFu, zt622_settings_u32(&s, 112));
        EXPECT_EQ(level >= 9 ? 180 : 10, zt622_settings_u16(&s, 636));
        EXPECT_EQ(level >= 9 ? 0 : 100, s.bytes[598]) << "nineteen values of 100 below level 9";
        EXPECT_EQ(level >= 27 ? 0 : 64, zt622_settings_u16(&s, 952));
        EXPECT_EQ(level >= 16 ? 0 : 1000, zt622_settings_u16(&s, 730));
        // Chunks: 248 bytes up to level 16, one exchange each on this link from 17.
        const int reads = count(101);
        EXPECT_EQ(level <= 16 ? int((ss + 247) / 248 + (cs + 247) / 248) : 2, reads);

        // Written back unchanged, then with a duration above 30 s, which rounds to minutes.
        emu_->clear_requests();
        // 100 seconds cannot be held in minutes exactly. It is written as 0x82, two minutes, and
        // reads back as 120.
        if (level >= 9) zt622_settings_set_u16(&s, 636, 100);
        ASSERT_EQ(0, run<zt622_settings_write_request>(&s));
        // The write must leave this byte of the image as the controller had it.
        EXPECT_EQ(0x5A, emu_->image_byte(1, 0));
        EXPECT_EQ(0, emu_->image_byte(2, 8)) << "-1 written as 0";
        zt622_settings_t back{};
        ASSERT_EQ(0, run<zt622_settings_read_request>(&back));
        if (level >= 9) {
            EXPECT_EQ(0x82, emu_->image_byte(1, 224));
            EXPECT_EQ(120, zt622_settings_u16(&back, 636));
            // Rounding changed the duration, so the 100 is put back; after that the whole record
            // must match byte for byte.
            zt622_settings_set_u16(&back, 636, 100);
        }
        EXPECT_EQ(0, std::memcmp(back.bytes, s.bytes, sizeof s.bytes));
    }
}

TEST_F(ZT622Driver, SettingsOfAnotherLevelAreRefused) {
    open(28);
    zt622_settings_t s{};
    ASSERT_EQ(0, run<zt622_settings_read_request>(&s));
    emu_->clear_requests();
    // The first field is the level the settings belong to. Making it 27 on a level 28 controller
    // has the write refused from the record alone, before an image is touched.
    vqx::put_le32(s.bytes, 27);
    EXPECT_EQ(0x20000002, run<zt622_settings_write_request>(&s));
    EXPECT_EQ(0, count(101) + count(102)) << "nothing read or written";
}

TEST_F(ZT622Driver, SettingsChunksWithoutLargeFrames) {
    open(21);
    zt622_identity_t id{};
    ASSERT_EQ(0, run<zt622_identify_request>(&id));
    ctx()->large_pdu = false;
    zt622_settings_t s{};
    ASSERT_EQ(0, run<zt622_settings_read_request>(&s));
    // 288 = 247 + 41 makes two reads and 518 = 247 + 247 + 24 makes three.
    EXPECT_EQ(2 + 3, count(101)) << "setup 288 and configuration 518 in 247-byte chunks";
    emu_->clear_requests();
    ASSERT_EQ(0, run<zt622_settings_write_request>(&s));
    std::vector<size_t> sizes;
    // Five bytes precede the image data in a function-102 request, so they are taken off to get
    // the chunk's size.
    for (const auto &r : emu_->requests())
        if (r.function == 102) sizes.push_back(r.data.size() - 5);
    // The setup goes out as 247 + 41 = 288. The configuration uses chunks of at most 245: 245 +
    // 245 + 28 = 518.
    EXPECT_EQ(sizes, (std::vector<size_t>{247, 41, 245, 245, 28}));
}

} // namespace

namespace {

// Builds a 256-byte crash record with its checksum. The caller chooses the crash time, which goes
// into the report's file name, and the stack pointer, which decides how many stack words the
// report lists.
std::vector<uint8_t> sos_record(uint32_t crash_time, uint32_t sp) {
    std::vector<uint8_t> r(256, 0);
    vqx::put_be32(r.data() + 4, ZT622_SOS_MARKER);
    vqx::put_be32(r.data() + 12, 4711);
    // Version 3.6.1, a zero byte, then the date: 0x07E8 is 2024, followed by month 5 and day 6.
    const uint8_t version[8] = {3, 6, 1, 0, 0x07, 0xE8, 5, 6};
    std::memcpy(r.data() + 16, version, 8);
    // 86400 + 3600 + 60 + 1, one of each unit, so that a mixed-up unit would show in the uptime
    // line.
    vqx::put_be32(r.data() + 24, 90061); // 1 d 01 h 01 m 01 s
    vqx::put_be32(r.data() + 28, crash_time);
    vqx::put_be32(r.data() + 32, sp);
    // The top four bits are the format, 4. The 0x008 below them is the vector's offset, four times
    // the vector number 2.
    vqx::put_be32(r.data() + 100, 0x40080000u | 0x2700); // format 4, vector 2, SR 2700
    vqx::put_be32(r.data() + 104, 0x00012345);
    // The 37 stack words fill the record from byte 108 to its end: 108 + 4 * 37 = 256. Each has
    // its own number, so a line of the report can be traced to its word.
    for (int i = 0; i < 37; ++i) vqx::put_be32(r.data() + 108 + 4 * i, 0xA0000000u + uint32_t(i));
    uint32_t sum = 0;
    // The checksum covers the big-endian words from byte 8 on and wraps at 32 bits. It is computed
    // last, as every field from there on takes part; the marker at byte 4 does not.
    for (int at = 8; at < 256; at += 4) sum += vqx::get_be32(r.data() + at);
    vqx::put_be32(r.data(), sum);
    return r;
}

// A file that cannot be opened gives an empty list, so a missing report fails the size check or
// the at() of the caller.
std::vector<std::string> lines_of(const std::filesystem::path &file) {
    std::ifstream in(file);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The report is written whole before the controller's record is cleared; a record that fails
// its checks is cleared with 13; a report that cannot be written leaves the record on the
// controller and the request succeeds.
TEST_F(ZT622Driver, SosRecordsBecomeReports) {
    vqx_test::temp_dir dir("vqx_zt622_sos_");
    open(28, true, dir.path().string());
    emu_->set_sos(sos_record(1700000000u, 0x00107FF0u)); // 16 bytes below a 32 KB boundary
    ASSERT_EQ(0, run<zt622_sos_request>());
    EXPECT_EQ(1, emu_->sos_clears());
    const auto file = dir.path() / "ZT-622-4711-SOS-20231114221320.log";
    const std::vector<std::string> lines = lines_of(file);
    // Seven heading lines, sixteen registers and four stack words. The dump stops at the 32 KB
    // boundary 0x108000, and from 0x107FF0 there are 16 bytes left, which is four words.
    ASSERT_EQ(lines.size(), 7u + 16u + 4u) << file;
    EXPECT_EQ(lines[0], "SOS report");
    EXPECT_EQ(lines[1], "device ZT-622 #4711");
    EXPECT_EQ(lines[2], "firmware 3.6.1 / 2024-05-06");
    EXPECT_EQ(lines[3], "time 2023-11-14 22:13:20 UTC");
    EXPECT_EQ(lines[4], "uptime 1 d 01 h 01 m 01 s");
    EXPECT_EQ(lines[5], "CPU exception FMT 4 VN 2 FS 0");
    EXPECT_EQ(lines[6], "PC 00012345 SP 00107FF0 SR 2700");
    EXPECT_EQ(lines[22], "A7 00000000");
    // The fourth and last stack word: 0x107FF0 + 12 is 0x107FFC, holding the word numbered 3.
    EXPECT_EQ(lines[26], "00107FFC: A0000003");

    // No time: "0" in the name, "time ?" in the text.
    emu_->set_sos(sos_record(0xFFFFFFFFu, 0x1000));
    ASSERT_EQ(0, run<zt622_sos_request>());
    EXPECT_EQ(lines_of(dir.path() / "ZT-622-4711-SOS-0.log").at(3), "time ?");

    // A bad checksum: cleared, 13, no report.
    std::vector<uint8_t> bad = sos_record(1700000000u, 0x1000);
    // Flips a bit within the summed part without correcting the checksum.
    bad[200] ^= 1;
    emu_->set_sos(bad);
    const int clears = emu_->sos_clears();
    EXPECT_EQ(13, run<zt622_sos_request>());
    EXPECT_EQ(clears + 1, emu_->sos_clears());

    // A folder that cannot take the report: the record stays for the next request.
    open(28, true, (dir.path() / "missing").string());
    emu_->set_sos(sos_record(1700000000u, 0x1000));
    ASSERT_EQ(0, run<zt622_sos_request>());
    EXPECT_EQ(0, emu_->sos_clears());
    EXPECT_EQ(256u, emu_->sos().size());
}

} // namespace

namespace {

// The "0-10V" sub-channel: the analog output of the last state read, -1 before one and after a
// failure; only the count request is served.
TEST_F(ZT622Driver, AnalogSubChannel) {
    open(21);
    quick_failures();
    const dev_subdriver_t &sub = dev_zt622_driver.channels[1];
    ASSERT_STREQ("0-10V", sub.prefix);
    // 2 is the count request the channel serves; 1, tried further down, is refused with 87.
    uint32_t code = 2;
    int16_t v = 0;
    ASSERT_EQ(0, sub.read(ctx_, nullptr, &code, &v, 0));
    EXPECT_EQ(-1, v);
    // Changing the emulator alone has no effect on the channel: it reads the driver's cached
    // value, which the next state read refreshes.
    emu_->put16(ZT622_BLOCK_STATUS, 133, 640);
    zt622_current_t cur{};
    ASSERT_EQ(0, state(ZT622_BLOCK_STATUS, &cur));
    ASSERT_EQ(0, sub.read(ctx_, nullptr, &code, &v, 0));
    EXPECT_EQ(640, v);
    code = 1;
    EXPECT_EQ(87, sub.read(ctx_, nullptr, &code, &v, 0));
    emu_->corrupt();
    EXPECT_NE(0, state(ZT622_BLOCK_STATUS, &cur));
    code = 2;
    ASSERT_EQ(0, sub.read(ctx_, nullptr, &code, &v, 0));
    EXPECT_EQ(-1, v);
    // Open at a level up to 20, a state read takes the extended status, which holds the value.
    open(16);
    // Opening the channel is what makes a status read at this level fetch the extended status too.
    // A read of the controller block alone leaves the value at -1.
    ASSERT_EQ(0, sub.open(ctx_, nullptr, ""));
    emu_->put16(ZT622_BLOCK_EXT_STATUS, 42, 320);
    ASSERT_EQ(0, state(ZT622_BLOCK_CONTROLLER, &cur));
    ASSERT_EQ(0, sub.read(ctx_, nullptr, &code, &v, 0));
    EXPECT_EQ(-1, v) << "no status block asked";
    ASSERT_EQ(0, state(ZT622_BLOCK_STATUS, &cur));
    ASSERT_EQ(0, sub.read(ctx_, nullptr, &code, &v, 0));
    EXPECT_EQ(320, v);
    ASSERT_EQ(0, sub.close(ctx_, nullptr));
}

// The whole frame a "K480-" channel hands out; the first failing read's result otherwise.
int k480_frame_of(void *ctx, zt622_k480_sub_t *sub, std::vector<uint8_t> *frame) {
    return k480_frame_read(dev_zt622_driver.channels[0], ctx, sub, frame);
}

// The "K480-" sub-channels: the external sensors 1 and 2 of the last state read as the frames
// of their K480 kinds; an open channel makes every state read take the sensors block; no frame
// before a state read, for an empty entry, or after a failed exchange.
TEST_F(ZT622Driver, K480SubChannels) {
    open(21);
    quick_failures();
    const dev_subdriver_t &row = dev_zt622_driver.channels[0];
    ASSERT_STREQ("K480-", row.prefix);
    zt622_k480_sub_t one{}, two{}, bad{};
    // Only the exact texts "1" and "2" name a sensor; an empty text, other digits and longer
    // numbers are refused with 67.
    for (const char *text : {"0", "3", "12", "x", ""}) EXPECT_EQ(67, row.attach(ctx_, &bad, text)) << text;
    ASSERT_EQ(0, row.attach(ctx_, &one, "1"));
    ASSERT_EQ(0, row.attach(ctx_, &two, "2"));
    std::vector<uint8_t> frame;
    EXPECT_EQ(1460, k480_frame_of(ctx_, &one, &frame)) << "no state read yet";
    // A count of 2 is refused by this channel with 87; it does not serve the request that the
    // "0-10V" channel answers.
    uint32_t many = 2;
    uint8_t b[2];
    EXPECT_EQ(87, row.read(ctx_, &one, &many, b, 0));

    // Opened, the channel adds the sensors block to a state read that did not ask for it.
    ASSERT_EQ(0, row.open(ctx_, &two, "2"));
    // n counts from 0, so entry 1 is the sensor behind channel "2". An entry is the kind byte and
    // four big-endian words at offsets 1, 3, 5 and 7.
    auto put_entry = [&](int n, uint8_t kind, uint16_t v1, uint16_t v2, uint16_t v3, uint16_t v4) {
        const uint32_t at = uint32_t(ZT622_SENSOR_WIRE * n);
        emu_->put8(ZT622_BLOCK_SENSORS, at, kind);
        emu_->put16(ZT622_BLOCK_SENSORS, at + 1, v1);
        emu_->put16(ZT622_BLOCK_SENSORS, at + 3, v2);
        emu_->put16(ZT622_BLOCK_SENSORS, at + 5, v3);
        emu_->put16(ZT622_BLOCK_SENSORS, at + 7, v4);
    };
    struct entry_case {
        uint8_t kind;
        uint16_t values[4];
        k480_data_t want;
    };
    // Starts from a zeroed record, sets the kind and lets fill write the member that belongs to
    // it.
    auto reading = [](uint32_t kind, auto fill) {
        k480_data_t r{};
        r.kind = kind;
        fill(r);
        return r;
    };
    // For kinds 1, 18, 5 and 8 the flags are spread high bit first: 0x5 gives 1, 0, 1 and 0x1
    // gives 0, 0, 1. For kind 4 the 0xA sets none. Kinds 11 and 17 keep the word, cut to its low
    // eight bits: 0x1F3 becomes 0xF3. Kind 99 has no K480 match but still gives a frame, of the
    // unknown kind.
    const entry_case cases[] = {
        {1, {0x1234, 0x5, 655, 0xFF38},
         reading(6, [](k480_data_t &r) { r.k6 = {0x1234, 1, 0, 1, 655, -200}; })},
        {18, {0x0042, 0x2, 500, 2150},
         reading(24, [](k480_data_t &r) { r.k24 = {0x0042, 0, 1, 0, 500, 2150}; })},
        {4, {0x0101, 0xA, 1013, 0},
         reading(11, [](k480_data_t &r) { r.k11 = {0x0101, 0, 0, 0, 0, 1013}; })},
        {5, {0x0202, 0x1, 270, 35},
         reading(12, [](k480_data_t &r) { r.k12 = {0x0202, 0, 0, 1, 270, 35}; })},
        {8, {0x0303, 0x9, 2, 456},
         reading(20, [](k480_data_t &r) { r.k20 = {0x0303, 1, 0, 0, 1, 2, 456}; })},
        {11, {0x0404, 0x1F3, 120, 0xFFF6},
         reading(16, [](k480_data_t &r) { r.k16 = {0x0404, 0xF3, 120, -10}; })},
        {17, {0x0505, 0x3, 7, 8},
         reading(17, [](k480_data_t &r) { r.k17 = {0x0505, 0x03, 7, 8}; })},
        {99, {1, 2, 3, 4}, reading(K480_KIND_UNKNOWN, [](k480_data_t &) {})},
    };
    for (const entry_case &c : cases) {
        SCOPED_TRACE(int(c.kind));
        put_entry(1, c.kind, c.values[0], c.values[1], c.values[2], c.values[3]);
        emu_->clear_requests();
        zt622_current_t cur{};
        ASSERT_EQ(0, state(ZT622_BLOCK_STATUS, &cur));
        ASSERT_FALSE(emu_->requests().empty());
        // The first data byte of a state request is the block mask. Status alone was asked for, so
        // the sensors bit was added by the open channel.
        EXPECT_NE(0, emu_->requests().back().data[0] & ZT622_BLOCK_SENSORS);
        uint8_t want[K480_FRAME_MAX];
        // The expected frame is encoded from the record written out in the table and compared with
        // the channel's frame byte for byte.
        const size_t n = k480_data_to_frame(&c.want, want);
        ASSERT_EQ(0, k480_frame_of(ctx_, &two, &frame));
        EXPECT_EQ(std::vector<uint8_t>(want, want + n), frame);
        k480_data_t back{};
        zt622_sensor_to_k480(ctx()->ext_entries[1], &back);
        EXPECT_EQ(c.want.kind, back.kind);
    }
    // Sensor 1 has no entry (kind 0): no frame.
    EXPECT_EQ(1460, k480_frame_of(ctx_, &one, &frame));
    // Closed, the channel no longer adds the block; a failed exchange drops the entries.
    ASSERT_EQ(0, row.close(ctx_, &two));
    emu_->clear_requests();
    zt622_current_t cur{};
    ASSERT_EQ(0, state(ZT622_BLOCK_STATUS, &cur));
    EXPECT_EQ(0, emu_->requests().back().data[0] & ZT622_BLOCK_SENSORS);
    ASSERT_EQ(0, state(ZT622_BLOCK_STATUS | ZT622_BLOCK_SENSORS, &cur));
    // Closing just stops the block from being added. When the caller asks for the sensors itself,
    // the closed channel still has a frame to hand out.
    ASSERT_EQ(0, k480_frame_of(ctx_, &two, &frame));
    emu_->corrupt();
    EXPECT_NE(0, state(ZT622_BLOCK_STATUS, &cur));
    EXPECT_EQ(1460, k480_frame_of(ctx_, &two, &frame));
}

} // namespace

namespace {

TEST_F(ZT622Driver, WateringSections) {
    // 27 is the last level without watering sections: the request answers 120 there and works from
    // 28.
    open(27);
    zt622_sections_t sections{};
    EXPECT_EQ(120, run<zt622_sections_request>(&sections));
    open(28);
    // Six bytes per section. 0x8123 has the top bit for valid and 0x0123 as the area, followed by
    // 5 and 6. The second section's 0x4010 has the next bit for the flag, the area 0x0010, and
    // then 0x0100 = 256. The other two sections stay 0.
    const uint8_t groups[24] = {0x81, 0x23, 0, 5, 0, 6, 0x40, 0x10, 1, 0, 0, 0};
    for (uint32_t i = 0; i < sizeof groups; ++i) emu_->set_image_byte(2, 540 + i, groups[i]);
    ASSERT_EQ(0, run<zt622_sections_request>(&sections));
    // The image is big-endian, while the decoded records are little-endian with the two bits
    // widened to 32-bit fields.
    EXPECT_EQ(1u, vqx::get_le32(sections.records[0]));      // valid
    EXPECT_EQ(0u, vqx::get_le32(sections.records[0] + 4));  // flag
    EXPECT_EQ(0x0123, vqx::get_le16(sections.records[0] + 8)); // area
    EXPECT_EQ(5, vqx::get_le16(sections.records[0] + 10));
    EXPECT_EQ(6, vqx::get_le16(sections.records[0] + 12));
    EXPECT_EQ(0u, vqx::get_le32(sections.records[1]));
    EXPECT_EQ(1u, vqx::get_le32(sections.records[1] + 4));
    EXPECT_EQ(0x0010, vqx::get_le16(sections.records[1] + 8));
    EXPECT_EQ(256, vqx::get_le16(sections.records[1] + 10));
    EXPECT_TRUE(ctx()->config540_valid);
}

} // namespace

namespace {

using firmware_keys = vqx_test::zt622_firmware_keys;
using vqx_test::zt622_main_image;
using vqx_test::zt622_module_image;

int upload(void *ctx, uint32_t code, const std::vector<uint8_t> &image, const std::string &keys,
           std::vector<int> *progress = nullptr) {
    // The record points into image and keys instead of holding copies, so both must outlive the
    // call; they belong to the caller, and they do.
    ztmod_firmware_t fw{image.data(), uint32_t(image.size()), keys.c_str()};
    dev_driver_request_t r{};
    r.code = code;
    r.param1 = &fw;
    r.size1 = sizeof fw;
    r.user = progress;
    // A lambda that converts to a plain function pointer cannot capture, so the vector travels
    // through user. A null one drops the progress values.
    r.callback = [](void *user, int, int value, int, int) {
        if (user != nullptr) static_cast<std::vector<int> *>(user)->push_back(value);
        return 0;
    };
    return dev_zt622_driver.call(ctx, &r);
}

TEST_F(ZT622Driver, FirmwareMainAndModuleImages) {
    firmware_keys k;
    const std::string keys = k.dir.string();
    open(28);
    emu_->set_module(false, 1, 2, 3, 4); // an FD module; no IO module
    zt622_identity_t id{};
    ASSERT_EQ(0, run<zt622_identify_request>(&id));

    // The main image: prepare, chunks of 1024 bytes from 0x4000, the finish frame.
    const std::vector<uint8_t> image = zt622_main_image(k, 2048 + 64, 2048 + 64);
    std::vector<int> progress;
    ASSERT_EQ(0, upload(ctx_, ZT622_REQ_FIRMWARE, image, keys, &progress));
    auto frames = emu_->firmware_frames();
    // 2112 bytes make chunks of 1024, 1024 and 64: three frames between the prepare and the finish
    // frame.
    ASSERT_EQ(frames.size(), 1u + 3u + 1u);
    EXPECT_EQ(frames[0], std::vector<uint8_t>{0});
    EXPECT_EQ(frames[1][0], 2);
    // The second chunk's address, one chunk above the start at 0x4000. The address lies at byte 17
    // of the frame, the chunk's length at 21 and its data from 23.
    EXPECT_EQ(vqx::get_be32(&frames[2][17]), 0x4000u + 1024);
    EXPECT_EQ(vqx::get_be16(&frames[3][21]), 64);
    EXPECT_EQ(0, std::memcmp(&frames[3][23], &image[2048], 64)) << "sent as stored";
    EXPECT_EQ(frames[4].size(), 93u);
    EXPECT_EQ(frames[4][0], 3);
    EXPECT_EQ(progress.back(), 100);

    // Refused before anything is sent.
    struct refusal {
        const char *what;
        // The lambda is called at once: it flips one bit in a copy, leaving image intact for the
        // last part of the test.
        std::vector<uint8_t> image;
        int result;
    } refusals[] = {
        {"main image cut short", zt622_main_image(k, 1024, 2048), 1006},
        {"CRC", [&] { auto i = image; i[1500] ^= 1; return i; }(), 1006},
        {"module check value", zt622_module_image(k, false, 512, 512, false), 1006},
        {"module above its maximum", zt622_module_image(k, false, 512, 229377), 1006},
        {"absent IO module", zt622_module_image(k, true, 512, 512), 0x20000007},
    };
    for (const auto &r : refusals) {
        SCOPED_TRACE(r.what);
        const size_t before = emu_->firmware_frames().size();
        EXPECT_EQ(r.result, upload(ctx_, ZT622_REQ_FIRMWARE, r.image, keys));
        EXPECT_EQ(before, emu_->firmware_frames().size());
        // Identifies again, so that the next refusal does not depend on what the failed upload
        // left behind.
        ASSERT_EQ(0, run<zt622_identify_request>(&id));
    }

    // A missing key file: 50 before anything is sent.
    std::filesystem::remove(k.dir / ZT622_KEY_FINISH);
    const size_t before = emu_->firmware_frames().size();
    EXPECT_EQ(50, upload(ctx_, ZT622_REQ_FIRMWARE, image, keys));
    EXPECT_EQ(before, emu_->firmware_frames().size());
}

TEST_F(ZT622Driver, FirmwareModuleStatusPolling) {
    firmware_keys k;
    const std::string keys = k.dir.string();
    open(21);
    emu_->set_module(false, 1, 2, 3, 4);
    zt622_identity_t id{};
    ASSERT_EQ(0, run<zt622_identify_request>(&id));
    const std::vector<uint8_t> image = zt622_module_image(k, false, 1024, 1000);
    // The controller's answers to the status polls, in order, each a status and a percentage. The
    // status 0x104 in the middle does not end the polling.
    emu_->script_status({{0, 20}, {0x104, 0}, {0, 80}});
    std::vector<int> progress;
    ASSERT_EQ(0, upload(ctx_, ZT622_REQ_FIRMWARE, image, keys, &progress));
    const auto frames = emu_->firmware_frames();
    ASSERT_GE(frames.size(), 4u);
    EXPECT_EQ(frames[1][0], 7);
    // The finish frame is 8 followed by the length: 1000 is 0x03E8.
    const std::vector<uint8_t> finish = {8, 0x03, 0xE8};
    EXPECT_EQ(frames[2], finish) << "the length in 16 bits below level 25";
    // The statuses 20 and 80 appear as 60 and 90, that is 50 plus half the percentage. A 100 also
    // turns up between them, so the first 100 does not mean that the upload has ended.
    EXPECT_EQ(std::vector<int>(progress.end() - 4, progress.end()), (std::vector<int>{60, 100, 90, 100}));

    // Each status ends the upload with a result of its own, so a caller can tell the reasons
    // apart.
    const struct {
        std::pair<int, int> status;
        int result;
    } failures[] = {{{1, 0}, 13}, {{3, 0}, 1460}, {{7, 0}, 1117}, {{0x103, 0}, 1006}};
    for (const auto &f : failures) {
        SCOPED_TRACE(f.result);
        ASSERT_EQ(0, run<zt622_identify_request>(&id));
        emu_->script_status({f.status});
        EXPECT_EQ(f.result, upload(ctx_, ZT622_REQ_FIRMWARE, image, keys));
    }
}

TEST_F(ZT622Driver, FirmwareBroadcast) {
    firmware_keys k;
    const std::string keys = k.dir.string();
    open(28);
    zt622_identity_t id{};
    ASSERT_EQ(0, run<zt622_identify_request>(&id));
    // 1024 bytes fit one chunk, so the broadcast takes three frames: prepare, chunk and finish.
    const std::vector<uint8_t> image = zt622_main_image(k, 1024, 1024);
    emu_->clear_requests();
    const uint64_t t0 = sys_tick_ms();
    ASSERT_EQ(0, upload(ctx_, ZT622_REQ_FIRMWARE_ALL, image, keys));
    // Nothing answers a broadcast: the frames are there once the emulator took them.
    ASSERT_TRUE(vqx_test::wait_until([&] { return emu_->firmware_frames().size() == 3u; }));
    // Each broadcast frame is followed by its 200 ms pause (the fake clock's).
    EXPECT_GE(sys_tick_ms() - t0, 3u * 200u);
    const auto raw = emu_->slave().requests();
    ASSERT_FALSE(raw.empty());
    // Byte 6 of a raw Modbus TCP or UDP frame is the unit, after the transaction, protocol and
    // length words. Unit 0 addresses all controllers, and none of them answers.
    EXPECT_EQ(0, uint8_t(raw.back()[6])) << "unit 0";
}

} // namespace
