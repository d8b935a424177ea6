// The alarm records of the database written into a data cache file of their own and read
// back.
#include "alarms/alarm_db.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "alarms/alarm_manager.h"
#include "cache_file_fixture.h"
#include "base/status.h"
#include "common/byteorder.h"
#include "common/list.h"
#include "db/buffered.h"
#include "db/tablelist.h"
#include "db/vqxdb.h"
#include "devices/db_cache.h"
#include "vqx_test.h"

namespace {

// Each test fills a plain record structure, hands it to the alarm writer or encoder, and compares
// the resulting raw bytes with literal offsets, so a change in the record layout shows up here.
// The write tests go through the fixture's cache, then rows() fetches the stored records by table
// type and name and text() extracts strings from them. The truncation test only encodes into a
// local buffer and doesn't touch the cache.
const char aldb_float_info[] = "f6||888888|0|4|C9742400|49742400|49742410|49742410|7";

class AlarmDb : public cache_file_test {
  protected:
    AlarmDb() : cache_file_test("vqxs_alarm_db_") {}
    // Flushes before looking the table up, so that records still held in the buffer are found too.
    // A missing table gives an empty result, which the callers' size checks turn into a failure.
    // The size must be the record size of that table type, because that many bytes are copied from
    // each node unchecked.
    std::vector<std::vector<uint8_t>> rows(int type, const char *name, size_t size) {
        std::vector<std::vector<uint8_t>> out;
        EXPECT_EQ(vqxdb_buffer_flush(&cache_.db, nullptr), 0);
        vqxdb_table_t *t = vqxdb_table_find(&cache_.db, type, name);
        if (t == nullptr) return out;
        list_t l;
        list_init(&l, true);
        EXPECT_EQ(vqxdb_table_read(&cache_.db, t, 0, 0x7FFFFFFF, &l, nullptr), 0);
        for (list_node_t *n = list_first(&l); n != nullptr; n = n->next) {
            const auto *p = static_cast<const uint8_t *>(n->data);
            out.emplace_back(p, p + size);
        }
        // The rows were copied out above, so the result does not depend on the list's nodes.
        list_destroy(&l);
        return out;
    }
    // Stops at the first zero byte or at the field's width, so an unterminated field cannot run
    // into the next one. The caller keeps at + size within the record.
    static std::string text(const std::vector<uint8_t> &r, size_t at, size_t size) {
        return std::string(reinterpret_cast<const char *>(r.data() + at),
                           strnlen(reinterpret_cast<const char *>(r.data() + at), size));
    }

};

// The last case repeats the first one's kind with the test flag set, which must override the kind
// when the table is chosen. All six writes share one cache, and each table must end up with
// exactly one row.
TEST_F(AlarmDb, EventsGoToTheTableOfTheirKindOrOfTheTests) {
    struct Case {
        uint8_t kind;
        bool test;
        uint8_t status;
        const char *table;
    } const cases[] = {
        {VQXS_ALARM_SOURCE_VARIABLE, false, VQXS_ALARM_DB_ON, "Progi dla zmiennych"},
        {VQXS_ALARM_SOURCE_DEVICE, false, VQXS_ALARM_DB_OFF, "Zdarzenia w urzadzeniu"},
        {VQXS_ALARM_SOURCE_DATABASE, false, VQXS_ALARM_DB_DEFERRED, "Alarm zapisu do bazy danych"},
        {VQXS_ALARM_SOURCE_GENERAL, false, VQXS_ALARM_DB_AVAILABLE, "Alarm globalny"},
        {VQXS_ALARM_SOURCE_LOG, false, VQXS_ALARM_DB_UNAVAILABLE, "Przekroczenia w historii"},
        {VQXS_ALARM_SOURCE_VARIABLE, true, VQXS_ALARM_DB_ON, "Testy wyjsc alarmowych"},
    };
    int32_t t = 1700000000;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.table);
        std::string long_user(40, 'u');
        vqxs_alarm_db_event_t e{};
        e.time = ++t;
        e.status = c.status;
        e.kind = c.kind;
        e.test = c.test;
        e.name = "Piec";
        e.source = "T";
        e.description = "T > 25";
        e.user = long_user.c_str();
        e.action_id = 42;
        e.active_number = 11;
        ASSERT_EQ(vqxs_alarm_db_event_write(&cache_.db, &e), 0);
        auto r = rows(VQXDB_TYPE_ALARM, c.table, VQXS_ALARM_DB_EVENT_SIZE);
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(int32_t(vqx::get_le32(r[0].data())), t);
        EXPECT_EQ(r[0][4], c.status);
        EXPECT_EQ(text(r[0], 5, 128), "Piec");
        EXPECT_EQ(text(r[0], 133, 128), "T");
        EXPECT_EQ(text(r[0], 261, 700), "T > 25");
        // The field is 33 bytes wide: of the 40 letters 32 are kept, leaving one byte for the
        // terminator.
        EXPECT_EQ(text(r[0], 961, 33), std::string(32, 'u'));
        EXPECT_EQ(text(r[0], 994, 17), "42");
        EXPECT_EQ(vqx::get_le32(r[0].data() + 1011), 11u);
    }
    vqxs_alarm_db_event_t report{};
    // A report has no event table, so the write must be refused.
    report.kind = VQXS_ALARM_SOURCE_REPORT;
    report.name = "Raport";
    EXPECT_EQ(vqxs_alarm_db_event_write(&cache_.db, &report), VQXS_E_INTERNAL);
}

TEST_F(AlarmDb, TextsAreCutOnWholeCharacters) {
    // 127 bytes of room: 63 two-byte letters fit, the 64th would be cut in two.
    std::string name;
    for (int i = 0; i < 70; ++i)
        name += "ł";
    vqxs_alarm_db_event_t e{};
    e.kind = VQXS_ALARM_SOURCE_GENERAL;
    e.name = name.c_str();
    // Left uninitialised, so the zero expected after the text has to come from the encoder.
    uint8_t rec[VQXS_ALARM_DB_EVENT_SIZE];
    ASSERT_EQ(vqxs_alarm_db_event_encode(&e, rec), 0);
    EXPECT_EQ(strnlen(reinterpret_cast<char *>(rec + 5), 128), 126u);
    EXPECT_EQ(rec[5 + 126], 0);
}

TEST_F(AlarmDb, PeriodsOfAVariableAreReadBack) {
    vqxs_alarm_db_period_t p{};
    p.start = 1700000100;
    p.end = 0;
    p.open = 1;
    p.condition = VQXS_ALARM_COND_GT;
    float threshold = 25.0f;
    // The float starts at the odd offset 1, behind the zero byte, hence memcpy rather than a cast.
    memcpy(p.value + 1, &threshold, 4);
    p.value[0] = 0;
    p.var_name = "T";
    ASSERT_EQ(vqxs_alarm_db_period_write(&cache_.db, &p, aldb_float_info), 0);
    // The table is looked up under the variable's own name.
    auto r = rows(VQXDB_TYPE_ALARM_PERIOD, "T", VQXS_ALARM_DB_PERIOD_SIZE);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(int32_t(vqx::get_le32(r[0].data())), p.start);
    EXPECT_EQ(r[0][8], 1);
    EXPECT_EQ(r[0][9], VQXS_ALARM_COND_GT);
    EXPECT_EQ(text(r[0], 15, 80), "T");
    // Without a variable name there is no table to write to.
    vqxs_alarm_db_period_t none{};
    EXPECT_EQ(vqxs_alarm_db_period_write(&cache_.db, &none, aldb_float_info), VQXS_E_INTERNAL);
}

} // namespace
