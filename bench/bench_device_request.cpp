// Device requests of the desktop client: one read of the logging settings (device function
// 102) of a demo sensor on the engine loaded into this process ("local_internal:"), through
// CDeviceGeneric::Request (the wait dialog, the call on its worker, the reply decoded) beside
// the client library's vqxc::device::call of the same request on the same device, in the same
// run. Goal: the request function reaches at least 0.9x the calls per second of the plain call.
// The widgets run offscreen; no box or dialog waits for an answer.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench_engine.h"
#include "client/inprocess.h"
#include "common/cfg.h"
#include "device/device_factory.h"
#include "device/device_generic.h"
#include "records/device_settings.h"
#include "shell/app_warning.h"
#include "site/progress_dialog.h"
#include "site/site.h"
#include "site/site_host.h"
#include "site/site_menu.h"
#include "ui/string_ids.h"

namespace {

// The application object (another benchmark's when it made one first); made before the site,
// so that it outlives the site's widgets.
void devreq_app()
{
    static int argc = 1;
    static char name[] = "vqx_bench";
    static char *argv[] = {name, nullptr};
    // Kept to the end of the process: the widgets' statics end after it.
    static QApplication *app = nullptr;
    if (app == nullptr && QApplication::instance() == nullptr) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = new QApplication(argc, argv);
    }
}

// The application's side of the site: folders in a temporary directory, nothing asked.
class devreq_host : public CSiteHost {
public:
    explicit devreq_host(const std::string &home)
    {
        namespace fs = std::filesystem;
        paths.resize(VQXS_PATH_COUNT);
        paths[VQXS_PATH_CONFIG] = home + "/vqxs.cfg";
        for (int i = 1; i < VQXS_PATH_COUNT; ++i) {
            paths[i] = home + "/d" + std::to_string(i);
            fs::create_directories(paths[i]);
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
    bool SaveSites() override { return false; }
    bool ConvertInternalToLocal() override { return false; }
    void LoadSites() override {}
    bool AskLogin(const QString &, site_login_t *) override { return false; }

    QWidget window;
    CAppWarning warnings;
    std::vector<std::string> paths;
};

class devreq_menu_host : public CSiteMenuHost {
public:
    int AllocateCommandId() override { return next_ <= 45999 ? next_++ : 0; }
    void ReleaseCommandId(int) override {}
    std::vector<std::unique_ptr<CSiteMenuDevice>> MakeDevices(CSite &site) override
    {
        return DeviceFactoryMakeDevices(site);
    }

private:
    int next_ = 40000;
};

// The site connected to the engine in this process, with its one demo sensor.
struct devreq_site {
    std::string home;
    std::unique_ptr<devreq_host> host;
    devreq_menu_host menu_host;
    std::unique_ptr<CSiteMenuParts> parts;
    std::unique_ptr<CSite> site;
    CDeviceGeneric *device = nullptr;
    std::string why;

    bool open()
    {
        char pattern[] = "/tmp/vqx_bench_devreq_XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            why = "no temporary folder";
            return false;
        }
        home = pattern;
        host = std::make_unique<devreq_host>(home);
        cfg_node_t tree;
        cfg_init(&tree);
        cfg_set_int_at(&tree, "access", "local_port", 0);
        cfg_set_string_at(&tree, "log", "level", "error");
        cfg_set_int_at(&tree, "rlog", "enable", 0);
        cfg_set_string_at(&tree, "device/1", "type", "ZT652");
        cfg_set_string_at(&tree, "device/1", "name", "Czujnik");
        cfg_set_int_at(&tree, "device/1", "id", 5);
        cfg_set_string_at(&tree, "device/1", "path", "demo:k480");
        const int saved = cfg_save(&tree, host->paths[VQXS_PATH_CONFIG].c_str());
        cfg_destroy(&tree);
        if (saved != 0) {
            why = "configuration not written";
            return false;
        }
        vqxc_engine_library_set(vqx_bench::engine_library_path().c_str());
        SetProgressFrameLink({[this] { return &host->window; }, [](bool) {}, [] {}});
        parts = std::make_unique<CSiteMenuParts>(menu_host);
        site = std::make_unique<CSite>();
        site->SetHost(host.get());
        site->SetParts(parts.get());
        site->SetId(1);
        if (!site->Init("Bench", "Bench", VQXC_LOCAL_INTERNAL, "", "", SITE_CONNECT_MANUAL,
                        false) ||
            !site->Connect(false) || !site->IsConnected()) {
            why = "the site did not connect to the engine";
            return false;
        }
        device = FindDevice(*site, 5, false);
        if (device == nullptr || device->LibraryDevice() == nullptr) {
            why = "no device object";
            return false;
        }
        return true;
    }
    ~devreq_site()
    {
        if (site && site->IsConnected(true))
            site->Disconnect(false);
        if (site && parts)
            parts->Forget(*site);
        site.reset();
        SetProgressFrameLink({});
        vqxc_engine_library_set(nullptr);
        if (!home.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(home, ec);
        }
    }
};

devreq_site *g_devreq_shared = nullptr;

void devreq_close() { delete g_devreq_shared; }

// Made once; ended at exit before what its opening made (the string table, the engine), which
// an exit handler registered after them does.
devreq_site *devreq_shared(benchmark::State &state)
{
    devreq_app();
    if (g_devreq_shared == nullptr) {
        g_devreq_shared = new devreq_site;
        const bool opened = g_devreq_shared->open();
        std::atexit(devreq_close);
        if (!opened) {
            state.SkipWithError(g_devreq_shared->why.c_str());
            return nullptr;
        }
    }
    return g_devreq_shared->device != nullptr ? g_devreq_shared : nullptr;
}

void BM_DeviceRequestThroughWaitDialog(benchmark::State &state)
{
    devreq_site *s = devreq_shared(state);
    if (s == nullptr)
        return;
    vqxs_device_log_settings_t settings{};
    for (auto _ : state) {
        if (s->device->Request(false, vqxw::IDS_DEVICE_REQ_READ_SETTINGS, DEVICE_FN_LOG_READ, 0,
                               nullptr, nullptr, sizeof(settings), &settings,
                               vqxs_device_log_settings_serialize) != 1) {
            state.SkipWithError("request failed");
            return;
        }
        benchmark::DoNotOptimize(settings);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DeviceRequestThroughWaitDialog)->UseRealTime();

void BM_DeviceCallPlain(benchmark::State &state)
{
    devreq_site *s = devreq_shared(state);
    if (s == nullptr)
        return;
    vqxs_device_log_settings_t settings{};
    for (auto _ : state) {
        vqxc_device_request_t r{};
        r.function = DEVICE_FN_LOG_READ;
        r.reply_length = sizeof(settings);
        r.reply = &settings;
        r.reply_codec = vqxs_device_log_settings_serialize;
        if (s->device->LibraryDevice()->call(&r) != 0) {
            state.SkipWithError("call failed");
            return;
        }
        benchmark::DoNotOptimize(settings);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DeviceCallPlain)->UseRealTime();

} // namespace
