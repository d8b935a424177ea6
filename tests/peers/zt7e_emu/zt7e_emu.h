// Emulators of the modules that speak the byte-stuffed 0x7E frames: the ZT428 rain-gauge
// module (identity, address, clock, log period, data blocks by firmware up to 1.04, above 1.04
// and from 1.13, log frames, the rain counter) and the ZT684 weather station (info, status and
// settings by feature level, clock and station time, calibration, current data and the log as
// statistics and instant records of all fourteen block types, the firmware programming
// sequence with its answers). Each serves one end of a pty pair: it reads frames (escapes
// undone, checksum checked: a bad frame is ignored), answers from its model and, on command,
// stays silent, spoils an answer's checksum, answers another command, cuts an answer short or
// sends station text frames between request and answer.
//
// The framing here is written apart from the drivers' so that the tests compare two
// implementations. The model's state is guarded by the server's mutex: tests reach it with
// with().
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "emu_serving.h"

namespace zt7e_emu {

// A frame as the emulator sees it: two address bytes, command, data.
struct frame {
    uint8_t a0 = 0, a1 = 0, command = 0;
    std::string data;
};

// The wire image: 0x7E, then the five header bytes and the data, 0x7E and 0x7F escaped.
std::string wire(const frame &f);
// Collects frames from wire bytes; true when `out` holds a frame with a good checksum.
class reader {
  public:
    bool feed(uint8_t b, frame *out);

  private:
    bool in_ = false, escape_ = false;
    std::string bytes_;
};

uint8_t bcd(unsigned v);
std::string be16(unsigned v);
std::string be32(uint32_t v);

// Faults for the next answers (each counted down as it is used).
struct faults {
    int silent = 0;        // no answer
    int bad_sum = 0;       // checksum spoilt
    int wrong_command = 0; // the answer carries command + 1
    int short_answer = 0;  // the answer's data cut to one byte
};

// ---- ZT428 ------------------------------------------------------------------------------------

struct zt428_module {
    uint8_t major = 1, minor = 13;
    uint8_t day = 0x14, month = 0x03; // BCD
    uint16_t year = 0x2011;           // BCD
    uint16_t serial = 4281;
    uint16_t word = 0x0102;
    uint8_t address = 0;
    // Clock: BCD hundredths, seconds, minutes, hours, day, month.
    std::string clock = std::string("\x00\x30\x15\x10\x19\x12", 6);
    uint16_t log_period = 600;   // seconds (minutes up to 1.01)
    uint32_t rain_counter = 10;
    // Channels 1..4: empty, a K480 frame's bytes without 0x00 and CR, or 50 text characters.
    std::string channels[5];
    // Log records: six clock bytes each and the channels they hold.
    struct record {
        std::string clock;
        uint32_t rain;
        std::string channels[5];
    };
    std::vector<record> log;
    bool log_taken = false; // command 15 after a read (from 1.13)
    bool log_cleared = false;
    int log_bad_sequence = -1; // the frame of this index carries a wrong sequence number
    faults fault;
    std::vector<std::string> received; // "<command>:<data hex>"
    std::map<int, int> count;

    uint16_t firmware() const { return uint16_t(major << 8 | minor); }
    // The data block of the current channels (byte 0 its length), as the firmware lays it out.
    std::string block(uint32_t rain, const std::string *ch) const;
};

// ---- ZT684 ------------------------------------------------------------------------------------

// Channel blocks as the station sends them: one of each of the fourteen types, in either form,
// with distinct bytes made from `seed`.
std::string zt684_block(unsigned type, bool instant, unsigned seed);
// The blocks padded with empty channels (type 0) to the nine a record holds.
std::vector<std::string> zt684_nine(std::vector<std::string> blocks);
// A statistics body (time, period, nine blocks) and an instant body (0x00, time, nine blocks).
std::string zt684_statistics(uint32_t time, uint16_t period, const std::vector<std::string> &blocks);
std::string zt684_instant(uint32_t time, const std::vector<std::string> &blocks);
// One S-record line of the station's firmware files (no line end): the type, its address (2, 3
// or 4 bytes by type), the data and the check byte.
std::string srec(char type, uint32_t address, const std::string &data);
// A firmware file the station takes: program at 0x0100, the image's mark (55 AA 00 at 0x7FF5)
// and the end record, each line ended by CR LF.
std::string zt684_firmware_file(const std::string &program);
// The settings length at a feature level.
size_t zt684_settings_length(unsigned level);

enum class flash_outcome { ok, clear_error, erase_error, program_error, verify_error };

struct zt684_station {
    uint8_t level = 31; // d0 of the info
    uint8_t major = 3, minor = 7;
    uint16_t serial = 6840;
    uint8_t second_major = 3, second_minor = 2; // 0: no second processor
    std::string clock = std::string("\x00\x30\x15\x10\x19\x12", 6);
    std::string time_bytes = std::string("\x00\x05\x04\x03\x02\x01\x20\x24", 8);
    std::string settings = std::string(189, '\0');
    std::string calibration = std::string(26, '\0');
    uint32_t station_time = 1700000000;
    uint32_t newest_record = 0;
    // Current data: a statistics body, sent in frames of `chunk` bytes, then an empty frame.
    std::string current;
    size_t chunk = 200;
    // The log: record number and body.
    std::vector<std::pair<uint32_t, std::string>> log;
    // Overrides of the stream's announced count and byte size (0: what it sends).
    uint32_t announce_count = 0, announce_bytes = 0;
    std::vector<std::string> texts; // station texts sent before the next answer
    flash_outcome flash = flash_outcome::ok;
    unsigned flash_fail_block = 0;
    std::string image = std::string(262144, '\xFF'); // what programming wrote
    unsigned blocks_written = 0;
    bool programming = false;
    faults fault;
    std::vector<std::string> received;
    std::map<int, int> count;

    // The level the driver derives from the info (for the settings' length).
    unsigned effective_level() const;
    std::string info() const;
    std::string status() const;
};

class server {
  public:
    explicit server(zt428_module &m) : zt428_(&m) {}
    explicit server(zt684_station &s) : zt684_(&s) {}
    ~server();
    server(const server &) = delete;
    server &operator=(const server &) = delete;

    bool start_tty(const std::string &path);
    void stop();
    void with(const std::function<void()> &f);

  private:
    void serve(int fd);
    void answer(int fd, const frame &request);
    std::vector<frame> zt428_answer(const frame &request);
    std::vector<frame> zt684_answer(const frame &request);
    zt428_module *zt428_ = nullptr;
    zt684_station *zt684_ = nullptr;
    std::mutex m_;
    emu_serving::fd_server serving_;
};

} // namespace zt7e_emu
