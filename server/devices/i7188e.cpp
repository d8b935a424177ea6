// I7188E: the serial-to-Ethernet module read through its configuration protocol. Each poll tests
// the module (its ports may be opened by the devices behind it only after a passed test) and
// reads its identification, the 89-byte current data. No keys, no variables.
//
// Commands map onto the driver's requests of the same code, with the client's input as the
// request's first parameter and the answer record as its second. Reading the identification (2)
// and a port's settings (4) needs the read right; writing a port's settings (5), its power-on
// settings (6) and reading the network settings (8, with the user event the module's
// configuration commands write) need the configure right, so that no caller without rights
// rewrites the module.
#include "devices/instrument_class.h"

#include <cstring>

#include "base/vqxs.h"
#include "records/instrument_records.h"
#include "serial_gateway/i7188e.h"

static_assert(sizeof(vqxs_i7188e_info_t) <= VQXS_INSTRUMENT_DATA_MAX, "the record fits");
static_assert(sizeof(vqxs_i7188e_net_t) <= VQXS_INSTRUMENT_DATA_MAX, "the record fits");
static_assert(sizeof(vqxs_i7188e_port_t) <= VQXS_INSTRUMENT_DATA_MAX, "the record fits");

namespace {

// Command 4: the settings of the port the client names (its bare number, the driver's first
// parameter), answered with that number in front of them.
int i7188edev_read_port(vqxs_device_t *device, vqxs_device_request_t *request) {
    const auto *port = static_cast<const uint32_t *>(request->param1);
    auto *out = static_cast<i7188e_port_settings_t *>(request->param2);
    out->port = *port;
    vqxs_device_request_t call = *request;
    call.param2 = &out->settings;
    return vqxs_device_call(device, &call);
}

// Code, rights, input, output, execute (NULL: the driver request of the same code), event
// text, no user event.
const vqxs_device_command_entry_t i7188edev_commands[] = {
    {I7188E_REQ_INFO, VQXS_RIGHT_READ, nullptr, vqxs_i7188e_data_serialize, nullptr,
     "Odczyt informacji", 1},
    {I7188E_REQ_READ_PORT, VQXS_RIGHT_READ, vqxs_i7188e_port_number_serialize,
     vqxs_i7188e_port_serialize, i7188edev_read_port, "Odczyt ustawień", 1},
    {I7188E_REQ_WRITE_PORT, VQXS_RIGHT_CONFIGURE, vqxs_i7188e_port_serialize, nullptr, nullptr,
     "Zapis ustawień", 0},
    {I7188E_REQ_WRITE_POWER_ON, VQXS_RIGHT_CONFIGURE, vqxs_i7188e_port_serialize, nullptr,
     nullptr, "Zapis ustawień EEPROM", 0},
    // The driver fills the MAC address at the record's start; the rest stays 0.
    {I7188E_REQ_ETHERNET, VQXS_RIGHT_CONFIGURE, nullptr, vqxs_i7188e_net_serialize, nullptr,
     "Zapis ustawień sieci", 0},
    {-1, 0, nullptr, nullptr, nullptr, nullptr, 0},
};

// The module's test (which lets its ports open), then its identification.
int i7188edev_read(vqxs_device_t *device, const vqxs_device_request_t *base,
                   const vqxs_instrument_state_t *, uint8_t *answer) {
    vqxs_device_request_t request = *base;
    request.code = I7188E_REQ_TEST;
    int rc = vqxs_device_call(device, &request);
    if (rc != 0) return rc;
    request = *base;
    request.code = I7188E_REQ_INFO;
    request.param2 = answer;
    return vqxs_device_call(device, &request);
}

} // namespace

const vqxs_instrument_class_t i7188e_instrument_class = {
    "I7188E",
    &dev_i7188e_driver,
    VQXS_I7188E_DATA_SIZE,
    VQXS_I7188E_DATA_SIZE,
    vqxs_i7188e_data_serialize,
    VQXS_INSTRUMENT_RECORD_VERSION,
    I7188E_REQ_INFO,
    // The configuration query has no keys; answering it gives the polls the device's period.
    VQXS_INSTRUMENT_Q(VQXS_QUERY_DESCRIPTOR) | VQXS_INSTRUMENT_Q(VQXS_QUERY_CONFIG) |
        VQXS_INSTRUMENT_Q(VQXS_QUERY_COMMAND) | VQXS_INSTRUMENT_Q(VQXS_QUERY_POLL),
    0,
    nullptr,
    0,
    i7188edev_commands,
    nullptr,
    nullptr,
    0,
    0,
    nullptr,
    i7188edev_read,
    0,
    0,
};

int i7188e_device_query(vqxs_device_t *device, int32_t code, void *arg) {
    return vqxs_instrument_query(&i7188e_instrument_class, device, code, arg);
}
