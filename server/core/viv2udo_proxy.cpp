/*
 * Connects as a client to a VIV2UDO proxy and carries the data of many modems over that one TCP
 * connection. proxy_start connects, logs in and starts a receive thread; proxy_step takes frames
 * off the connection and proxy_serve files their contents under the modem they name. Reads on the
 * channel take bytes from that modem's buffer and wait on a condition variable, while writes are
 * wrapped into proxy frames. The table mutex guards the modems and their buffers, the TCP
 * channel's own lock keeps exchanges apart, and the first is released before the second is taken.
 * The login data has to be set by control before the channel is opened.
 */
#include "core/viv2udo_proxy.h"

#include <atomic>
#include <cstdarg>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <list>
#include <memory>
#include <mutex>

#include "base/status.h"
#include "base/vqxs.h"
#include "common/byteorder.h"
#include "common/convert.h"
#include "common/log.h"
#include "common/peer_log.h"
#include "common/sys/error.h"
#include "common/sys/sync.h"
#include "common/sys/time.h"
#include "core/services.h"
#include "modbus/modbus.h"
#include "viv2udo/viv2udo_modem.h"

namespace {

// Limits both the unread bytes kept per modem and the size of one read.
constexpr uint32_t proxy_buffer_size = 1024;
// Has to stay below 256, since a data frame holds its length in one byte. With the 4 bytes in
// front, the largest block is 256 bytes.
constexpr uint32_t proxy_chunk_max = 252;
// Delay of the first announcement after a fresh open; a restart announces its modems at once.
constexpr uint64_t proxy_first_announce_ms = 20000;
// Used twice in proxy_step: as the silence that calls for a keep-alive and as the least distance
// between two of them.
constexpr uint64_t proxy_keepalive_ms = 30000;
// Longer than the keep-alive limit, so a keep-alive goes out first and about 14 s remain for some
// frame to arrive before a restart is allowed.
constexpr uint64_t proxy_silence_restart_ms = 44000;
// Measured from the last open or restart, so that several drivers asking at about the same time
// cause one restart.
constexpr uint64_t proxy_restart_gap_ms = 9000;
constexpr uint32_t proxy_request_timeout_ms = 10000;
constexpr int proxy_general_event_net = 7;
constexpr int proxy_general_event_modem = 8;
// Result of a read or write for a modem the proxy does not carry (now).
constexpr int proxy_e_no_modem = 1237;

// The lines the proxy's frames cause, limited per proxy path.
sys::peer_log g_proxy_frame_log{SYS_PEER_LOG_LINES, SYS_PEER_LOG_PERIOD_MS, SYS_PEER_LOG_TABLE,
                                "viv2udo_proxy", "frame", vqxs_log};

// One modem carried by the proxy connection. Two numbers identify it: engine_index is chosen here
// and sent in the announcement, proxy_index is assigned by the proxy and used in the later frames.
struct proxy_modem_t {
    // The driver's record; it is not freed here.
    viv2udo_modem_t *modem = nullptr;
    uint16_t engine_index = 0;
    // Follows the proxy's sub 3 frames. Reads and writes are refused while it is false.
    bool open = false;
    uint8_t state = 0;
    // 0xFFFF stands for no number assigned.
    uint16_t proxy_index = 0xFFFF;
    uint8_t buffer[proxy_buffer_size] = {};
    // The bytes from 0 up to fill are unread, oldest first; fill does not go beyond
    // proxy_buffer_size.
    uint32_t fill = 0;
};

struct proxy_ctx_t {
    char path[260] = {};
    comm_device_t tcp;
    // True while tcp holds a created channel; proxy_start, flush and destroy decide by it whether
    // there is something to act on.
    bool tcp_made = false;
    void *modbus = nullptr;
    std::mutex mutex;
    std::condition_variable data_arrived;
    std::list<std::shared_ptr<proxy_modem_t>> modems;
    uint16_t next_index = 1;
    sys_thread_t thread;
    std::atomic<bool> stop_rx{false};
    uint8_t identity[VIV2UDO_IDENTITY_SIZE] = {}; // name (14), number (2)
    char password[VIV2UDO_PASSWORD_SIZE + 1] = {};
    uint8_t login_extra[16] = {};
    // True from a successful login until proxy_stop; readers return COMM_E_CLOSING when it is
    // false.
    std::atomic<bool> running{false};
    std::atomic<bool> closing{false};
    // Atomic because the receive thread writes it while a driver's restart request reads it.
    std::atomic<uint64_t> last_frame_ms{0};
    uint64_t last_restart_ms = 0;
    uint64_t last_keepalive_ms = 0;
    uint64_t rx_started_ms = 0;
    // Asks proxy_step for the delayed first announcement; cleared when that is sent.
    bool announce_due = false;

    proxy_ctx_t() {
        comm_device_init(&tcp);
        sys_thread_init(&thread);
    }
};

proxy_ctx_t *proxy_of(void *ctx) { return static_cast<proxy_ctx_t *>(ctx); }

// The attribute lets the compiler check the arguments against the format string.
void proxy_trace(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void proxy_trace(const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    sys_log_vprint(nullptr, SYS_LOG_DEBUG, "viv2udo_proxy", fmt, ap);
    va_end(ap);
}

// The caller must hold the table mutex, here and in the lookup by proxy index, and gets a null
// pointer when nothing matches.
std::shared_ptr<proxy_modem_t> proxy_by_identity(proxy_ctx_t *c, const void *identity) {
    for (const auto &m : c->modems)
        if (memcmp(m->modem->identity, identity, VIV2UDO_IDENTITY_SIZE) == 0) return m;
    return nullptr;
}

std::shared_ptr<proxy_modem_t> proxy_by_proxy_index(proxy_ctx_t *c, uint16_t index) {
    for (const auto &m : c->modems)
        if (m->proxy_index == index) return m;
    return nullptr;
}

// One request through the Modbus framing, under the exchange lock. expected: the answer
// shape (MODBUS_EXPECT_NONE: none awaited).
int proxy_request(proxy_ctx_t *c, uint8_t function, const uint8_t *data, uint32_t length,
                  uint8_t *answer, uint32_t *answer_length, uint32_t expected) {
    modbus_raw_t raw{};
    raw.function = function;
    raw.data = data;
    raw.length = length;
    raw.answer = answer;
    raw.answer_length = answer_length;
    raw.expected = expected;
    // A single attempt: a failed request is reported to the caller instead of being sent again.
    raw.attempts = 1;
    raw.timeout = proxy_request_timeout_ms;
    dev_driver_request_t request = dev_request_make<modbus_transact_request>(&raw);
    // Held from sending until the answer is in, so the receive thread cannot read the answer as a
    // frame of its own. That thread holds the same lock while it waits for a header, so a request
    // may first have to wait about a second.
    comm_device_lock(&c->tcp);
    int rc = modbus_call(c->modbus, &request);
    comm_device_unlock(&c->tcp);
    return rc;
}

// Sends without awaiting an answer, so 0 means only that the frame went out. Whatever the proxy
// replies arrives through the receive thread.
int proxy_send(proxy_ctx_t *c, const uint8_t *data, uint32_t length) {
    return proxy_request(c, VIV2UDO_FC_PROXY, data, length, nullptr, nullptr, MODBUS_EXPECT_NONE);
}

// Sub 1 for one modem that is not open.
int proxy_announce(proxy_ctx_t *c, const proxy_modem_t &m) {
    // Byte 0 is the sub code, 1 to 2 the engine index, 3 to 18 the identity, 19 to 21 fixed values
    // and 22 to 26 the serial settings, 27 bytes in all.
    uint8_t d[27];
    d[0] = 1;
    vqx::put_be16(d + 1, m.engine_index);
    // Used when the record has no serial settings of its own: 9600 baud, 7 data bits, no parity,
    // one stop bit, RTS/CTS.
    serial_settings_t s{9600, SERIAL_DATA_BITS_7, SERIAL_PARITY_NONE, SERIAL_STOP_ONE,
                        SERIAL_FLOW_RTSCTS};
    {
        std::lock_guard<std::mutex> g(m.modem->mutex);
        memcpy(d + 3, m.modem->identity, VIV2UDO_IDENTITY_SIZE);
        if (m.modem->serial_present) s = m.modem->serial;
    }
    d[19] = 1;
    d[20] = 0;
    d[21] = 0x78;
    viv2udo_serial_codes(&s, d + 22);
    return proxy_send(c, d, sizeof d);
}

void proxy_announce_all(proxy_ctx_t *c) {
    // Sending can take seconds, so the closed modems are collected under the mutex and announced
    // after its release. The shared pointers keep the entries alive if one is removed in between.
    // A failed announcement does not hold up the rest.
    std::list<std::shared_ptr<proxy_modem_t>> pending;
    {
        std::lock_guard<std::mutex> g(c->mutex);
        for (const auto &m : c->modems)
            if (!m->open) pending.push_back(m);
    }
    for (const auto &m : pending) proxy_announce(c, *m);
}

void proxy_mark_closed(proxy_ctx_t *c) {
    std::lock_guard<std::mutex> g(c->mutex);
    for (const auto &m : c->modems) {
        m->open = false;
        std::lock_guard<std::mutex> mg(m->modem->mutex);
        m->modem->proxy_open = 0;
    }
    // Wakes the waiting readers, which then find the connection stopped or their modem closed
    // instead of sleeping on.
    c->data_arrived.notify_all();
}

// ---- the proxy's frames ----------------------------------------------------------------------

// Collision report (sub 7); d points at the kind, n bytes.
int proxy_collisions(proxy_ctx_t *c, const uint8_t *d, size_t n) {
    if (n < 2) return SYS_ERROR_INVALID_DATA;
    uint8_t kind = d[0];
    uint8_t count = d[1];
    // An unknown kind is passed over with 0, so proxy_serve does not report it as a size error.
    if (kind > 1) return 0;
    // The entry arrays below have room for 4 records, so the upper limit also protects them.
    if (count < 2 || count > 4) {
        if (g_proxy_frame_log.admit(c->path))
            vqxs_log(SYS_LOG_WARNING, "viv2udo_proxy colision count error: %d", int(count));
        return SYS_ERROR_INVALID_DATA;
    }
    uint32_t now = sys_time_now();
    size_t at = 2;
    if (kind == 0) {
        uint8_t entries[4 * 68] = {};
        for (int i = 0; i < count; ++i) {
            // The first test makes the length byte readable, the second makes sure its text is
            // there. With n = 12, at = 2 and a length of 7, 12 - 2 - 3 = 7 is just enough and at
            // becomes 12. As at never passes n, the subtraction cannot wrap.
            if (n - at < 3 || n - at - 3 < d[at + 2]) return SYS_ERROR_INVALID_DATA;
            uint8_t *e = entries + i * 68;
            memcpy(e, d + at, 2);
            // At most 64 bytes of text go to offset 3 of a 68-byte entry, so the last byte stays
            // 0. The position still advances by the full length received.
            memcpy(e + 3, d + at + 3, d[at + 2] < 64 ? d[at + 2] : 64);
            at += 3 + d[at + 2];
        }
        {
            std::lock_guard<std::mutex> g(c->mutex);
            for (const auto &m : c->modems) {
                std::lock_guard<std::mutex> mg(m->modem->mutex);
                // Layout of the collision field: times at 0 and 4, counts at 8 and 9, the entries
                // of kind 0 from 10 and those of kind 1 from 282, as 10 + 4 * 68 = 282.
                memcpy(m->modem->collision, &now, 4);
                m->modem->collision[8] = count;
                memcpy(m->modem->collision + 10, entries, sizeof entries);
            }
        }
        vqxs_alarm_general_event(proxy_general_event_net, nullptr, 1, 0);
        return 0;
    }
    uint8_t entries[4 * 20] = {};
    for (int i = 0; i < count; ++i) {
        // Records of this kind start with a 16-byte identity, followed by 2 bytes, a length byte
        // and the text, hence 19 bytes before the text.
        if (n - at < 19 || n - at - 19 < d[at + 18]) return SYS_ERROR_INVALID_DATA;
        const uint8_t *identity = d + at;
        uint8_t *e = entries + i * 20;
        memcpy(e, d + at + 16, 2);
        // The same scheme as above with 20-byte entries: 3 + 16 = 19, which leaves one zero byte
        // at the end.
        memcpy(e + 3, d + at + 19, d[at + 18] < 16 ? d[at + 18] : 16);
        at += 19 + d[at + 18];
        std::lock_guard<std::mutex> g(c->mutex);
        bool found = false;
        for (const auto &m : c->modems) {
            if (memcmp(m->modem->identity, identity, VIV2UDO_IDENTITY_SIZE) != 0) continue;
            found = true;
            std::lock_guard<std::mutex> mg(m->modem->mutex);
            memcpy(m->modem->collision + 4, &now, 4);
            m->modem->collision[9] = count;
            memcpy(m->modem->collision + 282, entries, sizeof entries);
        }
        if (found) break;
    }
    vqxs_alarm_general_event(proxy_general_event_modem, nullptr, 1, 0);
    return 0;
}

// Serves one frame of function 104: header and data (n bytes after the function code).
void proxy_serve(proxy_ctx_t *c, const uint8_t *frame, const uint8_t *d, size_t n) {
    if (n < 1) {
        proxy_trace("viv2udo_proxy read: modbus data size error: %d", int(n));
        return;
    }
    uint8_t sub = d[0];
    // In the cases below, return means the frame has been dealt with, while break leads to the
    // size error trace after the switch.
    switch (sub) {
    case 1: {
        if (n < 6) break;
        uint16_t engine_index = vqx::get_be16(d + 1);
        char local[VIV2UDO_ADDRESS_SIZE] = {};
        // Asked before the table mutex is taken, so no call into the TCP channel is made under it.
        comm_device_control(&c->tcp, COMM_CTL_LOCAL_HOST_PORT, sizeof local - 1, local);
        std::lock_guard<std::mutex> g(c->mutex);
        std::shared_ptr<proxy_modem_t> m;
        for (const auto &e : c->modems)
            if (e->engine_index == engine_index) m = e;
        if (m == nullptr) {
            if (g_proxy_frame_log.admit(c->path))
                vqxs_log(SYS_LOG_INFO, "viv2udo_proxy: undefined modem %d", int(engine_index));
            return;
        }
        proxy_trace("viv2udo_proxy: accept modem");
        // The reply to an announcement. On 1 the proxy has taken the modem and byte 5 is the
        // number it gave it; otherwise byte 4 is kept as the state and an earlier number is
        // withdrawn.
        if (d[3] == 1) {
            m->state = 0;
            m->proxy_index = d[5];
        } else {
            m->state = d[4];
            m->proxy_index = 0xFFFF;
        }
        std::lock_guard<std::mutex> mg(m->modem->mutex);
        m->modem->proxy_index = m->proxy_index;
        memcpy(m->modem->local_address, local, sizeof local);
        return;
    }
    case 3: {
        if (n < 4) break;
        uint16_t index = vqx::get_be16(d + 1);
        uint8_t state = d[3];
        if (state > 2) return;
        bool request_info = false;
        {
            std::lock_guard<std::mutex> g(c->mutex);
            // State 2 closes every modem and the index is ignored; states 0 and 1 close or open
            // the one with that index.
            if (state == 2) {
                for (const auto &m : c->modems) {
                    m->open = false;
                    m->modem->proxy_open = 0;
                }
            } else {
                auto m = proxy_by_proxy_index(c, index);
                if (m == nullptr) {
                    proxy_trace("viv2udo_proxy read: unknown modem %d", int(index));
                    return;
                }
                m->open = state == 1;
                m->modem->proxy_open = state;
                request_info = state == 1;
            }
            c->data_arrived.notify_all();
        }
        // Closing a single modem is not acknowledged; states 1 and 2 are.
        if (state == 0) return;
        uint8_t ack[12];
        // The frame has at least 12 bytes here, 8 up to and including the function code and the 4
        // checked above. The length field at offset 4 is set to 6, the bytes that follow it: 4 + 2
        // + 6 = 12.
        memcpy(ack, frame, sizeof ack);
        vqx::put_be16(ack + 4, 6);
        uint32_t length = sizeof ack;
        // The table mutex is already released at this point, as a write may take up to 10 s and
        // readers need the table meanwhile. The reply bypasses the Modbus framing because it
        // repeats the header of the frame it answers.
        comm_device_lock(&c->tcp);
        int rc = comm_device_write(&c->tcp, &length, ack, proxy_request_timeout_ms);
        comm_device_unlock(&c->tcp);
        if (rc != 0) proxy_trace("viv2udo_proxy read: write error: %d", rc);
        // Asks a newly opened modem for its information, which comes back later as a sub 5 frame.
        if (request_info) {
            uint8_t info[6] = {5, 0, 0, 2, 0, 1};
            vqx::put_be16(info + 1, index);
            proxy_send(c, info, sizeof info);
        }
        return;
    }
    case 4: {
        // The length byte has to match the rest of the frame exactly: 3 data bytes need n = 7.
        if (n < 4 || n - 4 != d[3]) break;
        uint16_t index = vqx::get_be16(d + 1);
        std::lock_guard<std::mutex> g(c->mutex);
        auto m = proxy_by_proxy_index(c, index);
        if (m == nullptr) {
            proxy_trace("viv2udo_proxy read: unknown modem %d", int(index));
            return;
        }
        // A block that does not fit empties the buffer and is dropped itself. With 900 bytes
        // unread and 200 arriving, 1100 exceeds 1024, so fill becomes 0 and both are gone.
        if (m->fill + d[3] > proxy_buffer_size) {
            proxy_trace("viv2udo_proxy: set_modem_data: reset buffer size");
            m->fill = 0;
        } else {
            memcpy(m->buffer + m->fill, d + 4, d[3]);
            m->fill += d[3];
        }
        c->data_arrived.notify_all();
        return;
    }
    case 5: {
        if (n < 5) break;
        uint16_t index = vqx::get_be16(d + 1);
        std::lock_guard<std::mutex> g(c->mutex);
        auto m = proxy_by_proxy_index(c, index);
        if (m == nullptr) {
            proxy_trace("viv2udo_proxy read: unknown modem %d", int(index));
            return;
        }
        std::lock_guard<std::mutex> mg(m->modem->mutex);
        if (d[4] == 0) {
            if (n < 6 || n - 6 < d[5]) break;
            size_t len = d[5] < 64 ? d[5] : 64;
            // Cleared first so that a shorter text leaves no remains of a longer one before it.
            memset(m->modem->proxy_info, 0, sizeof m->modem->proxy_info);
            memcpy(m->modem->proxy_info, d + 6, len);
        } else if (d[4] == 1) {
            // Comes to n < 41. The fields read below are 16 bytes at 5, 16 bytes at 21 and a
            // two-byte number at 37, so they end inside the checked range.
            if (n < 5 + 36 - 1 + 1) break;
            memcpy(m->modem->intro_id, d + 5, 16);
            memcpy(m->modem->intro_version, d + 21, 16);
            m->modem->intro_number = vqx::get_be16(d + 37);
            m->modem->intro_received = 1;
        }
        return;
    }
    // Nothing to store for this sub code: for a frame read by proxy_step, its arrival has already
    // been noted in last_frame_ms.
    case 6:
        return;
    case 7:
        if (proxy_collisions(c, d + 1, n - 1) == 0) return;
        break;
    default:
        proxy_trace("viv2udo_proxy read: unknown sub %d", int(sub));
        return;
    }
    proxy_trace("viv2udo_proxy read: modbus data size error: %d", int(n));
}

// ---- the connection --------------------------------------------------------------------------

int proxy_receive_thread(void *arg);

// Logs in step by step: fetch a challenge, answer it with a digest, send an introduction, fetch
// what the proxy offers in return and request the start. A refusal at one step ends the login with
// SYS_E_UNKNOWN, a transport error is returned as it is.
int proxy_login(proxy_ctx_t *c) {
    uint8_t answer[MODBUS_DATA_MAX];
    uint32_t length = sizeof answer;
    uint8_t d[40];
    d[0] = 1;
    d[1] = 1;
    memcpy(d + 2, c->identity, VIV2UDO_IDENTITY_SIZE);
    int rc = proxy_request(c, VIV2UDO_FC_AUTH, d, 18, answer, &length, MODBUS_EXPECT_ANY);
    if (rc != 0) return rc;
    // The minimum length also keeps the offset below from going under zero, since the challenge is
    // taken from the end of the answer.
    if (length < 2 + VIV2UDO_CHALLENGE_SIZE || answer[0] != 1) return SYS_E_UNKNOWN;
    char challenge[VIV2UDO_CHALLENGE_SIZE + 1] = {};
    memcpy(challenge, answer + length - VIV2UDO_CHALLENGE_SIZE, VIV2UDO_CHALLENGE_SIZE);
    d[1] = 3;
    // The digest takes the identity's place behind the two leading bytes, so this request is 18
    // bytes long again.
    viv2udo_auth_digest(c->identity, c->password, challenge, d + 2);
    // length is both capacity and result, so it has to be set back before each request; otherwise
    // the last answer's size would limit the next one.
    length = sizeof answer;
    rc = proxy_request(c, VIV2UDO_FC_AUTH, d, 18, answer, &length, MODBUS_EXPECT_ANY);
    if (rc != 0) return rc;
    if (length < 1 || answer[0] != 1) return SYS_E_UNKNOWN;

    // Two leading bytes, 16 for the name, 16 for the version and one more make 35. The zeroed
    // array pads the short name.
    uint8_t intro[35] = {1, 1};
    memcpy(intro + 2, "vqx", 3);
    char version[17] = {};
    if (VQXS_VERSION_BETA != 0)
        snprintf(version, sizeof version, "%u.%u.%ub%u", VQXS_VERSION_MAJOR, VQXS_VERSION_MINOR,
                 VQXS_VERSION_PATCH, VQXS_VERSION_BETA);
    else
        snprintf(version, sizeof version, "%u.%u.%u", VQXS_VERSION_MAJOR, VQXS_VERSION_MINOR,
                 VQXS_VERSION_PATCH);
    // Only 16 of the 17 bytes are sent. A version 1.2.3 with beta 4 goes out as "1.2.3b4" followed
    // by zeros.
    memcpy(intro + 18, version, 16);
    length = sizeof answer;
    rc = proxy_request(c, VIV2UDO_FC_INTRO, intro, sizeof intro, answer, &length, MODBUS_EXPECT_ANY);
    if (rc != 0) return rc;
    if (length < 1 || answer[0] != 1) return SYS_E_UNKNOWN;
    // A second byte of 2 or more names the next item, which is requested by sending that number
    // back. The limit of 16 rounds ends the login's loop even if the proxy keeps naming items.
    for (int round = 0; round < 16 && length >= 2 && answer[1] >= 2; ++round) {
        uint8_t more[4] = {2, answer[1], 1, 0};
        length = sizeof answer;
        rc = proxy_request(c, VIV2UDO_FC_INTRO, more, sizeof more, answer, &length,
                           MODBUS_EXPECT_ANY);
        if (rc != 0) return rc;
        if (length < 1 || answer[0] != 2) return SYS_E_UNKNOWN;
    }
    uint8_t start[4] = {2, 3, 0, 0x78};
    length = sizeof answer;
    rc = proxy_request(c, VIV2UDO_FC_START, start, sizeof start, answer, &length,
                       MODBUS_EXPECT_ANY);
    if (rc != 0) return rc;
    if (length < 3 || answer[2] != 1) return SYS_E_UNKNOWN;
    std::lock_guard<std::mutex> g(c->mutex);
    for (const auto &m : c->modems) m->modem->authenticated = 1;
    return 0;
}

void proxy_stop(proxy_ctx_t *c) {
    vqxs_log(SYS_LOG_NOTICE, "viv2udo_proxy server stop <%s>", c->path);
    // The flags change before the readers are woken by proxy_mark_closed, so a woken reader
    // returns COMM_E_CLOSING. A failed start gets here too, possibly without a thread, which is
    // why each part below is tested first.
    c->closing = true;
    c->running = false;
    proxy_mark_closed(c);
    if (sys_thread_is_joinable(&c->thread)) {
        // Set before the abort so that the receive thread, once its read is broken off, finds the
        // request to end. Joining without the abort could mean waiting for the whole read
        // time-out.
        c->stop_rx = true;
        comm_device_abort(&c->tcp);
        sys_thread_join(&c->thread, nullptr);
        sys_thread_close(&c->thread);
        sys_thread_init(&c->thread);
    }
    // Closed after the join, because the receive thread sends keep-alives and announcements
    // through this object.
    if (c->modbus != nullptr) modbus_close(c->modbus);
    if (c->tcp_made) comm_device_close(&c->tcp);
}

int proxy_start(proxy_ctx_t *c, bool restart) {
    vqxs_log(SYS_LOG_NOTICE, "viv2udo_proxy server start <%s>", c->path);
    if (strncmp(c->path, "inet:", 5) != 0) {
        vqxs_log(SYS_LOG_ERROR, "viv2udo_proxy server start: invalid path <%s>", c->path);
        return COMM_E_UNKNOWN_CODE;
    }
    char tcp_path[300];
    const char *rest = c->path + 5;
    // Accepts the path with or without the protocol: "inet:tcp/host/5000" and "inet:host/5000"
    // both become "inet:tcp/host/5000".
    if (strncmp(rest, "tcp/", 4) == 0) rest += 4;
    snprintf(tcp_path, sizeof tcp_path, "inet:tcp/%s", rest);
    c->closing = false;
    // A channel aborted by the last stop is made again.
    if (c->tcp_made) comm_device_destroy(&c->tcp);
    comm_device_init(&c->tcp);
    c->tcp_made = false;
    int rc = comm_device_create(&c->tcp, tcp_path);
    if (rc == 0) {
        c->tcp_made = true;
        rc = comm_device_open(&c->tcp, tcp_path, 0);
    }
    if (rc == 0) {
        dev_driver_open_t open{&c->tcp, tcp_path, modbus_open_param(1)};
        rc = modbus_open(c->modbus, &open);
    }
    // Runs before the receive thread exists, so the login has the connection to itself.
    if (rc == 0) rc = proxy_login(c);
    if (rc != 0) {
        proxy_stop(c);
        // proxy_stop has set this flag. It is cleared again so that proxy_op_control does not
        // refuse the driver's next restart request.
        c->closing = false;
        return rc;
    }
    uint64_t now = sys_tick_ms();
    // The clocks start anew with the connection; old values would count the time before it as
    // silence.
    c->last_frame_ms = now;
    c->last_keepalive_ms = now;
    c->rx_started_ms = now;
    c->running = true;
    // Has to be cleared before the thread is created, or its loop would end at once after a
    // restart.
    c->stop_rx = false;
    c->announce_due = !restart;
    if (restart) proxy_announce_all(c);
    rc = sys_thread_create(&c->thread, proxy_receive_thread, c, 1);
    if (rc != 0) {
        proxy_stop(c);
        c->closing = false;
    }
    return rc;
}

int proxy_step(proxy_ctx_t *c, uint32_t wait_ms) {
    uint8_t frame[VIV2UDO_FRAME_MAX];
    uint32_t length = VIV2UDO_HEADER_SIZE;
    // Held over header and body, so a request from another thread cannot come between the two
    // parts of a frame.
    comm_device_lock(&c->tcp);
    int rc = comm_device_read(&c->tcp, &length, frame, wait_ms);
    uint32_t rest = 0;
    if (rc == 0 && length == VIV2UDO_HEADER_SIZE) {
        rest = viv2udo_frame_rest(frame);
        uint32_t got = rest;
        // After an unusable header, or a body that is not complete within 4 s, the start of the
        // next frame is unknown. The input is therefore flushed, and rest = 0 marks that there is
        // nothing to serve.
        if (rest == 0 || comm_device_read(&c->tcp, &got, frame + VIV2UDO_HEADER_SIZE, 4000) != 0 ||
            got != rest) {
            comm_device_flush(&c->tcp);
            rest = 0;
        }
    }
    comm_device_unlock(&c->tcp);
    uint64_t now = sys_tick_ms();
    if (rest != 0) {
        // Any complete frame counts as a sign of life, even one with an unknown function code.
        c->last_frame_ms = now;
        if (frame[7] != VIV2UDO_FC_PROXY) {
            proxy_trace("viv2udo_proxy read: unknown modbus function %d", int(frame[7]));
            comm_device_lock(&c->tcp);
            comm_device_flush(&c->tcp);
            comm_device_unlock(&c->tcp);
        } else {
            // Called without the channel lock, as serving a frame may send replies. One byte is
            // taken off because the function code is part of rest.
            proxy_serve(c, frame, frame + 8, rest - 1);
        }
    }
    if (c->announce_due && now - c->rx_started_ms >= proxy_first_announce_ms) {
        c->announce_due = false;
        proxy_announce_all(c);
    }
    // Both tests are needed: the first alone would send a keep-alive in every step once the proxy
    // is silent. If the last frame came at 0 s, one goes out just after 30 s and the next not
    // before about 60 s.
    if (now - c->last_frame_ms > proxy_keepalive_ms &&
        now - c->last_keepalive_ms > proxy_keepalive_ms) {
        c->last_keepalive_ms = now;
        uint8_t keepalive[3] = {6, 0, 0};
        proxy_send(c, keepalive, sizeof keepalive);
    }
    // A time-out is the normal result of an idle step and is not treated as a failure.
    return rc == COMM_E_TIMEOUT ? 0 : rc;
}

int proxy_receive_thread(void *arg) {
    proxy_ctx_t *c = proxy_of(arg);
    sys_thread_set_name("vqxs_comm_viv2udo_proxy_rx_thread");
    vqxs_set_thread_language();
    for (int failures = 0; !c->stop_rx;) {
        // Waits at most about a second for a header, so stop_rx is also noticed on a quiet
        // connection.
        int rc = proxy_step(c, 1000);
        if (rc == COMM_E_CLOSING || rc == COMM_E_ABORTED) break;
        // A broken connection waits for the driver's restart.
        if (rc != 0 && ++failures > 0) {
            // Keeps the loop from spinning when reads on a broken connection fail immediately.
            std::unique_lock<std::mutex> g(c->mutex);
            c->data_arrived.wait_for(g, std::chrono::milliseconds(1000));
        }
    }
    return 0;
}

// ---- transport operations --------------------------------------------------------------------

int proxy_op_create(void *ctx, const char *remainder) {
    // Only notes the path and creates the Modbus object; the connection is made by the open
    // operation.
    proxy_ctx_t *c = proxy_of(ctx);
    vqxs_log(SYS_LOG_INFO, "vqxs_comm_device_viv2udo_proxy_create(path = %s)", remainder);
    snprintf(c->path, sizeof c->path, "inet:%s", remainder);
    int rc = driver_object_create(&c->modbus, &modbus_driver);
    if (rc != 0) {
        vqxs_log(SYS_LOG_INFO, "viv2udo_proxy destroy");
        driver_object_destroy(&c->modbus, &modbus_driver);
        return rc;
    }
    vqxs_log(SYS_LOG_INFO, "vqxs_comm_device_viv2udo_proxy_create(): OK, path = %s", remainder);
    return 0;
}

int proxy_op_destroy(void *ctx) {
    proxy_ctx_t *c = proxy_of(ctx);
    vqxs_log(SYS_LOG_INFO, "viv2udo_proxy destroy");
    // The thread must have ended before the channel and the Modbus object it uses are destroyed.
    if (c->running || sys_thread_is_joinable(&c->thread)) proxy_stop(c);
    if (c->tcp_made) comm_device_destroy(&c->tcp);
    c->tcp_made = false;
    driver_object_destroy(&c->modbus, &modbus_driver);
    memset(c->password, 0, sizeof c->password);
    return 0;
}

int proxy_op_open(void *ctx, const char *) {
    proxy_ctx_t *c = proxy_of(ctx);
    vqxs_log(SYS_LOG_INFO, "vqxs_comm_device_viv2udo_proxy_open");
    // Resets the two events that proxy_collisions raises, so a new session starts without an old
    // collision report.
    vqxs_alarm_general_event(proxy_general_event_net, nullptr, 0, 0);
    vqxs_alarm_general_event(proxy_general_event_modem, nullptr, 0, 0);
    // The open counts as a restart, so restart requests in the first 9 s have no effect.
    c->last_restart_ms = sys_tick_ms();
    return proxy_start(c, false);
}

int proxy_op_close(void *ctx) {
    proxy_ctx_t *c = proxy_of(ctx);
    proxy_stop(c);
    c->closing = true;
    vqxs_log(SYS_LOG_INFO, "vqxs_comm_device_viv2udo_proxy_close(id = %s)", c->path);
    return 0;
}

uint16_t proxy_index_of(comm_param *param) {
    if (param == nullptr || param->data == nullptr) return 0xFFFF;
    uint16_t index;
    // The parameter data holds the proxy index as two bytes in host order; copying them makes no
    // demand on the pointer's alignment.
    memcpy(&index, param->data, sizeof index);
    return index;
}

int proxy_op_read(void *ctx, uint32_t *length, void *buf, uint32_t timeout_ms,
                  comm_param *param) {
    proxy_ctx_t *c = proxy_of(ctx);
    if (length == nullptr) return COMM_E_UNKNOWN_CODE;
    uint32_t want = *length;
    *length = 0;
    // The buffer could never hold that many bytes, so such a read would only run into its
    // time-out.
    if (want > proxy_buffer_size) return COMM_E_UNKNOWN_CODE;
    uint16_t index = proxy_index_of(param);
    // Allows 5 s more than the caller asked for: 1000 ms become 6 s. An infinite time-out is
    // treated as one day. The sum is formed in 64 bits and cannot overflow.
    auto deadline = std::chrono::steady_clock::now() +
                    std::chrono::milliseconds(uint64_t(timeout_ms == COMM_TIMEOUT_INFINITE
                                                           ? 86400000u
                                                           : timeout_ms) +
                                              5000);
    std::unique_lock<std::mutex> g(c->mutex);
    for (;;) {
        if (!c->running || c->closing) return COMM_E_CLOSING;
        // Looked up again in each round, because the modem may be closed or removed while the
        // mutex is released in the wait.
        auto m = proxy_by_proxy_index(c, index);
        if (m == nullptr || !m->open) return proxy_e_no_modem;
        // A read gets the full size or nothing; a shorter remainder stays in the buffer. If 10
        // bytes are stored and 4 wanted, the other 6 move to the front.
        if (m->fill >= want) {
            memcpy(buf, m->buffer, want);
            memmove(m->buffer, m->buffer + want, m->fill - want);
            m->fill -= want;
            *length = want;
            return 0;
        }
        // Tested after the buffer, so data that arrived just in time is still delivered.
        if (std::chrono::steady_clock::now() >= deadline) return COMM_E_TIMEOUT;
        c->data_arrived.wait_for(g, std::chrono::milliseconds(50));
    }
}

int proxy_op_write(void *ctx, uint32_t *length, const void *buf, uint32_t,
                   comm_param *param) {
    proxy_ctx_t *c = proxy_of(ctx);
    if (length == nullptr) return COMM_E_UNKNOWN_CODE;
    uint16_t index = proxy_index_of(param);
    {
        // The mutex covers only this check and is released before sending, which may block; the
        // receive thread needs it to store data.
        std::lock_guard<std::mutex> g(c->mutex);
        auto m = proxy_by_proxy_index(c, index);
        if (m == nullptr || !m->open) {
            *length = 0;
            return proxy_e_no_modem;
        }
    }
    // Longer writes go in pieces of proxy_chunk_max bytes.
    const auto *bytes = static_cast<const uint8_t *>(buf);
    uint32_t sent = 0;
    // 600 bytes go out as 252, 252 and 96. Each piece is a frame of its own with the sub code, the
    // index and its length in front.
    while (sent < *length) {
        uint32_t n = *length - sent < proxy_chunk_max ? *length - sent : proxy_chunk_max;
        uint8_t d[4 + proxy_chunk_max];
        d[0] = 4;
        vqx::put_be16(d + 1, index);
        d[3] = uint8_t(n);
        memcpy(d + 4, bytes + sent, n);
        int rc = proxy_send(c, d, 4 + n);
        if (rc != 0) {
            *length = sent;
            return rc;
        }
        sent += n;
    }
    return 0;
}

int proxy_op_flush(void *ctx, comm_param *param) {
    proxy_ctx_t *c = proxy_of(ctx);
    uint16_t index = proxy_index_of(param);
    {
        std::lock_guard<std::mutex> g(c->mutex);
        if (auto m = proxy_by_proxy_index(c, index)) m->fill = 0;
    }
    // Before the first start there is no TCP channel to flush.
    if (!c->tcp_made) return 0;
    comm_device_lock(&c->tcp);
    int rc = comm_device_flush(&c->tcp);
    comm_device_unlock(&c->tcp);
    return rc;
}

int proxy_restart(proxy_ctx_t *c) {
    vqxs_log(SYS_LOG_NOTICE, "viv2udo_proxy server restart <%s>", c->path);
    uint64_t now = sys_tick_ms();
    // Both limits must be exceeded. With the last frame 50 s ago but the last restart only 5 s
    // ago, nothing happens and the caller still gets 0.
    if (now - c->last_frame_ms <= proxy_silence_restart_ms ||
        now - c->last_restart_ms <= proxy_restart_gap_ms) {
        vqxs_log(SYS_LOG_NOTICE, "viv2udo_proxy server restart - communication ok, noting to do");
        return 0;
    }
    // Noted before the attempt, so a failed restart also has to wait out the gap before the next
    // try.
    c->last_restart_ms = now;
    proxy_stop(c);
    return proxy_start(c, true);
}

int proxy_op_control(void *ctx, uint32_t code, uint32_t length, void *buf) {
    proxy_ctx_t *c = proxy_of(ctx);
    if (c == nullptr) return COMM_E_UNKNOWN_CODE;
    vqxs_log(SYS_LOG_INFO, "vqxs_comm_device_viv2udo_proxy_control(path = %s)", c->path);
    // A closed channel still lets a driver take its record back.
    if (c->closing && code != COMM_CTL_MODEM_REMOVE) return COMM_E_CLOSING;
    switch (code) {
    case VIV2UDO_CTL_PROXY_LOGIN: {
        if (buf == nullptr || length < VIV2UDO_LOGIN_SIZE) return COMM_E_UNKNOWN_CODE;
        const auto *l = static_cast<const uint8_t *>(buf);
        // The login block starts with the two-byte number and then the name, while the identity is
        // stored as name first and number last. The password follows at 16 and the extra bytes at
        // 32. The next proxy_login uses the new values.
        memcpy(c->identity, l + 2, VIV2UDO_NAME_SIZE);
        memcpy(c->identity + VIV2UDO_NAME_SIZE, l, 2);
        memcpy(c->password, l + 16, VIV2UDO_PASSWORD_SIZE);
        c->password[VIV2UDO_PASSWORD_SIZE] = '\0';
        memcpy(c->login_extra, l + 32, 16);
        return 0;
    }
    case COMM_CTL_MODEM_ADD: {
        if (buf == nullptr) return COMM_E_UNKNOWN_CODE;
        auto *modem = static_cast<viv2udo_modem_t *>(buf);
        std::lock_guard<std::mutex> g(c->mutex);
        if (proxy_by_identity(c, modem->identity) != nullptr) return 0;
        try {
            auto m = std::make_shared<proxy_modem_t>();
            m->modem = modem;
            // Counts from 1: the first modem added gets 1, the second 2.
            m->engine_index = uint16_t(c->modems.size() + 1);
            c->modems.push_back(std::move(m));
        } catch (const std::bad_alloc &) {
            return SYS_ERROR_NOT_ENOUGH_MEMORY;
        }
        return 0;
    }
    case COMM_CTL_MODEM_REMOVE: {
        if (buf == nullptr || length < VIV2UDO_IDENTITY_SIZE) return COMM_E_UNKNOWN_CODE;
        std::lock_guard<std::mutex> g(c->mutex);
        if (auto m = proxy_by_identity(c, buf)) c->modems.remove(m);
        // A reader waiting for this modem wakes up, no longer finds it and returns
        // proxy_e_no_modem.
        c->data_arrived.notify_all();
        return 0;
    }
    case COMM_CTL_MODEM_RESTART:
        // The identity passed in plays no part, since one connection serves all modems and is
        // restarted as a whole.
        return proxy_restart(c);
    case COMM_CTL_MODEM_ANNOUNCE: {
        if (buf == nullptr || length < VIV2UDO_IDENTITY_SIZE) return COMM_E_UNKNOWN_CODE;
        std::shared_ptr<proxy_modem_t> m;
        {
            std::lock_guard<std::mutex> g(c->mutex);
            m = proxy_by_identity(c, buf);
        }
        // An open modem needs no announcement, and without a running connection there is nobody to
        // receive one; both count as success.
        if (m == nullptr || m->open || !c->running) return 0;
        return proxy_announce(c, *m);
    }
    default:
        return COMM_E_UNKNOWN_CODE;
    }
}

} // namespace

// The operations behind the proxy prefix. Here read and write do carry data, and the parameter
// passed along selects the modem by its proxy index.
extern const comm_transport_t vqxs_transport_viv2udo_proxy = {
    .prefix = VQXS_VIV2UDO_PROXY_PREFIX,
    VQX_CONTEXT(proxy_ctx_t),
    .create = proxy_op_create,
    .destroy = proxy_op_destroy,
    .open = proxy_op_open,
    .close = proxy_op_close,
    .read_ex = proxy_op_read,
    .write_ex = proxy_op_write,
    .flush = proxy_op_flush,
    .control = proxy_op_control,
};

int vqxs_viv2udo_proxy_register(void) {
    return comm_device_register_transport(&vqxs_transport_viv2udo_proxy);
}

// Hands one complete frame from memory to proxy_serve, without reading the TCP channel. The size
// must match the header's own length exactly, and frames of another function are refused rather
// than skipped.
int vqxs_viv2udo_proxy_serve(comm_device_t *channel, const uint8_t *frame, size_t size) {
    if (channel == nullptr || channel->context == nullptr || frame == nullptr ||
        size < VIV2UDO_HEADER_SIZE + 1)
        return SYS_E_INTERNAL;
    uint32_t rest = viv2udo_frame_rest(frame);
    if (rest == 0 || rest != size - VIV2UDO_HEADER_SIZE) return COMM_E_UNKNOWN_CODE;
    if (frame[7] != VIV2UDO_FC_PROXY) return COMM_E_UNKNOWN_CODE;
    proxy_serve(proxy_of(channel->context), frame, frame + 8, rest - 1);
    return 0;
}

// Runs a single round of the receive loop on the caller's thread, including the announcements and
// keep-alives that are due.
int vqxs_viv2udo_proxy_step(comm_device_t *channel, uint32_t wait_ms) {
    if (channel == nullptr || channel->context == nullptr) return SYS_E_INTERNAL;
    return proxy_step(proxy_of(channel->context), wait_ms);
}
