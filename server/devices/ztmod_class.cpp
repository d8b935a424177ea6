// The shared parts of the maker's Modbus-module device classes.
#include "devices/ztmod_class.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/config.h"
#include "base/status.h"
#include "base/vqxs.h"
#include "common/byteorder.h"
#include "common/sys/error.h"
#include "db/buffered.h"
#include "db/vqxdb.h"
#include "common/cfg.h"
#include "devices/device_class.h"
#include "devices/device_services.h"
#include "devices/device_status.h"
#include "devices/k480.h"
#include "devices/time_source.h"
#include "modbus/modbus.h"
#include "ztmod/firmware.h"

int ztmod_class_poll_failed(vqxs_device_t *device, int rc) {
    if (rc == VQXS_E_LOCKED) return rc; // the group closes: no status change
    return vqxs_device_comm_error(device, rc);
}

namespace {
// The device's own setting when it has one (not -1), else the site's.
bool ztmod_auto_sync_clock_of(vqxs_device_t *device, int8_t own) {
    if (own != -1) return own != 0;
    if (device->config == nullptr) return false;
    const vqxs_config_settings_t *s = vqxs_config_lock_paths(device->config);
    const bool on = s != nullptr && s->auto_sync_clock != 0;
    vqxs_config_unlock_paths(device->config);
    return on;
}
} // namespace

bool ztmod_class_auto_sync_clock(vqxs_device_t *device) {
    if (device == nullptr) return false;
    vqxs_device_lock(device);
    int8_t own = device->auto_sync_clock;
    vqxs_device_unlock(device);
    return ztmod_auto_sync_clock_of(device, own);
}

int ztmod_class_clock_check(vqxs_device_t *device, uint32_t module_time, uint32_t max_diff,
                            int (*set_clock)(vqxs_device_t *, uint32_t, void *), void *user,
                            bool *set) {
    if (set != nullptr) *set = false;
    if (!ztmod_class_auto_sync_clock(device)) return 0;
    const uint32_t now = vqxs_time_now();
    const uint32_t diff = now > module_time ? now - module_time : module_time - now;
    if (diff < max_diff) return 0;
    vqxs_log(SYS_LOG_NOTICE, "device (%s): module clock off by %lu s, set", device->name,
             static_cast<unsigned long>(diff));
    if (set != nullptr) *set = true;
    return set_clock(device, now, user);
}

void ztmod_class_alarm_events(vqxs_device_t *device, ztmod_alarm_bits_t *held, uint32_t bits,
                              int count, int32_t (*id_of)(int), int32_t (*param_of)(int)) {
    const uint32_t before = held->valid ? held->held : 0;
    held->held = bits;
    held->valid = true;
    for (int i = 0; i < count && i < 32; ++i) {
        const uint32_t mask = 1u << i;
        if (((before ^ bits) & mask) == 0) continue;
        vqxs_device_raise_event(device, id_of(i), param_of(i), (bits & mask) != 0 ? 1 : 0);
    }
}

uint32_t ztmod_class_missing_sensors(uint32_t *seen, uint32_t present, int count) {
    const uint32_t all = count >= 32 ? ~0u : (1u << count) - 1u;
    present &= all;
    *seen |= present;
    return *seen & ~present & all;
}

namespace {

struct ztmod_log_job {
    const ztmod_value_t *values;
    int count;
    uint32_t time;
};

int ztmod_log_writer(vqxs_device_t *device, vqxdb_t *db, void *user, uint32_t *time) {
    auto *job = static_cast<ztmod_log_job *>(user);
    for (int i = 0; i < job->count; ++i) {
        const ztmod_value_t &v = job->values[i];
        uint8_t record[VQXDB_DATA_RECORD_SIZE];
        vqx::put_le32(record, job->time);
        std::memcpy(record + 4, v.cell, 5);
        if (!v.valid) vqx::put_le32(record + 4, 0x80000000u);
        std::string table = std::string(device->db_name) + "/" + v.name;
        int rc = vqxs_device_data_write(db, table.c_str(), v.info, record);
        if (rc != 0) return rc;
    }
    *time = job->time;
    return 0;
}

} // namespace

int ztmod_class_log_values(vqxs_device_t *device, const ztmod_value_t *values, int count,
                           uint32_t time) {
    if (count == 0) return 0;
    ztmod_log_job job{values, count, time};
    uint32_t t = time;
    return vqxs_device_write_log_data(device, ztmod_log_writer, &job, &t, true, nullptr);
}

uint8_t ztmod_class_record_version(const zt432_ident_t &ident, uint8_t highest) {
    if (ident.state != 0 || ident.format == 0) return 1;
    return ident.format < highest ? ident.format : highest;
}

void ztmod_class_head(const zt432_ident_t &ident, uint8_t version, ztmod_record_head_t *head) {
    head->type_number = ident.word0;
    head->serial = ident.word1;
    head->ident_word2 = ident.word2;
    head->ident_word3 = ident.word3;
    head->fw_major_minor = uint16_t(ident.firmware[0] << 8 | ident.firmware[1]);
    head->fw_patch_beta = uint16_t(ident.firmware[2] << 8 | ident.firmware[3]);
    head->ident_bytes = uint16_t(ident.byte1 << 8 | ident.byte2);
    head->data_format = ident.format;
    head->version = version;
    head->fw_state = ident.state;
}

namespace {

// The variable texts of one K480 channel shape (quantity, decimals and unit, all its texts
// depend on): the channel's base name, the info text and the database quantity. A poll asks
// the same few shapes over and over: each thread formats a shape once and keeps it.
struct ztmod_channel_texts {
    uint32_t key;
    bool used;
    char base[12];
    char info[sizeof(ztmod_value_t::info)];
    uint16_t quantity;
};

const ztmod_channel_texts &ztmod_channel_var(const k480_channel_t &channel) {
    constexpr int bits = 5;
    thread_local ztmod_channel_texts cache[1 << bits];
    const uint32_t key = uint32_t(channel.quantity) << 16 | uint32_t(channel.decimals) << 8 |
                         channel.unit;
    ztmod_channel_texts &e = cache[(key * 2654435761u) >> (32 - bits)];
    if (!e.used || e.key != key) {
        k480_device_channel_var(&channel, e.base, sizeof e.base, e.info, sizeof e.info,
                                &e.quantity);
        e.key = key;
        e.used = true;
    }
    return e;
}

// Text appended at field[*len], cut to fit the field; the field stays terminated.
template <size_t N> void ztmod_append(char (&field)[N], size_t *len, const char *text) {
    const size_t n = strnlen(text, N - 1 - *len);
    std::memcpy(field + *len, text, n);
    *len += n;
    field[*len] = '\0';
}

// A text copied into a field of N bytes, cut to fit.
template <size_t N> void ztmod_text(char (&field)[N], const char *text) {
    size_t len = 0;
    ztmod_append(field, &len, text);
}

// The names and descriptions of the inputs a module can have, made once.
constexpr int ztmod_named_inputs = 32;
struct ztmod_input_names {
    char name[ztmod_named_inputs][16];
    char description[ztmod_named_inputs][24];
};

void ztmod_input_texts_made(int n, char (&name)[16], char (&description)[24]) {
    char digits[12];
    *std::to_chars(digits, digits + sizeof digits - 1, n).ptr = '\0';
    size_t len = 0;
    ztmod_append(name, &len, "IN");
    ztmod_append(name, &len, digits);
    len = 0;
    ztmod_append(description, &len, "Wejście ");
    ztmod_append(description, &len, digits);
}

const ztmod_input_names &ztmod_inputs() {
    static const ztmod_input_names names = [] {
        ztmod_input_names t{};
        for (int i = 0; i < ztmod_named_inputs; ++i)
            ztmod_input_texts_made(i + 1, t.name[i], t.description[i]);
        return t;
    }();
    return names;
}

} // namespace

void ztmod_class_input_texts(int n, char (&name)[16], char (&description)[24]) {
    if (n < 1 || n > ztmod_named_inputs) return ztmod_input_texts_made(n, name, description);
    const ztmod_input_names &t = ztmod_inputs();
    std::memcpy(name, t.name[n - 1], sizeof name);
    std::memcpy(description, t.description[n - 1], sizeof description);
}

int ztmod_class_k480_values(const k480_data_t &reading, const char *prefix,
                            const char *description, ztmod_value_t *out, int room) {
    k480_description_t desc{};
    k480_describe(&desc, &reading, false);
    int n = 0;
    for (int c = 0; c < desc.count && n < room; ++c) {
        const k480_channel_t &ch = desc.channels[c];
        ztmod_value_t &v = out[n++];
        v = {};
        const ztmod_channel_texts &texts = ztmod_channel_var(ch);
        std::memcpy(v.info, texts.info, sizeof v.info);
        v.quantity = texts.quantity;
        size_t len = 0;
        ztmod_append(v.name, &len, prefix);
        ztmod_append(v.name, &len, "_");
        ztmod_append(v.name, &len, texts.base);
        ztmod_text(v.description, description);
        v.valid = ch.state == K480_STATE_VALID && ch.decimals != K480_NO_DECIMALS;
        vqx::put_le32(v.cell, v.valid ? uint32_t(ch.value) : 0x80000000u);
    }
    return n;
}

namespace {
// The K480 channel whose texts a fixed-point value takes.
k480_channel_t ztmod_scaled_channel(int32_t value, uint8_t decimals, uint8_t unit,
                                    uint16_t quantity) {
    k480_channel_t channel{};
    channel.state = K480_STATE_VALID;
    channel.value = value;
    channel.decimals = decimals;
    channel.unit = unit;
    channel.quantity = quantity;
    return channel;
}
} // namespace

void ztmod_class_scaled_value(int32_t value, bool valid, uint8_t decimals, uint8_t unit,
                              uint16_t quantity, const char *name, const char *description,
                              ztmod_value_t *out) {
    *out = {};
    const k480_channel_t channel = ztmod_scaled_channel(value, decimals, unit, quantity);
    const ztmod_channel_texts &texts = ztmod_channel_var(channel);
    std::memcpy(out->info, texts.info, sizeof out->info);
    out->quantity = texts.quantity;
    ztmod_text(out->name, name);
    ztmod_text(out->description, description);
    out->valid = valid;
    vqx::put_le32(out->cell, valid ? uint32_t(value) : 0x80000000u);
}

void ztmod_class_raw_value(int32_t value, bool valid, const char *name, const char *description,
                           ztmod_value_t *out) {
    *out = {};
    ztmod_text(out->name, name);
    ztmod_text(out->description, description);
    ztmod_text(out->info, "s9.0||88888888|0|4|80000001|7fffffff|80000000|80000000|7");
    out->valid = valid;
    vqx::put_le32(out->cell, valid ? uint32_t(value) : 0x80000000u);
}

int ztmod_class_refuse(vqxs_device_t *device, const char *what) {
    return vqxs_error_set_sys(SYS_LOG_WARNING, VQXS_E_VQXC_DATA, SYS_ERROR_INVALID_PARAMETER,
                              "device (%s): %s refused", device->name, what);
}

uint32_t ztmod_class_address_word(const uint8_t address[4]) { return vqx::get_le32(address); }

std::string ztmod_class_keys_dir(vqxs_device_t *device) {
    std::string keys;
    if (device->config != nullptr) {
        const vqxs_config_settings_t *s = vqxs_config_lock_paths(device->config);
        if (s != nullptr && s->dir_keys != nullptr) keys = s->dir_keys;
        vqxs_config_unlock_paths(device->config);
    }
    return keys;
}

int ztmod_class_firmware(vqxs_device_t *device, vqxs_device_request_t *request,
                         dev_driver_request_t (*make)(const ztmod_firmware_t *)) {
    const auto *in = static_cast<const pbuf_t *>(request->param3);
    const uint32_t size =
        in != nullptr && in->data != nullptr && in->length > in->cursor ? in->length - in->cursor : 0;
    if (size == 0) return ztmod_class_refuse(device, "empty firmware file");
    const std::string keys = ztmod_class_keys_dir(device);
    ztmod_firmware_t fw{in->data + in->cursor, size, keys.c_str()};
    vqxs_device_request_t call = *request;
    vqxs_device_request_set(&call, make(&fw));
    call.param3 = call.param4 = nullptr;
    const int rc = vqxs_device_call(device, &call);
    vqxs_log(rc == 0 ? SYS_LOG_NOTICE : SYS_LOG_WARNING,
             "device (%s): firmware file of %lu bytes %s", device->name,
             static_cast<unsigned long>(size), rc == 0 ? "loaded" : "refused or failed");
    return rc;
}

namespace {
// The value of an input that is not a K480 sensor, by its kind.
int32_t ztmod_input_raw(const zt432_input_t &in) {
    switch (in.kind) {
    case 6: case 7: return in.value8;
    case 8: return int32_t(in.value32);
    default: return in.value16;
    }
}
} // namespace


namespace {
ztmod_class_state_t *ztmod_state(vqxs_device_t *device) {
    return static_cast<ztmod_class_state_t *>(device->private_data);
}
// A new number for the texts of value i.
void ztmod_texts_changed(ztmod_class_state_t *s, int i) {
    if (++s->texts_made == 0) s->texts_made = 1;
    s->texts[i] = s->texts_made;
}
} // namespace

bool ztmod_class_identified(vqxs_device_t *device) {
    vqxs_device_lock(device);
    const bool yes = ztmod_state(device)->identified != 0;
    vqxs_device_unlock(device);
    return yes;
}

void ztmod_class_forget(vqxs_device_t *device) {
    vqxs_device_lock(device);
    ztmod_state(device)->identified = 0;
    vqxs_device_unlock(device);
}

int ztmod_class_poll_lost(vqxs_device_t *device, int rc) {
    vqxs_device_lock(device);
    ztmod_state(device)->valid = 0;
    ztmod_state(device)->identified = 0;
    vqxs_device_unlock(device);
    return ztmod_class_poll_failed(device, rc);
}

void ztmod_class_poll_kept(vqxs_device_t *device, const ztmod_value_t *values, int count) {
    if (count > ZTMOD_CLASS_VALUES_MAX) count = ZTMOD_CLASS_VALUES_MAX;
    vqxs_device_lock(device);
    ztmod_class_state_t *s = ztmod_state(device);
    s->valid = 1;
    s->identified = 1;
    for (int i = 0; i < count; ++i) {
        const ztmod_value_t &was = s->values[i], &now = values[i];
        if (s->texts[i] == 0 || i >= s->count || was.quantity != now.quantity ||
            std::strcmp(was.name, now.name) != 0 || std::strcmp(was.info, now.info) != 0 ||
            std::strcmp(was.description, now.description) != 0)
            ztmod_texts_changed(s, i);
    }
    std::memcpy(s->values, values, sizeof(ztmod_value_t) * size_t(count));
    // Texts made elsewhere: the in-place writer makes its own again.
    std::memset(s->shapes, 0, sizeof(uint64_t) * size_t(count));
    s->count = count;
    vqxs_device_unlock(device);
}

ztmod_class_poll_start_t ztmod_class_poll_start(vqxs_device_t *device) {
    vqxs_device_lock(device);
    const ztmod_class_poll_start_t start{ztmod_state(device)->identified != 0,
                                         device->auto_sync_clock};
    vqxs_device_unlock(device);
    return start;
}

bool ztmod_class_poll_clock_sync(vqxs_device_t *device, const ztmod_class_poll_start_t &start) {
    return ztmod_auto_sync_clock_of(device, start.auto_sync_clock);
}

// ---- values written in place ----

namespace {

// A slot's shape: what its texts are made of. Never 0, which stands for none.
enum : uint64_t { ztmod_shape_k480 = 1, ztmod_shape_scaled = 2, ztmod_shape_raw = 3 };
uint64_t ztmod_shape(uint64_t kind, int input, uint32_t channel) {
    if (input < 1 || input > 0xFFFF) return 0; // made every time
    return kind << 56 | uint64_t(input) << 32 | channel;
}
uint32_t ztmod_channel_shape(const k480_channel_t &ch) {
    return uint32_t(ch.quantity) << 16 | uint32_t(ch.decimals) << 8 | ch.unit;
}

} // namespace

ztmod_value_t *ztmod_class_values_t::slot(uint64_t shape, bool *same) {
    if (count_ >= ZTMOD_CLASS_VALUES_MAX) return nullptr;
    const int i = count_++;
    *same = shape != 0 && state_->shapes[i] == shape && state_->texts[i] != 0;
    if (!*same) {
        state_->values[i] = {};
        state_->shapes[i] = shape;
        ztmod_texts_changed(state_, i);
    }
    return &state_->values[i];
}

void ztmod_class_values_t::k480(int input, const k480_data_t &reading) {
    k480_description_t desc{};
    k480_describe(&desc, &reading, false);
    for (int c = 0; c < desc.count; ++c) {
        const k480_channel_t &ch = desc.channels[c];
        bool same = false;
        ztmod_value_t *v = slot(ztmod_shape(ztmod_shape_k480, input, ztmod_channel_shape(ch)), &same);
        if (v == nullptr) return;
        if (!same) {
            char name[16], description[24];
            ztmod_class_input_texts(input, name, description);
            const ztmod_channel_texts &texts = ztmod_channel_var(ch);
            std::memcpy(v->info, texts.info, sizeof v->info);
            v->quantity = texts.quantity;
            size_t len = 0;
            ztmod_append(v->name, &len, name);
            ztmod_append(v->name, &len, "_");
            ztmod_append(v->name, &len, texts.base);
            ztmod_text(v->description, description);
        }
        v->valid = ch.state == K480_STATE_VALID && ch.decimals != K480_NO_DECIMALS;
        vqx::put_le32(v->cell, v->valid ? uint32_t(ch.value) : 0x80000000u);
    }
}

void ztmod_class_values_t::scaled(int input, int32_t value, bool valid, uint8_t decimals,
                                  uint8_t unit, uint16_t quantity) {
    const k480_channel_t channel = ztmod_scaled_channel(value, decimals, unit, quantity);
    bool same = false;
    ztmod_value_t *v =
        slot(ztmod_shape(ztmod_shape_scaled, input, ztmod_channel_shape(channel)), &same);
    if (v == nullptr) return;
    if (!same) {
        char name[16], description[24];
        ztmod_class_input_texts(input, name, description);
        ztmod_class_scaled_value(value, valid, decimals, unit, quantity, name, description, v);
        return;
    }
    v->valid = valid;
    vqx::put_le32(v->cell, valid ? uint32_t(value) : 0x80000000u);
}

void ztmod_class_values_t::raw(int input, int32_t value, bool valid) {
    bool same = false;
    ztmod_value_t *v = slot(ztmod_shape(ztmod_shape_raw, input, 0), &same);
    if (v == nullptr) return;
    if (!same) {
        char name[16], description[24];
        ztmod_class_input_texts(input, name, description);
        ztmod_class_raw_value(value, valid, name, description, v);
        return;
    }
    v->valid = valid;
    vqx::put_le32(v->cell, valid ? uint32_t(value) : 0x80000000u);
}

void ztmod_class_values_t::inputs(const zt432_input_t *inputs, int count) {
    for (int i = 0; i < count; ++i) {
        const zt432_input_t &in = inputs[i];
        if (in.kind == ZT432_KIND_NONE) continue;
        if (in.kind == ZT432_KIND_K480) {
            k480(i + 1, in.k480);
            continue;
        }
        raw(i + 1, ztmod_input_raw(in), true);
    }
}

void ztmod_class_values_t::keep(bool identified) {
    state_->valid = 1;
    if (identified) state_->identified = 1;
    state_->count = count_;
}

int ztmod_class_poll_done(vqxs_device_t *device, const ztmod_value_t *values, int count,
                          const void *record, bool *read) {
    vqxs_device_set_comm_time(device, 0, false);
    ztmod_class_poll_kept(device, values, count);
    *read = true;
    return vqxs_device_set_status(device, VQXS_DEVICE_STATUS_OK, record);
}

namespace {
// A copy of the kept values; with only_valid, not valid unless the last poll was good.
int ztmod_kept_values(vqxs_device_t *device, ztmod_value_t *out, bool only_valid) {
    vqxs_device_lock(device);
    const ztmod_class_state_t *s = ztmod_state(device);
    const int count = s->count;
    std::memcpy(out, s->values, sizeof(ztmod_value_t) * size_t(count));
    const bool valid = s->valid != 0 && device->status == VQXS_DEVICE_STATUS_OK;
    vqxs_device_unlock(device);
    if (only_valid && !valid)
        for (int i = 0; i < count; ++i) out[i].valid = false;
    return count;
}
} // namespace

int ztmod_class_log(vqxs_device_t *device, uint32_t time) {
    ztmod_value_t values[ZTMOD_CLASS_VALUES_MAX];
    const int count = ztmod_kept_values(device, values, false);
    return ztmod_class_log_values(device, values, count, time);
}

int ztmod_class_publish(vqxs_device_t *device, vqxs_vars_t *vars) {
    ztmod_value_t values[ZTMOD_CLASS_VALUES_MAX];
    // Whether value i's texts are those its slot's variable took at the last publication.
    bool same[ZTMOD_CLASS_VALUES_MAX];
    vqxs_device_lock(device);
    ztmod_class_state_t *s = ztmod_state(device);
    const int count = s->count;
    std::memcpy(values, s->values, sizeof(ztmod_value_t) * size_t(count));
    const bool valid = s->valid != 0 && device->status == VQXS_DEVICE_STATUS_OK;
    for (int i = 0; i < count; ++i) {
        same[i] = s->published[i] == s->texts[i];
        s->published[i] = s->texts[i]; // taken back below when the publication fails
    }
    vqxs_device_unlock(device);
    int i = 0, rc = 0;
    for (; i < count && rc == 0; ++i) {
        const ztmod_value_t &v = values[i];
        void **slot = vqxs_device_var(device, i);
        // New texts may name another variable: the slot takes the one of this name (found
        // or made with them); unchanged ones are not given again.
        const bool known = same[i] && slot != nullptr && *slot != nullptr;
        if (!known && slot != nullptr) *slot = nullptr;
        rc = vqxs_device_add_var(device, vars, slot, valid && v.valid, v.cell, v.name,
                                 v.description, VQXS_DEVICE_VAR_GROUP_DEFAULT,
                                 VQXS_DEVICE_VAR_POSITION_NONE, v.quantity,
                                 known ? nullptr : v.info);
    }
    if (rc != 0) {
        vqxs_device_lock(device);
        for (int k = i - 1; k < count; ++k) s->published[k] = 0; // given again next time
        vqxs_device_unlock(device);
    }
    return rc;
}

int ztmod_class_open(vqxs_device_t *device, vqxs_device_config_t *config) {
    const int unit = cfg_get_int_at(config->tree, config->section, "modbus_address", 1);
    return vqxs_device_open(device, modbus_open_param(uint8_t(unit)));
}
