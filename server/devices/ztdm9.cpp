// ZT424 and ZT438: the ZTDM9 data-acquisition modules on their ztdp drivers (ztdp/zt424.h,
// ztdp/zt438.h), one class with the model as its parameter.
//
// Each poll reads the module's information once (again after a failure), its status (state
// words, counts and the values of every input and port channel) and, when not read yet or when
// the status names other configuration tags, block 3 (device and input names) and the slots
// (ports); the current-data record (records/ztdm9_record.h) is built from the four answers
// with the server's flags (automatic reading and clock synchronisation: the device's setting,
// else the site's) and the reading progress (0xFFFF: the logging memory is read on demand only).
// Every channel with a value is a variable ("IN<n>", "P<port>", "P<port>-<c>", "X<n>") and is
// logged at the device's log period through the engine's write path.
//
// Device functions: 3 firmware (32-bit big-endian length, then exactly that many bytes;
// administer right), 5 the module's clock from the server's, 7 the logging memory erased,
// 10 / 11 the 4428-byte settings read / written unread (configure right, exact length),
// 12 the version text (1204 bytes), 1003 an SMS through the module (request checked first;
// the status asked until it is neither queued nor in progress, at most twice the request's
// time-out, and the status found answered). The alarm outputs' SMS is the same exchange as
// the call 1003 (vqxs_ztdm9_sms_t in, ztdm9_sms_reply_t out). A relay order (code 2000) is
// answered 0x30000025 and never reaches the module's relay request, whose two bytes have no
// known layout; the module's own alarms are read from its configuration and told with the
// answer when one of them drives the same output. Any other call is the driver's.
//
// Locks: the device lock guards the private record; driver requests run without it.
#include "devices/ztdm9.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "base/config.h"
#include "base/status.h"
#include "base/vqxs.h"
#include "common/byteorder.h"
#include "common/cfg.h"
#include "common/log.h"
#include "common/sys/time.h"
#include "db/vqxdb.h"
#include "devices/device_class.h"
#include "devices/device_services.h"
#include "devices/device_status.h"
#include "devices/receiver_class.h"
#include "devices/relay_order.h"
#include "records/k480_record.h"
#include "ztdp/zt424.h"
#include "ztdp/zt438.h"
#include "ztdp/ztdm9_k480.h"

static_assert(ZTDM9_CONFIG_SIZE == VQXS_ZTDM9_SETUP_SIZE);
static_assert(sizeof(ztdm9_text_t) == VQXS_ZTDM9_VSTR_SIZE);

namespace {

constexpr uint32_t ztdm9dev_poll_ms = 1000;
constexpr uint32_t ztdm9dev_sms_pause_ms = 1000;

#define ZTDM9_DEV_FIRMWARE 3
#define ZTDM9_DEV_CLOCK 5
#define ZTDM9_DEV_CLEAR_LOG 7
#define ZTDM9_DEV_GET_SETUP 10
#define ZTDM9_DEV_SET_SETUP 11
#define ZTDM9_DEV_GET_VSTR 12
#define ZTDM9_DEV_SMS 1003

struct ztdm9dev_model {
    const char *keyword;
    const dev_driver_t *driver;
    uint32_t inputs;
    uint32_t ports;
};

const ztdm9dev_model ztdm9dev_zt424 = {"ZT424", &dev_zt424_driver, 8, 3};
const ztdm9dev_model ztdm9dev_zt438 = {"ZT438", &dev_zt438_driver, 16, 6};

// Plain data: the framework zeroes it (with the device's current-data record).
struct ztdm9dev_private_t {
    const ztdm9dev_model *model;
    uint8_t info_valid;
    uint8_t names_valid;
    uint8_t valid;         // the current status is the last poll's
    uint8_t record_filled; // the device's record holds the full fill of info, general and slots
    uint8_t current;       // status[current] is the last poll's; the next poll reads into the other
    uint64_t entries;      // the value entries the device's record holds (bit per slot)
    uint64_t values;       // the value slots of the current status that carry a kind
    ztdm9_info_t info;
    uint32_t tags[ZTDM9_MAX_TAGS];
    ztdm9_model_status_t status[2];
    uint8_t general[ZTDM9_BLOCK3_SIZE];
    ztdm9_slots_t slots;
};

ztdm9dev_private_t *ztdm9dev(vqxs_device_t *device) {
    return static_cast<ztdm9dev_private_t *>(device->private_data);
}

// ---- the record ----

void ztdm9dev_put_version(vqxs_ztdm9_data_t *r, uint32_t at, const ztdm9_version_t &v) {
    r->bytes[at] = v.major;
    r->bytes[at + 1] = v.minor;
    r->bytes[at + 2] = v.patch;
    r->bytes[at + 3] = v.build;
    ztdm9_rec_put_u16(r, at + 4, v.year);
    r->bytes[at + 6] = v.month;
    r->bytes[at + 7] = v.day;
}

// Writes into a record that note whether they changed it: the poll updates the device's
// record in place and tells the status set whether there is anything new to encode.
struct ztdm9dev_writer {
    vqxs_ztdm9_data_t *r;
    bool changed = false;
    void bytes(uint32_t at, const void *src, size_t n) {
        if (std::memcmp(r->bytes + at, src, n) == 0) return;
        std::memcpy(r->bytes + at, src, n);
        changed = true;
    }
    void u8(uint32_t at, uint8_t v) { bytes(at, &v, 1); }
    void u32(uint32_t at, uint32_t v) {
        uint8_t b[4];
        vqx::put_le32(b, v);
        bytes(at, b, sizeof b);
    }
    // A text of a field of `field` bytes (terminated inside it) into a record field of size.
    void text(uint32_t at, uint32_t size, const char *src, uint32_t field) {
        uint8_t out[64] = {0};
        const uint32_t n = uint32_t(strnlen(src, field < size - 1 ? field : size - 1));
        std::memcpy(out, src, n);
        bytes(at, out, size);
    }
};

// One value entry as the record carries it: its slot, kind, the value area as the views read
// it, valid flag and the main value (out: the entry's bytes, zeroed first).
void ztdm9dev_make_entry(uint32_t slot, const ztdm9_value_t &v, uint8_t *out) {
    std::memset(out, 0, ZTDM9_R_ENTRY_SIZE);
    vqx::put_le32(out + ZTDM9_E_SLOT, slot);
    vqx::put_le32(out + ZTDM9_E_KIND, v.type);
    uint8_t *area = out + ZTDM9_E_VALUE;
    switch (v.type) {
    case 1: case 3: case 4: case 9: case 11: case 13: case 15: case 22: case 23: case 24: case 25:
        vqx::put_le16(area, uint16_t(v.s16));
        break;
    case 2: {
        k480_data_t reading{};
        if (ztdm9_sensor_to_k480(&v.sensor, &reading) != 0) break;
        pbuf_t pb;
        pbuf_init(&pb);
        if (vqxs_k480_data_serialize(&pb, PBUF_MODE_ENCODE, &reading, VQXS_K480_RECORD_VERSION,
                                     nullptr) == 0 &&
            pb.length <= ZTDM9_E_VALUE_SIZE)
            std::memcpy(area, pb.data, pb.length);
        pbuf_free(&pb);
        break;
    }
    case 5: area[0] = v.state; break;
    case 6: vqx::put_le32(area, v.state); break;
    case 7: case 8: case 10: case 12: vqx::put_le32(area, v.u32); break;
    case 32:
        vqx::put_le32(area, v.counter[0]);
        vqx::put_le32(area + 4, v.counter[1]);
        break;
    case 14:
        vqx::put_le16(area, uint16_t(v.pair[0]));
        vqx::put_le16(area + 2, uint16_t(v.pair[1]));
        break;
    case 17:
        for (int i = 0; i < 3; ++i) vqx::put_le32(area + 4 * i, v.triple.v[i]);
        area[12] = v.triple.b;
        break;
    case 18:
        for (int i = 0; i < 3; ++i) vqx::put_le16(area + 2 * i, uint16_t(v.vector[i]));
        break;
    default: break;
    }
    out[ZTDM9_E_VALID] = v.valid;
    vqx::put_le32(out + ZTDM9_E_MAIN, uint32_t(v.main));
}

// A text of block 3's record (terminated inside its field).
void ztdm9dev_put_block_text(vqxs_ztdm9_data_t *r, uint32_t at, uint32_t size, const uint8_t *src,
                             uint32_t field) {
    char text[64] = {0};
    const uint32_t n = field < sizeof text ? field : uint32_t(sizeof text - 1);
    std::memcpy(text, src, n);
    text[n] = 0;
    ztdm9_rec_put_text(r, at, size, text);
}

// The ports the record describes.
uint32_t ztdm9dev_record_ports(const ztdm9_slots_t &slots) {
    return slots.count < ZTDM9_MAX_RECORD_PORTS ? slots.count : ZTDM9_MAX_RECORD_PORTS;
}

// What the status gives the record: state words, counts, each port's status, the value
// entries and the names of the ports' channels. *entries has bit s for each value entry the
// record holds (the others are zero): kept with the record, an entry left empty is cleared.
void ztdm9dev_fill_status(ztdm9dev_writer &w, const ztdm9_model_status_t &status,
                          const ztdm9_slots_t &slots, uint64_t *entries) {
    w.u32(ZTDM9_R_MASK, status.mask);
    w.u32(ZTDM9_R_STATE, status.blocks.b0);
    w.u32(ZTDM9_R_FAULTS, status.blocks.b1);
    w.u8(ZTDM9_R_RESET, status.blocks.b2);
    uint8_t counts[4 * 6];
    for (uint32_t i = 0; i < 5; ++i) vqx::put_le32(counts + 4 * i, status.counts[i]);
    w.bytes(ZTDM9_R_INPUTS, counts, 4 * 5);
    // Each port's status: its line configuration and octet counters (status block 16), then
    // the kind, the status byte and the kind's status fields of its extension slot.
    for (uint32_t j = 0; j < ZTDM9_MAX_PORTS; ++j) {
        uint8_t port[ZTDM9_R_PORT_STATUS_SIZE] = {};
        for (uint32_t k = 0; k < 3; ++k) vqx::put_le32(port + 4 * k, status.blocks.ports[j][k]);
        const ztdm9_slot_status_t &slot = status.blocks.slots[j];
        if (slot.present) {
            vqx::put_le32(port + ZTDM9_PS_KIND, slot.kind);
            vqx::put_le32(port + ZTDM9_PS_STATUS, slot.second);
            const uint32_t n = slot.size < ZTDM9_PS_DATA_SIZE ? slot.size : ZTDM9_PS_DATA_SIZE;
            std::memcpy(port + ZTDM9_PS_DATA, slot.data, n < sizeof slot.data ? n : sizeof slot.data);
        }
        w.bytes(ZTDM9_R_PORT_STATUS + ZTDM9_R_PORT_STATUS_SIZE * j, port, sizeof port);
    }
    for (uint32_t i = 0; i < 6; ++i) vqx::put_le32(counts + 4 * i, status.values.counts[i]);
    w.bytes(ZTDM9_R_ENTRY_COUNTS, counts, sizeof counts);
    uint8_t entry[ZTDM9_R_ENTRY_SIZE];
    for (uint32_t s = 0; s < ZTDM9_R_ENTRY_COUNT; ++s) {
        const uint64_t bit = uint64_t(1) << s;
        if (status.values.slots[s].type != 0) {
            ztdm9dev_make_entry(s, status.values.slots[s], entry);
            *entries |= bit;
        } else if ((*entries & bit) != 0) {
            std::memset(entry, 0, sizeof entry);
            *entries &= ~bit;
        } else {
            continue;
        }
        w.bytes(ztdm9_rec_entry(s), entry, sizeof entry);
    }
    const uint32_t ports = ztdm9dev_record_ports(slots);
    for (uint32_t k = 0; k < ports; ++k) {
        if (slots.slot[k].kind != 16 && slots.slot[k].kind != 20) continue;
        for (uint32_t c = 0; c < 3; ++c)
            w.text(ztdm9_rec_port_channel(k, c), ZTDM9_R_NAME_SIZE,
                   status.slot_channels[3 * k + c].name, sizeof status.slot_channels[0].name);
    }
}

} // namespace

void ztdm9_device_fill_record(const ztdm9_info_t &info, const ztdm9_model_status_t &status,
                              const uint8_t *general, uint32_t inputs,
                              const ztdm9_slots_t &slots, vqxs_ztdm9_data_t *r,
                              uint64_t *entries) {
    std::memset(r, 0, sizeof *r);
    // Header.
    ztdm9_rec_put_text(r, ZTDM9_R_TYPE, 8, info.model);
    ztdm9_rec_put_u32(r, ZTDM9_R_STARTED, info.item35);
    ztdm9_rec_put_u32(r, ZTDM9_R_SERIAL, info.serial);
    std::memcpy(r->bytes + ZTDM9_R_UUID, info.item1, sizeof info.item1);
    vqx::put_be32(r->bytes + ZTDM9_R_MAC, info.item24_high); // the address in its wire order
    vqx::put_be16(r->bytes + ZTDM9_R_MAC + 4, info.item24_low);
    ztdm9_rec_put_u32(r, ZTDM9_R_PRODUCED, info.item18);
    ztdm9_rec_put_u32(r, ZTDM9_R_HARDWARE, info.item6);
    ztdm9dev_put_version(r, ZTDM9_R_BOOTLOADER, info.version);
    ztdm9dev_put_version(r, ZTDM9_R_FIRMWARE, info.firmware);
    r->bytes[ZTDM9_R_LEVEL_MODULE] = info.item20;
    r->bytes[ZTDM9_R_LEVEL_LOWEST] = info.item21;
    r->bytes[ZTDM9_R_LEVEL_IN_USE] = info.level;
    r->bytes[ZTDM9_R_LEVEL_SERVER] = ZTDM9_LEVEL_MAX;
    ztdm9_rec_put_u32(r, ZTDM9_R_PROGRAM, info.compatibility);
    // Status.
    uint64_t held = 0;
    ztdm9dev_writer w{r};
    ztdm9dev_fill_status(w, status, slots, &held);
    if (entries != nullptr) *entries = held;
    // Names: block 3's flags word, device name, input kinds and names.
    if (inputs > ZTDM9_MAX_RECORD_INPUTS) inputs = ZTDM9_MAX_RECORD_INPUTS;
    r->bytes[ZTDM9_R_FLAGS] = uint8_t(vqx::get_le32(general)); // host order: its low byte
    ztdm9dev_put_block_text(r, ZTDM9_R_DEVICE_NAME, ZTDM9_R_DEVICE_NAME_SIZE, general + 13, 33);
    for (uint32_t i = 0; i < inputs; ++i) {
        r->bytes[ZTDM9_R_INPUT_KINDS + i] = general[46 + i];
        ztdm9dev_put_block_text(r, ztdm9_rec_input_name(i), ZTDM9_R_NAME_SIZE,
                                general + 46 + inputs + 17 * i, 17);
    }
    // Ports: count, masks, each port's kind and name (the names of its channels come with the
    // status).
    const uint32_t ports = ztdm9dev_record_ports(slots);
    ztdm9_rec_put_u32(r, ZTDM9_R_PORT_COUNT, slots.count);
    r->bytes[ZTDM9_R_PORT_PRESENT] = slots.header[0];
    r->bytes[ZTDM9_R_PORT_FAULT] = slots.header[1];
    for (uint32_t k = 0; k < ports; ++k) {
        const ztdm9_slot_t &slot = slots.slot[k];
        ztdm9_rec_put_u32(r, ztdm9_rec_port(k) + ZTDM9_P_KIND, slot.kind);
        ztdm9dev_put_block_text(r, ztdm9_rec_port(k) + ZTDM9_P_NAME, ZTDM9_R_NAME_SIZE,
                                reinterpret_cast<const uint8_t *>(slot.name), sizeof slot.name);
    }
    ztdm9_rec_put_u16(r, ZTDM9_R_PROGRESS, ZTDM9_PROGRESS_OFF);
}

bool ztdm9_device_update_record(const ztdm9_model_status_t &status, const ztdm9_slots_t &slots,
                                uint64_t *entries, vqxs_ztdm9_data_t *r) {
    ztdm9dev_writer w{r};
    ztdm9dev_fill_status(w, status, slots, entries);
    return w.changed;
}

bool ztdm9_device_var_name(uint32_t inputs, uint32_t ports, uint32_t slot, char *out,
                           size_t size) {
    if (slot < 16) {
        if (slot >= inputs) return false;
        std::snprintf(out, size, "IN%u", slot + 1);
    } else if (slot < 22) {
        if (slot - 16 >= ports) return false;
        std::snprintf(out, size, "P%u", slot - 16 + 1);
    } else if (slot < 40) {
        const uint32_t k = (slot - 22) / 3, c = (slot - 22) % 3;
        if (k >= ports) return false;
        std::snprintf(out, size, "P%u-%u", k + 1, c + 1);
    } else if (slot < ZTDM9_VALUE_SLOTS) {
        std::snprintf(out, size, "X%u", slot - 40 + 1);
    } else {
        return false;
    }
    return true;
}

int ztdm9_device_sms_check(const vqxs_ztdm9_sms_t &sms) {
    const size_t n = strnlen(sms.recipient, sizeof sms.recipient);
    if (n == 0 || n == sizeof sms.recipient) return SYS_ERROR_INVALID_PARAMETER;
    for (size_t i = 0; i < n; ++i) {
        const char c = sms.recipient[i];
        const bool ok = (c >= '0' && c <= '9') || c == '#' || c == '*' || (c == '+' && i == 0);
        if (!ok) return SYS_ERROR_INVALID_PARAMETER;
    }
    if (strnlen(sms.text, sizeof sms.text) == sizeof sms.text) return SYS_ERROR_INVALID_PARAMETER;
    return 0;
}

namespace {

// ---- variables and logging ----

// The unit and decimals of a value kind; false for kinds without a single published value.
bool ztdm9dev_value_form(uint32_t type, const char **unit, unsigned *decimals) {
    *unit = "";
    *decimals = 0;
    switch (type) {
    case 3: case 4: case 13: case 15: *unit = "°C", *decimals = 1; return true;
    case 9: case 24: *unit = "V", *decimals = 2; return true;
    case 11: *unit = "mA", *decimals = 2; return true;
    case 22: *unit = "m/s", *decimals = 1; return true;
    case 23: *unit = "°"; return true;
    case 25: *unit = "mm", *decimals = 1; return true;
    case 1: case 5: case 6: case 7: case 8: case 10: case 12: case 32: return true;
    default: return false;
    }
}

// The published value of a slot: false when it has none; *good whether it is a measurement
// (the sensor sentinels are not).
bool ztdm9dev_value(const ztdm9_value_t &v, int32_t *value, bool *good) {
    const char *unit;
    unsigned decimals;
    if (v.type == 0 || !ztdm9dev_value_form(v.type, &unit, &decimals)) return false;
    *value = v.main;
    *good = v.valid != 0;
    switch (v.type) {
    case 3: case 4: case 13: case 15:
        if (v.s16 == -32768 || v.s16 == 32767) *good = false;
        break;
    case 22: case 23: case 24:
        if (uint16_t(v.s16) == 0x8000 || uint16_t(v.s16) == 0x7FFF) *good = false;
        break;
    default: break;
    }
    return true;
}

// The information text of a value kind's variables and series, made once per kind (a kind
// without a single published value has kind 0's).
const char *ztdm9dev_info(uint32_t type) {
    constexpr uint32_t kinds = 33;
    static const std::array<std::string, kinds> texts = [] {
        std::array<std::string, kinds> out;
        for (uint32_t t = 0; t < kinds; ++t) {
            const char *unit;
            unsigned decimals;
            ztdm9dev_value_form(t, &unit, &decimals);
            char mask[16] = "88888888";
            if (decimals > 0)
                std::snprintf(mask, sizeof mask, "%.*s.%.*s", int(8 - decimals), "88888888",
                              int(decimals), "888888");
            char text[96];
            std::snprintf(text, sizeof text,
                          "s9.%u|%s|%s|0|4|80000001|7fffffff|80000000|80000000|7", decimals, unit,
                          mask);
            out[t] = text;
        }
        return out;
    }();
    return texts[type < kinds ? type : 0].c_str();
}

// One published value as the variables and the log take it.
struct ztdm9dev_item {
    uint8_t slot;
    uint8_t type;
    bool good; // a measurement (the sensor sentinels are not)
    int32_t value;
    char description[sizeof(ztdm9_channel_name_t::name) + 1]; // the input's or channel's name
};

// The copy the variables and the log work on: the slots with a value, in slot order.
struct ztdm9dev_snapshot {
    const ztdm9dev_model *model = nullptr;
    bool valid = false;
    uint32_t count = 0;
    ztdm9dev_item items[ZTDM9_VALUE_SLOTS];
};

void ztdm9dev_snapshot_take(vqxs_device_t *device, ztdm9dev_snapshot *out) {
    ztdm9dev_private_t *p = ztdm9dev(device);
    vqxs_device_guard lock(device);
    out->model = p->model;
    out->valid = p->valid != 0 && device->status == VQXS_DEVICE_STATUS_OK;
    out->count = 0;
    const ztdm9_model_status_t &status = p->status[p->current];
    for (uint64_t rest = p->values; rest != 0; rest &= rest - 1) {
        const uint32_t slot = uint32_t(__builtin_ctzll(rest));
        if (slot >= ZTDM9_VALUE_SLOTS) break;
        ztdm9dev_item &item = out->items[out->count];
        const ztdm9_value_t &v = status.values.slots[slot];
        if (!ztdm9dev_value(v, &item.value, &item.good)) continue;
        item.slot = uint8_t(slot);
        item.type = uint8_t(v.type);
        const char *name = nullptr;
        if (slot < 16) name = status.inputs[slot].name;
        else if (slot >= 22 && slot < 40) name = status.slot_channels[slot - 22].name;
        const size_t n = name != nullptr ? strnlen(name, sizeof item.description - 1) : 0;
        if (n != 0) std::memcpy(item.description, name, n);
        item.description[n] = 0;
        ++out->count;
    }
}

// The variable names of a model's value slots, empty where the model has no such slot.
struct ztdm9dev_slot_names {
    char names[ZTDM9_VALUE_SLOTS][16];
};

ztdm9dev_slot_names ztdm9dev_make_slot_names(const ztdm9dev_model &model) {
    ztdm9dev_slot_names n{};
    for (uint32_t slot = 0; slot < ZTDM9_VALUE_SLOTS; ++slot)
        if (!ztdm9_device_var_name(model.inputs, model.ports, slot, n.names[slot],
                                   sizeof n.names[slot]))
            n.names[slot][0] = 0;
    return n;
}

// Made once per model: every publish names the same slots.
const ztdm9dev_slot_names &ztdm9dev_names_of(const ztdm9dev_model *model) {
    static const ztdm9dev_slot_names zt424 = ztdm9dev_make_slot_names(ztdm9dev_zt424);
    static const ztdm9dev_slot_names zt438 = ztdm9dev_make_slot_names(ztdm9dev_zt438);
    return model == &ztdm9dev_zt438 ? zt438 : zt424;
}

int ztdm9dev_publish(vqxs_device_t *device, vqxs_vars_t *vars) {
    ztdm9dev_snapshot s;
    ztdm9dev_snapshot_take(device, &s);
    if (s.model == nullptr) return 0;
    const ztdm9dev_slot_names &names = ztdm9dev_names_of(s.model);
    for (uint32_t i = 0; i < s.count; ++i) {
        const ztdm9dev_item &item = s.items[i];
        const char *name = names.names[item.slot];
        if (name[0] == 0) continue;
        const bool good = item.good && s.valid;
        uint8_t cell[5];
        vqxs_device_value_cell(item.value, good, cell);
        int rc = vqxs_device_add_var(device, vars, vqxs_device_var(device, int(item.slot)), good,
                                     cell, name,
                                     item.description[0] != 0 ? item.description : name,
                                     VQXS_DEVICE_VAR_GROUP_DEFAULT, VQXS_DEVICE_VAR_POSITION_NONE,
                                     0, ztdm9dev_info(item.type));
        if (rc != 0) return rc;
    }
    return 0;
}

struct ztdm9dev_log_job {
    const ztdm9dev_snapshot *snapshot;
    uint32_t time;
};

int ztdm9dev_log_writer(vqxs_device_t *device, vqxdb_t *db, void *user, uint32_t *time) {
    auto *job = static_cast<ztdm9dev_log_job *>(user);
    const ztdm9dev_snapshot &s = *job->snapshot;
    const ztdm9dev_slot_names &names = ztdm9dev_names_of(s.model);
    for (uint32_t i = 0; i < s.count; ++i) {
        const ztdm9dev_item &item = s.items[i];
        const char *name = names.names[item.slot];
        if (!item.good || name[0] == 0) continue;
        uint8_t record[VQXDB_DATA_RECORD_SIZE] = {};
        vqx::put_le32(record, job->time);
        vqxs_device_value_cell(item.value, true, record + 4);
        char table[320];
        std::snprintf(table, sizeof table, "%s/%s", device->db_name, name);
        int rc = vqxs_device_data_write(db, table, ztdm9dev_info(item.type), record);
        if (rc != 0) return rc;
    }
    *time = job->time;
    return 0;
}

int ztdm9dev_log(vqxs_device_t *device, uint32_t time) {
    ztdm9dev_snapshot s;
    ztdm9dev_snapshot_take(device, &s);
    if (!s.valid || s.model == nullptr) return 0;
    ztdm9dev_log_job job{&s, time};
    uint32_t t = time;
    return vqxs_device_write_log_data(device, ztdm9dev_log_writer, &job, &t, true, nullptr);
}

// ---- configuration and poll ----

bool ztdm9dev_auto_clock(vqxs_device_t *device) {
    if (device->auto_sync_clock != -1) return device->auto_sync_clock != 0;
    if (device->config == nullptr) return false;
    const vqxs_config_settings_t *s = vqxs_config_lock_paths(device->config);
    const bool on = s != nullptr && s->auto_sync_clock != 0;
    vqxs_config_unlock_paths(device->config);
    return on;
}

int ztdm9dev_configure(const ztdm9dev_model *model, vqxs_device_t *device,
                       vqxs_device_config_t *config) {
    device->data_version = VQXS_ZTDM9_RECORD_VERSION;
    ztdm9dev(device)->model = model;
    ztdm9_open_param_t param{};
    param.address = uint8_t(cfg_get_int_at(config->tree, config->section, "address", 255));
    param.timeout_ms = uint32_t(cfg_get_int_at(config->tree, config->section, "timeout", 0));
    param.attempts = uint32_t(cfg_get_int_at(config->tree, config->section, "attempts", 0));
    return vqxs_device_open(device, &param);
}

// The answers a poll asks only now and then (identification, names and slots), read without
// the device lock.
struct ztdm9dev_answers {
    ztdm9_info_t info;
    ztdm9_general_t general;
    ztdm9_slots_t slots;
};

// Whether the device's snapshot encodes its current-data record as it was at the last status
// set with that record (the status set's own condition for keeping it): a record the poll has
// not changed since then needs no new encoding and no compare.
bool ztdm9dev_snapshot_encodes_record(vqxs::device *object) {
    return object->data_flat() && object->snapshot()->length > 0 &&
           object->snapshot_source().size() == object->data_size() &&
           object->snapshot_version == object->data_version;
}

int ztdm9dev_poll(vqxs_device_t *device, vqxs_device_poll_t *poll, bool *read) {
    poll->interval_ms = device->poll_period != 0 ? device->poll_period : ztdm9dev_poll_ms;
    ztdm9dev_private_t *p = ztdm9dev(device);
    bool info_valid = false, names_valid = false;
    uint32_t tags[ZTDM9_MAX_TAGS];
    uint8_t next = 0;
    {
        vqxs_device_guard lock(device);
        info_valid = p->info_valid != 0;
        names_valid = p->names_valid != 0;
        std::memcpy(tags, p->tags, sizeof tags);
        next = uint8_t(p->current ^ 1);
    }
    // The status is read into the buffer no one else reads (only the poll changes which is
    // current), the rarer answers into records of their own.
    ztdm9_model_status_t &status = p->status[next];
    std::unique_ptr<ztdm9dev_answers> work;
    int rc = 0;
    bool info_read = false, names_read = false;
    if (!info_valid) {
        work = std::make_unique<ztdm9dev_answers>();
        rc = vqxs_device_call_on<ztdm9_info_request>(device, poll->request, &work->info);
        info_read = rc == 0;
    }
    if (rc == 0) rc = vqxs_device_call_on<ztdm9_status_request>(device, poll->request, &status);
    if (rc == 0 && (!names_valid || std::memcmp(tags, status.blocks.tags, sizeof tags) != 0)) {
        if (work == nullptr) work = std::make_unique<ztdm9dev_answers>();
        rc = vqxs_device_call_on<ztdm9_general_request>(device, poll->request, &work->general);
        if (rc == 0)
            rc = vqxs_device_call_on<ztdm9_slots_request>(device, poll->request, &work->slots);
        names_read = rc == 0;
    }
    if (rc != 0) {
        vqxs_device_guard lock(device);
        p->info_valid = 0; // identified again once it answers
        p->valid = 0;
        if (rc == VQXS_E_LOCKED) return rc;
        return vqxs_device_comm_error(device, rc);
    }
    const bool auto_read = vqxs_device_get_auto_log_read(device);
    const bool auto_clock = ztdm9dev_auto_clock(device);
    // The record is made in the device's current-data record itself: filled whole when the
    // identification or the names were read, else brought to this status in place, writing only
    // what changed. A record the poll left as it was is not handed to the status set (which would
    // compare it whole with the one its snapshot was encoded from).
    vqxs::device *object = vqxs::device::from_view(device);
    std::unique_ptr<vqxs_ztdm9_data_t> own;
    vqxs_ztdm9_data_t *record = nullptr;
    bool changed = true;
    {
        vqxs_device_guard lock(device);
        record = static_cast<vqxs_ztdm9_data_t *>(object->data_record());
        if (record == nullptr || object->data_size() != sizeof *record) {
            own = std::make_unique<vqxs_ztdm9_data_t>();
            record = own.get();
        }
        if (info_read) {
            p->info = work->info;
            p->info_valid = 1;
        }
        p->current = next;
        if (names_read) {
            std::memcpy(p->general, &work->general, sizeof p->general);
            p->slots = work->slots;
            std::memcpy(p->tags, status.blocks.tags, sizeof p->tags);
            p->names_valid = 1;
        }
        p->valid = 1;
        if (own == nullptr && p->record_filled != 0 && !info_read && !names_read) {
            changed = ztdm9_device_update_record(status, p->slots, &p->entries, record);
        } else {
            uint64_t entries = 0;
            ztdm9_device_fill_record(p->info, status, p->general, p->model->inputs, p->slots,
                                     record, &entries);
            if (own == nullptr) {
                p->entries = entries;
                p->record_filled = 1;
            }
        }
        p->values = own == nullptr ? p->entries : 0;
        if (own != nullptr)
            for (uint32_t s = 0; s < ZTDM9_VALUE_SLOTS; ++s)
                if (status.values.slots[s].type != 0) p->values |= uint64_t(1) << s;
        ztdm9dev_writer flags{record};
        flags.u8(ZTDM9_R_AUTO_READ, auto_read ? 1 : 0);
        flags.u8(ZTDM9_R_AUTO_CLOCK, auto_clock ? 1 : 0);
        changed = changed || flags.changed || own != nullptr ||
                  !ztdm9dev_snapshot_encodes_record(object);
    }
    vqxs_device_set_comm_time(device, 0, false);
    *read = true;
    return vqxs_device_set_status(device, VQXS_DEVICE_STATUS_OK, changed ? record : nullptr);
}

// ---- device functions ----

int ztdm9dev_firmware(vqxs_device_t *device, const receiver_image_t &in,
                      vqxs_device_request_t *request) {
    if (in.bytes.size() < 4 || vqx::get_be32(in.bytes.data()) != in.bytes.size() - 4)
        return vqxs_error_set_sys(SYS_LOG_WARNING, VQXS_E_VQXC_DATA, SYS_ERROR_INVALID_PARAMETER,
                                  "%s (%s): the firmware's length is not the bytes sent",
                                  ztdm9dev(device)->model->keyword, device->name);
    int rc = vqxs_device_call_on<ztdm9_firmware_request>(
        device, *request,
        dev_bytes<const ztdm9_firmware_t>{
            reinterpret_cast<const ztdm9_firmware_t *>(in.bytes.data()),
            uint32_t(in.bytes.size())});
    vqxs_device_guard lock(device);
    ztdm9dev(device)->info_valid = 0; // the module restarts with its new firmware
    return rc;
}

void ztdm9dev_server_clock(void *, ztdm9_clock_t *clock) {
    clock->seconds = uint32_t(sys_time_now());
    clock->value = 0;
}

int ztdm9dev_clock(vqxs_device_t *device, vqxs_device_request_t *request) {
    ztdm9_clock_request_t clock{ztdm9dev_server_clock, nullptr, 0};
    uint32_t answer = 0;
    int rc = vqxs_device_call_on<ztdm9_clock_set_request>(device, *request, &clock, &answer);
    if (rc == 0) vqxs_device_clock_sync_record(device, 0);
    return rc;
}

int ztdm9dev_clear_log(vqxs_device_t *device, vqxs_device_request_t *request) {
    return vqxs_device_call_on<ztdm9_clear_log_request>(device, *request);
}

int ztdm9dev_get_setup(vqxs_device_t *device, ztdm9_setup_t &out, vqxs_device_request_t *request) {
    return vqxs_device_call_on<ztdm9_config_read_request>(device, *request, &out.bytes);
}

int ztdm9dev_set_setup(vqxs_device_t *device, const ztdm9_setup_t &in,
                       vqxs_device_request_t *request) {
    int rc = vqxs_device_call_on<ztdm9_config_write_request>(device, *request, &in.bytes);
    vqxs_device_guard lock(device);
    ztdm9dev(device)->names_valid = 0; // read again at the next poll
    return rc;
}

int ztdm9dev_get_vstr(vqxs_device_t *device, ztdm9_vstr_t &out, vqxs_device_request_t *request) {
    ztdm9_text_t text{};
    int rc = vqxs_device_call_on<ztdm9_version_text_request>(device, *request, &text);
    if (rc != 0) return rc;
    if (text.length > ZTDM9_AREA) return ZTDM9_E_DATA;
    std::memset(out.bytes, 0, sizeof out.bytes);
    vqx::put_le32(out.bytes, text.length);
    std::memcpy(out.bytes + 4, text.text, text.length);
    return 0;
}

bool ztdm9dev_sms_pending(uint32_t status) {
    return status == ZTDM9_SMS_QUEUED || status == ZTDM9_SMS_RETRY || status == ZTDM9_SMS_SENDING;
}

int ztdm9dev_sms(vqxs_device_t *device, const vqxs_ztdm9_sms_t &in, ztdm9_sms_reply_t &out,
                 vqxs_device_request_t *request) {
    if (ztdm9_device_sms_check(in) != 0)
        return vqxs_error_set_sys(SYS_LOG_WARNING, VQXS_E_VQXC_DATA, SYS_ERROR_INVALID_PARAMETER,
                                  "%s (%s): invalid SMS recipient or text",
                                  ztdm9dev(device)->model->keyword, device->name);
    ztdm9_sms_answer_t answer{};
    int rc = vqxs_device_call_on<ztdm9_sms_send_request>(device, *request, &in, &answer);
    if (rc != 0) return rc;
    // Asked again until it is neither waiting nor being sent, at most twice the time-out.
    const uint64_t limit_ms = 2ull * 1000ull * (in.timeout_s != 0 ? in.timeout_s : 1);
    const uint64_t start = sys_tick_ms();
    const uint32_t number = answer.number;
    for (bool first = true; ztdm9dev_sms_pending(answer.state); first = false) {
        if (!first) {
            if (sys_tick_ms() - start >= limit_ms)
                return vqxs_error_set_sys(SYS_LOG_WARNING, VQXS_E_DEVICE_TIMEOUT, ZTDM9_E_TIMEOUT,
                                          "%s (%s): SMS still %s after %u s",
                                          ztdm9dev(device)->model->keyword, device->name,
                                          ztdm9_sms_state_name(answer.state),
                                          unsigned(limit_ms / 1000));
            // The caller may end the wait (an alarm output whose pool closes).
            if (request != nullptr && request->callback != nullptr) {
                const int percent = int((sys_tick_ms() - start) * 100 / limit_ms);
                const int stop = request->callback(request->user, DEV_PROGRESS_KIND, percent, 0, 0);
                if (stop != 0)
                    return vqxs_error_set_sys(SYS_LOG_WARNING, VQXS_E_CANCELLED, stop,
                                              "%s (%s): SMS no longer followed (still %s)",
                                              ztdm9dev(device)->model->keyword, device->name,
                                              ztdm9_sms_state_name(answer.state));
            }
            sys_sleep(ztdm9dev_sms_pause_ms);
        }
        uint32_t asked = number;
        rc = vqxs_device_call_on<ztdm9_sms_poll_request>(device, *request, &asked, &answer);
        if (rc != 0) return rc;
    }
    out.status = answer.state;
    out.modem = answer.third;
    return 0;
}

// The alarm outputs' SMS: call 1003 with the request (param1, exactly vqxs_ztdm9_sms_t) and
// its answer (param2, ztdm9_sms_reply_t), the same exchange as device function 1003.
int ztdm9dev_sms_call(vqxs_device_t *device, const vqxs_device_request_t *request) {
    if (request->param1 == nullptr || request->param2 == nullptr ||
        request->size1 != sizeof(vqxs_ztdm9_sms_t) || request->size2 != sizeof(ztdm9_sms_reply_t))
        return vqxs_error_set_sys(SYS_LOG_WARNING, VQXS_E_VQXC_DATA, SYS_ERROR_INVALID_PARAMETER,
                                  "%s (%s): SMS call without its request and answer records",
                                  ztdm9dev(device)->model->keyword, device->name);
    // The driver requests are made afresh (the call's sizes are its own records'), on the
    // call's queue place and with its progress callback, which may end the wait.
    vqxs_device_request_t follow{};
    vqxs_device_request_init(&follow, device, ZTDM9_DEV_SMS, nullptr, nullptr);
    follow.queue = request->queue;
    follow.node = request->node;
    follow.priority = request->priority;
    follow.callback = request->callback;
    follow.user = request->user;
    return ztdm9dev_sms(device, *static_cast<const vqxs_ztdm9_sms_t *>(request->param1),
                        *static_cast<ztdm9_sms_reply_t *>(request->param2), &follow);
}

// A relay order of the alarm outputs. The module's relay request (driver request 13) takes two
// bytes whose layout is not known: the order is refused unsent rather than guessed at. The
// module's own alarms may drive the same output: the whole configuration is read and what its
// alarms do with the order's output bit told as own_rules.
int ztdm9dev_relay_order(vqxs_device_t *device, vqxs_device_request_t *request) {
    auto *order = static_cast<vqxs_relay_order_t *>(request->param1);
    if (order == nullptr) return VQXS_E_VQXC_DATA;
    const ztdm9dev_model *model = ztdm9dev(device)->model;
    char keyword[sizeof order->keyword + 1] = {};
    std::memcpy(keyword, order->keyword, sizeof order->keyword);
    const int bit = ztdm9_device_output_bit(keyword, model->ports);
    order->own_rules = 0;
    order->rules_read = 0;
    order->rules_missed = 0;
    if (bit < 0) return VQXS_E_NOT_SUPPORTED;
    auto config = std::make_unique<ztdm9_setup_t>();
    vqxs_device_request_t read{};
    vqxs_device_request_init(&read, device, ZTDM9_DEV_GET_SETUP, nullptr, nullptr);
    read.queue = request->queue;
    read.node = request->node;
    read.priority = request->priority;
    if (ztdm9dev_get_setup(device, *config, &read) == 0) {
        order->rules_read = 1;
        order->own_rules = ztdm9_device_rules_drive(config->bytes, bit) ? 1 : 0;
    } else {
        order->rules_missed = 1;
    }
    return VQXS_E_NOT_SUPPORTED;
}

// The calls the class answers itself; every other code goes to the driver.
int ztdm9dev_query(vqxs_device_t *device, int32_t code, void *arg) {
    auto *request = static_cast<vqxs_device_request_t *>(arg);
    if (code != VQXS_QUERY_CALL || request == nullptr) return VQXS_E_NOT_SUPPORTED;
    switch (request->code) {
    case ZTDM9_DEV_SMS:
        return ztdm9dev_sms_call(device, request);
    case VQXS_RELAY_ORDER:
        return ztdm9dev_relay_order(device, request);
    default:
        return VQXS_E_NOT_SUPPORTED;
    }
}

using ztdm9dev_setup = vqxs_record<ztdm9_setup_t, ztdm9_setup_serialize>;
using ztdm9dev_vstr = vqxs_record<ztdm9_vstr_t, ztdm9_vstr_serialize>;
using ztdm9dev_image = vqxs_record<receiver_image_t, vqxc_receiver_image_serialize>;
using ztdm9dev_sms_in = vqxs_record<vqxs_ztdm9_sms_t, vqxs_ztdm9_sms_serialize>;
using ztdm9dev_sms_out = vqxs_record<ztdm9_sms_reply_t, ztdm9_sms_reply_serialize>;

constexpr uint8_t ztdm9dev_read_rights =
    VQXS_RIGHT_READ | VQXS_RIGHT_OPERATE | VQXS_RIGHT_CONFIGURE | VQXS_RIGHT_ADMIN;
constexpr uint8_t ztdm9dev_operate_rights =
    VQXS_RIGHT_OPERATE | VQXS_RIGHT_CONFIGURE | VQXS_RIGHT_ADMIN;
constexpr uint8_t ztdm9dev_configure_rights = VQXS_RIGHT_CONFIGURE | VQXS_RIGHT_ADMIN;

const vqxs_device_command_entry_t ztdm9dev_functions[] = {
    vqxs_device_function<ztdm9dev_image, vqxs_no_record, ztdm9dev_firmware>(
        ZTDM9_DEV_FIRMWARE, VQXS_RIGHT_ADMIN, "Aktualizacja firmware"),
    vqxs_device_function<vqxs_no_record, vqxs_no_record, ztdm9dev_clock>(
        ZTDM9_DEV_CLOCK, ztdm9dev_operate_rights, "Ustawianie czasu"),
    vqxs_device_function<vqxs_no_record, vqxs_no_record, ztdm9dev_clear_log>(
        ZTDM9_DEV_CLEAR_LOG, ztdm9dev_configure_rights, "Kasowanie pamięci rejestracji"),
    vqxs_device_function<vqxs_no_record, ztdm9dev_setup, ztdm9dev_get_setup>(
        ZTDM9_DEV_GET_SETUP, ztdm9dev_read_rights, "Odczyt ustawień", 1),
    vqxs_device_function<ztdm9dev_setup, vqxs_no_record, ztdm9dev_set_setup>(
        ZTDM9_DEV_SET_SETUP, ztdm9dev_configure_rights, "Zapis ustawień"),
    vqxs_device_function<vqxs_no_record, ztdm9dev_vstr, ztdm9dev_get_vstr>(
        ZTDM9_DEV_GET_VSTR, ztdm9dev_read_rights, "Odczyt ustawień", 1),
    vqxs_device_function<ztdm9dev_sms_in, ztdm9dev_sms_out, ztdm9dev_sms>(
        ZTDM9_DEV_SMS, ztdm9dev_operate_rights, "Wysyłanie SMS"),
    {-1, 0, nullptr, nullptr, nullptr, nullptr, 0},
};

int zt424dev_configure(vqxs_device_t *device, vqxs_device_config_t *config) {
    return ztdm9dev_configure(&ztdm9dev_zt424, device, config);
}
int zt438dev_configure(vqxs_device_t *device, vqxs_device_config_t *config) {
    return ztdm9dev_configure(&ztdm9dev_zt438, device, config);
}

// The two models' rows differ in their keyword, driver and model.
constexpr vqxs_device_class_ops_t ztdm9dev_row(const char *keyword, const dev_driver_t *driver,
                                               int (*configure)(vqxs_device_t *,
                                                                vqxs_device_config_t *)) {
    return {
        .keyword = keyword,
        .driver = driver,
        .private_size = sizeof(ztdm9dev_private_t),
        .data_size = VQXS_ZTDM9_RECORD_SIZE,
        .data_serializer = vqxs_ztdm9_data_serialize,
        .data_flat = true,
        .var_count = ZTDM9_VALUE_SLOTS,
        .configure = configure,
        .poll = ztdm9dev_poll,
        .log = ztdm9dev_log,
        .publish = ztdm9dev_publish,
        .functions = ztdm9dev_functions,
        .query = ztdm9dev_query,
    };
}

const vqxs_device_class_ops_t zt424_device_class =
    ztdm9dev_row("ZT424", &dev_zt424_driver, zt424dev_configure);
const vqxs_device_class_ops_t zt438_device_class =
    ztdm9dev_row("ZT438", &dev_zt438_driver, zt438dev_configure);

} // namespace

int ztdm9_device_output_bit(const char *keyword, uint32_t ports) {
    if (keyword == nullptr) return -1;
    if (std::strcmp(keyword, "dout1") == 0) return 0;
    if (std::strcmp(keyword, "dout2") == 0) return 1;
    if (std::strlen(keyword) != 3 || keyword[0] != 'r' || (keyword[2] != 'a' && keyword[2] != 'b'))
        return -1;
    const int module = keyword[1] - '1'; // 0..5
    if (module < 0 || uint32_t(module) >= ports || module > 5) return -1;
    const int relay = module * 2 + (keyword[2] - 'a');
    return relay < 6 ? 2 + relay : 10 + (relay - 6);
}

bool ztdm9_device_rules_drive(const uint8_t *config, int bit) {
    if (config == nullptr || bit < 0 || bit > 15) return false;
    uint32_t flags = 0;
    std::memcpy(&flags, config + ZTDM9_SETUP_ALARM_FLAGS, sizeof flags);
    if ((flags & 1u) == 0) return false;
    for (uint32_t i = 0; i < ZTDM9_SETUP_ALARM_COUNT; ++i) {
        const uint8_t *alarm = config + ZTDM9_SETUP_ALARMS + ZTDM9_SETUP_ALARM_SIZE * i;
        uint16_t outputs = 0;
        std::memcpy(&outputs, alarm + 4, sizeof outputs);
        if ((alarm[0] & 0x80) != 0 && (outputs & (1u << bit)) != 0) return true;
    }
    return false;
}

int zt424_device_query(vqxs_device_t *device, int32_t code, void *arg) {
    return vqxs_device_class_query(&zt424_device_class, device, code, arg);
}

int zt438_device_query(vqxs_device_t *device, int32_t code, void *arg) {
    return vqxs_device_class_query(&zt438_device_class, device, code, arg);
}
