// A WSH answer's payload that the instruments' tests feed the emulator: flags 0, 2, 4, 6 and 8;
// battery raw 201, wind 100, PV 3; wind power raw 1035, PV 65; wind current raw 21, PV 4;
// status bytes AA BB.
#pragma once

#include <cstdint>
#include <string>

namespace serial_emu {

inline std::string wsh_sample_payload() {
    uint8_t f[34] = {};
    f[4] = 0x55, f[5] = 0x02;
    f[6] = 100, f[7] = 0x80;
    f[8] = 50, f[9] = 0x00;
    f[10] = 1, f[11] = 0x80;
    f[12] = 0x01, f[13] = 0x02, f[14] = 0xC0;
    f[15] = 0x00, f[16] = 0x10, f[17] = 0x40;
    f[18] = 10, f[19] = 0x80;
    f[20] = 2, f[21] = 0x00;
    f[22] = 0xAA, f[23] = 0xBB;
    return std::string(reinterpret_cast<const char *>(f), sizeof f);
}

} // namespace serial_emu
