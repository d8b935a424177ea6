/*
 * Runs a Modbus slave on a background thread. A start method opens the line, sets kind_ and calls
 * run(), whose thread stays in the serving loop for that kind until stop() writes to a pipe. The
 * loops cut whole request frames out of the bytes and pass them to answer(), which records the
 * frame and then tries the test's script, the installed handler and built-in answers, and the
 * register map, in that order. Replies leave through the socket held by the one libmodbus context,
 * so a loop points it at the right descriptor first. The serving thread uses the context and
 * descriptors without a lock, so they are set up before it starts and released after it is joined.
 */
#include "modbus_slave.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <modbus/modbus.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vqx_test {

namespace {

modbus_mapping_t *as_map(void *p) { return static_cast<modbus_mapping_t *>(p); }

// CRC-16/MODBUS, low byte first on the wire (written here again so that the peer does not
// check the master with the master's own code).
uint16_t slave_crc16(const uint8_t *p, size_t n) {
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < n; i++) {
        crc ^= p[i];
        // 0xA001 is the CRC polynomial 0x8005 with its bits reversed, which matches shifting
        // right, lowest bit first.
        for (int b = 0; b < 8; b++) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return crc;
}

bool write_all(int fd, const uint8_t *p, size_t n) {
    while (n != 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        // A write of 0 bytes counts as failure too, since retrying it could loop without progress.
        if (w <= 0) return false;
        p += w;
        n -= size_t(w);
    }
    return true;
}

} // namespace

modbus_slave::modbus_slave(uint8_t unit) : unit_(unit) {
    // The arguments are coils, discrete inputs, holding registers and input registers. With no
    // discrete inputs, libmodbus answers function 2 with an illegal-address exception.
    map_ = modbus_mapping_new(k_size, 0, k_size, k_size);
}

modbus_slave::~modbus_slave() {
    // The serving thread reads and writes the map, so it has to be joined before the map is freed.
    // Without a running thread stop() returns at once.
    stop();
    modbus_mapping_free(as_map(map_));
}

int modbus_slave::start_tcp(uint16_t port) {
    // One object serves one line at a time; after stop() any of the start methods may be called
    // again.
    if (kind_ != kind::none) return EBUSY;
    ctx_ = modbus_new_tcp("127.0.0.1", port);
    if (ctx_ == nullptr) return error_ = "modbus_new_tcp failed", errno;
    listen_fd_ = modbus_tcp_listen(ctx_, 4);
    if (listen_fd_ < 0) {
        // errno is kept at once because the string building and the cleanup below may overwrite
        // it.
        int e = errno;
        error_ = std::string("listen: ") + strerror(e);
        modbus_free(ctx_);
        ctx_ = nullptr;
        return e;
    }
    sockaddr_in a{};
    socklen_t len = sizeof a;
    // With port 0 the kernel picks the port, so the real number is read back from the bound
    // socket.
    getsockname(listen_fd_, reinterpret_cast<sockaddr *>(&a), &len);
    port_ = ntohs(a.sin_port);
    // This has to come before run(): the new thread chooses its loop by kind_, and stop() does
    // nothing while it is none.
    kind_ = kind::tcp;
    run();
    return 0;
}

int modbus_slave::start_udp(uint16_t port) {
    if (kind_ != kind::none) return EBUSY;
    listen_fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (listen_fd_ < 0) return error_ = "socket", errno;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(listen_fd_, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        int e = errno;
        error_ = std::string("bind: ") + strerror(e);
        ::close(listen_fd_);
        listen_fd_ = -1;
        return e;
    }
    socklen_t len = sizeof a;
    getsockname(listen_fd_, reinterpret_cast<sockaddr *>(&a), &len);
    port_ = ntohs(a.sin_port);
    // A TCP context frames the answers as MBAP (its socket is set by the serving thread).
    ctx_ = modbus_new_tcp("127.0.0.1", port_);
    if (ctx_ == nullptr) return error_ = "modbus_new_tcp failed", errno;
    kind_ = kind::udp;
    run();
    return 0;
}

int modbus_slave::start_rtu(const std::string &device, int baud, char parity) {
    if (kind_ != kind::none) return EBUSY;
    // 8 data bits and 1 stop bit are fixed; the caller chooses the speed and parity.
    ctx_ = modbus_new_rtu(device.c_str(), baud, parity, 8, 1);
    if (ctx_ == nullptr) return error_ = "modbus_new_rtu failed", errno;
    modbus_set_slave(ctx_, unit_);
    if (modbus_connect(ctx_) != 0) {
        int e = errno;
        error_ = std::string("connect ") + device + ": " + modbus_strerror(e);
        modbus_free(ctx_);
        ctx_ = nullptr;
        return e;
    }
    kind_ = kind::rtu;
    run();
    return 0;
}

void modbus_slave::run() {
    if (pipe2(stop_fds_, O_CLOEXEC) != 0) stop_fds_[0] = stop_fds_[1] = -1;
    thread_ = std::thread([this] {
        switch (kind_) {
        case kind::tcp: serve_tcp(); break;
        case kind::udp: serve_udp(); break;
        case kind::rtu: serve_rtu(); break;
        case kind::none: break;
        }
    });
}

void modbus_slave::stop() {
    if (kind_ == kind::none) return;
    // The serving loops poll the pipe's read end beside their sockets and check it first, so one
    // byte ends a wait that has no timeout.
    if (stop_fds_[1] >= 0) {
        uint8_t b = 1;
        (void)!::write(stop_fds_[1], &b, 1);
    }
    if (thread_.joinable()) thread_.join();
    // modbus_free() does not close the serial device, so it is closed here. The TCP and UDP loops
    // close their own client or pair sockets and leave -1 in the context, which leaves the
    // listening or bound socket for the lines below.
    if (kind_ == kind::rtu) modbus_close(ctx_);
    if (kind_ == kind::tcp && listen_fd_ >= 0) ::close(listen_fd_);
    if (kind_ == kind::udp && listen_fd_ >= 0) ::close(listen_fd_);
    listen_fd_ = -1;
    modbus_free(ctx_);
    ctx_ = nullptr;
    for (int &fd : stop_fds_) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    kind_ = kind::none;
}

namespace {

// Reads exactly n bytes, each wait at most timeout_ms; false on end, error or silence.
bool read_exact(int fd, uint8_t *p, size_t n, int timeout_ms) {
    while (n != 0) {
        pollfd pfd{fd, POLLIN, 0};
        int r = poll(&pfd, 1, timeout_ms);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        // Asking for no more than n bytes leaves the start of a following request in the kernel
        // for the next call.
        ssize_t got = ::read(fd, p, n);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        p += got;
        n -= size_t(got);
    }
    return true;
}

// The whole length of an RTU request (CRC included) from its first n bytes, as far as its
// function tells it: 0 while more bytes are needed to know, SIZE_MAX for a function whose
// requests end only when the line falls silent.
size_t rtu_request_length(const uint8_t *req, size_t n) {
    if (n < 2) return 0;
    switch (req[1]) {
    // Unit, function, two 16-bit fields and the CRC: 1 + 1 + 4 + 2 = 8.
    case 1: case 2: case 3: case 4: case 5: case 6: case 8: return 8;
    case 7: case 11: case 12: case 17: return 4;
    case 22: return 10;
    case 24: return 6;
    // The byte count sits at index 6, after address and quantity, so 7 bytes must be in first.
    // Writing two registers gives a count of 4 and a frame of 9 + 4 = 13 bytes.
    case 15: case 16: return n < 7 ? 0 : 9 + size_t(req[6]);
    case 20: case 21: return n < 3 ? 0 : 5 + size_t(req[2]);
    // Two address and quantity pairs come before the byte count at index 10. Writing one register
    // gives a count of 2 and 13 + 2 = 15 bytes.
    case 23: return n < 11 ? 0 : 13 + size_t(req[10]);
    case 0x2B: return n < 3 ? 0 : req[2] == 14 ? 7 : SIZE_MAX;
    default: return SIZE_MAX;
    }
}

} // namespace

// The slave frames requests itself (libmodbus's receive does not know functions 20 and 43) and
// hands each whole frame to answer().
void modbus_slave::serve_tcp() {
    std::vector<int> clients;
    uint8_t req[MODBUS_TCP_MAX_ADU_LENGTH];
    for (;;) {
        // The list is rebuilt on each pass with the clients from index 2 on. A client accepted
        // below is first polled on the next pass, and erasing from clients does not disturb the
        // loop over fds.
        std::vector<pollfd> fds{{stop_fds_[0], POLLIN, 0}, {listen_fd_, POLLIN, 0}};
        for (int c : clients) fds.push_back({c, POLLIN, 0});
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[0].revents) break;
        if (fds[1].revents & POLLIN) {
            int c = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c >= 0) clients.push_back(c);
        }
        for (size_t i = 2; i < fds.size(); i++) {
            // A hang-up or error also goes on to the read, which then fails and gets the client
            // closed.
            if (!fds[i].revents) continue;
            const int fd = fds[i].fd;
            bool ok = read_exact(fd, req, 7, 1000);
            // The MBAP length at bytes 4 and 5 counts from the unit byte, which the first 7 bytes
            // already include. A register read has length 6: 5 more bytes follow and the frame is
            // 12 long. At least 2 is needed for unit and function. After a failed read the value
            // is computed but not used.
            const size_t length = size_t(req[4] << 8 | req[5]);
            ok = ok && length >= 2 && 6 + length <= sizeof req &&
                 read_exact(fd, req + 7, length - 1, 1000);
            if (ok) {
                // All clients share one context, so the reply goes to whichever socket was set
                // last.
                modbus_set_socket(ctx_, fd);
                answer(req, int(6 + length));
            } else {
                ::close(fd);
                clients.erase(std::find(clients.begin(), clients.end(), fd));
            }
        }
    }
    for (int c : clients) ::close(c);
    modbus_set_socket(ctx_, -1);
}

void modbus_slave::serve_udp() {
    // libmodbus writes its answers into one end of a datagram socket pair; each goes on to the
    // sender of the request from the bound socket.
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, pair) != 0) return;
    modbus_set_socket(ctx_, pair[0]);
    // Room for the longer requests and answers a device's own functions carry in a datagram.
    uint8_t req[1500];
    for (;;) {
        pollfd fds[2] = {{stop_fds_[0], POLLIN, 0}, {listen_fd_, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[0].revents) break;
        sockaddr_storage from{};
        socklen_t len = sizeof from;
        ssize_t n = recvfrom(listen_fd_, req, sizeof req, 0, reinterpret_cast<sockaddr *>(&from),
                             &len);
        // 8 bytes are the MBAP header with its unit, and a function code. A datagram shorter than
        // its length field promises is dropped unrecorded; bytes beyond that length are ignored.
        if (n < 8 || size_t(n) < 6u + size_t(req[4] << 8 | req[5])) continue;
        answer(req, int(6 + (req[4] << 8 | req[5])));
        uint8_t out[1500];
        // A silenced request leaves nothing in the pair, so the receive must not block; it then
        // fails and ends the loop.
        for (ssize_t m; (m = recv(pair[1], out, sizeof out, MSG_DONTWAIT)) > 0;)
            sendto(listen_fd_, out, size_t(m), 0, reinterpret_cast<sockaddr *>(&from), len);
    }
    modbus_set_socket(ctx_, -1);
    ::close(pair[0]);
    ::close(pair[1]);
}

void modbus_slave::serve_rtu() {
    uint8_t req[MODBUS_RTU_MAX_ADU_LENGTH];
    const int fd = modbus_get_socket(ctx_);
    for (;;) {
        pollfd fds[2] = {{stop_fds_[0], POLLIN, 0}, {fd, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[0].revents) break;
        // A frame ends at the length its function gives, as libmodbus's slave reads it (else
        // when the line falls silent for 20 ms).
        size_t n = 0, length = 0;
        // Bytes are taken one at a time so that reading stops exactly at the frame's end. For
        // function 3 the length becomes 8 after the second byte, and six more are read.
        while (n < sizeof req && (length == 0 || length == SIZE_MAX || n < length) &&
               read_exact(fd, req + n, 1, 20)) {
            n++;
            if (length == 0) length = rtu_request_length(req, n);
        }
        auto good = [&] {
            // The shortest frame is unit, function and two CRC bytes; the check also keeps n - 2
            // from wrapping around.
            if (n < 4) return false;
            const uint16_t crc = slave_crc16(req, n - 2);
            return req[n - 2] == uint8_t(crc) && req[n - 1] == uint8_t(crc >> 8);
        };
        if (!good()) {
            // Out of step: what follows is dropped until the line falls silent.
            uint8_t b;
            // The cap brings the loop back to the stop pipe even on a line that does not fall
            // silent.
            for (size_t dropped = 0; dropped < 4 * sizeof req && read_exact(fd, &b, 1, 20);)
                dropped++;
            continue;
        }
        // Requests for other units, broadcasts to 0 included unless unit_ is 0, are neither
        // recorded nor answered. The TCP and UDP loops do not compare the unit.
        if (req[0] != unit_) continue;
        answer(req, int(n));
    }
}

void modbus_slave::answer(const uint8_t *frame, int length) {
    // The lock is held through the handler call and the reply. A handler that called a locking
    // setter would deadlock, hence the handler_ methods that take no lock.
    std::lock_guard<std::mutex> lock(m_);
    // Recording comes before the script, so silenced requests show up in requests() as well.
    requests_.emplace_back(reinterpret_cast<const char *>(frame), size_t(length));
    // The offset is the index of the function code: 1 for RTU, 7 for TCP framing. A frame that
    // ends before it is recorded but gets no answer.
    const int offset = modbus_get_header_length(ctx_);
    if (length <= offset) return;
    if (!script_.empty()) {
        auto &[count, code] = script_.front();
        // The code is copied because erasing the entry invalidates the references bound above.
        // With entries {2, 6} and {1, 0}, two requests get exception 6, the third gets silence,
        // and the fourth is answered normally.
        const uint8_t exception = code;
        if (--count == 0) script_.erase(script_.begin());
        if (exception != 0) modbus_reply_exception(ctx_, frame, exception);
        return;
    }
    if (custom_answer(frame, offset, length)) return;
    modbus_reply(ctx_, frame, length, as_map(map_));
}

bool modbus_slave::custom_answer(const uint8_t *request, int offset, int length) {
    const uint8_t *pdu = request + offset; // function code first
    // The CRC is left out, so the same request has the same length on either framing: a register
    // read gives 8 - 1 - 2 = 5 on RTU and 12 - 7 = 5 on TCP.
    const int pdu_length = length - offset - (kind_ == kind::rtu ? 2 : 0);
    // The byte before the function code is the unit in both framings; send_pdu() expects it first.
    std::vector<uint8_t> out{request[offset - 1], pdu[0]};
    if (handler_) {
        std::vector<uint8_t> data;
        // Cleared before the call so that a code left by an earlier call cannot apply to this
        // request. A handler that returns true has its data sent even if it also set a code.
        handler_exception_ = 0;
        if (handler_(pdu[0], pdu + 1, pdu_length - 1, &data)) {
            out.insert(out.end(), data.begin(), data.end());
            send_pdu(request, out);
            return true;
        }
        if (handler_exception_ != 0) {
            modbus_reply_exception(ctx_, request, handler_exception_);
            handler_exception_ = 0;
            return true;
        }
    }
    // Without a device id the request goes on to libmodbus.
    if (pdu[0] == 0x2B && pdu_length >= 4 && pdu[1] == 0x0E && !device_id_.empty()) {
        const uint8_t code = pdu[2];
        if (code == 1) {
            // After the echoed type and code come the conformity level, no more to follow, next
            // object 0 and three objects. Each object is its id, a one-byte length and its text.
            out.insert(out.end(), {0x0E, 0x01, 0x01, 0x00, 0x00, 0x03});
            for (uint8_t id = 0; id < 3; id++) {
                out.push_back(id);
                out.push_back(uint8_t(device_id_[id].size()));
                out.insert(out.end(), device_id_[id].begin(), device_id_[id].end());
            }
        } else if (code == 4 && pdu[3] < 3) {
            const std::string &text = device_id_[pdu[3]];
            out.insert(out.end(), {0x0E, 0x04, 0x01, 0x00, 0x00, 0x01, pdu[3]});
            out.push_back(uint8_t(text.size()));
            out.insert(out.end(), text.begin(), text.end());
        } else {
            // Reached for the other read codes and for single objects past id 2.
            modbus_reply_exception(ctx_, request, MODBUS_EXCEPTION_ILLEGAL_DATA_ADDRESS);
            return true;
        }
        send_pdu(request, out);
        return true;
    }
    if (pdu[0] == 0x14 && pdu_length >= 9 && pdu[2] == 0x06) {
        const uint16_t file = uint16_t(pdu[3] << 8 | pdu[4]);
        const uint16_t record = uint16_t(pdu[5] << 8 | pdu[6]);
        const uint16_t count = uint16_t(pdu[7] << 8 | pdu[8]);
        // Records are found by their exact start: a block stored at record 1 is not found by a
        // read from record 2. A read from its start may ask for fewer registers than are stored.
        auto it = files_.find({file, record});
        if (it == files_.end() || it->second.size() < count) {
            modbus_reply_exception(ctx_, request, MODBUS_EXCEPTION_ILLEGAL_DATA_ADDRESS);
            return true;
        }
        // For 2 registers the lengths are 6 and 5: the inner one counts the type byte and 4 data
        // bytes, the outer one adds the inner length byte. Both fit in a byte up to 126 registers.
        out.push_back(uint8_t(2 * count + 2)); // response data length
        out.push_back(uint8_t(2 * count + 1)); // sub-response length
        out.push_back(0x06);
        for (uint16_t i = 0; i < count; i++) {
            out.push_back(uint8_t(it->second[i] >> 8));
            out.push_back(uint8_t(it->second[i]));
        }
        send_pdu(request, out);
        return true;
    }
    return false;
}

void modbus_slave::send_pdu(const uint8_t *request, const std::vector<uint8_t> &pdu) {
    std::vector<uint8_t> frame;
    if (kind_ == kind::rtu) {
        frame = pdu;
        uint16_t crc = slave_crc16(frame.data(), frame.size());
        frame.push_back(uint8_t(crc));
        frame.push_back(uint8_t(crc >> 8));
    } else {
        // The transaction id is echoed so that the master can match the answer, and the protocol
        // id is 0. The length is the whole pdu because that already starts with the unit: 5 bytes
        // give 0, 5 and an 11-byte frame.
        frame = {request[0], request[1], 0, 0, uint8_t(pdu.size() >> 8), uint8_t(pdu.size())};
        frame.insert(frame.end(), pdu.begin(), pdu.end());
    }
    // The frame goes out in one write, which for UDP makes it one datagram in the socket pair.
    write_all(modbus_get_socket(ctx_), frame.data(), frame.size());
}

void modbus_slave::set_function_handler(function_handler handler) {
    std::lock_guard<std::mutex> lock(m_);
    handler_ = std::move(handler);
}

void modbus_slave::set_holding(int address, uint16_t value) {
    std::lock_guard<std::mutex> lock(m_);
    // The address is the zero-based one used on the wire and indexes the table directly; here and
    // in the accessors below the caller must keep it within 0 to k_size - 1.
    as_map(map_)->tab_registers[address] = value;
}
void modbus_slave::set_input(int address, uint16_t value) {
    std::lock_guard<std::mutex> lock(m_);
    as_map(map_)->tab_input_registers[address] = value;
}
void modbus_slave::set_coil(int address, bool on) {
    std::lock_guard<std::mutex> lock(m_);
    as_map(map_)->tab_bits[address] = on ? 1 : 0;
}
uint16_t modbus_slave::holding(int address) {
    std::lock_guard<std::mutex> lock(m_);
    return as_map(map_)->tab_registers[address];
}
uint16_t modbus_slave::input(int address) {
    std::lock_guard<std::mutex> lock(m_);
    return as_map(map_)->tab_input_registers[address];
}
bool modbus_slave::coil(int address) {
    std::lock_guard<std::mutex> lock(m_);
    return as_map(map_)->tab_bits[address] != 0;
}

void modbus_slave::script_exception(uint8_t code, int count) {
    std::lock_guard<std::mutex> lock(m_);
    // Entries are used up in the order they were added. The count has to be at least 1, because
    // answer() removes an entry when its count reaches exactly 0.
    script_.emplace_back(count, code);
}
void modbus_slave::script_silence(int count) {
    std::lock_guard<std::mutex> lock(m_);
    script_.emplace_back(count, 0);
}
void modbus_slave::script_clear() {
    std::lock_guard<std::mutex> lock(m_);
    script_.clear();
}
void modbus_slave::set_device_id(std::string vendor, std::string product, std::string revision) {
    std::lock_guard<std::mutex> lock(m_);
    device_id_ = {std::move(vendor), std::move(product), std::move(revision)};
}
void modbus_slave::set_file_record(uint16_t file, uint16_t record,
                                   std::vector<uint16_t> registers) {
    std::lock_guard<std::mutex> lock(m_);
    files_[{file, record}] = std::move(registers);
}
uint16_t &modbus_slave::handler_input(int address) {
    // No lock is taken, since answer() already holds it around the handler and the mutex is not
    // recursive. The reference should not be used after the handler returns.
    return as_map(map_)->tab_input_registers[address];
}
void modbus_slave::handler_set_file_record(uint16_t file, uint16_t record,
                                           std::vector<uint16_t> registers) {
    files_[{file, record}] = std::move(registers);
}
std::vector<std::string> modbus_slave::requests() {
    std::lock_guard<std::mutex> lock(m_);
    // Returns a copy, so the caller can go through it while the thread records more.
    return requests_;
}
void modbus_slave::clear_requests() {
    std::lock_guard<std::mutex> lock(m_);
    requests_.clear();
}

int modbus_slave_serve_until_signal(modbus_slave &slave, uint16_t port, const char *name) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    // Blocking comes before the start so that the new thread inherits the mask. A signal then
    // stays pending for sigwait() instead of ending the process. The mask is not restored on
    // return.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    if (slave.start_udp(port) != 0) {
        fprintf(stderr, "%s: %s\n", name, slave.error().c_str());
        return 1;
    }
    printf("port %u\n", unsigned(slave.port()));
    // Output to a pipe is buffered, so without the flush a parent process waiting for the port
    // line would not see it while this one serves.
    fflush(stdout);
    int sig = 0;
    sigwait(&set, &sig);
    slave.stop();
    return 0;
}

} // namespace vqx_test
