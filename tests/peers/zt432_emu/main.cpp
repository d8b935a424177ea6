// zt432_emu: a ZT432 module emulator answering Modbus in UDP datagrams on 127.0.0.1 (a free
// port, printed as "port <n>") or Modbus RTU on a serial line given as the first argument. It
// runs until its standard input closes. Options: --format <1..12>, --firmware <hex>.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "zt432_emu.h"

int main(int argc, char **argv) {
    zt432_emu::module m;
    std::string tty;
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "--format") && i + 1 < argc) m.format = uint8_t(atoi(argv[++i]));
        else if (!strcmp(argv[i], "--firmware") && i + 1 < argc)
            m.firmware = uint32_t(strtoul(argv[++i], nullptr, 16));
        else tty = argv[i];
    }
    // Input 1 a voltage, input 3 a ZT-652, the others unused.
    m.inputs = {1, 0x01, 0x00, 0};
    const auto sensor = zt432_emu::compact_zt652(0x1234, 500, 230, 0);
    m.inputs.insert(m.inputs.end(), sensor.begin(), sensor.end());
    m.inputs.insert(m.inputs.end(), 5, 0);
    zt432_emu::server s(m);
    const int rc = tty.empty() ? s.start_udp() : s.start_rtu(tty);
    if (rc != 0) {
        fprintf(stderr, "zt432_emu: %s\n", s.slave().error().c_str());
        return 1;
    }
    if (tty.empty()) printf("port %u\n", unsigned(s.port()));
    else printf("serial %s\n", tty.c_str());
    fflush(stdout);
    char c;
    while (read(0, &c, 1) > 0) {
    }
    return 0;
}
