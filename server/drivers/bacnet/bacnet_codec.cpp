#include "bacnet/bacnet_codec.h"

#include <cstdlib>
#include <cstring>

namespace {

using bytes = std::vector<uint8_t>;

// A tag header with its length/value/type field (LVT): lengths above 4 follow the header.
void bacnet_put_tag(bytes &out, uint8_t number, bool context, uint32_t length) {
    uint8_t first = uint8_t(context ? 0x08 : 0x00);
    bytes extra;
    if (number <= 14) {
        first |= uint8_t(number << 4);
    } else {
        first |= 0xF0;
        extra.push_back(number);
    }
    if (length <= 4) {
        first |= uint8_t(length);
        out.push_back(first);
        out.insert(out.end(), extra.begin(), extra.end());
        return;
    }
    first |= 5;
    out.push_back(first);
    out.insert(out.end(), extra.begin(), extra.end());
    if (length < 254) {
        out.push_back(uint8_t(length));
    } else if (length <= 0xFFFF) {
        out.push_back(254);
        out.push_back(uint8_t(length >> 8));
        out.push_back(uint8_t(length));
    } else {
        out.push_back(255);
        for (int i = 3; i >= 0; --i) out.push_back(uint8_t(length >> (8 * i)));
    }
}

// The fewest big-endian bytes of an unsigned value (at least one).
bytes bacnet_unsigned_bytes(uint32_t v) {
    bytes b;
    int n = v > 0xFFFFFF ? 4 : v > 0xFFFF ? 3 : v > 0xFF ? 2 : 1;
    for (int i = n - 1; i >= 0; --i) b.push_back(uint8_t(v >> (8 * i)));
    return b;
}

bytes bacnet_signed_bytes(int32_t v) {
    int n = 4;
    if (v >= -128 && v <= 127) n = 1;
    else if (v >= -32768 && v <= 32767) n = 2;
    else if (v >= -8388608 && v <= 8388607) n = 3;
    bytes b;
    for (int i = n - 1; i >= 0; --i) b.push_back(uint8_t(uint32_t(v) >> (8 * i)));
    return b;
}

void bacnet_put_content(bytes &out, uint8_t tag, bool context, const bytes &content) {
    bacnet_put_tag(out, tag, context, uint32_t(content.size()));
    out.insert(out.end(), content.begin(), content.end());
}

uint32_t bacnet_be(const uint8_t *p, size_t n) {
    uint32_t v = 0;
    for (size_t i = 0; i < n; ++i) v = (v << 8) | p[i];
    return v;
}

void bacnet_utf8_put(std::string &out, uint32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else if (c <= 0x10FFFF) {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += '?';
    }
}

// A reader over the service data.
struct bacnet_reader {
    const uint8_t *p;
    size_t n;
    bool peek(bacnet_tag_t *t, size_t *size) const {
        *size = bacnet_tag_decode(p, n, t);
        return *size != 0;
    }
    void skip(size_t k) {
        p += k;
        n -= k;
    }
    // A context tag `number` holding an unsigned (or enumerated) value.
    bool context_unsigned(uint8_t number, uint32_t *v) {
        bacnet_tag_t t;
        size_t h = 0;
        if (!peek(&t, &h) || !t.context || t.opening || t.closing || t.number != number ||
            t.length < 1 || t.length > 4 || h + t.length > n)
            return false;
        *v = bacnet_be(p + h, t.length);
        skip(h + t.length);
        return true;
    }
    bool context_object_id(uint8_t number, uint32_t *type, uint32_t *instance) {
        uint32_t v = 0;
        bacnet_tag_t t;
        size_t h = 0;
        if (!peek(&t, &h) || t.length != 4 || !context_unsigned(number, &v)) return false;
        *type = v >> 22;
        *instance = v & BACNET_MAX_INSTANCE;
        return true;
    }
    bool is_context(uint8_t number) const {
        bacnet_tag_t t;
        size_t h = 0;
        return peek(&t, &h) && t.context && !t.opening && !t.closing && t.number == number;
    }
    bool opening(uint8_t number) {
        bacnet_tag_t t;
        size_t h = 0;
        if (!peek(&t, &h) || !t.opening || t.number != number) return false;
        skip(h);
        return true;
    }
    bool closing(uint8_t number) {
        bacnet_tag_t t;
        size_t h = 0;
        if (!peek(&t, &h) || !t.closing || t.number != number) return false;
        skip(h);
        return true;
    }
    bool is_closing(uint8_t number) const {
        bacnet_tag_t t;
        size_t h = 0;
        return peek(&t, &h) && t.closing && t.number == number;
    }
    // Skips one element: a primitive value, or a constructed one up to its closing tag.
    bool skip_element() {
        bacnet_tag_t t;
        size_t h = 0;
        if (!peek(&t, &h) || t.closing) return false;
        if (!t.opening) {
            const size_t body = (!t.context && t.number == BACNET_TAG_BOOLEAN) ? 0 : t.length;
            if (h + body > n) return false;
            skip(h + body);
            return true;
        }
        const uint8_t number = t.number;
        skip(h);
        // Bounded by the bytes: every element consumes at least one.
        while (n > 0 && !is_closing(number))
            if (!skip_element()) return false;
        return closing(number);
    }
};

char *bacnet_strdup(const std::string &s) {
    char *t = static_cast<char *>(malloc(s.size() + 1));
    if (t != nullptr) memcpy(t, s.c_str(), s.size() + 1);
    return t;
}

} // namespace

size_t bacnet_tag_decode(const uint8_t *p, size_t n, bacnet_tag_t *tag) {
    if (n < 1) return 0;
    size_t h = 1;
    const uint8_t first = p[0];
    tag->context = (first & 0x08) != 0;
    tag->number = uint8_t(first >> 4);
    tag->opening = false;
    tag->closing = false;
    if (tag->number == 15) {
        if (n < 2) return 0;
        tag->number = p[1];
        h = 2;
    }
    const uint8_t lvt = first & 0x07;
    if (tag->context && lvt == 6) {
        tag->opening = true;
        tag->length = 0;
        return h;
    }
    if (tag->context && lvt == 7) {
        tag->closing = true;
        tag->length = 0;
        return h;
    }
    if (lvt < 5) {
        tag->length = lvt;
        return h;
    }
    if (n < h + 1) return 0;
    const uint8_t ext = p[h++];
    if (ext < 254) {
        tag->length = ext;
    } else if (ext == 254) {
        if (n < h + 2) return 0;
        tag->length = bacnet_be(p + h, 2);
        h += 2;
    } else {
        if (n < h + 4) return 0;
        tag->length = bacnet_be(p + h, 4);
        h += 4;
    }
    return h;
}

bool bacnet_charstring_to_utf8(const uint8_t *p, size_t n, std::string *out) {
    out->clear();
    if (n < 1) return false;
    const uint8_t set = p[0];
    ++p;
    --n;
    switch (set) {
    case 0: // UTF-8 (formerly ANSI X3.4)
        out->assign(reinterpret_cast<const char *>(p), n);
        return true;
    case 4: // UCS-2, big-endian
        for (size_t i = 0; i + 1 < n; i += 2) bacnet_utf8_put(*out, bacnet_be(p + i, 2));
        return true;
    case 3: // UCS-4, big-endian
        for (size_t i = 0; i + 3 < n; i += 4) bacnet_utf8_put(*out, bacnet_be(p + i, 4));
        return true;
    case 5: // ISO 8859-1
        for (size_t i = 0; i < n; ++i) bacnet_utf8_put(*out, p[i]);
        return true;
    default: return false;
    }
}

size_t bacnet_app_decode(const uint8_t *p, size_t n, bacnet_app_value_t *v) {
    bacnet_tag_t t;
    const size_t h = bacnet_tag_decode(p, n, &t);
    if (h == 0 || t.context || t.opening || t.closing) return 0;
    v->tag = t.number;
    if (t.number == BACNET_TAG_BOOLEAN) {
        if (t.length > 1) return 0;
        v->boolean = t.length == 1;
        return h;
    }
    if (h + t.length > n) return 0;
    const uint8_t *c = p + h;
    const uint32_t len = t.length;
    switch (t.number) {
    case BACNET_TAG_NULL:
        if (len != 0) return 0;
        break;
    case BACNET_TAG_UNSIGNED:
    case BACNET_TAG_ENUMERATED:
        if (len < 1 || len > 4) return 0;
        v->u = bacnet_be(c, len);
        break;
    case BACNET_TAG_SIGNED: {
        if (len < 1 || len > 4) return 0;
        uint32_t u = (c[0] & 0x80) ? 0xFFFFFFFFu : 0;
        for (uint32_t i = 0; i < len; ++i) u = (u << 8) | c[i];
        v->s = int32_t(u);
        break;
    }
    case BACNET_TAG_REAL: {
        if (len != 4) return 0;
        const uint32_t u = bacnet_be(c, 4);
        memcpy(&v->f, &u, 4);
        break;
    }
    case BACNET_TAG_DOUBLE: {
        if (len != 8) return 0;
        const uint64_t u = (uint64_t(bacnet_be(c, 4)) << 32) | bacnet_be(c + 4, 4);
        memcpy(&v->d, &u, 8);
        break;
    }
    case BACNET_TAG_OCTETS: v->text.assign(reinterpret_cast<const char *>(c), len); break;
    case BACNET_TAG_CHARACTER_STRING:
        if (!bacnet_charstring_to_utf8(c, len, &v->text)) return 0;
        break;
    case BACNET_TAG_OBJECT_ID:
        if (len != 4) return 0;
        v->u = bacnet_be(c, 4);
        break;
    case BACNET_TAG_BIT_STRING:
    case BACNET_TAG_DATE:
    case BACNET_TAG_TIME:
        break; // known, not kept
    default: return 0;
    }
    return h + len;
}

int bacnet_frame_decode(const uint8_t *p, size_t n, bacnet_frame_t *f) {
    memset(f, 0, sizeof *f);
    // BVLC: type 0x81, function, total length.
    if (n < 4 || p[0] != 0x81 || bacnet_be(p + 2, 2) != n) return -1;
    f->bvlc_function = p[1];
    size_t i = 4;
    if (f->bvlc_function == 0x04) {
        if (n < i + 6) return -1;
        memcpy(f->forwarded_from, p + i, 6);
        i += 6;
    } else if (f->bvlc_function != 0x0A && f->bvlc_function != 0x0B) {
        return -1;
    }
    // NPDU: version 1, control, optional destination and source, hop count.
    if (n < i + 2 || p[i] != 0x01) return -1;
    const uint8_t control = p[i + 1];
    i += 2;
    f->network_message = (control & 0x80) != 0;
    f->expecting_reply = (control & 0x04) != 0;
    const bool dnet = (control & 0x20) != 0;
    const bool snet = (control & 0x08) != 0;
    if (dnet) {
        if (n < i + 3 || n < i + 3 + p[i + 2]) return -1;
        i += 3 + p[i + 2];
    }
    if (snet) {
        if (n < i + 3 || n < i + 3 + p[i + 2]) return -1;
        i += 3 + p[i + 2];
    }
    if (dnet) {
        if (n < i + 1) return -1;
        ++i; // hop count
    }
    if (f->network_message) {
        f->data = p + i;
        f->length = n - i;
        return 0;
    }
    if (n < i + 2) return -1;
    const uint8_t first = p[i];
    f->pdu_type = uint8_t(first >> 4);
    switch (f->pdu_type) {
    case BACNET_PDU_CONFIRMED:
        if (n < i + 4) return -1;
        f->segmented = (first & 0x08) != 0;
        f->max_apdu = p[i + 1] & 0x0F;
        f->invoke_id = p[i + 2];
        i += 3;
        if (f->segmented) {
            if (n < i + 3) return -1;
            i += 2;
        }
        f->service = p[i++];
        break;
    case BACNET_PDU_UNCONFIRMED: f->service = p[i + 1]; i += 2; break;
    case BACNET_PDU_SIMPLE_ACK:
        if (n < i + 3) return -1;
        f->invoke_id = p[i + 1];
        f->service = p[i + 2];
        i += 3;
        break;
    case BACNET_PDU_COMPLEX_ACK:
        f->segmented = (first & 0x08) != 0;
        if (n < i + 3) return -1;
        f->invoke_id = p[i + 1];
        i += 2;
        if (f->segmented) {
            if (n < i + 3) return -1;
            i += 2;
        }
        f->service = p[i++];
        break;
    case BACNET_PDU_ERROR: {
        if (n < i + 3) return -1;
        f->invoke_id = p[i + 1];
        f->service = p[i + 2];
        i += 3;
        // Error class and code, application enumerateds (some services wrap them in an opening
        // and closing context tag 0).
        bacnet_reader r{p + i, n - i};
        const bool wrapped = r.opening(0);
        bacnet_app_value_t a{}, b{};
        size_t k = bacnet_app_decode(r.p, r.n, &a);
        if (k == 0 || a.tag != BACNET_TAG_ENUMERATED) return -1;
        r.skip(k);
        k = bacnet_app_decode(r.p, r.n, &b);
        if (k == 0 || b.tag != BACNET_TAG_ENUMERATED) return -1;
        r.skip(k);
        if (wrapped && !r.closing(0)) return -1;
        f->error_class = a.u;
        f->error_code = b.u;
        i = n - r.n;
        break;
    }
    case BACNET_PDU_REJECT:
    case BACNET_PDU_ABORT:
        if (n < i + 3) return -1;
        f->invoke_id = p[i + 1];
        f->reason = p[i + 2];
        i += 3;
        break;
    case BACNET_PDU_SEGMENT_ACK:
        if (n < i + 4) return -1;
        f->invoke_id = p[i + 1];
        i = n;
        break;
    default: return -1;
    }
    f->data = p + i;
    f->length = n - i;
    return 0;
}

std::vector<uint8_t> bacnet_frame(bool broadcast, bool expecting_reply, const bytes &apdu) {
    bytes out = {0x81, uint8_t(broadcast ? 0x0B : 0x0A), 0, 0, 0x01,
                 uint8_t(expecting_reply ? 0x04 : 0x00)};
    out.insert(out.end(), apdu.begin(), apdu.end());
    out[2] = uint8_t(out.size() >> 8);
    out[3] = uint8_t(out.size());
    return out;
}

void bacnet_put_unsigned(bytes &out, uint32_t v) {
    bacnet_put_content(out, BACNET_TAG_UNSIGNED, false, bacnet_unsigned_bytes(v));
}
void bacnet_put_signed(bytes &out, int32_t v) {
    bacnet_put_content(out, BACNET_TAG_SIGNED, false, bacnet_signed_bytes(v));
}
void bacnet_put_enumerated(bytes &out, uint32_t v) {
    bacnet_put_content(out, BACNET_TAG_ENUMERATED, false, bacnet_unsigned_bytes(v));
}
void bacnet_put_real(bytes &out, float v) {
    uint32_t u = 0;
    memcpy(&u, &v, 4);
    bacnet_put_content(out, BACNET_TAG_REAL, false,
                       {uint8_t(u >> 24), uint8_t(u >> 16), uint8_t(u >> 8), uint8_t(u)});
}
void bacnet_put_double(bytes &out, double v) {
    uint64_t u = 0;
    memcpy(&u, &v, 8);
    bytes b;
    for (int i = 7; i >= 0; --i) b.push_back(uint8_t(u >> (8 * i)));
    bacnet_put_content(out, BACNET_TAG_DOUBLE, false, b);
}
void bacnet_put_boolean(bytes &out, bool v) { bacnet_put_tag(out, BACNET_TAG_BOOLEAN, false, v ? 1 : 0); }
void bacnet_put_object_id(bytes &out, uint32_t type, uint32_t instance) {
    const uint32_t v = (type << 22) | (instance & BACNET_MAX_INSTANCE);
    bacnet_put_content(out, BACNET_TAG_OBJECT_ID, false,
                       {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
}
void bacnet_put_charstring(bytes &out, const std::string &utf8) {
    bytes b = {0}; // character set 0: UTF-8
    b.insert(b.end(), utf8.begin(), utf8.end());
    bacnet_put_content(out, BACNET_TAG_CHARACTER_STRING, false, b);
}
void bacnet_put_context_unsigned(bytes &out, uint8_t tag, uint32_t v) {
    bacnet_put_content(out, tag, true, bacnet_unsigned_bytes(v));
}
void bacnet_put_context_object_id(bytes &out, uint8_t tag, uint32_t type, uint32_t instance) {
    const uint32_t v = (type << 22) | (instance & BACNET_MAX_INSTANCE);
    bacnet_put_content(out, tag, true,
                       {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
}
void bacnet_put_opening(bytes &out, uint8_t tag) {
    out.push_back(uint8_t(tag <= 14 ? (tag << 4) | 0x0E : 0xFE));
    if (tag > 14) out.push_back(tag);
}
void bacnet_put_closing(bytes &out, uint8_t tag) {
    out.push_back(uint8_t(tag <= 14 ? (tag << 4) | 0x0F : 0xFF));
    if (tag > 14) out.push_back(tag);
}

bytes bacnet_apdu_who_is(int32_t low, int32_t high) {
    bytes out = {0x10, BACNET_SERVICE_WHO_IS};
    if (low >= 0 && high >= 0) {
        bacnet_put_context_unsigned(out, 0, uint32_t(low));
        bacnet_put_context_unsigned(out, 1, uint32_t(high));
    }
    return out;
}

bytes bacnet_apdu_i_am(uint32_t instance, uint32_t max_apdu, uint32_t vendor) {
    bytes out = {0x10, BACNET_SERVICE_I_AM};
    bacnet_put_object_id(out, BACNET_OBJECT_DEVICE, instance);
    bacnet_put_unsigned(out, max_apdu);
    bacnet_put_enumerated(out, 3); // no segmentation
    bacnet_put_unsigned(out, vendor);
    return out;
}

// Confirmed request header: no segmentation, up to 1476-byte answers (code 5).
static bytes bacnet_confirmed(uint8_t invoke_id, uint8_t service) {
    return {0x00, 0x05, invoke_id, service};
}

bytes bacnet_apdu_rpm(uint8_t invoke_id, const bacnet_request_item_t *items, size_t count) {
    bytes out = bacnet_confirmed(invoke_id, BACNET_SERVICE_READ_PROPERTY_MULTIPLE);
    // One ReadAccessSpecification per item, each with one property and no array index (all).
    for (size_t i = 0; i < count; ++i) {
        bacnet_put_context_object_id(out, 0, items[i].type, items[i].instance);
        bacnet_put_opening(out, 1);
        bacnet_put_context_unsigned(out, 0, items[i].property);
        bacnet_put_closing(out, 1);
    }
    return out;
}

bytes bacnet_apdu_write(uint8_t invoke_id, const bacnet_value_t *v, uint8_t priority) {
    bytes value;
    switch (v->kind) {
    case BACNET_KIND_BOOLEAN: bacnet_put_boolean(value, v->integer != 0); break;
    case BACNET_KIND_UNSIGNED: bacnet_put_unsigned(value, v->integer); break;
    case BACNET_KIND_SIGNED: bacnet_put_signed(value, int32_t(v->integer)); break;
    case BACNET_KIND_DOUBLE: bacnet_put_double(value, v->real); break;
    case BACNET_KIND_REAL: bacnet_put_real(value, float(v->real)); break;
    default: return {};
    }
    bytes out = bacnet_confirmed(invoke_id, BACNET_SERVICE_WRITE_PROPERTY);
    bacnet_put_context_object_id(out, 0, v->type, v->instance);
    bacnet_put_context_unsigned(out, 1, v->property);
    bacnet_put_opening(out, 3);
    out.insert(out.end(), value.begin(), value.end());
    bacnet_put_closing(out, 3);
    bacnet_put_context_unsigned(out, 4, priority);
    return out;
}

bytes bacnet_apdu_simple_ack(uint8_t invoke_id, uint8_t service) { return {0x20, invoke_id, service}; }

bytes bacnet_apdu_error(uint8_t invoke_id, uint8_t service, uint32_t error_class,
                        uint32_t error_code) {
    bytes out = {0x50, invoke_id, service};
    bacnet_put_enumerated(out, error_class);
    bacnet_put_enumerated(out, error_code);
    return out;
}

bytes bacnet_apdu_reject(uint8_t invoke_id, uint8_t reason) { return {0x60, invoke_id, reason}; }

bytes bacnet_apdu_abort(uint8_t invoke_id, uint8_t reason, bool server) {
    return {uint8_t(server ? 0x71 : 0x70), invoke_id, reason};
}

bytes bacnet_apdu_rp_ack(uint8_t invoke_id, uint32_t type, uint32_t instance, uint32_t property,
                         const bytes &value) {
    bytes out = {0x30, invoke_id, BACNET_SERVICE_READ_PROPERTY};
    bacnet_put_context_object_id(out, 0, type, instance);
    bacnet_put_context_unsigned(out, 1, property);
    bacnet_put_opening(out, 3);
    out.insert(out.end(), value.begin(), value.end());
    bacnet_put_closing(out, 3);
    return out;
}

bytes bacnet_apdu_rpm_ack(uint8_t invoke_id, const std::vector<bacnet_rpm_result> &results) {
    bytes out = {0x30, invoke_id, BACNET_SERVICE_READ_PROPERTY_MULTIPLE};
    for (size_t i = 0; i < results.size(); ++i) {
        const bacnet_rpm_result &r = results[i];
        // Consecutive results of one object share its read-access result.
        const bool first = i == 0 || results[i - 1].type != r.type || results[i - 1].instance != r.instance;
        const bool last = i + 1 == results.size() || results[i + 1].type != r.type ||
                          results[i + 1].instance != r.instance;
        if (first) {
            bacnet_put_context_object_id(out, 0, r.type, r.instance);
            bacnet_put_opening(out, 1);
        }
        bacnet_put_context_unsigned(out, 2, r.property);
        if (!r.value.empty()) {
            bacnet_put_opening(out, 4);
            out.insert(out.end(), r.value.begin(), r.value.end());
            bacnet_put_closing(out, 4);
        } else {
            bacnet_put_opening(out, 5);
            bacnet_put_enumerated(out, r.error_class);
            bacnet_put_enumerated(out, r.error_code);
            bacnet_put_closing(out, 5);
        }
        if (last) bacnet_put_closing(out, 1);
    }
    return out;
}

bool bacnet_i_am_decode(const uint8_t *p, size_t n, uint32_t *instance, uint32_t *max_apdu,
                        uint32_t *vendor) {
    bacnet_app_value_t v[4];
    size_t at = 0;
    const uint8_t tags[4] = {BACNET_TAG_OBJECT_ID, BACNET_TAG_UNSIGNED, BACNET_TAG_ENUMERATED,
                             BACNET_TAG_UNSIGNED};
    for (int i = 0; i < 4; ++i) {
        const size_t k = bacnet_app_decode(p + at, n - at, &v[i]);
        if (k == 0 || v[i].tag != tags[i]) return false;
        at += k;
    }
    if ((v[0].u >> 22) != BACNET_OBJECT_DEVICE) return false;
    *instance = v[0].u & BACNET_MAX_INSTANCE;
    *max_apdu = v[1].u;
    *vendor = v[3].u;
    return true;
}

bool bacnet_who_is_decode(const uint8_t *p, size_t n, int32_t *low, int32_t *high) {
    *low = -1;
    *high = -1;
    if (n == 0) return true;
    bacnet_reader r{p, n};
    uint32_t a = 0, b = 0;
    if (!r.context_unsigned(0, &a) || !r.context_unsigned(1, &b) || a > BACNET_MAX_INSTANCE ||
        b > BACNET_MAX_INSTANCE)
        return false;
    *low = int32_t(a);
    *high = int32_t(b);
    return true;
}

bool bacnet_rp_decode(const uint8_t *p, size_t n, uint32_t *type, uint32_t *instance,
                      uint32_t *property) {
    bacnet_reader r{p, n};
    return r.context_object_id(0, type, instance) && r.context_unsigned(1, property);
}

bool bacnet_rpm_decode(const uint8_t *p, size_t n, std::vector<bacnet_request_item_t> *items) {
    bacnet_reader r{p, n};
    items->clear();
    while (r.n > 0) {
        uint32_t type = 0, instance = 0;
        if (!r.context_object_id(0, &type, &instance) || !r.opening(1)) return false;
        while (!r.is_closing(1)) {
            uint32_t property = 0, index = 0;
            if (!r.context_unsigned(0, &property)) return false;
            if (r.is_context(1) && !r.context_unsigned(1, &index)) return false;
            items->push_back({instance, uint8_t(type), uint8_t(property)});
        }
        if (!r.closing(1)) return false;
    }
    return !items->empty();
}

bool bacnet_write_decode(const uint8_t *p, size_t n, bacnet_request_item_t *item,
                         bacnet_app_value_t *value, uint8_t *priority) {
    bacnet_reader r{p, n};
    uint32_t type = 0, instance = 0, property = 0, index = 0, prio = 16;
    if (!r.context_object_id(0, &type, &instance) || !r.context_unsigned(1, &property)) return false;
    if (r.is_context(2) && !r.context_unsigned(2, &index)) return false;
    if (!r.opening(3)) return false;
    const size_t k = bacnet_app_decode(r.p, r.n, value);
    if (k == 0) return false;
    r.skip(k);
    while (r.n > 0 && !r.is_closing(3))
        if (!r.skip_element()) return false;
    if (!r.closing(3)) return false;
    if (r.n > 0 && !r.context_unsigned(4, &prio)) return false;
    if (prio < BACNET_PRIORITY_HIGHEST || prio > BACNET_PRIORITY_LOWEST) return false;
    *item = {instance, uint8_t(type), uint8_t(property)};
    *priority = uint8_t(prio);
    return true;
}

extern "C" int rpm_ack_decode_service_request(const uint8_t *apdu, int length, list_t *results) {
    if (results == nullptr) return 0;
    if (apdu == nullptr || length < 0) return -1;
    bacnet_reader r{apdu, size_t(length)};
    std::vector<bacnet_value_t> found;
    bool ok = true;
    while (ok && r.n > 0) {
        uint32_t type = 0, instance = 0;
        if (!r.context_object_id(0, &type, &instance) || !r.opening(1)) {
            ok = false;
            break;
        }
        while (ok && !r.is_closing(1)) {
            uint32_t property = 0, index = 0;
            if (!r.context_unsigned(2, &property)) {
                ok = false;
                break;
            }
            if (r.is_context(3) && !r.context_unsigned(3, &index)) {
                ok = false;
                break;
            }
            bacnet_value_t v{};
            v.instance = instance;
            v.type = uint8_t(type);
            v.property = uint8_t(property);
            std::string text;
            if (r.opening(4)) {
                // Only the first value is kept (an array yields its first element).
                bool first = true;
                while (ok && !r.is_closing(4)) {
                    bacnet_tag_t t;
                    size_t h = 0;
                    if (!r.peek(&t, &h)) {
                        ok = false;
                        break;
                    }
                    if (t.context || !first) {
                        // A context-specific or later value: known only by its extent.
                        if (!r.skip_element()) ok = false;
                        first = false;
                        continue;
                    }
                    bacnet_app_value_t a{};
                    const size_t k = bacnet_app_decode(r.p, r.n, &a);
                    if (k == 0) {
                        ok = false;
                        break;
                    }
                    r.skip(k);
                    first = false;
                    v.valid = 1;
                    switch (a.tag) {
                    case BACNET_TAG_BOOLEAN: v.kind = BACNET_KIND_BOOLEAN; v.integer = a.boolean ? 1 : 0; break;
                    case BACNET_TAG_UNSIGNED:
                    case BACNET_TAG_ENUMERATED: v.kind = BACNET_KIND_UNSIGNED; v.integer = a.u; break;
                    case BACNET_TAG_SIGNED: v.kind = BACNET_KIND_SIGNED; v.integer = uint32_t(a.s); break;
                    case BACNET_TAG_REAL: v.kind = BACNET_KIND_REAL; v.real = double(a.f); break;
                    case BACNET_TAG_DOUBLE: v.kind = BACNET_KIND_DOUBLE; v.real = a.d; break;
                    case BACNET_TAG_CHARACTER_STRING:
                        v.kind = BACNET_KIND_TEXT;
                        text = a.text;
                        break;
                    default: v.valid = 0; break;
                    }
                }
                if (ok && !r.closing(4)) ok = false;
            } else if (r.opening(5)) {
                bacnet_app_value_t a{}, b{};
                size_t k = bacnet_app_decode(r.p, r.n, &a);
                if (k == 0 || a.tag != BACNET_TAG_ENUMERATED) {
                    ok = false;
                    break;
                }
                r.skip(k);
                k = bacnet_app_decode(r.p, r.n, &b);
                if (k == 0 || b.tag != BACNET_TAG_ENUMERATED) {
                    ok = false;
                    break;
                }
                r.skip(k);
                if (!r.closing(5)) ok = false;
                v.valid = 0;
            } else {
                ok = false;
            }
            if (!ok) break;
            if (v.kind == BACNET_KIND_TEXT) {
                v.text = bacnet_strdup(text);
                if (v.text == nullptr) v.kind = BACNET_KIND_NONE, v.valid = 0;
            }
            found.push_back(v);
        }
        if (ok && !r.closing(1)) ok = false;
    }
    if (!ok) {
        for (bacnet_value_t &v : found) free(v.text);
        return -1;
    }
    for (bacnet_value_t &v : found) {
        auto *item = static_cast<bacnet_value_t *>(malloc(sizeof v));
        if (item != nullptr) *item = v;
        if (item == nullptr || list_append(results, item) == nullptr) {
            free(v.text);
            free(item);
        }
    }
    return length - int(r.n);
}

void bacnet_value_list_clear(list_t *list) {
    for (list_node_t *node = list_first(list); node != nullptr;) {
        auto *v = static_cast<bacnet_value_t *>(list_next(list, &node));
        if (v != nullptr) {
            free(v->text);
            v->text = nullptr;
        }
    }
    list_clear(list);
}

void bacnet_object_list_clear(list_t *list) {
    for (list_node_t *node = list_first(list); node != nullptr;) {
        auto *o = static_cast<bacnet_object_t *>(list_next(list, &node));
        if (o != nullptr) {
            free(o->name);
            free(o->description);
            free(o->unit);
            o->name = o->description = o->unit = nullptr;
        }
    }
    list_clear(list);
}

const char *bacnet_units_text(uint32_t units) {
    switch (units) {
    case 4: return "ohm";
    case 5: return "V";
    case 29: return "%";
    case 53: return "Pa";
    case 54: return "kPa";
    case 62: return "\xC2\xB0" "C"; // degrees Celsius
    case 133: return "hPa";
    default: return "";
    }
}
