// bacnet_peer <device instance> <announce port>: the BACnet/IP device of bacnet_peer.h as a
// program, for tests that run the engine as a child process. Its objects: analog input 1
// "Hall temperature" (21.5 °C) and analog value 3 "Set point" (20.0 °C). It prints
// "port <n>" once it listens, then announces itself (an I-Am to 127.0.0.1:<announce port>)
// every 200 ms, until its standard input ends.
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "bacnet_peer.h"

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: bacnet_peer <device instance> <announce port>\n");
        return 2;
    }
    const auto instance = static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10));
    const auto port = static_cast<uint16_t>(std::strtoul(argv[2], nullptr, 10));
    bacnet_test::bacnet_peer peer(instance, {
                                                {0, 1, "Hall temperature", "Air in the hall", 62, 21.5},
                                                {2, 3, "Set point", "Heating set point", 62, 20.0},
                                            });
    if (!peer.ok()) return 1;
    std::printf("port %u\n", unsigned(peer.port()));
    std::fflush(stdout);
    // Bounded: about an hour of announcements at most.
    for (int round = 0; round < 18000; ++round) {
        peer.announce(port);
        pollfd in{0, POLLIN, 0};
        if (poll(&in, 1, 200) > 0) {
            char b[64];
            if (read(0, b, sizeof b) <= 0) break;
        }
    }
    return 0;
}
