/*
 * Watches the configured alarm actions and turns changes of their conditions into active alarms,
 * database records, output notices and saved state. Producers only append to queues;
 * vqxs_alarm_manager_round empties them, evaluates the running actions under the locks of the
 * manager and the active list, and gathers the effects in an mgr_dispatch_t. Those are carried out
 * after both locks are released, so slow writes and sends do not hold up the lists. Locks nest in
 * the order manager, active list, queue_mutex. Rounds need a successful open, and close stores the
 * state which the next open restores.
 */
#include "alarms/alarm_manager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <strings.h>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "alarms/active.h"
#include "alarms/alarm_config.h"
#include "alarms/alarm_db.h"
#include "alarms/alarm_out.h"
#include "alarms/alarm_out_kind.h"
#include "alarms/pending.h"
#include "alarms/report.h"
#include "alarms/sheet.h"
#include "base/config.h"
#include "common/sys/error.h"
#include "devices/device.h"
#include "devices/device_manager.h"
#include "base/status.h"
#include "base/watchdog.h"
#include "common/cfg.h"
#include "common/log.h"
#include "common/sync_thread.h"
#include "common/sys/time.h"

namespace {

#define MGR_EVENT_ON VQXS_ALARM_DB_ON
#define MGR_EVENT_OFF VQXS_ALARM_DB_OFF
#define MGR_EVENT_DEFERRAL VQXS_ALARM_DB_DEFERRED

// The database check runs once a minute.
#define MGR_DB_CHECK_SEC 60

// Reports have no alarm type of their own and share the default with the general actions, so a
// report's notice carries VQXS_ALARM_TYPE_GENERAL.
uint8_t mgr_type_of_kind(uint8_t kind) {
    switch (kind) {
    case VQXS_ALARM_SOURCE_DEVICE: return VQXS_ALARM_TYPE_DEVICE;
    case VQXS_ALARM_SOURCE_VARIABLE: return VQXS_ALARM_TYPE_VARIABLE;
    case VQXS_ALARM_SOURCE_LOG: return VQXS_ALARM_TYPE_LOG;
    case VQXS_ALARM_SOURCE_DATABASE: return VQXS_ALARM_TYPE_DATABASE;
    default: return VQXS_ALARM_TYPE_GENERAL;
    }
}

// Text beyond size - 1 bytes is cut and the result is still terminated. A null source gives an
// empty string, so callers can hand on optional texts as they are.
void mgr_copy(char *dst, size_t size, const char *src) {
    snprintf(dst, size, "%s", src != nullptr ? src : "");
}

// An unknown condition code, such as the 0 given for an unreadable keyword, never holds. A NaN
// value fails all four comparisons, so it opens no alarm either.
bool mgr_condition(uint8_t condition, double v, double threshold) {
    switch (condition) {
    case VQXS_ALARM_COND_LT: return v < threshold;
    case VQXS_ALARM_COND_LE: return v <= threshold;
    case VQXS_ALARM_COND_GE: return v >= threshold;
    case VQXS_ALARM_COND_GT: return v > threshold;
    default: return false;
    }
}

// The end of a variable alarm: the condition no longer holds and the value came back by the
// hysteresis (< and <=: at or above threshold + h; > and >=: at or below threshold - h).
bool mgr_condition_ended(uint8_t condition, double v, double threshold, double h) {
    // With > 30 and a hysteresis of 2, an alarm opened at 30.5 stays on at 29, as 29 <= 28 is
    // false, and ends at 28. With < 5 and a hysteresis of 1 it stays on at 5.5 and ends at 6. With
    // a hysteresis of 0 it ends as soon as the condition fails.
    if (mgr_condition(condition, v, threshold)) return false;
    if (condition == VQXS_ALARM_COND_LT || condition == VQXS_ALARM_COND_LE)
        return v >= threshold + h;
    return v <= threshold - h;
}

struct mgr_device_event_t {
    uint32_t device;
    int32_t event;
    uint32_t param;
    int32_t state;
};

// Identity of a general event. All four fields take part in the order, so the same event code with
// another parameter is a separate event and gets a separate alarm.
struct mgr_general_key_t {
    int32_t event;
    uint16_t device;
    uint32_t a;
    uint32_t b;
    bool operator<(const mgr_general_key_t &o) const {
        return std::tie(event, device, a, b) < std::tie(o.event, o.device, o.a, o.b);
    }
};

// A nonzero state switches the key on and 0 switches it off. reset_all counts only together with
// state 0 and then clears the event code whatever its device and parameters are.
struct mgr_general_event_t {
    mgr_general_key_t key;
    int32_t state;
    int32_t reset_all;
};

// One logged value of a watched name. Values are queued singly instead of keeping the latest, so a
// short peak between two rounds still opens its alarm.
struct mgr_log_value_t {
    std::string name;
    double value;
    int32_t time;
};

// An operator's act on one alarm: an end when termination is true, else a postponement. The texts
// are owned copies because the round reads them after the caller has returned.
struct mgr_note_t {
    std::string name;
    uint8_t alarm_type;
    uint32_t alarm_id;
    std::string text;
    std::string user;
    bool termination;
};

// Delivery bookkeeping of an action, for the state files.
struct mgr_sent_t {
    // Time of the last successful delivery, 0 while there was none since the alarm opened. It goes
    // into the state files as last_note, where open uses it to decide whether a notification is
    // resumed.
    uint32_t last = 0;
    uint32_t count = 0;
};

// What the round does after the locks are released.
struct mgr_dispatch_t {
    // One message for one output. An action with three outputs gives three of them, each with the
    // parameters of its own output reference.
    struct notice {
        uint16_t output;
        vqxs_alarm_notice_t body;
    };
    // Ends the repeats of one alarm of one action at the outputs, for the cases where no OFF
    // notice is sent.
    struct stop {
        uint32_t action;
        uint32_t alarm;
    };
    // Table name and bytes are owned copies: by the time they are written the locks are released
    // and the action they came from may have been replaced.
    struct record {
        int type;
        std::string table;
        std::vector<uint8_t> bytes;
    };
    // A deque: a notice is large (its per-alarm keys), and a round of many alarms must not
    // move the ones already queued each time the container grows.
    std::deque<notice> notices;
    std::vector<stop> stops;
    std::vector<record> records;
    std::vector<mgr_general_event_t> own_events; // general events the round raised itself
    // Periodical reports to send: what the round read under the locks; the text is made at
    // dispatch (the warnings are read with no lock held).
    struct report {
        uint32_t action_id;
        std::string name;
        uint8_t left_out;
        int32_t sheet_id;
        uint32_t time;
        std::string user;
        std::vector<std::string> alarms;
        std::vector<std::pair<uint16_t, std::vector<std::pair<std::string, std::string>>>> refs;
    };
    std::vector<report> reports;
    // Publishing needs the manager's lock again, so the evaluation only sets this flag and
    // mgr_dispatch does the work once, however many alarms changed.
    bool publish = false;
    bool save_states = false;
};

} // namespace

namespace vqxs {

class alarm_manager_thread;

// The run-time side of the manager. It is made by set_engine or open and survives close, so events
// queued while the manager is closed are still there for the next open. A non-null config is the
// mark of an open manager.
struct alarm_manager_run {
    vqxs_alarm_engine_t engine{};
    std::string site_alias;
    vqxs::config *config = nullptr;
    vqxs::device_manager *devices = nullptr;
    vqxs_alarm_out_pool_t *pool = nullptr;
    std::unique_ptr<alarm_manager_thread> thread;
    uint32_t opened = 0; // wall seconds of the last open

    // Queues (queue_mutex, taken alone).
    std::mutex queue_mutex;
    // Producers append under queue_mutex and the round swaps the whole vectors out, so the mutex
    // is not held while actions are evaluated.
    std::vector<mgr_device_event_t> device_queue;
    std::vector<mgr_general_event_t> general_queue;
    std::vector<mgr_log_value_t> log_queue;
    std::vector<std::string> end_queue; // variables whose threshold state ends
    std::vector<mgr_note_t> note_queue;
    std::set<std::string> log_names; // watched by logger actions
    // By action id: reset when an alarm opens, advanced by mgr_out_sent and copied into the state
    // by mgr_save_runtime.
    std::map<uint32_t, mgr_sent_t> sent;
    // The notices handed to the outputs and not yet settled, kept beside the state files.
    vqxs_alarm_pending_t pending;

    // Under the manager's lock.
    std::map<std::tuple<uint32_t, int32_t, uint32_t>, bool> device_events; // on ones
    std::set<mgr_general_key_t> general_events;                            // on ones
    // Lets one general action hold several alarms at once and end each of them when its own event
    // goes off.
    std::map<uint32_t, std::map<mgr_general_key_t, uint32_t>> general_alarms; // action -> alarms
    std::set<uint32_t> var_errors; // actions whose variable is missing
};

// The evaluation thread: one round per step.
class alarm_manager_thread : public vqx::sync_thread {
  public:
    explicit alarm_manager_thread(alarm_manager *m) : m_(m) {}
    // The thread must stop here, while this class's overrides still exist; in the base destructor
    // a running step would meet a partly destroyed object.
    ~alarm_manager_thread() override { stop(); }

  protected:
    bool init() override {
        // The watchdog is asked for again at each use and may be absent; the thread then runs
        // without being registered.
        if (vqxs::watchdog *wd = vqxs_watchdog_engine())
            vqxs_watchdog_add_thread(wd, "alarm manager");
        return true;
    }
    uint64_t step(int64_t) override {
        if (vqxs::watchdog *wd = vqxs_watchdog_engine()) vqxs_watchdog_update_thread(wd, 0);
        vqxs_alarm_manager_round(m_);
        // fast_cycle is read after every round and shortens the value returned from 500 to 100.
        return m_->run->engine.fast_cycle ? 100 : 500;
    }
    void done() override {
        if (vqxs::watchdog *wd = vqxs_watchdog_engine()) vqxs_watchdog_remove_thread(wd);
    }

  private:
    alarm_manager *m_;
};

} // namespace vqxs

namespace {

using vqxs::alarm_manager;
using vqxs::alarm_manager_run;

// ---- the round's parts (manager lock held, active list locked by the caller) ------------------

struct mgr_round_t {
    // What the parts of one round share. now is wall time, for records and files; tick is
    // monotonic, for delays, so a changed clock neither stretches nor cuts a delay. Both are read
    // once, so all actions of a round are judged at the same moment.
    alarm_manager *m;
    alarm_manager_run *r;
    vqxs_alarm_active_list_t *list;
    uint32_t now;  // seconds since 1970
    uint64_t tick; // monotonic seconds
    mgr_dispatch_t *out;
};

void mgr_push_record(mgr_round_t &rd, int type, const char *table, const uint8_t *bytes,
                     size_t size) {
    mgr_dispatch_t::record r;
    r.type = type;
    r.table = table;
    r.bytes.assign(bytes, bytes + size);
    rd.out->records.push_back(std::move(r));
}

// An event record of the action (type 8) in its kind's table, or the tests' table.
void mgr_event_record(mgr_round_t &rd, const vqxs_alarm_action_t &a, uint8_t status,
                      const vqxs_alarm_active_t *alarm, bool test, const char *user,
                      const char *text) {
    // alarm may be null, as for an output test: source and description stay empty and the number
    // stays 0. A given text takes the place of the description made from the alarm.
    char source[128] = "";
    char description[256] = "";
    vqxs_alarm_db_event_t ev{};
    ev.time = static_cast<int32_t>(rd.now);
    ev.status = status;
    ev.kind = a.kind;
    ev.test = test;
    ev.name = a.name;
    if (alarm != nullptr) {
        vqxs_alarm_active_source_text(alarm, source, sizeof source);
        vqxs_alarm_active_text(alarm, description, sizeof description);
        ev.active_number = alarm->id;
    }
    ev.source = source;
    ev.description = text != nullptr ? text : description;
    ev.user = user;
    ev.action_id = a.id;
    uint8_t rec[VQXS_ALARM_DB_EVENT_SIZE];
    // A report outside a test has no table, so the encoder refuses it and no record is queued.
    if (vqxs_alarm_db_event_encode(&ev, rec) != 0) return;
    const char *table = test ? VQXS_ALARM_DB_TEST_TABLE : vqxs_alarm_db_table(a.kind);
    if (table != nullptr) mgr_push_record(rd, 8, table, rec, sizeof rec);
}

// An alarm period of a variable action (type 15) in the variable's table of periods.
void mgr_period_record(mgr_round_t &rd, const vqxs_alarm_action_t &a, int32_t start,
                       int32_t end) {
    vqxs_alarm_db_period_t p{};
    p.start = start;
    p.end = end;
    // An end of 0 marks the period as open. An alarm of a variable action with write_db therefore
    // gives two records: its begin with end 0 when it opens, and the same begin with the real end
    // when it is over.
    p.open = end == 0 ? 1 : 0;
    p.condition = a.condition;
    float f = static_cast<float>(a.threshold);
    // The threshold is stored as a float in the first four of the five value bytes; the fifth
    // stays 0 from p{}.
    memcpy(p.value, &f, sizeof f);
    p.var_name = a.var_name;
    uint8_t rec[VQXS_ALARM_DB_PERIOD_SIZE];
    if (vqxs_alarm_db_period_encode(&p, rec) == 0)
        mgr_push_record(rd, 15, a.var_name, rec, sizeof rec);
}

// One notice to every output of the action.
void mgr_notify(mgr_round_t &rd, const vqxs_alarm_action_t &a, uint8_t kind,
                const vqxs_alarm_active_t *alarm, const char *user, uint32_t last_sent) {
    if (a.outputs.empty()) return;
    for (const vqxs_alarm_out_ref_t &ref : a.outputs) {
        mgr_dispatch_t::notice n;
        n.output = ref.cfg_id;
        memset(&n.body, 0, sizeof n.body);
        vqxs_alarm_notice_t &b = n.body;
        b.kind = kind;
        // An output test passes no alarm, so the type is taken from the action's kind and the
        // alarm id is 0.
        b.alarm_type = alarm != nullptr ? alarm->type : mgr_type_of_kind(a.kind);
        b.action_id = a.id;
        b.alarm_id = alarm != nullptr ? alarm->id : 0;
        b.time = static_cast<int32_t>(rd.now);
        // The callers here pass 0, a notification that starts afresh. Resumed notifications are
        // built in open, with the saved delivery time.
        b.last_sent = static_cast<int32_t>(last_sent);
        if (alarm != nullptr && alarm->type == VQXS_ALARM_TYPE_DEVICE) {
            b.device_id = alarm->device;
            b.device_event = alarm->event;
            b.device_param = int32_t(alarm->parameter);
            b.device_state = kind == VQXS_ALARM_NOTICE_OFF ? 0 : 1;
        }
        mgr_copy(b.action_name, sizeof b.action_name, a.name);
        mgr_copy(b.user, sizeof b.user, user);
        char event[256] = "";
        if (alarm != nullptr) vqxs_alarm_active_text(alarm, event, sizeof event);
        mgr_copy(b.event, sizeof b.event, event);
        const char *what = kind == VQXS_ALARM_NOTICE_OFF    ? "Koniec alarmu"
                           : kind == VQXS_ALARM_NOTICE_TEST ? "Test wyjscia alarmowego"
                                                            : "Alarm";
        snprintf(b.text, sizeof b.text, "Serwer: %s\nAlarm: %s\nZdarzenie: %s\n%s",
                 rd.r->site_alias.c_str(), a.name, alarm != nullptr ? event : "-", what);
        // The parameters belong to the output reference and not to the action, so the notice is
        // built anew for each output instead of being shared.
        for (const auto &[key, value] : ref.params)
            vqxs_alarm_notice_set_key(&b, key.c_str(), value.c_str());
        rd.out->notices.push_back(std::move(n));
    }
}

// Opens the action's alarm: a new active entry in state 1, its record, its notice.
void mgr_turn_on(mgr_round_t &rd, vqxs_alarm_action_t &a, vqxs_alarm_active_t entry) {
    // The entry comes by value with its type, source and condition filled in by the caller; state,
    // times, name and number are completed here.
    entry.state = VQXS_ALARM_STATE_ACTIVE;
    entry.begin = static_cast<int32_t>(rd.now);
    entry.end = 0;
    // Variable, device and general alarms may be ended by hand.
    entry.active = entry.type == VQXS_ALARM_TYPE_VARIABLE || entry.type == VQXS_ALARM_TYPE_DEVICE ||
                           entry.type == VQXS_ALARM_TYPE_GENERAL
                       ? 1
                       : 0;
    mgr_copy(entry.name, sizeof entry.name, a.name);
    uint32_t number = 0;
    // If the list does not take the entry, the action is left untouched and stays off, so a later
    // evaluation tries again while the condition holds.
    if (vqxs_alarm_active_add(rd.list, &entry, &number) != 0) return;
    entry.id = number;
    a.on = 1;
    a.pending_tick = 0;
    a.active_number = number;
    {
        std::lock_guard<std::mutex> g(rd.r->queue_mutex);
        // Delivery counting starts anew with each alarm. Otherwise the last_note of an earlier
        // alarm would make open treat this one as already notified.
        rd.r->sent[a.id] = mgr_sent_t{};
    }
    mgr_event_record(rd, a, MGR_EVENT_ON, &entry, false, nullptr, nullptr);
    if (entry.type == VQXS_ALARM_TYPE_VARIABLE && a.write_db) mgr_period_record(rd, a, entry.begin, 0);
    // Without state_on the alarm is listed, recorded and published, but the outputs get no notice
    // of its beginning.
    if (a.state_on) mgr_notify(rd, a, VQXS_ALARM_NOTICE_ON, &entry, nullptr, 0);
    rd.out->publish = true;
    rd.out->save_states = true;
    vqxs_log(SYS_LOG_NOTICE, "alarm %u <%s> on", number, a.name);
}

// Ends the alarm of number for the action (the action's own or one of a general action's).
void mgr_end_alarm(mgr_round_t &rd, vqxs_alarm_action_t &a, uint32_t number, bool notice) {
    vqxs_alarm_active_t *entry = vqxs_alarm_active_find(rd.list, number);
    vqxs_alarm_active_t copy{};
    if (entry != nullptr) copy = *entry;
    bool ended = vqxs_alarm_active_condition_end(rd.list, number, static_cast<int32_t>(rd.now));
    if (entry != nullptr) copy = *entry;
    // The end is recorded only when the list reports that this call ended the alarm. The copy is
    // refreshed after the call because the period record needs copy.end.
    if (ended) {
        mgr_event_record(rd, a, MGR_EVENT_OFF, &copy, false, nullptr, nullptr);
        if (copy.type == VQXS_ALARM_TYPE_VARIABLE && a.write_db)
            mgr_period_record(rd, a, copy.begin, copy.end);
    }
    // Exactly one of the two goes out: the OFF notice, or a stop. Without the stop, an alarm that
    // ends silently would go on being repeated by the outputs.
    if (ended && notice && a.state_off) {
        mgr_notify(rd, a, VQXS_ALARM_NOTICE_OFF, &copy, nullptr, 0);
    } else {
        rd.out->stops.push_back({a.id, number});
    }
    rd.out->save_states = true;
    vqxs_log(SYS_LOG_NOTICE, "alarm %u <%s> off", number, a.name);
}

void mgr_turn_off(mgr_round_t &rd, vqxs_alarm_action_t &a, bool notice) {
    // For actions that hold one alarm. General actions call mgr_end_alarm for each of theirs
    // instead, because active_number names just one of them.
    if (a.active_number != 0) mgr_end_alarm(rd, a, a.active_number, notice);
    a.on = 0;
    a.pending_tick = 0;
    a.active_number = 0;
    rd.out->publish = true;
    rd.out->save_states = true;
}

// The condition of a device or variable action with its delay.
void mgr_apply_condition(mgr_round_t &rd, vqxs_alarm_action_t &a, bool holds, bool ended,
                         const vqxs_alarm_active_t &entry) {
    // The condition must hold without a break for the whole delay. With a delay of 10, a condition
    // first seen at tick 100 opens the alarm in the first round at tick 110 or later; one round at
    // tick 105 where it fails sets pending_tick back to 0, and the wait starts over. A delay of 0
    // or less opens the alarm in the same round.
    if (!a.on) {
        if (!holds) {
            a.pending_tick = 0;
            return;
        }
        if (a.pending_tick == 0) a.pending_tick = rd.tick != 0 ? rd.tick : 1;
        if (rd.tick - a.pending_tick >= static_cast<uint64_t>(std::max(a.delay, 0)))
            mgr_turn_on(rd, a, entry);
        return;
    }
    if (ended) mgr_turn_off(rd, a, true);
}

void mgr_eval_variable(mgr_round_t &rd, vqxs_alarm_action_t &a) {
    double v = 0;
    if (vqxs_alarm_var_read(a.var_name, &v) != 0) {
        // A missing or invalid variable: general event 13 with the action's id; the alarm
        // keeps its state.
        if (rd.r->var_errors.insert(a.id).second) {
            vqxs_log(SYS_LOG_WARNING, "alarm <%s>: variable <%s> missing or not valid", a.name,
                     a.var_name);
            // The set makes this happen once per outage and not in every round. General actions do
            // not see the event yet: mgr_dispatch queues it and the next round evaluates it.
            rd.out->own_events.push_back({{VQXS_ALARM_EVENT_VAR_ERROR, 0, a.id, 0}, 1, 0});
        }
        return;
    }
    // The first good reading withdraws the event under the same key it was raised with, so the
    // general alarms opened for it can end.
    if (!rd.r->var_errors.empty() && rd.r->var_errors.erase(a.id) != 0)
        rd.out->own_events.push_back({{VQXS_ALARM_EVENT_VAR_ERROR, 0, a.id, 0}, 0, 0});
    bool holds = mgr_condition(a.condition, v, a.threshold);
    // pending_tick has to be tested too: an action that was waiting and whose condition now fails
    // must still reach mgr_apply_condition, or its old wait would count towards the next one.
    if (!a.on && !holds && a.pending_tick == 0) return; // the common case: nothing to do
    bool ended = a.on && mgr_condition_ended(a.condition, v, a.threshold, a.hysteresis);
    vqxs_alarm_active_t entry{};
    entry.type = VQXS_ALARM_TYPE_VARIABLE;
    mgr_copy(entry.source, sizeof entry.source, a.var_name);
    entry.condition = a.condition;
    entry.value = a.threshold;
    entry.has_description = a.desc_enable;
    mgr_copy(entry.description, sizeof entry.description, a.description);
    mgr_apply_condition(rd, a, holds, ended, entry);
}

void mgr_eval_device(mgr_round_t &rd, vqxs_alarm_action_t &a) {
    // Device, event and parameter must all match. There is no hysteresis: the alarm ends in the
    // first round after the off event has erased the key. The action's delay applies to the
    // opening only.
    auto it = rd.r->device_events.find(
        {static_cast<uint32_t>(a.dev_id), static_cast<int32_t>(a.dev_alarm_id), a.dev_alarm_param});
    bool holds = it != rd.r->device_events.end();
    vqxs_alarm_active_t entry{};
    entry.type = VQXS_ALARM_TYPE_DEVICE;
    entry.device = static_cast<uint16_t>(a.dev_id);
    entry.event = a.dev_alarm_id;
    entry.parameter = a.dev_alarm_param;
    mgr_apply_condition(rd, a, holds, !holds, entry);
}

void mgr_eval_general(mgr_round_t &rd, vqxs_alarm_action_t &a) {
    // The map entry is created on first use, so a new action starts with no alarms and picks up
    // all events that are on already.
    std::map<mgr_general_key_t, uint32_t> &mine = rd.r->general_alarms[a.id];
    // Ended events first.
    for (auto it = mine.begin(); it != mine.end();) {
        if (rd.r->general_events.count(it->first) != 0) {
            ++it;
            continue;
        }
        mgr_end_alarm(rd, a, it->second, true);
        rd.out->publish = true;
        it = mine.erase(it);
    }
    for (const mgr_general_key_t &key : rd.r->general_events) {
        // The range is tested before the index is used, so an event code outside the table of
        // exceptions counts as not excepted.
        if (key.event >= 0 && key.event < VQXS_ALARM_GENERAL_KINDS &&
            a.general_exceptions[key.event] != 0)
            continue;
        // The event has its alarm already; without this test an event that stays on would open
        // another alarm in every round.
        if (mine.count(key) != 0) continue;
        vqxs_alarm_active_t entry{};
        entry.type = VQXS_ALARM_TYPE_GENERAL;
        entry.event = static_cast<int16_t>(key.event);
        entry.general_a = key.device;
        entry.general_b = key.a;
        entry.general_c = key.b;
        mgr_turn_on(rd, a, entry);
        if (a.active_number != 0) mine[key] = a.active_number;
    }
    // mgr_turn_on sets on and active_number anew for each alarm it opens, so both are put right
    // from the map at the end: on while an alarm is left, and the number of the alarm with the
    // lowest key.
    a.on = mine.empty() ? 0 : 1;
    a.active_number = mine.empty() ? 0 : mine.begin()->second;
}

void mgr_eval_database(mgr_round_t &rd, vqxs_alarm_action_t &a) {
    // Without the table_count hook the database actions stay idle, and an interval of 0 turns off
    // the check of this one.
    if (rd.r->engine.table_count == nullptr || a.db_interval == 0) return;
    // A table is judged over time the engine ran: right after an open it has had no chance to
    // be written yet, and a fresh database would raise every such action at once.
    if (int64_t(rd.now) - int64_t(rd.r->opened) < int64_t(a.db_interval) * 3600) return;
    uint32_t count = 0;
    int32_t to = static_cast<int32_t>(rd.now);
    // The interval is in hours. With db_interval 2 and now 100000, records from 92800 to 100000
    // are counted, and a count of 0 opens the alarm.
    int32_t from = to - static_cast<int32_t>(a.db_interval) * 3600;
    // A failed count says nothing about the table, so the alarm keeps its state until a later
    // check succeeds.
    if (rd.r->engine.table_count(rd.r->engine.ctx, a.db_name, from, to, &count) != 0) return;
    bool holds = count == 0;
    if (holds && !a.on) {
        vqxs_alarm_active_t entry{};
        entry.type = VQXS_ALARM_TYPE_DATABASE;
        mgr_copy(entry.source, sizeof entry.source, a.db_name);
        entry.condition = a.db_interval;
        mgr_turn_on(rd, a, entry);
    } else if (!holds && a.on) {
        mgr_turn_off(rd, a, true);
    }
}

void mgr_eval_log(mgr_round_t &rd, vqxs_alarm_action_t &a, const mgr_log_value_t &v) {
    // Each queued value is judged alone, without delay or hysteresis. With > 5, the values 9 and 3
    // arriving in one round open the alarm and end it again.
    bool holds = mgr_condition(a.condition, v.value, a.threshold);
    if (holds && !a.on) {
        vqxs_alarm_active_t entry{};
        entry.type = VQXS_ALARM_TYPE_LOG;
        mgr_copy(entry.source, sizeof entry.source, a.var_name);
        entry.condition = a.condition;
        entry.value = a.threshold;
        mgr_turn_on(rd, a, entry);
    } else if (!holds && a.on) {
        // The next value that does not meet the condition finishes it, without an "off".
        mgr_turn_off(rd, a, false);
    }
}

// The action left the running set (switched off, made invalid, its group off): its alarm is
// switched off without a notice.
void mgr_switch_off(mgr_round_t &rd, vqxs_alarm_action_t &a) {
    auto end_one = [&](uint32_t number) {
        vqxs_alarm_active_t *e = vqxs_alarm_active_find(rd.list, number);
        // An alarm that is finished already keeps its state and end time; just its repeats are
        // stopped below.
        if (e != nullptr && !vqxs_alarm_active_is_finished(e)) {
            e->state = VQXS_ALARM_STATE_OFF;
            e->active = 0;
            e->end = static_cast<int32_t>(rd.now);
            // The entry is edited in place, so the list's change counter has to be raised by hand.
            ++rd.list->changes;
        }
        rd.out->stops.push_back({a.id, number});
    };
    if (a.kind == VQXS_ALARM_SOURCE_GENERAL) {
        for (const auto &[key, number] : rd.r->general_alarms[a.id])
            end_one(number);
        // With the numbers forgotten, events that are still on open new alarms when the action
        // runs again.
        rd.r->general_alarms.erase(a.id);
    } else if (a.active_number != 0) {
        end_one(a.active_number);
    }
    // No OFF record is written on this path. An action that runs again starts from the beginning,
    // with its full delay.
    a.on = 0;
    a.pending_tick = 0;
    a.active_number = 0;
    rd.out->publish = true;
    rd.out->save_states = true;
}

// The action's runtime for the state files.
void mgr_save_runtime(mgr_round_t &rd, const vqxs_alarm_action_t &a) {
    // The caller holds queue_mutex, because sent is read here while outputs may be reporting
    // deliveries.
    vqxs_alarm_runtime_t rt{};
    rt.action = a.id;
    rt.fingerprint = a.fingerprint;
    rt.kind = a.kind;
    rt.on = a.on;
    // A monotonic tick means nothing after a restart, so the wait is saved as wall time. With now
    // 5000, tick 300 and pending_tick 270 the wait is 30 seconds old and 4970 is stored; open
    // turns it back into a tick.
    rt.pending_since =
        a.pending_tick != 0 ? static_cast<uint32_t>(rd.now - std::min<uint64_t>(rd.tick - a.pending_tick, rd.now)) : 0;
    auto it = rd.r->sent.find(a.id);
    if (it != rd.r->sent.end()) {
        rt.last_note = it->second.last;
        rt.repeats = it->second.count;
    }
    rt.alarm = a.active_number;
    if (a.kind == VQXS_ALARM_SOURCE_REPORT) {
        // A report keeps when its schedule began and when it was last sent.
        rt.pending_since = a.report_loaded;
        rt.last_note = a.report_last;
        rt.repeats = 0;
    }
    vqxs_alarm_runtime_set(rd.list, &rt);
}

// Whether an output of that id takes periodical reports: e-mail and SMS outputs only.
bool mgr_report_output(const alarm_manager *m, uint16_t id) {
    // The first output with the id decides, its type compared without regard to case. An id that
    // no output has answers false.
    for (const vqxs_alarm_out_cfg_t &o : m->outputs) {
        if (o.id != id) continue;
        const char *t = o.type.c_str();
        return strcasecmp(t, "email") == 0 || strcasecmp(t, "GSM") == 0 ||
               strcasecmp(t, "ZT424SMS") == 0 || strcasecmp(t, "ZT438SMS") == 0;
    }
    return false;
}

// Queues a report of the action now: the active alarms' lines and its e-mail and SMS outputs.
void mgr_report(mgr_round_t &rd, const vqxs_alarm_action_t &a, const char *user) {
    // The alarm lines are made here because the active list is locked now and will not be at
    // dispatch. Name and output references are copied for the same reason: the configuration may
    // have been replaced by then.
    mgr_dispatch_t::report r;
    r.action_id = a.id;
    r.name = a.name;
    r.left_out = a.report_parts;
    r.sheet_id = a.report_sheet_id;
    r.time = rd.now;
    r.user = user != nullptr ? user : "";
    for (const vqxs_alarm_active_t *e = vqxs_alarm_active_first(rd.list); e != nullptr;
         e = vqxs_alarm_active_next(rd.list, e))
        r.alarms.push_back(vqxs_report_alarm_line(e));
    for (const vqxs_alarm_out_ref_t &ref : a.outputs) {
        if (mgr_report_output(rd.m, ref.cfg_id))
            r.refs.emplace_back(ref.cfg_id, ref.params);
        else
            vqxs_log(SYS_LOG_DEBUG, "report <%s>: output %u takes no reports", a.name,
                     unsigned(ref.cfg_id));
    }
    rd.out->reports.push_back(std::move(r));
}

// A periodical report when its time came: queued, its sending time kept. The time of the last
// report decides the next one, so a clock set back sends nothing until it passes that time
// again, and periods missed while the server was down give one report.
void mgr_eval_report(mgr_round_t &rd, vqxs_alarm_action_t &a) {
    const vqxs_report_schedule_t s = vqxs_report_schedule_of(&a);
    if (!vqxs_report_due(&s, a.report_loaded, a.report_last, rd.now)) return;
    mgr_report(rd, a, nullptr);
    // Saved as the report's last_note, so a restart does not send the report of this period a
    // second time.
    a.report_last = rd.now;
    rd.out->save_states = true;
}

// Postponement ends: an alarm back in state 1 notifies again.
void mgr_resumed(mgr_round_t &rd, const std::vector<uint32_t> &numbers) {
    // These are the alarms whose postponement ran out in this round. A number may have left the
    // list, and actions without state_on stay silent as they did at the beginning.
    for (uint32_t number : numbers) {
        vqxs_alarm_active_t *e = vqxs_alarm_active_find(rd.list, number);
        if (e == nullptr) continue;
        for (auto &list : rd.m->actions) {
            for (vqxs_alarm_action_t &a : list) {
                if (a.active_number != number || !a.state_on) continue;
                mgr_notify(rd, a, VQXS_ALARM_NOTICE_ON, e, nullptr, 0);
            }
        }
    }
}

vqxs_alarm_action_t *mgr_find_any(alarm_manager *m, const char *name) {
    // A note carries just the action's name. If two kinds use the same name, the lower kind wins,
    // and within a kind the first action in the list.
    for (int kind = 0; kind < VQXS_ALARM_SOURCE_COUNT; ++kind) {
        if (vqxs_alarm_action_t *a = vqxs_alarm_action_find_by_name(m, kind, name)) return a;
    }
    return nullptr;
}

// Queues a pending notice to its output; one the output does not take is forgotten.
void mgr_notify_pending(alarm_manager_run *r, const vqxs_alarm_pending_entry_t &e) {
    // An accepted notice stays in the pending list until mgr_out_settled removes it, so a stop in
    // between does not lose it.
    int rc = vqxs_alarm_out_notify(r->pool, e.output, &e.notice);
    if (rc == 0) return;
    if (e.notice.kind == VQXS_ALARM_NOTICE_REPORT)
        vqxs_log(SYS_LOG_WARNING, "report <%s>: output %u not notified (0x%08x)",
                 e.notice.action_name, unsigned(e.output), static_cast<unsigned>(rc));
    else
        vqxs_log(SYS_LOG_WARNING, "alarm <%s>: output %u not notified (0x%08x)",
                 e.notice.action_name, unsigned(e.output), static_cast<unsigned>(rc));
    vqxs_alarm_pending_remove(&r->pending, e.id);
}

// Dispatch with no lock held.
void mgr_dispatch(alarm_manager *m, mgr_dispatch_t &d) {
    // Must be called without the manager's lock: the publishing at the end takes it, and the hooks
    // in between may be slow.
    alarm_manager_run *r = m->run.get();
    // Events the round raised itself go through the same queue as those from outside and are
    // evaluated in the next round.
    for (const mgr_general_event_t &e : d.own_events) {
        vqxs_alarm_param_t p{e.key.device, e.key.a, e.key.b};
        vqxs_alarm_manager_add_general_event(m, e.key.event, &p, e.state, e.reset_all);
    }
    for (const auto &rec : d.records) {
        if (r->engine.write_record == nullptr) break;
        int rc = r->engine.write_record(r->engine.ctx, rec.type, rec.table.c_str(),
                                        rec.bytes.data(), rec.bytes.size());
        // A record that fails is logged and given up; the ones after it are still tried, and the
        // alarm itself is not affected.
        if (rc != 0)
            vqxs_log(SYS_LOG_WARNING, "alarm record of <%s> not written (0x%08x)",
                     rec.table.c_str(), static_cast<unsigned>(rc));
    }
    for (const mgr_dispatch_t::report &rep : d.reports) {
        std::vector<std::string> warnings;
        if (r->engine.report_warnings != nullptr)
            r->engine.report_warnings(r->engine.ctx, &warnings);
        std::string text = vqxs_report_text(rep.name.c_str(), rep.left_out, rep.alarms, warnings);
        // The comparison is >= because one byte of the notice's text field is needed for the
        // terminating NUL.
        if (text.size() >= VQXS_ALARM_NOTICE_TEXT_SIZE) {
            // A notice holds so much: the text is cut there, on a character's boundary.
            text = alarm_out_cut(text, VQXS_ALARM_NOTICE_TEXT_SIZE - 1);
            vqxs_log(SYS_LOG_WARNING, "report <%s>: text cut to %zu bytes", rep.name.c_str(),
                     text.size());
        }
        vqxs_log(SYS_LOG_INFO, "report <%s>: sent to %zu outputs", rep.name.c_str(),
                 rep.refs.size());
        if (r->pool == nullptr) continue;
        // added points into entries, so the container must not move its elements while it grows. A
        // deque keeps them in place on emplace_back; a vector would leave the earlier pointers
        // dangling.
        std::deque<vqxs_alarm_pending_entry_t> entries;
        std::vector<vqxs_alarm_pending_entry_t *> added;
        for (const auto &[output, params] : rep.refs) {
            auto n = std::make_unique<vqxs_alarm_notice_t>();
            memset(n.get(), 0, sizeof *n);
            n->kind = VQXS_ALARM_NOTICE_REPORT;
            n->alarm_type = mgr_type_of_kind(VQXS_ALARM_SOURCE_REPORT);
            n->action_id = rep.action_id;
            n->time = static_cast<int32_t>(rep.time);
            n->report_sheet_id = rep.sheet_id;
            mgr_copy(n->action_name, sizeof n->action_name, rep.name.c_str());
            mgr_copy(n->user, sizeof n->user, rep.user.c_str());
            mgr_copy(n->text, sizeof n->text, text.c_str());
            for (const auto &[key, value] : params)
                vqxs_alarm_notice_set_key(n.get(), key.c_str(), value.c_str());
            vqxs_alarm_pending_entry_t &e = entries.emplace_back();
            e.id = 0;
            e.output = output;
            e.notice = *n;
            added.push_back(&e);
        }
        vqxs_alarm_pending_add(&r->pending, added);
        for (const vqxs_alarm_pending_entry_t &e : entries)
            mgr_notify_pending(r, e);
    }
    if (r->pool != nullptr) {
        // Stops go out ahead of the round's notices, so a notice that restarts an alarm is queued
        // after the stop and not before it.
        for (const auto &s : d.stops)
            vqxs_alarm_out_stop(r->pool, 0, s.action, s.alarm);
        // Written down before they are queued: a stop or a kill before their delivery leaves
        // them for the next start.
        std::deque<vqxs_alarm_pending_entry_t> entries;
        std::vector<vqxs_alarm_pending_entry_t *> added;
        for (const auto &n : d.notices) {
            vqxs_alarm_pending_entry_t &e = entries.emplace_back();
            e.id = 0;
            e.output = n.output;
            e.notice = n.body;
            added.push_back(&e);
        }
        vqxs_alarm_pending_add(&r->pending, added);
        for (const vqxs_alarm_pending_entry_t &e : entries)
            mgr_notify_pending(r, e);
    }
    if (d.publish) {
        // The lists may have changed since the round gave up the lock; the publishing reads them
        // as they are now. If the lock fails, the variables wait for the next publishing.
        if (vqxs_alarm_manager_lock(m) == 0) {
            vqxs_alarm_manager_publish_vars(m);
            vqxs_alarm_manager_unlock(m);
        }
    }
    // The runtimes were copied into the list at the end of the round, so the files can be written
    // here with neither lock held.
    if (d.save_states) vqxs_alarm_state_save_all();
}

void mgr_out_sent(void *user, uint32_t, uint32_t action_id, uint32_t, int32_t when, int status) {
    // A failed attempt changes neither time nor count, so a last of 0 keeps meaning that nothing
    // was delivered.
    if (status != 0) return;
    auto *r = static_cast<alarm_manager_run *>(user);
    std::lock_guard<std::mutex> g(r->queue_mutex);
    mgr_sent_t &s = r->sent[action_id];
    s.last = static_cast<uint32_t>(when);
    ++s.count;
}

// The first delivery of a notice is settled: it is no longer pending.
void mgr_out_settled(void *user, uint32_t, const vqxs_alarm_notice_t *notice, int) {
    // The status is not looked at: a notice settled with a failure is forgotten just like a
    // delivered one.
    vqxs_alarm_pending_remove(&static_cast<alarm_manager_run *>(user)->pending,
                              notice->pending_id);
}

void mgr_out_part_delivered(void *user, uint32_t, const vqxs_alarm_notice_t *notice,
                            uint32_t index) {
    vqxs_alarm_pending_mark(&static_cast<alarm_manager_run *>(user)->pending, notice->pending_id,
                            index);
}

int mgr_out_device_call(void *user, int32_t device_id, const char *type, uint32_t code,
                        void *param1, uint32_t size1, void *param2, uint32_t size2,
                        dev_progress_callback_t progress, void *progress_user) {
    auto *r = static_cast<alarm_manager_run *>(user);
    vqxs_device_t *device = device_id > 0 ? vqxs_device_find(r->devices, uint32_t(device_id))
                                          : nullptr;
    // The output logs these once: no log line here.
    if (device == nullptr) return VQXS_E_INTERNAL;
    // Guards against an output whose device id now belongs to a device of another type: the
    // command code would mean something else there. Case does not matter in the comparison.
    if (device->type == nullptr || type == nullptr || strcasecmp(device->type, type) != 0)
        return SYS_E_INVALID_DEVICE;
    vqxs_device_request_t request{};
    vqxs_device_request_init(&request, device, code, param1, param2);
    request.size1 = size1;
    request.size2 = size2;
    request.callback = progress;
    request.user = progress_user;
    return vqxs_device_query(device, VQXS_QUERY_CALL, &request);
}

// A device event's text for an output kind, as the device's class words it.
int mgr_out_event_text(void *user, const vqxs_alarm_notice_t *notice, int kind, char *buffer,
                       size_t size) {
    auto *r = static_cast<alarm_manager_run *>(user);
    vqxs_device_t *device =
        notice->device_id != 0 ? vqxs_device_find(r->devices, notice->device_id) : nullptr;
    if (device == nullptr || size == 0) return VQXS_E_INTERNAL;
    // Emptied before the query, so that the test at the end can tell a class that wrote a text
    // from one that answered 0 without writing.
    buffer[0] = '\0';
    vqxs_device_event_text_t text{};
    text.kind = kind;
    text.event = notice->device_event;
    text.param = notice->device_param;
    text.state = notice->device_state;
    text.buffer = buffer;
    text.size = int32_t(size);
    int rc = vqxs_device_query(device, VQXS_QUERY_EVENT_TEXT, &text);
    if (rc != 0) return rc;
    // A successful query with no text answers "not supported", which lets the caller tell it from
    // a usable text.
    return buffer[0] != '\0' ? 0 : VQXS_E_NOT_SUPPORTED;
}

void mgr_out_general_event(void *user, int32_t event, uint32_t device_id, int active) {
    auto *r = static_cast<alarm_manager_run *>(user);
    // Only queued, with a and b left at 0, so an off event has the same key as the on event before
    // it. The next round takes it up.
    mgr_general_event_t e{};
    e.key.event = event;
    e.key.device = device_id;
    e.state = active;
    std::lock_guard<std::mutex> g(r->queue_mutex);
    r->general_queue.push_back(e);
}

int mgr_out_record(void *user, int type, const char *table, const void *record, size_t size) {
    auto *r = static_cast<alarm_manager_run *>(user);
    // Without a write hook the record counts as written, so an output does not report a failure
    // for a site that stores nothing.
    if (r->engine.write_record == nullptr) return 0;
    return r->engine.write_record(r->engine.ctx, type, table, record, size);
}

// One attempt of an output test: a row in the tests' table with the requesting user, the
// output as its source and the attempt's result as its description.
void mgr_out_tested(void *user, uint32_t output_id, const char *output_name,
                    const vqxs_alarm_notice_t *notice, int32_t when, int status) {
    char source[VQXS_ALARM_DB_SOURCE_FIELD];
    snprintf(source, sizeof source, "%u %s", output_id, output_name != nullptr ? output_name : "");
    char result[64];
    if (status == 0)
        snprintf(result, sizeof result, "Test wyjscia alarmowego: wykonany");
    else
        snprintf(result, sizeof result, "Test wyjscia alarmowego: blad 0x%08x", unsigned(status));
    // kind stays 0 and is not used: test selects the tests' table for all source kinds.
    vqxs_alarm_db_event_t ev{};
    ev.time = when;
    ev.status = VQXS_ALARM_DB_ON;
    ev.test = true;
    ev.name = notice->action_name;
    ev.source = source;
    ev.description = result;
    ev.user = notice->user;
    ev.action_id = notice->action_id;
    uint8_t rec[VQXS_ALARM_DB_EVENT_SIZE];
    if (vqxs_alarm_db_event_encode(&ev, rec) != 0) return;
    int rc = mgr_out_record(user, 8, VQXS_ALARM_DB_TEST_TABLE, rec, sizeof rec);
    if (rc != 0)
        vqxs_log(SYS_LOG_ERROR, "alarm %u <%s>: test of output %u not recorded: 0x%x",
                 notice->action_id, notice->action_name, output_id, unsigned(rc));
}

// A report's PDF, rendered from the configuration's sheets and the site's devices.
int mgr_out_report_pdf(void *user, int32_t sheet_id, const char *path, bool *made) {
    auto *r = static_cast<alarm_manager_run *>(user);
    *made = false;
    // With no configuration the answer is 0 with *made false: no PDF, but not a failure either.
    // The outputs are started before run->config is set, so this can happen during open.
    if (r->config == nullptr) return 0;
    vqxs_sheet_t work;
    vqxs_sheet_init(&work);
    work.devices = r->devices;
    if (const vqxs_config_settings_t *st = vqxs_config_lock_paths(r->config)) {
        work.images_dir = st->dir_images != nullptr ? st->dir_images : "";
        // Only positive settings are taken over; otherwise the value from vqxs_sheet_init stays.
        if (st->mkt_activation_energy > 0) work.mkt_activation_energy = st->mkt_activation_energy;
        if (st->mkt_gas_constant > 0) work.mkt_gas_constant = st->mkt_gas_constant;
        vqxs_config_unlock_paths(r->config);
    }
    // The sheets are read from a copy: rendering reads the stored data and takes a while, the
    // configuration stays locked only for the copy.
    cfg_node_t tree;
    cfg_init(&tree);
    int rc;
    {
        vqxs::config_hold hold(r->config);
        rc = cfg_copy(&tree, hold.tree());
        hold.release();
    }
    // Skipped when the copy failed. The tree and the sheet are released on both paths.
    if (rc == 0) rc = vqxs_report_pdf(&work, &tree, sheet_id, path, made);
    cfg_destroy(&tree);
    vqxs_sheet_free(&work);
    return rc;
}

void mgr_out_host_event(void *user, int event, uint32_t length, const void *data) {
    auto *r = static_cast<alarm_manager_run *>(user);
    if (r->engine.host_event != nullptr) r->engine.host_event(r->engine.ctx, event, length, data);
}

} // namespace

namespace vqxs {

alarm_manager::alarm_manager() {
    sys_mutex_clear(&mutex);
    int rc = sys_mutex_init(&mutex);
    // An exception from a constructor means the destructor does not run, so a mutex that was never
    // made is not destroyed.
    if (rc != 0)
        throw vqxs::error(SYS_LOG_ERROR, VQXS_E_SYSTEM, rc, "alarm manager: cannot make mutex");
}

alarm_manager::~alarm_manager() {
    // close comes first because it locks the mutex that is destroyed next.
    close();
    sys_mutex_destroy(&mutex);
}

void alarm_manager::set_engine(const vqxs_alarm_engine_t &engine) {
    if (!run) run = std::make_unique<alarm_manager_run>();
    run->engine = engine;
    // The alias is copied into an owned string and the pointer in the engine copy is cleared, so
    // nothing here depends on how long the caller keeps its text.
    run->site_alias = engine.site_alias != nullptr ? engine.site_alias : "";
    run->engine.site_alias = nullptr;
}

bool alarm_manager::is_open() const {
    return run && run->config != nullptr;
}

void alarm_manager::open(vqxs::config *cfg, vqxs::device_manager *devices) {
    // An open manager ignores a second open, even one that names another configuration; close it
    // first to change that.
    if (is_open()) return;
    if (!run) run = std::make_unique<alarm_manager_run>();
    if (cfg == nullptr || run->engine.active == nullptr)
        throw vqxs::error(SYS_LOG_ERROR, VQXS_E_INTERNAL, 0, "alarm manager: no configuration");
    // The database actions count from here: they are not judged before a full interval has passed
    // since the open.
    run->opened = sys_time_now();
    std::unique_ptr<vqxs::watchdog::action_guard> guard;
    if (vqxs::watchdog *wd = vqxs_watchdog_engine())
        guard = std::make_unique<vqxs::watchdog::action_guard>(*wd, VQXS_ACTION_ALARM_OPEN);

    vqxs_alarm_config_t conf{};
    vqxs_alarm_out_pool_t *pool = nullptr;
    // Set before the outputs start: their threads reach the devices through it.
    run->devices = devices;
    std::string sounds_dir;
    if (const vqxs_config_settings_t *st = vqxs_config_lock_paths(cfg)) {
        sounds_dir = st->dir_sounds != nullptr ? st->dir_sounds : "";
        vqxs_config_unlock_paths(cfg);
    }
    // The notices the last run left undelivered, sent once the outputs run.
    vqxs_alarm_pending_load(&run->pending, cfg);
    {
        vqxs::config_hold hold(cfg);
        int rc = vqxs_alarm_config_read(hold.tree(), &conf);
        if (rc != 0) throw vqxs::error(rc);
        vqxs_alarm_out_hooks_t hooks{};
        hooks.user = run.get();
        hooks.write_record = mgr_out_record;
        hooks.host_event = mgr_out_host_event;
        hooks.sent = mgr_out_sent;
        hooks.tested = mgr_out_tested;
        hooks.device_call = mgr_out_device_call;
        hooks.general_event = mgr_out_general_event;
        hooks.event_text = mgr_out_event_text;
        hooks.report_pdf = mgr_out_report_pdf;
        hooks.settled = mgr_out_settled;
        hooks.part_delivered = mgr_out_part_delivered;
        vqxs_alarm_out_options_t options;
        vqxs_alarm_out_options_init(&options);
        options.threads = run->engine.threads;
        options.sounds_dir = sounds_dir.c_str();
        rc = vqxs_alarm_out_pool_open(&pool, hold.tree(), &hooks, &options);
        if (rc != 0) throw vqxs::error(SYS_LOG_ERROR, VQXS_E_SYSTEM, rc, "alarm outputs not started");
        hold.release();
    }
    {
        std::lock_guard<std::mutex> g(run->queue_mutex);
        // Set under queue_mutex because vqxs_alarm_manager_device_ready reads the pool under it.
        run->pool = pool;
    }
    // Set only after the outputs have started. A throw above leaves it null, so the manager still
    // counts as closed; a failure below can go through close, which does nothing on a manager that
    // is not open.
    run->config = cfg;

    vqxs_alarm_active_list_t *list = run->engine.active;
    // Resumed notices are collected while the lists are locked and handed to the outputs after
    // both locks are released.
    std::vector<vqxs_alarm_notice_t> resume;
    std::vector<uint16_t> resume_out;
    vqxs_alarm_manager_lock(this);
    vqxs_alarm_manager_set_config(this, &conf);
    ++changes;
    // Needs the new lists in place, since it sets group_enabled on the actions in them, and must
    // come before the variables are published.
    vqxs_alarm_groups_update(this);
    {
        std::lock_guard<std::mutex> g(run->queue_mutex);
        run->log_names.clear();
        // These names are the filter of vqxs_alarm_log_value: a value of a name not entered here
        // is dropped before it is queued.
        for (const vqxs_alarm_action_t &a : actions[VQXS_ALARM_SOURCE_LOG])
            run->log_names.insert(a.var_name);
    }
    // What the state files kept of each action that is still the same.
    if (vqxs_alarm_active_lock(list) == 0) {
        uint32_t now = sys_time_now();
        uint64_t tick = sys_tick_sec();
        std::set<uint32_t> ids;
        for (auto &kind_list : actions) {
            for (vqxs_alarm_action_t &a : kind_list) {
                ids.insert(a.id);
                // The start for a report without saved state: its schedule counts from now and
                // nothing has been sent. Saved values replace both below.
                a.report_loaded = now;
                a.report_last = 0;
                vqxs_alarm_runtime_t *rt = vqxs_alarm_runtime_find(list, a.id);
                if (rt == nullptr) continue;
                // Saved state belongs to one exact definition. If the action's settings or kind
                // changed, an old alarm or wait could contradict the new condition, so the action
                // starts fresh.
                if (rt->fingerprint != a.fingerprint || rt->kind != a.kind) {
                    vqxs_log(SYS_LOG_NOTICE, "alarm <%s>: changed, its saved state dropped", a.name);
                    vqxs_alarm_runtime_drop(list, a.id);
                    continue;
                }
                if (a.kind == VQXS_ALARM_SOURCE_REPORT) {
                    // The reverse of mgr_save_runtime, which keeps a report's schedule start in
                    // pending_since and its last sending in last_note.
                    if (rt->pending_since != 0) a.report_loaded = rt->pending_since;
                    a.report_last = rt->last_note;
                    continue;
                }
                vqxs_alarm_active_t *e = rt->alarm != 0 ? vqxs_alarm_active_find(list, rt->alarm) : nullptr;
                if (a.kind == VQXS_ALARM_SOURCE_GENERAL) continue; // its events come again
                // The action is on only if its alarm is still in the active list. Without the
                // entry it starts off, and a condition that holds opens a new alarm.
                a.on = rt->on && e != nullptr ? 1 : 0;
                a.active_number = a.on ? rt->alarm : 0;
                // Turns the saved wall time back into a tick, so the time the engine was down
                // counts towards the delay. With now 5010, pending_since 4970 and tick 100 the
                // result is 60, a wait of 40 seconds. With tick 30 the subtraction gives 0, which
                // would mean "not waiting", so it is raised to 1. A time in the future is dropped.
                a.pending_tick = rt->pending_since != 0 && rt->pending_since <= now
                                     ? std::max<uint64_t>(tick - std::min<uint64_t>(now - rt->pending_since, tick), 1)
                                     : 0;
                {
                    std::lock_guard<std::mutex> g(run->queue_mutex);
                    run->sent[a.id] = mgr_sent_t{rt->last_note, rt->repeats};
                }
                // A running notification goes on without being sent again. One whose
                // postponement ran out while the engine was down starts again at the first
                // round instead, as at the end of a postponement.
                if (a.on && e->state == VQXS_ALARM_STATE_ACTIVE && !e->ran_out_at_load &&
                    a.state_on && rt->last_note != 0) {
                    // last_note is nonzero here, so the outputs have delivered before and just go
                    // on from that time. An alarm without a delivery is not resumed; if its notice
                    // is still pending, it is sent from that list further down.
                    for (const vqxs_alarm_out_ref_t &ref : a.outputs) {
                        vqxs_alarm_notice_t n{};
                        n.kind = VQXS_ALARM_NOTICE_ON;
                        n.alarm_type = e->type;
                        n.action_id = a.id;
                        n.alarm_id = e->id;
                        n.time = e->begin;
                        n.last_sent = static_cast<int32_t>(rt->last_note);
                        mgr_copy(n.action_name, sizeof n.action_name, a.name);
                        for (const auto &[key, value] : ref.params)
                            vqxs_alarm_notice_set_key(&n, key.c_str(), value.c_str());
                        resume.push_back(n);
                        resume_out.push_back(ref.cfg_id);
                    }
                }
            }
        }
        // Runtimes of actions that are gone.
        std::vector<uint32_t> stale;
        for (const auto &[id, rt] : *list->runtimes)
            if (ids.count(id) == 0) stale.push_back(id);
        // Dropped in a second loop, because removing runtimes while walking their map could
        // invalidate the iterator in use.
        for (uint32_t id : stale)
            vqxs_alarm_runtime_drop(list, id);
        // Numbers stay unique across restarts: above the database's too.
        if (run->engine.max_alarm_id != nullptr)
            vqxs_alarm_active_reserve_ids(list, run->engine.max_alarm_id(run->engine.ctx));
        vqxs_alarm_active_unlock(list);
    }
    vqxs_alarm_manager_publish_vars(this);
    vqxs_alarm_manager_unlock(this);
    for (size_t i = 0; i < resume.size(); ++i)
        vqxs_alarm_out_notify(run->pool, resume_out[i], &resume[i]);
    // The loop below works on a copy, since mgr_notify_pending may remove entries from the pending
    // list itself.
    const std::vector<vqxs_alarm_pending_entry_t> left = vqxs_alarm_pending_list(&run->pending);
    if (!left.empty())
        vqxs_log(SYS_LOG_NOTICE, "alarm manager: %zu notices left by the last run sent again",
                 left.size());
    for (const vqxs_alarm_pending_entry_t &e : left)
        mgr_notify_pending(run.get(), e);

    // Started last, so the first round finds actions, alarms and outputs restored. Without
    // engine.threads the caller has to drive the work through vqxs_alarm_manager_round and
    // vqxs_alarm_manager_step_outputs.
    if (run->engine.threads) {
        try {
            run->thread = std::make_unique<alarm_manager_thread>(this);
            run->thread->start();
        } catch (...) {
            // The thread object is dropped before close, so close does not try to stop a thread
            // that did not start.
            run->thread.reset();
            close();
            throw vqxs::error(SYS_LOG_ERROR, VQXS_E_SYSTEM, 0, "alarm manager thread not started");
        }
    }
    vqxs_log(SYS_LOG_INFO, "alarm manager open: %zu actions",
             actions[0].size() + actions[1].size() + actions[2].size() + actions[3].size() +
                 actions[4].size() + actions[5].size());
}

void alarm_manager::finish_notices(uint32_t timeout_ms) noexcept {
    // Meant to come before close. It ends the evaluation but leaves the manager open and the
    // outputs running, so they can deliver what is queued until the timeout.
    if (!is_open()) return;
    // No new alarms from here on: what is queued is what the outputs are given time for.
    if (run->thread) {
        try {
            run->thread->stop();
        } catch (...) {
        }
        run->thread.reset();
    }
    // What is left after the timeout stays in the pending list, and the next open sends it again.
    const uint32_t left = vqxs_alarm_out_pool_drain(run->pool, timeout_ms);
    if (left != 0)
        vqxs_log(SYS_LOG_WARNING, "alarm manager: %u notices not delivered before the stop, "
                                  "kept for the next start",
                 left);
}

void alarm_manager::close() noexcept {
    if (!is_open()) return;
    std::unique_ptr<vqxs::watchdog::action_guard> guard;
    try {
        if (vqxs::watchdog *wd = vqxs_watchdog_engine())
            guard = std::make_unique<vqxs::watchdog::action_guard>(*wd, VQXS_ACTION_ALARM_CLOSE);
    } catch (...) {
    }
    // The evaluation stops before the state is taken, so no round can change an action between the
    // saving and the end. finish_notices may have removed the thread already.
    if (run->thread) {
        try {
            run->thread->stop();
        } catch (...) {
        }
        run->thread.reset();
    }
    // The state of every action for the next open.
    vqxs_alarm_active_list_t *list = run->engine.active;
    vqxs_alarm_manager_lock(this);
    if (vqxs_alarm_active_lock(list) == 0) {
        // Only there to complete the round structure: saving the runtimes queues nothing, and d is
        // not dispatched.
        mgr_dispatch_t d;
        mgr_round_t rd{this, run.get(), list, sys_time_now(), sys_tick_sec(), &d};
        {
            std::lock_guard<std::mutex> g(run->queue_mutex);
            for (auto &kind_list : actions)
                for (const vqxs_alarm_action_t &a : kind_list)
                    mgr_save_runtime(rd, a);
        }
        vqxs_alarm_active_unlock(list);
    }
    vqxs_alarm_manager_unlock(this);
    // Written after the locks are released and before the outputs close.
    vqxs_alarm_state_save_all();
    vqxs_alarm_out_pool_t *pool = nullptr;
    {
        std::lock_guard<std::mutex> g(run->queue_mutex);
        // Taken out under queue_mutex, so vqxs_alarm_manager_device_ready finds either a working
        // pool or none at all.
        std::swap(pool, run->pool);
    }
    // Closed outside queue_mutex: hooks such as mgr_out_sent take that mutex and could otherwise
    // block against this call.
    vqxs_alarm_out_pool_close(pool);
    // From here is_open is false. run itself stays, with its queues and its engine settings, so
    // the manager can be opened again.
    run->config = nullptr;
    run->devices = nullptr;
}

int alarm_manager::serialize(pbuf_t *reply, uint32_t client_counter) {
    int rc = vqxs_alarm_manager_lock(this);
    if (rc != 0) return rc;
    rc = vqxs_alarm_actions_serialize(this, reply, client_counter);
    vqxs_alarm_manager_unlock(this);
    return rc;
}

} // namespace vqxs

int vqxs_alarm_manager_lock(vqxs::alarm_manager *manager) {
    int rc = sys_mutex_lock(&manager->mutex);
    if (rc != 0) return vqxs_error_mutex_lock(rc);
    return 0;
}

int vqxs_alarm_manager_unlock(vqxs::alarm_manager *manager) {
    int rc = sys_mutex_unlock(&manager->mutex);
    if (rc != 0) return vqxs_error_mutex_unlock(rc);
    return 0;
}

// The caller holds the manager's lock for as long as it uses the result: the pointer leads into
// the list's vector, which a new configuration replaces.
vqxs_alarm_action_t *vqxs_alarm_action_find_by_name(vqxs::alarm_manager *manager, int kind,
                                                    const char *name) {
    if (kind < 0 || kind >= VQXS_ALARM_SOURCE_COUNT || name == nullptr) return nullptr;
    for (vqxs_alarm_action_t &a : manager->actions[kind]) {
        if (strcmp(a.name, name) == 0) return &a;
    }
    return nullptr;
}

// Only marks the actions; the next round sends the test and clears the mark. With all false the
// first action of that name is taken. A name that matches nothing is no error: the answer is 0 and
// *marked is 0.
int vqxs_alarm_manager_request_test(vqxs::alarm_manager *manager, int kind, const char *name,
                                    const char *user, bool all, uint32_t *marked) {
    if (marked != nullptr) *marked = 0;
    if (kind < 0 || kind >= VQXS_ALARM_SOURCE_COUNT || name == nullptr) {
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_INTERNAL,
                              "alarm test: invalid source kind %d or no name", kind);
    }
    uint32_t count = 0;
    for (vqxs_alarm_action_t &a : manager->actions[kind]) {
        if (strcmp(a.name, name) != 0) continue;
        a.test_request = 1;
        snprintf(a.test_user, sizeof a.test_user, "%s", user != nullptr ? user : "");
        ++count;
        if (!all) break;
    }
    // The counter moves only when something was marked, so a request without a match does not look
    // like a change to the clients.
    if (count != 0) ++manager->changes;
    if (marked != nullptr) *marked = count;
    return 0;
}

int vqxs_alarm_manager_round(vqxs::alarm_manager *manager) {
    if (manager == nullptr || !manager->is_open())
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_INTERNAL, "alarm round: manager not open");
    vqxs::alarm_manager_run *r = manager->run.get();
    std::vector<mgr_device_event_t> devices;
    std::vector<mgr_general_event_t> generals;
    std::vector<mgr_log_value_t> logs;
    std::vector<std::string> ends;
    std::vector<mgr_note_t> notes;
    {
        std::lock_guard<std::mutex> g(r->queue_mutex);
        // The queues are emptied by swapping before the manager's lock is taken, so producers wait
        // for neither the lock nor the evaluation. Events that arrive from now on belong to the
        // next round.
        devices.swap(r->device_queue);
        generals.swap(r->general_queue);
        logs.swap(r->log_queue);
        ends.swap(r->end_queue);
        notes.swap(r->note_queue);
    }
    mgr_dispatch_t d;
    int rc = vqxs_alarm_manager_lock(manager);
    if (rc != 0) return rc;
    vqxs_alarm_active_list_t *list = r->engine.active;
    // Manager first, then the active list, the same order as in open and close; the reverse order
    // elsewhere could deadlock.
    rc = vqxs_alarm_active_lock(list);
    if (rc != 0) {
        vqxs_alarm_manager_unlock(manager);
        return rc;
    }
    mgr_round_t rd{manager, r, list, sys_time_now(), sys_tick_sec(), &d};

    for (const mgr_device_event_t &e : devices) {
        auto key = std::make_tuple(e.device, e.event, e.param);
        // Applied in order of arrival, so the last event of a key decides. An on and an off
        // between two rounds cancel out, and the alarm does not open.
        if (e.state != 0) {
            r->device_events[key] = true;
        } else {
            r->device_events.erase(key);
        }
    }
    for (const mgr_general_event_t &e : generals) {
        if (e.state != 0) {
            r->general_events.insert(e.key);
        } else if (e.reset_all != 0) {
            // Clears the event code for all devices and parameters. With keys (7, device 1) and
            // (7, device 2) on, one reset of event 7 removes both, while a plain off removes just
            // the key it names.
            for (auto it = r->general_events.begin(); it != r->general_events.end();)
                it = it->event == e.key.event ? r->general_events.erase(it) : std::next(it);
        } else {
            r->general_events.erase(e.key);
        }
    }
    // Manual terminations of variable alarms: the alarm is already switched off; the action
    // waits for its condition to end.
    for (const std::string &name : ends) {
        for (vqxs_alarm_action_t &a : manager->actions[VQXS_ALARM_SOURCE_VARIABLE]) {
            if (a.on && name == a.var_name) d.stops.push_back({a.id, a.active_number});
        }
    }
    for (const mgr_note_t &n : notes) {
        vqxs_alarm_action_t *a = mgr_find_any(manager, n.name.c_str());
        if (a == nullptr) continue;
        // An end by hand is remembered on the action with its text and user; a postponement only
        // leaves a record.
        if (n.termination) {
            a->manual_end_tick = rd.tick;
            mgr_copy(a->manual_text, sizeof a->manual_text, n.text.c_str());
            mgr_copy(a->manual_user, sizeof a->manual_user, n.user.c_str());
        }
        vqxs_alarm_active_t *e = vqxs_alarm_active_find(list, n.alarm_id);
        mgr_event_record(rd, *a, n.termination ? MGR_EVENT_OFF : MGR_EVENT_DEFERRAL, e, false,
                         n.user.c_str(), n.text.c_str());
        // A postponed or ended alarm's repeats stop.
        if (e == nullptr || e->state != VQXS_ALARM_STATE_ACTIVE) d.stops.push_back({a->id, n.alarm_id});
    }

    // Before the evaluation, so an action whose group has just been switched off is not evaluated
    // in this round any more.
    if (vqxs_alarm_groups_update(manager) != 0) {
        ++manager->changes;
        d.publish = true;
    }
    std::vector<uint32_t> resumed;
    // Ahead of the evaluation too: if a resumed alarm's condition ends in this same round, its ON
    // notice is queued before its OFF notice.
    vqxs_alarm_active_deadlines(list, rd.tick, &resumed);
    mgr_resumed(rd, resumed);

    // With a stamp of 1000 the next check runs at 1060, not at 1059. The subtraction is unsigned,
    // so a clock set back gives a huge difference and the check runs at once instead of waiting
    // for the old time.
    bool db_check = manager->db_check_stamp == VQXS_ALARM_DB_CHECK_NOW ||
                    rd.now - static_cast<uint32_t>(manager->db_check_stamp) >= MGR_DB_CHECK_SEC;
    if (db_check) manager->db_check_stamp = static_cast<int32_t>(rd.now);

    for (int kind = 0; kind < VQXS_ALARM_SOURCE_COUNT; ++kind) {
        for (vqxs_alarm_action_t &a : manager->actions[kind]) {
            // An action that is invalid, off or disabled by its group is not evaluated. Its alarm
            // is closed once, as mgr_switch_off clears on.
            bool running = a.valid && vqxs_alarm_action_is_active(&a);
            if (!running) {
                if (a.on) mgr_switch_off(rd, a);
                continue;
            }
            switch (kind) {
            case VQXS_ALARM_SOURCE_DEVICE:
                mgr_eval_device(rd, a);
                break;
            case VQXS_ALARM_SOURCE_VARIABLE:
                mgr_eval_variable(rd, a);
                break;
            case VQXS_ALARM_SOURCE_LOG:
                for (const mgr_log_value_t &v : logs)
                    if (v.name == a.var_name) mgr_eval_log(rd, a, v);
                break;
            case VQXS_ALARM_SOURCE_DATABASE:
                if (db_check) mgr_eval_database(rd, a);
                break;
            case VQXS_ALARM_SOURCE_GENERAL:
                mgr_eval_general(rd, a);
                break;
            case VQXS_ALARM_SOURCE_REPORT:
                mgr_eval_report(rd, a);
                break;
            default:
                break;
            }
        }
    }
    // Output tests asked for since the last round.
    for (auto &kind_list : manager->actions) {
        for (vqxs_alarm_action_t &a : kind_list) {
            // Neither valid nor the switch of the action is looked at, so the outputs of an action
            // that is off can be tested too.
            if (!a.test_request) continue;
            if (a.kind == VQXS_ALARM_SOURCE_REPORT) {
                // A report's test sends the report at once to the outputs that take reports
                // (its schedule stays as it was); its other outputs get the plain test.
                mgr_report(rd, a, a.test_user);
                // A copy, because the outputs that take reports are removed from it; the action
                // keeps its full list.
                vqxs_alarm_action_t others = a;
                std::erase_if(others.outputs, [&](const vqxs_alarm_out_ref_t &ref) {
                    return mgr_report_output(manager, ref.cfg_id);
                });
                mgr_notify(rd, others, VQXS_ALARM_NOTICE_TEST, nullptr, a.test_user, 0);
            } else {
                mgr_notify(rd, a, VQXS_ALARM_NOTICE_TEST, nullptr, a.test_user, 0);
            }
            mgr_event_record(rd, a, MGR_EVENT_ON, nullptr, true, a.test_user, "Test");
            a.test_request = 0;
            a.test_user[0] = '\0';
            // The test variable and the clients' data showed the request, so both are refreshed
            // now that it is cleared.
            ++manager->changes;
            d.publish = true;
        }
    }
    // Against the counter of the last save, not the one this round began with: a change made
    // between rounds (an operator's command, an order) or while the last round dispatched
    // reaches the files too.
    if (list->changes != list->saved_changes) d.save_states = true;
    if (d.save_states) {
        // The runtimes of all actions are copied while everything is still locked, so the files
        // show one consistent moment. mgr_dispatch writes them out.
        std::lock_guard<std::mutex> g(r->queue_mutex);
        for (auto &kind_list : manager->actions)
            for (const vqxs_alarm_action_t &a : kind_list)
                mgr_save_runtime(rd, a);
    }
    vqxs_alarm_active_unlock(list);
    vqxs_alarm_manager_unlock(manager);
    mgr_dispatch(manager, d);
    return 0;
}

int vqxs_alarm_manager_step_outputs(vqxs::alarm_manager *manager, uint32_t *wait_ms) {
    // UINT32_MAX stands for "nothing to wait for" and is the answer when the manager is closed or
    // has no outputs.
    if (wait_ms != nullptr) *wait_ms = UINT32_MAX;
    if (manager == nullptr || !manager->is_open() || manager->run->pool == nullptr) return 0;
    return vqxs_alarm_out_pool_step(manager->run->pool, wait_ms);
}

int vqxs_alarm_manager_add_device_event(vqxs::alarm_manager *manager, uint32_t device,
                                        int32_t event, uint32_t param, int32_t state) {
    // Asks for run and not for is_open, so device events that come before the open or after a
    // close are kept for the first round.
    if (manager == nullptr || !manager->run) return VQXS_E_INTERNAL;
    std::lock_guard<std::mutex> g(manager->run->queue_mutex);
    manager->run->device_queue.push_back({device, event, param, state});
    return 0;
}

int vqxs_alarm_manager_device_ready(vqxs::alarm_manager *manager, int32_t device) {
    if (manager == nullptr || !manager->run) return VQXS_E_INTERNAL;
    // The pool changes only under the queue's lock, so it stays while it is told.
    std::lock_guard<std::mutex> g(manager->run->queue_mutex);
    if (manager->run->pool != nullptr) vqxs_alarm_out_device_ready(manager->run->pool, device);
    return 0;
}

int vqxs_alarm_manager_add_general_event(vqxs::alarm_manager *manager, int32_t event,
                                         const vqxs_alarm_param_t *param, int32_t state,
                                         int32_t reset_all) {
    if (manager == nullptr || !manager->run) return VQXS_E_INTERNAL;
    mgr_general_event_t e{};
    e.key.event = event;
    // Without parameters the key is the event code with zeros. The off call must pass the same
    // values as the on call, or use reset_all.
    if (param != nullptr) {
        e.key.device = param->device;
        e.key.a = param->a;
        e.key.b = param->b;
    }
    e.state = state;
    e.reset_all = reset_all;
    std::lock_guard<std::mutex> g(manager->run->queue_mutex);
    manager->run->general_queue.push_back(e);
    return 0;
}

int vqxs_alarm_log_value(vqxs::alarm_manager *manager, const char *name, double value,
                         int32_t time) {
    if (manager == nullptr || !manager->run || name == nullptr) return VQXS_E_INTERNAL;
    std::lock_guard<std::mutex> g(manager->run->queue_mutex);
    // Names that no logger action watches are dropped here with success, so ordinary logging does
    // not fill the queue.
    if (manager->run->log_names.count(name) == 0) return 0;
    manager->run->log_queue.push_back({name, value, time});
    return 0;
}

int vqxs_alarm_log_state_set(vqxs::alarm_manager *manager, const char *name, int32_t) {
    if (manager == nullptr || !manager->run || name == nullptr) return VQXS_E_INTERNAL;
    std::lock_guard<std::mutex> g(manager->run->queue_mutex);
    // Queues the name of a variable whose alarm was ended by hand. The round looks for it among
    // the variable actions only, and stops the repeats of those that are on.
    manager->run->end_queue.emplace_back(name);
    return 0;
}

int vqxs_alarm_manager_note(vqxs::alarm_manager *manager, const char *name, uint8_t alarm_type,
                            uint32_t alarm_id, const char *text, const char *user,
                            bool termination) {
    if (manager == nullptr || !manager->run || name == nullptr) return VQXS_E_INTERNAL;
    std::lock_guard<std::mutex> g(manager->run->queue_mutex);
    // Null texts become empty ones, and all texts are copied, so the caller may free its own right
    // after the call.
    manager->run->note_queue.push_back({name, alarm_type, alarm_id, text != nullptr ? text : "",
                                        user != nullptr ? user : "", termination});
    return 0;
}

int vqxs_alarm_action_state(vqxs::alarm_manager *manager, const vqxs_alarm_action_t *action,
                            uint8_t *on) {
    // Cleared before the checks, so a refused call leaves a defined 0 behind.
    if (on != nullptr) *on = 0;
    if (manager == nullptr || action == nullptr || action->kind != VQXS_ALARM_SOURCE_GENERAL)
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_INTERNAL, "alarm action state: not general");
    // An action that was switched off still has on set until the next round closes its alarm; the
    // second test reports it as off at once.
    if (on != nullptr) *on = action->on != 0 && vqxs_alarm_action_is_active(action) ? 1 : 0;
    return 0;
}
