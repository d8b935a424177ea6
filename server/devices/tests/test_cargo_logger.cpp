// The shipment terminal class's pieces: the terminal's 248-byte unit filled field by field, the
// shipment's info pack, the input series names and the registry row.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "common/byteorder.h"
#include "devices/cargo_logger.h"
#include "devices/registry.h"
#include "records/receiver_record.h"

namespace {

TEST(CargoLoggerClass, TerminalFillsItsUnitFieldByField) {
    cargo_logger_data_t d{};
    d.serial = 0x01020304;
    d.firmware.major = 1, d.firmware.minor = 3, d.firmware.patch = 16;
    d.data_valid = 1;
    d.error = 1;
    d.clock_off = 1;
    d.hidden = 1;
    d.downloading = 1;
    d.progress = 7, d.progress_max = 10;
    // Fields of the driver's record that the unit does not carry must not leak into it.
    std::memset(d.raw, 0xAB, sizeof d.raw);
    std::memset(d.model_block, 0xCD, sizeof d.model_block);
    uint8_t unit[VQXC_CARGO_UNIT_SIZE];
    std::memset(unit, 0xEE, sizeof unit);
    cargo_logger_device_unit(d, 1800000000u, unit);

    EXPECT_EQ(vqx::get_le32(unit + VQXC_CARGO_U_SERIAL), 0x01020304u);
    EXPECT_EQ(unit[VQXC_CARGO_U_FIRMWARE], 1);
    EXPECT_EQ(unit[VQXC_CARGO_U_FIRMWARE + 1], 3);
    EXPECT_EQ(unit[VQXC_CARGO_U_FIRMWARE + 2], 16);
    EXPECT_EQ(unit[VQXC_CARGO_U_CONTACT_VALID], 1);
    EXPECT_EQ(unit[VQXC_CARGO_U_UNSUPPORTED], 0);
    EXPECT_EQ(unit[VQXC_CARGO_U_NAME], 0); // no name: the client names it by its serial
    EXPECT_EQ(unit[VQXC_CARGO_U_ERROR], 1);
    EXPECT_EQ(unit[VQXC_CARGO_U_CLOCK_NOT_SET], 1);
    EXPECT_EQ(unit[VQXC_CARGO_U_HIDDEN], 1);
    EXPECT_EQ(unit[VQXC_CARGO_U_READING], 1);
    EXPECT_EQ(vqx::get_le32(unit + VQXC_CARGO_U_REMAINING), 7u);
    EXPECT_EQ(vqx::get_le32(unit + VQXC_CARGO_U_TOTAL), 10u);
    EXPECT_EQ(vqx::get_le32(unit + VQXC_CARGO_U_LAST_CONTACT), 1800000000u);
    // Everything else is zero.
    std::set<size_t> set_bytes = {0, 1, 2, 3, 4, 5, 6, 116, 228, 229, 230, 231, 232, 236,
                                  240, 241, 242, 243};
    for (size_t i = 0; i < VQXC_CARGO_UNIT_SIZE; ++i) {
        if (set_bytes.count(i) == 0) {
            EXPECT_EQ(unit[i], 0) << "byte " << i;
        }
    }

    // Not downloading: no progress shown, whatever the driver's counters hold.
    d.downloading = 0;
    cargo_logger_device_unit(d, 0, unit);
    EXPECT_EQ(unit[VQXC_CARGO_U_READING], 0);
    EXPECT_EQ(vqx::get_le32(unit + VQXC_CARGO_U_REMAINING), 0u);
    EXPECT_EQ(vqx::get_le32(unit + VQXC_CARGO_U_TOTAL), 0u);
    EXPECT_EQ(vqx::get_le32(unit + VQXC_CARGO_U_LAST_CONTACT), 0u);
}

TEST(CargoLoggerClass, ShipmentPackCarriesTheLogsKeys) {
    cargo_logger_log_t log;
    log.id = 4;
    log.serial = 555;
    std::memcpy(log.cargo_name, "Apples", 7);
    log.kinds[0] = 1, log.kinds[1] = 2;
    log.interval = 300;
    log.alarm_lo[0] = -50, log.alarm_lo[1] = 300;
    log.alarm_hi[0] = 100, log.alarm_hi[1] = 900;
    log.config_id = 9;
    log.start = 1800000000;
    log.last_change = 1800003600;
    log.end = 0; // running: the pack ends at the last change
    auto entries = cargo_logger_device_pack(31, log);
    std::string joined;
    for (const auto &e : entries) joined += e.key + "=" + e.value + ";";
    EXPECT_EQ(joined, "device_id=31;time_from=1800000000;time_to=1800003600;config_id=9;"
                      "interval=300;cargo_name=Apples;dev_sn=555;input_type=1,2;"
                      "input_alarm_lo=-50,300;input_alarm_hi=100,900;");
    log.end = 1800007200; // ended: the pack ends with the log
    entries = cargo_logger_device_pack(31, log);
    EXPECT_EQ(entries[2].value, "1800007200");
}

TEST(CargoLoggerClass, PackIdsAreStablePerLogAndDifferBetweenTerminals) {
    const int32_t a = cargo_logger_device_pack_id(31, 4, 1800000000);
    EXPECT_GT(a, 0);
    EXPECT_EQ(a, cargo_logger_device_pack_id(31, 4, 1800000000));
    EXPECT_NE(a, cargo_logger_device_pack_id(32, 4, 1800000000));
    EXPECT_NE(a, cargo_logger_device_pack_id(31, 5, 1800000000));
}

TEST(CargoLoggerClass, InputSeriesFollowTheirKinds) {
    struct row {
        uint8_t k0, k1;
        const char *s0, *s1;
    } rows[] = {
        {1, 2, "T", "RH"}, {2, 1, "RH", "T"}, {1, 1, "T", "T1"}, {0, 2, "", "RH"}, {3, 0, "", ""},
    };
    for (const row &r : rows) {
        cargo_logger_log_t log;
        log.kinds[0] = r.k0, log.kinds[1] = r.k1;
        EXPECT_EQ(cargo_logger_device_series(log, 0), r.s0) << int(r.k0) << "," << int(r.k1);
        EXPECT_EQ(cargo_logger_device_series(log, 1), r.s1) << int(r.k0) << "," << int(r.k1);
    }
}

TEST(CargoLoggerClass, AlarmsFollowTheNewestReportOfEachInput) {
    struct row {
        int16_t older0, newest0, newest1;
        uint8_t kind1;
        uint32_t bits;
    } rows[] = {
        {500, 0, 500, 2, 0},                       // inside both limits; an old excursion
        {0, -60, 500, 2, 1u << 1},                 // input 1 below: id 2
        {0, 0, 950, 2, 1u << 10},                  // input 2 above: id 11
        {0, 150, 250, 2, (1u << 9) | (1u << 2)},   // input 1 above (10), input 2 below (3)
        {0, 0, 250, 0, 0},                         // an input without a kind raises nothing
    };
    for (const row &r : rows) {
        cargo_logger_log_t log;
        log.kinds[0] = 1, log.kinds[1] = r.kind1;
        log.alarm_lo[0] = -50, log.alarm_hi[0] = 100;
        log.alarm_lo[1] = 300, log.alarm_hi[1] = 900;
        log.entries.push_back({100, 1, 0, r.older0, 0, ""});
        log.entries.push_back({200, 1, 0, r.newest0, 0, ""});
        log.entries.push_back({150, 2, 1, r.newest1, 0, ""});
        log.entries.push_back({210, CARGO_KIND_COMMENT, CARGO_SLOT_COMMENT, 0, 0, "x"});
        EXPECT_EQ(cargo_logger_device_alarms(log), r.bits)
            << r.newest0 << " " << r.newest1 << " " << int(r.kind1);
    }
}

TEST(CargoLoggerClass, TheKeywordResolvesToItsClass) {
    vqxs_device_query_t query = nullptr;
    EXPECT_EQ(vqxs_device_class_resolve("CARGO-LOGGER", &query), 0);
    EXPECT_EQ(query, &cargo_logger_device_query);
}

} // namespace
