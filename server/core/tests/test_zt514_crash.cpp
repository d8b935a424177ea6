// GSM logger samples and a killed engine: an engine with a ZT514 device stores what an emulated
// logger reports and is killed with SIGKILL at a random moment, again and again on the same
// files. Every time the data cache opens again (the next engine starts on it), the class's cache
// file is whole (the old or the new one, never a mix), and every sample the class had taken as
// stored (the newest one named in its cache file, saved just before the driver is told with
// request 6) is in the database, and no sample is there twice (the next contact after a
// restart goes on where the stored samples end).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crash.h"
#include "logger_crash.h"
#include "ztdp/zt514.h"

namespace {

std::vector<std::string> z514crash_emulator(uint16_t port, const std::string &start) {
    return {"zt_logger", "--model", "514",     "--udp", "127.0.0.1:" + std::to_string(port),
            "--logger",  "41",      "--pages", "2",     "--start",
            start,       "--awake", "1"};
}

// Each trial's logger memory starts three days later, so that every trial brings new samples.
const crash_test::logger_case kZ514crash = {
    "ZT514",
    "Gsm",
    "zt514_5.dat",
    "Lab/Gsm/Logger 41/T",
    "Zt514CrashEngine.DISABLED_Stores",
    "vqxs_zt514_crash_",
    "sample",
    3 * 24 * 3600,
    true,
    crash_test::zt_logger_taken<zt514_data_t>,
    z514crash_emulator,
};

// ---- the engine (child) ----

TEST(Zt514CrashEngine, DISABLED_Stores) {
    if (!vqx_test::crash::in_child()) GTEST_SKIP();
    crash_test::logger_child(kZ514crash);
}

// ---- the series (parent) ----

TEST(Zt514Crash, StoredSamplesAndTheLoggerFileSurviveAKill) {
    crash_test::logger_series(kZ514crash);
}

} // namespace
