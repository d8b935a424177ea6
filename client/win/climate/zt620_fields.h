// The fields of the ZT620 controllers' settings records by the names the sheets use. The
// engine's records (zt620/zt620a.h, zt620/zt620d.h) keep their members in the controller's
// block order under neutral names; each row here says which member holds a field and how wide
// the field is, so a sheet reads a field sign- or zero-extended and writes it back cut to its
// width (a byte field kept in a 16-bit member gets its low byte only).
//
// Pure: no allocation, no locks.
#pragma once

#include <cstdint>
#include <utility>

#include "zt620/zt620a.h"
#include "zt620/zt620d.h"

enum class zt620_width : uint8_t { u8, i16, u16 };

template <class Record> struct zt620_field {
    zt620_width width;
    uint8_t storage; // bytes of the member that holds it: 1 or 2
    void *(*place)(Record &record);
};

template <class Record> int32_t zt620_get(const Record &record, const zt620_field<Record> &f)
{
    const void *p = f.place(const_cast<Record &>(record));
    const uint32_t raw = f.storage == 1 ? *static_cast<const uint8_t *>(p) : *static_cast<const uint16_t *>(p);
    switch (f.width) {
    case zt620_width::u8:
        return static_cast<int32_t>(raw & 0xFFu);
    case zt620_width::i16:
        return static_cast<int16_t>(static_cast<uint16_t>(raw));
    case zt620_width::u16:
        break;
    }
    return static_cast<uint16_t>(raw);
}

template <class Record> void zt620_set(Record &record, const zt620_field<Record> &f, int32_t value)
{
    const uint32_t cut = static_cast<uint32_t>(value) & (f.width == zt620_width::u8 ? 0xFFu : 0xFFFFu);
    void *p = f.place(record);
    if (f.storage == 1)
        *static_cast<uint8_t *>(p) = static_cast<uint8_t>(cut);
    else
        *static_cast<uint16_t *>(p) = static_cast<uint16_t>(cut);
}

#define ZT620_FIELD(Record, name, width, member)                                                   \
    inline constexpr zt620_field<Record> name{                                                     \
        zt620_width::width, static_cast<uint8_t>(sizeof(std::declval<Record &>().member)),         \
        [](Record &r) -> void * { return &r.member; }}

// The ZT620A/B record: `layout` is the record version, `hw_f` the bit set `control_mode`.
namespace zt620a_fields {
using R = zt620a_settings_t;
// Manual output levels (%).
ZT620_FIELD(R, man_out_humidifier, u8, blk2_c[0]);
ZT620_FIELD(R, man_out_drier, u8, blk2_c[1]);
ZT620_FIELD(R, man_out_heater, u8, blk2_c[2]);
ZT620_FIELD(R, man_out_cooler, u8, blk2_c[3]);
ZT620_FIELD(R, man_out_steam, u8, blk2_c[4]);
ZT620_FIELD(R, man_out_fan, u8, blk2_c[5]);
ZT620_FIELD(R, man_out_air, u8, blk2_c[6]);
ZT620_FIELD(R, man_out_preheat, u8, blk2_c[7]);
ZT620_FIELD(R, man_out_precooler, u8, blk2_d);
// Output ranges (%).
ZT620_FIELD(R, humidifier_min, u8, blk2_a[0]);
ZT620_FIELD(R, humidifier_max, u8, blk2_a[1]);
ZT620_FIELD(R, drier_min, u8, blk2_a[2]);
ZT620_FIELD(R, drier_max, u8, blk2_a[3]);
ZT620_FIELD(R, heater_min, u8, blk2_a[4]);
ZT620_FIELD(R, heater_max, u8, blk2_a[5]);
ZT620_FIELD(R, cooler_min, u8, blk2_a[6]);
ZT620_FIELD(R, cooler_max, u8, blk2_a[7]);
ZT620_FIELD(R, steam_min, u8, blk2_a[8]);
ZT620_FIELD(R, steam_max, u8, blk2_a[9]);
ZT620_FIELD(R, fan_min, u8, blk2_a[10]);
ZT620_FIELD(R, fan_max, u8, blk2_a[11]);
ZT620_FIELD(R, air_min, u8, blk2_a[12]);
ZT620_FIELD(R, air_max, u8, blk2_a[13]);
ZT620_FIELD(R, preheat_min, u8, blk2_b[0]);
ZT620_FIELD(R, preheat_max, u8, blk2_b[1]);
ZT620_FIELD(R, precooler_min, u8, blk2_b[2]);
ZT620_FIELD(R, precooler_max, u8, blk2_b[3]);
// Alarms: deviations in tenths (CO2 in ppm), delay in minutes, duration in seconds.
ZT620_FIELD(R, alarm_rh_up, i16, blk2_f[0]);
ZT620_FIELD(R, alarm_rh_down, i16, blk2_f[1]);
ZT620_FIELD(R, alarm_t_air_up, i16, blk2_f[2]);
ZT620_FIELD(R, alarm_t_air_down, i16, blk2_f[3]);
ZT620_FIELD(R, alarm_t_compost_up, i16, blk2_f[4]);
ZT620_FIELD(R, alarm_t_compost_down, i16, blk2_f[5]);
ZT620_FIELD(R, alarm_co2_up, i16, blk2_g[0]);
ZT620_FIELD(R, alarm_co2_down, i16, blk2_g[1]);
ZT620_FIELD(R, alarm_delay, u8, gen_c);
ZT620_FIELD(R, alarm_min_duration, u8, gen_d);
// The regulation block of the current layouts (record versions 2 to 8): the items of `phase`.
ZT620_FIELD(R, pid_thr_time, u8, phase[0]); // tens of seconds
ZT620_FIELD(R, pid_rh_thr_up, u8, phase[1]);
ZT620_FIELD(R, pid_rh_kp_up, u16, phase[2]);
ZT620_FIELD(R, pid_rh_ti_up, u16, phase[3]);
ZT620_FIELD(R, pid_rh_td_up, u16, phase[4]);
ZT620_FIELD(R, pid_rh_thr_down, u8, phase[6]);
ZT620_FIELD(R, pid_rh_kp_down, u16, phase[7]);
ZT620_FIELD(R, pid_rh_ti_down, u16, phase[8]);
ZT620_FIELD(R, pid_rh_td_down, u16, phase[9]);
ZT620_FIELD(R, pid_rh_thr_last, u8, phase[11]);
ZT620_FIELD(R, pid_t_thr_up, u8, phase[12]);
ZT620_FIELD(R, pid_t_kp_up, u16, phase[13]);
ZT620_FIELD(R, pid_t_ti_up, u16, phase[14]);
ZT620_FIELD(R, pid_t_td_up, u16, phase[15]);
ZT620_FIELD(R, pid_t_thr_down, u8, phase[17]);
ZT620_FIELD(R, pid_t_kp_down, u16, phase[18]);
ZT620_FIELD(R, pid_t_ti_down, u16, phase[19]);
ZT620_FIELD(R, pid_t_td_down, u16, phase[20]);
ZT620_FIELD(R, pid_t_thr_last, u8, phase[22]);
ZT620_FIELD(R, pid_co2_kp, u16, phase[23]);
// The regulation block of record version 1: a P, I, D, td quadruple per regulator.
ZT620_FIELD(R, v1_pid_rh_thr_up, i16, phase[0]);
ZT620_FIELD(R, v1_pid_rh_thr_down, i16, phase[1]);
ZT620_FIELD(R, v1_pid_rh_thr_last, i16, phase[2]);
ZT620_FIELD(R, v1_pid_rh_thr_time, u16, phase[3]);
ZT620_FIELD(R, v1_pid_rh_p_up, u16, phase[4]);
ZT620_FIELD(R, v1_pid_rh_i_up, u16, phase[5]);
ZT620_FIELD(R, v1_pid_rh_d_up, u16, phase[6]);
ZT620_FIELD(R, v1_pid_rh_td_up, u16, phase[7]);
ZT620_FIELD(R, v1_pid_rh_p_down, u16, phase[8]);
ZT620_FIELD(R, v1_pid_rh_i_down, u16, phase[9]);
ZT620_FIELD(R, v1_pid_rh_d_down, u16, phase[10]);
ZT620_FIELD(R, v1_pid_rh_td_down, u16, phase[11]);
ZT620_FIELD(R, v1_pid_t_thr_up, i16, phase[12]);
ZT620_FIELD(R, v1_pid_t_thr_down, i16, phase[13]);
ZT620_FIELD(R, v1_pid_t_thr_last, i16, phase[14]);
ZT620_FIELD(R, v1_pid_t_thr_time, u16, phase[15]);
ZT620_FIELD(R, v1_pid_t_p_up, u16, phase[16]);
ZT620_FIELD(R, v1_pid_t_i_up, u16, phase[17]);
ZT620_FIELD(R, v1_pid_t_d_up, u16, phase[18]);
ZT620_FIELD(R, v1_pid_t_td_up, u16, phase[19]);
ZT620_FIELD(R, v1_pid_t_p_down, u16, phase[20]);
ZT620_FIELD(R, v1_pid_t_i_down, u16, phase[21]);
ZT620_FIELD(R, v1_pid_t_d_down, u16, phase[22]);
ZT620_FIELD(R, v1_pid_t_td_down, u16, phase[23]);
ZT620_FIELD(R, v1_pid_co2_p, u16, phase[24]);
ZT620_FIELD(R, v1_pid_co2_i, u16, phase[25]);
ZT620_FIELD(R, v1_pid_co2_d, u16, phase[26]);
ZT620_FIELD(R, v1_pid_co2_td, u16, phase[27]);
// Air handling and CO2 (temperatures in tenths of °C).
ZT620_FIELD(R, co2_tx, u16, blk2_i[1]);
ZT620_FIELD(R, co2_delta, i16, blk2_j[0]);
ZT620_FIELD(R, preheat_t_on, i16, blk2_j[1]);
ZT620_FIELD(R, preheat_t_off, i16, blk2_j[2]);
ZT620_FIELD(R, cooler_t_set, i16, blk2_j[3]);
ZT620_FIELD(R, freon_t_off_start, i16, blk2_j[4]);
ZT620_FIELD(R, freon_t_off_full, i16, blk2_j[5]);
ZT620_FIELD(R, ac_t_min_close, i16, blk2_j[6]);
ZT620_FIELD(R, ac_t_min_open, i16, blk2_j[7]);
ZT620_FIELD(R, ac_t_min_fan, i16, blk2_j[8]);
ZT620_FIELD(R, ext_param_hist, u8, blk2_k[6]);
ZT620_FIELD(R, heater_off_delay, u16, blk2_l);
ZT620_FIELD(R, air_inlet_mode, u8, blk2_m);
ZT620_FIELD(R, air_rh_delta, i16, blk2_n[0]);
ZT620_FIELD(R, air_t_delta, i16, blk2_n[1]);
// The phase block of the current phase's parameters (the basic settings sheet's phase pages;
// temperatures and humidities in tenths, outputs in %).
ZT620_FIELD(R, phase0_fan, u8, blk3_a[0]);
ZT620_FIELD(R, phase0_air, u8, blk3_a[1]);
ZT620_FIELD(R, phase1_flags, u8, blk3_a[2]);
ZT620_FIELD(R, phase1_rh, i16, blk3_b[0]);
ZT620_FIELD(R, phase1_t_compost, i16, blk3_b[1]);
ZT620_FIELD(R, phase1_t_air, i16, blk3_b[2]);
ZT620_FIELD(R, phase1_t_min, i16, blk3_b[3]);
ZT620_FIELD(R, phase1_t_max, i16, blk3_b[4]);
ZT620_FIELD(R, phase1_dt, u8, blk3_c[0]);
ZT620_FIELD(R, phase1_fan, u8, blk3_c[1]);
ZT620_FIELD(R, phase1_co2, i16, blk3_d);
ZT620_FIELD(R, phase2_flags, u8, blk3_e);
ZT620_FIELD(R, phase2_rh_set, i16, blk3_f[0]);
ZT620_FIELD(R, phase2_rh_step, i16, blk3_f[1]);
ZT620_FIELD(R, phase2_rh_end, i16, blk3_f[2]);
ZT620_FIELD(R, phase2_t_set, i16, blk3_f[3]);
ZT620_FIELD(R, phase2_t_step, i16, blk3_f[4]);
ZT620_FIELD(R, phase2_t_end, i16, blk3_f[5]);
ZT620_FIELD(R, phase2_t_air, i16, blk3_f[6]);
ZT620_FIELD(R, phase2_t_min, i16, blk3_f[7]);
ZT620_FIELD(R, phase2_t_max, i16, blk3_f[8]);
ZT620_FIELD(R, phase2_dt, u8, blk3_g[0]);
ZT620_FIELD(R, phase2_fan_set, u8, blk3_g[1]);
ZT620_FIELD(R, phase2_fan_step, u8, blk3_g[2]);
ZT620_FIELD(R, phase2_fan_end, u8, blk3_g[3]);
ZT620_FIELD(R, phase2_co2_set, i16, blk3_h[0]);
ZT620_FIELD(R, phase2_co2_step, i16, blk3_h[1]);
ZT620_FIELD(R, phase2_co2_end, i16, blk3_h[2]);
ZT620_FIELD(R, phase3_flags, u8, blk3_i);
ZT620_FIELD(R, phase3_rh, i16, blk3_j[0]);
ZT620_FIELD(R, phase3_t, i16, blk3_j[1]);
ZT620_FIELD(R, phase3_t_min, i16, blk3_j[2]);
ZT620_FIELD(R, phase3_t_max, i16, blk3_j[3]);
ZT620_FIELD(R, phase3_rt, u8, blk3_k[0]);
ZT620_FIELD(R, phase3_fan, u8, blk3_k[1]);
ZT620_FIELD(R, phase3_co2, i16, blk3_l[0]);
ZT620_FIELD(R, phase4_t_rise, i16, blk3_l[1]);
ZT620_FIELD(R, phase4_t_rise_end, i16, blk3_l[2]);
ZT620_FIELD(R, phase4_t_compost, i16, blk3_l[3]);
ZT620_FIELD(R, phase4_cook_time, u16, blk3_l[4]);
ZT620_FIELD(R, phase4_t_fall, i16, blk3_l[5]);
ZT620_FIELD(R, phase4_t_fall_end, i16, blk3_l[6]);
ZT620_FIELD(R, phase4_fan, u8, blk3_m);
// The subphase's changes of the set values while drying after watering.
ZT620_FIELD(R, watering_t_delta, i16, blk3_n[0]);
ZT620_FIELD(R, watering_rh_delta, i16, blk3_n[1]);
ZT620_FIELD(R, watering_fan, u8, blk3_o);
// The corrections common to every phase.
ZT620_FIELD(R, rh_deviation, i16, blk2_j[9]);
ZT620_FIELD(R, rh_deviation_fan, u8, blk2_k[0]);
ZT620_FIELD(R, t_compost_limit, i16, blk2_k[1]);
ZT620_FIELD(R, t_compost_limit_fan, u8, blk2_k[2]);
ZT620_FIELD(R, t_compost_threshold, i16, blk2_k[3]);
ZT620_FIELD(R, co2_fan, u8, blk2_k[4]);
ZT620_FIELD(R, rh_factor, u8, blk2_k[5]);
// Hardware set-up: probes, logging, duty-cycle periods per relay function (seconds), CO2
// measurement. The own CO2 calibration pair is the last two items of the current layouts'
// regulation block; the old layouts keep the range of an "other" CO2 meter in their block's
// last word (record version 1: item 28, version 2: item 18). The 32-bit set-up fields (the
// bit set, the relay and analog output codes, the output ranges) are whole members: `hw_f`,
// `inputs`, `relay_no` and `relay_inv`.
ZT620_FIELD(R, t_config, u8, gen_a);
ZT620_FIELD(R, log_period, u16, gen_b);
ZT620_FIELD(R, pwm_period_humidifier, u16, blk2_e[0]);
ZT620_FIELD(R, pwm_period_drier, u16, blk2_e[1]);
ZT620_FIELD(R, pwm_period_heater, u16, blk2_e[2]);
ZT620_FIELD(R, pwm_period_cooler, u16, blk2_e[3]);
ZT620_FIELD(R, pwm_period_steam, u16, blk2_e[4]);
ZT620_FIELD(R, pwm_period_preheat, u16, blk2_e[5]);
ZT620_FIELD(R, pwm_period_precooler, u16, blk2_e[6]);
ZT620_FIELD(R, co2_mode, u8, blk2_h[0]);
ZT620_FIELD(R, co2_dir, u8, blk2_h[1]);
ZT620_FIELD(R, co2_meter, u8, blk2_h[2]);
ZT620_FIELD(R, co2_source, u8, blk2_h[3]);
ZT620_FIELD(R, co2_ext_source, u8, blk2_h[4]);
ZT620_FIELD(R, co2_measure_time, u16, blk2_i[0]);
ZT620_FIELD(R, co2_cal_a, i16, phase[25]);
ZT620_FIELD(R, co2_cal_b, i16, phase[26]);
ZT620_FIELD(R, v1_co2_meter_range, u16, phase[28]);
ZT620_FIELD(R, v2_co2_meter_range, u16, phase[18]);
} // namespace zt620a_fields

// The bits of `control_mode` (`hw_f`) the sheets read or write.
namespace zt620_mode_bits {
constexpr uint32_t stored = 1u << 7;          // set by every store of the advanced sheet
constexpr uint32_t freon_fitted = 1u << 9;    // set-up sheet; counted from record version 7
constexpr uint32_t precooler_fitted = 1u << 10;
constexpr uint32_t freon_cut_off = 1u << 12;
constexpr uint32_t preheater_fitted = 1u << 20;
constexpr uint32_t preheater_auto = 1u << 21;
constexpr uint32_t chilled_water_forced = 1u << 22; // on version-1 records: the cooler's frost guard
constexpr uint32_t air_cut_off = 1u << 23;
// The automatic bits of the outputs (clear: the output is driven by hand).
constexpr uint32_t auto_humidifier = 1u << 0;
constexpr uint32_t auto_drier = 1u << 1;
constexpr uint32_t auto_heater = 1u << 2;
constexpr uint32_t auto_cooler = 1u << 3;
constexpr uint32_t auto_steam = 1u << 4;
constexpr uint32_t auto_fan = 1u << 5;
constexpr uint32_t auto_air = 1u << 6;
} // namespace zt620_mode_bits

// The ZT620D record (its members named by the controller's field numbers).
namespace zt620d_fields {
using R = zt620d_settings_t;
ZT620_FIELD(R, control_mode, u8, f1);
ZT620_FIELD(R, t_config, u8, f3);
ZT620_FIELD(R, log_period, u16, f4);
ZT620_FIELD(R, alarm_delay, u8, f5);
ZT620_FIELD(R, alarm_min_duration, u8, f6);
ZT620_FIELD(R, alarm_rh_up, i16, values24_39[0]);
ZT620_FIELD(R, alarm_rh_down, i16, values24_39[1]);
ZT620_FIELD(R, alarm_t_air_up, i16, values24_39[2]);
ZT620_FIELD(R, alarm_t_air_down, i16, values24_39[3]);
ZT620_FIELD(R, alarm_t_heater_up, i16, values24_39[4]);
ZT620_FIELD(R, alarm_t_heater_down, i16, values24_39[5]);
ZT620_FIELD(R, alarm_t_cooler_up, i16, values24_39[6]);
ZT620_FIELD(R, alarm_t_cooler_down, i16, values24_39[7]);
ZT620_FIELD(R, humidifier_min, u8, f40);
ZT620_FIELD(R, humidifier_max, u8, f41);
ZT620_FIELD(R, pwm_period_humidifier, u16, f42); // seconds (the driver keeps ten times the byte)
ZT620_FIELD(R, man_out_humidifier, u8, f43);
ZT620_FIELD(R, rh_on, i16, f44);
ZT620_FIELD(R, rh_off, i16, f45);
} // namespace zt620d_fields

// A value edit's binding: its control, its field, its decimals and limits.
template <class Record> struct zt620_edit_row {
    unsigned control;
    zt620_field<Record> field;
    int decimals;
    int32_t min, max;
};
