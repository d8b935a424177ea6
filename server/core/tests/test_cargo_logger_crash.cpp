// Shipment terminal logs and a killed engine: an engine with a CARGO-LOGGER device stores the
// shipment log an emulated terminal reports and is killed with SIGKILL at a random moment, again
// and again on the same files. Every time the data cache opens again (the next engine starts on
// it), the class's cache file is whole (the old or the new one, never a mix), every report the
// class had taken as stored (the newest one its terminal's download position names, saved just
// before the driver is told with request 4) is in the database, and no report is there twice
// (the next contact after a restart goes on where the stored reports end).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crash.h"
#include "logger_crash.h"
#include "ztdp/cargo_logger.h"

namespace {

// 50 reports a minute apart per input, the newest a little before the terminal's clock.
std::vector<std::string> cargocrash_emulator(uint16_t port, const std::string &start) {
    return {"depot_cargo", "--model", "cargo",   "--udp", "127.0.0.1:" + std::to_string(port),
            "--logger",    "41",      "--reports", "50",  "--start",
            start,         "--awake", "1"};
}

// Each trial's terminal clock is two hours later: a new shipment log whose reports lie after
// those of every earlier trial. The download position's first word is the time of input 0's
// newest report.
const crash_test::logger_case kCargoCrash = {
    "CARGO-LOGGER",
    "Cargo",
    "cargo_logger_5.dat",
    "Lab/Cargo/41/T",
    "CargoLoggerCrashEngine.DISABLED_Stores",
    "vqxs_cargo_crash_",
    "report",
    2 * 3600,
    true,
    crash_test::zt_logger_taken<cargo_logger_data_t>,
    cargocrash_emulator,
};

// ---- the engine (child) ----

TEST(CargoLoggerCrashEngine, DISABLED_Stores) {
    if (!vqx_test::crash::in_child()) GTEST_SKIP();
    crash_test::logger_child(kCargoCrash);
}

// ---- the series (parent) ----

TEST(CargoLoggerCrash, StoredReportsAndTheTerminalFileSurviveAKill) {
    crash_test::logger_series(kCargoCrash);
}

} // namespace
