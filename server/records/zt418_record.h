// The records of the ZT418 regulator that engine and desktop client exchange: its current-data
// record and the single values of its device functions 14 / 15 (default pressure, hPa) and
// 16 / 17 (the second display's source).
//
// Current data (wire form, packet-buffer fields, little-endian, in the struct's order): the
// 32-byte identification block as the driver keeps it (byte 12 the kind: 1 and 3 relay-output
// units, 2 two-track regulator; the i32 at 16 the firmware version), the channel-fitted flags
// and the readings' validity, the readings (t1, t2, tdiff, rh: i32 hundredths) with their error
// flags and validity, the five relays and their validity, per track A then B the twelve
// parameters (set point, kp, ti, td, ta, tm_open, tm_close, tm_ctlgap, tm_ctlrev, cv_ctlgap,
// tm_minon, cv_lock; i32) then their twelve validity flags, the four single values (alarm_thr,
// alarm_hist, tm_per, tm_pulse) and their flags, per output the controlled channel and set
// point with their flags, per track the drive (pos double, ltm, ctm i32, motor_on,
// motor_opening bool, cmd, cmd_value i32) and its flag, per track the PID state (e, pv, cv,
// vp, vi, vd, pv_d1, pv_d2 double, time_step i32) and its flag, then sp1, sp2 (i32), their
// alarm and validity flags.
//
// Pure: no locks, no ownership.
#pragma once

#include <cstdint>

#include "common/pbuf.h"

#define VQXS_ZT418_RECORD_VERSION 1
#define VQXS_ZT418_DATA_SIZE 584
#define VQXS_ZT418_IDENT_SIZE 32

// The parameters of a track, by index.
enum : uint8_t {
    ZT418_P_SP,
    ZT418_P_KP,
    ZT418_P_TI,
    ZT418_P_TD,
    ZT418_P_TA,
    ZT418_P_TM_OPEN,
    ZT418_P_TM_CLOSE,
    ZT418_P_TM_CTLGAP,
    ZT418_P_TM_CTLREV,
    ZT418_P_CV_CTLGAP,
    ZT418_P_TM_MINON,
    ZT418_P_CV_LOCK,
    ZT418_P_COUNT
};
// The single values, by index.
enum : uint8_t {
    ZT418_S_ALARM_THR,
    ZT418_S_ALARM_HIST,
    ZT418_S_TM_PER,
    ZT418_S_TM_PULSE,
    ZT418_S_COUNT
};
// The PID state values, by index.
enum : uint8_t {
    ZT418_PID_E,
    ZT418_PID_PV,
    ZT418_PID_CV,
    ZT418_PID_VP,
    ZT418_PID_VI,
    ZT418_PID_VD,
    ZT418_PID_PV_D1,
    ZT418_PID_PV_D2,
    ZT418_PID_COUNT
};

typedef struct zt418_data_t {
    uint8_t ident[VQXS_ZT418_IDENT_SIZE];
    uint8_t has_t1, has_t2, has_tdiff, has_rh, has_sp1, has_sp2, readings_valid;
    int32_t t1, t2, tdiff, rh;
    uint8_t err_t1, err_t2, err_tdiff, err_rh, measure_valid;
    uint8_t relay[5], relay_valid;
    int32_t param[2][ZT418_P_COUNT];
    uint8_t param_valid[2][ZT418_P_COUNT];
    int32_t single[ZT418_S_COUNT];
    uint8_t single_valid[ZT418_S_COUNT];
    int32_t out_channel[2], out_setpoint[2];
    uint8_t out_channel_valid[2], out_setpoint_valid[2];
    double pos[2];
    int32_t ltm[2], ctm[2];
    uint8_t motor_on[2], motor_opening[2];
    int32_t cmd[2], cmd_value[2];
    uint8_t drive_valid[2];
    double pid[2][ZT418_PID_COUNT];
    int32_t time_step[2];
    uint8_t pid_valid[2];
    int32_t sp1, sp2;
    uint8_t sp1_alarm, sp2_alarm, sp1_valid, sp2_valid;
} zt418_data_t;

static_assert(sizeof(zt418_data_t) <= VQXS_ZT418_DATA_SIZE,
              "the record fits the client table's size");

int vqxs_zt418_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size);

// The regulator parameters of functions 6 (read), 7 (write) and 10 (write the PID pairs):
// thirteen pairs of values (pair i of a track is its parameter i of the current data: 1 kp,
// 2 ti, 3 td, 4 ta, 5 tm_open ... 11 cv_lock; pairs 0 and 12 unused) with a flag each (read:
// valid), then the four single values and their flags; on the wire per track its thirteen
// values and thirteen flags, then the four values and the four flags (150 bytes).
#define ZT418_CONTROL_PAIRS 13
typedef struct zt418_control_t {
    int32_t value[2][ZT418_CONTROL_PAIRS];
    uint8_t flag[2][ZT418_CONTROL_PAIRS];
    int32_t single[ZT418_S_COUNT];
    uint8_t single_flag[ZT418_S_COUNT];
} zt418_control_t;
int vqxs_zt418_control_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                 uint32_t *size);

// Function 8's set values: per track its set point (hundredths of a degree) and five flags
// (18 bytes on the wire, per track the set point then its flags).
typedef struct zt418_sp_t {
    int32_t set_point[2];
    uint8_t flag[2][5];
} zt418_sp_t;
int vqxs_zt418_sp_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size);

// Function 9's manual output: per track the lock flag, the output value (double) and whether
// to apply it (per track cv_lock, cv, apply on the wire).
typedef struct zt418_cv_request_t {
    uint8_t cv_lock[2];
    double cv[2];
    uint8_t apply[2];
} zt418_cv_request_t;
int vqxs_zt418_cv_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size);

// Functions 4 (read) and 5 (write): the two-position control parameters of an indicator, per
// track its eleven values (input, output, alarms, logic, set_value, on_offset_1, off_offset_1,
// on_offset_2, off_offset_2, alarm_low, alarm_high) and a flag each (read: valid; write: the
// value is to be written); on the wire per track its eleven values, then its eleven flags
// (110 bytes).
#define ZT418_PARAM_B_PAIRS 11
typedef struct zt418_param_b_t {
    int32_t value[2][ZT418_PARAM_B_PAIRS];
    uint8_t flag[2][ZT418_PARAM_B_PAIRS];
} zt418_param_b_t;
int vqxs_zt418_param_b_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                 uint32_t *size);

// Function 4's request: the track (0 A, 1 B) the client's dialog shows, one byte.
typedef struct zt418_track_t {
    uint8_t track;
} zt418_track_t;
int vqxs_zt418_track_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size);

// Functions 14 / 15 and 16 / 17: one unsigned 16-bit value.
typedef struct zt418_word_t {
    uint16_t value;
} zt418_word_t;
int vqxs_zt418_word_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size);
