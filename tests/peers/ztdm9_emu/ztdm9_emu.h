// ZTDM9 module emulator for tests: a ZT424 or ZT438 that answers ztdp requests from a state the
// test scripts (identity and level, configuration blocks, status answers, values, data log,
// memory pages, SOS image, serial devices behind its ports) and that can drop, delay,
// duplicate and corrupt its answers or vanish altogether.
//
// module::handle turns one request packet into the packets the module sends back, so the
// same emulator answers through the scripted fake channel (a test builds the bytes with it),
// over UDP on loopback (udp_server) and over a framed serial line (serial_server on one end of a
// pty pair). The servers run one thread each, stopped and joined by their destructors. The
// module's state is guarded by its mutex: tests change it while a server runs.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ztdm9_emu {

using bytes = std::vector<uint8_t>;

// One status answer: its mask and the blocks that follow the header.
struct status_answer {
    uint32_t mask = 0;
    bytes blocks;
};

class module {
  public:
    explicit module(const std::string &model = "ZT-424");

    // Identity (information answer).
    std::string model;
    std::string manufacturer = "TOVRAN";
    uint32_t serial = 4242;
    std::string name = "emu";
    uint32_t level = 20;  // item 20
    uint32_t lowest = 3;  // item 21
    uint8_t firmware[8] = {4, 16, 2, 0, 0x07, 0xE8, 1, 15};
    bool omit_item1 = false; // an information answer without item 1

    // Configuration blocks as on the wire, and their tags (bumped by every write).
    std::map<uint32_t, bytes> config;
    uint32_t tags[7] = {1, 1, 1, 1, 1, 1, 1};

    // Status exchanges in order (continuation 0xFFFFFFFF asks the first, n asks answer n).
    std::vector<status_answer> status;
    // Data-log entries (raw, {n, position, kind, data}); the answer holds the first `count`.
    std::vector<bytes> dlog;
    bool dlog_all = false; // answer every entry, whatever the count asked
    bytes memory;       // answer of type 142
    bytes sos;          // 4096-byte image
    std::string version_text = "ZTDM9 emulator";
    uint8_t clock_first = 0; // byte 0 of the clock answer
    int16_t clock_value = 7;
    uint32_t sms_number = 0;
    uint8_t sms_state = 3; // what an SMS poll answers (3 sent)
    // The payloads of the SMS requests received: {state, recipient (21), text (161), ...}.
    std::vector<bytes> sms_requests;
    // Firmware: chunks larger than this are not answered (an older module); received image.
    uint32_t firmware_chunk_limit = 1024;
    bytes firmware_image;
    // The serial device behind port n (0-based): the bytes it answers to what it received.
    std::function<bytes(uint32_t port, const bytes &received)> port_device;
    // What port n received.
    std::map<uint32_t, bytes> port_received;

    // Faults, each for the next n answers.
    std::atomic<int> drop{0};
    std::atomic<int> duplicate{0};
    std::atomic<int> corrupt{0};
    std::atomic<uint32_t> delay_ms{0};
    std::atomic<bool> absent{false}; // the module is gone: nothing is answered

    // Counts of requests by packet type.
    std::map<uint32_t, int> requests;

    std::mutex lock;

    // One received request → the packets to send (empty: nothing).
    std::vector<bytes> handle(const uint8_t *packet, size_t length);
    int count(uint32_t type);

  private:
    bytes answer(const uint8_t *request, size_t length, uint8_t type, const bytes &payload,
                 uint32_t mode = 1);
    bytes info_items();
};

// Frames a packet for the serial line: 0x01 0x64, length, packet, CRC-16/MODBUS.
bytes frame(const bytes &packet);

// The module on a UDP socket bound to 127.0.0.1 at a free port.
class udp_server {
  public:
    explicit udp_server(module &m);
    ~udp_server();
    uint16_t port() const { return port_; }
    bool ok() const { return fd_ >= 0; }

  private:
    void run();
    module &m_;
    int fd_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The module on a serial line (a terminal device path, e.g. one end of a pty pair).
class serial_server {
  public:
    serial_server(module &m, const std::string &tty);
    ~serial_server();
    bool ok() const { return fd_ >= 0; }

  private:
    void run();
    module &m_;
    int fd_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace ztdm9_emu
