// Memmert through the shim of its library: the library's presence, the 9 s cache, RemoteState
// 2 (no reading, writing allowed), the refusal message kept for an hour, recreation after a
// failed read, and the set point's text.
#include "memmert/memmert.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <locale.h>

#include <cstring>
#include <string>

#include "common/sys/sync.h"
#include "common/sys/time.h"
#include "memmert_shim_client.h"

namespace {

using vqx_test::memmert_shim;

// Each test starts with a stopped clock, a shim that allows reading and writing, and an opened
// context for which no device has been created yet. The driver and shim_ are given the same
// library file, so values set through shim_ are what the driver reads, and the shim's log shows
// the calls the driver made.
class MemmertTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The clock is replaced before the context exists, so the age of the cache and of the
        // status message moves only by sys_fake_clock_advance.
        sys_fake_clock_install(100000, 1797577689, 0);
        memmert_set_library(vqx_test::peer_program("libmemmert.so"));
        ASSERT_TRUE(shim_.ok()) << dlerror();
        shim_.reset();
        // 3 sets both bits, so reading and writing are allowed; 2 leaves only writing and 1 only
        // reading.
        shim_.value("RemoteState", "3");
        shim_.value("TSet", "37.45");
        shim_.value("T1Real", "-5.04");
        ASSERT_EQ(driver_object_create(&ctx_, &dev_memmert_driver), 0);
        memmert_param_t p{};
        snprintf(p.path, sizeof p.path, "inet:10.0.0.7");
        p.user = "operator";
        p.password = "s3cret";
        dev_driver_open_t o{nullptr, "", &p};
        ASSERT_EQ(dev_memmert_driver.open(ctx_, &o), 0);
    }
    void TearDown() override {
        // TearDown also runs after a failed ASSERT in SetUp, when ctx_ can still be null.
        if (ctx_ != nullptr) driver_object_destroy(&ctx_, &dev_memmert_driver);
        memmert_set_library(nullptr);
        sys_fake_clock_remove();
    }
    int read(memmert_values_t *v) {
        dev_driver_request_t r = dev_request_make<memmert_read_request>(v);
        return dev_memmert_driver.call(ctx_, &r);
    }
    int write(int32_t value, uint32_t selector = 1) {
        memmert_set_t s{value, selector};
        dev_driver_request_t r = dev_request_make<memmert_set_request>(&s);
        return dev_memmert_driver.call(ctx_, &r);
    }
    size_t calls(const char *what) {
        const std::string log = shim_.log();
        size_t n = 0;
        for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) ++n;
        return n;
    }
    memmert_shim shim_{vqx_test::peer_program("libmemmert.so")};
    void *ctx_ = nullptr;
};

TEST_F(MemmertTest, ReadsWithinNineSecondsFromTheCache) {
    // Opening does not create the device; the first read does, so a write before it is refused.
    EXPECT_EQ(write(375), int(MEMMERT_E_NOT_CREATED));
    memmert_values_t v{};
    ASSERT_EQ(read(&v), 0);
    EXPECT_EQ(v.set_point, 375); // 37.45 rounded half away from zero
    EXPECT_EQ(v.measured, -50);
    EXPECT_EQ(v.set_point_invalid + v.measured_invalid, 0);
    EXPECT_NE(std::string(shim_.log()).find("CreateDevice(10.0.0.7,operator,s3cret)"), std::string::npos);
    // At exactly 9 s the cached answer still holds; one more second makes the driver ask again.
    // RemoteState is queried once per real read, so its count tells the two apart.
    sys_fake_clock_advance(9000);
    ASSERT_EQ(read(&v), 0);
    EXPECT_EQ(calls("GetValue(RemoteState)"), 1u);
    sys_fake_clock_advance(1000);
    ASSERT_EQ(read(&v), 0);
    EXPECT_EQ(calls("GetValue(RemoteState)"), 2u);
    // The set point's text, and a failed read that recreates the device next time.
    struct Case {
        // The case -5 guards the sign: -5 / 10 is 0 in integer division, which would lose the
        // minus of -0.5.
        int32_t value;
        const char *text;
    } cases[] = {{375, "SetValue(TSet,37.5)"}, {-5, "SetValue(TSet,-0.5)"}, {-123, "SetValue(TSet,-12.3)"}};
    for (const Case &c : cases) {
        EXPECT_EQ(write(c.value), 0);
        EXPECT_NE(std::string(shim_.log()).find(c.text), std::string::npos) << c.text;
    }
    EXPECT_EQ(write(375, 2), 87);
    // A null value makes the query for this key fail. The clock has not moved since the last real
    // read, so 13 here also shows that the cached answer is not used after the writes.
    shim_.value("T1Real", nullptr);
    EXPECT_EQ(read(&v), 13);
    shim_.value("T1Real", "20.0");
    ASSERT_EQ(read(&v), 0);
    EXPECT_EQ(calls("CreateDevice"), 2u);
}

// The library's texts are read on the engine's threads, whose locale writes a decimal comma.
// A record that is not the request's is 87 before the appliance's library is asked anything.
TEST_F(MemmertTest, RefusesRecordsOfOtherSizes) {
    memmert_set_t set{200, 1};
    memmert_values_t v{};
    dev_driver_request_t no_set = dev_request_make<memmert_set_request>(&set);
    no_set.size1 = sizeof set - 1;
    dev_driver_request_t read_short = dev_request_make<memmert_read_request>(&v);
    read_short.size2 = sizeof v - 1;
    dev_driver_request_t read_none = dev_request_make<memmert_read_request>(&v);
    read_none.param2 = nullptr;
    read_none.size2 = 0;
    for (dev_driver_request_t *r : {&no_set, &read_short, &read_none})
        EXPECT_EQ(dev_memmert_driver.call(ctx_, r), 87) << r->code;
    EXPECT_EQ(calls("SetValue"), 0u);
    EXPECT_EQ(calls("GetValue"), 0u);
}

TEST_F(MemmertTest, ValuesKeepTheirDecimalsUnderACommaLocale) {
    // The destructor gives the thread its global locale back on every way out, including the early
    // returns of GTEST_SKIP and ASSERT_EQ, so later tests do not inherit the comma.
    struct thread_locale {
        ~thread_locale() { uselocale(LC_GLOBAL_LOCALE); }
    } restore;
    // With a decimal comma, a parse that follows the locale would stop at the point of 37.45 and
    // give 370 instead of 375.
    if (sys_thread_set_language(1) != 0)
        GTEST_SKIP() << "locale pl_PL.UTF-8 is missing (scripts/install-deps generates it)";
    memmert_values_t v{};
    ASSERT_EQ(read(&v), 0);
    EXPECT_EQ(v.set_point, 375); // 37.45
    EXPECT_EQ(v.measured, -50);  // -5.04
}

TEST_F(MemmertTest, RefusedReadingIsAMessageForAnHour) {
    shim_.value("RemoteState", "2");
    memmert_values_t v{};
    ASSERT_EQ(read(&v), 0);
    EXPECT_STREQ(v.status, "Access denied: invalid RemoteState read status");
    EXPECT_EQ(v.set_point_invalid, 1);
    EXPECT_EQ(v.measured_invalid, 1);
    EXPECT_EQ(calls("GetValue(TSet)"), 0u);
    EXPECT_EQ(write(200), 0); // writing is still allowed
    EXPECT_EQ(calls("SetValue(TSet,20.0)"), 1u);
    // Reading allowed again: the message stays within the hour, then goes.
    shim_.value("RemoteState", "3");
    sys_fake_clock_advance(3000 * 1000);
    ASSERT_EQ(read(&v), 0);
    EXPECT_STREQ(v.status, "Access denied: invalid RemoteState read status");
    EXPECT_EQ(v.set_point_invalid, 0);
    // 3000 s and 601 s make 3601 s since the refusal, one past the hour; the allowed read in
    // between did not renew the message.
    sys_fake_clock_advance(601 * 1000);
    ASSERT_EQ(read(&v), 0);
    EXPECT_STREQ(v.status, "");
    // Writing refused: the message, and nothing sent.
    shim_.value("RemoteState", "1");
    // 10 s outlasts the cache, so this read fetches the new RemoteState before the write is tried.
    sys_fake_clock_advance(10000);
    ASSERT_EQ(read(&v), 0);
    EXPECT_EQ(write(210), 0);
    EXPECT_EQ(calls("SetValue(TSet,21.0)"), 0u);
    sys_fake_clock_advance(1000);
    ASSERT_EQ(read(&v), 0);
    EXPECT_STREQ(v.status, "Access denied: invalid RemoteState write status");
}

// This is a plain TEST because the fixture's SetUp needs a library that loads. The context is
// destroyed even though its creation failed.
TEST(MemmertLibrary, InitFailsWithoutTheLibrary) {
    memmert_set_library("/nonexistent/libmemmert.so");
    void *ctx = nullptr;
    EXPECT_EQ(driver_object_create(&ctx, &dev_memmert_driver), 126);
    driver_object_destroy(&ctx, &dev_memmert_driver);
    memmert_set_library(nullptr);
}

} // namespace
