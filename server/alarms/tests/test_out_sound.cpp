/*
 * Checks the alarm outputs that play a wave file or dial telephone numbers. A test writes the
 * waves it needs into a temporary directory, opens a pool from configuration text, queues a notice
 * and calls step(); by the time step() returns, the outcome hook has filled outcomes_, which the
 * test compares. Outcomes add up from step to step, so a test that counts afresh clears them
 * first. The tests that expect a sound to be played skip themselves where the "null" device cannot
 * be opened.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "alarm_out_fixture.h"
#include "common/sys/error.h"
#include "common/sys/sound.h"
#include "vqx_test.h"

namespace {

using namespace alarm_out_test;

// What the outcome hook was told.
struct alarm_out_outcome {
    int status;
    // The file chosen or the number called; empty when the sound's name was refused.
    std::string what;
    // In seconds: two calls 2 s apart differ by 2.
    int32_t when;
};

// Sound and telephone outputs over a sounds directory of the test.
class AlarmOutSound : public AlarmOut {
  protected:
    void SetUp() override {
        AlarmOut::SetUp();
        sounds_ = dir_.path().string();
    }
    // A PCM wave file of ms milliseconds (8 kHz, mono, 8 bits) in the sounds directory.
    void wave(const std::string &name, uint32_t ms) {
        // 8000 one-byte samples a second make 8 bytes a millisecond: 50 ms give 400 bytes.
        uint32_t data = 8 * ms;
        auto u32 = [](uint32_t v) {
            return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
        };
        // The explicit length 4 keeps the zero bytes, at which a plain literal would end. The
        // fields are PCM, one channel, 8000 samples and 8000 bytes a second, one byte a frame, 8
        // bits: the 16 bytes announced below.
        std::string fmt = std::string("\x01\x00\x01\x00", 4) + u32(8000) + u32(8000) +
                          std::string("\x01\x00\x08\x00", 4);
        // Unsigned 8-bit samples have their middle at 0x80, so the wave is silent.
        std::string body = "WAVEfmt " + u32(16) + fmt + "data" + u32(data) +
                           std::string(data, '\x80');
        std::ofstream((dir_.path() / name).string(), std::ios::binary)
            << "RIFF" << u32(uint32_t(body.size())) << body;
    }
    void open_with_outcomes(const std::string &text, uint32_t run_timeout_ms = 120000) {
        cfg_init(&tree_);
        ASSERT_EQ(cfg_parse_text(&tree_, text.c_str()), 0);
        // Hooks not set below stay null; results go to outcomes_ rather than to the fixture's
        // sink_.
        vqxs_alarm_out_hooks_t h{};
        h.user = this;
        h.outcome = [](void *user, uint32_t, const vqxs_alarm_notice_t *, int32_t when,
                       int status, const char *what) {
            static_cast<AlarmOutSound *>(user)->outcomes_.push_back({status, what, when});
        };
        // A device event's sound file, as its class names it (kind 5).
        h.event_text = [](void *, const vqxs_alarm_notice_t *n, int kind, char *buffer,
                          size_t size) {
            if (n->device_id == 0 || kind != VQXS_ALARM_TEXT_SOUND) return 0x30000025;
            snprintf(buffer, size, "alarm-comm-lost.wav");
            return 0;
        };
        vqxs_alarm_out_options_t o;
        vqxs_alarm_out_options_init(&o);
        // No worker threads, so a test can read outcomes_ after step() without a lock.
        o.threads = 0;
        o.sounds_dir = sounds_.c_str();
        o.run_timeout_ms = run_timeout_ms;
        ASSERT_EQ(vqxs_alarm_out_pool_open(&pool_, &tree_, &h, &o), 0);
    }
    int notify(uint32_t output, const char *key = nullptr, const char *value = nullptr,
               int kind = VQXS_ALARM_NOTICE_TEST) {
        // A test notice carries 0 as its last number, any other kind 21; the alarm is 11 in both.
        auto n = alarm_out_notice(kind, 11, kind == VQXS_ALARM_NOTICE_TEST ? 0 : 21);
        if (key) vqxs_alarm_notice_set_key(&n, key, value);
        return vqxs_alarm_out_notify(pool_, output, &n);
    }
    static bool null_device() {
        sys_wave_t w;
        sys_wave_init(&w);
        bool ok = sys_wave_open(&w, "null") == 0;
        sys_wave_close(&w);
        return ok;
    }
    vqx_test::temp_dir dir_{"vqxs_alarm_sound_"};
    // A member, because the pool's options take a pointer to its characters.
    std::string sounds_;
    std::vector<alarm_out_outcome> outcomes_;
};

TEST_F(AlarmOutSound, PlaysTheChosenFileOnTheNamedDevice) {
    if (!null_device()) GTEST_SKIP() << "the sound system lists no \"null\" device";
    wave("alarm.wav", 50);
    wave("pompa.wav", 20);
    open_with_outcomes("/alarm/out/1\ntype sound\nid 1\nname glosnik\ndevice null\n"
                       "default_sound pompa.wav\n/alarm/out/2\ntype sound\nid 2\n"
                       "device vqx-no-such-device\n");
    const struct {
        uint32_t output;
        const char *own; // the alarm's "sound"
        int status;
        // The status and the file are checked together: a missing file still ends with 0, and only
        // the name shows that "alarm.wav" was played, not the output's own "pompa.wav". Output 2
        // has no default, so it picks "alarm.wav" and tells that name although its device does not
        // open.
        const char *played;
    } cases[] = {
        {1, nullptr, 0, "pompa.wav"},             // the output's default
        {1, "alarm.wav", 0, "alarm.wav"},         // the alarm's own
        {1, "brak.wav", 0, "alarm.wav"},          // a missing file falls back
        {1, "../etc/passwd", 0x30000009, ""},     // never outside the directory
        {1, "sub/a.wav", 0x30000009, ""},
        {1, "a\\b.wav", 0x30000009, ""},
        {2, nullptr, SYS_ERROR_FILE_NOT_FOUND, "alarm.wav"}, // no such device
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.own ? c.own : "default");
        outcomes_.clear();
        ASSERT_EQ(notify(c.output, c.own ? "sound" : nullptr, c.own), 0);
        step();
        // Ends this case's notice, so that nothing of it is left to add to the next case's single
        // outcome.
        vqxs_alarm_out_stop(pool_, c.output, 11, 0);
        ASSERT_EQ(outcomes_.size(), 1u);
        EXPECT_EQ(outcomes_[0].status, c.status);
        EXPECT_EQ(outcomes_[0].what, c.played);
    }
}

// Without the output's default, a device event plays the sound file its class names; an
// alarm of another kind plays "alarm.wav".
TEST_F(AlarmOutSound, ADeviceEventPlaysItsClasssSoundFile) {
    if (!null_device()) GTEST_SKIP() << "the sound system lists no \"null\" device";
    wave("alarm.wav", 20);
    wave("alarm-comm-lost.wav", 20);
    open_with_outcomes("/alarm/out/1\ntype sound\nid 1\ndevice null\n");
    auto n = alarm_out_device_notice(VQXS_ALARM_NOTICE_ON, 11, 21);
    ASSERT_EQ(vqxs_alarm_out_notify(pool_, 1, &n), 0);
    step();
    vqxs_alarm_out_stop(pool_, 1, 11, 0);
    // This notice comes from no device, so the event_text hook refuses it and the common file is
    // left.
    ASSERT_EQ(notify(1), 0);
    step();
    ASSERT_EQ(outcomes_.size(), 2u);
    EXPECT_EQ(outcomes_[0].what, "alarm-comm-lost.wav");
    EXPECT_EQ(outcomes_[0].status, 0);
    EXPECT_EQ(outcomes_[1].what, "alarm.wav");
}

// 3000 ms of sound against a bound of 1000 ms. The time-out is expected without asking
// null_device() first, so the length has to be judged before the device matters.
TEST_F(AlarmOutSound, AFileLongerThanTheBoundIsNotPlayed) {
    wave("alarm.wav", 3000);
    open_with_outcomes("/alarm/out/1\ntype sound\nid 1\ndevice null\n", 1000);
    ASSERT_EQ(notify(1), 0);
    step();
    ASSERT_EQ(outcomes_.size(), 1u);
    EXPECT_EQ(outcomes_[0].status, SYS_ERROR_TIMEOUT);
}

TEST_F(AlarmOutSound, EveryNumberIsCalledTwoSecondsApartAndFailsWithoutALine) {
    open_with_outcomes("/alarm/out/3\ntype phone\nid 3\nname telefon\nmodem linia\n"
                       "default_number \"+48111 222\"\nrepeat 1\n");
    EXPECT_EQ(vqxs_alarm_out_is_supported(pool_, 3), 1);
    ASSERT_EQ(notify(3, nullptr, nullptr, VQXS_ALARM_NOTICE_ON), 0);
    // The next repeat is a minute after the notice, which the 2 s between the calls used.
    EXPECT_EQ(step(), 58000u);
    ASSERT_EQ(outcomes_.size(), 2u);
    for (auto &r : outcomes_)
        EXPECT_EQ(r.status, SYS_E_TAPI);
    EXPECT_EQ(outcomes_[0].what, "+48111");
    EXPECT_EQ(outcomes_[1].what, "222");
    EXPECT_EQ(outcomes_[1].when - outcomes_[0].when, 2);
    // The alarm's own numbers; "repeat" calls again while the alarm stays on.
    outcomes_.clear();
    // The 0 also ends the notice queued with 21. Were its repeat still waiting, "+48111" would
    // turn up among the outcomes once the clock moves.
    vqxs_alarm_out_stop(pool_, 3, 11, 0);
    ASSERT_EQ(notify(3, "number", "999", VQXS_ALARM_NOTICE_ON), 0);
    step();
    sys_fake_clock_advance(60000);
    step();
    // The first call and at least the repeat a minute later.
    ASSERT_GE(outcomes_.size(), 2u);
    for (auto &r : outcomes_) {
        EXPECT_EQ(r.what, "999");
        EXPECT_EQ(r.status, SYS_E_TAPI);
    }
}

} // namespace
