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

std::string block(emu_controller &c, const char *name) {
    auto it = c.blocks.find(name);
    if (it != c.blocks.end()) return it->second;
    const std::string n = name;
    if (n == "state")
        return std::string(k_state_size[c.layout >= 1 && c.layout <= 6 ? c.layout - 1 : 5], '\0');
    if (n == "log") return std::string(14, '\0');
    return std::string();
}

emu_reply keep(emu_controller &c, const char *name, const std::string &data) {
    c.blocks[name] = data;
    return {};
}

emu_reply state(emu_controller &c, const std::string &) {
    return {false, 0, block(c, "state")};
}
emu_reply settings_write(emu_controller &c, const std::string &d) {
    return keep(c, "settings", d);
}
emu_reply clock_set(emu_controller &c, const std::string &d) {
    return keep(c, "clock", d);
}
emu_reply log_read(emu_controller &c, const std::string &d) {
    c.blocks["log_request"] = d;
    return {false, 0, block(c, "log")};
}
emu_reply log_erase(emu_controller &c, const std::string &) {
    c.blocks["log"] = std::string(14, '\0');
    return {};
}

const emu_command k_commands[] = {
    {65, 66, ZT620_EMU_MODE_SUM, false, state},
    {67, 68, ZT620_EMU_MODE_SUM, true, settings_write},
    {69, 70, ZT620_EMU_MODE_SUM, true, log_read},
    {71, 72, ZT620_EMU_MODE_SUM, false, log_erase},
    {73, 74, ZT620_EMU_MODE_SUM, true, clock_set},
};

} // namespace model_e

const emu_model emu_model_e = {'E', model_e::k_commands,
                               sizeof model_e::k_commands / sizeof model_e::k_commands[0]};

} // namespace zt620_emu
