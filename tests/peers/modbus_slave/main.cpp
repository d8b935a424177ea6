// modbus_slave: a Modbus slave on libmodbus for trying the master by hand (drvprobe) and for
// tests that run it as a program.
//
//   modbus_slave [-u unit] tcp [port] | udp [port] | rtu <device> [baud [parity]]
//
// Holding and input register i hold i, coil i is on for odd i. Prints "port <n>" once serving
// (TCP, UDP) or "serving <device>" (RTU), then runs until SIGINT or SIGTERM.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "modbus_slave.h"

namespace {

int usage() {
    fprintf(stderr, "usage: modbus_slave [-u unit] tcp [port] | udp [port] | rtu <device> "
                    "[baud [parity N|E|O]]\n");
    return 2;
}

} // namespace

int main(int argc, char **argv) {
    int i = 1;
    int unit = 1;
    if (i + 1 < argc && strcmp(argv[i], "-u") == 0) {
        unit = atoi(argv[i + 1]);
        i += 2;
    }
    if (i >= argc) return usage();
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set, nullptr); // the slave's thread inherits the mask
    vqx_test::modbus_slave slave(uint8_t(unit & 0xFF));
    for (int a = 0; a < vqx_test::modbus_slave::k_size; a++) {
        slave.set_holding(a, uint16_t(a));
        slave.set_input(a, uint16_t(a));
        slave.set_coil(a, a % 2 == 1);
    }
    slave.set_device_id("vqx", "modbus_slave", "1.0");
    const std::string mode = argv[i];
    int r = 0;
    if (mode == "tcp" || mode == "udp") {
        uint16_t port = i + 1 < argc ? uint16_t(atoi(argv[i + 1])) : 0;
        r = mode == "tcp" ? slave.start_tcp(port) : slave.start_udp(port);
        if (r == 0) printf("port %u\n", unsigned(slave.port()));
    } else if (mode == "rtu" && i + 1 < argc) {
        int baud = i + 2 < argc ? atoi(argv[i + 2]) : 19200;
        char parity = i + 3 < argc ? argv[i + 3][0] : 'E';
        r = slave.start_rtu(argv[i + 1], baud, parity);
        if (r == 0) printf("serving %s\n", argv[i + 1]);
    } else {
        return usage();
    }
    if (r != 0) {
        fprintf(stderr, "modbus_slave: %s\n", slave.error().c_str());
        return 1;
    }
    fflush(stdout);
    int sig = 0;
    sigwait(&set, &sig);
    slave.stop();
    return 0;
}
