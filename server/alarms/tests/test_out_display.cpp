/*
 * Checks what a display output tells its device over the life of an alarm: message shown, taken
 * away, timed out or refused. A test opens a configuration, posts notices, lets step() carry them
 * out and then compares the recorded device calls. Timed cases move the fake clock, so no test
 * waits for real seconds.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "alarm_out_fixture.h"
#include "common/sys/error.h"
#include "devices/display_class.h"

namespace {

using namespace alarm_out_test;

// Display outputs on a fake device: the messages the class was given.
class AlarmOutDisplay : public AlarmOut {
  protected:
    struct message {
        std::string type;
        int active;
        std::string text;
        uint32_t id;
        // Lets whole vectors be compared in the tests; a field added to the struct joins the
        // comparison by itself.
        bool operator==(const message &) const = default;
    };
    // Picks the message calls made to device 8. Reading also takes them out of the record, so a
    // result holds only what came since the last read.
    std::vector<message> messages() {
        return device_calls<display_message_t, message>(
            8, uint32_t(DISPLAY_CALL_MESSAGE),
            [](const alarm_out_sink::device_call_row &c, const display_message_t &m) {
                return message{c.type, m.active, m.text, m.id};
            });
    }
};

TEST_F(AlarmOutDisplay, TheMessageStaysWhileTheAlarmIsOnAndATestFor30Seconds) {
    open("/alarm/out/6\ntype DWK\nid 6\nname tablica\ndevice_id 8\n"
         "/alarm/out/7\ntype ASC105\nid 7\ndevice_id 8\n");
    auto on = alarm_out_notice(VQXS_ALARM_NOTICE_ON, 11, 21);
    snprintf(on.event, sizeof on.event, "T > 25");
    ASSERT_EQ(vqxs_alarm_out_notify(pool_, 6, &on), 0);
    step();
    auto off = alarm_out_notice(VQXS_ALARM_NOTICE_OFF, 11, 21);
    ASSERT_EQ(vqxs_alarm_out_notify(pool_, 6, &off), 0);
    step();
    // The text joins the notice's own name with its event. The end of the alarm sends an empty
    // text under the same id, 21.
    EXPECT_EQ(messages(), (std::vector<message>{{"DWK", 1, "T za wysoka - T > 25", 21},
                                                {"DWK", 0, "", 21}}));

    auto test = alarm_out_notice(VQXS_ALARM_NOTICE_TEST, 11, 0);
    ASSERT_EQ(vqxs_alarm_out_notify(pool_, 7, &test), 0);
    // step() returns the milliseconds until there is work again: 30000 for a test message,
    // UINT32_MAX when nothing is due.
    EXPECT_EQ(step(), 30000u);
    // One millisecond short of the 30000, so the record must still hold the showing alone.
    sys_fake_clock_advance(29999);
    step();
    EXPECT_EQ(messages(),
              (std::vector<message>{{"ASC105", 1, "T za wysoka - Test wyjscia alarmowego", 0}}));
    sys_fake_clock_advance(1);
    EXPECT_EQ(step(), UINT32_MAX);
    EXPECT_EQ(messages(), (std::vector<message>{{"ASC105", 0, "", 0}}));

    // After a restart the message of an alarm still on is shown again.
    on.last_sent = on.time - 60;
    ASSERT_EQ(vqxs_alarm_out_notify(pool_, 6, &on), 0);
    step();
    EXPECT_EQ(messages(), (std::vector<message>{{"DWK", 1, "T za wysoka - T > 25", 21}}));
}

// A device event's alarm shows the text its class words for displays (kind 13).
TEST_F(AlarmOutDisplay, ADeviceEventShowsItsClasssText) {
    sink_.event_texts[VQXS_ALARM_TEXT_DISPLAY] = "Piec - zanik komunikacji";
    open("/alarm/out/6\ntype DWK\nid 6\nname tablica\ndevice_id 8\n");
    auto on = alarm_out_device_notice(VQXS_ALARM_NOTICE_ON, 11, 21);
    snprintf(on.event, sizeof on.event, "Piec");
    ASSERT_EQ(vqxs_alarm_out_notify(pool_, 6, &on), 0);
    step();
    // The sink's text is shown whole, not joined from name and event as for the other alarms.
    EXPECT_EQ(messages(), (std::vector<message>{{"DWK", 1, "Piec - zanik komunikacji", 21}}));
}

TEST_F(AlarmOutDisplay, TheClassAnswerIsTheResult) {
    open("/alarm/out/6\ntype DWK\nid 6\ndevice_id 8\n");
    sink_.answer = [](const alarm_out_sink::device_call_row &, void *, void *) {
        return int(SYS_E_INVALID_DEVICE);
    };
    auto on = alarm_out_notice(VQXS_ALARM_NOTICE_ON, 11, 21);
    std::string longest(300, 'x');
    snprintf(on.event, sizeof on.event, "%s", longest.c_str());
    ASSERT_EQ(vqxs_alarm_out_notify(pool_, 6, &on), 0);
    step();
    auto got = messages();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].text.size(), 258u); // cut to the record's field
    // The error the class returned is passed on unchanged as the status of the notification.
    EXPECT_EQ(sink_.statuses(), std::vector<int>{SYS_E_INVALID_DEVICE});
}

TEST_F(AlarmOutDisplay, APostponedOrSilentlyEndedAlarmTakesItsMessageAway) {
    open("/alarm/out/6\ntype DWK\nid 6\ndevice_id 8\n/alarm/out/7\ntype DWK\nid 7\ndevice_id 8\n");
    auto on = alarm_out_notice(VQXS_ALARM_NOTICE_ON, 11, 21);
    ASSERT_EQ(vqxs_alarm_out_notify(pool_, 6, &on), 0);
    step();
    EXPECT_EQ(messages().size(), 1u);
    // Every output is told; only the one showing the alarm's message has something to do.
    ASSERT_EQ(vqxs_alarm_out_stop(pool_, 0, 11, 21), 0);
    step();
    EXPECT_EQ(messages(), (std::vector<message>{{"DWK", 0, "", 21}}));
    // The first stop already took the message away, so a repeated one must not call the device
    // again.
    ASSERT_EQ(vqxs_alarm_out_stop(pool_, 0, 11, 21), 0);
    step();
    EXPECT_TRUE(messages().empty());
}

} // namespace
