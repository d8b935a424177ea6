// The ZT428 driver against the module emulator on a pty: every request with its firmware gate,
// the clock and its calendar check, the data set and its sub-channel, the log read with its
// progress and the log taken off the module only after the records were stored, short
// answers, retries and the info asked again after a failure.
#include "zt7e/zt428.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/list.h"
#include "db/buffered.h"
#include "k480/k480_frame.h"
#include "zt7e_emu_fixture.h"

namespace {

using zt7e_test::zt652_channel;

std::vector<int> g_progress;
int record_progress(void *, int, int value, int, int) {
    g_progress.push_back(value);
    return 0;
}

class Zt428 : public zt7e_test::emu_fixture<zt7e_emu::zt428_module> {
  protected:
    // An answer the emulator gives is waited for long enough for a loaded machine: one taken
    // for lost would be asked again and counted twice.
    static constexpr uint32_t k_answered_ms = 10000;
    // Where the emulator stays silent the wait is cut short; where it stops short, the driver's
    // own time-out tells the missing bytes.
    static constexpr uint32_t k_silent_ms = 200;
    void *open() {
        const uint32_t address = 0;
        void *c = open_driver(&dev_zt428_driver, &address);
        answer_wait(c, k_answered_ms);
        return c;
    }
    static void answer_wait(void *c, uint32_t ms) {
        static_cast<zt428_ctx_t *>(c)->link.timeout_ms = ms;
    }
    int call(void *c, uint32_t code, void *p1 = nullptr, void *p2 = nullptr,
             vqxdb_text_list_t *texts = nullptr, bool progress = false) {
        dev_driver_request_t q{code, p1, p2, progress ? record_progress : nullptr, nullptr, texts};
        return dev_zt428_driver.call(c, &q);
    }
    void firmware(uint8_t major, uint8_t minor) {
        with([&](zt7e_emu::zt428_module &m) {
            m.major = major;
            m.minor = minor;
        });
    }
    int sent(int command) {
        int n = 0;
        with([&](zt7e_emu::zt428_module &m) { n = m.count[command]; });
        return n;
    }
};

TEST_F(Zt428, RequestsByFirmware) {
    start();
    const struct {
        uint8_t major, minor;
        int address;     // request 1
        int reset;       // request 13
        int clear;       // request 16
        int period_cmd;  // the command of request 9
        uint16_t period; // its answer
    } rows[] = {
        {1, 1, 120, 120, 120, 5, 10},  {1, 2, 120, 120, 120, 9, 600}, {1, 4, 120, 120, 120, 9, 600},
        {1, 5, 120, 0, 120, 9, 600},   {1, 8, 120, 0, 120, 9, 600},   {1, 9, 0, 0, 120, 9, 600},
        {1, 12, 0, 0, 120, 9, 600},    {1, 13, 0, 0, 0, 9, 600},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(std::to_string(r.major) + "." + std::to_string(r.minor));
        firmware(r.major, r.minor);
        with([&](zt7e_emu::zt428_module &m) { m.log_period = r.period; });
        void *c = open();
        uint8_t address = 99;
        EXPECT_EQ(r.address, call(c, ZT428_REQ_GET_ADDRESS, nullptr, &address));
        if (r.address == 0) {
            EXPECT_EQ(0, address);
        }
        EXPECT_EQ(r.reset, call(c, ZT428_REQ_RESET_RAIN));
        EXPECT_EQ(r.clear, call(c, ZT428_REQ_CLEAR_LOG));
        const int before = sent(r.period_cmd);
        uint16_t period = 0;
        EXPECT_EQ(0, call(c, ZT428_REQ_GET_PERIOD, nullptr, &period));
        EXPECT_EQ(before + 1, sent(r.period_cmd));
        EXPECT_EQ(r.period, period);
        // Out of range: nothing sent.
        const int sets = sent(6) + sent(10);
        uint16_t bad = r.period_cmd == 5 ? 256 : 0;
        EXPECT_EQ(87, call(c, ZT428_REQ_SET_PERIOD, &bad));
        EXPECT_EQ(sets, sent(6) + sent(10));
    }
}

TEST_F(Zt428, IdentityClockAndSettersDescribeTheirChanges) {
    start();
    void *c = open();
    zt428_info_t info{};
    ASSERT_EQ(0, call(c, ZT428_REQ_INFO, nullptr, &info));
    EXPECT_EQ(1, info.major);
    EXPECT_EQ(13, info.minor);
    EXPECT_EQ(14, info.day);
    EXPECT_EQ(3, info.month);
    EXPECT_EQ(2011, info.year);
    EXPECT_EQ(4281, info.serial);
    EXPECT_EQ(0x0102, info.word);
    uint16_t sn = 0;
    ASSERT_EQ(0, call(c, ZT428_REQ_GET_SERIAL, nullptr, &sn));
    EXPECT_EQ(4281, sn);

    // 19.12 10:15:30 in the December nearest to the fake clock's November 2023.
    uint32_t t = 0;
    ASSERT_EQ(0, call(c, ZT428_REQ_GET_TIME, nullptr, &t));
    EXPECT_EQ(1702980930u, t);

    list_t lines;
    list_init(&lines, true);
    vqxdb_text_list_t texts{0, &lines};
    uint32_t set = 1700000000; // 2023-11-14 22:13:20
    ASSERT_EQ(0, call(c, ZT428_REQ_SET_TIME, &set, nullptr, &texts));
    uint16_t serial = 777;
    ASSERT_EQ(0, call(c, ZT428_REQ_SET_SERIAL, &serial, nullptr, &texts));
    uint16_t period = 300;
    ASSERT_EQ(0, call(c, ZT428_REQ_SET_PERIOD, &period, nullptr, &texts));
    uint8_t address = 5;
    ASSERT_EQ(0, call(c, ZT428_REQ_SET_ADDRESS, &address, nullptr, &texts));
    std::vector<std::string> got;
    for (list_node_t *n = list_first(&lines); n != nullptr;)
        got.emplace_back(static_cast<const char *>(list_next(&lines, &n)));
    EXPECT_EQ((std::vector<std::string>{"Ustawienie czasu: 14.11 22:13:20",
                                        "Ustawienie numeru seryjnego: 777",
                                        "Interwal rejestracji: 300 sek", "Ustawienie adresu: 5"}),
              got);
    list_destroy(&lines);
    with([&](zt7e_emu::zt428_module &m) {
        EXPECT_EQ(std::string("\x00\x20\x13\x22\x14\x11", 6), m.clock);
        EXPECT_EQ(777, m.serial);
        EXPECT_EQ(300, m.log_period);
        EXPECT_EQ(5, m.address);
    });
    // The module answers at its new address.
    ASSERT_EQ(0, call(c, ZT428_REQ_GET_SERIAL, nullptr, &sn));

    // A clock the calendar rejects is no time.
    with([&](zt7e_emu::zt428_module &m) { m.clock = std::string("\x00\x30\x15\x10\x00\x12", 6); });
    EXPECT_EQ(13, call(c, ZT428_REQ_GET_TIME, nullptr, &t));
}

TEST_F(Zt428, DataSetFeedsTheSensorChannels) {
    model_.channels[1] = zt652_channel(0x0777, 611, -35);
    model_.rain_counter = 10;
    start();
    void *c = open();
    uint32_t factor = 1000;
    ASSERT_EQ(0, call(c, ZT428_REQ_SET_FACTOR, &factor));
    uint32_t got_factor = 0;
    ASSERT_EQ(0, call(c, ZT428_REQ_GET_FACTOR, nullptr, &got_factor));
    EXPECT_EQ(1000u, got_factor);

    // Before any data set the sensor is silent.
    const dev_subdriver_t &sub = dev_zt428_driver.channels[0];
    zt7e_sensor_sub_t s1;
    ASSERT_EQ(0, sub.open(c, &s1, "1"));
    zt7e_sensor_sub_t bad;
    EXPECT_EQ(67, sub.open(c, &bad, "5"));
    EXPECT_EQ(67, sub.open(c, &bad, "0"));
    uint8_t byte = 0;
    uint32_t one = 1, two = 2;
    EXPECT_EQ(1460, sub.read(c, &s1, &one, &byte, 1000));
    EXPECT_EQ(87, sub.read(c, &s1, &two, &byte, 1000));

    zt428_slot_t slots[ZT428_CHANNELS];
    ASSERT_EQ(0, call(c, ZT428_REQ_GET_DATA, nullptr, slots));
    EXPECT_EQ(10000u, slots[0].rain.counter);
    ASSERT_EQ(uint32_t(ZT428_SLOT_READING), slots[1].state);
    // The channel's frame, byte by byte, parses as the sensor's reading.
    k480_data_t d{};
    ASSERT_EQ(0, zt7e_test::read_sensor(sub, c, &s1, &d));
    EXPECT_EQ(6u, d.kind);
    EXPECT_EQ(611, d.k6.value1);
    EXPECT_EQ(-35, d.k6.value2);
    // Channel 2 holds no sensor.
    zt7e_sensor_sub_t s2;
    ASSERT_EQ(0, sub.open(c, &s2, "2"));
    one = 1;
    EXPECT_EQ(1460, sub.read(c, &s2, &one, &byte, 1000));

    // A block that cannot be read leaves the cache.
    with([&](zt7e_emu::zt428_module &m) { m.channels[2] = std::string(60, '\x01'); });
    EXPECT_EQ(13, call(c, ZT428_REQ_GET_DATA, nullptr, slots));
    one = 1;
    EXPECT_EQ(0, sub.read(c, &s1, &one, &byte, 1000));
}

TEST_F(Zt428, LogIsTakenOffTheModuleOnlyOnceStored) {
    zt7e_emu::zt428_module::record r;
    r.clock = std::string("\x00\x30\x15\x10\x19\x11", 6);
    r.rain = 3;
    model_.log = {r, r};
    model_.log[1].rain = 4;
    start();
    void *c = open();
    uint32_t factor = 1;
    ASSERT_EQ(0, call(c, ZT428_REQ_SET_FACTOR, &factor));
    g_progress.clear();
    zt428_log_t log{};
    ASSERT_EQ(0, call(c, ZT428_REQ_GET_LOG, nullptr, &log, nullptr, true));
    ASSERT_EQ(2, log.count);
    EXPECT_EQ(1700388930u, log.records[0].time);
    EXPECT_EQ(4u, log.records[1].slots[0].rain.counter);
    EXPECT_EQ((std::vector<int>{0, 0, 50, 100}), g_progress);
    EXPECT_EQ(1, sent(14));
    EXPECT_EQ(0, sent(15)); // the read alone takes nothing off

    // Not stored: freed without command 15, the records stay in the module.
    const uint8_t not_stored = 0, stored = 1;
    ASSERT_EQ(0, call(c, ZT428_REQ_FREE_LOG, const_cast<uint8_t *>(&not_stored), &log));
    EXPECT_EQ(nullptr, log.records);
    EXPECT_EQ(0, sent(15));
    ASSERT_EQ(0, call(c, ZT428_REQ_GET_LOG, nullptr, &log));
    ASSERT_EQ(2, log.count);
    ASSERT_EQ(0, call(c, ZT428_REQ_FREE_LOG, const_cast<uint8_t *>(&stored), &log));
    EXPECT_EQ(1, sent(15));
    with([&](zt7e_emu::zt428_module &m) {
        EXPECT_TRUE(m.log_taken);
        EXPECT_TRUE(m.log.empty());
    });
    // An empty log: nothing to free, no command 15.
    ASSERT_EQ(0, call(c, ZT428_REQ_GET_LOG, nullptr, &log));
    EXPECT_EQ(0, log.count);
    EXPECT_EQ(nullptr, log.records);
    ASSERT_EQ(0, call(c, ZT428_REQ_FREE_LOG, const_cast<uint8_t *>(&stored), &log));
    EXPECT_EQ(1, sent(15));

    // Firmware 1.12 reads with command 8 and keeps no records to take.
    firmware(1, 12);
    with([&](zt7e_emu::zt428_module &m) { m.log = {r}; });
    void *old = open();
    ASSERT_EQ(0, call(old, ZT428_REQ_GET_LOG, nullptr, &log));
    EXPECT_EQ(1, log.count);
    EXPECT_EQ(1, sent(8));
    ASSERT_EQ(0, call(old, ZT428_REQ_FREE_LOG, const_cast<uint8_t *>(&stored), &log));
    EXPECT_EQ(1, sent(15));

    // A log frame out of sequence ends the read.
    with([&](zt7e_emu::zt428_module &m) {
        m.log = {r, r};
        m.log_bad_sequence = 1;
    });
    EXPECT_EQ(13, call(old, ZT428_REQ_GET_LOG, nullptr, &log));
}

TEST_F(Zt428, ShortAnswersFailuresAndRetries) {
    start();
    void *c = open();
    // Every attempt answered short: 13, the negative share of attempts reported on the way.
    with([&](zt7e_emu::zt428_module &m) { m.fault.short_answer = 4; });
    g_progress.clear();
    zt428_info_t info{};
    answer_wait(c, ZT428_TIMEOUT_MS);
    EXPECT_EQ(13, call(c, ZT428_REQ_INFO, nullptr, &info, nullptr, true));
    EXPECT_EQ((std::vector<int>{-25, -50, -75}), g_progress);
    answer_wait(c, k_answered_ms);
    // A bad checksum and another command are retried.
    with([&](zt7e_emu::zt428_module &m) { m.fault.bad_sum = 1; });
    EXPECT_EQ(0, call(c, ZT428_REQ_INFO, nullptr, &info));
    with([&](zt7e_emu::zt428_module &m) { m.fault.wrong_command = 1; });
    EXPECT_EQ(0, call(c, ZT428_REQ_INFO, nullptr, &info));
    EXPECT_EQ(4 + 2 + 2, sent(0));
    // Silence on every attempt: 1460 after four tries, and the info is asked again next time.
    with([&](zt7e_emu::zt428_module &m) { m.fault.silent = 4; });
    uint16_t sn = 0;
    answer_wait(c, k_silent_ms);
    EXPECT_EQ(1460, call(c, ZT428_REQ_GET_SERIAL, nullptr, &sn));
    answer_wait(c, k_answered_ms);
    const int infos = sent(0);
    uint16_t period = 0;
    ASSERT_EQ(0, call(c, ZT428_REQ_GET_PERIOD, nullptr, &period));
    EXPECT_EQ(infos + 1, sent(0));
    EXPECT_EQ(50, call(c, 99));
}

} // namespace
