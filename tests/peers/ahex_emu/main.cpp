// ahex_emu: the ASCII-hex panel emulator as a program, for people trying a driver or drvprobe
// by hand.
//
//   ahex_emu <terminal>|tcp [0645|0647|0643|0418]
//
// Serves one end of a pty pair (or a free loopback TCP port, printed) until standard input
// ends. 0418 is the regulator, which also sends its own lines every 60 ms.
#include <cstdio>
#include <cstring>
#include <string>

#include "ahex_emu.h"

int main(int argc, char **argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: ahex_emu <terminal>|tcp [0645|0647|0643|0418]\n");
        return 2;
    }
    ahex_emu::emu_server server;
    if (argc > 2 && strcmp(argv[2], "0418") == 0) {
        server.use_regulator();
        server.set_pace(60);
    } else if (argc > 2) {
        server.with_panel([&](ahex_emu::emu_panel &p) { p.model = argv[2]; });
    }
    server.with_panel([](ahex_emu::emu_panel &p) {
        p.pages.assign(4, std::vector<uint8_t>(256, 0xFF));
        const uint8_t page0[] = {0, 0x98, 0, 0, 0x0E, 0x10, 0, 0x0A, 0x06, 0xB8, 0x3E, 0x70};
        std::copy(std::begin(page0), std::end(page0), p.pages[0].begin());
    });
    const bool tcp = strcmp(argv[1], "tcp") == 0;
    if (!(tcp ? server.start_tcp() : server.start_tty(argv[1]))) {
        perror("ahex_emu");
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
