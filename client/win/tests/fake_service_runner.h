// A service runner for tests: records every launch and answers the service manager's questions
// from a script: systemctl's word for each query in turn (the last one for ever after), or the
// fallback's state folder that the test fills.
#pragma once

#include <string>
#include <vector>

#include "shell/local_service.h"

class fake_service_runner : public CServiceRunner {
public:
    int Launch(const std::vector<std::string> &argv, const std::string &workdir) override
    {
        launches.push_back(argv);
        workdirs.push_back(workdir);
        int rc = fail.empty() ? 0 : fail.front();
        if (!fail.empty())
            fail.erase(fail.begin());
        return rc;
    }
    int Query(const std::vector<std::string> &argv, std::string *out, int *exit_code) override
    {
        queries.push_back(argv);
        const std::string word = words.empty() ? "inactive" : words.front();
        if (words.size() > 1)
            words.erase(words.begin());
        if (query_error != 0)
            return query_error;
        *out = word + "\n";
        // systemctl is-active: 0 only when active, 4 for a unit it does not know.
        *exit_code = word == "active" ? 0 : not_installed ? 4 : 3;
        return 0;
    }
    bool UsesSystemd() override { return systemd; }
    std::string FallbackStateDir() override { return state_dir; }
    void Sleep(unsigned ms) override { slept.push_back(ms); }

    std::vector<std::vector<std::string>> launches;
    std::vector<std::string> workdirs;
    std::vector<int> fail; // results of the next launches (0 when run out)
    std::vector<std::vector<std::string>> queries;
    std::vector<std::string> words; // systemctl is-active's answers in turn
    bool not_installed = false;     // the unit is unknown to systemd
    int query_error = 0;            // systemctl cannot be run
    bool systemd = true;
    std::string state_dir = "/nonexistent/vqx-state";
    std::vector<unsigned> slept;
};
