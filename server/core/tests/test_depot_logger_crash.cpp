// Storage logger logs and a killed engine: an engine with a DEPOT-LOGGER device stores the logs
// an emulated logger reports and is killed with SIGKILL at a random moment, again and again on
// the same files. Every time the data cache opens again (the next engine starts on it), the
// class's cache file is whole (the old or the new one, never a mix), every record the class had
// taken as stored (the newest one named in its cache file, saved just before the driver is told
// with request 4) is in the database, and no record is there twice (the next contact after a
// restart goes on where the stored records end).
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "channels.h"
#include "core/server.h"
#include "core/site.h"
#include "crash.h"
#include "devices/depot_logger.h"
#include "db/fdb/fdb.h"
#include "engine_home.h"
#include "isql.h"
#include "peers.h"
#include "vqx_test.h"
#include "ztdp/depot_logger.h"

namespace fs = std::filesystem;
namespace crash = vqx_test::crash;

namespace {

constexpr int kDepotCrashChildTimeoutMs = 90000;
// Each trial's logger clock is this much later, so that every trial brings new records.
constexpr uint32_t kDepotCrashShift = 600;
constexpr uint32_t kDepotCrashFirstStart = 1790000000;

// The directories of an engine under root, in the order of the open parameters' paths.
struct depotcrash_home {
    std::string texts[VQXS_PATH_COUNT];
    const char *ptrs[VQXS_PATH_COUNT];

    explicit depotcrash_home(const fs::path &root) {
        const char *names[VQXS_PATH_COUNT] = {nullptr, "etc",  "lib",    "log",    "cache",
                                              "data",  "keys", "sounds", "backup", "screens",
                                              "spool", "www",  "images", "camera", "locale"};
        texts[VQXS_PATH_CONFIG] = (root / "etc" / "vqxs.cfg").string();
        for (int i = 1; i < VQXS_PATH_COUNT; ++i) {
            texts[i] = (root / names[i]).string();
            fs::create_directories(texts[i]);
        }
        for (int i = 0; i < VQXS_PATH_COUNT; ++i)
            ptrs[i] = texts[i].c_str();
    }
    void write_config(uint16_t port) const {
        cfg_node_t tree;
        cfg_init(&tree);
        std::string path = "udps:127.0.0.1/" + std::to_string(port);
        EXPECT_EQ(cfg_set_string_at(&tree, "site", "name", "Lab"), 0);
        EXPECT_EQ(cfg_set_string_at(&tree, "site", "dir_data", texts[VQXS_PATH_DATA].c_str()), 0);
        EXPECT_EQ(cfg_set_string_at(&tree, "device/1", "type", "DEPOT-LOGGER"), 0);
        EXPECT_EQ(cfg_set_string_at(&tree, "device/1", "name", "Depot"), 0);
        EXPECT_EQ(cfg_set_string_at(&tree, "device/1", "id", "5"), 0);
        EXPECT_EQ(cfg_set_string_at(&tree, "device/1", "path", path.c_str()), 0);
        EXPECT_EQ(cfg_set_int_at(&tree, "access", "local_port", 0), 0);
        EXPECT_EQ(cfg_set_int_at(&tree, "rlog", "enable", 0), 0);
        EXPECT_EQ(cfg_save(&tree, texts[VQXS_PATH_CONFIG].c_str()), 0);
        cfg_destroy(&tree);
    }
    fs::path cache_file() const { return fs::path(texts[VQXS_PATH_DATA]) / "depot_logger_5.dat"; }
    fs::path database() const { return fs::path(texts[VQXS_PATH_DATA]) / "cache_fdb.dat"; }
};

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

// The newest time of input 0's series in the database (0: none); *twice: records stored twice.
uint32_t depotcrash_stored(const depotcrash_home &home, const fs::path &root, int *twice) {
    *twice = 0;
    std::string out = vqx_test::isql(
        home.database().string(),
        "SELECT 'ID=' || id || '|' FROM tables WHERE type = 2 AND name = 'Lab/Depot/Sensor 0/T1';",
        root.string(), vqxdb_fdb_default_password());
    std::smatch m;
    if (!std::regex_search(out, m, std::regex("ID=([0-9]+)\\|"))) return 0;
    out = vqx_test::isql(home.database().string(),
                         "SELECT 'MAX=' || DATEDIFF(SECOND FROM TIMESTAMP '1970-01-01 00:00:00' "
                         "TO MAX(t)) || '|TWICE=' || (COUNT(*) - COUNT(DISTINCT t)) || '|' "
                         "FROM table" +
                             m[1].str() + ";",
                         root.string(), vqxdb_fdb_default_password());
    // The difference of the counts comes back as a decimal number.
    if (!std::regex_search(out, m, std::regex("MAX=([0-9]+)\\|TWICE=([0-9]+)[.0-9]*\\|")))
        return 0;
    *twice = std::stoi(m[2].str());
    return uint32_t(std::stoul(m[1].str()));
}

// ---- the engine (child) ----

TEST(DepotLoggerCrashEngine, DISABLED_Stores) {
    if (!crash::in_child()) GTEST_SKIP();
    const std::string arg = crash::child_arg();
    const size_t bar = arg.find('|');
    const fs::path root = arg.substr(0, bar);
    const std::string start = arg.substr(bar + 1);
    depotcrash_home home(root);
    const uint16_t port = vqx_test::free_loopback_port(SOCK_DGRAM);
    ASSERT_NE(port, 0);
    home.write_config(port);
    vqxs::main srv;
    vqxs_open_params_t p{};
    p.paths = home.ptrs;
    p.service = 1;
    ASSERT_EQ(engine_test::status_of_open(srv, nullptr, p, nullptr), 0);
    ASSERT_NE(srv.site(), nullptr);

    crash::ready();
    vqx_test::child_process emulator({vqx_test::peer_program("depot_cargo"), "--model", "depot",
                                      "--udp", "127.0.0.1:" + std::to_string(port), "--logger",
                                      "77", "--logs", "0:40,5:20", "--start", start, "--awake",
                                      "1"},
                                     true);
    ASSERT_TRUE(emulator.ok());
    uint32_t reported = 0;
    bool done = false;
    auto done_at = std::chrono::steady_clock::now();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        // Paced by the emulator's output: at most 20 ms a turn.
        if (!done && emulator.wait_for_output("done\n", 20)) {
            done = true;
            done_at = std::chrono::steady_clock::now();
        }
        uint32_t taken = 0;
        ASSERT_TRUE(depotcrash_taken(home.cache_file(), &taken));
        if (taken > reported) {
            reported = taken;
            crash::ack(taken);
        }
        // The class takes what a contact gave at its next poll, within a second or two.
        if (done && std::chrono::steady_clock::now() - done_at > std::chrono::seconds(3)) break;
        if (done) emulator.wait_exit(20);
    }
    srv.close(nullptr);
    crash::done();
}

// ---- the series (parent) ----

TEST(DepotLoggerCrash, StoredLogsAndTheLoggerFileSurviveAKill) {
    vqx_test::temp_dir dir("vqxs_depot_crash_");
    const std::string log = (dir.path() / "child.log").string();
    const fs::path root = dir.path() / "engine";
    depotcrash_home home(root);
    crash::plan plan = crash::make_plan(20);
    unsigned killed = 0;
    size_t acked = 0;
    const auto series_start = std::chrono::steady_clock::now();
    for (unsigned k = 0; k < plan.kills; ++k) {
        const std::string where = plan.describe() + ", kill " + std::to_string(k) + ": ";
        const uint32_t start = kDepotCrashFirstStart + k * kDepotCrashShift;
        crash::trial t = crash::run("DepotLoggerCrashEngine.DISABLED_Stores",
                                    root.string() + "|" + std::to_string(start),
                                    plan.delay_us(3000000), kDepotCrashChildTimeoutMs, log);
        // A child that started its engine had the data cache open.
        ASSERT_TRUE(t.started) << where << t.log;
        ASSERT_TRUE(t.killed || t.exit_code == 0) << where << t.log;
        killed += t.killed ? 1 : 0;
        acked += t.acked.size();
        uint32_t taken = 0;
        ASSERT_TRUE(depotcrash_taken(home.cache_file(), &taken)) << where << "cache file not whole";
        if (!t.acked.empty()) {
            EXPECT_GE(taken, t.acked.back()) << where;
            int twice = 0;
            EXPECT_GE(depotcrash_stored(home, root, &twice), t.acked.back())
                << where << "a record taken as stored is missing";
            EXPECT_EQ(twice, 0) << where << "records stored twice";
        }
        if (HasFailure()) break;
        ASSERT_LT(std::chrono::steady_clock::now() - series_start, std::chrono::minutes(10));
    }
    EXPECT_GT(killed, 0u);
    printf("%s: %u kills, %zu stores acknowledged\n", plan.describe().c_str(), killed, acked);
}

} // namespace
