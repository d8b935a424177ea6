// A service manager for the application tests that knows no running service "vqxd" (whatever
// "vqxdnt" processes run, such as other tests' engine children) and launches nothing, so that
// the site list's questions about the local service end at once.
#pragma once

#include <string>
#include <vector>

#include "shell/local_service.h"

namespace clientwin_test {

class no_service_runner : public CServiceRunner {
public:
    int Launch(const std::vector<std::string> &, const std::string &) override { return 2; }
    int Query(const std::vector<std::string> &, std::string *out, int *exit_code) override
    {
        *out = "inactive\n";
        *exit_code = 3;
        return 0;
    }
    bool UsesSystemd() override { return true; }
    std::string FallbackStateDir() override { return {}; }
    void Sleep(unsigned) override {}
};

} // namespace clientwin_test
