#include "alarms/pending.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "config_home.h"
#include "vqx_test.h"

namespace {

vqxs_alarm_pending_entry_t pending_entry(uint16_t output, uint8_t kind, const char *name) {
    vqxs_alarm_pending_entry_t e{};
    e.output = output;
    e.notice.kind = kind;
    e.notice.action_id = 7;
    e.notice.alarm_id = 12;
    e.notice.device_event = -1;
    e.notice.time = 1700000000;
    snprintf(e.notice.action_name, sizeof e.notice.action_name, "%s", name);
    snprintf(e.notice.text, sizeof e.notice.text, "Serwer: Lab\nAlarm: %s", name);
    EXPECT_EQ(vqxs_alarm_notice_set_key(&e.notice, "action", "sms:+48111 +48222"), 0);
    return e;
}

// What a store keeps reaches the file at once: a store loaded from it (the next start) has the
// notices not yet settled, in the order they were queued, with the messages already delivered,
// and gives new notices ids of their own.
TEST(AlarmPending, TheFileHoldsWhatIsNotSettledForTheNextStart) {
    vqx_test::config_home home("vqx_pending_");
    vqxs_alarm_pending_t store;
    ASSERT_EQ(vqxs_alarm_pending_load(&store, home.cfg()), 0);
    auto a = pending_entry(1, VQXS_ALARM_NOTICE_ON, "Goraco");
    auto b = pending_entry(2, VQXS_ALARM_NOTICE_ON, "Zimno");
    auto c = pending_entry(2, VQXS_ALARM_NOTICE_REPORT, "Tygodniowy");
    ASSERT_EQ(vqxs_alarm_pending_add(&store, {&a, &b, &c}), 0);
    EXPECT_EQ(b.notice.pending_id, b.id);
    vqxs_alarm_pending_mark(&store, c.id, 1);
    vqxs_alarm_pending_remove(&store, a.id);
    vqxs_alarm_pending_remove(&store, 999); // unknown: nothing

    vqxs_alarm_pending_t next;
    ASSERT_EQ(vqxs_alarm_pending_load(&next, home.cfg()), 0);
    const std::vector<vqxs_alarm_pending_entry_t> left = vqxs_alarm_pending_list(&next);
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].id, b.id);
    EXPECT_EQ(left[0].output, 2u);
    EXPECT_EQ(left[0].notice.pending_id, b.id);
    EXPECT_STREQ(left[0].notice.action_name, "Zimno");
    EXPECT_EQ(left[0].notice.device_event, -1);
    EXPECT_EQ(left[0].notice.delivered_mask, 0u);
    EXPECT_EQ(left[1].notice.kind, VQXS_ALARM_NOTICE_REPORT);
    EXPECT_EQ(left[1].notice.delivered_mask, 2u);
    EXPECT_STREQ(left[1].notice.text, "Serwer: Lab\nAlarm: Tygodniowy");
    EXPECT_STREQ(vqxs_alarm_notice_key(&left[1].notice, "action"), "sms:+48111 +48222");
    auto d = pending_entry(1, VQXS_ALARM_NOTICE_OFF, "Goraco");
    ASSERT_EQ(vqxs_alarm_pending_add(&next, {&d}), 0);
    EXPECT_GT(d.id, c.id);
    // Settled all: the file holds no notice.
    for (uint32_t id : {b.id, c.id, d.id})
        vqxs_alarm_pending_remove(&next, id);
    EXPECT_TRUE(vqx_test::cache_file_records(home.data(VQXS_ALARM_PENDING_FILE),
                                             VQXS_ALARM_PENDING_RECORD_SIZE)
                    .empty());
}

// A damaged record is dropped, the others kept; a file cut short is dropped whole.
TEST(AlarmPending, ADamagedFileLosesOnlyWhatIsDamaged) {
    vqx_test::config_home home("vqx_pending_");
    struct damage_case {
        const char *name;
        size_t cut;     // bytes taken off the end
        int bad_record; // the record whose kind is spoilt, -1 none
        size_t left;
    };
    const damage_case cases[] = {
        {"a record of an unknown kind", 0, 0, 1},
        {"a file cut inside a record", 100, -1, 0},
    };
    for (const damage_case &dc : cases) {
        SCOPED_TRACE(dc.name);
        const std::string file = home.data(VQXS_ALARM_PENDING_FILE).string();
        std::filesystem::remove(file);
        {
            vqxs_alarm_pending_t store;
            ASSERT_EQ(vqxs_alarm_pending_load(&store, home.cfg()), 0);
            auto a = pending_entry(1, VQXS_ALARM_NOTICE_ON, "Goraco");
            auto b = pending_entry(1, VQXS_ALARM_NOTICE_OFF, "Goraco");
            ASSERT_EQ(vqxs_alarm_pending_add(&store, {&a, &b}), 0);
        }
        std::string bytes = vqx_test::read_file(file);
        ASSERT_EQ(bytes.size(), 2 + 2 * VQXS_ALARM_PENDING_RECORD_SIZE);
        // The kind follows the id and the output.
        if (dc.bad_record >= 0) bytes[2 + dc.bad_record * VQXS_ALARM_PENDING_RECORD_SIZE + 6] = 9;
        bytes.resize(bytes.size() - dc.cut);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
        vqxs_alarm_pending_t next;
        vqxs_alarm_pending_load(&next, home.cfg());
        EXPECT_EQ(vqxs_alarm_pending_list(&next).size(), dc.left);
    }
}

} // namespace
