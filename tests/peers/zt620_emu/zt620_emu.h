// A bus emulator for the ZT620 controllers: several controllers of models A to E at BCD
// addresses 0-99 on one line (one end of a pty pair), answering the acknowledged packet protocol:
// the handshake (refused packets dropped on the complemented footer), data modes plain, twice and
// sum, requests announced with a go-ahead, multi-packet answers (with the closing packet after a
// transfer that ends on a full 256-byte chunk), boot identification by bytes or by banner text,
// application identification, clock, and both firmware programming procedures with their
// answers 'm', 's', 'r', 'q', 'p', 'o', 'x', 'v', 'w', 'u', 't'.
//
// The core (zt620_emu.cpp) knows the protocol and the commands every model shares; each model
// adds a table of its own commands in a file of its own (model_a.cpp, model_b.cpp, ...), which
// CMake finds by name and registers (emu_model_<letter>), so adding a model edits no line of the
// core; a model's own commands are looked up before the shared ones. Handlers are pure: request
// data in, answer out, the controller's state changed. The ZT426 module joins the line as model
// Z at address 255 (its address byte 0xFF; model_z.cpp).
//
// On command it refuses to acknowledge, acknowledges negatively, spoils sum bytes, sends a chunk
// beyond the announced total, or stays silent instead of answering (emu_fault, counted per
// controller). The whole bus state is guarded by the server's mutex: tests reach it with
// with_bus().
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zt620_emu {

#define ZT620_EMU_MODE_PLAIN 0
#define ZT620_EMU_MODE_TWICE 1
#define ZT620_EMU_MODE_SUM 2

// The bytes of a header with its control byte.
std::string header(uint8_t address, uint8_t command, uint16_t size);
// A packet as a controller sends it (address 0).
std::string packet(uint8_t command, const std::string &data);
uint8_t sum8(const std::string &data);
uint8_t bcd(unsigned value); // 0-99
// The bytes in hexadecimal, two lowercase digits each.
std::string hex(const std::string &s);

enum class emu_fault {
    none,
    no_ack,       // the header is not acknowledged
    negative_ack, // another packet comes instead of the acknowledge
    bad_sum,      // the sum byte of the answer (or of each chunk) is wrong
    chunk_beyond, // a multi-packet answer gets one chunk more than it announced
    silence,      // acknowledged, but no answer
};

enum class emu_flash_outcome {
    ok,            // 'u' at the end
    zero_failed,   // 'r' instead of 's' (programming goes on)
    erase_failed,  // 'p' instead of 'q'
    failed_at,     // 'v' with flash_fail_address after the block (or byte run) flash_fail_block
    failed,        // 'w' after block flash_fail_block
    verify_failed, // 't' at the end
};

struct emu_controller;

// What a command handler answers: the command and its data before the mode is applied.
struct emu_reply {
    bool silent = false;
    uint8_t command = 0;
    std::string data;
};

typedef emu_reply (*emu_handler)(emu_controller &c, const std::string &request);

// One command of a model. announced: a sum-mode request with data, sent after a go-ahead
// (the answer command with no data) under the answer command with its sum byte.
struct emu_command {
    uint8_t command;
    uint8_t answer;
    int mode;
    bool announced;
    emu_handler handler;
};

// The block a model makes for a name a test did not set (its controller's layout read).
typedef std::string (*emu_block_maker)(const emu_controller &c, const std::string &name);

struct emu_model {
    char letter;
    const emu_command *commands;
    size_t count;
    emu_block_maker make_block = nullptr; // null: every unset block is empty
};

// The registered models (one file each); null for an unknown letter.
const emu_model *find_model(char letter);

// What the models' block commands share. A block is kept as bytes in the controller's `blocks`;
// one a test did not set is the one the controller's model makes (emu_model::make_block), empty
// where it makes none. The send handlers answer a block; the keep handlers store what the
// master wrote; a log read stores the request as "log_request"; a log erase puts back the
// model's empty log; an initialisation is acknowledged with nothing.
std::string emu_block(const emu_controller &c, const std::string &name);
emu_reply emu_send_state(emu_controller &c, const std::string &request);
emu_reply emu_send_settings(emu_controller &c, const std::string &request);
emu_reply emu_send_memory(emu_controller &c, const std::string &request);
emu_reply emu_keep_settings(emu_controller &c, const std::string &request);
emu_reply emu_keep_clock(emu_controller &c, const std::string &request);
emu_reply emu_keep_gas(emu_controller &c, const std::string &request);
emu_reply emu_keep_outside_air(emu_controller &c, const std::string &request);
emu_reply emu_log_read(emu_controller &c, const std::string &request);
emu_reply emu_log_erase(emu_controller &c, const std::string &request);
emu_reply emu_init(emu_controller &c, const std::string &request);

struct emu_controller {
    char model = 'A';
    // Identification: ROM version and date; a banner text instead of the bytes when not empty.
    uint8_t rom_major = 5, rom_minor = 0;
    std::array<uint8_t, 5> rom_bytes{}; // as sent (BCD); made from the version when all zero
    std::string boot_banner;
    // Application: 0 none (249 answers 0), 1 answers, 2 answers garbage, 3 silent.
    int application = 1;
    char app_letter = 0; // 0: the model letter
    uint8_t flash_major = 6, flash_minor = 10;
    uint8_t layout = 8;
    bool layout_byte = true; // false: the 13-byte identification without the layout
    // Clock fields as sent: BCD month, day, hour, minute, second.
    std::array<uint8_t, 5> clock{{0x11, 0x14, 0x22, 0x13, 0x20}};

    // Model data, as the model's handlers keep it (bytes on the wire, before the sum byte).
    std::map<std::string, std::string> blocks;
    // Answers longer than this go out as multi-packet transfers (the sum mode only).
    size_t multi_packet_above = 255;
    // A transfer that ends on a full chunk: send the closing empty packet (else silence).
    bool close_full_transfer = true;

    // Firmware programming.
    emu_flash_outcome flash_outcome = emu_flash_outcome::ok;
    unsigned flash_fail_block = 0;
    uint16_t flash_fail_address = 0;
    uint8_t flash_bank = 0x42;          // old procedure: the bank byte for the lower half
    std::string flash_image;            // what arrived, placed at its image offset
    std::vector<std::string> flash_log; // answers sent during programming, in order
    // What the application reports after a successful programming (0: unchanged).
    uint8_t flash_new_layout = 0;
    char flash_new_letter = 0;

    // Faults for the next packets addressed to this controller.
    emu_fault fault = emu_fault::none;
    int fault_count = 0;

    // Every request handled: "<command>:<data in hex>", and counts by command.
    std::vector<std::string> received;
    std::map<int, int> count;
};

class emu_server {
  public:
    emu_server() = default;
    ~emu_server();
    emu_server(const emu_server &) = delete;
    emu_server &operator=(const emu_server &) = delete;

    // Adds a controller at a decimal bus address (before or after start).
    emu_controller &add(unsigned address, char model);
    bool start_tty(const std::string &path);
    // Serves a pseudo terminal of its own, which `link` then names (a symbolic link, put in the
    // place of a link left there): the terminal a serial channel opens. The emulator holds the
    // terminal open itself, so the client may close and open it again. stop() removes the link.
    bool start_pty(const std::string &link);
    void stop();
    // Forgets the headers and requests seen so far (a long-running program's bound).
    void forget_history();

    void with_bus(const std::function<void(std::map<unsigned, emu_controller> &)> &f);
    void set_fault(unsigned address, emu_fault fault, int count = 1);
    // Every header seen on the line, in order: "<address hex>/<command>" (refused ones too).
    std::vector<std::string> headers();

  private:
    void serve();
    bool read_exact(std::string *out, size_t n, int timeout_ms);
    bool send(const std::string &bytes);
    // Handshake for a header to a controller: true when it was acknowledged and the footer
    // came. fault is the controller's fault taken for this packet.
    bool handshake(emu_fault fault);
    void answer(emu_controller &c, uint8_t command, const std::string &data, int mode, emu_fault fault);
    void handle(emu_controller &c, uint8_t command, const std::string &data, emu_fault fault);
    void firmware(emu_controller &c);
    bool expect_header(uint8_t command, uint16_t size, uint8_t *address);
    emu_fault take_fault(emu_controller &c);

    std::mutex m_;
    std::map<unsigned, emu_controller> bus_; // by decimal address
    std::vector<std::string> headers_;
    // Announced requests waiting for their data: address -> command.
    std::map<unsigned, uint8_t> pending_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    int fd_ = -1;
    int terminal_fd_ = -1; // start_pty: the terminal side, held open
    std::string link_, terminal_;
};

} // namespace zt620_emu
