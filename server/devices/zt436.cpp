// The ZT436 module's device class.
#include "devices/zt436.h"

#include <algorithm>
#include <cstring>

#include "base/status.h"
#include "base/vqxs.h"
#include "common/cfg.h"
#include "devices/device_class.h"
#include "devices/device_services.h"
#include "devices/device_status.h"
#include "devices/ztmod_class.h"
#include "modbus/modbus.h"
#include "records/zt432_record.h"
#include "records/zt436_record.h"
#include "ztmod/zt436.h"

namespace {

constexpr uint32_t zt436dev_poll_ms = 1000;

// The private record: the skeleton's state; the record is the device's own.
using zt436dev_private_t = ztmod_class_state_t;

int zt436dev_config(vqxs_device_t *device, vqxs_device_config_t *config) {
    device->data_version = VQXC_ZT436_RECORD_VERSION;
    return ztmod_class_open(device, config);
}

// The identification as the record's first 32 bytes, in the module's field order.
void zt436dev_ident(const zt436_ident_t &id, zt436_data_t *d) {
    uint8_t *o = d->ident;
    auto put = [&o](const void *p, size_t n) {
        std::memcpy(o, p, n);
        o += n;
    };
    put(&id.word1, 4);
    put(&id.word2, 4);
    put(id.block4, 4);
    put(id.block2, 2);
    put(id.bytes1, 4);
    put(&id.half1, 2);
    put(id.bytes2, 2);
    put(id.firmware, 4);
    put(&id.half2, 2);
    put(id.bytes3, 2);
    put(&id.protocol_high, 1);
    put(&id.protocol_low, 1);
    d->protocol = id.protocol;
    d->ident_state = id.state;
}

void zt436dev_fill(zt436_data_t *d, const zt436_status_t &s) {
    d->password_set = s.status != 0 ? 1 : 0;
    std::memcpy(d->name, s.texts[0], 16);
    std::memcpy(d->name + 16, s.texts[1], 16);
    for (int i = 0; i < ZT436_INPUTS; ++i) std::memcpy(d->input_name[i], s.texts[2 + i], 16);
    std::memcpy(d->texts, s.texts[6], sizeof d->texts);
    std::memcpy(d->kinds, s.kinds, sizeof d->kinds);
    d->eth_mode = s.byte2;
    d->ip_mode = s.byte3;
    std::memcpy(d->ip, s.blocks[0], 4);
    std::memcpy(d->mask, s.blocks[1], 4);
    std::memcpy(d->gateway, s.blocks[2], 4);
    const uint8_t bytes[4] = {s.byte4, s.constant, s.byte5, 0};
    std::memcpy(d->status_bytes, bytes, 4);
    d->word1 = s.word1;
    d->word2 = s.word2;
    std::memcpy(d->counters, s.counters, sizeof d->counters);
    for (int i = 0; i < ZT436_INPUTS; ++i) d->inputs[i] = s.inputs[i];
}

int zt436dev_poll(vqxs_device_t *device, vqxs_device_poll_t *poll, bool *read) {
    poll->interval_ms = device->poll_period != 0 ? device->poll_period : zt436dev_poll_ms;
    const ztmod_class_poll_start_t start = ztmod_class_poll_start(device);
    zt436_ident_t ident{};
    int rc = 0;
    if (!start.identified)
        rc = vqxs_device_call_on<zt436_identify_request>(device, poll->request, &ident);
    zt436_status_t status{};
    if (rc == 0) rc = vqxs_device_call_on<zt436_status_request>(device, poll->request, &status);
    if (rc != 0) return ztmod_class_poll_lost(device, rc);
    const uint8_t clock_sync = ztmod_class_poll_clock_sync(device, start) ? 1 : 0;
    return ztmod_class_poll_in_place<zt436_data_t>(
        device, start, read, [&](zt436_data_t &data, ztmod_class_values_t &values) {
            if (!start.identified) zt436dev_ident(ident, &data);
            zt436dev_fill(&data, status);
            data.clock_sync = clock_sync;
            data.log_auto = 0; // the memory is read by hand
            data.log_read_progress = 0xFFFF;
            values.inputs(data.inputs, ZT436_INPUTS);
        });
}

int zt436dev_configure(vqxs_device_t *device, const zt436_config_write_t &in, uint8_t &out,
                       vqxs_device_request_t *request) {
    bool texts = ztmod_class_text_ends(in.password) && ztmod_class_text_ends(in.new_password) &&
                 ztmod_class_text_ends(in.name);
    for (const auto &n : in.input_name) texts = texts && ztmod_class_text_ends(n);
    if (!texts) return ztmod_class_refuse(device, "configuration with an unterminated text");
    zt436_config_t c{};
    std::memcpy(c.text1, in.password, 16);
    std::memcpy(c.text2, in.new_password, 16);
    std::memcpy(c.block1, in.name, 16);
    std::memcpy(c.block2, in.name + 16, 16);
    std::memcpy(c.word, in.kinds, 4);
    std::memcpy(c.block64, in.input_name, 64);
    c.byte1 = in.eth_mode;
    c.byte2 = in.ip_mode;
    std::memcpy(c.words[0], in.ip, 4);
    std::memcpy(c.words[1], in.mask, 4);
    std::memcpy(c.words[2], in.gateway, 4);
    out = 0;
    int rc = vqxs_device_call_on<zt436_write_config_request>(device, *request, &c, &out);
    std::memset(&c, 0, sizeof c); // the access texts go no further
    return rc;
}

using zt436dev_config_rec = vqxs_record<zt436_config_write_t, vqxc_zt436_config_serialize>;
using zt436dev_reply_rec = vqxs_record<uint8_t, vqxc_zt432_reply_serialize>;

const vqxs_device_command_entry_t zt436dev_functions[] = {
    ztmod_class_firmware_row<zt436_firmware_request>(VQXC_ZT436_FUNC_FIRMWARE),
    vqxs_device_function<zt436dev_config_rec, zt436dev_reply_rec, zt436dev_configure>(
        VQXC_ZT436_FUNC_CONFIG, VQXS_RIGHT_CONFIGURE, "Zapis ustawień"),
    {-1, 0, nullptr, nullptr, nullptr, nullptr, 0},
};

const vqxs_device_class_ops_t zt436_device_class =
    ztmod_class_row("ZT436", &dev_zt436_driver, sizeof(zt436dev_private_t),
                    VQXC_ZT436_RECORD_SIZE, vqxc_zt436_data_serialize, zt436dev_config,
                    zt436dev_poll, zt436dev_functions);

} // namespace

int zt436_device_query(vqxs_device_t *device, int32_t code, void *arg) {
    return vqxs_device_class_query(&zt436_device_class, device, code, arg);
}
