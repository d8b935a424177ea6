// The packet buffer's field decoders (pbuf_get_* and pbuf_field_* in decode mode) over any
// bytes, in any order, as a request decoder of the engine strings them together.
//
// Input: a count byte k, then k script bytes, then the payload the script decodes. Each
// script byte picks a decoder (byte % number of decoders); the decoders that take a size (a
// caller buffer, a byte count, an unread step) take the next script byte as that size.
//
// Checked for every call: the cursor never leaves the content; a fixed-width field moves it
// by its width and a prefixed one by 4 plus its length; a refused field leaves it where the
// field began, or just after the length prefix; references point inside the content, strings
// end with their NUL; a value encoded again gives the bytes it was read from, and size mode
// counts the same width.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/pbuf.h"
#include "common/sys/error.h"
#include "fuzz.h"

namespace {

const int k_short = SYS_ERROR_INVALID_DATA; // fewer bytes remain than the field needs

struct run {
    pbuf_t pb;
    const uint8_t *payload;
    uint32_t length;
    uint32_t before = 0;

    void start() { before = pb.cursor; }

    // The bytes a field at `before` was read from, compared with what encoding the value
    // gives and with the size mode's count.
    void same_bytes(const pbuf_t &encoded, uint32_t counted) const {
        FUZZ_CHECK(encoded.length == pb.cursor - before);
        FUZZ_CHECK(counted == encoded.length);
        FUZZ_CHECK(encoded.length == 0 ||
                   std::memcmp(encoded.data, payload + before, encoded.length) == 0);
    }

    // A fixed-width read: on success moved by width, else not at all.
    void fixed(int rc, uint32_t width) const {
        FUZZ_CHECK(pb.cursor <= pb.length);
        if (rc == 0)
            FUZZ_CHECK(pb.cursor == before + width);
        else
            FUZZ_CHECK(pb.cursor == before && rc == k_short);
    }

    // A prefixed read: on success moved by 4 + len; refused at the field's start or after the
    // prefix.
    void prefixed(int rc, uint32_t len) const {
        FUZZ_CHECK(pb.cursor <= pb.length);
        if (rc == 0)
            FUZZ_CHECK(uint64_t(pb.cursor) == uint64_t(before) + 4 + len);
        else
            FUZZ_CHECK(pb.cursor == before || pb.cursor == before + 4);
    }

    bool inside(const void *p, uint32_t n) const {
        auto *b = static_cast<const uint8_t *>(p);
        return b >= pb.data && b + n <= pb.data + pb.length;
    }
};

// Decodes one fixed-width field with its field function, encodes the value again and sizes
// it.
template <class T>
void field_round_trip(run &r, int (*fn)(pbuf_t *, int, T *, uint32_t *), uint32_t width,
                      bool exact) {
    T v{};
    r.start();
    int rc = fn(&r.pb, PBUF_MODE_DECODE, &v, nullptr);
    r.fixed(rc, width);
    if (rc != 0) return;
    pbuf_t out;
    pbuf_init(&out);
    FUZZ_CHECK(fn(&out, PBUF_MODE_ENCODE, &v, nullptr) == 0);
    uint32_t counted = 0;
    FUZZ_CHECK(fn(&out, PBUF_MODE_SIZE, &v, &counted) == 0);
    // Booleans read any non-zero byte as true and write 1.
    if (exact) r.same_bytes(out, counted);
    pbuf_free(&out);
}

void step(run &r, uint8_t op, uint8_t arg) {
    switch (op % 24) {
    case 0: {
        uint8_t v;
        r.start();
        r.fixed(pbuf_get_u8(&r.pb, &v), 1);
        break;
    }
    case 1: {
        bool v;
        r.start();
        r.fixed(pbuf_get_bool(&r.pb, &v), 1);
        break;
    }
    case 2: {
        int8_t v;
        r.start();
        r.fixed(pbuf_get_i8(&r.pb, &v), 1);
        break;
    }
    case 3: {
        uint16_t v;
        r.start();
        r.fixed(pbuf_get_u16(&r.pb, &v), 2);
        break;
    }
    case 4: {
        uint32_t v;
        r.start();
        int rc = pbuf_get_u32(&r.pb, &v);
        r.fixed(rc, 4);
        if (rc == 0) {
            const uint8_t *p = r.payload + r.before;
            FUZZ_CHECK(v == (uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                             uint32_t(p[3]) << 24));
        }
        break;
    }
    case 5: {
        uint32_t a, b;
        r.start();
        r.fixed(pbuf_get_pair(&r.pb, &a, &b), 8);
        break;
    }
    case 6: {
        double v;
        r.start();
        r.fixed(pbuf_get_double(&r.pb, &v), 8);
        break;
    }
    case 7: {
        void *v;
        r.start();
        r.fixed(pbuf_get_u32_as_ptr(&r.pb, &v), 4);
        break;
    }
    case 8: {
        // n bytes into a block of exactly n, or skipped.
        std::vector<uint8_t> block(arg);
        r.start();
        int rc = pbuf_get_bytes(&r.pb, (arg & 1) ? block.data() : nullptr, arg);
        r.fixed(rc, arg);
        if (rc == 0 && (arg & 1) && arg)
            FUZZ_CHECK(std::memcmp(block.data(), r.payload + r.before, arg) == 0);
        break;
    }
    case 9: {
        // A blob into a caller block of arg bytes (exactly sized, so a write past it is seen).
        std::vector<uint8_t> block(arg);
        uint32_t size = arg;
        r.start();
        int rc = pbuf_get_blob(&r.pb, arg ? block.data() : nullptr, &size);
        r.prefixed(rc, size);
        FUZZ_CHECK(rc == 0 ? size <= arg : size == 0);
        break;
    }
    case 10: {
        std::vector<char> buf(arg);
        uint32_t size = arg;
        r.start();
        int rc = pbuf_get_string_into(&r.pb, arg ? buf.data() : nullptr, &size);
        r.prefixed(rc, size);
        if (rc == 0 && size) FUZZ_CHECK(size <= arg && buf[size - 1] == '\0');
        if (rc == 0 && size == 0 && arg) FUZZ_CHECK(buf[0] == '\0');
        break;
    }
    case 11: {
        void *block = nullptr;
        uint32_t len = 0;
        r.start();
        int rc = pbuf_get_blob_alloc(&r.pb, &block, &len);
        r.prefixed(rc, len);
        if (rc == 0 && len)
            FUZZ_CHECK(block && std::memcmp(block, r.payload + r.before + 4, len) == 0);
        else
            FUZZ_CHECK(block == nullptr);
        std::free(block);
        break;
    }
    case 12: {
        const void *p = nullptr;
        uint32_t len = 0;
        r.start();
        int rc = pbuf_get_blob_ref(&r.pb, &p, &len);
        r.prefixed(rc, len);
        if (rc == 0) FUZZ_CHECK(r.inside(p, len));
        break;
    }
    case 13: {
        const char *s = nullptr;
        uint32_t len = 0;
        r.start();
        int rc = pbuf_get_string_ref(&r.pb, &s, &len);
        r.prefixed(rc, rc == 0 ? len + 1 : 0);
        if (rc == 0) FUZZ_CHECK(r.inside(s, len + 1) && s[len] == '\0');
        break;
    }
    case 14: {
        // The cursor moved back (or forward for a negative step) within the content only.
        int32_t n = int8_t(arg);
        uint32_t c = r.pb.cursor;
        int rc = pbuf_unread(&r.pb, n);
        int64_t want = int64_t(c) - n;
        if (want >= 0 && want <= int64_t(r.pb.length))
            FUZZ_CHECK(rc == 0 && r.pb.cursor == uint32_t(want));
        else
            FUZZ_CHECK(rc != 0 && r.pb.cursor == c);
        break;
    }
    case 15: field_round_trip(r, pbuf_field_bool_byte, 1, false); break;
    case 16: field_round_trip(r, pbuf_field_i8, 1, true); break;
    case 17: field_round_trip(r, pbuf_field_u8, 1, true); break;
    case 18: field_round_trip(r, pbuf_field_i16, 2, true); break;
    case 19: field_round_trip(r, pbuf_field_i32, 4, true); break;
    case 20: field_round_trip(r, pbuf_field_float, 4, true); break;
    case 21: field_round_trip(r, pbuf_field_double, 8, true); break;
    case 22: {
        // An allocated string: a string without an inner NUL encodes to the same bytes.
        char *s = nullptr;
        r.start();
        int rc = pbuf_field_string_alloc(&r.pb, PBUF_MODE_DECODE, &s, nullptr);
        FUZZ_CHECK(r.pb.cursor <= r.pb.length);
        if (rc != 0) {
            FUZZ_CHECK(s == nullptr);
            FUZZ_CHECK(r.pb.cursor == r.before || r.pb.cursor == r.before + 4);
            break;
        }
        uint32_t wire = r.pb.cursor - r.before - 4;
        FUZZ_CHECK(s == nullptr ? wire == 0 : wire >= 1);
        if (s == nullptr || std::strlen(s) + 1 == wire) {
            pbuf_t out;
            pbuf_init(&out);
            FUZZ_CHECK(pbuf_field_string_alloc(&out, PBUF_MODE_ENCODE, &s, nullptr) == 0);
            uint32_t counted = 0;
            FUZZ_CHECK(pbuf_field_string_alloc(&out, PBUF_MODE_SIZE, &s, &counted) == 0);
            r.same_bytes(out, counted);
            pbuf_free(&out);
        }
        std::free(s);
        break;
    }
    default: {
        // A string into a caller buffer of arg bytes through the field function.
        std::vector<char> buf(arg ? arg : 1);
        uint32_t cap = arg;
        r.start();
        int rc = pbuf_field_string(&r.pb, PBUF_MODE_DECODE, buf.data(), &cap, nullptr);
        r.prefixed(rc, cap);
        if (rc == 0 && cap) FUZZ_CHECK(cap <= arg && buf[cap - 1] == '\0');
        break;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::reader in(data, size);
    size_t k = in.u8();
    std::vector<uint8_t> script(k);
    in.bytes(script.data(), k);

    run r{};
    pbuf_init(&r.pb);
    r.payload = in.data();
    r.length = uint32_t(in.left());
    FUZZ_CHECK(pbuf_assign(&r.pb, r.payload, r.length) == 0);
    for (size_t i = 0; i < script.size(); i++) {
        uint8_t arg = i + 1 < script.size() ? script[i + 1] : 0;
        step(r, script[i], arg);
    }
    pbuf_free(&r.pb);
    return 0;
}
