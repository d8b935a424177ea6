/*
 * Answers requests for a ZT428 module by exchanging command frames over a zt7e link. zt428_call
 * finds the request's row in a table, and the row leads to one handler. Handlers whose command or
 * decoding depends on the firmware first call zt428_info_first, which asks for the version unless
 * a valid one is held. zt428_get_data also keeps the decoded slots in the context under its lock,
 * and the sensor subdriver serves readings from that copy without sending a frame. The context has
 * to be initialised before it is opened, and opened before a request is accepted.
 */
#include "zt7e/zt428.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/convert.h"
#include "common/log.h"
#include "common/sys/error.h"
#include "db/buffered.h"

namespace {

sys_debug_category_t g_zt428_debug;
// Registered during static initialisation. The link row below holds the address of this variable,
// not its value.
int g_zt428_category = sys_debug_trace_register(&g_zt428_debug, "zt428");

#define ZT428_TRACE(...) SYS_LOG_TRACE(g_zt428_category, "zt428", __VA_ARGS__)

// The link's callbacks receive just the link; zt428_open stores the context in owner so that they
// can get back to it.
zt428_ctx_t *zt428_ctx_of(zt7e_link_t *link) {
    return static_cast<zt428_ctx_t *>(link->owner);
}

// Runs when an attempt on the link fails. Clearing the flag makes the next zt428_info_first ask
// for the version again instead of relying on the one held; c->firmware itself keeps its value
// until then.
void zt428_forget_info(zt7e_link_t *link) {
    zt428_ctx_t *c = zt428_ctx_of(link);
    sys_mutex_lock(&c->lock);
    c->info_valid = 0;
    sys_mutex_unlock(&c->lock);
}

// Constant and shared by all open modules. What belongs to one module is in its link.
const zt7e_link_row_t k_zt428_link = {
    .name = "zt428",
    .trace = &g_zt428_category,
    .text_frames = 0,
    .attempt_failed = zt428_forget_info,
    .query_failed = nullptr,
};

// A line of the request's change description.
void zt428_note(const dev_driver_request_t *q, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
void zt428_note(const dev_driver_request_t *q, const char *fmt, ...) {
    // Without a list in the request there is nobody to receive the description, and the handlers
    // need not check for that.
    if (q->extra == nullptr) return;
    char line[128];
    va_list ap;
    va_start(ap, fmt);
    // vsnprintf cuts a text longer than 127 characters and still terminates it.
    vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    // The finished line goes through "%s", so a percent sign in it is not taken as a format.
    vqxdb_text_list_printf(static_cast<vqxdb_text_list_t *>(q->extra), "%s", line);
}

// A query whose answer must carry at least min_length data bytes (the bytes the request reads).
int zt428_query(zt428_ctx_t *c, uint8_t command, const uint8_t *data, uint8_t length,
          frame7e_frame_t *answer, int min_length) {
    // The exact length is left open and a minimum is given, so handlers can index the data without
    // a check of their own. zt428_get_serial passes 9 because it reads bytes 7 and 8.
    return zt7e_query(&c->link, command, data, length, answer, ZT7E_ANY_LENGTH, min_length, 0);
}

// Asks for the module's information with command 0 and remembers the firmware version. The minimum
// of 11 covers the last word read, at bytes 9 and 10.
int zt428_get_info(zt428_ctx_t *c, zt428_info_t *out) {
    frame7e_frame_t a;
    const int r = zt428_query(c, 0, nullptr, 0, &a, 11);
    if (r != 0) return r;
    const uint8_t *d = frame7e_data(&a);
    zt428_info_t info{};
    info.major = d[1];
    info.minor = d[2];
    // The date is in BCD: a byte 0x25 is day 25, and the word 0x2013 is year 2013.
    info.day = uint8_t(conv_bcd8_to_int(d[3]));
    info.month = uint8_t(conv_bcd8_to_int(d[4]));
    info.year = uint16_t(conv_bcd16_to_int(zt7e_be16(d + 5)));
    info.serial = zt7e_be16(d + 7);
    info.word = zt7e_be16(d + 9);
    // The version and its valid flag change together under the lock, and after the answer has been
    // read, so a failed query marks nothing as valid.
    sys_mutex_lock(&c->lock);
    c->firmware = ZT428_FW(info.major, info.minor);
    c->info_valid = 1;
    sys_mutex_unlock(&c->lock);
    ZT428_TRACE("zt428_get_info(): version %u.%u (%02u.%02u.%04u), sn %u", info.major, info.minor,
                info.day, info.month, info.year, info.serial);
    // zt428_info_first passes null, as it needs the version in the context and not the rest.
    if (out != nullptr) *out = info;
    return 0;
}

int zt428_info_first(zt428_ctx_t *c) {
    // The lock covers the flag alone and is released before the query. A failed attempt calls
    // zt428_forget_info, which takes the same lock, and sensor reads would otherwise wait for the
    // link.
    sys_mutex_lock(&c->lock);
    const bool valid = c->info_valid != 0;
    sys_mutex_unlock(&c->lock);
    return valid ? 0 : zt428_get_info(c, nullptr);
}

// Progress of a log read; a non-zero answer of the callback ends it.
int zt428_log_read(zt428_ctx_t *c, uint8_t command, zt428_log_t *log) {
    frame7e_frame_t a;
    // The first answer carries just the number of records. The records then arrive as one frame
    // each, without a further query.
    int r = zt428_query(c, command, nullptr, 0, &a, 2);
    if (r != 0) return r;
    const uint32_t n = zt7e_be16(frame7e_data(&a));
    if ((r = zt7e_progress(&c->link, 0)) != 0) return r;
    // Bytes of the log buffer in use. Records are packed one behind the other, without their
    // sequence bytes.
    size_t used = 0;
    for (uint32_t i = 0; i < n; i++) {
        r = zt7e_receive(&c->link, &a, 0);
        if (r != 0) return r;
        // A block length of 5 in d[8] needs a frame of 2 + 6 + 5 = 13 bytes, of which 11 are kept.
        // The test for 9 bytes must come first: it makes d[8] readable and keeps len - 2 from
        // wrapping. The sequence has to equal i, so a lost or repeated frame ends the read.
        const uint8_t *d = frame7e_data(&a);
        const uint32_t len = frame7e_length(&a);
        // Two sequence bytes, then a record of six clock bytes and a block whose first byte is
        // its length.
        if (len < 9 || zt7e_be16(d) != i || len != uint32_t(d[8]) + 8u ||
            len - 2 > ZT428_LOG_BUFFER - used)
            return SYS_ERROR_INVALID_DATA;
        memcpy(c->log_buffer + used, d + 2, len - 2);
        used += len - 2;
        // Percent rounded to the nearest whole number by way of tenths: record 2 of 3 gives 666,
        // plus 5, divided by 10, which is 67. With n at most 65535 the product fits in 32 bits.
        if ((r = zt7e_progress(&c->link, int((1000 * i / n + 5) / 10))) != 0) return r;
    }
    if ((r = zt7e_progress(&c->link, 100)) != 0) return r;
    // The caller's log is first written here, so a transfer that fails earlier leaves it as it
    // was.
    log->count = 0;
    log->records = nullptr;
    // An empty log is a success with no array. calloc of zero items may return null, which the
    // next check would take for lack of memory.
    if (n == 0) return 0;
    auto *records = static_cast<zt428_log_record_t *>(calloc(n, sizeof(zt428_log_record_t)));
    if (records == nullptr) return SYS_ERROR_NOT_ENOUGH_MEMORY;
    // Decoding needs the firmware version and the rain factor as well as the bytes. On failure the
    // array is freed here and log stays empty.
    if (zt428_log_records(c->log_buffer, used, n, c->firmware, c->rain_factor, records) != 0) {
        free(records);
        return SYS_ERROR_INVALID_DATA;
    }
    log->count = uint16_t(n);
    // The array now belongs to the log and is released by zt428_free_log.
    log->records = records;
    return 0;
}

// Resetting the pointer and the count makes a second call on the same log harmless, as free
// accepts null.
void zt428_free_log(zt428_log_t *log) {
    free(log->records);
    log->records = nullptr;
    log->count = 0;
}

// ---- the requests, one handler each ----

int zt428_get_address(zt428_ctx_t *c, uint8_t &out) {
    frame7e_frame_t a;
    int r;
    if ((r = zt428_info_first(c)) != 0) return r;
    // Version 1.8 itself is refused too, before command 12 is sent.
    if (c->firmware <= ZT428_FW(1, 8)) return SYS_ERROR_INVALID_STATE;
    if ((r = zt428_query(c, 12, nullptr, 0, &a, 1)) != 0) return r;
    out = frame7e_data(&a)[0];
    ZT428_TRACE("get_address(): address = %u", frame7e_data(&a)[0]);
    return 0;
}

int zt428_set_address(zt428_ctx_t *c, const uint8_t &address, dev_driver_request_t *q) {
    frame7e_frame_t a;
    int r;
    if ((r = zt428_info_first(c)) != 0) return r;
    if (c->firmware <= ZT428_FW(1, 8)) return SYS_ERROR_INVALID_STATE;
    if ((r = zt428_query(c, 13, &address, 1, &a, 0)) != 0) return r;
    ZT428_TRACE("set_address(address = %u): ok", address);
    zt428_note(q, "Ustawienie adresu: %u", address);
    // The link takes the new address after the module has answered. The command itself still goes
    // to the old address, and if it fails the link keeps talking to that one.
    c->link.address = address;
    return 0;
}

int zt428_info(zt428_ctx_t *c, zt428_info_t &out) {
    return zt428_get_info(c, &out);
}

// Requests 4 and 6 send the same command; only the serial number's change is noted.
int zt428_write_serial(zt428_ctx_t *c, uint16_t sn) {
    frame7e_frame_t a;
    // The serial goes out high byte first and two zero bytes follow: 0x1234 is sent as 12 34 00
    // 00.
    const uint8_t d[4] = {uint8_t(sn >> 8), uint8_t(sn), 0, 0};
    return zt428_query(c, 1, d, 4, &a, 0);
}

int zt428_set_config(zt428_ctx_t *c, const uint16_t &sn) {
    const int r = zt428_write_serial(c, sn);
    if (r == 0) ZT428_TRACE("set_cfg(sn = %u): ok", sn);
    return r;
}

int zt428_set_serial(zt428_ctx_t *c, const uint16_t &sn, dev_driver_request_t *q) {
    const int r = zt428_write_serial(c, sn);
    if (r != 0) return r;
    ZT428_TRACE("set_sn(sn = %u): ok", sn);
    zt428_note(q, "Ustawienie numeru seryjnego: %u", sn);
    return 0;
}

int zt428_get_serial(zt428_ctx_t *c, uint16_t &out) {
    frame7e_frame_t a;
    int r;
    // Sends the information command again but reads just the serial, without renewing the version
    // held in the context.
    if ((r = zt428_query(c, 0, nullptr, 0, &a, 9)) != 0) return r;
    const uint16_t sn = zt7e_be16(frame7e_data(&a) + 7);
    ZT428_TRACE("get_sn(): sn = %u", sn);
    out = sn;
    return 0;
}

int zt428_get_time(zt428_ctx_t *c, uint32_t &out) {
    frame7e_frame_t a;
    int r;
    if ((r = zt428_query(c, 3, nullptr, 0, &a, 6)) != 0) return r;
    zt7e_clock_t k;
    zt7e_clock_decode(frame7e_data(&a), &k);
    ZT428_TRACE("get_time(): %02u.%02u %02u:%02u:%02u", k.day, k.month, k.hour, k.minute,
                k.second);
    // The clock is traced from its raw fields before this conversion, whose error, if there is
    // one, becomes the request's result.
    return zt7e_clock_time(frame7e_data(&a), &out);
}

int zt428_set_time(zt428_ctx_t *c, const uint32_t &when, dev_driver_request_t *q) {
    frame7e_frame_t a;
    int r;
    zt7e_clock_t k;
    // Converted before anything is sent, so a time that the module's clock cannot express leaves
    // the module untouched.
    if ((r = zt7e_clock_from_time(when, &k)) != 0) return r;
    uint8_t d[6];
    zt7e_clock_encode(&k, d);
    if ((r = zt428_query(c, 4, d, 6, &a, 0)) != 0) return r;
    ZT428_TRACE("set_time(%02u.%02u %02u:%02u:%02u): ok", k.day, k.month, k.hour, k.minute,
                k.second);
    zt428_note(q, "Ustawienie czasu: %02u.%02u %02u:%02u:%02u", k.day, k.month, k.hour, k.minute,
               k.second);
    return 0;
}

int zt428_get_period(zt428_ctx_t *c, uint16_t &out) {
    frame7e_frame_t a;
    int r;
    if ((r = zt428_info_first(c)) != 0) return r;
    // Up to 1.1 the period is one byte in minutes, read with command 5; later it is a big-endian
    // word in seconds, read with command 9. The number is returned without its unit, so the caller
    // has to know the version to interpret it.
    if (c->firmware <= ZT428_FW(1, 1)) {
        if ((r = zt428_query(c, 5, nullptr, 0, &a, 1)) != 0) return r;
        out = frame7e_data(&a)[0];
        ZT428_TRACE("get_log_period(): lp = %u min", out);
    } else {
        if ((r = zt428_query(c, 9, nullptr, 0, &a, 2)) != 0) return r;
        out = zt7e_be16(frame7e_data(&a));
        ZT428_TRACE("get_log_period(): lp = %u sec", out);
    }
    return 0;
}

int zt428_set_period(zt428_ctx_t *c, const uint16_t &lp, dev_driver_request_t *q) {
    frame7e_frame_t a;
    int r;
    if ((r = zt428_info_first(c)) != 0) return r;
    if (c->firmware <= ZT428_FW(1, 1)) {
        // The older command has a single byte for the period. A value of 300 is refused here,
        // where the cast would have sent 44; newer firmware gets it as 01 2C, in seconds.
        if (lp < 1 || lp > 255) return SYS_ERROR_INVALID_PARAMETER;
        const uint8_t d = uint8_t(lp);
        if ((r = zt428_query(c, 6, &d, 1, &a, 0)) != 0) return r;
        ZT428_TRACE("set_log_period(lp = %u min): ok", lp);
        zt428_note(q, "Interwal rejestracji: %u min", lp);
    } else {
        if (lp == 0) return SYS_ERROR_INVALID_PARAMETER;
        const uint8_t d[2] = {uint8_t(lp >> 8), uint8_t(lp)};
        if ((r = zt428_query(c, 10, d, 2, &a, 0)) != 0) return r;
        ZT428_TRACE("set_log_period(lp = %u sec): ok", lp);
        zt428_note(q, "Interwal rejestracji: %u sek", lp);
    }
    return 0;
}

int zt428_get_data(zt428_ctx_t *c, zt428_slot_t (&out)[ZT428_CHANNELS]) {
    frame7e_frame_t a;
    int r;
    if ((r = zt428_info_first(c)) != 0) return r;
    if ((r = zt428_query(c, 7, nullptr, 0, &a, 1)) != 0) return r;
    // Decoded into a local array first, so an answer that cannot be decoded changes neither the
    // stored readings nor the caller's.
    zt428_slot_t slots[ZT428_CHANNELS];
    if (zt428_data_block(frame7e_data(&a), frame7e_length(&a), c->firmware, c->rain_factor,
                         slots) != 0)
        return SYS_ERROR_INVALID_DATA;
    // zt428_sensor reads the same array, and the lock keeps it from seeing half of an update.
    sys_mutex_lock(&c->lock);
    memcpy(c->data, slots, sizeof slots);
    c->data_valid = 1;
    sys_mutex_unlock(&c->lock);
    memcpy(out, slots, sizeof slots);
    ZT428_TRACE("get_data(): ok");
    return 0;
}

// Firmware before 1.13 is read with command 8, and 1.13 and later with command 14. The records
// handed out belong to the caller until zt428_take_log frees them.
int zt428_get_log(zt428_ctx_t *c, zt428_log_t &out) {
    int r;
    if ((r = zt428_info_first(c)) != 0) return r;
    // The read leaves the records in the module: request 17 takes them off once stored.
    return zt428_log_read(c, c->firmware < ZT428_FW(1, 13) ? 8 : 14, &out);
}

int zt428_reset_rain(zt428_ctx_t *c) {
    frame7e_frame_t a;
    int r;
    if ((r = zt428_info_first(c)) != 0) return r;
    // Version 1.4 and older are refused without sending command 11.
    if (c->firmware <= ZT428_FW(1, 4)) return SYS_ERROR_INVALID_STATE;
    if ((r = zt428_query(c, 11, nullptr, 0, &a, 0)) != 0) return r;
    ZT428_TRACE("reset_rain_counter(): ok");
    return 0;
}

int zt428_get_factor(zt428_ctx_t *c, uint32_t &out) {
    out = c->rain_factor;
    return 0;
}

// Changes the context alone; no frame is sent. The factor is used when data or a log is decoded,
// so readings already stored keep the old one until the next zt428_get_data.
int zt428_set_factor(zt428_ctx_t *c, const uint32_t &factor) {
    c->rain_factor = factor;
    return 0;
}

int zt428_clear_log(zt428_ctx_t *c) {
    frame7e_frame_t a;
    int r;
    if ((r = zt428_info_first(c)) != 0) return r;
    if (c->firmware < ZT428_FW(1, 13)) return SYS_ERROR_INVALID_STATE;
    // Command 15 goes out here with two zero bytes, while zt428_take_log sends it without data
    // after a log has been stored.
    const uint8_t d[2] = {0, 0};
    if ((r = zt428_query(c, 15, d, 2, &a, 0)) != 0) return r;
    ZT428_TRACE("clear_log(): ok");
    return 0;
}

// Ends the use of a log from zt428_get_log. Command 15 is sent if the caller reports the log as
// stored, it has records and the firmware is 1.13 or later.
int zt428_take_log(zt428_ctx_t *c, const uint8_t &stored, zt428_log_t &log) {
    frame7e_frame_t a;
    int r = 0;
    if (stored != 0 && log.count != 0 && c->firmware >= ZT428_FW(1, 13))
        r = zt428_query(c, 15, nullptr, 0, &a, 0);
    // The records are freed even if the command fails, so the caller must not use them after this
    // call, whatever it returns.
    zt428_free_log(&log);
    return r;
}

using zt428_rows = dev_requests<zt428_ctx_t>;
// Ties each request type to its handler. A request code without a row here is answered as not
// supported by zt428_call, so a new handler takes effect once its row is added.
constexpr dev_request_row_t zt428_request_rows[] = {
    zt428_rows::row<zt428_get_address_request, zt428_get_address>(),
    zt428_rows::row<zt428_set_address_request, zt428_set_address>(),
    zt428_rows::row<zt428_info_request, zt428_info>(),
    zt428_rows::row<zt428_set_config_request, zt428_set_config>(),
    zt428_rows::row<zt428_get_serial_request, zt428_get_serial>(),
    zt428_rows::row<zt428_set_serial_request, zt428_set_serial>(),
    zt428_rows::row<zt428_get_time_request, zt428_get_time>(),
    zt428_rows::row<zt428_set_time_request, zt428_set_time>(),
    zt428_rows::row<zt428_get_period_request, zt428_get_period>(),
    zt428_rows::row<zt428_set_period_request, zt428_set_period>(),
    zt428_rows::row<zt428_get_data_request, zt428_get_data>(),
    zt428_rows::row<zt428_get_log_request, zt428_get_log>(),
    zt428_rows::row<zt428_reset_rain_request, zt428_reset_rain>(),
    zt428_rows::row<zt428_get_factor_request, zt428_get_factor>(),
    zt428_rows::row<zt428_set_factor_request, zt428_set_factor>(),
    zt428_rows::row<zt428_clear_log_request, zt428_clear_log>(),
    zt428_rows::row<zt428_free_log_request, zt428_take_log>(),
};
constexpr dev_request_table_t zt428_requests = dev_request_table("zt428", zt428_request_rows);

// Creates the lock that zt428_open already takes, so it has to run before it.
int zt428_init(void *context) {
    auto *c = static_cast<zt428_ctx_t *>(context);
    if (c == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    return sys_mutex_init(&c->lock);
}

// Destroys the lock, so nothing may use the context afterwards. The buffer is freed here too, in
// case the module was not closed.
int zt428_fini(void *context) {
    auto *c = static_cast<zt428_ctx_t *>(context);
    if (c == nullptr) return 0;
    free(c->log_buffer);
    c->log_buffer = nullptr;
    sys_mutex_destroy(&c->lock);
    return 0;
}

// Leaves the lock alone, so the context can be opened again. With log_buffer null, zt428_call
// refuses requests from here on.
int zt428_close(void *context) {
    auto *c = static_cast<zt428_ctx_t *>(context);
    if (c == nullptr) return 0;
    zt7e_link_close(&c->link);
    free(c->log_buffer);
    c->log_buffer = nullptr;
    return 0;
}

// param: the device address in the low byte of a 32-bit word (NULL: 0).
int zt428_open(void *context, const dev_driver_open_t *open) {
    auto *c = static_cast<zt428_ctx_t *>(context);
    if (c == nullptr || open == nullptr || open->comm == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    // The address is the low byte, so a word of 0x105 opens address 5.
    const uint32_t word = open->param != nullptr ? *static_cast<const uint32_t *>(open->param) : 0;
    // The row and the owner are in place before the link opens, since its callbacks find the
    // context through them.
    c->link.row = &k_zt428_link;
    c->link.owner = c;
    c->link.attempts = ZT428_ATTEMPTS;
    c->link.timeout_ms = ZT428_TIMEOUT_MS;
    c->link.pause_ms = ZT428_PAUSE_MS;
    // Drops the version and the readings of an earlier opening, which may have been of another
    // module. The rain factor is not reset.
    sys_mutex_lock(&c->lock);
    c->info_valid = 0;
    c->firmware = 0;
    c->data_valid = 0;
    memset(c->data, 0, sizeof c->data);
    sys_mutex_unlock(&c->lock);
    zt7e_link_open(&c->link, open->comm, uint8_t(word));
    // Frees a buffer left from an earlier opening before the pointer is replaced.
    free(c->log_buffer);
    c->log_buffer = static_cast<uint8_t *>(malloc(ZT428_LOG_BUFFER));
    if (c->log_buffer == nullptr) {
        // The link is already open at this point, so it has to be closed again before the error is
        // returned.
        zt428_close(c);
        return SYS_ERROR_NOT_ENOUGH_MEMORY;
    }
    return 0;
}

int zt428_call(void *context, dev_driver_request_t *q) {
    auto *c = static_cast<zt428_ctx_t *>(context);
    if (c == nullptr || q == nullptr || c->link.channel == nullptr || c->log_buffer == nullptr)
        return SYS_ERROR_INVALID_PARAMETER;
    // A code without a row is one the module does not have (50); records of other sizes are
    // refused by the table (87) before a frame is sent.
    if (dev_request_find(&zt428_requests, q->code) == nullptr) return SYS_ERROR_NOT_SUPPORTED;
    // Set anew for each request, so that progress is reported to the caller of this request and
    // not to an earlier one.
    c->link.callback = q->callback;
    c->link.user = q->user;
    return dev_request_call(&zt428_requests, c, q);
}

// Copies the last stored reading of a channel and sends nothing. Without stored data, or with a
// slot that holds no reading, it returns false and leaves out alone. channel must be below
// ZT428_CHANNELS.
bool zt428_sensor(void *module, uint32_t channel, k480_data_t *out) {
    auto *c = static_cast<zt428_ctx_t *>(module);
    sys_mutex_lock(&c->lock);
    const bool ok = c->data_valid && c->data[channel].state == ZT428_SLOT_READING;
    if (ok) *out = c->data[channel].reading;
    sys_mutex_unlock(&c->lock);
    return ok;
}

int zt428_sensor_open(void *, void *sub, const char *text) {
    // The last argument is the highest channel number, one less than the number of channels.
    return zt7e_sensor_open(static_cast<zt7e_sensor_sub_t *>(sub), text, ZT428_CHANNELS - 1);
}

int zt428_sensor_read(void *module, void *sub, uint32_t *count, void *buffer, int32_t) {
    if (module == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    // Hands over zt428_sensor as the source of readings, with the module as its argument.
    return zt7e_sensor_read(static_cast<zt7e_sensor_sub_t *>(sub), count, buffer, zt428_sensor,
                            module);
}

// Attaching and opening run the same function, so the channel text is treated alike in both.
const dev_subdriver_t zt428_channels[] = {
    {.prefix = nullptr,
     VQX_CONTEXT(zt7e_sensor_sub_t),
     .attach = zt428_sensor_open,
     .open = zt428_sensor_open,
     .read = zt428_sensor_read},
};

} // namespace

// The one name here visible outside the file; the functions above are reached through this table.
const dev_driver_t dev_zt428_driver = {
    VQX_CONTEXT(zt428_ctx_t), .channel_count = 1, .channels = zt428_channels,
    .init = zt428_init,       .fini = zt428_fini, .open = zt428_open,
    .close = zt428_close,     .call = zt428_call,
};
