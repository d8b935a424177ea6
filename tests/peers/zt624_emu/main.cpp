// zt624_emu: a ZT624 or ZT626 controller on Modbus over UDP for trying the drivers by hand
// (drvprobe).
//
//   zt624_emu [624|626] [level] [port]
//
// Prints "port <n>" once serving, then runs until SIGINT or SIGTERM.
#include <cstdio>
#include <cstdlib>

#include "zt624_emu.h"

int main(int argc, char **argv) {
    const int model = argc > 1 ? atoi(argv[1]) : 624;
    const int level = argc > 2 ? atoi(argv[2]) : (model == 626 ? 7 : 3);
    if ((model != 624 && model != 626) || level < 0 || level > 255) {
        fprintf(stderr, "usage: zt624_emu [624|626] [level] [port]\n");
        return 2;
    }
    vqx_test::zt624_emu emu(model, uint8_t(level));
    const uint16_t port = argc > 3 ? uint16_t(atoi(argv[3])) : 0;
    return vqx_test::modbus_slave_serve_until_signal(emu.slave(), port, "zt624_emu");
}
