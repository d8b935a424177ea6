// The ZT426 sensor reading: the kind-6 frame of command 105 turned into the reading record,
// status bit 0, unreadable frames, and the jump filter as tables of polls on a tick.
#include "zt426/zt426_reading.h"

#include <gtest/gtest.h>

#include <cstring>

namespace zt426_reading_test {

struct poll_step {
    uint64_t tick_ms;
    uint16_t a_in;
    int32_t b_in;
    uint16_t a_out;
    int32_t b_out;
};

zt426_reading_t decode(zt426_filter_t *f, uint64_t tick, uint16_t a, int32_t b,
                       bool status0 = false) {
    k480_kind6_t k{};
    k.serial = 0x1234;
    k.c = status0 ? 1 : 0;
    k.value1 = a;
    k.value2 = b;
    uint8_t frame[32] = {};
    EXPECT_EQ(ZT426_READING_SIZE, k480_format_kind6(&k, frame));
    zt426_reading_t r;
    zt426_reading_decode(f, frame, tick, &r);
    return r;
}

void run(const char *what, const poll_step *steps, size_t count) {
    zt426_filter_t f{};
    for (size_t i = 0; i < count; i++) {
        const poll_step &s = steps[i];
        const zt426_reading_t r = decode(&f, s.tick_ms, s.a_in, s.b_in);
        EXPECT_EQ(1, r.valid) << what << " step " << i;
        EXPECT_EQ(s.a_out, r.k.value1) << what << " step " << i;
        EXPECT_EQ(s.b_out, r.k.value2) << what << " step " << i;
    }
}

TEST(Zt426Filter, JumpsWithinAMinuteAreHeldBack) {
    const poll_step limits[] = {
        {0, 400, 200, 400, 200},      {10000, 901, 401, 400, 200}, // 501 and 201 away: held
        {20000, 900, 400, 900, 400},                               // 500 and 200 away: accepted
        {30000, 399, 199, 900, 400},                               // 501 and 201 below: held
        {40000, 400, -150, 400, 400}, // A 500 below: accepted; B 550 below: held
    };
    run("limits", limits, std::size(limits));

    // A real step, polled every 10 s: held while the last accepted value is at most 60 s old,
    // then taken. A replaced value does not renew the time, or the old value would stay.
    const poll_step step[] = {
        {0, 100, 50, 100, 50},     {10000, 700, 50, 100, 50}, {20000, 700, 50, 100, 50},
        {30000, 700, 50, 100, 50}, {40000, 700, 50, 100, 50}, {50000, 700, 50, 100, 50},
        {60000, 700, 50, 100, 50}, {70000, 700, 50, 700, 50}, {80000, 700, 50, 700, 50},
    };
    run("step lasting a minute", step, std::size(step));

    // Each value keeps its own time: A accepted at every poll does not hold B's step for ever.
    const poll_step own_time[] = {
        {0, 100, 0, 100, 0},       {20000, 200, 500, 200, 0},   {40000, 300, 500, 300, 0},
        {60000, 400, 500, 400, 0}, {61000, 500, 500, 500, 500}, {70000, 600, 480, 600, 480},
    };
    run("own time per value", own_time, std::size(own_time));

    // A gap of more than a minute takes any value.
    const poll_step gap[] = {
        {0, 100, 0, 100, 0}, {60001, 900, -900, 900, -900}, {70000, 100, 0, 900, -900}};
    run("gap", gap, std::size(gap));
}

TEST(Zt426Filter, StatusBitUnreadableFramesAndForgetting) {
    zt426_filter_t f{};
    // Status bit 0: value A is 999 before the filter runs, so a first reading keeps it...
    zt426_reading_t r = decode(&f, 0, 300, 10, true);
    EXPECT_EQ(1, r.valid);
    EXPECT_EQ(1, r.k.c);
    EXPECT_EQ(0x1234, r.k.serial);
    EXPECT_EQ(ZT426_VALUE_A_FAULT, r.k.value1);
    // ...and against a recent 300 the filter holds 300.
    zt426_filter_forget(&f);
    decode(&f, 0, 300, 10);
    EXPECT_EQ(300, decode(&f, 5000, 300, 10, true).k.value1);

    const struct {
        const char *what;
        uint8_t first;
        uint8_t last;
    } bad[] = {{"first byte not 0x00", 0x01, 0x0D},
               {"no CR at byte 13", 0x00, 0x20},
               {"CR with a parity mark", 0x00, 0x4D}};
    for (const auto &b : bad) {
        decode(&f, 10000, 300, 10);
        k480_kind6_t k{};
        uint8_t frame[32] = {};
        k480_format_kind6(&k, frame);
        frame[0] = b.first;
        frame[13] = b.last;
        zt426_reading_decode(&f, frame, 11000, &r);
        EXPECT_EQ(0, r.valid) << b.what;
        EXPECT_EQ(0, r.k.serial) << b.what;
        EXPECT_EQ(0x8000, r.k.value1) << b.what;
        EXPECT_EQ(int32_t(0x80000000u), r.k.value2) << b.what;
        // The filter forgot 300: a far value right after is taken.
        EXPECT_EQ(900, decode(&f, 12000, 900, -500).k.value1) << b.what;
        EXPECT_EQ(-500, decode(&f, 12000, 900, -500).k.value2) << b.what;
        zt426_filter_forget(&f);
    }
}

} // namespace zt426_reading_test
