// The fields of every K480 kind, listed once.
//
// Each kind has one function, k480_kind<N>(w, r), that lists the fields of its reading
// (k480_kind<N>_t of k480_frame.h) in the order of the struct, which is the order of the
// current-data record, and says of each field where the answer frame carries it and how, which
// channel of the description shows it, and what the "demo:" simulator feeds it. Walkers run
// these functions, each in its own mode:
//   - the frame formatter and parser, and the table of the checksummed forms (k480_frame.cpp),
//   - the current-data record codec (records/k480_record.cpp),
//   - the description (k480_describe.cpp),
//   - the simulator (k480_driver.cpp).
// A walker derives from k480_walker, whose members do nothing, and replaces the members its mode
// uses. k480_kind_walk runs the function of one kind.
//
// What a kind does beyond its fields is a rule: a struct named for it with a static function for
// each mode in which it acts (format, parse, describe, simulate), listed by the kind's function
// with w.rule(...) after the fields and run by the walkers of those modes after the fields. The
// legacy form's choice of kind by length (k480_frame.cpp) is the one rule above the kinds.
//
// A new kind: its struct in k480_frame.h, its function here and its case in k480_kind_walk. A
// frame protocol of another family takes the same shape: one listing function per kind, a
// walker base, and one walker per mode beside the code of that mode.
#pragma once

#include <cstddef>
#include <cstdint>

#include "k480/k480_describe.h"
#include "k480/k480_frame.h"

// ---- what a kind's function says of its fields ----

// A quantity code with a channel number (K480_Q_* in the low byte).
constexpr uint16_t k480_q(uint8_t quantity, uint8_t channel = 0) {
    return static_cast<uint16_t>(quantity | (channel << 8));
}

enum class k480_bit_how : uint8_t {
    set,      // 1 when the bit is set
    inverted, // 1 when the bit is clear
    when_one, // read as `set`; written set only for the value 1 (other non-zero values: clear)
};

// A flag byte (0 or 1) carried by one bit of a status character.
struct k480_bit_t {
    uint8_t pos; // frame offset of the status character
    uint8_t bit; // 0..5
    k480_bit_how how = k480_bit_how::set;
    int16_t sim = 0; // what the simulator sets, -1: it keeps the reading's value

    constexpr k480_bit_t inverted() const { return with_how(k480_bit_how::inverted); }
    constexpr k480_bit_t when_one() const { return with_how(k480_bit_how::when_one); }
    constexpr k480_bit_t simulated(uint8_t value) const {
        k480_bit_t b = *this;
        b.sim = value;
        return b;
    }
    constexpr k480_bit_t simulator_keeps() const {
        k480_bit_t b = *this;
        b.sim = -1;
        return b;
    }

  private:
    constexpr k480_bit_t with_how(k480_bit_how h) const {
        k480_bit_t b = *this;
        b.how = h;
        return b;
    }
};
constexpr k480_bit_t k480_bit(uint8_t pos, uint8_t bit) {
    return k480_bit_t{pos, bit};
}

// A byte carried by the low bits of a status character (written masked, read masked).
struct k480_bits_t {
    uint8_t pos;
    uint8_t mask;
    uint8_t sim = 0;

    constexpr k480_bits_t simulated(uint8_t value) const {
        k480_bits_t b = *this;
        b.sim = value;
        return b;
    }
};
constexpr k480_bits_t k480_bits(uint8_t pos, uint8_t mask) {
    return k480_bits_t{pos, mask};
}

// How a value field is written into the frame and read back.
enum class k480_code : uint8_t {
    none,        // not in the frame
    digits,      // zero-padded digits (low digits of the value), read digit by digit
    number,      // zero-padded digits, read as a signed decimal
    sign,        // '-' and width-1 digits when negative, else width digits; read as a decimal
    sign0,       // '-' or '0', then width-1 digits of the magnitude; read as a decimal
    blank_pad,   // right-aligned with blanks, leading '-'; read as a decimal
    zero_pad,    // zero-padded with a leading '-'; read as a decimal
    nibbles,     // four characters of a 16-bit number (bits 7-4, 3-0, 15-12, 11-8)
    scaled,      // kind 30's illuminance as its scaled code in nibbles (k480_scaled_*)
    threshold,   // kind 33's threshold as one character (write: low 6 bits of t - 82, read 370 +
                 // the low nibble)
};

// A value field: where the frame carries it, the description channel that shows it, what the
// simulator feeds it.
struct k480_field_t {
    k480_code code = k480_code::none;
    uint8_t pos = 0;
    uint8_t width = 0;
    // Description: slot -1 shows nothing.
    int8_t slot = -1;
    uint16_t quantity = 0;
    uint8_t unit = 0;
    uint8_t decimals = 0;
    uint32_t state = K480_STATE_VALID;
    bool int16 = false; // the description shows the 16-bit field as signed
    // Simulator: channel -1 and not fixed keeps the reading's value.
    int8_t sim_channel = -1;
    float sim_scale = 10.0f; // the channel's value times this, rounded
    int32_t sim_factor = 1;  // and then times this
    bool sim_fixed = false;
    int32_t sim_value = 0;

    // Shown in channel `slot` of the description.
    constexpr k480_field_t shown(int8_t at, uint16_t q, uint8_t u, uint8_t d,
                                 uint32_t s = K480_STATE_VALID) const {
        k480_field_t f = *this;
        f.slot = at, f.quantity = q, f.unit = u, f.decimals = d, f.state = s;
        return f;
    }
    // Shown only when `show` holds.
    constexpr k480_field_t shown_if(bool show) const {
        k480_field_t f = *this;
        if (!show) f.slot = -1;
        return f;
    }
    constexpr k480_field_t as_int16() const {
        k480_field_t f = *this;
        f.int16 = true;
        return f;
    }
    // Fed by simulator channel `channel` in tenths (hundredths).
    constexpr k480_field_t sim(int8_t channel) const { return sim_in(channel, 10.0f); }
    constexpr k480_field_t sim_hundredths(int8_t channel) const { return sim_in(channel, 100.0f); }
    constexpr k480_field_t sim_times(int32_t factor) const {
        k480_field_t f = *this;
        f.sim_factor = factor;
        return f;
    }
    // Set to `value` by the simulator.
    constexpr k480_field_t sim_set(int32_t value) const {
        k480_field_t f = *this;
        f.sim_fixed = true, f.sim_value = value;
        return f;
    }

  private:
    constexpr k480_field_t sim_in(int8_t channel, float scale) const {
        k480_field_t f = *this;
        f.sim_channel = channel, f.sim_scale = scale;
        return f;
    }
};
constexpr k480_field_t k480_framed(k480_code code, uint8_t pos, uint8_t width) {
    k480_field_t f;
    f.code = code, f.pos = pos, f.width = width;
    return f;
}
constexpr k480_field_t k480_digits(uint8_t pos, uint8_t width) {
    return k480_framed(k480_code::digits, pos, width);
}
constexpr k480_field_t k480_number(uint8_t pos, uint8_t width) {
    return k480_framed(k480_code::number, pos, width);
}
constexpr k480_field_t k480_signed(uint8_t pos, uint8_t width) {
    return k480_framed(k480_code::sign, pos, width);
}
constexpr k480_field_t k480_sign0(uint8_t pos, uint8_t width) {
    return k480_framed(k480_code::sign0, pos, width);
}
constexpr k480_field_t k480_blank_padded(uint8_t pos, uint8_t width) {
    return k480_framed(k480_code::blank_pad, pos, width);
}
constexpr k480_field_t k480_zero_padded(uint8_t pos, uint8_t width) {
    return k480_framed(k480_code::zero_pad, pos, width);
}
constexpr k480_field_t k480_nibbles(uint8_t pos) {
    return k480_framed(k480_code::nibbles, pos, 4);
}
constexpr k480_field_t k480_scaled(uint8_t pos) {
    return k480_framed(k480_code::scaled, pos, 4);
}
constexpr k480_field_t k480_threshold(uint8_t pos) {
    return k480_framed(k480_code::threshold, pos, 1);
}
constexpr k480_field_t k480_unframed() {
    return k480_field_t{};
}

// The frame a parse rule reads (parity removed, CR at length - 1) and the kind the record held
// before it.
struct k480_frame_view_t {
    const uint8_t *bytes;
    size_t length;
    uint32_t previous_kind;
};

// The walker's members, each doing nothing; a walker replaces those of its mode.
struct k480_walker {
    // The description's model name and the bytes of the reading its change test compares.
    void model(const char *, uint32_t) {}
    // The checksummed form: byte 1 = 0x01, byte 3 = the type code, two checksum characters.
    void checksummed(uint8_t /*length*/, uint8_t /*type*/) {}
    // The legacy form: byte 1 the first status character, no checksum.
    void legacy(uint8_t /*length*/) {}
    // A status character and the value its flags are added to.
    void status(uint8_t /*pos*/, uint8_t /*base*/) {}
    // Characters the formatter writes as given.
    void fixed(uint8_t /*pos*/, const char *) {}

    // The serial number, in nibbles at `pos`.
    template <class T> void serial(T &, uint8_t /*pos*/) {}
    template <class T> void flag(T &, k480_bit_t) {}
    template <class T> void bits(T &, k480_bits_t) {}
    // A status character kept as received (written with its low 6 bits).
    template <class T> void status_char(T &, uint8_t /*pos*/) {}
    // A byte the frame does not carry that the simulator sets.
    template <class T> void byte(T &, uint8_t /*sim*/) {}
    // A field only the record carries (the rules set it).
    template <class T> void kept(T &) {}
    // The trailing block of kinds 15 and 28: the record carries it; the parser and the
    // simulator clear its first byte.
    template <class T> void trailer(T &) {}
    template <class T> void value(T &, const k480_field_t &) {}
    template <class R, class T> void rule(R, T &) {}
};

// A walker that does one thing with every field the record carries, whatever the frame says of
// it: D::field(v) for each, in the listing's order (the trailer's five fields one by one).
template <class D> struct k480_every_field : k480_walker {
    template <class T> void serial(T &v, uint8_t) { self().field(v); }
    template <class T> void flag(T &v, k480_bit_t) { self().field(v); }
    template <class T> void bits(T &v, k480_bits_t) { self().field(v); }
    template <class T> void status_char(T &v, uint8_t) { self().field(v); }
    template <class T> void byte(T &v, uint8_t) { self().field(v); }
    template <class T> void kept(T &v) { self().field(v); }
    template <class T> void value(T &v, const k480_field_t &) { self().field(v); }
    template <class T> void trailer(T &t) {
        self().field(t.state);
        self().field(t.byte1);
        self().field(t.word1);
        self().field(t.word2);
        self().field(t.byte2);
    }

  private:
    D &self() { return static_cast<D &>(*this); }
};

// ---- rules ----

// Kind 8 (ZT-652E): its flags hold their bits' values 4, 2 and 1, not 0 or 1.
struct k480_kind8_flag_values {
    static bool parse(const k480_frame_view_t &frame, k480_kind8_t &r);
};

// Kind 9 (ZT-654): eight channels and their average with a state each. The full frames (52 or
// 61 bytes: five- or six-character fields, "! ! ! " an error, dashes an absent channel) carry
// them all; the frames of one channel (13 and 16 bytes) add to the channels the record holds
// (a record of another kind starts with every channel absent), and a 16-byte frame sets the
// average once no channel is absent. The simulator sets the average of its channels.
struct k480_kind9_channels {
    static void format(const k480_kind9_t &r, uint8_t *frame);
    static bool parse(const k480_frame_view_t &frame, k480_kind9_t &r);
    static void describe(k480_description_t *desc, const k480_kind9_t &r);
    static void simulate(k480_kind9_t &r, uint32_t now);
};

// Kind 16 (ZT-820): also a 23-byte form with a six-character value 1 (hundredths above 9999,
// else in the fine unit, status bit 4) and four status bits.
struct k480_kind16_long_form {
    static constexpr uint8_t length = 23;
    static bool parse(const k480_frame_view_t &frame, k480_kind16_t &r);
};

// Kind 21 (ZT-946): flag b is set only with status bit 3 as well.
struct k480_kind21_b_with_bit3 {
    static bool parse(const k480_frame_view_t &frame, k480_kind21_t &r);
};

// Kind 27 (ZT-658T/TE): flag d is the opposite of e.
struct k480_kind27_d_opposite_e {
    static bool parse(const k480_frame_view_t &frame, k480_kind27_t &r);
};

// Kind 30 (ZT-665): the illuminance channel (an alternative value in a unit suited to its size,
// an error beyond the signed channel value) and the motion channel shown as text.
struct k480_kind30_light_and_motion {
    static void describe(k480_description_t *desc, const k480_kind30_t &r);
};

// Kind 33 (ZT-633): with flag a set the reading latches its value and flags g and h with the
// second of the monotonic tick, again after 12 s or when the value changes. The simulator sets
// g and h from 37.0 °C and latches a value between 36.0 and 41.0 °C.
struct k480_kind33_latch {
    static bool parse(const k480_frame_view_t &frame, k480_kind33_t &r);
    static void simulate(k480_kind33_t &r, uint32_t now);
    // Latches the value and flags g and h at `now`.
    static void latch(k480_kind33_t &r, uint32_t now) {
        r.latch_time = now;
        r.latched_g = r.g;
        r.latched_h = r.h;
        r.latched_value = r.value;
    }
};

// ---- the kinds ----

// Flags at successive bits of one status character: the first at `first`, the next one bit up
// (k480_flags_up) or down (k480_flags_down), each as `first` says.
template <class W, class... F> void k480_flags_up(W &w, k480_bit_t first, F &...flags) {
    ((w.flag(flags, first), ++first.bit), ...);
}
template <class W, class... F> void k480_flags_down(W &w, k480_bit_t first, F &...flags) {
    ((w.flag(flags, first), --first.bit), ...);
}

// The status character of kinds 2, 18 and 20: a inverted at bit 3, b 2, c 0, d 1.
template <class W, class R> void k480_status_kind2(W &w, R &r, uint8_t sim_d) {
    w.status(4, 0x30);
    w.flag(r.a, k480_bit(4, 3).inverted().simulated(1));
    w.flag(r.b, k480_bit(4, 2));
    w.flag(r.c, k480_bit(4, 0));
    w.flag(r.d, k480_bit(4, 1).when_one().simulated(sim_d));
}

// The seven flags of kinds 13 and 14: a..d bits 0-3 of byte 4, e..g bits 0-2 of byte 5.
template <class W, class R> void k480_status7(W &w, R &r) {
    w.status(4, 0x30);
    w.status(5, 0x30);
    k480_flags_up(w, k480_bit(4, 0), r.a, r.b, r.c, r.d);
    k480_flags_up(w, k480_bit(5, 0), r.e, r.f, r.g);
}

// 2 ZT-412D distance.
template <class W, class R> void k480_kind2(W &w, R &r) {
    w.model("ZT-412D", 8);
    w.checksummed(17, 12);
    w.serial(r.serial, 5);
    k480_status_kind2(w, r, 0);
    w.value(r.value, k480_signed(9, 5)
                         .shown(0, K480_Q_DISTANCE, r.d ? K480_U_MM : K480_U_M, r.a ? 1 : 0)
                         .sim(0));
}

// 3 ZT-414.
template <class W, class R> void k480_kind3(W &w, R &r) {
    w.model("ZT-414", 8);
    w.checksummed(18, 6);
    w.serial(r.serial, 5);
    w.status(4, 0x30);
    w.flag(r.a, k480_bit(4, 0));
    w.flag(r.b, k480_bit(4, 2));
    w.value(r.temperature,
            k480_blank_padded(9, 6).shown(0, K480_Q_TEMPERATURE, K480_U_CELSIUS, 2).sim(0));
}

// 4 ZT-418: both temperatures follow the first simulator channel.
template <class W, class R> void k480_kind4(W &w, R &r) {
    w.model("ZT-418", 16);
    w.checksummed(24, 7);
    w.serial(r.serial, 5);
    w.status(4, 0x30);
    k480_flags_up(w, k480_bit(4, 0), r.a, r.b, r.c);
    w.value(r.temperature1, k480_blank_padded(9, 6)
                                .shown(0, k480_q(K480_Q_TEMPERATURE, 1), K480_U_CELSIUS, 2)
                                .sim(0));
    w.value(r.temperature2, k480_blank_padded(15, 6)
                                .shown(1, k480_q(K480_Q_TEMPERATURE, 2), K480_U_CELSIUS, 2)
                                .sim(0));
}

// The flags of kinds 5, 6 and 24: a bit 2, b 1, c 0 of the status character at `pos`.
template <class W, class R> void k480_flags_abc(W &w, R &r, uint8_t pos) {
    w.status(pos, 0x30);
    k480_flags_down(w, k480_bit(pos, 2), r.a, r.b, r.c);
}

// 5 ZT-643.
template <class W, class R> void k480_kind5(W &w, R &r) {
    w.model("ZT-643", 12);
    w.checksummed(21, 2);
    w.serial(r.serial, 5);
    k480_flags_abc(w, r, 4);
    w.value(r.value1, k480_digits(9, 3).shown(0, K480_Q_HUMIDITY, K480_U_PERCENT, 1).sim(0));
    w.value(r.value2, k480_sign0(12, 6).shown(1, K480_Q_TEMPERATURE, K480_U_CELSIUS, 1).sim(1));
}

// 6 ZT-652 (legacy form).
template <class W, class R> void k480_kind6(W &w, R &r) {
    w.model("ZT-652", 12);
    w.legacy(14);
    w.serial(r.serial, 2);
    k480_flags_abc(w, r, 1);
    w.value(r.value1, k480_digits(6, 3).shown(0, K480_Q_HUMIDITY, K480_U_PERCENT, 1).sim(0));
    w.value(r.value2, k480_signed(9, 4).shown(1, K480_Q_TEMPERATURE, K480_U_CELSIUS, 1).sim(1));
}

// 7 ZT-652T (legacy form; "000" where kind 6 has its humidity).
template <class W, class R> void k480_kind7(W &w, R &r) {
    w.model("ZT-652T", 10);
    w.legacy(14);
    w.serial(r.serial, 2);
    w.status(1, 0x30);
    w.fixed(6, "000");
    k480_flags_down(w, k480_bit(1, 2), r.a, r.b);
    w.value(r.temperature,
            k480_signed(9, 4).shown(0, K480_Q_TEMPERATURE, K480_U_CELSIUS, 1).sim(0));
}

// 8 ZT-652E: the simulator's value in tenths, times ten.
template <class W, class R> void k480_kind8(W &w, R &r) {
    w.model("ZT-652E", 12);
    w.checksummed(18, 9);
    w.serial(r.serial, 5);
    w.value(r.temperature, k480_zero_padded(9, 6)
                               .shown(0, K480_Q_TEMPERATURE, K480_U_CELSIUS, 2)
                               .sim(0)
                               .sim_times(10));
    k480_flags_abc(w, r, 4);
    w.rule(k480_kind8_flag_values{}, r);
}

// 9 ZT-654 (legacy form, 52 or 61 bytes).
template <class W, class R> void k480_kind9(W &w, R &r) {
    w.model("ZT-654", 32);
    w.legacy(r.six_char ? 61 : 52);
    w.serial(r.serial, 2);
    w.status(1, 0x30);
    w.flag(r.a, k480_bit(1, 2));
    w.byte(r.six_char, 0);
    for (auto &state : r.state) w.byte(state, K480_CH_VALID);
    for (int8_t i = 0; i < 8; ++i) w.value(r.value[i], k480_unframed().sim(i));
    w.kept(r.avg_state);
    w.kept(r.avg_value);
    w.rule(k480_kind9_channels{}, r);
}

// 10 ZT-661 (legacy form).
template <class W, class R> void k480_kind10(W &w, R &r) {
    w.model("ZT-661", 12);
    w.legacy(19);
    w.serial(r.serial, 2);
    w.status(1, 0x30);
    w.flag(r.a, k480_bit(1, 2));
    w.flag(r.b, k480_bit(1, 3));
    w.flag(r.c, k480_bit(1, 1));
    w.flag(r.d, k480_bit(1, 0));
    w.value(r.pressure, k480_number(13, 5).shown(2, K480_Q_PRESSURE, K480_U_HPA, 1).sim(2));
    w.value(r.humidity, k480_digits(6, 3).shown(0, K480_Q_HUMIDITY, K480_U_PERCENT, 1).sim(0));
    w.value(r.temperature,
            k480_signed(9, 4).shown(1, K480_Q_TEMPERATURE, K480_U_CELSIUS, 1).sim(1));
}

// 11 ZT-663 (legacy form): hPa with c, Pa without; tenths with a.
template <class W, class R> void k480_kind11(W &w, R &r) {
    w.model("ZT-663", 8);
    w.legacy(12);
    w.serial(r.serial, 2);
    w.status(1, 0x30);
    w.flag(r.a, k480_bit(1, 3).inverted().simulated(1));
    w.flag(r.b, k480_bit(1, 2));
    w.flag(r.c, k480_bit(1, 1).inverted().simulated(1));
    w.flag(r.d, k480_bit(1, 0));
    w.value(r.value, k480_signed(6, 5)
                         .shown(0, K480_Q_PRESSURE, r.c ? K480_U_HPA : K480_U_PA, r.a ? 1 : 0)
                         .sim(0));
}

// 12 ZT-686/ZT-688 (legacy form, status bit 3 set).
template <class W, class R> void k480_kind12(W &w, R &r) {
    w.model("ZT-686/ZT-688", 10);
    w.legacy(14);
    w.serial(r.serial, 2);
    w.status(1, 0x38);
    k480_flags_down(w, k480_bit(1, 2), r.a, r.b, r.c);
    w.value(r.direction, k480_digits(6, 3).shown(0, K480_Q_DIRECTION, K480_U_DEGREE, 0).sim(0));
    w.value(r.speed, k480_digits(9, 4).shown(1, K480_Q_SPEED, K480_U_M_S, 1).sim(1));
}

// 13 ZT-695.
template <class W, class R> void k480_kind13(W &w, R &r) {
    w.model("ZT-695", 22);
    w.checksummed(37, 20);
    w.serial(r.serial, 6);
    k480_status7(w, r);
    w.value(r.value1, k480_digits(10, 3).shown(0, K480_Q_WATER, K480_U_MM, 2).sim(0));
    w.value(r.value2,
            k480_signed(13, 5).shown(1, k480_q(K480_Q_RESISTANCE, 1), K480_U_OHM, 0).sim(1));
    w.value(r.value3,
            k480_digits(18, 4).shown(2, k480_q(K480_Q_RESISTANCE, 2), K480_U_OHM, 0).sim(2));
    w.value(r.value4,
            k480_sign0(22, 4).shown(3, k480_q(K480_Q_TEMPERATURE, 1), K480_U_CELSIUS, 1).sim(3));
    w.value(r.value5,
            k480_sign0(26, 4).shown(4, k480_q(K480_Q_TEMPERATURE, 2), K480_U_CELSIUS, 1).sim(4));
    w.value(r.value6,
            k480_sign0(30, 4).shown(5, k480_q(K480_Q_TEMPERATURE, 3), K480_U_CELSIUS, 1).sim(5));
}

// 14 ZT-698.
template <class W, class R> void k480_kind14(W &w, R &r) {
    w.model("ZT-698", 18);
    w.checksummed(30, 14);
    w.serial(r.serial, 6);
    k480_status7(w, r);
    w.value(r.value1, k480_digits(10, 3).shown(0, K480_Q_PERMITTIVITY, K480_U_NONE, 1).sim(0));
    w.value(r.value2, k480_digits(13, 4).shown(1, K480_Q_CONDUCTANCE, K480_U_MS_M, 1).sim(1));
    w.value(r.value3, k480_sign0(17, 5).shown(2, K480_Q_HUMIDITY, K480_U_PERCENT, 1).sim(2));
    w.value(r.value4, k480_sign0(22, 5).shown(3, K480_Q_TEMPERATURE, K480_U_CELSIUS, 2).sim(3));
}

// The fields kinds 15 and 28 share: e in byte 4, c, d, a, b in bits 3-0 of byte 5; the wind
// speed in hundredths with e.
template <class W, class R> void k480_kind15_common(W &w, R &r) {
    w.serial(r.serial, 6);
    w.status(4, 0x30);
    w.status(5, 0x30);
    w.flag(r.a, k480_bit(5, 1));
    w.flag(r.b, k480_bit(5, 0));
    w.flag(r.c, k480_bit(5, 3));
    w.flag(r.d, k480_bit(5, 2));
    w.flag(r.e, k480_bit(4, 0));
    w.value(r.value1,
            k480_zero_padded(14, 4).shown(1, K480_Q_TEMPERATURE, K480_U_CELSIUS, 1).sim(0));
    w.value(r.value2,
            k480_digits(10, 4).shown(0, K480_Q_SPEED, K480_U_M_S, r.e ? 2 : 1).sim(1));
}

// 15 ZT-702.
template <class W, class R> void k480_kind15(W &w, R &r) {
    w.model("ZT-702", 28);
    w.checksummed(21, 27);
    k480_kind15_common(w, r);
    w.trailer(r.trailer);
}

// The fields kinds 16 and 17 share: five status bits (bit 4: value 1 in ppm).
template <class W, class R> void k480_kind16_common(W &w, R &r) {
    w.serial(r.serial, 5);
    w.status(4, 0x20);
    w.bits(r.flags, k480_bits(4, 0x1F).simulated(0x38));
    w.value(r.value1, k480_signed(9, 5)
                          .shown(0, K480_Q_CO2, (r.flags & 0x10) ? K480_U_PPM : K480_U_PERCENT, 0)
                          .sim(1));
    w.value(r.value2, k480_signed(14, 5).shown(1, K480_Q_TEMPERATURE, K480_U_CELSIUS, 1).sim(0));
}

// 16 ZT-820.
template <class W, class R> void k480_kind16(W &w, R &r) {
    w.model("ZT-820", 8);
    w.checksummed(22, 16);
    k480_kind16_common(w, r);
    w.rule(k480_kind16_long_form{}, r);
}

// 17 ZT-824.
template <class W, class R> void k480_kind17(W &w, R &r) {
    w.model("ZT-824", 8);
    w.checksummed(22, 22);
    k480_kind16_common(w, r);
}

// 18 ZT-940 radiation or illuminance.
template <class W, class R> void k480_kind18(W &w, R &r) {
    w.model("ZT-940", 8);
    w.checksummed(17, 3);
    w.serial(r.serial, 5);
    k480_status_kind2(w, r, 0);
    w.value(r.value, k480_number(9, 5)
                         .shown(0, K480_Q_RADIATION, r.d ? K480_U_KLX : K480_U_W_M2, r.a ? 1 : 0)
                         .sim(0));
}

// The unit of a kind-19 channel by its range.
constexpr uint8_t k480_radiation_unit(uint8_t range) {
    return range == 0 ? K480_U_W_M2
           : range == 1 ? K480_U_KLX
           : range == 2 ? K480_U_UMOL_M2S
           : range == 3 ? K480_U_MW_M2
                        : K480_U_NONE;
}

// 19 ZT-941: each channel's presence (inverted bit 3) and range in a character of its own; the
// second channel shown with a.
template <class W, class R> void k480_kind19(W &w, R &r) {
    w.model("ZT-941", 14);
    w.checksummed(24, 8);
    w.serial(r.serial, 7);
    w.status(4, 0x30);
    w.status(5, 0x30);
    w.status(6, 0x30);
    w.flag(r.a, k480_bit(4, 3).simulated(1));
    k480_flags_down(w, k480_bit(4, 2), r.b, r.c, r.d);
    w.flag(r.present1, k480_bit(5, 3).inverted().simulated(1));
    w.flag(r.present2, k480_bit(6, 3).inverted().simulated(1));
    w.bits(r.range1, k480_bits(5, 7));
    w.bits(r.range2, k480_bits(6, 7));
    w.value(r.value1, k480_signed(11, 5)
                          .shown(0, K480_Q_RADIATION, k480_radiation_unit(r.range1),
                                 r.present1 ? 1 : 0)
                          .sim(0));
    w.value(r.value2, k480_signed(16, 5)
                          .shown(1, K480_Q_RADIATION, k480_radiation_unit(r.range2),
                                 r.present2 ? 1 : 0)
                          .shown_if(r.a != 0)
                          .sim(1));
}

// 20 ZT-944: O2 at range 0, another gas above.
template <class W, class R> void k480_kind20(W &w, R &r) {
    w.model("ZT-944", 10);
    w.checksummed(18, 10);
    w.serial(r.serial, 6);
    k480_status_kind2(w, r, 1);
    w.status(5, 0x30);
    w.bits(r.range, k480_bits(5, 0x0F));
    w.value(r.value, k480_signed(10, 5)
                         .shown(0, r.range == 0 ? K480_Q_O2 : K480_Q_CONCENTRATION,
                                r.d ? K480_U_PPM : K480_U_PERCENT, r.a ? 1 : 0)
                         .sim(0));
}

// 21 ZT-946.
template <class W, class R> void k480_kind21(W &w, R &r) {
    w.model("ZT-946", 8);
    w.checksummed(17, 11);
    w.serial(r.serial, 5);
    w.status(4, 0x30);
    k480_flags_down(w, k480_bit(4, 2), r.a, r.b, r.c);
    w.value(r.value, k480_number(9, 5).shown(0, K480_Q_RESISTANCE, K480_U_OHM, 0).sim(0));
    w.rule(k480_kind21_b_with_bit3{}, r);
}

// 22 ZT-948.
template <class W, class R> void k480_kind22(W &w, R &r) {
    w.model("ZT-948", 6);
    w.checksummed(17, 4);
    w.serial(r.serial, 5);
    w.status(4, 0x30);
    w.flag(r.a, k480_bit(4, 2));
    w.flag(r.b, k480_bit(4, 0));
    w.value(r.value, k480_signed(9, 5).shown(0, K480_Q_PRESSURE, K480_U_KPA, 1).sim(0));
}

// 23 ZT-949: current with a, voltage without.
template <class W, class R> void k480_kind23(W &w, R &r) {
    w.model("ZT-949", 8);
    w.checksummed(18, 15);
    w.serial(r.serial, 6);
    w.status(4, 0x30);
    w.status(5, 0x30);
    w.bits(r.range, k480_bits(5, 0x0F).simulated(1));
    w.flag(r.a, k480_bit(4, 1).when_one());
    w.flag(r.b, k480_bit(4, 2));
    w.flag(r.c, k480_bit(4, 0));
    w.value(r.value, k480_signed(10, 5)
                         .shown(0, r.a ? K480_Q_CURRENT : K480_Q_VOLTAGE,
                                r.a ? K480_U_MA : K480_U_V, 0)
                         .sim(0));
}

// 24 ZT-652A (also a 15-byte legacy form, k480_frame.cpp).
template <class W, class R> void k480_kind24(W &w, R &r) {
    w.model("ZT-652A", 12);
    w.checksummed(22, 23);
    w.serial(r.serial, 5);
    k480_flags_abc(w, r, 4);
    w.value(r.value1, k480_digits(9, 4).shown(0, K480_Q_HUMIDITY, K480_U_PERCENT, 1).sim(0));
    w.value(r.value2, k480_sign0(13, 6)
                          .shown(1, K480_Q_TEMPERATURE, K480_U_CELSIUS, 2)
                          .sim_hundredths(1));
}

// 25 ZT-652AT, ZT-652ATE (d), ZT-652ATI (e) (also a 15-byte legacy form, k480_frame.cpp):
// hundredths with a.
template <class W, class R> void k480_kind25(W &w, R &r) {
    w.model(r.d ? "ZT-652ATE" : r.e ? "ZT-652ATI" : "ZT-652AT", 12);
    w.checksummed(18, 24);
    w.serial(r.serial, 5);
    w.status(4, 0x20);
    w.flag(r.a, k480_bit(4, 4).simulated(1));
    k480_flags_down(w, k480_bit(4, 3), r.b, r.c, r.d, r.e);
    w.value(r.temperature, k480_sign0(9, 6)
                               .shown(0, K480_Q_TEMPERATURE, K480_U_CELSIUS, r.a ? 2 : 1)
                               .sim_hundredths(0));
}

// 26 ZT-658.
template <class W, class R> void k480_kind26(W &w, R &r) {
    w.model("ZT-658", 20);
    w.checksummed(28, 25);
    w.serial(r.serial, 5);
    w.status(4, 0x20);
    k480_flags_up(w, k480_bit(4, 0), r.a, r.b, r.c);
    w.value(r.value1,
            k480_sign0(9, 6).shown(0, K480_Q_DRY_BULB, K480_U_CELSIUS, 2).sim_hundredths(0));
    w.value(r.value2,
            k480_sign0(15, 6).shown(1, K480_Q_WET_BULB, K480_U_CELSIUS, 2).sim_hundredths(1));
    w.value(r.value3, k480_digits(21, 4).shown(2, K480_Q_HUMIDITY, K480_U_PERCENT, 1).sim(2));
}

// 27 ZT-658T, ZT-658TE (e): hundredths with d.
template <class W, class R> void k480_kind27(W &w, R &r) {
    w.model(r.e ? "ZT-658TE" : "ZT-658T", 16);
    w.checksummed(24, 26);
    w.serial(r.serial, 5);
    w.status(4, 0x20);
    k480_flags_up(w, k480_bit(4, 1), r.a, r.b, r.c);
    w.byte(r.d, 1);
    w.flag(r.e, k480_bit(4, 0));
    const uint8_t decimals = r.d ? 2 : 1;
    w.value(r.value1, k480_sign0(9, 6)
                          .shown(0, k480_q(K480_Q_TEMPERATURE, 1), K480_U_CELSIUS, decimals)
                          .sim_hundredths(0));
    w.value(r.value2, k480_sign0(15, 6)
                          .shown(1, k480_q(K480_Q_TEMPERATURE, 2), K480_U_CELSIUS, decimals)
                          .sim_hundredths(1));
    w.rule(k480_kind27_d_opposite_e{}, r);
}

// 28 ZT-704: kind 15 and the calibration pressure (a hidden channel).
template <class W, class R> void k480_kind28(W &w, R &r) {
    w.model("ZT-704", 28);
    w.checksummed(26, 28);
    k480_kind15_common(w, r);
    w.value(r.value3, k480_number(18, 5)
                          .shown(2, K480_Q_CAL_PRESSURE, K480_U_HPA, 1, K480_STATE_HIDDEN)
                          .sim_set(10131));
    w.trailer(r.trailer);
}

// 29 ZT-952 (not simulated): 9999 is an error.
template <class W, class R> void k480_kind29(W &w, R &r) {
    w.model("ZT-952", 10);
    w.checksummed(24, 29);
    w.serial(r.serial, 5);
    w.status_char(r.status, 4);
    w.value(r.value1, k480_digits(9, 4));
    w.value(r.value2, k480_digits(13, 4).shown(
                          0, K480_Q_PM25, K480_U_UG_M3, 0,
                          r.value2 == 9999 ? K480_STATE_ERROR : K480_STATE_VALID));
    w.value(r.value3, k480_digits(17, 4).shown(
                          1, K480_Q_PM10, K480_U_UG_M3, 0,
                          r.value3 == 9999 ? K480_STATE_ERROR : K480_STATE_VALID));
}

// 30 ZT-665: a..e show the channels, k..n the motion state, o the pressure in Pa.
template <class W, class R> void k480_kind30(W &w, R &r) {
    auto shown = [](uint8_t flag) { return flag ? K480_STATE_VALID : K480_STATE_HIDDEN; };
    w.model("ZT-665", 28);
    w.checksummed(30, 19);
    w.serial(r.serial, 7);
    w.status(4, 0x20);
    w.status(5, 0x20);
    w.status(6, 0x20);
    k480_flags_down(w, k480_bit(4, 4).simulated(1), r.a, r.b, r.c, r.d, r.e);
    k480_flags_down(w, k480_bit(5, 4), r.f, r.g, r.h, r.i, r.j);
    k480_flags_up(w, k480_bit(6, 0), r.k, r.l);
    k480_flags_up(w, k480_bit(6, 2).simulator_keeps(), r.m, r.n);
    w.flag(r.o, k480_bit(6, 4));
    w.value(r.value1, k480_nibbles(11)
                          .shown(1, K480_Q_TEMPERATURE, K480_U_CELSIUS, 2, shown(r.a))
                          .as_int16()
                          .sim_hundredths(1));
    w.value(r.value2,
            k480_nibbles(15).shown(0, K480_Q_HUMIDITY, K480_U_PERCENT, 1, shown(r.b)).sim(0));
    w.value(r.value3, k480_nibbles(19)
                          .shown(2, K480_Q_PRESSURE, r.o ? K480_U_PA : K480_U_HPA, 1, shown(r.c))
                          .sim(2));
    w.value(r.value4, k480_scaled(23).sim(3));
    w.rule(k480_kind30_light_and_motion{}, r);
}

// 31 ZT-656: the differential pressure signed, in tenths without f.
template <class W, class R> void k480_kind31(W &w, R &r) {
    w.model("ZT-656", 12);
    w.checksummed(21, 30);
    w.serial(r.serial, 6);
    w.status(4, 0x20);
    w.status(5, 0x20);
    k480_flags_up(w, k480_bit(4, 0), r.a, r.b, r.c, r.d, r.e);
    w.flag(r.f, k480_bit(5, 0));
    w.value(r.value1, k480_nibbles(10).shown(0, K480_Q_PRESSURE, K480_U_HPA, 1).sim(0));
    w.value(r.value2, k480_nibbles(14)
                          .shown(1, K480_Q_DIFF_PRESSURE, K480_U_PA, r.f ? 0 : 1)
                          .as_int16()
                          .sim(1));
}

// 32 ZT-318 (not simulated): status bit 3 marks both channels absent.
template <class W, class R> void k480_kind32(W &w, R &r) {
    const uint32_t state = (r.status & 0x08) ? K480_STATE_ABSENT : K480_STATE_VALID;
    w.model("ZT-318", 12);
    w.checksummed(22, 31);
    w.serial(r.serial, 6);
    w.status_char(r.status, 4);
    w.value(r.value1, k480_signed(10, 5).shown(0, K480_Q_DOSE, K480_U_USV_H, 2, state));
    w.value(r.value2, k480_signed(15, 4).shown(1, K480_Q_TEMPERATURE, K480_U_CELSIUS, 1, state));
}

// 33 ZT-633.
template <class W, class R> void k480_kind33(W &w, R &r) {
    w.model("ZT-633", 24);
    w.checksummed(19, 32);
    w.serial(r.serial, 6);
    w.status(4, 0x20);
    w.status(5, 0x20);
    k480_flags_down(w, k480_bit(4, 3), r.a, r.b, r.c, r.d);
    k480_flags_down(w, k480_bit(5, 3), r.e, r.f, r.g, r.h);
    w.value(r.value, k480_nibbles(10).shown(0, K480_Q_TEMPERATURE, K480_U_CELSIUS, 1).sim(0));
    w.value(r.threshold1, k480_threshold(14).sim_set(370));
    w.value(r.threshold2, k480_threshold(15).sim_set(370));
    w.kept(r.latch_time);
    w.kept(r.latched_g);
    w.kept(r.latched_h);
    w.kept(r.latched_value);
    w.rule(k480_kind33_latch{}, r);
}

// Runs the function of `kind` over its reading in `d` (k480_data_t, const or not); false for a
// kind outside 2..33.
template <class W, class D> bool k480_kind_walk(W &w, uint32_t kind, D &d) {
    switch (kind) {
    case 2: k480_kind2(w, d.k2); return true;
    case 3: k480_kind3(w, d.k3); return true;
    case 4: k480_kind4(w, d.k4); return true;
    case 5: k480_kind5(w, d.k5); return true;
    case 6: k480_kind6(w, d.k6); return true;
    case 7: k480_kind7(w, d.k7); return true;
    case 8: k480_kind8(w, d.k8); return true;
    case 9: k480_kind9(w, d.k9); return true;
    case 10: k480_kind10(w, d.k10); return true;
    case 11: k480_kind11(w, d.k11); return true;
    case 12: k480_kind12(w, d.k12); return true;
    case 13: k480_kind13(w, d.k13); return true;
    case 14: k480_kind14(w, d.k14); return true;
    case 15: k480_kind15(w, d.k15); return true;
    case 16: k480_kind16(w, d.k16); return true;
    case 17: k480_kind17(w, d.k17); return true;
    case 18: k480_kind18(w, d.k18); return true;
    case 19: k480_kind19(w, d.k19); return true;
    case 20: k480_kind20(w, d.k20); return true;
    case 21: k480_kind21(w, d.k21); return true;
    case 22: k480_kind22(w, d.k22); return true;
    case 23: k480_kind23(w, d.k23); return true;
    case 24: k480_kind24(w, d.k24); return true;
    case 25: k480_kind25(w, d.k25); return true;
    case 26: k480_kind26(w, d.k26); return true;
    case 27: k480_kind27(w, d.k27); return true;
    case 28: k480_kind28(w, d.k28); return true;
    case 29: k480_kind29(w, d.k29); return true;
    case 30: k480_kind30(w, d.k30); return true;
    case 31: k480_kind31(w, d.k31); return true;
    case 32: k480_kind32(w, d.k32); return true;
    case 33: k480_kind33(w, d.k33); return true;
    default: return false;
    }
}
