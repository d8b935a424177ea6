/*
 * Keeps the active alarms and the runtimes of alarm actions in memory, moves alarms through their
 * states and carries both over a restart in state files. Init loads the files into two maps and
 * puts the list in a global registry, which vqxs_alarm_state_save_all walks to write the files
 * again. A save reads the maps under the list's mutex, while the functions that look up or change
 * alarms take no lock themselves, so their callers need to hold it. Alarm changes move a counter
 * that clients compare with their own. The last part words alarms in Polish.
 */
#include "alarms/active.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "alarms/state_record.h"
#include "base/cache_file.h"
#include "base/config.h"
#include "base/status.h"
#include "common/byteorder.h"
#include "common/log.h"
#include "common/sys/file.h"
#include "common/sys/time.h"
#include "records/alarm_records.h"

namespace {

// The state record's fields in order: type, number, state, active flag, begin, end, end of
// the postponement, name, user, comment, source, condition, threshold, description flag,
// description, device, event, parameter, general event's record.
static_assert(1 + 4 + 1 + 1 + 4 + 4 + 4 + VQXS_ALARM_NAME_SIZE + VQXS_ALARM_USER_SIZE +
                      VQXS_ALARM_COMMENT_SIZE + VQXS_ALARM_SOURCE_SIZE + 1 + 8 + 1 +
                      VQXS_ALARM_DESCRIPTION_SIZE + 2 + 2 + 4 + 2 + 4 + 4 ==
                  VQXS_ALARM_STATE_RECORD_SIZE,
              "alarm state record size");

// The lists whose state files vqxs_alarm_state_save_all writes.
std::mutex g_active_registry_mutex;
// The pointers are not owned: init adds a list and destroy takes it out before freeing its maps.
// Saving takes the registry's mutex first and a list's own mutex second; code that took them the
// other way round could deadlock with it.
std::vector<vqxs_alarm_active_list_t *> g_active_registry;

// State files by type 1 to 5.
const char *const active_state_files[VQXS_ALARM_TYPE_COUNT] = {"pvar.dat", "pdevent.dat", "pdb.dat",
                                                               "pgen.dat", "plog.dat"};
// State files by source kind 0 to 5.
#define VQXS_ALARM_KIND_FILES 6
// The order differs from the table by type: pdevent.dat is kind 0 here but belongs to type 2
// above. No alarm type maps to kind 5, so preport.dat receives action runtimes only.
const char *const active_kind_files[VQXS_ALARM_KIND_FILES] = {
    "pdevent.dat", "pvar.dat", "plog.dat", "pdb.dat", "pgen.dat", "preport.dat"};

// The number of the variable of a name, from the engine.
std::atomic<vqxs_alarm_var_number_fn> g_active_var_number{nullptr};

// Copies at most size - 1 bytes and always terminates, so "abcdef" into 4 bytes gives "abc". A
// null source gives an empty text. The size must be at least 1, because size - 1 is unsigned and
// would wrap at 0.
void active_copy_text(char *dst, size_t size, const char *src) {
    if (src == nullptr) src = "";
    size_t n = strnlen(src, size - 1);
    memcpy(dst, src, n);
    dst[n] = '\0';
}

// What an operator did, for the alarm's action: through the hook, or to the log while no
// alarm manager takes it.
void active_note(vqxs_alarm_active_list_t *list, const vqxs_alarm_active_t *a, const char *text,
                 const char *comment, const char *user) {
    // The hook gets the untranslated text and the pointers as they came, null ones included; only
    // the log line replaces null with an empty text.
    if (list->action_note != nullptr) {
        list->action_note(list->action_note_ctx, a, text, comment, user);
        return;
    }
    vqxs_log(SYS_LOG_NOTICE, "alarm %u <%s>: %s, comment: <%s>, user: <%s>", a->id, a->name,
             vqxs_translate(text), comment != nullptr ? comment : "", user != nullptr ? user : "");
}

// The directory is copied into a string of its own while the paths are locked, so nothing points
// into the settings after the unlock.
std::string active_state_path(vqxs::config *cfg, const char *name) {
    const vqxs_config_settings_t *st = vqxs_config_lock_paths(cfg);
    std::string path = st->dir_data != nullptr ? st->dir_data : "";
    vqxs_config_unlock_paths(cfg);
    return path + "/" + name;
}

// The source kind of an active alarm's type (the state file it goes to).
uint8_t active_kind_of_type(uint8_t type) {
    // Indexed by type - 1 and in step with the two file tables: type 1 gives kind 1, which is
    // pvar.dat in both, and type 5 gives kind 2, plog.dat in both. A type out of range gives 0xff,
    // which equals no kind, so a load or save skips such an alarm.
    static const uint8_t kinds[VQXS_ALARM_TYPE_COUNT] = {1, 0, 3, 4, 2};
    return type >= 1 && type <= VQXS_ALARM_TYPE_COUNT ? kinds[type - 1] : 0xff;
}

// Reads the state file of one source kind into the list (the caller holds nothing else):
// active alarms of the kind's type and action runtimes of the kind.
void active_load_kind(vqxs_alarm_active_list_t *list, uint8_t kind) {
    void *data = nullptr;
    // Goes in as the size of one record and is read afterwards as the length of the data.
    uint32_t size = VQXS_ALARM_STATE_RECORD_SIZE;
    const char *file = vqxs_alarm_state_kind_file_name(kind);
    int rc = vqxs_cache_file_read(list->config, file, &data, &size, VQXS_ALARM_STATE_VERSION);
    if (rc != 0 || data == nullptr) return;
    const auto *bytes = static_cast<const uint8_t *>(data);
    // Only whole records are read; a shorter rest at the end of the data is ignored.
    for (uint32_t at = 0; at + VQXS_ALARM_STATE_RECORD_SIZE <= size;
         at += VQXS_ALARM_STATE_RECORD_SIZE) {
        // The first byte tells the two record sorts apart: the runtime mark, or else an alarm's
        // type from 1 to 5. Both sorts share one record size, so the loop can step over either
        // without decoding it.
        if (bytes[at] == VQXS_ALARM_STATE_RUNTIME_MARK) {
            vqxs_alarm_runtime_t rt;
            // A runtime must name the kind of the file it was found in, and action 0 is not
            // accepted as a key. A bad record costs only itself, the loop goes on with the next.
            if (vqxs_alarm_state_decode_runtime(bytes + at, &rt) != 0 || rt.kind != kind ||
                rt.action == 0) {
                vqxs_log(SYS_LOG_WARNING, "alarm state file %s: record %u dropped", file,
                         at / VQXS_ALARM_STATE_RECORD_SIZE);
                continue;
            }
            (*list->runtimes)[rt.action] = rt;
            continue;
        }
        vqxs_alarm_active_t a;
        // The first record with a given number wins, also across files, as init reads the kinds in
        // order from 0 to 5 into the same map.
        if (vqxs_alarm_state_decode(bytes + at, &a) != 0 || active_kind_of_type(a.type) != kind ||
            a.id == 0 || list->entries->count(a.id) != 0) {
            vqxs_log(SYS_LOG_WARNING, "alarm state file %s: record %u dropped", file,
                     at / VQXS_ALARM_STATE_RECORD_SIZE);
            continue;
        }
        (*list->entries)[a.id] = a;
        // Keeps next_id above every number loaded, so a new alarm cannot land on an existing
        // entry: after loading 7 and 12 it is at least 13.
        list->next_id = std::max(list->next_id, a.id + 1);
        // Decoding already changed this alarm's state, so the counter moves past saved_changes and
        // the list counts as unsaved.
        if (a.ran_out_at_load) ++list->changes;
    }
    // The buffer came from the cache file reader and belongs to this function from then on.
    free(data);
}

// The state files of one list, made under its lock.
struct active_state_image {
    // The name is the bare file name; the data directory is put in front only when the file is
    // written.
    std::string name;
    std::string bytes;
};

// Works in two steps: it encodes all the kinds into memory under the list's lock, then writes the
// files after the unlock, so slow disk writes don't hold up users of the list. All six images thus
// show the list at one moment.
int active_save_list(vqxs_alarm_active_list_t *list) {
    std::vector<active_state_image> images(VQXS_ALARM_KIND_FILES);
    int rc = vqxs_alarm_active_lock(list);
    if (rc != 0) return rc;
    try {
        for (uint8_t kind = 0; kind < VQXS_ALARM_KIND_FILES; ++kind) {
            active_state_image &img = images[kind];
            img.name = vqxs_alarm_state_kind_file_name(kind);
            // The header is zero bytes except for the format version, big-endian in the first two.
            // A kind without records still gets a file with the header alone, which replaces the
            // old file and keeps deleted alarms from coming back at the next start.
            img.bytes.assign(VQXS_CACHE_FILE_HEADER, '\0');
            vqx::put_be16(reinterpret_cast<uint8_t *>(img.bytes.data()), VQXS_ALARM_STATE_VERSION);
            uint8_t rec[VQXS_ALARM_STATE_RECORD_SIZE];
            for (const auto &[action, rt] : *list->runtimes) {
                // The whole map is walked once per kind and filtered; runtimes go before alarms
                // within a file, though the loader accepts any order.
                if (rt.kind != kind) continue;
                vqxs_alarm_state_encode_runtime(&rt, rec);
                img.bytes.append(reinterpret_cast<const char *>(rec), sizeof rec);
            }
            for (const auto &[id, a] : *list->entries) {
                if (active_kind_of_type(a.type) != kind) continue;
                vqxs_alarm_state_encode(&a, rec);
                img.bytes.append(reinterpret_cast<const char *>(rec), sizeof rec);
            }
        }
    } catch (const std::bad_alloc &) {
        // saved_changes is not touched on this way out, so the list still counts as unsaved.
        vqxs_alarm_active_unlock(list);
        return vqxs_error_no_memory();
    }
    // Taken as saved now: a file that cannot be written is reported below, and tried again
    // with the next change rather than at every round of the alarm manager.
    list->saved_changes = list->changes;
    vqxs_alarm_active_unlock(list);
    int first = 0;
    // A failed file does not stop the others; each failure is logged and the first one's code is
    // returned.
    for (const active_state_image &img : images) {
        std::string path = active_state_path(list->config, img.name.c_str());
        int w = sys_file_write_atomic(path.c_str(), img.bytes.data(), img.bytes.size(), 0600);
        if (w != 0) {
            w = vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_WRITE_DATA_FILE, w,
                                   "cannot write alarm state file %s", path.c_str());
            if (first == 0) first = w;
        }
    }
    return first;
}

} // namespace

// Only sets the fields and frees nothing, so calling it on a live list would lose its maps. It
// leaves the list not ready, which makes lock fail and destroy do nothing.
void vqxs_alarm_active_list_zero(vqxs_alarm_active_list_t *list) {
    sys_mutex_clear(&list->mutex);
    list->entries = nullptr;
    list->runtimes = nullptr;
    list->changes = 0;
    list->saved_changes = 0;
    list->new_alarms = 0;
    list->next_id = VQXS_ALARM_ACTIVE_FIRST_NUMBER;
    list->config = nullptr;
    list->action_note = nullptr;
    list->action_note_ctx = nullptr;
    list->ready = 0;
}

// Loads the state files without taking the list's lock, which is possible because the list joins
// the registry only after the load and no save can reach it before that. With a null config
// nothing is loaded, and save_all later skips the list: its alarms live in memory only.
int vqxs_alarm_active_list_init(vqxs_alarm_active_list_t *list, vqxs::config *cfg) {
    vqxs_alarm_active_list_zero(list);
    int rc = sys_mutex_init(&list->mutex);
    if (rc != 0) return rc;
    list->entries = new (std::nothrow) std::map<uint32_t, vqxs_alarm_active_t>();
    list->runtimes = new (std::nothrow) std::map<uint32_t, vqxs_alarm_runtime_t>();
    if (list->entries == nullptr || list->runtimes == nullptr) {
        delete list->entries;
        delete list->runtimes;
        sys_mutex_destroy(&list->mutex);
        return vqxs_error_no_memory();
    }
    list->config = cfg;
    // Both counters start equal, so a fresh list has nothing to save. They start at 1 and not 0,
    // so a client that sends counter 0 on its first request gets the full answer.
    list->changes = 1;
    list->saved_changes = 1;
    try {
        if (cfg != nullptr) {
            for (uint8_t kind = 0; kind < VQXS_ALARM_KIND_FILES; ++kind)
                active_load_kind(list, kind);
        }
        std::lock_guard<std::mutex> g(g_active_registry_mutex);
        g_active_registry.push_back(list);
    } catch (const std::bad_alloc &) {
        delete list->entries;
        list->entries = nullptr;
        delete list->runtimes;
        list->runtimes = nullptr;
        sys_mutex_destroy(&list->mutex);
        return vqxs_error_no_memory();
    }
    list->ready = 1;
    return 0;
}

// Leaves the registry first: a running save holds the registry's mutex to its end, so the erase
// waits for it and no later save finds the list. Only then may the maps and the mutex go. A second
// call returns at once, as the list is zeroed and no longer ready.
void vqxs_alarm_active_list_destroy(vqxs_alarm_active_list_t *list) {
    if (!list->ready) return;
    {
        std::lock_guard<std::mutex> g(g_active_registry_mutex);
        std::erase(g_active_registry, list);
    }
    delete list->entries;
    delete list->runtimes;
    sys_mutex_destroy(&list->mutex);
    vqxs_alarm_active_list_zero(list);
}

int vqxs_alarm_active_lock(vqxs_alarm_active_list_t *list) {
    // The mutex of a list that is not ready is only cleared memory, so it must not be locked.
    if (!list->ready) return vqxs_error_mutex_lock(0);
    int rc = sys_mutex_lock(&list->mutex);
    if (rc != 0) return vqxs_error_mutex_lock(rc);
    return 0;
}

int vqxs_alarm_active_unlock(vqxs_alarm_active_list_t *list) {
    int rc = sys_mutex_unlock(&list->mutex);
    if (rc != 0) return vqxs_error_mutex_unlock(rc);
    return 0;
}

// Returns a pointer into the map. It stays good while other alarms come and go, but not after this
// alarm is erased, so it should not be kept beyond the lock.
vqxs_alarm_active_t *vqxs_alarm_active_find(vqxs_alarm_active_list_t *list, uint32_t number) {
    if (list->entries == nullptr) return nullptr;
    auto it = list->entries->find(number);
    return it == list->entries->end() ? nullptr : &it->second;
}

// Stores a copy under next_id and overwrites the copy's id, so the id the caller filled in has no
// effect. With next_id 12 the alarm becomes 12 and next_id 13. The counters move only after the
// insertion succeeded, so running out of memory uses up no number.
int vqxs_alarm_active_add(vqxs_alarm_active_list_t *list, const vqxs_alarm_active_t *alarm,
                          uint32_t *number) {
    if (alarm == nullptr || alarm->type < 1 || alarm->type > VQXS_ALARM_TYPE_COUNT ||
        list->entries == nullptr) {
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_INTERNAL, "active alarm: invalid type");
    }
    uint32_t id = list->next_id;
    try {
        vqxs_alarm_active_t &a = (*list->entries)[id];
        a = *alarm;
        a.id = id;
    } catch (const std::bad_alloc &) {
        return vqxs_error_no_memory();
    }
    list->next_id = id + 1;
    ++list->changes;
    ++list->new_alarms;
    if (number != nullptr) *number = id;
    return 0;
}

// Stricter than not being finished: the active flag must be set as well. Terminating an alarm
// depends on this test.
bool vqxs_alarm_active_is_running(const vqxs_alarm_active_t *alarm) {
    return alarm->active != 0 && !vqxs_alarm_active_is_finished(alarm);
}

// Finished means that the alarm's condition is over, not that the entry may be forgotten: a
// deferred alarm or one whose deferment ended counts too. Such entries stay in the list until
// vqxs_alarm_active_comment deletes them.
bool vqxs_alarm_active_is_finished(const vqxs_alarm_active_t *alarm) {
    return alarm->state != VQXS_ALARM_STATE_ACTIVE &&
           alarm->state != VQXS_ALARM_STATE_ACTIVE_DEFERRED;
}

static int active_not_found(uint32_t number) {
    return vqxs_error_set(SYS_LOG_WARNING, VQXS_E_INTERNAL, "active alarm %u not found", number);
}

// Deletes finished alarms and notes the operator's comment and name for each. Number 0 stands for
// all finished alarms, any other number for that one alarm. The comment is not stored in the list,
// as the entry goes away.
int vqxs_alarm_active_comment(vqxs_alarm_active_list_t *list, uint32_t number, const char *comment,
                              const char *user) {
    if (list->entries == nullptr) return VQXS_E_INTERNAL;
    if (number != 0) {
        auto it = list->entries->find(number);
        if (it == list->entries->end()) {
            return active_not_found(number);
        }
        // An alarm still going on is left in place and the call succeeds, so a return of 0 does
        // not prove that anything was deleted.
        if (!vqxs_alarm_active_is_finished(&it->second)) return 0;
        // The note comes before the erase because it is given a pointer to the entry itself.
        active_note(list, &it->second, VQXS_ALARM_TEXT_DELETION, comment, user);
        list->entries->erase(it);
        ++list->changes;
        return 0;
    }
    for (auto it = list->entries->begin(); it != list->entries->end();) {
        if (!vqxs_alarm_active_is_finished(&it->second)) {
            ++it;
            continue;
        }
        active_note(list, &it->second, VQXS_ALARM_TEXT_DELETION, comment, user);
        // erase gives the next valid iterator; advancing the erased one would be undefined.
        it = list->entries->erase(it);
        ++list->changes;
    }
    return 0;
}

int vqxs_alarm_active_postpone(vqxs_alarm_active_list_t *list, uint32_t number, uint32_t seconds,
                               const char *comment, const char *user, int record) {
    vqxs_alarm_active_t *a = vqxs_alarm_active_find(list, number);
    if (a == nullptr) {
        return active_not_found(number);
    }
    // Zero seconds cancel the postponement.
    switch (a->state) {
    // The pair of states depends on whether the alarm's condition still holds. An ongoing alarm
    // switches between ACTIVE and ACTIVE_DEFERRED, one that is over between DEFERMENT_ENDED and
    // DEFERRED, so postponing never makes a finished alarm run again.
    case VQXS_ALARM_STATE_ACTIVE:
    case VQXS_ALARM_STATE_ACTIVE_DEFERRED:
        a->state = seconds != 0 ? VQXS_ALARM_STATE_ACTIVE_DEFERRED : VQXS_ALARM_STATE_ACTIVE;
        break;
    case VQXS_ALARM_STATE_DEFERRED:
    case VQXS_ALARM_STATE_DEFERMENT_ENDED:
        a->state = seconds != 0 ? VQXS_ALARM_STATE_DEFERRED : VQXS_ALARM_STATE_DEFERMENT_ENDED;
        break;
    default:
        // Leaves before any field is written, so a refused alarm keeps its state, comment and
        // user.
        return vqxs_error_set(SYS_LOG_WARNING, VQXS_E_INTERNAL,
                              "active alarm %u cannot be postponed in state %u", number, a->state);
    }
    // A deadline on the monotonic clock, unaffected by changes of the wall clock: 600 seconds
    // asked at tick 1000 give 1600. Zero means that no deadline is set.
    a->postpone_tick = seconds != 0 ? sys_tick_sec() + seconds : 0;
    active_copy_text(a->comment, sizeof a->comment, comment);
    active_copy_text(a->user, sizeof a->user, user);
    ++list->changes;
    if (record) active_note(list, a, "Alarm postponement", comment, user);
    return 0;
}

// Moves a monotonic deadline to wall-clock seconds by adding the present distance between the
// clocks. With tick 1600, the monotonic clock at 1000 and the time at 1700000000 the result is
// 1700000600. Tick 0 stays 0, and a negative result becomes 0.
uint32_t vqxs_alarm_tick_to_time(uint64_t tick) {
    if (tick == 0) return 0;
    int64_t t = static_cast<int64_t>(tick) + static_cast<int64_t>(sys_time_now()) -
                static_cast<int64_t>(sys_tick_sec());
    return t > 0 ? static_cast<uint32_t>(t) : 0;
}

// Writes the change counter first and stops there when the client already has it, so an idle poll
// costs four bytes. Otherwise the new-alarm counter, the number of alarms and the alarms by
// ascending number follow. Counters are compared for equality only, so a client with a higher
// counter also gets the full list.
int vqxs_alarm_active_serialize(vqxs_alarm_active_list_t *list, pbuf_t *reply,
                                uint32_t client_counter) {
    int rc = pbuf_put_u32(reply, list->changes);
    if (rc != 0 || client_counter == list->changes) return rc;
    // A client whose counter differs reads the new-alarm counter and the count next, also from
    // a list without entries (one that was never made): it answers as an empty list.
    if ((rc = pbuf_put_u32(reply, list->new_alarms)) != 0) return rc;
    if (list->entries == nullptr) return pbuf_put_u32(reply, 0);
    if ((rc = pbuf_put_u32(reply, static_cast<uint32_t>(list->entries->size()))) != 0) return rc;
    for (const auto &[id, a] : *list->entries) {
        // Built afresh for each alarm, so no field carries over from the one before.
        vqx_alarm_active_rec_t r{};
        r.type = a.type;
        r.id = a.id;
        snprintf(r.name, sizeof r.name, "%s", a.name);
        r.state = a.state;
        r.begin = a.begin;
        r.end = a.end;
        r.postpone_end = static_cast<int32_t>(vqxs_alarm_tick_to_time(a.postpone_tick));
        snprintf(r.comment, sizeof r.comment, "%s", a.comment);
        snprintf(r.user, sizeof r.user, "%s", a.user);
        r.terminable = a.active != 0;
        snprintf(r.source, sizeof r.source, "%s", a.source);
        r.condition = a.condition;
        r.value = a.value;
        r.has_description = a.has_description != 0;
        snprintf(r.description, sizeof r.description, "%s", a.description);
        // For a general alarm the record's device field carries general_a, so a reader has to look
        // at the type before using it.
        r.device = a.type == VQXS_ALARM_TYPE_GENERAL ? a.general_a : a.device;
        r.event = a.event;
        r.parameter = a.parameter;
        r.general_b = a.general_b;
        r.general_c = a.general_c;
        if ((rc = vqx_alarm_active_rec_field(reply, PBUF_MODE_ENCODE, &r, nullptr)) != 0) return rc;
    }
    return 0;
}

// Looks the file up by alarm type; vqxs_alarm_state_kind_file_name does it by source kind. The two
// numberings must not be mixed: 1 happens to give pvar.dat in both, but 2 does not agree.
const char *vqxs_alarm_state_file_name(uint8_t type) {
    if (type < 1 || type > VQXS_ALARM_TYPE_COUNT) return nullptr;
    return active_state_files[type - 1];
}

// Writes the fields in exactly the order that vqxs_alarm_state_decode reads them. A field added,
// moved or resized here needs the same change there and in the size assertion above, and makes
// files already on disk unreadable under the same version number.
void vqxs_alarm_state_encode(const vqxs_alarm_active_t *a,
                             uint8_t out[VQXS_ALARM_STATE_RECORD_SIZE]) {
    vqxs_alarm_record_writer w{out};
    w.u8(a->type);
    w.u32(a->id);
    w.u8(a->state);
    w.u8(a->active);
    w.u32(static_cast<uint32_t>(a->begin));
    w.u32(static_cast<uint32_t>(a->end));
    w.u32(vqxs_alarm_tick_to_time(a->postpone_tick));
    w.text(a->name, sizeof a->name);
    w.text(a->user, sizeof a->user);
    w.text(a->comment, sizeof a->comment);
    w.text(a->source, sizeof a->source);
    w.u8(a->condition);
    w.f64(a->value);
    w.u8(a->has_description);
    w.text(a->description, sizeof a->description);
    w.u16(a->device);
    w.u16(static_cast<uint16_t>(a->event));
    w.u32(a->parameter);
    w.u16(a->general_a);
    w.u32(a->general_b);
    w.u32(a->general_c);
}

// Checks only the type; the caller has to judge the id and whether the type suits the file. On an
// invalid type the rest of the output stays zero.
int vqxs_alarm_state_decode(const uint8_t in[VQXS_ALARM_STATE_RECORD_SIZE],
                            vqxs_alarm_active_t *a) {
    memset(a, 0, sizeof *a);
    vqxs_alarm_record_reader r{in};
    a->type = r.u8();
    if (a->type < 1 || a->type > VQXS_ALARM_TYPE_COUNT) return SYS_ERROR_INVALID_DATA;
    a->id = r.u32();
    a->state = r.u8();
    // Any nonzero byte becomes 1, so the flag holds only 0 or 1 after a load.
    a->active = r.u8() != 0 ? 1 : 0;
    a->begin = static_cast<int32_t>(r.u32());
    a->end = static_cast<int32_t>(r.u32());
    // The end of the postponement is kept as wall-clock time: the monotonic clock starts
    // again with every run.
    uint32_t postpone_end = r.u32();
    uint32_t now = sys_time_now();
    // Turns the saved time back into a tick of this run: an end 300 seconds ahead, read at tick
    // 50, gives 350. An end equal to now counts as passed. The comparison comes first because the
    // unsigned subtraction would wrap for a time in the past.
    a->postpone_tick = postpone_end > now ? sys_tick_sec() + (postpone_end - now) : 0;
    // A postponement that ran out while the engine was down ends here as the deadline pass
    // would have ended it; the deadline pass skips entries without an end, so a postponed
    // state left without one would stay postponed for good.
    if (a->postpone_tick == 0) {
        if (a->state == VQXS_ALARM_STATE_ACTIVE_DEFERRED) {
            a->state = VQXS_ALARM_STATE_ACTIVE;
            // Has two readers: the loader counts the change, and the next deadline pass reports
            // the alarm as resumed if it is still active.
            a->ran_out_at_load = 1;
        } else if (a->state == VQXS_ALARM_STATE_DEFERRED) {
            a->state = VQXS_ALARM_STATE_DEFERMENT_ENDED;
            a->ran_out_at_load = 1;
        }
    }
    r.text(a->name, sizeof a->name);
    r.text(a->user, sizeof a->user);
    r.text(a->comment, sizeof a->comment);
    r.text(a->source, sizeof a->source);
    a->condition = r.u8();
    a->value = r.f64();
    a->has_description = r.u8() != 0 ? 1 : 0;
    r.text(a->description, sizeof a->description);
    a->device = r.u16();
    a->event = static_cast<int16_t>(r.u16());
    a->parameter = r.u32();
    a->general_a = r.u16();
    a->general_b = r.u32();
    a->general_c = r.u32();
    return 0;
}

// Holds the registry's mutex through all the writing, so no list can be destroyed halfway;
// starting or destroying a list waits meanwhile. A failed list does not stop the others, and the
// first error is returned.
int vqxs_alarm_state_save_all(void) {
    std::lock_guard<std::mutex> g(g_active_registry_mutex);
    int first = 0;
    for (vqxs_alarm_active_list_t *list : g_active_registry) {
        if (list->config == nullptr) continue;
        int rc = active_save_list(list);
        if (rc != 0 && first == 0) first = rc;
    }
    return first;
}

const char *vqxs_alarm_state_kind_file_name(uint8_t kind) {
    return kind < VQXS_ALARM_KIND_FILES ? active_kind_files[kind] : nullptr;
}

// Returns true only when this call ended the alarm, so a repeated call gives false and keeps the
// first end time.
bool vqxs_alarm_active_condition_end(vqxs_alarm_active_list_t *list, uint32_t number,
                                     int32_t time) {
    vqxs_alarm_active_t *a = vqxs_alarm_active_find(list, number);
    if (a == nullptr) return false;
    if (a->state == VQXS_ALARM_STATE_ACTIVE) {
        a->state = VQXS_ALARM_STATE_FINISHED;
    } else if (a->state == VQXS_ALARM_STATE_ACTIVE_DEFERRED) {
        // The postponement keeps running after the condition is over: postpone_tick stays, and the
        // deadline pass later moves the alarm to DEFERMENT_ENDED.
        a->state = VQXS_ALARM_STATE_DEFERRED;
    } else {
        return false;
    }
    a->active = 0;
    a->end = time;
    ++list->changes;
    return true;
}

// Ends the postponements due at the given tick and collects the numbers of alarms that are active
// again. Alarms whose condition ended meanwhile change state but are not collected. The vector is
// appended to, not cleared, and may be null.
void vqxs_alarm_active_deadlines(vqxs_alarm_active_list_t *list, uint64_t tick,
                                 std::vector<uint32_t> *resumed) {
    if (list->entries == nullptr) return;
    for (auto &[id, a] : *list->entries) {
        if (a.ran_out_at_load) {
            // Its state was moved on at load; what is left is telling the manager.
            a.ran_out_at_load = 0;
            // The state is looked at again because the alarm may have been ended or postponed anew
            // since the load. The change counter stays, as the loader already counted this change.
            if (a.state == VQXS_ALARM_STATE_ACTIVE && resumed != nullptr) resumed->push_back(id);
            continue;
        }
        // A deadline equal to the tick is due. postpone_tick is not cleared afterwards; the new
        // state alone keeps later passes from handling the alarm again.
        if (a.postpone_tick == 0 || a.postpone_tick > tick) continue;
        if (a.state == VQXS_ALARM_STATE_ACTIVE_DEFERRED) {
            a.state = VQXS_ALARM_STATE_ACTIVE;
            ++list->changes;
            if (resumed != nullptr) resumed->push_back(id);
        } else if (a.state == VQXS_ALARM_STATE_DEFERRED) {
            a.state = VQXS_ALARM_STATE_DEFERMENT_ENDED;
            ++list->changes;
        }
    }
}

// An operator's switching off, which ends in OFF, while a condition that ends by itself gives
// FINISHED. A postponed alarm can be switched off too, and its leftover deadline then has no
// effect, as the deadline pass changes only deferred states.
int vqxs_alarm_active_terminate(vqxs_alarm_active_list_t *list, uint32_t number,
                                const char *comment, const char *user) {
    vqxs_alarm_active_t *a = vqxs_alarm_active_find(list, number);
    if (a == nullptr || !vqxs_alarm_active_is_running(a)) {
        return vqxs_error_set(SYS_LOG_WARNING, VQXS_E_INTERNAL,
                              "active alarm %u not found or not running", number);
    }
    a->state = VQXS_ALARM_STATE_OFF;
    a->active = 0;
    a->end = static_cast<int32_t>(sys_time_now());
    active_copy_text(a->comment, sizeof a->comment, comment);
    active_copy_text(a->user, sizeof a->user, user);
    ++list->changes;
    return 0;
}

// Raises next_id above a number used elsewhere and never lowers it: from 20, reserving 35 gives
// 36, and reserving 10 then changes nothing. UINT32_MAX is passed over because adding 1 would wrap
// to 0.
void vqxs_alarm_active_reserve_ids(vqxs_alarm_active_list_t *list, uint32_t number) {
    if (number != UINT32_MAX) list->next_id = std::max(list->next_id, number + 1);
}

vqxs_alarm_active_t *vqxs_alarm_active_first(vqxs_alarm_active_list_t *list) {
    if (list->entries == nullptr || list->entries->empty()) return nullptr;
    return &list->entries->begin()->second;
}

vqxs_alarm_active_t *vqxs_alarm_active_next(vqxs_alarm_active_list_t *list,
                                            const vqxs_alarm_active_t *alarm) {
    if (list->entries == nullptr || alarm == nullptr) return nullptr;
    // Searches by number and not by position, so the walk can go on from a copy whose original was
    // deleted: with 3, 5 and 9 in the list, the one after 5 is 9 even once 5 is gone.
    auto it = list->entries->upper_bound(alarm->id);
    return it == list->entries->end() ? nullptr : &it->second;
}

int vqxs_alarm_active_copy(const vqxs_alarm_active_t *alarm, vqxs_alarm_active_t *out) {
    if (alarm == nullptr || out == nullptr)
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_INTERNAL, "active alarm copy: no alarm");
    *out = *alarm;
    return 0;
}

// Releases no memory: a copy holds its texts in its own arrays, so clearing it is enough, and the
// struct itself stays the caller's.
void vqxs_alarm_active_free(vqxs_alarm_active_t *copy) {
    if (copy != nullptr) memset(copy, 0, sizeof *copy);
}

namespace {

const char *active_condition_text(uint8_t condition) {
    switch (condition) {
    case 1: return "<";
    case 2: return "<=";
    case 3: return ">=";
    case 4: return ">";
    default: return "?";
    }
}

// The users' names of the general events by number; the others are "Alarm globalny".
struct general_event_name_t {
    // Signed, as in the alarm itself, where -1 is in use for device alarms.
    int16_t event;
    const char *text;
};
const general_event_name_t general_event_names[] = {
    {0, "Błąd uruchomienia bazy danych ODBC"},
    {1, "Błąd konfiguracji alarmowania"},
    {2, "Błąd uruchomienia bazy danych PostgreSQL"},
    {3, "Zbyt częsta synchronizacja zegarów urządzeń"},
    {5, "Błąd kalibracji"},
    {6, "Błąd pomiaru"},
    {7, "Kolizja ustawień modemów gprs"},
    {8, "Kolizja ustawień gprs proxy"},
    {11, "Zbyt dużo danych w głównej bazie danych"},
    {12, "Kolizja ustawień alarmów. Wyjście urządzania jest używane w alarmach sprzętowych i "
         "programowych"},
    {13, "Błąd wartości lub brak wartości zmiennej dla alarmu"},
    {14, "Obecna wersja programu VQX jest wspierana do 19.01.2038. Należy zaktualizować program "
         "VQX."},
    {15, "Zalecane jest wykonanie wzorcowania (serwer->wzorcowania)"},
    {21, "Błąd ustawień zegara"},
    {30, "Błąd synchronizacji zegara"},
    {31, "Wykryto reset urządzenia"},
    {32, "Słaba bateria"},
    {33, "Kolizja nazw urządzeń"},
    {34, "Zbyt mało wolnego miejsca na dysku (< 2 GB)"},
    {35, "Na serwerze został przestawiony zegar, możliwy jest brak zarejestrowanych danych z tego "
         "okresu"},
    {38, "Jedno z urządzeń ma nieprawidłowy firmware"},
    {39, "Jedno ze świadectw wzorcowania niedługo utraci ważność. Należy ponownie wykonać wymagane "
         "wzorcowanie (serwer->wzorcowania)"},
    {41, "Błąd konfiguracji w jednym z urządzeń"},
    {42, "Jedno z urządzeń nie działa prawidłowo"},
    {43, "Jedna ze zmiennych ma zbyt długą nazwę (> 80)"},
};

// A general event's text: its name, the numbers its record carries for it, and the advice
// some events give; no trailing comma or full stop but the advice's own.
std::string general_event_text(const vqxs_alarm_active_t *a) {
    // Stays for any number without a row in the table, such as 4 or 9.
    std::string text = "Alarm globalny";
    for (const general_event_name_t &n : general_event_names)
        if (n.event == a->event) text = n.text;
    std::vector<std::string> details;
    const char *advice = nullptr;
    char part[64];
    switch (a->event) {
    case 5:
    case 6:
    case 21:
    case 30:
    case 31:
    case 32:
    case 33:
    case 38:
    case 41:
    case 42:
        // Zero means that no number was recorded, so the detail is left out.
        if (a->general_b != 0) {
            snprintf(part, sizeof part, "nr: %lu", static_cast<unsigned long>(a->general_b));
            details.emplace_back(part);
        }
        if (a->event == 31)
            advice = "Należy pilnie wymienić baterię. Możliwe przerwanie rejestracji.";
        if (a->event == 32)
            advice = "Należy pilnie wymienić baterię. Możliwa jest utrata komunikacji i przerwanie "
                     "rejestracji.";
        if (a->event == 33)
            advice = "Należy zmienić nazwę urządzenia, nazwa została już użyta w innym urządzeniu.";
        break;
    case 15:
    case 39:
        // These events carry their number in general_c, not in general_b as the ones above.
        if (a->general_c != 0) {
            snprintf(part, sizeof part, "nr: %lu", static_cast<unsigned long>(a->general_c));
            details.emplace_back(part);
        }
        break;
    case 35:
        // The stored value is unsigned but read as signed, so a clock set back shows a minus:
        // 4294967266 gives "różnica: -30 s". A zero is printed here, unlike the numbers above.
        snprintf(part, sizeof part, "różnica: %d s", static_cast<int32_t>(a->general_b));
        details.emplace_back(part);
        break;
    default:
        break;
    }
    for (const std::string &d : details)
        text += ", " + d;
    // The advice becomes a sentence of its own, so the part before it must end in exactly one full
    // stop. Event 32 with number 12 begins "Słaba bateria, nr: 12. Należy pilnie".
    if (advice != nullptr) {
        if (!text.empty() && text.back() == ',') text.back() = '.';
        if (text.empty() || text.back() != '.') text += '.';
        text += " ";
        text += advice;
    }
    // Takes off one closing mark, from the name or from the advice: the name of event 14 ends in a
    // full stop and loses it here.
    if (!text.empty() && (text.back() == ',' || text.back() == '.')) text.pop_back();
    return text;
}

} // namespace

// Always leaves a terminated text in a buffer of nonzero size, cut to fit if need be; a null alarm
// or an unknown type gives an empty one.
void vqxs_alarm_active_text(const vqxs_alarm_active_t *a, char *out, size_t size) {
    if (out == nullptr || size == 0) return;
    if (a == nullptr) {
        out[0] = '\0';
        return;
    }
    // The users' texts, in Polish as the pages and messages that show them (the web pages'
    // alarm list, the alarm messages, the cloud documents): written here, not looked up in a
    // message catalogue, which would also need the thread's Polish locale on the machine.
    switch (a->type) {
    case VQXS_ALARM_TYPE_VARIABLE:
    case VQXS_ALARM_TYPE_LOG:
        // A description set by the user replaces the generated text. A flag set with an empty
        // description falls through to the generated form, for example "T1 > 21.5" for source T1,
        // condition 4 and value 21.5.
        if (a->has_description && a->description[0] != '\0') {
            snprintf(out, size, "%s", a->description);
        } else {
            snprintf(out, size, "%s %s %g", a->source, active_condition_text(a->condition),
                     a->value);
        }
        break;
    case VQXS_ALARM_TYPE_DEVICE:
        // Event -1 stands for lost communication; other values are printed as a number with their
        // parameter.
        if (a->event == -1) {
            snprintf(out, size, "Zanik komunikacji");
        } else {
            snprintf(out, size, "Zdarzenie urządzenia %d (%u)", a->event, a->parameter);
        }
        break;
    case VQXS_ALARM_TYPE_DATABASE:
        // For this type the condition byte holds a number of hours and not a comparison code, so 5
        // gives "> 5 h".
        snprintf(out, size, "Przerwa w rejestracji > %d h", static_cast<int>(a->condition));
        break;
    case VQXS_ALARM_TYPE_GENERAL:
        snprintf(out, size, "%s", general_event_text(a).c_str());
        break;
    default:
        out[0] = '\0';
        break;
    }
}

void vqxs_alarm_active_source_text(const vqxs_alarm_active_t *a, char *out, size_t size) {
    if (out == nullptr || size == 0) return;
    if (a == nullptr) {
        out[0] = '\0';
        return;
    }
    switch (a->type) {
    case VQXS_ALARM_TYPE_VARIABLE:
    case VQXS_ALARM_TYPE_LOG:
    case VQXS_ALARM_TYPE_DATABASE:
        snprintf(out, size, "%s", a->source);
        break;
    case VQXS_ALARM_TYPE_DEVICE:
        snprintf(out, size, "Urządzenie %u", a->device);
        break;
    case VQXS_ALARM_TYPE_GENERAL:
        snprintf(out, size, "Serwer");
        break;
    default:
        out[0] = '\0';
        break;
    }
}

// May be called while other threads look up numbers, as the pointer is atomic. Null switches the
// lookup off, and var_id then gives 0 for named sources.
void vqxs_alarm_active_set_var_number(vqxs_alarm_var_number_fn fn) {
    g_active_var_number.store(fn);
}

// The meaning of the result depends on the type: a variable's number found by the source name, or
// a device's number. General alarms give 0. The call still returns success then, so callers have
// to check the value as well.
int vqxs_alarm_active_var_id(const vqxs_alarm_active_t *a, uint32_t *out) {
    if (a == nullptr || out == nullptr)
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_INTERNAL, "active alarm var id: no alarm");
    *out = 0;
    switch (a->type) {
    case VQXS_ALARM_TYPE_VARIABLE:
    case VQXS_ALARM_TYPE_DATABASE:
    case VQXS_ALARM_TYPE_LOG:
        // Loaded once into a local, so the pointer tested is also the one called, even if it is
        // replaced in between.
        if (vqxs_alarm_var_number_fn fn = g_active_var_number.load()) *out = fn(a->source);
        break;
    case VQXS_ALARM_TYPE_DEVICE:
        *out = a->device;
        break;
    default:
        break;
    }
    return 0;
}

vqxs_alarm_runtime_t *vqxs_alarm_runtime_find(vqxs_alarm_active_list_t *list, uint32_t action) {
    if (list->runtimes == nullptr) return nullptr;
    auto it = list->runtimes->find(action);
    return it == list->runtimes->end() ? nullptr : &it->second;
}

// Stores a copy under its action number and replaces an earlier one whole. It leaves the change
// counter alone, so clients comparing counters see no difference.
int vqxs_alarm_runtime_set(vqxs_alarm_active_list_t *list, const vqxs_alarm_runtime_t *rt) {
    if (list->runtimes == nullptr || rt == nullptr) return VQXS_E_INTERNAL;
    try {
        (*list->runtimes)[rt->action] = *rt;
    } catch (const std::bad_alloc &) {
        return vqxs_error_no_memory();
    }
    return 0;
}

void vqxs_alarm_runtime_drop(vqxs_alarm_active_list_t *list, uint32_t action) {
    if (list->runtimes != nullptr) list->runtimes->erase(action);
}

void vqxs_alarm_state_encode_runtime(const vqxs_alarm_runtime_t *rt,
                                     uint8_t out[VQXS_ALARM_STATE_RECORD_SIZE]) {
    // The fields fill only the first 27 bytes of the record. The rest is cleared because the
    // caller reuses one buffer, and bytes of an earlier record would otherwise reach the file.
    memset(out, 0, VQXS_ALARM_STATE_RECORD_SIZE);
    vqxs_alarm_record_writer w{out};
    // Stands where an alarm record has its type, so its value must stay outside 1 to 5 or the
    // loader could not tell the two apart.
    w.u8(VQXS_ALARM_STATE_RUNTIME_MARK);
    w.u32(rt->action);
    w.u32(rt->fingerprint);
    w.u8(rt->kind);
    w.u8(rt->on);
    w.u32(rt->pending_since);
    w.u32(rt->last_note);
    w.u32(rt->repeats);
    w.u32(rt->alarm);
}

int vqxs_alarm_state_decode_runtime(const uint8_t in[VQXS_ALARM_STATE_RECORD_SIZE],
                                    vqxs_alarm_runtime_t *rt) {
    memset(rt, 0, sizeof *rt);
    vqxs_alarm_record_reader r{in};
    if (r.u8() != VQXS_ALARM_STATE_RUNTIME_MARK) return SYS_ERROR_INVALID_DATA;
    rt->action = r.u32();
    rt->fingerprint = r.u32();
    rt->kind = r.u8();
    rt->on = r.u8() != 0 ? 1 : 0;
    rt->pending_since = r.u32();
    rt->last_note = r.u32();
    rt->repeats = r.u32();
    rt->alarm = r.u32();
    // The kind is checked after all fields are read, so the output may be filled although the call
    // fails; callers must go by the return value.
    return rt->kind < VQXS_ALARM_KIND_FILES ? 0 : SYS_ERROR_INVALID_DATA;
}
