// The round trip of the record targets: one record decoded by its codec from the input's bytes
// into a destination of Room bytes filled with `fill`. A refused record leaves the destination
// as it was; a record that decodes is encoded again: the encoding must be the bytes the decoder
// consumed, its size pass must agree, and nothing past the record's size bytes is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/pbuf.h"
#include "fuzz.h"

using fuzz_record_codec = int (*)(pbuf_t *, int, void *, int32_t, uint32_t *);

template <size_t Room>
inline void fuzz_record_round_trip(fuzz_record_codec f, size_t size, int32_t version,
                                   uint8_t fill, const uint8_t *bytes, size_t n) {
    pbuf_t in;
    pbuf_init(&in);
    FUZZ_CHECK(pbuf_assign(&in, bytes, uint32_t(n)) == 0);
    alignas(8) uint8_t record[Room], before[Room];
    std::memset(record, fill, sizeof record);
    std::memcpy(before, record, sizeof record);
    int rc = f(&in, PBUF_MODE_DECODE, record, version, nullptr);
    if (rc != 0) {
        FUZZ_CHECK(std::memcmp(record, before, sizeof record) == 0);
        pbuf_free(&in);
        return;
    }
    uint32_t consumed = in.cursor;
    uint32_t expected = 0;
    FUZZ_CHECK(f(nullptr, PBUF_MODE_SIZE, record, version, &expected) == 0);
    FUZZ_CHECK(expected == consumed);
    FUZZ_CHECK(std::memcmp(record + size, before + size, sizeof record - size) == 0);
    pbuf_t out;
    pbuf_init(&out);
    FUZZ_CHECK(f(&out, PBUF_MODE_ENCODE, record, version, nullptr) == 0);
    FUZZ_CHECK(out.length == consumed);
    FUZZ_CHECK(std::memcmp(out.data, bytes, consumed) == 0);
    pbuf_free(&out);
    pbuf_free(&in);
}
