// flow_emu: the air-flow probe emulator as a program, for people trying a driver or drvprobe by
// hand.
//
//   flow_emu <terminal> [548|702|704] [protocol]
//
// Serves one end of a pty pair until standard input ends.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "flow_emu.h"

int main(int argc, char **argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: flow_emu <terminal> [548|702|704] [protocol]\n");
        return 2;
    }
    flow_emu::emu_server server;
    if (argc > 2) {
        const std::string kind = argv[2];
        server.with_device([&](flow_emu::emu_flow &d) {
            d.kind = kind == "702"   ? flow_emu::model::zt702
                     : kind == "704" ? flow_emu::model::zt704
                                     : flow_emu::model::zt548;
        });
    }
    if (argc > 3) {
        const auto protocol = uint16_t(strtoul(argv[3], nullptr, 10));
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
