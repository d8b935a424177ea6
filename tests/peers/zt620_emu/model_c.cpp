// The ZT620C in the bus emulator: state (70 bytes), settings of data layouts 1 and 2 (68 and 73
// bytes), clock, log (10-byte header, records of 27 bytes), log erase, gas orders (O2 form) and
// outside air. Blocks are kept as bytes in the controller's `blocks`: "state", "settings",
// "log"; what the master wrote lands in "settings", "clock", "log_request", "gas",
// "outside_air". A block a test did not set is made for the controller's layout.
#include "zt620_emu.h"

namespace zt620_emu {

extern const emu_model emu_model_c;

// Named, not anonymous: the models share one unity build.
namespace model_c {

std::string make_block(const emu_controller &c, const std::string &n) {
    if (n == "state") {
        std::string s(70, '\0');
        s[64] = '0';        // the ZT944 digit is an ASCII digit
        s[67] = char(0x80); // ZT944 value B: no value
        return s;
    }
    if (n == "settings") return std::string(c.layout == 2 ? 73 : 68, '\0');
    if (n == "log") return std::string(10, '\0');
    return std::string();
}

const emu_command k_commands[] = {
    {65, 66, ZT620_EMU_MODE_SUM, false, emu_send_state},
    {67, 68, ZT620_EMU_MODE_SUM, false, emu_send_settings},
    {69, 70, ZT620_EMU_MODE_SUM, true, emu_keep_settings},
    {71, 72, ZT620_EMU_MODE_SUM, true, emu_keep_clock},
    {73, 74, ZT620_EMU_MODE_SUM, true, emu_log_read},
    {75, 76, ZT620_EMU_MODE_SUM, false, emu_log_erase},
    {77, 78, ZT620_EMU_MODE_SUM, true, emu_keep_gas},
    {79, 80, ZT620_EMU_MODE_SUM, true, emu_keep_outside_air},
};

} // namespace model_c

const emu_model emu_model_c = {'C', model_c::k_commands,
                               sizeof model_c::k_commands / sizeof model_c::k_commands[0],
                               model_c::make_block};

} // namespace zt620_emu
