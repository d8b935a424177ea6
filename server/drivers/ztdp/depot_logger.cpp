// The DEPOT-LOGGER storage logger driver: decoders, log lists, the service with its log
// reading, the call switch and the descriptor.
#include "ztdp/depot_logger.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "common/comm/comm.h"
#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/time.h"
#include "ztdp/ztdp_packet.h"

namespace {

sys_debug_category_t g_depot_debug;
[[maybe_unused]] const int g_depot_category =
    sys_debug_trace_register(&g_depot_debug, "depot_logger");

#define DEPOT_TRACE(...) SYS_LOG_TRACE(g_depot_debug.number, "depot_logger", __VA_ARGS__)

constexpr const char k_depot_log_name[] = "depot_logger";
constexpr uint32_t k_depot_report_wait_ms = 500;
constexpr uint32_t k_depot_query_ms = 3000;
// A full reading stops after this long and goes on at the next contact, s.
constexpr uint64_t k_depot_full_budget_s = 180;
// The upper time of a full reading: this far ahead of the server clock, s.
constexpr uint32_t k_depot_full_ahead_s = 600;
// A logger clock further off than this is flagged, s.
constexpr uint32_t k_depot_clock_off_s = 60;
// A catalogue entry ending this much before the oldest recent sample of its input leaves a gap
// the recent samples cannot fill, s.
constexpr uint32_t k_depot_gap_s = 60;
// A query renews the snapshot when the last one is older than this, s.
constexpr uint64_t k_depot_snapshot_age_s = 5;
constexpr uint32_t k_depot_feature_level = 3;

void put16(uint8_t *p, uint32_t v) {
    p[0] = uint8_t(v), p[1] = uint8_t(v >> 8);
}
void put32(uint8_t *p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
uint16_t get16(const uint8_t *p) {
    return uint16_t(p[0] | (p[1] << 8));
}
uint32_t get32(const uint8_t *p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) |
           (uint32_t(p[3]) << 24);
}

uint32_t depot_serial(const depot_logger_state_t *s) {
    return get32(s->live + DEPOT_D_SERIAL);
}
const uint8_t *depot_report(const depot_logger_state_t *s) {
    return s->live + DEPOT_D_REPORT;
}

void depot_drop_empty_logs(depot_logger_state_t *s) {
    auto end = std::remove_if(s->logs.begin(), s->logs.end(),
                              [](const depot_logger_log_t &l) { return l.records.empty(); });
    s->logs.erase(end, s->logs.end());
}

// Empties the downloaded logs as request 4 does without a set.
void depot_forget_logs(depot_logger_state_t *s) {
    s->logs.clear();
    s->batch++;
    s->switch_refusal_logged = 0;
}

void depot_switch_logger(depot_logger_state_t *s, uint32_t serial) {
    s->logs.clear();
    s->catalogue.clear();
    depot_forget_logs(s);
    std::memset(s->live, 0, sizeof(s->live));
    std::memset(s->snapshot, 0, sizeof(s->snapshot));
    s->batch = 0;
    s->saved_versions[0] = s->saved_versions[1] = 0;
    std::memset(s->saved_config, 0, sizeof(s->saved_config));
    s->saved_config_version = 0;
    s->full_needed = 1;
    s->next_log_id = 0;
    put32(s->live + DEPOT_D_SERIAL, serial);
}

void depot_snapshot(depot_logger_ctx_t *ctx) {
    depot_logger_state_t *s = &ctx->state;
    put32(s->live + DEPOT_D_QUERIES, ctx->session.query_count);
    put32(s->live + DEPOT_D_REPEATS, ctx->session.repeat_count);
    put32(s->live + DEPOT_D_SNAPSHOT_TIME, uint32_t(ctx->snapshot_moment));
    // The model block is the model's: it passes from the model's record into the snapshot.
    std::memcpy(s->live + DEPOT_D_MODEL_BLOCK, s->snapshot + DEPOT_D_MODEL_BLOCK,
                DEPOT_D_MODEL_BLOCK_SIZE);
    std::memcpy(s->snapshot, s->live, sizeof(s->live));
}

void depot_locked_snapshot(depot_logger_ctx_t *ctx) {
    sys_mutex_lock(&ctx->lock);
    depot_snapshot(ctx);
    sys_mutex_unlock(&ctx->lock);
}

// ---- one query ----

// What the service's query hands the caller: the payload of the last answer.
struct depot_exchange {
    depot_logger_ctx_t *ctx;
    std::vector<uint8_t> answer;
};

// Packet handling under the lock: identity at the contact's first packet, the report, answers.
int depot_take_packet(void *user, const uint8_t *packet, uint32_t length) {
    auto *x = static_cast<depot_exchange *>(user);
    depot_logger_ctx_t *ctx = x->ctx;
    depot_logger_state_t *s = &ctx->state;
    const uint8_t *payload = nullptr, *v = nullptr;
    uint32_t n = 0, vn = 0;
    if (!ztdp_check_packet(packet, length, &payload, &n)) return ZTLOG_E_DATA;
    sys_mutex_lock(&ctx->lock);
    int rc = 0;
    if (!ctx->session.contact_open) {
        if (!ztdp_find_option(packet, length, ZTDP_OPT_SESSION, &v, &vn) || vn != 4) {
            sys_mutex_unlock(&ctx->lock);
            return ZTLOG_E_DATA;
        }
        std::memcpy(ctx->session.id, v, 4);
        const uint8_t *fw = nullptr, *level = nullptr;
        uint32_t fwn = 0, leveln = 0;
        bool has_fw = ztdp_find_id(packet, length, 0, ZTDP_ID_FIRMWARE, &fw, &fwn) && fwn == 8;
        bool has_level =
            ztdp_find_id(packet, length, 0, ZTDP_ID_FEATURE_LEVEL, &level, &leveln) &&
            leveln == 2;
        if (!has_fw || !has_level) {
            s->live[DEPOT_D_LEVEL_KNOWN] = 0;
            sys_mutex_unlock(&ctx->lock);
            return ZTLOG_E_DATA;
        }
        std::memcpy(s->live + DEPOT_D_FIRMWARE, fw, 8);
        put16(s->live + DEPOT_D_LEVEL, uint32_t(level[0] << 8 | level[1]));
        s->live[DEPOT_D_LEVEL_KNOWN] = 1;
        ctx->session.contact_open = 1;
    }
    if (get16(s->live + DEPOT_D_LEVEL) != k_depot_feature_level) {
        sys_mutex_unlock(&ctx->lock);
        return 0;
    }
    switch (ztdp_packet_type(packet)) {
    case DEPOT_TYPE_REPORT: {
        DEPOT_TRACE("sn: %u, get data", unsigned(depot_serial(s)));
        uint8_t *block = s->live + DEPOT_D_REPORT;
        depot_logger_report_decode(payload, n, block);
        const uint32_t clock = get32(block + DEPOT_R_CLOCK);
        const uint32_t now = sys_time_now();
        s->live[DEPOT_D_CLOCK_OFF] =
            (clock > now ? clock - now : now - clock) > k_depot_clock_off_s ? 1 : 0;
        break;
    }
    case DEPOT_TYPE_CATALOGUE:
    case DEPOT_TYPE_RECORDS:
    case DEPOT_TYPE_NAME:
    case DEPOT_TYPE_CONFIG:
    case DEPOT_TYPE_TEXT:
        x->answer.assign(payload, payload + n);
        break;
    default:
        rc = ZTLOG_E_DATA;
        break;
    }
    sys_mutex_unlock(&ctx->lock);
    return rc;
}

ztlog_query_t depot_query_of(depot_logger_ctx_t *ctx, const ztlog_io_t *io, depot_exchange *x) {
    ztlog_query_t q;
    q.io = io;
    q.session = &ctx->session;
    q.request = ctx->request;
    q.attempts = ctx->attempts;
    q.take = depot_take_packet;
    q.user = x;
    q.trace_name = "depot_logger";
    q.trace_number = &g_depot_debug.number;
    q.serial = depot_serial(&ctx->state);
    return q;
}

int depot_command(depot_logger_ctx_t *ctx, const ztlog_io_t *io, depot_exchange *x, uint8_t type,
                  const uint8_t *payload, uint32_t length) {
    ztlog_query_t q = depot_query_of(ctx, io, x);
    x->answer.clear();
    int rc = ztlog_command(&q, ZTDP_MODE_REQUEST, type, payload, length, k_depot_query_ms, 0,
                           false);
    if (rc == 0 && sys_tick_sec() - ctx->snapshot_moment > k_depot_snapshot_age_s) {
        ctx->snapshot_moment = sys_tick_sec();
        depot_locked_snapshot(ctx);
    }
    return rc;
}

// ---- log reading ----

struct depot_window {
    depot_logger_ctx_t *ctx;
    const ztlog_io_t *io;
    depot_exchange *x;
    uint32_t log_id;
    uint32_t to;
};

int depot_fetch_records(void *user, uint32_t from, std::vector<uint8_t> *answer) {
    auto *w = static_cast<depot_window *>(user);
    uint8_t p[12];
    ztlog_put_be32(p, w->log_id);
    ztlog_put_be32(p + 4, ztlog_to_logger_time(from, DEPOT_LOGGER_EPOCH));
    ztlog_put_be32(p + 8, ztlog_to_logger_time(w->to, DEPOT_LOGGER_EPOCH));
    DEPOT_TRACE("sn: %u, get log table id: %u", unsigned(depot_serial(&w->ctx->state)),
                unsigned(w->log_id));
    int rc = depot_command(w->ctx, w->io, w->x, DEPOT_TYPE_RECORDS, p, sizeof p);
    if (rc != 0) {
        DEPOT_TRACE("sn: %u, get log table error", unsigned(depot_serial(&w->ctx->state)));
        return rc;
    }
    *answer = w->x->answer;
    return 0;
}

int depot_take_records(void *user, const uint8_t *answer, uint32_t length, uint32_t *announced,
                       uint32_t *taken, uint32_t *newest) {
    auto *w = static_cast<depot_window *>(user);
    std::vector<depot_logger_record_t> records;
    depot_logger_records_decode(answer, length, announced, &records);
    *taken = uint32_t(records.size());
    *newest = records.empty() ? 0 : records.back().time;
    sys_mutex_lock(&w->ctx->lock);
    depot_logger_state_t *s = &w->ctx->state;
    for (depot_logger_log_t &l : s->logs)
        if (l.info.id == w->log_id) {
            l.records.insert(l.records.end(), records.begin(), records.end());
            break;
        }
    if (*taken >= *announced) s->batch++;
    sys_mutex_unlock(&w->ctx->lock);
    return 0;
}

int depot_read_records(depot_logger_ctx_t *ctx, const ztlog_io_t *io, depot_exchange *x,
                       const depot_logger_log_info_t &info, uint32_t from, uint32_t to) {
    if (info.kind == 0) return ZTLOG_E_STATE;
    depot_window w{ctx, io, x, info.id, to};
    return ztlog_read_window(std::max(from, DEPOT_LOGGER_EPOCH), depot_fetch_records,
                             depot_take_records, &w);
}

const depot_logger_log_info_t *depot_catalogue_find(const depot_logger_state_t *s, uint32_t id) {
    for (const depot_logger_log_info_t &e : s->catalogue)
        if (e.id == id) return &e;
    return nullptr;
}

// The full reading through the catalogue, up to time T. Completed only when the logger said it
// has no further log; cut by its budget, it goes on at the next contact with the next log id.
int depot_read_all(depot_logger_ctx_t *ctx, const ztlog_io_t *io, depot_exchange *x,
                   uint32_t T) {
    depot_logger_state_t *s = &ctx->state;
    const uint32_t serial = depot_serial(s);
    const uint64_t started = sys_tick_sec();
    uint32_t id = s->next_log_id;
    for (;;) {
        sys_mutex_lock(&ctx->lock);
        depot_drop_empty_logs(s);
        sys_mutex_unlock(&ctx->lock);
        uint8_t p[12];
        ztlog_put_be32(p, id);
        ztlog_put_be32(p + 4, 0);
        ztlog_put_be32(p + 8, ztlog_to_logger_time(T, DEPOT_LOGGER_EPOCH));
        DEPOT_TRACE("sn: %u, get log metadata id: %u", unsigned(serial), unsigned(id));
        int rc = depot_command(ctx, io, x, DEPOT_TYPE_CATALOGUE, p, sizeof p);
        depot_logger_log_info_t info{};
        bool end = false;
        if (rc == 0) rc = depot_logger_catalogue_decode(x->answer.data(),
                                                        uint32_t(x->answer.size()), &info, &end);
        if (rc == 0 && !end && info.id < id) {
            DEPOT_TRACE("sn: %u, get log metadata id error", unsigned(serial));
            rc = ZTLOG_E_STATE;
        }
        if (rc != 0) {
            DEPOT_TRACE("sn: %u, get log metadata error", unsigned(serial));
            s->next_log_id = 0;
            return rc;
        }
        if (end) {
            DEPOT_TRACE("sn: %u, get log metadata done", unsigned(serial));
            sys_mutex_lock(&ctx->lock);
            s->full_needed = 0;
            s->next_log_id = 0;
            s->saved_versions[0] = get16(depot_report(s) + DEPOT_R_VERSION_A);
            s->saved_versions[1] = get16(depot_report(s) + DEPOT_R_VERSION_B);
            sys_mutex_unlock(&ctx->lock);
            return 0;
        }
        id = info.id + 1;
        sys_mutex_lock(&ctx->lock);
        const depot_logger_log_info_t *known = depot_catalogue_find(s, info.id);
        const bool same_version = known && known->version == info.version;
        const bool unchanged = same_version && known->end == info.end;
        const uint32_t from = same_version ? known->end + 1 : info.start;
        int made = 0;
        if (!unchanged) {
            depot_logger_log_t *l = depot_logger_log_find_or_add(s, info);
            if (l) l->complete = 0;
            else made = 8;
        }
        sys_mutex_unlock(&ctx->lock);
        if (made != 0) return made;
        if (!unchanged) {
            rc = depot_read_records(ctx, io, x, info, from, info.end);
            sys_mutex_lock(&ctx->lock);
            if (rc != 0) {
                depot_drop_empty_logs(s);
                s->next_log_id = 0;
            } else {
                s->batch++;
                rc = depot_logger_catalogue_merge(s, info);
                for (depot_logger_log_t &l : s->logs)
                    if (l.info.id == info.id) l.complete = 1;
            }
            sys_mutex_unlock(&ctx->lock);
            if (rc != 0) {
                DEPOT_TRACE("sn: %u, get log metadata error", unsigned(serial));
                return rc;
            }
        }
        if (sys_tick_sec() - started >= k_depot_full_budget_s) {
            s->next_log_id = id;
            return 0;
        }
    }
}

int depot_read_logs(depot_logger_ctx_t *ctx, const ztlog_io_t *io, depot_exchange *x) {
    sys_mutex_lock(&ctx->lock);
    const bool full = depot_logger_full_needed(&ctx->state);
    int rc = 0;
    if (!full) rc = depot_logger_read_recent(&ctx->state);
    sys_mutex_unlock(&ctx->lock);
    if (!full) return rc;
    return depot_read_all(ctx, io, x, sys_time_now() + k_depot_full_ahead_s);
}

// Reads a text answer of at most max characters into a field, trailing blanks removed.
void depot_text(const std::vector<uint8_t> &answer, uint8_t *field, size_t max, bool trim) {
    size_t n = 0;
    while (n < answer.size() && n < max && answer[n] != 0) n++;
    std::memset(field, 0, max + 1);
    std::memcpy(field, answer.data(), n);
    while (trim && n > 0 && field[n - 1] == ' ') field[--n] = 0;
}

int depot_read_names(depot_logger_ctx_t *ctx, const ztlog_io_t *io, depot_exchange *x) {
    depot_logger_state_t *s = &ctx->state;
    int rc = depot_command(ctx, io, x, DEPOT_TYPE_TEXT, nullptr, 0);
    if (rc != 0) return rc;
    sys_mutex_lock(&ctx->lock);
    depot_text(x->answer, s->live + DEPOT_D_TEXT, 31, false);
    sys_mutex_unlock(&ctx->lock);
    for (uint8_t sensor = 0; sensor < DEPOT_LOGGER_SENSORS; ++sensor) {
        rc = depot_command(ctx, io, x, DEPOT_TYPE_NAME, &sensor, 1);
        if (rc != 0) return rc;
        sys_mutex_lock(&ctx->lock);
        depot_text(x->answer, s->live + DEPOT_D_NAMES + 64 * sensor, 63, true);
        sys_mutex_unlock(&ctx->lock);
    }
    sys_mutex_lock(&ctx->lock);
    s->live[DEPOT_D_NAMES_READ] = 1;
    sys_mutex_unlock(&ctx->lock);
    return 0;
}

// ---- hooks of the logger server ----

// The I/O of the device's one logger (its client of the logger server).
ztlog_io_t depot_client_io(ztlog_client_t *link) {
    ztlog_io_t io;
    io.send = [](void *u, const uint8_t *packet, uint32_t length, uint32_t timeout_ms) {
        auto *l = static_cast<ztlog_client_t *>(u);
        return ztlog_client_write(l->owner, l, packet, length, timeout_ms);
    };
    io.receive = [](void *u, uint8_t *buffer, uint32_t *length, uint32_t timeout_ms) {
        return ztlog_client_receive(static_cast<ztlog_client_t *>(u), buffer, length, timeout_ms);
    };
    io.flush = [](void *u) { object_fifo_flush(&static_cast<ztlog_client_t *>(u)->queue); };
    io.user = link;
    return io;
}

int depot_hook_create(void *driver, ztlog_client_t *client) {
    // Made before its thread starts: the thread's service may look for it at once.
    client->data = driver;
    static_cast<depot_logger_ctx_t *>(driver)->client = client;
    return 0;
}

void depot_hook_destroy(void *, ztlog_client_t *client) {
    client->data = nullptr;
}

void depot_hook_serve(void *driver, ztlog_client_t *link) {
    auto *ctx = static_cast<depot_logger_ctx_t *>(driver);
    ztlog_io_t io = depot_client_io(link);
    depot_logger_service(ctx, &io);
    depot_logger_close_contact(ctx, &io);
    depot_locked_snapshot(ctx);
}

bool depot_hook_adopt(void *driver, ztlog_client_t *, uint32_t serial) {
    auto *ctx = static_cast<depot_logger_ctx_t *>(driver);
    depot_logger_state_t *s = &ctx->state;
    sys_mutex_lock(&ctx->lock);
    // Switching forgets the downloaded logs: not while they wait for the model.
    bool busy = s->service_running || !s->logs.empty();
    if (busy && !s->switch_refusal_logged) {
        sys_log_print(nullptr, SYS_LOG_WARNING, k_depot_log_name,
                      "logger %u refused: logger %u is being served or its logs wait",
                      unsigned(serial), unsigned(depot_serial(s)));
        s->switch_refusal_logged = 1;
    }
    if (!busy) {
        depot_switch_logger(s, serial);
        depot_snapshot(ctx);
    }
    sys_mutex_unlock(&ctx->lock);
    return !busy;
}

const ztlog_hooks_t depot_hooks = {
    .create = depot_hook_create,
    .destroy = depot_hook_destroy,
    .serve = depot_hook_serve,
    .serve_connection = nullptr,
    .refused = nullptr,
    .adopt = depot_hook_adopt,
};

// ---- the call switch ----

int depot_data(depot_logger_ctx_t *ctx, depot_logger_data_set_t *set) {
    int status = ctx->server.channel_status;
    if (status != 0) return status;
    depot_logger_state_t *s = &ctx->state;
    sys_mutex_lock(&ctx->lock);
    uint8_t *r = set->record;
    if (get32(r) == get32(s->snapshot)) {
        std::memcpy(r + DEPOT_D_CONFIG_VERSION, s->snapshot + DEPOT_D_CONFIG_VERSION, 2);
        std::memcpy(s->snapshot + DEPOT_D_CONFIG_VERSION, r + DEPOT_D_CONFIG_VERSION,
                    DEPOT_D_TEXT - DEPOT_D_CONFIG_VERSION);
    } else {
        std::memset(r, 0, DEPOT_LOGGER_DATA_SIZE);
        std::memcpy(r, s->snapshot, 4);
        set->membership_changes++, set->content_changes++;
    }
    if (std::memcmp(r + 4, s->snapshot + 4, 620) != 0)
        set->membership_changes++, set->content_changes++;
    if (std::memcmp(r + 624, s->snapshot + 624, 12) != 0)
        set->membership_changes++, set->content_changes++;
    if (std::memcmp(r, s->snapshot, DEPOT_LOGGER_DATA_SIZE) != 0) {
        std::memcpy(r, s->snapshot, DEPOT_LOGGER_DATA_SIZE);
        set->content_changes++;
    }
    sys_mutex_unlock(&ctx->lock);
    return 0;
}

int depot_logs(depot_logger_ctx_t *ctx, depot_logger_log_set_t *set) {
    depot_logger_state_t *s = &ctx->state;
    sys_mutex_lock(&ctx->lock);
    bool any = std::any_of(s->logs.begin(), s->logs.end(),
                           [](const depot_logger_log_t &l) { return l.complete; });
    if (!any) {
        set->nothing_new = 1;
    } else {
        set->logs.clear();
        set->batch = s->batch;
        set->versions[0] = s->saved_versions[0];
        set->versions[1] = s->saved_versions[1];
        set->nothing_new = 0;
        for (const depot_logger_log_t &l : s->logs)
            if (l.complete && !l.records.empty()) set->logs.push_back(l);
    }
    sys_mutex_unlock(&ctx->lock);
    return 0;
}

int depot_logs_taken(depot_logger_ctx_t *ctx, depot_logger_log_set_t *set) {
    depot_logger_state_t *s = &ctx->state;
    sys_mutex_lock(&ctx->lock);
    if (!s->service_running && set->batch == s->batch) {
        depot_forget_logs(s);
    } else {
        for (const depot_logger_log_t &taken : set->logs)
            for (depot_logger_log_t &l : s->logs)
                if (l.info.id == taken.info.id && l.complete &&
                    l.info.version == taken.info.version && !l.records.empty()) {
                    l.records.clear();
                    s->batch++;
                }
    }
    sys_mutex_unlock(&ctx->lock);
    set->logs.clear();
    return 0;
}

int depot_restore(depot_logger_ctx_t *ctx, const uint8_t *record) {
    depot_logger_state_t *s = &ctx->state;
    const uint32_t serial = get32(record);
    sys_mutex_lock(&ctx->lock);
    bool switched = serial != depot_serial(s);
    if (switched) depot_switch_logger(s, serial);
    std::memcpy(s->live, record, DEPOT_LOGGER_DATA_SIZE);
    std::memcpy(s->snapshot + DEPOT_D_MODEL_BLOCK, record + DEPOT_D_MODEL_BLOCK,
                DEPOT_D_MODEL_BLOCK_SIZE);
    depot_snapshot(ctx);
    sys_mutex_unlock(&ctx->lock);
    if (switched && ctx->client) ztlog_client_set_serial(&ctx->server, ctx->client, serial);
    return 0;
}

int depot_catalogue_restore(depot_logger_ctx_t *ctx, const depot_logger_log_info_t *saved) {
    sys_mutex_lock(&ctx->lock);
    int rc = 0;
    for (int i = 0; i < DEPOT_LOGGER_INPUTS && rc == 0; ++i)
        if (saved[i].id != 0) rc = depot_logger_catalogue_merge(&ctx->state, saved[i]);
    sys_mutex_unlock(&ctx->lock);
    return rc;
}

// ---- descriptor operations ----

int depot_init(void *context) {
    auto *ctx = static_cast<depot_logger_ctx_t *>(context);
    ctx->auto_switch = 1;
    ctx->state.full_needed = 1;
    sys_mutex_clear(&ctx->lock);
    int rc = sys_mutex_init(&ctx->lock);
    ztlog_session_draw(&ctx->session);
    if (rc == 0) rc = ztlog_server_init(&ctx->server, &depot_logger_member, &depot_hooks, ctx);
    return rc;
}

int depot_fini(void *context) {
    auto *ctx = static_cast<depot_logger_ctx_t *>(context);
    ztlog_server_fini(&ctx->server);
    ctx->client = nullptr;
    sys_mutex_destroy(&ctx->lock);
    return 0;
}

int depot_channel_open(comm_device_t *comm, const char *path, void *user) {
    auto *ctx = static_cast<depot_logger_ctx_t *>(user);
    char real[ZTLOG_PATH_MAX + 1];
    int rc = ztlog_real_path(ctx->mode, path, nullptr, nullptr, ctx->proxy.proxy_numbers,
                             ctx->proxy.proxy_texts, real, sizeof real);
    return rc != 0 ? rc : comm_device_open(comm, real, 0);
}

int depot_open(void *context, const dev_driver_open_t *open) {
    auto *ctx = static_cast<depot_logger_ctx_t *>(context);
    const uint32_t mode = ztlog_mode_of_path(open->path);
    if (mode != ZTLOG_MODE_UDPS && mode != ZTLOG_MODE_PROXY) return SYS_ERROR_NOT_SUPPORTED;
    ctx->comm = open->comm;
    ctx->mode = mode;
    ctx->server.comm = open->comm;
    ctx->server.mode = mode;
    ctx->server.channel_status = 0;
    ctx->attempts = 2;
    if (open->param) {
        ctx->proxy = *static_cast<const depot_logger_open_param_t *>(open->param);
        int rc = ztlog_server_set_limits(&ctx->server, 0, ctx->proxy.networks);
        ctx->proxy.networks = nullptr;
        if (rc != 0) return rc;
    }
    if (open->comm) {
        comm_device_set_open_handler(open->comm, depot_channel_open, ctx);
        ztlog_server_attach(&ctx->server, open->comm, open->path);
    }
    // The one logger of the device, served from now on; it takes its serial from its first
    // datagram (or from the model's saved record).
    ztlog_client_t *client = nullptr;
    int rc = ztlog_client_get(&ctx->server, depot_serial(&ctx->state), &client);
    if (rc == 0) ctx->client = client;
    return rc;
}

int depot_close(void *context) {
    ztlog_server_stop(&static_cast<depot_logger_ctx_t *>(context)->server);
    return 0;
}

int depot_data_request_run(depot_logger_ctx_t *ctx, depot_logger_data_set_t &out) {
    return depot_data(ctx, &out);
}
int depot_logs_request_run(depot_logger_ctx_t *ctx, depot_logger_log_set_t &out) {
    return depot_logs(ctx, &out);
}
int depot_logs_taken_request_run(depot_logger_ctx_t *ctx, depot_logger_log_set_t &taken) {
    return depot_logs_taken(ctx, &taken);
}
int depot_restore_request_run(depot_logger_ctx_t *ctx, const depot_logger_saved_record_t &record) {
    return depot_restore(ctx, record);
}
int depot_auto_switch_request_run(depot_logger_ctx_t *ctx, const uint8_t &on) {
    ctx->auto_switch = on;
    return 0;
}
int depot_catalogue_request_run(depot_logger_ctx_t *ctx, const depot_logger_catalogue_t &saved) {
    return depot_catalogue_restore(ctx, saved);
}

using depot_rows = dev_requests<depot_logger_ctx_t>;
constexpr dev_request_row_t depot_request_rows[] = {
    depot_rows::row<depot_data_request, depot_data_request_run>(),
    depot_rows::row<depot_logs_request, depot_logs_request_run>(),
    depot_rows::row<depot_logs_taken_request, depot_logs_taken_request_run>(),
    depot_rows::row<depot_restore_request, depot_restore_request_run>(),
    depot_rows::row<depot_auto_switch_request, depot_auto_switch_request_run>(),
    depot_rows::row<depot_catalogue_request, depot_catalogue_request_run>(),
};
constexpr dev_request_table_t depot_requests = dev_request_table("depot", depot_request_rows);

int depot_call(void *context, dev_driver_request_t *r) {
    return dev_request_call(&depot_requests, static_cast<depot_logger_ctx_t *>(context), r);
}

} // namespace

// ---- decoders ----

void depot_logger_report_decode(const uint8_t *payload, uint32_t length, uint8_t *block) {
    std::memset(block, 0, DEPOT_LOGGER_REPORT_SIZE);
    const uint32_t words = std::min<uint32_t>(length / 2, DEPOT_LOGGER_REPORT_WORDS);
    auto w = [&](uint32_t i) -> uint32_t { return i < words ? get16(payload + 2 * i) : 0; };
    for (uint32_t word = 0; word < 12; ++word)
        for (uint32_t k = 0; k < 8; ++k) {
            uint32_t input = 8 * word + k;
            if (input >= DEPOT_LOGGER_INPUTS) break;
            block[DEPOT_R_FLAG_A + input] = (w(word) >> (2 * k)) & 1;
            block[DEPOT_R_FLAG_B + input] = (w(word) >> (2 * k + 1)) & 1;
        }
    for (uint32_t word = 12; word < 18; ++word)
        for (uint32_t k = 0; k < 16; ++k) {
            uint32_t input = 16 * (word - 12) + k;
            if (input >= DEPOT_LOGGER_INPUTS) break;
            block[DEPOT_R_FLAG_C + input] = (w(word) >> k) & 1;
        }
    for (uint32_t i = 0; i < DEPOT_LOGGER_INPUTS; ++i) put16(block + DEPOT_R_VALUE + 2 * i, w(18 + i));
    put16(block + DEPOT_R_WORD108, w(108));
    const uint32_t clock = DEPOT_LOGGER_EPOCH + w(110) * 65536u + w(109);
    // Sample j is words 115 + 3j (its age), 116 + 3j (input) and 117 + 3j (value): the count is
    // a byte, but there are 90 slots and only the samples the report carried.
    const uint32_t carried = words >= 118 ? (words - 118) / 3 + 1 : 0;
    const uint32_t count = std::min<uint32_t>({w(114) & 0xFF, DEPOT_LOGGER_INPUTS, carried});
    block[DEPOT_R_RECENT_COUNT] = uint8_t(count);
    for (uint32_t j = 0; j < std::min<uint32_t>(carried, DEPOT_LOGGER_INPUTS); ++j) {
        put32(block + DEPOT_R_RECENT_TIME + 4 * j, clock - w(115 + 3 * j));
        block[DEPOT_R_RECENT_INPUT + j] = uint8_t(w(116 + 3 * j));
        put16(block + DEPOT_R_RECENT_VALUE + 2 * j, w(117 + 3 * j));
    }
    put16(block + DEPOT_R_VERSION_A, w(112));
    put16(block + DEPOT_R_VERSION_B, w(113));
    put32(block + DEPOT_R_CLOCK, clock);
    put16(block + DEPOT_R_CONFIG_VERSION, w(111));
    block[DEPOT_R_VALID] = 1;
}

int depot_logger_config_decode(const uint8_t *p, uint32_t length, uint8_t *r) {
    if (length != DEPOT_LOGGER_CONFIG_SIZE) return ZTLOG_E_DATA;
    for (int i = 0; i < DEPOT_LOGGER_SENSORS; ++i) {
        r[DEPOT_D_SENSOR_TAG + i] = p[i];
        put32(r + DEPOT_D_SENSOR_ID + 4 * i, ztlog_be32(p + 15 + 4 * i));
    }
    for (uint32_t k = 0; k < 23; ++k) {
        const uint16_t word = ztlog_be16(p + 75 + 2 * k);
        for (uint32_t q = 0; q < 4; ++q)
            if (4 * k + q < DEPOT_LOGGER_INPUTS) r[DEPOT_D_KIND + 4 * k + q] = (word >> (4 * q)) & 15;
    }
    uint32_t active = 0;
    for (uint32_t i = 0; i < DEPOT_LOGGER_INPUTS; ++i) {
        put16(r + DEPOT_D_LIMIT1 + 2 * i, ztlog_be16(p + 121 + 4 * i));
        put16(r + DEPOT_D_LIMIT2 + 2 * i, ztlog_be16(p + 123 + 4 * i));
        r[DEPOT_D_ENABLED + i] = (p[481 + i / 8] >> (i % 8)) & 1;
        if (r[DEPOT_D_KIND + i] != 0 && r[DEPOT_D_ENABLED + i]) active++;
    }
    r[DEPOT_D_ACTIVE] = uint8_t(active);
    std::memcpy(r + DEPOT_D_CONFIG_VERSION, r + DEPOT_D_REPORT + DEPOT_R_CONFIG_VERSION, 2);
    return 0;
}

int depot_logger_catalogue_decode(const uint8_t *p, uint32_t length,
                                  depot_logger_log_info_t *info, bool *end) {
    *end = false;
    if (length < 20) { // the single byte 0 and any short answer: no further log
        *end = true;
        return 0;
    }
    const uint8_t *name = p + 4;
    const uint8_t *zero = static_cast<const uint8_t *>(std::memchr(name, 0, length - 4));
    if (!zero) return ZTLOG_E_DATA; // the name must end inside the answer
    const uint32_t L = uint32_t(zero - name);
    if (length < L + 22) return ZTLOG_E_DATA;
    *info = depot_logger_log_info_t{};
    info->id = ztlog_be32(p);
    std::memcpy(info->name, name, std::min<uint32_t>(L, 31));
    info->input = p[L + 5];
    info->sensor_tag = p[L + 6];
    info->sensor_id = ztlog_be32(p + L + 7);
    info->kind = p[L + 11];
    info->version = ztlog_be16(p + L + 12);
    info->start = DEPOT_LOGGER_EPOCH + ztlog_be32(p + L + 14);
    info->end = DEPOT_LOGGER_EPOCH + ztlog_be32(p + L + 18);
    return 0;
}

void depot_logger_records_decode(const uint8_t *p, uint32_t length, uint32_t *announced,
                                 std::vector<depot_logger_record_t> *out) {
    *announced = length >= 1 ? p[0] : 0;
    uint32_t taken = 0;
    for (uint32_t at = 1; at + 6 <= length && taken < *announced; at += 6, ++taken)
        out->push_back({DEPOT_LOGGER_EPOCH + ztlog_be32(p + at), int16_t(ztlog_be16(p + at + 4))});
}

// ---- log lists ----

bool depot_logger_log_of_input(const uint8_t *r, const depot_logger_log_info_t &info,
                               uint32_t input) {
    if (input >= DEPOT_LOGGER_INPUTS) return false;
    const uint32_t sensor = input / 6;
    return info.input == input % 6 && info.sensor_tag == r[DEPOT_D_SENSOR_TAG + sensor] &&
           info.sensor_id == get32(r + DEPOT_D_SENSOR_ID + 4 * sensor) &&
           info.kind == r[DEPOT_D_KIND + input];
}

int depot_logger_catalogue_merge(depot_logger_state_t *s, const depot_logger_log_info_t &info) {
    for (depot_logger_log_info_t &e : s->catalogue)
        if (e.id == info.id) {
            e = info;
            return 0;
        }
    try {
        s->catalogue.push_back(info);
    } catch (const std::bad_alloc &) {
        return SYS_ERROR_NOT_ENOUGH_MEMORY;
    }
    return 0;
}

depot_logger_log_t *depot_logger_log_find_or_add(depot_logger_state_t *s,
                                                 const depot_logger_log_info_t &info) {
    for (depot_logger_log_t &l : s->logs)
        if (l.info.id == info.id) {
            if (l.info.version != info.version || l.info.start != info.start ||
                l.info.end != info.end) {
                l.info.version = info.version;
                l.info.start = info.start;
                l.info.end = info.end;
                s->batch++;
            }
            return &l;
        }
    try {
        depot_logger_log_t l;
        l.info = info;
        s->logs.push_back(std::move(l));
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
    s->batch++;
    return &s->logs.back();
}

int depot_logger_read_recent(depot_logger_state_t *s) {
    const uint8_t *block = depot_report(s);
    if (!block[DEPOT_R_VALID]) return ZTLOG_E_STATE;
    const uint32_t count = std::min<uint32_t>(block[DEPOT_R_RECENT_COUNT], DEPOT_LOGGER_INPUTS);
    if (count == 0) return 0;
    for (size_t e = 0; e < s->catalogue.size(); ++e) {
        const depot_logger_log_info_t entry = s->catalogue[e];
        depot_logger_log_t *log = nullptr;
        uint32_t latest = 0;
        for (uint32_t j = count; j-- > 0;) {
            const uint32_t input = block[DEPOT_R_RECENT_INPUT + j];
            const uint32_t time = get32(block + DEPOT_R_RECENT_TIME + 4 * j);
            if (input >= DEPOT_LOGGER_INPUTS || !depot_logger_log_of_input(s->live, entry, input) ||
                time <= entry.end)
                continue;
            if (!log && !(log = depot_logger_log_find_or_add(s, entry)))
                return SYS_ERROR_NOT_ENOUGH_MEMORY;
            log->records.push_back({time, int16_t(get16(block + DEPOT_R_RECENT_VALUE + 2 * j))});
            s->batch++;
            latest = std::max(latest, time);
        }
        if (!log) continue;
        std::sort(log->records.begin(), log->records.end(),
                  [](const depot_logger_record_t &a, const depot_logger_record_t &b) {
                      return a.time < b.time;
                  });
        log->info.end = latest;
        log->complete = 1;
        const depot_logger_log_info_t merged = log->info;
        int rc = depot_logger_catalogue_merge(s, merged);
        if (rc != 0) return rc;
    }
    return 0;
}

bool depot_logger_full_needed(const depot_logger_state_t *s) {
    const uint8_t *block = depot_report(s);
    if (s->full_needed || s->next_log_id != 0) return true;
    if (get16(block + DEPOT_R_VERSION_A) != s->saved_versions[0] ||
        get16(block + DEPOT_R_VERSION_B) != s->saved_versions[1])
        return true;
    const uint32_t count = std::min<uint32_t>(block[DEPOT_R_RECENT_COUNT], DEPOT_LOGGER_INPUTS);
    for (uint32_t i = 0; i < DEPOT_LOGGER_INPUTS; ++i) {
        if (s->live[DEPOT_D_KIND + i] == 0 || !s->live[DEPOT_D_ENABLED + i]) continue;
        const depot_logger_log_info_t *entry = nullptr;
        for (const depot_logger_log_info_t &e : s->catalogue)
            if (depot_logger_log_of_input(s->live, e, i)) {
                entry = &e;
                break;
            }
        if (!entry) continue;
        uint32_t oldest = 0;
        for (uint32_t j = 0; j < count; ++j)
            if (block[DEPOT_R_RECENT_INPUT + j] == i) {
                uint32_t t = get32(block + DEPOT_R_RECENT_TIME + 4 * j);
                if (oldest == 0 || t < oldest) oldest = t;
            }
        if (oldest != 0 && uint64_t(entry->end) + k_depot_gap_s < oldest) return true;
    }
    return false;
}

// ---- the service ----

int depot_logger_service(depot_logger_ctx_t *ctx, const ztlog_io_t *io) {
    depot_logger_state_t *s = &ctx->state;
    depot_exchange x{ctx, {}};
    ztlog_query_t q = depot_query_of(ctx, io, &x);
    int rc = ztlog_receive(&q, 0, 0, k_depot_report_wait_ms);
    if (rc != 0) return rc;
    sys_mutex_lock(&ctx->lock);
    ctx->session.contact_open = 1;
    s->live[DEPOT_D_RESULT] = 0;
    s->live[DEPOT_D_PROGRESS_ACTIVE] = 1;
    ctx->snapshot_moment = sys_tick_sec();
    depot_snapshot(ctx);
    if (get16(s->live + DEPOT_D_LEVEL) != k_depot_feature_level) {
        s->live[DEPOT_D_PROGRESS_ACTIVE] = 0;
        depot_snapshot(ctx);
        sys_mutex_unlock(&ctx->lock);
        return 0;
    }
    s->service_running = 1;
    depot_drop_empty_logs(s);
    const uint16_t report_config = get16(depot_report(s) + DEPOT_R_CONFIG_VERSION);
    const bool config_changed = report_config != get16(s->live + DEPOT_D_CONFIG_VERSION);
    sys_mutex_unlock(&ctx->lock);

    uint8_t result = 0;
    if (config_changed) {
        rc = depot_command(ctx, io, &x, DEPOT_TYPE_CONFIG, nullptr, 0);
        sys_mutex_lock(&ctx->lock);
        if (rc == 0)
            rc = depot_logger_config_decode(x.answer.data(), uint32_t(x.answer.size()), s->live);
        sys_mutex_unlock(&ctx->lock);
        if (rc != 0) result = DEPOT_RESULT_CONFIG;
    }
    if (result == 0) {
        sys_mutex_lock(&ctx->lock);
        const bool names_current = s->live[DEPOT_D_NAMES_READ] &&
                                   report_config == s->saved_config_version &&
                                   std::memcmp(s->live + 4, s->saved_config, 620) == 0;
        sys_mutex_unlock(&ctx->lock);
        if (!names_current && depot_read_names(ctx, io, &x) != 0) result = DEPOT_RESULT_NAMES;
    }
    if (result == 0) {
        sys_mutex_lock(&ctx->lock);
        s->saved_config_version = report_config;
        std::memcpy(s->saved_config, s->live + 4, 620);
        depot_snapshot(ctx);
        // Logs are delivered in batches: none is read while the model has not taken the last.
        const bool logs_wait = !s->logs.empty();
        sys_mutex_unlock(&ctx->lock);
        if (!logs_wait && depot_read_logs(ctx, io, &x) != 0) result = DEPOT_RESULT_LOGS;
    }
    sys_mutex_lock(&ctx->lock);
    s->live[DEPOT_D_RESULT] = result;
    s->service_running = 0;
    s->live[DEPOT_D_PROGRESS_ACTIVE] = 0;
    depot_snapshot(ctx);
    sys_mutex_unlock(&ctx->lock);
    return 0;
}

void depot_logger_close_contact(depot_logger_ctx_t *ctx, const ztlog_io_t *io) {
    if (!ctx->session.contact_open) return;
    DEPOT_TRACE("set close, sn: %u", unsigned(depot_serial(&ctx->state)));
    depot_exchange x{ctx, {}};
    ztlog_query_t q = depot_query_of(ctx, io, &x);
    ztlog_set_close(&q, DEPOT_TYPE_CLOSE);
}

const ztlog_member_t depot_logger_member = {
    .model = "DL",
    .serial_width = 4,
    .datagram_max = 1199,
    .queue_item = 1200,
    .thread_name = "depotlogger_comm_udp_client_thread",
    .greeting = nullptr,
    .trace_name = nullptr,
    .trace_number = nullptr,
};

const dev_driver_t dev_depot_logger_driver = {
    .name = "",
    VQX_CONTEXT(depot_logger_ctx_t),
    .init = depot_init,
    .fini = depot_fini,
    .open = depot_open,
    .close = depot_close,
    .call = depot_call,
};
