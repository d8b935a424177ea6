// The ZT672 controller's device class.
#include "devices/zt672.h"

#include <cstring>
#include <string>

#include "base/config.h"
#include "base/vqxs.h"
#include "common/cfg.h"
#include "devices/device_class.h"
#include "devices/device_services.h"
#include "devices/ztmod_class.h"
#include "k480/k480_describe.h"
#include "modbus_instruments/zt672.h"
#include "records/zt672_record.h"

namespace {

constexpr uint32_t zt672dev_poll_ms = 1000;

using zt672dev_private_t = ztmod_class_private_t<zt672_data_t>;

int zt672dev_config(vqxs_device_t *device, vqxs_device_config_t *config) {
    device->data_version = VQXC_ZT672_RECORD_VERSION;
    const int unit = cfg_get_int_at(config->tree, config->section, "modbus_address", 1);
    const char *password = cfg_get_value_at(config->tree, config->section, "password");
    std::string keys;
    if (device->config != nullptr) {
        const vqxs_config_settings_t *s = vqxs_config_lock_paths(device->config);
        if (s != nullptr && s->dir_keys != nullptr) keys = s->dir_keys;
        vqxs_config_unlock_paths(device->config);
    }
    const zt672_open_t open{uint32_t(unit), password, keys.c_str()};
    return vqxs_device_open(device, &open);
}

// The driver's settings as the client's record, and back.
void zt672dev_to_record(const zt672_config_t &c, zt672_config_record_t *r) {
    *r = {};
    r->address_mode = c.value1;
    std::memcpy(r->ip, c.text1, 16); // ip, mask, gateway, name server
    r->dns_mode = c.value2;
    r->link_auto = c.flags[0];
    r->link_10 = c.flags[1];
    r->link_100 = c.flags[2];
    r->full_duplex = c.flags[3];
    std::memcpy(r->client, c.bytes111_112, 4);
    r->access_limit = c.value3;
    r->finder_registration = c.low114;
    r->ntp_mode = c.low115;
    std::memcpy(r->ntp_server, c.text2, sizeof r->ntp_server - 1);
    r->change_password = c.access_block;
    r->password_required = c.low132;
    std::memcpy(r->password, c.access, sizeof c.access);
    std::memcpy(r->name, c.text3, sizeof r->name - 1);
    std::memcpy(&r->rh_alarm, c.low200_203, 4);
}

void zt672dev_from_record(const zt672_config_record_t &r, zt672_set_config_t *c) {
    *c = {};
    c->value1 = r.address_mode;
    std::memcpy(c->text1, r.ip, 16);
    c->value2 = r.dns_mode;
    c->flags[0] = r.link_auto;
    c->flags[1] = r.link_10;
    c->flags[2] = r.link_100;
    c->flags[3] = r.full_duplex;
    std::memcpy(c->bytes111_112, r.client, 4);
    c->value3 = r.access_limit;
    c->low114 = r.finder_registration;
    c->low115 = r.ntp_mode;
    std::memcpy(c->text2, r.ntp_server, sizeof c->text2);
    c->access_block = r.change_password;
    c->low132 = r.password_required;
    std::memcpy(c->access, r.password, sizeof c->access);
    std::memcpy(c->text3, r.name, sizeof c->text3);
    std::memcpy(c->low200_203, &r.rh_alarm, 4);
}

void zt672dev_fill(zt672_data_t *d, const zt672_answer_t &a) {
    *d = {};
    const zt672_identity_t &id = a.identity;
    const zt672_status_t &s = a.status;
    d->id_word = id.reg1;
    d->firmware = id.reg2;
    d->word4 = id.reg3;
    d->protocol = id.protocol;
    d->serial = id.reg10;
    std::memcpy(d->mac, id.bytes11_13, sizeof d->mac);
    d->model = id.reg14;
    d->t = int32_t(s.value400);
    d->rh = int32_t(s.value402);
    d->t_present = s.bits404[0];
    d->rh_present = s.bits404[1];
    d->t_error = s.inverted405[0];
    d->rh_error = s.inverted405[1];
    d->heater_hours = s.value406;
    d->dehumidifier_hours = s.value408;
    d->counter40 = s.value410;
    d->word44 = s.reg412;
    d->sensor_serial = s.reg413;
    std::memcpy(d->sensor_type, s.bytes414_418, sizeof s.bytes414_418);
    d->normal_on = s.bits419[0];
    d->dehumidifier_on = s.bits419[1];
    d->heater_on = s.bits419[2];
    d->current_time = int32_t(s.clock);
    d->log_index = s.log_index;
    zt672dev_to_record(s.config, &d->config);
    // The published record carries the password-required flag only.
    d->config.change_password = 0;
    std::memset(d->config.password, 0, sizeof d->config.password);
    for (int i = 0; i < VQXC_ZT672_HISTORY; ++i) {
        d->t_history[i] = int16_t(s.log.second[i]);
        d->rh_history[i] = int16_t(s.log.first[i]);
    }
}

int zt672dev_poll(vqxs_device_t *device, vqxs_device_poll_t *poll, bool *read) {
    poll->interval_ms = device->poll_period != 0 ? device->poll_period : zt672dev_poll_ms;
    zt672_answer_t answer{};
    const int rc = vqxs_device_call_on<zt672_status_request>(device, poll->request, &answer);
    std::memset(&answer.status.config.access, 0, sizeof answer.status.config.access);
    if (rc != 0) return ztmod_class_poll_lost(device, rc);
    zt672_data_t d;
    zt672dev_fill(&d, answer);
    vqxs_device_lock(device);
    device->serial = d.serial;
    vqxs_device_unlock(device);
    ztmod_value_t values[2];
    ztmod_class_scaled_value(d.t, d.t != int32_t(VQXC_ZT672_MISSING) && d.t_present != 0 &&
                                      d.t_error == 0,
                             1, K480_U_CELSIUS, K480_Q_TEMPERATURE, "T", "Temperatura",
                             &values[0]);
    ztmod_class_scaled_value(d.rh, d.rh != int32_t(VQXC_ZT672_MISSING) && d.rh_present != 0 &&
                                       d.rh_error == 0,
                             1, K480_U_PERCENT, K480_Q_HUMIDITY, "RH", "Wilgotność", &values[1]);
    return ztmod_class_poll_done(device, d, values, 2, read);
}

int zt672dev_get_config(vqxs_device_t *device, zt672_config_record_t &out,
                        vqxs_device_request_t *request) {
    zt672_config_t c{};
    const int rc = vqxs_device_call_on<zt672_config_read_request>(device, *request, &c);
    if (rc == 0) zt672dev_to_record(c, &out);
    std::memset(&c, 0, sizeof c);
    return rc;
}

bool zt672dev_flag(uint8_t v) { return v == 0 || v == 1; }

int zt672dev_set_config(vqxs_device_t *device, const zt672_config_record_t &in,
                        vqxs_device_request_t *request) {
    if (!ztmod_class_text_ends(in.ntp_server) || !ztmod_class_text_ends(in.password) ||
        !ztmod_class_text_ends(in.name))
        return ztmod_class_refuse(device, "configuration with an unterminated text");
    if (!zt672dev_flag(in.change_password) || !zt672dev_flag(in.password_required) ||
        !zt672dev_flag(in.link_auto) || !zt672dev_flag(in.link_10) ||
        !zt672dev_flag(in.link_100) || !zt672dev_flag(in.full_duplex))
        return ztmod_class_refuse(device, "configuration with a flag other than 0 and 1");
    zt672_set_config_t c;
    zt672dev_from_record(in, &c);
    const int rc = vqxs_device_call_on<zt672_config_write_request>(device, *request, &c);
    std::memset(&c, 0, sizeof c); // the password goes no further
    return rc;
}

using zt672dev_config_rec = vqxs_record<zt672_config_record_t, vqxc_zt672_config_serialize>;

const vqxs_device_command_entry_t zt672dev_functions[] = {
    vqxs_device_function<zt672dev_config_rec, vqxs_no_record, zt672dev_set_config>(
        VQXC_ZT672_FUNC_SET_CONFIG, VQXS_RIGHT_CONFIGURE, "Zapis ustawień"),
    vqxs_device_function<vqxs_no_record, zt672dev_config_rec, zt672dev_get_config>(
        VQXC_ZT672_FUNC_GET_CONFIG, VQXS_RIGHT_READ, "Odczyt ustawień", 1),
    {-1, 0, nullptr, nullptr, nullptr, nullptr, 0},
};

const vqxs_device_class_ops_t zt672_device_class =
    ztmod_class_row("ZT672", &dev_zt672_driver, sizeof(zt672dev_private_t),
                    VQXC_ZT672_RECORD_SIZE, vqxc_zt672_data_serialize, zt672dev_config,
                    zt672dev_poll, zt672dev_functions);

} // namespace

int zt672_device_query(vqxs_device_t *device, int32_t code, void *arg) {
    return vqxs_device_class_query(&zt672_device_class, device, code, arg);
}
