#include "core/access.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>

#include "common/cfg.h"
#include "common/comm/inet.h"
#include "common/comm/socket.h"
#include "common/comm/tls.h"
#include "common/sys/error.h"
#include "common/sys/time.h"
#include "common/vqxs_packet.h"
#include "core/dispatch.h"
#include "core/status.h"

sys_debug_category_t vqxs_debug_client;

namespace {

[[maybe_unused]] const int g_client_category =
    sys_debug_trace_register(&vqxs_debug_client, "client");

// Answer of "tls" without a TLS context.
constexpr int status_tls_not_supported = 0x3000002e;

#define CLIENT_TRACE(...) SYS_LOG_TRACE(vqxs_debug_client.number, "client", __VA_ARGS__)

bool starts_with(const char *text, const char *prefix) {
    return strncmp(text, prefix, strlen(prefix)) == 0;
}

uint16_t port_of_address_text(const char *text) {
    const char *colon = strrchr(text, ':');
    if (colon == nullptr) return 0;
    unsigned long v = strtoul(colon + 1, nullptr, 10);
    return v <= 0xFFFF ? static_cast<uint16_t>(v) : 0;
}

} // namespace

namespace vqxs {

struct access_point {
    access_points *set = nullptr;
    std::string text; // as configured
    std::string path;
    bool is_default = false;
    bool permanent = false;
    bool tcp = false;
    bool relay = false;
    sys_thread_t thread;
    bool thread_started = false;
    comm_device_t channel;
    bool channel_created = false;
    std::atomic<int> start_status{0};
    std::atomic<bool> ended{false};
    std::string peer_override; // written by a relay link before the connection starts
    uint16_t port = 0;         // local port of a TCP endpoint once listening
};

namespace {

// One connected client; lives on its thread for the time of the session.
class client_connection {
  public:
    client_connection(access_point *ap, comm_device_t *channel, const char *peer)
        : set_(ap->set), ap_(ap), channel_(channel) {
        vqxs_client_init(&client, peer, ap->relay, this);
        pbuf_init(&in_);
        pbuf_init(&out_);
    }
    ~client_connection() {
        pbuf_free(&in_);
        pbuf_free(&out_);
    }
    client_connection(const client_connection &) = delete;
    client_connection &operator=(const client_connection &) = delete;

    // 0 when the session ended normally; otherwise a status whose report is the thread's
    // last error.
    int serve(bool permanent);

    vqxs_client_t client;
    access_points *set() const { return set_; }

  private:
    int read(void *buf, uint32_t n, uint32_t timeout_ms);
    int read_rest(void *buf, uint32_t n, uint32_t timeout_ms);
    int read_failed(int rc);
    int write(const void *buf, uint32_t n);
    int send_packet(uint32_t command, uint32_t parameter, uint32_t system_error,
                    const uint8_t *data, uint32_t size);
    int process_binary();
    int process_text(uint8_t first);
    int run_text(const std::string &command, const std::string &argument, bool *start_tls);
    int text_reply(int rc);
    bool logged_in() const {
        return client.login_status == VQXS_LOGIN_OK && client.rights != 0;
    }
    // Clear text on a network endpoint that must run TLS.
    bool tls_missing() const {
        return set_->limits().tls_required && ap_->tcp && !ap_->is_default && !tls_on_;
    }
    static int progress(void *user, int kind, int event, uint32_t length, const void *data);

    access_points *set_;
    access_point *ap_;
    comm_device_t *channel_;
    pbuf_t in_;
    pbuf_t out_;
    uint16_t request_id_ = 0;
    uint32_t timeout_ = VQXS_ACCESS_TIMEOUT_MS;
    bool tls_on_ = false;
    int broken_ = 0; // a progress packet could not be written
};

int client_connection::read(void *buf, uint32_t n, uint32_t timeout_ms) {
    uint32_t got = n;
    int rc = comm_device_read(channel_, &got, buf, timeout_ms);
    return rc == 0 ? 0 : read_failed(rc);
}

int client_connection::read_failed(int rc) {
    if (rc != SYS_E_CLOSING) {
        return vqxs_error_set_sys(SYS_LOG_WARNING, VQXS_E_SYSTEM, rc,
                                  "cannot read client connection: %s", client.peer);
    }
    return SYS_E_CLOSING;
}

// The rest of a packet whose first byte has come. On a clear-text TCP connection the bytes
// already received are taken from the socket at once: the channel's read waits for the socket
// before every receive, a system call per part of every request. Whatever has not arrived yet
// is read through the channel, with its time-out, abort and results.
int client_connection::read_rest(void *buf, uint32_t n, uint32_t timeout_ms) {
    uint32_t got = 0;
    int32_t fd = -1;
    if (ap_->tcp && !ap_->relay && !tls_on_ && !channel_->closing && !channel_->aborted &&
        comm_device_control(channel_, COMM_CTL_GET_SOCKET, sizeof fd, &fd) == 0 && fd >= 0) {
        ssize_t r = recv(fd, buf, n, MSG_DONTWAIT);
        if (r > 0) {
            got = static_cast<uint32_t>(r);
        } else if (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            // The socket's error is taken by this receive; report it as the channel would.
            int rc = sock_error_code(errno);
            return read_failed(channel_->closing ? SYS_E_CLOSING : rc);
        }
    }
    if (got == n) return 0;
    return read(static_cast<uint8_t *>(buf) + got, n - got, timeout_ms);
}

int client_connection::write(const void *buf, uint32_t n) {
    if (n == 0) return 0;
    uint32_t sent = n;
    int rc = comm_device_write(channel_, &sent, buf, timeout_);
    if (rc == 0) return 0;
    if (rc != SYS_E_CLOSING) {
        return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_SYSTEM, rc,
                                  "cannot write client connection: %s", client.peer);
    }
    return SYS_E_CLOSING;
}

int client_connection::send_packet(uint32_t command, uint32_t parameter, uint32_t system_error,
                                   const uint8_t *data, uint32_t size) {
    // Header and a small answer go out in one write: two writes would leave the second to
    // wait for the peer's delayed acknowledgement.
    constexpr uint32_t joined_max = 16384;
    uint8_t packet[VQXS_PACKET_HEADER_SIZE + joined_max];
    vqxs_packet_build(packet, request_id_, command, parameter, system_error, data, size);
    if (size <= joined_max) {
        if (size != 0) memcpy(packet + VQXS_PACKET_HEADER_SIZE, data, size);
        return write(packet, VQXS_PACKET_HEADER_SIZE + size);
    }
    int rc = write(packet, VQXS_PACKET_HEADER_SIZE);
    return rc != 0 ? rc : write(data, size);
}

int client_connection::progress(void *user, int, int event, uint32_t length, const void *data) {
    auto *self = static_cast<client_connection *>(user);
    if (self->broken_ != 0) return self->broken_;
    if (length != 0 && data == nullptr) length = 0;
    int rc = self->send_packet(VQXS_PACKET_PROGRESS, static_cast<uint32_t>(event), 0,
                               static_cast<const uint8_t *>(data), length);
    if (rc != 0) self->broken_ = rc;
    return rc;
}

int client_connection::process_binary() {
    uint8_t raw[VQXS_PACKET_HEADER_SIZE];
    raw[0] = VQXS_PACKET_MARK;
    int rc = read_rest(raw + 1, VQXS_PACKET_HEADER_SIZE - 1, timeout_);
    if (rc != 0) return rc;
    vqxs_packet_header_t h;
    if (vqxs_packet_check_header(raw, &h) != VQXS_PACKET_OK) {
        CLIENT_TRACE("client process bin, invalid packet header data");
        return VQXS_E_VQXC_DATA;
    }
    request_id_ = h.request_id;

    if (tls_missing()) {
        return vqxs_error_set(SYS_LOG_WARNING, VQXS_E_ACCESS_DENIED,
                              "clear-text request refused, TLS required: %s", client.peer);
    }
    bool in_session = logged_in();
    uint32_t limit = in_session ? set_->limits().max_data : VQXS_ACCESS_PRELOGIN_DATA_MAX;
    if (h.data_size > limit) {
        vqxs_error_set(SYS_LOG_WARNING, VQXS_E_VQXC_DATA,
                       "request of %u bytes refused (limit %u%s): %s", h.data_size, limit,
                       in_session ? "" : " before login", client.peer);
        send_packet(VQXS_PACKET_REPLY, vqxs_packet_status(VQXS_E_VQXC_DATA), 0, nullptr, 0);
        return VQXS_E_VQXC_DATA;
    }

    if (pbuf_reset(&in_, h.data_size) != 0) {
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_NO_MEMORY,
                              "no memory for client data buffer: %u bytes", h.data_size);
    }
    if (h.data_size != 0) {
        rc = read_rest(in_.data, h.data_size, timeout_);
        if (rc != 0) return rc;
        if (vqxs_packet_check_data(&h, in_.data) != VQXS_PACKET_OK) {
            CLIENT_TRACE("client process bin, invalid data control sum");
            return VQXS_E_VQXC_DATA;
        }
    }
    in_.length = h.data_size;
    in_.cursor = 0;
    pbuf_reset(&out_, 0);

    CLIENT_TRACE("client process bin, cmd: %d, param: %lu", static_cast<int>(h.command),
                 static_cast<unsigned long>(h.parameter));
    int result;
    // Before login only the login and the end of the session pass; an unknown number still
    // goes to the dispatcher, which answers it as such.
    if (!in_session && h.command != 3 && h.command != 5 && vqxs_command_get(h.command)) {
        result = vqxs_error_set(SYS_LOG_INFO, VQXS_E_ACCESS_DENIED,
                                "command %u refused before login: %s", h.command, client.peer);
    } else {
        vqxs_call_t cp{};
        cp.command = h.command;
        cp.parameter = h.parameter;
        cp.request = &in_;
        cp.reply = &out_;
        cp.connection = &client;
        cp.rights = client.rights;
        vqxs_host_sink_t sink{progress, this};
        try {
            result = set_->handler() ? set_->handler()(&sink, &cp) : VQXS_E_NOT_SUPPORTED;
        } catch (const vqxs::error &e) {
            // Reported where it was thrown; taken here without a second throw, which would
            // cost as much again as the first one.
            result = e.status();
        } catch (...) {
            result = vqxs_exception_to_status();
        }
    }
    CLIENT_TRACE("client process bin, status: %d", result);
    if (broken_ != 0) return broken_;

    uint32_t status = 0;
    uint32_t system_error = 0;
    if (result == VQXS_E_BYE) {
        client.stop.store(1);
    } else if (result != 0) {
        int code = 0, kind = 0, sys_code = 0;
        sys_error_get(&code, &kind, &sys_code, nullptr);
        status = vqxs_packet_status(result);
        system_error = static_cast<uint32_t>(sys_code);
    }
    return send_packet(VQXS_PACKET_REPLY, status, system_error, out_.data, out_.length);
}

int client_connection::process_text(uint8_t first) {
    std::string line;
    uint8_t c = first;
    int rc;
    // A leading number (a client's line counter) is not part of the command.
    while (c >= '0' && c <= '9') {
        if ((rc = read(&c, 1, timeout_)) != 0) return rc;
    }
    while (c != '\n') {
        if (c != '\r' && line.size() < VQXS_ACCESS_LINE_MAX) line.push_back(static_cast<char>(c));
        if ((rc = read(&c, 1, timeout_)) != 0) return rc;
    }
    std::string command, argument;
    vqxs_access_split_line(line, &command, &argument);
    CLIENT_TRACE("client connection ascii command: %s", command.empty() ? "<empty>" : command.c_str());

    pbuf_reset(&out_, 0);
    bool start_tls = false;
    bool refuse = false;
    int result;
    try {
        if (tls_missing() && !(command.empty() || command == "id" || command == "ver" ||
                               command == "tls" || command == "quit" || command == "exit" ||
                               command == "bye")) {
            refuse = true;
            result = vqxs_error_set(SYS_LOG_WARNING, VQXS_E_ACCESS_DENIED, "TLS required");
        } else {
            result = run_text(command, argument, &start_tls);
        }
    } catch (...) {
        result = vqxs_exception_to_status();
    }
    if ((rc = text_reply(result)) != 0) return rc;
    if (refuse) {
        client.stop.store(1);
        return 0;
    }
    if (result != 0 || !start_tls) return 0;

    tls_start_record_t rec{};
    rec.context = set_->tls_context();
    rec.client = 0;
    rec.handshake_timeout_ms = timeout_;
    rc = comm_device_control(channel_, COMM_CTL_TLS_START, sizeof rec, &rec);
    if (rc != 0) {
        return vqxs_error_set_sys(SYS_LOG_WARNING, VQXS_E_SYSTEM, rc, "TLS handshake failed: %s",
                                  client.peer);
    }
    tls_on_ = true;
    timeout_ = VQXS_ACCESS_TLS_TIMEOUT_MS;
    return 0;
}

int client_connection::run_text(const std::string &command, const std::string &argument,
                                bool *start_tls) {
    const access_identity &id = set_->identity();
    std::string data;
    if (command.empty()) {
        return 0;
    } else if (command == "quit" || command == "exit" || command == "bye") {
        client.stop.store(1);
        return 0;
    } else if (command == "id") {
        bool announce = !ap_->is_default && set_->tls_available();
        data = id.banner + (announce ? " TLS" : "") + "\r\n" + id.system + "\r\n" + id.hardware +
               "\r\n";
    } else if (command == "ver") {
        data = id.banner + "\r\n";
    } else if (command == "sys") {
        data = id.system + "\r\n";
    } else if (command == "hw") {
        data = id.hardware + "\r\n";
    } else if (command == "uptime") {
        uint64_t up = sys_tick_sec() - id.open_tick_sec;
        char text[96];
        snprintf(text, sizeof text, "%lu (up %u days %02u:%02u:%02u)\r\n",
                 static_cast<unsigned long>(up), static_cast<unsigned>(up / 86400),
                 static_cast<unsigned>(up / 3600 % 24), static_cast<unsigned>(up / 60 % 60),
                 static_cast<unsigned>(up % 60));
        data = text;
    } else if (command == "name") {
        data = set_->site_name() + "\r\n";
    } else if (command == "list") {
        // Channel paths tell where the instruments are: only for a logged-in user.
        if (!logged_in()) return vqxs_error_set(SYS_LOG_INFO, VQXS_E_ACCESS_DENIED, nullptr);
        if (!set_->devices()) {
            return vqxs_error_set(SYS_LOG_INFO, VQXS_E_NOT_SUPPORTED,
                                  "device list: no device manager in this engine");
        }
        return set_->devices()(&out_);
    } else if (command == "tls") {
        if (!set_->tls_available() || !ap_->tcp)
            return vqxs_error_set(SYS_LOG_INFO, status_tls_not_supported, "TLS not supported");
        *start_tls = true;
        return 0;
    } else if (command == "timeout") {
        unsigned long ms = strtoul(argument.c_str(), nullptr, 10);
        if (argument.empty() || !isdigit(static_cast<unsigned char>(argument[0])) || ms == 0 ||
            ms > 0xFFFFFFFFul)
            ms = VQXS_ACCESS_TIMEOUT_MS;
        timeout_ = static_cast<uint32_t>(ms);
        return 0;
    } else {
        return vqxs_error_set(SYS_LOG_INFO, VQXS_E_QUERY, "unknown command");
    }
    if (pbuf_assign(&out_, data.data(), static_cast<uint32_t>(data.size())) != 0)
        return vqxs_error_no_memory();
    return 0;
}

int client_connection::text_reply(int rc) {
    char status[80];
    if (rc == 0) {
        uint32_t n = out_.length;
        // The count is of the text without a terminating NUL.
        if (n != 0 && out_.data[n - 1] == '\0') --n;
        int len = snprintf(status, sizeof status, "0 %u %s\r\n", n,
                           client.stop.load() ? "bye" : "ok");
        int w = write(status, static_cast<uint32_t>(len));
        return w != 0 ? w : write(out_.data, n);
    }
    int code = 0, kind = 0, sys_code = 0;
    const char *text = nullptr;
    sys_error_get(&code, &kind, &sys_code, &text);
    if (code == 0) code = rc;
    std::string body = text != nullptr ? text : "";
    int len = snprintf(status, sizeof status, "%u %u error\r\n", vqxs_packet_status(code),
                       static_cast<unsigned>(body.size() + 2));
    body += "\r\n";
    int w = write(status, static_cast<uint32_t>(len));
    return w != 0 ? w : write(body.data(), static_cast<uint32_t>(body.size()));
}

int client_connection::serve(bool permanent) {
    while (!client.stop.load()) {
        uint8_t first = 0;
        int rc = read(&first, 1, permanent ? COMM_TIMEOUT_INFINITE : timeout_);
        if (rc == SYS_E_CLOSING) return 0; // the endpoint is being stopped
        if (rc != 0) return rc;
        if (first == VQXS_PACKET_MARK) {
            rc = process_binary();
            timeout_ = VQXS_ACCESS_TIMEOUT_MS;
        } else if (first < VQXS_PACKET_MARK) {
            rc = process_text(first);
        } else {
            rc = VQXS_E_VQXC_DATA;
        }
        if (rc == SYS_E_CLOSING) return 0;
        if (rc != 0) {
            vqxs_error_set(SYS_LOG_ERROR, VQXS_E_VQXC_DATA, "vqxs: invalid client data received");
            return VQXS_E_VQXC_DATA;
        }
    }
    return 0;
}

// The handler of every accepted client (and of the one session of a permanent endpoint).
int connection_thread(comm_device_t *channel, void *user) {
    auto *ap = static_cast<access_point *>(user);
    access_points *set = ap->set;
    char peer[VQXS_PEER_SIZE] = "";
    if (!ap->peer_override.empty()) {
        snprintf(peer, sizeof peer, "%s", ap->peer_override.c_str());
    } else if (comm_device_control(channel, COMM_CTL_REMOTE_ADDRESS, sizeof peer, peer) != 0) {
        snprintf(peer, sizeof peer, "?");
    }
    vqxs_log(SYS_LOG_NOTICE, "client connection open <%s>, permanent <%d>", peer,
             ap->permanent ? 1 : 0);
    vqxs_set_thread_language();
    if (ap->tcp) {
        uint8_t on = 1;
        comm_device_control(channel, COMM_CTL_NODELAY, 1, &on);
    }

    try {
        client_connection conn(ap, channel, peer);
        vqxs_clients_t *clients = set->clients();
        // Counted and listed in one step, so that two arrivals cannot both pass the cap.
        sys_mutex_lock(&clients->mutex);
        uint32_t count = static_cast<uint32_t>(clients->list.size());
        int rc = count >= set->limits().max_connections ? VQXS_E_BUSY
                                                        : vqxs_clients_add(clients, &conn.client);
        sys_mutex_unlock(&clients->mutex);
        if (rc == VQXS_E_BUSY) {
            vqxs_log(SYS_LOG_WARNING, "client connection refused <%s>: %u connections", peer,
                     count);
            return 0;
        }
        if (rc != 0) return 0;

        try {
            rc = conn.serve(ap->permanent);
        } catch (...) {
            rc = vqxs_exception_to_status();
        }
        if (rc == 0) {
            vqxs_log(SYS_LOG_NOTICE, "client connection close <%s>", peer);
        } else {
            int code = 0, kind = 0, sys_code = 0;
            sys_error_get(&code, &kind, &sys_code, nullptr);
            if (sys_code != 0)
                vqxs_error_set_sys(SYS_LOG_WARNING, VQXS_E_SYSTEM, sys_code,
                                   "closing client connection due to error: %s", peer);
            else
                vqxs_error_set(SYS_LOG_WARNING, rc, "closing client connection due to error: %s",
                               peer);
        }
        vqxs_clients_remove(clients, &conn.client);
        if (conn.client.rights != 0) {
            vqxs_clients_set_login(clients, &conn.client, conn.client.user, 0,
                                   VQXS_LOGIN_LOGGED_OUT, conn.client.login_time);
            set->access_event(&conn.client);
        }
    } catch (...) {
        vqxs_exception_to_status();
    }
    return 0;
}

int listener_thread(void *arg) {
    auto *ap = static_cast<access_point *>(arg);
    vqxs_set_thread_language();
    vqxs_log(SYS_LOG_NOTICE, "access point start <%s>", ap->path.c_str());
    int rc = comm_device_server_run(&ap->channel, nullptr, connection_thread, ap);
    if (rc == 0) {
        vqxs_log(SYS_LOG_NOTICE, "access point close server <%s>", ap->path.c_str());
    } else {
        ap->start_status.store(rc);
    }
    ap->ended.store(true);
    return rc;
}

} // namespace

access_points::access_points(std::string site_name, vqxs_clients_t *clients,
                             access_identity identity, access_device_lister devices)
    : site_name_(std::move(site_name)), clients_(clients), identity_(std::move(identity)),
      devices_(std::move(devices)) {}

access_points::~access_points() {
    close_connections();
    if (tls_ != nullptr) {
        SSL_CTX *ctx = tls_;
        comm_transport_inet.control(nullptr, COMM_CTL_TLS_CONTEXT_FREE, sizeof ctx, &ctx);
        tls_ = nullptr;
    }
}

void access_points::read_settings(const cfg_node_t *tree) {
    access_limits l;
    int v = cfg_get_int_at(tree, "access", "max_connections",
                           static_cast<int>(VQXS_ACCESS_DEFAULT_CONNECTIONS_MAX));
    if (v > 0) l.max_connections = static_cast<uint32_t>(v);
    v = cfg_get_int_at(tree, "access", "max_data", static_cast<int>(VQXS_ACCESS_DEFAULT_DATA_MAX));
    // Never below what a client may send before it logs in.
    if (v > 0) l.max_data = std::max(static_cast<uint32_t>(v), VQXS_ACCESS_PRELOGIN_DATA_MAX);
    l.tls_required = cfg_get_int_at(tree, "ssl", "required", 0) != 0;
    limits_ = l;
}

void access_points::start(const cfg_node_t *tree, const char *keys_dir, bool add_default,
                          access_request_handler handler, access_event_callback on_access) {
    handler_ = std::move(handler);
    on_access_ = std::move(on_access);
    read_settings(tree);
    if (tls_ == nullptr && cfg_get_int_at(tree, "ssl", "enable", 0) != 0) {
        std::string dir = keys_dir != nullptr ? keys_dir : "";
        std::string cert = dir + "/cert.pem";
        std::string key = dir + "/key.pem";
        tls_context_record_t rec{cert.c_str(), key.c_str(), nullptr, nullptr};
        int rc = comm_transport_inet.control(nullptr, COMM_CTL_TLS_CONTEXT_NEW, sizeof rec, &rec);
        if (rc == 0) {
            tls_ = rec.context;
        } else {
            vqxs_log(SYS_LOG_ERROR,
                     "cannot set up TLS from <%s> and <%s> (0x%08X): clients are offered no TLS",
                     cert.c_str(), key.c_str(), static_cast<unsigned>(rc));
        }
    }
    if (limits_.tls_required && tls_ == nullptr)
        vqxs_log(SYS_LOG_ERROR, "TLS required but not available: network clients are refused");
    if (add_default) create_endpoint(default_path_.c_str(), true);
    start_endpoints(tree);
}

void access_points::start_endpoints(const cfg_node_t *tree) {
    read_settings(tree);
    cfg_iter_t it;
    if (!cfg_values_begin(tree, "server", &it)) return;
    std::vector<std::string> texts;
    while (const char *key = cfg_iter_next_key(&it))
        texts.emplace_back(key);
    for (const std::string &t : texts) {
        CLIENT_TRACE("start %s", t.c_str());
        create_endpoint(t.c_str(), false);
    }
}

void access_points::create_endpoint(const char *text, bool is_default) {
    vqxs_log(SYS_LOG_NOTICE, "access point start <%s>", text);
    vqxs_access_path_t np;
    if (vqxs_access_normalise(text, &np) != 0) {
        throw vqxs::error(SYS_LOG_ERROR, VQXS_E_CONFIG_INVALID, 0, "unknown access point type: %s",
                          text);
    }
    auto ap = std::make_unique<access_point>();
    ap->set = this;
    ap->text = text;
    ap->path = np.path;
    ap->is_default = is_default;
    ap->permanent = np.permanent;
    ap->tcp = np.tcp;
    sys_thread_init(&ap->thread);
    comm_device_init(&ap->channel);
    int rc = comm_device_create(&ap->channel, ap->path.c_str());
    if (rc == COMM_E_NO_TRANSPORT) {
        throw vqxs::error(SYS_LOG_ERROR, VQXS_E_ACCESS_POINT, 0, "path not found: %s",
                          ap->path.c_str());
    }
    if (rc != 0) {
        throw vqxs::error(SYS_LOG_ERROR, VQXS_E_ACCESS_POINT, rc, "cannot create channel <%s>",
                          ap->path.c_str());
    }
    ap->channel_created = true;
    rc = sys_thread_create(&ap->thread, listener_thread, ap.get(), 1);
    if (rc != 0) {
        comm_device_destroy(&ap->channel);
        throw vqxs::error(SYS_LOG_ERROR, VQXS_E_ACCESS_POINT, rc,
                          "cannot open access point server <%s>", ap->path.c_str());
    }
    ap->thread_started = true;
    while (!comm_device_server_is_ready(&ap->channel) && ap->start_status.load() == 0 &&
           !ap->ended.load())
        sys_yield();
    rc = ap->start_status.load();
    if (rc != 0) {
        sys_thread_join(&ap->thread, nullptr);
        sys_thread_close(&ap->thread);
        comm_device_destroy(&ap->channel);
        throw vqxs::error(SYS_LOG_ERROR, VQXS_E_ACCESS_POINT, rc,
                          "cannot open access point server <%s>", ap->path.c_str());
    }
    if (ap->tcp) {
        char local[128] = "";
        if (comm_device_control(&ap->channel, COMM_CTL_LOCAL_HOST_PORT, sizeof local, local) == 0)
            ap->port = port_of_address_text(local);
    }
    {
        std::lock_guard<std::mutex> g(mutex_);
        if (!is_default && !recorded_ && np.recorded_port >= 0) {
            recorded_ = true;
            recorded_port_ = static_cast<uint16_t>(np.recorded_port);
        }
        endpoints_.push_back(std::move(ap));
    }
    vqxs_log(SYS_LOG_NOTICE, "access point started <%s>", text);
}

void access_points::stop_endpoint(access_point *ap) {
    vqxs_log(SYS_LOG_NOTICE, "access point stop <%s> open %u", ap->path.c_str(),
             static_cast<unsigned>(ap->channel.open));
    comm_device_server_shutdown(&ap->channel);
    vqxs_log(SYS_LOG_NOTICE, "access point shut down %s", ap->path.c_str());
    if (ap->thread_started) {
        sys_thread_join(&ap->thread, nullptr);
        sys_thread_close(&ap->thread);
    }
    ap->thread_started = false;
    vqxs_log(SYS_LOG_NOTICE, "access point thread joined %s", ap->path.c_str());
    // Waits until every connection of the endpoint has ended.
    comm_device_server_close(&ap->channel);
    if (ap->channel_created) comm_device_destroy(&ap->channel);
    ap->channel_created = false;
}

void access_points::stop_endpoints() {
    CLIENT_TRACE("stop endpoints");
    std::vector<std::unique_ptr<access_point>> stopping;
    {
        std::lock_guard<std::mutex> g(mutex_);
        std::vector<std::unique_ptr<access_point>> kept;
        for (auto &ap : endpoints_) {
            CLIENT_TRACE("stop %s default %u", ap->path.c_str(), ap->is_default ? 1u : 0u);
            if (ap->is_default) {
                CLIENT_TRACE("default endpoint, leave it");
                kept.push_back(std::move(ap));
            } else {
                stopping.push_back(std::move(ap));
            }
        }
        endpoints_ = std::move(kept);
        // A rebuilt configuration records its own port.
        recorded_ = false;
        recorded_port_ = 0;
    }
    for (auto &ap : stopping)
        stop_endpoint(ap.get());
    vqxs_log(SYS_LOG_NOTICE, "client manager: stop done");
}

void access_points::close_connections() {
    CLIENT_TRACE("closing client connections ...");
    std::vector<std::unique_ptr<access_point>> stopping;
    {
        std::lock_guard<std::mutex> g(mutex_);
        stopping = std::move(endpoints_);
        endpoints_.clear();
    }
    for (auto &ap : stopping)
        stop_endpoint(ap.get());
}

uint32_t access_points::connection_count() {
    return vqxs_clients_count(clients_);
}

bool access_points::recorded_port(uint16_t *port) const {
    std::lock_guard<std::mutex> g(mutex_);
    if (recorded_ && port != nullptr) *port = recorded_port_;
    return recorded_;
}

std::vector<uint16_t> access_points::listening_ports() {
    std::lock_guard<std::mutex> g(mutex_);
    std::vector<uint16_t> ports;
    for (auto &ap : endpoints_)
        ports.push_back(ap->port);
    return ports;
}

} // namespace vqxs

void vqxs_access_split_line(const std::string &line, std::string *command, std::string *argument) {
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    size_t i = 0;
    while (i < line.size() && blank(line[i]))
        ++i;
    size_t start = i;
    while (i < line.size() && !blank(line[i]))
        ++i;
    *command = line.substr(start, i - start);
    while (i < line.size() && blank(line[i]))
        ++i;
    *argument = line.substr(i);
}

int vqxs_access_normalise(const char *text, vqxs_access_path_t *out) {
    *out = vqxs_access_path_t{};
    if (strcmp(text, "tcp") == 0 || strcmp(text, "tcp:") == 0 || strcmp(text, "inet:tcp") == 0) {
        out->path = VQXS_ACCESS_TCP_ENDPOINT;
        out->tcp = true;
        out->recorded_port = VQXS_ACCESS_TCP_PORT;
    } else if (starts_with(text, "inet:")) {
        out->path = text;
        out->tcp = inet_path_kind(text + 5, nullptr) == INET_KIND_TCP;
        // The port is the number after the second '/' behind the prefix.
        const char *first = strchr(text + 5, '/');
        const char *second = first != nullptr ? strchr(first + 1, '/') : nullptr;
        if (second != nullptr)
            out->recorded_port = static_cast<uint16_t>(strtoul(second + 1, nullptr, 10));
    } else if (starts_with(text, "serial:")) {
        out->path = text;
        if (strchr(text + 7, ':') == nullptr) out->path += ":9600/8/n/1/rtscts";
        out->permanent = true;
    } else if (starts_with(text, "pipe:")) {
        out->path = text;
    } else if (starts_with(text, "shm:")) {
        out->path = text;
        out->permanent = true;
    } else {
        return VQXS_E_CONFIG_INVALID;
    }
    return 0;
}

uint32_t vqxs_access_login(vqxs_client_t *c, const char *user, uint8_t rights) {
    // Only a connection of the access points can hold a login.
    if (c == nullptr || c->owner == nullptr) return VQXS_ACCESS_LOGIN_REFUSED;
    auto *conn = static_cast<vqxs::client_connection *>(c->owner);
    vqxs_clients_t *clients = conn->set()->clients();
    uint32_t status;
    if (rights == 0) {
        // A refused login leaves nothing of an earlier one behind.
        vqxs_clients_set_login(clients, c, "", 0, VQXS_LOGIN_NONE, 0xFFFFFFFFu);
        status = VQXS_LOGIN_NONE;
    } else {
        vqxs_clients_set_login(clients, c, user != nullptr ? user : "", rights, VQXS_LOGIN_OK,
                               sys_time_now());
        status = VQXS_LOGIN_OK;
    }
    conn->set()->access_event(c);
    return status;
}

int vqxs_access_device_line(pbuf_t *out, uint32_t number, uint32_t status, const char *type,
                            const char *name, const char *path) {
    char shown[512];
    comm_path_for_log(path != nullptr ? path : "", shown, sizeof shown);
    char head[32];
    snprintf(head, sizeof head, "%u;%u;", number, status);
    std::string line = std::string(head) + (type ? type : "") + ";" + (name ? name : "") + ";" +
                       shown + "\n";
    return pbuf_put_bytes(out, line.data(), static_cast<uint32_t>(line.size()));
}

