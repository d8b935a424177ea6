// Shared by the fuzz targets: a check that holds in every build (NDEBUG or not), a reader
// that takes fields off the front of an input, and the encode/decode round trip of the
// records' serializers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/pbuf.h"

// A property of the code under test that failed: reported and aborted, so libFuzzer keeps the
// input as a crash and the replay driver fails.
#define FUZZ_CHECK(cond)                                                                           \
    do {                                                                                           \
        if (!(cond)) {                                                                             \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond);         \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)

namespace fuzz {

// Fields are taken from the front; once the input is used up, numbers read as 0 and texts as
// empty.
class reader {
  public:
    reader(const uint8_t *data, size_t size) : p_(data), left_(size) {}

    size_t left() const { return left_; }
    const uint8_t *data() const { return p_; }

    uint8_t u8() {
        if (left_ == 0) return 0;
        left_--;
        return *p_++;
    }
    uint32_t u32() {
        uint32_t v = 0;
        bytes(&v, sizeof v);
        return v;
    }
    uint64_t u64() {
        uint64_t v = 0;
        bytes(&v, sizeof v);
        return v;
    }
    // Up to n bytes into out; the rest of out is zeroed.
    void bytes(void *out, size_t n) {
        size_t k = n < left_ ? n : left_;
        if (k) std::memcpy(out, p_, k);
        if (n > k) std::memset(static_cast<uint8_t *>(out) + k, 0, n - k);
        p_ += k;
        left_ -= k;
    }
    // The bytes up to the next NUL (which is skipped) or the end.
    std::string text() {
        const void *nul = left_ ? std::memchr(p_, 0, left_) : nullptr;
        size_t n = nul ? size_t(static_cast<const uint8_t *>(nul) - p_) : left_;
        std::string s(reinterpret_cast<const char *>(p_), n);
        size_t used = nul ? n + 1 : n;
        p_ += used;
        left_ -= used;
        return s;
    }
    // Everything left.
    std::string rest() {
        std::string s(reinterpret_cast<const char *>(p_), left_);
        p_ += left_;
        left_ = 0;
        return s;
    }

  private:
    const uint8_t *p_;
    size_t left_;
};

// A record's serializer: one function that sizes, encodes or decodes by mode.
typedef int (*record_codec)(pbuf_t *, int, void *, int32_t, uint32_t *);

// Decodes size bytes into record; the result code of the serializer. With used, the number of
// bytes the decode read.
inline int decode(record_codec codec, const uint8_t *data, size_t size, void *record,
                  int32_t version, size_t *used = nullptr) {
    pbuf_t in;
    pbuf_init(&in);
    FUZZ_CHECK(pbuf_assign(&in, data, uint32_t(size)) == 0);
    int rc = codec(&in, PBUF_MODE_DECODE, record, version, nullptr);
    if (used != nullptr) *used = in.cursor;
    pbuf_free(&in);
    return rc;
}

// The encoding of record; the size pass must succeed and agree with it.
inline std::vector<uint8_t> encode(record_codec codec, void *record, int32_t version) {
    uint32_t size = 0;
    FUZZ_CHECK(codec(nullptr, PBUF_MODE_SIZE, record, version, &size) == 0);
    pbuf_t out;
    pbuf_init(&out);
    FUZZ_CHECK(codec(&out, PBUF_MODE_ENCODE, record, version, nullptr) == 0);
    FUZZ_CHECK(out.length == size);
    std::vector<uint8_t> bytes(out.data, out.data + out.length);
    pbuf_free(&out);
    return bytes;
}

// A decoded record (first) is encoded, the encoding decoded into second and encoded again: the
// two encodings must be equal. With whole_read, the second decode must read every byte.
inline void check_round_trip(record_codec codec, void *first, void *second, int32_t version,
                             bool whole_read = false) {
    std::vector<uint8_t> once = encode(codec, first, version);
    size_t used = 0;
    FUZZ_CHECK(decode(codec, once.data(), once.size(), second, version, &used) == 0);
    if (whole_read) FUZZ_CHECK(used == once.size());
    FUZZ_CHECK(encode(codec, second, version) == once);
}

} // namespace fuzz
