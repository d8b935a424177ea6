// ZT672 against the libmodbus slave on a loopback TCP port: the identity checks, the settings
// write refused without the vendor constant, and the authorisation by challenge and digest
// before the settings are written, the password in no log line; the log ring's order as a table.
#include "modbus_instruments/zt672.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "common/comm/comm.h"
#include "common/log.h"
#include "common/sys/time.h"
#include "modbus/modbus.h"
#include "modbus_slave.h"
#include "vqx_test.h"

namespace {

const uint8_t k_zt672_constant[ZT672_KEY_SIZE] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};

TEST(ZT672Log, RingOrder) {
    std::vector<uint16_t> regs(2 * ZT672_LOG_ENTRIES);
    for (int e = 0; e < ZT672_LOG_ENTRIES; ++e) {
        regs[2 * e] = static_cast<uint16_t>(1000 + e);
        regs[2 * e + 1] = static_cast<uint16_t>(2000 + e);
    }
    const struct {
        uint16_t w;
        int pos;
        uint16_t first, second;
    } cases[] = {{5, 63, 1005, 2005},      {5, 0, 1004, 2004},   {5, 62, 1006, 2006},
                 {0, 0, 1063, 2063},       {63, 63, 1063, 2063}, {64, 0, 0x8000, 0x8000},
                 {700, 63, 0x8000, 0x8000}};
    for (const auto &c : cases) {
        zt672_log_t log{};
        zt672_log_order(c.w, regs.data(), &log);
        EXPECT_EQ(log.first[c.pos], c.first) << c.w << "@" << c.pos;
        EXPECT_EQ(log.second[c.pos], c.second) << c.w << "@" << c.pos;
    }
}

class ZT672 : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        comm_device_library_init();
        comm_register_standard_transports();
    }
    static void TearDownTestSuite() { comm_device_library_cleanup(); }

    void SetUp() override {
        sys_fake_clock_install(10000, 1700000000, 0);
        const char *tmp = std::getenv("TMPDIR");
        keys_ = std::string(tmp != nullptr ? tmp : "/tmp") + "/zt672keysXXXXXX";
        ASSERT_NE(mkdtemp(keys_.data()), nullptr);
        ASSERT_EQ(0, slave_.start_tcp()) << slave_.error();
        slave_.set_device_id("TOVRAN", "ZT-672A", "1.0.0");
        const uint16_t inputs[] = {0x0672, 1, 2, 3, 10};
        for (int i = 0; i < 5; ++i)
            slave_.set_input(i, inputs[i]);
        slave_.set_input(902, 0x1234);
        slave_.set_input(903, 0x5678);
        const std::string path = "inet:tcp/127.0.0.1/" + std::to_string(slave_.port());
        comm_device_init(&dev_);
        ASSERT_EQ(0, comm_device_create(&dev_, path.c_str()));
        ASSERT_EQ(0, driver_object_create(&ctx_, &dev_zt672_driver));
        open_ = {8, "secret", keys_.c_str()};
        const dev_driver_open_t o{&dev_, path.c_str(), &open_};
        ASSERT_EQ(0, dev_zt672_driver.open(ctx_, &o));
        ASSERT_EQ(0, comm_device_open(&dev_, path.c_str(), 0));
    }
    void TearDown() override {
        driver_object_destroy(&ctx_, &dev_zt672_driver);
        comm_device_destroy(&dev_);
        slave_.stop();
        unlink((keys_ + "/" ZT672_KEY_FILE).c_str());
        rmdir(keys_.c_str());
        sys_fake_clock_remove();
    }
    void write_key(mode_t mode) {
        const std::string file = keys_ + "/" ZT672_KEY_FILE;
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, k_zt672_constant, sizeof k_zt672_constant),
                  ssize_t(sizeof k_zt672_constant));
        close(fd);
        chmod(file.c_str(), mode);
    }
    // A request of kind K with its records, as the device class makes it.
    template <class K, class... R> int call(R... records) {
        dev_driver_request_t r = dev_request_make<K>(records...);
        return dev_zt672_driver.call(ctx_, &r);
    }

    vqx_test::modbus_slave slave_{8};
    std::string keys_;
    zt672_open_t open_{};
    comm_device_t dev_;
    void *ctx_ = nullptr;
};

TEST_F(ZT672, IdentityChecks) {
    zt672_identity_t id{};
    ASSERT_EQ(call<zt672_id_request>(&id), 0);
    EXPECT_EQ(id.protocol, 10);
    slave_.set_input(4, 11);
    EXPECT_EQ(call<zt672_id_request>(&id), 13);
    slave_.set_input(4, 10);
    slave_.set_input(0, 0x0671);
    EXPECT_EQ(call<zt672_id_request>(&id), 13);
    slave_.set_device_id("TOVRAN", "ZT-672", "1.0.0");
    EXPECT_EQ(call<zt672_id_request>(&id), 0x20000007);
}

// A record of another size than the request's is refused with 87 before the instrument is asked.
TEST_F(ZT672, RequestsOfAnotherSizeAreRefusedUnsent) {
    write_key(0600);
    zt672_answer_t answer{};
    const struct {
        const char *what;
        uint32_t code;
        bool in;
        uint32_t size;
    } cases[] = {
        {"identity as large as the status", ZT672_GET_ID, false, sizeof(zt672_answer_t)},
        {"settings one byte short", ZT672_SET_CONFIG, true, sizeof(zt672_config_t) - 1},
        {"settings without their record", ZT672_SET_CONFIG, true, 0},
        {"status as the identity", ZT672_GET_STATUS, false, sizeof(zt672_identity_t)},
        {"settings read one byte long", ZT672_GET_CONFIG, false, sizeof(zt672_config_t) + 1},
    };
    for (const auto &c : cases) {
        slave_.clear_requests();
        dev_driver_request_t r{};
        r.code = c.code;
        (c.in ? r.param1 : r.param2) = c.size != 0 ? &answer : nullptr;
        (c.in ? r.size1 : r.size2) = c.size;
        EXPECT_EQ(dev_zt672_driver.call(ctx_, &r), 87) << c.what;
        EXPECT_TRUE(slave_.requests().empty()) << c.what;
    }
}

TEST_F(ZT672, SettingsNeedTheVendorConstant) {
    for (mode_t mode : {mode_t(0), mode_t(0644)}) {
        if (mode != 0) write_key(mode); // a constant others may read is refused too
        slave_.clear_requests();
        zt672_set_config_t cfg{};
        EXPECT_EQ(call<zt672_config_write_request>(&cfg), 5) << mode;
        EXPECT_TRUE(slave_.requests().empty()) << mode;
    }
}

TEST_F(ZT672, AuthorisationByChallengeThenTheSettings) {
    write_key(0600);
    // The instrument is closed: the first write of register 5 is refused.
    slave_.script_exception(4, 1);
    zt672_set_config_t cfg{};
    cfg.value1 = 7;
    std::memcpy(cfg.text1, "ROOM 12", 7);
    cfg.flags[0] = 1;
    cfg.flags[2] = 1;
    std::memcpy(cfg.text3, "AB", 2);
    cfg.low200_203[3] = 9;
    ASSERT_EQ(call<zt672_config_write_request>(&cfg), 0);
    uint8_t digest[16];
    zt672_auth_digest(k_zt672_constant, "secret", 0x12345678, digest);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(slave_.holding(904 + i), (digest[2 * i] << 8) | digest[2 * i + 1]) << i;
    EXPECT_EQ(slave_.holding(5), 5);
    EXPECT_EQ(slave_.holding(100), 7);
    EXPECT_EQ(slave_.holding(101), ('R' << 8) | 'O');
    EXPECT_EQ(slave_.holding(104), ('2' << 8));
    EXPECT_EQ(slave_.holding(110), 2); // the first flag alone decides
    EXPECT_EQ(slave_.holding(141), ('A' << 8) | 'B');
    EXPECT_EQ(slave_.holding(203), 9);
    // Read back.
    zt672_config_t back{};
    ASSERT_EQ(call<zt672_config_read_request>(&back), 0);
    EXPECT_EQ(back.value1, 7u);
    EXPECT_EQ(std::string(back.text1, 7), "ROOM 12");
    EXPECT_EQ(back.flags[0], 1);
}

// Every debug category on, into a log file of the test: the identification, the authorisation
// and the settings write leave their lines there, and the password none.
TEST_F(ZT672, ThePasswordIsInNoLogLine) {
    write_key(0600);
    vqx_test::temp_dir dir("zt672-log");
    const std::string log_path = (dir.path() / "zt672.log").string();
    sys_log_t log;
    sys_log_init(&log);
    ASSERT_EQ(0, sys_log_open(&log, log_path.c_str(), nullptr));
    sys_log_set_level(&log, SYS_LOG_DEBUG);
    sys_log_set_default_first(&log);
    ASSERT_TRUE(sys_debug_trace_alloc());
    sys_debug_trace_set_all(1);
    zt672_identity_t id{};
    EXPECT_EQ(call<zt672_id_request>(&id), 0);
    slave_.script_exception(4, 1); // closed: the first write of register 5 is refused
    zt672_set_config_t cfg{};
    cfg.value1 = 3;
    EXPECT_EQ(call<zt672_config_write_request>(&cfg), 0);
    sys_debug_trace_free();
    sys_log_set_default_first(nullptr);
    sys_log_close(&log);
    std::ifstream in(log_path);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("zt672"), std::string::npos) << text;
    EXPECT_EQ(text.find("secret"), std::string::npos) << text;
}

} // namespace
