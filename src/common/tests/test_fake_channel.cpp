#include "fake_channel.h"

#include <gtest/gtest.h>

#include <string>

#include "common/comm/comm.h"
#include "common/sys/time.h"

namespace {

using vqx_test::fake_channel_script;

class FakeChannelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(0, comm_device_library_init());
        ASSERT_EQ(0, vqx_test::fake_channel_register());
        script_ = fake_channel_script("fake:dev1");
        comm_device_init(&dev_);
        ASSERT_EQ(0, comm_device_create(&dev_, "fake:dev1"));
        ASSERT_EQ(0, comm_device_open(&dev_, nullptr, 0));
    }
    void TearDown() override {
        comm_device_destroy(&dev_);
        comm_device_library_cleanup();
        vqx_test::fake_channel_reset();
    }
    int write(const std::string &bytes, uint32_t *written = nullptr) {
        uint32_t len = uint32_t(bytes.size());
        int r = comm_device_write(&dev_, &len, bytes.data(), 100);
        if (written != nullptr) *written = len;
        return r;
    }
    int read(uint32_t asked, std::string *out, uint32_t timeout_ms = 100) {
        char buf[64] = {};
        uint32_t len = asked;
        int r = comm_device_read(&dev_, &len, buf, timeout_ms);
        out->assign(buf, len);
        return r;
    }

    std::shared_ptr<vqx_test::fake_script> script_;
    comm_device_t dev_;
};

TEST_F(FakeChannelTest, ExchangeFollowsTheScript) {
    script_->expect("\x02REQ").answer("ANSWER", {2, 1}).expect("ACK");
    uint32_t n = 0;
    EXPECT_EQ(0, write("\x02R", &n)); // an expectation may arrive in pieces
    EXPECT_EQ(2u, n);
    EXPECT_EQ(0, write("EQ"));
    std::string got;
    struct {
        uint32_t asked;
        int result;
        const char *bytes;
    } reads[] = {
        {4, 1460, "AN"},  // first piece of 2: a short read
        {1, 0, "S"},      // asking less than the piece leaves the rest
        {8, 1460, "WER"}, // the rest of the answer, not split further
    };
    for (const auto &r : reads) {
        EXPECT_EQ(r.result, read(r.asked, &got));
        EXPECT_EQ(r.bytes, got);
    }
    EXPECT_FALSE(script_->done());
    EXPECT_EQ(0, write("ACK"));
    EXPECT_TRUE(script_->done());
    EXPECT_TRUE(script_->failures().empty()) << script_->report();
    EXPECT_EQ("\x02REQACK", script_->written());
    // Past the end of the script a read times out.
    EXPECT_EQ(1460, read(4, &got));
    EXPECT_EQ("", got);
}

TEST_F(FakeChannelTest, WrongWritesAreRecordedAsFailures) {
    script_->expect("ABC").answer("X");
    uint32_t n = 9;
    EXPECT_EQ(vqx_test::k_fake_mismatch, write("ABD", &n));
    EXPECT_EQ(0u, n);
    EXPECT_EQ(vqx_test::k_fake_mismatch, write("ABCD")); // longer than expected
    ASSERT_EQ(2u, script_->failures().size());
    EXPECT_EQ("write mismatch: expected 41 42 43, got 41 42 44", script_->failures()[0]);
    EXPECT_EQ(0, write("ABC"));
    EXPECT_EQ(vqx_test::k_fake_mismatch, write("Z")); // an answer is due
    std::string got;
    EXPECT_EQ(0, read(1, &got));
    EXPECT_EQ(vqx_test::k_fake_mismatch, write("Z")); // past the end
    EXPECT_EQ(4u, script_->failures().size());
    EXPECT_NE(std::string::npos, script_->report().find("end of the script"));
}

TEST_F(FakeChannelTest, ReadBeforeExpectedWriteIsAFailure) {
    script_->expect("Q");
    std::string got;
    EXPECT_EQ(1460, read(1, &got));
    ASSERT_EQ(1u, script_->failures().size());
}

TEST_F(FakeChannelTest, ErrorSteps) {
    sys_fake_clock_install(0, 1700000000, 0);
    script_->time_out().peer_closed().fail(995).answer("A");
    std::string got;
    EXPECT_EQ(1460, read(4, &got, 750));
    EXPECT_EQ(750u, sys_tick_ms()); // waited on the clock
    EXPECT_EQ(1226, write("x"));
    EXPECT_EQ(995, read(4, &got));
    EXPECT_EQ(0, read(1, &got));
    EXPECT_EQ("A", got);
    // Past the end a read also waits its time-out.
    EXPECT_EQ(1460, read(1, &got, 250));
    EXPECT_EQ(1000u, sys_tick_ms());
    sys_fake_clock_remove();
    EXPECT_TRUE(script_->failures().empty()) << script_->report();
}

TEST_F(FakeChannelTest, AbortStepLastsUntilTheNextOpen) {
    script_->abort().answer("B");
    std::string got;
    EXPECT_EQ(1117, read(1, &got));
    EXPECT_EQ(1117, read(1, &got));
    EXPECT_EQ(1117, write("x"));
    ASSERT_EQ(0, comm_device_close(&dev_));
    ASSERT_EQ(0, comm_device_open(&dev_, "fake:dev1/again", 0));
    EXPECT_EQ(0, read(1, &got));
    EXPECT_EQ("B", got);
    EXPECT_EQ((std::vector<std::string>{"dev1", "dev1/again"}), script_->opened_paths());
    EXPECT_EQ(1, script_->close_count());
}

TEST_F(FakeChannelTest, ControlsAreRecordedAndAnswered) {
    script_->control_answer(102, 0, "\x80\x25");
    char settings[4] = {1, 2, 3, 4};
    EXPECT_EQ(0, comm_device_control(&dev_, 102, 4, settings));
    EXPECT_EQ('\x80', settings[0]);
    EXPECT_EQ('\x25', settings[1]);
    EXPECT_EQ(3, settings[2]);
    uint8_t on = 1;
    EXPECT_EQ(87, comm_device_control(&dev_, 204, 1, &on));
    char path[32];
    EXPECT_EQ(0, comm_device_control(&dev_, COMM_CTL_REMOTE_ADDRESS, sizeof path, path));
    EXPECT_STREQ("fake:dev1", path);
    auto controls = script_->controls();
    ASSERT_EQ(3u, controls.size());
    EXPECT_EQ(102u, controls[0].code);
    EXPECT_EQ(std::string("\x01\x02\x03\x04", 4), controls[0].data);
    EXPECT_EQ(204u, controls[1].code);
    EXPECT_EQ(std::string("\x01"), controls[1].data);
    EXPECT_EQ(3u, controls[2].code);
}

TEST_F(FakeChannelTest, ScriptsAreFoundByPath) {
    EXPECT_EQ(script_, fake_channel_script("fake:dev1"));
    EXPECT_NE(script_, fake_channel_script("fake:dev2"));
    fake_channel_script("fake:dev2")->fail_open(1225);
    comm_device_t other;
    comm_device_init(&other);
    ASSERT_EQ(0, comm_device_create(&other, "fake:dev2"));
    EXPECT_EQ(1225, comm_device_open(&other, nullptr, 0));
    EXPECT_EQ(0, comm_device_open(&other, nullptr, 0)); // once only
    comm_device_destroy(&other);
}

} // namespace
