// An emulated serial instrument for tests that open a whole engine: the emulator on one side of
// a pseudo-terminal pair, the engine's device path on the other.
#pragma once

#include <memory>
#include <string>

#include "pty_pair.h"
#include "serial_emu.h"

namespace engine_test {

// One instrument on its serial line.
struct serial_line {
    vqx_test::pty_pair pty;
    std::unique_ptr<serial_emu::emulator> emu;
    std::string path; // the device path the engine opens
    bool start(const serial_emu::row_t &row, const std::string &reading) {
        if (!pty.ok()) return false;
        emu = std::make_unique<serial_emu::emulator>(vqx_test::pty_pair::target(pty.second()),
                                                     row);
        if (!emu->ok()) return false;
        emu->set_reading(reading);
        path = "serial:" + vqx_test::pty_pair::target(pty.first());
        return true;
    }
    // Whether a request the emulator heard, passing its check, carries text.
    bool heard_text(const std::string &text) const {
        for (const serial_emu::heard_t &h : emu->heard())
            if (h.good && h.bytes.find(text) != std::string::npos) return true;
        return false;
    }
};

} // namespace engine_test
