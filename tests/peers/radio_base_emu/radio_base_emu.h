// A radio base-station emulator (a DO-519 of the ZT516 system or a ZT-531 of the long-range
// ZT529 system) on the libmodbus slave, unit 0, for tests and benchmarks over a real serial line.
//
// It answers what a base station answers: the device identification (function 43/14), its
// configuration block (66 read, 67 write), a restart (70), the radio channel (holding register
// 0), the transmit power (holding register 1), the noise of the channel (input register 50),
// and function 68, the radio transaction with one of its sensor nodes. The nodes are a scripted
// set of nodes, each with its status, READ_ALL payload and a logger memory of 508 pages
// of 128 bytes, reached directly (short-form frames) or through relays (long-form frames along
// the routes the relays were told with SET_NEXT). A node that does not answer (none addressed,
// silenced for broadcasts, behind a relay without the route, too slow for the request's answer
// wait, or told to drop the request) makes the base station answer with exception 3 instead of
// a radio frame; answers can be sent corrupted on command. Two emulators can share one radio
// channel record that keeps the times of their exchanges.
//
// The state is a plain record under its own mutex: tests set it, the slave's thread answers
// from it. Function-68 exchanges are counted per radio command kind.
#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "modbus_slave.h"

namespace radio_base_emu {

constexpr int k_pages = 508;
constexpr int k_page_size = 128;

// The radio channel two base stations share: each function-68 exchange, from the request's
// arrival to the moment its answer is ready, is kept with the monotonic time it began and ended,
// so that a test can tell whether two base stations ever had the air at once.
struct air {
    struct exchange {
        int station;
        std::chrono::steady_clock::time_point begin, end;
    };
    std::mutex m;
    int inside = 0; // exchanges in progress
    int most = 0;   // the most ever in progress at once
    std::vector<exchange> exchanges;

    std::chrono::steady_clock::time_point enter() {
        std::lock_guard<std::mutex> g(m);
        most = std::max(most, ++inside);
        return std::chrono::steady_clock::now();
    }
    void leave(int station, std::chrono::steady_clock::time_point begin) {
        std::lock_guard<std::mutex> g(m);
        exchanges.push_back({station, begin, std::chrono::steady_clock::now()});
        --inside;
    }
};

struct node {
    uint8_t sensor_kind = 1; // 1 temperature, 2 analog input
    uint8_t firmware = 105;  // major x 100 + minor
    uint8_t flags = 0;       // status flags (bit 5: humidity sensor)
    // Wake-on-radio: modes 1, 2 and 3 hold for 120, 60 and 30 s from `mode_time_ms` (the
    // base's clock), then the node rests in mode 0. SET_WOR sets the mode; a request with the
    // stay-awake mark puts the node and its relays into mode 3. The mode is reported in bits
    // 6..7 of the answers' kind byte and, with the base's wake times, sets how long the node
    // takes to answer: 3000, 2500, 2000 or 700 ms in modes 0..3, its relays' times added.
    uint8_t wake_mode = 0;
    uint64_t mode_time_ms = 0;
    uint8_t signal = 0x40;   // the node's raw signal byte of the base station's frame
    // The radio channel the node listens on (-1: every channel); SET_CANAL moves it after its
    // answer. Its raw noise byte per channel answers GET_NOISE; SET_POWER_SETTINGS sets power.
    int channel = -1;
    std::array<uint8_t, 16> noise{};
    uint8_t power = 0;
    bool silent = false;     // silenced for broadcasts (listening mode)
    // Routes: a node with a parent is reached through it (long-form frames whose first relay
    // is its topmost ancestor); a relay passes frames on only to the node its SET_NEXT named.
    uint16_t parent = 0;
    uint16_t next = 0;
    // Faults on command. An answer that comes later than the request's answer wait, or none at
    // all, is the base station's exception 3; a corrupted answer carries a wrong checksum.
    uint32_t delay_ms = 0; // how long the node takes to answer
    int drop = 0;          // the next requests that get no answer
    int corrupt = 0;       // the next answers sent corrupted
    // READ_ALL answer: the payload after the kind byte, sent as it is (any length), but for
    // the logger-running flag (bit 1 of payload byte 19), which follows `logging`.
    std::vector<uint8_t> read_all;
    bool logging = false; // started and stopped by START_LOGGER and STOP_LOGGER
    // GET_LOGGER_STATUS answer: the bytes after the kind byte (the echoed command byte first,
    // then the write page at 1-2, the flags at 5 with bit 7 the wrapped ring); empty: the
    // command echoed and zeros (an empty memory).
    std::vector<uint8_t> logger_status;
    // The node's block memory (logger setting at 0, configuration, user text), read and
    // written with block reads and writes.
    std::array<uint8_t, 256> block{};
    int block_writes = 0;
    std::vector<std::array<uint8_t, k_page_size>> pages =
        std::vector<std::array<uint8_t, k_page_size>>(k_pages);
};

struct base {
    std::mutex m;
    bool long_range = false; // a ZT-531: READ_ALL is command kind 7
    uint8_t channel = 3;
    uint16_t own = 0x0519;
    uint8_t power = 2;
    uint8_t signal = 0x80;                 // raw signal byte it appends to every node answer
    std::array<uint8_t, 16> noise{};       // raw noise byte per channel (input register 50)
    std::map<uint16_t, node> nodes;
    std::map<uint8_t, int> kinds;          // function-68 exchanges by command kind
    std::map<uint16_t, int> set_next;      // SET_NEXT requests by relay
    std::map<uint8_t, uint16_t> senders;   // the sender of the last request, by command kind
    uint32_t last_wait_ms = 0;             // the answer wait of the last function-68 request
    // The clock of the wake modes' hold times, in ms (a test gives its own); none: the
    // monotonic clock.
    std::function<uint64_t()> clock_ms;
    // Whether a node's answer time follows its wake mode (and its relays'), its delay added;
    // else its answer time is its delay alone.
    bool wake_times = false;
    int resets = 0;
    air *shared = nullptr; // the radio channel shared with another base station, if any
    int station = 0;       // this base station's number in the shared record

    int count(uint8_t kind) {
        std::lock_guard<std::mutex> g(m);
        return kinds[kind];
    }
    // The address the last request of a command kind came from (-1: none came).
    int sender(uint8_t kind) {
        std::lock_guard<std::mutex> g(m);
        auto it = senders.find(kind);
        return it == senders.end() ? -1 : it->second;
    }
    int next_count(uint16_t relay) {
        std::lock_guard<std::mutex> g(m);
        return set_next[relay];
    }
};

class server {
  public:
    explicit server(base &b);
    ~server();
    int start_rtu(const std::string &device, int baud, char parity = 'E') {
        return slave_.start_rtu(device, baud, parity);
    }
    vqx_test::modbus_slave &slave() { return slave_; }

  private:
    bool handle(uint8_t function, const uint8_t *data, int length, std::vector<uint8_t> *answer);
    bool transact(const uint8_t *data, int length, std::vector<uint8_t> *answer);
    bool exchange(const uint8_t *data, int length, std::vector<uint8_t> *answer);
    bool routed(const uint8_t *frame, uint16_t to) const;
    uint64_t now_ms() const;
    // Lets every node's wake mode run down to 0 once its hold time has passed.
    void run_down_modes();
    // The time node `address` takes to answer: its delay, and with wake times its own and its
    // relays' wake times.
    uint32_t answer_time(uint16_t address) const;
    void sync_registers();
    base &b_;
    vqx_test::modbus_slave slave_;
};

} // namespace radio_base_emu
