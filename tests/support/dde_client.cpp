/*
 * Turns DDE messages into frames on a socket and cuts the incoming bytes back into messages.
 * Outgoing messages pass through send and send_raw; incoming bytes are gathered by fill in a
 * buffer that receive decodes from the front. A connection has to be opened first, and close drops
 * the buffer and the end mark so that the object can serve another one.
 */
#include "dde_client.h"

#include <cctype>
#include <cerrno>
#include <chrono>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "common/comm/pipe.h"

namespace vqx_test {

dde_client::~dde_client() {
    close();
}

int dde_client::open(const char *service) {
    close();
    std::string name = "dde-";
    // Lower case makes "ABC" connect to "dde-abc"; the cast is needed because tolower is undefined
    // for negative char values.
    for (const char *p = service; *p; ++p)
        name += char(tolower(static_cast<unsigned char>(*p)));
    return comm_pipe_connect(name.c_str(), &fd_);
}

void dde_client::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    in_.clear();
    eof_ = false;
}

bool dde_client::send_raw(const void *data, size_t size) {
    const auto *p = static_cast<const unsigned char *>(data);
    while (size > 0) {
        // The socket may take part of the data, hence the loop; MSG_NOSIGNAL turns a closed peer
        // into false instead of a SIGPIPE.
        ssize_t n = ::send(fd_, p, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

bool dde_client::send(char kind, const char *f0, const char *f1) {
    sys_dde_message_t m;
    unsigned char frame[2 + SYS_DDE_MESSAGE_MAX];
    size_t n = 0;
    if (sys_dde_message_set(&m, kind, f0, f1) != 0) return false;
    if (sys_dde_message_encode(&m, frame, sizeof frame, &n) != 0) return false;
    return send_raw(frame, n);
}

// Reads what arrives within timeout_ms (one read); false on time-out or end.
bool dde_client::fill(int timeout_ms) {
    if (fd_ < 0 || eof_) return false;
    pollfd p = {fd_, POLLIN, 0};
    int r;
    do {
        r = poll(&p, 1, timeout_ms);
    } while (r < 0 && errno == EINTR);
    if (r <= 0) return false;
    unsigned char buf[4096];
    ssize_t n = recv(fd_, buf, sizeof buf, 0);
    if (n <= 0) {
        eof_ = true;
        return false;
    }
    in_.insert(in_.end(), buf, buf + n);
    return true;
}

bool dde_client::receive(sys_dde_message_t *m, int timeout_ms) {
    // Fixed once for the whole call, so a frame that trickles in piece by piece cannot stretch the
    // wait.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (int round = 0; round < 10000; ++round) {
        size_t used = 0;
        const char *error = nullptr;
        if (sys_dde_message_decode(in_.data(), in_.size(), m, &used, &error) != 0) return false;
        // Decoding comes before waiting because one read may have brought several frames; the rest
        // stays buffered for the next call. Success with used at 0 means the frame is still
        // incomplete.
        if (used > 0) {
            in_.erase(in_.begin(), in_.begin() + ptrdiff_t(used));
            return true;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
        if (left <= 0 || !fill(int(left))) return false;
    }
    return false;
}

bool dde_client::wait_closed(int timeout_ms) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (int round = 0; round < 10000 && !eof_; ++round) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
        if (left <= 0) return false;
        // Bytes before the end do not matter here, so they are dropped undecoded.
        in_.clear();
        if (!fill(int(left)) && !eof_) return false;
    }
    return eof_;
}

bool dde_client::quiet(int timeout_ms) {
    sys_dde_message_t m;
    return !receive(&m, timeout_ms);
}

bool dde_client::connect(const char *service, const char *topic) {
    sys_dde_message_t m;
    // The next message is taken as the answer, as in the calls below, so waiting notifications
    // have to be received first.
    return send('C', service, topic) && receive(&m) && m.kind == 'A';
}

bool dde_client::request(const char *item, std::string *value) {
    sys_dde_message_t m;
    if (!send('R', item) || !receive(&m) || m.kind != 'D') return false;
    if (value) *value = m.field[1];
    return true;
}

bool dde_client::advise(const char *item) {
    sys_dde_message_t m;
    return send('S', item) && receive(&m) && m.kind == 'A';
}

bool dde_client::unadvise(const char *item) {
    sys_dde_message_t m;
    return send('U', item) && receive(&m) && m.kind == 'A';
}

} // namespace vqx_test
