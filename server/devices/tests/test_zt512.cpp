// The Wi-Fi logger device class's rules: the memory fill of the page ring, the link state from
// the contact age, and which per-logger alarms a logger's state raises.
#include "devices/zt512.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "devices/registry.h"
#include "ztdp/zt512.h"

namespace {

// The expected values fit a ring of the 508 pages 4 to 511, in thousandths and rounded down: page
// 131 gives (131 - 4) * 1000 / 508 = 250, and page 511 gives 507 * 1000 / 508 = 998. Once the
// cycle count is above 0 the ring has been filled, so the result stays at 1000 wherever the page
// stands.
TEST(Zt512Class, MemoryFillCountsThePagesWrittenOfTheRing) {
    struct fill_case {
        uint16_t page, cycle;
        bool known;
        uint16_t fill;
    };
    // Pages outside 4 to 511 are unknown even when the cycle count is not 0, as 0xFFFF with cycle
    // 1 shows, so the range check has to win over the full-ring rule.
    const fill_case cases[] = {
        {0, 0, false, 0},   {3, 0, false, 0},     {512, 0, false, 0},  {0xFFFF, 1, false, 0},
        {4, 0, true, 0},    {131, 0, true, 250},  {258, 0, true, 500}, {511, 0, true, 998},
        {4, 1, true, 1000}, {300, 2, true, 1000},
    };
    for (const fill_case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.page << "/" << c.cycle);
        // A start value that no case expects, so the unknown pages also prove that the function
        // writes 0 when it returns false and does not leave the caller's value in place.
        uint16_t fill = 77;
        EXPECT_EQ(zt512_device_mem_fill(c.page, c.cycle, &fill), c.known);
        EXPECT_EQ(fill, c.fill);
    }
}

// A logger is in contact (state 2) while now - contact is at most interval * factor. With 60 s and
// factor 3 the limit is 180 s: contact at 820 is 180 s old and passes, contact at 819 is 181 s old
// and fails. A contact later than now must not be subtracted as unsigned, since the wrapped age
// would look like a lost logger.
TEST(Zt512Class, LinkStateFollowsTheContactAgeAndTheTimeoutFactor) {
    struct link_case {
        uint32_t now, contact;
        uint16_t interval;
        uint32_t factor;
        bool unsupported;
        uint8_t state;
    };
    const link_case cases[] = {
        {1000, 0, 60, 3, false, 0},    // never reached
        {1000, 820, 60, 3, false, 2},  // three intervals exactly
        {1000, 819, 60, 3, false, 0},  // one second past
        {1000, 700, 60, 5, false, 2},  // a larger factor waits longer
        {1000, 990, 0, 3, false, 0},   // no interval known yet
        {1000, 1010, 60, 3, false, 2}, // the clock went back
        {1000, 990, 60, 3, true, 3},   // firmware the driver does not serve fully
        {1000, 700, 60, 0, false, 0},  // factor 0 means the default of 3
    };
    for (const link_case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.contact << " x" << c.factor);
        EXPECT_EQ(zt512_device_link_state(c.now, c.contact, c.interval, c.factor, c.unsupported),
                  c.state);
    }
}

// The limits themselves are still within range: with t_hi = 80 a temperature of 80 raises nothing
// and 81 does. A door alarm needs three flags together: alarm_door, has_door and door_alarm_on. A
// logger with link state 0 reports only the missing alarm, whatever values it last held.
TEST(Zt512Class, AlarmsOfALoggerFollowItsThresholdsAndInputs) {
    // Alarm ids count from 1 while bits count from 0, so id 1 is the lowest bit of the mask.
    auto bit = [](int id) { return 1u << (id - 1); };
    vqxc_zt512_logger_t base{};
    // The base has to be in contact with its values inside the limits; with link state 0 the
    // missing alarm would hide what the other cases change.
    base.link_state = 2;
    base.valid = 1;
    base.t_lo = 20, base.t_hi = 80, base.rh_lo = 300, base.rh_hi = 700;
    base.t_alarm_on = 1, base.rh_alarm_on = 1;
    base.has_humidity = 1;
    base.temperature = 50, base.humidity = 500;
    struct alarm_case {
        const char *what;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*change)(vqxc_zt512_logger_t &);
        uint32_t bits;
    };
    const alarm_case cases[] = {
        {"within", [](vqxc_zt512_logger_t &) {}, 0},
        {"T low", [](vqxc_zt512_logger_t &l) { l.temperature = 19; }, bit(ZT512_ALARM_T_LO)},
        {"T at the limit", [](vqxc_zt512_logger_t &l) { l.temperature = 80; }, 0},
        {"T high", [](vqxc_zt512_logger_t &l) { l.temperature = 81; }, bit(ZT512_ALARM_T_HI)},
        {"T alarm off", [](vqxc_zt512_logger_t &l) { l.temperature = 81, l.t_alarm_on = 0; }, 0},
        {"RH high", [](vqxc_zt512_logger_t &l) { l.humidity = 701; }, bit(ZT512_ALARM_RH_HI)},
        {"RH low without humidity",
         [](vqxc_zt512_logger_t &l) { l.humidity = 10, l.has_humidity = 0; }, 0},
        {"lost: no value alarms",
         [](vqxc_zt512_logger_t &l) { l.link_state = 0, l.temperature = 99; },
         bit(ZT512_ALARM_MISSING)},
        {"power", [](vqxc_zt512_logger_t &l) { l.alarm_power = 1; }, bit(ZT512_ALARM_POWER)},
        {"door without the input",
         [](vqxc_zt512_logger_t &l) { l.alarm_door = 1, l.door_alarm_on = 1; }, 0},
        {"door", [](vqxc_zt512_logger_t &l) { l.alarm_door = 1, l.has_door = 1, l.door_alarm_on = 1; },
         bit(ZT512_ALARM_DOOR)},
        {"door alarm off", [](vqxc_zt512_logger_t &l) { l.alarm_door = 1, l.has_door = 1; }, 0},
        {"door of a lost logger",
         [](vqxc_zt512_logger_t &l) {
             // The three door flags are set as in the "door" case, so the lost link alone is what
             // removes the door bit here.
             l.alarm_door = 1, l.has_door = 1, l.door_alarm_on = 1, l.link_state = 0;
         },
         bit(ZT512_ALARM_MISSING)},
    };
    for (const alarm_case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case changes its own copy, so a change does not carry over into the next one.
        vqxc_zt512_logger_t l = base;
        c.change(l);
        EXPECT_EQ(zt512_device_alarms(&l), c.bits);
    }
}

// The door from the recent pairs (temperature, door), newest first, 10 minutes apart: open
// with the newest pair, in alarm once the newest run of open pairs began at least the door time
// before the logger's clock.
TEST(Zt512Class, DoorOpenAndItsAlarmFromTheRecentPairsAndTheDoorTime) {
    constexpr uint32_t k_newest = 1790000000;
    struct door_case {
        const char *what;
        bool second_channel;
        // With pairs 600 s apart, {1, 1, 1, 0} opened 1200 s before the newest sample; the clock
        // 10 s later makes that 1210 s, past a door time of 1200. In {1, 1, 0, 1} the closed pair
        // ends the run, which leaves 610 s and no alarm; the older open pair does not count.
        std::vector<uint16_t> doors; // newest first
        // May lie before the samples. With {1, 1} the run began at k_newest - 600 and the clock
        // reads k_newest - 700, so the run starts in the clock's future. Even a door time of 0
        // then gives no alarm, while an unsigned difference would wrap to a huge open time.
        uint32_t clock;
        uint16_t door_time;
        uint8_t open, alarm;
    } cases[] = {
        {"closed", true, {0, 1, 1}, k_newest + 3000, 0, 0, 0},
        {"just opened, no door time", true, {1, 0}, k_newest, 0, 1, 1},
        {"open 30 s of 60", true, {1, 0}, k_newest + 30, 60, 1, 0},
        {"open 60 s of 60", true, {1, 0}, k_newest + 60, 60, 1, 1},
        {"open since two pairs back", true, {1, 1, 1, 0}, k_newest + 10, 1200, 1, 1},
        {"open since one pair back", true, {1, 1, 0, 1}, k_newest + 10, 1200, 1, 0},
        {"clock behind the samples", true, {1, 1}, k_newest - 700, 0, 1, 0},
        {"no recent pairs", true, {}, k_newest, 0, 0, 0},
        {"no door input", false, {1, 1}, k_newest + 3000, 0, 0, 0},
    };
    for (const door_case &c : cases) {
        SCOPED_TRACE(c.what);
        zt512_status_t s{};
        s.second_channel = c.second_channel;
        s.newest_sample = k_newest;
        s.g1 = 10;
        s.clock = c.clock;
        s.e5 = c.door_time;
        // Counts pairs, not values: recent holds twice as many entries, with the temperature at 2
        // * i and the door at 2 * i + 1.
        s.recent_count = uint8_t(c.doors.size());
        for (size_t i = 0; i < c.doors.size(); ++i) {
            s.recent[2 * i] = 215;
            s.recent[2 * i + 1] = c.doors[i];
        }
        // Neither output may keep its 9, so the function has to write both also when there are no
        // pairs or no door input.
        uint8_t open = 9, alarm = 9;
        zt512_device_door(&s, &open, &alarm);
        EXPECT_EQ(open, c.open);
        EXPECT_EQ(alarm, c.alarm);
    }
}

// The block holds one byte per input in each group, indexed by the input's number: kinds from 64,
// enable flags from 114, low alarms from 73, high alarms from 81. Input 3 is thus bytes 67, 117,
// 76 and 84. An alarm byte counts only if the input has both a kind and its enable flag.
TEST(Zt512Class, Zt527AlarmsComeFromTheBlockForEnabledInputsOfAKind) {
    auto bit = [](int id) { return 1u << (id - 1); };
    struct alarm_case {
        const char *what;
        std::vector<std::pair<size_t, uint8_t>> bytes; // offset, value
        uint32_t bits;
    };
    // Input 0 is a temperature input, enabled; input 3 has no kind; input 5 is not enabled.
    const std::vector<std::pair<size_t, uint8_t>> inputs = {
        {464, 2}, {64, 1}, {114, 1}, {117, 1}, {69, 3}};
    const alarm_case cases[] = {
        {"quiet", {}, 0},
        {"low of input 0", {{73, 1}}, bit(2)},
        {"high of input 0", {{81, 1}}, bit(10)},
        {"input without a kind", {{76, 1}, {84, 1}}, 0},
        {"input not enabled", {{78, 1}}, 0},
        {"external power", {{51, 1}}, bit(18)},
        {"not connected", {{464, 0}}, bit(1)},
    };
    for (const alarm_case &c : cases) {
        SCOPED_TRACE(c.what);
        uint8_t block[VQXC_ZT527_LOGGER_SIZE] = {};
        for (const auto &[at, v] : inputs)
            block[at] = v;
        // Has to run after the common inputs: the "not connected" case sets byte 464 to 0 over the
        // 2 written there before.
        for (const auto &[at, v] : c.bytes)
            block[at] = v;
        EXPECT_EQ(zt527_device_alarms(block), c.bits);
    }
    // This ring starts at page 2 and has 254 pages: page 129 gives (129 - 2) * 1000 / 254 = 500.
    // Page 1 lies before it and is unknown.
    uint16_t fill = 0;
    EXPECT_FALSE(zt527_device_mem_fill(1, 0, &fill));
    EXPECT_TRUE(zt527_device_mem_fill(129, 0, &fill));
    EXPECT_EQ(fill, 500);
    EXPECT_TRUE(zt527_device_mem_fill(2, 1, &fill));
    EXPECT_EQ(fill, 1000);
}

// Numbers in the block are stored low byte first: 0x50, 0x25 is 0x2550 = 9552, and 0xE1, 0x01 is
// 481. The texts are copied in without a terminator and rely on the zeroed block for it, except
// the key, whose 65 bytes run right up to the channel at 409.
TEST(Zt512Class, WifiBlockFieldsSitAtTheirOffsets) {
    uint8_t block[VQXC_ZT512_WIFI_SIZE] = {};
    const uint8_t ip[4] = {0x01, 0x00, 0xA8, 0xC0}; // 192.168.0.1, first octet high
    std::memcpy(block, ip, 4);
    block[16] = 0x7F;
    std::memcpy(block + 20, "data.example", 12);
    block[276] = 0x50, block[277] = 0x25; // port 9552
    block[278] = 1;
    std::memcpy(block + 280, "Hala", 4);
    std::memset(block + 344, 'k', 65); // a key filling its field, without its terminator
    block[409] = 11, block[410] = 1, block[411] = 1;
    block[426] = 0xE1, block[427] = 0x01; // 4.81
    std::memcpy(block + 428, "00:06:66:aa:bb:cc", 17);
    block[448] = 1;
    wifly_config_t c{};
    zt512_device_wifi_from_block(block, &c);
    EXPECT_EQ(c.ip, 0xC0A80001u);
    EXPECT_EQ(c.host_address, 0x7Fu);
    EXPECT_STREQ(c.host_name, "data.example");
    EXPECT_EQ(c.host_port, 9552);
    EXPECT_EQ(c.dhcp, 1);
    EXPECT_STREQ(c.ssid, "Hala");
    EXPECT_EQ(std::strlen(c.key), 64u); // cut to the field, terminated
    EXPECT_EQ(c.channel, 11);
    EXPECT_EQ(c.ext_antenna, 1);
    EXPECT_EQ(c.rate_flag, 1);
    EXPECT_EQ(c.version, 481);
    EXPECT_STREQ(c.mac, "00:06:66:aa:bb:cc");
    EXPECT_EQ(c.mac_valid, 1);
    // Left uninitialised on purpose of the comparison below: zt512_device_wifi_to_block has to
    // write the whole block, the bytes between the fields included, for the two to match.
    uint8_t back[VQXC_ZT512_WIFI_SIZE];
    zt512_device_wifi_to_block(&c, back);
    block[344 + 64] = 0; // the key comes back terminated
    EXPECT_EQ(std::memcmp(back, block, sizeof block), 0);
}

TEST(Zt512Class, TheKeywordsResolveToTheirRows) {
    for (auto [type, expected] :
         {std::pair{"ZT512", &zt512_device_query}, std::pair{"ZT527", &zt527_device_query}}) {
        // Reset for each keyword, so a failed lookup cannot pass with the pointer found for the
        // one before.
        vqxs_device_query_t query = nullptr;
        EXPECT_EQ(vqxs_device_class_resolve(type, &query), 0) << type;
        EXPECT_EQ(query, expected) << type;
    }
}

// Each "/" or control character in the name becomes one "_", so the only separator left is the one
// put before the suffix; "../Inny" becomes the single level ".._Inny". Bytes of UTF-8 letters must
// pass unchanged, which a control character test on signed char would break, as they are negative
// there.
TEST(Zt512Class, SeriesNamesKeepALoggersNameInsideItsOwnSeries) {
    const struct {
        const char *name, *suffix, *series;
    } cases[] = {
        {"Chłodnia", "T", "Chłodnia/T"},
        {"ZT-512 nr 21", "RH", "ZT-512 nr 21/RH"},
        {"Hala/2", "T", "Hala_2/T"},
        {"../Inny", "DOOR", ".._Inny/DOOR"},
        {"Tab\tLinia\n", "T", "Tab_Linia_/T"},
        {"T1", "Temperatura 1", "T1/Temperatura 1"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(zt512_device_series_name(c.name, c.suffix), c.series) << c.name;
}

} // namespace
