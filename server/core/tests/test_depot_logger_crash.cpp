// Storage logger logs and a killed engine: an engine with a DEPOT-LOGGER device stores the logs
// an emulated logger reports and is killed with SIGKILL at a random moment, again and again on
// the same files. Every time the data cache opens again (the next engine starts on it), the
// class's cache file is whole (the old or the new one, never a mix), every record the class had
// taken as stored (the newest one named in its cache file, saved just before the driver is told
// with request 4) is in the database, and no record is there twice (the next contact after a
// restart goes on where the stored records end).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "crash.h"
#include "devices/depot_logger.h"
#include "logger_crash.h"
#include "vqx_test.h"
#include "ztdp/depot_logger.h"

namespace fs = std::filesystem;

namespace {

// The newest record of logger 77's input 0 the cache file names as stored (0: none); false
// when the file is not a whole cache file of this class (its record and 90 catalogue entries).
bool depotcrash_taken(const fs::path &file, uint32_t *taken) {
    *taken = 0;
    std::error_code ec;
    if (!fs::exists(file, ec)) return true;
    const std::string bytes = vqx_test::read_file(file);
    const size_t whole =
        2 + DEPOT_LOGGER_DATA_SIZE + DEPOT_LOGGER_INPUTS * sizeof(depot_logger_log_info_t);
    if (bytes.size() != whole || bytes[0] != 0 || bytes[1] != 1) return false;
    uint32_t serial = 0;
    std::memcpy(&serial, bytes.data() + 2 + DEPOT_D_SERIAL, 4);
    if (serial == 77) std::memcpy(taken, bytes.data() + 2 + DEPOT_DEV_STORED, 4);
    return true;
}

std::vector<std::string> depotcrash_emulator(uint16_t port, const std::string &start) {
    return {"depot_cargo", "--model", "depot",  "--udp",     "127.0.0.1:" + std::to_string(port),
            "--logger",    "77",      "--logs", "0:40,5:20", "--start",
            start,         "--awake", "1"};
}

// Each trial's logger clock is ten minutes later, so that every trial brings new records.
const crash_test::logger_case kDepotCrash = {
    "DEPOT-LOGGER",
    "Depot",
    "depot_logger_5.dat",
    "Lab/Depot/Sensor 0/T1",
    "DepotLoggerCrashEngine.DISABLED_Stores",
    "vqxs_depot_crash_",
    "record",
    600,
    true,
    depotcrash_taken,
    depotcrash_emulator,
};

// ---- the engine (child) ----

TEST(DepotLoggerCrashEngine, DISABLED_Stores) {
    if (!vqx_test::crash::in_child()) GTEST_SKIP();
    crash_test::logger_child(kDepotCrash);
}

// ---- the series (parent) ----

TEST(DepotLoggerCrash, StoredLogsAndTheLoggerFileSurviveAKill) {
    crash_test::logger_series(kDepotCrash);
}

} // namespace
