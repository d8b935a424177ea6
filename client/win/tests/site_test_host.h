// The application's side of a site in tests: the client's folders in a temporary folder, and
// answers that ask nothing of a real application. Tests derive from it for what they watch
// (the login prompt, refreshes, saves) and give the main window.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/vqxs.h"
#include "controls/app_warning.h"
#include "site/site_host.h"
#include "vqx_test.h"

class site_test_host : public CSiteHost {
public:
    explicit site_test_host(const char *prefix) : dir(prefix)
    {
        const char *names[VQXS_PATH_COUNT] = {nullptr, "etc",  "lib",    "log",    "cache",
                                              "data",  "keys", "sounds", "backup", "screens",
                                              "spool", "www",  "images", "camera", "locale"};
        paths.resize(VQXS_PATH_COUNT);
        paths[VQXS_PATH_CONFIG] = (dir.path() / "etc" / "vqxs.cfg").string();
        for (int i = 1; i < VQXS_PATH_COUNT; ++i) {
            paths[i] = (dir.path() / names[i]).string();
            std::filesystem::create_directories(paths[i]);
        }
    }
    CAppWarning *Warnings() override { return &warnings; }
    void RefreshAll() override {}
    void UpdateWarningLevel(bool) override {}
    QList<QWidget *> AllViews() override { return {}; }
    bool IsRotating() override { return false; }
    bool IsHostRunning() override { return host_running; }
    bool StartLocalService() override { return false; }
    void CheckControlsFolder() override {}
    std::vector<std::string> LocalPaths() override { return paths; }
    std::string ProgramDir() override { return (dir.path() / "log").string(); }
    bool ClientLogEnabled() override { return false; }
    bool SaveSites() override { return false; }
    bool ConvertInternalToLocal() override { return false; }
    void LoadSites() override {}

    vqx_test::temp_dir dir;
    std::vector<std::string> paths;
    CAppWarning warnings;
    bool host_running = false;
};
