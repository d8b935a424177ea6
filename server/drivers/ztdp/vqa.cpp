// The receivers of the mobile-app loggers: the record, the service with its log reading, the
// call switch and the two descriptors.
#include "ztdp/vqa.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>

#include "common/byteorder.h"
#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/time.h"
#include "ztdp/ztdp_packet.h"

// Storage that starts on a cache line, so that each part of a record (a whole number of lines)
// is its own lines.
template <class T> struct vqa_line_allocator {
    using value_type = T;
    vqa_line_allocator() = default;
    template <class U> vqa_line_allocator(const vqa_line_allocator<U> &) {}
    T *allocate(size_t n) {
        return static_cast<T *>(::operator new(n * sizeof(T), std::align_val_t(64)));
    }
    void deallocate(T *p, size_t) { ::operator delete(p, std::align_val_t(64)); }
    template <class U> bool operator==(const vqa_line_allocator<U> &) const { return true; }
};

struct alignas(64) vqa_client_t {
    // What request 1 reads of every client comes first, within the pair of cache lines the
    // client starts on: its lock, then what the lock guards of it.
    sys_mutex_t lock{};
    // Counts the changes of s (written under the lock; request 1 reads it without to pass
    // over the clients that did not change).
    std::atomic<uint32_t> revision{1};
    uint32_t class_edits_seen = 0;      // the class's edits of the class block taken
    uint32_t merged_revision = 0;       // the revision request 1 last copied
    uint8_t busy = 0;                   // s.busy as of the last change of the record
    // The parts of unit that changed since request 1 last copied it (written under the lock;
    // request 1 reads it without only to ask the cache for them).
    std::atomic<uint64_t> dirty{0};
    std::vector<uint8_t, vqa_line_allocator<uint8_t>> unit; // s encoded (the model's layout)
    ztlog_client_t *link = nullptr;
    std::vector<uint8_t> encoding;      // the new encoding, compared with unit part by part
    ztlog_session_t session;
    vqa_state_t s{};
    uint32_t firmware = 0;              // major * 10000 + minor * 100 + patch
    vqa_positions_t pos{};
    std::vector<vqa_report_t> reports;  // whole reports, oldest first
    uint16_t counter = 0;               // counts the changes of reports and positions
    uint16_t acknowledged = 0;          // the counter the class last acknowledged whole
    std::vector<vqa_pending_t> pending;
    vqa_config_t text_config{};         // the configuration the texts were read with
    uint16_t text_counter = 0;
    std::vector<uint8_t> log_part;      // the log part of the current data last processed
    vqa_report_t held;                  // the current log's report, without samples
    bool have_held = false;
    std::vector<uint8_t> answer;        // the payload of the last answer taken
};

namespace {

using vqx::get_le16;
using vqx::get_le32;
using vqx::get_le64;
using vqx::put_le16;
using vqx::put_le32;
using vqx::put_le64;

constexpr uint32_t k_vqa_wait_ms = 500;     // the logger's first packet of a service
constexpr uint32_t k_vqa_query_ms = 3000;
constexpr uint32_t k_vqa_activity_s = 5;    // the last-activity time is refreshed this often
constexpr uint32_t k_vqa_ahead_s = 180;     // windows end this far past the device time
constexpr uint32_t k_vqa_margin_s = 60;     // a quick reading starts this far past the newest
// A logger's log ids only grow in a reading; more logs than this in one are not believed.
constexpr uint32_t k_vqa_logs_max = 65536;

uint32_t vqa_now_sec() { return uint32_t(sys_tick_sec()); }
int64_t vqa_now_unix() { return int64_t(sys_time_now()); }
uint32_t vqa_wire_time(int64_t t) { return t > int64_t(VQA_EPOCH) ? uint32_t(t - VQA_EPOCH) : 0; }

vqa_client_t *vqa_of(ztlog_client_t *link) { return static_cast<vqa_client_t *>(link->data); }
uint32_t vqa_slots_of(const vqa_model_t *m) { return m->inputs + 2; }

bool vqa_trace_on(const vqa_model_t *m) {
    return m->member->trace_number && sys_debug_trace_on(*m->member->trace_number);
}
#define VQA_TRACE(m, ...)                                                                        \
    do {                                                                                         \
        if (vqa_trace_on(m)) sys_log_debug(nullptr, (m)->member->trace_name, __VA_ARGS__);           \
    } while (0)

// ---- the unit record ----

// Walks the fields of the record in one order for both directions.
struct vqa_unit_codec {
    uint8_t *u;
    bool enc;
    void u8(uint32_t at, uint8_t &v) const {
        if (at) enc ? void(u[at] = v) : void(v = u[at]);
    }
    void u16(uint32_t at, uint16_t &v) const {
        if (at) enc ? put_le16(u + at, v) : void(v = get_le16(u + at));
    }
    void i16(uint32_t at, int16_t &v) const {
        uint16_t w = uint16_t(v);
        u16(at, w);
        v = int16_t(w);
    }
    void u32(uint32_t at, uint32_t &v) const {
        if (at) enc ? put_le32(u + at, v) : void(v = get_le32(u + at));
    }
    void i32(uint32_t at, int32_t &v) const {
        uint32_t w = uint32_t(v);
        u32(at, w);
        v = int32_t(w);
    }
    void f64(uint32_t at, double &v) const {
        uint64_t w = 0;
        std::memcpy(&w, &v, 8);
        if (enc) {
            put_le64(u + at, w);
        } else {
            w = get_le64(u + at);
            std::memcpy(&v, &w, 8);
        }
    }
    void bytes(uint32_t at, void *v, uint32_t n) const {
        if (at) enc ? void(std::memcpy(u + at, v, n)) : void(std::memcpy(v, u + at, n));
    }
    template <class T, class F> void each(uint32_t at, uint32_t width, T *a, uint32_t n, F f) const {
        if (!at) return;
        for (uint32_t i = 0; i < n; ++i) (this->*f)(at + width * i, a[i]);
    }
};

void vqa_unit_code(const vqa_model_t *m, vqa_state_t *s, uint8_t *unit, bool enc) {
    const vqa_unit_layout_t &L = *m->unit;
    const vqa_unit_codec c{unit, enc};
    const uint32_t S = vqa_slots_of(m), N = m->inputs, E = m->events_max;
    if (enc) {
        std::memset(unit, 0, L.size);
        put_le32(unit, s->serial);
    } else {
        s->serial = get_le32(unit);
    }
    vqa_config_t &k = s->config;
    c.bytes(L.kind, k.kind, S);
    c.bytes(L.enabled, k.enabled, S);
    c.bytes(L.cfg_bytes, k.bytes, m->config_bytes);
    if (enc) unit[L.cfg_number] = L.number;
    c.each(L.cfg_values, 4, k.values, m->config_values, &vqa_unit_codec::u32);
    c.each(L.low, 2, k.low, N, &vqa_unit_codec::i16);
    c.each(L.high, 2, k.high, N, &vqa_unit_codec::i16);
    c.u8(L.present, k.present);
    c.u8(L.valid, k.valid);
    if (!L.enabled && !enc) // no enabled flags: an input with a kind is present
        for (uint32_t i = 0; i < S; ++i) k.enabled[i] = i >= N || k.kind[i] != 0;
    c.bytes(L.firmware, s->version, 8);
    c.u16(L.level, s->level);
    c.u8(L.version_valid, s->version_valid);
    vqa_current_t &d = s->current;
    c.bytes(L.flag_a, d.flag_a, S);
    c.bytes(L.flag_b, d.flag_b, S);
    c.bytes(L.flag_c, d.flag_c, S);
    c.bytes(L.below, d.below, S);
    c.bytes(L.above, d.above, S);
    c.bytes(L.extra_flags, d.extra_flags, 4);
    c.each(L.values, 2, d.value, S, &vqa_unit_codec::i16);
    c.u16(L.stored, d.stored_word);
    c.u32(L.log_id, d.log_id);
    c.u16(L.records, d.records);
    c.u16(L.report_counter, d.report_counter);
    c.u8(L.events, d.events);
    c.each(L.event_time, 4, d.event_time, E, &vqa_unit_codec::i32);
    c.bytes(L.event_input, d.event_input, E);
    c.each(L.event_value, 2, d.event_value, E, &vqa_unit_codec::i16);
    c.each(L.event_longitude, 8, d.event_longitude, E, &vqa_unit_codec::f64);
    c.each(L.event_latitude, 8, d.event_latitude, E, &vqa_unit_codec::f64);
    c.f64(L.latitude, d.latitude);
    c.f64(L.longitude, d.longitude);
    c.u32(L.extra, d.extra);
    c.u8(L.position_valid, d.position_valid);
    c.i32(L.time, d.device_time);
    c.u16(L.config_counter, d.config_counter);
    c.u8(L.data_valid, d.data_valid);
    c.u32(L.queries, s->queries);
    c.u32(L.repeats, s->repeats);
    c.u16(L.config_read, s->config_read);
    c.bytes(L.class_block, s->class_block, L.class_block_size);
    c.bytes(L.dev_name, s->dev_name, sizeof s->dev_name);
    c.bytes(L.texts, s->texts, sizeof s->texts);
    c.bytes(L.names, s->names, VQA_TEXT_SIZE * m->sensor_names);
    c.u8(L.texts_valid, s->texts_valid);
    c.u32(L.service_start, s->service_start);
    c.u8(L.state, s->state);
    c.u8(L.clock_off, s->clock_off);
    c.u8(L.hidden, s->hidden);
    c.u8(L.busy, s->busy);
    c.u8(L.reading, s->reading);
    c.i32(L.progress, s->progress);
    c.i32(L.progress_total, s->progress_total);
    c.u32(L.last_activity, s->last_activity);
    if (!enc) {
        // Texts from outside are terminated within their fields.
        s->dev_name[sizeof s->dev_name - 1] = 0;
        for (auto &t : s->texts) t[VQA_TEXT_SIZE - 1] = 0;
        for (auto &t : s->names) t[VQA_TEXT_SIZE - 1] = 0;
        if (d.events > E) d.events = uint8_t(E);
        for (uint32_t e = 0; e < E; ++e)
            if (d.event_input[e] > N) d.event_input[e] = uint8_t(N);
    }
}

// Under the client's lock: the record changed. Only the parts whose bytes differ are written
// and marked dirty.
void vqa_touch(vqa_ctx_t *ctx, vqa_client_t *c) {
    const vqa_model_t *m = ctx->model;
    uint32_t next = c->revision.load(std::memory_order_relaxed) + 1;
    if (next == 0) next = 1; // 0 is the class's "never copied"
    vqa_unit_encode(m, &c->s, c->encoding.data());
    const uint32_t size = m->unit->size, part = vqa_unit_part(m);
    uint64_t dirty = 0;
    for (uint32_t at = 0, k = 0; at < size; at += part, ++k) {
        const uint32_t n = std::min(part, size - at);
        if (std::memcmp(c->unit.data() + at, c->encoding.data() + at, n) == 0) continue;
        std::memcpy(c->unit.data() + at, c->encoding.data() + at, n);
        dirty |= uint64_t(1) << k;
    }
    c->dirty.store(c->dirty.load(std::memory_order_relaxed) | dirty, std::memory_order_relaxed);
    c->busy = c->s.busy;
    c->revision.store(next, std::memory_order_release);
}

bool vqa_config_equal(const vqa_model_t *m, const vqa_config_t &a, const vqa_config_t &b) {
    const uint32_t S = vqa_slots_of(m);
    return std::memcmp(a.kind, b.kind, S) == 0 && std::memcmp(a.enabled, b.enabled, S) == 0 &&
           std::memcmp(a.bytes, b.bytes, m->config_bytes) == 0 &&
           std::memcmp(a.values, b.values, 4 * m->config_values) == 0 &&
           std::memcmp(a.low, b.low, 2 * m->inputs) == 0 &&
           std::memcmp(a.high, b.high, 2 * m->inputs) == 0 && a.present == b.present &&
           a.valid == b.valid;
}

// The log part of the current data (the current log id through the events and the position),
// as the bytes a change is told by.
std::vector<uint8_t> vqa_log_part_of(const vqa_current_t &d) {
    std::vector<uint8_t> b;
    auto put = [&b](const void *p, size_t n) {
        const auto *q = static_cast<const uint8_t *>(p);
        b.insert(b.end(), q, q + n);
    };
    put(&d.log_id, 4), put(&d.records, 2), put(&d.report_counter, 2), put(&d.events, 1);
    put(d.event_time, 4u * d.events), put(d.event_input, d.events);
    put(d.event_value, 2u * d.events), put(d.event_longitude, 8u * d.events);
    put(d.event_latitude, 8u * d.events), put(&d.latitude, 8), put(&d.longitude, 8);
    return b;
}

// ---- packets of a service ----

struct vqa_exchange {
    vqa_ctx_t *ctx;
    vqa_client_t *c;
    const ztlog_io_t *io;
};

int vqa_take_packet(void *user, const uint8_t *packet, uint32_t length) {
    auto *x = static_cast<vqa_exchange *>(user);
    vqa_client_t *c = x->c;
    const vqa_model_t *m = x->ctx->model;
    const uint8_t *payload = nullptr;
    uint32_t n = 0;
    if (!ztdp_check_packet(packet, length, &payload, &n)) return ZTLOG_E_DATA;
    const uint8_t type = ztdp_packet_type(packet);
    sys::mutex_guard guard(&c->lock);
    // The service's first packet names the logger's session, firmware and feature level.
    if (!c->session.contact_open) {
        vqa_identity_t id{};
        if (vqa_identity_decode(m, packet, length, &id) != 0) {
            c->s.version_valid = 0;
            vqa_touch(x->ctx, c);
            return ZTLOG_E_DATA;
        }
        std::memcpy(c->session.id, id.session, 4);
        std::memcpy(c->s.version, id.version, 8);
        c->s.level = id.level;
        c->s.version_valid = 1;
        c->firmware = id.firmware;
        c->session.contact_open = 1;
        vqa_touch(x->ctx, c);
    }
    if (c->s.level < m->level_min || c->s.level > m->level_max) return 0;
    if (ztdp_packet_mode(packet) == ZTDP_MODE_NOTIFY || type == 128) {
        VQA_TRACE(m, "sn: %u, get data", unsigned(c->s.serial));
        auto *d = new (std::nothrow) vqa_current_t();
        if (!d) return SYS_ERROR_NOT_ENOUGH_MEMORY;
        uint8_t clock_off = 0;
        int rc = vqa_current_decode(m, c->s.level, payload, n, d, &clock_off, vqa_now_unix());
        if (rc == 0) {
            vqa_range_flags(m, &c->s.config, d);
            c->s.current = *d;
            c->s.clock_off = clock_off;
            vqa_touch(x->ctx, c);
        }
        delete d;
        VQA_TRACE(m, "sn: %u", unsigned(c->s.serial));
        return rc;
    }
    if (type < m->t_metadata || type > m->t_last || type == m->t_close) return ZTLOG_E_DATA;
    c->answer.assign(payload, payload + n);
    return 0;
}

ztlog_query_t vqa_query_of(vqa_exchange *x) {
    ztlog_query_t q;
    q.io = x->io;
    q.session = &x->c->session;
    q.request = x->ctx->request;
    q.attempts = x->ctx->attempts;
    q.take = vqa_take_packet;
    q.user = x;
    q.trace_name = x->ctx->model->member->trace_name;
    q.trace_number = x->ctx->model->member->trace_number;
    q.serial = x->c->s.serial;
    return q;
}

// One request and its answer (in c->answer).
int vqa_command(vqa_exchange *x, uint8_t type, const uint8_t *payload, uint32_t length) {
    ztlog_query_t q = vqa_query_of(x);
    x->c->answer.clear();
    int rc = ztlog_command(&q, ZTDP_MODE_REQUEST, type, payload, length, k_vqa_query_ms, 0,
                           false);
    vqa_client_t *c = x->c;
    sys::mutex_guard guard(&c->lock);
    c->s.queries = c->session.query_count;
    c->s.repeats = c->session.repeat_count;
    if (rc == 0 && vqa_now_sec() - c->s.last_activity > k_vqa_activity_s) c->s.last_activity = vqa_now_sec();
    vqa_touch(x->ctx, c);
    return rc;
}

// ---- configuration and texts ----

int vqa_read_config(vqa_exchange *x) {
    vqa_client_t *c = x->c;
    const vqa_model_t *m = x->ctx->model;
    uint16_t level = 0;
    {
        sys::mutex_guard guard(&c->lock);
        if (c->s.config.valid && c->s.current.config_counter == c->s.config_read) return 0;
        level = c->s.level;
    }
    int rc = vqa_command(x, m->t_config, nullptr, 0);
    if (rc != 0) {
        sys::mutex_guard guard(&c->lock);
        c->s.config.valid = 0;
        vqa_touch(x->ctx, c);
        return rc;
    }
    // A short answer is a data error and the configuration read before stays.
    vqa_config_t cfg{};
    rc = vqa_config_decode(m, level, c->answer.data(), uint32_t(c->answer.size()), &cfg);
    if (rc != 0) return rc;
    sys::mutex_guard guard(&c->lock);
    c->s.config = cfg;
    c->s.config_read = c->s.current.config_counter;
    vqa_touch(x->ctx, c);
    return 0;
}

void vqa_take_text(const std::vector<uint8_t> &a, char *out, size_t size) {
    const size_t n = std::min(a.size(), size);
    std::memset(out, 0, size);
    if (n == 0) return;
    const void *zero = std::memchr(a.data(), 0, n - 1);
    std::memcpy(out, a.data(), zero ? size_t(static_cast<const uint8_t *>(zero) - a.data()) : n - 1);
}

int vqa_read_texts(vqa_exchange *x) {
    vqa_client_t *c = x->c;
    const vqa_model_t *m = x->ctx->model;
    {
        sys::mutex_guard guard(&c->lock);
        if (c->s.texts_valid && c->s.current.config_counter == c->text_counter &&
            vqa_config_equal(m, c->s.config, c->text_config))
            return 0;
    }
    char texts[3][VQA_TEXT_SIZE] = {}, dev_name[16] = {};
    char names[VQA_LOG_NAMES][VQA_TEXT_SIZE] = {};
    for (int k = 0; k < 3; ++k) {
        int rc = vqa_command(x, m->t_texts[k], nullptr, 0);
        if (rc != 0) return rc;
        vqa_take_text(c->answer, texts[k], sizeof texts[k]);
    }
    int rc = vqa_command(x, m->t_text16, nullptr, 0);
    if (rc != 0) return rc;
    vqa_take_text(c->answer, dev_name, sizeof dev_name);
    for (uint32_t i = 0; i < m->sensor_names; ++i) {
        const uint8_t index = uint8_t(i);
        rc = vqa_command(x, m->t_sensor_name, &index, 1);
        if (rc != 0) return rc;
        vqa_take_text(c->answer, names[i], sizeof names[i]);
    }
    sys::mutex_guard guard(&c->lock);
    std::memcpy(c->s.texts, texts, sizeof texts);
    std::memcpy(c->s.dev_name, dev_name, sizeof dev_name);
    std::memcpy(c->s.names, names, sizeof names);
    c->s.texts_valid = 1;
    vqa_touch(x->ctx, c);
    return 0;
}

// ---- log reading ----

// One log-reading step's working copies: the current data it reads for, and the positions
// it moves (stored with the reports they cover).
struct vqa_reading {
    vqa_exchange *x;
    vqa_current_t cur;
    vqa_positions_t pos;
    std::vector<uint8_t> log_part;
};

void vqa_progress(vqa_reading *rd, uint32_t log_id, uint32_t input) {
    const vqa_model_t *m = rd->x->ctx->model;
    const int32_t units = int32_t((rd->cur.log_id - log_id + 1) * vqa_slots_of(m)) - int32_t(input);
    vqa_client_t *c = rd->x->c;
    sys::mutex_guard guard(&c->lock);
    c->s.progress = units;
    if (c->s.progress_total == 0) c->s.progress_total = units;
    vqa_touch(rd->x->ctx, c);
}

// The reading positions belong to one log: another log starts afresh.
void vqa_positions_for(vqa_reading *rd, uint32_t log_id) {
    if (log_id == rd->pos.last_log) return;
    std::fill(std::begin(rd->pos.newest), std::end(rd->pos.newest), 0);
    rd->log_part.clear();
}

struct vqa_window {
    vqa_reading *rd;
    vqa_report_t *rep;
    int32_t *newest;   // the positions' newest times (rd->pos.newest or a scratch copy)
    uint8_t input;     // 0..N-1, or N for the positions
    int64_t to;
};

int vqa_window_fetch(void *user, uint32_t from, std::vector<uint8_t> *answer) {
    auto *w = static_cast<vqa_window *>(user);
    const vqa_model_t *m = w->rd->x->ctx->model;
    const bool positions = w->input >= m->inputs;
    uint8_t p[13];
    uint32_t n = 0;
    ztlog_put_be32(p, w->rep->meta.id);
    n = 4;
    if (!positions) p[n++] = w->input;
    ztlog_put_be32(p + n, vqa_wire_time(from));
    ztlog_put_be32(p + n + 4, vqa_wire_time(w->to));
    n += 8;
    int rc = vqa_command(w->rd->x, positions ? m->t_positions : m->t_report, p, n);
    if (rc == 0) *answer = w->rd->x->c->answer;
    return rc;
}

int vqa_window_take(void *user, const uint8_t *a, uint32_t n, uint32_t *announced, uint32_t *taken,
                uint32_t *newest) {
    auto *w = static_cast<vqa_window *>(user);
    const vqa_model_t *m = w->rd->x->ctx->model;
    const bool positions = w->input >= m->inputs;
    std::vector<vqa_wire_sample_t> got;
    int rc = vqa_samples_decode(positions, a, n, announced, &got);
    if (rc != 0) return rc;
    const int64_t oldest = vqa_now_unix() - int64_t(VQA_AGE_LIMIT_S);
    const vqa_config_t &k = w->rep->meta.config;
    try {
        for (const vqa_wire_sample_t &e : got) {
            *newest = std::max(*newest, uint32_t(e.time));
            if (e.time < oldest) continue; // read, so the window moves on, but not kept
            if (!positions) {
                w->rep->samples.push_back({e.time, k.kind[w->input], w->input, e.value, 0.0});
                w->newest[w->input] = std::max(w->newest[w->input], e.time);
                continue;
            }
            const int32_t kept = w->newest[m->inputs];
            if (kept != 0 && int64_t(e.time) - kept < VQA_POSITION_GAP_S) continue;
            w->rep->samples.push_back({e.time, VQA_KIND_LATITUDE, uint8_t(m->inputs), 0, e.latitude});
            w->rep->samples.push_back(
                {e.time, VQA_KIND_LONGITUDE, uint8_t(m->inputs + 1), 0, e.longitude});
            w->newest[m->inputs] = w->newest[m->inputs + 1] = e.time;
        }
    } catch (const std::bad_alloc &) {
        VQA_TRACE(m, "sn: %u, get log report error", unsigned(w->rd->x->c->s.serial));
        return SYS_ERROR_NOT_ENOUGH_MEMORY;
    }
    *taken = uint32_t(got.size());
    return 0;
}

// The window of one input (or of the positions) from the later of start and its newest time.
int vqa_read_window(vqa_reading *rd, vqa_report_t *rep, int32_t *newest, uint8_t input,
                int64_t start, int64_t end) {
    const int64_t from = std::max<int64_t>({start, newest[input] ? int64_t(newest[input]) + 1 : 0,
                                            int64_t(VQA_EPOCH)});
    vqa_window w{rd, rep, newest, input, end};
    return ztlog_read_window(uint32_t(from), vqa_window_fetch, vqa_window_take, &w);
}

// The samples of the inputs of a log (one input, or all: only -1) and its positions, in the
// window start..end; newest are the times the windows start from and are raised.
int vqa_read_inputs(vqa_reading *rd, vqa_report_t *rep, int32_t *newest, int only, bool positions,
                int64_t start, int64_t end) {
    const vqa_model_t *m = rd->x->ctx->model;
    const vqa_config_t &k = rep->meta.config;
    const uint32_t serial = rd->x->c->s.serial;
    for (uint32_t i = 0; i < m->inputs; ++i) {
        if (only >= 0 && uint32_t(only) != i) continue;
        vqa_progress(rd, rep->meta.id, i);
        if (!k.kind[i] || !k.enabled[i]) continue;
        VQA_TRACE(m, "sn: %u, get log report id: %u, input: %u", unsigned(serial),
                  unsigned(rep->meta.id), unsigned(i));
        int rc = vqa_read_window(rd, rep, newest, uint8_t(i), start, end);
        if (rc != 0) {
            VQA_TRACE(m, "sn: %u, get log report error", unsigned(serial));
            return rc;
        }
    }
    if (!positions) return 0;
    vqa_progress(rd, rep->meta.id, m->inputs);
    uint16_t level = 0;
    {
        sys::mutex_guard guard(&rd->x->c->lock);
        level = rd->x->c->s.level;
    }
    // Loggers below the level of the optional u32 of the VOYAGE-LOGGER-B have no positions.
    if (m->level_min == 1 && level < 2) {
        newest[m->inputs] = newest[m->inputs + 1] = int32_t(end);
        return 0;
    }
    VQA_TRACE(m, "sn: %u, get log gps id: %u", unsigned(serial), unsigned(rep->meta.id));
    int rc = vqa_read_window(rd, rep, newest, uint8_t(m->inputs), start, end);
    if (rc != 0) VQA_TRACE(m, "sn: %u, get log gps error", unsigned(serial));
    return rc;
}

// The metadata of the first log at or after id up to `to` (and its log names); *end when the
// logger has none.
int vqa_read_meta(vqa_reading *rd, uint32_t id, int64_t to, vqa_report_t *rep, bool *end) {
    vqa_exchange *x = rd->x;
    const vqa_model_t *m = x->ctx->model;
    vqa_client_t *c = x->c;
    VQA_TRACE(m, "sn: %u, get log metadata id: %u", unsigned(c->s.serial), unsigned(id));
    uint8_t p[12];
    ztlog_put_be32(p, id);
    ztlog_put_be32(p + 4, 0);
    ztlog_put_be32(p + 8, vqa_wire_time(to));
    int rc = vqa_command(x, m->t_metadata, p, sizeof p);
    uint16_t level = 0;
    uint32_t firmware = 0;
    {
        sys::mutex_guard guard(&c->lock);
        level = c->s.level;
        firmware = c->firmware;
    }
    *rep = vqa_report_t{};
    if (rc == 0)
        rc = vqa_metadata_decode(m, level, firmware, id, c->answer.data(),
                                 uint32_t(c->answer.size()), &rep->meta, end);
    if (rc == 0 && *end && !c->answer.empty() && c->answer.size() == 1)
        VQA_TRACE(m, "sn: %u, get log metadata done", unsigned(c->s.serial));
    if (rc == 0 && !*end && m->t_names) {
        VQA_TRACE(m, "sn: %u, get log names id: %u", unsigned(c->s.serial), unsigned(rep->meta.id));
        ztlog_put_be32(p, rep->meta.id);
        rc = vqa_command(x, m->t_names, p, 4);
        if (rc == 0)
            rc = vqa_names_decode(c->answer.data(), uint32_t(c->answer.size()), rep->names);
        if (rc != 0) VQA_TRACE(m, "sn: %u, get log names error", unsigned(c->s.serial));
    }
    if (rc != 0) VQA_TRACE(m, "sn: %u, get log metadata error", unsigned(c->s.serial));
    return rc;
}

int64_t vqa_age_limit(const vqa_model_t *m) {
    return m->level_min == 1 ? int64_t(VGB_LOG_AGE_LIMIT_S) : int64_t(VQA_AGE_LIMIT_S);
}

// Under the client's lock: a log read, with the positions that cover it, enters the reports
// (unless dropped); a closed log with its count enters the pending list.
void vqa_commit(vqa_reading *rd, vqa_report_t *rep, bool keep) {
    vqa_client_t *c = rd->x->c;
    const vqa_model_t *m = rd->x->ctx->model;
    sys::mutex_guard guard(&c->lock);
    if (keep && !vqa_log_dropped(m, &rep->meta, vqa_now_unix())) c->reports.push_back(std::move(*rep));
    c->counter++;
    rd->x->ctx->reports_revision++;
    c->pos = rd->pos;
    c->log_part = rd->log_part;
}

void vqa_note_pending(vqa_client_t *c, const vqa_log_meta_t &log) {
    if (log.records == 0 || log.records == 0xFFFF || log.end == 0) return;
    sys::mutex_guard guard(&c->lock);
    for (const vqa_pending_t &p : c->pending)
        if (p.log_id == log.id && p.records == log.records) return;
    c->pending.push_back({log.id, log.records});
}

// Logs from first on, each with its samples and positions, up to `to`.
int vqa_read_metadata(vqa_reading *rd, uint32_t first, int64_t to) {
    vqa_client_t *c = rd->x->c;
    const vqa_model_t *m = rd->x->ctx->model;
    uint32_t id = first;
    for (uint32_t turn = 0; turn < k_vqa_logs_max; ++turn) {
        vqa_report_t rep;
        bool end = false;
        int rc = vqa_read_meta(rd, id, to, &rep, &end);
        if (rc != 0) return rc;
        if (end) {
            vqa_commit(rd, &rep, false);
            return 0;
        }
        const vqa_log_meta_t log = rep.meta;
        const int64_t now = vqa_now_unix();
        if (log.end != 0 && now - int64_t(log.end) > vqa_age_limit(m)) {
            if (log.id == 0xFFFFFFFFu) return 0;
            id = log.id + 1;
            continue;
        }
        if (log.id == rd->cur.log_id) {
            sys::mutex_guard guard(&c->lock);
            c->held = rep;
            c->have_held = true;
        }
        vqa_note_pending(c, log);
        vqa_positions_for(rd, log.id);
        const int64_t start = std::max<int64_t>(log.start, now - vqa_age_limit(m));
        const int64_t stop = log.end ? int64_t(log.end) : to;
        rc = vqa_read_inputs(rd, &rep, rd->pos.newest, -1, true, start, stop);
        if (rc != 0) return rc;
        rd->pos.last_log = std::max(log.id, id);
        rd->pos.last_records = log.records;
        rd->pos.records_read = log.id == rd->cur.log_id ? rd->cur.records : 0;
        rd->pos.closed = log.records == 0;
        vqa_commit(rd, &rep, true);
        if (log.id == 0xFFFFFFFFu) return 0;
        id = log.id + 1;
    }
    return ZTLOG_E_DATA;
}

// The events of the data packet newer than their input's newest time, newest first.
void vqa_take_events(vqa_reading *rd, vqa_report_t *rep, const bool *read) {
    const vqa_model_t *m = rd->x->ctx->model;
    const vqa_current_t &d = rd->cur;
    const vqa_config_t &k = rep->meta.config;
    int32_t *newest = rd->pos.newest;
    // Measured against the newest times before the events: raising them event by event, newest
    // first, would drop every older event of the same input.
    int32_t before[VQA_SLOTS_MAX];
    std::memcpy(before, newest, sizeof before);
    for (int e = int(d.events) - 1; e >= 0; --e) {
        const uint8_t in = d.event_input[e];
        if (in > m->inputs || read[in]) continue;
        const int32_t t = d.event_time[e];
        if (t <= before[in]) continue;
        if (in < m->inputs) {
            rep->samples.push_back({t, k.kind[in], in, d.event_value[e], 0.0});
        } else {
            rep->samples.push_back({t, VQA_KIND_LATITUDE, in, 0, d.event_latitude[e]});
            rep->samples.push_back(
                {t, VQA_KIND_LONGITUDE, uint8_t(in + 1), 0, d.event_longitude[e]});
            newest[in + 1] = std::max(newest[in + 1], t);
        }
        newest[in] = std::max(newest[in], t);
    }
}

// Same log, same records: the windows the data packet's events do not cover are read into a
// new report of the current log, the events give the rest.
int vqa_read_current(vqa_reading *rd) {
    vqa_client_t *c = rd->x->c;
    const vqa_model_t *m = rd->x->ctx->model;
    const vqa_current_t &d = rd->cur;
    vqa_report_t rep;
    bool have = false;
    {
        sys::mutex_guard guard(&c->lock);
        if (c->have_held) {
            rep = c->held;
            rep.samples.clear();
            have = true;
        }
    }
    if (!have) {
        bool end = false;
        int rc = vqa_read_meta(rd, d.log_id, d.device_time, &rep, &end);
        if (rc != 0) return rc;
        if (end || rep.meta.id != d.log_id) {
            sys_log_print(nullptr, SYS_LOG_ERROR, "Voyage-Logger", "get_current_report error 2");
            return ZTLOG_E_STATE;
        }
        sys::mutex_guard guard(&c->lock);
        c->held = rep;
        c->have_held = true;
    }
    vqa_positions_for(rd, rep.meta.id);
    const std::vector<uint8_t> part = vqa_log_part_of(d);
    bool read[VQA_SLOTS_MAX] = {};
    if (part != rd->log_part) {
        const vqa_config_t &k = rep.meta.config;
        for (uint32_t i = 0; i <= m->inputs; ++i) {
            const int64_t start = std::max<int64_t>(int64_t(rd->pos.newest[i]) + k_vqa_margin_s,
                                                    int64_t(VQA_EPOCH));
            int64_t end = d.device_time;
            for (uint32_t e = 0; e < d.events; ++e)
                if (d.event_input[e] == i) end = std::min<int64_t>(end, d.event_time[e]);
            const bool present = i == m->inputs || (k.kind[i] && k.enabled[i]);
            if (start >= end || !present) continue;
            const int rc = vqa_read_inputs(rd, &rep, rd->pos.newest, i == m->inputs ? int(m->inputs) : int(i),
                                       i == m->inputs, start, int64_t(d.device_time) + k_vqa_ahead_s);
            if (rc != 0) return rc;
            read[i] = true;
            if (i == m->inputs) read[i + 1] = true;
        }
        rd->pos.records_read = d.records;
        rd->pos.closed = 0;
    }
    vqa_take_events(rd, &rep, read);
    rd->pos.last_log = rep.meta.id;
    rd->log_part = part;
    vqa_commit(rd, &rep, !rep.samples.empty());
    return 0;
}

// Logs the class told incomplete, read again (with positions of their own: the current log's
// stay where they are).
int vqa_read_pending(vqa_reading *rd) {
    vqa_client_t *c = rd->x->c;
    const vqa_model_t *m = rd->x->ctx->model;
    std::vector<vqa_pending_t> list;
    uint32_t held = 0;
    bool have_held = false;
    {
        sys::mutex_guard guard(&c->lock);
        list = c->pending;
        held = c->held.meta.id;
        have_held = c->have_held;
    }
    for (const vqa_pending_t &entry : list) {
        auto drop = [c, &entry](uint16_t records, bool remove) {
            sys::mutex_guard guard(&c->lock);
            for (auto it = c->pending.begin(); it != c->pending.end(); ++it) {
                if (it->log_id != entry.log_id || it->records != entry.records) continue;
                // An entry that now equals another one goes as well.
                const bool twice = std::any_of(c->pending.begin(), c->pending.end(),
                                               [&](const vqa_pending_t &p) {
                                                   return p.log_id == entry.log_id &&
                                                          p.records == records;
                                               });
                if (remove || twice)
                    c->pending.erase(it);
                else
                    it->records = records;
                break;
            }
        };
        if (have_held && entry.log_id == held) {
            drop(0, true);
            continue;
        }
        vqa_report_t rep;
        bool end = false;
        int rc = vqa_read_meta(rd, entry.log_id, rd->cur.device_time, &rep, &end);
        if (rc != 0) return rc;
        if (end) continue;
        const vqa_log_meta_t log = rep.meta;
        const bool aged = m->level_min != 1 && log.end != 0 &&
                          vqa_now_unix() - int64_t(log.end) > int64_t(VQA_AGE_LIMIT_S);
        if (aged || log.id != entry.log_id) {
            drop(0, true);
            continue;
        }
        if (log.records == entry.records) continue;
        vqa_positions_t scratch{};
        rc = vqa_read_inputs(rd, &rep, scratch.newest, -1, true, log.start,
                         log.end ? int64_t(log.end) : int64_t(rd->cur.device_time));
        if (rc != 0) return rc;
        vqa_commit(rd, &rep, true);
        drop(log.records, log.records == 0);
    }
    return 0;
}

int vqa_read_logs(vqa_exchange *x) {
    vqa_client_t *c = x->c;
    vqa_reading rd{x, {}, {}, {}};
    {
        sys::mutex_guard guard(&c->lock);
        c->s.reading = 1;
        c->s.progress = c->s.progress_total = 0;
        vqa_touch(x->ctx, c);
        if (!x->ctx->reading_enabled) return 0;
        if (!c->s.current.data_valid || !c->s.config.valid) return ZTLOG_E_STATE;
        rd.cur = c->s.current;
        rd.pos = c->pos;
        rd.log_part = c->log_part;
        if (rd.pos.last_log != rd.cur.log_id || rd.pos.records_read != rd.cur.records ||
            c->held.meta.id != rd.cur.log_id)
            c->have_held = false;
    }
    vqa_positions_t &p = rd.pos;
    const vqa_current_t &d = rd.cur;
    // The logger's numbering went back: it restarted its logs, read from the start.
    if (!p.closed && (d.log_id < p.last_log ||
                      (d.log_id == p.last_log && d.records < p.records_read && d.records != 0))) {
        p.last_log = 0;
        p.last_records = p.records_read = 0;
        p.closed = 0;
        rd.log_part.clear();
    }
    int rc = 0;
    if (d.log_id != p.last_log || d.records != p.records_read || p.closed)
        rc = vqa_read_metadata(&rd, p.last_log + (p.closed ? 1 : 0), int64_t(d.device_time) + k_vqa_ahead_s);
    else
        rc = vqa_read_current(&rd);
    if (rc != 0) return rc;
    if (d.report_counter != p.reports_handled) {
        rc = vqa_read_pending(&rd);
        if (rc != 0) return rc;
        rd.pos.reports_handled = d.report_counter;
        sys::mutex_guard guard(&c->lock);
        c->pos.reports_handled = d.report_counter;
        c->counter++;
        x->ctx->reports_revision++;
    }
    return 0;
}

// ---- hooks of the logger server ----

int vqa_hook_create(void *driver, ztlog_client_t *link) {
    auto *ctx = static_cast<vqa_ctx_t *>(driver);
    auto *c = new (std::nothrow) vqa_client_t();
    if (!c) return SYS_ERROR_NOT_ENOUGH_MEMORY;
    c->link = link;
    sys_mutex_clear(&c->lock);
    try {
        c->unit.assign(ctx->model->unit->size, 0);
        c->encoding.assign(ctx->model->unit->size, 0);
    } catch (const std::bad_alloc &) {
        delete c;
        return SYS_ERROR_NOT_ENOUGH_MEMORY;
    }
    if (sys_mutex_init(&c->lock) != 0) {
        delete c;
        return SYS_ERROR_NOT_ENOUGH_MEMORY;
    }
    c->s.serial = link->serial;
    ztlog_session_draw(&c->session);
    vqa_unit_encode(ctx->model, &c->s, c->unit.data());
    link->data = c;
    return 0;
}

void vqa_hook_destroy(void *, ztlog_client_t *link) {
    vqa_client_t *c = vqa_of(link);
    sys_mutex_destroy(&c->lock);
    delete c;
    link->data = nullptr;
}


void vqa_hook_serve(void *driver, ztlog_client_t *link) {
    ztlog_io_t io = ztlog_client_io(link);
    vqa_service(static_cast<vqa_ctx_t *>(driver), vqa_of(link), &io);
}

const ztlog_hooks_t vqa_hooks = {
    .create = vqa_hook_create,
    .destroy = vqa_hook_destroy,
    .serve = vqa_hook_serve,
    .serve_connection = nullptr,
    .refused = nullptr,
    .adopt = nullptr,
};

// ---- the call switch ----

std::vector<vqa_client_t *> vqa_clients_of(vqa_ctx_t *ctx) {
    std::vector<vqa_client_t *> out;
    sys::mutex_guard guard(&ctx->server.clients_lock);
    for (auto &link : ctx->server.clients)
        if (link->data) out.push_back(vqa_of(link.get()));
    return out;
}

bool vqa_range_differs(const uint8_t *a, const uint8_t *b, uint32_t from, uint32_t to) {
    return std::memcmp(a + from, b + from, to - from) != 0;
}

// The class's guard of its list, held while request 1 writes it.
class vqa_list_guard {
  public:
    explicit vqa_list_guard(vqa_logger_list_t *list) : list_(list) {
        if (list_->guard != nullptr) list_->guard(list_->guard_user, true);
    }
    ~vqa_list_guard() {
        if (list_->guard != nullptr) list_->guard(list_->guard_user, false);
    }
    vqa_list_guard(const vqa_list_guard &) = delete;
    vqa_list_guard &operator=(const vqa_list_guard &) = delete;

  private:
    vqa_logger_list_t *list_;
};

// The client of a logger and its serial (read under the clients lock).
struct vqa_client_ref {
    vqa_client_t *c;
    uint32_t serial;
    const uint8_t *copy; // the record of the list's copy the look without locks found, or NULL
    uint64_t class_parts; // the parts of the copy's class block the class edited since taken
};

std::vector<vqa_client_ref> vqa_client_refs_of(vqa_ctx_t *ctx) {
    std::vector<vqa_client_ref> out;
    sys::mutex_guard guard(&ctx->server.clients_lock);
    out.reserve(ctx->server.clients.size());
    for (auto &link : ctx->server.clients)
        if (link->data) out.push_back({vqa_of(link.get()), link->serial, nullptr, 0});
    return out;
}

// Asks the cache for the lines of the bytes [p, p + n) ahead of their use (for writing when
// write): every line they touch, the last one too when they do not start on a line.
void vqa_prefetch(const void *p, size_t n, bool write) {
    if (n == 0) return;
    const uintptr_t end = reinterpret_cast<uintptr_t>(p) + n;
    for (uintptr_t line = reinterpret_cast<uintptr_t>(p) & ~uintptr_t(63); line < end; line += 64) {
        const void *at = reinterpret_cast<const void *>(line);
        if (write)
            __builtin_prefetch(at, 1, 3);
        else
            __builtin_prefetch(at, 0, 3);
    }
}

vqa_logger_t *vqa_list_find(vqa_logger_list_t *list, std::vector<vqa_logger_t>::iterator hint,
                            uint32_t serial) {
    auto it = hint != list->loggers.end() && hint->serial == serial
                  ? hint
                  : std::lower_bound(list->loggers.begin(), list->loggers.end(), serial,
                                     [](const vqa_logger_t &l, uint32_t s) { return l.serial < s; });
    return it != list->loggers.end() && it->serial == serial ? &*it : nullptr;
}

int vqa_call_data(vqa_ctx_t *ctx, vqa_logger_list_t *list) {
    const int status = ctx->server.channel_status;
    if (status != 0) return status;
    const vqa_model_t *m = ctx->model;
    const vqa_unit_layout_t &L = *m->unit;
    try {
        std::vector<vqa_client_ref> clients = vqa_client_refs_of(ctx);
        // First, without locks (the list is the poll thread's, the only one that writes it):
        // a client whose record did not change since the copy, and whose class block the class
        // did not change either, is passed over. The clients come in the order they were made:
        // the copy after the last one found is the first place to look.
        size_t changed = 0;
        auto hint = list->loggers.begin();
        for (size_t k = 0; k < clients.size(); ++k) {
            if (k + 4 < clients.size()) __builtin_prefetch(clients[k + 4].c, 0, 3);
            vqa_client_ref &r = clients[k];
            vqa_logger_t *copy = vqa_list_find(list, hint, r.serial);
            if (copy != nullptr) hint = list->loggers.begin() + (copy - list->loggers.data()) + 1;
            if (copy != nullptr && copy->revision == r.c->revision.load(std::memory_order_acquire) &&
                copy->class_edits == r.c->class_edits_seen && vqa_logger_sized(*copy, L.size))
                continue;
            const bool sized = copy != nullptr && vqa_logger_sized(*copy, L.size);
            const uint64_t edited =
                !sized || copy->class_edits == r.c->class_edits_seen ? 0
                : copy->class_parts != 0 ? copy->class_parts
                                         : vqa_unit_parts_of(m, L.class_block, L.class_block_size);
            clients[changed++] = {r.c, r.serial, sized ? vqa_logger_data(*copy) : nullptr, edited};
        }
        clients.resize(changed);
        // Then each of the others under its lock and the list's guard. A copy made at the
        // revision request 1 last copied differs from the record only in the parts changed
        // since (and the last activity, which the class writes over): it takes only those, and
        // only those are compared; any other copy takes the whole record. The records are
        // mostly out of the cache by now: the cache is asked for a client's own lines a few
        // clients ahead, and for its changed parts of record and copy, and for the parts of the
        // class block the class edited (of the copy, the record and the working state), once
        // those lines told where they are, nearer.
        const uint32_t part = vqa_unit_part(m);
        const uint64_t activity_parts = vqa_unit_parts_of(m, L.last_activity, 4);
        const uint64_t config_parts = vqa_unit_parts_of(m, L.kind, L.valid + 1 - L.kind);
        const uint64_t version_parts =
            vqa_unit_parts_of(m, L.firmware, L.version_valid + 1 - L.firmware);
        const uint64_t hidden_parts = vqa_unit_parts_of(m, L.hidden, 1);
        constexpr size_t ahead_client = 8, ahead_parts = 4;
        auto ask_client = [](const vqa_client_ref &r) {
            __builtin_prefetch(&r.c->lock, 1, 3);
            __builtin_prefetch(&r.c->unit, 1, 3);
        };
        const uint32_t block_end = L.class_block + L.class_block_size;
        auto ask_parts = [&](const vqa_client_ref &r) {
            uint64_t parts = r.c->dirty.load(std::memory_order_relaxed) | activity_parts;
            if (r.copy == nullptr) parts = ~uint64_t(0);
            for (uint32_t at = 0; parts != 0 && at < L.size; at += part, parts >>= 1) {
                if ((parts & 1) == 0) continue;
                const uint32_t n = std::min(part, L.size - at);
                vqa_prefetch(r.c->unit.data() + at, n, false);
                if (r.copy != nullptr) vqa_prefetch(r.copy + at, n, true);
            }
            // The class's edits that go back: from the copy into the record and the state.
            parts = r.class_parts;
            for (uint32_t at = 0; parts != 0 && at < block_end; at += part, parts >>= 1) {
                if ((parts & 1) == 0) continue;
                const uint32_t from = std::max(at, L.class_block);
                const uint32_t to = std::min(at + part, block_end);
                if (from >= to) continue;
                vqa_prefetch(r.copy + from, to - from, false);
                vqa_prefetch(r.c->unit.data() + from, to - from, true);
                vqa_prefetch(r.c->s.class_block + (from - L.class_block), to - from, true);
            }
        };
        for (size_t k = 0; k < clients.size() && k < ahead_client; ++k) ask_client(clients[k]);
        for (size_t k = 0; k < clients.size() && k < ahead_parts; ++k) ask_parts(clients[k]);
        hint = list->loggers.begin();
        // The list's guard is held around the pass, each client's lock inside it: no other
        // path takes both.
        vqa_list_guard list_guard(list);
        for (size_t k = 0; k < clients.size(); ++k) {
            // A record's bytes stay where they are while the list grows.
            if (k + ahead_client < clients.size()) ask_client(clients[k + ahead_client]);
            if (k + ahead_parts < clients.size()) ask_parts(clients[k + ahead_parts]);
            vqa_client_t *c = clients[k].c;
            const uint32_t serial = clients[k].serial;
            sys::mutex_guard guard(&c->lock);
            if (serial == 0 || c->busy) continue;
            auto it = hint != list->loggers.end() && hint->serial == serial
                          ? hint
                          : std::lower_bound(
                                list->loggers.begin(), list->loggers.end(), serial,
                                [](const vqa_logger_t &l, uint32_t s) { return l.serial < s; });
            if (it == list->loggers.end() || it->serial != serial) {
                if (it == list->loggers.end())
                    VQA_TRACE(m, "comm add dev data tail %u", unsigned(serial));
                else
                    VQA_TRACE(m, "comm add dev data before %u %u", unsigned(it->serial),
                              unsigned(serial));
                vqa_logger_t fresh;
                fresh.serial = serial;
                fresh.record.assign(L.size, 0);
                put_le32(fresh.record.data(), serial);
                it = list->loggers.insert(it, std::move(fresh));
                list->changes++, list->visible_changes++;
            } else if (vqa_logger_sized(*it, L.size) && it->class_edits != c->class_edits_seen) {
                // The class's block comes back with its copy: the parts it edited.
                c->class_edits_seen = it->class_edits;
                uint64_t parts = it->class_parts != 0
                                     ? it->class_parts
                                     : vqa_unit_parts_of(m, L.class_block, L.class_block_size);
                it->class_parts = 0;
                for (uint32_t at = 0; parts != 0 && at < block_end; at += part, parts >>= 1) {
                    if ((parts & 1) == 0) continue;
                    const uint32_t from = std::max(at, L.class_block);
                    const uint32_t to = std::min(at + part, block_end);
                    if (from >= to) continue;
                    std::memcpy(c->s.class_block + (from - L.class_block),
                                vqa_logger_data(*it) + from, to - from);
                    std::memcpy(c->unit.data() + from, vqa_logger_data(*it) + from, to - from);
                }
            }
            hint = it + 1;
            if (it->revision == c->revision.load(std::memory_order_relaxed) &&
                vqa_logger_sized(*it, L.size))
                continue;
            const uint32_t revision = c->revision.load(std::memory_order_relaxed);
            const bool in_step = it->revision != 0 && it->revision == c->merged_revision &&
                                 vqa_logger_sized(*it, L.size);
            if (!vqa_logger_sized(*it, L.size)) it->record.assign(L.size, 0);
            uint8_t *into = vqa_logger_data(*it);
            // A copy in step differs from the record only in the dirty parts.
            // (Both under the lock: no locked exchange, which would wait for the stores before.)
            const uint64_t dirty = c->dirty.load(std::memory_order_relaxed);
            c->dirty.store(0, std::memory_order_relaxed);
            auto may_differ = [&](uint64_t parts) { return !in_step || (dirty & parts) != 0; };
            if (may_differ(config_parts) &&
                vqa_range_differs(into, c->unit.data(), L.kind, L.valid + 1)) {
                VQA_TRACE(m, "hardware config changed %u", unsigned(serial));
                list->changes++, list->visible_changes++;
            }
            if (may_differ(version_parts) &&
                vqa_range_differs(into, c->unit.data(), L.firmware, L.version_valid + 1)) {
                VQA_TRACE(m, "version changed %u", unsigned(serial));
                list->changes++, list->visible_changes++;
            }
            if (may_differ(hidden_parts) && into[L.hidden] != c->unit[L.hidden]) {
                VQA_TRACE(m, "hide device %u", unsigned(serial));
                list->visible_changes++;
            }
            if (in_step) {
                uint64_t parts = dirty | activity_parts;
                it->parts |= parts;
                for (uint32_t at = 0; parts != 0 && at < L.size; at += part, parts >>= 1)
                    if (parts & 1)
                        std::memcpy(into + at, c->unit.data() + at, std::min(part, L.size - at));
            } else {
                std::memcpy(into, c->unit.data(), L.size);
                it->parts = ~uint64_t(0);
            }
            it->revision = revision;
            c->merged_revision = revision;
            list->changes++;
            if (list->renewed != nullptr)
                list->renewed(list->renewed_user, &*it, size_t(it - list->loggers.begin()));
        }
    } catch (const std::bad_alloc &) {
        return SYS_ERROR_NOT_ENOUGH_MEMORY;
    }
    return 0;
}

int vqa_call_reports(vqa_ctx_t *ctx, std::vector<vqa_report_set_t> *out) {
    const uint32_t revision = ctx->reports_revision.load();
    if (revision == ctx->reports_quiet_at) return 0;
    try {
        for (vqa_client_t *c : vqa_clients_of(ctx)) {
            sys::mutex_guard guard(&c->lock);
            // Every report in the list is whole, and the positions are where the reading stands
            // after the newest of them: the class stores both together. Positions that moved
            // without a report are handed out too, so that a restart does not read again.
            if (c->reports.empty() && c->counter == c->acknowledged) continue;
            vqa_report_set_t set;
            set.serial = c->s.serial;
            set.reports = c->reports;
            set.counter = c->counter;
            set.positions = c->pos;
            out->push_back(std::move(set));
        }
    } catch (const std::bad_alloc &) {
        return SYS_ERROR_NOT_ENOUGH_MEMORY;
    }
    if (out->empty()) ctx->reports_quiet_at = revision;
    return 0;
}

int vqa_call_reports_taken(vqa_ctx_t *ctx, const std::vector<vqa_report_set_t> *taken) {
    for (const vqa_report_set_t &t : *taken) {
        ztlog_client_t *link = ztlog_client_find(&ctx->server, t.serial);
        if (!link || !link->data) continue;
        vqa_client_t *c = vqa_of(link);
        sys::mutex_guard guard(&c->lock);
        if (c->counter == t.counter) {
            c->reports.clear();
            c->acknowledged = c->counter;
        } else {
            // Reports read after request 3 follow the ones taken.
            const size_t n = std::min(t.reports.size(), c->reports.size());
            c->reports.erase(c->reports.begin(), c->reports.begin() + std::ptrdiff_t(n));
            ctx->reports_revision++;
        }
    }
    return 0;
}

int vqa_call_restore(vqa_ctx_t *ctx, const std::vector<vqa_logger_t> *saved) {
    const vqa_model_t *m = ctx->model;
    for (const vqa_logger_t &l : *saved) {
        if (l.record.size() != m->unit->size) continue;
        const uint32_t serial = get_le32(l.record.data());
        if (serial == 0) continue;
        ztlog_client_t *link = nullptr;
        int rc = ztlog_client_get(&ctx->server, serial, &link);
        if (rc != 0) return rc;
        vqa_client_t *c = vqa_of(link);
        sys::mutex_guard guard(&c->lock);
        vqa_unit_decode(m, l.record.data(), &c->s);
        c->s.serial = serial;
        uint8_t hidden = 0;
        vqa_positions_get(m, c->s.class_block, &c->pos, &hidden);
        c->s.hidden = hidden;
        c->s.busy = c->s.reading = 0;
        if (!c->s.config.valid)
            c->s.state = VQA_STATE_CONFIG_FAILED;
        else if (!c->s.texts_valid)
            c->s.state = VQA_STATE_TEXTS_FAILED;
        c->text_config = c->s.config;
        c->text_counter = c->s.config_read;
        vqa_touch(ctx, c);
    }
    return 0;
}

int vqa_call_hide(vqa_ctx_t *ctx, uint32_t serial) {
    ztlog_client_t *link = ztlog_client_find(&ctx->server, serial);
    if (!link || !link->data) return ZTLOG_E_DATA;
    vqa_client_t *c = vqa_of(link);
    sys::mutex_guard guard(&c->lock);
    c->s.hidden = 1;
    vqa_touch(ctx, c);
    return 0;
}

int vqa_call_pending(vqa_ctx_t *ctx, const vqa_pending_set_t *set) {
    if (set->serial == 0) return ZTLOG_E_DATA;
    ztlog_client_t *link = nullptr;
    int rc = ztlog_client_get(&ctx->server, set->serial, &link);
    if (rc != 0) return rc;
    vqa_client_t *c = vqa_of(link);
    sys::mutex_guard guard(&c->lock);
    try {
        for (const vqa_pending_t &p : set->logs) {
            bool known = false;
            for (const vqa_pending_t &q : c->pending)
                known = known || (q.log_id == p.log_id && q.records == p.records);
            if (!known) c->pending.push_back(p);
        }
    } catch (const std::bad_alloc &) {
        return SYS_ERROR_NOT_ENOUGH_MEMORY;
    }
    return 0;
}

// ---- descriptor operations ----

int vqa_init_model(void *context, const vqa_model_t *model) {
    auto *ctx = static_cast<vqa_ctx_t *>(context);
    ctx->model = model;
    ctx->reading_enabled = 1;
    return ztlog_server_init(&ctx->server, model->member, &vqa_hooks, ctx);
}
int vqa_init(void *context) { return vqa_init_model(context, &vqa_model_vqa); }
int vgb_init(void *context) { return vqa_init_model(context, &vqa_model_vgb); }

int vqa_fini(void *context) {
    ztlog_server_fini(&static_cast<vqa_ctx_t *>(context)->server);
    return 0;
}

int vqa_open(void *context, const dev_driver_open_t *open) {
    auto *ctx = static_cast<vqa_ctx_t *>(context);
    int rc = ztlog_server_open(&ctx->server, open);
    if (rc != 0) return rc;
    ctx->mode = ctx->server.mode;
    ctx->attempts = 2;
    return 0;
}

int vqa_close(void *context) {
    ztlog_server_stop(&static_cast<vqa_ctx_t *>(context)->server);
    return 0;
}

int vqa_data(vqa_ctx_t *ctx, vqa_logger_list_t &list) { return vqa_call_data(ctx, &list); }
int vqa_reports(vqa_ctx_t *ctx, vqa_report_sets_t &out) { return vqa_call_reports(ctx, &out); }
int vqa_reports_taken(vqa_ctx_t *ctx, const vqa_report_sets_t &taken) {
    return vqa_call_reports_taken(ctx, &taken);
}
int vqa_restore(vqa_ctx_t *ctx, const vqa_loggers_t &saved) { return vqa_call_restore(ctx, &saved); }
int vqa_hide(vqa_ctx_t *ctx, const uint32_t &serial) { return vqa_call_hide(ctx, serial); }
int vqa_reading(vqa_ctx_t *ctx, const uint8_t &enabled) {
    ctx->reading_enabled = enabled != 0;
    return 0;
}
int vqa_pending(vqa_ctx_t *ctx, const vqa_pending_set_t &set) { return vqa_call_pending(ctx, &set); }

using vqa_rows = dev_requests<vqa_ctx_t>;
constexpr dev_request_row_t vqa_request_rows[] = {
    vqa_rows::row<vqa_data_request, vqa_data>(),
    vqa_rows::row<vqa_reports_request, vqa_reports>(),
    vqa_rows::row<vqa_reports_taken_request, vqa_reports_taken>(),
    vqa_rows::row<vqa_restore_request, vqa_restore>(),
    vqa_rows::row<vqa_hide_request, vqa_hide>(),
    vqa_rows::row<vqa_reading_request, vqa_reading>(),
    vqa_rows::row<vqa_pending_request, vqa_pending>(),
};
constexpr dev_request_table_t vqa_requests = dev_request_table("vqa", vqa_request_rows);

int vqa_call(void *context, dev_driver_request_t *r) {
    auto *ctx = static_cast<vqa_ctx_t *>(context);
    ctx->request = r;
    const int rc = dev_request_call(&vqa_requests, ctx, r);
    ctx->request = nullptr;
    return rc;
}

} // namespace

void vqa_unit_encode(const vqa_model_t *model, const vqa_state_t *state, uint8_t *unit) {
    vqa_unit_code(model, const_cast<vqa_state_t *>(state), unit, true);
}

void vqa_unit_decode(const vqa_model_t *model, const uint8_t *unit, vqa_state_t *state) {
    *state = vqa_state_t{};
    vqa_unit_code(model, state, const_cast<uint8_t *>(unit), false);
}

uint32_t vqa_positions_end(const vqa_model_t *m) { return 16 + 4 * vqa_slots_of(m); }

void vqa_positions_put(const vqa_model_t *m, const vqa_positions_t *p, uint8_t hidden,
                       uint8_t *b) {
    const uint32_t S = vqa_slots_of(m);
    for (uint32_t i = 0; i < S; ++i) put_le32(b + 2 + 4 * i, uint32_t(p->newest[i]));
    uint8_t *q = b + 2 + 4 * S;
    put_le32(q, p->last_log);
    put_le16(q + 4, p->last_records);
    put_le16(q + 6, p->records_read);
    put_le16(q + 8, p->reports_handled);
    q[12] = p->closed;
    q[13] = hidden;
}

void vqa_positions_get(const vqa_model_t *m, const uint8_t *b, vqa_positions_t *p,
                       uint8_t *hidden) {
    const uint32_t S = vqa_slots_of(m);
    *p = vqa_positions_t{};
    for (uint32_t i = 0; i < S; ++i) p->newest[i] = int32_t(get_le32(b + 2 + 4 * i));
    const uint8_t *q = b + 2 + 4 * S;
    p->last_log = get_le32(q);
    p->last_records = get_le16(q + 4);
    p->records_read = get_le16(q + 6);
    p->reports_handled = get_le16(q + 8);
    p->closed = q[12];
    *hidden = q[13];
}

vqa_client_t *vqa_test_client(vqa_ctx_t *ctx, uint32_t serial) {
    ztlog_client_t *link = nullptr;
    if (ztlog_client_get(&ctx->server, serial, &link) != 0) return nullptr;
    return vqa_of(link);
}

int vqa_service(vqa_ctx_t *ctx, vqa_client_t *c, const ztlog_io_t *io) {
    const vqa_model_t *m = ctx->model;
    vqa_exchange x{ctx, c, io};
    ztlog_query_t q = vqa_query_of(&x);
    int rc = ztlog_receive(&q, 0, 0, k_vqa_wait_ms);
    if (rc != 0) return rc;
    bool served = false;
    {
        sys::mutex_guard guard(&c->lock);
        c->s.hidden = 0;
        c->s.service_start = c->s.last_activity = vqa_now_sec();
        served = c->s.level >= m->level_min && c->s.level <= m->level_max;
        if (!served) c->s.state = VQA_STATE_GOOD;
        else c->s.busy = 1, c->s.reading = 0;
        vqa_touch(ctx, c);
    }
    if (served) {
        uint8_t failed = 0;
        rc = vqa_read_config(&x);
        if (rc != 0) failed = VQA_STATE_CONFIG_FAILED;
        if (rc == 0) {
            rc = vqa_read_texts(&x);
            if (rc != 0) failed = VQA_STATE_TEXTS_FAILED;
        }
        if (rc == 0) {
            sys::mutex_guard guard(&c->lock);
            c->text_counter = c->s.current.config_counter;
            c->text_config = c->s.config;
            vqa_range_flags(m, &c->s.config, &c->s.current);
            c->s.busy = 0;
            c->s.state = VQA_STATE_GOOD;
            c->s.last_activity = vqa_now_sec();
            vqa_touch(ctx, c);
        }
        if (rc == 0) {
            rc = vqa_read_logs(&x);
            if (rc != 0) failed = VQA_STATE_LOGS_FAILED;
        }
        sys::mutex_guard guard(&c->lock);
        if (rc != 0) c->s.state = failed;
        c->s.busy = c->s.reading = 0;
        c->s.last_activity = vqa_now_sec();
        vqa_touch(ctx, c);
    }
    if (c->session.contact_open) {
        if (m->t_names)
            VQA_TRACE(m, "set close, sn: %u", unsigned(c->s.serial));
        else
            VQA_TRACE(m, "sn: %u, set close", unsigned(c->s.serial));
        ztlog_set_close(&q, m->t_close);
    }
    return rc;
}

const dev_driver_t dev_vqa_driver = {
    .name = "",
    VQX_CONTEXT(vqa_ctx_t),
    .init = vqa_init,
    .fini = vqa_fini,
    .open = vqa_open,
    .close = vqa_close,
    .call = vqa_call,
};

const dev_driver_t dev_vgb_driver = {
    .name = "",
    VQX_CONTEXT(vqa_ctx_t),
    .init = vgb_init,
    .fini = vqa_fini,
    .open = vqa_open,
    .close = vqa_close,
    .call = vqa_call,
};
