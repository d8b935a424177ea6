// The ZT667 and ZT827 transmitters' device classes.
#include "devices/zt667.h"

#include <type_traits>

#include "base/vqxs.h"
#include "common/cfg.h"
#include "devices/device_class.h"
#include "devices/device_services.h"
#include "devices/ztmod_class.h"
#include "k480/k480_describe.h"
#include "modbus_instruments/register_block.h"
#include "records/zt667_record.h"

namespace {

constexpr uint32_t zt667dev_poll_ms = 1000;

// The configured unit as the record's bus address, then the module opened with it.
template <class Data> int zt667dev_config(vqxs_device_t *device, vqxs_device_config_t *config) {
    device->data_version = VQXC_ZT667_RECORD_VERSION; // the ZT827's is the same
    const int unit = cfg_get_int_at(config->tree, config->section, "modbus_address", 1);
    vqxs_device_lock(device);
    static_cast<ztmod_class_private_t<Data> *>(device->private_data)->data.address =
        uint8_t(unit);
    vqxs_device_unlock(device);
    return ztmod_class_open(device, config);
}

// One status request: the identity and the status into `answer`, the poll's interval set.
template <class Answer>
int zt667dev_read(vqxs_device_t *device, vqxs_device_poll_t *poll, Answer *answer) {
    poll->interval_ms = device->poll_period != 0 ? device->poll_period : zt667dev_poll_ms;
    *answer = {};
    using K = std::conditional_t<std::is_same_v<Answer, zt667_answer_t>, zt667_get_status_request,
                                 zt827_get_status_request>;
    return vqxs_device_call_on<K>(device, poll->request, answer);
}

template <class Data> void zt667dev_identity(Data *d, const register_identity_t &id) {
    d->newer_protocol = id.newer != 0 ? 1 : 0;
    d->id_word = id.protocol;
    d->serial = id.word;
    d->version = id.firmware;
}

// A poll of either transmitter: the status request, the record from the configured address,
// the identity and (unless the module speaks a newer protocol) the status, then its values.
template <class Data, class Answer, void (*Fill)(Data *, const Answer &),
          int (*Values)(const Data &, ztmod_value_t *)>
int zt667dev_poll(vqxs_device_t *device, vqxs_device_poll_t *poll, bool *read) {
    Answer answer;
    const int rc = zt667dev_read(device, poll, &answer);
    if (rc != 0) return ztmod_class_poll_lost(device, rc);
    Data d{};
    d.address = ztmod_class_data<Data>(device).address;
    zt667dev_identity(&d, answer.identity);
    if (d.newer_protocol == 0) Fill(&d, answer);
    vqxs_device_lock(device);
    device->serial = d.serial;
    vqxs_device_unlock(device);
    ztmod_value_t values[ZTMOD_CLASS_VALUES_MAX];
    const int count = Values(d, values);
    return ztmod_class_poll_done(device, d, values, count, read);
}

// ---- ZT667 ----

int zt667dev_values(const zt667_data_t &d, ztmod_value_t *out) {
    if (d.newer_protocol != 0) return 0;
    int n = 0;
    const bool t_ok = d.t_error == 0 && d.sensor_error == 0;
    ztmod_class_scaled_value(d.t, t_ok, d.hi_res != 0 ? 2 : 1, K480_U_CELSIUS,
                             K480_Q_TEMPERATURE, "T", "Temperatura", &out[n++]);
    if (d.humidity_present == 0) return n;
    const bool rh_ok = d.rh_error == 0 && d.sensor_error == 0;
    const bool derived_ok = t_ok && rh_ok;
    ztmod_class_scaled_value(d.rh, rh_ok, 1, K480_U_PERCENT, K480_Q_HUMIDITY, "RH",
                             "Wilgotność", &out[n++]);
    ztmod_class_scaled_value(d.dew_point, derived_ok, 1, K480_U_CELSIUS, K480_Q_TEMPERATURE,
                             "DP", "Temperatura punktu rosy", &out[n++]);
    ztmod_class_scaled_value(d.mixing_ratio, derived_ok, 2, K480_U_NONE, 0, "MR",
                             "Masa wilgoci", &out[n++]);
    ztmod_class_scaled_value(d.enthalpy, derived_ok, 1, K480_U_NONE, 0, "H", "Entalpia",
                             &out[n++]);
    return n;
}

void zt667dev_fill(zt667_data_t *d, const zt667_answer_t &a) {
    const zt667_status_t &s = a.status;
    d->humidity_present = s.flags[0];
    d->e_variant = s.flags[1];
    d->hi_res = s.flags[2];
    d->t_error = s.flags[3];
    d->rh_error = s.flags[4];
    d->sensor_error = s.flags[5];
    d->t = s.temperature;
    d->rh = s.humidity;
    d->dew_point = s.dew_point;
    d->mixing_ratio = s.mixing_ratio;
    d->enthalpy = s.enthalpy;
    d->year = s.year;
    d->month = s.month;
    d->day = s.day;
}

const vqxs_device_command_entry_t zt667dev_functions[] = {
    {-1, 0, nullptr, nullptr, nullptr, nullptr, 0},
};

const vqxs_device_class_ops_t zt667_device_class = ztmod_class_row(
    "ZT667", &dev_zt667_driver, sizeof(ztmod_class_private_t<zt667_data_t>),
    VQXC_ZT667_RECORD_SIZE, vqxc_zt667_data_serialize, zt667dev_config<zt667_data_t>,
    zt667dev_poll<zt667_data_t, zt667_answer_t, zt667dev_fill, zt667dev_values>,
    zt667dev_functions);

// ---- ZT827 ----

// Decimals of the CO2 value by the measuring range.
uint8_t zt827dev_decimals(uint16_t range) {
    if (range == 1) return 4;
    if (range == 10) return 3;
    return 2;
}

int zt827dev_values(const zt827_data_t &d, ztmod_value_t *out) {
    if (d.newer_protocol != 0) return 0;
    int n = 0;
    ztmod_class_scaled_value(d.words[0], d.co2_error == 0, zt827dev_decimals(d.words[1]),
                             K480_U_PERCENT, K480_Q_CO2, "CO2", "Stężenie CO2", &out[n++]);
    ztmod_class_raw_value(d.relay1, true, "K1", "Przekaźnik 1", &out[n++]);
    ztmod_class_raw_value(d.relay2, true, "K2", "Przekaźnik 2", &out[n++]);
    return n;
}

void zt827dev_fill(zt827_data_t *d, const zt827_answer_t &a) {
    const zt827_status_t &s = a.status;
    d->co2_error = s.flags[0];
    d->flash0_error = s.flags[1];
    d->flash1_error = s.flags[2];
    d->relay1 = s.flags[3];
    d->relay2 = s.flags[4];
    for (int i = 0; i < 8; ++i) d->words[i] = s.words[i];
    d->words[8] = s.word16;
}

int zt827dev_get_flash(vqxs_device_t *device, zt827_flash_record_t &out,
                       vqxs_device_request_t *request) {
    zt827_flash1_t flash{};
    const int rc = vqxs_device_call_on<zt827_get_flash1_request>(device, *request, &flash);
    for (int i = 0; rc == 0 && i < VQXC_ZT827_FLASH_WORDS; ++i) out.words[i] = flash.words[i];
    return rc;
}
int zt827dev_set_flash(vqxs_device_t *device, const zt827_flash_record_t &in,
                       vqxs_device_request_t *request) {
    zt827_flash1_t flash{};
    for (int i = 0; i < VQXC_ZT827_FLASH_WORDS; ++i) flash.words[i] = in.words[i];
    return vqxs_device_call_on<zt827_set_flash1_request>(device, *request, &flash);
}
int zt827dev_calibrate(vqxs_device_t *device, const uint16_t &in,
                       vqxs_device_request_t *request) {
    uint16_t value = in;
    return vqxs_device_call_on<zt827_command_request>(device, *request, &value);
}

using zt827dev_flash_rec = vqxs_record<zt827_flash_record_t, vqxc_zt827_flash_serialize>;
using zt827dev_cal_rec = vqxs_record<uint16_t, vqxc_zt827_calibration_serialize>;

const vqxs_device_command_entry_t zt827dev_functions[] = {
    vqxs_device_function<vqxs_no_record, zt827dev_flash_rec, zt827dev_get_flash>(
        VQXC_ZT827_FUNC_GET_FLASH, VQXS_RIGHT_READ, "Odczyt pamięci FLASH", 1),
    vqxs_device_function<zt827dev_flash_rec, vqxs_no_record, zt827dev_set_flash>(
        VQXC_ZT827_FUNC_SET_FLASH, VQXS_RIGHT_CONFIGURE, "Zapis pamięci FLASH"),
    vqxs_device_function<zt827dev_cal_rec, vqxs_no_record, zt827dev_calibrate>(
        VQXC_ZT827_FUNC_CALIBRATE, VQXS_RIGHT_CONFIGURE, "Zapis danych kalibracyjnych"),
    {-1, 0, nullptr, nullptr, nullptr, nullptr, 0},
};

const vqxs_device_class_ops_t zt827_device_class = ztmod_class_row(
    "ZT827", &dev_zt827_driver, sizeof(ztmod_class_private_t<zt827_data_t>),
    VQXC_ZT827_RECORD_SIZE, vqxc_zt827_data_serialize, zt667dev_config<zt827_data_t>,
    zt667dev_poll<zt827_data_t, zt827_answer_t, zt827dev_fill, zt827dev_values>,
    zt827dev_functions);

} // namespace

int zt667_device_query(vqxs_device_t *device, int32_t code, void *arg) {
    return vqxs_device_class_query(&zt667_device_class, device, code, arg);
}

int zt827_device_query(vqxs_device_t *device, int32_t code, void *arg) {
    return vqxs_device_class_query(&zt827_device_class, device, code, arg);
}
