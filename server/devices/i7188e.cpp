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
#include "devices/device_class.h"
#include "records/instrument_records.h"
#include "serial_gateway/i7188e.h"

static_assert(sizeof(vqxs_i7188e_info_t) <= VQXS_INSTRUMENT_DATA_MAX, "the record fits");
static_assert(sizeof(vqxs_i7188e_net_t) <= VQXS_INSTRUMENT_DATA_MAX, "the record fits");
static_assert(sizeof(vqxs_i7188e_port_t) <= VQXS_INSTRUMENT_DATA_MAX, "the record fits");
// The client's records are the driver's.
static_assert(sizeof(vqxs_i7188e_info_t) == sizeof(i7188e_info_t) &&
                  sizeof(i7188e_info_t) == VQXS_I7188E_DATA_SIZE,
              "the identification is the driver's answer");
static_assert(sizeof(vqxs_i7188e_port_t) == sizeof(i7188e_port_settings_t),
              "a port's settings are the driver's record");

namespace {

// Command 4: the settings of the port the client names (its bare number, the driver's first
// record), answered with that number in front of them.
int i7188edev_read_port(vqxs_device_t *device, const uint32_t &port, i7188e_port_settings_t &out,
                        vqxs_device_request_t *request) {
    out.port = port;
    return vqxs_device_call_on<i7188e_read_port_request>(device, *request, &port, &out.settings);
}

// Command 8: the driver gives the MAC address, the record's start; the rest stays 0.
int i7188edev_ethernet(vqxs_device_t *device, vqxs_i7188e_net_t &out,
                       vqxs_device_request_t *request) {
    i7188e_mac_t mac{};
    const int rc = vqxs_device_call_on<i7188e_ethernet_request>(device, *request, &mac);
    if (rc == 0) std::memcpy(out.mac, mac.bytes, sizeof mac.bytes);
    return rc;
}

using i7188edev_port_number = vqxs_record<uint32_t, vqxs_i7188e_port_number_serialize>;
using i7188edev_port = vqxs_record<i7188e_port_settings_t, vqxs_i7188e_port_serialize>;
using i7188edev_net = vqxs_record<vqxs_i7188e_net_t, vqxs_i7188e_net_serialize>;

const vqxs_device_command_entry_t i7188edev_commands[] = {
    vqxs_device_driver_function<i7188e_info_request, nullptr, vqxs_i7188e_data_serialize>(
        VQXS_RIGHT_READ, "Odczyt informacji", 1),
    vqxs_device_function<i7188edev_port_number, i7188edev_port, i7188edev_read_port>(
        I7188E_REQ_READ_PORT, VQXS_RIGHT_READ, "Odczyt ustawień", 1),
    vqxs_device_driver_function<i7188e_write_port_request, vqxs_i7188e_port_serialize, nullptr>(
        VQXS_RIGHT_CONFIGURE, "Zapis ustawień", 0),
    vqxs_device_driver_function<i7188e_power_on_request, vqxs_i7188e_port_serialize, nullptr>(
        VQXS_RIGHT_CONFIGURE, "Zapis ustawień EEPROM", 0),
    vqxs_device_function<vqxs_no_record, i7188edev_net, i7188edev_ethernet>(
        I7188E_REQ_ETHERNET, VQXS_RIGHT_CONFIGURE, "Zapis ustawień sieci", 0),
    {-1, 0, nullptr, nullptr, nullptr, nullptr, 0},
};

// The module's test (which lets its ports open), then its identification.
int i7188edev_read(vqxs_device_t *device, const vqxs_device_request_t *base,
                   const vqxs_instrument_state_t *, uint8_t *answer) {
    int rc = vqxs_device_call_on<i7188e_test_request>(device, *base);
    if (rc != 0) return rc;
    return vqxs_device_call_on<i7188e_info_request>(device, *base,
                                                    reinterpret_cast<i7188e_info_t *>(answer));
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
