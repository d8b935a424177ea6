// Blocks a test puts into an emulated controller (its "state" and "log"), written field by field
// at the places the controllers send them: the ZT620A's state of data layout 8 and its log, the
// ZT620C's, ZT620D's and ZT620E's (layout 6) states and logs. Fields a test does not set stay 0.
// Header only; pure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zt620_emu {

inline void put8(std::string &b, size_t at, unsigned v) { b.at(at) = char(uint8_t(v)); }
inline void put16(std::string &b, size_t at, unsigned v) {
    put8(b, at, v >> 8);
    put8(b, at + 1, v);
}
inline void put32(std::string &b, size_t at, uint32_t v) {
    put16(b, at, v >> 16);
    put16(b, at + 2, v & 0xFFFFu);
}

// The head every state block starts with: the controller clock, the two log positions and the
// newest log record's time.
struct state_head {
    uint32_t clock = 0;
    int16_t log_first = 0;
    int16_t log_last = 0;
    uint32_t log_newest = 0;
};

inline std::string state_block(size_t size, const state_head &h) {
    std::string b(size, '\0');
    put32(b, 0, h.clock);
    put16(b, 4, uint16_t(h.log_first));
    put16(b, 6, uint16_t(h.log_last));
    put32(b, 12, h.log_newest);
    return b;
}

// ZT620A, data layout 8 (82 bytes).
namespace a8 {
constexpr size_t size = 82;
constexpr size_t alarms = 30;     // 16 bits
constexpr size_t gas_status = 33; // bit 0 request, bits 0+1 internal valve, bit 3 external valve
constexpr size_t co2_source = 34;
constexpr size_t ext_inlet = 35;
constexpr size_t measure = 36; // tens of seconds
constexpr size_t gas_co2 = 37; // 16 bits
constexpr size_t output_x = 39;
constexpr size_t heating = 41;
constexpr size_t cooling = 42;
constexpr size_t humidifying = 43; // then drying, steam, ventilation, fresh air
constexpr size_t values = 48;      // 12 x 16 bits: rh, t_air, t_wet, t_compost, t_compost1..4, ...
} // namespace a8

// ZT620C (70 bytes).
namespace c {
constexpr size_t size = 70;
constexpr size_t gas_status = 19; // bit 0 request, bit 1 internal valve, bit 3 external valve
constexpr size_t co2_source = 20;
constexpr size_t ext_inlet = 21;
constexpr size_t measure = 22;
constexpr size_t gas_o2 = 23;
constexpr size_t ventilation = 25;
constexpr size_t air = 26;
constexpr size_t values = 27; // 13 x 16 bits: t_outlet1, t_outlet2, t_outlet, t_inlet1, ...
constexpr size_t alarms = 57;
inline std::string state(const state_head &h) {
    std::string b = state_block(size, h);
    put8(b, 64, '0');  // the ZT944 digit is an ASCII digit
    put16(b, 67, 0x8000); // ZT944 value B: no value
    return b;
}
} // namespace c

// ZT620D (39 bytes).
namespace d {
constexpr size_t size = 39;
constexpr size_t values = 18; // rh, t_air, value_x, t_heater, t_cooler, t_aux1..4 (16 bits)
constexpr size_t alarms = 36;
constexpr size_t humidifying = 38;
} // namespace d

// ZT620E, data layout 6 (193 bytes).
namespace e {
constexpr size_t size = 193;
} // namespace e

// A log answer: five header words (the third the record count, the fifth the controller's last
// position), for the ZT620A, ZT620D and ZT620E a base time, then the records.
// header: 14 bytes (ZT620A, ZT620D, ZT620E) or 10 (ZT620C, no base time).
inline std::string log_block(size_t header, uint32_t base, uint16_t last_position,
                             const std::vector<std::string> &records) {
    std::string b(header, '\0');
    put16(b, 4, uint16_t(records.size()));
    put16(b, 8, last_position);
    if (header >= 14) put32(b, 10, base);
    for (const std::string &r : records)
        b += r;
    return b;
}

// Four 10-bit values packed least significant bit first into five bytes.
inline void put_packed10(std::string &b, size_t at, const uint16_t v[4]) {
    uint64_t bits = 0;
    for (int k = 0; k < 4; ++k) bits |= uint64_t(v[k] & 0x3FFu) << (10 * k);
    for (int i = 0; i < 5; ++i) put8(b, at + size_t(i), unsigned(bits >> (8 * i)));
}

// A ZT620A log record (34 bytes) at `offset` seconds after the base time.
struct a_record {
    uint32_t offset = 0;
    uint8_t skip = 0;
    uint8_t phase = 0;
    uint16_t rh = 0x3FF, t_air = 0x3FF, t_compost = 0x3FF; // 10-bit, 0x3FF: none
    uint16_t co2 = 0x8000;
    uint8_t humidifying = 0;
};
inline std::string a_log_record(const a_record &r) {
    std::string b(34, '\0');
    put32(b, 0, r.offset);
    put8(b, 4, r.skip);
    put8(b, 5, r.phase);
    const uint16_t none[4] = {0x3FF, 0x3FF, 0x3FF, 0x3FF};
    put_packed10(b, 6, none);
    const uint16_t g2[4] = {r.t_compost, r.t_air, 0x3FF, 0x3FF};
    put_packed10(b, 11, g2);
    const uint16_t g3[4] = {0x3FF, r.rh, 0x3FF, 0x3FF};
    put_packed10(b, 16, g3);
    put16(b, 21, 0x8000);
    put16(b, 23, r.co2);
    put16(b, 25, 0x8000);
    put8(b, 27, r.humidifying);
    return b;
}

// A ZT620C log record (27 bytes, absolute time): o2 and ventilation only.
inline std::string c_log_record(uint32_t time, uint16_t o2, uint8_t ventilation) {
    std::string b(27, '\0');
    put32(b, 0, time);
    const uint16_t none[4] = {0x3FF, 0x3FF, 0x3FF, 0x3FF};
    for (size_t g = 0; g < 3; ++g) put_packed10(b, 6 + 5 * g, none);
    put16(b, 21, o2);
    put16(b, 23, 0x8000);
    put8(b, 25, ventilation);
    return b;
}

// A ZT620D log record (22 bytes, offset to the base time): humidity and air temperature.
inline std::string d_log_record(uint32_t offset, int16_t rh, int16_t t_air) {
    std::string b(22, '\0');
    put32(b, 0, offset);
    for (size_t k = 0; k < 8; ++k) put16(b, 6 + 2 * k, 0x8000);
    put16(b, 6, uint16_t(rh));
    put16(b, 8, uint16_t(t_air));
    return b;
}

// A ZT620E log record of layout 6 (64 bytes, offset to the base time): the ZT652's temperature
// and humidity.
inline std::string e_log_record(uint32_t offset, int16_t t_zt652, int16_t rh_zt652) {
    std::string b(64, '\0');
    put32(b, 0, offset);
    for (size_t k = 0; k < 12; ++k) put16(b, 4 + 2 * k, 0x8000);
    put16(b, 4, uint16_t(t_zt652));
    put16(b, 6, uint16_t(rh_zt652));
    return b;
}

} // namespace zt620_emu
