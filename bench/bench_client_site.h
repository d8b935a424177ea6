// What the benchmarks of the desktop client's sites share: the program's one application object
// (bench_qt_app.h) and the application's side of a site with its folders in a temporary
// directory, asking nothing.
#pragma once

#include <QApplication>
#include <QWidget>

#include <filesystem>
#include <string>
#include <vector>

#include "base/vqxs.h"
#include "controls/app_warning.h"
#include "site/site_host.h"

#include "bench_qt_app.h"

namespace vqx_bench {

inline void client_app() { offscreen_app(); }

class client_site_host : public CSiteHost {
public:
    explicit client_site_host(const std::string &home)
    {
        paths.resize(VQXS_PATH_COUNT);
        paths[VQXS_PATH_CONFIG] = home + "/vqxs.cfg";
        for (int i = 1; i < VQXS_PATH_COUNT; ++i) {
            paths[i] = home + "/d" + std::to_string(i);
            std::filesystem::create_directories(paths[i]);
        }
    }
    QWidget *MainWindow() override { return &window; }
    CAppWarning *Warnings() override { return &warnings; }
    void RefreshAll() override {}
    void UpdateWarningLevel(bool) override {}
    QList<QWidget *> AllViews() override { return {}; }
    bool IsRotating() override { return false; }
    bool IsHostRunning() override { return false; }
    bool StartLocalService() override { return false; }
    void CheckControlsFolder() override {}
    std::vector<std::string> LocalPaths() override { return paths; }
    std::string ProgramDir() override { return paths[1]; }
    bool ClientLogEnabled() override { return false; }
    bool SaveSites() override { return true; } // nothing kept: the sites are this run's
    bool ConvertInternalToLocal() override { return false; }
    void LoadSites() override {}
    bool AskLogin(const QString &, site_login_t *) override { return false; }

    QWidget window;
    CAppWarning warnings;
    std::vector<std::string> paths;
};

} // namespace vqx_bench
