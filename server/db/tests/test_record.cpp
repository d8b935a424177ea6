/*
 * Checks the record codec on plain byte buffers, with no database open. One test compares encoded
 * bytes with a layout built by hand, another places raw times at fixed offsets and asks which span
 * they give, and the last encodes an alarm event and decodes it again. The tests share only the
 * byte-vector alias and the little-endian writer, so each can run alone. Expected offsets and
 * sizes are literals here, so a changed record layout must be changed here too.
 */
#include "db/record.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "db/vqxdb.h"

namespace {

using bytes = std::vector<uint8_t>;

// Lowest byte first: 0x01020304 is stored as 04 03 02 01. The index is unchecked, so the caller
// must leave four bytes from off.
void put32_le(bytes &r, size_t off, uint32_t v) {
    for (int i = 0; i < 4; i++)
        r[off + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

TEST(RecordCodec, EncoderLaysOutFieldsByTheTypesRow) {
    // A login: time, status byte, user (33 bytes), peer (65 bytes); texts cut and terminated.
    bytes rec(1024, 0xee);
    // Longer than the 33-byte field, so 32 characters and a terminator must remain.
    std::string user(40, 'u');
    ASSERT_EQ(vqxdb_record_encode(VQXDB_TYPE_LOGIN, rec.data(), rec.size(),
                                  {{"t", 0x01020304},
                                   {"status", 7},
                                   {"username", user.c_str()},
                                   {"from_str", "10.0.0.1"}}),
              0);
    // 4 + 1 + 33 + 65 = 103 bytes. The user starts at 5 and the peer at 38. As the target buffer
    // was filled with 0xee, the zeros here also require the encoder to clear the unused tail of
    // each text.
    bytes want(103, 0);
    put32_le(want, 0, 0x01020304);
    want[4] = 7;
    memset(want.data() + 5, 'u', 32);
    memcpy(want.data() + 38, "10.0.0.1", 8);
    EXPECT_EQ(bytes(rec.begin(), rec.begin() + 103), want);
    EXPECT_EQ(rec[103], 0xee); // nothing written past the record

    struct {
        int type;
        size_t size;
        vqxdb_field_value_t value;
    } refused[] = {
        {VQXDB_TYPE_LOGIN, 103, {"no_such_column", 1}},
        {VQXDB_TYPE_LOGIN, 103, {"username", 1}}, // a number for a text
        {VQXDB_TYPE_LOGIN, 103, {"t", "12:00"}},  // a text for a number
        {VQXDB_TYPE_DATA, 9, {"v", 1}},           // value cells are typed by the info
        {VQXDB_TYPE_LOGIN, 102, {"t", 1}},        // too short for the record
        {3, 512, {"t", 1}},                       // no such type
    };
    // The buffer really holds 1024 bytes; only the size passed in makes the 102-byte case too
    // short.
    for (auto &c : refused)
        EXPECT_EQ(vqxdb_record_encode(c.type, rec.data(), c.size, {c.value}), VQXDB_E_ARGUMENT)
            << c.type << " " << c.value.column;
}

TEST(RecordCodec, TimesARecordSpansFollowItsRow) {
    struct {
        int type;
        std::vector<std::pair<size_t, uint32_t>> fields; // offset, value
        int32_t first, last;
    } cases[] = {
        {VQXDB_TYPE_SITE_EVENT, {{0, 1000}}, 1000, 1000},
        {VQXDB_TYPE_ALARM_PERIOD, {{0, 1000}, {4, 2000}}, 1000, 2000},
        {VQXDB_TYPE_SN_LOCK, {{0, 1000}, {4, 0}}, 1000, INT32_MAX}, // an open lock
        {VQXDB_TYPE_INFO_PACK, {{6, 1000}, {10, 0}}, 1000, 0},      // a pack not ended
        {VQXDB_TYPE_CHECKSUM, {{12, 86400}}, 86400, 86400 + 86399}, // its whole day
        {VQXDB_TYPE_NOTE, {{0, 5}, {68, 1000}}, 1000, 1000},
        {VQXDB_TYPE_WATERING_DONE, {{0, 1000}, {4, 1500}}, 1000, 1500},
        {VQXDB_TYPE_INFO, {{0, 1000}}, 0, 0}, // no time
        {VQXDB_TYPE_NAME_TIME, {{0, 1000}}, 0, 0},
    };
    // Fields a case doesn't list stay zero. The note's 5 at offset 0 must be ignored in favour of
    // the time at 68.
    for (auto &c : cases) {
        bytes r(1024, 0);
        for (auto &f : c.fields)
            put32_le(r, f.first, f.second);
        // Starting at -1 shows that types without a time have 0 written to both results, not left
        // untouched.
        int32_t first = -1, last = -1;
        vqxdb_record_times(c.type, r.data(), &first, &last);
        EXPECT_EQ(first, c.first) << c.type;
        EXPECT_EQ(last, c.last) << c.type;
    }
}

} // namespace

namespace {

TEST(RecordCodec, AlarmEventDecodesEveryFieldByTheTypesRow) {
    struct event_case {
        const char *id_text;
        uint32_t id; // the action id the text gives
    };
    // The id must be a whole decimal number that fits 32 bits: 4294967295 passes, one more gives
    // 0, as do trailing letters, a sign or an empty text.
    const event_case cases[] = {
        {"42", 42}, {"7", 7}, {"4294967295", 4294967295u}, {"4294967296", 0},
        {"12a", 0}, {"", 0},  {"-3", 0},
    };
    for (const event_case &c : cases) {
        SCOPED_TRACE(c.id_text);
        bytes rec(1015, 0);
        ASSERT_EQ(vqxdb_record_encode(VQXDB_TYPE_ALARM, rec.data(), rec.size(),
                                      {{"t", 1700000000},
                                       {"status", 2},
                                       {"name", "Goraco"},
                                       {"source", "Lab/T"},
                                       {"description", "wyłączenie alarmu"},
                                       {"username", "anna"},
                                       {"id", c.id_text},
                                       {"alarm_active_id", 9}}),
                  0);
        vqxdb_alarm_event_record_t e;
        ASSERT_EQ(vqxdb_alarm_event_decode(rec.data(), rec.size(), &e), 0);
        EXPECT_EQ(e.time, 1700000000);
        EXPECT_EQ(e.status, 2);
        EXPECT_EQ(e.name, "Goraco");
        EXPECT_EQ(e.source, "Lab/T");
        EXPECT_EQ(e.description, "wyłączenie alarmu");
        EXPECT_EQ(e.user, "anna");
        // The text comes back as stored even when its number is refused and id is 0.
        EXPECT_EQ(e.id_text, c.id_text);
        EXPECT_EQ(e.id, c.id);
        EXPECT_EQ(e.active_id, 9u);
    }
    // A text that fills its field without its terminator ends at the field; a short record is
    // refused.
    bytes full(1015, 'x');
    vqxdb_alarm_event_record_t e;
    ASSERT_EQ(vqxdb_alarm_event_decode(full.data(), full.size(), &e), 0);
    EXPECT_EQ(e.name.size(), 128u);
    EXPECT_EQ(e.description.size(), 700u);
    // All 33 bytes count here, one more than the encoder would ever fill, because no terminator is
    // found.
    EXPECT_EQ(e.user.size(), 33u);
    // One byte under the 1015 accepted above.
    EXPECT_EQ(vqxdb_alarm_event_decode(full.data(), 1014, &e), VQXDB_E_ARGUMENT);
}

} // namespace
