/*
 * Drives a ZT522 logger over a serial channel and turns its memory into status, settings, texts
 * and log records. A request enters at zt522_call, and the row table picks its handler. Handlers
 * build on zt522_read and zt522_write, and these on zt522_query, which sends one frame and retries
 * until the answer fits. Between requests the context keeps the timeout state, the last version
 * read, the user text and the log image, so the version has to be read before a log is decoded
 * with the right offset. The conversions at the end need no channel.
 */
#include "zt522/zt522.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "common/comm/comm.h"
#include "common/comm/serial_port.h"
#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/time.h"

namespace {

sys_debug_category_t g_zt522_debug;
// Registers the trace category while the program's statics are set up; the value itself is not
// used.
[[maybe_unused]] const int g_zt522_category = sys_debug_trace_register(&g_zt522_debug, "zt522");

#define ZT522_DEBUG(...) SYS_LOG_TRACE(g_zt522_debug.number, "zt522", __VA_ARGS__)

constexpr uint32_t zt522_baud = 19200;
// The size byte limits a well-formed frame to 257 bytes, so this limit is reached only by input
// that does not form a frame.
constexpr size_t zt522_frame_max = 1024;
// Bytes tolerated before the leading zero of a frame; one more fails the answer.
constexpr size_t zt522_skip_max = 30;
// Also the length of a log block, so a log read that starts on a block boundary has a block header
// at the start of each chunk. The search for the end of the log in zt522_read depends on that.
constexpr size_t zt522_chunk = 128;
constexpr uint32_t zt522_chunk_pause_ms = 50;
constexpr uint32_t zt522_log_end = 65536;
// The error for an answer that arrived but does not fit. zt522_query tells it from a timeout to
// decide whether to pause.
constexpr int zt522_bad = SYS_ERROR_INVALID_DATA;

// The device's bytes of the Polish letters and the degree sign, and their Windows-1250 bytes.
const struct {
    // Bytes without a row pass unchanged in both directions, so plain ASCII needs none.
    uint8_t device;
    uint8_t cp1250;
} zt522_letters[] = {
    {0x86, 0xB9}, {0x8D, 0xE6}, {0x8F, 0xA5}, {0x90, 0xCA}, {0x91, 0xEA}, {0x92, 0xB3}, {0x95, 0xC6},
    {0x98, 0x8C}, {0x9C, 0xA3}, {0x9E, 0x9C}, {0xA0, 0x8F}, {0xA1, 0xAF}, {0xA2, 0xF3}, {0xA3, 0xD3},
    {0xA4, 0xF1}, {0xA5, 0xD1}, {0xA6, 0x9F}, {0xA7, 0xBF}, {0xFE, 0xB0},
};

zt522_ctx_t *zt522_context(void *ctx) { return static_cast<zt522_ctx_t *>(ctx); }

// Percent rounded by way of tenths: 128 of 130 bytes is 984 per mille, and (984 + 5) / 10 gives
// 98. The 0 and 100 cases are decided first, so a total of zero is never divided by. A result
// other than 0 comes from the callback, and the callers end their work with it.
int zt522_progress(zt522_ctx_t *c, uint32_t done, uint32_t total) {
    if (c->callback == nullptr) return 0;
    const int value = done == 0 ? 0 : done >= total ? 100 : int((uint64_t(done) * 1000 / total + 5) / 10);
    return c->callback(c->user, DEV_PROGRESS_KIND, value, 0, 0);
}

// Writes the frame one byte at a time, each with the full timeout. The first error ends it and
// leaves the rest of the frame unsent.
int zt522_send(zt522_ctx_t *c, uint8_t type, const uint8_t *data, size_t length) {
    ZT522_DEBUG("tx frame: type 0x%02x, size 0x%02x bytes", type, unsigned(length));
    const std::vector<uint8_t> frame = zt522_frame(type, data, length);
    for (uint8_t b : frame) {
        uint32_t n = 1;
        const int r = comm_device_write(c->comm, &n, &b, c->timeout_ms);
        if (r != 0) return r;
    }
    return 0;
}

// One frame of the type: its data.
int zt522_receive(zt522_ctx_t *c, uint8_t type, uint32_t timeout_ms, std::vector<uint8_t> *data) {
    ZT522_DEBUG("rx frame: timeout %lu ms", static_cast<unsigned long>(timeout_ms));
    std::vector<uint8_t> frame;
    size_t skipped = 0;
    // Bounded by the frame limit.
    while (frame.size() <= zt522_frame_max) {
        uint8_t b = 0;
        uint32_t n = 1;
        // The timeout applies to each byte, not to the whole frame.
        const int r = comm_device_read(c->comm, &n, &b, timeout_ms);
        if (r != 0) return r;
        // A frame starts with a zero byte. Whatever precedes it, such as the remains of an earlier
        // answer, is skipped up to the limit.
        if (frame.empty()) {
            if (b != 0x00) {
                if (++skipped > zt522_skip_max) return zt522_bad;
                continue;
            }
            frame.push_back(b);
            continue;
        }
        frame.push_back(b);
        // A wrong type is refused at once. The rest of that frame stays in the channel until
        // zt522_query flushes it before the next attempt.
        if (frame.size() == 3 && b != type) return zt522_bad;
        // The CR at the place the size announces ends the frame (a CR elsewhere is data).
        if (frame.size() >= 5 && frame.size() == size_t(frame[1]) + 2) {
            if (b != 0x0D) return zt522_bad;
            // The checksum byte was chosen so that all bytes, the CR included, add up to 0 modulo
            // 256.
            uint8_t sum = 0;
            for (uint8_t x : frame) sum = uint8_t(sum + x);
            if (sum != 0) {
                ZT522_DEBUG("rx frame: checksum error");
                return zt522_bad;
            }
            // Drops the zero, the size and the type in front and the checksum and the CR behind.
            // The caller's data changes only when the whole frame was good.
            data->assign(frame.begin() + 3, frame.end() - 2);
            ZT522_DEBUG("rx frame: type 0x%02x, size 0x%02x bytes", type, unsigned(data->size()));
            return 0;
        }
    }
    ZT522_DEBUG("rx frame: not enough frame data");
    return zt522_bad;
}

// Sends one request and returns 0 only for an answer of this type with exactly the expected number
// of data bytes. After c->attempts failures it returns the last error. A callback that returns
// something other than 0 between attempts ends it early with that value.
int zt522_query(zt522_ctx_t *c, uint8_t type, const std::vector<uint8_t> &request, size_t expected,
                uint32_t timeout_ms, std::vector<uint8_t> *answer) {
    int r = 0;
    for (uint32_t attempt = 0; attempt < c->attempts; ++attempt) {
        ZT522_DEBUG("query: attempt #%u/%u", attempt + 1, c->attempts);
        if (attempt > 0) {
            if (c->callback != nullptr) {
                // A retry is reported as a negative value: attempts two, three and four give -25,
                // -50 and -75.
                const int cr = c->callback(c->user, DEV_PROGRESS_KIND, -int((1000 * attempt / 4 + 5) / 10), 0, 0);
                if (cr != 0) return cr;
            }
            // A bad answer is followed by a pause, while a timeout has already waited. The flush
            // then drops leftover bytes, which would otherwise be read as the start of the next
            // answer.
            if (r == zt522_bad) sys_sleep(c->pause_ms);
            (void)comm_device_flush(c->comm);
        }
        // After a timeout the next queries with the ordinary timeout wait for the shorter time,
        // until one ends without timing out. Commands pass the long timeout, which is not
        // shortened.
        const uint32_t t = timeout_ms == c->timeout_ms && c->timed_out ? c->short_timeout_ms : timeout_ms;
        r = zt522_send(c, type, request.data(), request.size());
        if (r == 0) r = zt522_receive(c, type, t, answer);
        if (r == 0 && answer->size() != expected) {
            ZT522_DEBUG("query: unexpected frame (expected: type 0x%02x, size 0x%02x bytes", type, unsigned(expected));
            r = zt522_bad;
        }
        // Kept in the context, so it also affects the first attempt of the next query.
        c->timed_out = r == SYS_ERROR_TIMEOUT;
        if (r == 0) return 0;
    }
    return r;
}

// Goes before each chunk written and before the start, stop and clear commands. The answer has no
// data.
int zt522_write_mode(zt522_ctx_t *c) {
    std::vector<uint8_t> a;
    return zt522_query(c, 1, {}, 0, c->timeout_ms, &a);
}

// Reads memory (type 4 internal, 6 external) in chunks of 128; progress for log reads.
int zt522_read(zt522_ctx_t *c, uint8_t type, uint32_t address, uint32_t length, uint8_t *out, bool log_image,
               bool *end_found) {
    // Reads of internal memory have to stay below 1024 bytes.
    if (type == 4 && length >= 1024) return zt522_bad;
    uint32_t done = 0;
    int clear_in_row = 0;
    while (done < length) {
        const uint32_t n = length - done < zt522_chunk ? length - done : zt522_chunk;
        const uint32_t a = address + done;
        std::vector<uint8_t> answer;
        // The request is the address, low byte first, and the count. The answer has three bytes in
        // front of the data, hence n + 3 here and the offset of 3 in the copy.
        int r = zt522_query(c, type, {uint8_t(a), uint8_t(a >> 8), uint8_t(n)}, n + 3, c->timeout_ms, &answer);
        if (r != 0) return r;
        memcpy(out + done, answer.data() + 3, n);
        done += n;
        if (type == 6) {
            sys_sleep(zt522_chunk_pause_ms);
            if (log_image) {
                // Progress goes by the position in the log, so a read that starts further in does
                // not begin at 0.
                r = zt522_progress(c, a + n - ZT522_LOG_START, 65056);
                if (r != 0) return r;
                // Three chunks in a row whose first byte has the top bit clear: the end.
                clear_in_row = (answer[3] & 0x80) == 0 ? clear_in_row + 1 : 0;
                // The chunks read so far are already in out; the part behind them is left as the
                // caller had it, which for a log is the zeroed or kept image.
                if (clear_in_row >= 3) {
                    if (end_found != nullptr) *end_found = true;
                    break;
                }
            }
        }
    }
    return 0;
}

// Writes in chunks of at most 128 bytes: the 130-byte configuration block goes as 128 and 2. An
// error or a callback that stops the work leaves the chunks before it stored in the device.
int zt522_write(zt522_ctx_t *c, uint8_t type, uint32_t address, const uint8_t *data, uint32_t length) {
    uint32_t done = 0;
    while (done < length) {
        const uint32_t n = length - done < zt522_chunk ? length - done : zt522_chunk;
        int r = zt522_write_mode(c);
        if (r != 0) return r;
        std::vector<uint8_t> request = {uint8_t(address + done), uint8_t((address + done) >> 8), uint8_t(n)};
        request.insert(request.end(), data + done, data + done + n);
        std::vector<uint8_t> answer;
        // Only the type and the length of the answer, three bytes, are checked here.
        r = zt522_query(c, type, request, 3, c->timeout_ms, &answer);
        if (r != 0) return r;
        done += n;
        r = zt522_progress(c, done, length);
        if (r != 0) return r;
    }
    return 0;
}

uint16_t zt522_le16(const uint8_t *p) { return uint16_t(p[0] | (p[1] << 8)); }

int zt522_version(zt522_ctx_t *c, const uint8_t *allow_newer, uint8_t *out) {
    if (out == nullptr) return 0;
    std::vector<uint8_t> a;
    int r = zt522_query(c, 2, {}, 6, c->timeout_ms, &a);
    if (r != 0) return r;
    // The answer has to start with 5, 3, 0; the version follows with its lowest part first.
    if (a[0] != 5 || a[1] != 3 || a[2] != 0) return zt522_bad;
    // 1.00.08 arrives as 8, 0, 1 and gives 10008, the highest version accepted without the
    // caller's flag.
    const uint32_t v = uint32_t(a[5]) * 10000 + uint32_t(a[4]) * 100 + a[3];
    if (v > 10008 && (allow_newer == nullptr || *allow_newer == 0)) return ZT522_E_NEWER_FIRMWARE;
    // Reached only for an accepted version: a refused one changes neither the caller's bytes nor
    // the version remembered for decoding the log.
    memcpy(out, a.data() + 3, 3);
    memcpy(c->version, a.data() + 3, 3);
    c->version_known = true;
    return 0;
}

// True from 1.00.08 on. While no version has been read it is false, and log values are decoded
// with the old offset.
bool zt522_new_firmware(const zt522_ctx_t *c) {
    return c->version_known && uint32_t(c->version[2]) * 10000 + uint32_t(c->version[1]) * 100 + c->version[0] > 10007;
}

// Does all five reads before decoding anything, so after an error the record is all zero rather
// than half filled.
int zt522_status(zt522_ctx_t *c, zt522_status_t *s) {
    memset(s, 0, sizeof *s);
    uint8_t i847 = 0;
    // The sizes follow the addresses read: low holds 880 to 954, clock 1024 to 1040 and config
    // 1152 to 1177. The external block ends with the last inactive text, at 114 + 4 x 4 = 130.
    uint8_t low[75], clock[17], config[26], block[130];
    int r = zt522_read(c, 4, 847, 1, &i847, false, nullptr);
    if (r == 0) r = zt522_read(c, 4, 880, 75, low, false, nullptr);
    if (r == 0) r = zt522_read(c, 4, 1024, 17, clock, false, nullptr);
    if (r == 0) r = zt522_read(c, 4, 1152, 26, config, false, nullptr);
    if (r == 0) r = zt522_read(c, 6, 0, 130, block, false, nullptr);
    if (r != 0) return r;
    for (int i = 0; i < 4; ++i) s->flags[i] = (i847 >> i) & 1;
    // Takes device addresses, so the lines below can be compared with the memory layout; valid
    // from 880 to 954 only.
    auto in = [&](unsigned address) { return low[address - 880]; };
    auto in16 = [&](unsigned address) { return uint16_t(in(address) | (in(address + 1) << 8)); };
    auto put16 = [&](size_t at, uint16_t v) {
        s->block[at] = uint8_t(v);
        s->block[at + 1] = uint8_t(v >> 8);
    };
    // Spreads count bits of a byte, from bit first on, over as many record bytes of 0 or 1.
    auto bits = [&](size_t at, uint8_t byte, int first, int count) {
        for (int k = 0; k < count; ++k) s->block[at + size_t(k)] = (byte >> (first + k)) & 1;
    };
    for (int k = 0; k < 4; ++k) put16(size_t(2 * k), in16(904 + 2 * unsigned(k)));
    bits(8, in(930), 4, 4);
    for (int k = 0; k < 9; ++k) put16(size_t(12 + 2 * k), in16(912 + 2 * unsigned(k)));
    bits(30, in(936), 0, 2);
    bits(32, in(936), 4, 2);
    bits(34, in(948), 0, 6);
    bits(40, in(950), 1, 4);
    bits(44, in(951), 1, 4);
    s->block[48] = (in(951) >> 7) & 1;
    s->block[49] = in(952) & 1;
    bits(50, in(954), 0, 8);
    // The device clock (1030-1035: second, minute, hour, day, month, year - 2000), local time.
    struct tm t = {};
    // The read started at 1024, so address 1030 is index 6.
    t.tm_sec = clock[6];
    t.tm_min = clock[7];
    t.tm_hour = clock[8];
    t.tm_mday = clock[9];
    // mktime counts months from 0 and years from 1900: December arrives as 12 and becomes 11, and
    // 26 becomes 126 for 2026.
    t.tm_mon = clock[10] - 1;
    t.tm_year = clock[11] + 100;
    t.tm_isdst = -1;
    const uint32_t when = uint32_t(mktime(&t));
    memcpy(s->block + 60, &when, 4);
    const uint16_t write_address = uint16_t(clock[14] | (clock[15] << 8));
    // A write address before the log would wrap around in the subtraction, so it counts as no
    // blocks.
    const uint16_t blocks = write_address < ZT522_LOG_START ? 0 : uint16_t((write_address - ZT522_LOG_START) / ZT522_BLOCK);
    put16(64, blocks);
    s->block[66] = clock[16];
    s->block[70] = config[0];
    s->block[71] = config[1];
    bits(72, config[2], 0, 6);
    bits(78, config[3], 0, 8);
    bits(86, config[4], 0, 4);
    bits(90, config[5], 0, 8);
    for (int k = 0; k < 4; ++k) {
        // The limits alternate in the device, low then high for each channel, and are sorted here
        // into four low and four high ones.
        put16(size_t(98 + 2 * k), zt522_le16(config + 10 + 4 * k));
        put16(size_t(106 + 2 * k), zt522_le16(config + 12 + 4 * k));
    }
    bits(114, config[6], 0, 4);
    unsigned sample_bits = 0;
    // A temperature counts 12 bits and an input 8: two channels and one input make 32 bits, 4
    // bytes a sample.
    for (int k = 0; k < 4; ++k) sample_bits += ((config[3] >> k) & 1) * 12 + ((config[3] >> (4 + k)) & 1) * 8;
    // Memory in use per mille, 0 while bit 0 of 948 is set. With 4 bytes a sample, 7 samples and
    // 10 blocks it is (28 + 1280) x 1000 / 65023 = 20.
    const uint32_t per_mille = (in(948) & 1) ? 0 : ((sample_bits / 8) * clock[16] + blocks * 128u) * 1000u / 65023u;
    put16(68, uint16_t(per_mille));
    for (int k = 0; k < 4; ++k) {
        auto text = [&](unsigned at, size_t n, char *out, size_t size) {
            const std::string t = zt522_text_from_device(block + at, n);
            // Cuts the text to the record's field and always ends it with a zero.
            snprintf(out, size, "%s", t.c_str());
        };
        text(34 + 8 * unsigned(k), 8, s->names.temperature[k], sizeof s->names.temperature[k]);
        text(66 + 8 * unsigned(k), 8, s->names.input[k], sizeof s->names.input[k]);
        text(98 + 4 * unsigned(k), 4, s->names.active[k], sizeof s->names.active[k]);
        text(114 + 4 * unsigned(k), 4, s->names.inactive[k], sizeof s->names.inactive[k]);
    }
    return 0;
}

// The enabled flags of four channels as the contiguous mask the device stores; a gap refuses.
bool zt522_contiguous(const uint8_t *flags, uint8_t *mask, int *gap) {
    *mask = 0;
    // Counts up to the first disabled flag; any enabled flag after it is the gap. 1, 1, 0, 0 gives
    // mask 0x03, while 1, 0, 1, 0 is refused with gap 2, counted from 0.
    int count = 0;
    while (count < 4 && flags[count]) ++count;
    for (int k = count; k < 4; ++k)
        if (flags[k]) {
            *gap = k;
            return false;
        }
    *mask = uint8_t((1u << count) - 1);
    return true;
}

// Changes one part of the 130-byte configuration block: reads it, replaces the bytes of the
// request's kind and writes it back whole, so the other parts keep their values. param has to
// point to the record that belongs to the code.
int zt522_settings(zt522_ctx_t *c, uint32_t code, const void *param) {
    uint8_t block[130];
    if (code == ZT522_REQ_SETTINGS) {
        const auto *s = static_cast<const zt522_settings_t *>(param);
        uint8_t temps = 0, inputs = 0;
        int gap = 0;
        // Checked before the block is read, so refused settings cause no traffic with the logger.
        if (!zt522_contiguous(s->f + 11, &temps, &gap)) {
            sys_log_print(NULL, SYS_LOG_ERROR, "zt522",
                          "settings refused: temperature channel %d is enabled after a disabled one", gap + 1);
            return SYS_ERROR_INVALID_PARAMETER;
        }
        if (!zt522_contiguous(s->f + 15, &inputs, &gap)) {
            sys_log_print(NULL, SYS_LOG_ERROR, "zt522", "settings refused: input %d is enabled after a disabled one",
                          gap + 1);
            return SYS_ERROR_INVALID_PARAMETER;
        }
    }
    int r = zt522_read(c, 6, 0, 130, block, false, nullptr);
    if (r != 0) return r;
    if (code == ZT522_REQ_SETTINGS) {
        const auto *s = static_cast<const zt522_settings_t *>(param);
        uint8_t temps = 0, inputs = 0;
        int gap = 0;
        // Cannot fail any more after the check above; only the masks are needed here.
        zt522_contiguous(s->f + 11, &temps, &gap);
        zt522_contiguous(s->f + 15, &inputs, &gap);
        // Byte 0, the interval, is left alone here; zt522_start sets it.
        block[1] = s->f[0];
        block[2] = 0;
        for (int k = 0; k < 6; ++k) block[2] |= uint8_t((s->f[5 + k] & 1) << k);
        block[3] = uint8_t(temps | (inputs << 4));
        // Channels in the low half, inputs in the high half: three channels and one input give
        // 0x17.
        block[4] = 0;
        for (int k = 0; k < 4; ++k) block[4] |= uint8_t((s->f[19 + k] & 1) << k);
        block[6] = 0;
        for (int k = 0; k < 4; ++k) block[6] |= uint8_t((s->f[1 + k] & 1) << k);
    } else if (code == ZT522_REQ_ALARMS) {
        const auto *a = static_cast<const zt522_alarms_t *>(param);
        block[5] = 0;
        for (int k = 0; k < 8; ++k) block[5] |= uint8_t((a->enable[k] & 1) << k);
        for (int i = 0; i < 4; ++i) {
            // Low byte first, at the offsets from which zt522_status reads the limits back.
            block[10 + 4 * i] = uint8_t(a->low[i]);
            block[11 + 4 * i] = uint8_t(a->low[i] >> 8);
            block[12 + 4 * i] = uint8_t(a->high[i]);
            block[13 + 4 * i] = uint8_t(a->high[i] >> 8);
        }
    } else {
        const auto *n = static_cast<const zt522_names_t *>(param);
        auto put = [&](unsigned at, const char *text, size_t size, size_t width) {
            // strnlen keeps to the field when a name fills it without a terminating zero. A text
            // longer than the device's field is cut by the resize.
            std::vector<uint8_t> d = zt522_text_to_device(std::string(text, strnlen(text, size)));
            d.resize(width, 0xFF); // NUL and what is missing become 0xFF
            memcpy(block + at, d.data(), width);
        };
        for (int i = 0; i < 4; ++i) {
            put(34 + 8 * unsigned(i), n->temperature[i], sizeof n->temperature[i], 8);
            put(66 + 8 * unsigned(i), n->input[i], sizeof n->input[i], 8);
            put(98 + 4 * unsigned(i), n->active[i], sizeof n->active[i], 4);
            put(114 + 4 * unsigned(i), n->inactive[i], sizeof n->inactive[i], 4);
        }
    }
    return zt522_write(c, 7, 0, block, 130);
}

// Reads a range of the log into the context's image and decodes the image into records. With keep
// set, a caller can fetch the log in several ranges; the range that reaches the end of the log
// then returns the records of all of them.
int zt522_log(zt522_ctx_t *c, const zt522_log_range_t *range, zt522_log_t *out) {
    zt522_status_t status;
    // The channels, the interval and the alarm limits come from the status: a sample can't be
    // split into values without knowing which channels are on.
    int r = zt522_status(c, &status);
    if (r != 0) return r;
    if (!c->image) {
        // The image outlives the request, so that later ranges can add to it; it is released on
        // close.
        c->image.reset(new (std::nothrow) uint8_t[ZT522_IMAGE_SIZE]);
        if (!c->image) return SYS_ERROR_NOT_ENOUGH_MEMORY;
        memset(c->image.get(), 0, ZT522_IMAGE_SIZE);
    }
    uint32_t from = ZT522_LOG_START, to = zt522_log_end;
    if (range->block_count != 0) {
        from = ZT522_LOG_START + ZT522_BLOCK * uint32_t(range->first_block);
        // first_block 4 with block_count 2 covers the blocks 4 and 5. The end is limited to the
        // log, and a range that starts behind it reads nothing.
        to = from + ZT522_BLOCK * uint32_t(range->block_count);
        if (to > zt522_log_end) to = zt522_log_end;
    }
    // Starting afresh, the image must be cleared: the read may stop early, and blocks left from an
    // earlier log would be decoded as well.
    if (range->block_count == 0 || !range->keep) memset(c->image.get(), 0, ZT522_IMAGE_SIZE);
    bool end = false;
    // Each byte goes to its own device address in the image, the layout zt522_decode_log expects.
    if (from < to) r = zt522_read(c, 6, from, to - from, c->image.get() + from, true, &end);
    if (r != 0) return r;
    // More ranges are to come: success without records, and the caller's log is left untouched.
    if (range->keep && range->block_count != 0 && to < zt522_log_end && !end) return 0;
    // Allocated before out is changed, so running out of memory leaves the caller's earlier log as
    // it was.
    auto *records = static_cast<zt522_log_record_t *>(calloc(65536, sizeof(zt522_log_record_t)));
    if (records == nullptr) return SYS_ERROR_NOT_ENOUGH_MEMORY;
    unsigned temps = 0, inputs = 0;
    for (int k = 0; k < 4; ++k) {
        temps += status.block[78 + size_t(k)];
        inputs += status.block[82 + size_t(k)];
    }
    out->interval = status.block[70];
    for (int k = 0; k < 4; ++k) {
        out->low[k] = zt522_le16(status.block + 98 + 2 * k);
        out->high[k] = zt522_le16(status.block + 106 + 2 * k);
        out->temperature_alarm[k] = status.block[90 + size_t(k)];
        out->input_alarm[k] = status.block[94 + size_t(k)];
    }
    out->end_found = end;
    out->count = 0;
    const size_t n = zt522_decode_log(c->image.get(), temps, inputs, out->interval, zt522_new_firmware(c), records, 65536);
    // Replaces the records of an earlier read, so the caller has to pass null or a pointer that
    // this driver returned. zt522_log_free releases the new ones.
    free(out->records);
    out->records = records;
    // The count has 16 bits and would wrap to 0 at 65536.
    out->count = uint16_t(n > 65535 ? 65535 : n);
    return 0;
}

// The configuration block and two write/command steps, with progress in percent.
int zt522_percent(zt522_ctx_t *c, int percent) {
    if (c->callback == nullptr) return 0;
    return c->callback(c->user, DEV_PROGRESS_KIND, percent, 0, 0);
}

// A command without data that waits with the long timeout, 12 seconds for each byte of the answer.
int zt522_command(zt522_ctx_t *c, uint8_t type, size_t answer_length) {
    std::vector<uint8_t> a;
    return zt522_query(c, type, {}, answer_length, c->long_timeout_ms, &a);
}

// Each step runs only while r is 0, so an error or a callback that stops the work skips everything
// after it. The status comes first because a logger that is logging has to be stopped before it is
// cleared.
int zt522_clear(zt522_ctx_t *c) {
    int r = zt522_percent(c, 0);
    zt522_status_t s;
    if (r == 0) r = zt522_status(c, &s);
    if (r == 0) r = zt522_percent(c, 20);
    if (r == 0 && s.block[35]) { // logging in progress (948 bit 1)
        r = zt522_write_mode(c);
        if (r == 0) r = zt522_percent(c, 40);
        std::vector<uint8_t> a;
        // In this sequence the stop answers with one byte, while zt522_stop expects none.
        // zt522_query compares lengths exactly, so the two can't share a call.
        if (r == 0) r = zt522_query(c, 13, {}, 1, c->timeout_ms, &a);
        if (r == 0) r = zt522_percent(c, 50);
    }
    if (r == 0) r = zt522_write_mode(c);
    if (r == 0) r = zt522_percent(c, 60);
    if (r == 0) r = zt522_command(c, 9, 0);
    if (r == 0) r = zt522_percent(c, 100);
    return r;
}

// Stores the interval and the start flags in the configuration block and then sends the start
// command. The block is read first, so that the channels, alarms and names are written back
// unchanged.
int zt522_start(zt522_ctx_t *c, const zt522_start_t *s) {
    uint8_t block[130];
    int r = zt522_percent(c, 0);
    if (r == 0) r = zt522_read(c, 6, 0, 130, block, false, nullptr);
    if (r == 0) r = zt522_percent(c, 25);
    if (r != 0) return r;
    block[0] = s->interval;
    // Replaces the whole byte, including bit 3, which zt522_settings can set.
    block[6] = uint8_t((s->flags[0] & 1) | ((s->flags[1] & 1) << 1) | ((s->flags[2] & 1) << 2));
    dev_progress_callback_t saved = c->callback;
    c->callback = nullptr; // the write's own progress is not reported here
    r = zt522_write(c, 7, 0, block, 130);
    // Put back before the result is looked at, so the later steps report again whether or not the
    // write succeeded.
    c->callback = saved;
    if (r == 0) r = zt522_percent(c, 50);
    if (r == 0) r = zt522_write_mode(c);
    if (r == 0) r = zt522_percent(c, 75);
    if (r == 0) r = zt522_command(c, 11, 0);
    if (r == 0) r = zt522_percent(c, 100);
    return r;
}

int zt522_stop(zt522_ctx_t *c) {
    int r = zt522_percent(c, 50);
    if (r == 0) r = zt522_write_mode(c);
    if (r == 0) r = zt522_command(c, 13, 0);
    if (r == 0) r = zt522_percent(c, 100);
    return r;
}

// Fills the context's copy of the user text, from the device only when no valid copy is held. The
// copy becomes valid only after a complete read.
int zt522_read_user(zt522_ctx_t *c) {
    if (c->user_text_valid) return 0;
    uint8_t raw[256];
    const int r = zt522_read(c, 6, 256, 256, raw, false, nullptr);
    if (r != 0) return r;
    const std::string text = zt522_user_text_from_device(raw, sizeof raw);
    c->user_text.length = 256;
    memset(c->user_text.bytes, 0, sizeof c->user_text.bytes);
    // At most 255 characters are copied into the zeroed buffer.
    memcpy(c->user_text.bytes, text.data(), text.size() < 256 ? text.size() : 255);
    c->user_text_valid = true;
    return 0;
}

int zt522_write_user(zt522_ctx_t *c, const std::string &text) {
    std::vector<uint8_t> bytes = zt522_user_text_to_device(text);
    const int r = zt522_write(c, 7, 256, bytes.data(), 256);
    // Dropped even when the write failed, since a part of the text may already be stored; the next
    // read asks the device.
    c->user_text_valid = false;
    return r;
}

// The device keeps local time in the order second, minute, hour, day, month, year - 2000, at the
// addresses zt522_status reads. For 2026 tm_year is 126, which is stored as 26.
int zt522_set_time(zt522_ctx_t *c, uint32_t when) {
    const time_t t = time_t(when);
    struct tm local;
    if (localtime_r(&t, &local) == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    const uint8_t clock[6] = {uint8_t(local.tm_sec), uint8_t(local.tm_min), uint8_t(local.tm_hour),
                              uint8_t(local.tm_mday), uint8_t(local.tm_mon + 1), uint8_t(local.tm_year - 100)};
    return zt522_write(c, 3, 1030, clock, 6);
}

// Sets the timing and the serial parameters without sending anything, so a missing logger shows
// only at the first request.
int zt522_open(void *ctx, const dev_driver_open_t *open) {
    zt522_ctx_t *c = zt522_context(ctx);
    if (c == nullptr || open == nullptr) return SYS_E_INTERNAL;
    c->comm = open->comm;
    c->attempts = 4;
    c->timeout_ms = 2000;
    c->short_timeout_ms = 1000;
    c->long_timeout_ms = 12000;
    c->pause_ms = 1500;
    // Makes the first query wait for the short timeout, as if one had timed out before.
    c->timed_out = true;
    if (c->comm != nullptr) {
        // The result is ignored, so a channel that does not take serial settings can still be
        // opened.
        serial_settings_t s{zt522_baud, SERIAL_DATA_BITS_8, SERIAL_PARITY_NONE, SERIAL_STOP_ONE, SERIAL_FLOW_NONE};
        (void)comm_device_control(c->comm, COMM_CTL_SERIAL_DEFAULTS, sizeof s, &s);
    }
    return 0;
}

int zt522_close(void *ctx) {
    zt522_ctx_t *c = zt522_context(ctx);
    // Frees only the log image; the channel was handed in by the opener and is left open.
    if (c != nullptr) c->image.reset();
    return 0;
}

// ---- the requests ----

int zt522_version_read(zt522_ctx_t *c, const uint8_t &allow_newer, zt522_version_t &out) {
    ZT522_DEBUG("call: get version");
    return zt522_version(c, &allow_newer, out);
}

int zt522_user_text_get(zt522_ctx_t *c, zt522_user_text_t &out) {
    ZT522_DEBUG("call: get user data");
    const int r = zt522_read_user(c);
    // The caller's record changes only after a successful read.
    if (r == 0) out = c->user_text;
    return r;
}

int zt522_user_text_set(zt522_ctx_t *c, const zt522_user_text_t &in) {
    ZT522_DEBUG("call: set user data");
    const char *text = reinterpret_cast<const char *>(in.bytes);
    return zt522_write_user(c, std::string(text, strnlen(text, sizeof in.bytes)));
}

int zt522_clock_write(zt522_ctx_t *c, const uint32_t &when) {
    ZT522_DEBUG("call: set time");
    return zt522_set_time(c, when);
}

// One handler for settings, alarms and names. zt522_settings gets the record as an untyped pointer
// and casts it by Code, so Code and T have to belong together, as they do in the rows below.
template <uint32_t Code, class T> int zt522_config_write(zt522_ctx_t *c, const T &record) {
    ZT522_DEBUG("call: set config");
    return zt522_settings(c, Code, &record);
}

int zt522_status_read(zt522_ctx_t *c, zt522_status_t &out) {
    ZT522_DEBUG("call: get status");
    return zt522_status(c, &out);
}

int zt522_serial_read(zt522_ctx_t *c, uint16_t &out) {
    ZT522_DEBUG("call: get sn");
    uint8_t sn[2];
    // Stored low byte first: 0x39, 0x30 is 0x3039, serial number 12345.
    const int r = zt522_read(c, 4, 4096, 2, sn, false, nullptr);
    if (r == 0) out = zt522_le16(sn);
    return r;
}

int zt522_log_read(zt522_ctx_t *c, const zt522_log_range_t &range, zt522_log_t &out) {
    ZT522_DEBUG("call: get log data");
    return zt522_log(c, &range, &out);
}

int zt522_clear_memory(zt522_ctx_t *c) {
    ZT522_DEBUG("call: clear memory");
    return zt522_clear(c);
}

int zt522_start_logging(zt522_ctx_t *c, const zt522_start_t &start) {
    ZT522_DEBUG("call: set start");
    return zt522_start(c, &start);
}

int zt522_stop_logging(zt522_ctx_t *c) {
    ZT522_DEBUG("call: stop mission");
    return zt522_stop(c);
}

// The user text after the block's two leading bytes, at most 256 characters.
int zt522_name_get(zt522_ctx_t *c, zt522_text_block_t &out) {
    ZT522_DEBUG("call: get user data");
    const int r = zt522_read_user(c);
    if (r == 0)
        snprintf(reinterpret_cast<char *>(out.bytes) + 2, 257, "%s",
                 reinterpret_cast<const char *>(c->user_text.bytes));
    return r;
}

int zt522_name_set(zt522_ctx_t *c, const zt522_text_block_t &in) {
    ZT522_DEBUG("call: set user data");
    // The two leading bytes are not part of the text and are not sent.
    const char *text = reinterpret_cast<const char *>(in.bytes) + 2;
    return zt522_write_user(c, std::string(text, strnlen(text, 256)));
}

int zt522_log_free(zt522_ctx_t *, zt522_log_t &log) {
    free(log.records);
    // Cleared so that a second call frees null, which does nothing.
    log.records = nullptr;
    log.count = 0;
    return 0;
}

using zt522_rows = dev_requests<zt522_ctx_t>;
// Ties each request type to its handler. A code without a row, or records of other sizes than the
// row's, is refused before the handler runs and so before anything is sent.
constexpr dev_request_row_t zt522_request_rows[] = {
    zt522_rows::row<zt522_version_request, zt522_version_read>(),
    zt522_rows::row<zt522_user_text_get_request, zt522_user_text_get>(),
    zt522_rows::row<zt522_user_text_set_request, zt522_user_text_set>(),
    zt522_rows::row<zt522_clock_request, zt522_clock_write>(),
    zt522_rows::row<zt522_settings_request,
                    zt522_config_write<ZT522_REQ_SETTINGS, zt522_settings_t>>(),
    zt522_rows::row<zt522_alarms_request, zt522_config_write<ZT522_REQ_ALARMS, zt522_alarms_t>>(),
    zt522_rows::row<zt522_names_request, zt522_config_write<ZT522_REQ_NAMES, zt522_names_t>>(),
    zt522_rows::row<zt522_status_request, zt522_status_read>(),
    zt522_rows::row<zt522_serial_request, zt522_serial_read>(),
    zt522_rows::row<zt522_log_request, zt522_log_read>(),
    zt522_rows::row<zt522_clear_request, zt522_clear_memory>(),
    zt522_rows::row<zt522_start_request, zt522_start_logging>(),
    zt522_rows::row<zt522_stop_request, zt522_stop_logging>(),
    zt522_rows::row<zt522_name_get_request, zt522_name_get>(),
    zt522_rows::row<zt522_name_set_request, zt522_name_set>(),
    zt522_rows::row<zt522_log_free_request, zt522_log_free>(),
};
constexpr dev_request_table_t zt522_requests = dev_request_table("zt522", zt522_request_rows);

int zt522_call(void *ctx, dev_driver_request_t *request) {
    zt522_ctx_t *c = zt522_context(ctx);
    if (c == nullptr || request == nullptr) return SYS_E_INTERNAL;
    // Taken anew from each request, so progress never goes to the callback of an earlier one.
    c->callback = request->callback;
    c->user = request->user;
    // Only a log's records can be freed without a channel.
    if (request->code != ZT522_REQ_LOG_FREE && c->comm == nullptr) return SYS_E_INTERNAL;
    return dev_request_call(&zt522_requests, c, request);
}

} // namespace

// Builds zero, size, type, data, checksum and CR. The size counts all that follows it and has one
// byte, so the data may have at most 252 bytes; the largest request here has 131.
std::vector<uint8_t> zt522_frame(uint8_t type, const uint8_t *data, size_t length) {
    std::vector<uint8_t> f = {0x00, uint8_t(length + 3), type};
    f.insert(f.end(), data, data + length);
    // Starts with the CR, which is appended only after the checksum but counts in it.
    uint8_t sum = uint8_t(0x0D);
    for (uint8_t b : f) sum = uint8_t(sum + b);
    f.push_back(uint8_t(0 - sum));
    f.push_back(0x0D);
    return f;
}

// The text ends at the first 0xFF or zero byte, or at the full length for a field without either.
std::string zt522_text_from_device(const uint8_t *bytes, size_t length) {
    std::string out;
    for (size_t i = 0; i < length; ++i) {
        uint8_t b = bytes[i];
        if (b == 0xFF || b == 0x00) break; // empty
        // Compares the byte as read, not b: 0x8F becomes 0xA5, and 0xA5 is a device code with a
        // row of its own further down, so comparing b would turn it into 0xD1.
        for (const auto &l : zt522_letters)
            if (l.device == bytes[i]) b = l.cp1250;
        out += char(b);
    }
    return out;
}

// Gives exactly one byte for each character, so callers can cut or fill the result to a field's
// width.
std::vector<uint8_t> zt522_text_to_device(const std::string &text) {
    std::vector<uint8_t> out;
    for (char ch : text) {
        uint8_t b = uint8_t(ch);
        if (b == 0) {
            out.push_back(0xFF);
            continue;
        }
        // Compares the original character for the same reason: 0xA5 becomes 0x8F, which a later
        // row would turn into 0xA0.
        for (const auto &l : zt522_letters)
            if (l.cp1250 == uint8_t(ch)) b = l.device;
        out.push_back(b);
    }
    return out;
}

std::vector<uint8_t> zt522_user_text_to_device(const std::string &text_in) {
    // Print lines in reading order: each text line cut into pieces of 24.
    std::vector<std::string> lines;
    size_t start = 0;
    // The text ends at its first zero character, if it has one.
    const std::string text = text_in.substr(0, text_in.find('\0'));
    // Bounded by the text: each round moves past one line break.
    for (;;) {
        size_t end = text.find("\r\n", start);
        const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const std::vector<uint8_t> d = zt522_text_to_device(line);
        // An empty line gets an entry of its own; the loop below would add nothing for it and the
        // line would vanish.
        if (d.empty()) lines.emplace_back();
        // A line of 38 characters gives pieces of 24 and 14.
        for (size_t i = 0; i < d.size(); i += 24) lines.emplace_back(d.begin() + long(i), d.begin() + long(std::min(d.size(), i + 24)));
        if (end == std::string::npos) break;
        start = end + 2;
    }
    std::vector<uint8_t> out;
    // From the last line to the first, with a line break between lines but none after the last one
    // stored.
    for (size_t k = lines.size(); k-- > 0;) {
        out.insert(out.end(), lines[k].begin(), lines[k].end());
        if (k > 0) {
            out.push_back('\r');
            out.push_back('\n');
        }
    }
    // The cut falls on the end of the stored order, which is the beginning of the text. The result
    // has 256 bytes, and at least the last two are 0xFF.
    if (out.size() > 254) out.resize(254);
    out.resize(256, 0xFF);
    return out;
}

// Undoes the reversed order. Lines that were cut at 24 characters come back as separate lines,
// since nothing stored tells their breaks from the real ones.
std::string zt522_user_text_from_device(const uint8_t *bytes, size_t length) {
    size_t n = 0;
    while (n < length && bytes[n] != 0xFF && bytes[n] != 0x00) ++n;
    std::vector<std::string> lines;
    size_t start = 0;
    const std::string raw(reinterpret_cast<const char *>(bytes), n);
    // Bounded by the text: each round moves past one line break.
    for (;;) {
        const size_t end = raw.find("\r\n", start);
        // Split before the conversion, then each piece is converted by itself.
        const std::string piece = raw.substr(start, end == std::string::npos ? std::string::npos : end - start);
        lines.push_back(zt522_text_from_device(reinterpret_cast<const uint8_t *>(piece.data()), piece.size()));
        if (end == std::string::npos) break;
        start = end + 2;
    }
    std::string out;
    for (size_t k = lines.size(); k-- > 0;) {
        out += lines[k];
        if (k > 0) out += "\r\n";
    }
    return out;
}

// Turns a log image into records, oldest block first, and returns their number. The log is a ring,
// so it looks for the block with the earliest header time, decodes from there to the end and then
// from the start up to it. Records stop at the capacity, even within a sample.
size_t zt522_decode_log(const uint8_t *image, unsigned temps, unsigned inputs, uint32_t interval_min,
                        bool new_firmware, zt522_log_record_t *records, size_t capacity) {
    const unsigned blocks = (zt522_log_end - ZT522_LOG_START) / ZT522_BLOCK;
    auto block = [&](unsigned b) { return image + ZT522_LOG_START + b * ZT522_BLOCK; };
    auto in_use = [&](unsigned b) { return (block(b)[0] & 0x80) != 0; };
    auto header_time = [&](unsigned b, bool *start) {
        const uint8_t *p = block(b);
        struct tm t = {};
        // The top bit of the year is the in-use mark and the top bit of the month the block-start
        // flag, so both are masked off: 0x9A is 26, the year 2026.
        t.tm_year = (p[0] & 0x7F) + 100;
        t.tm_mon = (p[1] & 0x0F) - 1;
        t.tm_mday = p[2];
        t.tm_hour = p[3];
        t.tm_min = p[4];
        t.tm_isdst = -1;
        if (start != nullptr) *start = (p[1] & 0x80) != 0;
        return int64_t(mktime(&t));
    };
    int64_t oldest_time = 0;
    // The number of blocks stands for none found yet.
    unsigned oldest = blocks;
    for (unsigned b = 0; b < blocks; ++b) {
        if (!in_use(b)) continue;
        const int64_t t = header_time(b, nullptr);
        // With equal times the block with the lower index stays the oldest.
        if (oldest == blocks || t < oldest_time) {
            oldest = b;
            oldest_time = t;
        }
    }
    if (oldest == blocks) return 0;
    // Bytes of one sample: 3 for each pair of temperature channels (2 for a single one), 1 per input.
    const unsigned sample_bytes = temps / 2 * 3 + (temps % 2) * 2 + inputs;
    size_t count = 0;
    auto decode = [&](unsigned b) {
        const uint8_t *p = block(b);
        bool first_flag = false;
        const int64_t base = header_time(b, &first_flag);
        const uint8_t c1 = p[125], c2 = p[126], c3 = p[127];
        // The count is stored three times and two equal copies win: 4, 2, 2 gives 2. When all
        // three differ, byte 125 is taken.
        unsigned samples = (c1 == c2 || c1 == c3) ? c1 : (c2 == c3 ? c2 : c1);
        if (c1 == 0 && c2 == 0 && c3 == 0) return;
        // No more samples than bytes 5-124 hold: the decoder never reads past the block.
        if (sample_bytes == 0) return;
        // Three channels and one input take 3 + 2 + 1 = 6 bytes, so at most 20 samples fit.
        const unsigned fit = 120 / sample_bytes;
        if (samples > fit) samples = fit;
        for (unsigned k = 0; k < samples; ++k) {
            size_t at = 5 + size_t(k) * sample_bytes;
            // Only the block has a time; each sample adds the interval, given in minutes, to it.
            const uint32_t when = uint32_t(base + int64_t(k) * interval_min * 60);
            for (unsigned i = 0; i < temps && count < capacity; ++i) {
                unsigned raw = 0;
                if (i % 2 == 0) {
                    // Two channels share three bytes: the middle one holds the upper four bits of
                    // the first in its low half and those of the second in its high half. 34 12 56
                    // gives 0x234 and 0x156. After the step by 2, p[at - 1] is that shared byte.
                    raw = p[at] | ((p[at + 1] & 0x0F) << 8);
                    at += 2;
                } else {
                    raw = p[at] | ((p[at - 1] & 0xF0) << 4);
                    at += 1;
                }
                // Raw 0x234 is 564, which gives -446 with the new offset and -1446 with the old
                // one.
                int value = int(raw) - (new_firmware ? 1010 : 2010);
                // 0x7FFF stands for no value: raw 0 and 1 and results outside -999 to 2500.
                if (raw <= 1 || value < -999 || value > 2500) value = 0x7FFF;
                // Temperature channels are numbered from 0 and inputs from 4. The block-start flag
                // goes to all records of the block's first sample and to no others.
                records[count++] = {uint8_t(i), {}, when, int16_t(value), uint8_t(first_flag && k == 0 ? 0x80 : 0), 0};
            }
            for (unsigned i = 0; i < inputs && count < capacity; ++i)
                records[count++] = {uint8_t(4 + i), {}, when, int16_t(p[at++]), uint8_t(first_flag && k == 0 ? 0x80 : 0), 0};
        }
    };
    bool last_in_use = false;
    for (unsigned b = oldest; b < blocks; ++b) {
        // After the loop this tells about the last block of the memory.
        last_in_use = in_use(b);
        if (last_in_use) decode(b);
    }
    // Blocks before the oldest one continue the log only when it ran through to the last block;
    // otherwise they are left out.
    if (last_in_use)
        for (unsigned b = 0; b < oldest; ++b)
            if (in_use(b)) decode(b);
    return count;
}

const dev_driver_t dev_zt522_driver = {
    VQX_CONTEXT(zt522_ctx_t),
    .open = zt522_open,
    .close = zt522_close,
    .call = zt522_call,
};
