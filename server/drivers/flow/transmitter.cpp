// The ZT702 and ZT704 transmitter implementation (see transmitter.h).
#include "flow/transmitter.h"

#include <cstdio>
#include <cstring>

#include "common/checksum.h"
#include "common/comm/comm.h"
#include "common/comm/serial_port.h"
#include "common/convert.h"
#include "common/sys/error.h"
#include "common/sys/time.h"

namespace {

// Windows of the value cache (ms).
constexpr uint64_t k_status_fresh_ms = 1000;
// Applies to the serial number, RR, the temperatures, FR and FV; the status has the shorter window
// above.
constexpr uint64_t k_value_fresh_ms = 3000;
// Counts only for a caller that allows stale values, and is measured from the same stamp as the
// fresh window, not added to it.
constexpr uint64_t k_stale_ms = 10000;
// Protocol versions: from 20 the extended factor, long version forms and the newer memory
// fields; from 21 the 64-byte memory with its table and the calibration table commands; above
// 21 the poll reads nothing more.
constexpr uint16_t k_protocol_extended = 20;
constexpr uint16_t k_protocol_table = 21;
// Equal to k_protocol_table but with another role: that one is the lowest version with a table,
// this one the highest the poll goes on with.
constexpr uint16_t k_protocol_last = 21;
// The memory's first byte.
constexpr uint8_t k_memory_header = 0xCC;
// First address of the memory's table: Vm0 at 46-47, Vw0 at 48-49, then the next points.
constexpr unsigned k_table_base = 46;
constexpr size_t k_len_m2 = 12, k_len_sa = 12, k_len_rw = 16, k_len_rv = 12, k_len_sw = 12;
// The answer to the long VW command is the shorter one, 9 against 10, so the length has to be
// chosen together with the form of the command.
constexpr size_t k_len_vw_long = 9, k_len_vw_short = 10;

// Takes a void pointer because it is also installed as the link's reset function. It clears only
// the known flags: the protocol number stays readable for extended() and memory_size(), and the
// last serial number, protocol_current, mode and counter are kept.
void reset_cache(void *owner) {
    auto *c = static_cast<flow_tx_ctx_t *>(owner);
    c->status_c.known = c->serial_c.known = c->rr_c.known = false;
    c->air_flow_c.known = c->voltage_c.known = c->temp_c.known = false;
    c->protocol_known = c->version_known = c->dates_known = false;
    c->factor_known = c->table_known = false;
}

// Both limits are exclusive. A value stamped at 1000 with a window of 3000 is fresh up to 3999;
// from 4000 it serves only a caller that accepts stale values, and from 11000 nobody.
bool usable(const flow_cached_t &c, uint64_t fresh_ms, bool stale) {
    if (!c.known) return false;
    const uint64_t age = sys_tick_ms() - c.at;
    return age < fresh_ms || (stale && age < k_stale_ms);
}

// Called after a successful answer was decoded, so a failed query leaves the old stamp in place.
void stamp(flow_cached_t *c) {
    c->known = true;
    c->at = sys_tick_ms();
}

// For a ZT702 this rests on the protocol number remembered from the last VS answer, and on 0
// before there was one. It decides the lengths and forms of FK, VR, VW and the factor write, so
// the number should be read first, as poll does.
bool extended(const flow_tx_ctx_t *c) {
    return c->model->zt704 || c->protocol >= k_protocol_extended;
}

unsigned memory_size(const flow_tx_ctx_t *c) { return flow_tx_memory_size(c->model->zt704, c->protocol); }

// The length must fit the form the transmitter answers in, since flow_send is told how long an
// answer to expect.
size_t fk_length(const flow_tx_ctx_t *c) {
    return extended(c) ? FLOW_LEN_FK_EXTENDED : FLOW_LEN_FK_SHORT;
}

// The protocol version has no time window: it is asked once and kept until reset_cache. A
// successful answer also sets protocol_current, which tells current_protocol that the number
// belongs to this transmitter.
int get_protocol(flow_tx_ctx_t *c, uint16_t *out) {
    if (!c->protocol_known) {
        char answer[FLOW_ANSWER_MAX];
        const int r = flow_send(&c->link, answer, FLOW_LEN_VS, "get_protocol", "VS:SS\r\n");
        if (r != 0) return r;
        c->protocol = flow_decimal_pair(answer, 3);
        c->protocol_known = true;
        c->protocol_current = true;
    }
    *out = c->protocol;
    return 0;
}

int get_status(flow_tx_ctx_t *c, bool stale, zt702ser_status_t *out) {
    if (!usable(c->status_c, k_status_fresh_ms, stale)) {
        char answer[FLOW_ANSWER_MAX];
        const int r = flow_send(&c->link, answer, FLOW_LEN_STATUS, "get_status", "ST:SS\r\n");
        if (r != 0) return r;
        flow_tx_decode_status(answer, &c->status);
        stamp(&c->status_c);
    }
    *out = c->status;
    return 0;
}

int get_serial(flow_tx_ctx_t *c, bool stale, uint16_t *out) {
    if (!usable(c->serial_c, k_value_fresh_ms, stale)) {
        char answer[FLOW_ANSWER_MAX];
        // SR shares the length constant with ST, as both answers carry one word of four hex
        // digits.
        const int r = flow_send(&c->link, answer, FLOW_LEN_STATUS, "get_serial", "SR:SS\r\n");
        if (r != 0) return r;
        const uint16_t serial = uint16_t(flow_hex(answer, 3, 4));
        // The very first serial number only gets remembered. A later change, say from 0x0123 to
        // 0x0456, drops the whole cache, so the next reads ask the new transmitter.
        if (!c->serial_seen || serial != c->last_serial) {
            // Another transmitter on the line: nothing cached belongs to it, and its memory
            // layout is known only from its own VS answer.
            if (c->serial_seen) {
                reset_cache(c);
                c->protocol_current = false;
            }
            c->last_serial = serial;
            c->serial_seen = true;
        }
        // Stored and stamped after the reset, which also clears serial_c; the other way round the
        // number just read would be forgotten at once.
        c->serial = serial;
        stamp(&c->serial_c);
    }
    *out = c->serial;
    return 0;
}

int get_rr(flow_tx_ctx_t *c, bool stale, float *out) {
    if (!usable(c->rr_c, k_value_fresh_ms, stale)) {
        char answer[FLOW_ANSWER_MAX];
        const int r = flow_send(&c->link, answer, FLOW_LEN_RR, "get_rr", "RR:SS\r\n");
        if (r != 0) return r;
        c->rr = flow_tx_decode_rr(answer);
        stamp(&c->rr_c);
    }
    *out = c->rr;
    return 0;
}

// The dates do not age. They are asked again only after reset_cache or a new open.
int get_dates(flow_tx_ctx_t *c, zt702ser_dates_t *out) {
    if (!c->dates_known) {
        char answer[FLOW_ANSWER_MAX];
        const int r = flow_send(&c->link, answer, FLOW_LEN_DR, "get_dates", "DR:SS\r\n");
        if (r != 0) return r;
        flow_tx_decode_dates(answer, &c->dates);
        c->dates_known = true;
    }
    *out = c->dates;
    return 0;
}

int get_temp(flow_tx_ctx_t *c, bool stale, int16_t *t1, int16_t *t2) {
    if (!usable(c->temp_c, k_value_fresh_ms, stale)) {
        char answer[FLOW_ANSWER_MAX];
        const int r = flow_send(&c->link, answer, FLOW_LEN_TE, "get_temp", "TE:SS\r\n");
        if (r != 0) return r;
        // The TE answer carries the second temperature first: digits 3-6 are temperature2, digits
        // 7-10 temperature1.
        c->temperature2 = flow_signed16(answer, 3);
        c->temperature1 = flow_signed16(answer, 7);
        stamp(&c->temp_c);
    }
    *t1 = c->temperature1;
    *t2 = c->temperature2;
    return 0;
}

// Shared by FR and FV. The cache entry and the value must be the pair that belongs to the letters,
// otherwise an air flow would be served as a voltage or the reverse.
int get_u16(flow_tx_ctx_t *c, const char *letters, flow_cached_t *cache, uint16_t *value,
            bool stale, uint16_t *out) {
    if (!usable(*cache, k_value_fresh_ms, stale)) {
        char answer[FLOW_ANSWER_MAX];
        const int r = flow_send(&c->link, answer, FLOW_LEN_FR, letters, "%s:SS\r\n", letters);
        if (r != 0) return r;
        *value = uint16_t(flow_hex(answer, 3, 4));
        stamp(cache);
    }
    *out = *value;
    return 0;
}

int get_version(flow_tx_ctx_t *c, uint8_t out[4]) {
    if (!c->version_known) {
        char answer[FLOW_ANSWER_MAX];
        // The form is fixed before the query because it sets both the expected length and the
        // digit positions: in the long form a second letter at 10 moves the number from 11 to 12.
        // version[3] records which form was read.
        const bool long_form = extended(c);
        const int r = flow_send(&c->link, answer, long_form ? FLOW_LEN_VR_LONG : FLOW_LEN_VR_SHORT,
                                "get_version", "VR:SS\r\n");
        if (r != 0) return r;
        c->version[0] = uint8_t(answer[9]);
        if (long_form) {
            c->version[1] = uint8_t(flow_decimal_pair(answer, 12));
            c->version[2] = uint8_t(answer[10]);
            c->version[3] = 1;
        } else {
            c->version[1] = uint8_t(flow_decimal_pair(answer, 11));
            c->version[2] = 0;
            c->version[3] = 0;
        }
        c->version_known = true;
    }
    memcpy(out, c->version, 4);
    return 0;
}

// Year and month are also kept on their own in the context, so poll can report them without
// copying the factor record.
int get_cal_factor(flow_tx_ctx_t *c, flow_cal_factor_t *out) {
    if (!c->factor_known) {
        char answer[FLOW_ANSWER_MAX];
        const size_t n = fk_length(c);
        const int r = flow_send(&c->link, answer, n, "get_cal_factor", "FK:SS\r\n");
        if (r != 0) return r;
        flow_decode_cal_factor(answer, n, false, &c->factor);
        c->cal_year = c->factor.cal_year;
        c->cal_month = c->factor.cal_month;
        c->factor_known = true;
    }
    *out = c->factor;
    return 0;
}

bool has_table(const flow_tx_ctx_t *c) {
    return c->model->zt704 || c->protocol >= k_protocol_table;
}

size_t fo_length(const flow_tx_ctx_t *c) {
    return c->model->zt704 ? FLOW_LEN_FO_12 : FLOW_LEN_FO_4;
}

int get_cal_table(flow_tx_ctx_t *c, flow_cal_table_t *out) {
    // Answers without a query, so a ZT702 below protocol 21 is never sent an FO command.
    if (!has_table(c)) return SYS_ERROR_NOT_SUPPORTED;
    if (!c->table_known) {
        char answer[FLOW_ANSWER_MAX];
        const size_t n = fo_length(c);
        const int r = flow_send(&c->link, answer, n, "get_cal_table", "FO:SS\r\n");
        if (r != 0) return r;
        flow_decode_cal_table(answer, n, &c->table);
        c->table_known = true;
    }
    *out = c->table;
    return 0;
}

// The protocol comes first because the later steps choose their lengths and forms by it. The
// serial number comes before the values and the calibration data, so that a change of transmitter
// drops what is cached of them before they are used. An error at any step ends the poll with the
// record partly filled.
int poll(flow_tx_ctx_t *c, const uint8_t *stale_flag, flow_data_t *d) {
    // A null flag means the same as 0: values past their fresh window are asked again.
    const bool stale = stale_flag != nullptr && *stale_flag != 0;
    int r = get_protocol(c, &d->protocol);
    if (r != 0) return r;
    // A version above 21 is no error. The caller gets 0 with only the protocol filled in and
    // complete not set.
    if (d->protocol > k_protocol_last) return 0;
    zt702ser_status_t status{};
    r = get_status(c, stale, &status);
    if (r != 0) return r;
    // The status is copied as raw bytes, as many as d->status has, so zt702ser_status_t must not
    // become smaller than that array.
    memcpy(d->status, &status, sizeof d->status);
    if ((r = get_serial(c, stale, &d->id_number)) != 0) return r;
    if ((r = get_rr(c, stale, &d->rr_value)) != 0) return r;
    zt702ser_dates_t dates{};
    if ((r = get_dates(c, &dates)) != 0) return r;
    d->dates[0] = flow_date_t{dates.year1, dates.month1};
    d->dates[1] = flow_date_t{dates.year2, dates.month2};
    if ((r = get_temp(c, stale, &d->temperature1, &d->temperature2)) != 0) return r;
    // Makes sure year and month are known. When the factor is already cached, d->cal_factor is
    // left alone here, which is why factor_valid is 0 in the air-flow modes.
    if (!c->factor_known && (r = get_cal_factor(c, &d->cal_factor)) != 0) return r;
    d->cal_year = c->cal_year;
    d->cal_month = c->cal_month;
    if (has_table(c)) {
        if ((r = get_cal_table(c, &d->cal_table)) != 0) return r;
        d->table_read = 1;
    }
    // Modes 1 and 4 read the air flow; every other number takes the voltage branch.
    if (c->mode == 1 || c->mode == 4) {
        if ((r = get_u16(c, "FR", &c->air_flow_c, &c->air_flow, stale, &d->air_flow)) != 0) return r;
        d->air_flow_valid = 1;
        d->voltage_valid = d->factor_valid = 0;
    } else {
        if ((r = get_u16(c, "FV", &c->voltage_c, &c->voltage, stale, &d->voltage)) != 0) return r;
        // The step above has made the factor known, so this sends no query and just copies the
        // cached factor into the record.
        if ((r = get_cal_factor(c, &d->cal_factor)) != 0) return r;
        d->air_flow_valid = 0;
        d->voltage_valid = d->factor_valid = 1;
    }
    if ((r = get_version(c, d->version)) != 0) return r;
    d->extended_form = extended(c) ? 1 : 0;
    d->table_supported = has_table(c) ? 1 : 0;
    d->mode = c->mode;
    d->counter = c->counter;
    // Set last, so 1 means that every step before it succeeded.
    d->complete = 1;
    return 0;
}

// The memory layout of the memory's size: before the first VS answer since open or since the
// serial number changed, the protocol version remembered may be another transmitter's (or 0),
// so the writes ask for it first.
int current_protocol(flow_tx_ctx_t *c) {
    // A ZT704 has one layout whatever its protocol, so it needs no VS query.
    if (c->model->zt704 || c->protocol_current) return 0;
    // A new open clears protocol_current but not protocol_known. Without this line get_protocol
    // would return the remembered number and send nothing.
    c->protocol_known = false;
    uint16_t protocol = 0;
    return get_protocol(c, &protocol);
}

// Each memory byte takes two digits, and 8 more characters frame them: 104 for 48 bytes, 136 for
// 64, 200 for 96. The raw answer stays with the caller, as write_checksum needs the digits
// themselves.
int read_memory(flow_tx_ctx_t *c, zt704ser_memory_t *out, char *answer) {
    const unsigned n = memory_size(c);
    const int r = flow_send(&c->link, answer, 2 * n + 8, "get_memory", "M0:SS\r\n");
    if (r != 0) return r;
    // 99 stands for the ZT704's protocol; being at least 20, it selects the newer fields.
    flow_memory_decode(answer, n, c->model->zt704 ? 99 : c->protocol, out);
    return 0;
}

int write_byte(flow_tx_ctx_t *c, unsigned address, uint8_t byte) {
    // Keeps a write inside the memory of the present layout. Address and byte go out as two hex
    // digits each: address 46 with 0xCC becomes M22ECC.
    if (address >= memory_size(c)) return SYS_E_INTERNAL;
    char answer[FLOW_ANSWER_MAX];
    return flow_send(&c->link, answer, k_len_m2, "set_memory", "M2%02X%02X:SS\r\n", address,
                     unsigned(byte));
}

// Sends the memory byte by byte in ascending order and stops at the first failure. The checksum is
// the one in the record; write_checksum is the request that computes it.
int write_memory(flow_tx_ctx_t *c, const zt704ser_memory_t *m) {
    int r = current_protocol(c);
    if (r != 0) return r;
    const unsigned n = memory_size(c);
    // 96 is the largest memory, that of the ZT704; the smaller layouts use the first 48 or 64
    // bytes.
    uint8_t bytes[96];
    flow_memory_encode(m, n, c->model->zt704 ? 99 : c->protocol, bytes);
    for (unsigned a = 0; a < n; a++) {
        r = write_byte(c, a, bytes[a]);
        if (r != 0) break;
    }
    // Done after a failure too, because the bytes before it are already written and cached values
    // may no longer agree with them.
    reset_cache(c);
    return r;
}

int write_checksum(flow_tx_ctx_t *c) {
    int r = current_protocol(c);
    if (r != 0) return r;
    char answer[FLOW_ANSWER_MAX];
    zt704ser_memory_t m{};
    // Only the raw answer is used afterwards; the decoded record merely satisfies read_memory.
    if ((r = read_memory(c, &m, answer)) != 0) return r;
    const unsigned n = memory_size(c);
    uint8_t bytes[96];
    // The answer starts with the highest address, so the digits are turned round here. With 48
    // bytes, address 0 is at index 3 + 2 * 47 = 97 and address 47 at index 3.
    for (unsigned a = 0; a < n; a++) bytes[a] = uint8_t(flow_hex(answer, 3 + 2 * (n - 1 - a), 2));
    const uint16_t crc = flow_memory_crc(bytes, n - 2);
    // The checksum covers everything below its own two bytes. The low byte goes to the lower
    // address, 62 of 64, and the high byte to 63, but only if the first write succeeded.
    r = write_byte(c, n - 2, uint8_t(crc & 0xFF));
    if (r == 0) r = write_byte(c, n - 1, uint8_t(crc >> 8));
    return r;
}


template <unsigned P> void narrow(const zt704ser_memory_t &in, flow_memory_t<P> *out) {
    *out = flow_memory_t<P>{};
    // This copy requires both records to have the same layout up to Vm. Behind it the offsets
    // depend on P, so the tables are cut to P points and the closing fields copied by name.
    memcpy(out, &in, offsetof(flow_memory_t<P>, Vm));
    memcpy(out->Vm, in.Vm, sizeof out->Vm);
    memcpy(out->Vw, in.Vw, sizeof out->Vw);
    out->table_present = in.table_present;
    out->header = in.header;
    out->checksum_ok = in.checksum_ok;
}

template <unsigned P> int memory_read_as(flow_tx_ctx_t *c, flow_memory_t<P> *out) {
    char answer[FLOW_ANSWER_MAX];
    // The memory is always decoded into the twelve-point record and then narrowed. On an error the
    // caller's record is not touched.
    zt704ser_memory_t m{};
    const int r = read_memory(c, &m, answer);
    if (r == 0) narrow(m, out);
    return r;
}

// If the memory read fails, the version is already filled in; the return value tells whether the
// record is whole.
template <unsigned P> int service_read(flow_tx_ctx_t *c, flow_service_t<P> *s) {
    int r = get_version(c, s->version);
    if (r != 0) return r;
    return memory_read_as(c, &s->memory);
}

// Writes the version letters, a_R1, optionally Flow_10V, and the serial number, each with its own
// command; the other memory fields of the record are not sent. The first failure ends the sequence
// and earlier commands stay in effect.
template <unsigned P> int service_write(flow_tx_ctx_t *c, const flow_service_t<P> *s) {
    char answer[FLOW_ANSWER_MAX];
    int r = extended(c) ? flow_send(&c->link, answer, k_len_vw_long, "set_version",
                                    "VW%c%c:SS\r\n", char(s->version[0]), char(s->version[2]))
                        : flow_send(&c->link, answer, k_len_vw_short, "set_version",
                                    "VW%c:SS\r\n", char(s->version[0]));
    // Comes before the result is checked, so the cached version is dropped whether or not the
    // command succeeded.
    reset_cache(c);
    if (r != 0) return r;
    // The number travels as the eight hex digits of its IEEE single form: 1.0 is sent as
    // RW3F800000.
    r = flow_send(&c->link, answer, k_len_rw, "set_rw", "RW%08X:SS\r\n",
                  unsigned(conv_double_to_ieee_single(s->a_R1)));
    if (r != 0) return r;
    if (s->has_Flow_10V != 0) {
        r = flow_send(&c->link, answer, k_len_rv, "set_rv", "RV%04X:SS\r\n", unsigned(s->Flow_10V));
        if (r != 0) return r;
    }
    return flow_send(&c->link, answer, k_len_sw, "set_serial", "SW%04X:SS\r\n",
                     unsigned(s->serial_number));
}

int write_factor(flow_tx_ctx_t *c, const flow_cal_factor_t *f, flow_write_status_t *s) {
    const bool long_form = extended(c);
    // The two flags must agree with each other and with the transmitter. The long form needs both
    // set, the short form both clear, so a record with only one of them set is refused for either.
    const bool has = f->has_factor4 != 0 && f->extended != 0;
    const bool none = f->has_factor4 == 0 && f->extended == 0;
    if (long_form ? !has : !none) return SYS_E_INTERNAL;
    return flow_write_cal_factor(&c->link, f, c->serial, long_form, false, fk_length(c), false,
                                 &c->factor_known, s, "set_cal_factor");
}

int write_table(flow_tx_ctx_t *c, const flow_cal_table_t *t, flow_write_status_t *s) {
    // Support is checked before the record, so a transmitter without a table reports that even for
    // an invalid record. Neither case sends anything.
    if (!has_table(c)) return SYS_ERROR_NOT_SUPPORTED;
    if (t->valid == 0) return SYS_E_INTERNAL;
    // The ZT702 takes points 0-3 whatever the count; the ZT704 all twelve.
    flow_cal_table_t sent = *t;
    // The count is set in a copy; the caller's record keeps its own.
    sent.count = c->model->zt704 ? 12 : 4;
    return flow_write_cal_table(&c->link, &sent, c->serial, fo_length(c), &c->table_known, s,
                                "set_cal_table", "get_cal_table");
}

// The rows of a transmitter whose calibration memory has P points (4: ZT702, 12: ZT704); the
// service and memory records are the model's own, every other row the two models share.
int poll_of(flow_tx_ctx_t *c, const uint8_t *stale_flag, flow_data_t &d) {
    return poll(c, stale_flag, &d);
}
// Of the whole status record only flow_active is used. Bit 15 of the word switches the flow off,
// the same bit that flow_tx_decode_status reads back.
int settings_of(flow_tx_ctx_t *c, const zt702ser_status_t &s) {
    char answer[FLOW_ANSWER_MAX];
    return flow_send(&c->link, answer, k_len_sa, "set_settings", "SA%04X:SS\r\n",
                     s.flow_active == 0 ? 0x8000u : 0x0000u);
}
// Sends nothing. The new mode decides which value the next poll reads, and that poll reports the
// new counter.
int mode_of(flow_tx_ctx_t *c, const flow_mode_t &m) {
    flow_mode_take(m, &c->mode, &c->counter);
    return 0;
}
int cal_factor_of(flow_tx_ctx_t *c, flow_cal_factor_t &f) {
    return get_cal_factor(c, &f);
}
int write_factor_of(flow_tx_ctx_t *c, const flow_cal_factor_t &f, flow_write_status_t &s) {
    return write_factor(c, &f, &s);
}
int write_table_of(flow_tx_ctx_t *c, const flow_cal_table_t &t, flow_write_status_t &s) {
    return write_table(c, &t, &s);
}
template <unsigned P> int service_read_of(flow_tx_ctx_t *c, flow_service_t<P> &s) {
    return service_read(c, &s);
}
template <unsigned P> int service_write_of(flow_tx_ctx_t *c, const flow_service_t<P> &s) {
    return service_write(c, &s);
}
template <unsigned P> int memory_read_of(flow_tx_ctx_t *c, flow_memory_t<P> &m) {
    return memory_read_as(c, &m);
}
template <unsigned P> int memory_write_of(flow_tx_ctx_t *c, const flow_memory_t<P> &m) {
    // Widening to twelve points lets one encoder serve both models; how many points are sent
    // follows from the memory size, not from P.
    zt704ser_memory_t wide;
    flow_memory_widen(m, &wide);
    return write_memory(c, &wide);
}

using flow_tx_rows = dev_requests<flow_tx_ctx_t>;
// P selects the record types of the service and memory rows, so a ZT702 and a ZT704 request with
// the wrong model's record do not share a row.
template <unsigned P>
constexpr dev_request_row_t flow_tx_request_rows[] = {
    flow_tx_rows::row<flow_tx_poll_request, poll_of>(),
    flow_tx_rows::row<flow_tx_service_read_request<P>, service_read_of<P>>(),
    flow_tx_rows::row<flow_tx_service_write_request<P>, service_write_of<P>>(),
    flow_tx_rows::row<flow_tx_settings_request, settings_of>(),
    flow_tx_rows::row<flow_tx_memory_read_request<P>, memory_read_of<P>>(),
    flow_tx_rows::row<flow_tx_memory_write_request<P>, memory_write_of<P>>(),
    flow_tx_rows::row<flow_tx_checksum_write_request, write_checksum>(),
    flow_tx_rows::row<flow_tx_mode_request, mode_of>(),
    flow_tx_rows::row<flow_tx_cal_factor_request, cal_factor_of>(),
    flow_tx_rows::row<flow_tx_write_factor_request, write_factor_of>(),
    flow_tx_rows::row<flow_tx_write_table_request, write_table_of>(),
};
constexpr dev_request_table_t zt702ser_requests =
    dev_request_table("zt702ser", flow_tx_request_rows<4>);
constexpr dev_request_table_t zt704ser_requests =
    dev_request_table("zt704ser", flow_tx_request_rows<12>);

} // namespace

// The sizes follow from the layout: 46 bytes of fields, 4 per table point and 2 of checksum. That
// is 48 without a table, 46 + 16 + 2 = 64 with four points and 46 + 48 + 2 = 96 with twelve.
unsigned flow_tx_memory_size(bool zt704, uint16_t protocol) {
    if (zt704) return 96;
    return protocol >= k_protocol_table ? 64 : 48;
}

// A status word of 8005 means that the flow is off, from the 8 in the first digit, with a power
// error and a flow error, from bits 0 and 2 of the 5.
void flow_tx_decode_status(const char *answer, zt702ser_status_t *out) {
    // Error bits 0-3 in the last digit of the status word; bit 15 set while the flow is off.
    const uint32_t low = flow_hex(answer, 6, 1), high = flow_hex(answer, 3, 1);
    out->power_error = uint8_t(low & 1);
    out->calibration_error = uint8_t((low >> 1) & 1);
    out->flow_error = uint8_t((low >> 2) & 1);
    out->temperature_error = uint8_t((low >> 3) & 1);
    out->flow_active = (high & 8) == 0 ? 1 : 0;
    out->valid = 1;
}

void flow_tx_decode_dates(const char *answer, zt702ser_dates_t *out) {
    // Years and months are hex digits, the year counted from 2000: 1A gives 2026 and 0C month 12.
    out->year1 = uint16_t(2000 + flow_hex(answer, 3, 2));
    out->month1 = uint8_t(flow_hex(answer, 5, 2));
    out->year2 = uint16_t(2000 + flow_hex(answer, 7, 2));
    out->month2 = uint8_t(flow_hex(answer, 9, 2));
}

// The device sends the RR reading in tenths.
float flow_tx_decode_rr(const char *answer) { return flow_float(answer, 3) / 10.0f; }

// The callers pass the memory without its last two bytes, as the stored checksum does not cover
// itself.
uint16_t flow_memory_crc(const uint8_t *bytes, size_t length) {
    uint16_t crc = 0;
    crc16_init(&crc, 0xFFFF);
    for (size_t i = 0; i < length; i++) crc16_modbus_update(&crc, bytes[i]);
    return crc;
}

namespace {

// Digit index of the field whose highest address is `high` in an M0 answer of n bytes.
size_t at(unsigned n, unsigned high) { return 3 + 2 * size_t(n - 1 - high); }

// The most significant byte lies at the highest address and so comes first in the answer. With 48
// bytes, the float at 37 starts at index 3 + 2 * 10 = 23 and its eight digits cover addresses 37
// down to 34.
float float_at(const char *a, unsigned n, unsigned high) {
    return float(conv_ieee_single_to_double(flow_hex(a, at(n, high), 8)));
}

} // namespace

// The size n decides whether there is a table, the protocol how bytes 2-9 and 22-25 are read. The
// has_ flags tell the caller which of the two sets of fields was filled.
void flow_memory_decode(const char *a, unsigned n, uint16_t protocol, zt704ser_memory_t *m) {
    *m = zt704ser_memory_t{};
    m->checksum = uint16_t(flow_hex(a, at(n, n - 1), 4));
    const unsigned points = n >= 96 ? 12 : n >= 64 ? 4 : 0;
    for (unsigned p = points; p-- > 0;) {
        // Point 3 has Vm in bytes 58-59 and Vw in 60-61, just below the checksum at 62-63 of a
        // 64-byte memory.
        m->Vw[p] = uint16_t(flow_hex(a, at(n, k_table_base + 4 * p + 3), 4));
        m->Vm[p] = uint16_t(flow_hex(a, at(n, k_table_base + 4 * p + 1), 4));
    }
    m->table_present = points != 0 ? 1 : 0;
    m->serial_number = uint16_t(flow_hex(a, at(n, 45), 4));
    m->temp_cal_year = uint8_t(flow_hex(a, at(n, 43), 2));
    m->temp_cal_month = uint8_t(flow_hex(a, at(n, 42), 2));
    m->flow_cal_year = uint8_t(flow_hex(a, at(n, 41), 2));
    m->flow_cal_month = uint8_t(flow_hex(a, at(n, 40), 2));
    m->flags = uint16_t(flow_hex(a, at(n, 39), 4));
    m->TempCalFlow = float_at(a, n, 37);
    m->b_Flow = float_at(a, n, 33);
    m->a_Flow = float_at(a, n, 29);
    const bool newer = protocol >= k_protocol_extended;
    if (newer) {
        m->n_Flow = float_at(a, n, 25);
        m->has_n_Flow = 1;
    } else {
        // Kept as a plain 32-bit word, so that the encoder puts back exactly the same bits.
        m->raw_word = flow_hex(a, at(n, 25), 8);
        m->has_raw_word = 1;
    }
    m->a_R1 = float_at(a, n, 21);
    m->OPT2 = float_at(a, n, 17);
    m->KPT2 = float_at(a, n, 13);
    if (newer) {
        // The newer layout uses byte 6 for the letter, 4-5 for Flow_10V and 2-3 for Pressure_Cal,
        // where the older one has the floats OPT1 in 6-9 and KPT1 in 2-5.
        m->subversion_letter = char(flow_hex(a, at(n, 6), 2));
        m->has_subversion = 1;
        m->Flow_10V = uint16_t(flow_hex(a, at(n, 5), 4));
        m->has_Flow_10V = 1;
        m->Pressure_Cal = uint16_t(flow_hex(a, at(n, 3), 4));
        m->has_Pressure_Cal = 1;
    } else {
        m->OPT1 = float_at(a, n, 9);
        m->has_OPT1 = 1;
        m->KPT1 = float_at(a, n, 5);
        m->has_KPT1 = 1;
    }
    m->version_letter = char(flow_hex(a, at(n, 1), 2));
    m->header = uint8_t(flow_hex(a, at(n, 0), 2));
    uint8_t bytes[96];
    for (unsigned i = 0; i < n && i < sizeof bytes; i++) bytes[i] = uint8_t(flow_hex(a, at(n, i), 2));
    // A checksum that differs does not fail the decoding; it only leaves checksum_ok at 0, and the
    // fields are filled all the same.
    m->checksum_ok = flow_memory_crc(bytes, n - 2) == m->checksum ? 1 : 0;
}

// The reverse of flow_memory_decode, and the two must keep the same addresses. The protocol alone
// selects the fields here; the record's has_ flags are not looked at, and its checksum is stored
// as given.
void flow_memory_encode(const zt704ser_memory_t *m, unsigned n, uint16_t protocol,
                        uint8_t *bytes) {
    // Bytes 7-9 have no field in the newer layout and go out as 0 because of this.
    memset(bytes, 0, n);
    // A field of `width` bytes whose highest address is `high`, most significant byte there.
    auto put = [&](unsigned high, unsigned width, uint32_t value) {
        // For width 2 at address 45 the value 0x0123 puts 0x01 into byte 45 and 0x23 into byte 44.
        for (unsigned k = 0; k < width; k++) bytes[high - k] = uint8_t(value >> (8 * (width - 1 - k)));
    };
    auto put_float = [&](unsigned high, float f) { put(high, 4, conv_double_to_ieee_single(f)); };
    put(n - 1, 2, m->checksum);
    const unsigned points = n >= 96 ? 12 : n >= 64 ? 4 : 0;
    for (unsigned p = 0; p < points; p++) {
        put(k_table_base + 4 * p + 3, 2, m->Vw[p]);
        put(k_table_base + 4 * p + 1, 2, m->Vm[p]);
    }
    put(45, 2, m->serial_number);
    put(43, 1, m->temp_cal_year);
    put(42, 1, m->temp_cal_month);
    put(41, 1, m->flow_cal_year);
    put(40, 1, m->flow_cal_month);
    put(39, 2, m->flags);
    put_float(37, m->TempCalFlow);
    put_float(33, m->b_Flow);
    put_float(29, m->a_Flow);
    const bool newer = protocol >= k_protocol_extended;
    if (newer) {
        put_float(25, m->n_Flow);
    } else {
        put(25, 4, m->raw_word);
    }
    put_float(21, m->a_R1);
    put_float(17, m->OPT2);
    put_float(13, m->KPT2);
    if (newer) {
        put(6, 1, uint8_t(m->subversion_letter));
        put(5, 2, m->Flow_10V);
        put(3, 2, m->Pressure_Cal);
    } else {
        put_float(9, m->OPT1);
        put_float(5, m->KPT1);
    }
    put(1, 1, uint8_t(m->version_letter));
    // The header is always this constant, whatever the record's own header field says.
    bytes[0] = k_memory_header;
}

int flow_tx_write_byte(flow_tx_ctx_t *c, unsigned address, uint8_t byte) {
    // The model is null until flow_tx_open has run, and write_byte needs it to find the memory
    // size.
    if (c == nullptr || c->model == nullptr) return SYS_E_INTERNAL;
    return write_byte(c, address, byte);
}

// Mode and counter are set here and not in flow_tx_open, so a mode chosen by the caller outlasts a
// new open.
int flow_tx_init(flow_tx_ctx_t *c) {
    c->mode = 1;
    c->counter = 1;
    return 0;
}

int flow_tx_open(flow_tx_ctx_t *c, const flow_tx_model_t *model, const dev_driver_open_t *open) {
    if (c == nullptr || open == nullptr || open->comm == nullptr) return SYS_E_INTERNAL;
    c->model = model;
    c->link.channel = open->comm;
    c->link.variant = model->variant;
    c->link.reset_cache = reset_cache;
    // The link hands this pointer to reset_cache, which casts it back to flow_tx_ctx_t, so it must
    // be the context itself.
    c->link.owner = c;
    serial_settings_t line{9600, SERIAL_DATA_BITS_7, SERIAL_PARITY_NONE, SERIAL_STOP_ONE,
                           SERIAL_FLOW_NONE};
    // Sets 9600 baud with 7 data bits, no parity and one stop bit for the port; no query is sent
    // during the open.
    comm_device_control(open->comm, COMM_CTL_SERIAL_DEFAULTS, sizeof line, &line);
    c->version_known = false;
    memset(c->version, 0, sizeof c->version);
    c->dates_known = false;
    c->dates = zt702ser_dates_t{};
    // Makes the next memory or checksum write of a ZT702 ask for VS first, unless a query since
    // then has brought a new answer. The flags of the other cached values are not touched here.
    c->protocol_current = false;
    return 0;
}

// The model chosen at open picks the request table, so the same request is checked against
// four-point records on a ZT702 and twelve-point ones on a ZT704.
int flow_tx_call(flow_tx_ctx_t *c, dev_driver_request_t *request) {
    if (c == nullptr || c->model == nullptr) return SYS_E_INTERNAL;
    return dev_request_call(c->model->zt704 ? &zt704ser_requests : &zt702ser_requests, c, request);
}

