// A board or instrument on a serial line, for tests: a thread reading one end of a pty (raw
// terminal settings) that splits the bytes it hears into requests and answers each one as the
// device's row says. A row knows where a request ends, whether it passes the device's own check
// (preamble, address, XOR or CRC) and what the device answers; the test may set the reading the
// answers carry. The emulator keeps every request it heard with its check. The destructor stops
// the thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace serial_emu {

// One heard request: its bytes as received and whether it passed the device's check.
struct heard_t {
    std::string bytes;
    bool good;
};

struct row_t {
    const char *name;
    // Length of the first complete request at the start of buf, 0 while it is incomplete.
    size_t (*request_end)(const std::string &buf);
    // Checks one request; returns the answer to write ("" for none). reading is the text the
    // test set (the row's own form, empty for the row's default).
    std::string (*answer)(const std::string &request, const std::string &reading, bool *good);
    // What an instrument that talks unasked puts on the line for the reading (absent: none).
    std::string (*speak)(const std::string &reading) = nullptr;
};

// Display boards.
extern const row_t asc105; // nothing answered
extern const row_t mml16r; // "ACK", or "01" to the identify frame; "NAK" to a bad check
extern const row_t zt140;  // nothing answered
extern const row_t dwk;    // "\OK" CR (one board); two boards "\A00\OK" CR, "\A00\ER" to a bad check

// Instruments. The reading each row takes:
extern const row_t co2a;   // talks unasked: the signal as decimal text, sent as 16 bits LE
extern const row_t flow;   // talks unasked: "flow total" in decimal, sent as two 32-bit LE
extern const row_t pcc50;  // the five digit bytes as decimal characters ("03800")
extern const row_t wsh;    // the 34 payload bytes of the answer, raw
extern const row_t semlda; // nothing answered
extern const row_t ma500;  // one measurement line ("p 12.34 Pa f 5.6 m/s b 1.013 bar")
extern const row_t cs450;  // the measurement answer up to "SIG ..." (its CR added)
extern const row_t sr50a;  // the measurement's data ("01;1500;180;21.50;01010;"); serial 12345
extern const row_t wxt520; // the answer line without its CRC ("0R0,Ta=-3.5C,...")
extern const row_t hc240;  // the data of blocks 2000, 2010, 2020, 2030, 204a joined by "|"

class emulator {
  public:
    emulator(const std::string &tty, const row_t &row);
    ~emulator();
    emulator(const emulator &) = delete;
    emulator &operator=(const emulator &) = delete;
    bool ok() const { return thread_.joinable(); }
    // The reading the next answers carry (the row's form).
    void set_reading(const std::string &reading);
    // Puts what the row's instrument says unasked for the reading on the line.
    void speak(const std::string &reading);
    std::vector<heard_t> heard();
    // Waits (at most timeout_ms, woken by each request) until n requests were heard; the
    // requests heard by then.
    std::vector<heard_t> wait_heard(size_t n, int timeout_ms = 5000);
    // Bytes left over that form no complete request.
    std::string pending();

  private:
    void run();
    const row_t &row_;
    int fd_ = -1;
    int stop_[2] = {-1, -1};
    std::mutex m_;
    std::condition_variable heard_cv_;
    std::string reading_, buf_;
    std::vector<heard_t> heard_;
    std::thread thread_;
};

} // namespace serial_emu
