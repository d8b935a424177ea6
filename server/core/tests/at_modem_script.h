// One script command to the scripted AT responder (tests/peers/at_modem) of an engine test and
// its answer up to `last` (one line unless told), or "(no answer)" after about 10 s.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "peers.h"

namespace engine_test {

inline std::string at_modem_script(vqx_test::child_process &modem, const std::string &command,
                                   const char *last = "\n") {
    const size_t before = modem.output().size();
    EXPECT_TRUE(modem.write(command + "\n"));
    for (int i = 0; i < 200; ++i) {
        const std::string &out = modem.output();
        const size_t end = out.find(last, before);
        if (end != std::string::npos) return out.substr(before, end - before);
        modem.wait_for_output(std::string(1, '\x01'), 50);
    }
    return "(no answer)";
}

} // namespace engine_test
