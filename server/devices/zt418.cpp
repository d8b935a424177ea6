// The ZT418 regulator class.
#include "devices/zt418.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "ahex/zt418.h"
#include "base/status.h"
#include "base/vqxs.h"
#include "common/sys/error.h"
#include "db/vqxdb.h"
#include "devices/device_class.h"
#include "devices/device_services.h"
#include "devices/device_status.h"
#include "devices/zt62x_controller.h"
#include "records/zt418_record.h"

namespace {

// Polls the regulator through one driver request, turns the answer into a serialisable record and
// keeps it in the device's private data. Publishing and logging both start from a copy of that
// record taken under the device hold, so the hold taken here ends before they write. The numbered
// device functions talk to the driver directly and leave the stored record alone; the manual
// output function also reads it, to fill in a track it was not asked to change. The class table
// near the end ties these functions together, and the query function hands it to the shared
// dispatcher.
static_assert(sizeof(zt418_ident_t) == VQXS_ZT418_IDENT_SIZE,
              "the record carries the driver's identification block as it is");

constexpr uint32_t zt418dev_poll_ms = 2000;

// The padding brings the block to the table's data size, so the record must stay smaller than
// VQXS_ZT418_DATA_SIZE: the subtraction is unsigned, and a larger record would wrap to an enormous
// array length.
struct zt418dev_private_t {
    zt418_data_t record;
    uint8_t rest[VQXS_ZT418_DATA_SIZE - sizeof(zt418_data_t)]; // the record's size in the table
};

zt418dev_private_t *zt418dev(vqxs_device_t *device) {
    return static_cast<zt418dev_private_t *>(device->private_data);
}

// The driver's poll record as the current data.
void zt418dev_record(const zt418_poll_t &p, zt418_data_t *r) {
    std::memcpy(r->ident, &p.ident, VQXS_ZT418_IDENT_SIZE);
    r->has_t1 = p.status.t1;
    r->has_t2 = p.status.t2;
    r->has_tdiff = p.status.diff;
    r->has_rh = p.status.rh;
    r->has_sp1 = p.status.sp1;
    r->has_sp2 = p.status.sp2;
    // A second validity flag beside measure_valid below; zt418dev_values wants both set before it
    // marks a reading valid.
    r->readings_valid = p.status.valid0501;
    r->t1 = p.measure.t1;
    r->t2 = p.measure.t2;
    r->tdiff = p.measure.diff;
    r->rh = int32_t(p.measure.rh);
    r->err_t1 = p.measure.error1;
    r->err_t2 = p.measure.error2;
    r->err_tdiff = p.measure.error_diff;
    r->err_rh = p.measure.error_rh;
    r->measure_valid = p.measure.valid;
    for (int i = 0; i < 4; ++i)
        r->relay[i] = p.state.bits[i];
    r->relay[4] = p.state.bit7_0;
    r->relay_valid = p.state.valid;
    for (int t = 0; t < 2; ++t) {
        // Channel registers 0, 1, 6, 7, 8, 32-38: the set point, then the parameters in order.
        for (int i = 0; i < ZT418_P_COUNT; ++i) {
            // The driver indexes by parameter and then track, the record by track and then
            // parameter: values[3][1] becomes param[1][3]. Both lines have to swap the indices
            // alike, or a value would be paired with another value's valid flag.
            r->param[t][i] = p.channel.values[i][t];
            r->param_valid[t][i] = p.channel.valid[i][t];
        }
        // Registers 39 and 40 of an output: the channel it controls and its set point.
        r->out_channel[t] = p.channel.r39_40[t][0];
        r->out_setpoint[t] = p.channel.r39_40[t][1];
        r->out_channel_valid[t] = p.channel.valid39_40[t][0];
        r->out_setpoint_valid[t] = p.channel.valid39_40[t][1];
        r->pos[t] = p.b0289.value[t];
        r->ltm[t] = int32_t(p.b0289.a[t]);
        r->ctm[t] = int32_t(p.b0289.b[t]);
        r->motor_on[t] = p.b0289.f0[t];
        r->motor_opening[t] = p.b0289.f1[t];
        r->cmd[t] = int32_t(p.b0289.digit38[t]);
        r->cmd_value[t] = int32_t(p.b0289.word[t]);
        r->drive_valid[t] = p.b0289.valid[t];
        for (int k = 0; k < ZT418_PID_COUNT; ++k)
            r->pid[t][k] = p.b0288.values[k][t];
        r->time_step[t] = int32_t(p.b0288.word[t]);
        r->pid_valid[t] = p.b0288.valid[t];
    }
    r->sp1 = p.b028b.setpoint[0];
    r->sp2 = p.b028b.setpoint[1];
    r->sp1_alarm = p.b028b.f0[0];
    r->sp2_alarm = p.b028b.f0[1];
    // A set point needs its valid flag set and its unavailable flag clear; folding the two here
    // leaves zt418dev_values one field to test.
    r->sp1_valid = p.b028b.valid[0] && !p.b028b.unavailable[0];
    r->sp2_valid = p.b028b.valid[1] && !p.b028b.unavailable[1];
}

// Builds the new record in a local block and takes the device hold just for the final copy, so
// readers see either the previous record or the complete new one.
int zt418dev_poll(vqxs_device_t *device, vqxs_device_poll_t *poll, bool *read) {
    // A poll period of 0 means the class default of 2000 ms. The interval is set before the
    // request so that a failed poll has one too.
    poll->interval_ms = device->poll_period != 0 ? device->poll_period : zt418dev_poll_ms;
    zt418_poll_t answer{};
    int rc = vqxs_device_call_on<zt418_poll_request>(device, poll->request, &answer);
    // This return comes before the copy below, so this function leaves the record of the last
    // successful poll in place.
    if (rc != 0) return zt62x::poll_failure(device, rc);
    // The braces zero the padding as well, which matters because the whole block is passed on with
    // the status below.
    zt418dev_private_t shown{};
    zt418dev_record(answer, &shown.record);
    {
        zt62x::device_hold hold(device);
        zt418dev(device)->record = shown.record;
    }
    vqxs_device_set_comm_time(device, 0, false);
    *read = true;
    return vqxs_device_set_status(device, VQXS_DEVICE_STATUS_OK, &shown);
}

// ---- values ----

struct zt418dev_value {
    const char *name;
    bool valid;
    int32_t value;
};

const char zt418dev_t_info[] = "s9.2|°C|888888.88|6|4|80000001|7fffffff|80000000|80000000|7";
const char zt418dev_rh_info[] = "s9.2|%|888888.88|5|4|80000001|7fffffff|80000000|80000000|7";

// Every name but RH gets the temperature text, so TD and both set points are shown in °C; a new
// value in another unit needs a branch here.
const char *zt418dev_info(const char *name) {
    return std::strcmp(name, "RH") == 0 ? zt418dev_rh_info : zt418dev_t_info;
}

// Returns all six values in a fixed order, valid or not. The order sets the slot numbers in
// zt418dev_publish and the count matches var_count in the class table, so a new entry affects
// both.
std::vector<zt418dev_value> zt418dev_values(const zt418_data_t &r, bool ok) {
    // The four readings depend on the measurement block and its status flags together, while the
    // set points skip this test and use their own flags: with measure_valid false, T1 to RH are
    // invalid but SP1 can still be valid.
    const bool m = ok && r.measure_valid && r.readings_valid;
    return {
        {"T1", m && r.has_t1 && !r.err_t1, r.t1},
        {"T2", m && r.has_t2 && !r.err_t2, r.t2},
        {"TD", m && r.has_tdiff && !r.err_tdiff, r.tdiff},
        {"RH", m && r.has_rh && !r.err_rh, r.rh},
        {"SP1", ok && r.has_sp1 && r.sp1_valid, r.sp1},
        {"SP2", ok && r.has_sp2 && r.sp2_valid, r.sp2},
    };
}

// Status and record are read under one hold, and the record is returned by value so that callers
// can work on it after the hold has ended.
zt418_data_t zt418dev_shown(vqxs_device_t *device, bool *ok) {
    zt62x::device_hold hold(device);
    *ok = device->status == VQXS_DEVICE_STATUS_OK;
    return zt418dev(device)->record;
}

int zt418dev_publish(vqxs_device_t *device, vqxs_vars_t *vars) {
    bool ok;
    const zt418_data_t r = zt418dev_shown(device, &ok);
    int slot = 0;
    for (const zt418dev_value &v : zt418dev_values(r, ok)) {
        uint8_t cell[VQXDB_VALUE_SIZE];
        zt62x::value_cell(v.value, cell);
        // The slot advances for an invalid value too, so each name keeps its variable: SP1 stays
        // in slot 4 even when T2 is missing.
        int rc = vqxs_device_add_var(device, vars, vqxs_device_var(device, slot++), v.valid, cell,
                                     v.name, v.name, VQXS_DEVICE_VAR_GROUP_DEFAULT,
                                     VQXS_DEVICE_VAR_POSITION_NONE, 0, zt418dev_info(v.name));
        if (rc != 0) return rc;
    }
    return 0;
}

// Carries a snapshot of the values through the writer's untyped user pointer. It lives on the
// stack of zt418dev_log, so the writer has to finish before that function returns.
struct zt418dev_log_job {
    std::vector<zt418dev_value> values;
    uint32_t time;
};

int zt418dev_log_writer(vqxs_device_t *device, vqxdb_t *db, void *user, uint32_t *time) {
    const auto *job = static_cast<const zt418dev_log_job *>(user);
    for (const zt418dev_value &v : job->values) {
        // An invalid value leaves a gap in its series instead of a false point, whereas publishing
        // still adds it with the valid flag off.
        if (!v.valid) continue;
        int rc = zt62x::write_series(device, db, job->time, v.name, zt418dev_info(v.name), v.value);
        if (rc != 0)
            return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_WRITE_DATA_FILE, rc,
                                      "cannot write cache data file");
    }
    *time = job->time;
    return 0;
}

int zt418dev_log(vqxs_device_t *device, uint32_t time) {
    bool ok;
    const zt418_data_t r = zt418dev_shown(device, &ok);
    zt418dev_log_job job{zt418dev_values(r, ok), time};
    uint32_t t = time;
    return vqxs_device_write_log_data(device, zt418dev_log_writer, &job, &t, true, nullptr);
}

int zt418dev_configure(vqxs_device_t *device, vqxs_device_config_t *) {
    device->data_version = VQXS_ZT418_RECORD_VERSION;
    return vqxs_device_open(device, nullptr);
}

// ---- device functions: one 16-bit value each ----

template <class K>
int zt418dev_word_get(vqxs_device_t *device, zt418_word_t &out, vqxs_device_request_t *request) {
    uint16_t value = 0;
    int rc = vqxs_device_call_on<K>(device, *request, &value);
    if (rc == 0) out.value = value;
    return rc;
}

template <class K>
int zt418dev_word_set(vqxs_device_t *device, const zt418_word_t &in,
                      vqxs_device_request_t *request) {
    uint16_t value = in.value;
    return vqxs_device_call_on<K>(device, *request, &value);
}

// ---- device functions: the indicator's two-position control parameters ----

// Pair k of the parameters is registers (2k, 2k + 1) of the driver's block: track A, track B.
void zt418dev_param_b_from(const zt418_regs_t &regs, zt418_param_b_t *out) {
    for (int t = 0; t < 2; ++t)
        for (int k = 0; k < ZT418_PARAM_B_PAIRS; ++k) {
            // Pair 3 of the second track comes from register 2 * 3 + 1 = 7, pair 3 of the first
            // from register 6; zt418dev_param_b_set uses the same formula in reverse.
            out->value[t][k] = regs.values[2 * k + t];
            out->flag[t][k] = regs.valid[2 * k + t];
        }
}

// Function 4: the parameters of both tracks (the request names the track the client shows:
// 0 or 1, anything else refused before anything is sent).
int zt418dev_param_b_get(vqxs_device_t *device, const zt418_track_t &in, zt418_param_b_t &out,
                         vqxs_device_request_t *request) {
    if (in.track > 1)
        return vqxs_error_set_sys(SYS_LOG_WARNING, VQXS_E_VQXC_DATA, SYS_ERROR_INVALID_PARAMETER,
                                  "ZT418 (%s): track %u", device->name, unsigned(in.track));
    zt418_regs_t regs{};
    int rc = vqxs_device_call_on<zt418_regs_get_request>(device, *request, &regs);
    if (rc == 0) zt418dev_param_b_from(regs, &out);
    return rc;
}

// Function 5: the flagged values written over the registers as the regulator holds them (read
// first), so that an unflagged value keeps the regulator's; the driver sends only what differs.
int zt418dev_param_b_set(vqxs_device_t *device, const zt418_param_b_t &in,
                         vqxs_device_request_t *request) {
    zt418_regs_t regs{};
    int rc = vqxs_device_call_on<zt418_regs_get_request>(device, *request, &regs);
    // Without the registers as read, unflagged pairs would be sent as zeros, so a failed read ends
    // the function before any write.
    if (rc != 0) return rc;
    for (int t = 0; t < 2; ++t)
        for (int k = 0; k < ZT418_PARAM_B_PAIRS; ++k)
            if (in.flag[t][k]) regs.values[2 * k + t] = in.value[t][k];
    return vqxs_device_call_on<zt418_regs_set_request>(device, *request, &regs);
}

// ---- device functions: the regulator parameters ----

constexpr int32_t zt418dev_fn_control_get = 6;
constexpr int32_t zt418dev_fn_control_set = 7;
constexpr int32_t zt418dev_fn_pid_set = 10;
// Channel registers 1, 6, 7, 8 (the PID pairs) and 32-37 (the pairs the channel write takes).
constexpr int zt418dev_pid_first = 1, zt418dev_pid_last = 4;
// These are indices into the value array, not register numbers: 5 is register 32 and 10 is
// register 37. Index 0, the set point, and index 11, register 38, lie outside both ranges.
constexpr int zt418dev_channel_first = 5, zt418dev_channel_last = 10;

int zt418dev_control_get(vqxs_device_t *device, zt418_control_t &out,
                         vqxs_device_request_t *request) {
    zt418_channel_regs_t regs{};
    int rc = vqxs_device_call_on<zt418_channel_get_request>(device, *request, &regs);
    if (rc != 0) return rc;
    // The inner loop starts at 1, so element 0, the set point, is not filled in here.
    for (int t = 0; t < 2; ++t)
        for (int i = 1; i < ZT418_P_COUNT; ++i) {
            out.value[t][i] = regs.values[i][t];
            out.flag[t][i] = regs.valid[i][t];
        }
    return 0;
}

// Writes the pairs first..last of both tracks: the registers read first, so that what the
// record does not carry (the outputs' registers 39 and 40) is written back as it stands.
template <class K>
int zt418dev_control_write(vqxs_device_t *device, const zt418_control_t &in,
                           vqxs_device_request_t *request, int first, int last) {
    zt418_channel_regs_t regs{};
    int rc = vqxs_device_call_on<zt418_channel_get_request>(device, *request, &regs);
    if (rc != 0) return rc;
    for (int t = 0; t < 2; ++t)
        for (int i = first; i <= last; ++i)
            regs.values[i][t] = in.value[t][i];
    // The request gets the whole block, with the values outside first..last just as they were
    // read. For the PID write that means eight new values, four for each track, and the rest
    // unchanged.
    return vqxs_device_call_on<K>(device, *request, &regs);
}

int zt418dev_control_set(vqxs_device_t *device, const zt418_control_t &in,
                         vqxs_device_request_t *request) {
    return zt418dev_control_write<zt418_channel_set_request>(
        device, in, request, zt418dev_channel_first, zt418dev_channel_last);
}

int zt418dev_pid_set(vqxs_device_t *device, const zt418_control_t &in,
                     vqxs_device_request_t *request) {
    return zt418dev_control_write<zt418_pid_set_request>(device, in, request, zt418dev_pid_first,
                                                         zt418dev_pid_last);
}

// Function 8: both set points written (a set point the regulator holds already is not sent).
int zt418dev_sp_set(vqxs_device_t *device, const zt418_sp_t &in, vqxs_device_request_t *request) {
    zt418_setpoints_t sp = {in.set_point[0], in.set_point[1]};
    return vqxs_device_call_on<zt418_setpoints_set_request>(device, *request, &sp);
}

// Function 9: the manual output of the tracks to apply; the others keep their lock and output
// as the last poll read them (the driver sends only what differs from what it holds).
int zt418dev_cv_set(vqxs_device_t *device, const zt418_cv_request_t &in,
                    vqxs_device_request_t *request) {
    // Both outputs are tested whatever the apply flags say, so a NaN in a track that is not
    // applied also refuses the request.
    if (!std::isfinite(in.cv[0]) || !std::isfinite(in.cv[1]))
        return vqxs_error_set_sys(SYS_LOG_WARNING, VQXS_E_VQXC_DATA, SYS_ERROR_INVALID_PARAMETER,
                                  "ZT418 (%s): output value not finite", device->name);
    bool ok;
    const zt418_data_t shown = zt418dev_shown(device, &ok);
    zt418_outputs_t out{};
    for (int t = 0; t < 2; ++t) {
        // With apply set for track 0 only, track 0 takes the client's lock and output, while track
        // 1 gets lock 1 if its last polled lock parameter was above zero, else 0, and its last
        // polled output.
        out.r38[t] =
            in.apply[t] ? in.cv_lock[t] : uint8_t(shown.param[t][ZT418_P_CV_LOCK] > 0 ? 1 : 0);
        out.output[t] = in.apply[t] ? in.cv[t] : shown.pid[t][ZT418_PID_CV];
    }
    return vqxs_device_call_on<zt418_outputs_set_request>(device, *request, &out);
}

using zt418dev_sp = vqxs_record<zt418_sp_t, vqxs_zt418_sp_serialize>;
using zt418dev_cv = vqxs_record<zt418_cv_request_t, vqxs_zt418_cv_serialize>;
using zt418dev_control = vqxs_record<zt418_control_t, vqxs_zt418_control_serialize>;
using zt418dev_word = vqxs_record<zt418_word_t, vqxs_zt418_word_serialize>;
using zt418dev_track = vqxs_record<zt418_track_t, vqxs_zt418_track_serialize>;
using zt418dev_param_b = vqxs_record<zt418_param_b_t, vqxs_zt418_param_b_serialize>;

constexpr uint8_t zt418dev_read_rights =
    VQXS_RIGHT_READ | VQXS_RIGHT_OPERATE | VQXS_RIGHT_CONFIGURE | VQXS_RIGHT_ADMIN;
constexpr uint8_t zt418dev_write_rights = VQXS_RIGHT_CONFIGURE | VQXS_RIGHT_ADMIN;

constexpr int32_t zt418dev_fn_param_b_get = 4;
constexpr int32_t zt418dev_fn_param_b_set = 5;

// The entry numbered -1 closes the list, so new functions go above it. Those that read pass a
// final 1, and those that write leave that argument out.
const vqxs_device_command_entry_t zt418dev_functions[] = {
    vqxs_device_function<zt418dev_track, zt418dev_param_b, zt418dev_param_b_get>(
        zt418dev_fn_param_b_get, zt418dev_read_rights, "Odczyt parametrów regulacji", 1),
    vqxs_device_function<zt418dev_param_b, vqxs_no_record, zt418dev_param_b_set>(
        zt418dev_fn_param_b_set, zt418dev_write_rights, "Zapis parametrów regulacji"),
    vqxs_device_function<vqxs_no_record, zt418dev_control, zt418dev_control_get>(
        zt418dev_fn_control_get, zt418dev_read_rights, "Odczyt parametrów regulatora", 1),
    vqxs_device_function<zt418dev_control, vqxs_no_record, zt418dev_control_set>(
        zt418dev_fn_control_set, zt418dev_write_rights, "Zapis parametrów regulatora"),
    vqxs_device_function<zt418dev_sp, vqxs_no_record, zt418dev_sp_set>(
        ZT418_REQ_SETPOINTS_SET, zt418dev_write_rights, "Zapis wartości zadanej"),
    vqxs_device_function<zt418dev_cv, vqxs_no_record, zt418dev_cv_set>(
        ZT418_REQ_OUTPUTS_SET, zt418dev_write_rights, "Sterowanie ręczne"),
    vqxs_device_function<zt418dev_control, vqxs_no_record, zt418dev_pid_set>(
        zt418dev_fn_pid_set, zt418dev_write_rights, "Zapis parametrów PID"),
    vqxs_device_function<vqxs_no_record, zt418dev_word, zt418dev_word_get<zt418_pressure_get_request>>(
        ZT418_REQ_PRESSURE_GET, zt418dev_read_rights, "Odczyt ciśnienia domyślnego", 1),
    vqxs_device_function<zt418dev_word, vqxs_no_record, zt418dev_word_set<zt418_pressure_set_request>>(
        ZT418_REQ_PRESSURE_SET, zt418dev_write_rights, "Zapis ciśnienia domyślnego"),
    vqxs_device_function<vqxs_no_record, zt418dev_word, zt418dev_word_get<zt418_r176_get_request>>(
        ZT418_REQ_R176_GET, zt418dev_read_rights, "Odczyt ustawień wyświetlacza", 1),
    vqxs_device_function<zt418dev_word, vqxs_no_record, zt418dev_word_set<zt418_r176_set_request>>(
        ZT418_REQ_R176_SET, zt418dev_write_rights, "Zapis ustawień wyświetlacza"),
    {-1, 0, nullptr, nullptr, nullptr, nullptr, 0},
};

// data_size is the full table size, not sizeof(zt418_data_t), which is why the private block is
// padded; var_count is the number of entries zt418dev_values returns.
const vqxs_device_class_ops_t zt418_device_class = {
    .keyword = "ZT418",
    .driver = &dev_zt418_driver,
    .private_size = sizeof(zt418dev_private_t),
    .data_size = VQXS_ZT418_DATA_SIZE,
    .data_serializer = vqxs_zt418_data_serialize,
    .input_count = 0,
    .var_count = 6,
    .configure = zt418dev_configure,
    .poll = zt418dev_poll,
    .log = zt418dev_log,
    .publish = zt418dev_publish,
    .functions = zt418dev_functions,
};

} // namespace

int zt418_device_query(vqxs_device_t *device, int32_t code, void *arg) {
    return vqxs_device_class_query(&zt418_device_class, device, code, arg);
}
