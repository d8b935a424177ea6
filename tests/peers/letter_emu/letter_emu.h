// An instrument emulator for the maker's letter-command panels: the ZT643 with its identification,
// device data, clock, values, logging interval and a 32 KB logging memory built from records the
// test gives, read page by page; with the ZT674's identification also its status word ("IR"),
// memory range ("GB", "GP") and settings block (page 1, "IL", "IM", "IW", "IS"). It answers each request line with the panel's line and on
// command spoils the next answers: a short line, CR without LF, an unknown line, silence.
//
// emu_zt643 holds the panel's state and turns a request line into the answer line (pure, no I/O);
// emu_server runs it on a thread over a pty end. The state is guarded by the server's mutex.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "emu_serving.h"

namespace letter_emu {

struct emu_zt643 {
    std::string ident = "ZT-643 V1.24"; // the "EX" answer
    unsigned capacity_code = 0x16;       // "GT": 0x02 80, 0x16 640, 0x80 4000
    std::string c4 = "C4:1357";
    std::string clock_time = "T: 14:05:33", clock_date = "D: 03.07";
    std::string ey = "EY:04", a9 = "A9:08", ab = "AB:13", ac = "AC:5A", ae = "AE:12", ad = "AD:34";
    std::string ta = "NTA-12.3", tx = "NTX 021.34", rh = "NRH 45.5", dp = "EDP 08.1", pm = "NPM01234";
    unsigned interval_code = 3;
    std::vector<uint8_t> image = std::vector<uint8_t>(32768, 0xFF);
    // ZT674: first log page, write pointer (byte address), settings block length, status word,
    // and the bytes the "IW" requests carried since the last "IM".
    unsigned first_page = 2, write_pointer = 0x0300, block_length = 24;
    std::string ir = "IR:24";
    std::vector<uint8_t> written_block;
    // Every request line received (without CR LF), and counts by command.
    std::vector<std::string> received;
    std::map<std::string, int> count;

    // The answer line (without CR LF) of a request line; empty: no answer.
    std::string answer(const std::string &request);
};

// A ZT674 log record: day, month, hour, minute, value 1 (signed), value 2 (12 bits), with its
// check nibble.
std::array<uint8_t, 8> zt674_record(unsigned day, unsigned month, unsigned hour, unsigned minute,
                                    int value1, unsigned value2);

// A log image: byte 0 unused, then headers (0xF0 minute hour day month code) and samples.
struct log_builder {
    std::vector<uint8_t> bytes = {0x00};
    void header(unsigned minute, unsigned hour, unsigned day, unsigned month, unsigned code);
    // A sample of value 1 (-400..3695) and value 2 (0..1023) in the panel's three bytes.
    void sample(int value1, unsigned value2);
    // The 32 KB image, 0xFF after the bytes.
    std::vector<uint8_t> image() const;
};

enum class spoil { none, short_line, cr_without_lf, unknown, silence };

class emu_server : public emu_serving::state_server<emu_zt643, spoil> {
  public:
    emu_server() = default;
    ~emu_server() override;

    void with_panel(const std::function<void(emu_zt643 &)> &f) { with_state(f); }

  private:
    void serve_fd(int fd) override;
};

} // namespace letter_emu
