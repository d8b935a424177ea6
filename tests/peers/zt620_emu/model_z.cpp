// The ZT426 outside-air module on the controllers' line: added at address 255 (its address byte
// 0xFF), it answers version (102), sensor reading (104) and serial number (106) with the
// acknowledge handshake; its answers end with a byte that makes their data's sum 0. The reading
// is the block "reading" (the ZT652's 14-byte kind-6 frame with its parity marks: sensor 1234,
// 45.6 %, -1.2 C, unless a test sets another), the serial number the block "serial" (4 bytes,
// the number in the last two, big-endian).
#include "zt620_emu.h"

namespace zt620_emu {

namespace {

emu_reply with_check(uint8_t command, std::string data) {
    data += char(uint8_t(-sum8(data)));
    return {false, command, data};
}

emu_reply z_version(emu_controller &c, const std::string &) {
    return with_check(103, std::string{char(c.rom_major), char(c.rom_minor), char(0x17), char(0x09),
                                       char(0x20), char(0x24)});
}
emu_reply z_reading(emu_controller &c, const std::string &) {
    return with_check(105, emu_block(c, "reading"));
}
emu_reply z_serial(emu_controller &c, const std::string &) {
    return with_check(107, emu_block(c, "serial"));
}

std::string z_block(const emu_controller &, const std::string &name) {
    if (name == "reading")
        return std::string("\x00\x70\x73\x34\x31\x32\x34\x75\x76\x6D\x70\x31\x32\x0D", 14);
    if (name == "serial") return std::string("\x00\x00\x04\xD2", 4);
    return {};
}

const emu_command k_z_commands[] = {
    {102, 103, ZT620_EMU_MODE_PLAIN, false, z_version},
    {104, 105, ZT620_EMU_MODE_PLAIN, false, z_reading},
    {106, 107, ZT620_EMU_MODE_PLAIN, false, z_serial},
};

} // namespace

extern const emu_model emu_model_z;
const emu_model emu_model_z = {'Z', k_z_commands, sizeof k_z_commands / sizeof k_z_commands[0],
                               z_block};

} // namespace zt620_emu
