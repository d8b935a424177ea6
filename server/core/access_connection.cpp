// One client connection on its own thread: the byte stream's framing (a first byte 0x80
// starts a binary request, a lower one a text line), the text replies, the TLS start, binary
// requests handed to the request handler with their final reply and the intermediate packets
// that precede it, the connection's time-outs, its admission and its end.
//
// The log lines about a connection go through the peer's log limit (access_peer_log); a
// report whose line is held back still fills the thread's last error.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/status.h"
#include "common/comm/tls.h"
#include "common/sys/error.h"
#include "common/sys/time.h"
#include "common/vqxs_packet.h"
#include "core/access_internal.h"
#include "core/dispatch.h"

namespace vqxs {

namespace {

// The connection's input buffer: one receive takes what has come up to this many bytes, so a
// request's header and data (or several lines) arrive in one receive. Data larger than the
// buffer is read straight into the request.
constexpr uint32_t input_block = 16384;

// A line about a connection of the peer, written when the peer's log limit lets it pass.
__attribute__((format(printf, 4, 5))) void peer_note(access_points *set, const char *peer,
                                                     int level, const char *fmt, ...) {
    if (!set->peer_log().admit(peer)) return;
    va_list ap;
    va_start(ap, fmt);
    vqxs_log_va(level, fmt, ap);
    va_end(ap);
}

// An error report about a connection of the peer: the thread's last error always, the log
// line when the peer's log limit lets it pass. Returns the code.
__attribute__((format(printf, 6, 7))) int peer_error(access_points *set, const char *peer,
                                                     int level, int code, int system_code,
                                                     const char *fmt, ...) {
    char text[SYS_ERROR_TEXT_SIZE];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    if (set->peer_log().admit(peer))
        return vqxs_error_set_full(level, code, SYS_ERROR_KIND_SYSTEM, system_code, "%s", text);
    sys_error_set(code, SYS_ERROR_KIND_SYSTEM, system_code, "%s", text);
    return code;
}

// A text line as its bytes come: a leading number (a client's line counter) is skipped,
// carriage returns are dropped and characters past VQXS_ACCESS_LINE_MAX too; every byte before
// the line feed is counted against VQXS_ACCESS_LINE_LIMIT.
struct line_builder {
    std::string line;
    uint32_t length = 0;
    bool number = true;
    bool done = false;

    // Takes bytes up to and including the line feed; returns how many it took.
    size_t take(const uint8_t *p, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            uint8_t c = p[i];
            if (c == '\n') {
                done = true;
                return i + 1;
            }
            ++length;
            if (number && c >= '0' && c <= '9') continue;
            number = false;
            if (c != '\r' && line.size() < VQXS_ACCESS_LINE_MAX)
                line.push_back(static_cast<char>(c));
        }
        return n;
    }
    bool too_long() const { return length > VQXS_ACCESS_LINE_LIMIT; }
};

uint32_t connection_login(vqxs_client_t *c, const char *user, uint8_t rights);

// What the commands reach of a connection (vqxs_client_login).
constexpr vqxs_client_ops_t connection_ops = {connection_login};

// One connected client; lives on its thread for the time of the session.
class client_connection {
  public:
    client_connection(access_point *ap, comm_device_t *channel, const char *peer,
                      const access_limits &limits)
        : set_(ap->set), ap_(ap), channel_(channel), limits_(limits) {
        vqxs_client_init(&client, peer, ap->relay, &connection_ops, this);
        pbuf_init(&in_);
        pbuf_init(&out_);
        input_.resize(input_block);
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
    // From a TCP endpoint other than the built-in local one, or through a relay.
    bool network() const { return (ap_->tcp && !ap_->is_default) || ap_->relay; }

  private:
    int fill(uint32_t need, uint32_t timeout_ms);
    int take(void *buf, uint32_t n, uint32_t timeout_ms);
    int read_line(uint8_t first, std::string *line);
    int read_failed(int rc);
    int write(const void *buf, uint32_t n);
    int send_packet(uint32_t command, uint32_t parameter, uint32_t system_error,
                    const uint8_t *data, uint32_t size);
    int process_binary();
    int process_text(uint8_t first);
    int run_text(const std::string &command, const std::string &argument, bool *refuse,
                 bool *start_tls);
    int text_reply(int rc);
    bool logged_in() const { return client.login_status == VQXS_LOGIN_OK && client.rights != 0; }
    // Clear text on a network endpoint that must run TLS.
    bool tls_missing() const {
        return limits_.tls_required && ap_->tcp && !ap_->is_default && !tls_on_;
    }
    static int progress(void *user, int kind, int event, uint32_t length, const void *data);

    access_points *set_;
    access_point *ap_;
    comm_device_t *channel_;
    access_limits limits_; // as they were when the connection was admitted
    pbuf_t in_;
    pbuf_t out_;
    std::vector<uint8_t> input_; // bytes received and not yet taken: [input_at_, input_end_)
    uint32_t input_at_ = 0;
    uint32_t input_end_ = 0;
    std::string reply_; // a text reply's status line and data, sent in one write
    uint16_t request_id_ = 0;
    uint32_t timeout_ = VQXS_ACCESS_TIMEOUT_MS;
    bool tls_on_ = false;
    int broken_ = 0; // a progress packet could not be written
};

// Makes at least `need` bytes (at most the buffer) ready in the input buffer: the read takes
// what has come beyond them in the same receive.
int client_connection::fill(uint32_t need, uint32_t timeout_ms) {
    uint32_t have = input_end_ - input_at_;
    if (have >= need) return 0;
    if (have == 0) {
        input_at_ = 0;
        input_end_ = 0;
    } else if (input_at_ + need > input_.size()) {
        memmove(input_.data(), input_.data() + input_at_, have);
        input_at_ = 0;
        input_end_ = have;
    }
    uint32_t n = static_cast<uint32_t>(input_.size()) - input_end_;
    int rc = comm_device_read_some(channel_, need - have, &n, input_.data() + input_end_,
                                   timeout_ms);
    input_end_ += n;
    return rc == 0 ? 0 : read_failed(rc);
}

// Exactly n bytes: those in the buffer first, then the channel.
int client_connection::take(void *buf, uint32_t n, uint32_t timeout_ms) {
    auto *p = static_cast<uint8_t *>(buf);
    uint32_t have = input_end_ - input_at_;
    uint32_t now = have < n ? have : n;
    if (now != 0) memcpy(p, input_.data() + input_at_, now);
    input_at_ += now;
    if (now == n) return 0;
    uint32_t rest = n - now;
    if (rest >= input_.size()) {
        uint32_t got = rest;
        int rc = comm_device_read(channel_, &got, p + now, timeout_ms);
        return rc == 0 ? 0 : read_failed(rc);
    }
    int rc = fill(rest, timeout_ms);
    if (rc != 0) return rc;
    memcpy(p + now, input_.data() + input_at_, rest);
    input_at_ += rest;
    return 0;
}

int client_connection::read_failed(int rc) {
    if (rc != SYS_E_CLOSING) {
        return peer_error(set_, client.peer, SYS_LOG_WARNING, VQXS_E_SYSTEM, rc,
                          "cannot read client connection: %s", client.peer);
    }
    return SYS_E_CLOSING;
}

// A text line whose first byte has come: what the buffer holds up to the line feed; the bytes
// after the line stay there for the next line or the binary request that follows. Channels
// that cannot tell what has come (pipes, serial ports, shared memory) give a byte per read.
int client_connection::read_line(uint8_t first, std::string *line) {
    line_builder b;
    b.take(&first, 1);
    while (!b.done && !b.too_long()) {
        if (input_at_ == input_end_) {
            int rc = fill(1, timeout_);
            if (rc != 0) return rc;
        }
        input_at_ += static_cast<uint32_t>(b.take(input_.data() + input_at_, input_end_ - input_at_));
    }
    if (b.too_long()) {
        return peer_error(set_, client.peer, SYS_LOG_WARNING, VQXS_E_VQXC_DATA, 0,
                          "text line longer than %u bytes: %s", VQXS_ACCESS_LINE_LIMIT,
                          client.peer);
    }
    *line = std::move(b.line);
    return 0;
}

int client_connection::write(const void *buf, uint32_t n) {
    if (n == 0) return 0;
    uint32_t sent = n;
    int rc = comm_device_write(channel_, &sent, buf, timeout_);
    if (rc == 0) return 0;
    if (rc != SYS_E_CLOSING) {
        return peer_error(set_, client.peer, SYS_LOG_ERROR, VQXS_E_SYSTEM, rc,
                          "cannot write client connection: %s", client.peer);
    }
    return SYS_E_CLOSING;
}

// Header and data go out in one write: a second write would wait for the peer's delayed
// acknowledgement of the first.
int client_connection::send_packet(uint32_t command, uint32_t parameter, uint32_t system_error,
                                   const uint8_t *data, uint32_t size) {
    uint8_t header[VQXS_PACKET_HEADER_SIZE];
    vqxs_packet_build(header, request_id_, command, parameter, system_error, data, size);
    const comm_piece_t pieces[] = {{header, sizeof header}, {data, data != nullptr ? size : 0}};
    uint32_t sent = 0;
    int rc = comm_device_write_gather(channel_, pieces, 2, &sent, timeout_);
    if (rc == 0) return 0;
    if (rc != SYS_E_CLOSING) {
        return peer_error(set_, client.peer, SYS_LOG_ERROR, VQXS_E_SYSTEM, rc,
                          "cannot write client connection: %s", client.peer);
    }
    return SYS_E_CLOSING;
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
    int rc = take(raw + 1, VQXS_PACKET_HEADER_SIZE - 1, timeout_);
    if (rc != 0) return rc;
    vqxs_packet_header_t h;
    if (vqxs_packet_check_header(raw, &h) != VQXS_PACKET_OK) {
        CLIENT_TRACE("client process bin, invalid packet header data");
        return VQXS_E_VQXC_DATA;
    }
    request_id_ = h.request_id;

    if (tls_missing()) {
        return peer_error(set_, client.peer, SYS_LOG_WARNING, VQXS_E_ACCESS_DENIED, 0,
                          "clear-text request refused, TLS required: %s", client.peer);
    }
    bool in_session = logged_in();
    uint32_t limit = in_session ? limits_.max_data : VQXS_ACCESS_PRELOGIN_DATA_MAX;
    if (h.data_size > limit) {
        peer_error(set_, client.peer, SYS_LOG_WARNING, VQXS_E_VQXC_DATA, 0,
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
        rc = take(in_.data, h.data_size, timeout_);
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
    // Before login only the commands the dispatcher's table allows pass; an unknown number
    // still goes to the dispatcher, which answers it as such.
    const vqxs_command_t *row = vqxs_command_get(h.command);
    if (!in_session && row != nullptr && !(row->flags & VQXS_CMD_BEFORE_LOGIN)) {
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
    int rc = read_line(first, &line);
    if (rc != 0) return rc;
    std::string command, argument;
    vqxs_access_split_line(line, &command, &argument);
    CLIENT_TRACE("client connection ascii command: %s",
                 command.empty() ? "<empty>" : command.c_str());

    pbuf_reset(&out_, 0);
    bool start_tls = false;
    bool refuse = false;
    int result;
    try {
        result = run_text(command, argument, &refuse, &start_tls);
    } catch (...) {
        result = vqxs_exception_to_status();
    }
    if ((rc = text_reply(result)) != 0) return rc;
    if (refuse) {
        client.stop.store(1);
        return 0;
    }
    if (result != 0 || !start_tls) return 0;
    if (input_at_ != input_end_) {
        // The handshake reads the channel itself: bytes already taken past the line would be
        // lost to it. A client waits for the answer to "tls" before it starts the handshake.
        return peer_error(set_, client.peer, SYS_LOG_WARNING, VQXS_E_VQXC_DATA, 0,
                          "data after \"tls\" before its answer: %s", client.peer);
    }

    tls_start_record_t rec{};
    rec.context = set_->tls_context();
    rec.client = 0;
    rec.handshake_timeout_ms = timeout_;
    rc = comm_device_control(channel_, COMM_CTL_TLS_START, sizeof rec, &rec);
    if (rc != 0) {
        return peer_error(set_, client.peer, SYS_LOG_WARNING, VQXS_E_SYSTEM, rc,
                          "TLS handshake failed: %s", client.peer);
    }
    tls_on_ = true;
    timeout_ = VQXS_ACCESS_TLS_TIMEOUT_MS;
    return 0;
}

// Finds the command's row and applies its flags: where TLS is required, clear text may only
// identify itself, start TLS or leave (anything else ends the connection after the reply);
// a command that needs a login is refused before one.
int client_connection::run_text(const std::string &command, const std::string &argument,
                                bool *refuse, bool *start_tls) {
    const access_text_command *row = access_text_find(command);
    if (tls_missing() && (row == nullptr || !(row->flags & ACCESS_TEXT_BEFORE_TLS))) {
        *refuse = true;
        return vqxs_error_set(SYS_LOG_WARNING, VQXS_E_ACCESS_DENIED, "TLS required");
    }
    if (row == nullptr) return vqxs_error_set(SYS_LOG_INFO, VQXS_E_QUERY, "unknown command");
    if (!(row->flags & ACCESS_TEXT_BEFORE_LOGIN) && !logged_in())
        return vqxs_error_set(SYS_LOG_INFO, VQXS_E_ACCESS_DENIED, nullptr);
    access_text_ctx ctx{set_, ap_, &client, &out_, &timeout_, logged_in(), false};
    int rc = row->run(&ctx, argument);
    *start_tls = ctx.start_tls;
    return rc;
}

// The status line and the data go out in one write: a second one would wait for the peer's
// delayed acknowledgement of the first.
int client_connection::text_reply(int rc) {
    char status[80];
    if (rc == 0) {
        uint32_t n = out_.length;
        // The count is of the text without a terminating NUL.
        if (n != 0 && out_.data[n - 1] == '\0') --n;
        int len =
            snprintf(status, sizeof status, "0 %u %s\r\n", n, client.stop.load() ? "bye" : "ok");
        reply_.assign(status, static_cast<size_t>(len));
        reply_.append(reinterpret_cast<const char *>(out_.data), n);
        return write(reply_.data(), static_cast<uint32_t>(reply_.size()));
    }
    int code = 0, kind = 0, sys_code = 0;
    const char *text = nullptr;
    sys_error_get(&code, &kind, &sys_code, &text);
    if (code == 0) code = rc;
    // A report without a text of its own answers with the status's text.
    std::string body = text != nullptr ? text : "";
    if (body.empty()) {
        const char *status_text = vqxs_status_text(code);
        if (status_text != nullptr) body = status_text;
    }
    int len = snprintf(status, sizeof status, "%u %u error\r\n", vqxs_packet_status(code),
                       static_cast<unsigned>(body.size() + 2));
    reply_.assign(status, static_cast<size_t>(len));
    reply_ += body;
    reply_ += "\r\n";
    return write(reply_.data(), static_cast<uint32_t>(reply_.size()));
}

int client_connection::serve(bool permanent) {
    while (!client.stop.load()) {
        uint8_t first = 0;
        int rc = take(&first, 1, permanent ? COMM_TIMEOUT_INFINITE : timeout_);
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
            peer_error(set_, client.peer, SYS_LOG_ERROR, VQXS_E_VQXC_DATA, 0,
                       "vqxs: invalid client data received");
            return VQXS_E_VQXC_DATA;
        }
    }
    return 0;
}

// The connection's part of command 5: the login fields under the client list's mutex, then the
// access-event callback.
uint32_t connection_login(vqxs_client_t *c, const char *user, uint8_t rights) {
    if (c == nullptr || c->owner == nullptr) return VQXS_LOGIN_NONE;
    auto *conn = static_cast<client_connection *>(c->owner);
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

} // namespace

int access_connection_thread(comm_device_t *channel, void *user) {
    auto *ap = static_cast<access_point *>(user);
    access_points *set = ap->set;
    char peer[VQXS_PEER_SIZE] = "";
    if (!ap->peer_override.empty()) {
        snprintf(peer, sizeof peer, "%s", ap->peer_override.c_str());
    } else if (comm_device_control(channel, COMM_CTL_REMOTE_ADDRESS, sizeof peer, peer) != 0) {
        snprintf(peer, sizeof peer, "?");
    }
    peer_note(set, peer, SYS_LOG_NOTICE, "client connection open <%s>, permanent <%d>", peer,
              ap->permanent ? 1 : 0);
    vqxs_set_thread_language();
    if (ap->tcp) {
        uint8_t on = 1;
        comm_device_control(channel, COMM_CTL_NODELAY, 1, &on);
    }

    try {
        access_limits limits = set->limits();
        client_connection conn(ap, channel, peer, limits);
        vqxs_clients_t *clients = set->clients();
        // Counted and listed in one step, so that two arrivals cannot both pass a cap.
        access_census census;
        access_refusal refusal;
        int rc = 0;
        {
            sys::mutex_guard g(&clients->mutex);
            census.total = static_cast<uint32_t>(clients->list.size());
            for (const vqxs_client_t *c : clients->list) {
                if (c->ops != &connection_ops || c->owner == nullptr) continue;
                if (!static_cast<const client_connection *>(c->owner)->network()) continue;
                ++census.network;
                if (strcmp(c->peer, conn.client.peer) == 0) ++census.same_peer;
            }
            refusal = access_admit(limits, census, conn.network(), set->local_reserve());
            if (refusal == access_refusal::none) rc = vqxs_clients_add(clients, &conn.client);
        }
        switch (refusal) {
        case access_refusal::none:
            break;
        case access_refusal::full:
            peer_note(set, peer, SYS_LOG_WARNING, "client connection refused <%s>: %u connections",
                      peer, census.total);
            return 0;
        case access_refusal::reserved:
            peer_note(set, peer, SYS_LOG_WARNING,
                      "client connection refused <%s>: %u connections, the rest kept for local "
                      "clients",
                      peer, census.total);
            return 0;
        case access_refusal::peer:
            peer_note(set, peer, SYS_LOG_WARNING,
                      "client connection refused <%s>: %u connections from this address", peer,
                      census.same_peer);
            return 0;
        }
        if (rc != 0) return 0;

        try {
            rc = conn.serve(ap->permanent);
        } catch (...) {
            rc = vqxs_exception_to_status();
        }
        if (rc == 0) {
            peer_note(set, peer, SYS_LOG_NOTICE, "client connection close <%s>", peer);
        } else {
            int code = 0, kind = 0, sys_code = 0;
            sys_error_get(&code, &kind, &sys_code, nullptr);
            if (sys_code != 0)
                peer_error(set, peer, SYS_LOG_WARNING, VQXS_E_SYSTEM, sys_code,
                           "closing client connection due to error: %s", peer);
            else
                peer_error(set, peer, SYS_LOG_WARNING, rc, 0,
                           "closing client connection due to error: %s", peer);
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

} // namespace vqxs
