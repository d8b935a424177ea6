// ZT952: the particulate-matter meter on USB, served by the ZT952 driver (ztdp/zt952.h). Each
// poll reads the meter's information, its status and, when not read yet or the meter's
// configuration revision changed, its configuration; the current-data record is the three
// records one after the other as raw blocks (records/zt952_record.h). PM1.0, PM2.5 and PM10
// are published ("PM1", "PM2.5", "PM10"; a reading the meter marks as invalid is an invalid
// variable, one marked as nothing to show has none) and logged at the device's log period.
//
// Device functions: 2 firmware load (the image's 4-byte big-endian length, then the image;
// administer right), 4 / 5 the 80-byte settings read / written, 6 / 7 the 24-byte test
// outputs read / written (writes need the configure right).
//
// Locks: the device lock guards the private record; driver requests run without it.
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "base/vqxs.h"
#include "common/cfg.h"
#include "common/sys/error.h"
#include "devices/device_class.h"
#include "devices/device_services.h"
#include "devices/device_status.h"
#include "devices/meter_class.h"
#include "devices/receiver_class.h"
#include "devices/zt952.h"
#include "records/zt952_record.h"
#include "ztdp/zt952.h"

namespace {

// The poll encodes the three blocks end to end into a buffer of exactly this size; a larger sum
// would write past it, a smaller one would leave trailing bytes unset.
static_assert(ZT952_INFO_SIZE + ZT952_STATUS_SIZE + ZT952_CFG_SIZE == VQXS_ZT952_RECORD_SIZE);

#define ZT952_DEV_FIRMWARE 2
#define ZT952_DEV_GET_CFG 4
#define ZT952_DEV_SET_CFG 5
#define ZT952_DEV_GET_TEST 6
#define ZT952_DEV_SET_TEST 7

// The private record outlives a single poll: cfg and cfg_revision mean something only while
// cfg_valid is true, and status is that of the last poll whose requests all succeeded.
struct zt952dev_private_t {
    zt952_status_t status;
    bool cfg_valid;
    uint32_t cfg_revision;
    zt952_cfg_t cfg;
};

const char zt952dev_info[] = "s9.0|µg/m3|88888888|0|4|80000001|7fffffff|80000000|80000000|7";

// The getters receive a zt952dev_private_t as a plain pointer. Poll and publish pass a local copy
// with only its status filled in, so a getter must read nothing else.
int32_t zt952dev_pm1(const void *p) { return static_cast<const zt952dev_private_t *>(p)->status.pm1; }
int32_t zt952dev_pm25(const void *p) { return static_cast<const zt952dev_private_t *>(p)->status.pm25; }
int32_t zt952dev_pm10(const void *p) { return static_cast<const zt952dev_private_t *>(p)->status.pm10; }

// Poll and publish both walk this table, so a row added here is logged as well as published.
const meter_var_t zt952dev_vars[] = {
    {"PM1", "PM1.0", zt952dev_info, 0, 0, zt952dev_pm1},
    {"PM2.5", nullptr, zt952dev_info, 0, 1, zt952dev_pm25},
    {"PM10", nullptr, zt952dev_info, 0, 2, zt952dev_pm10},
};

zt952dev_private_t *zt952dev_get(vqxs_device_t *device) {
    return static_cast<zt952dev_private_t *>(device->private_data);
}

int zt952dev_poll(vqxs_device_t *device, vqxs_device_poll_t *poll) {
    poll->interval_ms = device->poll_period != 0 ? device->poll_period : 1000;
    zt952dev_private_t *p = zt952dev_get(device);
    zt952_info_t info{};
    zt952_status_t status{};
    int rc = vqxs_device_call_on<zt952_info_request>(device, poll->request, &info);
    if (rc == 0) rc = vqxs_device_call_on<zt952_status_request>(device, poll->request, &status);
    bool cfg_valid = false;
    uint32_t revision = 0;
    zt952_cfg_t cfg{};
    {
        // The cached configuration is copied out because the record below needs one even when this
        // poll does not read it from the meter.
        vqxs_device_lock(device);
        cfg_valid = p->cfg_valid;
        revision = p->cfg_revision;
        cfg = p->cfg;
        vqxs_device_unlock(device);
    }
    // With revision 4 cached, a status naming 5 causes a read, while one naming 4 reuses the copy.
    // Without a valid cache the revision is not considered.
    if (rc == 0 && (!cfg_valid || revision != status.cfg_revision)) {
        rc = vqxs_device_call_on<zt952_cfg_read_request>(device, poll->request, &cfg);
        cfg_valid = rc == 0;
    }
    if (rc != 0) {
        // A locked result goes back unchanged and is not reported as a communication error. Either
        // way the private record keeps its earlier values.
        if (rc == VQXS_E_LOCKED) return rc;
        return vqxs_device_comm_error(device, rc);
    }
    uint8_t record[VQXS_ZT952_RECORD_SIZE];
    zt952_info_put(&info, record);
    zt952_status_put(&status, record + ZT952_INFO_SIZE);
    zt952_cfg_put(&cfg, record + ZT952_INFO_SIZE + ZT952_STATUS_SIZE);
    {
        vqxs_device_lock(device);
        p->status = status;
        p->cfg = cfg;
        p->cfg_valid = cfg_valid;
        // The revision comes from the status, which was read before the configuration. If the
        // meter's revision moves on between the two requests, the next poll sees a difference and
        // reads again.
        p->cfg_revision = status.cfg_revision;
        vqxs_device_unlock(device);
    }
    vqxs_device_set_comm_time(device, 0, false);
    rc = vqxs_device_set_status(device, VQXS_DEVICE_STATUS_OK, record);
    // A negative result means no log entry is due now; otherwise it is the time handed to each log
    // write.
    const int64_t due = vqxs_device_log_due(device);
    if (due >= 0) {
        // The getters expect a private record, so this poll's status is wrapped in one, which
        // avoids taking the lock again.
        zt952dev_private_t copy{};
        copy.status = status;
        for (const meter_var_t &var : zt952dev_vars) {
            const int32_t value = var.value(&copy);
            if (value < 0) continue; // invalid, or nothing to show
            const int log_rc = meter_class_log(device, &var, value, due);
            // A failed write does not stop the remaining variables from being logged; the first
            // error, including one from the status set, is the one returned.
            if (log_rc != 0 && rc == 0) rc = log_rc;
        }
    }
    return rc;
}

int zt952dev_publish(vqxs_device_t *device, vqxs_vars_t *vars) {
    zt952dev_private_t copy{};
    vqxs_device_lock(device);
    copy.status = zt952dev_get(device)->status;
    const bool ok = device->status == VQXS_DEVICE_STATUS_OK;
    vqxs_device_unlock(device);
    for (const meter_var_t &var : zt952dev_vars) {
        const int32_t value = var.value(&copy);
        // This marker leaves the variable out altogether, whereas other negative readings are
        // published as invalid.
        if (value == ZT952_PM_NONE) continue;
        // After a failed poll the last reading may still be held: a stored 12 is then published as
        // invalid unless the device status is OK.
        int rc = meter_class_publish(device, vars, &var, value, ok && value >= 0);
        if (rc != 0) return rc;
    }
    return 0;
}

// ---- device functions (records: raw blocks in a receiver_image_t) ----

template <uint32_t N>
int zt952dev_block(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    // This one serializer handles both directions for a block of N bytes.
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    auto *r = static_cast<receiver_image_t *>(record);
    // Decoding sizes the vector first because the bytes are written straight into its storage. In
    // other modes a vector of another length is refused, since N bytes would be read from it
    // regardless.
    if (mode == PBUF_MODE_DECODE) r->bytes.assign(N, 0);
    else if (r->bytes.size() != N)
        return SYS_ERROR_INVALID_PARAMETER;
    return pbuf_field_bytes(pb, mode, r->bytes.data(), N, size);
}

receiver_image_t *zt952dev_in(vqxs_device_request_t *r) {
    return static_cast<receiver_image_t *>(r->param1);
}
receiver_image_t *zt952dev_out(vqxs_device_request_t *r) {
    return static_cast<receiver_image_t *>(r->param2);
}

int zt952dev_firmware(vqxs_device_t *device, vqxs_device_request_t *request) {
    const receiver_image_t *in = zt952dev_in(request);
    // The firmware descriptor points into the request's own bytes, so the input record must stay
    // unchanged until the call returns.
    zt952_firmware_t fw{in->bytes.data(), uint32_t(in->bytes.size())};
    return vqxs_device_call_on<zt952_firmware_request>(device, *request, &fw);
}

int zt952dev_get_cfg(vqxs_device_t *device, vqxs_device_request_t *request) {
    zt952_cfg_t cfg{};
    int rc = vqxs_device_call_on<zt952_cfg_read_request>(device, *request, &cfg);
    if (rc != 0) return rc;
    // The output is sized only after a successful read, and before the encoder writes through its
    // data pointer.
    zt952dev_out(request)->bytes.assign(ZT952_CFG_SIZE, 0);
    zt952_cfg_put(&cfg, zt952dev_out(request)->bytes.data());
    return 0;
}

int zt952dev_set_cfg(vqxs_device_t *device, vqxs_device_request_t *request) {
    zt952_cfg_t cfg{};
    // No length check is needed here because the table's input serializer, zt952dev_block, has
    // already made the vector ZT952_CFG_SIZE bytes long.
    zt952_cfg_get(zt952dev_in(request)->bytes.data(), &cfg);
    int rc = vqxs_device_call_on<zt952_cfg_write_request>(device, *request, &cfg);
    vqxs_device_lock(device);
    // The cache is dropped even when the write reports an error, as the meter may have taken the
    // settings before the exchange failed.
    zt952dev_get(device)->cfg_valid = false; // read again at the next poll
    vqxs_device_unlock(device);
    return rc;
}

int zt952dev_get_test(vqxs_device_t *device, vqxs_device_request_t *request) {
    zt952_test_t test{};
    int rc = vqxs_device_call_on<zt952_test_read_request>(device, *request, &test);
    if (rc != 0) return rc;
    zt952dev_out(request)->bytes.assign(ZT952_TEST_SIZE, 0);
    zt952_test_put(&test, zt952dev_out(request)->bytes.data());
    return 0;
}

// Test outputs are not cached in the private record, so unlike a settings write this has nothing
// to invalidate.
int zt952dev_set_test(vqxs_device_t *device, vqxs_device_request_t *request) {
    zt952_test_t test{};
    zt952_test_get(zt952dev_in(request)->bytes.data(), &test);
    return vqxs_device_call_on<zt952_test_write_request>(device, *request, &test);
}

constexpr uint8_t zt952dev_read_rights =
    VQXS_RIGHT_READ | VQXS_RIGHT_OPERATE | VQXS_RIGHT_CONFIGURE | VQXS_RIGHT_ADMIN;
constexpr uint8_t zt952dev_write_rights = VQXS_RIGHT_CONFIGURE | VQXS_RIGHT_ADMIN;

// A null serializer means the command carries no record in that direction, input first and output
// second. The table is passed without a count, and the row with code -1 closes it.
const vqxs_device_command_entry_t zt952dev_commands[] = {
    {ZT952_DEV_FIRMWARE, VQXS_RIGHT_ADMIN, vqxc_receiver_image_serialize, nullptr,
     zt952dev_firmware, "Aktualizacja firmware", 0},
    {ZT952_DEV_GET_CFG, zt952dev_read_rights, nullptr, zt952dev_block<ZT952_CFG_SIZE>,
     zt952dev_get_cfg, "Odczyt ustawień", 0},
    {ZT952_DEV_SET_CFG, zt952dev_write_rights, zt952dev_block<ZT952_CFG_SIZE>, nullptr,
     zt952dev_set_cfg, "Zapis ustawień", 0},
    {ZT952_DEV_GET_TEST, zt952dev_read_rights, nullptr, zt952dev_block<ZT952_TEST_SIZE>,
     zt952dev_get_test, "Odczyt ustawień", 0},
    {ZT952_DEV_SET_TEST, zt952dev_write_rights, zt952dev_block<ZT952_TEST_SIZE>, nullptr,
     zt952dev_set_test, "Zapis ustawień", 0},
    {-1, 0, nullptr, nullptr, nullptr, nullptr, 0},
};

struct zt952dev_records {
    receiver_image_t in;
    receiver_image_t out;
};

// The initialisers are positional, so their order must follow meter_class_t.
const meter_class_t zt952dev_class = {
    "ZT952",
    &dev_zt952_driver,
    sizeof(zt952dev_private_t),
    VQXS_ZT952_RECORD_SIZE,
    vqxs_zt952_data_serialize,
    0,
    3,
    1000,
    ZT952_GET_STATUS,
    sizeof(zt952_status_t),
    true,
    nullptr,
    nullptr,
    0,
    nullptr,
    nullptr,
};

} // namespace

int zt952_device_query(vqxs_device_t *device, int32_t code, void *arg) {
    switch (code) {
    case VQXS_QUERY_CONFIG: {
        int rc = meter_class_query(&zt952dev_class, device, code, arg);
        // The version must describe the layout the poll writes; it is set whatever the generic
        // configuration returned.
        device->data_version = VQXS_ZT952_RECORD_VERSION;
        return rc;
    }
    case VQXS_QUERY_POLL:
        return zt952dev_poll(device, static_cast<vqxs_device_poll_t *>(arg));
    case VQXS_QUERY_VARS:
        return zt952dev_publish(device, static_cast<vqxs_vars_t *>(arg));
    case VQXS_QUERY_COMMAND: {
        // Both records are freed when this case returns, so no handler may keep a pointer into
        // them.
        auto records = std::make_unique<zt952dev_records>();
        return vqxs_device_command(device, static_cast<vqxs_device_command_t *>(arg),
                                   zt952dev_commands, &records->in, &records->out);
    }
    default:
        return meter_class_query(&zt952dev_class, device, code, arg);
    }
}
