// drvprobe's ZT418 row against the regulator emulator on loopback TCP: the block writes read
// their block first and change only the register the words name.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ahex/zt418.h"
#include "ahex_emu.h"
#include "common/comm/comm.h"
#include "common/sys/time.h"
#include "drvprobe.h"

// The row's parse and prepare are used from here; the driver itself comes from the ZT418 header.
extern const drvprobe_row_t drvprobe_row_zt418;

namespace {

// One emulator and one open device serve all the runs of a test, so register changes add up from
// run to run.
class DrvprobeZt418 : public ::testing::Test {
  protected:
    void SetUp() override {
        sys_fake_clock_install(1000000, 1700000000, 0);
        ASSERT_EQ(0, comm_device_library_init());
        ASSERT_EQ(0, comm_register_standard_transports());
        // The regulator is chosen before the server starts, and the port read after it, when it is
        // known.
        emu_.use_regulator();
        ASSERT_TRUE(emu_.start_tcp());
        path_ = "inet:tcp/127.0.0.1/" + std::to_string(emu_.port());
        comm_device_init(&dev_);
        ASSERT_EQ(0, comm_device_create(&dev_, path_.c_str()));
        ASSERT_EQ(0, comm_device_open(&dev_, nullptr, 0));
    }
    void TearDown() override {
        // The client side closes before the emulator stops, and the library is cleaned up once no
        // device uses it.
        comm_device_destroy(&dev_);
        emu_.stop();
        comm_device_library_cleanup();
        sys_fake_clock_remove();
    }
    // Parses the words, opens the driver, runs the prepare hook and the request as the tool
    // does; the first code that is not 0, or 0.
    int run(std::vector<std::string> words, std::string *error) {
        std::vector<char *> argv;
        for (std::string &w : words) argv.push_back(w.data());
        drvprobe_request_t request;
        request.path = path_.c_str();
        int r = drvprobe_row_zt418.parse(int(argv.size()), argv.data(), &request, error);
        // Refused words return here, before a driver exists, which is what the test of wrong words
        // relies on.
        if (r != 0) return r;
        void *ctx = nullptr;
        if ((r = driver_object_create(&ctx, &dev_zt418_driver)) != 0) return r;
        dev_driver_open_t args{&dev_, path_.c_str(), nullptr};
        r = dev_zt418_driver.open(ctx, &args);
        // For block writes this is where the current block can be read, so the call that follows
        // writes back the other registers unchanged.
        if (r == 0) r = drvprobe_row_zt418.prepare(ctx, &request);
        if (r == 0) {
            dev_driver_request_t call = drvprobe_call_record(request);
            r = dev_zt418_driver.call(ctx, &call);
        }
        // Runs after a failure as well, so the next run starts with a new driver object on the
        // same device.
        dev_zt418_driver.close(ctx);
        driver_object_destroy(&ctx, &dev_zt418_driver);
        return r;
    }
    // A copy taken inside the emulator's callback, so the caller compares two fixed snapshots and
    // not a map that is still in use.
    std::map<unsigned, int64_t> registers() {
        std::map<unsigned, int64_t> copy;
        emu_.with_regulator([&](ahex_emu::emu_regulator &r) { copy = r.registers; });
        return copy;
    }

    ahex_emu::emu_server emu_;
    comm_device_t dev_{};
    std::string path_;
};

TEST_F(DrvprobeZt418, BlockWritesChangeOnlyTheNamedRegister) {
    struct row {
        std::vector<std::string> words;
        // The emulator's register number: channel 2 lies 256 above channel 1, so its register 33
        // is 256 + 33 = 289, while register 40 of channel 1 stays 40.
        unsigned reg;
        int64_t value;
    } rows[] = {
        {{"register", "115", "-1000"}, 115, -1000},
        {{"register", "110", "42"}, 110, 42},
        {{"channel-register", "2", "33", "7"}, 256 + 33, 7},
        {{"channel-register", "1", "40", "3"}, 40, 3},
        {{"pid", "1", "6", "12"}, 6, 12},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.words[0] + " " + r.words[1]);
        // Taken anew for every row, because the rows before it have already changed the emulator.
        std::map<unsigned, int64_t> before = registers();
        std::string error;
        ASSERT_EQ(0, run(r.words, &error)) << error;
        std::map<unsigned, int64_t> after = registers();
        EXPECT_EQ(r.value, after[r.reg]);
        // The old snapshot gets the one expected change, then the whole maps must match. For
        // "register 110 42" that means 110 holds 42 and every other register is as before; a
        // neighbour overwritten by the block write would show.
        before[r.reg] = r.value;
        EXPECT_EQ(before, after);
    }
}

// Covers numbers outside the accepted set, missing words and a word that is no number; each must
// give 87 and a text.
TEST_F(DrvprobeZt418, WrongWordsAreRefusedBeforeAnythingIsSent) {
    const std::vector<std::vector<std::string>> rows = {
        {"register", "105", "1"},       {"register", "110"},
        {"channel-register", "3", "33", "1"}, {"channel-register", "1", "38", "1"},
        {"pid", "1", "2", "1"},         {"outputs", "1", "2", "x", "0"},
        {"pressure-set", "70000"},      {"setpoints", "1"},
    };
    for (const auto &words : rows) {
        std::string error;
        EXPECT_EQ(87, run(words, &error)) << words[0];
        EXPECT_FALSE(error.empty()) << words[0];
    }
    // Looked at once after all the rows: a single request received from any of them would fail the
    // test.
    std::vector<std::string> seen;
    emu_.with_regulator([&](ahex_emu::emu_regulator &r) { seen = r.received; });
    EXPECT_TRUE(seen.empty());
}

} // namespace
