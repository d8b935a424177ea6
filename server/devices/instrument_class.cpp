// The shared skeleton of the small instrument classes.
#include "devices/instrument_class.h"

#include <cstring>
#include <string>

#include "base/status.h"
#include "common/byteorder.h"
#include "common/log.h"
#include "db/buffered.h"
#include "db/vqxdb.h"
#include "devices/calibration.h"
#include "devices/device_services.h"
#include "devices/device_status.h"

namespace {

vqxs_instrument_state_t *instr_state(vqxs_device_t *device) {
    // The descriptor query reports the size of this same type as private_size, so the two have to
    // change together.
    return static_cast<vqxs_instrument_state_t *>(device->private_data);
}

// Holds the device's lock for one block, so an early return such as the one in instr_vars releases
// it too. The blocks are kept short: the driver is called, and variables and logs are written,
// with the lock released.
class instr_lock {
  public:
    explicit instr_lock(vqxs_device_t *device) : device_(device) { vqxs_device_lock(device_); }
    ~instr_lock() { vqxs_device_unlock(device_); }
    instr_lock(const instr_lock &) = delete;
    instr_lock &operator=(const instr_lock &) = delete;

  private:
    vqxs_device_t *device_;
};

// Codes outside 0 to 31 are refused before the class's mask is consulted.
bool instr_answers(const vqxs_instrument_class_t *row, int32_t code) {
    return code >= 0 && code < 32 && (row->queries & VQXS_INSTRUMENT_Q(code)) != 0;
}

int instr_config(const vqxs_instrument_class_t *row, vqxs_device_t *device,
                 vqxs_device_config_t *config, const void *open_param) {
    vqxs_instrument_state_t *s = instr_state(device);
    device->data_version = row->data_version;
    // The new configuration is built aside, so when the class's hook fails the state in use stays
    // as it was.
    vqxs_instrument_state_t fresh{};
    fresh.interval_ms = VQXS_INSTRUMENT_POLL_PERIOD;
    if (row->config != nullptr) {
        // The hook gets the address of open_param and may replace what vqxs_device_open receives
        // below.
        int rc = row->config(device, config, &fresh, &open_param);
        if (rc != 0) return rc;
    }
    {
        // Only the configuration part is copied. The last reading and its answered mark survive a
        // reconfiguration.
        instr_lock lock(device);
        s->interval_ms = fresh.interval_ms;
        s->param_size = fresh.param_size;
        std::memcpy(s->param, fresh.param, sizeof s->param);
        std::memcpy(s->own, fresh.own, sizeof s->own);
    }
    return vqxs_device_open(device, open_param);
}

// The interval after this poll: the class's own, else the device's poll period, else 1000 ms.
uint32_t instr_interval(const vqxs_device_t *device, const vqxs_instrument_state_t *s) {
    // A class that answers no configuration query (GPS) keeps the zeroed record: its own
    // interval is 0, the next poll follows at once and the driver's wait paces the polls.
    if (s->interval_ms != VQXS_INSTRUMENT_POLL_PERIOD) return s->interval_ms;
    // With the shared default interval, a poll period of 5000 gives 5000 and a period of 0 gives
    // 1000.
    return device->poll_period != 0 ? device->poll_period : 1000u;
}

// Borrows the class row and the reading from instr_poll, whose locals outlast the write call that
// uses them.
struct instr_log_job {
    const vqxs_instrument_class_t *row;
    const uint8_t *data;
    uint32_t time;
};

// One measurement per variable at the log's time through the engine's measurement write.
int instr_log_writer(vqxs_device_t *device, vqxdb_t *db, void *user, uint32_t *time) {
    auto *job = static_cast<instr_log_job *>(user);
    for (uint32_t i = 0; i < job->row->var_count; ++i) {
        const vqxs_instrument_var_t &var = job->row->vars[i];
        // Only this validity kind leaves a gap in the log. A variable of the other kinds is still
        // written, with its invalid value when its flag says so.
        if (var.validity == VQXS_INSTRUMENT_LOGGED_IF_SET && job->data[var.flag] == 0) continue;
        uint8_t record[VQXDB_DATA_RECORD_SIZE] = {};
        vqx::put_le32(record, job->time);
        vqx::put_le32(record + 4, vqxs_instrument_value(&var, job->data));
        std::string table = std::string(device->db_name) + "/" + var.key;
        // The first failed write ends the loop, so the variables after it get no measurement from
        // this call.
        int rc = vqxs_device_data_write(db, table.c_str(), var.info, record);
        if (rc != 0) return rc;
    }
    *time = job->time;
    return 0;
}

int instr_poll(const vqxs_instrument_class_t *row, vqxs_device_t *device,
               vqxs_device_poll_t *poll) {
    vqxs_instrument_state_t *s = instr_state(device);
    device->data_version = row->data_version;
    // The configuration part of the record as this poll uses it.
    vqxs_instrument_state_t config{};
    {
        // A private copy lets the driver call run unlocked while a reconfiguration changes the
        // state. The interval is set here, ahead of the call, so that failed polls have one as
        // well.
        instr_lock lock(device);
        poll->interval_ms = instr_interval(device, s);
        config.interval_ms = s->interval_ms;
        config.param_size = s->param_size;
        std::memcpy(config.param, s->param, sizeof config.param);
        std::memcpy(config.own, s->own, sizeof config.own);
    }
    poll->poll_after_call = 0;

    alignas(8) uint8_t answer[VQXS_INSTRUMENT_DATA_MAX] = {};
    int rc = 0;
    // A class with its own read can make several driver calls, as I7188E does with its test and
    // identification. The others send one request, with null parameters where the size is 0.
    if (row->read != nullptr) {
        rc = row->read(device, &poll->request, &config, answer);
    } else {
        vqxs_device_request_t request = poll->request;
        request.code = row->request;
        request.param1 = config.param_size != 0 ? config.param : nullptr;
        request.param2 = row->answer_size != 0 ? answer : nullptr;
        request.size1 = config.param_size;
        request.size2 = row->answer_size;
        rc = vqxs_device_call(device, &request);
    }
    if (rc != 0) {
        // An interval of 0 relies on the driver's wait for pacing. A failed call may return
        // without waiting, so a retry delay takes its place.
        if (poll->interval_ms == 0) poll->interval_ms = VQXS_INSTRUMENT_RETRY_MS;
        if (rc == VQXS_E_LOCKED) return rc; // the group closes: no status change
        return vqxs_device_comm_error(device, rc);
    }

    alignas(8) uint8_t data[VQXS_INSTRUMENT_DATA_MAX] = {};
    {
        // The stored reading is replaced only after a successful call. The class's hook runs last
        // and under the lock, so what it changes in s->data does not reach the local copy used
        // below for status, calibration and log.
        instr_lock lock(device);
        std::memcpy(s->data, answer, row->data_size);
        s->answered = 1;
        std::memcpy(data, s->data, row->data_size);
        if (row->answered != nullptr) row->answered(device, s);
    }
    if (row->answered == nullptr) vqxs_device_set_comm_time(device, 0, false);
    if (row->calibration_type != 0)
        vqxs_device_calibration_touch(device, row->calibration_type,
                                      row->calibration_serial != nullptr
                                          ? row->calibration_serial(device, data)
                                          : device->id);
    int result = vqxs_device_set_status(device, VQXS_DEVICE_STATUS_OK, data);

    // A negative time means no log is due, and a class without variables never asks.
    int64_t due = row->var_count != 0 ? vqxs_device_log_due(device) : -1;
    if (due >= 0) {
        instr_log_job job{row, data, uint32_t(due)};
        uint32_t t = job.time;
        int rc_log = vqxs_device_write_log_data(device, instr_log_writer, &job, &t, true, nullptr);
        // The log is written even if setting the status failed, and the earlier error wins: status
        // 3 and log 5 return 3, status 0 and log 5 return 5.
        if (rc_log != 0 && result == 0) result = rc_log;
    }
    return result;
}

int instr_vars(const vqxs_instrument_class_t *row, vqxs_device_t *device, vqxs_vars_t *vars) {
    vqxs_instrument_state_t *s = instr_state(device);
    alignas(8) uint8_t data[VQXS_INSTRUMENT_DATA_MAX] = {};
    bool up = false;
    {
        instr_lock lock(device);
        // Status and reading are taken under one lock so that they belong together. An OK status
        // alone is not enough: before the first answer there is no reading to show.
        up = device->status == VQXS_DEVICE_STATUS_OK && s->answered;
        // Adding no variables while down is a success, not an error.
        if (!up && !row->vars_when_down) return 0;
        std::memcpy(data, s->data, row->data_size);
    }
    for (uint32_t i = 0; i < row->var_count; ++i) {
        const vqxs_instrument_var_t &var = row->vars[i];
        uint8_t cell[5] = {};
        // The value fills the first four bytes and the fifth stays 0. While down, each variable
        // carries its invalid value.
        vqx::put_le32(cell, up ? vqxs_instrument_value(&var, data) : var.invalid);
        // Only the first var_slots variables have a slot: with 2, indexes 0 and 1 get one and the
        // rest pass null.
        void **slot = i < row->var_slots ? vqxs_device_var(device, int(i)) : nullptr;
        int rc = vqxs_device_add_var(device, vars, slot, up, cell, var.key, var.description,
                                     VQXS_DEVICE_VAR_GROUP_DEFAULT, VQXS_DEVICE_VAR_POSITION_NONE,
                                     row->var_kind, var.info);
        if (rc != 0) return rc;
    }
    return 0;
}

} // namespace

// Lets a class pass its own open parameter, where the configuration query passes null.
int vqxs_instrument_config(const vqxs_instrument_class_t *row, vqxs_device_t *device,
                           vqxs_device_config_t *config, const void *open_param) {
    return instr_config(row, device, config, open_param);
}

// The flag byte decides first. For HERACELL240's "T", a nonzero byte 141 gives 0x7FFFFFFF,
// otherwise the four bytes from 132 are read. Any width other than 2 reads four bytes, so offset +
// 4 must lie within the record.
uint32_t vqxs_instrument_value(const vqxs_instrument_var_t *var, const uint8_t *data) {
    bool valid = true;
    if (var->validity == VQXS_INSTRUMENT_VALID_IF_SET) valid = data[var->flag] != 0;
    if (var->validity == VQXS_INSTRUMENT_BAD_IF_SET) valid = data[var->flag] == 0;
    if (!valid) return var->invalid;
    return var->width == 2 ? uint32_t(vqx::get_le16(data + var->offset))
                           : vqx::get_le32(data + var->offset);
}

int vqxs_instrument_query(const vqxs_instrument_class_t *row, vqxs_device_t *device, int32_t code,
                          void *arg) {
    // Matching comes before the mask, so a class needs no bit for it. It compares the whole
    // keyword, case included, and a null argument or type is no match.
    if (code == VQXS_QUERY_MATCH) {
        auto *match = static_cast<vqxs_device_match_t *>(arg);
        return match != nullptr && match->type != nullptr &&
                       std::strcmp(match->type, row->keyword) == 0
                   ? 1
                   : 0;
    }
    if (!instr_answers(row, code)) return VQXS_E_NOT_SUPPORTED;
    switch (code) {
    case VQXS_QUERY_DESCRIPTOR: {
        auto *info = static_cast<vqxs_device_class_info_t *>(arg);
        info->driver = row->driver;
        info->private_size = sizeof(vqxs_instrument_state_t);
        info->data_size = row->data_size;
        info->data_serializer = row->serializer;
        info->input_count = row->input_count;
        // This is the number of slots, which may be smaller than the number of variables
        // instr_vars adds.
        info->var_count = row->var_slots;
        return 0;
    }
    case VQXS_QUERY_CONFIG:
        return instr_config(row, device, static_cast<vqxs_device_config_t *>(arg), nullptr);
    case VQXS_QUERY_STOP:
        return 0;
    case VQXS_QUERY_COMMAND: {
        // Both buffers start zeroed, so fields a command leaves alone are answered as 0. Their
        // fixed size is the limit for a command's records, which I7188E asserts for its own.
        alignas(8) uint8_t in[VQXS_INSTRUMENT_DATA_MAX] = {};
        alignas(8) uint8_t out[VQXS_INSTRUMENT_DATA_MAX] = {};
        return vqxs_device_command(device, static_cast<vqxs_device_command_t *>(arg),
                                   row->commands, in, out);
    }
    case VQXS_QUERY_POLL:
        return instr_poll(row, device, static_cast<vqxs_device_poll_t *>(arg));
    case VQXS_QUERY_VARS:
        return instr_vars(row, device, static_cast<vqxs_vars_t *>(arg));
    // Reached when a class sets the bit of a code that has no case here.
    default:
        return VQXS_E_NOT_SUPPORTED;
    }
}
