// Generic description of a K480 reading: model name, serial and channels per kind, by the
// fields each kind lists in k480_kinds.h.
#include "k480/k480_describe.h"

#include <cstdint>
#include <cstring>

#include "k480/k480_kinds.h"

namespace {

// Upper limit for the change test, which starts at the serial and so leaves out the four bytes of
// the kind.
constexpr size_t k480_reading_size = sizeof(k480_data_t) - sizeof(uint32_t);

// Sets channel `slot` of the description; the count covers it.
k480_channel_t &k480_describe_channel(k480_description_t *desc, int slot, uint16_t quantity,
                                      int32_t value, uint8_t unit, uint8_t decimals,
                                      uint32_t state = K480_STATE_VALID) {
    // The text and alternative-value fields are not touched here; callers set them through the
    // returned reference.
    k480_channel_t &ch = desc->channels[slot];
    ch.quantity = quantity;
    ch.value = value;
    ch.unit = unit;
    ch.decimals = decimals;
    ch.state = state;
    // The count only grows, so slots may be filled in any order: slot 3 first gives 4, and slot 0
    // afterwards leaves it at 4. Slots skipped below the highest one are still counted.
    if (desc->count < slot + 1) desc->count = static_cast<uint8_t>(slot + 1);
    return ch;
}

// The model, the compared bytes and the channels of one reading.
struct k480_describe_walker : k480_walker {
    k480_description_t *desc;

    explicit k480_describe_walker(k480_description_t *d) : desc(d) {}

    void model(const char *name, uint32_t compared) {
        desc->model = name;
        desc->compared = compared;
    }
    // Called by the kind walk for a field of the reading. A negative slot marks a field that is
    // not shown as a channel.
    template <class T> void value(const T &v, const k480_field_t &x) {
        if (x.slot < 0) return;
        // Fields flagged int16 are reread as signed 16 bits, so a stored 0xFFF6 shows as -10 and
        // not 65526.
        const int32_t shown = x.int16 ? static_cast<int16_t>(v) : static_cast<int32_t>(v);
        k480_describe_channel(desc, x.slot, x.quantity, shown, x.unit, x.decimals, x.state);
    }
    template <class R, class T> void rule(R, const T &r) {
        // Rules without a matching describe function are skipped at compile time, so a kind needs
        // one only when its plain fields are not enough.
        if constexpr (requires { R::describe(desc, r); }) R::describe(desc, r);
    }
};

// Kind 30's illuminance (0.001 lx) in a unit suited to its size.
void k480_illuminance_alt(k480_channel_t &ch, uint32_t v) {
    // Each step divides by ten times more and adds half the divisor to round, keeping about four
    // digits: 123456789 becomes 1235 with one decimal, 123.5 klx.
    if (v > 99999999u) {
        // In 64 bits: the rounding must not wrap near the top of the field.
        ch.alt_value = static_cast<int32_t>((uint64_t{v} + 50000u) / 100000u), ch.alt_unit = K480_U_KLX,
        ch.alt_decimals = 1;
    } else if (v > 9999999u) {
        ch.alt_value = static_cast<int32_t>((v + 5000u) / 10000u), ch.alt_unit = K480_U_KLX,
        ch.alt_decimals = 2;
    } else if (v > 999999u) {
        ch.alt_value = static_cast<int32_t>((v + 500u) / 1000u), ch.alt_unit = K480_U_KLX,
        ch.alt_decimals = 3;
    } else if (v > 99999u) {
        // From here down the unit is lx: 123456 becomes 123.5 lx, 12345 becomes 12.35 lx, and 1234
        // stays 1.234 lx.
        ch.alt_value = static_cast<int32_t>((v + 50u) / 100u), ch.alt_unit = K480_U_LX,
        ch.alt_decimals = 1;
    } else if (v > 9999u) {
        ch.alt_value = static_cast<int32_t>((v + 5u) / 10u), ch.alt_unit = K480_U_LX,
        ch.alt_decimals = 2;
    } else {
        ch.alt_value = static_cast<int32_t>(v), ch.alt_unit = K480_U_LX, ch.alt_decimals = 3;
    }
}

} // namespace

void k480_kind9_channels::describe(k480_description_t *desc, const k480_kind9_t &r) {
    for (uint8_t i = 0; i < 8; ++i) {
        const uint16_t q = k480_q(K480_Q_TEMPERATURE, static_cast<uint8_t>(i + 1));
        // The same digits mean different temperatures by form: 2134 is 21.34 °C with six_char set
        // and 213.4 °C without.
        const uint8_t decimals = r.six_char ? 2 : 1;
        if (r.state[i] == K480_CH_ABSENT)
            k480_describe_channel(desc, i, q, 0, K480_U_CELSIUS, K480_NO_DECIMALS,
                                  K480_STATE_ABSENT);
        else if (r.state[i] == K480_CH_ERROR)
            k480_describe_channel(desc, i, q, r.value[i], K480_U_CELSIUS, decimals,
                                  K480_STATE_ERROR);
        else
            k480_describe_channel(desc, i, q, r.value[i], K480_U_CELSIUS, decimals);
    }
}

void k480_kind30_light_and_motion::describe(k480_description_t *desc, const k480_kind30_t &r) {
    auto shown = [](uint8_t flag) { return flag ? K480_STATE_VALID : K480_STATE_HIDDEN; };
    // The channel's value is signed 32 bits: more light than that (a code beyond the sensor's
    // range) is an error, not a wrapped reading.
    const bool light_fits = r.value4 <= uint32_t(INT32_MAX);
    // The limit is 2147483.647 lx. A cleared d flag wins over the range error, so such a channel
    // is hidden whatever its value.
    k480_channel_t &light = k480_describe_channel(
        desc, 3, k480_q(K480_Q_RADIATION), light_fits ? static_cast<int32_t>(r.value4) : INT32_MAX,
        K480_U_LX, 3, r.d && !light_fits ? K480_STATE_ERROR : shown(r.d));
    if (r.d) {
        light.alt_used = 1;
        k480_illuminance_alt(light, r.value4);
    } else {
        // Cleared explicitly because the description is reused, and an earlier reading may have
        // left the flag set.
        light.alt_used = 0;
    }
    static const char *const motion_texts[] = {"idle", "active", "1 min", "30 min", "60 min"};
    // The flags are tested in the order k, l, m, n and the first one set decides; with none set
    // the text is "idle". The number is also the index into motion_texts.
    int motion = 0;
    if (r.k)
        motion = 1;
    else if (r.l)
        motion = 2;
    else if (r.m)
        motion = 3;
    else if (r.n)
        motion = 4;
    k480_channel_t &ch = k480_describe_channel(desc, 4, k480_q(K480_Q_MOTION), motion,
                                               K480_U_NONE, 0, shown(r.e));
    ch.show_text = 1;
    // The texts have static storage, so the pointer stays good for as long as the description is
    // kept.
    ch.text = motion_texts[motion];
}

bool k480_describe(k480_description_t *desc, const k480_data_t *reading, bool compare) {
    if (desc == nullptr || reading == nullptr) return false;
    if (compare && desc->reading.kind == reading->kind) {
        // The length comes from the previous description of this kind, set by the walker's
        // model(). It is 0 for no kind or an unknown one, so a repeat of the same such code counts
        // as unchanged.
        size_t n = desc->compared < k480_reading_size ? desc->compared : k480_reading_size;
        if (std::memcmp(&desc->reading.serial, &reading->serial, n) == 0) return false;
    }
    const uint32_t kind = reading->kind;
    desc->reserved = 0;
    if (kind == K480_KIND_NONE) {
        desc->model = nullptr;
        desc->serial = 0;
        desc->count = 0;
        desc->compared = 0;
    } else if (kind < K480_KIND_FIRST || kind > K480_KIND_LAST) {
        desc->model = "ZT-???";
        desc->serial = 0xFFFF;
        desc->count = 0;
        desc->compared = 0;
    } else {
        desc->serial = reading->serial;
        // Reset before the walk, since filling channels can only raise the count; otherwise a kind
        // with fewer channels would keep showing the previous one's.
        desc->count = 0;
        k480_describe_walker walker(desc);
        k480_kind_walk(walker, kind, *reading);
    }
    // Kept as the reference for the next comparison.
    desc->reading = *reading;
    return true;
}

const char *k480_unit_text(uint8_t unit) {
    static const char *const texts[] = {
        "",     "V",   "mA",   "mm",   "m",        "°C",        "°",     "%",
        "ppm",  "Pa",  "hPa",  "kPa",  "ohm",      "mS/m",      "m/s",   "klx",
        "W/m2", "umol/m2s", "0.001W/m2", "ug/m3", "lx", "uSv/h",
    };
    // The table is indexed by the K480_U_ codes, so its order must follow theirs; codes from 22 up
    // give the empty text.
    return unit < sizeof texts / sizeof texts[0] ? texts[unit] : "";
}
