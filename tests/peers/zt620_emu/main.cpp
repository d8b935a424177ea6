// zt620_emu: the ZT620 bus emulator as a program, for people trying the drivers or drvprobe by
// hand.
//
//   zt620_emu <terminal> [ADDRESS=MODEL[:LAYOUT]]...
//
// Serves one end of a pty pair with the controllers given (default: a ZT620A of layout 8 at
// address 1) until standard input ends.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "zt620_emu.h"

int main(int argc, char **argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: zt620_emu <terminal> [ADDRESS=MODEL[:LAYOUT]]...\n");
        return 2;
    }
    zt620_emu::emu_server server;
    if (argc == 2) server.add(1, 'A');
    for (int i = 2; i < argc; i++) {
        const char *eq = strchr(argv[i], '=');
        if (eq == nullptr || eq[1] == '\0') {
            fprintf(stderr, "zt620_emu: not ADDRESS=MODEL: %s\n", argv[i]);
            return 2;
        }
        const unsigned address = unsigned(strtoul(argv[i], nullptr, 10)) % 100;
        zt620_emu::emu_controller &c = server.add(address, eq[1]);
        if (eq[2] == ':') c.layout = uint8_t(strtoul(eq + 3, nullptr, 10));
    }
    if (!server.start_tty(argv[1])) {
        perror("zt620_emu");
        return 1;
    }
    char buf[256];
    while (fgets(buf, sizeof buf, stdin) != nullptr) {
    }
    server.stop();
    return 0;
}
