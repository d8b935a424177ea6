// The scripted AT responder (tests/peers/at_modem) of an engine test on a pty pair: started and
// stopped, and one script command to it with its answer up to `last` (one line unless told), or
// "(no answer)" after about 10 s.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "peers.h"
#include "pty_pair.h"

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

// The responder started on the pair's first end, ready, with the PIN "4321"; *path is the
// engine's path to the pair's second end.
inline void at_modem_start(vqx_test::pty_pair &pty, std::unique_ptr<vqx_test::child_process> *modem,
                           std::string *path) {
    ASSERT_TRUE(pty.ok()) << pty.error();
    *modem = std::make_unique<vqx_test::child_process>(
        std::vector<std::string>{vqx_test::peer_program("at_modem"), pty.first()});
    ASSERT_TRUE((*modem)->ok());
    ASSERT_TRUE((*modem)->wait_for_output("ready\n", 10000)) << (*modem)->output();
    ASSERT_EQ(at_modem_script(**modem, "pin 4321"), "ok");
    *path = "serial:" + vqx_test::pty_pair::target(pty.second());
}

// The responder (when started) told to quit, killed when it has not left within 5 s.
inline void at_modem_stop(const std::unique_ptr<vqx_test::child_process> &modem) {
    if (modem) {
        modem->write("quit\n");
        if (modem->wait_exit(5000) < 0) modem->kill();
    }
}

} // namespace engine_test
