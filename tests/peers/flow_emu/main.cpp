// flow_emu: the air-flow probe emulator as a program, for people trying a driver or drvprobe by
// hand.
//
//   flow_emu <terminal> [protocol]
//
// Serves one end of a pty pair until standard input ends.
#include <cstdio>
#include <cstdlib>

#include "flow_emu.h"

int main(int argc, char **argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: flow_emu <terminal> [protocol]\n");
        return 2;
    }
    flow_emu::emu_server server;
    if (argc > 2) {
        const auto protocol = uint16_t(strtoul(argv[2], nullptr, 10));
        server.with_device([&](flow_emu::emu_flow &d) { d.protocol = protocol; });
    }
    if (!server.start_tty(argv[1])) {
        perror("flow_emu");
        return 1;
    }
    char buf[256];
    while (fgets(buf, sizeof buf, stdin) != nullptr) {
    }
    server.stop();
    return 0;
}
