/*
 * Turns a fixed table of five blocks into one record: for each row a query is framed, sent and
 * answered into a local buffer, then checked and decoded into the caller's record. A request
 * enters at dev_hc240_call, goes through the request table to hc240_read, and from there
 * alternates between hc240_query and hc240_block_decode until the table ends or a step returns
 * nonzero. dev_hc240_open has to run first, because it stores the channel that the queries use.
 */
#include "heracell/hc240.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/comm/comm.h"
#include "common/comm/serial_port.h"
#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/time.h"

namespace {

sys_debug_category_t g_hc240_debug;
[[maybe_unused]] const int g_hc240_category = sys_debug_trace_register(&g_hc240_debug, "hc240");

#define HC240_DEBUG(...) SYS_LOG_TRACE(g_hc240_debug.number, "hc240", __VA_ARGS__)

constexpr uint32_t hc240_baud = 9600;
constexpr uint32_t hc240_timeout_ms = 2000;
constexpr uint32_t hc240_pause_ms = 2000;
constexpr int hc240_attempts = 3;
constexpr size_t hc240_answer_max = 64;

struct hc240_block {
    const char *address;
    size_t length;
    const char *header;
};

// length counts the whole answer: 10 header bytes, the data, then a colon, two checksum digits and
// CR. For block 2000 the header's hexadecimal 21 is 33 data bytes, and 10 + 33 + 4 = 47. The row
// order is also the case number in hc240_block_decode, so rows and cases must move together. No
// length may exceed hc240_answer_max.
const hc240_block hc240_blocks[] = {
    {"2000", 47, "!:2000:21:"}, {"2010", 37, "!:2010:17:"}, {"2020", 29, "!:2020:0f:"},
    {"2030", 29, "!:2030:0f:"}, {"204a", 21, "!:204a:07:"},
};

int hc240_hex(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return 0; // not a hexadecimal digit: counts 0
}

// A value field "dddd.dd" as hundredths: the four leading and two trailing characters.
int32_t hc240_value(const uint8_t *field) {
    // The character at index 4 is skipped without a look. "0036.95" becomes "003695" and gives
    // 3695; a leading minus survives, so "-001.00" gives -100.
    char digits[7];
    memcpy(digits, field, 4);
    memcpy(digits + 4, field + 5, 2);
    digits[6] = '\0';
    return int32_t(strtol(digits, nullptr, 10));
}

// text must have room for n + 1 bytes. With n at most 8 the value fits 32 bits without losing a
// digit.
uint32_t hc240_status(const uint8_t *field, size_t n, char *text) {
    uint32_t v = 0;
    for (size_t i = 0; i < n; ++i) v = v * 16 + uint32_t(hc240_hex(char(field[i])));
    memcpy(text, field, n);
    text[n] = '\0';
    return v;
}

// answer must hold hc240_answer_max bytes. A failed write ends the query at once, while a failed
// read or a failed check uses up one of the attempts.
int hc240_query(hc240_ctx_t *c, const hc240_block &b, uint8_t *answer) {
    char query[32];
    const size_t n = hc240_query_frame(b.address, query, sizeof query);
    // Also catches the 0 that hc240_query_frame returns when the frame does not fit.
    if (n < 6) {
        sys_log_print(NULL, SYS_LOG_WARNING, "hc240", "data_len < 6");
        return SYS_E_INTERNAL;
    }
    int r = 0;
    for (int attempt = 0; attempt < hc240_attempts; ++attempt) {
        if (attempt > 0) {
            HC240_DEBUG("flush comm");
            (void)comm_device_flush(c->comm);
            sys_sleep(hc240_pause_ms);
        }
        uint32_t length = uint32_t(n);
        r = comm_device_write(c->comm, &length, query, hc240_timeout_ms);
        if (r != 0) return r;
        // Removes the bytes of the previous attempt, so that the check below cannot accept them as
        // part of this answer.
        memset(answer, 0, hc240_answer_max);
        length = uint32_t(b.length);
        r = comm_device_read(c->comm, &length, answer, hc240_timeout_ms);
        if (r == 0) r = hc240_answer_check(answer, b.length);
        if (r == 0) return 0;
    }
    // Reached only after the last attempt has failed; r still holds that attempt's error.
    HC240_DEBUG("flush comm");
    (void)comm_device_flush(c->comm);
    return r;
}

} // namespace

uint8_t hc240_checksum(const uint8_t *p, size_t n) {
    uint8_t x = 0xFF;
    for (size_t i = 0; i < n; ++i) x ^= p[i];
    return x;
}

// Returns the frame's length without the NUL, or 0 when it does not fit: snprintf reports the
// length it needed, so n >= size means the text was cut.
size_t hc240_query_frame(const char *address, char *out, size_t size) {
    const int n = snprintf(out, size, "?:%s:00::cc\r", address);
    if (n < 6 || size_t(n) >= size) return 0;
    // The placeholder "cc" becomes the checksum of everything before it.
    char hex[3];
    // The sum leaves out the last three characters, "cc" and CR. The digits go through their own
    // buffer because snprintf ends with a NUL, which written in place would overwrite the CR.
    snprintf(hex, sizeof hex, "%02x", hc240_checksum(reinterpret_cast<const uint8_t *>(out), size_t(n) - 3));
    out[n - 3] = hex[0];
    out[n - 2] = hex[1];
    return size_t(n);
}

int hc240_answer_check(const uint8_t *answer, size_t length) {
    // Must come before the subtractions below: length is unsigned, and length - 3 would wrap for a
    // shorter answer.
    if (length <= 5) {
        HC240_DEBUG("data length error");
        return SYS_ERROR_INVALID_DATA;
    }
    char hex[3];
    snprintf(hex, sizeof hex, "%02x", hc240_checksum(answer, length - 3));
    // The digits are compared as text, so a checksum sent in upper-case letters does not match.
    if (answer[length - 3] != uint8_t(hex[0]) || answer[length - 2] != uint8_t(hex[1])) {
        HC240_DEBUG("rx data crc error");
        return SYS_ERROR_INVALID_DATA;
    }
    return 0;
}

int hc240_block_decode(unsigned block, const uint8_t *a, size_t length, hc240_data_t *d) {
    if (block >= sizeof hc240_blocks / sizeof hc240_blocks[0]) return SYS_ERROR_INVALID_PARAMETER;
    const hc240_block &b = hc240_blocks[block];
    // The length is compared first, so memcmp reads its 10 bytes only from an answer that is long
    // enough.
    if (length != b.length || memcmp(a, b.header, 10) != 0) {
        // The answer carries no terminating NUL, hence a bounded copy with one byte more for the
        // log line.
        char text[hc240_answer_max + 1];
        const size_t n = length < hc240_answer_max ? length : hc240_answer_max;
        if (n > 0) memcpy(text, a, n);
        text[n] = '\0';
        HC240_DEBUG("data error %s", text);
        return SYS_ERROR_INVALID_DATA;
    }
    const uint8_t *f = a + 10;
    switch (block) {
    case 0: {
        d->status1 = hc240_status(f, 8, d->status_text[0]);
        // The record stores status5 ahead of status3, while the line sends them in numeric order.
        // The pointers map one order to the other. Fields start at 9, 14, 19, 24 and 29, each four
        // digits and a colon apart.
        uint32_t *words[] = {&d->status2, &d->status3, &d->status4, &d->status5, &d->status6};
        for (int i = 0; i < 5; ++i) *words[i] = hc240_status(f + 9 + 5 * i, 4, d->status_text[1 + i]);
        break;
    }
    case 1: {
        int32_t *v[] = {&d->temperature_set, &d->temperature, &d->temperature_reference};
        for (int i = 0; i < 3; ++i) {
            *v[i] = hc240_value(f + 8 * i);
            // A value out of range is still stored, only flagged. 199.00 is 19900 and passes;
            // 200.00 is 20000 and is flagged.
            d->temperature_invalid[i] = *v[i] < 0 || *v[i] > 19900;
        }
        break;
    }
    case 2:
    case 3: {
        // Both blocks have the same layout, the set value and then the current one 8 bytes on
        // (seven characters and a colon). Only the destination depends on the block number.
        const int32_t set = hc240_value(f), now = hc240_value(f + 8);
        uint8_t *invalid = block == 2 ? d->co2_invalid : d->o2_invalid;
        invalid[0] = set < 0 || set > 10000;
        invalid[1] = now < 0 || now > 10000;
        (block == 2 ? d->co2_set : d->o2_set) = set;
        (block == 2 ? d->co2 : d->o2) = now;
        break;
    }
    default:
        d->water_level = hc240_value(f);
        // The limit applies to the decoded number: "0001.00" gives 100 and passes, "0001.01" gives
        // 101 and is flagged.
        d->water_invalid = d->water_level < 0 || d->water_level > 100;
        break;
    }
    return 0;
}

int dev_hc240_open(void *ctx, const dev_driver_open_t *open) {
    auto *c = static_cast<hc240_ctx_t *>(ctx);
    if (c == nullptr || open == nullptr) return SYS_E_INTERNAL;
    c->comm = open->comm;
    // A null channel does not fail the open; the error comes with the first reading. The result of
    // the serial settings is ignored, so a channel that refuses them still opens.
    if (c->comm != nullptr) {
        serial_settings_t s{hc240_baud, SERIAL_DATA_BITS_8, SERIAL_PARITY_NONE, SERIAL_STOP_ONE, SERIAL_FLOW_NONE};
        (void)comm_device_control(c->comm, COMM_CTL_SERIAL_DEFAULTS, sizeof s, &s);
    }
    return 0;
}

int dev_hc240_close(void *) { return 0; }

namespace {

int hc240_read(hc240_ctx_t *c, hc240_data_t &out) {
    if (c->comm == nullptr) return SYS_E_INTERNAL;
    hc240_data_t *d = &out;
    // Done before the first query, so after an error the fields of the blocks not reached are 0,
    // not the caller's old contents.
    memset(d, 0, sizeof *d);
    for (unsigned i = 0; i < sizeof hc240_blocks / sizeof hc240_blocks[0]; ++i) {
        uint8_t answer[hc240_answer_max];
        int r = hc240_query(c, hc240_blocks[i], answer);
        if (r == 0) r = hc240_block_decode(i, answer, hc240_blocks[i].length, d);
        if (r != 0) return r;
    }
    return 0;
}

constexpr dev_request_row_t hc240_request_rows[] = {
    dev_requests<hc240_ctx_t>::row<hc240_read_request, hc240_read>(),
};
constexpr dev_request_table_t hc240_requests = dev_request_table("hc240", hc240_request_rows);

} // namespace

int dev_hc240_call(void *ctx, dev_driver_request_t *request) {
    auto *c = static_cast<hc240_ctx_t *>(ctx);
    if (c == nullptr || request == nullptr) return SYS_E_INTERNAL;
    return dev_request_call(&hc240_requests, c, request);
}

const dev_driver_t dev_hc240_driver = {
    VQX_CONTEXT(hc240_ctx_t),
    .open = dev_hc240_open,
    .close = dev_hc240_close,
    .call = dev_hc240_call,
};
