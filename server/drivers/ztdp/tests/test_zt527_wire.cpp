// The ZT527 logger's wire records: registers to status block, configuration words both ways,
// the value check by channel kind, pages and recent values to records, and the chunked page
// reading.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ztdp/zt527_wire.h"

namespace {

// A register answer from register 0 for the given values (others 0), count registers.
std::vector<uint8_t> zt527_answer(std::vector<std::pair<int, uint16_t>> set, int count) {
    std::vector<uint16_t> r(count, 0);
    for (auto [i, v] : set)
        if (i < count) r[i] = v; // a register beyond the answer is not in it
    std::vector<uint8_t> p = {0, uint8_t(count)};
    for (uint16_t v : r) {
        p.push_back(uint8_t(v));
        p.push_back(uint8_t(v >> 8));
    }
    return p;
}

// Channels 0 and 2: kinds 1 (temperature) and 3 (humidity), both enabled.
const std::vector<std::pair<int, uint16_t>> zt527_th = {{3, 0x0301}, {38, 0x0500}};

TEST(zt527_wire, status_block_fields_come_from_their_registers) {
    struct {
        const char *name;
        std::vector<std::pair<int, uint16_t>> registers;
        int count;
        uint32_t offset, width;
        long expected;
    } cases[] = {
        {"mode code", {{0, 1u << 10}}, 46, 9, 1, 4},
        {"R1.3 memory full", {{1, 1u << 3}}, 46, 17, 1, 1},
        {"channel flag of channel 7", {{1, 1u << 12}}, 46, 26, 1, 1},
        {"kind of channel 1 from register 3", {{3, 0x0020}}, 46, 41, 1, 2},
        {"kind of channel 4 from register 4", {{4, 0x000B}}, 46, 44, 1, 11},
        {"active channels: kind and enabled", {{3, 0x0021}, {38, 0x0100}}, 46, 48, 1, 1},
        {"second flag of channel 7", {{5, 0x8000}}, 46, 64, 1, 1},
        {"current value of channel 3", {{10, 0xFFF6}}, 46, 110, 2, 0xFFF6},
        {"clock after the 2012 epoch", {{39, 1}, {40, 1}}, 46, 136, 4, long(ZT527_EPOCH + 65537)},
        {"memory pointer", {{41, 77}}, 46, 140, 2, 77},
        {"logging interval", {{19, 0x0A05}}, 46, 152, 1, 5},
        {"measurement interval", {{19, 0x0A05}}, 46, 153, 1, 10},
        {"newest sample", {{47, 3}, {48, 0x0201}}, 73, 156, 4,
         long(ZT527_EPOCH + 60 * (3 + 65536))},
        {"recent count of a report", {{48, 0x0200}}, 73, 160, 1, 2},
        // A '>' answer holds no recent registers.
        {"recent count of a register answer", {{48, 0x0200}}, 46, 160, 1, 0},
        {"second threshold of channel 7", {{35, 0x1234}}, 46, 246, 2, 0x1234},
        {"K4", {{18, 1u << 14}}, 46, 250, 1, 1},
        {"H2", {{18, 1u << 13}}, 46, 253, 1, 1},
        {"H6", {{37, 1u << 4}}, 46, 81, 1, 1},
        {"valid", {}, 46, 254, 1, 1},
    };
    for (const auto &c : cases) {
        uint8_t st[ZT527_STATUS_SIZE];
        std::memset(st, 0xEE, sizeof st);
        auto p = zt527_answer(c.registers, c.count);
        ASSERT_EQ(0, zt527_registers_decode(p.data(), uint32_t(p.size()), st)) << c.name;
        long got = c.width == 1 ? st[c.offset]
                   : c.width == 2 ? zt527_status_u16(st, c.offset)
                                  : long(zt527_status_u32(st, c.offset));
        EXPECT_EQ(c.expected, got) << c.name;
    }
    // Refused answers leave the block as it was.
    uint8_t st[ZT527_STATUS_SIZE];
    std::memset(st, 0xEE, sizeof st);
    const std::vector<uint8_t> refused[] = {{70, 4, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 2, 1, 0}};
    for (const auto &p : refused) {
        EXPECT_EQ(13, zt527_registers_decode(p.data(), uint32_t(p.size()), st));
        EXPECT_EQ(0xEE, st[0]);
    }
}

TEST(zt527_wire, derived_values_come_from_the_first_active_temperature_and_humidity) {
    auto regs = zt527_th;
    regs.push_back({7, 200});  // channel 0: 20.0 °C
    regs.push_back({9, 500});  // channel 2: 50.0 %
    uint8_t st[ZT527_STATUS_SIZE];
    auto p = zt527_answer(regs, 46);
    ASSERT_EQ(0, zt527_registers_decode(p.data(), uint32_t(p.size()), st));
    EXPECT_EQ(2, st[ZT527_ST_ACTIVE]);
    EXPECT_EQ(1, st[ZT527_ST_DERIVED_VALID]);
    EXPECT_EQ(93, int16_t(zt527_status_u16(st, ZT527_ST_DEW)));
    // Without an enabled humidity channel there are none.
    regs[1] = {38, 0x0100};
    p = zt527_answer(regs, 46);
    ASSERT_EQ(0, zt527_registers_decode(p.data(), uint32_t(p.size()), st));
    EXPECT_EQ(0, st[ZT527_ST_DERIVED_VALID]);
    EXPECT_EQ(1, st[133]);
}

TEST(zt527_wire, configuration_words_both_ways) {
    uint8_t s[ZT527_SETTINGS_SIZE] = {};
    s[0] = 0x34, s[1] = 0x12; // A
    s[4] = 9;                 // C
    s[5] = 1;                 // D
    s[6] = 0x9C, s[7] = 0xFF; // channel 0 first threshold -100
    s[22 + 14] = 0x10;        // channel 7 second threshold 16
    s[38] = 3, s[39] = 15;    // F1, F2
    s[40] = 1;                // K4
    s[42] = 5, s[43] = 1;     // intervals
    s[44] = 1;                // H1
    s[46] = 1;                // H4
    s[48] = 1;                // H6
    s[50 + 2] = 1;            // alarm enabled channel 2
    s[58 + 0] = s[58 + 2] = 1; // channels 0 and 2 enabled
    s[100] = 1;               // H2
    uint8_t out[ZT527_CONFIG_WORDS];
    zt527_config_encode(s, out);
    std::vector<uint8_t> expected = {0x34, 0x12, 0, 0, 9, 0x71, 5, 1}; // A, B, C, D|H1|H2|K4
    expected.resize(40, 0);                // thresholds of channels 0 to 7, in pairs
    expected[8] = 0x9C, expected[9] = 0xFF; // channel 0 first threshold
    expected[38] = 0x10;                    // channel 7 second threshold
    for (uint8_t b : {3, 15, 0x12, 0, 0x04, 0x05}) expected.push_back(b); // F1 F2 H M enabled
    EXPECT_EQ(expected, std::vector<uint8_t>(out, out + ZT527_CONFIG_WORDS));
    uint8_t st[ZT527_STATUS_SIZE] = {};
    st[ZT527_ST_KINDS + 0] = 1;
    st[ZT527_ST_KINDS + 2] = 3;
    zt527_config_decode(out, st);
    EXPECT_EQ(0x1234, zt527_status_u16(st, 98));
    EXPECT_EQ(9, st[102]);
    EXPECT_EQ(1, st[103]);
    EXPECT_EQ(-100, int16_t(zt527_status_u16(st, 216)));
    EXPECT_EQ(16, zt527_status_u16(st, 246));
    EXPECT_EQ(5, st[ZT527_ST_LOG_INTERVAL]);
    EXPECT_EQ(1, st[252]); // H1
    EXPECT_EQ(1, st[253]); // H2
    EXPECT_EQ(1, st[250]); // K4
    EXPECT_EQ(1, st[81]);  // H6
    EXPECT_EQ(1, st[ZT527_ST_H3 + 1]);
    EXPECT_EQ(1, st[82 + 2]);
    EXPECT_EQ(2, st[ZT527_ST_ACTIVE]); // computed again from the enabled channels
}

TEST(zt527_wire, values_are_checked_by_channel_kind) {
    struct {
        uint8_t kind;
        int16_t value, expected;
    } cases[] = {
        {1, -1000, -1000}, {1, -1001, ZT527_INVALID}, {1, 2550, 2550}, {1, 2551, ZT527_INVALID},
        {2, -2000, -2000}, {2, 5501, ZT527_INVALID}, {3, 0, 0},         {3, -1, ZT527_INVALID},
        {3, 1001, ZT527_INVALID}, {10, 1000, 1000}, {11, 359, 359},     {11, 360, ZT527_INVALID},
        {6, -32000, -32000},      {12, 1, 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.expected, zt527_validate(c.kind, c.value))
            << int(c.kind) << " " << c.value;
}

// A page of channels 0 and 2 (kinds 1 and 3): pairs of values, check word right unless spoiled.
std::vector<uint8_t> zt527_page(uint32_t minute, std::vector<std::pair<int16_t, int16_t>> samples,
                                bool spoil = false) {
    std::vector<uint8_t> p(ZT527_PAGE_SIZE, 0xAA);
    p[0] = 0x05;
    p[1] = 10;
    p[2] = uint8_t(minute);
    p[3] = uint8_t(minute >> 8);
    p[4] = uint8_t(minute >> 16);
    p[5] = uint8_t(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        p[8 + 4 * i] = uint8_t(samples[i].first);
        p[9 + 4 * i] = uint8_t(uint16_t(samples[i].first) >> 8);
        p[10 + 4 * i] = uint8_t(samples[i].second);
        p[11 + 4 * i] = uint8_t(uint16_t(samples[i].second) >> 8);
    }
    uint16_t sum = 0;
    for (size_t i = 0; i < 8 + 4 * samples.size(); ++i)
        if (i != 6 && i != 7) sum = uint16_t(sum + p[i]);
    if (spoil) sum ^= 1;
    p[6] = uint8_t(sum);
    p[7] = uint8_t(sum >> 8);
    return p;
}

TEST(zt527_wire, pages_give_checked_records_with_derived_values) {
    uint8_t st[ZT527_STATUS_SIZE];
    auto regs = zt527_th;
    regs.push_back({41, 3}); // memory pointer
    auto a = zt527_answer(regs, 46);
    ASSERT_EQ(0, zt527_registers_decode(a.data(), uint32_t(a.size()), st));
    // Ten samples of two channels: 40 bytes of values, the check word over the first 48.
    std::vector<std::pair<int16_t, int16_t>> ten(10, {200, 500});
    ten[9] = {2551, 500}; // out of kind 1's range
    auto page = zt527_page(100, ten);
    EXPECT_EQ(2u, zt527_page_channels(page.data(), st));
    EXPECT_EQ(0u, zt527_page_channels(zt527_page(100, ten, true).data(), st));
    std::vector<uint8_t> image(ZT527_IMAGE_SIZE, 0);
    std::memcpy(image.data() + 2 * ZT527_PAGE_SIZE, page.data(), ZT527_PAGE_SIZE);
    std::memcpy(image.data() + 3 * ZT527_PAGE_SIZE, zt527_page(300, {{1, 2}}, true).data(),
                ZT527_PAGE_SIZE);
    uint32_t previous = 0, pages = 0;
    std::vector<zt527_record_t> out;
    zt527_pages_decode(image.data(), st, false, &previous, &out, &pages);
    ASSERT_EQ(10u, out.size());
    EXPECT_EQ(1u, pages);
    EXPECT_EQ(ZT527_EPOCH + 6000, out[0].time);
    EXPECT_EQ(ZT527_EPOCH + 6000 + 9 * 600, out[9].time);
    EXPECT_EQ(1, out[0].present[0]);
    EXPECT_EQ(0, out[0].present[1]);
    EXPECT_EQ(1, out[0].present[2]);
    EXPECT_EQ(93, out[0].dew_point);
    EXPECT_EQ(ZT527_INVALID, out[9].values[0]);
    EXPECT_EQ(ZT527_INVALID, out[9].dew_point);
    EXPECT_EQ(-1, out[9].mixing_ratio);
    EXPECT_EQ(0x7FFFFFFF, out[9].enthalpy);
    // In after-failure mode every sample gives a record, also the older ones.
    previous = ZT527_EPOCH + 999999;
    out.clear();
    zt527_pages_decode(image.data(), st, true, &previous, &out, &pages);
    EXPECT_EQ(10u, out.size());
    EXPECT_EQ(1, out[0].after_failure);
}

TEST(zt527_wire, recent_values_of_a_report_become_records) {
    struct {
        const char *name;
        uint16_t count;
        size_t records;
    } cases[] = {
        {"two samples of two channels", 2, 2},
        // 13 samples of two channels would need registers beyond 72: the oldest make none.
        {"more samples than the registers hold", 13, 12},
    };
    for (const auto &c : cases) {
        auto regs = zt527_th;
        regs.push_back({19, 10});                        // logging every 10 minutes
        regs.push_back({47, 1000});                      // newest sample
        regs.push_back({48, uint16_t(c.count << 8)});    // recent count
        for (int i = 0; i < 24; ++i) regs.push_back({49 + i, uint16_t(100 + i)});
        auto a = zt527_answer(regs, 73);
        uint8_t st[ZT527_STATUS_SIZE];
        ASSERT_EQ(0, zt527_registers_decode(a.data(), uint32_t(a.size()), st)) << c.name;
        uint32_t previous = 0;
        std::vector<zt527_record_t> out;
        zt527_recent_decode(st, &previous, &out);
        ASSERT_EQ(c.records, out.size()) << c.name;
        // The newest sample's values are the first recent registers.
        EXPECT_EQ(ZT527_EPOCH + 60000, out.back().time) << c.name;
        EXPECT_EQ(100, out.back().values[0]) << c.name;
        EXPECT_EQ(101, out.back().values[2]) << c.name;
    }
}

TEST(zt527_wire, pages_are_read_in_chunks_and_the_missing_ones_alone) {
    struct {
        const char *name;
        uint16_t first;
        uint32_t count;
        std::vector<std::string> calls;
    } cases[] = {
        // The multi-page answer brings two pages per count (as the emulated logger does).
        {"30 pages from page 240", 240, 30,
         {"A 240 7", "A 3 6", "= 254", "= 255", "= 2", "= 15"}},
        {"one page", 10, 1, {"= 10"}},
        {"two pages", 10, 2, {"A 10 1"}},
    };
    for (const auto &c : cases) {
        uint8_t flags[ZT527_PAGES] = {};
        std::vector<std::string> calls;
        auto many = [&](uint16_t first, uint16_t count) {
            calls.push_back("A " + std::to_string(first) + " " + std::to_string(count));
            uint16_t p = first;
            for (int i = 0; i < 2 * count && p < ZT527_PAGES; ++i, ++p) flags[p] = 1;
            return 0;
        };
        auto one = [&](uint16_t page) {
            calls.push_back("= " + std::to_string(page));
            flags[page] = 1;
            return 0;
        };
        EXPECT_EQ(0, zt527_read_pages(c.first, c.count, flags, many, one)) << c.name;
        EXPECT_EQ(c.calls, calls) << c.name;
    }
    // A chunk that never comes is asked three times; the third failure ends the reading.
    uint8_t flags[ZT527_PAGES] = {};
    int asked = 0;
    EXPECT_EQ(1460, zt527_read_pages(
                        10, 20, flags, [&](uint16_t, uint16_t) { return ++asked, 1460; },
                        [&](uint16_t) { return 0; }));
    EXPECT_EQ(3, asked);
    EXPECT_EQ(0x20000002, zt527_read_pages(10, 0, flags, nullptr, nullptr));
    EXPECT_EQ(0x20000002, zt527_read_pages(10, 255, flags, nullptr, nullptr));
}

} // namespace
