// main() of every test program. As GoogleTest's own, except that a run in which every selected
// test was skipped (none passed, none failed) ends with 77, which CTest reports as skipped.
//
// Each test process also gives the embedded database engine a lock folder of its own (unless
// its parent chose one): a process that dies inside the engine can leave a mutex held in its
// lock files, and the other test processes of the run must not wait on it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::string test_main_engine_dir() {
    if (getenv("FIREBIRD_LOCK") != nullptr) return {};
    const char *tmp = getenv("TMPDIR");
    std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/vqx-engine.XXXXXX";
    if (mkdtemp(dir.data()) == nullptr) {
        perror("test main: cannot make the database engine's folder");
        return {};
    }
    for (const char *sub : {"/lock", "/tmp"})
        mkdir((dir + sub).c_str(), 0700);
    setenv("FIREBIRD_LOCK", (dir + "/lock").c_str(), 1);
    setenv("FIREBIRD_TMP", (dir + "/tmp").c_str(), 1);
    return dir;
}

} // namespace

int main(int argc, char **argv) {
    std::string engine_dir = test_main_engine_dir();
    ::testing::InitGoogleTest(&argc, argv);
    int rc = RUN_ALL_TESTS();
    if (!engine_dir.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(engine_dir, ignored);
    }
    const ::testing::UnitTest &u = *::testing::UnitTest::GetInstance();
    if (rc == 0 && u.test_to_run_count() > 0 && u.skipped_test_count() == u.test_to_run_count())
        return 77;
    return rc;
}
