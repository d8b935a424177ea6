// The ZT512 logger's registers, configuration words, pages and records.
#include "ztdp/zt512_wire.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/byteorder.h"
#include "common/sys/error.h"
#include "common/units.h"
#include "ztdp/ztdp_packet.h"

namespace {

inline uint8_t zt512_bit(uint16_t word, unsigned bit) {
    return static_cast<uint8_t>((word >> bit) & 1u);
}

inline uint16_t zt512_le16(const uint8_t *p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline void zt512_put_le16(uint8_t *p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

int32_t zt512_round_half_up(double v) {
    return static_cast<int32_t>(std::floor(v + 0.5));
}

// A temperature and humidity pair with its derived values.
void zt512_th_record(zt512_record_t *r, int16_t t, uint16_t rh, const zt512_status_t *s) {
    r->th_pair = 1;
    r->kind[0] = s->h3;
    r->kind[1] = s->h4;
    r->kind[2] = s->h5;
    r->value1 = t;
    r->humidity = rh;
    zt512_derived(t, rh, &r->dew_point, &r->mixing_ratio, &r->enthalpy);
}

} // namespace

int zt512_registers_decode(const uint8_t *payload, uint32_t length,
                           uint16_t registers[ZT512_REGISTERS], uint64_t *received) {
    if (!payload || length < 2) return ZT512_E_DATA;
    uint32_t first = payload[0], n = payload[1];
    if (length != 2 * n + 2 || first + n > ZT512_REGISTERS) return ZT512_E_DATA;
    for (uint32_t i = 0; i < n; ++i) {
        registers[first + i] = zt512_le16(payload + 2 + 2 * i);
        *received |= uint64_t(1) << (first + i);
    }
    return 0;
}

void zt512_derived(int16_t temperature, uint16_t humidity, int16_t *dew_point,
                   int32_t *mixing_ratio, int32_t *enthalpy) {
    int dew = 0;
    double mixing = 0, enth = 0;
    humidity_derived_values(temperature, humidity, &dew, &mixing, &enth);
    *dew_point = static_cast<int16_t>(dew);
    *mixing_ratio = zt512_round_half_up(mixing * 100.0);
    *enthalpy = zt512_round_half_up(enth * 10.0);
}

void zt512_status_from_registers(const uint16_t r[ZT512_REGISTERS], uint64_t received,
                                 zt512_status_t *s) {
    std::memset(s, 0, sizeof(*s));
    s->t_present = zt512_bit(r[0], 0);
    for (unsigned i = 0; i < 7; ++i)
        s->r0[i] = zt512_bit(r[0], 1 + i);
    s->r0_8 = zt512_bit(r[0], 8);
    s->mode_code = static_cast<uint8_t>(4 * zt512_bit(r[0], 10) + 2 * zt512_bit(r[0], 11) +
                                        zt512_bit(r[0], 12));
    s->r0_9 = zt512_bit(r[0], 9);
    s->r0_13 = zt512_bit(r[0], 13);
    s->r0_14 = zt512_bit(r[0], 14);
    s->second_channel = zt512_bit(r[0], 15);
    for (unsigned i = 0; i < 8; ++i)
        s->r1[i] = zt512_bit(r[1], i);
    s->alarm_t = s->t_present ? zt512_bit(r[1], 8) : 0;
    s->alarm_second = s->second_channel ? zt512_bit(r[1], 8) : 0;
    const unsigned high_bits[8] = {9, 10, 11, 12, 12, 13, 14, 15};
    for (unsigned i = 0; i < 8; ++i)
        s->r1_high[i] = zt512_bit(r[1], high_bits[i]);
    for (unsigned i = 0; i < 11; ++i)
        s->r2[i] = zt512_bit(r[2], i);
    s->temperature = static_cast<int16_t>(r[3]);
    s->humidity[0] = s->humidity[1] = r[4];
    if (s->t_present)
        zt512_derived(s->temperature, s->humidity[0], &s->dew_point, &s->mixing_ratio,
                      &s->enthalpy);
    s->register5 = r[5];
    s->a = r[6];
    s->b = r[7];
    s->c = static_cast<uint8_t>(r[8]);
    s->d = zt512_bit(r[8], 8);
    s->clock = ZT512_EPOCH + (uint32_t(r[16]) | (uint32_t(r[17]) << 16));
    s->memory_pointer = r[18];
    s->page_cycle = r[19];
    s->time_router = r[20];
    s->time_first_frame = r[21];
    s->time_service = r[22];
    s->register23_low = static_cast<uint8_t>(r[23]);
    s->register23_high = static_cast<uint8_t>(r[23] >> 8);
    s->g1 = static_cast<uint8_t>(r[9]);
    s->g2 = static_cast<uint8_t>(r[9] >> 8);
    if (r[24] != 0 || r[25] != 0)
        s->newest_sample = ZT512_EPOCH + (uint32_t(r[24]) + 65536u * (r[25] & 0xFFu)) * 60u;
    uint32_t recent_words = 0;
    for (unsigned i = 26; i < ZT512_REGISTERS; ++i)
        if (received & (uint64_t(1) << i)) recent_words++;
    uint32_t count = r[25] >> 8;
    s->recent_count = static_cast<uint8_t>(count < recent_words / 2 ? count : recent_words / 2);
    for (unsigned i = 0; i < ZT512_RECENT_WORDS; ++i)
        s->recent[i] = r[26 + i];
    s->h3 = zt512_bit(r[15], 0);
    s->h4 = zt512_bit(r[15], 1);
    s->h5 = zt512_bit(r[15], 2);
    s->e1 = r[10];
    s->e2 = r[11];
    s->e3 = r[12];
    s->e4 = s->e5 = r[13];
    s->f1 = static_cast<uint8_t>(r[14]);
    s->f2 = static_cast<uint8_t>(r[14] >> 8);
    s->k1 = zt512_bit(r[8], 10);
    s->k2 = s->t_present ? zt512_bit(r[8], 11) : 0;
    s->k4 = zt512_bit(r[8], 14);
    s->k3 = s->second_channel ? zt512_bit(r[8], 11) : 0;
    s->h1 = zt512_bit(r[8], 12);
    s->h2 = zt512_bit(r[8], 13);
    s->valid = 1;
}

void zt512_config_encode(const zt512_settings_t *st, const zt512_status_t *s,
                         uint8_t out[ZT512_CONFIG_WORDS]) {
    std::memset(out, 0, ZT512_CONFIG_WORDS);
    zt512_put_le16(out + 0, st->a);
    zt512_put_le16(out + 2, st->b);
    out[4] = st->c;
    // Bit 3 is one flag whose meaning follows the logger's channels.
    uint8_t k23 = s->t_present ? st->k2 : s->second_channel ? st->k3 : 0;
    out[5] = static_cast<uint8_t>((st->d ? 0x01 : 0) | (st->k1 ? 0x04 : 0) | (k23 ? 0x08 : 0) |
                                  (st->h1 ? 0x10 : 0) | (st->h2 ? 0x20 : 0) |
                                  (st->k4 ? 0x40 : 0));
    out[6] = st->g1;
    out[7] = st->g2;
    zt512_put_le16(out + 8, st->e1);
    zt512_put_le16(out + 10, st->e2);
    zt512_put_le16(out + 12, s->t_present ? st->e3 : 0);
    zt512_put_le16(out + 14, s->t_present ? st->e4 : s->second_channel ? st->e5 : 0);
    out[16] = st->f1;
    out[17] = st->f2;
    out[18] = static_cast<uint8_t>((st->h3 ? 1 : 0) | (st->h4 ? 2 : 0) | (st->h5 ? 4 : 0));
}

void zt512_config_decode(const uint8_t in[ZT512_CONFIG_WORDS], zt512_status_t *s) {
    s->a = zt512_le16(in + 0);
    s->b = zt512_le16(in + 2);
    s->c = in[4];
    s->d = in[5] & 1;
    s->k1 = (in[5] >> 2) & 1;
    s->k2 = s->t_present ? (in[5] >> 3) & 1 : 0;
    s->k3 = s->second_channel ? (in[5] >> 3) & 1 : 0;
    s->h1 = (in[5] >> 4) & 1;
    s->h2 = (in[5] >> 5) & 1;
    s->k4 = (in[5] >> 6) & 1;
    s->g1 = in[6];
    s->g2 = in[7];
    s->e1 = zt512_le16(in + 8);
    s->e2 = zt512_le16(in + 10);
    s->e3 = zt512_le16(in + 12);
    s->e4 = s->e5 = zt512_le16(in + 14);
    s->f1 = in[16];
    s->f2 = in[17];
    s->h3 = in[18] & 1;
    s->h4 = (in[18] >> 1) & 1;
    s->h5 = (in[18] >> 2) & 1;
}

int zt512_address_decode(const uint8_t in[32], char address1[ZT512_ADDRESS1_SIZE],
                         char address2[ZT512_ADDRESS2_SIZE]) {
    uint32_t length = in[0];
    if (length > 31) return ZT512_E_DATA;
    const char *text = reinterpret_cast<const char *>(in + 1);
    uint32_t end = 0;
    while (end < length && text[end] != '\0') end++;
    const void *colon = std::memchr(text, ':', end);
    uint32_t first = colon ? uint32_t(static_cast<const char *>(colon) - text) : 0;
    uint32_t second = colon ? first + 1 : 0;
    uint32_t n1 = colon ? (first < ZT512_ADDRESS1_SIZE - 1 ? first : ZT512_ADDRESS1_SIZE - 1) : 0;
    uint32_t n2 = end - second;
    if (n2 > ZT512_ADDRESS2_SIZE - 1) n2 = ZT512_ADDRESS2_SIZE - 1;
    std::memset(address1, 0, ZT512_ADDRESS1_SIZE);
    std::memset(address2, 0, ZT512_ADDRESS2_SIZE);
    std::memcpy(address1, text, n1);
    std::memcpy(address2, text + second, n2);
    return 0;
}

int zt512_address_encode(const char *address1, const char *address2, uint8_t out[32]) {
    std::memset(out, 0, 32);
    int n = std::snprintf(reinterpret_cast<char *>(out + 1), 31, "%s:%s", address1, address2);
    if (n < 0 || n > 30) {
        std::memset(out, 0, 32);
        return SYS_ERROR_INVALID_PARAMETER;
    }
    out[0] = static_cast<uint8_t>(n);
    return 0;
}

void zt512_name_decode(const uint8_t in[32], char name[ZT512_NAME_SIZE]) {
    char text[ZT512_NAME_SIZE];
    std::memcpy(text, in, ZT512_NAME_SIZE - 1);
    text[ZT512_NAME_SIZE - 1] = '\0';
    const char *start = text;
    while (*start && std::isspace(static_cast<unsigned char>(*start))) start++;
    size_t n = std::strlen(start);
    while (n > 0 && start[n - 1] == ' ') n--;
    std::memset(name, 0, ZT512_NAME_SIZE);
    std::memcpy(name, start, n);
}

int zt512_version_decode(const uint8_t *payload, uint32_t length, uint16_t *number) {
    if (!payload || length != 7 || payload[0] != 1) return ZT512_E_DATA;
    char text[7];
    for (int i = 0; i < 6; ++i) {
        char c = static_cast<char>(payload[1 + i]);
        text[i] = (c == '(' || c == ')') ? ' ' : c;
    }
    text[6] = '\0';
    unsigned value = 0;
    bool digits = false;
    for (int i = 0; i < 6; ++i) {
        if (text[i] == ' ' && !digits) continue;
        if (text[i] < '0' || text[i] > '9') {
            if (text[i] == ' ') break;
            return ZT512_E_DATA;
        }
        digits = true;
        value = value * 10 + unsigned(text[i] - '0');
    }
    if (!digits || value > 0xFFFF) return ZT512_E_DATA;
    *number = static_cast<uint16_t>(value);
    return 0;
}

bool zt512_page_valid(const uint8_t page[ZT512_PAGE_SIZE]) {
    uint32_t step = (page[0] & 1) ? 4 : 2;
    uint32_t bytes = step * page[5];
    if (bytes > 120) return false;
    uint16_t sum = 0;
    for (uint32_t i = 0; i < 8 + bytes; ++i)
        if (i != 6 && i != 7) sum = static_cast<uint16_t>(sum + page[i]);
    return sum == zt512_le16(page + 6);
}

uint16_t zt512_next_page(uint16_t page) {
    return page >= ZT512_PAGES - 1 ? ZT512_RING_FIRST : static_cast<uint16_t>(page + 1);
}

std::vector<uint16_t> zt512_page_range(uint16_t first, uint16_t last) {
    std::vector<uint16_t> pages;
    uint16_t p = (first < ZT512_RING_FIRST || first >= ZT512_PAGES) ? ZT512_RING_FIRST : first;
    for (uint32_t i = 0; i < ZT512_RING_PAGES; ++i) {
        pages.push_back(p);
        if (p == last) break;
        p = zt512_next_page(p);
    }
    return pages;
}

void zt512_pages_decode(const uint8_t *image, uint16_t oldest, const zt512_status_t *s,
                        uint32_t *previous, std::vector<zt512_record_t> *out, uint32_t *pages) {
    uint16_t p = (oldest < ZT512_RING_FIRST || oldest >= ZT512_PAGES) ? ZT512_RING_FIRST : oldest;
    for (uint32_t i = 0; i < ZT512_RING_PAGES; ++i, p = zt512_next_page(p)) {
        const uint8_t *page = image + uint32_t(p) * ZT512_PAGE_SIZE;
        if (!(page[0] & 0x80) || !zt512_page_valid(page)) continue;
        bool pair = page[0] & 1;
        uint32_t interval = page[1];
        uint32_t minutes = page[2] | (page[3] << 8) | (uint32_t(page[4]) << 16);
        uint32_t start = ZT512_EPOCH + minutes * 60u;
        bool made = false;
        for (uint32_t k = 0; k < page[5]; ++k) {
            uint32_t time = start + k * interval * 60u;
            if (time <= *previous) continue;
            zt512_record_t r{};
            r.time = time;
            const uint8_t *sample = page + 8 + k * (pair ? 4 : 2);
            int16_t v1 = static_cast<int16_t>(zt512_le16(sample));
            if (pair && !s->second_channel) {
                zt512_th_record(&r, v1, zt512_le16(sample + 2), s);
            } else if (pair) {
                r.value1 = v1;
                r.value2 = static_cast<int16_t>(zt512_le16(sample + 2));
                r.second_present = 1;
            } else {
                r.value1 = v1;
            }
            out->push_back(r);
            *previous = time;
            made = true;
        }
        if (made && pages) (*pages)++;
    }
}

void zt512_recent_decode(const zt512_status_t *s, uint32_t *previous,
                         std::vector<zt512_record_t> *out) {
    if (s->newest_sample == 0) return;
    bool pairs = s->t_present || s->second_channel;
    for (int n = int(s->recent_count) - 1; n >= 0; --n) {
        uint32_t back = uint32_t(n) * s->g1 * 60u;
        if (back > s->newest_sample) continue;
        uint32_t time = s->newest_sample - back;
        if (time <= *previous) continue;
        zt512_record_t r{};
        r.time = time;
        if (pairs && 2 * n + 1 >= ZT512_RECENT_WORDS) continue;
        if (s->t_present) {
            zt512_th_record(&r, static_cast<int16_t>(s->recent[2 * n]), s->recent[2 * n + 1], s);
        } else if (s->second_channel) {
            r.value1 = static_cast<int16_t>(s->recent[2 * n]);
            r.value2 = static_cast<int16_t>(s->recent[2 * n + 1]);
            r.second_present = 1;
        } else {
            r.value1 = static_cast<int16_t>(s->recent[n]);
        }
        out->push_back(r);
        *previous = time;
    }
}

uint32_t zt512_build_command(uint8_t *buffer, uint32_t capacity, uint8_t type,
                             const uint8_t session[4], uint16_t sequence, const uint8_t *payload,
                             uint32_t length) {
    const uint8_t seq[2] = {static_cast<uint8_t>(sequence >> 8), static_cast<uint8_t>(sequence)};
    const uint8_t check[2] = {0, 1};
    const uint8_t sender[5] = {ZTDP_ID_TYPE, 'v', 'q', 'x', 's'};
    if (ztdp_packet_init(buffer, capacity, ZTDP_MODE_REQUEST, type) != 0 ||
        ztdp_add_option(buffer, capacity, ZTDP_OPT_SESSION, session, 4) != 0 ||
        ztdp_add_option(buffer, capacity, ZTDP_OPT_SEQUENCE, seq, 2) != 0 ||
        ztdp_add_option(buffer, capacity, ZTDP_OPT_CHECK, check, 2) != 0 ||
        ztdp_add_option(buffer, capacity, ZTDP_OPT_VALUE, sender, 5) != 0)
        return 0;
    if (length && ztdp_add_data(buffer, capacity, payload, length) != 0) return 0;
    if (ztdp_add_checksum(buffer, capacity) != 0) return 0;
    return ztdp_packet_length(buffer);
}
