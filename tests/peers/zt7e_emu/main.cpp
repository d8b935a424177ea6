// zt7e_emu: the ZT428 module or the ZT684 station as a program, for people trying the drivers
// or drvprobe by hand.
//
//   zt7e_emu <terminal> zt428|zt684
//
// Serves one end of a pty pair until standard input ends.
#include <cstdio>
#include <cstring>
#include <memory>

#include "zt7e_emu.h"

int main(int argc, char **argv) {
    if (argc != 3 || (strcmp(argv[2], "zt428") != 0 && strcmp(argv[2], "zt684") != 0)) {
        fprintf(stderr, "usage: zt7e_emu <terminal> zt428|zt684\n");
        return 2;
    }
    zt7e_emu::zt428_module module;
    module.channels[1] = std::string("\x01\x13\x14\x15\x16\x17\x18\x19\x1A\x1B\x1C", 11);
    zt7e_emu::zt684_station station;
    station.current = zt7e_emu::zt684_statistics(
        1700000000, 600, {zt7e_emu::zt684_block(2, false, 1), zt7e_emu::zt684_block(1, false, 2),
                          zt7e_emu::zt684_block(0, false, 0), zt7e_emu::zt684_block(0, false, 0),
                          zt7e_emu::zt684_block(0, false, 0), zt7e_emu::zt684_block(0, false, 0),
                          zt7e_emu::zt684_block(0, false, 0), zt7e_emu::zt684_block(0, false, 0),
                          zt7e_emu::zt684_block(0, false, 0)});
    std::unique_ptr<zt7e_emu::server> server =
        strcmp(argv[2], "zt428") == 0 ? std::make_unique<zt7e_emu::server>(module)
                                      : std::make_unique<zt7e_emu::server>(station);
    if (!server->start_tty(argv[1])) {
        perror("zt7e_emu");
        return 1;
    }
    char buf[256];
    while (fgets(buf, sizeof buf, stdin) != nullptr) {
    }
    server->stop();
    return 0;
}
