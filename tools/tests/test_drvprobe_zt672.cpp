// drvprobe's ZT672 row: the words of a settings write, and the write itself against the ZT672
// emulator, which changes the settings it names and writes back the others as they were.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "common/comm/comm.h"
#include "common/sys/time.h"
#include "drvprobe.h"
#include "drvprobe_words.h"
#include "instrument_emu.h"
#include "modbus_instruments/zt672.h"
#include "modbus_slave.h"
#include "vqx_test.h"

extern const drvprobe_row_t drvprobe_row_zt672;

namespace {

int p672_parse(std::vector<std::string> words, drvprobe_request_t *r, std::string *error) {
    return drvprobe_parse_words(drvprobe_row_zt672, std::move(words), r, error,
                                "inet:tcp/instrument.example");
}

TEST(DrvprobeZt672, SetWordsAreCheckedAgainstTheSettings) {
    const struct {
        std::vector<std::string> words;
        int result;
    } cases[] = {
        {{"set", "value1=7"}, 0},
        {{"unit=8", "password=x", "set", "value3=255", "text1=0123456789abcdef"}, 0},
        {{"set", "text2=" + std::string(32, 'b'), "text3=" + std::string(16, 'c')}, 0},
        {{"set"}, 87},
        {{"set", "value1=256"}, 87},
        {{"set", "value2=-1"}, 87},
        {{"set", "colour=3"}, 87},
        {{"set", "value1"}, 87},
        {{"set", "text1=" + std::string(17, 'a')}, 87},
        {{"set", "text2=" + std::string(33, 'b')}, 87},
        {{"set", "text3=" + std::string(17, 'c')}, 87},
    };
    for (const auto &c : cases) {
        drvprobe_request_t r;
        std::string error;
        const std::string what = c.words.size() > 1 ? c.words.back() : c.words[0];
        ASSERT_EQ(p672_parse(c.words, &r, &error), c.result) << what;
        if (c.result == 0) {
            EXPECT_EQ(r.code, uint32_t{ZT672_SET_CONFIG}) << what;
            EXPECT_NE(r.param1, nullptr) << what;
        } else {
            EXPECT_FALSE(error.empty()) << what;
        }
    }
}

// The emulator's settings before and after one "set" with the given password: the result of
// the write, and the registers it left.
struct p672_run {
    int result;
    std::map<int, uint16_t> before, after;
};

p672_run p672_set(const std::string &password, const std::vector<std::string> &changes) {
    p672_run run{-1, {}, {}};
    vqx_test::temp_dir keys("zt672keys");
    const std::string file = keys.path().string() + "/" + ZT672_KEY_FILE;
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return run;
    const bool written = ::write(fd, instrument_emu::k_zt672_constant, ZT672_KEY_SIZE) ==
                         ssize_t{ZT672_KEY_SIZE};
    ::close(fd);
    const instrument_emu::instrument *inst = instrument_emu::find("ZT672");
    if (!written || inst == nullptr) return run;
    vqx_test::modbus_slave slave(inst->unit);
    inst->load(slave);
    if (slave.start_tcp() != 0) return run;
    auto settings = [&] {
        std::map<int, uint16_t> regs;
        for (int a = 100; a <= 148; ++a)
            regs[a] = slave.holding(a);
        for (int a = 200; a <= 203; ++a)
            regs[a] = slave.holding(a);
        return regs;
    };
    run.before = settings();

    const std::string path = "inet:tcp/127.0.0.1/" + std::to_string(slave.port());
    std::vector<std::string> words = {"unit=8", "password=" + password,
                                      "keys=" + keys.path().string(), "set"};
    words.insert(words.end(), changes.begin(), changes.end());
    drvprobe_request_t request;
    std::string error;
    comm_device_t dev{};
    comm_device_init(&dev);
    void *ctx = nullptr;
    if (p672_parse(words, &request, &error) == 0 &&
        comm_device_create(&dev, path.c_str()) == 0 &&
        comm_device_open(&dev, path.c_str(), 0) == 0 &&
        driver_object_create(&ctx, &dev_zt672_driver) == 0) {
        const dev_driver_open_t o{&dev, path.c_str(), request.open_param};
        run.result = dev_zt672_driver.open(ctx, &o);
        if (run.result == 0) run.result = drvprobe_row_zt672.prepare(ctx, &request);
        if (run.result == 0) {
            dev_driver_request_t r = drvprobe_call_record(request);
            run.result = dev_zt672_driver.call(ctx, &r);
        }
    }
    if (ctx != nullptr) driver_object_destroy(&ctx, &dev_zt672_driver);
    comm_device_destroy(&dev);
    run.after = settings();
    slave.stop();
    return run;
}

TEST(DrvprobeZt672, SetWritesTheNamedSettingsAndKeepsTheOthers) {
    comm_device_library_init();
    comm_register_standard_transports();
    sys_fake_clock_install(10000, 1797589800u, 0);
    const p672_run run = p672_set(instrument_emu::k_zt672_password, {"value2=9", "text3=HALL B"});
    EXPECT_EQ(run.result, 0);
    // Value 2 is the low byte of register 109, text 3 two characters a register from 141.
    std::map<int, uint16_t> want = run.before;
    want[109] = 9;
    const uint16_t hall[8] = {0x4841, 0x4C4C, 0x2042, 0, 0, 0, 0, 0};
    for (int i = 0; i < 8; ++i)
        want[141 + i] = hall[i];
    EXPECT_EQ(run.after, want);

    // With a password the instrument does not take, it stays locked and nothing is written.
    const p672_run refused = p672_set("wrong", {"value2=9"});
    EXPECT_EQ(refused.result, 5);
    EXPECT_EQ(refused.after, refused.before);
    sys_fake_clock_remove();
    comm_device_library_cleanup();
}

} // namespace
