// The ZT620D in the bus emulator: state (39 bytes), settings (63 bytes with the marks 0x55,
// 0xAA, 0x55, 0xAA at 0, 20, 53, 62), clock, log (14-byte header with the base time, records of
// 22 bytes), log erase, initialisation and the memory block. Blocks are kept as bytes in the
// controller's `blocks`: "state", "settings", "log", "memory"; what the master wrote lands in
// "settings", "clock", "log_request".
#include "zt620_emu.h"

namespace zt620_emu {

extern const emu_model emu_model_d;

namespace model_d {

std::string block(emu_controller &c, const char *name) {
    auto it = c.blocks.find(name);
    if (it != c.blocks.end()) return it->second;
    const std::string n = name;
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

emu_reply keep(emu_controller &c, const char *name, const std::string &data) {
    c.blocks[name] = data;
    return {};
}

emu_reply state(emu_controller &c, const std::string &) {
    return {false, 0, block(c, "state")};
}
emu_reply settings_read(emu_controller &c, const std::string &) {
    return {false, 0, block(c, "settings")};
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
emu_reply init(emu_controller &, const std::string &) {
    return {};
}
emu_reply memory(emu_controller &c, const std::string &) {
    return {false, 0, block(c, "memory")};
}

const emu_command k_commands[] = {
    {65, 66, ZT620_EMU_MODE_SUM, false, state},
    {67, 68, ZT620_EMU_MODE_SUM, false, settings_read},
    {69, 70, ZT620_EMU_MODE_SUM, true, settings_write},
    {71, 72, ZT620_EMU_MODE_SUM, true, clock_set},
    {73, 74, ZT620_EMU_MODE_SUM, true, log_read},
    {75, 76, ZT620_EMU_MODE_SUM, false, log_erase},
    {81, 82, ZT620_EMU_MODE_SUM, false, init},
    {87, 88, ZT620_EMU_MODE_SUM, false, memory},
};

} // namespace model_d

const emu_model emu_model_d = {'D', model_d::k_commands,
                               sizeof model_d::k_commands / sizeof model_d::k_commands[0]};

} // namespace zt620_emu
