// The demo bus of the ZT620 emulator: a ZT620A (layout 8) at address 1, a ZT620C at 2, a ZT620D
// at 3 and a ZT620E (layout 6) at 4, with states at the clock `now` and logs from `base` on, so
// that a server polling them publishes their values, downloads their logs (the ZT620A's with a
// boil phase of two records) and runs the gas exchange (the ZT620A asks for a 120 s measurement
// on the ZT620C's meter). The engine's end-to-end test and the program's --demo serve it.
//
//   ZT620A  RH 65.5 %, T 21.5 °C, fresh air 80 %; log at base + 0, 60, 120, 180 s: phases 2,
//           4, 4, 2, RH 60.0, 61.0, 62.0, 63.0 %
//   ZT620C  O2 18.7; log at base + 180 s: O2 19.0, ventilation 30
//   ZT620D  RH 51.2 %; log at base + 180 s: RH 51.2 %, T 20.3 °C
//   ZT620E  log at base + 180 s: T ZT652 8.7 °C, RH ZT652 61.2 %
#pragma once

#include <cstdint>
#include <string>

#include "zt620_emu.h"

namespace zt620_emu {

void add_demo_bus(emu_server &server, uint32_t now, uint32_t base);

// Where a controller's state block holds its alarm bits (16 bits): false for a model (or
// layout) whose alarm word the emulator does not know.
bool state_alarm_offset(const emu_controller &c, size_t *offset);

} // namespace zt620_emu
