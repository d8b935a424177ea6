// Radio value limiter.
#include "radio/radio_limiter.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "common/sys/time.h"

namespace {

constexpr uint32_t k_window6 = 21600; // s
constexpr uint32_t k_window3 = 10800; // s

// The state's fields read and written in the form's own type: int64_t for the signed form
// (so that a span or bound never overflows), uint32_t for the unsigned one.
template <typename T> T radio_lim_get(int32_t field) {
    if constexpr (sizeof(T) == 8)
        return field;
    else
        return static_cast<T>(field);
}

template <typename T> int32_t radio_lim_put(T v) {
    if constexpr (sizeof(T) == 8)
        return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
    else
        return static_cast<int32_t>(v);
}

template <typename T> bool radio_limit(radio_limiter_t *s, T v) {
    const T low = radio_lim_get<T>(s->low);
    const T high = radio_lim_get<T>(s->high);
    if (low >= high) return false;
    s->out_of_range = false;
    s->limited = false;
    if (v < low || v > high) {
        s->out_of_range = true;
        return true;
    }
    const T min6 = radio_lim_get<T>(s->min6);
    const T max6 = radio_lim_get<T>(s->max6);
    const T span = high - low;
    T m1 = 5 * span / 100;
    T m2 = 5 * (max6 - min6) / 100 + 2 * span / 100;
    if (s->wide) {
        m1 *= 2;
        m2 *= 2;
    }
    T c = v;
    if (s->initialised) {
        // In the unsigned form a bound below 0 is 0, and nothing lies below it.
        constexpr bool is_unsigned = std::is_unsigned_v<T>;
        if ((!is_unsigned || min6 >= m1) && v < min6 - m1) {
            c = min6 - m1;
            s->limited = true;
        } else if ((!is_unsigned || min6 >= m2) && v < min6 - m2) {
            c = min6 - m2;
            s->limited = true;
        }
        if (v > max6 + m1) {
            c = max6 + m1;
            s->limited = true;
        } else if (v > max6 + m2) {
            c = max6 + m2;
            s->limited = true;
        }
    }
    const uint32_t now = static_cast<uint32_t>(sys_tick_sec());
    if (now - s->min6_time > k_window6) {
        s->min6 = s->min3;
        s->min6_time = now;
    }
    if (!s->initialised || c < radio_lim_get<T>(s->min6)) {
        s->min6 = radio_lim_put(c);
        s->min6_time = now;
    }
    if (now - s->max6_time > k_window6) {
        s->max6 = s->max3;
        s->max6_time = now;
    }
    if (!s->initialised || c > radio_lim_get<T>(s->max6)) {
        s->max6 = radio_lim_put(c);
        s->max6_time = now;
    }
    if (!s->initialised || c < radio_lim_get<T>(s->min3) || now - s->min3_time > k_window3) {
        s->min3 = radio_lim_put(c);
        s->min3_time = now;
    }
    if (!s->initialised || c > radio_lim_get<T>(s->max3) || now - s->max3_time > k_window3) {
        s->max3 = radio_lim_put(c);
        s->max3_time = now;
    }
    s->initialised = true;
    return true;
}

} // namespace

radio_limiter_t radio_limiter_make(int32_t low, int32_t high, bool wide) {
    radio_limiter_t s{};
    s.low = low;
    s.high = high;
    s.wide = wide;
    return s;
}

bool radio_limit_value(radio_limiter_t *state, int32_t value) {
    return radio_limit<int64_t>(state, value);
}

bool radio_limit_value_u(radio_limiter_t *state, uint32_t value) {
    return radio_limit<uint32_t>(state, value);
}
