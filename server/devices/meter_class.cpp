// The small instrument classes' shared skeleton.
#include "devices/meter_class.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/status.h"
#include "common/byteorder.h"
#include "db/vqxdb.h"
#include "devices/device_services.h"
#include "devices/device_status.h"

namespace {

// Answers a device class's queries from one constant row of sizes, a request code and value
// functions. meter_class_query dispatches on the query code. A poll reads the instrument into a
// local buffer, copies it into the private record and the current data, sets the status and then
// writes a log record if one is due. Variables are published later from a copy of that private
// record. The device lock covers just the copying, so the driver request and the publishing calls
// run without it.
class meter_lock {
  public:
    explicit meter_lock(vqxs_device_t *device) : device_(device) { vqxs_device_lock(device_); }
    ~meter_lock() { vqxs_device_unlock(device_); }
    meter_lock(const meter_lock &) = delete;
    meter_lock &operator=(const meter_lock &) = delete;

  private:
    vqxs_device_t *device_;
};

// The cell is a little-endian 32-bit number followed by a byte that stays 0. An invalid value is
// stored as 0x80000000. Example: 300 gives 2C 01 00 00 00.
void meter_cell(int32_t value, bool valid, uint8_t cell[5]) {
    std::memset(cell, 0, 5);
    vqx::put_le32(cell, valid ? uint32_t(value) : 0x80000000u);
}

// Lives on the stack of meter_class_log and reaches the writer as an untyped pointer, so this type
// and the cast in the writer must stay the same.
struct meter_log_job {
    const meter_var_t *var;
    int32_t value;
    uint32_t time;
};

int meter_log_writer(vqxs_device_t *device, vqxdb_t *db, void *user, uint32_t *time) {
    auto *job = static_cast<meter_log_job *>(user);
    uint8_t record[VQXDB_DATA_RECORD_SIZE] = {};
    vqx::put_le32(record, job->time);
    // Bytes 0 to 3 hold the time and bytes 4 to 8 the cell; whatever follows stays 0.
    meter_cell(job->value, true, record + 4);
    std::string table = std::string(device->db_name) + "/" + job->var->name;
    int rc = vqxs_device_data_write(db, table.c_str(), job->var->info, record);
    if (rc != 0) return rc;
    *time = job->time;
    return 0;
}

int meter_poll(const meter_class_t *cls, vqxs_device_t *device,
                    vqxs_device_poll_t *poll) {
    // The request fills a local buffer, so the lock is not held while communicating and a failed
    // read leaves the previous private record whole.
    std::vector<uint8_t> result(cls->result_size);
    int rc = meter_class_read(cls, device, poll, result.data());
    if (rc != 0) return rc;
    std::vector<uint8_t> data(cls->data_size);
    {
        meter_lock lock(device);
        std::memcpy(device->private_data, result.data(), cls->result_size);
        // data starts zeroed: if the current-data record is longer than the result its tail stays
        // 0, if it is shorter the result is cut.
        std::memcpy(data.data(), result.data(), std::min(cls->result_size, cls->data_size));
    }
    if (cls->stamp_comm_time) vqxs_device_set_comm_time(device, 0, false);
    int status_rc = vqxs_device_set_status(device, VQXS_DEVICE_STATUS_OK, data.data());
    if (cls->logged != nullptr) {
        int64_t due = vqxs_device_log_due(device);
        if (due >= 0) {
            // The value function gets the bare result here but the whole private record in
            // meter_vars, so the logged variable may read only the first result_size bytes.
            int log_rc =
                meter_class_log(device, cls->logged, cls->logged->value(result.data()), due);
            // The log is written even when setting the status failed; of two errors the status
            // error is the one returned.
            if (log_rc != 0 && status_rc == 0) status_rc = log_rc;
        }
    }
    return status_rc;
}

int meter_vars(const meter_class_t *cls, vqxs_device_t *device, vqxs_vars_t *vars) {
    std::vector<uint8_t> record(cls->private_size);
    bool valid;
    {
        meter_lock lock(device);
        // Record and status are copied under one lock, and publishing then works from the copy
        // without holding it.
        std::memcpy(record.data(), device->private_data, cls->private_size);
        valid = device->status == VQXS_DEVICE_STATUS_OK;
    }
    for (size_t i = 0; i < cls->var_count; ++i) {
        const meter_var_t &var = cls->vars[i];
        int rc = meter_class_publish(device, vars, &var, var.value(record.data()), valid);
        if (rc != 0) return rc;
    }
    return 0;
}

} // namespace

int meter_class_publish(vqxs_device_t *device, vqxs_vars_t *vars, const meter_var_t *var,
                        int32_t value, bool valid) {
    uint8_t cell[5];
    meter_cell(value, valid, cell);
    void **slot = var->slot >= 0 ? vqxs_device_var(device, var->slot) : nullptr;
    return vqxs_device_add_var(device, vars, slot, valid, cell, var->name,
                               var->description != nullptr ? var->description : var->name,
                               VQXS_DEVICE_VAR_GROUP_DEFAULT, VQXS_DEVICE_VAR_POSITION_NONE,
                               var->kind, var->info);
}

int meter_class_read(const meter_class_t *cls, vqxs_device_t *device,
                          vqxs_device_poll_t *poll, void *result) {
    // Set before the request, so the interval for the next poll is in place even when the read
    // fails.
    poll->interval_ms = device->poll_period != 0 ? device->poll_period : cls->default_poll_ms;
    vqxs_device_request_t request = poll->request;
    request.code = cls->read_code;
    request.param1 = nullptr;
    request.param2 = result;
    request.size1 = 0;
    request.size2 = cls->result_size;
    int rc = vqxs_device_call(device, &request);
    if (rc == 0) return 0;
    if (rc == VQXS_E_LOCKED) return rc; // the group closes: no status change
    return vqxs_device_comm_error(device, rc);
}

int meter_class_log(vqxs_device_t *device, const meter_var_t *var, int32_t value,
                         int64_t due) {
    meter_log_job job{var, value, uint32_t(due)};
    uint32_t t = job.time;
    // Writes through the data cache, which flushes the device's tables afterwards.
    return vqxs_device_write_log_data(device, meter_log_writer, &job, &t, true, nullptr);
}

int meter_class_query(const meter_class_t *cls, vqxs_device_t *device, int32_t code,
                           void *arg) {
    switch (code) {
    case VQXS_QUERY_MATCH: {
        auto *match = static_cast<vqxs_device_match_t *>(arg);
        // This query answers 1 or 0, not a status code; a missing argument or type is no match.
        return match != nullptr && match->type != nullptr &&
                       std::strcmp(match->type, cls->keyword) == 0
                   ? 1
                   : 0;
    }
    case VQXS_QUERY_DESCRIPTOR: {
        auto *info = static_cast<vqxs_device_class_info_t *>(arg);
        info->driver = cls->driver;
        info->private_size = cls->private_size;
        info->data_size = cls->data_size;
        info->data_serializer = cls->serializer;
        info->input_count = cls->input_count;
        info->var_count = cls->var_slots;
        return 0;
    }
    case VQXS_QUERY_CONFIG: {
        device->data_version = VQXS_METER_DATA_VERSION;
        if (cls->config != nullptr)
            return cls->config(device, static_cast<vqxs_device_config_t *>(arg));
        return vqxs_device_open(device, nullptr);
    }
    case VQXS_QUERY_STOP:
        return 0;
    case VQXS_QUERY_POLL:
        return meter_poll(cls, device, static_cast<vqxs_device_poll_t *>(arg));
    case VQXS_QUERY_VARS:
        // An empty variable list, like a missing command table below, leaves the switch and ends
        // in VQXS_E_NOT_SUPPORTED.
        if (cls->var_count == 0) break;
        return meter_vars(cls, device, static_cast<vqxs_vars_t *>(arg));
    case VQXS_QUERY_COMMAND:
        if (cls->commands == nullptr) break;
        return vqxs_device_command(device, static_cast<vqxs_device_command_t *>(arg), cls->commands,
                                   nullptr, nullptr);
    default:
        break;
    }
    return VQXS_E_NOT_SUPPORTED;
}
