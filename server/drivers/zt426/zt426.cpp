#include "zt426/zt426.h"

#include <cstring>

#include "common/comm/comm.h"
#include "common/sys/error.h"
#include "common/sys/sync.h"
#include "common/sys/time.h"

namespace {

uint8_t bcd(uint8_t v) {
    return uint8_t((v >> 4) * 10 + (v & 0x0F));
}

// The packet's header; after the module's acknowledge the footer (the packets of this driver
// carry no data), else the complemented footer so that the module drops the half packet.
int zt426_comm_tx(zt426_ctx_t *c, uint8_t command) {
    zt620_packet_t p;
    zt620_packet_clear(&p);
    int r = zt620_packet_create(c, &p, c->address, command, 0, nullptr, 0);
    if (r != 0) return r;
    const uint8_t head[6] = {p.start, p.address, p.command, 0, 0, p.control};
    r = zt620_comm_tx_bytes(c, head, sizeof head);
    if (r != 0) return r;
    zt620_packet_t ack;
    r = zt426_comm_rx(c, &ack, ZT426_TIMEOUT_MS);
    const bool positive = r == 0 && ack.command == ZT620_CMD_ACK && ack.size == 0;
    if (r == 0) {
        zt620_packet_free(&ack);
        if (!positive) r = SYS_ERROR_INVALID_DATA;
    }
    if (positive) return zt620_comm_tx_byte(c, ZT620_FOOTER);
    const int w = zt620_comm_tx_byte(c, ZT620_FOOTER_REFUSED);
    return w != 0 ? w : r;
}

void forget_reading(zt426_ctx_t *c) {
    sys_mutex_lock(&c->lock);
    zt426_filter_forget(&c->filter);
    c->data_valid = 0;
    sys_mutex_unlock(&c->lock);
}

} // namespace

int zt426_comm_query(zt426_ctx_t *c, uint8_t command, uint8_t answer_command, uint32_t length,
                     uint8_t *out) {
    int result = 0;
    for (uint32_t attempt = 1; attempt <= c->attempts; attempt++) {
        if (attempt > 1) {
            if (result == SYS_ERROR_INVALID_DATA) {
                sys_sleep(c->pause);
            } else if (result != SYS_ERROR_TIMEOUT) {
                break;
            }
            const int f = comm_device_flush(c->comm);
            if (f != 0) {
                result = f;
                break;
            }
        }
        result = zt426_comm_tx(c, command);
        if (result != 0) continue;
        zt620_packet_t answer;
        result = zt426_comm_rx(c, &answer, c->timeout);
        if (result != 0) continue;
        // The last data byte makes the data's sum 0; the payload is the rest.
        const bool sum_ok = answer.size > 0 && zt620_sum(answer.data, answer.size) == 0;
        if (!sum_ok || answer.command != answer_command || answer.size - 1u != length) {
            result = SYS_ERROR_INVALID_DATA;
        } else if (length != 0) {
            memcpy(out, answer.data, length);
        }
        zt620_packet_free(&answer);
        if (result == 0) return 0;
    }
    forget_reading(c);
    return result;
}

namespace {

int zt426_open(void *context, const dev_driver_open_t *open) {
    auto *c = static_cast<zt426_ctx_t *>(context);
    // The bus defaults (9600 8N1 unless the path sets its own line), then the module's.
    const int r = dev_zt620_open(context, open);
    if (r != 0) return r;
    c->address = ZT426_ADDRESS;
    c->attempts = ZT426_ATTEMPTS;
    c->timeout = ZT426_TIMEOUT_MS;
    c->pause = ZT426_PAUSE_MS;
    sys_mutex_lock(&c->lock);
    zt426_filter_forget(&c->filter);
    c->cache = zt426_reading_t{};
    c->data_valid = 0;
    sys_mutex_unlock(&c->lock);
    return 0;
}

int zt426_transmit(zt426_ctx_t *c) {
    return zt426_comm_tx(c, 101);
}

int zt426_version(zt426_ctx_t *c, zt426_version_t &v) {
    uint8_t b[6];
    const int r = zt426_comm_query(c, 102, 103, sizeof b, b);
    if (r != 0) return r;
    v.major = b[0];
    v.minor = b[1];
    v.day = bcd(b[2]);
    v.month = bcd(b[3]);
    v.year = uint16_t(bcd(b[4]) * 100 + bcd(b[5]));
    return 0;
}

int zt426_reading(zt426_ctx_t *c, zt426_reading_t &out) {
    uint8_t b[ZT426_READING_SIZE];
    const int r = zt426_comm_query(c, 104, 105, sizeof b, b);
    if (r != 0) return r;
    zt426_reading_t reading;
    zt426_reading_decode(&c->filter, b, sys_tick_ms(), &reading);
    sys_mutex_lock(&c->lock);
    c->cache = reading;
    c->data_valid = 1;
    sys_mutex_unlock(&c->lock);
    out = reading;
    return 0;
}

int zt426_serial(zt426_ctx_t *c, uint16_t &out) {
    uint8_t b[4];
    const int r = zt426_comm_query(c, 106, 107, sizeof b, b);
    if (r != 0) return r;
    out = uint16_t(b[2] << 8 | b[3]);
    return 0;
}

using zt426_rows = dev_requests<zt426_ctx_t>;
constexpr dev_request_row_t zt426_request_rows[] = {
    zt426_rows::row<zt426_transmit_request, zt426_transmit>(),
    zt426_rows::row<zt426_version_request, zt426_version>(),
    zt426_rows::row<zt426_reading_request, zt426_reading>(),
    zt426_rows::row<zt426_serial_request, zt426_serial>(),
};
constexpr dev_request_table_t zt426_requests = dev_request_table("zt426", zt426_request_rows);

// A request holds the module's line for its whole exchange; a code of no request is 50.
int zt426_call(void *context, dev_driver_request_t *q) {
    auto *c = static_cast<zt426_ctx_t *>(context);
    if (c == nullptr || q == nullptr || c->comm == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    if (dev_request_find(&zt426_requests, q->code) == nullptr) return SYS_ERROR_NOT_SUPPORTED;
    const int l = comm_device_lock(c->comm);
    if (l != 0) return l;
    const int r = dev_request_call(&zt426_requests, c, q);
    const int u = comm_device_unlock(c->comm);
    return u != 0 ? u : r;
}

} // namespace

namespace {

int zt426_zt652_open(void *, void *sub, const char *) {
    auto *s = static_cast<zt426_zt652_sub_t *>(sub);
    if (s == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    s->position = -1;
    s->frame_valid = 0;
    return 0;
}

int zt426_zt652_read(void *context, void *sub, uint32_t *count, void *buffer, int32_t) {
    auto *c = static_cast<zt426_ctx_t *>(static_cast<zt620_comm_t *>(context));
    auto *s = static_cast<zt426_zt652_sub_t *>(sub);
    if (c == nullptr || s == nullptr || count == nullptr || buffer == nullptr || *count != 1)
        return SYS_ERROR_INVALID_PARAMETER;
    if (s->position < 0) {
        sys_mutex_lock(&c->lock);
        s->frame_valid = c->data_valid && c->cache.valid;
        if (s->frame_valid) {
            k480_format_kind6(&c->cache.k, s->frame);
            s->position = 0;
        }
        sys_mutex_unlock(&c->lock);
    }
    const int r = k480_frame_feed_next(s, static_cast<uint8_t *>(buffer));
    if (r != 0) *count = 0;
    return r;
}

// "ZT620": a controller behind the module uses the module's own line, under its lock.
comm_device_t *line(void *context) {
    return static_cast<zt620_comm_t *>(context)->comm;
}
int zt426_zt620_lock(void *context, void *) {
    return comm_device_lock(line(context));
}
int zt426_zt620_unlock(void *context, void *) {
    return comm_device_unlock(line(context));
}
int zt426_zt620_read(void *context, void *, uint32_t *count, void *buffer, int32_t timeout_ms) {
    return comm_device_read(line(context), count, buffer, uint32_t(timeout_ms));
}
int zt426_zt620_write(void *context, void *, uint32_t *count, const void *buffer,
                      int32_t timeout_ms) {
    return comm_device_write(line(context), count, buffer, uint32_t(timeout_ms));
}
int zt426_zt620_flush(void *context, void *) {
    return comm_device_flush(line(context));
}

const dev_subdriver_t zt426_channels[] = {
    {.prefix = "ZT652",
     VQX_CONTEXT(zt426_zt652_sub_t),
     .attach = zt426_zt652_open,
     .open = zt426_zt652_open,
     .read = zt426_zt652_read},
    {.prefix = "ZT620",
     .lock = zt426_zt620_lock,
     .unlock = zt426_zt620_unlock,
     .read = zt426_zt620_read,
     .write = zt426_zt620_write,
     .flush = zt426_zt620_flush},
};

} // namespace

const dev_driver_t dev_zt426_driver = {
    VQX_CONTEXT(zt426_ctx_t), .channel_count = 2,     .channels = zt426_channels,
    .init = dev_zt620_init,   .fini = dev_zt620_fini, .open = zt426_open,
    .close = dev_zt620_close, .call = zt426_call,
};
