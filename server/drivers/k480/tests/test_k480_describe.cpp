// K480 reading description: channels, units, quantities and decimals per kind, and the
// change test.
#include "k480/k480_describe.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Clears the whole record before the kind is set and the fill runs, so the members a test leaves
// out read as zero and not as stack garbage. The memcmp in ChannelsPerKind relies on this, since
// it also covers bytes the kind does not use. With no fill the std::function is empty and is
// skipped.
k480_data_t k480d_reading(uint32_t kind, const std::function<void(k480_data_t &)> &fill = {}) {
    k480_data_t d;
    std::memset(&d, 0, sizeof d);
    d.kind = kind;
    if (fill) fill(d);
    return d;
}

// One expected channel. The state is the plain number that k480d_show prints, so rows write 1 for
// a valid channel, 2 for an absent one and 3 for an error.
struct k480d_channel {
    uint16_t quantity;
    int32_t value;
    uint8_t unit;
    uint8_t decimals;
    uint32_t state;
};

// Folds a description into one line so that a single comparison covers model, serial, channel
// order and channel count, and a failure prints both sides whole. The loop stops at desc.count, so
// a missing or extra channel changes the text. The null check is needed because a std::string
// cannot be built from a null pointer. The alternate value and the channel text are not printed;
// the kind 30 test checks those by themselves.
std::string k480d_show(const k480_description_t &desc) {
    std::string s = desc.model != nullptr ? desc.model : "(none)";
    s += " #" + std::to_string(desc.serial);
    for (uint8_t i = 0; i < desc.count; ++i) {
        const k480_channel_t &ch = desc.channels[i];
        s += " [q" + std::to_string(ch.quantity) + " " + std::to_string(ch.value) + " " +
             k480_unit_text(ch.unit) + " d" + std::to_string(ch.decimals) + " s" +
             std::to_string(ch.state) + "]";
    }
    return s;
}

TEST(K480Describe, ChannelsPerKind) {
    struct Case {
        k480_data_t reading;
        const char *model;
        uint32_t compared;
        std::vector<k480d_channel> channels;
    };
    // Each reading is filled by position, so reordering the members of a kind's struct changes
    // what a row means. Kinds listed twice show a flag at work: in kind 2 the fifth number picks
    // 123 as millimetres with one decimal or 12 as metres with none. Channels need not follow the
    // record's order: kind 10 stores 10131, 456, -12 but reports 456, -12, 10131. Where a quantity
    // repeats, the high byte numbers the channel, as in 0x0104 and 0x0204. In kind 31 the raw
    // 0xFFF6 is a signed 16-bit value, 65526 - 65536 = -10.
    const Case cases[] = {
        {k480d_reading(2, [](k480_data_t &d) { d.k2 = {7, 1, 0, 0, 1, 123}; }),
         "ZT-412D", 8, {{3, 123, K480_U_MM, 1, 1}}},
        {k480d_reading(2, [](k480_data_t &d) { d.k2 = {7, 0, 0, 0, 0, 12}; }),
         "ZT-412D", 8, {{3, 12, K480_U_M, 0, 1}}},
        {k480d_reading(4, [](k480_data_t &d) { d.k4 = {1, 0, 0, 0, 2150, -300}; }),
         "ZT-418", 16, {{0x0104, 2150, K480_U_CELSIUS, 2, 1}, {0x0204, -300, K480_U_CELSIUS, 2, 1}}},
        {k480d_reading(6, [](k480_data_t &d) { d.k6 = {12345, 0, 0, 0, 455, 215}; }),
         "ZT-652", 12, {{7, 455, K480_U_PERCENT, 1, 1}, {4, 215, K480_U_CELSIUS, 1, 1}}},
        {k480d_reading(10, [](k480_data_t &d) { d.k10 = {3, 0, 0, 0, 0, 10131, 456, -12}; }),
         "ZT-661", 12,
         {{7, 456, K480_U_PERCENT, 1, 1}, {4, -12, K480_U_CELSIUS, 1, 1}, {8, 10131, K480_U_HPA, 1, 1}}},
        {k480d_reading(11, [](k480_data_t &d) { d.k11 = {3, 0, 0, 1, 0, 1013}; }),
         "ZT-663", 8, {{8, 1013, K480_U_HPA, 0, 1}}},
        {k480d_reading(12, [](k480_data_t &d) { d.k12 = {3, 0, 0, 0, 270, 55}; }),
         "ZT-686/ZT-688", 10, {{9, 270, K480_U_DEGREE, 0, 1}, {10, 55, K480_U_M_S, 1, 1}}},
        {k480d_reading(14, [](k480_data_t &d) { d.k14 = {3, 0, 0, 0, 0, 0, 0, 0, 60, 50, 400, 2000}; }),
         "ZT-698", 18,
         {{14, 60, K480_U_NONE, 1, 1}, {13, 50, K480_U_MS_M, 1, 1}, {7, 400, K480_U_PERCENT, 1, 1},
          {4, 2000, K480_U_CELSIUS, 2, 1}}},
        {k480d_reading(16, [](k480_data_t &d) { d.k16 = {3, 0x10, 450, 215}; }),
         "ZT-820", 8, {{15, 450, K480_U_PPM, 0, 1}, {4, 215, K480_U_CELSIUS, 1, 1}}},
        {k480d_reading(17, [](k480_data_t &d) { d.k17 = {3, 0x00, 4, 215}; }),
         "ZT-824", 8, {{15, 4, K480_U_PERCENT, 0, 1}, {4, 215, K480_U_CELSIUS, 1, 1}}},
        {k480d_reading(19, [](k480_data_t &d) { d.k19 = {3, 0, 0, 0, 0, 1, 0, 2, 1, 100, 200}; }),
         "ZT-941", 14, {{17, 100, K480_U_UMOL_M2S, 1, 1}}},
        {k480d_reading(19, [](k480_data_t &d) { d.k19 = {3, 1, 0, 0, 0, 1, 0, 3, 5, 100, 200}; }),
         "ZT-941", 14, {{17, 100, K480_U_MW_M2, 1, 1}, {17, 200, K480_U_NONE, 0, 1}}},
        {k480d_reading(20, [](k480_data_t &d) { d.k20 = {3, 1, 0, 0, 0, 0, 209}; }),
         "ZT-944", 10, {{16, 209, K480_U_PERCENT, 1, 1}}},
        {k480d_reading(20, [](k480_data_t &d) { d.k20 = {3, 0, 0, 0, 1, 2, 500}; }),
         "ZT-944", 10, {{18, 500, K480_U_PPM, 0, 1}}},
        {k480d_reading(23, [](k480_data_t &d) { d.k23 = {3, 1, 1, 0, 0, 4000}; }),
         "ZT-949", 8, {{2, 4000, K480_U_MA, 0, 1}}},
        {k480d_reading(23, [](k480_data_t &d) { d.k23 = {3, 1, 0, 0, 0, 500}; }),
         "ZT-949", 8, {{1, 500, K480_U_V, 0, 1}}},
        {k480d_reading(25, [](k480_data_t &d) { d.k25 = {3, 1, 0, 0, 1, 0, 2150}; }),
         "ZT-652ATE", 12, {{4, 2150, K480_U_CELSIUS, 2, 1}}},
        {k480d_reading(25, [](k480_data_t &d) { d.k25 = {3, 0, 0, 0, 0, 1, 215}; }),
         "ZT-652ATI", 12, {{4, 215, K480_U_CELSIUS, 1, 1}}},
        {k480d_reading(26, [](k480_data_t &d) { d.k26 = {3, 0, 0, 0, 2500, 1800, 555}; }),
         "ZT-658", 20,
         {{5, 2500, K480_U_CELSIUS, 2, 1}, {6, 1800, K480_U_CELSIUS, 2, 1}, {7, 555, K480_U_PERCENT, 1, 1}}},
        {k480d_reading(27, [](k480_data_t &d) { d.k27 = {3, 0, 0, 0, 0, 1, 250, 180}; }),
         "ZT-658TE", 16, {{0x0104, 250, K480_U_CELSIUS, 1, 1}, {0x0204, 180, K480_U_CELSIUS, 1, 1}}},
        {k480d_reading(28, [](k480_data_t &d) { d.k28 = {3, 0, 0, 0, 0, 1, 215, 123, 10131, {}}; }),
         "ZT-704", 28,
         {{10, 123, K480_U_M_S, 2, 1}, {4, 215, K480_U_CELSIUS, 1, 1}, {22, 10131, K480_U_HPA, 1, 0}}},
        {k480d_reading(29, [](k480_data_t &d) { d.k29 = {3, 0x20, 1, 25, 9999}; }),
         "ZT-952", 10, {{19, 25, K480_U_UG_M3, 0, 1}, {20, 9999, K480_U_UG_M3, 0, 3}}},
        {k480d_reading(31, [](k480_data_t &d) { d.k31 = {3, 0, 0, 0, 0, 0, 1, 10131, 0xFFF6}; }),
         "ZT-656", 12, {{8, 10131, K480_U_HPA, 1, 1}, {23, -10, K480_U_PA, 0, 1}}},
        {k480d_reading(32, [](k480_data_t &d) { d.k32 = {3, 0x28, 12, 215}; }),
         "ZT-318", 12, {{24, 12, K480_U_USV_H, 2, 2}, {4, 215, K480_U_CELSIUS, 1, 2}}},
        {k480d_reading(33, [](k480_data_t &d) { d.k33.serial = 3, d.k33.value = 366; }),
         "ZT-633", 24, {{4, 366, K480_U_CELSIUS, 1, 1}}},
    };
    for (const Case &c : cases) {
        k480_description_t desc;
        // A fresh, zeroed description for each case, so nothing from the previous kind can make a
        // check pass.
        std::memset(&desc, 0, sizeof desc);
        ASSERT_TRUE(k480_describe(&desc, &c.reading, false));
        // Must be built in exactly the format k480d_show uses; a change to one needs the same
        // change in the other. The serial is read through the common member although the fills
        // write it through the kind's own struct, so the two have to share storage.
        std::string want = std::string(c.model) + " #" + std::to_string(c.reading.serial);
        for (const k480d_channel &ch : c.channels)
            want += " [q" + std::to_string(ch.quantity) + " " + std::to_string(ch.value) + " " +
                    k480_unit_text(ch.unit) + " d" + std::to_string(ch.decimals) + " s" +
                    std::to_string(ch.state) + "]";
        EXPECT_EQ(k480d_show(desc), want) << "kind " << c.reading.kind;
        EXPECT_EQ(desc.compared, c.compared) << "kind " << c.reading.kind;
        // The description has to keep the full reading byte for byte, not just the bytes counted
        // in compared.
        EXPECT_EQ(0, std::memcmp(&desc.reading, &c.reading, sizeof c.reading));
    }
}

// The calls share one description and their order matters, because each is judged against what the
// one before it left there: zeros first, then the same reading again, then a changed value.
TEST(K480Describe, ChangeTestComparesTheKindsBytes) {
    k480_description_t desc;
    std::memset(&desc, 0, sizeof desc);
    k480_data_t r = k480d_reading(6, [](k480_data_t &d) { d.k6 = {12345, 0, 0, 0, 455, 215}; });
    EXPECT_TRUE(k480_describe(&desc, &r, true));
    EXPECT_FALSE(k480_describe(&desc, &r, true));
    r.k6.value1 = 456;
    EXPECT_TRUE(k480_describe(&desc, &r, true));
    EXPECT_EQ(desc.channels[0].value, 456);
    // The reading is the same as in the previous call, so only the cleared flag can make this
    // true.
    EXPECT_TRUE(k480_describe(&desc, &r, false)) << "without the flag it always describes";
}

TEST(K480Describe, KindNineChannelStates) {
    k480_data_t r = k480d_reading(9, [](k480_data_t &d) {
        d.k9.serial = 5;
        for (int i = 0; i < 8; ++i) d.k9.value[i] = static_cast<int16_t>(200 + i);
        d.k9.state[2] = K480_CH_ABSENT;
        d.k9.state[4] = K480_CH_ERROR;
    });
    k480_description_t desc;
    std::memset(&desc, 0, sizeof desc);
    ASSERT_TRUE(k480_describe(&desc, &r, false));
    ASSERT_EQ(desc.count, 8);
    // Indexes 2 and 4 were marked absent and error above. The other states stay zero in the
    // reading and come out as 1.
    const uint32_t states[8] = {1, 1, 2, 1, 3, 1, 1, 1};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(desc.channels[i].state, states[i]) << i;
        // The low byte is the temperature quantity 4 and the high byte the channel number counted
        // from 1: index 0 gives 0x0104, index 7 gives 0x0804.
        EXPECT_EQ(desc.channels[i].quantity, 0x0004 | ((i + 1) << 8)) << i;
    }
    // An absent channel drops its raw number: 202 was stored at index 2, yet the value is 0 and no
    // decimals are given.
    EXPECT_EQ(desc.channels[2].decimals, K480_NO_DECIMALS);
    EXPECT_EQ(desc.channels[2].value, 0);
    EXPECT_EQ(desc.channels[0].decimals, 1);
    EXPECT_EQ(desc.compared, 32u);
}

TEST(K480Describe, KindThirtyIlluminanceAndMotion) {
    // value4 counts thousandths of a lux, and the alternate value is a rounded, shorter form of
    // it. 12345678 is 12345.678 lx, shown as 12.35 klx, so alt is 1235 with 2 decimals; 123456 is
    // 123.456 lx, shown as 123.5 lx, so alt is 1235 with 1 decimal.
    struct {
        uint32_t value4;
        int32_t alt;
        uint8_t decimals, unit;
        uint32_t state = K480_STATE_VALID;
        // The marker is free to use because no row expects a real value of -1.
        int32_t value = -1; // -1: value4 itself
    } light[] = {
        {987654321, 9877, 1, K480_U_KLX}, {12345678, 1235, 2, K480_U_KLX},
        {1234567, 1235, 3, K480_U_KLX},   {123456, 1235, 1, K480_U_LX},
        {12345, 1235, 2, K480_U_LX},      {9999, 9999, 3, K480_U_LX},
        // More than the signed channel value holds: an error, never a negative reading.
        {3008102400u, 30081, 1, K480_U_KLX, K480_STATE_ERROR, INT32_MAX},
        {0xFFFFFFFFu, 42950, 1, K480_U_KLX, K480_STATE_ERROR, INT32_MAX},
    };
    for (const auto &c : light) {
        k480_data_t r = k480d_reading(30, [&](k480_data_t &d) {
            d.k30.a = d.k30.b = d.k30.c = d.k30.d = d.k30.e = 1;
            d.k30.m = 1;
            d.k30.value4 = c.value4;
        });
        k480_description_t desc;
        std::memset(&desc, 0, sizeof desc);
        ASSERT_TRUE(k480_describe(&desc, &r, false));
        ASSERT_EQ(desc.count, 5);
        const k480_channel_t &ch = desc.channels[3];
        EXPECT_EQ(ch.state, c.state) << c.value4;
        EXPECT_EQ(ch.value, c.value < 0 ? static_cast<int32_t>(c.value4) : c.value) << c.value4;
        // Holds for the overflow rows too: the channel value is pinned at INT32_MAX, but the
        // alternate still comes from the full unsigned number, so 3008102400 gives 30081 with 1
        // decimal, or 3008.1 klx.
        EXPECT_EQ(ch.alt_used, 1);
        EXPECT_EQ(ch.alt_value, c.alt) << c.value4;
        EXPECT_EQ(ch.alt_decimals, c.decimals) << c.value4;
        EXPECT_EQ(ch.alt_unit, c.unit) << c.value4;
        EXPECT_EQ(desc.channels[4].show_text, 1);
        EXPECT_STREQ(desc.channels[4].text, "30 min");
        // The number behind the text is 3 while the text reads "30 min", so the two must not be
        // taken for the same figure.
        EXPECT_EQ(desc.channels[4].value, 3);
    }
    k480_data_t idle = k480d_reading(30, [](k480_data_t &d) { d.k30.o = 1; });
    k480_description_t desc;
    std::memset(&desc, 0, sizeof desc);
    ASSERT_TRUE(k480_describe(&desc, &idle, false));
    // State 0 does not mean the channels are left out: the text and unit checks below show they
    // are still filled in.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(desc.channels[i].state, 0u) << i;
    EXPECT_STREQ(desc.channels[4].text, "idle");
    EXPECT_EQ(desc.channels[2].unit, K480_U_PA);
}

// A reading that cannot be decoded still returns true, but with no channels and nothing to
// compare. Kind 0 gives no model and serial 0; an unknown kind gives the placeholder model and
// serial 0xFFFF.
TEST(K480Describe, NoReadingAndUnknownKinds) {
    struct {
        uint32_t kind;
        const char *model;
        uint16_t serial;
    } cases[] = {{0, nullptr, 0}, {1, "ZT-???", 0xFFFF}, {40, "ZT-???", 0xFFFF}};
    for (const auto &c : cases) {
        k480_description_t desc;
        std::memset(&desc, 0, sizeof desc);
        // The 77 is there to show that the record's own serial is not passed on for these kinds.
        k480_data_t r = k480d_reading(c.kind, [](k480_data_t &d) { d.serial = 77; });
        ASSERT_TRUE(k480_describe(&desc, &r, false));
        if (c.model == nullptr) {
            EXPECT_EQ(desc.model, nullptr);
        } else {
            EXPECT_STREQ(desc.model, c.model);
        }
        EXPECT_EQ(desc.serial, c.serial);
        EXPECT_EQ(desc.count, 0);
        EXPECT_EQ(desc.compared, 0u);
    }
}

} // namespace
