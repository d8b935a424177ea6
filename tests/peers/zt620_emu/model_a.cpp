// The ZT620A in the bus emulator: state and settings blocks of its eight data layouts, clock,
// log (header, records of 34 bytes), log erase, gas orders, outside air, initialisation and the
// memory block. Blocks are kept as bytes in the controller's `blocks`: "state", "settings",
// "log", "memory"; what the master wrote lands in "settings", "clock", "gas", "outside_air".
// A block a test did not set is made for the controller's layout (marks in place).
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

std::string make_block(const emu_controller &c, const std::string &name) {
    if (name == "state") return std::string(k_zt620a_state_size[layout_index(c)], '\0');
    if (name == "settings") return default_settings(c);
    if (name == "log") return std::string(14, '\0');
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
    {81, 82, ZT620_EMU_MODE_SUM, false, emu_init},
    {87, 88, ZT620_EMU_MODE_SUM, false, emu_send_memory},
};

} // namespace

const emu_model emu_model_a = {'A', k_commands, sizeof k_commands / sizeof k_commands[0], make_block};

} // namespace zt620_emu
