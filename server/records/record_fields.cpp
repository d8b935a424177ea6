/*
 * Reads and writes the text, blob and rest-of-buffer fields of a record in the packet buffer's
 * three modes. Each function returns at once when rc already holds an error, so a codec can list
 * its fields in a row and look at rc once at the end. The size pass must add exactly what the
 * encode writes. Decoded references point into the buffer's own bytes, so they last only as long
 * as the buffer is left alone.
 */
#include "records/record_fields.h"

#include <cstring>

namespace {

// Four length bytes and the NUL make the 5: "abc" takes 8 bytes, null or "" takes 5.
uint32_t record_fields_text_size(const char *s) {
    return static_cast<uint32_t>(strlen(s != nullptr ? s : "")) + 5u;
}

} // namespace

void record_fields::str(const char *&s) {
    if (rc != 0) return;
    switch (mode) {
    case PBUF_MODE_SIZE:
        *size += record_fields_text_size(s);
        return;
    case PBUF_MODE_ENCODE:
        rc = pbuf_put_string(pb, s);
        return;
    case PBUF_MODE_DECODE:
        rc = pbuf_get_string_ref(pb, &s, nullptr);
        return;
    default:
        rc = SYS_ERROR_INVALID_PARAMETER;
    }
}

void record_fields::str(const char *&s, uint32_t cap) {
    if (rc != 0) return;
    if (mode != PBUF_MODE_DECODE) {
        str(s);
        return;
    }
    // The length is peeked first because the plain str refuses a length of 0, which here means "".
    // It counts the NUL, so a cap of 10 lets 9 characters through.
    uint32_t n = 0;
    rc = pbuf_get_u32(pb, &n);
    if (rc != 0) return;
    if (n == 0) {
        s = "";
        return;
    }
    if (n > cap) {
        rc = SYS_ERROR_INVALID_DATA;
        return;
    }
    // Steps back over the peeked length, since the string read expects to start at it.
    rc = pbuf_unread(pb, 4);
    if (rc == 0) rc = pbuf_get_string_ref(pb, &s, nullptr);
}

void record_fields::str(std::string &s) {
    if (rc != 0) return;
    const char *p = s.c_str();
    uint32_t len = 0;
    if (mode != PBUF_MODE_DECODE) {
        str(p);
        return;
    }
    rc = pbuf_get_string_ref(pb, &p, &len);
    if (rc != 0) return;
    try {
        // The copy stops at the first NUL within len, which also drops the terminator counted in
        // len.
        s.assign(p, strnlen(p, len));
    } catch (const std::bad_alloc &) {
        rc = SYS_ERROR_NOT_ENOUGH_MEMORY;
    }
}

void record_fields::blob_ref(const void *&p, uint32_t &len, uint32_t max) {
    if (rc != 0) return;
    switch (mode) {
    case PBUF_MODE_SIZE:
        *size += 4u + len;
        return;
    case PBUF_MODE_ENCODE:
        rc = pbuf_put_blob(pb, p, len);
        return;
    case PBUF_MODE_DECODE:
        rc = pbuf_get_blob_ref(pb, &p, &len);
        // On this refusal p and len already hold the oversized blob, so a caller must check rc
        // before using them.
        if (rc == 0 && len > max) rc = SYS_ERROR_INVALID_DATA;
        return;
    default:
        rc = SYS_ERROR_INVALID_PARAMETER;
    }
}

void record_fields::rest_text(const char *&text, uint32_t &len, bool nul_when_empty) {
    if (rc != 0) return;
    // Runs in all modes, so text must be null or a terminated string even before a decode.
    const bool empty = text == nullptr || text[0] == '\0';
    const uint32_t n =
        empty ? (nul_when_empty ? 1u : 0u) : static_cast<uint32_t>(strlen(text)) + 1u;
    switch (mode) {
    case PBUF_MODE_SIZE:
        *size += n;
        return;
    case PBUF_MODE_ENCODE:
        if (n != 0) rc = pbuf_put_bytes(pb, empty ? "" : text, n);
        return;
    case PBUF_MODE_DECODE: {
        const uint32_t rest = left();
        if (rest == 0) {
            text = nullptr;
            len = 0;
            return;
        }
        text = reinterpret_cast<const char *>(pb->data + pb->cursor);
        len = static_cast<uint32_t>(strnlen(text, rest));
        // Bytes behind the first NUL are skipped as well: a rest of "ab", NUL, "cd" gives len 2
        // and leaves nothing to read. The field must therefore come last in its record.
        pb->cursor = pb->length;
        return;
    }
    default:
        rc = SYS_ERROR_INVALID_PARAMETER;
    }
}

void record_fields::rest_bytes(const uint8_t *&p, uint32_t &len) {
    if (rc != 0) return;
    switch (mode) {
    case PBUF_MODE_SIZE:
        *size += len;
        return;
    case PBUF_MODE_ENCODE:
        if (len != 0) rc = pbuf_put_bytes(pb, p, len);
        return;
    case PBUF_MODE_DECODE:
        len = left();
        p = len != 0 ? pb->data + pb->cursor : nullptr;
        pb->cursor = pb->length;
        return;
    default:
        rc = SYS_ERROR_INVALID_PARAMETER;
    }
}
