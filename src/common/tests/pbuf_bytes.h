// Byte helpers shared by the packet-buffer and call-record tests: expected encodings are
// written as byte vectors and compared with what a pbuf_t holds.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "common/pbuf.h"

namespace pbuf_test {

using bytes_t = std::vector<uint8_t>;

constexpr int E_INTERNAL = 0x20000002;

struct pbuf_holder {
    pbuf_t pb;
    pbuf_holder() { pbuf_init(&pb); }
    explicit pbuf_holder(const bytes_t &b) {
        pbuf_init(&pb);
        EXPECT_EQ(0, pbuf_assign(&pb, b.data(), static_cast<uint32_t>(b.size())));
    }
    ~pbuf_holder() { pbuf_free(&pb); }
    pbuf_holder(const pbuf_holder &) = delete;
    pbuf_holder &operator=(const pbuf_holder &) = delete;
    bytes_t content() const { return bytes_t(pb.data, pb.data + pb.length); }
};

inline bytes_t le32(uint32_t v) {
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

inline bytes_t cat(std::initializer_list<bytes_t> parts) {
    bytes_t out;
    for (const auto &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

inline bytes_t str_bytes(const std::string &s) {
    return bytes_t(s.begin(), s.end());
}

} // namespace pbuf_test
