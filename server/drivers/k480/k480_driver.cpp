// dev_k480_driver: listens for the answer frames of one K480 sensor, or simulates one on a
// "demo:" path (see k480_driver.h).
#include "k480/k480_driver.h"

#include <atomic>
#include <cstring>

#include "common/comm/comm.h"
#include "common/comm/serial_port.h"
#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/time.h"
#include "k480/k480_kinds.h"

namespace {

sys_debug_category_t g_k480_debug;
[[maybe_unused]] const int g_k480_category = sys_debug_trace_register(&g_k480_debug, "k480");

constexpr int k480_e_invalid = 13;
constexpr int k480_e_not_found = 2;
constexpr int k480_e_memory = 8;
constexpr int k480_attempts = 4;
constexpr uint32_t k480_write_timeout_ms = 1000;
constexpr uint32_t k480_sim_period_ms = 1000;
constexpr uint64_t k480_repeat_window_ms = 10;
constexpr uint32_t k480_empty_read_limit = 1000;
// Bounds of the drain of what waited before a read (k480_drain): bytes (more than a port's input
// buffer holds) and milliseconds.
constexpr uint32_t k480_drain_limit = 8192;
constexpr uint64_t k480_drain_time_ms = 100;

// Process-wide simulator counters: touched at open and close only (comm group threads), atomic
// all the same.
std::atomic<uint16_t> g_k480_next_serial{K480_SIM_FIRST_SERIAL};
std::atomic<uint32_t> g_k480_seed_offset{1};

struct k480_sim_value {
    float minimum, maximum, centre;
    uint8_t pull, amplitude;
};

struct k480_sim_model {
    const char *keyword;
    uint32_t kind;
    uint8_t count;
    k480_sim_value values[8];
};

constexpr k480_sim_value k480_t20{10, 30, 20, 80, 50};

const k480_sim_model k480_sim_models[] = {
    {"ZT412D", 2, 1, {{0, 100, 5, 50, 50}}},
    {"ZT414-K480", 3, 1, {k480_t20}},
    {"ZT418-K480", 4, 2, {k480_t20, {10, 30, 18, 80, 50}}},
    {"ZT633", 33, 1, {{34, 40, 36.6f, 100, 50}}},
    {"ZT643_K480", 5, 2, {{30, 60, 85, 80, 50}, {10, 30, 32, 80, 50}}},
    {"ZT652", 6, 2, {{30, 60, 70, 80, 50}, {10, 30, 15, 80, 50}}},
    {"ZT652A", 24, 2, {{30, 60, 60, 80, 50}, {10, 30, 18, 80, 50}}},
    {"ZT652AT", 25, 1, {{10, 30, 25, 80, 50}}},
    {"ZT652T", 7, 1, {{10, 30, 22, 80, 50}}},
    {"ZT652E", 8, 1, {{10, 30, 24, 80, 50}}},
    {"ZT654",
     9,
     8,
     {k480_t20,
      {10, 30, 21, 80, 50},
      {10, 30, 22, 80, 50},
      {10, 30, 18, 80, 50},
      {10, 30, 19, 80, 50},
      {10, 30, 17, 80, 50},
      {10, 30, 21, 80, 50},
      k480_t20}},
    {"ZT656", 31, 2, {{950, 1050, 1050, 20, 50}, {-3000, 3000, 0, 50, 50}}},
    {"ZT658", 26, 3, {{10, 30, 25, 80, 50}, k480_t20, {30, 60, 60, 80, 50}}},
    {"ZT658T", 27, 2, {{10, 30, 25, 80, 50}, k480_t20}},
    {"ZT661", 10, 3, {{30, 60, 40, 80, 50}, {10, 30, 15, 80, 50}, {950, 1050, 1050, 20, 50}}},
    {"ZT663", 11, 1, {{950, 1050, 1000, 20, 50}}},
    {"ZT665",
     30,
     4,
     {{30, 60, 40, 80, 50},
      {10, 30, 15, 80, 50},
      {950, 1050, 1050, 20, 50},
      {0, 10000, 1000, 50, 50}}},
    {"ZT686", 12, 2, {{0, 36, 9, 50, 50}, {0, 100, 5, 50, 50}}},
    {"ZT695",
     13,
     6,
     {{0, 30, 6, 50, 50},
      {0, 40800, 5, 50, 50},
      {0, 150, 5, 50, 50},
      {10, 30, 18, 80, 50},
      {10, 30, 19, 80, 50},
      {10, 30, 0, 80, 50}}},
    {"ZT698",
     14,
     4,
     {{0, 30, 6, 50, 50}, {0, 150, 5, 50, 50}, {30, 60, 50, 80, 50}, {0, 1000, 200, 50, 100}}},
    {"ZT702", 15, 2, {k480_t20, {0, 100, 5, 50, 50}}},
    {"ZT704", 28, 2, {k480_t20, {0, 100, 5, 50, 50}}},
    {"ZT820-K480", 16, 2, {k480_t20, {0, 100, 38, 50, 50}}},
    {"ZT824-K480", 17, 2, {k480_t20, {0, 100, 38, 50, 50}}},
    {"ZT940", 18, 1, {{0, 10000, 1000, 50, 50}}},
    {"ZT941", 19, 2, {{0, 2000, 94, 50, 50}, {0, 2000, 89, 50, 50}}},
    {"ZT944", 20, 1, {{0, 100, 21, 50, 50}}},
    {"ZT946", 21, 1, {{0, 10000, 1000, 50, 50}}},
    {"ZT948", 22, 1, {{0, 1000, 100, 50, 50}}},
    {"ZT949", 23, 1, {{0, 1000, 100, 50, 50}}},
};

const k480_sim_model *k480_sim_find(const char *keyword) {
    if (keyword == nullptr) return nullptr;
    for (const k480_sim_model &m : k480_sim_models)
        if (std::strcmp(m.keyword, keyword) == 0) return &m;
    return nullptr;
}

// The channel's own generator: successive integers 0..32767.
uint32_t k480_sim_rand(k480_sim_channel_t *ch) {
    if (ch->unseeded) {
        ch->rng = ch->seed;
        ch->unseeded = 0;
    }
    ch->rng = ch->rng * 1103515245u + 12345u;
    return (ch->rng >> 16) & 0x7FFF;
}

k480_ctx_t *k480_context(void *ctx) {
    return static_cast<k480_ctx_t *>(ctx);
}

bool k480_parity_ok(uint8_t b) {
    return __builtin_popcount(b & 0x7F) % 2 == 1;
}

// A frame being put together from the line's bytes: 0x00 starts one (again), bytes before a
// start are noise, CR ends it.
struct k480_frame_in {
    uint8_t buf[K480_RECEIVE_BUFFER];
    size_t pos = 0;
    bool started = false;
    size_t skipped = 0;
};

constexpr int k480_frame_open = 0;
constexpr int k480_frame_done = 1;

// Takes one byte: k480_frame_open, k480_frame_done (in.buf holds in.pos bytes up to the CR), or
// k480_e_invalid after too much noise or an overlong frame.
int k480_take(k480_frame_in &in, uint8_t b) {
    if (b == 0x00) {
        in.buf[0] = 0x00;
        in.pos = 1;
        in.started = true;
        return k480_frame_open;
    }
    if (!in.started) return ++in.skipped >= K480_RECEIVE_BUFFER ? k480_e_invalid : k480_frame_open;
    if (in.pos >= K480_RECEIVE_BUFFER) return k480_e_invalid;
    in.buf[in.pos++] = b;
    return (b & 0x3F) == K480_CR ? k480_frame_done : k480_frame_open;
}

// The checks of a whole frame (the checksum of the checksummed form, every parity mark); on
// success the marks are stripped into out.
int k480_check(const k480_frame_in &in, uint8_t *out, size_t *length) {
    const uint8_t *f = in.buf;
    const size_t n = in.pos;
    if (n > 2 && f[0] == 0x00 && (f[1] & 0x3F) == 0x01 && !k480_checksum_ok(f, n))
        return k480_e_invalid;
    for (size_t i = 1; i < n; ++i)
        if (!k480_parity_ok(f[i])) return k480_e_invalid;
    out[0] = f[0];
    for (size_t i = 1; i < n; ++i)
        out[i] = f[i] & 0x3F;
    *length = n;
    return 0;
}

// What waited on the line before the request. The sensor sends a frame about once a second
// whether asked or not, so between polls frames pile up in the port (and, once its buffer is
// full, are dropped at random): the reading is the newest whole frame that passes its checks,
// never the oldest. Reads without waiting until nothing is left; a frame begun but not ended
// stays in `in` for the attempts to finish. A channel that makes its bytes as they are asked
// for (a module's sub-channel) never runs dry, so the drain also ends at the first good frame
// once it has taken k480_drain_time_ms, and after k480_drain_limit bytes in any case.
bool k480_drain(k480_ctx_t *c, k480_frame_in &in, uint8_t *buf, size_t *length) {
    const uint64_t start = sys_tick_ms();
    bool found = false;
    for (uint32_t n = 0; n < k480_drain_limit; ++n) {
        uint8_t b = 0;
        uint32_t count = 1;
        if (comm_device_read(c->comm, &count, &b, 0) != 0 || count == 0) break;
        SYS_LOG_TRACE(g_k480_debug.number, "k480", "rx (waiting): 0x%02x", b);
        const int r = k480_take(in, b);
        if (r == k480_frame_open) continue;
        if (r == k480_frame_done && k480_check(in, buf, length) == 0) found = true;
        in = k480_frame_in{};
        if (found && sys_tick_ms() - start >= k480_drain_time_ms) break;
    }
    // The noise before the drain's end does not count against the attempt.
    in.skipped = 0;
    return found;
}

int k480_fail_attempt(k480_ctx_t *c, k480_frame_in &in, int code) {
    in = k480_frame_in{};
    comm_device_flush(c->comm);
    return code;
}

// One attempt: reads bytes one at a time, waiting for them, until a frame ends with CR and
// passes its checks. The first attempt may go on with a frame the drain began. The packet
// time-out bounds the wait for a frame to begin; a frame that began has a packet time-out of
// its own to end (its bytes each within the character time-out), so a frame that begins late
// in the wait is not cut and its rest thrown away as noise.
int k480_attempt(k480_ctx_t *c, k480_frame_in &in, uint8_t *buf, size_t *length) {
    uint64_t start = sys_tick_ms();
    bool began = in.started;
    uint32_t empty_reads = 0;
    for (;;) {
        if (in.started && !began) {
            began = true;
            start = sys_tick_ms();
        }
        if (sys_tick_ms() - start >= c->packet_timeout_ms) return SYS_ERROR_TIMEOUT;
        uint8_t b = 0;
        uint32_t count = 1;
        const int rc = comm_device_read(c->comm, &count, &b,
                                        in.started ? c->char_timeout_ms : c->packet_timeout_ms);
        if (rc != 0) return rc;
        if (count == 0) {
            // A transport that answers with nothing at once: bounded even on a stopped clock.
            if (++empty_reads >= k480_empty_read_limit) return SYS_ERROR_TIMEOUT;
            continue;
        }
        empty_reads = 0;
        SYS_LOG_TRACE(g_k480_debug.number, "k480", "rx: 0x%02x", b);
        const int r = k480_take(in, b);
        if (r == k480_e_invalid) return k480_fail_attempt(c, in, r);
        if (r == k480_frame_done) break;
    }
    if (k480_check(in, buf, length) != 0) return k480_fail_attempt(c, in, k480_e_invalid);
    in = k480_frame_in{};
    return 0;
}

bool k480_stops_receive(int rc) {
    return rc == SYS_ERROR_IO_DEVICE || rc == SYS_E_CLOSING;
}

// The newest frame that waited, else up to four attempts within twice the packet timeout.
int k480_receive(k480_ctx_t *c, uint8_t *buf, size_t *length) {
    k480_frame_in in;
    if (k480_drain(c, in, buf, length)) return 0;
    const uint64_t start = sys_tick_ms();
    int result = SYS_ERROR_TIMEOUT;
    for (int attempt = 1; attempt <= k480_attempts; ++attempt) {
        if (attempt > 1 && sys_tick_ms() - start >= 2ull * c->packet_timeout_ms) break;
        if (attempt > 1) in = k480_frame_in{};
        result = k480_attempt(c, in, buf, length);
        if (result == 0 || k480_stops_receive(result)) break;
        SYS_LOG_TRACE(g_k480_debug.number, "k480", "receive attempt %d failed (%d)", attempt,
                      result);
    }
    return result;
}

int k480_store(k480_ctx_t *c, const k480_data_t &reading, k480_data_t *out) {
    sys::mutex_guard guard(&c->lock);
    if (!guard.held()) return guard.result();
    c->last = reading;
    c->valid = 1;
    c->last_time_ms = sys_tick_ms();
    *out = reading;
    return guard.release();
}

int k480_read(k480_ctx_t *c, k480_data_t *out) {
    uint8_t buf[K480_RECEIVE_BUFFER];
    size_t length = 0;
    const int rc = k480_receive(c, buf, &length);
    if (rc != 0) {
        if (rc == k480_e_invalid && c->valid && c->last.kind == 14 &&
            sys_tick_ms() - c->last_time_ms < k480_repeat_window_ms) {
            sys::mutex_guard guard(&c->lock);
            if (!guard.held()) return guard.result();
            *out = c->last;
            return guard.release();
        }
        sys::mutex_guard guard(&c->lock);
        if (!guard.held()) return guard.result();
        c->last.kind = rc == k480_e_invalid ? K480_KIND_UNKNOWN : K480_KIND_NONE;
        c->valid = 0;
        const int unlock = guard.release();
        return unlock != 0 ? unlock : rc;
    }
    k480_data_t working = c->last;
    if (working.kind != 9) {
        std::memset(working.k9.state, K480_CH_ABSENT, sizeof working.k9.state);
        working.k9.avg_state = K480_CH_ABSENT;
    }
    if (working.kind == 33 && c->packet_timeout_ms < K480_PACKET_TIMEOUT_ZT633_MS)
        c->packet_timeout_ms = K480_PACKET_TIMEOUT_ZT633_MS;
    k480_frame_to_data(buf, length, &working);
    return k480_store(c, working, out);
}

int k480_read_simulated(k480_ctx_t *c, k480_data_t *out) {
    // One reading per period, as a sensor sends its frames. The wait is on the channel: its
    // abort (a stop) ends it at once, so a stop never waits out a period.
    if (c->comm == nullptr) {
        sys_sleep(k480_sim_period_ms);
    } else {
        const int rc = comm_device_wait(c->comm, k480_sim_period_ms);
        if (rc != 0) return rc; // 1117 aborted, 0x20000000 closing
    }
    k480_data_t working;
    {
        sys::mutex_guard guard(&c->lock);
        if (!guard.held()) return guard.result();
        working = c->last;
        const int rc = guard.release();
        if (rc != 0) return rc;
    }
    working.kind = c->sim_kind;
    k480_simulate(&working, c->sim, c->sim_serial, static_cast<uint32_t>(sys_tick_sec()));
    return k480_store(c, working, out);
}

int k480_send(k480_ctx_t *c, const uint8_t *command, size_t length) {
    if (length > K480_FRAME_MAX) return SYS_ERROR_INVALID_PARAMETER;
    uint8_t wire[K480_FRAME_MAX];
    for (size_t i = 0; i < length; ++i) {
        if (command[i] >= 0x40) return SYS_ERROR_INVALID_PARAMETER;
        wire[i] = k480_parity_byte(command[i]);
    }
    uint32_t count = static_cast<uint32_t>(length);
    return comm_device_write(c->comm, &count, wire, k480_write_timeout_ms);
}

int k480_sim_setup(k480_ctx_t *c, const char *keyword) {
    const k480_sim_model *model = k480_sim_find(keyword);
    if (model == nullptr) return k480_e_not_found;
    try {
        c->sim.assign(model->count, k480_sim_channel_t{});
    } catch (...) {
        return k480_e_memory;
    }
    const uint32_t now_sec = static_cast<uint32_t>(sys_tick_sec());
    const uint32_t calendar = sys_time_now();
    for (size_t i = 0; i < model->count; ++i) {
        const k480_sim_value &v = model->values[i];
        k480_sim_channel_t &ch = c->sim[i];
        ch.minimum = v.minimum;
        ch.maximum = v.maximum;
        ch.pull = v.pull;
        ch.amplitude = v.amplitude;
        ch.value = v.centre;
        ch.centre = v.centre;
        ch.last_step = now_sec;
        ch.velocity = 0;
        ch.unseeded = 1;
        ch.seed = calendar + 1000u * g_k480_seed_offset.fetch_add(1);
    }
    c->sim_kind = model->kind;
    c->sim_serial = g_k480_next_serial.fetch_add(1);
    return 0;
}

} // namespace

int dev_k480_init(void *ctx) {
    k480_ctx_t *c = k480_context(ctx);
    sys_mutex_clear(&c->lock);
    return sys_mutex_init(&c->lock);
}

int dev_k480_fini(void *ctx) {
    sys_mutex_destroy(&k480_context(ctx)->lock);
    return 0;
}

int dev_k480_open(void *ctx, const dev_driver_open_t *open) {
    k480_ctx_t *c = k480_context(ctx);
    if (open == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    c->comm = open->comm;
    c->sim_kind = 0;
    c->sim.clear();
    c->last.kind = K480_KIND_NONE;
    c->valid = 0;
    c->last_time_ms = 0;
    if (open->path != nullptr && std::strncmp(open->path, "demo:", 5) == 0) {
        const int rc = k480_sim_setup(c, static_cast<const char *>(open->param));
        if (rc != 0) return rc;
    }
    c->packet_timeout_ms = K480_PACKET_TIMEOUT_MS;
    c->char_timeout_ms = K480_CHAR_TIMEOUT_MS;
    if (c->comm != nullptr) {
        serial_settings_t settings{300, SERIAL_DATA_BITS_7, 0, 0, 1};
        (void)comm_device_control(c->comm, COMM_CTL_SERIAL_DEFAULTS, sizeof settings, &settings);
    }
    return 0;
}

int dev_k480_close(void *ctx) {
    k480_ctx_t *c = k480_context(ctx);
    if (c->sim_kind != 0) g_k480_next_serial.store(K480_SIM_FIRST_SERIAL);
    c->sim.clear();
    c->sim.shrink_to_fit();
    return 0;
}

namespace {

int k480_request_read(k480_ctx_t *c, k480_data_t &out) {
    return c->sim_kind != 0 ? k480_read_simulated(c, &out) : k480_read(c, &out);
}

int k480_request_cmd0(k480_ctx_t *c) {
    static const uint8_t command[] = {0x01, '0', K480_CR};
    return k480_send(c, command, sizeof command);
}

int k480_request_cmd1(k480_ctx_t *c) {
    static const uint8_t command[] = {0x01, '1', K480_CR};
    return k480_send(c, command, sizeof command);
}

using k480_rows = dev_requests<k480_ctx_t>;
constexpr dev_request_row_t k480_request_rows[] = {
    k480_rows::row<k480_read_request, k480_request_read>(),
    k480_rows::row<k480_cmd0_request, k480_request_cmd0>(),
    k480_rows::row<k480_cmd1_request, k480_request_cmd1>(),
};
constexpr dev_request_table_t k480_requests = dev_request_table("k480", k480_request_rows);

} // namespace

int dev_k480_call(void *ctx, dev_driver_request_t *request) {
    return dev_request_call(&k480_requests, ctx, request);
}

bool k480_last_reading(k480_ctx_t *ctx, k480_data_t *out) {
    sys::mutex_guard guard(&ctx->lock);
    if (!guard.held()) return false;
    *out = ctx->last;
    return ctx->valid != 0;
}

const dev_driver_t dev_k480_driver = {
    VQX_CONTEXT(k480_ctx_t),
    .init = dev_k480_init,
    .fini = dev_k480_fini,
    .open = dev_k480_open,
    .close = dev_k480_close,
    .call = dev_k480_call,
};

// ---- simulator ----

size_t k480_sim_model_count(void) {
    return sizeof k480_sim_models / sizeof k480_sim_models[0];
}

const char *k480_sim_model_keyword(size_t index) {
    return index < k480_sim_model_count() ? k480_sim_models[index].keyword : nullptr;
}

uint32_t k480_sim_model_kind(const char *keyword) {
    const k480_sim_model *m = k480_sim_find(keyword);
    return m != nullptr ? m->kind : 0;
}

float k480_sim_step(k480_sim_channel_t *ch, uint32_t now_sec) {
    const uint32_t r1 = k480_sim_rand(ch);
    ch->velocity += (16383.0f - static_cast<float>(r1)) * ch->amplitude / 16383.0f / 5000.0f;
    const float towards = ch->centre - ch->value;
    if ((towards > 0 && ch->velocity < 0) || (towards < 0 && ch->velocity > 0)) {
        const uint32_t r2 = k480_sim_rand(ch);
        ch->velocity += (100.0f - ch->pull) * (32767.0f - static_cast<float>(r2)) / 32767.0f *
                        towards / 100000.0f;
    }
    uint32_t dt = now_sec - ch->last_step;
    ch->last_step = now_sec;
    if (dt == 0 || dt > 3) dt = 3;
    ch->value += ch->velocity * static_cast<float>(dt);
    if (ch->value >= ch->maximum) {
        ch->value = ch->maximum;
        ch->velocity = -0.1f;
    } else if (ch->value <= ch->minimum) {
        ch->value = ch->minimum;
        ch->velocity = 0.1f;
    }
    return ch->value;
}

namespace {

// Sets the fields of one reading from the simulator's channels.
struct k480_sim_walker : k480_walker {
    std::vector<k480_sim_channel_t> &channels;
    uint32_t now;
    bool fed = false; // a value came from a channel or was set

    k480_sim_walker(std::vector<k480_sim_channel_t> &c, uint32_t at) : channels(c), now(at) {}

    float step(int8_t n) {
        const size_t i = static_cast<size_t>(n);
        return i < channels.size() ? k480_sim_step(&channels[i], now) : 0.0f;
    }
    template <class T> void flag(T &v, k480_bit_t b) {
        if (b.sim >= 0) v = static_cast<uint8_t>(b.sim);
    }
    template <class T> void bits(T &v, k480_bits_t b) { v = b.sim; }
    template <class T> void byte(T &v, uint8_t sim) { v = sim; }
    template <class T> void trailer(T &t) { t.state = 0; }
    template <class T> void value(T &v, const k480_field_t &x) {
        if (x.sim_fixed) {
            v = static_cast<T>(x.sim_value);
        } else if (x.sim_channel >= 0) {
            v = static_cast<T>(static_cast<int32_t>(step(x.sim_channel) * x.sim_scale + 0.5f) *
                               x.sim_factor);
        } else {
            return;
        }
        fed = true;
    }
    template <class R, class T> void rule(R, T &r) {
        if constexpr (requires { R::simulate(r, now); }) R::simulate(r, now);
    }
};

} // namespace

void k480_kind9_channels::simulate(k480_kind9_t &r, uint32_t) {
    int32_t sum = 0;
    for (int16_t v : r.value) sum += v;
    r.avg_state = K480_CH_VALID;
    r.avg_value = static_cast<int16_t>((sum + 4) / 8);
}

void k480_kind33_latch::simulate(k480_kind33_t &r, uint32_t now) {
    if (r.value >= 370) r.g = r.h = 1;
    if (r.value > 360 && r.value < 410) {
        r.a = 1;
        latch(r, now);
    }
}

void k480_simulate(k480_data_t *d, std::vector<k480_sim_channel_t> &channels, uint16_t serial,
                   uint32_t now) {
    d->serial = serial;
    k480_sim_walker walker(channels, now);
    if (!k480_kind_walk(walker, d->kind, *d) || !walker.fed) d->kind = K480_KIND_NONE;
}
