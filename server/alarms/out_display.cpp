// The display output kinds ("DWK", "ASC105"): the text display of "device_id" shows a message
// while the alarm is on, through the class's call 1003 with {active, text, id}: on an "on"
// notice {1, "<action> - <event>", the active alarm's number}, on the "off" one {0, the same
// number}. A test shows "<action> - Test wyjscia alarmowego" for 30 s (id 0, which no alarm
// has). Orders are idempotent: after a restart the messages of alarms still on are sent again.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "alarms/alarm_out_kind.h"
#include "base/status.h"
#include "common/sys/error.h"
#include "common/sys/time.h"
#include "devices/display_class.h"

namespace {

// How long a test message stays.
constexpr uint64_t kAlarmOutDisplayTestMs = 30000;
// The longest text a message carries (its field holds one more byte).
constexpr size_t kAlarmOutDisplayTextMax = sizeof(display_message_t::text) - 1;

struct alarm_out_display : alarm_out_settings {
    // Worker only: when the test message goes (0: none shown).
    uint64_t test_until = 0;
    std::set<uint32_t> shown; // the alarms whose message the display was given
    bool device_flagged = false;
};

std::unique_ptr<alarm_out_settings> alarm_out_read_display(const cfg_node_t *, const cfg_node_t *,
                                                           std::string *) {
    return std::make_unique<alarm_out_display>();
}

int alarm_out_display_send(vqxs_alarm_out_t *o, bool active, const std::string &text,
                           uint32_t id) {
    display_message_t m{};
    m.active = active ? 1 : 0;
    alarm_out_copy(m.text, sizeof m.text, alarm_out_cut(text, kAlarmOutDisplayTextMax).c_str());
    m.id = id;
    int rc = alarm_out_device_call(o, DISPLAY_CALL_MESSAGE, &m, sizeof m, nullptr, 0);
    auto &s = o->as<alarm_out_display>();
    if (rc == VQXS_E_INTERNAL || rc == SYS_E_INVALID_DEVICE) {
        if (!s.device_flagged)
            vqxs_log(SYS_LOG_ERROR, "alarm output %u <%s>: %s %d", o->id, o->name.c_str(),
                     rc == VQXS_E_INTERNAL ? "no device of id" : "not a display of its type: id",
                     o->device_id);
        s.device_flagged = true;
    } else if (rc != 0) {
        vqxs_log(SYS_LOG_ERROR, "alarm output %u <%s>: message %u not %s (0x%x)", o->id,
                 o->name.c_str(), id, active ? "shown" : "taken away", unsigned(rc));
    }
    return rc;
}

int alarm_out_deliver_display(vqxs_alarm_out_t *o, const vqxs_alarm_notice_t *n, int32_t code) {
    alarm_out_watch watch(code, o->id, o->name.c_str());
    auto &s = o->as<alarm_out_display>();
    std::string text = n->action_name;
    int rc;
    switch (n->kind) {
    case VQXS_ALARM_NOTICE_ON:
        // A device event's text as its class words it for displays, else the alarm's own.
        if (std::string own = alarm_out_event_text(o, n, VQXS_ALARM_TEXT_DISPLAY); !own.empty())
            text = own;
        else if (n->event[0])
            text += std::string(" - ") + n->event;
        rc = alarm_out_display_send(o, true, text, n->alarm_id);
        if (rc == 0) s.shown.insert(n->alarm_id);
        break;
    case VQXS_ALARM_NOTICE_OFF:
        // The end of an alarm this display does not show changes nothing.
        if (s.shown.count(n->alarm_id) == 0) return 0;
        rc = alarm_out_display_send(o, false, "", n->alarm_id);
        if (rc == 0) s.shown.erase(n->alarm_id);
        break;
    default:
        rc = alarm_out_display_send(o, true, text + " - Test wyjscia alarmowego", 0);
        if (rc == 0) s.test_until = sys_tick_ms() + kAlarmOutDisplayTestMs;
        break;
    }
    alarm_out_tell(o, n, rc, text);
    return rc;
}

uint64_t alarm_out_display_due(vqxs_alarm_out_t *o, uint64_t now_ms) {
    auto &s = o->as<alarm_out_display>();
    if (s.test_until == 0) return UINT64_MAX;
    if (now_ms < s.test_until) return s.test_until;
    s.test_until = 0;
    alarm_out_display_send(o, false, "", 0);
    return UINT64_MAX;
}

} // namespace

const alarm_out_kind_t alarm_out_kind_dwk = {"DWK", alarm_out_read_display,
                                             alarm_out_deliver_display, true,
                                             alarm_out_display_due};
const alarm_out_kind_t alarm_out_kind_asc105 = {"ASC105", alarm_out_read_display,
                                                alarm_out_deliver_display, true,
                                                alarm_out_display_due};
