// The CARGO-LOGGER shipment logger driver: decoders, the service with its log download and the
// logger's own requests, the call switch and the descriptor.
#include "ztdp/cargo_logger.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "common/byteorder.h"
#include "common/comm/comm.h"
#include "common/convert.h"
#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/time.h"

struct cargo_logger_client_t {
    ztlog_client_t *link = nullptr;
    sys_mutex_t lock{};
    ztlog_session_t session;
    cargo_logger_data_t data{};
    std::vector<cargo_logger_log_t> logs;
    uint16_t counter = 0; // counts the changes of the log list and of the position
    uint16_t acknowledged = 0; // the counter the model last acknowledged whole
    cargo_logger_position_t position{};
    uint8_t last_request = 0; // type of the logger's request the last packet was, 0 none
    std::vector<uint8_t> answer;
};

namespace {

sys_debug_category_t g_cargo_debug;
[[maybe_unused]] const int g_cargo_category =
    sys_debug_trace_register(&g_cargo_debug, "cargo_logger");

#define CARGO_TRACE(...) SYS_LOG_TRACE(g_cargo_debug.number, "cargo_logger", __VA_ARGS__)

constexpr const char k_cargo_log_name[] = "cargo_logger";
constexpr uint32_t k_cargo_wait_ms = 500;
constexpr uint32_t k_cargo_query_ms = 3000;
// Logs that ended longer ago than this are not downloaded, and entries older are not asked, s.
constexpr uint32_t k_cargo_age_limit_s = 15811200; // 183 days
// A log's entries are asked from this long before its start, s.
constexpr uint32_t k_cargo_before_start_s = 7200;
// The metadata is asked up to this far past the logger's clock, s.
constexpr uint32_t k_cargo_ahead_s = 180;
constexpr uint32_t k_cargo_clock_off_s = 120;
constexpr uint32_t k_cargo_activity_age_s = 5;

using vqx::put_le32;

uint32_t le32(const uint8_t *p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) |
           (uint32_t(p[3]) << 24);
}
// A logger time as Unix seconds.
int32_t cargo_time(uint32_t t) {
    return int32_t(CARGO_LOGGER_EPOCH + t);
}
uint32_t cargo_wire_time(int64_t t) {
    return t > int64_t(CARGO_LOGGER_EPOCH) ? uint32_t(t - CARGO_LOGGER_EPOCH) : 0;
}
double cargo_coordinate(uint32_t bits) {
    return bits == 0 || bits == 0x7FFFFFFF ? 0.0 : conv_ieee_single_to_double(bits);
}
uint32_t now_sec() {
    return uint32_t(sys_tick_sec());
}

cargo_logger_client_t *cargo_of(ztlog_client_t *link) {
    return static_cast<cargo_logger_client_t *>(link->data);
}

// ---- packets of a contact ----

struct cargo_exchange {
    cargo_logger_ctx_t *ctx;
    cargo_logger_client_t *c;
    const ztlog_io_t *io;
};

ztlog_query_t cargo_query_of(cargo_exchange *x);

bool cargo_takes_request(uint8_t type) {
    return type == CARGO_TYPE_COMMENT_REQUEST || type == CARGO_TYPE_SETTINGS_REQUEST;
}

// The logger's request for the comments or settings of its shipment: answered only when it
// names the logger's own serial (another serial would read another shipment's comments).
void cargo_answer_request(cargo_exchange *x, uint8_t type, const uint8_t *p, uint32_t n) {
    cargo_logger_client_t *c = x->c;
    const uint32_t serial = c->data.serial;
    const uint32_t wanted = type == CARGO_TYPE_COMMENT_REQUEST ? 12 : 8;
    if (n < wanted) return;
    if (ztlog_be32(p) != serial) {
        sys_log_print(nullptr, SYS_LOG_WARNING, k_cargo_log_name,
                      "logger %u asked for the shipment of logger %u: not answered",
                      unsigned(serial), unsigned(ztlog_be32(p)));
        return;
    }
    cargo_logger_callbacks_t cb;
    sys_mutex_lock(&x->ctx->callbacks_lock);
    cb = x->ctx->callbacks;
    sys_mutex_unlock(&x->ctx->callbacks_lock);
    std::vector<uint8_t> answer;
    if (type == CARGO_TYPE_COMMENT_REQUEST) {
        CARGO_TRACE("sn: %u, get_comment", unsigned(serial));
        std::vector<cargo_logger_comment_t> list;
        if (cb.comment)
            cb.comment(cb.comment_user, serial, uint32_t(cargo_time(ztlog_be32(p + 4))),
                       uint32_t(cargo_time(ztlog_be32(p + 8))), &list);
        answer = cargo_logger_comment_answer(list);
    } else {
        CARGO_TRACE("sn: %u, get_settings", unsigned(serial));
        cargo_logger_settings_t st{};
        if (cb.settings)
            cb.settings(cb.settings_user, serial, uint32_t(cargo_time(ztlog_be32(p + 4))), &st);
        answer = cargo_logger_settings_answer(st);
    }
    ztlog_query_t q = cargo_query_of(x);
    if (ztlog_command(&q, ZTDP_MODE_ANSWER, type, answer.data(), uint32_t(answer.size()),
                      k_cargo_query_ms, 1, true) != 0)
        CARGO_TRACE("sn: %u, get_comment error", unsigned(serial));
}

int cargo_take_packet(void *user, const uint8_t *packet, uint32_t length) {
    auto *x = static_cast<cargo_exchange *>(user);
    cargo_logger_client_t *c = x->c;
    const uint8_t *payload = nullptr, *v = nullptr;
    uint32_t n = 0, vn = 0;
    if (!ztdp_check_packet(packet, length, &payload, &n)) return ZTLOG_E_DATA;
    const uint8_t type = ztdp_packet_type(packet);
    sys_mutex_lock(&c->lock);
    c->last_request = 0;
    if (ztdp_find_option(packet, length, ZTDP_OPT_SEQUENCE, &v, &vn) && vn == 2)
        c->session.logger_sequence = ztlog_be16(v);
    else
        c->session.logger_sequence = c->session.sequence;
    // The contact's first packet names the logger's session, firmware and feature level; the
    // answers that follow carry none of them.
    if (!c->session.contact_open) {
        if (!ztdp_find_option(packet, length, ZTDP_OPT_SESSION, &v, &vn) || vn != 4) {
            sys_mutex_unlock(&c->lock);
            return ZTLOG_E_DATA;
        }
        std::memcpy(c->session.id, v, 4);
        const uint8_t *fw = nullptr, *level = nullptr;
        uint32_t fwn = 0, leveln = 0;
        ztdp_version_t version{};
        if (!ztdp_find_id(packet, length, 0, ZTDP_ID_FIRMWARE, &fw, &fwn) ||
            !ztdp_version_from_item(&version, fw, fwn) ||
            !ztdp_find_id(packet, length, 0, ZTDP_ID_FEATURE_LEVEL, &level, &leveln) ||
            leveln != 2) {
            c->data.version_valid = 0;
            sys_mutex_unlock(&c->lock);
            return ZTLOG_E_DATA;
        }
        c->data.firmware = version;
        c->data.feature_level = uint16_t(level[0] << 8 | level[1]);
        c->data.version_valid = 1;
        c->session.contact_open = 1;
    }
    if (c->data.feature_level == 0 || c->data.feature_level > 1) {
        sys_mutex_unlock(&c->lock);
        return 0;
    }
    int rc = 0;
    switch (type) {
    case CARGO_TYPE_DATA: {
        CARGO_TRACE("sn: %u, get data", unsigned(c->data.serial));
        cargo_logger_notification_decode(payload, n, &c->data);
        const int64_t off = int64_t(c->data.logger_time) - int64_t(sys_time_now());
        c->data.clock_off = std::llabs(off) > k_cargo_clock_off_s ? 1 : 0;
        break;
    }
    case CARGO_TYPE_METADATA:
    case CARGO_TYPE_REPORTS:
    case CARGO_TYPE_COMMENTS:
    case CARGO_TYPE_GPS:
        c->answer.assign(payload, payload + n);
        break;
    case CARGO_TYPE_COMMENT_REQUEST:
    case CARGO_TYPE_SETTINGS_REQUEST:
        if (ztdp_packet_mode(packet) != ZTDP_MODE_REQUEST) {
            rc = ZTLOG_E_DATA;
            break;
        }
        c->last_request = type;
        c->answer.assign(payload, payload + n);
        break;
    default:
        rc = ZTLOG_E_DATA;
        break;
    }
    sys_mutex_unlock(&c->lock);
    // The request is answered outside the client lock: the model's callbacks run meanwhile.
    if (rc == 0 && c->last_request) {
        std::vector<uint8_t> request = c->answer;
        cargo_answer_request(x, type, request.data(), uint32_t(request.size()));
    }
    return rc;
}

ztlog_query_t cargo_query_of(cargo_exchange *x) {
    ztlog_query_t q;
    q.io = x->io;
    q.session = &x->c->session;
    q.request = x->ctx->request;
    q.attempts = x->ctx->attempts;
    q.take = cargo_take_packet;
    q.takes_request = cargo_takes_request;
    q.user = x;
    q.trace_name = "cargo_logger";
    q.trace_number = &g_cargo_debug.number;
    q.serial = x->c->data.serial;
    return q;
}

int cargo_command(cargo_exchange *x, uint8_t type, const uint8_t *payload, uint32_t length) {
    ztlog_query_t q = cargo_query_of(x);
    x->c->answer.clear();
    int rc = ztlog_command(&q, ZTDP_MODE_REQUEST, type, payload, length, k_cargo_query_ms, 0,
                           false);
    sys_mutex_lock(&x->c->lock);
    x->c->data.query_count = x->c->session.query_count;
    x->c->data.retry_count = x->c->session.repeat_count;
    if (rc == 0 && now_sec() - x->c->data.last_activity > k_cargo_activity_age_s)
        x->c->data.last_activity = now_sec();
    sys_mutex_unlock(&x->c->lock);
    return rc;
}

// ---- the download ----

struct cargo_window {
    cargo_exchange *x;
    cargo_logger_log_t *log;
    uint8_t type;
    uint8_t input;
    int32_t to;
    int32_t *last_entry; // the slot's newest entry time, advanced
    int32_t *last_fix;
};

int cargo_fetch(void *user, uint32_t from, std::vector<uint8_t> *answer) {
    auto *w = static_cast<cargo_window *>(user);
    std::vector<uint8_t> p;
    auto put = [&](uint32_t v) {
        uint8_t b[4];
        ztlog_put_be32(b, v);
        p.insert(p.end(), b, b + 4);
    };
    put(w->log->id);
    if (w->type == CARGO_TYPE_REPORTS) p.push_back(w->input);
    put(cargo_wire_time(from));
    put(cargo_wire_time(w->to));
    int rc = cargo_command(w->x, w->type, p.data(), uint32_t(p.size()));
    if (rc != 0) return rc;
    *answer = w->x->c->answer;
    return 0;
}

int cargo_take(void *user, const uint8_t *a, uint32_t n, uint32_t *announced, uint32_t *taken,
               uint32_t *newest) {
    auto *w = static_cast<cargo_window *>(user);
    try {
        if (w->type == CARGO_TYPE_REPORTS)
            cargo_logger_reports_decode(a, n, w->input, w->log, announced, taken, newest);
        else if (w->type == CARGO_TYPE_GPS)
            cargo_logger_gps_decode(a, n, w->last_fix, w->log, announced, taken, newest);
        else
            cargo_logger_comments_decode(a, n, w->log, announced, taken, newest);
    } catch (const std::bad_alloc &) {
        CARGO_TRACE("sn: %u, get log report error", unsigned(w->x->c->data.serial));
        return SYS_ERROR_NOT_ENOUGH_MEMORY;
    }
    if (*taken) *w->last_entry = std::max(*w->last_entry, int32_t(*newest));
    return 0;
}

// The entries of one slot's download, from the later of the log's start and the slot's newest
// entry (not asked again) up to the log's end.
int cargo_download_slot(cargo_exchange *x, cargo_logger_log_t *log, uint8_t type, uint8_t input,
                        int32_t start, int32_t end, int32_t *last_entry, int32_t *last_fix) {
    int64_t from = std::max<int64_t>({start, *last_entry ? int64_t(*last_entry) + 1 : 0,
                                      int64_t(CARGO_LOGGER_EPOCH)});
    cargo_window w{x, log, type, input, end, last_entry, last_fix};
    return ztlog_read_window(uint32_t(from), cargo_fetch, cargo_take, &w);
}

void cargo_progress(cargo_logger_client_t *c, uint32_t value) {
    sys_mutex_lock(&c->lock);
    c->data.progress = value;
    c->data.progress_max = std::max(c->data.progress_max, value);
    sys_mutex_unlock(&c->lock);
}

int cargo_download(cargo_exchange *x) {
    cargo_logger_client_t *c = x->c;
    sys_mutex_lock(&c->lock);
    const bool valid = c->data.data_valid;
    const bool changed = c->data.log_changes != c->position.log_changes;
    const int32_t logger_time = c->data.logger_time;
    const uint32_t serial = c->data.serial;
    sys_mutex_unlock(&c->lock);
    if (!x->ctx->download_enabled) return 0;
    if (!valid) return ZTLOG_E_STATE;
    if (!changed) return 0;
    sys_mutex_lock(&c->lock);
    c->data.downloading = 1;
    c->data.progress = c->data.progress_max = 0;
    int64_t from = c->position.start;
    sys_mutex_unlock(&c->lock);
    const int64_t to = int64_t(logger_time) + k_cargo_ahead_s;
    const int64_t oldest = int64_t(sys_time_now()) - k_cargo_age_limit_s;
    for (;;) {
        cargo_logger_position_t pos;
        sys_mutex_lock(&c->lock);
        pos = c->position;
        sys_mutex_unlock(&c->lock);
        uint8_t p[8];
        ztlog_put_be32(p, cargo_wire_time(from));
        ztlog_put_be32(p + 4, cargo_wire_time(to));
        CARGO_TRACE("sn: %u, get log metadata from: %u", unsigned(serial), unsigned(from));
        int rc = cargo_command(x, CARGO_TYPE_METADATA, p, sizeof p);
        cargo_logger_log_t log;
        bool end = false;
        if (rc == 0)
            rc = cargo_logger_metadata_decode(c->answer.data(), uint32_t(c->answer.size()), &log,
                                              &end);
        if (rc == 0 && !end && log.last_change < from) {
            CARGO_TRACE("sn: %u, get log metadata time_from error", unsigned(serial));
            rc = ZTLOG_E_STATE;
        }
        if (rc != 0) return rc;
        if (end) {
            CARGO_TRACE("sn: %u, get log metadata done", unsigned(serial));
            sys_mutex_lock(&c->lock);
            c->counter++;
            c->position.log_changes = c->data.log_changes;
            sys_mutex_unlock(&c->lock);
            return 0;
        }
        if (log.end != 0 && log.end < oldest) { // ended too long ago
            from = std::max<int64_t>(from, log.last_change) + 1;
            continue;
        }
        const int32_t start = int32_t(std::max<int64_t>(
            int64_t(log.start) - k_cargo_before_start_s, oldest));
        const int32_t end_time = std::max(log.last_change, log.end);
        // The slots' positions belong to the log last downloaded: another log starts afresh.
        if (start != pos.start) std::fill(pos.last_entry, pos.last_entry + CARGO_SLOTS, 0);
        int32_t last_fix = pos.last_entry[CARGO_SLOT_GPS1];
        for (uint8_t input = 0; input < 2 && rc == 0; ++input) {
            if (log.kinds[input] == 0) continue;
            cargo_progress(c, (uint32_t(c->data.newest_log - log.id + 1)) * 5 - input);
            CARGO_TRACE("sn: %u, get log report id: %u, input: %u", unsigned(serial),
                        unsigned(log.id), unsigned(input));
            rc = cargo_download_slot(x, &log, CARGO_TYPE_REPORTS, input, start, end_time,
                                     &pos.last_entry[input], &last_fix);
        }
        if (rc == 0) {
            CARGO_TRACE("sn: %u, get log gps id: %u", unsigned(serial), unsigned(log.id));
            rc = cargo_download_slot(x, &log, CARGO_TYPE_GPS, 0, start, end_time,
                                     &pos.last_entry[CARGO_SLOT_GPS1], &last_fix);
            if (rc != 0) CARGO_TRACE("sn: %u, get log gps error", unsigned(serial));
        }
        if (rc == 0) {
            pos.last_entry[CARGO_SLOT_GPS2] = pos.last_entry[CARGO_SLOT_GPS1];
            CARGO_TRACE("sn: %u, get log comment id: %u", unsigned(serial), unsigned(log.id));
            rc = cargo_download_slot(x, &log, CARGO_TYPE_COMMENTS, 0, start, end_time,
                                     &pos.last_entry[CARGO_SLOT_COMMENT], &last_fix);
            if (rc != 0) CARGO_TRACE("sn: %u, get log comment error", unsigned(serial));
        }
        if (rc != 0) {
            CARGO_TRACE("sn: %u, get log metadata error", unsigned(serial));
            return rc;
        }
        // The log and the position that covers it change together: the model may take them
        // (request 3) while the rest of the logs is still being read.
        from = int64_t(log.last_change) + 1;
        sys_mutex_lock(&c->lock);
        pos.start = start;
        std::memcpy(c->position.last_entry, pos.last_entry, sizeof(pos.last_entry));
        c->position.start = start;
        c->logs.push_back(std::move(log));
        c->counter++;
        sys_mutex_unlock(&c->lock);
    }
}

// ---- hooks of the logger server ----

int cargo_hook_create(void *, ztlog_client_t *link) {
    auto *c = new (std::nothrow) cargo_logger_client_t();
    if (!c) return SYS_ERROR_NOT_ENOUGH_MEMORY;
    c->link = link;
    sys_mutex_clear(&c->lock);
    if (sys_mutex_init(&c->lock) != 0) {
        delete c;
        return SYS_ERROR_NOT_ENOUGH_MEMORY;
    }
    c->data.serial = link->serial;
    ztlog_session_draw(&c->session);
    link->data = c;
    return 0;
}

void cargo_hook_destroy(void *, ztlog_client_t *link) {
    cargo_logger_client_t *c = cargo_of(link);
    sys_mutex_destroy(&c->lock);
    delete c;
}


void cargo_hook_serve(void *driver, ztlog_client_t *link) {
    auto *ctx = static_cast<cargo_logger_ctx_t *>(driver);
    ztlog_io_t io = ztlog_client_io(link);
    cargo_logger_service(ctx, cargo_of(link), &io);
}

const ztlog_hooks_t cargo_hooks = {
    .create = cargo_hook_create,
    .destroy = cargo_hook_destroy,
    .serve = cargo_hook_serve,
    .serve_connection = nullptr,
    .refused = nullptr,
    .adopt = nullptr,
};

// ---- the call switch ----

std::vector<cargo_logger_client_t *> cargo_clients(cargo_logger_ctx_t *ctx) {
    std::vector<cargo_logger_client_t *> out;
    sys_mutex_lock(&ctx->server.clients_lock);
    for (auto &link : ctx->server.clients)
        if (link->data) out.push_back(cargo_of(link.get()));
    sys_mutex_unlock(&ctx->server.clients_lock);
    return out;
}

bool cargo_version_differs(const cargo_logger_data_t &a, const cargo_logger_data_t &b) {
    return std::memcmp(&a.firmware, &b.firmware, sizeof(a.firmware)) != 0 ||
           a.feature_level != b.feature_level || a.version_valid != b.version_valid;
}

bool cargo_record_differs(const cargo_logger_data_t &a, const cargo_logger_data_t &b) {
    // Field by field: the record has padding.
    return cargo_version_differs(a, b) || a.serial != b.serial ||
           a.coordinate1 != b.coordinate1 || a.coordinate2 != b.coordinate2 ||
           a.position_valid != b.position_valid || a.logger_time != b.logger_time ||
           a.log_changes != b.log_changes || a.newest_log != b.newest_log ||
           std::memcmp(a.raw, b.raw, sizeof(a.raw)) != 0 || a.raw41 != b.raw41 ||
           a.data_valid != b.data_valid || a.raw42 != b.raw42 || a.raw43 != b.raw43 ||
           a.query_count != b.query_count || a.retry_count != b.retry_count ||
           std::memcmp(a.model_block, b.model_block, sizeof(a.model_block)) != 0 ||
           a.last_service != b.last_service || a.error != b.error || a.clock_off != b.clock_off ||
           a.hidden != b.hidden || a.downloading != b.downloading || a.progress != b.progress ||
           a.progress_max != b.progress_max || a.last_activity != b.last_activity;
}

int cargo_data(cargo_logger_ctx_t *ctx, cargo_logger_data_list_t *list) {
    int status = ctx->server.channel_status;
    if (status != 0) return status;
    for (cargo_logger_client_t *c : cargo_clients(ctx)) {
        sys_mutex_lock(&c->lock);
        const uint32_t serial = c->data.serial;
        if (serial != 0) {
            auto it = std::lower_bound(
                list->loggers.begin(), list->loggers.end(), serial,
                [](const cargo_logger_data_t &d, uint32_t s) { return d.serial < s; });
            if (it != list->loggers.end() && it->serial == serial) {
                std::memcpy(c->data.model_block, it->model_block, CARGO_MODEL_BLOCK);
            } else {
                cargo_logger_data_t fresh{};
                fresh.serial = serial;
                it = list->loggers.insert(it, fresh);
                list->changes++, list->visible_changes++;
            }
            if (cargo_version_differs(*it, c->data)) list->visible_changes++;
            if (cargo_record_differs(*it, c->data)) {
                if (it->hidden != c->data.hidden) list->visible_changes++;
                *it = c->data;
                list->changes++;
            }
        }
        sys_mutex_unlock(&c->lock);
    }
    return 0;
}

int cargo_logs(cargo_logger_ctx_t *ctx, std::vector<cargo_logger_taken_t> *out) {
    try {
        for (cargo_logger_client_t *c : cargo_clients(ctx)) {
            sys_mutex_lock(&c->lock);
            // Every log in the list was read whole, and the position is where the reading
            // stands after the newest of them, also while a download runs: the model stores
            // the logs and keeps the position together. A position that moved without a log
            // (the end of a download) is given too, so that a restart does not read again.
            if (!c->logs.empty() || c->counter != c->acknowledged) {
                cargo_logger_taken_t t;
                t.serial = c->data.serial;
                t.logs = c->logs;
                t.counter = c->counter;
                t.position = c->position;
                out->push_back(std::move(t));
            }
            sys_mutex_unlock(&c->lock);
        }
    } catch (const std::bad_alloc &) {
        return SYS_ERROR_NOT_ENOUGH_MEMORY;
    }
    return 0;
}

int cargo_logs_taken(cargo_logger_ctx_t *ctx, const std::vector<cargo_logger_taken_t> *taken) {
    for (const cargo_logger_taken_t &t : *taken) {
        ztlog_client_t *link = ztlog_client_find(&ctx->server, t.serial);
        if (!link || !link->data) continue;
        cargo_logger_client_t *c = cargo_of(link);
        sys_mutex_lock(&c->lock);
        if (c->counter == t.counter) {
            c->logs.clear();
            c->acknowledged = c->counter;
        } else {
            // A running download appended logs after request 3: the ones taken are the first
            // ones of the list.
            const size_t taken_count = std::min(t.logs.size(), c->logs.size());
            c->logs.erase(c->logs.begin(), c->logs.begin() + std::ptrdiff_t(taken_count));
        }
        sys_mutex_unlock(&c->lock);
    }
    return 0;
}

int cargo_restore(cargo_logger_ctx_t *ctx, const std::vector<cargo_logger_data_t> *saved) {
    for (const cargo_logger_data_t &d : *saved) {
        if (d.serial == 0) continue;
        ztlog_client_t *link = nullptr;
        int rc = ztlog_client_get(&ctx->server, d.serial, &link);
        if (rc != 0) return rc;
        cargo_logger_client_t *c = cargo_of(link);
        sys_mutex_lock(&c->lock);
        uint8_t hidden = 0;
        cargo_logger_position_get(d.model_block, &c->position, &hidden);
        c->data = d;
        c->data.hidden = hidden;
        c->data.downloading = 0;
        sys_mutex_unlock(&c->lock);
    }
    return 0;
}

int cargo_hide(cargo_logger_ctx_t *ctx, uint32_t serial) {
    ztlog_client_t *link = ztlog_client_find(&ctx->server, serial);
    if (!link || !link->data) return ZTLOG_E_DATA;
    cargo_logger_client_t *c = cargo_of(link);
    sys_mutex_lock(&c->lock);
    c->data.hidden = 1;
    sys_mutex_unlock(&c->lock);
    return 0;
}

// ---- descriptor operations ----

int cargo_init(void *context) {
    auto *ctx = static_cast<cargo_logger_ctx_t *>(context);
    ctx->download_enabled = 1;
    sys_mutex_clear(&ctx->callbacks_lock);
    int rc = sys_mutex_init(&ctx->callbacks_lock);
    if (rc == 0) rc = ztlog_server_init(&ctx->server, &cargo_logger_member, &cargo_hooks, ctx);
    return rc;
}

int cargo_fini(void *context) {
    auto *ctx = static_cast<cargo_logger_ctx_t *>(context);
    ztlog_server_fini(&ctx->server);
    sys_mutex_destroy(&ctx->callbacks_lock);
    return 0;
}

int cargo_open(void *context, const dev_driver_open_t *open) {
    auto *ctx = static_cast<cargo_logger_ctx_t *>(context);
    int rc = ztlog_server_open(&ctx->server, open);
    if (rc != 0) return rc;
    ctx->comm = open->comm;
    ctx->mode = ctx->server.mode;
    ctx->attempts = 2;
    return 0;
}

int cargo_close(void *context) {
    ztlog_server_stop(&static_cast<cargo_logger_ctx_t *>(context)->server);
    return 0;
}

int cargo_data_request_run(cargo_logger_ctx_t *ctx, cargo_logger_data_list_t &list) {
    return cargo_data(ctx, &list);
}
int cargo_logs_request_run(cargo_logger_ctx_t *ctx, cargo_logger_takens_t &out) {
    return cargo_logs(ctx, &out);
}
int cargo_logs_taken_request_run(cargo_logger_ctx_t *ctx, const cargo_logger_takens_t &taken) {
    return cargo_logs_taken(ctx, &taken);
}
int cargo_restore_request_run(cargo_logger_ctx_t *ctx, const cargo_logger_saved_t &saved) {
    return cargo_restore(ctx, &saved);
}
int cargo_hide_request_run(cargo_logger_ctx_t *ctx, const uint32_t &serial) {
    return cargo_hide(ctx, serial);
}
int cargo_download_request_run(cargo_logger_ctx_t *ctx, const uint8_t &enabled) {
    ctx->download_enabled = enabled;
    return 0;
}
int cargo_callbacks_request_run(cargo_logger_ctx_t *ctx, const cargo_logger_callbacks_t &cb) {
    sys_mutex_lock(&ctx->callbacks_lock);
    ctx->callbacks = cb;
    sys_mutex_unlock(&ctx->callbacks_lock);
    return 0;
}

using cargo_rows = dev_requests<cargo_logger_ctx_t>;
constexpr dev_request_row_t cargo_request_rows[] = {
    cargo_rows::row<cargo_data_request, cargo_data_request_run>(),
    cargo_rows::row<cargo_logs_request, cargo_logs_request_run>(),
    cargo_rows::row<cargo_logs_taken_request, cargo_logs_taken_request_run>(),
    cargo_rows::row<cargo_restore_request, cargo_restore_request_run>(),
    cargo_rows::row<cargo_hide_request, cargo_hide_request_run>(),
    cargo_rows::row<cargo_download_request, cargo_download_request_run>(),
    cargo_rows::row<cargo_callbacks_request, cargo_callbacks_request_run>(),
};
constexpr dev_request_table_t cargo_requests = dev_request_table("cargo", cargo_request_rows);

int cargo_call(void *context, dev_driver_request_t *r) {
    auto *ctx = static_cast<cargo_logger_ctx_t *>(context);
    ctx->request = r;
    const int rc = dev_request_call(&cargo_requests, ctx, r);
    ctx->request = nullptr;
    return rc;
}

} // namespace

// ---- decoders and builders ----

void cargo_logger_notification_decode(const uint8_t *p, uint32_t length,
                                      cargo_logger_data_t *d) {
    const uint32_t words = length / 2;
    auto w = [&](uint32_t i) -> uint32_t {
        return i < words ? uint32_t(p[2 * i] | (p[2 * i + 1] << 8)) : 0;
    };
    auto pair = [&](uint32_t i) { return (w(i) << 16) | w(i - 1); };
    d->logger_time = cargo_time(pair(1));
    d->log_changes = pair(3);
    d->newest_log = pair(5);
    d->coordinate1 = cargo_coordinate(pair(7));
    d->coordinate2 = cargo_coordinate(pair(9));
    for (uint32_t i = 0; i < 31; ++i) d->raw[i] = uint16_t(w(10 + i));
    d->raw41 = uint8_t(w(41));
    d->raw42 = uint8_t(w(42) >> 8);
    d->raw43 = uint16_t(w(43));
    d->position_valid = d->coordinate1 != 0 && d->coordinate2 != 0;
    d->data_valid = 1;
}

int cargo_logger_metadata_decode(const uint8_t *p, uint32_t n, cargo_logger_log_t *log,
                                 bool *end) {
    *end = false;
    if (n < 20) { // the single byte 0 and any short answer: no further log
        *end = true;
        return 0;
    }
    const uint8_t *zero = static_cast<const uint8_t *>(std::memchr(p + 4, 0, n - 4));
    if (!zero) return ZTLOG_E_DATA; // the cargo name must end inside the answer
    const uint32_t L = uint32_t(zero - (p + 4));
    if (n < L + 36) return ZTLOG_E_DATA;
    *log = cargo_logger_log_t{};
    log->id = ztlog_be32(p);
    std::memcpy(log->cargo_name, p + 4, std::min<uint32_t>(L, 7));
    log->state = p[L + 5];
    log->serial = ztlog_be32(p + L + 6);
    log->kinds[0] = p[L + 10];
    log->kinds[1] = p[L + 11];
    log->kinds[2] = CARGO_KIND_GPS1;
    log->kinds[3] = CARGO_KIND_GPS2;
    log->kinds[4] = CARGO_KIND_COMMENT;
    log->interval = ztlog_be16(p + L + 12);
    log->alarm_lo[0] = int16_t(ztlog_be16(p + L + 14));
    log->alarm_hi[0] = int16_t(ztlog_be16(p + L + 16));
    log->alarm_lo[1] = int16_t(ztlog_be16(p + L + 18));
    log->alarm_hi[1] = int16_t(ztlog_be16(p + L + 20));
    log->config_id = ztlog_be16(p + L + 22);
    log->last_change = cargo_time(ztlog_be32(p + L + 24));
    log->start = cargo_time(ztlog_be32(p + L + 28));
    const uint32_t e = ztlog_be32(p + L + 32);
    log->end = e == 0 ? 0 : cargo_time(e);
    return 0;
}

void cargo_logger_reports_decode(const uint8_t *p, uint32_t n, uint8_t input,
                                 cargo_logger_log_t *log, uint32_t *announced, uint32_t *taken,
                                 uint32_t *newest) {
    *announced = n >= 1 ? p[0] : 0;
    *taken = 0;
    for (uint32_t at = 1; at + 6 <= n && *taken < *announced; at += 6) {
        cargo_logger_entry_t e;
        e.time = cargo_time(ztlog_be32(p + at));
        e.kind = log->kinds[input < 2 ? input : 0];
        e.slot = input;
        e.value = int16_t(ztlog_be16(p + at + 4));
        *newest = uint32_t(e.time);
        log->entries.push_back(std::move(e));
        ++*taken;
    }
}

void cargo_logger_gps_decode(const uint8_t *p, uint32_t n, int32_t *last_fix,
                             cargo_logger_log_t *log, uint32_t *announced, uint32_t *taken,
                             uint32_t *newest) {
    *announced = n >= 1 ? p[0] : 0;
    *taken = 0;
    for (uint32_t at = 2; at + 12 <= n && *taken < *announced; at += 12) {
        const int32_t t = cargo_time(ztlog_be32(p + at));
        ++*taken;
        *newest = uint32_t(t);
        if (*last_fix != 0 && int64_t(t) - *last_fix < CARGO_GPS_MIN_GAP_S) continue;
        cargo_logger_entry_t a, b;
        a.time = b.time = t;
        a.kind = CARGO_KIND_GPS1, a.slot = CARGO_SLOT_GPS1;
        b.kind = CARGO_KIND_GPS2, b.slot = CARGO_SLOT_GPS2;
        a.coordinate = cargo_coordinate(ztlog_be32(p + at + 4));
        b.coordinate = cargo_coordinate(ztlog_be32(p + at + 8));
        log->entries.push_back(std::move(a));
        log->entries.push_back(std::move(b));
        *last_fix = t;
    }
}

void cargo_logger_comments_decode(const uint8_t *p, uint32_t n, cargo_logger_log_t *log,
                                  uint32_t *announced, uint32_t *taken, uint32_t *newest) {
    *announced = n >= 1 ? p[0] : 0;
    *taken = 0;
    uint32_t at = 1;
    while (at + 4 < n && *taken < *announced) {
        const uint8_t *text = p + at + 4;
        const uint8_t *zero = static_cast<const uint8_t *>(std::memchr(text, 0, n - at - 4));
        if (!zero) break; // a text cut by the answer's end is not a comment
        const int32_t t = cargo_time(ztlog_be32(p + at));
        const size_t length = size_t(zero - text);
        ++*taken;
        *newest = uint32_t(t);
        if (length > 0) {
            cargo_logger_entry_t e;
            e.time = t;
            e.kind = CARGO_KIND_COMMENT, e.slot = CARGO_SLOT_COMMENT;
            e.text.assign(reinterpret_cast<const char *>(text),
                          std::min<size_t>(length, CARGO_TEXT_MAX));
            log->entries.push_back(std::move(e));
        }
        at += 4 + uint32_t(length) + 1;
    }
}

std::vector<uint8_t> cargo_logger_comment_answer(const std::vector<cargo_logger_comment_t> &list) {
    std::vector<uint8_t> out{0};
    for (const cargo_logger_comment_t &c : list) {
        if (out[0] >= CARGO_COMMENTS_MAX) break;
        if (c.time < int32_t(CARGO_LOGGER_EPOCH)) continue;
        const size_t length = std::min<size_t>(std::strlen(c.text.c_str()), CARGO_TEXT_MAX);
        if (out.size() + 4 + length + 1 > CARGO_COMMENT_ANSWER_MAX) break;
        uint8_t t[4];
        ztlog_put_be32(t, cargo_wire_time(c.time));
        out.insert(out.end(), t, t + 4);
        out.insert(out.end(), c.text.begin(), c.text.begin() + long(length));
        out.push_back(0);
        out[0]++;
    }
    return out;
}

std::vector<uint8_t> cargo_logger_settings_answer(const cargo_logger_settings_t &s) {
    std::vector<uint8_t> out{s.input_type[0], s.input_type[1]};
    for (int16_t v : {s.alarm_lo[0], s.alarm_hi[0], s.alarm_lo[1], s.alarm_hi[1]}) {
        out.push_back(uint8_t(uint16_t(v)));
        out.push_back(uint8_t(uint16_t(v) >> 8));
    }
    return out;
}

void cargo_logger_position_put(const cargo_logger_position_t &p, uint8_t hidden, uint8_t *b) {
    for (int i = 0; i < CARGO_SLOTS; ++i) put_le32(b + 4 * i, uint32_t(p.last_entry[i]));
    put_le32(b + 20, uint32_t(p.start));
    put_le32(b + 24, p.log_changes);
    b[28] = hidden;
}

void cargo_logger_position_get(const uint8_t *b, cargo_logger_position_t *p, uint8_t *hidden) {
    for (int i = 0; i < CARGO_SLOTS; ++i) p->last_entry[i] = int32_t(le32(b + 4 * i));
    p->start = int32_t(le32(b + 20));
    p->log_changes = le32(b + 24);
    *hidden = b[28];
}

cargo_logger_client_t *cargo_logger_test_client(cargo_logger_ctx_t *ctx, uint32_t serial) {
    ztlog_client_t *link = nullptr;
    if (ztlog_client_get(&ctx->server, serial, &link) != 0) return nullptr;
    return cargo_of(link);
}

int cargo_logger_service(cargo_logger_ctx_t *ctx, cargo_logger_client_t *c,
                         const ztlog_io_t *io) {
    cargo_exchange x{ctx, c, io};
    ztlog_query_t q = cargo_query_of(&x);
    int rc = ztlog_receive(&q, 0, 0, k_cargo_wait_ms);
    if (rc != 0) return rc;
    sys_mutex_lock(&c->lock);
    // A contact that only carried the logger's request stays open for its next packet.
    if (c->last_request) {
        sys_mutex_unlock(&c->lock);
        return 0;
    }
    c->data.last_service = int32_t(now_sec());
    c->data.last_activity = now_sec();
    c->data.hidden = 0;
    const bool level_ok = c->data.feature_level == 1;
    c->data.error = 0;
    if (level_ok) c->data.downloading = 0;
    sys_mutex_unlock(&c->lock);
    if (level_ok) {
        rc = cargo_download(&x);
        sys_mutex_lock(&c->lock);
        c->data.error = rc != 0 ? 1 : 0;
        c->data.downloading = 0;
        c->data.last_activity = now_sec();
        sys_mutex_unlock(&c->lock);
    }
    CARGO_TRACE("sn: %u, set close", unsigned(c->data.serial));
    ztlog_set_close(&q, CARGO_TYPE_CLOSE);
    return rc;
}

const ztlog_member_t cargo_logger_member = {
    .model = "CL",
    .serial_width = 4,
    .datagram_max = 1199,
    .queue_item = 1200,
    .thread_name = "cargo_logger_comm_udp_client_thread",
    .greeting = nullptr,
    .trace_name = nullptr,
    .trace_number = nullptr,
};

const dev_driver_t dev_cargo_logger_driver = {
    .name = "",
    VQX_CONTEXT(cargo_logger_ctx_t),
    .init = cargo_init,
    .fini = cargo_fini,
    .open = cargo_open,
    .close = cargo_close,
    .call = cargo_call,
};
