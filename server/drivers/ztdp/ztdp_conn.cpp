// The ztdp connection: hooks on the channel, the receive thread, the request-answer exchange,
// sub-channels and the four transports.
#include "ztdp/ztdp_conn.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>

#include "common/checksum.h"
#include "common/comm/serial_port.h"
#include "common/convert.h"
#include "common/log.h"
#include "common/sys/time.h"

namespace {

sys_debug_category_t g_ztdp_debug;
[[maybe_unused]] const int g_ztdp_category = sys_debug_trace_register(&g_ztdp_debug, "ztdp");

#define ZTDP_TRACE(...) SYS_LOG_TRACE(g_ztdp_debug.number, "ztdp", __VA_ARGS__)

constexpr const char k_serial_prefix[] = "serial:";
constexpr const char k_usb_prefix[] = "usb:";
constexpr const char k_inet_prefix[] = "inet:";
constexpr const char k_udps_prefix[] = "inet:udps/";
constexpr const char k_proxy_prefix[] = "proxy:";

// The answer queue holds a few answers so that a stray one in the queue never pushes out the
// answer the waiting request needs.
constexpr uint32_t k_answer_slots = 4;
// Longest real wait on a queue or semaphore between two looks at the system layer's clock, so
// that time-outs follow the clock the system layer runs on (the fake one in tests).
constexpr uint32_t k_wait_slice_ms = 20;
// Serial line reads of the packet and its CRC.
constexpr uint32_t k_serial_read_ms = 1000;
// Wait of a server-mode or relayed query while the device has not announced itself.
constexpr uint32_t k_absent_pause_ms = 1000;
// Back-off of the receive thread after a read error that is not a time-out.
constexpr auto k_rx_error_backoff = std::chrono::milliseconds(10);

bool ztdp_has_prefix(const char *path, const char *prefix) {
    return strncmp(path, prefix, strlen(prefix)) == 0;
}

const char *ztdp_channel_path_text(const ztdp_t *c, char *buf, size_t size) {
    return comm_path_for_log(c->channel != nullptr ? c->channel->path : "", buf, size);
}

// Waits up to timeout_ms (on the system layer's clock) for the semaphore; true when taken.
bool ztdp_wait_semaphore(sys_semaphore_t *s, uint32_t timeout_ms) {
    uint64_t deadline = sys_tick_ms() + timeout_ms;
    for (;;) {
        uint64_t now = sys_tick_ms();
        uint32_t slice = 0;
        if (now < deadline) slice = uint32_t(std::min<uint64_t>(deadline - now, k_wait_slice_ms));
        int signalled = 0;
        if (sys_semaphore_wait_with_timeout(s, slice, &signalled) != 0) return false;
        if (signalled) return true;
        if (sys_tick_ms() >= deadline) return false;
    }
}

// Takes one item from a fifo within timeout_ms of the system layer's clock: 0 or 1460.
int ztdp_fifo_get(object_fifo_t *fifo, void *dest, uint32_t *length, uint32_t timeout_ms) {
    if (timeout_ms == SYS_INFINITE) return object_fifo_get(fifo, dest, length, SYS_INFINITE);
    uint64_t deadline = sys_tick_ms() + timeout_ms;
    for (;;) {
        uint64_t now = sys_tick_ms();
        uint32_t slice = 0;
        if (now < deadline) slice = uint32_t(std::min<uint64_t>(deadline - now, k_wait_slice_ms));
        int r = object_fifo_get(fifo, dest, length, slice);
        if (r != ZTDP_E_TIMEOUT) return r;
        if (sys_tick_ms() >= deadline) return ZTDP_E_TIMEOUT;
    }
}

// Puts the close signal (an empty item) without waiting.
void ztdp_put_close_signal(object_fifo_t *fifo) {
    if (object_fifo_put(fifo, nullptr, 0, 0) != 0) {
        // Full: the signal matters more than what waits there.
        object_fifo_flush(fifo);
        object_fifo_put(fifo, nullptr, 0, 0);
    }
}

// A name made safe as one component of a file name: no separators, no control characters,
// never "." or "..".
void ztdp_file_component(const char *in, char *out, size_t size) {
    size_t n = 0;
    for (; in[n] != '\0' && n + 1 < size; ++n) {
        unsigned char ch = static_cast<unsigned char>(in[n]);
        out[n] = (ch < 0x20 || ch == '/' || ch == '\\' || ch == 0x7F) ? '_' : char(ch);
    }
    out[n] = '\0';
    if (strcmp(out, ".") == 0 || strcmp(out, "..") == 0) memset(out, '_', n);
}

void ztdp_open_log_file(ztdp_t *c) {
    sys_mutex_lock(&c->log_lock);
    // Without a log directory there is no protocol log (never a file at the root).
    if (c->log_file == nullptr && c->log_directory[0] != '\0' && c->device_type[0] != '\0' &&
        c->device_name[0] != '\0') {
        char type[ZTDP_NAME_SIZE];
        char name[ZTDP_NAME_SIZE];
        ztdp_file_component(c->device_type, type, sizeof type);
        ztdp_file_component(c->device_name, name, sizeof name);
        char path[ZTDP_PATH_SIZE + 2 * ZTDP_NAME_SIZE + 8];
        snprintf(path, sizeof path, "%s%c%s-%s.log", c->log_directory, '/', type, name);
        c->log_file = fopen(path, "a");
        if (c->log_file == nullptr)
            sys_log_print(nullptr, SYS_LOG_ERROR, "ztdp", "cannot open log file: %s", path);
    }
    sys_mutex_unlock(&c->log_lock);
}

void ztdp_open_auth(ztdp_t *c, const char *user, const char *password) {
    c->auth = 0;
    memset(c->auth_digest, 0, sizeof c->auth_digest);
    if (user == nullptr || password == nullptr || user[0] == '\0' || password[0] == '\0') return;
    md5_context_t md5;
    md5_init(&md5);
    md5_update(&md5, "auth:", 5);
    md5_update(&md5, user, strlen(user));
    md5_update(&md5, ":", 1);
    md5_update(&md5, password, strlen(password));
    md5_final(&md5, c->auth_digest);
    c->auth = 1;
}

// ---- reading packets ------------------------------------------------------------------------

// Hands out the bytes of the relay proxy's packets in the sizes asked. A packet ends a read:
// a read asking more than the packet still holds gets what is left and 1460.
int ztdp_rx(ztdp_t *c, uint8_t *buf, uint32_t *length, uint32_t timeout_ms) {
    uint32_t asked = *length;
    *length = 0;
    if (asked == 0) return 0;
    if (c->proxy_pending == 0) {
        uint32_t got = 0;
        int r = ztdp_fifo_get(&c->proxy_queue, c->proxy_buffer, &got, timeout_ms);
        if (r != 0) return r;
        if (got == 0) {
            char path[ZTDP_PATH_SIZE];
            ZTDP_TRACE("ztdp_rx: self %p <%s> close signal read", static_cast<void *>(c),
                       ztdp_channel_path_text(c, path, sizeof path));
            return ZTDP_E_CLOSING;
        }
        c->proxy_length = got;
        c->proxy_pending = got;
        c->proxy_consumed = 0;
    }
    uint32_t n = std::min(asked, c->proxy_pending);
    memcpy(buf, c->proxy_buffer + c->proxy_consumed, n);
    c->proxy_consumed += n;
    c->proxy_pending -= n;
    *length = n;
    return n == asked ? 0 : ZTDP_E_TIMEOUT;
}

int ztdp_read_some(ztdp_t *c, uint8_t *buf, uint32_t *length, uint32_t timeout_ms) {
    if (c->transport == ZTDP_TRANSPORT_PROXY) return ztdp_rx(c, buf, length, timeout_ms);
    return comm_device_read(c->channel, length, buf, timeout_ms);
}

// Outcome of one read step of a packet.
enum class ztdp_read { ok, bad, timed_out, failed };

// Reads exactly length bytes. A read that times out with nothing gives timed_out; one that
// brought some bytes goes on. A datagram (UDP, relay proxy) that ends before the count is a
// malformed packet: its bytes are never joined with the next one.
ztdp_read ztdp_read_exact(ztdp_t *c, uint8_t *buf, uint32_t length, uint32_t timeout_ms, int *code) {
    const bool datagram =
        c->transport == ZTDP_TRANSPORT_UDP || c->transport == ZTDP_TRANSPORT_PROXY;
    uint32_t done = 0;
    while (done < length) {
        uint32_t n = length - done;
        int r = ztdp_read_some(c, buf + done, &n, timeout_ms);
        done += std::min(n, length - done);
        if (r == 0 && done == length) return ztdp_read::ok;
        if (r == 0 || r == ZTDP_E_TIMEOUT) {
            if (datagram && done != 0) return ztdp_read::bad;
            if (n == 0) {
                *code = ZTDP_E_TIMEOUT;
                return ztdp_read::timed_out;
            }
            continue;
        }
        *code = r;
        return ztdp_read::failed;
    }
    return ztdp_read::ok;
}

} // namespace

void ztdp_frame_crc(const uint8_t *header, const uint8_t *packet, uint32_t length,
                    uint8_t crc[ZTDP_FRAME_CRC]) {
    uint16_t value = 0;
    crc16_init(&value, 0xFFFF);
    for (uint32_t i = 0; i < ZTDP_FRAME_HEADER; ++i) crc16_modbus_update(&value, header[i]);
    for (uint32_t i = 0; i < length; ++i) crc16_modbus_update(&value, packet[i]);
    // CRC-16/MODBUS goes low byte first ("abc": 0x5749 on the wire as 0x49, 0x57).
    crc[0] = uint8_t(value);
    crc[1] = uint8_t(value >> 8);
}

int ztdp_read_packet(ztdp_t *c, uint32_t *length) {
    if (c == nullptr || length == nullptr) return ZTDP_E_BAD_ARGUMENT;
    *length = 0;
    if (c->transport < ZTDP_TRANSPORT_UDP || c->transport > ZTDP_TRANSPORT_PROXY)
        return ZTDP_E_PROTOCOL;
    uint8_t *buf = c->rx_buffer;
    for (;;) {
        int code = 0;
        ztdp_read step = ztdp_read::ok;
        uint32_t size = 0;
        const char *what = "";
        switch (c->transport) {
        case ZTDP_TRANSPORT_USB: {
            // One bulk transfer is one packet.
            uint32_t n = ZTDP_RX_BUFFER_SIZE;
            int r = comm_device_read(c->channel, &n, buf, COMM_TIMEOUT_INFINITE);
            if ((r == 0 || r == ZTDP_E_TIMEOUT) && n != 0) {
                *length = n;
                return 0;
            }
            if (r == ZTDP_E_TIMEOUT || r == 0) {
                step = ztdp_read::timed_out;
            } else {
                return r;
            }
            break;
        }
        case ZTDP_TRANSPORT_SERIAL: {
            uint8_t header[ZTDP_FRAME_HEADER];
            step = ztdp_read_exact(c, header, ZTDP_FRAME_HEADER, COMM_TIMEOUT_INFINITE, &code);
            if (step != ztdp_read::ok) break;
            size = (uint32_t(header[2]) << 8) | header[3];
            if (header[0] != ZTDP_FRAME_START || header[1] != ZTDP_FRAME_MARK ||
                size > ZTDP_PACKET_MAX) {
                step = ztdp_read::bad;
                what = "frame header";
                break;
            }
            step = ztdp_read_exact(c, buf, size, k_serial_read_ms, &code);
            if (step != ztdp_read::ok) break;
            uint8_t crc[ZTDP_FRAME_CRC];
            step = ztdp_read_exact(c, crc, ZTDP_FRAME_CRC, k_serial_read_ms, &code);
            if (step != ztdp_read::ok) break;
            uint8_t expected[ZTDP_FRAME_CRC];
            ztdp_frame_crc(header, buf, size, expected);
            if (memcmp(crc, expected, ZTDP_FRAME_CRC) != 0) {
                step = ztdp_read::bad;
                what = "frame CRC";
                break;
            }
            *length = size;
            return 0;
        }
        default: { // UDP stream and relay proxy
            step = ztdp_read_exact(c, buf, 4, COMM_TIMEOUT_INFINITE, &code);
            if (step != ztdp_read::ok) break;
            size = ztdp_packet_length(buf);
            // 1201 is still read whole; the packet check drops it afterwards.
            if ((buf[0] & 0x0F) != ZTDP_PROTOCOL_VERSION || size < ZTDP_PACKET_MIN ||
                size > ZTDP_PACKET_MAX + 1) {
                step = ztdp_read::bad;
                what = "packet header";
                break;
            }
            step = ztdp_read_exact(c, buf + 4, size - 4, c->timeout_ms, &code);
            if (step != ztdp_read::ok) {
                if (step == ztdp_read::bad) what = "short packet";
                break;
            }
            *length = size;
            return 0;
        }
        }
        if (step == ztdp_read::failed) return code;
        if (step == ztdp_read::bad) {
            char path[ZTDP_PATH_SIZE];
            sys_log_print(nullptr, SYS_LOG_WARNING, "ztdp", "%s: bad %s, packet dropped",
                          ztdp_channel_path_text(c, path, sizeof path), what);
            if (c->error_pause_ms != 0) sys_sleep(c->error_pause_ms);
        }
        if (c->transport == ZTDP_TRANSPORT_PROXY) {
            // The proxy queue holds whole packets: drop what is left of the current one.
            c->proxy_pending = 0;
            if (step == ztdp_read::timed_out) return ZTDP_E_TIMEOUT;
            continue;
        }
        int r = comm_device_flush(c->channel);
        if (r != 0) return r;
        if (step == ztdp_read::timed_out) return ZTDP_E_TIMEOUT;
    }
}

void ztdp_process_packet(ztdp_t *c, const uint8_t *packet, uint32_t length) {
    const uint8_t *payload = nullptr;
    uint32_t size = 0;
    if (c == nullptr || !ztdp_check_packet(packet, length, &payload, &size)) {
        char path[ZTDP_PATH_SIZE];
        if (c != nullptr)
            sys_log_print(nullptr, SYS_LOG_WARNING, "ztdp", "%s: malformed packet of %u bytes dropped",
                          ztdp_channel_path_text(c, path, sizeof path), unsigned(length));
        return;
    }
    const uint8_t type = ztdp_packet_type(packet);
    switch (ztdp_packet_mode(packet)) {
    case ZTDP_MODE_REQUEST:
        if (type == ZTDP_TYPE_PRESENCE) c->present = 1;
        break;
    case ZTDP_MODE_NOTIFY:
        if (type == ZTDP_TYPE_LOG) {
            if (size < 2) break;
            sys_mutex_lock(&c->log_lock);
            if (c->log_file != nullptr) {
                fwrite(payload + 1, 1, size - 1, c->log_file);
                fputc('\n', c->log_file);
                fflush(c->log_file);
            }
            sys_mutex_unlock(&c->log_lock);
        } else if (type == ZTDP_TYPE_PRESENCE) {
            c->present = 1;
        } else if (type == ZTDP_TYPE_SUBCHANNEL_DATA) {
            if (size < 1 || payload[0] >= c->subchannel_count) break;
            ztdp_subchannel_t *s = &c->subchannels[payload[0]];
            uint32_t n = size - 1;
            sys_mutex_lock(&s->lock);
            if (s->count + n <= ZTDP_SUBCHANNEL_SIZE) {
                const bool was_empty = s->count == 0;
                for (uint32_t i = 0; i < n; ++i) {
                    s->ring[s->write_index] = payload[1 + i];
                    s->write_index = (s->write_index + 1) % ZTDP_SUBCHANNEL_SIZE;
                }
                s->count += n;
                if (was_empty && n != 0) sys_semaphore_post(&s->data);
            }
            sys_mutex_unlock(&s->lock);
        }
        break;
    default: // answers and negative answers; a full queue loses the packet
        object_fifo_put(&c->answer_queue, packet, length, 0);
        break;
    }
}

int ztdp_send(ztdp_t *c, const uint8_t *packet, uint32_t length, uint32_t timeout_ms) {
    if (c == nullptr || packet == nullptr) return ZTDP_E_BAD_ARGUMENT;
    sys::mutex_guard guard(&c->send_lock);
    uint32_t n = length;
    switch (c->transport) {
    case ZTDP_TRANSPORT_UDP:
        return comm_device_write(c->channel, &n, packet, timeout_ms);
    case ZTDP_TRANSPORT_USB: {
        if (length < 4) return ZTDP_E_BAD_ARGUMENT;
        int r = comm_device_write(c->channel, &n, packet, timeout_ms);
        if (r != 0) return r;
        // A transfer of whole 64-byte blocks ends with a zero-length one.
        if (length % 64 == 0) {
            uint32_t zero = 0;
            r = comm_device_write(c->channel, &zero, packet, timeout_ms);
        }
        return r;
    }
    case ZTDP_TRANSPORT_SERIAL: {
        if (length > ZTDP_PACKET_MAX) return ZTDP_E_BAD_ARGUMENT;
        uint8_t header[ZTDP_FRAME_HEADER] = {ZTDP_FRAME_START, ZTDP_FRAME_MARK,
                                             uint8_t(length >> 8), uint8_t(length)};
        uint8_t crc[ZTDP_FRAME_CRC];
        ztdp_frame_crc(header, packet, length, crc);
        uint32_t h = ZTDP_FRAME_HEADER;
        int r = comm_device_write(c->channel, &h, header, timeout_ms);
        if (r == 0) r = comm_device_write(c->channel, &n, packet, timeout_ms);
        uint32_t k = ZTDP_FRAME_CRC;
        if (r == 0) r = comm_device_write(c->channel, &k, crc, timeout_ms);
        return r;
    }
    case ZTDP_TRANSPORT_PROXY: {
        // The relay's target: expected type, serial number in decimal and key, 16 bytes each.
        char target[48] = {};
        snprintf(target, 16, "%.15s", c->type != nullptr ? c->type : "");
        snprintf(target + 16, 16, "%u", unsigned(c->serial));
        snprintf(target + 32, 16, "%.15s", c->key);
        comm_param param = {COMM_PARAM_TARGET, target};
        return comm_device_write_ex(c->channel, &n, packet, timeout_ms, &param);
    }
    default:
        return ZTDP_E_PROTOCOL;
    }
}

bool ztdp_proxy_filter(void *user, const sock_addr_t *, const void *packet, uint32_t length,
                       object_fifo_t **out) {
    auto *c = static_cast<ztdp_t *>(user);
    if (out != nullptr) *out = nullptr;
    if (c == nullptr) return false;
    if (packet == nullptr) {
        ztdp_put_close_signal(&c->proxy_queue);
        return false;
    }
    const auto *p = static_cast<const uint8_t *>(packet);
    if (!ztdp_check_packet(p, length, nullptr, nullptr)) return false;
    const uint8_t *value = nullptr;
    uint32_t size = 0;
    if (!ztdp_find_id(p, length, 0, ZTDP_ID_TYPE, &value, &size) || size != c->type_length ||
        (size != 0 && memcmp(value, c->type, size) != 0))
        return false;
    uint32_t serial = 0;
    if (!ztdp_find_id(p, length, 0, ZTDP_ID_SERIAL, &value, &size) || size != 4 ||
        !ztdp_get_uint(value, 4, &serial) || serial != c->serial)
        return false;
    if (c->key[0] != '\0' && ztdp_find_id(p, length, 0, ZTDP_ID_KEY, &value, &size)) {
        // The key followed by its terminating zero.
        size_t key_length = strlen(c->key);
        if (size < key_length + 1 || memcmp(value, c->key, key_length) != 0 ||
            value[key_length] != 0)
            return false;
    }
    // Taken: queued here, so the proxy channel has nothing more to queue.
    object_fifo_put(&c->proxy_queue, p, length, 0);
    return true;
}

namespace {

void ztdp_proxy_status(void *user, int code) {
    static_cast<ztdp_t *>(user)->status = code;
}

int ztdp_server_client_noop(comm_device_t *, void *) {
    return 0;
}

int ztdp_rx_thread(void *arg) {
    auto *c = static_cast<ztdp_t *>(arg);
    char path[ZTDP_PATH_SIZE];
    ztdp_channel_path_text(c, path, sizeof path);
    sys_thread_set_name("ztdp_rx_thread: %s", path);
    const unsigned id = sys_thread_id(nullptr);
    void *self = c;
    ZTDP_TRACE("ztdp_rx_thread: self %p <%s> thread_id %u start", self, path, id);
    int result = 0;
    bool server_running = false;
    if (c->server_mode) {
        char server_path[64];
        snprintf(server_path, sizeof server_path, "%s%s%s/%u", "inet:", "udp/", "",
                 unsigned(c->server_port));
        result = comm_device_server_run(c->channel, server_path, ztdp_server_client_noop, nullptr);
        server_running = result == 0;
    }
    while (result == 0) {
        uint32_t length = 0;
        ZTDP_TRACE("ztdp_rx_thread: self %p <%s> thread_id %u rx_packet", self, path, id);
        int r = ztdp_read_packet(c, &length);
        if (r != 0) {
            if (c->channel->closing || c->channel->aborted || r == ZTDP_E_CLOSING) {
                ZTDP_TRACE("ztdp_rx_thread: self %p <%s> thread_id %u rx_packet error %u on app "
                           "closure",
                           self, path, id, unsigned(r));
                break;
            }
            ZTDP_TRACE("ztdp_rx_thread: self %p <%s> thread_id %u rx_packet error %u, ignored",
                       self, path, id, unsigned(r));
            if (r != ZTDP_E_TIMEOUT) std::this_thread::sleep_for(k_rx_error_backoff);
            continue;
        }
        ZTDP_TRACE("ztdp_rx_thread: self %p <%s> thread_id %u process_packet", self, path, id);
        ztdp_process_packet(c, c->rx_buffer, length);
    }
    ztdp_put_close_signal(&c->answer_queue);
    if (server_running) {
        int r = comm_device_server_close(c->channel);
        if (r != 0)
            ZTDP_TRACE("ztdp_rx_thread: self %p <%s> thread_id %u comm_device_server_close() "
                       "error %u",
                       self, path, id, unsigned(r));
    }
    ZTDP_TRACE("ztdp_rx_thread: self %p <%s> thread_id %u return status %u", self, path, id,
               unsigned(result));
    c->rx_running = 0;
    return result;
}

// Stops the receive thread: the close signal for the relay proxy's reader, an abort for a
// reader blocked on the channel, then the join.
void ztdp_stop_thread(ztdp_t *c) {
    if (!sys_thread_is_joinable(&c->rx_thread)) return;
    ztdp_put_close_signal(&c->proxy_queue);
    if (c->rx_running && c->channel != nullptr) comm_device_abort(c->channel);
    ZTDP_TRACE("ztdp_close: self %p thread wait thread_id %u", static_cast<void *>(c),
               unsigned(sys_thread_id(&c->rx_thread)));
    sys_thread_join(&c->rx_thread, nullptr);
    sys_thread_close(&c->rx_thread);
    c->rx_running = 0;
}

int ztdp_open_hook(comm_device_t *dev, const char *path, void *user) {
    auto *c = static_cast<ztdp_t *>(user);
    if (path == nullptr) path = dev->path;
    if (ztdp_has_prefix(path, k_udps_prefix)) {
        // The receive thread serves the port; nothing is opened here.
        c->server_mode = 1;
        c->server_port = uint32_t(strtoul(path + strlen(k_udps_prefix), nullptr, 10));
        return 0;
    }
    if (ztdp_has_prefix(path, k_inet_prefix) || ztdp_has_prefix(path, k_usb_prefix) ||
        ztdp_has_prefix(path, k_proxy_prefix))
        return comm_device_open(dev, c->channel_path, 0);
    if (ztdp_has_prefix(path, k_serial_prefix)) {
        serial_settings_t line = {19200, SERIAL_DATA_BITS_8, SERIAL_PARITY_EVEN, SERIAL_STOP_ONE,
                                  SERIAL_FLOW_NONE};
        comm_device_control(dev, COMM_CTL_SERIAL_DEFAULTS, sizeof line, &line);
    }
    return comm_device_open(dev, path, 0);
}

void ztdp_post_open_callback(comm_device_t *dev, const char *, void *user) {
    auto *c = static_cast<ztdp_t *>(user);
    char path[ZTDP_PATH_SIZE];
    ztdp_channel_path_text(c, path, sizeof path);
    if (c->transport == ZTDP_TRANSPORT_PROXY) {
        ztdp_proxy_receiver_t receiver = {ztdp_proxy_filter, nullptr, ztdp_proxy_status, c};
        comm_device_control(dev, COMM_CTL_ADD_RECEIVER_FIRST, sizeof receiver, &receiver);
    }
    c->present = 0;
    // A thread of an earlier opening that ended by itself is joined first.
    if (sys_thread_is_joinable(&c->rx_thread)) {
        if (c->rx_running) return;
        sys_thread_join(&c->rx_thread, nullptr);
        sys_thread_close(&c->rx_thread);
    }
    object_fifo_flush(&c->answer_queue);
    object_fifo_flush(&c->proxy_queue);
    c->proxy_pending = 0;
    ZTDP_TRACE("ztdp_post_open_callback: self %p <%s> create thread", user, path);
    c->rx_running = 1;
    int r = sys_thread_create(&c->rx_thread, ztdp_rx_thread, c, 1);
    if (r != 0) {
        c->rx_running = 0;
        sys_log_with_error(nullptr, SYS_LOG_ERROR, 0, r, "ztdp", "%s: receive thread not started",
                           path);
        return;
    }
    ZTDP_TRACE("ztdp_post_open_callback: self %p <%s> thread created thread_id %u", user, path,
               unsigned(sys_thread_id(&c->rx_thread)));
}

int ztdp_close_callback(comm_device_t *dev, const char *, void *user) {
    auto *c = static_cast<ztdp_t *>(user);
    char path[ZTDP_PATH_SIZE];
    ztdp_channel_path_text(c, path, sizeof path);
    ZTDP_TRACE("ztdp_close_callback: self %p <%s> enter", user, path);
    if (c->server_mode) comm_device_server_shutdown(dev);
    if (sys_thread_is_joinable(&c->rx_thread)) {
        ZTDP_TRACE("ztdp_close_callback: self %p <%s> stopping thread", user, path);
        ztdp_stop_thread(c);
        ZTDP_TRACE("ztdp_close_callback: self %p <%s> thread stopped", user, path);
    }
    // The transport itself (this nested call reaches it past the hook).
    int r = dev->open ? comm_device_close(dev) : 0;
    dev->open = 0;
    ZTDP_TRACE("ztdp_close_callback: self %p <%s> exit", user, path);
    return r;
}

// Takes the answer to the request in the request buffer: its type, and its sequence when the
// answer carries one; anything else is discarded.
int ztdp_wait_answer(ztdp_t *c, uint8_t type, uint32_t timeout_ms, const uint8_t **answer,
                     uint32_t *answer_length) {
    const uint8_t *sent = nullptr;
    uint32_t sent_length = 0;
    ztdp_find_option(c->request, ztdp_packet_length(c->request), ZTDP_OPT_SEQUENCE, &sent,
                     &sent_length);
    uint64_t deadline = sys_tick_ms() + timeout_ms;
    for (;;) {
        uint64_t now = sys_tick_ms();
        if (now >= deadline) return ZTDP_E_TIMEOUT;
        uint32_t length = 0;
        int r = ztdp_fifo_get(&c->answer_queue, c->answer, &length, uint32_t(deadline - now));
        if (r != 0) return r;
        if (length == 0) return ZTDP_E_CLOSING;
        const uint8_t *payload = nullptr;
        uint32_t size = 0;
        if (!ztdp_check_packet(c->answer, length, &payload, &size)) continue;
        const uint8_t *sequence = nullptr;
        uint32_t sequence_length = 0;
        if (ztdp_find_option(c->answer, length, ZTDP_OPT_SEQUENCE, &sequence, &sequence_length) &&
            sequence_length == 4 &&
            (sent_length != 4 || memcmp(sequence, sent, 4) != 0)) {
            ZTDP_TRACE("answer of another request (type %u) discarded",
                       unsigned(ztdp_packet_type(c->answer)));
            continue;
        }
        const uint32_t mode = ztdp_packet_mode(c->answer);
        if (mode == ZTDP_MODE_ANSWER) {
            if (ztdp_packet_type(c->answer) != type) continue;
            *answer = payload;
            *answer_length = size;
            return 0;
        }
        if (mode == ZTDP_MODE_NEGATIVE)
            return ztdp_packet_type(c->answer) == ZTDP_REASON_ACCESS_DENIED ? ZTDP_E_ACCESS_DENIED
                                                                            : ZTDP_E_NEGATIVE;
        ZTDP_TRACE("unexpected packet mode %u", unsigned(mode));
        return ZTDP_E_DATA;
    }
}

// Builds the request: mode 0, the type, the counter, the feature level, authentication, payload.
int ztdp_build_request(ztdp_t *c, uint8_t type, const void *payload, uint32_t length) {
    uint8_t *p = c->request;
    ztdp_packet_init(p, ZTDP_PACKET_MAX, ZTDP_MODE_REQUEST, type);
    ++c->counter;
    // The counter in host order, least significant byte first.
    const uint8_t counter[4] = {uint8_t(c->counter), uint8_t(c->counter >> 8),
                                uint8_t(c->counter >> 16), uint8_t(c->counter >> 24)};
    int r = ztdp_add_option(p, ZTDP_PACKET_MAX, ZTDP_OPT_SEQUENCE, counter, 4);
    if (r == 0 && c->feature_level != 0) {
        const uint8_t level = uint8_t(c->feature_level);
        r = ztdp_add_option(p, ZTDP_PACKET_MAX, ZTDP_OPT_FEATURE_LEVEL, &level, 1);
    }
    if (r == 0 && c->auth) {
        uint8_t auth[18] = {0x02, 0x12};
        memcpy(auth + 2, c->auth_digest, 16);
        r = ztdp_add_option(p, ZTDP_PACKET_MAX, ZTDP_OPT_AUTH, auth, sizeof auth);
    }
    if (r == 0 && length != 0) r = ztdp_add_data(p, ZTDP_PACKET_MAX, payload, length);
    return r != 0 ? ZTDP_E_PROTOCOL : 0;
}

bool ztdp_needs_presence(const ztdp_t *c) {
    return c->server_mode || c->transport == ZTDP_TRANSPORT_PROXY;
}

void ztdp_subchannel_free(ztdp_t *c) {
    if (c->subchannels == nullptr) return;
    for (uint32_t i = 0; i < c->subchannel_count; ++i) {
        sys_semaphore_destroy(&c->subchannels[i].data);
        sys_mutex_destroy(&c->subchannels[i].lock);
    }
    delete[] c->subchannels;
    c->subchannels = nullptr;
}

} // namespace

int ztdp_create(ztdp_t **out, uint32_t subchannel_count) {
    if (out == nullptr) return ZTDP_E_BAD_ARGUMENT;
    *out = nullptr;
    auto *c = new (std::nothrow) ztdp_t();
    if (c == nullptr) return ZTDP_E_NO_MEMORY;
    sys_mutex_clear(&c->send_lock);
    sys_mutex_clear(&c->log_lock);
    sys_thread_init(&c->rx_thread);
    object_fifo_init(&c->answer_queue);
    object_fifo_init(&c->proxy_queue);
    c->key = "";
    int r = sys_mutex_init(&c->send_lock);
    if (r == 0) r = sys_mutex_init(&c->log_lock);
    if (r == 0) r = object_fifo_create(&c->answer_queue, ZTDP_PACKET_MAX, k_answer_slots, 0);
    if (r == 0)
        r = object_fifo_create(&c->proxy_queue, ZTDP_PACKET_MAX, ZTDP_PROXY_QUEUE_ITEMS, 0);
    if (r == 0 && subchannel_count != 0) {
        c->subchannels = new (std::nothrow) ztdp_subchannel_t[subchannel_count]();
        if (c->subchannels == nullptr) {
            r = ZTDP_E_NO_MEMORY;
        } else {
            c->subchannel_count = subchannel_count;
            for (uint32_t i = 0; i < subchannel_count; ++i) {
                sys_mutex_clear(&c->subchannels[i].lock);
                sys_semaphore_init(&c->subchannels[i].data);
            }
            for (uint32_t i = 0; i < subchannel_count && r == 0; ++i) {
                r = sys_mutex_init(&c->subchannels[i].lock);
                if (r == 0) r = sys_semaphore_create(&c->subchannels[i].data, 0, nullptr);
            }
        }
    }
    if (r != 0) {
        ztdp_destroy(c);
        return r;
    }
    c->counter = uint32_t(sys_tick_ms());
    *out = c;
    return 0;
}

void ztdp_destroy(ztdp_t *c) {
    if (c == nullptr) return;
    ztdp_subchannel_free(c);
    object_fifo_destroy(&c->proxy_queue);
    object_fifo_destroy(&c->answer_queue);
    sys_mutex_destroy(&c->log_lock);
    sys_mutex_destroy(&c->send_lock);
    delete c;
}

int ztdp_open(ztdp_t *c, const ztdp_open_param_t *param) {
    if (c == nullptr || param == nullptr || param->channel == nullptr || param->path == nullptr)
        return ZTDP_E_BAD_ARGUMENT;
    const char *path = param->path;
    uint32_t attempts = 4;
    uint32_t timeout_ms = 1000;
    c->error_pause_ms = 0;
    c->server_mode = 0;
    c->server_port = 0;
    snprintf(c->channel_path, sizeof c->channel_path, "%s", path);
    if (ztdp_has_prefix(path, k_serial_prefix)) {
        c->transport = ZTDP_TRANSPORT_SERIAL;
        c->error_pause_ms = 1000;
    } else if (ztdp_has_prefix(path, k_usb_prefix)) {
        const ztdp_usb_id_t *usb = param->usb;
        if (usb == nullptr) return ZTDP_E_BAD_ARGUMENT;
        c->transport = ZTDP_TRANSPORT_USB;
        snprintf(c->channel_path, sizeof c->channel_path, "%s%s/%04X/%04X/%s/%s/%s/%u/%u/%u/%u",
                 "usb:", "libusb", unsigned(usb->vendor), unsigned(usb->product),
                 usb->manufacturer != nullptr ? usb->manufacturer : "",
                 usb->product_text != nullptr ? usb->product_text : "",
                 path + strlen(k_usb_prefix), unsigned(usb->transport[0]),
                 unsigned(usb->transport[1]), unsigned(usb->transport[2]),
                 unsigned(usb->transport[3]));
    } else if (ztdp_has_prefix(path, k_inet_prefix)) {
        c->transport = ZTDP_TRANSPORT_UDP;
        timeout_ms = 4000;
        if (ztdp_has_prefix(path, k_udps_prefix)) {
            char *end = nullptr;
            unsigned long port = strtoul(path + strlen(k_udps_prefix), &end, 10);
            if (end == path + strlen(k_udps_prefix) || port == 0 || port > 65535)
                return ZTDP_E_BAD_ARGUMENT;
        } else {
            const char *rest = path + strlen(k_inet_prefix);
            // A rest that already names UDP is taken as it is.
            if (strncmp(rest, "udp/", 4) == 0) rest += 4;
            if (strchr(rest, '/') != nullptr)
                snprintf(c->channel_path, sizeof c->channel_path, "%s%s%s", "inet:", "udp/", rest);
            else
                snprintf(c->channel_path, sizeof c->channel_path, "%s%s%s/%u", "inet:", "udp/",
                         rest, unsigned(ZTDP_DEFAULT_PORT));
        }
    } else if (ztdp_has_prefix(path, k_proxy_prefix)) {
        const ztdp_proxy_record_t *proxy = param->proxy;
        if (proxy == nullptr) return ZTDP_E_BAD_ARGUMENT;
        c->transport = ZTDP_TRANSPORT_PROXY;
        timeout_ms = 15000;
        snprintf(c->channel_path, sizeof c->channel_path, "%s%s/%u/%u/%.32s/%s", "proxy:",
                 path + strlen(k_proxy_prefix), unsigned(proxy->number1),
                 unsigned(proxy->number2), proxy->text1,
                 proxy->text2 != nullptr ? proxy->text2 : "");
    } else {
        c->transport = ZTDP_TRANSPORT_SERIAL;
        c->error_pause_ms = 1000;
    }
    c->attempts = param->attempts != 0 ? param->attempts : attempts;
    c->timeout_ms = param->timeout_ms != 0 ? param->timeout_ms : timeout_ms;
    c->channel = param->channel;
    c->type = param->type != nullptr ? param->type : "";
    c->type_length = uint32_t(strlen(c->type));
    c->serial = param->serial;
    c->key = param->key != nullptr ? param->key : "";
    c->address = param->address;
    c->log_switch = param->log_switch;
    snprintf(c->log_directory, sizeof c->log_directory, "%s", param->log_directory);
    c->level_lowest = param->level_lowest;
    c->level_highest = param->level_highest;
    c->feature_level = 0;
    ztdp_open_auth(c, param->user, param->password);
    char shown[ZTDP_PATH_SIZE];
    ZTDP_TRACE("ztdp_open: step1 <%s>", comm_path_for_log(c->channel_path, shown, sizeof shown));
    comm_device_set_open_handler(c->channel, ztdp_open_hook, c);
    comm_device_add_open_callback(c->channel, ztdp_post_open_callback, c);
    comm_device_set_close_handler(c->channel, ztdp_close_callback, c);
    return 0;
}

int ztdp_close(ztdp_t *c) {
    if (c == nullptr) return 0;
    char path[ZTDP_PATH_SIZE];
    ztdp_channel_path_text(c, path, sizeof path);
    void *self = c;
    ZTDP_TRACE("ztdp_close: self %p <%s> start, send close signal", self, path);
    ztdp_stop_thread(c);
    ZTDP_TRACE("ztdp_close: self %p <%s> thread exited", self, path);
    comm_device_t *dev = c->channel;
    if (dev != nullptr) {
        // The channel outlives the connection: take the hooks that point at it away.
        if (dev->open_handler == ztdp_open_hook && dev->open_handler_user == c) {
            dev->open_handler = nullptr;
            dev->open_handler_user = nullptr;
        }
        if (dev->close_handler == ztdp_close_callback && dev->close_handler_user == c) {
            dev->close_handler = nullptr;
            dev->close_handler_user = nullptr;
        }
        for (list_node_t *node = list_first(&dev->open_callbacks); node != nullptr;) {
            list_node_t *current = node;
            auto *cb =
                static_cast<comm_open_callback_record_t *>(list_next(&dev->open_callbacks, &node));
            if (cb->func == ztdp_post_open_callback && cb->user == c)
                list_remove_node(&dev->open_callbacks, current);
        }
    }
    sys_mutex_lock(&c->log_lock);
    if (c->log_file != nullptr) fclose(c->log_file);
    c->log_file = nullptr;
    sys_mutex_unlock(&c->log_lock);
    ZTDP_TRACE("ztdp_close: self %p <%s> return", self, path);
    return 0;
}

int ztdp_query(ztdp_t *c, uint8_t type, const void *payload, uint32_t length,
               const uint8_t **answer, uint32_t *answer_length, uint32_t attempts,
               uint32_t timeout_ms, uint32_t flags) {
    if (c == nullptr || answer == nullptr || answer_length == nullptr ||
        (length != 0 && payload == nullptr))
        return ZTDP_E_BAD_ARGUMENT;
    *answer = nullptr;
    *answer_length = 0;
    if (int status = c->status; status != 0) return status;
    if (ztdp_needs_presence(c) && !c->present) {
        sys_sleep(k_absent_pause_ms);
        return ZTDP_E_TIMEOUT;
    }
    if (int r = ztdp_build_request(c, type, payload, length); r != 0) return r;
    if (attempts == 0) attempts = c->attempts;
    if (timeout_ms == 0) timeout_ms = c->timeout_ms;
    const uint32_t request_length = ztdp_packet_length(c->request);
    int result = ZTDP_E_TIMEOUT;
    for (uint32_t attempt = 0; attempt < attempts; ++attempt) {
        result = ztdp_send(c, c->request, request_length, timeout_ms);
        if (result == 0) result = ztdp_wait_answer(c, type, timeout_ms, answer, answer_length);
        if (result == ZTDP_E_TIMEOUT) continue;
        if (result == ZTDP_E_DATA) {
            if (c->error_pause_ms != 0) sys_sleep(c->error_pause_ms);
            continue;
        }
        break;
    }
    if (result == ZTDP_E_TIMEOUT && ztdp_needs_presence(c) && !(flags & ZTDP_QUERY_KEEP_PRESENT))
        c->present = 0;
    return result;
}

int ztdp_query_copy(ztdp_t *c, uint8_t type, const void *payload, uint32_t length, void *answer,
                    uint32_t *answer_length, uint32_t attempts, uint32_t timeout_ms,
                    uint32_t flags) {
    if (answer_length == nullptr || (answer == nullptr && *answer_length != 0))
        return ZTDP_E_BAD_ARGUMENT;
    const uint8_t *got = nullptr;
    uint32_t size = 0;
    int r = ztdp_query(c, type, payload, length, &got, &size, attempts, timeout_ms, flags);
    if (r != 0) return r;
    if (size > *answer_length) return ZTDP_E_BAD_ARGUMENT;
    if (size != 0) memcpy(answer, got, size);
    *answer_length = size;
    return 0;
}

int ztdp_get_info(ztdp_t *c, ztdp_info_t *out) {
    if (c == nullptr || out == nullptr) return ZTDP_E_BAD_ARGUMENT;
    c->feature_level = 0;
    const uint8_t *items = nullptr;
    uint32_t size = 0;
    int r = ztdp_query(c, ZTDP_TYPE_INFO, nullptr, 0, &items, &size, 0, 0, 0);
    if (r != 0) return r;
    bool has_level = false;
    bool has_lowest = false;
    uint32_t level = 0;
    uint32_t lowest = 0;
    uint32_t pos = 0;
    while (pos < size) {
        if (size - pos < 2) return ZTDP_E_DATA;
        const uint8_t id = items[pos];
        const uint32_t n = items[pos + 1];
        if (n > size - pos - 2) return ZTDP_E_DATA;
        const uint8_t *value = items + pos + 2;
        switch (id) {
        case ZTDP_ID_TYPE:
            snprintf(c->device_type, sizeof c->device_type, "%.*s",
                     int(std::min<uint32_t>(n, ZTDP_NAME_SIZE - 1)), reinterpret_cast<const char *>(value));
            break;
        case ZTDP_ID_NAME:
            snprintf(c->device_name, sizeof c->device_name, "%.*s",
                     int(std::min<uint32_t>(n, ZTDP_NAME_SIZE - 1)), reinterpret_cast<const char *>(value));
            break;
        case ZTDP_ID_FEATURE_LEVEL:
            if (!ztdp_get_uint(value, n, &level)) return ZTDP_E_DATA;
            has_level = true;
            break;
        case ZTDP_ID_FEATURE_LOWEST:
            if (!ztdp_get_uint(value, n, &lowest)) return ZTDP_E_DATA;
            has_lowest = true;
            break;
        default:
            break;
        }
        pos += 2 + n;
    }
    if (!has_level)
        c->feature_level = c->level_highest;
    else if (level == 0 || level < c->level_lowest)
        c->feature_level = 0;
    else if (level <= c->level_highest)
        c->feature_level = level;
    else
        c->feature_level = has_lowest && lowest <= c->level_highest ? c->level_highest : 0;
    ztdp_open_log_file(c);
    if (size != 0) memcpy(out->items, items, size);
    out->length = size;
    return 0;
}

int ztdp_set_switches(ztdp_t *c, uint32_t state1, uint32_t state2, uint32_t out[2]) {
    if (c == nullptr) return ZTDP_E_BAD_ARGUMENT;
    uint8_t payload[6];
    uint32_t length = 0;
    const uint32_t states[2] = {state1, state2};
    for (uint32_t i = 0; i < 2; ++i) {
        if (states[i] > 1) continue;
        payload[length++] = uint8_t(i + 1);
        payload[length++] = uint8_t(states[i]);
        payload[length++] = 0;
    }
    const uint8_t *answer = nullptr;
    uint32_t size = 0;
    int r = ztdp_query(c, ZTDP_TYPE_SWITCHES, payload, length, &answer, &size, 0, 0, 0);
    if (r != 0) return r;
    if (out != nullptr) {
        out[0] = state1;
        out[1] = state2;
    }
    return 0;
}

int ztdp_subchannel_write(ztdp_t *c, uint32_t index, const void *data, uint32_t length,
                          uint32_t timeout_ms) {
    if (c == nullptr || index > 255 || (length != 0 && data == nullptr)) return ZTDP_E_BAD_ARGUMENT;
    if (length > ZTDP_PACKET_MAX) return ZTDP_E_PROTOCOL;
    uint8_t payload[ZTDP_PACKET_MAX + 1];
    payload[0] = uint8_t(index);
    if (length != 0) memcpy(payload + 1, data, length);
    if (int r = ztdp_build_request(c, ZTDP_TYPE_SUBCHANNEL_WRITE, payload, length + 1); r != 0)
        return r;
    return ztdp_send(c, c->request, ztdp_packet_length(c->request),
                     timeout_ms != 0 ? timeout_ms : c->timeout_ms);
}

int ztdp_subchannel_read(ztdp_t *c, uint32_t index, void *buffer, uint32_t *length,
                         uint32_t timeout_ms) {
    if (c == nullptr || length == nullptr || index >= c->subchannel_count ||
        (buffer == nullptr && *length != 0))
        return ZTDP_E_BAD_ARGUMENT;
    ztdp_subchannel_t *s = &c->subchannels[index];
    auto *out = static_cast<uint8_t *>(buffer);
    const uint32_t wanted = *length;
    uint32_t got = 0;
    const uint64_t deadline = sys_tick_ms() + timeout_ms;
    while (got < wanted) {
        uint64_t now = sys_tick_ms();
        uint32_t left = now < deadline ? uint32_t(deadline - now) : 0;
        if (!ztdp_wait_semaphore(&s->data, left)) {
            *length = got;
            return ZTDP_E_TIMEOUT;
        }
        sys_mutex_lock(&s->lock);
        uint32_t n = std::min(s->count, wanted - got);
        for (uint32_t i = 0; i < n; ++i) {
            out[got + i] = s->ring[s->read_index];
            s->read_index = (s->read_index + 1) % ZTDP_SUBCHANNEL_SIZE;
        }
        s->count -= n;
        got += n;
        // Bytes left for the next read: it must not wait for them.
        if (got == wanted && s->count != 0) sys_semaphore_post(&s->data);
        sys_mutex_unlock(&s->lock);
    }
    *length = got;
    return 0;
}

int ztdp_subchannel_reset(ztdp_t *c, uint32_t index) {
    if (c == nullptr || index >= c->subchannel_count) return ZTDP_E_BAD_ARGUMENT;
    ztdp_subchannel_t *s = &c->subchannels[index];
    sys_mutex_lock(&s->lock);
    int signalled = 0;
    sys_semaphore_wait_with_timeout(&s->data, 0, &signalled);
    s->write_index = 0;
    s->read_index = 0;
    s->count = 0;
    sys_mutex_unlock(&s->lock);
    return 0;
}
