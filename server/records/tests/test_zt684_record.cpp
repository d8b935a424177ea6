// The ZT684 station's current-data record through its model-table row: every named field at its
// place in the wire order, the record's unused bytes left out, and decoding refusing a station
// identifier that does not end in its field or a record cut short.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "record_codec.h"
#include "records/device_records.h"
#include "records/zt684_record.h"

namespace {

// The caller must leave four bytes from at on, since nothing is checked here. Each byte is widened
// before its shift, so a top byte of 0x80 or more does not reach the sign bit of an int.
uint32_t le32(const std::vector<uint8_t> &b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
           uint32_t(b[at + 3]) << 24;
}

TEST(zt684_record, fields_travel_in_wire_order) {
    const vqxc_device_model_t *row = vqxc_device_model_find("ZT684");
    ASSERT_NE(row, nullptr);
    zt684_device_data_t r{};
    r.station_ok = 1;
    r.level = 31;
    // The unused bytes get 0xAA while the record is otherwise zero or known, so one that slipped
    // into the wire form would shift or spoil the bytes compared below.
    std::memset(r.unused2, 0xAA, sizeof r.unused2);
    r.rom_major = 3, r.rom_minor = 7, r.rom_day = 5, r.rom_month = 6;
    r.unused9 = 0xAA;
    r.rom_year = 2019;
    r.flash_major = 7, r.flash_minor = 8, r.flash_patch = 9, r.flash_day = 10,
    r.flash_month = 11;
    r.unused17 = 0xAA;
    r.flash_year = 2022;
    r.serial = 6840;
    // The record started as zeros, so the identifier's field is zero after its end, which the
    // nine-byte comparison at 17 relies on.
    std::strcpy(r.station_id, "STAC1");
    r.housing_open = 1;
    // Nine words in wire order, told apart by their low byte, 0x00 to 0x08. They fill bytes 27 to
    // 62, which is why the voltages start at 63.
    uint32_t *const words[] = {&r.station_time, &r.newest_record, &r.next_log_time,
                               &r.log_count,    &r.log_bytes,     &r.log_size,
                               &r.record_size,  &r.log_first,     &r.log_last};
    for (size_t i = 0; i < std::size(words); ++i) *words[i] = 0x11223300u + uint32_t(i);
    r.mains_voltage = 0x3F, r.solar_voltage = 0x40, r.battery_voltage = 0x41;
    r.internal_t = 0x42, r.battery_t = 0x43, r.status_last = 0x44;
    std::memset(r.unused74, 0xAA, sizeof r.unused74);
    r.results_time = 1700000000;
    // Each module's bytes start 16 higher than the previous one's, so two swapped modules would
    // not compare equal; values above 255 wrap.
    for (int m = 0; m < VQXS_ZT684_MODULES; ++m) {
        r.module[m].type = uint32_t(m + 1);
        for (size_t k = 0; k < sizeof r.module[m].field; ++k)
            r.module[m].field[k] = uint8_t(m * 16 + k);
    }
    r.auto_read = 1;
    r.auto_clock = 1;
    r.read_progress = 0x1234;

    const std::vector<uint8_t> bytes = record_test::encode(row->codec, &r, row->version);
    // The head takes 73 bytes, nine modules of 148 take 1332, and the reading flags with the
    // progress take 4: 73 + 1332 + 4 = 1409.
    ASSERT_EQ(bytes.size(), 1409u);
    // The two-byte values are little-endian: 2019 is 0x07E3, 2022 is 0x07E6 and the serial 6840 is
    // 0x1AB8.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 17),
              (std::vector<uint8_t>{1, 31, 3, 7, 5, 6, 0xE3, 0x07, 7, 8, 9, 10, 11, 0xE6, 0x07,
                                    0xB8, 0x1A}));
    EXPECT_EQ(std::memcmp(bytes.data() + 17, "STAC1\0\0\0\0", 9), 0);
    EXPECT_EQ(bytes[26], 1);
    for (size_t i = 0; i < std::size(words); ++i)
        EXPECT_EQ(le32(bytes, 27 + 4 * i), 0x11223300u + i) << i;
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 63, bytes.begin() + 69),
              (std::vector<uint8_t>{0x3F, 0x40, 0x41, 0x42, 0x43, 0x44}));
    EXPECT_EQ(le32(bytes, 69), 1700000000u);
    for (int m = 0; m < VQXS_ZT684_MODULES; ++m) {
        // A module is its four-byte type and 144 field bytes, so module 2 starts at 73 + 296 =
        // 369.
        const size_t at = 73 + 148 * size_t(m);
        EXPECT_EQ(le32(bytes, at), uint32_t(m + 1)) << m;
        EXPECT_EQ(std::memcmp(bytes.data() + at + 4, r.module[m].field, 144), 0) << m;
    }
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 1405, bytes.end()),
              (std::vector<uint8_t>{1, 1, 0x34, 0x12}));

    // Decoded, the named fields come back and the unused bytes stay clear; encoded again, the
    // same bytes.
    zt684_device_data_t back{};
    ASSERT_EQ(record_test::decode(row->codec, bytes, &back, row->version), 0);
    // The expected record is the source with its unused bytes cleared: they are not sent, and back
    // held zeros there before decoding.
    zt684_device_data_t expected = r;
    std::memset(expected.unused2, 0, sizeof expected.unused2);
    expected.unused9 = expected.unused17 = 0;
    std::memset(expected.unused74, 0, sizeof expected.unused74);
    EXPECT_EQ(std::memcmp(&back, &expected, sizeof back), 0);
    EXPECT_EQ(record_test::encode(row->codec, &back, row->version), bytes);

    // An identifier without its end, or a record cut short, does not decode.
    std::vector<uint8_t> open_id = bytes;
    // All nine bytes of the field are overwritten, so no terminating zero is left inside it, while
    // the record keeps its full length.
    std::memset(open_id.data() + 17, 'A', 9);
    std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 1);
    for (const std::vector<uint8_t> *bad : {&open_id, &cut}) {
        // A new record for each case, so the first refusal cannot influence the second.
        zt684_device_data_t refused{};
        EXPECT_NE(record_test::decode(row->codec, *bad, &refused, row->version), 0);
    }
}

} // namespace
