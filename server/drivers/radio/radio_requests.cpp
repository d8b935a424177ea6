// Requests both base-station drivers serve alike.
#include "radio/radio_requests.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "common/comm/comm.h"
#include "common/comm/serial_port.h"
#include "common/comm/usb_transport.h"
#include "common/sys/error.h"
#include "db/buffered.h"
#include "modbus/modbus.h"

namespace {

constexpr int k_rq_no_memory = SYS_ERROR_NOT_ENOUGH_MEMORY;
constexpr int k_rq_bad_request = SYS_ERROR_INVALID_PARAMETER;

int rq_open_path(comm_device_t *dev, const char *path, void *user) {
    const auto *line = static_cast<const radio_line_t *>(user);
    const std::string target =
        usb_ftdi_instrument_path(path != nullptr ? path : dev->path, line->serial_prefix,
                                 line->description, line->line);
    return comm_device_open(dev, target.c_str(), 0);
}

bool rq_listens(uint16_t channels, uint8_t channel) {
    return ((channels >> channel) & 1u) != 0;
}

// ---- searches by time ------------------------------------------------------------------------

struct rq_header {
    bool used;
    uint32_t first, last; // the page's first and last record times
};

uint16_t rq_ring(uint32_t page) {
    return static_cast<uint16_t>(page % RADIO_PAGES);
}

int rq_probe(radio_search_t *s, uint16_t page, rq_header *out) {
    uint8_t buffer[RADIO_PAGE_SIZE] = {};
    int rc = radio_read_page(s->ctx, s->node, page, 0, buffer, true, true);
    if (rc != 0) return rc;
    if (s->wake) {
        rc = radio_set_wor(s->ctx, s->node, 3, true, false, s->direction);
        if (rc != 0) return rc;
    }
    ++s->probes;
    rc = radio_progress(s->ctx, std::min<uint32_t>(s->probes, RADIO_PAGES), RADIO_PAGES);
    if (rc != 0) return rc;
    *out = rq_header{};
    // A header alone carries no records, so no checksum can be verified: it is decoded as old
    // firmware's. Old firmware may keep the record count in bytes 6 and 7 as well, where new
    // firmware keeps the checksum: a checksum of two equal bytes is no record count.
    const radio_node_t *n = radio_node_find(s->ctx, s->node);
    if (n != nullptr && n->new_firmware) buffer[6] = buffer[7] = buffer[5];
    radio_page_t p{};
    if ((buffer[0] & 0x80) == 0 || radio_page_decode(buffer, false, &p) != 0 || p.count == 0)
        return 0;
    out->used = true;
    out->first = p.first;
    out->last = p.first + (uint32_t{p.count} - 1) * p.interval * 60u;
    return 0;
}

// The oldest and newest used pages of the ring; *empty when none is used.
int rq_ring_ends(radio_search_t *s, uint16_t *oldest, uint16_t *newest, rq_header *oldest_h,
                 rq_header *newest_h, bool *empty) {
    *empty = true;
    const radio_ring_t *ring = &s->ring;
    const uint16_t wp = static_cast<uint16_t>(std::clamp<int32_t>(ring->write_page, 0, RADIO_PAGES - 1));
    const uint16_t first = ring->wrapped ? wp : 0;
    const uint16_t last = (!ring->wrapped && wp == 0) ? 0 : rq_ring(wp + RADIO_PAGES - 1u);
    // Forward from the oldest page to the first used one; coming round to the write page (or
    // once round the ring) means an empty memory.
    uint16_t p = first;
    bool found = false;
    for (uint32_t i = 0; i < RADIO_PAGES; ++i) {
        const int rc = rq_probe(s, p, oldest_h);
        if (rc != 0) return rc;
        if (oldest_h->used) {
            found = true;
            break;
        }
        p = rq_ring(p + 1u);
        if (p == wp && ring->wrapped) break;
        if (!ring->wrapped && p >= wp) break; // an unwrapped memory ends before the write page
    }
    if (!found) return 0;
    *oldest = p;
    // Backward from the newest page to the first used one.
    p = last;
    for (uint32_t i = 0; i < RADIO_PAGES; ++i) {
        const int rc = rq_probe(s, p, newest_h);
        if (rc != 0) return rc;
        if (newest_h->used) {
            *newest = p;
            *empty = false;
            return 0;
        }
        if (p == *oldest) return 0;
        p = rq_ring(p + RADIO_PAGES - 1u);
    }
    return 0;
}

// Bisection over the used pages oldest..newest (ring order): the first page whose last record
// is at or after `t` (`want_last` false), or the last page whose first record is at or before
// `t` (`want_last` true). Pages in between are all used in a sound ring; an unused one counts as
// lying before the time.
int rq_bisect(radio_search_t *s, uint16_t oldest, uint16_t newest, uint32_t t, bool want_last,
              uint16_t *page) {
    uint32_t lo = 0, hi = (newest + RADIO_PAGES - oldest) % RADIO_PAGES;
    const uint32_t span = hi;
    // Invariant: the answer's offset from the oldest page lies in lo..hi. 508 pages take at
    // most 9 halvings; the bound only guards against a ring that changes under the search.
    for (int i = 0; lo < hi && i < 16; ++i) {
        const uint32_t mid = want_last ? (lo + hi + 1) / 2 : (lo + hi) / 2;
        rq_header h{};
        const int rc = rq_probe(s, rq_ring(oldest + mid), &h);
        if (rc != 0) return rc;
        if (!want_last) {
            if (h.used && h.last >= t)
                hi = mid;
            else
                lo = mid + 1;
        } else {
            if (!h.used || h.first <= t)
                lo = mid;
            else
                hi = mid - 1;
        }
    }
    *page = rq_ring(oldest + std::min(lo, span));
    return 0;
}

} // namespace

int radio_base_open(radio_ctx_t *ctx, const dev_driver_open_t *open, const radio_line_t *line) {
    if (open == nullptr || open->comm == nullptr) return SYS_E_INTERNAL;
    ctx->request = nullptr;
    ctx->cfg_valid = false;
    const char *path = open->path != nullptr ? open->path : "";
    if (std::strncmp(path, "usb:", 4) == 0) {
        comm_device_set_open_handler(open->comm, rq_open_path, const_cast<radio_line_t *>(line));
    } else if (std::strncmp(path, "serial:", 7) == 0) {
        serial_settings_t settings{line->baud, 3, 1, 0, 0};
        comm_device_control(open->comm, COMM_CTL_SERIAL_DEFAULTS, sizeof settings, &settings);
    }
    const int rc = radio_core_open(ctx, open);
    if (rc != 0) return rc;
    if (std::strncmp(path, "serial:", 7) != 0) {
        // Behind a converter the base station's frames come without the line's gaps.
        int32_t gap = 0;
        (void)dev_request_run<modbus_set_frame_gap_request>(modbus_driver, ctx->modbus, &gap);
    }
    uint8_t retry = 1;
    return dev_request_run<modbus_set_retry_on_exception_request>(modbus_driver, ctx->modbus,
                                                                  &retry);
}

int radio_get_time(radio_ctx_t *rc, uint16_t node, zt516_time_out_t *out) {
    uint8_t payload[2];
    const size_t n = radio_payload_fixed(payload, RADIO_CMD_GET_TIME);
    radio_answer_t a{};
    int res = radio_node_command(rc, node, RADIO_CMD_GET_TIME, payload, n, false, &a);
    radio_time_t t{};
    if (res == 0) res = radio_decode_time(&a, &t);
    if (res == 0 && out != nullptr) *out = {t.clock, t.word};
    return res;
}

int radio_get_iface_config(radio_ctx_t *rc, radio_iface_cfg_t *out) {
    if (out != nullptr) rc->cfg_valid = false;
    return radio_iface_config(rc, out);
}

int radio_get_identity(radio_ctx_t *rc, zt516_identity_t *out) {
    uint16_t regs[3] = {};
    radio_iface_cfg_t cfg{};
    const int res = radio_iface_identity(rc, regs, &cfg);
    if (res == 0 && out != nullptr) *out = {regs[0], regs[1], regs[2], cfg};
    return res;
}

int radio_set_parent(radio_ctx_t *rc, const zt516_parent_t &in) {
    return radio_node_set_parent(rc, in.node, in.parent);
}

int radio_get_wake_mode(radio_ctx_t *rc, uint16_t node, uint8_t &out) {
    const radio_node_t *n = radio_node_get(rc, node);
    if (n == nullptr) return k_rq_no_memory;
    out = n->wake_mode;
    return 0;
}

int radio_sleep_request(radio_ctx_t *rc, const zt516_sleep_t &in) {
    radio_sleep_others(rc, in.node, in.force, in.route_mode);
    return 0;
}

int radio_get_link_quality(radio_ctx_t *rc, uint16_t node, uint16_t &out) {
    const radio_node_t *n = radio_node_get(rc, node);
    if (n == nullptr) return k_rq_no_memory;
    out = radio_link_quality_value(n);
    return 0;
}

int radio_discover_next(radio_ctx_t *rc, zt516_found_t *out) {
    uint16_t a = 0;
    int32_t ns = 0, bs = 0;
    const int res = radio_discover(rc, &a, &ns, &bs);
    if (out != nullptr) *out = {a, static_cast<int16_t>(ns), static_cast<int16_t>(bs)};
    return res;
}

int radio_set_pending(radio_ctx_t *rc, uint16_t node) {
    radio_node_t *n = radio_node_get(rc, node);
    if (n == nullptr) return k_rq_no_memory;
    n->pending = true;
    return 0;
}

int radio_reset(radio_ctx_t *rc, const dev_driver_request_t *request) {
    if (request->extra != nullptr)
        vqxdb_text_list_printf(static_cast<vqxdb_text_list_t *>(request->extra),
                               "Resetowanie urządzenia");
    radio_iface_reset(rc);
    return 0;
}

int radio_read_block(radio_ctx_t *ctx, uint16_t node, uint8_t start, uint8_t length, bool more,
                     uint8_t *out) {
    uint8_t payload[4];
    const size_t n = radio_payload_read_block(payload, start, length);
    radio_answer_t a{};
    int rc = radio_node_command_ex(ctx, node, RADIO_CMD_READ_BLOCK, payload, n, more,
                                   radio_block_answer_length(length), &a);
    if (rc != 0) return rc;
    radio_block_t b{};
    rc = radio_decode_block(&a, length, &b);
    if (rc != 0) return rc;
    std::memcpy(out, b.bytes, length);
    return 0;
}

int radio_write_block(radio_ctx_t *ctx, uint16_t node, uint8_t start, const uint8_t *bytes,
                      size_t length, bool more) {
    uint8_t payload[RADIO_FRAME_MAX];
    const size_t n = radio_payload_write_block(payload, start, bytes, length);
    if (n == 0) return k_rq_bad_request;
    radio_answer_t a{};
    return radio_node_command(ctx, node, RADIO_CMD_WRITE_BLOCK, payload, n, more, &a);
}

int radio_write_logger_setting(radio_ctx_t *ctx, uint16_t node, uint8_t setting) {
    return radio_write_block(ctx, node, 0, &setting, 1, true);
}

int radio_switch_logger(radio_ctx_t *ctx, uint16_t node, bool run, bool runs) {
    if (run == runs) return 0;
    const int id = run ? RADIO_CMD_START_LOGGER : RADIO_CMD_STOP_LOGGER;
    uint8_t payload[4];
    const size_t n = radio_payload_fixed(payload, id);
    radio_answer_t a{};
    return radio_node_command(ctx, node, id, payload, n, false, &a);
}

int radio_noise_scan(radio_ctx_t *ctx, const zt516_noise_request_t *in, uint16_t channels,
                     radio_noise_scan_t *out) {
    radio_iface_cfg_t cfg{};
    int rc = radio_iface_config(ctx, &cfg);
    if (rc != 0) return rc;
    out->channel = cfg.channel;
    const int total = in->base_only ? 17 : 33;
    int step = 0;
    for (int c = 0; c < 16; ++c)
        out->node[c] = out->base[c] = RADIO_SIGNAL_NONE;
    if (!in->base_only) {
        const radio_node_t *n = radio_node_get(ctx, in->node);
        if (n == nullptr) return k_rq_no_memory;
        for (uint8_t c = 0; c < 16; ++c) {
            rc = radio_progress(ctx, step++, total);
            if (rc != 0) return rc;
            if (!n->online || !rq_listens(channels, c)) continue;
            uint8_t payload[2];
            const size_t len = radio_payload_get_noise(payload, c);
            radio_answer_t a{};
            radio_noise_t noise{};
            if (radio_node_command(ctx, in->node, RADIO_CMD_GET_NOISE, payload, len, true, &a) ==
                    0 &&
                radio_decode_noise(&a, c, &noise) == 0)
                out->node[c] = static_cast<int16_t>(noise.noise);
        }
    }
    for (uint8_t c = 0; c < 16; ++c) {
        rc = radio_progress(ctx, step++, total);
        if (rc != 0) break;
        if (rq_listens(channels, c)) out->base[c] = static_cast<int16_t>(radio_iface_noise(ctx, c));
    }
    const int progress = rc != 0 ? rc : radio_progress(ctx, total, total);
    const int back = radio_iface_set_channel(ctx, cfg.channel);
    return progress != 0 ? progress : back;
}

int radio_find_channel(radio_ctx_t *ctx, uint16_t node, int probe, uint16_t channels,
                       zt516_channel_found_t *out) {
    radio_iface_cfg_t cfg{};
    int rc = radio_iface_config(ctx, &cfg);
    if (rc != 0) return rc;
    out->found = false;
    int step = 0;
    for (int round = 0; round < 2 && !out->found && rc == 0; ++round) {
        for (uint8_t c = 0; c < 16; ++c) {
            rc = radio_progress(ctx, step++, 33);
            if (rc != 0) break;
            if (!rq_listens(channels, c)) continue;
            rc = radio_iface_set_channel(ctx, c);
            if (rc != 0) break;
            radio_answer_t a{};
            if (radio_node_command(ctx, node, probe, nullptr, 0, false, &a) == 0) {
                out->channel = c;
                out->found = true;
                break;
            }
        }
    }
    const int back = radio_iface_set_channel(ctx, cfg.channel);
    return rc != 0 ? rc : back;
}

int radio_search_page_of_time(radio_search_t *s, uint32_t t, int16_t *out) {
    *out = -1;
    uint16_t oldest = 0, newest = 0;
    rq_header oh{}, nh{};
    bool empty = true;
    int rc = rq_ring_ends(s, &oldest, &newest, &oh, &nh, &empty);
    if (rc != 0 || empty) return rc;
    if (t <= oh.last) {
        *out = static_cast<int16_t>(oldest);
        return 0;
    }
    uint16_t page = newest;
    if (t <= nh.last) {
        rc = rq_bisect(s, oldest, newest, t, false, &page);
        if (rc != 0) return rc;
    }
    *out = static_cast<int16_t>(page);
    return 0;
}

int radio_search_range(radio_search_t *s, uint32_t from, uint32_t to, bool open_end,
                       uint16_t *first, uint16_t *count) {
    *count = 0;
    uint16_t oldest = 0, newest = 0;
    rq_header oh{}, nh{};
    bool empty = true;
    int rc = rq_ring_ends(s, &oldest, &newest, &oh, &nh, &empty);
    if (rc != 0 || empty) return rc;
    if ((!open_end && to < oh.first) || from > nh.last) return 0;
    uint16_t begin = oldest, end = newest;
    if (from > oh.last) {
        rc = rq_bisect(s, oldest, newest, from, false, &begin);
        if (rc != 0) return rc;
    }
    if (!open_end && to < nh.first) {
        rc = rq_bisect(s, oldest, newest, to, true, &end);
        if (rc != 0) return rc;
    }
    // A range that falls between two pages' records ends before it begins: nothing to read
    // (not the whole ring from the begin page round to the end page).
    const auto offset = [&](uint16_t page) { return (page + RADIO_PAGES - oldest) % RADIO_PAGES; };
    if (offset(end) < offset(begin)) return 0;
    *first = begin;
    *count = static_cast<uint16_t>((end + RADIO_PAGES - begin) % RADIO_PAGES + 1u);
    return 0;
}
