// The ZT684 driver against the station emulator on a pty: info and level, every request with
// its level gate, text frames between request and answer, current data in several frames and
// its sensor channels, the log read with progress and the announced sizes refused before any
// allocation, the firmware sequence with its progress codes, and settings secrets that never
// reach the log.
#include "zt7e/zt684.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/log.h"
#include "vqx_test.h"
#include "request_case.h"
#include "zt7e_emu_fixture.h"

namespace {

using zt7e_emu::zt684_block;

// One call of the progress callback. Equality takes in all three numbers, so a whole firmware
// sequence can be held against a list.
struct report {
    int value, length, detail;
    bool operator==(const report &o) const {
        return value == o.value && length == o.length && detail == o.detail;
    }
};
// Shared by the tests of this program and not emptied by the fixture: a test clears it just before
// the call whose reports it checks.
std::vector<report> g_reports;
int record(void *, int, int value, int length, int detail) {
    g_reports.push_back({value, length, detail});
    return 0;
}


// Tests shape the station through model_ before start() and through with() once it runs. The
// driver is reached just as a client would reach it, by request records handed to its call entry.
class Zt684 : public zt7e_test::emu_fixture<zt7e_emu::zt684_station> {
  protected:
    void *open() {
        // The 2 is the communication mode; it comes back as the byte "02" at the end of commands
        // 130 and 131.
        const zt684_open_t p{0, 2};
        void *c = open_driver(&dev_zt684_driver, &p);
        // A request is tried four times, so a silent station costs about 4 x 300 ms = 1.2 s before
        // the driver gives up.
        static_cast<zt684_ctx_t *>(c)->link.timeout_ms = 300;
        return c;
    }
    // A request of kind K with its records, made with their sizes; call_with adds the progress
    // callback.
    template <class K, class... R> int call(void *c, R... records) {
        return call_with<K>(c, false, records...);
    }
    template <class K, class... R> int call_with(void *c, bool progress, R... records) {
        dev_driver_request_t q = dev_request_make<K>(records...);
        q.callback = progress ? record : nullptr;
        return dev_zt684_driver.call(c, &q);
    }
    // Takes a code, pointers and sizes written by hand, for requests that the typed calls above
    // cannot express: unknown codes, missing records and wrong sizes.
    int call(void *c, const vqx_test::request_case &rc) {
        dev_driver_request_t q = rc.request();
        return dev_zt684_driver.call(c, &q);
    }
    // A firmware text as its request record: the text with its NUL.
    static dev_bytes<const char> text_record(const char *text) {
        // strlen leaves out the NUL, and the driver refuses a text whose record does not end with
        // it, hence the + 1.
        return {text, uint32_t(strlen(text) + 1)};
    }
    int sent(int command) {
        int n = 0;
        // Indexing the map adds a zero entry for a command not seen so far. Counts that are to be
        // compared as whole maps are therefore copied, not asked for through this method.
        with([&](zt7e_emu::zt684_station &s) { n = s.count[command]; });
        return n;
    }
    std::string last(int command) {
        std::string out;
        with([&](zt7e_emu::zt684_station &s) {
            // A received entry reads "command:payload in hex". The colon belongs to the prefix, as
            // a search for command 1 would otherwise also find 129 and 138. Later matches
            // overwrite earlier ones, and a command never received gives an empty string.
            const std::string prefix = std::to_string(command) + ":";
            for (const std::string &r : s.received)
                if (r.compare(0, prefix.size(), prefix) == 0) out = r.substr(prefix.size());
        });
        return out;
    }
};

TEST_F(Zt684, InfoLevelsAndSettingsByLevel) {
    // The level is not simply the first byte: 30 with second version 2.22 counts as 21, and 40
    // with 3.0 as 0. Levels 0 and 18 have no settings and give 87. The last column is the number
    // of settings bytes written back at that level.
    const struct {
        uint8_t d0, major, minor;
        uint32_t level;
        int settings; // result of request 13
        size_t length;
    } rows[] = {{30, 2, 22, 21, 0, 117}, {40, 3, 0, 0, 87, 0}, {20, 0, 0, 20, 0, 115},
                {31, 3, 1, 31, 0, 188},  {18, 0, 0, 18, 87, 0}};
    start();
    for (const auto &r : rows) {
        SCOPED_TRACE(std::to_string(r.d0) + " " + std::to_string(r.major) + "." + std::to_string(r.minor));
        with([&](zt7e_emu::zt684_station &s) {
            s.level = r.d0;
            s.second_major = r.major;
            s.second_minor = r.minor;
            // Offset 134 lies past the 115 and 117 bytes that levels 20 and 21 use, so the user
            // name may show up at level 31 alone, where the settings have 188 bytes.
            s.settings.replace(134, 5, "gprsu");
        });
        // The info is cached in the context, so each row opens a new one to have its own level
        // read.
        void *c = open();
        zt684_info_t info{};
        ASSERT_EQ(0, call<zt684_info_request>(c, &info));
        EXPECT_EQ(r.level, info.level);
        EXPECT_EQ(6840, info.serial);
        EXPECT_EQ(r.major != 0, info.second_present);
        EXPECT_EQ(2019, info.year);
        // Cached: a request without a record sends nothing.
        const int infos = sent(0);
        ASSERT_EQ(0, call(c, {"info without a record", ZT684_REQ_INFO, nullptr, 0, nullptr, 0}));
        EXPECT_EQ(infos, sent(0));
        zt684_settings_t s;
        EXPECT_EQ(r.settings, call<zt684_get_settings_request>(c, &s));
        // Where reading the settings is refused there is no record to write back.
        if (r.settings != 0) continue;
        EXPECT_EQ(r.level >= 21, s.snow_present);
        EXPECT_STREQ(r.level >= 31 ? "gprsu" : "", s.gprs_user);
        s.utc_offset = 3;
        ASSERT_EQ(0, call<zt684_set_settings_request>(c, &s));
        // The payload is kept as hex, two characters a byte: 117 bytes are 234 characters.
        EXPECT_EQ(r.length * 2, last(138).size());
    }
}

TEST_F(Zt684, RequestsAndTextFrames) {
    start();
    void *c = open();
    // Text frames before the answer are logged and skipped.
    with([&](zt7e_emu::zt684_station &s) { s.texts = {"GSM ok", "siec"}; });
    uint16_t sn = 0;
    ASSERT_EQ(0, call<zt684_get_serial_request>(c, &sn));
    EXPECT_EQ(6840, sn);
    const uint16_t new_sn = 1234;
    ASSERT_EQ(0, call<zt684_set_serial_request>(c, &new_sn));
    // 1234 is 0x04D2, sent high byte first and followed by two zero bytes.
    EXPECT_EQ("04d20000", last(1));
    zt684_clock_t clock{};
    ASSERT_EQ(0, call<zt684_get_clock_request>(c, &clock));
    // This clock has no year of its own, so the field reads 0; the time requests further down
    // carry a full year.
    EXPECT_EQ(0, clock.year);
    EXPECT_EQ(12, clock.month);
    EXPECT_EQ(19, clock.day);
    EXPECT_EQ(30, clock.second);
    clock.hour = 23;
    ASSERT_EQ(0, call<zt684_set_clock_request>(c, &clock));
    // One decimal digit per half byte: a zero, then second 30, minute 15, hour 23, day 19, month
    // 12. Just the hour was changed, so the other fields show that a clock read can be written
    // back unharmed.
    EXPECT_EQ("003015231912", last(3));
    uint32_t t = 0;
    ASSERT_EQ(0, call<zt684_get_time_request>(c, &t));
    EXPECT_EQ(1704164645u, t); // 2024-01-02 03:04:05
    const uint32_t set = 1700000000;
    ASSERT_EQ(0, call<zt684_set_time_request>(c, &set));
    // The same order as the clock with the year in four digits: 00, 20 s, 13 min, 22 h,
    // 14.11.2023.
    EXPECT_EQ("0020132214112023", last(129));
    with([&](zt7e_emu::zt684_station &s) { s.time_bytes[5] = 0x13; }); // month 13
    EXPECT_EQ(13, call<zt684_get_time_request>(c, &t));
    for (uint32_t code : {ZT684_REQ_COMMAND4, ZT684_REQ_COMMAND5, ZT684_REQ_RESTART,
                          ZT684_REQ_RESET_RAIN, ZT684_REQ_CLEAR_LOG})
        EXPECT_EQ(0, call(c, {"a command", code, nullptr, 0, nullptr, 0})) << code;
    EXPECT_EQ(1, sent(136));
    // Bytes 4 and 5 hold the value high byte first: 0x03E8 = 1000.
    with([&](zt7e_emu::zt684_station &s) { s.calibration[4] = 0x03, s.calibration[5] = 0xE8; });
    zt684_calibration_t cal{};
    ASSERT_EQ(0, call<zt684_get_calibration_request>(c, &cal));
    EXPECT_EQ(1000, cal.value);
    const uint8_t six[6] = {1, 2, 3, 4, 5, 6};
    ASSERT_EQ(0, call<zt684_set_calibration_request>(c, &six));
    EXPECT_EQ("010203040506", last(140));
    zt684_status_t st{};
    ASSERT_EQ(0, call<zt684_get_status_request>(c, &st));
    EXPECT_EQ(1700000000u, st.station_time);
    zt684_log_status_t ls{};
    ASSERT_EQ(0, call<zt684_get_log_status_request>(c, &ls));
    EXPECT_EQ(0u, ls.count);
    // The code must have a row in the driver's table; 24 has none and is answered 87 like a record
    // of the wrong size.
    EXPECT_EQ(87, call(c, {"no row", 24, nullptr, 0, nullptr, 0}));
    // A wrong length is retried, every attempt failing gives 13.
    with([&](zt7e_emu::zt684_station &s) { s.fault.short_answer = 4; });
    // The four short answers use up all four attempts. With three of them the last attempt would
    // succeed and the result would be 0.
    EXPECT_EQ(13, call<zt684_get_status_request>(c, &st));
}

TEST_F(Zt684, CurrentDataAndSensorChannels) {
    // A ZT652 in channel 1: serial 0x0652, humidity 61.1 %, temperature -3.5 °C.
    std::string zt652 = zt684_block(2, false, 1);
    zt652.replace(1, 2, std::string("\x06\x52", 2));
    // 0x0263 = 611, in tenths.
    zt652.replace(4, 2, std::string("\x02\x63", 2));
    // Two's complement, high byte first: 0xFFDD = 65501, and 65501 - 65536 = -35.
    zt652.replace(16, 2, std::string("\xFF\xDD", 2));
    model_.current = zt7e_emu::zt684_statistics(
        1700000000, 600, zt7e_emu::zt684_nine({zt652, zt684_block(3, false, 2),
                               zt684_block(4, false, 3), zt684_block(11, false, 4),
                               zt684_block(11, false, 5), zt684_block(11, false, 6),
                               zt684_block(11, false, 7), zt684_block(11, false, 8),
                               zt684_block(12, false, 9)}));
    model_.chunk = 100; // 7 + 9 blocks in several frames
    start();
    void *c = open();
    const dev_subdriver_t &sub = dev_zt684_driver.channels[0];
    zt7e_sensor_sub_t s1, s9;
    ASSERT_EQ(0, sub.open(c, &s1, "1"));
    // The data set has nine slots but the sensors just eight channels, so "9" is refused on
    // opening.
    EXPECT_EQ(67, sub.open(c, &s9, "9"));
    uint8_t byte = 0;
    uint32_t one = 1;
    // Opening a channel needs no data; reading it does. Until a data set has been fetched the read
    // ends in 1460, as for a sensor that stays silent.
    EXPECT_EQ(1460, sub.read(c, &s1, &one, &byte, 1000));
    zt684_data_t d{};
    ASSERT_EQ(0, call<zt684_get_data_request>(c, &d));
    EXPECT_EQ("02", last(130)); // the communication mode
    // The start of the statistics plus their 600 seconds.
    EXPECT_EQ(1700000600u, d.end_time);
    EXPECT_EQ(2u, d.slots[0].type);
    // Request 23 and the channel agree.
    k480_data_t k{};
    ASSERT_EQ(0, call<zt684_slot_reading_request>(c, &d.slots[0], &k));
    EXPECT_EQ(6u, k.kind);
    k480_data_t parsed{};
    ASSERT_EQ(0, zt7e_test::read_sensor(sub, c, &s1, &parsed));
    EXPECT_EQ(6u, parsed.kind);
    EXPECT_EQ(0x0652, parsed.k6.serial);
    EXPECT_EQ(611, parsed.k6.value1);
    EXPECT_EQ(-35, parsed.k6.value2);
    // Channel 8 holds a type-11 sensor (kind 14); the type-12 slot 9 is no channel at all.
    zt7e_sensor_sub_t s8;
    ASSERT_EQ(0, sub.open(c, &s8, "8"));
    // The count goes in by pointer and the driver may change it, so it is set to 1 again before
    // every read.
    one = 1;
    EXPECT_EQ(0, sub.read(c, &s8, &one, &byte, 1000));
    // Data over 978 bytes and a record that cannot be read leave the cache; after a query
    // whose attempts all fail the sensors fall silent.
    with([&](zt7e_emu::zt684_station &s) { s.current = std::string(979, '\x01'); });
    EXPECT_EQ(13, call<zt684_get_data_request>(c, &d));
    with([&](zt7e_emu::zt684_station &s) { s.current = std::string(100, '\x0E'); });
    EXPECT_EQ(13, call<zt684_get_data_request>(c, &d));
    // The two failures above gave 13: the station did answer, and the channel still serves the
    // last good data set. The silence below gives 1460 and empties the cache, so old readings are
    // not passed off as current ones from a station that is gone.
    zt7e_sensor_sub_t again;
    ASSERT_EQ(0, sub.open(c, &again, "1"));
    one = 1;
    EXPECT_EQ(0, sub.read(c, &again, &one, &byte, 1000));
    with([&](zt7e_emu::zt684_station &s) { s.fault.silent = 4; });
    EXPECT_EQ(1460, call<zt684_get_data_request>(c, &d));
    ASSERT_EQ(0, sub.open(c, &again, "1"));
    one = 1;
    EXPECT_EQ(1460, sub.read(c, &again, &one, &byte, 1000));
}

TEST_F(Zt684, LogReadWithProgressAndBoundedAnnouncements) {
    const std::string stat = zt7e_emu::zt684_statistics(1700000000, 60, zt7e_emu::zt684_nine({zt684_block(2, false, 1)}));
    const std::string inst = zt7e_emu::zt684_instant(1700000100, zt7e_emu::zt684_nine({zt684_block(5, true, 2)}));
    model_.log = {{10, stat}, {11, inst}, {12, stat}};
    // Small frames spread the two records over several answers, which is what makes the middle
    // step of 50 per cent visible.
    model_.chunk = 50;
    start();
    void *c = open();
    // Two pairs of flag and record number, then the number sent first in the request. The lower
    // bound is on with 11, the upper one off.
    zt684_log_range_t range{1, 11, 0, 0, 5};
    zt684_log_t log{};
    g_reports.clear();
    ASSERT_EQ(0, call_with<zt684_get_log_request>(c, true, &range, &log));
    // 5 as two bytes, 11 as four, ffffffff for the bound that is off, and the communication mode.
    // The lower bound includes its own number: records 11 and 12 come back, 10 does not.
    EXPECT_EQ("0005" "0000000b" "ffffffff" "02", last(131));
    ASSERT_EQ(2u, log.count);
    EXPECT_EQ(11u, log.records[0].number);
    EXPECT_EQ(uint32_t(ZT684_LOG_INSTANT), log.records[0].kind);
    EXPECT_EQ(1700000100u, log.records[0].data.time);
    EXPECT_EQ(uint32_t(ZT684_LOG_STATISTICS), log.records[1].kind);
    // Progress after every frame: records received x 100 / 2, then 100.
    ASSERT_FALSE(g_reports.empty());
    EXPECT_EQ(0, g_reports.front().value);
    EXPECT_EQ(100, g_reports.back().value);
    bool half = false;
    for (const report &r : g_reports)
        half = half || r.value == 50;
    EXPECT_TRUE(half);
    // The log owns its records until this request frees them. It also clears the pointer and the
    // count, so the same variable can be used for the next read.
    ASSERT_EQ(0, call<zt684_free_log_request>(c, &log));
    EXPECT_EQ(nullptr, log.records);
    EXPECT_EQ(0u, log.count);

    // Nothing in the range: an empty set at once.
    range = {1, 50, 1, 60, 5};
    ASSERT_EQ(0, call<zt684_get_log_request>(c, &range, &log));
    EXPECT_EQ(0u, log.count);
    EXPECT_EQ(nullptr, log.records);

    // Announcements the bytes cannot hold are refused before anything is allocated.
    const struct {
        uint32_t count, bytes;
    } refused[] = {{3, (16u << 20) + 1}, {1000, 19999}, {2, 39}};
    // The first row is one byte over 16 MiB. The other two are one byte short of 20 bytes a
    // record: 1000 records need 20000 and two need 40. The count alone must not decide how much
    // memory is taken.
    for (const auto &r : refused) {
        with([&](zt7e_emu::zt684_station &s) {
            s.announce_count = r.count;
            s.announce_bytes = r.bytes;
        });
        range = {0, 0, 0, 0, 5};
        EXPECT_EQ(13, call<zt684_get_log_request>(c, &range, &log)) << r.count << " " << r.bytes;
        EXPECT_EQ(nullptr, log.records);
    }
}

TEST_F(Zt684, FirmwareSequenceAndItsOutcomes) {
    // Builds one S1 line. The count covers two address bytes, the data and the checksum; the
    // checksum is 0xFF less the low byte of the sum of count, address and data. For address 0 with
    // 11 22 the count is 5, the sum 05 + 11 + 22 = 38 hex and the checksum C7, giving
    // "S10500001122C7".
    auto srec = [](uint32_t address, const std::string &data) {
        std::string bytes{char(address >> 8), char(address)};
        bytes += data;
        const uint8_t count = uint8_t(bytes.size() + 1);
        uint8_t sum = count;
        char hex[3];
        std::string line = "S1";
        snprintf(hex, sizeof hex, "%02X", count);
        line += hex;
        // Unsigned on purpose: where char is signed, 0xAA would widen to FFFFFFAA and the
        // three-byte buffer would keep "FF".
        for (unsigned char ch : bytes) {
            sum = uint8_t(sum + ch);
            snprintf(hex, sizeof hex, "%02X", ch);
            line += hex;
        }
        snprintf(hex, sizeof hex, "%02X", uint8_t(0xFF - sum));
        return line + hex + "\n";
    };
    // The first line has its length given because its data contain a NUL, which would end a plain
    // literal. The addresses are out of order, yet each piece must land at its own place in the
    // image.
    const std::string text = srec(0x7FF5, std::string("\x55\xAA\x00", 3)) + srec(0x0000, "\x11\x22") +
                             srec(0x4000, "\x33") + "S9030000FC\n";
    start();
    void *c = open();
    g_reports.clear();
    ASSERT_EQ(0, call_with<zt684_firmware_request>(c, true, text_record(text.c_str())));
    // Three blocks give the shares 33, 67 and 100, rounded from 33.3 and 66.7. The order and the
    // repeated last 7418 are part of what is checked.
    const std::vector<report> expect = {
        {7410, 0, 0}, {7411, 0, 0}, {7412, 0, 0}, {7414, 0, 0}, {7415, 2, 0x1234}, {7417, 0, 0},
        {7418, 4, 0}, {7417, 4, 0}, {7418, 4, 33}, {7417, 4, 33}, {7418, 4, 67}, {7417, 4, 67},
        {7418, 4, 100}, {7418, 4, 100}, {7420, 0, 0}, {7421, 0, 0}};
    // The loop indexes both lists by the expected size, so a shorter list of reports must stop the
    // test here.
    ASSERT_EQ(expect.size(), g_reports.size());
    for (size_t i = 0; i < expect.size(); i++)
        EXPECT_TRUE(expect[i] == g_reports[i]) << i << ": " << g_reports[i].value << " "
                                               << g_reports[i].length << " " << g_reports[i].detail;
    with([&](zt7e_emu::zt684_station &s) {
        // The mode command is the fifth entry from the end, with four more commands after it; a
        // command added to the sequence shifts this index. substr(2) drops the one-digit command
        // and its colon.
        EXPECT_EQ("04", s.received[s.received.size() - 5].substr(2)); // programming mode
        EXPECT_EQ(3u, s.blocks_written);
        EXPECT_EQ('\x11', s.image[0]);
        EXPECT_EQ('\x33', s.image[0x4000]);
        EXPECT_EQ('\x55', s.image[0x7FF5]);
    });

    const struct {
        zt7e_emu::flash_outcome outcome;
        int result;
        int last_code;
    } outcomes[] = {
        {zt7e_emu::flash_outcome::clear_error, 0, 7421},
        {zt7e_emu::flash_outcome::erase_error, 31, 7416},
        {zt7e_emu::flash_outcome::program_error, 31, 7419},
        {zt7e_emu::flash_outcome::verify_error, 31, 7422},
    };
    for (const auto &o : outcomes) {
        // The first run left blocks_written at 3, so it is set back before each outcome to number
        // the blocks from the start again.
        with([&](zt7e_emu::zt684_station &s) {
            s.flash = o.outcome;
            s.flash_fail_block = 1;
            s.blocks_written = 0;
        });
        g_reports.clear();
        EXPECT_EQ(o.result, call_with<zt684_firmware_request>(c, true, text_record(text.c_str())));
        EXPECT_EQ(o.last_code, g_reports.back().value);
        // A clear error does not stop the sequence: 7413 takes the place where the good run
        // reported 7412, and the run still ends with 0 and 7421. The other three errors end it
        // with 31, and their own code is the last one reported.
        if (o.outcome == zt7e_emu::flash_outcome::clear_error) {
            EXPECT_TRUE((report{7413, 4, 0x1234} == g_reports[2]));
        }
    }
    // A file that is no firmware: 1006 and nothing sent.
    const int modes = sent(7);
    // The text is well formed but has just an end line and no data. The count of command 7 shows
    // that the station was not even put into programming mode.
    EXPECT_EQ(1006, call<zt684_firmware_request>(c, text_record("S9030000FC\n")));
    EXPECT_EQ(modes, sent(7));
}

TEST_F(Zt684, SettingsSecretsNeverReachTheLog) {
    vqx_test::temp_dir dir("zt684-log");
    const std::string log_path = (dir.path() / "zt684.log").string();
    sys_log_t log;
    sys_log_init(&log);
    ASSERT_EQ(0, sys_log_open(&log, log_path.c_str(), nullptr));
    // The most talkative level and every trace are switched on, since a quiet log would pass the
    // search for secrets without proving anything.
    sys_log_set_level(&log, SYS_LOG_DEBUG);
    sys_log_set_default_first(&log);
    ASSERT_TRUE(sys_debug_trace_alloc());
    sys_debug_trace_set_all(1);

    // The name is no secret and has to appear in the log, which proves that the settings were
    // logged at all. The five values after it must not.
    model_.settings.replace(0, 5, "STAC1");
    model_.settings.replace(12, 4, "4321");
    model_.settings.replace(84, 6, "tajne1");
    model_.settings.replace(93, 6, "tajne2");
    model_.settings.replace(134, 6, "uzytk1");
    model_.settings.replace(150, 6, "haslo1");
    model_.texts = {"start"};
    start();
    void *c = open();
    zt684_info_t info{};
    ASSERT_EQ(0, call<zt684_info_request>(c, &info));
    zt684_settings_t s;
    ASSERT_EQ(0, call<zt684_get_settings_request>(c, &s));
    // The caller still gets the real password in its record; it is kept out of the log alone.
    EXPECT_STREQ("haslo1", s.gprs_password);
    // Writing sends the secrets the other way, so both the answer and the request pass the log.
    ASSERT_EQ(0, call<zt684_set_settings_request>(c, &s));

    sys_debug_trace_free();
    // The log is a local variable, so it is taken back as the default before it is closed and goes
    // out of scope. Closing comes before the file is read.
    sys_log_set_default_first(nullptr);
    sys_log_close(&log);
    const std::string text = vqx_test::read_file(log_path);
    EXPECT_NE(std::string::npos, text.find("STAC1")) << text;
    EXPECT_NE(std::string::npos, text.find("start")) << text; // the station's text
    for (const char *secret : {"4321", "tajne1", "tajne2", "uzytk1", "haslo1"})
        EXPECT_EQ(std::string::npos, text.find(secret)) << secret << " in\n" << text;
}

// A request whose records are not those of its code's row is refused (87) before a frame is
// sent: missing records, records a byte short or long, a record on the side that has none, a
// firmware text without its end.
TEST_F(Zt684, RequestsOfOtherSizesAreRefusedUnsent) {
    start();
    void *c = open();
    uint8_t six[6] = {1, 2, 3, 4, 5, 6};
    uint16_t word = 6841;
    uint32_t dword = 1700000000u;
    zt684_info_t info{};
    zt684_clock_t clock{};
    zt684_settings_t settings{};
    zt684_data_t data{};
    zt684_log_range_t range{};
    zt684_log_t log{};
    k480_data_t reading{};
    // There is no NUL in the four bytes, so looking for the end of the text without regard to the
    // record's size would run past the array.
    char unended[4] = {'S', '9', '0', '3'};
    // Sizes one byte off show that the match must be exact, not just large enough. The sizes are
    // mere claims: for the settings a copy made before the check would read past the object. The
    // info has no case without an answer record, because that request is valid and returns 0.
    const vqx_test::request_case cases[] = {
        {"info into a smaller record", ZT684_REQ_INFO, nullptr, 0, &info, sizeof info - 1},
        {"info with a request record", ZT684_REQ_INFO, &word, sizeof word, nullptr, 0},
        {"serial written as four bytes", ZT684_REQ_SET_SERIAL, &dword, sizeof dword, nullptr, 0},
        {"serial read into nothing", ZT684_REQ_GET_SERIAL, nullptr, 0, nullptr, 0},
        {"clock set a byte short", ZT684_REQ_SET_CLOCK, &clock, sizeof clock - 1, nullptr, 0},
        {"restart with a record", ZT684_REQ_RESTART, &word, sizeof word, nullptr, 0},
        {"firmware without its text", ZT684_REQ_FIRMWARE, nullptr, 0, nullptr, 0},
        {"firmware text without its end", ZT684_REQ_FIRMWARE, unended, sizeof unended, nullptr, 0},
        {"time set as a word", ZT684_REQ_SET_TIME, &word, sizeof word, nullptr, 0},
        {"settings written a byte long", ZT684_REQ_SET_SETTINGS, &settings, sizeof settings + 1,
         nullptr, 0},
        {"calibration as five bytes", ZT684_REQ_SET_CALIBRATION, six, 5, nullptr, 0},
        {"data into the settings", ZT684_REQ_GET_DATA, nullptr, 0, &settings, sizeof settings},
        {"log without its range", ZT684_REQ_GET_LOG, nullptr, 0, &log, sizeof log},
        {"log range into nothing", ZT684_REQ_GET_LOG, &range, sizeof range, nullptr, 0},
        {"log cleared with an answer", ZT684_REQ_CLEAR_LOG, nullptr, 0, &word, sizeof word},
        {"reading without its slot", ZT684_REQ_SLOT_READING, nullptr, 0, &reading,
         sizeof reading},
        {"reading from the data set", ZT684_REQ_SLOT_READING, &data, sizeof data, &reading,
         sizeof reading},
    };
    std::map<int, int> before;
    // Copied after open(), so frames sent while opening do not count. The whole map is compared,
    // which catches a frame of any command and not just the one the request stands for.
    with([&](zt7e_emu::zt684_station &s) { before = s.count; });
    for (const auto &rc : cases) {
        EXPECT_EQ(87, call(c, rc)) << rc.what;
        std::map<int, int> now;
        with([&](zt7e_emu::zt684_station &s) { now = s.count; });
        EXPECT_EQ(before, now) << rc.what;
    }
}

} // namespace
