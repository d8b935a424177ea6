// The ZT620B in the bus emulator: it answers only the commands every model shares.
#include "zt620_emu.h"

namespace zt620_emu {

extern const emu_model emu_model_b;
const emu_model emu_model_b = {'B', nullptr, 0};

} // namespace zt620_emu
