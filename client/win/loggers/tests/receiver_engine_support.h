// What the VQA and VOYAGE-LOGGER-B engine suites share: one receiver of each on a "udps:"
// loopback port and the voyage emulator's unit 31 reporting to them.
#pragma once

#include <sys/socket.h>

#include <cstdint>
#include <ctime>
#include <string>

#include "logger_engine_fixture.h"
#include "peers.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"

namespace receiver_engine {

// The receivers' ports, free when the suite starts.
struct ports {
    uint16_t vqa = vqx_test::free_loopback_port(SOCK_DGRAM);
    uint16_t vgb = vqx_test::free_loopback_port(SOCK_DGRAM);
};

// The site's rows: the VQA (id 5) and the VOYAGE-LOGGER-B (id 6) on their ports.
inline vqxc_test::server_options options(const ports &p)
{
    return logger_engine_options(
        {{"VQA", "Odbiornik", "udps:127.0.0.1/" + std::to_string(p.vqa)},
         {"VOYAGE-LOGGER-B", "Naczepy", "udps:127.0.0.1/" + std::to_string(p.vgb)}});
}

// Unit 31 (of the VQA, or of the VOYAGE-LOGGER-B) reports the logs ("number:kind,...", started
// an hour ago) once: the emulator's output.
inline std::string run_unit(const ports &p, bool vgb, const std::string &logs)
{
    return logger_engine_run({vqx_test::peer_program("voyage"), "--model", vgb ? "vgb" : "vqa",
                              "--udp", "127.0.0.1:" + std::to_string(vgb ? p.vgb : p.vqa),
                              "--logger", "31", "--logs", logs, "--awake", "1.5", "--start",
                              std::to_string(uint32_t(time(nullptr)) - 3600)});
}

} // namespace receiver_engine
