// Builds server answers for the site-data tests: the engine's field forms (little-endian,
// strings with a u32 length that counts the NUL).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/pbuf.h"
#include "records/alarm_records.h"

namespace site_test {

struct answer {
    std::vector<uint8_t> b;
    answer &u8(uint8_t v) {
        b.push_back(v);
        return *this;
    }
    answer &u16(uint16_t v) { return u8(uint8_t(v)).u8(uint8_t(v >> 8)); }
    answer &u32(uint32_t v) { return u16(uint16_t(v)).u16(uint16_t(v >> 16)); }
    answer &i32(int32_t v) { return u32(uint32_t(v)); }
    answer &str(const char *s) {
        u32(uint32_t(strlen(s) + 1));
        b.insert(b.end(), s, s + strlen(s) + 1);
        return *this;
    }
    answer &raw(const std::vector<uint8_t> &v) {
        b.insert(b.end(), v.begin(), v.end());
        return *this;
    }
    answer &active(vqx_alarm_active_rec_t r) { return rec(r, vqx_alarm_active_rec_field); }
    answer &action(vqx_alarm_action_rec_t r) { return rec(r, vqx_alarm_action_rec_field); }

    template <class R> answer &rec(R &r, int (*field)(pbuf_t *, int, R *, uint32_t *)) {
        pbuf_t pb;
        pbuf_init(&pb);
        field(&pb, PBUF_MODE_ENCODE, &r, nullptr);
        b.insert(b.end(), pb.data, pb.data + pb.length);
        pbuf_free(&pb);
        return *this;
    }
};

// An answer held in a packet buffer, cursor at its start.
struct buffer {
    pbuf_t pb;
    explicit buffer(const std::vector<uint8_t> &bytes, size_t n = SIZE_MAX) {
        pbuf_init(&pb);
        pbuf_assign(&pb, bytes.data(), uint32_t(n < bytes.size() ? n : bytes.size()));
    }
    ~buffer() { pbuf_free(&pb); }
    buffer(const buffer &) = delete;
    buffer &operator=(const buffer &) = delete;
};

} // namespace site_test
