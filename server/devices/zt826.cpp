// The ZT826 gas analyser's device class.
#include "devices/zt826.h"

#include <cstring>

#include "base/status.h"
#include "base/vqxs.h"
#include "common/byteorder.h"
#include "devices/device_class.h"
#include "devices/device_services.h"
#include "devices/ztmod_class.h"
#include "k480/k480_describe.h"
#include "modbus/modbus.h"
#include "records/zt432_record.h"
#include "records/zt826_record.h"
#include "ztmod/zt826.h"

namespace {

constexpr uint32_t zt826dev_poll_ms = 1000;
constexpr int16_t zt826dev_no_sensor = -32768;
constexpr int16_t zt826dev_short_circuit = 32767;

// The private record: the skeleton's state; the record is the device's own.
using zt826dev_private_t = ztmod_class_state_t;

int zt826dev_config(vqxs_device_t *device, vqxs_device_config_t *config) {
    device->data_version = VQXC_ZT826_RECORD_VERSION;
    return ztmod_class_open(device, config);
}

ztmod_firmware_version_t zt826dev_version(const module_version_t &v) {
    return {v.major, v.minor, v.patch, v.beta, v.day, v.month, v.year};
}

// The identification part of the record.
void zt826dev_identity(zt826_data_t *d, const module_identity_t &id) {
    d->word0 = id.word0;
    d->serial = id.serial;
    std::memcpy(d->mac, id.mac, sizeof d->mac);
    d->word3 = id.word3;
    d->production = id.production;
    d->bootloader = zt826dev_version(id.bootloader);
    d->firmware = zt826dev_version(id.firmware);
    d->program_a = id.program_a, d->program_b = id.program_b;
    d->target = id.target, d->state = id.state;
}

// The rest of the record: status and channels.
void zt826dev_fill(zt826_data_t *d, const zt826_status_t &s, const zt826_channels_t &c) {
    d->status_target = s.target;
    d->password_set = s.byte2;
    std::memcpy(d->description, s.description, sizeof d->description);
    for (int i = 0; i < VQXC_ZT826_INPUTS; ++i) std::memcpy(d->names[i], s.names[i], 16);
    std::memcpy(d->description_raw, s.raw158, 4);
    d->description_byte = s.byte162;
    d->eth_mode = s.byte11;
    std::memcpy(d->ipv4, s.raw, sizeof d->ipv4);
    std::memcpy(d->ipv6, s.block48, sizeof d->ipv6);
    d->prefix = s.byte72;
    std::memcpy(d->words, s.values4, sizeof d->words);
    std::memcpy(d->signed_words, s.values2, sizeof d->signed_words);
    std::memcpy(d->counters, s.values6, sizeof d->counters);
    d->half = s.word;
    for (int i = 0; i < VQXC_ZT826_INPUTS; ++i) {
        const zt826_channel_t &ch = c.channel[i];
        zt826_input_t &in = d->inputs[i];
        in = {};
        if (ch.type < 1 || ch.type > 5) continue;
        in.kind = uint8_t(ch.type);
        if (ch.type == 5) {
            in.k480 = ch.k480;
        } else {
            in.level.value = int16_t(ch.value);
            in.level.o2_hundredths = ch.type == 2 ? ch.flag : 0;
        }
    }
}

// The inputs as values.
void zt826dev_values(const zt826_data_t &d, ztmod_class_values_t &values) {
    for (int i = 0; i < VQXC_ZT826_INPUTS; ++i) {
        const zt826_input_t &in = d.inputs[i];
        if (in.kind == 0) continue;
        if (in.kind == 5) {
            values.k480(i + 1, in.k480);
            continue;
        }
        const int16_t v = in.level.value;
        const bool valid = v != zt826dev_no_sensor && (in.kind != 3 || v != zt826dev_short_circuit);
        switch (in.kind) {
        case 1: values.scaled(i + 1, v, valid, 0, K480_U_PPM, K480_Q_CO2); break;
        case 2:
            values.scaled(i + 1, v, valid, in.level.o2_hundredths != 0 ? 2 : 1, K480_U_PERCENT,
                          K480_Q_O2);
            break;
        case 3: values.scaled(i + 1, v, valid, 1, K480_U_CELSIUS, K480_Q_TEMPERATURE); break;
        default: values.scaled(i + 1, v, valid, 3, K480_U_V, K480_Q_VOLTAGE); break;
        }
    }
}

int zt826dev_poll(vqxs_device_t *device, vqxs_device_poll_t *poll, bool *read) {
    poll->interval_ms = device->poll_period != 0 ? device->poll_period : zt826dev_poll_ms;
    // The identification is asked at open and after a failure; between them the record keeps
    // the last one.
    const ztmod_class_poll_start_t start = ztmod_class_poll_start(device);
    module_identity_t id{};
    int rc = 0;
    if (!start.identified)
        rc = vqxs_device_call_on<zt826_identity_request>(device, poll->request, &id);
    zt826_status_t status{};
    zt826_channels_t channels{};
    if (rc == 0) rc = vqxs_device_call_on<zt826_status_request>(device, poll->request, &status);
    // A module without a running program reports its description alone: no channels.
    if (rc == 0 && status.target != 0)
        rc = vqxs_device_call_on<zt826_channels_request>(device, poll->request, &channels);
    if (rc != 0) return ztmod_class_poll_lost(device, rc);
    const uint8_t clock_sync = ztmod_class_poll_clock_sync(device, start) ? 1 : 0;
    return ztmod_class_poll_in_place<zt826_data_t>(
        device, start, read, [&](zt826_data_t &d, ztmod_class_values_t &values) {
            if (!start.identified) zt826dev_identity(&d, id);
            zt826dev_fill(&d, status, channels);
            d.clock_sync = clock_sync;
            d.log_auto = 0;
            d.log_read_progress = 0xFFFF;
            device->serial = int32_t(d.serial);
            zt826dev_values(d, values);
        });
}

// ---- settings ----

void zt826dev_to_record(const zt826_config_t &c, zt826_settings_t *r) {
    std::memset(r, 0, sizeof *r);
    r->target = c.target;
    r->b0 = c.b0, r->b1 = c.b1;
    vqx::put_le32(r->u2, c.u2);
    vqx::put_le16(r->u6, c.u6);
    std::memcpy(r->name, c.f8, sizeof r->name);
    std::memcpy(r->enable, c.f40, 4);
    r->enable[4] = c.b44;
    std::memcpy(r->input_name, c.texts, sizeof r->input_name);
    r->eth_mode = c.b125, r->ip_mode = c.b126;
    std::memcpy(r->address, c.f127, sizeof r->address);
    r->b143 = c.b143;
    std::memcpy(r->f144, c.f144, sizeof r->f144);
    r->b176 = c.b176;
    std::memcpy(r->f177, c.f177, sizeof r->f177);
    std::memcpy(r->f250, c.f250, sizeof r->f250);
    std::memcpy(r->f330, c.f330, sizeof r->f330);
    std::memcpy(r->f410, c.f410, sizeof r->f410);
    std::memcpy(r->f498, c.f498, sizeof r->f498);
    std::memcpy(r->b626, c.b626, sizeof r->b626);
    vqx::put_le16(r->u629, c.u629);
    std::memcpy(r->b631, c.b631, sizeof r->b631);
    vqx::put_le16(r->u633, c.u633);
    r->sensor_type = c.b763;
}

void zt826dev_from_record(const zt826_settings_t &r, zt826_config_t *c) {
    *c = {};
    c->target = r.target;
    c->b0 = r.b0, c->b1 = r.b1;
    c->u2 = vqx::get_le32(r.u2);
    c->u6 = vqx::get_le16(r.u6);
    std::memcpy(c->f8, r.name, sizeof c->f8);
    std::memcpy(c->f40, r.enable, 4);
    c->b44 = r.enable[4];
    std::memcpy(c->texts, r.input_name, sizeof c->texts);
    c->b125 = r.eth_mode, c->b126 = r.ip_mode;
    std::memcpy(c->f127, r.address, sizeof c->f127);
    c->b143 = r.b143;
    std::memcpy(c->f144, r.f144, sizeof c->f144);
    c->b176 = r.b176;
    std::memcpy(c->f177, r.f177, sizeof c->f177);
    std::memcpy(c->f250, r.f250, sizeof c->f250);
    std::memcpy(c->f330, r.f330, sizeof c->f330);
    std::memcpy(c->f410, r.f410, sizeof c->f410);
    std::memcpy(c->f498, r.f498, sizeof c->f498);
    std::memcpy(c->b626, r.b626, sizeof c->b626);
    c->u629 = vqx::get_le16(r.u629);
    std::memcpy(c->b631, r.b631, sizeof c->b631);
    c->u633 = vqx::get_le16(r.u633);
    c->b763 = r.sensor_type;
}

// The settings read naming the area with the client's password; the driver's record in *c.
int zt826dev_read(vqxs_device_t *device, const char (&password)[32], zt826_config_t *c,
                  vqxs_device_request_t *request) {
    zt826_config_read_t area{};
    std::memcpy(area.area, password, sizeof area.area);
    const int rc = vqxs_device_call_on<zt826_read_settings_request>(device, *request, &area, c);
    std::memset(&area, 0, sizeof area); // the password goes no further
    return rc;
}

int zt826dev_get_settings(vqxs_device_t *device, const zt826_settings_t &in,
                          zt826_settings_t &out, vqxs_device_request_t *request) {
    if (!ztmod_class_text_ends(in.password))
        return ztmod_class_refuse(device, "settings read with an unterminated password");
    zt826_config_t c{};
    const int rc = zt826dev_read(device, in.password, &c, request);
    if (rc == 0) zt826dev_to_record(c, &out); // no password in the answer
    return rc;
}

int zt826dev_set_settings(vqxs_device_t *device, const zt826_settings_t &in, uint8_t &out,
                          vqxs_device_request_t *request) {
    bool texts = ztmod_class_text_ends(in.password) && ztmod_class_text_ends(in.new_password) &&
                 ztmod_class_text_ends(in.name);
    for (const auto &n : in.input_name) texts = texts && ztmod_class_text_ends(n);
    if (!texts) return ztmod_class_refuse(device, "settings with an unterminated text");
    // The settings block carries no password of its own: a new password could not be written,
    // and a write that took it would report a change that never happened.
    if (std::strcmp(in.new_password, in.password) != 0)
        return ztmod_class_refuse(device, "settings asking a password change");
    for (int i = 0; i < VQXC_ZT826_INPUTS; ++i)
        if (in.enable[i] != 0 && in.enable[i] != i + 1)
            return ztmod_class_refuse(device, "settings with an input enable byte out of range");
    out = 0;
    zt826_config_t c{};
    // The read names the module's area with the password the write presents.
    int rc = zt826dev_read(device, in.password, &c, request);
    if (rc == VQXS_E_ACCESS_DENIED) return 0; // password refused: nothing written
    if (rc != 0) return rc;
    zt826dev_from_record(in, &c);
    rc = vqxs_device_call_on<zt826_write_settings_request>(device, *request, &c, &out);
    if (rc == 0 && out != 0) ztmod_class_forget(device);
    return rc;
}

using zt826dev_settings_rec = vqxs_record<zt826_settings_t, vqxc_zt826_settings_serialize>;
using zt826dev_reply_rec = vqxs_record<uint8_t, vqxc_zt432_reply_serialize>;

const vqxs_device_command_entry_t zt826dev_functions[] = {
    ztmod_class_firmware_row<zt826_firmware_request>(VQXC_ZT826_FUNC_FIRMWARE),
    vqxs_device_function<zt826dev_settings_rec, zt826dev_settings_rec, zt826dev_get_settings>(
        VQXC_ZT826_FUNC_READ_SETTINGS, VQXS_RIGHT_READ, "Odczyt ustawień", 1),
    vqxs_device_function<zt826dev_settings_rec, zt826dev_reply_rec, zt826dev_set_settings>(
        VQXC_ZT826_FUNC_WRITE_SETTINGS, VQXS_RIGHT_CONFIGURE, "Zapis ustawień"),
    {-1, 0, nullptr, nullptr, nullptr, nullptr, 0},
};

const vqxs_device_class_ops_t zt826_device_class =
    ztmod_class_row("ZT826", &dev_zt826_driver, sizeof(zt826dev_private_t),
                    VQXC_ZT826_RECORD_SIZE, vqxc_zt826_data_serialize, zt826dev_config,
                    zt826dev_poll, zt826dev_functions);

} // namespace

int zt826_device_query(vqxs_device_t *device, int32_t code, void *arg) {
    return vqxs_device_class_query(&zt826_device_class, device, code, arg);
}
