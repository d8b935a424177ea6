// zt622_emu: a ZT622 controller on Modbus over UDP for trying the driver by hand (drvprobe).
//
//   zt622_emu [level] [port]
//
// Prints "port <n>" once serving, then runs until SIGINT or SIGTERM.
#include <csignal>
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
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    vqx_test::zt622_emu emu(level);
    emu.put32(ZT622_BLOCK_STATUS, 0, 1700000000u);
    const uint16_t port = argc > 2 ? uint16_t(atoi(argv[2])) : 0;
    if (emu.slave().start_udp(port) != 0) {
        fprintf(stderr, "zt622_emu: %s\n", emu.slave().error().c_str());
        return 1;
    }
    printf("port %u\n", unsigned(emu.port()));
    fflush(stdout);
    int sig = 0;
    sigwait(&set, &sig);
    emu.stop();
    return 0;
}
