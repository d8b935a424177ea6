#include "common/pbuf.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/byteorder.h"
#include "common/sys/error.h"

namespace {

constexpr int E_PB_MEMORY = SYS_ERROR_NOT_ENOUGH_MEMORY;
constexpr int E_PB_DATA = SYS_ERROR_INVALID_DATA;
constexpr int E_PB_PARAM = SYS_ERROR_INVALID_PARAMETER;

#define PBUF_TRY(expr)                                                                             \
    do {                                                                                           \
        int rc_ = (expr);                                                                          \
        if (rc_ != 0) return rc_;                                                                  \
    } while (0)

// Fields are 1, 2, 4 or 8 bytes wide.
void store_le(uint8_t *p, uint64_t v, unsigned n) {
    switch (n) {
    case 1:
        *p = static_cast<uint8_t>(v);
        break;
    case 2:
        vqx::put_le16(p, static_cast<uint16_t>(v));
        break;
    case 4:
        vqx::put_le32(p, static_cast<uint32_t>(v));
        break;
    default:
        vqx::put_le64(p, v);
        break;
    }
}

uint64_t load_le(const uint8_t *p, unsigned n) {
    switch (n) {
    case 1:
        return *p;
    case 2:
        return vqx::get_le16(p);
    case 4:
        return vqx::get_le32(p);
    default:
        return vqx::get_le64(p);
    }
}

uint32_t remaining(const pbuf_t *pb) {
    return pb->length - pb->cursor;
}

// Room for n bytes at the cursor, claimed at once: the cursor moves past them and the length
// covers them. NULL (and *rc set) when the buffer cannot grow, with nothing changed.
uint8_t *claim(pbuf_t *pb, uint64_t n, int *rc) {
    if (!pb) {
        *rc = E_PB_PARAM;
        return nullptr;
    }
    // Writing over the content in place needs room only past the cursor.
    if (pb->cursor + n > pb->capacity) {
        *rc = n > UINT32_MAX ? E_PB_MEMORY : pbuf_reserve(pb, static_cast<uint32_t>(n));
        if (*rc) return nullptr;
    }
    uint8_t *p = pb->data + pb->cursor;
    pb->cursor += static_cast<uint32_t>(n);
    pb->length = std::max(pb->length, pb->cursor);
    return p;
}

int put_raw(pbuf_t *pb, const void *bytes, uint32_t n) {
    int rc = 0;
    uint8_t *p = claim(pb, n, &rc);
    if (p && n) memcpy(p, bytes, n);
    return rc;
}

int put_le(pbuf_t *pb, uint64_t v, unsigned n) {
    int rc = 0;
    uint8_t *p = claim(pb, n, &rc);
    if (p) store_le(p, v, n);
    return rc;
}

// The bytes of n bytes at the cursor, moving past them; 13 (cursor unmoved) when short.
int take(pbuf_t *pb, uint32_t n, const uint8_t **p) {
    if (!pb) return E_PB_PARAM;
    if (remaining(pb) < n) return E_PB_DATA;
    *p = pb->data + pb->cursor;
    pb->cursor += n;
    return 0;
}

int get_le(pbuf_t *pb, unsigned n, uint64_t *v) {
    const uint8_t *p;
    PBUF_TRY(take(pb, n, &p));
    *v = load_le(p, n);
    return 0;
}

// A length prefix and a body, claimed together so that nothing is written on failure.
int put_prefixed(pbuf_t *pb, uint32_t prefix, const void *bytes, uint32_t n, bool nul) {
    int rc = 0;
    uint8_t *p = claim(pb, 4ull + n + (nul ? 1 : 0), &rc);
    if (!p) return rc;
    store_le(p, prefix, 4);
    if (n) memcpy(p + 4, bytes, n);
    if (nul) p[4 + n] = 0;
    return 0;
}

int put_string_n(pbuf_t *pb, const char *s, size_t n) {
    if (n >= UINT32_MAX - 5) return E_PB_MEMORY;
    auto len = static_cast<uint32_t>(n);
    return put_prefixed(pb, len + 1, s, len, true);
}

// Reads a length prefix and checks that the body is all there. On a short body the cursor
// stays after the prefix.
int get_prefix(pbuf_t *pb, uint32_t *len) {
    uint64_t v;
    PBUF_TRY(get_le(pb, 4, &v));
    *len = static_cast<uint32_t>(v);
    return 0;
}

// A string that may be missing (length 0, *s NULL); otherwise its bytes must end with the NUL.
int pb_get_string_or_none(pbuf_t *pb, const char **s, uint32_t *len) {
    uint32_t n;
    PBUF_TRY(get_prefix(pb, &n));
    if (n == 0) {
        *s = nullptr;
        *len = 0;
        return 0;
    }
    if (n > remaining(pb) || pb->data[pb->cursor + n - 1] != 0) return E_PB_DATA;
    *s = reinterpret_cast<const char *>(pb->data + pb->cursor);
    *len = n;
    pb->cursor += n;
    return 0;
}

int pb_add_size(uint32_t *size, uint64_t n) {
    if (!size) return E_PB_PARAM;
    *size = static_cast<uint32_t>(*size + n);
    return 0;
}

// One fixed-width field in the three modes.
template <class T, class Put, class Get>
int field(pbuf_t *pb, int mode, T *v, uint32_t *size, uint32_t width, Put put, Get get) {
    switch (mode) {
    case PBUF_MODE_SIZE:
        return pb_add_size(size, width);
    case PBUF_MODE_ENCODE:
        if (!v) return E_PB_PARAM;
        return put(pb, *v);
    case PBUF_MODE_DECODE:
        if (!v) return E_PB_PARAM;
        return get(pb, v);
    default:
        return E_PB_PARAM;
    }
}

int read_all(int fd, uint8_t *dst, uint32_t n, uint64_t offset) {
    uint32_t done = 0;
    while (done < n) {
        ssize_t r = pread(fd, dst + done, n - done, static_cast<off_t>(offset + done));
        if (r < 0) {
            if (errno == EINTR) continue;
            return sys_errno_to_code(errno);
        }
        // The file shrank under us: no system error to report, but the content is incomplete.
        if (r == 0) return SYS_E_SYSTEM;
        done += static_cast<uint32_t>(r);
    }
    return 0;
}

struct fd_guard {
    int fd;
    ~fd_guard() {
        if (fd >= 0) close(fd);
    }
};

} // namespace

// ---- the buffer ----

void pbuf_init(pbuf_t *pb) {
    if (pb) *pb = pbuf_t{};
}

void pbuf_free(pbuf_t *pb) {
    if (!pb) return;
    free(pb->data);
    *pb = pbuf_t{};
}

int pbuf_reset(pbuf_t *pb, uint32_t size) {
    if (!pb) return size ? SYS_E_INTERNAL : 0;
    pb->cursor = 0;
    pb->length = 0;
    if (pb->capacity >= size) return 0;
    free(pb->data);
    pb->data = static_cast<uint8_t *>(malloc(size));
    pb->capacity = pb->data ? size : 0;
    return pb->data ? 0 : E_PB_MEMORY;
}

int pbuf_reserve(pbuf_t *pb, uint32_t n) {
    if (!pb) return E_PB_PARAM;
    uint64_t need = static_cast<uint64_t>(pb->length) + n;
    if (need <= pb->capacity) return 0;
    if (need > UINT32_MAX) return E_PB_MEMORY;
    uint64_t cap = std::min<uint64_t>(std::max<uint64_t>(2ull * pb->capacity, need), UINT32_MAX);
    auto *data = static_cast<uint8_t *>(malloc(cap));
    if (!data) return E_PB_MEMORY;
    if (pb->length) memcpy(data, pb->data, pb->length);
    free(pb->data);
    pb->data = data;
    pb->capacity = static_cast<uint32_t>(cap);
    return 0;
}

int pbuf_assign(pbuf_t *pb, const void *bytes, uint32_t len) {
    if (!pb || (len && !bytes)) return E_PB_PARAM;
    PBUF_TRY(pbuf_reset(pb, len));
    if (len) memcpy(pb->data, bytes, len);
    pb->length = len;
    return 0;
}

void pbuf_rewind(pbuf_t *pb) {
    if (pb) pb->cursor = 0;
}

uint32_t pbuf_cursor(const pbuf_t *pb) {
    return pb ? pb->cursor : 0;
}

int pbuf_unread(pbuf_t *pb, int32_t n) {
    if (!pb) return E_PB_PARAM;
    int64_t pos = static_cast<int64_t>(pb->cursor) - n;
    if (pos < 0 || pos > pb->length) return E_PB_PARAM;
    pb->cursor = static_cast<uint32_t>(pos);
    return 0;
}

// ---- appending ----

int pbuf_put_u8(pbuf_t *pb, uint8_t v) {
    return put_le(pb, v, 1);
}
int pbuf_put_bool(pbuf_t *pb, bool v) {
    return put_le(pb, v ? 1 : 0, 1);
}
int pbuf_put_u16(pbuf_t *pb, uint16_t v) {
    return put_le(pb, v, 2);
}
int pbuf_put_i16(pbuf_t *pb, int16_t v) {
    return put_le(pb, static_cast<uint16_t>(v), 2);
}
int pbuf_put_u32(pbuf_t *pb, uint32_t v) {
    return put_le(pb, v, 4);
}
int pbuf_put_i32(pbuf_t *pb, int32_t v) {
    return put_le(pb, static_cast<uint32_t>(v), 4);
}
int pbuf_put_length(pbuf_t *pb, uint32_t v) {
    return put_le(pb, v, 4);
}

int pbuf_put_pair(pbuf_t *pb, uint32_t first, uint32_t second) {
    return put_le(pb, first | static_cast<uint64_t>(second) << 32, 8);
}

int pbuf_put_float(pbuf_t *pb, float v) {
    return put_le(pb, std::bit_cast<uint32_t>(v), 4);
}
int pbuf_put_double(pbuf_t *pb, double v) {
    return put_le(pb, std::bit_cast<uint64_t>(v), 8);
}

int pbuf_put_bytes(pbuf_t *pb, const void *bytes, uint32_t len) {
    if (len && !bytes) return E_PB_PARAM;
    return put_raw(pb, bytes, len);
}

int pbuf_put_data(pbuf_t *pb, pbuf_data_t block) {
    return pbuf_put_bytes(pb, block.ptr, block.len);
}

int pbuf_put_blob(pbuf_t *pb, const void *bytes, uint32_t len) {
    if (len && !bytes) return E_PB_PARAM;
    return put_prefixed(pb, len, bytes, len, false);
}

int pbuf_put_string(pbuf_t *pb, const char *s) {
    return put_string_n(pb, s, s ? strlen(s) : 0);
}

int pbuf_write_bool(pbuf_t *pb, bool v) {
    return pbuf_put_bool(pb, v);
}
int pbuf_write_u8(pbuf_t *pb, uint8_t v) {
    return pbuf_put_u8(pb, v);
}
int pbuf_write_u16(pbuf_t *pb, uint16_t v) {
    return pbuf_put_u16(pb, v);
}
int pbuf_write_u32(pbuf_t *pb, uint32_t v) {
    return pbuf_put_u32(pb, v);
}
int pbuf_write_float(pbuf_t *pb, float v) {
    return pbuf_put_float(pb, v);
}
int pbuf_write_double(pbuf_t *pb, double v) {
    return pbuf_put_double(pb, v);
}
int pbuf_write_data(pbuf_t *pb, pbuf_data_t block) {
    return pbuf_put_data(pb, block);
}
int pbuf_write_blob(pbuf_t *pb, const void *bytes, uint32_t len) {
    return pbuf_put_blob(pb, bytes, len);
}
int pbuf_write_string(pbuf_t *pb, const char *s) {
    return pbuf_put_string(pb, s);
}

// ---- reading ----

int pbuf_get_u8(pbuf_t *pb, uint8_t *v) {
    uint64_t x;
    PBUF_TRY(get_le(pb, 1, &x));
    *v = static_cast<uint8_t>(x);
    return 0;
}

int pbuf_get_bool(pbuf_t *pb, bool *v) {
    uint64_t x;
    PBUF_TRY(get_le(pb, 1, &x));
    *v = x != 0;
    return 0;
}

int pbuf_get_u8_as_u32(pbuf_t *pb, uint32_t *v) {
    uint64_t x;
    PBUF_TRY(get_le(pb, 1, &x));
    *v = static_cast<uint32_t>(x);
    return 0;
}

int pbuf_get_i8(pbuf_t *pb, int8_t *v) {
    uint64_t x;
    PBUF_TRY(get_le(pb, 1, &x));
    *v = static_cast<int8_t>(static_cast<uint8_t>(x));
    return 0;
}

int pbuf_get_u16(pbuf_t *pb, uint16_t *v) {
    uint64_t x;
    PBUF_TRY(get_le(pb, 2, &x));
    *v = static_cast<uint16_t>(x);
    return 0;
}

int pbuf_get_i16(pbuf_t *pb, int16_t *v) {
    uint64_t x;
    PBUF_TRY(get_le(pb, 2, &x));
    *v = static_cast<int16_t>(static_cast<uint16_t>(x));
    return 0;
}

int pbuf_get_u32(pbuf_t *pb, uint32_t *v) {
    uint64_t x;
    PBUF_TRY(get_le(pb, 4, &x));
    *v = static_cast<uint32_t>(x);
    return 0;
}

int pbuf_get_i32(pbuf_t *pb, int32_t *v) {
    uint64_t x;
    PBUF_TRY(get_le(pb, 4, &x));
    *v = static_cast<int32_t>(static_cast<uint32_t>(x));
    return 0;
}

int pbuf_get_pair(pbuf_t *pb, uint32_t *first, uint32_t *second) {
    uint64_t x;
    PBUF_TRY(get_le(pb, 8, &x));
    *first = static_cast<uint32_t>(x);
    *second = static_cast<uint32_t>(x >> 32);
    return 0;
}

int pbuf_get_float(pbuf_t *pb, float *v) {
    uint64_t x;
    PBUF_TRY(get_le(pb, 4, &x));
    *v = std::bit_cast<float>(static_cast<uint32_t>(x));
    return 0;
}

int pbuf_get_double(pbuf_t *pb, double *v) {
    uint64_t x;
    PBUF_TRY(get_le(pb, 8, &x));
    *v = std::bit_cast<double>(x);
    return 0;
}

int pbuf_get_u32_as_ptr(pbuf_t *pb, void **v) {
    uint64_t x;
    PBUF_TRY(get_le(pb, 4, &x));
    *v = reinterpret_cast<void *>(static_cast<uintptr_t>(x));
    return 0;
}

int pbuf_get_bytes(pbuf_t *pb, void *block, uint32_t n) {
    const uint8_t *p;
    PBUF_TRY(take(pb, n, &p));
    if (block && n) memcpy(block, p, n);
    return 0;
}

int pbuf_get_blob(pbuf_t *pb, void *block, uint32_t *size) {
    if (!pb || !size || (!block && *size)) return E_PB_PARAM;
    uint32_t cap = *size;
    *size = 0;
    uint32_t len;
    PBUF_TRY(get_prefix(pb, &len));
    if (len > cap || len > remaining(pb)) return E_PB_DATA;
    if (len) memcpy(block, pb->data + pb->cursor, len);
    pb->cursor += len;
    *size = len;
    return 0;
}

int pbuf_get_string_into(pbuf_t *pb, char *buf, uint32_t *size) {
    if (!pb || !size || (!buf && *size)) return E_PB_PARAM;
    uint32_t cap = *size;
    *size = 0;
    uint32_t len;
    PBUF_TRY(get_prefix(pb, &len));
    if (len == 0) {
        if (cap) buf[0] = 0;
        return 0;
    }
    if (len > cap || len > remaining(pb)) return E_PB_DATA;
    // Without its terminator the caller's buffer would hold an unterminated string.
    if (pb->data[pb->cursor + len - 1] != 0) return E_PB_DATA;
    memcpy(buf, pb->data + pb->cursor, len);
    pb->cursor += len;
    *size = len;
    return 0;
}

int pbuf_get_blob_alloc(pbuf_t *pb, void **block, uint32_t *len) {
    if (!pb || !block) return E_PB_PARAM;
    if (*block) return SYS_E_INTERNAL;
    if (len) *len = 0;
    uint32_t n;
    PBUF_TRY(get_prefix(pb, &n));
    if (n == 0) return 0;
    // Checked before allocating, so a hostile length cannot ask for gigabytes.
    if (n > remaining(pb)) return E_PB_DATA;
    void *copy = malloc(n);
    if (!copy) return E_PB_MEMORY;
    memcpy(copy, pb->data + pb->cursor, n);
    pb->cursor += n;
    *block = copy;
    if (len) *len = n;
    return 0;
}

int pbuf_get_blob_ref(pbuf_t *pb, const void **ptr, uint32_t *len) {
    if (!pb || !ptr || !len) return E_PB_PARAM;
    uint32_t n;
    PBUF_TRY(get_prefix(pb, &n));
    if (n > remaining(pb)) return E_PB_DATA;
    *ptr = pb->data + pb->cursor;
    *len = n;
    pb->cursor += n;
    return 0;
}

int pbuf_get_string_ref(pbuf_t *pb, const char **ptr, uint32_t *len) {
    if (!pb || !ptr) return E_PB_PARAM;
    const char *s;
    uint32_t n;
    PBUF_TRY(pb_get_string_or_none(pb, &s, &n));
    if (!s) return E_PB_DATA;
    *ptr = s;
    if (len) *len = n - 1;
    return 0;
}

// ---- files and text ----

int pbuf_load_file(pbuf_t *pb, const char *path) {
    if (!pb || !path) return E_PB_PARAM;
    fd_guard f{open(path, O_RDONLY | O_CLOEXEC)};
    if (f.fd < 0) return sys_errno_to_code(errno);
    struct stat st;
    if (fstat(f.fd, &st) != 0) return sys_errno_to_code(errno);
    if (static_cast<uint64_t>(st.st_size) > UINT32_MAX) return SYS_ERROR_FILE_TOO_LARGE;
    auto size = static_cast<uint32_t>(st.st_size);
    PBUF_TRY(pbuf_reset(pb, size));
    int rc = read_all(f.fd, pb->data, size, 0);
    if (rc != 0) return rc;
    pb->length = size;
    return 0;
}

int pbuf_load_file_chunk(pbuf_t *pb, const char *path, uint32_t chunk) {
    if (!pb || !path) return E_PB_PARAM;
    // A file that cannot be opened is an error, not an empty file.
    fd_guard f{open(path, O_RDONLY | O_CLOEXEC)};
    if (f.fd < 0) return sys_errno_to_code(errno);
    struct stat st;
    uint64_t size = fstat(f.fd, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
    uint64_t offset = static_cast<uint64_t>(chunk) * PBUF_FILE_CHUNK;
    if (offset > size) return SYS_E_INTERNAL;
    // The size travels as a u32.
    if (size > UINT32_MAX) return SYS_ERROR_FILE_TOO_LARGE;
    auto len = static_cast<uint32_t>(std::min<uint64_t>(PBUF_FILE_CHUNK, size - offset));
    PBUF_TRY(pbuf_reset(pb, len + 4));
    pbuf_put_u32(pb, static_cast<uint32_t>(size));
    if (len) {
        int rc = read_all(f.fd, pb->data + 4, len, offset);
        if (rc != 0) {
            pbuf_reset(pb, 0);
            return rc;
        }
    }
    pb->length = len + 4;
    pb->cursor = pb->length;
    return 0;
}

int pbuf_vprintf(pbuf_t *pb, const char *fmt, va_list ap) {
    if (!pb || !fmt) return E_PB_PARAM;
    va_list ap2;
    va_copy(ap2, ap);
    int n = vsnprintf(nullptr, 0, fmt, ap2);
    va_end(ap2);
    if (n < 0) return E_PB_PARAM;
    auto cap = static_cast<uint32_t>(n) + 1;
    auto *text = static_cast<uint8_t *>(malloc(cap));
    if (!text) return E_PB_MEMORY;
    vsnprintf(reinterpret_cast<char *>(text), cap, fmt, ap);
    free(pb->data);
    pb->data = text;
    pb->capacity = cap;
    pb->length = cap;
    pb->cursor = 0;
    return 0;
}

int pbuf_printf(pbuf_t *pb, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    int rc = pbuf_vprintf(pb, fmt, ap);
    va_end(ap);
    return rc;
}

// ---- field functions ----

int pbuf_field_bool(pbuf_t *pb, int mode, bool *v, uint32_t *size) {
    return field(pb, mode, v, size, 1, pbuf_put_bool, pbuf_get_bool);
}

int pbuf_field_bool_byte(pbuf_t *pb, int mode, uint8_t *v, uint32_t *size) {
    return field(
        pb, mode, v, size, 1, [](pbuf_t *b, uint8_t x) { return pbuf_put_bool(b, x != 0); },
        [](pbuf_t *b, uint8_t *x) {
            bool t;
            PBUF_TRY(pbuf_get_bool(b, &t));
            *x = t ? 1 : 0;
            return 0;
        });
}

int pbuf_field_u8b(pbuf_t *pb, int mode, uint8_t *v, uint32_t *size) {
    return field(pb, mode, v, size, 1, pbuf_put_u8, pbuf_get_u8);
}

int pbuf_field_i8(pbuf_t *pb, int mode, int8_t *v, uint32_t *size) {
    return field(
        pb, mode, v, size, 1,
        [](pbuf_t *b, int8_t x) { return pbuf_put_u8(b, static_cast<uint8_t>(x)); }, pbuf_get_i8);
}

int pbuf_field_u8(pbuf_t *pb, int mode, uint32_t *v, uint32_t *size) {
    return field(
        pb, mode, v, size, 1,
        [](pbuf_t *b, uint32_t x) { return pbuf_put_u8(b, static_cast<uint8_t>(x)); },
        pbuf_get_u8_as_u32);
}

int pbuf_field_u16(pbuf_t *pb, int mode, uint16_t *v, uint32_t *size) {
    return field(pb, mode, v, size, 2, pbuf_put_u16, pbuf_get_u16);
}

int pbuf_field_i16(pbuf_t *pb, int mode, int16_t *v, uint32_t *size) {
    return field(pb, mode, v, size, 2, pbuf_put_i16, pbuf_get_i16);
}

int pbuf_field_u32(pbuf_t *pb, int mode, uint32_t *v, uint32_t *size) {
    return field(pb, mode, v, size, 4, pbuf_put_u32, pbuf_get_u32);
}

int pbuf_field_i32(pbuf_t *pb, int mode, int32_t *v, uint32_t *size) {
    return field(pb, mode, v, size, 4, pbuf_put_i32, pbuf_get_i32);
}

int pbuf_field_long(pbuf_t *pb, int mode, int32_t *v, uint32_t *size) {
    return pbuf_field_i32(pb, mode, v, size);
}

int pbuf_field_ulong(pbuf_t *pb, int mode, uint32_t *v, uint32_t *size) {
    return pbuf_field_u32(pb, mode, v, size);
}

int pbuf_field_size(pbuf_t *pb, int mode, uint32_t *v, uint32_t *size) {
    return pbuf_field_u32(pb, mode, v, size);
}

int pbuf_field_pair(pbuf_t *pb, int mode, uint32_t *first, uint32_t *second, uint32_t *size) {
    if (mode == PBUF_MODE_SIZE) return pb_add_size(size, 8);
    if (!first || !second) return E_PB_PARAM;
    if (mode == PBUF_MODE_ENCODE) return pbuf_put_pair(pb, *first, *second);
    if (mode == PBUF_MODE_DECODE) return pbuf_get_pair(pb, first, second);
    return E_PB_PARAM;
}

int pbuf_field_float(pbuf_t *pb, int mode, float *v, uint32_t *size) {
    return field(pb, mode, v, size, 4, pbuf_put_float, pbuf_get_float);
}

int pbuf_field_double(pbuf_t *pb, int mode, double *v, uint32_t *size) {
    return field(pb, mode, v, size, 8, pbuf_put_double, pbuf_get_double);
}

int pbuf_field_bytes(pbuf_t *pb, int mode, void *block, uint32_t count, uint32_t *size) {
    switch (mode) {
    case PBUF_MODE_SIZE:
        return pb_add_size(size, count);
    case PBUF_MODE_ENCODE:
        return pbuf_put_bytes(pb, block, count);
    case PBUF_MODE_DECODE:
        return pbuf_get_bytes(pb, block, count);
    default:
        return E_PB_PARAM;
    }
}

int pbuf_field_blob(pbuf_t *pb, int mode, void *block, uint32_t *len, uint32_t *size) {
    if (!len) return E_PB_PARAM;
    switch (mode) {
    case PBUF_MODE_SIZE:
        return pb_add_size(size, 4ull + *len);
    case PBUF_MODE_ENCODE:
        return pbuf_put_blob(pb, block, *len);
    case PBUF_MODE_DECODE:
        return pbuf_get_blob(pb, block, len);
    default:
        return E_PB_PARAM;
    }
}

int pbuf_field_string(pbuf_t *pb, int mode, char *buf, uint32_t *cap, uint32_t *size) {
    // A buffer of cap bytes holds at most cap - 1 characters and its NUL; an unterminated one
    // is never read past its end.
    auto length = [&]() -> size_t {
        if (!buf) return 0;
        if (!cap) return strlen(buf);
        return *cap ? strnlen(buf, *cap - 1) : 0;
    };
    switch (mode) {
    case PBUF_MODE_SIZE:
        return pb_add_size(size, length() + 5);
    case PBUF_MODE_ENCODE:
        return put_string_n(pb, buf, length());
    case PBUF_MODE_DECODE:
        if (!cap) return E_PB_PARAM;
        return pbuf_get_string_into(pb, buf, cap);
    default:
        return E_PB_PARAM;
    }
}

int pbuf_field_string_alloc(pbuf_t *pb, int mode, char **s, uint32_t *size) {
    return pbuf_field_string_alloc_cut(pb, mode, s, SIZE_MAX, size);
}

int pbuf_field_string_alloc_cut(pbuf_t *pb, int mode, char **s, size_t max, uint32_t *size) {
    if (!s) return E_PB_PARAM;
    switch (mode) {
    case PBUF_MODE_SIZE:
        return pb_add_size(size, *s ? strnlen(*s, max) + 5 : 4);
    case PBUF_MODE_ENCODE:
        return *s ? put_string_n(pb, *s, strnlen(*s, max)) : pbuf_put_u32(pb, 0);
    case PBUF_MODE_DECODE: {
        if (*s) return SYS_E_INTERNAL;
        const char *ref;
        uint32_t len;
        PBUF_TRY(pb_get_string_or_none(pb, &ref, &len));
        if (!ref) return 0;
        auto *copy = static_cast<char *>(malloc(len));
        if (!copy) return E_PB_MEMORY;
        memcpy(copy, ref, len);
        *s = copy;
        return 0;
    }
    default:
        return E_PB_PARAM;
    }
}
