// main() of every test program. As GoogleTest's own, except that a run in which every selected
// test was skipped (none passed, none failed) ends with 77, which CTest reports as skipped.
#include <dlfcn.h>

#include <gtest/gtest.h>

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    int rc = RUN_ALL_TESTS();
    // The C library keeps the main thread's message of its last failed library or symbol
    // look-up (the ODBC driver manager makes some) until dlerror has been asked for it twice.
    // Only thread-local storage points at it, which the leak check at exit does not walk
    // (common/sys/leak_check.h): asked here, it is freed before that check.
    dlerror();
    dlerror();
    const ::testing::UnitTest &u = *::testing::UnitTest::GetInstance();
    if (rc == 0 && u.test_to_run_count() > 0 && u.skipped_test_count() == u.test_to_run_count())
        return 77;
    return rc;
}
