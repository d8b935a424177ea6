// The ZT418 regulator's records.
#include "records/zt418_record.h"

#include "common/sys/error.h"

namespace {

// Runs field over each of count elements while the result is 0.
template <class T, class F> int zt418_each(T *values, size_t count, int rc, F field) {
    // The result is tested before each element, so an error passed in skips the array and comes
    // back unchanged. Callers can therefore chain these calls without a test between them.
    for (size_t i = 0; rc == 0 && i < count; ++i)
        rc = field(&values[i]);
    return rc;
}

} // namespace

int vqxs_zt418_data_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    // The fields are read and written in the caller's record itself, not in a copy: a decode that
    // stops part-way has already filled the ones before.
    auto *r = static_cast<zt418_data_t *>(record);
    // The helpers take only the field's address, the form zt418_each calls them with, so one
    // helper serves single fields and arrays.
    auto flag = [&](uint8_t *v) { return pbuf_field_bool_byte(pb, mode, v, size); };
    auto i32 = [&](int32_t *v) { return pbuf_field_i32(pb, mode, v, size); };
    auto dbl = [&](double *v) { return pbuf_field_double(pb, mode, v, size); };
    int rc = pbuf_field_bytes(pb, mode, r->ident, VQXS_ZT418_IDENT_SIZE, size);
    // The order of the pointers in this list, and in those below, is the wire order; moving an
    // entry changes the format.
    uint8_t *const inputs[] = {&r->has_t1,  &r->has_t2,  &r->has_tdiff,     &r->has_rh,
                               &r->has_sp1, &r->has_sp2, &r->readings_valid};
    for (uint8_t *f : inputs)
        if (rc == 0) rc = flag(f);
    int32_t *const readings[] = {&r->t1, &r->t2, &r->tdiff, &r->rh};
    for (int32_t *v : readings)
        if (rc == 0) rc = i32(v);
    uint8_t *const errors[] = {&r->err_t1, &r->err_t2, &r->err_tdiff, &r->err_rh,
                               &r->measure_valid};
    for (uint8_t *f : errors)
        if (rc == 0) rc = flag(f);
    rc = zt418_each(r->relay, 5, rc, flag);
    if (rc == 0) rc = flag(&r->relay_valid);
    // A track's twelve values come before its twelve flags. At four bytes a value and one a flag a
    // track takes 12 * 4 + 12 = 60 bytes, so track B starts 60 bytes after track A.
    for (int track = 0; track < 2; ++track) {
        rc = zt418_each(r->param[track], ZT418_P_COUNT, rc, i32);
        rc = zt418_each(r->param_valid[track], ZT418_P_COUNT, rc, flag);
    }
    rc = zt418_each(r->single, ZT418_S_COUNT, rc, i32);
    rc = zt418_each(r->single_valid, ZT418_S_COUNT, rc, flag);
    // Each value is followed by its own flag and each output is finished before the next, while
    // the struct keeps the same members as separate arrays. The struct's layout can't be copied
    // out in place of this loop.
    for (int out = 0; out < 2; ++out) {
        if (rc == 0) rc = i32(&r->out_channel[out]);
        if (rc == 0) rc = flag(&r->out_channel_valid[out]);
        if (rc == 0) rc = i32(&r->out_setpoint[out]);
        if (rc == 0) rc = flag(&r->out_setpoint_valid[out]);
    }
    // One track's drive is 8 + 4 + 4 + 1 + 1 + 4 + 4 + 1 = 27 bytes, with its validity flag last.
    for (int track = 0; track < 2; ++track) {
        if (rc == 0) rc = dbl(&r->pos[track]);
        if (rc == 0) rc = i32(&r->ltm[track]);
        if (rc == 0) rc = i32(&r->ctm[track]);
        if (rc == 0) rc = flag(&r->motor_on[track]);
        if (rc == 0) rc = flag(&r->motor_opening[track]);
        if (rc == 0) rc = i32(&r->cmd[track]);
        if (rc == 0) rc = i32(&r->cmd_value[track]);
        if (rc == 0) rc = flag(&r->drive_valid[track]);
    }
    // A loop of its own, since both tracks' drives come before either PID state on the wire;
    // joining the two loops would change the order.
    for (int track = 0; track < 2; ++track) {
        rc = zt418_each(r->pid[track], ZT418_PID_COUNT, rc, dbl);
        if (rc == 0) rc = i32(&r->time_step[track]);
        if (rc == 0) rc = flag(&r->pid_valid[track]);
    }
    int32_t *const sps[] = {&r->sp1, &r->sp2};
    for (int32_t *v : sps)
        if (rc == 0) rc = i32(v);
    // Both alarm flags come first, then both validity flags, not paired by set point.
    uint8_t *const sp_flags[] = {&r->sp1_alarm, &r->sp2_alarm, &r->sp1_valid, &r->sp2_valid};
    for (uint8_t *f : sp_flags)
        if (rc == 0) rc = flag(f);
    return rc;
}

int vqxs_zt418_control_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    auto *r = static_cast<zt418_control_t *>(record);
    auto flag = [&](uint8_t *v) { return pbuf_field_bool_byte(pb, mode, v, size); };
    auto i32 = [&](int32_t *v) { return pbuf_field_i32(pb, mode, v, size); };
    int rc = 0;
    // All thirteen pairs travel, the unused 0 and 12 as well, so a pair's index stays equal to its
    // parameter's: pair 11 is ZT418_P_CV_LOCK. A track is 13 * 4 + 13 = 65 bytes, and two tracks
    // with the 20 bytes of single values and flags give 150.
    for (int track = 0; track < 2; ++track) {
        rc = zt418_each(r->value[track], ZT418_CONTROL_PAIRS, rc, i32);
        rc = zt418_each(r->flag[track], ZT418_CONTROL_PAIRS, rc, flag);
    }
    rc = zt418_each(r->single, ZT418_S_COUNT, rc, i32);
    return zt418_each(r->single_flag, ZT418_S_COUNT, rc, flag);
}

int vqxs_zt418_sp_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    auto *r = static_cast<zt418_sp_t *>(record);
    auto flag = [&](uint8_t *v) { return pbuf_field_bool_byte(pb, mode, v, size); };
    int rc = 0;
    for (int track = 0; track < 2; ++track) {
        // Called directly, so it needs the test that zt418_each makes for itself; without it track
        // B's set point could replace an error from track A's flags.
        if (rc == 0) rc = pbuf_field_i32(pb, mode, &r->set_point[track], size);
        rc = zt418_each(r->flag[track], 5, rc, flag);
    }
    return rc;
}

int vqxs_zt418_cv_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    auto *r = static_cast<zt418_cv_request_t *>(record);
    int rc = 0;
    // The struct groups the members by kind, the wire by track: lock, value and apply flag of A,
    // then those of B.
    for (int track = 0; track < 2; ++track) {
        if (rc == 0) rc = pbuf_field_bool_byte(pb, mode, &r->cv_lock[track], size);
        if (rc == 0) rc = pbuf_field_double(pb, mode, &r->cv[track], size);
        if (rc == 0) rc = pbuf_field_bool_byte(pb, mode, &r->apply[track], size);
    }
    return rc;
}

int vqxs_zt418_param_b_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    auto *r = static_cast<zt418_param_b_t *>(record);
    auto flag = [&](uint8_t *v) { return pbuf_field_bool_byte(pb, mode, v, size); };
    auto i32 = [&](int32_t *v) { return pbuf_field_i32(pb, mode, v, size); };
    int rc = 0;
    // A track is 11 * 4 + 11 = 55 bytes, so track B's first flag lies at 55 + 44 = 99.
    for (int track = 0; track < 2; ++track) {
        rc = zt418_each(r->value[track], ZT418_PARAM_B_PAIRS, rc, i32);
        rc = zt418_each(r->flag[track], ZT418_PARAM_B_PAIRS, rc, flag);
    }
    return rc;
}

int vqxs_zt418_track_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    // With a single field there is no result to carry on, so the field's own is returned.
    return pbuf_field_u8b(pb, mode, &static_cast<zt418_track_t *>(record)->track, size);
}

int vqxs_zt418_word_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    return pbuf_field_u16(pb, mode, &static_cast<zt418_word_t *>(record)->value, size);
}
