// The ZT512 logger's wire records: registers to status block, configuration words both ways,
// memory pages with their check words, recent values, and the small answers.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ztdp/zt512_wire.h"
#include "ztdp/ztdp_packet.h"

namespace {

// One bit per register, bit n for register n, as in the received mask that zt512_registers_decode
// fills. With 46 registers this sets bits 0 to 45; the count has to stay below 64 for the shift to
// be defined.
constexpr uint64_t zt512_all_registers = (uint64_t(1) << ZT512_REGISTERS) - 1;

// The answer has two header bytes, first register and count, then two bytes per register, low byte
// first: 0x34 0x12 is 0x1234. A refused answer must leave the received mask at 0. In the row for
// registers past 45 the first word would still fit, so a decoder that marked registers before
// checking the whole range would fail here. Two registers need 2 + 2 * 2 = 6 bytes, which is why 4
// bytes with count 2 are refused.
TEST(zt512_wire, registers_answer_is_first_count_and_little_endian_words) {
    struct {
        const char *name;
        std::vector<uint8_t> payload;
        int result;
        uint64_t received;
    } cases[] = {
        {"registers 0 and 1", {0, 2, 0x34, 0x12, 0x78, 0x56}, 0, 0x3},
        {"the last register", {45, 1, 1, 0}, 0, uint64_t(1) << 45},
        {"a register past 45", {45, 2, 1, 0, 2, 0}, 13, 0},
        {"a count the length does not give", {0, 2, 0x34, 0x12}, 13, 0},
        {"one byte", {0}, 13, 0},
    };
    for (const auto &c : cases) {
        uint16_t r[ZT512_REGISTERS] = {};
        uint64_t received = 0;
        EXPECT_EQ(c.result, zt512_registers_decode(c.payload.data(), uint32_t(c.payload.size()),
                                                   r, &received))
            << c.name;
        EXPECT_EQ(c.received, received) << c.name;
        // The row for register 45 decodes too, but it carries other words, so these values are
        // compared just for the answer that starts at register 0.
        if (c.result == 0 && c.payload[0] == 0) {
            EXPECT_EQ(0x1234, r[0]);
            EXPECT_EQ(0x5678, r[1]);
        }
    }
}

// The rows start from all-zero registers and set just the ones they need, so a field that depends
// on a channel flag can be shown with and without it. Bit 11 of register 8, for example, becomes
// K2 when T is present and K3 when there is a second channel. Temperature, humidity and dew point
// are in tenths, so 93 is 9.3 °C.
TEST(zt512_wire, status_block_fields_come_from_their_register_bits) {
    struct {
        const char *name;
        std::vector<std::pair<int, uint16_t>> registers;
        // Some rows pack several fields into one number by decimal place, so that one comparison
        // checks them all. With register 9 at 0x0205, G1 is 5 and G2 is 2, giving 5 * 100 + 2 =
        // 502; swapped bytes would give 205.
        std::function<long(const zt512_status_t &)> field;
        long expected;
    } cases[] = {
        {"T present", {{0, 0x0001}}, [](auto &s) { return s.t_present; }, 1},
        {"second channel", {{0, 0x8000}}, [](auto &s) { return s.second_channel; }, 1},
        {"mode code bit 10 weighs 4", {{0, 1u << 10}}, [](auto &s) { return s.mode_code; }, 4},
        {"mode code bit 12 weighs 1", {{0, 1u << 12}}, [](auto &s) { return s.mode_code; }, 1},
        {"R0.9", {{0, 1u << 9}}, [](auto &s) { return s.r0_9; }, 1},
        {"alarm T needs T present", {{1, 1u << 8}}, [](auto &s) { return s.alarm_t; }, 0},
        {"alarm T", {{0, 1}, {1, 1u << 8}}, [](auto &s) { return s.alarm_t; }, 1},
        {"alarm of the second channel", {{0, 0x8000}, {1, 1u << 8}},
         [](auto &s) { return s.alarm_second; }, 1},
        {"R1.12 twice", {{1, 1u << 12}},
         [](auto &s) { return s.r1_high[3] * 10 + s.r1_high[4]; }, 11},
        {"R1.13 after R1.12b", {{1, 1u << 13}}, [](auto &s) { return s.r1_high[5]; }, 1},
        {"R2.10", {{2, 1u << 10}}, [](auto &s) { return s.r2[10]; }, 1},
        {"temperature is signed", {{3, 0xFF9C}}, [](auto &s) { return s.temperature; }, -100},
        {"humidity twice", {{4, 555}}, [](auto &s) { return s.humidity[0] + s.humidity[1]; },
         1110},
        {"dew point only with T present", {{3, 200}, {4, 500}},
         [](auto &s) { return s.dew_point; }, 0},
        {"dew point of 20.0 °C at 50.0 %", {{0, 1}, {3, 200}, {4, 500}},
         [](auto &s) { return s.dew_point; }, 93},
        {"C is the low byte of register 8", {{8, 0x0123}}, [](auto &s) { return s.c; }, 0x23},
        {"D is bit 8 of register 8", {{8, 0x0100}}, [](auto &s) { return s.d; }, 1},
        {"clock from the 2012 epoch", {{16, 0x0001}, {17, 0x0001}},
         [](auto &s) { return long(s.clock); }, long(ZT512_EPOCH + 65537)},
        {"newest sample in minutes", {{24, 10}, {25, 0x0001}},
         [](auto &s) { return long(s.newest_sample); }, long(ZT512_EPOCH + (65536 + 10) * 60)},
        {"no newest sample", {}, [](auto &s) { return long(s.newest_sample); }, 0},
        {"recent count from register 25", {{25, 0x0300}},
         [](auto &s) { return s.recent_count; }, 3},
        {"recent count at most half the recent words", {{25, 0x0F00}},
         [](auto &s) { return s.recent_count; }, 10},
        {"G1 low, G2 high byte of register 9", {{9, 0x0205}},
         [](auto &s) { return s.g1 * 100 + s.g2; }, 502},
        {"E4 and E5 from register 13", {{13, 77}}, [](auto &s) { return s.e4 + s.e5; }, 154},
        {"K2 only with T present", {{8, 1u << 11}}, [](auto &s) { return s.k2; }, 0},
        {"K3 with the second channel", {{0, 0x8000}, {8, 1u << 11}},
         [](auto &s) { return s.k3 * 10 + s.k2; }, 10},
        {"K4 is bit 14", {{8, 1u << 14}}, [](auto &s) { return s.k4; }, 1},
        {"H3..H5 from register 15", {{15, 0x5}},
         [](auto &s) { return s.h3 * 100 + s.h4 * 10 + s.h5; }, 101},
        {"valid", {}, [](auto &s) { return s.valid; }, 1},
    };
    for (const auto &c : cases) {
        uint16_t r[ZT512_REGISTERS] = {};
        for (auto [i, v] : c.registers) r[i] = v;
        zt512_status_t s;
        // The full mask keeps the count of recent values from being cut for words that did not
        // arrive, so the two count rows show the register value and its upper limit alone.
        zt512_status_from_registers(r, zt512_all_registers, &s);
        EXPECT_EQ(c.expected, c.field(s)) << c.name;
    }
    // Recent words not received do not count.
    uint16_t r[ZT512_REGISTERS] = {};
    // The high byte of register 25 holds the count, here 10, the most the decoder reports. Its low
    // byte belongs to the newest sample's minute.
    r[25] = 0x0A00;
    zt512_status_t s;
    // The mask covers registers 0 to 29. The 20 recent words take up registers 26 to 45, so 4 of
    // them have arrived, enough for 2 pairs, and the count drops from 10 to 2.
    zt512_status_from_registers(r, (uint64_t(1) << 30) - 1, &s);
    EXPECT_EQ(2, s.recent_count);
}

// The numeric fields all differ, so two swapped fields show up in the encoded bytes. E4 and E5
// must differ in particular, because they share a place in the configuration and the logger's
// channels decide which one is sent.
zt512_settings_t zt512_sample_settings() {
    zt512_settings_t st{};
    st.a = 0x1234;
    st.b = 0xBEEF;
    st.c = 7;
    st.d = 1;
    st.e1 = 100;
    st.e2 = 200;
    st.e3 = 300;
    st.e4 = 400;
    st.e5 = 500;
    st.f1 = 11;
    st.f2 = 12;
    st.k1 = 1;
    st.k2 = 1;
    st.k3 = 0;
    st.k4 = 1;
    st.g1 = 15;
    st.g2 = 3;
    st.h1 = 1;
    st.h2 = 1;
    // H4 keeps the 0 from the initialisation above, so H3 to H5 read 1, 0, 1 and encode as the 5
    // in byte 18.
    st.h3 = 1;
    st.h5 = 1;
    return st;
}

// The encoded block has the same layout as registers 6 to 15, so bytes 4 and 5 correspond to
// register 8 and bytes 12 and 13 to register 12. Fields the logger's channels do not use are sent
// as zero: E3 = 300 goes out as 0x2C 0x01 for a temperature logger and as 0 0 for the others.
TEST(zt512_wire, configuration_words_follow_the_logger_channels_both_ways) {
    struct {
        const char *name;
        uint8_t t_present, second_channel;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"temperature logger", 1, 0,
         {0x34, 0x12, 0xEF, 0xBE, 7, 0x7D, 15, 3, 100, 0, 200, 0, 0x2C, 1, 0x90, 1, 11, 12, 5,
          0}},
        // K3 (clear here) takes bit 3, E3 is not sent and E5 takes the place of E4.
        {"two-channel logger", 0, 1,
         {0x34, 0x12, 0xEF, 0xBE, 7, 0x75, 15, 3, 100, 0, 200, 0, 0, 0, 0xF4, 1, 11, 12, 5, 0}},
        {"single-channel logger", 0, 0,
         {0x34, 0x12, 0xEF, 0xBE, 7, 0x75, 15, 3, 100, 0, 200, 0, 0, 0, 0, 0, 11, 12, 5, 0}},
    };
    const zt512_settings_t st = zt512_sample_settings();
    for (const auto &c : cases) {
        zt512_status_t s{};
        s.t_present = c.t_present;
        s.second_channel = c.second_channel;
        // ZT512_CONFIG_WORDS counts bytes here, not 16-bit words: the expected vectors hold 20
        // bytes.
        uint8_t out[ZT512_CONFIG_WORDS];
        zt512_config_encode(&st, &s, out);
        EXPECT_EQ(c.bytes, std::vector<uint8_t>(out, out + ZT512_CONFIG_WORDS)) << c.name;
        // The bytes do not say which channels the logger has, so the decoder needs a status block
        // with the two channel flags already set. Without them it could not tell K2 from K3 or E4
        // from E5.
        zt512_status_t back = s;
        zt512_config_decode(out, &back);
        EXPECT_EQ(st.a, back.a) << c.name;
        EXPECT_EQ(st.b, back.b) << c.name;
        EXPECT_EQ(st.c, back.c) << c.name;
        EXPECT_EQ(st.g1, back.g1) << c.name;
        EXPECT_EQ(st.k4, back.k4) << c.name;
        EXPECT_EQ(st.h2, back.h2) << c.name;
        EXPECT_EQ(c.t_present ? st.k2 : 0, back.k2) << c.name;
        EXPECT_EQ(c.t_present ? st.e3 : 0, back.e3) << c.name;
        // E4 and E5 share one place, so a two-channel logger reads E5 = 500 back in e4, while a
        // single-channel logger reads the zero that was sent.
        EXPECT_EQ(c.t_present ? st.e4 : c.second_channel ? st.e5 : 0, back.e4) << c.name;
        EXPECT_EQ(st.h3 * 100 + st.h4 * 10 + st.h5, back.h3 * 100 + back.h4 * 10 + back.h5);
    }
}

// A measurement page: pair flag, interval, first sample minute, samples; check word right
// unless spoiled.
std::vector<uint8_t> zt512_page(bool pair, uint8_t interval, uint32_t minute,
                                std::vector<uint16_t> words, bool spoil = false) {
    // The 0xFF fill leaves the bytes behind the samples nonzero. The check word leaves them out,
    // so a decoder that summed the whole page would refuse these pages. The words must fit behind
    // the 8 header bytes, as the writes below are not bounded.
    std::vector<uint8_t> p(ZT512_PAGE_SIZE, 0xFF);
    p[0] = uint8_t(0x80 | (pair ? 1 : 0));
    p[1] = interval;
    p[2] = uint8_t(minute);
    p[3] = uint8_t(minute >> 8);
    p[4] = uint8_t(minute >> 16);
    // The count is in samples, not words: the pair {200, 500} counts as 1.
    p[5] = uint8_t(pair ? words.size() / 2 : words.size());
    for (size_t i = 0; i < words.size(); ++i) {
        p[8 + 2 * i] = uint8_t(words[i]);
        p[9 + 2 * i] = uint8_t(words[i] >> 8);
    }
    uint16_t sum = 0;
    // Bytes 6 and 7 hold the check word itself and stay out of the sum. For interval 5, minute 100
    // and the single word 11 the sum is 128 + 5 + 100 + 1 + 11 = 245.
    for (size_t i = 0; i < 8 + 2 * words.size(); ++i)
        if (i != 6 && i != 7) sum = uint16_t(sum + p[i]);
    // Flipping the lowest bit makes the stored word differ from the true sum by one, so the page
    // is wrong in nothing but its check word.
    if (spoil) sum ^= 1;
    p[6] = uint8_t(sum);
    p[7] = uint8_t(sum >> 8);
    return p;
}

// Sample times are the epoch plus the page's first minute plus the interval times the sample's
// index, all in minutes: minute 100 with interval 5 gives 6000, 6300 and 6600 seconds. Records
// must come out in strictly rising time, and that limit carries over from page to page. In the
// older-page row, page 5 starts at 600 seconds, before the 3000 reached in page 4, so its sample
// is dropped.
TEST(zt512_wire, pages_give_records_once_around_the_ring_from_the_oldest) {
    const uint32_t t0 = ZT512_EPOCH;
    struct page_at {
        uint16_t number;
        std::vector<uint8_t> bytes;
    };
    struct {
        const char *name;
        std::vector<page_at> pages;
        uint16_t oldest;
        uint8_t second_channel;
        // Records must be later than this time, not equal to it. With t0 + 60, the samples at t0
        // and t0 + 60 are both left out; 0 lets them all through.
        uint32_t previous;
        std::vector<std::pair<uint32_t, int>> records; // time, first value
    } cases[] = {
        {"a single-value page",
         {{4, zt512_page(false, 5, 100, {11, 12, 13})}},
         4, 0, 0,
         {{t0 + 6000, 11}, {t0 + 6300, 12}, {t0 + 6600, 13}}},
        {"a wrong check word gives nothing, the next page still does",
         {{4, zt512_page(false, 5, 100, {11}, true)}, {5, zt512_page(false, 5, 200, {21})}},
         4, 0, 0,
         {{t0 + 12000, 21}}},
        {"wrapping from page 511 to 4",
         {{511, zt512_page(false, 1, 10, {1})}, {4, zt512_page(false, 1, 20, {2})}},
         511, 0, 0,
         {{t0 + 600, 1}, {t0 + 1200, 2}}},
        {"samples not later than the previous record are left out",
         {{4, zt512_page(false, 1, 0, {1, 2, 3})}},
         4, 0, t0 + 60,
         {{t0 + 120, 3}}},
        {"a page older than the one before it in the ring adds nothing",
         {{4, zt512_page(false, 1, 50, {5})}, {5, zt512_page(false, 1, 10, {6})}},
         4, 0, 0,
         {{t0 + 3000, 5}}},
        {"a pair page of a two-channel logger",
         {{4, zt512_page(true, 1, 0, {100, 0xFFFE})}},
         4, 1, 0,
         {{t0, 100}}},
    };
    for (const auto &c : cases) {
        // Unwritten pages stay zero. Their count is 0 and their check word 0 matches their sum,
        // and the decoder must get past them without adding records.
        std::vector<uint8_t> image(ZT512_IMAGE_SIZE, 0);
        for (const auto &p : c.pages)
            std::memcpy(image.data() + p.number * ZT512_PAGE_SIZE, p.bytes.data(),
                        ZT512_PAGE_SIZE);
        zt512_status_t s{};
        s.second_channel = c.second_channel;
        uint32_t previous = c.previous, pages = 0;
        std::vector<zt512_record_t> out;
        zt512_pages_decode(image.data(), c.oldest, &s, &previous, &out, &pages);
        std::vector<std::pair<uint32_t, int>> got;
        for (const auto &r : out) got.emplace_back(r.time, r.value1);
        EXPECT_EQ(c.records, got) << c.name;
        if (c.second_channel && !out.empty()) {
            EXPECT_EQ(1, out[0].second_present);
            // The second word is signed: 0xFFFE reads as -2.
            EXPECT_EQ(-2, out[0].value2);
            EXPECT_EQ(0, out[0].th_pair);
        }
    }
    // A temperature and humidity pair carries the derived values and the value kinds.
    std::vector<uint8_t> image(ZT512_IMAGE_SIZE, 0);
    auto p = zt512_page(true, 1, 0, {200, 500});
    std::memcpy(image.data() + 4 * ZT512_PAGE_SIZE, p.data(), ZT512_PAGE_SIZE);
    // No channel flag is set, so the pair bit in the page alone makes this a temperature and
    // humidity pair. The same bit with second_channel set gives two separate channel values, as in
    // the table above.
    zt512_status_t s{};
    s.h4 = 1;
    uint32_t previous = 0;
    std::vector<zt512_record_t> out;
    // The page counter is optional and may be null.
    zt512_pages_decode(image.data(), 4, &s, &previous, &out, nullptr);
    ASSERT_EQ(1u, out.size());
    EXPECT_EQ(1, out[0].th_pair);
    EXPECT_EQ(500, out[0].humidity);
    EXPECT_EQ(93, out[0].dew_point);
    EXPECT_EQ(1, out[0].kind[1]);
    // More samples than a page holds: not a valid page.
    auto big = zt512_page(true, 1, 0, {1, 1});
    big[5] = 31; // 124 bytes of samples
    EXPECT_FALSE(zt512_page_valid(big.data()));
}

// The ring runs from page 4 to page 511, 508 pages in all, and both ends of a range are included.
// From 510 to 5 the pages are 510, 511, 4 and 5. A first page below 4 is raised to 4, and a last
// page of 3 stands for the end of the ring, 511.
TEST(zt512_wire, page_range_goes_around_the_ring) {
    struct {
        uint16_t first, last;
        size_t count;
        uint16_t front, back;
    } cases[] = {
        {4, 4, 1, 4, 4},      {10, 12, 3, 10, 12},   {510, 5, 4, 510, 5},
        {0, 6, 3, 4, 6},      {5, 4, 508, 5, 4},     {4, 3, 508, 4, 511},
    };
    for (const auto &c : cases) {
        auto pages = zt512_page_range(c.first, c.last);
        // This has to stop the test on a wrong count, because front() and back() on an empty list
        // are undefined.
        ASSERT_EQ(c.count, pages.size()) << c.first << ".." << c.last;
        EXPECT_EQ(c.front, pages.front());
        EXPECT_EQ(c.back, pages.back());
    }
}

// Recent values carry no times of their own. The newest gets newest_sample, and the ones before it
// step back by G1 minutes, here 10 * 60 = 600 seconds. The words arrive newest first, so the
// decoder has to turn the order round, and it applies the same strictly-later rule as the pages
// do.
TEST(zt512_wire, recent_values_become_records_oldest_first) {
    struct {
        const char *name;
        uint8_t t_present, second_channel;
        uint32_t previous;
        std::vector<std::pair<uint32_t, int>> records;
    } cases[] = {
        {"pairs of a temperature logger", 1, 0, 0,
         {{ZT512_EPOCH + 6000 - 600, 30}, {ZT512_EPOCH + 6000, 10}}},
        {"single values", 0, 0, 0, {{ZT512_EPOCH + 6000 - 600, 20}, {ZT512_EPOCH + 6000, 10}}},
        {"only later than the last record", 1, 0, ZT512_EPOCH + 6000 - 600,
         {{ZT512_EPOCH + 6000, 10}}},
    };
    for (const auto &c : cases) {
        zt512_status_t s{};
        s.t_present = c.t_present;
        s.second_channel = c.second_channel;
        s.newest_sample = ZT512_EPOCH + 6000;
        s.g1 = 10;
        s.recent_count = 2;
        const uint16_t words[4] = {10, 400, 30, 600}; // newest pair first
        std::memcpy(s.recent, words, sizeof words);
        // Without temperature a sample takes one word instead of two, so the second newest value
        // is in word 1. The count of 2 then covers two words rather than four.
        if (!c.t_present) s.recent[1] = 20;
        uint32_t previous = c.previous;
        std::vector<zt512_record_t> out;
        zt512_recent_decode(&s, &previous, &out);
        std::vector<std::pair<uint32_t, int>> got;
        for (const auto &r : out) got.emplace_back(r.time, r.value1);
        EXPECT_EQ(c.records, got) << c.name;
        if (c.t_present && !out.empty()) {
            // The last record is the newest, so its humidity comes from word 1, next to the
            // temperature 10 in word 0.
            EXPECT_EQ(400, out.back().humidity) << c.name;
        }
    }
}

// These answers are fixed-size fields that must be cut or refused rather than overrun. An address
// has a length byte and then text split at the colon; without a colon all of it goes to the second
// part. Parts that are too long are shortened without an error, to 5 and 23 characters.
TEST(zt512_wire, address_name_and_version_answers) {
    struct {
        std::string text;
        int result;
        std::string first, second;
    } addresses[] = {
        {"12:secret", 0, "12", "secret"},
        {"nocolon", 0, "", "nocolon"},
        {"123456:x", 0, "12345", "x"},
        {":abcdefghijklmnopqrstuvwxyz", 0, "", "abcdefghijklmnopqrstuvw"},
    };
    for (const auto &a : addresses) {
        uint8_t in[32] = {};
        in[0] = uint8_t(a.text.size());
        std::memcpy(in + 1, a.text.data(), a.text.size());
        char first[ZT512_ADDRESS1_SIZE], second[ZT512_ADDRESS2_SIZE];
        EXPECT_EQ(a.result, zt512_address_decode(in, first, second)) << a.text;
        EXPECT_EQ(a.first, first) << a.text;
        EXPECT_EQ(a.second, second) << a.text;
    }
    // After the length byte a 32-byte field has room for 31 characters, so a length of 32 is
    // refused.
    uint8_t too_long[32] = {32};
    char first[ZT512_ADDRESS1_SIZE], second[ZT512_ADDRESS2_SIZE];
    EXPECT_EQ(13, zt512_address_decode(too_long, first, second));
    uint8_t out[32];
    ASSERT_EQ(0, zt512_address_encode("7", "pass", out));
    EXPECT_EQ(6, out[0]);
    EXPECT_EQ(0, std::memcmp(out + 1, "7:pass", 6));

    uint8_t name[32] = {};
    // The 16 characters include padding on both sides. Outer spaces are removed and the ones
    // inside the name stay.
    std::memcpy(name, "  Cold room 3   ", 16);
    char text[ZT512_NAME_SIZE];
    zt512_name_decode(name, text);
    EXPECT_STREQ("Cold room 3", text);

    // A version answer is 7 bytes: a leading 1, then six characters that are either a number in
    // brackets or plain digits with leading zeros. When it is refused, the number must stay 0.
    struct {
        std::vector<uint8_t> payload;
        int result;
        uint16_t number;
    } versions[] = {
        {{1, '(', '1', '2', '3', ')', ' '}, 0, 123},
        {{1, '0', '0', '0', '4', '5', '6'}, 0, 456},
        {{1, '(', 'x', '2', '3', ')', ' '}, 13, 0},
        {{2, '1', '2', '3', '4', '5', '6'}, 13, 0},
        {{1, '1', '2', '3'}, 13, 0},
    };
    for (const auto &v : versions) {
        uint16_t number = 0;
        EXPECT_EQ(v.result, zt512_version_decode(v.payload.data(), uint32_t(v.payload.size()),
                                                 &number));
        EXPECT_EQ(v.number, number);
    }
}

TEST(zt512_wire, command_packet_carries_session_sequence_check_and_sender) {
    uint8_t buf[256];
    const uint8_t session[4] = {9, 8, 7, 6};
    // The body is a first register and a count, so this asks for all 46 registers.
    const uint8_t payload[2] = {0, 46};
    uint32_t n = zt512_build_command(buf, sizeof buf, ZT512_TYPE_REGISTERS, session, 0x0102,
                                     payload, 2);
    ASSERT_GT(n, 0u);
    const uint8_t *body = nullptr, *v = nullptr;
    uint32_t body_length = 0, vn = 0;
    ASSERT_TRUE(ztdp_check_packet(buf, n, &body, &body_length));
    EXPECT_EQ(ZTDP_MODE_REQUEST, ztdp_packet_mode(buf));
    EXPECT_EQ(ZT512_TYPE_REGISTERS, ztdp_packet_type(buf));
    ASSERT_EQ(2u, body_length);
    EXPECT_EQ(46, body[1]);
    ASSERT_TRUE(ztdp_find_option(buf, n, ZTDP_OPT_SESSION, &v, &vn));
    // Option values are bytes with a length, not terminated strings, so both sides are built with
    // explicit sizes.
    EXPECT_EQ(std::string("\x09\x08\x07\x06", 4), std::string((const char *)v, vn));
    ASSERT_TRUE(ztdp_find_option(buf, n, ZTDP_OPT_SEQUENCE, &v, &vn));
    // The sequence number 0x0102 goes out high byte first, unlike the register words, which are
    // low byte first.
    EXPECT_EQ(std::string("\x01\x02", 2), std::string((const char *)v, vn));
    ASSERT_TRUE(ztdp_find_id(buf, n, 0, ZTDP_ID_TYPE, &v, &vn));
    EXPECT_EQ("vqxs", std::string((const char *)v, vn));
    // Session, sequence, payload and sender name alone take 4 + 2 + 2 + 4 = 12 bytes, so the
    // packet cannot fit in 10 and the builder returns 0 as its failure value.
    EXPECT_EQ(0u, zt512_build_command(buf, 10, ZT512_TYPE_REGISTERS, session, 1, payload, 2));
}

} // namespace

#include "ztdp/zt512.h"

namespace {

// The configured path is expanded according to its prefix and the context's mode. A bare USB
// number is padded to five digits, so 42 becomes ZT-512-00042, while a full serial is used as it
// is. A port without a host gets an empty host before the slash. A proxy path takes two numbers
// and two texts from the context, and an inet path passes through unchanged.
TEST(zt512_paths, configured_paths_open_the_right_channel) {
    struct {
        const char *path;
        uint32_t mode;
        int result;
        std::string real;
    } cases[] = {
        {"usb:42", ZTLOG_MODE_DIRECT, 0, "usb:ftd2xx/TOVRAN ZT-512/ZT-512-00042:115200/8/N/1/N"},
        {"usb:ZT-512-00007", ZTLOG_MODE_DIRECT, 0,
         "usb:ftd2xx/TOVRAN ZT-512/ZT-512-00007:115200/8/N/1/N"},
        {"udps:19522", ZTLOG_MODE_UDPS, 0, "udps:/19522"},
        {"udps:127.0.0.1/19522", ZTLOG_MODE_UDPS, 0, "udps:127.0.0.1/19522"},
        {"incoming:5000", ZTLOG_MODE_INCOMING, 0, "incoming:/5000"},
        {"proxy:relay.example.org/19600", ZTLOG_MODE_PROXY, 0,
         "proxy:relay.example.org/19600/7/9/acct/secret"},
        {"inet:tcp/10.0.0.5:2000", ZTLOG_MODE_DIRECT, 0, "inet:tcp/10.0.0.5:2000"},
    };
    for (const auto &c : cases) {
        zt512_ctx_t ctx;
        ctx.mode = c.mode;
        ctx.proxy.proxy_numbers[0] = 7;
        ctx.proxy.proxy_numbers[1] = 9;
        std::snprintf(ctx.proxy.proxy_texts[0], 32, "acct");
        std::snprintf(ctx.proxy.proxy_texts[1], 32, "secret");
        char out[ZT512_PATH_MAX + 1];
        // Stopping on a wrong result keeps the next line from reading an output that may not have
        // been written.
        ASSERT_EQ(c.result, zt512_real_path(&ctx, c.path, out, sizeof out)) << c.path;
        EXPECT_EQ(c.real, out) << c.path;
    }
    // A path that would be cut is refused.
    zt512_ctx_t ctx;
    // This is 254 characters even before the USB form adds the device name in front and the line
    // settings behind.
    std::string longest = "usb:" + std::string(250, 'x');
    char out[ZT512_PATH_MAX + 1];
    EXPECT_EQ(87, zt512_real_path(&ctx, longest.c_str(), out, sizeof out));
}

} // namespace
