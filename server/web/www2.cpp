// The web server's page machinery: the work-buffer pool, the bounded copy and append, the
// message buffer, the request-parameter reader and the conversion of answers to Windows-1250.
#include "web/www2.h"

#include <algorithm>
#include <cerrno>
#include <civetweb.h>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iconv.h>
#include <vector>

#include "base/status.h"
#include "web/json_writer.h"
#include "web/www2_internal.h"
#include "common/convert.h"

namespace {

// The object the civetweb callbacks reach (set by create, cleared by destroy).
vqxs_www2_t *g_www = nullptr;

const char *const k_overflow_data = "VQX server error: too much data to send";

// Overflow of a bounded copy: empties dst, logs and fills the message buffer. op is "strncpy"
// or "strncat".
int overflow(vqxs_www2_t *www, char *dst, const char *src, const char *op) {
    if (dst != nullptr) dst[0] = '\0';
    char quote[64];
    sys_strlcpy(quote, src != nullptr ? src : "", sizeof quote);
    vqxs_log(5, "www: vqxs_www2_%s: buffer size too small (%s)", op, quote);
    if (www != nullptr) {
        if (www->message_mode != 0)
            vqxs_www2_set_message(
                www, "VQX server internal error: %s buffer size is too small (%s)", op, quote);
        else
            vqxs_www2_set_message(www, "%s", k_overflow_data);
    }
    return VQXS_E_INTERNAL;
}

bool is_upper_hex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

int hex_value(char c) {
    return c <= '9' ? c - '0' : c - 'A' + 10;
}

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Length of the valid UTF-8 sequence at p (at most n bytes), 0 when it is not one.
size_t utf8_sequence(const unsigned char *p, size_t n, uint32_t *cp) {
    if (n == 0) return 0;
    unsigned char c = p[0];
    if (c < 0x80) {
        *cp = c;
        return 1;
    }
    size_t len;
    uint32_t v;
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
        v = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        v = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        v = c & 0x07;
    } else {
        return 0;
    }
    if (n < len) return 0;
    for (size_t i = 1; i < len; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        v = (v << 6) | (p[i] & 0x3F);
    }
    // Overlong forms, surrogates and values beyond U+10FFFF are not UTF-8.
    if ((len == 3 && v < 0x800) || (len == 4 && (v < 0x10000 || v > 0x10FFFF)) ||
        (v >= 0xD800 && v <= 0xDFFF))
        return 0;
    *cp = v;
    return len;
}

bool valid_utf8(const char *s, size_t n) {
    const auto *p = reinterpret_cast<const unsigned char *>(s);
    size_t i = 0;
    while (i < n) {
        uint32_t cp;
        size_t len = utf8_sequence(p + i, n - i, &cp);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

} // namespace

vqxs_www2_t *vqxs_www2_get(void) {
    return g_www;
}

// Used by create and destroy (www2_server.cpp).
void vqxs_www2_set_current(vqxs_www2_t *www) {
    g_www = www;
}

char *vqxs_www2_get_buffer_temp(vqxs_www2_t *www) {
    for (int i = 0; i < VQXS_WWW2_WORK_COUNT; ++i) {
        if (www->work[i] != nullptr && www->work_used[i] == 0) {
            www->work_used[i] = 1;
            www->work[i][0] = '\0';
            return www->work[i];
        }
    }
    vqxs_www2_set_message(www, "VQX server internal error: get_buffer_temp");
    vqxs_log(5, "www: vqxs_www2_get_buffer_temp: internal error");
    return nullptr;
}

void vqxs_www2_release_buffer(vqxs_www2_t *www, char *buffer) {
    if (buffer == nullptr) return;
    for (int i = 0; i < VQXS_WWW2_WORK_COUNT; ++i) {
        if (www->work[i] == buffer) {
            www->work_used[i] = 0;
            buffer[0] = '\0';
            return;
        }
    }
}

int vqxs_www2_strncpy(vqxs_www2_t *www, char *dst, const char *src, size_t length,
                      size_t capacity) {
    if (src == nullptr) src = "";
    if (length == 0) length = strlen(src);
    if (dst == nullptr || length >= capacity) return overflow(www, dst, src, "strncpy");
    memmove(dst, src, length);
    dst[length] = '\0';
    return 0;
}

int vqxs_www2_strncat(vqxs_www2_t *www, char *dst, const char *src, size_t length,
                      size_t capacity) {
    if (src == nullptr) src = "";
    if (length == 0) length = strlen(src);
    size_t have = dst != nullptr ? strnlen(dst, capacity) : 0;
    if (dst == nullptr || have >= capacity || length >= capacity - have)
        return overflow(www, dst, src, "strncat");
    memmove(dst + have, src, length);
    dst[have + length] = '\0';
    return 0;
}

void vqxs_www2_set_message(vqxs_www2_t *www, const char *fmt, ...) {
    if (www == nullptr || www->message == nullptr) return;
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(www->message, VQXS_WWW2_MESSAGE_SIZE, fmt, ap);
    va_end(ap);
}

size_t vqxs_www2_decode_value(const char *src, size_t length, char *out, size_t out_size) {
    if (out_size == 0) return 0;
    // Decoded bytes are never read again as part of an escape: "%2541" gives "%41".
    char decoded[VQXS_WWW2_PARAM_SIZE * 2];
    size_t n = 0;
    for (size_t i = 0; i < length && n < sizeof decoded; ++i) {
        if (src[i] == '%' && i + 2 < length && is_upper_hex(src[i + 1]) &&
            is_upper_hex(src[i + 2])) {
            decoded[n++] = static_cast<char>(hex_value(src[i + 1]) * 16 + hex_value(src[i + 2]));
            i += 2;
        } else {
            decoded[n++] = src[i];
        }
    }
    return vqxs_www2_read_text(decoded, n, out, out_size);
}

size_t vqxs_www2_read_text(const char *src, size_t length, char *out, size_t out_size) {
    if (out_size == 0) return 0;
    // A NUL ends the text.
    size_t end = strnlen(src, length);
    if (valid_utf8(src, end)) {
        // Whole characters only.
        size_t keep = 0;
        const auto *p = reinterpret_cast<const unsigned char *>(src);
        while (keep < end) {
            uint32_t cp;
            size_t len = utf8_sequence(p + keep, end - keep, &cp);
            if (keep + len >= out_size) break;
            keep += len;
        }
        memcpy(out, src, keep);
        out[keep] = '\0';
        return keep;
    }
    return string_cp1250_to_utf8(src, end, out, out_size);
}

int vqxs_www2_get_param(vqxs_www2_t *www, const char *name, const char *text, char *out,
                        size_t out_size, int index, char separator) {
    if (out != nullptr && out_size > 0) out[0] = '\0';
    if (separator == '\0') separator = '&';
    if (text == nullptr || name == nullptr || name[0] == '\0' || out == nullptr || out_size == 0)
        return 0;
    size_t name_len = strlen(name);
    const char *value = nullptr;
    const char *from = text;
    for (int n = 0; n <= index; ++n) {
        const char *hit = nullptr;
        for (const char *p = from; *p != '\0'; ++p) {
            // The name starts the text, follows the separator, the "?" of an address (Referer
            // texts) or white space (tags), so "var" never matches inside "xvar=".
            if (p != text && p[-1] != separator && p[-1] != '?' && !is_space(p[-1])) continue;
            if (strncmp(p, name, name_len) != 0) continue;
            const char *q = p + name_len;
            if (*q == '=') {
                hit = q + 1;
            } else if (*q == ' ' && q[1] == '=') {
                hit = q + 2;
            } else {
                continue;
            }
            break;
        }
        if (hit == nullptr) return 0;
        value = hit;
        from = hit;
    }
    while (is_space(*value))
        ++value;
    const char *end = strchr(value, separator);
    if (end == nullptr) end = value + strlen(value);
    while (end > value && is_space(end[-1]))
        --end;
    size_t raw = static_cast<size_t>(end - value);
    if (raw == 0) return 0;
    if (raw >= VQXS_WWW2_PARAM_SIZE) {
        char quoted[VQXS_WWW2_PARAM_SIZE];
        sys_strlcpy(quoted, value, sizeof quoted);
        return overflow(www, out, quoted, "strncpy");
    }
    char decoded[VQXS_WWW2_PARAM_SIZE * 3];
    size_t len = vqxs_www2_decode_value(value, raw, decoded, sizeof decoded);
    if (len == 0) return 0;
    return vqxs_www2_strncpy(www, out, decoded, len, out_size);
}

namespace {

// Code points below this bound are converted through a table made once from the system's
// converter; the rare characters above it (none has a Windows-1250 form) ask the converter itself.
constexpr uint32_t kCp1250TableEnd = 0x3000;

struct cp1250_table {
    bool ok = false;
    unsigned char byte[kCp1250TableEnd] = {}; // 0: no Windows-1250 form
};

// The Windows-1250 byte of cp (one character) from the system's converter, 0 when it has none.
unsigned char cp1250_byte_of(iconv_t cd, uint32_t cp) {
    char in[4];
    size_t len;
    if (cp < 0x800) {
        in[0] = static_cast<char>(0xC0 | (cp >> 6));
        in[1] = static_cast<char>(0x80 | (cp & 0x3F));
        len = 2;
    } else if (cp < 0x10000) {
        in[0] = static_cast<char>(0xE0 | (cp >> 12));
        in[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        in[2] = static_cast<char>(0x80 | (cp & 0x3F));
        len = 3;
    } else {
        in[0] = static_cast<char>(0xF0 | (cp >> 18));
        in[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        in[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        in[3] = static_cast<char>(0x80 | (cp & 0x3F));
        len = 4;
    }
    char *inp = in;
    size_t inleft = len;
    char conv[4];
    char *outp = conv;
    size_t outleft = sizeof conv;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &inp, &inleft, &outp, &outleft) == static_cast<size_t>(-1) || inleft != 0 ||
        sizeof conv - outleft != 1)
        return 0;
    return static_cast<unsigned char>(conv[0]);
}

const cp1250_table &cp1250() {
    static const cp1250_table table = [] {
        cp1250_table t;
        iconv_t cd = iconv_open("WINDOWS-1250", "UTF-8");
        if (cd == reinterpret_cast<iconv_t>(-1)) return t;
        for (uint32_t cp = 0x80; cp < kCp1250TableEnd; ++cp)
            if (cp < 0xD800 || cp > 0xDFFF) t.byte[cp] = cp1250_byte_of(cd, cp);
        iconv_close(cd);
        t.ok = true;
        return t;
    }();
    return table;
}

} // namespace

namespace {

// The converter of one text: the table, and the system's converter opened for a character
// beyond it only.
class cp1250_converter {
  public:
    explicit cp1250_converter(int form) : table_(cp1250()), form_(form) {}
    ~cp1250_converter() {
        if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
    }
    cp1250_converter(const cp1250_converter &) = delete;
    cp1250_converter &operator=(const cp1250_converter &) = delete;
    bool ok() const { return table_.ok; }

    // The character at p (p[0] of 128 or more, left bytes of text from p): its Windows-1250
    // byte, its escape in the form, or '?' for a byte that is not UTF-8, written at out (room
    // for kConvertedMax). Answers the bytes of text used; *n receives the bytes written.
    size_t one(const unsigned char *p, size_t left, char *out, size_t *n) {
        uint32_t cp = 0;
        const size_t len = utf8_sequence(p, left, &cp);
        if (len == 0) {
            out[0] = '?';
            *n = 1;
            return 1;
        }
        unsigned char byte = 0;
        if (cp < kCp1250TableEnd) {
            byte = table_.byte[cp];
        } else {
            if (cd_ == reinterpret_cast<iconv_t>(-1)) cd_ = iconv_open("WINDOWS-1250", "UTF-8");
            if (cd_ != reinterpret_cast<iconv_t>(-1)) byte = cp1250_byte_of(cd_, cp);
        }
        if (byte != 0) {
            out[0] = static_cast<char>(byte);
            *n = 1;
            return len;
        }
        int w;
        if (form_ == VQXS_WWW2_TEXT_JSON) {
            if (cp > 0xFFFF) {
                uint32_t v = cp - 0x10000;
                w = snprintf(out, kConvertedMax, "\\u%04x\\u%04x",
                             static_cast<unsigned>(0xD800 + (v >> 10)),
                             static_cast<unsigned>(0xDC00 + (v & 0x3FF)));
            } else {
                w = snprintf(out, kConvertedMax, "\\u%04x", static_cast<unsigned>(cp));
            }
        } else {
            w = snprintf(out, kConvertedMax, "&#%u;", static_cast<unsigned>(cp));
        }
        *n = static_cast<size_t>(w);
        return len;
    }

    // The longest form of one character, with snprintf's terminator.
    static constexpr size_t kConvertedMax = 24;

  private:
    const cp1250_table &table_;
    int form_;
    iconv_t cd_ = reinterpret_cast<iconv_t>(-1);
};

// Bytes below 128 from p up to at most end, eight at a time.
const unsigned char *ascii_run_end(const unsigned char *p, const unsigned char *end) {
    while (end - p >= 8) {
        uint64_t word;
        memcpy(&word, p, sizeof word);
        if ((word & 0x8080808080808080ull) != 0) break;
        p += 8;
    }
    while (p < end && *p < 0x80)
        ++p;
    return p;
}

} // namespace

int vqxs_www2_convert(const char *text, size_t length, int form, vqxs_www2_sink_t sink, void *ctx) {
    cp1250_converter converter(form);
    if (!converter.ok()) return VQXS_E_SYSTEM;
    // Pieces of 64 KiB: an answer of some hundred kilobytes leaves in a few writes.
    std::vector<char> buffer(65536);
    char *out = buffer.data();
    const size_t out_size = buffer.size();
    size_t used = 0;
    int rc = 0;
    auto flush = [&]() {
        if (used > 0 && rc == 0) rc = sink(ctx, out, used);
        used = 0;
    };
    auto put = [&](const char *s, size_t n) {
        if (out_size - used < n) flush();
        memcpy(out + used, s, n);
        used += n;
    };
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    size_t i = 0;
    while (i < length && rc == 0) {
        // ASCII runs need no conversion.
        if (p[i] < 0x80) {
            const size_t j =
                static_cast<size_t>(ascii_run_end(p + i, p + std::min(length, i + 4096)) - p);
            put(text + i, j - i);
            i = j;
            continue;
        }
        char form_text[cp1250_converter::kConvertedMax];
        size_t n = 0;
        i += converter.one(p + i, length - i, form_text, &n);
        put(form_text, n);
    }
    flush();
    return rc;
}

char *vqxs_www2_json_converted(const char *text, size_t length, char *out, size_t *escaped) {
    cp1250_converter converter(VQXS_WWW2_TEXT_JSON);
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    const auto *end = p + length;
    size_t size = 0;
    while (p < end) {
        // ASCII is escaped (the escapes are ASCII, so they count as written); the characters
        // beyond it are converted and count as the UTF-8 bytes they were.
        const unsigned char *run = ascii_run_end(p, end);
        if (run != p) {
            char *from = out;
            out = json_escape_to(out, std::string_view(reinterpret_cast<const char *>(p),
                                                       static_cast<size_t>(run - p)));
            size += static_cast<size_t>(out - from);
            p = run;
            continue;
        }
        char form_text[cp1250_converter::kConvertedMax];
        size_t n = 0;
        const size_t used = converter.one(p, static_cast<size_t>(end - p), form_text, &n);
        memcpy(out, form_text, n);
        out += n;
        size += used;
        p += used;
    }
    *escaped = size;
    return out;
}

bool vqxs_www2_convert_ready(void) {
    return cp1250().ok;
}

char *vqxs_www2_convert_to(const char *text, size_t length, int form, char *out) {
    cp1250_converter converter(form);
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    const auto *end = p + length;
    while (p < end) {
        if (*p < 0x80) {
            const unsigned char *run = ascii_run_end(p, end);
            memcpy(out, p, static_cast<size_t>(run - p));
            out += run - p;
            p = run;
            continue;
        }
        char form_text[cp1250_converter::kConvertedMax];
        size_t n = 0;
        p += converter.one(p, static_cast<size_t>(end - p), form_text, &n);
        memcpy(out, form_text, n);
        out += n;
    }
    return out;
}

int vqxs_www2_write_text(struct mg_connection *conn, const char *text, size_t length, int form) {
    return vqxs_www2_convert(
        text, length, form,
        [](void *ctx, const char *bytes, size_t n) {
            auto *c = static_cast<struct mg_connection *>(ctx);
            return vqxs_www2_write(c, bytes, n) == static_cast<int>(n) ? 0 : VQXS_E_IO;
        },
        conn);
}

void vqxs_www2_init(vqxs_www2_t *www) {
    memset(static_cast<void *>(www), 0, sizeof *www);
    sys_mutex_clear(&www->lock);
    www->ssl = 0;
    www->login_required = 1;
    www->port = 80;
    www->ssl_port = 8082;
    sys_thread_init(&www->thread);
    sys_semaphore_init(&www->stop);
}
