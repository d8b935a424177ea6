#include "zt7e/zt684.h"

#include <cstdlib>
#include <cstring>

#include "common/convert.h"
#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/time.h"

namespace {

sys_debug_category_t g_zt684_debug;
int g_zt684_category = sys_debug_trace_register(&g_zt684_debug, "zt684");

#define ZT684_TRACE(...) SYS_LOG_TRACE(g_zt684_category, "zt684", __VA_ARGS__)

zt684_ctx_t *zt684_ctx_of(zt7e_link_t *link) {
    return static_cast<zt684_ctx_t *>(link->owner);
}

void zt684_forget_info(zt7e_link_t *link) {
    zt684_ctx_of(link)->info_valid = 0;
}

void zt684_forget_data(zt7e_link_t *link) {
    zt684_ctx_t *c = zt684_ctx_of(link);
    sys_mutex_lock(&c->lock);
    c->data_valid = 0;
    sys_mutex_unlock(&c->lock);
}

const zt7e_link_row_t k_zt684_link = {
    .name = "zt684",
    .trace = &g_zt684_category,
    .text_frames = 1,
    .attempt_failed = zt684_forget_info,
    .query_failed = zt684_forget_data,
};

// A query whose answer has `length` data bytes (ZT7E_ANY_LENGTH: any).
int zt684_query(zt684_ctx_t *c, uint8_t command, const uint8_t *data, uint8_t size,
          frame7e_frame_t *answer, int length, uint32_t timeout_ms = 0) {
    return zt7e_query(&c->link, command, data, size, answer, length, 0, timeout_ms);
}

int zt684_get_info(zt684_ctx_t *c, zt684_info_t *out) {
    frame7e_frame_t a;
    const int r = zt684_query(c, 0, nullptr, 0, &a, ZT684_INFO_SIZE);
    if (r != 0) return r;
    zt684_info_t info;
    zt684_info_decode(frame7e_data(&a), &info);
    c->level = info.level;
    c->second_version = uint32_t(info.second_major) << 16 | uint32_t(info.second_minor) << 8;
    c->info_valid = 1;
    ZT684_TRACE("zt684_get_info(): version %u.%u, sn %u, level %u", info.major, info.minor,
                info.serial, info.level);
    if (out != nullptr) *out = info;
    return 0;
}

int zt684_current_data(zt684_ctx_t *c, zt684_data_t *out) {
    frame7e_frame_t f;
    int r = zt684_query(c, 130, &c->comm_mode, 1, &f, ZT7E_ANY_LENGTH);
    if (r != 0) return r;
    uint8_t block[ZT684_DATA_MAX];
    size_t used = 0;
    for (;;) {
        const uint32_t n = frame7e_length(&f);
        if (n == 0) break;
        if (n > sizeof block - used) return SYS_ERROR_INVALID_DATA;
        memcpy(block + used, frame7e_data(&f), n);
        used += n;
        if ((r = zt7e_receive(&c->link, &f, 0)) != 0) return r;
    }
    zt684_data_t d{};
    if (zt684_statistics_record(block, used, &d) != 0) return SYS_ERROR_INVALID_DATA;
    sys_mutex_lock(&c->lock);
    c->data = d;
    c->data_valid = 1;
    sys_mutex_unlock(&c->lock);
    *out = d;
    return 0;
}

int zt684_progress_share(zt684_ctx_t *c, uint32_t records, uint32_t total) {
    return zt7e_progress(&c->link, int((records * 100u + total / 2) / total));
}

int zt684_log_read(zt684_ctx_t *c, const zt684_log_range_t *range, zt684_log_t *log) {
    log->count = 0;
    log->records = nullptr;
    uint8_t d[ZT684_LOG_RANGE_SIZE];
    zt684_log_range_encode(range, c->comm_mode, d);
    int r = zt7e_send_only(&c->link, 131, d, sizeof d);
    if (r != 0) return r;
    frame7e_frame_t f;
    if ((r = zt7e_receive(&c->link, &f, ZT684_LOG_FRAME_MS)) != 0) return r;
    if (frame7e_length(&f) < ZT684_LOG_STATUS_SIZE) return SYS_ERROR_INVALID_DATA;
    zt684_log_status_t status;
    zt684_log_status_decode(frame7e_data(&f), &status);
    const uint32_t total = status.count;
    if (total == 0) return zt7e_progress(&c->link, 100);
    // What the station announces is believed only within bounds: a byte size that no real
    // transfer has, or more records than the bytes can hold, is refused before any allocation.
    if (status.byte_size > ZT684_LOG_BYTES_MAX ||
        total > status.byte_size / ZT684_LOG_RECORD_MIN) {
        sys_log_print(nullptr, SYS_LOG_WARNING, "zt684",
                      "log transfer refused: %u records in %u bytes announced", total,
                      status.byte_size);
        return SYS_ERROR_INVALID_DATA;
    }
    auto *buffer = static_cast<uint8_t *>(malloc(status.byte_size));
    if (buffer == nullptr) return SYS_ERROR_NOT_ENOUGH_MEMORY;
    size_t used = 0;
    uint32_t records = 0;
    bool after_end = true; // right after the status frame or a record's closing frame
    // Each frame brings a byte or closes a record: more frames than that is a runaway stream.
    const uint64_t frames_max = uint64_t(status.byte_size) + 2u * total + 2u;
    for (uint64_t frames = 0;; frames++) {
        if (frames > frames_max) {
            free(buffer);
            return SYS_ERROR_INVALID_DATA;
        }
        if ((r = zt7e_receive(&c->link, &f, ZT684_LOG_FRAME_MS)) != 0) {
            free(buffer);
            return r;
        }
        const uint32_t n = frame7e_length(&f);
        if (n == 0) {
            if (after_end) break;
            records++;
            after_end = true;
        } else {
            after_end = false;
            if (n <= status.byte_size - used) {
                memcpy(buffer + used, frame7e_data(&f), n);
                used += n;
            }
        }
        if ((r = zt684_progress_share(c, records < total ? records : total, total)) != 0) {
            free(buffer);
            return r;
        }
    }
    if ((r = zt7e_progress(&c->link, 100)) != 0) {
        free(buffer);
        return r;
    }
    // Only what arrived is parsed and only as many records as were announced.
    uint32_t room = uint32_t(used / ZT684_LOG_RECORD_MIN) + 1;
    if (room > total) room = total;
    auto *out = static_cast<zt684_log_record_t *>(calloc(room, sizeof(zt684_log_record_t)));
    if (out == nullptr) {
        free(buffer);
        return SYS_ERROR_NOT_ENOUGH_MEMORY;
    }
    uint32_t count = 0;
    const int p = zt684_log_records(buffer, used, room, out, &count);
    free(buffer);
    if (p != 0) {
        free(out);
        return SYS_ERROR_INVALID_DATA;
    }
    log->count = count;
    log->records = out;
    return 0;
}

// The value of data bytes 1-3 of a station's error answer (what it brought of them).
int zt684_error_value(const frame7e_frame_t *f) {
    uint32_t v = 0;
    for (uint32_t i = 1; i <= 3; i++)
        v = v << 8 | (i < frame7e_length(f) ? frame7e_data(f)[i] : 0);
    return int(v);
}

int zt684_firmware_sequence(zt684_ctx_t *c, const uint8_t *image, uint32_t blocks) {
    zt7e_link_t *l = &c->link;
    frame7e_frame_t f;
    const uint8_t mode = 4;
    int r = zt7e_send_only(l, 7, &mode, 1);
    if (r != 0) return r;
    sys_sleep(250);
    sys_sleep(250);
    if ((r = zt7e_receive(l, &f, 0)) != 0) return r;
    if ((r = zt7e_progress(l, ZT684_FW_CLEARING)) != 0) return r;
    if ((r = zt7e_receive(l, &f, ZT684_FLASH_MS)) != 0) return r;
    r = frame7e_length(&f) == 0 ? zt7e_progress(l, ZT684_FW_CLEARED)
                                : zt7e_progress(l, ZT684_FW_CLEAR_ERROR, 4, zt684_error_value(&f));
    if (r != 0) return r;
    if ((r = zt7e_progress(l, ZT684_FW_ERASING)) != 0) return r;
    if ((r = zt7e_receive(l, &f, ZT684_FLASH_MS)) != 0) return r;
    if (frame7e_length(&f) != 2) {
        const int e = zt7e_progress(l, ZT684_FW_ERASE_ERROR, 4, zt684_error_value(&f));
        return e != 0 ? e : SYS_ERROR_GEN_FAILURE;
    }
    if ((r = zt7e_progress(l, ZT684_FW_ERASED, 2, zt7e_be16(frame7e_data(&f)))) != 0) return r;
    if ((r = zt7e_progress(l, ZT684_FW_PROGRAMMING)) != 0) return r;
    if ((r = zt7e_progress(l, ZT684_FW_PERCENT, 4, 0)) != 0) return r;
    uint32_t sent = 0;
    int percent = 0;
    for (uint32_t at = 0; at < ZT684_IMAGE_SIZE; at += ZT684_BLOCK) {
        const uint8_t *b = image + at;
        bool empty = true;
        for (uint32_t i = 0; i < ZT684_BLOCK && empty; i++)
            empty = b[i] == 0xFF;
        if (empty) continue;
        uint8_t d[3 + ZT684_BLOCK];
        const uint32_t in_bank = at % ZT684_BANK_SIZE;
        d[0] = uint8_t(at / ZT684_BANK_SIZE);
        d[1] = uint8_t((in_bank >> 8) & 0x7F);
        d[2] = uint8_t(in_bank);
        memcpy(d + 3, b, ZT684_BLOCK);
        if ((r = zt7e_send_only(l, 10, d, sizeof d)) != 0) return r;
        if ((r = zt7e_receive(l, &f, 0)) != 0) return r;
        if (frame7e_length(&f) != 0) {
            const int e = zt7e_progress(l, ZT684_FW_PROGRAM_ERROR, 4, zt684_error_value(&f));
            return e != 0 ? e : SYS_ERROR_GEN_FAILURE;
        }
        sent++;
        if ((r = zt7e_progress(l, ZT684_FW_PROGRAMMING, 4, percent)) != 0) return r;
        percent = int((1000 * sent / blocks + 5) / 10);
        if ((r = zt7e_progress(l, ZT684_FW_PERCENT, 4, percent)) != 0) return r;
    }
    if ((r = zt7e_progress(l, ZT684_FW_PERCENT, 4, 100)) != 0) return r;
    if ((r = zt7e_send_only(l, 10, nullptr, 0)) != 0) return r;
    if ((r = zt7e_progress(l, ZT684_FW_VERIFYING)) != 0) return r;
    if ((r = zt7e_receive(l, &f, 0)) != 0) return r;
    if (frame7e_length(&f) >= 1 && frame7e_data(&f)[0] != 0) {
        return zt7e_progress(l, ZT684_FW_VERIFIED);
    }
    const int e = zt7e_progress(l, ZT684_FW_VERIFY_ERROR);
    return e != 0 ? e : SYS_ERROR_GEN_FAILURE;
}

int zt684_firmware(zt684_ctx_t *c, const char *text) {
    auto *image = static_cast<uint8_t *>(malloc(ZT684_IMAGE_SIZE));
    if (image == nullptr) return SYS_ERROR_NOT_ENOUGH_MEMORY;
    int r = zt7e_progress(&c->link, ZT684_FW_READING);
    if (r == 0) r = zt684_srec_image(text, strlen(text), image);
    if (r != 0) {
        free(image);
        return r;
    }
    r = zt684_firmware_sequence(c, image, zt684_image_blocks(image));
    free(image);
    // Once the station is in programming mode, it is given time before anything else.
    if (r != SYS_ERROR_FILE_INVALID) {
        sys_sleep(250);
        sys_sleep(250);
    }
    return r;
}

// ---- the requests, one handler each ----

int zt684_info(zt684_ctx_t *c, zt684_info_t &out) {
    return zt684_get_info(c, &out);
}

int zt684_get_serial(zt684_ctx_t *c, uint16_t &out) {
    frame7e_frame_t a;
    int r;
    if ((r = zt684_query(c, 0, nullptr, 0, &a, ZT684_INFO_SIZE)) != 0) return r;
    out = zt7e_be16(frame7e_data(&a) + 7);
    return 0;
}

int zt684_set_serial(zt684_ctx_t *c, const uint16_t &sn) {
    frame7e_frame_t a;
    const uint8_t d[4] = {uint8_t(sn >> 8), uint8_t(sn), 0, 0};
    return zt684_query(c, 1, d, 4, &a, 0);
}

int zt684_get_clock(zt684_ctx_t *c, zt684_clock_t &out) {
    frame7e_frame_t a;
    int r;
    if ((r = zt684_query(c, 2, nullptr, 0, &a, 6)) != 0) return r;
    zt7e_clock_t k;
    zt7e_clock_decode(frame7e_data(&a), &k);
    out = {0, k.month, k.day, k.hour, k.minute, k.second, k.hundredths};
    return 0;
}

int zt684_set_clock(zt684_ctx_t *c, const zt684_clock_t &t) {
    frame7e_frame_t a;
    const zt7e_clock_t k{t.hundredths, t.second, t.minute, t.hour, t.day, t.month};
    uint8_t d[6];
    zt7e_clock_encode(&k, d);
    return zt684_query(c, 3, d, 6, &a, 0);
}

// Commands without data or answer to read: 4 answers any length, 5 and 6 (restart) nothing.
template <uint8_t Command, int AnswerLength> int zt684_plain(zt684_ctx_t *c) {
    frame7e_frame_t a;
    return zt684_query(c, Command, nullptr, 0, &a, AnswerLength);
}

// The text must end within its record: a text without its NUL is refused unsent.
int zt684_firmware_text(zt684_ctx_t *c, const char &text, dev_driver_request_t *q) {
    if ((&text)[q->size1 - 1] != '\0') return SYS_ERROR_INVALID_PARAMETER;
    return zt684_firmware(c, &text);
}

int zt684_get_time(zt684_ctx_t *c, uint32_t &out) {
    frame7e_frame_t a;
    int r;
    if ((r = zt684_query(c, 128, nullptr, 0, &a, 8)) != 0) return r;
    const uint8_t *d = frame7e_data(&a);
    const uint32_t t = conv_date_to_time(
        conv_bcd16_to_int(zt7e_be16(d + 6)), conv_bcd8_to_int(d[5]), conv_bcd8_to_int(d[4]),
        conv_bcd8_to_int(d[3]), conv_bcd8_to_int(d[2]), conv_bcd8_to_int(d[1]));
    // A date the calendar rejects is no time at all.
    if (t == conv_invalid_time) return SYS_ERROR_INVALID_DATA;
    out = t;
    return 0;
}

int zt684_set_time(zt684_ctx_t *c, const uint32_t &t) {
    frame7e_frame_t a;
    int r;
    struct tm tm {};
    if ((r = sys_gmtime(&tm, &t)) != 0) return r;
    const uint16_t year = conv_int_to_bcd16(uint32_t(tm.tm_year + 1900));
    const uint8_t d[8] = {0,
                          conv_int_to_bcd8(uint32_t(tm.tm_sec)),
                          conv_int_to_bcd8(uint32_t(tm.tm_min)),
                          conv_int_to_bcd8(uint32_t(tm.tm_hour)),
                          conv_int_to_bcd8(uint32_t(tm.tm_mday)),
                          conv_int_to_bcd8(uint32_t(tm.tm_mon + 1)),
                          uint8_t(year >> 8),
                          uint8_t(year)};
    return zt684_query(c, 129, d, sizeof d, &a, 0);
}

int zt684_get_settings(zt684_ctx_t *c, zt684_settings_t &s) {
    frame7e_frame_t a;
    int r;
    s = zt684_settings_t{};
    if (c->level < ZT684_SETTINGS_LEVEL_MIN) return SYS_ERROR_INVALID_PARAMETER;
    if ((r = zt684_query(c, 137, nullptr, 0, &a, int(zt684_settings_size(c->level)))) != 0)
        return r;
    zt684_settings_decode(frame7e_data(&a), c->level, &s);
    // The record carries the PIN and passwords: only its identifier is traced.
    ZT684_TRACE("get_settings(): station \"%s\", level %u", s.station_id, c->level);
    return 0;
}

int zt684_set_settings(zt684_ctx_t *c, const zt684_settings_t &s) {
    frame7e_frame_t a;
    if (c->level < ZT684_SETTINGS_LEVEL_MIN) return SYS_ERROR_INVALID_PARAMETER;
    uint8_t d[ZT684_SETTINGS_MAX];
    const uint32_t n = zt684_settings_encode(&s, c->level, d);
    return zt684_query(c, 138, d, uint8_t(n), &a, 0, 4 * c->link.timeout_ms);
}

int zt684_get_calibration(zt684_ctx_t *c, zt684_calibration_t &out) {
    frame7e_frame_t a;
    int r;
    if ((r = zt684_query(c, 139, nullptr, 0, &a, ZT684_CALIBRATION_SIZE)) != 0) return r;
    zt684_calibration_decode(frame7e_data(&a), &out);
    return 0;
}

int zt684_set_calibration(zt684_ctx_t *c, const uint8_t (&bytes)[6]) {
    frame7e_frame_t a;
    return zt684_query(c, 140, bytes, 6, &a, 0);
}

int zt684_get_status(zt684_ctx_t *c, zt684_status_t &out) {
    frame7e_frame_t a;
    int r;
    if ((r = zt684_query(c, 142, nullptr, 0, &a, ZT684_STATUS_SIZE)) != 0) return r;
    zt684_status_decode(frame7e_data(&a), uint8_t(c->level), &out);
    return 0;
}

int zt684_get_data(zt684_ctx_t *c, zt684_data_t &out) {
    return zt684_current_data(c, &out);
}

int zt684_get_log(zt684_ctx_t *c, const zt684_log_range_t &range, zt684_log_t &out) {
    return zt684_log_read(c, &range, &out);
}

int zt684_get_log_status(zt684_ctx_t *c, zt684_log_status_t &out) {
    frame7e_frame_t a;
    int r;
    if ((r = zt684_query(c, 132, nullptr, 0, &a, ZT684_LOG_STATUS_SIZE)) != 0) return r;
    zt684_log_status_decode(frame7e_data(&a), &out);
    return 0;
}

int zt684_free_log(zt684_ctx_t *, zt684_log_t &log) {
    free(log.records);
    log.records = nullptr;
    log.count = 0;
    return 0;
}

int zt684_reading(zt684_ctx_t *, const zt684_slot_t &slot, k480_data_t &out) {
    zt684_slot_reading(&slot, &out);
    return 0;
}

using zt684_rows = dev_requests<zt684_ctx_t>;
constexpr dev_request_row_t zt684_request_rows[] = {
    zt684_rows::row<zt684_info_request, zt684_info>(),
    zt684_rows::row<zt684_get_serial_request, zt684_get_serial>(),
    zt684_rows::row<zt684_set_serial_request, zt684_set_serial>(),
    zt684_rows::row<zt684_get_clock_request, zt684_get_clock>(),
    zt684_rows::row<zt684_set_clock_request, zt684_set_clock>(),
    zt684_rows::row<zt684_command4_request, zt684_plain<4, ZT7E_ANY_LENGTH>>(),
    zt684_rows::row<zt684_command5_request, zt684_plain<5, 0>>(),
    zt684_rows::row<zt684_restart_request, zt684_plain<6, 0>>(),
    zt684_rows::row<zt684_firmware_request, zt684_firmware_text>(),
    zt684_rows::row<zt684_get_time_request, zt684_get_time>(),
    zt684_rows::row<zt684_set_time_request, zt684_set_time>(),
    zt684_rows::row<zt684_reset_rain_request, zt684_plain<136, 0>>(),
    zt684_rows::row<zt684_get_settings_request, zt684_get_settings>(),
    zt684_rows::row<zt684_set_settings_request, zt684_set_settings>(),
    zt684_rows::row<zt684_get_calibration_request, zt684_get_calibration>(),
    zt684_rows::row<zt684_set_calibration_request, zt684_set_calibration>(),
    zt684_rows::row<zt684_get_status_request, zt684_get_status>(),
    zt684_rows::row<zt684_get_data_request, zt684_get_data>(),
    zt684_rows::row<zt684_get_log_request, zt684_get_log>(),
    zt684_rows::row<zt684_get_log_status_request, zt684_get_log_status>(),
    zt684_rows::row<zt684_clear_log_request, zt684_plain<133, 0>>(),
    zt684_rows::row<zt684_free_log_request, zt684_free_log>(),
    zt684_rows::row<zt684_slot_reading_request, zt684_reading>(),
};
constexpr dev_request_table_t zt684_requests = dev_request_table("zt684", zt684_request_rows);

int zt684_init(void *context) {
    auto *c = static_cast<zt684_ctx_t *>(context);
    if (c == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    return sys_mutex_init(&c->lock);
}

int zt684_fini(void *context) {
    auto *c = static_cast<zt684_ctx_t *>(context);
    if (c != nullptr) sys_mutex_destroy(&c->lock);
    return 0;
}

int zt684_close(void *context) {
    auto *c = static_cast<zt684_ctx_t *>(context);
    if (c != nullptr) zt7e_link_close(&c->link);
    return 0;
}

// param: zt684_open_t (NULL: address 0, mode 0).
int zt684_open(void *context, const dev_driver_open_t *open) {
    auto *c = static_cast<zt684_ctx_t *>(context);
    if (c == nullptr || open == nullptr || open->comm == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    zt684_open_t p{};
    if (open->param != nullptr) p = *static_cast<const zt684_open_t *>(open->param);
    c->link.row = &k_zt684_link;
    c->link.owner = c;
    c->link.attempts = ZT684_ATTEMPTS;
    c->link.timeout_ms = ZT684_TIMEOUT_MS;
    c->link.pause_ms = ZT684_PAUSE_MS;
    c->comm_mode = p.comm_mode;
    c->info_valid = 0;
    sys_mutex_lock(&c->lock);
    c->data_valid = 0;
    sys_mutex_unlock(&c->lock);
    const int r = zt7e_link_open(&c->link, open->comm, p.address);
    if (r != 0) zt684_close(c);
    return r;
}

int zt684_call(void *context, dev_driver_request_t *q) {
    auto *c = static_cast<zt684_ctx_t *>(context);
    if (c == nullptr || q == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    // A slot's reading needs no link.
    if (q->code != ZT684_REQ_SLOT_READING) {
        if (c->link.channel == nullptr) return SYS_ERROR_INVALID_PARAMETER;
        c->link.callback = q->callback;
        c->link.user = q->user;
    }
    // The info without a record: made known, asked only when it is not cached.
    if (q->code == ZT684_REQ_INFO && q->param2 == nullptr && q->size2 == 0 &&
        q->param1 == nullptr && q->size1 == 0)
        return c->info_valid ? 0 : zt684_get_info(c, nullptr);
    return dev_request_call(&zt684_requests, c, q);
}

bool zt684_sensor(void *module, uint32_t channel, k480_data_t *out) {
    auto *c = static_cast<zt684_ctx_t *>(module);
    sys_mutex_lock(&c->lock);
    if (c->data_valid) zt684_slot_reading(&c->data.slots[channel - 1], out);
    const bool ok = c->data_valid && out->kind != K480_KIND_NONE && out->kind != K480_KIND_UNKNOWN;
    sys_mutex_unlock(&c->lock);
    return ok;
}

int zt684_sensor_open(void *, void *sub, const char *text) {
    return zt7e_sensor_open(static_cast<zt7e_sensor_sub_t *>(sub), text, 8);
}

int zt684_sensor_read(void *module, void *sub, uint32_t *count, void *buffer, int32_t) {
    if (module == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    return zt7e_sensor_read(static_cast<zt7e_sensor_sub_t *>(sub), count, buffer, zt684_sensor,
                            module);
}

const dev_subdriver_t zt684_channels[] = {
    {.prefix = nullptr,
     VQX_CONTEXT(zt7e_sensor_sub_t),
     .attach = zt684_sensor_open,
     .open = zt684_sensor_open,
     .read = zt684_sensor_read},
};

} // namespace

const dev_driver_t dev_zt684_driver = {
    VQX_CONTEXT(zt684_ctx_t), .channel_count = 1, .channels = zt684_channels,
    .init = zt684_init,       .fini = zt684_fini, .open = zt684_open,
    .close = zt684_close,     .call = zt684_call,
};
