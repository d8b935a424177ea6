// The guard of the local service for the test programs that link the shell: the runner in use
// is a stand-in for the whole run, so no service manager answers "running" and a launch fails
// the test (no test starts programs with administrator rights).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/sys/error.h"
#include "shell/local_service.h"
#include "vqx_test.h"

namespace {

// The local service as no test may meet it: the fallback manager with an empty state folder of
// its own (nothing runs), and launches refused.
class guard_service_runner : public CServiceRunner {
public:
    int Launch(const std::vector<std::string> &argv, const std::string &) override
    {
        ADD_FAILURE() << "a test launched " << (argv.empty() ? std::string() : argv[0])
                      << " with administrator rights through the system's runner";
        return SYS_ERROR_ACCESS_DENIED;
    }
    int Query(const std::vector<std::string> &, std::string *, int *) override
    {
        return SYS_ERROR_FILE_NOT_FOUND;
    }
    bool UsesSystemd() override { return false; }
    std::string FallbackStateDir() override { return state_.path().string(); }
    void Sleep(unsigned) override {}

private:
    vqx_test::temp_dir state_{"clientwin-service-"};
};

class service_guard_environment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // For the whole run: the application objects keep the runner they were made with.
        static guard_service_runner runner;
        local_service_set_default_runner(&runner);
    }
};

const bool service_guard_registered = [] {
    ::testing::AddGlobalTestEnvironment(new service_guard_environment);
    return true;
}();

} // namespace
