// The ZT428 driver against the module emulator on a pty: every request with its firmware gate,
// the clock and its calendar check, the data set and its sub-channel, the log read with its
// progress and the log taken off the module only after the records were stored, short
// answers, retries and the info asked again after a failure.
#include "zt7e/zt428.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "common/list.h"
#include "db/buffered.h"
#include "k480/k480_frame.h"
#include "request_case.h"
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
    // A request of kind K with its records, made with their sizes; call_with adds the change
    // description and the progress callback.
    template <class K, class... R> int call(void *c, R... records) {
        return call_with<K>(c, nullptr, false, records...);
    }
    template <class K, class... R>
    int call_with(void *c, vqxdb_text_list_t *texts, bool progress, R... records) {
        dev_driver_request_t q = dev_request_make<K>(records...);
        q.callback = progress ? record_progress : nullptr;
        q.extra = texts;
        return dev_zt428_driver.call(c, &q);
    }
    int call(void *c, const vqx_test::request_case &rc) {
        dev_driver_request_t q = rc.request();
        return dev_zt428_driver.call(c, &q);
    }
    void firmware(uint8_t major, uint8_t minor) {
        with([&](zt7e_emu::zt428_module &m) {
            m.major = major;
            m.minor = minor;
        });
    }
    // Every command the module received, by command.
    std::map<int, int> received() {
        std::map<int, int> n;
        with([&](zt7e_emu::zt428_module &m) { n = m.count; });
        return n;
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
        EXPECT_EQ(r.address, call<zt428_get_address_request>(c, &address));
        if (r.address == 0) {
            EXPECT_EQ(0, address);
        }
        EXPECT_EQ(r.reset, call<zt428_reset_rain_request>(c));
        EXPECT_EQ(r.clear, call<zt428_clear_log_request>(c));
        const int before = sent(r.period_cmd);
        uint16_t period = 0;
        EXPECT_EQ(0, call<zt428_get_period_request>(c, &period));
        EXPECT_EQ(before + 1, sent(r.period_cmd));
        EXPECT_EQ(r.period, period);
        // Out of range: nothing sent.
        const int sets = sent(6) + sent(10);
        uint16_t bad = r.period_cmd == 5 ? 256 : 0;
        EXPECT_EQ(87, call<zt428_set_period_request>(c, &bad));
        EXPECT_EQ(sets, sent(6) + sent(10));
    }
}

TEST_F(Zt428, IdentityClockAndSettersDescribeTheirChanges) {
    start();
    void *c = open();
    zt428_info_t info{};
    ASSERT_EQ(0, call<zt428_info_request>(c, &info));
    EXPECT_EQ(1, info.major);
    EXPECT_EQ(13, info.minor);
    EXPECT_EQ(14, info.day);
    EXPECT_EQ(3, info.month);
    EXPECT_EQ(2011, info.year);
    EXPECT_EQ(4281, info.serial);
    EXPECT_EQ(0x0102, info.word);
    uint16_t sn = 0;
    ASSERT_EQ(0, call<zt428_get_serial_request>(c, &sn));
    EXPECT_EQ(4281, sn);

    // 19.12 10:15:30 in the December nearest to the fake clock's November 2023.
    uint32_t t = 0;
    ASSERT_EQ(0, call<zt428_get_time_request>(c, &t));
    EXPECT_EQ(1702980930u, t);

    list_t lines;
    list_init(&lines, true);
    vqxdb_text_list_t texts{0, &lines};
    uint32_t set = 1700000000; // 2023-11-14 22:13:20
    ASSERT_EQ(0, call_with<zt428_set_time_request>(c, &texts, false, &set));
    uint16_t serial = 777;
    ASSERT_EQ(0, call_with<zt428_set_serial_request>(c, &texts, false, &serial));
    uint16_t period = 300;
    ASSERT_EQ(0, call_with<zt428_set_period_request>(c, &texts, false, &period));
    uint8_t address = 5;
    ASSERT_EQ(0, call_with<zt428_set_address_request>(c, &texts, false, &address));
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
    ASSERT_EQ(0, call<zt428_get_serial_request>(c, &sn));

    // A clock the calendar rejects is no time.
    with([&](zt7e_emu::zt428_module &m) { m.clock = std::string("\x00\x30\x15\x10\x00\x12", 6); });
    EXPECT_EQ(13, call<zt428_get_time_request>(c, &t));
}

TEST_F(Zt428, DataSetFeedsTheSensorChannels) {
    model_.channels[1] = zt652_channel(0x0777, 611, -35);
    model_.rain_counter = 10;
    start();
    void *c = open();
    uint32_t factor = 1000;
    ASSERT_EQ(0, call<zt428_set_factor_request>(c, &factor));
    uint32_t got_factor = 0;
    ASSERT_EQ(0, call<zt428_get_factor_request>(c, &got_factor));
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
    ASSERT_EQ(0, call<zt428_get_data_request>(c, &slots));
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
    EXPECT_EQ(13, call<zt428_get_data_request>(c, &slots));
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
    ASSERT_EQ(0, call<zt428_set_factor_request>(c, &factor));
    g_progress.clear();
    zt428_log_t log{};
    ASSERT_EQ(0, call_with<zt428_get_log_request>(c, nullptr, true, &log));
    ASSERT_EQ(2, log.count);
    EXPECT_EQ(1700388930u, log.records[0].time);
    EXPECT_EQ(4u, log.records[1].slots[0].rain.counter);
    EXPECT_EQ((std::vector<int>{0, 0, 50, 100}), g_progress);
    EXPECT_EQ(1, sent(14));
    EXPECT_EQ(0, sent(15)); // the read alone takes nothing off

    // Not stored: freed without command 15, the records stay in the module.
    const uint8_t not_stored = 0, stored = 1;
    ASSERT_EQ(0, call<zt428_free_log_request>(c, &not_stored, &log));
    EXPECT_EQ(nullptr, log.records);
    EXPECT_EQ(0, sent(15));
    ASSERT_EQ(0, call<zt428_get_log_request>(c, &log));
    ASSERT_EQ(2, log.count);
    ASSERT_EQ(0, call<zt428_free_log_request>(c, &stored, &log));
    EXPECT_EQ(1, sent(15));
    with([&](zt7e_emu::zt428_module &m) {
        EXPECT_TRUE(m.log_taken);
        EXPECT_TRUE(m.log.empty());
    });
    // An empty log: nothing to free, no command 15.
    ASSERT_EQ(0, call<zt428_get_log_request>(c, &log));
    EXPECT_EQ(0, log.count);
    EXPECT_EQ(nullptr, log.records);
    ASSERT_EQ(0, call<zt428_free_log_request>(c, &stored, &log));
    EXPECT_EQ(1, sent(15));

    // Firmware 1.12 reads with command 8 and keeps no records to take.
    firmware(1, 12);
    with([&](zt7e_emu::zt428_module &m) { m.log = {r}; });
    void *old = open();
    ASSERT_EQ(0, call<zt428_get_log_request>(old, &log));
    EXPECT_EQ(1, log.count);
    EXPECT_EQ(1, sent(8));
    ASSERT_EQ(0, call<zt428_free_log_request>(old, &stored, &log));
    EXPECT_EQ(1, sent(15));

    // A log frame out of sequence ends the read.
    with([&](zt7e_emu::zt428_module &m) {
        m.log = {r, r};
        m.log_bad_sequence = 1;
    });
    EXPECT_EQ(13, call<zt428_get_log_request>(old, &log));
}

TEST_F(Zt428, ShortAnswersFailuresAndRetries) {
    start();
    void *c = open();
    // Every attempt answered short: 13, the negative share of attempts reported on the way.
    with([&](zt7e_emu::zt428_module &m) { m.fault.short_answer = 4; });
    g_progress.clear();
    zt428_info_t info{};
    answer_wait(c, ZT428_TIMEOUT_MS);
    EXPECT_EQ(13, call_with<zt428_info_request>(c, nullptr, true, &info));
    EXPECT_EQ((std::vector<int>{-25, -50, -75}), g_progress);
    answer_wait(c, k_answered_ms);
    // A bad checksum and another command are retried.
    with([&](zt7e_emu::zt428_module &m) { m.fault.bad_sum = 1; });
    EXPECT_EQ(0, call<zt428_info_request>(c, &info));
    with([&](zt7e_emu::zt428_module &m) { m.fault.wrong_command = 1; });
    EXPECT_EQ(0, call<zt428_info_request>(c, &info));
    EXPECT_EQ(4 + 2 + 2, sent(0));
    // Silence on every attempt: 1460 after four tries, and the info is asked again next time.
    with([&](zt7e_emu::zt428_module &m) { m.fault.silent = 4; });
    uint16_t sn = 0;
    answer_wait(c, k_silent_ms);
    EXPECT_EQ(1460, call<zt428_get_serial_request>(c, &sn));
    answer_wait(c, k_answered_ms);
    const int infos = sent(0);
    uint16_t period = 0;
    ASSERT_EQ(0, call<zt428_get_period_request>(c, &period));
    EXPECT_EQ(infos + 1, sent(0));
    EXPECT_EQ(50, call(c, {"no row", 99, nullptr, 0, nullptr, 0}));
}

// A request whose records are not those of its code's row is refused (87) before a frame is
// sent: missing records, records a byte short or long, a record on the side that has none.
TEST_F(Zt428, RequestsOfOtherSizesAreRefusedUnsent) {
    start();
    void *c = open();
    uint8_t byte = 1;
    uint16_t word = 600;
    uint32_t dword = 1700000000u;
    zt428_info_t info{};
    zt428_slot_t slots[ZT428_CHANNELS]{};
    zt428_log_t log{};
    const vqx_test::request_case cases[] = {
        {"address read into nothing", ZT428_REQ_GET_ADDRESS, nullptr, 0, nullptr, 0},
        {"address written as a word", ZT428_REQ_SET_ADDRESS, &word, sizeof word, nullptr, 0},
        {"info into a smaller record", ZT428_REQ_INFO, nullptr, 0, &info, sizeof info - 1},
        {"serial written as one byte", ZT428_REQ_SET_SERIAL, &byte, 1, nullptr, 0},
        {"configuration without its serial", ZT428_REQ_SET_CONFIG, nullptr, 0, nullptr, 0},
        {"clock read as a word", ZT428_REQ_GET_TIME, nullptr, 0, &word, sizeof word},
        {"clock set as a word", ZT428_REQ_SET_TIME, &word, sizeof word, nullptr, 0},
        {"period written as four bytes", ZT428_REQ_SET_PERIOD, &dword, sizeof dword, nullptr, 0},
        {"data into one slot", ZT428_REQ_GET_DATA, nullptr, 0, slots, sizeof slots[0]},
        {"log into a record a byte long", ZT428_REQ_GET_LOG, nullptr, 0, &log, sizeof log + 1},
        {"rain reset with a record", ZT428_REQ_RESET_RAIN, &byte, 1, nullptr, 0},
        {"log cleared with an answer", ZT428_REQ_CLEAR_LOG, nullptr, 0, &word, sizeof word},
        {"factor read as a word", ZT428_REQ_GET_FACTOR, nullptr, 0, &word, sizeof word},
        {"log freed without its flag", ZT428_REQ_FREE_LOG, nullptr, 0, &log, sizeof log},
        {"log freed without the log", ZT428_REQ_FREE_LOG, &byte, 1, nullptr, 0},
    };
    const std::map<int, int> before = received();
    for (const auto &rc : cases) {
        EXPECT_EQ(87, call(c, rc)) << rc.what;
        EXPECT_EQ(before, received()) << rc.what;
    }
    // The factor is the driver's own: a refused write leaves it as it was.
    uint32_t factor = 0;
    ASSERT_EQ(0, call<zt428_get_factor_request>(c, &factor));
    EXPECT_EQ(87, call(c, {"factor as a word", ZT428_REQ_SET_FACTOR, &word, sizeof word, nullptr, 0}));
    uint32_t after = 1;
    ASSERT_EQ(0, call<zt428_get_factor_request>(c, &after));
    EXPECT_EQ(factor, after);
}

} // namespace
