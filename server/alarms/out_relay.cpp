#include "alarms/out_relay.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "alarms/alarm_out_kind.h"
#include "base/status.h"
#include "common/sys/error.h"
#include "common/sys/time.h"
#include "devices/relay_order.h"

namespace {

bool alarm_out_relay_keyword(const std::string &k) {
    if (k == "relay" || k == "buzzer" || k == "dout1" || k == "dout2") return true;
    return k.size() == 3 && k[0] == 'r' && k[1] >= '1' && k[1] <= '6' &&
           (k[2] == 'a' || k[2] == 'b');
}

} // namespace

int vqxs_alarm_relay_action(const char *action, vqxs_alarm_relay_action_t *out) {
    if (!action || !out) return SYS_ERROR_INVALID_PARAMETER;
    std::string a = action;
    size_t colon = a.find(':');
    if (colon == std::string::npos) return SYS_ERROR_INVALID_PARAMETER;
    std::string keyword = a.substr(0, colon), mode = a.substr(colon + 1);
    if (!alarm_out_relay_keyword(keyword)) return SYS_ERROR_INVALID_PARAMETER;
    if (mode != "on" && mode != "off" && mode != "on:c") return SYS_ERROR_INVALID_PARAMETER;
    out->keyword = keyword;
    out->on_when_alarm = mode != "off";
    return 0;
}

namespace {

constexpr uint64_t kAlarmOutRelayTestMs = 10000;
// A device that did not answer for its own alarm rules is ordered again after this pause,
// doubled at each further miss up to the longest.
constexpr uint64_t kAlarmOutRelayRulesAgainMs = 2000;
constexpr uint64_t kAlarmOutRelayRulesAgainMaxMs = 60000;

// One relay or output the output orders, with the device's postponement (tens of seconds).
struct alarm_out_relay_target {
    std::string keyword;
    uint32_t postpone = 0;
};

struct alarm_out_relay : alarm_out_settings {
    std::vector<alarm_out_relay_target> targets; // one, or a ZT420's buzzer and relay
    std::string keywords;                        // the targets' keywords, for the log and tell
    bool on_when_alarm = true;
    uint32_t pulse_ms = 0; // 0: steady
    // Worker only.
    std::set<uint32_t> alarms_on; // the alarms using the output that are on
    bool wanted = false;          // on (by the alarms or a test)
    bool level = false;           // what was last ordered
    bool ordered = false;         // an order went out (level is known)
    uint64_t next_toggle = 0;     // of a pulsing output, while wanted
    uint64_t test_until = 0;      // 0: no test running
    bool flagged = false;         // a device or class refusal was logged
    bool collision = false;       // general event 12 raised for this output
    uint64_t rules_again = 0;     // when to order again for the rules a device left unanswered
    uint64_t rules_pause = 0;     // the pause before that order (0: none missed)
    uint32_t last_alarm = 0;      // the alarm of the last order
};

std::unique_ptr<alarm_out_settings> alarm_out_read_relay(const cfg_node_t *tree,
                                                         const cfg_node_t *node,
                                                         std::string *error) {
    auto s = std::make_unique<alarm_out_relay>();
    std::string type = alarm_out_value(tree, node, "type");
    if (type == "ZT821") {
        long output = cfg_get_int(tree, node, "output", 0);
        if (output < 1 || output > 8)
            *error = "\"output\" is not a relay 1 to 8";
        else
            s->targets.push_back({std::to_string(output)});
    } else if (type == "ZT681") {
        s->targets.push_back({"relay"});
    } else if (type == "ZT420") {
        // Its buzzer and relay, each switched on when its key is 1 (the default).
        for (const char *keyword : {"buzzer", "relay"}) {
            if (cfg_get_int(tree, node, keyword, 1) <= 0) continue;
            long postpone = cfg_get_int(tree, node, (std::string(keyword) + "_postpone").c_str(), 0);
            s->targets.push_back({keyword, uint32_t(std::clamp(postpone, 0L, 255L))});
        }
        if (s->targets.empty()) *error = "switches neither its buzzer nor its relay";
    } else {
        vqxs_alarm_relay_action_t a;
        const char *action = alarm_out_value(tree, node, "action");
        if (vqxs_alarm_relay_action(action, &a) != 0) {
            *error = std::string("action \"") + action + "\" is no relay action";
        } else {
            s->targets.push_back({a.keyword});
            s->on_when_alarm = a.on_when_alarm;
        }
    }
    for (const auto &t : s->targets)
        s->keywords += (s->keywords.empty() ? "" : ",") + t.keyword;
    if (cfg_get_int(tree, node, "pulse_mode", 0) > 0) {
        long interval = cfg_get_int(tree, node, "pulse_interval", 1);
        interval = interval < 1 ? 1 : interval > 120 ? 120 : interval;
        s->pulse_ms = uint32_t(interval) * 1000;
    }
    return s;
}

// Raises general event 12 for the output's device while the device's own alarm rules drive
// what the output switches too, and clears it once they no longer do.
void alarm_out_relay_collision(vqxs_alarm_out_t *o, bool collision) {
    auto &s = o->as<alarm_out_relay>();
    const vqxs_alarm_out_hooks_t &h = o->pool->hooks;
    if (collision != s.collision && h.general_event) {
        if (collision)
            vqxs_log(SYS_LOG_WARNING,
                     "alarm output %u <%s>: %s %s of device %d is also driven by the "
                     "device's own alarm rules",
                     o->id, o->name.c_str(), o->type.c_str(), s.keywords.c_str(), o->device_id);
        h.general_event(h.user, VQXS_ALARM_OUT_GENERAL_COLLISION, uint32_t(o->device_id),
                        collision ? 1 : 0);
    }
    s.collision = collision;
}

// Orders the output's level to each of its targets; its status (the first failure). The
// class's word on its own alarm rules counts whenever it read them, also for an order it
// refused (the collision is the configuration's, whether or not the output could switch).
int alarm_out_relay_order(vqxs_alarm_out_t *o, bool on, uint32_t alarm_id) {
    auto &s = o->as<alarm_out_relay>();
    int first = 0;
    bool collision = false, rules_read = false, rules_missed = false;
    s.last_alarm = alarm_id;
    for (const auto &t : s.targets) {
        vqxs_relay_order_t order{};
        alarm_out_copy(order.keyword, sizeof order.keyword, t.keyword.c_str());
        order.on = on ? 1 : 0;
        order.pulse_interval = s.pulse_ms / 1000;
        order.postpone = t.postpone;
        order.alarm_id = alarm_id;
        int rc = alarm_out_device_call(o, VQXS_RELAY_ORDER, &order, sizeof order, nullptr, 0);
        if (order.rules_read != 0) {
            rules_read = true;
            collision = collision || order.own_rules != 0;
        }
        if (order.rules_missed != 0) rules_missed = true;
        if (rc == 0) continue;
        bool quiet =
            rc == VQXS_E_INTERNAL || rc == SYS_E_INVALID_DEVICE || rc == VQXS_E_NOT_SUPPORTED;
        if (!quiet || !s.flagged)
            vqxs_log(SYS_LOG_ERROR,
                     "alarm output %u <%s>: %s %s of device %d not switched (0x%x)%s", o->id,
                     o->name.c_str(), o->type.c_str(), t.keyword.c_str(), o->device_id,
                     unsigned(rc), quiet ? "; said once" : "");
        if (quiet) s.flagged = true;
        if (first == 0) first = rc;
    }
    if (rules_read) alarm_out_relay_collision(o, collision);
    // A missed answer must not leave general event 12 as it was: ask again, less often while
    // the device stays silent.
    if (rules_missed) {
        s.rules_pause = s.rules_pause == 0
                            ? kAlarmOutRelayRulesAgainMs
                            : std::min(2 * s.rules_pause, kAlarmOutRelayRulesAgainMaxMs);
        s.rules_again = sys_tick_ms() + s.rules_pause;
    } else {
        s.rules_pause = 0;
        s.rules_again = 0;
    }
    if (first != 0) return first;
    s.level = on;
    s.ordered = true;
    return 0;
}

// Makes the output follow what is wanted now; its status (0 when nothing had to change).
int alarm_out_relay_apply(vqxs_alarm_out_t *o, uint32_t alarm_id) {
    auto &s = o->as<alarm_out_relay>();
    bool wanted = s.test_until != 0 || !s.alarms_on.empty();
    bool level = wanted == s.on_when_alarm;
    if (wanted != s.wanted) s.next_toggle = wanted && s.pulse_ms ? sys_tick_ms() + s.pulse_ms : 0;
    s.wanted = wanted;
    if (s.ordered && s.level == level) return 0;
    return alarm_out_relay_order(o, level, alarm_id);
}

int alarm_out_deliver_relay(vqxs_alarm_out_t *o, const vqxs_alarm_notice_t *n, int32_t code) {
    if (!o->error.empty()) {
        vqxs_log(SYS_LOG_ERROR, "alarm output %u <%s>: %s", o->id, o->name.c_str(),
                 o->error.c_str());
        alarm_out_tell(o, n, VQXS_ALARM_OUT_CONFIG_ERROR, "");
        return VQXS_ALARM_OUT_CONFIG_ERROR;
    }
    alarm_out_watch watch(code, o->id, o->name.c_str());
    auto &s = o->as<alarm_out_relay>();
    if (n->kind == VQXS_ALARM_NOTICE_ON) {
        s.alarms_on.insert(n->alarm_id);
    } else if (n->kind == VQXS_ALARM_NOTICE_OFF) {
        // The end of an alarm that does not drive this output changes nothing.
        if (s.alarms_on.erase(n->alarm_id) == 0) return 0;
    } else {
        s.test_until = sys_tick_ms() + kAlarmOutRelayTestMs;
    }
    int rc = alarm_out_relay_apply(o, n->alarm_id);
    alarm_out_tell(o, n, rc, s.keywords);
    return rc;
}

uint64_t alarm_out_relay_due(vqxs_alarm_out_t *o, uint64_t now_ms) {
    auto &s = o->as<alarm_out_relay>();
    if (!o->error.empty()) return UINT64_MAX;
    if (s.test_until != 0 && now_ms >= s.test_until) {
        s.test_until = 0;
        alarm_out_relay_apply(o, 0);
    }
    if (s.wanted && s.pulse_ms && s.next_toggle != 0 && now_ms >= s.next_toggle) {
        alarm_out_relay_order(o, !s.level, 0);
        s.next_toggle = now_ms + s.pulse_ms;
    }
    if (s.rules_again != 0 && now_ms >= s.rules_again) {
        // The same level again: the order is idempotent, and its rules are asked for anew.
        s.rules_again = 0;
        alarm_out_relay_order(o, s.ordered ? s.level : s.wanted == s.on_when_alarm, s.last_alarm);
    }
    uint64_t next = UINT64_MAX;
    if (s.rules_again != 0) next = s.rules_again;
    if (s.test_until != 0) next = std::min(next, s.test_until);
    if (s.wanted && s.pulse_ms && s.next_toggle != 0) next = std::min(next, s.next_toggle);
    return next;
}

} // namespace

const alarm_out_kind_t alarm_out_kind_zt821 = {"ZT821", alarm_out_read_relay,
                                               alarm_out_deliver_relay, true, alarm_out_relay_due};
const alarm_out_kind_t alarm_out_kind_zt432 = {"ZT432", alarm_out_read_relay,
                                               alarm_out_deliver_relay, true, alarm_out_relay_due};
const alarm_out_kind_t alarm_out_kind_zt416 = {"ZT416", alarm_out_read_relay,
                                               alarm_out_deliver_relay, true, alarm_out_relay_due};
const alarm_out_kind_t alarm_out_kind_zt420 = {"ZT420", alarm_out_read_relay,
                                               alarm_out_deliver_relay, true, alarm_out_relay_due};
const alarm_out_kind_t alarm_out_kind_zt424dout = {
    "ZT424DOUT", alarm_out_read_relay, alarm_out_deliver_relay, true, alarm_out_relay_due,
    "ZT424"};
const alarm_out_kind_t alarm_out_kind_zt438dout = {
    "ZT438DOUT", alarm_out_read_relay, alarm_out_deliver_relay, true, alarm_out_relay_due,
    "ZT438"};
const alarm_out_kind_t alarm_out_kind_zt681 = {"ZT681", alarm_out_read_relay,
                                               alarm_out_deliver_relay, true, alarm_out_relay_due};
