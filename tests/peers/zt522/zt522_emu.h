// The ZT522 logger on a serial line: a thread reading frames from one end of a pty (its own
// terminal settings: raw) and answering them from its internal memory (4200 bytes) and external
// memory (64 KiB: configuration, user text, log blocks): version, memory reads and writes, write
// mode, clear, start and stop. It counts the frames of each type. The destructor stops it.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zt522_test {

class zt522_emu {
  public:
    explicit zt522_emu(const std::string &tty);
    ~zt522_emu();
    bool ok() const { return fd_ >= 0; }
    // Memory, guarded: the test fills it before and reads it after requests.
    std::vector<uint8_t> internal = std::vector<uint8_t>(4200, 0);
    std::vector<uint8_t> external = std::vector<uint8_t>(65536, 0xFF);
    uint8_t version[3] = {7, 0, 1}; // build, minor, major
    // The stop command answers one byte (as within the clear sequence) or nothing.
    bool stop_answers_byte = false;
    int count(uint8_t type) const { return counts_[type].load(); }
    std::mutex &lock() { return m_; }

  private:
    void run();
    void answer(uint8_t type, const std::vector<uint8_t> &data);
    int fd_ = -1;
    int stop_[2] = {-1, -1};
    std::mutex m_;
    std::atomic<int> counts_[16] = {};
    std::thread thread_;
};

} // namespace zt522_test
