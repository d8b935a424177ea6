// The ZT620E in the bus emulator, with its own command numbers: state by data layout (175, 186,
// 190, 188, 188, 193 bytes for layouts 1-6), settings write (67), log (69; 14-byte header with
// the base time, records of 58 bytes, 64 from layout 5 on), log erase (71) and clock (73). It
// has no settings read. Blocks are kept as bytes in the controller's `blocks`: "state", "log";
// what the master wrote lands in "settings", "clock", "log_request".
#include "zt620_emu.h"

namespace zt620_emu {

extern const emu_model emu_model_e;

namespace model_e {

const unsigned k_state_size[6] = {175, 186, 190, 188, 188, 193};

std::string make_block(const emu_controller &c, const std::string &n) {
    if (n == "state")
        return std::string(k_state_size[c.layout >= 1 && c.layout <= 6 ? c.layout - 1 : 5], '\0');
    if (n == "log") return std::string(14, '\0');
    return std::string();
}

const emu_command k_commands[] = {
    {65, 66, ZT620_EMU_MODE_SUM, false, emu_send_state},
    {67, 68, ZT620_EMU_MODE_SUM, true, emu_keep_settings},
    {69, 70, ZT620_EMU_MODE_SUM, true, emu_log_read},
    {71, 72, ZT620_EMU_MODE_SUM, false, emu_log_erase},
    {73, 74, ZT620_EMU_MODE_SUM, true, emu_keep_clock},
};

} // namespace model_e

const emu_model emu_model_e = {'E', model_e::k_commands,
                               sizeof model_e::k_commands / sizeof model_e::k_commands[0],
                               model_e::make_block};

} // namespace zt620_emu
