/*
 * Delivers queued alarm notices to the configured outputs and repeats or retries them. Each output
 * that is switched on and of a known kind has its own queue and, with threads on, its own worker;
 * notify puts a copy in the queue, and the output's step takes it out and hands it to the kind's
 * deliver function. What remains to be done is filed as a retry or a running repeat under the
 * output's lock, which callers on other threads also take to drop or hurry these entries. The
 * first delivery of a notice with a pending id is settled through the hooks, by the kind itself on
 * early confirmation or after the attempt. Stopping sets a flag, wakes the workers with a null
 * queue entry and joins them, and only then are the queues and the pool freed.
 */
#include "alarms/alarm_out.h"

#include "alarms/alarm_out_kind.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "alarms/email_smtp.h"
#include "base/status.h"
#include "base/watchdog.h"
#include "common/email_message.h"
#include "common/fifo.h"
#include "common/sys/error.h"
#include "common/sys/sync.h"
#include "common/sys/time.h"

// The kinds this build delivers, one row each; a "type" of no row is skipped at open.
const alarm_out_kind_t *const kAlarmOutKinds[] = {
    &alarm_out_kind_email,
    &alarm_out_kind_exec,
    &alarm_out_kind_sound,
    &alarm_out_kind_phone,
    &alarm_out_kind_gsm,
    &alarm_out_kind_zt424sms,
    &alarm_out_kind_zt438sms,
    &alarm_out_kind_dwk,
    &alarm_out_kind_asc105,
    &alarm_out_kind_zt821,
    &alarm_out_kind_zt432,
    &alarm_out_kind_zt416,
    &alarm_out_kind_zt420,
    &alarm_out_kind_zt424dout,
    &alarm_out_kind_zt438dout,
    &alarm_out_kind_zt681,
};

// The match is exact and case-sensitive. A type without a row gives null; open then still lists
// the output but gives it no queue, and notify answers "not supported" for it.
const alarm_out_kind_t *alarm_out_kind_find(const char *type) {
    if (!type) return nullptr;
    for (const alarm_out_kind_t *k : kAlarmOutKinds)
        if (strcmp(k->type, type) == 0) return k;
    return nullptr;
}

// When there is no watchdog or the entry cannot be added, wd_ ends up null and the destructor
// removes nothing. The id is cut to 16 bits for the watchdog, so output 65537 would show as 1.
alarm_out_watch::alarm_out_watch(int32_t code, uint32_t output_id, const char *text) {
    wd_ = vqxs_watchdog_engine();
    if (wd_ && vqxs_watchdog_add(wd_, code, uint16_t(output_id), 0, text, &entry_) != 0)
        wd_ = nullptr;
}

// The entry lives as long as the object, so each way out of the guarded scope, early returns and
// exceptions included, takes it away.
alarm_out_watch::~alarm_out_watch() {
    if (wd_) vqxs_watchdog_remove(wd_, entry_);
}

// A missing key and an empty one look the same to the caller; the result can go straight into a
// std::string, which a null could not.
const char *alarm_out_value(const cfg_node_t *tree, const cfg_node_t *node, const char *key) {
    const char *v = cfg_get_value(tree, node, key);
    return v ? v : "";
}

// An empty value counts as not set, so callers can treat null as the one sign to fall back.
const char *alarm_out_own(const vqxs_alarm_notice_t *n, const char *key) {
    const char *v = vqxs_alarm_notice_key(n, key);
    return v && *v ? v : nullptr;
}

// Callable in the middle of a delivery. A part index is reported as often as it is confirmed,
// while the whole message is settled once: settled_early blocks a second call and tells
// alarm_out_attempt that the settling is done. Pending id 0 means there is nothing to settle.
void alarm_out_confirm(vqxs_alarm_out_t *o, const vqxs_alarm_notice_t *n, uint32_t index) {
    const vqxs_alarm_out_hooks_t &h = o->pool->hooks;
    if (n->pending_id == 0) return;
    if (index != VQXS_ALARM_OUT_WHOLE) {
        if (h.part_delivered) h.part_delivered(h.user, o->id, n, index);
    } else if (!o->settled_early) {
        o->settled_early = true;
        if (h.settled) h.settled(h.user, o->id, n, 0);
    }
}

void alarm_out_tell(vqxs_alarm_out_t *o, const vqxs_alarm_notice_t *n, int status,
                    const std::string &what) {
    const vqxs_alarm_out_hooks_t &h = o->pool->hooks;
    if (h.outcome) h.outcome(h.user, o->id, n, int32_t(sys_time_now()), status, what.c_str());
}

std::string alarm_out_message(const vqxs_alarm_notice_t *n, const char *own_key,
                              const char *add_key, const char *separator) {
    return alarm_out_message(n, own_key, add_key, separator, n->text);
}

// The action's own text wins; without one the generated text is used, and without that the
// action's name. With own text "Pump", separator ": " and generated "Level high", an add key of
// "1" gives "Pump: Level high" and "0" gives "Pump". An add key that is not a number counts as 0.
std::string alarm_out_message(const vqxs_alarm_notice_t *n, const char *own_key,
                              const char *add_key, const char *separator,
                              const std::string &generated) {
    const char *own = alarm_out_own(n, own_key);
    if (!own) return !generated.empty() ? generated : n->action_name;
    std::string text = own;
    const char *add = vqxs_alarm_notice_key(n, add_key);
    if (add && atoi(add) > 0 && !generated.empty()) text += std::string(separator) + generated;
    return text;
}

// The result is empty for a notice without a device, without the hook, or when the hook reports
// failure; callers cannot tell these cases apart.
std::string alarm_out_event_text(vqxs_alarm_out_t *o, const vqxs_alarm_notice_t *n, int kind) {
    const vqxs_alarm_out_hooks_t &h = o->pool->hooks;
    if (n->device_id == 0 || !h.event_text) return "";
    char text[VQXS_ALARM_NOTICE_TEXT_SIZE] = "";
    if (h.event_text(h.user, n, kind, text, sizeof text) != 0) return "";
    // Ends the text even if the hook filled the whole buffer.
    text[sizeof text - 1] = '\0';
    return text;
}

namespace {

// The output's stop check of its device calls: a closing pool ends a call that waits. The
// class's report that its device took the message confirms the message being sent.
int alarm_out_stop_check(void *user, int kind, int, int, int) {
    auto *o = static_cast<vqxs_alarm_out_t *>(user);
    // A delivered report is answered with 0 even while the output is stopping. sending is null
    // during a plain alarm_out_device_call, so such a call confirms no notice.
    if (kind == DEV_PROGRESS_DELIVERED) {
        if (o->sending != nullptr && !o->sending_confirmed) {
            o->sending_confirmed = true;
            alarm_out_confirm(o, o->sending, o->sending_index);
        }
        return 0;
    }
    return o->stopping.load() ? SYS_E_CANCELLED : 0;
}

} // namespace

// A kind's device_type takes precedence over the configured type. The output itself is passed as
// the callback's user pointer, so it must outlive the call; that holds because workers are joined
// before the outputs are freed.
int alarm_out_device_call(vqxs_alarm_out_t *o, uint32_t code, void *param1, uint32_t size1,
                          void *param2, uint32_t size2) {
    const vqxs_alarm_out_hooks_t &h = o->pool->hooks;
    if (!h.device_call) return VQXS_E_INTERNAL;
    const char *type = o->kind->device_type ? o->kind->device_type : o->type.c_str();
    return h.device_call(h.user, o->device_id, type, code, param1, size1, param2, size2,
                         alarm_out_stop_check, o);
}

// Like alarm_out_device_call, but names the notice (or its part) being sent, so that the stop
// check can confirm it while the call is still running. The fields are reset on each send, since
// one delivery may make several.
int alarm_out_device_send(vqxs_alarm_out_t *o, const vqxs_alarm_notice_t *n, uint32_t index,
                          uint32_t code, void *param1, uint32_t size1, void *param2,
                          uint32_t size2) {
    o->sending = n;
    o->sending_index = index;
    o->sending_confirmed = false;
    int rc = alarm_out_device_call(o, code, param1, size1, param2, size2);
    // A device that reported nothing on the way is confirmed by its success status. If it did
    // report and the call failed later, the confirmation stands.
    if (rc == 0 && !o->sending_confirmed) alarm_out_confirm(o, n, index);
    // Cleared so that a later device call of this output cannot confirm a notice that is finished
    // and perhaps freed.
    o->sending = nullptr;
    return rc;
}

// Cuts to size - 1 bytes and terminates; a null source gives an empty text. The cut is by bytes
// and may split a UTF-8 character, which alarm_out_cut avoids.
void alarm_out_copy(char *dst, size_t size, const char *src) {
    snprintf(dst, size, "%s", src ? src : "");
}

// Cuts to at most max bytes without splitting a UTF-8 character: while the first byte left out is
// a continuation byte, the cut moves back. For "abé" (4 bytes) and max 3, byte 3 is the second
// half of "é", so the cut moves to 2 and gives "ab".
std::string alarm_out_cut(const std::string &s, size_t max) {
    if (s.size() <= max) return s;
    size_t n = max;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
        --n;
    return s.substr(0, n);
}

namespace {

constexpr uint32_t kAlarmOutRepeatMaxMin = 1440;
// Stands for "nothing is due"; real waits are capped one below it so that they cannot be mistaken
// for it.
constexpr uint32_t kAlarmOutNoWait = UINT32_MAX;
// The longest a worker waits before it reports to the watchdog again.
constexpr uint32_t kAlarmOutWatchdogPeriodMs = 60000;

// The action id takes the upper half and the alarm id the lower, so two different pairs cannot
// collide: action 2 with alarm 5 gives 0x0000000200000005.
uint64_t alarm_out_key(uint32_t action_id, uint32_t alarm_id) {
    return (uint64_t(action_id) << 32) | alarm_id;
}

// Minutes between repeats: the notice's own "repeat" when present and not empty, else the
// output's; values outside 1..1440 mean no repeat.
uint32_t alarm_out_repeat_min(const vqxs_alarm_out_t *o, const vqxs_alarm_notice_t *n) {
    const char *own = vqxs_alarm_notice_key(n, "repeat");
    // With 30 on the output, a notice without the key repeats every 30 minutes, "0" switches its
    // repeats off, and "2000" does too, since values out of range are not clamped. Text that is
    // not a number reads as 0.
    long v = own && *own ? strtol(own, nullptr, 10) : long(o->repeat_min);
    return v >= 1 && v <= long(kAlarmOutRepeatMaxMin) ? uint32_t(v) : 0;
}

// Tells the manager that the first delivery of a notice it queued is settled.
void alarm_out_settle(vqxs_alarm_out_t *o, const vqxs_alarm_notice_t *n, int status) {
    const vqxs_alarm_out_hooks_t &h = o->pool->hooks;
    if (h.settled && n->pending_id != 0) h.settled(h.user, o->id, n, status);
}

// Delivers and, when it fails, schedules the first retry. first: the notice's first delivery
// or one of its retries (not a repeat), settled when it ends. Returns 1 (one attempt made).
int alarm_out_attempt(vqxs_alarm_out_t *o, const std::shared_ptr<const vqxs_alarm_notice_t> &n,
                      int32_t code, uint32_t attempts_left, bool first) {
    // Taken before the delivery so that a device becoming ready meanwhile shows as a changed count
    // below.
    const uint64_t ready_before = o->device_ready.load();
    o->settled_early = false;
    int status = o->kind->deliver(o, n.get(), code);
    // Settled by its kind as soon as the peer confirmed it.
    if (o->settled_early) first = false;
    // A configuration error stays one: retrying cannot help.
    const bool retry =
        status != 0 && status != VQXS_ALARM_OUT_CONFIG_ERROR && attempts_left > 0;
    // Delivered: forgotten at once, before a kill could make it go again. A failure while the
    // pool closes (the device going, the attempt cancelled) stays to be delivered.
    if (first && (status == 0 || (!retry && !o->stopping.load())))
        alarm_out_settle(o, n.get(), status);
    const vqxs_alarm_out_hooks_t &h = o->pool->hooks;
    const int32_t now = int32_t(sys_time_now());
    // Told for each attempt, failed ones, retries and repeats included, unlike the settling, which
    // concerns the first delivery.
    if (h.sent) h.sent(h.user, o->id, n->action_id, n->alarm_id, now, status);
    if (h.tested && n->kind == VQXS_ALARM_NOTICE_TEST)
        h.tested(h.user, o->id, o->name.c_str(), n.get(), now, status);
    if (retry) {
        // The delivery ran without the lock, so a slow peer does not hold up other callers. The
        // count is compared under the same lock that vqxs_alarm_out_device_ready holds when
        // raising it: either that call finds this retry in the list, or the changed count is seen
        // here.
        std::lock_guard<std::mutex> g(o->lock);
        alarm_out_retry r;
        r.notice = n;
        // The number still allowed, this retry included; the step passes one less on. With
        // retry_count 2 the first attempt stores 2, the retry runs with 1 and stores 1, and the
        // last one runs with 0 and is settled whatever its result: three attempts in all.
        r.attempts_left = attempts_left;
        r.first = first;
        // The device became ready while the attempt ran: no reason to wait for the next one.
        r.due_ms = o->device_ready.load() != ready_before
                       ? sys_tick_ms()
                       : sys_tick_ms() + uint64_t(o->pool->options.retry_delay_sec) * 1000;
        o->retries.push_back(std::move(r));
    }
    return 1;
}

int alarm_out_handle(vqxs_alarm_out_t *o, vqxs_alarm_notice_t *raw) {
    // Takes ownership of the queued notice. A retry and a repeat may both hold it, and the last
    // holder frees it.
    std::shared_ptr<const vqxs_alarm_notice_t> n(raw,
                                                 [](const vqxs_alarm_notice_t *p) { delete p; });
    uint32_t retries = o->pool->options.retry_count;
    uint64_t key = alarm_out_key(n->action_id, n->alarm_id);
    switch (n->kind) {
    case VQXS_ALARM_NOTICE_ON: {
        uint32_t repeat = alarm_out_repeat_min(o, n.get());
        uint64_t now = sys_tick_ms();
        int attempts = 0;
        // Counted from before the delivery, so the time a slow attempt takes does not push the
        // repeats back.
        uint64_t first_due = now + uint64_t(repeat) * 60000;
        // Kinds with reapply hold a state for the alarm, so they are delivered to again after a
        // restart instead of being taken as done.
        if (n->last_sent != 0 && !o->kind->reapply) {
            // Resumed after a restart: delivered already, only the repeats continue.
            int64_t left = int64_t(n->last_sent) + int64_t(repeat) * 60 - int64_t(sys_time_now());
            // Turns wall-clock seconds into a due time on the monotonic clock. With a repeat of 30
            // minutes and a last sending 10 minutes ago, 1200 seconds are left; if it was an hour
            // ago, left is negative and the repeat is due at once.
            first_due = now + uint64_t(std::max<int64_t>(0, left)) * 1000;
            alarm_out_settle(o, n.get(), 0);
        } else {
            attempts = alarm_out_attempt(o, n, VQXS_ACTION_ALARM_OUTPUT, retries, true);
        }
        // Repeats are set up even when the first delivery failed, so they run beside its retries.
        // A second "on" for the same action and alarm replaces the entry and starts its period
        // anew.
        if (repeat > 0) {
            std::lock_guard<std::mutex> g(o->lock);
            alarm_out_running r;
            r.notice = n;
            r.repeat_ms = uint64_t(repeat) * 60000;
            r.due_ms = first_due;
            o->running[key] = std::move(r);
        }
        return attempts;
    }
    case VQXS_ALARM_NOTICE_OFF: {
        // Collected under the lock and settled after it is released, so that the hook does not run
        // with the output's lock held.
        std::vector<alarm_out_retry> dropped;
        {
            std::lock_guard<std::mutex> g(o->lock);
            o->running.erase(key);
            for (auto it = o->retries.begin(); it != o->retries.end();) {
                if (alarm_out_key(it->notice->action_id, it->notice->alarm_id) == key) {
                    dropped.push_back(std::move(*it));
                    it = o->retries.erase(it);
                } else {
                    ++it;
                }
            }
        }
        // An "on" notice still waiting for its retry is given up: the end takes its place.
        for (const alarm_out_retry &r : dropped)
            if (r.first) alarm_out_settle(o, r.notice.get(), SYS_E_CANCELLED);
        // The end is delivered even when the matching "on" never got through.
        return alarm_out_attempt(o, n, VQXS_ACTION_ALARM_OUTPUT, retries, true);
    }
    case VQXS_ALARM_NOTICE_TEST:
    case VQXS_ALARM_NOTICE_REPORT:
        // Tests and reports are retried like alarms but neither start repeats nor end those that
        // are running.
        return alarm_out_attempt(o, n, VQXS_ACTION_ALARM_OUTPUT, retries, true);
    default:
        vqxs_log(SYS_LOG_WARNING, "alarm output %u: notice of unknown kind %u dropped", o->id,
                 unsigned(n->kind));
        // Settled with an error, so that a notice this code cannot handle does not remain pending.
        alarm_out_settle(o, n.get(), SYS_ERROR_NOT_SUPPORTED);
        return 0;
    }
}

// One step of an output: queued notices, then due retries and repeats. Returns the attempts
// made; *wait_ms the wait until the next due one.
int alarm_out_step(vqxs_alarm_out_t *o, uint32_t *wait_ms) {
    int attempts = 0;
    while (!o->stopping.load()) {
        vqxs_alarm_notice_t *n = nullptr;
        if (!o->inbox.empty()) {
            // The inbox holds what the worker took from the queue while waiting. It is older than
            // anything still in the queue, so it goes first to keep an "on" ahead of its "off".
            n = o->inbox.front();
            o->inbox.pop_front();
        } else {
            uint32_t length = 0;
            if (object_fifo_get(&o->fifo, &n, &length, 0) != 0) break;
        }
        // Null entries are mere wake-ups and were not counted in queued.
        if (n) {
            attempts += alarm_out_handle(o, n);
            // Lowered after the handling, so that a drain also waits for the notice being
            // delivered at the moment.
            o->queued.fetch_sub(1);
        }
    }
    uint64_t now = sys_tick_ms();
    std::vector<alarm_out_retry> due_retries;
    std::vector<std::shared_ptr<const vqxs_alarm_notice_t>> due_repeats;
    {
        // Due entries are moved out and delivered after the lock is released: alarm_out_attempt
        // takes the same non-recursive mutex to file a retry and would block itself otherwise.
        std::lock_guard<std::mutex> g(o->lock);
        for (auto it = o->retries.begin(); it != o->retries.end();) {
            if (it->due_ms <= now) {
                due_retries.push_back(std::move(*it));
                it = o->retries.erase(it);
            } else {
                ++it;
            }
        }
        for (auto &[key, r] : o->running) {
            if (r.due_ms > now) continue;
            due_repeats.push_back(r.notice);
            // The next one a whole period after this one; missed periods are not made up.
            r.due_ms += r.repeat_ms;
            // With a period of 10 minutes, a repeat due at 0:10 but reached at 0:35 would next be
            // due at 0:20, already past; it is set to 0:45 and one notice goes out instead of
            // three.
            if (r.due_ms <= now) r.due_ms = now + r.repeat_ms;
        }
    }
    for (auto &r : due_retries) {
        // Retries not reached because of a stop are dropped without being settled, so their
        // notices stay pending.
        if (o->stopping.load()) break;
        attempts += alarm_out_attempt(o, r.notice, VQXS_ACTION_ALARM_OUTPUT_3,
                                      r.attempts_left - 1, r.first);
    }
    for (auto &n : due_repeats) {
        if (o->stopping.load()) break;
        // Each repeat gets the full number of retries of its own; first is false because the
        // notice's first delivery is a separate matter.
        attempts += alarm_out_attempt(o, n, VQXS_ACTION_ALARM_OUTPUT_3,
                                      o->pool->options.retry_count, false);
    }
    // The kind's own timed work (a test message taken away, a pulse).
    uint64_t kind_next = UINT64_MAX;
    // The kind does its due work here and returns the tick of its next one; UINT64_MAX leaves the
    // wait to the retries and repeats.
    if (o->kind->due && !o->stopping.load()) kind_next = o->kind->due(o, sys_tick_ms());
    if (wait_ms) {
        uint64_t next = kind_next;
        // Looks at the lists again rather than reusing the pass above, because the attempts may
        // have added retries.
        std::lock_guard<std::mutex> g(o->lock);
        for (auto &r : o->retries)
            next = std::min(next, r.due_ms);
        for (auto &[key, r] : o->running)
            next = std::min(next, r.due_ms);
        // Read anew, since the deliveries may have taken long and the wait must count from now.
        uint64_t t = sys_tick_ms();
        if (next == UINT64_MAX)
            *wait_ms = kAlarmOutNoWait;
        else
            *wait_ms = next <= t ? 0 : uint32_t(std::min<uint64_t>(next - t, kAlarmOutNoWait - 1));
    }
    return attempts;
}

int alarm_out_thread(void *arg) {
    auto *o = static_cast<vqxs_alarm_out_t *>(arg);
    sys_thread_set_name("alarm out %u", o->id);
    vqxs::watchdog *wd = vqxs_watchdog_engine();
    std::string name = "alarm output " + std::to_string(o->id);
    // Without a watchdog, or when it refuses the thread, the worker runs on unwatched.
    if (wd && vqxs_watchdog_add_thread(wd, name.c_str()) != 0) wd = nullptr;
    while (!o->stopping.load()) {
        uint32_t wait = kAlarmOutNoWait;
        alarm_out_step(o, &wait);
        if (wd) vqxs_watchdog_update_thread(wd, 0);
        // The step may have swallowed the wake-up of a stop. As the flag is set before that
        // wake-up is queued, it is visible here and the worker does not go back to waiting.
        if (o->stopping.load()) break;
        vqxs_alarm_notice_t *n = nullptr;
        uint32_t length = 0;
        // Sleeps on the queue until a notice, a wake-up or the next due time, but no longer than
        // the watchdog period. A notice taken here goes to the inbox, so that alarm_out_step
        // remains the one place that handles them.
        if (object_fifo_get(&o->fifo, &n, &length, std::min(wait, kAlarmOutWatchdogPeriodMs)) ==
                0 &&
            n)
            o->inbox.push_back(n);
    }
    if (wd) vqxs_watchdog_remove_thread(wd);
    return 0;
}

// Needs the worker joined, as the inbox has no lock. Notices are freed without being settled, so
// those with a pending id stay to be delivered; deleting a leftover null wake-up does nothing.
void alarm_out_free_queued(vqxs_alarm_out_t *o) {
    for (auto *n : o->inbox)
        delete n;
    o->inbox.clear();
    if (!o->fifo_ready) return;
    vqxs_alarm_notice_t *n = nullptr;
    uint32_t length = 0;
    while (object_fifo_get(&o->fifo, &n, &length, 0) == 0)
        delete n;
}

void alarm_out_stop_all(vqxs_alarm_out_pool_t *pool) {
    // The flags are set on all outputs before the first join, so the workers wind down side by
    // side and the wait is about that of the slowest one. If the queue is full the wake-up is not
    // needed, because the worker finds an entry anyway.
    for (auto &o : pool->outputs) {
        o->stopping.store(true);
        if (o->thread_started && o->fifo_ready) {
            vqxs_alarm_notice_t *wake = nullptr;
            object_fifo_put(&o->fifo, &wake, sizeof wake, 0);
        }
    }
    for (auto &o : pool->outputs) {
        if (!o->thread_started) continue;
        sys_thread_join(&o->thread, nullptr);
        sys_thread_close(&o->thread);
        o->thread_started = false;
    }
}

// Call after alarm_out_stop_all. It also serves a failed open, where some outputs have no queue
// yet; fifo_ready tells them apart.
void alarm_out_destroy(vqxs_alarm_out_pool_t *pool) {
    for (auto &o : pool->outputs) {
        alarm_out_free_queued(o.get());
        if (o->fifo_ready) object_fifo_destroy(&o->fifo);
        o->fifo_ready = false;
    }
    delete pool;
}

} // namespace

// A caller's options replace the whole set in open, so start from these defaults and change single
// fields.
void vqxs_alarm_out_options_init(vqxs_alarm_out_options_t *options) {
    if (!options) return;
    options->threads = 1;
    options->retry_count = 2;
    options->retry_delay_sec = 60;
    options->send_timeout_sec = 60;
    options->run_timeout_ms = 120000;
    options->sounds_dir = nullptr;
}

int vqxs_alarm_notice_set_key(vqxs_alarm_notice_t *notice, const char *key, const char *value) {
    // A key that does not fit with its NUL is refused, because a shortened one could match another
    // key; an overlong value is merely cut.
    if (!notice || !key || !*key || strlen(key) >= VQXS_ALARM_NOTICE_KEY_SIZE)
        return SYS_ERROR_INVALID_PARAMETER;
    // An impossible count is taken as an empty list, which keeps the loop below inside the array.
    if (notice->key_count > VQXS_ALARM_NOTICE_KEYS_MAX) notice->key_count = 0;
    vqxs_alarm_notice_key_t *slot = nullptr;
    for (uint32_t i = 0; i < notice->key_count; ++i)
        if (strcmp(notice->keys[i].key, key) == 0) slot = &notice->keys[i];
    if (!slot) {
        // Reached for new keys alone: replacing the value of an existing key works in a full
        // notice too.
        if (notice->key_count == VQXS_ALARM_NOTICE_KEYS_MAX) return SYS_ERROR_NOT_ENOUGH_MEMORY;
        slot = &notice->keys[notice->key_count++];
        alarm_out_copy(slot->key, sizeof slot->key, key);
    }
    alarm_out_copy(slot->value, sizeof slot->value, value);
    return 0;
}

int vqxs_alarm_notice_take_keys(vqxs_alarm_notice_t *notice, const cfg_node_t *tree,
                                const cfg_node_t *node) {
    if (!notice || !tree || !node) return SYS_ERROR_INVALID_PARAMETER;
    char path[1024];
    int rc = cfg_node_path(tree, node, path, sizeof path);
    if (rc != 0) return rc;
    // Lookups take the path without its leading "/".
    const char *relative = path[0] == '/' ? path + 1 : path;
    cfg_iter_t it;
    if (!cfg_values_begin(tree, relative, &it)) return 0;
    // A key that cannot be stored does not end the loop: the rest are still taken and the first
    // error is returned.
    int first = 0;
    while (const char *value = cfg_iter_next(&it)) {
        const char *key = cfg_iter_key(&it);
        // cfg_id says which output is meant and is not a parameter for it.
        if (!key || strcmp(key, "cfg_id") == 0) continue;
        int r = vqxs_alarm_notice_set_key(notice, key, value);
        if (r != 0 && first == 0) first = r;
    }
    return first;
}

const char *vqxs_alarm_notice_key(const vqxs_alarm_notice_t *notice, const char *key) {
    if (!notice || !key) return nullptr;
    // The count is limited to the array here as well, since the notice is const and cannot be
    // repaired. The returned pointer leads into the notice and lasts no longer than it does.
    uint32_t count = std::min<uint32_t>(notice->key_count, VQXS_ALARM_NOTICE_KEYS_MAX);
    for (uint32_t i = 0; i < count; ++i)
        if (strcmp(notice->keys[i].key, key) == 0) return notice->keys[i].value;
    return nullptr;
}

int vqxs_alarm_out_pool_open(vqxs_alarm_out_pool_t **pool, const cfg_node_t *tree,
                             const vqxs_alarm_out_hooks_t *hooks,
                             const vqxs_alarm_out_options_t *options) {
    if (!pool || !tree) return SYS_ERROR_INVALID_PARAMETER;
    *pool = nullptr;
    email_message_set_sender(vqxs_email_sender);
    auto *p = new (std::nothrow) vqxs_alarm_out_pool_t;
    if (!p) return SYS_ERROR_NOT_ENOUGH_MEMORY;
    if (hooks) p->hooks = *hooks;
    vqxs_alarm_out_options_init(&p->options);
    if (options) p->options = *options;
    p->sounds_dir = p->options.sounds_dir ? p->options.sounds_dir : "";
    p->options.sounds_dir = nullptr; // the caller's text may go away; the copy stays
    try {
        cfg_iter_t it;
        if (cfg_children_begin(tree, "alarm/out", &it)) {
            while (auto *node = static_cast<const cfg_node_t *>(cfg_iter_next_item(&it))) {
                auto o = std::make_unique<vqxs_alarm_out_t>();
                o->pool = p;
                // A missing id reads as 0 and is skipped below; 0 also means "every output" in
                // vqxs_alarm_out_stop, so no output may have it.
                long id = cfg_get_int(tree, node, "id", 0);
                o->name = alarm_out_value(tree, node, "name");
                o->type = alarm_out_value(tree, node, "type");
                if (id <= 0) {
                    vqxs_log(SYS_LOG_WARNING, "alarm output <%s>: no valid id, skipped",
                             o->name.c_str());
                    continue;
                }
                o->id = uint32_t(id);
                // The first output with an id keeps it.
                if (p->find(o->id)) {
                    vqxs_log(SYS_LOG_WARNING, "alarm output <%s>: id %u used twice, skipped",
                             o->name.c_str(), o->id);
                    continue;
                }
                // The presence of the key counts, not its value: "off" set to "0" switches the
                // output off too.
                o->off = cfg_get_value(tree, node, "off") != nullptr;
                o->device_id = cfg_get_int(tree, node, "device_id", 0);
                o->repeat_min = uint32_t(std::max(0, cfg_get_int(tree, node, "repeat", 0)));
                o->kind = alarm_out_kind_find(o->type.c_str());
                if (!o->kind) {
                    vqxs_log(SYS_LOG_NOTICE,
                             "alarm output %u <%s>: type \"%s\" is not delivered by this server",
                             o->id, o->name.c_str(), o->type.c_str());
                } else {
                    // A settings error is logged and kept in o->error, but the output is still
                    // started.
                    o->settings = o->kind->read(tree, node, &o->error);
                    if (!o->error.empty())
                        vqxs_log(SYS_LOG_ERROR, "alarm output %u <%s>: %s", o->id, o->name.c_str(),
                                 o->error.c_str());
                }
                p->outputs.push_back(std::move(o));
            }
        }
        // Threads start after all outputs are read. From here until the pool is destroyed the list
        // does not change, which lets the lookups by id go without a lock.
        for (auto &o : p->outputs) {
            if (!o->kind || o->off) continue;
            alarm_out_watch watch(VQXS_ACTION_ALARM_OUTPUT_2, o->id, o->name.c_str());
            object_fifo_init(&o->fifo);
            if (object_fifo_create(&o->fifo, sizeof(void *), 16, 1) != 0) {
                // Copied because alarm_out_destroy frees the output before the message is built.
                uint32_t id = o->id;
                alarm_out_stop_all(p);
                alarm_out_destroy(p);
                return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_SYSTEM,
                                      "alarm output %u: unable to create its queue", id);
            }
            // Set as soon as the queue exists and before the thread starts: stopping sends no
            // wake-up, and destroying frees no queue, without it.
            o->fifo_ready = true;
            if (p->options.threads) {
                sys_thread_init(&o->thread);
                int rc = sys_thread_create(&o->thread, alarm_out_thread, o.get(), 1);
                if (rc != 0) {
                    alarm_out_stop_all(p);
                    alarm_out_destroy(p);
                    return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_SYSTEM,
                                          "alarm output: unable to start its thread (%d)", rc);
                }
                o->thread_started = true;
            }
            if (p->hooks.host_event)
                p->hooks.host_event(p->hooks.user, VQXS_ALARM_OUT_EVENT_CREATE,
                                    uint32_t(o->name.size() + 1), o->name.c_str());
        }
    } catch (const std::exception &ex) {
        // Workers started before the exception still use the pool, so they are joined before it is
        // freed.
        alarm_out_stop_all(p);
        alarm_out_destroy(p);
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_SYSTEM, "alarm outputs: %s", ex.what());
    }
    *pool = p;
    return 0;
}

void vqxs_alarm_out_pool_close(vqxs_alarm_out_pool_t *pool) {
    if (!pool) return;
    {
        alarm_out_watch watch(VQXS_ACTION_ALARM_POOL_STOP, 0, "alarm output pool stop");
        alarm_out_stop_all(pool);
    }
    // Comes after the joins, when no worker can call a hook any more, and before the destroy,
    // because the hooks are stored in the pool.
    if (pool->hooks.host_event)
        pool->hooks.host_event(pool->hooks.user, VQXS_ALARM_OUT_EVENT_STOP, 0, nullptr);
    alarm_out_watch watch(VQXS_ACTION_ALARM_POOL_DESTROY, 0, "alarm output pool destroy");
    alarm_out_destroy(pool);
}

static int alarm_out_not_found(uint32_t number) {
    return vqxs_error_set(SYS_LOG_WARNING, VQXS_E_INTERNAL, "alarm output %u not found", number);
}

// Returns 0 once queued, 1 for an output that is switched off, otherwise an error. Success says
// nothing about the delivery, whose result comes through the hooks.
int vqxs_alarm_out_notify(vqxs_alarm_out_pool_t *pool, uint32_t output_id,
                          const vqxs_alarm_notice_t *notice) {
    if (!pool || !notice) return SYS_ERROR_INVALID_PARAMETER;
    vqxs_alarm_out_t *o = pool->find(output_id);
    if (!o) return alarm_out_not_found(output_id);
    if (!o->kind) return SYS_ERROR_NOT_SUPPORTED;
    if (o->off) return 1;
    // The queue gets its own copy, so the caller may reuse the notice at once. Its texts are
    // terminated below because the worker reads them as C strings.
    auto *copy = new (std::nothrow) vqxs_alarm_notice_t(*notice);
    if (!copy) return SYS_ERROR_NOT_ENOUGH_MEMORY;
    copy->action_name[sizeof copy->action_name - 1] = '\0';
    copy->user[sizeof copy->user - 1] = '\0';
    copy->text[sizeof copy->text - 1] = '\0';
    copy->event[sizeof copy->event - 1] = '\0';
    if (copy->key_count > VQXS_ALARM_NOTICE_KEYS_MAX) copy->key_count = 0;
    for (uint32_t i = 0; i < copy->key_count; ++i) {
        copy->keys[i].key[sizeof copy->keys[i].key - 1] = '\0';
        copy->keys[i].value[sizeof copy->keys[i].value - 1] = '\0';
    }
    // Raised before the put: the worker may take the notice and lower the count before this thread
    // goes on, and the unsigned count would wrap below 0 in between.
    o->queued.fetch_add(1);
    int rc = object_fifo_put(&o->fifo, &copy, sizeof copy, 0);
    if (rc != 0) {
        o->queued.fetch_sub(1);
        // A failed put leaves the copy with this function; after a successful one the worker or
        // the final clean-up frees it.
        delete copy;
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_SYSTEM, "alarm output %u: queue full (%d)",
                              output_id, rc);
    }
    return 0;
}

int vqxs_alarm_out_stop(vqxs_alarm_out_pool_t *pool, uint32_t output_id, uint32_t action_id,
                        uint32_t alarm_id) {
    if (!pool) return SYS_ERROR_INVALID_PARAMETER;
    if (output_id != 0 && !pool->find(output_id)) return alarm_out_not_found(output_id);
    // Alarm id 0 matches every alarm of the action; output id 0 likewise covers every output.
    auto matches = [&](const vqxs_alarm_notice_t *n) {
        return n->action_id == action_id && (alarm_id == 0 || n->alarm_id == alarm_id);
    };
    for (auto &o : pool->outputs) {
        if (output_id != 0 && o->id != output_id) continue;
        std::vector<alarm_out_retry> dropped;
        {
            std::lock_guard<std::mutex> g(o->lock);
            std::erase_if(o->running,
                          [&](const auto &kv) { return matches(kv.second.notice.get()); });
            for (auto it = o->retries.begin(); it != o->retries.end();) {
                if (matches(it->notice.get())) {
                    dropped.push_back(std::move(*it));
                    it = o->retries.erase(it);
                } else {
                    ++it;
                }
            }
        }
        // A first delivery still waiting for its retry is given up with its alarm's repeats.
        for (const alarm_out_retry &r : dropped)
            if (r.first) alarm_out_settle(o.get(), r.notice.get(), SYS_E_CANCELLED);
    }
    // Outputs that hold a state for an alarm (a display's message, a relay) give it back: the
    // alarm no longer drives them while it is postponed or after it ended without a notice.
    if (alarm_id == 0) return 0;
    for (auto &o : pool->outputs) {
        if ((output_id != 0 && o->id != output_id) || !o->kind || !o->kind->reapply ||
            !o->fifo_ready || o->off)
            continue;
        // Goes through the queue as an ordinary "off", so the worker calls the kind's deliver on
        // its own thread, in turn with the notices already waiting. It needs one definite alarm,
        // hence the return above for alarm id 0.
        auto *release = new (std::nothrow) vqxs_alarm_notice_t{};
        if (!release) return SYS_ERROR_NOT_ENOUGH_MEMORY;
        release->kind = VQXS_ALARM_NOTICE_OFF;
        release->action_id = action_id;
        release->alarm_id = alarm_id;
        release->time = int32_t(sys_time_now());
        o->queued.fetch_add(1);
        if (object_fifo_put(&o->fifo, &release, sizeof release, 0) != 0) {
            o->queued.fetch_sub(1);
            delete release;
        }
    }
    return 0;
}

// Returns how many notices were still queued or being handled when it stopped looking, 0 when all
// were done. Failed ones waiting for a retry are not counted, so 0 does not mean that everything
// was delivered.
uint32_t vqxs_alarm_out_pool_drain(vqxs_alarm_out_pool_t *pool, uint32_t timeout_ms) {
    if (!pool || !pool->options.threads) return 0;
    auto left = [pool] {
        uint32_t n = 0;
        for (auto &o : pool->outputs)
            if (o->thread_started) n += o->queued.load();
        return n;
    };
    // The workers take their notices by themselves: this only looks, in short steps, until
    // they are done or the time is up.
    const uint64_t end = sys_tick_ms() + timeout_ms;
    uint32_t n = left();
    // A timeout of 0 gives the count at once; otherwise the wait may overrun by about one 20 ms
    // step.
    while (n != 0 && sys_tick_ms() < end) {
        sys_sleep(20);
        n = left();
    }
    return n;
}

int vqxs_alarm_out_device_ready(vqxs_alarm_out_pool_t *pool, int32_t device_id) {
    if (!pool) return SYS_ERROR_INVALID_PARAMETER;
    for (auto &o : pool->outputs) {
        if (!o->kind || o->off || o->device_id != device_id || !o->fifo_ready) continue;
        bool waiting = false;
        {
            std::lock_guard<std::mutex> g(o->lock);
            o->device_ready.fetch_add(1);
            const uint64_t now = sys_tick_ms();
            for (auto &r : o->retries) {
                // Retries are brought forward, never put off; the periods of running repeats stay
                // as they are.
                if (r.due_ms > now) r.due_ms = now;
                waiting = true;
            }
        }
        // A worker that waits for the old due time is woken to take them now.
        if (waiting && o->thread_started) {
            vqxs_alarm_notice_t *wake = nullptr;
            object_fifo_put(&o->fifo, &wake, sizeof wake, 0);
        }
    }
    return 0;
}

int vqxs_alarm_out_pool_step(vqxs_alarm_out_pool_t *pool, uint32_t *wait_ms) {
    if (wait_ms) *wait_ms = kAlarmOutNoWait;
    // With threads on, the workers make the steps; a second caller would share their unlocked
    // inbox.
    if (!pool || pool->options.threads) return 0;
    int attempts = 0;
    for (auto &o : pool->outputs) {
        if (!o->fifo_ready) continue;
        uint32_t w = kAlarmOutNoWait;
        attempts += alarm_out_step(o.get(), &w);
        // The shortest wait of all outputs, so the caller is back in time for the earliest; it
        // stays at the "nothing due" value when no output waits.
        if (wait_ms) *wait_ms = std::min(*wait_ms, w);
    }
    return attempts;
}

// Counts outputs that are switched off or of an unknown type too.
uint32_t vqxs_alarm_out_count(const vqxs_alarm_out_pool_t *pool) {
    return pool ? uint32_t(pool->outputs.size()) : 0;
}

int vqxs_alarm_out_is_supported(const vqxs_alarm_out_pool_t *pool, uint32_t output_id) {
    const vqxs_alarm_out_t *o = pool ? pool->find(output_id) : nullptr;
    // 1 for a known kind, even when the output is off, 0 for a type without a row, and -1 for no
    // such output or no pool.
    return o ? (o->kind ? 1 : 0) : -1;
}
