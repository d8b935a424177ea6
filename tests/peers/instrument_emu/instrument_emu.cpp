// The register maps of the maker's small Modbus instruments.
#include "instrument_emu.h"

#include <cstring>
#include <memory>

#include "common/convert.h"

namespace instrument_emu {

namespace {

// Seconds from 1970 to 2000: the instruments' clocks count from 2000.
constexpr uint32_t k_epoch_2000 = 946684800u;
// 2026-12-18 10:30:00 UTC, the instruments' clock.
constexpr uint32_t k_clock = 1797589800u;
constexpr int k_zt827_command_size = 130;

void identity(vqx_test::modbus_slave &s, const char *product, const char *revision,
              const uint16_t regs[4]) {
    s.set_device_id("TOVRAN", product, revision);
    for (int i = 0; i < 4; ++i)
        s.set_input(i, regs[i]);
}

// CO2 loggers. Input registers: 4 flags (bit 0: the CO2 value in hundredths), 5..7 the
// status time (year - 2000 | month << 8, day | hour << 8, minute), 8 the current log file,
// 9 the logging state, 10 and 11 status words, 12..13 CO2 in ppm and 14..15 the temperature in
// °C as IEEE singles. Holding registers: 0..8 and 22 the settings, 20..21 the clock (seconds
// since 2000, low word first). Coils 10..12 switch logging, clearing and the clock.
void co2(vqx_test::modbus_slave &s, const char *product, uint16_t model, float co2_ppm) {
    const uint16_t regs[4] = {model, 20000, 5, 20202};
    identity(s, product, "2.2.2", regs);
    s.set_input(4, 0);
    s.set_input(5, 0x0C1A); // 2026-12
    s.set_input(6, 0x0A12); // day 18, 10 h
    s.set_input(7, 30);
    s.set_input(8, 3);
    s.set_input(9, 2);
    set_single(s, 12, co2_ppm);
    set_single(s, 14, 21.5f);
    const uint16_t settings[9] = {5, 10, 0, 800, 1200, 0, 0, 1, 0};
    for (int i = 0; i < 9; ++i)
        s.set_holding(i, settings[i]);
    const uint32_t clock = k_clock - k_epoch_2000;
    s.set_holding(20, static_cast<uint16_t>(clock));
    s.set_holding(21, static_cast<uint16_t>(clock >> 16));
    s.set_holding(22, 1);
}

// The CO2 loggers' log: files 1..508 of 64 registers (function 20, record 0), each register
// two file bytes, the earlier one high. Files 1..3 are in use, file 3 the current one; the others
// are empty. The coils act as on the instrument: coil 10 stops logging and coil 11 starts it
// (bit 1 of input register 9), coil 12 clears the memory (every file empty, logging goes on in
// file 1).
std::vector<uint16_t> co2_file_registers(const std::array<uint8_t, k_co2_file_bytes> &bytes) {
    std::vector<uint16_t> regs(k_co2_file_bytes / 2);
    for (size_t i = 0; i < regs.size(); ++i)
        regs[i] = static_cast<uint16_t>(bytes[2 * i] << 8 | bytes[2 * i + 1]);
    return regs;
}

void co2_log(vqx_test::modbus_slave &s) {
    const std::vector<uint16_t> empty(k_co2_file_bytes / 2, 0);
    for (uint16_t n = 1; n <= k_co2_files; ++n)
        s.set_file_record(n, 0, empty);
    for (uint16_t n = 1; n <= k_co2_used_files; ++n)
        s.set_file_record(n, 0, co2_file_registers(co2_file_bytes(n)));
    s.set_function_handler([&s](uint8_t function, const uint8_t *data, int length,
                                std::vector<uint8_t> *) {
        // Function 5, a coil switched on: address, then 0xFF00.
        if (function != 5 || length < 4 || data[2] != 0xFF) return false;
        const uint16_t coil = static_cast<uint16_t>(data[0] << 8 | data[1]);
        uint16_t &state = s.handler_input(9);
        if (coil == 10) state = static_cast<uint16_t>(state & ~2u);
        if (coil == 11) state = static_cast<uint16_t>(state | 2u);
        if (coil == 12) {
            const std::vector<uint16_t> cleared(k_co2_file_bytes / 2, 0);
            for (uint16_t n = 1; n <= k_co2_files; ++n)
                s.handler_set_file_record(n, 0, cleared);
            s.handler_input(8) = 1;
        }
        return false; // the map keeps the coil as written
    });
}

void load_zt820(vqx_test::modbus_slave &s) {
    co2(s, "ZT-820", 0x0820, 812.4f);
    co2_log(s);
}
void load_zt824(vqx_test::modbus_slave &s) {
    co2(s, "ZT-824", 0x0824, 15230.0f);
    co2_log(s);
}

// ZT672: input registers 4 the protocol (below 11), 10..14 further identity words, 400..421
// the status (32-bit values high word first, the log index at 420..421), 902..903 the
// authorisation challenge; holding registers 100..132 (texts of 8 registers, two characters
// each), 141..148 and 200..203 the settings, 920..921 the clock (seconds since 2000, high word
// first).
// The ZT672's lock on its settings (see the header): the digest written last, and whether the
// lock is open. The handler runs under the slave's lock and sees each write before the map.
struct zt672_lock {
    uint16_t digest[8] = {};
    bool open = false;
};

bool zt672_guard(vqx_test::modbus_slave &s, zt672_lock &lock, uint32_t challenge,
                 uint8_t function, const uint8_t *data, int length) {
    if (length < 4) return false;
    const uint16_t at = static_cast<uint16_t>(data[0] << 8 | data[1]);
    if (function == 16 && at == 904 && length >= 5 + 16) {
        for (int i = 0; i < 8; ++i)
            lock.digest[i] = static_cast<uint16_t>(data[5 + 2 * i] << 8 | data[6 + 2 * i]);
        return false;
    }
    if (function == 6 && at == 5 && data[2] == 0 && data[3] == 5) {
        if (!lock.open) {
            md5_context_t m;
            md5_init(&m);
            md5_update(&m, k_zt672_constant, sizeof k_zt672_constant);
            md5_update(&m, k_zt672_password, std::strlen(k_zt672_password));
            const uint8_t c[4] = {static_cast<uint8_t>(challenge),
                                  static_cast<uint8_t>(challenge >> 8),
                                  static_cast<uint8_t>(challenge >> 16),
                                  static_cast<uint8_t>(challenge >> 24)};
            md5_update(&m, c, sizeof c);
            uint8_t d[16];
            md5_final(&m, d);
            lock.open = true;
            for (int i = 0; i < 8; ++i)
                lock.open = lock.open && lock.digest[i] == (d[2 * i] << 8 | d[2 * i + 1]);
        }
        if (!lock.open) s.handler_exception(4);
        return false;
    }
    const bool settings = (at >= 100 && at <= 148) || (at >= 200 && at <= 203);
    if ((function == 6 || function == 16) && settings && !lock.open) s.handler_exception(4);
    return false;
}

void load_zt672(vqx_test::modbus_slave &s) {
    const uint16_t regs[4] = {0x0672, 1, 2, 3};
    identity(s, "ZT-672A", "1.0.0", regs);
    s.set_input(4, 10);
    const uint16_t more[5] = {7, 0x4142, 0x4344, 0x4546, 1};
    for (int i = 0; i < 5; ++i)
        s.set_input(10 + i, more[i]);
    s.set_holding(100, 3);
    const char *text = "ROOM 12";
    for (int i = 0; i < 8; ++i) {
        const size_t at = 2 * static_cast<size_t>(i);
        const uint8_t hi = at < std::strlen(text) ? static_cast<uint8_t>(text[at]) : 0;
        const uint8_t lo = at + 1 < std::strlen(text) ? static_cast<uint8_t>(text[at + 1]) : 0;
        s.set_holding(101 + i, static_cast<uint16_t>(hi << 8 | lo));
    }
    for (int i = 0; i < 8; ++i)
        s.set_holding(141 + i, static_cast<uint16_t>(100 * (i + 1)));
    for (int i = 0; i < 4; ++i)
        s.set_holding(200 + i, static_cast<uint16_t>(i + 1));
    const uint16_t status[22] = {0, 2150, 0, 4500, 1, 2, 0, 100, 0, 200, 0, 300,
                                 12, 13, 0x0102, 0x0304, 0x0506, 0x0708, 0x090A, 5, 0, 0};
    for (int i = 0; i < 22; ++i)
        s.set_input(400 + i, status[i]);
    s.set_input(902, 0x1234);
    s.set_input(903, 0x5678);
    auto lock = std::make_shared<zt672_lock>();
    s.set_function_handler([&s, lock](uint8_t function, const uint8_t *data, int length,
                                      std::vector<uint8_t> *) {
        return zt672_guard(s, *lock, 0x12345678u, function, data, length);
    });
    const uint32_t clock = k_clock - k_epoch_2000;
    s.set_holding(920, static_cast<uint16_t>(clock >> 16));
    s.set_holding(921, static_cast<uint16_t>(clock));
}

// ZT667: input registers 4..16 the status: 4..5 flag bits, 10 the temperature and 12 the
// relative humidity (hundredths, as flag bit 4 of register 4 says), 14..15 the date.
void load_zt667(vqx_test::modbus_slave &s) {
    const uint16_t regs[4] = {0x0667, 10000, 0, 10203};
    identity(s, "ZT-667", "1.2.3", regs);
    s.set_input(4, 0x10);
    s.set_input(5, 0x05);
    s.set_input(10, 2345);
    s.set_input(12, 5012);
    s.set_input(14, 0x0C1A);
    s.set_input(15, 0x0012);
}

// ZT827: input registers 5..16 the status, 10..16 also flash block 1. Function 67, the vendor
// command: 130 data bytes, the sub-command low byte first, then its bytes; the answer is the
// sub-command. 0x8001 writes flash block 1 (seven words low byte first, then a check byte that
// makes the 8-bit sum of the fifteen bytes 0; a wrong sum is exception 3); 0x8002 takes a 16-bit
// value; other sub-commands are exception 1.
bool zt827_command(vqx_test::modbus_slave &s, const uint8_t *data, int length,
                   std::vector<uint8_t> *answer) {
    if (length != k_zt827_command_size) {
        s.handler_exception(3);
        return false;
    }
    const uint16_t sub = static_cast<uint16_t>(data[0] | data[1] << 8);
    if (sub == 0x8001) {
        uint8_t sum = 0;
        for (int i = 2; i < 2 + 15; ++i)
            sum = static_cast<uint8_t>(sum + data[i]);
        if (sum != 0) {
            s.handler_exception(3);
            return false;
        }
        for (int i = 0; i < 7; ++i)
            s.handler_input(10 + i) = static_cast<uint16_t>(data[2 + 2 * i] | data[3 + 2 * i] << 8);
    } else if (sub != 0x8002) {
        s.handler_exception(1);
        return false;
    }
    answer->assign({data[0], data[1]});
    return true;
}

void load_zt827(vqx_test::modbus_slave &s) {
    const uint16_t regs[4] = {0x0827, 10000, 0, 10203};
    identity(s, "ZT-827", "1.2.3", regs);
    for (int i = 0; i < 12; ++i)
        s.set_input(5 + i, static_cast<uint16_t>(i == 0 ? 0x25 : 1000 + i));
    s.set_function_handler([&s](uint8_t function, const uint8_t *data, int length,
                                std::vector<uint8_t> *answer) {
        return function == 67 && zt827_command(s, data, length, answer);
    });
}

// ZT821: holding register 0, bit i = relay i + 1 on.
void load_zt821(vqx_test::modbus_slave &s) {
    const uint16_t regs[4] = {0x0821, 10000, 77, 10203};
    identity(s, "ZT-821", "1.2.3", regs);
    s.set_holding(0, 0x81); // relays 1 and 8
}

// ZT691: input registers 0 the model code, 2, 42, 98..99 further words, 100 the measured
// value. It has no device identification.
void load_zt691(vqx_test::modbus_slave &s) {
    s.set_input(0, 0x0691);
    s.set_input(2, 1234);
    s.set_input(42, 0xABCD);
    s.set_input(98, 0x0010);
    s.set_input(99, 0x0102);
    s.set_input(100, 987);
}

} // namespace

std::array<uint8_t, k_co2_file_bytes> co2_file_bytes(uint16_t n) {
    std::array<uint8_t, k_co2_file_bytes> f{};
    const uint32_t start = co2_file_start(n);
    f[0] = k_co2_period_minutes;
    f[1] = 0x83; // in use, two values per sample, first value not negated
    f[2] = static_cast<uint8_t>(start >> 8);
    f[3] = static_cast<uint8_t>(start);
    f[4] = k_co2_file_samples;
    f[5] = static_cast<uint8_t>(start >> 16);
    f[6] = k_co2_file_samples;
    f[7] = k_co2_file_samples;
    for (uint16_t k = 0; k < k_co2_file_samples; ++k) {
        const uint16_t co2 = co2_sample(n, k), t = static_cast<uint16_t>(200 + k);
        f[8 + 4 * k] = static_cast<uint8_t>(co2 >> 8);
        f[9 + 4 * k] = static_cast<uint8_t>(co2);
        f[10 + 4 * k] = static_cast<uint8_t>(t >> 8);
        f[11 + 4 * k] = static_cast<uint8_t>(t);
    }
    return f;
}

uint32_t co2_file_start(uint16_t n) {
    return k_co2_first_minute + (n - 1u) * k_co2_file_samples * k_co2_period_minutes;
}

uint16_t co2_sample(uint16_t n, uint16_t k) {
    return static_cast<uint16_t>(400 + 100 * n + k);
}

const uint8_t k_zt672_constant[6] = {0x5A, 0x17, 0x00, 0xC3, 0x42, 0x99};
const char *const k_zt672_password = "secret";

void set_single(vqx_test::modbus_slave &slave, int address, float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    slave.set_input(address, static_cast<uint16_t>(bits));
    slave.set_input(address + 1, static_cast<uint16_t>(bits >> 16));
}

const std::vector<instrument> &instruments() {
    static const std::vector<instrument> all = {
        {"ZT820", 9, 19200, 'E', load_zt820}, {"ZT824", 9, 19200, 'E', load_zt824},
        {"ZT672", 8, 19200, 'E', load_zt672}, {"ZT667", 6, 19200, 'E', load_zt667},
        {"ZT827", 7, 19200, 'E', load_zt827}, {"ZT821", 3, 19200, 'E', load_zt821}, {"ZT691", 4, 9600, 'N', load_zt691},
    };
    return all;
}

const instrument *find(const std::string &name) {
    for (const instrument &i : instruments())
        if (name == i.name) return &i;
    return nullptr;
}

} // namespace instrument_emu
