// The ZT426 outside-air module class.
#include "devices/zt426.h"

#include <cstring>
#include <vector>

#include "base/status.h"
#include "base/vqxs.h"
#include "db/vqxdb.h"
#include "devices/device_class.h"
#include "devices/device_services.h"
#include "devices/device_status.h"
#include "devices/zt62x_controller.h"
#include "records/zt426_record.h"
#include "zt426/zt426.h"

namespace {

// Polls the ZT426 module through its driver and turns the answers into a current-data record, two
// published values and two logged series. A poll gathers everything into a local record with no
// lock held, then copies it into the private data under the device lock. Publishing and logging
// take their copy from there through one helper, which also decides whether the values count. The
// device functions leave the private record alone and ask the module again.
constexpr uint32_t zt426dev_poll_ms = 10000;
constexpr uint32_t zt426dev_retry_ms = 60000;
// Firmware 4.03 and later answer the serial number.
constexpr unsigned zt426dev_serial_from = 4 * 256 + 3;

// The tail fills the struct up to VQXS_ZT426_DATA_SIZE, because the poll passes the whole struct
// as the current data. The array length is a difference of sizes, so zt426_data_t must stay
// smaller than that constant.
struct zt426dev_private_t {
    zt426_data_t record;
    uint8_t rest[VQXS_ZT426_DATA_SIZE - sizeof(zt426_data_t)]; // the record's size in the table
};

zt426dev_private_t *zt426dev(vqxs_device_t *device) {
    return static_cast<zt426dev_private_t *>(device->private_data);
}

// Version, serial number and reading into r.
int zt426dev_read(vqxs_device_t *device, const vqxs_device_request_t &base, zt426_data_t *r) {
    zt426_version_t version{};
    int rc = vqxs_device_call_on<zt426_version_request>(device, base, &version);
    if (rc != 0) return rc;
    r->version_major = version.major;
    r->version_minor = version.minor;
    r->version_day = version.day;
    r->version_month = version.month;
    r->version_year = version.year;
    r->serial = 0;
    // Major and minor are joined into one number so that a plain compare orders versions: 4.2
    // gives 1026 and skips the request, while 4.3 gives 1027 and sends it.
    if (unsigned(version.major) * 256 + version.minor >= zt426dev_serial_from) {
        rc = vqxs_device_call_on<zt426_serial_request>(device, base, &r->serial);
        if (rc != 0) return rc;
    }
    zt426_reading_t reading{};
    rc = vqxs_device_call_on<zt426_reading_request>(device, base, &reading);
    if (rc != 0) return rc;
    // A missing sensor is still a successful read: its fields become 0, and sensor_present tells a
    // measured 0 from no reading.
    r->sensor_present = reading.valid;
    r->sensor_serial = reading.valid ? reading.k.serial : 0;
    r->sensor_rh = reading.valid ? reading.k.value1 : 0;
    r->sensor_t = reading.valid ? reading.k.value2 : 0;
    return 0;
}

int zt426dev_poll(vqxs_device_t *device, vqxs_device_poll_t *poll, bool *read) {
    const bool own_period = device->poll_period == 0;
    poll->interval_ms = own_period ? zt426dev_poll_ms : device->poll_period;
    // The answers go into a zeroed local, so a request that fails halfway leaves the shared record
    // as it was.
    zt426dev_private_t shown{};
    int rc = zt426dev_read(device, poll->request, &shown.record);
    if (rc != 0) {
        // A configured period is kept after a failure: 5000 ms stays 5000 ms. With period 0 the
        // wait goes from 10000 to 60000 ms.
        if (own_period) poll->interval_ms = zt426dev_retry_ms;
        return zt62x::poll_failure(device, rc);
    }
    {
        zt62x::device_hold hold(device);
        zt426dev(device)->record = shown.record;
    }
    vqxs_device_set_comm_time(device, 0, false);
    *read = true;
    return vqxs_device_set_status(device, VQXS_DEVICE_STATUS_OK, &shown);
}

// ---- values ----

const char *const zt426dev_names[] = {"RH", "T"};
const char *const zt426dev_infos[] = {
    "s9.1|%|8888888.8|5|4|80000001|7fffffff|80000000|80000000|7",
    "s9.1|°C|8888888.8|6|4|80000001|7fffffff|80000000|80000000|7",
};

// Takes record and status under one hold so that they belong together. After a failed poll the
// record still has the last good numbers, so a present sensor is not enough and the status must be
// OK too.
zt426_data_t zt426dev_shown(vqxs_device_t *device, bool *valid) {
    zt62x::device_hold hold(device);
    const zt426_data_t r = zt426dev(device)->record;
    *valid = device->status == VQXS_DEVICE_STATUS_OK && r.sensor_present != 0;
    return r;
}

int zt426dev_publish(vqxs_device_t *device, vqxs_vars_t *vars) {
    bool valid;
    const zt426_data_t r = zt426dev_shown(device, &valid);
    const int32_t values[] = {int32_t(r.sensor_rh), r.sensor_t};
    return zt62x::publish_vars(device, vars, valid, zt426dev_names, zt426dev_infos, values, 2);
}

struct zt426dev_log_job {
    int32_t values[2];
    uint32_t time;
};

// Stops at the first error, so RH may already be written when T fails. The time is handed back
// only after both series succeeded.
int zt426dev_log_writer(vqxs_device_t *device, vqxdb_t *db, void *user, uint32_t *time) {
    const auto *job = static_cast<const zt426dev_log_job *>(user);
    for (int i = 0; i < 2; ++i) {
        int rc = zt62x::write_series(device, db, job->time, zt426dev_names[i], zt426dev_infos[i],
                                     job->values[i]);
        if (rc != 0)
            return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_WRITE_DATA_FILE, rc,
                                      "cannot write cache data file");
    }
    *time = job->time;
    return 0;
}

int zt426dev_log(vqxs_device_t *device, uint32_t time) {
    bool valid;
    const zt426_data_t r = zt426dev_shown(device, &valid);
    // With no valid reading nothing is written and 0 is returned: a gap in the log is not an
    // error.
    if (!valid) return 0;
    zt426dev_log_job job{{int32_t(r.sensor_rh), r.sensor_t}, time};
    uint32_t t = time;
    return vqxs_device_write_log_data(device, zt426dev_log_writer, &job, &t, true, nullptr);
}

int zt426dev_configure(vqxs_device_t *device, vqxs_device_config_t *) {
    device->data_version = VQXS_ZT426_RECORD_VERSION;
    return vqxs_device_open(device, nullptr);
}

// ---- device functions: the module read again ----

int zt426dev_transmit(vqxs_device_t *device, vqxs_device_request_t *request) {
    return vqxs_device_call_on<zt426_transmit_request>(device, *request);
}

// Runs the full read whichever function was called, so asking for the version also sends the
// sensor request and fails if that one fails. The output type's serializer then picks the part to
// answer.
int zt426dev_read_fn(vqxs_device_t *device, zt426_data_t &out, vqxs_device_request_t *request) {
    return zt426dev_read(device, *request, &out);
}

using zt426dev_version = vqxs_record<zt426_data_t, vqxs_zt426_version_serialize>;
using zt426dev_sensor = vqxs_record<zt426_data_t, vqxs_zt426_sensor_serialize>;
using zt426dev_serial = vqxs_record<zt426_data_t, vqxs_zt426_serial_serialize>;

constexpr uint8_t zt426dev_rights =
    VQXS_RIGHT_READ | VQXS_RIGHT_OPERATE | VQXS_RIGHT_CONFIGURE | VQXS_RIGHT_ADMIN;

const vqxs_device_command_entry_t zt426dev_functions[] = {
    vqxs_device_function<vqxs_no_record, vqxs_no_record, zt426dev_transmit>(
        ZT426_REQ_TRANSMIT, zt426dev_rights, "Odczyt danych", 1),
    vqxs_device_function<vqxs_no_record, zt426dev_version, zt426dev_read_fn>(
        ZT426_REQ_VERSION, zt426dev_rights, "Odczyt danych", 1),
    vqxs_device_function<vqxs_no_record, zt426dev_sensor, zt426dev_read_fn>(
        ZT426_REQ_READING, zt426dev_rights, "Odczyt danych", 1),
    vqxs_device_function<vqxs_no_record, zt426dev_serial, zt426dev_read_fn>(
        ZT426_REQ_SERIAL, zt426dev_rights, "Odczyt danych", 1),
    {-1, 0, nullptr, nullptr, nullptr, nullptr, 0},
};

const vqxs_device_class_ops_t zt426_device_class = {
    .keyword = "ZT426",
    .driver = &dev_zt426_driver,
    .private_size = sizeof(zt426dev_private_t),
    .data_size = VQXS_ZT426_DATA_SIZE,
    .data_serializer = vqxs_zt426_data_serialize,
    .input_count = 0,
    .var_count = 2,
    .configure = zt426dev_configure,
    .poll = zt426dev_poll,
    .log = zt426dev_log,
    .publish = zt426dev_publish,
    .functions = zt426dev_functions,
};

} // namespace

// The class is reached through this function alone, since the rest of the code has internal
// linkage.
int zt426_device_query(vqxs_device_t *device, int32_t code, void *arg) {
    return vqxs_device_class_query(&zt426_device_class, device, code, arg);
}
