// Radio network of the base stations: frames, command table, answer checks and decoders.
#include "radio/radio_frame.h"

#include <algorithm>
#include <cstring>

#include "common/sys/error.h"
#include "modbus/modbus.h"

namespace {

constexpr int k_invalid = SYS_ERROR_INVALID_DATA;          // 13
constexpr int k_bad_request = SYS_ERROR_INVALID_PARAMETER; // 87
constexpr uint8_t k_default_minimum = 13;

// Control byte: bit 0 a node frame, bit 7 the long form; 0x10 the stay-awake mark, 0x20
// (short) or 0x30 (long) the last marked request.
constexpr uint8_t k_ctrl_short = 0x01;
constexpr uint8_t k_ctrl_long = 0x81;
constexpr uint8_t k_ctrl_stay = 0x10;
constexpr uint8_t k_ctrl_last_short = 0x20;
constexpr uint8_t k_ctrl_last_long = 0x30;
constexpr uint8_t k_ctrl_answer_bits = 0x70;

constexpr uint8_t k_kind_base = 0xC0;

// Payload bytes after the kind byte: the sub-command (and its argument) the answer echoes.
constexpr radio_command_t k_commands[RADIO_CMD_COUNT] = {
    {"READ_ALL", 5, 7, true, 47, RADIO_ANSWER_ANY, 0, k_default_minimum, 0, {0, 0}},
    {"GET_STATUS", 0, 0, true, 18, 18, 0, 11, 0, {0, 0}},
    {"GET_TIME", 4, 4, true, 21, 21, 0, 13, 1, {1, 0}},
    {"SET_TIME", 2, 2, false, 18, 18, 0, k_default_minimum, 1, {4, 0}},
    {"READ_BLOCK", 4, 4, true, 0, 0, 0, 13, 1, {2, 0}},
    {"WRITE_BLOCK", 2, 2, false, 16, 16, 0, k_default_minimum, 1, {6, 0}},
    {"GET_LOGGER_STATUS", 4, 4, true, 33, 33, 0, 14, 1, {4, 0}},
    {"READ_PAGE", 4, 4, true, 52, 52, 200, 39, 1, {3, 0}},
    {"CLEAR_ALARM", 2, 2, false, 15, 15, 5000, k_default_minimum, 2, {5, 7}},
    {"CLEAR_LOGGER", 2, 2, false, 15, 15, 5000, k_default_minimum, 2, {5, 2}},
    {"START_LOGGER", 2, 2, false, 15, 15, 0, k_default_minimum, 2, {5, 0}},
    {"STOP_LOGGER", 2, 2, false, 15, 15, 0, k_default_minimum, 2, {5, 1}},
    {"SET_CANAL", 2, 2, false, 15, 15, 0, 11, 1, {2, 0}},
    {"SET_POWER_SETTINGS", 2, 2, false, 15, 15, 0, k_default_minimum, 1, {7, 0}},
    {"SET_SIMULATOR_DATA", 2, 2, false, 20, 20, 0, 9, 1, {8, 0}},
    {"SET_WOR", 2, 2, false, 15, 15, 0, 11, 1, {1, 0}},
    {"SET_NEXT", 2, 2, true, 16, 16, 1000, k_default_minimum, 1, {0, 0}},
    {"BROADCAST_LISTENING_MODE", 2, 2, false, 15, 15, 0, 11, 1, {3, 0}},
    {"GET_NOISE", 4, 4, false, 16, 16, 500, k_default_minimum, 1, {0, 0}},
    {"BROADCAST_READ_ALL",
     7,
     7,
     true,
     RADIO_ANSWER_ANY,
     RADIO_ANSWER_ANY,
     0,
     k_default_minimum,
     0,
     {0, 0}},
};

// The block read's answer grows with the block: 27 bytes for 11 block bytes.
constexpr uint32_t k_block_answer_base = 16;

uint16_t radio_le16(const uint8_t *p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

void radio_put_le16(uint8_t *p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

uint8_t radio_sum8(const uint8_t *p, size_t n) {
    uint32_t s = 0;
    for (size_t i = 0; i < n; ++i)
        s += p[i];
    return static_cast<uint8_t>(s);
}

} // namespace

const radio_command_t *radio_command(int id) {
    if (id < 0 || id >= RADIO_CMD_COUNT) return nullptr;
    return &k_commands[id];
}

uint8_t radio_command_kind(int id, int family) {
    const radio_command_t *c = radio_command(id);
    if (c == nullptr) return 0;
    return family == RADIO_FAMILY_ZT529 ? c->kind_zt529 : c->kind;
}

uint32_t radio_block_answer_length(uint8_t length) {
    return k_block_answer_base + length;
}

uint32_t radio_command_answer_length(int id, int family) {
    const radio_command_t *c = radio_command(id);
    if (c == nullptr) return 0;
    return family == RADIO_FAMILY_ZT529 ? c->answer_length_zt529 : c->answer_length;
}

size_t radio_frame_payload(const radio_addr_t *addr) {
    return addr->direct ? RADIO_SHORT_HEADER - 1 : RADIO_LONG_HEADER - 1;
}

size_t radio_frame_encode(const radio_addr_t *addr, uint8_t *out, size_t size, uint8_t kind,
                          const uint8_t *payload, size_t payload_length, bool mark, bool marked) {
    const size_t header = addr->direct ? RADIO_SHORT_HEADER : RADIO_LONG_HEADER;
    const size_t n = header + payload_length; // bytes before the checksum
    if (n > 255 || n + 1 > size) return 0;
    uint8_t control = addr->direct ? k_ctrl_short : k_ctrl_long;
    if (marked)
        control |= mark ? k_ctrl_stay : (addr->direct ? k_ctrl_last_short : k_ctrl_last_long);
    const uint8_t kind_byte =
        static_cast<uint8_t>(k_kind_base + 0x10 * (addr->wake_mode & 3) + (kind & 0x0F));
    out[0] = static_cast<uint8_t>(n);
    if (addr->direct) {
        radio_put_le16(out + 1, addr->node);
        out[3] = control;
        radio_put_le16(out + 4, addr->own);
    } else {
        radio_put_le16(out + 1, addr->first_relay);
        out[3] = control;
        out[4] = static_cast<uint8_t>(2 * addr->hops);
        radio_put_le16(out + 5, addr->node);
        radio_put_le16(out + 7, addr->own);
        radio_put_le16(out + 9, addr->own);
    }
    out[header - 1] = kind_byte;
    if (payload_length > 0) std::memcpy(out + header, payload, payload_length);
    out[n] = radio_sum8(out, n);
    return n + 1;
}

bool radio_frame_sum_ok(const uint8_t *frame, size_t size) {
    if (size == 0) return false;
    const size_t n = frame[0];
    if (n >= size) return false;
    return radio_sum8(frame, n) == frame[n];
}

int radio_frame_check(const radio_addr_t *addr, const uint8_t *frame, size_t size, uint16_t *node) {
    const size_t payload = radio_frame_payload(addr);
    // The header and the kind byte must lie before the checksum.
    if (size == 0 || frame[0] <= payload || frame[0] >= size) return k_invalid;
    if ((frame[3] & k_ctrl_answer_bits) == 0) return k_invalid;
    const uint16_t from = radio_le16(frame + (addr->direct ? 4 : 9));
    if (!addr->broadcast && from != addr->node) return k_invalid;
    if (node != nullptr) *node = from;
    return 0;
}

int radio_answer_check(const radio_addr_t *addr, int id, int family, const uint8_t *data,
                       size_t size, radio_answer_t *out) {
    const radio_command_t *c = radio_command(id);
    if (c == nullptr || data == nullptr) return k_invalid;
    if (size <= c->minimum || size <= RADIO_ANSWER_LEAD) return k_invalid;
    const uint8_t *frame = data + RADIO_ANSWER_LEAD;
    const size_t frame_size = size - RADIO_ANSWER_LEAD;
    uint16_t node = 0;
    if (radio_frame_check(addr, frame, frame_size, &node) != 0) return k_invalid;
    const size_t n = frame[0];
    const size_t start = radio_frame_payload(addr);
    const uint8_t *p = frame + start;
    const size_t plen = n - start;
    if ((p[0] & 0x0F) != radio_command_kind(id, family)) return k_invalid;
    if (plen < 1u + c->echo_count) return k_invalid;
    for (uint8_t i = 0; i < c->echo_count; ++i)
        if (p[1 + i] != c->echo[i]) return k_invalid;
    if (!radio_frame_sum_ok(frame, frame_size)) return k_invalid;
    if (out != nullptr) {
        out->payload = p;
        out->payload_length = plen;
        out->node = node;
        out->wake_mode = static_cast<uint8_t>(p[0] >> 6);
        out->base_signal = n + 1 < frame_size ? radio_signal_dbm(frame[n + 1]) : RADIO_SIGNAL_NONE;
    }
    return 0;
}

int32_t radio_signal_dbm(uint8_t raw) {
    const int32_t r = raw;
    return (r >= 128 ? (r - 256) / 2 : r / 2) - 74;
}

int radio_decode_status(const radio_answer_t *a, radio_status_t *out) {
    if (a->payload_length < 8) return k_invalid;
    const uint8_t *p = a->payload;
    out->sensor_kind = p[1];
    out->firmware = p[2];
    out->identifier = radio_le16(p + 3);
    out->flags = p[5];
    out->further = p[6];
    out->node_signal = radio_signal_dbm(p[7]);
    out->base_signal = a->base_signal;
    return 0;
}

int radio_decode_time(const radio_answer_t *a, radio_time_t *out) {
    if (a->payload_length < 10) return k_invalid;
    const uint8_t *p = a->payload;
    const uint32_t s =
        (uint32_t{p[2]} << 24) | (uint32_t{p[3]} << 16) | (uint32_t{p[4]} << 8) | p[5];
    out->clock = radio_seconds_to_time(s);
    out->word = static_cast<int16_t>(radio_le16(p + 6));
    out->further = p[8];
    out->node_signal = radio_signal_dbm(p[9]);
    return 0;
}

int radio_decode_block(const radio_answer_t *a, uint8_t length, radio_block_t *out) {
    const uint8_t *p = a->payload;
    if (a->payload_length < 4u + length + 2u || p[3] != length) return k_invalid;
    out->length = length;
    std::memcpy(out->bytes, p + 4, length);
    out->further = p[4 + length];
    out->node_signal = radio_signal_dbm(p[5 + length]);
    return 0;
}

int radio_decode_page_part(const radio_answer_t *a, radio_page_part_t *out) {
    if (a->payload_length < 42) return k_invalid;
    const uint8_t *p = a->payload;
    std::memcpy(out->bytes, p + 2, RADIO_PAGE_PART_SIZE);
    out->word32 = radio_le16(p + 34) | (uint32_t{radio_le16(p + 36)} << 16);
    out->word16 = radio_le16(p + 38);
    out->further = p[40];
    out->node_signal = radio_signal_dbm(p[41]);
    return 0;
}

int radio_decode_noise(const radio_answer_t *a, uint8_t channel, radio_noise_t *out) {
    if (a->payload_length < 5) return k_invalid;
    const uint8_t *p = a->payload;
    if (p[2] != channel) return RADIO_E_CHANNEL;
    out->noise = radio_signal_dbm(p[3]);
    out->further = radio_signal_dbm(p[4]);
    return 0;
}

size_t radio_payload_set_time(uint8_t *out, uint32_t s) {
    out[0] = 0x04;
    out[1] = static_cast<uint8_t>(s >> 24);
    out[2] = static_cast<uint8_t>(s >> 16);
    out[3] = static_cast<uint8_t>(s >> 8);
    out[4] = static_cast<uint8_t>(s);
    return 5;
}

size_t radio_payload_read_block(uint8_t *out, uint8_t start, uint8_t length) {
    out[0] = 0x02;
    out[1] = start;
    out[2] = length;
    return 3;
}

size_t radio_payload_write_block(uint8_t *out, uint8_t start, const uint8_t *bytes, size_t length) {
    // The block's addresses end at 255: a longer one would wrap onto the logger setting and
    // the configuration at the start of the node's block memory.
    if (length == 0 || start + length > 256 || length + 3 + RADIO_LONG_HEADER > 255) return 0;
    out[0] = 0x06;
    out[1] = start;
    out[2] = static_cast<uint8_t>(length);
    std::memcpy(out + 3, bytes, length);
    return 3 + length;
}

size_t radio_payload_read_page(uint8_t *out, uint16_t page, uint8_t part) {
    out[0] = 0x03;
    radio_put_le16(out + 1, page);
    out[3] = part;
    return 4;
}

size_t radio_payload_set_canal(uint8_t *out, uint8_t channel) {
    out[0] = 0x02;
    out[1] = channel;
    return 2;
}

size_t radio_payload_set_power(uint8_t *out, uint8_t power) {
    out[0] = 0x07;
    out[1] = power;
    return 2;
}

size_t radio_payload_simulator(uint8_t *out, int16_t a, int16_t b, int16_t c) {
    out[0] = 0x08;
    radio_put_le16(out + 1, static_cast<uint16_t>(a));
    radio_put_le16(out + 3, static_cast<uint16_t>(b));
    radio_put_le16(out + 5, static_cast<uint16_t>(c));
    return 7;
}

size_t radio_payload_set_wor(uint8_t *out, uint8_t mode) {
    out[0] = 0x01;
    out[1] = static_cast<uint8_t>((mode & 3) * 64);
    return 2;
}

size_t radio_payload_set_next(uint8_t *out, uint16_t next) {
    out[0] = 0x00;
    radio_put_le16(out + 1, next);
    return 3;
}

size_t radio_payload_listening(uint8_t *out, bool silent) {
    out[0] = 0x03;
    out[1] = silent ? 1 : 0;
    return 2;
}

size_t radio_payload_get_noise(uint8_t *out, uint8_t channel) {
    out[0] = 0x00;
    out[1] = channel;
    return 2;
}

size_t radio_payload_fixed(uint8_t *out, int id) {
    switch (id) {
    case RADIO_CMD_GET_TIME:
        out[0] = 0x01;
        return 1;
    case RADIO_CMD_GET_LOGGER_STATUS:
        out[0] = 0x04;
        return 1;
    case RADIO_CMD_CLEAR_ALARM:
    case RADIO_CMD_CLEAR_LOGGER:
    case RADIO_CMD_START_LOGGER:
    case RADIO_CMD_STOP_LOGGER:
        out[0] = k_commands[id].echo[0];
        out[1] = k_commands[id].echo[1];
        return 2;
    default:
        return 0;
    }
}

int radio_config_decode(const uint8_t *data, size_t size, radio_iface_cfg_t *out) {
    if (size != RADIO_CONFIG_SIZE || data[2] > RADIO_CHANNEL_MAX) return k_invalid;
    out->channel = data[2];
    out->own = radio_le16(data + 3);
    out->power = data[6];
    return 0;
}

void radio_config_encode(const radio_iface_cfg_t *cfg, int family, uint8_t *out) {
    std::memset(out, 0, RADIO_CONFIG_SIZE);
    out[0] = 0x01;
    out[1] = 0x80;
    out[2] = cfg->channel;
    radio_put_le16(out + 3, cfg->own);
    out[5] = 0;
    out[6] = family == RADIO_FAMILY_ZT529 ? 0 : cfg->power;
    out[7] = static_cast<uint8_t>(0u - radio_sum8(out + 2, 5));
}

uint32_t radio_wake_wait_ms(uint8_t mode) {
    switch (mode & 3) {
    case 1:
        return 2500;
    case 2:
        return 2000;
    case 3:
        return 700;
    default:
        return 3000;
    }
}

int radio_request_build(const radio_request_t *req, modbus_raw_t *raw, uint8_t *data,
                        size_t data_size, uint8_t *answer, uint32_t *answer_length) {
    if (req->frame_length > 255 || req->frame_length + 2 > data_size) return k_bad_request;
    const uint32_t wait = req->extra_wait_ms + req->wait_ms;
    // One byte of 100 ms: a longer wait is sent as the longest the byte can say, 25.5 s,
    // rather than its low 8 bits (a 30 s wait would otherwise become 4.4 s).
    data[0] = static_cast<uint8_t>(std::min<uint32_t>(wait / 100, 255));
    data[1] = static_cast<uint8_t>(req->frame_length);
    std::memcpy(data + 2, req->frame, req->frame_length);
    uint32_t expected = req->answer_length;
    if (expected != RADIO_ANSWER_ANY && !req->direct) expected += 5;
    // An answer of any length ends when the line falls silent.
    *answer_length = expected == RADIO_ANSWER_ANY ? MODBUS_ANS_UNTIL_SILENCE : expected;
    raw->function = RADIO_FN_TRANSACT;
    raw->data = data;
    raw->length = static_cast<uint32_t>(req->frame_length + 2);
    raw->answer = answer;
    raw->answer_length = answer_length;
    raw->expected = expected == RADIO_ANSWER_ANY ? MODBUS_EXPECT_ANY : expected;
    raw->attempts = req->node ? 2 : 0;
    raw->timeout = wait + 1000;
    return 0;
}

uint32_t radio_minutes_to_time(uint32_t minutes) {
    return (minutes + 15778080u) * 60u;
}
uint32_t radio_seconds_to_time(uint32_t seconds) {
    return seconds + RADIO_EPOCH_2000;
}
uint32_t radio_status_minutes_to_time(uint32_t minutes) {
    return minutes == 0 ? 0 : radio_minutes_to_time(minutes);
}
uint32_t radio_status_seconds_to_time(uint32_t seconds) {
    return seconds == 0 ? 0 : radio_seconds_to_time(seconds);
}

uint16_t radio_page_sum(const uint8_t *page, uint8_t count, bool humidity) {
    const size_t used = 8 + size_t{count} * (humidity ? 4 : 2);
    uint32_t s = 0;
    for (size_t i = 0; i < used && i < RADIO_PAGE_SIZE; ++i)
        if (i != 6 && i != 7) s += page[i];
    return static_cast<uint16_t>(s);
}

int radio_page_decode(const uint8_t *page, bool new_firmware, radio_page_t *out) {
    std::memset(out, 0, sizeof *out);
    out->in_use = (page[0] & 0x80) != 0;
    if (!out->in_use) return 0;
    out->humidity = (page[0] & 0x01) != 0;
    out->interval = page[1];
    out->first =
        radio_minutes_to_time(page[2] | (uint32_t{page[3]} << 8) | (uint32_t{page[4]} << 16));
    uint8_t count = page[5];
    if (!new_firmware && page[6] == page[7] && page[6] != page[5]) count = page[6];
    const uint32_t record = out->humidity ? 4 : 2;
    if (uint32_t{count} * record > RADIO_PAGE_RECORD_BYTES) return k_invalid;
    if (new_firmware && radio_le16(page + 6) != radio_page_sum(page, count, out->humidity))
        return k_invalid;
    out->count = count;
    return 0;
}

void radio_page_record(const uint8_t *page, const radio_page_t *p, uint32_t i, uint32_t *time,
                       int16_t *temperature, int16_t *humidity) {
    const uint32_t record = p->humidity ? 4 : 2;
    const uint8_t *r = page + 8 + i * record;
    *time = p->first + i * uint32_t{p->interval} * 60u;
    *temperature = static_cast<int16_t>(radio_le16(r));
    *humidity = p->humidity ? static_cast<int16_t>(radio_le16(r + 2)) : 0;
}
