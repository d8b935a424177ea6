// zt620_emu: the ZT620 bus emulator as a program, for people trying the drivers, drvprobe or the
// demo site by hand.
//
//   zt620_emu [--demo] <terminal> [ADDRESS=MODEL[:LAYOUT]]...
//   zt620_emu --pty LINK [--demo] [ADDRESS=MODEL[:LAYOUT]]...
//
// Serves one end of a pty pair, or with --pty a pseudo terminal of its own that the symbolic
// link LINK names (the path of the client's "serial:" channel), with the controllers given
// (default: a ZT620A of layout 8 at address 1; --demo: the demo bus of zt620_emu_demo.h, its
// ZT620A's alarm bit 0x0400 on from the start) until it is interrupted (SIGINT, SIGTERM, SIGHUP).
// Standard input is read while it is open (its end ends only the commands, so the emulator also
// runs in the background or with its input from /dev/null). Lines on standard input:
//   alarm ADDRESS BITS   sets the alarm bits (hexadecimal) in the controller's state
// On standard output: a line once it serves, and one for each outside-air reading and gas order
// the master writes to a controller. The controllers' clocks follow the system clock.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>

#include "zt620_emu.h"
#include "zt620_emu_blocks.h"
#include "zt620_emu_demo.h"

namespace {

volatile sig_atomic_t g_interrupted = 0;

void on_signal(int) {
    g_interrupted = 1;
}

// One line of standard input; its answer.
std::string command(zt620_emu::emu_server &server, const char *line) {
    unsigned address = 0, bits = 0;
    char word[16] = "";
    if (sscanf(line, "%15s", word) != 1) return "";
    if (strcmp(word, "alarm") != 0 || sscanf(line, "%*s %u %x", &address, &bits) != 2)
        return "error: not \"alarm ADDRESS BITS\"";
    std::string answer;
    server.with_bus([&](std::map<unsigned, zt620_emu::emu_controller> &bus) {
        auto it = bus.find(address);
        size_t offset = 0;
        if (it == bus.end()) {
            answer = "error: no controller at " + std::to_string(address);
        } else if (!zt620_emu::state_alarm_offset(it->second, &offset)) {
            answer = "error: the alarm bits of this model are not known";
        } else {
            std::string state = zt620_emu::emu_block(it->second, "state");
            zt620_emu::put16(state, offset, bits & 0xFFFFu);
            it->second.blocks["state"] = state;
            char text[64];
            snprintf(text, sizeof text, "%u alarm bits %04x", address, bits & 0xFFFFu);
            answer = text;
        }
    });
    return answer;
}

// The controllers' clocks follow the system clock; what the master wrote since the last look
// is printed.
void look(zt620_emu::emu_server &server, std::map<std::string, std::string> &seen) {
    const uint32_t now = uint32_t(time(nullptr));
    server.with_bus([&](std::map<unsigned, zt620_emu::emu_controller> &bus) {
        for (auto &[address, c] : bus) {
            auto state = c.blocks.find("state");
            if (state != c.blocks.end() && state->second.size() >= 4)
                zt620_emu::put32(state->second, 0, now);
            for (const char *name : {"outside_air", "gas"}) {
                auto b = c.blocks.find(name);
                const std::string key = std::to_string(address) + name;
                if (b == c.blocks.end() || seen[key] == b->second) continue;
                seen[key] = b->second;
                const std::string &d = b->second;
                if (strcmp(name, "outside_air") == 0 && d.size() == 4) {
                    const int rh = int16_t(uint8_t(d[0]) << 8 | uint8_t(d[1]));
                    const int t = int16_t(uint8_t(d[2]) << 8 | uint8_t(d[3]));
                    printf("%u outside air: RH %.1f %%, T %.1f °C\n", address, rh / 10.0, t / 10.0);
                } else {
                    printf("%u %s order: %s\n", address, name, zt620_emu::hex(d).c_str());
                }
            }
        }
    });
    fflush(stdout);
    server.forget_history();
}

} // namespace

int main(int argc, char **argv) {
    int i = 1;
    std::string pty;
    bool demo = false, usage = false;
    for (; i < argc && strncmp(argv[i], "--", 2) == 0; i++) {
        if (strcmp(argv[i], "--pty") == 0 && i + 1 < argc) {
            pty = argv[++i];
        } else if (strcmp(argv[i], "--demo") == 0) {
            demo = true;
        } else {
            usage = true;
        }
    }
    if (usage || (pty.empty() && i >= argc)) {
        fprintf(stderr, "usage: zt620_emu [--demo] <terminal> [ADDRESS=MODEL[:LAYOUT]]...\n"
                        "       zt620_emu --pty LINK [--demo] [ADDRESS=MODEL[:LAYOUT]]...\n");
        return 2;
    }
    const char *terminal = pty.empty() ? argv[i++] : nullptr;
    zt620_emu::emu_server server;
    const uint32_t now = uint32_t(time(nullptr));
    if (demo) {
        // The log reaches 15 minutes back; the ZT620A's bit 0x0400 is on before the first poll.
        zt620_emu::add_demo_bus(server, now, now - 900);
        server.with_bus([](std::map<unsigned, zt620_emu::emu_controller> &bus) {
            zt620_emu::put16(bus[1].blocks["state"], zt620_emu::a8::alarms, 0x0400);
        });
    } else if (i == argc) {
        server.add(1, 'A');
    }
    for (; i < argc; i++) {
        const char *eq = strchr(argv[i], '=');
        if (eq == nullptr || eq[1] == '\0') {
            fprintf(stderr, "zt620_emu: not ADDRESS=MODEL: %s\n", argv[i]);
            return 2;
        }
        const unsigned address = unsigned(strtoul(argv[i], nullptr, 10)) % 100;
        zt620_emu::emu_controller &c = server.add(address, eq[1]);
        if (eq[2] == ':') c.layout = uint8_t(strtoul(eq + 3, nullptr, 10));
    }
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
    if (!(terminal != nullptr ? server.start_tty(terminal) : server.start_pty(pty))) {
        perror(("zt620_emu: " + (terminal != nullptr ? std::string(terminal) : pty)).c_str());
        return 1;
    }
    std::string serving;
    server.with_bus([&](std::map<unsigned, zt620_emu::emu_controller> &bus) {
        for (const auto &[address, c] : bus)
            serving += std::string(serving.empty() ? "" : ", ") +
                       (c.model == 'Z' ? std::string("ZT426") : std::string("ZT620") + c.model) +
                       " at " + std::to_string(address);
    });
    printf("zt620_emu: %s on %s\n", serving.c_str(), terminal != nullptr ? terminal : pty.c_str());
    fflush(stdout);
    std::map<std::string, std::string> seen;
    std::string line;
    bool input = true; // standard input still open
    while (!g_interrupted) {
        // Without input the poll only waits (a negative descriptor is not watched).
        pollfd p{input ? STDIN_FILENO : -1, POLLIN, 0};
        const int r = poll(&p, 1, 500);
        look(server, seen);
        if (r <= 0 || !input) continue;
        char buf[256];
        const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            input = false;
            continue;
        }
        line.append(buf, size_t(n));
        if (line.size() > 4096) line.clear(); // no command is that long
        for (size_t end; (end = line.find('\n')) != std::string::npos; line.erase(0, end + 1)) {
            const std::string answer = command(server, line.substr(0, end).c_str());
            if (!answer.empty()) printf("%s\n", answer.c_str());
        }
        fflush(stdout);
    }
    server.stop();
    return 0;
}
