// What the DEPOT-LOGGER and CARGO-LOGGER engine suites share: one device of each on a "udps:"
// loopback port and the storage and shipment logger emulator (tests/peers/zt_logger,
// depot_cargo) reporting to them.
#pragma once

#include <sys/socket.h>

#include <cstdint>
#include <string>

#include "logger_engine_fixture.h"
#include "peers.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"

namespace depot_cargo_engine {

// The devices' ports, free when the suite starts.
struct ports {
    uint16_t depot = vqx_test::free_loopback_port(SOCK_DGRAM);
    uint16_t cargo = vqx_test::free_loopback_port(SOCK_DGRAM);
};

// The site's rows: the DEPOT-LOGGER (id 5) and the CARGO-LOGGER (id 6) on their ports.
inline vqxc_test::server_options options(const ports &p)
{
    return logger_engine_options(
        {{"DEPOT-LOGGER", "Magazyn", "udps:127.0.0.1/" + std::to_string(p.depot)},
         {"CARGO-LOGGER", "Ladunki", "udps:127.0.0.1/" + std::to_string(p.cargo)}});
}

// The emulator's logger of the model reports once: its output.
inline std::string run_logger(const char *model, uint16_t port, const char *serial)
{
    return logger_engine_run({vqx_test::peer_program("depot_cargo"), "--model", model, "--udp",
                              "127.0.0.1:" + std::to_string(port), "--logger", serial,
                              "--awake", "1"});
}

} // namespace depot_cargo_engine
