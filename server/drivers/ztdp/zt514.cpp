// The ZT514 GSM logger driver: queries, answers, the service of one logger and the call
// switch.
#include "ztdp/zt514.h"

#include <sys/random.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "common/comm/comm.h"
#include "common/comm/usb.h"
#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/time.h"
#include "ztdp/zt512_wire.h"

namespace {

sys_debug_category_t g_zt514_debug;
[[maybe_unused]] const int g_zt514_category = sys_debug_trace_register(&g_zt514_debug, "zt514");

#define ZT514_TRACE(...) SYS_LOG_TRACE(g_zt514_debug.number, "zt514", __VA_ARGS__)

constexpr uint32_t k_zt514_rx_max = 4096;
// A receive gives up after this long without an accepted packet, ms.
constexpr uint64_t k_zt514_receive_limit_ms = 18000;
constexpr uint32_t k_zt514_first_packet_ms = 500;
constexpr uint32_t k_zt514_next_byte_ms = 250;
constexpr uint32_t k_zt514_query_ms = 2000;
constexpr uint32_t k_zt514_clear_ms = 4000;
constexpr uint32_t k_zt514_pairs_ms = 4500;
constexpr uint32_t k_zt514_operator_ms = 15000;
constexpr uint32_t k_zt514_slow_extra_ms = 5000;
// Queries of one service in the server modes.
constexpr uint16_t k_zt514_service_queries = 600;
// The page image is dropped at the next download this long after it was made, s.
constexpr int64_t k_zt514_page_cache_s = 900;
// Waking the modem in direct mode: at most this long, s, asking every 2500 ms.
constexpr int64_t k_zt514_modem_wake_s = 35;
// An SMS test waits 12 s more for each SMS number it is sent to.
constexpr uint32_t k_zt514_sms_test_ms = 3000, k_zt514_sms_number_ms = 12000;

bool zt514_queued(const zt514_ctx_t *ctx) {
    return ctx->mode == ZTLOG_MODE_UDPS || ctx->mode == ZTLOG_MODE_PROXY;
}

zt514_client_t *zt514_of(ztlog_client_t *link) {
    return static_cast<zt514_client_t *>(link->data);
}

int32_t zt514_now() {
    return int32_t(sys_tick_sec());
}

void zt514_hide(char *field, size_t size) {
    if (field[0] == '\0') return;
    std::memset(field, 0, size);
    std::snprintf(field, size, "%s", ZT514_SECRET_PLACEHOLDER);
}

bool zt514_is_placeholder(const char *field, size_t size) {
    return strnlen(field, size) == sizeof(ZT514_SECRET_PLACEHOLDER) - 1 &&
           std::memcmp(field, ZT514_SECRET_PLACEHOLDER, sizeof(ZT514_SECRET_PLACEHOLDER) - 1) ==
               0;
}

// The published copy (data lock held).
void zt514_publish(zt514_client_t *c) {
    c->published = c->data;
    zt514_hide_secrets(&c->published);
}

// Published samples: rebuilt only when the generation moved on (data lock held).
void zt514_publish_samples(zt514_client_t *c) {
    if (c->taken.generation == c->generation) return;
    c->taken.serial = c->data.serial;
    c->taken.samples = c->samples;
    c->taken.generation = c->generation;
    c->taken.last_time = c->last_sample_time;
    c->taken.last_page = c->last_page;
    c->taken.wrap = c->wrap_seen;
}

void zt514_drop_samples(zt514_client_t *c) {
    c->samples.clear();
    c->image.clear();
    std::memset(c->page_valid, 0, sizeof(c->page_valid));
    c->page_cache_time = zt514_now();
    c->taken.samples.clear();
}

// ---- hooks of the logger server ----

int zt514_hook_create(void *driver, ztlog_client_t *link) {
    auto *c = new (std::nothrow) zt514_client_t();
    if (!c) return SYS_ERROR_NOT_ENOUGH_MEMORY;
    c->link = link;
    c->ctx = static_cast<zt514_ctx_t *>(driver);
    c->data.serial = c->first_serial = static_cast<uint16_t>(link->serial);
    // The logger only echoes its session identifier; drawn from the system's random source.
    if (getrandom(c->session, sizeof(c->session), 0) != sizeof(c->session))
        std::memset(c->session, 0x5A, sizeof(c->session));
    zt514_publish(c);
    link->data = c;
    return 0;
}

void zt514_hook_destroy(void *, ztlog_client_t *link) {
    delete zt514_of(link);
    link->data = nullptr;
}

void zt514_hook_serve(void *driver, ztlog_client_t *link) {
    zt514_ctx_t *ctx = static_cast<zt514_ctx_t *>(driver);
    zt514_client_t *c = zt514_of(link);
    std::lock_guard<std::mutex> service(c->service_lock);
    zt514_service(ctx, c);
    zt514_close_contact(ctx, c);
    std::lock_guard<std::mutex> g(c->lock);
    zt514_publish(c);
}

void zt514_hook_refused(void *, ztlog_client_t *link) {
    zt514_client_t *c = zt514_of(link);
    std::lock_guard<std::mutex> g(c->lock);
    c->data.clear_fifo = 0;
    zt514_publish(c);
}

const ztlog_hooks_t zt514_hooks = {
    .create = zt514_hook_create,
    .destroy = zt514_hook_destroy,
    .serve = zt514_hook_serve,
    .serve_connection = zt514_hook_serve,
    .refused = zt514_hook_refused,
};

// ---- queries ----

// One command on its way: what the answer must match.
struct zt514_command {
    uint8_t type = 0;
    uint8_t payload[200] = {};
    uint32_t length = 0;
    uint16_t expected = 1;
    uint16_t sequence = 0;
};

bool zt514_option_is(const uint8_t *packet, uint32_t length, uint8_t tag, const uint8_t *value,
                     uint32_t size) {
    const uint8_t *v = nullptr;
    uint32_t n = 0;
    return ztdp_find_option(packet, length, tag, &v, &n) && n == size &&
           std::memcmp(v, value, size) == 0;
}

// Hex of the first bytes of a packet for the debug lines.
std::string zt514_hex(const uint8_t *p, uint32_t n) {
    std::string s;
    char b[4];
    for (uint32_t i = 0; i < n && i < 64; ++i) {
        std::snprintf(b, sizeof b, "%02X", p[i]);
        s += b;
    }
    return s;
}

// Receives the answers of a command (cmd NULL: the logger's first packet). Called with the data
// lock free; decodes under it. 0 once the answers came, 1460 when nothing came in time, 13 for
// a negative or undecodable answer or 18 s without an accepted packet.
int zt514_receive(zt514_ctx_t *ctx, zt514_client_t *c, const zt514_command *cmd,
                  uint32_t timeout_ms) {
    if (timeout_ms == 0) timeout_ms = 500;
    const uint64_t started = sys_tick_ms();
    uint16_t answers = 0;
    uint8_t buf[k_zt514_rx_max];
    uint32_t n = 0;
    const uint16_t serial = c->data.serial;
    while (sys_tick_ms() - started <= k_zt514_receive_limit_ms) {
        if (zt514_queued(ctx)) {
            uint32_t length = 0;
            int rc = ztlog_client_receive(c->link, buf, &length, timeout_ms);
            if (rc != 0) return answers > 0 ? 0 : rc;
            n = length;
        } else {
            const bool incoming = ctx->mode == ZTLOG_MODE_INCOMING;
            comm_device_t *comm = incoming ? c->link->comm : ctx->comm;
            if (!comm) return ZT514_E_STATE;
            uint32_t one = 1;
            uint32_t wait = n == 0 ? timeout_ms : k_zt514_next_byte_ms;
            int rc = incoming ? ztlog_client_read(c->link, buf + n, wait)
                              : comm_device_read(comm, &one, buf + n, wait);
            if (rc != 0 || one == 0) {
                if (n > 0) {
                    ZT514_TRACE("sn: %u, blad danych, len: %u rx: %s", unsigned(serial), n,
                                zt514_hex(buf, n).c_str());
                    return answers > 0 ? 0 : ZT514_E_DATA;
                }
                return answers > 0 ? 0 : (rc != 0 ? rc : 1460);
            }
            n++;
            if (n >= k_zt514_rx_max) n = 0; // nothing that long is a packet
            if (n < 4 || n != ztdp_packet_length(buf)) continue;
        }
        const uint32_t length = n;
        n = 0;
        if (!ztdp_check_packet(buf, length, nullptr, nullptr)) continue;
        const uint32_t mode = ztdp_packet_mode(buf);
        const uint8_t type = ztdp_packet_type(buf);
        uint8_t sent_type = 0;
        if (mode == ZTDP_MODE_NEGATIVE) {
            ZT514_TRACE("sn: %u, len: %u rx: %s", unsigned(serial), length,
                        zt514_hex(buf, length).c_str());
            return ZT514_E_DATA;
        }
        if (mode == ZTDP_MODE_ANSWER) {
            if (!cmd || type != cmd->type) continue;
            const uint8_t seq[2] = {uint8_t(cmd->sequence >> 8), uint8_t(cmd->sequence)};
            if (!zt514_option_is(buf, length, ZTDP_OPT_SESSION, c->session, 4) ||
                !zt514_option_is(buf, length, ZTDP_OPT_SEQUENCE, seq, 2))
                continue;
            sent_type = cmd->type;
        } else if (mode == ZTDP_MODE_NOTIFY) {
            // The logger's own status report.
            if (cmd && cmd->type != ZT514_TYPE_STATUS) continue;
            sent_type = ZT514_TYPE_STATUS;
        } else {
            continue;
        }
        ZT514_TRACE("sn: %u, len: %u rx: %s", unsigned(serial), length,
                    zt514_hex(buf, length).c_str());
        int rc;
        {
            std::lock_guard<std::mutex> g(c->lock);
            rc = zt514_decode_packet(ctx, c, buf, length, sent_type,
                                     mode == ZTDP_MODE_ANSWER ? cmd->payload : nullptr,
                                     mode == ZTDP_MODE_ANSWER ? cmd->length : 0);
            if (rc == ZT514_IGNORED) continue;
            if (rc == 0) c->data.last_answer = zt514_now();
            // Another logger answered on the line.
            if (rc == 0 && c->first_serial != 0 && c->first_serial != c->data.serial)
                rc = ZT514_E_DATA;
        }
        if (rc != 0) return rc;
        answers++;
        if (!cmd || answers >= cmd->expected || c->last_answer_marker) return 0;
    }
    if (n > 0)
        ZT514_TRACE("sn: %u, blad danych - wyjscie, len: %u rx: %s", unsigned(serial), n,
                    zt514_hex(buf, n).c_str());
    return answers > 0 ? 0 : ZT514_E_DATA;
}

// Sends a command and takes its answers, with attempts (data lock free).
int zt514_query(zt514_ctx_t *ctx, zt514_client_t *c, zt514_command *cmd, uint32_t timeout_ms,
                uint32_t attempts) {
    {
        std::lock_guard<std::mutex> g(c->lock);
        if (ctx->mode == ZTLOG_MODE_DIRECT && c->data.status.w4[ZT514_W4_SLOW])
            timeout_ms += k_zt514_slow_extra_ms;
    }
    if (zt514_queued(ctx)) object_fifo_flush(&c->link->queue);
    if (ctx->mode != ZTLOG_MODE_DIRECT && ++c->service_queries > k_zt514_service_queries)
        return ZT514_E_STATE;
    if (attempts == 0) attempts = ctx->attempts;
    comm_device_t *line = ctx->mode == ZTLOG_MODE_DIRECT ? ctx->comm : nullptr;
    if (ctx->mode == ZTLOG_MODE_DIRECT && !line) return ZT514_E_STATE;
    int rc = SYS_ERROR_TIMEOUT;
    for (uint32_t k = 1; k <= attempts; ++k) {
        ZT514_TRACE("query: attempt #%u/%u", k, attempts);
        if (line) comm_device_flush(line);
        if (k > 1) {
            int p = dev_driver_progress(ctx->request, -int(((k - 1) * 1000 / attempts + 5) / 10));
            if (p != 0) return p;
            if (rc == ZT514_E_DATA && line) {
                sys_sleep(ctx->pause_ms);
                comm_device_flush(line);
            }
        }
        uint8_t packet[256];
        uint32_t n;
        uint16_t serial;
        {
            std::lock_guard<std::mutex> g(c->lock);
            c->data.query_count++;
            if (k > 1) c->data.retry_count++;
            cmd->sequence = c->sequence;
            n = zt512_build_command(packet, sizeof(packet), cmd->type, c->session, c->sequence,
                                    cmd->payload, cmd->length);
            c->sequence++;
            serial = c->data.serial;
            c->last_answer_marker = 0;
        }
        if (n == 0) return ZT514_E_STATE;
        ZT514_TRACE("sn: %u, dane ztdp, rozkaz: %u", unsigned(serial), cmd->type);
        int w;
        if (line) {
            uint32_t count = n;
            w = comm_device_write(line, &count, packet, timeout_ms);
            ctx->server.channel_status = w;
        } else {
            w = ztlog_client_write(&ctx->server, c->link, packet, n, timeout_ms);
        }
        if (w != 0) return w;
        rc = zt514_receive(ctx, c, cmd, timeout_ms);
        if (rc == 0) return 0;
    }
    return rc;
}

int zt514_simple(zt514_ctx_t *ctx, zt514_client_t *c, uint8_t type,
                 std::initializer_list<uint8_t> payload, uint32_t timeout_ms,
                 uint32_t attempts = 0) {
    zt514_command cmd;
    cmd.type = type;
    for (uint8_t b : payload) cmd.payload[cmd.length++] = b;
    return zt514_query(ctx, c, &cmd, timeout_ms, attempts);
}

uint32_t zt514_gsm_ms(const zt514_ctx_t *ctx) {
    return ctx->mode == ZTLOG_MODE_DIRECT ? 3000 : 2000;
}

int zt514_gsm_mode(zt514_ctx_t *ctx, zt514_client_t *c, uint8_t mode, uint8_t flags) {
    if (mode > 2) mode = 0;
    ZT514_TRACE("sn: %u, set_gsm_mode: %u, clear_fifo: %u, clear_alarms: %u, clear_errors: %u, "
                "clear_counters: %u",
                unsigned(c->data.serial), unsigned(mode), unsigned(flags & 1),
                unsigned((flags >> 1) & 1), unsigned((flags >> 2) & 1),
                unsigned((flags >> 3) & 1));
    return zt514_simple(ctx, c, ZT514_TYPE_GSM_MODE, {mode, flags}, zt514_gsm_ms(ctx));
}

// The clear flags of the orders (data lock held).
uint8_t zt514_clear_flags(const zt514_data_t *d, bool with_fifo) {
    return uint8_t((with_fifo && d->clear_fifo ? ZT514_CLEAR_FIFO : 0) |
                   (d->clear_alarms ? ZT514_CLEAR_ALARMS : 0) |
                   (d->clear_errors ? ZT514_CLEAR_ERRORS : 0) |
                   (d->clear_counters ? ZT514_CLEAR_COUNTERS : 0));
}

void zt514_progress(zt514_client_t *c, uint16_t done, uint16_t total, uint8_t busy) {
    std::lock_guard<std::mutex> g(c->lock);
    c->data.progress_total = total;
    c->data.progress_done = std::min(done, total);
    c->data.busy = busy;
    zt514_publish(c);
}

// Direct mode: the modem is switched on and waited for before an SMS order.
int zt514_wake_modem(zt514_ctx_t *ctx, zt514_client_t *c) {
    if (ctx->mode != ZTLOG_MODE_DIRECT) return 0;
    bool ready;
    {
        std::lock_guard<std::mutex> g(c->lock);
        ready = c->data.status.w5[ZT514_W5_MODEM_READY];
    }
    if (ready) return 0;
    int rc = zt514_gsm_mode(ctx, c, 2, 0);
    if (rc != 0) {
        zt514_gsm_mode(ctx, c, 1, 0);
        return rc;
    }
    sys_sleep(1000);
    const int64_t started = zt514_now();
    for (;;) {
        {
            std::lock_guard<std::mutex> g(c->lock);
            if (c->data.status.w5[ZT514_W5_MODEM_READY]) return 0;
        }
        int64_t elapsed = zt514_now() - started;
        if (elapsed >= k_zt514_modem_wake_s) return 0;
        int value = int(std::min<int64_t>(100, elapsed * 100 / k_zt514_modem_wake_s * 9 / 10));
        int p = dev_driver_progress(ctx->request, value);
        if (p != 0) return p;
        sys_sleep(2500);
        rc = zt514_simple(ctx, c, ZT514_TYPE_STATUS, {0, ZT514_DIRECT_STATUS_WORDS},
                          k_zt514_query_ms);
        if (rc != 0) return rc;
    }
}

void zt514_modem_back(zt514_ctx_t *ctx, zt514_client_t *c) {
    if (ctx->mode != ZTLOG_MODE_DIRECT) return;
    zt514_gsm_mode(ctx, c, 1, 0);
    sys_sleep(1000);
}

int zt514_read_config(zt514_ctx_t *ctx, zt514_client_t *c) {
    {
        std::lock_guard<std::mutex> g(c->lock);
        if (c->data.server_valid && c->data.name_valid && c->data.user.valid) return 0;
    }
    return zt514_simple(ctx, c, ZT514_TYPE_PAGE, {1, 0}, k_zt514_query_ms);
}

int zt514_read_sms(zt514_ctx_t *ctx, zt514_client_t *c, bool forced) {
    {
        std::lock_guard<std::mutex> g(c->lock);
        if (!forced && !c->data.status.w5[ZT514_W5_SMS_PRESENT]) return 0;
        c->sms.clear();
        c->sms_complete = 0;
    }
    int rc = zt514_wake_modem(ctx, c);
    for (unsigned slot = 1; rc == 0 && slot <= 254; ++slot) {
        rc = zt514_simple(ctx, c, ZT514_TYPE_SMS, {ZT514_SMS_READ, uint8_t(slot)},
                          k_zt514_query_ms);
        std::lock_guard<std::mutex> g(c->lock);
        if (c->sms_complete) break;
    }
    bool present;
    {
        std::lock_guard<std::mutex> g(c->lock);
        present = c->sms_complete && c->data.status.w5[ZT514_W5_SMS_PRESENT];
    }
    if (rc == 0 && present)
        rc = zt514_simple(ctx, c, ZT514_TYPE_SMS, {ZT514_SMS_DELETE, 0}, k_zt514_query_ms);
    zt514_modem_back(ctx, c);
    return rc;
}

int zt514_write_settings(zt514_ctx_t *ctx, zt514_client_t *c) {
    zt514_settings_t st;
    ztdp_version_t fw;
    {
        std::lock_guard<std::mutex> g(c->lock);
        st = c->data.settings;
        fw = c->data.firmware;
        // Clients see only the placeholder: a write carrying it keeps the logger's value.
        if (zt514_is_placeholder(st.server2, sizeof st.server2))
            std::memcpy(st.server2, c->data.server2, sizeof st.server2);
        if (zt514_is_placeholder(st.code, sizeof st.code))
            std::memcpy(st.code, c->data.user.code, sizeof st.code);
        if (zt514_is_placeholder(st.texts[2], sizeof st.texts[2]))
            std::memcpy(st.texts[2], c->data.user.texts[2], sizeof st.texts[2]);
    }
    zt514_command cmd;
    cmd.type = ZT514_TYPE_WRITE;
    auto write = [&](uint16_t address, const uint8_t *data, uint32_t n) {
        cmd.payload[0] = uint8_t(address);
        cmd.payload[1] = uint8_t(address >> 8);
        cmd.payload[2] = uint8_t(n);
        std::memcpy(cmd.payload + 3, data, n);
        cmd.length = n + 3;
        return zt514_query(ctx, c, &cmd, k_zt514_query_ms, 0);
    };
    int rc = 0;
    bool block0 = false;
    for (uint8_t f : st.block0_changed) block0 = block0 || f;
    if (block0) {
        uint8_t data[ZT514_CONFIG_BLOCK];
        zt514_config_encode(&st, &fw, data);
        if ((rc = write(ZT514_ADDR_CONFIG, data, sizeof data)) != 0) return rc;
    }
    if (st.name_changed) {
        size_t n = strnlen(st.name, sizeof st.name);
        if (n + 1 > ZT514_NAME_SIZE) return ZT514_E_STATE;
        {
            std::lock_guard<std::mutex> g(c->lock);
            c->data.name_valid = 0;
        }
        uint8_t data[ZT514_NAME_SIZE] = {};
        std::memcpy(data, st.name, n);
        if ((rc = write(ZT514_ADDR_NAME, data, uint32_t(n + 1))) != 0) return rc;
    }
    if (st.server_changed) {
        uint8_t data[32];
        if (zt514_server_encode(st.server1, st.server2, data) != 0) return ZT514_E_STATE;
        {
            std::lock_guard<std::mutex> g(c->lock);
            c->data.server_valid = 0;
        }
        if ((rc = write(ZT514_ADDR_SERVER, data, sizeof data)) != 0) return rc;
    }
    if (st.user_changed) {
        uint8_t data[ZT514_USER_DATA_SIZE];
        zt514_user_encode(st.code, st.texts, st.numbers, &fw, data);
        {
            std::lock_guard<std::mutex> g(c->lock);
            c->data.user.valid = 0;
        }
        if ((rc = write(ZT514_ADDR_USER, data, sizeof data)) != 0) return rc;
    }
    std::lock_guard<std::mutex> g(c->lock);
    c->data.write_settings = 0;
    c->data.server_valid = 0;
    zt514_publish(c);
    return 0;
}

// Reads n pages from page s into the image (pairs for newer firmware, then one by one).
int zt514_read_pages(zt514_ctx_t *ctx, zt514_client_t *c, uint16_t s, uint32_t n) {
    if (s >= ZT514_PAGES || n < 1 || n > ZT514_RING_PAGES) return ZT514_E_STATE;
    bool pairs;
    {
        std::lock_guard<std::mutex> g(c->lock);
        if (!c->image.empty() && zt514_now() - c->page_cache_time > k_zt514_page_cache_s) {
            c->image.clear();
            std::memset(c->page_valid, 0, sizeof c->page_valid);
        }
        pairs = !zt514_firmware_pairs_unknown(&c->data.firmware);
    }
    std::vector<uint16_t> ring;
    for (uint16_t p = s < ZT514_RING_FIRST ? ZT514_RING_FIRST : s; ring.size() < n;
         p = zt514_next_page(p))
        ring.push_back(p);
    auto done = [&]() {
        uint32_t d = 0;
        std::lock_guard<std::mutex> g(c->lock);
        for (uint16_t p : ring) d += c->page_valid[p];
        return d;
    };
    zt514_progress(c, 0, uint16_t(n), 1);
    if (pairs) {
        int rc = zt514_read_chunks(s, n, ctx->mode == ZTLOG_MODE_DIRECT, c->page_valid,
                                   [&](uint16_t first, uint16_t count) {
                                       zt514_command cmd;
                                       cmd.type = ZT514_TYPE_PAIRS;
                                       cmd.payload[0] = uint8_t(first);
                                       cmd.payload[1] = uint8_t(first >> 8);
                                       cmd.payload[2] = uint8_t(count);
                                       cmd.payload[3] = uint8_t(count >> 8);
                                       cmd.length = 4;
                                       cmd.expected = count;
                                       int r = zt514_query(ctx, c, &cmd, k_zt514_pairs_ms, 1);
                                       zt514_progress(c, uint16_t(done()), uint16_t(n), 1);
                                       return r;
                                   });
        if (rc != 0) return rc;
    }
    for (uint16_t p : ring) {
        {
            std::lock_guard<std::mutex> g(c->lock);
            if (c->page_valid[p]) continue;
        }
        int rc = zt514_simple(ctx, c, ZT514_TYPE_PAGE, {uint8_t(p), uint8_t(p >> 8)},
                              k_zt514_query_ms);
        if (rc != 0) return rc;
        zt514_progress(c, uint16_t(done()), uint16_t(n), 1);
    }
    return 0;
}

// The memory download of a service (the data lock free).
int zt514_download(zt514_ctx_t *ctx, zt514_client_t *c) {
    zt514_status_t s;
    int32_t from, until, last_time;
    uint16_t last_page;
    uint8_t pages_read;
    {
        std::lock_guard<std::mutex> g(c->lock);
        s = c->data.status;
        if (!s.valid) return ZT514_E_STATE;
        last_time = c->last_sample_time;
        last_page = c->last_page;
        pages_read = c->pages_read;
        from = std::max<int32_t>(last_time + 1, int32_t(ZT514_EPOCH));
        if (s.partial_time != 0) {
            until = s.partial_time - int32_t(s.partial_count) * int32_t(s.period) * 60;
        } else {
            bool moved = c->last_page != s.current_page || c->wrap_seen < uint8_t(s.wrap_counter);
            until = moved ? s.logger_time : from;
        }
        until = std::min(until, s.logger_time);
    }
    const bool in_ring = s.current_page >= ZT514_RING_FIRST && s.current_page < ZT514_PAGES;
    if (from < until) {
        if (s.w4[ZT514_W4_NOTHING] || !in_ring) {
            std::lock_guard<std::mutex> g(c->lock);
            c->last_page = 0;
            c->wrap_seen = 0;
            c->pages_read = 1;
        } else {
            const uint16_t oldest = zt514_oldest_page(&s);
            uint16_t start = oldest;
            const bool last_ok = last_page >= ZT514_RING_FIRST && last_page < ZT514_PAGES;
            if (last_time != 0 && pages_read) {
                start = last_ok ? last_page : ZT514_RING_FIRST;
            } else if (last_time != 0) {
                int rc = zt514_simple(ctx, c, ZT514_TYPE_PAGE, {uint8_t(oldest), uint8_t(oldest >> 8)},
                                      k_zt514_query_ms);
                if (rc != 0) return rc;
                std::lock_guard<std::mutex> g(c->lock);
                const uint8_t *p = c->image.data() + size_t(oldest) * ZT514_PAGE_SIZE;
                if (!c->image.empty() && (p[0] & 0x80)) {
                    uint32_t minutes = p[2] | (p[3] << 8) | (uint32_t(p[4]) << 16);
                    int32_t t = minutes ? zt514_time(uint64_t(minutes) * 60u) : 0;
                    if (t != 0 && t < last_time && last_ok) start = last_page;
                }
            }
            uint32_t count = uint32_t(s.current_page) - start + 1;
            if (s.current_page < start) count = uint32_t(int(s.current_page) - int(start) + 1 + 254);
            int rc = zt514_read_pages(ctx, c, start, count);
            if (rc != 0) return rc;
            std::lock_guard<std::mutex> g(c->lock);
            int32_t previous = c->samples.empty() ? c->last_sample_time : c->samples.back().time;
            uint32_t pages = 0;
            zt514_pages_decode(c->image.data(), c->page_valid, &s, &c->data.firmware, &previous,
                               &c->samples, &pages);
            c->generation = uint16_t(c->generation + pages);
            c->last_page = s.current_page;
            c->wrap_seen = uint8_t(s.wrap_counter);
            c->pages_read = 1;
        }
    }
    std::lock_guard<std::mutex> g(c->lock);
    int32_t previous = c->samples.empty() ? c->last_sample_time : c->samples.back().time;
    size_t before = c->samples.size();
    zt514_partial_decode(&s, &previous, &c->samples);
    if (c->samples.size() != before) c->generation++;
    c->pages_read = 1;
    c->data.clear_fifo = 1;
    if (in_ring) c->last_page = s.current_page;
    c->wrap_seen = uint8_t(s.wrap_counter);
    if (!c->samples.empty()) c->last_sample_time = c->samples.back().time;
    return 0;
}

// Orders dropped when the logger has nothing they would clear (data lock held).
void zt514_tidy_orders(zt514_client_t *c) {
    zt514_data_t &d = c->data;
    const zt514_status_t &s = d.status;
    bool errors = false, alarms = s.w4[ZT514_W4_LATCHED] != 0;
    for (int b : {4, 5, 6, 7, 8, 12, 13}) errors = errors || s.w6[b];
    for (int k = 0; k < ZT514_CHANNELS; ++k) alarms = alarms || s.latched_a[k] || s.latched_b[k];
    if (!errors) d.clear_errors = 0;
    if (!alarms) d.clear_alarms = 0;
    if (!s.counters[0] && !s.counters[1] && !s.counters[2] && !s.counters[3])
        d.clear_counters = 0;
    if (!s.w5[ZT514_W5_SMS_PRESENT]) d.delete_sms = 0;
    if (s.config_counter != c->config_counter_seen) {
        d.server_valid = d.name_valid = d.user.valid = 0;
        d.modem_text_valid = 0;
        c->config_counter_seen = s.config_counter;
    }
}

// The reset of a client whose line now answers with another logger.
void zt514_reset(zt514_client_t *c) {
    zt514_drop_samples(c);
    c->generation++;
    c->sms.clear();
    c->sms_complete = 0;
    std::memset(&c->data, 0, sizeof c->data);
    c->first_serial = 0;
}

int zt514_fail(zt514_client_t *c, uint8_t stage, int rc) {
    std::lock_guard<std::mutex> g(c->lock);
    c->data.error_stage = stage;
    c->data.busy = 0;
    zt514_publish(c);
    return rc;
}

} // namespace

void zt514_hide_secrets(zt514_data_t *d) {
    zt514_hide(d->server2, sizeof d->server2);
    zt514_hide(d->user.code, sizeof d->user.code);
    zt514_hide(d->user.texts[2], sizeof d->user.texts[2]);
    zt514_hide(d->settings.server2, sizeof d->settings.server2);
    zt514_hide(d->settings.code, sizeof d->settings.code);
    zt514_hide(d->settings.texts[2], sizeof d->settings.texts[2]);
}

int zt514_close_contact(zt514_ctx_t *ctx, zt514_client_t *c) {
    uint8_t flags;
    {
        std::lock_guard<std::mutex> g(c->lock);
        if (!c->contact_open) return 0;
        if (!c->link->comm && ctx->mode != ZTLOG_MODE_UDPS && ctx->mode != ZTLOG_MODE_PROXY) {
            c->contact_open = 0;
            return 0;
        }
        flags = zt514_clear_flags(&c->data, true);
    }
    int rc = zt514_gsm_mode(ctx, c, 1, flags);
    std::lock_guard<std::mutex> g(c->lock);
    c->contact_open = 0;
    return rc;
}

int zt514_service(zt514_ctx_t *ctx, zt514_client_t *c) {
    const bool direct = ctx->mode == ZTLOG_MODE_DIRECT;
    {
        std::lock_guard<std::mutex> g(c->lock);
        if (c->first_serial != 0 && c->data.serial != 0 && c->first_serial != c->data.serial)
            zt514_reset(c);
    }
    int rc;
    if (direct) {
        uint8_t clears;
        {
            std::lock_guard<std::mutex> g(c->lock);
            clears = zt514_clear_flags(&c->data, false);
        }
        if (clears && (rc = zt514_gsm_mode(ctx, c, 0, clears)) != 0) return zt514_fail(c, 0, rc);
        rc = zt514_simple(ctx, c, ZT514_TYPE_STATUS, {0, ZT514_DIRECT_STATUS_WORDS},
                          k_zt514_query_ms);
        if (rc != 0) return rc;
        std::lock_guard<std::mutex> g(c->lock);
        if (c->first_serial != 0 && c->data.serial != 0 && c->first_serial != c->data.serial)
            zt514_reset(c);
    } else {
        {
            std::lock_guard<std::mutex> g(c->lock);
            c->contact_open = 0;
        }
        c->service_queries = 0;
        rc = zt514_receive(ctx, c, nullptr, k_zt514_first_packet_ms);
        if (rc != 0) return rc;
        std::lock_guard<std::mutex> g(c->lock);
        c->contact_open = 1;
    }
    {
        std::lock_guard<std::mutex> g(c->lock);
        zt514_data_t &d = c->data;
        d.error_stage = 0;
        d.progress_done = d.progress_total = 0;
        d.busy = 1;
        c->service_queries = 0;
        d.removed = 0;
        d.clear_fifo = 0;
        d.previous_service = d.last_service;
        d.last_service = zt514_now();
        d.parameter_answer = 0;
        d.last_answer = zt514_now();
        if (d.feature_level != 1) {
            d.busy = 0;
            zt514_publish(c);
            return 0;
        }
        zt514_tidy_orders(c);
    }
    if ((rc = zt514_read_config(ctx, c)) != 0) return zt514_fail(c, zt514_stage_config, rc);
    {
        std::lock_guard<std::mutex> g(c->lock);
        zt514_publish(c);
    }
    bool modem_text;
    {
        std::lock_guard<std::mutex> g(c->lock);
        modem_text = c->data.modem_text_valid;
    }
    if (!modem_text &&
        (rc = zt514_simple(ctx, c, ZT514_TYPE_SMS, {ZT514_SMS_MODEM_TEXT, 0}, k_zt514_query_ms)) !=
            0)
        return zt514_fail(c, zt514_stage_modem_text, rc);
    if (!direct && zt514_read_sms(ctx, c, false) != 0) zt514_fail(c, zt514_stage_sms, 0);

    zt514_data_t d;
    {
        std::lock_guard<std::mutex> g(c->lock);
        d = c->data;
    }
    if (d.clear_memory) {
        if (!d.status.valid) return zt514_fail(c, zt514_stage_clear, ZT514_E_STATE);
        if ((rc = zt514_simple(ctx, c, ZT514_TYPE_CLEAR, {2}, k_zt514_clear_ms)) != 0)
            return zt514_fail(c, zt514_stage_clear, rc);
        std::lock_guard<std::mutex> g(c->lock);
        c->data.clear_memory = 0;
    }
    if (d.write_settings && (rc = zt514_write_settings(ctx, c)) != 0)
        return zt514_fail(c, zt514_stage_settings, rc);
    if ((rc = zt514_read_config(ctx, c)) != 0) return zt514_fail(c, zt514_stage_config, rc);
    {
        std::lock_guard<std::mutex> g(c->lock);
        d = c->data;
    }
    if (ctx->clock_sync && d.status.valid) {
        int64_t server_now = int64_t(ctx->clock_server) + (zt514_now() - ctx->clock_tick);
        int64_t diff = server_now - d.status.logger_time;
        if (diff >= 60 || diff <= -60) {
            uint32_t v = uint32_t(server_now - ZT514_EPOCH);
            rc = zt514_simple(ctx, c, ZT514_TYPE_CLOCK,
                              {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)},
                              k_zt514_query_ms);
            if (rc != 0) return zt514_fail(c, zt514_stage_clock, rc);
        }
    }
    if (d.parameter_order) {
        uint16_t v = d.parameter.value;
        rc = zt514_simple(ctx, c, ZT514_TYPE_PARAMETER, {uint8_t(v), uint8_t(v >> 8)},
                          k_zt514_query_ms);
        if (rc != 0) return zt514_fail(c, zt514_stage_parameter, rc);
        std::lock_guard<std::mutex> g(c->lock);
        c->data.parameter_order = 0;
    }
    if (d.delete_sms) {
        if (!d.status.valid) return zt514_fail(c, zt514_stage_delete_sms, ZT514_E_STATE);
        if (d.status.w5[ZT514_W5_SMS_PRESENT] &&
            (rc = zt514_simple(ctx, c, ZT514_TYPE_SMS, {ZT514_SMS_DELETE, 0}, k_zt514_query_ms)) !=
                0)
            return zt514_fail(c, zt514_stage_delete_sms, rc);
        std::lock_guard<std::mutex> g(c->lock);
        c->data.delete_sms = 0;
    }
    if (d.sms_test) {
        if ((rc = zt514_wake_modem(ctx, c)) != 0) return zt514_fail(c, zt514_stage_sms_test, rc);
        uint32_t wait = k_zt514_sms_test_ms;
        {
            std::lock_guard<std::mutex> g(c->lock);
            c->data.sms_test_valid = 0;
            for (int f : {ZT514_W17_SMS1, ZT514_W17_SMS2, ZT514_W17_SMS3, ZT514_W17_SMS4})
                if (c->published.status.w17[f]) wait += k_zt514_sms_number_ms;
        }
        rc = zt514_simple(ctx, c, ZT514_TYPE_SMS, {ZT514_SMS_TEST, 0}, wait, 1);
        zt514_modem_back(ctx, c);
        if (rc != 0) return zt514_fail(c, zt514_stage_sms_test, rc);
        std::lock_guard<std::mutex> g(c->lock);
        c->data.sms_test = 0;
    }
    if (d.operator_order) {
        if ((rc = zt514_wake_modem(ctx, c)) != 0) return zt514_fail(c, zt514_stage_operator, rc);
        zt514_command cmd;
        cmd.type = ZT514_TYPE_OPERATOR;
        size_t n = strnlen(d.operator_code.code, sizeof d.operator_code.code - 1);
        std::memcpy(cmd.payload, d.operator_code.code, n);
        cmd.payload[n] = 0;
        cmd.length = uint32_t(n + 1);
        {
            std::lock_guard<std::mutex> g(c->lock);
            c->data.operator_answer_valid = 0;
        }
        rc = zt514_query(ctx, c, &cmd, k_zt514_operator_ms, 0);
        zt514_modem_back(ctx, c);
        if (rc != 0) return zt514_fail(c, zt514_stage_operator, rc);
        std::lock_guard<std::mutex> g(c->lock);
        c->data.operator_order = 0;
    }
    bool download;
    {
        std::lock_guard<std::mutex> g(c->lock);
        zt514_publish(c);
        download = ctx->download &&
                   (direct ? c->data.previous_service != 0
                           : !c->data.status.w4[ZT514_W4_NO_DOWNLOAD]);
    }
    if (download && (rc = zt514_download(ctx, c)) != 0)
        return zt514_fail(c, zt514_stage_download, rc);
    std::lock_guard<std::mutex> g(c->lock);
    zt514_publish_samples(c);
    c->data.busy = 0;
    c->data.progress_done = c->data.progress_total;
    zt514_publish(c);
    return 0;
}

int zt514_decode_packet(zt514_ctx_t *ctx, zt514_client_t *c, const uint8_t *packet,
                        uint32_t length, uint8_t type, const uint8_t *sent, uint32_t sent_n) {
    const uint8_t *payload = nullptr, *v = nullptr;
    uint32_t n = 0, vn = 0;
    if (!ztdp_check_packet(packet, length, &payload, &n)) return ZT514_E_DATA;
    zt514_data_t &d = c->data;
    if (!c->contact_open) {
        if (ctx->mode == ZTLOG_MODE_DIRECT) {
            uint32_t serial = 0;
            if (!ztdp_find_id(packet, length, 0, ZTDP_ID_TYPE, &v, &vn) || vn != 6 ||
                std::memcmp(v, "ZT-514", 6) != 0)
                return ZT514_IGNORED;
            if (!ztdp_find_id(packet, length, 0, ZTDP_ID_SERIAL, &v, &vn) || vn != 2 ||
                !ztdp_get_uint(v, 2, &serial) || serial == 0)
                return ZT514_IGNORED;
            d.serial = uint16_t(serial);
            if (c->first_serial == 0) {
                c->first_serial = uint16_t(serial);
                ztlog_client_set_serial(&ctx->server, c->link, serial);
            }
        }
        if (!ztdp_find_option(packet, length, ZTDP_OPT_SESSION, &v, &vn) || vn != 4)
            return ZT514_E_DATA;
        std::memcpy(c->session, v, 4);
        const uint8_t *lv = nullptr;
        uint32_t ln = 0, level = 0;
        if (!ztdp_find_id(packet, length, 0, ZTDP_ID_FIRMWARE, &v, &vn) ||
            !ztdp_version_from_item(&d.firmware, v, vn) ||
            !ztdp_find_id(packet, length, 0, ZTDP_ID_FEATURE_LEVEL, &lv, &ln) || ln != 2 ||
            !ztdp_get_uint(lv, 2, &level)) {
            d.version_valid = 0;
            return ZT514_E_DATA;
        }
        d.feature_level = uint16_t(level);
        d.version_valid = 1;
        if (level != 1) return 0;
        if (ctx->mode != ZTLOG_MODE_DIRECT) {
            if (!ztdp_find_id(packet, length, 0, ZTDP_ID_RELAY_TEXT2, &v, &vn) || vn == 0)
                return ZT514_E_DATA;
            uint8_t name[32] = {};
            std::memcpy(name, v, std::min<uint32_t>(vn, 31));
            zt514_name_decode(name, d.name);
            d.name_valid = 1;
        }
    }
    if (type == 0) type = ZT514_TYPE_STATUS;
    switch (type) {
    case ZT514_TYPE_STATUS: {
        zt514_status_t s;
        if (zt514_status_decode(payload, n, &d.firmware, &s) != 0) return ZT514_E_DATA;
        d.status = s;
        ZT514_TRACE("sn: %u, czas GSM: %u, czas GPRS: %u, czas do serwera: %u, cala obsluga: %u",
                    unsigned(d.serial), unsigned(s.times[0]), unsigned(s.times[1]),
                    unsigned(s.times[2]), unsigned(s.times[3]));
        return 0;
    }
    case ZT514_TYPE_CLOCK: {
        if (n != 6 || sent_n != 4 || std::memcmp(payload, sent, 4) != 0) return ZT514_E_DATA;
        uint32_t value = payload[0] | (payload[1] << 8) | (payload[2] << 16) |
                         (uint32_t(payload[3]) << 24);
        d.status.logger_time = zt514_time(value);
        return 0;
    }
    case ZT514_TYPE_CLEAR: {
        if (n != 11 || sent_n < 1 || payload[0] != sent[0]) return ZT514_E_DATA;
        uint16_t w[5];
        for (int i = 0; i < 5; ++i) w[i] = uint16_t(payload[1 + 2 * i] | (payload[2 + 2 * i] << 8));
        zt514_status_flags(w, &d.firmware, &d.status);
        return 0;
    }
    case ZT514_TYPE_GSM_MODE: {
        if (n != 2 || sent_n != 2 || std::memcmp(payload, sent, 2) != 0) return ZT514_E_DATA;
        const uint8_t f = payload[1];
        if (f & ZT514_CLEAR_FIFO) d.clear_fifo = 0;
        if (f & ZT514_CLEAR_ALARMS) {
            d.clear_alarms = 0;
            std::memset(d.status.latched_a, 0, sizeof d.status.latched_a);
            std::memset(d.status.latched_b, 0, sizeof d.status.latched_b);
            d.status.w4[ZT514_W4_LATCHED] = 0;
        }
        if (f & ZT514_CLEAR_ERRORS) {
            d.clear_errors = 0;
            for (int b : {4, 5, 6, 7, 8, 12, 13}) d.status.w6[b] = 0;
        }
        if (f & ZT514_CLEAR_COUNTERS) {
            d.clear_counters = 0;
            std::memset(d.status.counters, 0, sizeof d.status.counters);
        }
        return 0;
    }
    case ZT514_TYPE_WRITE: {
        if (n != sent_n || n > 198 || n < 3 || std::memcmp(payload, sent, n) != 0)
            return ZT514_E_DATA;
        const uint16_t address = uint16_t(payload[0] | (payload[1] << 8));
        const uint32_t len = payload[2];
        if (len > ZT514_USER_DATA_SIZE || len + 3 > n) return ZT514_E_DATA;
        const uint8_t *data = payload + 3;
        if (address == ZT514_ADDR_CONFIG) {
            return zt514_config_decode(data, len, &d.firmware, &d.status);
        } else if (address == ZT514_ADDR_SERVER || address == ZT514_ADDR_NAME) {
            uint8_t field[32] = {};
            std::memcpy(field, data, std::min<uint32_t>(len, 32));
            if (address == ZT514_ADDR_SERVER) {
                zt514_server_decode(field, d.server1, d.server2);
                d.server_valid = 1;
            } else {
                zt514_name_decode(field, d.name);
                d.name_valid = 1;
            }
        } else if (address == ZT514_ADDR_USER) {
            uint8_t field[ZT514_USER_DATA_SIZE] = {};
            std::memcpy(field, data, len);
            zt514_user_decode(field, &d.firmware, &d.user);
        } else {
            return ZT514_E_DATA;
        }
        return 0;
    }
    case ZT514_TYPE_PARAMETER:
        if (n != 2 || sent_n != 2 || std::memcmp(payload, sent, 2) != 0) return ZT514_E_DATA;
        d.parameter_answer = uint16_t(payload[0] | (payload[1] << 8));
        return 0;
    case ZT514_TYPE_PAGE:
    case ZT514_TYPE_PAIRS: {
        const bool pair = type == ZT514_TYPE_PAIRS;
        if (n != (pair ? 516u : 258u)) return ZT514_E_DATA;
        const uint16_t page = uint16_t(payload[0] | (payload[1] << 8));
        if (page >= ZT514_PAGES) return ZT514_E_DATA;
        if (!pair && (sent_n < 2 || page != (sent[0] | (sent[1] << 8)))) return ZT514_E_DATA;
        const uint8_t *bytes = payload + (pair ? 4 : 2);
        if (page == 1 && !pair) {
            zt514_server_decode(bytes, d.server1, d.server2);
            d.server_valid = 1;
            zt514_name_decode(bytes + 32, d.name);
            d.name_valid = 1;
            zt514_user_decode(bytes + 64, &d.firmware, &d.user);
            return 0;
        }
        if (c->image.empty()) {
            c->image.assign(ZT514_IMAGE_SIZE, 0);
            c->page_cache_time = zt514_now();
        }
        std::memcpy(c->image.data() + size_t(page) * ZT514_PAGE_SIZE, bytes, ZT514_PAGE_SIZE);
        c->page_valid[page] = 1;
        if (pair) {
            uint16_t next = zt514_next_page(page);
            std::memcpy(c->image.data() + size_t(next) * ZT514_PAGE_SIZE,
                        bytes + ZT514_PAGE_SIZE, ZT514_PAGE_SIZE);
            c->page_valid[next] = 1;
            if ((payload[2] | (payload[3] << 8)) < 2) c->last_answer_marker = 1;
        }
        return 0;
    }
    case ZT514_TYPE_SMS: {
        if (n < 2 || sent_n < 2 || payload[0] != sent[0] || payload[1] != sent[1])
            return ZT514_E_DATA;
        const char *text = reinterpret_cast<const char *>(payload + 2);
        const uint32_t tn = n - 2;
        switch (payload[0]) {
        case ZT514_SMS_READ: {
            if (tn < 1) return ZT514_E_DATA;
            std::string hex;
            for (uint32_t i = 0; i < n && i < 100; ++i) {
                hex += char('0' + (payload[i] >> 4));
                hex += char('0' + (payload[i] & 15));
            }
            ZT514_TRACE("data: %s", hex.c_str());
            zt514_sms_t sms;
            bool stored = false, no_more = false;
            int rc = zt514_sms_parse(text, strnlen(text, tn), &sms, &stored, &no_more);
            if (rc != 0) return rc;
            if (no_more) c->sms_complete = 1;
            if (stored) {
                c->sms.push_back(sms);
                d.sms_counter++;
            }
            return 0;
        }
        case ZT514_SMS_MODEM_TEXT:
            std::memset(d.modem_text, 0, sizeof d.modem_text);
            std::memcpy(d.modem_text, text, std::min<uint32_t>(tn, ZT514_MODEM_TEXT_SIZE - 1));
            d.modem_text_valid = 1;
            return 0;
        case ZT514_SMS_TEST: {
            uint8_t results[4];
            int rc = zt514_sms_test_decode(text, strnlen(text, tn), results);
            if (rc != 0) return rc;
            d.sms_test_time = d.status.logger_time;
            std::memcpy(d.sms_test_results, results, 4);
            d.sms_test_valid = 1;
            return 0;
        }
        default:
            return 0;
        }
    }
    case ZT514_TYPE_OPERATOR: {
        if (n < 6) return ZT514_E_DATA;
        d.operator_time = d.status.logger_time;
        std::memset(d.operator_sent, 0, sizeof d.operator_sent);
        std::memcpy(d.operator_sent, sent, std::min<uint32_t>(strnlen(
                                                   reinterpret_cast<const char *>(sent), sent_n),
                                               31));
        zt514_operator_answer(reinterpret_cast<const char *>(payload), n, d.operator_answer);
        d.operator_answer_valid = 1;
        return 0;
    }
    default:
        return ZT514_E_DATA;
    }
}

int zt514_single_client(zt514_ctx_t *ctx, zt514_client_t **out) {
    sys_mutex_lock(&ctx->server.clients_lock);
    ztlog_client_t *first =
        ctx->server.clients.empty() ? nullptr : ctx->server.clients.front().get();
    sys_mutex_unlock(&ctx->server.clients_lock);
    if (!first && ztlog_client_get(&ctx->server, 0, &first) != 0) return ZT514_E_STATE;
    *out = zt514_of(first);
    return 0;
}

namespace {

// ---- requests ----

zt514_client_t *zt514_find(zt514_ctx_t *ctx, uint16_t serial) {
    ztlog_client_t *link = ztlog_client_find(&ctx->server, serial);
    return link ? zt514_of(link) : nullptr;
}

// A user text of a request ("%s" the model, "%u" the serial). The change record's text list
// belongs to the database layer, which drivers do not reach: the text goes to the debug trace.
void zt514_event(const char *fmt, uint16_t serial) {
    ZT514_TRACE(fmt, "ZT-514", unsigned(serial));
}

// Sets one order of a logger: f changes its record under the data lock.
template <typename F>
int zt514_order(zt514_ctx_t *ctx, uint16_t serial, const char *event, F f) {
    zt514_client_t *c = zt514_find(ctx, serial);
    if (!c) return SYS_ERROR_INVALID_DATA;
    if (event) zt514_event(event, serial);
    std::lock_guard<std::mutex> g(c->lock);
    f(c);
    zt514_publish(c);
    return 0;
}

int zt514_update(zt514_ctx_t *ctx, const int32_t *clock, zt514_data_set_t *set) {
    int status = ctx->server.channel_status;
    if (status != 0) return status;
    int result = 0;
    if (clock) {
        ctx->clock_server = clock[0];
        ctx->clock_tick = clock[1];
        ctx->clock_sync = clock[2];
    }
    if (ctx->mode == ZTLOG_MODE_DIRECT) {
        zt514_client_t *c = nullptr;
        if (zt514_single_client(ctx, &c) != 0) return ZT514_E_STATE;
        std::lock_guard<std::mutex> service(c->service_lock);
        result = zt514_service(ctx, c);
        (void)result; // the direct service's result shows in the record's error stage
    }
    std::vector<zt514_client_t *> clients;
    sys_mutex_lock(&ctx->server.clients_lock);
    for (auto &l : ctx->server.clients) clients.push_back(zt514_of(l.get()));
    sys_mutex_unlock(&ctx->server.clients_lock);
    for (zt514_client_t *c : clients) {
        std::lock_guard<std::mutex> g(c->lock);
        zt514_data_t &p = c->published;
        if (p.serial == 0) continue;
        auto it = std::find_if(set->loggers.begin(), set->loggers.end(),
                               [&](const zt514_data_t &d) { return d.serial == p.serial; });
        if (it == set->loggers.end()) {
            if (ctx->mode == ZTLOG_MODE_DIRECT && !set->loggers.empty()) {
                set->loggers.clear();
                set->changes++;
                set->visible_changes++;
            }
            zt514_data_t fresh;
            std::memset(&fresh, 0, sizeof fresh);
            fresh.serial = p.serial;
            auto at = std::find_if(set->loggers.begin(), set->loggers.end(),
                                   [&](const zt514_data_t &d) { return d.serial > p.serial; });
            it = set->loggers.insert(at, fresh);
            set->changes++;
            set->visible_changes++;
        } else {
            std::memcpy(p.model_block, it->model_block, ZT514_MODEL_BLOCK);
            std::memcpy(c->data.model_block, it->model_block, ZT514_MODEL_BLOCK);
        }
        if (std::memcmp(it->status.kinds, p.status.kinds, sizeof p.status.kinds) != 0 ||
            it->status.logged_count != p.status.logged_count ||
            std::memcmp(&it->firmware, &p.firmware, sizeof p.firmware) != 0 ||
            it->feature_level != p.feature_level || it->version_valid != p.version_valid)
            set->visible_changes++;
        if (std::memcmp(&*it, &p, sizeof p) != 0) {
            if (it->removed != p.removed) set->visible_changes++;
            *it = p;
            set->changes++;
        }
    }
    return 0;
}

int zt514_samples(zt514_ctx_t *ctx, std::vector<zt514_taken_t> *out) {
    sys_mutex_lock(&ctx->server.clients_lock);
    std::vector<zt514_client_t *> clients;
    for (auto &l : ctx->server.clients) clients.push_back(zt514_of(l.get()));
    sys_mutex_unlock(&ctx->server.clients_lock);
    for (zt514_client_t *c : clients) {
        std::lock_guard<std::mutex> g(c->lock);
        if (c->taken.samples.empty()) continue;
        try {
            out->push_back(c->taken);
        } catch (const std::bad_alloc &) {
            return SYS_ERROR_NOT_ENOUGH_MEMORY;
        }
    }
    return 0;
}

int zt514_samples_done(zt514_ctx_t *ctx, std::vector<zt514_taken_t> *done) {
    for (zt514_taken_t &e : *done) {
        zt514_client_t *c = zt514_find(ctx, e.serial);
        if (c) {
            std::lock_guard<std::mutex> g(c->lock);
            // Samples that came after the list was taken keep everything.
            if (uint16_t(e.generation) == c->generation) {
                zt514_drop_samples(c);
                c->generation++;
                c->taken = zt514_taken_t();
                c->taken.generation = c->generation;
            }
        }
        e.samples.clear();
    }
    return 0;
}

int zt514_restore(zt514_ctx_t *ctx, const std::vector<zt514_data_t> *saved) {
    for (const zt514_data_t &d : *saved) {
        if (d.serial == 0) continue;
        ztlog_client_t *link = nullptr;
        int rc = ztlog_client_get(&ctx->server, d.serial, &link);
        if (rc != 0) return rc;
        zt514_client_t *c = zt514_of(link);
        std::lock_guard<std::mutex> g(c->lock);
        std::memcpy(&c->last_sample_time, d.model_block, 4);
        std::memcpy(&c->last_page, d.model_block + 4, 2);
        c->wrap_seen = d.model_block[6];
        c->data = d;
        c->data.removed = d.model_block[7];
        // The saved record carries placeholders, never the secrets: the logger's configuration
        // is read again at its next contact, and a pending write keeps what the logger has.
        c->data.server_valid = c->data.user.valid = 0;
        c->pages_read = c->last_page != 0;
        c->taken.generation = c->generation;
        zt514_publish(c);
    }
    return 0;
}

int zt514_take_sms(zt514_ctx_t *ctx, uint16_t serial, std::vector<zt514_sms_t> *out) {
    zt514_client_t *c = zt514_find(ctx, serial);
    if (!c) return SYS_ERROR_INVALID_DATA;
    std::lock_guard<std::mutex> g(c->lock);
    try {
        out->insert(out->end(), c->sms.begin(), c->sms.end());
    } catch (const std::bad_alloc &) {
        return SYS_ERROR_NOT_ENOUGH_MEMORY;
    }
    c->data.new_sms = 1;
    return 0;
}

int zt514_init(void *context) {
    zt514_ctx_t *ctx = static_cast<zt514_ctx_t *>(context);
    ctx->download = 1;
    return ztlog_server_init(&ctx->server, &zt514_member, &zt514_hooks, ctx);
}

int zt514_fini(void *context) {
    ztlog_server_fini(&static_cast<zt514_ctx_t *>(context)->server);
    return 0;
}

int zt514_channel_open(comm_device_t *comm, const char *path, void *user) {
    zt514_ctx_t *ctx = static_cast<zt514_ctx_t *>(user);
    char real[ZT514_PATH_MAX + 1];
    int rc = zt514_real_path(ctx, path, real, sizeof real);
    if (rc == 0) rc = comm_device_open(comm, real, 0);
    if (rc == 0) ctx->server.channel_status = 0;
    return rc;
}

int zt514_open(void *context, const dev_driver_open_t *open) {
    zt514_ctx_t *ctx = static_cast<zt514_ctx_t *>(context);
    ctx->comm = open->comm;
    ctx->server.comm = open->comm;
    ctx->server.channel_status = 0;
    ctx->mode = open->path ? ztlog_mode_of_path(open->path) : ZTLOG_MODE_DIRECT;
    ctx->server.mode = ctx->mode;
    const bool server = ctx->mode != ZTLOG_MODE_DIRECT;
    ctx->attempts = server ? 2 : 3;
    ctx->pause_ms = server ? 100 : 500;
    if (open->param) {
        const auto *p = static_cast<const zt514_open_param_t *>(open->param);
        ctx->proxy = *p;
        ctx->proxy.networks = nullptr;
        int rc = ztlog_server_set_limits(&ctx->server, p->max_clients, p->networks);
        if (rc != 0) return rc;
    }
    if (!open->comm || !open->path) return 0;
    const char *path = open->path;
    const bool usb = std::strncmp(path, "usb:", 4) == 0;
    const bool inet = std::strncmp(path, "inet:", 5) == 0;
    if (server || usb || inet) comm_device_set_open_handler(open->comm, zt514_channel_open, ctx);
    if (server) ztlog_server_attach(&ctx->server, open->comm, path);
    if (!server && !usb && !inet) {
        uint32_t line[5] = {115200, 3, 0, 0, 1};
        comm_device_control(open->comm, COMM_CTL_SERIAL_DEFAULTS, sizeof(line), line);
    }
    return 0;
}

int zt514_close(void *context) {
    zt514_ctx_t *ctx = static_cast<zt514_ctx_t *>(context);
    if (ctx->mode == ZTLOG_MODE_DIRECT) {
        zt514_client_t *c = nullptr;
        return zt514_single_client(ctx, &c) != 0 ? ZT514_E_STATE : 0;
    }
    ztlog_server_stop(&ctx->server);
    return 0;
}

// ---- the requests, one handler each ----

int zt514_req_update(zt514_ctx_t *ctx, const zt514_clock_t *clock, zt514_data_set_t &set) {
    const int32_t words[3] = {clock ? clock->server : 0, clock ? clock->tick : 0,
                              clock ? clock->sync : 0};
    return zt514_update(ctx, clock ? words : nullptr, &set);
}

int zt514_req_settings(zt514_ctx_t *ctx, const zt514_settings_t &st) {
    return zt514_order(ctx, uint16_t(st.serial), "Zapis ustawień dla %s nr %u",
                       [&](zt514_client_t *c) {
                           c->data.settings = st;
                           c->data.write_settings = 1;
                       });
}

// An order on one logger that only sets its flag (event text or NULL).
template <uint8_t zt514_data_t::*Flag, const char *const *Event>
int zt514_req_flag(zt514_ctx_t *ctx, const zt514_serial_t &logger) {
    return zt514_order(ctx, logger.serial, *Event, [](zt514_client_t *c) { c->data.*Flag = 1; });
}
constexpr const char *zt514_clear_memory_event = "Kasowanie pamięci rejestracji dla %s nr %u";
constexpr const char *zt514_clear_alarms_event = "Kasowanie alarmów dla %s nr %u";
constexpr const char *zt514_clear_errors_event = "Kasowanie błędów dla %s nr %u";
constexpr const char *zt514_remove_event = "Usuwanie urządzenia %s nr %u";
constexpr const char *zt514_clear_counters_event = "Kasowanie liczników dla %s nr %u";
constexpr const char *zt514_delete_sms_event = "Usuwanie wszystkich SMS dla %s nr %u";
constexpr const char *zt514_no_event = nullptr;

int zt514_req_samples(zt514_ctx_t *ctx, std::vector<zt514_taken_t> &out) {
    return zt514_samples(ctx, &out);
}
int zt514_req_samples_done(zt514_ctx_t *ctx, std::vector<zt514_taken_t> &done) {
    return zt514_samples_done(ctx, &done);
}
int zt514_req_restore(zt514_ctx_t *ctx, const std::vector<zt514_data_t> &saved) {
    return zt514_restore(ctx, &saved);
}

int zt514_req_download(zt514_ctx_t *ctx, const uint8_t &on) {
    ctx->download = on ? 1 : 0;
    return 0;
}

int zt514_req_cancel(zt514_ctx_t *ctx, const zt514_serial_t &logger) {
    return zt514_order(ctx, logger.serial, "Anulowanie oczekujących rozkazów dla %s nr %u",
                       [](zt514_client_t *c) {
                           zt514_data_t &d = c->data;
                           d.write_settings = d.clear_memory = d.clear_alarms = 0;
                           d.clear_errors = d.clear_counters = d.sms_test = 0;
                           d.delete_sms = d.operator_order = 0;
                       });
}

int zt514_req_parameter(zt514_ctx_t *ctx, const zt514_parameter_t &v) {
    return zt514_order(ctx, v.serial, nullptr, [&](zt514_client_t *c) {
        c->data.parameter = v;
        c->data.parameter_order = 1;
    });
}

int zt514_req_take_sms(zt514_ctx_t *ctx, const zt514_serial_t &logger,
                       std::vector<zt514_sms_t> &out) {
    return zt514_take_sms(ctx, logger.serial, &out);
}

int zt514_req_sms_taken(zt514_ctx_t *ctx, const zt514_serial_t &logger) {
    return zt514_order(ctx, logger.serial, "Kasowanie nowych SMS dla %s nr %u",
                       [](zt514_client_t *c) { c->data.new_sms = 0; });
}

int zt514_req_read_sms(zt514_ctx_t *ctx, const zt514_serial_t &logger) {
    zt514_client_t *c = zt514_find(ctx, logger.serial);
    if (!c || ctx->mode != ZTLOG_MODE_DIRECT) return SYS_ERROR_INVALID_DATA;
    std::lock_guard<std::mutex> service(c->service_lock);
    int rc = zt514_read_sms(ctx, c, true);
    std::lock_guard<std::mutex> g(c->lock);
    c->data.new_sms = 0;
    zt514_publish(c);
    return rc;
}

int zt514_req_operator(zt514_ctx_t *ctx, const zt514_operator_t &op) {
    // The code goes to the modem as text: only the characters of such codes, and it must fit
    // the logger's field with its zero.
    if (!zt514_operator_code_valid(op.code, sizeof op.code)) return SYS_ERROR_INVALID_PARAMETER;
    return zt514_order(ctx, op.serial, "Wysyłanie kodu operatora dla %s nr %u",
                       [&](zt514_client_t *c) {
                           c->data.operator_code = op;
                           c->data.operator_order = 1;
                       });
}

using zt514_rows = dev_requests<zt514_ctx_t>;
constexpr dev_request_row_t zt514_request_rows[] = {
    zt514_rows::row<zt514_update_request, zt514_req_update>(),
    zt514_rows::row<zt514_settings_request, zt514_req_settings>(),
    zt514_rows::row<zt514_clear_memory_request,
                    zt514_req_flag<&zt514_data_t::clear_memory, &zt514_clear_memory_event>>(),
    zt514_rows::row<zt514_samples_request, zt514_req_samples>(),
    zt514_rows::row<zt514_samples_done_request, zt514_req_samples_done>(),
    zt514_rows::row<zt514_restore_request, zt514_req_restore>(),
    zt514_rows::row<zt514_clear_alarms_request,
                    zt514_req_flag<&zt514_data_t::clear_alarms, &zt514_clear_alarms_event>>(),
    zt514_rows::row<zt514_clear_errors_request,
                    zt514_req_flag<&zt514_data_t::clear_errors, &zt514_clear_errors_event>>(),
    zt514_rows::row<zt514_remove_request,
                    zt514_req_flag<&zt514_data_t::removed, &zt514_remove_event>>(),
    zt514_rows::row<zt514_download_request, zt514_req_download>(),
    zt514_rows::row<zt514_cancel_request, zt514_req_cancel>(),
    zt514_rows::row<zt514_parameter_request, zt514_req_parameter>(),
    zt514_rows::row<zt514_clear_counters_request,
                    zt514_req_flag<&zt514_data_t::clear_counters, &zt514_clear_counters_event>>(),
    zt514_rows::row<zt514_take_sms_request, zt514_req_take_sms>(),
    zt514_rows::row<zt514_sms_taken_request, zt514_req_sms_taken>(),
    zt514_rows::row<zt514_read_sms_request, zt514_req_read_sms>(),
    zt514_rows::row<zt514_sms_test_request,
                    zt514_req_flag<&zt514_data_t::sms_test, &zt514_no_event>>(),
    zt514_rows::row<zt514_operator_request, zt514_req_operator>(),
    zt514_rows::row<zt514_delete_sms_request,
                    zt514_req_flag<&zt514_data_t::delete_sms, &zt514_delete_sms_event>>(),
};
constexpr dev_request_table_t zt514_requests = dev_request_table("zt514", zt514_request_rows);

int zt514_call(void *context, dev_driver_request_t *r) {
    zt514_ctx_t *ctx = static_cast<zt514_ctx_t *>(context);
    if (r == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    ctx->request = r;
    int rc = dev_request_call(&zt514_requests, ctx, r);
    ctx->request = nullptr;
    return rc;
}

bool zt514_usb_match(const void *device) {
    const auto *d = static_cast<const sys_usb_device_t *>(device);
    if (!d) return false;
    return (d->manufacturer[0] == '\0' || std::strcmp(d->manufacturer, "TOVRAN") == 0) &&
           (d->product[0] == '\0' || std::strcmp(d->product, "TOVRAN ZT-514") == 0) &&
           std::strncmp(d->serial_number, "ZT-514-", 7) == 0;
}

} // namespace

int zt514_real_path(const zt514_ctx_t *ctx, const char *path, char *out, size_t size) {
    return ztlog_real_path(ctx->mode, path, "TOVRAN ZT-514", "ZT-514-", ctx->proxy.proxy_numbers,
                           ctx->proxy.proxy_texts, out, size);
}

const ztlog_member_t zt514_member = {
    .model = "ZT-514",
    .serial_width = 2,
    .datagram_max = 900,
    .queue_item = 900,
    .thread_name = "zt514_comm_udp_client_thread",
    .greeting = "ZT514#",
    .trace_name = nullptr,
    .trace_number = nullptr,
};

const dev_driver_t dev_zt514_driver = {
    .name = "",
    VQX_CONTEXT(zt514_ctx_t),
    .init = zt514_init,
    .fini = zt514_fini,
    .open = zt514_open,
    .close = zt514_close,
    .call = zt514_call,
    .usb_match = zt514_usb_match,
};
