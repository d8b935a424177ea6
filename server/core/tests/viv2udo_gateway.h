// A VIV2UDO gateway played by a plain TCP socket on loopback, for the tests of the
// "gprs_viv2udo:" server channel: its frames, its answers and its handshake.
#pragma once

#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "channels.h"
#include "common/byteorder.h"
#include "viv2udo/viv2udo_modem.h"
#include "vqx_test.h"

namespace viv2udo_test {

using bytes = std::vector<uint8_t>;

// One TCP connection to the server (each wait for its answers bounded by the socket's receive
// time-out).
struct gateway {
    int fd = -1;
    explicit gateway(uint16_t port) {
        bool connected = false;
        uint16_t local = 0;
        fd = vqx_test::connect_loopback(SOCK_STREAM, port, &connected, &local);
        if (!connected && fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ~gateway() { close(); }
    gateway(const gateway &) = delete;
    gateway &operator=(const gateway &) = delete;
    void close() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    bool send_bytes(const bytes &b) const {
        return ::send(fd, b.data(), b.size(), MSG_NOSIGNAL) == ssize_t(b.size());
    }
    // A frame: transaction 9, protocol 0, the length of unit and data, unit 1, the function.
    bool send_frame(uint8_t function, const bytes &data) const {
        bytes f = {0, 9, 0, 0, 0, 0, 1, function};
        vqx::put_be16(f.data() + 4, uint16_t(data.size() + 2));
        f.insert(f.end(), data.begin(), data.end());
        return send_bytes(f);
    }
    bytes recv_bytes(size_t n) const { return vqx_test::recv_exact(fd, n); }
    // The function and data of one answer; empty when the connection ended.
    bytes answer() const {
        bytes h = recv_bytes(7);
        if (h.empty()) return {};
        const uint16_t length = vqx::get_be16(h.data() + 4);
        if (length < 1) return {};
        return recv_bytes(length - 1);
    }
    // True when the server closed the connection.
    bool closed() const {
        uint8_t b;
        return ::recv(fd, &b, 1, 0) <= 0;
    }

    // auth_cn with the identity: the 32-character challenge (empty when refused).
    std::string challenge(const bytes &identity) const {
        bytes cn = {1, 1};
        cn.insert(cn.end(), identity.begin(), identity.end());
        if (!send_frame(100, cn)) return {};
        const bytes a = answer();
        if (a.size() != 35 || a[0] != 100 || a[1] != 1 || a[2] != 2) return {};
        return std::string(a.begin() + 3, a.end());
    }
    // auth_ah: the proof of the password for the challenge; the server's answer.
    bytes prove(const bytes &identity, const std::string &challenge, const char *password) const {
        uint8_t digest[16];
        viv2udo_auth_digest(identity.data(), password, challenge.c_str(), digest);
        bytes ah = {1, 3};
        ah.insert(ah.end(), digest, digest + 16);
        if (!send_frame(100, ah)) return {};
        return answer();
    }
    // The whole handshake: identity, challenge, proof with the password, start.
    bool connect(const bytes &identity, const char *password) const {
        const std::string c = challenge(identity);
        if (c.size() != 32 || prove(identity, c, password) != bytes{100, 1, 4}) return false;
        if (!send_frame(101, {2, 3, 0, 0x78})) return false;
        return answer() == bytes{101, 1, 1, 0, 0x78};
    }
};

} // namespace viv2udo_test
