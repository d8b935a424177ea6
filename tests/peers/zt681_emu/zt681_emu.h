// An instrument emulator for the ZT681 recorder on the ESC protocol: identification for firmware
// 1.12 to 1.21 (with the '[' answer's forms), 16 inputs with sensors and their readings and
// status numbers, clock, recording and alarm settings, the alarm output, and a recording memory
// of 908 records of 135 raw bytes with its write position ('K', 'L', 'T'). On command it spoils
// the next answers: a bad checksum, another letter, a short frame, silence, or a garbled argument
// under a right checksum.
//
// emu_recorder holds the state and turns a request (letter and argument) into the answer's
// argument (pure, no I/O); emu_server runs it on a thread over a pty end or a loopback TCP port.
// The state is guarded by the server's mutex: tests change it with with_recorder().
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "emu_serving.h"

namespace zt681_emu {

// An answer frame: ESC, letter, argument, ";", checksum, CR LF.
std::string answer_frame(char letter, const std::string &argument);
// A request frame as the driver sends it: ESC, letter, argument, ";", checksum, CR.
std::string request_frame(char letter, const std::string &argument);
// A memory block's checksum bytes 133-134: the complement of the 16-bit sum of bytes 0-132.
void seal_block(std::array<uint8_t, 135> &block);
// A sealed memory block of the given time (year 1950-2077) whose first input holds a humidity
// (tenths, 0-1023) and a temperature (tenths, -512..511), the other inputs empty.
std::array<uint8_t, 135> rh_t_block(unsigned year, unsigned month, unsigned day, unsigned hour,
                                    unsigned minute, unsigned humidity, int temperature);

struct emu_input {
    char letter = 'Y'; // 'W' single value, 'Y' humidity and temperature
    unsigned status = 0x80;
    unsigned serial = 100;
    int humidity = 455, temperature = 213, value = 0; // as sent (tenths)
};

struct emu_recorder {
    std::string version = "1.21"; // the 'Z' answer "ZT681/V1.21"
    std::string bracket;          // the '[' answer; empty: made from the inputs ("n;c;kinds")
    unsigned input_count = 16;
    std::array<unsigned, 16> kinds{}; // 0-2 as reported
    std::array<emu_input, 16> inputs;
    // Clock as stored: year, month, day, hour, minute.
    std::array<unsigned, 5> clock{{2026, 12, 18, 9, 30}};
    unsigned alarm_flag = 1, record_flag = 0, period = 10;
    std::array<char, 16> modes{};
    std::map<unsigned, std::string> thresholds; // by input: the 'B' answer's text after "N;"
    unsigned alarm_state = 1;
    // Memory and write position ('K' answers the raw number 1-909).
    std::vector<std::array<uint8_t, 135>> memory = std::vector<std::array<uint8_t, 135>>(908);
    unsigned position = 1;
    std::vector<unsigned> positions; // successive 'K' answers, the last one repeated; empty: position
    unsigned wrapped = 0;            // the 'T' answer's flag
    unsigned percent = 42;           // 'L'
    // Every request received (letter and argument), and counts by letter.
    std::vector<std::string> received;
    std::map<char, int> count;

    emu_recorder();
    // The answer's letter (usually the request's) and argument; letter 0: no answer. raw: the
    // argument carries a raw block.
    char answer(char letter, const std::string &argument, std::string *out, bool *raw);

  private:
    size_t k_asked_ = 0;
};

enum class spoil { none, bad_checksum, other_letter, short_frame, silence, garbled };

class emu_server : public emu_serving::state_server<emu_recorder, spoil> {
  public:
    emu_server() = default;
    ~emu_server() override;

    void with_recorder(const std::function<void(emu_recorder &)> &f) { with_state(f); }

  private:
    void serve_fd(int fd) override;
};

} // namespace zt681_emu
