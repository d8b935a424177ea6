// Emulators of the maker's small Modbus instruments on the libmodbus slave: the CO2 loggers
// ZT820 and ZT824, the register-block modules ZT672, ZT667 and ZT827 (with its vendor command,
// function 67), the ZT821 relay module and the
// ZT691 transmitter. Each loads into a slave what the instrument answers: its basic device
// identification (vendor, product code, revision "a.b.c"; not the ZT691), the identity
// registers (input registers 0..3: model code, lowest protocol value, a further word, firmware
// number a x 10000 + b x 100 + c) and the registers its driver reads, with plausible readings.
// The slave then serves them over TCP or RTU on a pty; tests change single registers as they
// need.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "modbus_slave.h"

namespace instrument_emu {

struct instrument {
    const char *name;    // "ZT820", "ZT824", "ZT672", "ZT667", "ZT827", "ZT821", "ZT691"
    uint8_t unit;        // the unit address the tests give it
    int baud;            // its serial line: 8 data bits, 1 stop bit
    char parity;         // 'E' or 'N'
    void (*load)(vqx_test::modbus_slave &slave);
};

// Every emulated instrument.
const std::vector<instrument> &instruments();
// The one of that name, or nullptr.
const instrument *find(const std::string &name);

// The ZT672 emulator's authorisation: the vendor constant its digest starts with and the
// password it was given. Its settings (holding registers 100..148 and 200..203) take writes only
// after register 5 was written with 5 while registers 904..911 held the digest of the constant,
// the password and the challenge in input registers 902..903 (MD5, the challenge least
// significant byte first); until then such writes get exception 4.
extern const uint8_t k_zt672_constant[6];
extern const char *const k_zt672_password;

// The CO2 loggers' log as the emulators load it: files 1..3 of 10 samples (CO2, temperature)
// 5 minutes apart, one file after the other; file 3 is the current one.
constexpr uint16_t k_co2_files = 508;
constexpr size_t k_co2_file_bytes = 128;
constexpr uint16_t k_co2_used_files = 3;
constexpr uint8_t k_co2_file_samples = 10;
constexpr uint8_t k_co2_period_minutes = 5;
constexpr uint32_t k_co2_first_minute = 14'000'000; // minutes since 2000 of file 1's first sample
// File n's bytes, its start (minutes since 2000) and sample k's CO2 value (temperature 200 + k).
std::array<uint8_t, k_co2_file_bytes> co2_file_bytes(uint16_t n);
uint32_t co2_file_start(uint16_t n);
uint16_t co2_sample(uint16_t n, uint16_t k);

// An IEEE single as two input registers, the low word first (the CO2 loggers' readings).
void set_single(vqx_test::modbus_slave &slave, int address, float value);

} // namespace instrument_emu
