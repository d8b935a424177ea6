// A relay for the logger drivers' "proxy:" tests: the loggers' datagrams go into the tunnel,
// the tunnel's data to the logger that sent last.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ztdp/ztdp_packet.h"

namespace ztlog_test {

// A relay between the "proxy:" transport (tunnel 7) and loggers on UDP: what a logger sends is
// delivered into the tunnel as data, data from the tunnel goes to the logger that sent last.
// The relay answers the transport's greeting only once told to, and counts the answers addressed
// to the logger model it is given (the type item of the tunnel's data).
class logger_relay {
  public:
    explicit logger_relay(std::string target_model = "CL")
        : target_model_(std::move(target_model)) {
        tunnel_ = bound(&tunnel_port_);
        logger_ = bound(&logger_port_);
        thread_ = std::thread([this] { run(); });
    }
    ~logger_relay() {
        stop_ = true;
        thread_.join();
        close(tunnel_);
        close(logger_);
    }
    uint16_t tunnel_port() const { return tunnel_port_; }
    uint16_t logger_port() const { return logger_port_; }
    std::atomic<bool> answer_greeting{false};
    std::atomic<int> targets_seen{0};

  private:
    static int bound(uint16_t *port) {
        int fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
        socklen_t n = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr *>(&a), &n);
        *port = ntohs(a.sin_port);
        return fd;
    }
    static std::vector<uint8_t> packet(uint32_t mode, uint8_t type, const uint8_t *sequence,
                                       const uint8_t *payload, uint32_t length) {
        uint8_t p[1200];
        const uint8_t tunnel[4] = {0, 0, 0, 7};
        ztdp_packet_init(p, sizeof p, mode, type);
        ztdp_add_option(p, sizeof p, ZTDP_OPT_SESSION, tunnel, 4);
        if (sequence) ztdp_add_option(p, sizeof p, ZTDP_OPT_SEQUENCE, sequence, 4);
        ztdp_add_item(p, sizeof p, ZTDP_OPT_ITEMS, ZTDP_ID_TYPE, "vqxp", 4);
        const uint8_t check[2] = {0, 1};
        ztdp_add_option(p, sizeof p, ZTDP_OPT_CHECK, check, 2);
        if (length) ztdp_add_data(p, sizeof p, payload, length);
        ztdp_add_checksum(p, sizeof p);
        return std::vector<uint8_t>(p, p + ztdp_packet_length(p));
    }
    void run() {
        sockaddr_in transport{}, logger{};
        bool have_transport = false, have_logger = false;
        while (!stop_) {
            pollfd fds[2] = {{tunnel_, POLLIN, 0}, {logger_, POLLIN, 0}};
            if (poll(fds, 2, 50) <= 0) continue;
            uint8_t b[1500];
            if (fds[0].revents & POLLIN) {
                socklen_t n = sizeof transport;
                ssize_t got = recvfrom(tunnel_, b, sizeof b, 0,
                                       reinterpret_cast<sockaddr *>(&transport), &n);
                have_transport = true;
                const uint8_t *payload = nullptr, *seq = nullptr, *v = nullptr;
                uint32_t length = 0, seq_length = 0, vn = 0;
                if (got <= 0 || !ztdp_check_packet(b, uint32_t(got), &payload, &length)) continue;
                if (ztdp_packet_type(b) == 7 && answer_greeting &&
                    ztdp_find_option(b, uint32_t(got), ZTDP_OPT_SEQUENCE, &seq, &seq_length) &&
                    seq_length == 4) {
                    auto a = packet(1, 7, seq, nullptr, 0);
                    sendto(tunnel_, a.data(), a.size(), 0,
                           reinterpret_cast<sockaddr *>(&transport), sizeof transport);
                } else if (ztdp_packet_type(b) == 18 && have_logger && length) {
                    if (ztdp_find_id(b, uint32_t(got), 1, ZTDP_ID_TYPE, &v, &vn) &&
                        vn == target_model_.size() &&
                        std::memcmp(v, target_model_.data(), vn) == 0)
                        targets_seen++;
                    sendto(logger_, payload, length, 0, reinterpret_cast<sockaddr *>(&logger),
                           sizeof logger);
                }
            }
            if (fds[1].revents & POLLIN) {
                socklen_t n = sizeof logger;
                ssize_t got =
                    recvfrom(logger_, b, sizeof b, 0, reinterpret_cast<sockaddr *>(&logger), &n);
                have_logger = true;
                if (got > 0 && have_transport) {
                    auto d = packet(2, 18, nullptr, b, uint32_t(got));
                    sendto(tunnel_, d.data(), d.size(), 0,
                           reinterpret_cast<sockaddr *>(&transport), sizeof transport);
                }
            }
        }
    }
    const std::string target_model_;
    int tunnel_ = -1, logger_ = -1;
    uint16_t tunnel_port_ = 0, logger_port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace ztlog_test
