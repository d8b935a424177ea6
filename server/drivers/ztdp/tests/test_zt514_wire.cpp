// The ZT514 logger's wire records: status words into the status block, settings blocks and
// their echoes, the configuration page's texts, recording pages with their checksums, the page
// pair chunk plan, the partial page, firmware comparisons, the modem's message listing, the SMS
// test and the operator code's answer.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ztdp/zt514_wire.h"

namespace {

// The date is the same for each version built here, so cases differ just in the four numbers. The
// default build 0 stands for a release, which ranks above the numbered builds of its version.
ztdp_version_t fw(uint8_t major, uint8_t minor, uint8_t patch, uint8_t build = 0) {
    ztdp_version_t v{};
    v.major = major;
    v.minor = minor;
    v.patch = patch;
    v.build = build;
    v.year = 2020;
    v.month = 1;
    v.day = 1;
    return v;
}

// 1.1.0 lies above the limits the comparisons below use (1.0.1, 1.0.4 and 1.0.5 build 6), so
// decoding with it takes the newest meaning of the flags.
const ztdp_version_t k_new = fw(1, 1, 0);

// A status answer of words first.. with the given values (others 0).
std::vector<uint8_t> status_payload(uint8_t first, uint8_t count,
                                    std::vector<std::pair<int, uint16_t>> words) {
    // The answer starts with two bytes, the first word's number and the count of words. The words
    // follow, low byte first.
    std::vector<uint8_t> p = {first, count};
    p.resize(2 + 2 * count, 0);
    for (auto [i, w] : words) {
        // Word i goes to byte 2 + 2 x (i - first): with first 70, word 71 lands in bytes 4 and 5.
        // The caller must keep i within first to first + count - 1, as nothing here checks it and
        // the write would leave the vector.
        p[2 + 2 * (i - first)] = uint8_t(w);
        p[3 + 2 * (i - first)] = uint8_t(w >> 8);
    }
    return p;
}

// The cases sit on both sides of each limit. 0.9.9 counts as at most 1.0.1 although its minor and
// patch are larger, because the major number decides first. For the pairs the border lies inside
// 1.0.5: build 5 is still unknown, build 6 is not.
TEST(zt514_wire, firmware_comparisons) {
    struct {
        ztdp_version_t v;
        bool at_most_101, at_most_104, pairs_unknown;
    } cases[] = {
        {fw(1, 0, 1), true, true, true},    {fw(1, 0, 2), false, true, true},
        {fw(1, 0, 4), false, true, true},   {fw(1, 0, 5, 5), false, false, true},
        {fw(1, 0, 5, 6), false, false, false},
        // A release (build 0) is later than every numbered build of the same version.
        {fw(1, 0, 5, 0), false, false, false}, {fw(1, 0, 5, 1), false, false, true},
        {fw(0, 9, 9), true, true, true},    {fw(1, 1, 0), false, false, false},
        {fw(2, 0, 0, 3), false, false, false},
    };
    for (const auto &c : cases) {
        // The version goes into the trace because the table rows have no names, so a failure would
        // otherwise not tell which row it came from.
        SCOPED_TRACE(std::to_string(c.v.major) + "." + std::to_string(c.v.minor) + "." +
                     std::to_string(c.v.patch) + "b" + std::to_string(c.v.build));
        EXPECT_EQ(c.at_most_101, zt514_firmware_at_most(&c.v, 1, 0, 1));
        EXPECT_EQ(c.at_most_104, zt514_firmware_at_most(&c.v, 1, 0, 4));
        EXPECT_EQ(c.pairs_unknown, zt514_firmware_pairs_unknown(&c.v));
    }
}

// Most words here pack several fields. Kinds take four bits a channel: 0x0031 gives channel 1 kind
// 1 and channel 2 kind 3, and the top digit of word 1 gives channel 8 kind 9. Alarms alternate A
// and B: bit 0 is A of channel 1, bit 1 is B of channel 1 and bit 15 is B of channel 8. In word 18
// the high byte 0x83 marks channels 1, 2 and 8 as logged.
TEST(zt514_wire, status_words_fill_the_block) {
    // Channel 1 temperature, 2 humidity, 8 rain; channels 1, 2 and 8 logged.
    const std::vector<std::pair<int, uint16_t>> common = {
        {0, 0x0031},         {1, 0x9000},        {2, 0x8001},       {3, 0x0002},
        {4, 0x8000 | 0x80 | 0x08 | 0x1000 | (1u << 9)},              {5, 0x2000 | 0x1000 | 0x02},
        {6, 0x1010},         {7, 215},           {8, 456},          {14, 12},
        {16, 600},           {17, 0xC000 | 0x0601}, {18, 0x8307},  {19, 0x020A},
        {21, 300},           {22, 0xFFF6},       {37, 0x5678},      {38, 0x0123},
        {39, 17},            {40, 3},            {41, 0x0520},      {42, 0x0201},
        {43, 0x0403},
    };
    // Each row names one field, a function that reads it and its value after a 44-word and after a
    // 72-word answer. Two-word numbers come low word first: words 37 and 38 give 0x01235678
    // seconds, counted from ZT514_EPOCH. Thresholds stay unsigned in the block, so 0xFFF6 is
    // expected as it is and not as -10.
    struct {
        const char *name;
        uint8_t count;
        std::function<long(const zt514_status_t &)> field;
        long expected44, expected72;
    } cases[] = {
        {"kind of channel 1", 44, [](auto &s) { return s.kinds[0]; }, 1, 1},
        {"kind of channel 2", 44, [](auto &s) { return s.kinds[1]; }, 3, 3},
        {"kind of channel 8", 44, [](auto &s) { return s.kinds[7]; }, 9, 9},
        {"logged channels", 44, [](auto &s) { return s.logged_count; }, 3, 3},
        {"current alarm A of channel 1", 44, [](auto &s) { return s.alarm_a[0]; }, 1, 1},
        {"current alarm B of channel 8", 44, [](auto &s) { return s.alarm_b[7]; }, 1, 1},
        {"latched alarm B of channel 1", 44, [](auto &s) { return s.latched_b[0]; }, 1, 1},
        {"slow answers", 44, [](auto &s) { return s.w4[ZT514_W4_SLOW]; }, 1, 1},
        {"further latched alarm", 44, [](auto &s) { return s.w4[ZT514_W4_LATCHED]; }, 1, 1},
        {"GSM state from bit 9", 44, [](auto &s) { return s.w4[ZT514_W4_GSM_STATE]; }, 4, 4},
        {"no download", 44, [](auto &s) { return s.w4[ZT514_W4_NO_DOWNLOAD]; }, 1, 1},
        {"wrapped", 44, [](auto &s) { return s.w4[ZT514_W4_WRAPPED]; }, 1, 1},
        {"bit 4 clear reads as set", 44, [](auto &s) { return s.w4[6]; }, 1, 1},
        {"modem ready of newer firmware", 44,
         [](auto &s) { return s.w5[ZT514_W5_MODEM_READY]; }, 1, 1},
        {"SMS present", 44, [](auto &s) { return s.w5[ZT514_W5_SMS_PRESENT]; }, 1, 1},
        {"error flag of word 6 bit 4", 44, [](auto &s) { return s.w6[4]; }, 1, 1},
        {"value of channel 1", 44, [](auto &s) { return s.values[0]; }, 215, 215},
        {"word 16", 44, [](auto &s) { return s.w16; }, 600, 600},
        {"word 17 bit 9 (SMS 1)", 44, [](auto &s) { return s.w17[ZT514_W17_SMS1]; }, 1, 1},
        {"word 17 bit 14 (SMS 3)", 44, [](auto &s) { return s.w17[ZT514_W17_SMS3]; }, 1, 1},
        {"word 17 bit 15 (SMS 4)", 44, [](auto &s) { return s.w17[ZT514_W17_SMS4]; }, 1, 1},
        {"publish enthalpy", 44, [](auto &s) { return s.w18[2]; }, 1, 1},
        {"channel 8 logged", 44, [](auto &s) { return s.w18[4 + 7]; }, 1, 1},
        {"logging period", 44, [](auto &s) { return s.period; }, 10, 10},
        {"threshold A of channel 1", 44, [](auto &s) { return s.threshold_a[0]; }, 300, 300},
        {"threshold B of channel 1", 44, [](auto &s) { return s.threshold_b[0]; }, 0xFFF6,
         0xFFF6},
        {"logger time", 44, [](auto &s) { return s.logger_time; },
         long(ZT514_EPOCH + 0x01235678u), long(ZT514_EPOCH + 0x01235678u)},
        {"current page", 44, [](auto &s) { return s.current_page; }, 17, 17},
        {"GSM signal", 44, [](auto &s) { return s.gsm_signal; }, 113 - 64, 113 - 64},
        {"configuration counter", 44, [](auto &s) { return s.config_counter; }, 5, 5},
        {"time to the server", 44, [](auto &s) { return s.times[2]; }, 3, 3},
        {"derived values valid", 44, [](auto &s) { return s.derived_valid; }, 1, 1},
        {"derived alarm from the humidity channel's word-5 flag", 44,
         [](auto &s) { return s.derived_alarm; }, 1, 1},
        // Words 44-71 only in the full status.
        {"counters", 72, [](auto &s) { return s.counters[1]; }, 0, 7},
        {"partial-page count", 72, [](auto &s) { return s.partial_count; }, 0, 2},
        {"partial-page time", 72, [](auto &s) { return s.partial_time; }, 0,
         long(ZT514_EPOCH + (0x10000u + 0x20) * 60u)},
        {"partial value 5", 72, [](auto &s) { return s.partial_values[5]; }, 0, 99},
    };
    // Both answers share the common words, so a row with equal expectations also shows that the
    // longer answer does not shift or overwrite the first 44 words.
    auto words44 = common;
    auto words72 = common;
    words72.push_back({44, 0x0700});
    // The partial page's start is split: word 46 holds the low 16 bits of the minutes, the low
    // byte of word 47 the next 8, and its high byte the sample count. 0x0020 and 0x0201 thus give
    // 0x10020 minutes and 2 samples.
    words72.push_back({46, 0x0020});
    words72.push_back({47, 0x0201});
    // Partial values start at word 48, so word 53 is value 5.
    words72.push_back({53, 99});
    // Both blocks start zeroed. The zeros expected after 44 words for the partial-page fields rest
    // on this, as the short answer does not carry them.
    zt514_status_t s44{}, s72{};
    auto p44 = status_payload(0, 44, words44);
    auto p72 = status_payload(0, 72, words72);
    ASSERT_EQ(0, zt514_status_decode(p44.data(), uint32_t(p44.size()), &k_new, &s44));
    ASSERT_EQ(0, zt514_status_decode(p72.data(), uint32_t(p72.size()), &k_new, &s72));
    for (const auto &c : cases) {
        EXPECT_EQ(c.expected44, c.field(s44)) << c.name << " (44 words)";
        EXPECT_EQ(c.expected72, c.field(s72)) << c.name << " (72 words)";
    }
    EXPECT_EQ(1, s44.valid);
    // The dew point is not sent by the logger but worked out from the temperature and humidity
    // channels (215 and 456 here), so this row checks just that it was computed.
    EXPECT_NE(0, s44.dew_point);
}

// Rows that read two flags at once pack them as tens and units: 10 means the first is set and the
// second is not, 1 the other way round. The same word is given to firmware on either side of a
// limit where its meaning changes, for example word 18, whose logged flags are read from 1.0.3 on.
// For 1.0.2 the count is 2, the number of configured channels, and not 8.
TEST(zt514_wire, status_flags_that_depend_on_the_firmware) {
    struct {
        const char *name;
        ztdp_version_t v;
        std::vector<std::pair<int, uint16_t>> words;
        std::function<long(const zt514_status_t &)> field;
        long expected;
    } cases[] = {
        {"bit 2 of word 4, firmware 1.0.1: first field", fw(1, 0, 1), {{4, 4}},
         [](auto &s) { return s.w4[2] * 10 + s.w4[3]; }, 10},
        {"bit 2 of word 4, newer: second field", k_new, {{4, 4}},
         [](auto &s) { return s.w4[2] * 10 + s.w4[3]; }, 1},
        {"word 5 bit 12 of 1.0.1 is not the modem-ready flag", fw(1, 0, 1), {{5, 0x1000}},
         [](auto &s) { return s.w5[ZT514_W5_MODEM_READY]; }, 0},
        {"word 5 bits 14 and 15 are 0 for 1.0.1", fw(1, 0, 1), {{5, 0xC000}},
         [](auto &s) { return s.w5[15] + s.w5[16]; }, 0},
        {"word 17 bits 14 and 15 are 0 for 1.0.4", fw(1, 0, 4), {{17, 0xC000}},
         [](auto &s) { return s.w17[11] + s.w17[12]; }, 0},
        {"channel-logged flags all set for 1.0.2", fw(1, 0, 2), {{0, 0x0011}, {18, 0}},
         [](auto &s) { return s.logged_count; }, 2},
        {"channel-logged flags read for 1.0.3", fw(1, 0, 3), {{0, 0x0011}, {18, 0x0100}},
         [](auto &s) { return s.logged_count; }, 1},
        {"no temperature and humidity pair: derived alarm", k_new, {{0, 0x0001}, {18, 0x0100}},
         [](auto &s) { return s.derived_valid * 10 + s.derived_alarm; }, 1},
        {"temperature 0x7FFF: dew point 0x7FFF", k_new,
         {{0, 0x0031}, {18, 0x0300}, {7, 0x7FFF}, {8, 500}},
         [](auto &s) { return s.dew_point; }, 0x7FFF},
        {"humidity 0xFFFF: mixing ratio -1", k_new,
         {{0, 0x0031}, {18, 0x0300}, {7, 200}, {8, 0xFFFF}},
         [](auto &s) { return s.mixing_ratio; }, -1},
    };
    for (const auto &c : cases) {
        // Words a row does not name are sent as 0, so a row depends on nothing but what it lists
        // and the firmware.
        auto p = status_payload(0, 44, c.words);
        zt514_status_t s{};
        ASSERT_EQ(0, zt514_status_decode(p.data(), uint32_t(p.size()), &c.v, &s)) << c.name;
        EXPECT_EQ(c.expected, c.field(s)) << c.name;
    }
}

// The rows break one rule each: two words need four data bytes and two are given, 71 + 2 runs past
// the last word 71, and a single byte cannot hold the header.
TEST(zt514_wire, status_answers_that_do_not_fit_are_refused) {
    struct {
        const char *name;
        std::vector<uint8_t> payload;
    } cases[] = {
        {"count the length does not give", {0, 2, 1, 0}},
        {"word 72", {71, 2, 0, 0, 0, 0}},
        {"one byte", {0}},
    };
    for (const auto &c : cases) {
        zt514_status_t s{};
        // 7 is a value the decoder does not write on success (it sets 1), so finding it afterwards
        // shows the block was not touched, neither set nor cleared.
        s.valid = 7;
        EXPECT_EQ(ZT514_E_DATA,
                  zt514_status_decode(c.payload.data(), uint32_t(c.payload.size()), &k_new, &s))
            << c.name;
        EXPECT_EQ(7, s.valid) << c.name; // a refused answer leaves the block
    }
    // The counterpart at the limit: 70 + 2 = 72 still fits, and word 71 is the last partial value,
    // 48 + 23.
    auto last = status_payload(70, 2, {{71, 5}});
    zt514_status_t s{};
    EXPECT_EQ(0, zt514_status_decode(last.data(), uint32_t(last.size()), &k_new, &s));
    EXPECT_EQ(5, s.partial_values[23]);
}

// Encodes a settings block, checks its bytes and then decodes the same bytes as the logger's echo.
// The order of the flags in w17 is not the order of their bits: index 11 is bit 14 and index 13 is
// bit 11, so both directions must use the same mapping.
TEST(zt514_wire, block_zero_write_and_its_echo) {
    zt514_settings_t st{};
    st.w16 = 0x1234;
    st.w17[0] = 1;  // bit 0
    st.w17[10] = 1; // bit 10
    st.w17[11] = 1; // flag 12 → bit 14
    st.w17[13] = 1; // flag 14 → bit 11
    st.w18[3] = 1;  // → bit 4
    st.logged[0] = st.logged[7] = 1;
    st.period = 15;
    st.w19_high = 2;
    st.w20_low = 3;
    st.w20_high = 4;
    st.threshold_a[0] = 0x0102;
    st.threshold_b[7] = 0xFFFE;
    uint8_t out[ZT514_CONFIG_BLOCK];
    zt514_config_encode(&st, &k_new, out);
    // Words 16 to 20, low byte first. Word 17 is 0x4C01, bits 0, 10, 11 and 14. Word 18 is 0x8110:
    // bit 4 from w18[3], and 0x81 in the high byte for channels 1 and 8 logged.
    const uint8_t head[10] = {0x34, 0x12, 0x01, 0x4C, 0x10, 0x81, 15, 2, 3, 4};
    EXPECT_EQ(0, std::memcmp(out, head, 10));
    // Thresholds follow as A and B of one channel after the other, four bytes a channel from byte
    // 10. B of channel 8 is therefore at 10 + 7 x 4 + 2 = 40, the last word of the block.
    EXPECT_EQ(0x02, out[10]);
    EXPECT_EQ(0x01, out[11]);
    EXPECT_EQ(0xFE, out[40]);
    EXPECT_EQ(0xFF, out[41]);
    // Firmware 1.0.2 has no channel-logged flags to write.
    uint8_t old[ZT514_CONFIG_BLOCK];
    ztdp_version_t v102 = fw(1, 0, 2);
    zt514_config_encode(&st, &v102, old);
    // Byte 5 is the high byte of word 18. It stays 0 although channels 1 and 8 are marked as
    // logged in the settings.
    EXPECT_EQ(0, old[5]);

    // The echo is taken as status words 16-36.
    zt514_status_t s{};
    // The echo does not carry words 0 and 1, so the kinds have to be in the block already, as they
    // would be from an earlier status answer. The logged count below is taken over configured
    // channels.
    s.kinds[0] = 1;
    s.kinds[7] = 9;
    ASSERT_EQ(0, zt514_config_decode(out, sizeof out, &k_new, &s));
    EXPECT_EQ(0x1234, s.w16);
    EXPECT_EQ(1, s.w17[11]);
    EXPECT_EQ(1, s.w17[13]);
    EXPECT_EQ(1, s.w18[3]);
    EXPECT_EQ(15, s.period);
    EXPECT_EQ(0x0102, s.threshold_a[0]);
    EXPECT_EQ(0xFFFE, s.threshold_b[7]);
    EXPECT_EQ(2, s.logged_count);
    // The echo must have the exact length: words 16-36 are 21 words or 42 bytes, and 44 bytes
    // would be one word more.
    uint8_t longer[44] = {};
    EXPECT_EQ(ZT514_E_DATA, zt514_config_decode(longer, sizeof longer, &k_new, &s));
}

// Checks the texts by writing and reading them back, and at the lengths where the fixed fields of
// the page run out.
TEST(zt514_wire, configuration_page_texts_both_ways) {
    uint8_t server[32];
    ASSERT_EQ(0, zt514_server_encode("12345", "secret", server));
    EXPECT_STREQ("12345:secret", reinterpret_cast<char *>(server));
    char a[ZT514_SERVER1_SIZE], b[ZT514_SERVER2_SIZE];
    zt514_server_decode(server, a, b);
    EXPECT_STREQ("12345", a);
    EXPECT_STREQ("secret", b);
    // Without a ':' there is no second part, so b must come out empty and not keep the "secret" of
    // the decode before.
    uint8_t bare[32] = "abcdefgh";
    zt514_server_decode(bare, a, b);
    EXPECT_STREQ("abcde", a); // at most 5 characters without ':'
    EXPECT_STREQ("", b);
    // 5 characters, the ':' and 26 more make 32, which fills the field and leaves no byte for the
    // closing zero, so the text is refused with 87 and not cut.
    EXPECT_EQ(87, zt514_server_encode("12345", "a-password-of-26-letters!!", server));

    // Blanks go from both ends, while the one inside the name stays.
    uint8_t name[32] = "  Stacja 7   ";
    char out[ZT514_NAME_SIZE];
    zt514_name_decode(name, out);
    EXPECT_STREQ("Stacja 7", out);

    const char texts[5][ZT514_TEXT_SIZE] = {"internet", "user", "pass", "10.0.0.1", "5000"};
    const char numbers[5][ZT514_NUMBER_SIZE] = {"+48600000000", "+48601", "+48602", "+48603",
                                                "+48604"};
    // Firmware up to 1.0.4 holds three phone numbers, newer firmware five. The same five are
    // encoded for both, and the numbers beyond those kept must read back as empty.
    for (auto [v, kept] : {std::pair{k_new, 5}, std::pair{fw(1, 0, 4), 3}}) {
        uint8_t user[ZT514_USER_DATA_SIZE];
        zt514_user_encode("1234", texts, numbers, &v, user);
        // The texts are stored already joined by quote, comma, quote, without the outermost
        // quotes, so that they form a list of quoted parameters once put between two quotes. Three
        // go to byte 6 and two to byte 56, and decoding splits them at the same separators.
        EXPECT_STREQ("internet\",\"user\",\"pass", reinterpret_cast<char *>(user + 6));
        EXPECT_STREQ("10.0.0.1\",\"5000", reinterpret_cast<char *>(user + 56));
        zt514_user_data_t back{};
        zt514_user_decode(user, &v, &back);
        EXPECT_EQ(1, back.valid);
        EXPECT_STREQ("1234", back.code);
        for (int i = 0; i < 5; ++i) EXPECT_STREQ(texts[i], back.texts[i]) << i;
        for (int i = 0; i < 5; ++i)
            EXPECT_STREQ(i < kept ? numbers[i] : "", back.numbers[i]) << i << " kept " << kept;
    }
    // Joined texts are cut to 49 characters.
    char longer[5][ZT514_TEXT_SIZE] = {};
    // 40 + 3 + 40 characters are already more than the 50-byte field takes. Searching 50 bytes and
    // finding 49 shows that the last byte is the closing zero.
    std::memset(longer[0], 'x', 40);
    std::memset(longer[1], 'y', 40);
    uint8_t user[ZT514_USER_DATA_SIZE];
    zt514_user_encode("", longer, numbers, &k_new, user);
    EXPECT_EQ(49u, strnlen(reinterpret_cast<char *>(user + 6), 50));
}

// A recording page of the given mask, period, start minute and sample values.
std::vector<uint8_t> page_of(uint8_t mask, uint8_t period, uint32_t minutes,
                             std::vector<std::vector<uint16_t>> samples) {
    // The header takes 8 bytes: mask, period, the start minute in 24 bits, the sample count and
    // the checksum. The samples follow whole, one after the other, with the values of the recorded
    // channels in order.
    std::vector<uint8_t> p(ZT514_PAGE_SIZE, 0);
    p[0] = mask;
    p[1] = period;
    p[2] = uint8_t(minutes);
    p[3] = uint8_t(minutes >> 8);
    p[4] = uint8_t(minutes >> 16);
    p[5] = uint8_t(samples.size());
    size_t at = 8;
    for (const auto &s : samples)
        for (uint16_t v : s) {
            p[at++] = uint8_t(v);
            p[at++] = uint8_t(v >> 8);
        }
    // The first sample sets the number of values for the whole page, so all samples given must
    // have the same length.
    uint32_t n = samples.empty() ? 0 : uint32_t(samples[0].size());
    // The checksum goes in last because it covers data that must be in place first. A test that
    // changes a byte afterwards gets a page that no longer matches.
    uint16_t sum = zt514_page_checksum(p.data(), n, uint32_t(samples.size()));
    p[6] = uint8_t(sum);
    p[7] = uint8_t(sum >> 8);
    return p;
}

// Built by hand and not decoded, so logged_count has to agree with the two logged flags w18[4] and
// w18[5] set here. Channel 1 is a temperature and channel 2 a humidity, the pair a dew point
// needs.
zt514_status_t two_channel_status() {
    zt514_status_t s{};
    s.kinds[0] = 1;
    s.kinds[1] = 3;
    s.w18[4] = s.w18[5] = 1;
    s.w18[0] = 1; // publish dew point
    s.logged_count = 2;
    s.current_page = 3;
    return s;
}

// A page that fails a check gives 0 channels, which is how callers tell it from a usable one. 63
// samples of two values would need 8 + 63 x 4 = 260 bytes, and mask 0x40 names channel 7, which
// the status does not have.
TEST(zt514_wire, pages_are_used_only_when_they_check) {
    const zt514_status_t s = two_channel_status();
    auto good = page_of(0x03, 10, 100, {{200, 500}, {210, 510}});
    uint8_t present[ZT514_CHANNELS];
    EXPECT_EQ(2u, zt514_page_channels(good.data(), &s, &k_new, present));
    struct {
        const char *name;
        std::function<void(std::vector<uint8_t> &)> spoil;
        ztdp_version_t v;
        uint32_t channels;
    } cases[] = {
        {"as written", [](auto &) {}, k_new, 2},
        {"a wrong checksum", [](auto &p) { p[8] ^= 1; }, k_new, 0},
        {"a mask of channels not configured", [](auto &p) { p[0] = 0x40; }, k_new, 0},
        {"too many samples for the page", [](auto &p) { p[5] = 63; }, k_new, 0},
        {"old firmware without bit 7", [](auto &) {}, fw(1, 0, 2), 0},
    };
    for (const auto &c : cases) {
        // Each row spoils its own copy, so the damage of one does not reach the next.
        auto p = good;
        c.spoil(p);
        EXPECT_EQ(c.channels, zt514_page_channels(p.data(), &s, &c.v, present)) << c.name;
    }
    // Old firmware: bit 7 marks the page, every configured channel is recorded.
    auto old = page_of(0x80, 10, 100, {{200, 500}});
    ztdp_version_t v102 = fw(1, 0, 2);
    EXPECT_EQ(2u, zt514_page_channels(old.data(), &s, &v102, present));
}

// Three pages with five samples give four records, as minute 110 is in two of them. The time of
// the last record taken is carried in previous, and a sample that is not later than it is dropped.
TEST(zt514_wire, pages_give_each_sample_once_in_time_order) {
    zt514_status_t s = two_channel_status();
    s.current_page = 4;
    std::vector<uint8_t> image(ZT514_IMAGE_SIZE, 0);
    uint8_t valid[ZT514_PAGES] = {};
    // Copies a page to its place in the image and marks it valid. Both are needed, as the decoder
    // gets the image and the valid flags separately.
    auto put = [&](uint16_t at, const std::vector<uint8_t> &p) {
        std::memcpy(image.data() + at * ZT514_PAGE_SIZE, p.data(), ZT514_PAGE_SIZE);
        valid[at] = 1;
    };
    put(2, page_of(0x03, 10, 100, {{200, 500}, {210, 510}}));
    // Page 3 repeats the second sample of page 2 and adds one.
    put(3, page_of(0x03, 10, 110, {{210, 510}, {220, 520}}));
    // Page 4 records channel 1 only.
    put(4, page_of(0x01, 10, 130, {{230}}));
    std::vector<zt514_record_t> out;
    int32_t previous = 0;
    uint32_t pages = 0;
    zt514_pages_decode(image.data(), valid, &s, &k_new, &previous, &out, &pages);
    ASSERT_EQ(4u, out.size());
    EXPECT_EQ(3u, pages);
    const int32_t base = int32_t(ZT514_EPOCH);
    EXPECT_EQ(base + 100 * 60, out[0].time);
    EXPECT_EQ(base + 110 * 60, out[1].time);
    EXPECT_EQ(base + 120 * 60, out[2].time);
    EXPECT_EQ(220, out[2].values[0]);
    EXPECT_EQ(520, out[2].values[1]);
    EXPECT_EQ(1, out[0].publish_dew_point);
    EXPECT_NE(0, out[0].dew_point);
    // Page 4 has mask 0x01, so its one value belongs to channel 1 and channel 2 must be marked
    // absent, not given a value of 0.
    EXPECT_EQ(0, out[3].present[1]);
    EXPECT_EQ(0, out[3].publish_dew_point); // no pair in the sample
    EXPECT_EQ(base + 130 * 60, previous);
    // Once stored, nothing comes twice.
    out.clear();
    // previous still holds the time of minute 130 from the first call, so the same image yields
    // nothing new. A caller that lost this value between reads would store the samples again.
    zt514_pages_decode(image.data(), valid, &s, &k_new, &previous, &out, &pages);
    EXPECT_TRUE(out.empty());
}

// The block holds the newest sample first, but records must come out in rising time, or previous
// would cut off the older ones. With a period of 5 minutes sample i is i x 300 s before
// partial_time.
TEST(zt514_wire, partial_page_samples_oldest_first) {
    zt514_status_t s = two_channel_status();
    s.period = 5;
    s.partial_count = 3;
    s.partial_time = int32_t(ZT514_EPOCH) + 6000;
    // Sample i's value j is at j + i x 2: sample 0 is the newest.
    const uint16_t values[6] = {300, 600, 290, 590, 280, 580};
    std::memcpy(s.partial_values, values, sizeof values);
    std::vector<zt514_record_t> out;
    // This equals the time of sample 2 exactly, so it also checks that an equal time counts as
    // stored. Samples 1 and 0 remain, in that order.
    int32_t previous = s.partial_time - 600; // the oldest is already stored
    zt514_partial_decode(&s, &previous, &out);
    ASSERT_EQ(2u, out.size());
    EXPECT_EQ(s.partial_time - 300, out[0].time);
    EXPECT_EQ(290, out[0].values[0]);
    EXPECT_EQ(590, out[0].values[1]);
    EXPECT_EQ(s.partial_time, out[1].time);
    EXPECT_EQ(300, out[1].values[0]);
    EXPECT_EQ(s.partial_time, previous);
}

// Pages form a ring from 2 to 255. Ten pages from 250 are 250-255 and 2-5: the first chunk ends at
// 253, pages 254 and 255 are passed over and the next chunk starts at 2. When pages 2 and 3 stay
// lost, the chunk at 2 is asked three times and the start then moves on one page, to 3.
TEST(zt514_wire, page_pair_chunks) {
    struct {
        const char *name;
        uint16_t start;
        uint32_t n;
        bool direct;
        std::vector<uint16_t> already; // pages valid before
        std::vector<uint16_t> lost;     // pages no answer ever brings
        std::vector<std::pair<uint16_t, uint16_t>> asked;
    } cases[] = {
        {"server modes: pairs of two", 2, 6, false, {}, {}, {{2, 1}, {4, 1}, {6, 1}}},
        {"direct: 24 or fewer pages in one chunk", 2, 24, true, {}, {}, {{2, 12}}},
        {"direct: chunks of 22", 2, 30, true, {}, {}, {{2, 11}, {24, 4}}},
        {"direct: a chunk with little missing is not asked", 2, 6, true, {2, 3, 4, 5, 6}, {},
         {}},
        {"a chunk stops at page 254", 250, 10, true, {}, {}, {{250, 2}, {2, 2}}},
        {"pages 254 and 255 are left to single reads", 254, 4, false, {}, {}, {{2, 1}}},
        {"one missing page: the next chunk starts at it", 2, 4, false, {}, {3},
         {{2, 1}, {3, 1}}},
        {"a chunk still missing is asked three times", 2, 4, false, {}, {2, 3},
         {{2, 1}, {2, 1}, {2, 1}, {3, 1}}},
    };
    for (const auto &c : cases) {
        uint8_t valid[ZT514_PAGES] = {};
        for (uint16_t p : c.already) valid[p] = 1;
        std::vector<std::pair<uint16_t, uint16_t>> asked;
        // Plays the logger: it notes the request and marks the pages it brings as valid. The
        // planner learns what arrived from the valid flags, not from the return value, so a lost
        // page is one left unmarked while the answer still says 0.
        int rc = zt514_read_chunks(c.start, c.n, c.direct, valid, [&](uint16_t first,
                                                                      uint16_t pairs) {
            asked.push_back({first, pairs});
            uint16_t p = first;
            // A pair is two pages, and zt514_next_page follows the ring, so the walk does not run
            // past the end of the valid array.
            for (uint32_t i = 0; i < 2u * pairs; ++i, p = zt514_next_page(p)) {
                bool lost = false;
                for (uint16_t l : c.lost) lost = lost || l == p;
                if (!lost) valid[p] = 1;
            }
            return 0;
        });
        EXPECT_EQ(0, rc) << c.name;
        EXPECT_EQ(c.asked, asked) << c.name;
    }
    uint8_t none[ZT514_PAGES] = {};
    int calls = 0;
    // A failing read is also tried three times, and the error of the callback is then returned as
    // it is.
    EXPECT_EQ(1460, zt514_read_chunks(2, 2, false, none, [&](uint16_t, uint16_t) {
                  return ++calls, 1460;
              }));
    EXPECT_EQ(3, calls);
    // The ring has 254 pages, so 255 is refused, as is a start of 256. The refusal comes before
    // any read, which is why no callback is given.
    EXPECT_EQ(ZT514_E_STATE, zt514_read_chunks(2, 255, false, none, nullptr));
    EXPECT_EQ(ZT514_E_STATE, zt514_read_chunks(256, 1, false, none, nullptr));
}

// Four outcomes are kept apart: a message to store, a listing entry that is passed over with 0,
// the end of the messages, and an error code. The body ends at its line break, so the blank line
// and the OK after it are not part of the text.
TEST(zt514_wire, modem_message_listing) {
    struct {
        const char *name;
        std::string text;
        int rc;
        bool stored, no_more;
        const char *sender, *body;
    } cases[] = {
        {"a received message",
         "+CMGR: \"REC UNREAD\",\"+48600100200\",,\"26/12/18,10:20:30+04\"\r\nAlarm ok\r\n\r\nOK\r\n",
         0, true, false, "+48600100200", "Alarm ok"},
        {"empty fields are passed over",
         "+CMGR: \"REC READ\",\"+48600\",\"\",\"26/12/18,10:20:30+04\"\r\nHi\r\n", 0, true, false,
         "+48600", "Hi"},
        {"the logger's own message", "+CMGR: \"STO SENT\",\"+48600\"", 0, false, false, "", ""},
        {"no more", "NO SMS", 0, false, true, "", ""},
        {"modem not ready", "MODEM NOT READY", 1237, false, false, "", ""},
        {"an unknown status", "+CMGR: \"DRAFT\",\"+48600\"", 13, false, false, "", ""},
        {"a sender of 21 characters",
         "+CMGR: \"ALL\",\"123456789012345678901\",\"26/12/18,10:20:30+04\"\r\nHi\r\n",
         0x20000002, false, false, "", ""},
        {"no date", "+CMGR: \"ALL\",\"+48600\",\"x\"\r\nHi\r\n", 0x20000002, false, false, "",
         ""},
        {"a text of one character",
         "+CMGR: \"ALL\",\"+48600\",\"26/12/18,10:20:30+04\"\r\nH\r\nOK\r\n", 13, false, false,
         "", ""},
        {"no line break", "+CMGR: \"ALL\",\"+48600\",\"26/12/18,10:20:30+04\"", 13, false,
         false, "", ""},
        {"longer than 255", "+CMGR: \"ALL\"" + std::string(250, 'x'), 13, false, false, "", ""},
    };
    for (const auto &c : cases) {
        zt514_sms_t sms{};
        // Both start as true so that a parser that leaves them unset on some path, such as an
        // error, fails the checks below.
        bool stored = true, no_more = true;
        EXPECT_EQ(c.rc, zt514_sms_parse(c.text.data(), uint32_t(c.text.size()), &sms, &stored,
                                        &no_more))
            << c.name;
        EXPECT_EQ(c.stored, stored) << c.name;
        EXPECT_EQ(c.no_more, no_more) << c.name;
        if (c.stored) {
            EXPECT_STREQ(c.sender, sms.sender) << c.name;
            EXPECT_STREQ(c.body, sms.text) << c.name;
        }
    }
    // The time is the local time of the message.
    std::string t = "+CMGR: \"ALL\",\"+1\",\"26/12/18,10:20:30+04\"\r\nHello\r\n";
    zt514_sms_t sms{};
    bool stored, no_more;
    ASSERT_EQ(0, zt514_sms_parse(t.data(), uint32_t(t.size()), &sms, &stored, &no_more));
    std::tm tm{};
    tm.tm_year = 126;
    tm.tm_mon = 11;
    tm.tm_mday = 18;
    tm.tm_hour = 10;
    tm.tm_min = 20;
    tm.tm_sec = 30;
    // With -1, mktime works out daylight saving itself, so the expected value follows the time
    // zone of the machine running the test, as the parser's does.
    tm.tm_isdst = -1;
    EXPECT_EQ(int32_t(std::mktime(&tm)), sms.time);
}

// The four characters after "SMS:" are the results, and one that is not '1', even a letter as in
// 0x00, reads as 0. Fewer than four are refused with 13. A modem or network that is not ready gets
// its own code, 1237, so the caller can tell it from a bad answer.
TEST(zt514_wire, sms_test_and_operator_answers) {
    struct {
        const char *text;
        int rc;
        uint8_t r0, r3;
    } tests[] = {
        {"SMS:1001", 0, 1, 1}, {"SMS:0x00", 0, 0, 0},     {"OFF MODEM", 13, 0, 0},
        {"MODEM NOT READY", 1237, 0, 0}, {"GSM NOT READY", 1237, 0, 0}, {"SMS:10", 13, 0, 0},
        {"", 13, 0, 0},
    };
    for (const auto &c : tests) {
        uint8_t r[4] = {};
        EXPECT_EQ(c.rc, zt514_sms_test_decode(c.text, uint32_t(strlen(c.text)), r)) << c.text;
        EXPECT_EQ(c.r0, r[0]) << c.text;
        EXPECT_EQ(c.r3, r[3]) << c.text;
    }
    // Text between quotes is taken without them. Without quotes, what follows the number is taken
    // with its leading blank, and nothing is left for "+CUSD: 2". An answer that is not a +CUSD
    // one gives a fixed Polish text saying that sending the code failed.
    struct {
        const char *text;
        const char *answer;
    } answers[] = {
        {"+CUSD: 0,\"Stan konta 12,50 zl\",15", "Stan konta 12,50 zl"},
        {"+CUSD: 1,\"Menu\",72\r\n", "Menu"},
        {"+CUSD: 2", ""},
        {"+CUSD:4 plain text", " plain text"},
        {"ERROR", "Blad przy wysylaniu kodu operatora"},
    };
    for (const auto &c : answers) {
        char out[128];
        zt514_operator_answer(c.text, uint32_t(strlen(c.text)), out);
        EXPECT_STREQ(c.answer, out) << c.text;
    }
}

// Digits, '*', '#' and '+' pass. The refused characters have a meaning in a modem command: a
// carriage return ends it and a ';' can start another one, so the code would no longer be just a
// code.
TEST(zt514_wire, operator_codes_the_modem_may_be_given) {
    struct {
        const char *code;
        bool ok;
    } cases[] = {
        {"*101#", true},
        {"+48#*0", true},
        {"", false},
        {"*101#;AT+CFUN=0", false},
        {"*10\r1#", false},
        {"12345678901234567890123456789", true},   // 29
        {"123456789012345678901234567890", false}, // 30: no room for its zero
    };
    for (const auto &c : cases) {
        char field[32] = {};
        // The field is larger than the size handed over, so the 30-character code is copied whole
        // and the check finds no zero within its 30 bytes.
        std::strncpy(field, c.code, sizeof field - 1);
        EXPECT_EQ(c.ok, zt514_operator_code_valid(field, ZT514_OPERATOR_CODE_SIZE)) << c.code;
    }
}

} // namespace

namespace {

// Times the logger can give that lie beyond what a signed 32-bit time holds (after 2038) are
// taken as no time: no partial page, no clock, no samples of such a page.
TEST(zt514_wire, times_beyond_a_signed_32_bit_time_are_no_times) {
    // Words 37 and 38 give 0xFFFFFFFF seconds. Words 46 and 47 give 0xFFFFFF minutes, which is
    // 1006632900 seconds, with a sample count of 2. Both are added to ZT514_EPOCH.
    auto p = status_payload(0, 72, {{0, 0x0031}, {18, 0x0300}, {19, 10}, {37, 0xFFFF},
                                    {38, 0xFFFF}, {46, 0xFFFF}, {47, 0x02FF}, {48, 1}});
    zt514_status_t s{};
    ASSERT_EQ(0, zt514_status_decode(p.data(), uint32_t(p.size()), &k_new, &s));
    EXPECT_EQ(0, s.partial_time);
    EXPECT_EQ(0, s.logger_time);
    std::vector<zt514_record_t> out;
    int32_t previous = 0;
    // The count still says two samples, so it is the time of 0 that keeps them from becoming
    // records.
    zt514_partial_decode(&s, &previous, &out);
    EXPECT_TRUE(out.empty());

    s = two_channel_status();
    std::vector<uint8_t> image(ZT514_IMAGE_SIZE, 0);
    uint8_t valid[ZT514_PAGES] = {};
    // page_of gives this page a matching checksum, and its mask fits the status, so its start
    // minute is the one reason left for giving no samples.
    auto late = page_of(0x03, 10, 0xFFFFF0, {{200, 500}});
    std::memcpy(image.data() + 2 * ZT514_PAGE_SIZE, late.data(), ZT514_PAGE_SIZE);
    valid[2] = 1;
    uint32_t pages = 0;
    zt514_pages_decode(image.data(), valid, &s, &k_new, &previous, &out, &pages);
    EXPECT_TRUE(out.empty());
}

} // namespace
