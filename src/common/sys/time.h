// Clocks and time conversion of the system layer.
//
// Times are 32-bit seconds since 1970-01-01 00:00:00 UTC (unsigned here). The monotonic
// tick, the wall clock and sys_sleep all go through one replaceable clock (sys_clock_t), so
// tests can install the fake clock: under it the tick and wall time move only when the test
// advances them, and sys_sleep and sys_sleep_us advance them at once instead of sleeping (the
// fake clock counts microseconds; its millisecond readings are truncated). The fake clock's
// state is atomic; installing or removing a clock is not synchronised with running callers
// (tests do it while no other thread uses the clock).
#pragma once

#include <cstdint>
#include <ctime>

typedef struct sys_timestamp_t {
    uint32_t sec; // seconds since 1970 (UTC)
    uint32_t ms;  // 0-999
} sys_timestamp_t;

typedef struct sys_clock_t {
    uint64_t (*tick_ms)(void);          // monotonic milliseconds
    void (*wall)(sys_timestamp_t *out); // current UTC time
    void (*sleep)(uint32_t ms);         // wait the given time
} sys_clock_t;

// Replaces the clock (the table must outlive its use); NULL restores the real one.
void sys_clock_set(const sys_clock_t *clock);

// Fake clock: installs it with the given tick and wall time (seconds, milliseconds).
void sys_fake_clock_install(uint64_t start_tick_ms, uint32_t start_sec, uint32_t start_ms);
// Moves the fake tick and wall time forward.
void sys_fake_clock_advance(uint64_t ms);
// Restores the real clock.
void sys_fake_clock_remove(void);
// Non-zero while the real clock is installed. A wait on a condition uses its own time-out only
// then; on another clock the tick moves only through the clock, so such a wait lets its time
// pass with sys_sleep.
int sys_clock_is_real(void);

// 0 returns at once without yielding. Returns 0.
int sys_sleep(uint32_t ms);
// Waits the given microseconds (a clock installed with sys_clock_set other than the fake one
// sleeps whole milliseconds, rounded up). 0 returns at once. Returns 0.
int sys_sleep_us(uint32_t us);
void sys_time_get(sys_timestamp_t *out);
// Current UTC time in seconds.
uint32_t sys_time_now(void);
// 64-bit milliseconds since the system started (monotonic).
uint64_t sys_tick_ms(void);
uint64_t sys_tick_sec(void);
// The monotonic tick in microseconds (of the same clock as sys_tick_ms).
uint64_t sys_tick_us(void);

// Broken-down UTC / local time of a 32-bit time; the time 0xFFFFFFFF (-1) gives 87.
int sys_gmtime(struct tm *out, const uint32_t *t);
int sys_localtime(struct tm *out, const uint32_t *t);

// Seconds to add to UTC to get local standard time (east positive).
int32_t sys_timezone_offset(void);
