// zt622_emu: a ZT622 controller on Modbus over UDP for trying the driver by hand (drvprobe).
//
//   zt622_emu [level] [port]
//
// Prints "port <n>" once serving, then runs until SIGINT or SIGTERM.
#include <cstdio>
#include <cstdlib>

#include "zt622_emu.h"
#include "zt622/zt622_blocks.h"

int main(int argc, char **argv) {
    const uint32_t level = argc > 1 ? uint32_t(atoi(argv[1])) : 34;
    if (level < ZT622_LEVEL_MIN || level > ZT622_LEVEL_MAX) {
        fprintf(stderr, "usage: zt622_emu [level 1..34] [port]\n");
        return 2;
    }
    vqx_test::zt622_emu emu(level);
    emu.put32(ZT622_BLOCK_STATUS, 0, 1700000000u);
    const uint16_t port = argc > 2 ? uint16_t(atoi(argv[2])) : 0;
    return vqx_test::modbus_slave_serve_until_signal(emu.slave(), port, "zt622_emu");
}
