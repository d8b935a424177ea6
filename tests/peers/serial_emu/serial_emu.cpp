// The emulator thread shared by every row (serial_emu.h).
#include "serial_emu.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>

namespace serial_emu {

// The row is kept by reference, so it must outlive the emulator. If opening the line or the pipe
// fails, no thread starts and ok() stays false.
emulator::emulator(const std::string &tty, const row_t &row) : row_(row) {
    fd_ = open(tty.c_str(), O_RDWR | O_NOCTTY);
    if (fd_ < 0 || pipe(stop_) != 0) return;
    termios t{};
    tcgetattr(fd_, &t);
    cfmakeraw(&t);
    tcsetattr(fd_, TCSANOW, &t);
    // Started last, because run() uses fd_ and stop_ at once without a lock.
    thread_ = std::thread([this] { run(); });
}

emulator::~emulator() {
    // The thread must have ended before the descriptors it polls are closed below.
    if (thread_.joinable()) {
        (void)!write(stop_[1], "x", 1);
        thread_.join();
    }
    for (int fd : {fd_, stop_[0], stop_[1]})
        if (fd >= 0) close(fd);
}

void emulator::set_reading(const std::string &reading) {
    std::lock_guard<std::mutex> guard(m_);
    reading_ = reading;
}

void emulator::speak(const std::string &reading) {
    if (row_.speak == nullptr) return;
    const std::string bytes = row_.speak(reading);
    // run() writes answers under the same mutex, so unasked bytes can't land in the middle of one.
    std::lock_guard<std::mutex> guard(m_);
    (void)!write(fd_, bytes.data(), bytes.size());
}

std::vector<heard_t> emulator::heard() {
    std::lock_guard<std::mutex> guard(m_);
    return heard_;
}

std::vector<heard_t> emulator::wait_heard(size_t n, int timeout_ms) {
    std::unique_lock<std::mutex> guard(m_);
    // Requests heard before the call count too; on a timeout the list returned is shorter than n.
    heard_cv_.wait_for(guard, std::chrono::milliseconds(timeout_ms), [&] { return heard_.size() >= n; });
    return heard_;
}

std::string emulator::pending() {
    std::lock_guard<std::mutex> guard(m_);
    return buf_;
}

void emulator::run() {
    // Bounded: the thread ends when the stop pipe is written, the line hangs up or no byte
    // comes for 30 s.
    for (int round = 0; round < 1000000; ++round) {
        pollfd p[2] = {{fd_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
        if (poll(p, 2, 30000) <= 0 || (p[1].revents & POLLIN) != 0) return;
        char in[512];
        const ssize_t n = read(fd_, in, sizeof in);
        if (n <= 0) return;
        // Taken only after the blocking poll and read, so callers aren't held up while the line is
        // quiet.
        std::lock_guard<std::mutex> guard(m_);
        buf_.append(in, size_t(n));
        // Bounded: each round takes at least one byte off the buffer.
        for (size_t end = row_.request_end(buf_); end != 0 && !buf_.empty(); end = row_.request_end(buf_)) {
            if (end > buf_.size()) end = buf_.size();
            const std::string request = buf_.substr(0, end);
            buf_.erase(0, end);
            // Preset because some rows return without setting it, such as mml16r for its identify
            // frame.
            bool good = true;
            const std::string answer = row_.answer(request, reading_, &good);
            // Recorded before the answer goes out, so a test that has received the answer finds
            // its request in heard().
            heard_.push_back({request, good});
            heard_cv_.notify_all();
            if (!answer.empty()) (void)!write(fd_, answer.data(), answer.size());
        }
    }
}

} // namespace serial_emu
