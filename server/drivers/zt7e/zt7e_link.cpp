#include "zt7e/zt7e_link.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "common/comm/comm.h"
#include "common/comm/serial_port.h"
#include "common/convert.h"
#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/sync.h"
#include "common/sys/time.h"

int zt7e_link_open(zt7e_link_t *link, comm_device_t *channel, uint8_t address) {
    link->channel = channel;
    link->address = address;
    link->callback = nullptr;
    link->user = nullptr;
    serial_settings_t line{9600, SERIAL_DATA_BITS_8, SERIAL_PARITY_NONE, SERIAL_STOP_ONE,
                           SERIAL_FLOW_NONE};
    comm_device_control(channel, COMM_CTL_SERIAL_DEFAULTS, sizeof line, &line);
    return frame7e_init(&link->framing, channel);
}

void zt7e_link_close(zt7e_link_t *link) {
    frame7e_close(&link->framing);
}

int zt7e_progress(zt7e_link_t *link, int value, int length, int detail) {
    if (link->callback == nullptr) return 0;
    return link->callback(link->user, DEV_PROGRESS_KIND, value, length, detail);
}

void zt7e_request_frame(const zt7e_link_t *link, frame7e_frame_t *frame, uint8_t command,
                        const uint8_t *data, uint8_t length) {
    frame7e_build(frame, link->address, link->address != 0 ? 0xFF : 0x00, command, length, data);
}

namespace {

bool is_text(const zt7e_link_t *link, const frame7e_frame_t *f) {
    const uint8_t c = frame7e_command(f);
    return link->row->text_frames && (c == ZT7E_CMD_TEXT1 || c == ZT7E_CMD_TEXT2);
}

// The station's text: its data from the second byte up to the first zero byte or the end.
void log_text(const zt7e_link_t *link, const frame7e_frame_t *f) {
    const uint8_t n = frame7e_length(f);
    char text[FRAME7E_MAX_DATA + 1] = {};
    uint32_t k = 0;
    for (uint32_t i = 1; i < n && frame7e_data(f)[i] != 0; i++)
        text[k++] = char(frame7e_data(f)[i]);
    sys_log_print(nullptr, SYS_LOG_INFO, link->row->name, "%s", text);
}

} // namespace

int zt7e_receive(zt7e_link_t *link, frame7e_frame_t *frame, uint32_t timeout_ms) {
    if (timeout_ms == 0) timeout_ms = link->timeout_ms;
    for (;;) {
        const int r = frame7e_receive(&link->framing, frame, timeout_ms);
        if (r != 0) return r;
        if (!is_text(link, frame)) return 0;
        log_text(link, frame);
    }
}

int zt7e_query(zt7e_link_t *link, uint8_t command, const uint8_t *data, uint8_t data_length,
               frame7e_frame_t *answer, int length, int min_length, uint32_t timeout_ms) {
    frame7e_frame_t request;
    zt7e_request_frame(link, &request, command, data, data_length);
    int result = SYS_ERROR_TIMEOUT;
    // What an earlier exchange left on the line (the rest of a stream that was given up, a
    // late answer) must not pass for this answer.
    frame7e_flush(&link->framing);
    for (uint32_t i = 1; i <= link->attempts; i++) {
        SYS_LOG_TRACE(*link->row->trace, link->row->name, "query: attempt #%u/%u", i,
                      link->attempts);
        if (i > 1) {
            const int share = -int((1000 * (i - 1) / link->attempts + 5) / 10);
            const int p = zt7e_progress(link, share);
            if (p != 0) return p;
            if (result == SYS_ERROR_INVALID_DATA) {
                sys_sleep(link->pause_ms);
                frame7e_flush(&link->framing);
            }
        }
        result = frame7e_send(&link->framing, &request);
        if (result == 0) result = zt7e_receive(link, answer, timeout_ms);
        if (result == 0) {
            const int n = frame7e_length(answer);
            const bool length_ok = length == ZT7E_ANY_LENGTH ? n >= min_length : n == length;
            if (frame7e_command(answer) == command && length_ok) return 0;
            result = SYS_ERROR_INVALID_DATA;
        }
        if (link->row->attempt_failed != nullptr) link->row->attempt_failed(link);
    }
    if (link->row->query_failed != nullptr) link->row->query_failed(link);
    return result;
}

int zt7e_send_only(zt7e_link_t *link, uint8_t command, const uint8_t *data, uint8_t length) {
    frame7e_frame_t frame;
    frame7e_flush(&link->framing);
    frame7e_build(&frame, 0x00, link->address, command, length, data);
    return frame7e_send(&link->framing, &frame);
}

void zt7e_clock_decode(const uint8_t b[6], zt7e_clock_t *out) {
    out->hundredths = uint8_t(conv_bcd8_to_int(b[0]));
    out->second = uint8_t(conv_bcd8_to_int(b[1]));
    out->minute = uint8_t(conv_bcd8_to_int(b[2]));
    out->hour = uint8_t(conv_bcd8_to_int(b[3] & 0x3F));
    out->day = uint8_t(conv_bcd8_to_int(b[4] & 0x3F));
    out->month = uint8_t(conv_bcd8_to_int(b[5] & 0x1F));
}

void zt7e_clock_encode(const zt7e_clock_t *c, uint8_t b[6]) {
    b[0] = conv_int_to_bcd8(c->hundredths);
    b[1] = conv_int_to_bcd8(c->second);
    b[2] = conv_int_to_bcd8(c->minute);
    b[3] = conv_int_to_bcd8(c->hour);
    b[4] = conv_int_to_bcd8(c->day);
    b[5] = conv_int_to_bcd8(c->month);
}

int zt7e_clock_time(const uint8_t bytes[6], uint32_t *out) {
    zt7e_clock_t c;
    zt7e_clock_decode(bytes, &c);
    if (c.month < 1 || c.month > 12) return SYS_ERROR_INVALID_DATA;
    const uint32_t t = conv_date_to_time(conv_year_for_month(c.month), c.month, c.day, c.hour,
                                         c.minute, c.second);
    if (t == conv_invalid_time) return SYS_ERROR_INVALID_DATA;
    *out = t;
    return 0;
}

int zt7e_clock_from_time(uint32_t time, zt7e_clock_t *out) {
    struct tm tm {};
    const int r = sys_gmtime(&tm, &time);
    if (r != 0) return r;
    out->hundredths = 0;
    out->second = uint8_t(tm.tm_sec);
    out->minute = uint8_t(tm.tm_min);
    out->hour = uint8_t(tm.tm_hour);
    out->day = uint8_t(tm.tm_mday);
    out->month = uint8_t(tm.tm_mon + 1);
    return 0;
}

int zt7e_sensor_open(zt7e_sensor_sub_t *sub, const char *text, uint32_t max) {
    if (sub == nullptr || text == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    char *end = nullptr;
    const unsigned long n = strtoul(text, &end, 10);
    if (end == text || *end != 0 || n < 1 || n > max) return SYS_ERROR_BAD_NET_NAME;
    sub->channel = uint32_t(n);
    sub->feed = k480_frame_feed_t{};
    return 0;
}

int zt7e_sensor_read(zt7e_sensor_sub_t *sub, uint32_t *count, void *buffer,
                     bool (*reading)(void *module, uint32_t channel, k480_data_t *out),
                     void *module) {
    if (sub == nullptr || count == nullptr || buffer == nullptr || *count != 1)
        return SYS_ERROR_INVALID_PARAMETER;
    k480_frame_feed_t *feed = &sub->feed;
    if (feed->position < 0) {
        k480_data_t d{};
        feed->frame_valid = reading(module, sub->channel, &d) ? 1 : 0;
        if (feed->frame_valid) {
            k480_data_to_frame(&d, feed->frame);
            feed->position = 0;
        }
    }
    const int r = k480_frame_feed_next(feed, static_cast<uint8_t *>(buffer));
    if (r != 0) *count = 0;
    return r;
}
