// The ZT620A and ZT620B drivers: the log record's packed fields, the settings blocks of the eight
// layouts through the emulator and back byte for byte (marks, layout 2's fixed bytes), the state
// block's forms, the migration rules, and every request against the bus emulator with the bytes
// it sends (clock, outside air, gas orders), logs with progress, the memory bound, requests 5
// and 14, the model check and the "0-10V" sub-channel.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/comm/comm.h"
#include "common/driver_object.h"
#include "common/sys/time.h"
#include "zt620/zt620a.h"
#include "zt620_emu.h"
#include "zt620_emu_fixture.h"
#include "request_case.h"

namespace zt620a_test {

using zt620_emu::emu_controller;

// Exercises the ZT620A driver, and the few requests the ZT620B answers, in two stages. The plain
// tests call the block conversions directly and look at single fields and bytes. The Zt620aEmu
// tests push the same conversions through a driver context to an emulated controller and compare
// the bytes it kept. canonical_settings feeds both stages with blocks that come back unchanged
// from a decode and encode. In the emulator tests the controllers are added first, start()
// follows, and contexts are opened after that; block changes on a running bus go through with_bus.
// Progress reports collect in the global g_progress.
std::string bytes_of(std::initializer_list<int> v) {
    std::string s;
    for (int b : v) s += char(b);
    return s;
}

TEST(Zt620aLog, PackedGroupsAndRecord) {
    uint8_t w[ZT620A_LOG_RECORD] = {};
    // The record holds an offset, not a time: 60 is added to the base 1700000000 handed to the
    // decoder and gives 1700000060.
    zt620_be32_put(w, 60);
    w[4] = 1;
    w[5] = 4;
    const uint8_t none[5] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const uint8_t ones[5] = {0x01, 0x04, 0x00, 0x00, 0x00};
    // Bytes 6-10 and 11-15 are two groups of four ten-bit fields, lowest bits first. In the second
    // group 0x01 gives field 0 = 1, and 0x04 shifted right by two gives field 1 = 1.
    memcpy(w + 6, none, 5);
    memcpy(w + 11, ones, 5);
    // Big-endian word: 0x028F = 655, in tenths.
    w[21] = 0x02;
    w[22] = 0x8F;
    w[33] = 77;
    zt620a_log_record_t r{};
    zt620a_log_record_decode(w, 1700000000, &r);
    EXPECT_EQ(1700000060u, r.time);
    EXPECT_EQ(1, r.skip);
    EXPECT_EQ(4u, r.phase);
    // Ten one-bits (1023) mean no value and widen to 0x8000, so a missing temperature can't be
    // taken for 102.3.
    for (int16_t v : {r.t_compost1, r.t_compost2, r.t_compost3, r.t_compost4}) {
        EXPECT_EQ(int16_t(0x8000), v);
    }
    EXPECT_EQ(1, r.t_compost);
    EXPECT_EQ(1, r.t_air);
    EXPECT_EQ(0, r.t_wet);
    EXPECT_EQ(655, r.rh_set);
    EXPECT_EQ(77, r.fresh_air);
}

TEST(Zt620aLog, AnswersCheckedAgainstTheirLength) {
    std::vector<uint8_t> answer(ZT620A_LOG_HEADER + 2 * ZT620A_LOG_RECORD, 0);
    // The count in the header has to fit the length received. On a mismatch the parser returns 13
    // and leaves records null, so there is nothing to free on that path.
    answer[5] = 3; // three records announced, two present
    zt620a_log_answer_t a{};
    EXPECT_EQ(13, zt620a_log_parse(nullptr, answer.data(), uint32_t(answer.size()), &a));
    EXPECT_EQ(nullptr, a.records);
    answer[5] = 2;
    EXPECT_EQ(0, zt620a_log_parse(nullptr, answer.data(), uint32_t(answer.size()), &a));
    EXPECT_EQ(2, a.record_count);
    // The parser allocates the array with new[] and the caller owns it, hence delete[] here.
    delete[] a.records;
    // One byte short of the header: refused before a count could be trusted.
    EXPECT_EQ(13, zt620a_log_parse(nullptr, answer.data(), ZT620A_LOG_HEADER - 1, &a));
}

// A settings block as the controller keeps it: the conversions' own form of arbitrary bytes.
std::vector<uint8_t> canonical_settings(unsigned layout, unsigned seed) {
    std::vector<uint8_t> raw(ZT620A_SETTINGS_MAX);
    // Spreads differing values over the block, so a field read from the wrong position shows up.
    // With seed 1, byte 8 is 296 + 11 + 1 = 308, cut to 52.
    for (size_t i = 0; i < raw.size(); i++) raw[i] = uint8_t(i * 37 + seed * 11 + (i >> 3));
    zt620a_settings_t s{};
    zt620a_settings_from_block(layout, raw.data(), &s); // marks fail: only the layout is set
    // Fill the record from the raw bytes as the current layout reads them, marks aside.
    const int marks_at[9][4] = {{}, {-1, -1, -1, -1}, {0, 72, 147, 225}, {0, 79, 159, 232}, {0, 79, 159, 232},
                                {0, 79, 159, 232}, {0, 79, 161, 234}, {0, 79, 161, 234}, {0, 77, 165, 238}};
    // Layout 1 has no marks in its block; its row of -1 must never reach the size_t index below,
    // which this condition ensures.
    if (layout >= 2) {
        raw[size_t(marks_at[layout][0])] = 0x55;
        raw[size_t(marks_at[layout][1])] = 0xAA;
        raw[size_t(marks_at[layout][2])] = 0x55;
        raw[size_t(marks_at[layout][3])] = 0xAA;
    }
    // Decoding and encoding once drops whatever the conversions don't keep, such as remainders of
    // scaled values or fixed bytes. The result is a block that a second pass reproduces exactly,
    // which the round-trip test depends on.
    EXPECT_EQ(0, zt620a_settings_from_block(layout, raw.data(), &s));
    std::vector<uint8_t> block(ZT620A_SETTINGS_MAX);
    EXPECT_EQ(0, zt620a_settings_to_block(layout, &s, block.data()));
    // The buffer is allocated at the largest size and then cut to what this layout really
    // occupies, so its length can be compared too.
    block.resize(zt620a_settings_size(layout));
    return block;
}

TEST(Zt620aSettings, MarksAndFixedBytes) {
    for (unsigned layout = 1; layout <= 8; layout++) {
        const std::vector<uint8_t> b = canonical_settings(layout, layout);
        zt620a_settings_t s{};
        ASSERT_EQ(0, zt620a_settings_from_block(layout, b.data(), &s)) << layout;
        EXPECT_EQ(layout, s.layout);
        // Holds for layout 1 as well: its block carries no marks, so the conversion supplies them
        // in the record. The encoder therefore can check marks without asking for the layout.
        EXPECT_EQ(0x55, s.mark1);
        EXPECT_EQ(0xAA, s.mark4);
        if (layout == 1) {
            EXPECT_EQ(0, s.blk2_h[2]);
            EXPECT_EQ(std::vector<uint8_t>({0, 100, 0, 100}), std::vector<uint8_t>(s.blk2_b, s.blk2_b + 4));
        }
        if (layout == 2) {
            // These four bytes are constants on the wire, 0x000003E8 = 1000, whatever arbitrary
            // bytes the block was built from.
            EXPECT_EQ(bytes_of({0, 0, 3, 0xE8}), std::string(b.begin() + 54, b.begin() + 58));
        }
        if (layout == 3) {
            // In layout 3 the two items come out equal even though the raw bytes differ from
            // position to position.
            EXPECT_EQ(s.blk2_e[3], s.blk2_e[6]);
        }
        if (layout == 8) {
            EXPECT_EQ(0, s.phase[24]);
        }
        // A record whose marks do not match is refused before anything is built.
        s.mark3 = 0x56;
        uint8_t out[ZT620A_SETTINGS_MAX];
        EXPECT_EQ(13, zt620a_settings_to_block(layout, &s, out)) << layout;
    }
    std::vector<uint8_t> b = canonical_settings(8, 1);
    // Byte 77 is the second mark of layout 8 and should be 0xAA. The decode fails with 13, yet the
    // layout is already stored in the record; an unknown layout such as 9 gives SYS_E_INTERNAL
    // instead.
    b[77] = 0xAB;
    zt620a_settings_t s{};
    EXPECT_EQ(13, zt620a_settings_from_block(8, b.data(), &s));
    EXPECT_EQ(8, s.layout);
    EXPECT_EQ(int(SYS_E_INTERNAL), zt620a_settings_from_block(9, b.data(), &s));
}

TEST(Zt620aSettings, Conversions) {
    std::vector<uint8_t> b = canonical_settings(3, 2);
    // One byte holds two settings: the top bit is the inversion and the rest the relay number, so
    // 0x85 reads as relay 5, inverted. Clearing the inversion must send 0x05.
    b[27] = 0x85;
    zt620a_settings_t s{};
    ASSERT_EQ(0, zt620a_settings_from_block(3, b.data(), &s));
    EXPECT_EQ(5u, s.relay_no[0]);
    EXPECT_EQ(1u, s.relay_inv[0]);
    s.relay_inv[0] = 0;
    // The item is stored unsigned but encoded as signed: -250 / 100 truncates to -2, sent as 0xFE.
    // Dividing the unsigned 65286 would give 652, whose low byte is 0x8C.
    s.blk2_g[0] = uint16_t(-250);
    // Sent in tens with the remainder dropped: 255 goes out as 25.
    s.blk2_e[0] = 255;
    uint8_t out[ZT620A_SETTINGS_MAX];
    ASSERT_EQ(0, zt620a_settings_to_block(3, &s, out));
    EXPECT_EQ(0x05, out[27]);
    EXPECT_EQ(0xFE, out[120]);
    EXPECT_EQ(25, out[102]);

    const struct {
        unsigned layout;
        int position;
        uint8_t byte;
        int item;
        uint16_t value;
        uint16_t written;
        uint8_t sent;
    } phase_rows[] = {
        {1, 117, 0xFF, 28, 0xFFFF, 0xFFFF, 0xFF},
        {1, 117, 0x07, 28, 700, 9870, 98},
        {2, 103, 0x07, 18, 700, 700, 7},
    };
    // Phase items travel as one byte in hundreds, 0x07 for 700. Writing 9870 sends 98, since the
    // remainder is dropped and not rounded to 99. 0xFF stands for no value and maps to 0xFFFF in
    // both directions, so it must not be multiplied or divided.
    for (const auto &r : phase_rows) {
        std::vector<uint8_t> blk = canonical_settings(r.layout, 3);
        blk[size_t(r.position)] = r.byte;
        zt620a_settings_t t{};
        ASSERT_EQ(0, zt620a_settings_from_block(r.layout, blk.data(), &t));
        EXPECT_EQ(r.value, t.phase[r.item]) << r.layout;
        t.phase[r.item] = r.written;
        ASSERT_EQ(0, zt620a_settings_to_block(r.layout, &t, out));
        EXPECT_EQ(r.sent, out[r.position]) << r.layout;
    }
}

TEST(Zt620aSettings, MigrationRules) {
    // One bit per rule, so that a row's expected set and the observed set compare as a single
    // number.
    enum rule { r1 = 1, r21 = 2, r22 = 4, r23 = 8, r3 = 16, r4 = 32 };
    const struct {
        unsigned from, to;
        uint16_t flash;
        int rules;
    } rows[] = {
        {2, 8, 0x060A, r22 | r23 | r3 | r4}, // FLASH 6.10: not the rules below 6.09
        {2, 8, 0x0601, r21 | r22 | r23 | r3 | r4},
        {1, 5, 0x0700, r23},
        {3, 8, 0x0500, r3 | r4},
        {8, 2, 0x0700, r1},
        {3, 5, 0x0600, 0},
        {8, 8, 0x0600, 0},
    };
    for (const auto &r : rows) {
        zt620a_settings_t s{};
        s.blk2_b[1] = 7;
        // Bits 22 and 23 start clear (0x123456 >> 22 is 0), so a 3 found there afterwards can only
        // come from the migration.
        s.hw_f = 0x123456;
        const bool applied = zt620a_settings_migrate(&s, r.from, r.to, r.flash);
        int got = 0;
        // Rules are recognised by the values they leave behind; the starting record holds none of
        // these values.
        if (s.phase[28] == 10000) got |= r1;
        if (s.blk3_f[2] == 800) got |= r21;
        if ((s.hw_f >> 22) == 3 && s.blk2_j[7] == 60) got |= r22;
        if (s.phase[0] == 180) got |= r23;
        if (s.blk2_b[1] == 100) got |= r3;
        if (s.blk2_j[4] == 100 && s.blk2_e[6] == 60) got |= r4;
        EXPECT_EQ(r.rules, got) << r.from << "->" << r.to;
        // The return value tells whether the record was changed. Rows with no rules, such as 8 to
        // 8, must return false.
        EXPECT_EQ(r.rules != 0, applied) << r.from << "->" << r.to;
    }
}

TEST(Zt620aState, Forms) {
    // One buffer serves four layouts, so the expected differences come from where each layout
    // looks. A field the layout lacks gets a filler: -1 for analog_out in layout 2, 255 for byte_c
    // in layouts 2 and 3.
    std::vector<uint8_t> b(ZT620A_STATE_MAX, 0);
    // Layout 3: analog_out at 75-76, no count_b, no byte_c.
    b[75] = 0x01;
    b[76] = 0x02;
    b[81] = 9;
    const struct {
        unsigned layout;
        int16_t analog;
        uint8_t byte_c;
    } rows[] = {{3, 0x0102, 255}, {2, -1, 255}, {5, 0x0102, 9}, {8, 0, 0}};
    for (const auto &r : rows) {
        zt620a_state_t s{};
        // This field isn't part of the block. The conversion must leave the caller's 42 alone, so
        // the record can't simply be cleared inside it.
        s.gas_time_left = 42;
        ASSERT_EQ(0, zt620a_state_from_block(r.layout, b.data(), &s));
        EXPECT_EQ(r.analog, s.analog_out) << r.layout;
        EXPECT_EQ(r.byte_c, s.byte_c) << r.layout;
        EXPECT_EQ(0u, s.count_b) << r.layout;
        EXPECT_EQ(42, s.gas_time_left) << r.layout;
    }
    // No humidity: no derived values.
    std::vector<uint8_t> n(ZT620A_STATE_MAX, 0);
    // 0x8000 in the humidity word means no reading. The air temperature alone stays valid, but the
    // three derived values need both and are flagged off.
    n[48] = 0x80; // layout 8: rh
    n[50] = 0x00;
    n[51] = 200; // t_air 20.0
    zt620a_state_t s{};
    ASSERT_EQ(0, zt620a_state_from_block(8, n.data(), &s));
    EXPECT_EQ(0, s.valid[ZT620A_RH]);
    EXPECT_EQ(1, s.valid[ZT620A_T_AIR]);
    EXPECT_EQ(0, s.derived_valid[0] + s.derived_valid[1] + s.derived_valid[2]);
    n[48] = 0x02;
    n[49] = 0x8F; // 65.5 %
    ASSERT_EQ(0, zt620a_state_from_block(8, n.data(), &s));
    EXPECT_EQ(1, s.derived_valid[0]);
    // Air at 20.0 degrees and 65.5 % humidity has its dew point near 13.3 degrees, about 133 in
    // tenths; the bounds leave room for a different formula.
    EXPECT_GT(s.dew_point, 100);
    EXPECT_LT(s.dew_point, 160);
}

// ---- against the emulator ------------------------------------------------------------------

std::vector<int> g_progress;
// Keeps only the third argument, the progress value. It returns 0 each time, so the request is
// never told to do anything but go on.
int record_progress(void *, int, int value, int, int) {
    g_progress.push_back(value);
    return 0;
}

class Zt620aEmu : public zt620_test::emu_fixture {
  protected:
    void SetUp() override {
        emu_fixture::SetUp();
        // The vector is global and outlives a test, so reports of the previous one are dropped
        // here.
        g_progress.clear();
    }
    // Writes the layout straight into the context, which spares the tests an IDENT request.
    // Passing 0 leaves it unknown, for tests where the driver has to find it out.
    zt620a_ctx_t *driver(unsigned address, unsigned layout = 8, const dev_driver_t *d = &dev_zt620a_driver) {
        auto *c = static_cast<zt620a_ctx_t *>(open_driver(d, address));
        c->layout = uint8_t(layout);
        return c;
    }
    // The request with the sizes of the records' types.
    template <class A = std::nullptr_t, class B = std::nullptr_t>
    int call(void *c, uint32_t code, A p1 = nullptr, B p2 = nullptr, const dev_driver_t *d = &dev_zt620a_driver) {
        // The sizes come from the static pointer types of p1 and p2, so callers must pass typed
        // pointers and not void ones.
        dev_driver_request_t q = vqx_test::sized_request(code, p1, p2);
        q.callback = record_progress;
        return d->call(c, &q);
    }
    // Tells how often the controller at this address received a command byte, which shows what the
    // driver sent and also what it refrained from sending.
    int count(unsigned address, int command) {
        int n = 0;
        emu_->with_bus([&](auto &b) { n = b[address].count[command]; });
        return n;
    }
};

TEST_F(Zt620aEmu, SettingsOfEveryLayoutRoundTrip) {
    for (unsigned layout = 1; layout <= 8; layout++) {
        const std::vector<uint8_t> b = canonical_settings(layout, layout + 20);
        emu_controller &c = emu_->add(layout, 'A');
        c.layout = uint8_t(layout);
        c.blocks["settings"] = std::string(b.begin(), b.end());
    }
    start();
    for (unsigned layout = 1; layout <= 8; layout++) {
        zt620a_ctx_t *c = driver(layout, layout);
        const std::string before = block(layout, "settings");
        zt620a_settings_t s{};
        ASSERT_EQ(0, call(c, ZT620A_REQ_SETTINGS_READ, nullptr, &s)) << layout;
        ASSERT_EQ(0, call(c, ZT620A_REQ_SETTINGS_WRITE, &s, nullptr)) << layout;
        // Equality byte for byte is possible only because the stored block is canonical; with raw
        // bytes the scaled fields would come back truncated.
        EXPECT_EQ(before, block(layout, "settings")) << layout;
    }
    // A second context on the same controller, forced to a layout the conversions don't know: both
    // requests fail with SYS_E_INTERNAL.
    zt620a_ctx_t *c = driver(1, 9);
    zt620a_settings_t s{};
    EXPECT_EQ(int(SYS_E_INTERNAL), call(c, ZT620A_REQ_SETTINGS_READ, nullptr, &s));
    zt620a_state_t state{};
    EXPECT_EQ(int(SYS_E_INTERNAL), call(c, ZT620A_REQ_STATE, nullptr, &state));
}

TEST_F(Zt620aEmu, StatesOfEveryLayoutAndTheAnalogueSubChannel) {
    for (unsigned layout = 1; layout <= 8; layout++) {
        std::string st(zt620a_state_size(layout), '\0');
        for (size_t i = 0; i < st.size(); i++) st[i] = char(i + layout);
        emu_->add(layout, 'A').blocks["state"] = st;
    }
    start();
    for (unsigned layout = 1; layout <= 8; layout++) {
        zt620a_ctx_t *c = driver(layout, layout);
        zt620a_state_t s{};
        ASSERT_EQ(0, call(c, ZT620A_REQ_STATE, nullptr, &s)) << layout;
        const std::string st = block(layout, "state");
        zt620a_state_t direct{};
        // The driver's answer is measured against a direct conversion of the same bytes, so this
        // test covers transport and layout choice, not field positions.
        zt620a_state_from_block(layout, reinterpret_cast<const uint8_t *>(st.data()), &direct);
        EXPECT_EQ(direct.clock, s.clock) << layout;
        EXPECT_EQ(direct.analog_out, s.analog_out) << layout;
        uint32_t code = 2;
        int16_t v = 0;
        // Code 2 selects the analogue output, and a layout without one passes on its filler. Code
        // 1 is refused with 87.
        ASSERT_EQ(0, dev_zt620a_driver.channels[0].read(c, nullptr, &code, &v, 0));
        EXPECT_EQ(s.analog_out, v) << layout;
        code = 1;
        EXPECT_EQ(87, dev_zt620a_driver.channels[0].read(c, nullptr, &code, &v, 0));
    }
    EXPECT_STREQ("0-10V", dev_zt620a_driver.channels[0].prefix);
}

TEST_F(Zt620aEmu, RequestBytes) {
    emu_->add(4, 'A');
    start();
    zt620a_ctx_t *c = driver(4);
    uint32_t when = 1700000000;
    ASSERT_EQ(0, call(c, ZT620A_REQ_CLOCK_SET, &when));
    // Packed decimal from century to second: hour 22 travels as 0x22, not as 0x16.
    EXPECT_EQ(bytes_of({0x20, 0x23, 0x11, 0x14, 0x22, 0x13, 0x20}), block(4, "clock"));
    zt62x_outside_air_t air{655, -12};
    ASSERT_EQ(0, call(c, ZT620A_REQ_OUTSIDE_AIR, &air));
    // Two big-endian words, the second in two's complement: 655 = 0x028F and -12 = 0xFFF4.
    EXPECT_EQ(bytes_of({0x02, 0x8F, 0xFF, 0xF4}), block(4, "outside_air"));
    vqxs_zt62x_gas_set_t gas{1, 1500, 209, 0, -32768, 0};
    ASSERT_EQ(0, call(c, ZT620A_REQ_GAS_SET, &gas));
    // Of the six members only four are sent: 1, 1500 (0x05DC), 0 and -32768 (0x8000). The 209
    // doesn't reach the wire.
    EXPECT_EQ(bytes_of({0x01, 0x05, 0xDC, 0x00, 0x80, 0x00}), block(4, "gas"));
    // The largest 32-bit time is refused with 87, the same code as an unknown request.
    when = 0xFFFFFFFFu;
    EXPECT_EQ(87, call(c, ZT620A_REQ_CLOCK_SET, &when));
    for (uint32_t code : {17u, 99u, 101u}) {
        EXPECT_EQ(87, call(c, code)) << code;
    }
    uint32_t t = 0;
    EXPECT_EQ(0, call(c, ZT62X_REQ_CLOCK_GET, nullptr, &t));
    ASSERT_EQ(0, call(c, ZT620A_REQ_LOG_ERASE));
    EXPECT_EQ(1, count(4, 75));
    // The ZT620B answers only the common requests.
    zt620a_ctx_t *b = driver(4, 8, &dev_zt620b_driver);
    EXPECT_EQ(87, call(b, ZT620A_REQ_STATE, nullptr, &t, &dev_zt620b_driver));
    EXPECT_EQ(87, call(b, ZT620A_REQ_GAS_SET, &gas, nullptr, &dev_zt620b_driver));
    EXPECT_EQ(0, call(b, ZT62X_REQ_CLOCK_GET, nullptr, &t, &dev_zt620b_driver));
}

TEST_F(Zt620aEmu, LogsWithProgressAndMemoryBound) {
    // Builds an answer with the count in bytes 4-5 and the base time in bytes 10-13, both
    // big-endian. Record offsets are zero, so each record's time equals the base; cut drops bytes
    // from the end.
    auto log = [](unsigned n, size_t cut) {
        std::string s(ZT620A_LOG_HEADER + ZT620A_LOG_RECORD * n, '\0');
        s[4] = char(n >> 8);
        s[5] = char(n);
        s[10] = 0x65; // base time 0x6553F100 = 1700000000
        s[11] = 0x53;
        s[12] = char(0xF1);
        s[13] = 0x00;
        return s.substr(0, s.size() - cut);
    };
    const struct {
        const char *name;
        std::string answer;
        int result;
        unsigned count;
        std::vector<int> progress;
    } rows[] = {
        {"no records", log(0, 0), 0, 0, {}},
        {"three records", log(3, 0), 0, 3, {0, 33, 67, 100}},
        {"nine records, multi-packet", log(9, 0), 0, 9, {80, 100, 0, 11, 22, 33, 44, 56, 67, 78, 89, 100}},
        {"an answer shorter than its count", log(3, 1), 13, 3, {}},
    };
    emu_->add(5, 'A');
    start();
    zt620a_ctx_t *c = driver(5);
    for (const auto &r : rows) {
        emu_->with_bus([&](auto &b) { b[5].blocks["log"] = r.answer; });
        g_progress.clear();
        zt620a_log_request_t q{1700000000, 0x7FFFFFFF, 2};
        zt620a_log_answer_t a{};
        // Record progress rounds to nearest: 2 of 3 is 67, 5 of 9 is 56. Nine records don't fit
        // one packet, so the transfer's own 80 and 100 come first.
        EXPECT_EQ(r.result, call(c, ZT620A_REQ_LOG_READ, &q, &a)) << r.name;
        EXPECT_EQ(r.count, a.record_count) << r.name;
        EXPECT_EQ(r.progress, g_progress) << r.name;
        if (r.result == 0 && r.count > 0) {
            ASSERT_NE(nullptr, a.records) << r.name;
            EXPECT_EQ(1700000000u, a.records[0].time) << r.name;
        }
        // Runs after failures too. The short answer leaves record_count at 3, so callers must go
        // by the result and not by the count; freeing resets both members.
        EXPECT_EQ(0, call(c, ZT620A_REQ_LOG_FREE, nullptr, &a));
        EXPECT_EQ(nullptr, a.records);
        EXPECT_EQ(0, a.record_count);
    }
    EXPECT_EQ(bytes_of({0x65, 0x53, 0xF1, 0x00, 0x7F, 0xFF, 0xFF, 0xFF, 0x00, 0x02}), block(5, "log_request"));

    emu_->with_bus([&](auto &b) { b[5].blocks["memory"] = std::string(40, '\x33'); });
    uint8_t buffer[40];
    // The buffer size is a hard bound: 39 for a 40-byte answer gives 13, and exactly 40 is enough.
    zt620a_memory_t m{buffer, 39, 0};
    EXPECT_EQ(13, call(c, ZT620A_REQ_MEMORY, nullptr, &m));
    m.size = 40;
    EXPECT_EQ(0, call(c, ZT620A_REQ_MEMORY, nullptr, &m));
    EXPECT_EQ(40u, m.length);
}

TEST_F(Zt620aEmu, ModelCheck) {
    const struct {
        char letter;
        uint8_t layout;
        int state;
        uint16_t flash_version;
    } rows[] = {{'A', 8, 0, 0x060A}, {'B', 8, 2, 0}, {'A', 0, 2, 0}, {'A', 9, 2, 0}};
    unsigned address = 30;
    for (const auto &r : rows) {
        emu_controller &e = emu_->add(address++, 'A');
        e.app_letter = r.letter;
        e.layout = r.layout;
    }
    start();
    address = 30;
    for (const auto &r : rows) {
        zt620a_ctx_t *c = driver(address++, 0);
        zt62x_ident_t id{};
        // IDENT succeeds even for a controller that doesn't fit the driver. The verdict is
        // app_state 2, for a foreign letter or a layout outside 1 to 8.
        EXPECT_EQ(0, call(c, ZT620A_REQ_IDENT, nullptr, &id)) << r.letter << int(r.layout);
        EXPECT_EQ(r.state, id.app_state) << r.letter << int(r.layout);
        EXPECT_EQ(r.flash_version, c->flash_version) << r.letter << int(r.layout);
        // The reported layout is stored even when it is invalid, whereas flash_version stays 0
        // unless the model matched.
        EXPECT_EQ(r.layout, c->layout) << r.letter << int(r.layout);
    }
}

TEST_F(Zt620aEmu, FirmwareUpdateMigratesOrErases) {
    // 40: a ZT620A of layout 2 (FLASH 6.10) updated to layout 8; 41: a ZT620B turned ZT620A;
    // 42: a ZT620A that stays at layout 8.
    emu_controller &a = emu_->add(40, 'A');
    a.layout = 2;
    // Already in layout 8's form, whose last mark sits at byte 238; that is why 239 bytes are
    // expected at the end.
    a.blocks["settings"] = [] {
        const std::vector<uint8_t> b = canonical_settings(8, 5);
        return std::string(b.begin(), b.end());
    }();
    a.flash_new_layout = 8;
    emu_controller &b = emu_->add(41, 'A');
    b.app_letter = 'B';
    b.flash_new_letter = 'A';
    emu_->add(42, 'A');
    start();
    std::vector<uint8_t> image(ZT62X_FIRMWARE_SIZE, 0x11);
    zt62x_firmware_t fw{image.data(), uint32_t(image.size())};
    zt62x_flash_error_t result{};
    for (unsigned address : {40u, 41u, 42u}) {
        // No IDENT is sent and the context starts with layout 0, so the request itself has to find
        // out letter and layout around the update.
        zt620a_ctx_t *c = driver(address, 0);
        EXPECT_EQ(0, call(c, ZT620A_REQ_FIRMWARE, &fw, &result)) << address;
    }
    // Command 69 carries settings and 75 erases the log. A changed layout causes one settings
    // write, a changed letter one erase, and an unchanged controller neither.
    EXPECT_EQ(1, count(40, 69));
    const std::string written = block(40, "settings");
    ASSERT_EQ(239u, written.size());
    EXPECT_EQ(100, uint8_t(written[140])); // blk2_j[4]
    EXPECT_EQ(40, uint8_t(written[141]));  // blk2_j[5]
    EXPECT_EQ(0, count(41, 69));
    EXPECT_EQ(1, count(41, 75));
    EXPECT_EQ(0, count(42, 69));
    EXPECT_EQ(0, count(42, 75));
}

TEST_F(Zt620aEmu, InitialisationPausesEvenWithoutAnswer) {
    emu_->add(6, 'A');
    start();
    zt620a_ctx_t *c = driver(6);
    uint64_t before = sys_tick_ms();
    EXPECT_EQ(0, call(c, ZT620A_REQ_INIT));
    // At least ten seconds of real time pass here and again below, so this test takes twenty or
    // more.
    EXPECT_GE(sys_tick_ms() - before, 10000u);
    EXPECT_EQ(1, count(6, 81));
    // Nobody at address 7: the attempts fail, and the pause is still kept.
    zt620a_ctx_t *none = driver(7);
    // A single attempt keeps the wait for the silent address short. The failure, 1460, is returned
    // only after the pause.
    none->attempts = 1;
    before = sys_tick_ms();
    EXPECT_EQ(1460, call(none, ZT620A_REQ_INIT));
    EXPECT_GE(sys_tick_ms() - before, 10000u);
}

} // namespace zt620a_test
