// The ZT620A in the bus emulator: state and settings blocks of its eight data layouts, clock,
// log (header, records of 34 bytes), log erase, gas orders, outside air, initialisation and the
// memory block. Blocks are kept as bytes in the controller's `blocks`: "state", "settings",
// "log", "memory"; what the master wrote lands in "settings", "clock", "gas", "outside_air".
// A block a test did not set is made for the controller's layout (marks in place).
#include <cstring>

#include "zt620_emu.h"

namespace zt620_emu {

extern const emu_model emu_model_a;

// Block sizes of layouts 1-8.
const unsigned k_zt620a_state_size[8] = {73, 75, 77, 81, 82, 82, 82, 82};
const unsigned k_zt620a_settings_size[8] = {233, 226, 233, 233, 233, 235, 235, 239};

namespace {

unsigned layout_index(const emu_controller &c) { return c.layout >= 1 && c.layout <= 8 ? c.layout - 1u : 7u; }

// The settings block of the controller's layout: zeros with the four marks (layouts 2-8) and
// the fixed words of layout 2.
std::string default_settings(const emu_controller &c) {
    std::string s(k_zt620a_settings_size[layout_index(c)], '\0');
    struct marks {
        unsigned m2, m3, m4;
    };
    const marks by_layout[8] = {{0, 0, 0},     {72, 147, 225}, {79, 159, 232}, {79, 159, 232},
                                {79, 159, 232}, {79, 161, 234}, {79, 161, 234}, {77, 165, 238}};
    const unsigned i = layout_index(c);
    if (i > 0) {
        s[0] = char(0x55);
        s[by_layout[i].m2] = char(0xAA);
        s[by_layout[i].m3] = char(0x55);
        s[by_layout[i].m4] = char(0xAA);
    }
    if (i == 1) {
        s[56] = char(0x03);
        s[57] = char(0xE8);
    }
    return s;
}

std::string block(emu_controller &c, const char *name) {
    auto it = c.blocks.find(name);
    if (it != c.blocks.end()) return it->second;
    if (strcmp(name, "state") == 0) return std::string(k_zt620a_state_size[layout_index(c)], '\0');
    if (strcmp(name, "settings") == 0) return default_settings(c);
    if (strcmp(name, "log") == 0) return std::string(14, '\0');
    return std::string();
}

emu_reply state(emu_controller &c, const std::string &) { return {false, 0, block(c, "state")}; }
emu_reply settings_read(emu_controller &c, const std::string &) { return {false, 0, block(c, "settings")}; }
emu_reply settings_write(emu_controller &c, const std::string &data) {
    c.blocks["settings"] = data;
    return {};
}
emu_reply clock_set(emu_controller &c, const std::string &data) {
    c.blocks["clock"] = data;
    return {};
}
emu_reply log_read(emu_controller &c, const std::string &data) {
    c.blocks["log_request"] = data;
    return {false, 0, block(c, "log")};
}
emu_reply log_erase(emu_controller &c, const std::string &) {
    c.blocks["log"] = std::string(14, '\0');
    return {};
}
emu_reply gas(emu_controller &c, const std::string &data) {
    c.blocks["gas"] = data;
    return {};
}
emu_reply outside_air(emu_controller &c, const std::string &data) {
    c.blocks["outside_air"] = data;
    return {};
}
emu_reply init(emu_controller &, const std::string &) { return {}; }
emu_reply memory(emu_controller &c, const std::string &) { return {false, 0, block(c, "memory")}; }

const emu_command k_commands[] = {
    {65, 66, ZT620_EMU_MODE_SUM, false, state},
    {67, 68, ZT620_EMU_MODE_SUM, false, settings_read},
    {69, 70, ZT620_EMU_MODE_SUM, true, settings_write},
    {71, 72, ZT620_EMU_MODE_SUM, true, clock_set},
    {73, 74, ZT620_EMU_MODE_SUM, true, log_read},
    {75, 76, ZT620_EMU_MODE_SUM, false, log_erase},
    {77, 78, ZT620_EMU_MODE_SUM, true, gas},
    {79, 80, ZT620_EMU_MODE_SUM, true, outside_air},
    {81, 82, ZT620_EMU_MODE_SUM, false, init},
    {87, 88, ZT620_EMU_MODE_SUM, false, memory},
};

} // namespace

const emu_model emu_model_a = {'A', k_commands, sizeof k_commands / sizeof k_commands[0]};

} // namespace zt620_emu
