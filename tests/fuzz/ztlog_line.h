// The logger line the fuzz targets of the ZTDP logger services read from: the input's packets
// (each a big-endian u16 length and that many bytes, the last one cut to what is left) are
// the datagrams the logger answers with, one a receive, then silence.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <vector>

#include "ztdp/ztlog_reading.h"

namespace fuzz {

struct ztlog_line {
    std::deque<std::vector<uint8_t>> packets;

    // The packets of data, n bytes.
    void load(const uint8_t *data, uint32_t n) {
        for (uint32_t at = 0; at + 2 <= n;) {
            const uint32_t length = uint32_t(data[at] << 8 | data[at + 1]);
            at += 2;
            const uint32_t take = std::min(length, n - at);
            packets.emplace_back(data + at, data + at + take);
            at += take;
        }
    }

    // The line as the service's io, with `send` checking what the service sends.
    ztlog_io_t io(int (*send)(void *, const uint8_t *, uint32_t, uint32_t)) {
        ztlog_io_t io;
        io.send = send;
        io.receive = [](void *u, uint8_t *buffer, uint32_t *length, uint32_t) {
            auto *self = static_cast<ztlog_line *>(u);
            if (self->packets.empty()) return 1460;
            const std::vector<uint8_t> &p = self->packets.front();
            const uint32_t n = uint32_t(std::min<size_t>(p.size(), *length));
            std::memcpy(buffer, p.data(), n);
            *length = n;
            self->packets.pop_front();
            return 0;
        };
        io.flush = [](void *) {};
        io.user = this;
        return io;
    }
};

} // namespace fuzz
