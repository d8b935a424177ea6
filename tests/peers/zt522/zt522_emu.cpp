/*
 * Plays a logger on a terminal: the constructor opens the line and starts a thread, run cuts the
 * incoming bytes into frames and checks them, and answer works on the two memories and writes the
 * reply. The memories are shared with the test under m_, the counters are atomic, and a pipe
 * carries the order to stop.
 */
#include "zt522_emu.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>

#include "zt522/zt522.h"

namespace zt522_test {

zt522_emu::zt522_emu(const std::string &tty) {
    fd_ = open(tty.c_str(), O_RDWR | O_NOCTTY);
    // On failure fd_ becomes -1, so ok() is false, and no thread is started.
    if (fd_ < 0 || pipe(stop_) != 0) {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
        return;
    }
    termios t{};
    tcgetattr(fd_, &t);
    cfmakeraw(&t);
    tcsetattr(fd_, TCSANOW, &t);
    thread_ = std::thread([this] { run(); });
}

zt522_emu::~zt522_emu() {
    // The byte wakes the thread out of poll. It is joined before the descriptors are closed, so it
    // never uses a closed one.
    if (thread_.joinable()) {
        (void)!write(stop_[1], "x", 1);
        thread_.join();
    }
    for (int fd : {fd_, stop_[0], stop_[1]})
        if (fd >= 0) close(fd);
}

void zt522_emu::run() {
    std::vector<uint8_t> frame;
    // Bounded: the thread ends when the stop pipe is written.
    for (int round = 0; round < 10000000; ++round) {
        pollfd p[2] = {{fd_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
        // Thirty seconds without input also end the thread.
        if (poll(p, 2, 30000) <= 0 || (p[1].revents & POLLIN) != 0) return;
        uint8_t in[512];
        const ssize_t n = read(fd_, in, sizeof in);
        if (n <= 0) return;
        frame.insert(frame.end(), in, in + n);
        // Frames: 00, size, type, data, checksum, CR (size = data + 3).
        while (!frame.empty()) {
            if (frame[0] != 0x00) {
                frame.erase(frame.begin());
                continue;
            }
            // Waits for the rest of the frame. The size byte does not count itself and the leading
            // 00, so size 6 means 8 bytes in all, 3 of them data.
            if (frame.size() < 2 || frame.size() < size_t(frame[1]) + 2) break;
            const size_t total = size_t(frame[1]) + 2;
            uint8_t sum = 0;
            for (size_t i = 0; i < total; ++i) sum = uint8_t(sum + frame[i]);
            const uint8_t type = frame[2];
            std::vector<uint8_t> data(frame.begin() + 3, frame.begin() + long(total) - 2);
            frame.erase(frame.begin(), frame.begin() + long(total));
            // The sum over the whole frame, checksum and CR included, has to be 0 modulo 256.
            // Types from 16 on would fall outside counts_. The frame is already removed, so
            // parsing goes on behind it.
            if (sum != 0 || type >= 16) continue;
            ++counts_[type];
            answer(type, data);
        }
    }
}

void zt522_emu::answer(uint8_t type, const std::vector<uint8_t> &d) {
    std::vector<uint8_t> out;
    {
        std::lock_guard<std::mutex> guard(m_);
        switch (type) {
        case 2: out = {5, 3, 0, version[0], version[1], version[2]}; break;
        case 4:
        case 6: {
            if (d.size() != 3) return;
            // The address comes low byte first: 10 02 is 0x0210. Reads past the end of the memory
            // give 0.
            const unsigned a = d[0] | (d[1] << 8), n = d[2];
            std::vector<uint8_t> &mem = type == 4 ? internal : external;
            out = d;
            for (unsigned i = 0; i < n; ++i) out.push_back(a + i < mem.size() ? mem[a + i] : 0);
            break;
        }
        case 3:
        case 7: {
            if (d.size() < 3) return;
            const unsigned a = d[0] | (d[1] << 8), n = d[2];
            std::vector<uint8_t> &mem = type == 3 ? internal : external;
            for (unsigned i = 0; i < n && 3 + i < d.size(); ++i)
                if (a + i < mem.size()) mem[a + i] = d[3 + i];
            out = {d[0], d[1], d[2]};
            break;
        }
        // Only the part from ZT522_LOG_START on is erased; what lies below it stays.
        case 9: std::fill(external.begin() + ZT522_LOG_START, external.end(), 0xFF); break;
        case 11: internal[948] |= 0x02; break;
        case 13:
            internal[948] &= uint8_t(~0x02);
            if (stop_answers_byte) out = {1};
            break;
        default: break; // 1: write mode, no data
        }
    }
    // Sent after the lock is released, so a slow line does not keep the test from the memories.
    const std::vector<uint8_t> f = zt522_frame(type, out.data(), out.size());
    (void)!write(fd_, f.data(), f.size());
}

} // namespace zt522_test
