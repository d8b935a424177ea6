// The records' serializers in the record tests: an encoding checked against the size pass, and
// a decode of given bytes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "common/pbuf.h"
#include "records/device_records.h"

namespace record_test {

// The encoding of record; the size pass and the encode must succeed and agree.
inline std::vector<uint8_t> encode(vqxc_record_codec_t codec, void *record, int32_t version = 1) {
    pbuf_t pb;
    pbuf_init(&pb);
    uint32_t size = 0;
    EXPECT_EQ(codec(&pb, PBUF_MODE_SIZE, record, version, &size), 0);
    EXPECT_EQ(codec(&pb, PBUF_MODE_ENCODE, record, version, nullptr), 0);
    EXPECT_EQ(pb.length, size);
    std::vector<uint8_t> out(pb.data, pb.data + pb.length);
    pbuf_free(&pb);
    return out;
}

// The result of decoding bytes into record.
inline int decode(vqxc_record_codec_t codec, const std::vector<uint8_t> &bytes, void *record,
                  int32_t version = 1) {
    pbuf_t pb;
    pbuf_init(&pb);
    pbuf_assign(&pb, bytes.data(), uint32_t(bytes.size()));
    int rc = codec(&pb, PBUF_MODE_DECODE, record, version, nullptr);
    pbuf_free(&pb);
    return rc;
}

} // namespace record_test
