// The Wi-Fi logger on a direct line of the operator windows' test: a pty pair whose second end
// the engine's device opens from the start, and the logger emulator (tests/peers/zt_logger) put
// on the first end only when the test that wants the logger runs, so that the tests before it
// see none of its variables. Both live to the program's end.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "peers.h"
#include "pty_pair.h"
#include "vqx_test.h"

namespace opwin_direct_logger {

inline vqx_test::pty_pair &pair()
{
    static vqx_test::pty_pair line;
    return line;
}

// The device's path: the second end ("serial:/dev/vqx-none" when the pair did not start).
inline std::string path()
{
    return pair().ok() ? "serial:" + vqx_test::pty_pair::target(pair().second()) : "serial:/dev/vqx-none";
}

// The ZT527 logger of that number (contact every 300 s) on the first end, started once; false
// when it did not come up.
inline bool start(int serial)
{
    static std::unique_ptr<vqx_test::child_process> logger;
    if (logger == nullptr && pair().ok()) {
        logger = std::make_unique<vqx_test::child_process>(
            std::vector<std::string>{vqx_test::peer_program("zt_logger"), "--model", "527", "--serial",
                                     vqx_test::pty_pair::target(pair().first()), "--logger", std::to_string(serial),
                                     "--contact-interval", "300", "--pages", "1"},
            true);
        if (!logger->ok() || !logger->wait_for_output("ready " + std::to_string(serial) + "\n", 20000))
            return false;
    }
    return logger != nullptr && logger->ok();
}

} // namespace opwin_direct_logger

// A second direct line of the same kind whose ZT527 logger runs an old Wi-Fi module (4.00), so
// that its firmware command opens the update dialog; its own pty pair and emulator, started
// only by the test that wants it.
namespace opwin_old_module_logger {

inline vqx_test::pty_pair &pair()
{
    static vqx_test::pty_pair line;
    return line;
}

inline std::string path()
{
    return pair().ok() ? "serial:" + vqx_test::pty_pair::target(pair().second()) : "serial:/dev/vqx-none";
}

inline bool start(int serial)
{
    static std::unique_ptr<vqx_test::child_process> logger;
    if (logger == nullptr && pair().ok()) {
        logger = std::make_unique<vqx_test::child_process>(
            std::vector<std::string>{vqx_test::peer_program("zt_logger"), "--model", "527", "--serial",
                                     vqx_test::pty_pair::target(pair().first()), "--logger", std::to_string(serial),
                                     "--contact-interval", "300", "--pages", "1", "--module-version", "400"},
            true);
        if (!logger->ok() || !logger->wait_for_output("ready " + std::to_string(serial) + "\n", 20000))
            return false;
    }
    return logger != nullptr && logger->ok();
}

} // namespace opwin_old_module_logger
