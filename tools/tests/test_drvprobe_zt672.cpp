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
#include "instrument_emu.h"
#include "modbus_instruments/zt672.h"
#include "modbus_slave.h"
#include "vqx_test.h"

extern const drvprobe_row_t drvprobe_row_zt672;

namespace {

int p672_parse(std::vector<std::string> words, drvprobe_request_t *r, std::string *error) {
    std::vector<char *> argv;
    for (std::string &w : words)
        argv.push_back(w.data());
    r->path = "inet:tcp/127.0.0.1/502";
    return drvprobe_row_zt672.parse(static_cast<int>(argv.size()), argv.data(), r, error);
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

TEST(DrvprobeZt672, SetWritesTheNamedSettingsAndKeepsTheOthers) {
    comm_device_library_init();
    comm_register_standard_transports();
    sys_fake_clock_install(10000, 1797589800u, 0);
    vqx_test::temp_dir keys("zt672keys");
    {
        const std::string file = keys.path().string() + "/" + ZT672_KEY_FILE;
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        const uint8_t constant[ZT672_KEY_SIZE] = {1, 2, 3, 4, 5, 6};
        ASSERT_EQ(::write(fd, constant, sizeof constant), ssize_t{sizeof constant});
        ::close(fd);
    }
    const instrument_emu::instrument *inst = instrument_emu::find("ZT672");
    ASSERT_NE(inst, nullptr);
    vqx_test::modbus_slave slave(inst->unit);
    inst->load(slave);
    ASSERT_EQ(0, slave.start_tcp()) << slave.error();
    std::map<int, uint16_t> before;
    for (int a = 100; a <= 148; ++a)
        before[a] = slave.holding(a);
    for (int a = 200; a <= 203; ++a)
        before[a] = slave.holding(a);

    const std::string path = "inet:tcp/127.0.0.1/" + std::to_string(slave.port());
    drvprobe_request_t request;
    std::string error;
    ASSERT_EQ(p672_parse({"unit=8", "password=secret", "keys=" + keys.path().string(), "set", "value2=9",
                          "text3=HALL B"},
                         &request, &error),
              0)
        << error;
    comm_device_t dev{};
    comm_device_init(&dev);
    ASSERT_EQ(0, comm_device_create(&dev, path.c_str()));
    ASSERT_EQ(0, comm_device_open(&dev, path.c_str(), 0));
    void *ctx = nullptr;
    ASSERT_EQ(0, driver_object_create(&ctx, &dev_zt672_driver));
    const dev_driver_open_t o{&dev, path.c_str(), request.open_param};
    ASSERT_EQ(0, dev_zt672_driver.open(ctx, &o));
    ASSERT_EQ(0, drvprobe_row_zt672.prepare(ctx, &request));
    dev_driver_request_t r{};
    r.code = request.code;
    r.param1 = request.param1;
    r.param2 = request.param2;
    EXPECT_EQ(dev_zt672_driver.call(ctx, &r), 0);
    driver_object_destroy(&ctx, &dev_zt672_driver);
    comm_device_destroy(&dev);

    // Value 2 is the low byte of register 109, text 3 two characters a register from 141.
    std::map<int, uint16_t> want = before;
    want[109] = 9;
    const uint16_t hall[8] = {0x4841, 0x4C4C, 0x2042, 0, 0, 0, 0, 0};
    for (int i = 0; i < 8; ++i)
        want[141 + i] = hall[i];
    for (const auto &[a, v] : want)
        EXPECT_EQ(slave.holding(a), v) << "register " << a;
    // The authorisation went first: the digest in 904..911 and the unlock of register 5.
    EXPECT_EQ(slave.holding(5), 5);
    slave.stop();
    sys_fake_clock_remove();
    comm_device_library_cleanup();
}

} // namespace
