#include "ztdp/ztdp_proxy.h"
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include "common/convert.h"
#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/time.h"
#include "ztdp/ztdp_packet.h"

namespace {

constexpr uint32_t proxy_packet_max = 1200;
constexpr uint32_t proxy_greeting_every_s = 10;
constexpr uint32_t proxy_io_timeout_ms = 2000;
constexpr int proxy_e_malformed = 13;
constexpr int proxy_e_general = 31;
constexpr int proxy_e_bad_param = 0x20000002;
constexpr uint8_t proxy_opt_item_list = 4;
constexpr uint8_t proxy_opt_tunnel = 6;
constexpr uint8_t proxy_opt_login = 10;
constexpr uint8_t proxy_opt_check = 12;
constexpr uint8_t proxy_opt_sequence = 13;
constexpr uint8_t proxy_opt_target_list = 14;
constexpr char proxy_sender[4] = {'v', 'q', 'x', 's'};
constexpr char proxy_relay[4] = {'v', 'q', 'x', 'p'};

struct proxy_context {
    std::string relay_path;
    comm_device_t relay{};
    bool relay_created = false;
    std::thread thread;
    std::atomic<bool> stop{false};
    std::mutex listeners_lock;
    std::vector<comm_proxy_listener_t> listeners;
    std::atomic<bool> alive{false};
    uint8_t tunnel[4] = {};
    std::atomic<uint32_t> sequence{0};
    char user[32] = {};
    char password[32] = {};
    uint8_t digest[16] = {};
    uint64_t greeted_at = 0;
    bool greeted = false;
    int status = COMM_PROXY_STATUS_WAITING;
    char target1[32] = {};
    char target2[32] = {};
    uint8_t stored[COMM_PROXY_RECORD_SIZE] = {};
};

void proxy_copy_cut(char (&out)[32], const std::string &in) {
    snprintf(out, sizeof out, "%.31s", in.c_str());
}

void proxy_put_be32(uint8_t *out, uint32_t v) {
    out[0] = uint8_t(v >> 24);
    out[1] = uint8_t(v >> 16);
    out[2] = uint8_t(v >> 8);
    out[3] = uint8_t(v);
}

// Called under the listener lock.
void proxy_set_status(proxy_context *c, int code) {
    if (code == c->status) return;
    c->status = code;
    for (const comm_proxy_listener_t &l : c->listeners)
        if (l.status != nullptr) l.status(l.user, code);
}

bool proxy_deliver(const comm_proxy_listener_t &l, const void *data, uint32_t size) {
    if (l.direct != nullptr && l.direct(l.user, data, size)) return true;
    if (l.take != nullptr) {
        object_fifo_t *fifo = nullptr;
        if (l.take(l.user, nullptr, data, size, &fifo)) {
            if (fifo != nullptr && data != nullptr) object_fifo_put(fifo, data, size, 0);
            return true;
        }
    }
    return false;
}

// A packet from the relay (data NULL: the tunnel ended).
void proxy_dispatch(proxy_context *c, const uint8_t *data, uint32_t size) {
    std::lock_guard<std::mutex> guard(c->listeners_lock);
    if (data == nullptr) {
        for (const comm_proxy_listener_t &l : c->listeners) proxy_deliver(l, nullptr, 0);
        return;
    }
    int status = c->status;
    const uint8_t *payload = nullptr;
    uint32_t payload_length = 0;
    int r = comm_proxy_check_packet(data, size, c->tunnel, c->sequence.load() - 1, &status,
                                    &payload, &payload_length);
    proxy_set_status(c, status);
    if (r != 0 || payload == nullptr) return;
    for (const comm_proxy_listener_t &l : c->listeners)
        if (proxy_deliver(l, payload, payload_length)) break;
}

int proxy_send_greeting(proxy_context *c) {
    uint8_t p[proxy_packet_max];
    uint8_t seq[4];
    uint32_t number = c->sequence.fetch_add(1);
    proxy_put_be32(seq, number);
    uint8_t login[18] = {0x02, 0x12};
    memcpy(login + 2, c->digest, sizeof c->digest);
    const uint8_t check[2] = {0x00, 0x01};
    int r = ztdp_packet_init(p, sizeof p, 0, 7);
    if (r == 0) r = ztdp_add_option(p, sizeof p, proxy_opt_tunnel, c->tunnel, 4);
    if (r == 0) r = ztdp_add_option(p, sizeof p, proxy_opt_sequence, seq, 4);
    if (r == 0) r = ztdp_add_item(p, sizeof p, proxy_opt_item_list, 5, proxy_sender, 4);
    if (r == 0)
        r = ztdp_add_item(p, sizeof p, proxy_opt_item_list, 9, c->user, uint32_t(strlen(c->user)));
    if (r == 0)
        r = ztdp_add_item(p, sizeof p, proxy_opt_item_list, 17, c->target1,
                          uint32_t(strlen(c->target1)));
    if (r == 0)
        r = ztdp_add_item(p, sizeof p, proxy_opt_item_list, 23, c->target2,
                          uint32_t(strlen(c->target2)));
    if (r == 0) r = ztdp_add_option(p, sizeof p, proxy_opt_login, login, sizeof login);
    if (r == 0) r = ztdp_add_option(p, sizeof p, proxy_opt_check, check, sizeof check);
    if (r == 0) r = ztdp_add_checksum(p, sizeof p);
    if (r != 0) return r;
    uint32_t length = ztdp_packet_length(p);
    return comm_device_write(&c->relay, &length, p, proxy_io_timeout_ms);
}

void proxy_thread_body(proxy_context *c) {
    sys_log_debug(nullptr, "proxy", "start, <%s>", c->relay_path.c_str());
    uint8_t buffer[proxy_packet_max];
    while (!c->stop.load()) {
        uint64_t now = sys_tick_sec();
        if (!c->greeted || now - c->greeted_at >= proxy_greeting_every_s) {
            c->greeted = true;
            c->greeted_at = now;
            proxy_send_greeting(c);
        }
        uint32_t length = sizeof buffer;
        int r = comm_device_read(&c->relay, &length, buffer, proxy_io_timeout_ms);
        if (r == COMM_E_CLOSING || c->stop.load()) break;
        if (r != 0 && (r != COMM_E_TIMEOUT || length == 0)) {
            // A broken read must not spin: give the relay channel a moment.
            if (r != COMM_E_TIMEOUT) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        if (length == 0) continue;
        sys_log_debug(nullptr, "proxy", "read_ex, data size: %u, <%s>", unsigned(length),
                      c->relay_path.c_str());
        proxy_dispatch(c, buffer, length);
    }
    proxy_dispatch(c, nullptr, 0);
}

void proxy_reset(proxy_context *c) {
    c->relay_path.clear();
    c->stop = false;
    c->sequence = 0;
    c->greeted = false;
    c->greeted_at = 0;
    c->status = COMM_PROXY_STATUS_WAITING;
    c->listeners.clear();
    memset(c->tunnel, 0, sizeof c->tunnel);
    memset(c->user, 0, sizeof c->user);
    memset(c->password, 0, sizeof c->password);
    memset(c->digest, 0, sizeof c->digest);
    memset(c->target1, 0, sizeof c->target1);
    memset(c->target2, 0, sizeof c->target2);
}

int proxy_op_close(void *ctx) {
    auto *c = static_cast<proxy_context *>(ctx);
    if (!c->relay_path.empty())
        sys_log_print(nullptr, SYS_LOG_NOTICE, "proxy", "stop, <%s>", c->relay_path.c_str());
    c->stop = true;
    if (c->relay_created) comm_device_abort(&c->relay);
    if (c->thread.joinable()) c->thread.join();
    if (c->relay_created) {
        comm_device_close(&c->relay);
        comm_device_destroy(&c->relay);
        c->relay_created = false;
    }
    proxy_reset(c);
    return 0;
}

int proxy_op_open(void *ctx, const char *remainder) {
    auto *c = static_cast<proxy_context *>(ctx);
    proxy_reset(c);
    std::vector<std::string> parts;
    std::string text = remainder != nullptr ? remainder : "";
    for (size_t start = 0;;) {
        size_t slash = text.find('/', start);
        parts.push_back(text.substr(start, slash == std::string::npos ? slash : slash - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    if (parts.size() < 7 || parts[6].empty()) return COMM_E_UNKNOWN_CODE;
    proxy_copy_cut(c->target1, parts[5]);
    proxy_copy_cut(c->target2, parts[6]);
    proxy_copy_cut(c->user, parts[3]);
    proxy_copy_cut(c->password, parts[2]);
    proxy_put_be32(c->tunnel, uint32_t(atol(parts[4].c_str())));
    std::string login = std::string("auth:") + c->user + ":" + c->password;
    md5_context_t md5;
    md5_init(&md5);
    md5_update(&md5, login.data(), login.size());
    md5_final(&md5, c->digest);
    c->relay_path = "inet:udp/" + parts[0] + "/" + parts[1];
    comm_device_init(&c->relay);
    if (comm_device_create(&c->relay, c->relay_path.c_str()) != 0) {
        proxy_reset(c);
        return proxy_e_general;
    }
    c->relay_created = true;
    int r = comm_device_open(&c->relay, c->relay_path.c_str(), 0);
    if (r == 0) {
        try {
            c->thread = std::thread(proxy_thread_body, c);
        } catch (...) {
            r = proxy_e_general;
        }
    }
    if (r != 0) {
        proxy_op_close(c);
        return r;
    }
    c->alive = true;
    return 0;
}

int proxy_op_destroy(void *ctx) {
    auto *c = static_cast<proxy_context *>(ctx);
    c->alive = false;
    proxy_op_close(c);
    return 0;
}

int proxy_op_create(void *ctx, const char *) {
    static_cast<proxy_context *>(ctx)->alive = true;
    return 0;
}

int proxy_op_read(void *, uint32_t *length, void *, uint32_t, comm_param *) {
    if (length != nullptr) *length = 0;
    return COMM_E_NOT_IMPLEMENTED;
}

int proxy_op_flush(void *, comm_param *) {
    return COMM_E_NOT_IMPLEMENTED;
}

int proxy_op_write(void *ctx, uint32_t *length, const void *buf, uint32_t timeout_ms,
                   comm_param *param) {
    auto *c = static_cast<proxy_context *>(ctx);
    if (!c->alive.load() || !c->relay_created) return COMM_E_BROKEN;
    uint32_t size = length != nullptr ? *length : 0;
    sys_log_print(nullptr, SYS_LOG_NOTICE, "proxy", "write_ex, data size: %u, <%s>",
                  unsigned(size), c->relay_path.c_str());
    if (param == nullptr) {
        sys_log_debug(nullptr, "proxy", "comm_param NULL");
        return proxy_e_bad_param;
    }
    if (param->kind != COMM_PARAM_TARGET || param->data == nullptr) {
        sys_log_debug(nullptr, "proxy", "comm_param type %u", unsigned(param->kind));
        return proxy_e_bad_param;
    }
    comm_proxy_target_t target;
    memcpy(&target, param->data, sizeof target);
    uint8_t p[proxy_packet_max];
    const uint8_t check[2] = {0x00, 0x01};
    auto text_length = [](const char *t) { return uint32_t(strnlen(t, 16)); };
    int r = ztdp_packet_init(p, sizeof p, 2, 18);
    if (r == 0) r = ztdp_add_option(p, sizeof p, proxy_opt_tunnel, c->tunnel, 4);
    if (r == 0) r = ztdp_add_item(p, sizeof p, proxy_opt_item_list, 5, proxy_sender, 4);
    if (r == 0)
        r = ztdp_add_item(p, sizeof p, proxy_opt_item_list, 9, c->user, uint32_t(strlen(c->user)));
    if (r == 0)
        r = ztdp_add_item(p, sizeof p, proxy_opt_target_list, 5, target.text[0],
                          text_length(target.text[0]));
    if (r == 0)
        r = ztdp_add_item(p, sizeof p, proxy_opt_target_list, 9, target.text[1],
                          text_length(target.text[1]));
    if (r == 0 && text_length(target.text[2]) != 0)
        r = ztdp_add_item(p, sizeof p, proxy_opt_target_list, 37, target.text[2],
                          text_length(target.text[2]));
    if (r == 0) r = ztdp_add_option(p, sizeof p, proxy_opt_check, check, sizeof check);
    if (r == 0 && size != 0) r = ztdp_add_data(p, sizeof p, buf, size);
    if (r == 0) r = ztdp_add_checksum(p, sizeof p);
    if (r != 0) return r;
    uint32_t packet_length = ztdp_packet_length(p);
    r = comm_device_write(&c->relay, &packet_length, p, timeout_ms);
    if (r != 0 && length != nullptr) *length = 0;
    return r;
}

int proxy_op_control(void *ctx, uint32_t code, uint32_t length, void *buf) {
    auto *c = static_cast<proxy_context *>(ctx);
    switch (code) {
    case COMM_PROXY_ADD_FIRST:
    case COMM_PROXY_ADD_LAST: {
        if (length != sizeof(comm_proxy_listener_t) || buf == nullptr) return proxy_e_bad_param;
        comm_proxy_listener_t l;
        memcpy(&l, buf, sizeof l);
        std::lock_guard<std::mutex> guard(c->listeners_lock);
        try {
            if (code == COMM_PROXY_ADD_FIRST)
                c->listeners.insert(c->listeners.begin(), l);
            else
                c->listeners.push_back(l);
        } catch (const std::bad_alloc &) {
            return SYS_ERROR_NOT_ENOUGH_MEMORY;
        }
        if (l.status != nullptr) l.status(l.user, c->status);
        return 0;
    }
    case COMM_PROXY_STORE:
        if (length == COMM_PROXY_RECORD_SIZE && buf != nullptr)
            memcpy(c->stored, buf, COMM_PROXY_RECORD_SIZE);
        return 0;
    default:
        return 0;
    }
}

int proxy_op_abort(void *ctx) {
    auto *c = static_cast<proxy_context *>(ctx);
    if (c->relay_created) comm_device_abort(&c->relay);
    c->stop = true;
    return 0;
}

} // namespace

int comm_proxy_check_packet(const uint8_t *packet, uint32_t length, const uint8_t tunnel[4],
                            uint32_t last_sequence, int *status, const uint8_t **payload,
                            uint32_t *payload_length) {
    *payload = nullptr;
    *payload_length = 0;
    const uint8_t *data = nullptr;
    uint32_t data_length = 0;
    if (packet == nullptr || length < 5 || !ztdp_check_packet(packet, length, &data, &data_length))
        return proxy_e_malformed;
    uint32_t mode = ztdp_packet_mode(packet);
    uint8_t type = ztdp_packet_type(packet);
    const uint8_t *value = nullptr;
    uint32_t size = 0;
    auto sender_ok = [&] {
        return ztdp_find_id(packet, length, 0, 5, &value, &size) && size == 4 &&
               memcmp(value, proxy_relay, 4) == 0;
    };
    auto tunnel_ok = [&] {
        return ztdp_find_option(packet, length, proxy_opt_tunnel, &value, &size) && size == 4 &&
               memcmp(value, tunnel, 4) == 0;
    };
    if (mode == 3) {
        *status = type == 6 ? COMM_PROXY_STATUS_REFUSED : COMM_PROXY_STATUS_ERROR;
        return 0;
    }
    if (mode == 2 && type == 18 && data != nullptr) {
        *status = 0;
        if (!sender_ok() || !tunnel_ok()) return proxy_e_malformed;
        *payload = data;
        *payload_length = data_length;
        return 0;
    }
    if (mode == 1 && type == 7) {
        *status = 0;
        if (!sender_ok() || !tunnel_ok()) return proxy_e_malformed;
        uint8_t expected[4];
        proxy_put_be32(expected, last_sequence);
        if (!ztdp_find_option(packet, length, proxy_opt_sequence, &value, &size) || size != 4 ||
            memcmp(value, expected, 4) != 0)
            return proxy_e_malformed;
        return 0;
    }
    return proxy_e_malformed;
}

extern const comm_transport_t comm_transport_proxy = {
    .prefix = "proxy:",
    VQX_CONTEXT(proxy_context),
    .create = proxy_op_create,
    .destroy = proxy_op_destroy,
    .open = proxy_op_open,
    .close = proxy_op_close,
    .read_ex = proxy_op_read,
    .write_ex = proxy_op_write,
    .flush = proxy_op_flush,
    .control = proxy_op_control,
    .abort = proxy_op_abort,
};
