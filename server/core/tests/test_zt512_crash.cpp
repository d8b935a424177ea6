// Wi-Fi logger measurements and a killed engine: an engine with a ZT512 device stores what an
// emulated logger reports and is killed with SIGKILL at a random moment, again and again on the
// same files. Every time the data cache opens again (the next engine starts on it), the class's
// cache file is whole (the old or the new one, never a mix), and every measurement the class
// had taken as stored (the newest one named in its cache file, saved just before the driver is
// told) is in the database.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crash.h"
#include "logger_crash.h"
#include "ztdp/zt512.h"

namespace {

std::vector<std::string> zcrash_emulator(uint16_t port, const std::string &start) {
    return {"zt_logger",
            "--udp",
            "127.0.0.1:" + std::to_string(port),
            "--logger",
            "41",
            "--start",
            start,
            "--awake",
            "1",
            "--report-every",
            "600"};
}

// Each trial's logger memory starts three days later, so that every trial brings new samples.
const crash_test::logger_case kZcrash = {
    "ZT512",
    "Wifi",
    "zt512_5.dat",
    "Lab/Wifi/Logger 41/T",
    "Zt512CrashEngine.DISABLED_Stores",
    "vqxs_zt512_crash_",
    "measurement",
    3 * 24 * 3600,
    false,
    crash_test::zt_logger_taken<zt512_data_t>,
    zcrash_emulator,
};

// ---- the engine (child) ----

TEST(Zt512CrashEngine, DISABLED_Stores) {
    if (!vqx_test::crash::in_child()) GTEST_SKIP();
    crash_test::logger_child(kZcrash);
}

// ---- the series (parent) ----

TEST(Zt512Crash, StoredMeasurementsAndTheLoggerFileSurviveAKill) {
    crash_test::logger_series(kZcrash);
}

} // namespace
