// The mobile-app loggers' wire formats, read by one code for both receivers: the verify's
// type rule, the data packet with and without its optional u32, events and their limit, the
// configuration with its length rule, range flags, log metadata (end answers, the id rule, old
// firmware's realignment), sample and position answers and the VOYAGE-LOGGER-B log names.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ztdp/vqa_wire.h"
#include "ztdp/ztdp_packet.h"

namespace {

using bytes = std::vector<uint8_t>;

// A datagram of a logger with that type item and serial.
bytes datagram(const std::string &type, uint32_t serial) {
    // The buffer only has to live until the return, which copies out ztdp_packet_length(p) bytes,
    // so the caller owns its datagram.
    uint8_t p[256];
    ztdp_packet_init(p, sizeof p, 2, 128);
    const uint8_t session[4] = {1, 2, 3, 4};
    ztdp_add_option(p, sizeof p, ZTDP_OPT_SESSION, session, 4);
    // The serial goes out high byte first: 70001 is 0x00011171 and becomes 00 01 11 71.
    const uint8_t sn[4] = {uint8_t(serial >> 24), uint8_t(serial >> 16), uint8_t(serial >> 8),
                           uint8_t(serial)};
    // The size is that of the string without its terminating zero, so the item length alone tells
    // VQX-ANDROID from VQX-ANDROIDX.
    ztdp_add_item(p, sizeof p, ZTDP_OPT_ITEMS, ZTDP_ID_TYPE, type.data(), uint32_t(type.size()));
    ztdp_add_item(p, sizeof p, ZTDP_OPT_ITEMS, ZTDP_ID_SERIAL, sn, 4);
    ztdp_add_checksum(p, sizeof p);
    return bytes(p, p + ztdp_packet_length(p));
}

// ztlog_datagram_serial answers with the serial or with 0 for a datagram it does not take. A
// logger that sends serial 0 therefore looks the same as one of a foreign type, and both are
// expected as 0.
TEST(VqaWire, VerifyTakesOnlyItsOwnTypeWithASerial) {
    struct {
        const ztlog_member_t *member;
        std::string type;
        uint32_t serial, expect;
    } cases[] = {
        {&vqa_member, "VQX-ANDROID", 70001, 70001},
        {&vqa_member, "VQX-ANDROIDX", 70001, 0}, // begins with the type but is longer
        {&vqa_member, "ZT-512", 70001, 0},
        {&vqa_member, "VGB", 70001, 0},
        {&vqa_member, "VQX-ANDROID", 0, 0},
        {&vgb_member, "VGB", 9, 9},
        {&vgb_member, "VQX-ANDROID", 9, 0},
    };
    for (const auto &c : cases) {
        const bytes d = datagram(c.type, c.serial);
        EXPECT_EQ(ztlog_datagram_serial(c.member, d.data(), uint32_t(d.size())), c.expect)
            << c.member->model << " " << c.type;
    }
}

// A first packet with the identity items asked for (sizes 0: the item is left out).
bytes identity_packet(uint32_t session_size, uint32_t firmware_size, uint32_t level_size,
                      uint16_t level) {
    // Each array below is one byte longer than the size the decoder accepts, so a test can send an
    // item that is too long without reading past its source. Callers must keep the sizes within 5,
    // 9 and 3.
    uint8_t p[256];
    ztdp_packet_init(p, sizeof p, 2, 128);
    const uint8_t session[5] = {9, 8, 7, 6, 5};
    if (session_size) ztdp_add_option(p, sizeof p, ZTDP_OPT_SESSION, session, session_size);
    const uint8_t sn[4] = {0, 0, 0, 5};
    // The first three bytes are the version: 1, 3, 10 is decoded as 1 * 10000 + 3 * 100 + 10 =
    // 10310.
    const uint8_t firmware[9] = {1, 3, 10, 0, 0x07, 0xEA, 1, 1, 0};
    // The level is a big-endian u16, so level 5 is 00 05; the third byte is sent only when
    // level_size is 3.
    const uint8_t lv[3] = {uint8_t(level >> 8), uint8_t(level), 0};
    ztdp_add_item(p, sizeof p, ZTDP_OPT_ITEMS, ZTDP_ID_TYPE, "VGB", 3);
    ztdp_add_item(p, sizeof p, ZTDP_OPT_ITEMS, ZTDP_ID_SERIAL, sn, 4);
    if (firmware_size) ztdp_add_item(p, sizeof p, ZTDP_OPT_ITEMS, ZTDP_ID_FIRMWARE, firmware, firmware_size);
    if (level_size) ztdp_add_item(p, sizeof p, ZTDP_OPT_ITEMS, ZTDP_ID_FEATURE_LEVEL, lv, level_size);
    ztdp_add_checksum(p, sizeof p);
    return bytes(p, p + ztdp_packet_length(p));
}

// Two outcomes are kept apart here. A missing item or one of the wrong size is refused with 13,
// while a level outside the served ones still decodes with 0 and only clears served. The rows
// stand on both sides of the limits: 2 to 5 for vqa_model_vqa, and 1 to 3 for vqa_model_vgb.
TEST(VqaWire, FirstPacketIdentityAndServedLevels) {
    struct {
        const vqa_model_t *m;
        uint32_t session, firmware, level_size;
        uint16_t level;
        int expect;
        bool served;
    } cases[] = {
        {&vqa_model_vqa, 4, 8, 2, 2, 0, true},   {&vqa_model_vqa, 4, 8, 2, 5, 0, true},
        {&vqa_model_vqa, 4, 8, 2, 1, 0, false},  {&vqa_model_vqa, 4, 8, 2, 6, 0, false},
        {&vqa_model_vgb, 4, 8, 2, 1, 0, true},   {&vqa_model_vgb, 4, 8, 2, 3, 0, true},
        {&vqa_model_vgb, 4, 8, 2, 4, 0, false},  {&vqa_model_vqa, 0, 8, 2, 4, 13, false},
        {&vqa_model_vqa, 5, 8, 2, 4, 13, false}, {&vqa_model_vqa, 4, 0, 2, 4, 13, false},
        {&vqa_model_vqa, 4, 9, 2, 4, 13, false}, {&vqa_model_vqa, 4, 8, 0, 4, 13, false},
        {&vqa_model_vqa, 4, 8, 3, 4, 13, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.m->name) + " level " + std::to_string(c.level) + " sizes " +
                     std::to_string(c.session) + "/" + std::to_string(c.firmware) + "/" +
                     std::to_string(c.level_size));
        const bytes p = identity_packet(c.session, c.firmware, c.level_size, c.level);
        vqa_identity_t id{};
        ASSERT_EQ(vqa_identity_decode(c.m, p.data(), uint32_t(p.size()), &id), c.expect);
        // After a refusal the content of id is not looked at, so this test promises nothing about
        // it.
        if (c.expect) continue;
        EXPECT_EQ(id.served, c.served);
        EXPECT_EQ(id.level, c.level);
        EXPECT_EQ(id.session[0], 9);
        EXPECT_EQ(id.session[3], 6);
        EXPECT_EQ(id.firmware, 10310u); // 1.3.10
    }
}

// A data packet as the logger of that model and level sends it: word numbers as the model
// row gives them, the optional pair left out below its level.
struct packet_builder {
    const vqa_model_t *m;
    uint16_t level;
    // Holds the words before the event count, the optional pair included. The setters do not check
    // the index: a word must be below w_events, and for set32 and setf the following one too.
    std::vector<uint16_t> w;
    std::vector<uint16_t> events;
    uint8_t event_count = 0;

    packet_builder(const vqa_model_t *model, uint16_t lvl) : m(model), level(lvl) {
        w.assign(m->w_events, 0);
    }
    void set(uint32_t word, uint16_t v) { w[word] = v; }
    // The low word comes first, and build() writes the low byte of a word first, so together they
    // give a little-endian u32: 0xA1B2C3D4 becomes words C3D4, A1B2 and bytes D4 C3 B2 A1.
    void set32(uint32_t word, uint32_t v) { w[word] = uint16_t(v), w[word + 1] = uint16_t(v >> 16); }
    // The float travels as its IEEE 754 bits: 52.25f is 0x42510000, sent as the words 0000 and
    // 4251.
    void setf(uint32_t word, float f) {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        set32(word, bits);
    }
    // A reading takes three words: age in seconds, input counted from 0, and the value in two's
    // complement, so -7 is sent as 0xFFF9.
    void reading(uint16_t age, uint16_t input, int16_t value) {
        events.insert(events.end(), {age, input, uint16_t(value)});
        ++event_count;
    }
    // A position takes six words. 0xFFFF stands where a reading has its input, and a decoder has
    // to look at it before it knows how long the event is.
    void position(uint16_t age, float lat, float lon) {
        uint32_t a, b;
        std::memcpy(&a, &lat, 4);
        std::memcpy(&b, &lon, 4);
        events.insert(events.end(), {age, 0xFFFF, uint16_t(a), uint16_t(a >> 16), uint16_t(b),
                                     uint16_t(b >> 16)});
        ++event_count;
    }
    bytes build() const {
        std::vector<uint16_t> all;
        // Below level_extra the words w_extra and w_extra + 1 are skipped rather than sent as
        // zeros, so a decoder using full-layout numbers for what follows would read the wrong
        // words.
        for (uint32_t i = 0; i < w.size(); ++i)
            if (level >= m->level_extra || i < m->w_extra || i >= m->w_extra + 2)
                all.push_back(w[i]);
        all.push_back(event_count);
        all.insert(all.end(), events.begin(), events.end());
        bytes b;
        for (uint16_t x : all) b.push_back(uint8_t(x)), b.push_back(uint8_t(x >> 8));
        return b;
    }
};

// The logger counts its seconds from VQA_EPOCH, so a device time of 400000000 in a packet is
// exactly k_now and the clocks agree.
const int64_t k_now = VQA_EPOCH + 400000000LL;

// One packet content is decoded at each layout. The fields behind the optional pair, above all the
// event count and the events, come out right only if the decoder shifts them by the level.
TEST(VqaWire, DataPacketAtEveryLayout) {
    struct {
        const vqa_model_t *m;
        uint16_t level;
        bool extra, extra_flags;
    } cases[] = {
        {&vqa_model_vqa, 2, false, false}, // no extra flags before level 3
        {&vqa_model_vqa, 4, false, true},  // no optional u32: the event count stands at word 22
        {&vqa_model_vqa, 5, true, true},
        {&vqa_model_vgb, 2, false, false}, // the event count stands at word 88
        {&vqa_model_vgb, 3, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.m->name) + " level " + std::to_string(c.level));
        const vqa_model_t *m = c.m;
        packet_builder b(m, c.level);
        const uint32_t last = m->inputs - 1;
        // Input 1: flag A; the last input: flag B and C; values at both ends.
        b.set(m->w_flags_ab, 1);
        // The A and B flags share words, two bits per input and eight inputs per word, A in the
        // lower bit. With 8 inputs, last is 7 and 2 << 14 falls into the word that already holds
        // flag A of input 1, hence the OR, giving 0x8001. With 60 inputs, last is 59: word 7, 2 <<
        // 6.
        b.set(m->w_flags_ab + last / 8, uint16_t(b.w[m->w_flags_ab + last / 8] | 2 << (2 * (last % 8))));
        // The C flags have one bit per input in the low byte. The high byte carries the extra
        // flags: 0x05 sets numbers 0 and 2, which the check below expects only where the model and
        // level have them.
        b.set(m->w_flags_c + last / 8, uint16_t(1 << (last % 8) | 0x0500));
        b.set(m->w_values, uint16_t(-215));
        b.set(m->w_values + last, 1234);
        b.set(m->w_stored, 0xBEEF);
        b.set32(m->w_time, 400000000);
        b.set32(m->w_log_id, 77);
        b.set(m->w_records, 12);
        b.set(m->w_config_counter, 5);
        b.set(m->w_report_counter, 9);
        b.setf(m->w_latitude, 52.25f);
        b.setf(m->w_latitude + 2, 21.0f);
        // Set at each level on purpose: where the pair is not part of the layout, build() drops it
        // and the decoder has to report 0.
        b.set32(m->w_extra, 0xA1B2C3D4u);
        b.reading(30, uint16_t(last), -7);
        b.position(60, 50.5f, 19.75f);
        const bytes p = b.build();
        vqa_current_t d{};
        // Starts at a value that is neither 0 nor 1, so the check for 0 proves that the decoder
        // wrote it.
        uint8_t off = 9;
        ASSERT_EQ(vqa_current_decode(m, c.level, p.data(), uint32_t(p.size()), &d, &off, k_now), 0);
        EXPECT_EQ(d.flag_a[0], 1);
        EXPECT_EQ(d.flag_b[last], 1);
        EXPECT_EQ(d.flag_c[last], 1);
        // Flags next to the set ones must stay 0; a wrong shift or a swap of A, B and C would show
        // up here.
        EXPECT_EQ(d.flag_a[last] + d.flag_b[0] + d.flag_c[0], 0);
        EXPECT_EQ(d.value[0], -215);
        EXPECT_EQ(d.value[last], 1234);
        EXPECT_EQ(d.stored_word, 0xBEEF);
        EXPECT_EQ(d.device_time, int32_t(k_now));
        EXPECT_EQ(off, 0);
        EXPECT_EQ(d.log_id, 77u);
        EXPECT_EQ(d.records, 12);
        EXPECT_EQ(d.config_counter, 5);
        EXPECT_EQ(d.report_counter, 9);
        // The coordinates in these tests are exact in binary, so a float widened to double
        // compares equal without a tolerance.
        EXPECT_EQ(d.latitude, 52.25);
        EXPECT_EQ(d.longitude, 21.0);
        EXPECT_EQ(d.position_valid, 1);
        EXPECT_EQ(d.extra, c.extra ? 0xA1B2C3D4u : 0u);
        EXPECT_EQ(d.extra_flags[0] + d.extra_flags[2], c.extra_flags ? 2 : 0);
        ASSERT_EQ(d.events, 2);
        EXPECT_EQ(d.event_input[0], last);
        EXPECT_EQ(d.event_value[0], -7);
        // The wire gives an age, not a time: the event time is the packet's time less the age,
        // here 30 seconds before k_now.
        EXPECT_EQ(d.event_time[0], int32_t(k_now - 30));
        // A position is stored under the index just past the last input, the same index at which
        // the configuration holds its latitude kind.
        EXPECT_EQ(d.event_input[1], m->inputs);
        EXPECT_EQ(d.event_latitude[1], 50.5);
        EXPECT_EQ(d.event_longitude[1], 19.75);
        EXPECT_EQ(d.data_valid, 1);
        // The clock-off flag: more than 120 s apart.
        vqa_current_decode(m, c.level, p.data(), uint32_t(p.size()), &d, &off, k_now + 121);
        EXPECT_EQ(off, 1);
    }
}

// A packet is taken whole or not at all. The rows show the event limit (60 for vqa_model_vqa, 125
// for vqa_model_vgb, a position counting as one event), an input number equal to the number of
// inputs, and events that run past the end.
TEST(VqaWire, DataPacketRefusedLeavesThePreviousData) {
    struct {
        const vqa_model_t *m;
        uint16_t level;
        uint32_t events;
        int input; // -1: positions
        bool cut;  // the last event's last word missing
        int expect;
    } cases[] = {
        {&vqa_model_vqa, 5, 60, 0, false, 0},
        {&vqa_model_vqa, 5, 61, 0, false, 13},
        {&vqa_model_vqa, 4, 60, -1, false, 0},
        {&vqa_model_vqa, 4, 61, -1, false, 13},
        {&vqa_model_vqa, 5, 1, 8, false, 13}, // an input the logger does not have
        {&vqa_model_vqa, 5, 2, -1, true, 13},
        {&vqa_model_vgb, 3, 125, 59, false, 0},
        {&vqa_model_vgb, 3, 126, 59, false, 13},
        {&vqa_model_vgb, 2, 1, 60, false, 13},
        {&vqa_model_vgb, 2, 3, 1, true, 13},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.m->name) + " events " + std::to_string(c.events));
        packet_builder b(c.m, c.level);
        b.set(c.m->w_values, 42);
        for (uint32_t e = 0; e < c.events; ++e)
            c.input < 0 ? b.position(uint16_t(e), 1.0f, 2.0f) : b.reading(uint16_t(e), uint16_t(c.input), 5);
        bytes p = b.build();
        // One 16-bit word less: the event count still announces the last event, but its bytes are
        // no longer all there.
        if (c.cut) p.resize(p.size() - 2);
        vqa_current_t d{};
        // Marks of an earlier packet. After a refusal 99 and 3 must still be there, so the decoder
        // may not write into d before it has checked all events; after a success they give way to
        // 42 and the new count.
        d.value[0] = 99;
        d.events = 3;
        EXPECT_EQ(vqa_current_decode(c.m, c.level, p.data(), uint32_t(p.size()), &d, nullptr, k_now),
                  c.expect);
        EXPECT_EQ(d.value[0], c.expect ? 99 : 42);
        EXPECT_EQ(d.events, c.expect ? 3u : c.events);
    }
    // Shorter than the fixed words.
    packet_builder b(&vqa_model_vqa, 5);
    bytes p = b.build();
    vqa_current_t d{};
    // The full layout is 24 words and the event count after them, so 48 bytes end just before the
    // count.
    EXPECT_EQ(vqa_current_decode(&vqa_model_vqa, 5, p.data(), 2 * 24, &d, nullptr, k_now), 13);
}

// A configuration answer of n bytes with recognisable fields.
bytes config_answer(const vqa_model_t *m, uint32_t n) {
    // The fields below are written at the model's offsets without a check, so n must reach past
    // the first input's limits; only the enabled byte is guarded.
    bytes a(n, 0);
    // The test compares the last of these bytes with 0xC0 + config_bytes - 1 as an int, which
    // holds only while config_bytes is at most 64; a longer run would wrap past 0xFF.
    for (uint32_t i = 0; i < m->config_bytes; ++i) a[i] = uint8_t(0xC0 + i);
    a[m->config_bytes + 3] = 7;                    // first value, big-endian
    // Kinds are 4 bits each, and two bytes hold four inputs with the higher pair first. 0x93 then
    // 0x21 reads as 1, 2, 3, 9 for inputs 1 to 4, the low half of a byte being the lower input.
    a[m->config_kinds_at] = 0x93;                  // b0 of pair 0: inputs 3 (3) and 4 (9)
    a[m->config_kinds_at + 1] = 0x21;              // b1 of pair 0: inputs 1 (1) and 2 (2)
    // Limits are signed big-endian 16-bit values, lower then upper, four bytes per input: FF 38 is
    // -200 and 00 64 is 100.
    a[m->config_limits_at] = 0xFF, a[m->config_limits_at + 1] = 0x38; // input 1 lower -200
    a[m->config_limits_at + 3] = 0x64;                                // input 1 upper 100
    // An offset of 0 means that the model has no enabled byte. The length is checked because some
    // rows ask for an answer too short to hold it.
    if (m->config_enabled_at && n > m->config_enabled_at) a[m->config_enabled_at] = 0x05;
    return a;
}

TEST(VqaWire, ConfigurationNeedsEveryByteItReads) {
    struct {
        const vqa_model_t *m;
        uint16_t level;
        uint32_t length;
        int expect;
        uint8_t enabled2; // input 2's enabled flag when read
    } cases[] = {
        {&vqa_model_vqa, 3, 55, 13, 0},
        {&vqa_model_vqa, 3, 56, 0, 1},  // no enabled byte before level 4: all enabled
        {&vqa_model_vqa, 4, 56, 13, 0}, // the enabled byte is missing
        {&vqa_model_vqa, 4, 57, 0, 0},  // 0x05: inputs 1 and 3
        {&vqa_model_vgb, 3, 419, 13, 0},
        {&vqa_model_vgb, 3, 420, 0, 1}, // no enabled flags: present by kind
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.m->name) + " " + std::to_string(c.length));
        const bytes a = config_answer(c.m, c.length);
        vqa_config_t cfg{};
        // A mark to show that a refused answer leaves the earlier configuration bytes alone.
        cfg.bytes[0] = 0x11;
        ASSERT_EQ(vqa_config_decode(c.m, c.level, a.data(), uint32_t(a.size()), &cfg), c.expect);
        if (c.expect) {
            EXPECT_EQ(cfg.bytes[0], 0x11);
            EXPECT_EQ(cfg.valid, 0);
            continue;
        }
        EXPECT_EQ(cfg.valid, 1);
        EXPECT_EQ(cfg.bytes[c.m->config_bytes - 1], 0xC0 + c.m->config_bytes - 1);
        EXPECT_EQ(cfg.values[0], 7u);
        const uint8_t kinds[4] = {1, 2, 3, 9};
        EXPECT_EQ(0, std::memcmp(cfg.kind, kinds, 4));
        // The two entries after the inputs are not in the answer; the decoder adds them itself, so
        // that positions can be handled like inputs.
        EXPECT_EQ(cfg.kind[c.m->inputs], VQA_KIND_LATITUDE);
        EXPECT_EQ(cfg.kind[c.m->inputs + 1], VQA_KIND_LONGITUDE);
        EXPECT_EQ(cfg.enabled[c.m->inputs], 1);
        EXPECT_EQ(cfg.low[0], -200);
        EXPECT_EQ(cfg.high[0], 100);
        EXPECT_EQ(cfg.enabled[0], 1);
        EXPECT_EQ(cfg.enabled[1], c.enabled2);
        // Counts the inputs with a kind, not the enabled ones: at level 4 the byte 0x05 turns
        // inputs 2 and 4 off and the count is still 4. The two position entries are not counted.
        EXPECT_EQ(cfg.present, 4);
    }
}

// The limits themselves are still in range: for kind 1, -1001 is below and -1000 is not. Kinds 4
// and 10 raise no flag even at -30000 and 30000. Both flags at once, which no value could cause,
// mean that the input has no kind or is disabled.
TEST(VqaWire, RangeFlagsByKind) {
    struct {
        uint8_t kind, enabled;
        int16_t value;
        uint8_t below, above;
    } cases[] = {
        {1, 1, -1001, 1, 0}, {1, 1, -1000, 0, 0}, {1, 1, 2551, 0, 1}, {2, 1, -2001, 1, 0},
        {2, 1, 5500, 0, 0},  {2, 1, 5501, 0, 1},  {3, 1, -1, 1, 0},   {3, 1, 1001, 0, 1},
        {8, 1, 1000, 0, 0},  {9, 1, 360, 0, 1},   {9, 1, 359, 0, 0},  {4, 1, -30000, 0, 0},
        {10, 1, 30000, 0, 0}, {0, 1, 0, 1, 1},    {1, 0, 0, 1, 1},
    };
    for (const auto &c : cases) {
        vqa_config_t cfg{};
        cfg.valid = 1;
        cfg.kind[0] = c.kind;
        cfg.enabled[0] = c.enabled;
        vqa_current_t d{};
        d.value[0] = c.value;
        vqa_range_flags(&vqa_model_vqa, &cfg, &d);
        EXPECT_EQ(d.below[0], c.below) << int(c.kind) << " " << c.value;
        EXPECT_EQ(d.above[0], c.above) << int(c.kind) << " " << c.value;
    }
    // The same input with kind and enabled set, but valid left at 0: without a valid configuration
    // both flags are raised as well.
    vqa_config_t invalid{};
    invalid.kind[0] = 1;
    invalid.enabled[0] = 1;
    vqa_current_t d{};
    vqa_range_flags(&vqa_model_vqa, &invalid, &d);
    EXPECT_EQ(d.below[0] + d.above[0], 2);
}

// High byte first, the opposite of the data packet's word order; metadata, samples and positions
// use this one.
void put32(bytes &b, uint32_t v) {
    b.insert(b.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
}

// A metadata answer: id, texts, then the fixed part of the model at that level (pad: bytes an
// old firmware puts before it).
bytes metadata_answer(const vqa_model_t *m, uint16_t level, uint32_t id, uint32_t pad,
                      uint16_t records, uint32_t start, uint32_t end, bool extra) {
    bytes b;
    put32(b, id);
    // The fourth text is empty and so consists of its zero byte alone; a reader must step over it
    // and not take it for the end of the texts.
    const std::string texts[6] = {"alpha", "beta", "c", "", "e", "f"};
    for (uint32_t t = 0; t < 2 + m->metadata_texts; ++t) {
        b.insert(b.end(), texts[t].begin(), texts[t].end());
        b.push_back(0);
    }
    // 0xEE differs from the first configuration byte, which is 1, so a decoder that starts at the
    // padding is recognised by that byte.
    b.insert(b.end(), pad, 0xEE);
    for (uint32_t i = 0; i < m->config_bytes; ++i) b.push_back(uint8_t(i + 1));
    // The high half is not zero, so the test can tell a model that keeps only the low halves (0x35
    // for the second value) from one that keeps all 32 bits (0x00120035).
    for (uint32_t i = 0; i < m->config_values; ++i) put32(b, 0x00120034u + i);
    b.push_back(0x00), b.push_back(0x31); // inputs 1 (1) and 2 (3)
    // Kinds take half a byte per input and two bytes are already written: 8 inputs need 2 more, 60
    // inputs need 28.
    b.insert(b.end(), m->inputs / 2 - 2, 0);
    for (uint32_t i = 0; i < m->inputs; ++i) b.insert(b.end(), {0xFF, 0x9C, 0x01, 0xF4}); // -100, 500
    if (m->level_enabled && level >= m->level_enabled) b.push_back(0x01);
    b.push_back(uint8_t(records >> 8)), b.push_back(uint8_t(records));
    put32(b, start);
    put32(b, end);
    if (extra) put32(b, 0xDEADBEEF);
    return b;
}

TEST(VqaWire, MetadataAnswers) {
    const uint32_t v1_3_10 = 10310, v1_3_17 = 10317;
    struct {
        const char *what;
        const vqa_model_t *m;
        uint16_t level;
        uint32_t firmware, pad;
        bool extra;
        int expect;
        uint32_t expect_extra;
    } cases[] = {
        {"vqa level 4", &vqa_model_vqa, 4, v1_3_17, 0, false, 0, 0},
        {"vqa level 5 with its extra value", &vqa_model_vqa, 5, v1_3_17, 0, true, 0, 0xDEADBEEF},
        {"vqa level 5 without it", &vqa_model_vqa, 5, v1_3_17, 0, false, 13, 0},
        {"old firmware, 3 bytes before the fixed part", &vqa_model_vqa, 4, v1_3_10, 3, false, 0, 0},
        {"new firmware does not realign", &vqa_model_vqa, 4, v1_3_17, 3, false, 0, 0},
        {"vgb level 2 ignores trailing bytes", &vqa_model_vgb, 2, 0, 0, true, 0, 0},
        {"vgb level 3", &vqa_model_vgb, 3, 0, 0, true, 0, 0xDEADBEEF},
        {"vgb level 3 without the extra value", &vqa_model_vgb, 3, 0, 0, false, 13, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The answer has id 41 while 40 was asked for: an id above the one asked is accepted, and
        // the decoder reports the id it found.
        const bytes a = metadata_answer(c.m, c.level, 41, c.pad, 12, 1000, 2000, c.extra);
        vqa_log_meta_t r{};
        // Starts as true, so the check below proves that the decoder clears it for a real log.
        bool end = true;
        ASSERT_EQ(vqa_metadata_decode(c.m, c.level, c.firmware, 40, a.data(), uint32_t(a.size()),
                                      &r, &end),
                  c.expect);
        if (c.expect) continue;
        EXPECT_FALSE(end);
        EXPECT_EQ(r.id, 41u);
        EXPECT_STREQ(r.text_a, "alpha");
        EXPECT_STREQ(r.text_b, "beta");
        EXPECT_EQ(r.extra, c.expect_extra);
        if (c.m->metadata_texts) {
            EXPECT_STREQ(r.texts[0], "c");
            EXPECT_STREQ(r.texts[3], "f");
        }
        // With firmware from this bound on, the padding is not searched for. The decode still
        // succeeds, since the three bytes left at the end are ignored, but the fields are shifted
        // and the checks further down cannot hold.
        if (c.pad && c.firmware >= VQA_METADATA_REALIGN_BELOW) {
            EXPECT_EQ(r.config.bytes[0], 0xEE); // read where the fixed part should have been
            continue;
        }
        EXPECT_EQ(r.config.bytes[0], 1);
        EXPECT_EQ(r.config.values[1], c.m->metadata_low_halves ? 0x35u : 0x00120035u);
        EXPECT_EQ(r.config.kind[0], 1);
        EXPECT_EQ(r.config.kind[1], 3);
        EXPECT_EQ(r.config.low[c.m->inputs - 1], -100);
        EXPECT_EQ(r.config.high[c.m->inputs - 1], 500);
        EXPECT_EQ(r.records, 12);
        EXPECT_EQ(r.start, uint32_t(VQA_EPOCH) + 1000);
        EXPECT_EQ(r.end, uint32_t(VQA_EPOCH) + 2000);
    }
}

// Answers under 20 bytes mean that there are no more logs and return 0 with end set; from 20 bytes
// on, anything incomplete is an error and end stays false, so a damaged answer is not taken for
// the end of the list.
TEST(VqaWire, MetadataEndIdAndCutAnswers) {
    const bytes zero{0};
    const bytes short19(19, 1);
    bytes below = metadata_answer(&vqa_model_vqa, 4, 39, 0, 1, 1, 1, false);
    bytes open = metadata_answer(&vqa_model_vqa, 4, 40, 0, 0, 1000, 0, false);
    bytes unterminated(25, 'x');
    put32(unterminated, 0);
    unterminated.erase(unterminated.end() - 4, unterminated.end());
    // Gives the answer id 50, above the 40 asked for, so that it passes the id rule and fails on
    // its texts.
    unterminated[0] = unterminated[1] = unterminated[2] = 0, unterminated[3] = 50;
    struct {
        const char *what;
        // A reference, so the byte vectors must outlive the table; they are declared before it for
        // that reason.
        const bytes &a;
        int expect;
        bool end;
    } cases[] = {
        {"one zero byte", zero, 0, true},
        {"19 bytes", short19, 0, true},
        {"an id below the one asked", below, 0x20000002, false},
        {"texts without their zero", unterminated, 13, false},
        {"an open log", open, 0, false},
    };
    for (const auto &c : cases) {
        vqa_log_meta_t r{};
        bool end = false;
        EXPECT_EQ(vqa_metadata_decode(&vqa_model_vqa, 4, 20000, 40, c.a.data(), uint32_t(c.a.size()),
                                      &r, &end),
                  c.expect)
            << c.what;
        EXPECT_EQ(end, c.end) << c.what;
    }
    vqa_log_meta_t r{};
    bool end = false;
    ASSERT_EQ(vqa_metadata_decode(&vqa_model_vqa, 4, 20000, 40, open.data(), uint32_t(open.size()),
                                  &r, &end),
              0);
    EXPECT_EQ(r.records, 0xFFFF); // count and end both 0
    // An open log keeps 0 as its end; VQA_EPOCH is not added, because 0 is what marks the log as
    // open.
    EXPECT_EQ(r.end, 0u);
    // Every cut of a whole answer inside its texts or fixed part is a data error or an end.
    const bytes whole = metadata_answer(&vqa_model_vqa, 5, 40, 0, 3, 1, 2, true);
    // Starts at 20 because shorter answers are the end of the list, and goes up to one byte short
    // of the whole, which cuts into the extra value.
    for (size_t n = 20; n < whole.size(); ++n) {
        vqa_log_meta_t cut{};
        EXPECT_EQ(vqa_metadata_decode(&vqa_model_vqa, 5, 20000, 40, whole.data(), uint32_t(n), &cut,
                                      &end),
                  13)
            << n;
    }
}

// A log is dropped when no input has both a kind and its enabled flag and it ended long enough
// ago: 31 days is, 29 is not. The open log must be told apart by its end of 0, which read as a
// date would be far older than that.
TEST(VqaWire, IdleLogsEndedLongAgoAreDropped) {
    const int64_t now = 1800000000;
    const uint32_t day = 86400;
    struct {
        const vqa_model_t *m;
        uint8_t kind, enabled; // of input 8 (the last pair)
        uint32_t ended_days_ago; // 0: the log is open
        bool dropped;
    } cases[] = {
        {&vqa_model_vqa, 0, 0, 31, true},  {&vqa_model_vqa, 0, 0, 29, false},
        {&vqa_model_vqa, 1, 0, 31, true},  // a kind but disabled
        {&vqa_model_vqa, 0, 1, 31, true},  // enabled but no kind
        {&vqa_model_vqa, 1, 1, 31, false}, {&vqa_model_vqa, 0, 0, 0, false},
        {&vqa_model_vgb, 0, 0, 100, false}, // the VOYAGE-LOGGER-B keeps every log read
    };
    for (const auto &c : cases) {
        vqa_log_meta_t log{};
        // Only the last of the eight inputs is set, so a check that stops early would miss it and
        // drop a log that is in use.
        log.config.kind[7] = c.kind;
        log.config.enabled[7] = c.enabled;
        log.end = c.ended_days_ago ? uint32_t(now - int64_t(c.ended_days_ago) * day) : 0;
        EXPECT_EQ(vqa_log_dropped(c.m, &log, now), c.dropped)
            << c.m->name << " kind " << int(c.kind) << " enabled " << int(c.enabled) << " "
            << c.ended_days_ago;
    }
}

TEST(VqaWire, SampleAndPositionAnswers) {
    // Two samples of 6 bytes and one byte more.
    bytes samples{3};
    put32(samples, 100);
    samples.insert(samples.end(), {0xFF, 0xFE});
    put32(samples, 200);
    // 0x77 is the beginning of a third entry. Three are announced but only two are whole, and the
    // decoder returns these two together with the announced number instead of failing.
    samples.insert(samples.end(), {0x00, 0x05, 0x77});
    uint32_t announced = 0;
    std::vector<vqa_wire_sample_t> out;
    ASSERT_EQ(vqa_samples_decode(false, samples.data(), uint32_t(samples.size()), &announced, &out), 0);
    EXPECT_EQ(announced, 3u);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].time, VQA_EPOCH + 100);
    EXPECT_EQ(out[0].value, -2);
    EXPECT_EQ(out[1].value, 5);
    // Fewer announced than carried: only the announced ones.
    samples[0] = 1;
    ASSERT_EQ(vqa_samples_decode(false, samples.data(), uint32_t(samples.size()), &announced, &out), 0);
    // One entry after two in the call before: out is replaced by each call, not added to.
    EXPECT_EQ(out.size(), 1u);

    // A position entry has 12 bytes: time, latitude and longitude, each big-endian, so 52.5f goes
    // out as 42 52 00 00.
    bytes positions{1};
    put32(positions, 50);
    const float lat = 52.5f, lon = -3.25f;
    uint32_t a, b;
    std::memcpy(&a, &lat, 4);
    std::memcpy(&b, &lon, 4);
    put32(positions, a);
    put32(positions, b);
    ASSERT_EQ(vqa_samples_decode(true, positions.data(), uint32_t(positions.size()), &announced, &out), 0);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].latitude, 52.5);
    EXPECT_EQ(out[0].longitude, -3.25);

    // Announced entries but none carried would repeat the same request for ever; nothing
    // announced and nothing carried is the end of the input.
    const bytes empty_announced{4, 1, 2, 3}, none{0}, nothing;
    EXPECT_EQ(vqa_samples_decode(false, empty_announced.data(), 4, &announced, &out), 13);
    EXPECT_EQ(vqa_samples_decode(true, empty_announced.data(), 4, &announced, &out), 13);
    EXPECT_EQ(vqa_samples_decode(false, none.data(), 1, &announced, &out), 0);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(vqa_samples_decode(false, nothing.data(), 0, &announced, &out), 13);
}

TEST(VqaWire, LogNames) {
    bytes full;
    for (int i = 0; i < VQA_LOG_NAMES; ++i) {
        // The first name is longer than its place. s29 at the end comes out right only if the
        // decoder skips the rest of the 70 letters before it reads the next name.
        const std::string n = i == 0 ? std::string(70, 'n') : "s" + std::to_string(i);
        full.insert(full.end(), n.begin(), n.end());
        full.push_back(0);
    }
    bytes three;
    // With their zeros the names take 19 + 16 + 5 = 40 bytes, so the answer ends right after the
    // third and the other 27 are missing.
    for (const char *n : {"temperature room 1", "humidity room 1", "door"})
        three.insert(three.end(), n, n + std::strlen(n) + 1);
    three.resize(40, 'x');
    // Thirty names need at least 30 bytes, one zero each. With fewer the answer counts as having
    // no names: it succeeds and the names are emptied, unlike the cut answer, which is refused.
    const bytes short29(29, 'a');
    struct {
        const char *what;
        const bytes &a;
        int expect;
        // What names[0] must hold afterwards: "keep" if the call left it alone, an empty text if
        // it was cleared, and null for the row that checks the first and last names instead.
        const char *first;
    } cases[] = {
        {"30 names, the first cut to 63", full, 0, nullptr},
        {"three names in 40 bytes", three, 13, "keep"},
        {"29 bytes", short29, 0, ""},
    };
    for (const auto &c : cases) {
        char names[VQA_LOG_NAMES][VQA_TEXT_SIZE];
        // The rest of the array is uninitialised, so after a refusal only names[0] may be read.
        std::strcpy(names[0], "keep");
        EXPECT_EQ(vqa_names_decode(c.a.data(), uint32_t(c.a.size()), names), c.expect) << c.what;
        if (c.first) {
            EXPECT_STREQ(names[0], c.first) << c.what;
        } else {
            EXPECT_EQ(std::string(names[0]), std::string(63, 'n'));
            EXPECT_STREQ(names[29], "s29");
        }
    }
}

} // namespace
