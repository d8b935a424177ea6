// ZT820 and ZT824 CO2 logger drivers.
#include "modbus_instruments/co2_logger.h"

#include <cmath>
#include <cstring>
#include <new>

#include "common/comm/comm.h"
#include "common/comm/serial_port.h"
#include "common/convert.h"
#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/time.h"
#include "modbus/modbus.h"

namespace {

// Serves the requests of two CO2 logger models over Modbus through one set of handlers, with a
// constant model record choosing where they differ. A request goes from the driver's call entry
// through its request table to a handler, which in most cases makes sure of the cached identity
// before it reads or writes registers. The context carries the identity, the ring reader and the
// file slots from one request to the next, so polling and log reading advance the same ring state.
// A failed register, coil or file transfer drops the identity and restarts the ring reading.
sys_debug_category_t g_zt820_debug;
// The variable exists only so that its initialiser registers the trace category during static
// initialisation.
[[maybe_unused]] const int g_zt820_category = sys_debug_trace_register(&g_zt820_debug, "zt820");
sys_debug_category_t g_zt824_debug;
[[maybe_unused]] const int g_zt824_category = sys_debug_trace_register(&g_zt824_debug, "zt824");

// Returned when a device's status registers no longer match the cached identity.
constexpr int k_co2_identity = 0x20000007;
constexpr uint16_t k_co2_log_firmware = 20202; // ZT820: log and block writes from this firmware
constexpr uint32_t k_co2_clock_slack = 5;      // s a device clock may be off before it is set
constexpr uint32_t k_co2_clear_timeout = 5000; // ms the memory clear may take

struct co2_model_t {
    const char *product;
    uint16_t model;
    sys_debug_category_t *debug;
    const char *trace;
    // Selects the model's rules: whether the log depends on firmware, the CO2 scale and limit, the
    // temperature codes, and the sign handling of samples.
    bool zt824;
};

constexpr co2_model_t k_zt820 = {"ZT-820", 0x0820, &g_zt820_debug, "zt820", false};
constexpr co2_model_t k_zt824 = {"ZT-824", 0x0824, &g_zt824_debug, "zt824", true};

#define CO2_TRACE(m, ...) SYS_LOG_TRACE((m).debug->number, (m).trace, __VA_ARGS__)

co2_ctx_t *co2_of(void *context) {
    return static_cast<co2_ctx_t *>(context);
}

// Runs one Modbus request and forgets what is known of the device if it fails, since another
// device or a restarted one may answer next. The next co2_identity call then asks the device
// again, and the next log step begins a full read.
template <class K, class... A> int co2_modbus(co2_ctx_t *ctx, A... records) {
    const int rc = dev_request_run<K>(modbus_driver, ctx->modbus, records...);
    if (rc != 0) {
        ctx->identity_valid = false;
        ctx->reader.state = 0;
    }
    return rc;
}

// Reads the cached firmware for a ZT820, so the answer is only meaningful once co2_identity has
// succeeded. Firmware 20201 has no log here, 20202 has.
bool co2_logs(const co2_model_t &m, const co2_ctx_t *ctx) {
    return m.zt824 || ctx->identity.firmware >= k_co2_log_firmware;
}

// Without `fresh` a valid cached identity costs no traffic. The cache is overwritten only after a
// complete identification, and a failure also resets the ring reader.
int co2_identity(co2_ctx_t *ctx, const co2_model_t &m, bool fresh) {
    if (ctx->identity_valid && !fresh) return 0;
    instr_id_fault_t fault = INSTR_ID_OK;
    zt820_identity_t id{};
    const int rc = instr_identify(ctx->modbus, "TOVRAN", m.product, m.model, &id, &fault);
    if (rc != 0) {
        ctx->identity_valid = false;
        ctx->reader.state = 0;
        return rc;
    }
    ctx->identity = id;
    ctx->identity_valid = true;
    return 0;
}

int co2_input_block(co2_ctx_t *ctx, uint16_t start, uint16_t count, modbus_block_t *b) {
    modbus_range_t range{start, count};
    return co2_modbus<modbus_read_input_registers_request>(ctx, &range, b);
}

int co2_holding_block(co2_ctx_t *ctx, uint16_t start, uint16_t count, modbus_block_t *b) {
    modbus_range_t range{start, count};
    return co2_modbus<modbus_read_holding_registers_request>(ctx, &range, b);
}

// Register blocks: function 16, or one register at a time on old ZT820 firmware.
int co2_write_block(co2_ctx_t *ctx, const co2_model_t &m, uint16_t start, const uint16_t *values,
                    uint16_t count) {
    if (co2_logs(m, ctx)) {
        modbus_block_t b{};
        b.start = start;
        b.count = count;
        std::memcpy(b.values, values, count * sizeof(uint16_t));
        return co2_modbus<modbus_write_registers_request>(ctx, &b);
    }
    // A failure part way leaves the earlier registers already written, unlike the single block
    // request above.
    for (uint16_t i = 0; i < count; ++i) {
        modbus_value_t v{};
        v.reg = static_cast<uint16_t>(start + i);
        v.type = MODBUS_TYPE_U16;
        v.value.u16 = values[i];
        const int rc = co2_modbus<modbus_write_value_request>(ctx, &v);
        if (rc != 0) return rc;
    }
    return 0;
}

// Joins two registers, low word first, into an IEEE single: low 0x0000 and high 0x447A give
// 0x447A0000, which is 1000.0.
float co2_single(uint16_t low, uint16_t high) {
    return static_cast<float>(conv_ieee_single_to_double((uint32_t{high} << 16) | low));
}

int co2_get_status(co2_ctx_t *ctx, const co2_model_t &m, zt820_status_t *out) {
    int rc = co2_identity(ctx, m, false);
    if (rc != 0) return rc;
    modbus_block_t b{};
    rc = co2_input_block(ctx, 0, 16, &b);
    if (rc != 0) return rc;
    const uint16_t *v = b.values;
    // The first four registers repeat the identity, so each status read also checks that the same
    // device is still answering. On a mismatch the cached identity is dropped and the next request
    // identifies again.
    if (v[0] != m.model || v[1] != ctx->identity.protocol || v[2] != ctx->identity.word ||
        v[3] != ctx->identity.firmware) {
        ctx->identity_valid = false;
        return k_co2_identity;
    }
    zt820_status_t s{};
    s.flags = v[4];
    s.reg9 = v[9];
    s.reg11 = v[11];
    s.reg10 = v[10];
    uint16_t file = v[8];
    // The ZT824 may report 509, one past the ring; it is taken as file 508.
    if (file == CO2_FILES + 1 && m.zt824) file = CO2_FILES;
    if (file > CO2_FILES) {
        CO2_TRACE(m, "dev_zt820_get_status(): log file number <%u> out of range", unsigned{file});
        return SYS_ERROR_INVALID_DATA;
    }
    s.file = file;
    // Each register packs two fields, so 0x0A19 in v[5] is month 10 of year 2025.
    const unsigned year = 2000 + (v[5] & 0xFF), month = v[5] >> 8, day = v[6] & 0xFF,
                   hour = v[6] >> 8, minute = v[7] & 0xFF;
    // Stays -1 when the device's date is out of range; a bad date does not fail the whole status.
    s.status_time = -1;
    if (month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour <= 23 && minute <= 59) {
        const uint32_t t = conv_date_to_time(year, month, day, hour, minute, 0);
        if (t != conv_invalid_time) s.status_time = static_cast<int32_t>(t);
    }
    double co2 = co2_single(v[12], v[13]);
    if (!(co2 >= 0)) return SYS_ERROR_INVALID_DATA; // negative or not a number
    // With flag bit 0 set, a ZT820 value is in hundredths: 123456 becomes 1234.56 and is stored as
    // 1235.
    if (!m.zt824 && (s.flags & 1)) {
        if (co2 > 1000000) return SYS_ERROR_INVALID_DATA;
        co2 /= 100;
    }
    if (co2 > (m.zt824 ? 40000 : 10000)) return SYS_ERROR_INVALID_DATA;
    s.co2 = static_cast<uint16_t>(co2 + 0.5);
    const double t = co2_single(v[14], v[15]);
    // The negated test also catches a value that is not a number. Out-of-range readings become a
    // code for the model, one for too low and one for too high, and set bit 2 of reg10.
    if (!(t >= -49.9)) {
        s.temperature = static_cast<int16_t>(m.zt824 ? 32766 : static_cast<int16_t>(0x8000));
        s.reg10 = static_cast<uint16_t>(s.reg10 | 4);
    } else if (t > 99.9) {
        s.temperature = static_cast<int16_t>(m.zt824 ? 32765 : static_cast<int16_t>(0x8001));
        s.reg10 = static_cast<uint16_t>(s.reg10 | 4);
    } else {
        // The cast cuts toward zero, so the half takes the sign of the value: 21.46 is stored as
        // 215 tenths and -3.27 as -33.
        s.temperature = static_cast<int16_t>(t >= 0 ? t * 10 + 0.5 : t * 10 - 0.5);
    }
    modbus_block_t c{};
    rc = co2_holding_block(ctx, 20, 2, &c);
    if (rc != 0) return rc;
    // The device counts seconds from 2000-01-01, low word in the first register; the constant
    // moves that to 1970. The caller's status is written only after this last read has succeeded.
    s.clock = ((uint32_t{c.values[1]} << 16) | c.values[0]) + 946684800u;
    *out = s;
    return 0;
}

int co2_get_config(co2_ctx_t *ctx, zt820_config_t *out) {
    modbus_block_t b{};
    int rc = co2_holding_block(ctx, 0, 9, &b);
    if (rc != 0) return rc;
    modbus_block_t o{};
    rc = co2_holding_block(ctx, 22, 1, &o);
    if (rc != 0) return rc;
    // The high byte is masked off here, while co2_set_config takes it as the wish to log. It must
    // be filled in before a config read here is written back with logging wanted.
    out->words[0] = b.values[0] & 0xFF;
    for (int i = 1; i < 9; ++i)
        out->words[i] = b.values[i];
    // Register 22 is the offset that co2_set_clock writes; co2_set_config leaves it alone.
    out->words[9] = o.values[0];
    return 0;
}

int co2_logging(co2_ctx_t *ctx, bool *running) {
    modbus_value_t in{};
    in.reg = 9;
    in.type = MODBUS_TYPE_U16;
    modbus_value_t out{};
    const int rc = co2_modbus<modbus_read_input_value_request>(ctx, &in, &out);
    // Bit 1 of input register 9 tells whether logging runs. On an error `running` keeps its old
    // value.
    if (rc == 0) *running = (out.value.u16 & 2) != 0;
    return rc;
}

// Coils act as commands and are written with 1: 10 stops logging, 11 starts it and 12 clears the
// memory.
int co2_coil(co2_ctx_t *ctx, uint16_t coil) {
    modbus_coil_t c{coil, 1};
    return co2_modbus<modbus_write_coil_request>(ctx, &c);
}

int co2_clear_memory(co2_ctx_t *ctx) {
    uint32_t timeout = k_co2_clear_timeout;
    // The clear can take longer than a normal reply, so the timeout is raised for this one request
    // and set back to 0 whether or not it succeeds. Only the result of the coil write is returned.
    dev_request_run<modbus_set_timeout_request>(modbus_driver, ctx->modbus, &timeout);
    const int rc = co2_coil(ctx, 12);
    timeout = 0;
    dev_request_run<modbus_set_timeout_request>(modbus_driver, ctx->modbus, &timeout);
    return rc;
}

int co2_clear_log(co2_ctx_t *ctx) {
    bool running = false;
    int rc = co2_logging(ctx, &running);
    if (rc != 0) return rc;
    // Logging is stopped before the memory is cleared and started again only if it was running
    // before.
    if (running) {
        rc = co2_coil(ctx, 10);
        if (rc != 0) return rc;
    }
    rc = co2_clear_memory(ctx);
    if (rc != 0) return rc;
    return running ? co2_coil(ctx, 11) : 0;
}

int co2_set_config(co2_ctx_t *ctx, const co2_model_t &m, const zt820_config_t *in) {
    int rc = co2_identity(ctx, m, false);
    if (rc != 0) return rc;
    uint16_t regs[9];
    regs[0] = in->words[0] & 0xFF;
    for (int i = 1; i < 9; ++i)
        regs[i] = in->words[i];
    rc = co2_write_block(ctx, m, 0, regs, 9);
    if (rc != 0) return rc;
    // The high byte of the first word never reaches the device's register; any nonzero value asks
    // for logging to run.
    const bool want = (in->words[0] >> 8) != 0;
    bool running = false;
    rc = co2_logging(ctx, &running);
    if (rc != 0) return rc;
    if (running && !want) return co2_coil(ctx, 10);
    // Starting from the stopped state erases the stored log first. If logging already runs and is
    // wanted, only the registers change and the log is kept.
    if (!running && want) {
        rc = co2_coil(ctx, 10);
        if (rc == 0) rc = co2_clear_memory(ctx);
        if (rc == 0) rc = co2_coil(ctx, 11);
    }
    return rc;
}

// Reverses the conversion in co2_get_status: time 946750337 is 65537 s after 2000, which gives the
// words 1 and 1. Only the low 16 bits of the offset are sent. The identity must be known, because
// co2_write_block picks its method by firmware.
int co2_set_clock(co2_ctx_t *ctx, const co2_model_t &m, uint32_t time, int32_t offset) {
    const uint32_t s = time - 946684800u;
    const uint16_t regs[3] = {static_cast<uint16_t>(s), static_cast<uint16_t>(s >> 16),
                              static_cast<uint16_t>(offset)};
    return co2_write_block(ctx, m, 20, regs, 3);
}

// Carries the context and the model through the untyped `user` pointer of the ring reader's
// callback.
struct co2_file_reader {
    co2_ctx_t *ctx;
    const co2_model_t *model;
};

int co2_read_file(void *user, uint16_t n, log_file_slot_t *slot) {
    auto *fr = static_cast<co2_file_reader *>(user);
    modbus_file_record_t rec{};
    rec.file = n;
    rec.record = 0;
    // The length counts 16-bit registers, so 64 of them make the 128 bytes of a file.
    rec.length = CO2_FILE_SIZE / 2;
    const int rc = co2_modbus<modbus_read_file_record_request>(fr->ctx, &rec, &rec);
    if (rc != 0) return rc;
    const co2_file_state_t st = co2_file_decode(rec.bytes, CO2_FILE_SIZE, !fr->model->zt824, slot);
    if (st == CO2_FILE_CLEAR)
        CO2_TRACE(*fr->model, "dev_zt820_read_file(): file <%u> clear", unsigned{n});
    if (st == CO2_FILE_INVALID)
        CO2_TRACE(
            *fr->model,
            "dev_zt820_read_file(): file <%u> cnt <%u/%u/%u> period <%u> invalid header fields",
            unsigned{n}, unsigned{rec.bytes[4]}, unsigned{rec.bytes[7]}, unsigned{rec.bytes[6]},
            unsigned{rec.bytes[0]});
    // A clear or invalid file is still a success with an empty slot, so one damaged file does not
    // stop the reading of the ring. Only a failed transfer is an error.
    return 0;
}

int co2_step(co2_ctx_t *ctx, const co2_model_t &m, uint16_t file, int64_t clock,
             co2_report_t *report) {
    // May live on the stack because co2_log_step uses it during the call and does not keep it.
    co2_file_reader fr{ctx, &m};
    return co2_log_step(&ctx->reader, ctx->slots, file, clock, co2_read_file, &fr, report);
}

int co2_read_log(co2_ctx_t *ctx, const co2_model_t &m, const dev_driver_request_t *request,
                 zt820_log_t *out) {
    int rc = co2_identity(ctx, m, false);
    if (rc != 0) return rc;
    // Set before anything can return success, so a ZT820 without log support answers with an empty
    // log.
    out->count = 0;
    out->samples = nullptr;
    if (!co2_logs(m, ctx)) return 0;
    // At most a start, a full read of 508 files and their end: 3 x 508 steps are plenty.
    co2_report_t report{};
    int steps = 0;
    for (; steps < 3 * CO2_FILES; ++steps) {
        // The current file number is read again before every step, because the device can move to
        // the next file while the ring is being read.
        modbus_block_t b{};
        rc = co2_input_block(ctx, 8, 2, &b);
        if (rc != 0) return rc;
        if (b.values[0] > CO2_FILES) return SYS_ERROR_INVALID_DATA;
        // Clock -1 turns off the new-minute test, and it stays stored, so the next poll has no
        // earlier time to compare with.
        rc = co2_step(ctx, m, b.values[0], -1, &report);
        if (rc != 0) return rc;
        // While the full read runs, per mille is rounded to percent: 247 gives 25.
        const int percent = report.total == -1 ? (report.per_mille + 5) / 10 : 100;
        rc = dev_driver_progress(request, percent);
        // A nonzero progress result ends the request, but the reader keeps its place and a later
        // log read or poll goes on from there.
        if (rc != 0) return rc;
        if (ctx->reader.state == 2) break;
    }
    if (ctx->reader.state != 2) return SYS_ERROR_INVALID_DATA;
    const int32_t total = ctx->reader.summary.total;
    if (total <= 0) return 0;
    // The array passes to the caller with the reply and is given back through co2_log_free.
    zt820_sample_t *samples = new (std::nothrow) zt820_sample_t[total];
    if (samples == nullptr) return SYS_ERROR_NOT_ENOUGH_MEMORY;
    int32_t k = 0;
    // The file after the last one is the oldest in a full ring, so going round once from there
    // yields samples in file order. In a ring not yet full, the empty slots add nothing.
    uint16_t f = co2_next(ctx->reader.last);
    for (int i = 0; i < CO2_FILES; ++i, f = co2_next(f)) {
        const log_file_slot_t &s = ctx->slots[f];
        for (int32_t j = 0; j < s.count && k < total; ++j, ++k) {
            zt820_sample_t &x = samples[k];
            x.time = s.start + static_cast<uint32_t>(j * s.period);
            // Pairs lie side by side: sample 3 has its first value at index 6 and its second at 7.
            // Single values use the sample number itself.
            const uint16_t v = s.samples[s.pair ? 2 * j : j];
            x.first = static_cast<int16_t>(s.negate ? -static_cast<int32_t>(v) : v);
            // 0x7FFF stands for a missing second value.
            x.second = s.pair ? static_cast<int16_t>(s.samples[2 * j + 1]) : int16_t{0x7FFF};
        }
    }
    out->count = static_cast<uint16_t>(k);
    out->samples = samples;
    return 0;
}

// Reads the whole state of the device in one request and moves the ring reading on by one step, so
// a full read is spread over many polls. The log step relies on the file number and clock from the
// status read just before it.
int co2_poll(co2_ctx_t *ctx, const co2_model_t &m, const zt820_time_t *in, zt820_poll_t *out) {
    int rc = co2_identity(ctx, m, false);
    if (rc != 0) return rc;
    out->identity = ctx->identity;
    rc = co2_get_status(ctx, m, &out->status);
    if (rc != 0) return rc;
    rc = co2_get_config(ctx, &out->config);
    if (rc != 0) return rc;
    // These values remain when the firmware has no log.
    out->summary = zt820_log_summary_t{-1, -1, -1, -1};
    if (co2_logs(m, ctx)) {
        co2_report_t report{};
        rc = co2_step(ctx, m, out->status.file, out->status.clock, &report);
        if (rc != 0) return rc;
        // The narrowing holds: 508 files of at most 60 samples make 30480, below the 16-bit limit.
        out->summary = {static_cast<int16_t>(report.total), static_cast<int16_t>(report.per_mille),
                        report.first, report.last};
    }
    // Time -1 leaves the clock alone. Otherwise a difference of 5 s either way is accepted and 6 s
    // sets the clock; the 64-bit subtraction keeps the sign right between signed and unsigned
    // times.
    if (in != nullptr && in->time != -1) {
        const int64_t diff = int64_t{in->time} - int64_t{out->status.clock};
        if (diff > k_co2_clock_slack || diff < -int64_t{k_co2_clock_slack})
            rc = co2_set_clock(ctx, m, static_cast<uint32_t>(in->time), sys_timezone_offset());
    }
    return rc;
}

int co2_init(void *context) {
    return driver_object_create(&co2_of(context)->modbus, &modbus_driver);
}

int co2_fini(void *context) {
    co2_ctx_t *ctx = co2_of(context);
    // Destroys the Modbus object only if it exists.
    if (ctx->modbus != nullptr) driver_object_destroy(&ctx->modbus, &modbus_driver);
    return 0;
}

int co2_open(void *context, const dev_driver_open_t *open) {
    co2_ctx_t *ctx = co2_of(context);
    if (open == nullptr) return SYS_E_INTERNAL;
    ctx->channel = open->comm;
    // A new connection may lead to another device, so the identity and the ring position start
    // afresh; the first log step then empties the slots.
    ctx->identity_valid = false;
    ctx->reader = co2_reader_t{};
    if (open->comm != nullptr) {
        // The line defaults are handed to the channel before modbus_open starts to use it.
        serial_settings_t line{19200, 3, 1, 0, 0};
        comm_device_control(open->comm, COMM_CTL_SERIAL_DEFAULTS, sizeof line, &line);
    }
    return modbus_open(ctx->modbus, open);
}

int co2_close(void *context) {
    return modbus_close(co2_of(context)->modbus);
}

// The rows of a model M's requests, its own codes for the log's.
template <const co2_model_t &M> int co2_get_id(co2_ctx_t *ctx, zt820_identity_t *out) {
    // Always asks the device, even with a valid cached identity, and so renews the cache for the
    // other requests.
    const int rc = co2_identity(ctx, M, true);
    if (rc == 0 && out != nullptr) *out = ctx->identity;
    return rc;
}
template <const co2_model_t &M> int co2_status_of(co2_ctx_t *ctx, zt820_status_t &out) {
    return co2_get_status(ctx, M, &out);
}
int co2_config_of(co2_ctx_t *ctx, zt820_config_t &out) {
    return co2_get_config(ctx, &out);
}
template <const co2_model_t &M> int co2_config_set(co2_ctx_t *ctx, const zt820_config_t &in) {
    return co2_set_config(ctx, M, &in);
}
template <const co2_model_t &M> int co2_clock_set(co2_ctx_t *ctx, const zt820_time_t &t) {
    const int rc = co2_identity(ctx, M, false);
    if (rc != 0) return rc;
    return co2_set_clock(ctx, M, static_cast<uint32_t>(t.time), t.utc_offset);
}
// Sets bit 5 of holding register 3 and keeps the others, so 0x0003 becomes 0x0023. The register is
// read first because a write replaces all 16 bits.
int co2_set_bit(co2_ctx_t *ctx) {
    modbus_block_t b{};
    const int rc = co2_holding_block(ctx, 3, 1, &b);
    if (rc != 0) return rc;
    const uint16_t v = static_cast<uint16_t>(b.values[0] | 0x20);
    return co2_write_block(ctx, k_zt820, 3, &v, 1);
}
int co2_clear(co2_ctx_t *ctx) {
    return co2_clear_log(ctx);
}
template <const co2_model_t &M>
int co2_log_read(co2_ctx_t *ctx, zt820_log_t &out, dev_driver_request_t *request) {
    return co2_read_log(ctx, M, request, &out);
}
// The samples are released only when the request says so (a release flag other than 0).
int co2_log_free(co2_ctx_t *, const int32_t *release, zt820_log_t &log) {
    if (release != nullptr && *release != 0) {
        delete[] log.samples;
        // Cleared so that a repeated release finds a null pointer, which delete[] accepts.
        log.samples = nullptr;
        log.count = 0;
    }
    return 0;
}
template <const co2_model_t &M>
int co2_poll_of(co2_ctx_t *ctx, const zt820_time_t *in, zt820_poll_t &out) {
    return co2_poll(ctx, M, in, &out);
}

using co2_rows = dev_requests<co2_ctx_t>;
// Ties each request type to its handler; the template argument fixes the model at compile time, so
// a handler needs no lookup.
constexpr dev_request_row_t zt820_request_rows[] = {
    co2_rows::row<zt820_get_id_request, co2_get_id<k_zt820>>(),
    co2_rows::row<zt820_get_status_request, co2_status_of<k_zt820>>(),
    co2_rows::row<zt820_get_config_request, co2_config_of>(),
    co2_rows::row<zt820_set_config_request, co2_config_set<k_zt820>>(),
    co2_rows::row<zt820_set_clock_request, co2_clock_set<k_zt820>>(),
    co2_rows::row<zt820_set_bit_request, co2_set_bit>(),
    co2_rows::row<zt820_clear_log_request, co2_clear>(),
    co2_rows::row<zt820_read_log_request, co2_log_read<k_zt820>>(),
    co2_rows::row<zt820_free_log_request, co2_log_free>(),
    co2_rows::row<zt820_poll_request, co2_poll_of<k_zt820>>(),
};
// Shares the identity, status, config and clock request types with the ZT820 but has its own for
// the log and the poll. The set-bit request has no row here.
constexpr dev_request_row_t zt824_request_rows[] = {
    co2_rows::row<zt820_get_id_request, co2_get_id<k_zt824>>(),
    co2_rows::row<zt820_get_status_request, co2_status_of<k_zt824>>(),
    co2_rows::row<zt820_get_config_request, co2_config_of>(),
    co2_rows::row<zt820_set_config_request, co2_config_set<k_zt824>>(),
    co2_rows::row<zt820_set_clock_request, co2_clock_set<k_zt824>>(),
    co2_rows::row<zt824_clear_log_request, co2_clear>(),
    co2_rows::row<zt824_read_log_request, co2_log_read<k_zt824>>(),
    co2_rows::row<zt824_free_log_request, co2_log_free>(),
    co2_rows::row<zt824_poll_request, co2_poll_of<k_zt824>>(),
};
constexpr dev_request_table_t zt820_requests = dev_request_table("zt820", zt820_request_rows);
constexpr dev_request_table_t zt824_requests = dev_request_table("zt824", zt824_request_rows);

int zt820_call(void *context, dev_driver_request_t *r) {
    return dev_request_call(&zt820_requests, co2_of(context), r);
}
int zt824_call(void *context, dev_driver_request_t *r) {
    return dev_request_call(&zt824_requests, co2_of(context), r);
}

} // namespace

// Both drivers share the context type and the life cycle functions; they differ only in the call
// entry, and so in the request table.
const dev_driver_t dev_zt820_driver = {
    .context_size = sizeof(co2_ctx_t),
    .init = co2_init,
    .fini = co2_fini,
    .open = co2_open,
    .close = co2_close,
    .call = zt820_call,
};

const dev_driver_t dev_zt824_driver = {
    .context_size = sizeof(co2_ctx_t),
    .init = co2_init,
    .fini = co2_fini,
    .open = co2_open,
    .close = co2_close,
    .call = zt824_call,
};
