// The two-letter command protocol with CRC-8 (see flow.h).
#include "flow/flow.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "common/checksum.h"
#include "common/comm/comm.h"
#include "common/convert.h"
#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/time.h"

namespace {

// Fewest bytes of a frame: two letters, ":", two CRC digits, CR... (the check needs the CRC
// digits and CR LF after at least one covered byte).
constexpr size_t k_min_frame = 6;
constexpr int k_attempts = 2;
// Largest difference of a read-back factor from the written one (the device stores them
// rounded).
constexpr double k_factor_tolerance = 0.15;

int trace_of(const flow_link_t *link) {
    return link->variant != nullptr && link->variant->trace != nullptr ? *link->variant->trace : 0;
}

const char *name_of(const flow_link_t *link) {
    return link->variant != nullptr ? link->variant->trace_name : "flow";
}

void crc_digits(uint8_t crc, char out[2]) {
    static constexpr char k_digits[] = "0123456789ABCDEF";
    out[0] = k_digits[crc >> 4];
    out[1] = k_digits[crc & 0x0F];
}

void reset_and_flush(flow_link_t *link) {
    if (link->variant != nullptr && link->variant->repeat_pause_ms != 0) {
        sys_sleep(link->variant->repeat_pause_ms);
    }
    if (link->reset_cache != nullptr) link->reset_cache(link->owner);
    comm_device_flush(link->channel);
}

int attempt(flow_link_t *link, const char *request, size_t length, char *answer, size_t expected,
            const char *name) {
    const flow_variant_t *v = link->variant;
    const bool steps = v->trace_steps;
    if (steps) SYS_LOG_TRACE(trace_of(link), name_of(link), "comm query tx: %s", name);
    uint32_t count = uint32_t(length);
    int r = comm_device_write(link->channel, &count, request, v->write_timeout_ms);
    if (r != 0) return r;
    if (count != length) return SYS_ERROR_TIMEOUT;
    if (steps) SYS_LOG_TRACE(trace_of(link), name_of(link), "comm query rx: %s", name);
    if (v->clear_answer) memset(answer, 0, expected);
    count = uint32_t(expected);
    r = comm_device_read(link->channel, &count, answer, v->read_timeout_ms);
    if (r != 0) return r;
    if (count > expected) count = 0;
    r = flow_check_answer(link, answer, count);
    if (r != 0) return r;
    // An answer to another command (a late answer of an earlier request): its CRC is right
    // but it is not ours.
    if (answer[1] != request[0] || answer[2] != request[1]) return SYS_ERROR_INVALID_DATA;
    return 0;
}

bool factors_close(float a, float b) {
    return std::fabs(double(a) - double(b)) <= k_factor_tolerance;
}

} // namespace

uint8_t flow_crc8(const void *data, size_t length) {
    uint8_t crc = 0;
    crc8_init(&crc, 0xFF);
    return crc8_dallas_block(crc, data, length);
}

int flow_frame(const flow_link_t *link, char *buffer, size_t length, size_t size) {
    if (length < k_min_frame) {
        SYS_LOG_TRACE(trace_of(link), name_of(link), "crc8 data_len < 6");
        return SYS_E_INTERNAL;
    }
    // CRC digits, CR LF and the terminating zero end at index length: the buffer must hold it.
    if (buffer == nullptr || size <= length) {
        SYS_LOG_TRACE(trace_of(link), name_of(link), "buf_tx_size error");
        return SYS_E_INTERNAL;
    }
    buffer[length - 5] = ':';
    const uint8_t crc = flow_crc8(buffer, length - 4);
    crc_digits(crc, buffer + length - 4);
    buffer[length - 2] = '\r';
    buffer[length - 1] = '\n';
    buffer[length] = '\0';
    return 0;
}

int flow_check_answer(const flow_link_t *, const char *answer, size_t received) {
    if (answer == nullptr || received < k_min_frame) return SYS_E_INTERNAL;
    char expect[4];
    crc_digits(flow_crc8(answer, received - 4), expect);
    expect[2] = '\r';
    expect[3] = '\n';
    return memcmp(answer + received - 4, expect, 4) == 0 ? 0 : SYS_ERROR_INVALID_DATA;
}

int flow_query(flow_link_t *link, char *request, size_t length, size_t size, char *answer,
               size_t expected, const char *name) {
    if (link == nullptr || link->variant == nullptr || answer == nullptr) return SYS_E_INTERNAL;
    int r = flow_frame(link, request, length, size);
    if (r != 0) return r;
    const flow_variant_t *v = link->variant;
    if (name == nullptr) name = "?";
    if (v->spacing_ms != 0 && link->has_last_ok && sys_tick_ms() - link->last_ok_ms < v->spacing_ms) {
        sys_sleep(v->spacing_ms);
    }
    for (int i = 0; i < k_attempts; i++) {
        if (i > 0) reset_and_flush(link);
        r = attempt(link, request, length, answer, expected, name);
        if (r == 0) {
            if (v->trace_steps) SYS_LOG_TRACE(trace_of(link), name_of(link), "comm query done: %s", name);
            link->last_ok_ms = sys_tick_ms();
            link->has_last_ok = true;
            return 0;
        }
    }
    reset_and_flush(link);
    return r;
}

int flow_send(flow_link_t *link, char *answer, size_t expected, const char *name,
              const char *format, ...) {
    char request[FLOW_REQUEST_MAX];
    va_list ap;
    va_start(ap, format);
    const int n = vsnprintf(request, sizeof request, format, ap);
    va_end(ap);
    if (n < 0 || size_t(n) >= sizeof request) return SYS_E_INTERNAL;
    return flow_query(link, request, size_t(n), sizeof request, answer, expected, name);
}

uint32_t flow_hex(const char *answer, size_t i, unsigned digits) {
    uint32_t v = 0;
    for (unsigned k = 0; k < digits && k < 8; k++) {
        v = v << 4 | uint32_t(hex_digit_value(answer[i + k]));
    }
    return v;
}

int16_t flow_signed16(const char *answer, size_t i) {
    return int16_t(conv_sign_extend(flow_hex(answer, i, 4), 16));
}

float flow_float(const char *answer, size_t i) {
    return float(conv_ieee_single_to_double(flow_hex(answer, i, 8)));
}

uint16_t flow_decimal_pair(const char *answer, size_t i) {
    return uint16_t(hex_digit_value(answer[i]) * 10 + hex_digit_value(answer[i + 1]));
}

void flow_decode_cal_factor(const char *answer, size_t length, bool with_probe,
                            flow_cal_factor_t *out) {
    *out = flow_cal_factor_t{};
    out->status_flag = uint8_t(flow_hex(answer, 3, 4) & 1);
    out->value_a = uint16_t(flow_hex(answer, 7, 4));
    out->letter = answer[11];
    if (with_probe) out->probe_number = uint16_t(flow_hex(answer, 12, 4));
    out->cal_year = uint8_t(flow_hex(answer, 16, 2));
    out->cal_month = uint8_t(flow_hex(answer, 18, 2));
    out->factor1 = flow_float(answer, 20);
    out->factor2 = flow_float(answer, 28);
    out->factor3 = flow_float(answer, 36);
    if (length >= FLOW_LEN_FK_EXTENDED) {
        out->value_b = uint16_t(flow_hex(answer, 44, 4));
        out->extended = 1;
        out->factor4 = flow_float(answer, 48);
        out->has_factor4 = 1;
    }
}

void flow_decode_cal_table(const char *answer, size_t length, flow_cal_table_t *out) {
    *out = flow_cal_table_t{};
    out->status_flag = uint8_t(flow_hex(answer, 3, 4) & 1);
    out->value_a = uint16_t(flow_hex(answer, 7, 4));
    out->letter = answer[11];
    const bool twelve = length >= FLOW_LEN_FO_12;
    out->count = twelve ? 12 : 4;
    out->twelve = twelve ? 1 : 0;
    for (unsigned p = 0; p < out->count; p++) {
        out->x[p] = flow_hex(answer, 16 + 8 * p, 4);
        out->y[p] = flow_hex(answer, 20 + 8 * p, 4);
    }
    out->valid = 1;
}

void flow_decode_write_status(uint16_t word, flow_write_status_t *out) {
    static constexpr unsigned k_bits[6] = {0, 1, 2, 4, 5, 6};
    for (unsigned k = 0; k < 6; k++) out->flag[k] = uint8_t((word >> k_bits[k]) & 1);
}

int flow_write_cal_factor(flow_link_t *link, const flow_cal_factor_t *record, uint16_t identity,
                          bool extended, bool keep_b, size_t fk_length, bool with_probe,
                          bool *factor_known, flow_write_status_t *status, const char *name) {
    if (record == nullptr || status == nullptr) return SYS_E_INTERNAL;
    *status = flow_write_status_t{};
    char answer[FLOW_ANSWER_MAX];
    const uint32_t f1 = conv_double_to_ieee_single(record->factor1);
    const uint32_t f2 = conv_double_to_ieee_single(record->factor2);
    const uint32_t f3 = conv_double_to_ieee_single(record->factor3);
    int r;
    if (extended) {
        r = flow_send(link, answer, FLOW_LEN_STATUS, name,
                      "FW%04X%c%04X%02X%02X%08X%08X%08X%04X%08X:SS\r\n", unsigned(record->value_a),
                      record->letter, unsigned(identity), unsigned(record->cal_year),
                      unsigned(record->cal_month), unsigned(f1), unsigned(f2), unsigned(f3),
                      unsigned(record->value_b),
                      unsigned(conv_double_to_ieee_single(record->factor4)));
    } else {
        r = flow_send(link, answer, FLOW_LEN_STATUS, name,
                      "FW%04X%c%04X%02X%02X%08X%08X%08X:SS\r\n", unsigned(record->value_a),
                      record->letter, unsigned(identity), unsigned(record->cal_year),
                      unsigned(record->cal_month), unsigned(f1), unsigned(f2), unsigned(f3));
    }
    if (factor_known != nullptr) *factor_known = false;
    if (r != 0) return r;
    const uint16_t word = uint16_t(flow_hex(answer, 3, 4));
    flow_decode_write_status(word, status);
    if (word != 0) return 0; // refused: the flags say why
    r = flow_send(link, answer, fk_length, "get_cal_factor", "FK:SS\r\n");
    if (r != 0) return r;
    flow_cal_factor_t back;
    flow_decode_cal_factor(answer, fk_length, with_probe, &back);
    if (keep_b) {
        back.value_b = record->value_b;
        back.extended = record->extended;
    }
    const bool same = factors_close(back.factor1, record->factor1) &&
                      factors_close(back.factor2, record->factor2) &&
                      factors_close(back.factor3, record->factor3) &&
                      factors_close(back.factor4, record->factor4) &&
                      back.status_flag == record->status_flag && back.value_a == record->value_a &&
                      back.letter == record->letter && back.cal_year == record->cal_year &&
                      back.cal_month == record->cal_month &&
                      back.has_factor4 == record->has_factor4 &&
                      back.probe_number == record->probe_number &&
                      back.value_b == record->value_b && back.extended == record->extended;
    return same ? 0 : SYS_ERROR_INVALID_DATA;
}

namespace {

// "FZ" or "F2" with value_a, letter, identity and the points [first, first + n).
int send_points(flow_link_t *link, const char *letters, const flow_cal_table_t *record,
                uint16_t identity, unsigned first, unsigned n, char *answer, const char *name) {
    char request[FLOW_REQUEST_MAX];
    int k = snprintf(request, sizeof request, "%s%04X%c%04X", letters, unsigned(record->value_a),
                     record->letter, unsigned(identity));
    for (unsigned p = first; p < first + n; p++) {
        k += snprintf(request + k, sizeof request - size_t(k), "%04X%04X",
                      unsigned(record->x[p] & 0xFFFF), unsigned(record->y[p] & 0xFFFF));
    }
    k += snprintf(request + k, sizeof request - size_t(k), ":SS\r\n");
    if (k <= 0 || size_t(k) >= sizeof request) return SYS_E_INTERNAL;
    return flow_query(link, request, size_t(k), sizeof request, answer, FLOW_LEN_STATUS, name);
}

} // namespace

int flow_write_cal_table(flow_link_t *link, const flow_cal_table_t *record, uint16_t identity,
                         size_t fo_length, bool *table_known, flow_write_status_t *status,
                         const char *name, const char *read_name) {
    if (record == nullptr || status == nullptr) return SYS_E_INTERNAL;
    *status = flow_write_status_t{};
    char answer[FLOW_ANSWER_MAX];
    int r;
    if (record->count == 12) {
        r = send_points(link, "FZ", record, identity, 0, 6, answer, name);
        if (table_known != nullptr) *table_known = false;
        if (r != 0) return r;
        r = send_points(link, "F2", record, identity, 6, 6, answer, name);
    } else {
        r = send_points(link, "FZ", record, identity, 0, 4, answer, name);
    }
    if (table_known != nullptr) *table_known = false;
    if (r != 0) return r;
    const uint16_t word = uint16_t(flow_hex(answer, 3, 4));
    flow_decode_write_status(word, status);
    if (word != 0) return 0;
    r = flow_send(link, answer, fo_length, read_name, "FO:SS\r\n");
    if (r != 0) return r;
    flow_cal_table_t back;
    flow_decode_cal_table(answer, fo_length, &back);
    for (unsigned p = 0; p < record->count && p < FLOW_TABLE_POINTS; p++) {
        if (back.x[p] != record->x[p] || back.y[p] != record->y[p]) return SYS_ERROR_INVALID_DATA;
    }
    return 0;
}
