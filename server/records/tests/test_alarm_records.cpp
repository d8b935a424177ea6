/*
 * Checks the alarm record codecs by encoding entries into one packet buffer, rewinding it and
 * decoding them again. Single active entries are compared with a copy reduced to what their type
 * carries, while the action entries are read back as a whole section behind a revision and a count
 * written by hand. Malformed input is built field by field with the pbuf_put calls, because the
 * encoders would not produce it. The fixture's buffer and its cursor are shared by the steps of a
 * test, so each decode needs a rewind or a new buffer first.
 */
#include "records/alarm_records.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

vqx_alarm_active_rec_t alrec_active(uint8_t type) {
    // Fills in fields that the given type does not carry too, so that a field wrongly written or
    // read for a type shows up as a difference. Type 3, for example, gets id 1003 and the name
    // "Alarm 3", but also a device and a description that its wire form leaves out.
    vqx_alarm_active_rec_t r{};
    r.type = type;
    r.id = 1000u + type;
    snprintf(r.name, sizeof r.name, "Alarm %u", type);
    r.state = 5;
    r.begin = 1700000000;
    r.end = -1;
    r.postpone_end = 1700000600;
    snprintf(r.comment, sizeof r.comment, "komentarz");
    snprintf(r.user, sizeof r.user, "jan");
    r.terminable = true;
    snprintf(r.source, sizeof r.source, "T%u", type);
    r.condition = 4;
    r.value = -12.25;
    r.has_description = true;
    snprintf(r.description, sizeof r.description, "opis");
    r.device = 7;
    r.event = -1;
    r.parameter = 0xDEADBEEF;
    r.general_b = 2;
    r.general_c = 3;
    return r;
}

// What the wire form of a type carries; the rest decodes as zero.
vqx_alarm_active_rec_t alrec_active_carried(const vqx_alarm_active_rec_t &in) {
    vqx_alarm_active_rec_t r{};
    r.type = in.type;
    r.id = in.id;
    memcpy(r.name, in.name, sizeof r.name);
    r.state = in.state;
    r.begin = in.begin;
    r.end = in.end;
    r.postpone_end = in.postpone_end;
    memcpy(r.comment, in.comment, sizeof r.comment);
    memcpy(r.user, in.user, sizeof r.user);
    r.terminable = in.terminable;
    // The cases run from the type with more fields down to the one with fewer. Type 1 carries the
    // description, value, source and condition, type 5 the last three, type 3 only source and
    // condition. Type 2 carries parameter, device and event, type 4 device, event and the two
    // general fields. Reordering the cases changes what the fallthroughs copy.
    switch (in.type) {
    case 1:
        r.has_description = in.has_description;
        memcpy(r.description, in.description, sizeof r.description);
        [[fallthrough]];
    case 5:
        r.value = in.value;
        [[fallthrough]];
    case 3:
        memcpy(r.source, in.source, sizeof r.source);
        r.condition = in.condition;
        break;
    case 2:
        r.parameter = in.parameter;
        [[fallthrough]];
    case 4:
        r.device = in.device;
        r.event = in.event;
        // Type 2 falls through to here as well and must keep both general fields at zero.
        if (in.type == 4) {
            r.general_b = in.general_b;
            r.general_c = in.general_c;
        }
        break;
    }
    return r;
}

// Compares field by field, texts only up to their NUL, so padding and leftover bytes behind a text
// do not count. The exact comparison of value works because -12.25 has an exact binary form and
// the double is expected back unchanged. A new field of the record has to be added here and in
// alrec_active_carried, or its loss goes unnoticed.
bool alrec_same(const vqx_alarm_active_rec_t &a, const vqx_alarm_active_rec_t &b) {
    return a.type == b.type && a.id == b.id && !strcmp(a.name, b.name) && a.state == b.state &&
           a.begin == b.begin && a.end == b.end && a.postpone_end == b.postpone_end &&
           !strcmp(a.comment, b.comment) && !strcmp(a.user, b.user) &&
           a.terminable == b.terminable && !strcmp(a.source, b.source) &&
           a.condition == b.condition && a.value == b.value &&
           a.has_description == b.has_description && !strcmp(a.description, b.description) &&
           a.device == b.device && a.event == b.event && a.parameter == b.parameter &&
           a.general_b == b.general_b && a.general_c == b.general_c;
}

// Each test gets its own fixture object and so starts with an empty buffer.
class AlarmRecords : public ::testing::Test {
  protected:
    void SetUp() override { pbuf_init(&pb_); }
    void TearDown() override { pbuf_free(&pb_); }
    pbuf_t pb_;
};

TEST_F(AlarmRecords, ActiveEntriesOfEveryTypeRoundTripAndSizeMatches) {
    for (uint8_t type = 1; type <= 5; ++type) {
        SCOPED_TRACE(type);
        // Encoding appends, and the cuts at the end of the previous round left a shortened length,
        // so each type starts on a new buffer.
        pbuf_free(&pb_);
        pbuf_init(&pb_);
        vqx_alarm_active_rec_t in = alrec_active(type);
        uint32_t size = 0;
        ASSERT_EQ(vqx_alarm_active_rec_field(&pb_, PBUF_MODE_SIZE, &in, &size), 0);
        ASSERT_EQ(vqx_alarm_active_rec_field(&pb_, PBUF_MODE_ENCODE, &in, nullptr), 0);
        EXPECT_EQ(pb_.length, size);
        pbuf_rewind(&pb_);
        vqx_alarm_active_rec_t out;
        ASSERT_EQ(vqx_alarm_active_rec_field(&pb_, PBUF_MODE_DECODE, &out, nullptr), 0);
        EXPECT_TRUE(alrec_same(out, alrec_active_carried(in)));
        EXPECT_EQ(pb_.cursor, pb_.length);
        // Every cut of the entry is refused, never read past.
        for (uint32_t cut = 0; cut < size; ++cut) {
            // Only the length shrinks; the cut bytes still lie in memory behind it. A decoder that
            // ignored the length would therefore succeed and fail the check instead of crashing.
            pb_.length = cut;
            pbuf_rewind(&pb_);
            EXPECT_NE(vqx_alarm_active_rec_field(&pb_, PBUF_MODE_DECODE, &out, nullptr), 0);
        }
    }
    // 6 is the first type above the valid range of 1 to 5, and the encoder must refuse it too.
    vqx_alarm_active_rec_t bad = alrec_active(6);
    EXPECT_EQ(vqx_alarm_active_rec_field(&pb_, PBUF_MODE_ENCODE, &bad, nullptr), 13);
}

TEST_F(AlarmRecords, ActionEntriesRoundTripAndReportsAreLeftOut) {
    pbuf_put_u32(&pb_, 9); // revision
    pbuf_put_u32(&pb_, 6); // count
    for (uint8_t kind = 0; kind <= 5; ++kind) {
        vqx_alarm_action_rec_t r{};
        r.id = 20u + kind;
        r.enabled = kind % 2 == 0;
        r.group_active = true;
        r.state_on = true;
        // The delay marks the kind: 120 in the last decoded entry means 30 * 4, so kind 4 is still
        // there and kind 5 is the one dropped.
        r.delay = 30 * kind;
        r.kind = kind;
        snprintf(r.name, sizeof r.name, "A%u", kind);
        r.device = 4;
        r.event = -1;
        r.parameter = 77;
        snprintf(r.source, sizeof r.source, "zmienna");
        r.condition = 2;
        r.threshold = 1.5;
        r.write_db = true;
        r.hysteresis = 0.25;
        r.has_description = true;
        snprintf(r.description, sizeof r.description, "opis");
        r.on = true;
        ASSERT_EQ(vqx_alarm_action_rec_field(&pb_, PBUF_MODE_ENCODE, &r, nullptr), 0);
    }
    pbuf_rewind(&pb_);
    vqx_alarm_action_section_t s;
    // The second argument is the revision the caller holds; 0 differs from the 9 in the buffer, so
    // the entries are read.
    ASSERT_EQ(vqx_alarm_action_section_decode(&pb_, 0, &s), 0);
    EXPECT_TRUE(s.changed);
    EXPECT_EQ(s.revision, 9u);
    // The dropped entry's bytes must be consumed too, or whatever follows the section would be
    // read from the wrong place.
    EXPECT_EQ(pb_.cursor, pb_.length);
    ASSERT_EQ(s.entries.size(), 5u);
    EXPECT_EQ(s.entries[0].event, -1);
    EXPECT_EQ(s.entries[0].parameter, 77u);
    EXPECT_STREQ(s.entries[0].source, ""); // a device carries no source
    EXPECT_DOUBLE_EQ(s.entries[1].hysteresis, 0.25);
    EXPECT_TRUE(s.entries[1].write_db);
    EXPECT_STREQ(s.entries[1].description, "opis");
    EXPECT_DOUBLE_EQ(s.entries[2].threshold, 1.5);
    EXPECT_FALSE(s.entries[2].write_db);
    EXPECT_EQ(s.entries[3].condition, 2);
    // The encoded record had 1.5 here; zero shows that this kind does not carry a threshold.
    EXPECT_DOUBLE_EQ(s.entries[3].threshold, 0.0);
    EXPECT_TRUE(s.entries[4].on);
    EXPECT_EQ(s.entries[4].delay, 120);

    // The revision held: nothing more is read.
    pbuf_rewind(&pb_);
    ASSERT_EQ(vqx_alarm_action_section_decode(&pb_, 9, &s), 0);
    EXPECT_FALSE(s.changed);
    // 4 is the position just behind the u32 revision, so not even the count was read.
    EXPECT_EQ(pb_.cursor, 4u);
}

TEST_F(AlarmRecords, MalformedSectionsAreRefused) {
    // A count far beyond the bytes that follow.
    pbuf_put_u32(&pb_, 1);
    // The active section has one more u32 between revision and count than the action section.
    pbuf_put_u32(&pb_, 0);
    // Announces 268435456 entries with no bytes behind the count.
    pbuf_put_u32(&pb_, 0x10000000);
    pbuf_rewind(&pb_);
    vqx_alarm_active_section_t a;
    EXPECT_EQ(vqx_alarm_active_section_decode(&pb_, 0, &a), 13);
    // An unknown type.
    pbuf_free(&pb_);
    pbuf_init(&pb_);
    pbuf_put_u32(&pb_, 1);
    pbuf_put_u32(&pb_, 0);
    pbuf_put_u32(&pb_, 1);
    // With all bytes 9, the type reads as 9 wherever it stands in the entry.
    for (int i = 0; i < 64; ++i)
        pbuf_put_u8(&pb_, 9);
    pbuf_rewind(&pb_);
    EXPECT_EQ(vqx_alarm_active_section_decode(&pb_, 0, &a), 13);
    // A name longer than the field is cut, not refused.
    pbuf_free(&pb_);
    pbuf_init(&pb_);
    vqx_alarm_action_rec_t r{};
    r.kind = 5;
    std::string long_name(200, 'n');
    // Written by hand because the record's own name field cannot hold 200 characters. The order is
    // id, four flags, delay, kind 3, name, source and condition.
    pbuf_put_u32(&pb_, r.id);
    for (int i = 0; i < 4; ++i)
        pbuf_put_bool(&pb_, false);
    pbuf_put_i32(&pb_, 0);
    pbuf_put_u8(&pb_, 3);
    pbuf_put_string(&pb_, long_name.c_str());
    pbuf_put_string(&pb_, "tabela");
    pbuf_put_u8(&pb_, 24);
    pbuf_rewind(&pb_);
    ASSERT_EQ(vqx_alarm_action_rec_field(&pb_, PBUF_MODE_DECODE, &r, nullptr), 0);
    // 63 characters and the NUL fill the field.
    EXPECT_EQ(strlen(r.name), 63u);
    // The condition comes after the long name, so reading 24 shows that the cursor passed the
    // whole name and not just the part that was kept.
    EXPECT_EQ(r.condition, 24);
}

} // namespace
