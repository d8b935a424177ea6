// The ZT434 analog module's device class.
#include "devices/zt434.h"

#include <algorithm>
#include <cstring>

#include "base/status.h"
#include "base/vqxs.h"
#include "common/cfg.h"
#include "common/sys/error.h"
#include "devices/device_class.h"
#include "devices/device_services.h"
#include "devices/device_status.h"
#include "devices/ztmod_class.h"
#include "modbus/modbus.h"
#include "records/zt432_record.h"
#include "ztmod/zt434.h"

namespace {

constexpr uint32_t zt434dev_poll_ms = 1000;
constexpr int zt434dev_max_values = ZTMOD_CLASS_VALUES_MAX;

using zt434dev_private_t = ztmod_class_private_t<zt434_data_t>;

int zt434dev_config(vqxs_device_t *device, vqxs_device_config_t *config) {
    device->data_version = 1; // until the module names its data format
    return ztmod_class_open(device, config);
}

void zt434dev_fill(zt434_data_t *d, const zt434_status_t &s) {
    d->password_set = s.status1 != 0 ? 1 : 0;
    std::memcpy(d->mac, s.block1, 4);
    std::memcpy(d->mac + 4, s.block2, 2);
    d->eth_mode = s.status2;
    d->ip_mode = s.status3;
    uint8_t *addresses[4] = {d->ip, d->mask, d->gateway, d->peer};
    for (int i = 0; i < 4; ++i) std::memcpy(addresses[i], s.blocks[i], 4);
    d->modbus_address = s.bytes[0];
    d->port1_mode = s.bytes[1];
    d->port1_option = s.bytes[2];
    d->port2_mode = s.bytes[3];
    d->port2_option = s.bytes[4];
    std::memset(d->name, 0, sizeof d->name);
    if (d->head.version >= 2) std::memcpy(d->name, s.name, strnlen(s.name, sizeof d->name - 1));
    d->uptime = s.counter;
    for (int i = 0; i < ZT434_INPUTS; ++i) d->temperature[i] = int16_t(s.values[i]);
    d->k480_input = s.k480;
}

int zt434dev_values(const zt434_data_t &d, ztmod_value_t *out) {
    int n = 0;
    // The inputs' texts, the same at every poll.
    static const char *const names[] = {"T1", "T2", "T3", "T4"};
    static const char *const descriptions[] = {"Temperatura 1", "Temperatura 2",
                                               "Temperatura 3", "Temperatura 4"};
    static_assert(sizeof names / sizeof names[0] == ZT434_INPUTS, "a name for every input");
    static const char info[] = "s9.1|°C|8888888.8|1|4|80000001|7fffffff|80000000|80000000|7";
    static_assert(sizeof info <= sizeof out[0].info, "the info fits");
    for (int i = 0; i < ZT434_INPUTS; ++i) {
        const int16_t t = d.temperature[i];
        ztmod_class_raw_value(t, t != VQXC_ZT434_NO_SENSOR && t != VQXC_ZT434_SHORT_CIRCUIT,
                              names[i], descriptions[i], &out[n]);
        std::memset(out[n].info, 0, sizeof out[n].info);
        std::memcpy(out[n].info, info, sizeof info);
        ++n;
    }
    if (d.k480_input.kind > K480_KIND_UNKNOWN)
        n += ztmod_class_k480_values(d.k480_input, "K480", "Czujnik K480", out + n,
                                     zt434dev_max_values - n);
    return n;
}

int zt434dev_poll(vqxs_device_t *device, vqxs_device_poll_t *poll, bool *read) {
    poll->interval_ms = device->poll_period != 0 ? device->poll_period : zt434dev_poll_ms;
    bool identified = false;
    zt434_data_t data = ztmod_class_data<zt434_data_t>(device, &identified);
    int rc = 0;
    if (!identified) {
        zt432_ident_t ident{};
        rc = vqxs_device_call_on<zt434_identify_request>(device, poll->request, &ident);
        if (rc == 0) {
            const uint8_t version = ztmod_class_record_version(ident, VQXC_ZT434_RECORD_VERSION);
            ztmod_class_head(ident, version, &data.head);
            vqxs_device_lock(device);
            device->data_version = version;
            device->serial = ident.word1;
            vqxs_device_unlock(device);
        }
    }
    zt434_status_t status{};
    if (rc == 0 && data.head.fw_state == VQXC_ZT432_STATE_OK)
        rc = vqxs_device_call_on<zt434_status_request>(device, poll->request, &status);
    if (rc != 0) return ztmod_class_poll_lost(device, rc);
    if (data.head.fw_state == VQXC_ZT432_STATE_OK) zt434dev_fill(&data, status);
    data.head.log_read_progress = 0xFFFF; // no logging memory
    ztmod_value_t values[zt434dev_max_values];
    const int count = zt434dev_values(data, values);
    return ztmod_class_poll_done(device, data, values, count, read);
}

// ---- device functions ----

int zt434dev_configure(vqxs_device_t *device, const zt434_config_write_t &in, uint8_t &out,
                       vqxs_device_request_t *request) {
    if (!ztmod_class_text_ends(in.current_password) || !ztmod_class_text_ends(in.new_password) ||
        !ztmod_class_text_ends(in.name))
        return ztmod_class_refuse(device, "configuration with an unterminated text");
    zt434_settings_t s{};
    std::memcpy(s.block4, in.mac, 4);
    std::memcpy(s.block2, in.mac + 4, 2);
    s.byte1 = in.eth_mode;
    s.byte2 = in.ip_mode;
    const uint8_t *addresses[4] = {in.ip, in.mask, in.gateway, in.peer};
    for (int i = 0; i < 4; ++i) s.words[i] = ztmod_class_address_word(addresses[i]);
    std::memcpy(s.text16, in.name, sizeof s.text16);
    const uint8_t ports[5] = {in.modbus_address, in.port1_mode, in.port1_option, in.port2_mode,
                              in.port2_option};
    std::memcpy(s.bytes, ports, 5);
    std::memcpy(s.text1, in.current_password, sizeof s.text1);
    std::memcpy(s.text2, in.new_password, sizeof s.text2);
    out = 0;
    int rc = vqxs_device_call_on<zt434_settings_request>(device, *request, &s, &out);
    std::memset(&s, 0, sizeof s); // the passwords go no further
    ztmod_class_forget(device);
    return rc;
}
int zt434dev_readings(vqxs_device_t *device, zt434_readings_t &out,
                      vqxs_device_request_t *request) {
    return vqxs_device_call_on<zt434_adc_request>(device, *request, &out.value);
}
int zt434dev_get_cal(vqxs_device_t *device, zt434_cal_t &out, vqxs_device_request_t *request) {
    return vqxs_device_call_on<zt434_get_cal_request>(device, *request, &out.entry);
}
int zt434dev_set_cal(vqxs_device_t *device, const zt434_cal_t &in, vqxs_device_request_t *request) {
    zt434_cal_t copy = in;
    return vqxs_device_call_on<zt434_set_cal_request>(device, *request, &copy.entry);
}
int zt434dev_cal_compute(vqxs_device_t *device, const zt434_cal_input_t &in,
                         zt434_calibration_t &out, vqxs_device_request_t *request) {
    uint16_t values[2] = {in.offset, in.cal_t};
    int16_t factors[2] = {};
    int rc = vqxs_device_call_on<zt434_convert_request>(device, *request, &values, &factors);
    out = {factors[0], factors[1]};
    return rc;
}

using zt434dev_config_rec = vqxs_record<zt434_config_write_t, vqxc_zt434_config_serialize>;
using zt434dev_reply_rec = vqxs_record<uint8_t, vqxc_zt432_reply_serialize>;
using zt434dev_readings_rec = vqxs_record<zt434_readings_t, vqxc_zt434_readings_serialize>;
using zt434dev_cal_rec = vqxs_record<zt434_cal_t, vqxc_zt434_cal_serialize>;
using zt434dev_input_rec = vqxs_record<zt434_cal_input_t, vqxc_zt434_cal_input_serialize>;
using zt434dev_entry_rec = vqxs_record<zt434_calibration_t, vqxc_zt434_cal_entry_serialize>;

const vqxs_device_command_entry_t zt434dev_functions[] = {
    ztmod_class_firmware_row<zt434_firmware_request>(VQXC_ZT434_FUNC_FIRMWARE),
    vqxs_device_function<zt434dev_config_rec, zt434dev_reply_rec, zt434dev_configure>(
        VQXC_ZT434_FUNC_CONFIG, VQXS_RIGHT_CONFIGURE, "Zapis ustawień"),
    vqxs_device_function<vqxs_no_record, zt434dev_readings_rec, zt434dev_readings>(
        VQXC_ZT434_FUNC_READINGS, VQXS_RIGHT_READ, "Odczyt ustawień", 1),
    vqxs_device_function<vqxs_no_record, zt434dev_cal_rec, zt434dev_get_cal>(
        VQXC_ZT434_FUNC_GET_CAL, VQXS_RIGHT_READ, "Odczyt danych kalibracyjnych", 1),
    vqxs_device_function<zt434dev_cal_rec, vqxs_no_record, zt434dev_set_cal>(
        VQXC_ZT434_FUNC_SET_CAL, VQXS_RIGHT_CONFIGURE, "Zapis danych kalibracyjnych"),
    vqxs_device_function<zt434dev_input_rec, zt434dev_entry_rec, zt434dev_cal_compute>(
        VQXC_ZT434_FUNC_CAL_COMPUTE, VQXS_RIGHT_READ, "Obliczanie danych kalibracyjnych", 1),
    {-1, 0, nullptr, nullptr, nullptr, nullptr, 0},
};

const vqxs_device_class_ops_t zt434_device_class =
    ztmod_class_row("ZT434", &dev_zt434_driver, sizeof(zt434dev_private_t),
                    VQXC_ZT434_RECORD_SIZE, vqxc_zt434_data_serialize, zt434dev_config,
                    zt434dev_poll, zt434dev_functions);

} // namespace

int zt434_device_query(vqxs_device_t *device, int32_t code, void *arg) {
    return vqxs_device_class_query(&zt434_device_class, device, code, arg);
}
