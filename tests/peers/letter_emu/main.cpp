// letter_emu: the ZT643 letter-command panel emulator as a program, for people trying the driver
// or drvprobe by hand.
//
//   letter_emu <terminal>
//
// Serves one end of a pty pair until standard input ends.
#include <cstdio>

#include "letter_emu.h"

int main(int argc, char **argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: letter_emu <terminal>\n");
        return 2;
    }
    letter_emu::emu_server server;
    if (!server.start_tty(argv[1])) {
        perror("letter_emu");
        return 1;
    }
    char buf[256];
    while (fgets(buf, sizeof buf, stdin) != nullptr) {
    }
    server.stop();
    return 0;
}
