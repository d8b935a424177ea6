// ztdm9_emu: a ZTDM9 module emulator answering on UDP (127.0.0.1, a free port, printed as
// "port <n>") or on a serial line given as the first argument. It runs until its standard input
// closes. Options: --model ZT-424|ZT-438, --level <n>.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "ztdm9_emu.h"

int main(int argc, char **argv) {
    std::string model = "ZT-424", tty;
    uint32_t level = 20;
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "--model") && i + 1 < argc) model = argv[++i];
        else if (!strcmp(argv[i], "--level") && i + 1 < argc) level = uint32_t(atoi(argv[++i]));
        else tty = argv[i];
    }
    ztdm9_emu::module m(model);
    m.level = level;
    std::unique_ptr<ztdm9_emu::udp_server> udp;
    std::unique_ptr<ztdm9_emu::serial_server> serial;
    if (tty.empty()) {
        udp = std::make_unique<ztdm9_emu::udp_server>(m);
        if (!udp->ok()) return 1;
        printf("port %u\n", unsigned(udp->port()));
    } else {
        serial = std::make_unique<ztdm9_emu::serial_server>(m, tty);
        if (!serial->ok()) return 1;
        printf("serial %s\n", tty.c_str());
    }
    fflush(stdout);
    char c;
    while (read(0, &c, 1) > 0) {
    }
    return 0;
}
