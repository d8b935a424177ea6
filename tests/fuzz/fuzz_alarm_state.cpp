// The records of the alarm state files (the active alarms kept across restarts): fixed-size
// records with texts in zero-filled fields, read back from the data directory.
//
// Input: one record (shorter inputs are zero-filled): an active alarm or, marked by its first
// byte, an alarm action's runtime. A record that decodes is encoded again and must decode to
// the same.
#include <cstdint>
#include <cstring>

#include "alarms/active.h"
#include "fuzz.h"

namespace {

bool same_alarm(const vqxs_alarm_active_t &a, const vqxs_alarm_active_t &b) {
    return a.type == b.type && a.id == b.id && a.active == b.active && a.begin == b.begin &&
           a.end == b.end && strcmp(a.name, b.name) == 0 && strcmp(a.user, b.user) == 0 &&
           strcmp(a.comment, b.comment) == 0 && strcmp(a.source, b.source) == 0 &&
           a.condition == b.condition && std::memcmp(&a.value, &b.value, sizeof a.value) == 0 &&
           a.has_description == b.has_description && strcmp(a.description, b.description) == 0 &&
           a.device == b.device && a.event == b.event && a.parameter == b.parameter &&
           a.general_a == b.general_a && a.general_b == b.general_b && a.general_c == b.general_c;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    uint8_t rec[VQXS_ALARM_STATE_RECORD_SIZE] = {};
    std::memcpy(rec, data, size < sizeof rec ? size : sizeof rec);
    // The alarm actions' runtimes share the files, marked by their first byte.
    if (rec[0] == VQXS_ALARM_STATE_RUNTIME_MARK) {
        vqxs_alarm_runtime_t rt;
        if (vqxs_alarm_state_decode_runtime(rec, &rt) != 0) return 0;
        FUZZ_CHECK(rt.kind < 6);
        uint8_t again[VQXS_ALARM_STATE_RECORD_SIZE];
        vqxs_alarm_state_encode_runtime(&rt, again);
        vqxs_alarm_runtime_t back;
        FUZZ_CHECK(vqxs_alarm_state_decode_runtime(again, &back) == 0);
        FUZZ_CHECK(back.action == rt.action && back.fingerprint == rt.fingerprint &&
                   back.kind == rt.kind && back.on == rt.on &&
                   back.pending_since == rt.pending_since && back.last_note == rt.last_note &&
                   back.repeats == rt.repeats && back.alarm == rt.alarm);
        return 0;
    }
    vqxs_alarm_active_t a;
    if (vqxs_alarm_state_decode(rec, &a) != 0) {
        FUZZ_CHECK(rec[0] < 1 || rec[0] > VQXS_ALARM_TYPE_COUNT);
        return 0;
    }
    FUZZ_CHECK(a.type >= 1 && a.type <= VQXS_ALARM_TYPE_COUNT);
    FUZZ_CHECK(strnlen(a.name, sizeof a.name) < sizeof a.name);
    FUZZ_CHECK(strnlen(a.comment, sizeof a.comment) < sizeof a.comment);
    FUZZ_CHECK(strnlen(a.description, sizeof a.description) < sizeof a.description);
    // A postponed alarm always has an end to wait for: the deadline pass never ends one without
    // it, so a postponement that ran out before the load is ended by the load.
    FUZZ_CHECK(
        (a.state != VQXS_ALARM_STATE_ACTIVE_DEFERRED && a.state != VQXS_ALARM_STATE_DEFERRED) ||
        a.postpone_tick != 0);
    uint8_t again[VQXS_ALARM_STATE_RECORD_SIZE];
    vqxs_alarm_state_encode(&a, again);
    vqxs_alarm_active_t b;
    FUZZ_CHECK(vqxs_alarm_state_decode(again, &b) == 0);
    FUZZ_CHECK(same_alarm(a, b));
    // The end goes back to wall-clock time, which may turn its second before the monotonic
    // clock does: a postponement about to run out may have run out by the second decode.
    FUZZ_CHECK(b.state == a.state || (a.postpone_tick != 0 && b.ran_out_at_load));
    return 0;
}
