// The storage logger device class's rules: the series of an input by its kind and sensor, which
// per-input alarms the record raises, and the link state the client's warning image follows.
#include "devices/depot_logger.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct DepotRecord {
    std::vector<uint8_t> r = std::vector<uint8_t>(DEPOT_LOGGER_DATA_SIZE, 0);
    void input(unsigned i, uint8_t kind, bool on = true) {
        r[DEPOT_D_KIND + i] = kind;
        r[DEPOT_D_ENABLED + i] = on ? 1 : 0;
    }
    void name(unsigned sensor, const char *text) {
        std::strcpy(reinterpret_cast<char *>(r.data() + DEPOT_D_NAMES + 64 * sensor), text);
        r[DEPOT_D_NAMES_READ] = 1;
    }
};

TEST(DepotLoggerClass, InputsAreNamedByKindWithinTheirSensor) {
    struct series_case {
        std::vector<uint8_t> kinds; // sensor 1's six inputs (6..11)
        std::vector<std::string> names;
    };
    const series_case cases[] = {
        // Temperature kinds 1 and 2 are one group, counted together; so are pressures 4 and 5.
        {{1, 2, 3, 0, 0, 0}, {"T1", "T2", "RH", "", "", ""}},
        {{3, 4, 5, 1, 10, 11}, {"RH", "P1", "P2", "T", "D", ""}},
        {{6, 7, 8, 9, 6, 0}, {"R1", "S", "SPEED", "DIR", "R2", ""}},
    };
    for (const series_case &c : cases) {
        DepotRecord d;
        d.input(0, 1); // sensor 0's temperature does not count in sensor 1
        for (unsigned k = 0; k < 6; ++k) d.input(6 + k, c.kinds[k]);
        for (unsigned k = 0; k < 6; ++k)
            EXPECT_EQ(c.names[k], depot_logger_device_series(d.r.data(), 6 + k)) << k;
    }
    DepotRecord d;
    d.input(0, 1);
    d.input(7, 3);
    EXPECT_EQ("", depot_logger_device_series(d.r.data(), 90));
    // A named sensor has its table; an unnamed one's inputs go to the device's table.
    d.name(1, "Chłodnia 2");
    EXPECT_EQ("Lab/Dep/Chłodnia 2/RH", depot_logger_device_series_path(d.r.data(), "Lab/Dep", 7));
    EXPECT_EQ("Lab/Dep/Rejestrator 0 - T",
              depot_logger_device_series_path(d.r.data(), "Lab/Dep", 0));
    // A name with a "/" or a control character cannot point at another sensor's table.
    d.name(1, "A/B\tC");
    EXPECT_EQ("Lab/Dep/A_B_C/RH", depot_logger_device_series_path(d.r.data(), "Lab/Dep", 7));
}

TEST(DepotLoggerClass, AlarmsAreThoseOfEnabledInputsOfAValidReport) {
    auto at = [](unsigned input, bool high) {
        return size_t((high ? DEPOT_DEV_ALARM_HIGH : DEPOT_DEV_ALARM_LOW) + input - 1);
    };
    DepotRecord d;
    d.input(0, 1);
    d.input(1, 3, false); // disabled: no alarm
    d.input(89, 10);
    d.input(5, 0);        // no kind: no alarm
    uint8_t *report = d.r.data() + DEPOT_D_REPORT;
    report[DEPOT_R_FLAG_A + 0] = 1;
    report[DEPOT_R_FLAG_B + 1] = 1;
    report[DEPOT_R_FLAG_B + 89] = 1;
    report[DEPOT_R_FLAG_A + 5] = 1;
    EXPECT_TRUE(depot_logger_device_alarms(d.r.data()).none()); // the report is not valid
    report[DEPOT_R_VALID] = 1;
    auto bits = depot_logger_device_alarms(d.r.data());
    EXPECT_EQ(bits.count(), 2u);
    EXPECT_TRUE(bits[at(0, false)]); // id 1
    EXPECT_TRUE(bits[at(89, true)]); // id 180
    EXPECT_EQ(at(89, true), size_t(DEPOT_DEV_ALARMS - 1));
}

TEST(DepotLoggerClass, LinkStateFollowsFirmwareAndLastContact) {
    struct link_case {
        uint32_t serial;
        uint8_t level_known;
        uint16_t level;
        uint8_t valid;
        uint16_t interval;
        uint64_t age;
        uint8_t state;
    };
    const link_case cases[] = {
        {0, 1, 3, 1, 600, 5, 0},             // no logger yet
        {7, 1, 2, 1, 600, 5, 3},             // a feature level the driver does not serve
        {7, 1, 4, 0, 0, UINT64_MAX, 3},      // ... shown before any report
        {7, 0, 0, 1, 600, 5, 2},             // level not known yet: not refused
        {7, 1, 3, 1, 600, 1800, 2},          // three intervals exactly
        {7, 1, 3, 1, 600, 1801, 0},          // one second past
        {7, 1, 3, 0, 600, 5, 0},             // no valid report
        {7, 1, 3, 1, 600, UINT64_MAX, 0},    // no contact in this run
        {7, 1, 3, 1, 0, 3600, 2},            // interval unknown: an hour
        {7, 1, 3, 1, 0, 3601, 0},
    };
    for (const link_case &c : cases) {
        DepotRecord d;
        std::memcpy(d.r.data() + DEPOT_D_SERIAL, &c.serial, 4);
        d.r[DEPOT_D_LEVEL_KNOWN] = c.level_known;
        d.r[DEPOT_D_LEVEL] = uint8_t(c.level);
        d.r[DEPOT_D_REPORT + DEPOT_R_VALID] = c.valid;
        d.r[DEPOT_D_REPORT + DEPOT_R_WORD108] = uint8_t(c.interval);
        d.r[DEPOT_D_REPORT + DEPOT_R_WORD108 + 1] = uint8_t(c.interval >> 8);
        EXPECT_EQ(c.state, depot_logger_device_link_state(d.r.data(), c.age, 3))
            << c.serial << " level " << c.level << " age " << c.age;
    }
}

} // namespace
