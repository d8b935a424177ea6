// The ZTDM9 module emulator.
#include "ztdm9_emu.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "common/checksum.h"
#include "ztdp/ztdp_conn.h"
#include "ztdp/ztdp_packet.h"

namespace ztdm9_emu {

namespace {

void put32(bytes &b, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(v >> s));
}
void item(bytes &b, uint8_t id, const void *v, size_t n) {
    b.push_back(id);
    b.push_back(uint8_t(n));
    const auto *p = static_cast<const uint8_t *>(v);
    b.insert(b.end(), p, p + n);
}
void item32(bytes &b, uint8_t id, uint32_t v) {
    uint8_t x[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    item(b, id, x, 4);
}
uint32_t be32(const uint8_t *p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

} // namespace

module::module(const std::string &m) : model(m) {}

int module::count(uint32_t type) {
    std::lock_guard<std::mutex> guard(lock);
    auto it = requests.find(type);
    return it == requests.end() ? 0 : it->second;
}

bytes module::info_items() {
    bytes b;
    item(b, 3, manufacturer.data(), manufacturer.size());
    item(b, 5, model.data(), model.size());
    item32(b, 8, serial);
    item(b, 9, name.data(), name.size());
    item32(b, 6, 6);
    item32(b, 18, 18);
    item32(b, 35, 35);
    item32(b, 20, level);
    item32(b, 21, lowest);
    if (!omit_item1) {
        uint8_t one[16] = {1};
        item(b, 1, one, 16);
    }
    uint8_t six[6] = {0, 0, 0, 24, 0, 2};
    item(b, 24, six, 6);
    uint8_t version[8] = {1, 2, 3, 0, 0x07, 0xE8, 2, 3};
    item(b, 12, version, 8);
    item(b, 16, firmware, 8);
    return b;
}

bytes module::answer(const uint8_t *request, size_t length, uint8_t type, const bytes &payload,
                     uint32_t mode) {
    uint8_t buffer[ZTDP_PACKET_MAX];
    ztdp_packet_init(buffer, sizeof buffer, mode, type);
    const uint8_t *seq = nullptr;
    uint32_t seq_length = 0;
    if (request && ztdp_find_option(request, uint32_t(length), ZTDP_OPT_SEQUENCE, &seq, &seq_length))
        ztdp_add_option(buffer, sizeof buffer, ZTDP_OPT_SEQUENCE, seq, seq_length);
    if (!payload.empty()) ztdp_add_data(buffer, sizeof buffer, payload.data(), uint32_t(payload.size()));
    return bytes(buffer, buffer + ztdp_packet_length(buffer));
}

std::vector<bytes> module::handle(const uint8_t *packet, size_t length) {
    const uint8_t *payload = nullptr;
    uint32_t n = 0;
    if (absent || !ztdp_check_packet(packet, uint32_t(length), &payload, &n)) return {};
    if (ztdp_packet_mode(packet) != ZTDP_MODE_REQUEST) return {};
    uint8_t type = ztdp_packet_type(packet);
    std::vector<bytes> out;
    bytes a;
    bool reply = true;
    {
        std::lock_guard<std::mutex> guard(lock);
        requests[type]++;
        switch (type) {
        case ZTDP_TYPE_INFO: a = info_items(); break;
        case ZTDP_TYPE_SWITCHES: break;
        case ZTDP_TYPE_SUBCHANNEL_WRITE: {
            reply = false;
            if (n < 1) break;
            uint32_t port = payload[0];
            bytes received(payload + 1, payload + n);
            auto &log = port_received[port];
            log.insert(log.end(), received.begin(), received.end());
            if (port_device) {
                bytes back = port_device(port, received);
                if (!back.empty()) {
                    back.insert(back.begin(), uint8_t(port));
                    out.push_back(answer(nullptr, 0, ZTDP_TYPE_SUBCHANNEL_DATA, back, ZTDP_MODE_NOTIFY));
                }
            }
            break;
        }
        case 6: { // firmware chunk {offset, length, size, data}
            if (n < 12) break;
            uint32_t offset = be32(payload), len = be32(payload + 4), size = be32(payload + 8);
            if (len > firmware_chunk_limit) {
                reply = false;
                break;
            }
            if (len == 0 && offset == 0) break;
            if (firmware_image.size() < size) firmware_image.resize(size);
            if (offset + len <= size && 12 + len <= n)
                std::memcpy(firmware_image.data() + offset, payload + 12, len);
            break;
        }
        case 129: { // status
            uint32_t c = n >= 4 ? be32(payload) : 0;
            uint32_t index = c == 0xFFFFFFFFu ? 0 : c;
            if (index < status.size()) {
                put32(a, status[index].mask);
                if (level >= 5) put32(a, index + 1 < status.size() ? index + 1 : 0);
                a.insert(a.end(), status[index].blocks.begin(), status[index].blocks.end());
            } else {
                put32(a, 0);
                if (level >= 5) put32(a, 0);
            }
            break;
        }
        case 130: { // clock
            a.assign(level >= 11 ? 22 : 20, 0);
            a[0] = clock_first;
            if (a.size() == 22) {
                a[20] = uint8_t(uint16_t(clock_value) >> 8);
                a[21] = uint8_t(clock_value);
            }
            break;
        }
        case 131: { // configuration block read {block, length, 0, 0}
            if (n < 3) break;
            uint32_t block = payload[0], len = uint32_t(payload[1] << 8 | payload[2]);
            put32(a, tags[block % 7]);
            auto it = config.find(block);
            if (it != config.end()) a.insert(a.end(), it->second.begin(), it->second.end());
            else a.resize(4 + len, 0);
            break;
        }
        case 132: { // configuration block write {block, length, six zeros, data}
            if (n < 9) break;
            uint32_t block = payload[0];
            config[block] = bytes(payload + 9, payload + n);
            tags[block % 7]++;
            put32(a, tags[block % 7]);
            put32(a, 0);
            break;
        }
        case 133: { // data log
            uint32_t count = dlog_all ? uint32_t(dlog.size()) : n >= 8 ? payload[7] : 1;
            for (uint32_t i = 0; i < count && i < dlog.size(); i++)
                a.insert(a.end(), dlog[i].begin(), dlog[i].end());
            break;
        }
        case 134: case 141: case 143: break;
        case 135: a.assign(version_text.begin(), version_text.end()); break;
        case 136: a = {1}; break;
        case 137:
            sms_requests.emplace_back(payload, payload + n);
            a = {1};
            if (level >= 9) put32(a, ++sms_number);
            break;
        case 140:
            a = {sms_state};
            put32(a, n >= 4 ? be32(payload) : 0);
            if (level >= 29) put32(a, 29);
            break;
        case 139: { // SOS {4, 0, offset}
            if (n >= 4 && payload[0] == 4) {
                uint32_t offset = uint32_t(payload[2] << 8 | payload[3]);
                a.assign(1024, 0);
                if (offset + 1024 <= sos.size()) std::memcpy(a.data(), sos.data() + offset, 1024);
            }
            break;
        }
        case 142: a = memory; break;
        default: reply = false; break;
        }
    }
    if (reply) {
        bytes p = answer(packet, length, type, a);
        if (drop > 0) {
            drop--;
            return out;
        }
        if (corrupt > 0) {
            corrupt--;
            p[3] ^= 0x01; // a length that does not match: the packet check drops it
        }
        out.push_back(p);
        if (duplicate > 0) {
            duplicate--;
            out.push_back(p);
        }
    }
    return out;
}

bytes frame(const bytes &packet) {
    uint8_t header[4] = {ZTDP_FRAME_START, ZTDP_FRAME_MARK, uint8_t(packet.size() >> 8),
                         uint8_t(packet.size())};
    uint8_t crc[2];
    ztdp_frame_crc(header, packet.data(), uint32_t(packet.size()), crc);
    bytes out(header, header + 4);
    out.insert(out.end(), packet.begin(), packet.end());
    out.insert(out.end(), crc, crc + 2);
    return out;
}

udp_server::udp_server(module &m) : m_(m) {
    fd_ = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd_ < 0) return;
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (bind(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr *>(&a), &len) != 0) {
        close(fd_);
        fd_ = -1;
        return;
    }
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { run(); });
}

udp_server::~udp_server() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) close(fd_);
}

void udp_server::run() {
    uint8_t buffer[2048];
    while (!stop_) {
        pollfd p = {fd_, POLLIN, 0};
        if (poll(&p, 1, 20) <= 0) continue;
        sockaddr_in from = {};
        socklen_t len = sizeof from;
        ssize_t n = recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr *>(&from), &len);
        if (n <= 0) continue;
        std::vector<bytes> out = m_.handle(buffer, size_t(n));
        uint32_t delay = m_.delay_ms.exchange(0);
        if (delay) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        for (const bytes &b : out)
            sendto(fd_, b.data(), b.size(), 0, reinterpret_cast<sockaddr *>(&from), len);
    }
}

serial_server::serial_server(module &m, const std::string &tty) : m_(m) {
    fd_ = open(tty.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd_ < 0) return;
    termios t = {};
    if (tcgetattr(fd_, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(fd_, TCSANOW, &t);
    }
    thread_ = std::thread([this] { run(); });
}

serial_server::~serial_server() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) close(fd_);
}

void serial_server::run() {
    bytes in;
    while (!stop_) {
        pollfd p = {fd_, POLLIN, 0};
        if (poll(&p, 1, 20) <= 0) continue;
        uint8_t buffer[1024];
        ssize_t n = read(fd_, buffer, sizeof buffer);
        if (n <= 0) continue;
        in.insert(in.end(), buffer, buffer + n);
        for (;;) {
            // Find a frame start; drop what cannot begin one.
            size_t start = 0;
            while (start + 1 < in.size() && !(in[start] == ZTDP_FRAME_START && in[start + 1] == ZTDP_FRAME_MARK))
                start++;
            in.erase(in.begin(), in.begin() + long(start));
            if (in.size() < 4) break;
            size_t len = size_t(in[2] << 8 | in[3]);
            if (len > ZTDP_PACKET_MAX) {
                in.erase(in.begin());
                continue;
            }
            if (in.size() < 4 + len + 2) break;
            uint8_t crc[2];
            ztdp_frame_crc(in.data(), in.data() + 4, uint32_t(len), crc);
            bool good = crc[0] == in[4 + len] && crc[1] == in[5 + len];
            bytes packet(in.begin() + 4, in.begin() + 4 + long(len));
            in.erase(in.begin(), in.begin() + 6 + long(len));
            if (!good) continue;
            std::vector<bytes> out = m_.handle(packet.data(), packet.size());
            uint32_t delay = m_.delay_ms.exchange(0);
            if (delay) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
            for (const bytes &b : out) {
                bytes f = frame(b);
                size_t done = 0;
                for (int tries = 0; done < f.size() && tries < 1000 && !stop_; tries++) {
                    ssize_t w = write(fd_, f.data() + done, f.size() - done);
                    if (w > 0) done += size_t(w);
                    else {
                        pollfd q = {fd_, POLLOUT, 0};
                        poll(&q, 1, 10);
                    }
                }
            }
        }
    }
}

} // namespace ztdm9_emu
