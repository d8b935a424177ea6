// The pool's inside, shared by the output kinds (server/alarms/out_<kind>.cpp): an output's
// record, the pool's, the table of kinds and the small helpers every kind uses. Not for users of
// the pool (they include alarm_out.h only).
//
// A kind is one row {type, read, deliver}: read copies the kind's keys of the output's section
// at open into its own settings (a configuration error goes to the output's error text, and
// then every notice is recorded as failed with it), deliver makes one attempt of one notice on
// the output's worker and returns its real status (0 delivered). The pool owns the repeats,
// retries and the "sent" hook; a kind never waits without a bound.
//
// Threads: read runs on the opener's thread; deliver runs on the output's worker only, so a
// kind's mutable state (rates, counters) kept in its settings needs no lock of its own.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "alarms/alarm_out.h"
#include "base/watchdog.h"
#include "common/cfg.h"
#include "common/fifo.h"
#include "common/sys/sync.h"

// Status of a notice on an output whose keys are in error: retrying cannot help.
#define VQXS_ALARM_OUT_CONFIG_ERROR 0x30000009

// What a kind keeps of its output's section. Each kind derives its own.
struct alarm_out_settings {
    virtual ~alarm_out_settings() = default;
};

struct vqxs_alarm_out_t;

struct alarm_out_kind_t {
    const char *type; // the output's "type" value
    // Reads the kind's keys; *error receives a configuration error (empty when none).
    std::unique_ptr<alarm_out_settings> (*read)(const cfg_node_t *tree, const cfg_node_t *node,
                                                std::string *error);
    // One attempt of the notice; its status, 0 delivered. code is the watchdog code to mark
    // the attempt with (first delivery, repeat or retry).
    int (*deliver)(vqxs_alarm_out_t *o, const vqxs_alarm_notice_t *n, int32_t code);
    // True for orders that are idempotent (displays, relays): an "on" notice resumed after a
    // restart is delivered again instead of only continuing its repeats.
    bool reapply = false;
    // May be NULL. The kind's own timed work, called at every step of the worker with the tick
    // (a test message taken away, a pulse); returns the tick it is next due (UINT64_MAX: none).
    uint64_t (*due)(vqxs_alarm_out_t *o, uint64_t now_ms) = nullptr;
    // The type keyword of the devices the output drives, when it is not the output's own
    // ("ZT424" for "ZT424SMS"); NULL: the output's type.
    const char *device_type = nullptr;
};

// The rows, one per kind (out_<kind>.cpp each define theirs).
extern const alarm_out_kind_t alarm_out_kind_email;
extern const alarm_out_kind_t alarm_out_kind_exec;
extern const alarm_out_kind_t alarm_out_kind_sound;
extern const alarm_out_kind_t alarm_out_kind_phone;
extern const alarm_out_kind_t alarm_out_kind_gsm;
extern const alarm_out_kind_t alarm_out_kind_zt424sms;
extern const alarm_out_kind_t alarm_out_kind_zt438sms;
extern const alarm_out_kind_t alarm_out_kind_dwk;
extern const alarm_out_kind_t alarm_out_kind_asc105;
extern const alarm_out_kind_t alarm_out_kind_zt821;
extern const alarm_out_kind_t alarm_out_kind_zt432;
extern const alarm_out_kind_t alarm_out_kind_zt416;
extern const alarm_out_kind_t alarm_out_kind_zt420;
extern const alarm_out_kind_t alarm_out_kind_zt424dout;
extern const alarm_out_kind_t alarm_out_kind_zt438dout;
extern const alarm_out_kind_t alarm_out_kind_zt681;

// The kind of a "type" value, or NULL when this build does not deliver it.
const alarm_out_kind_t *alarm_out_kind_find(const char *type);

// A notification that repeats while its alarm stays on.
struct alarm_out_running {
    std::shared_ptr<const vqxs_alarm_notice_t> notice;
    uint64_t repeat_ms = 0;
    uint64_t due_ms = 0; // monotonic tick of the next repeat
};

// A failed delivery waiting for its next attempt.
struct alarm_out_retry {
    std::shared_ptr<const vqxs_alarm_notice_t> notice;
    uint32_t attempts_left = 0;
    uint64_t due_ms = 0;
    bool first = false; // the notice's first delivery (not a repeat): settled when it ends
};

// One output: its settings, its fifo and its worker's state.
struct vqxs_alarm_out_t {
    vqxs_alarm_out_pool_t *pool = nullptr;
    uint32_t id = 0;
    std::string name;
    std::string type;
    bool off = false;
    const alarm_out_kind_t *kind = nullptr; // NULL: a kind this build does not deliver
    int32_t device_id = 0;
    uint32_t repeat_min = 0;
    std::string error; // a configuration error of the kind's keys
    std::unique_ptr<alarm_out_settings> settings;

    object_fifo_t fifo;
    bool fifo_ready = false;
    sys_thread_t thread;
    bool thread_started = false;
    std::atomic<bool> stopping{false};

    // Guards running and retries (notify's stop and the worker meet there).
    std::mutex lock;
    std::map<uint64_t, alarm_out_running> running;
    std::vector<alarm_out_retry> retries;
    // Counts the times the output's device said it became ready (vqxs_alarm_out_device_ready):
    // an attempt that failed while it changed is retried at once.
    std::atomic<uint64_t> device_ready{0};
    // Notices the thread took from the fifo while waiting (worker only).
    std::deque<vqxs_alarm_notice_t *> inbox;
    // Notices queued by notify and not yet handled by the worker (its first attempt made).
    std::atomic<uint32_t> queued{0};
    // Worker only: the message a device call is sending (its notice and index, see
    // alarm_out_confirm), whether the device confirmed it, and whether the attempt under way
    // was settled already by its kind.
    const vqxs_alarm_notice_t *sending = nullptr;
    uint32_t sending_index = 0;
    bool sending_confirmed = false;
    bool settled_early = false;

    template <class T> T &as() { return static_cast<T &>(*settings); }
};

struct vqxs_alarm_out_pool_t {
    vqxs_alarm_out_hooks_t hooks{};
    vqxs_alarm_out_options_t options{};
    std::vector<std::unique_ptr<vqxs_alarm_out_t>> outputs;
    std::string sounds_dir; // the options' copy

    vqxs_alarm_out_t *find(uint32_t id) const {
        for (auto &o : outputs)
            if (o->id == id) return o.get();
        return nullptr;
    }
};

// Marks a long operation in the engine's watchdog for its scope (nothing without an engine).
class alarm_out_watch {
  public:
    alarm_out_watch(int32_t code, uint32_t output_id, const char *text);
    ~alarm_out_watch();
    alarm_out_watch(const alarm_out_watch &) = delete;
    alarm_out_watch &operator=(const alarm_out_watch &) = delete;

  private:
    vqxs::watchdog *wd_ = nullptr;
    uint32_t entry_ = 0;
};

// The peer confirmed a message of the notice: index is its bit in delivered_mask (the
// part_delivered hook is told), or VQXS_ALARM_OUT_WHOLE for a notice of one message (it is
// settled as delivered now, before the kind writes its record; the attempt's end does not
// settle it again). A kind calls it as soon as the confirmation is in.
#define VQXS_ALARM_OUT_WHOLE UINT32_MAX
void alarm_out_confirm(vqxs_alarm_out_t *o, const vqxs_alarm_notice_t *n, uint32_t index);
// A device call of the kind that sends message index of the notice: a class that reports
// DEV_PROGRESS_DELIVERED confirms it at once (alarm_out_confirm); a call that answers 0 without
// that report confirms it at its end. The call's status.
int alarm_out_device_send(vqxs_alarm_out_t *o, const vqxs_alarm_notice_t *n, uint32_t index,
                          uint32_t code, void *param1, uint32_t size1, void *param2,
                          uint32_t size2);
// Tells the outcome hook of one message of an attempt (see vqxs_alarm_out_hooks_t::outcome).
void alarm_out_tell(vqxs_alarm_out_t *o, const vqxs_alarm_notice_t *n, int status,
                    const std::string &what);
// The wave file name to play for a notice: the alarm's own key own_key, else the output's
// default, else a device event's sound file as its class names it, else "alarm.wav". A name
// that is not a plain file name of the sounds directory ("/", "\" or "..") gives "" and a log
// line.
std::string alarm_out_sound_file(vqxs_alarm_out_t *o, const vqxs_alarm_notice_t *n,
                                 const char *own_key, const std::string &fallback);
// Plays the file name of the sounds directory on the playback device (empty: the default), if
// its length stays within the pool's run bound (else SYS_ERROR_TIMEOUT, not played). Logs the
// outcome; its status.
int alarm_out_play(vqxs_alarm_out_t *o, const std::string &device, const std::string &name);
// A driver call on the output's device through the pool's hook (0x30000002 without one), its
// device type the kind's device_type or else the output's type.
int alarm_out_device_call(vqxs_alarm_out_t *o, uint32_t code, void *param1, uint32_t size1,
                          void *param2, uint32_t size2);
// A key's value of the section, "" when missing.
const char *alarm_out_value(const cfg_node_t *tree, const cfg_node_t *node, const char *key);
// The notice's own value of key when present and not empty, else NULL.
const char *alarm_out_own(const vqxs_alarm_notice_t *n, const char *key);
// src (NULL: empty) into dst of size bytes, cut and terminated.
void alarm_out_copy(char *dst, size_t size, const char *src);
// The message of a notice: the alarm's own text (own_key), followed after separator by the
// generated description when the key add_key is a number above 0; without an own text the
// description, else the action's name.
std::string alarm_out_message(const vqxs_alarm_notice_t *n, const char *own_key,
                              const char *add_key, const char *separator);
// As above with the generated description given (empty: none).
std::string alarm_out_message(const vqxs_alarm_notice_t *n, const char *own_key,
                              const char *add_key, const char *separator,
                              const std::string &generated);
// The device's text of a device event's alarm for the output kind (VQXS_ALARM_TEXT_*) through
// the pool's hook; "" for another alarm, without the hook or when the class has none.
std::string alarm_out_event_text(vqxs_alarm_out_t *o, const vqxs_alarm_notice_t *n, int kind);
// s cut to at most max bytes without splitting a UTF-8 character.
std::string alarm_out_cut(const std::string &s, size_t max);
