// The logger end of a contact for the service tests of the logger drivers: the datagrams a
// scripted logger sends, and the driver's io that hands them over and passes on what the
// driver sends.
#pragma once

#include <cstdint>
#include <cstring>
#include <deque>
#include <utility>
#include <vector>

#include "ztdp/ztdp_packet.h"
#include "ztdp/ztlog_reading.h"

namespace ztlog_test {

using bytes = std::vector<uint8_t>;

inline void be32(bytes &b, uint32_t v) {
    for (int i = 3; i >= 0; --i) b.push_back(uint8_t(v >> (8 * i)));
}
inline void be16(bytes &b, uint32_t v) {
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}

// A payload of 16-bit words as the loggers send them (little-endian on the wire).
inline bytes words_payload(const std::vector<uint16_t> &words) {
    bytes b;
    for (uint16_t w : words) b.push_back(uint8_t(w)), b.push_back(uint8_t(w >> 8));
    return b;
}

// The identity items a logger's own datagrams carry.
struct logger_identity {
    const char *model; // the type item, 2 characters
    uint32_t serial;
    uint8_t firmware[8];
    uint16_t feature_level;
};

// A datagram of the logger: its session, the 2-byte sequence (none when NULL), the identity
// items (none when NULL) and the data (none when empty).
inline bytes logger_packet(uint32_t mode, uint8_t type, const uint8_t session[4],
                           const uint8_t *sequence, const logger_identity *id,
                           const bytes &payload) {
    uint8_t p[1200];
    ztdp_packet_init(p, sizeof p, mode, type);
    ztdp_add_option(p, sizeof p, ZTDP_OPT_SESSION, session, 4);
    if (sequence) ztdp_add_option(p, sizeof p, ZTDP_OPT_SEQUENCE, sequence, 2);
    if (id) {
        const uint8_t sn[4] = {uint8_t(id->serial >> 24), uint8_t(id->serial >> 16),
                               uint8_t(id->serial >> 8), uint8_t(id->serial)};
        ztdp_add_item(p, sizeof p, ZTDP_OPT_ITEMS, ZTDP_ID_TYPE, id->model, 2);
        ztdp_add_item(p, sizeof p, ZTDP_OPT_ITEMS, ZTDP_ID_SERIAL, sn, 4);
        ztdp_add_item(p, sizeof p, ZTDP_OPT_ITEMS, ZTDP_ID_FIRMWARE, id->firmware, 8);
        const uint8_t level[2] = {uint8_t(id->feature_level >> 8), uint8_t(id->feature_level)};
        ztdp_add_item(p, sizeof p, ZTDP_OPT_ITEMS, ZTDP_ID_FEATURE_LEVEL, level, 2);
    }
    const uint8_t check[2] = {0, 1};
    ztdp_add_option(p, sizeof p, ZTDP_OPT_CHECK, check, 2);
    if (!payload.empty()) ztdp_add_data(p, sizeof p, payload.data(), uint32_t(payload.size()));
    ztdp_add_checksum(p, sizeof p);
    return bytes(p, p + ztdp_packet_length(p));
}

// A scripted logger's link to the driver: the driver receives the queued datagrams in order
// (1460, a timeout, once none is left), each packet the driver sends is kept as (type,
// payload) and handed to on_packet, which queues the logger's answer.
class scripted_link {
  public:
    virtual ~scripted_link() = default;
    std::deque<bytes> queue;                     // what the driver receives
    std::vector<std::pair<uint8_t, bytes>> sent; // what the driver sent (type, payload)

    ztlog_io_t io() {
        ztlog_io_t io;
        io.send = [](void *u, const uint8_t *p, uint32_t n, uint32_t) {
            static_cast<scripted_link *>(u)->on_packet(p, n);
            return 0;
        };
        io.receive = [](void *u, uint8_t *buffer, uint32_t *length, uint32_t) {
            auto *self = static_cast<scripted_link *>(u);
            if (self->queue.empty()) return 1460;
            std::memcpy(buffer, self->queue.front().data(), self->queue.front().size());
            *length = uint32_t(self->queue.front().size());
            self->queue.pop_front();
            return 0;
        };
        io.flush = [](void *) {};
        io.user = this;
        return io;
    }
    size_t count(uint8_t type) const {
        size_t n = 0;
        for (const auto &s : sent) n += s.first == type;
        return n;
    }

  protected:
    virtual void on_packet(const uint8_t *p, uint32_t n) = 0;
};

} // namespace ztlog_test
