/*
 * Encodes and decodes SNMP v1 and v2c messages in BER, and converts binding values and OIDs to and
 * from text. A ber_buf_t is a moving cursor: decoding reads a header, then hands the content
 * length to a content routine, and nested elements get a buffer of their own so that inner errors
 * cannot run past them. Encoding opens a sequence with a reserved length field and must close
 * sequences innermost first. Results with the BER_FATAL bit stop the work, while other errors may
 * come with a usable value and are passed up. Octet strings are heap blocks owned by their
 * binding, so a decoded message has to be released. Diagnostics and dumps go through replaceable
 * hooks.
 */
#include "camera/snmp.h"

#include <cerrno>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>

#include "common/log.h"

namespace {

sys_debug_category_t g_snmp_debug;
// The initialiser is run for its side effect: it registers g_snmp_debug, whose number the default
// hooks test. The constant itself is not read, hence maybe_unused.
[[maybe_unused]] const int g_snmp_category = sys_debug_trace_register(&g_snmp_debug, "snmp");

// A result can be an error without being fatal. Callers that use this test instead of comparing
// with BER_OK go on with the value they got.
bool is_fatal(ber_result_t r) { return (r & BER_FATAL) != 0; }

} // namespace

// ---------------------------------------------------------------------------------------------
// Hooks

void snmp_error_default(const char *fmt, ...) {
    // Tested before any formatting, so a message costs almost nothing while the trace category is
    // off.
    if (!sys_debug_trace_on(g_snmp_debug.number)) return;
    char text[SYS_LOG_LINE_MAX];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    // The finished text is passed as an argument and not as the format, because it may contain
    // percent signs.
    sys_log_debug(NULL, "snmp", "SNMP: %s", text);
}

// Writes straight to stderr without a trace test and without adding a newline. The dump functions
// print one line in several calls and supply the line end themselves.
void snmp_print_default(const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    vfprintf(stderr, fmt, ap);
    va_end(ap);
}

// Appends the unread bytes of buf in hex to the message. Callers pass null when the position would
// tell nothing, for example after the element has been skipped.
void ber_error_default(const ber_buf_t *buf, const char *fmt, ...) {
    if (!sys_debug_trace_on(g_snmp_debug.number)) return;
    char text[SYS_LOG_LINE_MAX];
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    // vsnprintf returns the length it wanted to write, not what fitted, and a negative number on
    // failure. Clamping keeps text + used inside the array for the appends below.
    size_t used = n < 0 ? 0 : (size_t(n) < sizeof text ? size_t(n) : sizeof text - 1);
    // Each append below writes three characters and a terminator, such as " 3f", so four bytes
    // must remain. A long buffer is simply cut off in the log.
    if (buf != nullptr && used + 4 < sizeof text) {
        used += size_t(snprintf(text + used, sizeof text - used, " at"));
        for (uint32_t i = 0; i < buf->left && used + 4 < sizeof text; ++i)
            used += size_t(snprintf(text + used, sizeof text - used, " %02x", buf->p[i]));
    }
    sys_log_debug(NULL, "snmp", "ASN.1: %s", text);
}

// The hooks are called without a null test, so a replacement must be a real function. They are
// plain globals read without a lock and should be set before other threads use this code.
snmp_text_hook_t snmp_error_hook = snmp_error_default;
snmp_text_hook_t snmp_print_hook = snmp_print_default;
ber_error_hook_t ber_error_hook = ber_error_default;

// ---------------------------------------------------------------------------------------------
// BER decoding

ber_result_t ber_skip(ber_buf_t *buf, uint32_t n) {
    // The test comes before both updates, so a failed skip leaves the cursor where it was. p and
    // left must change together, since the bounds checks elsewhere rely on left alone.
    if (n > buf->left) return BER_END_OF_BUFFER;
    buf->p += n;
    buf->left -= n;
    return BER_OK;
}

// A tag byte (single-byte tag numbers only) and a definite length of at most two bytes.
ber_result_t ber_get_header(ber_buf_t *buf, uint8_t *tag, uint32_t *length) {
    // On failure neither the cursor nor the outputs change. On success the cursor stands on the
    // content, but nothing here checks that the content is really present: the caller has to
    // compare length with buf->left.
    if (buf->left < 1) {
        ber_error_hook(nullptr, "no identifier for header");
        return BER_END_OF_BUFFER;
    }
    if (buf->left < 2) {
        ber_error_hook(nullptr, "no length field");
        return BER_END_OF_BUFFER;
    }
    const uint8_t first = buf->p[1];
    // Short form: below 0x80 the byte is the length itself, so 30 05 is a sequence of 5 content
    // bytes.
    if (first < 0x80) {
        *tag = buf->p[0];
        *length = first;
        return ber_skip(buf, 2);
    }
    if (first == 0x80) {
        ber_error_hook(buf, "indefinite length not supported");
        return BER_FAILED;
    }
    // Long form: the low seven bits count the length bytes that follow. 82 01 2C gives count 2 and
    // length 0x012C = 300; the two-byte limit caps a length at 65535.
    const uint32_t count = first & 0x7Fu;
    if (count > 2) {
        ber_error_hook(buf, "long length too long (%u)", count);
        return BER_FAILED;
    }
    // Checks for tag, first length byte and count more bytes before the loop reads p[2 + i].
    if (buf->left < 2 + count) {
        ber_error_hook(buf, "long length truncated");
        return BER_END_OF_BUFFER;
    }
    uint32_t len = 0;
    for (uint32_t i = 0; i < count; ++i) len = (len << 8) | buf->p[2 + i];
    *tag = buf->p[0];
    *length = len;
    return ber_skip(buf, 2 + count);
}

namespace {

// The header of an element that must be of type `want`: its content length. Another type is
// complained of with `complaint` (a format taking the tag found) and refused.
ber_result_t ber_get_typed_header(ber_buf_t *buf, uint8_t want, const char *complaint,
                                  uint32_t *length) {
    uint8_t tag = 0;
    const ber_result_t r = ber_get_header(buf, &tag, length);
    if (r != BER_OK) return r;
    // The header has already been consumed at this point, so after BER_WRONG_TAG the cursor is on
    // the content of the unexpected element and not back at its tag.
    if (tag != want) {
        // The complaint is used as a format with the tag as its argument, so it must be a fixed
        // string with one unsigned conversion.
        ber_error_hook(buf, complaint, tag);
        return BER_WRONG_TAG;
    }
    return BER_OK;
}

// An integer's content must be in the buffer and not empty.
ber_result_t ber_check_integer_length(ber_buf_t *buf, uint32_t length) {
    if (length > buf->left) {
        ber_error_hook(buf, "truncated integer");
        return BER_END_OF_BUFFER;
    }
    if (length == 0) {
        ber_error_hook(buf, "zero-length integer");
        return BER_BAD_LENGTH;
    }
    return BER_OK;
}

} // namespace

// Consumes the header alone and guarantees that length content bytes follow. The caller then
// builds a sub-buffer from buf->p and length and skips the content in the outer buffer.
ber_result_t ber_get_sequence(ber_buf_t *buf, uint32_t *length) {
    uint8_t tag = 0;
    ber_result_t r = ber_get_header(buf, &tag, length);
    if (r != BER_OK) return r;
    if (tag != BER_TAG_SEQUENCE) {
        ber_error_hook(buf, "bad sequence type %u", tag);
        return BER_WRONG_TAG;
    }
    if (*length > buf->left) {
        ber_error_hook(buf, "truncated sequence");
        return BER_END_OF_BUFFER;
    }
    return BER_OK;
}

// Two's-complement big-endian content of at most 8 bytes, minimal.
ber_result_t ber_get_signed64(ber_buf_t *buf, uint32_t length, int64_t *value) {
    // An empty integer is still an error, but the caller gets a defined 0 with it. A truncated one
    // leaves *value untouched.
    if (length == 0) *value = 0;
    ber_result_t r = ber_check_integer_length(buf, length);
    if (r != BER_OK) return r;
    const uint8_t *c = buf->p;
    // Neither of these errors stops the decoding: the value is still formed, the content skipped
    // and r returned, so the caller can continue with the next element. Over-long content keeps
    // its last 8 bytes.
    if (length > 8) {
        ber_error_hook(buf, "integer too long %u", length);
        r = BER_OUT_OF_RANGE;
    } else if (length > 1 && ((c[0] == 0x00 && c[1] < 0x80) || (c[0] == 0xFF && c[1] >= 0x80))) {
        ber_error_hook(buf, "non-minimal integer");
        r = BER_BAD_LENGTH;
    }
    // Starting from all ones extends the sign of a negative number. FF 7F shifts in to ...FFFF7F,
    // which is -129; 00 80 starts from zero and gives 128.
    uint64_t v = (c[0] & 0x80) ? ~uint64_t(0) : 0;
    for (uint32_t i = 0; i < length; ++i) v = (v << 8) | c[i];
    *value = int64_t(v);
    ber_skip(buf, length);
    return r;
}

// Decodes at 64 bits first and narrows afterwards, so that over-long content is consumed whole.
// When the 64-bit step reports an error, *value is not written.
ber_result_t ber_get_integer_content(ber_buf_t *buf, uint32_t length, int32_t *value) {
    int64_t v = 0;
    ber_result_t r = ber_get_signed64(buf, length, &v);
    if (r != BER_OK) return r;
    // Minimal content of 5 to 8 bytes cannot fit 32 bits. The caller gets the low 32 bits together
    // with BER_BAD_LENGTH.
    if (length > 4) {
        *value = int32_t(uint32_t(uint64_t(v)));
        return BER_BAD_LENGTH;
    }
    *value = int32_t(v);
    return (v < INT32_MIN || v > INT32_MAX) ? BER_OUT_OF_RANGE : BER_OK;
}

ber_result_t ber_get_integer(ber_buf_t *buf, int32_t *value) {
    uint32_t length = 0;
    const ber_result_t r =
        ber_get_typed_header(buf, BER_TAG_INTEGER, "bad type for integer (%u)", &length);
    return r != BER_OK ? r : ber_get_integer_content(buf, length, value);
}

// Unsigned content: up to 8 value bytes, with one leading 0x00 when the top bit is set.
ber_result_t ber_get_unsigned64(ber_buf_t *buf, uint32_t length, uint64_t *value) {
    if (length == 0) *value = 0;
    ber_result_t r = ber_check_integer_length(buf, length);
    if (r != BER_OK) return r;
    const uint8_t *c = buf->p;
    uint64_t v = 0;
    // A set top bit would mean a negative number, and nine bytes fit only if the first is the 0x00
    // pad. So FF is refused, while 00 FF is 255.
    if ((c[0] & 0x80) != 0 || length > 9 || (length == 9 && c[0] != 0)) {
        ber_error_hook(buf, "unsigned out of range");
        r = BER_OUT_OF_RANGE;
        v = ~uint64_t(0);
    } else if (length > 1 && c[0] == 0x00 && c[1] < 0x80) {
        ber_error_hook(buf, "non-minimal unsigned");
        r = BER_BAD_LENGTH;
    }
    // For nine bytes the leading 0x00 is shifted out at the top, leaving the eight value bytes.
    for (uint32_t i = 0; i < length; ++i) v = (v << 8) | c[i];
    *value = v;
    ber_skip(buf, length);
    return r;
}

// The narrowed value is stored before the range checks, so a caller that tolerates a non-fatal
// result finds the low 32 bits. An error from the 64-bit step leaves *value as it was.
ber_result_t ber_get_uint32_content(ber_buf_t *buf, uint32_t length, uint32_t *value) {
    uint64_t v = 0;
    ber_result_t r = ber_get_unsigned64(buf, length, &v);
    if (r != BER_OK) return r;
    *value = uint32_t(v);
    // Five bytes is the most a 32-bit value needs: 00 FF FF FF FF. Five bytes can also hold more,
    // as in 01 00 00 00 00, which the next test catches.
    if (length > 5) {
        // The content has been skipped by now, so the hook gets no buffer: its bytes would belong
        // to the next element.
        ber_error_hook(nullptr, "uint32 too long %u", length);
        return BER_BAD_LENGTH;
    }
    if (v > UINT32_MAX) {
        ber_error_hook(nullptr, "uint32 too large %llu", (unsigned long long)v);
        return BER_OUT_OF_RANGE;
    }
    return BER_OK;
}

ber_result_t ber_get_timeticks(ber_buf_t *buf, uint32_t *value) {
    uint32_t length = 0;
    const ber_result_t r =
        ber_get_typed_header(buf, BER_TAG_TIMETICKS, "bad type for timeticks %u", &length);
    return r != BER_OK ? r : ber_get_uint32_content(buf, length, value);
}

ber_result_t ber_get_counter64_content(ber_buf_t *buf, uint32_t length, uint64_t *value) {
    return ber_get_unsigned64(buf, length, value);
}

// Copies at most size bytes but reports the full length in *out_length and consumes the whole
// content. After BER_OUT_OF_RANGE *out_length is therefore larger than what dst holds and must not
// be used to index it.
ber_result_t ber_get_octets_content(ber_buf_t *buf, uint32_t length, uint8_t *dst, uint32_t size,
                                    uint32_t *out_length) {
    if (length > buf->left) {
        ber_error_hook(buf, "truncatet octetstring");
        return BER_END_OF_BUFFER;
    }
    const uint32_t n = length < size ? length : size;
    // dst may be null when size is 0, and memcpy must not be given a null pointer even for zero
    // bytes.
    if (n > 0) memcpy(dst, buf->p, n);
    *out_length = length;
    ber_skip(buf, length);
    if (length > size) {
        ber_error_hook(nullptr, "octetstring truncated");
        return BER_OUT_OF_RANGE;
    }
    return BER_OK;
}

ber_result_t ber_get_octets(ber_buf_t *buf, uint8_t *dst, uint32_t size, uint32_t *out_length) {
    uint32_t length = 0;
    const ber_result_t r =
        ber_get_typed_header(buf, BER_TAG_OCTETS, "bad type for octetstring (%u)", &length);
    return r != BER_OK ? r : ber_get_octets_content(buf, length, dst, size, out_length);
}

// Base-128 sub-identifiers; the first carries the first two arcs (40 * X + Y, X at most 2).
ber_result_t ber_get_oid_content(ber_buf_t *buf, uint32_t length, snmp_oid_t *oid) {
    if (length > buf->left) {
        ber_error_hook(buf, "truncated OBJID");
        return BER_END_OF_BUFFER;
    }
    // Cleared after the truncation test, so content that does not fit the buffer leaves the
    // caller's OID unchanged.
    oid->count = 0;
    if (length == 0) {
        ber_error_hook(buf, "short OBJID");
        // Empty content yields 0.0, so the OID still has the two parts the encoder needs, along
        // with the error.
        oid->count = 2;
        oid->sub[0] = 0;
        oid->sub[1] = 0;
        return BER_BAD_LENGTH;
    }
    ber_result_t r = BER_OK;
    const uint8_t *c = buf->p;
    uint32_t i = 0;
    bool first = true;
    while (i < length) {
        uint64_t v = 0;
        bool big = false;
        bool done = false;
        // Collects seven bits per byte until one has a clear top bit: 82 2C gives 2 * 128 + 44 =
        // 300.
        while (i < length) {
            const uint8_t b = c[i++];
            v = (v << 7) | (b & 0x7Fu);
            // Masking to 32 bits after every byte keeps the next shift by 7 inside 64 bits however
            // long the sub-identifier is. The flag remembers the loss.
            if (v > UINT32_MAX) {
                big = true;
                v &= UINT32_MAX;
            }
            if ((b & 0x80) == 0) {
                done = true;
                break;
            }
        }
        // The content ended on a byte whose top bit promised another. The element is skipped
        // whole, and the sub-identifiers stored so far stay in oid.
        if (!done) {
            ber_error_hook(buf, "unterminated subid");
            ber_skip(buf, length);
            return BER_END_OF_BUFFER;
        }
        if (big) {
            ber_error_hook(buf, "OBID subid too larger");
            // Decoding goes on after an oversized sub-identifier, and the first such error is kept
            // as the result.
            if (r == BER_OK) r = BER_OUT_OF_RANGE;
        }
        uint32_t arcs[2];
        uint32_t n = 0;
        if (first) {
            // X is 0 or 1 only with Y below 40, so values from 80 on all belong to X = 2. 43
            // splits into 1.3, and 85 into 2.5.
            if (v >= 80) {
                arcs[0] = 2;
                arcs[1] = uint32_t(v - 80);
            } else {
                arcs[0] = uint32_t(v / 40);
                arcs[1] = uint32_t(v % 40);
            }
            n = 2;
            first = false;
        } else {
            arcs[0] = uint32_t(v);
            n = 1;
        }
        for (uint32_t k = 0; k < n; ++k) {
            // Tested before each store because the first sub-identifier adds two entries. When the
            // array is full, the leading SNMP_OID_MAX entries stay and an earlier error takes
            // priority over this one.
            if (oid->count >= SNMP_OID_MAX) {
                ber_error_hook(buf, "OID too long (%u)", SNMP_OID_MAX);
                ber_skip(buf, length);
                return r == BER_OK ? BER_BAD_LENGTH : r;
            }
            oid->sub[oid->count++] = arcs[k];
        }
    }
    ber_skip(buf, length);
    return r;
}

ber_result_t ber_get_oid(ber_buf_t *buf, snmp_oid_t *oid) {
    uint32_t length = 0;
    const ber_result_t r =
        ber_get_typed_header(buf, BER_TAG_OID, "bad type for OBJID (%u)", &length);
    return r != BER_OK ? r : ber_get_oid_content(buf, length, oid);
}

// Short content fills only the first bytes of address and leaves the rest as they were. The cursor
// moves by the encoded length, not by the number of bytes copied, so it lands on the next element.
ber_result_t ber_get_ipaddress_content(ber_buf_t *buf, uint32_t length, uint8_t address[4]) {
    if (length > buf->left) {
        ber_error_hook(buf, "truncated ip-address");
        return BER_END_OF_BUFFER;
    }
    ber_result_t r = BER_OK;
    uint32_t n = length;
    if (length < 4) {
        ber_error_hook(buf, "short length for ip-Address %u", length);
        r = BER_BAD_LENGTH;
    } else {
        n = 4;
    }
    if (n > 0) memcpy(address, buf->p, n);
    ber_skip(buf, length);
    return r;
}

ber_result_t ber_get_ipaddress(ber_buf_t *buf, uint8_t address[4]) {
    uint32_t length = 0;
    const ber_result_t r =
        ber_get_typed_header(buf, BER_TAG_IPADDRESS, "bad type for ip-address %u", &length);
    return r != BER_OK ? r : ber_get_ipaddress_content(buf, length, address);
}

ber_result_t ber_get_null_content(ber_buf_t *buf, uint32_t length) {
    if (length > buf->left) {
        ber_error_hook(buf, "truncated NULL");
        return BER_END_OF_BUFFER;
    }
    // A NULL with content is skipped before the error is returned, so parsing can continue behind
    // it.
    if (length != 0) {
        ber_error_hook(buf, "bad length for NULL (%u)", length);
        ber_skip(buf, length);
        return BER_BAD_LENGTH;
    }
    return BER_OK;
}

ber_result_t ber_get_null(ber_buf_t *buf) {
    uint32_t length = 0;
    const ber_result_t r =
        ber_get_typed_header(buf, BER_TAG_NULL, "bad type for NULL (%u)", &length);
    return r != BER_OK ? r : ber_get_null_content(buf, length);
}

// ---------------------------------------------------------------------------------------------
// BER encoding

uint32_t ber_put_length(uint8_t *bytes, uint32_t length) {
    if (length > 0xFFFF) {
        ber_error_hook(nullptr, "encoding length too long: (%u)", length);
        return 0;
    }
    if (length < 0x80) {
        if (bytes != nullptr) bytes[0] = uint8_t(length);
        return 1;
    }
    if (length <= 0xFF) {
        if (bytes != nullptr) {
            bytes[0] = 0x81;
            bytes[1] = uint8_t(length);
        }
        return 2;
    }
    if (bytes != nullptr) {
        bytes[0] = 0x82;
        bytes[1] = uint8_t(length >> 8);
        bytes[2] = uint8_t(length);
    }
    return 3;
}

ber_result_t ber_put_header(ber_buf_t *buf, uint8_t tag, uint32_t length) {
    // Measures first, so that nothing is written when the header does not fit.
    const uint32_t n = ber_put_length(nullptr, length);
    if (n == 0) return BER_FAILED;
    if (buf->left < 1 + n) return BER_END_OF_BUFFER;
    buf->p[0] = tag;
    ber_put_length(buf->p + 1, length);
    return ber_skip(buf, 1 + n);
}

// The length is not known yet: the widest form (0x82 and two bytes) is reserved and narrowed
// when the sequence is closed.
ber_result_t ber_open_sequence(ber_buf_t *buf, uint8_t tag, uint8_t **mark) {
    // Tag plus the three reserved length bytes. *mark remembers the tag's address, which
    // ber_close_sequence needs to find the length field again.
    if (buf->left < 4) return BER_END_OF_BUFFER;
    *mark = buf->p;
    buf->p[0] = tag;
    buf->p[1] = 0x82;
    buf->p[2] = 0xFF;
    buf->p[3] = 0xFF;
    return ber_skip(buf, 4);
}

// Computes the length from how far the cursor has moved since the sequence was opened. It must be
// called with the same buffer and with all inner sequences already closed, because closing one
// moves the cursor back and shortens the outer content.
ber_result_t ber_close_sequence(ber_buf_t *buf, uint8_t *mark) {
    uint8_t *content = mark + 4;
    const uint32_t length = uint32_t(buf->p - content);
    const uint32_t n = ber_put_length(mark + 1, length);
    if (n == 0) return BER_FAILED;
    // Three length bytes were reserved and n are needed. With 5 content bytes n is 1, so the
    // content slides down by 2 and 30 82 FF FF ... becomes 30 05 ...
    const uint32_t gap = 3 - n;
    if (gap > 0) {
        // Source and target overlap, hence memmove. Pointers into the content are stale
        // afterwards, but the marks of enclosing sequences lie before it and stay valid.
        memmove(content - gap, content, length);
        buf->p -= gap;
        buf->left += gap;
    }
    return BER_OK;
}

namespace {

// Writes tag, length and content as one element. The header goes out before the room for the
// content is checked, so on BER_END_OF_BUFFER the cursor may already stand behind a header without
// content; callers restore the buffer or drop it.
ber_result_t put_content(ber_buf_t *buf, uint8_t tag, const uint8_t *data, uint32_t length) {
    ber_result_t r = ber_put_header(buf, tag, length);
    if (r != BER_OK) return r;
    if (buf->left < length) return BER_END_OF_BUFFER;
    if (length > 0) memcpy(buf->p, data, length);
    return ber_skip(buf, length);
}

} // namespace

ber_result_t ber_put_signed64(ber_buf_t *buf, uint8_t tag, int64_t value) {
    uint8_t bytes[8];
    const uint64_t u = uint64_t(value);
    for (int i = 0; i < 8; ++i) bytes[i] = uint8_t(u >> (56 - 8 * i));
    uint32_t start = 0;
    // Drops leading bytes that merely repeat the sign bit of the next one, and keeps at least one
    // byte. 128 stays 00 80, since 80 alone would read as -128, while -128 shrinks to the single
    // byte 80.
    while (start < 7 && ((bytes[start] == 0x00 && bytes[start + 1] < 0x80) ||
                         (bytes[start] == 0xFF && bytes[start + 1] >= 0x80)))
        ++start;
    return put_content(buf, tag, bytes + start, 8 - start);
}

ber_result_t ber_put_integer(ber_buf_t *buf, int32_t value) {
    return ber_put_signed64(buf, BER_TAG_INTEGER, value);
}

ber_result_t ber_put_unsigned64(ber_buf_t *buf, uint8_t tag, uint64_t value) {
    // The extra zero byte in front keeps values with the top bit set positive. 255 is sent as 00
    // FF, and the largest 64-bit value takes all nine bytes.
    uint8_t bytes[9];
    bytes[0] = 0;
    for (int i = 0; i < 8; ++i) bytes[1 + i] = uint8_t(value >> (56 - 8 * i));
    uint32_t start = 0;
    while (start < 8 && bytes[start] == 0x00 && bytes[start + 1] < 0x80) ++start;
    return put_content(buf, tag, bytes + start, 9 - start);
}

ber_result_t ber_put_uint32(ber_buf_t *buf, uint8_t tag, uint32_t value) {
    return ber_put_unsigned64(buf, tag, value);
}

ber_result_t ber_put_timeticks(ber_buf_t *buf, uint32_t value) {
    return ber_put_unsigned64(buf, BER_TAG_TIMETICKS, value);
}

ber_result_t ber_put_counter64(ber_buf_t *buf, uint64_t value) {
    return ber_put_unsigned64(buf, BER_TAG_COUNTER64, value);
}

ber_result_t ber_put_octets(ber_buf_t *buf, const uint8_t *data, uint32_t length) {
    return put_content(buf, BER_TAG_OCTETS, data, length);
}

// Writes an OID even if it is malformed, patched into something encodable, and then returns
// BER_OUT_OF_RANGE. Callers that accept this test for fatal results only.
ber_result_t ber_put_oid(ber_buf_t *buf, const snmp_oid_t *oid) {
    bool range = false;
    uint32_t first = 0;
    uint32_t second = 0;
    uint32_t count = oid->count;
    // Missing leading parts count as 0, so an empty OID goes out as 0.0 and a lone 1 as 1.0.
    if (count == 0) {
        ber_error_hook(nullptr, "short oid");
        range = true;
    } else if (count == 1) {
        ber_error_hook(nullptr, "short oid");
        first = oid->sub[0];
        if (first > 2) ber_error_hook(nullptr, "oid[0] too large (%u)", first);
        range = true;
    } else {
        if (count > SNMP_OID_MAX) {
            ber_error_hook(nullptr, "oid too long %u", count);
            range = true;
            count = SNMP_OID_MAX;
        }
        first = oid->sub[0];
        second = oid->sub[1];
        // Under roots 0 and 1 the second part must stay below 40, otherwise the combined value
        // reads back as another OID: 1.40 gives 80, which decodes as 2.0.
        if (first > 2 || (first < 2 && second > 39)) {
            ber_error_hook(nullptr, "oid out of range (%u,%u)", first, second);
            range = true;
        }
    }
    // At most 128 sub-identifiers of at most 5 bytes each.
    uint8_t content[SNMP_OID_MAX * 5];
    uint32_t n = 0;
    // Splits v into groups of seven bits, lowest first, then writes them in reverse with the top
    // bit set on all but the last. 300 gives the groups 2C and 02 and is sent as 82 2C; the do
    // loop makes sure that 0 still produces one byte.
    auto put_sub = [&](uint32_t v) {
        uint8_t groups[5];
        int g = 0;
        do {
            groups[g++] = uint8_t(v & 0x7F);
            v >>= 7;
        } while (v != 0);
        while (g > 0) {
            --g;
            content[n++] = uint8_t(groups[g] | (g > 0 ? 0x80 : 0));
        }
    };
    put_sub(uint32_t(40u * first + second));
    for (uint32_t i = 2; i < count; ++i) put_sub(oid->sub[i]);
    ber_result_t r = put_content(buf, BER_TAG_OID, content, n);
    if (r != BER_OK) return r;
    return range ? BER_OUT_OF_RANGE : BER_OK;
}

ber_result_t ber_put_ipaddress(ber_buf_t *buf, const uint8_t address[4]) {
    return put_content(buf, BER_TAG_IPADDRESS, address, 4);
}

ber_result_t ber_put_null(ber_buf_t *buf) { return ber_put_header(buf, BER_TAG_NULL, 0); }

// n picks one of the consecutive exception tags, in the order no such object, no such instance,
// end of MIB view. The element has no content.
ber_result_t ber_put_exception(ber_buf_t *buf, uint8_t n) {
    return ber_put_header(buf, uint8_t(BER_TAG_EXCEPTION + n), 0);
}

// ---------------------------------------------------------------------------------------------
// Messages

namespace {

// Relies on the numeric order of the PDU types. The v1 trap is tested first because it lies below
// SNMP_PDU_GETBULK yet is limited to version 1, while the types from GETBULK on need version 2c.
// What is left is valid in both.
bool pdu_allowed(uint32_t version, uint32_t type) {
    if (type > SNMP_PDU_REPORT) return false;
    if (type == SNMP_PDU_TRAP_V1) return version == SNMP_VERSION_1;
    if (type >= SNMP_PDU_GETBULK) return version == SNMP_VERSION_2C;
    return true;
}

// Non-fatal results, such as an odd OID that was still written, do not stop the binding. On a
// fatal one the sequence stays open, and snmp_msg_encode rewinds the buffer.
ber_result_t put_binding(ber_buf_t *buf, const snmp_binding_t *b) {
    uint8_t *mark = nullptr;
    ber_result_t r = ber_open_sequence(buf, BER_TAG_SEQUENCE, &mark);
    if (r != BER_OK) return r;
    r = ber_put_oid(buf, &b->name);
    if (is_fatal(r)) return r;
    switch (b->syntax) {
    case SNMP_SYNTAX_NULL: r = ber_put_null(buf); break;
    case SNMP_SYNTAX_INTEGER: r = ber_put_integer(buf, b->value.integer); break;
    case SNMP_SYNTAX_OCTETS: r = ber_put_octets(buf, b->value.octets.data, b->value.octets.length); break;
    case SNMP_SYNTAX_OID: r = ber_put_oid(buf, &b->value.oid); break;
    case SNMP_SYNTAX_IPADDRESS: r = ber_put_ipaddress(buf, b->value.address); break;
    case SNMP_SYNTAX_COUNTER32: r = ber_put_uint32(buf, BER_TAG_COUNTER32, b->value.u32); break;
    case SNMP_SYNTAX_GAUGE32: r = ber_put_uint32(buf, BER_TAG_GAUGE32, b->value.u32); break;
    case SNMP_SYNTAX_TIMETICKS: r = ber_put_timeticks(buf, b->value.u32); break;
    case SNMP_SYNTAX_COUNTER64: r = ber_put_counter64(buf, b->value.u64); break;
    case SNMP_SYNTAX_NO_SUCH_OBJECT:
    case SNMP_SYNTAX_NO_SUCH_INSTANCE:
    case SNMP_SYNTAX_END_OF_MIB_VIEW:
        // The three exception syntaxes must stay consecutive, as the tag offset is their distance
        // from the first.
        r = ber_put_exception(buf, uint8_t(b->syntax - SNMP_SYNTAX_NO_SUCH_OBJECT));
        break;
    default: return BER_FAILED;
    }
    if (is_fatal(r)) return r;
    return ber_close_sequence(buf, mark);
}

} // namespace

// Appends the message at the cursor and stores the sequence marks in msg, so one msg cannot be
// encoded by two threads at once. On failure the sequences already opened still hold their
// placeholder length, so the buffer content counts only after SNMP_OK.
snmp_result_t snmp_msg_encode(snmp_msg_t *msg, ber_buf_t *buf) {
    if (ber_open_sequence(buf, BER_TAG_SEQUENCE, &msg->mark_outer) != BER_OK) return SNMP_FAILED;
    if (msg->version != SNMP_VERSION_1 && msg->version != SNMP_VERSION_2C) return SNMP_BAD_VERSION;
    // The version in memory is one above the number in the message, where v1 is 0 and v2c is 1.
    // snmp_msg_decode adds the one back.
    if (ber_put_integer(buf, int32_t(msg->version - 1)) != BER_OK) return SNMP_FAILED;
    // The bounded search also copes with a community that fills its space without a terminator.
    const size_t clen = strnlen(msg->community, SNMP_COMMUNITY_MAX);
    if (ber_put_octets(buf, reinterpret_cast<const uint8_t *>(msg->community), uint32_t(clen)) !=
        BER_OK)
        return SNMP_FAILED;
    if (!pdu_allowed(msg->version, msg->pdu_type)) return SNMP_FAILED;
    // The PDU type sits in the low bits of a constructed context tag: type 4, the v1 trap, becomes
    // A4.
    if (ber_open_sequence(buf, uint8_t(0xA0 + msg->pdu_type), &msg->mark_pdu) != BER_OK)
        return SNMP_FAILED;
    if (msg->pdu_type == SNMP_PDU_TRAP_V1) {
        // The v1 trap has its own header fields instead of request id, error status and error
        // index. The order of the calls is the order in the message.
        if (is_fatal(ber_put_oid(buf, &msg->enterprise)) ||
            ber_put_ipaddress(buf, msg->agent_address) != BER_OK ||
            ber_put_integer(buf, msg->generic_trap) != BER_OK ||
            ber_put_integer(buf, msg->specific_trap) != BER_OK ||
            ber_put_timeticks(buf, msg->time_stamp) != BER_OK)
            return SNMP_FAILED;
    } else {
        if (ber_put_integer(buf, msg->request_id) != BER_OK ||
            ber_put_integer(buf, msg->error_status) != BER_OK ||
            ber_put_integer(buf, msg->error_index) != BER_OK)
            return SNMP_FAILED;
    }
    if (ber_open_sequence(buf, BER_TAG_SEQUENCE, &msg->mark_bindings) != BER_OK)
        return SNMP_FAILED;
    // Limits the loop to the array, whatever count the caller has set.
    const uint32_t count =
        msg->binding_count < SNMP_BINDINGS_MAX ? msg->binding_count : SNMP_BINDINGS_MAX;
    for (uint32_t i = 0; i < count; ++i) {
        // A copy of the cursor is enough to undo a half-written binding, since nothing before it
        // has been changed.
        const ber_buf_t start = *buf;
        if (is_fatal(put_binding(buf, &msg->bindings[i]))) {
            *buf = start;
            return SNMP_FAILED;
        }
    }
    // Inner to outer: each close may pull the cursor back, and the next one derives its length
    // from the cursor.
    if (ber_close_sequence(buf, msg->mark_bindings) != BER_OK ||
        ber_close_sequence(buf, msg->mark_pdu) != BER_OK ||
        ber_close_sequence(buf, msg->mark_outer) != BER_OK)
        return SNMP_FAILED;
    return SNMP_OK;
}

// Frees the block of an octet string and turns the binding into NULL, so a second release does
// nothing. The syntax alone decides whether the union holds a pointer, so it has to match the
// value whenever this is called.
void snmp_binding_release(snmp_binding_t *binding) {
    if (binding->syntax == SNMP_SYNTAX_OCTETS) {
        free(binding->value.octets.data);
        binding->value.octets.data = nullptr;
        binding->value.octets.length = 0;
    }
    binding->syntax = SNMP_SYNTAX_NULL;
}

void snmp_msg_release(snmp_msg_t *msg) {
    // Goes through all slots and not just binding_count, which does not include a binding that
    // failed halfway. The message must therefore have been zeroed or decoded before.
    for (uint32_t i = 0; i < SNMP_BINDINGS_MAX; ++i) snmp_binding_release(&msg->bindings[i]);
}

namespace {

// One binding: SEQUENCE { name OID, value }. A non-fatal value result is returned as it is;
// anything that leaves the binding unusable is fatal.
ber_result_t get_binding(ber_buf_t *list, snmp_binding_t *b) {
    uint32_t length = 0;
    ber_result_t r = ber_get_sequence(list, &length);
    if (r != BER_OK) {
        snmp_error_hook("cannot parse varbind header");
        return is_fatal(r) ? r : BER_FAILED;
    }
    // The list cursor is moved past the whole element first. Whatever goes wrong inside, the next
    // binding starts at the right byte, and reads in here cannot go beyond this one.
    ber_buf_t in = {list->p, length};
    ber_skip(list, length);
    r = ber_get_oid(&in, &b->name);
    // Without a trustworthy name the value is useless, so even a mild OID error is turned into a
    // fatal one here.
    if (r != BER_OK) {
        snmp_error_hook("cannot parse binding objid");
        return is_fatal(r) ? r : BER_FAILED;
    }
    uint8_t tag = 0;
    uint32_t vlen = 0;
    r = ber_get_header(&in, &tag, &vlen);
    if (r != BER_OK) {
        snmp_error_hook("cannot parse binding value header");
        return r;
    }
    switch (tag) {
    case BER_TAG_INTEGER:
        b->syntax = SNMP_SYNTAX_INTEGER;
        r = ber_get_integer_content(&in, vlen, &b->value.integer);
        break;
    case BER_TAG_OCTETS: {
        uint8_t *data = nullptr;
        if (vlen > 0) {
            // Avoids allocating for a length the message does not contain. The call fails on its
            // bounds check before it touches the null destination, and gives the usual message and
            // result.
            if (vlen > in.left) {
                r = ber_get_octets_content(&in, vlen, nullptr, 0, &b->value.octets.length);
                break;
            }
            data = static_cast<uint8_t *>(malloc(vlen));
            if (data == nullptr) {
                snmp_error_hook("%s", strerror(errno));
                return BER_FAILED;
            }
        }
        uint32_t got = 0;
        // The destination is exactly vlen bytes, so the content is never cut. An empty string
        // skips the allocation and has null data and length 0.
        r = ber_get_octets_content(&in, vlen, data, vlen, &got);
        if (is_fatal(r)) {
            free(data);
            break;
        }
        // Set only once the block belongs to the binding. If the syntax were set earlier, the
        // release below would act on a block that was not handed over.
        b->syntax = SNMP_SYNTAX_OCTETS;
        b->value.octets.data = data;
        b->value.octets.length = got;
        break;
    }
    case BER_TAG_NULL:
        b->syntax = SNMP_SYNTAX_NULL;
        r = ber_get_null_content(&in, vlen);
        break;
    case BER_TAG_OID:
        b->syntax = SNMP_SYNTAX_OID;
        r = ber_get_oid_content(&in, vlen, &b->value.oid);
        break;
    case BER_TAG_IPADDRESS:
        b->syntax = SNMP_SYNTAX_IPADDRESS;
        r = ber_get_ipaddress_content(&in, vlen, b->value.address);
        break;
    case BER_TAG_COUNTER32:
    case BER_TAG_GAUGE32:
    case BER_TAG_TIMETICKS:
        b->syntax = tag == BER_TAG_COUNTER32 ? SNMP_SYNTAX_COUNTER32
                    : tag == BER_TAG_GAUGE32 ? SNMP_SYNTAX_GAUGE32
                                             : SNMP_SYNTAX_TIMETICKS;
        r = ber_get_uint32_content(&in, vlen, &b->value.u32);
        break;
    case BER_TAG_COUNTER64:
        b->syntax = SNMP_SYNTAX_COUNTER64;
        r = ber_get_counter64_content(&in, vlen, &b->value.u64);
        break;
    case BER_TAG_EXCEPTION:
    case BER_TAG_EXCEPTION + 1:
    case BER_TAG_EXCEPTION + 2:
        // Maps consecutive tags onto consecutive syntaxes, the reverse of the step in put_binding.
        b->syntax = SNMP_SYNTAX_NO_SUCH_OBJECT + (tag - BER_TAG_EXCEPTION);
        r = ber_get_null_content(&in, vlen);
        break;
    default:
        snmp_error_hook("bad binding value type 0x%x", tag);
        ber_skip(&in, vlen);
        return BER_WRONG_TAG;
    }
    // A non-fatal result falls through with syntax and value in place, and snmp_msg_decode reports
    // it with the binding's position.
    if (is_fatal(r)) {
        snmp_error_hook("cannot parse binding value");
        snmp_binding_release(b);
        return r;
    }
    if (in.left > 0) snmp_error_hook("ignoring junk at end of binding");
    return r;
}

// A header field that must decode cleanly: fatal results keep their kind, the others fail.
ber_result_t required(ber_result_t r) { return r == BER_OK || is_fatal(r) ? r : BER_FAILED; }

// Translates BER results for callers of the message layer. A wrong tag counts as a bad version as
// long as msg->version has not been set, and as bad encoding afterwards.
snmp_result_t map_result(ber_result_t r, const snmp_msg_t *msg) {
    switch (r) {
    case BER_OK: return SNMP_OK;
    case BER_BAD_LENGTH: return SNMP_BAD_LENGTH;
    case BER_OUT_OF_RANGE: return SNMP_OUT_OF_RANGE;
    case BER_WRONG_TAG: return msg->version == SNMP_VERSION_INVALID ? SNMP_BAD_VERSION : SNMP_BAD_ENCODING;
    default: return SNMP_FAILED;
    }
}

// Frees the bindings only if the mapped result is SNMP_FAILED. With any other result the message
// keeps what was decoded so far, and the caller has to release it.
snmp_result_t decode_fail(snmp_msg_t *msg, ber_result_t r) {
    const snmp_result_t s = map_result(r, msg);
    if (s == SNMP_FAILED) snmp_msg_release(msg);
    return s;
}

} // namespace

// Takes one message from buf and leaves the cursor behind it. Octet strings in msg belong to the
// caller, who frees them with snmp_msg_release. *out_index is the 1-based position of the first
// binding with a non-fatal error, or 0 if there was none.
snmp_result_t snmp_msg_decode(ber_buf_t *buf, snmp_msg_t *msg, uint32_t *out_index) {
    // Overwrites msg without releasing it, so a message used before must be released first. The
    // zeroed slots also let snmp_msg_release run over bindings that were never filled.
    memset(msg, 0, sizeof *msg);
    *out_index = 0;
    uint32_t length = 0;
    uint8_t tag = 0;
    ber_result_t r = ber_get_header(buf, &tag, &length);
    if (r != BER_OK || tag != BER_TAG_SEQUENCE) {
        snmp_error_hook("cannot decode pdu header");
        return SNMP_FAILED;
    }
    if (length > buf->left) {
        snmp_error_hook("outer sequence value too short");
        return SNMP_FAILED;
    }
    if (length < buf->left) snmp_error_hook("ignoring trailing junk in message");
    // From here on everything is read through nested buffers: in for the message, pdu for the PDU
    // and list for the bindings. A length that lies can then do no more than exhaust its own
    // level.
    ber_buf_t in = {buf->p, length};
    ber_skip(buf, length);

    int32_t version = 0;
    r = required(ber_get_integer(&in, &version));
    if (r != BER_OK) {
        snmp_error_hook("cannot decode version");
        return decode_fail(msg, r);
    }
    if (version != 0 && version != 1) {
        snmp_error_hook("unsupported SNMP version");
        return SNMP_BAD_VERSION;
    }
    msg->version = uint32_t(version) + 1;
    uint32_t clen = 0;
    r = required(ber_get_octets(&in, reinterpret_cast<uint8_t *>(msg->community),
                                SNMP_COMMUNITY_MAX, &clen));
    if (r != BER_OK) {
        snmp_error_hook("cannot decode community");
        return decode_fail(msg, r);
    }
    // An over-long community has already failed above, so clen is at most SNMP_COMMUNITY_MAX. The
    // array needs one byte more than that for the terminator.
    msg->community[clen] = '\0';

    r = ber_get_header(&in, &tag, &length);
    if (r != BER_OK) {
        snmp_error_hook("cannot get pdu header");
        return decode_fail(msg, BER_FAILED);
    }
    // Accepts constructed context tags, A0 to BF. The low five bits are the type, so A2 is type 2,
    // and pdu_allowed refuses the numbers without a meaning.
    if (tag < 0xA0 || tag > 0xBF) {
        snmp_error_hook("bad pdu header tag");
        return decode_fail(msg, BER_FAILED);
    }
    const uint32_t type = tag & 0x1Fu;
    if (!pdu_allowed(msg->version, type)) {
        snmp_error_hook("bad pdu type %u", type);
        return decode_fail(msg, BER_FAILED);
    }
    if (length > in.left) {
        snmp_error_hook("pdu length too long");
        return decode_fail(msg, BER_FAILED);
    }
    msg->pdu_type = type;
    ber_buf_t pdu = {in.p, length};
    ber_skip(&in, length);

    if (type == SNMP_PDU_TRAP_V1) {
        static const char *const texts[] = {"cannot parse trap enterprise",
                                            "cannot parse trap agent address",
                                            "cannot parse 'generic-trap'",
                                            "cannot parse 'specific-trap'",
                                            "cannot parse trap 'time-stamp'"};
        // The steps follow the order of the fields in the message, and the step number also
        // selects the error text. Cases and texts must be changed together.
        for (int step = 0; step < 5; ++step) {
            switch (step) {
            case 0: r = ber_get_oid(&pdu, &msg->enterprise); break;
            case 1: r = ber_get_ipaddress(&pdu, msg->agent_address); break;
            case 2: r = ber_get_integer(&pdu, &msg->generic_trap); break;
            case 3: r = ber_get_integer(&pdu, &msg->specific_trap); break;
            default: r = ber_get_timeticks(&pdu, &msg->time_stamp); break;
            }
            r = required(r);
            if (r != BER_OK) {
                snmp_error_hook("%s", texts[step]);
                return decode_fail(msg, r);
            }
        }
    } else {
        static const char *const texts[] = {"cannot parse 'request-id'",
                                            "cannot parse 'error_status'",
                                            "cannot parse 'error_index'"};
        // Fields and texts are paired by index and listed in message order.
        int32_t *fields[] = {&msg->request_id, &msg->error_status, &msg->error_index};
        for (int step = 0; step < 3; ++step) {
            r = required(ber_get_integer(&pdu, fields[step]));
            if (r != BER_OK) {
                snmp_error_hook("%s", texts[step]);
                return decode_fail(msg, r);
            }
        }
    }
    r = ber_get_sequence(&pdu, &length);
    if (r != BER_OK) {
        snmp_error_hook("cannot get varlist header");
        return decode_fail(msg, required(r));
    }
    ber_buf_t list = {pdu.p, length};
    ber_skip(&pdu, length);
    ber_result_t first = BER_OK;
    // Ends because each successful get_binding takes at least a header off the list.
    while (list.left > 0) {
        if (msg->binding_count >= SNMP_BINDINGS_MAX) {
            snmp_error_hook("too many bindings (> %u) in PDU", SNMP_BINDINGS_MAX);
            // Too many bindings fail the whole message, and the ones already decoded are freed.
            return decode_fail(msg, BER_FAILED);
        }
        snmp_binding_t *b = &msg->bindings[msg->binding_count];
        r = get_binding(&list, b);
        if (is_fatal(r)) return decode_fail(msg, r);
        // Counted only after the fatal check, so binding_count covers just the bindings that can
        // be used, including those with a non-fatal error.
        ++msg->binding_count;
        // Keeps the first error and its position but goes on decoding, so the caller gets the
        // remaining bindings as well.
        if (r != BER_OK && first == BER_OK) {
            first = r;
            *out_index = msg->binding_count;
        }
    }
    if (pdu.left > 0) snmp_error_hook("ignoring trailing junk after pdu");
    return map_result(first, msg);
}

// Tells whether buf starts with a complete message, without moving the cursor. Returns its total
// size with header, 0 if more bytes are needed, and -1 if the start cannot be a message, which
// more data would not mend.
int snmp_msg_frame_length(const ber_buf_t *buf) {
    if (buf->left == 0) return 0;
    // Checked as soon as one byte is there, so wrong data is refused without waiting for a length.
    if (buf->p[0] != BER_TAG_SEQUENCE) {
        ber_error_hook(buf, "bad sequence type %u", buf->p[0]);
        return -1;
    }
    if (buf->left < 2) return 0;
    const uint8_t first = buf->p[1];
    uint32_t header = 2;
    uint32_t length = first;
    if (first == 0x80) {
        ber_error_hook(buf, "indefinite length not supported");
        return -1;
    }
    if (first > 0x80) {
        const uint32_t count = first & 0x7Fu;
        if (count > 2) {
            ber_error_hook(buf, "long length too long (%u)", count);
            return -1;
        }
        if (buf->left < 2 + count) return 0;
        length = 0;
        for (uint32_t i = 0; i < count; ++i) length = (length << 8) | buf->p[2 + i];
        // Two fixed bytes plus the length bytes: 30 82 01 2C has a header of 4 and content of 300,
        // so 304 bytes make the message.
        header += count;
    }
    if (buf->left < header + length) return 0;
    return int(header + length);
}

// ---------------------------------------------------------------------------------------------
// Copies, texts and OIDs

int snmp_binding_copy(snmp_binding_t *dst, const snmp_binding_t *src) {
    dst->name = src->name;
    dst->syntax = src->syntax;
    dst->value = src->value;
    if (src->syntax == SNMP_SYNTAX_OCTETS) {
        // The assignment above has copied the pointer too. Clearing it stops dst from ever
        // sharing, and later freeing, the block of src.
        dst->value.octets.data = nullptr;
        if (src->value.octets.length > 0) {
            dst->value.octets.data = static_cast<uint8_t *>(malloc(src->value.octets.length));
            if (dst->value.octets.data == nullptr) {
                dst->syntax = SNMP_SYNTAX_NULL;
                dst->value.octets.length = 0;
                return -1;
            }
            memcpy(dst->value.octets.data, src->value.octets.data, src->value.octets.length);
        }
    }
    return 0;
}

namespace {

// C notation: decimal, 0x hexadecimal or leading-0 octal, the whole text consumed.
bool number_from_text(const char *text, bool is_signed, uint64_t *out) {
    if (*text == '\0') return false;
    char *end = nullptr;
    // strtoll and strtoull set errno on overflow but do not clear it, so an old value would look
    // like a failure.
    errno = 0;
    if (is_signed) {
        const long long v = strtoll(text, &end, 0);
        if (errno != 0 || *end != '\0') return false;
        *out = uint64_t(v);
    } else {
        // strtoull accepts a minus sign and wraps the number around, so "-1" would become the
        // largest value.
        if (*text == '-') return false;
        const unsigned long long v = strtoull(text, &end, 0);
        if (errno != 0 || *end != '\0') return false;
        *out = v;
    }
    return true;
}

// Accepts decimal numbers separated by single dots, without a dot at the start or end: "1.3.6"
// passes, ".1.3" and "1.3." do not. Empty text gives an OID with no entries and counts as success.
// On failure oid may be partly filled.
bool oid_from_text(const char *text, snmp_oid_t *oid) {
    oid->count = 0;
    const char *p = text;
    while (*p != '\0') {
        if (*p < '0' || *p > '9') return false;
        uint64_t v = 0;
        while (*p >= '0' && *p <= '9') {
            v = v * 10 + uint64_t(*p - '0');
            // Checked after each digit, so v never grows enough to overflow 64 bits.
            if (v > UINT32_MAX) return false;
            ++p;
        }
        if (oid->count >= SNMP_OID_MAX) return false;
        oid->sub[oid->count++] = uint32_t(v);
        if (*p == '.') {
            ++p;
            if (*p == '\0') return false;
        } else if (*p != '\0') {
            return false;
        }
    }
    return true;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A growing octet block (steps of 100 bytes).
struct octet_block {
    uint8_t *data = nullptr;
    uint32_t length = 0;
    uint32_t size = 0;
    // The block has no destructor: whoever holds it frees data or passes it on. If growing fails,
    // realloc leaves the old block valid and data still points to it, so the caller can free it.
    bool put(uint8_t b) {
        if (length == size) {
            uint8_t *grown = static_cast<uint8_t *>(realloc(data, size + 100));
            if (grown == nullptr) return false;
            data = grown;
            size += 100;
        }
        data[length++] = b;
        return true;
    }
};

bool octets_quoted(const char *p, octet_block *block) {
    ++p; // opening quote
    while (*p != '\0' && *p != '"') {
        uint8_t b = uint8_t(*p++);
        // A backslash as the very last character has nothing to escape and is stored as it is.
        if (b == '\\' && *p != '\0') {
            const char e = *p++;
            switch (e) {
            case 'a': b = '\a'; break;
            case 'b': b = '\b'; break;
            case 'f': b = '\f'; break;
            case 'n': b = '\n'; break;
            case 'r': b = '\r'; break;
            case 't': b = '\t'; break;
            case 'v': b = '\v'; break;
            case 'x': {
                unsigned v = 0;
                int n = 0;
                while (n < 2 && hex_digit(*p) >= 0) v = v * 16 + unsigned(hex_digit(*p++)), ++n;
                // \x takes up to two hex digits, so \x41 is 65. Without any digit the x stands for
                // itself.
                b = n > 0 ? uint8_t(v) : uint8_t('x');
                break;
            }
            default:
                if (e >= '0' && e <= '7') {
                    unsigned v = unsigned(e - '0');
                    // The first octal digit has already been read, so at most two more follow:
                    // \101 is 65, and \0 is a zero byte.
                    int n = 1;
                    while (n < 3 && *p >= '0' && *p <= '7') v = v * 8 + unsigned(*p++ - '0'), ++n;
                    b = uint8_t(v);
                } else {
                    b = uint8_t(e);
                }
            }
        }
        if (!block->put(b)) return false;
    }
    // A missing closing quote is accepted; after it nothing may follow.
    return *p == '\0' || p[1] == '\0';
}

// Reads hex numbers separated by colons: "1:2a:ff" gives 01 2A FF. One colon at the end is
// accepted, an empty number between two colons is not. Empty text gives an empty block.
bool octets_hex(const char *p, octet_block *block) {
    while (*p != '\0') {
        unsigned v = 0;
        int n = 0;
        while (hex_digit(*p) >= 0) {
            v = v * 16 + unsigned(hex_digit(*p++));
            // Limits the value and not the digits, so "001" is 1 and "100" is refused.
            if (v > 0xFF) return false;
            ++n;
        }
        if (n == 0) return false;
        if (!block->put(uint8_t(v))) return false;
        if (*p == ':') ++p;
        else if (*p != '\0') return false;
    }
    return true;
}

} // namespace

// Strict dotted decimal with exactly four parts; leading zeros do not mean octal. address may be
// partly written when false is returned.
bool snmp_ipv4_from_text(const char *text, uint8_t address[4]) {
    const char *p = text;
    for (int i = 0; i < 4; ++i) {
        if (*p < '0' || *p > '9') return false;
        unsigned v = 0;
        int digits = 0;
        while (*p >= '0' && *p <= '9') {
            v = v * 10 + unsigned(*p++ - '0');
            // Limits both digits and value, so "256" and "0001" fail.
            if (++digits > 3 || v > 255) return false;
        }
        address[i] = uint8_t(v);
        // The dot is consumed only after the first three parts. After the fourth, the final test
        // demands the end of the text.
        if (i < 3 && *p++ != '.') return false;
    }
    return *p == '\0';
}

// Parses text as the given syntax and stores the result. Each case works on local values first, so
// a failure returns -1 with the binding unchanged. An octet block the binding already owns is
// overwritten, not freed, and must be released beforehand.
int snmp_value_from_text(const char *text, snmp_syntax_t syntax, snmp_binding_t *binding) {
    uint64_t v = 0;
    switch (syntax) {
    case SNMP_SYNTAX_INTEGER:
        if (!number_from_text(text, true, &v)) return -1;
        binding->value.integer = int32_t(int64_t(v));
        break;
    case SNMP_SYNTAX_COUNTER64:
        if (!number_from_text(text, false, &v)) return -1;
        binding->value.u64 = v;
        break;
    case SNMP_SYNTAX_COUNTER32:
    case SNMP_SYNTAX_GAUGE32:
    case SNMP_SYNTAX_TIMETICKS:
        if (!number_from_text(text, false, &v) || v > UINT32_MAX) return -1;
        binding->value.u32 = uint32_t(v);
        break;
    case SNMP_SYNTAX_OID: {
        snmp_oid_t oid;
        if (!oid_from_text(text, &oid)) return -1;
        binding->value.oid = oid;
        break;
    }
    case SNMP_SYNTAX_IPADDRESS: {
        uint8_t a[4];
        if (!snmp_ipv4_from_text(text, a)) {
            struct addrinfo hints;
            memset(&hints, 0, sizeof hints);
            hints.ai_family = AF_INET;
            struct addrinfo *list = nullptr;
            // Text that is not a dotted address is looked up as a host name, which can block on
            // the resolver. The first IPv4 result is taken.
            if (*text == '\0' || getaddrinfo(text, nullptr, &hints, &list) != 0 || list == nullptr)
                return -1;
            // sin_addr is in network byte order, so copying its bytes gives the address in written
            // order.
            memcpy(a, &reinterpret_cast<const sockaddr_in *>(list->ai_addr)->sin_addr, 4);
            freeaddrinfo(list);
        }
        memcpy(binding->value.address, a, 4);
        break;
    }
    case SNMP_SYNTAX_NULL:
    case SNMP_SYNTAX_NO_SUCH_OBJECT:
    case SNMP_SYNTAX_NO_SUCH_INSTANCE:
    case SNMP_SYNTAX_END_OF_MIB_VIEW:
        if (*text != '\0') return -1;
        break;
    case SNMP_SYNTAX_OCTETS: {
        octet_block block;
        const bool ok = text[0] == '"' ? octets_quoted(text, &block) : octets_hex(text, &block);
        if (!ok) {
            free(block.data);
            return -1;
        }
        // Ownership of the block passes to the binding here.
        binding->value.octets.data = block.data;
        binding->value.octets.length = block.length;
        break;
    }
    default: return -1;
    }
    binding->syntax = syntax;
    return 0;
}

// Compares part by part as numbers, so 1.3.9 comes before 1.3.10. If one OID is the start of the
// other, the shorter comes first: 1.3 is before 1.3.6.
int snmp_oid_compare(const snmp_oid_t *a, const snmp_oid_t *b) {
    const uint32_t n = a->count < b->count ? a->count : b->count;
    for (uint32_t i = 0; i < n; ++i)
        if (a->sub[i] != b->sub[i]) return a->sub[i] < b->sub[i] ? -1 : 1;
    if (a->count == b->count) return 0;
    return a->count < b->count ? -1 : 1;
}

// Parts that do not fit within SNMP_OID_MAX are dropped without notice. a and b must be different
// objects, or the loop limit would grow with every entry added.
void snmp_oid_append(snmp_oid_t *a, const snmp_oid_t *b) {
    for (uint32_t i = 0; i < b->count && a->count < SNMP_OID_MAX; ++i) a->sub[a->count++] = b->sub[i];
}

// True if b starts with all of a. Equal OIDs match, and an empty a matches everything.
bool snmp_oid_is_prefix(const snmp_oid_t *a, const snmp_oid_t *b) {
    if (a->count > b->count) return false;
    for (uint32_t i = 0; i < a->count; ++i)
        if (a->sub[i] != b->sub[i]) return false;
    return true;
}

void snmp_oid_slice(snmp_oid_t *dst, const snmp_oid_t *src, uint32_t from, uint32_t to) {
    dst->count = 0;
    if (to > src->count) to = src->count;
    for (uint32_t i = from; i < to; ++i) dst->sub[dst->count++] = src->sub[i];
}

// buffer must have SNMP_OID_TEXT_SIZE bytes, because the size is assumed and not passed. An OID
// without parts gives an empty string.
char *snmp_oid_to_text(const snmp_oid_t *oid, char *buffer) {
    size_t used = 0;
    buffer[0] = '\0';
    const uint32_t n = oid->count < SNMP_OID_MAX ? oid->count : SNMP_OID_MAX;
    for (uint32_t i = 0; i < n; ++i)
        used += size_t(snprintf(buffer + used, SNMP_OID_TEXT_SIZE - used, i == 0 ? "%u" : ".%u",
                                oid->sub[i]));
    return buffer;
}

// The result is valid until the next call on the same thread. Two calls within one print statement
// would both show the later text.
char *snmp_oid_to_text_static(const snmp_oid_t *oid) {
    // One buffer per thread: the camera drivers of several comm groups call this at once.
    static thread_local char text[SNMP_OID_TEXT_SIZE];
    return snmp_oid_to_text(oid, text);
}

// ---------------------------------------------------------------------------------------------
// Dumps

void snmp_binding_dump(const snmp_binding_t *b) {
    const snmp_binding_t &v = *b;
    switch (v.syntax) {
    case SNMP_SYNTAX_NULL: snmp_print_hook("NULL"); break;
    case SNMP_SYNTAX_INTEGER: snmp_print_hook("INTEGER %d", v.value.integer); break;
    case SNMP_SYNTAX_OCTETS:
        snmp_print_hook("OCTET STRING %lu:", (unsigned long)v.value.octets.length);
        for (uint32_t i = 0; i < v.value.octets.length; ++i)
            snmp_print_hook(" %02x", v.value.octets.data[i]);
        break;
    case SNMP_SYNTAX_OID: {
        char text[SNMP_OID_TEXT_SIZE];
        snmp_print_hook("OID %s", snmp_oid_to_text(&v.value.oid, text));
        break;
    }
    case SNMP_SYNTAX_IPADDRESS:
        snmp_print_hook("IPADDRESS %u.%u.%u.%u", v.value.address[0], v.value.address[1],
                        v.value.address[2], v.value.address[3]);
        break;
    case SNMP_SYNTAX_COUNTER32: snmp_print_hook("COUNTER %u", v.value.u32); break;
    case SNMP_SYNTAX_GAUGE32: snmp_print_hook("GAUGE %u", v.value.u32); break;
    case SNMP_SYNTAX_TIMETICKS: snmp_print_hook("TIMETICKS %u", v.value.u32); break;
    case SNMP_SYNTAX_COUNTER64: snmp_print_hook("COUNTER64 %lld", (long long)v.value.u64); break;
    case SNMP_SYNTAX_NO_SUCH_OBJECT: snmp_print_hook("NoSuchObject"); break;
    case SNMP_SYNTAX_NO_SUCH_INSTANCE: snmp_print_hook("NoSuchInstance"); break;
    case SNMP_SYNTAX_END_OF_MIB_VIEW: snmp_print_hook("EndOfMibView"); break;
    default: snmp_print_hook("UNKNOWN SYNTAX %u", v.syntax); break;
    }
}

void snmp_msg_dump(const snmp_msg_t *msg) {
    // Indexed by pdu_type, so the order must follow the PDU numbers. The test against
    // SNMP_PDU_REPORT keeps larger numbers out of the table.
    static const char *const types[] = {"GET",    "GETNEXT", "RESPONSE", "SET",   "TRAPv1",
                                        "GETBULK", "INFORM", "TRAPv2",   "REPORT"};
    const char *version = msg->version == SNMP_VERSION_1    ? "SNMPv1"
                          : msg->version == SNMP_VERSION_2C ? "SNMPv2c"
                                                            : "v?";
    // An unknown type loses its header line only; the bindings are still printed below.
    if (msg->pdu_type > SNMP_PDU_REPORT) {
        snmp_print_hook("bad pdu type %u\n", msg->pdu_type);
    } else {
        snmp_print_hook("%s %s '%s'", types[msg->pdu_type], version, msg->community);
        if (msg->pdu_type == SNMP_PDU_TRAP_V1) {
            char text[SNMP_OID_TEXT_SIZE];
            snmp_print_hook(" enterprise=%s", snmp_oid_to_text(&msg->enterprise, text));
            snmp_print_hook(" agent_addr=%u.%u.%u.%u", msg->agent_address[0],
                            msg->agent_address[1], msg->agent_address[2], msg->agent_address[3]);
            snmp_print_hook(" generic_trap=%d", msg->generic_trap);
            snmp_print_hook(" specific_trap=%d", msg->specific_trap);
            snmp_print_hook(" time-stamp=%u\n", msg->time_stamp);
        } else {
            snmp_print_hook(" request_id=%d", msg->request_id);
            snmp_print_hook(" error_status=%d", msg->error_status);
            snmp_print_hook(" error_index=%d\n", msg->error_index);
        }
    }
    const uint32_t count =
        msg->binding_count < SNMP_BINDINGS_MAX ? msg->binding_count : SNMP_BINDINGS_MAX;
    // Indices are printed from 0, whereas the position reported by snmp_msg_decode starts at 1.
    for (uint32_t i = 0; i < count; ++i) {
        char text[SNMP_OID_TEXT_SIZE];
        snmp_print_hook(" [%u]: ", i);
        snmp_print_hook("%s=", snmp_oid_to_text(&msg->bindings[i].name, text));
        snmp_binding_dump(&msg->bindings[i]);
        snmp_print_hook("\n");
    }
}
