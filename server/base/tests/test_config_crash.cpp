// The configuration store's saves under a kill at a random moment (a writer in a child
// process, tests/support/crash.h) and under injected write and sync failures (the fault
// simulation of the system layer): "vqxs.cfg" is always the previous or the new configuration,
// whole, and a save the store acknowledged is never lost.
#include "base/config.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "common/cfg.h"
#include "common/sys/fault.h"
#include "crash.h"
#include "vqx_test.h"

namespace fs = std::filesystem;
namespace crash = vqx_test::crash;

namespace {

constexpr int kSections = 100;
constexpr uint32_t kPerTrial = 100000;
constexpr uint32_t kMaxCountdown = 64;

// A store on a host layout under base.
struct store {
    std::string paths[VQXS_PATH_COUNT];
    std::unique_ptr<vqxs::config> cfg;

    explicit store(const fs::path &base) {
        const char *names[VQXS_PATH_COUNT] = {"",      "etc",  "lib",    "log",    "cache",
                                              "data",  "keys", "sounds", "backup", "screens",
                                              "spool", "www",  "images", "camera", "locale"};
        for (int i = 1; i < VQXS_PATH_COUNT; i++)
            paths[i] = (base / names[i]).string();
        fs::create_directories(base / "etc");
        fs::create_directories(base / "cache");
        const char *p[VQXS_PATH_COUNT];
        for (int i = 0; i < VQXS_PATH_COUNT; i++)
            p[i] = paths[i].c_str();
        vqxs_config_create_t args{p, nullptr, nullptr, nullptr};
        cfg = std::make_unique<vqxs::config>(args);
    }
};

fs::path cfg_file(const fs::path &base) {
    return base / "etc" / "vqxs.cfg";
}

// A configuration of generation g: every section carries it, so that a file made of two
// generations shows.
void fill(cfg_node_t *tree, uint32_t g) {
    std::string gen = std::to_string(g);
    ASSERT_EQ(cfg_set_int_at(tree, "version", "revision", 8), 0);
    for (int s = 0; s < kSections; s++) {
        std::string section = "s" + std::to_string(s);
        ASSERT_EQ(cfg_set_string_at(tree, section.c_str(), "gen", gen.c_str()), 0);
        ASSERT_EQ(
            cfg_set_string_at(tree, section.c_str(), "pad", (gen + std::string(300, 'p')).c_str()),
            0);
    }
}

// The generation every section of the file holds; -1 for a file that does not parse, is
// missing a section, or mixes generations.
long generation_of(const fs::path &file) {
    cfg_node_t tree;
    cfg_init(&tree);
    long g = -2;
    if (cfg_load(&tree, file.c_str()) != 0) g = -1;
    for (int s = 0; s < kSections && g != -1; s++) {
        std::string section = "s" + std::to_string(s);
        const char *gen = cfg_get_value_at(&tree, section.c_str(), "gen");
        const char *pad = cfg_get_value_at(&tree, section.c_str(), "pad");
        if (!gen || !pad || std::string(pad) != gen + std::string(300, 'p')) {
            g = -1;
            break;
        }
        long v = atol(gen);
        if (g == -2) g = v;
        if (v != g) g = -1;
    }
    cfg_destroy(&tree);
    return g;
}

// Replaces the configuration again and again, each a new generation, acknowledged once the
// store's save returned.
TEST(ConfigWriter, DISABLED_Saves) {
    if (!crash::in_child()) GTEST_SKIP();
    std::string arg = crash::child_arg();
    size_t bar = arg.find('|');
    fs::path base = arg.substr(0, bar);
    uint32_t first = static_cast<uint32_t>(atol(arg.c_str() + bar + 1));
    store st(base);
    crash::ready();
    auto start = std::chrono::steady_clock::now();
    for (uint32_t g = first; g < first + kPerTrial; g++) {
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(20)) break;
        cfg_node_t tree;
        cfg_init(&tree);
        fill(&tree, g);
        vqxs_config_set_new(st.cfg.get(), &tree, nullptr, "crash");
        cfg_destroy(&tree);
        crash::ack(g);
    }
    crash::done();
}

TEST(ConfigCrash, AKilledSaveLeavesThePreviousOrTheNewConfigurationWhole) {
    vqx_test::temp_dir dir("vqxs_config_crash_");
    crash::plan plan = crash::make_plan(10);
    {
        store st(dir.path());
        cfg_node_t tree;
        cfg_init(&tree);
        fill(&tree, 0);
        vqxs_config_set_new(st.cfg.get(), &tree, nullptr, "test");
        cfg_destroy(&tree);
    }
    long stored = 0; // the generation the file holds
    unsigned killed = 0, saves = 0;
    for (unsigned k = 0; k < plan.kills; k++) {
        std::string where = plan.describe() + ", kill " + std::to_string(k) + ": ";
        uint32_t first = (k + 1) * kPerTrial;
        crash::trial t = crash::run(
            "ConfigWriter.DISABLED_Saves", dir.path().string() + "|" + std::to_string(first),
            plan.delay_us(300000), 60000, (dir.path() / "child.log").string());
        ASSERT_TRUE(t.started) << where << t.log;
        ASSERT_TRUE(t.killed || t.exit_code == 0) << where << t.log;
        killed += t.killed;
        saves += static_cast<unsigned>(t.acked.size());
        // The last acknowledged save, or the one under way when the kill came.
        long acked = t.acked.empty() ? stored : static_cast<long>(t.acked.back());
        long under_way = t.acked.empty() ? static_cast<long>(first) : acked + 1;
        long g = generation_of(cfg_file(dir.path()));
        EXPECT_TRUE(g == acked || g == under_way)
            << where << "file holds generation " << g << ", last acknowledged " << acked;
        stored = g;
        // The store reads it back as it starts.
        store again(dir.path());
        cfg_node_t *tree = vqxs_config_lock(again.cfg.get());
        EXPECT_STREQ(cfg_get_value_at(tree, "s0", "gen"), std::to_string(g).c_str()) << where;
        vqxs_config_unlock(again.cfg.get());
        if (HasFailure()) return;
    }
    EXPECT_GT(killed, 0u);
    // A kill between the temporary file's creation and its rename leaves it behind.
    unsigned left = 0;
    for (const auto &e : fs::directory_iterator(dir.path() / "etc"))
        left += e.path().filename() != "vqxs.cfg";
    printf("%s: %u kills, %u saves acknowledged, the file always whole, %u temporary files "
           "left\n",
           plan.describe().c_str(), killed, saves, left);
}

// Every write and sync of the store's save fails in turn: the failure is thrown, the store
// keeps the previous tree in memory, and the file holds the previous configuration or (when
// only the folder's sync after the rename failed) the new one, whole.
TEST(ConfigFaults, AFailedSaveIsReportedAndKeepsThePreviousConfiguration) {
    vqx_test::temp_dir dir("vqxs_config_fault_");
    store st(dir.path());
    cfg_node_t tree;
    cfg_init(&tree);
    fill(&tree, 1);
    vqxs_config_set_new(st.cfg.get(), &tree, nullptr, "test");
    uint32_t g = 1;
    unsigned failures = 0;
    for (int kind : {SYS_FAULT_WRITE, SYS_FAULT_SYNC}) {
        for (bool persistent : {false, true}) {
            bool through = false;
            for (uint32_t n = 0; n < kMaxCountdown && !through; n++) {
                std::string where = std::to_string(kind) + (persistent ? " persistent" : "") +
                                    ", countdown " + std::to_string(n);
                long before = generation_of(cfg_file(dir.path()));
                fill(&tree, ++g);
                bool thrown = false;
                uint32_t fired;
                {
                    sys::fault_scope scope(kind, n, persistent);
                    try {
                        vqxs_config_set_new(st.cfg.get(), &tree, nullptr, "test");
                    } catch (const std::system_error &) {
                        thrown = true;
                    }
                    fired = scope.failures();
                }
                long now = generation_of(cfg_file(dir.path()));
                cfg_node_t *held = vqxs_config_lock(st.cfg.get());
                long in_memory = atol(cfg_get_value_at(held, "s0", "gen"));
                vqxs_config_unlock(st.cfg.get());
                through = fired == 0;
                EXPECT_EQ(thrown, fired != 0) << where;
                if (!thrown) {
                    EXPECT_EQ(now, static_cast<long>(g)) << where;
                    EXPECT_EQ(in_memory, static_cast<long>(g)) << where;
                    continue;
                }
                failures++;
                EXPECT_TRUE(now == before || now == static_cast<long>(g)) << where << ": " << now;
                EXPECT_EQ(in_memory, before) << where;
            }
            EXPECT_TRUE(through);
        }
    }
    EXPECT_EQ(failures, 6u); // the write, the file's sync and the folder's sync, in both modes
    cfg_destroy(&tree);

    // A change made under the lock is written by the unlock; when that write fails the change
    // stays pending, and the next write of the files stores it.
    cfg_node_t *held = vqxs_config_lock(st.cfg.get());
    ASSERT_EQ(cfg_set_string_at(held, "site", "name", "pending"), 0);
    {
        sys::fault_scope scope(SYS_FAULT_WRITE, 0, true);
        EXPECT_THROW(vqxs_config_unlock(st.cfg.get()), std::system_error);
    }
    vqxs_config_write_files(st.cfg.get());
    cfg_node_t back;
    cfg_init(&back);
    ASSERT_EQ(cfg_load(&back, cfg_file(dir.path()).c_str()), 0);
    EXPECT_STREQ(cfg_get_value_at(&back, "site", "name"), "pending");
    cfg_destroy(&back);
}

} // namespace
