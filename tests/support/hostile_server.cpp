/*
 * Plays one scripted misbehaviour to a client over loopback TCP. The constructor prepares the file
 * CRC, opens the listener and starts the thread last; run() accepts one connection at a time,
 * serve() reads the text command and then the packets, and answer_target() takes over for the
 * target request. The script and the CRC are fixed before the thread starts and need no lock,
 * while the counters and the stop flag are atomic because both threads use them.
 */
#include "hostile_server.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "common/checksum.h"
#include "common/vqxs_packet.h"
#include "peers.h"

namespace vqx_test {

namespace {

// A poll of the server waits at most this long before it looks at the stop flag again.
constexpr int hostile_poll_ms = 50;
// The largest request the server reads.
constexpr uint32_t hostile_request_max = 1u << 20;
// Bounds of the server's own loops (requests per connection, packets of a flood).
constexpr int hostile_requests_max = 100000;
constexpr int hostile_flood_max = 1000000;
// The bytes of a streamed answer go in blocks of this size.
constexpr uint32_t hostile_stream_block = 64u << 10;

std::string hostile_packet(uint16_t id, uint32_t command, uint32_t parameter,
                           const std::string &data) {
    uint8_t raw[VQXS_PACKET_HEADER_SIZE];
    vqxs_packet_build(raw, id, command, parameter, 0, data.data(),
                      static_cast<uint32_t>(data.size()));
    return std::string(reinterpret_cast<char *>(raw), sizeof raw) + data;
}

void hostile_put32(uint8_t *p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

} // namespace

// XORs the four low bytes of each offset and 0xa5: offsets 0 and 1 give 0xa5 and 0xa4, offset 256
// gives 0xa4. The constructor and send_file_answer() must both use it, or the announced CRC would
// not match the data.
void hostile_file_bytes(uint64_t offset, uint8_t *out, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        const uint64_t o = offset + i;
        out[i] = static_cast<uint8_t>(o ^ (o >> 8) ^ (o >> 16) ^ (o >> 24) ^ 0xa5u);
    }
}

hostile_server::hostile_server(const hostile_script &script) : script_(script) {
    if (script_.mode == hostile_mode::streamed_file_answer ||
        script_.mode == hostile_mode::streamed_file_bad_crc) {
        std::string block(hostile_stream_block, '\0');
        auto *b = reinterpret_cast<uint8_t *>(block.data());
        // The header with the CRC leaves before the data, so the CRC is worked out here in
        // advance. A declared_size of 150000 is taken as 65536, 65536 and 18928 bytes.
        for (uint64_t done = 0; done < script_.declared_size;) {
            const uint32_t n = static_cast<uint32_t>(
                std::min<uint64_t>(hostile_stream_block, script_.declared_size - done));
            hostile_file_bytes(done, b, n);
            file_crc_ = vqx::crc32_update(file_crc_, b, n);
            done += n;
        }
    }
    listen_fd_ = bind_loopback(SOCK_STREAM, false, &port_);
    if (listen_fd_ >= 0 && listen(listen_fd_, 4) != 0) {
        ::close(listen_fd_);
        listen_fd_ = -1;
    }
    // No thread starts without a listening socket; the destructor checks joinable() for that.
    if (listen_fd_ >= 0) thread_ = std::thread([this] { run(); });
}

// The join comes before the close, because the thread polls listen_fd_ until it sees the flag.
hostile_server::~hostile_server() {
    stop_.store(true);
    if (thread_.joinable()) thread_.join();
    if (listen_fd_ >= 0) ::close(listen_fd_);
}

std::string hostile_server::path() const {
    return "inet:tcp/127.0.0.1/" + std::to_string(port_);
}

void hostile_server::run() {
    while (!stop_.load()) {
        pollfd pf = {listen_fd_, POLLIN, 0};
        if (poll(&pf, 1, hostile_poll_ms) <= 0) continue;
        int fd = accept(listen_fd_, nullptr, nullptr);
        if (fd < 0) continue;
        connections_.fetch_add(1);
        serve(fd);
        ::close(fd);
    }
}

// Time is counted in poll rounds, not by a clock: 10000 ms allow at most 201 rounds of 50 ms, and
// a round cut short by a signal counts in full.
bool hostile_server::wait_readable(int fd, int limit_ms) {
    for (int waited = 0; !stop_.load() && waited <= limit_ms; waited += hostile_poll_ms) {
        pollfd pf = {fd, POLLIN, 0};
        int r = poll(&pf, 1, hostile_poll_ms);
        if (r > 0) return (pf.revents & POLLIN) != 0;
        if (r < 0 && errno != EINTR) return false;
    }
    return false;
}

// The 10 s limit starts anew for each piece received, so it bounds a silent peer and not the whole
// read.
bool hostile_server::read_exact(int fd, void *buffer, size_t size) {
    auto *p = static_cast<uint8_t *>(buffer);
    size_t got = 0;
    while (got < size) {
        if (!wait_readable(fd, 10000)) return false;
        ssize_t r = ::recv(fd, p + got, size - got, 0);
        if (r <= 0) return false;
        got += static_cast<size_t>(r);
    }
    return true;
}

bool hostile_server::send_all(int fd, const void *data, size_t size) {
    auto *p = static_cast<const uint8_t *>(data);
    size_t done = 0;
    while (done < size && !stop_.load()) {
        // MSG_DONTWAIT keeps a full socket buffer from blocking the thread, so the loop still sees
        // the stop flag.
        ssize_t w = ::send(fd, p + done, size - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            // A peer that does not read holds the server no longer than its stop.
            pollfd pf = {fd, POLLOUT, 0};
            if (poll(&pf, 1, hostile_poll_ms) < 0 && errno != EINTR) return false;
            continue;
        }
        if (w <= 0) return false;
        done += static_cast<size_t>(w);
    }
    return done == size;
}

// Reading what still arrives is also how the peer's close is noticed, as recv() then returns 0.
// There is no time limit besides the stop.
void hostile_server::stay_silent(int fd) {
    while (!stop_.load()) {
        pollfd pf = {fd, POLLIN, 0};
        int r = poll(&pf, 1, hostile_poll_ms);
        if (r < 0 && errno != EINTR) return;
        if (r <= 0) continue;
        char buf[512];
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) return;
        late_bytes_.fetch_add(static_cast<int>(n));
    }
}

// Pauses for the interval; false once the peer closed or the server stops. What the peer
// sends meanwhile is counted as late.
bool hostile_server::pause(int fd, uint32_t ms) {
    // The poll doubles as the sleep: a quiet peer lets it run its full time, arriving data or a
    // close ends it early.
    pollfd pf = {fd, POLLIN, 0};
    int r = poll(&pf, 1, static_cast<int>(ms));
    if (r > 0) {
        char buf[512];
        ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n <= 0) return false;
        late_bytes_.fetch_add(static_cast<int>(n));
    }
    return !stop_.load();
}

// By default 5000 data bytes at 10 ms take at least 50 s with a quiet peer, although no single gap
// is long.
void hostile_server::send_trickle(int fd, const std::string &bytes) {
    for (char c : bytes) {
        if (!send_all(fd, &c, 1) || !pause(fd, script_.interval_ms)) return;
    }
}

// The first line gives the length of the text after it, here 42 bytes, so the answer opens with "0
// 42 ok".
std::string hostile_server::id_answer() const {
    const std::string id = "VQX server V3.11.0 P1.111\r\nLinux\r\nx86_64\r\n";
    return "0 " + std::to_string(id.size()) + " ok\r\n" + id;
}

// The request has been read and counted by now. Modes that must leave the connection open but dead
// end in stay_silent(), since returning lets serve() close it.
void hostile_server::answer_target(int fd, uint16_t id) {
    switch (script_.mode) {
    case hostile_mode::trickle:
        send_trickle(
            fd, hostile_packet(id, VQXS_PACKET_REPLY, 0, std::string(script_.answer_size, 'd')));
        return;
    case hostile_mode::intermediate_flood: {
        const std::string packet = hostile_packet(id, VQXS_PACKET_PROGRESS, 213, "");
        for (int i = 0; i < hostile_flood_max; ++i) {
            if (!send_all(fd, packet.data(), packet.size())) return;
            // At interval 0 the pause is skipped, and with it the reading that would add to
            // late_bytes_.
            if (script_.interval_ms != 0 && !pause(fd, script_.interval_ms)) return;
            if (stop_.load()) return;
        }
        return;
    }
    case hostile_mode::close_mid_answer: {
        std::string whole =
            hostile_packet(id, VQXS_PACKET_REPLY, 0, std::string(script_.answer_size, 'd'));
        // The header announces the full answer_size: with 5000, the client gets 2500 data bytes
        // and then the close.
        send_all(fd, whole.data(), VQXS_PACKET_HEADER_SIZE + script_.answer_size / 2);
        return;
    }
    case hostile_mode::oversize_answer: {
        if (!send_answer_header(fd, id, 0x5a5a5a5a)) return;
        send_trickle(fd, std::string(script_.answer_size, 'x'));
        stay_silent(fd);
        return;
    }
    case hostile_mode::silent_after_request:
    case hostile_mode::silent_after_id:
        stay_silent(fd);
        return;
    case hostile_mode::spoilt_answer: {
        const std::string whole = hostile_packet(id, VQXS_PACKET_REPLY, 0, script_.answer);
        send_all(fd, whole.data(), whole.size());
        return;
    }
    case hostile_mode::streamed_oversize_answer: {
        if (!send_answer_header(fd, id, 0x5a5a5a5a)) return;
        const std::string block(hostile_stream_block, 's');
        for (uint32_t left = script_.declared_size; left > 0 && !stop_.load();) {
            const uint32_t n = left < hostile_stream_block ? left : hostile_stream_block;
            if (!send_all(fd, block.data(), n)) return;
            left -= n;
        }
        stay_silent(fd);
        return;
    }
    case hostile_mode::silent_tls_handshake: // served before any request (serve)
        stay_silent(fd);
        return;
    case hostile_mode::streamed_file_answer:
        send_file_answer(fd, id, file_crc_);
        return;
    case hostile_mode::streamed_file_bad_crc:
        // One flipped bit makes the CRC wrong while length and bytes stay right, so only a data
        // CRC check can notice.
        send_file_answer(fd, id, file_crc_ ^ 1u);
        stay_silent(fd);
        return;
    }
}

// Builds the header of an empty reply and patches size and data CRC into it, so no data needs to
// be in memory.
bool hostile_server::send_answer_header(int fd, uint16_t id, uint32_t data_crc) {
    uint8_t raw[VQXS_PACKET_HEADER_SIZE];
    vqxs_packet_build(raw, id, VQXS_PACKET_REPLY, 0, 0, nullptr, 0);
    hostile_put32(raw + 16, script_.declared_size);
    hostile_put32(raw + 24, data_crc);
    // Taken last, because the two fields patched above have changed since the header was built.
    hostile_put32(raw + 20, vqxs_packet_header_crc(raw));
    return send_all(fd, raw, sizeof raw);
}

void hostile_server::send_file_answer(int fd, uint16_t id, uint32_t crc) {
    if (!send_answer_header(fd, id, crc)) return;
    std::string block(hostile_stream_block, '\0');
    auto *b = reinterpret_cast<uint8_t *>(block.data());
    for (uint64_t done = 0; done < script_.declared_size && !stop_.load();) {
        const uint32_t n = static_cast<uint32_t>(
            std::min<uint64_t>(hostile_stream_block, script_.declared_size - done));
        hostile_file_bytes(done, b, n);
        if (!send_all(fd, b, n)) return;
        done += n;
    }
}

void hostile_server::serve(int fd) {
    std::string line;
    char c = 0;
    // Reads byte by byte so that nothing beyond the newline is consumed; binary packets follow on
    // the same socket. "id\r\n" and "id\n" both give "id".
    while (line.size() < 256 && read_exact(fd, &c, 1) && c != '\n') {
        if (c != '\r') line += c;
    }
    if (line != "id") return;
    // Here the text command itself is the target, so no packet is served on this connection.
    if (script_.command == hostile_id_answer &&
        (script_.mode == hostile_mode::silent_after_id || script_.mode == hostile_mode::trickle)) {
        targets_.fetch_add(1);
        if (script_.mode == hostile_mode::trickle) send_trickle(fd, id_answer());
        stay_silent(fd);
        return;
    }
    if (script_.mode == hostile_mode::silent_tls_handshake) {
        // The client that takes the offer waits for a handshake that never comes.
        const std::string offer = "VQX server V3.11.0 P1.111 TLS\r\nLinux\r\nx86_64\r\n";
        const std::string id = "0 " + std::to_string(offer.size()) + " ok\r\n" + offer;
        if (!send_all(fd, id.data(), id.size())) return;
        // Without the clear the second command would be appended and read as "idtls".
        line.clear();
        while (line.size() < 256 && read_exact(fd, &c, 1) && c != '\n') {
            if (c != '\r') line += c;
        }
        if (line != "tls") return;
        targets_.fetch_add(1);
        const std::string accepted = "0 0 ok\r\n";
        if (send_all(fd, accepted.data(), accepted.size())) stay_silent(fd);
        return;
    }
    std::string id = id_answer();
    if (!send_all(fd, id.data(), id.size())) return;
    for (int i = 0; i < hostile_requests_max && !stop_.load(); ++i) {
        uint8_t raw[VQXS_PACKET_HEADER_SIZE];
        if (!read_exact(fd, raw, sizeof raw)) return;
        vqxs_packet_header_t h;
        // The size is checked before the buffer is allocated, so a request takes at most 1 MiB.
        if (vqxs_packet_check_header(raw, &h) != VQXS_PACKET_OK ||
            h.data_size > hostile_request_max)
            return;
        std::string data(h.data_size, '\0');
        if (h.data_size != 0 && !read_exact(fd, data.data(), h.data_size)) return;
        std::string answer;
        // The target is tested before login and logout and so wins over them. hostile_id_answer
        // stands for the text command and must not match a packet.
        if (h.command == script_.command && script_.command != hostile_id_answer) {
            targets_.fetch_add(1);
            answer_target(fd, h.request_id);
            // These two modes send a whole packet, so the next request can follow on the
            // connection; after the others it is given up.
            if (script_.mode != hostile_mode::spoilt_answer &&
                script_.mode != hostile_mode::streamed_file_answer)
                return;
            continue;
        }
        if (h.command == script_.login_command)
            answer = hostile_packet(h.request_id, VQXS_PACKET_REPLY, 0, std::string(1, '\x01'));
        else if (h.command == script_.logout_command) {
            logouts_.fetch_add(1);
            answer = hostile_packet(h.request_id, VQXS_PACKET_REPLY, 0, "");
        } else
            answer = hostile_packet(h.request_id, VQXS_PACKET_REPLY, 0, "");
        if (!send_all(fd, answer.data(), answer.size())) return;
    }
}

} // namespace vqx_test
