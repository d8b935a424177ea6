// The ZT620D in the bus emulator: state (39 bytes), settings (63 bytes with the marks 0x55,
// 0xAA, 0x55, 0xAA at 0, 20, 53, 62), clock, log (14-byte header with the base time, records of
// 22 bytes), log erase, initialisation and the memory block. Blocks are kept as bytes in the
// controller's `blocks`: "state", "settings", "log", "memory"; what the master wrote lands in
// "settings", "clock", "log_request".
#include "zt620_emu.h"

namespace zt620_emu {

extern const emu_model emu_model_d;

namespace model_d {

std::string make_block(const emu_controller &, const std::string &n) {
    if (n == "state") return std::string(39, '\0');
    if (n == "settings") {
        std::string s(63, '\0');
        s[0] = 0x55;
        s[20] = char(0xAA);
        s[53] = 0x55;
        s[62] = char(0xAA);
        return s;
    }
    if (n == "log") return std::string(14, '\0');
    return std::string();
}

const emu_command k_commands[] = {
    {65, 66, ZT620_EMU_MODE_SUM, false, emu_send_state},
    {67, 68, ZT620_EMU_MODE_SUM, false, emu_send_settings},
    {69, 70, ZT620_EMU_MODE_SUM, true, emu_keep_settings},
    {71, 72, ZT620_EMU_MODE_SUM, true, emu_keep_clock},
    {73, 74, ZT620_EMU_MODE_SUM, true, emu_log_read},
    {75, 76, ZT620_EMU_MODE_SUM, false, emu_log_erase},
    {81, 82, ZT620_EMU_MODE_SUM, false, emu_init},
    {87, 88, ZT620_EMU_MODE_SUM, false, emu_send_memory},
};

} // namespace model_d

const emu_model emu_model_d = {'D', model_d::k_commands,
                               sizeof model_d::k_commands / sizeof model_d::k_commands[0],
                               model_d::make_block};

} // namespace zt620_emu
