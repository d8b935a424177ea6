// The places of the ZT624 and ZT626 controllers' fields in their raw settings (commands 8
// and 9) and set-up (commands 6 and 7) records, the one list that engine and clients read them
// through (accessors in zt62x_layout.h). A client writes a whole record back as it read it,
// except for the fields it edits.
//
// Pure: no code.
#pragma once

#include "records/zt62x_layout.h"
#include "records/zt624_record.h"
#include "zt624/zt624_records.h"

// The ZT624 settings record of commands 8 and 9 (160 bytes).
#define ZT624_S_SIZE 160
// uint32: 1 = automatic, 0 = manual, bit 0 ventilation, 1 fresh-air inflow, 2 pre-heater, 3
//   heating, 4 cooling, 5 humidification; written with bits 6-31 cleared
#define ZT624_S_CONTROL_MODE 4
static_assert(ZT624_S_CONTROL_MODE + 4 <= ZT624_S_SIZE);
// uint8: current phase (first page of the settings sheet = phase + 1)
#define ZT624_S_PHASE 8
static_assert(ZT624_S_PHASE + 1 <= ZT624_S_SIZE);
// uint8: phase entered at phase_change_time (0 when none)
#define ZT624_S_PHASE_CHANGE 9
static_assert(ZT624_S_PHASE_CHANGE + 1 <= ZT624_S_SIZE);
// int32: s since 1970: time of the planned phase change, -1 none
#define ZT624_S_PHASE_CHANGE_TIME 12
static_assert(ZT624_S_PHASE_CHANGE_TIME + 4 <= ZT624_S_SIZE);
// uint16: min (0..255): delay before the next alarm after the previous one was cleared
#define ZT624_S_ALARM_DELAY 16
static_assert(ZT624_S_ALARM_DELAY + 2 <= ZT624_S_SIZE);
// uint16: s (0..255): minimum alarm duration before it is signalled
#define ZT624_S_ALARM_MIN_DURATION 18
static_assert(ZT624_S_ALARM_MIN_DURATION + 2 <= ZT624_S_SIZE);
// uint8: % (0..100): manual ventilation output
#define ZT624_S_MAN_OUT_FAN 24
static_assert(ZT624_S_MAN_OUT_FAN + 1 <= ZT624_S_SIZE);
// uint8: % (0..100): ventilation output minimum
#define ZT624_S_FAN_MIN 25
static_assert(ZT624_S_FAN_MIN + 1 <= ZT624_S_SIZE);
// uint8: % (0..100): ventilation output maximum
#define ZT624_S_FAN_MAX 26
static_assert(ZT624_S_FAN_MAX + 1 <= ZT624_S_SIZE);
// uint8: % (0..100): manual fresh-air inflow output
#define ZT624_S_MAN_OUT_AIR 27
static_assert(ZT624_S_MAN_OUT_AIR + 1 <= ZT624_S_SIZE);
// uint8: % (0..100): fresh-air inflow output minimum
#define ZT624_S_AIR_MIN 28
static_assert(ZT624_S_AIR_MIN + 1 <= ZT624_S_SIZE);
// uint8: % (0..100): fresh-air inflow output maximum
#define ZT624_S_AIR_MAX 29
static_assert(ZT624_S_AIR_MAX + 1 <= ZT624_S_SIZE);
// int16: 0.1 °C (0..1000): upper alarm deviation of the compost temperature
#define ZT624_S_ALARM_T_COMPOST_UP 30
static_assert(ZT624_S_ALARM_T_COMPOST_UP + 2 <= ZT624_S_SIZE);
// int16: 0.1 °C (0..1000): lower alarm deviation of the compost temperature
#define ZT624_S_ALARM_T_COMPOST_DOWN 32
static_assert(ZT624_S_ALARM_T_COMPOST_DOWN + 2 <= ZT624_S_SIZE);
// uint16: 0.1 % (0..9999): upper alarm deviation of the O2 content
#define ZT624_S_ALARM_O2_UP 34
static_assert(ZT624_S_ALARM_O2_UP + 2 <= ZT624_S_SIZE);
// uint16: 0.1 % (0..9999): lower alarm deviation of the O2 content
#define ZT624_S_ALARM_O2_DOWN 36
static_assert(ZT624_S_ALARM_O2_DOWN + 2 <= ZT624_S_SIZE);
// int16: 0.1 °C (0..1000): minimum inlet temperature in fermentation
#define ZT624_S_T_AIR_INLET_MIN 38
static_assert(ZT624_S_T_AIR_INLET_MIN + 2 <= ZT624_S_SIZE);
// uint8: % (0..100): ventilation set value in phase 0
#define ZT624_S_PHASE_0_FAN_SET 41
static_assert(ZT624_S_PHASE_0_FAN_SET + 1 <= ZT624_S_SIZE);
// uint8: % (0..100): fresh-air inflow opening in phase 0
#define ZT624_S_PHASE_0_AIR_SET 42
static_assert(ZT624_S_PHASE_0_AIR_SET + 1 <= ZT624_S_SIZE);
// int16: 0.1 °C (0..1000): compost temperature set value of fermentation
#define ZT624_S_PHASE_1_T_SET 44
static_assert(ZT624_S_PHASE_1_T_SET + 2 <= ZT624_S_SIZE);
// int16: 0.1 °C (0..1000): compost temperature change per day in fermentation
#define ZT624_S_PHASE_1_T_STEP 46
static_assert(ZT624_S_PHASE_1_T_STEP + 2 <= ZT624_S_SIZE);
// int16: 0.1 °C (0..1000): final compost temperature of fermentation
#define ZT624_S_PHASE_1_T_STOP 48
static_assert(ZT624_S_PHASE_1_T_STOP + 2 <= ZT624_S_SIZE);
// int16: 0.1 % (0..1000): O2 set value of fermentation
#define ZT624_S_PHASE_1_O2_SET 50
static_assert(ZT624_S_PHASE_1_O2_SET + 2 <= ZT624_S_SIZE);
// uint8: fermentation control by 0 compost temperature, 1 O2, 2 temperature + O2, 3 inlet
//   temperature
#define ZT624_S_PHASE_1_CTRL_SOURCE 52
static_assert(ZT624_S_PHASE_1_CTRL_SOURCE + 1 <= ZT624_S_SIZE);
// uint8: % (0..100): fan control coefficient of fermentation
#define ZT624_S_PHASE_1_FAN_COEFF 53
static_assert(ZT624_S_PHASE_1_FAN_COEFF + 1 <= ZT624_S_SIZE);
// uint8: % (0..100): fresh-air inflow control coefficient of fermentation
#define ZT624_S_PHASE_1_AIR_COEFF 54
static_assert(ZT624_S_PHASE_1_AIR_COEFF + 1 <= ZT624_S_SIZE);
// uint8: 0.1 °C/°C (0..200): inlet temperature change coefficient of fermentation
#define ZT624_S_PHASE_1_T_INLET_COEFF 55
static_assert(ZT624_S_PHASE_1_T_INLET_COEFF + 1 <= ZT624_S_SIZE);
// uint16: (0..9999): gain of the fermentation temperature loop
#define ZT624_S_PID_T_KP 56
static_assert(ZT624_S_PID_T_KP + 2 <= ZT624_S_SIZE);
// uint16: (0..9999): integral time of the fermentation temperature loop
#define ZT624_S_PID_T_TI 58
static_assert(ZT624_S_PID_T_TI + 2 <= ZT624_S_SIZE);
// uint16: (0..9999): derivative time of the fermentation temperature loop
#define ZT624_S_PID_T_TD 60
static_assert(ZT624_S_PID_T_TD + 2 <= ZT624_S_SIZE);
// uint16: (0..9999): gain of the O2 loop
#define ZT624_S_PID_O2_KP 64
static_assert(ZT624_S_PID_O2_KP + 2 <= ZT624_S_SIZE);
// uint16: (0..9999): integral time of the O2 loop
#define ZT624_S_PID_O2_TI 66
static_assert(ZT624_S_PID_O2_TI + 2 <= ZT624_S_SIZE);
// uint16: (0..9999): derivative time of the O2 loop
#define ZT624_S_PID_O2_TD 68
static_assert(ZT624_S_PID_O2_TD + 2 <= ZT624_S_SIZE);
// uint16: 0.01 (1..9999): pre-heater gain
#define ZT624_S_PID_PREHEAT_KP 72
static_assert(ZT624_S_PID_PREHEAT_KP + 2 <= ZT624_S_SIZE);
// uint16: s (1..9999): pre-heater integral time
#define ZT624_S_PID_PREHEAT_TI 74
static_assert(ZT624_S_PID_PREHEAT_TI + 2 <= ZT624_S_SIZE);
// uint16: s (1..9999): pre-heater derivative time
#define ZT624_S_PID_PREHEAT_TD 76
static_assert(ZT624_S_PID_PREHEAT_TD + 2 <= ZT624_S_SIZE);
// uint8: 0.1 °C (0..250): heating direction-change deviation
#define ZT624_S_PID_HEAT_OZK 80
static_assert(ZT624_S_PID_HEAT_OZK + 1 <= ZT624_S_SIZE);
// uint16: 0.01 (1..9999): heating gain
#define ZT624_S_PID_HEAT_KP 82
static_assert(ZT624_S_PID_HEAT_KP + 2 <= ZT624_S_SIZE);
// uint16: s (1..9999): heating integral time
#define ZT624_S_PID_HEAT_TI 84
static_assert(ZT624_S_PID_HEAT_TI + 2 <= ZT624_S_SIZE);
// uint16: s (1..9999): heating derivative time
#define ZT624_S_PID_HEAT_TD 86
static_assert(ZT624_S_PID_HEAT_TD + 2 <= ZT624_S_SIZE);
// uint8: 0.1 °C (0..250): cooling direction-change deviation
#define ZT624_S_PID_COOL_OZK 90
static_assert(ZT624_S_PID_COOL_OZK + 1 <= ZT624_S_SIZE);
// uint16: 0.01 (1..9999): cooling gain
#define ZT624_S_PID_COOL_KP 92
static_assert(ZT624_S_PID_COOL_KP + 2 <= ZT624_S_SIZE);
// uint16: s (1..9999): cooling integral time
#define ZT624_S_PID_COOL_TI 94
static_assert(ZT624_S_PID_COOL_TI + 2 <= ZT624_S_SIZE);
// uint16: s (1..9999): cooling derivative time
#define ZT624_S_PID_COOL_TD 96
static_assert(ZT624_S_PID_COOL_TD + 2 <= ZT624_S_SIZE);
// uint8: 0.1 °C (0..250): temperature error that forces a direction change after t_reverse_time
#define ZT624_S_T_REVERSE_ERROR 100
static_assert(ZT624_S_T_REVERSE_ERROR + 1 <= ZT624_S_SIZE);
// uint16: s (0..60000): duration of that error before the direction changes
#define ZT624_S_T_REVERSE_TIME 102
static_assert(ZT624_S_T_REVERSE_TIME + 2 <= ZT624_S_SIZE);
// uint16: 0.01 (1..9999): humidification gain
#define ZT624_S_PID_RH_KP 104
static_assert(ZT624_S_PID_RH_KP + 2 <= ZT624_S_SIZE);
// uint16: s (1..9999): humidification integral time
#define ZT624_S_PID_RH_TI 106
static_assert(ZT624_S_PID_RH_TI + 2 <= ZT624_S_SIZE);
// uint16: s (1..9999): humidification derivative time
#define ZT624_S_PID_RH_TD 108
static_assert(ZT624_S_PID_RH_TD + 2 <= ZT624_S_SIZE);
// uint8: % (0..100): manual pre-heater output
#define ZT624_S_MAN_OUT_PREHEAT 112
static_assert(ZT624_S_MAN_OUT_PREHEAT + 1 <= ZT624_S_SIZE);
// uint8: % (0..100): pre-heater output minimum
#define ZT624_S_PREHEAT_MIN 113
static_assert(ZT624_S_PREHEAT_MIN + 1 <= ZT624_S_SIZE);
// uint8: % (0..100): pre-heater output maximum
#define ZT624_S_PREHEAT_MAX 114
static_assert(ZT624_S_PREHEAT_MAX + 1 <= ZT624_S_SIZE);
// uint8: % (0..100): manual heating output
#define ZT624_S_MAN_OUT_HEATER 115
static_assert(ZT624_S_MAN_OUT_HEATER + 1 <= ZT624_S_SIZE);
// uint8: % (0..100): heating output minimum
#define ZT624_S_HEATER_MIN 116
static_assert(ZT624_S_HEATER_MIN + 1 <= ZT624_S_SIZE);
// uint8: % (0..100): heating output maximum
#define ZT624_S_HEATER_MAX 117
static_assert(ZT624_S_HEATER_MAX + 1 <= ZT624_S_SIZE);
// uint8: % (0..100): manual cooling output
#define ZT624_S_MAN_OUT_COOLER 118
static_assert(ZT624_S_MAN_OUT_COOLER + 1 <= ZT624_S_SIZE);
// uint8: % (0..100): cooling output minimum
#define ZT624_S_COOLER_MIN 119
static_assert(ZT624_S_COOLER_MIN + 1 <= ZT624_S_SIZE);
// uint8: % (0..100): cooling output maximum
#define ZT624_S_COOLER_MAX 120
static_assert(ZT624_S_COOLER_MAX + 1 <= ZT624_S_SIZE);
// uint8: % (0..100): manual humidification output
#define ZT624_S_MAN_OUT_HUMIDIFIER 121
static_assert(ZT624_S_MAN_OUT_HUMIDIFIER + 1 <= ZT624_S_SIZE);
// uint8: % (0..100): humidification output minimum
#define ZT624_S_HUMIDIFIER_MIN 122
static_assert(ZT624_S_HUMIDIFIER_MIN + 1 <= ZT624_S_SIZE);
// uint8: % (0..100): humidification output maximum
#define ZT624_S_HUMIDIFIER_MAX 123
static_assert(ZT624_S_HUMIDIFIER_MAX + 1 <= ZT624_S_SIZE);
// int16: 0.1 °C (0..1000): safety temperature of the heater in incubation
#define ZT624_S_HEATER_SAFETY_T 132
static_assert(ZT624_S_HEATER_SAFETY_T + 2 <= ZT624_S_SIZE);
// int16: 0.1 °C (0..1000): safety temperature of the cooler in incubation
#define ZT624_S_COOLER_SAFETY_T 134
static_assert(ZT624_S_COOLER_SAFETY_T + 2 <= ZT624_S_SIZE);
// uint8: temperature stabilised in incubation: 0 air, 1 compost
#define ZT624_S_PHASE_2_T_SOURCE 136
static_assert(ZT624_S_PHASE_2_T_SOURCE + 1 <= ZT624_S_SIZE);
// int16: 0.1 °C (0..1000): temperature set value of incubation
#define ZT624_S_PHASE_2_T_SET 138
static_assert(ZT624_S_PHASE_2_T_SET + 2 <= ZT624_S_SIZE);
// int16: 0.1 °C (0..1000): temperature change per day in incubation
#define ZT624_S_PHASE_2_T_STEP 140
static_assert(ZT624_S_PHASE_2_T_STEP + 2 <= ZT624_S_SIZE);
// int16: 0.1 °C (0..1000): final temperature of incubation
#define ZT624_S_PHASE_2_T_STOP 142
static_assert(ZT624_S_PHASE_2_T_STOP + 2 <= ZT624_S_SIZE);
// int16: 0.1 % (0..1000): RH set value of incubation
#define ZT624_S_PHASE_2_RH_SET 144
static_assert(ZT624_S_PHASE_2_RH_SET + 2 <= ZT624_S_SIZE);
// uint8: % (0..100): ventilation set value of incubation
#define ZT624_S_PHASE_2_FAN_SET 146
static_assert(ZT624_S_PHASE_2_FAN_SET + 1 <= ZT624_S_SIZE);
// uint8: % per °C (0..100): ventilation increase above the temperature set value in incubation
#define ZT624_S_PHASE_2_FAN_PER_DEGREE 147
static_assert(ZT624_S_PHASE_2_FAN_PER_DEGREE + 1 <= ZT624_S_SIZE);
// uint8: % (0..100): limit of that ventilation increase
#define ZT624_S_PHASE_2_FAN_LIMIT 148
static_assert(ZT624_S_PHASE_2_FAN_LIMIT + 1 <= ZT624_S_SIZE);
// uint16: 0.1 (0..1000): share of the cooler in cooling (0 only the fresh-air inflow, rising to
//   100 more cooler)
#define ZT624_S_COOL_SPLIT 158
static_assert(ZT624_S_COOL_SPLIT + 2 <= ZT624_S_SIZE);

// The ZT624 set-up record of commands 6 and 7 (296 bytes).
#define ZT624_U_SIZE 296
// uint8: controller program version handed to the set-up sheet
#define ZT624_U_VERSION 0
static_assert(ZT624_U_VERSION + 1 <= ZT624_U_SIZE);
// int32[8]: function code of relays 1..8 (0..10)
#define ZT624_U_RELAY_MODE 4
#define ZT624_U_RELAY_MODE_COUNT 8
static_assert(ZT624_U_RELAY_MODE + 32 <= ZT624_U_SIZE);
// int32[10]: analog outputs ACT#1..#8, 0-10V #1..#2: bits 0-5 function code (0..6), bits 6-7
//   range (any set = 2-10 V; written as bit 7)
#define ZT624_U_VOUT_MODE 36
#define ZT624_U_VOUT_MODE_COUNT 10
static_assert(ZT624_U_VOUT_MODE + 40 <= ZT624_U_SIZE);
// int32[9]: [0] PP actuator function (0 = MP mode), [1..8] MP actuators #1..#8
#define ZT624_U_BUS_ACTUATOR_MODE 76
#define ZT624_U_BUS_ACTUATOR_MODE_COUNT 9
static_assert(ZT624_U_BUS_ACTUATOR_MODE + 36 <= ZT624_U_SIZE);
// byte[15]: function of temperature probe inputs 1..15 (0..8)
#define ZT624_U_INPUT_MODE 238
#define ZT624_U_INPUT_MODE_COUNT 15
static_assert(ZT624_U_INPUT_MODE + 15 <= ZT624_U_SIZE);
// uint32: bit i set = probe input i+1 enabled (bits 0-14; the store clears bits 15-31)
#define ZT624_U_INPUT_ENABLED 256
static_assert(ZT624_U_INPUT_ENABLED + 4 <= ZT624_U_SIZE);
// uint16: s (10..3600) logging period
#define ZT624_U_LOG_PERIOD 262
static_assert(ZT624_U_LOG_PERIOD + 2 <= ZT624_U_SIZE);
// uint8: O2 measurement 0 none, 1 local, 2 system
#define ZT624_U_O2_MODE 264
static_assert(ZT624_U_O2_MODE + 1 <= ZT624_U_SIZE);
// uint8: O2 meter 0 none, 1 other 0-10 V, 2 meter on K480 input #1, 3 on K480 input #2
#define ZT624_U_O2_METER 266
static_assert(ZT624_U_O2_METER + 1 <= ZT624_U_SIZE);
// uint8: (1..99) number of the controller measuring O2 in system mode
#define ZT624_U_O2_SOURCE 267
static_assert(ZT624_U_O2_SOURCE + 1 <= ZT624_U_SIZE);
// uint8: (0..99) number of the controller with the O2 meter for which this controller switches
//   the outside-air valve
#define ZT624_U_O2_EXT_SOURCE 268
static_assert(ZT624_U_O2_EXT_SOURCE + 1 <= ZT624_U_SIZE);
// uint16: s (0..60000) O2 measuring time in system mode
#define ZT624_U_O2_MEASURE_TIME 270
static_assert(ZT624_U_O2_MEASURE_TIME + 2 <= ZT624_U_SIZE);
// uint8: CO2 measurement 0 none, 1 local, 2 system
#define ZT624_U_CO2_MODE 280
static_assert(ZT624_U_CO2_MODE + 1 <= ZT624_U_SIZE);
// uint8: direction of CO2 control by the air inflow 0 decreasing, 1 increasing
#define ZT624_U_CO2_DIR 281
static_assert(ZT624_U_CO2_DIR + 1 <= ZT624_U_SIZE);
// uint8: CO2 meter and calibration code (table of
#define ZT624_U_CO2_METER 282
static_assert(ZT624_U_CO2_METER + 1 <= ZT624_U_SIZE);
// uint8: (1..99) number of the controller measuring CO2 in system mode
#define ZT624_U_CO2_SOURCE 283
static_assert(ZT624_U_CO2_SOURCE + 1 <= ZT624_U_SIZE);
// uint8: (0..99) number of the controller with the CO2 meter for which this controller switches
//   the outside-air valve
#define ZT624_U_CO2_EXT_SOURCE 284
static_assert(ZT624_U_CO2_EXT_SOURCE + 1 <= ZT624_U_SIZE);
// uint16: s (0..60000) CO2 measuring time in system mode
#define ZT624_U_CO2_MEASURE_TIME 286
static_assert(ZT624_U_CO2_MEASURE_TIME + 2 <= ZT624_U_SIZE);
// uint16: s (0..60000) minimum period of CO2 data analysis
#define ZT624_U_CO2_ANALYSIS_PERIOD 288
static_assert(ZT624_U_CO2_ANALYSIS_PERIOD + 2 <= ZT624_U_SIZE);
// int16: first CO2 calibration coefficient
#define ZT624_U_CO2_CAL_A 290
static_assert(ZT624_U_CO2_CAL_A + 2 <= ZT624_U_SIZE);
// int16: second CO2 calibration coefficient
#define ZT624_U_CO2_CAL_B 292
static_assert(ZT624_U_CO2_CAL_B + 2 <= ZT624_U_SIZE);

// The ZT626 settings record of commands 8 and 9 (144 bytes).
#define ZT626_S_SIZE 144
// uint32: bit set = automatic, clear = manual; bit 0 ventilation, 1 fresh-air inflow, 2 cooling,
//   3 heating, 4 humidification; written back with all other bits 0
#define ZT626_S_CONTROL_MODE 4
static_assert(ZT626_S_CONTROL_MODE + 4 <= ZT626_S_SIZE);
// uint32: current phase (first page of the settings sheet = phase + 1)
#define ZT626_S_PHASE 8
static_assert(ZT626_S_PHASE + 4 <= ZT626_S_SIZE);
// int32: phase entered at phase_change_time (0 when none)
#define ZT626_S_PHASE_CHANGE 12
static_assert(ZT626_S_PHASE_CHANGE + 4 <= ZT626_S_SIZE);
// int32: s since 1970: time of the planned phase change, -1 none
#define ZT626_S_PHASE_CHANGE_TIME 16
static_assert(ZT626_S_PHASE_CHANGE_TIME + 4 <= ZT626_S_SIZE);
// uint16: min (0..255): delay before the next alarm after the previous one was cleared
#define ZT626_S_ALARM_DELAY 20
static_assert(ZT626_S_ALARM_DELAY + 2 <= ZT626_S_SIZE);
// uint16: s (0..255): minimum alarm duration before it is signalled
#define ZT626_S_ALARM_MIN_DURATION 22
static_assert(ZT626_S_ALARM_MIN_DURATION + 2 <= ZT626_S_SIZE);
// uint8: % (0..100): manual ventilation output
#define ZT626_S_MAN_OUT_FAN 24
static_assert(ZT626_S_MAN_OUT_FAN + 1 <= ZT626_S_SIZE);
// uint8: % (0..100): ventilation output minimum
#define ZT626_S_FAN_MIN 25
static_assert(ZT626_S_FAN_MIN + 1 <= ZT626_S_SIZE);
// uint8: % (0..100): ventilation output maximum
#define ZT626_S_FAN_MAX 26
static_assert(ZT626_S_FAN_MAX + 1 <= ZT626_S_SIZE);
// uint8: % (0..100): manual fresh-air inflow output
#define ZT626_S_MAN_OUT_AIR 27
static_assert(ZT626_S_MAN_OUT_AIR + 1 <= ZT626_S_SIZE);
// uint8: % (0..100): fresh-air inflow output minimum
#define ZT626_S_AIR_MIN 28
static_assert(ZT626_S_AIR_MIN + 1 <= ZT626_S_SIZE);
// uint8: % (0..100): fresh-air inflow output maximum
#define ZT626_S_AIR_MAX 29
static_assert(ZT626_S_AIR_MAX + 1 <= ZT626_S_SIZE);
// uint8: % (0..100): manual cooling output
#define ZT626_S_MAN_OUT_COOLER 30
static_assert(ZT626_S_MAN_OUT_COOLER + 1 <= ZT626_S_SIZE);
// uint8: % (0..100): cooling output minimum
#define ZT626_S_COOLER_MIN 31
static_assert(ZT626_S_COOLER_MIN + 1 <= ZT626_S_SIZE);
// uint8: % (0..100): cooling output maximum
#define ZT626_S_COOLER_MAX 32
static_assert(ZT626_S_COOLER_MAX + 1 <= ZT626_S_SIZE);
// uint8: % (0..100): manual heating output
#define ZT626_S_MAN_OUT_HEATER 33
static_assert(ZT626_S_MAN_OUT_HEATER + 1 <= ZT626_S_SIZE);
// uint8: % (0..100): heating output minimum
#define ZT626_S_HEATER_MIN 34
static_assert(ZT626_S_HEATER_MIN + 1 <= ZT626_S_SIZE);
// uint8: % (0..100): heating output maximum
#define ZT626_S_HEATER_MAX 35
static_assert(ZT626_S_HEATER_MAX + 1 <= ZT626_S_SIZE);
// uint8: % (0..100): manual humidification output
#define ZT626_S_MAN_OUT_HUMIDIFIER 36
static_assert(ZT626_S_MAN_OUT_HUMIDIFIER + 1 <= ZT626_S_SIZE);
// uint8: % (0..100): humidification output minimum
#define ZT626_S_HUMIDIFIER_MIN 37
static_assert(ZT626_S_HUMIDIFIER_MIN + 1 <= ZT626_S_SIZE);
// uint8: % (0..100): humidification output maximum
#define ZT626_S_HUMIDIFIER_MAX 38
static_assert(ZT626_S_HUMIDIFIER_MAX + 1 <= ZT626_S_SIZE);
// int16: 0.1 °C (0..1000): upper alarm deviation of the product temperature
#define ZT626_S_ALARM_T_PRODUCT_UP 46
static_assert(ZT626_S_ALARM_T_PRODUCT_UP + 2 <= ZT626_S_SIZE);
// int16: 0.1 °C (0..1000): lower alarm deviation of the product temperature
#define ZT626_S_ALARM_T_PRODUCT_DOWN 48
static_assert(ZT626_S_ALARM_T_PRODUCT_DOWN + 2 <= ZT626_S_SIZE);
// int16: 0.1 % (0..1000): upper alarm deviation of the air humidity
#define ZT626_S_ALARM_RH_UP 50
static_assert(ZT626_S_ALARM_RH_UP + 2 <= ZT626_S_SIZE);
// int16: 0.1 % (0..1000): lower alarm deviation of the air humidity
#define ZT626_S_ALARM_RH_DOWN 52
static_assert(ZT626_S_ALARM_RH_DOWN + 2 <= ZT626_S_SIZE);
// uint16: 0.1 % (0..9999): upper alarm deviation of the O2 content
#define ZT626_S_ALARM_O2_UP 54
static_assert(ZT626_S_ALARM_O2_UP + 2 <= ZT626_S_SIZE);
// uint16: 0.1 % (0..9999): lower alarm deviation of the O2 content
#define ZT626_S_ALARM_O2_DOWN 56
static_assert(ZT626_S_ALARM_O2_DOWN + 2 <= ZT626_S_SIZE);
// uint8: 0.1 °C (0..250): heating direction-change deviation
#define ZT626_S_PID_HEAT_OZK 62
static_assert(ZT626_S_PID_HEAT_OZK + 1 <= ZT626_S_SIZE);
// uint16: 0.01 (1..9999): heating gain
#define ZT626_S_PID_HEAT_KP 64
static_assert(ZT626_S_PID_HEAT_KP + 2 <= ZT626_S_SIZE);
// uint16: s (1..9999): heating integral time
#define ZT626_S_PID_HEAT_TI 66
static_assert(ZT626_S_PID_HEAT_TI + 2 <= ZT626_S_SIZE);
// uint16: s (1..9999): heating derivative time
#define ZT626_S_PID_HEAT_TD 68
static_assert(ZT626_S_PID_HEAT_TD + 2 <= ZT626_S_SIZE);
// uint8: 0.1 °C (0..250): cooling direction-change deviation
#define ZT626_S_PID_COOL_OZK 72
static_assert(ZT626_S_PID_COOL_OZK + 1 <= ZT626_S_SIZE);
// uint16: 0.01 (1..9999): cooling gain
#define ZT626_S_PID_COOL_KP 74
static_assert(ZT626_S_PID_COOL_KP + 2 <= ZT626_S_SIZE);
// uint16: s (1..9999): cooling integral time
#define ZT626_S_PID_COOL_TI 76
static_assert(ZT626_S_PID_COOL_TI + 2 <= ZT626_S_SIZE);
// uint16: s (1..9999): cooling derivative time
#define ZT626_S_PID_COOL_TD 78
static_assert(ZT626_S_PID_COOL_TD + 2 <= ZT626_S_SIZE);
// uint8: 0.1 °C (0..250): temperature error that forces a direction change
#define ZT626_S_T_REVERSE_ERROR 82
static_assert(ZT626_S_T_REVERSE_ERROR + 1 <= ZT626_S_SIZE);
// uint16: 0.01 (1..9999): humidification gain
#define ZT626_S_PID_RH_KP 84
static_assert(ZT626_S_PID_RH_KP + 2 <= ZT626_S_SIZE);
// uint16: s (1..9999): humidification integral time
#define ZT626_S_PID_RH_TI 86
static_assert(ZT626_S_PID_RH_TI + 2 <= ZT626_S_SIZE);
// uint16: s (1..9999): humidification derivative time
#define ZT626_S_PID_RH_TD 88
static_assert(ZT626_S_PID_RH_TD + 2 <= ZT626_S_SIZE);
// uint16: (1..9999, edited without decimals): CO2 gain
#define ZT626_S_PID_CO2_KP 92
static_assert(ZT626_S_PID_CO2_KP + 2 <= ZT626_S_SIZE);
// uint8: % (0..100): ventilation set value in phase 0
#define ZT626_S_PHASE_0_FAN_SET 101
static_assert(ZT626_S_PHASE_0_FAN_SET + 1 <= ZT626_S_SIZE);
// uint8: % (0..100): fresh-air inflow opening in phase 0
#define ZT626_S_PHASE_0_AIR_SET 102
static_assert(ZT626_S_PHASE_0_AIR_SET + 1 <= ZT626_S_SIZE);
// uint8: bit 0 ventilation switched on with cooling, bit 1 ventilation switched on with air
//   inflow; other bits kept
#define ZT626_S_PHASE_1_FAN_FLAGS 103
static_assert(ZT626_S_PHASE_1_FAN_FLAGS + 1 <= ZT626_S_SIZE);
// int16: 0.1 °C (0..1000): product temperature set value of phase 1
#define ZT626_S_PHASE_1_T_SET 104
static_assert(ZT626_S_PHASE_1_T_SET + 2 <= ZT626_S_SIZE);
// int16: 0.1 % (0..1000): air humidity set value of phase 1
#define ZT626_S_PHASE_1_RH_SET 106
static_assert(ZT626_S_PHASE_1_RH_SET + 2 <= ZT626_S_SIZE);
// int16: ppm (0..9999): CO2 set value of phase 1
#define ZT626_S_PHASE_1_CO2_SET 108
static_assert(ZT626_S_PHASE_1_CO2_SET + 2 <= ZT626_S_SIZE);
// int16: 0.1 °C (0..1000): heating hysteresis of phase 1
#define ZT626_S_PHASE_1_T_HYST_HEAT 110
static_assert(ZT626_S_PHASE_1_T_HYST_HEAT + 2 <= ZT626_S_SIZE);
// int16: 0.1 °C (0..1000): cooling hysteresis of phase 1
#define ZT626_S_PHASE_1_T_HYST_COOL 112
static_assert(ZT626_S_PHASE_1_T_HYST_COOL + 2 <= ZT626_S_SIZE);
// uint16: min (0..1440): airing period of phase 1
#define ZT626_S_PHASE_1_AIRING_PERIOD 114
static_assert(ZT626_S_PHASE_1_AIRING_PERIOD + 2 <= ZT626_S_SIZE);
// uint16: min (0..1440): airing time of phase 1
#define ZT626_S_PHASE_1_AIRING_TIME 116
static_assert(ZT626_S_PHASE_1_AIRING_TIME + 2 <= ZT626_S_SIZE);
// int16: 0.1 °C (-400..1000): temperature that switches ventilation off
#define ZT626_S_SAFETY_T_FAN_OFF 124
static_assert(ZT626_S_SAFETY_T_FAN_OFF + 2 <= ZT626_S_SIZE);
// int16: 0.1 °C (-400..1000): temperature that switches ventilation on again
#define ZT626_S_SAFETY_T_FAN_ON 126
static_assert(ZT626_S_SAFETY_T_FAN_ON + 2 <= ZT626_S_SIZE);
// int16: 0.1 °C (-400..1000): temperature that closes the fresh-air inflow (frost protection)
#define ZT626_S_SAFETY_T_AIR_CLOSE 128
static_assert(ZT626_S_SAFETY_T_AIR_CLOSE + 2 <= ZT626_S_SIZE);
// int16: 0.1 °C (-400..1000): temperature that opens the fresh-air inflow again
#define ZT626_S_SAFETY_T_AIR_OPEN 130
static_assert(ZT626_S_SAFETY_T_AIR_OPEN + 2 <= ZT626_S_SIZE);
// uint16: s (0..60000): delay of switching ventilation on after air inflow or cooling
#define ZT626_S_PHASE_1_FAN_DELAY 132
static_assert(ZT626_S_PHASE_1_FAN_DELAY + 2 <= ZT626_S_SIZE);
// int16: 0.1 °C (0..1000): allowed product temperature deviation above the set value
#define ZT626_S_PHASE_1_T_DEV_ALLOWED 134
static_assert(ZT626_S_PHASE_1_T_DEV_ALLOWED + 2 <= ZT626_S_SIZE);
// int16: 0.1 °C (0..1000): upward deviation range over which the air inflow opens linearly 0..100
//   % for cooling
#define ZT626_S_PHASE_1_T_DEV_COOLING 136
static_assert(ZT626_S_PHASE_1_T_DEV_COOLING + 2 <= ZT626_S_SIZE);
// int16: 0.1 °C (0..1000): allowed inlet temperature deviation from the product temperature
//   before the air inflow starts closing
#define ZT626_S_PHASE_1_INLET_DEV_ALLOWED 138
static_assert(ZT626_S_PHASE_1_INLET_DEV_ALLOWED + 2 <= ZT626_S_SIZE);
// int16: 0.1 °C (0..1000): inlet temperature deviation at which the air inflow is fully closed
#define ZT626_S_PHASE_1_INLET_DEV_MAX 140
static_assert(ZT626_S_PHASE_1_INLET_DEV_MAX + 2 <= ZT626_S_SIZE);

// The ZT626 set-up record of commands 6 and 7 (252 bytes).
#define ZT626_U_SIZE 252
// uint32: controller program version handed to the set-up sheet
#define ZT626_U_VERSION 0
static_assert(ZT626_U_VERSION + 4 <= ZT626_U_SIZE);
// int32[15]: function of temperature probe inputs 1..15 (0..10)
#define ZT626_U_INPUT_MODE 52
#define ZT626_U_INPUT_MODE_COUNT 15
static_assert(ZT626_U_INPUT_MODE + 60 <= ZT626_U_SIZE);
// int32[8]: function code of relays 1..8 (0..10)
#define ZT626_U_RELAY_MODE 112
#define ZT626_U_RELAY_MODE_COUNT 8
static_assert(ZT626_U_RELAY_MODE + 32 <= ZT626_U_SIZE);
// int32[10]: analog outputs, packed as the ZT624 set-up record's vout_mode (functions 0..5)
#define ZT626_U_VOUT_MODE 144
#define ZT626_U_VOUT_MODE_COUNT 10
static_assert(ZT626_U_VOUT_MODE + 40 <= ZT626_U_SIZE);
// int32[9]: [0] PP actuator function (0 = MP mode), [1..8] MP actuators
#define ZT626_U_BUS_ACTUATOR_MODE 184
#define ZT626_U_BUS_ACTUATOR_MODE_COUNT 9
static_assert(ZT626_U_BUS_ACTUATOR_MODE + 36 <= ZT626_U_SIZE);
// uint32: bit i set = probe input i+1 enabled
#define ZT626_U_INPUT_ENABLED 224
static_assert(ZT626_U_INPUT_ENABLED + 4 <= ZT626_U_SIZE);
// uint16: s (10..3600) logging period
#define ZT626_U_LOG_PERIOD 234
static_assert(ZT626_U_LOG_PERIOD + 2 <= ZT626_U_SIZE);
// uint8: CO2 measurement 0 none, 1 local, 2 system
#define ZT626_U_CO2_MODE 236
static_assert(ZT626_U_CO2_MODE + 1 <= ZT626_U_SIZE);
// uint8: 0 decreasing, 1 increasing
#define ZT626_U_CO2_DIR 237
static_assert(ZT626_U_CO2_DIR + 1 <= ZT626_U_SIZE);
// uint8: CO2 meter and calibration code (table of
#define ZT626_U_CO2_METER 238
static_assert(ZT626_U_CO2_METER + 1 <= ZT626_U_SIZE);
// uint8: (1..99)
#define ZT626_U_CO2_SOURCE 239
static_assert(ZT626_U_CO2_SOURCE + 1 <= ZT626_U_SIZE);
// uint8: (0..99)
#define ZT626_U_CO2_EXT_SOURCE 240
static_assert(ZT626_U_CO2_EXT_SOURCE + 1 <= ZT626_U_SIZE);
// uint16: s (0..60000)
#define ZT626_U_CO2_MEASURE_TIME 242
static_assert(ZT626_U_CO2_MEASURE_TIME + 2 <= ZT626_U_SIZE);
// uint16: s (0..60000) minimum period of CO2 data analysis
#define ZT626_U_CO2_ANALYSIS_PERIOD 244
static_assert(ZT626_U_CO2_ANALYSIS_PERIOD + 2 <= ZT626_U_SIZE);
// uint8: source of the outside RH/T measurement 0 none, 1 local (K480 port), 2 collective
#define ZT626_U_OUTSIDE_RHT_SOURCE 246
static_assert(ZT626_U_OUTSIDE_RHT_SOURCE + 1 <= ZT626_U_SIZE);
// uint16: s (0..60000) opening/closing time of the air inlet
#define ZT626_U_AIR_INLET_TIME 248
static_assert(ZT626_U_AIR_INLET_TIME + 2 <= ZT626_U_SIZE);


static_assert(ZT624_S_SIZE == ZT624_SETTINGS_SIZE);
static_assert(ZT624_U_SIZE == ZT624_SETUP_SIZE);
static_assert(ZT626_S_SIZE == ZT626_SETTINGS_SIZE);
static_assert(ZT626_U_SIZE == ZT626_SETUP_SIZE);

// The current data's fields the device objects read (ZT624 468 bytes, ZT626 608 bytes): the
// program's support state of the identity (0: the program allows settings operations) and the
// server's tail (zt624_record.h).
#define ZT624_D_SIZE VQXS_ZT624_RECORD_SIZE
#define ZT626_D_SIZE VQXS_ZT626_RECORD_SIZE
// uint8 (ZT624), uint32 (ZT626): nonzero when the controller's program does not allow settings
//   operations
#define ZT624_D_PROGRAM_FAULT 31
static_assert(ZT624_D_PROGRAM_FAULT + 1 <= ZT624_IDENTITY_SIZE);
#define ZT626_D_PROGRAM_FAULT 52
static_assert(ZT626_D_PROGRAM_FAULT == ZT626_ID_SUPPORT);
// uint8, uint8, uint16: the server reads the logging memory, keeps the clock synchronised, its
//   log-read position in per mille (1000: all read, 0xFFFF: manual reading)
#define ZT624_D_LOGMEM_AUTO_READ 464
#define ZT624_D_CLOCK_AUTO_SYNC 465
#define ZT624_D_LOGMEM_READ_PROGRESS 466
static_assert(ZT624_D_LOGMEM_AUTO_READ == ZT624_CUR_TAIL + ZT62X_TAIL_AUTO_LOG);
static_assert(ZT624_D_CLOCK_AUTO_SYNC == ZT624_CUR_TAIL + ZT62X_TAIL_AUTO_CLOCK);
static_assert(ZT624_D_LOGMEM_READ_PROGRESS == ZT624_CUR_TAIL + ZT62X_TAIL_POSITION);
static_assert(ZT624_D_LOGMEM_READ_PROGRESS + 2 <= ZT624_D_SIZE);
#define ZT626_D_LOGMEM_AUTO_READ 600
#define ZT626_D_CLOCK_AUTO_SYNC 601
#define ZT626_D_LOGMEM_READ_PROGRESS 602
static_assert(ZT626_D_LOGMEM_AUTO_READ == ZT626_CUR_TAIL + ZT62X_TAIL_AUTO_LOG);
static_assert(ZT626_D_CLOCK_AUTO_SYNC == ZT626_CUR_TAIL + ZT62X_TAIL_AUTO_CLOCK);
static_assert(ZT626_D_LOGMEM_READ_PROGRESS == ZT626_CUR_TAIL + ZT62X_TAIL_POSITION);
static_assert(ZT626_D_LOGMEM_READ_PROGRESS + 2 <= ZT626_D_SIZE);

// The data and status views' fields of the ZT624 current data: the identity (0..31), then the
//   state record from 32 (block 1 at 36..171, block 4 at 176..295, block 8 at 298..305). The
//   record's clock and logged-data times are the engine's (block 1's second to fourth words);
//   the words after them are the output state bits and the alarm bits. The record carries no
//   automatic-mode bits of the outputs, no humidity set value (its place holds the O2) and no
//   cooling and humidification levels (their place holds the engine's CO2 reading); the readers
//   show those as no value.
// uint32: device type digits in bytes 1..3; uint32: serial number; byte[6]: MAC address;
//   version records of the bootloader and the firmware
#define ZT624_D_TYPE 0
#define ZT624_D_SERIAL 4
#define ZT624_D_MAC 8
#define ZT624_D_BOOTLOADER_VERSION 14
#define ZT624_D_FIRMWARE_VERSION 22
static_assert(ZT624_D_FIRMWARE_VERSION + 8 <= ZT624_D_PROGRAM_FAULT);
// uint32 each: controller clock (0xFFFFFFFF not set), oldest and newest logged data
#define ZT624_D_CLOCK 40
#define ZT624_D_LOG_OLDEST 44
#define ZT624_D_LOG_NEWEST 48
static_assert(ZT624_D_CLOCK == ZT624_CUR_STATE + ZT624_ST_CLOCK);
static_assert(ZT624_D_LOG_OLDEST == ZT624_CUR_STATE + ZT624_ST_LOG_OLDEST);
static_assert(ZT624_D_LOG_NEWEST == ZT624_CUR_STATE + ZT624_ST_LOG_NEWEST);
// uint32: output state bits, two per output (ventilation, air, preheating, heating, cooling,
//   humidification); uint32: alarm bits (bit n probe n+1 for n 0-14, 16 inlet temperature, 17
//   outlet temperature, 18 compost temperature, 19 O2)
#define ZT624_D_OUTPUT_STATE 52
#define ZT624_D_ALARMS 56
// uint16: probe-present mask (bit n probe n+1); uint8[15]: placement codes of probes 1-15;
//   uint8: phase; int32: time in the phase in s (negative: no value)
#define ZT624_D_PROBE_MASK 60
#define ZT624_D_PROBE_PLACE 64
#define ZT624_D_PROBES 15
#define ZT624_D_PHASE 79
#define ZT624_D_PHASE_TIME 80
// uint8 each, %: ventilation and air output levels
#define ZT624_D_OUT_FAN 100
#define ZT624_D_OUT_AIR 101
// int16, 0.1 %: O2 (the engine's reading; 0x8000 none); int16, 0.1 °C: temperature set value;
//   int16, 0.1 %: O2 set value
#define ZT624_D_O2 102
#define ZT624_D_T_SET 104
#define ZT624_D_O2_SET 106
static_assert(ZT624_D_O2 == ZT624_CUR_STATE + ZT624_ST_O2);
// int16[15], 0.1 °C: probe temperatures; int16 each: inlet, outlet and compost temperatures
#define ZT624_D_PROBE_T 108
#define ZT624_D_INLET_T 138
#define ZT624_D_OUTLET_T 140
#define ZT624_D_COMPOST_T 142
// uint8 each, %: preheating and heating output levels
#define ZT624_D_OUT_PREHEAT 156
#define ZT624_D_OUT_HEAT 157
static_assert(ZT624_D_OUT_HEAT + 1 == ZT624_CUR_STATE + ZT624_ST_CO2);
// int16 each: air, heater and cooler temperatures (0.1 °C), air humidity (0.1 %), CO2 (ppm)
#define ZT624_D_AIR_T 160
#define ZT624_D_HEATER_T 162
#define ZT624_D_COOLER_T 164
#define ZT624_D_AIR_RH 166
#define ZT624_D_CO2 168
// uint8: nonzero when the status part (block 4) holds data; uint8: RS-485 format; uint8:
//   Modbus address; char[16]: name, zero-terminated within the field
#define ZT624_D_STATUS_PRESENT 174
#define ZT624_D_RS485_FORMAT 177
#define ZT624_D_ADDRESS 178
#define ZT624_D_NAME 179
#define ZT624_D_NAME_SIZE 16
static_assert(ZT624_D_STATUS_PRESENT == ZT624_CUR_STATE + ZT624_ST_BLOCK4);
static_assert(ZT624_D_ADDRESS == ZT624_CUR_STATE + ZT624_ST_ADDRESS);
// uint8 each: language (0 English), time zone (0 UTC), Ethernet flags (bit 7 link up, bit 0
//   fixed mode, bit 1 100 Mbit/s, bit 2 full duplex, bit 3 flow control), IPv4 mode (0 static,
//   1 BOOTP, 2 DHCP); byte[4] each: IPv4 address, mask, gateway
#define ZT624_D_LANGUAGE 196
#define ZT624_D_TIME_ZONE 197
#define ZT624_D_ETH_FLAGS 198
#define ZT624_D_IPV4_MODE 199
#define ZT624_D_IPV4_ADDRESS 200
#define ZT624_D_IPV4_NETMASK 204
#define ZT624_D_IPV4_GATEWAY 208
// byte[16] each: IPv6 local address, global address, router
#define ZT624_D_IPV6_LOCAL 218
#define ZT624_D_IPV6_GLOBAL 234
#define ZT624_D_IPV6_ROUTER 250
// uint32: operating time in s; uint16 each: logging period in s, capacity, records stored
#define ZT624_D_OPERATING_TIME 284
#define ZT624_D_LOG_PERIOD 288
#define ZT624_D_LOG_CAPACITY 290
#define ZT624_D_LOG_STORED 292
// K480 inputs 1 and 2: kind (uint8) and serial number (uint16)
#define ZT624_D_K480_1_KIND 298
#define ZT624_D_K480_1_SERIAL 300
#define ZT624_D_K480_2_KIND 302
#define ZT624_D_K480_2_SERIAL 304
static_assert(ZT624_D_K480_1_KIND == ZT624_CUR_STATE + ZT624_ST_BLOCK8 + 2);
static_assert(ZT624_D_K480_2_SERIAL + 2 <= ZT624_CUR_STATE + ZT624_ST_BLOCK16);

// The data and status views' fields of the ZT626 current data: the identity (0..55), then the
//   state record from 56 (block 1 at 60..227, block 2 at 232..397, block 8 at 400..421), then
//   the tail. The clock is the engine's (block 2's first word); block 1's seventh word, which
//   precedes it, is not read.
// uint32: device type digits in bytes 1..3; uint32: serial; byte[6]: MAC; version records of
//   the bootloader and the firmware
#define ZT626_D_TYPE 0
#define ZT626_D_SERIAL 4
#define ZT626_D_MAC 8
#define ZT626_D_BOOTLOADER_VERSION 24
#define ZT626_D_FIRMWARE_VERSION 32
static_assert(ZT626_D_FIRMWARE_VERSION + 8 <= ZT626_ID_LEVEL);
// uint8: nonzero when the status part (block 1) holds data; uint8: RS-485 format; uint8:
//   Modbus address; char[32]: name, zero-terminated within the field
#define ZT626_D_STATUS_PRESENT 56
#define ZT626_D_RS485_FORMAT 61
#define ZT626_D_ADDRESS 62
#define ZT626_D_NAME 63
#define ZT626_D_NAME_SIZE 32
static_assert(ZT626_D_STATUS_PRESENT == ZT626_CUR_STATE + ZT626_ST_BLOCK1);
static_assert(ZT626_D_ADDRESS == ZT626_CUR_STATE + ZT626_ST_ADDRESS);
// uint8: Ethernet flags (as the ZT624's); byte[4] each: IPv4 address, mask, gateway; byte[16]
//   each: IPv6 addresses shown as local, global and router; uint8: prefix length of the first
#define ZT626_D_ETH_FLAGS 112
#define ZT626_D_IPV4_ADDRESS 116
#define ZT626_D_IPV4_NETMASK 120
#define ZT626_D_IPV4_GATEWAY 124
#define ZT626_D_IPV6_LOCAL 128
#define ZT626_D_IPV6_GLOBAL 144
#define ZT626_D_IPV6_ROUTER 160
#define ZT626_D_IPV6_PREFIX 176
// uint16: logging period in s; uint32 each: capacity, records stored
#define ZT626_D_LOG_PERIOD 178
#define ZT626_D_LOG_CAPACITY 180
#define ZT626_D_LOG_STORED 184
// uint32 each: oldest and newest logged data, power-ons, watchdog resets, total operating time
//   (s), time since power-on (s)
#define ZT626_D_LOG_OLDEST 196
#define ZT626_D_LOG_NEWEST 200
#define ZT626_D_POWER_ONS 204
#define ZT626_D_WATCHDOG 208
#define ZT626_D_OPERATING_TIME 212
#define ZT626_D_SINCE_POWER_ON 216
static_assert(ZT626_D_LOG_OLDEST == ZT626_CUR_STATE + ZT626_ST_LOG_OLDEST);
static_assert(ZT626_D_LOG_NEWEST == ZT626_CUR_STATE + ZT626_ST_LOG_NEWEST);
// uint32: controller clock (0xFFFFFFFF not set)
#define ZT626_D_CLOCK 232
static_assert(ZT626_D_CLOCK == ZT626_CUR_STATE + ZT626_ST_CLOCK);
// uint32: automatic-mode bits (0 ventilation, 1 air, 2 cooling, 3 heating, 4 humidification);
//   uint32: output state bits, two per output in that order, bit 10 ventilation fault, bit 11
//   air fault; uint32: alarm bits (16 inlet temperature, 17 inside temperature, 18 mean product
//   temperature, 19 inside humidity, 20 CO2)
#define ZT626_D_OUTPUT_AUTO 236
#define ZT626_D_OUTPUT_STATE 240
#define ZT626_D_ALARMS 244
// uint32[15]: function codes of probes 1-15 (9 = product probe); uint32: phase; int32: time in
//   the phase in s (negative: no value)
#define ZT626_D_PROBE_FUNCTION 252
#define ZT626_D_PROBES 15
#define ZT626_D_PHASE 312
#define ZT626_D_PHASE_TIME 316
// uint8 each, %: ventilation, air, cooling, heating, humidification levels
#define ZT626_D_OUT_LEVELS 328
static_assert(ZT626_D_OUT_LEVELS + 5 == ZT626_CUR_STATE + ZT626_ST_GAS_FLAGS);
// int16 each: set values of the product temperature (0.1 °C), air humidity (0.1 %), CO2 (ppm);
//   probes 1-15 (0.1 °C); inside temperature and humidity; inlet temperature and humidity;
//   product minimum, mean, maximum; CO2 (ppm); outside temperature and humidity; 0x8000 none
#define ZT626_D_T_PRODUCT_SET 340
#define ZT626_D_RH_SET 342
#define ZT626_D_CO2_SET 344
#define ZT626_D_PROBE_T 346
#define ZT626_D_INSIDE_T 376
#define ZT626_D_INSIDE_RH 378
#define ZT626_D_INLET_T 380
#define ZT626_D_INLET_RH 382
#define ZT626_D_PRODUCT_MIN 384
#define ZT626_D_PRODUCT_MEAN 386
#define ZT626_D_PRODUCT_MAX 388
#define ZT626_D_CO2 390
#define ZT626_D_OUTSIDE_T 394
#define ZT626_D_OUTSIDE_RH 396
static_assert(ZT626_D_OUTSIDE_RH + 2 <= ZT626_CUR_STATE + ZT626_ST_BLOCK8);
// K480 inputs 1 and 2: kind (uint8) and serial number (uint16)
#define ZT626_D_K480_1_KIND 402
#define ZT626_D_K480_1_SERIAL 404
#define ZT626_D_K480_2_KIND 412
#define ZT626_D_K480_2_SERIAL 414
static_assert(ZT626_D_K480_1_KIND == ZT626_CUR_STATE + ZT626_ST_BLOCK8 + 2);
// uint8: Modbus address the server configuration expects; uint8: nonzero when another
//   controller uses it
#define ZT626_D_CONFIG_ADDRESS 604
#define ZT626_D_ADDRESS_CONFLICT 605
static_assert(ZT626_D_CONFIG_ADDRESS == ZT626_CUR_TAIL + ZT626_TAIL_ADDRESS);
static_assert(ZT626_D_ADDRESS_CONFLICT == ZT626_CUR_TAIL + ZT626_TAIL_CONFLICT);
