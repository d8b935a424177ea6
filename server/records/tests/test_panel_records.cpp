// The ZT645 and ZT647 panel recorders' records: the current-data record of both models through
// their model-table rows (the ZT647's carries the panel's name), and the device functions'
// request records in their wire order and sizes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "record_codec.h"
#include "records/device_records.h"
#include "records/panel_records.h"

namespace {

// Builds one sample record and runs it through the panel recorders' codecs: encode, check sizes
// and offsets, decode into another struct, compare. The three models share zt645_data_t, and the
// codec and version are taken from the model-table row, so a row tied to the wrong codec shows up
// as a wrong size or byte. The sample also fills fields that some models do not send, which lets
// the tests see them dropped. The small function records skip the table and go straight through
// their serializers against literal bytes.
zt645_data_t panel_sample(uint8_t seed) {
    zt645_data_t r{};
    r.version = 208u + seed;
    r.serial = uint16_t(0x1234 + seed);
    r.probe_absent_1 = 1;
    r.probe_version = 5;
    r.calibration_month = 11;
    r.probe_serial = 0x0102;
    r.calibration_year = 2023;
    r.t1_present = r.rh_present = r.dp_present = 1;
    r.t_hi_res = 1;
    r.pressure = 10132;
    r.rh = 455;
    r.t1 = -1250 - seed;
    r.t2 = 2150;
    r.dew_point = -33;
    r.water_vapour = 12000;
    r.rh_alarm = 1;
    r.panel_time = 1700000000;
    r.read_progress = 50;
    r.auto_read = 1;
    r.log_position = 4;
    r.auto_clock = 1;
    std::strcpy(r.modem_name, "Hala 3");
    return r;
}

// Both models use the same struct, and the row's codec decides whether the name travels. That
// field alone makes the difference in size: 57 + 15 = 72.
TEST(panel_records, both_models_round_trip_their_named_fields) {
    const struct {
        const char *model;
        uint16_t type;
        uint32_t size;
        size_t wire; // bytes of the encoded record
        bool name;
    } cases[] = {
        {"ZT645", 62, VQXS_ZT645_DATA_SIZE, 57, false},
        {"ZT647", 63, VQXS_ZT647_DATA_SIZE, 72, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.model);
        const vqxc_device_model_t *row = vqxc_device_model_find(c.model);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->type, c.type);
        EXPECT_EQ(row->size, c.size);
        EXPECT_EQ(row->version, VQXS_PANEL_RECORD_VERSION);
        // Seed 7 gives version 215 and a serial low byte of 0x3B. Both still fit in one byte, so
        // the single-byte checks below need no carry.
        for (uint8_t seed : {0, 7}) {
            zt645_data_t r = panel_sample(seed);
            const std::vector<uint8_t> bytes = record_test::encode(row->codec, &r, row->version);
            ASSERT_EQ(bytes.size(), c.wire);
            // The head: version, serial, then (ZT647) the name's 15 bytes.
            EXPECT_EQ(bytes[0], uint8_t(208 + seed));
            EXPECT_EQ(bytes[4], uint8_t(0x34 + seed));
            if (c.name) {
                EXPECT_EQ(0, std::memcmp(bytes.data() + 6, "Hala 3", 6));
            }
            // The automatic reading's fields close the record.
            const size_t end = bytes.size();
            // Offsets are counted from the end so that they serve both models, although the name
            // moves whatever follows the serial by 15 bytes.
            EXPECT_EQ(bytes[end - 5], 50);
            EXPECT_EQ(bytes[end - 4], 1);
            EXPECT_EQ(bytes[end - 3], 4);
            EXPECT_EQ(bytes[end - 1], 1);

            // Starts zeroed, so a field that is absent from the wire compares as empty or 0 after
            // decoding.
            zt645_data_t back{};
            ASSERT_EQ(0, record_test::decode(row->codec, bytes, &back, row->version));
            EXPECT_EQ(back.version, r.version);
            EXPECT_EQ(back.t1, r.t1);
            EXPECT_EQ(back.rh, r.rh);
            EXPECT_EQ(back.pressure, r.pressure);
            EXPECT_EQ(back.rh_alarm, 1);
            EXPECT_EQ(back.panel_time, r.panel_time);
            EXPECT_EQ(back.log_position, 4);
            EXPECT_STREQ(back.modem_name, c.name ? "Hala 3" : ""); // the ZT645 carries none
            // Encoding the decoded record again covers the fields that are not compared one by
            // one: a non-zero value lost in decoding would change the bytes.
            EXPECT_EQ(bytes, record_test::encode(row->codec, &back, row->version));

            // A record cut short does not decode.
            std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 1);
            zt645_data_t partial{};
            EXPECT_NE(0, record_test::decode(row->codec, cut, &partial, row->version));
        }
    }
}

// A name filling its 15 bytes comes back terminated.
TEST(panel_records, zt647_name_is_terminated_inside_its_field) {
    zt645_data_t r{};
    // Fills the whole wire field and leaves no room in it for a zero byte, so the terminator
    // cannot travel with the name.
    std::memset(r.modem_name, 'A', VQXS_PANEL_NAME_SIZE);
    std::vector<uint8_t> bytes = record_test::encode(vqxs_zt647_data_serialize, &r);
    zt645_data_t back;
    // With the target full of 0x55 no zero is left there by chance. The terminator that strlen
    // finds at index 15 has to come from the decoder.
    std::memset(&back, 0x55, sizeof back);
    ASSERT_EQ(0, record_test::decode(vqxs_zt647_data_serialize, bytes, &back));
    EXPECT_EQ(std::strlen(back.modem_name), size_t(VQXS_PANEL_NAME_SIZE));
}

// The ZT643v3's record: one interface, no pressure, no name; the same struct.
TEST(panel_records, zt643v3_record_of_its_one_interface) {
    const vqxc_device_model_t *row = vqxc_device_model_find("ZT643v3");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->type, 104u);
    EXPECT_EQ(row->size, uint32_t(VQXS_ZT643V3_DATA_SIZE));
    EXPECT_EQ(row->version, VQXS_PANEL_RECORD_VERSION);
    // The sample sets t2 to 2150 and pressure to 10132, so the zeros expected below show that
    // neither value was carried over.
    zt645_data_t r = panel_sample(3);
    const std::vector<uint8_t> bytes = record_test::encode(row->codec, &r, row->version);
    ASSERT_EQ(bytes.size(), 46u);
    zt645_data_t back{};
    ASSERT_EQ(0, record_test::decode(row->codec, bytes, &back, row->version));
    EXPECT_EQ(back.t1, r.t1);
    EXPECT_EQ(back.rh_alarm, 1);
    EXPECT_EQ(back.log_position, 4);
    EXPECT_EQ(back.t2, 0);       // not carried
    EXPECT_EQ(back.pressure, 0); // not carried
    EXPECT_EQ(bytes, record_test::encode(row->codec, &back, row->version));
    // This model sends the memory size first, then the interval and the flags. The ZT645
    // serializer sends the same struct as interval, flags, memory size, so the two are not
    // interchangeable.
    zt645_log_settings_t log{0x0010, 0x000A, 0x0101};
    EXPECT_EQ(record_test::encode(vqxs_zt643v3_log_settings_serialize, &log),
              (std::vector<uint8_t>{0x10, 0, 0x0A, 0, 0x01, 0x01}));
}

TEST(panel_records, function_records_in_wire_order) {
    // Each field has a different value, so a swapped pair would show in the bytes.
    zt645_log_settings_t log{0x0010, 0x000A, 0x0101};
    EXPECT_EQ(record_test::encode(vqxs_zt645_log_settings_serialize, &log),
              (std::vector<uint8_t>{0x0A, 0, 0x01, 0x01, 0x10, 0}));
    // 0x0203 goes out low byte first as 3, 2.
    zt645_memory_read_t read{1, 1, 0x0203, 0};
    EXPECT_EQ(record_test::encode(vqxs_zt645_memory_read_serialize, &read),
              (std::vector<uint8_t>{1, 1, 3, 2, 0, 0}));
    zt645_clock_t clock{0x01020304};
    EXPECT_EQ(record_test::encode(vqxs_zt645_clock_serialize, &clock),
              (std::vector<uint8_t>{4, 3, 2, 1}));
    // 1013 is 0x03F5, sent in two bytes with the low one first.
    zt645_pressure_t pressure{1013};
    EXPECT_EQ(record_test::encode(vqxs_zt645_pressure_serialize, &pressure),
              (std::vector<uint8_t>{0xF5, 0x03}));
    zt645_byte_t byte{30};
    EXPECT_EQ(record_test::encode(vqxs_zt645_byte_serialize, &byte), std::vector<uint8_t>{30});
    zt645_display_t display{1, 2, 0, 3};
    EXPECT_EQ(record_test::encode(vqxs_zt645_display_serialize, &display),
              (std::vector<uint8_t>{1, 2, 0, 3}));
    // The wire order differs from the struct order: T1 = 1 moves from second to fourth place and P
    // = 1 from last to second.
    zt645_history_t history{1, 1, 0, 0, 1}; // automatic, T1, T2, RH, P
    EXPECT_EQ(record_test::encode(vqxs_zt645_history_serialize, &history),
              (std::vector<uint8_t>{1, 1, 0, 1, 0})); // automatic, P, RH, T1, T2
    zt645_modem_alarm_t modem{};
    modem.hysteresis[3] = 7;
    modem.enabled[7] = 1;
    modem.repeat_time = 2;
    const std::vector<uint8_t> modem_bytes =
        record_test::encode(vqxs_zt645_modem_alarm_serialize, &modem);
    ASSERT_EQ(modem_bytes.size(), 58u); // thresholds, hystereses, flags, repeat time
    // Eight 4-byte thresholds fill bytes 0 to 31, so hysteresis[3] starts at 32 + 3 * 4 = 44. The
    // eight flags follow at 48 to 55, and the repeat time takes the last two bytes.
    EXPECT_EQ(modem_bytes[44], 7);
    EXPECT_EQ(modem_bytes[55], 1);
    EXPECT_EQ(modem_bytes[56], 2);
    zt645_modem_alarm_t modem_back{};
    ASSERT_EQ(0, record_test::decode(vqxs_zt645_modem_alarm_serialize, modem_bytes, &modem_back));
    EXPECT_EQ(modem_back.hysteresis[3], 7);
    EXPECT_EQ(modem_back.repeat_time, 2);
    zt645_alarm_t alarm{};
    alarm.threshold[7] = -2;
    alarm.signal_delay = 9;
    const std::vector<uint8_t> alarm_bytes = record_test::encode(vqxs_zt645_alarm_serialize, &alarm);
    ASSERT_EQ(alarm_bytes.size(), 42u);
    // threshold[7] starts at 7 * 4 = 28, and the low byte of -2 is 0xFE.
    EXPECT_EQ(alarm_bytes[28], 0xFE);
    EXPECT_EQ(alarm_bytes[40], 9);
    // The record takes three bytes: the 16-bit value follows the flag directly, with no alignment
    // gap.
    zt647_power_alarm_t power{1, 0x0102};
    EXPECT_EQ(record_test::encode(vqxs_zt647_power_alarm_serialize, &power),
              (std::vector<uint8_t>{1, 2, 1}));
    zt645_pin_t pin{1234};
    EXPECT_EQ(record_test::encode(vqxs_zt645_pin_serialize, &pin),
              (std::vector<uint8_t>{0xD2, 0x04, 0, 0}));
    zt645_pap_t pap{"ab", "cd", 1};
    const std::vector<uint8_t> pap_bytes = record_test::encode(vqxs_zt645_pap_serialize, &pap);
    ASSERT_EQ(pap_bytes.size(), 33u); // user, password, then the byte
    EXPECT_EQ(pap_bytes[0], 'a');
    // The user name has a fixed 16-byte field, so the password starts at 16 however short the name
    // is.
    EXPECT_EQ(pap_bytes[16], 'c');
    EXPECT_EQ(pap_bytes[32], 1);

    zt645_log_settings_t log_back{};
    // Decoding the literal bytes checks the field mapping on its own. A round trip alone would
    // pass if both directions had the same two fields swapped.
    ASSERT_EQ(0, record_test::decode(vqxs_zt645_log_settings_serialize,
                                     {0x0A, 0, 0x01, 0x01, 0x10, 0}, &log_back));
    EXPECT_EQ(log_back.memory_size, 0x10);
    EXPECT_EQ(log_back.interval, 0x0A);
    EXPECT_EQ(log_back.log_flags, 0x0101);
    // Five bytes of a six-byte record, ending in the middle of the last field.
    zt645_memory_read_t short_read{};
    EXPECT_NE(0,
              record_test::decode(vqxs_zt645_memory_read_serialize, {1, 1, 3, 2, 0}, &short_read));
}

} // namespace
