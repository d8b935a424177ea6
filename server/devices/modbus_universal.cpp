// The configurable Modbus device class.
#include "devices/modbus_universal.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <string>
#include <vector>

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
#include "devices/time_source.h"
#include "devices/value_map.h"
#include "modbus/modbus.h"
#include "records/modbus_universal_record.h"

namespace {

// Polls a configurable set of Modbus registers and coils and turns them into current data,
// variables, log records and writes. Configuration builds a sorted register table, joins
// neighbouring addresses into blocks and hangs the finished state on the private record. A poll
// walks the table in that order, so the register heading a block reads it and the later ones take
// their words from it. Each result is scaled, filtered and stored in the published list, which the
// current-data record shares. The device lock guards those values and is released around driver
// requests. Writes find their register by its configuration index and reverse the scaling.
constexpr uint32_t mbudev_invalid_float_var = 0x4D000000u; // shown as "no value"
constexpr uint32_t mbudev_invalid_float_log = 0x49742410u; // 1000001.0: the logs' marker
constexpr int mbudev_e_bad_request = 87;

sys_debug_category_t g_mbudev_debug;
// The constant exists for its initialiser: the comma expression registers the trace category
// during static initialisation, before a poll can use its number.
[[maybe_unused]] const bool g_mbudev_debug_registered =
    (sys_debug_trace_register(&g_mbudev_debug, "mbu"), true);

// The per-device state the private record points to.
struct mbudev_state {
    // Sorted by register number and bit. registers, reads and values run in parallel: entry i of
    // each belongs to the same register, so none may be reordered alone.
    std::vector<mbu_register_t> registers;
    struct read_state {
        // 0 means never attempted, which is why the poll stores 1 when the clock itself reads 0.
        uint32_t attempt; // monotonic s of the last attempt
        uint8_t ok;
    };
    std::vector<read_state> reads;
    // The current values: the items of the published list, which the device's current-data
    // record points into (changed under the device lock).
    std::vector<vqxc_mbu_value_t *> values;
    // Owns the value items; the values vector above only points at them, so they are freed through
    // this list.
    vqxc_mbu_data_t published{};
    // -1 takes the device's own setting and 0 switches the clock check off; other values are
    // passed on as the time source.
    int32_t auto_sync_clock = -1;
    uint32_t device_type = 0;
    uint32_t last_clock_check = 0;
    bool clock_checked = false;
    // Carried from poll to poll. Starting as a timeout, it keeps a device from counting as good
    // before some register has been read.
    int last_error = VQXS_E_DEVICE_TIMEOUT;
    uint32_t float_order = 0;
    uint32_t int32_order = 0;
};

// The private record (zeroed by the framework): plain data only.
struct mbudev_private_t {
    // Owned here: set at the end of mbudev_config, freed and cleared by mbudev_stop. It is null
    // outside that span, so users of mbudev() test the result.
    mbudev_state *state;
};

mbudev_state *mbudev(vqxs_device_t *device) {
    auto *p = static_cast<mbudev_private_t *>(device->private_data);
    return p != nullptr ? p->state : nullptr;
}

using mbudev_lock = valmap_lock;

// The device lock taken and released as the poll goes (released at the end of its scope).
class mbudev_held {
  public:
    explicit mbudev_held(vqxs_device_t *device) : device_(device) {}
    ~mbudev_held() { unlock(); }
    mbudev_held(const mbudev_held &) = delete;
    mbudev_held &operator=(const mbudev_held &) = delete;
    // Locking twice or unlocking twice does nothing, so the poll loop can call these on paths
    // where the state of the lock differs.
    void lock() {
        if (!on_) vqxs_device_lock(device_);
        on_ = true;
    }
    void unlock() {
        if (on_) vqxs_device_unlock(device_);
        on_ = false;
    }

  private:
    vqxs_device_t *device_;
    bool on_ = false;
};

std::string mbudev_error_text(int rc) {
    char text[128];
    vqxs_status_describe(rc, text, sizeof text);
    return text;
}

bool mbudev_is_32(uint8_t type) {
    return type == MODBUS_TYPE_U32 || type == MODBUS_TYPE_I32 || type == MODBUS_TYPE_FLOAT;
}

bool mbudev_is_signed(uint8_t type) {
    return type == MODBUS_TYPE_I8 || type == MODBUS_TYPE_I16 || type == MODBUS_TYPE_I32;
}

// Scaling yields fractions even from an integer register, so a scaled register is handled as a
// float in cells, info text and writes.
bool mbudev_is_float(const mbu_register_t &r) {
    return r.scale != 0 || r.type == MODBUS_TYPE_FLOAT;
}

uint32_t mbudev_order(const mbudev_state &st, const mbu_register_t &r) {
    return r.type == MODBUS_TYPE_FLOAT ? st.float_order : st.int32_order;
}

uint32_t mbudev_now_s() {
    return uint32_t(sys_tick_sec());
}

// A double as a 32-bit integer that saturates instead of wrapping (NaN gives 0).
int32_t mbudev_saturate_i32(double v) {
    return valmap_saturate_i32(v);
}

// NaN, zero and negative numbers give 0, and large ones stop at the maximum. The tests come before
// the cast because converting an out-of-range double is undefined. Example: 70000.9 gives 70000.
uint32_t mbudev_saturate_u32(double v) {
    if (std::isnan(v) || v <= 0) return 0;
    if (v >= 4294967295.0) return UINT32_MAX;
    return uint32_t(v);
}

// The raw form of a number as the register type keeps it: signed types as their 32-bit
// two's complement, the others unsigned.
uint32_t mbudev_raw_of(double v, uint8_t type) {
    // This matches the raw form mbudev_convert produces, so filtered and unfiltered values compare
    // alike. Example: -2 for a 16-bit signed type gives 0xFFFFFFFE.
    return mbudev_is_signed(type) ? uint32_t(mbudev_saturate_i32(v)) : mbudev_saturate_u32(v);
}

// The register value of the raw bits as read, by type: {value, raw, valid}.
void mbudev_convert(uint8_t type, uint32_t bits, double *value, uint32_t *raw, uint8_t *valid) {
    *valid = 1;
    // Narrow signed types are cut to their width first and then sign-extended. Example: bits
    // 0x00FE as I8 become -2, so raw is 0xFFFFFFFE and value -2.0; as U8 they stay 254.
    switch (type) {
    case MODBUS_TYPE_U8:
        *raw = bits & 0xFFu;
        *value = double(*raw);
        break;
    case MODBUS_TYPE_I8:
        *raw = uint32_t(int32_t(int8_t(bits & 0xFFu)));
        *value = double(int32_t(*raw));
        break;
    case MODBUS_TYPE_I16:
        *raw = uint32_t(int32_t(int16_t(bits & 0xFFFFu)));
        *value = double(int32_t(*raw));
        break;
    case MODBUS_TYPE_U32:
        *raw = bits;
        *value = double(bits);
        break;
    case MODBUS_TYPE_I32:
        *raw = bits;
        *value = double(int32_t(bits));
        break;
    case MODBUS_TYPE_FLOAT: {
        *raw = bits;
        float f;
        // Copying the bytes reinterprets the bits as a float without breaking the aliasing rules.
        std::memcpy(&f, &bits, sizeof f);
        // All exponent bits set: infinity or NaN, no measurement.
        if ((bits & 0x7F800000u) == 0x7F800000u) {
            *valid = 0;
            *value = 0;
        } else {
            *value = double(f);
        }
        break;
    }
    default: // one register, unsigned
        *raw = bits & 0xFFFFu;
        *value = double(*raw);
        break;
    }
}

// ---- configuration ----

void mbudev_text(const cfg_node_t *tree, const char *section, const std::string &key,
                 char *out, size_t size) {
    // A missing key gives an empty string, and text longer than the field is cut but still
    // terminated.
    const char *v = cfg_get_value_at(tree, section, key.c_str());
    std::snprintf(out, size, "%s", v != nullptr ? v : "");
}

double mbudev_double(const cfg_node_t *tree, const char *section, const std::string &key,
                     double def) {
    return valmap_config_double(tree, section, key, def);
}

int mbudev_int(const cfg_node_t *tree, const char *section, const std::string &key, int def) {
    return cfg_get_int_at(tree, section, key.c_str(), def);
}

mbu_register_t mbudev_read_register(const cfg_node_t *tree, const char *section, uint32_t n) {
    // Keys carry the register's number as a suffix: "modbus_reg" for n = 3 becomes "modbus_reg3".
    auto k = [n](const char *base) { return std::string(base) + std::to_string(n); };
    mbu_register_t r{};
    // The position in the configuration is the register's lasting identity. Sorting changes its
    // place in the table, but writes and logging commands still find it by this index.
    r.index = n;
    r.index16 = uint16_t(n);
    r.data_number = mbudev_int(tree, section, k("modbus_data_number"), 1) != 0 ? 1 : 0;
    r.reg = uint16_t(mbudev_int(tree, section, k("modbus_reg"), 0));
    r.read_code = uint8_t(mbudev_int(tree, section, k("modbus_read_code"), 0));
    r.type = uint8_t(mbudev_int(tree, section, k("modbus_type"), 0));
    r.address = mbu_protocol_address(r.reg, r.read_code, r.data_number);
    int bit = mbudev_int(tree, section, k("bit_number"), 0);
    // Bits count from 1; 0 means the whole register, and a number outside 1 to 32 is treated the
    // same way.
    r.bit = uint8_t(bit >= 1 && bit <= 32 ? bit : 0);
    mbudev_text(tree, section, k("modbus_name"), r.name, sizeof r.name);
    // The name also serves as variable name and as part of the log table's path, so an empty one
    // is replaced. Example: register 40010 with bit 3 becomes "Reg40010 bit 3".
    if (r.name[0] == '\0') {
        if (r.bit != 0)
            std::snprintf(r.name, sizeof r.name, "Reg%d bit %d", int(r.reg), int(r.bit));
        else
            std::snprintf(r.name, sizeof r.name, "Reg%d", int(r.reg));
    }
    mbudev_text(tree, section, k("modbus_description"), r.description, sizeof r.description);
    mbudev_text(tree, section, k("modbus_unit"), r.unit, sizeof r.unit);
    mbudev_text(tree, section, k("modbus_unit_type"), r.unit_type, sizeof r.unit_type);
    r.scale = mbudev_int(tree, section, k("scale_enable"), 0) != 0 ? 1 : 0;
    r.scale_a = mbudev_double(tree, section, k("scale_a"), 0.0);
    r.scale_b = mbudev_double(tree, section, k("scale_b"), 0.0);
    valmap_config_filter(tree, section, n, &r.filter, &r.weight);
    r.range = mbudev_int(tree, section, k("range"), 0) != 0 ? 1 : 0;
    r.range_from = float(mbudev_double(tree, section, k("range_from"), 0.0));
    r.range_to = float(mbudev_double(tree, section, k("range_to"), 0.0));
    // Without the key a register is read-only; writing has to be enabled explicitly.
    r.read_only = mbudev_int(tree, section, k("modbus_read_only"), 1) != 0 ? 1 : 0;
    r.log = mbudev_int(tree, section, k("log_enable"), 0) != 0 ? 1 : 0;
    r.separate = mbudev_int(tree, section, k("separate_reading"), 0) != 0 ? 1 : 0;
    int decimals = mbudev_int(tree, section, k("decimal_pos"), 3);
    // Clamped while still an int, because narrowing first would turn 256 into 0 and -1 into 255.
    r.decimals = uint8_t(std::clamp(decimals, 0, 10));
    r.id_group = uint16_t(mbudev_int(tree, section, k("id_group"), 0));
    if (r.bit != 0) {
        // One bit is a state: neither scaled nor smoothed.
        r.scale = 0;
        r.filter = 0;
        r.scale_a = r.scale_b = 0;
        r.weight = 1.0;
    }
    // The register's own width. mbu_plan_blocks replaces it with a block length for registers read
    // in blocks; separate ones keep it.
    r.count = mbudev_is_32(r.type) ? 2 : 1;
    return r;
}

int mbudev_config(vqxs_device_t *device, vqxs_device_config_t *config) {
    auto *p = static_cast<mbudev_private_t *>(device->private_data);
    device->data_version = VQXC_MBU_RECORD_VERSION;
    const cfg_node_t *tree = config->tree;
    const char *section = config->section;
    uint32_t count = 0;
    int rc = vqxs_device_config_count(tree, cfg_find_node(tree, nullptr, section),
                                      "modbus_record_count", VQXS_DEVICE_RECORD_COUNT_MAX, &count);
    // Up to the final step a failure returns before p->state is set, so a half-built state never
    // becomes visible.
    if (rc != 0) return rc;
    auto *st = new (std::nothrow) mbudev_state;
    if (st == nullptr) return vqxs_error_no_memory();
    st->auto_sync_clock = mbudev_int(tree, section, "auto_sync_clock", -1);
    st->device_type = uint32_t(mbudev_int(tree, section, "modbus_device_type", 0));
    // Masked to 0 to 3, the four orders mbu_combine_words knows.
    st->float_order = uint32_t(mbudev_int(tree, section, "modbus_float_bytes_order", 0)) & 3u;
    st->int32_order = uint32_t(mbudev_int(tree, section, "modbus_int32_bytes_order", 0)) & 3u;
    int unit = mbudev_int(tree, section, "modbus_address", 255);
    // The vectors and strings may throw. The list is not initialised yet at this stage, so
    // deleting the state is the whole clean-up.
    try {
        st->registers.reserve(count);
        for (uint32_t n = 0; n < count; ++n) {
            mbu_register_t r = mbudev_read_register(tree, section, n);
            vqxs_log(5, "reg_number: %u", unsigned(r.reg));
            vqxs_log(5, "type: %u", unsigned(r.type));
            st->registers.push_back(r);
        }
        // By number, then bit; equal ones keep the configuration's order (each goes before
        // the first with a greater number, or an equal number and a greater bit).
        std::stable_sort(st->registers.begin(), st->registers.end(),
                         [](const mbu_register_t &a, const mbu_register_t &b) {
                             return a.reg < b.reg || (a.reg == b.reg && a.bit < b.bit);
                         });
        // Must follow the sort. In ascending order the lowest address of a run heads the block,
        // and the poll, walking the same order, reads that block before it reaches the registers
        // inside.
        mbu_plan_blocks(st->registers.data(), st->registers.size());
        st->reads.assign(st->registers.size(), {});
        // Reserving here, inside the try, means the push_back in the later loop needs no
        // allocation and cannot throw where nothing catches it.
        st->values.reserve(st->registers.size());
    } catch (const std::bad_alloc &) {
        delete st;
        return vqxs_error_no_memory();
    }
    list_init(&st->published.values, true);
    for (const mbu_register_t &r : st->registers) {
        // calloc leaves valid at 0, so a register counts as having no value until its first
        // successful read.
        auto *v = static_cast<vqxc_mbu_value_t *>(std::calloc(1, sizeof(vqxc_mbu_value_t)));
        if (v == nullptr || list_append(&st->published.values, v) == nullptr) {
            // An item that could not be appended is not in the list yet and is freed on its own;
            // the earlier ones go with the list. Freeing a null pointer does nothing.
            std::free(v);
            vqxc_modbus_universal_data_free(&st->published);
            delete st;
            return vqxs_error_no_memory();
        }
        v->reg = r.reg;
        v->bit = r.bit;
        v->is_float = mbudev_is_float(r) ? 1 : 0;
        v->index = r.index;
        st->values.push_back(v);
    }
    {
        mbudev_lock lock(device);
        // The state is attached only when complete. If opening the driver then fails, it stays
        // attached and mbudev_stop frees it.
        p->state = st;
    }
    return vqxs_device_open(device, modbus_open_param(uint8_t(unit)));
}

void mbudev_stop(vqxs_device_t *device) {
    auto *p = static_cast<mbudev_private_t *>(device->private_data);
    // A device that was never configured, or was already stopped, has nothing to release.
    if (p == nullptr || p->state == nullptr) return;
    mbudev_state *st;
    {
        mbudev_lock lock(device);
        st = p->state;
        // The current-data record points into the published list: both go with the device.
        void *record = vqxs::device::from_view(device)->data_record();
        // The record holds a copy of the list head. It is zeroed before the items are freed, under
        // the same lock, so that it never refers to freed items.
        if (record != nullptr) std::memset(record, 0, vqxs::device::from_view(device)->data_size());
        vqxc_modbus_universal_data_free(&st->published);
        p->state = nullptr;
    }
    delete st;
}

// ---- publication ----

// Publishes status 0 with the current-data record: the published list, which holds the
// present values.
int mbudev_publish(vqxs_device_t *device, mbudev_state *st) {
    vqxc_mbu_data_t record{};
    {
        mbudev_lock lock(device);
        // A period of 0 tells readers of the record that the device is not logging at present.
        st->published.log_period = device->log_run ? device->log_period : 0;
        // Copies the list head only; the items stay shared with the state. Later value changes
        // therefore show through the current-data record, which is why they are made under the
        // device lock.
        record = st->published;
    }
    // Called after the inner scope has released the lock.
    return vqxs_device_set_status(device, VQXS_DEVICE_STATUS_OK, &record);
}

// ---- poll ----

// One block read during a poll.
struct mbudev_block {
    uint8_t read_code;
    // Kept with the block so that the registers inside a failed block report the same error
    // without another request.
    int rc;
    uint16_t start;
    // Coverage is judged by what was asked for, not by what arrived, so a register still finds its
    // block when the read failed and no words were stored.
    uint16_t requested; // registers (coils) asked for
    std::vector<uint16_t> words;
    std::vector<uint8_t> coils;
};

// A driver request made for its kind, through the poll's queue and access request.
int mbudev_request(vqxs_device_t *device, vqxs_device_poll_t *poll,
                   const dev_driver_request_t &made) {
    // Works on a copy: the poll's request stays unchanged as the template for the next one.
    vqxs_device_request_t request = poll->request;
    vqxs_device_request_set(&request, made);
    return vqxs_device_call(device, &request);
}

// Reads one register of the plan, or takes it from a block read before in this poll:
// {result, value, raw, valid}.
int mbudev_read(vqxs_device_t *device, vqxs_device_poll_t *poll, mbudev_state *st,
                const mbu_register_t &r, std::vector<mbudev_block> &blocks, double *value,
                uint32_t *raw, uint8_t *valid) {
    *valid = 0;
    const mbudev_block *block = nullptr;
    // A separately read register uses the driver's typed request, which gets the byte order along.
    // Coils, read code 2, take the block path below even when marked separate.
    if (r.separate && r.read_code != 2) {
        modbus_value_t in{}, out{};
        in.reg = r.address;
        in.type = r.type;
        in.order = mbudev_order(*st, r);
        int rc = mbudev_request(
            device, poll,
            r.read_code == 0 ? dev_request_make<modbus_read_input_value_request>(&in, &out)
                             : dev_request_make<modbus_read_holding_value_request>(&in, &out));
        if (rc != 0) return rc;
        // Floats arrive as a double and skip mbudev_convert. Infinity and NaN make the value
        // invalid, and raw gets the saturated integer form instead of the float's bits.
        if (r.type == MODBUS_TYPE_FLOAT) {
            *valid = std::isfinite(out.value.d) ? 1 : 0;
            *value = *valid ? out.value.d : 0;
            *raw = uint32_t(mbudev_saturate_i32(*value));
            return 0;
        }
        uint32_t bits = 0;
        switch (r.type) {
        case MODBUS_TYPE_U8: bits = out.value.u8; break;
        // The cast to the unsigned type of equal width keeps the bare register bits;
        // mbudev_convert extends the sign afterwards. Example: -2 becomes 0xFE here.
        case MODBUS_TYPE_I8: bits = uint8_t(out.value.i8); break;
        case MODBUS_TYPE_I16: bits = uint16_t(out.value.i16); break;
        case MODBUS_TYPE_U32:
        case MODBUS_TYPE_I32: bits = out.value.u32; break;
        default: bits = out.value.u16; break;
        }
        mbudev_convert(r.type, bits, value, raw, valid);
        return 0;
    }
    // A count above 0 marks the head of a block, which does the reading. Registers inside a block
    // have 0.
    if (r.count > 0) {
        mbudev_block b{};
        b.read_code = r.read_code;
        b.start = r.address;
        b.requested = r.count;
        modbus_range_t range{r.address, r.count};
        if (r.read_code == 2) {
            auto coils = std::make_unique<modbus_coils_t>();
            b.rc = mbudev_request(device, poll,
                                  dev_request_make<modbus_read_coils_request>(&range, coils.get()));
            if (b.rc == 0) {
                // Takes no more states than were asked for and no more than the driver reports.
                uint16_t n = std::min<uint16_t>(coils->count, r.count);
                b.coils.assign(coils->states, coils->states + n);
            }
        } else {
            auto regs = std::make_unique<modbus_block_t>();
            b.rc = mbudev_request(
                device, poll,
                r.read_code == 0
                    ? dev_request_make<modbus_read_input_registers_request>(&range, regs.get())
                    : dev_request_make<modbus_read_holding_registers_request>(&range, regs.get()));
            if (b.rc == 0) {
                uint16_t n = std::min<uint16_t>(regs->count, r.count);
                b.words.assign(regs->values, regs->values + n);
            }
        }
        // Stored even when the request failed, so the following registers find the error. The
        // pointer is taken after push_back, since growing the vector moves its elements.
        blocks.push_back(std::move(b));
        block = &blocks.back();
    } else {
        // Inside a block: the block of its own table that covers its address, read in this
        // poll (a block of another table read in between has nothing of it).
        for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
            if (it->read_code == r.read_code && it->start <= r.address &&
                r.address < uint32_t(it->start) + it->requested) {
                block = &*it;
                break;
            }
        // This happens when the block's head was skipped because it is still waiting for its
        // retry.
        if (block == nullptr) return VQXS_E_UNKNOWN; // its block was not read in this poll
    }
    if (block->rc != 0) return block->rc;
    // Position within the block: address 103 in a block starting at 100 is entry 3.
    uint32_t offset = uint32_t(r.address - block->start);
    if (r.read_code == 2) {
        uint32_t bits = offset < block->coils.size() ? block->coils[offset] : 0;
        mbudev_convert(MODBUS_TYPE_U8, bits, value, raw, valid);
        return 0;
    }
    uint32_t bits = 0;
    // A 32-bit value takes two neighbouring words, so both must lie within what was received.
    if (mbudev_is_32(r.type)) {
        if (offset + 1 < block->words.size())
            bits = mbu_combine_words(block->words[offset], block->words[offset + 1],
                                     mbudev_order(*st, r));
    } else if (offset < block->words.size()) {
        bits = block->words[offset];
    }
    mbudev_convert(r.type, bits, value, raw, valid);
    return 0;
}

// The DA-605 module's clock: read, compared with the reference and set when it differs.
// Answers the module's time (Unix s) when it was read, else 0.
uint32_t mbudev_clock_check(vqxs_device_t *device, vqxs_device_poll_t *poll, mbudev_state *st) {
    uint32_t now = mbudev_now_s();
    // The flag lets the first call through whatever the clock shows. The unsigned difference stays
    // right when the seconds counter wraps.
    if (st->clock_checked && now - st->last_clock_check < MBU_CLOCK_CHECK_S) return 0;
    st->clock_checked = true;
    // Noted before anything is read, so a module that does not answer is asked again only after
    // the full period instead of at every poll.
    st->last_clock_check = now;
    int32_t source = st->auto_sync_clock;
    if (source == -1) source = device->auto_sync_clock;
    if (source == 0) return 0;
    // Year, month, day, hour, minute, second in input registers 14 down to 9.
    int parts[6];
    for (int i = 0; i < 6; ++i) {
        modbus_value_t in{}, out{};
        // i = 0 reads register 14, the year, and i = 5 reads register 9, the second. The write
        // loop below uses the same mapping.
        in.reg = uint16_t(14 - i);
        in.type = MODBUS_TYPE_U16;
        int rc = mbudev_request(device, poll,
                                dev_request_make<modbus_read_input_value_request>(&in, &out));
        if (rc != 0) {
            vqxs_log(4, "modbus universal: DA-605 read time error <%s>", mbudev_error_text(rc).c_str());
            return 0;
        }
        parts[i] = out.value.u16;
    }
    std::tm tm{};
    // std::tm counts years from 1900 and months from 0; both shifts are undone before writing.
    tm.tm_year = parts[0] - 1900;
    tm.tm_mon = parts[1] - 1;
    tm.tm_mday = parts[2];
    tm.tm_hour = parts[3];
    tm.tm_min = parts[4];
    tm.tm_sec = parts[5];
    // -1 lets mktime work out whether daylight saving time applies, as the module supplies no such
    // flag.
    tm.tm_isdst = -1;
    time_t device_time = std::mktime(&tm);
    int64_t reference = vqxs_time_get_for_sync(source, int64_t(device_time), 30, nullptr);
    // A negative reference leaves the module's clock untouched.
    if (reference >= 0) {
        vqxs_log(5, "modbus universal <%s> sync time: diff <%+ds>", device->name,
                 int(int64_t(device_time) - reference));
        time_t ref = time_t(reference);
        std::tm set{};
        // The module keeps local time: mktime read it as such, so the reference goes back through
        // localtime_r.
        localtime_r(&ref, &set);
        const int values[6] = {set.tm_year + 1900, set.tm_mon + 1, set.tm_mday,
                               set.tm_hour,        set.tm_min,     set.tm_sec};
        for (int i = 0; i < 6; ++i) {
            modbus_value_t w{};
            w.reg = uint16_t(14 - i);
            w.type = MODBUS_TYPE_U16;
            w.value.u16 = uint16_t(values[i]);
            int rc = mbudev_request(device, poll, dev_request_make<modbus_write_value_request>(&w));
            if (rc != 0) {
                vqxs_log(3, "modbus universal: DA-605 write time error <%s>", mbudev_error_text(rc).c_str());
                break;
            }
        }
    }
    // This is the time read before any correction. A date mktime cannot convert gives -1 and is
    // reported as 0.
    return device_time > 0 ? uint32_t(device_time) : 0;
}

// The value cell of a register's variable (invalid_float: the marker of an invalid float).
void mbudev_cell(const mbu_register_t &r, const vqxc_mbu_value_t &v, uint32_t invalid_float,
                 uint8_t cell[5]) {
    // Four little-endian bytes hold the value and the fifth stays 0. A float register stores the
    // bits of a 32-bit float, others their raw integer. Example: the float 1.0 is 0x3F800000,
    // stored as 00 00 80 3F 00.
    std::memset(cell, 0, 5);
    uint32_t word;
    if (v.is_float) {
        float f = float(v.value);
        std::memcpy(&word, &f, 4);
        if (!v.valid) word = invalid_float;
    } else if (mbudev_is_signed(r.type)) {
        // The invalid patterns for signed and unsigned integers also appear in the text
        // mbudev_info builds, so the two places must be changed together.
        word = v.valid ? v.raw : 0x7fffffffu;
    } else {
        word = v.valid ? v.raw : 0xffffffffu;
    }
    vqx::put_le32(cell, word);
}

std::string mbudev_info(const mbu_register_t &r) {
    // The text depends on the same float, signed or unsigned choice as mbudev_cell, because it
    // describes the number that function stores. A float register with 2 decimals starts with
    // "f6.2".
    char info[160];
    if (mbudev_is_float(r))
        std::snprintf(info, sizeof info,
                      "f6.%d|%s|888888.8|%s|4|C9742400|49742400|49742410|49742410|7",
                      int(r.decimals), r.unit, r.unit_type);
    else if (mbudev_is_signed(r.type))
        std::snprintf(info, sizeof info, "s5|%s|88888|%s|4|80000000|7ffffffe|7fffffff|7fffffff|7",
                      r.unit, r.unit_type);
    else
        std::snprintf(info, sizeof info, "u5|%s|88888|%s|4|00000000|fffffffe|ffffffff|ffffffff|7",
                      r.unit, r.unit_type);
    return info;
}

struct mbudev_log_job {
    // Copies of register and value, taken under the device lock, so the database can be written
    // without holding it.
    std::vector<std::pair<mbu_register_t, vqxc_mbu_value_t>> rows;
    uint32_t time;
};

int mbudev_log_writer(vqxs_device_t *device, vqxdb_t *db, void *user, uint32_t *time) {
    auto *job = static_cast<mbudev_log_job *>(user);
    for (const auto &[r, v] : job->rows) {
        uint8_t record[VQXDB_DATA_RECORD_SIZE];
        vqx::put_le32(record, job->time);
        mbudev_cell(r, v, mbudev_invalid_float_log, record + 4);
        std::string table = std::string(device->db_name) + "/" + r.name;
        int rc = vqxs_device_data_write(db, table.c_str(), mbudev_info(r).c_str(), record);
        // The first failing table ends the job with *time left unset; rows already written are not
        // taken back here.
        if (rc != 0) return rc;
    }
    *time = job->time;
    return 0;
}

// The poll logs itself (after every poll, with the values as they stand): its row has no log.
int mbudev_poll(vqxs_device_t *device, vqxs_device_poll_t *poll, bool *) {
    mbudev_state *st = mbudev(device);
    // Polling without a configuration is an error, whereas mbudev_vars simply publishes nothing in
    // that case.
    if (st == nullptr) return VQXS_E_INTERNAL;
    uint32_t module_time = 0;
    if (st->device_type == 1) module_time = mbudev_clock_check(device, poll, st);

    const uint32_t started = mbudev_now_s();
    // Counted from the start of the poll, so intermediate publications occur only in polls that
    // run longer than the gap.
    uint32_t last_publication = started;
    // Starts from the previous outcome: if every register is skipped while waiting for its retry,
    // the poll reports the old error again instead of success.
    int poll_error = st->last_error;
    bool any_success = false;
    std::vector<mbudev_block> blocks;
    // Its destructor releases the lock on the early return inside the loop as well.
    mbudev_held held(device);
    // The clock is read after each request only: a register inside a block was read when its
    // block was (a thousand registers would otherwise ask the clock two thousand times).
    uint32_t now = started;
    for (size_t i = 0; i < st->registers.size(); ++i) {
        const mbu_register_t &r = st->registers[i];
        mbudev_state::read_state &rs = st->reads[i];
        SYS_LOG_TRACE(g_mbudev_debug.number, "mbu",
                      "modbus universal poll <%s>, reg <%s> time: %lu", device->name, r.name,
                      static_cast<unsigned long>(sys_tick_ms()));
        // A register that failed is left alone until the retry time has passed, so dead addresses
        // do not cost a timeout in every poll. One that was never attempted is read at once.
        if (!rs.ok && rs.attempt != 0 && now - rs.attempt < MBU_RETRY_S) continue;

        double value = 0;
        uint32_t raw = 0;
        uint8_t valid = 0;
        // The device lock is held from one request to the next: the registers inside a block
        // are stored under one lock, not one each.
        const bool request = r.separate || r.count > 0;
        // A request can last as long as the driver's timeout, so the lock is given up first and
        // other threads can reach the values meanwhile.
        if (request) held.unlock();
        int rc = mbudev_read(device, poll, st, r, blocks, &value, &raw, &valid);
        if (request) now = mbudev_now_s();
        rs.attempt = now == 0 ? 1 : now;
        held.lock();
        if (rc != 0) {
            rs.ok = 0;
            // An error counts for the whole device only while nothing has succeeded. After one
            // good register, later failures just make their own values invalid.
            if (!any_success) poll_error = rc;
            st->values[i]->valid = 0;
            continue;
        }
        rs.ok = 1;
        any_success = true;
        poll_error = 0;
        // Only value is scaled; raw keeps the register's number. Example: with scale_a 0.5 and
        // scale_b -10, a register of 250 gives 115.
        if (r.scale && valid) value = r.scale_a * value + r.scale_b;
        if (r.bit != 0) {
            // Bits count from 1. Example: raw 0x0014 with bit 3 is shifted by 2 to 5, whose lowest
            // bit is 1.
            raw = (raw >> (r.bit - 1)) & 1u;
            value = double(raw);
        }
        bool changed;
        {
            vqxc_mbu_value_t &v = *st->values[i];
            // Guards the pairing of the parallel tables: a mismatch would store the reading under
            // another register.
            if (v.index != r.index) return VQXS_E_INTERNAL;
            // Smoothing needs a valid predecessor that is recent enough. After a failure or a long
            // gap the new reading is taken as it is, so old values do not drag on it.
            if (r.filter && r.bit == 0 && v.valid && valid && now - v.read_time < MBU_FILTER_GAP_S) {
                // Weight is the share of the new reading. Example: weight 0.25, previous 100 and
                // new 120 give 0.75 * 100 + 0.25 * 120 = 105.
                value = (1.0 - r.weight) * v.filter + r.weight * value;
                // raw is derived again from the smoothed number: signed types round to the nearest
                // integer, the others drop the fraction.
                double rounded = mbudev_is_signed(r.type) ? std::round(value) : std::trunc(value);
                raw = mbudev_raw_of(rounded, r.type);
            }
            // Must be compared before the assignments below overwrite the previous value.
            changed = v.valid != valid || v.raw != raw || std::fabs(v.value - value) > DBL_EPSILON;
            v.valid = valid;
            v.raw = raw;
            v.value = value;
            // Keeps the unrounded result as the start of the next smoothing step, so steps smaller
            // than one unit still add up.
            v.filter = value;
            v.read_time = now;
        }
        if (changed && poll_error == 0 && now - last_publication >= MBU_PUBLISH_GAP_S) {
            last_publication = now;
            // mbudev_publish takes the device lock itself. The next register's held.lock() takes
            // it again for the loop.
            held.unlock();
            mbudev_publish(device, st);
        }
    }
    held.unlock();

    int64_t due = vqxs_device_log_due(device);
    // Logging does not depend on the outcome of the poll: registers without a valid value are
    // recorded with their invalid marker.
    if (due >= 0) {
        char when[32];
        time_t t = time_t(due);
        std::tm tm{};
        localtime_r(&t, &tm);
        std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &tm);
        vqxs_log(SYS_LOG_DEBUG, "MODBUS UNIVERSAL (%s): logging data at %s", device->name, when);
        mbudev_log_job job;
        job.time = uint32_t(due);
        {
            mbudev_lock lock(device);
            for (size_t i = 0; i < st->registers.size(); ++i)
                if (st->registers[i].log) job.rows.emplace_back(st->registers[i], *st->values[i]);
        }
        // With no register marked for logging the service is not called at all.
        if (!job.rows.empty()) {
            uint32_t t32 = job.time;
            vqxs_device_write_log_data(device, mbudev_log_writer, &job, &t32, true, nullptr);
        }
    }

    // Stored before the returns below, so the next poll starts from this outcome whichever way
    // this one ends.
    st->last_error = poll_error;
    if (poll_error != 0) {
        if (poll_error == VQXS_E_LOCKED) return poll_error; // the group closes
        return vqxs_device_comm_error(device, poll_error);
    }
    // module_time is 0 unless the module's clock was read in this very poll.
    vqxs_device_set_comm_time(device, int32_t(module_time), false);
    poll->interval_ms = device->poll_period != 0 ? device->poll_period : 1000;
    return mbudev_publish(device, st);
}

// ---- variables ----

int mbudev_vars(vqxs_device_t *device, vqxs_vars_t *vars) {
    mbudev_state *st = mbudev(device);
    if (st == nullptr) return 0;
    std::vector<vqxc_mbu_value_t> values;
    std::vector<mbu_register_t> registers;
    bool ok;
    {
        // Values, registers and status are copied under one lock, so they belong together, and the
        // publishing calls run after it is released.
        mbudev_lock lock(device);
        values.reserve(st->values.size());
        for (const vqxc_mbu_value_t *v : st->values)
            values.push_back(*v);
        registers = st->registers;
        ok = device->status == VQXS_DEVICE_STATUS_OK;
    }
    for (size_t i = 0; i < registers.size(); ++i) {
        const mbu_register_t &r = registers[i];
        uint8_t cell[5];
        mbudev_cell(r, values[i], mbudev_invalid_float_var, cell);
        // A variable is valid only if the device as a whole is good and this register's last
        // reading was too.
        int rc = vqxs_device_add_var(device, vars, nullptr, ok && values[i].valid, cell, r.name,
                                     r.description[0] != '\0' ? r.description : r.name,
                                     VQXS_DEVICE_VAR_GROUP_DEFAULT, VQXS_DEVICE_VAR_POSITION_NONE,
                                     0, mbudev_info(r).c_str());
        if (rc != 0) return rc;
        if (!r.read_only) {
            // The register record is handed over as context together with its size;
            // mbudev_write_value reads the same type back, so the two must agree.
            rc = vqxs_device_var_writable(device, vars, r.name, &r, sizeof r);
            if (rc != 0) return rc;
        }
    }
    return 0;
}

// ---- writes ----

// The integer a value of the type may hold, or false when it does not fit (never a wrapped
// value written to an instrument).
bool mbudev_fits(uint8_t type, double v) {
    // The later casts drop the fraction, so the open limits lie one unit beyond the type's range.
    // Example for U8: 255.9 is accepted and becomes 255, -0.5 becomes 0, and 256.0 is refused.
    if (!std::isfinite(v)) return false;
    switch (type) {
    case MODBUS_TYPE_U8: return v > -1.0 && v < 256.0;
    case MODBUS_TYPE_I8: return v > -129.0 && v < 128.0;
    case MODBUS_TYPE_U16: return v > -1.0 && v < 65536.0;
    case MODBUS_TYPE_I16: return v > -32769.0 && v < 32768.0;
    case MODBUS_TYPE_U32: return v > -1.0 && v < 4294967296.0;
    case MODBUS_TYPE_I32: return v > -2147483649.0 && v < 2147483648.0;
    case MODBUS_TYPE_FLOAT: return std::fabs(v) <= double(FLT_MAX);
    default: return v > -1.0 && v < 65536.0;
    }
}

int mbudev_refuse(vqxs_device_t *device, const char *why, const mbu_register_t &r) {
    return vqxs_error_set_sys(SYS_LOG_WARNING, VQXS_E_VQXC_DATA, mbudev_e_bad_request,
                              "MODBUS UNIVERSAL (%s): register <%s>: %s", device->name, r.name,
                              why);
}

// Writes a register. command: the request of a client's command (its queue and access
// request), or NULL for a variable write from another thread.
int mbudev_write(vqxs_device_t *device, const vqxc_mbu_value_t &item,
                 const vqxs_device_request_t *command) {
    mbudev_state *st = mbudev(device);
    if (st == nullptr) return VQXS_E_INTERNAL;
    const mbu_register_t *found = nullptr;
    for (const mbu_register_t &r : st->registers)
        if (r.index == item.index) found = &r;
    if (found == nullptr)
        return vqxs_error_set_sys(SYS_LOG_WARNING, VQXS_E_VQXC_DATA, mbudev_e_bad_request,
                                  "MODBUS UNIVERSAL (%s): no register of index %u", device->name,
                                  unsigned(item.index));
    const mbu_register_t &r = *found;
    // The refusals come before any request is sent, so a rejected write does not reach the
    // instrument.
    if (r.read_only)
        return vqxs_error_set(SYS_LOG_WARNING, VQXS_E_ACCESS_DENIED,
                              "MODBUS UNIVERSAL (%s): register <%s> is read-only", device->name,
                              r.name);
    if (r.read_code == 0)
        return vqxs_error_set(SYS_LOG_WARNING, VQXS_E_NOT_SUPPORTED,
                              "MODBUS UNIVERSAL (%s): input register <%s> cannot be written",
                              device->name, r.name);
    const bool is_float = mbudev_is_float(r);
    // The caller fills one of two fields: value for float or scaled registers, raw for the rest. A
    // signed raw is reinterpreted first, so 0xFFFFFFFE means -2 and not 4294967294.
    const double number = is_float ? item.value
                          : mbudev_is_signed(r.type) ? double(int32_t(item.raw))
                                                     : double(item.raw);
    if (!std::isfinite(number)) return mbudev_refuse(device, "the value is not a number", r);
    // Never the group's request: the writes come from a client's thread.
    valmap_request request(device, command);
    if (r.read_code == 2) {
        // A coil has just two states, so any number other than 0 switches it on.
        modbus_coil_t coil{r.address, uint8_t(number != 0 ? 1 : 0)};
        return request.call(dev_request_make<modbus_write_coil_request>(&coil));
    }
    modbus_value_t w{};
    w.reg = r.address;
    w.type = r.type;
    w.order = mbudev_order(*st, r);
    double target;
    if (r.bit != 0) {
        // Relies on the numeric order of the type constants: those from U8 to I32 count as
        // integers here.
        if (r.type < MODBUS_TYPE_U8 || r.type > MODBUS_TYPE_I32)
            return mbudev_refuse(device, "a bit of this type cannot be written", r);
        modbus_value_t in{}, now{};
        in.reg = r.address;
        in.type = r.type;
        in.order = w.order;
        // One bit cannot be written alone, so the register is read first and its other bits are
        // sent back as they were. If that read fails, nothing is written.
        int rc = request.call(dev_request_make<modbus_read_holding_value_request>(&in, &now));
        if (rc != 0) return rc;
        uint32_t mask = 1u << (r.bit - 1);
        uint32_t bits = now.value.u32;
        switch (r.type) {
        case MODBUS_TYPE_U8: bits = now.value.u8; break;
        case MODBUS_TYPE_I8: bits = uint8_t(now.value.i8); break;
        case MODBUS_TYPE_U16: bits = now.value.u16; break;
        case MODBUS_TYPE_I16: bits = uint16_t(now.value.i16); break;
        default: break;
        }
        // Example: with 0x0014 in the register, setting bit 1 (mask 0x0001) writes 0x0015 and
        // clearing bit 3 (mask 0x0004) writes 0x0010.
        bits = number != 0 ? (bits | mask) : (bits & ~mask);
        switch (r.type) {
        case MODBUS_TYPE_U8: w.value.u8 = uint8_t(bits); break;
        case MODBUS_TYPE_I8: w.value.i8 = int8_t(uint8_t(bits)); break;
        case MODBUS_TYPE_U16: w.value.u16 = uint16_t(bits); break;
        case MODBUS_TYPE_I16: w.value.i16 = int16_t(uint16_t(bits)); break;
        default: w.value.u32 = bits; break;
        }
    } else {
        if (r.scale) {
            if (r.scale_a == 0) return 0; // no inverse: nothing to write
            // Reverses the poll's scaling. Example: with scale_a 0.5 and scale_b -10, writing 115
            // gives (115 + 10) / 0.5 = 250.
            target = (number - r.scale_b) / r.scale_a;
        } else {
            target = number;
        }
        // Checked after the scaling is reversed, because it is the register's number that must
        // fit, not the displayed one.
        if (!mbudev_fits(r.type, target))
            return mbudev_refuse(device, "the value does not fit the register", r);
        switch (r.type) {
        case MODBUS_TYPE_U8: w.value.u8 = uint8_t(target); break;
        case MODBUS_TYPE_I8: w.value.i8 = int8_t(target); break;
        case MODBUS_TYPE_I16: w.value.i16 = int16_t(target); break;
        case MODBUS_TYPE_U32: w.value.u32 = uint32_t(target); break;
        case MODBUS_TYPE_I32: w.value.i32 = int32_t(target); break;
        case MODBUS_TYPE_FLOAT: w.value.d = target; break;
        default: w.value.u16 = uint16_t(target); break;
        }
    }
    return request.call(dev_request_make<modbus_write_value_request>(&w));
}

int mbudev_write_value(vqxs_device_t *device, const vqxs_device_write_value_t *arg) {
    if (arg == nullptr || arg->value == nullptr || arg->context == nullptr)
        return VQXS_E_INTERNAL;
    mbu_register_t r;
    // Copied bytewise into a local record, which makes no demand on the alignment of the context.
    std::memcpy(&r, arg->context, sizeof r);
    vqxc_mbu_value_t item{};
    item.reg = r.reg;
    item.bit = r.bit;
    item.is_float = mbudev_is_float(r) ? 1 : 0;
    item.index = r.index;
    item.valid = 1;
    // Reads back the layout mbudev_cell writes: the first four bytes, little-endian, as a float's
    // bits or a raw integer.
    uint32_t word = vqx::get_le32(static_cast<const uint8_t *>(arg->value));
    if (item.is_float) {
        float f;
        std::memcpy(&f, &word, sizeof f);
        item.value = double(f);
    } else {
        item.raw = word;
    }
    // No command request exists for a variable write, hence the null pointer.
    return mbudev_write(device, item, nullptr);
}

int mbudev_cmd_write(vqxs_device_t *device, const vqxc_mbu_value_t &item,
                     vqxs_device_request_t *request) {
    return mbudev_write(device, item, request);
}

// Device function 1002's record: its item list made empty and freed with the record.
struct mbudev_logging_record : vqxc_mbu_logging_t {
    // The list must be initialised before the destructor hands it to the free function, even if no
    // item is ever added.
    mbudev_logging_record() : vqxc_mbu_logging_t{} { list_init(&items, true); }
    ~mbudev_logging_record() { vqxc_modbus_universal_logging_free(this); }
    // Copying is forbidden because two records would then free the same items.
    mbudev_logging_record(const mbudev_logging_record &) = delete;
    mbudev_logging_record &operator=(const mbudev_logging_record &) = delete;
};

int mbudev_cmd_logging(vqxs_device_t *device, const mbudev_logging_record &in,
                       vqxs_device_request_t *request) {
    mbudev_state *st = mbudev(device);
    if (st == nullptr) return VQXS_E_INTERNAL;
    // Every item names a configured register, or nothing is stored.
    list_node_t *node = list_first(&in.items);
    while (node != nullptr) {
        auto *item = static_cast<vqxc_mbu_log_item_t *>(list_next(&in.items, &node));
        bool known = std::any_of(st->registers.begin(), st->registers.end(),
                                 [item](const mbu_register_t &r) { return r.index == item->index; });
        if (!known)
            return vqxs_error_set_sys(SYS_LOG_WARNING, VQXS_E_VQXC_DATA, mbudev_e_bad_request,
                                      "MODBUS UNIVERSAL (%s): no register of index %u",
                                      device->name, unsigned(item->index));
    }
    std::vector<std::pair<uint32_t, uint8_t>> keys;
    try {
        node = list_first(&in.items);
        while (node != nullptr) {
            auto *item = static_cast<vqxc_mbu_log_item_t *>(list_next(&in.items, &node));
            // The flag is reduced to 0 or 1, the form the register table keeps.
            keys.emplace_back(item->index, item->enable ? 1 : 0);
        }
    } catch (const std::bad_alloc &) {
        return vqxs_error_no_memory();
    }
    // Stored first: if that fails, the registers keep their present logging flags and memory does
    // not run ahead of the stored settings.
    int rc = valmap_store_logging(device, request, in.log_period, keys);
    if (rc != 0) return rc;
    // The poll reads the flags under this lock when it collects its log rows. If an index occurs
    // twice in the command, the later item wins.
    mbudev_lock lock(device);
    for (const auto &[index, enable] : keys)
        for (mbu_register_t &r : st->registers)
            if (r.index == index) r.log = enable;
    return 0;
}

// Each function entry ties a record type and its serializer to the handler called with the decoded
// record. The row with code -1 ends the table.
const vqxs_device_command_entry_t mbudev_functions[] = {
    vqxs_device_function<vqxs_record<vqxc_mbu_value_t, vqxc_modbus_universal_value_serialize>,
                         vqxs_no_record, mbudev_cmd_write>(VQXC_MBU_FUNC_WRITE, VQXS_RIGHT_OPERATE,
                                                           "Zapis rejestru"),
    vqxs_device_function<
        vqxs_record<mbudev_logging_record, vqxc_modbus_universal_logging_serialize>, vqxs_no_record,
        mbudev_cmd_logging>(VQXC_MBU_FUNC_LOGGING, VQXS_RIGHT_OPERATE,
                            "Zapis ustawień rejestracji"),
    {-1, 0, nullptr, nullptr, nullptr, nullptr, 0},
};

bool mbudev_match(const char *type) {
    return std::strcmp(type, "MODBUS_UNIVERSAL") == 0;
}

int mbudev_stop_query(vqxs_device_t *device) {
    mbudev_stop(device);
    return 0;
}

const vqxs_device_class_ops_t mbudev_class = {
    .keyword = "MODBUS_UNIVERSAL",
    .match = mbudev_match,
    .driver = &modbus_driver,
    .private_size = sizeof(mbudev_private_t),
    .data_size = sizeof(vqxc_mbu_data_t),
    .data_serializer = vqxc_modbus_universal_data_serialize,
    .configure = mbudev_config,
    .poll = mbudev_poll,
    .publish = mbudev_vars,
    .write_value = mbudev_write_value,
    .stop = mbudev_stop_query,
    .functions = mbudev_functions,
};

} // namespace

uint16_t mbu_protocol_address(uint16_t reg, uint8_t read_code, uint8_t data_number) {
    // Turns a documentation-style register number into the zero-based address sent on the bus.
    // Examples: coil 1 gives 0, input register 30010 gives 9 and holding register 40108 gives 107.
    // A number below its table's base is passed through, as is any number when data_number is set.
    if (data_number) return reg;
    if (read_code == 2 && reg >= 1) return uint16_t(reg - 1);
    if (read_code == 0 && reg >= 30001) return uint16_t(reg - 30001);
    if (read_code == 1 && reg >= 40001) return uint16_t(reg - 40001);
    return reg;
}

uint32_t mbu_combine_words(uint16_t first, uint16_t second, uint32_t order) {
    auto swap = [](uint16_t w) { return uint16_t((w << 8) | (w >> 8)); };
    // Example with first 0x1234 and second 0x5678: order 0 gives 0x12345678, 1 gives 0x34127856
    // with the bytes of each word swapped, 2 gives 0x56781234 with the words swapped, and 3 gives
    // 0x78563412 with both.
    switch (order & 3u) {
    case 1: return uint32_t(swap(first)) << 16 | swap(second);
    case 2: return uint32_t(second) << 16 | first;
    case 3: return uint32_t(swap(second)) << 16 | swap(first);
    default: return uint32_t(first) << 16 | second;
    }
}

void mbu_plan_blocks(mbu_register_t *registers, size_t n) {
    std::vector<uint8_t> marked(65536);
    // Each read code addresses a table of its own, so the marks are cleared and planned anew for
    // each.
    for (uint8_t code = 0; code <= 2; ++code) {
        const uint32_t max = code == 2 ? MBU_MAX_BLOCK_COILS : MBU_MAX_BLOCK_REGISTERS;
        std::fill(marked.begin(), marked.end(), 0);
        for (size_t i = 0; i < n; ++i) {
            const mbu_register_t &r = registers[i];
            if (r.read_code != code || r.separate) continue;
            marked[r.address] = 1;
            // A 32-bit register also needs the following address; the test keeps that mark inside
            // the array.
            if (code != 2 && mbudev_is_32(r.type) && r.address < 65535) marked[r.address + 1] = 1;
        }
        for (size_t i = 0; i < n; ++i) {
            mbu_register_t &r = registers[i];
            if (r.read_code != code || r.separate) continue;
            uint32_t count = 0;
            // The first register of a run claims the consecutive marked addresses up to the limit
            // and clears them, so later ones inside get 0. Example: U16 at 100, FLOAT at 101 and
            // U16 at 103 mark 100 to 103; the counts become 4, 0 and 0. A gap ends the block.
            for (uint32_t a = r.address; count < max && a <= 65534 && marked[a]; ++a, ++count)
                marked[a] = 0;
            r.count = uint16_t(count);
        }
    }
}

int modbus_universal_device_query(vqxs_device_t *device, int32_t code, void *arg) {
    return vqxs_device_class_query(&mbudev_class, device, code, arg);
}
