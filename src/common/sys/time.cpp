// Clocks (real and fake) and time conversion.
#include "common/sys/time.h"

#include <atomic>
#include <cerrno>
#include <sys/prctl.h>

#include "common/sys/error.h"

namespace {

// The monotonic clock is not moved by setting the wall time. Fractions are cut off: 2 s and
// 1,999,999 ns give 2001.
uint64_t real_tick_ms(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

void real_wall(sys_timestamp_t *out) {
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    out->sec = static_cast<uint32_t>(ts.tv_sec);
    out->ms = static_cast<uint32_t>(ts.tv_nsec / 1000000);
}

void real_sleep_us(uint64_t us) {
    struct timespec ts;
    ts.tv_sec = static_cast<time_t>(us / 1000000u);
    ts.tv_nsec = static_cast<long>(us % 1000000u) * 1000L;
    // An interrupted nanosleep writes the time left back into ts, so the next pass sleeps only the
    // remainder. Any other error ends the loop.
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

// A wait below this is to the microsecond: the thread's timer slack (50 us by default, by
// which the kernel may lengthen a sleep to group wake-ups) is lowered for it.
constexpr uint64_t k_fine_sleep_us = 10000;

void real_sleep_us_fine(uint64_t us) {
    if (us >= k_fine_sleep_us) return real_sleep_us(us);
    // A failed read gives -1, which leaves lowered false, so the slack is neither changed nor
    // restored.
    const int slack = prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0);
    // Asks for 1 ns, since 0 would select the thread's default slack instead of the smallest one.
    const bool lowered = slack > 1 && prctl(PR_SET_TIMERSLACK, 1, 0, 0, 0) == 0;
    real_sleep_us(us);
    if (lowered) prctl(PR_SET_TIMERSLACK, slack, 0, 0, 0);
}

void real_sleep(uint32_t ms) {
    // Widened before multiplying: 5,000,000 ms is 5,000,000,000 us, which does not fit 32 bits.
    real_sleep_us(uint64_t(ms) * 1000u);
}

uint64_t real_tick_us(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

const sys_clock_t k_real_clock = {real_tick_ms, real_wall, real_sleep};

// Compared by address with the two built-in tables to choose the microsecond paths below.
std::atomic<const sys_clock_t *> g_clock{&k_real_clock};

// Fake clock state in microseconds: the tick, and the wall time since 1970.
std::atomic<uint64_t> g_fake_tick_us;
std::atomic<uint64_t> g_fake_wall_us;

uint64_t fake_tick_ms(void) {
    return g_fake_tick_us.load() / 1000u;
}

void fake_wall(sys_timestamp_t *out) {
    uint64_t wall = g_fake_wall_us.load() / 1000u;
    out->sec = static_cast<uint32_t>(wall / 1000u);
    out->ms = static_cast<uint32_t>(wall % 1000u);
}

// Adds the same amount to both counters, so wall time and tick stay as far apart as they were at
// installation.
void fake_advance_us(uint64_t us) {
    g_fake_tick_us.fetch_add(us);
    g_fake_wall_us.fetch_add(us);
}

void fake_sleep(uint32_t ms) {
    sys_fake_clock_advance(ms);
}

const sys_clock_t k_fake_clock = {fake_tick_ms, fake_wall, fake_sleep};

int break_down(struct tm *out, const uint32_t *t, bool local) {
    if (!out || !t || *t == 0xFFFFFFFFu) return SYS_ERROR_INVALID_PARAMETER;
    time_t value = static_cast<time_t>(*t);
    // Cleared so that a code left by an earlier call is not reported for this conversion; if the
    // failing call sets none, SYS_E_SYSTEM is returned.
    errno = 0;
    struct tm *r = local ? localtime_r(&value, out) : gmtime_r(&value, out);
    if (!r) {
        int code = sys_last_error();
        return code ? code : SYS_E_SYSTEM;
    }
    return 0;
}

} // namespace

void sys_clock_set(const sys_clock_t *clock) {
    g_clock.store(clock ? clock : &k_real_clock);
}

void sys_fake_clock_install(uint64_t start_tick_ms, uint32_t start_sec, uint32_t start_ms) {
    // Both counters are filled before the table is switched, so the fake clock starts from the
    // given times. A start of 10 s and 250 ms is stored as 10,250,000 us.
    g_fake_tick_us.store(start_tick_ms * 1000u);
    g_fake_wall_us.store((static_cast<uint64_t>(start_sec) * 1000u + start_ms) * 1000u);
    sys_clock_set(&k_fake_clock);
}

void sys_fake_clock_advance(uint64_t ms) {
    fake_advance_us(ms * 1000u);
}

void sys_fake_clock_remove(void) {
    sys_clock_set(nullptr);
}

int sys_clock_is_real(void) {
    return g_clock.load() == &k_real_clock ? 1 : 0;
}

int sys_sleep(uint32_t ms) {
    if (ms != 0) g_clock.load()->sleep(ms);
    return 0;
}

int sys_sleep_us(uint32_t us) {
    if (us == 0) return 0;
    // Loaded once, so the comparisons and the call below use the same clock even if another is
    // installed meanwhile.
    const sys_clock_t *clock = g_clock.load();
    if (clock == &k_fake_clock)
        fake_advance_us(us);
    else if (clock == &k_real_clock)
        real_sleep_us_fine(us);
    else
        clock->sleep((us + 999u) / 1000u); // a clock of whole milliseconds: never shorter
    return 0;
}

uint64_t sys_tick_us(void) {
    const sys_clock_t *clock = g_clock.load();
    if (clock == &k_fake_clock) return g_fake_tick_us.load();
    if (clock == &k_real_clock) return real_tick_us();
    // Such a clock has only a millisecond reading, so the result moves in steps of 1000.
    return clock->tick_ms() * 1000u;
}

void sys_time_get(sys_timestamp_t *out) {
    if (out) g_clock.load()->wall(out);
}

uint32_t sys_time_now(void) {
    sys_timestamp_t now;
    g_clock.load()->wall(&now);
    return now.sec;
}

uint64_t sys_tick_ms(void) {
    return g_clock.load()->tick_ms();
}

uint64_t sys_tick_sec(void) {
    return sys_tick_ms() / 1000u;
}

int sys_gmtime(struct tm *out, const uint32_t *t) {
    return break_down(out, t, false);
}

int sys_localtime(struct tm *out, const uint32_t *t) {
    return break_down(out, t, true);
}

// Example for a zone one hour east: now = 7200 is 02:00 UTC; 02:00 read as local time is 3600, so
// the result is 7200 - 3600 = 3600. A failed conversion gives 0, the same as UTC.
int32_t sys_timezone_offset(void) {
    time_t now = static_cast<time_t>(sys_time_now());
    struct tm utc;
    if (!gmtime_r(&now, &utc)) return 0;
    // The UTC fields read as local standard time lie the zone's offset away from now.
    utc.tm_isdst = 0;
    time_t as_local = mktime(&utc);
    if (as_local == static_cast<time_t>(-1)) return 0;
    return static_cast<int32_t>(now - as_local);
}
