// An instrument emulator for the maker's two-letter CRC-8 protocol: the ZT548 air-flow probe
// (behind its ZT312 cable, which passes the bytes through) and the ZT702 and ZT704 transmitters,
// with temperatures, air flow, voltage, protocol version, version, calibration factor and table;
// the transmitters also with status word, serial number, dates, RR value, service values,
// settings bit and the calibration memory (48 or 64 bytes on the ZT702 by protocol version, 96 on
// the ZT704) read with M0 and written with M2. Writes of the
// factor and table are stored and read back; on command the device refuses them with status
// flags or stores them altered. On command it spoils the next answers: a bad CRC, other
// letters, a short frame, silence.
//
// emu_flow holds the instrument's state and turns a request (the text before ":") into the
// answer's fields (pure, no I/O). emu_server runs it on a thread over a file descriptor (one end
// of a socat pty pair). The state is guarded by the server's mutex: tests change it with
// with_device() while the server runs.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "emu_serving.h"

namespace flow_emu {

// The CRC-8 of the protocol (1-Wire polynomial, reflected, start 0xFF).
uint8_t crc8(const std::string &bytes);
// An answer frame: leading byte, letters and fields, ":", CRC digits, CR LF.
std::string answer_frame(const std::string &letters_and_fields);
// A request frame: text, ":", CRC digits, CR LF.
std::string request_frame(const std::string &text);
// IEEE single bits of a value.
uint32_t float_bits(float value);

struct emu_factor {
    uint16_t status = 0;
    uint16_t value_a = 0x0102;
    char letter = 'K';
    uint16_t probe = 0x0123;
    uint8_t year = 24, month = 6;
    float f1 = 1.25f, f2 = -0.5f, f3 = 3.0f, f4 = 0.75f;
    uint16_t value_b = 0x0304;
};

struct emu_table {
    uint16_t status = 0;
    uint16_t value_a = 0x0A0B;
    char letter = 'T';
    uint16_t x[12] = {}, y[12] = {};
};

enum class model { zt548, zt702, zt704 };

struct emu_flow {
    model kind = model::zt548;
    uint16_t protocol = 20; // VS
    char model_letter = 'A';
    char second_letter = 'B'; // the long VR form's
    uint8_t version = 13;   // VR decimal pair
    int16_t temperature1 = 215, temperature2 = -40;
    uint16_t air_flow = 1234, voltage = 4321;
    emu_factor factor;
    emu_table table;
    // Status word of the next write answers (FW, FZ, F2): non-zero refuses the write.
    uint16_t write_status = 0;
    // Store written factors and tables altered (factor1 + 1, point 0 y + 1).
    bool alter_writes = false;

    // Transmitters.
    uint16_t status_word = 0;
    uint16_t serial = 0x1234;
    uint8_t dates[4] = {23, 4, 25, 11}; // years minus 2000 and months
    float rr = 123.5f;
    uint32_t rw_bits = 0; // RW
    uint16_t rv = 0, sa = 0xFFFF;
    std::vector<uint8_t> memory = std::vector<uint8_t>(96, 0);
    bool drop_memory_writes = false; // M2 acknowledged but not stored

    // Bytes of the memory by the model and protocol version.
    size_t memory_size() const;

    // Every request text received (without ":", CRC and CR LF), and counts by letters.
    std::vector<std::string> received;
    std::map<std::string, int> count;

    emu_flow();
    // The answer's letters and fields of a request text (letters and arguments); empty: none.
    std::string answer(const std::string &request);
};

enum class spoil { none, bad_crc, wrong_letters, short_frame, silence };

class emu_server : public emu_serving::state_server<emu_flow, spoil> {
  public:
    emu_server() = default;
    ~emu_server() override;

    // Runs f on the device under the server's lock.
    void with_device(const std::function<void(emu_flow &)> &f) { with_state(f); }

  private:
    void serve_fd(int fd) override;
};

} // namespace flow_emu
