// zt681_emu: the ZT681 recorder emulator as a program, for people trying the driver or drvprobe
// by hand.
//
//   zt681_emu <terminal>|tcp [version]
//
// Serves one end of a pty pair (or a free loopback TCP port, printed) until standard input ends.
#include <cstdio>
#include <cstring>
#include <string>

#include "zt681_emu.h"

int main(int argc, char **argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: zt681_emu <terminal>|tcp [version]\n");
        return 2;
    }
    zt681_emu::emu_server server;
    if (argc > 2) {
        const std::string version = argv[2];
        server.with_recorder([&](zt681_emu::emu_recorder &r) { r.version = version; });
    }
    const bool tcp = strcmp(argv[1], "tcp") == 0;
    if (!(tcp ? server.start_tcp() : server.start_tty(argv[1]))) {
        perror("zt681_emu");
        return 1;
    }
    if (tcp) printf("inet:tcp/127.0.0.1/%u\n", unsigned(server.port()));
    fflush(stdout);
    char buf[256];
    while (fgets(buf, sizeof buf, stdin) != nullptr) {
    }
    server.stop();
    return 0;
}
