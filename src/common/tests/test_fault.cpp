// Fault simulation: the countdown and its two modes, and the writers of the common library
// under injected failures of every write and sync they make, raised one call further each
// time until the write goes through.
#include "common/sys/fault.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/cfg.h"
#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/file.h"
#include "vqx_test.h"

namespace fs = std::filesystem;
using vqx_test::read_file;

namespace {

// Bounds the walks: every writer here makes far fewer calls.
constexpr uint32_t kMaxCountdown = 64;

std::vector<std::string> folder_names(const fs::path &dir) {
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(dir))
        names.push_back(e.path().filename());
    return names;
}

TEST(SysFault, CountdownPassesThatManyCallsThenFailsOnceOrUntilDisarmed) {
    struct Case {
        uint32_t countdown;
        bool persistent;
        const char *pattern; // six calls: '.' passes, 'X' fails
    } cases[] = {
        {0, false, "X....."}, {2, false, "..X..."}, {0, true, "XXXXXX"},
        {3, true, "...XXX"},  {9, true, "......"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pattern);
        sys_fault_arm(SYS_FAULT_SYNC, c.countdown, c.persistent);
        std::string seen;
        for (int i = 0; i < 6; i++)
            seen += sys_fault_hit(SYS_FAULT_SYNC) ? 'X' : '.';
        // Other kinds are not touched by the armed one.
        EXPECT_FALSE(sys_fault_hit(SYS_FAULT_WRITE));
        EXPECT_FALSE(sys_fault_hit(SYS_FAULT_ALLOC));
        EXPECT_EQ(seen, c.pattern);
        EXPECT_EQ(sys_fault_calls(SYS_FAULT_SYNC), 6u);
        EXPECT_EQ(sys_fault_failures(SYS_FAULT_SYNC),
                  static_cast<uint32_t>(std::count(seen.begin(), seen.end(), 'X')));
        sys_fault_disarm(SYS_FAULT_SYNC);
        EXPECT_FALSE(sys_fault_hit(SYS_FAULT_SYNC));
    }
    {
        sys::fault_scope scope(SYS_FAULT_ALLOC, 1, false);
        void *first = sys_fault_malloc(8);
        EXPECT_NE(first, nullptr) << "the first allocation passes";
        free(first);
        EXPECT_EQ(sys_fault_malloc(8), nullptr);
        EXPECT_EQ(scope.failures(), 1u);
    }
    void *p = sys_fault_malloc(8);
    EXPECT_NE(p, nullptr);
    free(p);
    sys_fault_arm(SYS_FAULT_WRITE, 0, true);
    sys_fault_arm(SYS_FAULT_SYNC, 0, true);
    sys_fault_disarm(SYS_FAULT_KINDS);
    EXPECT_FALSE(sys_fault_hit(SYS_FAULT_WRITE));
    EXPECT_FALSE(sys_fault_hit(SYS_FAULT_SYNC));
}

// Every write and sync of the atomic write fails in turn: the file keeps its old content,
// except when only the folder's sync after the rename failed (then it has the new one), and
// no temporary file is left. The failure is always reported.
TEST(SysFault, AtomicWriteHoldsTheOldOrTheNewFileWhicheverCallFails) {
    vqx_test::temp_dir dir("vqx-fault-");
    std::string path = (dir.path() / "state.txt").string();
    const std::string old_text = "old content\n";
    const std::string new_text(100000, 'n');
    struct Case {
        int kind;
        bool persistent;
        int code;               // the failure reported
        unsigned failing_steps; // attempts that failed before one went through
    } cases[] = {
        {SYS_FAULT_WRITE, false, SYS_ERROR_DISK_FULL, 1},
        {SYS_FAULT_WRITE, true, SYS_ERROR_DISK_FULL, 1},
        {SYS_FAULT_SYNC, false, SYS_ERROR_IO_DEVICE, 2},
        {SYS_FAULT_SYNC, true, SYS_ERROR_IO_DEVICE, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + (c.persistent ? " persistent" : " one-shot"));
        unsigned failed = 0;
        bool through = false;
        for (uint32_t n = 0; n < kMaxCountdown && !through; n++) {
            ASSERT_EQ(sys_file_write_atomic(path.c_str(), old_text.data(), old_text.size(),
                                            SYS_FILE_MODE_KEEP),
                      0);
            int rc;
            uint32_t fired;
            {
                sys::fault_scope scope(c.kind, n, c.persistent);
                rc = sys_file_write_atomic(path.c_str(), new_text.data(), new_text.size(),
                                           SYS_FILE_MODE_KEEP);
                fired = scope.failures();
            }
            std::string now = read_file(path);
            EXPECT_EQ(folder_names(dir.path()), std::vector<std::string>{"state.txt"});
            if (fired == 0) {
                EXPECT_EQ(rc, 0);
                EXPECT_TRUE(now == new_text);
                through = true;
                continue;
            }
            failed++;
            EXPECT_EQ(rc, c.code) << "countdown " << n;
            EXPECT_TRUE(now == old_text || now == new_text) << "countdown " << n;
            // The one sync after the rename is the folder's: before it, the old file stays.
            if (c.kind != SYS_FAULT_SYNC || n == 0) {
                EXPECT_TRUE(now == old_text) << n;
            }
        }
        EXPECT_TRUE(through);
        EXPECT_EQ(failed, c.failing_steps);
    }
}

TEST(SysFault, FailedCopyIsReported) {
    vqx_test::temp_dir dir("vqx-fault-");
    std::string from = (dir.path() / "from").string(), to = (dir.path() / "to").string();
    ASSERT_EQ(sys_file_write_atomic(from.c_str(), "abcdef", 6, SYS_FILE_MODE_KEEP), 0);
    {
        sys::fault_scope scope(SYS_FAULT_WRITE, 0, true);
        EXPECT_EQ(sys_file_copy_tail(from.c_str(), to.c_str(), 3), SYS_ERROR_DISK_FULL);
    }
    ASSERT_EQ(sys_file_copy_tail(from.c_str(), to.c_str(), 3), 0);
    EXPECT_EQ(read_file(to), "def");
}

// The configuration save under every failing call: the failure is answered and logged, the
// file stays the previous one (or, once renamed, the new one) and the tree stays modified so
// that a later save writes it; the first save that meets no fault writes it whole.
TEST(SysFault, ConfigurationSaveReportsTheFailureAndKeepsThePreviousFile) {
    vqx_test::temp_dir dir("vqx-fault-");
    std::string path = (dir.path() / "vqxs.cfg").string();
    std::string log_path = (dir.path() / "log.txt").string();
    sys_log_t log;
    sys_log_init(&log);
    ASSERT_EQ(sys_log_open(&log, log_path.c_str(), nullptr), 0);
    sys_log_set_level(&log, SYS_LOG_WARNING);
    sys_log_set_default_first(&log);

    cfg_node_t tree;
    cfg_init(&tree);
    ASSERT_EQ(cfg_set_string_at(&tree, "site", "name", "first"), 0);
    ASSERT_EQ(cfg_save(&tree, path.c_str()), 0);
    const std::string old_text = read_file(path);
    for (int i = 0; i < 50; i++)
        ASSERT_EQ(cfg_set_string_at(&tree, ("s" + std::to_string(i)).c_str(), "k", "second"), 0);
    ASSERT_EQ(cfg_set_string_at(&tree, "site", "name", "second"), 0);

    unsigned failures = 0;
    for (int kind : {SYS_FAULT_WRITE, SYS_FAULT_SYNC}) {
        bool through = false;
        for (uint32_t n = 0; n < kMaxCountdown && !through; n++) {
            ASSERT_EQ(sys_file_write_atomic(path.c_str(), old_text.data(), old_text.size(),
                                            SYS_FILE_MODE_KEEP),
                      0);
            tree.modified = 1;
            int rc;
            uint32_t fired;
            {
                sys::fault_scope scope(kind, n, false);
                rc = cfg_save(&tree, path.c_str());
                fired = scope.failures();
            }
            cfg_node_t back;
            cfg_init(&back);
            EXPECT_EQ(cfg_load(&back, path.c_str()), 0);
            const char *name = cfg_get_value_at(&back, "site", "name");
            std::string stored = name ? name : "";
            // Never a mix: the previous file, or the whole new one.
            if (stored == "second") {
                EXPECT_STREQ(cfg_get_value_at(&back, "s49", "k"), "second");
            } else {
                EXPECT_EQ(read_file(path), old_text);
            }
            cfg_destroy(&back);
            if (fired == 0) {
                EXPECT_EQ(rc, 0);
                EXPECT_EQ(stored, "second");
                EXPECT_FALSE(cfg_is_modified(&tree));
                through = true;
                continue;
            }
            failures++;
            EXPECT_NE(rc, 0);
            EXPECT_TRUE(cfg_is_modified(&tree));
        }
        EXPECT_TRUE(through);
    }
    EXPECT_EQ(failures, 3u); // the write, the file's sync, the folder's sync
    std::string text = read_file(log_path);
    size_t logged = 0;
    for (size_t pos = 0;
         (pos = text.find("unable to save configuration file", pos)) != std::string::npos; pos++)
        logged++;
    EXPECT_EQ(logged, failures) << text;
    cfg_destroy(&tree);
    sys_log_set_default_first(nullptr);
    sys_log_close(&log);
}

} // namespace
