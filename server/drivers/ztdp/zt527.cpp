// The ZT527 Wi-Fi logger: its model row of the ZT512 driver (answers, service, memory reading,
// its own requests and the 636-byte data record).
#include "ztdp/zt527.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/time.h"

namespace {

sys_debug_category_t g_zt527_debug;
[[maybe_unused]] const int g_zt527_category = sys_debug_trace_register(&g_zt527_debug, "zt527");

#define ZT527_TRACE(...) SYS_LOG_TRACE(g_zt527_debug.number, "zt527", __VA_ARGS__)

constexpr uint32_t k_zt527_query_ms = 1500;
constexpr uint32_t k_zt527_clear_ms = 4000;
constexpr uint32_t k_zt527_version_ms = 5000;
// A memory image older than this is emptied before a reading, s.
constexpr uint64_t k_zt527_image_age_s = 900;

// Result codes of the last service: the step that failed.
enum zt527_step : uint8_t {
    zt527_step_identity = 1,
    zt527_step_memory = 2,
    zt527_step_records = 3,
    zt527_step_clear = 4,
    zt527_step_settings = 5,
    zt527_step_clock = 6,
    zt527_step_value = 7,
};

// The ZT527's own part of a client.
struct zt527_state_t {
    uint8_t status[ZT527_STATUS_SIZE] = {};
    uint8_t settings[ZT527_SETTINGS_SIZE] = {}; // pending settings
    uint8_t model_block[88] = {};
    uint8_t read_after_failure = 0;
    uint16_t progress_step = 0, progress_count = 0;
    uint8_t progress_active = 0;
    uint8_t result = 0;
    std::vector<uint8_t> image; // 256 pages, made at the first page answer
    uint64_t image_moment = 0;  // monotonic seconds it was made or emptied
    uint8_t page_flags[ZT527_PAGES] = {};
    std::vector<zt527_record_t> records;
    uint16_t record_count = 0;
    uint32_t last_record_time = 0;
    uint16_t last_page = 0;
    uint8_t last_cycle = 0;
    uint8_t position_valid = 0;
    zt527_taken_t taken;       // under the snapshot lock
    zt527_data_t snapshot{};   // under the snapshot lock
};

zt527_state_t *zt527_of(zt512_client_t *c) {
    return static_cast<zt527_state_t *>(c->model_state.get());
}

void zt527_put16(uint8_t *p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void zt527_put32(uint8_t *p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
uint32_t zt527_get32(const uint8_t *p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) |
           (uint32_t(p[3]) << 24);
}

// ---- hooks of the model row ----

int zt527_create(zt512_client_t *c) {
    auto *s = new (std::nothrow) zt527_state_t();
    if (!s) return SYS_ERROR_NOT_ENOUGH_MEMORY;
    c->model_state = std::shared_ptr<void>(s, [](void *p) {
        delete static_cast<zt527_state_t *>(p);
    });
    return 0;
}

// The data record, field by field; the relay password replaced by the placeholder.
void zt527_snapshot(zt512_client_t *c) {
    zt527_state_t *s = zt527_of(c);
    const zt512_data_t &d = c->data;
    zt527_data_t &r = s->snapshot;
    r.fill(0);
    uint8_t *p = r.data();
    zt527_put16(p + ZT527_D_SERIAL, d.serial);
    const ztdp_version_t &v = d.firmware;
    const uint8_t fw[8] = {v.major, v.minor, v.patch, v.build, uint8_t(v.year >> 8),
                           uint8_t(v.year), v.month, v.day};
    std::memcpy(p + ZT527_D_FIRMWARE, fw, 8);
    zt527_put16(p + ZT527_D_LEVEL, d.feature_level);
    p[12] = d.feature_known;
    zt527_put16(p + 16, d.firmware_number);
    zt527_put32(p + 20, d.version_clock);
    std::memcpy(p + ZT527_D_STATUS, s->status, ZT527_STATUS_SIZE);
    std::memcpy(p + ZT527_D_SETTINGS, s->settings, ZT527_SETTINGS_SIZE);
    if (p[ZT527_D_SETTINGS + ZT527_S_ADDRESS2] != 0) {
        std::memset(p + ZT527_D_SETTINGS + ZT527_S_ADDRESS2, 0, ZT512_ADDRESS2_SIZE);
        std::memcpy(p + ZT527_D_SETTINGS + ZT527_S_ADDRESS2, ZT512_PASSWORD_PLACEHOLDER,
                    sizeof(ZT512_PASSWORD_PLACEHOLDER) - 1);
    }
    p[ZT527_D_SETTINGS_PENDING] = d.settings_pending;
    zt527_put32(p + 420, d.clock_word);
    zt527_put32(p + 424, uint32_t(d.clock_offset));
    p[428] = d.clock_pending;
    zt527_put16(p + 430, d.wakeup_serial);
    zt527_put16(p + 432, d.wakeup_value);
    p[434] = d.wakeup_pending;
    p[435] = d.read_version;
    p[436] = d.clear_memory;
    p[437] = d.clear_alarms;
    p[438] = d.clear_errors;
    p[439] = d.clear_counters;
    p[440] = d.data_taken;
    p[441] = s->read_after_failure;
    zt527_put32(p + 444, d.query_count);
    zt527_put32(p + 448, d.repeat_count);
    p[ZT527_D_REMOVED] = d.removed;
    std::memcpy(p + ZT527_D_MODEL_BLOCK, s->model_block, sizeof(s->model_block));
    p[544] = d.name_known;
    std::memcpy(p + ZT527_D_NAME, d.name, ZT512_NAME_SIZE);
    p[577] = d.address_known;
    p[578] = d.address_h2;
    std::memcpy(p + 579, d.address1, ZT512_ADDRESS1_SIZE);
    if (d.address2[0] != '\0')
        std::memcpy(p + ZT527_D_ADDRESS2, ZT512_PASSWORD_PLACEHOLDER,
                    sizeof(ZT512_PASSWORD_PLACEHOLDER) - 1);
    zt527_put32(p + 612, d.service_start);
    zt527_put32(p + 616, d.previous_service_start);
    zt527_put16(p + 620, d.wakeup_answer);
    zt527_put16(p + ZT527_D_PROGRESS, s->progress_step);
    zt527_put16(p + ZT527_D_PROGRESS + 2, s->progress_count);
    p[626] = s->progress_active;
    p[ZT527_D_RESULT] = s->result;
    zt527_put32(p + 632, d.service_end);
}

void zt527_image_make(zt527_state_t *s) {
    if (!s->image.empty()) return;
    s->image.assign(ZT527_IMAGE_SIZE, 0);
    std::memset(s->page_flags, 0, sizeof(s->page_flags));
    s->image_moment = sys_tick_sec();
}

int zt527_decode(zt512_ctx_t *, zt512_client_t *c, uint8_t type, const uint8_t *payload,
                 uint32_t n, const uint8_t *sent, uint32_t sent_n) {
    zt527_state_t *s = zt527_of(c);
    zt512_data_t &d = c->data;
    switch (type) {
    case ZT512_TYPE_REGISTERS:
        if (zt527_registers_decode(payload, n, s->status) != 0) return SYS_ERROR_INVALID_DATA;
        ZT527_TRACE("sn: %u, czasy do routera: %u, pierwsza ramka: %u, cala obsluga: %u",
                    unsigned(d.serial), zt527_status_u16(s->status, 144) * 10u,
                    zt527_status_u16(s->status, 146) * 10u,
                    zt527_status_u16(s->status, 148) * 10u);
        return 0;
    case ZT512_TYPE_CLOCK:
        if (n != 4 || sent_n != 4 || std::memcmp(payload, sent, 4) != 0)
            return SYS_ERROR_INVALID_DATA;
        zt527_put32(s->status + ZT527_ST_CLOCK, ZT527_EPOCH + zt527_get32(payload));
        return 0;
    case ZT512_TYPE_CLEAR: {
        if (n != 3 || sent_n < 1 || payload[0] != sent[0]) return SYS_ERROR_INVALID_DATA;
        uint16_t r1 = uint16_t(payload[1] | (payload[2] << 8));
        for (unsigned b = 0; b < 15; ++b) s->status[ZT527_ST_R1 + b] = (r1 >> b) & 1;
        return 0;
    }
    case ZT512_TYPE_MODE: {
        if (n != 2 || sent_n != 2 || std::memcmp(payload, sent, 2) != 0)
            return SYS_ERROR_INVALID_DATA;
        uint8_t f = payload[1];
        if (f & ZT512_CLEAR_FIFO) d.data_taken = 0;
        if (f & ZT512_CLEAR_ALARMS) {
            d.clear_alarms = 0;
            s->status[28] = 0;
            std::memset(s->status + 65, 0, 16);
        }
        if (f & ZT512_CLEAR_ERRORS) {
            d.clear_errors = 0;
            std::memset(s->status + 29 + 5, 0, 5);
        }
        if (f & ZT512_CLEAR_COUNTERS) {
            d.clear_counters = 0;
            s->status[150] = s->status[151] = 0;
        }
        return 0;
    }
    case ZT512_TYPE_SETTINGS:
        if (n != sent_n || n < 2 || std::memcmp(payload, sent, n) != 0)
            return SYS_ERROR_INVALID_DATA;
        if (payload[0] == ZT512_SETTINGS_CONFIG && n == 2 + ZT527_CONFIG_WORDS) {
            zt527_config_decode(payload + 2, s->status);
        } else if (payload[0] == ZT512_SETTINGS_ADDRESS && n == 34) {
            if (zt512_address_decode(payload + 2, d.address1, d.address2) != 0)
                return SYS_ERROR_INVALID_DATA;
            d.address_known = 1;
        } else if (payload[0] == ZT512_SETTINGS_NAME) {
            uint8_t name[32] = {};
            std::memcpy(name, payload + 2, std::min<uint32_t>(n - 2, 32));
            zt512_name_decode(name, d.name);
            d.name_known = 1;
        } else {
            return ZT512_E_NO_CLIENT;
        }
        return 0;
    case ZT512_TYPE_WAKEUP:
        if (n != 2) return SYS_ERROR_INVALID_DATA;
        d.wakeup_answer = uint16_t(payload[0] | (payload[1] << 8));
        return 0;
    case ZT512_TYPE_PAGE:
    case ZT512_TYPE_PAGES: {
        uint32_t header = type == ZT512_TYPE_PAGE ? 2 : 4;
        if (n != header + ZT527_PAGE_SIZE) return SYS_ERROR_INVALID_DATA;
        uint16_t page = uint16_t(payload[0] | (payload[1] << 8));
        if (page >= ZT527_PAGES) return SYS_ERROR_INVALID_DATA;
        if (type == ZT512_TYPE_PAGE && (sent_n < 2 || page != (sent[0] | (sent[1] << 8))))
            return SYS_ERROR_INVALID_DATA;
        zt527_image_make(s);
        const uint8_t *bytes = payload + header;
        std::memcpy(s->image.data() + uint32_t(page) * ZT527_PAGE_SIZE, bytes, ZT527_PAGE_SIZE);
        s->page_flags[page] = 1;
        if (type == ZT512_TYPE_PAGES && payload[3] == 0 && payload[2] < 2) c->last_page_flag = 1;
        if (page == 0) {
            if (zt512_address_decode(bytes + 64, d.address1, d.address2) == 0)
                d.address_known = 1;
            zt512_name_decode(bytes + 128, d.name);
            d.name_known = 1;
        }
        return 0;
    }
    case ZT512_TYPE_VERSION:
        if (zt512_version_decode(payload, n, &d.firmware_number) != 0)
            return SYS_ERROR_INVALID_DATA;
        d.version_clock = zt527_status_u32(s->status, ZT527_ST_CLOCK);
        return 0;
    default:
        return SYS_ERROR_INVALID_DATA;
    }
}

// ---- the service ----

int zt527_read_page(zt512_ctx_t *ctx, zt512_client_t *c, uint16_t page) {
    const uint8_t p[2] = {uint8_t(page), uint8_t(page >> 8)};
    return zt512_command(ctx, c, ZT512_TYPE_PAGE, p, 2, k_zt527_query_ms, 0, 1);
}

int zt527_read_range(zt512_ctx_t *ctx, zt512_client_t *c, uint16_t first, uint32_t count) {
    zt527_state_t *s = zt527_of(c);
    // A reading cut off earlier resumes with the pages it has, for a while.
    if (!s->image.empty() && sys_tick_sec() - s->image_moment > k_zt527_image_age_s) {
        std::fill(s->image.begin(), s->image.end(), 0);
        std::memset(s->page_flags, 0, sizeof(s->page_flags));
        s->image_moment = sys_tick_sec();
    }
    s->progress_count = uint16_t(count);
    auto many = [&](uint16_t f, uint16_t n) {
        const uint8_t p[4] = {uint8_t(f), uint8_t(f >> 8), uint8_t(n), uint8_t(n >> 8)};
        return zt512_command(ctx, c, ZT512_TYPE_PAGES, p, 4, k_zt527_query_ms, 1, n);
    };
    auto one = [&](uint16_t page) {
        if (s->progress_step < s->progress_count) s->progress_step++;
        return zt527_read_page(ctx, c, page);
    };
    int rc = zt527_read_pages(first, count, s->page_flags, many, one);
    s->progress_step = s->progress_count = 0;
    if (rc != 0) s->progress_active = 0;
    return rc;
}

int zt527_memory_reading(zt512_ctx_t *ctx, zt512_client_t *c) {
    zt527_state_t *s = zt527_of(c);
    const uint8_t *st = s->status;
    if (!ctx->auto_memory) return 0;
    if (!st[ZT527_ST_VALID]) return ZT512_E_NO_CLIENT;
    const uint32_t clock = zt527_status_u32(st, ZT527_ST_CLOCK);
    const uint32_t newest = zt527_status_u32(st, ZT527_ST_NEWEST);
    const uint16_t pointer = zt527_status_u16(st, ZT527_ST_POINTER);
    const uint8_t cycle = uint8_t(zt527_status_u16(st, ZT527_ST_CYCLE));
    const bool in_ring = pointer >= ZT527_RING_FIRST && pointer < ZT527_PAGES;
    uint32_t from = std::max(s->last_record_time + 1, ZT527_EPOCH);
    uint32_t to = clock;
    if (newest) {
        uint32_t back = uint32_t(st[ZT527_ST_RECENT_COUNT]) * st[ZT527_ST_LOG_INTERVAL] * 60u;
        to = std::min(to, newest > back ? newest - back : 0);
    } else if (!(s->last_page < pointer || s->last_cycle < cycle)) {
        to = from;
    }
    uint32_t previous = s->last_record_time;
    if (s->read_after_failure) {
        c->memory_reading = 1;
        int rc = zt527_read_range(ctx, c, ZT527_RING_FIRST, ZT527_RING_PAGES);
        c->memory_reading = 0;
        if (rc != 0) return rc;
        uint32_t pages = 0, all = 0;
        zt527_pages_decode(s->image.data(), st, true, &all, &s->records, &pages);
        s->record_count = uint16_t(s->record_count + pages);
        s->read_after_failure = 0;
    } else if (from < to) {
        if (st[ZT527_ST_R1 + 2] || !in_ring) {
            s->last_page = 0, s->last_cycle = 0, s->position_valid = 1;
        } else {
            c->memory_reading = 1;
            uint16_t oldest = zt527_oldest_page(st);
            uint16_t first = oldest;
            if (s->last_record_time) {
                uint16_t last = s->last_page >= ZT527_RING_FIRST && s->last_page < ZT527_PAGES
                                    ? s->last_page
                                    : uint16_t(ZT527_RING_FIRST);
                if (s->position_valid) {
                    first = last;
                } else if (zt527_read_page(ctx, c, oldest) == 0 && !s->image.empty()) {
                    const uint8_t *pg = s->image.data() + uint32_t(oldest) * ZT527_PAGE_SIZE;
                    uint32_t t = ZT527_EPOCH +
                                 60u * (pg[2] | (pg[3] << 8) | (uint32_t(pg[4]) << 16));
                    if ((pg[0] & 0x80) && t > 0 && t < s->last_record_time) first = last;
                }
            }
            uint32_t count = pointer >= first ? uint32_t(pointer - first + 1)
                                              : uint32_t(pointer - first + 255);
            int rc = zt527_read_range(ctx, c, first, count);
            c->memory_reading = 0;
            if (rc != 0) return rc;
            uint32_t pages = 0;
            zt527_pages_decode(s->image.data(), st, false, &previous, &s->records, &pages);
            s->record_count = uint16_t(s->record_count + pages);
        }
    }
    previous = s->records.empty() ? s->last_record_time : s->records.back().time;
    size_t before = s->records.size();
    zt527_recent_decode(st, &previous, &s->records);
    s->record_count = uint16_t(s->record_count + (s->records.size() - before));
    if (in_ring) s->last_page = pointer, s->last_cycle = cycle, s->position_valid = 1;
    c->data.data_taken = 1;
    if (!s->records.empty()) s->last_record_time = s->records.back().time;
    return 0;
}

void zt527_records_snapshot(zt512_client_t *c, uint16_t *seen) {
    zt527_state_t *s = zt527_of(c);
    if (s->record_count == *seen) return;
    *seen = s->record_count;
    std::lock_guard<std::mutex> g(c->snapshot_lock);
    s->taken.serial = c->data.serial;
    s->taken.records = s->records;
    s->taken.record_count = s->record_count;
    s->taken.last_record_time = s->last_record_time;
    s->taken.last_page = s->last_page;
    s->taken.page_cycle = s->last_cycle;
}

int zt527_identity(zt512_ctx_t *ctx, zt512_client_t *c) {
    if (c->data.address_known && c->data.name_known) return 0;
    int rc = zt527_read_page(ctx, c, 0);
    if (rc == 0) c->data.address_h2 = zt527_of(c)->status[253];
    return rc;
}

int zt527_send_settings(zt512_ctx_t *ctx, zt512_client_t *c) {
    zt527_state_t *s = zt527_of(c);
    uint8_t *st = s->settings;
    if (st[ZT527_S_WRITE_CONFIG] || st[ZT527_S_WRITE_ADDRESS]) {
        uint8_t p[2 + ZT527_CONFIG_WORDS] = {ZT512_SETTINGS_CONFIG, ZT527_CONFIG_WORDS};
        zt527_config_encode(st, p + 2);
        int rc = zt512_command(ctx, c, ZT512_TYPE_SETTINGS, p, sizeof p, k_zt527_query_ms, 0, 1);
        if (rc != 0) return rc;
    }
    if (st[ZT527_S_WRITE_NAME]) {
        c->data.name_known = 0;
        size_t n = strnlen(reinterpret_cast<const char *>(st + 67), 32);
        if (n > 31) return ZT512_E_NO_CLIENT;
        uint8_t p[2 + 32] = {ZT512_SETTINGS_NAME, uint8_t(n + 1)};
        std::memcpy(p + 2, st + 67, n);
        int rc = zt512_command(ctx, c, ZT512_TYPE_SETTINGS, p, uint32_t(n + 3), k_zt527_query_ms,
                               0, 1);
        if (rc != 0) return rc;
    }
    if (st[ZT527_S_WRITE_ADDRESS]) {
        char a1[ZT512_ADDRESS1_SIZE] = {}, a2[ZT512_ADDRESS2_SIZE] = {};
        std::memcpy(a1, st + ZT527_S_ADDRESS1, ZT512_ADDRESS1_SIZE - 1);
        std::memcpy(a2, st + ZT527_S_ADDRESS2, ZT512_ADDRESS2_SIZE - 1);
        // Clients see only the placeholder: a write that carries it keeps the password.
        if (std::strcmp(a2, ZT512_PASSWORD_PLACEHOLDER) == 0)
            std::memcpy(a2, c->data.address2, ZT512_ADDRESS2_SIZE);
        uint8_t p[2 + 32] = {ZT512_SETTINGS_ADDRESS, 32};
        if (zt512_address_encode(a1, a2, p + 2) != 0) return SYS_ERROR_INVALID_PARAMETER;
        int rc = zt512_command(ctx, c, ZT512_TYPE_SETTINGS, p, sizeof p, k_zt527_query_ms, 0, 1);
        if (rc != 0) return rc;
    }
    c->data.settings_pending = 0;
    c->data.address_known = 0;
    return 0;
}

int zt527_service(zt512_ctx_t *ctx, zt512_client_t *c) {
    zt527_state_t *s = zt527_of(c);
    zt512_data_t &d = c->data;
    bool done = false;
    int rc = zt512_service_start(ctx, c, &done);
    auto fail = [&](uint8_t step, int code) {
        s->progress_step = s->progress_count = 0;
        s->progress_active = 0;
        s->result = step;
        zt512_renew_snapshot(c);
        return code;
    };
    if (rc != 0) return fail(s->result, rc);
    s->result = 0;
    s->progress_step = s->progress_count = 0;
    s->progress_active = 1;
    if (done) return fail(0, 0);
    const uint8_t *st = s->status;
    bool errors = false, alarms = st[28] != 0;
    for (int i = 5; i <= 9; ++i) errors = errors || st[29 + i];
    for (int i = 65; i < 81; ++i) alarms = alarms || st[i];
    if (!errors) d.clear_errors = 0;
    if (!alarms) d.clear_alarms = 0;
    if (st[150] == 0 && st[151] == 0) d.clear_counters = 0;
    if ((rc = zt527_identity(ctx, c)) != 0) return fail(zt527_step_identity, rc);
    zt512_renew_snapshot(c);
    if (d.settings_pending) {
        if ((rc = zt527_send_settings(ctx, c)) != 0) return fail(zt527_step_settings, rc);
        zt512_renew_snapshot(c);
    }
    if ((rc = zt527_identity(ctx, c)) != 0) return fail(zt527_step_identity, rc);
    if (d.clock_pending) {
        uint32_t now = uint32_t(int64_t(sys_tick_sec()) + d.clock_offset) - ZT527_EPOCH;
        const uint8_t p[4] = {uint8_t(now), uint8_t(now >> 8), uint8_t(now >> 16),
                              uint8_t(now >> 24)};
        if ((rc = zt512_command(ctx, c, ZT512_TYPE_CLOCK, p, 4, k_zt527_query_ms, 0, 1)) != 0)
            return fail(zt527_step_clock, rc);
        d.clock_pending = 0;
    }
    uint16_t seen = s->taken.record_count;
    zt527_records_snapshot(c, &seen);
    bool read_memory = ctx->auto_memory && (ctx->mode == ZTLOG_MODE_DIRECT
                                                ? d.previous_service_start != 0
                                                : st[ZT527_ST_R1] == 0);
    if (read_memory && (rc = zt527_memory_reading(ctx, c)) != 0)
        return fail(zt527_step_memory, rc);
    if (d.clear_memory) {
        if (!st[ZT527_ST_VALID]) return fail(zt527_step_clear, ZT512_E_NO_CLIENT);
        const uint8_t p[1] = {2};
        if ((rc = zt512_command(ctx, c, ZT512_TYPE_CLEAR, p, 1, k_zt527_clear_ms, 0, 1)) != 0)
            return fail(zt527_step_clear, rc);
        d.clear_memory = 0;
    }
    zt527_records_snapshot(c, &seen);
    if (d.wakeup_pending) {
        const uint8_t p[2] = {uint8_t(d.wakeup_value), uint8_t(d.wakeup_value >> 8)};
        if ((rc = zt512_command(ctx, c, ZT512_TYPE_WAKEUP, p, 2, k_zt527_query_ms, 0, 1)) != 0)
            return fail(zt527_step_value, rc);
        d.wakeup_pending = 0;
    }
    zt512_renew_snapshot(c);
    if (d.read_version) {
        const uint8_t p[1] = {1};
        if (zt512_command(ctx, c, ZT512_TYPE_VERSION, p, 1, k_zt527_version_ms, 0, 1) == 0)
            d.read_version = 0;
    }
    d.service_end = uint32_t(sys_tick_sec());
    s->progress_step = s->progress_count = 0;
    s->progress_active = 0;
    zt512_renew_snapshot(c);
    return 0;
}

// ---- requests of its own ----

std::vector<zt512_client_t *> zt527_clients(zt512_ctx_t *ctx) {
    std::vector<zt512_client_t *> out;
    sys_mutex_lock(&ctx->server.clients_lock);
    for (auto &l : ctx->server.clients) out.push_back(static_cast<zt512_client_t *>(l->data));
    sys_mutex_unlock(&ctx->server.clients_lock);
    return out;
}

uint16_t zt527_serial_of(const zt527_data_t &r) {
    return uint16_t(r[0] | (r[1] << 8));
}

int zt527_poll(zt512_ctx_t *ctx, zt527_data_set_t *set) {
    int status = ctx->server.channel_status;
    if (status != 0) return status;
    int result = 0;
    if (ctx->mode == ZTLOG_MODE_DIRECT) {
        zt512_client_t *c = nullptr;
        if (zt512_single_client(ctx, &c) != 0) return ZT512_E_NO_CLIENT;
        sys_mutex_lock(&c->lock);
        result = zt527_service(ctx, c);
        sys_mutex_unlock(&c->lock);
    }
    for (zt512_client_t *c : zt527_clients(ctx)) {
        std::lock_guard<std::mutex> g(c->snapshot_lock);
        zt527_data_t &snap = zt527_of(c)->snapshot;
        uint16_t serial = zt527_serial_of(snap);
        if (serial == 0) continue;
        auto it = std::find_if(set->loggers.begin(), set->loggers.end(),
                               [&](const zt527_data_t &r) { return zt527_serial_of(r) == serial; });
        if (it == set->loggers.end()) {
            if (ctx->mode == ZTLOG_MODE_DIRECT) set->loggers.clear();
            zt527_data_t fresh{};
            fresh[0] = uint8_t(serial), fresh[1] = uint8_t(serial >> 8);
            auto at = std::find_if(set->loggers.begin(), set->loggers.end(),
                                   [&](const zt527_data_t &r) { return zt527_serial_of(r) > serial; });
            it = set->loggers.insert(at, fresh);
            set->membership_changes++;
            set->content_changes++;
        } else {
            std::memcpy(snap.data() + ZT527_D_MODEL_BLOCK, it->data() + ZT527_D_MODEL_BLOCK, 88);
        }
        // Other channel kinds or another identity change what clients show of the logger.
        if (std::memcmp(it->data() + ZT527_D_STATUS + 40, snap.data() + ZT527_D_STATUS + 40, 9) !=
                0 ||
            std::memcmp(it->data() + 2, snap.data() + 2, 12) != 0) {
            set->membership_changes++;
            set->content_changes++;
        }
        if (*it != snap) {
            if ((*it)[ZT527_D_REMOVED] != snap[ZT527_D_REMOVED]) set->membership_changes++;
            *it = snap;
            set->content_changes++;
        }
    }
    return result;
}

// ---- the ZT527's own requests, one handler each ----

int zt527_req_poll(zt512_ctx_t *ctx, zt527_data_set_t &set) {
    return zt527_poll(ctx, &set);
}

int zt527_req_settings(zt512_ctx_t *ctx, const zt527_settings_t &in) {
    const uint8_t *st = in.block;
    zt512_client_t *c =
        zt512_find_client(ctx, uint16_t(st[ZT527_S_SERIAL] | (st[ZT527_S_SERIAL + 1] << 8)));
    if (!c) return SYS_ERROR_INVALID_DATA;
    sys_mutex_lock(&c->lock);
    std::memcpy(zt527_of(c)->settings, st, ZT527_SETTINGS_SIZE);
    c->data.settings_pending = 1;
    zt512_renew_snapshot(c);
    sys_mutex_unlock(&c->lock);
    return 0;
}

int zt527_req_records(zt512_ctx_t *ctx, std::vector<zt527_taken_t> &out) {
    for (zt512_client_t *c : zt527_clients(ctx)) {
        std::lock_guard<std::mutex> g(c->snapshot_lock);
        if (!zt527_of(c)->taken.records.empty()) out.push_back(zt527_of(c)->taken);
    }
    return 0;
}

int zt527_req_records_done(zt512_ctx_t *ctx, const std::vector<zt527_taken_t> &done) {
    for (const zt527_taken_t &e : done) {
        zt512_client_t *c = zt512_find_client(ctx, e.serial);
        if (!c) continue;
        sys_mutex_lock(&c->lock);
        zt527_state_t *s = zt527_of(c);
        if (e.record_count == s->record_count) {
            s->records.clear();
            if (!s->image.empty()) std::fill(s->image.begin(), s->image.end(), 0);
            std::memset(s->page_flags, 0, sizeof(s->page_flags));
            s->image_moment = sys_tick_sec();
            s->record_count++;
            std::lock_guard<std::mutex> g(c->snapshot_lock);
            s->taken = zt527_taken_t();
        }
        sys_mutex_unlock(&c->lock);
    }
    return 0;
}

int zt527_req_restore(zt512_ctx_t *ctx, const std::vector<zt527_data_t> &saved_loggers) {
    for (const zt527_data_t &saved : saved_loggers) {
        uint16_t serial = zt527_serial_of(saved);
        if (serial == 0) continue;
        ztlog_client_t *link = nullptr;
        int rc = ztlog_client_get(&ctx->server, serial, &link);
        if (rc != 0) return rc;
        zt512_client_t *c = static_cast<zt512_client_t *>(link->data);
        zt527_state_t *s = zt527_of(c);
        sys_mutex_lock(&c->lock);
        const uint8_t *mb = saved.data() + ZT527_D_MODEL_BLOCK;
        s->last_record_time = zt527_get32(mb);
        s->last_page = uint16_t(mb[4] | (mb[5] << 8));
        s->last_cycle = mb[6];
        c->data.removed = mb[7];
        std::memcpy(s->model_block, mb, sizeof(s->model_block));
        std::memcpy(s->status, saved.data() + ZT527_D_STATUS, ZT527_STATUS_SIZE);
        std::memcpy(c->data.name, saved.data() + ZT527_D_NAME, ZT512_NAME_SIZE);
        c->data.name[ZT512_NAME_SIZE - 1] = '\0';
        c->data.name_known = saved[544];
        zt512_renew_snapshot(c);
        sys_mutex_unlock(&c->lock);
    }
    return 0;
}

// The cancel of a logger's orders (the read after a power failure with them), or that read.
template <bool ReadAfterFailure> int zt527_req_order(zt512_ctx_t *ctx, const uint16_t &serial) {
    zt512_client_t *c = zt512_find_client(ctx, serial);
    if (!c) return SYS_ERROR_INVALID_DATA;
    sys_mutex_lock(&c->lock);
    zt512_data_t &d = c->data;
    if (ReadAfterFailure) {
        zt527_of(c)->read_after_failure = 1;
    } else {
        d.settings_pending = d.clear_memory = d.clear_alarms = d.clear_errors = 0;
        d.clear_counters = d.read_version = 0;
        zt527_of(c)->read_after_failure = 0;
    }
    zt512_renew_snapshot(c);
    sys_mutex_unlock(&c->lock);
    return 0;
}

int zt527_req_settings_many(zt512_ctx_t *ctx, const zt527_group_settings_t &group) {
    const auto *g = &group;
    const uint16_t own =
        uint16_t(g->settings[ZT527_S_SERIAL] | (g->settings[ZT527_S_SERIAL + 1] << 8));
    for (uint16_t serial : g->serials) {
        zt512_client_t *c = zt512_find_client(ctx, serial);
        if (!c) return SYS_ERROR_INVALID_DATA; // the loggers before it stay written
        sys_mutex_lock(&c->lock);
        zt527_state_t *s = zt527_of(c);
        const uint8_t *st = s->status;
        bool write = serial == own || st[ZT527_ST_VALID];
        if (write) {
            uint8_t *to = s->settings;
            std::memcpy(to, g->settings, ZT527_SETTINGS_SIZE);
            if (serial != own) {
                to[ZT527_S_WRITE_CONFIG] = 1;
                to[ZT527_S_WRITE_NAME] = 0;
                to[ZT527_S_SERIAL] = uint8_t(serial);
                to[ZT527_S_SERIAL + 1] = uint8_t(serial >> 8);
                if (!g->apply[0]) {
                    to[42] = st[ZT527_ST_LOG_INTERVAL], to[43] = st[153], to[44] = st[252];
                    std::memcpy(to + 45, st + ZT527_ST_H3, 3);
                }
                if (!g->apply[1]) {
                    std::memcpy(to + 6, st + 216, 32);
                    to[38] = st[248], to[39] = st[249], to[40] = st[250];
                }
                if (!g->apply[2]) std::memcpy(to, st + 98, 6);
            }
            c->data.settings_pending = 1;
            zt512_renew_snapshot(c);
        }
        sys_mutex_unlock(&c->lock);
    }
    return 0;
}

using zt527_rows = dev_requests<zt512_ctx_t>;
constexpr dev_request_row_t zt527_request_rows[] = {
    zt527_rows::row<zt527_poll_request, zt527_req_poll>(),
    zt527_rows::row<zt527_settings_request, zt527_req_settings>(),
    zt527_rows::row<zt527_records_request, zt527_req_records>(),
    zt527_rows::row<zt527_records_done_request, zt527_req_records_done>(),
    zt527_rows::row<zt527_restore_request, zt527_req_restore>(),
    zt527_rows::row<zt527_cancel_request, zt527_req_order<false>>(),
    zt527_rows::row<zt527_read_after_failure_request, zt527_req_order<true>>(),
    zt527_rows::row<zt527_settings_many_request, zt527_req_settings_many>(),
};
constexpr dev_request_table_t zt527_requests = dev_request_table("zt527", zt527_request_rows);

int zt527_init(void *context) {
    return zt512_driver_init(static_cast<zt512_ctx_t *>(context), &zt527_model);
}

bool zt527_usb_match(const void *device) {
    return zt512_driver_usb_match(&zt527_model, device);
}

} // namespace

const ztlog_member_t zt527_member = {
    .model = "ZT-527",
    .serial_width = 2,
    .datagram_max = 350,
    .queue_item = 350,
    .thread_name = "zt527_comm_udp_client_thread",
    .greeting = "ZT527#",
    .trace_name = nullptr, // its verify writes no lines
    .trace_number = nullptr,
};

const zt512_model_t zt527_model = {
    .member = &zt527_member,
    .usb_product = "TOVRAN ZT-527",
    .usb_serial_prefix = "ZT-527-",
    .full_level = 1,
    // Its command record holds 64 bytes: longer module arguments are refused, never cut.
    .argument_max = 63,
    .create = zt527_create,
    .decode = zt527_decode,
    .service = zt527_service,
    .requests = &zt527_requests,
    .snapshot = zt527_snapshot,
};

const dev_driver_t dev_zt527_driver = {
    .name = "",
    VQX_CONTEXT(zt512_ctx_t),
    .init = zt527_init,
    .fini = zt512_driver_fini,
    .open = zt512_driver_open,
    .close = zt512_driver_close,
    .call = zt512_driver_call,
    .usb_match = zt527_usb_match,
};
