// Crash series of a logger class: a child engine with one logger device (id 5, on a "udps:"
// path) stores what an emulated logger reports and is killed with SIGKILL at a random moment
// (tests/support/crash.h), again and again on the same files. After every trial the class's
// cache file is whole (the old or the new one, never a mix) and the newest record it names as
// taken (acknowledged by the child as soon as the file names it) is in the database, once.
//
// Also the directories of an engine under a chosen root, for every crash test whose child
// opens an engine there.
#pragma once

#include <linux/close_range.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "channels.h"
#include "common/cfg.h"
#include "core/server.h"
#include "core/site.h"
#include "crash.h"
#include "db/fdb/fdb.h"
#include "devices/device.h"
#include "devices/device_manager.h"
#include "engine_home.h"
#include "isql.h"
#include "peers.h"
#include "vqx_test.h"

namespace crash_test {

namespace fs = std::filesystem;

// The directories of an engine under root, in the order of the open parameters' paths; made
// when missing, so that the parent and its children name the same files.
struct engine_dirs {
    std::string texts[VQXS_PATH_COUNT];
    const char *ptrs[VQXS_PATH_COUNT];

    explicit engine_dirs(const fs::path &root) {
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
    fs::path data(const std::string &name) const { return fs::path(texts[VQXS_PATH_DATA]) / name; }
    // The open parameters of a service on these directories.
    vqxs_open_params_t service_params() const {
        vqxs_open_params_t p{};
        p.paths = ptrs;
        p.service = 1;
        return p;
    }
};

// One logger class's crash series.
struct logger_case {
    const char *type;        // the device's type in the configuration
    const char *name;        // the device's name (site "Lab")
    const char *cache_file;  // the class's cache file in the data directory
    const char *series;      // the series the newest taken record goes to
    const char *child_test;  // the child's test, "Suite.DISABLED_Name"
    const char *temp_prefix; // the parent's temporary folder
    const char *what;        // what is stored, for the messages ("measurement")
    uint32_t shift;          // each trial's logger starts this much later (seconds)
    bool count_twice;        // also checks that no record of the series is there twice
    // The newest record the cache file names as taken (0: none); false when the file is not a
    // whole cache file of the class.
    bool (*taken)(const fs::path &file, uint32_t *taken);
    // The emulator's command line (its first word the peer program's name), reporting to port
    // with its clock or memory starting at start.
    std::vector<std::string> (*emulator)(uint16_t port, const std::string &start);
};

constexpr int kLoggerChildTimeoutMs = 90000;
constexpr int kLoggerPollMs = 100;
constexpr uint32_t kLoggerFirstStart = 1790000000;

// A configuration with the logger device on a "udps:" path to port, the local access point on
// a port the system chooses and no remote log.
inline void write_logger_config(const engine_dirs &home, const logger_case &c, uint16_t port) {
    cfg_node_t tree;
    cfg_init(&tree);
    std::string path = "udps:127.0.0.1/" + std::to_string(port);
    EXPECT_EQ(cfg_set_string_at(&tree, "site", "name", "Lab"), 0);
    EXPECT_EQ(cfg_set_string_at(&tree, "site", "dir_data", home.texts[VQXS_PATH_DATA].c_str()), 0);
    EXPECT_EQ(cfg_set_string_at(&tree, "device/1", "type", c.type), 0);
    EXPECT_EQ(cfg_set_string_at(&tree, "device/1", "name", c.name), 0);
    EXPECT_EQ(cfg_set_string_at(&tree, "device/1", "id", "5"), 0);
    EXPECT_EQ(cfg_set_string_at(&tree, "device/1", "path", path.c_str()), 0);
    // Polled every 100 ms instead of every second: the class stores what a contact gave at its
    // next poll, so a trial's store follows its contact closely and the trial ends soon after.
    EXPECT_EQ(cfg_set_int_at(&tree, "device/1", "poll_period", kLoggerPollMs), 0);
    EXPECT_EQ(cfg_set_int_at(&tree, "access", "local_port", 0), 0);
    EXPECT_EQ(cfg_set_int_at(&tree, "rlog", "enable", 0), 0);
    EXPECT_EQ(cfg_save(&tree, home.texts[VQXS_PATH_CONFIG].c_str()), 0);
    cfg_destroy(&tree);
}

// The newest time of the case's series in the database (0: none); *twice: records stored
// twice (counted only when the case asks). One run of isql-fb: the series' table is looked up
// and read in one block.
inline uint32_t stored_newest(const engine_dirs &home, const fs::path &root, const logger_case &c,
                              int *twice) {
    *twice = 0;
    const std::string db = home.data("cache_fdb.dat").string();
    // The statement on the series' table, quoted for the block's EXECUTE STATEMENT.
    const std::string read =
        std::string("SELECT ''MAX='' || DATEDIFF(SECOND FROM TIMESTAMP ''1970-01-01 00:00:00'' "
                    "TO MAX(t)) || ''|") +
        (c.count_twice ? "TWICE='' || (COUNT(*) - COUNT(DISTINCT t)) || ''|" : "") +
        "'' FROM table";
    const std::string out = vqx_test::isql(
        db,
        "SET TERM ^ ;\n"
        "EXECUTE BLOCK RETURNS (answer VARCHAR(200)) AS DECLARE VARIABLE n INTEGER; BEGIN\n"
        "  SELECT FIRST 1 id FROM tables WHERE type = 2 AND name = '" +
            std::string(c.series) +
            "' INTO :n;\n"
            "  IF (n IS NOT NULL) THEN EXECUTE STATEMENT '" +
            read +
            "' || n INTO :answer;\n"
            "  SUSPEND;\n"
            "END^\n"
            "SET TERM ; ^\n",
        root.string(), vqxdb_fdb_default_password());
    // The difference of the counts comes back as a decimal number.
    std::smatch m;
    if (!std::regex_search(out, m,
                           std::regex(c.count_twice ? "MAX=([0-9]+)\\|TWICE=([0-9]+)[.0-9]*\\|"
                                                    : "MAX=([0-9]+)\\|")))
        return 0;
    if (c.count_twice) *twice = std::stoi(m[2].str());
    return uint32_t(std::stoul(m[1].str()));
}

// The files under dir a process has open, one a line.
inline std::string inherited_files(pid_t pid, const fs::path &dir) {
    std::string found;
    std::error_code ec;
    const std::string prefix = dir.string();
    for (const auto &e :
         fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        const fs::path target = fs::read_symlink(e.path(), ec);
        if (!ec && target.string().rfind(prefix, 0) == 0) found += target.string() + "\n";
    }
    return found;
}

// The polls of a device that ended so far.
inline uint32_t polls_ended(vqxs_device_t *device) {
    vqxs_device_lock(device);
    const uint32_t n = device->poll_count;
    vqxs_device_unlock(device);
    return n;
}

// The child: opens the engine under the root its argument names ("root|start"), starts the
// emulator and acknowledges every newer record the class's cache file names as taken, until
// the emulator is done and a poll of the device that began after that has ended: the class
// takes what a contact gave at its next poll (stored, saved in its cache file, then told to
// the driver), so the trial's state is final then.
inline void logger_child(const logger_case &c) {
    namespace crash = vqx_test::crash;
    const std::string arg = crash::child_arg();
    const size_t bar = arg.find('|');
    const fs::path root = arg.substr(0, bar);
    const std::string start = arg.substr(bar + 1);
    engine_dirs home(root);
    const uint16_t port = vqx_test::free_loopback_port(SOCK_DGRAM);
    ASSERT_NE(port, 0);
    write_logger_config(home, c, port);
    vqxs::main srv;
    ASSERT_EQ(engine_test::status_of_open(srv, nullptr, home.service_params(), nullptr), 0);
    ASSERT_NE(srv.site(), nullptr);
    vqxs_device_t *device = vqxs_device_find(srv.site()->device_manager(), 5);
    ASSERT_NE(device, nullptr);

    crash::ready();
    std::vector<std::string> args = c.emulator(port, start);
    args[0] = vqx_test::peer_program(args[0].c_str());
    // The emulator gets none of this process's descriptors: the database engine opens the data
    // cache's file without close-on-exec and takes it for this process alone with a lock that
    // every inherited copy holds too, so an emulator that outlived the kill kept the file
    // locked and the parent's check was refused ("lock" operation); it also kept the report
    // pipe open, holding the trial's end back until it gave up on its contact.
    ASSERT_EQ(close_range(3, ~0U, CLOSE_RANGE_CLOEXEC), 0) << std::strerror(errno);
    vqx_test::child_process emulator(args, true);
    ASSERT_TRUE(emulator.ok());
    ASSERT_EQ(inherited_files(emulator.pid(), home.data("")), "");
    uint32_t reported = 0;
    bool done = false;
    uint32_t polls_at_done = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        // Paced by the emulator's output: at most 20 ms a turn.
        if (!done && emulator.wait_for_output("done\n", 20)) {
            done = true;
            polls_at_done = polls_ended(device);
        }
        // Read before the cache file: once the second poll after "done" has ended, the file
        // read next holds what the contact gave.
        const bool settled = done && polls_ended(device) >= polls_at_done + 2;
        uint32_t taken = 0;
        ASSERT_TRUE(c.taken(home.data(c.cache_file), &taken));
        if (taken > reported) {
            reported = taken;
            crash::ack(taken);
        }
        if (settled) break;
        if (done) emulator.wait_exit(20);
    }
    ASSERT_TRUE(done) << "the emulator did not finish";
    srv.close(nullptr);
    crash::done();
}

// The parent: the series of kills on one engine's files, each trial's logger starting later.
inline void logger_series(const logger_case &c) {
    namespace crash = vqx_test::crash;
    vqx_test::temp_dir dir(c.temp_prefix);
    const std::string log = (dir.path() / "child.log").string();
    const fs::path root = dir.path() / "engine";
    engine_dirs home(root);
    crash::plan plan = crash::make_plan(20);
    unsigned killed = 0;
    size_t acked = 0;
    // The kills fall anywhere from the emulator's start to a quarter after the longest work of
    // a trial that ended by itself so far (its download and store, on this machine's pace);
    // within 3 s until one did.
    uint64_t longest_work_us = 0;
    uint64_t window_us = 3000000;
    const auto series_start = std::chrono::steady_clock::now();
    for (unsigned k = 0; k < plan.kills; ++k) {
        const std::string where = plan.describe() + ", kill " + std::to_string(k) + ": ";
        const uint32_t start = kLoggerFirstStart + k * c.shift;
        crash::trial t = crash::run(c.child_test, root.string() + "|" + std::to_string(start),
                                    plan.delay_us(window_us), kLoggerChildTimeoutMs, log);
        // A child that started its engine had the data cache open.
        ASSERT_TRUE(t.started) << where << t.log;
        ASSERT_TRUE(t.killed || t.exit_code == 0) << where << t.log;
        killed += t.killed ? 1 : 0;
        if (!t.killed && t.work_us > longest_work_us) {
            longest_work_us = t.work_us;
            window_us = longest_work_us + longest_work_us / 4;
        }
        acked += t.acked.size();
        uint32_t taken = 0;
        ASSERT_TRUE(c.taken(home.data(c.cache_file), &taken)) << where << "cache file not whole";
        if (!t.acked.empty()) {
            EXPECT_GE(taken, t.acked.back()) << where;
            int twice = 0;
            EXPECT_GE(stored_newest(home, root, c, &twice), t.acked.back())
                << where << "a " << c.what << " taken as stored is missing";
            EXPECT_EQ(twice, 0) << where << c.what << "s stored twice";
        }
        if (::testing::Test::HasFailure()) break;
        ASSERT_LT(std::chrono::steady_clock::now() - series_start, std::chrono::minutes(10));
    }
    EXPECT_GT(killed, 0u);
    printf("%s: %u kills, %zu stores acknowledged, kill window %.2f s\n", plan.describe().c_str(),
           killed, acked, double(window_us) / 1e6);
}

// The newest record of logger 41 a logger class's cache file names as taken (the first four
// bytes of its model block), for the record type D of the class (ZT51x, CARGO-LOGGER).
template <class D> bool zt_logger_taken(const fs::path &file, uint32_t *taken) {
    *taken = 0;
    std::error_code ec;
    if (!fs::exists(file, ec)) return true;
    const std::string bytes = vqx_test::read_file(file);
    if (bytes.size() < 2 || bytes[0] != 0 || bytes[1] != 1 || (bytes.size() - 2) % sizeof(D) != 0)
        return false;
    for (const std::string &rec : vqx_test::cache_file_records(file, sizeof(D))) {
        D d;
        std::memcpy(&d, rec.data(), sizeof d);
        if (d.serial == 41) std::memcpy(taken, d.model_block, 4);
    }
    return true;
}

} // namespace crash_test
