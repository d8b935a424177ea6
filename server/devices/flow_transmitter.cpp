// The air-flow probe and transmitter classes.
#include "devices/flow_transmitter.h"

#include <cmath>
#include <cstring>
#include <type_traits>

#include "base/status.h"
#include "base/vqxs.h"
#include "common/byteorder.h"
#include "common/sys/error.h"
#include "devices/device_class.h"
#include "devices/device_services.h"
#include "devices/device_status.h"
#include "flow/transmitter.h"
#include "flow/zt548ser.h"
#include "records/flow_records.h"

namespace {

constexpr uint32_t flowdev_poll_ms = 1000;
// The drivers' poll request (the same kind on all three).
static_assert(std::is_same_v<flow_tx_poll_request, zt548ser_poll_request>);

constexpr const char *flowdev_t_info = "s3.1|°C|888.8|6|4|fffff830|0000157c|7fffffff|7fffffff|7";
constexpr const char *flowdev_v_info = "s3.2|m/s|888.88|8|4|00000000|0000ffff|7fffffff|7fffffff|7";

// One private record serves all three classes. A device fills only the member that belongs to its
// row, and the poll rewrites that member under the device lock, so other readers take the same
// lock.
struct flowdev_private_t {
    zt702ser_data_t transmitter; // the ZT702SER / ZT704SER record
    zt548ser_data_t probe;       // the ZT548SER record
};

flowdev_private_t *flowdev(vqxs_device_t *device) {
    return static_cast<flowdev_private_t *>(device->private_data);
}

// Holds the device lock for the length of a block, so every way out of the block releases it.
// Copying is deleted because a second object would unlock the same device twice.
class flowdev_lock {
  public:
    explicit flowdev_lock(vqxs_device_t *device) : device_(device) { vqxs_device_lock(device_); }
    ~flowdev_lock() { vqxs_device_unlock(device_); }
    flowdev_lock(const flowdev_lock &) = delete;
    flowdev_lock &operator=(const flowdev_lock &) = delete;

  private:
    vqxs_device_t *device_;
};

// ---- the transmitters' service functions ----

int flowdev_refuse(vqxs_device_t *device, const char *what) {
    // Logs the reason with the device's type and name and returns the error's result, so a service
    // function can refuse its input in one return statement, before any request reaches the
    // driver.
    return vqxs_error_set_sys(SYS_LOG_WARNING, VQXS_E_VQXC_DATA, SYS_ERROR_INVALID_PARAMETER,
                              "%s (%s): %s", device->type, device->name, what);
}

// False as soon as one of the listed values is NaN or infinite. It works for both memory layouts
// because the fields it names exist in each.
template <unsigned P> bool flowdev_finite(const flow_memory_t<P> &m) {
    for (float f : {m.TempCalFlow, m.b_Flow, m.a_Flow, m.a_R1, m.OPT2, m.KPT2, m.OPT1, m.KPT1,
                    m.n_Flow})
        if (!std::isfinite(f)) return false;
    return true;
}

// Function 2: the version bytes and the calibration memory.
template <unsigned P>
int flowdev_service_get(vqxs_device_t *device, flow_service_t<P> &out,
                        vqxs_device_request_t *request) {
    return vqxs_device_call_on<flow_tx_service_read_request<P>>(device, *request, &out);
}

// Function 3: the version characters, a_R1, Flow_10V when flagged and the serial number.
template <unsigned P>
int flowdev_service_set(vqxs_device_t *device, const flow_service_t<P> &in,
                        vqxs_device_request_t *request) {
    if (!std::isfinite(in.a_R1)) return flowdev_refuse(device, "a_R1 not a finite number");
    // The request is given a local copy, so the caller's record stays as it was passed in.
    flow_service_t<P> s = in;
    return vqxs_device_call_on<flow_tx_service_write_request<P>>(device, *request, &s);
}

// Function 4: the service settings (the transmitter keeps the flow-on flag).
int flowdev_settings(vqxs_device_t *device, const zt702ser_status_t &in,
                     vqxs_device_request_t *request) {
    // Not a template like its neighbours: both transmitter types take the same settings record.
    zt702ser_status_t s = in;
    return vqxs_device_call_on<flow_tx_settings_request>(device, *request, &s);
}

// Function 5: the calibration memory with its checksum-valid mark.
template <unsigned P>
int flowdev_memory_get(vqxs_device_t *device, flow_memory_t<P> &out,
                       vqxs_device_request_t *request) {
    return vqxs_device_call_on<flow_tx_memory_read_request<P>>(device, *request, &out);
}

// Function 6: the calibration memory written byte by byte (header 0xCC), then read back; a
// memory that does not hold what was written is 13, never success. Its floats must be finite
// before anything is written.
template <unsigned P>
int flowdev_memory_set(vqxs_device_t *device, const flow_memory_t<P> &in,
                       vqxs_device_request_t *request) {
    // Checked first, so a refused record leaves the transmitter's memory untouched.
    if (!flowdev_finite(in)) return flowdev_refuse(device, "calibration value not a finite number");
    flow_memory_t<P> m = in;
    int rc = vqxs_device_call_on<flow_tx_memory_write_request<P>>(device, *request, &m);
    if (rc != 0) return rc;
    // Zeroed before the read, so a field the driver leaves alone compares as zero and not as
    // leftover stack contents.
    flow_memory_t<P> back{};
    rc = vqxs_device_call_on<flow_tx_memory_read_request<P>>(device, *request, &back);
    if (rc != 0) return rc;
    uint16_t protocol;
    {
        // The poll replaces the whole transmitter record under this lock. Only the protocol
        // version is copied out, and the lock is released before the encoding and the comparison.
        flowdev_lock lock(device);
        protocol = flowdev(device)->transmitter.protocol;
    }
    // What the memory holds at this protocol version, as written and as read back.
    const bool zt704 = P == 12;
    // The number of bytes compared depends on the model and the protocol version, so fields beyond
    // that size cannot cause a false mismatch. P is 12 for the ZT704SER and 4 for the ZT702SER.
    const unsigned n = flow_tx_memory_size(zt704, protocol);
    zt704ser_memory_t wide_in, wide_back;
    // Both layouts are brought to the wide ZT704SER form, so one encoder serves the two
    // instantiations.
    flow_memory_widen(m, &wide_in);
    flow_memory_widen(back, &wide_back);
    uint8_t written[96], read[96];
    flow_memory_encode(&wide_in, n, zt704 ? 99 : protocol, written);
    flow_memory_encode(&wide_back, n, zt704 ? 99 : protocol, read);
    // Encoded bytes are compared, not the structures, whose padding may differ between equal
    // records. On a mismatch the new contents stay in the transmitter: the error reports the
    // difference and nothing here restores the earlier values.
    if (std::memcmp(written, read, n) != 0)
        return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_VQXC_DATA, SYS_ERROR_INVALID_DATA,
                                  "%s (%s): the calibration memory does not hold what was written",
                                  device->type, device->name);
    return 0;
}

// Function 7: the memory's checksum computed and stored.
int flowdev_checksum(vqxs_device_t *device, vqxs_device_request_t *request) {
    return vqxs_device_call_on<flow_tx_checksum_write_request>(device, *request);
}

// Rights masks for the function table, from widest to narrowest: reading, the service settings,
// and the writes of service data, calibration memory and checksum, which carry the administrator
// right alone.
constexpr uint8_t flowdev_read_rights =
    VQXS_RIGHT_READ | VQXS_RIGHT_OPERATE | VQXS_RIGHT_CONFIGURE | VQXS_RIGHT_ADMIN;
constexpr uint8_t flowdev_write_rights = VQXS_RIGHT_CONFIGURE | VQXS_RIGHT_ADMIN;
constexpr uint8_t flowdev_service_rights = VQXS_RIGHT_ADMIN;

using flowdev_settings_rec = vqxs_record<zt702ser_status_t, vqxs_flow_service_settings_serialize>;

// Binds one memory layout to its two serializers at compile time. P and the serializers must
// belong to the same model, since the handlers and the record types in the table are all derived
// from them.
template <unsigned P, vqxs_record_serializer_t Service, vqxs_record_serializer_t Memory>
struct flowdev_functions {
    using service_rec = vqxs_record<flow_service_t<P>, Service>;
    using memory_rec = vqxs_record<flow_memory_t<P>, Memory>;
    // The table is handed on as a bare pointer with no count, so the closing row with code -1 must
    // stay last. New functions go before it.
    static constexpr vqxs_device_command_entry_t table[] = {
        vqxs_device_function<vqxs_no_record, service_rec, flowdev_service_get<P>>(
            FLOW_TX_REQ_SERVICE_READ, flowdev_read_rights, "Odczyt danych serwisowych", 1),
        vqxs_device_function<service_rec, vqxs_no_record, flowdev_service_set<P>>(
            FLOW_TX_REQ_SERVICE_WRITE, flowdev_service_rights, "Zapis danych serwisowych"),
        vqxs_device_function<flowdev_settings_rec, vqxs_no_record, flowdev_settings>(
            FLOW_TX_REQ_SETTINGS, flowdev_write_rights, "Zapis ustawień serwisowych"),
        vqxs_device_function<vqxs_no_record, memory_rec, flowdev_memory_get<P>>(
            FLOW_TX_REQ_MEMORY_READ, flowdev_read_rights, "Odczyt danych kalibracyjnych", 1),
        vqxs_device_function<memory_rec, vqxs_no_record, flowdev_memory_set<P>>(
            FLOW_TX_REQ_MEMORY_WRITE, flowdev_service_rights, "Zapis danych kalibracyjnych"),
        vqxs_device_function<vqxs_no_record, vqxs_no_record, flowdev_checksum>(
            FLOW_TX_REQ_CHECKSUM_WRITE, flowdev_service_rights, "Zapis sumy kontrolnej"),
        {-1, 0, nullptr, nullptr, nullptr, nullptr, 0},
    };
};
using flowdev_zt702_functions =
    flowdev_functions<4, vqxs_zt702ser_service_serialize, vqxs_zt702ser_calibration_serialize>;
using flowdev_zt704_functions =
    flowdev_functions<12, vqxs_zt704ser_service_serialize, vqxs_zt704ser_calibration_serialize>;

// What differs between the three classes; the rest of the code is shared. Rows are passed by
// reference and the ZT548SER is recognised by its row's address, so a copied row would be treated
// as a transmitter.
struct flowdev_row {
    const char *keyword;
    const dev_driver_t *driver;
    uint32_t data_size;
    vqxs_record_serializer_t serializer;
    const vqxs_device_command_entry_t *functions; // NULL: none
};

const flowdev_row flowdev_zt548ser = {"ZT548SER", &dev_zt548ser_driver, VQXS_ZT548SER_DATA_SIZE,
                                      vqxs_zt548ser_data_serialize, nullptr};
// Both transmitter rows share the data size and data serializer, because the poll fills a
// zt702ser_data_t for either. They differ in keyword, driver and function table.
const flowdev_row flowdev_zt702ser = {"ZT702SER", &dev_zt702ser_driver, VQXS_ZT702SER_DATA_SIZE,
                                      vqxs_zt702ser_data_serialize, flowdev_zt702_functions::table};
const flowdev_row flowdev_zt704ser = {"ZT704SER", &dev_zt704ser_driver, VQXS_ZT702SER_DATA_SIZE,
                                      vqxs_zt702ser_data_serialize, flowdev_zt704_functions::table};

// Reads one set of values, rebuilds the class's private record from it, and then reports the
// device as OK with that record. A failed read returns before the private record is touched, so
// the earlier values remain there.
int flowdev_poll(const flowdev_row &row, vqxs_device_t *device, vqxs_device_poll_t *poll) {
    poll->interval_ms = device->poll_period != 0 ? device->poll_period : flowdev_poll_ms;
    flow_data_t data{};
    vqxs_device_request_t request = poll->request;
    // Fresh values: no stale-values flag.
    vqxs_device_request_set(&request, dev_request_make<flow_tx_poll_request>(nullptr, &data));
    int rc = vqxs_device_call(device, &request);
    // A locked result is passed back unchanged; any other failure is reported as a communication
    // error.
    if (rc != 0) return rc == VQXS_E_LOCKED ? rc : vqxs_device_comm_error(device, rc);
    flowdev_private_t *p = flowdev(device);
    const void *record;
    {
        flowdev_lock lock(device);
        if (&row == &flowdev_zt548ser) {
            // Cleared before filling, so no field keeps a value from an earlier poll.
            p->probe = zt548ser_data_t{};
            flow_block_from_data(&data, &p->probe.block);
            p->probe.protocol = data.protocol;
            record = &p->probe;
        } else {
            p->transmitter = zt702ser_data_t{};
            flow_block_from_data(&data, &p->transmitter.block);
            p->transmitter.protocol = data.protocol;
            // The length is that of the source array, so the record's own dates field must be at
            // least as large.
            std::memcpy(p->transmitter.dates, data.dates, sizeof data.dates);
            p->transmitter.rr_value = data.rr_value;
            record = &p->transmitter;
        }
    }
    vqxs_device_set_comm_time(device, 0, false);
    return vqxs_device_set_status(device, VQXS_DEVICE_STATUS_OK, record);
}

// Builds a variable's five-byte cell: four bytes little-endian, then a zero. A valid 235 gives EB
// 00 00 00 00; an invalid value, whatever it was, gives 00 00 00 80 00.
void flowdev_cell(int32_t value, bool valid, uint8_t cell[5]) {
    std::memset(cell, 0, 5);
    vqx::put_le32(cell, valid ? uint32_t(value) : 0x80000000u);
}

// Publishes T in slot 0 and V in slot 1, in that order. If adding T fails, its error is returned
// and V is not added.
int flowdev_vars(const flowdev_row &row, vqxs_device_t *device, vqxs_vars_t *vars) {
    flow_block_t block;
    bool ok;
    {
        flowdev_lock lock(device);
        flowdev_private_t *p = flowdev(device);
        // Block and status are copied under one lock, and the rest works on the copies, so a poll
        // running meanwhile cannot change the values halfway through.
        block = &row == &flowdev_zt548ser ? p->probe.block : p->transmitter.block;
        ok = device->status == VQXS_DEVICE_STATUS_OK;
    }
    // A poll that stopped early (a protocol version the driver does not read) filled nothing.
    const bool t_valid = ok && block.complete != 0;
    // The flow needs everything the temperature needs and its own flag too. With status OK,
    // complete 1 and air_flow_valid 0, T is published as valid while V carries the invalid mark.
    const bool v_valid = t_valid && block.air_flow_valid != 0;
    uint8_t cell[5];
    flowdev_cell(block.temperature1, t_valid, cell);
    int rc = vqxs_device_add_var(device, vars, vqxs_device_var(device, 0), t_valid, cell, "T", "T",
                                 VQXS_DEVICE_VAR_GROUP_DEFAULT, VQXS_DEVICE_VAR_POSITION_NONE, 0,
                                 flowdev_t_info);
    if (rc != 0) return rc;
    flowdev_cell(block.air_flow, v_valid, cell);
    return vqxs_device_add_var(device, vars, vqxs_device_var(device, 1), v_valid, cell, "V", "V",
                               VQXS_DEVICE_VAR_GROUP_DEFAULT, VQXS_DEVICE_VAR_POSITION_NONE, 0,
                               flowdev_v_info);
}

// The return value depends on the query: a match answers 1 or 0, while the other queries answer 0
// or an error code. A missing match record or type counts as no match.
int flowdev_query(const flowdev_row &row, vqxs_device_t *device, int32_t code, void *arg) {
    switch (code) {
    case VQXS_QUERY_MATCH: {
        auto *match = static_cast<vqxs_device_match_t *>(arg);
        return match != nullptr && match->type != nullptr &&
               std::strcmp(match->type, row.keyword) == 0;
    }
    case VQXS_QUERY_DESCRIPTOR: {
        auto *info = static_cast<vqxs_device_class_info_t *>(arg);
        info->driver = row.driver;
        // The size of the private data that flowdev() casts to; it must remain the size of that
        // structure.
        info->private_size = sizeof(flowdev_private_t);
        info->data_size = row.data_size;
        info->data_serializer = row.serializer;
        info->input_count = 1;
        // Must agree with flowdev_vars, which uses slots 0 and 1.
        info->var_count = 2;
        return 0;
    }
    case VQXS_QUERY_CONFIG:
        device->data_version = VQXS_FLOW_RECORD_VERSION;
        // These drivers are opened without a settings record; only the data version is set
        // beforehand.
        return vqxs_device_open(device, nullptr);
    case VQXS_QUERY_STOP:
        return 0;
    case VQXS_QUERY_POLL:
        return flowdev_poll(row, device, static_cast<vqxs_device_poll_t *>(arg));
    case VQXS_QUERY_VARS:
        return flowdev_vars(row, device, static_cast<vqxs_vars_t *>(arg));
    case VQXS_QUERY_COMMAND:
        // The ZT548SER has no function table, so its commands are refused here and a null table is
        // never passed on.
        if (row.functions == nullptr) return VQXS_E_NOT_SUPPORTED;
        return vqxs_device_command(device, static_cast<vqxs_device_command_t *>(arg), row.functions,
                                   nullptr, nullptr);
    default:
        return VQXS_E_NOT_SUPPORTED;
    }
}

} // namespace

// Each entry point passes its own row object itself, which keeps the address comparison in the
// poll and in the variables valid.
int zt548ser_device_query(vqxs_device_t *device, int32_t code, void *arg) {
    return flowdev_query(flowdev_zt548ser, device, code, arg);
}

int zt702ser_device_query(vqxs_device_t *device, int32_t code, void *arg) {
    return flowdev_query(flowdev_zt702ser, device, code, arg);
}

int zt704ser_device_query(vqxs_device_t *device, int32_t code, void *arg) {
    return flowdev_query(flowdev_zt704ser, device, code, arg);
}
