// An instrument emulator for the maker's ASCII-hex register protocol: the ZT645 and ZT647 panels
// with their identification, the status of both measuring interfaces, values, pressure, clock,
// a logging memory of pages built from records the test gives, and the settings registers with
// their firmware gates. It answers each request line with the line the panel sends, and on
// command spoils the next answers: a bad LRC, a short line, CR without LF, a line split across
// writes, silence.
//
// emu_panel holds the instrument's state and turns a request line into an answer text (pure,
// no I/O). emu_server runs it on a thread over a file descriptor (one end of a socat pty pair)
// or on a loopback TCP listener (one connection at a time). The state is guarded by the
// server's mutex: tests change it with with_panel() while the server runs.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "emu_serving.h"

namespace ahex_emu {

// text + its LRC (pairs summed with every ":" between pairs skipped) + CR LF.
std::string line(const std::string &text);

// A 256-byte logging-memory page: marker 0, a header record (T1 logged in tenths, the panel's
// seconds since 2000 and the interval in minutes), then one record per value (tenths of a
// degree), the rest erased.
std::vector<uint8_t> log_page(uint32_t panel_seconds, uint16_t interval,
                              const std::vector<int> &tenths);

struct emu_panel {
    // Identification.
    std::string model = "0645"; // "0645" or "0647"
    uint8_t model_byte = 5;
    uint8_t fw_major = 2, fw_minor = 8;
    uint16_t config = 0x1234;
    uint8_t flags35 = 0x8;  // flags B-E (E: first interface present)
    uint8_t interface2 = 1; // second interface present

    // Clock: panel seconds since 2000-01-01; not valid when clock_valid is false.
    uint32_t clock = 0;
    bool clock_valid = true;

    // Status and values, as the answer fields (digits as the panel sends them).
    std::string status1 = "00:3000:05:0102:00021"; // after "010100:"
    std::string status2 = "00:1004:05:0103:00021";
    std::string date1 = "00:0000:00:00:2B";        // 0111, after "011100:"
    std::string date2 = "00:0000:00:00:2B";
    std::string values1_fields = "0000:000004D7:1F44:FF9C:000003E8:00";
    std::string values2_fields = "0000:000004D4:00000000:1F45:FF9C:0000000A";
    std::string pressure = "8000027B6:00";

    // Logging memory.
    std::vector<std::vector<uint8_t>> pages; // 256 bytes each
    uint16_t interval = 10, word3 = 0;
    int cleared = 0;

    // Settings registers.
    uint16_t r0238 = 0, r0240 = 0x00A0, r0244 = 0, r0248 = 0, r0250 = 0;
    uint8_t r0234 = 0x0C, r0266 = 0, r0271 = 0, r0274 = 0;
    uint16_t r0273 = 0;
    uint8_t extension[48] = {};
    bool texts_absent = false; // bit 2 of digit 7 of the 0250 answer
    uint8_t values[4] = {}, values2[4] = {};
    uint16_t value_word = 0, value_word2 = 0, value_word3 = 0;
    uint8_t short_texts[6][14] = {};
    uint8_t long_texts[2][32] = {};
    uint8_t name[14] = {};
    std::map<unsigned, uint32_t> thresholds; // 24-bit fields by index
    uint16_t r0260 = 0, r0252 = 0, r026A = 0, r026C = 0;
    uint32_t alarm2[8] = {};
    uint8_t block0211[16] = {};
    uint32_t pin = 0;
    uint8_t pap[33] = {};

    // Every request line received (text without LRC and CR LF).
    std::vector<std::string> received;

    uint32_t firmware() const { return fw_major * 100u + fw_minor; }
    // The answer text (without LRC) of a request text (code, address, data); empty: no answer.
    std::string answer(const std::string &request);
};

// The ZT418 regulator: identification, status, measurements, state, registers 0-40 and
// 256-296, 106-127 and 176, set points, outputs, default pressure; and the lines it sends on
// its own (0288, 0289, 028A, 028B, 0293 for each channel), made by unsolicited().
struct emu_regulator {
    uint8_t model_byte = 2; // variant 1
    uint8_t fw_major = 1, fw_minor = 5;
    uint16_t stamp = 0x0101;
    std::map<unsigned, int64_t> registers; // by number, as the regulator holds them
    bool status_no_data = false;
    uint32_t t1 = 0x000004D2, t2 = 0xFFFFFF38; // 12.34 and -2.00 degrees
    uint16_t rh = 4567;
    uint16_t pressure_word = 0x00A0;
    double outputs[2] = {0, 0};
    uint32_t counter = 0; // every unsolicited 0288 line carries it in all its values
    bool switched_on = false;
    std::vector<std::string> received;

    emu_regulator();
    std::string answer(const std::string &request);
    // The lines the regulator sends on its own, one round (both channels).
    std::vector<std::string> unsolicited();
};

enum class spoil { none, bad_lrc, short_line, cr_without_lf, split, silence };

class emu_server : public emu_serving::state_server<emu_panel, spoil> {
  public:
    emu_server() = default;
    ~emu_server() override;

    // Runs f on the panel under the server's lock.
    void with_panel(const std::function<void(emu_panel &)> &f) { with_state(f); }
    // Serve the regulator instead of the panel (before start).
    void use_regulator() { regulator_mode_ = true; }
    void with_regulator(const std::function<void(emu_regulator &)> &f);
    // The regulator sends its own lines every pace_ms (0: not at all).
    void set_pace(uint32_t pace_ms) { pace_ms_ = pace_ms; }

  private:
    void serve_fd(int fd) override;
    void send_unsolicited(int fd);

    std::mutex write_m_; // one line at a time on the wire
    emu_regulator regulator_;
    bool regulator_mode_ = false;
    std::atomic<uint32_t> pace_ms_{0};
};

} // namespace ahex_emu
